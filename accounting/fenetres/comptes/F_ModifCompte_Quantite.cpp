// The tabs "Quantité", "Poste" and "Champs libres" of the account form: the units allowed for the
// two quantities of the account's lines, the simplified label and note of its statement post, and
// the free fields of entry lines that apply to it.
#include "accounting/fenetres/comptes/F_ModifCompte.h"

#include "accounting/fenetres/comptes/F_Unite.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// The value comes from the current record of the entry-settings table. A closed table, one at its
// end and a missing column all give an empty string, so callers cannot tell these cases from a
// setting left blank.
QString TexteParametreSaisie(const char* Colonne)
{
    TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE_SAISIE();
    TField* f = p && p->Active() && !p->Eof() ? p->FindField(QString::fromLatin1(Colonne)) : nullptr;
    return f ? f->AsString() : QString();
}

// Same guards as TexteParametreSaisie. A setting that cannot be read counts as false, which leaves
// the free-field options switched off.
bool BooleenParametreSaisie(const char* Colonne)
{
    TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE_SAISIE();
    TField* f = p && p->Active() && !p->Eof() ? p->FindField(QString::fromLatin1(Colonne)) : nullptr;
    return f && f->AsBoolean();
}

// The tick is stored as the text "Y" or "N" of column 0, not as a Qt check state. A cell without
// an item counts as unticked.
bool UniteCochee(QTableWidget* Grille, int Ligne)
{
    QTableWidgetItem* i = Grille->item(Ligne, 0);
    return i && i->text() == QStringLiteral("Y");
}

// Changes the cell text and nothing else: the lists in FSuivi go stale until RemplirSuiviUnites
// runs, so call it after the last change.
void CocherLigneUnite(QTableWidget* Grille, int Ligne, bool Coche)
{
    if (QTableWidgetItem* i = Grille->item(Ligne, 0))
        i->setText(Coche ? QStringLiteral("Y") : QStringLiteral("N"));
}

// The search goes by code because each grid can be sorted on its own from its header, so the same
// row number may hold different units in the two grids. Returns -1 if no row has the code.
int LigneUnite(QTableWidget* Grille, const QString& Code)
{
    for (int l = 0; l < Grille->rowCount(); ++l)
        if (Grille->item(l, 1) && Grille->item(l, 1)->text() == Code)
            return l;
    return -1;
}

// Codes come out in the current row order of the grid, which a sort can change. A ticked row must
// also have its code item in column 1, as ChargerUnites ensures by filling the three cells
// together.
QStringList UnitesCochees(QTableWidget* Grille)
{
    QStringList codes;
    for (int l = 0; l < Grille->rowCount(); ++l)
        if (UniteCochee(Grille, l))
            codes << Grille->item(l, 1)->text();
    return codes;
}

}   // namespace

// One matching letter is enough: C covers accounts starting with 6, P those starting with 7 and B
// those starting with 1 to 5. With types "CB", account "401" fails on C, then passes on B; "701"
// fails on both. Other letters are skipped, and empty types or an empty account give false.
bool ChampLibreApplicableTypes(const QString& Types, const QString& CodeCompte)
{
    for (const QChar t : Types) {
        if (t == QLatin1Char('C') && CodeCompte.startsWith(QLatin1Char('6')))
            return true;
        if (t == QLatin1Char('P') && CodeCompte.startsWith(QLatin1Char('7')))
            return true;
        // The empty test must come before CodeCompte[0], which may not be read on an empty string.
        if (t == QLatin1Char('B') && !CodeCompte.isEmpty() && CodeCompte[0] >= QLatin1Char('1') && CodeCompte[0] <= QLatin1Char('5'))
            return true;
    }
    return false;
}

// Any number other than 1 selects the setting of the second field. A blank or unreadable setting
// has no letters to match, so the field applies to no account.
bool ChampLibreApplicable(int Numero, const QString& CodeCompte)
{
    return ChampLibreApplicableTypes(TexteParametreSaisie(Numero == 1 ? "PS_CHAMP_LIBRE1_TYPE_CPT" : "PS_CHAMP_LIBRE2_TYPE_CPT"),
                                     CodeCompte);
}

