// The tab "Compte" of the account form: what leaving the number does (forced amounts, defaults of
// a new account, the payment plan group), the grouping code, the substitute radical, the
// journal, lettering and currency, the entry-ban and DAS2 boxes, the box against keeping the
// opening-balance detail, the collective account, the payment plan and the stock button.
#include "accounting/fenetres/comptes/F_ModifCompte.h"

#include "accounting/fenetres/comptes/F_AffectationCompteStock.h"
#include "accounting/fenetres/comptes/F_GestionRegroupementPC.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_ReglesCompte.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_ChoixEnreg.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/db/Params.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/DBCtrls.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Reads a yes/no option of the dossier. A missing or closed parameter table and a missing column
// all count as "no", so the features that depend on it stay hidden.
bool BooleenDossierCompte(const QString& Colonne)
{
    TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE();
    TField* f = p && p->Active() ? p->FindField(Colonne) : nullptr;
    return f && f->AsBoolean();
}

// A table of the dossier base has a row whose column holds the value (false without the table).
bool ValeurDansTableDossier(const QString& Table, const QString& Colonne, const QString& Valeur)
{
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    // The order matters: the value is searched only once the table is known to exist, as some
    // dossiers don't have it.
    return KWEBdd::ExisteTable(base, Table) && KWEBdd::ExisteValeur(base, Table, Colonne, Valeur);
}

// A radio group standing for a data-aware one: each button carries the value it stores.
QGroupBox* GroupeRadio(const QString& Nom, const QString& Titre, QWidget* Parent, const QRect& Zone,
                       const std::vector<std::pair<QString, QString>>& Choix, int Colonnes)
{
    auto* g = new QGroupBox(Titre, Parent);
    g->setObjectName(Nom);
    g->setGeometry(Zone);
    // The usable width is shared equally between columns: a zone 230 wide with 2 columns gives
    // (230 - 16) / 2 = 107. Colonnes must not be 0.
    const int largeur = (Zone.width() - 16) / Colonnes;
    for (size_t i = 0; i < Choix.size(); ++i) {
        auto* r = new QRadioButton(Choix[i].first, g);
        r->setObjectName(Nom + QString::number(i));
        // This property is the link between button and database: ValeurGroupe, CocherGroupe and
        // the click handlers read it and never the caption, which can therefore be reworded
        // freely.
        r->setProperty("valeur", Choix[i].second);
        // Fills row by row. With 2 columns of 107, the fourth button (i = 3) falls in column 1 of
        // row 1, at x = 8 + 107 = 115 and y = 20 + 24 = 44.
        r->setGeometry(8 + int(i % size_t(Colonnes)) * largeur, 20 + int(i / size_t(Colonnes)) * 24, largeur, 22);
    }
    return g;
}

// Gives the stored value of the ticked button, or an empty string when none is ticked, which
// happens after CocherGroupe received a value that no button carries.
QString ValeurGroupe(QGroupBox* Groupe)
{
    for (QRadioButton* r : Groupe->findChildren<QRadioButton*>())
        if (r->isChecked())
            return r->property("valeur").toString();
    return QString();
}

// Ticks the button that carries the value and unticks the others. An unknown or empty value leaves
// the whole group unticked instead of keeping the previous account's choice.
void CocherGroupe(QGroupBox* Groupe, const QString& Valeur)
{
    for (QRadioButton* r : Groupe->findChildren<QRadioButton*>()) {
        const QSignalBlocker b(r);
        // An auto-exclusive group won't let its ticked button be unticked, so exclusivity is
        // lifted for the assignment and put back right after.
        r->setAutoExclusive(false);
        r->setChecked(r->property("valeur").toString() == Valeur);
        r->setAutoExclusive(true);
    }
}

}   // namespace

// Looks for the longest known root of the number, from six characters down to two, so the most
// precise label wins. For "401100" it tries 401100, 40110, 4011, 401 and then 40. A closed table,
// a one-character number or no match gives an empty label. The search moves the cursor of Racines.
QString LibelleRacineDans(TDataSet& Racines, const QString& CodeCompte)
{
    if (!Racines.Active())
        return QString();
    for (int n = 6; n >= 2; --n) {
        // A short number skips the lengths it doesn't reach; left(n) would only return the whole
        // number again and repeat the same search.
        if (CodeCompte.size() < n)
            continue;
        if (Racines.Locate(QStringLiteral("RR_RAC"), Variant(CodeCompte.left(n)), TLocateOptions()))
            return Racines.FieldByName(QStringLiteral("RR_LIB"))->AsString();
    }
    return QString();
}

// Picks one of two reference tables according to the chart of accounts that applies, then searches
// it. Libelle is overwritten in every case, with an empty text when there is no table or no root,
// so callers must not pass a label they want to keep.
void LibelleRacineReference(const QString& CodeCompte, QString& Libelle)
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    TKWEMemTable* racines = NouveauPlanComptableApplicable() ? m->kbmMemTableRACINE_REFERENCE_NPC() : m->kbmMemTableRACINE_REFERENCE();
    Libelle = racines ? LibelleRacineDans(*racines, CodeCompte) : QString();
}

