/*
 * Keeps a working copy of one entry line's analytic split and lets the user add, change and delete
 * its rows until the line's amount is spread. Preparer copies the rows from the entry generator
 * into FLignesAna and derives the balances FSolde, SoldeQte and SoldeQte2. A row then goes from
 * the level fields through EntreeMontant and ValiderMontant to EnregistrerLigneAna, which lowers
 * the balances and refills the grid. Modifying or deleting a row first gives its share back. The
 * generator, the line index and OrigineAnaLECode must be set before ShowModal, since Preparer
 * reads them.
 */
#include "accounting/fenetres/analytique/F_SaisieAna.h"

#include "accounting/fenetres/analytique/F_RechSectionAna.h"
#include "accounting/fenetres/analytique/F_RechSectionAnaNonHierarchique.h"
#include "accounting/fenetres/analytique/U_EditListe.h"
#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_RaccordsCompta.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "core/U_KWEFormater.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_EditMonnaie.h"
#include "forms/U_KWECreerFiches.h"
#include "forms/U_GestionCouleurs.h"
#include "forms/U_KWEUtilsStyle.h"
#include "forms/U_KWEUtilsTheme.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_UtilsDivers_Fenetres.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/rtl/SysUtils.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFormSaisieAna* FormSaisieAna = nullptr;

