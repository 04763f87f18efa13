// Opening and closing an accounting dossier with the real module on the bench's Jet files: the
// parameter row and the previous years, the settings the opening applies, partial lettering, the
// closing's progress feed, a damaged parameter table; the dossier services (journal texts,
// classification nodes, the bank's payment mode, note categories, the accounts' activity); then
// through the management layer: a program's road with the fixed-asset and review modules, the
// document store's run, the online copy, the document folder of a dossier on the web-service
// engine, and commons kept on a replica.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/etats/U_ClotureCompta.h"
#include "accounting/donnees/D_BDDGuideRev.h"
#include "accounting/donnees/D_BDDImmo.h"
#include "clientservice/ged/U_Gedorim.h"
#include "common/D_BDDCommun.h"
#include "common/U_Programme.h"
#include "common/U_Semaphore.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_EGestion.h"
#include "core/U_KWEFormater.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "data/integrite/U_RelationsDravel.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "environments/U_DroitsFonction.h"
#include "environments/U_EnvironnementKWE.h"
#include "environments/U_OuvertureDossier.h"
#include "platform/db/Field.h"
#include "platform/jet/DAO.h"
#include "schema/U_MAJBase.h"
#include "tests/accounting/BancCompta.h"
#include "tests/accounting/DescriptionImmo.h"
#include "tests/clientservice/ged/LecteurIntErreursGed.h"
#include "tests/clientservice/ged/ProgrammeSuppleantGed.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include "common/U_UtilsGestion_SynchroDocuments.h"
#include "core/U_Cryptage.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "data/servicedonnees/U_KWEMoteurWebService_Client.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#include "tests/fixtures/PairServiceDonnees.h"
#include "forms/F_Attente.h"

#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

using kwebases::TDescriptionBase;
using kwebases::details::J;
using kwecompta::AjouterColonnes;
using kwecompta::Ligne;

// D_COMPTA with what the opening reads: the parameter columns (link, password, cents, cycle
// version 3 like the firm's, no analytics, partial lettering refused), the entry settings, the
// archived balances, entries and lines (a partial lettering on 401000), the history of lines
// (411000 only there), the account activity and the tables the opening loads.
TDescriptionBase DescriptionDossierOuverture()
{
    // The tests also name rows that are not added below, such as accounts 401000, 512000 and
    // 471000 or journal AC. They come from this starting description, so a change to it can break
    // assertions here.
    TDescriptionBase d = kwecompta::DescriptionComptaDossierBalance();
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_CODE:L PAR_CABDOS:T50 PAR_MDP:T41 PAR_GROUPE_TVA:B PAR_REL_DOSSIER:B PAR_RETIRER_CTS:B "
                                   "PAR_NIV_ANA:L PAR_LET_PARTIEL:T1 PAR_RECALCULER_BALANCE:T1"));
    // The parameter row may already carry some of these columns from the starting description. A
    // column found there has its value replaced and a missing one is appended, so the row never
    // names a column twice. PAR_LET_PARTIEL "N" is what makes the opening clear partial lettering,
    // and PAR_RETIRER_CTS true is what the cents checks rely on.
    for (kwebases::TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            for (const auto& v : std::vector<std::pair<QString, QVariant>>{
                     {QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_VER_CYCLE"), 3},
                     {QStringLiteral("PAR_RETIRER_CTS"), true}, {QStringLiteral("PAR_NIV_ANA"), 0},
                     {QStringLiteral("PAR_LET_PARTIEL"), QStringLiteral("N")}}) {
                auto i = std::find_if(l.Valeurs.begin(), l.Valeurs.end(), [&](const auto& e) { return e.first == v.first; });
                if (i != l.Valeurs.end())
                    i->second = v.second;
                else
                    l.Valeurs.push_back(v);
            }
    // Marks as active the accounts present at this point. It has to run before 411000 is pushed
    // below: that row brings its own CPT_ACT "N" and would otherwise name the column twice.
    for (kwebases::TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("COMPTE"))
            l.Valeurs.push_back({QStringLiteral("CPT_ACT"), QStringLiteral("O")});
    // Starts inactive on purpose. RecadrerCompteActiveDesactive must turn it to "O" from its
    // history line alone, which could not be seen if it were already active.
    d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("411000")},
                                                        {QStringLiteral("CPT_COL"), false},
                                                        {QStringLiteral("CPT_ACT"), QStringLiteral("N")}}));
    // The journal with values for the calculated texts: month 3 and year 2025 must read "03/2025",
    // and the blocking date "31/01/2024". Its nature 3 is also the case for which ArbogedIDNature
    // answers -1.
    d.Lignes.push_back(Ligne(QStringLiteral("JOURNAL"), {{QStringLiteral("JNL_CODE"), QStringLiteral("BQ")},
                                                         {QStringLiteral("JNL_LIB"), QStringLiteral("Banque")},
                                                         {QStringLiteral("JNL_NATURE"), 3},
                                                         {QStringLiteral("JNL_DER_MOIS"), 3},
                                                         {QStringLiteral("JNL_DER_ANNEE"), 2025},
                                                         {QStringLiteral("JNL_DATE_BLOQ"), J(31, 1, 2024)}}));
    kwecompta::RemplacerTable(d, {QStringLiteral("ECRITURE"), QStringLiteral("the entries"), QStringLiteral("ECR_CODE"),
                                  QStringLiteral("ECR_CODE:L ECR_REF:T20")});
    // Replaced as a whole rather than extended, so the line table has just the columns named here.
    // The three LE_LET columns go together: the code, the partial flag and LE_LETP1 are what the
    // clearing of a partial lettering has to reset.
    kwecompta::RemplacerTable(d, {QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the entry lines"), QStringLiteral("LE_CODE"),
                                  QStringLiteral("LE_CODE:L ECR_CODE:L LE_ORDRE:L CPT_CODE:T13 LE_DATE:D LE_DEB_PIV:F LE_CRE_PIV:F "
                                                 "LE_LET:T5 LE_LET_PARTIEL:B LE_LETP1:B"),
                                  {QStringLiteral("ECR_CODE=ECR_CODE;LE_ORDRE"), QStringLiteral("CPT_CODE=CPT_CODE")}});
    d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 1}}));
    // The line the lettering tests watch: code "AB" with both partial flags set. With
    // PAR_LET_PARTIEL "N" the opening must blank the code and drop the flag; when partial
    // lettering is allowed, or the lettering hook is absent, "AB" must still be there.
    d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"),
                             {{QStringLiteral("LE_CODE"), 1}, {QStringLiteral("ECR_CODE"), 1}, {QStringLiteral("LE_ORDRE"), 1},
                              {QStringLiteral("CPT_CODE"), QStringLiteral("401000")}, {QStringLiteral("LE_LET"), QStringLiteral("AB")},
                              {QStringLiteral("LE_LET_PARTIEL"), true}, {QStringLiteral("LE_LETP1"), true}}));
    // The control line: "AC" is a complete lettering, with both flags false. It shows that the
    // clearing selects on the flag and does not wipe every lettered line of the entry.
    d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"),
                             {{QStringLiteral("LE_CODE"), 2}, {QStringLiteral("ECR_CODE"), 1}, {QStringLiteral("LE_ORDRE"), 2},
                              {QStringLiteral("CPT_CODE"), QStringLiteral("512000")}, {QStringLiteral("LE_LET"), QStringLiteral("AC")},
                              {QStringLiteral("LE_LET_PARTIEL"), false}, {QStringLiteral("LE_LETP1"), false}}));
    // No current line names 411000, so this history line is its sole reason to count as active.
    // Adding a current line for that account would make the activity test pass without reading the
    // history.
    d.Lignes.push_back(Ligne(QStringLiteral("HISTO_LIGNE_ECRITURE"),
                             {{QStringLiteral("LE_CODE"), 9}, {QStringLiteral("CPT_CODE"), QStringLiteral("411000")}}));
    d.Tables.push_back({QStringLiteral("PARAMETRE_SAISIE"), QStringLiteral("the entry settings"), QStringLiteral("PS_CODE"),
                        QStringLiteral("PS_CODE:L")});
    d.Lignes.push_back(Ligne(QStringLiteral("PARAMETRE_SAISIE"), {{QStringLiteral("PS_CODE"), 1}}));
    // The other tables the opening loads, each with its key.
    for (const auto& [t, cle, colonnes] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"ARCHIVAGE_NOTES", "AN_CODE", "AN_CODE:L"},
             {"NOTES_CYCLE", "CYC_CODE", "CYC_CODE:T1"},
             {"TVA", "TVA_CODE;TVA_TAUX", "TVA_CODE:T16 TVA_TAUX:F"},
             {"NOTES_TIERS", "CPT_CODE", "CPT_CODE:T13"},
             {"PARAM_COMPTE_IMMO", "CPT_CODE", "CPT_CODE:T13"},
             {"EXTRA_COMPTABLE", "EC_CODE;EC_MOIS", "EC_CODE:T32 EC_MOIS:L"}})
        d.Tables.push_back({QString::fromLatin1(t), QStringLiteral("the tables the opening loads"), QString::fromLatin1(cle),
                            QString::fromLatin1(colonnes)});
    return d;
}

// C_COMPTA with the firm's partial-lettering setting, classification nodes and note categories.
TDescriptionBase DescriptionCabinetOuverture()
{
    TDescriptionBase c = kwecompta::DescriptionComptaCabinetCycles();
    AjouterColonnes(c, QStringLiteral("CABINET_PARAMETRE"), QStringLiteral("CAB_LET_PARTIEL:T1 ARBOGED_ID_AC:L ARBOGED_ID_VE:L"));
    for (kwebases::TLigneBase& l : c.Lignes)
        if (l.Table == QStringLiteral("CABINET_PARAMETRE")) {
            // The firm's setting counts when the dossier defers to it. With PAR_LET_PARTIEL "C"
            // this "O" keeps the lettering "AB"; with the dossier's own "N" the lettering is
            // cleared although the firm allows it.
            l.Valeurs.push_back({QStringLiteral("CAB_LET_PARTIEL"), QStringLiteral("O")});
            // The two nodes differ so that a mix-up between natures shows: ArbogedIDNature(1) must
            // answer 41 and ArbogedIDNature(2) must answer 42.
            l.Valeurs.push_back({QStringLiteral("ARBOGED_ID_AC"), 41});
            l.Valeurs.push_back({QStringLiteral("ARBOGED_ID_VE"), 42});
        }
    // Left without rows on purpose: the two categories that ChargerCategorieNotes ends up with are
    // then the built-in ones, and the count of 2 in the test proves it.
    c.Tables.push_back({QStringLiteral("CATEGORIE_NOTE"), QStringLiteral("the note categories"), QStringLiteral("CN_CODE"),
                        QStringLiteral("CN_CODE:T10 CN_LIB:T50")});
    return c;
}