// Completes the "Compte" tab: creates the controls that don't exist yet, binds the entry-ban box
// and connects the handlers. The number, label, grouping and radical edits and FDataSourceCOMPTE
// must already exist. Values and most visibility rules come later, from AfficherOngletCompte.
void TFormModifCompte::ConstruireOngletCompte()
{
    QWidget* c = TabSheetCompte;
    TDataSource* source = FDataSourceCOMPTE.get();
    const auto bouton = [&](const QString& Nom, const QString& Texte, QWidget* Parent, const QRect& Zone) {
        auto* b = new QPushButton(Texte, Parent);
        b->setObjectName(Nom);
        b->setGeometry(Zone);
        return b;
    };
    const auto choix = [&](const QString& Nom, QWidget* Parent, const QRect& Zone) {
        auto* b = new QToolButton(Parent);
        b->setObjectName(Nom);
        b->setText(QStringLiteral("..."));
        b->setGeometry(Zone);
        return b;
    };
    // The radical's caption is the long one; its edit moves right of it.
    LabelRadical = findChild<QLabel*>(QStringLiteral("LabelRadical"));
    // The label has just been found by its object name, so it must carry that name before this
    // method runs. Its width follows the caption, which is why the edit is moved further right
    // below.
    LabelRadical->adjustSize();
    DBEditCPT_ASSIMILE->setGeometry(330, 68, 120, 24);
    BtnChoixRegroupement = choix(QStringLiteral("BtnChoixRegroupement"), c, QRect(214, 98, 28, 24));
    BtnGestionRegroupement = bouton(QStringLiteral("BtnGestionRegroupement"), QStringLiteral("Gestion..."), c, QRect(246, 98, 80, 24));
    LabelRegroupement = new QLabel(c);
    LabelRegroupement->setObjectName(QStringLiteral("LabelRegroupement"));
    LabelRegroupement->setGeometry(332, 100, 170, 22);
    BtnChoixCollectif = choix(QStringLiteral("BtnChoixCollectif"), c, QRect(274, 128, 28, 24));
    BtnAucunCollectif = bouton(QStringLiteral("BtnAucunCollectif"), QStringLiteral("&Aucun"), c, QRect(306, 128, 70, 24));
    // The letters are the values written to CPT_JNL_CENTR. "Aucun" has its own letter, "R", so
    // choosing no journal differs from an empty column, which ticks no button at all.
    DBRadioGroupJNL_CENTR = GroupeRadio(QStringLiteral("DBRadioGroupJNL_CENTR"), QStringLiteral("Journal de centralisation"), c,
                                        QRect(506, 4, 230, 98),
                                        {{QStringLiteral("Tous"), QStringLiteral("*")},
                                         {QStringLiteral("Aucun"), QStringLiteral("R")},
                                         {QStringLiteral("Achats"), QStringLiteral("A")},
                                         {QStringLiteral("Ventes"), QStringLiteral("V")},
                                         {QStringLiteral("Trésorerie"), QStringLiteral("T")},
                                         {QStringLiteral("Op. diverses"), QStringLiteral("O")}},
                                        2);
    DBRadioGroupLETTRABLE = GroupeRadio(QStringLiteral("DBRadioGroupLETTRABLE"), QStringLiteral("Lettrable"), c,
                                        QRect(506, 106, 230, 50),
                                        {{QStringLiteral("Oui"), QStringLiteral("O")}, {QStringLiteral("Non"), QStringLiteral("N")}}, 2);
    GroupBoxDevise = new QGroupBox(QStringLiteral("Devise"), c);
    GroupBoxDevise->setObjectName(QStringLiteral("GroupBoxDevise"));
    GroupBoxDevise->setGeometry(506, 160, 230, 56);
    EditCPT_MON = new QLineEdit(GroupBoxDevise);
    EditCPT_MON->setObjectName(QStringLiteral("EditCPT_MON"));
    EditCPT_MON->setReadOnly(true);
    EditCPT_MON->setGeometry(8, 24, 80, 24);
    BtnChoixDevise = choix(QStringLiteral("BtnChoixDevise"), GroupBoxDevise, QRect(92, 24, 28, 24));
    BtnAucuneDevise = bouton(QStringLiteral("BtnAucuneDevise"), QStringLiteral("&Aucun"), GroupBoxDevise, QRect(126, 24, 80, 24));
    GroupBoxPlanEch = new QGroupBox(QStringLiteral("Plan échéancier"), c);
    GroupBoxPlanEch->setObjectName(QStringLiteral("GroupBoxPlanEch"));
    GroupBoxPlanEch->setGeometry(506, 220, 230, 80);
    EditPEC_CODE = new QLineEdit(GroupBoxPlanEch);
    EditPEC_CODE->setObjectName(QStringLiteral("EditPEC_CODE"));
    EditPEC_CODE->setReadOnly(true);
    EditPEC_CODE->setGeometry(8, 22, 80, 24);
    BtnChoixPlanEch = choix(QStringLiteral("BtnChoixPlanEch"), GroupBoxPlanEch, QRect(92, 22, 28, 24));
    BtnAucunPlanEch = bouton(QStringLiteral("BtnAucunPlanEch"), QStringLiteral("A&ucun"), GroupBoxPlanEch, QRect(126, 22, 80, 24));
    LabelPlanEch = new QLabel(GroupBoxPlanEch);
    LabelPlanEch->setObjectName(QStringLiteral("LabelPlanEch"));
    LabelPlanEch->setGeometry(8, 50, 214, 22);
    DBCheckBoxInterdirSaisie = new TDBCheckBox(c);
    DBCheckBoxInterdirSaisie->setObjectName(QStringLiteral("DBCheckBoxInterdirSaisie"));
    DBCheckBoxInterdirSaisie->setText(QStringLiteral("Interdire la saisie sur ce compte"));
    DBCheckBoxInterdirSaisie->setGeometry(8, 258, 260, 22);
    DBCheckBoxDAS2 = new TDBCheckBox(c);
    DBCheckBoxDAS2->setObjectName(QStringLiteral("DBCheckBoxDAS2"));
    DBCheckBoxDAS2->setText(QStringLiteral("Compte pour la DAS2"));
    DBCheckBoxDAS2->setGeometry(8, 284, 170, 22);
    LabelAideDAS2 = new QLabel(QStringLiteral("(?)"), c);
    LabelAideDAS2->setObjectName(QStringLiteral("LabelAideDAS2"));
    LabelAideDAS2->setGeometry(180, 284, 24, 22);
    LabelAideDAS2->setToolTip(
        QStringLiteral("L'activation de ce compte pour la DAS2 permet de l'ajouter dans les fiches tiers. Cette fiche tiers pourra "
                       "être ajoutée dans l'ORI DAS2 et les coordonnées d'adresse et de SIRET reportées sur l'imprimé déclaratif "
                       "DAS2."));
    // An ordinary check box, not a data-aware one: AfficherPasDetailRAN loads it and its click
    // handler writes it, because the column isn't present in every dossier.
    CheckBoxPasDetailRAN = new QCheckBox(QStringLiteral("Ne pas conserver le détail RAN"), c);
    CheckBoxPasDetailRAN->setObjectName(QStringLiteral("CheckBoxPasDetailRAN"));
    CheckBoxPasDetailRAN->setGeometry(321, 284, 230, 22);
    CheckBoxPasDetailRAN->hide();
    ButtonAffectStock = bouton(QStringLiteral("ButtonAffectStock"), QStringLiteral("Affectation stock ..."), c, QRect(302, 69, 150, 24));
    ButtonAffectStock->hide();

    // This box can be bound once and for all here. The DAS2 box waits for AfficherOngletCompte,
    // which first makes sure the table has its column.
    DBCheckBoxInterdirSaisie->SetDataSource(source);
    DBCheckBoxInterdirSaisie->SetDataField(QStringLiteral("CPT_INTERDIT_SAISIE"));

    // Events.
    EditCompte->OnExit = [this] { SortieNumero(); };
    for (QWidget* w : {static_cast<QWidget*>(DBEditCPT_LIB), static_cast<QWidget*>(DBEditCPT_REGROUP_EC),
                       static_cast<QWidget*>(DBEditCPT_ASSIMILE)})
        w->installEventFilter(this);
    // Wraps a handler so that an Exception raised by a query ends in an error message. Qt doesn't
    // support exceptions leaving a slot through its event loop, so handlers that query the base go
    // through this wrapper.
    const auto protege = [](std::function<void()> Action) {
        return [Action = std::move(Action)] {
            try {
                Action();
            } catch (const Exception& e) {
                KweMessageDlg::Afficher(e.Message(), mtError, {mbOK});
            }
        };
    };
    for (QRadioButton* r : DBRadioGroupJNL_CENTR->findChildren<QRadioButton*>())
        connect(r, &QRadioButton::clicked, this, [this, r] {
            ModeEdition();
            FTableCOMPTE->FieldByName(QStringLiteral("CPT_JNL_CENTR"))->SetAsString(r->property("valeur").toString());
        });
    for (QRadioButton* r : DBRadioGroupLETTRABLE->findChildren<QRadioButton*>())
        connect(r, &QRadioButton::clicked, this, [this, r] {
            QString valeur = r->property("valeur").toString();
            TField* der = FTableCOMPTE->FindField(QStringLiteral("CPT_DER_LET"));
            // A filled CPT_DER_LET means that entries are already lettered, so "N" is refused. The
            // value is set back to "O" and the button ticked again, then the code goes on as if
            // "O" had been clicked.
            if (valeur == QStringLiteral("N") && der && !der->AsString().trimmed().isEmpty()) {
                KweMessageDlg::Afficher(QStringLiteral("Opération impossible : des écritures de ce compte sont lettrées !"), mtWarning,
                                        {mbOK});
                valeur = QStringLiteral("O");
                CocherGroupe(DBRadioGroupLETTRABLE, valeur);
            }
            // Clicking the button that is already chosen, or being sent back to "O" above, leaves
            // an "O" account out of edit mode because nothing differs.
            if (FTableCOMPTE->FieldByName(QStringLiteral("CPT_LETTRABLE"))->AsString() != valeur) {
                ModeEdition();
                FTableCOMPTE->FieldByName(QStringLiteral("CPT_LETTRABLE"))->SetAsString(valeur);
            }
            // The box against keeping the opening-balance detail exists only for letterable
            // accounts, so it has to follow each change of this choice.
            AfficherPasDetailRAN();
        });
    connect(BtnChoixCollectif, &QToolButton::clicked, this, protege([this] { ChoisirCollectif(); }));
    connect(BtnAucunCollectif, &QPushButton::clicked, this, [this] {
        ModeEdition();
        FTableCOMPTE->FieldByName(QStringLiteral("CPT_CPT_COL"))->SetAsString(QString());
    });
    connect(BtnChoixPlanEch, &QToolButton::clicked, this, protege([this] { ChoisirPlanEcheancier(); }));
    connect(BtnAucunPlanEch, &QPushButton::clicked, this, [this] {
        // Without a number there is no account to change, so the click stops before edit mode. The
        // currency button follows the same rule.
        if (EditCompte->text().isEmpty())
            return;
        ModeEdition();
        if (TField* f = FTableCOMPTE->FindField(QStringLiteral("CPT_PEC_CODE")))
            f->SetAsString(QString());
        EditPEC_CODE->clear();
        LabelPlanEch->clear();
    });
    connect(BtnChoixDevise, &QToolButton::clicked, this, protege([this] { ChoisirDevise(); }));
    connect(BtnAucuneDevise, &QPushButton::clicked, this, [this] {
        if (EditCompte->text().isEmpty())
            return;
        ModeEdition();
        if (TField* f = FTableCOMPTE->FindField(QStringLiteral("CPT_MON")))
            f->SetAsString(QString());
        EditCPT_MON->clear();
    });
    connect(BtnChoixRegroupement, &QToolButton::clicked, this, protege([this] { ChoisirRegroupement(); }));
    connect(BtnGestionRegroupement, &QPushButton::clicked, this, protege([this] { GererRegroupements(); }));
    connect(DBCheckBoxInterdirSaisie, &QCheckBox::clicked, this, protege([this] { CliquerInterdirSaisieDAS2(); }));
    // Both boxes share one handler, which looks at the state of the entry-ban box and not at which
    // of the two was clicked.
    connect(DBCheckBoxDAS2, &QCheckBox::clicked, this, protege([this] { CliquerInterdirSaisieDAS2(); }));
    connect(CheckBoxPasDetailRAN, &QCheckBox::clicked, this, [this](bool Coche) {
        ModeEdition();
        if (TField* f = FTableCOMPTE->FindField(QStringLiteral("CPT_LET_NON_RAN")))
            f->SetAsBoolean(Coche);
    });
    connect(ButtonAffectStock, &QPushButton::clicked, this, protege([this] { AfficherAffectationStock(); }));
}

