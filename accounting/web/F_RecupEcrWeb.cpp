/*
 * Shows the entries waiting in the online copy, journal by journal, and lets the user choose those
 * to integrate. AfficherFeuille empties the choices, has Charger run under the waiting window,
 * then shows the form modally and returns true once Integrer has been confirmed. The choices and
 * refusals live in lists of entry codes (FListeEcr, ListeEcrDesequilibree, FListeEcrTache,
 * FListeSupCarvel), not in the grid, so they survive a change of journal or a re-reading.
 * ChargerLignes reads the current tab's lines into FLignes, whose ranks match the grid rows, and
 * MAJBoutons redraws the grid from the lists after each change. Integrer checks and confirms; it
 * does not transfer the entries itself.
 */
#include "accounting/web/F_RecupEcrWeb.h"

#include "core/U_KWELog.h"

#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_ControlesEcriture.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "accounting/web/F_NoteEcr.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "clientservice/U_DialogueOxaClientCarvel.h"
#include "clientservice/ged/U_Gedorim.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "clientservice/portail/F_VisuPanierePDF.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestionGeneral.h"
#include "forms/F_Attente.h"
#include "forms/F_HintFenetre.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_KWECreerFiches.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/rtl/SysUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QMenu>
#include <optional>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

TKWEDataBase* Copie()
{
    return DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
}

// Hands back a query not yet opened, owned by the caller, on the online copy's connection:
// parameters are bound first, then Open is called.
std::unique_ptr<TKWEQuery> RequeteCopie(const QString& Sql)
{
    return KWEBdd::CreerRequete(Copie(), Sql, false);
}

// Counts the operations recorded online under one function code. Charger uses it to word the
// "Autres opérations" text (CRBQ, CLET) and to decide whether the accounts tab is shown (CPLC).
int NbSynchroEnregCopie(const QString& Fonction)
{
    auto q = RequeteCopie(QStringLiteral("select count(*) as NB from synchro_enreg where (se_fonc_code = :se_fonc_code)"));
    q->ParamByName(QStringLiteral("se_fonc_code")).SetAsString(Fonction);
    q->Open();
    return q->Eof() ? 0 : q->FieldByName(QStringLiteral("NB"))->AsInteger();
}

const QColor KCouleurSelection(212, 208, 200);   // the system colour of inactive borders
const QColor KCouleurDesequilibre(255, 128, 128);
const QColor KCouleurCourante(0, 120, 215);

}

// The cell is painted first and the line after it, otherwise the cell's background would cover the
// line. Each cell draws its own piece along its top edge, and side by side the pieces form one
// rule across the row that starts an entry.
void TDelegueTraitEcriture::paint(QPainter* Peintre, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    QStyledItemDelegate::paint(Peintre, Option, Index);
    if (!FTrait || !FTrait(Index.row()))
        return;
    // The painter is shared with the cells painted next, so its pen has to be put back.
    Peintre->save();
    Peintre->setPen(QPen(FCouleur, 1));
    Peintre->drawLine(Option.rect.topLeft(), Option.rect.topRight());
    Peintre->restore();
}

