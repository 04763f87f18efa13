// Durations (hours-minutes-seconds, decimal hours, date-times) and typed-time validation.
//
// Decimal hours keep seconds on a 1/6000 scale (1:30:30 is 1.5050, not 1.5083): the values
// stored in files and tables were written that way, so both directions use the same scale.
#include "core/U_KWEDateHeure.h"
#include "core/U_KWEException.h"
#include "core/U_KWEType.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include <climits>
#include <cmath>

namespace {

QString FonctionDateHeureHeures(const char* Operation)
{
    return QStringLiteral("KWEDateHeure") + QLatin1String(Operation);
}

QChar Separateur()
{
    return FormatSettings().TimeSeparator;
}

// An integer as typed: an optional sign and ASCII digits, nothing else.
bool LireEntier(const QString& Texte, int& Valeur)
{
    qsizetype i = 0;
    bool negatif = false;
    if (!Texte.isEmpty() && (Texte.at(0) == QLatin1Char('-') || Texte.at(0) == QLatin1Char('+'))) {
        negatif = Texte.at(0) == QLatin1Char('-');
        i = 1;
    }
    if (i >= Texte.size())
        return false;
    int64_t v = 0;
    for (; i < Texte.size(); ++i) {
        const QChar c = Texte.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
        if (v > int64_t(INT_MAX) + 1)
            return false;
    }
    if (negatif)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    Valeur = int(v);
    return true;
}

// Minutes or seconds read from a time text must fit their 16-bit field.
uint16_t LirePartieNonSignee(const QString& Texte)
{
    const int v = StrToInt(Texte);
    if (v < 0 || v > 65535)
        throw EConvertError(QStringLiteral("Valeur hors limites (%1)").arg(Texte));
    return uint16_t(v);
}

const int64_t MSecsParJour = 86400000;

} // namespace

// ---- Hours-minutes-seconds and decimal hours ----

Currency KWEDateHeure::ConvertirHrsMinSecEnHeuresDec(const TKWEHrsMinSec& HrsMinSec)
{
    // Seconds over 6000, not 3600: see the note at the top of the file.
    const double heures = double(HrsMinSec.Heures) + HrsMinSec.Minutes / 60.0
                          + HrsMinSec.Secondes / 6000.0;
    return Currency::FromDouble(heures);
}

TKWEHrsMinSec KWEDateHeure::ConvertirHeuresDecEnHrsMinSec(Currency HeuresDecimales)
{
    if (HeuresDecimales < Currency(0) || HeuresDecimales.Trunc() > INT32_MAX)
        throw EKWEException(FonctionDateHeureHeures(".ConvertirHeuresDecEnHrsMinSec(HeuresDecimales)"),
                            QStringLiteral("Durée hors limites (%1)").arg(CurrToStr(HeuresDecimales)));
    const int64_t f = HeuresDecimales.Raw() % 10000;   // ten-thousandths of an hour
    TKWEHrsMinSec r;
    r.Heures = int32_t(HeuresDecimales.Trunc());
    // The stored value was rounded to 1/10000 hour, up to half a unit either way: half a unit
    // is allowed for, so that 1.3333 (1 h 20) gives 20 minutes and not 19 minutes 99 seconds.
    const int64_t minutes = (f * 60 + 30) / 10000;
    // Seconds = (f - minutes * 10000 / 60) * 6000 / 10000, rounded to the nearest.
    const int64_t reste = 3 * f - 500 * minutes;   // five times the exact seconds, >= -1
    r.Minutes = uint16_t(minutes);
    r.Secondes = uint16_t((reste + 2) / 5);
    return r;
}

TKWEHrsMinSec KWEDateHeure::ConvertirChaineHeuresEnHrsMinSec(const QString& ChaineHeures)
{
    QString reste = ChaineHeures;
    TKWEHrsMinSec r;
    r.Heures = StrToInt(KWEChaine::ExtraireEltSyntaxical(reste, Separateur()));
    r.Minutes = LirePartieNonSignee(KWEChaine::ExtraireEltSyntaxical(reste, Separateur()));
    r.Secondes = reste.isEmpty()
                     ? 0
                     : LirePartieNonSignee(KWEChaine::ExtraireEltSyntaxical(reste, Separateur()));
    return r;
}

bool KWEDateHeure::ConvertirChaineEnHrsMinSec(const QString& Chaine, TKWEHrsMinSec& HrsMinSec,
                                              QString& MsgErr)
{
    MsgErr.clear();
    if (Chaine.contains(Separateur())) {
        if (!ValiderChaineHeures(Chaine, false, MsgErr) && !ValiderChaineHeures(Chaine, true, MsgErr))
            return false;
        HrsMinSec = ConvertirChaineHeuresEnHrsMinSec(Chaine);
        MsgErr.clear();
        return true;
    }
    Currency heures;
    if (!TryStrToCurr(Chaine, heures) || heures < Currency(0)
        || heures.Trunc() > INT32_MAX) {
        MsgErr = QStringLiteral(
            "Echec de conversion des heures décimales en heures, minutes et secondes");
        return false;
    }
    HrsMinSec = ConvertirHeuresDecEnHrsMinSec(heures);
    return true;
}

