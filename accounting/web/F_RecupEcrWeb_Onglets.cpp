// The account changes and deletions tabs of the review window of web-entered data.
#include "accounting/web/F_RecupEcrWeb.h"

#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "environments/U_DroitsFonction.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/rtl/SysUtils.h"

#include <QDate>
#include <QFormLayout>
#include <QLabel>
#include <optional>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Child items of the account tree keep their raw SE_COMMENTAIRE text under this role.
// AfficherCompte and ChoisirOperation read it back, because the visible label holds just the
// account taken from it.
const int KRoleCommentaire = Qt::UserRole;

// Background of an entry whose deletion was refused, meaning its code is not eeOk. It wins over
// KCouleurCochee, and the highlight of the current entry wins over both.
const QColor KCouleurInterdite(255, 128, 128);
const QColor KCouleurCochee(212, 208, 200);
const QColor KCouleurModifiee(128, 255, 128);   // a value the client changed

// QLabel does not fill its own background by default, so autoFillBackground must be on for the
// Window colour to appear. The text is forced to black to stay readable on these light colours
// under a dark desktop theme.
void Colorer(QLabel* Etiquette, const QColor& Couleur)
{
    Etiquette->setAutoFillBackground(true);
    QPalette p = Etiquette->palette();
    p.setColor(QPalette::Window, Couleur);
    p.setColor(QPalette::WindowText, Qt::black);
    Etiquette->setPalette(p);
}

}

