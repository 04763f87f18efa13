// The accounting data module on real files: one module per process, its bases and table objects
// with their settings, the declared journal, the common accounting base opened from the commons
// folder (the open firm's settings row created and alone in view), the online copy of the common
// base and its error, the two tests many callers use, the previous years and the count of
// non-collective accounts.
#include "accounting/donnees/D_BDDCompta.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_TransactionBase.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_Attente.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/AttenteServeur.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using kwecompta::TBancCompta;

// Runs Action and returns the message of the EGestion it throws. When nothing is thrown the result
// is a marker text, so a test that compares messages fails on a readable value. Exceptions of
// other kinds pass through to GoogleTest.
QString MessageEGestionCompta(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const EGestion& e) {
        return e.Message();
    }
    return QStringLiteral("<aucune exception>");
}

// ---- Structure ----

TEST(ModuleCompta, UnSeulModuleParProcessusQuiNOuvreRien)
{
    // The values checked here are those of a module that has not been used yet: the accessor
    // builds the module on demand and then hands out the same object until
    // LibererDataModuleBDDCompta frees it. No bench is set up, so nothing here may need a file.
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(DataModuleBDDCompta(), m);
    EXPECT_EQ(m->DatabaseD_COMPTA()->DatabaseName(), QStringLiteral("DB_D_COMPTA"));
    EXPECT_EQ(m->DatabaseC_COMPTA()->DatabaseName(), QStringLiteral("DB_C_COMPTA"));
    // The comparison is on pointers: looking the base up by name must give the module's own
    // object, not a second one with the same name.
    EXPECT_EQ(TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_D_COMPTA")), m->DatabaseD_COMPTA());
    EXPECT_FALSE(m->DatabaseD_COMPTA()->Connected());
    EXPECT_FALSE(m->MySQLDataBaseDB_D_COMPTA()->Connected());
    EXPECT_FALSE(m->MySQLDatabaseDB_C_COMPTA()->Connected());
    // The state at creation.
    EXPECT_EQ(m->NbCompteSansCol(), 0);
    EXPECT_TRUE(m->DemanderArchivage);
    // The flags are joined in one expression, so a failure says that at least one of them is set
    // at creation but not which.
    EXPECT_FALSE(m->OuvertureEIC || m->RazParCabDos || m->NePasUtiliserBalanceArchiveeN || m->ResultatAJour
                 || m->ResultatRevision || m->RafraichirTableauAccueil || m->ModeMasque);
    EXPECT_EQ(m->DernierResultat, Currency());
    EXPECT_TRUE(m->CodeSocieteOxa.isEmpty());
    ASSERT_NE(m->ListeNoteCopier(), nullptr);
    // The waiting windows' texts.
    EXPECT_EQ(m->AttenteOuvrirCommun()->Texte(), QStringLiteral("Ouverture des communs (Dravel)..."));
    EXPECT_EQ(m->AttenteMAJCycle()->Titre(), QStringLiteral("Mise à jour des cycles..."));
    EXPECT_EQ(m->AttenteOuvrirDossier()->ValeurMax(), 11);
    // The check after the release goes through DataModuleBDDComptaExiste, because calling
    // DataModuleBDDCompta() again would build a new module and hide the result.
    LibererDataModuleBDDCompta();
    EXPECT_FALSE(DataModuleBDDComptaExiste());
}

struct CasTableCompta {
    const char* Nom;
    // A pointer to a const member function of the module, so that one test body can reach a
    // different table object for each row.
    TKWETable* (TDataModuleBDDCompta::*Propriete)() const;
    const char* Table;
    const char* Base;
    const char* Index;   // the index name (taken from the structure at open), or "=" and the index fields
};
// GoogleTest builds the test names from the case names, so Nom must be unique within a list and
// hold just letters, digits and underscores.
KWE_CAS_NOMME(CasTableCompta, Nom)

class TablesCompta : public ::testing::TestWithParam<CasTableCompta> {};

TEST_P(TablesCompta, ChaqueTableSurSaBaseEtSonIndex)
{
    const CasTableCompta& c = GetParam();
    // The outer parentheses are needed because a call binds more tightly than ->*.
    TKWETable* t = (DataModuleBDDCompta()->*c.Propriete)();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TableName(), QString::fromLatin1(c.Table));
    EXPECT_EQ(t->DatabaseName(), QString::fromLatin1(c.Base));
    const QString index = QString::fromLatin1(c.Index);
    // For LIGNE_ECRITURE the row says "=ECR_CODE;LE_ORDRE", and mid(1) leaves "ECR_CODE;LE_ORDRE"
    // to compare. A row with an index name is not compared here, since that name is settled when
    // the table opens; the test on non-collective accounts checks it for COMPTE and
    // CYCLE_VAL_SURV.
    if (index.startsWith(QLatin1Char('='))) {
        EXPECT_EQ(t->IndexFieldNames(), index.mid(1));
    }
}