// Called by SetTable: the columns that some dossiers lack are bound only when present.
void TFormModifCompte::AfficherOngletCompte()
{
    TKWETable& t = *FTableCOMPTE;
    const QString numero = EditCompte->text();
    // The empty DataField shows that the box isn't bound yet, so the binding is made once and not
    // again at each account shown.
    if (t.FindField(QStringLiteral("CPT_DAS2")) && DBCheckBoxDAS2->DataField().isEmpty()) {
        DBCheckBoxDAS2->SetDataSource(FDataSourceCOMPTE.get());
        DBCheckBoxDAS2->SetDataField(QStringLiteral("CPT_DAS2"));
    }
    const auto texte = [&](const char* Champ) { return TexteChamp(t, Champ); };
    CocherGroupe(DBRadioGroupJNL_CENTR, texte("CPT_JNL_CENTR"));
    CocherGroupe(DBRadioGroupLETTRABLE, texte("CPT_LETTRABLE"));
    EditCPT_MON->setText(texte("CPT_MON"));
    // Currency group: multi-currency dossiers only.
    GroupBoxDevise->setVisible(t.FindField(QStringLiteral("CPT_MON")) && BooleenDossierCompte(QStringLiteral("PAR_MULTI_DEVISE")));
    AfficherLibelleRegroupement();
    AfficherRadicalSubstitution();
    // Offered for numbers starting with 61, 62, 604 or 7069: "622600" qualifies, "606100" doesn't.
    // The dossier must also have the column and the PAR_DEPENSES_RECETTES option.
    const bool das2 = (numero.startsWith(QStringLiteral("61")) || numero.startsWith(QStringLiteral("62"))
                       || numero.startsWith(QStringLiteral("604")) || numero.startsWith(QStringLiteral("7069")))
                      && t.FindField(QStringLiteral("CPT_DAS2")) && BooleenDossierCompte(QStringLiteral("PAR_DEPENSES_RECETTES"));
    DBCheckBoxDAS2->setVisible(das2);
    LabelAideDAS2->setVisible(das2);
    // The stock button and the quantity label of stock accounts.
    bool stock = false;
    // Stock accounts are those from 31 to 38: "371000" is one, "301000" and "391000" aren't.
    for (const char* r : {"31", "32", "33", "34", "35", "36", "37", "38"})
        stock = stock || numero.startsWith(QString::fromLatin1(r));
    CompteStockEnCours = stock;
    ButtonAffectStock->setVisible(stock);
    // For a stock account the button goes to the bottom row of the tab; for the others it is
    // hidden and returned to the place it had when built.
    ButtonAffectStock->move(stock ? QPoint(280, 284) : QPoint(302, 69));
    // The label may not have been created, hence the test. Its text tells which rule applies to
    // the quantities: a single unit for stock, a free restriction otherwise.
    if (LabelUnites)
        LabelUnites->setText(stock ? QStringLiteral("Sélectionnez une seule unité par quantité")
                                   : QStringLiteral("Pour un usage restrictif sélectionnez des unités."));
    // With false the plan is only displayed. Showing an account must not alter it, so the clearing
    // is left to SortieNumero, which passes true.
    AfficherPlanEcheancier(false);
    // Has to come last: it reads the lettering choice ticked above and the visibility just given
    // to the DAS2 box, which decides where it is placed.
    AfficherPasDetailRAN();
}