// Builds the widgets and signals of both tabs but loads no data; ChargerModificationsComptes and
// ChargerSuppressions fill them. Call it once per window: each call appends to FValeursCompte and
// adds two more pages.
void TFormRecupEcrWeb::CreerOngletsOperations()
{
    TabSheetComptes = new QWidget(PageControl);
    TabSheetComptes->setObjectName(QStringLiteral("TabSheetComptes"));
    TreeViewComptes = new QTreeWidget(TabSheetComptes);
    TreeViewComptes->setObjectName(QStringLiteral("TreeViewComptes"));
    TreeViewComptes->setHeaderHidden(true);
    BitBtnOperations = new QPushButton(QStringLiteral("&Opérations..."), TabSheetComptes);
    BitBtnOperations->setObjectName(QStringLiteral("BitBtnOperations"));
    BitBtnOperations->setAutoDefault(false);
    BitBtnNote = new QPushButton(QStringLiteral("&Note..."), TabSheetComptes);
    BitBtnNote->setObjectName(QStringLiteral("BitBtnNote"));
    BitBtnNote->setAutoDefault(false);
    // The menu is parented to the button because QPushButton::setMenu does not take ownership.
    auto* menu = new QMenu(BitBtnOperations);
    menu->setObjectName(QStringLiteral("PopupMenuOperations"));
    auto* recupererTout = menu->addAction(QStringLiteral("Récupérer toutes ces opérations"));
    auto* exclureTout = menu->addAction(QStringLiteral("Exclure toutes ces opérations"));
    auto* recuperer = menu->addAction(QStringLiteral("Récupérer cette opération"));
    auto* exclure = menu->addAction(QStringLiteral("Exclure cette opération"));
    // The enabled state is worked out each time the menu opens, from the current item. A root
    // enables one of the two group actions and a child one of the two single actions, according to
    // its check box; with no current item all four are greyed out.
    connect(menu, &QMenu::aboutToShow, this, [=, this] {
        QTreeWidgetItem* i = TreeViewComptes->currentItem();
        const bool racine = i && !i->parent();
        const bool prise = i && i->checkState(0) == Qt::Checked;
        recupererTout->setEnabled(racine && !prise);
        exclureTout->setEnabled(racine && prise);
        recuperer->setEnabled(i && !racine && !prise);
        exclure->setEnabled(i && !racine && prise);
    });
    connect(recupererTout, &QAction::triggered, this, [this] { RecupererToutesOperations(true); });
    connect(exclureTout, &QAction::triggered, this, [this] { RecupererToutesOperations(false); });
    // The current item is read when the action fires, not when it is connected. It may be null,
    // which ChoisirOperation accepts.
    connect(recuperer, &QAction::triggered, this, [this] { ChoisirOperation(TreeViewComptes->currentItem(), true); });
    connect(exclure, &QAction::triggered, this, [this] { ChoisirOperation(TreeViewComptes->currentItem(), false); });
    BitBtnOperations->setMenu(menu);
    connect(BitBtnNote, &QPushButton::clicked, this, [this] { TacheClient(); });
    PanelCompte = new QWidget(TabSheetComptes);
    PanelCompte->setObjectName(QStringLiteral("PanelCompte"));
    auto* formulaire = new QFormLayout;
    // Each pair gives a COMPTE column and its caption, in display order. The column name does
    // three jobs: it reads the field in AfficherCompte, it is the key for ValeurCompte and
    // ValeurCompteModifiee, and it ends the label's object name. A column added here must
    // therefore also be added to the SELECT of the web query in AfficherCompte.
    for (const auto& [champ, titre] : std::vector<std::pair<const char*, const char*>>{
             {"CPT_CODE", "Code : "}, {"CPT_LIB", "Libellé :"}, {"CPT_REGROUP_EC", "Reg :"}, {"TVA_CODE", "Code TVA : "},
             {"CPT_COMPTE_REF", "Compte HT associé : "}, {"CPT_JNL_CENTR", "Centralisation :"}, {"CPT_LETTRABLE", "Lettrable :"},
             {"CPT_NIV_REL", "Niveau de relance :"}}) {
        TValeurCompte v;
        v.Champ = QString::fromLatin1(champ);
        v.Titre = new QLabel(QString::fromUtf8(titre), PanelCompte);
        v.Valeur = new QLabel(PanelCompte);
        // Values typed on the web: shown as they are, never read as rich text.
        v.Valeur->setTextFormat(Qt::PlainText);
        v.Valeur->setObjectName(QStringLiteral("Label") + v.Champ);
        v.Valeur->setMinimumWidth(180);
        v.Valeur->setFrameShape(QFrame::Box);
        Colorer(v.Valeur, Qt::white);
        formulaire->addRow(v.Titre, v.Valeur);
        // The vector stores plain pointers; PanelCompte owns the labels and deletes them.
        FValeursCompte.push_back(v);
    }
    auto* temoin = new QLabel(PanelCompte);
    temoin->setFixedSize(16, 16);
    Colorer(temoin, KCouleurModifiee);
    auto* legende = new QHBoxLayout;
    legende->addWidget(temoin);
    legende->addWidget(new QLabel(QStringLiteral("Donnée modifiée par le client"), PanelCompte));
    legende->addStretch();
    auto* lp = new QVBoxLayout(PanelCompte);
    lp->addLayout(formulaire);
    lp->addLayout(legende);
    lp->addStretch();
    // Hidden until an account is selected. AfficherCompte, called on each change of current item,
    // decides from then on.
    PanelCompte->setVisible(false);
    connect(TreeViewComptes, &QTreeWidget::currentItemChanged, this, [this] { AfficherCompte(); });
    auto* lc = new QVBoxLayout(TabSheetComptes);
    auto* arbre = new QHBoxLayout;
    arbre->addWidget(TreeViewComptes, 1);
    arbre->addWidget(PanelCompte);
    lc->addLayout(arbre, 1);
    auto* bc = new QHBoxLayout;
    bc->addWidget(BitBtnOperations);
    bc->addWidget(BitBtnNote);
    bc->addStretch();
    lc->addLayout(bc);
    PageControl->addTab(TabSheetComptes, QStringLiteral("Modifications de compte"));

    TabSheetSupEcr = new QWidget(PageControl);
    TabSheetSupEcr->setObjectName(QStringLiteral("TabSheetSupEcr"));
    // Column 0 holds the tick mark and the other eleven the data. The order must match the list of
    // texts built in ChargerSuppressions, and the stretched column 6 is the label.
    DBGridSupEcr = new QTableWidget(0, 12, TabSheetSupEcr);
    DBGridSupEcr->setObjectName(QStringLiteral("DBGridSupEcr"));
    DBGridSupEcr->setHorizontalHeaderLabels({QString(), QStringLiteral("Journal"), QStringLiteral("Date"), QStringLiteral("Pièce"),
                                             QStringLiteral("Compte"), QStringLiteral("Code TVA"), QStringLiteral("Libellé"),
                                             QStringLiteral("Lettrage"), QStringLiteral("Ext."), QStringLiteral("G."), QStringLiteral("Débit"),
                                             QStringLiteral("Crédit")});
    DBGridSupEcr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridSupEcr->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridSupEcr->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridSupEcr->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Stretch);
    DBGridSupEcr->verticalHeader()->setVisible(false);
    DBGridSupEcr->setTabKeyNavigation(false);
    DBGridSupEcr->installEventFilter(this);
    // The delegate is told which rows begin an entry. The function looks in FSuppressions at the
    // time of the call, so it needs no update when the deletions are loaded again.
    DBGridSupEcr->setItemDelegate(new TDelegueTraitEcriture(DBGridSupEcr, Qt::black, [this](int Rang) {
        for (const TSuppression& s : FSuppressions)
            if (s.PremiereLigne == Rang)
                return true;
        return false;
    }));
    // False marks a mouse action: a refusal is then explained in a message and the current row
    // does not move.
    connect(DBGridSupEcr, &QTableWidget::cellDoubleClicked, this, [this] { BasculerSuppressionCourante(false); });
    connect(DBGridSupEcr, &QTableWidget::currentCellChanged, this, [this] { AfficherSuppressions(); });
    (new QVBoxLayout(TabSheetSupEcr))->addWidget(DBGridSupEcr);
    PageControl->addTab(TabSheetSupEcr, QStringLiteral("Suppression d'écriture"));
}

