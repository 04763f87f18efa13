// The amounts the MySQL engine writes into a currency column: an amount beyond the currency's
// range (±922337203685477.5807) is refused before it reaches the server, whose DECIMAL(19,4)
// column (and, outside the strict mode, its clamping to 999999999999999.9999) would keep a value
// that the data layer cannot read back. Looked for among the values a statement writes as
// numbers and among those bound to its "?" markers (fields, parameters, repeated statements).
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/sql/U_KWEAdaptationSQL_Interne.h"
#include "platform/db/SqlTokenizer.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Beyond the currency's range (its 1/10000 beyond 64 bits): a float, compared with the floats on
// either side of ±922337203685477.5807 (their step there is 1/8); a whole number.
bool HorsMonnaie(double Valeur)
{
    return !std::isfinite(Valeur) || Valeur >= 922337203685477.625 || Valeur <= -922337203685477.625;
}

bool HorsMonnaie(qint64 Valeur)
{
    return Valeur > 922337203685477LL || Valeur < -922337203685477LL;
}

// A number as written (digits, a point, an exponent), read exactly: beyond the currency when its
// 1/10000 go beyond 9223372036854775807 (-9223372036854775808 below zero).
bool TexteHorsMonnaie(QStringView Nombre, bool Negatif)
{
    QString chiffres;
    qsizetype point = -1, i = 0;
    for (; i < Nombre.size() && Nombre[i] != u'e' && Nombre[i] != u'E'; ++i) {
        if (Nombre[i] == u'.')
            point = chiffres.size();
        else
            chiffres += Nombre[i];
    }
    bool ok = true;
    const int exposant = i < Nombre.size() ? Nombre.mid(i + 1).toInt(&ok) : 0;
    if (!ok || exposant > 100 || exposant < -100)
        return exposant > 0 || !ok;
    // value = chiffres x 10^(exposant - decimals); its 1/10000: chiffres x 10^(exposant - decimals + 4).
    const qsizetype decimales = point < 0 ? 0 : chiffres.size() - point;
    const qsizetype decalage = exposant - decimales + 4;
    QString entier = decalage >= 0 ? chiffres + QString(decalage, u'0') : chiffres.left(std::max<qsizetype>(0, chiffres.size() + decalage));
    const QString reste = decalage >= 0 ? QString() : chiffres.right(std::min<qsizetype>(chiffres.size(), -decalage));
    while (entier.startsWith(u'0'))
        entier.remove(0, 1);
    const QString limite = Negatif ? QStringLiteral("9223372036854775808") : QStringLiteral("9223372036854775807");
    if (entier.size() != limite.size())
        return entier.size() > limite.size();
    const int c = QString::compare(entier, limite);
    return c > 0 || (c == 0 && reste.contains(QRegularExpression(QStringLiteral("[1-9]"))));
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
                    || (v.Genre == TValeurInseree::vlEntier && HorsMonnaie(v.Entier));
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
        qsizetype k = a.Debut;
        bool negatif = false;
        if (t.IsSymbol(k, u"-") || t.IsSymbol(k, u"+")) {
            negatif = t.IsSymbol(k, u"-");
            k = t.Next(k);
        }
        if (k != a.Fin)
            continue;
        bool hors = false;
        if (t[k].Kind == TSqlTokenKind::Number) {
            hors = TexteHorsMonnaie(t.TokenText(k), negatif);
        } else if (t.IsSymbol(k, u"?") && Valeurs) {
            size_t rang = 0;
            for (qsizetype j = 0; j < k; ++j)
                rang += t.IsSymbol(j, u"?") ? 1 : 0;
            if (rang >= Valeurs->size())
                continue;
            const TValeurInseree& v = (*Valeurs)[rang];
            hors = (v.Genre == TValeurInseree::vlReel && HorsMonnaie(negatif ? -v.Reel : v.Reel))
                   || (v.Genre == TValeurInseree::vlEntier && HorsMonnaie(v.Entier));
        }
        if (!hors)
            continue;
        const TFieldType type = TypeStockage(a.Table, a.Colonne);
        if (type == ftCurrency || type == ftBCD)
            throw TKWEDALException(MessageHorsMonnaie(a.Colonne));
    }
}