// Shows the box only for a letterable account with a number that doesn't start with 6, 7, F or C:
// "467000" with lettering "O" has it, "607000" or a client doesn't. It reads the radio group and
// not the column, so the group must have been set first, and it can be called again whenever
// lettering or number changes.
void TFormModifCompte::AfficherPasDetailRAN()
{
    const QString code = FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
    bool visible = ValeurGroupe(DBRadioGroupLETTRABLE) == QStringLiteral("O") && !code.isEmpty();
    for (const char* d : {"6", "7", "F", "C"})
        visible = visible && !code.startsWith(QString::fromLatin1(d));
    CheckBoxPasDetailRAN->setVisible(visible);
    // A hidden box is left as it is; nothing is written to CPT_LET_NON_RAN when the account stops
    // qualifying.
    if (!visible)
        return;
    TField* f = FTableCOMPTE->FindField(QStringLiteral("CPT_LET_NON_RAN"));
    {
        const QSignalBlocker b(CheckBoxPasDetailRAN);
        CheckBoxPasDetailRAN->setChecked(f && f->AsBoolean());
    }
    // Next to the DAS2 box when that one is shown, at x = 321, and in its place otherwise.
    // isVisibleTo gives the right answer even while the tab isn't on screen.
    CheckBoxPasDetailRAN->move(DBCheckBoxDAS2->isVisibleTo(TabSheetCompte) ? 321 : DBCheckBoxDAS2->x(), DBCheckBoxDAS2->y());
}

