// The web operations journal on the private MariaDB copy of a dossier (Jet stand-in): the
// integration mode, whether operations wait in each mode, and the "CSAI" replay, where a statement
// is run only when the check lets it and only the rows run are deleted.
#include "accounting/web/U_JournalSynchroWeb.h"

#include "tests/accounting/BancFenetresComptes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace journalsynchro {

using kwecompta::Ligne;
using kwecompta::TDescriptionBase;

// ---- Mode ----

struct CasMode {
    const char* Nom;
    bool AccesClient;
    bool ComptaEntreprise;
    const char* Options;   // separated by blanks
    TRecupNorvik Mode;
};
KWE_CAS_NOMME(CasMode, Nom)

const CasMode kCasModes[] = {
    {"AccesClientToutMemeTessanSeul", true, true, "_OPTION_TESSAN", risToutesLesEcritures},
    {"EntrepriseTessanSeul", false, true, "_OPTION_BRIVOLA _OPTION_TESSAN", risTessanUniquement},
    {"EntrepriseTessanEtCE", false, true, "_OPTION_TESSAN _OPTION_TESSAN_CE", risToutesLesEcritures},
    {"EntrepriseSansTessan", false, true, "_OPTION_BRIVOLA", risToutesLesEcritures},
    {"CabinetAvecTessan", false, false, "_OPTION_TESSAN", risToutesLesEcritures},
    {"TessanCESansTessanNeSuffitPas", false, true, "_OPTION_TESSAN_CE", risToutesLesEcritures},
};

class ModeRecupNorvik : public ::testing::TestWithParam<CasMode> {};

TEST_P(ModeRecupNorvik, SelonLAccesLeDossierEtSesOptions)
{
    const CasMode& c = GetParam();
    EXPECT_EQ(ChoisirRecupNorvik(c.AccesClient, c.ComptaEntreprise,
                                 QString::fromLatin1(c.Options).split(QLatin1Char(' '), Qt::SkipEmptyParts)),
              c.Mode);
}
INSTANTIATE_TEST_SUITE_P(Modes, ModeRecupNorvik, ::testing::ValuesIn(kCasModes), kwetest::NomDuCas());

// ---- The journal on the web copy ----

struct TLigneJournal {
    int Code;
    std::string Fonction, Base, Requete;
};

inline TDescriptionBase CopieJournal(const std::vector<TLigneJournal>& Lignes)
{
    TDescriptionBase d;
    d.Tables.push_back({QStringLiteral("SYNCHRO_ENREG"), QStringLiteral("the web operations"), QStringLiteral("SE_CODE"),
                        QStringLiteral("SE_CODE:L SE_FONC_CODE:T4 SE_BASE:T30 SE_COMMENTAIRE:T255 SE_REQUETE:M")});
    for (const TLigneJournal& l : Lignes)
        d.Lignes.push_back(Ligne(QStringLiteral("SYNCHRO_ENREG"),
                                 {{QStringLiteral("SE_CODE"), l.Code}, {QStringLiteral("SE_FONC_CODE"), QString::fromStdString(l.Fonction)},
                                  {QStringLiteral("SE_BASE"), QString::fromStdString(l.Base)},
                                  {QStringLiteral("SE_COMMENTAIRE"), QString()},
                                  {QStringLiteral("SE_REQUETE"), QString::fromStdString(l.Requete)}}));
    return d;
}

class JournalWeb {
public:
    JournalWeb(const kwetest::TServeurMariaDB& Serveur, const std::vector<TLigneJournal>& Lignes)
    {
        FBanc.OuvrirDossierCompta();
        FCopie = std::make_unique<kwecompta::TCopieEnLigne>(FBanc, Serveur, CopieJournal(Lignes));
    }
    kwecompta::TCopieEnLigne& Copie() { return *FCopie; }
    TKWEDataBase* Base() { return DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(); }
    // A value of the firm's common base.
    static QString Commun(const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"), Sql);
        return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
    }

private:
    kwecompta::TBancCompta FBanc;
    std::unique_ptr<kwecompta::TCopieEnLigne> FCopie;
};

struct CasAttente {
    const char* Nom;
    const char* Fonctions;   // the codes of the rows, separated by blanks
    bool Toutes, TessanSeul, SansTessan;
};
KWE_CAS_NOMME(CasAttente, Nom)

