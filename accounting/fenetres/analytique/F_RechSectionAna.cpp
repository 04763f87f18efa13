/*
 * Lets the user pick an analytic section from a tree of up to three levels or by typing one code
 * per level. AfficherFeuille stores the presets and the database, DoShow then builds the tree
 * before it writes the fields, and Valider copies the chain of the current node into N1, N2 and
 * N3. Tree and fields follow each other through their change signals, and FSansChange stops one
 * side from answering a change that the other side has just made. The rows come from the data
 * module's shared table for the default database, and from the window's own table or bound queries
 * for another one.
 */
#include "accounting/fenetres/analytique/F_RechSectionAna.h"

#include "accounting/fenetres/analytique/U_EditListe.h"
#include "accounting/fenetres/analytique/U_TablesFenetreAna.h"
#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>

namespace {

// EstBaseDossier compares the database name with this text exactly, and the result decides whether
// rows are read from the shared table or through the window's own table and queries.
const QString KBaseDossierRech = QStringLiteral("DB_D_COMPTA");

// The light yellow of the code fields.
void PeindreChampRech(QWidget* Champ)
{
    QPalette p = Champ->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 225));
    Champ->setPalette(p);
}

// Gives the data module's own table and opens it if needed. The callers here move its cursor and
// do not put it back, so no code should count on its current row across a call.
TKWETable& SectionsDossierRech()
{
    TKWETable& t = *DataModuleBDDCompta()->TableSECTION_ANA();
    if (!t.Active())
        t.Open();
    return t;
}

// Counts the node and its ancestors: a root gives 1, its child 2, a null node 0. This equals the
// section's level, which Valider compares with NbNiveauAna.
int ProfondeurNoeud(const QTreeWidgetItem* Noeud)
{
    int p = 0;
    for (; Noeud; Noeud = Noeud->parent())
        ++p;
    return p;
}

// The chain of codes from the root down to the node (one code per level).
std::array<QString, 3> ChaineNoeud(const QTreeWidgetItem* Noeud)
{
    // Levels below the node stay empty strings. A level-2 node "B - Nord" under the root "A -
    // Ventes" gives {"A", "B", ""}.
    std::array<QString, 3> chaine;
    // Climbs from the node to the root, so the slots are filled from the deepest level back to the
    // first; the test on p keeps the index inside the three slots.
    for (int p = ProfondeurNoeud(Noeud); Noeud && p >= 1; Noeud = Noeud->parent(), --p)
        if (p <= 3)
            chaine[p - 1] = TFormRechSectionAna::CodeNoeud(Noeud);
    return chaine;
}

}  // namespace

