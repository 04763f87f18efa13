/*
 * Keeps the dossier's REGROUPEMENT table up to date through an editable grid. DoShow opens the
 * table and may start a row for a proposed code. From then on the table's events drive the window:
 * BeforePost calls ControlerCode and raises EAbort on a refusal, while the After events lock or
 * unlock the code column and set DonneeModifie. Adding, searching, printing and closing first post
 * the pending row and stop on that EAbort, so the user stays on the row to correct it. Deleting
 * can also clear the code in COMPTE. At closing, DonneeModifie decides whether CopierEnLigne
 * rewrites the online table.
 */
#include "accounting/fenetres/comptes/F_GestionRegroupementPC.h"

#include "accounting/fenetres/comptes/F_EditionRegroupementPC.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "data/noyau/U_TransactionBase.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_ChoixEnreg.h"
#include "forms/U_FicheBDD_Grille.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor KJauneClairReg(0xFF, 0xFF, 0xE1);
const QString KCodeReg = QStringLiteral("REG_CODE");
const QString KLibelleReg = QStringLiteral("REG_LIBELLE");

// Accounts of the dossier tied to the code.
int NombreComptesLies(const QString& Code)
{
    // The false argument leaves the query unopened so that :CODE can be set before Open;
    // CopierEnLigne omits it and reads its rows at once. A COUNT query returns one row even when
    // nothing matches, so field 0 can be read without testing Eof and gives 0 for an unused code.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT COUNT(*) AS NB FROM COMPTE WHERE CPT_REGROUP_EC = :CODE"), false);
    q->ParamByName(QStringLiteral("CODE")).SetAsString(Code);
    q->Open();
    return q->Fields()[0]->AsInteger();
}

}   // namespace