// The bench with the dossier's structure in the reference folder (the opening binds through it),
// the common accounting base open and the module registered.
class OuvertureDossierCompta : public ::testing::Test {
protected:
    // Called once per test, from SetUp or from the body when the description depends on the case.
    // Fixtures that need another dossier shape or the MariaDB engine pass their own arguments
    // instead of calling the plain SetUp. The steps that follow the first line all work on the
    // bench it creates.
    void Construire(TDescriptionBase Dossier = DescriptionDossierOuverture(),
                    kwebases::TMoteurBase Moteur = kwebases::TMoteurBase::Jet,
                    std::optional<kwetest::TServeurMariaDB> Serveur = std::nullopt)
    {
        FBanc = std::make_unique<kwecompta::TBancCompta>(DescriptionCabinetOuverture(), Dossier, Moteur, Serveur);
        // The structure file is written from the same description as the base, so both agree at
        // the start. A test that wants them to differ has to damage the base afterwards, as
        // Doubler does by deleting an index.
        kwetest::WriteFile(FBanc->Commun() + QStringLiteral("/Base/") + Dossier.FichierStructure(), kwebases::StructureBase(Dossier));
        // The temporary folder is the bench's own root, so what a test leaves there belongs to its
        // own bench. The migration report test drops its report in that same root.
        ParametrageCommun().RepTemporaire = FBanc->Racine();
        // Every review total known: the opening asks no rebuild unless a test says so.
        Executer(QStringLiteral("UPDATE BALANCE SET BAL_DEB_N_REV = 0 WHERE BAL_DEB_N_REV IS NULL"));
        // Both columns have to be filled. One null in either is enough to make the opening rebuild
        // the balance, as the test that nulls BAL_CRE_N_REV for account 512000 shows, and the
        // tests that count rebuilds start from zero.
        Executer(QStringLiteral("UPDATE BALANCE SET BAL_CRE_N_REV = 0 WHERE BAL_CRE_N_REV IS NULL"));
        // The banks of the common base, none for the dossier's bank 7 yet.
        KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                            QStringLiteral("CREATE TABLE BANQUE (CAB_CODE TEXT(10), BQE_CODE LONG, BQE_REGL TEXT(1))"));
        // Some tests work on the firm's common base without opening a dossier, for instance the
        // one on the note categories, so it is opened here and not left to Ouvrir.
        DataModuleBDDCompta()->OuvrirCommun(false);
        InitialiserComptabilite();
    }
    void SetUp() override { Construire(); }
    void TearDown() override
    {
        // FBanc is null when a derived SetUp skipped or failed before Construire, because Google
        // Test still runs TearDown then. The second condition covers tests that have already taken
        // the module down. Closing a dossier that is not open is harmless, so tests need not close
        // it themselves.
        if (FBanc && DataModuleBDDComptaExiste())
            DataModuleBDDCompta()->FermerDossier(false);
        // A global setting that outlives the test. FermerDossier does not touch it when no dossier
        // is open, so a test that sets it by hand would otherwise pass it on to the next one.
        KWEFormater::SansCentimes = false;
        // The feed is registered globally too. Without this, a later closing would still call the
        // recorder of a test that is over.
        DefinirAlimentationTableauAvancement(nullptr);
        // Last, because the closing above still works on the bench's files.
        FBanc.reset();
    }
    // A failed opening comes back as false, with its explanation in message boxes, so callers keep
    // a RepondeurBoites alive around the call. LeverErreur makes a difference when the user
    // refuses the password: with false nothing more is shown, with true a box reports the failure.
    bool Ouvrir(bool LeverErreur = false)
    {
        return DataModuleBDDCompta()->OuvrirDossier(QStringLiteral("D1"), false, true, LeverErreur, false);
    }
    // Reads through the bench's own access to the dossier base and not through the module's
    // connection. It therefore sees what was really stored, and still answers after FermerDossier.
    QString Valeur(const QString& Sql) const { return kwecompta::TBancCompta::Valeur(FBanc->BaseDossier(), Sql); }
    void Executer(const QString& Sql) const { kwecompta::TBancCompta::Executer(FBanc->BaseDossier(), Sql); }
    std::unique_ptr<kwecompta::TBancCompta> FBanc;
};

// The same read for the test that builds its bench as a local variable and so has no fixture to
// call.
QString Valeur(const kwecompta::TBancCompta& Banc, const QString& Sql)
{
    return kwecompta::TBancCompta::Valeur(Banc.BaseDossier(), Sql);
}

// Day and month are not padded, so expected texts read "30/6/2023" and not "30/06/2023". An
// element that was never filled reads "0/0/0".
QString TexteElement(const TMoisAnneeJour& e) { return QStringLiteral("%1/%2/%3").arg(e.Jour).arg(e.Mois).arg(e.Annee); }

// Follows what an opening sets and what the closing must undo: the connection, the display without
// cents and the user's row, which counts 1 while the dossier is open and 0 afterwards. The link to
// the dossier in PAR_CABDOS is written by the opening as well.
TEST_F(OuvertureDossierCompta, LeDossierSOuvreAvecSesTablesEtSesReglages)
{
    // Answers and records the message boxes of the opening, which would otherwise wait for a user.
    // Its list also serves as the check that a normal run shows nothing.
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    EXPECT_TRUE(m->DossierValide());
    EXPECT_TRUE(m->TableJOURNAL()->Active());
    EXPECT_TRUE(m->TableLIGNE_ECRITURE()->Active());
    // PAR_RETIRER_CTS sets the display without cents; the closing clears it.
    EXPECT_TRUE(KWEFormater::SansCentimes);
    // The base is now linked to its dossier, the user registered.
    EXPECT_NE(Valeur(QStringLiteral("SELECT PAR_CABDOS FROM PARAMETRE")), QString());
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM UTILISATEUR")), QStringLiteral("1"));
    m->FermerDossier(false);
    EXPECT_FALSE(KWEFormater::SansCentimes);
    EXPECT_FALSE(m->DatabaseD_COMPTA()->Connected());
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM UTILISATEUR")), QStringLiteral("0"));
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
}

// ---- Previous years and review date ----

struct TCasRevision {
    // Becomes the end of the test's name through the generator below, so it must be unique in the
    // suite and made of letters and digits.
    const char* Nom;
    QDate Revision;
    // The dates expected one year and four years before the review date, in the unpadded form of
    // TexteElement.
    QString Element1, Element4;
};
// Google Test finds this by its name and prints the case with it; without it a failure would show
// the raw bytes of the structure.
void PrintTo(const TCasRevision& c, std::ostream* os) { *os << c.Nom; }

class RevisionsAnterieures : public OuvertureDossierCompta, public ::testing::WithParamInterface<TCasRevision> {};

TEST_P(RevisionsAnterieures, LaDateDeRevisionReculeDAnneeEnAnnee)
{
    const TCasRevision& c = GetParam();
    // Jet reads a date between # signs month first, hence the MM/dd/yyyy format: 15 March 2024
    // goes in as #03/15/2024#. The third and fourth year ends are filled because a null one ends
    // the list of previous years, and the test asks for the fourth.
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = #%1#, PAR_FIN_EX3 = #06/30/2021#, PAR_FIN_EX4 = #06/30/2020#")
                 .arg(c.Revision.toString(QStringLiteral("MM/dd/yyyy"))));
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir());
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // LNMoinsRev steps the review date back by whole years, while LNMoins, used in the next test,
    // gives the year ends stored in the parameters.
    EXPECT_EQ(TexteElement(m->LNMoinsRev(1)), c.Element1);
    EXPECT_EQ(TexteElement(m->LNMoinsRev(4)), c.Element4);
}

// The leap day is the delicate case: 29/2/2024 gives 28/2/2023 one year back, yet 29/2/2020 four
// years back, so the shortened day must not be carried on to the earlier years. The two other
// dates exist in all the years concerned and must keep their day and month.
INSTANTIATE_TEST_SUITE_P(
    Cas, RevisionsAnterieures,
    ::testing::Values(TCasRevision{"FinFevrierBissextile", QDate(2024, 2, 29), QStringLiteral("28/2/2023"), QStringLiteral("29/2/2020")},
                      TCasRevision{"QuinzeMars", QDate(2024, 3, 15), QStringLiteral("15/3/2023"), QStringLiteral("15/3/2020")},
                      TCasRevision{"FinAvril", QDate(2024, 4, 30), QStringLiteral("30/4/2023"), QStringLiteral("30/4/2020")}),
    [](const ::testing::TestParamInfo<TCasRevision>& i) { return std::string(i.param.Nom); });

TEST_F(OuvertureDossierCompta, SixAnneesConnuesEnDonnentQuatreEtLesSuivantesRestentVides)
{
    // Year 7 is null while year 8 has a date. That gap tells a reading that stops at the first
    // null from one that merely skips it: the second kind would show 30/6/2016 somewhere.
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_FIN_EX3 = #06/30/2021#, PAR_FIN_EX4 = #06/30/2020#, PAR_FIN_EX5 = "
                            "#06/30/2019#, PAR_FIN_EX6 = #06/30/2018#, PAR_FIN_EX7 = NULL, PAR_FIN_EX8 = #06/30/2016#"));
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir());
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // Six year ends are known, but the counter stops at 4. LNMoins still answers for the fifth and
    // sixth, so the counter is not the limit of the list.
    EXPECT_EQ(m->NbAnneesAnterieures, 4);
    EXPECT_EQ(TexteElement(m->LNMoins(1)), QStringLiteral("30/6/2023"));
    EXPECT_EQ(TexteElement(m->LNMoins(6)), QStringLiteral("30/6/2018"));
    // A null year ends the list: the eighth is not read.
    for (int i = 7; i <= 9; ++i)
        EXPECT_EQ(TexteElement(m->LNMoins(i)), QStringLiteral("0/0/0")) << i;
}

TEST_F(OuvertureDossierCompta, UneDateDeRevisionAncienneVaALaFinDeLExercice)
{
    // This date lies before the previous year end of 30/6/2023, which makes it stale for a year
    // ending on 30/6/2024.
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = #12/31/2022#"));
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir());
    // Read from the base, so the corrected date must have been stored and not just held in memory
    // by the module.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT FORMAT(PAR_REV_DATE, \"dd/mm/yyyy\") FROM PARAMETRE")), QStringLiteral("30/06/2024"));
}

struct TCasTableVide {
    const char* Nom;
    // Goes into CAB_DOS_CODE, the firm's own dossier. "D1" is the dossier being opened, "D2" is
    // another one.
    const char* DossierCabinet;
    // The value expected in PAR_REL_DOSSIER of the row that the opening creates: true when the
    // dossier opened is the firm's own.
    bool Relation;
};
void PrintTo(const TCasTableVide& c, std::ostream* os) { *os << c.Nom; }

class ParametresVides : public OuvertureDossierCompta, public ::testing::WithParamInterface<TCasTableVide> {
protected:
    // Empty so that the body can build the bench from a changed description. The inherited SetUp
    // would build it with a filled parameter table first.
    void SetUp() override {}
};

TEST_P(ParametresVides, UneLigneRevueEnFinDExerciceEtLiéeAuCabinetSiCEstSonDossier)
{
    // The parameter table keyed by its counter, as the dossier bases have it, and empty.
    TDescriptionBase d = DescriptionDossierOuverture();
    // Removes the row and leaves the table, so the opening finds PARAMETRE present but empty and
    // has to create the row itself.
    std::erase_if(d.Lignes, [](const kwebases::TLigneBase& l) { return l.Table == QStringLiteral("PARAMETRE"); });
    for (kwebases::TTableBase& t : d.Tables)
        if (t.Nom == QStringLiteral("PARAMETRE")) {
            // The key moves to PAR_CODE and the column becomes a counter, so the engine numbers
            // the row the opening inserts. Both edits are needed before Construire, which writes
            // the base and the structure file from this description.
            t.Cle = QStringLiteral("PAR_CODE");
            t.Colonnes.replace(QStringLiteral("PAR_CODE:L"), QStringLiteral("PAR_CODE:A"));
        }
    Construire(d);
    // Written in the firm's base before the opening, which compares it with the dossier being
    // opened when it fills the new row.
    kwecompta::TBancCompta::Executer(FBanc->BaseCabinet(), QStringLiteral("UPDATE CABINET_PARAMETRE SET CAB_DOS_CODE = \"%1\"")
                                                              .arg(QString::fromLatin1(GetParam().DossierCabinet)));
    kwetest::RepondeurBoites boites;
    // The result is not checked: the case is about the row left in the table, and the messages are
    // printed if that row is missing.
    Ouvrir();
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM PARAMETRE")), QStringLiteral("1")) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(Valeur(QStringLiteral("SELECT FORMAT(PAR_REV_DATE, \"dd/mm/yyyy\") FROM PARAMETRE")), QStringLiteral("30/06/2024"));
    // The bench's reader gives a Jet boolean as the French word, so the comparison is with "Vrai"
    // and "Faux", not with 1 and 0.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_REL_DOSSIER FROM PARAMETRE")),
              GetParam().Relation ? QStringLiteral("Vrai") : QStringLiteral("Faux"));
}

INSTANTIATE_TEST_SUITE_P(Cas, ParametresVides,
                         ::testing::Values(TCasTableVide{"DossierDuCabinet", "D1", true}, TCasTableVide{"AutreDossier", "D2", false}),
                         [](const ::testing::TestParamInfo<TCasTableVide>& i) { return std::string(i.param.Nom); });

