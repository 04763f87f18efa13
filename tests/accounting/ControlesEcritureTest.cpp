// The entry-check messages, the date check, the journal, entry and supervision locks and the
// account queries, on the accounting data module bound to a real dossier base.
#include "BancEcritures.h"
#include "accounting/ecritures/U_ControlesEcriture.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "environments/U_DroitsFonction.h"
#include "core/U_EGestion.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

struct TCasMessage {
    const char* Nom;
    TErreurEcriture Code;
    const char* Texte;   // empty: no box
    QMessageBox::Icon Icone;
    bool Question;
};
KWE_CAS_NOMME(TCasMessage, Nom)

class MessageEcriture : public ::testing::TestWithParam<TCasMessage> {};

TEST_P(MessageEcriture, TexteEtGenre)
{
    const TCasMessage& c = GetParam();
    for (const char* bouton : {"Non", "Oui"}) {
        TErreurEcriture e = c.Code;
        kwetest::RepondeurBoites r{QString::fromLatin1(bouton)};
        AfficherErreurEcriture(e);
        if (!*c.Texte) {
            EXPECT_TRUE(r.Messages.isEmpty());
            EXPECT_EQ(e, c.Code);
            continue;
        }
        ASSERT_EQ(r.Messages.size(), 1);
        EXPECT_EQ(r.Messages[0], QString::fromUtf8(c.Texte));
        EXPECT_EQ(r.Icones[0], c.Icone);
        // Yes lets a question go on; a message keeps its code whatever is clicked.
        const bool oui = QLatin1String(bouton) == QLatin1String("Oui");
        EXPECT_EQ(e, c.Question && oui ? eeOk : c.Code) << bouton;
    }
}

constexpr auto W = QMessageBox::Warning;
const TCasMessage KCasMessages[] = {
    {"eeOk", eeOk, "", W, false},
    {"eeFichier", eeFichier, "Erreur lors de l'écriture sur disque !", QMessageBox::Critical, false},
    {"eeJnlACptC", eeJnlACptC, "Compte client dans un journal d'achat ! Etes-vous sûr ?", W, true},
    {"eeJnlVCptF", eeJnlVCptF, "Compte fournisseur dans un journal de vente ! Etes-vous sûr ?", W, true},
    {"eeJnlAFournCre0", eeJnlAFournCre0, "Journal d'achat avec crédit du compte fournisseur à 0 ! Etes-vous sûr ?", W, true},
    {"eeJnlTCltCre0", eeJnlTCltCre0, "Journal de trésorerie avec crédit du compte client à 0 ! Etes-vous sûr ?", W, true},
    {"eeJnlVCltDeb0", eeJnlVCltDeb0, "Journal de vente avec débit du compte client à 0 ! Etes-vous sûr ?", W, true},
    {"eeJnlTFournDeb0", eeJnlTFournDeb0, "Journal de trésorerie avec débit du compte fournisseur à 0 ! Etes-vous sûr ?", W, true},
    {"eeDebDifCre", eeDebDifCre, "Débit différent du crédit !", W, false},
    {"eeTVASupHT", eeTVASupHT, "TVA supérieure au hors taxe ! Etes-vous sûr ?", W, true},
    {"eeInfDateDebEx", eeInfDateDebEx, "La date du passage d'écriture ne peut pas être inférieure à la date de début d'exercice !", W, false},
    {"eeInfDateEdDef", eeInfDateEdDef, "La date de l'écriture ne peut être inférieure à la date d'édition définitive !", W, false},
    {"eeSupNp1", eeSupNp1, "Passage d'écriture supérieure à N+1 interdite !", W, false},
    {"eeSupN", eeSupN, "Passage d'écriture en N+1 ! Etes-vous sûr ?", W, true},
    {"eeDateIncorrecte", eeDateIncorrecte, "Date incorrecte !", W, false},
    {"eeEcritureVierge", eeEcritureVierge, "L'écriture ne comporte aucune ligne !", W, false},
    {"eeEcritureInexistante", eeEcritureInexistante, "", W, false},
    {"eeColInterdit", eeColInterdit, "Saisie d'un collectif interdite !", W, false},
    {"eeCptCodeNonTrouve", eeCptCodeNonTrouve, "Compte non créé !", W, false},
    {"eeEcritureBloquee", eeEcritureBloquee, "Ecriture bloquée !", W, false},
    {"eeJournalBloque", eeJournalBloque, "Journal bloqué !", W, false},
    {"eeEcritureVerrouillee", eeEcritureVerrouillee, "", W, false},
    {"eeEcritureValidee", eeEcritureValidee, "Ecriture validée !", W, false},
    {"eeCptSurpervise", eeCptSurpervise, "Compte supervisé mais collaborateur non superviseur!", W, false},
    {"eeCptInterdit", eeCptInterdit, "", W, false},
};
static_assert(std::size(KCasMessages) == eeCptInterdit + 1);

