// The analytic, budget and reminder tabs of the account form: the account's analytic management
// with its distribution key, its budget section, its next reminder level and threshold, and the
// deletion of the analytic rows of an account taken out of analytic management (run by the save).
#include "accounting/fenetres/comptes/F_ModifCompte.h"

#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "data/noyau/U_TransactionBase.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "environments/U_DroitsFonction.h"
#include "forms/F_Attente.h"
#include "forms/F_ChoixEnreg.h"
#include "forms/U_EditMonnaie_DB.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Takes the text from the platform's Exception when the dynamic_cast succeeds; other standard
// exceptions only offer what(), which is read here as UTF-8. The cast is needed because the
// handler that calls this catches std::exception.
QString MessageExceptionAna(const std::exception& e)
{
    if (const auto* k = dynamic_cast<const Exception*>(&e))
        return k->Message();
    return QString::fromUtf8(e.what());
}

}   // namespace

// The rows are reached through the account's entry lines with a sub-select, which every engine
// (the Jet stand-in, SQLite, MariaDB) runs alike; the number is bound.
void SupprimerAnalytiqueCompte(const QString& Numero)
{
    // The dossier goes first: if its delete throws, the web copy is left alone. The reverse
    // doesn't hold, since a web failure is only shown as a warning and the dossier rows stay
    // deleted.
    SupprimerAnalytiqueCompteDossier(Numero);
    SupprimerAnalytiqueCompteWeb(Numero);
}

// Runs the delete either inside a transaction block already open on the dossier base or inside one
// opened just for it, so it can be called from a larger save or on its own. Errors go up to the
// caller in both cases.
void SupprimerAnalytiqueCompteDossier(const QString& Numero)
{
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    const auto supprimer = [&] {
        // The last argument, false, leaves the query unexecuted so that the parameter can be bound
        // before ExecSQL.
        auto q = KWEBdd::CreerRequete(base,
                                      QStringLiteral("DELETE * FROM ANALYTIQUE WHERE LE_CODE IN (SELECT LE_CODE FROM LIGNE_ECRITURE "
                                                     "WHERE CPT_CODE = :CPT_CODE)"),
                                      false);
        q->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(Numero);
        q->ExecSQL();
    };
    // Inside the caller's block, its part of it.
    if (base->Moteur() && base->Moteur()->BlocTransactionnelActif()) {
        // No begin and no end here: the block belongs to the caller, and ending it would cut the
        // caller's work in two.
        supprimer();
        return;
    }
    base->DebutBlocTransactionnel(true);
    try {
        supprimer();
    } catch (...) {
        // The block is closed before the exception goes on, so the base isn't left with a block
        // that nobody will end.
        base->FinBlocTransactionnel();
        throw;
    }
    base->FinBlocTransactionnel();
}

void SupprimerAnalytiqueCompteWeb(const QString& Numero)
{
    // A dossier that isn't published on the web has no copy to align, so the MySQL connection is
    // never asked for.
    if (!DossierPublieWeb(true))
        return;
    try {
        TTransactionBase transaction(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA());
        ExecuterCopie(QStringLiteral("delete from analytique where le_code in (select le_code from ligne_ecriture where "
                                     "(cpt_code = :cpt_code))"),
                      [&](TParametresInstruction& p) { p(QStringLiteral("cpt_code")).SetAsString(Numero); });
        // Reached only if the delete raised nothing; an exception jumps over it to the handler
        // below.
        transaction.Valider();
    } catch (const std::exception& e) {
        // The error stops here. The caller sees a normal return and can't tell from it that the
        // web rows are still there; only the user is told.
        KweMessageDlg::Afficher(QStringLiteral("Erreur lors de la suppression de l'analytique du compte web !\r\n\r\n")
                                    + MessageExceptionAna(e),
                                mtWarning, {mbOK});
    }
}

