// The synchroniser's last steps on a real dossier base: the lettering requests applied on the run's
// connection inside its transaction (temporary line codes given their real codes), and the copy of
// the entry to the dossier's online copy on the private MariaDB: accounts, entry, lines and due
// dates, each placeholder filled from the run's codes, a statement without a code not sent.
#include "BancGenererEcritureLocale.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_SynchroniserEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Exception.h"
#include "tests/accounting/CopieEnLigneMyISAM.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <algorithm>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace kwecompta;

class TSynchroSelvo : public TSynchroniserEcritureLocale {
public:
    TSynchroSelvo(const TRemiseSynchroEcritureLocale& R, const kwebases::TBaseConstruite& Base,
                  const kwebases::TBaseConstruite* Copie)
        : TSynchroniserEcritureLocale(R), FBase(Base), FCopie(Copie)
    {
        NbEssaisRelecture = 4;
        DelaiRelectureMs = 20;
    }
    void LierBaseSynchro(TKWEDataBase& Base) override { FBase.Lier(Base, Base.DatabaseName()); }
    void LierBaseSynchroSelvo(TKWEDataBase& Base) override
    {
        ASSERT_NE(FCopie, nullptr);
        FCopie->Lier(Base, Base.DatabaseName());
    }
    void AvantValidationEnLigne() override
    {
        if (AvantValidation)
            AvantValidation(*DataBaseSelvo());
    }
    // Run once the dossier has committed, before the copy's commit (a failure point).
    std::function<void(TKWEDataBase&)> AvantValidation;

private:
    const kwebases::TBaseConstruite& FBase;
    const kwebases::TBaseConstruite* FCopie;
};

// The history tables' columns, as the base and the run's input hold them.
const QString KColonnesHistoEcriture = QStringLiteral(
    "HE_CODE:A HE_CODE_TEMP:L HE_ANNEE:L HE_MOIS:L HE_MON:T1 HE_EXT:B HE_REF:T20 JNL_CODE:T4 HE_GED:T50 HE_STATUT:L "
    "HE_NOTE:T50 HE_URL:T50 HE_COL_VAL:T10 HE_COL_SAI:T10 HE_NUM_FEC:L HE_DATE_VAL:D HE_DATE_SAI:D HE_COL_ORG:T10 "
    "HE_DATE_ORG:D HE_TYPE_FACT:L HE_THREADID:L");
const QString KColonnesHistoLigne = QStringLiteral(
    "HLE_CODE:A HE_CODE:L HLE_CODE_TEMP:L HLE_JOUR:L HLE_PIECE:T16 HLE_FACTURE:T16 HLE_LIB:T50 HLE_LET:T4 HLE_LETP1:B "
    "HLE_LET_PARTIEL:B HLE_RAPP:D HLE_DEB_ORG:C HLE_CRE_ORG:C HLE_DEB_PIV:C HLE_CRE_PIV:C HLE_ORDRE:L CPT_CODE:T13 "
    "TVA_CODE:T5 HLE_QTE:F HLE_CHAMP_LIBRE1:T50 HLE_CHAMP_LIBRE2:T50 HLE_GED:T50 HLE_TAUX:F HLE_DATE_TVA:D HLE_CONV:B "
    "HLE_NOTE:T50 HLE_URL:T50 UN_CODE:T5 HLE_REGL:T1 HLE_QTE2:F UN_CODE2:T5 HLE_DATE_LET:D HLE_THREADID:L");

// A memory table of those columns ("NAME:type", A and L integers), keyed on Cle.
std::unique_ptr<TKWEMemTable> TableMemoire(const QString& Colonnes, const QString& Cle)
{
    auto t = std::make_unique<TKWEMemTable>();
    for (const QString& c : Colonnes.split(QLatin1Char(' '))) {
        const QString nom = c.section(QLatin1Char(':'), 0, 0), type = c.section(QLatin1Char(':'), 1);
        switch (type.at(0).toLatin1()) {
        case 'A': case 'L': t->FieldDefs().Add(nom, ftInteger, 0, false); break;
        case 'B': t->FieldDefs().Add(nom, ftBoolean, 0, false); break;
        case 'D': t->FieldDefs().Add(nom, ftDateTime, 0, false); break;
        case 'C': t->FieldDefs().Add(nom, ftCurrency, 0, false); break;
        case 'F': t->FieldDefs().Add(nom, ftFloat, 0, false); break;
        default: t->FieldDefs().Add(nom, ftString, type.mid(1).toInt(), false); break;
        }
    }
    t->IndexDefs().Add(QStringLiteral("PrimaryKey"), Cle, TIndexOptions(ixPrimary));
    t->Open();
    t->SetIndexName(QStringLiteral("PrimaryKey"));
    return t;
}

// Stored entry 3 of June 2022 holds line 30 on supplier F0001, credit 10. The accounts carry their
// last lettering code (empty) and reminder level.
TDescriptionBase DossierSelvo()
{
    TDescriptionBase d = DescriptionComptaDossierEcrituresLocales();
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_DER_LET:T5 CPT_NIV_REL:L"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("COMPTE"))
            l.Valeurs.push_back({QStringLiteral("CPT_NIV_REL"), 2});
    RemplacerTable(d, {QStringLiteral("HISTO_ECRITURE"), QStringLiteral("the archived entry headers"),
                       QStringLiteral("HE_CODE"), KColonnesHistoEcriture});
    RemplacerTable(d, {QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("the archived entry lines"),
                       QStringLiteral("HLE_CODE"), KColonnesHistoLigne});
    d.Tables.push_back({QStringLiteral("HISTO_ANALYTIQUE"), QStringLiteral("the analytic lines of the archived lines"),
                        QStringLiteral("HANA_CODE"),
                        QStringLiteral("HANA_CODE:A HLE_CODE:L HANA_N1:T20 HANA_N2:T20 HANA_N3:T20 HANA_DEB_ORG:F "
                                       "HANA_CRE_ORG:F HANA_DEB_PIV:F HANA_CRE_PIV:F HANA_QTE:F HANA_QTE2:F")});
    d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 3},
                                                          {QStringLiteral("ECR_ANNEE"), 2022},
                                                          {QStringLiteral("ECR_MOIS"), 6},
                                                          {QStringLiteral("ECR_MON"), QStringLiteral("E")},
                                                          {QStringLiteral("JNL_CODE"), QStringLiteral("OD")}}));
    d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"),
                             {{QStringLiteral("LE_CODE"), 30}, {QStringLiteral("ECR_CODE"), 3},
                              {QStringLiteral("LE_JOUR"), 5}, {QStringLiteral("CPT_CODE"), QStringLiteral("F0001")},
                              {QStringLiteral("LE_CRE_ORG"), 10}, {QStringLiteral("LE_CRE_PIV"), 10},
                              {QStringLiteral("LE_DEB_PIV"), 0}, {QStringLiteral("LE_LET"), QString()},
                              {QStringLiteral("LE_LET_PARTIEL"), false}, {QStringLiteral("LE_LETP1"), false},
                              {QStringLiteral("LE_CONV"), false}}));
    return d;
}

