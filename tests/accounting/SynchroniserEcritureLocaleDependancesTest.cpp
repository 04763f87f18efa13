// The synchroniser's steps for what hangs on the lines, on a real dossier base: due dates replaced
// line by line and read back under their real codes, analytic lines, VAT splits of both kinds,
// the review's analytic sections removed, the balance movements applied on the run's connection.
#include "BancGenererEcritureLocale.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_SynchroniserEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// The synchroniser on the test's dossier base.
class TSynchroDependances : public TSynchroniserEcritureLocale {
public:
    TSynchroDependances(const TRemiseSynchroEcritureLocale& R, const kwebases::TBaseConstruite& Base)
        : TSynchroniserEcritureLocale(R), FBase(Base)
    {
        NbEssaisRelecture = 4;
        DelaiRelectureMs = 20;
    }
    void LierBaseSynchro(TKWEDataBase& Base) override { FBase.Lier(Base, Base.DatabaseName()); }
    void LierBaseSynchroSelvo(TKWEDataBase& Base) override
    {
        ASSERT_NE(Copie, nullptr);
        Copie->Lier(Base, Base.DatabaseName());
    }
    void LierBaseSynchroRevision(TKWEDataBase& Base) override
    {
        ++NbConnexionsRevision;
        ASSERT_NE(Revision, nullptr);
        Revision->Lier(Base, Base.DatabaseName());
    }
    const kwebases::TBaseConstruite* Revision = nullptr;
    const kwebases::TBaseConstruite* Copie = nullptr;
    int NbConnexionsRevision = 0;

private:
    const kwebases::TBaseConstruite& FBase;
};

// Stored line 20 of entry 2 has an old due date and old VAT splits of both kinds; the review
// holds sections A/B/C and A/B/D.
TDescriptionBase DossierDependances()
{
    TDescriptionBase d = DescriptionComptaDossierEcrituresLocales();
    d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 2},
                                                          {QStringLiteral("ECR_ANNEE"), 2022},
                                                          {QStringLiteral("ECR_MOIS"), 6},
                                                          {QStringLiteral("ECR_MON"), QStringLiteral("E")},
                                                          {QStringLiteral("JNL_CODE"), QStringLiteral("OD")}}));
    for (const auto& [code, cpt, deb, cre] : {std::tuple{20, "F0001", 0, 40}, std::tuple{21, "607000", 40, 0}})
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"),
                                 {{QStringLiteral("LE_CODE"), code}, {QStringLiteral("ECR_CODE"), 2},
                                  {QStringLiteral("LE_JOUR"), 5}, {QStringLiteral("LE_ORDRE"), code - 20},
                                  {QStringLiteral("CPT_CODE"), QString::fromLatin1(cpt)},
                                  {QStringLiteral("LE_DEB_ORG"), deb}, {QStringLiteral("LE_CRE_ORG"), cre},
                                  {QStringLiteral("LE_DEB_PIV"), deb}, {QStringLiteral("LE_CRE_PIV"), cre},
                                  {QStringLiteral("LE_TAUX"), 1}, {QStringLiteral("LE_CONV"), false}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ECHEANCE"), {{QStringLiteral("LE_CODE"), 20},
                                                          {QStringLiteral("ECH_DATE"), kwebases::details::J(1, 7, 2022)},
                                                          {QStringLiteral("ECH_MONTANT"), 40}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ANALYTIQUE"), {{QStringLiteral("LE_CODE"), 20},
                                                            {QStringLiteral("ANA_N1"), QStringLiteral("ANCIEN")},
                                                            {QStringLiteral("ANA_CRE_ORG"), 40}}));
    d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_TVA_ENCAISSEMENT"),
                             {{QStringLiteral("LTE_OP"), QStringLiteral("ANCIEN")}, {QStringLiteral("LE_CODE"), 20}}));
    d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_TVA_DECAISSEMENT"),
                             {{QStringLiteral("LTD_OP"), QStringLiteral("ANCIEN")}, {QStringLiteral("LE_CODE"), 20}}));
    for (const char* n3 : {"C", "D"})
        d.Lignes.push_back(Ligne(QStringLiteral("SECTION_ANA_REV"), {{QStringLiteral("SECR_N1"), QStringLiteral("A")},
                                                                     {QStringLiteral("SECR_N2"), QStringLiteral("B")},
                                                                     {QStringLiteral("SECR_N3"), QString::fromLatin1(n3)}}));
    return d;
}