using M = TDataModuleBDDCompta;
// Nom and Table differ where two table objects read the same table: COMPTE and COLLECTIF both read
// COMPTE, BALANCE and BALANCEBrute both read BALANCE. Four rows belong to the common base
// DB_C_COMPTA (PARAMETRAGE, CABINET_PARAMETRE, CYCLE, RACINE_CYCLE) and the others to the dossier
// base.
INSTANTIATE_TEST_SUITE_P(
    Module, TablesCompta,
    ::testing::Values(CasTableCompta{"COMPTE", &M::TableCOMPTE, "COMPTE", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"COLLECTIF", &M::TableCOLLECTIF, "COMPTE", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"BALANCE", &M::TableBALANCE, "BALANCE", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"BALANCEBrute", &M::TableBALANCEBrute, "BALANCE", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"ARCHIVAGE", &M::TableARCHIVAGE, "ARCHIVAGE", "DB_D_COMPTA", "MOIS_ANNEE_CPT"},
                      CasTableCompta{"PARAMETRE", &M::TablePARAMETRE, "PARAMETRE_COMPTA", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"PARAMETRE_SAISIE", &M::TablePARAMETRE_SAISIE, "PARAMETRE_SAISIE", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"TVA", &M::TableTVA, "TVA", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"JOURNAL", &M::TableJOURNAL, "JOURNAL", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"EXTRA_COMPTABLE", &M::TableEXTRA_COMPTABLE, "EXTRA_COMPTABLE", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"PARAMETRAGE", &M::TablePARAMETRAGE, "PARAMETRAGE", "DB_C_COMPTA", "PrimaryKey"},
                      CasTableCompta{"CABINET_PARAMETRE", &M::TableCABINET_PARAMETRE, "CABINET_PARAMETRE", "DB_C_COMPTA", "PrimaryKey"},
                      CasTableCompta{"LETTRE", &M::TableLETTRE, "LETTRE", "DB_D_COMPTA", "=LET_CODE"},
                      CasTableCompta{"ECRITURE", &M::TableECRITURE, "ECRITURE", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"LIGNE_ECRITURE", &M::TableLIGNE_ECRITURE, "LIGNE_ECRITURE", "DB_D_COMPTA", "=ECR_CODE;LE_ORDRE"},
                      CasTableCompta{"CYCLE", &M::TableCYCLE, "CYCLE", "DB_C_COMPTA", "PrimaryKey"},
                      CasTableCompta{"RACINE_CYCLE", &M::TableRACINE_CYCLE, "RACINE_CYCLE", "DB_C_COMPTA", "=CYC_CODE"},
                      CasTableCompta{"CYCLE_VAL_SURV", &M::TableCYCLE_VAL_SURV, "CYCLE_VAL_SURV", "DB_D_COMPTA", "CYC_CODE"},
                      CasTableCompta{"SECTION_ANA", &M::TableSECTION_ANA, "SECTION_ANA", "DB_D_COMPTA", "N1_N2_N3"},
                      CasTableCompta{"SECTION_ANA_REV", &M::TableSECTION_ANA_REV, "SECTION_ANA_REV", "DB_D_COMPTA", "N1_N2_N3"},
                      CasTableCompta{"ARCHIVAGE_NOTES", &M::TableARCHIVAGE_NOTES, "ARCHIVAGE_NOTES", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"NOTES_CYCLE", &M::TableNOTES_CYCLE, "NOTES_CYCLE", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"COMPTE_DEREVISE", &M::TableCOMPTE_DEREVISE, "COMPTE_DEREVISE", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"NOTES_TIERS", &M::TableNOTES_TIERS, "NOTES_TIERS", "DB_D_COMPTA", "PrimaryKey"},
                      CasTableCompta{"PARAM_COMPTE_IMMO", &M::TablePARAM_COMPTE_IMMO, "PARAM_COMPTE_IMMO", "DB_D_COMPTA", "PrimaryKey"}),
    kwetest::NomDuCas());