namespace {

// Logical database of both section queries in this unit, the level lists and the existence test.
const QString KBaseDossierSaisieAna = QStringLiteral("DB_D_COMPTA");

// Amounts in the messages: the locale amount text; quantities on four decimals.
QString TexteMontant(Currency c) { return KWEFormater::Nombre(c.ToDouble(), atcMonnetaire); }
QString TexteQuantite(Currency c) { return KWEFormater::Nombre(c.ToDouble(), atc4Decimales); }

// Rounds on the double before converting, so a quantity computed by division carries four decimals
// at most: 3.33333 becomes 3.3333.
Currency Arrondi4(double v) { return Currency::FromDouble(KWEFormater::ArrondiDecimal(v, 4)); }

// Works on a copy of the palette and changes the Base role alone, so text and selection colours
// stay as they were.
void ColorerSaisieAna(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

QColor CouleurFenetre() { return CouleurVCL(clWindow); }

// Column order of the grid. The header captions and the text list in RemplirGrille follow the same
// order, and columns from colPourcentage on are right-aligned, so a new column must be added in
// all these places. colNombre stays last because it serves as the column count.
enum TColonneAna { colN1, colN2, colN3, colLib, colPourcentage, colQte1, colQte2, colMontant, colMontantPiv, colNombre };

}  // namespace

// Registers the function that opens this window for a request, so callers need only the request
// structure. It either reuses the window held in FormSaisieAna or builds one that lives just for
// the call.
void InitialiserSaisieAna()
{
    DefinirFenetreSaisieAna([](const TDemandeSaisieAna& Demande) {
        if (Demande.FenetrePartagee) {
            // CreerFiche fills the global pointer; if it is still null afterwards, the request
            // ends without showing anything.
            KWECreerFiches().CreerFiche(FormSaisieAna);
            if (!FormSaisieAna)
                return;
            FormSaisieAna->OrigineAnaLECode = Demande.OrigineAnaLECode;
            FormSaisieAna->SetGenererEcritureAna(Demande.Generateur);
            FormSaisieAna->IndexLgnGE = Demande.IndexLigne;
            FormSaisieAna->SetSynchronisationAFaire(false);
            FormSaisieAna->ShowModal();
            return;
        }
        // A local window is destroyed on return, so nothing of its state reaches the next request.
        // The three values are set before ShowModal because Preparer runs at the start of that
        // call.
        TFormSaisieAna fenetre;
        fenetre.OrigineAnaLECode = Demande.OrigineAnaLECode;
        fenetre.SetGenererEcritureAna(Demande.Generateur);
        fenetre.IndexLgnGE = Demande.IndexLigne;
        fenetre.ShowModal();
    });
}

void TerminerSaisieAna() { DefinirFenetreSaisieAna(nullptr); }

// The deepest non-empty level decides how much of the chain is written: A, B and an empty third
// level give "% Section A/B", while A alone gives "% Section A". A filled third level always
// brings all three, even if the second is empty.
QString LibelleDemandeRepartition(const QString& N1, const QString& N2, const QString& N3)
{
    const QString debut = QStringLiteral("% Section ");
    QString r = debut + (!N3.isEmpty()   ? QStringLiteral("%1/%2/%3").arg(N1, N2, N3)
                         : !N2.isEmpty() ? QStringLiteral("%1/%2").arg(N1, N2)
                                         : N1);
    if (r.size() > 35)
        r = debut + QStringLiteral("%1/%2/%3").arg(N1.left(8), N2.left(8), N3.left(8));
    return r;
}

TFormSaisieAna::TFormSaisieAna(QWidget* parent) : TFicheBDD(parent)
{
    setObjectName(QStringLiteral("FormSaisieAna"));
    SetCaption(QStringLiteral("Saisie analytique"));
    ConstruireFenetre();
    // The key table is only described here. It gets its database and is opened in Preparer, so
    // building the window needs no open database.
    TableCLE_REPARTITION = std::make_unique<TKWETable>();
    TableCLE_REPARTITION->SetName(QStringLiteral("TableCLE_REPARTITION"));
    TableCLE_REPARTITION->SetTableName(QStringLiteral("CLE_REPARTITION"));
    TableCLE_REPARTITION->SetIndexName(QStringLiteral("PrimaryKey"));
    DataSourceCLE_REPARTITION = std::make_unique<TDataSource>();
    DataSourceCLE_REPARTITION->SetDataSet(TableCLE_REPARTITION.get());
}

TFormSaisieAna::~TFormSaisieAna() = default;

void TFormSaisieAna::ConstruireFenetre()
{
    SetKeyPreview(true);
    auto* principal = new QVBoxLayout(this);

    // Line strip (read-only).
    auto* bande = new QGridLayout;
    const auto titre = [&](int col, const QString& t) { bande->addWidget(new QLabel(t, this), 0, col); };
    const auto montant = [&](const char* nom, bool quatre) {
        auto* e = new TEditMonnaie(this);
        e->setObjectName(QString::fromLatin1(nom));
        e->setReadOnly(true);
        e->SetQuatreDecimales(quatre);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    EditJour = new QLineEdit(this);
    EditJour->setObjectName(QStringLiteral("EditJour"));
    EditPiece = new QLineEdit(this);
    EditPiece->setObjectName(QStringLiteral("EditPiece"));
    EditCompte = new TEditCompte(this);
    EditCompte->setObjectName(QStringLiteral("EditCompte"));
    EditCompte->SetGestion09(false);
    EditCompte->SetRechercheParLib(false);
    EditCompte->SetAffListeDeroulante(false);
    EditCompte->SetAffCptInterdit(false);
    EditCompte->setEnabled(false);
    EditLibelle = new QLineEdit(this);
    EditLibelle->setObjectName(QStringLiteral("EditLibelle"));
    for (QLineEdit* e : {EditJour, EditPiece, EditLibelle}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    EditJour->setMaximumWidth(40);
    EditDebit = montant("EditDebit", false);
    EditCredit = montant("EditCredit", false);
    EditQuantiteLigne = montant("EditQuantiteLigne", true);
    EditQuantiteLigne2 = montant("EditQuantiteLigne2", true);
    LabelUnite1 = new QLabel(QStringLiteral("Unité 1"), this);
    LabelUnite1->setObjectName(QStringLiteral("LabelUnite1"));
    LabelUnite2 = new QLabel(QStringLiteral("Unité 2"), this);
    LabelUnite2->setObjectName(QStringLiteral("LabelUnite2"));
    titre(0, QStringLiteral("Jour"));
    titre(1, QStringLiteral("Pièce"));
    titre(2, QStringLiteral("Compte"));
    titre(3, QStringLiteral("Libellé"));
    titre(4, QStringLiteral("Débit"));
    titre(5, QStringLiteral("Crédit"));
    titre(6, QStringLiteral("Quantité 1"));
    // Titles jump from column 6 to 8 because the fields are placed one per column in list order,
    // and the first unit label takes column 7 between the two quantities.
    titre(8, QStringLiteral("Qte. 2"));
    int col = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{EditJour, EditPiece, EditCompte, EditLibelle, EditDebit, EditCredit,
                                                      EditQuantiteLigne, LabelUnite1, EditQuantiteLigne2, LabelUnite2})
        bande->addWidget(w, 1, col++);
    principal->addLayout(bande);

    // Entry strip.
    auto* saisie = new QGridLayout;
    for (int n = 0; n < 3; ++n) {
        LabelNiveau[n] = new QLabel(QStringLiteral("Niveau %1 (F4)").arg(n + 1), this);
        LabelNiveau[n]->setObjectName(QStringLiteral("LabelNiveau%1").arg(n + 1));
        auto* e = new TEditListe(this);
        e->setObjectName(QStringLiteral("EditListeN%1").arg(n + 1));
        e->SetAfficherCode(true);
        e->SetAfficherLibelle(true);
        e->SetRechercheParLib(false);
        e->installEventFilter(this);
        saisie->addWidget(LabelNiveau[n], 0, n);
        saisie->addWidget(e, 1, n);
        (n == 0 ? EditListeN1 : n == 1 ? EditListeN2 : EditListeN3) = e;
    }
    EditLibSection = new QLineEdit(this);
    EditLibSection->setObjectName(QStringLiteral("EditLibSection"));
    EditLibSection->setReadOnly(true);
    EditLibSection->setFocusPolicy(Qt::NoFocus);
    saisie->addWidget(new QLabel(QStringLiteral("Libellé de la section"), this), 0, 3);
    saisie->addWidget(EditLibSection, 1, 3);
    const auto champ = [&](const char* nom, const QString& t, int c, bool quatre, QLabel** label) {
        auto* e = new TEditMonnaie(this);
        e->setObjectName(QString::fromLatin1(nom));
        e->SetQuatreDecimales(quatre);
        auto* l = new QLabel(t, this);
        if (label)
            *label = l;
        saisie->addWidget(l, 0, c);
        saisie->addWidget(e, 1, c);
        return e;
    };
    EditPourcentage = champ("EditPourcentage", QStringLiteral("%"), 4, false, nullptr);
    EditQte1 = champ("EditQte1", QStringLiteral("Qte. 1"), 5, true, &LabelQte1);
    EditQte2 = champ("EditQte2", QStringLiteral("Qte. 2"), 6, true, &LabelQte2);
    EditMontant = champ("EditMontant", QStringLiteral("Montant"), 7, false, nullptr);
    EditMontantEuros = champ("EditMontantEuros", QStringLiteral("Montant Euros"), 8, false, &LabelMontantEuros);
    EditMontantEuros->setReadOnly(true);
    EditMontantEuros->setFocusPolicy(Qt::NoFocus);
    principal->addLayout(saisie);

    // Field behaviour.
    const auto entree = [](int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; };
    // Enter is consumed by setting Key to 0. The typed text is validated first, so that
    // CalculerMontant reads the new percentage, and focus moves on last.
    EditPourcentage->OnKeyDown = [this, entree](int& Key, Qt::KeyboardModifiers) {
        if (!entree(Key))
            return;
        Key = 0;
        Proteger([&] {
            EditPourcentage->Valider();
            CalculerMontant(true);
            AllerSuivant(EditPourcentage);
        });
    };
    // Leaving the percentage recomputes the amount first, because both proportional quantities are
    // derived from EditMontant. Swapping the steps would base them on the previous amount.
    EditPourcentage->OnExit = [this] {
        Proteger([&] {
            CalculerMontant(true);
            EditQte1->SetMontant(QuantiteProportionnelle());
            EditQte2->SetMontant(Quantite2Proportionnelle());
        });
    };
    EditQte1->OnKeyDown = [this, entree](int& Key, Qt::KeyboardModifiers) {
        if (!entree(Key))
            return;
        Key = 0;
        Proteger([&] {
            EditQte1->Valider();
            CalculerMontant(false);
            AllerSuivant(EditQte1);
        });
    };
    // Here the quantity drives the amount, and the percentage is then read back from that amount.
    // With a line of 1000 for 40 units, entering 10 gives 250 and then 25 %.
    EditQte1->OnExit = [this] {
        Proteger([&] {
            CalculerMontant(false);
            EditPourcentage->SetMontant(PourcentageMontant());
        });
    };
    EditQte2->OnKeyDown = [this, entree](int& Key, Qt::KeyboardModifiers) {
        if (!entree(Key))
            return;
        Key = 0;
        EditQte2->Valider();
        AllerSuivant(EditQte2);
    };
    EditMontant->OnEnter = [this] { Proteger([&] { EntreeMontant(); }); };
    EditMontant->OnKeyDown = [this, entree](int& Key, Qt::KeyboardModifiers) {
        if (!entree(Key))
            return;
        Key = 0;
        Proteger([&] { ValiderMontant(); });
    };
    // Follows each change of the text, typed or set by code, so the converted amount keeps up with
    // the field. Code that must not trigger a conversion blocks the field's signals.
    connect(EditMontant, &QLineEdit::textChanged, this, [this] { Proteger([&] { MontantChange(); }); });

    // Grid of the rows.
    GrilleAna = new QTableWidget(0, colNombre, this);
    GrilleAna->setObjectName(QStringLiteral("DBGridAna"));
    GrilleAna->setHorizontalHeaderLabels({QStringLiteral("Niveau 1"), QStringLiteral("Niveau 2"), QStringLiteral("Niveau 3"),
                                          QStringLiteral("Libellé"), QStringLiteral("%"), QStringLiteral("Qte. 1"),
                                          QStringLiteral("Qte. 2"), QStringLiteral("Montant"), QStringLiteral("Montant Euros")});
    GrilleAna->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrilleAna->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrilleAna->setSelectionMode(QAbstractItemView::SingleSelection);
    GrilleAna->verticalHeader()->hide();
    GrilleAna->horizontalHeader()->setStretchLastSection(true);
    GrilleAna->installEventFilter(this);
    {
        // While a row is being modified the grid is disabled and its selected row shows on silver.
        QPalette p = GrilleAna->palette();
        p.setColor(QPalette::Disabled, QPalette::Highlight, CouleurVCL(clSilver));
        p.setColor(QPalette::Disabled, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::WindowText));
        GrilleAna->setPalette(p);
    }
    // A QLabel has no click signal, so the mouse release is caught in eventFilter.
    for (QLabel* unite : {LabelUnite1, LabelUnite2})
        if (unite)
            unite->installEventFilter(this);
    GrilleAna->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(GrilleAna, &QTableWidget::cellDoubleClicked, this, [this] { Proteger([&] { ModifierLigne(); }); });
    ActionModifier = new QAction(QStringLiteral("&Modifier"), this);
    ActionModifier->setObjectName(QStringLiteral("Modifier1"));
    ActionModifier->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    ActionSupprimer = new QAction(QStringLiteral("&Supprimer"), this);
    ActionSupprimer->setObjectName(QStringLiteral("Supprimer1"));
    ActionSupprimer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    for (QAction* a : {ActionModifier, ActionSupprimer}) {
        // The actions hang on the grid for its context menu, but the window-wide context lets
        // their shortcuts work while focus is in an entry field. MajActionsGrille is what disables
        // them.
        a->setShortcutContext(Qt::WindowShortcut);
        GrilleAna->addAction(a);
    }
    connect(ActionModifier, &QAction::triggered, this, [this] { Proteger([&] { ModifierLigne(); }); });
    connect(ActionSupprimer, &QAction::triggered, this, [this] { Proteger([&] { SupprimerLigne(); }); });
    principal->addWidget(GrilleAna, 1);

    auto* bas = new QHBoxLayout;
    BitBtnValider = new QPushButton(QStringLiteral("&Valider (+)"), this);
    BitBtnValider->setObjectName(QStringLiteral("BitBtnValider"));
    // The same button is both the OK result and the cancel button, so closing by Escape also ends
    // with mrOk.
    SetButtonModalResult(BitBtnValider, mrOk);
    SetButtonCancel(BitBtnValider);
    BitBtnRechSection = new QPushButton(QStringLiteral("&Rech. section..."), this);
    BitBtnRechSection->setObjectName(QStringLiteral("BitBtnRechSection"));
    BitBtnRechSection->setToolTip(QStringLiteral("Recherche une section (F6)"));
    BitBtnCleRepart = new QPushButton(QStringLiteral("&Clé repart..."), this);
    BitBtnCleRepart->setObjectName(QStringLiteral("BitBtnCleRepart"));
    BitBtnCleRepart->setToolTip(QStringLiteral("Choix d'une clé de répartition (F3)"));
    connect(BitBtnCleRepart, &QPushButton::clicked, this, [this] { Proteger([&] { ChoisirCleRepartition(); }); });
    connect(BitBtnRechSection, &QPushButton::clicked, this, [this] { Proteger([&] { RechercherSection(); }); });
    // An auto-default button in a dialog would react to Enter, which this window uses to move from
    // field to field.
    for (QPushButton* b : {BitBtnValider, BitBtnRechSection, BitBtnCleRepart})
        b->setAutoDefault(false);
    bas->addWidget(BitBtnValider);
    bas->addWidget(BitBtnRechSection);
    bas->addWidget(BitBtnCleRepart);
    bas->addStretch(1);
    LabelTitreSolde = new QLabel(QStringLiteral("Solde"), this);
    LabelSolde = new QLabel(this);
    LabelSolde->setObjectName(QStringLiteral("LabelSolde"));
    LabelSolde->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelSolde->setMinimumWidth(100);
    bas->addWidget(LabelTitreSolde);
    bas->addSpacing(5);
    bas->addWidget(LabelSolde);
    principal->addLayout(bas);

    setTabOrder(EditListeN1, EditListeN2);
    setTabOrder(EditListeN2, EditListeN3);
    setTabOrder(EditListeN3, EditPourcentage);
    setTabOrder(EditPourcentage, EditQte1);
    setTabOrder(EditQte1, EditQte2);
    setTabOrder(EditQte2, EditMontant);
    setTabOrder(EditMontant, BitBtnValider);
}

// Runs a handler's action and stops its exceptions at the event boundary, since Qt handlers should
// not let them through. EAbort ends the action silently, and other Exception types show their
// message. Nothing is rolled back: steps done before the throw stay done.
template <class F> void TFormSaisieAna::Proteger(F Action)
{
    try {
        Action();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        KweMessageDlg::Afficher(e.Message(), mtError, TMsgDlgButtons{mbOK});
    }
}

// Levels are numbered from 1; anything other than 1 or 2 gives the third field, so callers must
// stay within 1 to 3.
TEditListe* TFormSaisieAna::EditListe(int Niveau) const
{
    return Niveau == 1 ? EditListeN1 : Niveau == 2 ? EditListeN2 : EditListeN3;
}

QString TFormSaisieAna::TexteNiveau(int Niveau) const { return EditListe(Niveau)->text().trimmed(); }

// ---- A. Showing the window ----

int TFormSaisieAna::ShowModal()
{
    // Preparation comes before the window appears and outside Proteger, so its exceptions go to
    // the caller and the window is not shown.
    Preparer();
    return TFicheBDD::ShowModal();
}

// Resets the state left by a previous showing, loads the line, then adapts fields and columns to
// it. Later steps depend on earlier ones: ChargerLigneAna needs FHierarchique, and the visibility
// tests need FLigne and EcrMon, which it sets.
void TFormSaisieAna::Preparer()
{
    if (!FGenererEcritureAna)
        throw EGestion(QStringLiteral("Aucune écriture en cours de génération !"));
    IGenererEcriture& g = *FGenererEcritureAna;
    AuMoinsUneModif = false;
    ListeSectionADereviser.clear();
    ListeSectionADereviserLocal.clear();
    ChaineRev.clear();
    NumLgnCourant = -1;
    // A partly loaded entry is completed before Ecriture() and Lignes() are read below.
    if (g.ChargementPartiel())
        g.CplmtChgmtEcr();
    const TEcriture ecr = g.Ecriture();
    // A positive code must be found in TableECRITURE, otherwise the window is refused. A code of
    // zero or less skips the lookup.
    if (ecr.ECR_CODE > 0) {
        TKWETable& t = *DataModuleBDDCompta()->TableECRITURE();
        if (!t.Active())
            t.Open();
        if (!t.FindKey({Variant(ecr.ECR_CODE)}, true))
            throw EGestion(QStringLiteral("Ecriture \"%1\" non trouvée !").arg(ecr.ECR_CODE));
    }
    FHierarchique = AnalytiqueHierarchique();
    FNbNiveaux = NbNiveauxAnalytiques();
    LECodeEnCours = g.Lignes(IndexLgnGE).LE_CODE;
    ChargerLigneAna();

    // The amount to spread and the starting percentage and quantities.
    EditMontant->SetMontant(FSolde);
    // With rows already present, the next row starts from zero percentage and quantities. With
    // none, the first row is proposed as the whole line: 100 %, the full balance and all the
    // quantities.
    if (!FLignesAna.empty()) {
        EditPourcentage->SetMontant(Currency());
        EditQte1->SetMontant(Currency());
        EditQte2->SetMontant(Currency());
    } else {
        EditPourcentage->SetMontant(Currency(100));
        EditQte1->SetMontant(SoldeQte);
        EditQte2->SetMontant(SoldeQte2);
    }
    // The level captions, and the levels this dossier uses.
    for (int n = 1; n <= 3; ++n) {
        LabelNiveau[n - 1]->setText(LibelleNiveauAna(n));
        GrilleAna->horizontalHeaderItem(n - 1)->setText(LibelleNiveauAna(n));
        // Levels beyond the dossier's count are disabled and silver. The disabled state also
        // matters elsewhere: EntreeMontant does not require them, AllerSuivant skips them and
        // SetModifEnCours leaves their colour alone.
        EditListe(n)->setEnabled(n <= FNbNiveaux);
        ColorerSaisieAna(EditListe(n), n <= FNbNiveaux ? CouleurFenetre() : CouleurVCL(clSilver));
    }
    // Quantities and the other currency, shown only where they apply.
    FQuantitesAffichees = GestionQuantites() && EstCompteQuantite(FLigne.CPT_CODE);
    for (QWidget* w : std::initializer_list<QWidget*>{EditQte1, EditQte2, LabelQte1, LabelQte2})
        w->setVisible(FQuantitesAffichees);
    // A quantity field opens only when the line itself has that quantity; without one there is
    // nothing to share out.
    EditQte1->setEnabled(FQuantitesAffichees && FLigne.LE_QTE != Currency());
    EditQte2->setEnabled(FQuantitesAffichees && FLigne.LE_QTE2 != Currency());
    GrilleAna->setColumnHidden(colQte1, !FQuantitesAffichees);
    GrilleAna->setColumnHidden(colQte2, !(FQuantitesAffichees && EditQte2->isEnabled()));
    // True when the entry's currency differs from that of the current financial year. It governs
    // the converted amount's field, label and column, and makes MontantChange do its work.
    FAutreMonnaie = EcrMon != MonnaieExerciceEnCours();
    EditMontantEuros->setVisible(FAutreMonnaie);
    LabelMontantEuros->setVisible(FAutreMonnaie);
    GrilleAna->setColumnHidden(colMontantPiv, !FAutreMonnaie);
    resize(FQuantitesAffichees ? (FAutreMonnaie ? 1175 : 1100) : (FAutreMonnaie ? 1040 : 964), height());
    // The distribution keys.
    TableCLE_REPARTITION->SetDataBase(DataModuleBDDCompta()->DatabaseD_COMPTA());
    // The table may still be open from an earlier showing; Refresh then picks up changes made to
    // the keys since.
    if (TableCLE_REPARTITION->Active())
        TableCLE_REPARTITION->Refresh();
    else
        TableCLE_REPARTITION->Open();
    TableCLE_REPARTITION->FieldByName(QStringLiteral("CR_CODE"))->SetDisplayLabel(QStringLiteral("Code"));
    TableCLE_REPARTITION->FieldByName(QStringLiteral("CR_LIB"))->SetDisplayLabel(QStringLiteral("Libellé"));
    TableCLE_REPARTITION->FieldByName(QStringLiteral("CR_AUTO"))->SetVisible(false);
    // The first level's list and the grid.
    ChargerListe(EditListeN1, 1);
    // Clears any modification colour and enables the grid again. It comes after the fields were
    // enabled or disabled, because it repaints enabled ones only.
    SetModifEnCours(false);
    // ChargerLigneAna has already filled the grid, but before FQuantitesAffichees and
    // FAutreMonnaie were known for this line. This second pass writes the quantity and converted
    // texts correctly.
    RemplirGrille();
    EditListeN1->setFocus();
    // What is left to spread gets a new row ready.
    if (FSolde != Currency()) {
        PreparerNouvelleLigne(false);
        QString cle;
        TKWETable& comptes = *DataModuleBDDCompta()->TableCOMPTE();
        if (!comptes.Active())
            comptes.Open();
        if (comptes.FindKey({Variant(EditCompte->text())}))
            cle = comptes.FieldByName(QStringLiteral("CR_CODE"))->AsString();
        // The account's own distribution key has priority, and Locate puts the key table on it
        // before it is applied. Only if the account has no key, or the key is not listed, is the
        // origin line's split copied, and then only when OrigineAnaLECode is not -1.
        if (!cle.isEmpty() && TableCLE_REPARTITION->Locate(QStringLiteral("CR_CODE"), Variant(cle), {}))
            AppliquerCleRepartition();
        else if (OrigineAnaLECode != -1)
            RecopierAnalytiqueOrigine();
    }
    MajActionsGrille();
}

// Fills a level's drop-down. In a hierarchical dossier, level 2 depends on the code typed in level
// 1, and level 3 on both codes above it, so those lists must be reloaded after a parent changes;
// eventFilter does this when the field gets focus. In the other mode each level is listed by
// itself, whatever the other fields hold.
void TFormSaisieAna::ChargerListe(TEditListe* Liste, int N)
{
    QString sql;
    std::vector<QString> valeurs;
    if (FHierarchique) {
        if (N == 1)
            sql = QStringLiteral("SELECT DISTINCT SEC_N1, SEC_LIB FROM SECTION_ANA WHERE (SEC_N1 <> '') AND (SEC_N2 = '') AND "
                                 "(SEC_N3 = '') ORDER BY SEC_N1 ASC");
        else if (N == 2) {
            // The parent code is bound as a parameter, so quotes in what the user typed cannot
            // break the query.
            sql = QStringLiteral("SELECT DISTINCT SEC_N2, SEC_N1, SEC_LIB FROM SECTION_ANA WHERE (SEC_N2 <> '') AND (SEC_N1 = "
                                 ":N1) AND (SEC_N3 = '')");
            valeurs = {TexteNiveau(1)};
        } else {
            sql = QStringLiteral("SELECT DISTINCT SEC_N3, SEC_N2, SEC_N1, SEC_LIB FROM SECTION_ANA WHERE (SEC_N3 <> '') AND "
                                 "(SEC_N2 = :N2) AND (SEC_N1 = :N1)");
            valeurs = {TexteNiveau(1), TexteNiveau(2)};
        }
    } else if (N < 3)
        sql = QStringLiteral("SELECT DISTINCT SEC_N%1, SEC_LIB FROM SECTION_ANA WHERE SEC_N%2 = '' ORDER BY SEC_N%1 ASC")
                  .arg(N)
                  .arg(N + 1);
    else
        sql = QStringLiteral("SELECT DISTINCT SEC_N3, SEC_LIB FROM SECTION_ANA ORDER BY SEC_N3 ASC");
    auto q = KWEBdd::CreerRequete(KBaseDossierSaisieAna, sql, false);
    // Values are kept in level order, so the first is always N1 and the second, present for level
    // 3 only, is N2.
    if (valeurs.size() >= 1)
        q->ParamByName(QStringLiteral("N1")).SetAsString(valeurs[0]);
    if (valeurs.size() >= 2)
        q->ParamByName(QStringLiteral("N2")).SetAsString(valeurs[1]);
    q->Open();
    QStringList codes, libelles;
    for (; !q->Eof(); q->Next()) {
        const QString code = q->FieldByName(QStringLiteral("SEC_N%1").arg(N))->AsString().trimmed();
        // Blank codes are skipped together with their labels, because the two lists are matched by
        // position.
        if (code.isEmpty())
            continue;
        codes << code;
        libelles << q->FieldByName(QStringLiteral("SEC_LIB"))->AsString().trimmed();
    }
    // The field's text is compared after the lists are replaced and put back if it changed,
    // without signals, so reloading a list on focus does not lose a typed code.
    const QString texte = Liste->text();
    Liste->SetListeCode(codes);
    Liste->SetListeLibelle(libelles);
    if (Liste->text() != texte) {
        const QSignalBlocker b(Liste);
        Liste->setText(texte);
    }
}

// ---- B. Loading the line ----

Currency TFormSaisieAna::MontantLigne() const
{
    // The debit if it is not zero, otherwise the credit. The result is zero when both are, so
    // methods that divide by it test for that first.
    return FLigne.LE_DEB_ORG != Currency() ? FLigne.LE_DEB_ORG : FLigne.LE_CRE_ORG;
}

// A label belongs to a full chain only in a hierarchical dossier. In the other mode each level has
// its own section, so the result is empty. An unknown chain also gives an empty text. The lookup
// moves the shared section table to the row found.
QString TFormSaisieAna::LibelleSection(const QString& N1, const QString& N2, const QString& N3) const
{
    if (!FHierarchique)
        return QString();
    TKWETable& t = *DataModuleBDDCompta()->TableSECTION_ANA();
    if (!t.Active())
        t.Open();
    return t.FindKey({Variant(N1), Variant(N2), Variant(N3)}) ? t.FieldByName(QStringLiteral("SEC_LIB"))->AsString()
                                                               : QString();
}

// Copies the line and its analytic rows into the window and works out what is left to spread. The
// balances start at the line's full amount and quantities, and each existing row is taken off
// them.
void TFormSaisieAna::ChargerLigneAna()
{
    IGenererEcriture& g = *FGenererEcritureAna;
    const TEcriture ecr = g.Ecriture();
    FLigne = g.Lignes(IndexLgnGE);
    EcrMon = ecr.ECR_MON;
    // Starts at zero so that no date from a previous line remains if the day, month and year do
    // not form a valid one.
    DateEcr = 0;
    TryEncodeDate(ecr.ECR_ANNEE, ecr.ECR_MOIS, FLigne.LE_JOUR, DateEcr);
    EditJour->setText(QString::asprintf("%.2d", int(FLigne.LE_JOUR)));
    EditPiece->setText(FLigne.LE_PIECE);
    EditCompte->setText(FLigne.CPT_CODE);
    EditLibelle->setText(FLigne.LE_LIB);
    FLeTaux = FLigne.LE_TAUX;
    EditQuantiteLigne->SetMontant(FLigne.LE_QTE);
    EditQuantiteLigne2->SetMontant(FLigne.LE_QTE2);
    LabelUnite1->setText(FLigne.UN_CODE);
    LabelUnite2->setText(FLigne.UN_CODE2);
    // Sets the side on which rows are stored and balances computed. A line with no debit, even one
    // with no amount at all, counts as credit.
    LeDebCre = FLigne.LE_DEB_ORG != Currency() ? QStringLiteral("DEB") : QStringLiteral("CRE");
    EditDebit->SetMontant(FLigne.LE_DEB_ORG);
    EditCredit->SetMontant(FLigne.LE_CRE_ORG);
    ColorerSaisieAna(EditDebit, FLigne.LE_DEB_ORG != Currency() ? JAUNE_ZX : CouleurFenetre());
    ColorerSaisieAna(EditCredit, FLigne.LE_CRE_ORG != Currency() ? JAUNE_ZX : CouleurFenetre());

    FLignesAna.clear();
    FSolde = MontantLigne();
    SoldeQte = FLigne.LE_QTE;
    SoldeQte2 = FLigne.LE_QTE2;
    // FLigne is a copy, so after the generator creates the list the line must be read again to see
    // it.
    if (!FLigne.ListeAnalytique) {
        g.CreerListeAnalytique(IndexLgnGE);
        FLigne = g.Lignes(IndexLgnGE);
    }
    bool avecQuantite = false;
    const int nb = FLigne.ListeAnalytique ? FLigne.ListeAnalytique->Count() : 0;
    for (int i = 0; i < nb; ++i) {
        const TAnalytique a = FLigne.ListeAnalytique->LAnalytique(i);
        TLigneSaisieAna l;
        // The ID identifies a row independently of its position. NumLgnCourant holds it while the
        // row is being modified.
        l.ID = FProchainID++;
        l.ANA_N1 = a.ANA_N1;
        l.ANA_N2 = a.ANA_N2;
        l.ANA_N3 = a.ANA_N3;
        l.ANA_DEB_ORG = a.ANA_DEB;
        l.ANA_CRE_ORG = a.ANA_CRE;
        l.ANA_DEB_PIV = a.ANA_DEB_PIV;
        l.ANA_CRE_PIV = a.ANA_CRE_PIV;
        l.ANA_QTE = a.ANA_QTE;
        l.ANA_QTE2 = a.ANA_QTE2;
        l.SEC_LIB = LibelleSection(a.ANA_N1, a.ANA_N2, a.ANA_N3);
        FLignesAna.push_back(l);
        // A row counts positively on the line's side and negatively on the other. For a debit line
        // of 1000 with rows of 600 debit and 100 credit, the balance is 1000 - 600 + 100 = 500.
        FSolde -= LeDebCre == QStringLiteral("DEB") ? a.ANA_DEB - a.ANA_CRE : a.ANA_CRE - a.ANA_DEB;
        SoldeQte -= a.ANA_QTE;
        SoldeQte2 -= a.ANA_QTE2;
        avecQuantite = avecQuantite || a.ANA_QTE != Currency();
    }
    AfficherSolde();
    RemplirGrille();
    // Applies to a line that has a first quantity and rows, none of which carries one. As soon as
    // one row has a quantity, the existing split is kept.
    if (SoldeQte != Currency() && FLigne.LE_QTE != Currency() && !avecQuantite && nb > 0)
        RepartirQuantites();
}

void TFormSaisieAna::AfficherSolde() { AfficherMontant(LabelSolde, true, FSolde); }

// Rebuilds the whole grid from FLignesAna, with row r of the grid showing element r. ModifierLigne
// and SupprimerLigne rely on this match, so the grid must not be sorted on its own.
void TFormSaisieAna::RemplirGrille()
{
    const Currency ligne = MontantLigne();
    const bool debit = LeDebCre == QStringLiteral("DEB");
    GrilleAna->setRowCount(int(FLignesAna.size()));
    for (int r = 0; r < int(FLignesAna.size()); ++r) {
        const TLigneSaisieAna& l = FLignesAna[size_t(r)];
        const Currency montant = l.ANA_DEB_ORG != Currency() ? l.ANA_DEB_ORG : l.ANA_CRE_ORG;
        // A row on the side opposite to the line shows negative.
        const bool oppose = debit ? (l.ANA_DEB_ORG == Currency() && l.ANA_CRE_ORG != Currency())
                                  : (l.ANA_DEB_ORG != Currency());
        const Currency pivot = l.ANA_DEB_PIV != Currency() ? l.ANA_DEB_PIV : l.ANA_CRE_PIV;
        // The share is left blank for a line of zero, which avoids the division. A row of 250 on a
        // line of 1000 shows 25.
        const QString pourcentage =
            ligne == Currency() ? QString() : TexteMontant(KWEFormater::ArrondiMonnetaire(montant.ToDouble() * 100 / ligne.ToDouble()));
        const QStringList textes{l.ANA_N1, l.ANA_N2, l.ANA_N3, l.SEC_LIB, pourcentage,
                                 FQuantitesAffichees ? TexteQuantite(l.ANA_QTE) : QString(),
                                 FQuantitesAffichees ? TexteQuantite(l.ANA_QTE2) : QString(),
                                 TexteMontant(oppose ? -montant : montant), FAutreMonnaie ? TexteMontant(pivot) : QString()};
        for (int c = 0; c < colNombre; ++c) {
            // setItem hands the item to the table, which deletes the one it replaces, so refilling
            // does not leak.
            auto* item = new QTableWidgetItem(textes[c]);
            if (c >= colPourcentage)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c <= colN3) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            if (c == colLib)
                item->setForeground(Qt::gray);
            if (c == colMontant || c == colMontantPiv)
                item->setForeground((c == colMontant && oppose) ? KWEUtilsTheme::ObtenirCouleurMontantNegatif()
                                                                 : KWEUtilsTheme::ObtenirCouleurMontantPositif());
            GrilleAna->setItem(r, c, item);
        }
    }
    MajActionsGrille();
}