INSTANTIATE_TEST_SUITE_P(VingtCinqCodes, MessageEcriture, ::testing::ValuesIn(KCasMessages),
                         [](const auto& i) { return std::string(i.param.Nom); });

TEST(IgnorerSynchroEnLigne, SeulUnePieceEnLigneNonSupprimeeSuit)
{
    EXPECT_TRUE(IgnorerSynchroEnLigne(true, true));
    EXPECT_TRUE(IgnorerSynchroEnLigne(true, false));
    EXPECT_TRUE(IgnorerSynchroEnLigne(false, false));
    EXPECT_FALSE(IgnorerSynchroEnLigne(false, true));
}

TEST(BlocageJournal, BloqueJusquAuDernierJourInclus)
{
    TBancCompta banc;
    banc.OuvrirDossierCompta();
    TBancCompta::Executer(banc.BaseDossier(),
                          QStringLiteral("UPDATE JOURNAL SET JNL_DATE_BLOQ = DATESERIAL(2023, 12, 31) WHERE JNL_CODE = \"AC\""));
    EXPECT_EQ(DateBlocageJournal(QStringLiteral("AC")), EncodeDate(2023, 12, 31));
    EXPECT_TRUE(ControlerJournalBloque(QStringLiteral("AC"), 0, false, EncodeDate(2023, 12, 31)));
    EXPECT_FALSE(ControlerJournalBloque(QStringLiteral("AC"), 0, false, EncodeDate(2024, 1, 1)));
    const char* const operations[] = {"Saisie", "Modification", "Suppression"};
    for (int i = 0; i < 3; ++i) {
        kwetest::RepondeurBoites r;
        EXPECT_TRUE(ControlerJournalBloque(QStringLiteral("AC"), i, true, EncodeDate(2023, 6, 1)));
        ASSERT_EQ(r.Messages.size(), 1);
        EXPECT_EQ(r.Messages[0], QStringLiteral("%1 impossible !\r\nJournal bloqué jusqu'au %2.")
                                     .arg(QString::fromLatin1(operations[i]), DateToStr(EncodeDate(2023, 12, 31))));
    }
    // A journal whose code would break a pasted statement is simply not found.
    for (const QString& code : {QStringLiteral("ZZ"), QStringLiteral("AC\" OR \"1\"=\"1")}) {
        try {
            DateBlocageJournal(code);
            ADD_FAILURE() << "pas d'erreur pour " << code.toStdString();
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Journal \"%1\" non trouvé !").arg(code));
        }
    }
}

}  // namespace

namespace {

using namespace kwecompta;

// Year N from 01/03/2022 to 28/02/2023, final edition on 30/09/2022.
class ControlesDossier : public ::testing::Test {
protected:
    ControlesDossier() : FBanc(DescriptionComptaCabinetCycles(), DescriptionComptaDossierEcritures())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 9, 30)"));
    }
    void Sql(const QString& Texte) { TBancCompta::Executer(FBanc.BaseDossier(), Texte); }
    TBancCompta FBanc;
};

struct TCasDate {
    const char* Nom;
    uint16_t J, M, A;
    const char* Journal;
    bool EditionDefinitive;
    TErreurEcriture Attendu;
};
KWE_CAS_NOMME(TCasDate, Nom)

