// The text files the reference-data steps read: the additional-menu files of the commons folder,
// the invoice keyword files ("MIRF_<type>") of the program folder and the "@CATEGORIE" section of
// the update data file. All are Windows-1252 text with CR LF or LF line ends.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// One entry of an additional-menu file; its order is its rank among the file's entries, from 1.
struct TEntreeMenuComplementaire {
    int Ordre = 0;
    QString Libelle;
    QString Commande;
    bool Actif = true;
};
// Blank lines are skipped; a leading "#" makes the entry inactive; double quotes are dropped; the
// caption is the text before the first "=", the command the text after it (both trimmed).
std::vector<TEntreeMenuComplementaire> AnalyserFichierComplement(const QByteArray& Contenu);

// The keywords of an invoice keyword file: its lines sorted without regard to case.
QStringList AnalyserFichierMirf(const QByteArray& Contenu);

// The category section of the data file: its column list (";" turned into ",") and its rows.
struct TLigneCategorie {
    QString Libelle;
    QStringList Racines;
    QString Plan;
};
struct TSectionCategorie {
    QString Colonnes;
    std::vector<TLigneCategorie> Lignes;
};
// EGestion "Section \"CATEGORIE\" non trouvée !" when the data file has no "@CATEGORIE" line. The
// line after it is skipped; the section ends at a line beginning with "@"; blank lines and lines
// beginning with ";" are skipped; the first other line is the column list; each later line, its
// ";" made ",", is read as comma text and kept when it has at least 3 fields (label, roots as comma
// text, chart).
TSectionCategorie AnalyserSectionCategorie(const QByteArray& Contenu);
