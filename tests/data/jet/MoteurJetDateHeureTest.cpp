// Date-time literals of the Jet engine written to a real base: a time without a date keeps its
// time on insert, update and in a WHERE clause, and the null date is 0.
#include "data/jet/U_KWEMoteurJet.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/DateTime.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CasLitteralDateHeureJet {
    const char* Nom;
    int Annee, Mois, Jour, H, M, S;
    const char* Litteral;
};
KWE_CAS_NOMME(CasLitteralDateHeureJet, Nom)

class LitteralDateHeureJet : public ::testing::TestWithParam<CasLitteralDateHeureJet> {};

TEST_P(LitteralDateHeureJet, Forme)
{
    const auto& c = GetParam();
    TKWEMoteurJet m;
    EXPECT_EQ(m.FormaterDateHeureSQL(c.Annee, c.Mois, c.Jour, EncodeTime(c.H, c.M, c.S, 0)), QString::fromUtf8(c.Litteral));
}

const CasLitteralDateHeureJet casLitteralDateHeureJet[] = {
    {"DateNulle", 0, 0, 0, 0, 0, 0, "0"},
    {"HeureSeule", 0, 0, 0, 12, 30, 5, "TIMESERIAL(12,30,5)"},
    {"HeureSeuleUneSeconde", 0, 0, 0, 0, 0, 1, "TIMESERIAL(0,0,1)"},
    {"DateAMinuit", 2024, 1, 31, 0, 0, 0, "#01/31/2024 00:00:00#"},
    {"DateEtHeure", 2024, 1, 31, 12, 30, 5, "#01/31/2024 12:30:05#"},
};
INSTANTIATE_TEST_SUITE_P(Cas, LitteralDateHeureJet, ::testing::ValuesIn(casLitteralDateHeureJet),
                         [](const auto& info) { return std::string(info.param.Nom); });

// The literal of a time alone, through the engine, on a base file.
TEST(MoteurJetHeureSeule, InsertionModificationEtCondition)
{
    QTemporaryDir dossier;
    const QString fichier = QDir(dossier.path()).filePath(QStringLiteral("D_HEURES.MDB"));
    TJetBase::Creer(fichier);
    TKWEMoteurJet m;
    m.SetSource(fichier);
    ASSERT_EQ(m.Executer(QStringLiteral("CREATE TABLE H (ID LONG, D DATETIME)")), 0);
    const TDateTime midi = EncodeTime(12, 30, 5, 0);
    const TDateTime soir = EncodeTime(23, 59, 59, 0);
    auto litteral = [&](TDateTime t) { return m.FormaterDateHeureSQL(0, 0, 0, t); };
    EXPECT_EQ(m.Executer(QStringLiteral("INSERT INTO H (ID, D) VALUES (1, %1)").arg(litteral(midi))), 1);
    EXPECT_EQ(m.Executer(QStringLiteral("INSERT INTO H (ID, D) VALUES (2, %1)").arg(litteral(0))), 1);
    auto base = TJetBase::Ouvrir(fichier);
    auto valeur = [&](int id) {
        return base->Lire(QStringLiteral("SELECT D FROM H WHERE ID = %1").arg(id)).Lignes.at(0).at(0).toDouble();
    };
    EXPECT_DOUBLE_EQ(valeur(1), midi);
    EXPECT_EQ(valeur(2), 0.0);
    // The WHERE clause finds the row by its time, and only it.
    EXPECT_EQ(m.Executer(QStringLiteral("UPDATE H SET D = %1 WHERE D = %2").arg(litteral(soir), litteral(midi))), 1);
    EXPECT_DOUBLE_EQ(valeur(1), soir);
    EXPECT_EQ(valeur(2), 0.0);
    EXPECT_EQ(base->Lire(QStringLiteral("SELECT ID FROM H WHERE D = %1").arg(litteral(soir))).Lignes.size(), 1u);
    EXPECT_EQ(base->Lire(QStringLiteral("SELECT ID FROM H WHERE D = %1").arg(litteral(0))).Lignes.at(0).at(0).toInt(), 2);
}

}   // namespace
