// The readers of the 2079 detail files on real files of the dossier folder: the tax-credit total
// of the records, a file holding only its header, a missing file, a value that is not an amount
// (the error names the file and the line), a link at the file's name; and the registry of the
// detail commands by class name.
#include "accounting/etats/U_GenPlaq_Details.h"

#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

// A namespace of its own: the folder is compiled as a unity build.
namespace testdetails {

// The dossier folder of firm 01, dossier D1 under a private accounting folder, year 2023.
class Detail2079 : public ::testing::Test {
protected:
    // The common settings are emptied first, so nothing left by an earlier test shapes the
    // dossier's path. The folder is then made by hand, with no database behind it.
    void SetUp() override
    {
        ViderParametrageCommun();
        ParametrageCommun().RepCompta = FRacine.path();
        FAncienContexte = ContexteEtat();
        DefinirContexteEtat({2023, 0});
        FDossier = FRacine.path() + QLatin1Char('/') + CodeCabDosEnCours();
        QDir().mkpath(FDossier);
        DeclarerCommandesDetail();
    }
    void TearDown() override
    {
        DefinirContexteEtat(FAncienContexte);
        ViderParametrageCommun();
    }
    // Nom must already include the year and the extension, as nothing is added to it.
    void Fichier(const char* Nom, const QByteArray& Octets)
    {
        kwetest::WriteFile(FDossier + QLatin1Char('/') + QString::fromLatin1(Nom), Octets);
    }
    // Creates the command by name, runs it and returns the total it keeps.
    static Currency Total(const char* Classe)
    {
        auto c = TExecuter::Creer(QString::fromLatin1(Classe));
        // An exception is used because ASSERT macros cannot leave a function that returns a value.
        if (!c)
            throw EConvertError(QStringLiteral("classe absente"));
        c->Executer();
        // The cast is unchecked, so Classe must name a command derived from TCalculDetailPointDet.
        return static_cast<TCalculDetailPointDet&>(*c).TotMt;
    }