// Builds the widgets, then the connections. CreerOngletsOperations and CreerOngletBanque are
// called between the two addTab calls made here, so tabs they add stand between the journals and
// "Autres opérations". CreerMenuLignes comes after the grid because it hangs its menu on it.
TFormRecupEcrWeb::TFormRecupEcrWeb(QWidget* parent) : TFicheBDD(parent)
{
    setObjectName(QStringLiteral("FormRecupEcrWeb"));
    SetCaption(QStringLiteral("Intégration des données Norvik"));
    SetRacineBaseRegistre(QStringLiteral("Software\\MERIL-TASKA\\Global\\Fenetres"));
    setMinimumSize(800, 600);

    auto* legende = new QLabel(QStringLiteral("Les écritures Norvik importées seront de cette couleur."), this);
    legende->setObjectName(QStringLiteral("LabelLegende"));
    LabelDesequilibre = new QLabel(QStringLiteral("Présence d'écriture(s) déséquilibrée(s). Ces écritures ne seront pas intégrées.\n"
                                                  "A l'intégration le client va être prévenu qu'une analyse du dossier Norvik doit "
                                                  "être effectuée."),
                                   this);
    LabelDesequilibre->setObjectName(QStringLiteral("LabelDesequilibre"));
    LabelDesequilibre->setStyleSheet(QStringLiteral("background-color: rgb(255, 128, 128)"));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto* jnl = new QWidget(PageControl);
    jnl->setObjectName(QStringLiteral("TabSheetJNL"));
    TabSheetJNL = jnl;
    TabControlJNL = new QTabBar(jnl);
    TabControlJNL->setObjectName(QStringLiteral("TabControlJNL"));
    // The column order is relied on elsewhere: AfficherLigne builds its texts in this order and
    // right-aligns columns 8 and 9 (debit and credit), and column 5 (the label) takes the spare
    // width.
    DBGridLignes = new QTableWidget(0, 12, jnl);
    DBGridLignes->setObjectName(QStringLiteral("DBGridLignes"));
    DBGridLignes->setHorizontalHeaderLabels({QString(), QStringLiteral("Date"), QStringLiteral("Pièce"), QStringLiteral("Compte"),
                                             QStringLiteral("Code TVA"), QStringLiteral("Libellé"), QStringLiteral("Lettrage"),
                                             QStringLiteral("Ext."), QStringLiteral("Débit"), QStringLiteral("Crédit"),
                                             QStringLiteral("G."), QStringLiteral("N.")});
    DBGridLignes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridLignes->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be selected so that BasculerEcritureCourante can switch several entries in
    // one go.
    DBGridLignes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGridLignes->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    DBGridLignes->verticalHeader()->setVisible(false);
    // Tab goes on to the controls below, not cell by cell through the lines.
    DBGridLignes->setTabKeyNavigation(false);
    DBGridLignes->installEventFilter(this);
    // The rank is checked against FLignes because the grid can be painted while the two differ:
    // ChargerLignes empties FLignes at once, but the grid keeps its old rows until Afficher, which
    // does nothing during a loading.
    DBGridLignes->setItemDelegate(new TDelegueTraitEcriture(DBGridLignes, Qt::black, [this](int Rang) {
        return Rang >= 0 && Rang < int(FLignes.size()) && FLignes[size_t(Rang)].PremiereLigne;
    }));
    BitBtnSelectJournal = new QPushButton(QStringLiteral("&Sélect. journal"), jnl);
    BitBtnSelectJournal->setObjectName(QStringLiteral("BitBtnSelectJournal"));
    BitBtnDeselectJournal = new QPushButton(QStringLiteral("&Désélect. journal"), jnl);
    BitBtnDeselectJournal->setObjectName(QStringLiteral("BitBtnDeselectJournal"));
    BitBtnDeselectTout = new QPushButton(QStringLiteral("Désélect. &tout"), jnl);
    BitBtnDeselectTout->setObjectName(QStringLiteral("BitBtnDeselectTout"));
    BitBtnTache = new QPushButton(QStringLiteral("&Tâche client..."), jnl);
    BitBtnTache->setObjectName(QStringLiteral("BitBtnTache"));
    // Without autoDefault these buttons do not become the default button when they get the focus,
    // so Return stays with "&Intégrer".
    for (QPushButton* b : {BitBtnSelectJournal, BitBtnDeselectJournal, BitBtnDeselectTout, BitBtnTache})
        b->setAutoDefault(false);
    PanelAnalytique = new QWidget(jnl);
    PanelAnalytique->setObjectName(QStringLiteral("PanelAnalytique"));
    DBGridAnalytique = new QTableWidget(0, 5, PanelAnalytique);
    DBGridAnalytique->setObjectName(QStringLiteral("DBGridAnalytique"));
    DBGridAnalytique->setHorizontalHeaderLabels({QStringLiteral("Niveau 1"), QStringLiteral("Niveau 2"), QStringLiteral("Niveau 3"),
                                                 QStringLiteral("Section"), QStringLiteral("Montant")});
    DBGridAnalytique->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The analytic grid is for reading: without focus it cannot take the keyboard from the lines,
    // whose current row decides what it shows.
    DBGridAnalytique->setFocusPolicy(Qt::NoFocus);
    DBGridAnalytique->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    DBGridAnalytique->verticalHeader()->setVisible(false);
    DBGridAnalytique->setMaximumHeight(120);
    (new QVBoxLayout(PanelAnalytique))->addWidget(DBGridAnalytique);
    PanelAnalytique->layout()->setContentsMargins(0, 0, 0, 0);
    PanelAnalytique->setVisible(false);
    auto* lj = new QVBoxLayout(jnl);
    lj->addWidget(TabControlJNL);
    lj->addWidget(DBGridLignes, 1);
    lj->addWidget(PanelAnalytique);
    auto* boutonsJnl = new QHBoxLayout;
    for (QPushButton* b : {BitBtnSelectJournal, BitBtnDeselectJournal, BitBtnDeselectTout, BitBtnTache})
        boutonsJnl->addWidget(b);
    boutonsJnl->addStretch();
    lj->addLayout(boutonsJnl);
    PageControl->addTab(jnl, QStringLiteral("Liste des journaux"));

    CreerOngletsOperations();
    CreerOngletBanque();
    auto* autres = new QWidget(PageControl);
    autres->setObjectName(QStringLiteral("TabSheetAutres"));
    TabSheetAutres = autres;
    MemoAutres = new QPlainTextEdit(autres);
    MemoAutres->setObjectName(QStringLiteral("MemoAutres"));
    MemoAutres->setReadOnly(true);
    (new QVBoxLayout(autres))->addWidget(MemoAutres);
    PageControl->addTab(autres, QStringLiteral("Autres opérations"));

    LabelJournalBloque = new QLabel(QStringLiteral("Attention le journal en cours est bloqué !"), this);
    LabelJournalBloque->setObjectName(QStringLiteral("LabelJournalBloque"));
    LabelJournalBloque->setVisible(false);
    BitBtnIntegrer = new QPushButton(QStringLiteral("&Intégrer"), this);
    BitBtnIntegrer->setObjectName(QStringLiteral("BitBtnIntegrer"));
    BitBtnIntegrer->setDefault(true);
    BitBtnFermer = new QPushButton(QStringLiteral("&Fermer"), this);
    BitBtnFermer->setObjectName(QStringLiteral("BitBtnFermer"));
    BitBtnFermer->setAutoDefault(false);
    // Closing this way gives mrCancel, so AfficherFeuille returns false.
    SetButtonModalResult(BitBtnFermer, mrCancel);
    SetButtonCancel(BitBtnFermer);
    // Shown by the integration driver when reminder texts wait on the web.
    PanelRelance = new QWidget(this);
    PanelRelance->setObjectName(QStringLiteral("PanelRelance"));
    CheckBoxRelance = new QCheckBox(QStringLiteral("Récupérer les textes de relances"), PanelRelance);
    CheckBoxRelance->setObjectName(QStringLiteral("CheckBoxRelance"));
    auto* lr = new QHBoxLayout(PanelRelance);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->addWidget(CheckBoxRelance);
    PanelRelance->setVisible(false);
    auto* bas = new QHBoxLayout;
    bas->addWidget(PanelRelance);
    bas->addWidget(LabelJournalBloque);
    bas->addStretch();
    bas->addWidget(BitBtnIntegrer);
    bas->addWidget(BitBtnFermer);
    auto* l = new QVBoxLayout(this);
    l->addWidget(legende);
    l->addWidget(LabelDesequilibre);
    l->addWidget(PageControl, 1);
    l->addLayout(bas);

    CreerMenuLignes();
    FAttenteChargement = new TAttente(this);
    FAttenteChargement->setObjectName(QStringLiteral("AttenteChargement"));
    FAttenteChargement->SetTitre(QStringLiteral("Patientez"));
    FAttenteChargement->SurTraitement = [this](QObject*) { Charger(); };
    // Charger removes, adds and walks through the tabs, and each of these can change the current
    // index. The flag keeps this signal from reading the journal again each time.
    connect(TabControlJNL, &QTabBar::currentChanged, this, [this](int) {
        if (!FChargement)
            ChargerLignes();
    });
    // The current entry has its own background across all its lines, so moving the cursor means
    // redrawing the rows as well as the task button and the analytic panel.
    connect(DBGridLignes, &QTableWidget::currentCellChanged, this, [this] { MAJBoutons(); });
    connect(DBGridLignes, &QTableWidget::cellDoubleClicked, this, [this] { BasculerEcritureCourante(false); });
    connect(BitBtnSelectJournal, &QPushButton::clicked, this, [this] { SelectionnerJournal(); });
    connect(BitBtnDeselectJournal, &QPushButton::clicked, this, [this] { DeselectionnerJournal(); });
    connect(BitBtnDeselectTout, &QPushButton::clicked, this, [this] { DeselectionnerTout(); });
    connect(BitBtnTache, &QPushButton::clicked, this, [this] { TacheClient(); });
    connect(BitBtnIntegrer, &QPushButton::clicked, this, [this] { Integrer(); });
    // Return in the bank tab's account edit validates the account, never the integration.
    FConnexionFocus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Focus) {
        BitBtnIntegrer->setDefault(!(Focus && Focus->objectName() == QLatin1String("EditCompteBanque") && DBGridKweBanque->isAncestorOf(Focus)));
    });
}

TFormRecupEcrWeb::~TFormRecupEcrWeb()
{
    // The focus moves while the widgets go: the window no longer follows it.
    disconnect(FConnexionFocus);
    // The note and basket windows this window made go with it (the registry holds their variables).
    KWECreerFiches().LibererFiche(FFormNoteEcr);
    KWECreerFiches().LibererFiche(FFormVisuPaniere);
    // The per-user table of the bank lines goes with the window. A destructor raises nothing: a
    // temporary base already gone (closing the program) leaves the table to the next clean-up.
    try {
        if (TKWEDataBase* temp = KWEBdd::ObtenirDataBase(QStringLiteral("DB_TEMP")); temp && temp->Connected())
            KWEBdd::DetruireTableTemp(QStringLiteral("DB_TEMP"), KTableTemp);
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Table temporaire %1 non supprimée : %2").arg(KTableTemp, QString::fromUtf8(e.what())));
    }
}

// Connects on the first request and keeps the dialogue for the next ones. Returns null in client
// access, when no dialogue can be created or when the connection fails. A failure is not
// remembered, so the next call tries again. The pointer belongs to the window and is dead after
// LibererCarvel.
oxa::TCarvelOxa* TFormRecupEcrWeb::GetCarvel()
{
    if (DataModuleBDDCommun()->ModeAccesClient())
        return nullptr;
    if (!FCarvel) {
        auto carvel = oxa::CreerDialogue<oxa::TCarvelOxa>();
        if (!carvel)
            return nullptr;
        if (!carvel->Connecter()) {
            KweMessageDlg::Afficher(QStringLiteral("Impossible de se connecter a Carvel !"), mtError, TMsgDlgButtons{mbOK});
            return nullptr;
        }
        // The dossier code is given before the dialogue is stored, so a dialogue found in FCarvel
        // already has it.
        carvel->DefinirCodeDossier(AdrCodeEnCours(), QString());
        FCarvel = std::move(carvel);
    }
    return FCarvel.get();
}

