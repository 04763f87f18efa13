// Workstations saving accounts in the account window at the same time, each a real process with
// commons of its own, on one dossier (the Jet stand-in's file, or a schema of the private MariaDB)
// published to an online copy: three of them save the same account, or one account each, all
// typing before any of them confirms; then the same with a third one, on an account of its own,
// killed at a named point of its save (before its block's commit, once committed before the
// online copy, inside the online copy's transaction). Afterwards every save a workstation was told is stored is the account's
// row or was followed by another stored save of that account, no label is stored that no save
// stored, the copy owes the killed save once committed and nothing else, and once what it owes
// is sent it holds the dossier's accounts row by row.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/ui/DBCtrls.h"
#include "tests/accounting/BancModifCompte.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

// A namespace of its own: the test files are compiled sixteen to a unit.
namespace modif_compte_postes {

using namespace kwecompta;
using namespace kwemodifcompte;
using kwebases::TMoteurBase;
using TEtape = TFormModifCompte::TEtapeEnregistrement;

QString NomEtape(TEtape E)
{
    switch (E) {
    case TEtape::EntreLesEcritures:
        return QStringLiteral("EntreLesEcritures");
    case TEtape::AvantValidation:
        return QStringLiteral("AvantValidation");
    case TEtape::Valide:
        return QStringLiteral("Valide");
    case TEtape::DansLaCopieEnLigne:
        return QStringLiteral("DansLaCopieEnLigne");
    }
    return QString();
}

// The module's dossier base bound to the first process's (its Jet file or its schema), and its
// online copy to the first process's copy.
void LierPoste()
{
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    const QString schema = qEnvironmentVariable("KWE_POSTE_SCHEMA");
    const auto serveur = kwetest::ServeurMariaDB();
    if (!serveur)
        throw std::runtime_error("no MariaDB server");
    kwebases::TBaseConstruite::LierBase(*m->DatabaseD_COMPTA(), QStringLiteral("DB_D_COMPTA"), qEnvironmentVariable("KWE_POSTE_DOSSIER"),
                                        QStringLiteral("DB_D_COMPTA.STRUCT"), schema.isEmpty() ? TMoteurBase::Jet : TMoteurBase::MariaDB,
                                        qEnvironmentVariable("KWE_POSTE_FICHIER"), schema, serveur);
    m->TablePARAMETRE()->SetTableName(QStringLiteral("PARAMETRE"));
    for (TKWETable* t : {m->TablePARAMETRE(), m->TableCOMPTE(), m->TableBALANCE(), m->TableBALANCEBrute(), m->TableCOMPTE_DEREVISE(),
                         m->TableCYCLE_VAL_SURV()})
        t->Open();
    kwebases::TBaseConstruite::LierBase(*m->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"),
                                        qEnvironmentVariable("KWE_POSTE_RACINE"), DescriptionCopieComptes(true).FichierStructure(),
                                        TMoteurBase::MariaDB, QString(), qEnvironmentVariable("KWE_POSTE_COPIE"), serveur);
}

// A workstation: once the file KWE_POSTE_DEPART exists, saves account KWE_POSTE_COMPTE twice
// with the labels "<KWE_POSTE_NOM>-1" and "-2", typed, then confirmed a moment later (so that the
// other workstations have typed theirs too); writes "STOCKE <label>" or "REFUSE <label>" for each
// save; ends its process with SIGKILL at the step KWE_POSTE_ARRET of its first save.
KWE_PROCESSUS_ENFANT(PosteEnregistreCompte)
{
    const QString arret = qEnvironmentVariable("KWE_POSTE_ARRET");
    try {
        BancModifCompte b(DossierModif(), TMoteurBase::Jet, std::nullopt, LierPoste);
        InitialiserTourEcritureDossier();
        kwetest::RepondeurBoites boites;
        TFormModifCompte::CrochetEnregistrement = [arret](TEtape E) {
            if (!arret.isEmpty() && NomEtape(E) == arret)
                ::raise(SIGKILL);
        };
        const QString compte = qEnvironmentVariable("KWE_POSTE_COMPTE");
        const QString nom = qEnvironmentVariable("KWE_POSTE_NOM");
        printf("PRET\n");
        fflush(stdout);
        QDeadlineTimer depart(120000);
        while (!QFile::exists(qEnvironmentVariable("KWE_POSTE_DEPART")) && !depart.hasExpired())
            QThread::msleep(20);
        for (int k = 1; k <= 2; ++k) {
            const QString libelle = QStringLiteral("%1-%2").arg(nom).arg(k);
            b.Comptes.Refresh();
            const bool stocke = b.Executer(compte, false, [&](TFormModifCompte& f) {
                f.DBEditCPT_LIB->SaisirTexte(libelle);
                QTest::qWait(400);
                QTest::mouseClick(f.BitBtnOk, Qt::LeftButton);
            });
            // A refusal with what the boxes said.
            printf("%s %s%s\n", stocke ? "STOCKE" : "REFUSE", qPrintable(libelle),
                   stocke ? "" : qPrintable(QLatin1Char(' ') + boites.Messages.join(QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char(' '))));
            boites.Messages.clear();
            fflush(stdout);
        }
        TFormModifCompte::CrochetEnregistrement = {};
        TerminerTourEcritureDossier();
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
    return arret.isEmpty() ? 0 : 2;   // 2: the step was never reached
}

struct TCasPostes {
    const char* Nom;
    TMoteurBase Moteur;
    bool MemeCompte;   // the three save the same account; else one account each
    const char* Arret; // the step at which the third workstation is killed; none when empty
};
KWE_CAS_NOMME(TCasPostes, Nom)

class ModifComptePostes : public ::testing::TestWithParam<TCasPostes> {};

TEST_P(ModifComptePostes, ChaqueEnregistrementDitStockeEstStockeEtLaCopieSuit)
{
    const TCasPostes& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    const bool tue = QByteArray(c.Arret).size() > 0;
    const bool valideAvantLArret = tue && QByteArray(c.Arret) != "AvantValidation";
    BancModifCompte b(DossierModif(), c.Moteur, c.Moteur == TMoteurBase::MariaDB ? std::optional(serveur) : std::nullopt);
    kwebases::TBaseConstruite copie(DescriptionCopieComptes(true), TMoteurBase::MariaDB, b.FBanc.Racine(), serveur);
    // The copy holds the dossier's accounts as they are.
    const QStringList comptes{QStringLiteral("601000"), QStringLiteral("706000"), QStringLiteral("512000")};
    const auto libelle = [&](const QString& Compte) {
        return b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"%1\"").arg(Compte));
    };
    std::map<QString, QString> origine;
    for (const QString& compte : comptes) {
        origine[compte] = libelle(compte);
        copie.Brut(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB) VALUES ('%1', '%2')").arg(compte, origine[compte]));
    }
    const QString depart = QDir(b.FBanc.Racine()).filePath(QStringLiteral("depart"));
    // The killed workstation saves an account of its own, so that it reaches its step.
    const auto compteDe = [&](int i) { return c.MemeCompte && !(tue && i == 2) ? comptes[0] : comptes[i]; };
    const auto seul = [&](const QString& Compte) {
        int n = 0;
        for (int i = 0; i < 3; ++i)
            n += compteDe(i) == Compte;
        return n == 1;
    };

