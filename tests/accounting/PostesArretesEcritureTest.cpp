// Workstations on one dossier (the Jet stand-in's file, or a schema of the private MariaDB), each
// a real process with commons of its own.
// Stopped in the middle of an entry or of a take of the balance semaphore: a second process posts
// its entries with the direct builder, rebuilds the balance, or leaves an entry it did not
// validate, and ends with SIGKILL at a named point. A third process then posts an entry and
// rebuilds the balance: it must not be held back by anything the dead one left.
// Posting at the same time: two or three processes post through the direct builder (with or
// without its balance worker) and the memory builder, then the same with one of them killed at a
// random moment, then with a lettering and a rebuild running while the others post.
// In every case the dossier's entries are whole or absent, every entry a workstation was told is
// stored is there once, the balance equals the lines account by account, and no workstation is
// shown a server's own text; posting at the same time, no entry is refused to a workstation but
// while a rebuild holds the balance. scripts/postes-arretes-ecriture.sh repeats the tables;
// scripts/stress-balance.sh repeats the posting ones with forty entries on each workstation.
#include "BancGenererEcriture.h"
#include "ConstructeurLignes.h"
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "accounting/ecritures/U_ThreadBalanceCpt.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_SynchroniserEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "common/U_Semaphore.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_TransactionBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/ServeurMariaDBPrive.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace postes_arretes_ecriture {

using namespace kwecompta;

// The first column of the statement's first row on the dossier, trimmed.
QString ValeurDossier(const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
    return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString().trimmed();
}

// The accounts an entry moves: 607000 and 445660 debited, 401100 credited.
const char* const KComptes[] = {"607000", "445660", "401100"};

// The dossier of the workstations: what the builders, a rebuild and the lettering of the supplier
// account write.
kwebases::TDescriptionBase DescriptionDossierPostes()
{
    kwebases::TDescriptionBase d = DescriptionDossierGenEcrEtReconstruction();
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_DER_LET:T5 CPT_NIV_REL:L"));
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                              QStringLiteral("PAR_LET_PARTIEL:T1 PAR_CONTR_DATE:T1 PAR_CONTR_JNL:T4 PAR_CPT_ECART_DEB:T13 "
                                             "PAR_CPT_ECART_CRE:T13"));
    return d;
}

void DatesExercice()
{
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
}

std::unique_ptr<TGenererEcriture> NouveauConstructeur()
{
    auto g = std::make_unique<TGenererEcriture>();
    g->SetMethodeErreurEcriture([](TErreurEcriture& e) {
        if (e == eeSupN)
            e = eeOk;
    });
    return g;
}

TErreurEcriture AjouterLigneSaisie(IGenererEcriture& G, const char* Compte, Currency Debit, Currency Credit)
{
    return G._AjouterLigne(10, QStringLiteral("P1"), QString(), QStringLiteral("Saisie"), Debit, Credit,
                           QString::fromLatin1(Compte), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                           QString(), QString(), false, Currency(), QString(), QString());
}

// One entry of June 2022 on OD: 607000 debited Montant, 445660 a fifth of it, 401100 credited the
// whole; Point is told "EnTete" once the header is written and "Ligne<k>" once the k-th line is.
// 0 once validated, else the step refused: 4 the header, 5 a line, 6 the validation.
int SaisirEcriture(IGenererEcriture& G, int Montant, const std::function<void(const QString&)>& Point = {})
{
    auto point = [&](const QString& P) {
        if (Point)
            Point(P);
    };
    if (G.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                       TEcrStatut::tesDefaut, 0, 0)
        != eeOk)
        return 4;
    point(QStringLiteral("EnTete"));
    const Currency m(Montant), tva(Montant / 5);
    const std::tuple<const char*, Currency, Currency> lignes[] = {
        {KComptes[0], m, Currency()}, {KComptes[1], tva, Currency()}, {KComptes[2], Currency(), m + tva}};
    int k = 0;
    for (const auto& [compte, debit, credit] : lignes) {
        if (AjouterLigneSaisie(G, compte, debit, credit) != eeOk)
            return 5;
        point(QStringLiteral("Ligne%1").arg(++k));
    }
    return G.Valider(false) == eeOk ? 0 : 6;
}

// What a second process does before its end.
enum class TActe {
    Saisie,           // a whole entry, then a second one stopped at the named point
    Reconstruction,   // a balance rebuild stopped at the named point
    SansAnnuler,      // a whole entry, then one whose second line is refused, its builder let go
};

void Tuer() { ::raise(SIGKILL); }

// A workstation of its own on the first one's dossier: its commons, the dossier bound to the
// file or the schema given by the environment, the tables the builder reads opened.
void OuvrirPoste()
{
    DatesExercice();
    DataModuleBDDCompta()->OuvrirCommun(false);
    const QString schema = qEnvironmentVariable("KWE_ARRET_SCHEMA");
    const bool serveur = !schema.isEmpty();
    if (serveur && !kwetest::ServeurMariaDB())
        throw std::runtime_error("no MariaDB server");
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    kwebases::TBaseConstruite::LierBase(*m->DatabaseD_COMPTA(), QStringLiteral("DB_D_COMPTA"),
                                        qEnvironmentVariable("KWE_ARRET_DOSSIER"), QStringLiteral("DB_D_COMPTA.STRUCT"),
                                        serveur ? kwebases::TMoteurBase::MariaDB : kwebases::TMoteurBase::Jet,
                                        qEnvironmentVariable("KWE_ARRET_FICHIER"), schema, kwetest::ServeurMariaDB());
    m->TablePARAMETRE()->SetTableName(QStringLiteral("PARAMETRE"));
    for (TKWETable* t : {m->TablePARAMETRE(), m->TableCOMPTE(), m->TableBALANCE(), m->TableBALANCEBrute(),
                         m->TableCOMPTE_DEREVISE(), m->TableCYCLE_VAL_SURV(), m->TableCOLLECTIF(), m->TableJOURNAL()})
        if (!t->Active())
            t->Open();
}

