/*
 * Lets the user pick one code per level when the levels do not depend on each other, each level
 * having a field, a grid and a filtered table of its own. A choice in a grid positions the table,
 * which writes its code into the field; typing in the field moves the table and the grid row
 * instead. FSansChange and the focus test in SurDeplacementTable keep these two paths from feeding
 * each other. AfficherFeuille must set the database before it loads the grids, DoShow then fills
 * the fields and their lists, and Valider takes the result from the fields.
 */
#include "accounting/fenetres/analytique/F_RechSectionAnaNonHierarchique.h"

#include "accounting/fenetres/analytique/U_EditListe.h"
#include "accounting/fenetres/analytique/U_TablesFenetreAna.h"
#include "accounting/routines/U_UtilsAnalytique.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_GestionCouleurs.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString KBaseDossierRechNH = QStringLiteral("DB_D_COMPTA");

// Creates a closed table on SECTION_ANA; it is opened later by the methods that need its rows. An
// empty Filtre sets no filter text.
TKWETable* CreerTableSections(TTablesFenetreAna& Tables, const QString& Nom, const QString& Index, const QString& Filtre)
{
    TKWETable* t = Tables.Creer();
    t->SetName(Nom);
    t->SetDatabaseName(KBaseDossierRechNH);
    t->SetTableName(QStringLiteral("SECTION_ANA"));
    t->SetIndexName(Index);
    if (!Filtre.isEmpty())
        t->SetFilterText(Filtre);
    t->SetFiltered(true);
    return t;
}

QString ChampNiveau(int Niveau) { return QStringLiteral("SEC_N%1").arg(Niveau); }

}  // namespace