class DateEcriture : public ControlesDossier, public ::testing::WithParamInterface<TCasDate> {};

TEST_P(DateEcriture, PremierControleEnEchec)
{
    // AC locked until 31/01/2022 (before the year), VT until 31/12/2022 (inside it).
    Sql(QStringLiteral("UPDATE JOURNAL SET JNL_DATE_BLOQ = DATESERIAL(2022, 1, 31) WHERE JNL_CODE = \"AC\""));
    Sql(QStringLiteral("UPDATE JOURNAL SET JNL_DATE_BLOQ = DATESERIAL(2022, 12, 31) WHERE JNL_CODE = \"VT\""));
    const TCasDate& c = GetParam();
    EXPECT_EQ(ControlerDateEcriture(c.J, c.M, c.A, QString::fromLatin1(c.Journal), c.EditionDefinitive), c.Attendu);
}

const TCasDate KCasDates[] = {
    {"DateImpossible", 30, 2, 2023, "", true, eeDateIncorrecte},
    {"AvantExerciceSurJournalBloque", 15, 1, 2022, "AC", true, eeJournalBloque},
    {"AvantExerciceJournalLibre", 1, 2, 2022, "AC", true, eeInfDateDebEx},
    {"AvantExerciceSansJournal", 15, 1, 2022, "", true, eeInfDateDebEx},
    {"JourDeBlocage", 31, 12, 2022, "VT", true, eeJournalBloque},
    {"LendemainDuBlocage", 1, 1, 2023, "VT", true, eeOk},
    {"EditionDefinitive", 30, 9, 2022, "", true, eeInfDateEdDef},
    {"EditionDefinitiveNonControlee", 30, 9, 2022, "", false, eeOk},
    {"FinDeN", 28, 2, 2023, "", true, eeOk},
    {"DebutDeN1", 1, 3, 2023, "", true, eeSupN},
    {"FinDeN1Bissextile", 29, 2, 2024, "", true, eeSupN},
    {"AuDelaDeN1", 1, 3, 2024, "", true, eeSupNp1},
};

INSTANTIATE_TEST_SUITE_P(Ordre, DateEcriture, ::testing::ValuesIn(KCasDates),
                         [](const auto& i) { return std::string(i.param.Nom); });

