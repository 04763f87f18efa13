#include "varentry/F_SaisieRapideVariablesAutonome.h"

#include "common/U_UtilsGestion.h"
#include "core/U_KWEFormater.h"
#include "core/U_KWEType.h"
#include "core/U_UtilsDivers.h"
#include "forms/U_EditMonnaie.h"
#include "forms/U_KWEDessiner.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DataSource.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString NomSalNom = QStringLiteral("SAL_NOM");
const QString NomSalPre = QStringLiteral("SAL_PRE");
const QString NomSalCode = QStringLiteral("SAL_CODE");
const QString NomEtaCode = QStringLiteral("ETA_CODE");
const QColor JauneClair(0xFF, 0xFF, 0x80);   // colour value 8454143
const QColor VertTexteG(0, 0x80, 0);          // colour value 32768

bool EstToucheTexte(const QKeyEvent* e, QChar c)
{
    return e->text().size() == 1 && e->text().at(0) == c;
}

// Cells of the variables grid: amounts drawn by the framework's amount drawing (or the G / L
// text that replaces them), texts by the grid; the in-place editor of a text refuses ";".
class TDelegueVariables : public QStyledItemDelegate {
public:
    TDelegueVariables(TFormSaisieRapideVariablesAutonome& Fenetre, QObject* parent)
        : QStyledItemDelegate(parent), FFenetre(Fenetre)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TColonneVariable* c = FFenetre.ColonneVariable(index.column());
        if (!c || !c->EstMontant() || FFenetre.NbColonne() == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QString g, l;
        TKWEMemTable& t = FFenetre.kbmMemTableSR();
        if (!t.ControlsDisabled())
            t.ReadRecordAt(index.row() + 1, [&] {
                g = t.FieldByName(u'G' + c->NomChamp)->AsString();
                l = t.FieldByName(u'L' + c->NomChamp)->AsString();
            });
        painter->save();
        const bool choisi = option.state & QStyle::State_Selected;
        painter->setBrush(choisi ? option.palette.highlight() : option.palette.base());
        painter->setPen(Qt::NoPen);
        painter->setFont(option.font);
        try {
            if (!g.isEmpty()) {
                KWEDessiner::Texte(*painter, option.rect, g, false, taCenter, VertTexteG, true);
            } else if (!l.isEmpty()) {
                KWEDessiner::Texte(*painter, option.rect, l, false, taLeftJustify, QColor(Qt::black), false);
            } else {
                painter->fillRect(option.rect, painter->brush());
                const QString s = index.data(Qt::DisplayRole).toString();
                if (c->Type == TTypeColonneVariable::Taux)
                    KWEDessiner::Monnaie(*painter, option.rect, s, false, atc4Decimales, 2);
                else
                    KWEDessiner::Monnaie(*painter, option.rect, s, true, atcMonnetaire, 2);
            }
        } catch (const std::exception&) {
            painter->restore();
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TColonneVariable* c = FFenetre.ColonneVariable(index.column());
        if (c && c->EstMultiLigne())
            return nullptr;   // edited in the label editor
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // A ";" would cut the work file's line.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^;]*")), e));
            if (c && !c->EstMontant()) {
                if (TField* f = FFenetre.kbmMemTableSR().FindField(c->NomChamp))
                    e->setMaxLength(f->Size());
            }
        }
        return w;
    }

private:
    TFormSaisieRapideVariablesAutonome& FFenetre;
};

// Cells of the employees grid: the sort columns in bold, the employee codes on light yellow.
class TDelegueActivites : public QStyledItemDelegate {
public:
    TDelegueActivites(const TDataSetModel& Modele, const QSet<QString>& Gras, QObject* parent)
        : QStyledItemDelegate(parent), FModele(Modele), FGras(Gras)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const TField* f = FModele.ColumnField(index.column());
        if (!f)
            return;
        if (FGras.contains(f->FieldName()))
            option->font.setBold(true);
        if (f->FieldName() == NomSalCode && !(option->state & QStyle::State_Selected))
            option->backgroundBrush = JauneClair;
    }

private:
    const TDataSetModel& FModele;
    const QSet<QString>& FGras;
};

// Rounds n / d to the nearest integer, ties to even.
int64_t DiviserPair(__int128 n, __int128 d)
{
    __int128 q = n / d;
    __int128 r = n % d;
    if (r < 0) {
        r = -r;
    }
    const __int128 deuxR = 2 * r;
    if (deuxR > d || (deuxR == d && (q % 2) != 0))
        q += n < 0 ? -1 : 1;
    return int64_t(q);
}

}   // namespace