class SynchroSelvo : public ::testing::Test {
protected:
    explicit SynchroSelvo(kwebases::TMoteurBase Moteur = kwebases::TMoteurBase::Jet,
                          std::optional<kwetest::TServeurMariaDB> Serveur = std::nullopt)
        : FBanc(DescriptionComptaCabinetEcrituresLocales(), DossierSelvo(), Moteur, Serveur)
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
            auto s = std::make_unique<TSynchroSelvo>(R, FBanc.BaseDossier(), FCopie ? &*FCopie : nullptr);
            s->AvantValidation = FAvantValidation;
            return s;
        });
        CreerGenerateur();
    }
    ~SynchroSelvo() override
    {
        G.reset();
        DefinirFabriqueSynchroniserEcritureLocale(FAncienne);
    }
    void CreerGenerateur()
    {
        G = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
        G->SetMethodeErreurEcriture([](TErreurEcriture& e) {
            if (e == eeSupN)
                e = eeOk;
        });
    }
    // The online copy on the private MariaDB, the dossier published in real time; a new builder
    // (the statements for the copy are prepared from the entry's start).
    void Publier(const kwetest::TServeurMariaDB& Serveur)
    {
        FCopie.emplace(DescriptionCopieEnLigneSynchro(), kwebases::TMoteurBase::MariaDB, FBanc.Racine(), Serveur);
        FCopie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE();
        p->Close();
        p->Open();
        ASSERT_TRUE(DossierPublieWeb(false));
        CreerGenerateur();
    }
    // The copy's tables made MyISAM, as an older catch-up of the copy created them (its VERSION at
    // the last level), then the copy opened as the dossier's opening does: its catch-up makes
    // them transactional again.
    void CopieMyISAMOuverte() { OuvrirCopieMyISAM(*FCopie, DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()); }
    // Entry -4: line -4 on F0001 debit 30, line -5 on 607000 credit 30; Avant runs before the
    // validation (lettering requests, due dates).
    void NouvelleEcriture(const std::function<void()>& Avant = {}, int Annee = 2022, int Mois = 6)
    {
        ASSERT_EQ(G->InitEcriture(Annee, Mois, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("NOUVELLE"),
                                  QString(), TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        for (const auto& [cpt, deb, cre] : {std::tuple{"F0001", 30, 0}, std::tuple{"607000", 0, 30}})
            ASSERT_EQ(G->_AjouterLigne(20, QString(), QString(), QStringLiteral("Achat"), Currency(deb), Currency(cre),
                                       QString::fromLatin1(cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                       QString(), QString(), false, Currency(), QString(), QString()),
                      eeOk);
        if (Avant)
            Avant();
        ASSERT_EQ(G->Valider(false), eeOk);
    }
    // The next run, of another entry, with the copy accepting: what earlier runs owed goes first,
    // and nothing stays owed.
    void RunSuivantSansDues()
    {
        FAvantValidation = {};
        CreerGenerateur();
        NouvelleEcriture();
        Synchroniser(G->Ecriture().ECR_CODE);
        EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB")), QStringList{QStringLiteral("0")});
        EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB_BALANCE")), QStringList{QStringLiteral("0")});
    }
    QStringList Rangees(const QString& Sql) const
    {
        auto b = FBanc.BaseDossier().Ouvrir(QStringLiteral("DB_BANC_LECTURE"));
        return Lire(b.get(), Sql);
    }
    QStringList RangeesCopie(const QString& Sql) const
    {
        auto b = FCopie->Ouvrir(QStringLiteral("DB_BANC_LECTURE_COPIE"));
        return Lire(b.get(), Sql);
    }
    static QStringList Lire(TKWEDataBase* Base, const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(Base, Sql);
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
    void AttendreTermine(int EcrCode)
    {
        QElapsedTimer t;
        t.start();
        while (G->ObtenirAvancementSynchro(EcrCode).Etat == ttesEnCours && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    }
    // Lettering of stored line 30 (dated 5 June) with the new line -4 (dated 20 June).
    void DemanderLettrage(const QString& Compte, bool Partiel, const QString& Code)
    {
        G->AjouterLettrage(Compte, {{30, EncodeDate(2022, 6, 5)}, {-4, EncodeDate(2022, 6, 20)}}, Code, Partiel);
    }
    // The online balance as the dossier's, row by row, over the accounts of the dossier's lines
    // (the totals of N and N+1 the copy holds).
    void ComparerBalance() const
    {
        EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT cpt_code, CAST(bal_deb_n AS SIGNED), CAST(bal_cre_n AS SIGNED), "
                                              "CAST(bal_deb_np1 AS SIGNED), CAST(bal_cre_np1 AS SIGNED) FROM balance ORDER BY cpt_code")),
                  Rangees(QStringLiteral("SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, BAL_CRE_NP1 FROM BALANCE WHERE "
                                         "CPT_CODE IN (SELECT CPT_CODE FROM LIGNE_ECRITURE) ORDER BY CPT_CODE")));
    }
    // The entries, lines, due dates, analytic rows and last lettering code as the dossier and as
    // the copy hold them.
    void ComparerCopie()
    {
        EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT ecr_code_mdb, ecr_ref, jnl_code FROM ecriture ORDER BY ecr_code_mdb")),
                  Rangees(QStringLiteral("SELECT ECR_CODE, ECR_REF, JNL_CODE FROM ECRITURE ORDER BY ECR_CODE")));
        EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT l.le_code_mdb, e.ecr_code_mdb, l.cpt_code, l.le_let, l.le_jour FROM "
                                              "ligne_ecriture l JOIN ecriture e ON e.ecr_code = l.ecr_code ORDER BY l.le_code_mdb")),
                  Rangees(QStringLiteral("SELECT L.LE_CODE, L.ECR_CODE, L.CPT_CODE, L.LE_LET, L.LE_JOUR FROM LIGNE_ECRITURE L, "
                                         "ECRITURE E WHERE E.ECR_CODE = L.ECR_CODE ORDER BY L.LE_CODE")));
        EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT h.ech_code_mdb, l.le_code_mdb FROM echeance h JOIN ligne_ecriture l ON "
                                              "l.le_code = h.le_code ORDER BY h.ech_code_mdb")),
                  Rangees(QStringLiteral("SELECT H.ECH_CODE, H.LE_CODE FROM ECHEANCE H, LIGNE_ECRITURE L, ECRITURE E WHERE "
                                         "L.LE_CODE = H.LE_CODE AND E.ECR_CODE = L.ECR_CODE ORDER BY H.ECH_CODE")));
        EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT cpt_der_let FROM compte WHERE cpt_code = 'F0001'")),
                  Rangees(QStringLiteral("SELECT CPT_DER_LET FROM COMPTE WHERE CPT_CODE = \"F0001\"")));
        EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT l.le_code_mdb, a.ana_n1, CAST(a.ana_deb_org AS SIGNED) FROM analytique a "
                                              "JOIN ligne_ecriture l ON l.le_code = a.le_code ORDER BY l.le_code_mdb, a.ana_n1")),
                  Rangees(QStringLiteral("SELECT A.LE_CODE, A.ANA_N1, A.ANA_DEB_ORG FROM ANALYTIQUE A, LIGNE_ECRITURE L, "
                                         "ECRITURE E WHERE L.LE_CODE = A.LE_CODE AND E.ECR_CODE = L.ECR_CODE ORDER BY A.LE_CODE, "
                                         "A.ANA_N1")));
        ComparerBalance();
    }
    // Two analytic rows of the new entry's line -5 (607000, credit 30).
    void AvecAnalytique()
    {
        for (const char* n1 : {"A", "B"}) {
            TAnalytique a;
            a.LE_CODE = -5;
            a.ANA_N1 = QString::fromLatin1(n1);
            a.ANA_CRE = a.ANA_CRE_PIV = Currency(15);
            G->AnalytiqueASynchro().push_back(a);
        }
    }
    // The N totals of the online balance, by account.
    QStringList BalanceEnLigne() const
    {
        return RangeesCopie(QStringLiteral("SELECT cpt_code, CAST(bal_deb_n AS SIGNED), CAST(bal_cre_n AS SIGNED) FROM balance "
                                           "ORDER BY cpt_code"));
    }
    // A run whose copy did not commit: nothing in the online balance, the run's accounts owed.
    void VerifierBalancesDues() const
    {
        EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM balance")), QStringList{QStringLiteral("0")});
        EXPECT_EQ(Rangees(QStringLiteral("SELECT DISTINCT SWB_CPT_CODE FROM SYNCHRONISATION_WEB_BALANCE ORDER BY SWB_CPT_CODE")),
                  (QStringList{QStringLiteral("607000"), QStringLiteral("F0001")}));
    }
    QString EtatLettrage(int LeCode) const
    {
        return Rangees(QStringLiteral("SELECT LE_LET, LE_LET_PARTIEL, LE_DATE_LET FROM LIGNE_ECRITURE WHERE LE_CODE = %1")
                           .arg(LeCode))
            .value(0);
    }

    TBancCompta FBanc;
    std::optional<kwebases::TBaseConstruite> FCopie;
    std::function<void(TKWEDataBase&)> FAvantValidation;   // given to each run's synchroniser
    TFabriqueSynchroniserEcritureLocale FAncienne;
    std::unique_ptr<TGenererEcritureLocale> G;
    kwetest::RepondeurBoites Boites;
};

// ---- Lettering ----

struct TCasLettrage {
    const char* Nom;
    bool Partiel;
    const char* Code;      // the partial group to extend, or empty
    const char* Etat;      // LE_LET, partial flag and lettering date of the stored line
    const char* EtatNouvelle;   // the same of the new line
    const char* DerLet;    // the account's last code after the run
};
KWE_CAS_NOMME(TCasLettrage, Nom)

class LettrageDuRun : public SynchroSelvo, public ::testing::WithParamInterface<TCasLettrage> {};

TEST_P(LettrageDuRun, CodesTemporairesEtReelsLettresAvecLeursDates)
{
    const TCasLettrage& c = GetParam();
    NouvelleEcriture([&] { DemanderLettrage(QStringLiteral("F0001"), c.Partiel, QString::fromLatin1(c.Code)); });
    Synchroniser(-4);
    ASSERT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    const int ligne = G->ObtenirLeCodeDistant(-4, -4);
    ASSERT_GT(ligne, 0);
    EXPECT_EQ(EtatLettrage(30), QString::fromLatin1(c.Etat));
    EXPECT_EQ(EtatLettrage(ligne), QString::fromLatin1(c.EtatNouvelle));
    EXPECT_EQ(Rangees(QStringLiteral("SELECT CPT_DER_LET FROM COMPTE WHERE CPT_CODE = \"F0001\"")),
              QStringList{QString::fromLatin1(c.DerLet)});
    // The data module's accounts show the code the run gave: the next lettering takes the one after.
    TKWETable* comptes = DataModuleBDDCompta()->TableCOMPTE();
    ASSERT_TRUE(comptes->Locate(QStringLiteral("CPT_CODE"), Variant(QStringLiteral("F0001")), {}));
    EXPECT_EQ(comptes->FieldByName(QStringLiteral("CPT_DER_LET"))->AsString(), QString::fromLatin1(c.DerLet));
}