// ---- Partial lettering ----

TEST_F(OuvertureDossierCompta, LeLettragePartielRefuseEstEffaceALOuverture)
{
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir());
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_LET_PARTIEL = TRUE")), QStringLiteral("0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE LE_CODE = 1")), QString());
    // A complete lettering stays.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE LE_CODE = 2")), QStringLiteral("AC"));
}

// Without the lettering's part in the accounting hooks, the opening goes on: the partial lettering
// stays as it was and the step left out is in the error log.
TEST_F(OuvertureDossierCompta, SansLeLettrageEnregistreLeLettragePartielResteEtCEstSignale)
{
    // The log file has to exist before the opening, since the message is read back from the
    // current error file at the end.
    ASSERT_TRUE(KWELog::CreerFichierLog(FBanc->Racine(), QStringLiteral("erreurs_ouverture.rpt")));
    // Replaces the accounting hooks by an empty set. It comes after SetUp, where
    // InitialiserComptabilite has registered the module.
    DefinirRaccordsDossierCompta({});
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir());
    EXPECT_EQ(Valeur(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE LE_CODE = 1")), QStringLiteral("AB"));
    // The log is read in the ANSI code page. The expected sentence has accents, so a plain byte
    // comparison with the Unicode text would not match.
    const QString log = AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    EXPECT_TRUE(log.contains(QStringLiteral("Ouverture du dossier de comptabilité : contrôle des lettrages partiels non "
                                            "disponible.")))
        << log.toStdString();
}

TEST_F(OuvertureDossierCompta, LeLettragePartielAutoriseParLeCabinetReste)
{
    // "C" hands the decision to the firm, whose CAB_LET_PARTIEL is "O" in this bench. Compare with
    // the first lettering test, where the dossier's "N" clears the same line.
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_LET_PARTIEL = \"C\""));
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir());
    EXPECT_EQ(Valeur(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE LE_CODE = 1")), QStringLiteral("AB"));
}

// ---- Closing ----

class TAlimentationEnregistree : public IAlimentationTableauAvancement {
public:
    void Alimenter() override
    {
        // Counted before the error is raised, so a call that fails still shows in Appels.
        ++Appels;
        if (!Erreur.isEmpty())
            throw EGestion(Erreur);
    }
    int Appels = 0;
    // Empty means the call succeeds. Any other text is raised as an EGestion with that message.
    QString Erreur;
};

TEST_F(OuvertureDossierCompta, FermerSansDossierOuvertNeFaitRien)
{
    auto alimentation = std::make_shared<TAlimentationEnregistree>();
    DefinirAlimentationTableauAvancement(alimentation);
    // Set by hand as a marker: a closing that really ran would clear it. Finding it still true,
    // with no call to the feed although one was asked for, shows that FermerDossier returned
    // without doing anything.
    KWEFormater::SansCentimes = true;
    DataModuleBDDCompta()->FermerDossier(true);
    EXPECT_EQ(alimentation->Appels, 0);
    EXPECT_TRUE(KWEFormater::SansCentimes);
}

TEST_F(OuvertureDossierCompta, LaFermetureAlimenteLeTableauDAvancementSeulementQuandOnLeDemande)
{
    // The same object is shared by the test and the module, so the count can be read here while
    // the module calls it. It goes from 0 after FermerDossier(false) to 1 after
    // FermerDossier(true).
    auto alimentation = std::make_shared<TAlimentationEnregistree>();
    DefinirAlimentationTableauAvancement(alimentation);
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir());
    DataModuleBDDCompta()->FermerDossier(false);
    EXPECT_EQ(alimentation->Appels, 0);
    ASSERT_TRUE(Ouvrir());
    DataModuleBDDCompta()->FermerDossier(true);
    EXPECT_EQ(alimentation->Appels, 1);
}

TEST_F(OuvertureDossierCompta, UneErreurDuTableauDAvancementEstMontreeEtLaFermetureContinue)
{
    auto alimentation = std::make_shared<TAlimentationEnregistree>();
    alimentation->Erreur = QStringLiteral("service absent");
    DefinirAlimentationTableauAvancement(alimentation);
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir());
    DataModuleBDDCompta()->FermerDossier(true);
    ASSERT_EQ(boites.Messages.size(), 1);
    // The box joins a fixed sentence, a line break and the text of the exception, here "service
    // absent".
    EXPECT_EQ(boites.Messages[0],
              QStringLiteral("Une erreur s'est produite lors de la mise à jour du tableau d'avancement : \r\nservice absent"));
    // The error must not cut the closing short: the connection is closed and the cents setting
    // restored just as after a closing without error.
    EXPECT_FALSE(DataModuleBDDCompta()->DatabaseD_COMPTA()->Connected());
    EXPECT_FALSE(KWEFormater::SansCentimes);
}

// ---- Failures ----

TEST_F(OuvertureDossierCompta, UnRapportDeMigrationPasseDansLeDossierMemeQuandLaBaseNeSOuvrePas)
{
    // Both copies have to go. With the one in the reference folder still there, the opening could
    // give the dossier a new base from it instead of failing.
    QFile::remove(FBanc->DossierCompta() + QStringLiteral("/D_COMPTA.MDB"));
    QFile::remove(FBanc->Commun() + QStringLiteral("/Base/D_COMPTA.MDB"));
    // The report is recognised by the dossier's code in front of the fixed name, so it is D1's
    // report that must travel.
    const QString rapport = FBanc->Racine() + QStringLiteral("/D1-RapportMigration.log");
    kwetest::WriteFile(rapport, QByteArray("migration"));
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(Ouvrir(true));
    // Moved and not copied: the report is gone from the temporary folder and found in the
    // dossier's folder with the same content, although the opening itself failed.
    EXPECT_FALSE(QFile::exists(rapport));
    EXPECT_EQ(kwetest::ReadFile(FBanc->DossierCompta() + QStringLiteral("/D1-RapportMigration.log")), QByteArray("migration"));
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_TRUE(boites.Messages[0].startsWith(QStringLiteral("Une erreur est survenue lors de l'ouverture du dossier : \r\n")))
        << boites.Messages[0].toStdString();
}

// Refuses the dossier password prompts that open while it lives (Escape).
class TRefusMotDePasse {
public:
    TRefusMotDePasse()
    {
        // A modal prompt runs its own event loop inside Ouvrir, so the test cannot go on to answer
        // it. The timer keeps firing in that loop and lets this object act from within.
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] {
            // Another modal window, or none, is left alone, and so is a prompt that is not yet
            // visible; the next tick looks again.
            auto* boite = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!boite || !boite->isVisible())
                return;
            // Lets the test prove that a prompt really came up, so that silence afterwards is not
            // just the absence of a prompt.
            ++Boites;
            QTest::keyClick(boite->findChild<QLineEdit*>(), Qt::Key_Escape);
        });
        // Looks every 20 milliseconds while the object lives. The timer is a member, so the watch
        // ends with the enclosing block.
        FMinuterie.start(20);
    }
    int Boites = 0;

private:
    QTimer FMinuterie;
};

TEST_F(OuvertureDossierCompta, UneBaseQuiNeSOuvrePasEstSignaleeQuandOnLeDemande)
{
    // Stores an encrypted password for D1 in the common base, which makes the opening ask for one.
    // The prompt is then refused by TRefusMotDePasse. This has to come after SetUp, which creates
    // the common base.
    KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                        QStringLiteral("UPDATE DOSSIER SET DOS_MDP = \"%1\" WHERE DOS_CODE = \"D1\"")
                            .arg(CrypterMotDePasse(QStringLiteral("SECRET"), 0xA7, false)));
    {
        // Without asking for the error, the refused prompt says nothing more.
        TRefusMotDePasse refus;
        kwetest::RepondeurBoites boites;
        EXPECT_FALSE(Ouvrir(false));
        // At least one and not exactly one: the count is of prompts refused, and the test does not
        // tie itself to how often the opening asks.
        EXPECT_GE(refus.Boites, 1);
        EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    }
    TRefusMotDePasse refus;
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(Ouvrir(true));
    ASSERT_EQ(boites.Messages.size(), 1);
    // The guard puts the name of the exception class before its message, hence "EGestion : " in
    // the expected text. The missing table test shows the same pattern with "EAbort : " and
    // nothing after it.
    EXPECT_EQ(boites.Messages[0],
              QStringLiteral("Une erreur est survenue lors de l'ouverture du dossier : \r\nEGestion : Impossible d'ouvrir le dossier !"));
}

// ---- Services ----

TEST_F(OuvertureDossierCompta, LesTextesCalculesDuJournal)
{
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir());
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    m->CalculerDateJnl(true);
    TKWETable& j = *m->TableJOURNAL();
    // The table was opened before CalculerDateJnl changed the rows, so it is read again before the
    // texts are compared.
    j.Refresh();
    ASSERT_TRUE(j.FindKey({Variant(QStringLiteral("BQ"))}));
    EXPECT_EQ(j.FieldByName(QStringLiteral("JNL_DATE"))->AsString(), QStringLiteral("03/2025"));
    EXPECT_EQ(j.FieldByName(QStringLiteral("DATE_BLOCAGE"))->AsString(), QStringLiteral("31/01/2024"));
    // Journal AC has no last month and no blocking date, and both texts must then be empty and not
    // show a zero date.
    ASSERT_TRUE(j.FindKey({Variant(QStringLiteral("AC"))}));
    EXPECT_EQ(j.FieldByName(QStringLiteral("JNL_DATE"))->AsString(), QString());
    EXPECT_EQ(j.FieldByName(QStringLiteral("DATE_BLOCAGE"))->AsString(), QString());
}

TEST_F(OuvertureDossierCompta, LesNoeudsDeClassementDesJournaux)
{
    // Journal AC gets a node of its own and a nature with a different node, so the two questions
    // can be told apart: ArbogedIdJournal must answer 17, the journal's node, and ArbogedIDNature
    // must answer 42, the firm's node for nature 2.
    Executer(QStringLiteral("UPDATE JOURNAL SET ARBOGED_ID = 17, JNL_NATURE = 2 WHERE JNL_CODE = \"AC\""));
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir());
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    EXPECT_EQ(m->ArbogedIDNature(1), 41);
    EXPECT_EQ(m->ArbogedIDNature(2), 42);
    // Nature 3 answers without reading: even an unknown firm does not raise.
    DataModuleBDDCommun()->EnregCabinet().CAB_CODE = QStringLiteral("ZZ");
    EXPECT_EQ(m->ArbogedIDNature(3), -1);
    // The counterpart of the line before: nature 1 does need the firm's settings, so an unknown
    // firm raises here while nature 3 still answered -1.
    EXPECT_THROW(m->ArbogedIDNature(1), EGestion);
    // Put back at once, because the calls that follow read the firm's nodes again through this
    // code.
    DataModuleBDDCommun()->EnregCabinet().CAB_CODE = QStringLiteral("01");
    // This overload takes a journal's code and goes through its nature: BQ has nature 3, hence -1,
    // and AC below has nature 2, hence 42.
    EXPECT_EQ(m->ArbogedIDNature(QStringLiteral("BQ")), -1);
    EXPECT_EQ(m->ArbogedIdJournal(QStringLiteral("AC")), 17);
    EXPECT_EQ(m->ArbogedIDNature(QStringLiteral("AC")), 42);
    // Written as a try block because the message is checked as well as the type; reaching the line
    // after the call counts as a failure.
    try {
        m->ArbogedIdJournal(QStringLiteral("ZZ"));
        ADD_FAILURE();
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Journal \"ZZ\" introuvable !"));
    }
}