// True if the account starts with one of the roots listed for the current reference plan. Without
// a connection or a CATEGORIE table the answer is false, and AfficherOngletPoste then hides its
// tab.
bool CompteDansCategoriesPlanReference(const QString& CodeCompte)
{
    TKWEDataBase* c = DataModuleBDDCompta()->DatabaseC_COMPTA();
    if (!c || !c->Connected() || !KWEBdd::ExisteTable(c, QStringLiteral("CATEGORIE")))
        return false;
    // Passing false leaves the query closed, so that the parameter can be set before Open. The
    // queries created without it are read straight away.
    auto q = KWEBdd::CreerRequete(c, QStringLiteral("SELECT CAT_RACINES FROM CATEGORIE WHERE PR_CODE = :PR_CODE"), false);
    q->ParamByName(QStringLiteral("PR_CODE")).SetAsString(CodePlanReference());
    q->Open();
    for (; !q->Eof(); q->Next()) {
        // Roots may be separated by semicolons or commas, so both are brought to one separator
        // first. "60;61,62" gives 60, 61 and 62: account "611" matches 61, while "6" is shorter
        // than each root and matches none.
        const QStringList racines = q->Fields()[0]->AsString().replace(QLatin1Char(';'), QLatin1Char(',')).split(QLatin1Char(','));
        // Empty pieces, such as the one after a trailing separator, must be skipped: every string
        // starts with the empty string, so one of them would accept all accounts.
        for (const QString& r : racines)
            if (!r.isEmpty() && r.size() <= CodeCompte.size() && CodeCompte.startsWith(r))
                return true;
    }
    return false;
}