// The substitute radical only makes sense for accounts of category "G". For the others, and for an
// empty number, the edit is emptied as well as hidden so that no earlier radical remains in it.
void TFormModifCompte::AfficherRadicalSubstitution()
{
    const bool visible = CategorieCompte(EditCompte->text()) == QLatin1Char('G') && !EditCompte->text().isEmpty();
    DBEditCPT_ASSIMILE->setVisible(visible);
    if (LabelRadical)
        LabelRadical->setVisible(visible);
    if (!visible)
        DBEditCPT_ASSIMILE->clear();
}

// Looks up the label of a payment plan in a list kept in memory, loaded on the first call and
// again whenever PlanEchACharger is set back to true. An empty or unknown code gives an empty
// label.
QString TFormModifCompte::LibellePlanEcheancier(const QString& Code)
{
    if (PlanEchACharger) {
        KbmMemTablePlanEch.clear();
        TKWEDataBase* c = DataModuleBDDCompta()->DatabaseC_COMPTA();
        if (c && c->Connected() && KWEBdd::ExisteTable(c, QStringLiteral("PLAN_ECHEANCIER"))) {
            auto q = KWEBdd::CreerRequete(c, QStringLiteral("SELECT PEC_CODE, PEC_LIB FROM PLAN_ECHEANCIER"));
            for (; !q->Eof(); q->Next())
                KbmMemTablePlanEch.insert(q->Fields()[0]->AsString(), q->Fields()[1]->AsString());
        }
        // Cleared even when the base is closed or has no such table: the list then stays empty and
        // the test isn't repeated at each account shown.
        PlanEchACharger = false;
    }
    return Code.trimmed().isEmpty() ? QString() : KbmMemTablePlanEch.value(Code);
}

// Shows the payment plan group for clients, suppliers and numbers starting with 401 or 411,
// provided the dossier manages due dates. Effacer tells whether an account that no longer
// qualifies also loses its plan.
void TFormModifCompte::AfficherPlanEcheancier(bool Effacer)
{
    const QString numero = EditCompte->text();
    const QChar categorie = CategorieCompte(numero);
    const bool visible = !numero.isEmpty()
                         && (categorie == QLatin1Char('C') || categorie == QLatin1Char('F') || numero.startsWith(QStringLiteral("401"))
                             || numero.startsWith(QStringLiteral("411")))
                         && GestionEcheances();
    GroupBoxPlanEch->setVisible(visible);
    TField* plan = FTableCOMPTE->FindField(QStringLiteral("CPT_PEC_CODE"));
    if (!visible && Effacer) {
        // Edit mode is entered only if there is a plan to remove. With Effacer, a number changed
        // from "411000" to "512000" empties CPT_PEC_CODE; an account that had no plan isn't marked
        // as modified.
        if (plan && !plan->AsString().isEmpty()) {
            ModeEdition();
            plan->SetAsString(QString());
        }
        LabelPlanEch->clear();
    }
    // Read after the possible clearing, so that the edit and the label show what the row now
    // holds.
    const QString code = plan ? plan->AsString() : QString();
    EditPEC_CODE->setText(code);
    LabelPlanEch->setText(LibellePlanEcheancier(code));
}

