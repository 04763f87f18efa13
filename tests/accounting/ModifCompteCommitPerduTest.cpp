// The account window's save on a dossier of the private MariaDB whose COMMIT reply is lost: the
// COMMIT run and the link then cut before its reply (the save stored), the session killed just
// before it (nothing stored), or the server out of reach afterwards for longer than the program
// waits. A stored creation, renumbering or modification is reported saved, stored once; one not
// stored is written again whole and saved; one whose outcome could not be found out is told in our
// words, the window kept open on what was typed, and the next OK, the server back, settles it
// and saves once. scripts/compte-commit-perdu.sh repeats them.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_TransactionBase.h"
#include "platform/db/Field.h"
#include "platform/ui/DBCtrls.h"
#include "tests/accounting/BancModifCompte.h"
#include "tests/fixtures/AttenteServeur.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <mysql.h>
#include <sys/socket.h>

// A namespace of its own: the test files are compiled sixteen to a unit.
namespace modif_compte_commit_perdu {

using namespace kwemodifcompte;

enum class TSauvegarde { Creation, Renumerotation, Modification };

enum class TCoupure {
    CommitPuisLiaisonCoupee,   // the COMMIT runs, then the link is cut before its reply: stored
    SessionTueeAvantCommit,    // KILL from a second connection just before: nothing committed
};

struct TCasCommitPerdu {
    const char* Nom;
    TSauvegarde Sauvegarde;
    TCoupure Coupure;
    bool Publie;        // the dossier's online copy connected
    bool Injoignable;   // the server out of reach afterwards, for longer than the program waits
};
KWE_CAS_NOMME(TCasCommitPerdu, Nom)

class CommitPerduCompte : public ::testing::TestWithParam<TCasCommitPerdu> {
protected:
    QString Journal() const
    {
        QFile f(KWELog::ObtenirNomFichierErreurEnCours());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
    QTemporaryDir FLog;
};

// The window opened on the account, a label typed (and the number changed for a renumbering), OK
// clicked while the first COMMIT of the dossier's connection loses its reply as the case says.
TEST_P(CommitPerduCompte, EnregistreUneFoisEtDitEnregistre)
{
    const TCasCommitPerdu& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    BancModifCompte b(DossierModif(), kwebases::TMoteurBase::MariaDB, serveur);
    ASSERT_TRUE(FLog.isValid());
    ASSERT_TRUE(KWELog::CreerFichierLog(FLog.path(), QStringLiteral("compte-commit-perdu.rpt")));
    std::optional<kwebases::TBaseConstruite> copie;
    if (c.Publie) {
        copie.emplace(DescriptionCopieComptes(true), kwebases::TMoteurBase::MariaDB, b.FBanc.Racine(), serveur);
        copie->Brut(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB) VALUES ('401300', 'Fournisseur brouillard')"));
        copie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    }
    const auto fermerCopie = qScopeGuard([&] {
        if (copie)
            DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
    });
    const bool nouveau = c.Sauvegarde == TSauvegarde::Creation;
    const QString ouvert = nouveau ? QStringLiteral("C0042") : QStringLiteral("401300");
    const QString numero = c.Sauvegarde == TSauvegarde::Renumerotation ? QStringLiteral("401200") : ouvert;
    const QString libelle = QStringLiteral("Sauvé malgré la réponse perdue");
    const bool injoignable = c.Injoignable;
    // The short bound while the outcome is looked for; the program's own afterwards.
    std::optional<kwetest::TAttenteServeurBornee> attenteServeur(std::in_place, 1);

    // The first COMMIT of the dossier's connection only (the online copy's are its own).
    auto* moteur = dynamic_cast<TKWEMoteurMySQL*>(DataModuleBDDCompta()->DatabaseD_COMPTA()->Moteur());
    ASSERT_NE(moteur, nullptr);
    TMySQLConnexion* dossier = moteur->MySQLDataBase().get();
    bool coupe = false;
    int port = 0;
    const auto sansCrochet = qScopeGuard([] { TTransactionBase::AvantCommitServeur = nullptr; });
    kwetest::RepondeurBoites boites;
    bool resteOuverte = false;
    const bool enregistre = b.Executer(ouvert, nouveau, [&](TFormModifCompte& f) {
        f.DBEditCPT_LIB->selectAll();
        f.DBEditCPT_LIB->SaisirTexte(libelle);
        if (c.Sauvegarde == TSauvegarde::Renumerotation)
            f.EditCompte->setText(numero);
        TTransactionBase::AvantCommitServeur = [&](TMySQLConnexion& Connexion) {
            if (coupe || &Connexion != dossier)
                return;
            coupe = true;
            port = Connexion.Port;
            MYSQL* m = Connexion.Handle();
            if (c.Coupure == TCoupure::SessionTueeAvantCommit) {
                TMySQLConnexion autre;
                autre.Hote = serveur.Hote;
                autre.Port = serveur.Port;
                autre.Utilisateur = serveur.Utilisateur;
                autre.MotDePasse = serveur.MotDePasse;
                autre.Executer(QStringLiteral("KILL %1").arg(mysql_thread_id(m)));
            } else {
                // Committed on the server; the link then cut both ways, so that nothing of the
                // program's COMMIT comes back.
                ASSERT_EQ(mysql_real_query(m, "COMMIT", 6), 0) << mysql_error(m);
                ::shutdown(mysql_get_socket(m), SHUT_RDWR);
            }
            // A port nobody listens on: the link cannot be made again.
            if (injoignable)
                Connexion.Port = 1;
        };
        QTest::mouseClick(f.BitBtnOk, Qt::LeftButton);
        TTransactionBase::AvantCommitServeur = nullptr;
        attenteServeur.reset();
        if (!injoignable) {
            resteOuverte = f.isVisible();
            return;
        }
        // One box in our words, naming the server and saying where to look; the window left on
        // what was typed.
        dossier->Port = port;
        ASSERT_EQ(boites.Messages.size(), 1) << boites.Messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(boites.Messages[0].contains(QStringLiteral("n'a pas pu être joint"))
                    && boites.Messages[0].contains(b.FBanc.BaseDossier().Schema())
                    && boites.Messages[0].contains(QStringLiteral("cherchez le compte \"%1\" dans le plan comptable").arg(numero)))
            << boites.Messages[0].toStdString();
        EXPECT_FALSE(boites.Messages[0].contains(QStringLiteral("Lost connection"))) << boites.Messages[0].toStdString();
        ASSERT_TRUE(f.isVisible());
        EXPECT_EQ(f.DBEditCPT_LIB->text(), libelle);
        // The server back: OK again finds out what became of the first save, and saves once.
        boites.Messages.clear();
        QTest::mouseClick(f.BitBtnOk, Qt::LeftButton);
        resteOuverte = f.isVisible();
    });
    ASSERT_TRUE(coupe);
    const QString compte = QStringLiteral("SELECT %1 FROM COMPTE WHERE CPT_CODE = \"%2\"");
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(enregistre);
    EXPECT_FALSE(resteOuverte);
    // The log says how the outcome was found: written again whole, or found stored (at once, or
    // by the next OK).
    EXPECT_TRUE(Journal().contains(c.Coupure == TCoupure::SessionTueeAvantCommit ? QStringLiteral("de nouveau en entier")
                                   : injoignable                                   ? QStringLiteral("la validation pr")
                                                                                  : QStringLiteral("sa validation ayant")))
        << Journal().toStdString();
    // Stored once, under the number typed, with the label typed.
    EXPECT_EQ(b.Valeur(compte.arg(QStringLiteral("COUNT(*)"), numero)), QStringLiteral("1"));
    EXPECT_EQ(b.Valeur(compte.arg(QStringLiteral("CPT_LIB"), numero)).trimmed(), libelle);
    if (c.Sauvegarde == TSauvegarde::Renumerotation)
        EXPECT_EQ(b.Valeur(compte.arg(QStringLiteral("COUNT(*)"), ouvert)), QStringLiteral("0"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM COMPTE")), nouveau ? QStringLiteral("9") : QStringLiteral("8"));
    // The creation's category written in the same block.
    if (nouveau)
        EXPECT_EQ(b.Valeur(compte.arg(QStringLiteral("CPT_CATEG"), numero)).trimmed(), QStringLiteral("C"));
    // No mark left: the copy, when there is one, holds the change.
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM COMPTE_WEB_DU")), QStringLiteral("0"));
    if (copie) {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                      QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '%1'").arg(numero));
        EXPECT_EQ(q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString(), libelle);
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommitPerdu, CommitPerduCompte,
    ::testing::Values(
        TCasCommitPerdu{"Creation", TSauvegarde::Creation, TCoupure::CommitPuisLiaisonCoupee, false, false},
        TCasCommitPerdu{"Renumerotation", TSauvegarde::Renumerotation, TCoupure::CommitPuisLiaisonCoupee, false, false},
        TCasCommitPerdu{"Modification", TSauvegarde::Modification, TCoupure::CommitPuisLiaisonCoupee, false, false},
        TCasCommitPerdu{"CreationPubliee", TSauvegarde::Creation, TCoupure::CommitPuisLiaisonCoupee, true, false},
        TCasCommitPerdu{"ModificationPubliee", TSauvegarde::Modification, TCoupure::CommitPuisLiaisonCoupee, true, false},
        TCasCommitPerdu{"RenumerotationPubliee", TSauvegarde::Renumerotation, TCoupure::CommitPuisLiaisonCoupee, true, false},
        TCasCommitPerdu{"CreationSessionTueeAvantCommit", TSauvegarde::Creation, TCoupure::SessionTueeAvantCommit, false, false},
        TCasCommitPerdu{"RenumerotationSessionTueeAvantCommit", TSauvegarde::Renumerotation, TCoupure::SessionTueeAvantCommit, false,
                        false},
        TCasCommitPerdu{"ModificationSessionTueeAvantCommit", TSauvegarde::Modification, TCoupure::SessionTueeAvantCommit, false,
                        false},
        // The outcome not known at first: the next OK settles it.
        TCasCommitPerdu{"CreationServeurInjoignable", TSauvegarde::Creation, TCoupure::CommitPuisLiaisonCoupee, false, true},
        TCasCommitPerdu{"RenumerotationSessionTueeServeurInjoignable", TSauvegarde::Renumerotation, TCoupure::SessionTueeAvantCommit,
                        false, true}),
    kwetest::NomDuCas());

}   // namespace modif_compte_commit_perdu
