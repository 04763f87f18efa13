/*
 * Reads, edits and writes semicolon-separated text files whose first line describes the columns.
 * Bytes are decoded into lines together with their encoding, the line functions change the list in
 * memory, and the same encoding is used to write it back. ModifierFichierDetail chains these
 * stages and writes only when its callback reports a change, which is why several editing
 * functions return a bool. Column names taken from the header decide how records are realigned
 * when a template replaces that header.
 */
#include "schema/compta/U_FichiersDetail.h"

#include "core/U_EGestion.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace {

const QByteArray KMarqueUtf8Detail("\xEF\xBB\xBF", 3);
const QByteArray KMarqueUtf16LEDetail("\xFF\xFE", 2);
const QByteArray KMarqueUtf16BEDetail("\xFE\xFF", 2);

QStringList DecouperLignesDetail(const QString& Texte)
{
    // CR LF, a lone CR and a lone LF each end a line. "a\r\nb\n" gives two lines, as a final line
    // end adds no empty one, while "a\n\nb" gives three, the middle one empty.
    QStringList lignes;
    qsizetype debut = 0;
    const qsizetype n = Texte.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Texte.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lignes << Texte.mid(debut, i - debut);
        if (c == QLatin1Char('\r') && i + 1 < n && Texte.at(i + 1) == QLatin1Char('\n'))
            ++i;
        debut = i + 1;
    }
    if (debut < n)
        lignes << Texte.mid(debut);
    return lignes;
}

