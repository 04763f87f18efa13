// The readers of the reference-data files.
#include "schema/dossierweb/U_LectureFichiersReference.h"

#include "core/U_EGestion.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringList.h"

#include <algorithm>

namespace {

// The file's lines, decoded from Windows-1252, with CR LF or LF ends; a last line end adds no line.
QStringList LignesFichierReference(const QByteArray& Contenu)
{
    // Splitting at LF leaves a CR on each line of a CR LF file, chopped below: "A", CR LF, "B", CR
    // LF gives "A", "B" and an empty piece that is then removed.
    QStringList lignes = AnsiToString(Contenu).split(QLatin1Char('\n'));
    for (QString& l : lignes)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();
    return lignes;
}

QStringList TexteVirguleReference(const QString& Texte)
{
    TStringList l;
    l.SetCommaText(Texte);
    QStringList r;
    for (int i = 0; i < l.Count(); ++i)
        r << l[i];
    return r;
}

}   // namespace

std::vector<TEntreeMenuComplementaire> AnalyserFichierComplement(const QByteArray& Contenu)
{
    std::vector<TEntreeMenuComplementaire> r;
    for (const QString& ligne : LignesFichierReference(Contenu)) {
        QString t = ligne.trimmed();
        if (t.isEmpty())
            continue;
        TEntreeMenuComplementaire e;
        if (t.startsWith(QLatin1Char('#'))) {
            t.remove(0, 1);
            e.Actif = false;
        }
        t.remove(QLatin1Char('"'));
        // Only the first "=" separates, so #"Saisie"=prog /a=1 gives an inactive entry "Saisie"
        // with the command prog /a=1. Without "=", the whole line is the caption and the command
        // stays empty.
        const int egal = int(t.indexOf(QLatin1Char('=')));
        e.Libelle = (egal < 0 ? t : t.left(egal)).trimmed();
        e.Commande = egal < 0 ? QString() : t.mid(egal + 1).trimmed();
        // Inactive entries take a rank as well; blank lines, skipped above, do not.
        e.Ordre = int(r.size()) + 1;
        r.push_back(e);
    }
    return r;
}

QStringList AnalyserFichierMirf(const QByteArray& Contenu)
{
    QStringList lignes = LignesFichierReference(Contenu);
    // Stable, so lines that differ only in case keep their file order; duplicates are kept.
    std::stable_sort(lignes.begin(), lignes.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return lignes;
}

TSectionCategorie AnalyserSectionCategorie(const QByteArray& Contenu)
{
    const QStringList lignes = LignesFichierReference(Contenu);
    int i = 0;
    // The whole trimmed line must match, in any case; a longer name beginning the same way is
    // passed over.
    while (i < lignes.size() && lignes.at(i).trimmed().toUpper() != QLatin1String("@CATEGORIE"))
        ++i;
    if (i >= lignes.size())
        throw EGestion(QStringLiteral("Section \"%1\" non trouvée !").arg(QStringLiteral("CATEGORIE")));
    ++i;
    TSectionCategorie s;
    // The line after the section's name is not used; a "@" there ends the section at once.
    if (i < lignes.size() && lignes.at(i).trimmed().startsWith(QLatin1Char('@')))
        return s;
    bool colonnes = false;
    for (++i; i < lignes.size(); ++i) {
        const QString t = lignes.at(i).trimmed();
        if (t.startsWith(QLatin1Char('@')))
            break;
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        QString texte = t;
        // Done before the comma text is read, so a list of roots has to be quoted:
        // Ventes;"70,71";X becomes Ventes,"70,71",X, three fields, the second of which is read
        // again as 70 and 71.
        texte.replace(QLatin1Char(';'), QLatin1Char(','));
        if (!colonnes) {
            s.Colonnes = texte;
            colonnes = true;
            continue;
        }
        const QStringList champs = TexteVirguleReference(texte);
        if (champs.size() < 3)
            continue;
        s.Lignes.push_back({champs.at(0), TexteVirguleReference(champs.at(1)), champs.at(2)});
    }
    return s;
}
