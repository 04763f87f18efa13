/*
 * Sends action statements to the engine with typed values bound to numbered markers, and keeps the
 * literal text as the other route. A repeated statement has its placeholders turned into
 * ":KWE_V1", ":KWE_V2" and so on when it is built; each run then converts the parameters in marker
 * order and writes the literals itself if the engine declines. A finished INSERT text takes the
 * opposite path: its literals are recognised token by token, lifted out as values and replaced by
 * the same kind of marker. Both paths leave the bound route while a trace is active.
 */
#include "data/noyau/U_KWERequeteRepetee.h"

#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/DateTime.h"

#include <QDate>
#include <cmath>

namespace {

// The literal of a parameter in the layer's dialect, as the update steps write a field's value.
QString LitteralRequeteRepetee(const TParam& P)
{
    // Tested before the type, so a typed parameter without a value gives NULL and the readings
    // below always have a value to convert.
    if (P.IsNull())
        return QStringLiteral("NULL");
    const KWEValSQLJet& jet = KWEValSQLJet::Dialecte();
    if (IsIntegerType(P.DataType()))
        return QString::number(P.AsLargeInt());
    if (P.DataType() == ftFloat || IsCurrencyType(P.DataType()))
        return jet.Reel(P.AsFloat());
    switch (P.DataType()) {
    case ftBoolean: return jet.Booleen(P.AsBoolean());
    case ftDate: return jet.LaDate(P.AsDateTime());
    case ftTime: return jet.Heure(P.AsDateTime());
    case ftDateTime: {
        const TDateTime d = P.AsDateTime();
        // A whole number of days has no time part: 45000.0 is written as a date alone, 45000.5 as
        // a date with its time.
        return double(d) == std::floor(double(d)) ? jet.LaDate(d) : jet.DateHeure(d);
    }
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary:
    // Latin-1 maps each byte to the character of the same code, so no byte value is lost in the
    // text.
    case ftBlob: return jet.Texte(QString::fromLatin1(P.AsBytes()));
    default: return jet.Texte(P.AsString());
    }
}

// The bound value of the literal of an INSERT's value that starts at token I (a number with or
// without its minus sign, a text, NULL, TRUE, FALSE, DATESERIAL of three whole numbers); Fin is
// its last token. False for anything else.
bool ValeurLitteraleRequeteRepetee(const TSqlTokens& T, qsizetype I, TKWEDAL& Moteur, TValeurInseree& Valeur, qsizetype& Fin)
{
    // The NULL literal returns this default value untouched.
    Valeur = TValeurInseree();
    Fin = I;
    if (I >= T.Count())
        return false;
    // A number of at most 15 digits reads back as itself on every side: an integer without a
    // point, a double with one; no exponent.
    const auto nombre = [&](qsizetype K, bool Negatif) {
        // "12" gives the integer 12 and "1.50" the double 1.5; "1e5" is refused at its "e", and a
        // lone "." for want of a digit.
        const QStringView v = T.TokenText(K);
        qsizetype chiffres = 0, points = 0;
        for (const QChar c : v) {
            if (c == QLatin1Char('.'))
                ++points;
            else if (c.unicode() >= '0' && c.unicode() <= '9')
                ++chiffres;
            else
                return false;
        }
        if (chiffres == 0 || chiffres > 15 || points > 1)
            return false;
        bool ok = false;
        if (points == 0) {
            Valeur.Genre = TValeurInseree::vlEntier;
            Valeur.Entier = v.toLongLong(&ok);
            // Fifteen digits are far below the 64-bit limit, so neither the conversion nor the
            // change of sign can overflow.
            Valeur.Entier = Negatif ? -Valeur.Entier : Valeur.Entier;
        } else {
            Valeur.Genre = TValeurInseree::vlReel;
            Valeur.Reel = v.toDouble(&ok);
            Valeur.Reel = Negatif ? -Valeur.Reel : Valeur.Reel;
        }
        Fin = K;
        return ok;
    };
    const TSqlToken& j = T[I];
    if (j.Kind == TSqlTokenKind::Number)
        return nombre(I, false);
    if (T.IsSymbol(I, u"-")) {
        // The sign is a token of its own and must be followed by a number. Fin then lands on the
        // number, so that the caller replaces both tokens.
        const qsizetype k = T.Next(I);
        return k < T.Count() && T[k].Kind == TSqlTokenKind::Number && nombre(k, true);
    }
    if (j.Kind == TSqlTokenKind::String) {
        if (!j.Closed)
            return false;
        Valeur.Genre = TValeurInseree::vlTexte;
        Valeur.Texte = TSqlTokens::StringValue(T.TokenText(I));
        return true;
    }
    if (T.IsWord(I, u"NULL"))
        return true;
    TParam p;
    if (T.IsWord(I, u"TRUE") || T.IsWord(I, u"FALSE")) {
        p.SetAsBoolean(T.IsWord(I, u"TRUE"));
        // The engine converts the Boolean as it does a parameter's in Executer, so both routes
        // bind it in the same form.
        return Moteur.ValeurLieeParametre(p, Valeur);
    }
    if (!T.IsWord(I, u"DATESERIAL"))
        return false;
    // DATESERIAL ( a , m , j ): a valid calendar date of a year the function takes as it is.
    int parties[3] = {0, 0, 0};
    qsizetype k = T.Next(I);
    if (!T.IsSymbol(k, u"("))
        return false;
    for (int n = 0; n < 3; ++n) {
        // Each turn starts on the opening parenthesis or a comma and ends on the next comma or,
        // the third time, on the closing parenthesis. In DATESERIAL(2024, 2, 29) the parts become
        // 2024, 2 and 29; a signed or computed part is refused.
        k = T.Next(k);
        bool ok = false;
        if (k >= T.Count() || T[k].Kind != TSqlTokenKind::Number || T.TokenText(k).size() > 4)
            return false;
        parties[n] = T.TokenText(k).toInt(&ok);
        k = T.Next(k);
        if (!ok || !T.IsSymbol(k, n < 2 ? u"," : u")"))
            return false;
    }
    if (parties[0] < 100 || !QDate::isValid(parties[0], parties[1], parties[2]))
        return false;
    p.SetAsDate(EncodeDate(parties[0], parties[1], parties[2]));
    p.SetDataType(ftDate);
    // On the closing parenthesis, so that the whole call gives way to a single marker.
    Fin = k;
    return Moteur.ValeurLieeParametre(p, Valeur);
}

}   // namespace

