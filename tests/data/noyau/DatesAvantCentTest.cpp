// A date before the year 100 or after 9999 is refused alike on every engine and on every road that
// writes a date (a Jet literal in a statement, a parameter of a query, a row posted from a table),
// and nothing is written: Jet holds no such date, DATESERIAL (Jet's, as MySQL's date texts) reads a
// year below 100 as one of 1930 to 2029, where SQLite kept it as given, and a year of five digits
// was stored as another date. The years 100 and 9999 are kept as given.
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/sql/U_KWEValSQL.h"
#include "tests/data/noyau/TableSurMoteur.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

namespace datesavantcent {

using kwebases::TMoteurBase;

enum class TVoie { Litteral, Parametre, Table };

struct CasDate {
    TMoteurBase Moteur;
    std::string Nom;
    TVoie Voie;
    int Annee;
    bool Refusee;
};
KWE_CAS_NOMME(CasDate, Nom)

class DateAvantCent : public kwetest::TTableSurMoteur<CasDate> {
protected:
    kwebases::TDescriptionBase Description() const override
    {
        kwebases::TDescriptionBase d;
        d.Nom = QStringLiteral("DATESCENT");
        d.Tables = {{QStringLiteral("JOUR"), QStringLiteral("dates written"), QStringLiteral("JOU_ID"),
                     QStringLiteral("JOU_ID:L JOU_DATE:D")}};
        return d;
    }
    void Ecrire(TDateTime Date)
    {
        switch (GetParam().Voie) {
        case TVoie::Litteral:
            KWEBdd::CreerRequete(Base.get(), QStringLiteral("INSERT INTO JOUR (JOU_ID, JOU_DATE) VALUES (1, %1)")
                                                 .arg(KWEValSQLJet::Dialecte().LaDate(Date)),
                                 false)
                ->ExecSQL();
            break;
        case TVoie::Parametre: {
            auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("INSERT INTO JOUR (JOU_ID, JOU_DATE) VALUES (1, :D)"), false);
            q->ParamByName(QStringLiteral("D")).SetAsDate(Date);
            q->ExecSQL();
            break;
        }
        case TVoie::Table: {
            auto t = OuvrirTable(QStringLiteral("JOUR"), mcComplet);
            t->Append();
            t->FieldByName(QStringLiteral("JOU_ID"))->SetAsInteger(1);
            t->FieldByName(QStringLiteral("JOU_DATE"))->SetAsDateTime(Date);
            try {
                t->Post();
            } catch (...) {
                t->Cancel();
                throw;
            }
            break;
        }
        }
    }
};

// The 15 March of a year; past 9999 counted in days (EncodeDate makes no such date): the year 10000
// is a leap year, its March comes 366 days after the 15 March 9999.
TDateTime QuinzeMars(int Annee)
{
    return Annee <= 9999 ? EncodeDate(Annee, 3, 15) : EncodeDate(9999, 3, 15) + 366;
}

TEST_P(DateAvantCent, RefuseePartoutOuGardeeTelleQuelle)
{
    const CasDate& c = GetParam();
    const TDateTime date = QuinzeMars(c.Annee);
    if (c.Refusee)
        EXPECT_THROW(Ecrire(date), EConvertError);
    else
        Ecrire(date);
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT JOU_DATE FROM JOUR"));
    ASSERT_EQ(q->RecordCount(), c.Refusee ? 0 : 1);
    if (!c.Refusee) {
        int a = 0, m = 0, j = 0;
        DecodeDate(q->Fields()[0]->AsDateTime(), a, m, j);
        EXPECT_EQ(a, c.Annee);
        EXPECT_EQ(m, 3);
        EXPECT_EQ(j, 15);
    }
}

std::vector<CasDate> CasDates()
{
    std::vector<CasDate> cas;
    const std::pair<TMoteurBase, const char*> moteurs[] = {
        {TMoteurBase::Jet, "Jet"}, {TMoteurBase::SQLite, "SQLite"}, {TMoteurBase::MariaDB, "MariaDB"}};
    const std::pair<TVoie, const char*> voies[] = {
        {TVoie::Litteral, "Litteral"}, {TVoie::Parametre, "Parametre"}, {TVoie::Table, "Table"}};
    for (const auto& [moteur, nomMoteur] : moteurs)
        for (const auto& [voie, nomVoie] : voies) {
            cas.push_back({moteur, std::string(nomMoteur) + "_" + nomVoie + "_An50Refusee", voie, 50, true});
            cas.push_back({moteur, std::string(nomMoteur) + "_" + nomVoie + "_An1Refusee", voie, 1, true});
            cas.push_back({moteur, std::string(nomMoteur) + "_" + nomVoie + "_An100Gardee", voie, 100, false});
            cas.push_back({moteur, std::string(nomMoteur) + "_" + nomVoie + "_An9999Gardee", voie, 9999, false});
            cas.push_back({moteur, std::string(nomMoteur) + "_" + nomVoie + "_An10000Refusee", voie, 10000, true});
        }
    return cas;
}

INSTANTIATE_TEST_SUITE_P(Moteurs, DateAvantCent, ::testing::ValuesIn(CasDates()), kwetest::NomDuCas());

// The check itself: the null date and a time alone pass, the year 99 does not.
TEST(VerifierDateEcrite, AnneesAuBordDeCent)
{
    EXPECT_NO_THROW(KWEValSQL::VerifierDate(TDateTime(0)));
    EXPECT_NO_THROW(KWEValSQL::VerifierDate(TDateTime(0.5)));
    EXPECT_NO_THROW(KWEValSQL::VerifierDate(EncodeDate(100, 1, 1)));
    EXPECT_THROW(KWEValSQL::VerifierDate(EncodeDate(99, 12, 31)), EConvertError);
    try {
        KWEValSQLJet::Dialecte().LaDate(EncodeDate(50, 3, 15));
        FAIL() << "no refusal";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La date du 15/03/0050 ne peut pas être écrite dans une base de données : les "
                                              "dates commencent à l'an 100."));
    }
    EXPECT_EQ(KWEValSQLJet::Dialecte().LaDate(EncodeDate(100, 3, 15)), QStringLiteral("DATESERIAL(100, 3, 15)"));
    // The other bound: the last day of 9999 passes, the next one and 3,000,000 days do not.
    EXPECT_NO_THROW(KWEValSQL::VerifierDate(EncodeDate(9999, 12, 31) + 0.5));
    EXPECT_THROW(KWEValSQL::VerifierDate(TDateTime(3000000)), EConvertError);
    try {
        KWEValSQL::VerifierDate(EncodeDate(9999, 12, 31) + 1);
        FAIL() << "no refusal";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La date du 01/01/10000 ne peut pas être écrite dans une base de données : les "
                                              "dates finissent à l'an 9999."));
    }
}

}   // namespace datesavantcent