TEST(ModuleCompta, LesDetailsSuiventLeurMaitreEtLesFiltres)
{
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // The master-detail link has two halves, both checked: the detail table points to a data
    // source, and that data source points to the master table. With either one missing, the entry
    // lines would not follow the current entry. ECR_CODE, the linking field, is also the first
    // field of the detail's index.
    EXPECT_EQ(m->TableLIGNE_ECRITURE()->MasterSource(), m->DataSourceECRITURE());
    EXPECT_EQ(m->TableLIGNE_ECRITURE()->MasterFields(), QStringLiteral("ECR_CODE"));
    EXPECT_EQ(m->DataSourceECRITURE()->DataSet(), m->TableECRITURE());
    EXPECT_EQ(m->TableRACINE_CYCLE()->MasterSource(), m->DataSourceCYCLE());
    EXPECT_EQ(m->DataSourceRACINE_CYCLE()->DataSet(), m->TableRACINE_CYCLE());
    // COMPTE and COLLECTIF are two views of the same table, split on CPT_COL. The filter text is
    // compared character by character, including the two blanks after the equals sign.
    EXPECT_EQ(m->TableCOMPTE()->Filter(), QStringLiteral("CPT_COL =  'False'"));
    EXPECT_EQ(m->TableCOLLECTIF()->Filter(), QStringLiteral("CPT_COL =  'True'"));
    EXPECT_EQ(m->TableLETTRE()->Filter(), QStringLiteral("LET_CODE < 10"));
    // A filter text has no effect until Filtered is set, so the texts above prove nothing without
    // this check.
    EXPECT_TRUE(m->TableCOMPTE()->Filtered() && m->TableCOLLECTIF()->Filtered() && m->TableLETTRE()->Filtered());
    EXPECT_EQ(m->TableCOLLECTIF()->ModeChargement(), mcComplet);
    EXPECT_EQ(m->TableARCHIVAGE()->ModeChargement(), mcComplet);
    // The exemption from trimming is set field by field: CAB_LA9 has it and CAB_CODE does not. Its
    // effect on real data shows in the opening test below, where CAB_LA0 is read with its two
    // final blanks.
    EXPECT_TRUE(m->TableCABINET_PARAMETRE()->IgnorerTrimRightSurChamp(QStringLiteral("CAB_LA9")));
    EXPECT_FALSE(m->TableCABINET_PARAMETRE()->IgnorerTrimRightSurChamp(QStringLiteral("CAB_CODE")));
}