QString DecoderUnicodeDetail(const QByteArray& Octets, QStringConverter::Encoding Encodage)
{
    // A byte left over after the last UTF-16 unit would be lost in a rewrite.
    if (Encodage != QStringConverter::Utf8 && Octets.size() % 2 != 0)
        throw EInOutError(QStringLiteral("Le fichier de détail n'est pas un texte valide."));
    // The mark is already taken off: a second one at the start of the text is text.
    QStringDecoder decodeur(Encodage, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString texte = decodeur.decode(Octets);
    // Malformed input is refused, because the replacement characters of the decoder would
    // otherwise be written back over the original bytes.
    if (decodeur.hasError())
        throw EInOutError(QStringLiteral("Le fichier de détail n'est pas un texte valide."));
    return texte;
}

// The value of a definition's column name.
QString NomColonneDetail(const QString& Definition)
{
    // A definition reads "(label) NAME TYPE": "(Taux n°6) AUT3 DOUBLE" gives "AUT3". One leading
    // "-" is taken off the name, and a definition without ")" gives an empty name.
    const qsizetype p = Definition.indexOf(QLatin1Char(')'));
    if (p < 0)
        return QString();
    QString nom = Definition.mid(p + 1).trimmed();
    const qsizetype blanc = nom.indexOf(QLatin1Char(' '));
    if (blanc >= 0)
        nom.truncate(blanc);
    if (nom.startsWith(QLatin1Char('-')))
        nom.remove(0, 1);
    return nom;
}

// The values of a record, a final ";" ending the last value.
QStringList ValeursDetail(const QString& Ligne)
{
    // Only one final empty value is dropped: "a;b;" gives two values, and "a;;" gives "a" and an
    // empty one. An empty line still counts as one empty value.
    QStringList valeurs = Ligne.split(QLatin1Char(';'));
    if (valeurs.size() > 1 && valeurs.constLast().isEmpty())
        valeurs.removeLast();
    return valeurs;
}

qsizetype IndiceColonneDetail(const QStringList& Colonnes, const QString& Nom)
{
    for (qsizetype i = 0; i < Colonnes.size(); ++i)
        if (Colonnes.at(i).compare(Nom, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

}   // namespace

TFichierDetail DecoderFichierDetail(const QByteArray& Octets)
{
    // The byte-order mark alone decides the encoding. Without one the bytes are read as ANSI and
    // Encodage keeps its initial value.
    TFichierDetail f;
    QString texte;
    if (Octets.startsWith(KMarqueUtf8Detail)) {
        f.Encodage = TEncodageDetail::Utf8;
        texte = DecoderUnicodeDetail(Octets.mid(3), QStringConverter::Utf8);
    } else if (Octets.startsWith(KMarqueUtf16LEDetail)) {
        f.Encodage = TEncodageDetail::Utf16LE;
        texte = DecoderUnicodeDetail(Octets.mid(2), QStringConverter::Utf16LE);
    } else if (Octets.startsWith(KMarqueUtf16BEDetail)) {
        f.Encodage = TEncodageDetail::Utf16BE;
        texte = DecoderUnicodeDetail(Octets.mid(2), QStringConverter::Utf16BE);
    } else
        texte = AnsiToString(Octets);
    f.Lignes = DecouperLignesDetail(texte);
    return f;
}

QByteArray EncoderFichierDetail(const TFichierDetail& Fichier)
{
    QString texte;
    // Each line is ended by CR LF, the last one too, so a file that used lone LF comes out with CR
    // LF after a rewrite.
    for (const QString& l : Fichier.Lignes)
        texte += l + QStringLiteral("\r\n");
    switch (Fichier.Encodage) {
    case TEncodageDetail::Ansi:
        return StringToAnsi(texte);
    case TEncodageDetail::Utf8:
        return KMarqueUtf8Detail + texte.toUtf8();
    case TEncodageDetail::Utf16LE:
    case TEncodageDetail::Utf16BE: {
        const bool le = Fichier.Encodage == TEncodageDetail::Utf16LE;
        // The encoder is not asked for a mark, so it is put in front by hand; decoding had taken
        // it off.
        QStringEncoder encodeur(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
        const QByteArray corps = encodeur.encode(texte);
        return (le ? KMarqueUtf16LEDetail : KMarqueUtf16BEDetail) + corps;
    }
    }
    return QByteArray();
}

TFichierDetail LireFichierDetail(const QString& Chemin)
{
    // A link at the name is not followed: the dossier folder is shared.
    QByteArray octets;
    int erreur = 0;
    if (!TFichierSur::Lire(Chemin, octets, erreur))
        throw EInOutError(QStringLiteral("Impossible de lire le fichier \"%1\" ! %2").arg(Chemin, TFichierSur::Cause(erreur)));
    try {
        return DecoderFichierDetail(octets);
    } catch (const EInOutError&) {
        // The decoder knows no path, so its error is replaced by one that names the file.
        throw EInOutError(QStringLiteral("Le fichier \"%1\" n'est pas un texte valide !").arg(Chemin));
    }
}

void EcrireFichierDetail(const QString& Chemin, const TFichierDetail& Fichier)
{
    int erreur = 0;
    if (!TFichierSur::Enregistrer(Chemin, EncoderFichierDetail(Fichier), erreur))
        throw EInOutError(QStringLiteral("Impossible d'écrire le fichier \"%1\" ! %2").arg(Chemin, TFichierSur::Cause(erreur)));
}

bool ModifierFichierDetail(const QString& Chemin, const std::function<bool(QStringList& Lignes)>& Modifier)
{
    // When Modifier returns false, whatever it did to the lines is lost and the file is not
    // touched. Otherwise the encoding read here goes back with the lines.
    TFichierDetail f = LireFichierDetail(Chemin);
    if (!Modifier(f.Lignes))
        return false;
    EcrireFichierDetail(Chemin, f);
    return true;
}

QStringList ColonnesEnteteDetail(const QString& Entete)
{
    QString texte = Entete;
    // What follows the first "|" is cut before "#" is looked for, so a "#" in that tail has no
    // effect. "x#(A) C1 TEXT;(B) C2 DOUBLE;|y" gives "C1" and "C2".
    const qsizetype barre = texte.indexOf(QLatin1Char('|'));
    if (barre >= 0)
        texte.truncate(barre);
    const qsizetype diese = texte.indexOf(QLatin1Char('#'));
    if (diese >= 0)
        texte.remove(0, diese + 1);
    QStringList colonnes;
    for (const QString& d : ValeursDetail(texte))
        colonnes << NomColonneDetail(d);
    return colonnes;
}

int NombreValeursDetail(const QString& Ligne)
{
    return int(ValeursDetail(Ligne).size());
}

bool AlignerColonnesDetail(QStringList& Lignes, const QString& EnteteModele, const QString& Nom)
{
    if (Lignes.isEmpty())
        return false;
    const QStringList modele = ColonnesEnteteDetail(EnteteModele);
    const QStringList fichier = ColonnesEnteteDetail(Lignes.constFirst());
    // Headers differ when the number of columns differs or a template name is missing. Order and
    // letter case alone make no difference.
    bool colonnesDiff = modele.size() != fichier.size();
    for (const QString& c : modele)
        if (IndiceColonneDetail(fichier, c) < 0)
            colonnesDiff = true;
    // A header that matches its template leaves the file as it is, whatever its records.
    if (!colonnesDiff)
        return false;
    bool valeursDiff = false;
    // The first record stands for all of them. If it is absent or blank, only the header is
    // replaced.
    if (Lignes.size() > 1 && !Lignes.at(1).trimmed().isEmpty()) {
        const int n = NombreValeursDetail(Lignes.at(1));
        // With five template columns and four in the file, a first record of five values already
        // fits and only the header changes; one of four values is realigned; one of three fits
        // neither header and is refused before any line is changed.
        valeursDiff = modele.size() != n;
        if (valeursDiff && fichier.size() != n)
            throw EGestion(QStringLiteral("Le fichier \"%1\" comporte trop de différence pour être mis à jour !").arg(Nom));
    }
    Lignes[0] = EnteteModele;
    // Values move by column name, using the names read from the old header. From columns A and B
    // to a template A, C, B, the record "1;2;" becomes "1;;2;". A value whose column is not in the
    // template is dropped.
    if (valeursDiff)
        for (qsizetype i = 1; i < Lignes.size(); ++i) {
            if (Lignes.at(i).trimmed().isEmpty())
                continue;
            const QStringList valeurs = ValeursDetail(Lignes.at(i));
            QString ligne;
            for (const QString& c : modele) {
                const qsizetype j = IndiceColonneDetail(fichier, c);
                if (j >= 0 && j < valeurs.size())
                    ligne += valeurs.at(j);
                ligne += QLatin1Char(';');
            }
            Lignes[i] = ligne;
        }
    return true;
}

void RemplacerEnteteDetail(QStringList& Lignes, const QString& Entete)
{
    if (Lignes.isEmpty())
        Lignes << Entete;
    else
        Lignes[0] = Entete;
}

bool AjouterTauxDetailOG(QStringList& Lignes)
{
    static const QString KAut2 = QStringLiteral(" AUT2 DOUBLE;");
    if (Lignes.isEmpty())
        return false;
    const QString entete = Lignes.constFirst();
    const qsizetype p = entete.indexOf(KAut2);
    // A header that already has AUT3, or lacks AUT2, is left alone, so a second run does not
    // insert the columns twice.
    if (p < 0 || entete.contains(QStringLiteral(" AUT3 DOUBLE;")))
        return false;
    const QString tete = entete.left(p + KAut2.size());
    // Each definition up to AUT2 ends with ";", so this count is also the number of values that
    // stand before the insertion point in a record.
    const qsizetype n = tete.count(QLatin1Char(';'));
    Lignes[0] = tete + QStringLiteral("(Taux n°6) AUT3 DOUBLE;(Taux n°7) AUT4 DOUBLE;") + entete.mid(tete.size());
    for (qsizetype i = 1; i < Lignes.size(); ++i) {
        const QString& l = Lignes.at(i);
        if (l.trimmed().isEmpty())
            continue;
        // The first n values, then what is left after the separator that ends the n-th.
        QStringList debut;
        // A position beyond the end of the line means that no value is left, and the missing ones
        // are filled in as empty: with n = 3, "a;b" becomes "a;b;;0;0".
        qsizetype pos = 0;
        for (qsizetype k = 0; k < n; ++k) {
            if (pos > l.size()) {
                debut << QString();
                continue;
            }
            const qsizetype fin = l.indexOf(QLatin1Char(';'), pos);
            debut << l.mid(pos, fin < 0 ? -1 : fin - pos);
            pos = fin < 0 ? l.size() + 1 : fin + 1;
        }
        const QString reste = pos > l.size() ? QString() : l.mid(pos);
        const QString texte = debut.join(QLatin1Char(';'));
        // The two new rates start at 0: with n = 2, "1;2;3;4" becomes "1;2;0;0;3;4". When nothing
        // follows, no final ";" is added.
        Lignes[i] = reste.trimmed().isEmpty() ? texte + QStringLiteral(";0;0") : texte + QStringLiteral(";0;0;") + reste;
    }
    return true;
}

bool SupprimerLignesDetail(QStringList& Lignes, const QString& Valeur)
{
    const qsizetype avant = Lignes.size();
    Lignes.removeIf([&](const QString& l) {
        // The whole first value must match, letter case included: "12" removes "12;x" and a bare
        // "12", but not "120;x". The header line is tested like the others.
        const qsizetype p = l.indexOf(QLatin1Char(';'));
        return (p < 0 ? l : l.left(p)) == Valeur;
    });
    return Lignes.size() != avant;
}

bool ModeleFichierDetail(const QString& NomFichier, QString& Annee, QString& NomModele)
{
    const qsizetype tiret = NomFichier.indexOf(QLatin1Char('-'));
    if (tiret < 0)
        return false;
    // "AB-3_2015.det" gives the template "AB-1.det" and the year "2015". The underscore is looked
    // for after the dash only. Both outputs may be filled even when the result is false, so use
    // them only on true.
    NomModele = NomFichier.left(tiret) + QStringLiteral("-1.det");
    const qsizetype souligne = NomFichier.indexOf(QLatin1Char('_'), tiret + 1);
    Annee = souligne < 0 ? QString() : NomFichier.mid(souligne + 1, 4);
    // The year names a folder of the layouts: four digits only.
    return Annee.size() == 4 && std::all_of(Annee.begin(), Annee.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
