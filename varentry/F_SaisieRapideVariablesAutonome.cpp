#include "varentry/F_SaisieRapideVariablesAutonome.h"

#include "common/U_UtilsGestion.h"
#include "core/U_KWEFormater.h"
#include "core/U_KWEType.h"
#include "core/U_UtilsDivers.h"
#include "forms/U_EditMonnaie.h"
#include "forms/U_KWEDialogueFichier.h"
#include "forms/U_FicheBDD_Grille.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_KWEUtilsTheme.h"
#include "forms/U_UtilsDivers_Fenetres.h"
#include "platform/db/DataSource.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"
#include "varentry/U_FenetresSaisie.h"
#include "varentry/U_VerrouFichierTravail.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShowEvent>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QToolTip>
#include <QHelpEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

const QString NomSalNom = QStringLiteral("SAL_NOM");
const QString NomSalPre = QStringLiteral("SAL_PRE");
const QString NomSalCode = QStringLiteral("SAL_CODE");
const QString NomEtaCode = QStringLiteral("ETA_CODE");
constexpr int JauneClair = 8454143;   // light yellow of the employee codes
constexpr int VertTexteG = 32768;     // green of the "$G$" texts

// Widths of the columns, in pixels.
constexpr int LargeurNom = 120;
constexpr int LargeurPrenom = 114;
constexpr int LargeurCodeSal = 73;
constexpr int LargeurMontant = 80;
constexpr int LargeurLibelle = 160;
constexpr int LargeurPanelGauche = 329;
// Smallest font (points) an amount of the grid is drawn in to fit its cell.
constexpr double TaillePoliceMinGrille = 6;
// The longest amount the work file holds, typed: "-922337203685477,5807".
constexpr int LongueurMontantMax = 21;

// A one-line label as typed or pasted: a ";" would cut the work file's line, and so would a line
// break; line breaks and tabs become blanks (as the label editor's paste does).
QString NettoyerLibelle(QString Texte)
{
    Texte.remove(u';');
    Texte.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : Texte)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    return Texte;
}

// Rounds n / d to the nearest integer, ties to even.
__int128 DiviserPair128(__int128 n, __int128 d)
{
    __int128 q = n / d;
    __int128 r = n % d;
    if (r < 0) {
        r = -r;
    }
    const __int128 deuxR = 2 * r;
    if (deuxR > d || (deuxR == d && (q % 2) != 0))
        q += n < 0 ? -1 : 1;
    return q;
}

// Hands Tab and Shift+Tab typed in a control to a handler before Qt's focus chain sees them.
class TFiltreTabulation : public QObject {
public:
    TFiltreTabulation(QObject* parent, std::function<bool(int)> Touche) : QObject(parent), FTouche(std::move(Touche)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
                && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                return FTouche(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier) ? Qt::Key_Tab
                                                                                               : Qt::Key_Backtab);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(int)> FTouche;
};

// Shows as tool tip the text a handler gives for a position of the cells; where it gives none,
// the grid shows its own.
class TFiltreBulleMontant : public QObject {
public:
    TFiltreBulleMontant(QObject* parent, std::function<QString(const QPoint&)> Texte)
        : QObject(parent), FTexte(std::move(Texte)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QObject::eventFilter(watched, event);
        auto* aide = static_cast<QHelpEvent*>(event);
        const QString texte = FTexte(aide->pos());
        if (texte.isEmpty())
            return QObject::eventFilter(watched, event);   // the grid's own tool tips
        QToolTip::showText(aide->globalPos(), texte, qobject_cast<QWidget*>(watched));
        return true;
    }

private:
    std::function<QString(const QPoint&)> FTexte;
};

}   // namespace

TFormSaisieRapideVariablesAutonome::TFormSaisieRapideVariablesAutonome(QWidget* parent)
    : TFicheBDD(parent),
      FTable(std::make_unique<TKWEMemTable>()),
      DataSourceTMPSR(std::make_unique<TDataSource>()),
      FTravail(std::make_unique<TFichierTravail>(*FTable)),
      FVerrou(std::make_unique<TVerrouFichierTravail>())
{
    setObjectName(QStringLiteral("FormSaisieRapideVariablesAutonome"));
    SetCaption(QStringLiteral("Assistant de saisie rapide des variables"));
    SetRacineBaseRegistre(QStringLiteral("Software\\MERIL-TASKA\\Global\\Fenetres"));
    RepertoireFichiers = QCoreApplication::applicationDirPath();
    FTable->SetName(QStringLiteral("kbmMemTableSR"));
    DataSourceTMPSR->SetDataSet(FTable.get());
    // The work stays in memory while the window is hidden; it is loaded again at each show.
    DeclarerKbmMemTable(*FTable, -2);
    DeclarerDataSource(*DataSourceTMPSR);
    FChampsGras = {NomSalNom, NomSalPre};
    ConstruireFenetre();

    FTravail->SurEffacementColonnes = [this] { ViderColonnes(); };
    FTravail->SurAjoutColonne = [this](const TColonneVariable& c) { AjouterChampDBGrid(c); };
    // Employees are never added here: a row that would be inserted (a move down from the last
    // row, a Tab from the last cell) is refused.
    FTable->BeforeInsert = [](TDataSet&) { throw EAbort(QString()); };
    FTable->AfterOpen = [this](TDataSet&) {
        for (const TColonneVariable& c : FTravail->Colonnes()) {
            TField* f = FTable->FieldByName(c.NomChamp);
            if (c.EstMontant()) {
                // Amounts as plain numbers: the cell drawing and the editor format them.
                f->OnGetText = [](TField& champ, QString& texte, bool) {
                    texte = champ.IsNull() ? QString() : CurrToStr(champ.AsCurrency());
                };
                // A text typed in the cell (its own editor, a copy to the next row) is taken as
                // the amount editor takes it, with its message when it is no amount.
                f->OnSetText = [this, nom = c.NomChamp](TField& champ, const QString& texte) {
                    if (const TColonneVariable* colonne = ColonneVariable(nom); colonne && RefuserSaisieTexte(*colonne))
                        throw EAbort(QString());
                    const QString t = Trim(texte).remove(u' ');
                    if (t.isEmpty() || t == u"-") {
                        champ.Clear();
                        return;
                    }
                    Currency montant;
                    if (!TryStrToCurr(t, montant)) {
                        AfficherMessageDlg(QStringLiteral("Attention: montant incorrect !"), mtWarning, {mbOK});
                        throw EAbort(QString());
                    }
                    champ.SetAsCurrency(montant);
                };
                continue;
            }
            // A ";" or a line break would cut the work file's line: a pasted one is dropped, or
            // becomes a blank.
            f->OnSetText = [](TField& champ, const QString& texte) { champ.SetAsString(NettoyerLibelle(texte)); };
            // Multi-line labels show on one line, their line breaks as "/".
            if (c.EstMultiLigne())
                f->OnGetText = [](TField& champ, QString& texte, bool affichage) {
                    texte = champ.AsString();
                    if (affichage)
                        texte.replace(QStringLiteral("\r\n"), QStringLiteral("/"));
                };
        }
    };
    DataSourceTMPSR->OnDataChange = [this](TDataSource&, TField*) { AfficherInfosCellule(); };
}

