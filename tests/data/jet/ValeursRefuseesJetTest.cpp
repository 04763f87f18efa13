// A value that a column of the Jet stand-in cannot give back is refused on every road that writes
// it, in words naming the column, and nothing is written: a whole number beyond a LONG, an amount
// beyond the currency's range, a text in a date column (it would read back as 30/12/1899), given
// as a literal, computed by the statement, bound as a parameter or to a repeated statement, set
// through a table's field, or run under the web journal's guard. On a MariaDB dossier an amount
// beyond the currency (which its DECIMAL column would keep, or clamp to 999999999999999.9999) is
// refused the same way on the roads that give it as a number: written, bound, or set through a
// field. The values at the edges of each type are kept, and the table reads back in full and in
// part as written.
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/rtl/DateTime.h"
#include "tests/data/noyau/TableSurMoteur.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace valeursrefuseesjet {

using kwebases::TMoteurBase;

enum class TVoie { Litteral, Calculee, Parametre, Repetee, Garde, Champ };

struct CasValeur {
    std::string Nom;
    TMoteurBase Moteur = TMoteurBase::Jet;
    TVoie Voie;
    const char* Colonne;
    QString Sql;       // the value in the statement (Litteral, Calculee, Garde)
    QVariant Liee;     // the value bound (Parametre, Repetee)
    QString Refus;     // the message's start; empty: the value is kept
    QString Relue;     // the value read back, as the field gives its text
};
KWE_CAS_NOMME(CasValeur, Nom)

// The value bound to a parameter as the callers bind such values.
void Lier(TParam& P, const QVariant& V)
{
    if (V.typeId() == QMetaType::LongLong)
        P.SetAsLargeInt(V.toLongLong());
    else if (V.typeId() == QMetaType::Double)
        P.SetAsFloat(V.toDouble());
    else
        P.SetAsString(V.toString());
}

class ValeurRefusee : public kwetest::TTableSurMoteur<CasValeur> {
protected:
    kwebases::TDescriptionBase Description() const override
    {
        kwebases::TDescriptionBase d;
        d.Nom = QStringLiteral("VALEURS");
        d.Tables = {{QStringLiteral("VAL"), QStringLiteral("values written on every road"), QStringLiteral("VAL_ID"),
                     QStringLiteral("VAL_ID:L VAL_N:L VAL_M:C VAL_D:D VAL_REF:T20")}};
        d.Lignes.push_back({QStringLiteral("VAL"), {{QStringLiteral("VAL_ID"), 1}, {QStringLiteral("VAL_REF"), QStringLiteral("9999")}}});
        return d;
    }
    // Writes the case's value into its column of row 1.
    void Ecrire()
    {
        const CasValeur& c = GetParam();
        const QString colonne = QString::fromLatin1(c.Colonne);
        const QString sql = QStringLiteral("UPDATE VAL SET %1 = %2 WHERE VAL_ID = 1").arg(colonne, c.Sql);
        const QString lie = QStringLiteral("UPDATE VAL SET %1 = :V WHERE VAL_ID = 1").arg(colonne);
        switch (c.Voie) {
        case TVoie::Litteral:
        case TVoie::Calculee: KWEBdd::CreerRequete(Base.get(), sql, false)->ExecSQL(); break;
        case TVoie::Parametre: {
            auto q = KWEBdd::CreerRequete(Base.get(), lie, false);
            Lier(q->ParamByName(QStringLiteral("V")), c.Liee);
            q->ExecSQL();
            break;
        }
        case TVoie::Repetee: {
            TKWERequeteRepetee r(*Base, lie);
            Lier(r.ParamByName(QStringLiteral("V")), c.Liee);
            r.Executer();
            break;
        }
        case TVoie::Garde: Base->Moteur()->ExecuterSousGarde(sql, {QStringLiteral("VAL")}, 10000); break;
        case TVoie::Champ: {
            auto t = OuvrirTable(QStringLiteral("VAL"), mcComplet);
            if (!t->FindKey({Variant(1)}))
                throw Exception(QStringLiteral("ligne 1 absente"));
            t->Edit();
            t->FieldByName(colonne)->SetAsFloat(c.Liee.toDouble());
            t->Post();
            break;
        }
        }
    }
};