// Hiding a tab leaves its page in PageControl, so its content and index are kept and it can be
// shown again without rebuilding.
void TFormRecupEcrWeb::MontrerOnglet(QWidget* Onglet, bool Visible)
{
    PageControl->setTabVisible(PageControl->indexOf(Onglet), Visible);
}

// ---- Account changes ----

void TFormRecupEcrWeb::ChargerModificationsComptes()
{
    // DISTINCT merges repeated requests that carry the same comment, so an account change sent
    // twice in the same terms gives one child in the tree.
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                  QStringLiteral("SELECT DISTINCT SE_COMMENTAIRE, SE_FONC_CODE FROM SYNCHRO_ENREG WHERE SE_FONC_CODE = "
                                                 "\"CPLC\" ORDER BY MID(SE_COMMENTAIRE, 1, 1)"));
    // The list is rebuilt along with the tree: every comment loaded goes in and every box starts
    // checked, so all operations are taken unless the user excludes some.
    FListeRef.clear();
    TreeViewComptes->clear();
    QString fonction;
    QTreeWidgetItem* racine = nullptr;
    for (; !q->Eof(); q->Next()) {
        const QString commentaire = q->FieldByName(QStringLiteral("SE_COMMENTAIRE"))->AsString();
        const QString code = q->FieldByName(QStringLiteral("SE_FONC_CODE"))->AsString();
        if (code.trimmed().isEmpty())
            throw EGestion(QStringLiteral("Absence de code fonction pour l'opération de synchro \"%1\" !").arg(commentaire));
        // A new root starts on the first row and whenever the function code differs from the
        // previous row's. This grouping needs rows of the same code to follow each other.
        if (!racine || code != fonction) {
            fonction = code;
            racine = new QTreeWidgetItem(TreeViewComptes, {QStringLiteral("Opérations de modifications sur le plan comptable")});
            racine->setCheckState(0, Qt::Checked);
        }
        auto* enfant = new QTreeWidgetItem(racine, {QStringLiteral("Compte : \"%1\"").arg(CompteModificationWeb(commentaire))});
        // The full comment is stored unchanged because ChoisirOperation finds the entry in
        // FListeRef by exact text.
        enfant->setData(0, KRoleCommentaire, commentaire);
        enfant->setCheckState(0, Qt::Checked);
        FListeRef << commentaire;
    }
    TreeViewComptes->expandAll();
    // The root becomes current, and as it carries no comment the detail panel stays hidden until
    // the user picks an account.
    if (TreeViewComptes->topLevelItemCount() > 0)
        TreeViewComptes->setCurrentItem(TreeViewComptes->topLevelItem(0));
}

