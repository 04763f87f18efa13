// The memory entry builder's statements for the online copy of a published dossier (values and
// placeholders typed beside the text, run here on the private MariaDB with the placeholders
// filled as a synchroniser would) and the copy of a stored entry into it.
#include "BancGenererEcritureLocale.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace kwecompta;

// Gives the entry -4 the stored code 17 when it is synchronised.
struct TSynchroCode17 : ISynchroniserEcritureLocale {
    // Does no work: the tests run the queued statements themselves through the fixture's Executer,
    // with codes of their choosing.
    void Executer() override {}
    TAvancementSynchro ObtenirAvancementSynchro() override { return {}; }
    // Stands in for the code a real store would give. An entry built as -4 becomes 17 after
    // Synchroniser and AttendreSynchroEcriture; other codes, and line codes, come back unchanged.
    int ObtenirEcrCodeDistant(int EcrCode) override { return EcrCode == -4 ? 17 : EcrCode; }
    int ObtenirLeCodeDistant(int LeCode) override { return LeCode; }
    void AttendreFin() override {}
};

// Each table is given by name, label, key and a blank-separated list of column:type pairs. In
// tache, ta_code is typed L while TA_CODE in the dossier's TACHE is typed A, because the copy has
// to accept the code the dossier's task already has. A column the builder's statements name must
// be listed here, or running them on the copy fails.
TDescriptionBase DescriptionCopie()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    d.Tables = {
        {QStringLiteral("ecriture"), QStringLiteral("the online entries"), QStringLiteral("ecr_code"),
         QStringLiteral("ecr_code:A ecr_annee:L ecr_mois:L ecr_mon:T1 ecr_ext:L ecr_ref:T20 jnl_code:T4 ecr_ged:T50 "
                        "ecr_code_mdb:L ecr_code_temp:L ecr_brivola:D ecr_threadid:L ecr_url:T255")},
        {QStringLiteral("ligne_ecriture"), QStringLiteral("the online lines"), QStringLiteral("le_code"),
         QStringLiteral("le_code:A ecr_code:L le_jour:L le_piece:T16 le_lib:T50 le_let:T4 le_letp1:L le_anc:D "
                        "le_rapp:D le_deb_org:C le_cre_org:C le_deb_piv:C le_cre_piv:C le_val_ecr:L le_folio:L "
                        "le_bqe_dossier:L le_bqe_tiers:L le_regl:T1 le_ordre:L le_qte:C un_code:T5 le_cpt_trf:T13 "
                        "cpt_code:T13 tva_code:T5 le_ged:T50 le_let_partiel:L le_qte2:C un_code2:T5 le_facture:T16 "
                        "le_code_mdb:L le_url:T255")},
        {QStringLiteral("compte"), QStringLiteral("the online accounts"), QStringLiteral("cpt_code"),
         QStringLiteral("cpt_code:T13 cpt_categ:T1 cpt_lib:T50 cpt_lettrable:T1 cpt_jnl_centr:T4 cpt_col:L cpt_act:T1 "
                        "tva_code:T5 cpt_compte_ref:T13 cpt_ecr_type:T1 cpt_ht_auto:L cpt_ana:T1 cr_code:T10 "
                        "cpt_intra_comm:L")},
        {QStringLiteral("journal"), QStringLiteral("the online journals"), QStringLiteral("jnl_code"),
         QStringLiteral("jnl_code:T4 jnl_lib:T50")},
        {QStringLiteral("synchro_enreg"), QStringLiteral("the web changes"), QStringLiteral("se_code"),
         QStringLiteral("se_code:A se_fonc_code:T10 se_commentaire:T50")},
        {QStringLiteral("tache"), QStringLiteral("the online tasks"), QStringLiteral("ta_code"),
         QStringLiteral("ta_code:L ta_date_creation:D ta_sujet:T100 ta_note:T255 ta_termine:L ta_avancement:L "
                        "ta_categorie:T50 ecr_code:L")}};
    // OD is the journal Init uses, and the copy of a stored entry is refused when the copy lacks
    // it. The other tables start empty, so a test that counts rows counts what its own statements
    // added plus the rows it gave to Publier.
    d.Lignes.push_back(Ligne(QStringLiteral("journal"), {{QStringLiteral("jnl_code"), QStringLiteral("OD")},
                                                         {QStringLiteral("jnl_lib"), QStringLiteral("Divers")}}));
    return d;
}