TEST_F(ControlesDossier, EcritureBloqueeEtValidee)
{
    Sql(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_COL_BLOQUE) VALUES (1, 2022, 5, \"AC\", \"JM\")"));
    Sql(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_COL_BLOQUE) VALUES (2, 2022, 5, \"AC\", \"#PAS\")"));
    Sql(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_COL_BLOQUE, ECR_DATE_VAL, ECR_COL_VAL) "
                       "VALUES (3, 2022, 5, \"AC\", \"\", DATESERIAL(2022, 6, 1), \"AB\")"));
    Sql(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_COL_BLOQUE, ECR_DATE_VAL, ECR_COL_VAL) "
                       "VALUES (4, 2022, 5, \"AC\", \"\", DATESERIAL(2022, 6, 1), \"\")"));
    {
        kwetest::RepondeurBoites r;
        EXPECT_TRUE(ControlerEcritureBloquee(1, true));
        EXPECT_TRUE(ControlerEcritureBloquee(2, true));
        EXPECT_FALSE(ControlerEcritureBloquee(3, true));
        EXPECT_EQ(r.Messages, (QStringList{
                                  QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette écriture car elle a été "
                                                 "bloquée par le collaborateur JM !"),
                                  QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette écriture car elle a été bloquée !")}));
    }
    {
        kwetest::RepondeurBoites r;
        EXPECT_FALSE(ControlerEcritureValidee(1, true));
        EXPECT_TRUE(ControlerEcritureValidee(3, true));
        EXPECT_TRUE(ControlerEcritureValidee(4, true));
        EXPECT_TRUE(ControlerEcritureValidee(4, false));
        EXPECT_EQ(r.Messages, (QStringList{
                                  QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette écriture car elle a été "
                                                 "validée par le collaborateur AB !"),
                                  QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette écriture car elle a été validée !")}));
    }
    try {
        CollaborateurBlocage(99);
        ADD_FAILURE() << "pas d'erreur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ecriture 99 non trouvée !"));
    }
}

TEST_F(ControlesDossier, ComptesAvecEcrituresValideesOuHistorisees)
{
    Sql(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_DATE_VAL) VALUES (1, 2022, 5, \"AC\", DATESERIAL(2022, 6, 1))"));
    Sql(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE) VALUES (2, 2022, 5, \"AC\")"));
    Sql(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, CPT_CODE) VALUES (1, 1, \"401000\")"));
    Sql(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, CPT_CODE) VALUES (2, 2, \"512000\")"));
    Sql(QStringLiteral("INSERT INTO HISTO_ECRITURE (HE_CODE, HE_ANNEE, HE_MOIS) VALUES (7, 2021, 1)"));
    Sql(QStringLiteral("INSERT INTO HISTO_LIGNE_ECRITURE (HLE_CODE, HE_CODE, CPT_CODE) VALUES (1, 7, \"512000\")"));
    EXPECT_TRUE(CompteAvecEcrituresValidees(QStringLiteral("401000")));
    EXPECT_FALSE(CompteAvecEcrituresValidees(QStringLiteral("512000")));
    // A code that would widen a pasted statement matches nothing.
    EXPECT_FALSE(CompteAvecEcrituresValidees(QStringLiteral("X\") OR (\"1\" = \"1")));
    EXPECT_TRUE(CompteAvecEcrituresHistorisees(QStringLiteral("512000")));
    EXPECT_FALSE(CompteAvecEcrituresHistorisees(QStringLiteral("401000")));
    EXPECT_FALSE(CompteAvecEcrituresHistorisees(QStringLiteral("X\") OR (\"1\" = \"1")));
}

TEST_F(ControlesDossier, CompteSupervise)
{
    // Entry 1 touches 120000 (supervised in N by SUP1), entry 2 only 121000; entry 3 is after the
    // review date (31/12/2023), entry 4 in N+1 on 120000 (supervised for N only).
    Sql(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE) VALUES (1, 2022, 5, \"AC\")"));
    Sql(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE) VALUES (2, 2022, 5, \"AC\")"));
    Sql(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE) VALUES (3, 2024, 1, \"AC\")"));
    Sql(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE) VALUES (4, 2023, 5, \"AC\")"));
    int le = 0;
    for (const auto& [ecr, cpt] : std::vector<std::pair<int, const char*>>{
             {1, "121000"}, {1, "120000"}, {2, "121000"}, {3, "120000"}, {4, "120000"}})
        Sql(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_ORDRE, CPT_CODE) VALUES (%1, %2, %1, \"%3\")")
                .arg(++le).arg(ecr).arg(QString::fromLatin1(cpt)));
    // Supervised entry (the fixture's firm setting) lets every change through.
    DataModuleBDDCompta()->OuvrirCommun(false);
    EXPECT_FALSE(ControlerCompteSupervise(1, false));
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_SAISIE_SUPERV = \"N\""));
    kwetest::RepondeurBoites r;
    EXPECT_TRUE(ControlerCompteSupervise(1, true));
    EXPECT_FALSE(ControlerCompteSupervise(2, true));
    EXPECT_FALSE(ControlerCompteSupervise(3, true));
    EXPECT_FALSE(ControlerCompteSupervise(4, true));
    EXPECT_EQ(r.Messages, QStringList{QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette écriture car un compte a "
                                                     "été supervisé !")});
}

