// The account window's save against another workstation on the same dossier file (a second
// process holding the file's write transaction): the row's two writes and what follows them are
// one block, so another workstation cannot take the file between them; a wait given up before the
// block leaves nothing stored and says so; a failure inside the block after the row went out
// leaves nothing stored either, and the next save stores what was typed; a wait given up once the
// account is stored says that it is stored and what was not done.
#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "accounting/ecritures/U_TourEcritureDossier_Attente.h"
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "forms/F_Attente.h"
#include "platform/ui/DBCtrls.h"
#include "tests/accounting/AutrePosteX.h"
#include "tests/accounting/BancModifCompte.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace kwecompta;
using namespace kwemodifcompte;
using kwecomptax::TAutrePoste;

namespace {

using TEtapeCompte = TFormModifCompte::TEtapeEnregistrement;

void TaperDansLeCompte(QWidget* W, const QString& Texte)
{
    W->setFocus();
    QTest::keyClicks(W, Texte);
}

// The label and the number of the account changed in the window: the label goes out with the
// row's first write, the number with the second.
void ChangerLibelleEtNumero(TFormModifCompte& F, const QString& Numero)
{
    F.DBEditCPT_LIB->selectAll();
    TaperDansLeCompte(F.DBEditCPT_LIB, QStringLiteral("Achats divers"));
    F.EditCompte->setText(Numero);
}

// Escape on the waiting window once its wait runs, as often as it shows (a deadline of its own).
class TEchapSurAttenteCompte {
public:
    TEchapSurAttenteCompte()
    {
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] {
            auto* f = qobject_cast<TFormAttente*>(QApplication::activeModalWidget());
            if (f && f->isVisible() && f->TraitementEnCours() && !f->AbandonDemande()) {
                ++Echaps;
                QTest::keyClick(f, Qt::Key_Escape);
            }
        });
        FMinuterie.start(50);
    }
    int Echaps = 0;

private:
    QTimer FMinuterie;
};

// The test's own wiring of the dossier's waits, as the accounting start-up does it.
struct TAttentesDossierCompte {
    TAttentesDossierCompte() { InitialiserTourEcritureDossier(); }
    ~TAttentesDossierCompte()
    {
        TFormModifCompte::CrochetEnregistrement = {};
        TerminerTourEcritureDossier();
    }
};

QString LibelleStocke(BancModifCompte& B, const char* Numero)
{
    return B.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"%1\"").arg(QString::fromLatin1(Numero)));
}

// The account stored once, under its new number with its new label.
void VerifierStockeSousLeNouveauNumero(BancModifCompte& B)
{
    EXPECT_EQ(LibelleStocke(B, "601100"), QStringLiteral("Achats divers"));
    EXPECT_EQ(LibelleStocke(B, "601000"), QStringLiteral("<aucune ligne>"));
}

}   // namespace

// Another workstation that tries the file between the row's two writes waits for the end of the
// save: the save goes through whole, with no wait and no box, and the other takes the file after.
TEST(ModifCompteAutrePoste, PasDAutrePosteEntreLesDeuxEcrituresDuCompte)
{
    BancModifCompte b;
    TAttentesDossierCompte attentes;
    kwetest::RepondeurBoites r;
    std::optional<TAutrePoste> poste;
    std::optional<bool> tenuEntreLesEcritures;
    TFormModifCompte::CrochetEnregistrement = [&](TEtapeCompte Etape) {
        if (Etape != TEtapeCompte::EntreLesEcritures || poste)
            return;
        poste.emplace(b.FBanc.BaseDossier().Fichier(), b.FBanc.Racine(), 8000);
        tenuEntreLesEcritures = poste->Pret(1500);
    };
    int resultat = -1;
    b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        ChangerLibelleEtNumero(f, QStringLiteral("601100"));
        resultat = f.Valider();
    });
    ASSERT_TRUE(poste.has_value());
    EXPECT_EQ(tenuEntreLesEcritures, false);
    EXPECT_EQ(resultat, 1) << r.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(r.Messages.isEmpty()) << r.Messages.join(QLatin1Char('|')).toStdString();
    // The other workstation had the file once the save was done.
    EXPECT_TRUE(poste->Pret());
    EXPECT_TRUE(poste->Terminer());
    VerifierStockeSousLeNouveauNumero(b);
}

// Another workstation holds the file when the person saves and the wait is given up: nothing is
// stored, the box says so, the window keeps what was typed; saved again once the other is done,
// the account is stored once.
TEST(ModifCompteAutrePoste, AttenteAbandonneeRienNEstEnregistreEtLaBoiteLeDit)
{
    BancModifCompte b;
    TAttentesDossierCompte attentes;
    TAutrePoste poste(b.FBanc.BaseDossier().Fichier(), b.FBanc.Racine(), 30000);
    ASSERT_TRUE(poste.Pret());
    kwetest::RepondeurBoites r;
    int abandon = -1, ensuite = -1;
    QString libelleGarde, numeroGarde, libelleStocke;
    std::optional<TEchapSurAttenteCompte> echap;
    b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        ChangerLibelleEtNumero(f, QStringLiteral("601100"));
        echap.emplace();
        abandon = f.Valider();
        echap.reset();
        libelleGarde = f.DBEditCPT_LIB->text();
        numeroGarde = f.EditCompte->text();
        libelleStocke = LibelleStocke(b, "601000");
        EXPECT_TRUE(poste.Terminer());
        ensuite = f.Valider();
    });
    EXPECT_EQ(abandon, 0);
    ASSERT_FALSE(r.Messages.isEmpty());
    EXPECT_TRUE(r.Messages.first().startsWith(QStringLiteral("Enregistrement du compte \"601100\" impossible : vous avez abandonné "
                                                             "l'attente d'un autre poste")))
        << r.Messages.first().toStdString();
    EXPECT_TRUE(r.Messages.first().contains(QStringLiteral("Rien n'a été enregistré"))) << r.Messages.first().toStdString();
    EXPECT_EQ(libelleStocke, QStringLiteral("Achats"));
    EXPECT_EQ(libelleGarde, QStringLiteral("Achats divers"));
    EXPECT_EQ(numeroGarde, QStringLiteral("601100"));
    EXPECT_EQ(ensuite, 1) << r.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r.Messages.size(), 1) << r.Messages.join(QLatin1Char('|')).toStdString();
    VerifierStockeSousLeNouveauNumero(b);
}