class SynchroDependances : public ::testing::Test {
protected:
    explicit SynchroDependances(kwebases::TMoteurBase Moteur = kwebases::TMoteurBase::Jet)
        : FBanc(DescriptionComptaCabinetEcrituresLocales(), DossierDependances(), Moteur)
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
        FAncienne = DefinirFabriqueSynchroniserEcritureLocale([this](const TRemiseSynchroEcritureLocale& R) {
            auto s = std::make_unique<TSynchroDependances>(R, FBanc.BaseDossier());
            s->Revision = Revision.get();
            s->Copie = Copie.get();
            Synchro = s.get();
            return s;
        });
        G = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
        G->SetMethodeErreurEcriture([](TErreurEcriture& e) {
            if (e == eeSupN)
                e = eeOk;
        });
    }
    ~SynchroDependances() override
    {
        G.reset();
        DefinirFabriqueSynchroniserEcritureLocale(FAncienne);
    }
    // A new entry: line -4 on supplier F0001 credit 30, line -5 on 607000 debit 30.
    void NouvelleEcriture()
    {
        ASSERT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        for (const auto& [cpt, deb, cre] : {std::tuple{"F0001", 0, 30}, std::tuple{"607000", 30, 0}})
            ASSERT_EQ(G->_AjouterLigne(5, QString(), QString(), QStringLiteral("Achat"), Currency(deb), Currency(cre),
                                       QString::fromLatin1(cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                       QString(), QString(), false, Currency(), QString(), QString()),
                      eeOk);
        ASSERT_EQ(G->Valider(false), eeOk);
    }
    QStringList Rangees(const QString& Sql) const
    {
        auto b = FBanc.BaseDossier().Ouvrir(QStringLiteral("DB_BANC_LECTURE"));
        auto q = KWEBdd::CreerRequete(b.get(), Sql);
        QStringList r;
        for (; !q->Eof(); q->Next()) {
            QStringList l;
            for (int i = 0; i < q->FieldCount(); ++i)
                l << q->Fields()[i]->AsString();
            r << l.join(QLatin1Char(' '));
        }
        return r;
    }
    void Synchroniser(int EcrCode)
    {
        try {
            G->Synchroniser(false, EcrCode);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "run failed: " << e.what() << " " << Boites.Messages.join(QLatin1Char('|')).toStdString();
        }
    }
    // The review base with periodic charges and securities pointing at lines 20, -4 and 99.
    void AvecRevision()
    {
        TDescriptionBase d;
        d.Nom = QStringLiteral("D_REVISION");
        d.Tables.push_back({QStringLiteral("CHARGE_PERIODIQUE"), QStringLiteral("the periodic charges"),
                            QStringLiteral("CP_CODE"), QStringLiteral("CP_CODE:A LE_CODE:L")});
        d.Tables.push_back({QStringLiteral("LIGNE_VMP"), QStringLiteral("the securities lines"), QStringLiteral("LV_CODE"),
                            QStringLiteral("LV_CODE:A LE_CODE:L")});
        for (int code : {-4, 99})
            d.Lignes.push_back(Ligne(QStringLiteral("CHARGE_PERIODIQUE"), {{QStringLiteral("LE_CODE"), code}}));
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_VMP"), {{QStringLiteral("LE_CODE"), -5}}));
        Revision = std::make_unique<kwebases::TBaseConstruite>(d, kwebases::TMoteurBase::Jet, FBanc.DossierCompta());
        KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"),
                            QStringLiteral("INSERT INTO FONCTION (FONC_CODE, FONC_LIB) VALUES (\"RGUI\", \"x\")"));
    }
    QStringList RangeesRevision(const QString& Sql) const
    {
        auto b = Revision->Ouvrir(QStringLiteral("DB_BANC_LECTURE_REV"));
        auto q = KWEBdd::CreerRequete(b.get(), Sql);
        QStringList r;
        for (; !q->Eof(); q->Next())
            r << q->Fields()[0]->AsString();
        return r;
    }
    TBancCompta FBanc;
    std::unique_ptr<kwebases::TBaseConstruite> Revision, Copie;
    TFabriqueSynchroniserEcritureLocale FAncienne;
    std::unique_ptr<TGenererEcritureLocale> G;
    TSynchroDependances* Synchro = nullptr;
    kwetest::RepondeurBoites Boites;
};