// Must run before the display methods of these three tabs, which use the widgets without testing
// them. The widgets belong to their Qt parents; the note's data source is held by the form through
// a unique_ptr.
void TFormModifCompte::ConstruireOngletsQuantitePosteChampsLibres()
{
    // Quantité.
    QWidget* q = TabSheetQuantite;
    auto* groupe = new QGroupBox(QStringLiteral("Gestion des quantités"), q);
    groupe->setObjectName(QStringLiteral("RadioGroupQuantite"));
    groupe->setGeometry(8, 8, 200, 50);
    RadioQuantiteOui = new QRadioButton(QStringLiteral("Oui"), groupe);
    RadioQuantiteOui->setObjectName(QStringLiteral("RadioQuantiteOui"));
    RadioQuantiteOui->setGeometry(8, 22, 80, 22);
    RadioQuantiteNon = new QRadioButton(QStringLiteral("Non"), groupe);
    RadioQuantiteNon->setObjectName(QStringLiteral("RadioQuantiteNon"));
    RadioQuantiteNon->setGeometry(100, 22, 80, 22);
    BtnGestionUnites = new QPushButton(QStringLiteral("Gestion des unités..."), q);
    BtnGestionUnites->setObjectName(QStringLiteral("BtnGestionUnites"));
    BtnGestionUnites->setGeometry(220, 24, 160, 26);
    LabelUnites = new QLabel(QStringLiteral("Pour un usage restrictif sélectionnez des unités."), q);
    LabelUnites->setObjectName(QStringLiteral("LabelUnites"));
    LabelUnites->setGeometry(8, 64, 500, 22);
    // The tuples carry the addresses of the two grid members, so one loop body builds each grid
    // and stores it in its member. The first grid spans 8 to 318, which leaves 12 pixels before
    // the second at 330.
    for (auto [grille, nom, titre, x] : {std::tuple{&GridUnites1, "GridUnites1", "Quantité", 8},
                                         std::tuple{&GridUnites2, "GridUnites2", "Quantité 2", 330}}) {
        auto* g = new QTableWidget(0, 3, q);
        g->setObjectName(QString::fromLatin1(nom));
        g->setGeometry(x, 110, 310, 200);
        g->setHorizontalHeaderLabels({QString(), QStringLiteral("Unité"), QStringLiteral("Libellé")});
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        // Tab leaves the grid for the next field (the arrows move between its rows).
        g->setTabKeyNavigation(false);
        g->verticalHeader()->hide();
        g->setColumnWidth(0, 30);
        g->setColumnWidth(1, 80);
        g->horizontalHeader()->setStretchLastSection(true);
        // Lets the form's event filter see the grid's events before the grid handles them.
        g->installEventFilter(this);
        auto* l = new QLabel(QString::fromUtf8(titre), q);
        // The title labels have no member of their own. AfficherOngletQuantite and ChangerQuantite
        // find them by this name, so the prefix and the grid names must stay in step with those
        // lookups.
        l->setObjectName(QStringLiteral("LabelTitre") + QString::fromLatin1(nom));
        l->setGeometry(x, 88, 200, 22);
        *grille = g;
        connect(g, &QTableWidget::cellDoubleClicked, this, [this, g](int Ligne, int) { CocherUnite(g, Ligne); });
        // Sorting is done once per click on the unit column, and whole rows move, so a tick stays
        // with its code. Permanent sorting stays off, as ChargerUnites needs.
        connect(g->horizontalHeader(), &QHeaderView::sectionClicked, this, [g](int Colonne) {
            if (Colonne == 1)
                g->sortItems(1);
        });
    }
    // As a child of the first grid, the message is hidden along with it when quantities are
    // switched off.
    LabelAucuneUnite = new QLabel(QStringLiteral("Aucune unité disponible."), GridUnites1);
    LabelAucuneUnite->setObjectName(QStringLiteral("LabelAucuneUnite"));
    LabelAucuneUnite->setAlignment(Qt::AlignCenter);
    LabelAucuneUnite->setGeometry(0, 30, 310, 40);
    LabelAucuneUnite->hide();
    // The clicked signal comes from the user's action and not from setChecked, so filling the tab
    // for an account does not run the handlers that write to the record.
    connect(RadioQuantiteOui, &QRadioButton::clicked, this, [this] { ChangerQuantite(); });
    connect(RadioQuantiteNon, &QRadioButton::clicked, this, [this] { ChangerQuantite(); });
    connect(BtnGestionUnites, &QPushButton::clicked, this, [this] { GererUnites(); });

    // Poste.
    QWidget* p = TabSheetPoste;
    (new QLabel(QStringLiteral("Libellé simplifié"), p))->setGeometry(8, 12, 120, 22);
    DBEditCPT_POSTE_LIB = new TDBEdit(p);
    DBEditCPT_POSTE_LIB->setObjectName(QStringLiteral("DBEditCPT_POSTE_LIB"));
    DBEditCPT_POSTE_LIB->setGeometry(130, 10, 400, 24);
    DBEditCPT_POSTE_LIB->setMaxLength(50);
    (new QLabel(QStringLiteral("Note explicative"), p))->setGeometry(8, 44, 120, 22);
    DBMemoNC_NOTE = new TDBMemo(p);
    DBMemoNC_NOTE->setObjectName(QStringLiteral("DBMemoNC_NOTE"));
    DBMemoNC_NOTE->setGeometry(130, 44, 500, 200);
    // Tab leaves the note for the next field, as in the other fields.
    DBMemoNC_NOTE->setTabChangesFocus(true);
    // The source has no dataset yet: OuvrirNotePoste creates the notes table and attaches it on
    // first use, and until then the memo shows nothing.
    FDataSourceNote = std::make_unique<TDataSource>();
    DBMemoNC_NOTE->SetDataSource(FDataSourceNote.get());
    DBMemoNC_NOTE->SetDataField(QStringLiteral("NC_NOTE"));

    // Champs libres.
    QWidget* c = TabSheetChampsLibres;
    auto* concerne = new QGroupBox(QStringLiteral("Compte concerné"), c);
    concerne->setObjectName(QStringLiteral("RadioGroupCompteConcerne"));
    concerne->setGeometry(8, 8, 200, 50);
    RadioCompteConcerneOui = new QRadioButton(QStringLiteral("Oui"), concerne);
    RadioCompteConcerneOui->setObjectName(QStringLiteral("RadioCompteConcerneOui"));
    RadioCompteConcerneOui->setGeometry(8, 22, 80, 22);
    RadioCompteConcerneNon = new QRadioButton(QStringLiteral("Non"), concerne);
    RadioCompteConcerneNon->setObjectName(QStringLiteral("RadioCompteConcerneNon"));
    RadioCompteConcerneNon->setGeometry(100, 22, 80, 22);
    auto* champs = new QGroupBox(QStringLiteral("Champs libres"), c);
    champs->setObjectName(QStringLiteral("GroupBoxChampsLibres"));
    champs->setGeometry(8, 66, 480, 90);
    CheckBoxChampLibre1 = new QCheckBox(QStringLiteral("Champ libre 1"), champs);
    CheckBoxChampLibre1->setObjectName(QStringLiteral("CheckBoxChampLibre1"));
    CheckBoxChampLibre1->setGeometry(8, 24, 140, 22);
    LabelNatureChampLibre1 = new QLabel(champs);
    LabelNatureChampLibre1->setObjectName(QStringLiteral("LabelNatureChampLibre1"));
    LabelNatureChampLibre1->setGeometry(160, 24, 300, 22);
    CheckBoxChampLibre2 = new QCheckBox(QStringLiteral("Champ libre 2"), champs);
    CheckBoxChampLibre2->setObjectName(QStringLiteral("CheckBoxChampLibre2"));
    CheckBoxChampLibre2->setGeometry(8, 54, 140, 22);
    LabelNatureChampLibre2 = new QLabel(champs);
    LabelNatureChampLibre2->setObjectName(QStringLiteral("LabelNatureChampLibre2"));
    LabelNatureChampLibre2->setGeometry(160, 54, 300, 22);
    connect(RadioCompteConcerneOui, &QRadioButton::clicked, this, [this] { CliquerCompteConcerne(); });
    connect(RadioCompteConcerneNon, &QRadioButton::clicked, this, [this] { CliquerCompteConcerne(); });
    connect(CheckBoxChampLibre1, &QCheckBox::clicked, this, [this] { CliquerChampLibre(CheckBoxChampLibre1); });
    connect(CheckBoxChampLibre2, &QCheckBox::clicked, this, [this] { CliquerChampLibre(CheckBoxChampLibre2); });
}