const TCasLettrage KCasLettrage[] = {
    // A complete group: a new code, dated with its latest line.
    {"Complet", false, "", "A Faux 20/06/2022", "A Faux 20/06/2022", "A"},
    // A new partial group (30 against 10 does not balance): the lines keep their dates (none for
    // the stored line, the null date the builder gave the new one).
    {"PartielNouveau", true, "", "A Vrai ", "A Vrai 30/12/1899", "A"},
    // The lines join the partial group K; the account's code does not move.
    {"PartielExistant", true, "K", "K Vrai ", "K Vrai 30/12/1899", ""},
};
INSTANTIATE_TEST_SUITE_P(Cas, LettrageDuRun, ::testing::ValuesIn(KCasLettrage), kwetest::NomDuCas());

TEST_F(SynchroSelvo, LettrageDUnRunEnThreadVisibleApresValidation)
{
    NouvelleEcriture([&] { DemanderLettrage(QStringLiteral("F0001"), false, QString()); });
    G->Synchroniser(true, -4);
    // Asking for the real code waits for the run, which letters on its own connection.
    const int ligne = G->ObtenirLeCodeDistant(-4, -4);
    AttendreTermine(-4);
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    ASSERT_GT(ligne, 0);
    EXPECT_EQ(EtatLettrage(30), QStringLiteral("A Faux 20/06/2022"));
    EXPECT_EQ(EtatLettrage(ligne), QStringLiteral("A Faux 20/06/2022"));
}

TEST_F(SynchroSelvo, LettrageEnEchecAnnuleLeRunEtRendLEcriture)
{
    // The second request names an account the dossier does not have: the first one's lettering
    // goes with the rest of the run.
    NouvelleEcriture([&] {
        DemanderLettrage(QStringLiteral("F0001"), false, QString());
        DemanderLettrage(QStringLiteral("INCONNU"), false, QString());
    });
    G->Synchroniser(true, -4);
    AttendreTermine(-4);
    ASSERT_EQ(Boites.Messages.size(), 1);
    EXPECT_TRUE(Boites.Messages[0].contains(QStringLiteral("Compte \"INCONNU\" non trouvé !"))) << Boites.Messages[0].toStdString();
    EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"NOUVELLE\"")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(EtatLettrage(30), QStringLiteral(" Faux "));
    EXPECT_EQ(Rangees(QStringLiteral("SELECT CPT_DER_LET FROM COMPTE WHERE CPT_CODE = \"F0001\"")), QStringList{QString()});
    // The entry and its requests are the builder's again.
    EXPECT_EQ(G->TableEcritureLocale().RecordCount(), 1);
    EXPECT_EQ(G->TableLigneEcritureLocale().RecordCount(), 2);
    EXPECT_EQ(G->LettrageASynchro().size(), 2u);
}

// The dossier base on the private MariaDB: the run's transaction is the server's own.
class SynchroSelvoMariaDB : public SynchroSelvo {
protected:
    SynchroSelvoMariaDB()
        : SynchroSelvo(kwetest::ServeurMariaDB() ? kwebases::TMoteurBase::MariaDB : kwebases::TMoteurBase::Jet,
                       kwetest::ServeurMariaDB())
    {
    }
};

TEST_F(SynchroSelvoMariaDB, LettrageDansLaTransactionDuServeurPuisEchecSansTrace)
{
    KWE_EXIGER_MARIADB(serveur);
    (void)serveur;
    NouvelleEcriture([&] { DemanderLettrage(QStringLiteral("F0001"), false, QString()); });
    G->Synchroniser(true, -4);
    const int ligne = G->ObtenirLeCodeDistant(-4, -4);
    AttendreTermine(-4);
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    ASSERT_GT(ligne, 0);
    EXPECT_EQ(EtatLettrage(30).section(QLatin1Char(' '), 0, 0), QStringLiteral("A"));
    EXPECT_EQ(EtatLettrage(ligne).section(QLatin1Char(' '), 0, 0), QStringLiteral("A"));
    // A second entry whose lettering fails: its lines, its lettering and the account's code are
    // rolled back with the run.
    NouvelleEcriture([&] {
        G->AjouterLettrage(QStringLiteral("F0001"), {{30, EncodeDate(2022, 6, 5)}, {-6, EncodeDate(2022, 6, 20)}}, QString(),
                           false);
        G->AjouterLettrage(QStringLiteral("INCONNU"), {{-6, EncodeDate(2022, 6, 20)}}, QString(), false);
    });
    const int seconde = G->Ecriture().ECR_CODE;
    G->Synchroniser(true, seconde);
    AttendreTermine(seconde);
    ASSERT_EQ(Boites.Messages.size(), 1);
    EXPECT_TRUE(Boites.Messages[0].contains(QStringLiteral("INCONNU"))) << Boites.Messages[0].toStdString();
    EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"NOUVELLE\"")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(Rangees(QStringLiteral("SELECT CPT_DER_LET FROM COMPTE WHERE CPT_CODE = \"F0001\"")), QStringList{QStringLiteral("A")});
    EXPECT_EQ(EtatLettrage(30).section(QLatin1Char(' '), 0, 0), QStringLiteral("A"));
}

// ---- History entries ----

// A run of every pending entry that holds a new entry and a new history entry: each read-back
// waits for the rows of its own table, and the history line's analytic rows go under its real
// code (an item of a line the run did not write goes nowhere).
TEST_F(SynchroSelvo, HistoriqueEtSonAnalytiqueAvecUneEcritureDansLeMemeRun)
{
    NouvelleEcriture();
    auto entetes = TableMemoire(KColonnesHistoEcriture, QStringLiteral("HE_CODE"));
    auto lignes = TableMemoire(KColonnesHistoLigne, QStringLiteral("HLE_CODE"));
    entetes->Append();
    for (const auto& [champ, valeur] : {std::pair{"HE_CODE", Variant(-40)}, {"HE_ANNEE", Variant(2022)}, {"HE_MOIS", Variant(5)},
                                        {"HE_MON", Variant(QStringLiteral("E"))}, {"HE_EXT", Variant(false)},
                                        {"HE_REF", Variant(QStringLiteral("HISTO"))}, {"JNL_CODE", Variant(QStringLiteral("OD"))}})
        entetes->FieldByName(QString::fromLatin1(champ))->SetValue(valeur);
    entetes->Post();
    lignes->Append();
    for (const auto& [champ, valeur] : {std::pair{"HLE_CODE", Variant(-41)}, {"HE_CODE", Variant(-40)}, {"HLE_JOUR", Variant(3)},
                                        {"CPT_CODE", Variant(QStringLiteral("607000"))}, {"HLE_LETP1", Variant(false)},
                                        {"HLE_LET_PARTIEL", Variant(false)}, {"HLE_CONV", Variant(false)}})
        lignes->FieldByName(QString::fromLatin1(champ))->SetValue(valeur);
    lignes->Post();
    std::vector<TAnalytique> histo(2);
    histo[0].LE_CODE = -41;
    histo[0].ANA_N1 = QStringLiteral("H1");
    histo[0].ANA_CRE = histo[0].ANA_CRE_PIV = Currency(12);
    histo[1].LE_CODE = -99;
    histo[1].ANA_N1 = QStringLiteral("PERDU");

    TRemiseSynchroEcritureLocale r;
    r.EcrCode = 0;
    r.KbmMemTableEcriture = &G->TableEcritureLocale();
    r.KbmMemTableLigneEcriture = &G->TableLigneEcritureLocale();
    r.KbmMemTableHistoEcriture = entetes.get();
    r.KbmMemTableHistoLigneEcriture = lignes.get();
    r.ListeHistoAnalytique = &histo;
    r.ListeBalance = &G->BalanceASynchro();
    TSynchroSelvo s(r, FBanc.BaseDossier(), nullptr);
    try {
        s.Executer();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "run failed: " << e.what() << " " << Boites.Messages.join(QLatin1Char('|')).toStdString();
    }
    const int entete = s.ObtenirEcrCodeDistant(-40), ligne = s.ObtenirLeCodeDistant(-41);
    ASSERT_GT(entete, 0);
    ASSERT_GT(ligne, 0);
    EXPECT_GT(s.ObtenirEcrCodeDistant(-4), 0);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT HE_CODE, HE_REF, HE_CODE_TEMP, HE_THREADID FROM HISTO_ECRITURE")),
              QStringList{QStringLiteral("%1 HISTO 0 0").arg(entete)});
    EXPECT_EQ(Rangees(QStringLiteral("SELECT HE_CODE, CPT_CODE FROM HISTO_LIGNE_ECRITURE WHERE HLE_CODE = %1").arg(ligne)),
              QStringList{QStringLiteral("%1 607000").arg(entete)});
    EXPECT_EQ(Rangees(QStringLiteral("SELECT HLE_CODE, HANA_N1, HANA_CRE_ORG, HANA_CRE_PIV FROM HISTO_ANALYTIQUE")),
              QStringList{QStringLiteral("%1 H1 12 12").arg(ligne)});
}

