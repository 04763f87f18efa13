// The direct builder on a published dossier whose online copy lives on the private MariaDB: the
// online line order written by a thread of the dossier on its own connection, the online state
// read at loading, the deletion reaching the copy, and the copy of a loaded entry back to it.
#include "BancGenererEcriture.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_TransactionBase.h"
#include "platform/db/Field.h"
#include "platform/rtl/CodePage.h"
#include "tests/fixtures/AttenteServeur.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/ServeurMariaDBPrive.h"
#include "tests/fixtures/TestSupport.h"

#include <QScopeGuard>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>
#include <tuple>

namespace genecr_enligne_test {

using namespace kwecompta;

TDescriptionBase DescriptionDossier()
{
    TDescriptionBase d = DescriptionDossierGenEcrSuppression();
    d.Tables.push_back({QStringLiteral("TACHE"), QStringLiteral("the dossier's tasks"), QStringLiteral("TA_CODE"),
                        QStringLiteral("TA_CODE:A TA_DATE_CREATION:D TA_SUJET:T100 TA_NOTE:M TA_TERMINE:B "
                                       "TA_AVANCEMENT:L TA_CATEGORIE:T50 ECR_CODE:L")});
    return d;
}

class EcritureDirecteEnLigne : public ::testing::Test {
protected:
    EcritureDirecteEnLigne() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossier())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28), PAR_RECALCULER_BALANCE = \"N\""));
        Executer(QStringLiteral("UPDATE COMPTE SET CPT_DER_LET = \"\""));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL(), DataModuleBDDCompta()->TablePARAMETRE()}) {
            t->Close();
            t->Open();
        }
        FAncienneLiaison = TGenererEcriture::DefinirLiaisonBaseClassement([this](TKWEDataBase& Base) {
            if (!FCopie)
                throw EGestion(QStringLiteral("pas de copie"));
            FCopie->Lier(Base, Base.Name());
        });
    }
    ~EcritureDirecteEnLigne() override
    {
        DataModuleBDDCompta()->AttendreTravauxDossier();
        TGenererEcriture::DefinirLiaisonBaseClassement(FAncienneLiaison);
    }
    void Executer(const QString& Sql) { TBancCompta::Executer(FBanc.BaseDossier(), Sql); }
    void Publier(const kwetest::TServeurMariaDB& Serveur)
    {
        FCopie.emplace(DescriptionCopieGenEcr(), kwebases::TMoteurBase::MariaDB, FBanc.Racine(), Serveur);
        FCopie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE();
        p->Close();
        p->Open();
        ASSERT_TRUE(DossierPublieWeb(false));
    }
    QString LireCopie(const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Sql);
        return q->Eof() ? QStringLiteral("<aucune>") : q->Fields().Fields(0)->AsString();
    }
    static QString LireDossier(const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
        return q->Eof() ? QStringLiteral("<aucune>") : q->Fields()[0]->AsString();
    }
    struct TLigneCreee {
        const char* Compte;
        int Debit, Credit, Jour;
        const char* Lettre;
    };
    // A stored entry of June 2022 on OD, kept in G.
    int Creer(std::initializer_list<TLigneCreee> Lignes)
    {
        G = std::make_unique<TGenererEcriture>();
        G->SetMethodeErreurEcriture([](TErreurEcriture&) {});
        EXPECT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("R1"), QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        for (const TLigneCreee& l : Lignes)
            EXPECT_EQ(G->AjouterLigne(uint8_t(l.Jour), QStringLiteral("P1"), QString(), QStringLiteral("Libellé"),
                                      QString::fromLatin1(l.Lettre), false, 0, 0, Currency(l.Debit), Currency(l.Credit),
                                      QString::fromLatin1(l.Compte), 0, 0, 0, 0, QLatin1Char('R'), QString(),
                                      Currency(), QString(), QString(), QString(), 1, 0, QString(), false, QString(),
                                      QString(), Currency(), QString(), 0, QString(), -1),
                      eeOk);
        EXPECT_EQ(G->Valider(false), eeOk);
        return G->Ecriture().ECR_CODE;
    }
    TBancCompta FBanc;
    std::optional<kwebases::TBaseConstruite> FCopie;
    std::unique_ptr<TGenererEcriture> G;
    TGenererEcriture::TLiaisonBaseClassement FAncienneLiaison;
};

TEST_F(EcritureDirecteEnLigne, ClassementEnLigneApresLaFinDuTravail)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    Creer({{"607000", 10, 0, 15, ""}, {"607000", 5, 0, 3, ""}, {"401100", 0, 15, 3, ""}});
    DataModuleBDDCompta()->AttendreTravauxDossier();
    std::vector<int> local, enLigne;
    for (int i = 0; i < G->NbLignes(); ++i) {
        const int leCode = G->Lignes(i).LE_CODE;
        local.push_back(LireDossier(QStringLiteral("SELECT LE_ORDRE FROM LIGNE_ECRITURE WHERE LE_CODE = %1").arg(leCode)).toInt());
        enLigne.push_back(LireCopie(QStringLiteral("SELECT le_ordre FROM ligne_ecriture WHERE le_code_mdb = %1").arg(leCode)).toInt());
    }
    EXPECT_EQ(local, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(enLigne, (std::vector<int>{2, 0, 1}));
}

// The copy refusing the entry's header or its second line once the dossier holds them: the
// entry is noted as owed in the dossier, and the next opening of the copy sends it whole (the
// line the copy had kept changed, not doubled) and clears it.
struct TCasRefusDirect {
    const char* Nom;
    const char* Declencheur;   // the trigger refusing that write on the copy
    const char* Lignes;        // the lines the dossier holds afterwards
};
KWE_CAS_NOMME(TCasRefusDirect, Nom)

class RefusEnLigneDirect : public EcritureDirecteEnLigne, public ::testing::WithParamInterface<TCasRefusDirect> {};

