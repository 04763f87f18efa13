/*
 * Lets the user tick the purchase accounts assigned to one stock account, then writes only what
 * changed. Charger copies the accounts and COMPTE_STOCK into an in-memory table whose rows hold
 * the current tick and the tick as loaded. Filtrer and Cocher work on that table alone; Valider
 * compares the two ticks and writes the differences to the database. Charger must therefore run
 * first, as it sets CompteStock and the state the comparison starts from. The grid, the filter and
 * the search dialog share one table cursor, so Filtrer and Cocher put it back after walking the
 * rows.
 */
#include "accounting/fenetres/comptes/F_AffectationCompteStock.h"

#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_TransactionBase.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_Attente.h"
#include "forms/F_ChoixEnreg.h"
#include "forms/U_FicheBDD_Grille.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/KWEMemTable.h"

#include <QCheckBox>
#include <QSet>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor KJauneClairStock(0xFF, 0xFF, 0xE1);
const QString KSelectStock = QStringLiteral("CPT_SELECT");
const QString KCodeStock = QStringLiteral("CPT_CODE");
const QString KLibStock = QStringLiteral("CPT_LIB");
const QString KAffectationStock = QStringLiteral("CPT_AFFECTATION");
// CPT_SELECT is the tick as it stands now and CPT_AFFECTER the tick as loaded: Cocher changes the
// first only, and Valider writes where the two differ.
const QString KAffecterStock = QStringLiteral("CPT_AFFECTER");
// The waiting window shows the account in progress at most this often (ms): redrawing it for each
// of thousands of accounts would cost more than their statements.
constexpr qint64 KIntervalleAttente = 50;
// The widths of the label and assignment columns as designed (see AjusterColonnes).
constexpr int KLargeurIntitule = 190;
constexpr int KLargeurAffectation = 274;

}   // namespace