TFormGestionRegroupementPC::TFormGestionRegroupementPC(QWidget* parent)
    : TFicheBDD(parent), FTableREGROUPEMENT(std::make_unique<TKWETable>()), FChoix(std::make_unique<TChoixEnreg>())
{
    setObjectName(QStringLiteral("FormGestionRegroupementPC"));
    SetCaption(QStringLiteral("Codes regroupements"));

    FGrille = new U_FicheBDD::TDBGrid(this);
    FGrille->setObjectName(QStringLiteral("DBGridRegroupement"));
    FChercher = new QPushButton(QStringLiteral("&Chercher..."), this);
    FChercher->setObjectName(QStringLiteral("BitBtnChercher"));
    FAjouter = new QPushButton(QStringLiteral("&Ajouter"), this);
    FAjouter->setObjectName(QStringLiteral("BitBtnAjouter"));
    FSupprimer = new QPushButton(QStringLiteral("&Supprimer"), this);
    FSupprimer->setObjectName(QStringLiteral("BitBtnSupprimer"));
    FEdition = new QPushButton(QStringLiteral("&Edition"), this);
    FEdition->setObjectName(QStringLiteral("BitBtnEdition"));
    FFermer = new QPushButton(QStringLiteral("&Fermer"), this);
    FFermer->setObjectName(QStringLiteral("BitBtnFermer"));
    SetButtonModalResult(FFermer, mrCancel);
    SetButtonCancel(FFermer);
    FRecuperation = new QPushButton(QStringLiteral("&Récupération"), this);
    FRecuperation->setObjectName(QStringLiteral("BitBtnRecuperation"));
    FRecuperation->setVisible(false);
    // In a Qt dialog an auto-default button can be clicked by Enter. The grid uses Enter too, and
    // FiltrerCaractereCode lets it through, so these buttons must not react to it.
    for (QPushButton* b : {FChercher, FAjouter, FSupprimer, FEdition, FFermer, FRecuperation})
        b->setAutoDefault(false);

    auto* boutons = new QVBoxLayout;
    for (QPushButton* b : {FChercher, FAjouter, FSupprimer, FEdition})
        boutons->addWidget(b);
    boutons->addStretch();
    boutons->addWidget(FRecuperation);
    boutons->addWidget(FFermer);
    auto* l = new QHBoxLayout(this);
    l->addWidget(FGrille, 1);
    l->addLayout(boutons);
    resize(620, 400);

    TKWETable& t = *FTableREGROUPEMENT;
    t.SetName(QStringLiteral("TableREGROUPEMENT"));
    t.SetDatabaseName(QStringLiteral("DB_D_COMPTA"));
    t.SetTableName(QStringLiteral("REGROUPEMENT"));
    t.SetIndexName(QStringLiteral("PrimaryKey"));
    t.SetModeChargement(mcComplet);
    // Opened and closed by this window (the base form would close it after this window's members
    // are gone).
    FDataSource.SetDataSet(&t);
    DeclarerDataSource(FDataSource);

    TColumn* code = FGrille->Columns().Add();
    code->SetFieldName(KCodeReg);
    code->Title().SetCaption(QStringLiteral("Regroupement"));
    code->SetWidth(200);
    code->SetColor(KJauneClairReg);
    TColumn* libelle = FGrille->Columns().Add();
    libelle->SetFieldName(KLibelleReg);
    libelle->Title().SetCaption(QStringLiteral("Libellé"));
    libelle->SetWidth(250);
    FGrille->SetDataSource(&FDataSource);
    // Car is passed by reference: the grid goes on with what is assigned here, and a null
    // character drops the key. The test on the selected field leaves the label column alone, so
    // labels keep their lower case, accents and blanks.
    FGrille->OnKeyPress = [this](QChar& Car) {
        TField* champ = FGrille->SelectedField();
        if (champ && champ->FieldName() == KCodeReg)
            Car = FiltrerCaractereCode(Car);
    };

    // A refused code raises EAbort, which stops the post and leaves the row pending. Ajouter,
    // Chercher, Imprimer and DoCloseQuery catch that type alone; another exception, such as a
    // database error, passes through them.
    t.BeforePost = [this](TDataSet&) {
        if (!ControlerCode())
            throw EAbort();
    };
    // Once the row is stored its code becomes read-only: COMPTE.CPT_REGROUP_EC refers to it by
    // value, and nothing here carries a renaming over to the accounts.
    t.AfterPost = [this](TDataSet&) {
        CodeModifiable(false);
        DonneeModifie = true;
        MAJBoutonSupprimer();
    };
    // A cancelled insertion must lock the code column again and recompute the delete button, since
    // the table may be back to empty. Sharing the handler also sets DonneeModifie, so a cancel
    // alone leads to the online rewrite at closing.
    t.AfterCancel = t.AfterPost;
    t.AfterDelete = [this](TDataSet&) {
        DonneeModifie = true;
        MAJBoutonSupprimer();
    };
    t.AfterInsert = [this](TDataSet&) { CodeModifiable(true); };
    t.AfterEdit = [this](TDataSet& d) { CodeReg = d.FieldByName(KCodeReg)->AsString(); };

    FChoix->DataSource = &FDataSource;
    FChoix->Titre = QStringLiteral("Sélection");

    connect(FChercher, &QPushButton::clicked, this, [this] { Chercher(); });
    connect(FAjouter, &QPushButton::clicked, this, [this] { Ajouter(); });
    connect(FSupprimer, &QPushButton::clicked, this, [this] { Supprimer(); });
    connect(FEdition, &QPushButton::clicked, this, [this] { Imprimer(); });
}

TFormGestionRegroupementPC::~TFormGestionRegroupementPC()
{
    // The handlers capture this, so they are removed while the object is still whole. FGrille is a
    // child widget, deleted by the QWidget base destructor after this class's members are gone; it
    // must let go of FDataSource here or it would keep a pointer to a destroyed member.
    TKWETable& t = *FTableREGROUPEMENT;
    t.Close();
    t.BeforePost = nullptr;
    t.AfterPost = nullptr;
    t.AfterCancel = nullptr;
    t.AfterDelete = nullptr;
    t.AfterInsert = nullptr;
    t.AfterEdit = nullptr;
    FGrille->SetDataSource(nullptr);
    FDataSource.SetDataSet(nullptr);
    FChoix->DataSource = nullptr;
}

// Works on one typed character, so a code is normalised as it is entered: typing "ab 1" gives
// "AB_1". A letter is raised by its distance from 'a': 'c' is 99, and 99 - 97 + 65 = 67, which is
// 'C'. Accented letters and punctuation fall through to the null character. A code that DoShow
// sets from FCodeAjout does not pass through here.
QChar TFormGestionRegroupementPC::FiltrerCaractereCode(QChar Car)
{
    const char16_t c = Car.unicode();
    if (c == u' ')
        return QLatin1Char('_');
    if (c >= u'a' && c <= u'z')
        return QChar(char16_t(c - u'a' + u'A'));
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'\b')
        return Car;
    // Enter, Escape and Tab keep working in the grid.
    if (c == u'\r' || c == 0x1B || c == u'\t')
        return Car;
    return QChar();
}