TEST_P(RefusEnLigneDirect, EcritureDueEnvoyeeALOuvertureSuivante)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    FCopie->Brut(QString::fromLatin1(GetParam().Declencheur));
    G = std::make_unique<TGenererEcriture>();
    G->SetMethodeErreurEcriture([](TErreurEcriture&) {});
    int code = 0;
    try {
        G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("R1"), QString(),
                        TEcrStatut::tesDefaut, 0, 0);
        for (const auto& [compte, debit, credit] : {std::tuple{"607000", 15, 0}, std::tuple{"401100", 0, 15}})
            G->AjouterLigne(3, QStringLiteral("P1"), QString(), QStringLiteral("Libellé"), QString(), false, 0, 0,
                            Currency(debit), Currency(credit), QString::fromLatin1(compte), 0, 0, 0, 0, QLatin1Char('R'),
                            QString(), Currency(), QString(), QString(), QString(), 1, 0, QString(), false, QString(),
                            QString(), Currency(), QString(), 0, QString(), -1);
        G->Valider(false);
    } catch (const std::exception&) {
    }
    code = LireDossier(QStringLiteral("SELECT MAX(ECR_CODE) FROM ECRITURE WHERE ECR_REF = \"R1\"")).toInt();
    ASSERT_GT(code, 0);
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB WHERE SW_ECR_CODE = %1").arg(code)),
              QStringLiteral("1"));
    FCopie->Brut(QStringLiteral("DROP TRIGGER refus_direct"));
    EXPECT_TRUE(EnvoyerEcrituresDuesEnLigne());
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB")), QStringLiteral("0"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture WHERE ecr_code_mdb = %1").arg(code)), QStringLiteral("1"));
    // The refused header leaves the dossier's entry without lines; the refused line, with two.
    const QString lignes = LireDossier(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(code));
    EXPECT_EQ(lignes, QString::fromLatin1(GetParam().Lignes));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture l JOIN ecriture e ON e.ecr_code = l.ecr_code "
                                       "WHERE e.ecr_code_mdb = %1").arg(code)),
              lignes);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture")), lignes);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture")), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(
    Ecritures, RefusEnLigneDirect,
    ::testing::Values(
        TCasRefusDirect{"Entete", "CREATE TRIGGER refus_direct BEFORE INSERT ON ecriture FOR EACH ROW SIGNAL SQLSTATE '45000' "
                                  "SET MESSAGE_TEXT = 'refus'",
                        "0"},
        TCasRefusDirect{"DeuxiemeLigne", "CREATE TRIGGER refus_direct BEFORE INSERT ON ligne_ecriture FOR EACH ROW BEGIN IF "
                                         "(SELECT COUNT(*) FROM ligne_ecriture) >= 1 THEN SIGNAL SQLSTATE '45000' SET "
                                         "MESSAGE_TEXT = 'refus'; END IF; END",
                        "2"}),
    kwetest::NomDuCas());

// The copy's server stopped while the workstation sat idle: the entry's header is in the dossier
// and noted as owed to the copy at once, the refusal said in words, as for any refusal of the
// copy; the person is not made to wait for the copy's server (the program's wait for a server out
// of reach is never entered, whatever its bound).
TEST_F(EcritureDirecteEnLigne, CopieInjoignableEcritureDueSansAttendreSonServeur)
{
    KWE_EXIGER_MARIADB(serveurDuRun);
    (void)serveurDuRun;
    kwetest::TServeurMariaDBPrive prive(QStringList{});
    QString erreur;
    ASSERT_TRUE(prive.Demarrer(erreur)) << erreur.toStdString();
    Publier(prive.Serveur());
    int attentes = 0;
    // A wait entered is counted and given up at once.
    auto ancienne = TMySQLConnexion::DefinirAttenteServeur([&](const QString&, const std::function<bool()>&) {
        ++attentes;
        throw std::runtime_error("attente du serveur de la copie");
    });
    const kwetest::TAttenteServeurBornee attenteServeur(600);
    const auto remise = qScopeGuard([&] { TMySQLConnexion::DefinirAttenteServeur(std::move(ancienne)); });
    prive.Arreter();
    // Idle longer than a link is trusted without a look.
    QThread::msleep(2500);
    QString message;
    try {
        Creer({{"607000", 12, 0, 4, ""}, {"401100", 0, 12, 4, ""}});
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(attentes, 0);
    EXPECT_TRUE(message.isEmpty() || message.contains(QStringLiteral("ne répond pas"))) << message.toStdString();
    const int code = LireDossier(QStringLiteral("SELECT MAX(ECR_CODE) FROM ECRITURE WHERE ECR_REF = \"R1\"")).toInt();
    ASSERT_GT(code, 0);
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB WHERE SW_ECR_CODE = %1").arg(code)),
              QStringLiteral("1"));
    G.reset();
    DataModuleBDDCompta()->AttendreTravauxDossier();
    EXPECT_EQ(attentes, 0);
}

// ---- The entry's one transaction of the copy ----

// The rows a read gives, each as its fields joined by "/", the numbers written alike whatever the
// engine (SQLite's amounts, MariaDB's decimals), an empty field as 0.
QStringList Rangees(std::unique_ptr<TKWEQuery> Q)
{
    QStringList rangees;
    for (; !Q->Eof(); Q->Next()) {
        QStringList champs;
        for (int i = 0; i < Q->Fields().Count(); ++i) {
            QString v = Q->Fields()[i]->IsNull() ? QStringLiteral("0") : Q->Fields()[i]->AsString();
            bool nombre = false;
            const double d = QString(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&nombre);
            champs << (nombre ? QString::number(d) : v);
        }
        rangees << champs.join(QLatin1Char('/'));
    }
    return rangees;
}