bool TKWERequeteRepetee::ExecuterInsertionLitterale(TKWEDataBase& Base, const QString& Texte)
{
    TKWEDAL* moteur = Base.Moteur();
    // The base is not opened here, unlike in Executer: a closed one sends the caller back to its
    // text.
    if (!moteur || !Base.Connected() || KWELog::EstActive())
        return false;
    // A NUL character ends the text the engines read: such a text goes its own way, as it is.
    if (Texte.contains(QChar(u'\0')))
        return false;
    // INSERT INTO table ( names ) VALUES ( literal, ... ) [;]
    const TSqlTokens t(Texte);
    qsizetype i = t.Next(-1);
    if (!t.IsWord(i, u"INSERT") || !t.IsWord(i = t.Next(i), u"INTO"))
        return false;
    i = t.Next(i);
    if (i >= t.Count() || (t[i].Kind != TSqlTokenKind::Word && t[i].Kind != TSqlTokenKind::QuotedName))
        return false;
    i = t.Next(i);
    if (!t.IsSymbol(i, u"("))
        return false;
    const qsizetype finNoms = t.ClosingParenthesis(i);
    if (finNoms < 0)
        return false;
    for (qsizetype k = t.Next(i); k < finNoms; k = t.Next(k))
        if (t[k].Kind != TSqlTokenKind::Word && t[k].Kind != TSqlTokenKind::QuotedName && !t.IsSymbol(k, u","))
            return false;
    i = t.Next(finNoms);
    if (!t.IsWord(i, u"VALUES") || !t.IsSymbol(i = t.Next(i), u"("))
        return false;
    // INSERT INTO T (A, B) VALUES (-5, NULL) becomes INSERT INTO T (A, B) VALUES (:KWE_V1,
    // :KWE_V2), with -5 and a null in the list. Rows that differ only by their values thus share
    // one text.
    TSqlRewriter marque(t);
    std::vector<TValeurInseree> valeurs;
    for (;;) {
        const qsizetype debut = t.Next(i);
        qsizetype fin = debut;
        // Added before the literal is read: it is filled in place, and the size of the list is
        // already the marker's rank, counted from 1.
        valeurs.emplace_back();
        if (!ValeurLitteraleRequeteRepetee(t, debut, *moteur, valeurs.back(), fin))
            return false;
        // Every token of the literal is emptied before the marker takes the place of the first;
        // the other way round, the loop would erase the marker.
        for (qsizetype k = debut; k <= fin; ++k)
            marque[k] = QString();
        marque[debut] = QStringLiteral(":KWE_V%1").arg(valeurs.size());
        i = t.Next(fin);
        if (t.IsSymbol(i, u")"))
            break;
        if (!t.IsSymbol(i, u","))
            return false;
    }
    i = t.Next(i);
    // Only one final semicolon may follow the values; a second row of values or another statement
    // is refused.
    if (i < t.Count() && (!t.IsSymbol(i, u";") || t.Next(i) < t.Count()))
        return false;
    return moteur->ExecuterLie(marque.Result(), valeurs, false);
}