// ---- The online copy ----

TEST_F(SynchroSelvo, EcritureLignesEcheancesEtComptesEnLigne)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    NouvelleEcriture([&] {
        G->_AjouterEcheance(0, EncodeDate(2022, 7, 10), Currency(10), QLatin1Char('V'));
        G->_AjouterEcheance(0, EncodeDate(2022, 7, 20), Currency(20));
    });
    Synchroniser(-4);
    ASSERT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    const int ecr = G->ObtenirEcrCodeDistant(-4);
    const int l4 = G->ObtenirLeCodeDistant(-4, -4), l5 = G->ObtenirLeCodeDistant(-4, -5);
    ASSERT_GT(ecr, 0);
    // The entry under its real code, the run's marks cleared.
    const QStringList entetes =
        RangeesCopie(QStringLiteral("SELECT ecr_code, ecr_code_mdb, ecr_code_temp, ecr_threadid, ecr_ref FROM ecriture"));
    ASSERT_EQ(entetes.size(), 1);
    const QString enLigne = entetes[0].section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(entetes[0].section(QLatin1Char(' '), 1), QStringLiteral("%1 0 0 NOUVELLE").arg(ecr));
    // The lines under the online entry, keyed by the dossier's line codes.
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT le_code_mdb, ecr_code, cpt_code FROM ligne_ecriture ORDER BY le_code_mdb")),
              (QStringList{QStringLiteral("%1 %2 F0001").arg(l4).arg(enLigne), QStringLiteral("%1 %2 607000").arg(l5).arg(enLigne)}));
    // The due dates on the online line of F0001, keyed by their dossier codes.
    const QString ligneEnLigne =
        RangeesCopie(QStringLiteral("SELECT le_code FROM ligne_ecriture WHERE le_code_mdb = %1").arg(l4)).value(0);
    const QStringList echeances = Rangees(QStringLiteral("SELECT ECH_CODE FROM ECHEANCE WHERE LE_CODE = %1 ORDER BY ECH_DATE").arg(l4));
    ASSERT_EQ(echeances.size(), 2);
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT le_code, ech_montant, ech_regl, ech_code_mdb FROM echeance ORDER BY ech_date")),
              (QStringList{QStringLiteral("%1 10 V %2").arg(ligneEnLigne, echeances[0]),
                           QStringLiteral("%1 20 R %2").arg(ligneEnLigne, echeances[1])}));
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT cpt_code FROM compte ORDER BY cpt_code")),
              (QStringList{QStringLiteral("607000"), QStringLiteral("F0001")}));
}

// The lettering of a published dossier also writes the copy, in a transaction of the run's
// online connection held by the run's thread.
TEST_F(SynchroSelvo, LettrageDUnDossierPublieEnThread)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    NouvelleEcriture([&] { DemanderLettrage(QStringLiteral("F0001"), false, QString()); });
    G->Synchroniser(true, -4);
    const int ligne = G->ObtenirLeCodeDistant(-4, -4);
    AttendreTermine(-4);
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    ASSERT_GT(ligne, 0);
    EXPECT_EQ(EtatLettrage(ligne), QStringLiteral("A Faux 20/06/2022"));
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture WHERE le_code_mdb = %1").arg(ligne)),
              QStringList{QStringLiteral("1")});
    // The new line carries its letter online too (the copy's flag a Boolean, as the dossier's), and
    // the account inserted by the run its last code.
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT le_let, le_let_partiel FROM ligne_ecriture WHERE le_code_mdb = %1").arg(ligne)),
              QStringList{QStringLiteral("A Faux")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT cpt_der_let FROM compte WHERE cpt_code = 'F0001'")), QStringList{QStringLiteral("A")});
}

// Each online step of a run made to fail on the copy (a trigger refusing its inserts or
// updates): the run fails whole, nothing of it is left in the dossier or online; the same run
// repeated once the copy accepts writes the entry once on each side, with its letters.
struct TCasEchecEnLigne {
    const char* Nom;
    const char* Declencheur;   // the trigger refusing that step on the copy
    bool MyISAM = false;       // the copy's tables MyISAM before its opening
    kwebases::TMoteurBase Moteur = kwebases::TMoteurBase::Jet;   // the dossier's engine
};
KWE_CAS_NOMME(TCasEchecEnLigne, Nom)

class EchecEnLigne : public SynchroSelvo, public ::testing::WithParamInterface<TCasEchecEnLigne> {
protected:
    EchecEnLigne() : SynchroSelvo(GetParam().Moteur) {}
};

TEST_P(EchecEnLigne, RienEnLignePuisUneSeuleCopieAuRunSuivant)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    if (GetParam().MyISAM)
        ASSERT_NO_FATAL_FAILURE(CopieMyISAMOuverte());
    FCopie->Brut(QStringLiteral("CREATE TRIGGER refus_etape %1 FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refus'")
                     .arg(QString::fromLatin1(GetParam().Declencheur)));
    NouvelleEcriture([&] {
        G->_AjouterEcheance(0, EncodeDate(2022, 7, 10), Currency(30));
        DemanderLettrage(QStringLiteral("F0001"), false, QString());
    });
    const int ecriture = G->Ecriture().ECR_CODE;
    G->Synchroniser(true, ecriture);
    AttendreTermine(ecriture);
    ASSERT_EQ(Boites.Messages.size(), 1);
    Boites.Messages.clear();
    EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"NOUVELLE\"")), QStringList{QStringLiteral("0")});
    // The balance too: the dossier's movements went with its rollback.
    for (const char* table : {"ecriture", "ligne_ecriture", "echeance", "compte", "balance"})
        EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), QStringList{QStringLiteral("0")}) << table;

    FCopie->Brut(QStringLiteral("DROP TRIGGER refus_etape"));
    G->Synchroniser(true, ecriture);
    const int ligne = G->ObtenirLeCodeDistant(ecriture, -4);
    AttendreTermine(ecriture);
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    ASSERT_GT(ligne, 0);
    const int locale = G->ObtenirEcrCodeDistant(ecriture);
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT ecr_code_mdb FROM ecriture")), QStringList{QString::number(locale)});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM echeance")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT le_let FROM ligne_ecriture WHERE le_code_mdb = %1").arg(ligne)), QStringList{QStringLiteral("A")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT cpt_der_let FROM compte WHERE cpt_code = 'F0001'")), QStringList{QStringLiteral("A")});
    EXPECT_EQ(EtatLettrage(ligne).section(QLatin1Char(' '), 0, 0), QStringLiteral("A"));
    ComparerBalance();
    EXPECT_EQ(BalanceEnLigne(),
              (QStringList{QStringLiteral("607000 0 30"), QStringLiteral("F0001 30 0")}));
}

INSTANTIATE_TEST_SUITE_P(Etapes, EchecEnLigne,
                         ::testing::Values(TCasEchecEnLigne{"Comptes", "BEFORE INSERT ON compte"},
                                           TCasEchecEnLigne{"Ecritures", "BEFORE INSERT ON ecriture"},
                                           TCasEchecEnLigne{"Lignes", "BEFORE INSERT ON ligne_ecriture"},
                                           TCasEchecEnLigne{"Echeances", "BEFORE INSERT ON echeance"},
                                           TCasEchecEnLigne{"LettrageEnLigne", "BEFORE UPDATE ON ligne_ecriture"},
                                           TCasEchecEnLigne{"Comptes_MyISAM", "BEFORE INSERT ON compte", true},
                                           TCasEchecEnLigne{"Ecritures_MyISAM", "BEFORE INSERT ON ecriture", true},
                                           TCasEchecEnLigne{"Lignes_MyISAM", "BEFORE INSERT ON ligne_ecriture", true},
                                           TCasEchecEnLigne{"Echeances_MyISAM", "BEFORE INSERT ON echeance", true},
                                           TCasEchecEnLigne{"LettrageEnLigne_MyISAM", "BEFORE UPDATE ON ligne_ecriture", true},
                                           TCasEchecEnLigne{"Lignes_SQLite", "BEFORE INSERT ON ligne_ecriture", false,
                                                            kwebases::TMoteurBase::SQLite},
                                           TCasEchecEnLigne{"LettrageEnLigne_SQLite", "BEFORE UPDATE ON ligne_ecriture", false,
                                                            kwebases::TMoteurBase::SQLite}),
                         kwetest::NomDuCas());

// The copy failing once the dossier has committed the run (its commit refused, or its connection
// cut by the server): the dossier keeps the entry and notes it as owed; the next run sends it
// first, rebuilt from the dossier, and a send repeated (its answer lost) changes the copy's rows
// without doubling them. Afterwards the copy agrees with the dossier row by row.
struct TCasEchecApresDossier {
    const char* Nom;
    bool Couper;          // the online connection killed by the server, else the commit refused
    bool MyISAM = false;  // the copy's tables MyISAM before its opening
    kwebases::TMoteurBase Moteur = kwebases::TMoteurBase::Jet;   // the dossier's engine
};
KWE_CAS_NOMME(TCasEchecApresDossier, Nom)

