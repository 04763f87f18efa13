/*
 * Parses update scripts and data files into receiver calls and SQL statements, without opening a
 * base itself. Bytes are decoded into a list of lines, and every later step works on that list.
 * For a script, the declared last version and the start section are looked up first, then the
 * lines are walked to the end. For a data section, the rows are checked one at a time and become
 * INSERT or UPDATE statements. Nothing is kept between calls, and an error is raised at the line
 * that causes it, after earlier lines have been handed on.
 */
#include "schema/U_MAJBase_Lecture.h"

#include "core/U_EGestion.h"
#include "core/U_KWEType.h"
#include "data/sql/U_KWEAdaptationSQL.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The text is cut at each LF. "a", CR LF, "b" gives "a" and "b", and two LF in a row give an empty
// line between them, so list indexes match the line positions in the file.
QStringList DecouperLignesAnsi(const QByteArray& Octets)
{
    const QString texte = AnsiToString(Octets);
    QStringList lignes;
    qsizetype debut = 0;
    while (debut < texte.size()) {
        qsizetype fin = texte.indexOf(QLatin1Char('\n'), debut);
        // A last line without LF runs to the end of the text; debut then passes the size and ends
        // the loop.
        if (fin < 0)
            fin = texte.size();
        qsizetype longueur = fin - debut;
        // Only the one CR directly before the line end is dropped; a CR elsewhere stays in the
        // line.
        if (longueur > 0 && texte.at(debut + longueur - 1) == QLatin1Char('\r'))
            --longueur;
        lignes.append(texte.mid(debut, longueur));
        debut = fin + 1;
    }
    return lignes;
}

QStringList LireLignesAnsi(const QString& Fichier)
{
    QFile f(Fichier);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Impossible de lire le fichier \"%1\" : %2").arg(Fichier, f.errorString()));
    return DecouperLignesAnsi(f.readAll());
}

QString TrouverFichierSansCasse(const QString& Chemin)
{
    QString chemin = Chemin;
    chemin.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(chemin);
    // The exact name wins before the folder is listed, so two files that differ only by case are
    // not confused when the requested one exists.
    if (info.exists())
        return chemin;
    const QDir dossier = info.dir();
    // Hidden and system files have to be asked for, as entryList would otherwise leave them out.
    // Only the file name is compared without case; the folder part must already be right.
    const QStringList noms = dossier.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& nom : noms)
        if (nom.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dossier.filePath(nom);
    // The path comes back with its separators converted, so the caller's own open fails with the
    // name it asked for.
    return chemin;
}

int DerniereVersionScript(const QStringList& Lignes, const QString& NomSection)
{
    // For the section D_PAIE the key is "D_PAIE=", and a line "d_paie = 112" reduced to
    // "D_PAIE=112" gives 112.
    const QString cle = NomSection.toUpper() + QLatin1Char('=');
    for (const QString& ligne : Lignes) {
        const QString l = KWEChaine::RetirerEspaces(ligne).toUpper();
        if (!l.contains(cle))
            continue;
        return KWEChaine::ConvertirEnEntier(l.mid(l.indexOf(QLatin1Char('=')) + 1).left(255), true);
    }
    throw EGestion(QStringLiteral("Fichier script de mise à jour corrompu !"));
}

qsizetype DebutSectionScript(const QStringList& Lignes, int Version, const QString& NomSection)
{
    // The whole trimmed line must equal the header, so looking for version 12 does not stop at
    // "#120", nor at "#012". A header on the last line gives an index equal to the list size, for
    // which ParcourirScript does nothing.
    const QString entete = QLatin1Char('#') + QString::number(Version);
    for (qsizetype i = 0; i < Lignes.size(); ++i)
        if (Lignes.at(i).trimmed().toUpper() == entete)
            return i + 1;
    throw EGestion(Format(QStringLiteral("La version \"%d\" de la section \"%s\" est introuvable !"), {Version, NomSection}));
}