TFormRechSectionAnaNonHierarchique::TFormRechSectionAnaNonHierarchique(QWidget* parent) : TFicheBDD(parent)
{
    setObjectName(QStringLiteral("FormRechSectionAnaNonHierarchique"));
    SetCaption(QStringLiteral("Recherche de section analytique non hierarchisée"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* tables = new TTablesFenetreAna(this);
    TableSECTION_ANA = CreerTableSections(*tables, QStringLiteral("TableSECTION_ANA"), QStringLiteral("N1_N2_N3"), QString());
    // One table per level, ordered by that level's code and filtered to the rows that have one,
    // gives three cursors that move independently.
    TableN1 = CreerTableSections(*tables, QStringLiteral("TableN1"), QStringLiteral("SEC_N1"), QStringLiteral("SEC_N1 <> ''"));
    TableN2 = CreerTableSections(*tables, QStringLiteral("TableN2"), QStringLiteral("SEC_N2"), QStringLiteral("SEC_N2 <> ''"));
    TableN3 = CreerTableSections(*tables, QStringLiteral("TableN3"), QStringLiteral("SEC_N3"), QStringLiteral("SEC_N3 <> ''"));
    DataSourceN1 = tables->CreerSource(TableN1);
    DataSourceN2 = tables->CreerSource(TableN2);
    DataSourceN3 = tables->CreerSource(TableN3);
    for (TKWETable* t : {TableSECTION_ANA, TableN1, TableN2, TableN3})
        DeclarerTable(*t, -1);
    for (TDataSource* s : {DataSourceN1, DataSourceN2, DataSourceN3})
        DeclarerDataSource(*s);

    auto* recap = new QGridLayout;
    for (int n = 1; n <= 3; ++n) {
        auto* label = new QLabel(QStringLiteral("Niveau %1").arg(n), this);
        label->setObjectName(QStringLiteral("LabelN%1").arg(n));
        auto* edit = new TEditListe(this);
        edit->setObjectName(QStringLiteral("EditListeN%1").arg(n));
        edit->SetAfficherLibelle(false);
        edit->SetFiltrer(true);
        edit->SetPreSelectionAuto(true);
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, QColor(255, 255, 225));
        edit->setPalette(p);
        recap->addWidget(label, 0, n - 1);
        recap->addWidget(edit, 1, n - 1);
        // n is captured by value, as the loop variable is gone when the signal arrives.
        connect(edit, &QLineEdit::textChanged, this, [this, n] {
            if (!FSansChange)
                SurSaisieNiveau(n);
        });
        (n == 1 ? LabelN1 : n == 2 ? LabelN2 : LabelN3) = label;
        (n == 1 ? EditListeN1 : n == 2 ? EditListeN2 : EditListeN3) = edit;
    }
    BitBtnEffacer = new QPushButton(QStringLiteral("Effacer"), this);
    BitBtnEffacer->setObjectName(QStringLiteral("BitBtnEffacer"));
    BitBtnEffacer->setAutoDefault(false);
    recap->addWidget(BitBtnEffacer, 1, 3);
    connect(BitBtnEffacer, &QPushButton::clicked, this, [this] { Effacer(); });

    auto* l = new QVBoxLayout(this);
    l->addLayout(recap);
    for (int n = 1; n <= 3; ++n) {
        auto* groupe = new QGroupBox(QStringLiteral("Niveau %1").arg(n), this);
        groupe->setObjectName(QStringLiteral("GroupBoxNiv%1").arg(n));
        auto* grille = new QTableWidget(groupe);
        grille->setObjectName(QStringLiteral("AdvColumnGridNiv%1").arg(n));
        grille->setSelectionBehavior(QAbstractItemView::SelectRows);
        grille->setSelectionMode(QAbstractItemView::SingleSelection);
        grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grille->verticalHeader()->hide();
        grille->setShowGrid(true);
        auto* lg = new QVBoxLayout(groupe);
        lg->setContentsMargins(4, 4, 4, 4);
        lg->addWidget(grille);
        groupe->setFixedHeight(136);
        l->addWidget(groupe);
        // Takes just the new row of the signal's four arguments. Row 0 is the title row and -1
        // means no current cell, so neither is a choice.
        connect(grille, &QTableWidget::currentCellChanged, this, [this, n](int Ligne) {
            if (FSansChange || Ligne < 1)
                return;
            // ChoisirLigneGrille throws when the code is not found, and an exception must not
            // travel through Qt's signal delivery, so it ends here as a message.
            try {
                ChoisirLigneGrille(n);
            } catch (const Exception& e) {
                KweMessageDlg::Afficher(e.Message(), mtError, {mbOK}, 0, 0, this);
            }
        });
        (n == 1 ? GroupBoxNiv1 : n == 2 ? GroupBoxNiv2 : GroupBoxNiv3) = groupe;
        (n == 1 ? AdvColumnGridNiv1 : n == 2 ? AdvColumnGridNiv2 : AdvColumnGridNiv3) = grille;
        // The handler holds a pointer to this window, which is why the destructor takes it off
        // again.
        TableNiveau(n).AfterScroll = [this, n](TDataSet&) { SurDeplacementTable(n); };
    }

    BitBtnOK = new QPushButton(QStringLiteral("&OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setDefault(true);
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { Valider(); });
    BitBtnAnnuler = new QPushButton(QStringLiteral("&Annuler"), this);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    BitBtnAnnuler->setAutoDefault(false);
    SetButtonModalResult(BitBtnAnnuler, mrCancel);
    SetButtonCancel(BitBtnAnnuler);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BitBtnOK);
    boutons->addWidget(BitBtnAnnuler);
    l->addStretch();
    l->addLayout(boutons);
    resize(480, 560);
}

TFormRechSectionAnaNonHierarchique::~TFormRechSectionAnaNonHierarchique()
{
    // The tables belong to a child object, which is destroyed after this destructor has run. A
    // move of a table during that time would otherwise call into a window whose own part is
    // already gone.
    for (int n = 1; n <= 3; ++n)
        TableNiveau(n).AfterScroll = nullptr;
}

// Any of the four tables could answer, since SetDatabaseName gives them all the same name.
QString TFormRechSectionAnaNonHierarchique::DatabaseName() const { return TableSECTION_ANA->DatabaseName(); }

// Leaves the four tables closed on the new database; the methods that read them open them again on
// demand. Grids already loaded are not refreshed here, so the name must be set before
// ChargementAdvColumnGrid.
void TFormRechSectionAnaNonHierarchique::SetDatabaseName(const QString& Valeur)
{
    const QString base = Valeur.trimmed().isEmpty() ? KBaseDossierRechNH : Valeur;
    for (TKWETable* t : {TableSECTION_ANA, TableN1, TableN2, TableN3}) {
        // An open table is closed before its database changes, so that it cannot go on showing
        // rows of the former one.
        if (t->Active())
            t->Close();
        t->SetDatabaseName(base);
    }
}

TKWETable& TFormRechSectionAnaNonHierarchique::TableNiveau(int Niveau) const
{
    switch (Niveau) {
    case 1:
        return *TableN1;
    case 2:
        return *TableN2;
    case 3:
        return *TableN3;
    default:
        throw Exception(QStringLiteral("Le niveau d'analytique n'est pas correct."));
    }
}

QTableWidget* TFormRechSectionAnaNonHierarchique::GrilleNiveau(int Niveau) const
{
    // Called for its check alone: it throws for a level outside 1 to 3, where the expression below
    // would quietly give the third grid.
    TableNiveau(Niveau);
    return Niveau == 1 ? AdvColumnGridNiv1 : Niveau == 2 ? AdvColumnGridNiv2 : AdvColumnGridNiv3;
}

TEditListe* TFormRechSectionAnaNonHierarchique::EditNiveau(int Niveau) const
{
    // Values other than 1 and 2 give level 3 without an error, as in the three lookups that
    // follow, so callers keep to 1 to 3.
    return Niveau == 1 ? EditListeN1 : Niveau == 2 ? EditListeN2 : EditListeN3;
}

QGroupBox* TFormRechSectionAnaNonHierarchique::GroupeNiveau(int Niveau) const
{
    return Niveau == 1 ? GroupBoxNiv1 : Niveau == 2 ? GroupBoxNiv2 : GroupBoxNiv3;
}

QLabel* TFormRechSectionAnaNonHierarchique::LabelNiveau(int Niveau) const
{
    return Niveau == 1 ? LabelN1 : Niveau == 2 ? LabelN2 : LabelN3;
}

const QString& TFormRechSectionAnaNonHierarchique::PresetNiveau(int Niveau) const
{
    return Niveau == 1 ? N1 : Niveau == 2 ? N2 : N3;
}

// Prepares the window before showing it: the level count sets the layout, then each level's grid
// is loaded and its preset row selected. Fields and lists are left to DoShow.
bool TFormRechSectionAnaNonHierarchique::AfficherFeuille(const QString& Niveau1, const QString& Niveau2,
                                                         const QString& Niveau3, bool SelectDetail,
                                                         const QString& NomDataBase)
{
    const QString base = NomDataBase.trimmed().isEmpty() ? KBaseDossierRechNH : NomDataBase;
    NbNiveauAna = NbNiveauxAnalytiques(base);
    // Trimmed because AffichageAdvColumnGrid looks for a cell exactly equal to the preset.
    N1 = Niveau1.trimmed();
    N2 = Niveau2.trimmed();
    N3 = Niveau3.trimmed();
    SetDatabaseName(base);
    FDetail = SelectDetail;
    // One line per number of levels, one height per group, 0 hiding the group. Two levels give
    // 200, 200 and 0, so the third group disappears and the others share about the same total
    // height; with no level the three groups stay visible.
    const int hauteurs[4][3] = {{136, 136, 136}, {405, 0, 0}, {200, 200, 0}, {136, 136, 136}};
    // Keeps the index inside the four lines of the table whatever number of levels is returned.
    const int h = std::clamp(NbNiveauAna, 0, 3);
    for (int n = 1; n <= 3; ++n) {
        GroupeNiveau(n)->setFixedHeight(hauteurs[h][n - 1]);
        GroupeNiveau(n)->setVisible(hauteurs[h][n - 1] > 0);
    }
    for (int n = 1; n <= std::min(NbNiveauAna, 3); ++n) {
        ChargementAdvColumnGrid(n);
        AffichageAdvColumnGrid(n);
    }
    return ShowModal() == mrOk;
}

// Rebuilds the grid of one level from its table, opening the table if needed, and leaves no row
// selected; AffichageAdvColumnGrid has to follow to show the preset.
void TFormRechSectionAnaNonHierarchique::ChargementAdvColumnGrid(int Niveau)
{
    QTableWidget* g = GrilleNiveau(Niveau);
    TKWETable& t = TableNiveau(Niveau);
    const bool sansChange = FSansChange;
    // Clearing the grid and resetting its current cell can emit currentCellChanged, which would be
    // taken for a choice by the user.
    FSansChange = true;
    g->clear();
    g->setColumnCount(2);
    g->horizontalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(18);
    g->setColumnWidth(0, 95);
    g->horizontalHeader()->setStretchLastSection(true);
    if (!t.Active())
        OuvrirTable(t);
    const int nb = t.RecordCount();
    // One row more than the records, for the title: 5 records give 6 rows. An empty table still
    // gets one blank line under the title.
    g->setRowCount(nb > 0 ? nb + 1 : 2);
    QFont gras = g->font();
    gras.setBold(true);
    const auto cellule = [&](int Ligne, int Colonne, const QString& Texte) {
        auto* item = new QTableWidgetItem(Texte);
        if (Colonne == 0) {
            item->setBackground(JAUNE_ZX);
            item->setFont(gras);
        }
        // Enabled without being selectable, so the title looks normal but cannot be selected.
        if (Ligne == 0)
            item->setFlags(Qt::ItemIsEnabled);
        // The grid takes ownership of the item and frees it on the next clear.
        g->setItem(Ligne, Colonne, item);
    };
    // Row 0 is the fixed title row.
    cellule(0, 0, QStringLiteral("Code"));
    cellule(0, 1, QStringLiteral("Libellé"));
    int ligne = 1;
    // This walk moves the table and so runs its AfterScroll handler; SurDeplacementTable ignores
    // those moves because the grid does not have the focus.
    if (nb > 0)
        for (t.First(); !t.Eof(); t.Next(), ++ligne) {
            cellule(ligne, 0, t.FieldByName(ChampNiveau(Niveau))->AsString());
            cellule(ligne, 1, t.FieldByName(QStringLiteral("SEC_LIB"))->AsString());
        }
    else {
        cellule(1, 0, QString());
        cellule(1, 1, QString());
    }
    // With no current cell, a first click on any row counts as a change and reaches
    // ChoisirLigneGrille.
    g->setCurrentCell(-1, -1);
    g->clearSelection();
    FSansChange = sansChange;
}

// Selects the first row whose code equals the preset, case included, and selects nothing when
// there is none. The flag keeps this from being handled as a user's choice.
void TFormRechSectionAnaNonHierarchique::AffichageAdvColumnGrid(int Niveau)
{
    QTableWidget* g = GrilleNiveau(Niveau);
    const QString& code = PresetNiveau(Niveau);
    const bool sansChange = FSansChange;
    FSansChange = true;
    for (int r = 1; r < g->rowCount(); ++r)
        if (g->item(r, 0) && g->item(r, 0)->text() == code) {
            g->setCurrentCell(r, 0);
            g->selectRow(r);
            break;
        }
    FSansChange = sansChange;
}

// Brings the level's table to the record of the current grid row, then has its code written into
// the field.
void TFormRechSectionAnaNonHierarchique::ChoisirLigneGrille(int Niveau)
{
    QTableWidget* g = GrilleNiveau(Niveau);
    const int r = g->currentRow();
    const QString code = r >= 0 && g->item(r, 0) ? g->item(r, 0)->text().trimmed() : QString();
    TKWETable& t = TableNiveau(Niveau);
    if (!t.Active())
        OuvrirTable(t);
    // With no option given, the whole code must match, case included, unlike the prefix search
    // made while typing.
    if (!t.Locate(ChampNiveau(Niveau), Variant(code), 0))
        throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(code));
    // A move of the table puts its code in the field; a click on the current row moves nothing.
    SurDeplacementTable(Niveau);
}