// ---- Quantité ----

void TFormModifCompte::AfficherOngletQuantite()
{
    const QString numero = EditCompte->text();
    // The first character must be a digit from 1 to 9, which leaves out accounts starting with a
    // letter or with 0.
    const bool visible = !numero.isEmpty() && GestionQuantites() && numero[0] >= QLatin1Char('1') && numero[0] <= QLatin1Char('9');
    if (!Montrer(TabSheetQuantite, visible))
        return;
    TField* qte = FTableCOMPTE->FindField(QStringLiteral("CPT_QTE"));
    // Only "O" means yes; a missing column or any other value shows as "Non".
    const bool oui = qte && qte->AsString() == QStringLiteral("O");
    {
        const QSignalBlocker b1(RadioQuantiteOui), b2(RadioQuantiteNon);
        RadioQuantiteOui->setChecked(oui);
        RadioQuantiteNon->setChecked(!oui);
    }
    FSuivi.QuantiteOui = oui;
    // Units are loaded only for an account that uses them. Otherwise ChangerQuantite loads them
    // when the user picks "Oui", if UniteCharge is still false.
    if (oui)
        ChargerUnites();
    for (QWidget* w : std::initializer_list<QWidget*>{BtnGestionUnites, GridUnites1, GridUnites2, LabelUnites,
                                                      findChild<QLabel*>(QStringLiteral("LabelTitreGridUnites1")),
                                                      findChild<QLabel*>(QStringLiteral("LabelTitreGridUnites2"))})
        w->setVisible(oui);
}

// Works in two stages: the dossier's unit list is kept in memory and read again only when
// ListeUniteACharger is set, while the account's own units are read on each call. Both grids are
// rebuilt from the saved data, so ticks not yet saved are lost unless the caller puts them back.
void TFormModifCompte::ChargerUnites()
{
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    if (ListeUniteACharger) {
        KbmMemTableListeUnite.clear();
        if (KWEBdd::ExisteTable(base, QStringLiteral("UNITE"))) {
            auto q = KWEBdd::CreerRequete(base, QStringLiteral("SELECT UN_CODE, UN_LIB FROM UNITE ORDER BY UN_CODE"));
            // Codes are trimmed here and in the account's units below, because ticks are set by
            // comparing the two texts: padding on one side would leave a saved unit unticked.
            for (; !q->Eof(); q->Next())
                KbmMemTableListeUnite.emplace_back(q->Fields()[0]->AsString().trimmed(), q->Fields()[1]->AsString());
        }
        ListeUniteACharger = false;
    }
    QStringList liste1, liste2;
    if (KWEBdd::ExisteTable(base, QStringLiteral("UNITE_COMPTE"))) {
        auto q = KWEBdd::CreerRequete(base, QStringLiteral("SELECT UN_CODE, UC_NUM_QTE FROM UNITE_COMPTE WHERE CPT_CODE = :CPT_CODE"), false);
        q->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
        q->Open();
        // Number 1 goes to the first quantity and any other number to the second.
        for (; !q->Eof(); q->Next())
            (q->Fields()[1]->AsInteger() == 1 ? liste1 : liste2) << q->Fields()[0]->AsString().trimmed();
    }
    for (auto [grille, liste] : {std::pair{GridUnites1, &liste1}, std::pair{GridUnites2, &liste2}}) {
        // If sorting were on, setting an item could move its row at once, and the next setItem
        // would fill the wrong one.
        grille->setSortingEnabled(false);
        grille->setRowCount(int(KbmMemTableListeUnite.size()));
        // Rows come from the unit list, not from the account's units. A code saved for the account
        // but absent from the list gets no row, so it is not in the ticked lists either.
        for (int l = 0; l < int(KbmMemTableListeUnite.size()); ++l) {
            const auto& [code, libelle] = KbmMemTableListeUnite[size_t(l)];
            grille->setItem(l, 0, new QTableWidgetItem(liste->contains(code) ? QStringLiteral("Y") : QStringLiteral("N")));
            grille->setItem(l, 1, new QTableWidgetItem(code));
            grille->setItem(l, 2, new QTableWidgetItem(libelle));
        }
    }
    LabelAucuneUnite->setVisible(KbmMemTableListeUnite.empty());
    GridUnites1->show();
    UniteCharge = true;
    // The tracked lists start out equal to what was just read from the database.
    FSuivi.Unites1 = UnitesCochees(GridUnites1);
    FSuivi.Unites2 = UnitesCochees(GridUnites2);
}