void TFormGestionRegroupementPC::DoShow()
{
    TFicheBDD::DoShow();
    DonneeModifie = false;
    TKWETable& t = *FTableREGROUPEMENT;
    t.Close();
    t.Open();
    // The column is locked before the proposed code is handled: Append fires AfterInsert, which
    // unlocks it for the new row, and the reverse order would leave that row's code read-only.
    CodeModifiable(false);
    MAJBoutonSupprimer();
    if (!FCodeAjout.isEmpty() && !t.Locate(KCodeReg, Variant(FCodeAjout), TLocateOptions())) {
        t.Append();
        t.FieldByName(KCodeReg)->SetAsString(FCodeAjout);
    }
    FGrille->SetSelectedIndex(1);
    FGrille->setFocus();
}

void TFormGestionRegroupementPC::CodeModifiable(bool Modifiable)
{
    FGrille->Columns()[0]->SetReadOnly(!Modifiable);
}

void TFormGestionRegroupementPC::MAJBoutonSupprimer()
{
    FSupprimer->setEnabled(FTableREGROUPEMENT->Active() && !FTableREGROUPEMENT->IsEmpty());
}

bool TFormGestionRegroupementPC::ControlerCode()
{
    TKWETable& t = *FTableREGROUPEMENT;
    if (t.IsEmpty() && t.State() != dsInsert)
        return true;
    const QString code = t.FieldByName(KCodeReg)->AsString().trimmed();
    if (code.isEmpty()) {
        KweMessageDlg::Afficher(QStringLiteral("Opération annulée, la saisie d'un code regroupement est obligatoire"), mtInformation,
                                TMsgDlgButtons{mbOK});
        FGrille->SetSelectedIndex(0);
        return false;
    }
    // The count is limited to insertion: a stored row being edited would find itself, count 1 and
    // be refused. Its code column is locked at that point, so the code has not changed.
    if (t.State() == dsInsert) {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT COUNT(REG_CODE) AS NB FROM REGROUPEMENT WHERE REG_CODE = :REG_CODE"), false);
        q->ParamByName(QStringLiteral("REG_CODE")).SetAsString(code);
        q->Open();
        if (q->Fields()[0]->AsInteger() > 0) {
            KweMessageDlg::Afficher(QStringLiteral("Code déjà existant, veuillez modifier votre saisie."), mtWarning,
                                    TMsgDlgButtons{mbOK});
            FGrille->SetSelectedIndex(0);
            return false;
        }
    }
    return true;
}

void TFormGestionRegroupementPC::Ajouter()
{
    TKWETable& t = *FTableREGROUPEMENT;
    if (t.State() == dsInsert || t.State() == dsEdit) {
        try {
            // Posting runs BeforePost on the pending row; on a refusal the user stays on it and no
            // second row is started. The Append that follows fires AfterInsert, which opens the
            // code column about to receive the focus.
            t.Post();
        } catch (const EAbort&) {
            return;
        }
    }
    t.Append();
    FGrille->SetSelectedIndex(0);
    FGrille->setFocus();
}

