// The analytic split window on a real dossier base, driven by key events on a scripted builder's
// line: rows typed by amount, percentage and quantity, the distribution keys, the copy of an
// origin split, the quantities spread at opening, the close checks and the hand-over (the
// builder's list, the ANALYTIQUE rows of the dossier and of the online copy on the private
// MariaDB, the memory builder's synchronisation); and the same hand-over from the direct builder
// on an entry it stored, in the dossier and on the online copy.
#include "BancGenererEcriture.h"
#include "BancSaisieAna.h"
#include "GenererEcritureScripte.h"
#include "accounting/U_Comptabilite.h"
#include "accounting/fenetres/analytique/F_RechSectionAna.h"
#include "accounting/fenetres/analytique/F_SaisieAna.h"
#include "forms/U_KWEUtilsStyle.h"
#include "accounting/fenetres/analytique/U_EditListe.h"
#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_ChoixEnreg.h"
#include "forms/U_EditMonnaie.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace kwecompta;

// A memory builder as the window sees it: the scripted builder that also synchronises.
class TGenererEcritureLocaleScripte : public TGenererEcritureScripte, public ISynchronisationSaisieAna {
public:
    // The call goes into the same Appels list as the scripted builder's other operations, with its
    // arguments as text: Synchroniser(false, 5) is later read back as "false 5".
    void Synchroniser(bool Asynchrone, int EcrCode) override
    {
        Appels.push_back({QStringLiteral("Synchroniser"), {Asynchrone ? QStringLiteral("true") : QStringLiteral("false"),
                                                           QString::number(EcrCode)}});
    }
};

Currency M(const char* Texte) { return Currency::FromDouble(QString::fromLatin1(Texte).toDouble()); }

class SaisieAna : public ::testing::Test {
protected:
    SaisieAna() : FBanc(DescriptionComptaCabinetCycles(), DescriptionDossierSaisieAna())
    {
        // The dossier is opened first, then SECTION_ANA, then the window is made; the destructor
        // undoes the last two in reverse. Both builders get the same entry header, so a test
        // chooses between them just by what it passes to Ligne and Montrer.
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCompta()->TableSECTION_ANA()->Open();
        FFenetre = std::make_unique<TFormSaisieAna>();
        Entete(FGen);
        Entete(FGenLocal);
    }
    ~SaisieAna() override
    {
        // The window goes before the table it was made with is closed. The bench is a member, so
        // it is destroyed after this body has run.
        FFenetre.reset();
        DataModuleBDDCompta()->TableSECTION_ANA()->Close();
    }
    // The header is that of an entry without a code yet, in the currency of the current financial
    // year; with that currency the window hides its second amount. A test that needs a stored
    // entry overwrites ECR_CODE afterwards, as BuilderLocal does.
    static void Entete(TGenererEcritureScripte& G)
    {
        G.FEcriture.ECR_CODE = KCodeVide;
        G.FEcriture.ECR_ANNEE = 2024;
        G.FEcriture.ECR_MOIS = 3;
        G.FEcriture.ECR_MON = MonnaieExerciceEnCours();
        G.FEcriture.JNL_CODE = QStringLiteral("AC");
    }
    // Runs a statement on the dossier, then closes and reopens three tables of the data module, so
    // that their open cursors read the base as the statement left it. Settings in PARAMETRE take
    // effect this way, such as the publication mode.
    void Sql(const QString& Texte)
    {
        TBancCompta::Executer(FBanc.BaseDossier(), Texte);
        for (TKWETable* t : {DataModuleBDDCompta()->TablePARAMETRE(), DataModuleBDDCompta()->TableSECTION_ANA(),
                             DataModuleBDDCompta()->TableCOMPTE()}) {
            t->Close();
            t->Open();
        }
    }
    // Line 0 of the builder (LE_CODE 10, day 5).
    TLigneEcriture& Ligne(Currency Debit, Currency Credit, Currency Qte = Currency(),
                          const QString& Compte = QStringLiteral("601000"), TGenererEcritureScripte* G = nullptr)
    {
        // Without G the line goes to FGen. The whole list is replaced by this one line, so a
        // second call drops the first line together with any split Element gave it.
        TGenererEcritureScripte& g = G ? *G : FGen;
        TLigneEcriture l;
        l.LE_CODE = 10;
        l.LE_JOUR = 5;
        l.LE_PIECE = QStringLiteral("P1");
        l.LE_LIB = QStringLiteral("Achat");
        l.CPT_CODE = Compte;
        l.LE_DEB_ORG = Debit;
        l.LE_CRE_ORG = Credit;
        l.LE_QTE = Qte;
        l.UN_CODE = QStringLiteral("KG");
        g.FLignes = {l};
        // The reference points into FLignes and holds until the next call of Ligne for the same
        // builder.
        return g.FLignes.front();
    }
    void Element(const QString& N1, Currency Deb, Currency Cre, Currency Qte = Currency())
    {
        TLigneEcriture& l = FGen.FLignes.front();
        // The list is made on the first element and reused by the next ones, so two calls with 60
        // and 40 make one split of 100.
        if (!l.ListeAnalytique) {
            auto liste = std::make_shared<TListeAnalytiqueMemoire>();
            liste->SetLeCode(l.LE_CODE);
            l.ListeAnalytique = liste;
        }
        // Debit and credit are passed twice, so both pairs of amounts of the element carry the
        // same values.
        l.ListeAnalytique->AjouterEnregCache({l.LE_CODE, 0, N1, {}, {}, Deb, Cre, Deb, Cre, Qte, {}});
    }
    // Shows the window on line 0 and runs Script in its modal loop; a window still open after it
    // is hidden (and the test notes it).
    int Montrer(const std::function<void()>& Script, IGenererEcriture* G = nullptr)
    {
        // ShowModal blocks until the window closes, so the script cannot simply follow it: a timer
        // started before runs it inside the modal loop. The result is ShowModal's, and FForcee
        // tells whether the window closed by itself or had to be hidden.
        FFenetre->SetGenererEcritureAna(G ? G : &FGen);
        FFenetre->IndexLgnGE = 0;
        FForcee = false;
        // The script starts once the window itself is up (the opening may ask questions first).
        QTimer depart;
        QObject::connect(&depart, &QTimer::timeout, FFenetre.get(), [&] {
            // Both conditions are needed: a question asked during the opening is itself the active
            // modal widget, and keys sent then would miss the window. The timer tries again every
            // 10 ms until the window is in front.
            if (!FFenetre->isVisible() || QApplication::activeModalWidget() != FFenetre.get())
                return;
            // Stopped before the script, which can open message boxes and pickers with event loops
            // of their own; a timer still running would start the script a second time inside
            // them.
            depart.stop();
            FFenetre->activateWindow();
            QApplication::setActiveWindow(FFenetre.get());
            Script();
            if (FFenetre->isVisible()) {
                FForcee = true;
                // The qualified call goes to QDialog's own version and not to an override of the
                // window. Hiding the dialog ends its modal loop, so a test whose window refused to
                // close still returns from ShowModal.
                FFenetre->QDialog::setVisible(false);
            }
        });
        depart.start(10);
        return FFenetre->ShowModal();
    }
    // Focus is given as the Tab key would give it; on a Qt line edit that reason also selects the
    // text already there, so the typed text takes its place.
    void Taper(QWidget* W, const QString& Texte)
    {
        W->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(W, Texte);
    }
    // The control with the focus in the window (the window may be inactive after a message box).
    QWidget* Focus() const { return FFenetre->focusWidget(); }
    // The key goes to the field that has the focus at that moment, so calls in a row walk through
    // the window field by field, and the last one stores the row.
    void Entree() { QTest::keyClick(Focus(), Qt::Key_Return); }
    // Replaces the text of the amount field that has the focus.
    void Remplacer(const QString& Texte)
    {
        // The field is taken once, then Ctrl+A selects its content so that the typed text replaces
        // the proposed value instead of being added to it.
        QWidget* w = Focus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, Texte);
    }
    // Types a section and goes through the fields with Enter up to storing the row.
    void LigneParDefaut(const QString& Section)
    {
        // Accepting the proposed percentage and amount gives the section all that is left of the
        // line. This holds for a line without quantity; with one, the "Qte. 1" field comes between
        // "%" and "Montant" and one more Enter is needed.
        Taper(FFenetre->EditListeN1, Section);
        Entree();   // to "%"
        Entree();   // to "Montant"
        Entree();   // stored
    }
    // The builder's list of line 0 as "N1 debit/credit qte".
    QStringList Liste(const TGenererEcritureScripte& G) const
    {
        // A line without a list gives an empty result, the same as a list without elements.
        // Quantities close each text: "A 50/0 5" is section A, debit 50, credit 0, quantity 5.
        QStringList r;
        const auto& l = G.FLignes.front().ListeAnalytique;
        for (int i = 0; l && i < l->Count(); ++i) {
            const TAnalytique a = l->Analytique(i);
            r << QStringLiteral("%1 %2/%3 %4").arg(a.ANA_N1, CurrToStr(a.ANA_DEB), CurrToStr(a.ANA_CRE), CurrToStr(a.ANA_QTE));
        }
        return r;
    }
    QStringList Liste() const { return Liste(FGen); }
    // The ANALYTIQUE rows of a line in the dossier, in ANA_CODE order.
    QStringList RangeesDossier(int LeCode)
    {
        // Reads the base itself and not the builder, so it shows what was really written. A credit
        // left out of an INSERT reads as 0: the row put in with 'C' and 5 comes back as "C 5/0".
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                      QStringLiteral("SELECT ANA_N1, ANA_DEB_ORG, ANA_CRE_ORG FROM ANALYTIQUE WHERE LE_CODE = %1 "
                                                     "ORDER BY ANA_CODE")
                                          .arg(LeCode));
        QStringList r;
        for (; !q->Eof(); q->Next())
            r << QStringLiteral("%1 %2/%3").arg(q->Fields()[0]->AsString(), CurrToStr(q->Fields()[1]->AsCurrency()),
                                                CurrToStr(q->Fields()[2]->AsCurrency()));
        return r;
    }
    // The row and column must hold an item, since QTableWidget::item returns null for an empty
    // cell.
    QString Cellule(int Ligne, int Colonne) const { return FFenetre->GrilleAna->item(Ligne, Colonne)->text(); }

    // Members are destroyed in reverse order, so the bench, declared first, outlives the builders
    // and the window that work on its bases.
    TBancCompta FBanc;
    TGenererEcritureScripte FGen;
    TGenererEcritureLocaleScripte FGenLocal;
    std::unique_ptr<TFormSaisieAna> FFenetre;
    bool FForcee = false;
};