TFormSaisieRapideVariablesAutonome::TFormSaisieRapideVariablesAutonome(QWidget* parent)
    : TFicheMacro(parent),
      FTable(std::make_unique<TKWEMemTable>()),
      DataSourceTMPSR(std::make_unique<TDataSource>()),
      FTravail(std::make_unique<TFichierTravail>(*FTable))
{
    setObjectName(QStringLiteral("FormSaisieRapideVariablesAutonome"));
    SetCaption(QStringLiteral("Assistant de saisie rapide des variables"));
    RacineBaseRegistre = QStringLiteral("Software\\MERIL-TASKA\\Global\\Fenetres");
    RepertoireFichiers = QCoreApplication::applicationDirPath();
    FTable->SetName(QStringLiteral("kbmMemTableSR"));
    DataSourceTMPSR->SetDataSet(FTable.get());
    FChampsGras = {NomSalNom, NomSalPre};
    ConstruireFenetre();

    FTravail->SurEffacementColonnes = [this] { ViderColonnes(); };
    FTravail->SurAjoutColonne = [this](const TColonneVariable& c) { AjouterChampDBGrid(c); };
    // A row being inserted takes the focus to the employees (no row is ever added here).
    FTable->BeforeInsert = [this](TDataSet&) { DBGridActivites->setFocus(); };
    // Multi-line labels show on one line, their line breaks as "/".
    FTable->AfterOpen = [this](TDataSet&) {
        for (const TColonneVariable& c : FTravail->Colonnes()) {
            if (c.EstMontant()) {
                // Amounts as plain numbers: the cell drawing and the editor format them.
                FTable->FieldByName(c.NomChamp)->OnGetText = [](TField& f, QString& texte, bool) {
                    texte = f.IsNull() ? QString() : CurrToStr(f.AsCurrency());
                };
                continue;
            }
            if (!c.EstMultiLigne())
                continue;
            FTable->FieldByName(c.NomChamp)->OnGetText = [](TField& f, QString& texte, bool affichage) {
                texte = f.AsString();
                if (affichage)
                    texte.replace(QStringLiteral("\r\n"), QStringLiteral("/"));
            };
        }
    };
    DataSourceTMPSR->OnDataChange = [this](TDataSource&, TField*) { AfficherInfosCellule(); };
}