void TFormRecupEcrWeb::LibererCarvel()
{
    FCarvel.reset();
}

bool TFormRecupEcrWeb::RecupTextRelance() const
{
    return CheckBoxRelance->isChecked();
}

// One value drives both the tick and the panel: passing false unticks the box and hides it, so
// RecupTextRelance cannot report a choice the user does not see.
void TFormRecupEcrWeb::SetRecupTextRelance(bool Valeur)
{
    CheckBoxRelance->setChecked(Valeur);
    PanelRelance->setVisible(Valeur);
}

// The lists are emptied before the loading because Charger adds to them: codes left from an
// earlier showing would otherwise be taken for choices or refusals of this one.
bool TFormRecupEcrWeb::AfficherFeuille()
{
    ListeEcrDesequilibree.clear();
    ListeTache.clear();
    FListeEcrTache.clear();
    FListeEcr.clear();
    FListeSupEcrNonCoche.clear();
    // A loading that fails shows its error in the waiting window and ends here (EAbort).
    FAttenteChargement->SetTexte(QStringLiteral("Chargement en cours..."));
    FAttenteChargement->Executer();
    return ShowModal() == mrOk;
}

QStringList TFormRecupEcrWeb::Journaux() const
{
    QStringList j;
    for (const TJournal& t : FJournaux)
        j << t.Code;
    return j;
}

// Tab i stands for FJournaux[i], so the two must be filled and emptied together. An empty text
// means there is no current tab.
QString TFormRecupEcrWeb::JournalCourant() const
{
    const int i = TabControlJNL->currentIndex();
    return i >= 0 && i < int(FJournaux.size()) ? FJournaux[size_t(i)].Code : QString();
}

// The lines follow through the tab bar's signal, which is not sent when Index is already the
// current one.
void TFormRecupEcrWeb::ChoisirJournal(int Index)
{
    TabControlJNL->setCurrentIndex(Index);
}

// Returns 0 when no row is current; callers take 0 as "no entry".
int TFormRecupEcrWeb::EcrCodeCourant() const
{
    const int r = DBGridLignes->currentRow();
    return r >= 0 && r < int(FLignes.size()) ? FLignes[size_t(r)].EcrCode : 0;
}

// Fills the whole window with FChargement raised, which mutes the tab signal and the drawing. The
// order counts: the open tasks and the account length are read before the entries, since the
// filtering and the preselection come after them. Each journal is then read once to find its
// unbalanced entries and preselect the others, and at the end the first journal's lines are put
// back for display.
void TFormRecupEcrWeb::Charger()
{
    FChargement = true;
    QString autres;
    if (NbSynchroEnregCopie(QStringLiteral("CRBQ")) > 0)
        autres += QStringLiteral(" - Des opérations de rapprochement bancaire ont été effectuées sous Brivola.\r\n");
    if (NbSynchroEnregCopie(QStringLiteral("CLET")) > 0)
        autres += QStringLiteral(" - Des opérations de lettrage ont été effectuées sous Brivola.\r\n");
    autres += QStringLiteral(" - A l'intégration, une synchronisation du lettrage et du rapprochement bancaire sera effectuée.");
    MemoAutres->setPlainText(autres);

    FAttenteChargement->SetTexte(QStringLiteral("Chargement des taches clientes..."));
    // The entries that still have an unfinished task online, gathered before the journals are
    // listed.
    auto taches = RequeteCopie(QStringLiteral("SELECT * FROM TACHE WHERE (ECR_CODE <> 0) AND (TA_TERMINE = 0)"));
    taches->Open();
    for (; !taches->Eof(); taches->Next())
        ListeTache << taches->FieldByName(QStringLiteral("ECR_CODE"))->AsInteger();

    // The tabs go together with FJournaux, since JournalCourant uses the tab index as a rank in
    // it.
    while (TabControlJNL->count() > 0)
        TabControlJNL->removeTab(0);
    FJournaux.clear();
    FListeSupCarvel.clear();
    FLongueurCompte = LongueurCompteDossier();
    // Without analytics the arrow keys jump from entry to entry. With analytics they stay on
    // single lines, because the analytic panel shows the detail of the current line and each line
    // has to be reachable.
    DeplacerParEcriture = !DossierAvecAnalytique();
    if (Copie()->Connected()) {
        FAttenteChargement->SetTexte(QStringLiteral("Chargement des écritures..."));
        // An entry is waiting when its ecr_code_mdb is 0 or null; ChargerLignes, ClassementComplet
        // and Integrer apply the same condition. The sort by journal is needed by the duplicate
        // test below, which compares with the last journal kept.
        auto q = RequeteCopie(QStringLiteral("select ecr_code, journal.jnl_code, jnl_type from journal inner join ecriture on "
                                             "journal.jnl_code = ecriture.jnl_code where (ecr_code_mdb = 0) or (ecr_code_mdb is null) "
                                             "order by journal.jnl_code"));
        q->Open();
        for (; !q->Eof(); q->Next()) {
            const QString code = q->FieldByName(QStringLiteral("jnl_code"))->AsString();
            // Tested before the journal is added, so a journal whose waiting entries are all held
            // back gets no tab. ChargerLignes skips the same entries.
            if (!AucuneTacheOuverte(q->FieldByName(QStringLiteral("ecr_code"))->AsInteger()))
                continue;
            // For rows AC, AC, BQ, the first AC adds a tab, the second equals the last code kept
            // and is skipped, and BQ adds the second tab.
            if (!FJournaux.empty() && FJournaux.back().Code == code)
                continue;
            FJournaux.push_back({code, q->FieldByName(QStringLiteral("jnl_type"))->AsString()});
            TabControlJNL->addTab(code);
        }
    }
    // The tabs change while the window is hidden, where the bar does not tell its layout that its
    // height changed: the layout would keep the height of a bar without tabs (none).
    TabControlJNL->updateGeometry();
    // The same codes as FListeEcr, kept as a set so that the duplicate test stays quick with many
    // entries.
    QSet<int> choisies;
    // The first journal's lines are kept from this pass for the display, not read again.
    std::vector<TLigne> lignesPremier;
    QHash<int, QStringList> comptesPremier;
    QString typePremier;
    for (int i = 0; i < int(FJournaux.size()); ++i) {
        // ChargerLignes finds its journal from the current tab, so the tab is moved first. It must
        // also run before EstSelectionnable, because it is what adds the journal's unbalanced
        // entries and accounts to the lists tested there.
        TabControlJNL->setCurrentIndex(i);
        ChargerLignes();
        for (int e : EcrituresDuJournal())
            if (!choisies.contains(e) && EstSelectionnable(e)) {
                FListeEcr << e;
                choisies.insert(e);
            }
        // Copied, not moved, because FLignes is still the current journal's reading at this point.
        if (i == 0) {
            lignesPremier = FLignes;
            comptesPremier = FComptesParEcriture;
            typePremier = FTypeCourant;
        }
    }
    FLignes = std::move(lignesPremier);
    FComptesParEcriture = std::move(comptesPremier);
    FTypeCourant = typePremier;
    if (!FJournaux.empty()) {
        TabControlJNL->setCurrentIndex(0);   // still loading: no new reading
        // The last ChargerLignes of the loop left the lock label as the last journal needs it; it
        // is set again for the journal on display.
        AfficherBlocage(FJournaux.front().Code);
    }
    ChargerModificationsComptes();
    ChargerSuppressions();
    if (FRecupNorvik != risSansTessan)
        ChargerReleves();
    // Lowered before Afficher below, which returns at once while the flag is up and would leave
    // the grid empty.
    FChargement = false;
    const bool tout = FRecupNorvik != risTessanUniquement;
    const bool journaux = !FJournaux.empty() && tout;
    MontrerOnglet(TabSheetJNL, journaux);
    MontrerOnglet(TabSheetComptes, tout && NbSynchroEnregCopie(QStringLiteral("CPLC")) > 0);
    MontrerOnglet(TabSheetSupEcr, tout && !FSuppressions.empty());
    MontrerOnglet(TabSheetKweBanque, !FReleves.empty() && FRecupNorvik != risSansTessan);
    Afficher();
    PageControl->setCurrentWidget(TabSheetAutres);
    // In this mode the bank tab is shown even when there is no statement, since the other tabs are
    // hidden and the window would have nothing to show.
    if (FRecupNorvik == risTessanUniquement) {
        MontrerOnglet(TabSheetAutres, false);
        MontrerOnglet(TabSheetKweBanque, true);
    }
    // Opens on the first visible tab in this order. With no journal but with statements and
    // deletions, the bank tab is chosen; when none of the four is visible, "Autres opérations"
    // stays current.
    for (QWidget* onglet : {TabSheetJNL, TabSheetComptes, TabSheetKweBanque, TabSheetSupEcr})
        if (PageControl->isTabVisible(PageControl->indexOf(onglet))) {
            PageControl->setCurrentWidget(onglet);
            break;
        }
    LabelDesequilibre->setVisible(!ListeEcrDesequilibree.isEmpty());
}