void TFormGestionRegroupementPC::Supprimer()
{
    TKWETable& t = *FTableREGROUPEMENT;
    if (!t.Active())
        return;
    const QString code = t.FieldByName(KCodeReg)->AsString().trimmed();
    // Deleting a row still being inserted means dropping it, since nothing is stored yet. A blank
    // code ends here too: the count and the UPDATE below would otherwise match the accounts whose
    // grouping is empty.
    if (t.State() == dsInsert || code.isEmpty()) {
        if (t.State() == dsInsert || t.State() == dsEdit)
            t.Cancel();
        MAJBoutonSupprimer();
        return;
    }
    if (t.State() == dsEdit)
        t.Cancel();
    if (t.IsEmpty())
        return;
    bool viderComptes = false;
    // The two questions differ: No to the first stops the whole deletion, while No to the second
    // deletes the code and leaves the accounts holding it. With no linked account neither is asked
    // and viderComptes stays false.
    if (NombreComptesLies(code) > 0) {
        if (KweMessageDlg::Afficher(QStringLiteral("Des comptes sont liés à ce code regroupement.\r\nVoulez-vous continuer ?"),
                                    mtWarning, mbYesNo)
            != mrYes)
            return;
        viderComptes = KweMessageDlg::Afficher(QStringLiteral("Voulez-vous supprimer les affectations de ce code ?"), mtConfirmation,
                                               mbYesNo)
                       == mrYes;
    }
    auto parametres = [&](TParametresInstruction& p) { p(QStringLiteral("CODE")).SetAsString(code); };
    const QString vider = QStringLiteral("UPDATE COMPTE SET CPT_REGROUP_EC = '' WHERE CPT_REGROUP_EC = :CODE");
    {
        // The accounts' assignment and the code go together.
        TTransactionBase transaction(*DataModuleBDDCompta()->DatabaseD_COMPTA());
        if (viderComptes)
            ExecuterDossier(vider, parametres, TModeInstruction::Executer);
        // Valider is reached after both the UPDATE and the deletion have succeeded; an exception
        // in either skips it. Delete also fires AfterDelete, which sets DonneeModifie, so the code
        // itself leaves the online copy when CopierEnLigne runs at closing.
        t.Delete();
        transaction.Valider();
    }
    // The online accounts follow once the dossier's own transaction is complete, in a separate
    // one. An exception here therefore leaves the local deletion in place.
    if (viderComptes && DossierPublieWeb(true)) {
        TTransactionBase transaction(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA());
        ExecuterCopie(vider, parametres);
        transaction.Valider();
    }
    MAJBoutonSupprimer();
}

void TFormGestionRegroupementPC::Chercher()
{
    TKWETable& t = *FTableREGROUPEMENT;
    if (t.State() == dsInsert || t.State() == dsEdit) {
        try {
            t.Post();
        } catch (const EAbort&) {
            return;
        }
    }
    FChoix->Executer();
}

void TFormGestionRegroupementPC::Imprimer()
{
    TKWETable& t = *FTableREGROUPEMENT;
    if (t.State() == dsInsert || t.State() == dsEdit) {
        try {
            t.Post();
        } catch (const EAbort&) {
            return;
        }
    }
    // The listing window (and its preview) live as long as this window.
    if (!FEditionRegroupement)
        FEditionRegroupement = std::make_unique<TFormEditionRegroupementPC>();
    FEditionRegroupement->Imprimer();
}

bool TFormGestionRegroupementPC::DoCloseQuery()
{
    TKWETable& t = *FTableREGROUPEMENT;
    // A pending row is posted, and a refusal keeps the window open. A stored row with a blank code
    // that is merely being browsed does not go through BeforePost, so ControlerCode is called
    // directly for it.
    if (t.Active() && (t.State() == dsInsert || t.State() == dsEdit)) {
        try {
            t.Post();
        } catch (const EAbort&) {
            return false;
        }
    } else if (t.Active() && !t.IsEmpty() && t.FieldByName(KCodeReg)->AsString().trimmed().isEmpty() && !ControlerCode()) {
        return false;
    }
    // The online rewrite waits until the base class has agreed to close, so a refused closing does
    // not trigger it. The flag is cleared afterwards so that a second closing does not repeat the
    // copy; an exception from the copy leaves it set.
    if (!TFicheBDD::DoCloseQuery())
        return false;
    if (DonneeModifie && DossierPublieWeb(true))
        CopierEnLigne();
    DonneeModifie = false;
    return true;
}

void TFormGestionRegroupementPC::CopierEnLigne()
{
    TKWEDataBase& copie = *DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    auto lignes = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT REG_CODE, REG_LIBELLE FROM REGROUPEMENT"));
    // The whole online table is replaced in one transaction, so codes deleted or relabelled
    // locally need no tracking. Valider is reached after the last insertion, and an empty local
    // table leaves the online one empty.
    TTransactionBase transaction(copie);
    ExecuterCopie(QStringLiteral("delete from regroupement"), [](TParametresInstruction&) {});
    for (; !lignes->Eof(); lignes->Next())
        ExecuterCopie(QStringLiteral("insert into regroupement (reg_code, reg_libelle) values (:REG_CODE, :REG_LIBELLE)"),
                      [&](TParametresInstruction& p) {
                          p(QStringLiteral("REG_CODE")).SetAsString(lignes->Fields()[0]->AsString());
                          p(QStringLiteral("REG_LIBELLE")).SetAsString(lignes->Fields()[1]->AsString());
                      });
    transaction.Valider();
}