TEST(ModuleCompta, LesChampsDeclaresDuJournal)
{
    TKWETable* j = DataModuleBDDCompta()->TableJOURNAL();
    // The table is not opened here, so these 48 fields are the ones the module declares rather
    // than columns read from a file. The assertion also stops the test before the first and last
    // fields are indexed.
    ASSERT_EQ(j->FieldCount(), 48);
    EXPECT_EQ(j->Fields()[0]->FieldName(), QStringLiteral("JNL_CODE"));
    EXPECT_EQ(j->Fields()[j->FieldCount() - 1]->FieldName(), QStringLiteral("JNL_PAR_SAISIE"));
    // Labels are gathered in field order, so the comparison fixes both which columns are shown and
    // their sequence. With five visible, the other 43 must be hidden.
    QStringList visibles;
    for (int i = 0; i < j->FieldCount(); ++i)
        if (j->Fields()[i]->Visible())
            visibles << j->Fields()[i]->DisplayLabel();
    EXPECT_EQ(visibles, (QStringList{QStringLiteral("Code journal"), QStringLiteral("Libellé journal"), QStringLiteral("Der. pièce"),
                                     QStringLiteral("Bloqué jusqu'au"), QStringLiteral("Der. saisie")}));
    EXPECT_EQ(j->FieldByName(QStringLiteral("JNL_CODE"))->Size(), 4);
    EXPECT_EQ(j->FieldByName(QStringLiteral("JNL_CODE"))->DisplayWidth(), 16);
    // Default expressions are kept as expression text, not as values: numbers stand bare, while
    // the text default of JNL_ECH below includes its own quotes.
    EXPECT_EQ(j->FieldByName(QStringLiteral("JNL_NATURE"))->DefaultExpression(), QStringLiteral("4"));
    EXPECT_EQ(j->FieldByName(QStringLiteral("ARBOGED_ID"))->DefaultExpression(), QStringLiteral("-1"));
    EXPECT_EQ(j->FieldByName(QStringLiteral("JNL_ECH"))->DefaultExpression(), QStringLiteral("'D'"));
    // A calculated field has no column behind it, so DATE_BLOCAGE must stay marked as such;
    // JNL_DATE_BLOQ, checked next, is a separate date and time field.
    EXPECT_TRUE(j->FieldByName(QStringLiteral("DATE_BLOCAGE"))->Calculated());
    EXPECT_EQ(j->FieldByName(QStringLiteral("JNL_DATE_BLOQ"))->DataType(), ftDateTime);
}

TEST(ModuleCompta, LesAnneesPrecedentesHorsLimitesLevent)
{
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // LNMoins refuses 0 and 10 on either side of its range, and 9 is accepted below. The number is
    // the count of years back, so 0 is not a way to ask for the current year.
    EXPECT_THROW(m->LNMoins(0), ERangeError);
    EXPECT_THROW(m->LNMoins(10), ERangeError);
    EXPECT_THROW(m->LNMoinsRev(-1), ERangeError);
    // A year within the range that has not been filled comes back as zeros instead of raising an
    // error, so callers have to test for an empty date themselves.
    const TMoisAnneeJour neuvieme = m->LNMoins(9);
    EXPECT_EQ(neuvieme.Annee + neuvieme.Mois + neuvieme.Jour, 0);
    // The members are in the order month, year, day: this is 30 June 2015. Writing slot 9 and
    // reading LNMoins(9) shows that the index is used without a shift. The value stays in the
    // shared module until it is freed or overwritten.
    m->NMoins()[9] = {6, 2015, 30};
    EXPECT_EQ(m->LNMoins(9).Annee, 2015);
    EXPECT_EQ(m->LNMoins(9).Jour, 30);
}

// ---- The common accounting base ----

TEST(OuvertureCommunCompta, LaLigneDuCabinetOuvertEstSeuleVisible)
{
    TBancCompta banc;
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    m->OuvrirCommun(false);
    EXPECT_TRUE(m->DatabaseC_COMPTA()->Connected());
    EXPECT_NE(m->DatabaseC_COMPTA()->RelationsIntegrites(), nullptr);
    TKWETable* cab = m->TableCABINET_PARAMETRE();
    ASSERT_TRUE(cab->Active());
    // The bench's default description also holds a settings row for firm A, which the next test
    // removes, so a count of 1 shows that the table is restricted to the open firm and not that
    // the file has a single row.
    EXPECT_EQ(cab->RecordCount(), 1);
    EXPECT_EQ(cab->FieldByName(QStringLiteral("CAB_CODE"))->AsString(), QStringLiteral("01"));
    // The text columns CAB_LA0 to CAB_LA9 keep their trailing blanks.
    EXPECT_EQ(cab->FieldByName(QStringLiteral("CAB_LA0"))->AsString(), QStringLiteral("ligne  "));
    EXPECT_TRUE(m->TableCYCLE()->Active());
    EXPECT_TRUE(m->TableRACINE_CYCLE()->Active());
    EXPECT_EQ(m->TablePARAMETRAGE()->FieldByName(QStringLiteral("PAR_VER_CYCLE"))->AsInteger(), 3);
    EXPECT_EQ(m->CycleAutres(), QStringLiteral("K"));
    m->FermerCommun();
    EXPECT_FALSE(m->DatabaseC_COMPTA()->Connected());
}

