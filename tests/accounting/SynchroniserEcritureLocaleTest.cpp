// The synchroniser of the memory entry builder on a real dossier base: what it takes from the
// builder, entries and lines written (inserted with their real codes read back, or updated), a
// run in the caller's thread and in threads of their own, the bounded read-back, and a failed
// run that leaves no row and gives the entry back to the builder.
#include "BancGenererEcritureLocale.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "accounting/ecritures/U_TourEcritureDossier_Attente.h"
#include "accounting/locale/U_SynchroniserEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_KWEParametre.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "forms/F_Attente.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_TransactionBase.h"
#include "data/noyau/U_TourEcritureBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/db/DB.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "tests/accounting/AutrePosteX.h"
#include "tests/accounting/RunTenantLeDossier.h"
#include "tests/fixtures/AttenteServeur.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/GuetFenetre.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <QThread>
#include <functional>
#include <thread>
#include <atomic>
#include <future>
#include <optional>
#include <sqlite3.h>
#include <mysql.h>
#include <sys/socket.h>

namespace {

using namespace kwecompta;

// Set when a run binds its dossier base on a thread other than the main one.
std::atomic<bool> LieeHorsDuThreadPrincipal{false};

// The synchroniser bound to the test's dossier base (whatever its engine), with a read-back that
// may hide the rows for a number of tries (an engine that sends its writes late) or for ever.
class TSynchroBanc : public TSynchroniserEcritureLocale {
public:
    TSynchroBanc(const TRemiseSynchroEcritureLocale& R, const kwebases::TBaseConstruite& Base, int TentativesCachees)
        : TSynchroniserEcritureLocale(R), FBase(Base), FCachees(TentativesCachees)
    {
        NbEssaisRelecture = 4;
        DelaiRelectureMs = 20;
    }
    void LierBaseSynchro(TKWEDataBase& Base) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            LieeHorsDuThreadPrincipal = true;
        if (LiaisonParDefaut)
            TSynchroniserEcritureLocale::LierBaseSynchro(Base);
        else
            FBase.Lier(Base, Base.DatabaseName());
        if (SansEchappement && Base.Moteur())
            Base.Moteur()->GestionCaractereEchappement = false;
    }
    // The run binds its base as the program does, from the dossier's folder.
    bool LiaisonParDefaut = false;
    // The run's engine leaves its literals in the Jet form, as the online copy's connection does.
    bool SansEchappement = false;
    int CompterEnregistrementsVisibles(TKWEQuery& Requete) override
    {
        const int n = TSynchroniserEcritureLocale::CompterEnregistrementsVisibles(Requete);
        if (Essais == 0 && PendantLeRun)
            PendantLeRun();
        ++Essais;
        return FCachees < 0 || Essais <= FCachees ? 0 : n;
    }
    int Essais = 0;
    // Called once, inside the run's transaction, at the first read-back.
    std::function<void()> PendantLeRun;

private:
    const kwebases::TBaseConstruite& FBase;
    int FCachees;
};

class SynchroEcritureLocale : public ::testing::Test {
protected:
    explicit SynchroEcritureLocale(kwebases::TMoteurBase Moteur = kwebases::TMoteurBase::Jet,
                                   std::optional<kwetest::TServeurMariaDB> Serveur = std::nullopt)
        : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionComptaDossierEcrituresLocales(), Moteur, Serveur)
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28), "
                                                                  "PAR_REV_DATE = DATESERIAL(2022, 6, 30)"));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
        FAncienne = DefinirFabriqueSynchroniserEcritureLocale([this](const TRemiseSynchroEcritureLocale& R) {
            auto s = std::make_unique<TSynchroBanc>(R, FBanc.BaseDossier(), Cachees);
            s->PendantLeRun = PendantLeRun;
            s->LiaisonParDefaut = LiaisonParDefaut;
            s->SansEchappement = SansEchappement;
            Synchros.push_back(s.get());
            return s;
        });
        G = std::make_unique<TGenererEcritureLocale>(tmgeMultiEcriture);
        G->SetMethodeErreurEcriture([](TErreurEcriture& e) {
            if (e == eeSupN)
                e = eeOk;
        });
    }
    ~SynchroEcritureLocale() override
    {
        G.reset();
        DefinirFabriqueSynchroniserEcritureLocale(FAncienne);
    }
    // A run that must succeed: a failure reports the boxes it showed.
    void Synchroniser(bool Asynchrone, int EcrCode)
    {
        try {
            G->Synchroniser(Asynchrone, EcrCode);
        } catch (const std::exception&) {
            ADD_FAILURE() << "run failed: " << Boites.Messages.join(QLatin1Char('|')).toStdString();
        }
    }
    // A new entry of two lines (607000 debit, 401100 credit) of the amount; its code.
    int Ecriture(const QString& Ref, int Montant, QChar Monnaie = QLatin1Char('E'), const QString& Lib = QStringLiteral("Libellé"))
    {
        EXPECT_EQ(G->InitEcriture(2022, 6, Monnaie, QStringLiteral("OD"), false, Ref, QString(), TEcrStatut::tesDefaut, 0, 0), eeOk);
        EXPECT_EQ(Ligne("607000", Currency(Montant), Currency(), Lib), eeOk);
        EXPECT_EQ(Ligne("401100", Currency(), Currency(Montant), Lib), eeOk);
        EXPECT_EQ(G->Valider(false), eeOk);
        return G->Ecriture().ECR_CODE;
    }
    TErreurEcriture Ligne(const char* Cpt, Currency Deb, Currency Cre, const QString& Lib = QStringLiteral("Libellé"))
    {
        return G->_AjouterLigne(10, QStringLiteral("P1"), QString(), Lib, Deb, Cre,
                                QString::fromLatin1(Cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                QString(), QString(), false, Currency(), QString(), QString());
    }
    // The rows of a statement on the dossier base, their columns joined by blanks.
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
    int Nombre(const QString& Sql) const { return Rangees(Sql).value(0).toInt(); }
    // Waits (events processed) until the run under EcrCode has finished.
    void AttendreTermine(int EcrCode)
    {
        QElapsedTimer t;
        t.start();
        while (G->ObtenirAvancementSynchro(EcrCode).Etat == ttesEnCours && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The remise the builder makes, for a synchroniser created by the test itself.
    TRemiseSynchroEcritureLocale Remise(int EcrCode)
    {
        TRemiseSynchroEcritureLocale r;
        r.EcrCode = EcrCode;
        r.KbmMemTableEcriture = &G->TableEcritureLocale();
        r.KbmMemTableLigneEcriture = &G->TableLigneEcritureLocale();
        r.DictionnaireCompteSelvo = &G->CompteSelvo();
        r.ListeEcheances = &G->EcheancesASynchro();
        r.ListeAnalytique = &G->AnalytiqueASynchro();
        r.ListeRepartTVA = &G->RepartTVAASynchro();
        r.ListeBalance = &G->BalanceASynchro();
        r.ListeChargePeriodique = &G->ChargePeriodiqueAMaj();
        r.ListeVMP = &G->VMPAMaj();
        r.ListeLettrage = &G->LettrageASynchro();
        r.ListeEcritureSelvo = &G->EcritureSelvoASynchro();
        r.ListeLigneEcritureSelvo = &G->LigneEcritureSelvoASynchro();
        return r;
    }
    static QStringList Codes(TKWEMemTable& t, const char* Champ)
    {
        QStringList r;
        for (t.First(); !t.Eof(); t.Next())
            r << t.FieldByName(QString::fromLatin1(Champ))->AsString();
        return r;
    }
    // A trigger in the dossier file that refuses every new line (a write refused by the base).
    void RefuserLignes(bool Refuser)
    {
        ExecuterSurFichier(FBanc.BaseDossier().Fichier(),
                           Refuser ? "CREATE TRIGGER REFUS_LIGNE BEFORE INSERT ON LIGNE_ECRITURE "
                                     "BEGIN SELECT RAISE(ABORT, 'ligne refusée par la base'); END"
                                   : "DROP TRIGGER REFUS_LIGNE");
    }

    TBancCompta FBanc;
    TFabriqueSynchroniserEcritureLocale FAncienne;
    std::unique_ptr<TGenererEcritureLocale> G;
    std::vector<TSynchroBanc*> Synchros;
    int Cachees = 0;
    std::function<void()> PendantLeRun;
    bool LiaisonParDefaut = false;
    bool SansEchappement = false;
    // Every box shown is answered and noted: a run that succeeds shows none.
    kwetest::RepondeurBoites Boites;
};

// ---- Creation: what moves from the builder ----

TEST_F(SynchroEcritureLocale, UneEcritureDonneePrendSesRangeesEtSesElementsLesAutresRestentEnOrdre)
{
    const int e1 = Ecriture(QStringLiteral("UN"), 10);
    const int e2 = Ecriture(QStringLiteral("DEUX"), 20);
    ASSERT_EQ(e1, -4);
    ASSERT_EQ(e2, -5);
    G->EcheancesASynchro() = {TEcheance{-4}, TEcheance{-6}, TEcheance{-5}, TEcheance{-7}};
    G->LettrageASynchro().resize(3);
    G->LettrageASynchro()[0].ECR_CODE = -5;
    G->LettrageASynchro()[1].ECR_CODE = -4;
    G->LettrageASynchro()[2].ECR_CODE = -5;
    G->LettrageASynchro()[2].CPT_CODE = QStringLiteral("second");
    const size_t mouvements = G->BalanceASynchro().size();
    ASSERT_GT(mouvements, 0u);

    TSynchroniserEcritureLocale s(Remise(e1));
    EXPECT_EQ(Codes(*s.KbmMemTableEcriture(), "ECR_CODE"), QStringList{QStringLiteral("-4")});
    EXPECT_EQ(Codes(*s.KbmMemTableLigneEcriture(), "LE_CODE"), (QStringList{QStringLiteral("-5"), QStringLiteral("-4")}));
    EXPECT_EQ(s.KbmMemTableLigneEcriture()->IndexName(), QStringLiteral("PrimaryKey"));
    EXPECT_EQ(Codes(G->TableEcritureLocale(), "ECR_CODE"), QStringList{QStringLiteral("-5")});
    EXPECT_EQ(Codes(G->TableLigneEcritureLocale(), "LE_CODE"), (QStringList{QStringLiteral("-7"), QStringLiteral("-6")}));
    ASSERT_EQ(s.ListeEcheances().size(), 2u);
    EXPECT_EQ(s.ListeEcheances()[0].LE_CODE, -4);
    EXPECT_EQ(s.ListeEcheances()[1].LE_CODE, -5);
    ASSERT_EQ(G->EcheancesASynchro().size(), 2u);
    EXPECT_EQ(G->EcheancesASynchro()[0].LE_CODE, -6);
    EXPECT_EQ(G->EcheancesASynchro()[1].LE_CODE, -7);
    ASSERT_EQ(s.ListeLettrage().size(), 1u);
    ASSERT_EQ(G->LettrageASynchro().size(), 2u);
    EXPECT_TRUE(G->LettrageASynchro()[0].CPT_CODE.isEmpty());
    EXPECT_EQ(G->LettrageASynchro()[1].CPT_CODE, QStringLiteral("second"));
    // Balance movements all go, whatever the entry.
    EXPECT_EQ(s.ListeBalance().size(), mouvements);
    EXPECT_TRUE(G->BalanceASynchro().empty());
    // Nothing written yet: codes come back as given.
    EXPECT_EQ(s.ObtenirEcrCodeDistant(0), 0);
    EXPECT_EQ(s.ObtenirEcrCodeDistant(-4), -4);
    EXPECT_EQ(s.ObtenirLeCodeDistant(-5), -5);
    EXPECT_EQ(s.ObtenirAvancementSynchro().Etat, ttesTermine);
}

TEST_F(SynchroEcritureLocale, CodeZeroPrendTout)
{
    Ecriture(QStringLiteral("UN"), 10);
    Ecriture(QStringLiteral("DEUX"), 20);
    G->EcheancesASynchro() = {TEcheance{-4}, TEcheance{-7}};
    G->ChargePeriodiqueAMaj() = {-6, -5};
    TSynchroniserEcritureLocale s(Remise(0));
    EXPECT_EQ(s.KbmMemTableEcriture()->RecordCount(), 2);
    EXPECT_EQ(s.KbmMemTableLigneEcriture()->RecordCount(), 4);
    EXPECT_EQ(G->TableEcritureLocale().RecordCount(), 0);
    EXPECT_EQ(G->TableLigneEcritureLocale().RecordCount(), 0);
    EXPECT_EQ(s.ListeEcheances().size(), 2u);
    EXPECT_EQ(s.ListeChargePeriodique(), (std::vector<int>{-6, -5}));
    EXPECT_TRUE(G->EcheancesASynchro().empty());
    EXPECT_TRUE(G->ChargePeriodiqueAMaj().empty());
    EXPECT_EQ(s.KbmMemTableHistoEcriture(), nullptr);
}

// ---- A run in the caller's thread ----

TEST_F(SynchroEcritureLocale, NouvelleEcritureInsereeAvecSesCodesReels)
{
    const int e = Ecriture(QStringLiteral("NOUVELLE"), 15);
    Synchroniser(false, e);
    const QStringList entetes = Rangees(QStringLiteral("SELECT ECR_CODE, ECR_CODE_TEMP, ECR_THREADID, ECR_MON, ECR_ANNEE, ECR_MOIS "
                                                       "FROM ECRITURE WHERE ECR_REF = \"NOUVELLE\""));
    ASSERT_EQ(entetes.size(), 1);
    const int reel = entetes[0].section(QLatin1Char(' '), 0, 0).toInt();
    EXPECT_GT(reel, 0);
    EXPECT_EQ(entetes[0].section(QLatin1Char(' '), 1), QStringLiteral("0 0 E 2022 6"));
    EXPECT_EQ(G->ObtenirEcrCodeDistant(e), reel);
    // The lines carry the real entry code and reach the base in the order they were added.
    const QStringList lignes = Rangees(QStringLiteral("SELECT LE_CODE, ECR_CODE, LE_CODE_TEMP, LE_THREADID, CPT_CODE "
                                                      "FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 ORDER BY LE_CODE").arg(reel));
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes[0].section(QLatin1Char(' '), 1), QStringLiteral("%1 0 0 607000").arg(reel));
    EXPECT_EQ(lignes[1].section(QLatin1Char(' '), 1), QStringLiteral("%1 0 0 401100").arg(reel));
    EXPECT_EQ(G->ObtenirLeCodeDistant(e, -4), lignes[0].section(QLatin1Char(' '), 0, 0).toInt());
    EXPECT_EQ(G->ObtenirLeCodeDistant(e, -5), lignes[1].section(QLatin1Char(' '), 0, 0).toInt());
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(e)), 0);
    const TAvancementSynchro a = G->ObtenirAvancementSynchro(e);
    EXPECT_EQ(a.Etat, ttesTermine);
    EXPECT_EQ(a.Libelle, QStringLiteral("Finalisation du traitement..."));
    EXPECT_EQ(a.Max, 0);
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(Synchros.size(), 1u);
    // The name's random part is letters and digits only.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^DB_D_THREADSYNCHRO[0-9A-Za-z]{10}$")).match(Synchros[0]->NomBaseSynchro()).hasMatch())
        << Synchros[0]->NomBaseSynchro().toStdString();
    EXPECT_EQ(G->TableEcritureLocale().RecordCount(), 0);
}

