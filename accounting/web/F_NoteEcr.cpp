/*
 * Edits the note attached to an accounting entry or to a bank statement, and saves it both in the
 * dossier's TACHE table and in the online copy. AfficherFeuille is the way in: it looks for an
 * existing task, fills the controls, then either shows the window modally or saves at once. Both
 * paths lead to EnregistrerTache, the first through the OK button. TaCode carries the decision
 * between them: zero means a task to create, another value the task to update. For a statement,
 * saving also copies its unassigned lines and bank details online, and can hand the note to the
 * mail program.
 */
#include "accounting/web/F_NoteEcr.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "data/noyau/U_TransactionBase.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "core/U_KWEException.h"
#include "core/U_KWEMail.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/rtl/DateTime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString KBaseDossier = QStringLiteral("DB_D_COMPTA");

// A query on a logical base whose values are bound by name; opened by the caller.
std::unique_ptr<TKWEQuery> Requete(const QString& Base, const QString& Sql)
{
    // The last argument leaves the query closed, so that the parameters can be bound before Open.
    return KWEBdd::CreerRequete(Base, Sql, false);
}

// A date as the online copy reads it in a statement: its text "yyyy-mm-dd".
QString DateSQL(TDateTime D)
{
    // The month and day are padded to two digits: 5 March 2024 gives "2024-03-05".
    int a = 0, m = 0, j = 0;
    DecodeDate(D, a, m, j);
    return QDate(a, m, j).toString(QStringLiteral("yyyy-MM-dd"));
}