// Creates the controls of both tabs and connects them, without showing any account data:
// AfficherOngletAnalytique and AfficherOngletRelance fill them from the row. TabSheetBudAna and
// TabSheetRelanceClient must exist beforehand, as they become the Qt parents that own these
// widgets.
void TFormModifCompte::ConstruireOngletsAnalytiqueRelance()
{
    QWidget* a = TabSheetBudAna;
    GroupBoxAnalytique = new QGroupBox(a);
    GroupBoxAnalytique->setObjectName(QStringLiteral("GroupBoxAnalytique"));
    GroupBoxAnalytique->setGeometry(8, 8, 420, 80);
    CheckBoxGestionAnalytique = new QCheckBox(QStringLiteral("Gestion analytique"), GroupBoxAnalytique);
    CheckBoxGestionAnalytique->setObjectName(QStringLiteral("CheckBoxGestionAnalytique"));
    CheckBoxGestionAnalytique->setGeometry(8, 4, 200, 22);
    (new QLabel(QStringLiteral("Clé de répartition"), GroupBoxAnalytique))->setGeometry(8, 40, 120, 22);
    EditCR_CODE = new QLineEdit(GroupBoxAnalytique);
    EditCR_CODE->setObjectName(QStringLiteral("EditCR_CODE"));
    // The key can't be typed. It comes from the row or from the list opened by ChoisirCode, so the
    // edit doesn't need a check of its own on exit.
    EditCR_CODE->setReadOnly(true);
    EditCR_CODE->setGeometry(130, 38, 110, 24);
    BtnChoixCle = new QToolButton(GroupBoxAnalytique);
    BtnChoixCle->setObjectName(QStringLiteral("BtnChoixCle"));
    BtnChoixCle->setText(QStringLiteral("..."));
    BtnChoixCle->setGeometry(244, 38, 28, 24);
    BtnAucuneCle = new QPushButton(QStringLiteral("&Aucune &clé"), GroupBoxAnalytique);
    BtnAucuneCle->setObjectName(QStringLiteral("BtnAucuneCle"));
    BtnAucuneCle->setGeometry(280, 38, 120, 24);
    GroupBoxBudget = new QGroupBox(QStringLiteral("Section budgétaire"), a);
    GroupBoxBudget->setObjectName(QStringLiteral("GroupBoxBudget"));
    GroupBoxBudget->setGeometry(8, 100, 420, 64);
    EditBS_CODE = new QLineEdit(GroupBoxBudget);
    EditBS_CODE->setObjectName(QStringLiteral("EditBS_CODE"));
    EditBS_CODE->setReadOnly(true);
    EditBS_CODE->setGeometry(8, 28, 232, 24);
    BtnChoixBudget = new QToolButton(GroupBoxBudget);
    BtnChoixBudget->setObjectName(QStringLiteral("BtnChoixBudget"));
    BtnChoixBudget->setText(QStringLiteral("..."));
    BtnChoixBudget->setGeometry(244, 28, 28, 24);
    BtnAucunBudget = new QPushButton(QStringLiteral("&Aucun &budget"), GroupBoxBudget);
    BtnAucunBudget->setObjectName(QStringLiteral("BtnAucunBudget"));
    BtnAucunBudget->setGeometry(280, 28, 120, 24);

    QWidget* r = TabSheetRelanceClient;
    (new QLabel(QStringLiteral("Prochain niveau de relances"), r))->setGeometry(8, 12, 200, 22);
    ComboBoxNiveauRelance = new QComboBox(r);
    ComboBoxNiveauRelance->setObjectName(QStringLiteral("ComboBoxNiveauRelance"));
    ComboBoxNiveauRelance->setEditable(true);
    // The list accepts typed text but doesn't add it as a new item, because an item's position is
    // what gets stored as the level.
    ComboBoxNiveauRelance->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxNiveauRelance->setGeometry(210, 10, 120, 24);
    for (int i = 1; i <= 9; ++i)
        ComboBoxNiveauRelance->addItem(QString::number(i));
    // The item's index plus one is the stored level: "1" to "9" sit at indexes 0 to 8, and this
    // last entry, at index 9, is stored as 10. Inserting or reordering items would change the
    // meaning of levels already saved.
    ComboBoxNiveauRelance->addItem(QStringLiteral("Sans relance"));
    // An editable list forwards its key and focus events to its line edit directly: both are
    // watched.
    ComboBoxNiveauRelance->installEventFilter(this);
    ComboBoxNiveauRelance->lineEdit()->installEventFilter(this);
    (new QLabel(QStringLiteral("Relances au dessus de "), r))->setGeometry(8, 46, 200, 22);
    DBEditSeuilRelance = new TDBEditMonnaie(r);
    DBEditSeuilRelance->setObjectName(QStringLiteral("DBEditSeuilRelance"));
    DBEditSeuilRelance->setGeometry(210, 44, 120, 24);

    // The signal is clicked, not toggled: setChecked doesn't emit clicked, so showing an account
    // can't start the removal question.
    connect(CheckBoxGestionAnalytique, &QCheckBox::clicked, this, [this] { CliquerGestionAnalytique(); });
    connect(BtnChoixCle, &QToolButton::clicked, this, [this] {
        ChoisirCode(QStringLiteral("CLE_REPARTITION"), QStringLiteral("CR_CODE"), EditCR_CODE, QStringLiteral("Clé de répartition"));
    });
    connect(BtnChoixBudget, &QToolButton::clicked, this, [this] {
        ChoisirCode(QStringLiteral("BUDGET_SECTION"), QStringLiteral("BS_CODE"), EditBS_CODE, QStringLiteral("Section budgétaire"));
    });
    // Builds the handler of a "none" button. The inner lambda copies the column name and the edit
    // pointer, because this factory and its arguments are gone by the time the button is clicked.
    const auto aucun = [this](const QString& Colonne, QLineEdit* Edit) {
        return [this, Colonne, Edit] {
            ModeEdition();
            // A dossier without the column still gets its edit emptied; there is just nothing to
            // store.
            if (TField* f = FTableCOMPTE->FindField(Colonne))
                f->SetAsString(QString());
            Edit->clear();
        };
    };
    connect(BtnAucuneCle, &QPushButton::clicked, this, aucun(QStringLiteral("CR_CODE"), EditCR_CODE));
    connect(BtnAucunBudget, &QPushButton::clicked, this, aucun(QStringLiteral("BS_CODE"), EditBS_CODE));
}