TEST_F(SynchroEcritureLocale, CodesPositifsMisAJourSansToucherAuxDatesDeTransfert)
{
    TBancCompta::Executer(FBanc.BaseDossier(),
                          QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE, ECR_REF, "
                                         "ECR_TRANS, ECR_DATE_VALEUR_SELVO, ECR_CODE_TEMP, ECR_THREADID) VALUES (500, 2022, 6, "
                                         "\"E\", \"OD\", \"AVANT\", DATESERIAL(2022, 1, 5), DATESERIAL(2022, 1, 6), 77, 0)"));
    TBancCompta::Executer(FBanc.BaseDossier(),
                          QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_LIB, CPT_CODE, LE_DATE_LET, "
                                         "LE_CODE_TEMP, LE_THREADID) VALUES (900, 500, \"avant\", \"607000\", "
                                         "DATESERIAL(2022, 2, 2), 0, 0)"));
    TKWEMemTable& e = G->TableEcritureLocale();
    e.Append();
    e.FieldByName(QStringLiteral("ECR_CODE"))->SetAsInteger(500);
    e.FieldByName(QStringLiteral("ECR_ANNEE"))->SetAsInteger(2022);
    e.FieldByName(QStringLiteral("ECR_MOIS"))->SetAsInteger(7);
    e.FieldByName(QStringLiteral("ECR_MON"))->SetAsString(QStringLiteral("E"));
    e.FieldByName(QStringLiteral("JNL_CODE"))->SetAsString(QStringLiteral("OD"));
    e.FieldByName(QStringLiteral("ECR_REF"))->SetAsString(QStringLiteral("APRES"));
    e.FieldByName(QStringLiteral("ECR_EXT"))->SetAsBoolean(false);
    e.Post();
    TKWEMemTable& l = G->TableLigneEcritureLocale();
    auto ligne = [&](int Code, const char* Lib, TDateTime DateLet) {
        l.Append();
        l.FieldByName(QStringLiteral("LE_CODE"))->SetAsInteger(Code);
        l.FieldByName(QStringLiteral("ECR_CODE"))->SetAsInteger(500);
        l.FieldByName(QStringLiteral("LE_LIB"))->SetAsString(QString::fromUtf8(Lib));
        l.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(QStringLiteral("607000"));
        l.FieldByName(QStringLiteral("LE_DATE_LET"))->SetAsDateTime(DateLet);
        for (const char* b : {"LE_LETP1", "LE_LET_PARTIEL", "LE_CONV"})
            l.FieldByName(QString::fromLatin1(b))->SetAsBoolean(false);
        l.Post();
    };
    ligne(900, "changée", EncodeDate(2022, 3, 3));
    ligne(-20, "ajoutée", EncodeDate(2022, 4, 4));
    Synchroniser(false, 500);
    ASSERT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(Rangees(QStringLiteral("SELECT ECR_REF, ECR_MOIS, ECR_CODE_TEMP, ECR_THREADID, ECR_TRANS, ECR_DATE_VALEUR_SELVO "
                                     "FROM ECRITURE WHERE ECR_CODE = 500")),
              QStringList{QStringLiteral("APRES 7 0 0 05/01/2022 06/01/2022")});
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF IN (\"AVANT\", \"APRES\")")), 1);
    EXPECT_EQ(G->ObtenirEcrCodeDistant(500), 500);
    // The updated line keeps its lettering date; the inserted one takes the copy's.
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LE_CODE, LE_LIB, LE_DATE_LET FROM LIGNE_ECRITURE WHERE ECR_CODE = 500 "
                                     "ORDER BY LE_CODE")),
              (QStringList{QStringLiteral("900 changée 02/02/2022"),
                           QStringLiteral("%1 ajoutée 04/04/2022").arg(G->ObtenirLeCodeDistant(500, -20))}));
    EXPECT_GT(G->ObtenirLeCodeDistant(500, -20), 900);
    EXPECT_EQ(G->ObtenirLeCodeDistant(500, 900), 900);
}

TEST_F(SynchroEcritureLocale, LigneSansSonEcritureNiEcriteNiEnregistree)
{
    Ecriture(QStringLiteral("SEULE"), 5);
    TKWEMemTable& l = G->TableLigneEcritureLocale();
    l.Append();
    l.FieldByName(QStringLiteral("LE_CODE"))->SetAsInteger(-30);
    l.FieldByName(QStringLiteral("ECR_CODE"))->SetAsInteger(-99);
    l.FieldByName(QStringLiteral("LE_LIB"))->SetAsString(QStringLiteral("orpheline"));
    for (const char* b : {"LE_LETP1", "LE_LET_PARTIEL", "LE_CONV"})
        l.FieldByName(QString::fromLatin1(b))->SetAsBoolean(false);
    l.Post();
    TSynchroBanc s(Remise(0), FBanc.BaseDossier(), 0);
    s.Executer();
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_LIB = \"orpheline\"")), 0);
    EXPECT_EQ(s.DictionnaireLeCode().count(-30), 0u);
    EXPECT_EQ(s.DictionnaireLeCode().size(), 2u);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(s.ObtenirEcrCodeDistant(-4))), 2);
}

// ---- The bounded read-back ----

TEST_F(SynchroEcritureLocale, MoteurQuiEcritTardRelitJusquaVoirLesRangees)
{
    const int e = Ecriture(QStringLiteral("TARDIVE"), 5);
    Cachees = 2;
    Synchroniser(false, e);
    ASSERT_EQ(Synchros.size(), 1u);
    // Entry step: 2 tries hidden, the third sees the row; the line step sees them at once.
    EXPECT_EQ(Synchros[0]->Essais, 4);
    EXPECT_GT(G->ObtenirEcrCodeDistant(e), 0);
}

TEST_F(SynchroEcritureLocale, MoteurQuiNeMontreRienFinitSurUneErreurBornee)
{
    const int e = Ecriture(QStringLiteral("PERDUE"), 5);
    Cachees = -1;
    EXPECT_THROW(G->Synchroniser(false, e), EAbort);
    ASSERT_EQ(Boites.Messages.size(), 1);
    EXPECT_TRUE(Boites.Messages[0].contains(QStringLiteral("ECRITURE"))) << Boites.Messages[0].toStdString();
    EXPECT_EQ(Synchros[0]->Essais, 4);
    EXPECT_EQ(G->ObtenirAvancementSynchro(e).Etat, ttesTermine);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"PERDUE\"")), 0);
    EXPECT_EQ(Codes(G->TableEcritureLocale(), "ECR_CODE"), QStringList{QString::number(e)});
}

TEST_F(SynchroEcritureLocale, MonnaieVideArreteLaSynchronisationEnNommantLEcriture)
{
    const int e = Ecriture(QStringLiteral("SANSMON"), 5);
    TKWEMemTable& t = G->TableEcritureLocale();
    ASSERT_TRUE(t.Locate(QStringLiteral("ECR_CODE"), Variant(e), {}));
    t.Edit();
    t.FieldByName(QStringLiteral("ECR_MON"))->SetAsString(QString());
    t.Post();
    EXPECT_THROW(G->Synchroniser(false, e), EAbort);
    ASSERT_EQ(Boites.Messages.size(), 1);
    EXPECT_TRUE(Boites.Messages[0].contains(QStringLiteral("l'écriture -4 n'a pas de code monnaie"))) << Boites.Messages[0].toStdString();
}

// ---- Threads of their own ----

TEST_F(SynchroEcritureLocale, DeuxRunsSimultanesNEchangentAucunCode)
{
    const int e1 = Ecriture(QStringLiteral("PREMIERE"), 11);
    const int e2 = Ecriture(QStringLiteral("SECONDE"), 22);
    G->Synchroniser(true, e1);
    G->Synchroniser(true, e2);
    const int r1 = G->ObtenirEcrCodeDistant(e1);
    const int r2 = G->ObtenirEcrCodeDistant(e2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(Synchros.size(), 2u);
    EXPECT_NE(Synchros[0]->NomBaseSynchro(), Synchros[1]->NomBaseSynchro());
    EXPECT_NE(Synchros[0]->ThreadIdEnCours(), Synchros[1]->ThreadIdEnCours());
    EXPECT_EQ(Rangees(QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_REF = \"PREMIERE\"")), QStringList{QString::number(r1)});
    EXPECT_EQ(Rangees(QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_REF = \"SECONDE\"")), QStringList{QString::number(r2)});
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LE_DEB_ORG + LE_CRE_ORG FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(r1)),
              (QStringList{QStringLiteral("11"), QStringLiteral("11")}));
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LE_DEB_ORG + LE_CRE_ORG FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(r2)),
              (QStringList{QStringLiteral("22"), QStringLiteral("22")}));
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_THREADID <> 0 OR ECR_CODE_TEMP <> 0")), 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_THREADID <> 0 OR LE_CODE_TEMP <> 0")), 0);
}