// Looks the label up by column name and returns null for a column that is not in the panel, so the
// caller must test the result. The label still belongs to PanelCompte.
QLabel* TFormRecupEcrWeb::ValeurCompte(const QString& Champ) const
{
    for (const TValeurCompte& v : FValeursCompte)
        if (v.Champ == Champ)
            return v.Valeur;
    return nullptr;
}

// Answers for the account last displayed, since AfficherCompte sets the flags. Hiding the panel
// does not reset them, and an unknown column gives false.
bool TFormRecupEcrWeb::ValeurCompteModifiee(const QString& Champ) const
{
    for (const TValeurCompte& v : FValeursCompte)
        if (v.Champ == Champ)
            return v.Modifiee;
    return false;
}

// Shows the account as received from the web and marks in green the fields that differ from the
// local record. It reads both databases again on each call, so nothing is cached between two
// selections.
void TFormRecupEcrWeb::AfficherCompte()
{
    QTreeWidgetItem* i = TreeViewComptes->currentItem();
    // A root or an empty selection gives an empty string, which fails the test on the letter C
    // below and hides the panel.
    const QString commentaire = i && i->parent() ? i->data(0, KRoleCommentaire).toString() : QString();
    if (!commentaire.startsWith(QLatin1Char('C'))) {
        PanelCompte->setVisible(false);
        return;
    }
    const QString compte = CompteModificationWeb(commentaire);
    // The last argument, false, leaves the query closed so that the parameter can be set before
    // Open. Binding the account also keeps its text out of the SQL.
    auto web = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                    QStringLiteral("SELECT CPT_CODE, CPT_LIB, CPT_REGROUP_EC, CPT_JNL_CENTR, CPT_LETTRABLE, CPT_COMPTE_REF, "
                                                   "TVA_CODE, CPT_NIV_REL FROM COMPTE WHERE CPT_CODE = :CPT_CODE"),
                                    false);
    web->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(compte);
    web->Open();
    auto local = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT * FROM COMPTE WHERE CPT_CODE = :CPT_CODE"), false);
    local->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(compte);
    local->Open();
    // An account with no local record is a new one: there is nothing to compare with, so none of
    // its fields is marked as modified.
    const bool existe = !local->Eof();
    const bool tiers = EstCompteTiers(compte);
    for (TValeurCompte& v : FValeursCompte) {
        // If the web row is missing, each field falls back to an empty text and the panel still
        // opens.
        const QString brute = web->Eof() ? QString() : web->FieldByName(v.Champ)->AsString();
        QString texte = brute;
        // The two coded columns are translated for display alone; the comparison below works on
        // the raw value. For CPT_LETTRABLE, "O" gives "Oui" and anything else, even an empty
        // value, gives "Non".
        if (v.Champ == QLatin1String("CPT_JNL_CENTR"))
            texte = LibelleCentralisation(brute);
        else if (v.Champ == QLatin1String("CPT_LETTRABLE"))
            texte = brute == QLatin1String("O") ? QStringLiteral("Oui") : QStringLiteral("Non");
        v.Valeur->setText(texte);
        const TField* l = existe ? local->FindField(v.Champ) : nullptr;
        // Both sides are trimmed so that padding does not count as a change: "Banque " locally and
        // "Banque" on the web are equal. A column absent from the local table or a missing web row
        // also counts as unchanged.
        v.Modifiee = l && !web->Eof() && l->AsString().trimmed() != brute.trimmed();
        Colorer(v.Valeur, v.Modifiee ? KCouleurModifiee : QColor(Qt::white));
        // The reminder level is shown just for accounts that EstCompteTiers accepts. Caption and
        // value are hidden together, otherwise the form would keep a caption with no value.
        const bool montre = v.Champ != QLatin1String("CPT_NIV_REL") || tiers;
        v.Titre->setVisible(montre);
        v.Valeur->setVisible(montre);
    }
    PanelCompte->setVisible(true);
}