// Sets or hides the warning for one journal. A journal for which DateBlocageJournal raises
// EGestion keeps the null date and counts as not locked; other exceptions go on to the caller. The
// label informs and does not touch the selection.
void TFormRecupEcrWeb::AfficherBlocage(const QString& Journal)
{
    // A journal new to the dossier has no lock yet.
    TDateTime blocage = NullDate;
    try {
        blocage = DateBlocageJournal(Journal);
    } catch (const EGestion&) {
    }
    LabelJournalBloque->setVisible(blocage > 0);
    if (blocage > 0)
        LabelJournalBloque->setToolTip(QStringLiteral("Date de blocage du journal %1").arg(DateToStr(blocage)));
}

// Reads the waiting lines of the current tab's journal into FLignes, marks the first line of each
// entry, collects each entry's accounts for ComptesRefuses and lists the unbalanced entries.
// FLignes is rebuilt each time, so pointers taken from LigneCourante do not outlive a call.
void TFormRecupEcrWeb::ChargerLignes()
{
    const QString journal = JournalCourant();
    FLignes.clear();
    // No line has the code -1, and 0 stands for "no line", so AfficherAnalytique is forced to read
    // again even if the cursor ends on the same line.
    FLeCodeAnalytique = -1;
    if (journal.isEmpty()) {
        Afficher();
        return;
    }
    AfficherBlocage(journal);

    QString type;
    bool trouve = false;
    for (const TJournal& j : FJournaux)
        if (j.Code == journal) {
            type = j.Type;
            trouve = true;
        }
    if (!trouve)
        throw EGestion(QStringLiteral("Code journal \"%1\" non trouvé lors de l'intégration !").arg(journal));
    FTypeCourant = type;
    // For type P the day is left out of the sort, which keeps an entry's lines together when their
    // days differ. Take entry 7 with lines on days 3 and 20, and entry 8 on day 10 of the same
    // month: sorted by month then code they come out 7, 7, 8, whereas sorting by day would give 7,
    // 8, 7.
    const QString ordre = type == QLatin1String("P") ? QStringLiteral("ORDER BY DATE(CONCAT(ECR_ANNEE, '-', ECR_MOIS, '-', 1)) ASC")
                                                     : QStringLiteral("ORDER BY DATE(CONCAT(ECR_ANNEE, '-', ECR_MOIS, '-', LE_JOUR)) ASC");
    auto q = RequeteCopie(
        QStringLiteral("SELECT LIGNE_ECRITURE.ECR_CODE, LE_CODE, ECR_ANNEE, ECR_MOIS, LE_JOUR, JNL_CODE, LE_ORDRE, LE_PIECE, CPT_CODE, "
                       "LE_LIB, LE_LET, LE_LETP1, LE_DEB_PIV, LE_CRE_PIV, ECR_EXT, TVA_CODE, ECR_GED, LE_GED, ECR_NOTE FROM ECRITURE "
                       "INNER JOIN LIGNE_ECRITURE ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE WHERE ((ECR_CODE_MDB = 0) OR "
                       "(ECR_CODE_MDB is NULL)) AND (JNL_CODE = :JNL_CODE) ")
        + ordre + QStringLiteral(", ECRITURE.ECR_CODE, LE_ORDRE "));
    q->ParamByName(QStringLiteral("JNL_CODE")).SetAsString(journal);
    q->Open();
    // The balance of each entry is summed over the lines just read (the query returns every line
    // of the journal's waiting entries), instead of one statement per entry.
    FComptesParEcriture.clear();
    QHash<int, std::pair<Currency, Currency>> sommes;   // debit and credit of each entry
    QList<int> ecritures;                               // in the order met
    int precedente = -1;
    for (; !q->Eof(); q->Next()) {
        auto f = [&](const char* Nom) { return q->FieldByName(QString::fromLatin1(Nom)); };
        TLigne l;
        l.EcrCode = f("ECR_CODE")->AsInteger();
        // The same filter as in Charger, applied before anything is recorded, so an entry held
        // back is neither shown, summed nor selectable.
        if (!AucuneTacheOuverte(l.EcrCode))
            continue;
        l.LeCode = f("LE_CODE")->AsInteger();
        // An impossible date, such as day 30 of month 2, makes an invalid QDate and is shown as an
        // empty cell.
        QDate d(f("ECR_ANNEE")->AsInteger(), f("ECR_MOIS")->AsInteger(), f("LE_JOUR")->AsInteger());
        l.Date = d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        l.Piece = f("LE_PIECE")->AsString();
        l.Compte = f("CPT_CODE")->AsString();
        l.TvaCode = f("TVA_CODE")->AsString();
        l.Libelle = f("LE_LIB")->AsString();
        // A star after the lettering tells that LE_LETP1 is set: "AB" becomes "AB*".
        l.Lettrage = f("LE_LET")->AsString() + (f("LE_LETP1")->AsInteger() != 0 ? QStringLiteral("*") : QString());
        l.Debit = f("LE_DEB_PIV")->AsCurrency();
        l.Credit = f("LE_CRE_PIV")->AsCurrency();
        l.Ext = f("ECR_EXT")->AsInteger() != 0;
        l.EcrGed = f("ECR_GED")->AsString();
        l.Note = f("ECR_NOTE")->AsString();
        // True when the entry code changes from the line before: codes 12, 12, 15 give true,
        // false, true. The separating rule, the keyboard moves and EcrituresDuJournal all rest on
        // this mark.
        l.PremiereLigne = l.EcrCode != precedente;
        if (l.PremiereLigne)
            precedente = l.EcrCode;
        // Tested before sommes[...] below, which creates the missing key; afterwards the entry
        // would look already met and would not be added to the list.
        if (!sommes.contains(l.EcrCode))
            ecritures << l.EcrCode;
        auto& somme = sommes[l.EcrCode];
        somme.first += l.Debit;
        somme.second += l.Credit;
        FComptesParEcriture[l.EcrCode] << l.Compte;
        FLignes.push_back(l);
    }
    // Compared once all the lines are summed, as a running total is normally uneven until the last
    // line. A debit of 120.00 against credits of 100.00 and 20.00 passes; against 100.00 and 19.00
    // the entry is listed. The contains test keeps a re-read journal from listing it twice.
    for (int e : ecritures)
        if (const auto& t = sommes[e]; t.first != t.second && !ListeEcrDesequilibree.contains(e))
            ListeEcrDesequilibree << e;
    Afficher();
}