// The workstation that is stopped: KWE_ARRET_ACTE says what it does, KWE_ARRET_POINT where it
// ends its process. Exit code 2: the point was never reached.
KWE_PROCESSUS_ENFANT(PosteArreteEcriture)
{
    try {
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierPostes());
        OuvrirPoste();
        kwetest::RepondeurBoites boites;
        const QString point = qEnvironmentVariable("KWE_ARRET_POINT");
        const auto acte = TActe(qEnvironmentVariableIntValue("KWE_ARRET_ACTE"));
        auto tuerA = [point](const QString& P) {
            if (P == point)
                Tuer();
        };
        if (acte == TActe::Reconstruction) {
            DefinirConstructeurBalancePeriodes(std::make_shared<TConstructeurLignes>());
            TSemaphore::SurEtape = tuerA;
            DataModuleBDDCompta()->CreerBalance();
            return 2;
        }
        {
            auto g = NouveauConstructeur();
            if (const int refus = SaisirEcriture(*g, 50))
                return refus;
        }
        if (acte == TActe::SansAnnuler) {
            {
                auto g = NouveauConstructeur();
                g->SetCreerCompte(true);
                g->SetAutoriserCreationCptSansFct(false);
                if (g->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                                    TEcrStatut::tesDefaut, 0, 0)
                        != eeOk
                    || AjouterLigneSaisie(*g, KComptes[0], Currency(70), Currency()) != eeOk)
                    return 4;
                // Refused (an account it may not create); the caller lets the builder go as it is.
                if (AjouterLigneSaisie(*g, "C0042", Currency(), Currency(70)) != eeCptInterdit)
                    return 5;
            }
            tuerA(QStringLiteral("ConstructeurParti"));
            return 2;
        }
        TThreadBalanceCpt::SurEtape = [point](const QString& Etape) {
            if ((Etape == QLatin1String("Ecriture") && point == QLatin1String("AvantValidation"))
                || (Etape == QLatin1String("EcritureValidee") && point == QLatin1String("ApresValidation")))
                Tuer();
        };
        auto g = NouveauConstructeur();
        SaisirEcriture(*g, 30, [&](const QString& P) {
            tuerA(P);
            // The semaphore's two rows of the next line.
            if (P == QLatin1String("Ligne1") && point == QLatin1String("SemaphoreInscrit"))
                TSemaphore::SurEtape = tuerA;
        });
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
    return 2;
}

// Another workstation after the stop: one entry, then a balance rebuild. 0 when both went
// through; 3 when the rebuild was refused.
KWE_PROCESSUS_ENFANT(PosteSuivantEcriture)
{
    try {
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierPostes());
        OuvrirPoste();
        kwetest::RepondeurBoites boites;
        {
            auto g = NouveauConstructeur();
            if (const int refus = SaisirEcriture(*g, 200))
                return refus;
        }
        DefinirConstructeurBalancePeriodes(std::make_shared<TConstructeurLignes>());
        try {
            DataModuleBDDCompta()->CreerBalance();
        } catch (const std::exception& e) {
            fprintf(stderr, "reconstruction : %s %s\n", e.what(), qPrintable(boites.Messages.join(QLatin1Char(' '))));
            return 3;
        }
        if (!boites.Messages.isEmpty()) {
            fprintf(stderr, "reconstruction : %s\n", qPrintable(boites.Messages.join(QLatin1Char(' '))));
            return 3;
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
    return 0;
}

struct TCasArret {
    const char* Nom;
    TActe Acte;
    const char* Point;
    int Ecritures;   // the dossier's entries after the stop, this workstation's first one included
};

struct TCasPoste {
    TCasArret Arret;
    kwebases::TMoteurBase Moteur;
};

const TCasArret KArrets[] = {
    // An entry on any engine is one transaction: nothing of it before its commit.
    {"EcritureApresEnTete", TActe::Saisie, "EnTete", 2},
    {"EcritureApresPremiereLigne", TActe::Saisie, "Ligne1", 2},
    {"EcritureApresDeuxiemeLigne", TActe::Saisie, "Ligne2", 2},
    {"EcritureAvantValidation", TActe::Saisie, "AvantValidation", 2},
    {"EcritureApresValidation", TActe::Saisie, "ApresValidation", 3},
    // The semaphore's row and its holder's row go together: a taker that dies between them
    // leaves neither.
    {"LigneEntreLesRangeesDuSemaphore", TActe::Saisie, "SemaphoreInscrit", 2},
    {"ReconstructionEntreLesRangeesDuSemaphore", TActe::Reconstruction, "SemaphoreInscrit", 1},
    // An entry that was not validated goes with its builder.
    {"EcritureNonValideeConstructeurParti", TActe::SansAnnuler, "ConstructeurParti", 2},
};

std::vector<TCasPoste> CasPostes()
{
    std::vector<TCasPoste> cas;
    for (const kwebases::TMoteurBase moteur : {kwebases::TMoteurBase::Jet, kwebases::TMoteurBase::MariaDB})
        for (const TCasArret& a : KArrets)
            cas.push_back({a, moteur});
    return cas;
}

void PrintTo(const TCasPoste& c, std::ostream* os)
{
    *os << c.Arret.Nom << (c.Moteur == kwebases::TMoteurBase::Jet ? "/Jet" : "/MariaDB");
}

// This workstation's dossier, the processes of the others, and the checks of the dossier they
// leave.
class PostesDossier : public ::testing::Test {
protected:
    void OuvrirBanc(kwebases::TMoteurBase Moteur, std::optional<kwetest::TServeurMariaDB> Serveur)
    {
        FBanc.emplace(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierPostes(), Moteur, std::move(Serveur));
        FBanc->OuvrirDossierCompta();
        DatesExercice();
        TBancCompta::Executer(FBanc->BaseDossier(),
                              QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28), PAR_REV_DATE = "
                                             "DATESERIAL(2023, 1, 31), PAR_RECALCULER_BALANCE = \"N\""));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL(), DataModuleBDDCompta()->TablePARAMETRE()}) {
            t->Close();
            t->Open();
        }
    }
    // Starts a process of this binary running Corps on this dossier.
    std::unique_ptr<QProcess> Demarrer(const char* Corps, const QList<std::pair<QString, QString>>& Autres = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KWE_TEST_ENFANT"), QString::fromLatin1(Corps));
        env.insert(QStringLiteral("KWE_ARRET_DOSSIER"), FBanc->DossierCompta());
        env.insert(QStringLiteral("KWE_ARRET_FICHIER"), FBanc->BaseDossier().Fichier());
        env.insert(QStringLiteral("KWE_ARRET_SCHEMA"), FBanc->BaseDossier().Schema());
        for (const auto& [nom, valeur] : Autres)
            env.insert(nom, valeur);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {});
        return p;
    }
    // The same, its end waited for.
    std::unique_ptr<QProcess> Lancer(const char* Corps, const QList<std::pair<QString, QString>>& Autres = {})
    {
        auto p = Demarrer(Corps, Autres);
        Attendre(*p);
        return p;
    }
    static void Attendre(QProcess& P)
    {
        if (!P.waitForFinished(300000))
            P.kill();
        P.waitForFinished(10000);
    }
    // Each entry whole or absent: the entries whose lines are not three or do not balance, then
    // the count of headers without a line and of lines without a header.
    static QStringList EcrituresIncompletes()
    {
        QStringList r;
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT ECR_CODE, COUNT(*), SUM(LE_DEB_PIV), SUM(LE_CRE_PIV) FROM "
                                                     "LIGNE_ECRITURE GROUP BY ECR_CODE ORDER BY ECR_CODE"));
        for (; !q->Eof(); q->Next()) {
            const int lignes = q->Fields()[1]->AsInteger();
            const Currency debit = q->Fields()[2]->AsCurrency(), credit = q->Fields()[3]->AsCurrency();
            if (lignes != 3 || debit != credit)
                r << QStringLiteral("écriture %1 : %2 lignes, %3 / %4")
                         .arg(q->Fields()[0]->AsInteger())
                         .arg(lignes)
                         .arg(KWEValSQL::Monnaie(debit), KWEValSQL::Monnaie(credit));
        }
        q.reset();
        r << QStringLiteral("en-têtes sans ligne : ") + ValeurDossier(QStringLiteral(
                 "SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE NOT IN (SELECT ECR_CODE FROM LIGNE_ECRITURE)"));
        r << QStringLiteral("lignes sans en-tête : ") + ValeurDossier(QStringLiteral(
                 "SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE NOT IN (SELECT ECR_CODE FROM ECRITURE)"));
        return r;
    }
    // Per account: its N totals and the sums of its lines, "compte debit/credit".
    static QStringList TotauxParCompte(bool Balance)
    {
        QStringList r;
        for (const char* compte : KComptes) {
            const QString sql = Balance ? QStringLiteral("SELECT BAL_DEB_N, BAL_CRE_N FROM BALANCE WHERE CPT_CODE = \"%1\"")
                                        : QStringLiteral("SELECT SUM(LE_DEB_PIV), SUM(LE_CRE_PIV) FROM LIGNE_ECRITURE "
                                                         "WHERE CPT_CODE = \"%1\"");
            auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), sql.arg(QLatin1String(compte)));
            r << (q->Eof() ? QStringLiteral("%1 <aucune ligne>").arg(QLatin1String(compte))
                           : QStringLiteral("%1 %2/%3")
                                 .arg(QLatin1String(compte), KWEValSQL::Monnaie(q->Fields()[0]->AsCurrency()),
                                      KWEValSQL::Monnaie(q->Fields()[1]->AsCurrency())));
        }
        return r;
    }
    void ExpectDossierCoherent(int Ecritures, const char* Moment)
    {
        SCOPED_TRACE(Moment);
        EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QString::number(Ecritures));
        EXPECT_EQ(EcrituresIncompletes(),
                  (QStringList{QStringLiteral("en-têtes sans ligne : 0"), QStringLiteral("lignes sans en-tête : 0")}));
        EXPECT_EQ(TotauxParCompte(true), TotauxParCompte(false));
    }
    // Every amount debited to 607000 by an entry a workstation was told is stored (Attendus) is
    // there once; no amount is there twice.
    static void ExpectChacuneUneFois(const QStringList& Attendus)
    {
        EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM (SELECT LE_DEB_PIV FROM LIGNE_ECRITURE WHERE CPT_CODE = "
                                               "\"607000\" GROUP BY LE_DEB_PIV HAVING COUNT(*) > 1) AS T")),
                  QStringLiteral("0"));
        QStringList manquants;
        for (const QString& m : Attendus)
            if (ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE CPT_CODE = \"607000\" AND LE_DEB_PIV = %1")
                                  .arg(m))
                != QLatin1String("1"))
                manquants << m;
        EXPECT_EQ(manquants, QStringList());
    }
    std::optional<TBancCompta> FBanc;
};