void TFormRechSectionAnaNonHierarchique::SurDeplacementTable(int Niveau)
{
    // Separates moves made from the grid from those made by typing or loading. Without this test,
    // typing "1" would position the table on "10" and replace the text the user is still entering.
    if (!GrilleNiveau(Niveau)->hasFocus())
        return;
    TKWETable& t = TableNiveau(Niveau);
    // Both ends at once means that the table has no row, so there is no code to read.
    if (!t.Active() || (t.Eof() && t.Bof()))
        return;
    const bool sansChange = FSansChange;
    // The text written here is already the result of a choice; without the flag SurSaisieNiveau
    // would search for it again.
    FSansChange = true;
    EditNiveau(Niveau)->SetText(t.FieldByName(ChampNiveau(Niveau))->AsString());
    FSansChange = sansChange;
}

// Follows the typing in one level's field: the table and the grid each go to the first code that
// begins with the text, ignoring case, so "ab" reaches "AB12". The other levels are not touched.
void TFormRechSectionAnaNonHierarchique::SurSaisieNiveau(int Niveau)
{
    if (Niveau > NbNiveauAna)
        return;
    const QString texte = EditNiveau(Niveau)->text().trimmed();
    TKWETable& t = TableNiveau(Niveau);
    if (!t.Active())
        OuvrirTable(t);
    // An empty text leaves the table where it is, whereas the grid search below matches its first
    // data row, since any code begins with an empty text.
    if (!texte.isEmpty())
        t.Locate(ChampNiveau(Niveau), Variant(texte), loPartialKey | loCaseInsensitive);
    QTableWidget* g = GrilleNiveau(Niveau);
    const bool sansChange = FSansChange;
    FSansChange = true;
    // Starts after the title row; when no code matches, the current row is kept.
    for (int r = 1; r < g->rowCount(); ++r)
        if (g->item(r, 0) && g->item(r, 0)->text().startsWith(texte, Qt::CaseInsensitive)) {
            g->setCurrentCell(r, 0);
            g->selectRow(r);
            g->scrollToItem(g->item(r, 0));
            break;
        }
    FSansChange = sansChange;
}

