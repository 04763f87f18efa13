// The baseline structure of a web dossier copy (the first step of its catch-up): the tables it
// creates when missing and the columns it adds to existing tables, as the statements' text.
#pragma once
#include <initializer_list>

struct TTableCreeeDossierWeb {
    const char* Table;      // written in this case in the statement
    const char* Colonnes;   // column definitions, "," separated
    const char* Cles;       // keys, "," separated
    const char* Options;    // table options after the common ones ("" for none)
};

struct TColonnesAjouteesDossierWeb {
    const char* Table;
    // Each entry follows "ALTER TABLE <Table> ADD "; its first word is the column's name. An entry
    // may add a unique key in the same statement (", ADD UNIQUE KEY ...").
    std::initializer_list<const char*> Colonnes;
};

extern const TTableCreeeDossierWeb KTablesCreeesDossierWeb[31];
extern const TColonnesAjouteesDossierWeb KColonnesAjouteesDossierWeb[34];