// Works from any item by climbing to its root, then applies the choice to the whole group after
// confirmation. Returns false when nothing is selected or the user declines, in which case no box
// or list has changed.
bool TFormRecupEcrWeb::RecupererToutesOperations(bool Recuperer)
{
    QTreeWidgetItem* racine = TreeViewComptes->currentItem();
    while (racine && racine->parent())
        racine = racine->parent();
    if (!racine)
        return false;
    if (KweMessageDlg::Afficher(Recuperer ? QStringLiteral("Etes-vous sûr de vouloir récupérer toutes ces opérations ?")
                                          : QStringLiteral("Etes-vous sûr de vouloir exclure toutes ces opérations ?"),
                                mtConfirmation, mbYesNo)
        != mrYes)
        return false;
    // The root is set here because ChoisirOperation ignores items without a parent. The loop then
    // updates both the box and FListeRef for each child.
    racine->setCheckState(0, Recuperer ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < racine->childCount(); ++i)
        ChoisirOperation(racine->child(i), Recuperer);
    return true;
}

// Keeps the check box and FListeRef in step for one account. Roots and null are ignored, as they
// stand for no single operation.
void TFormRecupEcrWeb::ChoisirOperation(QTreeWidgetItem* Operation, bool Recuperer)
{
    if (!Operation || !Operation->parent())
        return;
    const QString commentaire = Operation->data(0, KRoleCommentaire).toString();
    Operation->setCheckState(0, Recuperer ? Qt::Checked : Qt::Unchecked);
    // Removing first prevents a duplicate when an operation already taken is taken again. It also
    // moves that operation to the end: taking A in the list A, B gives B, A.
    FListeRef.removeAll(commentaire);
    if (Recuperer)
        FListeRef << commentaire;
}

// ---- Deletions ----