TEST_F(SynchroDependances, DeuxEcheancesDUneLigneSousLeCodeReelEtMarqueursRemisAZero)
{
    NouvelleEcriture();
    G->_AjouterEcheance(0, EncodeDate(2022, 7, 10), Currency(10), QLatin1Char('V'));
    G->_AjouterEcheance(0, EncodeDate(2022, 7, 20), Currency(20));
    ASSERT_EQ(G->EcheancesASynchro().size(), 2u);
    Synchroniser(-4);
    const int ligne = G->ObtenirLeCodeDistant(-4, -4);
    ASSERT_GT(ligne, 0);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LE_CODE, ECH_MONTANT, ECH_REGL, ECH_CODE_TEMP, ECH_THREADID FROM ECHEANCE "
                                     "WHERE LE_CODE = %1 ORDER BY ECH_DATE")
                          .arg(ligne)),
              (QStringList{QStringLiteral("%1 10 V 0 0").arg(ligne), QStringLiteral("%1 20 R 0 0").arg(ligne)}));
    // The temporary codes -4 and -5 of the due dates map to the rows written.
    const QStringList codes = Rangees(QStringLiteral("SELECT ECH_CODE FROM ECHEANCE WHERE LE_CODE = %1 ORDER BY ECH_DATE")
                                          .arg(ligne));
    ASSERT_NE(Synchro, nullptr);
    EXPECT_EQ(QString::number(Synchro->DictionnaireEchCode().at(-4)), codes.value(0));
    EXPECT_EQ(QString::number(Synchro->DictionnaireEchCode().at(-5)), codes.value(1));
}

TEST_F(SynchroDependances, EcheancesDUneLigneStockeeRemplaceesPasFusionnees)
{
    G->ChargerEcriture(2, false);
    ASSERT_EQ(G->NbLignes(), 2);
    G->_AjouterEcheance(0, EncodeDate(2022, 8, 1), Currency(15));
    G->_AjouterEcheance(0, EncodeDate(2022, 9, 1), Currency(25));
    ASSERT_EQ(G->Valider(false), eeOk);
    Synchroniser(2);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT ECH_MONTANT FROM ECHEANCE WHERE LE_CODE = 20 ORDER BY ECH_DATE")),
              (QStringList{QStringLiteral("15"), QStringLiteral("25")}));
}