void ParcourirScript(const QStringList& Lignes, qsizetype Debut, IRecepteurScriptMAJ& Recepteur)
{
    static const QStringList commandesMAJBase = {QStringLiteral("MAJ="), QStringLiteral("SQL="), QStringLiteral("DAO="),
                                                 QStringLiteral("FCT="), QStringLiteral("EXE="), QStringLiteral("CHG=")};
    for (qsizetype i = Debut; i < Lignes.size(); ++i) {
        QString ligne = Lignes.at(i).trimmed();
        if (ligne.isEmpty() || ligne.startsWith(QLatin1Char(';')))
            continue;
        // Headers are handled before the line is normalised. The receiver learns of a new section
        // before any of its commands, which lets it tell which section has just ended.
        if (ligne.startsWith(QLatin1Char('#'))) {
            Recepteur.SurSection(KWEChaine::ConvertirEnEntier(ligne.mid(1).left(255), true));
            continue;
        }
        // One blank on each side of "=" is removed so that "SQL = UPDATE" gives the four-character
        // command "SQL=" followed directly by its argument. The replacement covers the whole line,
        // so comparisons inside a statement are tightened too, and RemplacerConditionNull receives
        // them in that form.
        ligne.replace(QStringLiteral(" ="), QStringLiteral("="));
        ligne.replace(QStringLiteral("= "), QStringLiteral("="));
        KWEAdaptationSQL::RemplacerConditionNull(ligne);
        ligne = ligne.trimmed();
        // The line may have changed since the first test, so emptiness and the ";" mark are tested
        // again before four characters are cut off.
        if (ligne.isEmpty() || ligne.startsWith(QLatin1Char(';')))
            continue;
        const QString commande = ligne.left(4);
        const QString argument = ligne.mid(4);
        // Commands are compared with their case: "sql=" is refused. The exception ends the walk,
        // but the commands before this line have already reached the receiver.
        if (!commandesMAJBase.contains(commande))
            throw EGestion(Format(QStringLiteral("Type de commande de script erronnée \"%s\" !"), {argument}));
        Recepteur.SurCommande(commande, argument);
    }
}