TKWERequeteRepetee::TKWERequeteRepetee(TKWEDataBase& Base, const QString& Texte) : FBase(Base), FTexte(Texte)
{
    FParams.ParseSQL(Texte, true);
    int rang = 0;
    FTexteMarque = TParams::SubstituerParametres(Texte, [this, &rang](const QString& Nom) {
        // A name used twice gets two markers but one parameter: with :X, :Y, :X the markers are 1,
        // 2, 3 and FOrdre holds 0, 1, 0. Executer relies on this order to fill FValeurs.
        for (int i = 0; i < FParams.Count(); ++i)
            if (FParams[i].Name().compare(Nom, Qt::CaseInsensitive) == 0) {
                FOrdre.push_back(i);
                break;
            }
        return QStringLiteral(":KWE_V%1").arg(++rang);
    });
    // This query is never opened; it only serves to find the tables named in the text.
    TKWEQuery q;
    q.SetParamCheck(false);
    q.SetSQL(Texte);
    FTable = q.NomTable(true).toUpper();
}

void TKWERequeteRepetee::AffecterChamp(TParam& p, const TField& Champ)
{
    const TFieldType type = Champ.DataType();
    // The type is given before the null test, so a null field leaves a typed null, which
    // VerifierTypes accepts.
    p.Clear();
    p.SetDataType(type);
    if (Champ.IsNull())
        return;
    if (IsIntegerType(type))
        p.SetAsLargeInt(Champ.AsLargeInt());
    else if (type == ftFloat || IsCurrencyType(type))
        p.SetAsFloat(Champ.AsFloat());
    else if (type == ftBoolean)
        p.SetAsBoolean(Champ.AsBoolean());
    else if (type == ftDate || type == ftTime || type == ftDateTime)
        p.SetAsDateTime(Champ.AsDateTime());
    else
        p.SetAsString(Champ.AsString());
    // One setter serves several types, so the field's exact type is put back: the literal's form
    // depends on it, a date and a date-time being written differently.
    p.SetDataType(type);
}

void TKWERequeteRepetee::VerifierTypes() const
{
    for (int i = 0; i < FParams.Count(); ++i)
        if (FParams.Items(i).DataType() == ftUnknown)
            throw TKWEDALException(
                QStringLiteral("Le type de paramètre du champ \"%1\" n'est pas affecté !").arg(FParams.Items(i).Name()));
}

QString TKWERequeteRepetee::TexteLitteral() const
{
    VerifierTypes();
    // Works from the original text, not the marked one; a name without a parameter is put back as
    // it was.
    return TParams::SubstituerParametres(FTexte, [this](const QString& Nom) -> QString {
        const TParam* p = FParams.FindParam(Nom);
        return p ? LitteralRequeteRepetee(*p) : QLatin1Char(':') + Nom;
    });
}

void TKWERequeteRepetee::Executer()
{
    VerifierTypes();
    // Cleared before the run, so that one sent as literal text does not leave the counter of an
    // earlier run.
    FDernierId = 0;
    if (!FBase.Connected())
        FBase.Open();
    TKWEDAL* moteur = FBase.Moteur();
    if (moteur && !KWELog::EstActive()) {
        FValeurs.resize(FOrdre.size());
        bool lie = true;
        // Stops at the first value the engine cannot bind: the whole statement then goes as
        // literals, never half bound.
        for (size_t k = 0; lie && k < FOrdre.size(); ++k)
            lie = moteur->ValeurLieeParametre(FParams[FOrdre[k]], FValeurs[k]);
        if (lie) {
            // The cached rows of the written table would no longer match the base, and a table
            // opened later could be filled from them.
            FBase.SupprimerTableIndexEnCache(FTable);
            // The count and the counter change only when the engine has run the statement;
            // otherwise control goes on to the literal text below.
            if (moteur->ExecuterLie(FTexteMarque, FValeurs)) {
                ++FNbLiees;
                FDernierId = moteur->DernierIdLie();
                return;
            }
        }
    }
    KWEBdd::CreerRequete(&FBase, TexteLitteral(), false)->ExecSQL();
}