// The plain path from typing to the base: one section, proposals accepted, "Valider", then the
// hand-over to a builder that does not synchronise by itself.
TEST_F(SaisieAna, UneSectionTapeePrendToutLeMontant)
{
    Ligne(M("100"), {});
    Sql(QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, ANA_N1, ANA_DEB_ORG) VALUES (10, 'C', 100)"));
    Sql(QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, ANA_N1, ANA_DEB_ORG) VALUES (11, 'C', 5)"));
    Sql(QStringLiteral("INSERT INTO SECTION_ANA_REV (SECR_N1, SECR_N2, SECR_N3) VALUES ('A', '', '')"));
    // What the window shows is copied into these variables while the script runs, because by the
    // time Montrer returns the window is closed.
    QString pourcentage, montant, focus, solde;
    const int r = Montrer([&] {
        pourcentage = FFenetre->EditPourcentage->text();
        montant = FFenetre->EditMontant->text();
        // The entry in the dossier's currency: no amount in the dossier's currency shown.
        EXPECT_FALSE(FFenetre->EditMontantEuros->isVisible());
        EXPECT_TRUE(FFenetre->GrilleAna->isColumnHidden(8));
        LigneParDefaut(QStringLiteral("A"));
        focus = Focus() ? Focus()->objectName() : QString();
        solde = FFenetre->LabelSolde->text();
        EXPECT_EQ(FFenetre->Solde(), Currency());
        // Just "A" was typed; the label in column 3 comes from the section itself.
        EXPECT_EQ(Cellule(0, 3), QStringLiteral("Atelier"));
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
    });
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(r, int(mrOk));
    EXPECT_EQ(pourcentage, QStringLiteral("100,00"));
    EXPECT_EQ(montant, QStringLiteral("100,00"));
    EXPECT_EQ(focus, QStringLiteral("BitBtnValider"));
    EXPECT_EQ(FGen.NbAppels(QStringLiteral("AjouterAnalytique")), 1);
    // The first seven arguments are the line's index, the three levels, the label, the debit and
    // the credit; the levels not typed are handed over as empty texts.
    EXPECT_EQ(FGen.Appel(QStringLiteral("AjouterAnalytique")).Arguments.mid(0, 7),
              (QStringList{"0", "A", "", "", "Atelier", "100", "0"}));
    EXPECT_EQ(Liste(), QStringList{QStringLiteral("A 100/0 0")});
    // The builder writing straight to the base: the line's rows replaced, the others kept, the
    // review mark of the section dropped.
    EXPECT_EQ(RangeesDossier(10), QStringList{QStringLiteral("A 100/0")});
    EXPECT_EQ(RangeesDossier(11), QStringList{QStringLiteral("C 5/0")});
    EXPECT_EQ(TBancCompta::Valeur(FBanc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM SECTION_ANA_REV")), QStringLiteral("0"));
}

// F6 in a level field opens the dossier's section picker preset with the typed levels; the
// chain chosen there fills the level fields and the amount takes the focus.
TEST_F(SaisieAna, RechercheDeSectionRemplitLesNiveaux)
{
    Ligne(M("100"), {});
    // No closing check here: the script ends with nothing split, so Montrer hides the window, and
    // the test looks at what the picker brought back.
    bool picker = false;
    QString presetN1, n1, focus;
    Montrer([&] {
        Taper(FFenetre->EditListeN1, QStringLiteral("B"));
        QTimer minuterie;
        minuterie.setInterval(20);
        QObject::connect(&minuterie, &QTimer::timeout, [&] {
            auto* f = qobject_cast<TFormRechSectionAna*>(QApplication::activeModalWidget());
            // The picker flag keeps a second tick from typing again while the first one is still
            // driving the picker.
            if (!f || picker)
                return;
            picker = true;
            minuterie.stop();
            presetN1 = f->EditListeN1->text();
            f->EditListeN1->setFocus();
            f->EditListeN1->selectAll();
            // Section B is replaced by a lower-case "c", and the field of the split window must
            // end with "C".
            QTest::keyClicks(f->EditListeN1, QStringLiteral("c"));
            QTest::mouseClick(f->BitBtnOK, Qt::LeftButton);
        });
        // Started before F6, because the key event returns once the picker is closed: its modal
        // loop runs inside keyClick. The lines after it therefore read the result of the choice.
        minuterie.start();
        QTest::keyClick(FFenetre->EditListeN1, Qt::Key_F6);
        n1 = FFenetre->EditListeN1->text();
        focus = Focus() ? Focus()->objectName() : QString();
    });
    EXPECT_TRUE(picker);
    EXPECT_EQ(presetN1, QStringLiteral("B"));
    EXPECT_EQ(n1, QStringLiteral("C"));
    EXPECT_EQ(focus, QStringLiteral("EditMontant"));
}

TEST_F(SaisieAna, PourcentageDonneLeMontantPuisLeResteEstPropose)
{
    // On 100, 30 % gives 30,00 as soon as "%" is left. After storing, the window proposes the
    // 70,00 left, and the percentage beside it is again a share of the whole line (70 / 100), not
    // of the remainder.
    Ligne(M("100"), {});
    QString montant30, proposeMontant, proposePourcentage;
    Montrer([&] {
        Taper(FFenetre->EditListeN1, QStringLiteral("A"));
        Entree();
        Remplacer(QStringLiteral("30"));
        Entree();   // "Montant" entered: 30 % of the line
        montant30 = FFenetre->EditMontant->text();
        Entree();
        proposeMontant = FFenetre->EditMontant->text();
        proposePourcentage = FFenetre->EditPourcentage->text();
        // The second section takes the proposed 70,00 unchanged, so the split adds up to 100 and
        // the window accepts to close.
        LigneParDefaut(QStringLiteral("B"));
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
    });
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(montant30, QStringLiteral("30,00"));
    EXPECT_EQ(proposeMontant, QStringLiteral("70,00"));
    EXPECT_EQ(proposePourcentage, QStringLiteral("70,00"));
    EXPECT_EQ(Liste(), (QStringList{QStringLiteral("A 30/0 0"), QStringLiteral("B 70/0 0")}));
}

TEST_F(SaisieAna, MontantSuperieurAuResteRefuse)
{
    Ligne(M("100"), {});
    // The answerer must be in place before the window opens: a message box blocks the key event
    // that raised it, and the script would not go on until something closed it.
    kwetest::RepondeurBoites boites;
    QString montant;
    Montrer([&] {
        Taper(FFenetre->EditListeN1, QStringLiteral("A"));
        Entree();
        Entree();
        Remplacer(QStringLiteral("120"));
        // 120 is more than the 100 to split: the amount is refused with a message, no row is
        // stored and the field goes back to 100,00. The next Enter then stores that corrected
        // amount.
        Entree();
        montant = FFenetre->EditMontant->text();
        EXPECT_EQ(FFenetre->NbLignesAna(), 0);
        Entree();
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
    });
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Le montant saisi ne peut être supérieur à 100,00 !")});
    EXPECT_EQ(montant, QStringLiteral("100,00"));
    EXPECT_EQ(Liste(), QStringList{QStringLiteral("A 100/0 0")});
}

// Follows one quantity of 10 over two rows: it is first proposed by percentage, then drives the
// amount, and is finally overruled on the row that completes the split.
TEST_F(SaisieAna, QuantitesALaProportionEtLeDernierPrendLeReste)
{
    Ligne(M("100"), {}, M("10"), QStringLiteral("602000"));
    Montrer([&] {
        EXPECT_EQ(FFenetre->EditQte1->text(), QStringLiteral("10,0000"));
        Taper(FFenetre->EditListeN1, QStringLiteral("A"));
        Entree();
        // 50 % of the quantity 10 gives 5, set when the focus leaves "%".
        Remplacer(QStringLiteral("50"));
        Entree();   // to "Qte. 1", which leaving "%" set to the proportion
        EXPECT_EQ(FFenetre->EditQte1->Montant(), M("5"));
        Entree();   // to "Montant"
        Entree();
        Taper(FFenetre->EditListeN1, QStringLiteral("B"));
        Entree();
        Entree();
        // The row completing the split takes the quantity left, whatever was accepted.
        Remplacer(QStringLiteral("4"));
        Entree();   // "Montant" from the quantity: 40
        // The amount is raised from 40 to 50, which completes the 100. Row B is then stored with
        // 10 - 5 = 5 and not with the accepted 4, so the quantities of the rows still add up to
        // 10.
        Remplacer(QStringLiteral("50"));
        Entree();
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
    });
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(Liste(), (QStringList{QStringLiteral("A 50/0 5"), QStringLiteral("B 50/0 5")}));
}

TEST_F(SaisieAna, LigneAuCreditMontantsPositifs)
{
    // A line at the credit is typed and shown with positive amounts; the side is decided at the
    // hand-over, where 80 lands in the credit of the list and of the base and the debit stays 0.
    Ligne({}, M("80"));
    QString affiche;
    Montrer([&] {
        LigneParDefaut(QStringLiteral("A"));
        affiche = Cellule(0, 7);
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
    });
    EXPECT_EQ(affiche, QStringLiteral("80,00"));
    EXPECT_EQ(Liste(), QStringList{QStringLiteral("A 0/80 0")});
    EXPECT_EQ(RangeesDossier(10), QStringList{QStringLiteral("A 0/80")});
}

TEST_F(SaisieAna, RepartitionExistanteFermeeSansChangementNAppelleRien)
{
    Ligne(M("100"), {});
    Element(QStringLiteral("A"), M("60"), {});
    Element(QStringLiteral("B"), M("40"), {});
    // The base deliberately disagrees with the builder's list (C 100 against A 60 and B 40). If
    // closing an untouched split wrote anything, this row would be gone.
    Sql(QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, ANA_N1, ANA_DEB_ORG) VALUES (10, 'C', 100)"));
    int lignes = 0;
    Montrer([&] {
        lignes = FFenetre->GrilleAna->rowCount();
        // 60 + 40 covers the line, so the balance is zero at opening and the window can close
        // without a key typed.
        EXPECT_EQ(FFenetre->Solde(), Currency());
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
    });
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(lignes, 2);
    EXPECT_EQ(FGen.NbAppels(QStringLiteral("AjouterAnalytique")), 0);
    EXPECT_EQ(RangeesDossier(10), QStringList{QStringLiteral("C 100/0")});
}

TEST_F(SaisieAna, RepartitionPartielleOuvreAvecLeReste)
{
    // With 30 of 100 already split, the window opens on 70 left and proposes it. The row for A is
    // not typed again, yet it must still be in the list after the save.
    Ligne(M("100"), {});
    Element(QStringLiteral("A"), M("30"), {});
    Montrer([&] {
        EXPECT_EQ(FFenetre->GrilleAna->rowCount(), 1);
        EXPECT_EQ(FFenetre->Solde(), M("70"));
        EXPECT_EQ(FFenetre->EditMontant->text(), QStringLiteral("70,00"));
        LigneParDefaut(QStringLiteral("B"));
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
    });
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(Liste(), (QStringList{QStringLiteral("A 30/0 0"), QStringLiteral("B 70/0 0")}));
}

// Removing a row must give its amount back to the balance and to the proposals: 100 - 40 leaves
// 60, and after the removal section B gets the full 100 just by accepting what is proposed.
TEST_F(SaisieAna, SupprimerRendLeMontant)
{
    Ligne(M("100"), {});
    kwetest::RepondeurBoites boites(QStringLiteral("Oui"));
    Montrer([&] {
        Taper(FFenetre->EditListeN1, QStringLiteral("A"));
        Entree();
        Remplacer(QStringLiteral("40"));
        Entree();
        Entree();
        EXPECT_EQ(FFenetre->Solde(), M("60"));
        FFenetre->GrilleAna->setCurrentCell(0, 0);
        // The removal asks for confirmation; the answerer says "Oui" within this call, so the next
        // lines see the grid without the row.
        FFenetre->ActionSupprimer->trigger();
        EXPECT_EQ(FFenetre->Solde(), M("100"));
        EXPECT_EQ(FFenetre->NbLignesAna(), 0);
        LigneParDefaut(QStringLiteral("B"));
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
    });
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Etes-vous-sûr ?")});
    EXPECT_EQ(Liste(), QStringList{QStringLiteral("B 100/0 0")});
}

// ---- Close checks ----

struct CasFermeture {
    const char* Nom;
    // The gesture that tries to close the window; it runs inside the modal loop, after the
    // incomplete row has been stored.
    std::function<void(TFormSaisieAna&)> Fermer;
};
KWE_CAS_NOMME(CasFermeture, Nom)

class FermetureRefusee : public SaisieAna, public ::testing::WithParamInterface<CasFermeture> {};

// Whatever the gesture, a split short by one cent (100 - 99,99 = 0,01) is refused with the same
// message, before anything is handed to the builder.
TEST_P(FermetureRefusee, UnCentimeRestant)
{
    Ligne(M("100"), {});
    kwetest::RepondeurBoites boites;
    bool visible = false;
    Montrer([&] {
        Taper(FFenetre->EditListeN1, QStringLiteral("A"));
        Entree();
        Entree();
        Remplacer(QStringLiteral("99,99"));
        Entree();
        GetParam().Fermer(*FFenetre);
        // Read inside the script, since Montrer hides a window that stays open and the value would
        // be false afterwards.
        visible = FFenetre->isVisible();
    });
    EXPECT_TRUE(visible);
    EXPECT_EQ(boites.Messages,
              QStringList{QStringLiteral("La somme des répartitions doit être égale au montant de la ligne d'écriture !")});
    EXPECT_EQ(FGen.NbAppels(QStringLiteral("AjouterAnalytique")), 0);
}

// Button, Escape and the "+" key must all go through the same check; Escape is no way out of an
// unfinished split.
INSTANTIATE_TEST_SUITE_P(
    Fermetures, FermetureRefusee,
    ::testing::Values(CasFermeture{"Valider", [](TFormSaisieAna& f) { QTest::mouseClick(f.BitBtnValider, Qt::LeftButton); }},
                      CasFermeture{"Echap", [](TFormSaisieAna& f) { QTest::keyClick(f.focusWidget(), Qt::Key_Escape); }},
                      CasFermeture{"Plus", [](TFormSaisieAna& f) { QTest::keyClick(f.focusWidget(), Qt::Key_Plus); }}),
    kwetest::NomDuCas());

TEST_F(SaisieAna, LigneEnCoursDeModificationRefuse)
{
    Ligne(M("100"), {});
    kwetest::RepondeurBoites boites;
    bool visible = false;
    QColor fond;
    Montrer([&] {
        // The split is complete here, so the balance cannot be what blocks the closing: the row
        // reopened below is the one reason left.
        LigneParDefaut(QStringLiteral("A"));
        FFenetre->GrilleAna->setFocus();
        FFenetre->GrilleAna->setCurrentCell(0, 0);
        // Enter on a row of the grid takes it back into the fields for modification.
        QTest::keyClick(FFenetre->GrilleAna, Qt::Key_Return);
        EXPECT_TRUE(FFenetre->ModifEnCours());
        // The row being modified shows on silver in the disabled grid.
        const QImage image = FFenetre->GrilleAna->viewport()->grab().toImage();
        const QRect cellule = FFenetre->GrilleAna->visualItemRect(FFenetre->GrilleAna->item(0, 3));
        // The pixel is taken two points from the right edge of the label cell, where the short
        // text "Atelier" does not reach, so it shows the background colour.
        fond = image.pixelColor(cellule.right() - 2, cellule.center().y());
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
        visible = FFenetre->isVisible();
        // Storing the row again lets the window close.
        FFenetre->EditMontant->setFocus();
        Entree();
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
    });
    EXPECT_TRUE(visible);
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(fond, CouleurVCL(clSilver));
    // A single message for two clicks on "Valider": the second click comes after the row is stored
    // again and closes the window without a word.
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Veuillez valider la ligne en cours !")});
    EXPECT_EQ(Liste(), QStringList{QStringLiteral("A 100/0 0")});
}

// ---- Distribution keys ----

struct CasCle {
    const char* Nom;
    // Amount and quantity of the line are given as text for M, with a decimal point and not a
    // comma.
    const char* Montant;
    const char* Quantite;
    std::vector<std::pair<const char*, const char*>> Lignes;   // section, percentage
    // Taken one by one, so an answer that is refused must be followed by the next one to try.
    std::vector<const char*> Reponses;                        // the percentage questions answered
    QStringList Attendu;
    QStringList Questions;
};
KWE_CAS_NOMME(CasCle, Nom)

class CleRepartition : public SaisieAna, public ::testing::WithParamInterface<CasCle> {};

// A key gives the split with no section typed: the rows are there when the window opens and the
// script has nothing to do but click "Valider".
TEST_P(CleRepartition, AppliqueeALOuverture)
{
    const CasCle& c = GetParam();
    Sql(QStringLiteral("INSERT INTO CLE_REPARTITION (CR_CODE, CR_LIB, CR_AUTO) VALUES ('K1', 'Cle', False)"));
    for (const auto& [section, pourcentage] : c.Lignes)
        Sql(QStringLiteral("INSERT INTO LIGNE_REPARTITION (CR_CODE, LR_REPARTITION, LR_N1, LR_N2, LR_N3) VALUES ('K1', %1, '%2', "
                           "'', '')")
                .arg(QString::fromLatin1(pourcentage), QString::fromLatin1(section)));
    // Account 603000 is the one on which the window applies key K1 at opening; the tests on 601000
    // open without a key.
    Ligne(M(c.Montant), {}, M(c.Quantite), QStringLiteral("603000"));
    QStringList questions;
    // A copy, because the parameter is shared and constant while the answers are used up one after
    // the other.
    std::vector<const char*> reponses = c.Reponses;
    QTimer guetteur;
    // The percentage is asked while the window is opening, before Montrer runs its script, so a
    // timer of its own has to answer. It leaves every other modal widget alone, and the cases
    // without answers never touch a dialog.
    QObject::connect(&guetteur, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!d || reponses.empty())
            return;
        questions << d->windowTitle() + QStringLiteral(": ") + d->labelText();
        auto* saisie = d->findChild<QLineEdit*>();
        saisie->selectAll();
        QTest::keyClicks(saisie, QString::fromLatin1(reponses.front()));
        // The answer is removed before Enter is sent, so that a question asked again after a
        // refusal finds the next answer and not the same one.
        reponses.erase(reponses.begin());
        QTest::keyClick(saisie, Qt::Key_Return);
    });
    guetteur.start(20);
    kwetest::RepondeurBoites boites;
    // Montrer's own timer waits until the questions are over and the window is in front before it
    // clicks.
    Montrer([&] { QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton); });
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(Liste(), c.Attendu);
    EXPECT_EQ(questions, c.Questions);
}