// ---- C. A new row ----

void TFormSaisieAna::PreparerNouvelleLigne(bool AvecFocus)
{
    // Only a positive balance is proposed as the next row. The percentage is computed after the
    // amount is set because it is read from that field. The starting values are then recorded so
    // that ValiderMontant can tell which fields the user changed. With no positive balance,
    // amounts and quantities stay as they are and only the levels are cleared.
    if (FSolde > Currency()) {
        EditMontant->SetMontant(FSolde);
        EditQte1->SetMontant(SoldeQte);
        EditPourcentage->SetMontant(PourcentageMontant());
        EditQte2->SetMontant(SoldeQte2);
        MtDepart = EditMontant->Montant();
        QteDepart = EditQte1->Montant();
        QteDepart2 = EditQte2->Montant();
    }
    for (int n = 1; n <= 3; ++n) {
        const QSignalBlocker b(EditListe(n));
        EditListe(n)->setText(QString());
    }
    EditLibSection->clear();
    if (AvecFocus)
        EditListeN1->setFocus();
}

// Switches between entering a new row and modifying one: fields turn green and the grid is locked,
// so no other row can be picked until the current one is stored.
void TFormSaisieAna::SetModifEnCours(bool Value)
{
    FModifEnCours = Value;
    const QColor c = Value ? VERT_ZX : CouleurFenetre();
    // Disabled fields are left out, which keeps unused levels silver.
    for (QWidget* w : std::initializer_list<QWidget*>{EditListeN1, EditListeN2, EditListeN3, EditLibSection, EditPourcentage,
                                                      EditQte1, EditQte2, EditMontant, EditMontantEuros})
        if (w->isEnabled())
            ColorerSaisieAna(w, c);
    GrilleAna->setEnabled(!Value);
    MajActionsGrille();
}