TEST_F(SynchroDependances, RepartitionsTVADesDeuxSortesNeSEffacentPasEntreElles)
{
    G->ChargerEcriture(2, false);
    ASSERT_EQ(G->Valider(false), eeOk);
    // A and B collected on line 20, C deductible on line 21, D collected on line 20 again, E
    // deductible on line 20: each table of a line is cleared once, before the line's first item
    // of that kind in the run, so no item of the run is deleted by a later one and the old rows
    // of line 20 go from both tables.
    const std::tuple<TTypeTVAEncaissDecaiss, const char*, int> items[] = {
        {tedEncaissement, "A", 0}, {tedEncaissement, "B", 0}, {tedDecaissement, "C", 1},
        {tedEncaissement, "D", 0}, {tedDecaissement, "E", 0}};
    for (const auto& [type, op, ligne] : items)
        G->AjouterRepartTVA(ligne, type, QString::fromLatin1(op), QStringLiteral("T20"), Currency(5),
                            EncodeDate(2022, 6, 1));
    Synchroniser(2);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LTE_OP, LE_CODE, LTE_MT FROM LIGNE_TVA_ENCAISSEMENT ORDER BY LTE_OP")),
              (QStringList{QStringLiteral("A 20 5"), QStringLiteral("B 20 5"), QStringLiteral("D 20 5")}));
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LTD_OP, LE_CODE FROM LIGNE_TVA_DECAISSEMENT ORDER BY LTD_OP")),
              (QStringList{QStringLiteral("C 21"), QStringLiteral("E 20")}));
}

TEST_F(SynchroDependances, SectionsDeLaTableDuGenerateurRetireesLesAutresRestent)
{
    NouvelleEcriture();
    G->_AjouterAnalytique(1, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), Currency(25), Currency(),
                          Currency());
    // A code holding a double quote is a value like any other.
    G->_AjouterAnalytique(1, QStringLiteral("A"), QStringLiteral("B\" OR \"1\"=\"1"), QStringLiteral("X"), Currency(5),
                          Currency(), Currency());
    ASSERT_NE(G->TableSectionDerevASynchro(), nullptr);
    // The builder's table took the review's sections when it was made; a section reviewed since
    // is not in it.
    TBancCompta::Executer(FBanc.BaseDossier(),
                          QStringLiteral("INSERT INTO SECTION_ANA_REV (SECR_N1, SECR_N2, SECR_N3) VALUES (\"Z\", \"Z\", \"Z\")"));
    Synchroniser(-4);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT SECR_N1, SECR_N2, SECR_N3 FROM SECTION_ANA_REV")),
              QStringList{QStringLiteral("Z Z Z")});
}

namespace {

TAnalytique Analytique(int LeCode, const char* N1, double Deb, double Cre, double Qte = 0)
{
    TAnalytique a;
    a.LE_CODE = LeCode;
    a.ANA_N1 = QString::fromLatin1(N1);
    a.ANA_N2 = QStringLiteral("B");
    a.ANA_N3 = QStringLiteral("C");
    a.ANA_DEB = a.ANA_DEB_PIV = Currency(Deb);
    a.ANA_CRE = a.ANA_CRE_PIV = Currency(Cre);
    a.ANA_QTE = Currency(Qte);
    return a;
}

const QString KColonnesAnalytique =
    QStringLiteral("SELECT ANA_N1, ANA_DEB_ORG, ANA_CRE_ORG, ANA_DEB_PIV, ANA_CRE_PIV, ANA_QTE FROM ANALYTIQUE ");

}  // namespace

TEST_F(SynchroDependances, AnalytiqueSousLeCodeReelDuCoteDeSonMontant)
{
    NouvelleEcriture();
    auto& liste = G->AnalytiqueASynchro();
    liste.clear();
    liste.push_back(Analytique(-5, "DEBIT", 100, 0, 3));
    liste.push_back(Analytique(-4, "CREDIT", 0, 30));
    // Both amounts 0: the debit side, amount 0.
    liste.push_back(Analytique(-4, "ZERO", 0, 0));
    Synchroniser(-4);
    const int l4 = G->ObtenirLeCodeDistant(-4, -4), l5 = G->ObtenirLeCodeDistant(-4, -5);
    ASSERT_GT(l4, 0);
    ASSERT_GT(l5, 0);
    EXPECT_EQ(Rangees(KColonnesAnalytique + QStringLiteral("WHERE LE_CODE = %1").arg(l5)),
              QStringList{QStringLiteral("DEBIT 100  100  3")});
    EXPECT_EQ(Rangees(KColonnesAnalytique + QStringLiteral("WHERE LE_CODE = %1 ORDER BY ANA_N1").arg(l4)),
              (QStringList{QStringLiteral("CREDIT  30  30 0"), QStringLiteral("ZERO 0  0  0")}));
}