// The text a"b becomes "a""b", so a quote in a value cannot end the literal early.
QString LitteralTexteMAJ(const QString& Texte)
{
    QString t = Texte;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

bool EstIdentifiantMAJ(const QString& Nom)
{
    if (Nom.isEmpty())
        return false;
    // The test is Unicode-aware, so accented letters pass. Blanks, quotes, brackets and dots do
    // not, because names are placed in statements without any quoting.
    for (const QChar c : Nom)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

// Whether a bare value of a data row is a number, NULL, TRUE or FALSE.
static bool EstValeurNueMAJBase(const QString& Valeur)
{
    const QString v = Valeur.trimmed();
    if (v.isEmpty())
        return false;
    const QString u = v.toUpper();
    if (u == QLatin1String("NULL") || u == QLatin1String("TRUE") || u == QLatin1String("FALSE"))
        return true;
    // One leading sign, one point at most and at least one digit: "-1.5", ".5" and "5." pass,
    // while "-", ".", "1.2.3" and "1e3" are refused.
    qsizetype i = 0;
    if (v.at(0) == QLatin1Char('-') || v.at(0) == QLatin1Char('+'))
        ++i;
    bool chiffre = false, point = false;
    for (; i < v.size(); ++i) {
        const QChar c = v.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            chiffre = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    return chiffre;
}

// Whether a row (values separated by ",") is a list of Jet literals: quoted texts (a doubled quote
// stays inside), #dates#, numbers, NULL, TRUE, FALSE.
static bool EstListeLitterauxMAJBase(const QString& Ligne)
{
    qsizetype i = 0;
    const qsizetype n = Ligne.size();
    for (;;) {
        while (i < n && Ligne.at(i).isSpace())
            ++i;
        // Reached for an empty row or after a trailing comma, where a value is still due. An empty
        // value between two commas is refused further down as a bare value.
        if (i >= n)
            return false;
        const QChar c = Ligne.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('#')) {
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (Ligne.at(i) == c) {
                    // In 'l''an' the pair of quotes is skipped as one character of the text and
                    // the scan goes on. A "#" has no doubled form, so the next one closes the
                    // date.
                    if (c != QLatin1Char('#') && i + 1 < n && Ligne.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // Only the characters of a date are checked, not whether it exists in the
                // calendar.
                if (c == QLatin1Char('#') && !(Ligne.at(i).isDigit() || Ligne.at(i) == QLatin1Char('/') ||
                                               Ligne.at(i) == QLatin1Char(':') || Ligne.at(i) == QLatin1Char(' ') ||
                                               Ligne.at(i) == QLatin1Char('-')))
                    return false;
                ++i;
            }
            while (i < n && Ligne.at(i).isSpace())
                ++i;
        } else {
            const qsizetype fin = Ligne.indexOf(QLatin1Char(','), i);
            const qsizetype finValeur = fin < 0 ? n : fin;
            if (!EstValeurNueMAJBase(Ligne.mid(i, finValeur - i)))
                return false;
            i = finValeur;
        }
        if (i >= n)
            return true;
        // After a value only a comma may follow, so 'a' 'b' is refused and nothing but literals
        // enters the VALUES list.
        if (Ligne.at(i) != QLatin1Char(','))
            return false;
        ++i;
    }
}

void ParcourirSectionDonnees(const QStringList& Lignes, const QString& Table, bool Insertion,
                             const std::function<void(const TInstructionDonnees&)>& Traiter)
{
    // Only the file's line is upper-cased, so Table must arrive in upper case to be found.
    const QString entete = QLatin1Char('@') + Table;
    qsizetype i = 0;
    while (i < Lignes.size() && Lignes.at(i).trimmed().toUpper() != entete)
        ++i;
    if (i >= Lignes.size())
        throw EGestion(Format(QStringLiteral("Section \"%s\" non trouvée !"), {Table}));
    if (!EstIdentifiantMAJ(Table))
        throw EGestion(Format(QStringLiteral("Nom de table incorrect \"%s\" !"), {Table}));
    ++i;   // the header
    if (i >= Lignes.size())
        return;
    // Its text still counts for the loop test: if it starts with "@", the section is taken as
    // empty and the next section's lines are left alone.
    QString derniere = Lignes.at(i++);   // the line after the header is not interpreted
    QString colonnes;
    bool colonnesLues = false;
    bool colonnesVerifiees = false;
    while (i < Lignes.size() && !derniere.startsWith(QLatin1Char('@'))) {
        derniere = Lignes.at(i++).trimmed();
        // A new "@" header also passes here; the loop condition then sees it in derniere and ends
        // the section.
        if (derniere.isEmpty() || derniere.startsWith(QLatin1Char('@')) || derniere.startsWith(QLatin1Char(';')))
            continue;
        if (!colonnesLues) {
            colonnesLues = true;
            colonnes = derniere;
            // For an insertion, columns "A;B" and a row "1;'x'" give INSERT INTO T (A,B) VALUES
            // (1,'x'). For a change the line is kept as it stands, so a ";" in it fails the name
            // check.
            if (Insertion)
                colonnes.replace(QLatin1Char(';'), QLatin1Char(','));
            continue;
        }
        // The names are checked when the first row is turned into a statement: a section whose
        // column line has no row after it runs nothing, whatever that line holds.
        if (!colonnesVerifiees) {
            colonnesVerifiees = true;
            const QStringList noms = colonnes.split(QLatin1Char(','));
            for (const QString& nom : noms)
                if (!EstIdentifiantMAJ(nom.trimmed()))
                    throw EGestion(Format(QStringLiteral("Nom de colonne incorrect \"%s\" dans la section \"%s\" !"),
                                          {nom, Table}));
        }
        if (Insertion) {
            QString valeurs = derniere;
            valeurs.replace(QLatin1Char(';'), QLatin1Char(','));
            TInstructionDonnees instruction;
            // Reading the row as values is tried first. A row with a date, or an integer too large
            // for 64 bits, gives false but still passes as a list of literals, and is then left to
            // run as text.
            instruction.ValeursLiees = ValeursLigneDonnees(valeurs, instruction.Valeurs);
            if (!instruction.ValeursLiees && !EstListeLitterauxMAJBase(valeurs))
                throw EGestion(Format(QStringLiteral("Ligne de données incorrecte dans la section \"%s\" : %s"),
                                      {Table, valeurs}));
            instruction.Requete = QStringLiteral("INSERT INTO ") + Table + QStringLiteral(" (") + colonnes + QStringLiteral(") VALUES (") +
                                  valeurs + QLatin1Char(')');
            instruction.Ligne = valeurs;
            instruction.Colonnes = colonnes;
            Traiter(instruction);
        } else {
            // The first blank separates old from new: "12 Rue Neuve" changes "12" into "Rue
            // Neuve", so an old value cannot contain a blank while the new one can. Without a
            // blank the new value is an empty text.
            const qsizetype blanc = derniere.indexOf(QLatin1Char(' '));
            const QString ancienne = blanc < 0 ? derniere : derniere.left(blanc);
            const QString nouvelle = blanc < 0 ? QString() : derniere.mid(blanc + 1);
            Traiter({Format(QStringLiteral("UPDATE %s SET %s=%s WHERE %s=%s"),
                                       {Table, colonnes, LitteralTexteMAJ(nouvelle), colonnes, LitteralTexteMAJ(ancienne)}),
                                derniere, colonnes});
        }
    }
}

std::vector<TInstructionDonnees> InstructionsSectionDonnees(const QStringList& Lignes, const QString& Table,
                                                            bool Insertion)
{
    std::vector<TInstructionDonnees> resultat;
    // A refused row raises before the list is returned, so the caller gets all the statements or
    // none, unlike with ParcourirSectionDonnees.
    ParcourirSectionDonnees(Lignes, Table, Insertion, [&resultat](const TInstructionDonnees& I) { resultat.push_back(I); });
    return resultat;
}

bool ValeursLigneDonnees(const QString& Ligne, QVariantList& Valeurs)
{
    // On a false result the list may still hold the values read before the refused one, so it
    // counts only when the result is true.
    Valeurs.clear();
    const QStringView ligne(Ligne);
    qsizetype i = 0;
    const qsizetype n = ligne.size();
    for (;;) {
        while (i < n && ligne.at(i).isSpace())
            ++i;
        if (i >= n)
            return false;
        const QChar c = ligne.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // The text is built from the pieces between quotes: for 'l''an' it takes "l", adds one
            // quote, restarts after the pair and takes "an", giving l'an.
            QString texte;
            qsizetype debut = i + 1;
            for (;;) {
                const qsizetype j = ligne.indexOf(c, debut);
                if (j < 0)
                    return false;
                texte.append(ligne.mid(debut, j - debut));
                if (j + 1 < n && ligne.at(j + 1) == c) {
                    texte.append(c);
                    debut = j + 2;
                    continue;
                }
                i = j + 1;
                break;
            }
            Valeurs << QVariant(texte);
            while (i < n && ligne.at(i).isSpace())
                ++i;
        } else {
            const qsizetype fin = ligne.indexOf(QLatin1Char(','), i);
            const qsizetype finValeur = fin < 0 ? n : fin;
            const QStringView v = ligne.mid(i, finValeur - i).trimmed();
            bool ok = false;
            // The three words are tested before EstValeurNueMAJBase, which accepts them as well
            // and would let them reach the number conversion. A "#" date matches none of these
            // cases and is refused there.
            if (v.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                Valeurs << QVariant();
            else if (v.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
                Valeurs << QVariant(qint64(-1));
            else if (v.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
                Valeurs << QVariant(qint64(0));
            else if (!EstValeurNueMAJBase(v.toString()))
                return false;
            else if (!v.contains(QLatin1Char('.'))) {
                const qint64 entier = v.toLongLong(&ok);
                if (!ok)
                    return false;
                Valeurs << QVariant(entier);
            } else {
                const double decimal = v.toDouble(&ok);
                if (!ok)
                    return false;
                Valeurs << QVariant(decimal);
            }
            i = finValeur;
        }
        if (i >= n)
            return true;
        if (ligne.at(i) != QLatin1Char(','))
            return false;
        ++i;
    }
}