class PostesArretesEcriture : public PostesDossier, public ::testing::WithParamInterface<TCasPoste> {};

TEST_P(PostesArretesEcriture, EcrituresEntieresBalanceEgaleAuxLignesPostesSuivantsLibres)
{
    const TCasPoste& c = GetParam();
    std::optional<kwetest::TServeurMariaDB> serveurDossier;
    if (c.Moteur == kwebases::TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(serveur);
        serveurDossier = serveur;
    }
    OuvrirBanc(c.Moteur, serveurDossier);
    // This workstation's own entry, before the others start.
    {
        auto g = NouveauConstructeur();
        ASSERT_EQ(SaisirEcriture(*g, 100), 0);
    }
    ExpectDossierCoherent(1, "avant");

    auto arrete = Lancer("PosteArreteEcriture", {{QStringLiteral("KWE_ARRET_ACTE"), QString::number(int(c.Arret.Acte))},
                                                 {QStringLiteral("KWE_ARRET_POINT"), QString::fromLatin1(c.Arret.Point)}});
    ASSERT_EQ(arrete->exitStatus(), QProcess::CrashExit)
        << "code " << arrete->exitCode() << " " << arrete->readAll().toStdString();
    ExpectDossierCoherent(c.Arret.Ecritures, "après l'arrêt");

    // The next workstation posts and rebuilds, held back by nothing the stopped one left.
    auto suivant = Lancer("PosteSuivantEcriture");
    EXPECT_EQ(suivant->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(suivant->exitCode(), 0) << suivant->readAll().toStdString();
    ExpectDossierCoherent(c.Arret.Ecritures + 1, "après le poste suivant");
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Arrets, PostesArretesEcriture, ::testing::ValuesIn(CasPostes()),
                         [](const ::testing::TestParamInfo<TCasPoste>& i) {
                             return std::string(i.param.Arret.Nom)
                                    + (i.param.Moteur == kwebases::TMoteurBase::Jet ? "_Jet" : "_MariaDB");
                         });

// ---- Workstations posting at the same time ----

// What a workstation of the tables below does.
enum class TRole {
    Direct,              // entries of the direct builder, their movements applied with their lines
    DirectTravailleur,   // the same, the movements applied by the builder's balance worker
    Locale,              // entries of the memory builder, each synchronised into the dossier
    Lettrage,            // letters the supplier lines as they come, one group each
    Reconstruction,      // rebuilds the balance again and again
};

// The entries each posting workstation makes: the case's, or KWE_ECRITURES_PAR_POSTE (the
// repeated runs of scripts/stress-balance.sh post 40 on each).
int EcrituresParPoste(int DuCas)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KWE_ECRITURES_PAR_POSTE", &ok);
    return ok && n > 0 ? n : DuCas;
}

// A text the server or the client library wrote, which no person should be shown alone: the
// workstation says what happened in words of its own (the raw text may follow in parentheses).
bool TexteDuServeur(const QString& Texte)
{
    QString horsParentheses = Texte;
    static const QRegularExpression parentheses(QStringLiteral("\\([^()]*\\)"));
    for (qsizetype avant = -1; avant != horsParentheses.size();) {
        avant = horsParentheses.size();
        horsParentheses.remove(parentheses);
    }
    for (const char* brut : {"Deadlock found", "Lock wait timeout", "Duplicate entry", "Lost connection",
                             "server has gone away", "try restarting transaction", "Can't connect to"})
        if (horsParentheses.contains(QLatin1String(brut), Qt::CaseInsensitive))
            return true;
    return false;
}

// The run of the memory builder on the Jet stand-in binds the workstation's file; on a server it
// binds as the program does, from the dossier's own connection.
class TSynchroPoste : public TSynchroniserEcritureLocale {
public:
    using TSynchroniserEcritureLocale::TSynchroniserEcritureLocale;
    void LierBaseSynchro(TKWEDataBase& Base) override
    {
        if (!qEnvironmentVariable("KWE_ARRET_SCHEMA").isEmpty()) {
            TSynchroniserEcritureLocale::LierBaseSynchro(Base);
            return;
        }
        kwebases::TBaseConstruite::LierBase(Base, Base.DatabaseName(), qEnvironmentVariable("KWE_ARRET_DOSSIER"),
                                            QStringLiteral("DB_D_COMPTA.STRUCT"), kwebases::TMoteurBase::Jet,
                                            qEnvironmentVariable("KWE_ARRET_FICHIER"), QString(), std::nullopt);
    }
};