void TFormSaisieAna::MajActionsGrille()
{
    // Rows can be modified or deleted only when there is at least one and no modification is under
    // way. Every change to these three conditions must be followed by a call here.
    const bool actif = !FLignesAna.empty() && NumLgnCourant == -1 && !FModifEnCours;
    ActionModifier->setEnabled(actif);
    ActionSupprimer->setEnabled(actif);
}

// ---- D. Entering a row ----

Currency TFormSaisieAna::PourcentageMontant() const
{
    const Currency ligne = MontantLigne();
    if (ligne == Currency())
        return Currency();
    // Share of the line's amount held by EditMontant, rounded as money: 100 out of 300 gives
    // 33.33.
    return KWEFormater::ArrondiMonnetaire(EditMontant->Montant().ToDouble() * 100 / ligne.ToDouble());
}

// Sets the amount from the percentage or from the first quantity, then limits it to the balance.
// It changes EditMontant only; callers update the percentage and quantities themselves.
void TFormSaisieAna::CalculerMontant(bool DepuisPourcentage)
{
    const Currency ligne = MontantLigne();
    // A new row starts from the whole balance. That value remains when the calculation is by
    // quantity but the line has none. A row being modified keeps its current amount in that case.
    if (NumLgnCourant == -1)
        EditMontant->SetMontant(FSolde);
    if (DepuisPourcentage)
        EditMontant->SetMontant(KWEFormater::ArrondiMonnetaire(ligne.ToDouble() * EditPourcentage->Montant().ToDouble() / 100));
    else if (FLigne.LE_QTE != Currency())
        EditMontant->SetMontant(
            KWEFormater::ArrondiMonnetaire(ligne.ToDouble() / FLigne.LE_QTE.ToDouble() * EditQte1->Montant().ToDouble()));
    // On a line of 1000 with 200 left, 30 % first gives 300 and is then brought down to 200.
    if (EditMontant->Montant() > FSolde)
        EditMontant->SetMontant(FSolde);
}