void TFormRecupEcrWeb::ChargerSuppressions()
{
    // The lists are emptied before the grid because removing rows can change the current cell and
    // so call AfficherSuppressions, which must not find entries whose rows are gone.
    FListeSupEcrCoche.clear();
    FSuppressions.clear();
    DBGridSupEcr->setRowCount(0);
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                  QStringLiteral("select se_commentaire from synchro_enreg where se_fonc_code=\"CCOR\""));
    // One query object serves every entry; it is closed, given the next ECR_CODE and reopened in
    // the loop. The inner joins return one row per entry line, with the journal and entry columns
    // repeated on each.
    auto ecriture = KWEBdd::CreerRequete(
        QStringLiteral("DB_D_COMPTA"),
        QStringLiteral("SELECT JOURNAL.JNL_CODE, JNL_LIB, JNL_NATURE, JNL_TYPE, JNL_DATE_BLOQ, ECRITURE.ECR_CODE, ECR_ANNEE, ECR_MOIS, "
                       "ECR_COL_BLOQUE, ECR_DATE_VAL, ECR_COL_VAL, LE_CODE, LE_JOUR, LE_ORDRE, LE_LIB, LE_DEB_PIV, LE_CRE_PIV, "
                       "LIGNE_ECRITURE.CPT_CODE, LE_PIECE, TVA_CODE, ECR_GED, LE_GED, LE_LET, LE_LETP1, ECR_EXT FROM (JOURNAL INNER JOIN "
                       "ECRITURE ON JOURNAL.JNL_CODE = ECRITURE.JNL_CODE) INNER JOIN LIGNE_ECRITURE ON ECRITURE.ECR_CODE = "
                       "LIGNE_ECRITURE.ECR_CODE WHERE ECRITURE.ECR_CODE = :ECR_CODE ORDER BY JOURNAL.JNL_CODE, ECRITURE.ECR_CODE, "
                       "ECRITURE.ECR_ANNEE, ECRITURE.ECR_MOIS, LIGNE_ECRITURE.LE_JOUR, LIGNE_ECRITURE.LE_ORDRE"),
        false);
    const TDateTime editionDefinitive = DateEditionDefinitive();
    // Stays empty until the first entry found locally, so the access rights are looked up at most
    // once per load and not at all when there is nothing to delete.
    std::optional<bool> controleSupervision;
    for (; !q->Eof(); q->Next()) {
        bool ok = false;
        const int code = q->FieldByName(QStringLiteral("se_commentaire"))->AsString().trimmed().toInt(&ok);
        // The comment must be a whole number above zero: "12a", "0" and "-5" are skipped.
        // EcrCodeSupCourant relies on this, since it returns 0 for "no entry".
        if (!ok || code <= 0)
            continue;
        ecriture->Close();
        ecriture->ParamByName(QStringLiteral("ECR_CODE")).SetAsInteger(code);
        ecriture->Open();
        // An entry that is not in the local database gets no row and is not recorded, so
        // CodeSuppression later answers eeEcritureInexistante for it.
        if (ecriture->Eof())
            continue;
        auto f = [&](const char* Nom) { return ecriture->FieldByName(QString::fromLatin1(Nom)); };
        struct TRang {
            QStringList Textes;
        };
        // The rows are held back until the whole entry is read, because the last day needed for
        // the verdict is known only after its final line.
        std::vector<TRang> rangs;
        TEtatEcritureSupprimee etat;
        etat.Annee = f("ECR_ANNEE")->AsInteger();
        etat.Mois = f("ECR_MOIS")->AsInteger();
        etat.DateEditionDefinitive = editionDefinitive;
        etat.DateBlocageJournal = f("JNL_DATE_BLOQ")->AsDateTime();
        etat.ColBloque = f("ECR_COL_BLOQUE")->AsString();
        etat.DateValidation = f("ECR_DATE_VAL")->AsDateTime();
        const QString type = f("JNL_TYPE")->AsString();
        for (; !ecriture->Eof(); ecriture->Next()) {
            const int jour = f("LE_JOUR")->AsInteger();
            etat.DernierJour = qMax(etat.DernierJour, jour);
            // Day, month and year come from separate columns and may not form a real date; 31
            // February, for example, leaves the cell blank.
            const QDate d(etat.Annee, etat.Mois, jour);
            // The document link is read from the entry for journal type "P" and from the line for
            // type "B"; other types have none. A text that EstLienGED rejects is cleared, so no
            // icon appears.
            QString ged = type == QLatin1String("P") ? f("ECR_GED")->AsString() : type == QLatin1String("B") ? f("LE_GED")->AsString() : QString();
            if (!EstLienGED(ged))
                ged.clear();
            // The first text is empty but must be present: it creates the column 0 item in which
            // AfficherSuppressions writes the tick. A nonzero LE_LETP1 adds a star to the
            // lettering, so "AB" is shown as "AB*".
            rangs.push_back({{QString(), f("JNL_CODE")->AsString(), d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
                              f("LE_PIECE")->AsString(), f("CPT_CODE")->AsString(), f("TVA_CODE")->AsString(), f("LE_LIB")->AsString(),
                              f("LE_LET")->AsString() + (f("LE_LETP1")->AsInteger() != 0 ? QStringLiteral("*") : QString()),
                              f("ECR_EXT")->AsBoolean() ? QStringLiteral("✓") : QString(), ged.isEmpty() ? QString() : QStringLiteral("📄"),
                              CurrToStrF(f("LE_DEB_PIV")->AsCurrency(), ffNumber, 2), CurrToStrF(f("LE_CRE_PIV")->AsCurrency(), ffNumber, 2)}});
        }
        etat.ControlerSupervision = false;
        // The supervision check applies when supervised entry is off and the user lacks the RSUP
        // right. If SaisieSupervisee returns true, the right is not even queried.
        if (!controleSupervision)
            controleSupervision = !SaisieSupervisee()
                                  && !AccesFonction(CodeCollaborateurEnCours(), QStringLiteral("RSUP"), CodeDossierEnCours());
        etat.ControlerSupervision = *controleSupervision;
        // The count is passed as a function, so its query runs only if CodeSuppressionEcriture
        // calls it. It counts the entry's lines whose account has a supervisor code in BALANCE.
        etat.NbComptesSupervises = [code] {
            auto n = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                          QStringLiteral("SELECT COUNT(LIGNE_ECRITURE.CPT_CODE) AS NB_CPT_SUPERVISE FROM LIGNE_ECRITURE INNER "
                                                         "JOIN BALANCE ON LIGNE_ECRITURE.CPT_CODE = BALANCE.CPT_CODE WHERE (ECR_CODE = "
                                                         ":ECR_CODE) AND (COL_CODE_SUP <> \"\")"),
                                          false);
            n->ParamByName(QStringLiteral("ECR_CODE")).SetAsInteger(code);
            n->Open();
            return n->FieldByName(QStringLiteral("NB_CPT_SUPERVISE"))->AsInteger();
        };
        const TErreurEcriture erreur = CodeSuppressionEcriture(etat);
        // The row count is taken before the entry's own rows are inserted, which makes it the
        // index of its first row. Two entries of 3 and 2 lines start at rows 0 and 3. Starts
        // therefore rise through the vector, and the row searches below depend on that order.
        FSuppressions.push_back({code, erreur, DBGridSupEcr->rowCount()});
        // Entries that may be deleted start ticked; the others start unticked and
        // BasculerSuppressionCourante will not tick them.
        if (erreur == eeOk)
            FListeSupEcrCoche << code;
        for (const TRang& r : rangs) {
            const int ligne = DBGridSupEcr->rowCount();
            DBGridSupEcr->insertRow(ligne);
            for (int c = 0; c < r.Textes.size(); ++c)
                DBGridSupEcr->setItem(ligne, c, new QTableWidgetItem(r.Textes[c]));
        }
    }
    // True only if the check was evaluated and found unnecessary. A load that met no local entry
    // leaves it false.
    Superviseur = controleSupervision.has_value() && !*controleSupervision;
    AfficherSuppressions();
}