TEST_F(SynchroEcritureLocale, EcritureSuivanteConstruitePendantLeRun)
{
    const int e1 = Ecriture(QStringLiteral("ENVOYEE"), 7);
    Cachees = 3;   // the run reads its rows back late: it is still going while the next entry is built
    G->Synchroniser(true, e1);
    const TAvancementSynchro pendant = G->ObtenirAvancementSynchro(e1);
    EXPECT_EQ(pendant.Etat, ttesEnCours);
    const int e2 = Ecriture(QStringLiteral("SUIVANTE"), 8);
    EXPECT_EQ(Codes(G->TableEcritureLocale(), "ECR_CODE"), QStringList{QString::number(e2)});
    // Asking for the sent entry's real code waits for its run.
    const int r1 = G->ObtenirEcrCodeDistant(e1);
    EXPECT_GT(r1, 0);
    const TAvancementSynchro apres = G->ObtenirAvancementSynchro(e1);
    EXPECT_EQ(apres.Etat, ttesTermine);
    EXPECT_EQ(apres.Libelle, QStringLiteral("Finalisation du traitement..."));
    EXPECT_EQ(Rangees(QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_REF = \"ENVOYEE\"")), QStringList{QString::number(r1)});
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"SUIVANTE\"")), 0);
    EXPECT_EQ(G->TableLigneEcritureLocale().RecordCount(), 2);
}

TEST_F(SynchroEcritureLocale, EchecEnThreadNeLaisseRienEtRendLEcritureAuGenerateur)
{
    const int e = Ecriture(QStringLiteral("REFUSEE"), 9);
    G->EcheancesASynchro() = {TEcheance{-4}};
    RefuserLignes(true);
    {
            G->Synchroniser(true, e);
        AttendreTermine(e);
        QCoreApplication::processEvents();
        ASSERT_EQ(Synchros.size(), 1u);
        ASSERT_EQ(Boites.Messages.size(), 1);
        EXPECT_TRUE(Boites.Messages[0].startsWith(QStringLiteral("Erreur thread (%1) : ").arg(Synchros[0]->ThreadIdEnCours())))
            << Boites.Messages[0].toStdString();
        EXPECT_TRUE(Boites.Messages[0].contains(QStringLiteral("ligne refusée par la base"))) << Boites.Messages[0].toStdString();
    }
    EXPECT_EQ(G->ObtenirAvancementSynchro(e).Etat, ttesTermine);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"REFUSEE\"")), 0);
    // The entry, its lines and its pending items are the builder's again.
    EXPECT_EQ(Codes(G->TableEcritureLocale(), "ECR_CODE"), QStringList{QString::number(e)});
    EXPECT_EQ(G->TableLigneEcritureLocale().RecordCount(), 2);
    ASSERT_EQ(G->EcheancesASynchro().size(), 1u);
    EXPECT_FALSE(G->BalanceASynchro().empty());
    RefuserLignes(false);
    Synchroniser(false, e);
    const QStringList r = Rangees(QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_REF = \"REFUSEE\""));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(r[0])), 2);
}

// A run in its thread that fails and ends before the main thread handles its end, its
// synchroniser then freed: by a new synchroniser for the same entry, which takes the entry back
// and stores it, or by the builder freed, whose entry is then lost. Either way the failure is
// shown once, in a box, and an entry lost is said to be lost.
struct TCasRunFreeAvantSaFin {
    const char* Nom;
    bool GenerateurLibere;   // else a new synchroniser for the same entry
};
KWE_CAS_NOMME(TCasRunFreeAvantSaFin, Nom)

class RunEnEchecFreeAvantSaFin : public SynchroEcritureLocale, public ::testing::WithParamInterface<TCasRunFreeAvantSaFin> {};

TEST_P(RunEnEchecFreeAvantSaFin, LEchecEstMontreEtLEcritureEnvoyeeOuSaPerteDite)
{
    const TCasRunFreeAvantSaFin& c = GetParam();
    const int e = Ecriture(QStringLiteral("REFUSEE"), 9);
    RefuserLignes(true);
    G->Synchroniser(true, e);
    ASSERT_EQ(Synchros.size(), 1u);
    // The thread ends; the main thread handles no event meanwhile.
    QElapsedTimer t;
    t.start();
    while (!Synchros[0]->ThreadFini() && t.elapsed() < kwetest::KDelaiGenereuxMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(Synchros[0]->ThreadFini());
    const uint32_t run = Synchros[0]->ThreadIdEnCours();
    RefuserLignes(false);
    if (c.GenerateurLibere)
        G.reset();
    else
        Synchroniser(true, e);
    // The end handler of the failed run comes now, and finds no synchroniser.
    QCoreApplication::processEvents();
    if (!c.GenerateurLibere)
        AttendreTermine(e);
    const QString boites = Boites.Messages.join(QLatin1Char('|'));
    ASSERT_EQ(Boites.Messages.size(), 1) << boites.toStdString();
    EXPECT_TRUE(Boites.Messages[0].startsWith(QStringLiteral("Erreur thread (%1) : ").arg(run))) << boites.toStdString();
    EXPECT_TRUE(Boites.Messages[0].contains(QStringLiteral("ligne refusée par la base"))) << boites.toStdString();
    EXPECT_EQ(Boites.Messages[0].contains(QStringLiteral("elles n'ont pas été enregistrées dans le dossier et sont perdues")),
              c.GenerateurLibere)
        << boites.toStdString();
    const QStringList stockee = Rangees(QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_REF = \"REFUSEE\""));
    if (c.GenerateurLibere) {
        EXPECT_TRUE(stockee.isEmpty());
    } else {
        // Taken back by the new run, and stored whole.
        ASSERT_EQ(stockee.size(), 1);
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(stockee[0])), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Liberations, RunEnEchecFreeAvantSaFin,
                         ::testing::Values(TCasRunFreeAvantSaFin{"NouveauSynchroniseur", false},
                                           TCasRunFreeAvantSaFin{"GenerateurLibere", true}),
                         kwetest::NomDuCas());

// The run's base bound as the program binds it: D_COMPTA of the dossier's folder, with the
// structure file of the firm's base folder.
TEST_F(SynchroEcritureLocale, BaseDuRunLieeDepuisLeDossierEnCours)
{
    const TDescriptionBase d = DescriptionComptaDossierEcrituresLocales();
    kwetest::WriteFile(FBanc.Commun() + QStringLiteral("/Base/") + d.FichierStructure(), kwebases::StructureBase(d));
    const int e = Ecriture(QStringLiteral("PARDEFAUT"), 4);
    LiaisonParDefaut = true;
    Synchroniser(false, e);
    const int r = G->ObtenirEcrCodeDistant(e);
    EXPECT_GT(r, 0);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_REF = \"PARDEFAUT\"")), QStringList{QString::number(r)});
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(r)), 2);
}

// A run in its own thread has its dossier base bound as the program binds it, on the main thread
// before it starts: the binding reads the common settings, the dossier open and its access mode,
// which the main thread writes, and may ask the user; the run adopts the base and stores the entry.
TEST_F(SynchroEcritureLocale, RunEnThreadLieSaBaseSurLeThreadPrincipal)
{
    const TDescriptionBase d = DescriptionComptaDossierEcrituresLocales();
    kwetest::WriteFile(FBanc.Commun() + QStringLiteral("/Base/") + d.FichierStructure(), kwebases::StructureBase(d));
    const int e = Ecriture(QStringLiteral("THREADLIE"), 4);
    LiaisonParDefaut = true;
    LieeHorsDuThreadPrincipal = false;
    G->Synchroniser(true, e);
    AttendreTermine(e);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(LieeHorsDuThreadPrincipal.load());
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE l, ECRITURE e WHERE l.ECR_CODE = e.ECR_CODE AND "
                                    "e.ECR_REF = \"THREADLIE\"")),
              2);
}

// A dossier whose bases are bound through the remote data service, in client-access mode, the
// program started without the workstation's identifier: binding would ask for the client's login
// in a window (and end the program when it is refused). The run in its thread fails instead, with
// the reason in words shown by the main thread: no login asked, no end, nothing written. The
// settings are put back as soon as the run has started: the run binds from the values read when
// it was made, not from what the main thread holds meanwhile. Its entry goes back to the builder
// and the next run, bound as usual, stores it.
TEST_F(SynchroEcritureLocale, RunSurLeServiceDeDonneesSansIdentifiantEchoueEnMots)
{
    const TDescriptionBase d = DescriptionComptaDossierEcrituresLocales();
    kwetest::WriteFile(FBanc.Commun() + QStringLiteral("/Base/") + d.FichierStructure(), kwebases::StructureBase(d));
    const int e = Ecriture(QStringLiteral("SANSUUID"), 4);
    LiaisonParDefaut = true;
    int connexions = 0, arrets = 0;
    const TConnexionAccesEntreprise connexionAvant = DefinirConnexionAccesEntreprise([&] {
        ++connexions;
        return false;
    });
    KWEProgramme::DefinirArret([&](int) { ++arrets; });
    TParametrageCommun& p = ParametrageCommun();
    const QString dossiers = p.AdrSrvDossiers;
    TDataModuleBDDCommun* commun = DataModuleBDDCommun();
    const bool accesClient = commun->ModeAccesClient();
    const QString codeAccesClient = commun->CodeDossierAccesClient();
    ASSERT_FALSE(KWEParametre::Existe(QStringLiteral("/UUID=")));
    p.AdrSrvDossiers = QStringLiteral("http://127.0.0.1:9/app");
    commun->DefinirModeAccesClient(true, QStringLiteral("D1"));
    G->Synchroniser(true, e);
    p.AdrSrvDossiers = dossiers;
    commun->DefinirModeAccesClient(accesClient, codeAccesClient);
    AttendreTermine(e);
    QCoreApplication::processEvents();
    DefinirConnexionAccesEntreprise(connexionAvant);
    KWEProgramme::DefinirArret({});
    EXPECT_EQ(connexions, 0);
    EXPECT_EQ(arrets, 0);
    ASSERT_EQ(Boites.Messages.size(), 1) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Boites.Messages[0].startsWith(QStringLiteral("Erreur thread (")));
    EXPECT_TRUE(Boites.Messages[0].contains(QStringLiteral("Synchronisation impossible : le dossier est servi par le service de "
                                                           "données en accès client et le programme a été lancé sans "
                                                           "l'identifiant du poste (/UUID=). Rien n'a été enregistré")))
        << Boites.Messages[0].toStdString();
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"SANSUUID\"")), 0);
    Synchroniser(false, 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE l, ECRITURE e WHERE l.ECR_CODE = e.ECR_CODE AND "
                                    "e.ECR_REF = \"SANSUUID\"")),
              2);
}