// Thirds of 10: 33.33 % gives 3,33 twice, and the last row takes 10 - 6,66 = 3,34, where its own
// 33.34 % would round to 3,33. Quantity 3 gives 0,9999 twice, then 3 - 1,9998 = 1,0002. A
// percentage of 0 in the key means that the user is asked: 70 on top of A's 40 passes 100 and is
// refused, so the question comes again and 40 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cles, CleRepartition,
    ::testing::Values(
        CasCle{"MoitieMoitie", "100", "0", {{"A", "50"}, {"B", "50"}}, {}, {"A 50/0 0", "B 50/0 0"}, {}},
        CasCle{"TiersLeDernierPrendLeCentimeEtLaQuantite", "10", "3", {{"A", "33.33"}, {"B", "33.33"}, {"C", "33.34"}}, {},
               {"A 3,33/0 0,9999", "B 3,33/0 0,9999", "C 3,34/0 1,0002"}, {}},
        CasCle{"PourcentageDemandeEtTropGrandRefuse", "100", "0", {{"A", "40"}, {"B", "0"}, {"C", "20"}}, {"70", "40"},
               {"A 40/0 0", "B 40/0 0", "C 20/0 0"},
               {"Répartition: % Section B", "Répartition: % Section B"}}),
    kwetest::NomDuCas());