// Runs when the user clicks either radio button. It puts the choice in the account record and the
// tracking data, then brings the grids into line with it.
void TFormModifCompte::ChangerQuantite()
{
    FSuivi.ModificationUnite = true;
    const bool oui = RadioQuantiteOui->isChecked();
    // The record must be in edit state before a field is assigned, so this comes ahead of
    // SetAsString.
    ModeEdition();
    if (TField* f = FTableCOMPTE->FindField(QStringLiteral("CPT_QTE")))
        f->SetAsString(oui ? QStringLiteral("O") : QStringLiteral("N"));
    FSuivi.QuantiteOui = oui;
    // Loading again would replace the grids' current ticks with the saved ones, so it is done only
    // if nothing has been loaded yet.
    if (oui && !UniteCharge)
        ChargerUnites();
    for (QWidget* w : std::initializer_list<QWidget*>{BtnGestionUnites, GridUnites1, GridUnites2, LabelUnites,
                                                      findChild<QLabel*>(QStringLiteral("LabelTitreGridUnites1")),
                                                      findChild<QLabel*>(QStringLiteral("LabelTitreGridUnites2"))})
        w->setVisible(oui);
    // "Non" clears both grids, so returning to "Oui" starts with no unit ticked. The cells are set
    // directly because CocherUnite would toggle them and could show its warnings.
    if (!oui)
        for (QTableWidget* g : {GridUnites1, GridUnites2})
            for (int l = 0; l < g->rowCount(); ++l)
                CocherLigneUnite(g, l, false);
    RemplirSuiviUnites();
}

void TFormModifCompte::RemplirSuiviUnites()
{
    FSuivi.Unites1 = UnitesCochees(GridUnites1);
    FSuivi.Unites2 = UnitesCochees(GridUnites2);
}

// Reverses the tick of one row, then checks the result and takes the tick back if a rule is
// broken. Unticking needs no check. If KG is ticked in the first grid and then double-clicked in
// the second, LigneUnite finds it in the first, the warning appears and the second grid's tick is
// removed.
void TFormModifCompte::CocherUnite(QTableWidget* Grille, int Ligne)
{
    // Rejects -1, which Qt gives as the current row when no cell is current.
    if (Ligne < 0 || Ligne >= Grille->rowCount())
        return;
    FSuivi.ModificationUnite = true;
    const bool coche = !UniteCochee(Grille, Ligne);
    CocherLigneUnite(Grille, Ligne, coche);
    if (coche) {
        QTableWidget* autre = Grille == GridUnites1 ? GridUnites2 : GridUnites1;
        const int l = LigneUnite(autre, Grille->item(Ligne, 1)->text());
        if (l >= 0 && UniteCochee(autre, l)) {
            KweMessageDlg::Afficher(QStringLiteral("Impossible de sélectionner la même unité pour les deux quantités !"), mtWarning,
                                    {mbOK});
            CocherLigneUnite(Grille, Ligne, false);
        } else if (CompteStockEnCours) {
            // A stock account may have at most one unit per quantity. The earlier tick wins: the
            // row just ticked is cleared, so the user must untick the old unit before choosing
            // another.
            for (int i = 0; i < Grille->rowCount(); ++i)
                if (i != Ligne && UniteCochee(Grille, i)) {
                    KweMessageDlg::Afficher(QStringLiteral("Pour les comptes stock, il n'est possible de sélectionner aucune ou "
                                                           "qu'une seule unité par quantité."),
                                            mtWarning, {mbOK});
                    CocherLigneUnite(Grille, Ligne, false);
                }
            // currentColumn is -1 when the grid has no current cell; column 0 is used then, so
            // that the row can still become current.
            Grille->setCurrentCell(Ligne, Grille->currentColumn() < 0 ? 0 : Grille->currentColumn());
        }
    }
    RemplirSuiviUnites();
}