// Opens a selection list over a whole table of the dossier base and copies the chosen code into
// the account column of the same name. Colonne therefore has to exist both in Table and in the
// account table.
void TFormModifCompte::ChoisirCode(const QString& Table, const QString& Colonne, QLineEdit* Edit, const QString& Titre)
{
    try {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), QStringLiteral("SELECT * FROM %1").arg(Table));
        // Puts the cursor on the code already shown, before the list is attached to the query.
        q->Locate(Colonne, Variant(Edit->text().trimmed()), TLocateOptions());
        TDataSource source;
        source.SetDataSet(q.get());
        TChoixEnreg choix;
        choix.DataSource = &source;
        choix.NomChamp = Titre;
        choix.PremierEnreg = false;
        // On a cancel the account hasn't been put in edit mode yet, so neither the row nor the
        // edit changes.
        if (!choix.Executer())
            return;
        const QString code = q->FieldByName(Colonne)->AsString();
        ModeEdition();
        FTableCOMPTE->FieldByName(Colonne)->SetAsString(code);
        // These edits aren't data-aware, so the text must be written next to the field or the form
        // would go on showing the old code.
        Edit->setText(code);
    } catch (const Exception& e) {
        KweMessageDlg::Afficher(e.Message(), mtError, {mbOK});
    }
}