// Cancelling the question for B stops there without undoing the rest: the 40 of section A stays,
// the balance is 60 and the window remains usable by hand.
TEST_F(SaisieAna, QuestionDuPourcentageAnnuleeGardeLesLignes)
{
    Sql(QStringLiteral("INSERT INTO CLE_REPARTITION (CR_CODE, CR_LIB, CR_AUTO) VALUES ('K1', 'Cle', False)"));
    Sql(QStringLiteral("INSERT INTO LIGNE_REPARTITION (CR_CODE, LR_REPARTITION, LR_N1, LR_N2, LR_N3) VALUES ('K1', 40, 'A', '', '')"));
    Sql(QStringLiteral("INSERT INTO LIGNE_REPARTITION (CR_CODE, LR_REPARTITION, LR_N1, LR_N2, LR_N3) VALUES ('K1', 0, 'B', '', '')"));
    Ligne(M("100"), {}, {}, QStringLiteral("603000"));
    QTimer guetteur;
    QObject::connect(&guetteur, &QTimer::timeout, [&] {
        // Each percentage question is rejected as the Cancel button would do; the timer keeps
        // running, so a repeated question would be cancelled too.
        if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    guetteur.start(20);
    Currency solde;
    Montrer([&] {
        solde = FFenetre->Solde();
        // Section C, typed by hand, takes the 60 that B would have shared, and B does not appear
        // in the result.
        LigneParDefaut(QStringLiteral("C"));
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
    });
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(solde, M("60"));
    EXPECT_EQ(Liste(), (QStringList{QStringLiteral("A 40/0 0"), QStringLiteral("C 60/0 0")}));
}

// An automatic key chosen with the button after 40.00 typed by hand: its percentages apply to the
// 60.00 left and the window closes once the split is complete.
TEST_F(SaisieAna, CleAutomatiqueChoisieSurLeReste)
{
    // K2 differs from K1 by its automatic flag, which is what lets the window close without a
    // click on "Valider".
    Sql(QStringLiteral("INSERT INTO CLE_REPARTITION (CR_CODE, CR_LIB, CR_AUTO) VALUES ('K2', 'Auto', True)"));
    Sql(QStringLiteral("INSERT INTO LIGNE_REPARTITION (CR_CODE, LR_REPARTITION, LR_N1, LR_N2, LR_N3) VALUES ('K2', 50, 'B', '', '')"));
    Sql(QStringLiteral("INSERT INTO LIGNE_REPARTITION (CR_CODE, LR_REPARTITION, LR_N1, LR_N2, LR_N3) VALUES ('K2', 50, 'C', '', '')"));
    Ligne(M("100"), {});
    QString titre;
    QTimer choix;
    QObject::connect(&choix, &QTimer::timeout, [&] {
        // The timer runs from before the window opens and does nothing until the choice list is
        // the active modal widget; the click on the key button does not return before that list is
        // closed.
        auto* f = qobject_cast<TFormChoixEnreg*>(QApplication::activeModalWidget());
        if (!f)
            return;
        choix.stop();
        titre = f->windowTitle();
        // The code is typed in lower case and still finds K2.
        QTest::keyClicks(f->EditIdent(), QStringLiteral("k2"));
        QTest::mouseClick(f->BitBtnOK(), Qt::LeftButton);
    });
    choix.start(20);
    const int r = Montrer([&] {
        Taper(FFenetre->EditListeN1, QStringLiteral("A"));
        Entree();
        Remplacer(QStringLiteral("40"));
        Entree();
        Entree();
        // The script ends on this click, so the mrOk result and FForcee left false prove that the
        // window closed by itself.
        QTest::mouseClick(FFenetre->BitBtnCleRepart, Qt::LeftButton);
    });
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(r, int(mrOk));
    EXPECT_EQ(titre, QStringLiteral("Sélection d'une clé de répartition"));
    // Half of the 60 left is 30 for each section; half of the whole line would have been 50 and
    // would have passed the amount.
    EXPECT_EQ(Liste(), (QStringList{QStringLiteral("A 40/0 0"), QStringLiteral("B 30/0 0"), QStringLiteral("C 30/0 0")}));
}

// ---- Copy of an origin split, quantities spread at opening ----

TEST_F(SaisieAna, OrigineRecopieeEnPourcentagesEntiers)
{
    Sql(QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, ANA_N1, ANA_DEB_ORG) VALUES (7, 'A', 200)"));
    Sql(QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, ANA_N1, ANA_DEB_ORG) VALUES (7, 'B', 100)"));
    Ligne(M("100"), {});
    FFenetre->OrigineAnaLECode = 7;
    Montrer([&] { QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton); });
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(Liste(), (QStringList{QStringLiteral("A 67/0 0"), QStringLiteral("B 33/0 0")}));
    // The origin is used once: it is set back to -1, so the next opening of the same window does
    // not copy it again.
    EXPECT_EQ(FFenetre->OrigineAnaLECode, -1);
}

TEST_F(SaisieAna, OrigineDeTotalNulNeRecopieRien)
{
    // With a total of 0 no share can be worked out, so the user is told and the window opens empty
    // and usable.
    Sql(QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, ANA_N1, ANA_DEB_ORG, ANA_CRE_ORG) VALUES (7, 'A', 0, 0)"));
    Ligne(M("100"), {});
    FFenetre->OrigineAnaLECode = 7;
    kwetest::RepondeurBoites boites;
    // Starts at -1 so that the 0 expected below can come from the script alone and not from a
    // script that never ran.
    int lignes = -1;
    Montrer([&] {
        lignes = FFenetre->NbLignesAna();
        LigneParDefaut(QStringLiteral("B"));
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
    });
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(lignes, 0);
    EXPECT_EQ(boites.Messages,
              QStringList{QStringLiteral("La répartition analytique d'origine est nulle, elle n'est pas recopiée !")});
    EXPECT_EQ(Liste(), QStringList{QStringLiteral("B 100/0 0")});
}

TEST_F(SaisieAna, QuantitesRepartiesALOuverture)
{
    // The split exists but its rows carry no quantity, while the line has 10: at opening each row
    // gets its share, 60 % giving 6 and 40 % giving 4.
    Ligne(M("100"), {}, M("10"), QStringLiteral("602000"));
    Element(QStringLiteral("A"), M("60"), {});
    Element(QStringLiteral("B"), M("40"), {});
    Montrer([&] { QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton); });
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(Liste(), (QStringList{QStringLiteral("A 60/0 6"), QStringLiteral("B 40/0 4")}));
    // The quantities are set in the builder's list itself, so closing has no row to hand over
    // again.
    EXPECT_EQ(FGen.NbAppels(QStringLiteral("AjouterAnalytique")), 0);
}