void TFormModifCompte::GererUnites()
{
    // Ticks of the first grid are noted as codes, since ChargerUnites rebuilds the rows from the
    // database and units added or removed in the window shift the row numbers. A unit deleted
    // there simply finds no row to tick.
    const QStringList coches = UnitesCochees(GridUnites1);
    {
        TFormUnite fenetre(this);
        fenetre.ShowModal();
    }
    // Without this flag ChargerUnites would show the list kept in memory and miss the changes made
    // in the window.
    ListeUniteACharger = true;
    ChargerUnites();
    for (int l = 0; l < GridUnites1->rowCount(); ++l)
        CocherLigneUnite(GridUnites1, l, coches.contains(GridUnites1->item(l, 1)->text()));
    RemplirSuiviUnites();
}

// ---- Poste ----

void TFormModifCompte::AfficherOngletPoste()
{
    const bool client = DataModuleBDDCommun()->ModeAccesClient();
    TField* poste = FTableCOMPTE->FindField(QStringLiteral("CPT_POSTE_LIB"));
    // The account table may lack this column. The edit is then detached, so that it does not refer
    // to a field that does not exist, and the tab is hidden.
    if (!poste) {
        DBEditCPT_POSTE_LIB->SetDataSource(nullptr);
        Montrer(TabSheetPoste, false);
        return;
    }
    // The edit is bound on the first display where the column exists; a non-empty DataField marks
    // that as done.
    if (DBEditCPT_POSTE_LIB->DataField().isEmpty()) {
        DBEditCPT_POSTE_LIB->SetDataSource(FDataSourceCOMPTE.get());
        DBEditCPT_POSTE_LIB->SetDataField(QStringLiteral("CPT_POSTE_LIB"));
    }
    const QString numero = EditCompte->text();
    const QChar c = CategorieCompte(numero);
    // The category lookup runs a query, so it stands last: the cheaper tests before it stop the
    // evaluation for accounts that are ruled out anyway.
    Montrer(TabSheetPoste, !client && !numero.isEmpty() && c != QLatin1Char('C') && c != QLatin1Char('F')
                               && !DBCheckBoxInterdirSaisie->isChecked() && CompteDansCategoriesPlanReference(numero));
}

// Points the note memo at the current account. The table object is created on the first call and
// reused, with a new filter for each account. Without a NOTES_COMPTE table it does nothing.
void TFormModifCompte::OuvrirNotePoste()
{
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    if (!KWEBdd::ExisteTable(base, QStringLiteral("NOTES_COMPTE")))
        return;
    if (!TableNOTES_COMPTE) {
        TableNOTES_COMPTE = std::make_unique<TKWETable>();
        TableNOTES_COMPTE->SetDataBase(base);
        TableNOTES_COMPTE->SetTableName(QStringLiteral("NOTES_COMPTE"));
        FDataSourceNote->SetDataSet(TableNOTES_COMPTE.get());
    }
    TKWETable& t = *TableNOTES_COMPTE;
    // A note still being edited is dropped here. To keep it, ValiderNotePoste must run before the
    // form moves to another account.
    if (t.Active() && (t.State() == dsEdit || t.State() == dsInsert))
        t.Cancel();
    // The filter is evaluated on each row: the number is compared as a value, never pasted in SQL.
    const QString code = FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
    // The code is captured by value because the filter stays in use after this method returns.
    // Type 1 is the one ValiderNotePoste writes, so both must change together.
    t.SetOnFilterRecord([code](TDataSet& D, bool& Accepte) {
        Accepte = D.FieldByName(QStringLiteral("CPT_CODE"))->AsString() == code && D.FieldByName(QStringLiteral("NC_TYP"))->AsInteger() == 1;
    });
    t.SetFiltered(true);
    // A table that is already open has to be refreshed for its rows to be chosen by the new
    // filter.
    if (!t.Active())
        t.Open();
    else
        t.Refresh();
    t.First();
}