TFormAffectationCompteStock::TFormAffectationCompteStock(QWidget* parent)
    : TFicheBDD(parent), FAffectCompte(std::make_unique<TKWEMemTable>()), FChoix(std::make_unique<TChoixEnreg>())
{
    setObjectName(QStringLiteral("FormAffectationCompteStock"));
    SetCaption(QStringLiteral("Affectation compte de stock"));

    FGroupe = new QGroupBox(QStringLiteral(" Liste des comptes "), this);
    FGroupe->setObjectName(QStringLiteral("GroupBoxComptes"));
    FGrille = new U_FicheBDD::TDBGrid(FGroupe);
    FGrille->setObjectName(QStringLiteral("DBGridCompte"));
    // Without dgTabs: Tab leaves the grid for the boxes and the filter below.
    FGrille->SetOptions(dgTitles | dgColumnResize | dgColLines | dgRowLines | dgRowSelect | dgAlwaysShowSelection | dgMultiSelect
                        | dgTitleClick);
    FGrille->SetReadOnly(true);
    // The boxes and the filter have shortcut keys (Alt+D, Alt+A, Alt+F), besides &Ok, A&nnuler and
    // &Chercher.
    FCoches = new QCheckBox(QStringLiteral("Afficher les comptes &déjà cochés"), FGroupe);
    FCoches->setObjectName(QStringLiteral("CheckBoxCoches"));
    FAffectes = new QCheckBox(QStringLiteral("Afficher les comptes comportant déjà une &affectation"), FGroupe);
    FAffectes->setObjectName(QStringLiteral("CheckBoxAffectes"));
    auto* libelleFiltre = new QLabel(QStringLiteral("&Filtre sur n° de compte"), FGroupe);
    auto* racine = new TEditRacine(FGroupe);
    libelleFiltre->setBuddy(racine);
    racine->setObjectName(QStringLiteral("EditRacine"));
    racine->setToolTip(QStringLiteral("Recherche rapide d'un compte"));
    FRacine = racine;
    auto* lg = new QVBoxLayout(FGroupe);
    lg->addWidget(FGrille, 1);
    lg->addWidget(FCoches);
    lg->addWidget(FAffectes);
    auto* lf = new QHBoxLayout;
    lf->addWidget(libelleFiltre);
    lf->addWidget(FRacine);
    lf->addStretch();
    lg->addLayout(lf);

    FOk = new QPushButton(QStringLiteral("&Ok"), this);
    FOk->setObjectName(QStringLiteral("BitBtnOk"));
    FAnnuler = new QPushButton(QStringLiteral("A&nnuler"), this);
    FAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    SetButtonModalResult(FAnnuler, mrCancel);
    SetButtonCancel(FAnnuler);
    FChercher = new QPushButton(QStringLiteral("&Chercher"), this);
    FChercher->setObjectName(QStringLiteral("BitBtnChercher"));
    for (QPushButton* b : {FOk, FAnnuler, FChercher})
        b->setAutoDefault(false);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(FChercher);
    boutons->addStretch();
    boutons->addWidget(FOk);
    boutons->addWidget(FAnnuler);
    auto* l = new QVBoxLayout(this);
    l->addWidget(FGroupe, 1);
    l->addLayout(boutons);
    resize(640, 480);

    FAttenteChargement = new TAttente(this);
    FAttenteChargement->setObjectName(QStringLiteral("AttenteChargement"));
    FAttenteChargement->SetTitre(QStringLiteral("Patientez"));
    FAttenteValidation = new TAttente(this);
    FAttenteValidation->setObjectName(QStringLiteral("AttenteValidation"));
    FAttenteValidation->SetTitre(QStringLiteral("Patientez"));

    TKWEMemTable& t = *FAffectCompte;
    t.SetName(QStringLiteral("kbmMemTableAffectCompte"));
    t.FieldDefs().Add(KSelectStock, ftBoolean);
    t.FieldDefs().Add(KCodeStock, ftString, 13);
    t.FieldDefs().Add(KLibStock, ftString, 50);
    t.FieldDefs().Add(KAffectationStock, ftString, 150);
    t.FieldDefs().Add(KAffecterStock, ftBoolean);
    t.IndexDefs().Add(KCodeStock, KCodeStock, TIndexOptions(ixPrimary | ixUnique));
    t.SetIndexName(KCodeStock);
    FDataSource.SetDataSet(&t);
    DeclarerDataSource(FDataSource);

    // The order of this list fixes the column numbers used later: 1 is the account, set in bold
    // below, and AjusterColonnes resizes 2 and 3.
    struct TCol { const QString& Champ; const char* Titre; int Largeur; };
    for (const TCol& c : {TCol{KSelectStock, "", 19}, TCol{KCodeStock, "Compte", 100}, TCol{KLibStock, "Intitulé", KLargeurIntitule},
                          TCol{KAffectationStock, "Affectation", KLargeurAffectation}}) {
        TColumn* col = FGrille->Columns().Add();
        col->SetFieldName(c.Champ);
        col->Title().SetCaption(QString::fromUtf8(c.Titre));
        col->SetWidth(c.Largeur);
    }
    QFont gras = FGrille->font();
    gras.setBold(true);
    FGrille->Columns()[1]->SetFont(gras);
    FGrille->Columns()[1]->SetColor(KJauneClairStock);
    FGrille->SetDataSource(&FDataSource);
    // The tick column shows a check mark for the ticked rows.
    FGrille->OnDrawColumnCell = [this](QPainter& Canvas, const QRect& Rect, int DataCol, TColumn& Column, TGridDrawState State) {
        if (Column.FieldName() != KSelectStock) {
            FGrille->DefaultDrawColumnCell(Canvas, Rect, DataCol, Column, State);
            return;
        }
        // The tick column bypasses the default drawing, so its background must be painted here;
        // otherwise the highlight of a selected row would be missing from this cell.
        Canvas.fillRect(Rect, (State & gdSelected) ? FGrille->palette().highlight() : FGrille->palette().base());
        if (FAffectCompte->FieldByName(KSelectStock)->AsBoolean())
            Canvas.drawText(Rect, Qt::AlignCenter, QStringLiteral("✓"));
    };
    FGrille->OnDblClick = [this] { Cocher(); };
    FGrille->OnKeyPress = [this](QChar& Car) {
        if (Car == QLatin1Char(' ')) {
            Cocher();
            Car = QChar();
        }
    };

    FChoix->DataSource = &FDataSource;
    FChoix->Titre = QStringLiteral("Sélection du compte");

    // clicked does not follow a setChecked from code, but textChanged does follow clear(); that is
    // why Charger and AfficherFeuille block the signals of FRacine before emptying it.
    connect(FCoches, &QCheckBox::clicked, this, [this] { Filtrer(); });
    connect(FAffectes, &QCheckBox::clicked, this, [this] { Filtrer(); });
    connect(FRacine, &QLineEdit::textChanged, this, [this] { Filtrer(); });
    connect(FChercher, &QPushButton::clicked, this, [this] { Chercher(); });
    connect(FOk, &QPushButton::clicked, this, [this] {
        Valider();
        SetModalResult(mrOk);
    });
}