TEST_P(ValeurRefusee, RefuseeEnMotsOuRelueCommeEcrite)
{
    const CasValeur& c = GetParam();
    const QString colonne = QString::fromLatin1(c.Colonne);
    QString refus;
    try {
        Ecrire();
    } catch (const std::exception& e) {
        refus = QString::fromUtf8(e.what());
    }
    if (c.Refus.isEmpty())
        EXPECT_TRUE(refus.isEmpty()) << refus.toStdString();
    else
        EXPECT_TRUE(refus.contains(c.Refus)) << refus.toStdString();
    // Nothing written on a refusal; the table reads back, in full and in part.
    const QString attendue = c.Refus.isEmpty() ? c.Relue : QString();
    for (const TKWEModeChargement mode : {mcComplet, mcPartiel}) {
        SCOPED_TRACE(mode == mcComplet ? "complète" : "partielle");
        try {
            auto t = OuvrirTable(QStringLiteral("VAL"), mode);
            ASSERT_TRUE(t->FindKey({Variant(1)}));
            EXPECT_EQ(t->FieldByName(colonne)->AsString(), attendue);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

const QString KHorsLong =
    QStringLiteral("Le champ \"VAL_N\" ne peut pas recevoir cette valeur : elle sort des limites de son type (de -2147483648 à "
                   "2147483647).");
const QString KHorsMonnaie = QStringLiteral(
    "Le champ \"VAL_M\" ne peut pas recevoir cette valeur : elle sort des limites de son type (de -922337203685477,5 à "
    "922337203685477,5).");
const QString KPasUneDate = QStringLiteral("Le champ \"VAL_D\" ne peut pas recevoir cette valeur : ce n'est pas une date.");
const QString KHorsMonnaieServeur = QStringLiteral(
    "Le champ \"VAL_M\" ne peut pas recevoir cette valeur : elle sort des limites de son type (de -922337203685477,5808 à "
    "922337203685477,5807).");
const QString KHorsDates =
    QStringLiteral("Le champ \"VAL_D\" ne peut pas recevoir cette date : les dates vont du 01/01/0100 au 31/12/9999.");

std::vector<CasValeur> CasValeurs()
{
    const double fin = double(EncodeDate(9999, 12, 31)) + (23 * 3600 + 59 * 60 + 59) / 86400.0;
    return {
        {"Litteral_LongDeborde", TMoteurBase::Jet, TVoie::Litteral, "VAL_N", QStringLiteral("2147483647 + 1"), {}, KHorsLong, {}},
        {"Litteral_LongSousLeMinimum", TMoteurBase::Jet, TVoie::Litteral, "VAL_N", QStringLiteral("-2147483649"), {}, KHorsLong, {}},
        {"Calculee_LongDepuisUnTexte", TMoteurBase::Jet, TVoie::Calculee, "VAL_N", QStringLiteral("'401000' + VAL_REF + 0.1"), {},
         KHorsLong, {}},
        {"Parametre_LongDeborde", TMoteurBase::Jet, TVoie::Parametre, "VAL_N", {}, QVariant(qint64(2147483648)), KHorsLong, {}},
        {"Repetee_LongDeborde", TMoteurBase::Jet, TVoie::Repetee, "VAL_N", {}, QVariant(qint64(-2147483649)), KHorsLong, {}},
        {"Garde_LongDeborde", TMoteurBase::Jet, TVoie::Garde, "VAL_N", QStringLiteral("2147483647 + 1"), {}, KHorsLong, {}},
        {"Litteral_LongMaximumGarde", TMoteurBase::Jet, TVoie::Litteral, "VAL_N", QStringLiteral("2147483647"), {}, {},
         QStringLiteral("2147483647")},
        {"Repetee_LongMinimumGarde", TMoteurBase::Jet, TVoie::Repetee, "VAL_N", {}, QVariant(qint64(-2147483648)), {},
         QStringLiteral("-2147483648")},
        {"Litteral_MontantDeborde", TMoteurBase::Jet, TVoie::Litteral, "VAL_M", QStringLiteral("922337203685478"), {}, KHorsMonnaie,
         {}},
        {"Repetee_MontantDeborde", TMoteurBase::Jet, TVoie::Repetee, "VAL_M", {}, QVariant(1.0e15), KHorsMonnaie, {}},
        {"Garde_MontantNegatifDeborde", TMoteurBase::Jet, TVoie::Garde, "VAL_M", QStringLiteral("-922337203685477.6 * 10"), {},
         KHorsMonnaie, {}},
        {"Litteral_MontantMaximumGarde", TMoteurBase::Jet, TVoie::Litteral, "VAL_M", QStringLiteral("922337203685477"), {}, {},
         QStringLiteral("922337203685477")},
        {"Litteral_DateEnTexteIso", TMoteurBase::Jet, TVoie::Litteral, "VAL_D", QStringLiteral("'2024-01-03'"), {}, KPasUneDate, {}},
        {"Parametre_DateEnTexteFrancais", TMoteurBase::Jet, TVoie::Parametre, "VAL_D", {}, QVariant(QStringLiteral("03/01/2024")),
         KPasUneDate, {}},
        {"Garde_DateEnTexte", TMoteurBase::Jet, TVoie::Garde, "VAL_D", QStringLiteral("'03/01/2024'"), {}, KPasUneDate, {}},
        {"Repetee_DateApres9999", TMoteurBase::Jet, TVoie::Repetee, "VAL_D", {}, QVariant(double(EncodeDate(9999, 12, 31)) + 1), KHorsDates,
         {}},
        {"Litteral_DateLitteraleGardee", TMoteurBase::Jet, TVoie::Litteral, "VAL_D", QStringLiteral("#2024-01-05 10:30:00#"), {}, {},
         QStringLiteral("05/01/2024 10:30:00")},
        {"Repetee_DerniereDateGardee", TMoteurBase::Jet, TVoie::Repetee, "VAL_D", {}, QVariant(fin), {},
         QStringLiteral("31/12/9999 23:59:59")},
        {"Champ_MontantDeborde", TMoteurBase::Jet, TVoie::Champ, "VAL_M", {}, QVariant(1.0e16), KHorsMonnaie, {}},
        // On a server dossier.
        {"Litteral_MontantDeborde", TMoteurBase::MariaDB, TVoie::Litteral, "VAL_M", QStringLiteral("922337203685478"), {},
         KHorsMonnaieServeur, {}},
        {"Litteral_MontantNegatifDeborde", TMoteurBase::MariaDB, TVoie::Litteral, "VAL_M", QStringLiteral("-9.3E14"), {},
         KHorsMonnaieServeur, {}},
        // (The table's field of the amount is a float: it shows 15 digits.)
        {"Litteral_MontantMaximumGarde", TMoteurBase::MariaDB, TVoie::Litteral, "VAL_M", QStringLiteral("922337203685477.5807"), {}, {},
         QStringLiteral("922337203685478")},
        {"Litteral_MontantJusteAuDela", TMoteurBase::MariaDB, TVoie::Litteral, "VAL_M", QStringLiteral("922337203685477.58071"), {},
         KHorsMonnaieServeur, {}},
        {"Litteral_MontantMinimumGarde", TMoteurBase::MariaDB, TVoie::Litteral, "VAL_M", QStringLiteral("-922337203685477.5808"), {}, {},
         QStringLiteral("-922337203685478")},
        {"Litteral_MontantJusteEnDessous", TMoteurBase::MariaDB, TVoie::Litteral, "VAL_M", QStringLiteral("-922337203685477.5809"), {},
         KHorsMonnaieServeur, {}},
        // (The parameter takes the column's type: an amount, which 1e16 is not.)
        {"Parametre_MontantDeborde", TMoteurBase::MariaDB, TVoie::Parametre, "VAL_M", {}, QVariant(1.0e16),
         QStringLiteral("'1E16' n'est pas une valeur à virgule flottante correcte"), {}},
        {"Repetee_MontantDeborde", TMoteurBase::MariaDB, TVoie::Repetee, "VAL_M", {}, QVariant(1.0e15), KHorsMonnaieServeur, {}},
        {"Repetee_MontantEntierDeborde", TMoteurBase::MariaDB, TVoie::Repetee, "VAL_M", {}, QVariant(qint64(-922337203685478)),
         KHorsMonnaieServeur, {}},
        {"Repetee_MontantGarde", TMoteurBase::MariaDB, TVoie::Repetee, "VAL_M", {}, QVariant(-922337203685477.0), {},
         QStringLiteral("-922337203685477")},
        {"Champ_MontantDeborde", TMoteurBase::MariaDB, TVoie::Champ, "VAL_M", {}, QVariant(1.0e16), KHorsMonnaieServeur, {}},
        {"Champ_MontantGarde", TMoteurBase::MariaDB, TVoie::Champ, "VAL_M", {}, QVariant(12.5), {}, QStringLiteral("12,5")},
    };
}

std::vector<CasValeur> CasDuMoteur(TMoteurBase Moteur)
{
    std::vector<CasValeur> cas = CasValeurs();
    std::erase_if(cas, [&](const CasValeur& c) { return c.Moteur != Moteur; });
    return cas;
}

INSTANTIATE_TEST_SUITE_P(Jet, ValeurRefusee, ::testing::ValuesIn(CasDuMoteur(TMoteurBase::Jet)), kwetest::NomDuCas());
INSTANTIATE_TEST_SUITE_P(MariaDB, ValeurRefusee, ::testing::ValuesIn(CasDuMoteur(TMoteurBase::MariaDB)), kwetest::NomDuCas());

}   // namespace valeursrefuseesjet