// The shared dossier description has TACHE added because CopierDansBrivola writes a task there
// when the entry is lettered.
TDescriptionBase DescriptionDossier()
{
    TDescriptionBase d = DescriptionComptaDossierEcrituresLocales();
    d.Tables.push_back({QStringLiteral("TACHE"), QStringLiteral("the dossier's tasks"), QStringLiteral("TA_CODE"),
                        QStringLiteral("TA_CODE:A TA_DATE_CREATION:D TA_SUJET:T100 TA_NOTE:M TA_TERMINE:B "
                                       "TA_AVANCEMENT:L TA_CATEGORIE:T50 ECR_CODE:L")});
    return d;
}

class CopieEcritureEnLigne : public ::testing::Test {
protected:
    // The order matters: the dossier is opened, its year and parameters set and the module's
    // tables opened before the builder is created, since the builder works on that shared state.
    CopieEcritureEnLigne() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossier())
    {
        FBanc.OuvrirDossierCompta();
        // The year runs from 1 March 2022 to 28 February 2023, so the entry of June 2022 made by
        // Init falls inside it. PAR_ED_DEF below is set to 28 February 2022, the day before the
        // year starts.
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
        G = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
        // The error callback is left empty, so a test learns of a refusal from the returned
        // TErreurEcriture, which it compares with eeOk.
        G->SetMethodeErreurEcriture([](TErreurEcriture&) {});
        // The call returns the factory that was in place. It is kept so that the destructor can
        // put it back; otherwise later tests in the same process would also get TSynchroCode17.
        FAncienne = DefinirFabriqueSynchroniserEcritureLocale(
            [](const TRemiseSynchroEcritureLocale&) { return std::make_unique<TSynchroCode17>(); });
    }
    ~CopieEcritureEnLigne() override
    {
        // The builder goes first, while the test's factory, the copy and the dossier still exist;
        // the former factory is restored after it.
        G.reset();
        DefinirFabriqueSynchroniserEcritureLocale(FAncienne);
    }
    // The online copy on the private MariaDB, with the rows given; the dossier published.
    void Publier(const kwetest::TServeurMariaDB& Serveur, std::vector<TLigneBase> Lignes = {})
    {
        TDescriptionBase d = DescriptionCopie();
        for (TLigneBase& l : Lignes)
            d.Lignes.push_back(std::move(l));
        FCopie.emplace(d, kwebases::TMoteurBase::MariaDB, FBanc.Racine(), Serveur);
        FCopie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        // The UPDATE above goes straight to the base, past the module's open table. Closing and
        // reopening that table makes it read the new publication mode before DossierPublieWeb is
        // asked.
        TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE();
        p->Close();
        p->Open();
        ASSERT_TRUE(DossierPublieWeb(false));
    }
    // Starts an entry for June 2022 in journal OD with the reference R1. The tests rely on it
    // getting the provisional code -4.
    TErreurEcriture Init() { return G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false,
                                                    QStringLiteral("R1"), QString(), TEcrStatut::tesDefaut, 0, 0); }
    // Adds a line on day 10 with whole amounts. Only the account, the amounts, the label and the
    // lettering vary, so a test shows just what it depends on.
    TErreurEcriture AjouterL(const char* Cpt, int Deb, int Cre, const QString& Lib = QStringLiteral("Libellé"),
                             const QString& Let = QString())
    {
        return G->AjouterLigne(10, QStringLiteral("P1"), QString(), Lib, Let, false, 0, 0, Currency(Deb), Currency(Cre),
                               QString::fromLatin1(Cpt), 0, 0, 0, 0, QLatin1Char('R'), QString(), Currency(), QString(),
                               QString(), QString(), 1, 0, QString(), false, QString(), QString(), Currency(), QString(),
                               0, QString(), 0);
    }
    // Runs a queued statement on the copy, each placeholder filled as a synchroniser would.
    void Executer(const TRequeteSelvo& R, int EcrCode, int LeCode)
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), R.Texte(), false);
        R.AffecterParametres(q->Params(), [&](TMarqueurSelvo M, int) {
            return M == tmsCodeEcriture ? EcrCode : M == tmsCodeLigne ? LeCode : 1;
        });
        q->ExecSQL();
    }
    // Returns the first column of the first row as text, so numbers are compared as strings such
    // as "1". The "<aucune>" result tells a missing row from an empty value. Further rows go
    // unseen, which is why tests count the rows as well.
    QString LireCopie(const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Sql);
        return q->Eof() ? QStringLiteral("<aucune>") : q->Fields().Fields(0)->AsString();
    }
    // Checks both the kind of placeholder and the local code it holds, which is what a
    // synchroniser needs to find the final code. If the name is unknown, the ASSERT leaves this
    // helper before the null pointer is read, but the calling test goes on.
    static void ExpectMarqueur(const TRequeteSelvo& R, const char* Nom, TMarqueurSelvo M, int Code)
    {
        const TValeurSelvo* v = R.Valeur(QString::fromLatin1(Nom));
        ASSERT_NE(v, nullptr) << Nom;
        EXPECT_EQ(v->Marqueur, M) << Nom;
        EXPECT_EQ(v->Code, Code) << Nom;
    }
    // Members are destroyed in reverse order, so the bench outlives the copy built under its root
    // folder. FCopie is optional because the copy exists only once Publier has run.
    TBancCompta FBanc;
    std::optional<kwebases::TBaseConstruite> FCopie;
    std::unique_ptr<TGenererEcritureLocale> G;
    TFabriqueSynchroniserEcritureLocale FAncienne;
};