// ---- Memory builder ----

struct CasLocal {
    const char* Nom;
    // A positive code stands for a stored entry and a negative one for an entry still in memory.
    int EcrCode;
    bool Synchronisation;
    QStringList Attendu;   // the calls after the AjouterAnalytique ones
};
KWE_CAS_NOMME(CasLocal, Nom)

class BuilderLocal : public SaisieAna, public ::testing::WithParamInterface<CasLocal> {};

TEST_P(BuilderLocal, SynchroniseSeulementUneEcritureStockee)
{
    const CasLocal& c = GetParam();
    Ligne(M("100"), {}, {}, QStringLiteral("601000"), &FGenLocal);
    // Overwrites the empty code set by the fixture, before the window reads the entry.
    FGenLocal.FEcriture.ECR_CODE = c.EcrCode;
    Sql(QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, ANA_N1, ANA_DEB_ORG) VALUES (10, 'C', 100)"));
    // Set before the window is shown; it says whether the opener wants the synchronisation once
    // the split is saved.
    FFenetre->SetSynchronisationAFaire(c.Synchronisation);
    Montrer([&] {
        LigneParDefaut(QStringLiteral("A"));
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
    }, &FGenLocal);
    EXPECT_FALSE(FForcee);
    EXPECT_EQ(Liste(FGenLocal), QStringList{QStringLiteral("A 100/0 0")});
    QStringList apres;
    // The list also holds the AjouterAnalytique calls, so the synchronisations are picked out by
    // name; a case that expects none compares with an empty list.
    for (const auto& a : FGenLocal.Appels)
        if (a.Operation == QStringLiteral("Synchroniser"))
            apres << a.Arguments.join(QLatin1Char(' '));
    EXPECT_EQ(apres, c.Attendu);
    // The memory builder's own synchronisation writes the base, not the window.
    EXPECT_EQ(RangeesDossier(10), QStringList{QStringLiteral("C 100/0")});
}

// Both conditions must hold: code -4 with synchronisation wanted starts nothing, code 5 without
// the wish starts nothing, and code 5 with it gives one run, "false 5", which is not asynchronous.
INSTANTIATE_TEST_SUITE_P(Locaux, BuilderLocal,
                         ::testing::Values(CasLocal{"EcritureNouvelle", -4, true, {}},
                                           CasLocal{"SynchronisationNonDemandee", 5, false, {}},
                                           CasLocal{"EcritureStockee", 5, true, {QStringLiteral("false 5")}}),
                         kwetest::NomDuCas());

// ---- Online copy ----