bool KWEDateHeure::ConvertirChaineEnHeuresDec(const QString& Chaine, Currency& HeuresDecimales,
                                              QString& MsgErr)
{
    TKWEHrsMinSec hms;
    if (!ConvertirChaineEnHrsMinSec(Chaine, hms, MsgErr))
        return false;
    HeuresDecimales = ConvertirHrsMinSecEnHeuresDec(hms);
    return true;
}

Currency KWEDateHeure::ConvertirChaineEnHeuresDec(const QString& Chaine)
{
    Currency heures;
    QString msgErr;
    if (!ConvertirChaineEnHeuresDec(Chaine, heures, msgErr))
        throw EKWEException(FonctionDateHeureHeures(".ConvertirChaineEnHeuresDec(Chaine)"),
                            QStringLiteral("Echec de conversion de la chaine (") + Chaine
                                + QLatin1Char(')'));
    return heures;
}

// ---- Date-times ----

TKWEHrsMinSec KWEDateHeure::ConvertirDateTimeEnHrsMinSec(TDateTime DateTime)
{
    // Counted to the nearest millisecond, as the runtime decodes times, so that 0.99999999999
    // is 24:00:00 and not 23:59:59.
    if (!(DateTime >= 0 && DateTime * 24 < double(INT32_MAX)))
        throw EKWEException(FonctionDateHeureHeures(".ConvertirDateTimeEnHrsMinSec(DateTime)"),
                            QStringLiteral("Durée hors limites (%1)").arg(QString::number(DateTime)));
    const int64_t ms = std::llround(DateTime * MSecsPerDay);
    const int64_t jours = ms / MSecsParJour;
    const int64_t msJour = ms % MSecsParJour;
    TKWEHrsMinSec r;
    r.Heures = int32_t(jours * 24 + msJour / 3600000);
    r.Minutes = uint16_t(msJour / 60000 % 60);
    r.Secondes = uint16_t(msJour / 1000 % 60);
    return r;
}

TDateTime KWEDateHeure::ConvertirHrsMinSecEnDateTime(const TKWEHrsMinSec& HrsMinSec)
{
    // Minutes or seconds of 60 or more raise the runtime's EConvertError.
    return EncodeTime(HrsMinSec.Heures % 24, HrsMinSec.Minutes, HrsMinSec.Secondes, 0)
           + HrsMinSec.Heures / 24;
}

QString KWEDateHeure::ConvertirHrsMinSecEnChaineHeures(const TKWEHrsMinSec& HrsMinSec,
                                                       bool AvecSecondes)
{
    const QString sep(Separateur());
    if (AvecSecondes)
        return Format(QStringLiteral("%.2d%s%.2d%1:s%3:.2d"),
                      {HrsMinSec.Heures, sep, int(HrsMinSec.Minutes), int(HrsMinSec.Secondes)});
    return Format(QStringLiteral("%.2d%s%.2d"), {HrsMinSec.Heures, sep, int(HrsMinSec.Minutes)});
}

QString KWEDateHeure::ConvertirDateTimeEnChaineHeures(TDateTime DateTime, bool AvecSecondes)
{
    return ConvertirHrsMinSecEnChaineHeures(ConvertirDateTimeEnHrsMinSec(DateTime), AvecSecondes);
}

Currency KWEDateHeure::ConvertirDateTimeEnHeuresDec(TDateTime DateTime)
{
    return ConvertirHrsMinSecEnHeuresDec(ConvertirDateTimeEnHrsMinSec(DateTime));
}

TDateTime KWEDateHeure::ConvertirHeuresDecEnDateTime(Currency HeuresDecimales)
{
    return ConvertirHrsMinSecEnDateTime(ConvertirHeuresDecEnHrsMinSec(HeuresDecimales));
}

TDateTime KWEDateHeure::ConvertirChaineHeuresEnDateTime(const QString& ChaineHeures)
{
    return ConvertirHrsMinSecEnDateTime(ConvertirChaineHeuresEnHrsMinSec(ChaineHeures));
}

QString KWEDateHeure::ConvertirDateTimeEnChaine(TDateTime DateTime)
{
    if (DateTime == 0)
        return QString();
    return DateTimeToStr(DateTime);
}