// Lets the window system breathe for Ms milliseconds.
void Patienter(int Ms)
{
    // Each turn handles pending events for up to 20 ms, then sleeps 5 ms so as not to keep the
    // processor busy. The deadline is tested between turns only, so the wait can run slightly past
    // Ms. Slots may run during the wait, since events are delivered from inside this loop.
    QDeadlineTimer fin(Ms);
    while (!fin.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

}

// The order matters: AfficherFeuille selects index 0 for a new entry note and index 7 for a new
// statement note. A subject inserted before the last one shifts that index, so add new ones at the
// end or adjust the call.
const QStringList& TFormNoteEcr::Sujets()
{
    static const QStringList sujets{QStringLiteral("Ecriture incorrecte"),
                                    QStringLiteral("Ecriture à supprimer"),
                                    QStringLiteral("Numéro de compte erroné"),
                                    QStringLiteral("Numéro de pièce incorrect ou manquant"),
                                    QStringLiteral("Débit à la place de crédit"),
                                    QStringLiteral("Crédit à la place de débit"),
                                    QStringLiteral("Plan comptable"),
                                    QStringLiteral("Lignes de relevés bancaires non affectés")};
    return sujets;
}

TFormNoteEcr::TFormNoteEcr(QWidget* parent) : TFicheBDD(parent), FTableTACHE(std::make_unique<TKWETable>())
{
    setObjectName(QStringLiteral("FormNoteEcr"));
    SetCaption(QStringLiteral("Notes concernant l'écriture"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(480, 360);

    FPanel = new QFrame(this);
    FPanel->setObjectName(QStringLiteral("Panel"));
    auto* labelSujet = new QLabel(QStringLiteral("Sujet"), FPanel);
    labelSujet->setObjectName(QStringLiteral("LabelSujet"));
    ComboBoxSujet = new QComboBox(FPanel);
    ComboBoxSujet->setObjectName(QStringLiteral("ComboBoxSujet"));
    // The list only offers suggestions: the user may type another subject, and NoInsert keeps that
    // text from being added to the list.
    ComboBoxSujet->setEditable(true);
    ComboBoxSujet->setInsertPolicy(QComboBox::NoInsert);
    // The limit also cuts text set by the program. The longest generated subject stays well below
    // it: with a count of 12, "12 lignes de relevés bancaires non affectées" takes 44 characters.
    ComboBoxSujet->lineEdit()->setMaxLength(64);
    auto* labelNote = new QLabel(QStringLiteral("Note"), FPanel);
    labelNote->setObjectName(QStringLiteral("LabelNote"));
    MemoNote = new QPlainTextEdit(FPanel);
    MemoNote->setObjectName(QStringLiteral("MemoNote"));
    MemoNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the note for the next control instead of inserting a tab character in the text.
    MemoNote->setTabChangesFocus(true);
    CheckBoxTerminee = new QCheckBox(QStringLiteral("Le client a indiqué qu'il avait constaté et éventuellement corrigé"), FPanel);
    CheckBoxTerminee->setObjectName(QStringLiteral("CheckBoxTerminee"));
    // Stays hidden until AfficherFeuille finds an existing task for an entry; a new note has
    // nothing the client could have answered.
    CheckBoxTerminee->setVisible(false);
    CheckBoxEnvoiMail = new QCheckBox(QStringLiteral("Envoi par e-mail au client"), FPanel);
    CheckBoxEnvoiMail->setObjectName(QStringLiteral("CheckBoxEnvoiMail"));
    auto* lp = new QVBoxLayout(FPanel);
    for (QWidget* w : std::initializer_list<QWidget*>{labelSujet, ComboBoxSujet, labelNote, MemoNote, CheckBoxTerminee, CheckBoxEnvoiMail})
        lp->addWidget(w);

    BitBtnOk = new QPushButton(QStringLiteral("&OK"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    // Unlike the cancel button, OK gets no modal result here: its click must save first, and
    // BitBtnOkClick sets mrOk only once that has succeeded.
    BitBtnOk->setDefault(true);
    BitBtnAnnuler = new QPushButton(QStringLiteral("&Annuler"), this);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    SetButtonModalResult(BitBtnAnnuler, mrCancel);
    SetButtonCancel(BitBtnAnnuler);
    auto* lb = new QHBoxLayout;
    lb->addStretch();
    lb->addWidget(BitBtnOk);
    lb->addWidget(BitBtnAnnuler);
    auto* l = new QVBoxLayout(this);
    l->addWidget(FPanel, 1);
    l->addLayout(lb);
    setTabOrder(ComboBoxSujet, MemoNote);

    // Loaded: the dossier's tasks, opened by AfficherFeuille.
    TKWETable& t = *FTableTACHE;
    t.SetName(QStringLiteral("TableTACHE"));
    t.SetDatabaseName(KBaseDossier);
    t.SetTableName(QStringLiteral("TACHE"));
    t.SetIndexName(QStringLiteral("PrimaryKey"));
    t.SetModeChargement(mcComplet);
    FDataSourceTACHE.SetDataSet(&t);

    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    // The toggled signal also fires when the program changes the box. FMajMail tells the two
    // apart, so that only a change by the user is written to the settings.
    connect(CheckBoxEnvoiMail, &QCheckBox::toggled, this, [this] {
        if (!FMajMail)
            CheckBoxEnvoiMailClick();
    });

    // Subtracting the centre of the window from that of the free screen area gives the top left
    // corner: on an area of 1920 by 1040 at the origin, (959, 519) - (239, 179) puts the 480 by
    // 360 window at (720, 340).
    if (QScreen* ecran = QGuiApplication::primaryScreen())
        move(ecran->availableGeometry().center() - rect().center());
}

TFormNoteEcr::~TFormNoteEcr()
{
    // The data source lets go of the table before the table is closed.
    FDataSourceTACHE.SetDataSet(nullptr);
    FTableTACHE->Close();
}

// Prepares the note for one entry or one statement. With Afficher, the window is shown and the
// result is true only if the user confirmed and the save succeeded. Without it, the note is saved
// straight away with no window: the result is then false even on success, and an error reaches the
// caller as an exception, since the catch is in BitBtnOkClick.
bool TFormNoteEcr::AfficherFeuille(const QString& Titre, int Ecr_Code, int Bqe_Code, TSurValiderTache PSurValiderTache,
                                   bool Afficher)
{
    CodeEcr = Ecr_Code;
    CodeKweBanque = Bqe_Code;
    SurValiderTache = std::move(PSurValiderTache);
    SetCaption(Titre);
    FMajMail = true;
    // Hidden at each call because the same window can serve several notes; PreparerEnvoiMail shows
    // it again for a statement note that is displayed.
    CheckBoxEnvoiMail->setVisible(false);
    FMajMail = false;
    ComboBoxSujet->clear();
    ComboBoxSujet->addItems(Sujets());

    TKWETable& t = *FTableTACHE;
    // A table left open by an earlier call is refreshed, so that the search and the fields read
    // below work on current rows.
    if (t.Active())
        KWEBdd::RafraichirTables({&t});
    else
        t.Open();

    // From here on, zero stands for a note that does not exist yet; EnregistrerTache relies on the
    // same convention.
    TaCode = TrouverTache();
    if (TaCode == 0) {
        CheckBoxTerminee->setVisible(false);
        CheckBoxTerminee->setChecked(false);
        if (EstNoteEcriture()) {
            ComboBoxSujet->setCurrentIndex(0);
            MemoNote->clear();
        } else {
            // EnregistrerTache writes both codes into a new row, so a statement task is stored
            // with ECR_CODE 0.
            CodeEcr = 0;
            ComboBoxSujet->setCurrentIndex(7);
            if (Afficher) {
                // The displayed subject replaces the general wording just selected with one that
                // gives the number of lines, such as "3 lignes de relevés bancaires non
                // affectées".
                ComboBoxSujet->setEditText(
                    QStringLiteral("%1 lignes de relevés bancaires non affectées").arg(CompterLignesNonAffectees()));
                PreparerEnvoiMail();
            }
            MemoNote->setPlainText(DecrireReleve());
        }
    } else {
        // Besides checking that the task exists, this puts the table on its row: the fields read
        // below and the later edit in EnregistrerTache both act on the current row.
        if (!t.Locate(QStringLiteral("TA_CODE"), Variant(TaCode), 0))
            throw EGestion(QStringLiteral("Tache %1 introuvable !").arg(TaCode));
        CheckBoxTerminee->setVisible(EstNoteEcriture());
        if (EstNoteEcriture()) {
            ComboBoxSujet->setEditText(t.FieldByName(QStringLiteral("TA_SUJET"))->AsString());
            CheckBoxTerminee->setChecked(t.FieldByName(QStringLiteral("TA_TERMINE"))->AsBoolean());
        } else {
            CheckBoxTerminee->setChecked(false);
            if (Afficher) {
                // For a statement the stored subject is not shown: the number of unassigned lines
                // may have changed since, so the text is built again from a new count. The note
                // itself is taken from the stored task.
                ComboBoxSujet->setEditText(
                    QStringLiteral("%1 lignes de relevés bancaires non affectées").arg(CompterLignesNonAffectees()));
                PreparerEnvoiMail();
            }
        }
        MemoNote->setPlainText(t.FieldByName(QStringLiteral("TA_NOTE"))->AsString());
    }

    if (Afficher) {
        // Taken after the controls are filled, as the reference DoCloseQuery compares with. Taken
        // earlier, the program's own filling would pass for a change by the user.
        FSujetAffiche = ComboBoxSujet->currentText();
        FNoteAffichee = MemoNote->toPlainText();
        return ShowModal() == mrOk;
    }
    EnregistrerTache();
    return false;
}

// Asks for confirmation before dropping typed text. The tests run from left to right, so the
// question appears only if the window closes without mrOk and the subject or the note differs from
// what was first shown. The check boxes are not part of the comparison. Any answer other than yes
// keeps the window open.
bool TFormNoteEcr::DoCloseQuery()
{
    if (ModalResult() != mrOk
        && (ComboBoxSujet->currentText() != FSujetAffiche || MemoNote->toPlainText() != FNoteAffichee)
        && KweMessageDlg::Afficher(QStringLiteral("Voulez-vous quitter sans enregistrer les modifications ?"), mtConfirmation,
                                   mbYesNo) != mrYes)
        return false;
    return TFicheBDD::DoCloseQuery();
}

// Searches by entry code or by statement code depending on the kind of note. With both codes at
// zero there is nothing to search for, and the early return keeps a task stored with a zero code
// from being matched.
int TFormNoteEcr::TrouverTache() const
{
    if (CodeEcr == 0 && CodeKweBanque == 0)
        return 0;
    return EstNoteEcriture()
               ? KWEBdd::RecupererValeurChampInteger(KBaseDossier, QStringLiteral("TACHE"), QStringLiteral("ECR_CODE"), CodeEcr,
                                                     QStringLiteral("TA_CODE"))
               : KWEBdd::RecupererValeurChampInteger(KBaseDossier, QStringLiteral("TACHE"), QStringLiteral("KWE_CODE"),
                                                     CodeKweBanque, QStringLiteral("TA_CODE"));
}

// The query has no filter on CodeKweBanque: the number covers the rows TMP_KWE holds at that
// moment. It serves only for the subject, while the lines sent online are read from
// KWE_BANQUE_LIGNE.
int TFormNoteEcr::CompterLignesNonAffectees() const
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"),
                                  QStringLiteral("SELECT COUNT(*) AS NB FROM TMP_KWE WHERE (TMP_CPT = '' OR TMP_CPT = NULL) "
                                                 "AND TMP_NATM = \"O\" "));
    return q->FieldByName(QStringLiteral("NB"))->AsInteger();
}

// Sets the mail box from the saved preference, or clears and disables it when the dossier has no
// address. FMajMail must be raised before the first setChecked and lowered after the last:
// otherwise a dossier without an address would have its preference overwritten with false merely
// by opening the window.
void TFormNoteEcr::PreparerEnvoiMail()
{
    FMajMail = true;
    if (!EmailDossierEnCours().trimmed().isEmpty()) {
        CheckBoxEnvoiMail->setEnabled(true);
        CheckBoxEnvoiMail->setChecked(
            DataModuleBDDCompta()->TablePARAMETRE()->FieldByName(QStringLiteral("PAR_MAIL_KWE_BANQUE"))->AsBoolean());
    } else {
        CheckBoxEnvoiMail->setChecked(false);
        CheckBoxEnvoiMail->setEnabled(false);
    }
    CheckBoxEnvoiMail->setVisible(true);
    FMajMail = false;
}

// Picks the most readable name for a bank account of the current dossier: BQE_DOM, else BQE_LIB,
// else the three codes. A field holding only spaces counts as empty. With codes A, B and C and no
// matching row, the result is "A B C".
QString LibelleBanque(const QString& Etab, const QString& Guichet, const QString& Compte)
{
    auto q = Requete(QStringLiteral("DB_C_COMMUN"),
                     QStringLiteral("SELECT BQE_DOM, BQE_LIB FROM BANQUE WHERE ((BQE_ETAB = :BQE_ETAB) AND (BQE_GUICHET = :BQE_GUICHET) "
                                    "AND (BQE_CPT = :BQE_CPT) AND (CAB_CODE = :CAB_CODE) AND (DOS_CODE = :DOS_CODE))"));
    q->ParamByName(QStringLiteral("BQE_ETAB")).SetAsString(Etab);
    q->ParamByName(QStringLiteral("BQE_GUICHET")).SetAsString(Guichet);
    q->ParamByName(QStringLiteral("BQE_CPT")).SetAsString(Compte);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinetEnCours());
    q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossierEnCours());
    q->Open();
    if (!q->Eof()) {
        const QString dom = q->FieldByName(QStringLiteral("BQE_DOM"))->AsString().trimmed();
        if (!dom.isEmpty())
            return dom;
        const QString lib = q->FieldByName(QStringLiteral("BQE_LIB"))->AsString().trimmed();
        if (!lib.isEmpty())
            return lib;
    }
    return QStringLiteral("%1 %2 %3").arg(Etab, Guichet, Compte);
}

QString TFormNoteEcr::DecrireReleve() const
{
    auto q = Requete(QStringLiteral("DB_C_COMPTA"),
                     QStringLiteral("SELECT KWE_BQBAN, KWE_BQGUI, KWE_BQCPT, KWE_JNL, KWE_PERD, KWE_PERF FROM KWE_BANQUE "
                                    "WHERE (KWE_CODE = :KWE_CODE)"));
    q->ParamByName(QStringLiteral("KWE_CODE")).SetAsInteger(CodeKweBanque);
    q->Open();
    auto texte = [&](const char* Champ) { return q->FieldByName(QString::fromLatin1(Champ))->AsString(); };
    // The values are passed in a single arg call, so a percent sign followed by a digit inside a
    // bank name is not taken for a placeholder.
    return QStringLiteral("%1, relevé du %2 au %3 sur journal %4.")
        .arg(LibelleBanque(texte("KWE_BQBAN"), texte("KWE_BQGUI"), texte("KWE_BQCPT")), texte("KWE_PERD"), texte("KWE_PERF"),
             texte("KWE_JNL"));
}

// Replaces the online lines of this statement with those that still have no account. Deleting
// before inserting lets the same statement be saved repeatedly without duplicate lines. When no
// line qualifies, the method returns before opening the transaction.
void TFormNoteEcr::CopierLignesNonAffectees()
{
    // An account may be missing as an empty string or as NULL, and the two need separate tests in
    // SQL.
    auto lignes = Requete(KBaseDossier,
                          QStringLiteral("SELECT KWE_LI_CODE, KWE_LI_LIB, KWE_LI_DAT, KWE_LI_LIBCPLT, KWE_LI_CRE, KWE_LI_DEB, KWE_LI_PIE, "
                                         "KWE_LI_NOTE, KWE_LI_OPE, KWE_LI_GED FROM KWE_BANQUE_LIGNE WHERE KWE_CODE = :KWE_CODE "
                                         "AND (KWE_LI_CPT = '' OR KWE_LI_CPT IS NULL) AND KWE_LI_NATM = \"O\""));
    lignes->ParamByName(QStringLiteral("KWE_CODE")).SetAsInteger(CodeKweBanque);
    lignes->Open();
    if (lignes->Eof())
        return;
    // Opened before the delete and validated after the last insert, so that the old lines and the
    // new ones are exchanged as one unit.
    TTransactionBase transaction(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA());
    ExecuterCopie(QStringLiteral("delete from kwe_banque_info where kwe_code = :kwe_code"),
                  [&](TParametresInstruction& p) { p(QStringLiteral("kwe_code")).SetAsInteger(CodeKweBanque); });
    for (; !lignes->Eof(); lignes->Next()) {
        auto champ = [&](const char* Nom) { return lignes->FieldByName(QString::fromLatin1(Nom)); };
        ExecuterCopie(QStringLiteral("insert into kwe_banque_info (kwe_lib, kwe_libcplt, kwe_date, kwe_piece, kwe_li_code, kwe_code, "
                                     "kwe_cre, kwe_deb, kwe_note, kwe_li_ope, kwe_li_ged) values(:kwe_lib, :kwe_libcplt, :kwe_date, "
                                     ":kwe_piece, :kwe_li_code, :kwe_code, :kwe_cre, :kwe_deb, :kwe_note, :kwe_li_ope, :kwe_li_ged)"),
                      [&](TParametresInstruction& p) {
                          p(QStringLiteral("kwe_lib")).SetAsString(champ("KWE_LI_LIB")->AsString());
                          p(QStringLiteral("kwe_libcplt")).SetAsString(champ("KWE_LI_LIBCPLT")->AsString());
                          // Sent as text through DateSQL, the form in which the online copy reads
                          // a date.
                          p(QStringLiteral("kwe_date")).SetAsString(DateSQL(champ("KWE_LI_DAT")->AsDateTime()));
                          p(QStringLiteral("kwe_piece")).SetAsString(champ("KWE_LI_PIE")->AsString());
                          p(QStringLiteral("kwe_li_code")).SetAsInteger(champ("KWE_LI_CODE")->AsInteger());
                          p(QStringLiteral("kwe_code")).SetAsInteger(CodeKweBanque);
                          p(QStringLiteral("kwe_cre")).SetAsCurrency(champ("KWE_LI_CRE")->AsCurrency());
                          p(QStringLiteral("kwe_deb")).SetAsCurrency(champ("KWE_LI_DEB")->AsCurrency());
                          p(QStringLiteral("kwe_note")).SetAsString(champ("KWE_LI_NOTE")->AsString());
                          p(QStringLiteral("kwe_li_ope")).SetAsString(champ("KWE_LI_OPE")->AsString());
                          p(QStringLiteral("kwe_li_ged")).SetAsString(champ("KWE_LI_GED")->AsString());
                      });
    }
    transaction.Valider();
}

// Replaces the online bank details of the statement, deleting first for the same reason as the
// lines. It goes on only if the statement is found exactly once.
void TFormNoteEcr::CopierCoordonneesReleve()
{
    auto releve = Requete(QStringLiteral("DB_C_COMPTA"),
                          QStringLiteral("SELECT KWE_CODE, KWE_BQBAN, KWE_BQGUI , KWE_IBAN, KWE_SWIFT, KWE_BQCPT, KWE_BQRIB FROM KWE_BANQUE "
                                         "WHERE KWE_CODE = :KWE_CODE "));
    releve->ParamByName(QStringLiteral("KWE_CODE")).SetAsInteger(CodeKweBanque);
    releve->Open();
    if (releve->RecordCount() != 1)
        return;
    // A transaction of its own: the lines have already been validated by then, so a failure here
    // does not undo them.
    TTransactionBase transaction(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA());
    ExecuterCopie(QStringLiteral("delete from kwe_banque_releve where kwe_code = :kwe_code"),
                  [&](TParametresInstruction& p) { p(QStringLiteral("kwe_code")).SetAsInteger(CodeKweBanque); });
    auto texte = [&](const char* Nom) { return releve->FieldByName(QString::fromLatin1(Nom))->AsString(); };
    ExecuterCopie(QStringLiteral("insert into kwe_banque_releve (kwe_code, bqr_etab, bqr_guichet, bqr_iban, bqr_swift, bqr_cpt, bqr_rib ) "
                                 "values(:kwe_code, :bqr_etab, :bqr_guichet, :bqr_iban, :bqr_swift, :bqr_cpt, :bqr_rib)"),
                  [&](TParametresInstruction& p) {
                      p(QStringLiteral("kwe_code")).SetAsInteger(CodeKweBanque);
                      p(QStringLiteral("bqr_etab")).SetAsString(texte("KWE_BQBAN"));
                      p(QStringLiteral("bqr_guichet")).SetAsString(texte("KWE_BQGUI"));
                      p(QStringLiteral("bqr_iban")).SetAsString(texte("KWE_IBAN"));
                      p(QStringLiteral("bqr_swift")).SetAsString(texte("KWE_SWIFT"));
                      p(QStringLiteral("bqr_cpt")).SetAsString(texte("KWE_BQCPT"));
                      p(QStringLiteral("bqr_rib")).SetAsString(texte("KWE_BQRIB"));
                  });
    transaction.Valider();
}

// Runs the caller's callback, then the online copies of a statement, then the task in the dossier
// and online, and last the mail. An exception at one step prevents those that follow, so the mail
// is not offered before the task has been saved on both sides.
void TFormNoteEcr::EnregistrerTache()
{
    // The callback is optional. It runs before anything is written here, so an exception from it
    // stops the save with no task touched.
    if (SurValiderTache)
        SurValiderTache();
    if (!EstNoteEcriture()) {
        CopierLignesNonAffectees();
        CopierCoordonneesReleve();
    }

    TKWETable& t = *FTableTACHE;
    const QString sujet = ComboBoxSujet->currentText();
    const QString note = MemoNote->toPlainText();
    if (TaCode != 0) {
        // Edits the current row, the one AfficherFeuille located.
        KWEBdd::EditerEnreg(t);
        t.FieldByName(QStringLiteral("TA_SUJET"))->SetAsString(sujet);
        t.FieldByName(QStringLiteral("TA_NOTE"))->SetAsString(note);
        // The question comes up only if the box is checked. Yes clears it, so the task is saved as
        // unfinished on both sides; no keeps it finished.
        if (CheckBoxTerminee->isChecked()
            && KweMessageDlg::Afficher(QStringLiteral("Voulez-vous que le client soit informé à nouveau de votre remarque ?"),
                                       mtWarning, mbYesNo)
                   == mrYes) {
            CheckBoxTerminee->setChecked(false);
            // Gives the window time to show the box cleared before the save goes on.
            Patienter(200);
        }
        // Read after the question, and once, so that the local row and the online one receive the
        // same state.
        const bool termine = CheckBoxTerminee->isChecked();
        t.FieldByName(QStringLiteral("TA_TERMINE"))->SetAsBoolean(termine);
        t.Post();
        // Only the online task this note created: its code, and its entry or statement.
        const bool ecriture = EstNoteEcriture();
        // A column name cannot be bound as a parameter, so it is put into the text, chosen between
        // two fixed names; the user's subject and note are bound as values.
        ExecuterCopie(QStringLiteral("update tache set ta_sujet = :ta_sujet, ta_note = :ta_note, ta_termine = :ta_termine "
                                     "where (ta_code = :ta_code) and (%1 = :code_note)")
                          .arg(ecriture ? QStringLiteral("ecr_code") : QStringLiteral("kwe_code")),
                      [&](TParametresInstruction& p) {
                          p(QStringLiteral("ta_sujet")).SetAsString(sujet);
                          p(QStringLiteral("ta_note")).SetAsString(note);
                          p(QStringLiteral("ta_termine")).SetAsInteger(termine ? 1 : 0);
                          p(QStringLiteral("ta_code")).SetAsInteger(TaCode);
                          p(QStringLiteral("code_note")).SetAsInteger(ecriture ? CodeEcr : CodeKweBanque);
                      });
    } else {
        // Read once, so both rows carry the same creation date even if midnight passes during the
        // save.
        const TDateTime aujourdhui = Date();
        KWEBdd::AjouterEnreg(t, 0);
        t.FieldByName(QStringLiteral("TA_DATE_CREATION"))->SetAsDateTime(aujourdhui);
        t.FieldByName(QStringLiteral("TA_SUJET"))->SetAsString(sujet);
        t.FieldByName(QStringLiteral("TA_NOTE"))->SetAsString(note);
        t.FieldByName(QStringLiteral("TA_TERMINE"))->SetAsBoolean(false);
        t.FieldByName(QStringLiteral("TA_AVANCEMENT"))->SetAsInteger(0);
        t.FieldByName(QStringLiteral("TA_CATEGORIE"))->SetAsString(QStringLiteral("Client"));
        t.FieldByName(QStringLiteral("ECR_CODE"))->SetAsInteger(CodeEcr);
        t.FieldByName(QStringLiteral("KWE_CODE"))->SetAsInteger(CodeKweBanque);
        t.Post();
        // Read after Post, this is the code of the new local row, which the renumbering below
        // needs in order to find it.
        const int local = t.FieldByName(QStringLiteral("TA_CODE"))->AsInteger();
        // The online copy gives the task its code (the counter other online tasks take theirs
        // from); the local row records it.
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                      QStringLiteral("insert into tache (ta_date_creation, ta_sujet, ta_note, ta_termine, ecr_code, "
                                                     "ta_categorie, kwe_code) values(:ta_date_creation, :ta_sujet, :ta_note, "
                                                     ":ta_termine, :ecr_code, :ta_categorie, :kwe_code)"),
                                      false);
        q->ParamByName(QStringLiteral("ta_date_creation")).SetAsString(DateSQL(aujourdhui));
        q->ParamByName(QStringLiteral("ta_sujet")).SetAsString(sujet);
        q->ParamByName(QStringLiteral("ta_note")).SetAsString(note);
        q->ParamByName(QStringLiteral("ta_termine")).SetAsInteger(0);
        q->ParamByName(QStringLiteral("ecr_code")).SetAsInteger(CodeEcr);
        q->ParamByName(QStringLiteral("ta_categorie")).SetAsString(QStringLiteral("Client"));
        q->ParamByName(QStringLiteral("kwe_code")).SetAsInteger(CodeKweBanque);
        // Returns the code given to the inserted row. Zero or less means none was given, and
        // without it the local row could not be matched with the online one.
        const int code = q->ExecSQLInsert(true);
        if (code <= 0)
            throw EGestion(QStringLiteral("La tâche n'a pas reçu de code de la copie en ligne !"));
        // If the local row got 12 and the online one 57, the local row is changed to 57, so that
        // later updates, which go by TaCode, reach both. Equal codes need no change.
        if (code != local) {
            ExecuterDossier(QStringLiteral("UPDATE TACHE SET TA_CODE = :NOUVEAU WHERE TA_CODE = :ANCIEN"),
                            [&](TParametresInstruction& p) {
                                p(QStringLiteral("NOUVEAU")).SetAsInteger(code);
                                p(QStringLiteral("ANCIEN")).SetAsInteger(local);
                            },
                            TModeInstruction::Executer);
            // The code was changed by a separate statement, which the open table does not see
            // until it is refreshed.
            t.Refresh();
        }
        // A further save with the same window now updates this task instead of creating another.
        TaCode = code;
    }

    if (!EstNoteEcriture() && CheckBoxEnvoiMail->isChecked()) {
        const QString adresse = EmailDossierEnCours();
        // The address and the texts go to the mail program as its arguments; a refused hand-off is
        // told, the task stays saved.
        if (!adresse.trimmed().isEmpty() && !TKWEMail::EnvoyerMAPI(adresse, sujet, note, QString()))
            KweMessageDlg::Afficher(QStringLiteral("Le message n'a pas pu être transmis au logiciel de messagerie. "
                                                   "La note est enregistrée."),
                                    mtWarning, TMsgDlgButtons{mbOK});
    }
}

// Errors from any step of the save are shown here. The return skips SetModalResult, without which
// the window does not close as confirmed.
void TFormNoteEcr::BitBtnOkClick()
{
    try {
        EnregistrerTache();
    } catch (const std::exception& e) {
        // The window stays open with what the user typed.
        KweMessageDlg::Afficher(EKWEException::MessageDe(e), mtError, TMsgDlgButtons{mbOK});
        return;
    }
    SetModalResult(mrOk);
}

// Writes the choice to the settings as soon as the box is toggled, so it is kept even if the note
// is then cancelled. PreparerEnvoiMail reads it back for the next statement note shown.
void TFormNoteEcr::CheckBoxEnvoiMailClick()
{
    TKWETable* parametre = DataModuleBDDCompta()->TablePARAMETRE();
    KWEBdd::EditerEnreg(*parametre);
    parametre->FieldByName(QStringLiteral("PAR_MAIL_KWE_BANQUE"))->SetAsBoolean(CheckBoxEnvoiMail->isChecked());
    parametre->Post();
}