Currency TFormSaisieAna::QuantiteProportionnelle() const
{
    const Currency montant = EditMontant->Montant();
    if (!FQuantitesAffichees || montant == Currency() || MontantLigne() == Currency())
        return Currency();
    // The line's quantity is divided in the same ratio as its amount. With 10 units on a line of
    // 300, an amount of 100 gives 10 / (300 / 100) = 3.3333. The cap keeps rounding from handing
    // out more than is left, and the zero tests above protect both divisions.
    const Currency q = Arrondi4(FLigne.LE_QTE.ToDouble() / (MontantLigne().ToDouble() / montant.ToDouble()));
    return q > SoldeQte ? SoldeQte : q;
}

Currency TFormSaisieAna::Quantite2Proportionnelle() const
{
    const Currency montant = EditMontant->Montant();
    if (!FQuantitesAffichees || montant == Currency() || MontantLigne() == Currency())
        return Currency();
    // Same ratio as for the first quantity, capped by the second quantity's own balance.
    const Currency q = Arrondi4(FLigne.LE_QTE2.ToDouble() / (MontantLigne().ToDouble() / montant.ToDouble()));
    return q > SoldeQte2 ? SoldeQte2 : q;
}

// Tests one level by itself: a code exists as soon as one section carries it at that level,
// whatever its other levels. The level number goes into the column name, while the code is bound
// as a parameter.
bool TFormSaisieAna::SectionInexistante(int Niveau, const QString& Code)
{
    auto q = KWEBdd::CreerRequete(
        KBaseDossierSaisieAna, QStringLiteral("SELECT COUNT(SEC_CODE) AS NB_ENREG FROM SECTION_ANA WHERE (SEC_N%1 = :CODE)").arg(Niveau),
        false);
    q->ParamByName(QStringLiteral("CODE")).SetAsString(Code);
    q->Open();
    // COUNT returns one row even when nothing matches, so the field can be read without testing
    // for the end of the query.
    return q->FieldByName(QStringLiteral("NB_ENREG"))->AsInteger() == 0;
}