// The number the tabs follow: the number edit's text in creation, the row's number otherwise.
void TFormModifCompte::AfficherOngletAnalytique()
{
    TKWETable& t = *FTableCOMPTE;
    const bool creation = Creation();
    const QString numero = creation ? EditCompte->text().trimmed() : t.FieldByName(QStringLiteral("CPT_CODE"))->AsString().trimmed();
    const bool classe = !numero.isEmpty() && ClasseCompteAvecAnalytique(numero);
    // FindField gives null when the dossier lacks the column, hence the test on ana before each
    // use below.
    TField* ana = t.FindField(QStringLiteral("CPT_ANA"));
    if (DossierAvecAnalytique()) {
        GroupBoxAnalytique->setVisible(classe);
        if (classe && creation && ana && ana->AsString() != QStringLiteral("O"))
            ana->SetAsString(QStringLiteral("O"));
    } else
        GroupBoxAnalytique->setVisible(false);
    const QString saisi = EditCompte->text().trimmed();
    // Keeps the state as it was when the account was shown. CliquerGestionAnalytique compares
    // against it later, when CPT_ANA may already have changed, to know whether there can be
    // analytic entries to lose.
    AnalytiqueActive = !saisi.isEmpty() && ClasseCompteAvecAnalytique(saisi) && ana && ana->AsString() == QStringLiteral("O");
    GroupBoxBudget->setVisible(GestionBudget && AfficherBudget());
    // isVisibleTo tells whether the group would show once its tab does. isVisible would be false
    // as long as the tab itself is hidden, and the tab would then never appear for the budget
    // alone.
    Montrer(TabSheetBudAna, GroupBoxBudget->isVisibleTo(TabSheetBudAna) || (DossierAvecAnalytique() && classe));
    {
        const QSignalBlocker b(CheckBoxGestionAnalytique);
        CheckBoxGestionAnalytique->setChecked(ana && ana->AsString() == QStringLiteral("O"));
    }
    // Reads the check box, so it has to come after the box has been set from the row.
    ActiverCleRepartition();
    TField* cle = t.FindField(QStringLiteral("CR_CODE"));
    EditCR_CODE->setText(cle ? cle->AsString() : QString());
    TField* budget = t.FindField(QStringLiteral("BS_CODE"));
    EditBS_CODE->setText(budget ? budget->AsString() : QString());
}

// Both answers the question and applies it to the group. It takes the "CBGT" right, budget
// management and a number starting with 6 or 7: "606100" shows the section, "401000" or an empty
// number hides it.
bool TFormModifCompte::AfficherBudget()
{
    bool visible = AccesFonction(CodeCollaborateurEnCours(), QStringLiteral("CBGT"), CodeDossierEnCours());
    if (visible) {
        const QString numero = EditCompte->text().trimmed();
        visible = GestionBudget && (numero.startsWith(QLatin1Char('6')) || numero.startsWith(QLatin1Char('7')));
    }
    GroupBoxBudget->setVisible(visible);
    return visible;
}

void TFormModifCompte::ActiverCleRepartition()
{
    const bool coche = CheckBoxGestionAnalytique->isChecked();
    // The casts give the braced list a single element type; with three different pointer types the
    // loop wouldn't compile.
    for (QWidget* w : {static_cast<QWidget*>(EditCR_CODE), static_cast<QWidget*>(BtnChoixCle), static_cast<QWidget*>(BtnAucuneCle)})
        w->setEnabled(coche);
}

// Stores the tick in CPT_ANA as "O" or "N". Unticking an existing account asks first; the analytic
// rows themselves aren't deleted here but by the save.
void TFormModifCompte::CliquerGestionAnalytique()
{
    ActiverCleRepartition();
    ModeEdition();
    TField* ana = FTableCOMPTE->FindField(QStringLiteral("CPT_ANA"));
    if (!ana)
        return;
    if (CheckBoxGestionAnalytique->isChecked()) {
        ana->SetAsString(QStringLiteral("O"));
        return;
    }
    // The question is put only when there may be something to lose: a new account, or one that
    // wasn't under analytic management when shown, goes straight to "N".
    if (!Creation() && AnalytiqueActive
        && KweMessageDlg::Afficher(QStringLiteral("ATTENTION ! Vous venez de retirer un compte de la gestion analytique\r\n"
                                                  "Cette opération va supprimer toute la saisie analytique sur ce compte.\r\n"
                                                  "Voulez vous continuer ?"),
                                   mtInformation, mbYesNo)
               != mrYes) {
        // The account stays under analytic management.
        ana->SetAsString(QStringLiteral("O"));
        // The click has already unticked the box, so a refusal must tick it again and enable the
        // key controls that were disabled at the start of the method.
        const QSignalBlocker b(CheckBoxGestionAnalytique);
        CheckBoxGestionAnalytique->setChecked(true);
        ActiverCleRepartition();
        return;
    }
    ana->SetAsString(QStringLiteral("N"));
    EditCR_CODE->clear();
}