// Runs when the user leaves the number, in a fixed order: right to create, forced amounts,
// defaults of a new account, payment plan, then a full redisplay. Either of the first two checks
// can end it early, and nothing is then written to the row.
void TFormModifCompte::SortieNumero()
{
    const QString numero = EditCompte->text();
    // 1. The right to create accounts of the number's category.
    if (!FAutoriserCreationSansFct && !EditCompte->VerificationSecurite()) {
        // The flag and the button go together: AutoriserCompte records the refusal, and it is set
        // back to true only by a later exit that passes the check.
        AutoriserCompte = false;
        BitBtnOk->setEnabled(false);
        return;
    }
    AutoriserCompte = true;
    AutoriserBtnOk();
    // 2 and 3. A client or supplier with forced amounts keeps its number.
    if (!Creation() && !CodeCptEntre.isEmpty()) {
        // The category is taken from CodeCptEntre, not from the text just typed, because the
        // forced amounts are recorded under that number.
        const QChar c = CategorieCompte(CodeCptEntre);
        QString message;
        if (c == QLatin1Char('C') && ValeurDansTableDossier(QStringLiteral("CLT_MT_FORCE"), QStringLiteral("CMF_CPT"), CodeCptEntre))
            message = QStringLiteral("Le compte client a un (des) montant(s) forcé(s) de renseigné(s). \r\nPour modifier le compte, "
                                     "vous devez supprimer ces montants dans les prélèvements clients !");
        else if (c == QLatin1Char('F')
                 && ValeurDansTableDossier(QStringLiteral("FOURN_MT_FORCE"), QStringLiteral("FMF_CPT"), CodeCptEntre))
            message = QStringLiteral("Le compte fournisseur a un (des) montant(s) forcé(s) de renseigné(s). \r\nPour modifier le "
                                     "compte, vous devez supprimer ces montants dans les règlements fournisseurs !");
        if (!message.isEmpty()) {
            {
                // Restores the number without emitting its change signals, so handlers listening
                // to the edit don't treat it as a new entry.
                const QSignalBlocker b(EditCompte);
                EditCompte->setText(CodeCptEntre);
            }
            // The cursor is put back in the number before the message, and the return then skips
            // the defaults and the redisplay.
            EditCompte->setFocus();
            KweMessageDlg::Afficher(message, mtWarning, {mbOK});
            AfficherPasDetailRAN();
            return;
        }
    }
    // 4. The defaults of a new account.
    TKWETable& t = *FTableCOMPTE;
    if (Creation()) {
        // The number goes into the row before the defaults and the display steps, some of which
        // read CPT_CODE there rather than in the edit; AfficherPasDetailRAN is one.
        t.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(numero);
        AppliquerDefautsNouveauCompte();
        // Only a warning: the account can still be created outside the reference chart. The check
        // is made only when the firm has turned on CAB_CTRL_CPT.
        if (!numero.isEmpty() && BooleenCabinetCompta(QStringLiteral("CAB_CTRL_CPT")) && !EstComptePlanReference(numero, true))
            KweMessageDlg::Afficher(QStringLiteral("Le compte ne fait pas partie du plan de référence !"), mtWarning, {mbOK});
        const QChar c = CategorieCompte(numero);
        // A label already present is kept. Clients and suppliers are left out because their label
        // is proposed from the number when the cursor enters the label edit, in
        // FiltreOngletCompte.
        if (t.FieldByName(QStringLiteral("CPT_LIB"))->AsString().isEmpty() && c != QLatin1Char('C') && c != QLatin1Char('F')) {
            QString libelle;
            LibelleRacineReference(numero, libelle);
            t.FieldByName(QStringLiteral("CPT_LIB"))->SetAsString(libelle);
        }
    }
    // 5. The payment plan group.
    AfficherPlanEcheancier(true);
    // The account shown again, on its first tab when none is chosen.
    AfficherCompte(false);
    // A current index below zero is how QTabWidget says that no tab is selected.
    if (PageControlModifCpt->currentIndex() < 0)
        PageControlModifCpt->setCurrentWidget(TabSheetCompte);
    AfficherPasDetailRAN();
    // Asked again at the end, since the defaults and the redisplay may have changed what the OK
    // button depends on.
    AutoriserBtnOk();
}