class EchecApresDossier : public SynchroSelvo, public ::testing::WithParamInterface<TCasEchecApresDossier> {
protected:
    EchecApresDossier() : SynchroSelvo(GetParam().Moteur) {}
};

TEST_P(EchecApresDossier, EcritureDueEnvoyeeUneFoisParLeRunSuivant)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    if (GetParam().MyISAM)
        ASSERT_NO_FATAL_FAILURE(CopieMyISAMOuverte());
    const bool couper = GetParam().Couper;
    FAvantValidation = [&, couper](TKWEDataBase& Base) {
        if (!couper)
            throw EGestion(QStringLiteral("refus de la copie"));
        auto id = KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT CONNECTION_ID()"));
        FCopie->Brut(QStringLiteral("KILL ") + id->Fields()[0]->AsString());
    };
    NouvelleEcriture([&] {
        G->_AjouterEcheance(0, EncodeDate(2022, 7, 10), Currency(30));
        DemanderLettrage(QStringLiteral("F0001"), false, QString());
        AvecAnalytique();
    });
    const int premiere = G->Ecriture().ECR_CODE;
    Synchroniser(premiere);
    const int locale = G->ObtenirEcrCodeDistant(premiere);
    ASSERT_GT(locale, 0);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM ANALYTIQUE WHERE LE_CODE = %1").arg(G->ObtenirLeCodeDistant(premiere, -5))),
              QStringList{QStringLiteral("2")});
    // The dossier holds the entry and owes it; the copy has nothing of it.
    EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"NOUVELLE\"")), QStringList{QStringLiteral("1")});
    // Stored entry 3, whose line 30 the run lettered, is owed too.
    EXPECT_EQ(Rangees(QStringLiteral("SELECT SW_ECR_CODE FROM SYNCHRONISATION_WEB ORDER BY SW_ECR_CODE")),
              (QStringList{QStringLiteral("3"), QString::number(locale)}));
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture")), QStringList{QStringLiteral("0")});
    // Its balance movements too: the accounts are owed.
    VerifierBalancesDues();

    // The next run, of another entry, sends the owed one first.
    RunSuivantSansDues();
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture")), QStringList{QStringLiteral("3")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT le_let FROM ligne_ecriture WHERE cpt_code = 'F0001' AND ecr_code = "
                                          "(SELECT ecr_code FROM ecriture WHERE ecr_code_mdb = %1)").arg(locale)),
              QStringList{QStringLiteral("A")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT le_let FROM ligne_ecriture WHERE le_code_mdb = 30")),
              Rangees(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE LE_CODE = 30")));
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE LE_CODE = 30")), QStringList{QStringLiteral("A")});
    ComparerCopie();

    // The same entry owed again (a copy's answer lost after its commit): sent again, not doubled.
    TBancCompta::Executer(FBanc.BaseDossier(),
                          QStringLiteral("INSERT INTO SYNCHRONISATION_WEB (SW_ECR_CODE) VALUES (%1)").arg(locale));
    // And the balance of F0001, which the copy holds already: the same totals again, not added.
    TBancCompta::Executer(FBanc.BaseDossier(),
                          QStringLiteral("INSERT INTO SYNCHRONISATION_WEB_BALANCE (SWB_CPT_CODE) VALUES (\"F0001\")"));
    CreerGenerateur();
    NouvelleEcriture();
    Synchroniser(G->Ecriture().ECR_CODE);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture WHERE ecr_code_mdb = %1").arg(locale)),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM echeance")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM analytique")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT CAST(SUM(le_deb_org) AS SIGNED), CAST(SUM(le_cre_org) AS SIGNED), "
                                          "SUM(le_let_partiel), COUNT(*) FROM ligne_ecriture")),
              QStringList{QStringLiteral("90 100 0 7")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT CAST(ech_montant AS SIGNED), ech_date FROM echeance")),
              QStringList{QStringLiteral("30 10/07/2022")});
    EXPECT_EQ(BalanceEnLigne(),
              (QStringList{QStringLiteral("607000 0 90"), QStringLiteral("F0001 90 0")}));
    ComparerCopie();
}

// Entries owed to the copy with their due dates and analytic rows, the dossier on the Jet
// stand-in or on the server: the send writes each column the copy shares with the dossier as the
// dossier holds it, in the rows it inserts and in those the copy held already (changed since, or
// left there by an older state of the entry, which go).
struct TCasDuesEnEntier {
    const char* Nom;
    kwebases::TMoteurBase Moteur;
};
KWE_CAS_NOMME(TCasDuesEnEntier, Nom)

class DuesCopieesEnEntier : public SynchroSelvo, public ::testing::WithParamInterface<TCasDuesEnEntier> {
protected:
    DuesCopieesEnEntier()
        : SynchroSelvo(SurServeur() ? kwebases::TMoteurBase::MariaDB : kwebases::TMoteurBase::Jet,
                       SurServeur() ? kwetest::ServeurMariaDB() : std::nullopt)
    {
    }
    static bool SurServeur() { return GetParam().Moteur == kwebases::TMoteurBase::MariaDB && kwetest::ServeurMariaDB(); }
    // The values of those columns, row by row: texts as they stand, dates as their day count (the
    // null date as none), numbers and booleans as numbers (a null as 0: the server may store one so).
    static QStringList Valeurs(TKWEQuery& Q, const QStringList& Colonnes)
    {
        QStringList lignes;
        for (Q.First(); !Q.Eof(); Q.Next()) {
            QStringList l;
            for (const QString& c : Colonnes) {
                const TField& f = *Q.FieldByName(c);
                const TFieldType t = f.DataType();
                if (t == ftString || t == ftWideString || t == ftMemo || t == ftWideMemo)
                    l << f.AsString();
                else if (t == ftDate || t == ftDateTime || t == ftTime)
                    l << (f.IsNull() || double(f.AsDateTime()) == 0 ? QStringLiteral("-")
                                                                     : QString::number(double(f.AsDateTime()), 'f', 6));
                else if (t == ftBoolean)
                    l << QString::number(!f.IsNull() && f.AsBoolean() ? 1 : 0);
                else
                    l << QString::number(f.IsNull() ? 0.0 : f.AsFloat());
            }
            lignes << l.join(QStringLiteral(" | "));
        }
        return lignes;
    }
    // Every column of the copy's table that the dossier's holds too (Sauf aside: codes and marks),
    // the rows in the order of the local keys, or sorted when the order tells nothing.
    void ComparerColonnes(const QString& Table, const QString& OrdreDossier, const QString& OrdreCopie,
                          const QStringList& Sauf, bool Trier = false)
    {
        auto dossier = FBanc.BaseDossier().Ouvrir(QStringLiteral("DB_BANC_LECTURE"));
        auto copie = FCopie->Ouvrir(QStringLiteral("DB_BANC_LECTURE_COPIE"));
        auto qd = KWEBdd::CreerRequete(dossier.get(), QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(Table, OrdreDossier));
        auto qc = KWEBdd::CreerRequete(copie.get(), QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(Table.toLower(), OrdreCopie));
        QStringList colonnes;
        for (int i = 0; i < qc->FieldCount(); ++i) {
            const QString nom = qc->Fields()[i]->FieldName().toUpper();
            if (!Sauf.contains(nom) && qd->FindField(nom))
                colonnes << nom;
        }
        ASSERT_GE(colonnes.size(), 5) << Table.toStdString();
        QStringList d = Valeurs(*qd, colonnes), c = Valeurs(*qc, colonnes);
        if (Trier) {
            d.sort();
            c.sort();
        }
        ASSERT_FALSE(d.isEmpty()) << Table.toStdString();
        EXPECT_EQ(c, d) << Table.toStdString() << " " << colonnes.join(QLatin1Char(' ')).toStdString();
    }
    void ComparerToutesColonnes()
    {
        ComparerCopie();
        ComparerColonnes(QStringLiteral("ECRITURE"), QStringLiteral("ECR_CODE"), QStringLiteral("ecr_code_mdb"),
                         {QStringLiteral("ECR_CODE"), QStringLiteral("ECR_CODE_TEMP"), QStringLiteral("ECR_THREADID")});
        ComparerColonnes(QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("LE_CODE"), QStringLiteral("le_code_mdb"),
                         {QStringLiteral("LE_CODE"), QStringLiteral("ECR_CODE"), QStringLiteral("LE_CODE_TEMP"),
                          QStringLiteral("LE_THREADID")});
        ComparerColonnes(QStringLiteral("ECHEANCE"), QStringLiteral("ECH_CODE"), QStringLiteral("ech_code_mdb"),
                         {QStringLiteral("ECH_CODE"), QStringLiteral("LE_CODE"), QStringLiteral("ECH_CODE_TEMP"),
                          QStringLiteral("ECH_THREADID")});
        ComparerColonnes(QStringLiteral("ANALYTIQUE"), QStringLiteral("ANA_CODE"), QStringLiteral("ana_code"),
                         {QStringLiteral("ANA_CODE"), QStringLiteral("LE_CODE")}, true);
    }
};