// Appends a line to the workstation's journal (the amounts of the entries it was told are stored,
// the groups it lettered).
void Noter(const QString& Journal, const QString& Ligne)
{
    QFile f(Journal);
    if (!f.open(QIODevice::Append))
        throw std::runtime_error("journal");
    f.write((Ligne + QLatin1Char('\n')).toUtf8());
}

bool Fini(const QString& Depart) { return QFile::exists(Depart + QStringLiteral(".fin")); }

// Whether a line of a workstation's journal is the amount of an entry it was told is stored (not
// "pret", nor a refusal and when it was said, nor its end).
bool EntreeEnregistree(const QString& Ligne)
{
    bool nombre = false;
    Ligne.toInt(&nombre);
    return nombre;
}

// The lines of a workstation's journal.
QStringList LignesJournal(const QString& Journal)
{
    QFile f(Journal);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                       : QStringList();
}

// Until every workstation has said it is ready (two minutes at the most).
void AttendrePrets(const QStringList& Journaux)
{
    QElapsedTimer prets;
    prets.start();
    while (std::any_of(Journaux.begin(), Journaux.end(), [](const QString& j) { return LignesJournal(j).isEmpty(); })
           && prets.elapsed() < 120000)
        QThread::msleep(5);
}

// One entry of the direct builder (a new builder, or the workstation's one with its worker) or of
// the memory builder, tried again whole while it is refused (the balance held by a rebuild),
// each refusal the person would have been shown told to Refus: 0 once stored, 7 when a refusal
// showed a server's own text, else the step refused for good.
int SaisirEcriturePoste(TRole Role, std::unique_ptr<TGenererEcriture>& Direct, int Montant, kwetest::RepondeurBoites& Boites,
                        const std::function<void(const QString&)>& Refus)
{
    QString derniere;
    // Sixty tries at least, and as long as a server restarted by the test may take to answer
    // again on a loaded machine (a connection waits for the server itself; a statement whose link
    // is cut under it is refused at once).
    QElapsedTimer depuis;
    depuis.start();
    for (int essai = 1; essai <= 60 || depuis.elapsed() < 180000; ++essai) {
        if (essai > 1)
            Refus(derniere);
        const qsizetype boites = Boites.Messages.size();
        try {
            if (Role == TRole::Locale) {
                TGenererEcritureLocale locale(tmgeMonoEcriture);
                locale.SetMethodeErreurEcriture([](TErreurEcriture& e) {
                    if (e == eeSupN)
                        e = eeOk;
                });
                if (const int refus = SaisirEcriture(locale, Montant))
                    return refus;
                // A run that fails shows its error and gives the entry back: synchronised again.
                for (int run = 1; run <= 30; ++run) {
                    const qsizetype avant = Boites.Messages.size();
                    try {
                        locale.Synchroniser(false, locale.Ecriture().ECR_CODE);
                    } catch (const std::exception& e) {
                        derniere = QString::fromUtf8(e.what());
                    }
                    if (Boites.Messages.size() == avant)
                        return 0;
                    for (qsizetype i = avant; i < Boites.Messages.size(); ++i)
                        if (TexteDuServeur(Boites.Messages[i])) {
                            fprintf(stderr, "texte du serveur : %s\n", qPrintable(Boites.Messages[i]));
                            return 7;
                        }
                    Refus(Boites.Messages.mid(avant).join(QLatin1Char(' ')));
                    QThread::msleep(50);
                }
                fprintf(stderr, "synchronisation refusée : %s\n", qPrintable(Boites.Messages.join(QLatin1Char(' '))));
                return 3;
            }
            if (!Direct) {
                Direct = NouveauConstructeur();
                Direct->SetBalanceThreadSecondaire(Role == TRole::DirectTravailleur);
            }
            return SaisirEcriture(*Direct, Montant);
        } catch (const std::exception& e) {
            derniere = QString::fromUtf8(e.what());
        }
        for (qsizetype i = boites; i < Boites.Messages.size(); ++i)
            derniere += QLatin1Char(' ') + Boites.Messages[i];
        if (TexteDuServeur(derniere)) {
            fprintf(stderr, "texte du serveur : %s\n", qPrintable(derniere));
            return 7;
        }
        // A person told stops there (KWE_CONC_ARRET_AU_REFUS): the refusal, when it came.
        if (qEnvironmentVariableIsSet("KWE_CONC_ARRET_AU_REFUS")) {
            Refus(derniere);
            return 8;
        }
        if (Direct) {
            try {
                Direct->Annuler();
            } catch (const std::exception& e) {
                if (TexteDuServeur(QString::fromUtf8(e.what()))) {
                    fprintf(stderr, "texte du serveur : %s\n", e.what());
                    return 7;
                }
                // A builder that cannot cancel is let go: its entry is rolled back with it.
                Direct.reset();
            }
        }
        QThread::msleep(50);
    }
    fprintf(stderr, "échec : %s\n", qPrintable(derniere));
    return 3;
}

// Letters each unlettered supplier line, a group of its own, until the posters are done (a last
// pass then); each group's code noted.
int LettrerPoste(const QString& Depart, const QString& Journal)
{
    for (;;) {
        const bool dernier = Fini(Depart);
        QList<int> lignes;
        {
            auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                          QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE CPT_CODE = \"401100\" AND "
                                                         "(LE_LET IS NULL OR LE_LET = \"\") ORDER BY LE_CODE"));
            for (; !q->Eof(); q->Next())
                lignes << q->Fields()[0]->AsInteger();
        }
        for (const int ligne : lignes) {
            TLettrage l(QStringLiteral("401100"), Currency(), -1, 0);
            TDictionnaireLeCodeDate groupe{{ligne, EncodeDate(2022, 6, 10)}};
            try {
                l.LettrerLignes(groupe, Currency());
            } catch (const std::exception& e) {
                if (TexteDuServeur(QString::fromUtf8(e.what()))) {
                    fprintf(stderr, "texte du serveur : %s\n", e.what());
                    return 7;
                }
                continue;   // another try at the next pass
            }
            Noter(Journal, QString::number(ligne));
        }
        if (dernier)
            return 0;
        QThread::msleep(30);
    }
}

// Rebuilds the balance until the posters are done; at least once.
int ReconstruirePoste(const QString& Depart, kwetest::RepondeurBoites& Boites)
{
    DefinirConstructeurBalancePeriodes(std::make_shared<TConstructeurLignes>());
    int faites = 0;
    QString derniere;
    for (int essai = 0; essai < 400 && (!Fini(Depart) || faites == 0); ++essai) {
        try {
            DataModuleBDDCompta()->CreerBalance();
            ++faites;
        } catch (const std::exception& e) {
            derniere = QString::fromUtf8(e.what()) + QLatin1Char(' ') + Boites.Messages.join(QLatin1Char(' '));
            if (TexteDuServeur(derniere)) {
                fprintf(stderr, "texte du serveur : %s\n", qPrintable(derniere));
                return 7;
            }
        }
        QThread::msleep(30);
    }
    if (faites == 0) {
        fprintf(stderr, "aucune reconstruction : %s\n", qPrintable(derniere));
        return 3;
    }
    return 0;
}