TEST_F(OuvertureDossierCompta, LeModeDeReglementDeLaBanqueDuDossier)
{
    TKWEDataBase* commun = DataModuleBDDCommun()->DatabaseC_COMMUN();
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // No bank row for bank 7: 'R'.
    m->ChargerModeReglBqDossier();
    EXPECT_EQ(m->ModeReglBqDossier, QLatin1Char('R'));
    // The row is added after the first load and the method is simply called again, so the mode
    // must be read afresh at each call. Bank 7 is the one the bench gives dossier D1.
    KWEBdd::ExecuterSQL(commun, QStringLiteral("INSERT INTO BANQUE (CAB_CODE, BQE_CODE, BQE_REGL) VALUES (\"01\", 7, \"V\")"));
    m->ChargerModeReglBqDossier();
    EXPECT_EQ(m->ModeReglBqDossier, QLatin1Char('V'));
    // A bank that exists but has an empty mode must give the same 'R' as a missing bank. The
    // statement needs no condition, since the table holds a single row at this point.
    KWEBdd::ExecuterSQL(commun, QStringLiteral("UPDATE BANQUE SET BQE_REGL = \"\""));
    m->ChargerModeReglBqDossier();
    EXPECT_EQ(m->ModeReglBqDossier, QLatin1Char('R'));
    // A dossier without bank (BQE_CODE 0) joins a bank 0 all the same: 'R'.
    KWEBdd::ExecuterSQL(commun, QStringLiteral("INSERT INTO BANQUE (CAB_CODE, BQE_CODE, BQE_REGL) VALUES (\"01\", 0, \"C\")"));
    KWEBdd::ExecuterSQL(commun, QStringLiteral("UPDATE DOSSIER SET BQE_CODE = 0 WHERE DOS_CODE = \"D1\""));
    m->ChargerModeReglBqDossier();
    EXPECT_EQ(m->ModeReglBqDossier, QLatin1Char('R'));
}

TEST_F(OuvertureDossierCompta, LesCategoriesDeNotesGardentLesDeuxIntegrees)
{
    // No dossier is opened: the categories come from the firm's common base, already open since
    // Construire.
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    m->ChargerCategorieNotes();
    TKWEMemTable& t = *m->kbmMemTableCATEGORIE_NOTE();
    ASSERT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 2);
    // "NC" is the beginning of "NCC", so looking up both also shows that the search matches the
    // whole code and that neither entry hides the other.
    ASSERT_TRUE(t.FindKey({Variant(QStringLiteral("NCC"))}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("CN_LIB"))->AsString(), QStringLiteral("Note de calcul"));
    ASSERT_TRUE(t.FindKey({Variant(QStringLiteral("NC"))}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("CN_LIB"))->AsString(), QStringLiteral("Note de compte"));
}

TEST_F(OuvertureDossierCompta, LActiviteDesComptesSuitLignesArchivesEtHistorique)
{
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir());
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // Works in both directions. 411000 goes from "N" to "O" because of its history line, 471000
    // goes from "O" to "N" because nothing uses it, and 401000 keeps its "O".
    m->RecadrerCompteActiveDesactive();
    // 401000 and 512000 have lines; 411000 only a history line; 471000 nothing.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT CPT_ACT FROM COMPTE WHERE CPT_CODE = \"411000\"")), QStringLiteral("O"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT CPT_ACT FROM COMPTE WHERE CPT_CODE = \"401000\"")), QStringLiteral("O"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT CPT_ACT FROM COMPTE WHERE CPT_CODE = \"471000\"")), QStringLiteral("N"));
    EXPECT_TRUE(m->DossierAvecCompteActif());
    // Clears the flag directly, to check that DossierAvecCompteActif follows what is stored in the
    // accounts and not the result of the previous calculation.
    Executer(QStringLiteral("UPDATE COMPTE SET CPT_ACT = \"N\""));
    EXPECT_FALSE(m->DossierAvecCompteActif());
}

TEST_F(OuvertureDossierCompta, LaFlagWebSansCopieConnecteeNEstQueGarde)
{
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // No online copy is connected here, so there is nowhere to write the flag and it must simply
    // read back from the module. FonctionsAccesClient and CopieEnLigneOuverture check the case
    // where a copy receives it.
    m->SetParBrivola(true);
    EXPECT_TRUE(m->ParBrivola());
    m->AjouterNoteACopier(QStringLiteral("N1"));
    EXPECT_EQ(m->ListeNoteCopier()->Count(), 1);
}

}   // namespace

// ---- The web user's functions (the online copy stood for by a Jet file of the same tables) ----

class FonctionsAccesClient : public OuvertureDossierCompta {
protected:
    void SetUp() override
    {
        // First, because the copy is created in the bench's root folder and then tied to the
        // module.
        OuvertureDossierCompta::SetUp();
        TDescriptionBase copie;
        copie.Nom = QStringLiteral("SELVO");
        copie.Tables = kwebases::TablesLivrees(QStringLiteral("D_BRIVOLA"), {QStringLiteral("FONCTION"), QStringLiteral("WUSER_DROIT"),
                                                                              QStringLiteral("PARAMETRE")});
        // Given out of order on purpose. The test expects CCCC, RSUP, TGED, so the loaded list
        // must be sorted by code and not follow the order of insertion.
        for (const char* f : {"CCCC", "TGED", "RSUP"})
            copie.Lignes.push_back(Ligne(QStringLiteral("FONCTION"), {{QStringLiteral("FONC_CODE"), QString::fromLatin1(f)}}));
        // User 5: one right of type 1; user 6: a right of type 2 only.
        copie.Lignes.push_back(Ligne(QStringLiteral("WUSER_DROIT"), {{QStringLiteral("WUSER_ID"), 5},
                                                                     {QStringLiteral("WUSERDRT_CODE"), QStringLiteral("CCCC")},
                                                                     {QStringLiteral("WUSERDRT_I_TYPE"), 1}}));
        copie.Lignes.push_back(Ligne(QStringLiteral("WUSER_DROIT"), {{QStringLiteral("WUSER_ID"), 6},
                                                                     {QStringLiteral("WUSERDRT_CODE"), QStringLiteral("TGED")},
                                                                     {QStringLiteral("WUSERDRT_I_TYPE"), 2}}));
        // The row that SetParBrivola updates. It starts at 0, so the first write to 1 is a visible
        // change.
        copie.Lignes.push_back(Ligne(QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_BRIVOLA"), 0}}));
        FCopie = std::make_unique<kwebases::TBaseConstruite>(copie, kwebases::TMoteurBase::Jet, FBanc->Racine());
        // Ties the module's own online-copy connection to the Jet file, so the module's code runs
        // unchanged without a MariaDB server.
        FCopie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA());
    }
    void TearDown() override
    {
        // The web user and the client mode are kept in the common data module, so they are reset
        // before the bench goes; -1 stands for no web user.
        DataModuleBDDCommun()->WebUserId = -1;
        DataModuleBDDCommun()->DefinirModeAccesClient(false, QString());
        // The connection is closed before FCopie, which owns the file behind it, is released at
        // the end.
        if (DataModuleBDDComptaExiste())
            DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
        OuvertureDossierCompta::TearDown();
        FCopie.reset();
    }
    QStringList Fonctions()
    {
        // Loads the list again on each call, so a change of WebUserId between two calls takes
        // effect. The codes are returned in the order of the memory table.
        DataModuleBDDCompta()->ChargerFonctionsAccesClient();
        QStringList codes;
        TKWEMemTable& t = *DataModuleBDDCompta()->kbmMemTableFonctionAccesClient();
        for (t.First(); !t.Eof(); t.Next())
            codes << t.FieldByName(QStringLiteral("FONC_CODE"))->AsString();
        return codes;
    }
    std::unique_ptr<kwebases::TBaseConstruite> FCopie;
};

TEST_F(FonctionsAccesClient, LesDroitsDeType1DuUtilisateurWebSinonToutes)
{
    const QStringList toutes{QStringLiteral("CCCC"), QStringLiteral("RSUP"), QStringLiteral("TGED")};
    EXPECT_EQ(Fonctions(), toutes);
    // User 5 has a right of type 1 on CCCC and gets that function alone. User 6 below has just a
    // right of type 2, which does not count, and so falls back to the full list like a session
    // without a web user.
    DataModuleBDDCommun()->WebUserId = 5;
    EXPECT_EQ(Fonctions(), QStringList{QStringLiteral("CCCC")});
    DataModuleBDDCommun()->WebUserId = 6;
    EXPECT_EQ(Fonctions(), toutes);
}

TEST_F(FonctionsAccesClient, LaListeDuUtilisateurWebRestreintLesDroitsEnAccesClient)
{
    TKWEDataBase* commun = DataModuleBDDCommun()->DatabaseC_COMMUN();
    // Both functions are opened to client access, so FONC_ACCESCLIENT would allow either of them.
    // A refusal later in the test can then come from the web user's list alone.
    for (const char* f : {"CCCC", "TGED"}) {
        KWEBdd::ExecuterSQL(commun, QStringLiteral("INSERT INTO FONCTION (FONC_CODE) VALUES (\"%1\")").arg(QString::fromLatin1(f)));
        KWEBdd::ExecuterSQL(commun, QStringLiteral("INSERT INTO INST_FONCTION (FONC_CODE, FONC_ACCESCLIENT) VALUES (\"%1\", TRUE)")
                                        .arg(QString::fromLatin1(f)));
    }
    // The rights are checked against what was loaded in memory, so this must follow the insertions
    // above.
    DataModuleBDDCommun()->ChargerSecuritesEnMemoire();
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
    // Before the list is loaded, FONC_ACCESCLIENT decides.
    EXPECT_TRUE(AccesFonctionAutorise(QString(), QStringLiteral("TGED"), QStringLiteral("D1"), QStringLiteral("01")));
    // The user is set before the list is loaded, since loading is the moment when the rights are
    // filtered. User 5 keeps CCCC, and TGED is refused although it was allowed a moment earlier.
    DataModuleBDDCommun()->WebUserId = 5;
    DataModuleBDDCompta()->ChargerFonctionsAccesClient();
    EXPECT_TRUE(AccesFonctionAutorise(QString(), QStringLiteral("CCCC"), QStringLiteral("D1"), QStringLiteral("01")));
    EXPECT_FALSE(AccesFonctionAutorise(QString(), QStringLiteral("TGED"), QStringLiteral("D1"), QStringLiteral("01")));
    // Without a dossier open, or with the web copy closed, the list does not narrow.
    DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
    EXPECT_TRUE(AccesFonctionAutorise(QString(), QStringLiteral("TGED"), QStringLiteral("D1"), QStringLiteral("01")));
}

TEST_F(FonctionsAccesClient, LeDrapeauWebEstEcritSurLaCopie)
{
    DataModuleBDDCompta()->SetParBrivola(true);
    // Read from the copy itself and not through ParBrivola, which would give the value kept in the
    // module even if nothing had been written.
    EXPECT_EQ(kwecompta::TBancCompta::Valeur(*FCopie, QStringLiteral("SELECT PAR_BRIVOLA FROM PARAMETRE")), QStringLiteral("1"));
    DataModuleBDDCompta()->SetParBrivola(false);
    EXPECT_EQ(kwecompta::TBancCompta::Valeur(*FCopie, QStringLiteral("SELECT PAR_BRIVOLA FROM PARAMETRE")), QStringLiteral("0"));
}

// ---- Balance rebuilds asked by the dossier ----

// A period builder that finds no movement and counts its calls.
class TConstructeurCompte : public IConstructeurBalancePeriodes {
public:
    std::unique_ptr<TTableMemBalArc> Construire(const TParametresBalancePeriodes&) override
    {
        ++Appels;
        // An empty table and not a null pointer: the rebuild gets a valid result that holds no
        // movement and can run to its end.
        return std::make_unique<TTableMemBalArc>();
    }
    int Appels = 0;
};

class ReconstructionsOuverture : public OuvertureDossierCompta {
protected:
    void SetUp() override
    {
        OuvertureDossierCompta::SetUp();
        // After the inherited SetUp, so that nothing registered by InitialiserComptabilite can
        // take the place of the counting builder.
        DefinirConstructeurBalancePeriodes(FConstructeur);
    }
    void TearDown() override
    {
        // The dossier is closed while the builder is still registered, and the builder is
        // withdrawn afterwards so that the next test does not inherit it.
        OuvertureDossierCompta::TearDown();
        DefinirConstructeurBalancePeriodes(nullptr);
    }
    std::shared_ptr<TConstructeurCompte> FConstructeur = std::make_shared<TConstructeurCompte>();
};

TEST_F(ReconstructionsOuverture, LaDemandeDuDossierReconstruitUneFoisPuisPasseANon)
{
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_RECALCULER_BALANCE = \"O\""));
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(FConstructeur->Appels, 1);
    // The request is answered once: the rebuild sets the column to "N", and the second opening
    // leaves the count at 1.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
    DataModuleBDDCompta()->FermerDossier(false);
    ASSERT_TRUE(Ouvrir());
    EXPECT_EQ(FConstructeur->Appels, 1);
}