// Checks the sections when the user reaches the amount, before a row can be stored on them. A
// hierarchical dossier looks up the chain as a whole; otherwise each level is looked up
// separately.
void TFormSaisieAna::EntreeMontant()
{
    // Every level used must be given before an amount.
    if (EditMontant->Montant() != Currency())
        for (int n = 1; n <= 3; ++n)
            if (EditListe(n)->isEnabled() && TexteNiveau(n).isEmpty()) {
                // Leaves before the section lookups, so the user is not asked to create a chain
                // that is still incomplete. Disabled levels are not required.
                KweMessageDlg::Afficher(QStringLiteral("Tous les niveaux doivent être précisés !"), mtWarning,
                                        TMsgDlgButtons{mbOK});
                EditListeN1->setFocus();
                return;
            }
    const QString n1 = TexteNiveau(1), n2 = TexteNiveau(2), n3 = TexteNiveau(3);
    if (FHierarchique) {
        // A hierarchical chain must exist, or be created.
        TKWETable& t = *DataModuleBDDCompta()->TableSECTION_ANA();
        if (!t.Active())
            t.Open();
        if (t.FindKey({Variant(n1), Variant(n2), Variant(n3)}))
            EditLibSection->setText(t.FieldByName(QStringLiteral("SEC_LIB"))->AsString());
        else {
            const int r = KweMessageDlg::Afficher(
                QStringLiteral("La chaine de section %1 / %2 / %3 n'existe pas. Voulez-vous la créer ?").arg(n1, n2, n3),
                mtConfirmation, mbYesNo);
            // Refusing, or failing to add the section, sends the user back to the first level.
            // After a successful creation the chain is looked up again to show its label.
            if (r == mrNo || !AjouterSectionAna(n1, n2, n3))
                EditListeN1->setFocus();
            else if (t.FindKey({Variant(n1), Variant(n2), Variant(n3)}))
                EditLibSection->setText(t.FieldByName(QStringLiteral("SEC_LIB"))->AsString());
        }
    } else {
        // Each level's section must exist, or be created.
        const QString codes[3] = {n1, n2, n3};
        for (int k = 1; k <= 3; ++k) {
            if (!SectionInexistante(k, codes[k - 1]))
                continue;
            const int r = KweMessageDlg::Afficher(
                QStringLiteral("La section %1 n'existe pas. Voulez-vous la créer ?").arg(codes[k - 1]), mtConfirmation, mbYesNo);
            if (r == mrNo || !AjouterSectionAna(n1, n2, n3))
                EditListe(k)->setFocus();
        }
    }
    CalculerMontant(true);
}