// Returns every entry listed in the tab, ticked or not; the ticked ones are in FListeSupEcrCoche.
QList<int> TFormRecupEcrWeb::EcrituresSupprimees() const
{
    QList<int> e;
    for (const TSuppression& s : FSuppressions)
        e << s.EcrCode;
    return e;
}

TErreurEcriture TFormRecupEcrWeb::CodeSuppression(int EcrCode) const
{
    for (const TSuppression& s : FSuppressions)
        if (s.EcrCode == EcrCode)
            return s.Code;
    return eeEcritureInexistante;
}

// Finds the entry that owns the current row: as starts are in ascending order, the last one not
// beyond the row wins. With starts 0 and 3, row 4 belongs to the second entry. Returns 0 when no
// row is current.
int TFormRecupEcrWeb::EcrCodeSupCourant() const
{
    const int r = DBGridSupEcr->currentRow();
    int code = 0;
    for (const TSuppression& s : FSuppressions)
        if (s.PremiereLigne <= r)
            code = s.EcrCode;
    return r < 0 ? 0 : code;
}

// Repaints every row from FSuppressions, FListeSupEcrCoche and the current row, without changing
// any of them. It has to run after each change of tick or of current row.
void TFormRecupEcrWeb::AfficherSuppressions()
{
    const int courante = EcrCodeSupCourant();
    for (size_t i = 0; i < FSuppressions.size(); ++i) {
        const TSuppression& s = FSuppressions[i];
        // An entry's block ends where the next one starts, or at the end of the grid for the last
        // entry.
        const int fin = i + 1 < FSuppressions.size() ? FSuppressions[i + 1].PremiereLigne : DBGridSupEcr->rowCount();
        const bool cochee = FListeSupEcrCoche.contains(s.EcrCode);
        QColor fond;
        if (s.EcrCode == courante)
            fond = QColor(0, 120, 215);
        else if (s.Code != eeOk)
            fond = KCouleurInterdite;
        else if (cochee)
            fond = KCouleurCochee;
        for (int r = s.PremiereLigne; r < fin; ++r)
            for (int c = 0; c < DBGridSupEcr->columnCount(); ++c)
                if (QTableWidgetItem* item = DBGridSupEcr->item(r, c)) {
                    // The tick goes on the first row of the block alone; the other rows are
                    // cleared.
                    if (c == 0)
                        item->setText(cochee && r == s.PremiereLigne ? QStringLiteral("✓") : QString());
                    // An empty brush gives the cell back its default colours, which removes the
                    // highlight from the entry that was current before.
                    item->setBackground(fond.isValid() ? QBrush(fond) : QBrush());
                    item->setForeground(s.EcrCode == courante ? QBrush(Qt::white) : QBrush());
                }
        if (s.EcrCode == courante) {
            QString aide = s.Code != eeOk ? QStringLiteral("Ecriture non supprimable. %1\n").arg(LibelleErreurEcriture(s.Code)) : QString();
            aide += cochee ? QStringLiteral("Cette écriture sera supprimée de Dravel.") : QStringLiteral("La suppression sera annulée dans Norvik.");
            DBGridSupEcr->setToolTip(aide);
        }
    }
}