// Lists the collective accounts that suit the current account and stores the chosen code in
// CPT_CPT_COL. The query takes the collectives except the bare "40" and "41"; the filter then
// narrows them by category.
void TFormModifCompte::ChoisirCollectif()
{
    const QString numero = EditCompte->text();
    if (numero.isEmpty())
        return;
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                  QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE WHERE (CPT_COL = True) AND (CPT_CODE <> \"40\") "
                                                 "AND (CPT_CODE <> \"41\") ORDER BY CPT_CODE"));
    const QChar categorie = CategorieCompte(numero);
    const QString code = FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
    // The lambda holds its own copies of the category and the code, since the query calls it for
    // each record while the list is open. It has to be set before filtering is turned on.
    q->SetOnFilterRecord([categorie, code](TDataSet& D, bool& Accepte) {
        const QString c = D.FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        if (categorie == QLatin1Char('C'))
            Accepte = c.left(3) == QStringLiteral("41 ");
        else if (categorie == QLatin1Char('F'))
            Accepte = c.left(3) == QStringLiteral("40 ");
        else {
            // For a general account the first word of the collective must begin the account's
            // code: "421 PERSONNEL" is offered for "421500" but not for "425000". Collectives of
            // clients ("41 ") and suppliers ("40 ") are left out.
            const QString mot = c.section(QLatin1Char(' '), 0, 0);
            Accepte = !c.startsWith(QStringLiteral("41 ")) && !c.startsWith(QStringLiteral("40 ")) && !mot.isEmpty()
                      && code.left(int(mot.size())) == mot;
        }
    });
    q->SetFiltered(true);
    TDataSource source;
    source.SetDataSet(q.get());
    TChoixEnreg choix;
    choix.DataSource = &source;
    choix.NomChamp = QStringLiteral("Collectif");
    // The Eof test covers a list the filter has emptied: even if the window is accepted, there is
    // no record to read.
    if (choix.Executer() && !q->Eof()) {
        ModeEdition();
        FTableCOMPTE->FieldByName(QStringLiteral("CPT_CPT_COL"))->SetAsString(q->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
    }
}

void TFormModifCompte::ChoisirPlanEcheancier()
{
    if (EditCompte->text().isEmpty())
        return;
    // Reads the plans straight from the base, not from the list kept by LibellePlanEcheancier,
    // because the selection window needs an open query to browse.
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseC_COMPTA(), QStringLiteral("SELECT PEC_CODE, PEC_LIB FROM PLAN_ECHEANCIER"));
    TDataSource source;
    source.SetDataSet(q.get());
    TChoixEnreg choix;
    choix.DataSource = &source;
    choix.NomChamp = QStringLiteral("Plan échéancier");
    if (choix.Executer() && !q->Eof()) {
        ModeEdition();
        const QString code = q->FieldByName(QStringLiteral("PEC_CODE"))->AsString();
        FTableCOMPTE->FieldByName(QStringLiteral("CPT_PEC_CODE"))->SetAsString(code);
        EditPEC_CODE->setText(code);
        // The label comes from the record just chosen, which avoids a second search.
        LabelPlanEch->setText(q->FieldByName(QStringLiteral("PEC_LIB"))->AsString());
    }
}

void TFormModifCompte::ChoisirDevise()
{
    if (EditCompte->text().isEmpty())
        return;
    // Currencies are read from the common base, by its alias, whereas the account being edited
    // belongs to the dossier base.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"), QStringLiteral("SELECT * FROM PARITES"));
    TDataSource source;
    source.SetDataSet(q.get());
    TChoixEnreg choix;
    choix.DataSource = &source;
    choix.NomChamp = QStringLiteral("Devise");
    if (choix.Executer() && !q->Eof()) {
        ModeEdition();
        const QString code = q->FieldByName(QStringLiteral("PARITES_CODE"))->AsString();
        FTableCOMPTE->FieldByName(QStringLiteral("CPT_MON"))->SetAsString(code);
        // EditCPT_MON isn't bound to the column, so it is filled by hand along with the field.
        EditCPT_MON->setText(code);
    }
}

// Stores the chosen grouping code in the row and shows its label at once from the same record.
// Unlike the other choices of this tab, it doesn't require a number first.
void TFormModifCompte::ChoisirRegroupement()
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), QStringLiteral("SELECT REG_CODE, REG_LIBELLE FROM REGROUPEMENT"));
    TDataSource source;
    source.SetDataSet(q.get());
    TChoixEnreg choix;
    choix.DataSource = &source;
    choix.NomChamp = QStringLiteral("Regroupement");
    if (choix.Executer() && !q->Eof()) {
        ModeEdition();
        FTableCOMPTE->FieldByName(QStringLiteral("CPT_REGROUP_EC"))->SetAsString(q->FieldByName(QStringLiteral("REG_CODE"))->AsString());
        LabelRegroupement->setText(q->FieldByName(QStringLiteral("REG_LIBELLE"))->AsString());
    }
}

void TFormModifCompte::GererRegroupements()
{
    TFormGestionRegroupementPC fenetre(this);
    fenetre.SetCodeAjout(QString());
    fenetre.ShowModal();
    // The window may have renamed or deleted the grouping of this account, so its label is read
    // again once it closes.
    AfficherLibelleRegroupement();
}

// Starts from the text of the edit and not from the row, so the label follows a code that was
// typed but not yet saved. An empty or unknown code just clears the label, without a message.
void TFormModifCompte::AfficherLibelleRegroupement()
{
    const QString code = DBEditCPT_REGROUP_EC->text().trimmed();
    QString libelle;
    if (!code.isEmpty()) {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                      QStringLiteral("SELECT REG_LIBELLE FROM REGROUPEMENT WHERE REG_CODE = :REG_CODE"), false);
        // The query was created unopened: the code is bound first and Open comes after.
        q->ParamByName(QStringLiteral("REG_CODE")).SetAsString(code);
        q->Open();
        if (!q->Eof())
            libelle = q->Fields()[0]->AsString();
    }
    LabelRegroupement->setText(libelle);
}

