// Workstations stopped in the middle of an entry or of a take of the balance semaphore: a second
// real process bound to this one's dossier (the Jet stand-in's file, or a schema of the private
// MariaDB) posts its entries with the direct builder, rebuilds the balance, or leaves an entry
// it did not validate, and ends with SIGKILL at a named point. A third process then posts an
// entry and rebuilds the balance: it must not be held back by anything the dead one left. In every
// case the dossier's entries are whole or absent, and the balance equals the lines, account by
// account. scripts/postes-arretes-ecriture.sh repeats the table.
#include "BancGenererEcriture.h"
#include "ConstructeurLignes.h"
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_ThreadBalanceCpt.h"
#include "common/D_BDDCommun.h"
#include "common/U_Semaphore.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <cstdio>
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

TErreurEcriture AjouterLigneSaisie(TGenererEcriture& G, const char* Compte, Currency Debit, Currency Credit)
{
    return G._AjouterLigne(10, QStringLiteral("P1"), QString(), QStringLiteral("Saisie"), Debit, Credit,
                           QString::fromLatin1(Compte), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                           QString(), QString(), false, Currency(), QString(), QString());
}

// One entry of June 2022 on OD: 607000 debited Montant, 445660 a fifth of it, 401100 credited the
// whole; Point is told "EnTete" once the header is written and "Ligne<k>" once the k-th line is.
// 0 once validated, else the step refused: 4 the header, 5 a line, 6 the validation.
int SaisirEcriture(TGenererEcriture& G, int Montant, const std::function<void(const QString&)>& Point = {})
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
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcrEtReconstruction());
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
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcrEtReconstruction());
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

class PostesArretesEcriture : public ::testing::TestWithParam<TCasPoste> {
protected:
    void OuvrirBanc(std::optional<kwetest::TServeurMariaDB> Serveur)
    {
        FBanc.emplace(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcrEtReconstruction(), GetParam().Moteur,
                      std::move(Serveur));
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
    // Starts a process of this binary running Corps on this dossier; its end waited for.
    std::unique_ptr<QProcess> Lancer(const char* Corps, const QList<std::pair<QString, QString>>& Autres = {})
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
        if (!p->waitForFinished(300000))
            p->kill();
        p->waitForFinished(10000);
        return p;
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
    std::optional<TBancCompta> FBanc;
};

TEST_P(PostesArretesEcriture, EcrituresEntieresBalanceEgaleAuxLignesPostesSuivantsLibres)
{
    const TCasPoste& c = GetParam();
    std::optional<kwetest::TServeurMariaDB> serveurDossier;
    if (c.Moteur == kwebases::TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(serveur);
        serveurDossier = serveur;
    }
    OuvrirBanc(serveurDossier);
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

}   // namespace postes_arretes_ecriture