TFormSaisieRapideVariablesAutonome::~TFormSaisieRapideVariablesAutonome()
{
    // The views go before the data source they show.
    delete DBGridVariables;
    delete DBGridActivites;
    delete FModele;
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
    FModele = new TDataSetModel(DataSourceTMPSR.get(), this);

    PanelGauche = new QFrame(this);
    PanelGauche->setObjectName(QStringLiteral("PanelGauche"));
    PanelGauche->setMinimumWidth(148);
    PanelGauche->setMaximumWidth(440);
    DBGridActivites = new QTableView(PanelGauche);
    DBGridActivites->setObjectName(QStringLiteral("DBGridActivites"));
    DBGridActivites->setModel(FModele);
    DBGridActivites->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridActivites->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridActivites->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridActivites->setItemDelegate(new TDelegueActivites(*FModele, FChampsGras, DBGridActivites));
    DBGridActivites->verticalHeader()->setDefaultSectionSize(20);
    DBGridActivites->verticalHeader()->setFixedWidth(14);
    DBGridActivites->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGridActivites->horizontalHeader()->setSectionsClickable(true);
    auto* lGauche = new QVBoxLayout(PanelGauche);
    lGauche->setContentsMargins(0, 0, 0, 0);
    lGauche->addWidget(DBGridActivites);
    connect(DBGridActivites->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (const TField* f = FModele->ColumnField(section))
            TrierActivites(f->FieldName());
    });

    DBGridVariables = new QTableView(this);
    DBGridVariables->setObjectName(QStringLiteral("DBGridVariables"));
    DBGridVariables->setModel(FModele);
    DBGridVariables->setItemDelegate(new TDelegueVariables(*this, DBGridVariables));
    DBGridVariables->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridVariables->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    DBGridVariables->setTabKeyNavigation(true);
    DBGridVariables->verticalHeader()->hide();
    DBGridVariables->verticalHeader()->setDefaultSectionSize(20);
    DBGridVariables->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGridVariables->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGridVariables->installEventFilter(this);
    DBGridVariables->viewport()->installEventFilter(this);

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
    connect(DBGridVariables, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The menu acts on the cell under the mouse.
        const QModelIndex i = DBGridVariables->indexAt(p);
        if (i.isValid())
            DBGridVariables->setCurrentIndex(i);
        PopupMenuSR->popup(DBGridVariables->viewport()->mapToGlobal(p));
    });
    connect(DBGridVariables, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        const TColonneVariable* c = ColonneVariable(i.column());
        if (c && c->EstMultiLigne())
            EditerLibelle(*c);
    });

    EditMonnaieSaisi = new TEditMonnaie(this);
    EditMonnaieSaisi->setObjectName(QStringLiteral("EditMonnaieSaisi"));
    EditMonnaieSaisi->hide();
    EditMonnaieSaisi->setFrame(false);
    EditMonnaieSaisi->setMaxLength(12);
    EditMonnaieSaisi->SetVideAZero(false);
    EditMonnaieSaisi->SetGestionVide(true);
    EditMonnaieSaisi->setToolTip(QStringLiteral("Appuyez sur F12 pour activer le mode calculatrice"));
    {
        QPalette p = EditMonnaieSaisi->palette();
        p.setColor(QPalette::Text, Qt::blue);
        EditMonnaieSaisi->setPalette(p);
    }
    EditMonnaieSaisi->OnKeyDown = [this](int& Key, Qt::KeyboardModifiers) {
        if (ToucheEditMonnaie(Key))
            Key = 0;
    };
    EditMonnaieSaisi->OnKeyPress = [this](QChar& Key) {
        // The escape character (a script sends it as a character) as the Escape key.
        if (Key == QChar(27) && ToucheEditMonnaie(Qt::Key_Escape))
            Key = QChar();
    };
    EditMonnaieSaisi->OnExit = [this] { FermerEditMonnaie(false); };

    auto* separateur = new QSplitter(Qt::Horizontal, this);
    separateur->addWidget(PanelGauche);
    separateur->addWidget(DBGridVariables);
    separateur->setStretchFactor(1, 1);
    separateur->setChildrenCollapsible(false);
    separateur->setSizes({329, 700});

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

    OpenDialogImport = new QFileDialog(this);
    OpenDialogImport->setObjectName(QStringLiteral("OpenDialogImport"));
    OpenDialogImport->setNameFilter(QStringLiteral("Fichier variable de paie (*.csv)"));
    OpenDialogImport->setDefaultSuffix(QStringLiteral("CSV"));
    OpenDialogImport->setFileMode(QFileDialog::ExistingFile);
    OpenDialogImport->setOption(QFileDialog::DontUseNativeDialog, true);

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
    bas->addWidget(CheckBoxEnvoiParMail);
    bas->addSpacing(12);
    bas->addWidget(BitBtnImpresSaisie);
    bas->addWidget(BitBtnValider);
    bas->addWidget(BitBtnAnnuler);
    auto* l = new QVBoxLayout(this);
    l->addWidget(separateur, 1);
    l->addLayout(bas);
    resize(1100, 620);

    connect(FModele, &QAbstractItemModel::modelReset, this, [this] { AppliquerColonnes(); });
    connect(FModele, &TDataSetModel::currentRowChanged, this, [this](int ligne) { SuivreLigneCourante(ligne); });
    connect(FModele, &TDataSetModel::editFailed, this, [](const QString& message) {
        AfficherMessageDlg(message, mtWarning, {mbOK});
    });
    for (QTableView* v : {DBGridActivites, DBGridVariables}) {
        connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, v](const QModelIndex& courant) {
                    if (FSynchronisation || !courant.isValid() || !FTable->Active())
                        return;
                    if (courant.row() + 1 != FTable->RecNo()) {
                        FTable->CheckBrowseMode();
                        FTable->SetRecNo(courant.row() + 1);
                    }
                    if (v == DBGridVariables)
                        AfficherInfosCellule();
                });
    }
}

// ---- Columns of the two grids ----

void TFormSaisieRapideVariablesAutonome::ViderColonnes()
{
    DBGridVariables->setModel(nullptr);
}

