/*
 * Edits one row of the accounts table handed over by SetTable, existing or in insertion, across
 * several tabs. PreparerAffichage reads the dossier's settings and prepares a creation or a
 * modification; AfficherCompte then records the row's starting values and fills the tabs. Valider
 * runs before OK, a navigator move or a keyboard move goes on, and ApresDeplacement reloads the
 * form for the row reached. The Tab key follows an order computed from the controls' positions.
 * TModifCompte configures the form and runs it with or without a window, and
 * InitialiserModifCompte registers it behind the account hooks. The table must be set before the
 * form is shown.
 */
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "core/U_KWELog.h"

#include "accounting/fenetres/comptes/F_FrameParamCompteImmo.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/D_BDDGuideRev.h"
#include "accounting/donnees/U_ReglesCompte.h"
#include "accounting/donnees/U_RaccordsCompta.h"
#include "accounting/ecritures/U_UtilsTVA.h"
#include "accounting/routines/U_UtilsAnalytique.h"
#include "common/U_KWEDossier.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "environments/U_DroitsFonction.h"
#include "forms/F_ChoixEnreg.h"
#include "forms/GestionClavier.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_Test.h"
#include "platform/rtl/Exception.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel* Etiquette(const QString& Texte, QWidget* Parent, int X, int Y)
{
    auto* l = new QLabel(Texte, Parent);
    l->move(X, Y);
    return l;
}

// Places a control by coordinates relative to Parent, with a height fixed at 24. The positions
// given here also decide the Tab order, since AjouterArrets sorts by them and not by creation
// order.
template <class T> T* Controle(const QString& Nom, QWidget* Parent, int X, int Y, int L)
{
    auto* c = new T(Parent);
    c->setObjectName(Nom);
    c->setGeometry(X, Y, L, 24);
    return c;
}

TDBEdit* EditChamp(const QString& Nom, const QString& Champ, TDataSource* Source, QWidget* Parent, int X, int Y, int L,
                   int Longueur)
{
    auto* e = Controle<TDBEdit>(Nom, Parent, X, Y, L);
    e->SetDataSource(Source);
    e->SetDataField(Champ);
    e->setMaxLength(Longueur);
    return e;
}