TEST(OuvertureCommunCompta, UnCabinetSansLigneDeParametresLaRecoit)
{
    // Firm A has no settings row.
    kwebases::TDescriptionBase cabinet = kwecompta::DescriptionComptaCabinetCycles();
    // The description is changed before the bench is built from it, since the bench makes its
    // files from what it is given. The test on Valeurs[0] relies on the firm's code being the
    // first value in a CABINET_PARAMETRE row; moving that value in the description would leave
    // firm A's row in place.
    std::erase_if(cabinet.Lignes, [](const kwebases::TLigneBase& l) {
        return l.Table == QStringLiteral("CABINET_PARAMETRE") && l.Valeurs[0].second.toString() == QStringLiteral("A");
    });
    TBancCompta banc(cabinet);
    // The firm must be selected before OuvrirCommun, which looks for the settings row of the firm
    // open at that moment and creates it if there is none.
    DataModuleBDDCommun()->InitialiserCabinet(QStringLiteral("A"));
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    m->OuvrirCommun(false);
    TKWETable* cab = m->TableCABINET_PARAMETRE();
    EXPECT_EQ(cab->RecordCount(), 1);
    EXPECT_EQ(cab->FieldByName(QStringLiteral("CAB_CODE"))->AsString(), QStringLiteral("A"));
    // The module closes the base before the file is queried directly, so the count below is about
    // what reached the file and not about rows held by the module.
    m->FermerCommun();
    // Written to the file beside firm 01's row.
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseCabinet(), QStringLiteral("SELECT COUNT(*) FROM CABINET_PARAMETRE")),
              QStringLiteral("2"));
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseCabinet(),
                                  QStringLiteral("SELECT CAB_CODE FROM CABINET_PARAMETRE WHERE CAB_CODE = \"A\"")),
              QStringLiteral("A"));
}

TEST(OuvertureCommunCompta, SousLaFenetreDAttente)
{
    TBancCompta banc;
    // The argument true runs the same opening under the waiting window; the table must end up open
    // just as it does with false.
    DataModuleBDDCompta()->OuvrirCommun(true);
    EXPECT_TRUE(DataModuleBDDCompta()->TableCABINET_PARAMETRE()->Active());
}

TEST(OuvertureCommunCompta, UneBaseAbsenteEchoueSansFenetreEtSilencieusementAvec)
{
    TBancCompta banc;
    // Asserted, because if the file could not be removed the opening would succeed and the two
    // failures expected below would say nothing about a missing base.
    ASSERT_TRUE(QFile::remove(banc.Commun() + QStringLiteral("/C_COMPTA.MDB")));
    // Without the window the original error reaches the caller, whatever its type, and the
    // settings table must be left closed.
    EXPECT_ANY_THROW(DataModuleBDDCompta()->OuvrirCommun(false));
    EXPECT_FALSE(DataModuleBDDCompta()->TableCABINET_PARAMETRE()->Active());
    // Created after the first call, so the single message counted at the end belongs to the
    // opening under the window.
    kwetest::RepondeurBoites repondeur;
    // With the window, the error is shown in one box and the caller then receives EAbort, the
    // exception that by convention is not reported again.
    EXPECT_THROW(DataModuleBDDCompta()->OuvrirCommun(true), EAbort);
    EXPECT_EQ(repondeur.Messages.size(), 1);
}

