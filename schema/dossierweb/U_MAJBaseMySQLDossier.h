// The catch-up of the web copy of an accounting dossier (a MySQL database "d_<dossier>"): the
// steps written in the program that bring the copy from the version stored in its VERSION table
// to the current one, then the copy of the web-entry dates of the local base.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class TKWEDataBase;

// Brings the web copy (open, bound to its database) to the current level. Structure changes, data
// fixes and version updates go in batch A, row copies from the local base DB_D_COMPTA in batch B;
// each batch is sent joined by ";" in groups of at most 1000 statements. Raises what the database
// layer raises.
void MettreANiveauBaseMySQLDossier(TKWEDataBase* Base);

// The last version the catch-up brings a web copy to.
inline constexpr int KVersionMaxBaseMySQLDossier = 319;

// Sees every statement the catch-up sends to the web copy, in order: Canal is "A" or "B" for a
// statement queued on that batch, "L" for a read (the version's excepted). None by default; the previous one is returned.
using TJournalBaseMySQLDossier = std::function<void(const QString& Canal, const QString& Requete)>;
TJournalBaseMySQLDossier DefinirJournalBaseMySQLDossier(TJournalBaseMySQLDossier Journal);
TJournalBaseMySQLDossier JournalBaseMySQLDossier();