// A process's row of balance movements owed (its balance worker's, "MVTDUS@poste:pid") found by
// the opening: a dead process's (this workstation's, its process gone; another's, silent for
// longer than a holder may be) means movements missing from the balance: the opening rebuilds it
// and the rebuild removes the row. A live process's row is left to it, without a rebuild.
struct TCasMouvementsDus {
    const char* Nom;
    bool CePoste;        // this workstation's row (else another's)
    bool ProcessusMort;  // this workstation: a process that has ended (else this one)
    bool Muet;           // another workstation: its time older than the holders' delay
    // The expected outcome: true means one rebuild and the row removed, false means no rebuild and
    // the row left in place.
    bool Reconstruite;
};
KWE_CAS_NOMME(TCasMouvementsDus, Nom)

class MouvementsDusOuverture : public ReconstructionsOuverture, public ::testing::WithParamInterface<TCasMouvementsDus> {};

TEST_P(MouvementsDusOuverture, LaLigneDUnProcessusMortFaitReconstruire)
{
    const TCasMouvementsDus& c = GetParam();
    // The name this process would carry itself, made of the prefix, a number, "@", the
    // workstation, ":" and the process number. The other cases are derived from it, so they keep
    // the form the opening expects.
    const QString moi = TSemaphore::NomPorteur(TSemaphore::PrefixeMouvementsDus + QStringLiteral("1"));
    ASSERT_FALSE(moi.isEmpty());
    QString ligne = moi;
    if (c.CePoste && c.ProcessusMort) {
        // A program that ends at once provides the number of a process that did exist on this
        // workstation and is gone. That is more certain than an invented number, which might
        // belong to a running process.
        QProcess fini;
        fini.start(QStringLiteral("true"), {});
        ASSERT_TRUE(fini.waitForStarted(kwetest::KDelaiGenereuxMs));
        // Taken between the start and the end, because QProcess answers 0 once the process is no
        // longer running.
        const qint64 pid = fini.processId();
        ASSERT_TRUE(fini.waitForFinished(kwetest::KDelaiGenereuxMs));
        // Keeps the name up to and including the colon, so the workstation stays this one and just
        // the process number changes.
        ligne = moi.left(moi.indexOf(QLatin1Char(':')) + 1) + QString::number(pid);
    } else if (!c.CePoste) {
        // The workstation part is eight characters long. Zeros serve as the other workstation
        // unless this one happens to be all zeros, in which case the last digit becomes 1; the two
        // can therefore never be equal.
        const QString autre = moi.mid(moi.indexOf(QLatin1Char('@')) + 1, 8) == QStringLiteral("00000000") ? QStringLiteral("00000001")
                                                                                                         : QStringLiteral("00000000");
        ligne = TSemaphore::PrefixeMouvementsDus + QStringLiteral("1@") + autre + QStringLiteral(":4242");
    }
    // A silent holder is set 60 seconds beyond the allowed delay, clear of the limit even if the
    // test is slow. In the two cases on this workstation the time is fresh, so whether the process
    // lives is what decides.
    const qint64 temps = QDateTime::currentSecsSinceEpoch() - (c.Muet ? TSemaphore::DelaiPorteurPerimeSecondes + 60 : 0);
    Executer(QStringLiteral("INSERT INTO SEMAPHORE(SE_CODE, SE_VAL) VALUES(\"%1\", \"%2\")").arg(ligne).arg(temps));
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(FConstructeur->Appels, c.Reconstruite ? 1 : 0);
    // A rebuild must take the dead holder's row away, or the next opening would find it and
    // rebuild again. A live holder still needs its row, so it has to remain.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE WHERE SE_CODE = \"%1\"").arg(ligne)),
              c.Reconstruite ? QStringLiteral("0") : QStringLiteral("1"));
    EXPECT_NE(Valeur(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("O"));
    // Once only.
    DataModuleBDDCompta()->FermerDossier(false);
    ASSERT_TRUE(Ouvrir());
    EXPECT_EQ(FConstructeur->Appels, c.Reconstruite ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Lignes, MouvementsDusOuverture,
                         ::testing::Values(TCasMouvementsDus{"ProcessusTermineSurCePoste", true, true, false, true},
                                           TCasMouvementsDus{"CeProcessus", true, false, false, false},
                                           TCasMouvementsDus{"AutrePosteMuet", false, false, true, true},
                                           TCasMouvementsDus{"AutrePosteVivant", false, false, false, false}),
                         kwetest::NomDuCas());

TEST_F(ReconstructionsOuverture, UnTotalRevuInconnuAvecUneDateDeRevisionReconstruit)
{
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir());
    // The control: the same dossier with all review totals known opens without a rebuild. One null
    // in one account is then enough to cause the rebuild counted below.
    EXPECT_EQ(FConstructeur->Appels, 0);
    DataModuleBDDCompta()->FermerDossier(false);
    Executer(QStringLiteral("UPDATE BALANCE SET BAL_CRE_N_REV = NULL WHERE CPT_CODE = \"512000\""));
    ASSERT_TRUE(Ouvrir()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(FConstructeur->Appels, 1);
}

// ---- Under a real X server (QT_QPA_PLATFORM=xcb with a window manager, e.g. Xvfb and openbox) ----

// The same fixture in a suite of its own: the cases that need a real X server run apart, on the
// run's X display ("...X" suites).
class OuvertureDossierComptaX : public OuvertureDossierCompta {};

// The opening of a dossier kept in francs: the waiting window of the table step is on the screen
// with its title and text, then the information box, answered by the Return key that xdotool
// sends through the X server; a screenshot of each is taken into the test's output folder.
TEST_F(OuvertureDossierComptaX, XFenetreDAttenteEtBoiteDesFrancsAuClavier)
{
    // Skipped elsewhere, since the case needs a real window on an X display and the two external
    // programs that capture the screen and send the key.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("import").isEmpty()
        || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    const QString sortie = kwetest::OutputDir();
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    QString titreAttente, texteAttente;
    int captureAttente = -1;
    // The real work of the waiting window is saved before it is wrapped. The wrapper keeps its own
    // copy: calling the member again would call the wrapper itself without end.
    TSurTraitementAttente travail = m->AttenteOuvrirDossier()->SurTraitement;
    m->AttenteOuvrirDossier()->SurTraitement = [&, travail](QObject* Sender) {
        // Read while the work is running, because the window exists on the screen only during the
        // step; the values are compared after the opening has returned.
        if (TFormAttente* f = m->AttenteOuvrirDossier()->Fenetre(); f && f->isVisible()) {
            titreAttente = f->windowTitle();
            texteAttente = f->LabelAttente->text();
        }
        captureAttente = kwetest::CaptureEcran(sortie + QStringLiteral("/ouverture-dossier-attente.png"), 0);
        // The real step must still run, otherwise the dossier's tables would not be opened and
        // Ouvrir could not succeed.
        travail(Sender);
    };
    QString texteBoite;
    int captureBoite = -1;
    // Must be in place before Ouvrir, which does not return until the box is answered. There is no
    // RepondeurBoites here, since the point is to have the real box on the screen and the real
    // keyboard answer it.
    kwetest::TScenarioX scenario(QStringLiteral("ouverture-dossier-francs"),
                                 {kwetest::QuandBoiteAuClavier(QStringLiteral("the francs box, then Return"), QStringLiteral("Return"), &texteBoite,
                                                               sortie + QStringLiteral("/ouverture-dossier-francs.png"), &captureBoite)});
    // Marks the dossier as kept in francs on the record in memory, which is what brings up the
    // box; the base is not changed.
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('F');
    EXPECT_TRUE(Ouvrir());
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(titreAttente, QStringLiteral("Patientez..."));
    EXPECT_FALSE(texteAttente.isEmpty());
    EXPECT_EQ(captureAttente, 0);
    EXPECT_EQ(texteBoite, QStringLiteral("ATTENTION : ce dossier est paramétré en Francs. "));
    EXPECT_EQ(captureBoite, 0);
}

// ---- Through the management layer, with the module InitialiserComptabilite registers ----

TEST_F(OuvertureDossierCompta, LaGestionDesDossiersOuvreEtFermeParLeModuleEnregistre)
{
    // A dossier opened through the management layer looks for these two bases as well, and the
    // reference folder is where a dossier that lacks them gets its own.
    for (const char* nom : {"D_IMMO.MDB", "D_REVISION.MDB"})
        KWEBddJet::CreerFichierBase(FBanc->Commun() + QStringLiteral("/Base/") + QString::fromLatin1(nom));
    // The common module's dossier is reset first, so that the answers of EstDossierOuvert below
    // come from this opening and this closing.
    DataModuleBDDCommun()->ReinitialiserDossier();
    kwetest::RepondeurBoites boites;
    OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aCompta}, false, true, true, false, false);
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    EXPECT_TRUE(m->DatabaseD_COMPTA()->Connected());
    EXPECT_TRUE(EstDossierOuvert());
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM UTILISATEUR")), QStringLiteral("1"));
    EXPECT_TRUE(KWEFormater::SansCentimes);
    FermerDossierApplis(TAppli{aCompta}, false);
    EXPECT_FALSE(m->DatabaseD_COMPTA()->Connected());
    EXPECT_FALSE(EstDossierOuvert());
    EXPECT_FALSE(KWEFormater::SansCentimes);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM UTILISATEUR")), QStringLiteral("0"));
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    // TerminerComptabilite takes the module back out of the dossier data modules.
    TerminerComptabilite();
    EXPECT_EQ(ModulesDonneesDossier().Compta, nullptr);
}

// ---- The road of an accounting program: its start-up, then a dossier with its fixed assets and review ----