// ---- The online copy of the common base ----

TEST(CommunEnLigneCompta, UnServeurInjoignableLeveSansMontrerLeMotDePasse)
{
    TBancCompta banc;
    // The address has the form host:port, with blanks on both sides. Nothing is expected to listen
    // on port 1 of the local machine, so the connection fails without needing any server.
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral(" 127.0.0.1:1 ");
    DataModuleBDDCommun()->CompteSysteme = {QStringLiteral("kwe_systeme"), QStringLiteral("Mot2Passe-Secret")};
    // The server waited for a moment only.
    const QString message = [] {
        // The short limit lasts as long as this object, which goes away when the lambda returns;
        // the message is handed out by value and outlives it.
        const kwetest::TAttenteServeurBornee attente(1);
        return MessageEGestionCompta([] { DataModuleBDDCompta()->_MySQLDatabaseDB_C_COMPTA(); });
    }();
    EXPECT_TRUE(message.startsWith(QStringLiteral(
        "Erreur lors de la connexion à la base de données de OxaClient !\r\n\r\nNous vous invitons à vérifier les noms du "
        "serveur et de la base MySQL dans le menu Configuration des applications / Onglet OxaClient ainsi que les mots de "
        "passe des administrateurs de OxaClient et de Tolvane qui doivent être identiques.\r\n\r\n(")))
        << message.toStdString();
    // The fixed text ends with an opening parenthesis, after which comes a detail that varies and
    // is therefore not compared. That detail is where connection data could slip in, hence the
    // search for the password over the whole message.
    EXPECT_FALSE(message.contains(QStringLiteral("Mot2Passe-Secret")));
    // The accessor without the leading underscore just returns the base object, while the one with
    // it tries to connect. Using the latter here would raise the error again.
    EXPECT_FALSE(DataModuleBDDCompta()->MySQLDatabaseDB_C_COMPTA()->Connected());
    EXPECT_EQ(DataModuleBDDCompta()->MySQLDatabaseDB_C_COMPTA()->DatabaseName(), QStringLiteral("C_COMPTA"));
}

TEST(CommunEnLigneCompta, SansLeSchemaDeconnecteeAvecLuiConnectee)
{
    // This macro provides serveur, whose address and account are read by the settings below, so it
    // has to come first.
    KWE_EXIGER_MARIADB(serveur);
    TBancCompta banc;
    ParametrageCommun().OxaClientSQLServeur = serveur.Hote + QStringLiteral(":") + QString::number(serveur.Port);
    DataModuleBDDCommun()->CompteSysteme = {serveur.Utilisateur, serveur.MotDePasse};
    // The private server holds no C_COMPTA schema yet (this test alone makes one).
    EXPECT_FALSE(DataModuleBDDCompta()->_MySQLDatabaseDB_C_COMPTA()->Connected());
    // The online copy: schema C_COMPTA with its structure file in the reference folder.
    kwebases::TDescriptionBase web;
    // The description's name and its schema differ here. The module is expected to connect to the
    // schema C_COMPTA, as the DatabaseName check below confirms.
    web.Nom = QStringLiteral("C_BRIVOLA");
    web.Schema = QStringLiteral("C_COMPTA");
    web.Tables = {{QStringLiteral("mirf"), QStringLiteral("the online copy"), QStringLiteral("mirf_code"),
                   QStringLiteral("mirf_code:T10 mirf_lib:T50")}};
    // The schema is built between two calls to the same accessor with unchanged settings. The
    // second call connects, so an earlier unconnected result is not remembered.
    kwebases::TBaseConstruite schema(web, kwebases::TMoteurBase::MariaDB, banc.Commun() + QStringLiteral("/Base"), serveur);
    TKWEDataBase* base = DataModuleBDDCompta()->_MySQLDatabaseDB_C_COMPTA();
    EXPECT_TRUE(base->Connected());
    EXPECT_EQ(base->DatabaseName(), QStringLiteral("C_COMPTA"));
    // FermerCommun also closes the online copy, even though this test has not called OuvrirCommun.
    DataModuleBDDCompta()->FermerCommun();
    EXPECT_FALSE(base->Connected());
}