QStringList LignesDossier(int EcrCode)
{
    return Rangees(KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                        QStringLiteral("SELECT LE_CODE, CPT_CODE, LE_JOUR, LE_PIECE, LE_LIB, LE_DEB_ORG, LE_CRE_ORG, "
                                                       "LE_DEB_PIV, LE_CRE_PIV, LE_ORDRE FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 "
                                                       "ORDER BY LE_CODE")
                                            .arg(EcrCode)));
}

QStringList LignesCopie(int EcrCode)
{
    return Rangees(KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                        QStringLiteral("SELECT l.le_code_mdb, l.cpt_code, l.le_jour, l.le_piece, l.le_lib, "
                                                       "l.le_deb_org, l.le_cre_org, l.le_deb_piv, l.le_cre_piv, l.le_ordre FROM "
                                                       "ligne_ecriture l JOIN ecriture e ON e.ecr_code = l.ecr_code WHERE "
                                                       "e.ecr_code_mdb = %1 ORDER BY l.le_code_mdb")
                                            .arg(EcrCode)));
}

// The copy's commits on the builder's connection so far.
int CommitsCopie()
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                  QStringLiteral("SHOW SESSION STATUS LIKE 'Com_commit'"));
    return q->Eof() ? -1 : q->Fields()[1]->AsInteger();
}

// A normal entry: its header, lines and balance movements reach the copy in one commit, after
// the dossier's, row for row as the dossier holds them.
TEST_F(EcritureDirecteEnLigne, EcritureCopieeEnUneTransactionLigneALigne)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    const int commits = CommitsCopie();
    const int code = Creer({{"607000", 10, 0, 15, ""}, {"607000", 5, 0, 3, ""}, {"401100", 0, 15, 3, ""}});
    EXPECT_EQ(CommitsCopie() - commits, 1);
    const int seconde = Creer({{"607000", 7, 0, 20, ""}, {"401100", 0, 7, 21, ""}});
    EXPECT_EQ(CommitsCopie() - commits, 2);
    DataModuleBDDCompta()->AttendreTravauxDossier();
    for (const int c : {code, seconde}) {
        EXPECT_EQ(LignesCopie(c), LignesDossier(c)) << c;
        EXPECT_EQ(LignesCopie(c).size(), c == code ? 3 : 2) << c;
        EXPECT_EQ(Rangees(KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                               QStringLiteral("SELECT ecr_annee, ecr_mois, ecr_mon, jnl_code, ecr_ref FROM "
                                                              "ecriture WHERE ecr_code_mdb = %1")
                                                   .arg(c))),
                  Rangees(KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                               QStringLiteral("SELECT ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE, ECR_REF FROM "
                                                              "ECRITURE WHERE ECR_CODE = %1")
                                                   .arg(c))));
    }
    // The copy's balance moved by the lines, account by account.
    EXPECT_EQ(Rangees(KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                           QStringLiteral("SELECT cpt_code, bal_deb_n, bal_cre_n FROM balance WHERE "
                                                          "COALESCE(bal_deb_n, 0) <> 0 OR COALESCE(bal_cre_n, 0) <> 0 ORDER BY cpt_code"))),
              (QStringList{QStringLiteral("401100/0/22"), QStringLiteral("607000/22/0")}));
    // Each entry noted owed in its dossier transaction until the copy committed it: the note of
    // the first cleared with the second's, the second's when the builder goes.
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT SW_ECR_CODE FROM SYNCHRONISATION_WEB")).toInt(), seconde);
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB")), QStringLiteral("1"));
    G.reset();
    EXPECT_TRUE(!KWEBdd::ExisteTable(DataModuleBDDCompta()->DatabaseD_COMPTA(), QStringLiteral("SYNCHRONISATION_WEB"))
                || LireDossier(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB")) == QStringLiteral("0"));
}

// The copy refusing a write in the middle of an entry (a line, or the balance sent at the
// validation): the copy keeps no row of the entry. Validated, the entry is owed with its
// accounts' balances, the dossier keeps it and the next sending makes the copy equal to the
// dossier; refused at a line and let go unvalidated, it leaves nothing on either side.
struct TCasRefusMilieu {
    const char* Nom;
    const char* Declencheur;   // the trigger refusing that write on the copy
    int Lignes;                // the lines the dossier holds afterwards (validated)
    bool Validee;              // the entry was validated in the dossier
};
KWE_CAS_NOMME(TCasRefusMilieu, Nom)

class RefusEnLigneMilieu : public EcritureDirecteEnLigne, public ::testing::WithParamInterface<TCasRefusMilieu> {};

TEST_P(RefusEnLigneMilieu, CopieSansLEcritureDueEnvoyeeEgaleAuDossier)
{
    KWE_EXIGER_MARIADB(serveur);
    const TCasRefusMilieu& c = GetParam();
    Publier(serveur);
    for (const char* compte : {"607000", "401100", "622000"})
        FCopie->Brut(QStringLiteral("INSERT INTO balance (cpt_code, cpt_categ, cyc_code) VALUES ('%1', 'G', 'K')")
                         .arg(QString::fromLatin1(compte)));
    FCopie->Brut(QString::fromLatin1(c.Declencheur));
    G = std::make_unique<TGenererEcriture>();
    G->SetMethodeErreurEcriture([](TErreurEcriture&) {});
    TErreurEcriture validee = eeFichier;
    try {
        ASSERT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("R1"), QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        for (const auto& [compte, debit, credit] :
             {std::tuple{"607000", 15, 0}, std::tuple{"401100", 0, 10}, std::tuple{"622000", 0, 5}})
            G->AjouterLigne(3, QStringLiteral("P1"), QString(), QStringLiteral("Libellé"), QString(), false, 0, 0,
                            Currency(debit), Currency(credit), QString::fromLatin1(compte), 0, 0, 0, 0, QLatin1Char('R'),
                            QString(), Currency(), QString(), QString(), QString(), 1, 0, QString(), false, QString(),
                            QString(), Currency(), QString(), 0, QString(), -1);
        validee = G->Valider(false);
    } catch (const std::exception&) {
    }
    EXPECT_EQ(validee == eeOk, c.Validee);
    // The entry closed: validated, the dossier's transaction committed, then the copy's (rolled
    // back); not validated, both rolled back with the builder.
    G.reset();
    if (!c.Validee) {
        auto vide = [](const QString& Table) {
            return !KWEBdd::ExisteTable(DataModuleBDDCompta()->DatabaseD_COMPTA(), Table)
                   || LireDossier(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Table)) == QStringLiteral("0");
        };
        EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"R1\"")), QStringLiteral("0"));
        EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM BALANCE WHERE (BAL_DEB_N <> 0 OR BAL_CRE_N <> 0) AND "
                                             "CPT_CODE IN (\"401100\", \"607000\", \"622000\")")),
                  QStringLiteral("0"));
        EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture")), QStringLiteral("0"));
        EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture")), QStringLiteral("0"));
        EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM balance WHERE COALESCE(bal_deb_n, 0) <> 0 OR "
                                           "COALESCE(bal_cre_n, 0) <> 0")),
                  QStringLiteral("0"));
        EXPECT_TRUE(vide(QStringLiteral("SYNCHRONISATION_WEB")));
        EXPECT_TRUE(vide(QStringLiteral("SYNCHRONISATION_WEB_BALANCE")));
        return;
    }
    const int code = LireDossier(QStringLiteral("SELECT MAX(ECR_CODE) FROM ECRITURE WHERE ECR_REF = \"R1\"")).toInt();
    ASSERT_GT(code, 0);
    EXPECT_EQ(LignesDossier(code).size(), c.Lignes);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture")), QStringLiteral("0"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture")), QStringLiteral("0"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM balance WHERE COALESCE(bal_deb_n, 0) <> 0 OR "
                                       "COALESCE(bal_cre_n, 0) <> 0")),
              QStringLiteral("0"));
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB WHERE SW_ECR_CODE = %1").arg(code)),
              QStringLiteral("1"));
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB_BALANCE")).toInt(), c.Lignes);
    // Sent once the copy takes it again.
    FCopie->Brut(QStringLiteral("DROP TRIGGER refus_milieu"));
    EXPECT_TRUE(EnvoyerEcrituresDuesEnLigne());
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB")), QStringLiteral("0"));
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB_BALANCE")), QStringLiteral("0"));
    EXPECT_EQ(LignesCopie(code), LignesDossier(code));
    EXPECT_EQ(Rangees(KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                           QStringLiteral("SELECT cpt_code, bal_deb_n, bal_cre_n FROM balance WHERE "
                                                          "COALESCE(bal_deb_n, 0) <> 0 OR COALESCE(bal_cre_n, 0) <> 0 ORDER BY cpt_code"))),
              Rangees(KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                           QStringLiteral("SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N FROM BALANCE WHERE (BAL_DEB_N <> 0 "
                                                          "OR BAL_CRE_N <> 0) AND CPT_CODE IN (\"401100\", \"607000\", "
                                                          "\"622000\") ORDER BY CPT_CODE"))));
}