// A workstation of the tables: KWE_CONC_ROLE says what it does, from the moment KWE_CONC_DEPART
// exists; a poster's entries are of KWE_CONC_PREMIER + 0, 1, ... Its journal KWE_CONC_JOURNAL
// gets each amount once the entry is stored (each group's line for the lettering). Exit code 0
// when all went through, 7 when a server's own text reached it.
KWE_PROCESSUS_ENFANT(PosteConcurrent)
{
    try {
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierPostes());
        OuvrirPoste();
        kwetest::RepondeurBoites boites;
        const auto ancienne = DefinirFabriqueSynchroniserEcritureLocale(
            [](const TRemiseSynchroEcritureLocale& R) -> std::unique_ptr<ISynchroniserEcritureLocale> {
                return std::make_unique<TSynchroPoste>(R);
            });
        const auto role = TRole(qEnvironmentVariableIntValue("KWE_CONC_ROLE"));
        // A server the test restarts answers again within this wait, even on a loaded machine
        // (KWE_CONC_ATTENTE_SERVEUR: the program's own).
        bool attenteDonnee = false;
        const int attenteServeur = qEnvironmentVariableIntValue("KWE_CONC_ATTENTE_SERVEUR", &attenteDonnee);
        TTransactionBase::AttenteServeurSecondes = attenteDonnee ? attenteServeur : 120;
        const QString depart = qEnvironmentVariable("KWE_CONC_DEPART");
        const QString journal = qEnvironmentVariable("KWE_CONC_JOURNAL");
        const int premier = qEnvironmentVariableIntValue("KWE_CONC_PREMIER");
        Noter(journal, QStringLiteral("pret"));
        QElapsedTimer attente;
        attente.start();
        while (!QFile::exists(depart))
            if (attente.elapsed() > 120000)
                throw std::runtime_error("no start");
            else
                QThread::msleep(2);
        int code = 0;
        if (role == TRole::Lettrage) {
            code = LettrerPoste(depart, journal);
        } else if (role == TRole::Reconstruction) {
            code = ReconstruirePoste(depart, boites);
        } else {
            std::unique_ptr<TGenererEcriture> direct;
            const int ecritures = qEnvironmentVariableIntValue("KWE_CONC_ECRITURES");
            auto refus = [&](const QString& Message) {
                Noter(journal, QStringLiteral("dit %1").arg(QDateTime::currentMSecsSinceEpoch()));
                Noter(journal, QStringLiteral("refus ") + QString(Message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            };
            for (int i = 0; i < ecritures && code == 0; ++i) {
                const int montant = premier + i;
                code = SaisirEcriturePoste(role, direct, montant, boites, refus);
                if (code == 0)
                    Noter(journal, QString::number(montant));
            }
            // Told, the person leaves the program as it stands (its worker's lots with it: the
            // dossier's mark of movements waiting has them rebuilt at the next opening).
            if (code == 8) {
                Noter(journal, QStringLiteral("fin"));
                std::fflush(nullptr);
                std::_Exit(0);
            }
            // The worker's last lots applied before the workstation goes.
            if (direct && direct->ThreadBalanceCpt())
                direct->ThreadBalanceCpt()->AttendreFin();
            direct.reset();
        }
        DefinirFabriqueSynchroniserEcritureLocale(ancienne);
        return code;
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
}

// What a table's round starts: the workstations' roles; whether one poster is killed at a random
// moment; the entries each poster makes. An entry is refused to the person only while a rebuild
// holds the balance.
struct TCasConcurrent {
    const char* Nom;
    kwebases::TMoteurBase Moteur;
    std::vector<TRole> Roles;
    bool Tuer = false;
    int Ecritures = 3;
};

std::vector<TCasConcurrent> CasConcurrents()
{
    using R = TRole;
    std::vector<TCasConcurrent> cas;
    for (const auto& [moteur, nom] : {std::pair{kwebases::TMoteurBase::Jet, "Jet"}, std::pair{kwebases::TMoteurBase::MariaDB, "MariaDB"}}) {
        const std::vector<TCasConcurrent> table = {
            {"DeuxPostesDirects", moteur, {R::Direct, R::Direct}},
            {"DeuxPostesAvecLeTravailleur", moteur, {R::DirectTravailleur, R::DirectTravailleur}},
            {"DeuxPostesEnMemoire", moteur, {R::Locale, R::Locale}},
            {"TroisPostesDirects", moteur, {R::Direct, R::Direct, R::Direct}},
            {"TroisPostesAvecLeTravailleur", moteur, {R::DirectTravailleur, R::DirectTravailleur, R::DirectTravailleur}},
            {"TroisPostesEnMemoire", moteur, {R::Locale, R::Locale, R::Locale}},
            // One workstation per builder, one of them killed.
            {"TroisPostesDontUnTue", moteur, {R::Direct, R::DirectTravailleur, R::Locale}, true},
            {"LettrageEtReconstructionPendantLaSaisie", moteur, {R::Direct, R::Locale, R::Lettrage, R::Reconstruction}},
            // Enough entries for the workstations to meet on the balance semaphore again and again.
            {"TroisPostesQuaranteEcritures", moteur, {R::Direct, R::DirectTravailleur, R::DirectTravailleur}, false, 40},
        };
        for (TCasConcurrent c : table) {
            static std::vector<std::string> noms;
            noms.push_back(std::string(c.Nom) + "_" + nom);
            c.Nom = noms.back().c_str();
            cas.push_back(std::move(c));
        }
    }
    return cas;
}

void PrintTo(const TCasConcurrent& c, std::ostream* os) { *os << c.Nom; }

class PostesConcurrents : public PostesDossier, public ::testing::WithParamInterface<TCasConcurrent> {};

TEST_P(PostesConcurrents, ChaqueEcritureEntiereUneFoisBalanceEgaleAuxLignesSansTexteDuServeur)
{
    const TCasConcurrent& c = GetParam();
    std::optional<kwetest::TServeurMariaDB> serveurDossier;
    if (c.Moteur == kwebases::TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(serveur);
        serveurDossier = serveur;
    }
    OuvrirBanc(c.Moteur, serveurDossier);
    const QString depart = QDir(FBanc->Racine()).filePath(QStringLiteral("depart"));
    std::vector<std::unique_ptr<QProcess>> postes;
    QStringList journaux;
    std::vector<int> saisissants;
    for (size_t i = 0; i < c.Roles.size(); ++i) {
        journaux << QDir(FBanc->Racine()).filePath(QStringLiteral("journal%1").arg(i));
        if (c.Roles[i] != TRole::Lettrage && c.Roles[i] != TRole::Reconstruction)
            saisissants.push_back(int(i));
        postes.push_back(Demarrer("PosteConcurrent", {{QStringLiteral("KWE_CONC_ROLE"), QString::number(int(c.Roles[i]))},
                                                      {QStringLiteral("KWE_CONC_DEPART"), depart},
                                                      {QStringLiteral("KWE_CONC_JOURNAL"), journaux.back()},
                                                      {QStringLiteral("KWE_CONC_PREMIER"), QString::number(1000 * (int(i) + 1))},
                                                      {QStringLiteral("KWE_CONC_ECRITURES"),
                                                       QString::number(EcrituresParPoste(c.Ecritures))}}));
    }
    // All ready, then all go at once.
    AttendrePrets(journaux);
    kwetest::WriteFile(depart, QByteArray());
    // One poster killed at a random moment of its work.
    int tue = -1;
    if (c.Tuer) {
        tue = saisissants[size_t(QRandomGenerator::global()->bounded(int(saisissants.size())))];
        QThread::msleep(ulong(QRandomGenerator::global()->bounded(100, 1500)));
        if (postes[size_t(tue)]->state() != QProcess::NotRunning) {
            postes[size_t(tue)]->kill();
            // Counted by scripts/postes-arretes-ecriture.sh.
            std::printf("Poste tué : %d\n", tue);
            std::fflush(stdout);
        } else {
            tue = -1;
        }
    }
    for (int i : saisissants)
        Attendre(*postes[size_t(i)]);
    kwetest::WriteFile(depart + QStringLiteral(".fin"), QByteArray());
    for (auto& p : postes)
        Attendre(*p);
    for (size_t i = 0; i < postes.size(); ++i) {
        if (int(i) == tue)
            continue;
        EXPECT_EQ(postes[i]->exitStatus(), QProcess::NormalExit) << i;
        EXPECT_EQ(postes[i]->exitCode(), 0) << "poste " << i << " : " << postes[i]->readAll().toStdString();
    }
    // A workstation killed may owe movements to the balance: the next opening's check.
    if (tue >= 0) {
        DefinirConstructeurBalancePeriodes(std::make_shared<TConstructeurLignes>());
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
        DataModuleBDDCompta()->ReconstruireBalanceDemandee();
        DefinirConstructeurBalancePeriodes(nullptr);
    }

    // Every entry whole, and the balance equal to the lines.
    EXPECT_EQ(EcrituresIncompletes(),
              (QStringList{QStringLiteral("en-têtes sans ligne : 0"), QStringLiteral("lignes sans en-tête : 0")}));
    EXPECT_EQ(TotauxParCompte(true), TotauxParCompte(false));
    // Every entry a workstation was told is stored is there, once; none is there twice.
    QStringList attendus, refus;
    for (int i : saisissants)
        for (const QString& m : LignesJournal(journaux[i]))
            if (m.startsWith(QLatin1String("refus ")))
                refus << QStringLiteral("poste %1 : %2").arg(i).arg(m.mid(6));
            else if (EntreeEnregistree(m))
                attendus << m;
    // No entry is refused to a workstation because others post (a rebuild holding the balance
    // refuses them, as it should).
    if (std::find(c.Roles.begin(), c.Roles.end(), TRole::Reconstruction) == c.Roles.end())
        EXPECT_EQ(refus, QStringList());
    else
        std::printf("Écritures refusées pendant la reconstruction : %d\n", int(refus.size()));
    ExpectChacuneUneFois(attendus);
    // The killed workstation's finished entries aside, they are all there.
    if (tue < 0)
        EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QString::number(attendus.size()));
    // The lettering gave every group a code of its own.
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM (SELECT LE_LET FROM LIGNE_ECRITURE WHERE CPT_CODE = "
                                           "\"401100\" AND LE_LET <> \"\" GROUP BY LE_LET HAVING COUNT(*) > 1) AS T")),
              QStringLiteral("0"));
    // Nothing left held, nothing owed, no rebuild asked for.
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
}