void TFormRechSectionAnaNonHierarchique::DoShow()
{
    TFicheBDD::DoShow();
    const QString base = DatabaseName();
    for (int n = 1; n <= 3; ++n) {
        if (!TableNiveau(n).Active())
            OuvrirTable(TableNiveau(n));
        // The titles are read for the levels in use; the others keep their "Niveau n" text.
        if (n <= NbNiveauAna) {
            const QString titre = LibelleNiveauAna(n, base);
            LabelNiveau(n)->setText(titre);
            GroupeNiveau(n)->setTitle(titre);
        }
    }
    LabelN3->setVisible(NbNiveauAna >= 3);
    EditListeN3->setVisible(NbNiveauAna >= 3);
    LabelN2->setVisible(NbNiveauAna >= 2);
    EditListeN2->setVisible(NbNiveauAna >= 2);
    const bool sansChange = FSansChange;
    // The grids already show the presets chosen by exact match in AfficherFeuille; without the
    // flag each write would search again by prefix and could move the row.
    FSansChange = true;
    EditListeN1->SetText(N1);
    EditListeN2->SetText(N2);
    EditListeN3->SetText(N3);
    FSansChange = sansChange;
    for (int n = 1; n <= 3; ++n) {
        // Both %1 are replaced by the same level number. The query is created ready to read, so
        // the loop needs no Open, and it has no condition on the other levels because their codes
        // are independent.
        auto q = KWEBdd::CreerRequete(base, QStringLiteral("SELECT DISTINCT SEC_N%1 FROM SECTION_ANA ORDER BY SEC_N%1 ASC").arg(n));
        QStringList codes;
        for (; !q->Eof(); q->Next()) {
            const QString c = q->Fields()[0]->AsString().trimmed();
            if (!c.isEmpty())
                codes << c;
        }
        EditNiveau(n)->SetListeCode(codes);
    }
}