INSTANTIATE_TEST_SUITE_P(
    Ecritures, RefusEnLigneMilieu,
    ::testing::Values(
        TCasRefusMilieu{"DeuxiemeLigne",
                        "CREATE TRIGGER refus_milieu BEFORE INSERT ON ligne_ecriture FOR EACH ROW BEGIN IF (SELECT COUNT(*) "
                        "FROM ligne_ecriture) >= 1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refus'; END IF; END",
                        2, false},
        TCasRefusMilieu{"BalanceALaValidation",
                        "CREATE TRIGGER refus_milieu BEFORE UPDATE ON balance FOR EACH ROW SIGNAL SQLSTATE '45000' SET "
                        "MESSAGE_TEXT = 'refus'",
                        3, true}),
    kwetest::NomDuCas());

// An entry inside a transaction its caller holds sends its balance movements at once: the copy
// refusing one once the dossier's BALANCE row holds it leaves the line with its movement (the
// balance equal to the lines), and the copy is owed the entry and the account's balance, which the
// next sending makes equal to the dossier's.
TEST_F(EcritureDirecteEnLigne, BalanceRefuseeParLaCopieLaLigneResteAvecSonMouvement)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    for (const char* compte : {"607000", "401100"})
        FCopie->Brut(QStringLiteral("INSERT INTO balance (cpt_code, cpt_categ, cyc_code) VALUES ('%1', 'G', 'K')")
                         .arg(QString::fromLatin1(compte)));
    FCopie->Brut(QStringLiteral("CREATE TRIGGER refus_balance BEFORE UPDATE ON balance FOR EACH ROW BEGIN IF NEW.cpt_code = "
                                "'401100' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refus'; END IF; END"));
    {
        TTransactionBase appelant(*DataModuleBDDCompta()->DatabaseD_COMPTA());
        G = std::make_unique<TGenererEcriture>();
        G->SetMethodeErreurEcriture([](TErreurEcriture&) {});
        ASSERT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("R1"), QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        int refus = 0;
        for (const auto& [compte, debit, credit] : {std::tuple{"607000", 15, 0}, std::tuple{"401100", 0, 15}}) {
            try {
                G->AjouterLigne(3, QStringLiteral("P1"), QString(), QStringLiteral("Libellé"), QString(), false, 0, 0,
                                Currency(debit), Currency(credit), QString::fromLatin1(compte), 0, 0, 0, 0, QLatin1Char('R'),
                                QString(), Currency(), QString(), QString(), QString(), 1, 0, QString(), false, QString(),
                                QString(), Currency(), QString(), 0, QString(), -1);
            } catch (const std::exception&) {
                ++refus;
            }
        }
        EXPECT_EQ(refus, 1);
        G.reset();
        appelant.Valider();
    }
    const int code = LireDossier(QStringLiteral("SELECT MAX(ECR_CODE) FROM ECRITURE WHERE ECR_REF = \"R1\"")).toInt();
    ASSERT_GT(code, 0);
    // The dossier's balance equals its lines, account by account.
    for (const char* compte : {"607000", "401100"}) {
        const QString c = QString::fromLatin1(compte);
        for (const auto& [balance, lignes] : {std::pair{"BAL_DEB_N", "LE_DEB_PIV"}, std::pair{"BAL_CRE_N", "LE_CRE_PIV"}})
            EXPECT_EQ(LireDossier(QStringLiteral("SELECT %1 FROM BALANCE WHERE CPT_CODE = \"%2\"")
                                      .arg(QString::fromLatin1(balance), c)).toDouble(),
                      LireDossier(QStringLiteral("SELECT SUM(%1) FROM LIGNE_ECRITURE WHERE CPT_CODE = \"%2\"")
                                      .arg(QString::fromLatin1(lignes), c)).toDouble())
                << compte << " " << balance;
    }
    EXPECT_EQ(LignesDossier(code).size(), 2);
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB WHERE SW_ECR_CODE = %1").arg(code)),
              QStringLiteral("1"));
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT SWB_CPT_CODE FROM SYNCHRONISATION_WEB_BALANCE")), QStringLiteral("401100"));
    FCopie->Brut(QStringLiteral("DROP TRIGGER refus_balance"));
    EXPECT_TRUE(EnvoyerEcrituresDuesEnLigne());
    EXPECT_EQ(LignesCopie(code), LignesDossier(code));
    EXPECT_EQ(Rangees(KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                           QStringLiteral("SELECT cpt_code, bal_deb_n, bal_cre_n FROM balance WHERE cpt_code IN "
                                                          "('401100', '607000') ORDER BY cpt_code"))),
              Rangees(KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                           QStringLiteral("SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N FROM BALANCE WHERE CPT_CODE IN "
                                                          "(\"401100\", \"607000\") ORDER BY CPT_CODE"))));
}