// Saves the note if the memo has put the table in edit or insert state; otherwise there is nothing
// to write and the stored author and date stay as they are.
void TFormModifCompte::ValiderNotePoste()
{
    if (!TableNOTES_COMPTE || !TableNOTES_COMPTE->Active())
        return;
    TKWETable& t = *TableNOTES_COMPTE;
    if (t.State() != dsEdit && t.State() != dsInsert)
        return;
    // The memo fills NC_NOTE alone. The account code and type must be set here, or the filter of
    // OuvrirNotePoste would not find a newly added note again.
    t.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
    t.FieldByName(QStringLiteral("NC_COL"))->SetAsString(CodeCollaborateurEnCours());
    t.FieldByName(QStringLiteral("NC_DATE"))->SetAsDateTime(Now());
    t.FieldByName(QStringLiteral("NC_TYP"))->SetAsInteger(1);
    KWEBdd::ValiderEnreg(t);
}

// ---- Champs libres ----

void TFormModifCompte::AfficherOngletChampsLibres()
{
    const QString numero = EditCompte->text();
    const bool un = ChampLibreApplicable(1, numero), deux = ChampLibreApplicable(2, numero);
    // The first field's management setting governs the whole tab, even for an account that only
    // the second field covers. The second field's setting acts on its own box and label.
    if (!Montrer(TabSheetChampsLibres, !numero.isEmpty() && BooleenParametreSaisie("PS_CHAMP_LIBRE1_GESTION") && (un || deux)))
        return;
    // The enabled state also matters later: CliquerCompteConcerne writes only the columns whose
    // box is enabled.
    CheckBoxChampLibre1->setEnabled(un);
    CheckBoxChampLibre2->setEnabled(deux);
    const bool gestion2 = BooleenParametreSaisie("PS_CHAMP_LIBRE2_GESTION");
    if (!gestion2)
        CheckBoxChampLibre2->setEnabled(false);
    CheckBoxChampLibre2->setVisible(gestion2);
    LabelNatureChampLibre2->setVisible(gestion2);
    TField* f1 = FTableCOMPTE->FindField(QStringLiteral("CPT_CH_LIBRE1"));
    TField* f2 = FTableCOMPTE->FindField(QStringLiteral("CPT_CH_LIBRE2"));
    const bool v1 = f1 && f1->AsBoolean(), v2 = f2 && f2->AsBoolean();
    {
        const QSignalBlocker b1(RadioCompteConcerneOui), b2(RadioCompteConcerneNon);
        // "Oui" is not stored anywhere: it is worked out from the two columns, and one of them
        // being true is enough.
        RadioCompteConcerneOui->setChecked(v1 || v2);
        RadioCompteConcerneNon->setChecked(!(v1 || v2));
    }
    for (auto [label, colonne] : {std::pair{LabelNatureChampLibre1, "PS_CHAMP_LIBRE1_NATURE"},
                                  std::pair{LabelNatureChampLibre2, "PS_CHAMP_LIBRE2_NATURE"}}) {
        const QString nature = TexteParametreSaisie(colonne);
        if (nature == QStringLiteral("T"))
            label->setText(QStringLiteral("Nature du champ : Texte"));
        else if (nature == QStringLiteral("M"))
            label->setText(QStringLiteral("Nature du champ : Montant"));
    }
    const QSignalBlocker b1(CheckBoxChampLibre1), b2(CheckBoxChampLibre2);
    CheckBoxChampLibre1->setChecked(v1);
    CheckBoxChampLibre2->setChecked(v2);
    // Tracking starts from the stored values, so it matches what the tab shows before any click.
    FSuivi.ChampLibre1 = v1;
    FSuivi.ChampLibre2 = v2;
}