// A write of the main thread's connection while a run in its own thread holds its transaction
// waits for the run's end, and stays when the run is rolled back.
TEST_F(SynchroEcritureLocale, EcritureDuProgrammePendantUnRunEnEchecResteEcrite)
{
    const int e = Ecriture(QStringLiteral("ANNULEE"), 9);
    Cachees = -1;   // the run never sees its rows: it ends rolled back
    std::promise<void> dansLeRun;
    std::atomic<bool> ecritureLancee{false};
    PendantLeRun = [&] {
        dansLeRun.set_value();
        while (!ecritureLancee)
            QThread::msleep(5);
        QThread::msleep(200);   // the main connection's write is under way
    };
    G->Synchroniser(true, e);
    ASSERT_EQ(dansLeRun.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    std::exception_ptr erreur;
    std::thread ecrivain([&] {
        ecritureLancee = true;
        try {
            TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = DATESERIAL(2022, 7, 31)"));
        } catch (...) {
            erreur = std::current_exception();
        }
    });
    AttendreTermine(e);
    ecrivain.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(erreur);
    ASSERT_EQ(Boites.Messages.size(), 1);
    EXPECT_TRUE(Boites.Messages[0].startsWith(QStringLiteral("Erreur thread ("))) << Boites.Messages[0].toStdString();
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"ANNULEE\"")), 0);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT YEAR(PAR_REV_DATE) & \"-\" & MONTH(PAR_REV_DATE) FROM PARAMETRE")),
              QStringList{QStringLiteral("2022-7")});
}

TEST_F(SynchroEcritureLocale, DetruireApresLaFinDuThreadLibereSansAttendre)
{
    const int e = Ecriture(QStringLiteral("FINIE"), 3);
    auto s = std::make_unique<TSynchroBanc>(Remise(e), FBanc.BaseDossier(), 0);
    s->Executer();
    // The end handler, queued to this thread, marks the run finished once its thread has ended.
    QElapsedTimer t;
    t.start();
    while (s->ObtenirAvancementSynchro().Etat == ttesEnCours && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(s->ObtenirAvancementSynchro().Etat, ttesTermine);
    s.reset();
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"FINIE\"")), 1);
    // A second synchroniser freed while its end call is still queued: the call finds it gone.
    const int e2 = Ecriture(QStringLiteral("FINIE2"), 4);
    auto s2 = std::make_unique<TSynchroBanc>(Remise(e2), FBanc.BaseDossier(), 0);
    s2->Executer();
    s2->AttendreFin();
    EXPECT_EQ(s2->ObtenirAvancementSynchro().Etat, ttesTermine);
    s2.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"FINIE2\"")), 1);
}

// ---- The module's tables after a run ----

// How a run ends: a success, in the caller's thread or its own; its balance step refused by the
// base; a failure after the balance step. The run lends none of the module's tables.
struct TIssueRun {
    const char* Nom;
    bool Asynchrone;
    const char* Declencheur;   // a trigger refusing a write of the run, or null
    bool Reussit;
};

void PrintTo(const TIssueRun& i, std::ostream* os) { *os << i.Nom; }

class SynchroTablesDuModule : public SynchroEcritureLocale, public ::testing::WithParamInterface<TIssueRun> {
protected:
    void Declencheur(const char* Sql) { ExecuterSurFichier(FBanc.BaseDossier().Fichier(), Sql); }
    Currency Debit(const char* Compte) const
    {
        auto b = FBanc.BaseDossier().Ouvrir(QStringLiteral("DB_BANC_LECTURE"));
        auto q = KWEBdd::CreerRequete(b.get(), QStringLiteral("SELECT BAL_DEB_N FROM BALANCE WHERE CPT_CODE = \"%1\"")
                                                   .arg(QLatin1String(Compte)));
        return q->Eof() ? Currency() : q->Fields()[0]->AsCurrency();
    }
};

TEST_P(SynchroTablesDuModule, RestentLieesALaBaseDuModuleEtLaBalanceSuivanteSAjoute)
{
    const TIssueRun& issue = GetParam();
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    const Currency avant = Debit("607000");
    const int e = Ecriture(QStringLiteral("PRETEE"), 10);
    if (issue.Declencheur)
        Declencheur(issue.Declencheur);
    if (issue.Asynchrone) {
        G->Synchroniser(true, e);
        AttendreTermine(e);
        QCoreApplication::processEvents();
    } else if (issue.Reussit) {
        Synchroniser(false, e);
    } else {
        EXPECT_THROW(G->Synchroniser(false, e), EAbort);
    }
    EXPECT_EQ(Boites.Messages.isEmpty(), issue.Reussit) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    if (issue.Declencheur)
        Declencheur("DROP TRIGGER REFUS_RUN");
    ASSERT_EQ(Synchros.size(), 1u);
    const struct {
        const char* Nom;
        TKWETable* Table;
    } tables[] = {{"COMPTE", dm->TableCOMPTE()},           {"BALANCE", dm->TableBALANCEBrute()},
                  {"COMPTE_DEREVISE", dm->TableCOMPTE_DEREVISE()}, {"PARAMETRE", dm->TablePARAMETRE()},
                  {"ECRITURE", dm->TableECRITURE()},       {"LIGNE_ECRITURE", dm->TableLIGNE_ECRITURE()}};
    for (const auto& t : tables) {
        ASSERT_NE(t.Table, nullptr) << t.Nom;
        EXPECT_EQ(t.Table->DataBase(), dm->DatabaseD_COMPTA()) << t.Nom;
        EXPECT_NE(t.Table->DatabaseName(), Synchros[0]->NomBaseSynchro()) << t.Nom;
    }
    // The direct builder's next balance update, on the main thread once the run's connection is
    // gone: the row is read again through the module's connection.
    EXPECT_NO_THROW(dm->MAJBalance({.CptCode = QStringLiteral("607000"), .Debit = Currency(5), .Credit = Currency(),
                                    .DateEcr = EncodeDate(2022, 6, 15), .IgnorerSynchroMySQL = true,
                                    .ActiverCompte = true}));
    EXPECT_EQ(Debit("607000"), avant + Currency(issue.Reussit ? 15 : 5));
    // A row of another workstation, found through a forced re-read.
    TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("INSERT INTO BALANCE (CPT_CODE, BAL_DEB_N, BAL_CRE_N) "
                                                              "VALUES (\"471000\", 3, 0)"));
    EXPECT_NO_THROW(dm->MAJBalance({.CptCode = QStringLiteral("471000"), .Debit = Currency(2), .Credit = Currency(),
                                    .DateEcr = EncodeDate(2022, 6, 15), .IgnorerSynchroMySQL = true}));
    EXPECT_EQ(Debit("471000"), Currency(5));
}

INSTANTIATE_TEST_SUITE_P(
    Issues, SynchroTablesDuModule,
    ::testing::Values(TIssueRun{"Reussite", false, nullptr, true}, TIssueRun{"ReussiteEnThread", true, nullptr, true},
                      TIssueRun{"BalanceRefuseeParLaBase", false,
                                "CREATE TRIGGER REFUS_RUN BEFORE UPDATE ON BALANCE BEGIN SELECT RAISE(ABORT, "
                                "'balance refusée'); END",
                                false},
                      TIssueRun{"BalanceRefuseeEnThread", true,
                                "CREATE TRIGGER REFUS_RUN BEFORE UPDATE ON BALANCE BEGIN SELECT RAISE(ABORT, "
                                "'balance refusée'); END",
                                false},
                      TIssueRun{"EchecApresLaBalance", false,
                                "CREATE TRIGGER REFUS_RUN BEFORE UPDATE ON ECRITURE BEGIN SELECT RAISE(ABORT, "
                                "'marques refusées'); END",
                                false}),
    [](const ::testing::TestParamInfo<TIssueRun>& i) { return std::string(i.param.Nom); });

// ---- The balance step: each movement added to the stored totals ----

// Entries of 607000 (debit) / 401100 (credit) synchronised together, over totals the base already
// holds: the stored totals plus the movements, whatever the module's table held in memory.
struct TMotifBalance {
    const char* Nom;
    int Anterieur607;             // 607000's debit of N stored before the run (another workstation's)
    bool TableChargee;            // the module's balance table read before that total was stored
    std::vector<int> Montants;    // the entries' amounts, all synchronised in one run
};

void PrintTo(const TMotifBalance& m, std::ostream* os) { *os << m.Nom; }

class SynchroMotifsBalance : public SynchroEcritureLocale, public ::testing::WithParamInterface<TMotifBalance> {
protected:
    QString Total(const char* Compte, const char* Colonne)
    {
        return Rangees(QStringLiteral("SELECT %1 FROM BALANCE WHERE CPT_CODE = \"%2\"")
                           .arg(QLatin1String(Colonne), QLatin1String(Compte)))
            .value(0);
    }
};

TEST_P(SynchroMotifsBalance, LesTotauxSontLesTotauxStockesPlusLesMouvements)
{
    const TMotifBalance& m = GetParam();
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    if (m.TableChargee) {
        dm->MAJBalance({.CptCode = QStringLiteral("607000"), .Debit = Currency(), .Credit = Currency(),
                        .DateEcr = EncodeDate(2022, 6, 1), .IgnorerSynchroMySQL = true, .RazVisasRevCompte = false});
        dm->MAJBalance({.CptCode = QStringLiteral("401100"), .Debit = Currency(), .Credit = Currency(),
                        .DateEcr = EncodeDate(2022, 6, 1), .IgnorerSynchroMySQL = true, .RazVisasRevCompte = false});
    }
    const int credit401 = Total("401100", "BAL_CRE_N").toInt();
    if (m.Anterieur607 != 0) {
        if (Nombre(QStringLiteral("SELECT COUNT(*) FROM BALANCE WHERE CPT_CODE = \"607000\"")) == 0)
            TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("INSERT INTO BALANCE (CPT_CODE, CPT_CATEG, BAL_DEB_N, "
                                                                      "BAL_CRE_N) VALUES (\"607000\", \"G\", 0, 0)"));
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = BAL_DEB_N + %1 WHERE "
                                                                  "CPT_CODE = \"607000\"")
                                                       .arg(m.Anterieur607));
    }
    const int debit607 = Total("607000", "BAL_DEB_N").toInt();
    int somme = 0;
    for (int montant : m.Montants) {
        Ecriture(QStringLiteral("M%1").arg(montant), montant);
        somme += montant;
    }
    Synchroniser(false, 0);
    EXPECT_EQ(Total("607000", "BAL_DEB_N").toInt(), debit607 + somme);
    EXPECT_EQ(Total("401100", "BAL_CRE_N").toInt(), credit401 + somme);
}

// Runs in threads of their own while the main thread builds the next entry, twenty times over
// totals another workstation keeps moving: every movement lands once.
TEST_F(SynchroEcritureLocale, RunsEnThreadPendantLaSaisieSuivanteTotauxExacts)
{
    auto total = [&](const char* Compte, const char* Colonne) {
        return Rangees(QStringLiteral("SELECT %1 FROM BALANCE WHERE CPT_CODE = \"%2\"")
                           .arg(QLatin1String(Colonne), QLatin1String(Compte)))
            .value(0)
            .toInt();
    };
    DataModuleBDDCompta()->MAJBalance({.CptCode = QStringLiteral("607000"), .Debit = Currency(),
                                       .Credit = Currency(), .DateEcr = EncodeDate(2022, 6, 1),
                                       .IgnorerSynchroMySQL = true, .RazVisasRevCompte = false});
    const int debit607 = total("607000", "BAL_DEB_N"), credit401 = total("401100", "BAL_CRE_N");
    int somme = 0, autre = 0;
    int e = Ecriture(QStringLiteral("T0"), 1);
    somme += 1;
    for (int i = 1; i <= 20; ++i) {
        G->Synchroniser(true, e);
        // The next entry while the run goes on, and another workstation's movement.
        e = Ecriture(QStringLiteral("T%1").arg(i), i + 1);
        somme += i + 1;
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = BAL_DEB_N + 1000 WHERE "
                                                                  "CPT_CODE = \"607000\""));
        autre += 1000;
    }
    Synchroniser(false, 0);
    // The synchronous run takes only what the builder still holds: the last run in its thread may
    // not even have taken its turn when it commits. The runs are waited for as a window does
    // before it frees the builder, and their end handlers (a failure's box) run, before reading.
    G->AttendreSynchronisations();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(total("607000", "BAL_DEB_N"), debit607 + somme + autre);
    EXPECT_EQ(total("401100", "BAL_CRE_N"), credit401 + somme);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF LIKE \"T*\"")), 21);
}