void TFormSaisieRapideVariablesAutonome::AjouterChampDBGrid(const TColonneVariable& Colonne)
{
    // The grid shows the value field; the G and L shadows are never shown as columns.
    FTable->FieldByName(u'G' + Colonne.NomChamp)->SetVisible(false);
    FTable->FieldByName(u'L' + Colonne.NomChamp)->SetVisible(false);
}

const TColonneVariable* TFormSaisieRapideVariablesAutonome::ColonneVariable(int ColonneGrille) const
{
    const TField* f = FModele->ColumnField(ColonneGrille);
    if (!f)
        return nullptr;
    for (const TColonneVariable& c : FTravail->Colonnes())
        if (c.NomChamp == f->FieldName())
            return &c;
    return nullptr;
}

const TColonneVariable* TFormSaisieRapideVariablesAutonome::ColonneSelectionnee() const
{
    if (DBGridVariables->model() == nullptr)
        return nullptr;
    const QModelIndex i = DBGridVariables->currentIndex();
    return i.isValid() ? ColonneVariable(i.column()) : nullptr;
}

void TFormSaisieRapideVariablesAutonome::AppliquerColonnes()
{
    static const QStringList fixes{NomSalNom, NomSalPre, NomSalCode, NomEtaCode};
    static const QStringList titres{QStringLiteral("Nom"), QStringLiteral("Prénom"),
                                    QStringLiteral("Code sal."), QStringLiteral("Code étab.")};
    static const int largeurs[] = {120, 114, 73, 0};
    QHeaderView* hActivites = DBGridActivites->horizontalHeader();
    for (int col = 0; col < FModele->columnCount(); ++col) {
        TField* f = FModele->ColumnField(col);
        const int fixe = fixes.indexOf(f->FieldName());
        DBGridActivites->setColumnHidden(col, fixe < 0);
        if (fixe >= 0) {
            if (f->DisplayLabel() != titres[fixe])
                f->SetDisplayLabel(titres[fixe]);
            // "Code étab." takes 1.25 times the default width.
            const int largeur = largeurs[fixe] ? largeurs[fixe] : qRound(hActivites->defaultSectionSize() * 1.25);
            DBGridActivites->setColumnWidth(col, largeur);
            hActivites->moveSection(hActivites->visualIndex(col), fixe);
        }
        const TColonneVariable* c = ColonneVariable(col);
        if (DBGridVariables->model()) {
            DBGridVariables->setColumnHidden(col, c == nullptr);
            if (c)
                DBGridVariables->setColumnWidth(col, c->EstMontant() ? 80 : 160);
        }
    }
    int largeurPanneau = 14 + 4;
    for (int col = 0; col < FModele->columnCount(); ++col)
        if (!DBGridActivites->isColumnHidden(col))
            largeurPanneau += DBGridActivites->columnWidth(col);
    PanelGauche->setMinimumWidth(std::min(largeurPanneau + 18, 440));
    SuivreLigneCourante(FModele->CurrentRow());
}

void TFormSaisieRapideVariablesAutonome::SuivreLigneCourante(int Ligne)
{
    if (Ligne < 0)
        return;
    FSynchronisation = true;
    for (QTableView* v : {DBGridActivites, DBGridVariables}) {
        if (!v->model())
            continue;
        QModelIndex courant = v->currentIndex();
        int col = courant.isValid() ? courant.column() : -1;
        if (col < 0 || v->isColumnHidden(col))
            for (col = 0; col < FModele->columnCount() && v->isColumnHidden(col); ++col) {}
        if (col < FModele->columnCount() && (courant.row() != Ligne || courant.column() != col))
            v->setCurrentIndex(FModele->index(Ligne, col));
    }
    FSynchronisation = false;
}

void TFormSaisieRapideVariablesAutonome::AfficherGrilleVariables()
{
    if (FTravail->NbColonne == 0) {
        DBGridVariables->setModel(nullptr);
        LabelLibelleVar->clear();
        LabelElt->clear();
        FActionDupliquer->setVisible(false);
    } else {
        if (DBGridVariables->model() != FModele) {
            DBGridVariables->setModel(FModele);
            connect(DBGridVariables->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    [this](const QModelIndex& courant) {
                        if (FSynchronisation || !courant.isValid() || !FTable->Active())
                            return;
                        if (courant.row() + 1 != FTable->RecNo()) {
                            FTable->CheckBrowseMode();
                            FTable->SetRecNo(courant.row() + 1);
                        }
                        AfficherInfosCellule();
                    });
        }
        FActionDupliquer->setVisible(true);
        AppliquerColonnes();
    }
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
    } else {
        return;
    }
    FTable->DisableControls();
    FTable->SetIndexName(index);
    FTable->EnableControls();
    DBGridActivites->viewport()->update();
}