TEST_F(CopieEcritureEnLigne, NouvelleEcritureMarqueursDeLEcritureEtDeLaLigne)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(G->EcritureSelvoASynchro().size(), 1u);
    // This refers to an element of the queue, while l below refers to a whole queue. The element
    // is read before AjouterGEDEcriture appends to the same queue, which could move it.
    const TEcritureSelvo& e = G->EcritureSelvoASynchro()[0];
    EXPECT_EQ(e.ECR_CODE, -4);
    EXPECT_TRUE(e.Requete.Texte().startsWith(QStringLiteral("INSERT INTO ECRITURE")));
    EXPECT_EQ(e.Requete.Valeur(QStringLiteral("ECR_BRIVOLA")), nullptr);   // not in client access
    ExpectMarqueur(e.Requete, "ECR_CODE_MDB", tmsCodeEcriture, -4);
    ExpectMarqueur(e.Requete, "ECR_THREADID", tmsThread, 0);
    // The provisional code is sent as a plain value, not a placeholder, so it survives
    // synchronisation: TextesIntactsSurLaCopie reads back -4 here while ECR_CODE_MDB holds 500.
    EXPECT_EQ(e.Requete.Valeur(QStringLiteral("ECR_CODE_TEMP"))->Valeur.AsInteger(), -4);
    EXPECT_TRUE(G->EcrBrivolaExiste());

    ASSERT_EQ(AjouterL("607000", 10, 0), eeOk);
    const auto& l = G->LigneEcritureSelvoASynchro();
    // One added line queues two statements, the UPDATE before the INSERT. Together they can be run
    // again without adding a second row, the INSERT being given the line's code once more as
    // LE_CODE_MDB_EXISTANT.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_TRUE(l[0].Requete.Texte().startsWith(QStringLiteral("UPDATE LIGNE_ECRITURE")));
    EXPECT_TRUE(l[1].Requete.Texte().startsWith(QStringLiteral("INSERT INTO LIGNE_ECRITURE")));
    for (const TLigneEcritureSelvo& s : l) {
        EXPECT_EQ(s.ECR_CODE, -4);
        ExpectMarqueur(s.Requete, "LE_CODE_MDB", tmsCodeLigne, -4);
    }
    ExpectMarqueur(l[1].Requete, "ECR_CODE", tmsCodeEcriture, -4);
    ExpectMarqueur(l[1].Requete, "LE_CODE_MDB_EXISTANT", tmsCodeLigne, -4);
    EXPECT_EQ(l[1].Requete.Valeur(QStringLiteral("LE_DEB_PIV"))->Valeur.AsCurrency(), Currency(10));

    // Attachments: the entry's under its code, the line's under its entry.
    G->AjouterGEDEcriture(QStringLiteral("GED;12"), -4, true);
    ExpectMarqueur(G->EcritureSelvoASynchro().back().Requete, "CODE", tmsCodeEcriture, -4);
    G->AjouterUrlLigneEcriture(QStringLiteral("http://x/\"a\""), -4, true);
    EXPECT_EQ(G->LigneEcritureSelvoASynchro().back().ECR_CODE, -4);
    ExpectMarqueur(G->LigneEcritureSelvoASynchro().back().Requete, "CODE", tmsCodeLigne, -4);
}