// Reverses the tick of the current entry. From the keyboard, a refusal is silent and the selection
// moves on to the next entry, so that a series can be handled without leaving the keys.
void TFormRecupEcrWeb::BasculerSuppressionCourante(bool ParClavier)
{
    const int e = EcrCodeSupCourant();
    if (e == 0)
        return;
    const TErreurEcriture code = CodeSuppression(e);
    // Unticking is tested first and needs no permission; ticking requires the code eeOk.
    if (FListeSupEcrCoche.contains(e))
        FListeSupEcrCoche.removeAll(e);
    else if (code == eeOk)
        FListeSupEcrCoche << e;
    else if (!ParClavier)
        KweMessageDlg::Afficher(TexteRefusSuppression(code), mtWarning, TMsgDlgButtons{mbOK});
    if (ParClavier) {
        // The first start beyond the current row is the next entry. On the last entry none is
        // found and the row stays where it is.
        for (const TSuppression& s : FSuppressions)
            if (s.PremiereLigne > DBGridSupEcr->currentRow()) {
                DBGridSupEcr->setCurrentCell(s.PremiereLigne, DBGridSupEcr->currentColumn());
                break;
            }
    }
    // Needed even after a move: without a change of current cell, no signal would repaint the new
    // tick.
    AfficherSuppressions();
}

// Moves by whole entries and lands on the first row of the target. With starts 0, 3 and 5 and row
// 4 current, next goes to row 5 and previous to row 0.
void TFormRecupEcrWeb::DeplacerSuppression(bool Suivante)
{
    const int r = DBGridSupEcr->currentRow();
    if (r < 0 || FSuppressions.empty())
        return;
    // Finds the index of the entry holding the current row, by advancing while the next start is
    // not beyond it.
    size_t i = 0;
    while (i + 1 < FSuppressions.size() && FSuppressions[i + 1].PremiereLigne <= r)
        ++i;
    // At either end the index does not change, so the call just returns to the first row of the
    // same entry: from row 6 in the example, next gives row 5.
    if (Suivante && i + 1 < FSuppressions.size())
        ++i;
    else if (!Suivante && i > 0)
        --i;
    DBGridSupEcr->setCurrentCell(FSuppressions[i].PremiereLigne, qMax(0, DBGridSupEcr->currentColumn()));
}