TEST_F(SaisieAna, CopieEnLigneRemplaceeDansLOrdre)
{
    KWE_EXIGER_MARIADB(serveur);
    TDescriptionBase description;
    description.Nom = QStringLiteral("D_COMPTA_WEB_ANA");
    description.Tables = {{QStringLiteral("ligne_ecriture"), QStringLiteral("the online lines"), QStringLiteral("le_code"),
                           QStringLiteral("le_code:A le_code_mdb:L")},
                          {QStringLiteral("analytique"), QStringLiteral("the online analytic rows"), QStringLiteral("ana_code"),
                           QStringLiteral("ana_code:A le_code:L ana_n1:T20 ana_n2:T20 ana_n3:T20 ana_deb_org:C ana_cre_org:C "
                                          "ana_deb_piv:C ana_cre_piv:C ana_qte:F ana_qte2:F")}};
    kwebases::TBaseConstruite copie(description, kwebases::TMoteurBase::MariaDB, FBanc.Racine(), serveur);
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // Binds the data module's online connection to the database just built, which is where the
    // window will look for the copy.
    copie.Lier(*m->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    copie.Brut(QStringLiteral("INSERT INTO ligne_ecriture (le_code, le_code_mdb) VALUES (300, 10)"));
    copie.Brut(QStringLiteral("INSERT INTO analytique (le_code, ana_n1, ana_deb_org) VALUES (300, 'Z', 1)"));
    copie.Brut(QStringLiteral("INSERT INTO analytique (le_code, ana_n1, ana_deb_org) VALUES (301, 'Y', 2)"));
    // This publication mode makes the dossier count as published, which the next line checks
    // before the test relies on it.
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
    ASSERT_TRUE(DossierPublieWeb(false));
    // Codes with quotes, as the key stores them, reach both bases intact.
    Sql(QStringLiteral("INSERT INTO CLE_REPARTITION (CR_CODE, CR_LIB, CR_AUTO) VALUES ('K1', 'Cle', False)"));
    Sql(QStringLiteral("INSERT INTO LIGNE_REPARTITION (CR_CODE, LR_REPARTITION, LR_N1, LR_N2, LR_N3) VALUES ('K1', 25, "
                       "'Q\"1', '', '')"));
    // The doubled apostrophe is SQL's way to write one, so the stored code is B'2; with Q"1 the
    // two kinds of quote are covered.
    Sql(QStringLiteral("INSERT INTO LIGNE_REPARTITION (CR_CODE, LR_REPARTITION, LR_N1, LR_N2, LR_N3) VALUES ('K1', 75, "
                       "'B''2', '', '')"));
    Ligne(M("100"), {}, {}, QStringLiteral("603000"));
    kwetest::RepondeurBoites boites(QStringLiteral("Non"));
    Montrer([&] { QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton); });
    EXPECT_FALSE(FForcee);
    // No box may appear, so neither the quotes nor the write to the server raised an error or a
    // question.
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(RangeesDossier(10), (QStringList{QStringLiteral("Q\"1 25/0"), QStringLiteral("B'2 75/0")}));
    auto q = KWEBdd::CreerRequete(m->MySQLDataBaseDB_D_COMPTA(),
                                  QStringLiteral("SELECT le_code, ana_n1, ana_deb_org FROM analytique ORDER BY ana_code"));
    QStringList enLigne;
    for (; !q->Eof(); q->Next())
        enLigne << QStringLiteral("%1 %2 %3").arg(q->Fields()[0]->AsString(), q->Fields()[1]->AsString(),
                                                  CurrToStr(q->Fields()[2]->AsCurrency()));
    // Row Y comes first because it was never touched and keeps its older code. The new rows follow
    // in the order of the split, under line code 300 and not the local 10, and Z is gone.
    EXPECT_EQ(enLigne, (QStringList{QStringLiteral("301 Y 2"), QStringLiteral("300 Q\"1 25"), QStringLiteral("300 B'2 75")}));
    // A line that the copy does not hold is skipped.
    Sql(QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, ANA_N1, ANA_DEB_ORG) VALUES (99, 'A', 3)"));
    // No online line has le_code_mdb 99, so the update must return without error, leave the local
    // row in place and add nothing to the three online rows.
    EXPECT_NO_THROW(MajAnalytiqueServeur(99));
    EXPECT_EQ(TBancCompta::Valeur(FBanc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM ANALYTIQUE WHERE LE_CODE = 99")),
              QStringLiteral("1"));
    auto n = KWEBdd::CreerRequete(m->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("SELECT COUNT(*) FROM analytique"));
    EXPECT_EQ(n->Fields()[0]->AsInteger(), 3);
    // The connection belongs to the data module and would outlive the local copy, so it is closed
    // before that database object is destroyed.
    m->MySQLDataBaseDB_D_COMPTA()->Close();
}

TEST_F(SaisieAna, CopieNonPublieeIntacte)
{
    // Not published: the online copy is not even reached (no server bound here).
    ASSERT_FALSE(DossierPublieWeb(false));
    Ligne(M("100"), {});
    Montrer([&] {
        LigneParDefaut(QStringLiteral("A"));
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
    });
    EXPECT_FALSE(FForcee);
    // The local rows are written just the same: publication decides about the online copy alone.
    EXPECT_EQ(RangeesDossier(10), QStringList{QStringLiteral("A 100/0")});
}

TEST(LibelleDemandeRepartition, SelonLesNiveaux)
{
    // Empty levels are left out together with their slash.
    EXPECT_EQ(LibelleDemandeRepartition(QStringLiteral("B"), {}, {}), QStringLiteral("% Section B"));
    EXPECT_EQ(LibelleDemandeRepartition(QStringLiteral("A"), QStringLiteral("B"), {}), QStringLiteral("% Section A/B"));
    EXPECT_EQ(LibelleDemandeRepartition(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")),
              QStringLiteral("% Section A/B/C"));
    // Longer than 35 characters: each code cut to 8.
    EXPECT_EQ(LibelleDemandeRepartition(QStringLiteral("ABCDEFGHIJ"), QStringLiteral("KLMNOPQRST"), QStringLiteral("UVWXY")),
              QStringLiteral("% Section ABCDEFGH/KLMNOPQR/UVWXY"));
}

}  // namespace

// ---- Direct builder ----
//
// A stored entry of March 2024 (601000 debit 100 against 401100), written by the direct builder,
// whose line on 601000 already has a split; the entry loaded again by a second direct builder and
// the window opened on that line. Closing it rewrites the line's ANALYTIQUE rows in the dossier
// (the old rows gone, those of other lines kept) and, on a published dossier, on the online copy.

struct CasDirect {
    const char* Nom;
    std::vector<std::pair<const char*, const char*>> Anciennes;   // section, amount, stored with the line
    // The parameter has the base type because the class that runs the cases is declared below; the
    // scripts cast it back, which holds because Valider passes a SaisieAnaDirecte.
    std::function<void(SaisieAna&)> Saisir;                       // what the user does in the window
    QStringList Attendu;                                          // the line's rows, "N1 debit/credit"
};
KWE_CAS_NOMME(CasDirect, Nom)

class SaisieAnaDirecte : public SaisieAna, public ::testing::WithParamInterface<CasDirect> {
public:
    // What the table's scripts reach.
    using SaisieAna::Entree;
    using SaisieAna::FFenetre;
    using SaisieAna::LigneParDefaut;
    using SaisieAna::Remplacer;
    using SaisieAna::Taper;

protected:
    SaisieAnaDirecte()
    {
        // The entries of these tests are dated March 2024, so the financial year prepared here
        // must cover that month.
        PreparerExerciceGenEcr(FBanc, EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31));
        // The builder opens a connection to the online copy of its own, and this hook points it at
        // the test's database. The lambda keeps this fixture's address, so the former hook is
        // saved here and put back by the destructor.
        FAncienneLiaison = TGenererEcriture::DefinirLiaisonBaseClassement([this](TKWEDataBase& Base) {
            if (!FCopie)
                throw EGestion(QStringLiteral("pas de copie"));
            FCopie->Lier(Base, Base.Name());
        });
    }
    ~SaisieAnaDirecte() override
    {
        // The order matters: the window works on FCharge and goes first, then the builders. Work
        // still pending on the dossier is waited for while the hook and the copy exist, then the
        // hook is put back and the connection to the copy closed before the copy itself is
        // destroyed.
        FFenetre.reset();
        FCharge.reset();
        FStocke.reset();
        DataModuleBDDCompta()->AttendreTravauxDossier();
        TGenererEcriture::DefinirLiaisonBaseClassement(FAncienneLiaison);
        if (FCopie)
            DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
    }
    // The online copy on the server, published from now on.
    void Publier(const kwetest::TServeurMariaDB& Serveur)
    {
        // Must be called before Stocker when the stored entry is to reach the copy too. From here
        // on the hook finds FCopie filled and binds to it instead of throwing.
        FCopie.emplace(DescriptionCopieGenEcr(), kwebases::TMoteurBase::MariaDB, FBanc.Racine(), Serveur);
        FCopie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        ASSERT_TRUE(DossierPublieWeb(false));
    }
    // Stores the entry with the old split of its first line, then loads it into a second builder;
    // the stored line's code.
    int Stocker(const CasDirect& C)
    {
        // This method returns a value, so its checks are EXPECT ones: Google Test's ASSERT macros
        // need a void function.
        FStocke = std::make_unique<TGenererEcriture>();
        // Errors of the builder are gathered in Codes, and the tests end by checking that it is
        // empty.
        FStocke->SetMethodeErreurEcriture([this](TErreurEcriture& e) { Codes.push_back(e); });
        EXPECT_EQ(FStocke->InitEcriture(2024, 3, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("R1"),
                                        QString(), TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        // The two lines balance, 100 at the debit and 100 at the credit, and 601000 comes first so
        // that index 0 is the line with the split.
        for (const auto& [compte, debit, credit] : std::vector<std::tuple<const char*, int, int>>{
                 {"601000", 100, 0}, {"401100", 0, 100}})
            EXPECT_EQ(FStocke->_AjouterLigne(5, QStringLiteral("P1"), QString(), QStringLiteral("Achat"), Currency(debit),
                                             Currency(credit), QString::fromLatin1(compte), QString(), 1, 0,
                                             QLatin1Char('R'), Currency(), QString(), QString(), QString(), false,
                                             Currency(), QString(), QString()),
                      eeOk);
        // The old split is given before the entry is validated, so it is stored with its line; a
        // case without old sections adds nothing.
        for (const auto& [section, montant] : C.Anciennes)
            FStocke->_AjouterAnalytique(0, QString::fromLatin1(section), QString(), QString(), M(montant), Currency(),
                                        Currency());
        EXPECT_EQ(FStocke->Valider(false), eeOk);
        const int ecrCode = FStocke->Ecriture().ECR_CODE;
        // A second builder reads the entry from the base, so the window works on what was stored
        // and not on what the first builder still has in memory.
        FCharge = std::make_unique<TGenererEcriture>();
        FCharge->SetMethodeErreurEcriture([this](TErreurEcriture& e) { Codes.push_back(e); });
        FCharge->ChargerEcriture(ecrCode, false);
        EXPECT_EQ(FCharge->Lignes(0).CPT_CODE, QStringLiteral("601000"));
        return FCharge->Lignes(0).LE_CODE;
    }
    // The window on the loaded builder's first line, run by the case's script and validated.
    void Valider(const CasDirect& C)
    {
        // "Oui" confirms the removals that some scripts make; any other message fails the test in
        // the loop below, and a script that removes nothing may well produce none.
        kwetest::RepondeurBoites boites(QStringLiteral("Oui"));
        const int r = Montrer([&] {
            C.Saisir(*this);
            QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
        }, FCharge.get());
        EXPECT_FALSE(FForcee);
        EXPECT_EQ(r, int(mrOk));
        for (const QString& m : boites.Messages)
            EXPECT_EQ(m, QStringLiteral("Etes-vous-sûr ?"));
    }
    // The row codes are compared as a set before and after the save, so no order is asked for.
    QStringList CodesAnalytiques(int LeCode)
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                      QStringLiteral("SELECT ANA_CODE FROM ANALYTIQUE WHERE LE_CODE = %1").arg(LeCode));
        QStringList r;
        for (; !q->Eof(); q->Next())
            r << q->Fields()[0]->AsString();
        return r;
    }
    // The online rows of the line stored locally as LeCode, "N1 debit/credit", in code order.
    QStringList RangeesEnLigne(int LeCode)
    {
        // Goes through the online line, because analytic rows carry its code and le_code_mdb is
        // the link to the local one.
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                      QStringLiteral("SELECT a.ana_n1, a.ana_deb_org, a.ana_cre_org FROM analytique a INNER "
                                                     "JOIN ligne_ecriture l ON l.le_code = a.le_code WHERE l.le_code_mdb = %1 "
                                                     "ORDER BY a.ana_code")
                                          .arg(LeCode));
        QStringList r;
        for (; !q->Eof(); q->Next())
            r << QStringLiteral("%1 %2/%3").arg(q->Fields()[0]->AsString(), CurrToStr(q->Fields()[1]->AsCurrency()),
                                                CurrToStr(q->Fields()[2]->AsCurrency()));
        return r;
    }

    std::unique_ptr<TGenererEcriture> FStocke, FCharge;
    std::vector<TErreurEcriture> Codes;
    // Empty until Publier fills it; the hook and the destructor both test this to know whether
    // there is a copy.
    std::optional<kwebases::TBaseConstruite> FCopie;
    TGenererEcriture::TLiaisonBaseClassement FAncienneLiaison;
};