// Checks the substitute radical when its edit is left. An empty one is accepted, since the radical
// is optional; one that belongs to the reference chart goes on to ControlerRadicalAssimile;
// another is refused and the cursor comes back to it.
void TFormModifCompte::SortieRadical()
{
    const QString radical = DBEditCPT_ASSIMILE->text().trimmed();
    if (radical.isEmpty())
        return;
    if (EstComptePlanReference(radical, false)) {
        ControlerRadicalAssimile(true);
        return;
    }
    DBEditCPT_ASSIMILE->setFocus();
    // The exit may come from a click on a button that closes the form. Resetting the modal result
    // keeps the form open, so that the radical can be corrected.
    SetModalResult(mrNone);
    KweMessageDlg::Afficher(QStringLiteral("Le radical assimilé ne fait pas partie du plan de référence !"), mtWarning, {mbOK});
}

// Handles a click on either box. While the entry ban is ticked, the account loses its item label
// and its notes of type 1; the item tab is refreshed in all cases. Clicking the DAS2 box while the
// ban is ticked therefore goes through the same clearing.
void TFormModifCompte::CliquerInterdirSaisieDAS2()
{
    if (DBCheckBoxInterdirSaisie->isChecked()) {
        const QString code = FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
        // When the open table exposes the column, the label is emptied in the row being edited and
        // follows its save. Otherwise an UPDATE changes it in the base directly.
        if (TField* poste = FTableCOMPTE->FindField(QStringLiteral("CPT_POSTE_LIB"))) {
            ModeEdition();
            poste->SetAsString(QString());
        } else {
            auto q = KWEBdd::CreerRequete(base, QStringLiteral("UPDATE COMPTE SET CPT_POSTE_LIB = \"\" WHERE CPT_CODE = :CPT_CODE"), false);
            q->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(code);
            q->ExecSQL();
        }
        // Not every dossier has the notes table, hence the test. The delete is executed at once
        // and doesn't wait for the account to be saved.
        if (KWEBdd::ExisteTable(base, QStringLiteral("NOTES_COMPTE"))) {
            auto q = KWEBdd::CreerRequete(base, QStringLiteral("DELETE * FROM NOTES_COMPTE WHERE NC_TYP = 1 AND CPT_CODE = :CPT_CODE"), false);
            q->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(code);
            q->ExecSQL();
        }
        // Called after the delete, so the note is opened on what the base now holds.
        OuvrirNotePoste();
    }
    AfficherOngletPoste();
}

void TFormModifCompte::AfficherAffectationStock()
{
    TFormAffectationCompteStock fenetre(this);
    fenetre.AfficherFeuille(EditCompte->text());
}

// Label entry, grouping and radical keys and exits.
bool TFormModifCompte::FiltreOngletCompte(QObject* watched, QEvent* event)
{
    // Entering the label of a new client or supplier proposes the number without its first
    // character: "CATELIER" gives "ATELIER". A label already typed is kept, and false lets the
    // focus event continue normally.
    if (watched == DBEditCPT_LIB && event->type() == QEvent::FocusIn && Creation()) {
        const QChar c = CategorieCompte(EditCompte->text());
        if ((c == QLatin1Char('C') || c == QLatin1Char('F')) && DBEditCPT_LIB->text().trimmed().isEmpty())
            FTableCOMPTE->FieldByName(QStringLiteral("CPT_LIB"))->SetAsString(EditCompte->text().mid(1));
        return false;
    }
    const bool regroupement = watched == DBEditCPT_REGROUP_EC, radical = watched == DBEditCPT_ASSIMILE;
    if (!regroupement && !radical)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        // Backspace, Tab, arrows and most shortcuts carry no single printable character. They must
        // pass, or the edit could no longer be corrected or left by keyboard.
        if (t.size() != 1 || !t[0].isPrint())
            return false;
        const QChar ch = t[0];
        // Returning true swallows the key, so the radical accepts digits only.
        if (radical)
            return !ch.isDigit();
        if (ch == QLatin1Char(' ')) {
            // A space becomes an underscore: a new key event is sent to the same edit and the
            // original is swallowed. The new event comes through this filter too, where "_" is
            // allowed, so it isn't converted again.
            QKeyEvent souligne(QEvent::KeyPress, Qt::Key_Underscore, Qt::NoModifier, QStringLiteral("_"));
            QApplication::sendEvent(DBEditCPT_REGROUP_EC, &souligne);
            return true;
        }
        // Plain ranges rather than isLetter, which would also let accented letters through: "é" is
        // refused here, "e" passes.
        const bool passe = ch.isDigit() || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
                           || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || ch == QLatin1Char('_');
        return !passe;
    }
    if (event->type() == QEvent::FocusOut) {
        const auto raison = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a context menu isn't leaving the field. Without
        // this test the message box of SortieRadical, which takes the focus itself, could start
        // the check again.
        if (raison == Qt::ActiveWindowFocusReason || raison == Qt::PopupFocusReason)
            return false;
        // Leaving the grouping only refreshes its label, whereas leaving the radical can send the
        // cursor back. That is why the radical check alone is skipped while FRemiseControles is
        // set.
        if (regroupement)
            AfficherLibelleRegroupement();
        else if (!FRemiseControles)
            SortieRadical();
    }
    return false;
}