// ---- A run in its thread while the main thread writes ----

// The Jet stand-in's wait for another connection's write lock shortened to one second for the
// connections the case opens (a base of the fixture before its dossier, so that it applies to it).
struct TAttenteVerrouCourte {
    TAttenteVerrouCourte() : FAvant(TJetBase::DefinirAttenteVerrouMs(1000)) {}
    ~TAttenteVerrouCourte() { TJetBase::DefinirAttenteVerrouMs(FAvant); }
    int FAvant;
};

// How the run in its thread ends while the main thread writes.
struct TCasRunPendantLaSaisie {
    const char* Nom;
    bool Reussit;   // the run commits (else it never reads its rows back and rolls back)
};
KWE_CAS_NOMME(TCasRunPendantLaSaisie, Nom)

class EcrituresPendantUnRun : private TAttenteVerrouCourte, public SynchroEcritureLocale {
protected:
    // An entry of the direct builder, 607000 debit and 401100 credit of the amount; what it
    // raised, if anything.
    QString EcritureDirecte(TGenererEcriture& D, const QString& Ref, int Montant)
    {
        try {
            if (D.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, Ref, QString(), TEcrStatut::tesDefaut,
                               0, 0)
                != eeOk)
                return QStringLiteral("en-tête refusé");
            for (const auto& [compte, debit] : {std::pair{"607000", true}, std::pair{"401100", false}})
                if (D._AjouterLigne(10, QStringLiteral("P1"), QString(), QStringLiteral("Directe"),
                                    debit ? Currency(Montant) : Currency(), debit ? Currency() : Currency(Montant),
                                    QString::fromLatin1(compte), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                    QString(), QString(), false, Currency(), QString(), QString())
                    != eeOk)
                    return QStringLiteral("ligne refusée");
            return D.Valider(false) == eeOk ? QString() : QStringLiteral("écriture refusée");
        } catch (const Exception& e) {
            return e.Message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
    // An account's debit and credit of N less the sums of its lines: what the entries of the case
    // must leave as they found it.
    QString EcartBalanceLignes(const char* Compte) const
    {
        const QString c = QLatin1String(Compte);
        const QStringList b = Rangees(QStringLiteral("SELECT BAL_DEB_N, BAL_CRE_N FROM BALANCE WHERE CPT_CODE = \"%1\"").arg(c));
        const QStringList l = Rangees(QStringLiteral("SELECT SUM(LE_DEB_PIV), SUM(LE_CRE_PIV) FROM LIGNE_ECRITURE WHERE "
                                                     "CPT_CODE = \"%1\"")
                                          .arg(c));
        const QStringList tb = b.value(0).split(QLatin1Char(' ')), tl = l.value(0).split(QLatin1Char(' '));
        return QStringLiteral("%1/%2").arg(tb.value(0).toDouble() - tl.value(0).toDouble()).arg(tb.value(1).toDouble() - tl.value(1).toDouble());
    }
    // Whether the waiting window is shown while Action runs (looked for every 10 ms).
    bool FenetreAttenteVuePendant(const std::function<void()>& Action)
    {
        kwetest::TGuetFenetre guet(QStringLiteral("FormAttente"));
        Action();
        guet.Arreter();
        return guet.Vue();
    }
};

class SynchroPendantLaSaisie : public EcrituresPendantUnRun,
                               public ::testing::WithParamInterface<TCasRunPendantLaSaisie> {};

// A run in its own thread holds the dossier file's write transaction while the main thread types
// the next entry of the memory builder and posts twenty entries of the direct builder: the first
// of them waits for the run behind the waiting window (the file's own wait would fail after a
// second here), each entry is whole, the balance equals the lines, and the next entry goes through
// its own run. The run holds the file until that window is seen (a minute at most), whatever the
// time the main thread takes to get there.
TEST_P(SynchroPendantLaSaisie, LesEcrituresDuThreadPrincipalAttendentLeRunEtPassent)
{
    const TCasRunPendantLaSaisie& c = GetParam();
    const QString ecart607 = EcartBalanceLignes("607000"), ecart401 = EcartBalanceLignes("401100");
    const int e1 = Ecriture(QStringLiteral("ENVOYEE"), 7);
    if (!c.Reussit)
        Cachees = -1;
    std::promise<void> dansLeRun, relache;
    std::shared_future<void> finDuRun = relache.get_future().share();
    PendantLeRun = [&dansLeRun, finDuRun] {
        dansLeRun.set_value();
        finDuRun.wait_for(std::chrono::milliseconds(kwetest::KDelaiGenereuxMs));
    };
    G->Synchroniser(true, e1);
    // The next runs read their rows back at once.
    Cachees = 0;
    PendantLeRun = nullptr;
    ASSERT_EQ(dansLeRun.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const int e2 = Ecriture(QStringLiteral("SUIVANTE"), 8);
    // The waiting window, looked for while the first direct entry waits; once seen, the run ends.
    kwetest::TGuetFenetre guet(QStringLiteral("FormAttente"));
    bool relachee = false;
    QTimer relacheur;
    QObject::connect(&relacheur, &QTimer::timeout, [&] {
        if (guet.Vue() && !relachee) {
            relachee = true;
            relache.set_value();
        }
    });
    relacheur.start(20);
    TGenererEcriture directe;
    directe.SetMethodeErreurEcriture([](TErreurEcriture& e) {
        if (e == eeSupN)
            e = eeOk;
    });
    QStringList echecs;
    for (int i = 1; i <= 20; ++i) {
        const QString erreur = EcritureDirecte(directe, QStringLiteral("D%1").arg(i), i);
        if (!erreur.isEmpty())
            echecs << QStringLiteral("D%1 : %2").arg(i).arg(erreur);
        if (i == 1) {
            guet.Arreter();
            relacheur.stop();
        }
    }
    if (!relachee)
        relache.set_value();
    EXPECT_TRUE(echecs.isEmpty()) << echecs.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(guet.Vue());
    AttendreTermine(e1);
    QCoreApplication::processEvents();
    ASSERT_EQ(Boites.Messages.size(), c.Reussit ? 0 : 1) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    if (!c.Reussit)
        EXPECT_TRUE(Boites.Messages[0].startsWith(QStringLiteral("Erreur thread ("))) << Boites.Messages[0].toStdString();
    // The next entry (with the sent one when its run failed) through a run of its own.
    Synchroniser(false, c.Reussit ? e2 : 0);
    EXPECT_EQ(Boites.Messages.size(), c.Reussit ? 0 : 1);
    for (const char* ref : {"ENVOYEE", "SUIVANTE"})
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE l, ECRITURE e WHERE l.ECR_CODE = e.ECR_CODE AND "
                                        "e.ECR_REF = \"%1\"")
                             .arg(QLatin1String(ref))),
                  2)
            << ref;
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF LIKE \"D*\"")), 20);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE l, ECRITURE e WHERE l.ECR_CODE = e.ECR_CODE AND "
                                    "e.ECR_REF LIKE \"D*\"")),
              40);
    // No line without its entry, no entry without its lines.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE l LEFT JOIN ECRITURE e ON l.ECR_CODE = e.ECR_CODE "
                                    "WHERE e.ECR_CODE IS NULL")),
              0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE e LEFT JOIN LIGNE_ECRITURE l ON l.ECR_CODE = e.ECR_CODE "
                                    "WHERE l.LE_CODE IS NULL")),
              0);
    EXPECT_EQ(EcartBalanceLignes("607000"), ecart607);
    EXPECT_EQ(EcartBalanceLignes("401100"), ecart401);
    // Nothing of the module was lent to the run.
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    for (TKWETable* t : {dm->TableECRITURE(), dm->TableLIGNE_ECRITURE(), dm->TableCOMPTE(), dm->TableBALANCEBrute()})
        EXPECT_EQ(t->DataBase(), dm->DatabaseD_COMPTA()) << t->TableName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Issues, SynchroPendantLaSaisie,
                         ::testing::Values(TCasRunPendantLaSaisie{"RunValide", true},
                                           TCasRunPendantLaSaisie{"RunAnnule", false}),
                         kwetest::NomDuCas());

INSTANTIATE_TEST_SUITE_P(
    Motifs, SynchroMotifsBalance,
    ::testing::Values(TMotifBalance{"UnMouvementSurUnTotalDejaStocke", 2000, false, {1}},
                      TMotifBalance{"TotalStockeApresLaLectureDeLaTable", 2000, true, {1}},
                      TMotifBalance{"MouvementsRepetesDansUnRun", 0, false, {3, 5, 7}},
                      TMotifBalance{"RepetesSurUnTotalStockeApresLecture", 500, true, {2, 2}},
                      TMotifBalance{"CompteSansLigneDeBalance", 0, false, {4}}),
    [](const ::testing::TestParamInfo<TMotifBalance>& i) { return std::string(i.param.Nom); });

// ---- The main thread's writers take their turn ----

// The writers of the dossier that a user starts on the main thread.
enum class TEcrivain {
    EcritureDirecte,   // an entry of the direct builder
    Lettrage,          // the lettering's removal of the partial letters
    Balance,           // a movement of the balance alone (MAJBalance)
    BlocDuDossier,     // a block of the account window (its units, its free fields)
};

struct TCasEcrivainPendantUnRun {
    const char* Nom;
    TEcrivain Ecrivain;
    // The writer's bound shorter than the run's hold: it gives up, in words, having written nothing.
    bool Abandonne;
};
KWE_CAS_NOMME(TCasEcrivainPendantUnRun, Nom)