// Final step of entering a row: aligns quantities and percentage with the amount, checks each
// against its balance, then stores. Each refusal returns before EnregistrerLigneAna, so rows and
// balances are unchanged, and the exceeding value is replaced by what is left.
void TFormSaisieAna::ValiderMontant()
{
    EditMontant->Valider();
    GrilleAna->setEnabled(true);
    ColorerSaisieAna(EditListeN1, CouleurFenetre());
    // Quantities left as they started follow the amount in proportion.
    if (EditQte1->Montant() == QteDepart && EditMontant->Montant() != MtDepart)
        EditQte1->SetMontant(QuantiteProportionnelle());
    if (EditQte2->Montant() == QteDepart2 && EditMontant->Montant() != MtDepart)
        EditQte2->SetMontant(Quantite2Proportionnelle());
    // Computed after the quantities are adjusted and before any check, then reused by the refusal
    // branches below.
    const Currency pourcentage = PourcentageMontant();
    EditPourcentage->SetMontant(pourcentage);
    // Never more than what is left to spread.
    if (EditMontant->Montant() == Currency())
        return;
    if (EditMontant->Montant() > FSolde) {
        KweMessageDlg::Afficher(QStringLiteral("Le montant saisi ne peut être supérieur à %1 !").arg(TexteMontant(FSolde)),
                                mtInformation, TMsgDlgButtons{mbOK});
        EditPourcentage->SetMontant(pourcentage);
        EditQte1->SetMontant(SoldeQte);
        EditQte2->SetMontant(SoldeQte2);
        EditMontant->SetMontant(FSolde);
        EditMontant->setFocus();
        EditMontant->selectAll();
        return;
    }
    if (EditQte1->Montant() > SoldeQte) {
        KweMessageDlg::Afficher(QStringLiteral("La quantité saisie ne peut être supérieure à %1 !").arg(TexteQuantite(SoldeQte)),
                                mtInformation, TMsgDlgButtons{mbOK});
        EditPourcentage->SetMontant(pourcentage);
        EditQte1->SetMontant(SoldeQte);
        EditMontant->SetMontant(FSolde);
        EditQte1->setFocus();
        return;
    }
    if (EditQte2->Montant() > SoldeQte2) {
        KweMessageDlg::Afficher(
            QStringLiteral("La quantité 2 saisie ne peut être supérieure à %1 !").arg(TexteQuantite(SoldeQte2)), mtInformation,
            TMsgDlgButtons{mbOK});
        EditPourcentage->SetMontant(pourcentage);
        EditQte2->SetMontant(SoldeQte2);
        EditMontant->SetMontant(FSolde);
        EditQte2->setFocus();
        return;
    }
    // The row stored; the next one made ready, or the validation button reached.
    EnregistrerLigneAna(TexteNiveau(1), TexteNiveau(2), TexteNiveau(3), EditMontant->Montant(), EditQte1->Montant(),
                        EditQte2->Montant());
    // FSolde has already been lowered by the row just stored. If 400 of 1000 remain, the next row
    // is proposed for 400; at zero, the fields are emptied and focus goes to the validation
    // button.
    if (FSolde > Currency())
        PreparerNouvelleLigne(true);
    else {
        for (int n = 1; n <= 3; ++n) {
            const QSignalBlocker b(EditListe(n));
            EditListe(n)->setText(QString());
        }
        EditLibSection->clear();
        // The amount is set to zero and the text then cleared, so the field looks empty instead of
        // showing a zero. Blocking the signals keeps MontantChange from running on these changes.
        for (TEditMonnaie* e : {EditMontant, EditPourcentage, EditQte1, EditQte2}) {
            const QSignalBlocker b(e);
            e->SetMontant(Currency());
            e->setText(QString());
        }
        BitBtnValider->setFocus();
    }
}

void TFormSaisieAna::MontantChange()
{
    if (!FAutreMonnaie)
        return;
    // Uses the amount still being typed, not the validated one, so the conversion is visible
    // before Enter is pressed.
    EditMontantEuros->SetMontant(
        ConvertirDevise(MonnaieExerciceEnCours(), EcrMon, DateEcr, EditMontant->MontantEnCoursSaisie(), FLeTaux));
}

// ---- E. Storing a row ----

TFormSaisieAna::TLigneSaisieAna* TFormSaisieAna::LigneAna(int ID)
{
    // The pointer leads into the FLignesAna vector and is valid only until a row is added or
    // removed. An unknown ID gives null.
    for (TLigneSaisieAna& l : FLignesAna)
        if (l.ID == ID)
            return &l;
    return nullptr;
}

// Stores a new row when NumLgnCourant is -1, otherwise overwrites the row with that ID. The
// balance arithmetic is the same for both, because ModifierLigne has already given the old row's
// share back: with 0 left, reopening a row of 300 and storing 200 leaves 100.
void TFormSaisieAna::EnregistrerLigneAna(const QString& N1, const QString& N2, const QString& N3, Currency Montant,
                                         Currency Qte, Currency Qte2)
{
    const Currency pivot = EcrMon == MonnaieExerciceEnCours()
                               ? Montant
                               : ConvertirDevise(MonnaieExerciceEnCours(), EcrMon, DateEcr, Montant, FLeTaux);
    // What is left to spread.
    FSolde -= Montant;
    AfficherSolde();
    // The row that brings the balance to zero takes all of the remaining first quantity, so
    // rounding leaves nothing over. For 10 units in three equal parts, two rows of 3.3333 leave
    // 3.3334 for the last.
    if (FSolde == Currency())
        Qte = SoldeQte;
    SoldeQte -= Qte;
    SoldeQte2 -= Qte2;
    // A new row, or the one being modified.
    TLigneSaisieAna* l = nullptr;
    // A new row gets its own ID. The pointer is taken after push_back, which may move the vector's
    // elements.
    if (NumLgnCourant == -1) {
        FLignesAna.push_back(TLigneSaisieAna{});
        l = &FLignesAna.back();
        l->ID = FProchainID++;
    } else if (!(l = LigneAna(NumLgnCourant)))
        throw EGestion(QStringLiteral("Ligne analytique non trouvée !"));
    // The row's sections, amounts on its side and quantities.
    l->ANA_N1 = N1;
    l->ANA_N2 = N2;
    l->ANA_N3 = N3;
    const bool debit = LeDebCre == QStringLiteral("DEB");
    l->ANA_DEB_ORG = debit ? Montant : Currency();
    l->ANA_DEB_PIV = debit ? pivot : Currency();
    l->ANA_CRE_ORG = debit ? Currency() : Montant;
    l->ANA_CRE_PIV = debit ? Currency() : pivot;
    l->ANA_QTE = Qte;
    l->ANA_QTE2 = Qte2;
    l->SEC_LIB = LibelleSection(N1, N2, N3);
    // The sections whose review is undone.
    if (!ChaineRev.isEmpty()) {
        // ChaineRev holds the chain a modified row had before the change and is empty for a new
        // row. A row moved from A/B/C to A/B/D thus puts both chains into ListeSectionADereviser.
        ListeSectionADereviser.insert(ChaineRev);
        ListeSectionADereviserLocal.insert(ChaineRev);
    }
    ListeSectionADereviser.insert(TexteNiveau(1) + QLatin1Char('/') + TexteNiveau(2) + QLatin1Char('/') + TexteNiveau(3));
    ChaineRev.clear();
    // Back to -1, so the next row stored is a new one and the grid actions can be enabled again.
    NumLgnCourant = -1;
    SetModifEnCours(false);
    AuMoinsUneModif = true;
    RemplirGrille();
}

// ---- F. Modifying and deleting rows ----