TEST_F(CopieEcritureEnLigne, CompteGardeUneFois)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("607000", 10, 0), eeOk);
    ASSERT_EQ(AjouterL("607000", 5, 0), eeOk);
    ASSERT_EQ(AjouterL("401100", 0, 15), eeOk);
    // Account statements are kept by account code, so three lines on two accounts give two of
    // them. Line statements are not merged: three lines at two each make six.
    EXPECT_EQ(G->CompteSelvo().size(), 2u);
    EXPECT_EQ(G->LigneEcritureSelvoASynchro().size(), 6u);
    // Run twice, the account is on the copy once.
    for (int i = 0; i < 2; ++i)
        Executer(G->CompteSelvo().at(QStringLiteral("607000")), 0, 0);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM compte WHERE cpt_code = '607000'")), QStringLiteral("1"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT cpt_act FROM compte")), QStringLiteral("N"));
}

// A line of an entry the synchroniser has stored carries the copy's own entry code as a value.
TEST_F(CopieEcritureEnLigne, LigneDUneEcritureStockeeCodeDeLaCopie)
{
    KWE_EXIGER_MARIADB(serveur);
    // The row is on the copy before Init, with ecr_code_mdb equal to the provisional code -4. Init
    // finds it and takes 70 as ECR_CODE_MYSQL.
    Publier(serveur, {Ligne(QStringLiteral("ecriture"), {{QStringLiteral("ecr_code"), 70}, {QStringLiteral("ecr_code_mdb"), -4}})});
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(G->Ecriture().ECR_CODE_MYSQL, 70);
    G->Synchroniser(false, -4);
    G->AttendreSynchroEcriture();
    ASSERT_EQ(G->Ecriture().ECR_CODE, 17);
    // Drops what was queued so far, so that l[1] is the INSERT of the line added after the entry
    // received code 17.
    G->LigneEcritureSelvoASynchro().clear();
    ASSERT_EQ(AjouterL("607000", 10, 0), eeOk);
    const auto& l = G->LigneEcritureSelvoASynchro();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].ECR_CODE, 70);
    const TValeurSelvo* ecr = l[1].Requete.Valeur(QStringLiteral("ECR_CODE"));
    ASSERT_NE(ecr, nullptr);
    // No placeholder is needed: the copy's code for the entry is already known, so 70 is sent
    // directly, neither 17 nor -4.
    EXPECT_EQ(ecr->Marqueur, tmsAucun);
    EXPECT_EQ(ecr->Valeur.AsInteger(), 70);
}