// The second write refused (the number is another account's) after the first went out: nothing
// of the save is stored, and the next save, with a free number, stores the label typed with it.
TEST(ModifCompteAutrePoste, SecondeEcritureRefuseeRienNEstEnregistrePuisTout)
{
    BancModifCompte b;
    TAttentesDossierCompte attentes;
    kwetest::RepondeurBoites r;
    int refus = -1, ensuite = -1;
    QString libelleStocke;
    bool entre = false;
    TFormModifCompte::CrochetEnregistrement = [&](TEtapeCompte Etape) {
        if (Etape == TEtapeCompte::EntreLesEcritures)
            entre = true;
    };
    b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        ChangerLibelleEtNumero(f, QStringLiteral("706000"));
        refus = f.Valider();
        libelleStocke = LibelleStocke(b, "601000");
        f.EditCompte->setText(QStringLiteral("601100"));
        ensuite = f.Valider();
    });
    EXPECT_TRUE(entre);
    EXPECT_EQ(refus, 0);
    ASSERT_FALSE(r.Messages.isEmpty());
    EXPECT_EQ(r.Messages.first(), QStringLiteral("Le compte indiqué existe déjà !"));
    EXPECT_EQ(libelleStocke, QStringLiteral("Achats"));
    EXPECT_EQ(ensuite, 1) << r.Messages.join(QLatin1Char('|')).toStdString();
    VerifierStockeSousLeNouveauNumero(b);
    EXPECT_EQ(LibelleStocke(b, "706000"), QStringLiteral("Prestations"));
}

// Once the account is stored, another workstation holds the file so that even its readers wait:
// the accounts read again wait behind the window, the person gives up once, and the box says the
// account is stored and what was not done.
TEST(ModifCompteAutrePoste, AttenteAbandonneeApresLEnregistrementLeDitEnregistre)
{
    BancModifCompte b;
    TAttentesDossierCompte attentes;
    kwetest::RepondeurBoites r;
    std::optional<TAutrePoste> poste;
    bool tenu = false;
    std::optional<TEchapSurAttenteCompte> echap;
    TFormModifCompte::CrochetEnregistrement = [&](TEtapeCompte Etape) {
        if (Etape != TEtapeCompte::Valide || poste)
            return;
        poste.emplace(b.FBanc.BaseDossier().Fichier(), b.FBanc.Racine(), 30000, true);
        tenu = poste->Pret();
        echap.emplace();
    };
    int resultat = -1, echaps = -1;
    b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        ChangerLibelleEtNumero(f, QStringLiteral("601100"));
        // The wait of the save given up once: the read given up is not asked again; the window's
        // own reads once it closes find the file free.
        resultat = f.Valider();
        echaps = echap ? echap->Echaps : -1;
        echap.reset();
        if (poste)
            poste->Liberer();
    });
    ASSERT_TRUE(poste.has_value());
    EXPECT_TRUE(tenu);
    EXPECT_TRUE(poste->Terminer());
    EXPECT_EQ(echaps, 1);
    EXPECT_EQ(resultat, 2);
    ASSERT_EQ(r.Messages.size(), 1) << r.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(r.Messages.first().startsWith(QStringLiteral("Le compte \"601100\" est enregistré, mais les comptes affichés n'ont pas "
                                                             "été relus")))
        << r.Messages.first().toStdString();
    EXPECT_FALSE(r.Messages.first().contains(QStringLiteral("Rien n'a été enregistré"))) << r.Messages.first().toStdString();
    VerifierStockeSousLeNouveauNumero(b);
}

// Another workstation changes the account while the window is open on it: the save inside its
// block still finds that the row is no longer the one read, says so, and writes nothing over the
// other workstation's change.
TEST(ModifCompteAutrePoste, CompteChangeAilleursDepuisLOuvertureRienNEstEcrase)
{
    BancModifCompte b;
    TAttentesDossierCompte attentes;
    kwetest::RepondeurBoites r;
    int resultat = -1;
    b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        ChangerLibelleEtNumero(f, QStringLiteral("601000"));
        b.Sql(QStringLiteral("UPDATE COMPTE SET CPT_LIB = \"Autre poste\" WHERE CPT_CODE = \"601000\""));
        resultat = f.Valider();
    });
    EXPECT_NE(resultat, 1);
    ASSERT_EQ(r.Messages.size(), 1) << r.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(r.Messages.first().contains(QStringLiteral("modifié/supprimé"))) << r.Messages.first().toStdString();
    EXPECT_EQ(LibelleStocke(b, "601000"), QStringLiteral("Autre poste"));
}