// ---- Showing and choosing the file ----

bool TFormSaisieRapideVariablesAutonome::ChoisirFichierTravail()
{
    TStringList fichiers;
    ChercherFichiers(RepertoireFichiers, QStringLiteral("*.csv"), fichiers);
    if (fichiers.Count() == 1) {
        FichierTravail = QDir(RepertoireFichiers).filePath(QFileInfo(fichiers[0]).fileName());
        return true;
    }
    OpenDialogImport->setDirectory(RepertoireFichiers);
    if (OpenDialogImport->exec() != QDialog::Accepted || OpenDialogImport->selectedFiles().isEmpty())
        return false;
    FichierTravail = OpenDialogImport->selectedFiles().first();
    return true;
}

void TFormSaisieRapideVariablesAutonome::DoShow()
{
    TFicheMacro::DoShow();
    bool choisi = ChoisirFichierTravail();
    while (choisi) {
        if (FTravail->ChargerFichierTravail(FichierTravail)) {
            SetCaption(QStringLiteral("Assistant de saisie rapide sur le fichier \"") + FichierTravail);
            AfficherGrilleVariables();
            TrierActivites(NomSalNom);
            FTable->First();
            DBGridVariables->setFocus();
            AfficherInfosCellule();
            return;
        }
        // The load showed why; another file may be chosen, or the program left. With a single
        // file beside the program the dialog is offered, so the same message does not repeat.
        OpenDialogImport->setDirectory(RepertoireFichiers);
        OpenDialogImport->selectFile(FichierTravail);
        choisi = OpenDialogImport->exec() == QDialog::Accepted && !OpenDialogImport->selectedFiles().isEmpty();
        if (choisi)
            FichierTravail = OpenDialogImport->selectedFiles().first();
    }
    // Nothing to work on: the window closes, and the program with it.
    QMetaObject::invokeMethod(this, [this] { SetModalResult(mrCancel); close(); }, Qt::QueuedConnection);
}

// ---- Keys of the variables grid ----