TEST_P(DuesCopieesEnEntier, ChaqueColonneCommeLeDossier)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    FAvantValidation = [](TKWEDataBase&) { throw EGestion(QStringLiteral("refus de la copie")); };
    NouvelleEcriture([&] {
        G->_AjouterEcheance(0, EncodeDate(2022, 7, 10), Currency(12));
        G->_AjouterEcheance(0, EncodeDate(2022, 8, 10), Currency(18));
        AvecAnalytique();
    });
    const int premiere = G->Ecriture().ECR_CODE;
    Synchroniser(premiere);
    const int locale = G->ObtenirEcrCodeDistant(premiere);
    ASSERT_GT(locale, 0);
    NoterEcritureDueEnLigne(*DataModuleBDDCompta()->DatabaseD_COMPTA(), 3);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT SW_ECR_CODE FROM SYNCHRONISATION_WEB ORDER BY SW_ECR_CODE")),
              (QStringList{QStringLiteral("3"), QString::number(locale)}));
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture")), QStringList{QStringLiteral("0")});
    ASSERT_TRUE(EnvoyerEcrituresDuesEnLigne());
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM echeance")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM analytique")), QStringList{QStringLiteral("2")});
    ComparerToutesColonnes();

    // The copy's rows changed since, a line and an analytic row of an older state of the entry:
    // sent again, the copy holds the dossier's rows and none of the others.
    const QString ligne = Rangees(QStringLiteral("SELECT MIN(LE_CODE) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(locale)).value(0);
    FCopie->Brut(QStringLiteral("UPDATE ligne_ecriture SET le_lib = 'ancien', le_deb_org = 1, le_jour = 2 WHERE le_code_mdb = %1").arg(ligne));
    FCopie->Brut(QStringLiteral("UPDATE echeance SET ech_montant = 99, ech_date = '2021-01-01'"));
    FCopie->Brut(QStringLiteral("INSERT INTO analytique (le_code, ana_n1, ana_deb_org) SELECT le_code, 'Z', 7 FROM ligne_ecriture "
                                "WHERE le_code_mdb = %1").arg(ligne));
    FCopie->Brut(QStringLiteral("INSERT INTO ligne_ecriture (ecr_code, le_code_mdb, cpt_code, le_lib) SELECT ecr_code, 999999, "
                                "'607000', 'ancienne' FROM ecriture WHERE ecr_code_mdb = %1").arg(locale));
    NoterEcritureDueEnLigne(*DataModuleBDDCompta()->DatabaseD_COMPTA(), locale);
    ASSERT_TRUE(EnvoyerEcrituresDuesEnLigne());
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture WHERE le_code_mdb = 999999")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM analytique WHERE ana_n1 = 'Z'")), QStringList{QStringLiteral("0")});
    ComparerToutesColonnes();
    EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB")), QStringList{QStringLiteral("0")});
}

INSTANTIATE_TEST_SUITE_P(Moteurs, DuesCopieesEnEntier,
                         ::testing::Values(TCasDuesEnEntier{"Jet", kwebases::TMoteurBase::Jet},
                                           TCasDuesEnEntier{"MariaDB", kwebases::TMoteurBase::MariaDB}),
                         kwetest::NomDuCas());

// The copy holding already an entry of the local code a run's new entry gets (left there by an
// earlier send whose answer was lost): the run's insert goes to that online row, which keeps its
// code, and takes the run's values and lines; one online entry, its marks cleared. The same for
// a due date.
TEST_F(SynchroSelvo, InsertionDUneEcritureDejaEnLigneSansDoublon)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    const int prevue = Rangees(QStringLiteral("SELECT MAX(ECR_CODE) FROM ECRITURE")).value(0).toInt() + 1;
    FCopie->Brut(QStringLiteral("INSERT INTO ecriture (ecr_code, ecr_ref, ecr_code_mdb, ecr_code_temp, ecr_threadid) "
                                "VALUES (77, 'ANCIENNE', %1, 0, 0)").arg(prevue));
    const int prevueEch = Rangees(QStringLiteral("SELECT MAX(ECH_CODE) FROM ECHEANCE")).value(0).toInt() + 1;
    FCopie->Brut(QStringLiteral("INSERT INTO echeance (ech_code, le_code, ech_montant, ech_code_mdb) VALUES (55, 0, 99, %1)")
                     .arg(prevueEch));
    NouvelleEcriture([&] { G->_AjouterEcheance(0, EncodeDate(2022, 7, 10), Currency(30)); });
    const int temp = G->Ecriture().ECR_CODE;
    Synchroniser(temp);
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(G->ObtenirEcrCodeDistant(temp), prevue);
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT ecr_code, ecr_ref, ecr_code_mdb, ecr_code_temp, ecr_threadid FROM ecriture")),
              QStringList{QStringLiteral("77 NOUVELLE %1 0 0").arg(prevue)});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture WHERE ecr_code = 77")), QStringList{QStringLiteral("2")});
    // The due date the copy held under the same local code is changed, not doubled.
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT h.ech_code, h.ech_code_mdb, CAST(h.ech_montant AS SIGNED), l.ecr_code FROM "
                                          "echeance h JOIN ligne_ecriture l ON l.le_code = h.le_code")),
              QStringList{QStringLiteral("55 %1 30 77").arg(prevueEch)});
    EXPECT_EQ(Rangees(QStringLiteral("SELECT MAX(ECH_CODE) FROM ECHEANCE")), QStringList{QString::number(prevueEch)});
}

// The copy holding already a line of the local code a run's new line gets (an earlier send whose
// answer was lost): that online row takes the run's values and stays the only one of that code;
// the entry's other line, which the copy lacks, is inserted once.
TEST_F(SynchroSelvo, LigneDejaEnLigneModifieeSansDoublon)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    const int prevue = Rangees(QStringLiteral("SELECT MAX(LE_CODE) FROM LIGNE_ECRITURE")).value(0).toInt() + 1;
    FCopie->Brut(QStringLiteral("INSERT INTO ligne_ecriture (le_code, ecr_code, cpt_code, le_lib, le_code_mdb) "
                                "VALUES (88, 0, 'ANCIEN', 'Ancienne', %1)").arg(prevue));
    NouvelleEcriture();
    const int temp = G->Ecriture().ECR_CODE;
    Synchroniser(temp);
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(Rangees(QStringLiteral("SELECT MIN(LE_CODE), CPT_CODE FROM LIGNE_ECRITURE WHERE LE_CODE = %1 GROUP BY CPT_CODE")
                          .arg(prevue)),
              QStringList{QStringLiteral("%1 F0001").arg(prevue)});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT le_code, cpt_code, le_lib, CAST(le_deb_org AS SIGNED) FROM ligne_ecriture "
                                          "WHERE le_code_mdb = %1").arg(prevue)),
              QStringList{QStringLiteral("88 F0001 Achat 30")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT l.le_code_mdb, l.cpt_code FROM ligne_ecriture l JOIN ecriture e ON "
                                          "e.ecr_code = l.ecr_code WHERE e.ecr_code_mdb = %1").arg(G->ObtenirEcrCodeDistant(temp))),
              QStringList{QStringLiteral("%1 607000").arg(prevue + 1)});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture")), QStringList{QStringLiteral("2")});
}

INSTANTIATE_TEST_SUITE_P(Points, EchecApresDossier,
                         ::testing::Values(TCasEchecApresDossier{"ValidationRefusee", false},
                                           TCasEchecApresDossier{"ConnexionCoupee", true},
                                           TCasEchecApresDossier{"ValidationRefusee_MyISAM", false, true},
                                           TCasEchecApresDossier{"ConnexionCoupee_MyISAM", true, true},
                                           TCasEchecApresDossier{"ValidationRefusee_SQLite", false, false,
                                                                 kwebases::TMoteurBase::SQLite},
                                           TCasEchecApresDossier{"ConnexionCoupee_SQLite", true, false,
                                                                 kwebases::TMoteurBase::SQLite}),
                         kwetest::NomDuCas());

// A run extending a partial group whose stored lines the copy already holds, its online commit
// refused: the run rewrites those stored lines too (partial flag and date of a group it balances,
// late flag of a group it gives a line after year N), so their entries are owed with the run's;
// after the next run the copy holds every line as the dossier does, letters and flags included.
struct TCasGroupeEtendu {
    const char* Nom;
    bool AvecLigne30;    // stored line 30 (credit 10) in the partial group K with line 31 (credit 20)
    int Annee, Mois;     // of the new entry, whose line -4 (F0001 debit 30) joins K
    const char* Etat31;  // LE_LET, partial and late flags of line 31 after the run
    bool MyISAM = false; // the copy's tables MyISAM before its opening
};
KWE_CAS_NOMME(TCasGroupeEtendu, Nom)