const CasAttente kCasAttente[] = {
    {"RienQueDesCSAI", "CSAI CSAI", false, false, false},
    {"UnCIRBSeul", "CIRB", true, true, false},
    {"UnCPLC", "CPLC", true, false, true},
    {"UnCCORetUnCIRB", "CCOR CIRB", true, true, true},
    {"AutreCode", "XXXX", false, false, false},
};

class OperationsEnAttente : public ::testing::TestWithParam<CasAttente> {};

TEST_P(OperationsEnAttente, SelonLeMode)
{
    KWE_EXIGER_MARIADB(serveur);
    std::vector<TLigneJournal> lignes;
    int code = 0;
    for (const QString& f : QString::fromLatin1(GetParam().Fonctions).split(QLatin1Char(' ')))
        lignes.push_back({++code, f.toStdString(), "DB_D_COMPTA", ""});
    JournalWeb j(serveur, lignes);
    EXPECT_EQ(OperationsJournalAIntegrer(j.Base(), risToutesLesEcritures), GetParam().Toutes);
    EXPECT_EQ(OperationsJournalAIntegrer(j.Base(), risTessanUniquement), GetParam().TessanSeul);
    EXPECT_EQ(OperationsJournalAIntegrer(j.Base(), risSansTessan), GetParam().SansTessan);
}
INSTANTIATE_TEST_SUITE_P(Journal, OperationsEnAttente, ::testing::ValuesIn(kCasAttente), kwetest::NomDuCas());

TEST(OperationsEnAttente, UneCopieSansJournalNAttendRien)
{
    KWE_EXIGER_MARIADB(serveur);
    JournalWeb j(serveur, {});
    j.Copie().Brut(QStringLiteral("DROP TABLE SYNCHRO_ENREG"));
    EXPECT_FALSE(OperationsJournalAIntegrer(j.Base(), risToutesLesEcritures));
    EXPECT_TRUE(RejouerOperationsCSAI(j.Base()).isEmpty());
}

// The "CSAI" rows are replayed in their order on the dossier; a row naming the firm's common
// base, or holding two statements, is refused, reported and kept; only the rows run are deleted,
// and the other functions' rows are left to the integration.
TEST(RejeuCSAI, LesInstructionsControleesSontJoueesLesRefuseesGardees)
{
    KWE_EXIGER_MARIADB(serveur);
    JournalWeb j(serveur, {
                              {1, "CSAI", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = \"Banque web\" WHERE CPT_CODE = \"512000\""},
                              {2, "CSAI", "DB_C_COMMUN", "UPDATE DOSSIER SET DOS_RS = \"pris\""},
                              {3, "CPLC", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = \"plus tard\" WHERE CPT_CODE = \"401000\""},
                              {4, "CSAI", "DB_D_COMPTA",
                               "UPDATE COMPTE SET CPT_LIB = \"x\" WHERE CPT_CODE = \"401000\"; DELETE FROM COMPTE"},
                              {5, "CSAI", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = \"Banque web 2\" WHERE CPT_CODE = \"512000\""},
                          });
    const QString nomDossier = j.Commun(QStringLiteral("SELECT DOS_RS FROM DOSSIER WHERE DOS_CODE = \"D1\""));
    const QStringList refus = RejouerOperationsCSAI(j.Base());
    ASSERT_EQ(refus.size(), 2);
    EXPECT_TRUE(refus.at(0).startsWith(QStringLiteral("Opération 2 (CSAI) non exécutée : base \"DB_C_COMMUN\""))) << refus.at(0).toStdString();
    EXPECT_TRUE(refus.at(1).startsWith(QStringLiteral("Opération 4 (CSAI) non exécutée : plusieurs instructions")))
        << refus.at(1).toStdString();
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE WHERE CPT_CODE IN (\"401000\", \"512000\") "
                                                      "ORDER BY CPT_CODE")),
              (QStringList{QStringLiteral("401000|Fournisseurs"), QStringLiteral("512000|Banque web 2")}));
    EXPECT_EQ(j.Commun(QStringLiteral("SELECT DOS_RS FROM DOSSIER WHERE DOS_CODE = \"D1\"")), nomDossier);
    EXPECT_EQ(j.Copie().Lignes(QStringLiteral("SELECT SE_CODE, SE_FONC_CODE FROM SYNCHRO_ENREG ORDER BY SE_CODE")),
              (QStringList{QStringLiteral("2|CSAI"), QStringLiteral("3|CPLC"), QStringLiteral("4|CSAI")}));
}

} // namespace journalsynchro