// A new dossier gets its fixed-asset and review bases from the reference folder; the real modules
// registered at start-up open them after the accounting, the bulk operations find them, and the
// closing feeds the progress board and leaves the dossier's files as the modules wrote them.
TEST(ParcoursDossierCompta, LeDossierSOuvreAvecSesImmobilisationsEtSaRevisionPuisSeFerme)
{
    KWE_TEST_ISOLE();
    const TDescriptionBase dossier = DescriptionDossierOuverture();
    // A local bench in place of the fixture. The test needs the start-up routines to run in a
    // program's own order, so the preparation of Construire is repeated here step by step.
    kwecompta::TBancCompta banc(DescriptionCabinetOuverture(), dossier);
    const QString reference = banc.Commun() + QStringLiteral("/Base");
    kwetest::WriteFile(reference + QLatin1Char('/') + dossier.FichierStructure(), kwebases::StructureBase(dossier));
    ParametrageCommun().RepTemporaire = banc.Racine();
    // Every review total known: the opening asks no balance rebuild.
    for (const char* c : {"BAL_DEB_N_REV", "BAL_CRE_N_REV"})
        kwecompta::TBancCompta::Executer(banc.BaseDossier(), QStringLiteral("UPDATE BALANCE SET %1 = 0 WHERE %1 IS NULL").arg(QLatin1String(c)));
    KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                        QStringLiteral("CREATE TABLE BANQUE (CAB_CODE TEXT(10), BQE_CODE LONG, BQE_REGL TEXT(1))"));
    TDescriptionBase revision;
    revision.Nom = QStringLiteral("D_REVISION");
    revision.Tables = {{QStringLiteral("PARAM_TVA"), QStringLiteral("the VAT review settings"), QStringLiteral("TP_CODE"),
                        QStringLiteral("TP_CODE:L TP_RAC_TVA_COLL:T13 TP_RAC_TVA_DED:T13")},
                       {QStringLiteral("VERSION"), QStringLiteral("the stored version of the base"), QStringLiteral("VER_NUM"),
                        QStringLiteral("VER_NUM:L")}};
    // The stored version equals the one of the described structure, so the review base does not
    // count as out of date when it is opened.
    revision.Lignes.push_back(Ligne(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), revision.VersionStructure}}));
    // Keeps the reference bases alive until the end of the test, since the opening copies from
    // them.
    std::vector<std::unique_ptr<kwebases::TBaseConstruite>> references;
    for (const TDescriptionBase& d : {kwecompta::DescriptionImmo(), revision}) {
        references.push_back(std::make_unique<kwebases::TBaseConstruite>(d, kwebases::TMoteurBase::Jet, reference));
        // The structure file goes beside its base, as for the accounting base above, because an
        // opening works with the pair.
        kwetest::WriteFile(reference + QLatin1Char('/') + d.FichierStructure(), kwebases::StructureBase(d));
    }
    // States the starting point: the dossier has no fixed-asset base of its own, so finding one
    // after the opening proves that the opening put it there.
    ASSERT_FALSE(QFileInfo::exists(banc.DossierCompta() + QStringLiteral("/D_IMMO.MDB")));
    // The start-up routines in a family program's order, then the firm's accounting commons.
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    InitialiserComptabilite();
    DataModuleBDDCompta()->OuvrirCommun(false);
    DataModuleBDDCommun()->ReinitialiserDossier();
    kwetest::RepondeurBoites boites;

    OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aCompta, aImmo, aORI}, false, true, true, false, false);

    ASSERT_TRUE(EstDossierOuvert()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    TKWEDataBase* immo = DataModuleBDDImmo()->DatabaseD_IMMO();
    TKWEDataBase* rev = DataModuleBDDGuideRev()->DatabaseD_REVISION();
    EXPECT_TRUE(DataModuleBDDCompta()->DatabaseD_COMPTA()->Connected());
    EXPECT_TRUE(immo->Connected());
    EXPECT_TRUE(rev->Connected());
    // The relation services must hand out the very connections that the modules opened, not others
    // on the same files; hence the comparison of pointers.
    EXPECT_EQ(ServicesRelationsComptaDefinis().BaseImmo(), immo);
    EXPECT_EQ(ServicesRelationsComptaDefinis().BaseRevision(), rev);
    for (const char* nom : {"D_IMMO.MDB", "D_REVISION.MDB"})
        EXPECT_TRUE(QFileInfo(banc.DossierCompta() + QLatin1Char('/') + QString::fromLatin1(nom)).isFile()) << nom;
    EXPECT_EQ(Valeur(banc, QStringLiteral("SELECT COUNT(*) FROM UTILISATEUR")), QStringLiteral("1"));

    // With the review running, the closing feeds the progress board.
    auto alimentation = std::make_shared<TAlimentationEnregistree>();
    DefinirAlimentationTableauAvancement(alimentation);
    FermerDossierApplis(TAppli{aCompta, aImmo, aORI}, true);

    EXPECT_EQ(alimentation->Appels, 1);
    EXPECT_FALSE(EstDossierOuvert());
    EXPECT_FALSE(DataModuleBDDCompta()->DatabaseD_COMPTA()->Connected());
    EXPECT_FALSE(immo->Connected());
    // The three connections must be down before the files are read again below, so that the checks
    // see what was left on disk and not an open session.
    EXPECT_FALSE(rev->Connected());
    // What the modules left in the dossier's own files: the fixed-asset settings row, no user.
    EXPECT_EQ(TDAODBEngine::OpenDatabase(banc.DossierCompta() + QStringLiteral("/D_IMMO.MDB"))
                  ->OpenRecordset(QStringLiteral("PARAMS"))
                  .RecordCount(),
              1);
    EXPECT_EQ(Valeur(banc, QStringLiteral("SELECT COUNT(*) FROM UTILISATEUR")), QStringLiteral("0"));
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    // There is no TearDown here, so the global feed, the common accounting base and the two extra
    // modules are put away by hand before the bench is destroyed at the end of the scope.
    DefinirAlimentationTableauAvancement(nullptr);
    DataModuleBDDCompta()->FermerCommun();
    LibererDataModuleBDDGuideRev();
    LibererDataModuleBDDImmo();
}

// ---- The dossiers' creation in the document store, accounting running ----

// Dossier D1, in accounting, is opened for the run through the environments' opening and the real
// module: the run reads its OGA member number from the open dossier's parameters, then closes it.
class CreationDossierGedCompta : public OuvertureDossierCompta {
protected:
    void SetUp() override
    {
        // The inherited SetUp is not called: the description has to be completed before the base
        // is built from it.
        TDescriptionBase d = DescriptionDossierOuverture();
        AjouterColonnes(d, QStringLiteral("PARAMETRE"), QStringLiteral("PAR_NUMADH:T20 PAR_ID_OGA_ANNEE:T10 PAR_ID_OGA:T10 PAR_ID_CDI:T10 PAR_ID_CONSEIL:T10"));
        // The member number that must travel the whole road, from this column to the
        // ADR_OGA_NUMADHR heading of the store's actions, where the test looks for "ADH42".
        for (kwebases::TLigneBase& l : d.Lignes)
            if (l.Table == QStringLiteral("PARAMETRE"))
                l.Valeurs.push_back({QStringLiteral("PAR_NUMADH"), QStringLiteral("ADH42")});
        Construire(d);
        // Registers D1 as an accounting dossier in the common base, so that the run has a reason
        // to open its accounting.
        KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                            QStringLiteral("UPDATE DOSSIER SET DOS_APPLI = \"C\" WHERE DOS_CODE = \"D1\""));
        // The reference bases a new accounting dossier gets beside its own.
        for (const char* nom : {"D_IMMO.MDB", "D_REVISION.MDB"})
            KWEBddJet::CreerFichierBase(FBanc->Commun() + QStringLiteral("/Base/") + QString::fromLatin1(nom));
        // The dossiers' banks as the run reads them: none for D1.
        KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(), QStringLiteral("DROP TABLE BANQUE"));
        // Replaces the table made by Construire, which has just three columns: this run also reads
        // the dossier's code and the bank details. It stays empty, so D1 has no bank.
        KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                            QStringLiteral("CREATE TABLE BANQUE (CAB_CODE TEXT(10), DOS_CODE TEXT(10), BQE_CODE LONG, BQE_REGL TEXT(1), "
                                           "BQE_ETAB TEXT(5), BQE_GUICHET TEXT(5), BQE_CPT TEXT(11), BQE_IBAN TEXT(34), "
                                           "BQE_LIB TEXT(50), BQE_DOM TEXT(50), BQE_NUM_VOIE TEXT(10), BQE_SWIFT TEXT(11), "
                                           "BQE_NAT_VOIE TEXT(10), BQE_HAMEAU TEXT(50), BQE_CPLT TEXT(50), BQE_POSTAL TEXT(10), "
                                           "BQE_BUREAU TEXT(50), BQE_RUM TEXT(35), BQE_DATE_RUM DATETIME, BQE_DATE_FRST DATETIME, BQE_RECUP_OXA BIT)"));
        // The firm's management centres: none.
        KWEBdd::ExecuterSQL(DataModuleBDDCompta()->DatabaseC_COMPTA(),
                            QStringLiteral("CREATE TABLE DESTINATAIRE (DEST_CODE TEXT(10), DEST_TYPE TEXT(5))"));
    }
};

TEST_F(CreationDossierGedCompta, LeDossierComptableSOuvreParLeModulePuisSeReferme)
{
    KWE_TEST_ISOLE();
    InitialiserEnvironnements();
    ged::TGedorim g;
    g.Initialiser();
    TProgrammeSuppleantGed programme;
    programme.Brancher(g);
    programme.Scenario(QByteArray());
    g.CodeCabinet.clear();
    g.CodeSocieteOxa = QStringLiteral("SOC1");
    g.RepDonneesCompta = ParametrageCommun().RepCompta;
    // Checked first because the function is copied and called below, and calling an empty one
    // would raise an exception.
    ASSERT_TRUE(g.OuvrirDossierGed) << "the environments register the opening of the driver";
    QStringList ouvertures;
    // Copied before it is replaced, so that the wrapper can call the registered opening and not
    // itself.
    const auto ouvrir = g.OuvrirDossierGed;
    g.OuvrirDossierGed = [&](const QString& Code, TAppli Applis, int Millesime) {
        ouvrir(Code, Applis, Millesime);
        // Notes, right after the real opening, which file the accounting connection is on. "D1
        // D_COMPTA.MDB" therefore proves that the module was connected to the dossier's own Jet
        // file; an opening that did nothing would leave the text for a base not connected.
        auto* jet = dynamic_cast<TKWEMoteurJet*>(DataModuleBDDCompta()->DatabaseD_COMPTA()->Moteur());
        ouvertures << Code + QLatin1Char(' ')
                          + (DataModuleBDDCompta()->DatabaseD_COMPTA()->Connected() && jet ? QFileInfo(jet->Source()).fileName()
                                                                                          : QStringLiteral("<non connectée>"));
    };
    TLecteurIntErreursGed fenetre;
    kwetest::RepondeurBoites boites;

    g.CreerTousLesDossiers(true, QStringLiteral("D1"), false);

    EXPECT_EQ(ouvertures, QStringList{QStringLiteral("D1 D_COMPTA.MDB")});
    EXPECT_TRUE(g.LstErreur.isEmpty()) << g.LstErreur.join(QLatin1Char('|')).toStdString();
    // Goes through the headings of all the actions and collects the member numbers. The comparison
    // with a one-item list demands that the number be there and appear once only.
    QStringList adherents;
    for (int i = 0; i < g.Actions().Count(); ++i)
        for (int j = 0; j < g.Actions().Items(i).Rubriques().Count(); ++j)
            if (g.Actions().Items(i).Rubriques().Items(j).Nom() == QStringLiteral("ADR_OGA_NUMADHR"))
                adherents << g.Actions().Items(i).Rubriques().Items(j).Valeur();
    EXPECT_EQ(adherents, QStringList{QStringLiteral("ADH42")});
    // The run must close what it opened: no dossier, no connection and no user row may remain
    // after it.
    EXPECT_FALSE(EstDossierOuvert()) << "no dossier is left open";
    EXPECT_FALSE(DataModuleBDDCompta()->DatabaseD_COMPTA()->Connected());
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM UTILISATEUR")), QStringLiteral("0"));
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
}

// ---- A dossier published on the web: its online copy on the private MariaDB server ----

// The web-data integration, recorded.
class TIntegrationEnregistree : public IIntegrationDonneesWeb {
public:
    bool Executer(bool Forcer) override
    {
        // Keeps the argument of each call, so the list gives both the number of calls and whether
        // they were forced.
        Appels << Forcer;
        return true;
    }
    QList<bool> Appels;
};