class GroupeEtenduEchecApresDossier : public SynchroSelvo, public ::testing::WithParamInterface<TCasGroupeEtendu> {
protected:
    // The lines of F0001 (code, entry, letter, flags, lettering date), booleans as 0 and 1, the
    // null date as no date (a new line's copy insert leaves it empty online).
    static QStringList Normaliser(QStringList Lignes)
    {
        for (QString& l : Lignes)
            l.replace(QStringLiteral(" Vrai"), QStringLiteral(" 1"))
                .replace(QStringLiteral(" Faux"), QStringLiteral(" 0"))
                .replace(QStringLiteral(" 30/12/1899"), QStringLiteral(" "));
        return Lignes;
    }
    QStringList LignesDossier() const
    {
        return Normaliser(Rangees(QStringLiteral("SELECT LE_CODE, ECR_CODE, LE_LET, LE_LET_PARTIEL, LE_LETP1, LE_DATE_LET FROM "
                                                 "LIGNE_ECRITURE WHERE CPT_CODE = \"F0001\" ORDER BY LE_CODE")));
    }
    QStringList LignesCopie() const
    {
        return Normaliser(RangeesCopie(QStringLiteral("SELECT l.le_code_mdb, e.ecr_code_mdb, l.le_let, l.le_let_partiel, "
                                                      "l.le_letp1, l.le_date_let FROM ligne_ecriture l JOIN ecriture e ON "
                                                      "e.ecr_code = l.ecr_code WHERE l.cpt_code = 'F0001' ORDER BY l.le_code_mdb")));
    }
};

TEST_P(GroupeEtenduEchecApresDossier, LignesStockeesDuGroupeDuesAvecLeRun)
{
    KWE_EXIGER_MARIADB(serveur);
    const TCasGroupeEtendu& c = GetParam();
    // Stored entry 5 with line 31 on F0001, credit 20; K a partial group of the account.
    TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE) "
                                                              "VALUES (5, 2022, 6, \"E\", \"OD\")"));
    TBancCompta::Executer(FBanc.BaseDossier(),
                          QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_CRE_ORG, LE_CRE_PIV, "
                                         "LE_DEB_PIV, LE_LET, LE_LET_PARTIEL, LE_LETP1, LE_CONV) VALUES (31, 5, 8, \"F0001\", 20, "
                                         "20, 0, \"K\", TRUE, FALSE, FALSE)"));
    if (c.AvecLigne30)
        TBancCompta::Executer(FBanc.BaseDossier(),
                              QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = \"K\", LE_LET_PARTIEL = TRUE WHERE LE_CODE = 30"));
    Publier(serveur);
    if (c.MyISAM)
        ASSERT_NO_FATAL_FAILURE(CopieMyISAMOuverte());
    // The copy holds the stored entries as the dossier does.
    for (const int e : {3, 5})
        NoterEcritureDueEnLigne(*DataModuleBDDCompta()->DatabaseD_COMPTA(), e);
    ASSERT_TRUE(EnvoyerEcrituresDuesEnLigne());
    ASSERT_EQ(LignesCopie(), LignesDossier());

    FAvantValidation = [](TKWEDataBase&) { throw EGestion(QStringLiteral("refus de la copie")); };
    NouvelleEcriture(
        [&] { G->AjouterLettrage(QStringLiteral("F0001"), {{-4, EncodeDate(c.Annee, c.Mois, 20)}}, QStringLiteral("K"), true); },
        c.Annee, c.Mois);
    const int premiere = G->Ecriture().ECR_CODE;
    Synchroniser(premiere);
    const int locale = G->ObtenirEcrCodeDistant(premiere);
    ASSERT_GT(locale, 0);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LE_LET, LE_LET_PARTIEL, LE_LETP1 FROM LIGNE_ECRITURE WHERE LE_CODE = 31")),
              QStringList{QString::fromLatin1(c.Etat31)});
    // The stored entries of the group's lines are owed with the run's.
    QStringList dues{QStringLiteral("5"), QString::number(locale)};
    if (c.AvecLigne30)
        dues.prepend(QStringLiteral("3"));
    EXPECT_EQ(Rangees(QStringLiteral("SELECT SW_ECR_CODE FROM SYNCHRONISATION_WEB ORDER BY SW_ECR_CODE")), dues);

    // The next run sends them first: the copy's lines of the account are the dossier's.
    RunSuivantSansDues();
    EXPECT_EQ(LignesCopie(), LignesDossier());
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT ecr_code_mdb FROM ecriture ORDER BY ecr_code_mdb")),
              Rangees(QStringLiteral("SELECT ECR_CODE FROM ECRITURE ORDER BY ECR_CODE")));
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT cpt_der_let FROM compte WHERE cpt_code = 'F0001'")),
              Rangees(QStringLiteral("SELECT CPT_DER_LET FROM COMPTE WHERE CPT_CODE = \"F0001\"")));
}

INSTANTIATE_TEST_SUITE_P(
    Points, GroupeEtenduEchecApresDossier,
    ::testing::Values(
        // 10 + 20 against 30: K balances, all three lines complete, dated with the latest line.
        TCasGroupeEtendu{"GroupeSolde", true, 2022, 6, "K Faux Faux"},
        // 20 against 30 does not balance; the new line after year N marks the whole group late.
        TCasGroupeEtendu{"LigneApresExercice", false, 2023, 3, "K Vrai Vrai"},
        TCasGroupeEtendu{"GroupeSolde_MyISAM", true, 2022, 6, "K Faux Faux", true}),
    kwetest::NomDuCas());

TEST_F(SynchroSelvo, EcheanceSansLigneEnLigneNEcritRien)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    NouvelleEcriture([&] { G->_AjouterEcheance(0, EncodeDate(2022, 7, 10), Currency(10)); });
    G->LigneEcritureSelvoASynchro().clear();
    Synchroniser(-4);
    ASSERT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM echeance")), QStringList{QStringLiteral("0")});
}

// A published entry written with two analytic rows to each line, then loaded and written again
// by a second run with other rows (three to some lines, one to the others): afterwards the
// copy's rows are the dossier's, line by line, and none of the first run's is left. The second
// case has more lines than one list of codes holds.
struct TCasAnalytiqueReecrit {
    const char* Nom;
    int Paires;   // pairs of lines of the entry (F0001 debit 30, 607000 credit 30)
};
KWE_CAS_NOMME(TCasAnalytiqueReecrit, Nom)

class AnalytiqueReecritEnLigne : public SynchroSelvo, public ::testing::WithParamInterface<TCasAnalytiqueReecrit> {
protected:
    // The analytic rows of entry Ecr as the dossier and as the copy hold them, by line; the
    // copy's count of rows with them (none of another line).
    QStringList AnalytiqueDossier(int Ecr) const
    {
        return Rangees(QStringLiteral("SELECT A.LE_CODE, A.ANA_N1, A.ANA_N2, A.ANA_DEB_ORG, A.ANA_CRE_ORG, A.ANA_QTE FROM "
                                      "ANALYTIQUE A, LIGNE_ECRITURE L WHERE L.LE_CODE = A.LE_CODE AND L.ECR_CODE = %1 ORDER BY "
                                      "A.LE_CODE, A.ANA_N1")
                           .arg(Ecr));
    }
    QStringList AnalytiqueCopie(int Ecr) const
    {
        return RangeesCopie(QStringLiteral("SELECT l.le_code_mdb, a.ana_n1, a.ana_n2, CAST(a.ana_deb_org AS SIGNED), "
                                           "CAST(a.ana_cre_org AS SIGNED), CAST(a.ana_qte AS SIGNED) FROM analytique a JOIN "
                                           "ligne_ecriture l ON l.le_code = a.le_code JOIN ecriture e ON e.ecr_code = l.ecr_code "
                                           "WHERE e.ecr_code_mdb = %1 ORDER BY l.le_code_mdb, a.ana_n1")
                                .arg(Ecr));
    }
    static TAnalytique Item(int LeCode, const QString& N1, int Debit, int Credit, int Qte)
    {
        TAnalytique a;
        a.LE_CODE = LeCode;
        a.ANA_N1 = N1;
        a.ANA_N2 = QStringLiteral("N2");
        a.ANA_DEB = a.ANA_DEB_PIV = Currency(Debit);
        a.ANA_CRE = a.ANA_CRE_PIV = Currency(Credit);
        a.ANA_QTE = Currency(Qte);
        return a;
    }
};