class EcrivainsDuDossier : public EcrituresPendantUnRun {
protected:
    EcrivainsDuDossier() { InitialiserTourEcritureDossier(); }
    ~EcrivainsDuDossier() override
    {
        TerminerTourEcritureDossier();
        DefinirAttenteMaxTourEcriture(FBorne);
    }
    // Runs the writer; what it raised (nullopt: nothing).
    std::optional<QString> Ecrire(TEcrivain Ecrivain)
    {
        try {
            switch (Ecrivain) {
            case TEcrivain::EcritureDirecte: {
                TGenererEcriture directe;
                directe.SetMethodeErreurEcriture([](TErreurEcriture& e) {
                    if (e == eeSupN)
                        e = eeOk;
                });
                if (directe.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("DIRECTE"),
                                         QString(), TEcrStatut::tesDefaut, 0, 0)
                    != eeOk)
                    return QStringLiteral("en-tête refusé");
                for (const auto& [compte, debit] : {std::pair{"607000", true}, std::pair{"401100", false}})
                    if (directe._AjouterLigne(10, QStringLiteral("P1"), QString(), QStringLiteral("Directe"),
                                              debit ? Currency(4) : Currency(), debit ? Currency() : Currency(4),
                                              QString::fromLatin1(compte), QString(), 1, 0, QLatin1Char('R'), Currency(),
                                              QString(), QString(), QString(), false, Currency(), QString(), QString())
                        != eeOk)
                        return QStringLiteral("ligne refusée");
                if (directe.Valider(false) != eeOk)
                    return QStringLiteral("écriture refusée");
                break;
            }
            case TEcrivain::Lettrage:
                SupprimerLettragesPartiels();
                break;
            case TEcrivain::Balance:
                DataModuleBDDCompta()->MAJBalance({.CptCode = QStringLiteral("607000"), .Debit = Currency(5),
                                                   .Credit = Currency(), .DateEcr = EncodeDate(2022, 6, 1),
                                                   .IgnorerSynchroMySQL = true, .RazVisasRevCompte = false});
                break;
            case TEcrivain::BlocDuDossier: {
                TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
                {
                    const TTourEcritureBase::TObjet objet(QStringLiteral("Enregistrement du compte \"607000\""));
                    base->DebutBlocTransactionnel(true);
                }
                try {
                    KWEBdd::ExecuterSQL(base, QStringLiteral("UPDATE COMPTE SET CPT_LIB = \"Changé pendant le run\" WHERE "
                                                             "CPT_CODE = \"607000\""));
                } catch (...) {
                    base->AnnulerBlocTransactionnel();
                    throw;
                }
                base->FinBlocTransactionnel();
                break;
            }
            }
        } catch (const Exception& e) {
            return e.Message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return std::nullopt;
    }
    // Whether what the writer writes is in the dossier (EcartAvant: the balance's debit of 607000
    // less its lines', before).
    bool Ecrit(TEcrivain Ecrivain, double EcartAvant) const
    {
        switch (Ecrivain) {
        case TEcrivain::EcritureDirecte:
            return Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE l, ECRITURE e WHERE l.ECR_CODE = e.ECR_CODE AND "
                                         "e.ECR_REF = \"DIRECTE\""))
                   == 2;
        case TEcrivain::Lettrage:
            return Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_LET_PARTIEL = TRUE")) == 0;
        case TEcrivain::Balance:
            return EcartDebit607() == EcartAvant + 5;
        case TEcrivain::BlocDuDossier:
            return Rangees(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"607000\"")).value(0)
                   == QStringLiteral("Changé pendant le run");
        }
        return false;
    }
    double EcartDebit607() const { return EcartBalanceLignes("607000").section(QLatin1Char('/'), 0, 0).toDouble(); }
    // No line without its entry, no entry without its lines.
    void VerifierEcrituresEntieres() const
    {
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE l LEFT JOIN ECRITURE e ON l.ECR_CODE = e.ECR_CODE "
                                        "WHERE e.ECR_CODE IS NULL")),
                  0);
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE e LEFT JOIN LIGNE_ECRITURE l ON l.ECR_CODE = "
                                        "e.ECR_CODE WHERE l.LE_CODE IS NULL")),
                  0);
    }

    const std::chrono::milliseconds FBorne = AttenteMaxTourEcriture();
};

class EcrivainsPendantUnRun : public EcrivainsDuDossier,
                              public ::testing::WithParamInterface<TCasEcrivainPendantUnRun> {};

// A run of this process in its thread holds the dossier file's write transaction for two seconds
// (the program's bound being ten minutes, the run's hold of 40 s is made short here; the file's
// own wait, one second here, would fail the writer with the engine's text): each writer of the
// main thread waits for it behind the waiting window and is stored; with a bound of 300 ms it
// gives up before the run ends (the run then holds the file until the writer has returned), says
// in words what it waited for, and has written nothing.
TEST_P(EcrivainsPendantUnRun, AttendentDerriereLaFenetreOuAbandonnentEnMots)
{
    const TCasEcrivainPendantUnRun& c = GetParam();
    // Lines partly lettered, stored before the run.
    const int lettree = Ecriture(QStringLiteral("LETTREE"), 3);
    Synchroniser(false, lettree);
    TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = \"AB\", LE_LET_PARTIEL = TRUE"));
    const double ecart = EcartDebit607();
    if (c.Abandonne)
        DefinirAttenteMaxTourEcriture(std::chrono::milliseconds(300));
    const int e1 = Ecriture(QStringLiteral("ENVOYEE"), 7);
    std::promise<void> dansLeRun, relache;
    std::shared_future<void> finDuRun = relache.get_future().share();
    std::atomic<bool> runEnCours{true};
    PendantLeRun = [&dansLeRun, &runEnCours, finDuRun, abandonne = c.Abandonne] {
        dansLeRun.set_value();
        if (abandonne)
            finDuRun.wait_for(std::chrono::milliseconds(kwetest::KDelaiGenereuxMs));
        else
            QThread::msleep(2000);
        runEnCours = false;
    };
    G->Synchroniser(true, e1);
    PendantLeRun = nullptr;
    ASSERT_EQ(dansLeRun.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    QElapsedTimer t;
    t.start();
    std::optional<QString> erreur;
    const bool fenetre = FenetreAttenteVuePendant([&] { erreur = Ecrire(c.Ecrivain); });
    const qint64 attente = t.elapsed();
    const bool tenu = runEnCours;
    relache.set_value();
    AttendreTermine(e1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fenetre);
    if (c.Abandonne) {
        // Raised to the writer with the reason in words (the writer shows it), nothing written.
        ASSERT_TRUE(erreur.has_value());
        EXPECT_TRUE(tenu) << "gave up while the run still held the file";
        EXPECT_TRUE(erreur->contains(QStringLiteral(" impossible : la synchronisation de ce poste est toujours en cours après 1 "
                                                    "seconde ! Rien n'a été enregistré, réessayez plus tard.")))
            << erreur->toStdString() << " / " << Boites.Messages.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(Ecrit(c.Ecrivain, ecart));
    } else {
        EXPECT_FALSE(erreur.has_value()) << erreur->toStdString();
        EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
        EXPECT_GE(attente, 1000);
        EXPECT_TRUE(Ecrit(c.Ecrivain, ecart));
    }
    // The run's entry whole, and the turn given back.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE l, ECRITURE e WHERE l.ECR_CODE = e.ECR_CODE AND "
                                    "e.ECR_REF = \"ENVOYEE\"")),
              2);
    VerifierEcrituresEntieres();
    EXPECT_FALSE(TTourEcritureDossier::Tenu());
}

INSTANTIATE_TEST_SUITE_P(
    Ecrivains, EcrivainsPendantUnRun,
    ::testing::Values(TCasEcrivainPendantUnRun{"EcritureDirecteAttend", TEcrivain::EcritureDirecte, false},
                      TCasEcrivainPendantUnRun{"EcritureDirecteAbandonne", TEcrivain::EcritureDirecte, true},
                      TCasEcrivainPendantUnRun{"LettrageAttend", TEcrivain::Lettrage, false},
                      TCasEcrivainPendantUnRun{"LettrageAbandonne", TEcrivain::Lettrage, true},
                      TCasEcrivainPendantUnRun{"BalanceAttend", TEcrivain::Balance, false},
                      TCasEcrivainPendantUnRun{"BalanceAbandonne", TEcrivain::Balance, true},
                      TCasEcrivainPendantUnRun{"BlocDuCompteAttend", TEcrivain::BlocDuDossier, false},
                      TCasEcrivainPendantUnRun{"BlocDuCompteAbandonne", TEcrivain::BlocDuDossier, true}),
    kwetest::NomDuCas());

// Another workstation (a second process) holds the dossier file's write transaction, as its run
// does, for KWE_TENUE_MS, or until the file KWE_TENUE_FIN exists when given (a minute at most); it
// says so by a file once it holds it.
KWE_PROCESSUS_ENFANT(PosteTenantLeDossier)
{
    sqlite3* b = nullptr;
    if (sqlite3_open(qEnvironmentVariable("KWE_TENUE_FICHIER").toUtf8().constData(), &b) != SQLITE_OK)
        return 2;
    sqlite3_busy_timeout(b, 10000);
    if (sqlite3_exec(b, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(b, "UPDATE PARAMETRE SET PAR_REV_DATE = PAR_REV_DATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 3;
    QFile pret(qEnvironmentVariable("KWE_TENUE_PRET"));
    if (!pret.open(QIODevice::WriteOnly))
        return 4;
    pret.close();
    if (const QString fin = qEnvironmentVariable("KWE_TENUE_FIN"); !fin.isEmpty())
        kwetest::AttendreFichier(fin);
    else
        QThread::msleep(ulong(qEnvironmentVariableIntValue("KWE_TENUE_MS")));
    const int rc = sqlite3_exec(b, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(b);
    return rc == SQLITE_OK ? 0 : 5;
}

class EcritureDirectePendantUnAutrePoste : public EcrivainsDuDossier, public ::testing::WithParamInterface<TCasEcrivainPendantUnRun> {};

// A direct entry while another workstation's run holds the file (2 s here, the file's own wait
// being one second): it waits behind the waiting window and is stored; with a bound of 500 ms it
// gives up in words while the other still holds the file (until the entry has returned), nothing
// of it written.
TEST_P(EcritureDirectePendantUnAutrePoste, AttendDerriereLaFenetreOuAbandonneEnMots)
{
    const TCasEcrivainPendantUnRun& c = GetParam();
    if (c.Abandonne)
        DefinirAttenteMaxTourEcriture(std::chrono::milliseconds(500));
    const QString pret = QDir(FBanc.Racine()).filePath(QStringLiteral("poste.pret"));
    QProcess fils;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("PosteTenantLeDossier"));
    env.insert(QStringLiteral("KWE_TENUE_FICHIER"), FBanc.BaseDossier().Fichier());
    env.insert(QStringLiteral("KWE_TENUE_PRET"), pret);
    env.insert(QStringLiteral("KWE_TENUE_MS"), QStringLiteral("2000"));
    const QString fin = QDir(FBanc.Racine()).filePath(QStringLiteral("poste.fin"));
    if (c.Abandonne)
        env.insert(QStringLiteral("KWE_TENUE_FIN"), fin);
    fils.setProcessEnvironment(env);
    fils.setProcessChannelMode(QProcess::MergedChannels);
    fils.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(fils.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(pret) && t.elapsed() < 60000 && fils.state() == QProcess::Running)
        QThread::msleep(2);
    ASSERT_TRUE(QFile::exists(pret)) << fils.readAll().toStdString();
    t.restart();
    std::optional<QString> erreur;
    const bool fenetre = FenetreAttenteVuePendant([&] { erreur = Ecrire(TEcrivain::EcritureDirecte); });
    const qint64 attente = t.elapsed();
    const bool tenu = fils.state() == QProcess::Running;
    kwetest::WriteFile(fin, QByteArray());
    ASSERT_TRUE(fils.waitForFinished(60000));
    EXPECT_EQ(fils.exitCode(), 0) << fils.readAll().toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fenetre);
    if (c.Abandonne) {
        ASSERT_TRUE(erreur.has_value());
        EXPECT_TRUE(tenu) << "gave up while the other workstation still held the file";
        EXPECT_EQ(*erreur, QStringLiteral("Ecriture impossible : un autre poste enregistre toujours dans le dossier après 1 seconde ! "
                                          "Rien n'a été enregistré, réessayez plus tard."))
            << erreur->toStdString() << " / " << Boites.Messages.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(Ecrit(TEcrivain::EcritureDirecte, 0));
        // The next entry, once the other workstation is done, goes through.
        EXPECT_FALSE(Ecrire(TEcrivain::EcritureDirecte).has_value());
    } else {
        EXPECT_FALSE(erreur.has_value()) << erreur->toStdString();
        EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
        EXPECT_GE(attente, 1000);
    }
    EXPECT_TRUE(Ecrit(TEcrivain::EcritureDirecte, 0));
    VerifierEcrituresEntieres();
}

INSTANTIATE_TEST_SUITE_P(Postes, EcritureDirectePendantUnAutrePoste,
                         ::testing::Values(TCasEcrivainPendantUnRun{"Attend", TEcrivain::EcritureDirecte, false},
                                           TCasEcrivainPendantUnRun{"Abandonne", TEcrivain::EcritureDirecte, true}),
                         kwetest::NomDuCas());

// A run in its thread while another workstation holds the file past the run's bound (500 ms
// here, 10 minutes in the program): the run gives up having written nothing, its entry back with
// the builder, and the box says in words what it waited for, without the thread's number, which
// the error log keeps.
TEST_F(EcrivainsDuDossier, RunQuiAbandonneSonAttenteLeDitEnMots)
{
    DefinirAttenteMaxTourEcriture(std::chrono::milliseconds(500));
    const int e = Ecriture(QStringLiteral("ABANDONNEE"), 4);
    kwecomptax::TAutrePoste poste(FBanc.BaseDossier().Fichier(), FBanc.Racine());
    ASSERT_TRUE(poste.Pret());
    G->Synchroniser(true, e);
    AttendreTermine(e);
    QCoreApplication::processEvents();
    EXPECT_TRUE(poste.Terminer());
    ASSERT_EQ(Boites.Messages.size(), 1) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Boites.Messages[0], QStringLiteral("Synchronisation impossible : un autre poste enregistre toujours dans le dossier "
                                                 "après 1 seconde ! Rien n'a été enregistré, réessayez plus tard."));
    ASSERT_EQ(Boites.Icones.size(), 1);
    EXPECT_EQ(Boites.Icones[0], QMessageBox::Warning);
    if (KWELog::EstFichierErreurActif()) {
        QFile log(KWELog::ObtenirNomFichierErreurEnCours());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Erreur thread (")));
    }
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"ABANDONNEE\"")), 0);
    EXPECT_EQ(Codes(G->TableEcritureLocale(), "ECR_CODE"), QStringList{QString::number(e)});
    // The next run, the other workstation gone, stores it.
    Synchroniser(false, 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE l, ECRITURE e WHERE l.ECR_CODE = e.ECR_CODE AND "
                                    "e.ECR_REF = \"ABANDONNEE\"")),
              2);
}