    QTemporaryDir FRacine;
    QString FDossier;
    TContexteEtat FAncienContexte;
};

// Nine columns, of which the last three enter the total. The records below therefore leave the
// four columns after the first name empty.
const QByteArray KEntete = "Saisir les salariés#(Nom) NOM;(Prénom) PRE;(A) A;(B) B;(C) C;(D) D;(Rém.) A1;(Aide) B1;(Taux) T1;\r\n";

// The total is (1000 - 200) x 7 / 100 = 56.
TEST_F(Detail2079, LaLigneA1000B200T7Ajoute56)
{
    Fichier("2079CICE1_DET1-1_2023.det", KEntete + "X;Y;;;;;1000;200;7;\r\n");
    EXPECT_EQ(Total("TValid2079CICE1"), Currency(56));
}

// The first record gives 56, the second 0 through its zero rate, and the third (100 - 50) x 2,5 /
// 100 = 1,25, so 57,25 in all. Records with and without a final semicolon are both accepted, and
// the comma is the decimal mark.
TEST_F(Detail2079, LesLignesSAdditionnentEtUnTauxNulNAjouteRien)
{
    Fichier("2079CICEM2_DET1-1_2023.det", KEntete + "X;Y;;;;;1000;200;7;\r\nZ;W;;;;;500,5;0;0\r\nU;V;;;;;100;50;2,5\r\n");
    EXPECT_EQ(Total("TValid2079CICE4"), Currency::FromDouble(57.25));
}

TEST_F(Detail2079, UnFichierDeSeulEnTeteDonne0)
{
    Fichier("2079CICE2_DET1-1_2023.det", KEntete);
    EXPECT_EQ(Total("TValid2079CICE2"), Currency());
}

// This command reads the 2079CICEM1 file of year 2023. The one written here has the right name but
// year 2022, and it would give 56 if it were read.
TEST_F(Detail2079, UnFichierAbsentDonne0)
{
    // The file of another year is not read.
    Fichier("2079CICEM1_DET1-1_2022.det", KEntete + "X;Y;;;;;1000;200;7;\r\n");
    EXPECT_EQ(Total("TValid2079CICE3"), Currency());
}

TEST_F(Detail2079, UneValeurQuiNEstPasUnMontantNommeLeFichierEtLaLigne)
{
    Fichier("2079CICE1_DET1-1_2023.det", KEntete + "X;Y;;;;;1000;200;7\r\nX;Y;;;;;mille;200;7\r\n");
    try {
        Total("TValid2079CICE1");
        ADD_FAILURE() << "aucune erreur";
    } catch (const EConvertError& e) {
        // The start and the end are checked apart because the temporary folder's path between them
        // changes at each run.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("'mille' n'est pas une valeur à virgule flottante correcte (fichier \"")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("2079CICE1_DET1-1_2023.det\", ligne 3)"))) << e.Message().toStdString();
    }
}

// The target is a valid file that would give 56. An exception is expected here, not the 0 of an
// absent file, so a link is not mistaken for a missing file.
TEST_F(Detail2079, UnLienALaPlaceDuFichierNEstPasSuivi)
{
    const QString cible = FRacine.path() + QStringLiteral("/ailleurs.det");
    kwetest::WriteFile(cible, KEntete + "X;Y;;;;;1000;200;7;\r\n");
    ASSERT_TRUE(QFile::link(cible, FDossier + QStringLiteral("/2079CICE1_DET1-1_2023.det")));
    EXPECT_THROW(Total("TValid2079CICE1"), EInOutError);
}

TEST(CommandesDetail, LesQuatorzeNomsCreentLeurCommandeEtLesBasesNeSontPasEnregistrees)
{
    DeclarerCommandesDetail();
    // Pairs each name with a check of the created object's real class, so a name registered for
    // the wrong class fails even though an object comes back.
    const std::vector<std::pair<const char*, std::function<bool(TExecuter*)>>> noms = {
        {"TRecupAnnexeCCA", [](TExecuter* c) { return dynamic_cast<TRecupAnnexeCCA*>(c) != nullptr; }},
        {"TRecupAnnexePCA", [](TExecuter* c) { return dynamic_cast<TRecupAnnexePCA*>(c) != nullptr; }},
        {"TRecupAnnexeCAP", [](TExecuter* c) { return dynamic_cast<TRecupAnnexeCAP*>(c) != nullptr; }},
        {"TRecupAnnexePAR", [](TExecuter* c) { return dynamic_cast<TRecupAnnexePAR*>(c) != nullptr; }},
        {"TRecup2053Detail", [](TExecuter* c) { return dynamic_cast<TRecup2053Detail*>(c) != nullptr; }},
        {"TRecup2053Soldes", [](TExecuter* c) { return dynamic_cast<TRecup2053Soldes*>(c) != nullptr; }},
        {"TValid2079CICE1", [](TExecuter* c) { return dynamic_cast<TValid2079CICE1*>(c) != nullptr; }},
        {"TValid2079CICE2", [](TExecuter* c) { return dynamic_cast<TValid2079CICE2*>(c) != nullptr; }},
        {"TValid2079CICE3", [](TExecuter* c) { return dynamic_cast<TValid2079CICE3*>(c) != nullptr; }},
        {"TValid2079CICE4", [](TExecuter* c) { return dynamic_cast<TValid2079CICE4*>(c) != nullptr; }},
        {"TRecup2035ADet1", [](TExecuter* c) { return dynamic_cast<TRecup2035ADet1*>(c) != nullptr; }},
        {"TRecup2035ADet2", [](TExecuter* c) { return dynamic_cast<TRecup2035ADet2*>(c) != nullptr; }},
        {"TRecup2035BDet1", [](TExecuter* c) { return dynamic_cast<TRecup2035BDet1*>(c) != nullptr; }},
        {"TRecup2035BDet2", [](TExecuter* c) { return dynamic_cast<TRecup2035BDet2*>(c) != nullptr; }},
    };
    for (const auto& [nom, estDeSaClasse] : noms) {
        auto c = TExecuter::Creer(QString::fromLatin1(nom), QStringLiteral("2023;30/06/2024"));
        ASSERT_NE(c, nullptr) << nom;
        EXPECT_TRUE(estDeSaClasse(c.get())) << nom;
        // The parameter text must be kept as given, since the annex commands read their year and
        // date from it.
        EXPECT_EQ(c->Param(), QStringLiteral("2023;30/06/2024")) << nom;
    }
    // An unregistered name gives a null pointer, not an exception; Total() and Lancer() rely on
    // this to report an unknown class.
    for (const char* base : {"TRecup2053", "TRecup2035A", "TRecupAnnexeORI", "TRecupAnnexeCAP_PAR", "TCalculDetailPointDet"})
        EXPECT_EQ(TExecuter::Creer(QString::fromLatin1(base)), nullptr) << base;
}

}   // namespace testdetails