TEST_P(SaisieAnaDirecte, ReecritLesRangeesDuDossier)
{
    const CasDirect& c = GetParam();
    // A row of another line, left alone.
    Sql(QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, ANA_N1, ANA_DEB_ORG) VALUES (9999, 'C', 5)"));
    const int leCode = Stocker(c);
    // Taken before the window opens, to prove afterwards that the rows were written anew: even
    // section A left at 40 in the last case must have another code.
    const QStringList anciens = CodesAnalytiques(leCode);
    EXPECT_EQ(anciens.size(), qsizetype(c.Anciennes.size()));
    Valider(c);
    EXPECT_EQ(RangeesDossier(leCode), c.Attendu);
    for (const QString& code : CodesAnalytiques(leCode))
        EXPECT_FALSE(anciens.contains(code)) << "row " << code.toStdString() << " kept";
    EXPECT_EQ(RangeesDossier(9999), QStringList{QStringLiteral("C 5/0")});
    // The builder's list follows the window.
    QStringList liste;
    // Base and memory must agree after the save, since the same builder could go on working with
    // its list.
    const auto& l = FCharge->Lignes(0).ListeAnalytique;
    for (int i = 0; l && i < l->Count(); ++i)
        liste << QStringLiteral("%1 %2/%3").arg(l->Analytique(i).ANA_N1, CurrToStr(l->Analytique(i).ANA_DEB),
                                                CurrToStr(l->Analytique(i).ANA_CRE));
    EXPECT_EQ(liste, c.Attendu);
    EXPECT_TRUE(Codes.empty());
}