// Rows of the copy left by an earlier attempt under the local codes the next entry gets: the
// entry and its line take them over; nothing is doubled online.
TEST_F(EcritureDirecteEnLigne, InsertionEnLigneIdempotenteSurLesCodesLocaux)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    const int premiere = Creer({{"607000", 10, 0, 15, ""}, {"401100", 0, 10, 15, ""}});
    const int derniereLigne = LireDossier(QStringLiteral("SELECT MAX(LE_CODE) FROM LIGNE_ECRITURE")).toInt();
    FCopie->Brut(QStringLiteral("INSERT INTO ecriture (ecr_annee, ecr_mois, ecr_ref, jnl_code, ecr_code_mdb) VALUES (2022, 6, 'ANCIENNE', 'OD', %1)")
                     .arg(premiere + 1));
    const QString enLigne = LireCopie(QStringLiteral("SELECT ecr_code FROM ecriture WHERE ecr_code_mdb = %1").arg(premiere + 1));
    FCopie->Brut(QStringLiteral("INSERT INTO ligne_ecriture (ecr_code, le_code_mdb, cpt_code, le_lib) VALUES (%1, %2, '607000', 'ANCIENNE')")
                     .arg(enLigne)
                     .arg(derniereLigne + 1));
    const int seconde = Creer({{"607000", 20, 0, 16, ""}, {"401100", 0, 20, 16, ""}});
    ASSERT_EQ(seconde, premiere + 1);
    DataModuleBDDCompta()->AttendreTravauxDossier();
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture WHERE ecr_code_mdb = %1").arg(seconde)), QStringLiteral("1"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT ecr_ref FROM ecriture WHERE ecr_code_mdb = %1").arg(seconde)), QStringLiteral("R1"));
    for (int i = 0; i < G->NbLignes(); ++i) {
        const int leCode = G->Lignes(i).LE_CODE;
        EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture WHERE le_code_mdb = %1").arg(leCode)), QStringLiteral("1"));
        EXPECT_EQ(LireCopie(QStringLiteral("SELECT ecr_code FROM ligne_ecriture WHERE le_code_mdb = %1").arg(leCode)), enLigne);
    }
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture WHERE le_lib = 'ANCIENNE'")), QStringLiteral("0"));
}

TEST_F(EcritureDirecteEnLigne, ClassementEnLigneEnEchecSignale)
{
    KWE_EXIGER_MARIADB(serveur);
    ASSERT_TRUE(KWELog::CreerFichierLog(FBanc.Racine(), QStringLiteral("erreurs_classement.rpt")));
    Publier(serveur);
    // The renumbering's connection reaches a schema without the lines: its statement fails in the
    // thread, the local order stays.
    TDescriptionBase vide;
    vide.Nom = QStringLiteral("D_COMPTA_VIDE");
    vide.Tables = {{QStringLiteral("vide"), QStringLiteral("nothing"), QStringLiteral("v_code"), QStringLiteral("v_code:L")}};
    kwebases::TBaseConstruite autre(vide, kwebases::TMoteurBase::MariaDB, FBanc.Racine(), serveur);
    TGenererEcriture::DefinirLiaisonBaseClassement([&autre](TKWEDataBase& Base) { autre.Lier(Base, Base.Name()); });
    Creer({{"607000", 10, 0, 15, ""}, {"401100", 0, 10, 3, ""}});
    DataModuleBDDCompta()->AttendreTravauxDossier();
    const int leCode = G->Lignes(0).LE_CODE;
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT LE_ORDRE FROM LIGNE_ECRITURE WHERE LE_CODE = %1").arg(leCode)),
              QStringLiteral("1"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT le_ordre FROM ligne_ecriture WHERE le_code_mdb = %1").arg(leCode)),
              QStringLiteral("0"));
    const QString log = AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    EXPECT_TRUE(log.contains(QStringLiteral("Classement de l'écriture %1 sur la copie en ligne").arg(G->Ecriture().ECR_CODE)))
        << log.toStdString();
}