TEST_F(ControlesDossier, LeDroitDeSuperviserLaisseToutPasserSansLireLaBalance)
{
    // Entry 1 touches 120000, supervised in N; supervised entry is off for the dossier.
    Sql(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE) VALUES (1, 2022, 5, \"AC\")"));
    Sql(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_ORDRE, CPT_CODE) VALUES (1, 1, 1, \"120000\")"));
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_SAISIE_SUPERV = \"N\""));
    DataModuleBDDCompta()->OuvrirCommun(false);
    ASSERT_TRUE(ControlerCompteSupervise(1, false));
    // The function "RSUP" known to the firm, which keeps no collaborators: everybody holds it.
    TKWEDataBase* commun = DataModuleBDDCommun()->DatabaseC_COMMUN();
    KWEBdd::CreerRequete(commun, QStringLiteral("INSERT INTO FONCTION (FONC_CODE, FONC_LIB) VALUES (\"RSUP\", \"Superviser\")"),
                         false)->ExecSQL();
    KWEBdd::CreerRequete(commun, QStringLiteral("DELETE * FROM COLLABORATEUR"), false)->ExecSQL();
    DataModuleBDDCommun()->ChargerSecuritesEnMemoire();
    ASSERT_TRUE(AccesFonction(CodeCollaborateurEnCours(), QStringLiteral("RSUP"), CodeDossierEnCours()));
    kwetest::RepondeurBoites r;
    EXPECT_FALSE(ControlerCompteSupervise(1, true));
    // Nothing is read: neither the entry (an unknown one raises otherwise) nor the balance.
    DataModuleBDDCompta()->TableBALANCEBrute()->Close();
    EXPECT_FALSE(ControlerCompteSupervise(99, true));
    EXPECT_FALSE(DataModuleBDDCompta()->TableBALANCEBrute()->Active());
    EXPECT_TRUE(r.Messages.isEmpty());
}

TEST_F(ControlesDossier, SuppressionSuivieParLaCopieEnLigne)
{
    // The online copy not connected: the dossier is not published.
    EXPECT_TRUE(IgnorerSynchroSuppression(5));
    EXPECT_FALSE(EcritureExisteEnLigne(5));
    kwebases::TDescriptionBase copie;
    copie.Nom = QStringLiteral("D_COMPTA_WEB");
    copie.Tables = {{QStringLiteral("synchro_enreg"), QStringLiteral("the web operations"), QStringLiteral("se_code"),
                     QStringLiteral("se_code:L se_fonc_code:T4 se_commentaire:T50")},
                    {QStringLiteral("ECRITURE"), QStringLiteral("the online entries"), QStringLiteral("ECR_CODE"),
                     QStringLiteral("ECR_CODE:L ECR_CODE_MDB:L")}};
    copie.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 1}, {QStringLiteral("ECR_CODE_MDB"), 5}}));
    copie.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 2}, {QStringLiteral("ECR_CODE_MDB"), 7}}));
    copie.Lignes.push_back(Ligne(QStringLiteral("synchro_enreg"), {{QStringLiteral("se_code"), 1},
                                                                   {QStringLiteral("se_fonc_code"), QStringLiteral("CCOR")},
                                                                   {QStringLiteral("se_commentaire"), QStringLiteral("7")}}));
    copie.Lignes.push_back(Ligne(QStringLiteral("synchro_enreg"), {{QStringLiteral("se_code"), 2},
                                                                   {QStringLiteral("se_fonc_code"), QStringLiteral("CSAI")},
                                                                   {QStringLiteral("se_commentaire"), QStringLiteral("5")}}));
    kwebases::TBaseConstruite web(copie, kwebases::TMoteurBase::SQLite, FBanc.Racine());
    web.Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_WEB"));
    // Connected but published in batches: the deletion is not followed now.
    EXPECT_TRUE(IgnorerSynchroSuppression(5));
    EXPECT_TRUE(EcritureExisteEnLigne(5));
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
    DataModuleBDDCompta()->TablePARAMETRE()->Close();
    DataModuleBDDCompta()->TablePARAMETRE()->Open();
    EXPECT_FALSE(IgnorerSynchroSuppression(5));   // online, no correction waits
    EXPECT_TRUE(IgnorerSynchroSuppression(6));    // not online
    EXPECT_TRUE(IgnorerSynchroSuppression(7));    // a correction of it waits
    EXPECT_TRUE(CorrectionWebEnAttente(7));
    EXPECT_FALSE(CorrectionWebEnAttente(5));
    DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
}

}  // namespace