// "Oui" switches on the fields available for the account; "Non" switches them off, after a
// confirmation if the account has movements. The boxes and the tracking data are then set again
// from the record, whichever branch was taken.
void TFormModifCompte::CliquerCompteConcerne()
{
    const auto ecrire = [this](bool Valeur) {
        ModeEdition();
        // A disabled box means the field does not apply to this account or is not managed, so its
        // column keeps its value.
        for (auto [boite, colonne] : {std::pair{CheckBoxChampLibre1, "CPT_CH_LIBRE1"}, std::pair{CheckBoxChampLibre2, "CPT_CH_LIBRE2"}})
            if (boite->isEnabled())
                if (TField* f = FTableCOMPTE->FindField(QString::fromLatin1(colonne)))
                    f->SetAsBoolean(Valeur);
    };
    TField* act = FTableCOMPTE->FindField(QStringLiteral("CPT_ACT"));
    // "O" in CPT_ACT is taken to mean that the account has entries, whose free-field content would
    // be lost. Without entries there is nothing to delete and no question is asked.
    const bool mouvements = act && act->AsString() == QStringLiteral("O");
    if (RadioCompteConcerneOui->isChecked()) {
        ecrire(true);
        FSuivi.SupprimerChampsLibres = false;
    } else if (!mouvements) {
        ecrire(false);
        FSuivi.SupprimerChampsLibres = false;
    } else if (KweMessageDlg::Afficher(QStringLiteral("ATTENTION ! Vous allez désactiver la gestion des champs libres pour ce compte. "
                                                      "\r\nCette opération va entraîner la suppression toute la saisie des champs libres "
                                                      "sur ce compte.\r\nVoulez-vous continuer ?"),
                                       mtInformation, mbYesNo)
               == mrYes) {
        ecrire(false);
        // Deletion is only requested here: this method sets the flag and leaves the entries alone.
        FSuivi.SupprimerChampsLibres = true;
    } else {
        // The click has already moved the choice to "Non". Ticking "Oui" again also unticks "Non",
        // since the two buttons exclude each other in their group, and the record has not been
        // touched.
        const QSignalBlocker b(RadioCompteConcerneOui);
        RadioCompteConcerneOui->setChecked(true);
        FSuivi.SupprimerChampsLibres = false;
    }
    // Reading the columns again, rather than assuming the value just written, keeps the box of a
    // field that was skipped in line with its column.
    TField* f1 = FTableCOMPTE->FindField(QStringLiteral("CPT_CH_LIBRE1"));
    TField* f2 = FTableCOMPTE->FindField(QStringLiteral("CPT_CH_LIBRE2"));
    const QSignalBlocker b1(CheckBoxChampLibre1), b2(CheckBoxChampLibre2);
    CheckBoxChampLibre1->setChecked(f1 && f1->AsBoolean());
    CheckBoxChampLibre2->setChecked(f2 && f2->AsBoolean());
    FSuivi.ChampLibre1 = CheckBoxChampLibre1->isChecked();
    FSuivi.ChampLibre2 = CheckBoxChampLibre2->isChecked();
}

void TFormModifCompte::CliquerChampLibre(QCheckBox* Boite)
{
    TField* act = FTableCOMPTE->FindField(QStringLiteral("CPT_ACT"));
    // The box has already changed when clicked arrives, so an unticked box here means the user has
    // just switched the field off.
    if (act && act->AsString() == QStringLiteral("O") && !Boite->isChecked()) {
        // The number replaces both %1 marks of the message in a single arg call.
        const int n = Boite == CheckBoxChampLibre1 ? 1 : 2;
        if (KweMessageDlg::Afficher(QStringLiteral("ATTENTION ! Vous allez désactiver la gestion du champ libre %1 pour ce compte. \r\n"
                                                   "Cette opération va entraîner la suppression toute la saisie dans le champ libre %1 "
                                                   "sur ce compte.\r\nVoulez-vous continuer ?")
                                        .arg(n),
                                    mtInformation, mbYesNo)
            == mrYes)
            FSuivi.SupprimerChampsLibres = true;
        else {
            // On refusal the box is ticked again, and the code below then writes that restored
            // state to the record.
            const QSignalBlocker b(Boite);
            Boite->setChecked(true);
        }
    }
    ModeEdition();
    if (TField* f = FTableCOMPTE->FindField(QStringLiteral("CPT_CH_LIBRE1")))
        f->SetAsBoolean(CheckBoxChampLibre1->isChecked());
    if (TField* f = FTableCOMPTE->FindField(QStringLiteral("CPT_CH_LIBRE2")))
        f->SetAsBoolean(CheckBoxChampLibre2->isChecked());
    FSuivi.ChampLibre1 = CheckBoxChampLibre1->isChecked();
    FSuivi.ChampLibre2 = CheckBoxChampLibre2->isChecked();
    // With neither field left, the account is no longer concerned, so the radio button moves to
    // "Non". setChecked does not emit clicked, so CliquerCompteConcerne does not run and ask a
    // second question.
    if (!CheckBoxChampLibre1->isChecked() && !CheckBoxChampLibre2->isChecked()) {
        const QSignalBlocker b1(RadioCompteConcerneOui), b2(RadioCompteConcerneNon);
        RadioCompteConcerneNon->setChecked(true);
    }
}