INSTANTIATE_TEST_SUITE_P(Concurrents, PostesConcurrents, ::testing::ValuesIn(CasConcurrents()),
                         [](const ::testing::TestParamInfo<TCasConcurrent>& i) { return std::string(i.param.Nom); });

// ---- The server restarted while workstations post ----

// Three workstations, each posting through the direct builder with its balance worker or without
// it, on one dossier of a private server, which is killed (SIGKILL) or stopped (SIGTERM), by turns,
// at a random moment of each round and started again a moment later.
// Entries refused while the server is down are tried again, as a person would. Afterwards, and
// after another opening: every entry a workstation was told is stored is there once and whole,
// the balance equals the lines account by account, a rebuild was asked for only where movements
// were missing, and no workstation was shown a server's or the client library's own text, nor told
// that the server does not answer (each waits for it, and it comes back within the wait).
void PrintTo(TRole Role, std::ostream* os) { *os << (Role == TRole::Direct ? "Directs" : "AvecLeTravailleur"); }

class PostesServeurRedemarre : public PostesDossier, public ::testing::WithParamInterface<TRole> {};

TEST_P(PostesServeurRedemarre, ChaqueEcritureValideeUneFoisBalanceEgaleAuxLignes)
{
    KWE_EXIGER_MARIADB(serveurDuRun);
    (void)serveurDuRun;
    kwetest::TServeurMariaDBPrive prive(QStringList{});
    QString erreur;
    ASSERT_TRUE(prive.Demarrer(erreur)) << erreur.toStdString();
    const kwetest::TServeurMariaDB& serveur = prive.Serveur();
    OuvrirBanc(kwebases::TMoteurBase::MariaDB, serveur);
    // The workstations reach the private server.
    const QList<std::pair<QString, QString>> liaison = {{QStringLiteral("KWE_MARIADB_HOST"), serveur.Hote},
                                                        {QStringLiteral("KWE_MARIADB_PORT"), QString::number(serveur.Port)},
                                                        {QStringLiteral("KWE_MARIADB_USER"), serveur.Utilisateur},
                                                        {QStringLiteral("KWE_MARIADB_PASSWORD"), serveur.MotDePasse},
                                                        {QStringLiteral("KWE_MARIADB_DATABASE"), serveur.Base}};
    // The module's link, cut with the server, made again at its first use.
    auto relier = [] {
        QElapsedTimer depuis;
        depuis.start();
        for (int essai = 0; essai < 50 || depuis.elapsed() < 180000; ++essai) {
            try {
                KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT COUNT(*) FROM PARAMETRE"));
                return;
            } catch (const std::exception&) {
                QThread::msleep(100);
            }
        }
    };
    constexpr int KTours = 4, KPostes = 3, KEcritures = 10;
    QStringList attendus;
    int refus = 0;
    QStringList injoignable, refusDits;
    for (int tour = 0; tour < KTours; ++tour) {
        SCOPED_TRACE(tour);
        const QString depart = QDir(FBanc->Racine()).filePath(QStringLiteral("depart%1").arg(tour));
        std::vector<std::unique_ptr<QProcess>> postes;
        QStringList journaux;
        for (int i = 0; i < KPostes; ++i) {
            journaux << QDir(FBanc->Racine()).filePath(QStringLiteral("journal%1_%2").arg(tour).arg(i));
            postes.push_back(Demarrer("PosteConcurrent",
                                      QList<std::pair<QString, QString>>{
                                          {QStringLiteral("KWE_CONC_ROLE"), QString::number(int(GetParam()))},
                                          {QStringLiteral("KWE_CONC_DEPART"), depart},
                                          {QStringLiteral("KWE_CONC_JOURNAL"), journaux.back()},
                                          {QStringLiteral("KWE_CONC_PREMIER"), QString::number(10000 * (tour + 1) + 1000 * (i + 1))},
                                          {QStringLiteral("KWE_CONC_ECRITURES"), QString::number(EcrituresParPoste(KEcritures))}}
                                          + liaison));
        }
        AttendrePrets(journaux);
        kwetest::WriteFile(depart, QByteArray());
        // The server killed at a random moment of the round once the workstations post (an entry
        // stored), started again a moment later.
        QElapsedTimer premiere;
        premiere.start();
        auto enregistrees = [&] {
            int n = 0;
            for (const QString& j : journaux)
                for (const QString& m : LignesJournal(j))
                    n += EntreeEnregistree(m);
            return n;
        };
        while (enregistrees() == 0 && premiere.elapsed() < 60000)
            QThread::msleep(5);
        QThread::msleep(ulong(QRandomGenerator::global()->bounded(0, 200)));
        // Killed (a crash, a power cut) or stopped (SIGTERM: the server ends its sessions) by turns.
        const bool arret = tour % 2 == 1;
        if (arret)
            prive.Arreter();
        else
            prive.Tuer();
        std::printf("Serveur %s au tour %d, %d écritures enregistrées\n", arret ? "arrêté" : "tué", tour, enregistrees());
        std::fflush(stdout);
        QThread::msleep(ulong(QRandomGenerator::global()->bounded(200, 1200)));
        ASSERT_TRUE(prive.Redemarrer(erreur)) << erreur.toStdString();
        for (auto& p : postes)
            Attendre(*p);
        for (int i = 0; i < KPostes; ++i) {
            EXPECT_EQ(postes[size_t(i)]->exitStatus(), QProcess::NormalExit) << i;
            EXPECT_EQ(postes[size_t(i)]->exitCode(), 0) << "poste " << i << " : " << postes[size_t(i)]->readAll().toStdString();
            for (const QString& m : LignesJournal(journaux[i]))
                if (m.startsWith(QLatin1String("refus "))) {
                    ++refus;
                    refusDits << m.mid(6);
                    if (m.contains(QStringLiteral("ne répond pas")))
                        injoignable << m;
                } else if (EntreeEnregistree(m)) {
                    attendus << m;
                }
        }
    }
    // Counted by the repeated runs: the restarts met the workstations at work.
    std::printf("Écritures refusées puis reprises pendant les redémarrages : %d\n", refus);
    for (const QString& r : refusDits)
        std::printf("  refus : %s\n", qPrintable(r));
    // The server came back within the workstations' wait: none was told that it does not answer
    // (where each try used to be refused at once, one box a try), nor that a link was lost (the
    // reads read again, the entries written again whole). Only an entry whose codes a server
    // killed gave again to another workstation after its restart is refused (it cannot be written
    // again under the codes its caller holds), in words, nothing of it stored.
    EXPECT_EQ(injoignable, QStringList());
    QStringList autres;
    for (const QString& r : refusDits)
        if (!r.contains(QStringLiteral("un autre poste les a pris entre-temps")))
            autres << r;
    EXPECT_EQ(autres, QStringList());
    relier();
    // The workstations' workers are done: a rebuild asked for only where movements are missing.
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
    const bool marque = ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")) == QLatin1String("O");
    if (marque)
        EXPECT_NE(TotauxParCompte(true), TotauxParCompte(false)) << "a rebuild asked for with nothing missing";
    // Another opening: its check rebuilds the balance when asked to.
    DefinirConstructeurBalancePeriodes(std::make_shared<TConstructeurLignes>());
    DataModuleBDDCompta()->ReconstruireBalanceDemandee();
    DefinirConstructeurBalancePeriodes(nullptr);
    EXPECT_EQ(EcrituresIncompletes(),
              (QStringList{QStringLiteral("en-têtes sans ligne : 0"), QStringLiteral("lignes sans en-tête : 0")}));
    EXPECT_EQ(TotauxParCompte(true), TotauxParCompte(false));
    ExpectChacuneUneFois(attendus);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QString::number(attendus.size()));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
}