TEST_F(EcritureDirecteEnLigne, ChargementLitLEtatEnLigne)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    const int present = Creer({{"607000", 10, 0, 15, ""}, {"401100", 0, 10, 3, ""}});
    const int retire = Creer({{"607000", 10, 0, 15, ""}, {"401100", 0, 10, 3, ""}});
    FCopie->Brut(QStringLiteral("DELETE FROM ecriture WHERE ecr_code_mdb = %1").arg(retire));
    FCopie->Brut(QStringLiteral("INSERT INTO synchro_enreg (se_fonc_code, se_commentaire) VALUES ('CCOR', '%1')").arg(retire));
    struct TCas {
        int Code;
        bool Existe, Supprime;
    };
    for (const TCas& c : {TCas{present, true, false}, TCas{retire, false, true}}) {
        for (bool partiel : {false, true}) {
            TGenererEcriture g;
            if (partiel)
                g.ChargerEcriturePartiel(c.Code, false);
            else
                g.ChargerEcriture(c.Code, false);
            EXPECT_EQ(g.EcrBrivolaExiste(), c.Existe) << c.Code << " partiel " << partiel;
            EXPECT_EQ(g.EcrBrivolaSupprime(), c.Supprime) << c.Code << " partiel " << partiel;
            EXPECT_EQ(g.IgnorerSynchroMySQL(), !c.Existe) << c.Code;
        }
    }
}

TEST_F(EcritureDirecteEnLigne, SuppressionAtteintLaCopie)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    const int code = Creer({{"607000", 10, 0, 15, ""}, {"401100", 0, 10, 3, ""}});
    const int garde = Creer({{"607000", 4, 0, 15, ""}, {"401100", 0, 4, 3, ""}});
    const QString ecrEnLigne = LireCopie(QStringLiteral("SELECT ecr_code FROM ecriture WHERE ecr_code_mdb = %1").arg(code));
    FCopie->Brut(QStringLiteral("INSERT INTO echeance (le_code, ech_montant) SELECT le_code, 10 FROM ligne_ecriture WHERE "
                                "ecr_code = %1")
                     .arg(ecrEnLigne));
    FCopie->Brut(QStringLiteral("INSERT INTO synchro_enreg (se_fonc_code, se_commentaire) VALUES ('CCOR', '%1'), "
                                "('CLET', '%1'), ('CCOR', '%2')")
                     .arg(code)
                     .arg(garde));
    ASSERT_EQ(LireCopie(QStringLiteral("SELECT bal_deb_n FROM balance WHERE cpt_code = '607000'")).toDouble(), 14.0);
    ASSERT_EQ(TGenererEcriture::SupprimerOuExtournerEcriture(code, false, false, nullptr, true, false, false, false), eeOk);
    // Its deletion was asked on the web, whose balance already left it out.
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT bal_deb_n FROM balance WHERE cpt_code = '607000'")).toDouble(), 14.0);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture WHERE ecr_code_mdb = %1").arg(code)), QStringLiteral("0"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture WHERE ecr_code = %1").arg(ecrEnLigne)),
              QStringLiteral("0"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM echeance")), QStringLiteral("0"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM synchro_enreg")), QStringLiteral("2"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture")), QStringLiteral("2"));
}

TEST_F(EcritureDirecteEnLigne, SuppressionRetireSesMouvementsDeLaBalanceEnLigne)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    const int code = Creer({{"607000", 10, 0, 15, ""}, {"401100", 0, 10, 3, ""}});
    Creer({{"607000", 4, 0, 15, ""}, {"401100", 0, 4, 3, ""}});
    ASSERT_EQ(TGenererEcriture::SupprimerOuExtournerEcriture(code, false, false, nullptr, true, false, false, false), eeOk);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT bal_deb_n FROM balance WHERE cpt_code = '607000'")).toDouble(), 4.0);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT bal_cre_n FROM balance WHERE cpt_code = '401100'")).toDouble(), 4.0);
}

TEST_F(EcritureDirecteEnLigne, SuppressionEnEchecLaisseLaCopie)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    const int code = Creer({{"607000", 10, 0, 15, ""}, {"401100", 0, 10, 3, ""}});
    Executer(QStringLiteral("DROP TABLE ECRITURE_SUPPRIMEE"));
    EXPECT_EQ(TGenererEcriture::SupprimerOuExtournerEcriture(code, false, false, nullptr, true, false, false, false),
              eeFichier);
    // Nothing of the entry went, locally or online, its balance movements included.
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(code)),
              QStringLiteral("2"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture WHERE ecr_code_mdb = %1").arg(code)), QStringLiteral("1"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture")), QStringLiteral("2"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT bal_deb_n FROM balance WHERE cpt_code = '607000'")).toDouble(), 10.0);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT bal_cre_n FROM balance WHERE cpt_code = '401100'")).toDouble(), 10.0);
}

// ---- Copy back to the online copy ----

struct TCasRefus {
    const char* Nom;
    bool Publie, Chargee, DejaEnLigne, JournalEnLigne;
    const char* Raison;
};
KWE_CAS_NOMME(TCasRefus, Nom)

class CopieDirecteRefusee : public EcritureDirecteEnLigne, public ::testing::WithParamInterface<TCasRefus> {};