TEST_P(AnalytiqueReecritEnLigne, LignesDeLaCopieCommeLeDossier)
{
    KWE_EXIGER_MARIADB(serveur);
    const int paires = GetParam().Paires;
    Publier(serveur);
    ASSERT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("ANA"), QString(),
                              TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    for (int i = 0; i < paires; ++i)
        for (const auto& [cpt, deb, cre] : {std::tuple{"F0001", 30, 0}, std::tuple{"607000", 0, 30}})
            ASSERT_EQ(G->_AjouterLigne(20, QString(), QString(), QStringLiteral("Ana"), Currency(deb), Currency(cre),
                                       QString::fromLatin1(cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                       QString(), QString(), false, Currency(), QString(), QString()),
                      eeOk);
    const int temp = G->Ecriture().ECR_CODE;
    std::vector<int> lignesTemp;
    TKWEMemTable& lignes = G->TableLigneEcritureLocale();
    for (lignes.First(); !lignes.Eof(); lignes.Next())
        if (lignes.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger() == temp)
            lignesTemp.push_back(lignes.FieldByName(QStringLiteral("LE_CODE"))->AsInteger());
    ASSERT_EQ(int(lignesTemp.size()), 2 * paires);
    for (const int l : lignesTemp)
        for (const char* n1 : {"A", "B"})
            G->AnalytiqueASynchro().push_back(Item(l, QString::fromLatin1(n1), 15, 0, 1));
    ASSERT_EQ(G->Valider(false), eeOk);
    Synchroniser(temp);
    ASSERT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    const int ecr = G->ObtenirEcrCodeDistant(temp);
    ASSERT_GT(ecr, 0);
    ASSERT_EQ(AnalytiqueDossier(ecr).size(), 4 * paires);
    EXPECT_EQ(AnalytiqueCopie(ecr), AnalytiqueDossier(ecr));

    // The second run: the entry loaded, its lines' rows replaced.
    CreerGenerateur();
    G->ChargerEcriture(ecr, false);
    ASSERT_EQ(G->Valider(false), eeOk);
    const QStringList reels = Rangees(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 ORDER BY LE_CODE").arg(ecr));
    ASSERT_EQ(reels.size(), 2 * paires);
    auto& liste = G->AnalytiqueASynchro();
    liste.clear();
    int attendues = 0;
    for (int i = 0; i < reels.size(); ++i) {
        const int l = reels[i].toInt();
        if (i % 2 == 0) {
            liste.push_back(Item(l, QStringLiteral("C"), 0, 10 + i, 2));
            liste.push_back(Item(l, QStringLiteral("D"), 5, 0, 0));
            liste.push_back(Item(l, QStringLiteral("E"), 0, 0, 3));
            attendues += 3;
        } else {
            liste.push_back(Item(l, QStringLiteral("F"), 30, 0, 0));
            attendues += 1;
        }
    }
    Synchroniser(ecr);
    ASSERT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    const QStringList dossier = AnalytiqueDossier(ecr);
    ASSERT_EQ(dossier.size(), attendues);
    EXPECT_EQ(AnalytiqueCopie(ecr), dossier);
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM analytique")), QStringList{QString::number(attendues)});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM analytique WHERE ana_n1 IN ('A', 'B')")),
              QStringList{QStringLiteral("0")});
}

INSTANTIATE_TEST_SUITE_P(Cas, AnalytiqueReecritEnLigne,
                         ::testing::Values(TCasAnalytiqueReecrit{"UnePaireDeLignes", 1},
                                           TCasAnalytiqueReecrit{"PlusDeLignesQuUneListe", 101}),
                         kwetest::NomDuCas());

// A statement queued with the entry: which placeholders it holds decides whether it is sent and
// with what. %E stands for the entry's real code, %O for the online entry's code, %L for line -4's
// real code.
struct TCasInstruction {
    const char* Nom;
    bool DeLigne;          // queued with the line statements, else with the entry statements
    const char* Texte;
    std::vector<std::pair<const char*, std::pair<TMarqueurSelvo, int>>> Marqueurs;
    const char* Lecture;   // read on the copy afterwards
    const char* Attendu;
};
KWE_CAS_NOMME(TCasInstruction, Nom)

class InstructionSelvo : public SynchroSelvo, public ::testing::WithParamInterface<TCasInstruction> {};

TEST_P(InstructionSelvo, MarqueursRemplisOuInstructionNonEnvoyee)
{
    KWE_EXIGER_MARIADB(serveur);
    const TCasInstruction& c = GetParam();
    Publier(serveur);
    NouvelleEcriture([&] {
        TRequeteSelvo r{QString::fromLatin1(c.Texte)};
        for (const auto& [nom, marqueur] : c.Marqueurs)
            r.Marqueur(QString::fromLatin1(nom), marqueur.first, marqueur.second);
        if (c.DeLigne)
            G->LigneEcritureSelvoASynchro().push_back(TLigneEcritureSelvo{-4, std::move(r)});
        else
            G->EcritureSelvoASynchro().push_back(TEcritureSelvo{-4, std::move(r)});
    });
    Synchroniser(-4);
    ASSERT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    const QString enLigne =
        RangeesCopie(QStringLiteral("SELECT ecr_code FROM ecriture WHERE ecr_ref = \"NOUVELLE\"")).value(0);
    const QString attendu = QString::fromLatin1(c.Attendu)
                                .replace(QStringLiteral("%E"), QString::number(G->ObtenirEcrCodeDistant(-4)))
                                .replace(QStringLiteral("%O"), enLigne)
                                .replace(QStringLiteral("%L"), QString::number(G->ObtenirLeCodeDistant(-4, -4)));
    EXPECT_EQ(RangeesCopie(QString::fromLatin1(c.Lecture)).join(QLatin1Char('|')), attendu);
}

const TCasInstruction KCasInstructions[] = {
    {"EcritureSansCodeReelNonEnvoyee", false, "INSERT INTO ecriture (ecr_ref, ecr_code_mdb) VALUES ('CAS', :CODE)",
     {{"CODE", {tmsCodeEcriture, -99}}}, "SELECT ecr_code_mdb FROM ecriture WHERE ecr_ref = 'CAS'", ""},
    {"DeuxMarqueursDeLEcritureRemplis", false,
     "INSERT INTO ecriture (ecr_ref, ecr_code_mdb, ecr_annee) VALUES ('CAS', :CODE, :AUTRE)",
     {{"CODE", {tmsCodeEcriture, -4}}, {"AUTRE", {tmsCodeEcriture, -4}}},
     "SELECT ecr_code_mdb, ecr_annee FROM ecriture WHERE ecr_ref = 'CAS'", "%E %E"},
    {"LigneSansCodeReelNonEnvoyee", true, "INSERT INTO ligne_ecriture (le_lib, le_code_mdb) VALUES ('CAS', :CODE)",
     {{"CODE", {tmsCodeLigne, -77}}}, "SELECT le_code_mdb FROM ligne_ecriture WHERE le_lib = 'CAS'", ""},
    {"LigneSurLEcritureEnLigne", true,
     "INSERT INTO ligne_ecriture (le_lib, le_code_mdb, ecr_code) VALUES ('CAS', :CODE, :ECR)",
     {{"CODE", {tmsCodeLigne, -4}}, {"ECR", {tmsCodeEcriture, -4}}},
     "SELECT le_code_mdb, ecr_code FROM ligne_ecriture WHERE le_lib = 'CAS'", "%L %O"},
    // The entry placeholder of a line statement names an entry the copy did not receive.
    {"LigneDUneEcritureAbsenteNonEnvoyee", true,
     "INSERT INTO ligne_ecriture (le_lib, le_code_mdb, ecr_code) VALUES ('CAS', :CODE, :ECR)",
     {{"CODE", {tmsCodeLigne, -4}}, {"ECR", {tmsCodeEcriture, -99}}},
     "SELECT le_code_mdb FROM ligne_ecriture WHERE le_lib = 'CAS'", ""},
};
INSTANTIATE_TEST_SUITE_P(Cas, InstructionSelvo, ::testing::ValuesIn(KCasInstructions), kwetest::NomDuCas());

}  // namespace

// ---- The online balance, with the dossier on SQLite ----

// The online balance follows the dossier's commit: a run refused by the copy before its commit
// (a trigger on the online entries) leaves the copy's balance as it was; a run whose copy commit
// is refused owes its accounts, and the next run copies their rows; afterwards the copy's balance
// is the dossier's, row by row.
class SynchroSelvoSQLite : public SynchroSelvo {
protected:
    SynchroSelvoSQLite() : SynchroSelvo(kwebases::TMoteurBase::SQLite) {}
};

TEST_F(SynchroSelvoSQLite, BalanceEnLigneApresLaValidationDuDossier)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    FCopie->Brut(QStringLiteral("CREATE TRIGGER refus_etape BEFORE INSERT ON ecriture FOR EACH ROW SIGNAL SQLSTATE '45000' "
                                "SET MESSAGE_TEXT = 'refus'"));
    NouvelleEcriture();
    const int premiere = G->Ecriture().ECR_CODE;
    G->Synchroniser(true, premiere);
    AttendreTermine(premiere);
    ASSERT_EQ(Boites.Messages.size(), 1);
    Boites.Messages.clear();
    EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM BALANCE WHERE CPT_CODE IN ('F0001', '607000')")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(RangeesCopie(QStringLiteral("SELECT COUNT(*) FROM balance")), QStringList{QStringLiteral("0")});
    FCopie->Brut(QStringLiteral("DROP TRIGGER refus_etape"));

    // The copy's commit refused: the dossier keeps the run and owes its accounts.
    FAvantValidation = [](TKWEDataBase&) { throw EGestion(QStringLiteral("refus de la copie")); };
    CreerGenerateur();
    NouvelleEcriture();
    Synchroniser(G->Ecriture().ECR_CODE);
    VerifierBalancesDues();

    // The next run sends them first, then its own.
    FAvantValidation = {};
    CreerGenerateur();
    NouvelleEcriture();
    Synchroniser(G->Ecriture().ECR_CODE);
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB_BALANCE")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(BalanceEnLigne(),
              (QStringList{QStringLiteral("607000 0 60"), QStringLiteral("F0001 60 0")}));
    ComparerBalance();
}