TEST_P(SaisieAnaDirecte, ReecritLaCopieEnLigne)
{
    KWE_EXIGER_MARIADB(serveur);
    const CasDirect& c = GetParam();
    // Published first, so that storing the entry already sends the line and its old split online.
    Publier(serveur);
    const int leCode = Stocker(c);
    // The stored entry can reach the copy after Valider has returned, so its work is waited for
    // before the old rows are read.
    DataModuleBDDCompta()->AttendreTravauxDossier();
    QStringList anciennes;
    for (const auto& [section, montant] : c.Anciennes)
        anciennes << QStringLiteral("%1 %2/0").arg(QString::fromLatin1(section), CurrToStr(M(montant)));
    EXPECT_EQ(RangeesEnLigne(leCode), anciennes);
    Valider(c);
    EXPECT_EQ(RangeesDossier(leCode), c.Attendu);
    // Read without waiting: the window's rewrite has reached the copy by the time it closes.
    EXPECT_EQ(RangeesEnLigne(leCode), c.Attendu);
    EXPECT_TRUE(Codes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Directs, SaisieAnaDirecte,
    ::testing::Values(
        CasDirect{"SansRepartitionUneSectionTapee", {}, [](SaisieAna& f) {
                      // Without an old split the whole 100 is proposed, and A takes it.
                      static_cast<SaisieAnaDirecte&>(f).LigneParDefaut(QStringLiteral("A"));
                  },
                  {QStringLiteral("A 100/0")}},
        CasDirect{"AncienneSupprimeeDeuxSectionsTapees", {{"A", "100"}}, [](SaisieAna& f) {
                      auto& d = static_cast<SaisieAnaDirecte&>(f);
                      d.FFenetre->GrilleAna->setCurrentCell(0, 0);
                      // Gives back the 100 of section A, so that B can take 60 and C the proposed
                      // 40. The old rows in the base stay until the save.
                      d.FFenetre->ActionSupprimer->trigger();
                      d.Taper(d.FFenetre->EditListeN1, QStringLiteral("B"));
                      d.Entree();
                      d.Remplacer(QStringLiteral("60"));
                      d.Entree();
                      d.Entree();
                      d.LigneParDefaut(QStringLiteral("C"));
                  },
                  {QStringLiteral("B 60/0"), QStringLiteral("C 40/0")}},
        CasDirect{"ResteCompleteGardeLAncienneSection", {{"A", "40"}}, [](SaisieAna& f) {
                      // Section A keeps its 40 without being typed again, and C is offered the 100
                      // - 40 = 60 left.
                      static_cast<SaisieAnaDirecte&>(f).LigneParDefaut(QStringLiteral("C"));
                  },
                  {QStringLiteral("A 40/0"), QStringLiteral("C 60/0")}}),
    kwetest::NomDuCas());

// The builder that shows the split window itself: the line on 601000 added to a published
// dossier opens the window, the sections typed there are the line's rows in both bases at once.
// The window and the copy's account insertion are those the accounting start-up registers (the
// bench removes them at its end): the builder reaches both through the accounting hooks, and the
// account the copy lacked is there afterwards.
class SaisieAnaOuverteParLeGenerateur : public SaisieAnaDirecte {};

TEST_F(SaisieAnaOuverteParLeGenerateur, RangeesEcritesDansLesDeuxBases)
{
    KWE_EXIGER_MARIADB(serveur);
    Publier(serveur);
    // Registers the hooks through which the builder finds the split window and adds accounts to
    // the copy; without them it would have no window to open when the line is added.
    InitialiserComptabilite();
    // Checked beforehand, so that finding the account at the end proves that the builder put it
    // there.
    ASSERT_FALSE(KWEBdd::ExisteValeur(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("COMPTE"),
                                      QStringLiteral("CPT_CODE"), QStringLiteral("601000")));
    FStocke = std::make_unique<TGenererEcriture>();
    FStocke->SetMethodeErreurEcriture([this](TErreurEcriture& e) { Codes.push_back(e); });
    // Set before the lines are added, since the window opens from within the adding of a line.
    FStocke->SetAfficherSaisieAna(true);
    ASSERT_EQ(FStocke->InitEcriture(2024, 3, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("R1"), QString(),
                                    TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    int fenetres = 0;
    kwetest::RepondeurBoites boites;
    QTimer guetteur;
    QObject::connect(&guetteur, &QTimer::timeout, [&] {
        auto* f = qobject_cast<TFormSaisieAna*>(QApplication::activeModalWidget());
        // The mark keeps later ticks from driving the same window again, as the key events below
        // can let the timer fire while the window is still open.
        if (!f || f->property("vue").toBool())
            return;
        f->setProperty("vue", true);
        ++fenetres;
        f->activateWindow();
        f->EditListeN1->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f->EditListeN1, QStringLiteral("B"));
        QTest::keyClick(f->focusWidget(), Qt::Key_Return);
        QTest::keyClick(f->focusWidget(), Qt::Key_A, Qt::ControlModifier);
        // 25 % of the 80 gives B 20, and C then takes the 60 left by accepting the proposals.
        QTest::keyClicks(f->focusWidget(), QStringLiteral("25"));
        QTest::keyClick(f->focusWidget(), Qt::Key_Return);
        QTest::keyClick(f->focusWidget(), Qt::Key_Return);
        f->EditListeN1->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f->EditListeN1, QStringLiteral("C"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(f->focusWidget(), Qt::Key_Return);
        QTest::mouseClick(f->BitBtnValider, Qt::LeftButton);
        // A window still open is hidden, and the test fails.
        if (f->isVisible()) {
            ADD_FAILURE() << "the split window stayed open";
            f->QDialog::setVisible(false);
        }
    });
    // Started before the lines are added: _AjouterLigne blocks while the window is open, so the
    // timer alone can type in it.
    guetteur.start(20);
    for (const auto& [compte, debit, credit] : std::vector<std::tuple<const char*, int, int>>{{"601000", 80, 0}, {"401100", 0, 80}})
        EXPECT_EQ(FStocke->_AjouterLigne(5, QStringLiteral("P1"), QString(), QStringLiteral("Achat"), Currency(debit),
                                         Currency(credit), QString::fromLatin1(compte), QString(), 1, 0, QLatin1Char('R'),
                                         Currency(), QString(), QString(), QString(), false, Currency(), QString(), QString()),
                  eeOk);
    guetteur.stop();
    // The split was already given in the window, so this stores the entry with no further
    // question.
    EXPECT_EQ(FStocke->Valider(false), eeOk);
    // The copy must have received everything before its rows and its accounts are read.
    DataModuleBDDCompta()->AttendreTravauxDossier();
    // Only the analytic line's account opens the window, and nothing is reported.
    EXPECT_EQ(fenetres, 1);
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
    const int leCode = FStocke->Lignes(0).LE_CODE;
    const QStringList attendu{QStringLiteral("B 20/0"), QStringLiteral("C 60/0")};
    EXPECT_EQ(RangeesDossier(leCode), attendu);
    EXPECT_EQ(RangeesEnLigne(leCode), attendu);
    EXPECT_TRUE(Codes.empty());
    EXPECT_TRUE(KWEBdd::ExisteValeur(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("COMPTE"),
                                     QStringLiteral("CPT_CODE"), QStringLiteral("601000")));
}

// The direct builder writes each row handed to it at once; when the rewrite that follows fails
// (here the dossier's ANALYTIQUE has lost a column the rewrite fills), the window stays open
// with the error and the line keeps the split it had stored, without the rows handed over.
class SaisieAnaDirecteEchec : public SaisieAnaDirecte {};

TEST_F(SaisieAnaDirecteEchec, LaRepartitionStockeeResteEntiere)
{
    // Stocker reads just the old sections of the case, so the name, the script and the expected
    // rows can stay empty.
    const int leCode = Stocker(CasDirect{"", {{"A", "100"}}, {}, {}});
    ASSERT_EQ(RangeesDossier(leCode), QStringList{QStringLiteral("A 100/0")});
    // Done once the entry is stored and loaded, so that the failure strikes the rewrite on closing
    // and not the preparation.
    Sql(QStringLiteral("ALTER TABLE ANALYTIQUE DROP COLUMN ANA_QTE2"));
    kwetest::RepondeurBoites boites(QStringLiteral("Oui"));
    bool ouverte = false;
    Montrer([&] {
        FFenetre->GrilleAna->setCurrentCell(0, 0);
        FFenetre->ActionSupprimer->trigger();
        // B takes the 100 given back by A and is handed to the builder when "Valider" is clicked,
        // before the rewrite fails.
        LigneParDefaut(QStringLiteral("B"));
        QTest::mouseClick(FFenetre->BitBtnValider, Qt::LeftButton);
        ouverte = FFenetre->isVisible();
    }, FCharge.get());
    EXPECT_TRUE(ouverte);
    // One box confirms the removal and the other reports the error; its wording comes from the
    // failure and is not compared.
    ASSERT_EQ(boites.Messages.size(), 2) << boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(boites.Messages.front(), QStringLiteral("Etes-vous-sûr ?"));
    // Neither half of the change remains: A, removed in the window, is still stored, and B,
    // already handed over, is not there.
    EXPECT_EQ(RangeesDossier(leCode), QStringList{QStringLiteral("A 100/0")});
}