void TFormSaisieAna::ModifierLigne()
{
    const int r = GrilleAna->currentRow();
    // Nothing happens without a valid selected row or while another row is being modified; a
    // second start would give a share back twice.
    if (FLignesAna.empty() || NumLgnCourant != -1 || FModifEnCours || r < 0 || r >= int(FLignesAna.size()))
        return;
    // A copy is enough, since the stored row is changed only in EnregistrerLigneAna, which finds
    // it again by its ID.
    const TLigneSaisieAna l = FLignesAna[size_t(r)];
    NumLgnCourant = l.ID;
    for (int n = 1; n <= 3; ++n) {
        const QSignalBlocker b(EditListe(n));
        EditListe(n)->setText(n == 1 ? l.ANA_N1 : n == 2 ? l.ANA_N2 : l.ANA_N3);
    }
    ChaineRev = l.ANA_N1 + QLatin1Char('/') + l.ANA_N2 + QLatin1Char('/') + l.ANA_N3;
    EditMontant->SetMontant(LeDebCre == QStringLiteral("DEB") ? l.ANA_DEB_ORG : l.ANA_CRE_ORG);
    EditPourcentage->SetMontant(PourcentageMontant());
    EditQte1->SetMontant(l.ANA_QTE);
    EditQte2->SetMontant(l.ANA_QTE2);
    // These starting values let ValiderMontant see whether a quantity was left alone while the
    // amount changed, in which case it follows the amount.
    QteDepart = l.ANA_QTE;
    QteDepart2 = l.ANA_QTE2;
    MtDepart = EditMontant->Montant();
    // The row's own share returns to the balances before focus moves to the amount, because the
    // limits are checked against them. With nothing left to spread, a row of 300 could otherwise
    // not be stored again at 300.
    FSolde += EditMontant->Montant();
    SoldeQte += l.ANA_QTE;
    SoldeQte2 += l.ANA_QTE2;
    AfficherSolde();
    SetModifEnCours(true);
    EditMontant->setFocus();
}

// Removes the selected row after confirmation and makes its amount and quantities available again.
// If the balance is then positive, PreparerNouvelleLigne proposes it for the next row.
void TFormSaisieAna::SupprimerLigne()
{
    const int r = GrilleAna->currentRow();
    if (FLignesAna.empty() || NumLgnCourant != -1 || FModifEnCours || r < 0 || r >= int(FLignesAna.size()))
        return;
    // Copied because the values are still needed after erase, when a reference into the vector
    // would no longer point to this row.
    const TLigneSaisieAna l = FLignesAna[size_t(r)];
    const Currency montant = LeDebCre == QStringLiteral("DEB") ? l.ANA_DEB_ORG : l.ANA_CRE_ORG;
    if (KweMessageDlg::Afficher(QStringLiteral("Etes-vous-sûr ?"), mtWarning, mbYesNo) != mrYes)
        return;
    FLignesAna.erase(FLignesAna.begin() + r);
    FSolde += montant;
    SoldeQte += l.ANA_QTE;
    SoldeQte2 += l.ANA_QTE2;
    AfficherSolde();
    RemplirGrille();
    PreparerNouvelleLigne(true);
}

// ---- Keys ----

void TFormSaisieAna::AllerSuivant(QWidget* Depuis)
{
    // Order in which Enter moves through the fields; it matches the tab order set in
    // ConstruireFenetre, so the two should be changed together.
    const std::initializer_list<QWidget*> ordre{EditListeN1, EditListeN2, EditListeN3, EditPourcentage,
                                                EditQte1,    EditQte2,    EditMontant, BitBtnValider};
    bool trouve = false;
    for (QWidget* w : ordre) {
        // Takes the first usable field after the starting one. With a single level in use, the
        // first level leads straight to the percentage. If no later field is usable, focus stays
        // where it is.
        if (trouve && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
        trouve = trouve || w == Depuis;
    }
}

// Window-wide keys: F2 goes to the grid and plus validates. Setting Key to 0 marks the key as
// handled; other keys go on to the base window.
void TFormSaisieAna::DoKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_F2) {
        GrilleAna->setFocus();
        Key = 0;
        return;
    }
    if (Key == Qt::Key_Plus) {
        // While one of the amount fields reports ModeOp(), plus is left to the normal handling and
        // does not close the window.
        for (TEditMonnaie* e : {EditPourcentage, EditMontant, EditQte1, EditQte2})
            if (e->ModeOp())
                return TFicheBDD::DoKeyDown(Key, Shift);
        Key = 0;
        BitBtnValider->click();
        return;
    }
    TFicheBDD::DoKeyDown(Key, Shift);
}

// Catches keys before the level fields and the grid handle them. Returning true consumes the
// event; anything not handled goes on to the base window.
bool TFormSaisieAna::eventFilter(QObject* Watched, QEvent* Event)
{
    for (int n = 1; n <= 3; ++n) {
        TEditListe* e = EditListe(n);
        if (Watched != e)
            continue;
        // The list is reloaded on each entry into levels 2 and 3, since the codes above may have
        // changed. The event is not consumed, so the field still gets its focus.
        if (Event->type() == QEvent::FocusIn && n > 1)
            Proteger([&] { ChargerListe(e, n); });
        if (Event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(Event);
            const bool listeOuverte = e->ListBox() && e->ListBox()->isVisible();
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !FTransmissionListe) {
                if (k->modifiers() & Qt::ShiftModifier)
                    BitBtnValider->click();
                else {
                    // An open list takes its row first.
                    if (listeOuverte) {
                        // The copied key passes through this same filter. The flag makes it skip
                        // the Enter branch and reach the field, which can take the row of its open
                        // list; without it the call would repeat endlessly. Only then does focus
                        // move on.
                        FTransmissionListe = true;
                        QKeyEvent copie(k->type(), k->key(), k->modifiers(), k->text());
                        QCoreApplication::sendEvent(e, &copie);
                        FTransmissionListe = false;
                    }
                    AllerSuivant(e);
                }
                return true;
            }
            // Escape is the window's (its "Valider" button), the level field keeping none.
            if (k->key() == Qt::Key_Escape) {
                if (listeOuverte)
                    e->FermerListe();
                BitBtnValider->click();
                return true;
            }
            if (k->key() == Qt::Key_F6) {
                BitBtnRechSection->click();
                return true;
            }
            if (k->key() == Qt::Key_F7) {
                BitBtnCleRepart->click();
                return true;
            }
        }
    }
    // A click on either unit text of the line strip searches a section too.
    if ((Watched == LabelUnite1 || Watched == LabelUnite2) && Event->type() == QEvent::MouseButtonRelease) {
        // Goes through the button, so a click on a unit text follows exactly the same path as the
        // button itself.
        BitBtnRechSection->click();
        return true;
    }
    if (Watched == GrilleAna && Event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(Event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) {
            // Enter and Space do the same as a double click on the row, and the grid does not see
            // the key.
            Proteger([&] { ModifierLigne(); });
            return true;
        }
    }
    return TFicheBDD::eventFilter(Watched, Event);
}

namespace {

// A template because it needs only the members N1, N2, N3, Detail and Executer() that both pickers
// offer. The current codes are passed as presets, and the caller's strings are changed only when a
// choice is confirmed.
template <class TRecherche>
bool ChoisirSection(TRecherche& Recherche, QString& N1, QString& N2, QString& N3)
{
    Recherche.N1 = N1;
    Recherche.N2 = N2;
    Recherche.N3 = N3;
    Recherche.Detail = true;
    if (!Recherche.Executer())
        return false;
    N1 = Recherche.N1;
    N2 = Recherche.N2;
    N3 = Recherche.N3;
    return true;
}

}   // namespace

// Opens the picker that suits the dossier's mode, with the typed levels as its starting point. A
// cancelled search leaves the fields and the focus unchanged.
void TFormSaisieAna::RechercherSection()
{
    QString n1 = TexteNiveau(1), n2 = TexteNiveau(2), n3 = TexteNiveau(3);
    bool choisi = false;
    if (AnalytiqueHierarchique()) {
        TRechSectionAna recherche;
        choisi = ChoisirSection(recherche, n1, n2, n3);
    } else {
        TRechSectionAnaNonHierarchique recherche;
        choisi = ChoisirSection(recherche, n1, n2, n3);
    }
    if (!choisi)
        return;
    EditListeN1->setText(n1);
    EditListeN2->setText(n2);
    EditListeN3->setText(n3);
    // Entering the amount runs EntreeMontant, so a chain chosen in the picker goes through the
    // same checks as a typed one.
    EditMontant->setFocus();
}