// Apostrophes, a backslash and a marker-looking text in the label, a double quote in a link,
// reach MariaDB as they were typed (the label's double quotes are blanked before, as for every
// line); the line statements run again update the one line.
TEST_F(CopieEcritureEnLigne, TextesIntactsSurLaCopie)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    ASSERT_EQ(Init(), eeOk);
    const QString lib = QStringLiteral("Fact. l'été d'O'Neil ;°£;-4;°£; ;§§; \\");
    // The link closes a quote and carries a whole statement. Bound as a value it remains text;
    // pasted into the SQL it would break the statement or remove the table read below.
    const QString url = QStringLiteral("http://h/\"a\"'); DROP TABLE ecriture; --");
    ASSERT_EQ(AjouterL("607000", 10, 0, lib, QStringLiteral("A'")), eeOk);
    G->AjouterUrlLigneEcriture(url, -4, true);
    for (const TEcritureSelvo& s : G->EcritureSelvoASynchro())
        Executer(s.Requete, 500, 900);
    for (int i = 0; i < 2; ++i)
        for (const TLigneEcritureSelvo& s : G->LigneEcritureSelvoASynchro())
            Executer(s.Requete, 500, 900);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture")), QStringLiteral("1"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT le_lib FROM ligne_ecriture WHERE le_code_mdb = 900")), lib);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT le_let FROM ligne_ecriture")), QStringLiteral("A'"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT le_url FROM ligne_ecriture")), url);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT ecr_code FROM ligne_ecriture")), QStringLiteral("500"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT ecr_ref FROM ecriture WHERE ecr_code_mdb = 500")), QStringLiteral("R1"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT ecr_code_temp FROM ecriture")), QStringLiteral("-4"));
}

// ---- Copy of a stored entry ----

struct TCasRefus {
    const char* Nom;
    // When false, Publier is not called and the two flags about the copy have no effect.
    bool Publie;
    bool Stockee;         // the entry has its stored code (17)
    bool DejaSurCopie;    // the copy has an entry for code 17
    // When false, the copy's journal table is emptied after publishing, which removes OD.
    bool JournalSurCopie;
    // Follows the common prefix "Copie d'écriture impossible. " in the expected message, and is
    // read as UTF-8.
    const char* Raison;
};
KWE_CAS_NOMME(TCasRefus, Nom)

class CopieRefusee : public CopieEcritureEnLigne, public ::testing::WithParamInterface<TCasRefus> {};

// Each case must throw EGestion with its own reason and leave the three queues empty. Another
// exception type is not caught here and fails the test.
TEST_P(CopieRefusee, RienNEstPrepare)
{
    KWE_EXIGER_MARIADB(serveur);
    const TCasRefus& c = GetParam();
    // Built while the dossier is not published: nothing is queued for the copy.
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("607000", 10, 0), eeOk);
    ASSERT_EQ(AjouterL("401100", 0, 10), eeOk);
    if (c.Stockee) {
        G->Synchroniser(false, -4);
        G->AttendreSynchroEcriture();
    }
    if (c.Publie) {
        std::vector<TLigneBase> lignes;
        if (c.DejaSurCopie)
            lignes.push_back(Ligne(QStringLiteral("ecriture"), {{QStringLiteral("ecr_code"), 3}, {QStringLiteral("ecr_code_mdb"), 17}}));
        Publier(serveur, std::move(lignes));
        if (!c.JournalSurCopie)
            TBancCompta::Executer(*FCopie, QStringLiteral("DELETE FROM journal"));
    }
    try {
        G->CopierDansBrivola();
        ADD_FAILURE() << "aucune exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Copie d'écriture impossible. ") + QString::fromUtf8(c.Raison));
    }
    EXPECT_TRUE(G->EcritureSelvoASynchro().empty());
    EXPECT_TRUE(G->LigneEcritureSelvoASynchro().empty());
    EXPECT_TRUE(G->CompteSelvo().empty());
}