bool TFormSaisieRapideVariablesAutonome::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGridVariables && event->type() == QEvent::KeyPress) {
        if (ToucheGrilleVariables(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return TFicheMacro::eventFilter(watched, event);
}

bool TFormSaisieRapideVariablesAutonome::ToucheGrilleVariables(QKeyEvent* e)
{
    const int touche = e->key();
    // The column operations of the popup menu.
    if (e->modifiers() & Qt::ControlModifier) {
        if (touche == Qt::Key_D && FActionDupliquer->isVisible()) {
            DupliquerValeur();
            return true;
        }
        if (touche == Qt::Key_P) {
            AppliquerVariation();
            return true;
        }
        return false;
    }
    // Moves are the grid's own.
    if (touche == Qt::Key_Up || touche == Qt::Key_Down || touche == Qt::Key_Left || touche == Qt::Key_Right
        || touche == Qt::Key_Tab || touche == Qt::Key_Backtab || touche == Qt::Key_PageUp
        || touche == Qt::Key_PageDown || touche == Qt::Key_Home || touche == Qt::Key_End)
        return false;

    const TColonneVariable* c = ColonneSelectionnee();
    if (!c || FTable->State() == dsInsert)
        return true;   // no selected field: the key is dropped

    // Key down.
    const bool retourArriere = touche == Qt::Key_Backspace || EstToucheTexte(e, QChar(8));
    if (touche == Qt::Key_F7) {
        CopierVersLigneSuivante();
        return true;
    }
    if (c->EstMontant()) {
        if (retourArriere || touche == Qt::Key_Delete) {
            PreparerEditMonnaie(*c);
            EditMonnaieSaisi->clear();
            EditMonnaieSaisi->Valider();
            PositionnerEditMonnaie();
            return true;
        }
        if (touche == Qt::Key_F2) {
            PreparerEditMonnaie(*c);
            PositionnerEditMonnaie();
            return true;
        }
    }

    // Key press.
    const QString texte = e->text();
    if (c->EstMultiLigne()) {
        if (!texte.isEmpty() || touche == Qt::Key_Return || touche == Qt::Key_Enter)
            EditerLibelle(*c);
        return !texte.isEmpty() || touche == Qt::Key_Return || touche == Qt::Key_Enter;
    }
    if (c->EstMontant()) {
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter || texte == QStringLiteral("\r")) {
            PreparerEditMonnaie(*c);
            PositionnerEditMonnaie();
            return true;
        }
        if (texte.size() == 1 && (texte.at(0).isDigit() || texte.at(0) == u'-')) {
            PreparerEditMonnaie(*c);
            DemarrerSaisieMontant(texte);
            return true;
        }
    }
    if (texte.contains(u';'))
        return true;   // a ";" would cut the work file's line
    return false;
}

void TFormSaisieRapideVariablesAutonome::PreparerEditMonnaie(const TColonneVariable& Colonne)
{
    EditMonnaieSaisi->SetQuatreDecimales(Colonne.Type == TTypeColonneVariable::Taux);
    EditMonnaieSaisi->setText(FTable->FieldByName(Colonne.NomChamp)->Text());
    EditMonnaieSaisi->Valider();
}

void TFormSaisieRapideVariablesAutonome::PositionnerEditMonnaie()
{
    const QRect cellule = DBGridVariables->visualRect(DBGridVariables->currentIndex());
    const QPoint origine = DBGridVariables->viewport()->mapTo(this, cellule.topLeft());
    EditMonnaieSaisi->setGeometry(QRect(origine + QPoint(2, 2), cellule.size() - QSize(3, 3)));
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
    EditMonnaieSaisi->setCursorPosition(1);
}

bool TFormSaisieRapideVariablesAutonome::ToucheEditMonnaie(int Touche)
{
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
    case Qt::Key_Tab: {
        FermerEditMonnaie(true);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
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
    EditMonnaieSaisi->Valider();
    const Currency montant = EditMonnaieSaisi->Montant();
    const TColonneVariable* c = ColonneSelectionnee();
    EditMonnaieSaisi->hide();
    if (c && FTable->Active() && !FTable->IsEmpty()) {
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
    f->SetText(texte);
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
    return Montant + Currency::FromRaw(DiviserPair(produit, 1000000));
}

void TFormSaisieRapideVariablesAutonome::DupliquerValeur()
{
    const TColonneVariable* c = ColonneSelectionnee();
    if (!c || FTable->IsEmpty())
        return;
    FTable->CheckBrowseMode();
    TField* f = FTable->FieldByName(c->NomChamp);
    const bool vide = f->IsNull();
    const Currency montant = c->EstMontant() && !vide ? f->AsCurrency() : Currency(0);
    const QString texte = c->EstMontant() ? FormaterNombre(atcMonnetaire, vide ? 0.0 : montant.ToDouble())
                                          : f->AsString();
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
    if (!c || !FVariation)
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
        for (FTable->First(); !FTable->Eof(); FTable->Next()) {
            if (f->IsNull())
                continue;
            const Currency nouveau = Varier(f->AsCurrency(), FVariation->TypeVariation(), FVariation->ValeurApplique());
            FTable->Edit();
            f->SetAsCurrency(nouveau);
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
    for (const TColonneVariable& c : FTravail->Colonnes()) {
        if (c.NomChamp.contains(QStringLiteral("_0")) || c.NomChamp.contains(QStringLiteral("_13")))
            continue;
        FEdition->ListeCol.append(c.Titre);
        FEdition->ListeChp.append(c.NomChamp);
    }
    FEdition->PreparerEtAfficher();
}

// ---- Closing ----

void TFormSaisieRapideVariablesAutonome::Valider()
{
    FermerEditMonnaie(false);
    FTable->CheckBrowseMode();
    FTable->SetIndexName(FTravail->ModeEtab ? QStringLiteral("ETA_SAL_CODE") : QStringLiteral("SAL_CODE_NOM"));
    SetModalResult(mrOk);
}

bool TFormSaisieRapideVariablesAutonome::DoCloseQuery()
{
    if (ModalResult() != mrOk)
        return TFicheMacro::DoCloseQuery();
    // The file is mailed only once it is written; a failed write keeps the window open.
    if (!FTravail->EnregistrerFichierTravail(FichierTravail))
        return false;
    if (CheckBoxEnvoiParMail->isChecked())
        EnvoyerMail(QString(), QStringLiteral("Saisie des variables"), QString(), FichierTravail);
    return TFicheMacro::DoCloseQuery();
}