void TFormModifCompte::AfficherOngletRelance()
{
    const QString numero = EditCompte->text().trimmed();
    // The parameter table may be absent or closed. The pointer then stays null and the reminder
    // tab is hidden, as if the dossier didn't handle reminders.
    TField* rel = DataModuleBDDCompta()->TablePARAMETRE() && DataModuleBDDCompta()->TablePARAMETRE()->Active()
                      ? DataModuleBDDCompta()->TablePARAMETRE()->FindField(QStringLiteral("PAR_REL_DOSSIER"))
                      : nullptr;
    Montrer(TabSheetRelanceClient,
            !numero.isEmpty() && rel && rel->AsBoolean() && CategorieCompte(numero) == QLatin1Char('C'));
    TField* seuil = FTableCOMPTE->FindField(QStringLiteral("CPT_SEUIL_REL"));
    // Without the column the edit is detached from both source and field, so it doesn't stay bound
    // to a name the table doesn't have.
    DBEditSeuilRelance->SetDataSource(seuil ? FDataSourceCOMPTE.get() : nullptr);
    DBEditSeuilRelance->SetDataField(seuil ? QStringLiteral("CPT_SEUIL_REL") : QString());
    AfficherNiveauRelance();
}

// Turns the stored level into a list index by taking one off: 4 gives index 3, the item "4", and
// 10 gives index 9, "Sans relance". A missing column or a value outside 1 to 10 is shown as "1".
void TFormModifCompte::AfficherNiveauRelance()
{
    TField* f = FTableCOMPTE->FindField(QStringLiteral("CPT_NIV_REL"));
    const int niveau = f ? f->AsInteger() : 0;
    const QSignalBlocker b(ComboBoxNiveauRelance);
    ComboBoxNiveauRelance->setCurrentIndex(niveau >= 1 && niveau <= 10 ? niveau - 1 : 0);
}

// Checks the text left in the list and stores its position plus one. As a row holding 0 is
// displayed as "1", leaving the list on it finds position 0, sees that 0 differs from 1, and
// writes 1.
void TFormModifCompte::SortieNiveauRelance()
{
    TField* f = FTableCOMPTE->FindField(QStringLiteral("CPT_NIV_REL"));
    if (!f)
        return;
    const QString texte = ComboBoxNiveauRelance->currentText();
    // By default findText wants the exact text, case included: "sans relance" in lower case isn't
    // found and is refused below.
    const int position = ComboBoxNiveauRelance->findText(texte);
    // An unchanged level returns before ModeEdition, so merely passing through the list doesn't
    // mark the account as modified.
    if (position >= 0 && f->AsInteger() == position + 1)
        return;
    if (position < 0) {
        // A refused text never reaches the row: the list goes back to "1" and the method returns,
        // leaving CPT_NIV_REL with its old value.
        KweMessageDlg::Afficher(QStringLiteral("Niveau \"%1\" incorrect").arg(texte), mtWarning, {mbOK});
        const QSignalBlocker b(ComboBoxNiveauRelance);
        ComboBoxNiveauRelance->setCurrentIndex(0);
        ComboBoxNiveauRelance->setEditText(QStringLiteral("1"));
        return;
    }
    ModeEdition();
    f->SetAsInteger(position + 1);
    if (OngletVisible(TabSheetRelanceClient))
        PageControlModifCpt->setCurrentWidget(TabSheetRelanceClient);
}