// A control Tab stops on: shown in the window, enabled, taking the focus by Tab. The buttons of a
// radio group pass the Tab focus among themselves as the focus moves (only the one last focused
// keeps it): any of them counts.
bool ArretTabulation(const QWidget* W, const QWidget* Fenetre)
{
    // isVisibleTo answers as if the window were shown, so a control counts before the window
    // appears, but not when one of its parents inside the window is hidden. isEnabled is false as
    // soon as a parent is disabled.
    if (!W->isVisibleTo(Fenetre) || !W->isEnabled())
        return false;
    const auto* radio = qobject_cast<const QRadioButton*>(W);
    if (radio && radio->autoExclusive())
        return W->focusPolicy() != Qt::NoFocus;
    return (W->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// Children in reading order: rows from the top, a row taking every child whose top lies in the
// upper half of the row's highest child; left to right within a row.
QList<QWidget*> EnLignes(QList<QWidget*> Enfants)
{
    // Sorting by top edge lets one scan cut the rows; the second sort orders a row by left edge.
    // With an edit at y 8 and 24 high, its label at y 12 and another edit at y 38, the limit is 8
    // + 12 = 20: the first two share a row and 38 opens the next. Both sorts are stable, so
    // children at equal positions keep the order they came in.
    std::stable_sort(Enfants.begin(), Enfants.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    QList<QWidget*> ordre;
    for (qsizetype i = 0; i < Enfants.size();) {
        // At least 1 is added so that a child of height 0 or 1 still lies below its own limit;
        // otherwise j would stay at i and the loop would not advance.
        const int limite = Enfants[i]->y() + std::max(1, Enfants[i]->height() / 2);
        qsizetype j = i;
        while (j < Enfants.size() && Enfants[j]->y() < limite)
            ++j;
        QList<QWidget*> ligne = Enfants.mid(i, j - i);
        std::stable_sort(ligne.begin(), ligne.end(), [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        ordre += ligne;
        i = j;
    }
    return ordre;
}

// Appends the Tab stops inside Conteneur: its children in reading order (those whose left edge
// is at Colonne or beyond after the others, when Colonne > 0); a child that takes no focus is a
// container walked in turn. Radio buttons of one group are one stop: the ticked one, else the
// first.
void AjouterArrets(const QWidget* Conteneur, const QWidget* Fenetre, int Colonne, QList<QWidget*>& Chaine)
{
    QList<QWidget*> gauche, droite;
    for (QObject* o : Conteneur->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // A hidden child is dropped together with everything inside it. Child windows such as
        // dialogs are skipped because they have a Tab order of their own.
        if (!w || w->isWindow() || !w->isVisibleTo(Fenetre))
            continue;
        (Colonne > 0 && w->x() >= Colonne ? droite : gauche) << w;
    }
    for (QWidget* w : EnLignes(gauche) + EnLignes(droite)) {
        if (!ArretTabulation(w, Fenetre)) {
            // Labels and plain group boxes take no Tab focus, so they are searched instead of
            // added; a label yields nothing. Colonne is not passed down, because it is measured in
            // the outer container's coordinates. A control that is itself a stop is not entered,
            // so an editable list and its inner line edit count once.
            AjouterArrets(w, Fenetre, 0, Chaine);
            continue;
        }
        if (auto* radio = qobject_cast<QRadioButton*>(w); radio && radio->autoExclusive()) {
            // With four buttons and the third ticked, cochee is true and the other three are
            // skipped. With none ticked, the first is added and the others then find it in Chaine
            // through representee. A ticked button that cannot be reached does not count, or the
            // group would lose its stop.
            bool cochee = false, representee = false;
            for (QRadioButton* r : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
                cochee = cochee || (r->isChecked() && ArretTabulation(r, Fenetre));
                representee = representee || Chaine.contains(r);
            }
            if (cochee ? !radio->isChecked() : representee)
                continue;
        }
        Chaine << w;
    }
}

}   // namespace

// ---- Form ----

TFormModifCompte::TFormModifCompte(QWidget* parent)
    : TFicheBDD(parent), FDataSourceCOMPTE(std::make_unique<TDataSource>())
{
    setObjectName(QStringLiteral("FormModifCompte"));
    SetCaption(QStringLiteral("*"));
    resize(900, 440);
    auto* principal = new QHBoxLayout(this);
    PageControlModifCpt = new QTabWidget(this);
    PageControlModifCpt->setObjectName(QStringLiteral("PageControlModifCpt"));
    principal->addWidget(PageControlModifCpt, 1);
    const auto onglet = [&](const char* Nom, const QString& Titre) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(Nom));
        PageControlModifCpt->addTab(w, Titre);
        return w;
    };
    TabSheetCompte = onglet("TabSheetCompte", QStringLiteral("Compte"));
    TabSheetTVA = onglet("TabSheetTVA", QStringLiteral("TVA"));
    TabSheetBudAna = onglet("TabSheetBudAna", QStringLiteral("Analytique/Budgétaire"));
    TabSheetRelanceClient = onglet("TabSheetRelanceClient", QStringLiteral("Relance client"));
    TabSheetQuantite = onglet("TabSheetQuantite", QStringLiteral("Quantité"));
    TabSheetPoste = onglet("TabSheetPoste", QStringLiteral("Poste"));
    TabSheetChampsLibres = onglet("TabSheetChampsLibres", QStringLiteral("Champs libres"));
    TabSheetImmobilisation = onglet("TabSheetImmobilisation", QStringLiteral("Immobilisation"));

    TDataSource* source = FDataSourceCOMPTE.get();
    DeclarerDataSource(*source);
    // Tab Compte: what the checks and the save read.
    QWidget* c = TabSheetCompte;
    Etiquette(QStringLiteral("N° de compte"), c, 8, 12);
    EditCompte = Controle<TEditCompte>(QStringLiteral("EditCompte"), c, 130, 8, 140);
    Etiquette(QStringLiteral("Intitulé"), c, 8, 42);
    DBEditCPT_LIB = EditChamp(QStringLiteral("DBEditCPT_LIB"), QStringLiteral("CPT_LIB"), source, c, 130, 38, 360, 50);
    Etiquette(QStringLiteral("Radical de substitution pour la liasse/plaquette :"), c, 8, 72)
        ->setObjectName(QStringLiteral("LabelRadical"));
    DBEditCPT_ASSIMILE = EditChamp(QStringLiteral("DBEditCPT_ASSIMILE"), QStringLiteral("CPT_ASSIMILE"), source, c, 130, 68, 120, 12);
    Etiquette(QStringLiteral("Regroupement"), c, 8, 102);
    DBEditCPT_REGROUP_EC =
        EditChamp(QStringLiteral("DBEditCPT_REGROUP_EC"), QStringLiteral("CPT_REGROUP_EC"), source, c, 130, 98, 80, 3);
    Etiquette(QStringLiteral("N° de collectif"), c, 8, 132);
    DBEditCPT_CPT_COL = EditChamp(QStringLiteral("DBEditCPT_CPT_COL"), QStringLiteral("CPT_CPT_COL"), source, c, 130, 128, 140, 13);
    GroupBoxLangues = new QGroupBox(QStringLiteral("Langues"), c);
    GroupBoxLangues->setObjectName(QStringLiteral("GroupBoxLangues"));
    GroupBoxLangues->setGeometry(8, 164, 490, 90);
    Etiquette(QStringLiteral("Langue 1"), GroupBoxLangues, 8, 26);
    // No data source or column is given yet: SetTable binds the two language edits when the table
    // has a CPT_LIB1 column and hides their group otherwise.
    DBEditCPT_LIB1 = Controle<TDBEdit>(QStringLiteral("DBEditCPT_LIB1"), GroupBoxLangues, 120, 22, 360);
    Etiquette(QStringLiteral("Langue 2"), GroupBoxLangues, 8, 56);
    DBEditCPT_LIB2 = Controle<TDBEdit>(QStringLiteral("DBEditCPT_LIB2"), GroupBoxLangues, 120, 52, 360);

    // Tab TVA.
    QWidget* t = TabSheetTVA;
    GroupBoxCompteRef = new QGroupBox(QStringLiteral("Compte hors taxe associé"), t);
    GroupBoxCompteRef->setObjectName(QStringLiteral("GroupBoxCompteRef"));
    GroupBoxCompteRef->setGeometry(8, 8, 224, 64);
    EditCompteCompteRef = Controle<TEditCompte>(QStringLiteral("EditCompteCompteRef"), GroupBoxCompteRef, 8, 28, 140);
    EditCompteCompteRef->SetAffListeDeroulante(true);
    BtnChoixCompteRef = Controle<QToolButton>(QStringLiteral("BtnChoixCompteRef"), GroupBoxCompteRef, 152, 28, 28);
    BtnChoixCompteRef->setText(QStringLiteral("..."));
    BtnMultiHT = Controle<QToolButton>(QStringLiteral("BtnMultiHT"), GroupBoxCompteRef, 184, 28, 28);
    BtnMultiHT->setText(QStringLiteral("+"));
    BtnMultiHT->setToolTip(QStringLiteral("Multi hors-taxe pour la saisie comptable"));
    GroupBoxTVA = new QGroupBox(QStringLiteral("Code TVA"), t);
    GroupBoxTVA->setObjectName(QStringLiteral("GroupBoxTVA"));
    GroupBoxTVA->setGeometry(240, 8, 224, 64);
    EditTVA_CODE = Controle<QLineEdit>(QStringLiteral("EditTVA_CODE"), GroupBoxTVA, 8, 28, 140);
    EditTVA_CODE->setMaxLength(16);
    BtnChoixTVA = Controle<QToolButton>(QStringLiteral("BtnChoixTVA"), GroupBoxTVA, 152, 28, 28);
    BtnChoixTVA->setText(QStringLiteral("..."));
    GroupBoxReferences = new QGroupBox(QStringLiteral("Références déclarations"), t);
    GroupBoxReferences->setObjectName(QStringLiteral("GroupBoxReferences"));
    GroupBoxReferences->setGeometry(8, 80, 224, 90);
    LabelCA3 = Etiquette(QStringLiteral("CA3"), GroupBoxReferences, 8, 30);
    DBComboBoxCA3 = Controle<TDBComboBox>(QStringLiteral("DBComboBoxCA3"), GroupBoxReferences, 60, 26, 100);
    LabelCA12 = Etiquette(QStringLiteral("CA12"), GroupBoxReferences, 8, 60);
    DBComboBoxCA12 = Controle<TDBComboBox>(QStringLiteral("DBComboBoxCA12"), GroupBoxReferences, 60, 56, 100);
    // Editable, so that a text absent from the list can be shown and typed. The lists are still
    // empty here; PreparerAffichage fills them from CodesCA3 and CodesCA12.
    for (TDBComboBox* b : {DBComboBoxCA3, DBComboBoxCA12})
        b->setEditable(true);
    GroupBoxTypeTVA = new QGroupBox(QStringLiteral("Type de TVA"), t);
    GroupBoxTypeTVA->setObjectName(QStringLiteral("GroupBoxTypeTVA"));
    GroupBoxTypeTVA->setGeometry(240, 80, 300, 90);
    Etiquette(QStringLiteral("(D)ébit/(E)ncaissement"), GroupBoxTypeTVA, 8, 30);
    DBComboBoxTYPE_TVA = Controle<TDBComboBox>(QStringLiteral("DBComboBoxTYPE_TVA"), GroupBoxTypeTVA, 170, 26, 60);
    DBComboBoxTYPE_TVA->addItems({QStringLiteral("D"), QStringLiteral("E")});
    DBComboBoxTYPE_TVA->setToolTip(QStringLiteral("D pour TVA sur les débits E pour TVA sur les encaissements"));
    CheckBoxIntraComm = Controle<QCheckBox>(QStringLiteral("CheckBoxIntraComm"), GroupBoxTypeTVA, 8, 56, 280);
    CheckBoxIntraComm->setText(QStringLiteral("Autoliquidation (intra-communautaire,...)"));
    GroupBoxMasque = new QGroupBox(QStringLiteral("Masque de saisie associé"), t);
    GroupBoxMasque->setObjectName(QStringLiteral("GroupBoxMasque"));
    GroupBoxMasque->setGeometry(8, 178, 532, 64);
    EditMasque = Controle<QLineEdit>(QStringLiteral("EditMasque"), GroupBoxMasque, 8, 28, 360);
    EditMasque->setReadOnly(true);
    BtnChoixMasque = Controle<QToolButton>(QStringLiteral("BtnChoixMasque"), GroupBoxMasque, 372, 28, 28);
    BtnChoixMasque->setText(QStringLiteral("..."));
    BtnAucunMasque = Controle<QPushButton>(QStringLiteral("BtnAucunMasque"), GroupBoxMasque, 408, 28, 80);
    BtnAucunMasque->setText(QStringLiteral("Aucun"));
    for (TDBComboBox* b : {DBComboBoxCA3, DBComboBoxCA12, DBComboBoxTYPE_TVA})
        b->SetDataSource(source);
    DBComboBoxCA3->SetDataField(QStringLiteral("CPT_CA3"));
    DBComboBoxCA12->SetDataField(QStringLiteral("CPT_CA12"));
    DBComboBoxTYPE_TVA->SetDataField(QStringLiteral("CPT_TYPE_TVA"));

    ConstruireOngletCompte();
    ConstruireOngletsAnalytiqueRelance();
    ConstruireOngletsQuantitePosteChampsLibres();
    ConstruireOngletImmo();
    // The pages whose controls are placed by hand are never narrower or lower than those controls
    // (with the margin they keep on the left and the top): the right-hand panel, wider with the
    // navigator, would otherwise leave the page too narrow for the groups on its right.
    for (int i = 0; i < PageControlModifCpt->count(); ++i)
        if (QWidget* page = PageControlModifCpt->widget(i); !page->layout()) {
            // This has to follow the Construire calls, since childrenRect covers the controls
            // present at that moment. right() is the last pixel inside, hence the + 1:
            // GroupBoxMasque, at x 8 and 532 wide, ends at 539 and asks for a page at least 539 +
            // 1 + 8 = 548 wide. Pages with a layout are passed over because the layout sets their
            // minimum.
            const QRect place = page->childrenRect();
            page->setMinimumSize(place.right() + 1 + 8, place.bottom() + 1 + 8);
        }

    // Right-hand panel.
    auto* panneau = new QWidget(this);
    panneau->setObjectName(QStringLiteral("PanelBoutons"));
    auto* v = new QVBoxLayout(panneau);
    DBNavigatorCompte = new TDBNavigator(panneau);
    DBNavigatorCompte->setObjectName(QStringLiteral("DBNavigatorCompte"));
    DBNavigatorCompte->SetDataSource(source);
    GestionClavier = new TGestionClavier(this);
    // Raising EAbandonDeplacement is how a refusal by Valider reaches the keyboard handler and
    // gives up the move. The navigator's buttons get the same check from eventFilter.
    GestionClavier->SurAvantDeplacementEnreg = [this](QObject*, TTypeDeplacement) {
        if (Valider() != mrOk)
            throw EAbandonDeplacement{};
    };
    GestionClavier->SurApresDeplacementEnreg = [this](QObject*, TTypeDeplacement) { ApresDeplacement(); };
    BitBtnOk = new QPushButton(QStringLiteral("&OK"), panneau);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    BitBtnAnnuler = new QPushButton(QStringLiteral("A&nnuler"), panneau);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    SetButtonModalResult(BitBtnAnnuler, mrCancel);
    SetButtonCancel(BitBtnAnnuler);
    v->addWidget(DBNavigatorCompte);
    v->addStretch();
    v->addWidget(BitBtnOk);
    v->addWidget(BitBtnAnnuler);
    principal->addWidget(panneau);

    // Events.
    connect(BitBtnOk, &QPushButton::clicked, this, [this] {
        // Enter can click the default button while the focus is still in the field being typed.
        // Moving the focus first makes that field run its exit handling, such as SortieCompteRef
        // or SortieTVA, before Valider reads the values.
        BitBtnOk->setFocus();
        const int r = Valider();
        if (r != mrNone)
            SetModalResult(r);
    });
    connect(EditCompte, &QLineEdit::textChanged, this, [this] { AutoriserBtnOk(); });
    connect(DBEditCPT_LIB, &QLineEdit::textChanged, this, [this] { AutoriserBtnOk(); });
    EditCompte->OnEnter = [this] { CodeCptEntre = EditCompte->text().trimmed(); };
    EditCompteCompteRef->OnExit = [this] { SortieCompteRef(); };
    connect(EditTVA_CODE, &QLineEdit::editingFinished, this, [this] { SortieTVA(); });
    // A failure of a chooser is shown as the error it raised.
    const auto protege = [](const std::function<void()>& Action) {
        // Action is captured by copy: the connected slot outlives the call to protege, and a
        // reference to the argument would dangle.
        return [Action] {
            try {
                Action();
            } catch (const Exception& e) {
                KweMessageDlg::Afficher(e.Message(), mtError, {mbOK});
            }
        };
    };
    connect(BtnChoixCompteRef, &QToolButton::clicked, this, protege([this] { ChoisirCompteRef(); }));
    connect(BtnChoixTVA, &QToolButton::clicked, this, protege([this] { ChoisirTVA(); }));
    connect(BtnChoixMasque, &QToolButton::clicked, this, protege([this] { ChoisirMasque(); }));
    connect(BtnMultiHT, &QToolButton::clicked, this, [this] { MultiHT(); });
    connect(BtnAucunMasque, &QPushButton::clicked, this, [this] {
        EditMasque->clear();
        // The row must be in edit or insert state before a field is written. The null test accepts
        // a table without the CPT_ECR_TYPE column. Clearing EditMasque above also disables this
        // button through textChanged.
        ModeEdition();
        if (TField* f = FTableCOMPTE->FindField(QStringLiteral("CPT_ECR_TYPE")))
            f->SetAsString(QString());
    });
    connect(EditMasque, &QLineEdit::textChanged, this, [this] { BtnAucunMasque->setEnabled(!EditMasque->text().isEmpty()); });
    // Qt emits clicked for a user's action and not for setChecked, so ticking the box from code
    // does not write the field back. The tab is displayed again after the field has received its
    // new value.
    connect(CheckBoxIntraComm, &QCheckBox::clicked, this, [this](bool Coche) {
        ModeEdition();
        if (TField* f = FTableCOMPTE->FindField(QStringLiteral("CPT_INTRA_COMM")))
            f->SetAsBoolean(Coche);
        AfficherOngletTVA();
    });
    // eventFilter sees these buttons' events before the buttons act, which lets it save the
    // account or block the move. The buttons must exist by then, so this comes after the navigator
    // is built.
    for (QToolButton* b : DBNavigatorCompte->findChildren<QToolButton*>())
        b->installEventFilter(this);
}

TFormModifCompte::~TFormModifCompte() = default;

// Null is accepted and hides the language group. The test looks at CPT_LIB1 alone, and CPT_LIB2 is
// bound along with it. The display methods use the table without a null test, so this call has to
// come before them.
void TFormModifCompte::SetTable(TKWETable* Table)
{
    FTableCOMPTE = Table;
    FDataSourceCOMPTE->SetDataSet(Table);
    const bool langues = Table && Table->FindField(QStringLiteral("CPT_LIB1"));
    GroupBoxLangues->setVisible(langues);
    if (langues) {
        DBEditCPT_LIB1->SetDataSource(FDataSourceCOMPTE.get());
        DBEditCPT_LIB1->SetDataField(QStringLiteral("CPT_LIB1"));
        DBEditCPT_LIB2->SetDataSource(FDataSourceCOMPTE.get());
        DBEditCPT_LIB2->SetDataField(QStringLiteral("CPT_LIB2"));
    }
}

void TFormModifCompte::SetModifNum(bool Valeur)
{
    FModifNum = Valeur;
    EditCompte->setEnabled(Valeur);
}

// The table's state is the sole mark of a creation, so the answer changes as soon as the row is
// posted or cancelled. Without a table the result is false.
bool TFormModifCompte::Creation() const { return FTableCOMPTE && FTableCOMPTE->State() == dsInsert; }

QString TFormModifCompte::NumeroSaisi() const { return EditCompte->text(); }

void TFormModifCompte::ModeEdition()
{
    // A row already in insertion or edition is left as it is, so this can be called before each
    // write to a field. The table must not be null here.
    if (FTableCOMPTE->State() != dsEdit && FTableCOMPTE->State() != dsInsert)
        FTableCOMPTE->Edit();
}

bool TFormModifCompte::OngletVisible(QWidget* Onglet) const
{
    // The tab bar is asked, not the page: a page behind the current tab is not visible as a widget
    // although its tab can be reached.
    return PageControlModifCpt->isTabVisible(PageControlModifCpt->indexOf(Onglet));
}

bool TFormModifCompte::Montrer(QWidget* Onglet, bool Visible)
{
    // A hidden tab is disabled too: the tab bar's keys (Ctrl+Tab, the arrows) skip disabled tabs
    // but not hidden ones, and a page reached that way would save what is typed there.
    const int i = PageControlModifCpt->indexOf(Onglet);
    PageControlModifCpt->setTabVisible(i, Visible);
    PageControlModifCpt->setTabEnabled(i, Visible);
    return Visible;
}

QList<QWidget*> TFormModifCompte::ChaineTabulation() const
{
    QList<QWidget*> chaine;
    // On the first tab, the controls from the left edge of DBRadioGroupJNL_CENTR onward form a
    // second column, visited after the first. The list is rebuilt at each Tab press because tabs,
    // groups and enabled states change while the form is in use. The navigator is left out, and
    // the two buttons close the chain.
    if (QWidget* page = PageControlModifCpt->currentWidget())
        AjouterArrets(page, this, page == TabSheetCompte ? DBRadioGroupJNL_CENTR->x() : 0, chaine);
    for (QWidget* b : {static_cast<QWidget*>(BitBtnOk), static_cast<QWidget*>(BitBtnAnnuler)})
        if (ArretTabulation(b, this))
            chaine << b;
    return chaine;
}

bool TFormModifCompte::focusNextPrevChild(bool next)
{
    const QList<QWidget*> chaine = ChaineTabulation();
    if (chaine.isEmpty())
        return TFicheBDD::focusNextPrevChild(next);
    // Where the focus stands: the stop that holds it (an edit inside a control counts as that
    // control; an unticked radio button as its group's stop); elsewhere, before the first stop.
    qsizetype ici = -1;
    for (QWidget* w = focusWidget(); w && w != this && ici < 0; w = w->parentWidget()) {
        ici = chaine.indexOf(w);
        if (ici < 0 && qobject_cast<QRadioButton*>(w))
            for (qsizetype i = 0; i < chaine.size() && ici < 0; ++i)
                if (qobject_cast<QRadioButton*>(chaine[i]) && chaine[i]->parentWidget() == w->parentWidget())
                    ici = i;
    }
    const qsizetype n = chaine.size();
    // Adding n - 1 and taking the remainder steps back without going negative: with 5 stops,
    // Shift+Tab from 0 gives (0 + 4) % 5 = 4, and Tab from 4 gives 5 % 5 = 0. With the focus
    // outside the chain, Tab goes to 0 and Shift+Tab to 4.
    const qsizetype suivant = ici < 0 ? (next ? 0 : n - 1) : (ici + (next ? 1 : n - 1)) % n;
    chaine[suivant]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TFormModifCompte::ActiverOnglet(TTypePageControlActive Onglet)
{
    // Indexed by the enum's value, so the array must keep the order of TTypePageControlActive. A
    // request for a hidden tab leaves the current one in place.
    QWidget* const onglets[] = {TabSheetCompte, TabSheetTVA, TabSheetBudAna, TabSheetRelanceClient,
                                TabSheetQuantite, TabSheetPoste, TabSheetChampsLibres, TabSheetImmobilisation};
    QWidget* w = onglets[size_t(Onglet)];
    if (OngletVisible(w))
        PageControlModifCpt->setCurrentWidget(w);
}

void TFormModifCompte::DoShow()
{
    // 1. The dossier's VAT settings of the tax-form application.
    PreparerAffichage();
    TFicheBDD::DoShow();
    ActiverOnglet(FTypePageControlActive);
}

void TFormModifCompte::PreparerAffichage()
{
    // The settings table is opened when its module exists and its base is connected; otherwise it
    // stays closed and the form goes on without raising an error.
    if (ApplisInstallees().Contient(aORI) && DataModuleBDDGuideRevExiste()) {
        TKWETable* d = DataModuleBDDGuideRev()->TableD_PARAM_TVA();
        if (d && !d->Active() && DataModuleBDDGuideRev()->DatabaseD_REVISION()->Connected())
            d->Open();
    }
    // 2 and 3.
    NbCptHTACharger = true;
    PlanEchACharger = true;
    ListeUniteACharger = true;
    FaireMajCptHtAuto = false;
    GestionECR_TYPE = FTableCOMPTE->FindField(QStringLiteral("CPT_ECR_TYPE")) != nullptr;
    TKWEDataBase* dossier = DataModuleBDDCompta()->DatabaseD_COMPTA();
    // The second test is reached only when the table exists, since && stops at the first false. A
    // BUDGET table without rows leaves GestionBudget false.
    GestionBudget = KWEBdd::ExisteTable(dossier, QStringLiteral("BUDGET"))
                    && KWEBdd::CompterNbEnregTable(dossier, QStringLiteral("BUDGET")) > 0;
    FGenAutoImmo = false;
    if (KWEBdd::ExisteTable(dossier, QStringLiteral("PARAMETRE_COMPTA"))) {
        auto q = KWEBdd::CreerRequete(dossier, QStringLiteral("SELECT * FROM PARAMETRE_COMPTA"));
        // An empty PARAMETRE_COMPTA, a missing column and a value other than "O" leave the flag
        // false. It was reset just before, so the result of an earlier preparation does not carry
        // over.
        TField* f = q->Eof() ? nullptr : q->FindField(QStringLiteral("PAR_ZUZO_GENAUTO_IMMO"));
        FGenAutoImmo = f && f->AsString() == QStringLiteral("O");
    }
    if (DataModuleBDDGuideRevExiste())
        ChargerRacinesTVA(FLstRacinesTTC, FLstRacinesInv6, FLstRacinesAchatsFranchise, nullptr, nullptr);
    FSuivi.SupprimerChampsLibres = false;
    CodeCptEntre.clear();
    // 4. Creation mode: the number is always editable; the incremental search in modification.
    const bool creation = Creation();
    if (creation)
        SetModifNum(true);
    EditCompte->SetRechercheInc(!creation);
    {
        // Without the block, textChanged would run AutoriserBtnOk while AutoriserCompte is still
        // to be set below. The OK button is settled at the end of this method.
        const QSignalBlocker b(EditCompte);
        EditCompte->setText(FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString().trimmed());
    }
    // 5. Focus.
    if (FModifNum && EditCompte->text().isEmpty())
        EditCompte->setFocus();
    else
        DBEditCPT_LIB->setFocus();
    // 6 and 7.
    if (creation) {
        // With FAutoriserCreationSansFct set, VerificationSecurite is not called at all. Otherwise
        // its answer becomes AutoriserCompte, and while that is false AutoriserBtnOk keeps OK
        // disabled.
        AutoriserCompte = FAutoriserCreationSansFct || EditCompte->VerificationSecurite();
        SetCaption(QStringLiteral("Création de compte"));
        AppliquerDefautsNouveauCompte();
        CptHtAuto = true;
        // Both ways of moving to another account are withdrawn during a creation: the navigator is
        // hidden and the keyboard handler loses its data source. The other branch gives both back.
        DBNavigatorCompte->hide();
        GestionClavier->DataSource = nullptr;
    } else {
        AutoriserCompte = true;
        SetCaption(QStringLiteral("Modification du compte n° ") + FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
        CptHtAuto = CptHtAutoEnregistre();
        DBNavigatorCompte->show();
        GestionClavier->DataSource = FDataSourceCOMPTE.get();
    }
    // 8 and 9.
    AfficherCompte(true);
    BtnMultiHT->setVisible(GestionMultiHT());
    for (auto [liste, codes] : {std::pair{DBComboBoxCA3, &CodesCA3()}, std::pair{DBComboBoxCA12, &CodesCA12()}}) {
        // The list is refilled around the text already shown: clear would lose it, so it is saved
        // and put back, even when it is not among the codes. Signals are blocked so that the
        // refill does not pass for an input by the user.
        const QString courant = liste->currentText();
        const QSignalBlocker b(liste);
        liste->clear();
        liste->addItems(*codes);
        liste->setCurrentText(courant);
    }
    RadicalOrigine = FTableCOMPTE->FieldByName(QStringLiteral("CPT_ASSIMILE"))->AsString();
    ActiverOnglet(FTypePageControlActive);
    AutoriserBtnOk();
}

QString TFormModifCompte::TexteChamp(TKWETable& Table, const char* Champ)
{
    // An absent column gives empty text instead of an error, so AfficherCompte can name columns
    // that a given table does not have. BooleenChamp gives false in the same case.
    TField* f = Table.FindField(QString::fromLatin1(Champ));
    return f ? f->AsString() : QString();
}

bool TFormModifCompte::BooleenChamp(TKWETable& Table, const char* Champ)
{
    TField* f = Table.FindField(QString::fromLatin1(Champ));
    return f && f->AsBoolean();
}

void TFormModifCompte::AfficherCompte(bool Premier)
{
    TKWETable& t = *FTableCOMPTE;
    const auto texte = [&](const char* Champ) { return TexteChamp(t, Champ); };
    const auto booleen = [&](const char* Champ) { return BooleenChamp(t, Champ); };
    TEnregDetailOrigineCompte& e = EnregDetailOrigineCompte;
    // The values are matched by position to the members of TEnregDetailOrigineCompte, so adding or
    // moving one means changing both places. They are taken before the tabs are filled and record
    // the row as it was on arrival. The bare QString() keeps the place of a member that gets no
    // value here.
    e = {texte("CPT_CODE"), texte("CPT_CATEG"), texte("CPT_LIB"), texte("CPT_LETTRABLE"), texte("CPT_JNL_CENTR"),
         texte("CPT_ACT"), texte("CPT_REGROUP_EC"), texte("TVA_CODE"), texte("CPT_COMPTE_REF"), texte("CPT_ECR_TYPE"),
         texte("CPT_POSTE_LIB"), QString(), texte("CPT_ANA"), texte("CR_CODE"), texte("CPT_TYPE_TVA"),
         booleen("CPT_INTERDIT_SAISIE"), booleen("CPT_INTRA_COMM"), booleen("CPT_CH_LIBRE1"), booleen("CPT_CH_LIBRE2")};
    AfficherOngletImmo();
    AfficherOngletCompte();
    {
        // These two edits are not bound to a column, so they have to be refilled for each account
        // shown. With signals blocked, the refill does not look like typing.
        const QSignalBlocker b1(EditCompteCompteRef), b2(EditTVA_CODE);
        EditCompteCompteRef->setText(e.CptCompteRef);
        EditTVA_CODE->setText(e.CptTvaCode);
    }
    const QString numero = EditCompte->text();
    AfficherOngletAnalytique();
    AfficherOngletRelance();
    AfficherOngletTVA();
    if (Premier)
        UniteCharge = false;
    AfficherOngletQuantite();
    AfficherOngletChampsLibres();
    AfficherOngletPoste();
    OuvrirNotePoste();
    // Set after the tabs are filled, so that a change flag raised while filling them is dropped.
    // CompteOrigine keeps the starting number, which EditCompte no longer holds once the user
    // retypes it.
    if (Premier) {
        FSuivi.ModificationUnite = false;
        CompteOrigine = numero;
    }
}

void TFormModifCompte::AutoriserBtnOk()
{
    // Runs at each change of the number or the label, and again when a row is loaded. The label is
    // trimmed, so blanks alone do not enable OK.
    BitBtnOk->setEnabled(!EditCompte->text().isEmpty() && !DBEditCPT_LIB->text().trimmed().isEmpty() && AutoriserCompte);
}

void TFormModifCompte::DoClose(TCloseAction& action)
{
    // The table belongs to the caller and outlives this form, so a row left pending would stay
    // open in it. The depreciation frame and the notes table hold pending rows of their own and
    // are cancelled for the same reason. With mrOk nothing is cancelled.
    if (ModalResult() != mrOk && FTableCOMPTE && (FTableCOMPTE->State() == dsEdit || FTableCOMPTE->State() == dsInsert))
        FTableCOMPTE->Cancel();
    if (ModalResult() != mrOk) {
        FrameParamCompteImmo->Annuler();
        if (TableNOTES_COMPTE && (TableNOTES_COMPTE->State() == dsEdit || TableNOTES_COMPTE->State() == dsInsert))
            TableNOTES_COMPTE->Cancel();
    }
    // The accounts read again; a server that does not answer does not keep the window open (the
    // next reading of the table reads them).
    if (FTableCOMPTE) {
        // Catching the error here lets the rest of the closing run: TableCOMPTE_HT is still closed
        // and the base class still gets its call.
        try {
            KWEBdd::RafraichirTables({FTableCOMPTE});
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("Fiche du compte : comptes non relus à la fermeture (%1)").arg(QString::fromUtf8(e.what())));
        }
    }
    if (TableCOMPTE_HT)
        TableCOMPTE_HT->Close();
    TFicheBDD::DoClose(action);
}

void TFormModifCompte::DoKeyPress(QChar& key)
{
    // Setting the key to null before the base class sees it drops the character. The test looks at
    // the content of EditCompte, not at which control has the focus.
    if (key == QLatin1Char('*') && EditCompte->text().isEmpty())
        key = QChar();
    TFicheBDD::DoKeyPress(key);
}

// Navigation: the account is checked and saved before any move; a refusal abandons the move.
bool TFormModifCompte::eventFilter(QObject* watched, QEvent* event)
{
    if (FiltreOngletCompte(watched, event))
        return true;
    // The unit grids: Space moves to the next row (same column) unless on the last one.
    if ((watched == GridUnites1 || watched == GridUnites2) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // With 5 rows, Space in row 2 moves to row 3, and in row 4 it does nothing. The key is
        // consumed in both cases, so the grid does not give it its usual meaning.
        auto* g = static_cast<QTableWidget*>(watched);
        if (g->currentRow() >= 0 && g->currentRow() < g->rowCount() - 1)
            g->setCurrentCell(g->currentRow() + 1, g->currentColumn());
        return true;
    }
    // The reminder level list: digits, "." and backspace are typed, any other key chooses
    // "Sans relance"; leaving it checks and writes the level.
    if (ComboBoxNiveauRelance && (watched == ComboBoxNiveauRelance || watched == ComboBoxNiveauRelance->lineEdit())) {
        if (event->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent*>(event)->text();
            // Tab, Enter, the arrows and backspace give empty or non-printable text and go on to
            // their usual handling, as do digits and the point. A letter such as "x" is consumed
            // and selects the last entry instead.
            if (t.size() == 1 && t[0].isPrint() && !t[0].isDigit() && t[0] != QLatin1Char('.')) {
                ComboBoxNiveauRelance->setCurrentIndex(ComboBoxNiveauRelance->count() - 1);
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            FNiveauRelanceQuitte = false;
        } else if (event->type() == QEvent::FocusOut) {
            // Once per leaving, whichever of the list and its line edit reports it.
            const auto raison = static_cast<QFocusEvent*>(event)->reason();
            // Switching to another window or opening the drop-down list takes the focus away
            // without the user having left the field, so neither counts. FocusIn lowers
            // FNiveauRelanceQuitte again, ready for the next leaving.
            if (raison != Qt::ActiveWindowFocusReason && raison != Qt::PopupFocusReason && !FNiveauRelanceQuitte) {
                FNiveauRelanceQuitte = true;
                SortieNiveauRelance();
            }
        }
        return TFicheBDD::eventFilter(watched, event);
    }
    auto* bouton = qobject_cast<QToolButton*>(watched);
    if (bouton && bouton->parent() == DBNavigatorCompte && bouton->isEnabled()
        && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyPress)) {
        // Valider runs before the button handles the event; returning true swallows it, so a
        // refusal leaves the current row in place. On a mouse release the button then moves the
        // table, and the queued call lets ApresDeplacement run after that, when the fields already
        // belong to the new row.
        if (Valider() != mrOk)
            return true;
        QMetaObject::invokeMethod(this, [this] { ApresDeplacement(); }, Qt::QueuedConnection);
    }
    return TFicheBDD::eventFilter(watched, event);
}

// The form stays open across a move, so what PreparerAffichage took from the previous account is
// taken again: number, RadicalOrigine, caption and the values recorded by AfficherCompte. The
// dossier's settings do not depend on the account and are not read again.
void TFormModifCompte::ApresDeplacement()
{
    {
        const QSignalBlocker b(EditCompte);
        EditCompte->setText(FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString().trimmed());
    }
    RadicalOrigine = FTableCOMPTE->FieldByName(QStringLiteral("CPT_ASSIMILE"))->AsString();
    SetCaption(QStringLiteral("Modification du compte n° ") + FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
    AfficherCompte(true);
    AutoriserBtnOk();
}

// ---- Launcher ----

TModifCompte::TModifCompte(QObject* AOwner) : QObject(AOwner) {}
TModifCompte::~TModifCompte() = default;

void TModifCompte::SetFicheModifMasques(TFormChoixEnreg* Fenetre)
{
    // Without the right, FFormChoixMasque keeps its former value and no error is raised; Executer
    // hands it to the form as it stands.
    if (AccesFonction(CodeCollaborateurEnCours(), QStringLiteral("CETY"), CodeDossierEnCours()))
        FFormChoixMasque = Fenetre;
}

// A new form is built for each call, so nothing typed for one account reaches the next. FCptCode
// is written on success alone, and a caller should read it after a true result. The table must
// have been set beforehand.
bool TModifCompte::Executer(TTypePageControlActive TypePageControlActive)
{
    Avance = false;
    auto form = std::make_unique<TFormModifCompte>();
    form->SetTable(FTableCompte);
    form->SetModifNum(FModifNum);
    form->SetAutoriserCreationSansFct(FAutoriserCreationSansFct);
    form->SetFormChoixMasque(FFormChoixMasque);
    form->SetCentrerSurFenetre(FCentrerSurForm);
    form->SetTypePageControlActive(TypePageControlActive);
    bool enregistre = false;
    if (EstMacroEnCours()) {
        // Not shown: the same rights and checks, the boxes answered by the script.
        if (FTableCompte->State() != dsEdit && FTableCompte->State() != dsInsert)
            FTableCompte->Edit();
        const QString numero = FTableCompte->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        // LettrableParDefaut works from the number, so the number is read first. The value the row
        // held in CPT_LETTRABLE is replaced before the checks run.
        FTableCompte->FieldByName(QStringLiteral("CPT_LETTRABLE"))->SetAsString(LettrableParDefaut(numero));
        enregistre = form->ValiderSansFenetre() == mrOk;
        // Without a window DoClose does not run, so a refused row is cancelled here. The number is
        // read back from the row after validation, whereas the other branch takes the text of
        // EditCompte.
        if (enregistre)
            FCptCode = FTableCompte->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        else if (FTableCompte->State() == dsEdit || FTableCompte->State() == dsInsert)
            FTableCompte->Cancel();
    } else {
        enregistre = form->ShowModal() == mrOk;
        if (enregistre)
            FCptCode = form->NumeroSaisi();
    }
    return enregistre;
}

void InitialiserModifCompte()
{
    // The lambdas capture nothing and build a launcher per call, so neither a form nor a table is
    // kept between calls. Numero is written on success alone: after a refusal the caller finds its
    // own value unchanged.
    DefinirLanceurFicheCompte([](TKWETable& Table, QWidget* Form, QString& Numero) {
        TModifCompte lanceur;
        lanceur.SetTableCompte(&Table);
        lanceur.SetCentrerSurForm(Form);
        if (!lanceur.Executer(TTypePageControlActive::Compte))
            return false;
        Numero = lanceur.CptCode();
        return true;
    });
    // An account an entry builder has just created from a line: its number stays as it is.
    DefinirFicheCompteCreee([](TKWETable& Table, bool AutoriserCreationSansFct) {
        TModifCompte lanceur;
        lanceur.SetTableCompte(&Table);
        // This disables the number edit for a row that is no longer in insertion; for one that
        // still is, PreparerAffichage enables it again.
        lanceur.SetModifNum(false);
        lanceur.SetAutoriserCreationSansFct(AutoriserCreationSansFct);
        return lanceur.Executer(TTypePageControlActive::Compte);
    });
    // The entry builders' insertion of an account into the online copy.
    DefinirAjoutCompteEnLigne(AjouterCompteWeb);
}

void TerminerModifCompte()
{
    // The three hooks set by InitialiserModifCompte are emptied, so callers no longer reach this
    // form; it must run again before they can.
    DefinirLanceurFicheCompte(nullptr);
    DefinirFicheCompteCreee(nullptr);
    DefinirAjoutCompteEnLigne(nullptr);
}