TEST_P(CopieDirecteRefusee, RaisonEtCopieIntacte)
{
    KWE_EXIGER_MARIADB(serveur);
    const TCasRefus& c = GetParam();
    const int code = Creer({{"607000", 10, 0, 15, ""}, {"401100", 0, 10, 3, ""}});
    TGenererEcriture g;
    if (c.Chargee)
        g.ChargerEcriture(code, false);
    if (c.Publie) {
        Publier(serveur);
        if (c.DejaEnLigne)
            FCopie->Brut(QStringLiteral("INSERT INTO ecriture (ecr_code_mdb) VALUES (%1)").arg(code));
        if (!c.JournalEnLigne)
            FCopie->Brut(QStringLiteral("DELETE FROM journal"));
    }
    try {
        g.CopierDansBrivola();
        ADD_FAILURE() << "aucune exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Copie d'écriture impossible. ") + QString::fromUtf8(c.Raison));
    }
    if (c.Publie) {
        EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture")), QStringLiteral("0"));
        EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM tache")), QStringLiteral("0"));
    }
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM TACHE")), QStringLiteral("0"));
}

const TCasRefus KCasRefus[] = {
    {"DossierNonPublie", false, true, false, true,
     "Pas de connexion au dossier Norvik ou Dossier publié avec une date arrêtée (mode photo) !"},
    {"EcritureNonChargee", true, false, false, true, "Ecriture non chargée !"},
    {"DejaSurLaCopie", true, true, true, true, "Ecriture déjà présente dans Brivola !"},
    {"JournalAbsentDeLaCopie", true, true, false, false, "Journal Brivola introuvable !"},
};
INSTANTIATE_TEST_SUITE_P(Direct, CopieDirecteRefusee, ::testing::ValuesIn(KCasRefus), kwetest::NomDuCas());

TEST_F(EcritureDirecteEnLigne, CopieDUneEcritureLettreeAvecSaTache)
{
    KWE_EXIGER_MARIADB(serveur);
    // Stored before the dossier was published: not on the copy.
    const int code = Creer({{"607000", 10, 0, 15, ""}, {"401100", 0, 10, 3, "AB"}});
    Publier(serveur);
    TGenererEcriture g;
    g.ChargerEcriture(code, false);
    ASSERT_FALSE(g.EcrBrivolaExiste());
    g.CopierDansBrivola();
    EXPECT_TRUE(g.EcrBrivolaExiste());
    const QString ecrEnLigne = LireCopie(QStringLiteral("SELECT ecr_code FROM ecriture WHERE ecr_code_mdb = %1").arg(code));
    ASSERT_NE(ecrEnLigne, QStringLiteral("<aucune>"));
    EXPECT_NE(LireCopie(QStringLiteral("SELECT ecr_brivola FROM ecriture WHERE ecr_code_mdb = %1").arg(code)), QString());
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture WHERE ecr_code = %1").arg(ecrEnLigne)),
              QStringLiteral("2"));
    // The lettered line reaches the copy without its letter, with its amounts as pivot amounts.
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture WHERE le_let <> ''")), QStringLiteral("0"));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT le_cre_piv FROM ligne_ecriture WHERE cpt_code = '401100'")).toDouble(), 10.0);
    const QString note = QStringLiteral("La suppression de cette écriture Brivola a été refusée par le cabinet. Veuillez "
                                        "vérifier le lettrage.");
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT TA_SUJET FROM TACHE")), QStringLiteral("Annulation de suppression."));
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT TA_NOTE FROM TACHE")), note);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT ta_code FROM tache")), LireDossier(QStringLiteral("SELECT TA_CODE FROM TACHE")));
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT ta_note FROM tache")), note);
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT ta_sujet FROM tache")), QStringLiteral("Annulation de suppression."));
    // Asked again, the entry is on the copy now.
    try {
        g.CopierDansBrivola();
        ADD_FAILURE() << "aucune exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Copie d'écriture impossible. Ecriture déjà présente dans Brivola !"));
    }
}


// ---- Reversal: whole or not at all ----

struct TCasExtourne {
    const char* Nom;
    bool Interactif;
    const char* Reponses;   // the buttons clicked, box after box, separated by ","
    TErreurEcriture Resultat;
    const char* Questions;  // the boxes seen, separated by "|"
};
KWE_CAS_NOMME(TCasExtourne, Nom)