    std::unique_ptr<QProcess> postes[3];
    for (int i = 0; i < 3; ++i) {
        auto& p = postes[i];
        p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("PosteEnregistreCompte"));
        env.insert(QStringLiteral("KWE_POSTE_DOSSIER"), b.FBanc.DossierCompta());
        env.insert(QStringLiteral("KWE_POSTE_FICHIER"), b.FBanc.BaseDossier().Fichier());
        env.insert(QStringLiteral("KWE_POSTE_SCHEMA"), b.FBanc.BaseDossier().Schema());
        env.insert(QStringLiteral("KWE_POSTE_RACINE"), b.FBanc.Racine());
        env.insert(QStringLiteral("KWE_POSTE_COPIE"), copie.Schema());
        env.insert(QStringLiteral("KWE_POSTE_DEPART"), depart);
        env.insert(QStringLiteral("KWE_POSTE_COMPTE"), compteDe(i));
        env.insert(QStringLiteral("KWE_POSTE_NOM"), QStringLiteral("P%1").arg(i + 1));
        env.insert(QStringLiteral("KWE_POSTE_ARRET"), i == 2 ? QString::fromLatin1(c.Arret) : QString());
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {});
    }
    // All three ready before any of them opens its window.
    QByteArray sorties[3];
    QDeadlineTimer pret(180000);
    for (int i = 0; i < 3; ++i) {
        while (!sorties[i].contains("PRET\n") && !pret.hasExpired() && postes[i]->state() != QProcess::NotRunning) {
            postes[i]->waitForReadyRead(200);
            sorties[i] += postes[i]->readAllStandardOutput();
        }
        ASSERT_TRUE(sorties[i].contains("PRET\n")) << postes[i]->readAllStandardError().toStdString();
    }
    kwetest::WriteFile(depart, "go");
    for (int i = 0; i < 3; ++i) {
        const bool fini = postes[i]->waitForFinished(240000);
        if (!fini)
            postes[i]->kill();
        ASSERT_TRUE(fini);
        sorties[i] += postes[i]->readAllStandardOutput();
        const std::string erreurs = postes[i]->readAllStandardError().toStdString();
        if (i == 2 && tue)
            EXPECT_EQ(postes[i]->exitStatus(), QProcess::CrashExit) << erreurs;
        else
            EXPECT_EQ(postes[i]->exitCode(), 0) << erreurs;
    }

    // What each workstation was told, account by account.
    std::map<QString, std::set<QString>> stockes, possibles;
    int dits = 0;
    for (int i = 0; i < 3; ++i)
        for (const QByteArray& ligne : sorties[i].split('\n')) {
            const QString l = QString::fromUtf8(ligne);
            if (l.startsWith(QStringLiteral("STOCKE "))) {
                stockes[compteDe(i)].insert(l.mid(7));
                ++dits;
            }
        }
    EXPECT_GT(dits, 0);
    if (valideAvantLArret)
        possibles[compteDe(2)].insert(QStringLiteral("P3-1"));
    for (const QString& compte : comptes) {
        SCOPED_TRACE(compte.toStdString());
        const QString stocke = libelle(compte);
        // Stored whole: the row is there once, with a label a save stored.
        EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM COMPTE WHERE CPT_CODE = \"%1\"").arg(compte)), QStringLiteral("1"));
        const bool change = !stockes[compte].empty() || !possibles[compte].empty();
        if (!change)
            EXPECT_EQ(stocke, origine[compte]);
        else
            EXPECT_TRUE(stockes[compte].count(stocke) || possibles[compte].count(stocke)) << stocke.toStdString();
        // A workstation alone on its account: both its saves are stored, the last one is the
        // row; killed, the row is its first save once committed, else the account as it was.
        if (seul(compte) && (!tue || compte != compteDe(2))) {
            EXPECT_EQ(stockes[compte].size(), 2u) << (sorties[0] + sorties[1] + sorties[2]).toStdString();
            EXPECT_EQ(stocke, stockes[compte].empty() ? QString() : *stockes[compte].rbegin());
        } else if (seul(compte))
            EXPECT_EQ(stocke, valideAvantLArret ? QStringLiteral("P3-1") : origine[compte]);
    }
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM COMPTE")), QStringLiteral("8"));
    // The copy owes the save stopped once committed, and nothing else; once sent, it holds the
    // dossier's accounts row by row.
    const QString marques = QStringLiteral("SELECT COUNT(*) FROM COMPTE_WEB_DU WHERE CWD_CODE = \"%1\"");
    for (const QString& compte : comptes) {
        const bool due = valideAvantLArret && compte == compteDe(2);
        if (!due)
            EXPECT_EQ(b.Valeur(marques.arg(compte)), QStringLiteral("0")) << compte.toStdString();
        else
            EXPECT_EQ(b.Valeur(marques.arg(compte)), QStringLiteral("1")) << compte.toStdString();
    }
    copie.Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    {
        kwetest::RepondeurBoites boites;
        EXPECT_TRUE(EnvoyerComptesWebDus());
        EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM COMPTE_WEB_DU")), QStringLiteral("0"));
    for (const QString& compte : comptes) {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                      QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '%1'").arg(compte));
        EXPECT_EQ(q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString(), libelle(compte)) << compte.toStdString();
    }
    DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
}