// Gives the codes in display order, relying on the first-line marks set by ChargerLignes rather
// than on a new query.
QList<int> TFormRecupEcrWeb::EcrituresDuJournal() const
{
    QList<int> e;
    for (const TLigne& l : FLignes)
        if (l.PremiereLigne)
            e << l.EcrCode;
    return e;
}

// Gives the entry's accounts whose length does not suit the dossier. A dossier length of 0 turns
// the check off, and an entry outside the journal last read has no accounts here, hence no
// refusal: call it for entries of the current journal.
QStringList TFormRecupEcrWeb::ComptesRefuses(int EcrCode)
{
    return FLongueurCompte > 0 ? ComptesLongueurIncorrecte(FComptesParEcriture.value(EcrCode), FLongueurCompte) : QStringList();
}

// Besides answering, it adds the refused accounts to LstLongCpt, each once, for the caller's
// message. An unbalanced entry or one with a task is refused first and adds nothing there. A
// caller that shows the list must clear it beforehand.
bool TFormRecupEcrWeb::EstSelectionnable(int EcrCode)
{
    if (ListeEcrDesequilibree.contains(EcrCode) || FListeEcrTache.contains(EcrCode))
        return false;
    const QStringList refuses = ComptesRefuses(EcrCode);
    for (const QString& c : refuses)
        if (!LstLongCpt.contains(c))
            LstLongCpt << c;
    return refuses.isEmpty();
}

void TFormRecupEcrWeb::Afficher()
{
    // While loading, the grid is filled once, at the end, with the first journal.
    if (FChargement)
        return;
    // The cursor keeps its row if it can: row 40 in a journal of 12 lines becomes row 11, and -1
    // (no current row) becomes row 0.
    const int courante = DBGridLignes->currentRow();
    {
        // The rows are drawn once, by MAJBoutons, after the cursor is placed.
        const QSignalBlocker bloqueur(DBGridLignes);
        DBGridLignes->setRowCount(int(FLignes.size()));
        if (!FLignes.empty())
            DBGridLignes->setCurrentCell(qBound(0, courante, int(FLignes.size()) - 1), 1);
    }
    // Called by hand because the blocked signals include the cell change that would normally lead
    // to it.
    MAJBoutons();
}

// A snapshot of the lists as sets, taken once per redraw: each row then needs a few hash look-ups
// instead of scanning the lists. It is out of date as soon as a list or the cursor changes.
TFormRecupEcrWeb::TEtatsLignes TFormRecupEcrWeb::EtatsLignes() const
{
    TEtatsLignes e;
    e.Choisies = QSet<int>(FListeEcr.begin(), FListeEcr.end());
    e.Desequilibrees = QSet<int>(ListeEcrDesequilibree.begin(), ListeEcrDesequilibree.end());
    e.AvecTache = QSet<int>(FListeEcrTache.begin(), FListeEcrTache.end());
    e.SansLien = QSet<int>(FListeSupCarvel.begin(), FListeSupCarvel.end());
    e.Courante = EcrCodeCourant();
    return e;
}

void TFormRecupEcrWeb::AfficherLignes()
{
    const TEtatsLignes etats = EtatsLignes();
    // Painting is held back while the cells are rewritten, so the grid is repainted once rather
    // than cell by cell.
    DBGridLignes->setUpdatesEnabled(false);
    for (int r = 0; r < int(FLignes.size()); ++r)
        AfficherLigne(r, etats);
    DBGridLignes->setUpdatesEnabled(true);
}

void TFormRecupEcrWeb::AfficherLigne(int Rang, const TEtatsLignes& Etats)
{
    const TLigne& l = FLignes[size_t(Rang)];
    const bool choisie = Etats.Choisies.contains(l.EcrCode);
    // The tick has priority over the pencil, so an entry in both lists is shown as chosen.
    const QString marque = choisie ? QStringLiteral("✓") : Etats.AvecTache.contains(l.EcrCode) ? QStringLiteral("✎") : QString();
    QString ged;
    // The same test as in PreparerMenuLignes, so the icon appears exactly where the menu offers
    // the document. The barred sign shows a link the user has chosen to drop.
    if (FTypeCourant == QLatin1String("P") && TypeLienDocument(true, l.EcrGed, QString()) == 2)
        ged = Etats.SansLien.contains(l.EcrCode) ? QStringLiteral("⊘") : QStringLiteral("📄");
    const QStringList textes{marque, l.Date, l.Piece, l.Compte, l.TvaCode, l.Libelle, l.Lettrage, l.Ext ? QStringLiteral("✓") : QString(),
                             CurrToStrF(l.Debit, ffNumber, 2), CurrToStrF(l.Credit, ffNumber, 2), ged,
                             l.Note.trimmed().isEmpty() ? QString() : QStringLiteral("✉")};
    // One background per row, by priority: unbalanced, then current, then chosen. An unbalanced
    // entry therefore stays red even under the cursor, and the colour covers every line of the
    // entry because the test is on its code.
    QColor fond;
    if (Etats.Desequilibrees.contains(l.EcrCode))
        fond = KCouleurDesequilibre;
    else if (l.EcrCode == Etats.Courante)
        fond = KCouleurCourante;
    else if (choisie)
        fond = KCouleurSelection;
    for (int c = 0; c < textes.size(); ++c) {
        // Items left from an earlier display are reused. This is why the background and text
        // colours below are always set, to an empty brush if need be: the colours of the line
        // shown there before would otherwise remain.
        auto* item = DBGridLignes->item(Rang, c);
        if (!item) {
            item = new QTableWidgetItem;
            DBGridLignes->setItem(Rang, c, item);
        }
        item->setText(textes[c]);
        if (c >= 8 && c <= 9)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        item->setBackground(fond.isValid() ? QBrush(fond) : QBrush());
        // White only on the current entry's dark blue: on the light grey of a selected entry white
        // text could not be read, so it keeps the grid's text colour.
        item->setForeground(fond == KCouleurCourante ? QBrush(Qt::white) : QBrush());
    }
}

void TFormRecupEcrWeb::MAJBoutons()
{
    const int e = EcrCodeCourant();
    // A note can be written for an entry that is left out of the integration, so a chosen entry
    // has to be deselected before the button appears. Unbalanced entries do not get the button.
    BitBtnTache->setVisible(e != 0 && !FListeEcr.contains(e) && !ListeEcrDesequilibree.contains(e));
    if (!FChargement) {
        AfficherLignes();
        AfficherAnalytique();
    }
}

// Called at each redraw, but the query runs only when the current line has changed since the last
// call, which FLeCodeAnalytique remembers. With no current line the code is 0, the grid is emptied
// and the panel disappears.
void TFormRecupEcrWeb::AfficherAnalytique()
{
    const TLigne* l = LigneCourante();
    const int leCode = l ? l->LeCode : 0;
    if (leCode == FLeCodeAnalytique)
        return;
    FLeCodeAnalytique = leCode;
    // Removing the rows also deletes their items, which the table owns.
    DBGridAnalytique->setRowCount(0);
    if (leCode > 0) {
        auto q = RequeteCopie(QStringLiteral("SELECT ANA_N1, ANA_N2, ANA_N3, ANA_DEB_PIV, ANA_CRE_PIV, LE_CODE FROM ANALYTIQUE WHERE LE_CODE = :LE_CODE"));
        q->ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(leCode);
        q->Open();
        for (; !q->Eof(); q->Next()) {
            auto f = [&](const char* Nom) { return q->FieldByName(QString::fromLatin1(Nom)); };
            const int r = DBGridAnalytique->rowCount();
            DBGridAnalytique->insertRow(r);
            const QString n1 = f("ANA_N1")->AsString(), n2 = f("ANA_N2")->AsString(), n3 = f("ANA_N3")->AsString();
            // The amount of the analytic line: its debit and credit together.
            const Currency montant = f("ANA_DEB_PIV")->AsCurrency() + f("ANA_CRE_PIV")->AsCurrency();
            const QStringList textes{n1, n2, n3, LibelleSectionAna(n1, n2, n3), CurrToStrF(montant, ffNumber, 2)};
            for (int c = 0; c < textes.size(); ++c) {
                auto* item = new QTableWidgetItem(textes[c]);
                if (c >= 4)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                DBGridAnalytique->setItem(r, c, item);
            }
        }
    }
    // The panel takes room only for a line that has an analytic breakdown.
    PanelAnalytique->setVisible(DBGridAnalytique->rowCount() > 0);
}