INSTANTIATE_TEST_SUITE_P(Redemarrages, PostesServeurRedemarre, ::testing::Values(TRole::DirectTravailleur, TRole::Direct),
                         [](const ::testing::TestParamInfo<TRole>& i) {
                             return i.param == TRole::Direct ? std::string("Directs") : std::string("AvecLeTravailleur");
                         });


// ---- The server frozen while workstations post ----

// Three workstations posting through the direct builder with its balance worker, on one dossier of
// a private server that is frozen by its process id (SIGSTOP: to the workstations, a server that
// hangs, or a network that drops every packet) 30-150 ms or 0.3-2.5 s after they start (drawn at
// random; KWE_GEL_MOMENT=depart or encours chooses).
// Frozen for good (the workstations' wait for the server: 10 s here, KWE_GEL_ATTENTE_SECONDES=30
// the program's own in the repeated runs): each workstation at work is told, in the program's
// words, within that wait and what follows it, never held inside a statement; it then stops there,
// as a person would. Frozen for a while (KWE_GEL_SECONDES, 5 by default; the workstations waiting
// up to 120 s): nobody is told anything. Once the server goes on, and after another opening: every
// entry a workstation was told is stored is there once and whole, no header without its lines, the
// balance equal to the lines account by account. How long each workstation took to be told is
// printed (scripts/stress-serveur-gele.sh gathers the figures).
struct TCasPostesGel {
    std::string Nom;
    bool PourDeBon;
};
KWE_CAS_NOMME(TCasPostesGel, Nom)

class PostesServeurGele : public PostesDossier, public ::testing::WithParamInterface<TCasPostesGel> {};