TEST_F(SynchroDependances, AnalytiqueDUneLigneStockeeRemplaceeUneFois)
{
    G->ChargerEcriture(2, false);
    ASSERT_EQ(G->Valider(false), eeOk);
    auto& liste = G->AnalytiqueASynchro();
    liste.clear();
    liste.push_back(Analytique(20, "A", 0, 15));
    liste.push_back(Analytique(20, "B", 0, 25));
    Synchroniser(2);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT ANA_N1, ANA_CRE_ORG FROM ANALYTIQUE WHERE LE_CODE = 20 ORDER BY ANA_N1")),
              (QStringList{QStringLiteral("A 15"), QStringLiteral("B 25")}));
}

TEST_F(SynchroDependances, BalanceMiseAJourSurLaConnexionDuRunEtSemaphoreRendu)
{
    NouvelleEcriture();
    ASSERT_FALSE(G->BalanceASynchro().empty());
    Synchroniser(-4);
    // New rows start at zero totals.
    EXPECT_EQ(Rangees(QStringLiteral("SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N FROM BALANCE WHERE CPT_CODE IN "
                                     "(\"F0001\", \"607000\") ORDER BY CPT_CODE")),
              (QStringList{QStringLiteral("607000 30 0"), QStringLiteral("F0001 0 30")}));
    EXPECT_EQ(Rangees(QStringLiteral("SELECT SE_CODE FROM SEMAPHORE")), QStringList());
    // The module's tables are back on their own connection.
    EXPECT_EQ(DataModuleBDDCompta()->TableBALANCEBrute()->DataBase(), DataModuleBDDCompta()->DatabaseD_COMPTA());
    EXPECT_EQ(DataModuleBDDCompta()->TableCOMPTE()->DataBase(), DataModuleBDDCompta()->DatabaseD_COMPTA());
}

// On SQLite the run's transaction holds the file for writing: the balance semaphore is taken
// through the run's own connection, another connection would find the file busy.
class SynchroDependancesSQLite : public SynchroDependances {
protected:
    SynchroDependancesSQLite() : SynchroDependances(kwebases::TMoteurBase::SQLite) {}
};

TEST_F(SynchroDependancesSQLite, BalanceDansLaTransactionDuRun)
{
    NouvelleEcriture();
    Synchroniser(-4);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N FROM BALANCE WHERE CPT_CODE IN "
                                     "(\"F0001\", \"607000\") ORDER BY CPT_CODE")),
              (QStringList{QStringLiteral("607000 30 0"), QStringLiteral("F0001 0 30")}));
    EXPECT_EQ(Rangees(QStringLiteral("SELECT SE_CODE FROM SEMAPHORE")), QStringList());
}

TEST_F(SynchroDependances, MouvementDeDerevisionNeToucheQueLesComptesDerevises)
{
    NouvelleEcriture();
    auto& liste = G->BalanceASynchro();
    liste.clear();
    TInfoBalance b;
    b.CptCode = QStringLiteral("401100");
    b.Debit = Currency(12);
    b.DateEcr = EncodeDate(2022, 6, 5);
    b.TypeActionBalance = ttmbDerev;
    liste.push_back(b);
    Synchroniser(-4);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT CPT_CODE, CD_N FROM COMPTE_DEREVISE")), QStringList{QStringLiteral("401100 Vrai")});
    EXPECT_EQ(Rangees(QStringLiteral("SELECT BAL_DEB_N, BAL_CRE_N, BAL_REV FROM BALANCE WHERE CPT_CODE = \"401100\"")),
              QStringList{QStringLiteral("0 0 O")});
}