// Goes back to the start of the row's own entry, then to the start of the one before. With entries
// starting at rows 0, 3 and 5, row 6 leads to 5, then 4, then 3; from row 1 the own start is
// already 0, which is returned. FLignes must not be empty.
int TFormRecupEcrWeb::PremiereLignePrecedente(int Rang) const
{
    int debut = qBound(0, Rang, int(FLignes.size()) - 1);
    while (debut > 0 && !FLignes[size_t(debut)].PremiereLigne)
        --debut;
    if (debut == 0)
        return debut;
    --debut;
    while (debut > 0 && !FLignes[size_t(debut)].PremiereLigne)
        --debut;
    return debut;
}

// Looks for the next start after the row. With starts at 0, 3 and 5, row 3 gives 5; from row 5 on
// there is none and the row itself comes back, so the cursor stays put.
int TFormRecupEcrWeb::PremiereLigneSuivante(int Rang) const
{
    for (int r = Rang + 1; r < int(FLignes.size()); ++r)
        if (FLignes[size_t(r)].PremiereLigne)
            return r;
    return Rang;
}

// Adds what can be chosen in the journal shown and leaves the choices of other journals as they
// are. The message concerns refused accounts alone; entries left out for imbalance or a task give
// none.
void TFormRecupEcrWeb::SelectionnerJournal()
{
    LstLongCpt.clear();
    // EstSelectionnable is evaluated first for its side effect too: it fills LstLongCpt, on which
    // the message below depends.
    for (int e : EcrituresDuJournal())
        if (EstSelectionnable(e) && !FListeEcr.contains(e))
            FListeEcr << e;
    MAJBoutons();
    if (!LstLongCpt.isEmpty())
        KweMessageDlg::Afficher(QStringLiteral("Toutes les écritures du journal ne sont pas intégrables. ") + TexteLongueurIncorrecte(LstLongCpt),
                                mtWarning, TMsgDlgButtons{mbOK});
}

void TFormRecupEcrWeb::DeselectionnerJournal()
{
    for (int e : EcrituresDuJournal())
        FListeEcr.removeAll(e);
    MAJBoutons();
}

// Unlike DeselectionnerJournal, this drops the choices of all journals, including those not on
// display.
void TFormRecupEcrWeb::DeselectionnerTout()
{
    FListeEcr.clear();
    MAJBoutons();
}

// Switches the selected entries, or the current one when at most one row is selected. The order of
// the tests sets the rule: an unbalanced entry is refused outright, a chosen one can be removed
// without further checks, and only then are the accounts and the task examined before adding.
void TFormRecupEcrWeb::BasculerEcritureCourante(bool ParClavier)
{
    QList<int> ecritures;
    const auto lignes = DBGridLignes->selectionModel()->selectedRows();
    if (lignes.size() > 1) {
        // Each entry is kept once. Two selected lines of entry 12 would otherwise switch it on and
        // off again. Codes are collected before any message is shown, because closing a message
        // can reactivate the window and make ChargerLignes rebuild FLignes.
        for (const QModelIndex& i : lignes)
            if (!ecritures.contains(FLignes[size_t(i.row())].EcrCode))
                ecritures << FLignes[size_t(i.row())].EcrCode;
    } else if (EcrCodeCourant() != 0) {
        ecritures << EcrCodeCourant();
    }
    for (int e : ecritures) {
        LstLongCpt.clear();
        if (ListeEcrDesequilibree.contains(e)) {
            KweMessageDlg::Afficher(QStringLiteral("Cette écriture est déséquilibrée, elle n'est pas intégrable."), mtWarning,
                                    TMsgDlgButtons{mbOK});
        } else if (FListeEcr.contains(e)) {
            FListeEcr.removeAll(e);
        } else if (const QStringList refuses = ComptesRefuses(e); !refuses.isEmpty()) {
            LstLongCpt = refuses;
            KweMessageDlg::Afficher(QStringLiteral("Cette écriture n'est pas intégrable. ") + TexteLongueurIncorrecte(refuses), mtWarning,
                                    TMsgDlgButtons{mbOK});
        } else if (FListeEcrTache.contains(e)) {
            KweMessageDlg::Afficher(QStringLiteral("Une tâche est associée à cette écriture !"), mtWarning, TMsgDlgButtons{mbOK});
        } else {
            FListeEcr << e;
        }
    }
    // Space moves on to the next entry, so that a series can be ticked from the keyboard; a double
    // click stays where it is.
    if (ParClavier && DBGridLignes->currentRow() >= 0)
        DBGridLignes->setCurrentCell(PremiereLigneSuivante(DBGridLignes->currentRow()), DBGridLignes->currentColumn());
    MAJBoutons();
}

// Opens the note window for the current entry on the journals tab, or for no entry (code 0) on the
// others. When the note is saved, the entry joins FListeEcrTache, which bars it from selection
// until SupprimerTacheAssociee is used.
void TFormRecupEcrWeb::TacheClient()
{
    KWECreerFiches().CreerFiche(FFormNoteEcr);
    const bool journaux = PageControl->currentWidget() == TabSheetJNL;
    const int e = journaux ? EcrCodeCourant() : 0;
    const QString titre = journaux ? QStringLiteral("Note concernant l'écriture")
                          : PageControl->currentWidget() == TabSheetComptes ? QStringLiteral("Note concernant les opérations de synchronisation")
                                                                             : QString();
    if (FFormNoteEcr->AfficherFeuille(titre, e, 0, nullptr, true) && e > 0) {
        if (!FListeEcrTache.contains(e))
            FListeEcrTache << e;
        MAJBoutons();
    }
}