// What this workstation's run waits for while the main thread waits for its end.
struct TCasFinDeRun {
    const char* Nom;
    bool AutrePoste;   // another workstation's process holding the file, else a run of this process holding it
    const char* Texte;
};
KWE_CAS_NOMME(TCasFinDeRun, Nom)

class FinDeRunAttendue : public EcrivainsDuDossier, public ::testing::WithParamInterface<TCasFinDeRun> {};

// The main thread waits for this workstation's run in its thread while the run waits, for another
// workstation or for an earlier run of this one: behind the waiting window, which says which;
// given up with Escape, the run goes on (nothing of the builder changed); waited for again, it ends
// once the file is free, the entry stored with its real code. The holder keeps the file until the
// test lets it go, after the give-up, however long the machine takes to get there.
TEST_P(FinDeRunAttendue, DerriereLaFenetreOuAbandonnee)
{
    const TCasFinDeRun& c = GetParam();
    const int e = Ecriture(QStringLiteral("RUNATTENDU"), 4);
    std::optional<kwecomptax::TAutrePoste> poste;
    std::optional<TRunTenantLeDossier> run;
    if (c.AutrePoste) {
        poste.emplace(FBanc.BaseDossier().Fichier(), FBanc.Racine());
        ASSERT_TRUE(poste->Pret());
    } else {
        run.emplace(FBanc.BaseDossier().Fichier(), 600000);
        ASSERT_TRUE(run->Pret());
    }
    G->Synchroniser(true, e);
    if (c.AutrePoste) {
        // The run waiting for the other workstation (the text says so).
        QElapsedTimer t;
        t.start();
        while (!AttenteAutrePosteEnCours() && t.elapsed() < kwetest::KDelaiGenereuxMs)
            QThread::msleep(5);
        ASSERT_TRUE(AttenteAutrePosteEnCours());
    }
    QString texte;
    QTimer echap;
    QObject::connect(&echap, &QTimer::timeout, [&] {
        if (auto* f = qobject_cast<TFormAttente*>(QApplication::activeModalWidget()); f && f->TraitementEnCours()) {
            texte = f->LabelAttente->text();
            QTest::keyClick(f, Qt::Key_Escape);
        }
    });
    echap.start(20);
    std::optional<QString> abandon;
    try {
        G->ObtenirEcrCodeDistant(e);
    } catch (const EAttenteAbandonnee& x) {
        abandon = x.Message();
    }
    echap.stop();
    EXPECT_EQ(texte, QString::fromUtf8(c.Texte) + QStringLiteral("\nÉchap pour abandonner."));
    EXPECT_EQ(abandon, QStringLiteral("Opération impossible : vous avez abandonné l'attente de la synchronisation de ce poste, "
                                      "qui continue. Réessayez plus tard."));
    EXPECT_EQ(G->ObtenirAvancementSynchro(e).Etat, ttesEnCours);
    if (poste)
        poste->Liberer();
    if (run)
        run->Relacher();
    EXPECT_GT(G->ObtenirEcrCodeDistant(e), 0);
    if (poste)
        EXPECT_TRUE(poste->Terminer());
    if (run) {
        run->Attendre();
        EXPECT_FALSE(run->FErreur);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE l, ECRITURE e WHERE l.ECR_CODE = e.ECR_CODE AND "
                                    "e.ECR_REF = \"RUNATTENDU\"")),
              2);
}

INSTANTIATE_TEST_SUITE_P(
    Tenants, FinDeRunAttendue,
    ::testing::Values(TCasFinDeRun{"AutrePoste", true, "Attente de la synchronisation de ce poste, qui attend elle-même un autre poste..."},
                      TCasFinDeRun{"RunDeCePoste", false, "Attente de la fin de la synchronisation de ce poste..."}),
    kwetest::NomDuCas());

// The main thread holds the turn (its entry still open) and waits for a run that has not taken it
// yet: the run gives up at once, in words, instead of keeping both waiting until the bound (20 s
// here, 10 minutes in the program); its entry goes back to the builder and the next run stores it.
TEST_F(EcrivainsDuDossier, RunAttenduParLePorteurDuTourNAttendPasSaBorne)
{
    DefinirAttenteMaxTourEcriture(std::chrono::seconds(20));
    const int e1 = Ecriture(QStringLiteral("RENDUE"), 6);
    QElapsedTimer t;
    {
        const TTourEcritureDossier tour(QStringLiteral("Ecriture"));
        G->Synchroniser(true, e1);
        t.start();
        G->AttendreSynchroEcriture();
    }
    EXPECT_LT(t.elapsed(), 5000);
    AttendreTermine(e1);
    QCoreApplication::processEvents();
    ASSERT_EQ(Boites.Messages.size(), 1) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Boites.Messages[0].contains(QStringLiteral("Synchronisation impossible pour le moment : une écriture en cours sur "
                                                           "ce poste attend la fin de cette opération.")))
        << Boites.Messages[0].toStdString();
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"RENDUE\"")), 0);
    Synchroniser(false, 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE l, ECRITURE e WHERE l.ECR_CODE = e.ECR_CODE AND "
                                    "e.ECR_REF = \"RENDUE\"")),
              2);
    VerifierEcrituresEntieres();
}

// ---- Reviewed accounts of reviewed cycles ----

// A run whose entry (607000 debit, 401100 credit, the 10th of the month of 2022) reaches accounts
// reviewed in N and N+1, of cycles validated and supervised: the visas and validations the
// movements invalidate are cleared by the run itself, in its own transaction on the dossier file.
// Cycles: 607000 in B, 401100 in A, the accounts 12 in L. Visas "BAL_REV COL_CODE_SUP /
// BAL_REV_NP1 COL_CODE_SUP_NP1", validations "VAL SURV / VAL_NP1 SURV_NP1".
struct TCasVisasRun {
    const char* Nom;
    int AnneeRevision, MoisRevision, JourRevision;
    int Mois;
    bool Asynchrone;
    const char *Visas607, *Visas401, *Visas121, *CycleB, *CycleA, *CycleL;
};
KWE_CAS_NOMME(TCasVisasRun, Nom)

class SynchroVisasRevision : public SynchroEcritureLocale, public ::testing::WithParamInterface<TCasVisasRun> {
protected:
    QString Ligne1(const QString& Sql) const { return Rangees(Sql).value(0).trimmed(); }
    QString Visas(const char* Compte) const
    {
        const QStringList r = Rangees(QStringLiteral("SELECT BAL_REV, COL_CODE_SUP, BAL_REV_NP1, COL_CODE_SUP_NP1 FROM BALANCE "
                                                     "WHERE CPT_CODE = \"%1\"")
                                          .arg(QLatin1String(Compte)));
        return r.isEmpty() ? QStringLiteral("<aucune ligne>") : r[0];
    }
    QString Cycle(const char* Code) const
    {
        const QStringList r = Rangees(QStringLiteral("SELECT CYC_CODE_VAL, CYC_CODE_SURV, CYC_CODE_VAL_NP1, CYC_CODE_SURV_NP1 "
                                                     "FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"%1\"")
                                          .arg(QLatin1String(Code)));
        return r.isEmpty() ? QStringLiteral("<aucune ligne>") : r[0];
    }
};

TEST_P(SynchroVisasRevision, LeRunLesEcritSurSaPropreConnexion)
{
    const TCasVisasRun& c = GetParam();
    for (const char* sql :
         {"INSERT INTO BALANCE (CPT_CODE, CYC_CODE, BAL_REV, COL_CODE_SUP, BAL_REV_NP1, COL_CODE_SUP_NP1, BAL_DEB_N, "
          "BAL_CRE_N) VALUES (\"607000\", \"B\", \"O\", \"SUP1\", \"O\", \"SUP2\", 0, 0)",
          "UPDATE BALANCE SET BAL_REV = \"O\", COL_CODE_SUP = \"SUP1\", BAL_REV_NP1 = \"O\", COL_CODE_SUP_NP1 = \"SUP2\", "
          "CYC_CODE = \"A\" WHERE CPT_CODE = \"401100\"",
          "UPDATE BALANCE SET BAL_REV = \"O\", BAL_REV_NP1 = \"O\", COL_CODE_SUP_NP1 = \"SUP2\", CYC_CODE = \"L\" WHERE "
          "CPT_CODE LIKE \"12*\"",
          "UPDATE CYCLE_VAL_SURV SET CYC_CODE_VAL = \"JM\", CYC_CODE_SURV = \"SUP1\", CYC_CODE_VAL_NP1 = \"JM\", "
          "CYC_CODE_SURV_NP1 = \"SUP2\"",
          "INSERT INTO CYCLE_VAL_SURV (CYC_CODE, CYC_CODE_VAL, CYC_CODE_SURV, CYC_CODE_VAL_NP1, CYC_CODE_SURV_NP1) "
          "VALUES (\"L\", \"JM\", \"SUP1\", \"JM\", \"SUP2\")"})
        TBancCompta::Executer(FBanc.BaseDossier(), QString::fromLatin1(sql));
    TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = DATESERIAL(%1, %2, %3)")
                                                   .arg(c.AnneeRevision)
                                                   .arg(c.MoisRevision)
                                                   .arg(c.JourRevision));
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE(), DataModuleBDDCompta()->TableBALANCEBrute(),
                              DataModuleBDDCompta()->TableCYCLE_VAL_SURV()});
    ASSERT_EQ(DataModuleBDDCompta()->RecupererCycleCompte12(), QStringLiteral("L"));
    ASSERT_EQ(G->InitEcriture(2022, uint8_t(c.Mois), QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("VISAS"),
                              QString(), TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    ASSERT_EQ(Ligne("607000", Currency(25), Currency()), eeOk);
    ASSERT_EQ(Ligne("401100", Currency(), Currency(25)), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    const int e = G->Ecriture().ECR_CODE;
    // The file's write lock is waited for 30 s before "database is locked": a run that waited
    // for it shows here.
    QElapsedTimer duree;
    duree.start();
    if (c.Asynchrone) {
        G->Synchroniser(true, e);
        AttendreTermine(e);
        EXPECT_EQ(G->ObtenirAvancementSynchro(e).Etat, ttesTermine);
    } else {
        Synchroniser(false, e);
    }
    QCoreApplication::processEvents();
    EXPECT_LT(duree.elapsed(), 20000);
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(G->BalanceASynchro().empty());
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE l, ECRITURE e WHERE l.ECR_CODE = e.ECR_CODE AND "
                                    "e.ECR_REF = \"VISAS\"")),
              2);
    EXPECT_EQ(Ligne1(QStringLiteral("SELECT BAL_DEB_N FROM BALANCE WHERE CPT_CODE = \"607000\"")).toDouble(), 25.0);
    EXPECT_EQ(Visas("607000"), QString::fromLatin1(c.Visas607));
    EXPECT_EQ(Visas("401100"), QString::fromLatin1(c.Visas401));
    EXPECT_EQ(Visas("121000"), QString::fromLatin1(c.Visas121));
    EXPECT_EQ(Cycle("B"), QString::fromLatin1(c.CycleB));
    EXPECT_EQ(Cycle("A"), QString::fromLatin1(c.CycleA));
    EXPECT_EQ(Cycle("L"), QString::fromLatin1(c.CycleL));
}