TEST_F(SynchroDependances, LignesDeLaRevisionPointeesSurLesCodesReels)
{
    AvecRevision();
    NouvelleEcriture();
    // 99 names a line this run did not write: no statement for it.
    for (int code : {-4, 99})
        G->AjouterPeriodiqueAMettreAJour(code);
    G->AjouterVMPAMettreAJour(-5);
    Synchroniser(-4);
    const int l4 = G->ObtenirLeCodeDistant(-4, -4), l5 = G->ObtenirLeCodeDistant(-4, -5);
    ASSERT_GT(l4, 0);
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM CHARGE_PERIODIQUE ORDER BY CP_CODE")),
              (QStringList{QString::number(l4), QStringLiteral("99")}));
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM LIGNE_VMP")), QStringList{QString::number(l5)});
    ASSERT_NE(Synchro, nullptr);
    EXPECT_EQ(Synchro->NbConnexionsRevision, 1);
}

TEST_F(SynchroDependances, RevisionSansCodeConnuSansConnexion)
{
    AvecRevision();
    NouvelleEcriture();
    G->AjouterPeriodiqueAMettreAJour(99);
    Synchroniser(-4);
    ASSERT_NE(Synchro, nullptr);
    EXPECT_EQ(Synchro->NbConnexionsRevision, 0);
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM CHARGE_PERIODIQUE ORDER BY CP_CODE")),
              (QStringList{QStringLiteral("-4"), QStringLiteral("99")}));
}

// A run failing after the review step (its online copy has lost its entries' table): the review
// base keeps its rows on the local codes, none points at a code the dossier rolled back; the run
// repeated once the copy is whole points them at the codes the dossier holds.
TEST_F(SynchroDependances, RevisionAnnuleeAvecUnRunEchoue)
{
    KWE_EXIGER_MARIADB(serveur);
    AvecRevision();
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    d.Tables.push_back({QStringLiteral("ECRITURE"), QStringLiteral("the online entries"), QStringLiteral("ECR_CODE"),
                        QStringLiteral("ECR_CODE:A ECR_CODE_TEMP:L ECR_THREADID:L")});
    Copie = std::make_unique<kwebases::TBaseConstruite>(d, kwebases::TMoteurBase::MariaDB, FBanc.Racine(), serveur);
    Copie->Brut(QStringLiteral("RENAME TABLE ecriture TO ecriture_absente"));
    DefinirFabriqueSynchroniserEcritureLocale([this](const TRemiseSynchroEcritureLocale& R) {
        TRemiseSynchroEcritureLocale publie = R;
        publie.SynchroniserSelvo = true;
        auto s = std::make_unique<TSynchroDependances>(publie, FBanc.BaseDossier());
        s->Copie = Copie.get();
        s->Revision = Revision.get();
        Synchro = s.get();
        return s;
    });
    NouvelleEcriture();
    G->AjouterPeriodiqueAMettreAJour(-4);
    G->AjouterVMPAMettreAJour(-5);
    const QStringList avant = Rangees(QStringLiteral("SELECT MAX(LE_CODE) FROM LIGNE_ECRITURE"));
    try {
        G->Synchroniser(false, -4);
    } catch (const std::exception&) {
    }
    Boites.Messages.clear();
    ASSERT_NE(Synchro, nullptr);
    EXPECT_EQ(Synchro->NbConnexionsRevision, 1);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT MAX(LE_CODE) FROM LIGNE_ECRITURE")), avant);
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM CHARGE_PERIODIQUE ORDER BY CP_CODE")),
              (QStringList{QStringLiteral("-4"), QStringLiteral("99")}));
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM LIGNE_VMP")), QStringList{QStringLiteral("-5")});

    Copie->Brut(QStringLiteral("RENAME TABLE ecriture_absente TO ecriture"));
    Synchroniser(-4);
    const int l4 = G->ObtenirLeCodeDistant(-4, -4), l5 = G->ObtenirLeCodeDistant(-4, -5);
    ASSERT_GT(l4, 0);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_CODE IN (%1, %2)").arg(l4).arg(l5)),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM CHARGE_PERIODIQUE ORDER BY CP_CODE")),
              (QStringList{QString::number(l4), QStringLiteral("99")}));
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM LIGNE_VMP")), QStringList{QString::number(l5)});
}