// Handles the keys of the two grids before the grids see them. Returning true swallows the key, so
// the table does not also apply its own behaviour to it; keys not handled here go on to the base
// class.
bool TFormRecupEcrWeb::eventFilter(QObject* Objet, QEvent* Evenement)
{
    if (Objet == DBGridLignes && Evenement->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(Evenement);
        if (k->key() == Qt::Key_Space) {
            BasculerEcritureCourante(true);
            return true;
        }
        // Limited to plain arrows, so Shift with an arrow still extends the selection line by line
        // in the table's usual way.
        if (DeplacerParEcriture && k->modifiers() == Qt::NoModifier && (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up)
            && DBGridLignes->currentRow() >= 0) {
            const int r = DBGridLignes->currentRow();
            // The selection is replaced along with the cursor. Rows left selected from before
            // would otherwise be switched by the next Space.
            DBGridLignes->setCurrentCell(k->key() == Qt::Key_Down ? PremiereLigneSuivante(r) : PremiereLignePrecedente(r),
                                         DBGridLignes->currentColumn(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return true;
        }
        if (k->modifiers() == Qt::ControlModifier && k->key() == Qt::Key_D) {
            VisualiserDocumentCarvel();
            return true;
        }
        if (k->modifiers() == Qt::ControlModifier && k->key() == Qt::Key_S) {
            SupprimerLienCarvel();
            return true;
        }
    }
    if (Objet == DBGridSupEcr && Evenement->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(Evenement);
        if (k->key() == Qt::Key_Space) {
            BasculerSuppressionCourante(true);
            return true;
        }
        if (k->modifiers() == Qt::NoModifier && (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up)) {
            DeplacerSuppression(k->key() == Qt::Key_Down);
            return true;
        }
        // Rows are never deleted here.
        if (k->key() == Qt::Key_Delete)
            return true;
    }
    return TFicheBDD::eventFilter(Objet, Evenement);
}

// Coming back from a dialog counts as an activation, so FLignes may be rebuilt after any message
// box. The choices are not lost, as they are held by entry code.
void TFormRecupEcrWeb::DoActivate()
{
    TFicheBDD::DoActivate();
    // Each activation shows the current journal's lines as the online copy has them now.
    if (!FChargement && isVisible() && PageControl->currentWidget() == TabSheetJNL)
        ChargerLignes();
}

// Tells whether each chosen entry with a basket document has a filing plan: its journal's own one,
// or failing that the automatic plan of the CSAI function. Entries whose link the user dropped
// need none. With no such document the answer is true.
bool TFormRecupEcrWeb::ClassementComplet()
{
    auto q = RequeteCopie(QStringLiteral("select jnl_code, ecr_code from ecriture where ((ecr_code_mdb = 0) or (ecr_code_mdb is null)) and "
                                         "(ecr_ged like :ecr_ged) order by jnl_code, ecr_code"));
    q->ParamByName(QStringLiteral("ecr_ged")).SetAsString(QStringLiteral("PANIERE;%"));
    q->Open();
    std::optional<bool> planAuto;
    for (; !q->Eof(); q->Next()) {
        const int e = q->FieldByName(QStringLiteral("ecr_code"))->AsInteger();
        if (!FListeEcr.contains(e) || FListeSupCarvel.contains(e))
            continue;
        if (DataModuleBDDCompta()->ArbogedIdJournal(q->FieldByName(QStringLiteral("jnl_code"))->AsString()) >= 0)
            continue;
        // Looked up at the first journal that lacks a plan of its own, then kept for the rest of
        // the loop; not looked up at all when every journal concerned has one.
        if (!planAuto)
            planAuto = ged::PlanClassementModeAuto(QStringLiteral("CSAI")) && ged::ArbogedIdPlanClassement(QStringLiteral("CSAI")) >= 0;
        if (!*planAuto)
            return false;
    }
    return true;
}

// Goes through the filing plans, the locked journals and the user's confirmation, in that order.
// Any stop returns without setting the modal result, so the window stays open with its choices.
// Nothing is written before the confirmation.
void TFormRecupEcrWeb::Integrer()
{
    if (!ClassementComplet()) {
        QString texte = QStringLiteral("L'intégration des écritures de Norvik n'est pas réalisable. \r\nLes écritures sélectionnées comportent des "
                                       "documents Carvel et le paramétrage des plans de classements n'est pas complet. \r\n\r\n");
        if (DataModuleBDDCommun()->ModeAccesClient())
            texte += QStringLiteral("Veuillez contactez votre cabinet pour configurer les plans de classements !");
        else
            texte += QStringLiteral("Avant de pouvoir réaliser cette opération vous devez configurer les plans de classements \r\n"
                                    " - soit au niveau des journaux (Menu Fichier->Journaux->onglet Gedorim), \r\n"
                                    " - soit au niveau de la fonction \"CSAI, saisie d'écriture\" (Menu Fichier->Paramétrage->Gedorim->Fonctions)");
        KweMessageDlg::Afficher(texte, mtWarning, TMsgDlgButtons{mbOK});
        return;
    }
    // Locked periods: one row per journal.
    auto bloques = RequeteCopie(
        QStringLiteral("select journal.jnl_code, ecriture.ecr_code from journal inner join (ecriture inner join ligne_ecriture on "
                       "ecriture.ecr_code = ligne_ecriture.ecr_code) on journal.jnl_code = ecriture.jnl_code where journal.jnl_date_bloq > "
                       "date('0000-00-00') and date(CONCAT(ecr_annee, '-', ecr_mois, '-', le_jour)) <=  jnl_date_bloq and ((ecr_code_mdb = "
                       "0) or (ecr_code_mdb is null)) group by jnl_code"));
    bloques->Open();
    QStringList journaux;
    for (; !bloques->Eof(); bloques->Next())
        if (FListeEcr.contains(bloques->FieldByName(QStringLiteral("ecr_code"))->AsInteger()))
            journaux << bloques->FieldByName(QStringLiteral("jnl_code"))->AsString();
    if (!journaux.isEmpty()) {
        KweMessageDlg::Afficher(TexteJournauxBloques(journaux), mtWarning, TMsgDlgButtons{mbOK});
        return;
    }
    TBilanIntegration bilan;
    bilan.Mode = FRecupNorvik;
    bilan.NbEcritures = int(FListeEcr.size());
    bilan.Releves = !FReleves.empty();
    bilan.ModificationsComptes = !FListeRef.isEmpty();
    bilan.TextesRelances = RecupTextRelance();
    bilan.NbSuppressions = int(FListeSupEcrCoche.size());
    // Rebuilt at each attempt, since an earlier one may have been declined after filling it. With
    // deletions 4, 7 and 9 of which 7 is ticked, the list becomes 4 and 9, and the summary counts
    // 1 deletion and 2 cancellations.
    FListeSupEcrNonCoche.clear();
    for (int e : EcrituresSupprimees())
        if (!FListeSupEcrCoche.contains(e))
            FListeSupEcrNonCoche << e;
    bilan.NbAnnulations = int(FListeSupEcrNonCoche.size());
    if (KweMessageDlg::Afficher(TexteConfirmationIntegration(bilan), mtWarning, mbYesNo) != mrYes)
        return;
    // Written after the confirmation, so declining leaves no task for the client. One task covers
    // the whole dossier, however many entries are unbalanced.
    if (!ListeEcrDesequilibree.isEmpty())
        ExecuterCopie(QStringLiteral("insert into tache (ta_date_creation, ta_sujet, ta_note, ta_termine, ecr_code, ta_categorie) "
                                     "values(:ta_date_creation, :ta_sujet, :ta_note, :ta_termine, :ecr_code, :ta_categorie)"),
                      [](TParametresInstruction& p) {
                          p(QStringLiteral("ta_date_creation")).SetAsString(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
                          p(QStringLiteral("ta_sujet")).SetAsString(QStringLiteral("Dossier Norvik déséquilibré"));
                          p(QStringLiteral("ta_note")).SetAsString(QStringLiteral("Une analyse du dossier doit être effectuée."));
                          p(QStringLiteral("ta_termine")).SetAsInteger(0);
                          // The code 0 ties the task to no entry. Charger reads open tasks with
                          // ECR_CODE <> 0, so this one never enters ListeTache.
                          p(QStringLiteral("ecr_code")).SetAsInteger(0);
                          p(QStringLiteral("ta_categorie")).SetAsString(QStringLiteral("Client"));
                      });
    // Closes the window; this is the result that makes AfficherFeuille return true.
    SetModalResult(mrOk);
}

// ---- Context menu of the lines grid ----

const TFormRecupEcrWeb::TLigne* TFormRecupEcrWeb::LigneCourante() const
{
    // The pointer leads into FLignes and is null without a current row. It must not be used after
    // anything that can reload the lines, such as a message box.
    const int r = DBGridLignes->currentRow();
    return r >= 0 && r < int(FLignes.size()) ? &FLignes[size_t(r)] : nullptr;
}

void TFormRecupEcrWeb::CreerMenuLignes()
{
    FMenuLignes = new QMenu(DBGridLignes);
    FMenuLignes->setObjectName(QStringLiteral("PopupMenuLignes"));
    ActionVisualiserCarvel = FMenuLignes->addAction(QStringLiteral("Visualiser le document Carvel"));
    ActionVisualiserCarvel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    ActionSupprimerLien = FMenuLignes->addAction(QStringLiteral("Supprimer le lien avec Carvel..."));
    ActionSupprimerLien->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionRetablirLien = FMenuLignes->addAction(QStringLiteral("Rétablir le lien avec Carvel..."));
    ActionVisualiserNote = FMenuLignes->addAction(QStringLiteral("Visualiser la note d'écriture..."));
    ActionSupprimerTache = FMenuLignes->addAction(QStringLiteral("Supprimer la tâche associée..."));
    // The shortcuts are shown in the menu and handled by the grid's key filter.
    for (QAction* a : FMenuLignes->actions())
        a->setShortcutContext(Qt::WidgetShortcut);
    // The state is also computed here so that it is up to date however the menu is opened.
    connect(FMenuLignes, &QMenu::aboutToShow, this, [this] { PreparerMenuLignes(); });
    connect(ActionVisualiserCarvel, &QAction::triggered, this, [this] { VisualiserDocumentCarvel(); });
    connect(ActionSupprimerLien, &QAction::triggered, this, [this] { SupprimerLienCarvel(); });
    connect(ActionRetablirLien, &QAction::triggered, this, [this] { RetablirLienCarvel(); });
    connect(ActionVisualiserNote, &QAction::triggered, this, [this] { VisualiserNoteEcriture(); });
    connect(ActionSupprimerTache, &QAction::triggered, this, [this] { SupprimerTacheAssociee(); });
    DBGridLignes->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridLignes, &QWidget::customContextMenuRequested, this, [this](const QPoint& Position) {
        // For a scrolling view the signal gives the position inside the viewport, so the viewport
        // does the conversion. The point is also kept for VisualiserNoteEcriture, which places its
        // note there.
        const QPoint global = DBGridLignes->viewport()->mapToGlobal(Position);
        XNote = global.x();
        YNote = global.y();
        PreparerMenuLignes();
        FMenuLignes->popup(global);
    });
}

// Works out what the menu allows for the current line. "Supprimer le lien" and "Rétablir le lien"
// take each other's place depending on FListeSupCarvel. The keyboard paths call this as well,
// since without the menu being opened the actions would still carry the state of an earlier line.
void TFormRecupEcrWeb::PreparerMenuLignes()
{
    const TLigne* l = LigneCourante();
    const bool panier = l && FTypeCourant == QLatin1String("P") && TypeLienDocument(true, l->EcrGed, QString()) == 2;
    const bool retire = l && FListeSupCarvel.contains(l->EcrCode);
    ActionVisualiserCarvel->setEnabled(panier);
    ActionSupprimerLien->setEnabled(panier);
    ActionSupprimerLien->setVisible(!retire);
    ActionRetablirLien->setEnabled(panier);
    ActionRetablirLien->setVisible(retire);
    ActionVisualiserNote->setEnabled(l && !l->Note.isEmpty());
    ActionSupprimerTache->setEnabled(l && FListeEcrTache.contains(l->EcrCode));
}

void TFormRecupEcrWeb::VisualiserDocumentCarvel()
{
    PreparerMenuLignes();
    const TLigne* l = LigneCourante();
    if (!l || !ActionVisualiserCarvel->isEnabled())
        return;
    // A negative number means that no document could be read from the reference; the user is shown
    // the reference as stored.
    const qint64 document = IdentifiantLienPaniere(l->EcrGed);
    if (document < 0) {
        KweMessageDlg::Afficher(QStringLiteral("La référence Carvel de cette écriture n'est pas valide ! \"%1\"").arg(l->EcrGed), mtError,
                                TMsgDlgButtons{mbOK});
        return;
    }
    // The basket document is shown in the basket viewer, never handed to another program.
    KWECreerFiches().CreerFiche(FFormVisuPaniere);
    // The document is set before the viewer is shown, as AfficherFeuille is not given it.
    FFormVisuPaniere->SetDocIDAVisu(document);
    FFormVisuPaniere->AfficherFeuille(99, nullptr, carvel::TModeAffichage::maVisualiserDoc);
}

// Nothing is changed online: the entry code is noted in FListeSupCarvel, which RetablirLienCarvel
// can undo and which Charger empties. From then on ClassementComplet no longer asks for a filing
// plan for this entry.
void TFormRecupEcrWeb::SupprimerLienCarvel()
{
    PreparerMenuLignes();
    const TLigne* l = LigneCourante();
    if (!l || !ActionSupprimerLien->isEnabled() || !ActionSupprimerLien->isVisible())
        return;
    // The code is copied before the question: when the box closes, DoActivate can rebuild FLignes
    // and leave l dangling.
    const int e = l->EcrCode;
    if (KweMessageDlg::Afficher(QStringLiteral("Supprimer le lien avec le document Carvel ? L'écriture sera intégrée sans le lien vers le "
                                               "document."),
                                mtConfirmation, mbYesNo)
        != mrYes)
        return;
    if (!FListeSupCarvel.contains(e))
        FListeSupCarvel << e;
    MAJBoutons();
}

void TFormRecupEcrWeb::RetablirLienCarvel()
{
    PreparerMenuLignes();
    const TLigne* l = LigneCourante();
    if (!l || !ActionRetablirLien->isEnabled() || !ActionRetablirLien->isVisible())
        return;
    // Copied before the question for the same reason as in SupprimerLienCarvel: l may not survive
    // the dialog.
    const int e = l->EcrCode;
    if (KweMessageDlg::Afficher(QStringLiteral("Rétablir le lien vers le document Carvel ? "), mtConfirmation, mbYesNo) != mrYes)
        return;
    FListeSupCarvel.removeAll(e);
    MAJBoutons();
}

void TFormRecupEcrWeb::VisualiserNoteEcriture()
{
    const TLigne* l = LigneCourante();
    if (!l || l->Note.isEmpty())
        return;
    QStringList lignes;
    // The pair "\r\n" stands first in the pattern so that it counts as one break; tried after the
    // single characters, it would put an empty line between two lines of the note.
    for (const QString& t : l->Note.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        lignes << t.trimmed();
    AfficherHintFenetre(DBGridLignes, XNote, YNote, lignes.join(QLatin1Char('\n')), QStringLiteral("Note d'écriture"));
}

// Removes the entry's tasks from the dossier and, if the dossier is published, from the online
// copy. The entry becomes selectable again but is not chosen by itself: the user has to tick it.
void TFormRecupEcrWeb::SupprimerTacheAssociee()
{
    const TLigne* l = LigneCourante();
    if (!l || !FListeEcrTache.contains(l->EcrCode))
        return;
    // Kept by value because l may be invalid once the question has been answered, and the code is
    // needed for both deletions.
    const int e = l->EcrCode;
    if (KweMessageDlg::Afficher(QStringLiteral("Supprimer la tâche associée à l'écriture ? "), mtConfirmation, mbYesNo) != mrYes)
        return;
    FListeEcrTache.removeAll(e);
    ExecuterDossier(QStringLiteral("DELETE * FROM TACHE WHERE ECR_CODE = :ECR_CODE"),
                    [e](TParametresInstruction& p) { p(QStringLiteral("ECR_CODE")).SetAsInteger(e); }, TModeInstruction::Executer);
    if (DossierPublieWeb(true))
        ExecuterCopie(QStringLiteral("delete from tache where ecr_code = :ecr_code"),
                      [e](TParametresInstruction& p) { p(QStringLiteral("ecr_code")).SetAsInteger(e); });
    // Redraws the rows, so the pencil mark disappears from the entry.
    MAJBoutons();
}