class CopieEnLigneOuverture : public OuvertureDossierCompta {
protected:
    void SetUp() override
    {
        FServeur = kwetest::ServeurMariaDB();
        if (!FServeur) {
            // Without a server the tests are skipped, but where the run promised one its absence
            // is a failure, so a broken set-up cannot pass for a skipped test.
            if (qEnvironmentVariableIsSet("KWE_SERVEURS_REQUIS"))
                FAIL() << "KWE_MARIADB_HOST/PORT are not set although ./test started this run";
            GTEST_SKIP() << "No MariaDB server: run ./test, which starts a private one for the tests";
        }
        OuvertureDossierCompta::SetUp();
        // The copy "d_d1": the web flag set, a partial lettering, the functions and web rights.
        TDescriptionBase copie;
        // The schema name holds the dossier's code in small letters, "d_d1" for D1, which is how
        // the module finds the copy.
        copie.Nom = QStringLiteral("D_BRIVOLA");
        copie.Schema = QStringLiteral("d_d1");
        copie.Tables = kwebases::TablesLivrees(copie.Nom, {QStringLiteral("PARAMETRE"), QStringLiteral("LIGNE_ECRITURE"),
                                                           QStringLiteral("FONCTION"), QStringLiteral("WUSER_DROIT"),
                                                           QStringLiteral("ECRITURE"), QStringLiteral("TACHE")});
        // The line repeats the partial lettering of the dossier's own base, so the clearing can be
        // checked on both sides. PAR_BRIVOLA 1 marks the dossier as published, which the tests for
        // client access and online entry depend on.
        copie.Lignes = {Ligne(QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_BRIVOLA"), 1},
                                                            {QStringLiteral("PAR_MODE_PUBLICATION_SELVO"), 0}}),
                        Ligne(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE_MDB"), 1}, {QStringLiteral("LE_LET"), QStringLiteral("AB")},
                                                                 {QStringLiteral("LE_LET_PARTIEL"), 1}, {QStringLiteral("LE_LETP1"), 1}}),
                        Ligne(QStringLiteral("FONCTION"), {{QStringLiteral("FONC_CODE"), QStringLiteral("CCCC")}})};
        FCopie = std::make_unique<kwebases::TBaseConstruite>(copie, kwebases::TMoteurBase::MariaDB, FBanc->Commun() + QStringLiteral("/Base"),
                                                             *FServeur);
        TDataModuleBDDCommun* m = DataModuleBDDCommun();
        // These settings lead the module to the private server: it is declared reachable, the
        // system account is the server's, and the address is given as host and port in one text.
        m->DefinirServeurOxaAccessible(true);
        m->CompteSysteme = TKWEConnexionSysteme{FServeur->Utilisateur, FServeur->MotDePasse};
        ParametrageCommun().OxaClientSQLServeur = QStringLiteral("%1:%2").arg(FServeur->Hote).arg(FServeur->Port);
        KWEProgramme::DeclarerNomExecutable(QStringLiteral("pymcompta.exe"));
        // Set after the inherited SetUp, so the recorder is the integration in force when the test
        // opens the dossier.
        DefinirIntegrationDonneesWeb(FIntegration);
    }
    void TearDown() override
    {
        // First, because closing the dossier also closes the connection to the copy, which is
        // released at the end. After a skipped SetUp the pointers are null and these steps have
        // nothing to undo.
        OuvertureDossierCompta::TearDown();
        DefinirIntegrationDonneesWeb(nullptr);
        KWEProgramme::DeclarerNomExecutable(QString());
        // Removed here and not in the one test that adds it, since a failed assertion would leave
        // that test early and the parameter would change the following ones.
        KWEParametre::Supprimer(QStringLiteral("/SAISIEPANIERE"));
        DataModuleBDDCommun()->DefinirModeAccesClient(false, QString());
        FCopie.reset();
    }
    // Asks the copy directly and not through the module, so it shows what is stored on the server
    // and works after the module has disconnected.
    QString ValeurCopie(const QString& Sql) const { return kwecompta::TBancCompta::Valeur(*FCopie, Sql); }
    std::optional<kwetest::TServeurMariaDB> FServeur;
    std::unique_ptr<kwebases::TBaseConstruite> FCopie;
    std::shared_ptr<TIntegrationEnregistree> FIntegration = std::make_shared<TIntegrationEnregistree>();
};

// The lettering check joins three columns with CONCAT, which gives NULL as soon as one of them is
// NULL. The expected "|0|0" therefore demands an empty code and not a null one, along with both
// flags at 0.
TEST_F(CopieEnLigneOuverture, LaCopieSeConnecteLeDrapeauEstLuEtLesDonneesWebSontIntegrees)
{
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    EXPECT_TRUE(m->MySQLDataBaseDB_D_COMPTA()->Connected());
    EXPECT_TRUE(m->ParBrivola());
    // One call, not forced. An empty list would mean that the web data were left out, and a second
    // item that they were integrated twice.
    EXPECT_EQ(FIntegration->Appels, QList<bool>{false});
    // Partial lettering, refused by the dossier, is cleared on the copy too.
    EXPECT_EQ(ValeurCopie(QStringLiteral("SELECT CONCAT(LE_LET, '|', LE_LET_PARTIEL, '|', LE_LETP1) FROM LIGNE_ECRITURE")),
              QStringLiteral("|0|0"));
    // Writing the flag writes the copy's.
    m->SetParBrivola(false);
    EXPECT_EQ(ValeurCopie(QStringLiteral("SELECT PAR_BRIVOLA FROM PARAMETRE")), QStringLiteral("0"));
    m->FermerDossier(false);
    EXPECT_FALSE(m->MySQLDataBaseDB_D_COMPTA()->Connected());
}

// The real driver, as the closing library registers it, on a copy holding nothing to integrate:
// the opening asks nothing and succeeds.
TEST_F(CopieEnLigneOuverture, LePiloteReelSurUneCopieSansRienAIntegrerNeDemandeRien)
{
    // Registers the real driver in place of the recorder set by SetUp, which is why the recorder
    // must have seen no call at the end.
    InitialiserClotureCompta();
    kwetest::RepondeurBoites boites;
    // The result is kept and the driver withdrawn before anything is asserted: a failed ASSERT
    // leaves the test at once and would leave the driver registered for the next one.
    const bool ouvert = Ouvrir();
    TerminerClotureCompta();
    ASSERT_TRUE(ouvert) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Connected());
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(FIntegration->Appels.isEmpty());
}

TEST_F(CopieEnLigneOuverture, LaSaisiePaniereOuvreLaCopieSansLireNiIntegrer)
{
    // With this parameter the opening connects the copy and goes no further. The copy holds
    // PAR_BRIVOLA 1, so ParBrivola still false shows that the flag was not read.
    KWEParametre::Ajouter(QStringLiteral("/SAISIEPANIERE"));
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Connected());
    EXPECT_FALSE(DataModuleBDDCompta()->ParBrivola());
    EXPECT_TRUE(FIntegration->Appels.isEmpty());
}

TEST_F(CopieEnLigneOuverture, EnAccesClientUnDossierPublieEnSaisieEnLigneEstRefuse)
{
    // The same published dossier opens normally for the firm, as the first test of this suite
    // shows. In client mode the copy's flag makes the opening refuse it, with one message and no
    // integration.
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(Ouvrir());
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(boites.Messages[0], QStringLiteral("Ce dossier a été publié pour la saisie en ligne : demandez à votre cabinet "
                                                 "l'accès à l'offre comptable en ligne. L'application va se fermer."));
    EXPECT_TRUE(FIntegration->Appels.isEmpty());
    // The client's functions were loaded from the copy first.
    EXPECT_EQ(DataModuleBDDCompta()->kbmMemTableFonctionAccesClient()->RecordCount(), 1);
}

TEST_F(CopieEnLigneOuverture, SansCollaborateurAdminLaCopieNEstPasOuverte)
{
    // The account that the copy needs is taken out of the common base before the opening. The copy
    // being out of reach makes the whole opening fail, not just the online part.
    KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(), QStringLiteral("DELETE * FROM COLLABORATEUR WHERE COL_CODE = \"ADMIN\""));
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(Ouvrir());
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(boites.Messages[0], QStringLiteral("Vous devez créer le code collaborateur \"ADMIN\" pour vous connecter à la base OxaClient !"));
}

// ---- A dossier on the web-service engine: its document folder ----

// The dossier base held by the loopback data service over a schema of the private MariaDB server,
// the dossier servers' address pointing at the service; the service keeps two files of the
// dossier's folder and one of another kind. Opening fetches the kept kinds into the dossier folder
// (made when missing); closing sends back the file written in between.
class DossierServiceWeb : public OuvertureDossierCompta {
protected:
    void SetUp() override
    {
        FServeur = kwetest::ServeurMariaDB();
        if (!FServeur) {
            if (qEnvironmentVariableIsSet("KWE_SERVEURS_REQUIS"))
                FAIL() << "KWE_MARIADB_HOST/PORT are not set although ./test started this run";
            GTEST_SKIP() << "No MariaDB server: run ./test, which starts a private one for the tests";
        }
        // A proxy set on the machine could catch the calls to the loopback service, so the
        // variables are removed in both spellings.
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            qunsetenv(v);
        // The registry settings go to files in a temporary directory of this test, so that those
        // of the workstation play no part in it.
        qputenv("KWE_REGISTRE", QFile::encodeName(FPrive.filePath(QStringLiteral("hkcu"))));
        qputenv("KWE_REGISTRE_MACHINE", QFile::encodeName(FPrive.filePath(QStringLiteral("hklm"))));
        EnregistrerMoteurWebService();
        // The service layer's messages go into a list instead of windows. The last of the four
        // matters most: ending the process would stop the whole test run, so here it just records
        // the code.
        TInterfaceServiceDonnees::AfficherErreur = [this](const QString& t) { FErreursService << t; };
        TInterfaceServiceDonnees::AfficherAvertissement = [this](const QString& t) { FErreursService << t; };
        TInterfaceServiceDonnees::AfficherErreurFermeture = [this](const QString& t) { FErreursService << t; };
        TInterfaceServiceDonnees::TerminerProcessus = [this](int Code) { FErreursService << QString::number(Code); };
        FPair = std::make_unique<kwetest::PairServiceDonnees>(QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral("!Qv_Hastre_$8461"));
        // The process number in the name keeps two runs on the same server from sharing a schema.
        const QString schema = QStringLiteral("kwe_ws_d1_%1").arg(QCoreApplication::applicationPid());
        QString erreur;
        ASSERT_TRUE(FPair->UtiliserMariaDB(FServeur->Hote, FServeur->Port, FServeur->Utilisateur, FServeur->MotDePasse, schema, erreur))
            << erreur.toStdString();
        TDescriptionBase d = DescriptionDossierOuverture();
        // The bench fills the schema that the service was just told to use, so what the module
        // reads through the service is the bench's own data.
        d.Schema = schema;
        Construire(d, kwebases::TMoteurBase::MariaDB, FServeur);
        KWEParametre::Ajouter(QStringLiteral("/UUID="), QStringLiteral("ABCDEFGHIJKLMNOP1234"));
        // Given after Construire: the bench fills the schema straight on the server, and the
        // module alone goes through the service.
        ParametrageCommun().AdrSrvDossiers = FPair->Url();
        ParametrageCommun().AdrSrvDonnees = FPair->Url();
        // Checked before going on, because an opening that took another engine might succeed as
        // well and the test would prove nothing about the service.
        ASSERT_EQ(TypeMoteurDossier(QStringLiteral("D1"), TAppli{aCompta}), tmkWebService);
        // Two kinds that the dossier folder keeps and one that it does not, so the test can check
        // both what is fetched and what is left behind. The accent in the first text also tries
        // the conversion of the content.
        FPair->DeposerFichier(QStringLiteral("bilan.det"), QStringLiteral("détail du bilan"));
        FPair->DeposerFichier(QStringLiteral("revue.cmt"), QStringLiteral("commentaire"));
        FPair->DeposerFichier(QStringLiteral("autre.txt"), QStringLiteral("pas de ce genre"));
        // The dossier folder does not exist yet on this workstation.
        ASSERT_TRUE(QDir(FBanc->DossierCompta()).removeRecursively());
    }
    void TearDown() override
    {
        // The closing sends files back through the service, so the service and its addresses have
        // to outlive it; they are taken away afterwards.
        OuvertureDossierCompta::TearDown();
        KWEParametre::Supprimer(QStringLiteral("/UUID="));
        ParametrageCommun().AdrSrvDossiers.clear();
        ParametrageCommun().AdrSrvDonnees.clear();
        FPair.reset();
        // These functions hold a pointer to the fixture, so they must be cleared before it is
        // destroyed.
        TInterfaceServiceDonnees::AfficherErreur = nullptr;
        TInterfaceServiceDonnees::AfficherAvertissement = nullptr;
        TInterfaceServiceDonnees::AfficherErreurFermeture = nullptr;
        TInterfaceServiceDonnees::TerminerProcessus = nullptr;
        qunsetenv("KWE_REGISTRE");
        qunsetenv("KWE_REGISTRE_MACHINE");
    }
    QString Local(const QString& Nom) const { return FBanc->DossierCompta() + QLatin1Char('/') + Nom; }
    QTemporaryDir FPrive;
    std::optional<kwetest::TServeurMariaDB> FServeur;
    std::unique_ptr<kwetest::PairServiceDonnees> FPair;
    QStringList FErreursService;
};