Currency KWEDateHeure::ConvertirPlageHoraireEnNbHeuresDec(TDateTime HeureDeb, TDateTime HeureFin)
{
    if (!(HeureDeb < HeureFin))
        return Currency(0);
    // Hours and minutes of the time of day of the difference; its seconds and whole days are
    // not counted.
    const int64_t msJour = std::llround((HeureFin - HeureDeb) * MSecsPerDay) % MSecsParJour;
    TKWEHrsMinSec hms;
    hms.Heures = int32_t(msJour / 3600000);
    hms.Minutes = uint16_t(msJour / 60000 % 60);
    return ConvertirHrsMinSecEnHeuresDec(hms);
}

// ---- Validation ----

bool KWEDateHeure::ValiderChaineHeures(const QString& ChaineHeures, bool AvecSecondes,
                                       QString& MsgErr)
{
    MsgErr.clear();
    const QChar sep = Separateur();
    if (!ChaineHeures.contains(sep)) {
        MsgErr = QStringLiteral("Le format n'est pas valide");
        return false;
    }
    QString reste = ChaineHeures;
    const QString texteHeures = KWEChaine::ExtraireEltSyntaxical(reste, sep);
    int heures = 0;
    if (!LireEntier(texteHeures, heures)) {
        MsgErr = QStringLiteral("Les heures ne sont pas de forme numérique");
        return false;
    }
    if (heures < 0 || texteHeures.startsWith(QLatin1Char('-'))) {
        MsgErr = QStringLiteral("Les heures sont négatives");
        return false;
    }
    // A separator after the minutes ("9:30:") is a seconds part too.
    const bool secondesPresentes = reste.contains(sep);
    int minutes = 0;
    if (!LireEntier(KWEChaine::ExtraireEltSyntaxical(reste, sep), minutes)) {
        MsgErr = QStringLiteral("Les minutes ne sont pas de forme numérique");
        return false;
    }
    if (minutes < 0 || minutes > 59) {
        MsgErr = QStringLiteral("Les minutes ne sont pas dans la plage 0-59");
        return false;
    }
    if (!AvecSecondes) {
        if (secondesPresentes || !reste.isEmpty()) {
            MsgErr = QStringLiteral("Il ne doit pas y avoir de secondes");
            return false;
        }
        return true;
    }
    int secondes = 0;
    if (!LireEntier(KWEChaine::ExtraireEltSyntaxical(reste, sep), secondes)) {
        MsgErr = QStringLiteral("Les secondes ne sont pas de forme numérique");
        return false;
    }
    if (secondes < 0 || secondes > 59) {
        MsgErr = QStringLiteral("Les secondes ne sont pas dans la plage 0-59");
        return false;
    }
    return true;
}

bool KWEDateHeure::ValiderChaineHeure(const QString& ChaineHeure, bool AvecSecondes,
                                      QString& MsgErr)
{
    if (!ValiderChaineHeures(ChaineHeure, AvecSecondes, MsgErr))
        return false;
    if (ChaineHeure.size() != 5 && ChaineHeure.size() != 8) {
        MsgErr = QStringLiteral("La taille est invalide");
        return false;
    }
    QString reste = ChaineHeure;
    int heures = 0;
    LireEntier(KWEChaine::ExtraireEltSyntaxical(reste, Separateur()), heures);
    if (heures > 23) {
        MsgErr = QStringLiteral("Les heures dépassent 23 heures");
        return false;
    }
    return true;
}

bool KWEDateHeure::EstUneDureeEnHeures(const QString& Valeur)
{
    QString msgErr;
    if (Valeur.contains(Separateur()))
        return ValiderChaineHeures(Valeur, false, msgErr) || ValiderChaineHeures(Valeur, true, msgErr);
    Currency valeur;
    return TryStrToCurr(Valeur, valeur);
}

QString KWEDateHeure::NettoyerChaineHeure(const QString& ChaineHeure, bool AvecSecondes)
{
    const QChar sep = Separateur();
    const QString zero = QStringLiteral("00");
    QString s = ChaineHeure;
    s.remove(QLatin1Char(' '));
    if (s.isEmpty())
        return AvecSecondes ? zero + sep + zero + sep + zero : zero + sep + zero;

    bool avecSep = s.contains(sep);
    if ((!avecSep && (s.size() == 3 || s.size() == 5)) || (avecSep && (s.size() == 4 || s.size() == 7)))
        s.prepend(QLatin1Char('0'));
    if (AvecSecondes) {
        if (!avecSep && s.size() == 4)
            s += zero;
        else if (avecSep && s.size() == 5)
            s += sep + zero;
    }
    if (!avecSep) {
        if (s.size() == 4)
            s = s.left(2) + sep + s.mid(2, 2);
        else if (s.size() == 6)
            s = s.left(2) + sep + s.mid(2, 2) + sep + s.mid(4, 2);
    }
    return s;
}

bool KWEDateHeure::VerifDate(const QString& D)
{
    TDateTime date = 0;
    return TryStrToDate(D, date);
}

bool KWEDateHeure::VerifDate(int A, int M, int J)
{
    return IsValidDate(A, M, J);
}