TFormRechSectionAna::TFormRechSectionAna(QWidget* parent) : TFicheBDD(parent)
{
    setObjectName(QStringLiteral("FormRechSectionAna"));
    SetCaption(QStringLiteral("Recherche de section analytique"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* tables = new TTablesFenetreAna(this);
    TableSECTION_ANA = tables->Creer();
    TableSECTION_ANA->SetName(QStringLiteral("TableSECTION_ANA"));
    TableSECTION_ANA->SetDatabaseName(KBaseDossierRech);
    TableSECTION_ANA->SetTableName(QStringLiteral("SECTION_ANA"));
    // ConstruireArbre hangs each row under the last parent it has read, so the rows must come in
    // the order of the three codes, a section before its children.
    TableSECTION_ANA->SetIndexName(QStringLiteral("N1_N2_N3"));
    TableSECTION_ANA->SetFiltered(true);
    DeclarerTable(*TableSECTION_ANA, -1);

    auto* niveaux = new QGridLayout;
    // Label and Edit are references to the member pointers, which are set here. The slot connected
    // below captures nothing but the window, since the lambda's own parameters are gone by the
    // time a signal arrives.
    const auto creerNiveau = [&](int Niveau, QLabel*& Label, TEditListe*& Edit) {
        Label = new QLabel(QStringLiteral("Niveau %1").arg(Niveau), this);
        Label->setObjectName(QStringLiteral("LabelN%1").arg(Niveau));
        Edit = new TEditListe(this);
        Edit->setObjectName(QStringLiteral("EditListeN%1").arg(Niveau));
        Edit->SetAfficherLibelle(false);
        Edit->SetFiltrer(true);
        Edit->SetPreSelectionAuto(true);
        Edit->SetPositionnementAutoListe(true);
        PeindreChampRech(Edit);
        // eventFilter fills the field's list when focus arrives and checks the chain when focus
        // leaves level 1 or 2.
        Edit->installEventFilter(this);
        niveaux->addWidget(Label, 0, Niveau - 1);
        niveaux->addWidget(Edit, 1, Niveau - 1);
        connect(Edit, &QLineEdit::textChanged, this, [this] {
            if (!FSansChange)
                SelectionnerSelonChamps();
        });
    };
    creerNiveau(1, LabelN1, EditListeN1);
    creerNiveau(2, LabelN2, EditListeN2);
    creerNiveau(3, LabelN3, EditListeN3);
    BitBtnEffacer = new QPushButton(QStringLiteral("Effacer"), this);
    BitBtnEffacer->setObjectName(QStringLiteral("BitBtnEffacer"));
    // Auto-default is off on the buttons other than OK, so that Enter goes to OK even when one of
    // them has the focus.
    BitBtnEffacer->setAutoDefault(false);
    niveaux->addWidget(BitBtnEffacer, 1, 3);
    connect(BitBtnEffacer, &QPushButton::clicked, this, [this] { Effacer(); });

    TreeViewSection = new QTreeWidget(this);
    TreeViewSection->setObjectName(QStringLiteral("TreeViewSection"));
    TreeViewSection->setHeaderHidden(true);
    TreeViewSection->setColumnCount(1);
    TreeViewSection->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeViewSection->setMinimumHeight(300);
    connect(TreeViewSection, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* Noeud) { SurChangementNoeud(Noeud); });
    // Goes through the OK button, so a double-click meets the same depth check in Valider as a
    // click on OK.
    connect(TreeViewSection, &QTreeWidget::itemDoubleClicked, this, [this] { BitBtnOK->click(); });

    BitBtnDevelopper = new QPushButton(QStringLiteral("&Développer (+)"), this);
    BitBtnDevelopper->setObjectName(QStringLiteral("BitBtnDevelopper"));
    BitBtnDevelopper->setAutoDefault(false);
    connect(BitBtnDevelopper, &QPushButton::clicked, TreeViewSection, &QTreeWidget::expandAll);
    BitBtnReplier = new QPushButton(QStringLiteral("&Replier (-)"), this);
    BitBtnReplier->setObjectName(QStringLiteral("BitBtnReplier"));
    BitBtnReplier->setAutoDefault(false);
    connect(BitBtnReplier, &QPushButton::clicked, TreeViewSection, &QTreeWidget::collapseAll);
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
    boutons->addWidget(BitBtnDevelopper);
    boutons->addWidget(BitBtnReplier);
    boutons->addStretch();
    boutons->addWidget(BitBtnOK);
    boutons->addWidget(BitBtnAnnuler);
    auto* l = new QVBoxLayout(this);
    l->addLayout(niveaux);
    l->addWidget(TreeViewSection, 1);
    l->addLayout(boutons);
    resize(480, 460);
    // Lets DoKeyPress see + and - before the focused control does.
    SetKeyPreview(true);
}

TFormRechSectionAna::~TFormRechSectionAna() = default;

// The window's N1, N2 and N3 are written again by Valider alone, when it accepts a node, so after
// a cancel they still hold the presets given here.
bool TFormRechSectionAna::AfficherFeuille(const QString& Niveau1, const QString& Niveau2, const QString& Niveau3,
                                          bool SelectDetail, const QString& NomDataBase)
{
    N1 = Niveau1;
    N2 = Niveau2;
    N3 = Niveau3;
    // A blank name falls back to the default database; another name is kept as given. This must be
    // settled before ShowModal, because DoShow picks its source of rows from it.
    FDataBaseName = NomDataBase.trimmed().isEmpty() ? KBaseDossierRech : NomDataBase;
    if (!EstBaseDossier())
        TableSECTION_ANA->SetDatabaseName(FDataBaseName);
    FDetail = SelectDetail;
    return ShowModal() == mrOk;
}

bool TFormRechSectionAna::EstBaseDossier() const { return FDataBaseName == KBaseDossierRech; }

QString TFormRechSectionAna::CodeNoeud(const QTreeWidgetItem* Noeud)
{
    if (!Noeud)
        return QString();
    // Undoes the "code - label" text made by ConstruireArbre: "12 - Paris-Nord" gives "12", as the
    // cut is at the first dash.
    return Noeud->text(0).section(QLatin1Char('-'), 0, 0).trimmed();
}

TEditListe* TFormRechSectionAna::EditNiveau(int Niveau) const
{
    return Niveau == 1 ? EditListeN1 : Niveau == 2 ? EditListeN2 : EditListeN3;
}

// The order matters: the number of levels filters the rows of the tree, the tree must exist before
// the fields are written because their change signal searches it, and the lists of levels 2 and 3
// depend on the codes already in the fields.
void TFormRechSectionAna::DoShow()
{
    TFicheBDD::DoShow();
    NbNiveauAna = NbNiveauxAnalytiques(FDataBaseName);
    LabelN3->setVisible(NbNiveauAna >= 3);
    EditListeN3->setVisible(NbNiveauAna >= 3);
    LabelN2->setVisible(NbNiveauAna >= 2);
    EditListeN2->setVisible(NbNiveauAna >= 2);
    if (NbNiveauAna > 0)
        ConstruireArbre();
    // Each text that changes starts a search with what is filled so far: presets A and B search
    // "A", then "AB". Empty presets change nothing, so no node becomes current.
    EditListeN1->SetText(N1);
    EditListeN2->SetText(N2);
    EditListeN3->SetText(N3);
    for (int n = 1; n <= 3; ++n)
        RemplirListeNiveau(n);
    // With no preset the user starts on level 1 with its list already open.
    if (N1.trimmed().isEmpty() && N2.trimmed().isEmpty() && N3.trimmed().isEmpty()) {
        EditListeN1->setFocus();
        EditListeN1->AfficherListe();
    }
}

// Builds the tree in one pass over the ordered rows, remembering the last level-1 and level-2
// nodes as parents. The level of a row follows from which of its codes are empty.
void TFormRechSectionAna::ConstruireArbre()
{
    TreeViewSection->clear();
    TKWETable* t = &SectionsDossierRech();
    if (!EstBaseDossier()) {
        if (!TableSECTION_ANA->Active())
            OuvrirTable(*TableSECTION_ANA);
        t = TableSECTION_ANA;
    }
    // The former value is put back at the end rather than false, so the method can also run inside
    // a section that already holds the flag.
    const bool sansChange = FSansChange;
    FSansChange = true;
    QTreeWidgetItem* racine = nullptr;
    QTreeWidgetItem* niveau2 = nullptr;
    const QColor couleurs[3] = {Qt::black, Qt::blue, QColor(0, 128, 0)};
    for (t->First(); !t->Eof(); t->Next()) {
        const QString c1 = t->FieldByName(QStringLiteral("SEC_N1"))->AsString();
        const QString c2 = t->FieldByName(QStringLiteral("SEC_N2"))->AsString();
        const QString c3 = t->FieldByName(QStringLiteral("SEC_N3"))->AsString();
        const QString lib = t->FieldByName(QStringLiteral("SEC_LIB"))->AsString();
        QTreeWidgetItem* noeud = nullptr;
        int niveau = 0;
        if (c2.isEmpty()) {
            noeud = racine = new QTreeWidgetItem(TreeViewSection, {c1 + QStringLiteral(" - ") + lib});
            // Forgets the level-2 parent of the previous root. After A, A/B, A/B/C and D, a row
            // D/X/Y without its D/X row is skipped instead of landing under A/B.
            niveau2 = nullptr;
            niveau = 1;
        } else if (c3.isEmpty() && NbNiveauAna >= 2 && racine) {
            noeud = niveau2 = new QTreeWidgetItem(racine, {c2 + QStringLiteral(" - ") + lib});
            niveau = 2;
        } else if (!c3.isEmpty() && NbNiveauAna >= 3 && niveau2) {
            noeud = new QTreeWidgetItem(niveau2, {c3 + QStringLiteral(" - ") + lib});
            niveau = 3;
        }
        // A row deeper than NbNiveauAna, or one with no parent node yet, matched no branch above
        // and is left out of the tree.
        if (noeud)
            noeud->setForeground(0, couleurs[niveau - 1]);
    }
    // Starts without a current node, so OK pressed before any choice closes the window as a
    // cancel.
    TreeViewSection->setCurrentItem(nullptr);
    FSansChange = sansChange;
}

// Offers for level 2 the codes found under the typed level 1, and for level 3 those under the
// typed levels 1 and 2. It therefore has to run again when an upper field has changed, which
// eventFilter does on focus.
void TFormRechSectionAna::RemplirListeNiveau(int Niveau)
{
    QStringList codes;
    const QString t1 = EditListeN1->text();
    const QString t2 = EditListeN2->text();
    if (!EstBaseDossier()) {
        // The typed codes are bound, never put in the statement's text.
        std::unique_ptr<TKWEQuery> q;
        if (Niveau == 1)
            q = KWEBdd::CreerRequete(FDataBaseName, QStringLiteral("SELECT DISTINCT SEC_N1 FROM SECTION_ANA ORDER BY SEC_N1 ASC"),
                                     false);
        else if (Niveau == 2) {
            q = KWEBdd::CreerRequete(FDataBaseName,
                                     QStringLiteral("SELECT DISTINCT SEC_N2, SEC_N1 FROM SECTION_ANA WHERE (SEC_N2 <> \"\") AND "
                                                    "(SEC_N1 = :N1)"),
                                     false);
            q->ParamByName(QStringLiteral("N1")).SetAsString(t1);
        } else {
            q = KWEBdd::CreerRequete(FDataBaseName,
                                     QStringLiteral("SELECT DISTINCT SEC_N3, SEC_N2, SEC_N1 FROM SECTION_ANA WHERE (SEC_N3 <> \"\") "
                                                    "AND (SEC_N2 = :N2) AND (SEC_N1 = :N1)"),
                                     false);
            q->ParamByName(QStringLiteral("N2")).SetAsString(t2);
            q->ParamByName(QStringLiteral("N1")).SetAsString(t1);
        }
        // The statements are created unopened (the false argument), because their parameters must
        // be bound before they run.
        q->Open();
        for (; !q->Eof(); q->Next()) {
            // In each of the three statements the first column is the code of the requested level.
            const QString c = q->Fields()[0]->AsString().trimmed();
            if (!c.isEmpty())
                codes << c;
        }
    } else {
        TKWETable& t = SectionsDossierRech();
        for (t.First(); !t.Eof(); t.Next()) {
            const QString c1 = t.FieldByName(QStringLiteral("SEC_N1"))->AsString();
            const QString c2 = t.FieldByName(QStringLiteral("SEC_N2"))->AsString();
            const QString c3 = t.FieldByName(QStringLiteral("SEC_N3"))->AsString();
            QString c;
            // Level 1 keeps the rows of level-1 sections themselves. For level 2 the level-1 row
            // passes the test too, but its empty SEC_N2 is dropped below.
            if (Niveau == 1 && c2.isEmpty() && c3.isEmpty())
                c = c1;
            else if (Niveau == 2 && c1 == t1 && c3.isEmpty())
                c = c2;
            else if (Niveau == 3 && c1 == t1 && c2 == t2)
                c = c3;
            // Compares with the last code alone, which removes duplicates as long as equal codes
            // follow each other in the table's order.
            if (!c.isEmpty() && (codes.isEmpty() || codes.back() != c))
                codes << c;
        }
    }
    EditNiveau(Niveau)->SetListeCode(codes);
}

void TFormRechSectionAna::SelectionnerSelonChamps()
{
    // The three codes are joined and compared as a case-sensitive prefix of the joined chain of
    // each node. Typing "1" with roots 10 and 12 selects 10, and going on to "12" selects 12.
    // Three empty fields match the first node.
    const QString cherche = EditListeN1->text() + EditListeN2->text() + EditListeN3->text();
    QTreeWidgetItem* trouve = nullptr;
    for (QTreeWidgetItemIterator it(TreeViewSection); *it && !trouve; ++it) {
        const auto chaine = ChaineNoeud(*it);
        if ((chaine[0] + chaine[1] + chaine[2]).startsWith(cherche))
            trouve = *it;
    }
    // Without a match the current node stays as it was.
    if (!trouve)
        return;
    const bool sansChange = FSansChange;
    // Without the flag the new current node would be written back into the fields, and typing "1"
    // would turn at once into "10".
    FSansChange = true;
    TreeViewSection->setCurrentItem(trouve);
    TreeViewSection->scrollToItem(trouve);
    FSansChange = sansChange;
}

void TFormRechSectionAna::EcrireChamp(TEditListe* Edit, const QString& Texte)
{
    Edit->SetText(Texte);
}

void TFormRechSectionAna::SurChangementNoeud(QTreeWidgetItem* Noeud)
{
    // A null node arrives when the tree loses its current item; the flag means that the move came
    // from the fields or from the building of the tree.
    if (!Noeud || FSansChange)
        return;
    const auto chaine = ChaineNoeud(Noeud);
    // Otherwise writing the first field would start a search on a mixed chain: going from A/B to D
    // would look for "DB" before the second field is emptied.
    FSansChange = true;
    EcrireChamp(EditListeN1, chaine[0]);
    EcrireChamp(EditListeN2, chaine[1]);
    EcrireChamp(EditListeN3, chaine[2]);
    FSansChange = false;
}

// Called when focus leaves level 1 or 2. A chain that exists is left untouched, so passing through
// the fields with Tab does not lose valid codes.
void TFormRechSectionAna::ControlerChaine(int NiveauQuitte)
{
    const QString t1 = EditListeN1->text();
    const QString t2 = EditListeN2->text();
    const QString t3 = EditListeN3->text();
    if (!EstBaseDossier()) {
        QString sql = QStringLiteral("SELECT COUNT(SEC_N1) AS NB_ENREG FROM SECTION_ANA WHERE (SEC_N1 = :N1) AND (SEC_N2 = :N2)");
        if (NiveauQuitte == 2)
            sql += QStringLiteral(" AND (SEC_N3 = :N3)");
        auto q = KWEBdd::CreerRequete(FDataBaseName, sql, false);
        q->ParamByName(QStringLiteral("N1")).SetAsString(t1);
        q->ParamByName(QStringLiteral("N2")).SetAsString(t2);
        // The statement contains :N3 just for level 2, so the parameter is bound under the same
        // condition as the text was added.
        if (NiveauQuitte == 2)
            q->ParamByName(QStringLiteral("N3")).SetAsString(t3);
        q->Open();
        if (!q->Eof() && q->FieldByName(QStringLiteral("NB_ENREG"))->AsInteger() > 0)
            return;
        if (NiveauQuitte == 1)
            EditListeN2->SetText(QString());
        EditListeN3->SetText(QString());
        return;
    }
    // The key takes one value for each of the three codes. On leaving level 1 the empty third code
    // looks for the level-2 section itself, or for the level-1 section when the second field is
    // empty.
    const bool existe = NiveauQuitte == 1 ? SectionsDossierRech().FindKey({Variant(t1), Variant(t2), Variant(QString())})
                                          : SectionsDossierRech().FindKey({Variant(t1), Variant(t2), Variant(t3)});
    if (existe)
        return;
    EditListeN2->SetText(QString());
    if (NiveauQuitte == 2)
        EditListeN3->SetText(QString());
}

// The result is taken from the current node of the tree, not from the fields.
void TFormRechSectionAna::Valider()
{
    QTreeWidgetItem* noeud = TreeViewSection->currentItem();
    if (!noeud) {
        SetModalResult(mrCancel);
        return;
    }
    // With three levels, a node at depth 2 is refused when detail is required. The modal result is
    // not set, so the window stays open for another choice.
    if (FDetail && ProfondeurNoeud(noeud) != NbNiveauAna) {
        KweMessageDlg::Afficher(QStringLiteral("Vous devez sélectionner le niveau le plus fin !"), mtWarning, {mbOK}, 0, 0,
                                this);
        return;
    }
    const auto chaine = ChaineNoeud(noeud);
    N1 = chaine[0];
    N2 = chaine[1];
    N3 = chaine[2];
    SetModalResult(mrOk);
}

void TFormRechSectionAna::Effacer()
{
    EditListeN1->SetText(QString());
    EditListeN2->SetText(QString());
    EditListeN3->SetText(QString());
    EditListeN1->setFocus();
    // setFocus fills the list through eventFilter when focus really moves; this call covers the
    // case where the field already had it. The list must be filled before it is shown.
    RemplirListeNiveau(1);
    EditListeN1->AfficherListe();
}

// The key is emptied and the base class is not called for + and -, so they act on the tree instead
// of being typed into a code field.
void TFormRechSectionAna::DoKeyPress(QChar& key)
{
    if (key == QLatin1Char('+')) {
        BitBtnDevelopper->click();
        key = QChar();
        return;
    }
    if (key == QLatin1Char('-')) {
        BitBtnReplier->click();
        key = QChar();
        return;
    }
    TFicheBDD::DoKeyPress(key);
}

bool TFormRechSectionAna::eventFilter(QObject* watched, QEvent* event)
{
    for (int n = 1; n <= 3; ++n) {
        if (watched != EditNiveau(n))
            continue;
        if (event->type() == QEvent::FocusIn)
            // Filled before the edit opens its list.
            RemplirListeNiveau(n);
        else if (event->type() == QEvent::FocusOut && n <= 2) {
            // Switching to another window or opening a popup, such as a list, takes the focus
            // without the user having left the level, and a hidden window is already closing; the
            // chain is not checked then.
            const auto raison = static_cast<QFocusEvent*>(event)->reason();
            if (raison != Qt::ActiveWindowFocusReason && raison != Qt::PopupFocusReason && isVisible())
                ControlerChaine(n);
        }
    }
    // The event is passed on in each case, so the field still does its own focus handling.
    return TFicheBDD::eventFilter(watched, event);
}

TRechSectionAna::TRechSectionAna(QObject* AOwner) : QObject(AOwner) {}

TRechSectionAna::~TRechSectionAna() = default;

// A new window is built for each call, so no selection or filter survives from one call to the
// next; just the chain is copied back.
bool TRechSectionAna::Executer()
{
    auto fenetre = std::make_unique<TFormRechSectionAna>();
    const bool ok = fenetre->AfficherFeuille(N1, N2, N3, Detail, DatabaseName);
    N1 = fenetre->N1;
    N2 = fenetre->N2;
    N3 = fenetre->N3;
    return ok;
}