void TFormRechSectionAnaNonHierarchique::Valider()
{
    // Without any level there is nothing to choose: the window closes with OK and the presets stay
    // in N1, N2 and N3.
    if (NbNiveauAna <= 0) {
        SetModalResult(mrOk);
        return;
    }
    // When detail is required, each level in use needs a code. The first empty one gets the focus
    // after the warning, and the window stays open because no modal result is set.
    for (int n = 1; n <= std::min(NbNiveauAna, 3); ++n)
        if (FDetail && EditNiveau(n)->text().trimmed().isEmpty()) {
            KweMessageDlg::Afficher(QStringLiteral("Vous devez sélectionner tous les niveaux !"), mtWarning, {mbOK}, 0, 0,
                                    this);
            EditNiveau(n)->setFocus();
            return;
        }
    // The codes are taken as they stand in the fields, which hold either a typed text or the code
    // of a chosen grid row.
    N1 = EditListeN1->text();
    N2 = EditListeN2->text();
    N3 = EditListeN3->text();
    SetModalResult(mrOk);
}

// Emptying a field that had text runs SurSaisieNiveau, which brings that level's grid back to its
// first data row. The lists need no refill, since they do not depend on the other fields.
void TFormRechSectionAnaNonHierarchique::Effacer()
{
    for (int n = 1; n <= 3; ++n)
        EditNiveau(n)->SetText(QString());
    EditListeN1->setFocus();
    EditListeN1->AfficherListe();
}

TRechSectionAnaNonHierarchique::TRechSectionAnaNonHierarchique(QObject* AOwner) : QObject(AOwner) {}

TRechSectionAnaNonHierarchique::~TRechSectionAnaNonHierarchique() = default;

// After a cancel the presets come back as well, but without surrounding spaces, because
// AfficherFeuille trims them on the way in.
bool TRechSectionAnaNonHierarchique::Executer()
{
    auto fenetre = std::make_unique<TFormRechSectionAnaNonHierarchique>();
    const bool ok = fenetre->AfficherFeuille(N1, N2, N3, Detail, DatabaseName);
    N1 = fenetre->N1;
    N2 = fenetre->N2;
    N3 = fenetre->N3;
    return ok;
}