// The form's members are destroyed before its child widgets, which Qt deletes in the base class
// destructor. The grid would thus outlive the table and the data source it shows, so it is
// detached first, then the source, and the filter handler is dropped before the table closes.
TFormAffectationCompteStock::~TFormAffectationCompteStock()
{
    FGrille->OnDrawColumnCell = nullptr;
    FGrille->SetDataSource(nullptr);
    FDataSource.SetDataSet(nullptr);
    FChoix->DataSource = nullptr;
    FAffectCompte->SetOnFilterRecord(nullptr);
    FAffectCompte->Close();
}

// Fills the table for CptCode and chooses the first view. It returns false only when no purchase
// account was read; accounts that are merely hidden by the default filter still give true. The
// loading task captures local variables by reference, so it is valid for this call's Executer only
// and is set anew at each call.
bool TFormAffectationCompteStock::Charger(const QString& CptCode)
{
    {
        const QSignalBlocker b1(FCoches), b2(FAffectes), b3(FRacine);
        FCoches->setChecked(false);
        FAffectes->setChecked(false);
        FRacine->clear();
    }
    CompteStock = CptCode;
    SetCaption(QStringLiteral("Affectation du compte de stock \"%1\"").arg(CptCode));
    TKWEMemTable& t = *FAffectCompte;
    int largeurIntitule = 0, largeurAffectation = 0;   // the widest texts of the two columns
    FAttenteChargement->SurTraitement = [&](QObject*) {
        FAttenteChargement->SetTexte(QStringLiteral("Chargement des comptes de stock..."));
        FCompteStock.clear();
        auto stock = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT CPT_CODE, STK_CPT_AFF FROM COMPTE_STOCK"));
        // In COMPTE_STOCK, CPT_CODE is the stock account and STK_CPT_AFF the purchase account,
        // whereas CPT_CODE in the memory table is the purchase account. The map is keyed by
        // purchase account: rows (310, 601) and (370, 601) give 601 -> 310, 370.
        for (; !stock->Eof(); stock->Next())
            FCompteStock[stock->Fields()[1]->AsString()].append(stock->Fields()[0]->AsString());
        auto achats = KWEBdd::CreerRequete(
            QStringLiteral("DB_D_COMPTA"),
            QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE WHERE CPT_CODE LIKE '60*' AND CPT_CODE NOT LIKE '603*'"));
        // The filter of the previous showing is removed before the table is created again, so that
        // it cannot hide the rows about to be added.
        t.Close();
        t.SetOnFilterRecord(nullptr);
        t.SetFiltered(false);
        t.CreateTable();
        t.Open();
        t.DisableControls();
        int rang = 0;
        QElapsedTimer affichage;
        affichage.start();
        FAttenteChargement->SetValeurMax(achats->RecordCount());
        const QFontMetrics mesure(FGrille->font());
        largeurIntitule = largeurAffectation = 0;
        for (; !achats->Eof(); achats->Next()) {
            const QString code = achats->Fields()[0]->AsString();
            ++rang;
            if (affichage.hasExpired(KIntervalleAttente)) {
                FAttenteChargement->SetTexte(QStringLiteral("Traitement du compte \"%1\"...").arg(code));
                FAttenteChargement->SetPosition(rang);
                affichage.restart();
            }
            const QStringList stocks = FCompteStock.value(code);
            // Whole codes are compared here: for stock account 31, a purchase account assigned to
            // 310 only is loaded unticked.
            const bool coche = stocks.contains(CompteStock);
            t.Append();
            t.FieldByName(KSelectStock)->SetAsBoolean(coche);
            t.FieldByName(KCodeStock)->SetAsString(code);
            t.FieldByName(KLibStock)->SetAsString(achats->Fields()[1]->AsString());
            t.FieldByName(KAffectationStock)->SetAsString(stocks.join(QLatin1Char(';')));
            t.FieldByName(KAffecterStock)->SetAsBoolean(coche);
            t.Post();
            largeurIntitule = qMax(largeurIntitule, mesure.horizontalAdvance(achats->Fields()[1]->AsString()));
            largeurAffectation = qMax(largeurAffectation, mesure.horizontalAdvance(stocks.join(QLatin1Char(';'))));
        }
        t.EnableControls();
        t.First();
    };
    FAttenteChargement->Executer();
    AjusterColonnes(largeurIntitule, largeurAffectation);
    if (t.IsEmpty())
        return false;
    Filtrer();
    // With both boxes unticked, only accounts without an assignment are shown. If every account
    // already has one, the window would open empty; the filter is switched off instead, until the
    // user clicks a box or types a search.
    if (t.IsEmpty()) {
        t.SetFiltered(false);
        t.First();
    }
    return true;
}

// Shares a fixed total of 190 + 274 = 464 between the two columns. With assignments 100 wide (and
// a narrower title) and labels 300 wide, "Affectation" needs 112, so "Intitulé" may grow to 352;
// it takes 312 and leaves 152. Very long assignments are capped at 274, which brings back the
// designed widths. The cap also keeps the upper bound from falling below 190, as qBound requires.
void TFormAffectationCompteStock::AjusterColonnes(int LargeurIntitule, int LargeurAffectation)
{
    // "Intitulé" takes from "Affectation" what its labels need and the assignments leave free,
    // within the two columns' width as designed.
    const int marge = 12;   // the cell's margins
    const int total = KLargeurIntitule + KLargeurAffectation;
    const QFontMetrics mesure(FGrille->font());
    const int affectation = qMin(KLargeurAffectation, qMax(LargeurAffectation, mesure.horizontalAdvance(QStringLiteral("Affectation"))) + marge);
    const int intitule = qBound(KLargeurIntitule, LargeurIntitule + marge, total - affectation);
    FGrille->Columns()[2]->SetWidth(intitule);
    FGrille->Columns()[3]->SetWidth(total - intitule);
}

// When ShowModal returns, Ok's handler has already done any writing, so the rows can be released
// whichever way the window was closed. The next call loads everything again.
void TFormAffectationCompteStock::AfficherFeuille(const QString& CptCode)
{
    if (!Charger(CptCode)) {
        KweMessageDlg::Afficher(QStringLiteral("Aucun compte disponible pour l'affectation"), mtWarning, TMsgDlgButtons{mbOK});
        return;
    }
    ShowModal();
    FAffectCompte->Close();
    FCompteStock.clear();
    const QSignalBlocker b(FRacine);
    FRacine->clear();
}

// Works in two passes: it walks the unfiltered table to collect the codes that qualify, then
// installs a filter that only tests membership of that set. With neither box ticked, a row needs
// no tick and no assignment to qualify; with the box for assigned accounts alone, it needs only to
// be unticked; with both, the search text alone decides.
void TFormAffectationCompteStock::Filtrer()
{
    TKWEMemTable& t = *FAffectCompte;
    if (!t.Active())
        return;
    const bool coches = FCoches->isChecked();
    const bool affectes = FAffectes->isChecked();
    const QString recherche = FRacine->text().trimmed();
    const QString stock = CompteStock;
    if (coches && affectes && recherche.isEmpty()) {
        t.SetFiltered(false);
        t.SetOnFilterRecord(nullptr);
    } else {
        // The rows shown are chosen now, on opening, a box click or a search change only: a row
        // ticked afterwards stays in view with its tick until the next choice.
        auto accepte = [coches, affectes, recherche, stock](TDataSet& d) {
            const bool select = d.FieldByName(KSelectStock)->AsBoolean();
            const QString affectation = d.FieldByName(KAffectationStock)->AsString();
            bool ok = true;
            if (coches && !affectes)
                ok = affectation.isEmpty() || affectation.contains(stock);
            else if (!coches && affectes)
                ok = !select;
            else if (!coches && !affectes)
                ok = !select && affectation.isEmpty();
            // The search narrows what the boxes let through: 607 keeps 607100 but drops 601000.
            if (ok && !recherche.isEmpty())
                ok = d.FieldByName(KCodeStock)->AsString().startsWith(recherche);
            return ok;
        };
        const QString courant = t.IsEmpty() ? QString() : t.FieldByName(KCodeStock)->AsString();
        t.DisableControls();
        // The walk must see every row, including those the previous filter hid; with that filter
        // left on, each new choice could only narrow the view.
        t.SetFiltered(false);
        t.SetOnFilterRecord(nullptr);
        QSet<QString> montres;
        for (t.First(); !t.Eof(); t.Next())
            if (accepte(t))
                montres.insert(t.FieldByName(KCodeStock)->AsString());
        // The set is copied into the handler, which outlives this call and is used again when
        // Cocher switches the filter back on.
        t.SetOnFilterRecord([montres](TDataSet& d, bool& Accepte) {
            Accepte = montres.contains(d.FieldByName(KCodeStock)->AsString());
        });
        t.SetFiltered(true);
        if (courant.isEmpty() || !t.Locate(KCodeStock, Variant(courant), TLocateOptions()))
            t.First();
        t.EnableControls();
    }
    FGrille->Repaint();
}

// Each selected row is inverted on its own: with 601 ticked and 602 not, 601 ends unticked and 602
// ticked. Only CPT_SELECT changes; the assignment text stays as loaded, and nothing reaches the
// database before Valider.
void TFormAffectationCompteStock::Cocher()
{
    TKWEMemTable& t = *FAffectCompte;
    if (!t.Active() || t.IsEmpty())
        return;
    TBookmarkList& selection = FGrille->SelectedRows();
    std::vector<TBookmark> lignes;
    for (int i = 0; i < selection.Count(); ++i)
        lignes.push_back(selection[i]);
    if (lignes.empty())
        lignes.push_back(t.GetBookmark());
    // The rows are toggled with the filter off (a toggled row may leave the view); the cursor
    // returns to its row when the filter still shows it.
    const QString courant = t.FieldByName(KCodeStock)->AsString();
    const bool filtre = t.Filtered();
    t.DisableControls();
    t.SetFiltered(false);
    for (TBookmark b : lignes) {
        if (!t.BookmarkValid(b))
            continue;
        t.GotoBookmark(b);
        t.Edit();
        t.FieldByName(KSelectStock)->SetAsBoolean(!t.FieldByName(KSelectStock)->AsBoolean());
        t.Post();
    }
    // The handler is still the one set by the last Filtrer, with its fixed set of codes, so the
    // same rows come back.
    t.SetFiltered(filtre);
    if (!t.Locate(KCodeStock, Variant(courant), TLocateOptions()))
        t.First();
    t.EnableControls();
    selection.Clear();
    FGrille->Repaint();
}

// Returns the number of statements, not of accounts: 2 additions and 320 removals count 2 + 3 = 5.
// The differences are taken from the state Charger read, not from the database as it is now;
// without any, no transaction is opened and the result is 0.
int TFormAffectationCompteStock::Valider()
{
    TKWEMemTable& t = *FAffectCompte;
    int instructions = 0;
    FAttenteValidation->SurTraitement = [&](QObject*) {
        // Ticks on rows the filter hides count too, so the comparison has to cover the whole
        // table.
        t.SetFiltered(false);
        QStringList ajouts, retraits;
        for (t.First(); !t.Eof(); t.Next()) {
            const bool select = t.FieldByName(KSelectStock)->AsBoolean();
            const bool affecter = t.FieldByName(KAffecterStock)->AsBoolean();
            // Ticked now but not at loading is an addition, the reverse a removal; a row toggled
            // twice has equal flags again and is left alone.
            if (select && !affecter)
                ajouts << t.FieldByName(KCodeStock)->AsString();
            else if (!select && affecter)
                retraits << t.FieldByName(KCodeStock)->AsString();
        }
        if (ajouts.isEmpty() && retraits.isEmpty())
            return;
        TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
        // Additions and removals share this transaction, which is committed only at the end, once
        // every statement has run.
        TTransactionBase transaction(*base);
        if (!ajouts.isEmpty()) {
            auto ajout = KWEBdd::CreerRequete(base, QStringLiteral("INSERT INTO COMPTE_STOCK (CPT_CODE, STK_CPT_AFF) VALUES (:CPT_CODE, "
                                                                   ":STK_CPT_AFF)"),
                                              false);
            FAttenteValidation->SetValeurMax(int(ajouts.size()));
            QElapsedTimer affichage;
            affichage.start();
            for (int i = 0; i < ajouts.size(); ++i) {
                // The last account is shown in any case, so the progress ends at its maximum even
                // when the writing takes less than the interval.
                if (affichage.hasExpired(KIntervalleAttente) || i + 1 == ajouts.size()) {
                    FAttenteValidation->SetTexte(QStringLiteral("Traitement du compte \"%1\"...").arg(ajouts[i]));
                    FAttenteValidation->SetPosition(i + 1);
                    affichage.restart();
                }
                ajout->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(CompteStock);
                ajout->ParamByName(QStringLiteral("STK_CPT_AFF")).SetAsString(ajouts[i]);
                ajout->ExecSQL();
                ++instructions;
            }
        }
        // 320 removals make blocks of 150, 150 and 20: mid() shortens the last one by itself, and
        // an empty list runs no statement.
        for (int debut = 0; debut < retraits.size(); debut += KComptesParSuppression) {
            const QStringList bloc = retraits.mid(debut, KComptesParSuppression);
            // A block of 3 gives :A0,:A1,:A2. The number of marks varies with the block, so the
            // query is created anew for each one and the codes are bound as values.
            QStringList marques;
            for (int i = 0; i < bloc.size(); ++i)
                marques << QStringLiteral(":A%1").arg(i);
            auto retrait = KWEBdd::CreerRequete(base,
                                                QStringLiteral("DELETE FROM COMPTE_STOCK WHERE (CPT_CODE = :CPT_CODE) AND (STK_CPT_AFF IN "
                                                               "(%1))")
                                                    .arg(marques.join(QLatin1Char(','))),
                                                false);
            retrait->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(CompteStock);
            for (int i = 0; i < bloc.size(); ++i)
                retrait->ParamByName(QStringLiteral("A%1").arg(i)).SetAsString(bloc[i]);
            retrait->ExecSQL();
            ++instructions;
        }
        transaction.Valider();
    };
    FAttenteValidation->Executer();
    return instructions;
}

// Nothing is copied back from the search dialog: it works on the same data source as the grid, so
// a move of the cursor there shows in the grid.
void TFormAffectationCompteStock::Chercher()
{
    FChoix->ChampRech = KCodeStock;
    FChoix->Executer();
}