// ---- Publication and the new chart ----

TEST(PublicationWebCompta, SuitLaConnexionDeLaCopieEtLeModeDePublication)
{
    TBancCompta banc;
    banc.OuvrirDossierCompta();
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // Not connected: never, even in real-time publication.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
    // The UPDATE goes to the base without passing through the open table object, so the table is
    // reloaded to make the new mode visible to DossierPublieWeb.
    KWEBdd::RafraichirTables({m->TablePARAMETRE()});
    EXPECT_FALSE(DossierPublieWeb(false));
    EXPECT_FALSE(DossierPublieWeb(true));
    // A connected copy (here a copy of the dossier base on its own file).
    kwebases::TBaseConstruite copie(kwecompta::DescriptionComptaDossierCycles(), kwebases::TMoteurBase::SQLite, banc.Racine());
    // Lier attaches the module's online base object to a SQLite file under a name of its own, so
    // the connected state can be tested without a server.
    copie.Lier(*m->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    ASSERT_TRUE(m->MySQLDataBaseDB_D_COMPTA()->Connected());
    EXPECT_TRUE(DossierPublieWeb(true));
    EXPECT_TRUE(DossierPublieWeb(false));
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 2"));
    KWEBdd::RafraichirTables({m->TablePARAMETRE()});
    // In mode 0 a connected copy gave true for both arguments. In mode 2 the argument decides:
    // false gives false and true gives true.
    EXPECT_FALSE(DossierPublieWeb(false));
    EXPECT_TRUE(DossierPublieWeb(true));
    // The connection is to copie, which is destroyed at the end of this block while the module's
    // base object lives on, so it is closed first.
    m->MySQLDataBaseDB_D_COMPTA()->Close();
}

struct CasNouveauPlan {
    const char* Nom;
    const char* Plan;
    int Jour, Mois, Annee;   // start of N
    // Written to PAR_UTIL_NPC, the dossier's own request for the new chart.
    bool Npc;
    bool Attendu;
};
KWE_CAS_NOMME(CasNouveauPlan, Nom)

class NouveauPlanCompta : public ::testing::TestWithParam<CasNouveauPlan> {};

TEST_P(NouveauPlanCompta, SeulLePlanBICDepuis2025OuSurDemande)
{
    const CasNouveauPlan& c = GetParam();
    TBancCompta banc;
    banc.OuvrirDossierCompta();
    // The reference matters: the changes below must reach the shared module's record, which
    // NouveauPlanComptableApplicable reads. A copy would leave it untouched.
    TEnregDossier& d = DataModuleBDDCommun()->EnregDossier();
    d.PR_CODE = QString::fromLatin1(c.Plan);
    // EncodeDate takes year, month, day, the reverse of the order in the case structure.
    d.DOS_DEB_EX0 = EncodeDate(c.Annee, c.Mois, c.Jour);
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                        QStringLiteral("UPDATE PARAMETRE SET PAR_UTIL_NPC = %1").arg(c.Npc ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
    // The plan and the date are changed in memory, but the request is changed in the base, so
    // PARAMETRE must be reloaded before the function is called.
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
    EXPECT_EQ(NouveauPlanComptableApplicable(), c.Attendu);
}

// The expected rule is plan BIC and either a start from 1 January 2025 or the request. BIC on 31
// December 2024 is one day short and gives false, then true once the request is set. BNC in 2026
// with the request still gives false, because the plan is tested in any case.
INSTANTIATE_TEST_SUITE_P(
    Dossier, NouveauPlanCompta,
    ::testing::Values(CasNouveauPlan{"bic_au_premier_janvier_2025", "BIC", 1, 1, 2025, false, true},
                      CasNouveauPlan{"bic_au_31_decembre_2024", "BIC", 31, 12, 2024, false, false},
                      CasNouveauPlan{"bic_au_31_decembre_2024_sur_demande", "BIC", 31, 12, 2024, true, true},
                      CasNouveauPlan{"autre_plan_jamais_meme_sur_demande", "BNC", 1, 1, 2026, true, false},
                      CasNouveauPlan{"autre_plan_2025", "P1", 1, 1, 2025, false, false}),
    kwetest::NomDuCas());

TEST(NouveauPlanCompta2, LaDateDe2025NeDependPasDuFormatDesDates)
{
    TBancCompta banc;
    banc.OuvrirDossierCompta();
    TEnregDossier& d = DataModuleBDDCommun()->EnregDossier();
    d.PR_CODE = QStringLiteral("BIC");
    d.DOS_DEB_EX0 = EncodeDate(2024, 12, 31);
    // A short date format in which "01/01/2025" is no date at all.
    ScopedFormatSettings garde(TFormatSettings::French());
    // The format settings are global to the process; the guard declared just before puts them back
    // at the end, so this format does not reach other tests.
    FormatSettings().ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    EXPECT_FALSE(NouveauPlanComptableApplicable());
    // One day later than the date above, the answer must turn to true. Checking both sides of the
    // limit under this format shows that the limit is neither unreadable nor shifted.
    d.DOS_DEB_EX0 = EncodeDate(2025, 1, 1);
    EXPECT_TRUE(NouveauPlanComptableApplicable());
}

TEST(NouveauPlanCompta2, SansDossierOuvertJamais)
{
    TBancCompta banc;
    DataModuleBDDCommun()->EnregDossier().PR_CODE = QStringLiteral("BIC");
    // An empty DOS_CODE stands for no open dossier. The plan is set to BIC so that a false answer
    // cannot be put down to the plan.
    DataModuleBDDCommun()->EnregDossier().DOS_CODE.clear();
    EXPECT_FALSE(NouveauPlanComptableApplicable());
}

// ---- Non-collective accounts ----

TEST(ComptesSansCollectif, LeCompteSuitLesAjoutsEtLesSuppressionsSansRecompter)
{
    TBancCompta banc;
    banc.OuvrirDossierCompta();
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    TKWETable* t = m->TableCOMPTE();
    // The indexes named before opening, once the structure is known.
    EXPECT_EQ(t->IndexName(), QStringLiteral("PrimaryKey"));
    EXPECT_EQ(m->TableCYCLE_VAL_SURV()->IndexName(), QStringLiteral("CYC_CODE"));
    // 401000, 471000, 512000; the collectives 40 and 41 are filtered out.
    EXPECT_EQ(m->NbCompteSansCol(), 3);
    // The count goes up from 3 to 4 as soon as the row is appended, before it has a code or is
    // posted; Post must then leave it at 4 instead of counting the row twice.
    t->Append();
    EXPECT_EQ(m->NbCompteSansCol(), 4);
    t->FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(QStringLiteral("606000"));
    // With CPT_COL false the new row passes the table's filter and stays among the accounts being
    // counted.
    t->FieldByName(QStringLiteral("CPT_COL"))->SetAsBoolean(false);
    t->Post();
    EXPECT_EQ(m->NbCompteSansCol(), 4);
    ASSERT_TRUE(t->FindKey({Variant(QStringLiteral("512000"))}));
    // The first Delete removes 512000 and the second removes whichever row the cursor lands on
    // next. The expected count does not depend on which one it is: 4 less 2 is 2.
    t->Delete();
    t->Delete();
    EXPECT_EQ(m->NbCompteSansCol(), 2);
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM COMPTE WHERE CPT_COL = FALSE")),
              QStringLiteral("2"));
    // Reloading from the base must give the same 2 as the running count, so the two ways of
    // reaching the figure agree.
    KWEBdd::RafraichirTables({t});
    EXPECT_EQ(m->NbCompteSansCol(), 2);
}

}   // namespace
