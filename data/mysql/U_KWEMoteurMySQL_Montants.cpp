// The amounts the MySQL engine writes into a currency column: an amount beyond the currency's
// range (±922337203685477.5807) is refused before it reaches the server, whose DECIMAL(19,4)
// column (and, outside the strict mode, its clamping to 999999999999999.9999) would keep a value
// that the data layer cannot read back. Looked for among the values a statement writes as
// numbers and among those bound to its "?" markers (fields, parameters, repeated statements).
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/sql/U_KWEAdaptationSQL_Interne.h"
#include "platform/db/SqlTokenizer.h"

#include <cmath>
#include <cstdlib>

namespace {

// 1/10000 of the currency, beyond its 64 bits.
bool HorsMonnaie(long double Valeur)
{
    return !std::isfinite(Valeur) || std::fabs(Valeur) * 10000.0L > 9223372036854775807.0L;
}

// A number written (digits, a point, an exponent) that may be beyond the currency: 15 digits
// before the point, or an exponent.
bool NombrePeutEtreGrand(const QString& Texte)
{
    int chiffres = 0;
    for (qsizetype i = 0; i < Texte.size(); ++i) {
        const QChar c = Texte[i];
        if (c.isDigit()) {
            if (++chiffres >= 15)
                return true;
            continue;
        }
        if ((c == u'e' || c == u'E') && chiffres > 0)
            return true;
        chiffres = 0;
    }
    return false;
}

}   // namespace

QString TKWEMoteurMySQL::MessageHorsMonnaie(const QString& Colonne)
{
    return QStringLiteral("Le champ \"%1\" ne peut pas recevoir cette valeur : elle sort des limites de son type (de "
                          "-922337203685477,5808 à 922337203685477,5807).")
        .arg(Colonne);
}

void TKWEMoteurMySQL::VerifierMontants(const QString& Texte, const std::vector<TValeurInseree>* Valeurs)
{
    bool grand = false;
    if (Valeurs)
        for (const TValeurInseree& v : *Valeurs)
            grand = grand || (v.Genre == TValeurInseree::vlReel && HorsMonnaie(v.Reel))
                    || (v.Genre == TValeurInseree::vlEntier && HorsMonnaie(static_cast<long double>(v.Entier)));
    if (!grand && !NombrePeutEtreGrand(Texte))
        return;
    const TSqlTokens t(Texte);
    adaptationsql::TEcritures ecritures;
    try {
        ecritures = adaptationsql::LireEcritures(t, [this](const QString& Table) { return ColonnesStockage(Table); });
    } catch (const std::exception&) {
        return;   // values the statement's reading cannot tell apart: left to the server
    }
    for (const adaptationsql::TAffectation& a : ecritures.Affectations) {
        if (a.Table.isEmpty())
            continue;
        long double valeur = 0;
        qsizetype k = a.Debut;
        bool negatif = false;
        if (t.IsSymbol(k, u"-") || t.IsSymbol(k, u"+")) {
            negatif = t.IsSymbol(k, u"-");
            k = t.Next(k);
        }
        if (k != a.Fin)
            continue;
        if (t[k].Kind == TSqlTokenKind::Number) {
            valeur = std::strtold(t.TokenText(k).toString().toLatin1().constData(), nullptr);
        } else if (t.IsSymbol(k, u"?") && Valeurs) {
            size_t rang = 0;
            for (qsizetype j = 0; j < k; ++j)
                rang += t.IsSymbol(j, u"?") ? 1 : 0;
            if (rang >= Valeurs->size())
                continue;
            const TValeurInseree& v = (*Valeurs)[rang];
            if (v.Genre == TValeurInseree::vlReel)
                valeur = v.Reel;
            else if (v.Genre == TValeurInseree::vlEntier)
                valeur = static_cast<long double>(v.Entier);
            else
                continue;
        } else {
            continue;
        }
        if (!HorsMonnaie(negatif ? -valeur : valeur))
            continue;
        const TFieldType type = TypeStockage(a.Table, a.Colonne);
        if (type == ftCurrency || type == ftBCD)
            throw TKWEDALException(MessageHorsMonnaie(a.Colonne));
    }
}