// Each row breaks one condition and meets the others that apply, so the message identifies the
// check that refused.
const TCasRefus KCasRefus[] = {
    {"DossierNonPublie", false, true, false, true,
     "Pas de connexion au dossier Norvik ou Dossier publié avec une date arrêtée (mode photo) !"},
    {"EcritureNonChargee", true, false, false, true, "Ecriture non chargée !"},
    {"DejaSurLaCopie", true, true, true, true, "Ecriture déjà présente dans Brivola !"},
    {"JournalAbsentDeLaCopie", true, true, false, false, "Journal Brivola introuvable !"},
};
INSTANTIATE_TEST_SUITE_P(Locale, CopieRefusee, ::testing::ValuesIn(KCasRefus), kwetest::NomDuCas());

TEST_F(CopieEcritureEnLigne, CopieDUneEcritureLettree)
{
    KWE_EXIGER_MARIADB(serveur);
    // The entry is built and stored before Publier, so the queues are still empty and the counts
    // below cover only what CopierDansBrivola prepared.
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("607000", 10, 0), eeOk);
    ASSERT_EQ(AjouterL("401100", 0, 10, QStringLiteral("Fournisseur"), QStringLiteral("AB")), eeOk);
    G->Synchroniser(false, -4);
    G->AttendreSynchroEcriture();
    Publier(serveur);
    G->CopierDansBrivola();
    EXPECT_TRUE(G->EcrBrivolaExiste());
    ASSERT_EQ(G->EcritureSelvoASynchro().size(), 1u);
    const TRequeteSelvo& e = G->EcritureSelvoASynchro()[0].Requete;
    // A copied entry carries ECR_BRIVOLA, unlike the new entry in the first test, and its
    // placeholder holds the stored code 17 instead of -4.
    ASSERT_NE(e.Valeur(QStringLiteral("ECR_BRIVOLA")), nullptr);
    ExpectMarqueur(e, "ECR_CODE_MDB", tmsCodeEcriture, 17);
    EXPECT_EQ(G->CompteSelvo().size(), 2u);
    const auto& l = G->LigneEcritureSelvoASynchro();
    // Two lines give four statements, so l[3] is the INSERT of the second line, the credit of 10
    // on 401100 lettered AB.
    ASSERT_EQ(l.size(), 4u);
    // The lettered line reaches the copy without its lettering.
    EXPECT_EQ(l[3].Requete.Valeur(QStringLiteral("LE_LET"))->Valeur.AsString(), QString());
    EXPECT_EQ(l[3].Requete.Valeur(QStringLiteral("LE_CRE_PIV"))->Valeur.AsCurrency(), Currency(10));
    // The task, in the dossier and on the copy under the same code.
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                  QStringLiteral("SELECT TA_CODE, TA_SUJET, TA_NOTE, ECR_CODE FROM TACHE"));
    ASSERT_FALSE(q->Eof());
    const QString note = QStringLiteral("La suppression de cette écriture Brivola a été refusée par le cabinet. Veuillez "
                                        "vérifier le lettrage.");
    EXPECT_EQ(q->FieldByName(QStringLiteral("TA_SUJET"))->AsString(), QStringLiteral("Annulation de suppression."));
    EXPECT_EQ(q->FieldByName(QStringLiteral("TA_NOTE"))->AsString(), note);
    EXPECT_EQ(q->FieldByName(QStringLiteral("ECR_CODE"))->AsInteger(), 17);
    const QString code = q->FieldByName(QStringLiteral("TA_CODE"))->AsString();
    // No queued statement has been run in this test, so CopierDansBrivola itself wrote the task to
    // both bases, with the dossier's code reused on the copy.
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT ta_code FROM tache")), code);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT ta_note FROM tache")), note);
    // Asked again, the entry is on the copy now.
    EXPECT_THROW(G->CopierDansBrivola(), EGestion);
}

}  // namespace