TEST_P(PostesServeurGele, ChacunDitOuRienDitEcrituresEntieresBalanceEgaleAuxLignes)
{
    KWE_EXIGER_MARIADB(serveurDuRun);
    (void)serveurDuRun;
    const TCasPostesGel& c = GetParam();
    kwetest::TServeurMariaDBPrive prive(QStringList{});
    QString erreur;
    ASSERT_TRUE(prive.Demarrer(erreur)) << erreur.toStdString();
    const kwetest::TServeurMariaDB& serveur = prive.Serveur();
    OuvrirBanc(kwebases::TMoteurBase::MariaDB, serveur);
    bool dureeDonnee = false, attenteDonnee = false;
    const int gelSecondes = qEnvironmentVariableIntValue("KWE_GEL_SECONDES", &dureeDonnee);
    const int attenteSecondes = qEnvironmentVariableIntValue("KWE_GEL_ATTENTE_SECONDES", &attenteDonnee);
    // Enough entries for the workstations to be at work when the server freezes (told, they stop).
    const int KEcritures = c.PourDeBon ? 300 : 80;
    QList<std::pair<QString, QString>> env = {{QStringLiteral("KWE_MARIADB_HOST"), serveur.Hote},
                                              {QStringLiteral("KWE_MARIADB_PORT"), QString::number(serveur.Port)},
                                              {QStringLiteral("KWE_MARIADB_USER"), serveur.Utilisateur},
                                              {QStringLiteral("KWE_MARIADB_PASSWORD"), serveur.MotDePasse},
                                              {QStringLiteral("KWE_MARIADB_DATABASE"), serveur.Base},
                                              {QStringLiteral("KWE_CONC_ROLE"), QString::number(int(TRole::DirectTravailleur))},
                                              {QStringLiteral("KWE_CONC_ECRITURES"), QString::number(EcrituresParPoste(KEcritures))}};
    if (c.PourDeBon)
        env += QList<std::pair<QString, QString>>{
            {QStringLiteral("KWE_CONC_ARRET_AU_REFUS"), QStringLiteral("1")},
            {QStringLiteral("KWE_CONC_ATTENTE_SERVEUR"), QString::number(attenteDonnee && attenteSecondes > 0 ? attenteSecondes : 10)}};
    constexpr int KPostes = 3;
    const QString depart = QDir(FBanc->Racine()).filePath(QStringLiteral("depart"));
    std::vector<std::unique_ptr<QProcess>> postes;
    QStringList journaux;
    for (int i = 0; i < KPostes; ++i) {
        journaux << QDir(FBanc->Racine()).filePath(QStringLiteral("journal%1").arg(i));
        postes.push_back(Demarrer("PosteConcurrent",
                                  env + QList<std::pair<QString, QString>>{
                                            {QStringLiteral("KWE_CONC_DEPART"), depart},
                                            {QStringLiteral("KWE_CONC_JOURNAL"), journaux.back()},
                                            {QStringLiteral("KWE_CONC_PREMIER"), QString::number(1000 * (i + 1))}}));
    }
    AttendrePrets(journaux);
    kwetest::WriteFile(depart, QByteArray());
    const QString moment = qEnvironmentVariable("KWE_GEL_MOMENT");
    const bool auDepart = moment == QLatin1String("depart") || (moment != QLatin1String("encours") && QRandomGenerator::global()->bounded(2) == 0);
    QThread::msleep(ulong(auDepart ? QRandomGenerator::global()->bounded(30, 151) : QRandomGenerator::global()->bounded(300, 2501)));
    prive.Geler();
    std::printf("Serveur gelé %s\n", auDepart ? "au départ" : "en cours");
    const qint64 gel = QDateTime::currentMSecsSinceEpoch();
    // Each workstation done with its entries, or told (frozen for good); the server let go on
    // once they all are (five minutes at most), or after the case's freeze.
    const auto lignes = [&](int i) { return LignesJournal(journaux[i]); };
    // Done: told (and gone), or all its entries stored (its worker's last lots may wait for the
    // server: the workstation is not at work any more).
    const auto termine = [&](int i) {
        const QStringList l = lignes(i);
        return postes[size_t(i)]->state() == QProcess::NotRunning || l.contains(QStringLiteral("fin"))
               || std::count_if(l.begin(), l.end(), [](const QString& m) { return EntreeEnregistree(m); }) >= EcrituresParPoste(KEcritures);
    };
    QElapsedTimer depuisGel;
    depuisGel.start();
    if (c.PourDeBon) {
        while (depuisGel.elapsed() < 300000) {
            bool tous = true;
            for (int i = 0; i < KPostes; ++i)
                tous = tous && termine(i);
            if (tous)
                break;
            QThread::msleep(100);
        }
    } else {
        QThread::msleep(ulong(1000 * (dureeDonnee && gelSecondes > 0 ? gelSecondes : 5)));
    }
    prive.Reprendre();
    for (auto& p : postes)
        Attendre(*p);
    QStringList attendus, refus;
    qint64 plusLong = -1;
    for (int i = 0; i < KPostes; ++i) {
        EXPECT_EQ(postes[size_t(i)]->exitStatus(), QProcess::NormalExit) << i;
        EXPECT_EQ(postes[size_t(i)]->exitCode(), 0) << "poste " << i << " : " << postes[size_t(i)]->readAll().toStdString();
        qint64 dit = -1;
        for (const QString& m : lignes(i)) {
            if (m.startsWith(QLatin1String("dit ")))
                dit = m.mid(4).toLongLong();
            else if (m.startsWith(QLatin1String("refus ")))
                refus << QStringLiteral("poste %1 : %2").arg(i).arg(m.mid(6));
            else if (EntreeEnregistree(m))
                attendus << m;
        }
        if (dit >= 0) {
            plusLong = std::max(plusLong, dit - gel);
            std::printf("Poste %d dit %lld ms après le gel\n", i, static_cast<long long>(dit - gel));
        }
    }
    std::fflush(stdout);
    if (c.PourDeBon) {
        // Told in the program's words (a server's own text fails the workstation above), within the
        // wait and what follows it: a workstation held inside a statement would be told nothing.
        for (const QString& r : refus)
            EXPECT_FALSE(r.trimmed().endsWith(QLatin1Char(':'))) << r.toStdString();
        // All were at work (far from their last entry): each was told.
        EXPECT_EQ(refus.size(), KPostes) << refus.join(QLatin1Char('\n')).toStdString();
        EXPECT_LT(plusLong, 150000);
    } else {
        // The server went on within the wait: nobody was told anything.
        EXPECT_EQ(refus, QStringList());
        EXPECT_EQ(attendus.size(), KPostes * EcrituresParPoste(KEcritures));
    }
    // The module's link, frozen with the server, made again.
    {
        QElapsedTimer depuis;
        depuis.start();
        for (bool lie = false; !lie && depuis.elapsed() < 180000;) {
            try {
                KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT COUNT(*) FROM PARAMETRE"));
                lie = true;
            } catch (const std::exception&) {
                QThread::msleep(200);
            }
        }
    }
    // Another opening: its check rebuilds the balance when a workstation left movements waiting.
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
    DefinirConstructeurBalancePeriodes(std::make_shared<TConstructeurLignes>());
    DataModuleBDDCompta()->ReconstruireBalanceDemandee();
    DefinirConstructeurBalancePeriodes(nullptr);
    EXPECT_EQ(EcrituresIncompletes(),
              (QStringList{QStringLiteral("en-têtes sans ligne : 0"), QStringLiteral("lignes sans en-tête : 0")}));
    // An account no stored line moves may have no balance row at all.
    const auto sansLigneANul = [](QStringList Totaux) {
        return Totaux.replaceInStrings(QStringLiteral("<aucune ligne>"), KWEValSQL::Monnaie(Currency()) + QLatin1Char('/')
                                                                             + KWEValSQL::Monnaie(Currency()));
    };
    EXPECT_EQ(sansLigneANul(TotauxParCompte(true)), sansLigneANul(TotauxParCompte(false)));
    ExpectChacuneUneFois(attendus);
    if (!c.PourDeBon)
        EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QString::number(attendus.size()));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
}

INSTANTIATE_TEST_SUITE_P(Gels, PostesServeurGele,
                         ::testing::Values(TCasPostesGel{"PourDeBon", true}, TCasPostesGel{"PuisRepris", false}),
                         kwetest::NomDuCas());

}   // namespace postes_arretes_ecriture
