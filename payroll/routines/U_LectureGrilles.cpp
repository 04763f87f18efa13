/*
 * Parses one line of a semicolon-separated grid file into either a header structure or a line
 * structure, according to its first field. It keeps no state, so the caller links lines to their
 * header through the code. The structure of the matching kind is reset before it is filled and the
 * other is left untouched. Fields missing at the end of a line read as empty strings.
 */
#include "payroll/routines/U_LectureGrilles.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <QStringList>

namespace {

// A Boolean literal of the SQL dialects; false in Valide for anything else.
bool LireBooleen(const QString& Texte, bool& Valide)
{
    const QString t = Texte.trimmed().toUpper();
    Valide = true;
    // Both "-1" and "1" count as true, after trimming and without regard to case.
    if (t == QLatin1String("TRUE") || t == QLatin1String("VRAI") || t == QLatin1String("-1") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("FALSE") || t == QLatin1String("FAUX") || t == QLatin1String("0"))
        return false;
    Valide = false;
    return false;
}

QString AvecSeparateurDecimal(QString Texte)
{
    return Texte.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
}

// A conversion whose failure names the value as the file holds it.
template <class F>
auto ConvertirValeur(const QString& Valeur, F Conversion)
{
    try {
        return Conversion();
    } catch (EConvertError& e) {
        // The exception is caught by reference, so the bare throw passes on the same object with
        // its new message.
        e.SetMessage(Format(QStringLiteral("valeur \"%s\" incorrecte (%s)"), {Valeur, e.Message()}));
        throw;
    }
}

}   // namespace

TGenreLigneGrille AnalyserLigneGrille(const QString& Ligne, bool ParamPaieSansHisto, TEnteteGrilleImport& Entete,
                                      TLigneGrilleImport& LigneGrille, QString& Erreur)
{
    Erreur.clear();
    const QStringList champs = Ligne.split(QLatin1Char(';'));
    const QString genre = champs.value(0).trimmed().toUpper();
    QString code = champs.value(1).trimmed();
    // A code made of "#" alone becomes empty here and the line is then Autre.
    if (code.startsWith(QLatin1Char('#')) && !ParamPaieSansHisto)
        code.remove(0, 1);
    if (code.isEmpty() || (genre != QLatin1String("G") && genre != QLatin1String("LG")))
        return TGenreLigneGrille::Autre;
    if (genre == QLatin1String("G")) {
        Entete = TEnteteGrilleImport();
        Entete.Code = code;
        Entete.Libelle = champs.value(2);
        const QString selecteur = champs.value(3).trimmed();
        Entete.RefValE1 = champs.value(4);
        Entete.RefValE2 = champs.value(5);
        Entete.LibValE1 = champs.value(6);
        Entete.LibValE2 = champs.value(7);
        Entete.TypValE1 = champs.value(14);
        Entete.TypValE2 = champs.value(15);
        // The flags fill fields 8 to 13, hence at least 14 fields. LireBooleen writes into
        // drapeaux, which stops the loop at the first unreadable flag.
        bool drapeaux = champs.size() >= 14;
        for (int i = 0; drapeaux && i < 6; ++i)
            Entete.Sorties[size_t(i)] = LireBooleen(champs.at(8 + i), drapeaux);
        if (!drapeaux) {
            // Flags read before the unreadable one are wiped, then the selector decides: "3" sets
            // Sorties[3] alone.
            Entete.Sorties.fill(false);
            if (selecteur.size() == 1 && selecteur.at(0) >= QLatin1Char('0') && selecteur.at(0) <= QLatin1Char('5'))
                Entete.Sorties[size_t(selecteur.at(0).unicode() - '0')] = true;
            else
                Erreur = Format(QStringLiteral("La grille \"%s\" n'indique pas l'élément qu'elle calcule !"), {code});
        }
        return TGenreLigneGrille::Entete;
    }
    LigneGrille = TLigneGrilleImport();
    LigneGrille.Code = code;
    const QString date = champs.value(2).trimmed();
    LigneGrille.DateVide = date.isEmpty();
    if (!LigneGrille.DateVide)
        LigneGrille.Date = ConvertirValeur(date, [&date] { return StrToDate(date); });
    LigneGrille.ValE1 = AvecSeparateurDecimal(champs.value(3));
    LigneGrille.ValE2 = AvecSeparateurDecimal(champs.value(4));
    const QString sortie = champs.value(5).trimmed();
    // The separator is changed inside the conversion only, so an error message still quotes the
    // output as written.
    LigneGrille.Sortie = ConvertirValeur(sortie, [&sortie] { return StrToCurr(AvecSeparateurDecimal(sortie)); });
    return TGenreLigneGrille::Ligne;
}