TEST_F(DossierServiceWeb, LOuvertureRapporteLesDocumentsEtLaFermetureRenvoieLeNouveau)
{
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir()) << boites.Messages.join(QStringLiteral(" | ")).toStdString()
                          << FErreursService.join(QStringLiteral(" | ")).toStdString();
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // The engine is checked by its type, and the folder synchronisation must use that same engine,
    // so documents and data go through one session.
    auto* ws = dynamic_cast<TKWEMoteurWebService*>(m->DatabaseD_COMPTA()->Moteur());
    ASSERT_NE(ws, nullptr);
    ASSERT_NE(m->SynchroDocuments(), nullptr);
    EXPECT_EQ(m->SynchroDocuments()->MoteurWS(), ws);
    // The service holds the text as Unicode and the file on disk is in the ANSI code page, so the
    // expected text is converted before the bytes are compared.
    EXPECT_EQ(kwetest::ReadFile(Local(QStringLiteral("bilan.det"))), StringToAnsi(QStringLiteral("détail du bilan")));
    EXPECT_EQ(kwetest::ReadFile(Local(QStringLiteral("revue.cmt"))), QByteArray("commentaire"));
    EXPECT_FALSE(QFileInfo::exists(Local(QStringLiteral("autre.txt"))));
    // The opening's reads went through the service.
    EXPECT_GT(FPair->Nombre(QStringLiteral("Select")), 0);
    // A file that did not exist at the opening. The closing has to notice it by itself, since
    // nothing tells the module about it.
    TFichierSur::EnregistrerOuLever(Local(QStringLiteral("note.cmt")), QByteArray("note du dossier"));

    m->FermerDossier(false);

    EXPECT_EQ(m->SynchroDocuments(), nullptr);
    // One closing call for the whole folder, whatever the number of files. The new note must have
    // arrived, and the file fetched earlier must still be kept by the service.
    EXPECT_EQ(FPair->Nombre(QStringLiteral("SynchroFermetureDossier")), 1);
    const auto fichiers = FPair->Fichiers();
    ASSERT_EQ(fichiers.count(QStringLiteral("note.cmt")), 1u);
    EXPECT_EQ(fichiers.at(QStringLiteral("note.cmt")), QStringLiteral("note du dossier"));
    EXPECT_EQ(fichiers.count(QStringLiteral("bilan.det")), 1u);
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(FErreursService.isEmpty()) << FErreursService.join(QStringLiteral(" | ")).toStdString();
}

// ---- Commons kept on a replica ----

// The replica "<root>/Replicas/RCommun" and its source "<root>/C_COMMUN.MDB": a memo changed
// during the session reaches the source at closing, quotes and all (the value is bound).
TEST_F(OuvertureDossierCompta, SurUneRepliqueLaNoteChangeeRejointLaBaseDOrigine)
{
    const QString racine = FBanc->Racine();
    const QString replique = racine + QStringLiteral("/Replicas/RCommun");
    QDir().mkpath(replique + QStringLiteral("/Base"));
    const kwebases::TDescriptionBase commun = kwebases::DescriptionCommun();
    // Copied before the memo is changed, so the source still holds the old value and can get the
    // new one only from the closing.
    ASSERT_TRUE(QFile::copy(FBanc->Commun() + QStringLiteral("/C_COMMUN.MDB"), racine + QStringLiteral("/C_COMMUN.MDB")));
    kwetest::WriteFile(replique + QStringLiteral("/Base/") + commun.FichierStructure(), kwebases::StructureBase(commun));
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir());
    // The quotes and the condition inside the text would change the meaning of a statement if the
    // closing pasted the value into it. The note must arrive character for character, on one
    // dossier.
    const QString note = QStringLiteral("Note \"modifiée\" \" OR \"1\"=\"1");
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                                      QStringLiteral("UPDATE DOSSIER SET DOS_OBS = :DOS_OBS WHERE DOS_CODE = \"D1\""), false);
        q->ParamByName(QStringLiteral("DOS_OBS")).SetAsString(note);
        q->ExecSQL();
    }
    // The common folder is given as the replica just for the closing, which works out the source
    // from that path. It is put back straight after, because the bench's real folder is the one
    // the rest of the test and TearDown expect.
    ParametrageCommun().RepCommun = replique;
    DataModuleBDDCompta()->FermerDossier(false);
    ParametrageCommun().RepCommun = FBanc->Commun();
    auto origine = std::make_unique<TKWEDataBase>();
    // A connection of its own on the source file, so the check does not go through the common base
    // that the module uses.
    origine->SetDatabaseName(QStringLiteral("DB_ORIGINE_TEST"));
    InitBDD(origine.get(), racine + QStringLiteral("/C_COMMUN.MDB"), false);
    {
        auto q = KWEBdd::CreerRequete(origine.get(), QStringLiteral("SELECT DOS_OBS FROM DOSSIER WHERE DOS_CODE = \"D1\""));
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(q->Fields()[0]->AsString(), note);
        // Counts the dossiers with a memo: 1 means that the update kept its condition and did not
        // spread to other rows.
        auto autres = KWEBdd::CreerRequete(origine.get(), QStringLiteral("SELECT COUNT(*) FROM DOSSIER WHERE DOS_OBS IS NOT NULL"));
        EXPECT_EQ(autres->Fields()[0]->AsInteger(), 1);
    }
    origine->Close();
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
}

// ---- A table that does not open ----

class TableAbsente : public OuvertureDossierCompta {
protected:
    void SetUp() override
    {
        TDescriptionBase d = DescriptionDossierOuverture();
        // Goes before Construire, so the table is missing from the base and from the structure
        // file alike and the opening has no description to create it from. The description has no
        // row for it, so nothing else needs changing.
        std::erase_if(d.Tables, [](const kwebases::TTableBase& t) { return t.Nom == QStringLiteral("NOTES_TIERS"); });
        Construire(d);
    }
    void TearDown() override
    {
        // The mode belongs to the module and would last beyond the test, so it is reset here, even
        // when an assertion has ended the test early.
        if (DataModuleBDDComptaExiste())
            DataModuleBDDCompta()->ModeMasque = false;
        OuvertureDossierCompta::TearDown();
    }
};

TEST_F(TableAbsente, LOuvertureSArreteSurLeMessageDeLaTable)
{
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(Ouvrir());
    // A failed table leaves the dossier not valid, which is what tells the rest of the module that
    // the opening did not go to its end.
    EXPECT_FALSE(DataModuleBDDCompta()->DossierValide());
    // The waiting window shows the table's message, then the guard its box for the abort.
    ASSERT_EQ(boites.Messages.size(), 2) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(boites.Messages[0].startsWith(QStringLiteral("Un problème est survenu lors de l'ouverture de la table NOTES_TIERS \r\n ")))
        << boites.Messages[0].toStdString();
    // The abort carries no text of its own because the table's message has already been shown; the
    // box therefore ends after the class name.
    EXPECT_EQ(boites.Messages[1], QStringLiteral("Une erreur est survenue lors de l'ouverture du dossier : \r\nEAbort : "));
}

TEST_F(TableAbsente, EnModeMasqueLeDossierSOuvreNonValide)
{
    // In this mode a missing table does not stop the opening: it succeeds without being valid, and
    // another table is open all the same. Callers thus have to look at DossierValide and not just
    // at the result.
    DataModuleBDDCompta()->ModeMasque = true;
    kwetest::RepondeurBoites boites;
    EXPECT_TRUE(Ouvrir()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(DataModuleBDDCompta()->DossierValide());
    EXPECT_TRUE(DataModuleBDDCompta()->TablePARAM_COMPTE_IMMO()->Active());
}

// ---- A damaged parameter table ----

// The file has lost the unique index of PARAMETRE while its structure still declares the primary
// key (CAB_CODE, DOS_CODE): a second row with the same key makes the table refuse to open. The
// opening keeps the first row by PAR_CODE and opens it again; when the rows share their PAR_CODE
// too, the second try fails and the guard reports it, the rows left as they were.
class ParametresEnDouble : public OuvertureDossierCompta {
protected:
    // The dossier file of that shape: PARAMETRE keyed on (CAB_CODE, DOS_CODE), PAR_CODE a plain number.
    void SetUp() override
    {
        TDescriptionBase d = DescriptionDossierOuverture();
        for (kwebases::TTableBase& t : d.Tables)
            if (t.Nom == QStringLiteral("PARAMETRE")) {
                // The key becomes the pair of codes, in the base as well as in the structure file.
                // Doubler then takes the index out of the base alone, which is the mismatch these
                // tests need.
                t.Cle = QStringLiteral("CAB_CODE;DOS_CODE");
                t.Colonnes.replace(QStringLiteral("PAR_CODE:A"), QStringLiteral("PAR_CODE:L"));
            }
        Construire(d);
    }
    // ParCode is the number given to the second row: 2 makes the rows distinguishable, 1 makes
    // them share their number as well. Must be called before the opening, since it alters the file
    // itself. It returns void because the ASSERT it contains requires that.
    void Doubler(int ParCode)
    {
        {
            // In a block of its own, so that this access to the file is released before the
            // insertion below goes through the bench.
            auto fichier = TDAODBEngine::OpenDatabase(FBanc->BaseDossier().Fichier());
            fichier->DeleteIndex(QStringLiteral("PARAMETRE"), QStringLiteral("PrimaryKey"));
        }
        // Copies the existing row's key, which the deleted index would have refused. The cycle
        // version is set to 1 where the original has 3, and that tells later which of the two rows
        // was kept. The cents setting is not copied.
        Executer(QStringLiteral("INSERT INTO PARAMETRE (PAR_CODE, CAB_CODE, DOS_CODE, PAR_REV_DATE, PAR_VER_CYCLE) "
                                "SELECT %1, CAB_CODE, DOS_CODE, PAR_REV_DATE, 1 FROM PARAMETRE")
                     .arg(ParCode));
        ASSERT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM PARAMETRE")), QStringLiteral("2"));
    }
};

TEST_F(ParametresEnDouble, LaPremiereLigneResteEtLeDossierSOuvre)
{
    Doubler(2);
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(Ouvrir()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    EXPECT_TRUE(m->DossierValide());
    EXPECT_EQ(m->TablePARAMETRE()->RecordCount(), 1);
    // Rows 1 and 2 were there, and the one with the lower PAR_CODE must remain.
    EXPECT_EQ(m->TablePARAMETRE()->FieldByName(QStringLiteral("PAR_CODE"))->AsInteger(), 1);
    // The first row's settings are the ones applied.
    EXPECT_TRUE(KWEFormater::SansCentimes);
    m->FermerDossier(false);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM PARAMETRE")), QStringLiteral("1"));
    // 3 is the original row's version; the copy carried 1. The removal of the copy was therefore
    // stored in the base, and the right row was spared.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_VER_CYCLE FROM PARAMETRE")), QStringLiteral("3"));
}

TEST_F(ParametresEnDouble, UnSecondEchecEstSignaleEtLesLignesRestent)
{
    // Both rows now carry PAR_CODE 1, so that number cannot pick out the one to keep.
    Doubler(1);
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(Ouvrir());
    ASSERT_FALSE(boites.Messages.isEmpty());
    // Just the last message is fixed, since others may come before it. The engine's text about the
    // duplicate key is searched for in all of them together.
    EXPECT_TRUE(boites.Messages.last().startsWith(QStringLiteral("Une erreur est survenue lors de l'ouverture du dossier : \r\n")))
        << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(boites.Messages.join(QLatin1Char('|')).contains(QStringLiteral("Valeur de clé en double dans l'index 'PrimaryKey'")))
        << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    // Closing after the failed opening must not touch the table either: both rows are still there
    // for someone to sort out.
    DataModuleBDDCompta()->FermerDossier(false);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM PARAMETRE")), QStringLiteral("2"));
}