INSTANTIATE_TEST_SUITE_P(
    Visas, SynchroVisasRevision,
    ::testing::Values(
        // Review in progress up to 30/06/2022, a line of June: the N visas of both accounts and
        // the N validations of their cycles go; N+1 stays.
        TCasVisasRun{"RevisionEnCoursLigneAvantLaCoupure", 2022, 6, 30, 6, false, "N  O SUP2", "N  O SUP2", "O  O SUP2",
                     "  JM SUP2", "  JM SUP2", "JM SUP1 JM SUP2"},
        // The same in a thread of its own.
        TCasVisasRun{"RevisionEnCoursEnThread", 2022, 6, 30, 6, true, "N  O SUP2", "N  O SUP2", "O  O SUP2", "  JM SUP2",
                     "  JM SUP2", "JM SUP1 JM SUP2"},
        // Review after N (31/05/2023), a line of June 2022: the balance-sheet account loses its
        // N+1 visas too, the charge those of every account 12 and the N+1 validation of their cycle.
        TCasVisasRun{"RevisionApresNChargeEtBilanDeN", 2023, 5, 31, 6, true, "N  O SUP2", "N  N ", "O  N ", "  JM SUP2",
                     "   ", "JM SUP1  "},
        // A line of August after a review up to 30/06/2022 leaves every visa.
        TCasVisasRun{"LigneApresLaCoupure", 2022, 6, 30, 8, true, "O SUP1 O SUP2", "O SUP1 O SUP2", "O  O SUP2",
                     "JM SUP1 JM SUP2", "JM SUP1 JM SUP2", "JM SUP1 JM SUP2"}),
    kwetest::NomDuCas());

// ---- The dossier base on the private MariaDB ----

class SynchroEcritureLocaleMariaDB : public SynchroEcritureLocale {
protected:
    // Without the server the fixture is built on the file and the test skips.
    SynchroEcritureLocaleMariaDB()
        : SynchroEcritureLocale(kwetest::ServeurMariaDB() ? kwebases::TMoteurBase::MariaDB : kwebases::TMoteurBase::Jet,
                                kwetest::ServeurMariaDB())
    {
    }
};

TEST_F(SynchroEcritureLocaleMariaDB, DeuxRunsEnThreadPuisUnRunEnEchec)
{
    KWE_EXIGER_MARIADB(serveur);
    (void)serveur;
    const int e1 = Ecriture(QStringLiteral("UNE"), 4);
    const int e2 = Ecriture(QStringLiteral("AUTRE"), 6);
    G->Synchroniser(true, e1);
    G->Synchroniser(true, e2);
    const int r1 = G->ObtenirEcrCodeDistant(e1);
    const int r2 = G->ObtenirEcrCodeDistant(e2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(r1, 0);
    EXPECT_GT(r2, 0);
    EXPECT_NE(r1, r2);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(r1)), 2);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(r2)), 2);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_THREADID <> 0")), 0);
    // An empty currency fails the run: nothing of it stays on the server.
    const int e3 = Ecriture(QStringLiteral("VIDE"), 8);
    TKWEMemTable& t = G->TableEcritureLocale();
    ASSERT_TRUE(t.Locate(QStringLiteral("ECR_CODE"), Variant(e3), {}));
    t.Edit();
    t.FieldByName(QStringLiteral("ECR_MON"))->SetAsString(QString());
    t.Post();
    EXPECT_THROW(G->Synchroniser(false, e3), EAbort);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"VIDE\"")), 0);
}

// A label typed with backslashes, run on a base whose engine escapes its literals and on one that
// leaves them in the Jet form (as the online copy's connection): the lines hold the label as
// typed, and a label made to end its literal early changes no other row.
struct TCasLibelleBarre {
    const char* Nom;
    QString Libelle;
    bool SansEchappement;
};
KWE_CAS_NOMME(TCasLibelleBarre, Nom)

class SynchroLibelleBarre : public SynchroEcritureLocaleMariaDB, public ::testing::WithParamInterface<TCasLibelleBarre> {};

TEST_P(SynchroLibelleBarre, LibelleTelQueSaisi)
{
    KWE_EXIGER_MARIADB(serveur);
    (void)serveur;
    const TCasLibelleBarre& c = GetParam();
    const int temoin = Ecriture(QStringLiteral("TEMOIN"), 3);
    Synchroniser(false, temoin);
    const int rt = G->ObtenirEcrCodeDistant(temoin);
    SansEchappement = c.SansEchappement;
    const int e = Ecriture(QStringLiteral("BARRE"), 4, QLatin1Char('E'), c.Libelle);
    Synchroniser(false, e);
    ASSERT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    const int r = G->ObtenirEcrCodeDistant(e);
    const QString lib = TrimRight(c.Libelle).replace(QLatin1Char('"'), QLatin1Char(' '));
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LE_LIB FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 ORDER BY LE_CODE").arg(r)),
              (QStringList{lib, lib}));
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LE_LIB FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 ORDER BY LE_CODE").arg(rt)),
              (QStringList{QStringLiteral("Libellé"), QStringLiteral("Libellé")}));
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), 2);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Libelles, SynchroLibelleBarre,
    ::testing::Values(TCasLibelleBarre{"BarreFinaleSansEchappement", QStringLiteral("Facture\\"), true},
                      TCasLibelleBarre{"BarreFinaleEchappee", QStringLiteral("Facture\\"), false},
                      TCasLibelleBarre{"SuppressionTenteeSansEchappement",
                                       QStringLiteral("x\\'); DELETE FROM LIGNE_ECRITURE; -- "), true},
                      TCasLibelleBarre{"SuppressionTenteeEchappee", QStringLiteral("x\\'); DELETE FROM LIGNE_ECRITURE; -- "),
                                       false},
                      TCasLibelleBarre{"BarreNSansEchappement", QStringLiteral("l\\'été\\n"), true},
                      TCasLibelleBarre{"CheminWindowsSansEchappement", QStringLiteral("C:\\Pièces\\2022\\"), true}),
    kwetest::NomDuCas());

// The run's COMMIT whose reply is lost: the session killed just before it (nothing committed),
// or the COMMIT run and the link then cut (committed); the server reachable again at once or out
// of reach for longer than the run waits. The run is settled before anything is given back or
// told: stored once under the codes it reports, written again whole, or refused in words with its
// entry kept from the builder, which would otherwise write it a second time.
enum class TCoupureRun { SessionTueeAvantCommit, CommitPuisLiaisonCoupee };

struct TCasCommitRunPerdu {
    const char* Nom;
    TCoupureRun Coupure;
    bool Injoignable;
};
KWE_CAS_NOMME(TCasCommitRunPerdu, Nom)

class SynchroCommitPerdu : public SynchroEcritureLocaleMariaDB, public ::testing::WithParamInterface<TCasCommitRunPerdu> {};

TEST_P(SynchroCommitPerdu, RunEtabliAvantQueRienNeSoitRenduNiDit)
{
    KWE_EXIGER_MARIADB(serveur);
    const TCasCommitRunPerdu& c = GetParam();
    const int e = Ecriture(QStringLiteral("PERDUE"), 7);
    const kwetest::TAttenteServeurBornee attente(1);
    bool coupee = false;
    const auto sansCrochet = qScopeGuard([] { TTransactionBase::AvantCommitServeur = nullptr; });
    // The run's COMMIT only (the first one sent).
    TTransactionBase::AvantCommitServeur = [&](TMySQLConnexion& Connexion) {
        if (coupee)
            return;
        coupee = true;
        MYSQL* m = Connexion.Handle();
        if (c.Coupure == TCoupureRun::SessionTueeAvantCommit) {
            TMySQLConnexion autre;
            autre.Hote = serveur.Hote;
            autre.Port = serveur.Port;
            autre.Utilisateur = serveur.Utilisateur;
            autre.MotDePasse = serveur.MotDePasse;
            autre.Executer(QStringLiteral("KILL %1").arg(mysql_thread_id(m)));
        } else {
            ASSERT_EQ(mysql_real_query(m, "COMMIT", 6), 0) << mysql_error(m);
            ::shutdown(mysql_get_socket(m), SHUT_RDWR);
        }
        // A port nobody listens on: the link cannot be made again.
        if (c.Injoignable)
            Connexion.Port = 1;
    };
    bool echec = false;
    try {
        G->Synchroniser(false, e);
    } catch (const std::exception&) {
        echec = true;
    }
    TTransactionBase::AvantCommitServeur = nullptr;
    // The run's connection went with the run: a later run binds one of its own.
    ASSERT_TRUE(coupee);
    QCoreApplication::processEvents();
    const bool enregistree = c.Coupure == TCoupureRun::CommitPuisLiaisonCoupee || !c.Injoignable;
    // Stored once and whole, or not at all; never left for the builder to write again.
    const QStringList codes = Rangees(QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_REF = \"PERDUE\""));
    ASSERT_EQ(codes.size(), enregistree ? 1 : 0);
    if (enregistree)
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(codes[0])), 2);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), enregistree ? 2 : 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_THREADID <> 0")), 0);
    EXPECT_EQ(G->TableEcritureLocale().RecordCount(), 0);
    EXPECT_EQ(G->TableLigneEcritureLocale().RecordCount(), 0);
    EXPECT_TRUE(G->BalanceASynchro().empty());
    if (c.Injoignable) {
        // Refused in our words, naming the server; not the client library's.
        EXPECT_TRUE(echec);
        const QString boites = Boites.Messages.join(QLatin1Char('|'));
        EXPECT_TRUE(boites.contains(QStringLiteral("n'a pas pu être joint")) && boites.contains(FBanc.BaseDossier().Schema()))
            << boites.toStdString();
        EXPECT_FALSE(boites.contains(QStringLiteral("Lost connection"))) << boites.toStdString();
        EXPECT_EQ(G->ObtenirEcrCodeDistant(e), e);
    } else {
        EXPECT_FALSE(echec);
        EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(QString::number(G->ObtenirEcrCodeDistant(e)), codes[0]);
    }
    // A later entry goes as usual, on a link made anew.
    const int suivante = Ecriture(QStringLiteral("SUIVANTE"), 5);
    Synchroniser(false, suivante);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"SUIVANTE\"")), 1);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"PERDUE\"")), enregistree ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Reprise, SynchroCommitPerdu,
    ::testing::Values(TCasCommitRunPerdu{"SessionTueeAvantCommit", TCoupureRun::SessionTueeAvantCommit, false},
                      TCasCommitRunPerdu{"CommitPuisLiaisonCoupee", TCoupureRun::CommitPuisLiaisonCoupee, false},
                      TCasCommitRunPerdu{"CommitPuisServeurInjoignable", TCoupureRun::CommitPuisLiaisonCoupee, true},
                      TCasCommitRunPerdu{"SessionTueeAvantCommitServeurInjoignable", TCoupureRun::SessionTueeAvantCommit,
                                         true}),
    kwetest::NomDuCas());

}  // namespace