INSTANTIATE_TEST_SUITE_P(
    Postes, ModifComptePostes,
    ::testing::Values(TCasPostes{"Jet_MemeCompte", TMoteurBase::Jet, true, ""},
                      TCasPostes{"Jet_UnCompteChacun", TMoteurBase::Jet, false, ""},
                      TCasPostes{"MariaDB_MemeCompte", TMoteurBase::MariaDB, true, ""},
                      TCasPostes{"MariaDB_UnCompteChacun", TMoteurBase::MariaDB, false, ""},
                      TCasPostes{"Jet_TueAvantValidation", TMoteurBase::Jet, false, "AvantValidation"},
                      TCasPostes{"Jet_TueApresValidation", TMoteurBase::Jet, false, "Valide"},
                      TCasPostes{"Jet_TueDansLaCopie", TMoteurBase::Jet, true, "DansLaCopieEnLigne"},
                      TCasPostes{"MariaDB_TueAvantValidation", TMoteurBase::MariaDB, true, "AvantValidation"},
                      TCasPostes{"MariaDB_TueApresValidation", TMoteurBase::MariaDB, false, "Valide"},
                      TCasPostes{"MariaDB_TueDansLaCopie", TMoteurBase::MariaDB, false, "DansLaCopieEnLigne"}),
    kwetest::NomDuCas());

}   // namespace modif_compte_postes