class ExtourneToutOuRien : public EcritureDirecteEnLigne, public ::testing::WithParamInterface<TCasExtourne> {
protected:
    // A validated purchase invoice of June 2022: 607000 debit 100, supplier F0001 credit 100.
    int CreerFactureAchatValidee()
    {
        TGenererEcriture g;
        g.SetMethodeErreurEcriture([](TErreurEcriture&) {});
        EXPECT_EQ(g.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("AC"), false, QStringLiteral("FA12"), QString(),
                                 TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        for (const auto& [compte, debit, credit] :
             {std::tuple{"607000", 100, 0}, std::tuple{"F0001", 0, 100}})
            EXPECT_EQ(g._AjouterLigne(12, QStringLiteral("P1"), QString(), QStringLiteral("Facture"), Currency(debit),
                                      Currency(credit), QString::fromLatin1(compte), QString(), 1.0, 0, QLatin1Char('R'),
                                      Currency(), QString(), QString(), QString(), false, Currency(), QString(), QString()),
                      eeOk);
        EXPECT_EQ(g.Valider(false), eeOk);
        const int code = g.Ecriture().ECR_CODE;
        Executer(QStringLiteral("UPDATE ECRITURE SET ECR_DATE_VAL = DATESERIAL(2022, 7, 1) WHERE ECR_CODE = %1").arg(code));
        return code;
    }
    // Every entry, line and balance row of the dossier and of the copy, in a stable order.
    QString Etat()
    {
        QStringList etat;
        // An empty balance total counts 0 (the taking back of a movement leaves 0 where the row's
        // INSERT had left it empty).
        auto lire = [&etat](std::unique_ptr<TKWEQuery> q) {
            for (; !q->Eof(); q->Next()) {
                QStringList champs;
                for (int i = 0; i < q->Fields().Count(); ++i)
                    champs << (q->Fields()[i]->IsNull() ? QStringLiteral("0") : q->Fields()[i]->AsString());
                etat << champs.join(QLatin1Char('/'));
            }
        };
        const QString dossier = QStringLiteral("DB_D_COMPTA");
        lire(KWEBdd::CreerRequete(dossier, QStringLiteral("SELECT ECR_CODE, ECR_REF, ECR_EXT FROM ECRITURE ORDER BY ECR_CODE")));
        lire(KWEBdd::CreerRequete(dossier, QStringLiteral("SELECT LE_CODE, ECR_CODE, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV FROM "
                                                          "LIGNE_ECRITURE ORDER BY LE_CODE")));
        lire(KWEBdd::CreerRequete(dossier, QStringLiteral("SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N FROM BALANCE ORDER BY CPT_CODE")));
        etat << QStringLiteral("--- copie");
        TKWEDataBase* copie = DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
        lire(KWEBdd::CreerRequete(copie, QStringLiteral("SELECT ecr_code_mdb, ecr_ref FROM ecriture ORDER BY ecr_code_mdb")));
        lire(KWEBdd::CreerRequete(copie, QStringLiteral("SELECT le_code_mdb, cpt_code, le_deb_piv, le_cre_piv FROM "
                                                        "ligne_ecriture ORDER BY le_code_mdb")));
        lire(KWEBdd::CreerRequete(copie, QStringLiteral("SELECT cpt_code, bal_deb_n, bal_cre_n FROM balance ORDER BY cpt_code")));
        return etat.join(QLatin1Char('\n'));
    }
};

TEST_P(ExtourneToutOuRien, RefusRienNEstEnregistreAccordEcritureEquilibree)
{
    KWE_EXIGER_MARIADB(serveur);
    const TCasExtourne& c = GetParam();
    Publier(serveur);
    FCopie->Brut(QStringLiteral("INSERT INTO journal (jnl_code, jnl_lib) VALUES ('AC', 'Achats')"));
    const int code = CreerFactureAchatValidee();
    DataModuleBDDCompta()->AttendreTravauxDossier();
    const QString avant = Etat();
    TErreurEcriture r = eeFichier;
    QStringList messages;
    {
        kwetest::RepondeurBoites boites(QString::fromLatin1(c.Reponses).split(QLatin1Char(',')));
        r = TGenererEcriture::SupprimerOuExtournerEcriture(code, false, c.Interactif, nullptr, true, false, true, false);
        messages = boites.Messages;
    }
    DataModuleBDDCompta()->AttendreTravauxDossier();
    EXPECT_EQ(int(r), int(c.Resultat)) << LibelleErreurEcriture(r).toStdString();
    EXPECT_EQ(messages.join(QLatin1Char('|')), QString::fromUtf8(c.Questions));
    if (c.Resultat != eeOk) {
        // Nothing stored, nothing renamed, no balance movement, on either side.
        EXPECT_EQ(Etat(), avant);
        return;
    }
    // The whole mirrored entry: two lines, balanced, both references "EXT-FA12", balances back to 0.
    const int extourne = LireDossier(QStringLiteral("SELECT MAX(ECR_CODE) FROM ECRITURE")).toInt();
    ASSERT_NE(extourne, code);
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT ECR_REF FROM ECRITURE WHERE ECR_CODE = %1").arg(code)), QStringLiteral("EXT-FA12"));
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT ECR_REF FROM ECRITURE WHERE ECR_CODE = %1").arg(extourne)),
              QStringLiteral("EXT-FA12"));
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(extourne)),
              QStringLiteral("2"));
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT SUM(LE_DEB_PIV) - SUM(LE_CRE_PIV) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1")
                              .arg(extourne))
                  .toDouble(),
              0.0);
    for (const char* compte : {"607000", "F0001"}) {
        EXPECT_EQ(LireDossier(QStringLiteral("SELECT BAL_DEB_N - BAL_CRE_N FROM BALANCE WHERE CPT_CODE = \"%1\"")
                                  .arg(QString::fromLatin1(compte)))
                      .toDouble(),
                  0.0)
            << compte;
        EXPECT_EQ(LireCopie(QStringLiteral("SELECT bal_deb_n - bal_cre_n FROM balance WHERE cpt_code = '%1'")
                                .arg(QString::fromLatin1(compte)))
                      .toDouble(),
                  0.0)
            << compte;
    }
    EXPECT_EQ(LireCopie(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture l INNER JOIN ecriture e ON l.ecr_code = e.ecr_code "
                                       "WHERE e.ecr_code_mdb = %1")
                            .arg(extourne)),
              QStringLiteral("2"));
}

const TCasExtourne KCasExtourne[] = {
    {"ValideeNon", true, "Non", eeEcritureValidee, "Cette écriture a été validée, souhaitez-vous l'extourner ?"},
    {"ValideeOuiFournisseurNon", true, "Oui,Non", eeJnlAFournCre0,
     "Cette écriture a été validée, souhaitez-vous l'extourner ?|Journal d'achat avec crédit du compte fournisseur à 0 ! "
     "Etes-vous sûr ?"},
    {"SansQuestionFournisseurNon", false, "Non", eeJnlAFournCre0,
     "Journal d'achat avec crédit du compte fournisseur à 0 ! Etes-vous sûr ?"},
    {"ValideeOuiFournisseurOui", true, "Oui,Oui", eeOk,
     "Cette écriture a été validée, souhaitez-vous l'extourner ?|Journal d'achat avec crédit du compte fournisseur à 0 ! "
     "Etes-vous sûr ?"},
    {"SansQuestionFournisseurOui", false, "Oui", eeOk,
     "Journal d'achat avec crédit du compte fournisseur à 0 ! Etes-vous sûr ?"},
};
INSTANTIATE_TEST_SUITE_P(Direct, ExtourneToutOuRien, ::testing::ValuesIn(KCasExtourne), kwetest::NomDuCas());

}  // namespace genecr_enligne_test