// The online copy on the private MariaDB: line 20 of the dossier is its line 500, which holds an
// old analytic row; the new line of the run has no online line yet.
TEST_F(SynchroDependances, AnalytiqueEnLigneSurLaLigneDeLaCopie)
{
    KWE_EXIGER_MARIADB(serveur);
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    // The entries, whose run marks the online steps clear.
    d.Tables.push_back({QStringLiteral("ECRITURE"), QStringLiteral("the online entries"), QStringLiteral("ECR_CODE"),
                        QStringLiteral("ECR_CODE:A ECR_CODE_TEMP:L ECR_THREADID:L")});
    d.Tables.push_back({QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the online lines"), QStringLiteral("LE_CODE"),
                        QStringLiteral("LE_CODE:L LE_CODE_MDB:L ECR_CODE:L")});
    d.Tables.push_back({QStringLiteral("ANALYTIQUE"), QStringLiteral("the online analytic lines"),
                        QStringLiteral("ANA_CODE"),
                        QStringLiteral("ANA_CODE:A LE_CODE:L ANA_N1:T20 ANA_N2:T20 ANA_N3:T20 ANA_DEB_ORG:F "
                                       "ANA_CRE_ORG:F ANA_DEB_PIV:F ANA_CRE_PIV:F ANA_QTE:F ANA_QTE2:F")});
    d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), 500},
                                                                {QStringLiteral("LE_CODE_MDB"), 20},
                                                                {QStringLiteral("ECR_CODE"), 7}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ANALYTIQUE"), {{QStringLiteral("LE_CODE"), 500},
                                                            {QStringLiteral("ANA_N1"), QStringLiteral("ANCIEN")}}));
    // A row of another online line, whose code is the dossier line's: it stays.
    d.Lignes.push_back(Ligne(QStringLiteral("ANALYTIQUE"), {{QStringLiteral("LE_CODE"), 20},
                                                            {QStringLiteral("ANA_N1"), QStringLiteral("AUTRE")}}));
    Copie = std::make_unique<kwebases::TBaseConstruite>(d, kwebases::TMoteurBase::MariaDB, FBanc.Racine(), serveur);
    // The run is told the dossier is published.
    DefinirFabriqueSynchroniserEcritureLocale([this](const TRemiseSynchroEcritureLocale& R) {
        TRemiseSynchroEcritureLocale publie = R;
        publie.SynchroniserSelvo = true;
        auto s = std::make_unique<TSynchroDependances>(publie, FBanc.BaseDossier());
        s->Copie = Copie.get();
        Synchro = s.get();
        return s;
    });
    G->ChargerEcriture(2, false);
    ASSERT_EQ(G->Valider(false), eeOk);
    auto& liste = G->AnalytiqueASynchro();
    liste.clear();
    liste.push_back(Analytique(20, "A", 0, 15, 2));
    liste.push_back(Analytique(20, "B", 5, 0));
    Synchroniser(2);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT ANA_N1 FROM ANALYTIQUE WHERE LE_CODE = 20 ORDER BY ANA_N1")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    auto b = Copie->Ouvrir(QStringLiteral("DB_BANC_COPIE"));
    auto q = KWEBdd::CreerRequete(b.get(), QStringLiteral("SELECT le_code, ana_n1, ana_deb_org, ana_cre_org, ana_qte FROM "
                                                          "analytique ORDER BY le_code, ana_n1"));
    QStringList enLigne;
    for (; !q->Eof(); q->Next()) {
        QStringList l;
        for (int i = 0; i < q->FieldCount(); ++i)
            l << q->Fields()[i]->AsString();
        enLigne << l.join(QLatin1Char(' '));
    }
    EXPECT_EQ(enLigne, (QStringList{QStringLiteral("20 AUTRE   "), QStringLiteral("500 A  15 2"),
                                    QStringLiteral("500 B 5  0")}));
}

}  // namespace