TFormSaisieRapideVariablesAutonome::~TFormSaisieRapideVariablesAutonome()
{
    // The grids go before the data source they show, no longer following each other.
    QScrollBar* activites = DBGridActivites->verticalScrollBar();
    QScrollBar* variables = DBGridVariables->verticalScrollBar();
    for (QScrollBar* b : {activites, variables})
        disconnect(b, nullptr, this, nullptr);
    disconnect(activites, nullptr, variables, nullptr);
    disconnect(variables, nullptr, activites, nullptr);
    delete DBGridVariables;
    delete DBGridActivites;
    DataSourceTMPSR->SetDataSet(nullptr);
}

void TFormSaisieRapideVariablesAutonome::DefinirFiches(TFormSaisieVariationAppliqueAutonome* Variation,
                                                       TFormSaisieRapideLibPiedBulletinAutonome* LibPiedBulletin,
                                                       TFormEditionSaisieRapideVariableAutonome* Edition)
{
    FVariation = Variation;
    FLibPiedBulletin = LibPiedBulletin;
    FEdition = Edition;
}

void TFormSaisieRapideVariablesAutonome::ConstruireFenetre()
{
    PanelGauche = new QFrame(this);
    PanelGauche->setObjectName(QStringLiteral("PanelGauche"));
    PanelGauche->setMinimumWidth(148);
    PanelGauche->setMaximumWidth(440);
    DBGridActivites = new U_FicheBDD::TDBGrid(PanelGauche);
    DBGridActivites->setObjectName(QStringLiteral("DBGridActivites"));
    DBGridActivites->SetReadOnly(true);
    DBGridActivites->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgRowSelect
                                | dgTitleClick);
    DBGridActivites->SetDataSource(DataSourceTMPSR.get());
    DBGridActivites->OnTitleClick = [this](TColumn& Colonne) { TrierActivites(Colonne.FieldName()); };
    ConstruireColonnesActivites();
    auto* lGauche = new QVBoxLayout(PanelGauche);
    lGauche->setContentsMargins(0, 0, 0, 0);
    lGauche->addWidget(DBGridActivites);

    DBGridVariables = new U_FicheBDD::TDBGrid(this);
    DBGridVariables->setObjectName(QStringLiteral("DBGridVariables"));
    DBGridVariables->SetOptions(dgEditing | dgTitles | dgColLines | dgTabs | dgConfirmDelete | dgCancelOnExit
                                | dgTitleClick);
    DBGridVariables->OnDrawColumnCell = [this](QPainter& Canvas, const QRect& Rect, int, TColumn& Colonne,
                                               TGridDrawState Etat) { DessinerCelluleVariable(Canvas, Rect, Colonne, Etat); };
    DBGridVariables->OnColEnter = [this] { AfficherInfosCellule(); };
    DBGridVariables->OnKeyDown = [this](int& Key, Qt::KeyboardModifiers Shift) { ToucheBasGrilleVariables(Key, Shift); };
    DBGridVariables->OnKeyPress = [this](QChar& Key) { ToucheGrilleVariables(Key); };
    DBGridVariables->OnDblClick = [this] { EditerLibelleCourant(); };
    DBGridVariables->OnEditButtonClick = [this] { EditerLibelleCourant(); };

    PopupMenuSR = new QMenu(this);
    PopupMenuSR->setObjectName(QStringLiteral("PopupMenuSR"));
    FActionDupliquer = PopupMenuSR->addAction(QStringLiteral("&Dupliquer la valeur sur la colonne"));
    FActionDupliquer->setObjectName(QStringLiteral("MenuDupliquerValeur"));
    FActionDupliquer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    FActionVariation = PopupMenuSR->addAction(QStringLiteral("A&ppliquer une variation sur la colonne"));
    FActionVariation->setObjectName(QStringLiteral("MenuAppliquerVariation"));
    FActionVariation->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    for (QAction* a : {FActionDupliquer, FActionVariation}) {
        a->setShortcutContext(Qt::WidgetShortcut);
        DBGridVariables->addAction(a);
    }
    connect(FActionDupliquer, &QAction::triggered, this, [this] { DupliquerValeur(); });
    connect(FActionVariation, &QAction::triggered, this, [this] { AppliquerVariation(); });
    // A right click first moves the current cell under the mouse (the grid's rule), so the menu
    // acts on the clicked cell.
    DBGridVariables->SetPopupMenu(PopupMenuSR);

    EditMonnaieSaisi = new TEditMonnaie(this);
    EditMonnaieSaisi->setObjectName(QStringLiteral("EditMonnaieSaisi"));
    EditMonnaieSaisi->hide();
    EditMonnaieSaisi->setFrame(false);
    // Every amount the work file holds can be typed whole (a 12-digit amount with its decimals).
    EditMonnaieSaisi->setMaxLength(LongueurMontantMax);
    EditMonnaieSaisi->SetVideAZero(false);
    EditMonnaieSaisi->SetGestionVide(true);
    EditMonnaieSaisi->setToolTip(QStringLiteral("Appuyez sur F12 pour activer le mode calculatrice"));
    {
        QPalette p = EditMonnaieSaisi->palette();
        p.setColor(QPalette::Text, Qt::blue);
        EditMonnaieSaisi->setPalette(p);
    }
    EditMonnaieSaisi->OnKeyDown = [this](int& Key, Qt::KeyboardModifiers Shift) {
        if (ToucheEditMonnaie(Key, Shift))
            Key = 0;
    };
    EditMonnaieSaisi->OnKeyPress = [this](QChar& Key) {
        // The escape character (a script sends it as a character) as the Escape key.
        if (Key == QChar(27) && ToucheEditMonnaie(Qt::Key_Escape))
            Key = QChar();
    };
    EditMonnaieSaisi->OnExit = [this] { FermerEditMonnaie(false); };

    // An amount too wide for its cell shows whole in its tool tip.
    DBGridVariables->viewport()->installEventFilter(new TFiltreBulleMontant(DBGridVariables, [this](const QPoint& p) {
        return TexteMontantCache(p);
    }));

    // Tab in the editor stores the amount and moves the grid to the next cell: it must reach the
    // editor's keys before Qt's focus chain takes it away from the grid.
    EditMonnaieSaisi->installEventFilter(new TFiltreTabulation(EditMonnaieSaisi, [this](int Touche) {
        return ToucheEditMonnaie(Touche);
    }));

    // The two grids always show the same rows at the same heights: the employees have no vertical
    // scroll bar of their own and follow the variables' one (and the other way round for the
    // wheel), both keep their horizontal bar so that their rows area is as high, and their rows
    // are as high (AlignerGrilles).
    DBGridActivites->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGridActivites->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBGridVariables->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(DBGridVariables->verticalScrollBar(), &QScrollBar::valueChanged, DBGridActivites->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(DBGridActivites->verticalScrollBar(), &QScrollBar::valueChanged, DBGridVariables->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(DBGridVariables->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { AlignerGrilles(); });
    connect(DBGridActivites->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { AlignerGrilles(); });
    // The amount editor lies over its cell: when the rows or the columns scroll under it (the
    // wheel over either grid, a scroll bar), the amount typed is stored in its cell and the
    // editor closes, rather than staying over another employee's line.
    // The same when its cell moves: a column widened, the panels' separator dragged.
    auto fermerEditeur = [this] {
        if (EditMonnaieSaisi->isVisible())
            FermerEditMonnaie(true);
    };
    for (QScrollBar* barre : {DBGridVariables->verticalScrollBar(), DBGridVariables->horizontalScrollBar()})
        connect(barre, &QScrollBar::valueChanged, this, fermerEditeur);
    connect(DBGridVariables->horizontalHeader(), &QHeaderView::sectionResized, this, fermerEditeur);

    Separateur = new QSplitter(Qt::Horizontal, this);
    Separateur->setObjectName(QStringLiteral("Splitter"));
    Separateur->addWidget(PanelGauche);
    Separateur->addWidget(DBGridVariables);
    Separateur->setStretchFactor(0, 0);
    Separateur->setStretchFactor(1, 1);
    Separateur->setChildrenCollapsible(false);
    connect(Separateur, &QSplitter::splitterMoved, this, fermerEditeur);
    Separateur->setSizes({LargeurPanelGauche, 760});

    LabelPlanPaie = new QLabel(this);
    LabelPlanPaie->setObjectName(QStringLiteral("LabelPlanPaie"));
    LabelDateDebAct = new QLabel(this);
    LabelDateDebAct->setObjectName(QStringLiteral("LabelDateDebAct"));
    LabelLibelleVar = new QLabel(this);
    LabelLibelleVar->setObjectName(QStringLiteral("LabelLibelleVar"));
    QFont gras = LabelLibelleVar->font();
    gras.setBold(true);
    LabelLibelleVar->setFont(gras);
    LabelElt = new QLabel(this);
    LabelElt->setObjectName(QStringLiteral("LabelElt"));

    BitBtnImpresSaisie = new QPushButton(QStringLiteral("&Impression..."), this);
    BitBtnImpresSaisie->setObjectName(QStringLiteral("BitBtnImpresSaisie"));
    BitBtnValider = new QPushButton(QStringLiteral("&Valider"), this);
    BitBtnValider->setObjectName(QStringLiteral("BitBtnValider"));
    BitBtnAnnuler = new QPushButton(QStringLiteral("A&nnuler"), this);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    for (QPushButton* b : {BitBtnImpresSaisie, BitBtnValider, BitBtnAnnuler}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
    }
    SetButtonModalResult(BitBtnAnnuler, mrCancel);
    connect(BitBtnValider, &QPushButton::clicked, this, [this] { Valider(); });
    connect(BitBtnImpresSaisie, &QPushButton::clicked, this, [this] { Imprimer(); });
    CheckBoxEnvoiParMail = new QCheckBox(QStringLiteral("Envoi par mail"), this);
    CheckBoxEnvoiParMail->setObjectName(QStringLiteral("CheckBoxEnvoiParMail"));

    auto* infosLigne = new QVBoxLayout;
    infosLigne->addWidget(LabelPlanPaie);
    infosLigne->addWidget(LabelDateDebAct);
    auto* infosColonne = new QVBoxLayout;
    infosColonne->addWidget(LabelLibelleVar);
    infosColonne->addWidget(LabelElt);
    auto* bas = new QHBoxLayout;
    bas->addLayout(infosLigne);
    bas->addSpacing(24);
    bas->addLayout(infosColonne, 1);
    bas->addWidget(BitBtnImpresSaisie);
    bas->addWidget(BitBtnValider);
    bas->addWidget(BitBtnAnnuler);
    bas->addSpacing(12);
    bas->addWidget(CheckBoxEnvoiParMail);
    // Tab goes as the window reads: the variables, the buttons left to right, the mail choice,
    // then the employees; Shift+Tab from the first button comes back to the variables' cell.
    setTabOrder(DBGridVariables, BitBtnImpresSaisie);
    setTabOrder(BitBtnImpresSaisie, BitBtnValider);
    setTabOrder(BitBtnValider, BitBtnAnnuler);
    setTabOrder(BitBtnAnnuler, CheckBoxEnvoiParMail);
    setTabOrder(CheckBoxEnvoiParMail, DBGridActivites);
    auto* l = new QVBoxLayout(this);
    l->addWidget(Separateur, 1);
    l->addLayout(bas);
    resize(1100, 620);
}

// ---- Columns of the two grids ----

void TFormSaisieRapideVariablesAutonome::ConstruireColonnesActivites()
{
    struct TColonneFixe {
        const QString& Champ;
        QString Titre;
        int Largeur;
    };
    std::vector<TColonneFixe> fixes{{NomSalNom, QStringLiteral("Nom"), LargeurNom},
                                    {NomSalPre, QStringLiteral("Prénom"), LargeurPrenom},
                                    {NomSalCode, QStringLiteral("Code sal."), LargeurCodeSal}};
    TDBGridColumns& colonnes = DBGridActivites->Columns();
    int gauche = LargeurPanelGauche;
    {
        // Laid out once, with every column.
        TDBGridColumnsUpdate lot(colonnes);
        colonnes.Clear();
        for (const TColonneFixe& fixe : fixes) {
            TColumn* c = colonnes.Add();
            c->SetFieldName(fixe.Champ);
            c->Title().SetCaption(fixe.Titre);
            c->SetWidth(fixe.Largeur);
            if (fixe.Champ == NomSalCode)
                c->SetColor(VclColor(JauneClair));
        }
        if (FTravail->ModeEtab) {
            // The establishment code: a quarter wider than its default width, and the employees
            // panel widened by that width so the column shows.
            TColumn* c = colonnes.Add();
            c->SetFieldName(NomEtaCode);
            c->Title().SetCaption(QStringLiteral("Code étab."));
            const int largeur = qRound(c->Width() * 1.25);
            c->SetWidth(largeur);
            gauche += largeur;
        }
    }
    if (Separateur) {
        const QList<int> tailles = Separateur->sizes();
        const int total = tailles.size() == 2 ? tailles[0] + tailles[1] : 0;
        Separateur->setSizes({gauche, total > gauche ? total - gauche : 760});
    }
    TrierActivites(QString());
}

void TFormSaisieRapideVariablesAutonome::ViderColonnes()
{
    DBGridVariables->Columns().Clear();
}

void TFormSaisieRapideVariablesAutonome::AjouterChampDBGrid(const TColonneVariable& Colonne)
{
    TColumn* c = DBGridVariables->Columns().Add();
    c->SetFieldName(Colonne.NomChamp);
    c->Title().SetCaption(Colonne.Titre);
    c->Title().SetAlignment(taCenter);
    // A title longer than its column ends with "…" and shows whole as the title's tool tip.
    c->SetWidth(Colonne.EstMontant() ? LargeurMontant : LargeurLibelle);
    if (Colonne.EstMultiLigne()) {
        // Edited in the label editor (key, double click or the cell's button), never in place.
        c->SetButtonStyle(cbsEllipsis);
        c->SetReadOnly(true);
    }
}

const TColonneVariable* TFormSaisieRapideVariablesAutonome::ColonneVariable(const QString& NomChamp) const
{
    for (const TColonneVariable& c : FTravail->Colonnes())
        if (c.NomChamp == NomChamp)
            return &c;
    return nullptr;
}

const TColonneVariable* TFormSaisieRapideVariablesAutonome::ColonneSelectionnee() const
{
    if (!DBGridVariables->DataSource())
        return nullptr;
    const TField* f = DBGridVariables->SelectedField();
    return f ? ColonneVariable(f->FieldName()) : nullptr;
}

void TFormSaisieRapideVariablesAutonome::AfficherGrilleVariables()
{
    ConstruireColonnesActivites();
    if (FTravail->NbColonne == 0) {
        DBGridVariables->SetDataSource(nullptr);
        LabelLibelleVar->clear();
        LabelElt->clear();
        FActionDupliquer->setVisible(false);
    } else {
        DBGridVariables->SetDataSource(DataSourceTMPSR.get());
        FActionDupliquer->setVisible(true);
    }
    AlignerGrilles();
}

void TFormSaisieRapideVariablesAutonome::AlignerGrilles()
{
    // Rows as high in both grids, whatever their fonts.
    const int hauteur = std::max(DBGridActivites->DefaultRowHeight(), DBGridVariables->DefaultRowHeight());
    if (DBGridActivites->DefaultRowHeight() != hauteur)
        DBGridActivites->SetDefaultRowHeight(hauteur);
    if (DBGridVariables->DefaultRowHeight() != hauteur)
        DBGridVariables->SetDefaultRowHeight(hauteur);
    // The first row shown: the variables' one, which the current cell moves.
    DBGridActivites->verticalScrollBar()->setValue(DBGridVariables->verticalScrollBar()->value());
}

void TFormSaisieRapideVariablesAutonome::AfficherInfosCellule()
{
    if (!FTable->Active())
        return;
    LabelPlanPaie->setText(QStringLiteral("P.P. : ") + FTable->FieldByName(QStringLiteral("PP_CODE"))->AsString());
    const TField* date = FTable->FieldByName(QStringLiteral("ACT_DATE_ENT"));
    LabelDateDebAct->setText(QStringLiteral("Date déb. act. : ")
                             + DateToStr(date->IsNull() ? TDateTime(0) : date->AsDateTime()));
    const TColonneVariable* c = FTravail->NbColonne > 0 ? ColonneSelectionnee() : nullptr;
    if (!c)
        return;
    LabelLibelleVar->setText(c->Rub == u"0" ? QStringLiteral("Libellé : Libelle de pied de bulletin")
                                            : QStringLiteral(" (") + c->Rub + u')');
    const QString libelle = TFichierTravail::LibelleElement(c->Elt);
    if (!libelle.isEmpty())
        LabelElt->setText(libelle);
}

void TFormSaisieRapideVariablesAutonome::TrierActivites(const QString& NomChamp)
{
    QString index;
    if (NomChamp == NomSalNom || NomChamp == NomSalPre) {
        index = QStringLiteral("SAL_NOM_PRE");
        FChampsGras = {NomSalNom, NomSalPre};
    } else if (NomChamp == NomSalCode) {
        index = QStringLiteral("SAL_CODE_NOM");
        FChampsGras = {NomSalCode};
    } else if (NomChamp == NomEtaCode && FTravail->ModeEtab) {
        index = QStringLiteral("ETA_SAL_CODE");
        FChampsGras = {NomEtaCode};
    }
    // The titles and cells of the sort in bold, the others back to normal.
    TDBGridColumns& colonnes = DBGridActivites->Columns();
    for (int i = 0; i < colonnes.Count(); ++i) {
        TColumn* c = colonnes[i];
        QFont police = DBGridActivites->font();
        police.setBold(FChampsGras.contains(c->FieldName()));
        c->SetFont(police);
        QFont titre = DBGridActivites->TitleFont();
        titre.setBold(police.bold());
        c->Title().SetFont(titre);
    }
    if (index.isEmpty() || !FTable->Active())
        return;
    FTable->DisableControls();
    try {
        FTable->SetIndexName(index);
    } catch (...) {
        FTable->EnableControls();
        throw;
    }
    FTable->EnableControls();
}

// ---- Showing and choosing the file ----

QFileDialog& TFormSaisieRapideVariablesAutonome::DialogueImport()
{
    // Made when first needed: a file dialog costs a good share of the window's start, and a
    // work file alone beside the program never needs it.
    if (!OpenDialogImport) {
        OpenDialogImport = new QFileDialog(this);
        OpenDialogImport->setObjectName(QStringLiteral("OpenDialogImport"));
        OpenDialogImport->setNameFilter(QStringLiteral("Fichier variable de paie (*.csv)"));
        OpenDialogImport->setDefaultSuffix(QStringLiteral("CSV"));
        OpenDialogImport->setFileMode(QFileDialog::ExistingFile);
        OpenDialogImport->setOption(QFileDialog::DontUseNativeDialog, true);
        FranciserDialogueFichier(*OpenDialogImport);
        AjusterColonnesDialogueFichier(*OpenDialogImport);
    }
    return *OpenDialogImport;
}

bool TFormSaisieRapideVariablesAutonome::ChoisirFichierTravail()
{
    TStringList fichiers;
    ChercherFichiers(RepertoireFichiers, QStringLiteral("*.csv"), fichiers);
    if (fichiers.Count() == 1) {
        FichierTravail = QDir(RepertoireFichiers).filePath(QFileInfo(fichiers[0]).fileName());
        return true;
    }
    QFileDialog& dialogue = DialogueImport();
    dialogue.setDirectory(RepertoireFichiers);
    CentrerDialogueSaisie(dialogue, this);
    if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return false;
    FichierTravail = dialogue.selectedFiles().first();
    return true;
}

void TFormSaisieRapideVariablesAutonome::DoShow()
{
    TFicheBDD::DoShow();
    bool choisi = ChoisirFichierTravail();
    while (choisi) {
        PrendreFichierTravail();
        bool charge = false;
        {
            // The variables' columns are laid out once, when they are all known.
            TDBGridColumnsUpdate lot(DBGridVariables->Columns());
            charge = FTravail->ChargerFichierTravail(FichierTravail);
        }
        if (charge) {
            SetCaption(QStringLiteral("Assistant de saisie rapide sur le fichier \"") + FichierTravail + u'"'
                       + (FLectureSeule ? QStringLiteral(" [lecture seule]") : QString()));
            AppliquerLectureSeule();
            AfficherGrilleVariables();
            TrierActivites(NomSalNom);
            FTable->First();
            DBGridVariables->setFocus();
            AfficherInfosCellule();
            return;
        }
        // The load showed why; another file may be chosen, or the program left. With a single
        // file beside the program the dialog is offered, so the same message does not repeat.
        // A new dialog each time, placed as the first one (a dialog shown again is placed by the
        // window manager from where it was, its frame counted twice).
        if (OpenDialogImport) {
            OpenDialogImport->deleteLater();
            OpenDialogImport = nullptr;
        }
        QFileDialog& dialogue = DialogueImport();
        dialogue.setDirectory(RepertoireFichiers);
        dialogue.selectFile(FichierTravail);
        // Centred on the screen, wherever the window below was last placed.
        CentrerDialogueSaisie(dialogue, this);
        choisi = dialogue.exec() == QDialog::Accepted && !dialogue.selectedFiles().isEmpty();
        if (choisi)
            FichierTravail = dialogue.selectedFiles().first();
    }
    // Nothing to work on: the window closes, and the program with it.
    FVerrou->Liberer();
    QMetaObject::invokeMethod(this, [this] { SetModalResult(mrCancel); close(); }, Qt::QueuedConnection);
}

void TFormSaisieRapideVariablesAutonome::showEvent(QShowEvent* e)
{
    if (e->spontaneous())
        QDialog::showEvent(e);
    else
        TFicheBDD::showEvent(e);
}

void TFormSaisieRapideVariablesAutonome::hideEvent(QHideEvent* e)
{
    if (e->spontaneous())
        QDialog::hideEvent(e);
    else
        TFicheBDD::hideEvent(e);
}

void TFormSaisieRapideVariablesAutonome::DoHide()
{
    // Another program may take the file once this window lets it go.
    FVerrou->Liberer();
    TFicheBDD::DoHide();
}

QString TFormSaisieRapideVariablesAutonome::MessageFichierDetenu(const QString& Fichier, const QString& Detenteur)
{
    const QString qui = Detenteur.isEmpty() ? QStringLiteral("dans un autre programme")
                                            : QStringLiteral("par l'utilisateur \"%1\"").arg(Detenteur);
    return QStringLiteral("Le fichier \"%1\" est déjà ouvert %2.").arg(QDir::toNativeSeparators(Fichier), qui)
        + QStringLiteral("\r\n")
        + QStringLiteral("Il est ouvert en lecture seule : vos saisies ne pourront pas y être enregistrées.");
}

QString TFormSaisieRapideVariablesAutonome::MessageFichierLectureSeule(const QString& Fichier, int Erreur)
{
    const QString fichier = QDir::toNativeSeparators(Fichier);
    return (Erreur == EROFS ? QStringLiteral("Le fichier \"%1\" est sur un disque protégé en écriture.").arg(fichier)
                            : QStringLiteral("Le fichier \"%1\" est en lecture seule, ou vous n'avez pas le droit de "
                                             "le modifier.")
                                  .arg(fichier))
        + QStringLiteral("\r\n")
        + QStringLiteral("Il est ouvert en lecture seule : vos saisies ne pourront pas y être enregistrées.");
}

QString TFormSaisieRapideVariablesAutonome::MessageMailNonTransmis(const QString& Fichier, const QString& Cause)
{
    return QStringLiteral("Le fichier \"%1\" a bien été enregistré, mais il n'a pas pu être transmis à un programme de "
                          "messagerie : %2.")
               .arg(QDir::toNativeSeparators(Fichier), Cause)
        + QStringLiteral("\r\n")
        + QStringLiteral("Si aucun message ne s'est ouvert, envoyez ce fichier vous-même au cabinet, en pièce jointe "
                         "d'un message.");
}

void TFormSaisieRapideVariablesAutonome::PrendreFichierTravail()
{
    FLectureSeule = false;
    if (!FVerrou->Prendre(FichierTravail)) {
        FLectureSeule = true;
        AfficherMessageDlg(MessageFichierDetenu(FichierTravail, FVerrou->Detenteur()), mtWarning, {mbOK});
        return;
    }
    // A file that "Valider" could not write (read-only, on a read-only disk) is said now, before
    // a month's entries are typed in vain. (A folder without the right to create a file is no
    // such case: the file is then written in place.)
    const int erreur =
        ::faccessat(AT_FDCWD, QFile::encodeName(FichierTravail).constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
    if (erreur == EROFS || erreur == EACCES || erreur == EPERM) {
        FLectureSeule = true;
        AfficherMessageDlg(MessageFichierLectureSeule(FichierTravail, erreur), mtWarning, {mbOK});
    }
}

void TFormSaisieRapideVariablesAutonome::AppliquerLectureSeule()
{
    DBGridVariables->SetReadOnly(FLectureSeule);
    BitBtnValider->setEnabled(!FLectureSeule);
    FActionDupliquer->setEnabled(!FLectureSeule);
    FActionVariation->setEnabled(!FLectureSeule);
}

// ---- Keys of the variables grid ----

// ---- Cells and keys of the variables grid ----

void TFormSaisieRapideVariablesAutonome::DessinerCelluleVariable(QPainter& Canvas, const QRect& Rect, TColumn& Colonne,
                                                                 TGridDrawState Etat)
{
    const TColonneVariable* c = ColonneVariable(Colonne.FieldName());
    if (!c || !c->EstMontant() || FTravail->NbColonne == 0)
        return;   // text columns: the grid's own drawing
    // The grid shows the drawn row's fields.
    const QString g = FTable->FieldByName(u'G' + c->NomChamp)->AsString();
    const QString l = FTable->FieldByName(u'L' + c->NomChamp)->AsString();
    if (!g.isEmpty()) {
        DessinerTexte(Canvas, Rect, g, false, taCenter, VclColor(VertTexteG), true);
    } else if (!l.isEmpty()) {
        DessinerTexte(Canvas, Rect, l, false, taLeftJustify, VclColor(0), false);
    } else {
        const QString texte = FTable->FieldByName(c->NomChamp)->Text();
        const bool taux = c->Type == TTypeColonneVariable::Taux;
        const TKWETypeChamp format = taux ? atc4Decimales : atcMonnetaire;
        // An amount wider than its cell is drawn smaller; one that fits in no size shows its
        // start (its sign) and a "…", with a mark in the cell's corner. Its tool tip shows it whole.
        const QString affiche = texte.isEmpty() ? QString() : KWEFormater::Chaine(texte, format);
        const QFont normale = Canvas.font();
        QFont police = normale;
        const QString dessine = TexteAffichableMontant(affiche, police, Rect.width() - 4);
        if (dessine == affiche) {
            Canvas.setFont(police);
            DessinerMonnaie(Canvas, Rect, texte, !taux, format, 2);
            Canvas.setFont(normale);
            return;
        }
        Canvas.save();
        Canvas.fillRect(Rect, Canvas.brush());
        Canvas.setFont(police);
        // The amount's colour, as the whole amounts are drawn (the selection's own otherwise).
        if (!(Etat & gdSelected))
            Canvas.setPen(affiche.startsWith(u'-') ? KWEUtilsTheme::ObtenirCouleurMontantNegatif()
                                                   : KWEUtilsTheme::ObtenirCouleurMontantPositif());
        Canvas.drawText(QRect(Rect.x() + 2, Rect.y() + 2, Rect.width() - 4, Rect.height() - 2),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, dessine);
        QPolygon coin;
        coin << QPoint(Rect.right() - 5, Rect.top()) << Rect.topRight() << QPoint(Rect.right(), Rect.top() + 5);
        Canvas.setPen(Qt::NoPen);
        Canvas.setBrush(QColor(Qt::red));
        Canvas.drawPolygon(coin);
        Canvas.restore();
    }
}

QString TFormSaisieRapideVariablesAutonome::TexteAffichableMontant(const QString& Texte, QFont& Police, int Largeur)
{
    while (QFontMetrics(Police).horizontalAdvance(Texte) > Largeur && Police.pointSizeF() > TaillePoliceMinGrille)
        Police.setPointSizeF(std::max(TaillePoliceMinGrille, Police.pointSizeF() - 0.5));
    if (QFontMetrics(Police).horizontalAdvance(Texte) <= Largeur)
        return Texte;
    return QFontMetrics(Police).elidedText(Texte, Qt::ElideRight, Largeur);
}

QString TFormSaisieRapideVariablesAutonome::TexteMontantCache(const QPoint& Position) const
{
    const QModelIndex index = DBGridVariables->indexAt(Position);
    if (!index.isValid() || !FTable->Active() || index.column() >= DBGridVariables->Columns().Count())
        return QString();
    const TColonneVariable* c = ColonneVariable(DBGridVariables->Columns()[index.column()]->FieldName());
    if (!c || !c->EstMontant())
        return QString();
    const TFieldValue* valeurs = FTable->RecordValuesAt(index.row() + 1);
    const TField* f = FTable->FieldByName(c->NomChamp);
    if (!valeurs)
        return QString();
    const int64_t* montant = std::get_if<int64_t>(&valeurs[f->FieldNo() - 1]);
    if (!montant)
        return QString();
    const QString texte = KWEFormater::Chaine(CurrToStr(Currency::FromRaw(*montant)),
                                              c->Type == TTypeColonneVariable::Taux ? atc4Decimales : atcMonnetaire);
    const QRect cellule = DBGridVariables->visualRect(index);
    return DBGridVariables->viewport()->fontMetrics().horizontalAdvance(texte) > cellule.width() - 4 ? texte : QString();
}

void TFormSaisieRapideVariablesAutonome::ToucheBasGrilleVariables(int& Key, Qt::KeyboardModifiers Shift)
{
    // Employees are neither added nor removed here.
    if ((Key == Qt::Key_Insert && Shift == Qt::NoModifier) || (Key == Qt::Key_Delete && (Shift & Qt::ControlModifier))) {
        Key = 0;
        return;
    }
    const TColonneVariable* c = ColonneSelectionnee();
    if (!c || FTable->State() == dsInsert || FLectureSeule) {
        Key = 0;
        return;
    }
    if (Key == Qt::Key_F7) {
        Key = 0;
        CopierVersLigneSuivante();
        return;
    }
    if ((Shift & Qt::ControlModifier) && !(Shift & Qt::AltModifier) && (Key == Qt::Key_D || Key == Qt::Key_P)) {
        // The menu's shortcuts reach here when the cell's own editor has the focus, whose line
        // edit would take Ctrl+D as "delete": they do what the menu says, the text typed stored
        // first as Enter stores it.
        const bool dupliquer = Key == Qt::Key_D;
        Key = 0;
        LancerCommandeColonne(dupliquer);
        return;
    }
    if (!c->EstMontant() || DBGridVariables->EditorMode())
        return;
    if ((Key == Qt::Key_Backspace || Key == Qt::Key_Delete || Key == Qt::Key_F2) && RefuserSaisieTexte(*c)) {
        Key = 0;
        return;
    }
    if (Key == Qt::Key_Backspace || Key == Qt::Key_Delete) {
        Key = 0;
        PreparerEditMonnaie(*c);
        EditMonnaieSaisi->clear();
        EditMonnaieSaisi->Valider();
        PositionnerEditMonnaie();
    } else if (Key == Qt::Key_F2) {
        Key = 0;
        PreparerEditMonnaie(*c);
        PositionnerEditMonnaie();
    }
}

void TFormSaisieRapideVariablesAutonome::ToucheGrilleVariables(QChar& Key)
{
    const TColonneVariable* c = ColonneSelectionnee();
    if (!c || FTable->State() == dsInsert || FLectureSeule) {
        Key = QChar();
        return;
    }
    if (c->EstMultiLigne()) {
        // Escape leaves the cell as it is; any other key opens the label editor.
        const bool echap = Key == QChar(27);
        Key = QChar();
        if (!echap)
            EditerLibelle(*c);
        return;
    }
    if (Key == u';') {
        Key = QChar();   // a ";" would cut the work file's line
        return;
    }
    if (!c->EstMontant())
        return;
    if (DBGridVariables->EditorMode()) {
        FiltrerToucheEditeurGrille(*c, Key);
        return;
    }
    if (Key == QChar(27) || (Key.unicode() < 0x20 && Key != u'\r'))
        return;
    // Every key that would start an amount: the cell may hold a text, where none is typed.
    if (RefuserSaisieTexte(*c)) {
        Key = QChar();
        return;
    }
    if (Key == u'\r') {
        Key = QChar();
        PreparerEditMonnaie(*c);
        PositionnerEditMonnaie();
    } else if (Key.isDigit() || Key == u'-') {
        const QString debut(Key);
        Key = QChar();
        PreparerEditMonnaie(*c);
        DemarrerSaisieMontant(debut);
    } else {
        // Any other character goes through the amount editor's filter: the decimal separator
        // starts an amount "0,", the rest is refused, as the amount editor refuses it.
        QChar touche = Key;
        QString nouveau;
        Key = QChar();
        if (FiltrerToucheMonnaie(touche, QString(), 0, 0, c->Type == TTypeColonneVariable::Taux, true, false, false, nouveau)
            == rfmRemplacer) {
            PreparerEditMonnaie(*c);
            DemarrerSaisieMontant(nouveau);
        }
    }
}

void TFormSaisieRapideVariablesAutonome::FiltrerToucheEditeurGrille(const TColonneVariable& Colonne, QChar& Key)
{
    // The grid's own editor over an amount cell (opened by a click on the current cell): the
    // characters typed go through the amount editor's filter; Enter, Escape, Backspace and the
    // control keys (a paste, checked when the text is stored) are the grid's.
    QLineEdit* editeur = DBGridVariables->InplaceEditor();
    if (!editeur || Key.unicode() < 0x20)
        return;
    const int debut = editeur->hasSelectedText() ? editeur->selectionStart() : editeur->cursorPosition();
    const int longueur = editeur->hasSelectedText() ? int(editeur->selectedText().size()) : 0;
    QString nouveau;
    switch (FiltrerToucheMonnaie(Key, editeur->text(), debut, longueur, Colonne.Type == TTypeColonneVariable::Taux, true,
                                 false, false, nouveau)) {
    case rfmRefuser:
        Key = QChar();
        break;
    case rfmRemplacer:
        Key = QChar();
        editeur->setText(nouveau);
        editeur->setCursorPosition(int(nouveau.size()));
        editeur->setModified(true);
        break;
    case rfmAccepter:
        break;   // the grid types it (a "." made the decimal separator included)
    }
}

bool TFormSaisieRapideVariablesAutonome::RefuserSaisieTexte(const TColonneVariable& Colonne)
{
    const QString g = FTable->FieldByName(u'G' + Colonne.NomChamp)->AsString();
    const QString texte = g.isEmpty() ? FTable->FieldByName(u'L' + Colonne.NomChamp)->AsString() : g;
    if (texte.isEmpty())
        return false;
    AfficherMessageDlg(MessageCelluleTexte(texte), mtWarning, {mbOK});
    return true;
}

QString TFormSaisieRapideVariablesAutonome::MessageCelluleTexte(const QString& Texte)
{
    return QStringLiteral("Cette cellule contient le texte \"%1\", transmis avec le fichier : aucun montant ne peut "
                          "y être saisi.")
        .arg(Texte);
}

void TFormSaisieRapideVariablesAutonome::LancerCommandeColonne(bool Dupliquer)
{
    if (DBGridVariables->EditorMode()) {
        DBGridVariables->SetEditorMode(false);
        if (DBGridVariables->EditorMode())
            return;   // the text typed was refused, and said so
    }
    if (Dupliquer)
        DupliquerValeur();
    else
        AppliquerVariation();
}

void TFormSaisieRapideVariablesAutonome::EditerLibelleCourant()
{
    const TColonneVariable* c = ColonneSelectionnee();
    if (c && c->EstMultiLigne() && FTable->State() != dsInsert && !FLectureSeule)
        EditerLibelle(*c);
}

void TFormSaisieRapideVariablesAutonome::PreparerEditMonnaie(const TColonneVariable& Colonne)
{
    EditMonnaieSaisi->SetQuatreDecimales(Colonne.Type == TTypeColonneVariable::Taux);
    EditMonnaieSaisi->setText(FTable->FieldByName(Colonne.NomChamp)->Text());
    EditMonnaieSaisi->Valider();
}

void TFormSaisieRapideVariablesAutonome::PositionnerEditMonnaie()
{
    // The current cell's rectangle (in the grid's client area), moved by the grid's position in
    // the window, 2 pixels inside the cell's lines.
    const QRect cellule = DBGridVariables->CellRect(DBGridVariables->Col(), DBGridVariables->Row());
    const QPoint grille = DBGridVariables->mapTo(this, DBGridVariables->contentsRect().topLeft());
    EditMonnaieSaisi->setGeometry(QRect(grille + cellule.topLeft() + QPoint(2, 2), cellule.size() - QSize(3, 3)));
    EditMonnaieSaisi->show();
    EditMonnaieSaisi->raise();
    EditMonnaieSaisi->setFocus();
}

void TFormSaisieRapideVariablesAutonome::DemarrerSaisieMontant(const QString& Debut)
{
    if (Debut == u"-") {
        EditMonnaieSaisi->setText(Debut);
    } else {
        EditMonnaieSaisi->SetMontant(Currency(Debut.toInt()));
    }
    PositionnerEditMonnaie();
    // The typing goes on after the first character.
    if (Debut != u"-")
        EditMonnaieSaisi->setText(Debut);
    EditMonnaieSaisi->deselect();
    EditMonnaieSaisi->setCursorPosition(int(Debut.size()));
}

bool TFormSaisieRapideVariablesAutonome::ToucheEditMonnaie(int Touche, Qt::KeyboardModifiers Shift)
{
    if ((Shift & Qt::ControlModifier) && !(Shift & Qt::AltModifier) && (Touche == Qt::Key_D || Touche == Qt::Key_P)) {
        // The menu's shortcuts: the amount stored, then the column command (never the line
        // edit's "delete" of Ctrl+D).
        FermerEditMonnaie(true);
        LancerCommandeColonne(Touche == Qt::Key_D);
        return true;
    }
    switch (Touche) {
    case Qt::Key_Escape: {
        const TColonneVariable* c = ColonneSelectionnee();
        if (c)
            EditMonnaieSaisi->setText(FTable->FieldByName(c->NomChamp)->Text());
        EditMonnaieSaisi->SetModeOp(false);
        FermerEditMonnaie(true);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        FermerEditMonnaie(true);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // The amount is stored, the grid takes the focus back, then moves as Tab moves it.
        FermerEditMonnaie(true);
        QKeyEvent tab(QEvent::KeyPress, Touche, Touche == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(DBGridVariables, &tab);
        return true;
    }
    default:
        return false;
    }
}

void TFormSaisieRapideVariablesAutonome::FermerEditMonnaie(bool RendreFocus)
{
    if (FFermetureEditeur || !EditMonnaieSaisi->isVisible())
        return;
    FFermetureEditeur = true;
    // A text that is no amount (beyond the largest one) is refused with the editor's message,
    // and the cell keeps its value rather than the first digit typed.
    const QString texte = EditMonnaieSaisi->TexteSansFormat();
    Currency lu;
    const bool refuse = !EditMonnaieSaisi->ModeOp() && !texte.isEmpty() && texte != u"-" && !TryStrToCurr(texte, lu);
    EditMonnaieSaisi->Valider();
    const Currency montant = EditMonnaieSaisi->Montant();
    // The amount in its exact plain form: the editor commits its text again when it loses the
    // focus, and its display (through a double) may round an amount of 15 digits.
    if (!refuse)
        EditMonnaieSaisi->setText(montant.IsEmpty() ? QString() : CurrToStr(montant));
    const TColonneVariable* c = ColonneSelectionnee();
    EditMonnaieSaisi->hide();
    if (c && FTable->Active() && !FTable->IsEmpty() && !refuse) {
        FTable->Edit();
        TField* f = FTable->FieldByName(c->NomChamp);
        if (montant.IsEmpty())
            f->Clear();
        else
            f->SetAsCurrency(montant);
        FTable->Post();
    }
    if (RendreFocus)
        DBGridVariables->setFocus();
    FFermetureEditeur = false;
}

void TFormSaisieRapideVariablesAutonome::CopierVersLigneSuivante()
{
    const TColonneVariable* c = ColonneSelectionnee();
    if (!c)
        return;
    TField* f = FTable->FieldByName(c->NomChamp);
    const QString texte = f->Text();
    FTable->CheckBrowseMode();
    FTable->Next();
    FTable->Edit();
    try {
        f->SetText(texte);
    } catch (const EAbort&) {
        FTable->Cancel();   // refused, and said so (a cell holding a text)
        return;
    }
    FTable->Post();
}

void TFormSaisieRapideVariablesAutonome::EditerLibelle(const TColonneVariable& Colonne)
{
    if (!FLibPiedBulletin || !FTable->Active() || FTable->IsEmpty())
        return;
    TField* f = FTable->FieldByName(Colonne.NomChamp);
    FLibPiedBulletin->LibPiedBul = f->AsString();
    const bool pied = Colonne.Type == TTypeColonneVariable::LibellePiedBulletin;
    FLibPiedBulletin->EstLibPiedBul = pied;
    FLibPiedBulletin->SetCaption(pied ? QStringLiteral("Saisie rapide du libellé de pied de bulletin")
                                      : QStringLiteral("Saisie rapide du libellé complémentaire"));
    if (FLibPiedBulletin->ShowModal() != mrOk)
        return;
    FTable->Edit();
    f->SetAsString(FLibPiedBulletin->LibPiedBul);
    FTable->Post();
    FTable->Refresh();
}

// ---- Column operations ----

Currency TFormSaisieRapideVariablesAutonome::Varier(Currency Montant, int TypeVariation, Currency Valeur)
{
    if (TypeVariation == 0)
        return Montant + Valeur;
    // Montant x (1 + Valeur / 100) on the counts of 1/10000: Montant + Montant x Valeur / 10^6.
    const __int128 produit = __int128(Montant.Raw()) * Valeur.Raw();
    const __int128 ecart = DiviserPair128(produit, 1000000);
    if (ecart > INT64_MAX || ecart < INT64_MIN)
        throw EOverflow(QStringLiteral("Dépassement de capacité de la virgule flottante"));
    return Montant + Currency::FromRaw(int64_t(ecart));
}

void TFormSaisieRapideVariablesAutonome::DupliquerValeur()
{
    const TColonneVariable* c = ColonneSelectionnee();
    if (!c || FTable->IsEmpty() || FLectureSeule)
        return;
    FTable->CheckBrowseMode();
    TField* f = FTable->FieldByName(c->NomChamp);
    const bool vide = f->IsNull();
    const Currency montant = c->EstMontant() && !vide ? f->AsCurrency() : Currency(0);
    // An empty cell empties the column: the question shows the empty value, not a zero.
    const QString texte = !c->EstMontant() ? f->AsString()
        : vide                             ? QString()
                                           : FormaterNombre(atcMonnetaire, montant.ToDouble());
    if (KweMessageDlg::AfficherFMT(QStringLiteral("Êtes-vous sûr de vouloir dupliquer la valeur \"%s\" dans toute la colonne ?"),
                                   {texte}, mtWarning, mbYesNo) != mrYes)
        return;
    const QString valeurTexte = f->AsString();
    const TBookmark position = FTable->GetBookmark();
    FTable->DisableControls();
    try {
        for (FTable->First(); !FTable->Eof(); FTable->Next()) {
            FTable->Edit();
            if (c->EstMontant()) {
                if (vide)
                    f->Clear();
                else
                    f->SetAsCurrency(montant);
            } else {
                f->SetAsString(valeurTexte);
            }
            FTable->Post();
        }
    } catch (...) {
        FTable->EnableControls();
        throw;
    }
    FTable->GotoBookmark(position);
    FTable->Refresh();
    FTable->EnableControls();
}

void TFormSaisieRapideVariablesAutonome::AppliquerVariation()
{
    const TColonneVariable* c = ColonneSelectionnee();
    if (!c || !FVariation || FLectureSeule)
        return;
    if (KWEChaine::ConvertirEnEntier(c->Elt, false) == 0 || KWEChaine::ConvertirEnEntier(c->Elt, false) == 13) {
        AfficherMessageDlg(QStringLiteral("Impossible d'appliquer une variation sur une colonne libellé !"),
                           mtWarning, {mbOK});
        return;
    }
    if (FVariation->ShowModal() != mrOk)
        return;
    FTable->CheckBrowseMode();
    TField* f = FTable->FieldByName(c->NomChamp);
    const TBookmark position = FTable->GetBookmark();
    FTable->DisableControls();
    try {
        // Every new amount first: a result that no amount can hold changes no cell.
        std::vector<std::optional<Currency>> nouveaux;
        try {
            for (FTable->First(); !FTable->Eof(); FTable->Next())
                nouveaux.push_back(f->IsNull() ? std::nullopt
                                               : std::optional(Varier(f->AsCurrency(), FVariation->TypeVariation(),
                                                                      FVariation->ValeurApplique())));
        } catch (const EOverflow&) {
            FTable->GotoBookmark(position);
            FTable->EnableControls();
            AfficherMessageDlg(QStringLiteral("La variation donne un montant trop grand : la colonne n'a pas été modifiée."),
                               mtWarning, {mbOK});
            return;
        }
        size_t n = 0;
        for (FTable->First(); !FTable->Eof(); FTable->Next(), ++n) {
            if (!nouveaux[n])
                continue;
            FTable->Edit();
            f->SetAsCurrency(*nouveaux[n]);
            FTable->Post();
        }
    } catch (...) {
        FTable->EnableControls();
        throw;
    }
    FTable->GotoBookmark(position);
    FTable->Refresh();
    FTable->EnableControls();
}

void TFormSaisieRapideVariablesAutonome::Imprimer()
{
    if (FTravail->Colonnes().empty() || FTravail->Colonnes().front().Titre.isEmpty()) {
        AfficherMessageDlg(QStringLiteral("Il n'y a aucune colonne à imprimer !"), mtInformation, {mbOK});
        return;
    }
    if (FTable->IsEmpty()) {
        AfficherMessageDlg(QStringLiteral("Aucune information à éditer !"), mtInformation, {mbOK});
        return;
    }
    if (!FEdition)
        return;
    FTable->CheckBrowseMode();
    FEdition->CodeEtab = FichierTravail;
    FEdition->kbmMemTableDEP = FTable.get();
    FEdition->Colonnes = &FTravail->Colonnes();
    FEdition->ListeCol.clear();
    FEdition->ListeChp.clear();
    // The printed columns are the amount columns, the ones the printout counts: a test of the
    // field name ("_0", "_13") would also drop an amount element such as "01" and shift the
    // titles against the values.
    for (const TColonneVariable& c : FTravail->Colonnes()) {
        if (!c.EstMontant())
            continue;
        FEdition->ListeCol.append(c.Titre);
        FEdition->ListeChp.append(c.NomChamp);
    }
    // When the preview closes, the typing goes on in the cell it was started from.
    if (QWidget* previsu = FEdition->PreparerEtAfficher())
        connect(previsu, &QObject::destroyed, this, [this] {
            if (!isVisible())
                return;
            activateWindow();
            DBGridVariables->setFocus(Qt::OtherFocusReason);
        });
}

// ---- Closing ----

void TFormSaisieRapideVariablesAutonome::Valider()
{
    if (FLectureSeule)
        return;   // the file belongs to another program
    FermerEditMonnaie(false);
    FTable->CheckBrowseMode();
    // Written in the order of the codes; the list shows that order (and its titles say so)
    // when the write fails and the window stays open.
    TrierActivites(FTravail->ModeEtab ? NomEtaCode : NomSalCode);
    SetModalResult(mrOk);
}

bool TFormSaisieRapideVariablesAutonome::DoCloseQuery()
{
    if (ModalResult() != mrOk)
        return TFicheBDD::DoCloseQuery();
    if (FLectureSeule)
        return false;
    // The file is mailed only once it is written; a failed write keeps the window open. A file
    // that another program changed meanwhile is kept: the work went to a new file, mailed instead.
    if (!FTravail->EnregistrerFichierTravail(FichierTravail))
        return false;
    if (FTravail->FichierEnregistre == FichierTravail)
        FVerrou->Reprendre();
    else
        FichierTravail = FTravail->FichierEnregistre;
    // A hand-over that fails is said: the person would otherwise believe the file went to the firm.
    QString cause;
    if (CheckBoxEnvoiParMail->isChecked()
        && !EnvoyerMail(QString(), QStringLiteral("Saisie des variables"), QString(), FichierTravail, &cause))
        AfficherMessageDlg(MessageMailNonTransmis(FichierTravail, cause), mtWarning, {mbOK});
    return TFicheBDD::DoCloseQuery();
}
