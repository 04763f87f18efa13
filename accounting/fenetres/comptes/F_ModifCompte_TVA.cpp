// The VAT tab of the account form: which VAT settings apply to an account (ColonneTVAMasquee,
// which the save applies too), the net accounts offered, the count of alternative net accounts,
// the VAT code, reverse charge and the entry mask.
#include "accounting/fenetres/comptes/F_ModifCompte.h"

#include "accounting/fenetres/comptes/F_AutreCompteHT.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_ReglesCompte.h"
#include "accounting/ecritures/U_UtilsTVA.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "core/U_EGestion.h"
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
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Keeps the order of the descriptor list, so a code's position in the result matches its position
// in Champs.
QStringList CodesDesChampsTVA(const std::vector<TChampCA3CA12>& Champs)
{
    QStringList codes;
    for (const TChampCA3CA12& c : Champs)
        codes << c.Code;
    return codes;
}

}  // namespace

// The list is built from ChampsCA3() on the first call and kept for the life of the program, so
// callers may hold the returned reference. CodesCA12() works the same way.
const QStringList& CodesCA3()
{
    static const QStringList codes = CodesDesChampsTVA(ChampsCA3());
    return codes;
}

const QStringList& CodesCA12()
{
    static const QStringList codes = CodesDesChampsTVA(ChampsCA12());
    return codes;
}

// Tells whether a VAT column has to be hidden for an account: true means hidden, so callers negate
// it to show a control. A root list equal to "#" means "not supplied" and is read from the two
// settings datasets; an empty list is taken as it stands, as a list without roots. For an account
// found in RacinesTTC and not in RacinesAchatsFranchise, column 2 is shown while 4, 5, 6, 7 and 8
// are hidden.
bool ColonneTVAMasquee(TDataSet* TableCompte, int Colonne, QString RacinesTTC, QString RacinesInv6,
                       QString RacinesAchatsFranchise, QString CodeCompte, TDataSet* ParamTVADossier, TDataSet* ParamTVACommun)
{
    // Column 3 is refused although it lies inside the range. With this guard the default branch of
    // the switch below receives columns 7 and 8 only.
    if (Colonne < 0 || Colonne == 3 || Colonne > 8)
        throw EGestion(QStringLiteral("Colonne non gérée !"));
    if (RacinesTTC == QStringLiteral("#"))
        RacinesTTC = ObtenirRacinesTTC(QString(), ParamTVADossier, ParamTVACommun);
    if (RacinesInv6 == QStringLiteral("#"))
        RacinesInv6 = ObtenirRacinesInv6(QString(), ParamTVADossier, ParamTVACommun);
    if (RacinesAchatsFranchise == QStringLiteral("#"))
        RacinesAchatsFranchise = ObtenirRacinesAchatsFranchise(QString(), ParamTVADossier, ParamTVACommun);
    // An explicit code wins over the one in the current row, which lets the form judge the number
    // being typed before it reaches the record. TableCompte may be null; the code then stays as
    // passed.
    if (CodeCompte.isEmpty() && TableCompte)
        CodeCompte = TableCompte->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
    const bool t = CompteDansListeRacines(CodeCompte, RacinesTTC);
    const bool s = EstCompteTiers(CodeCompte);
    const bool i = CompteDansListeRacines(CodeCompte, RacinesInv6);
    const bool f = CompteDansListeRacines(CodeCompte, RacinesAchatsFranchise);
    switch (Colonne) {
    case 0:
    case 1: return true;
    case 2: return !s && !t;
    // Exact opposite of column 2: of these two columns, one is shown and the other hidden for each
    // account.
    case 4: return t || s;
    case 5:
    case 6: return t;
    // Columns 7 and 8 share one rule. A match in RacinesAchatsFranchise shows both, whatever the
    // other tests say.
    default: {
        TField* intra = TableCompte ? TableCompte->FindField(QStringLiteral("CPT_INTRA_COMM")) : nullptr;
        // The intra-community flag comes from the current row, even when CodeCompte was passed by
        // the caller. A missing table or field counts as not intra-community. Either that flag or
        // a match in RacinesInv6 is enough to stop this test from hiding the column.
        const bool classe6 = TypeCompteChargeProduit(CodeCompte, false) == 2 && !(intra && intra->AsBoolean()) && !i;
        return !f && (t || s || classe6);
    }
    }
}

// Rebuilds the tab from the number in the edit box, not from the one in the record, so it has to
// run again when that number changes. An empty number hides the tab.
void TFormModifCompte::AfficherOngletTVA()
{
    const QString numero = EditCompte->text();
    const bool tiers = EstCompteTiers(numero);
    const bool visible = !numero.isEmpty()
                         && (tiers || TypeCompteChargeProduit(numero, true) != 0 || CompteDansListeRacines(numero, FLstRacinesTTC)
                             || EstCompteAcompteClient(numero) || EstCompteRepartitionPeriodique(numero)
                             || EstCompteAcompteFournisseur(numero));
    if (Montrer(TabSheetTVA, visible)) {
        // The form already holds the three root lists, so null settings datasets are enough:
        // ColonneTVAMasquee reads them only for a list equal to "#".
        const auto masquee = [&](int Colonne) {
            return ColonneTVAMasquee(FTableCOMPTE, Colonne, FLstRacinesTTC, FLstRacinesInv6, FLstRacinesAchatsFranchise, numero,
                                     nullptr, nullptr);
        };
        GroupBoxCompteRef->setVisible(!masquee(2));
        // isVisibleTo asks whether the box would show if the tab page did. A plain isVisible would
        // answer false while another page is in front, and the filter and count would be skipped.
        if (GroupBoxCompteRef->isVisibleTo(TabSheetTVA)) {
            FiltrerComptesHT();
            AfficherNbComptesHT();
        }
        GroupBoxTVA->setVisible(!masquee(4));
        const bool ca3 = !masquee(7), ca12 = !masquee(8);
        DBComboBoxCA3->setVisible(ca3);
        LabelCA3->setVisible(ca3);
        DBComboBoxCA12->setVisible(ca12);
        LabelCA12->setVisible(ca12);
        GroupBoxReferences->setVisible(ca3 || ca12);
        CheckBoxIntraComm->setVisible(!masquee(5));
        const bool tva = GroupBoxTVA->isVisibleTo(TabSheetTVA);
        // The VAT box slides to the left edge when the net account box leaves that place free.
        // Since columns 2 and 4 are opposites, x = 240 is only met while the VAT box itself is
        // hidden.
        GroupBoxTVA->move(tva && !GroupBoxCompteRef->isVisibleTo(TabSheetTVA) ? 8 : 240, GroupBoxTVA->y());
        GroupBoxTypeTVA->move(!GroupBoxReferences->isVisibleTo(TabSheetTVA) ? 8 : 240, GroupBoxTypeTVA->y());
    }
    // From here on the code runs even when the tab is hidden. The mask box needs both the
    // GestionECR_TYPE setting and an account of category C or F.
    const QChar categorie = CategorieCompte(numero);
    GroupBoxMasque->setVisible(GestionECR_TYPE && (categorie == QLatin1Char('C') || categorie == QLatin1Char('F')));
    if (GroupBoxMasque->isVisibleTo(TabSheetTVA)) {
        const QString code = FTableCOMPTE->FieldByName(QStringLiteral("CPT_ECR_TYPE"))->AsString();
        QString texte;
        if (!code.isEmpty()) {
            auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                          QStringLiteral("SELECT ET_LIB FROM ECRITURE_TYPE WHERE ET_CODE = :ET_CODE"), false);
            q->ParamByName(QStringLiteral("ET_CODE")).SetAsString(code);
            q->Open();
            // A code without a matching entry type is shown as an error text instead of a blank:
            // code "X1" gives "!!! Code écriture type inexistant: X1 !!!". That text is not empty,
            // so BtnAucunMasque stays enabled for such a code.
            texte = q->Eof() ? QStringLiteral("!!! Code écriture type inexistant: ") + code + QStringLiteral(" !!!")
                             : q->Fields()[0]->AsString();
        }
        EditMasque->setText(texte);
    }
    BtnAucunMasque->setEnabled(!EditMasque->text().isEmpty());
    TField* intra = FTableCOMPTE->FindField(QStringLiteral("CPT_INTRA_COMM"));
    CheckBoxIntraComm->setChecked(intra && intra->AsBoolean());
}

// Limits the net accounts on offer to those that suit the current account, in two places that must
// agree: the table browsed by ChoisirCompteRef and the query behind the EditCompteCompteRef box.
// The RacinesTTC test comes first, so an account matching it gets the wide list even if its
// category is C.
void TFormModifCompte::FiltrerComptesHT()
{
    const QString numero = EditCompte->text();
    QString racines;
    if (CompteDansListeRacines(numero, FLstRacinesTTC))
        racines = QStringLiteral("((CPT_CODE = '6*') OR (CPT_CODE = '7*') OR (CPT_CODE = '20*') OR (CPT_CODE = '21*') OR "
                                 "(CPT_CODE = '4886*') OR (CPT_CODE = '4887*'))");
    else if (CategorieCompte(numero) == QLatin1Char('C'))
        racines = QStringLiteral("((CPT_CODE = '7*') OR (CPT_CODE = '4887*'))");
    else
        racines = QStringLiteral("((CPT_CODE = '6*') OR (CPT_CODE = '20*') OR (CPT_CODE = '21*') OR (CPT_CODE = '4886*'))");
    // Created on first use and kept by the form. It is not opened here; ChoisirCompteRef opens it
    // when the list is needed.
    if (!TableCOMPTE_HT) {
        TableCOMPTE_HT = std::make_unique<TKWETable>();
        TableCOMPTE_HT->SetDataBase(DataModuleBDDCompta()->DatabaseD_COMPTA());
        TableCOMPTE_HT->SetTableName(QStringLiteral("COMPTE"));
        TableCOMPTE_HT->SetIndexName(QStringLiteral("PrimaryKey"));
    }
    const QString filtre = QStringLiteral("(CPT_COL = FAUX) AND %1").arg(racines);
    // The table's filter also stands for the state of the edit box, as both are set together
    // below. Changing one without the other would make this shortcut skip a needed update.
    if (filtre == TableCOMPTE_HT->Filter())
        return;
    TableCOMPTE_HT->SetFilter(filtre);
    TableCOMPTE_HT->SetFiltered(true);
    // The same condition in SQL form: FAUX becomes FALSE and each equals sign in the roots becomes
    // LIKE, so (CPT_CODE = '7*') turns into (CPT_CODE LIKE '7*'). The replacement works on a copy
    // of the roots alone, which leaves the equals sign after CPT_COL untouched.
    EditCompteCompteRef->SetWhereQueryCompte(
        QStringLiteral("(CPT_COL = FALSE) AND %1").arg(QString(racines).replace(QLatin1Char('='), QStringLiteral("LIKE"))));
}

// Counts for all accounts are read in one grouped query and held in memory, so moving from one
// account to another needs no new query. An account without alternatives has no row at all, rather
// than a row with zero.
void TFormModifCompte::ChargerNbComptesHT()
{
    KbmMemTableNbCptHT = KWEBdd::CreerTableMemoireRequete(
        QStringLiteral("DB_D_COMPTA"),
        QStringLiteral("SELECT CPT_CODE, COUNT(ACH_CPT_CODE) AS NB_CPT FROM AUTRE_COMPTE_HT GROUP BY CPT_CODE"), {});
    NbCptHTACharger = false;
}

void TFormModifCompte::AfficherNbComptesHT()
{
    // Stays at 0 both when the AUTRE_COMPTE_HT table does not exist and when the account has no
    // row in the counts.
    int n = 0;
    if (KWEBdd::ExisteTable(DataModuleBDDCompta()->DatabaseD_COMPTA(), QStringLiteral("AUTRE_COMPTE_HT"))) {
        if (NbCptHTACharger)
            ChargerNbComptesHT();
        if (KbmMemTableNbCptHT->Locate(QStringLiteral("CPT_CODE"), Variant(EditCompte->text()), TLocateOptions()))
            n = KbmMemTableNbCptHT->FieldByName(QStringLiteral("NB_CPT"))->AsInteger();
    }
    QFont police = BtnMultiHT->font();
    police.setBold(n > 0);
    BtnMultiHT->setFont(police);
    const QString base = QStringLiteral("Multi hors-taxe pour la saisie comptable");
    BtnMultiHT->setToolTip(n == 0   ? base + QStringLiteral(" (aucun compte)")
                           : n == 1 ? base + QStringLiteral(" (1 compte)")
                                    : base + QStringLiteral(" (%1 comptes)").arg(n));
}

// Reads the value stored in the database, not the one being edited in FTableCOMPTE. Only a single
// matching row gives its own value; no row, as for an account not yet saved, or several rows give
// true.
bool TFormModifCompte::CptHtAutoEnregistre()
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                  QStringLiteral("SELECT CPT_HT_AUTO FROM COMPTE WHERE CPT_CODE = :CPT_CODE"), false);
    q->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
    q->Open();
    if (q->Eof())
        return true;
    const bool valeur = q->Fields()[0]->AsBoolean();
    q->Next();
    return q->Eof() ? valeur : true;
}

bool TFormModifCompte::TVASurEncaissementsParDefaut()
{
    // The dossier's settings are read for a client or supplier number only: the others do not
    // depend on them.
    const QString n = EditCompte->text();
    const QChar c = CategorieCompte(n);
    const TReglagesTVANouveauCompte reglages =
        c == QLatin1Char('C') || c == QLatin1Char('F') ? LireReglagesTVANouveauCompte() : TReglagesTVANouveauCompte{};
    return DefautsNouveauCompte(n, reglages).TypeTVA == QLatin1String("E");
}

// Writes straight into the current record without calling ModeEdition, so the record must already
// be in insert or edit state. CPT_TYPE_TVA is written only when the default is "E" and the field
// exists; otherwise it keeps its value.
void TFormModifCompte::AppliquerDefautsNouveauCompte()
{
    FTableCOMPTE->FieldByName(QStringLiteral("CPT_LETTRABLE"))->SetAsString(LettrableParDefaut(EditCompte->text()));
    if (TVASurEncaissementsParDefaut())
        if (TField* f = FTableCOMPTE->FindField(QStringLiteral("CPT_TYPE_TVA")))
            f->SetAsString(QStringLiteral("E"));
}

// Sets the VAT type to "E" when the reference account passes the test for the account's category.
// It works one way only: another reference leaves the type as it was, and the record is not put
// into edit mode.
void TFormModifCompte::SortieCompteRef()
{
    const QString numero = EditCompte->text(), ref = EditCompteCompteRef->text();
    const QChar c = CategorieCompte(numero);
    if ((c == QLatin1Char('C') && EstComptePrestationVente(ref)) || (c == QLatin1Char('F') && EstComptePrestationAchat(ref))) {
        ModeEdition();
        FTableCOMPTE->FieldByName(QStringLiteral("CPT_TYPE_TVA"))->SetAsString(QStringLiteral("E"));
    }
}

// An empty code is accepted and clears the field. An unknown code leaves the record unchanged and
// brings the focus back, with the typed text still in the box for correction.
void TFormModifCompte::SortieTVA()
{
    const QString code = EditTVA_CODE->text().trimmed();
    EditTVA_CODE->setText(code);
    if (!code.isEmpty() && !KWEBdd::ExisteValeur(QStringLiteral("DB_D_COMPTA"), QStringLiteral("TVA"), QStringLiteral("TVA_CODE"), code)) {
        KweMessageDlg::Afficher(QStringLiteral("Le code TVA n'existe pas !"), mtWarning, {mbOK});
        EditTVA_CODE->setFocus();
        return;
    }
    ModeEdition();
    FTableCOMPTE->FieldByName(QStringLiteral("TVA_CODE"))->SetAsString(code);
}

void TFormModifCompte::ChoisirCompteRef()
{
    // The account number may have changed since the tab was last drawn, so the filter is brought
    // up to date before the list opens.
    FiltrerComptesHT();
    if (!TableCOMPTE_HT->Active())
        TableCOMPTE_HT->Open();
    const QString saisi = EditCompteCompteRef->text();
    // The search is skipped when the cursor is already on the typed account. If the account is
    // outside the filter, the search finds nothing and the list still opens.
    if (!saisi.isEmpty() && TableCOMPTE_HT->FieldByName(QStringLiteral("CPT_CODE"))->AsString() != saisi)
        TableCOMPTE_HT->Locate(QStringLiteral("CPT_CODE"), Variant(saisi), TLocateOptions());
    TDataSource source;
    source.SetDataSet(TableCOMPTE_HT.get());
    TChoixEnreg choix;
    choix.DataSource = &source;
    choix.NomChamp = QStringLiteral("Numéro de compte");
    choix.PremierEnreg = false;
    if (choix.Executer()) {
        ModeEdition();
        // The chooser works on the table's own cursor, so the chosen account is read back from the
        // current row.
        EditCompteCompteRef->setText(TableCOMPTE_HT->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
    }
}

void TFormModifCompte::ChoisirTVA()
{
    // DISTINCT applies to the pair of code and label, so a code stored with two labels appears
    // twice.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT DISTINCT TVA_CODE, TVA_LIB FROM TVA"));
    q->Locate(QStringLiteral("TVA_CODE"), Variant(EditTVA_CODE->text().trimmed()), TLocateOptions());
    TDataSource source;
    source.SetDataSet(q.get());
    TChoixEnreg choix;
    choix.DataSource = &source;
    choix.NomChamp = QStringLiteral("Code de TVA");
    choix.PremierEnreg = false;
    if (choix.Executer()) {
        ModeEdition();
        const QString code = q->FieldByName(QStringLiteral("TVA_CODE"))->AsString();
        // The code comes from the TVA table itself, so it is written without the existence check
        // that SortieTVA makes on typed text.
        FTableCOMPTE->FieldByName(QStringLiteral("TVA_CODE"))->SetAsString(code);
        EditTVA_CODE->setText(code);
    }
}

void TFormModifCompte::ChoisirMasque()
{
    // The warning stands where the dossier has no VAT code at all.
    if (KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT COUNT(*) AS NB FROM TVA"))->Fields()[0]->AsInteger()
        == 0) {
        KweMessageDlg::Afficher(QStringLiteral("Il n'existe aucun code de TVA de paramétré sur le dossier !"), mtWarning, {mbOK});
        return;
    }
    const QString code = FTableCOMPTE->FieldByName(QStringLiteral("CPT_ECR_TYPE"))->AsString();
    // A stored code that no longer exists stops the choice with an exception before any list
    // opens. An empty code is normal and means no mask yet.
    if (!code.isEmpty()
        && !KWEBdd::ExisteValeur(QStringLiteral("DB_D_COMPTA"), QStringLiteral("ECRITURE_TYPE"), QStringLiteral("ET_CODE"), code))
        throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(code));
    auto masques = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                        QStringLiteral("SELECT ET_CODE, ET_LIB, ET_MASQUE_SAISIE FROM ECRITURE_TYPE WHERE "
                                                       "ET_MASQUE_SAISIE = True"));
    TDataSource source;
    source.SetDataSet(masques.get());
    // Places the list on the current mask. A stored type that exists but is not marked as an entry
    // mask is absent from this list, and the search then finds nothing.
    if (!code.isEmpty())
        masques->Locate(QStringLiteral("ET_CODE"), Variant(code), TLocateOptions());
    bool choisi = false;
    if (FFormChoixMasque) {
        // The caller's chooser window, over the masks for this choice only.
        FFormChoixMasque->setWindowTitle(QStringLiteral("Choix du masque de saisie"));
        FFormChoixMasque->DBGrid()->SetDataSource(&source);
        try {
            choisi = FFormChoixMasque->ShowModal() == mrOk;
        } catch (...) {
            // The grid belongs to a window that outlives this method, while source is a local
            // variable. The link has to be cut on the exception path as well as the normal one, or
            // the grid would keep a pointer to a destroyed object.
            FFormChoixMasque->DBGrid()->SetDataSource(nullptr);
            throw;
        }
        FFormChoixMasque->DBGrid()->SetDataSource(nullptr);
    } else {
        TChoixEnreg choix;
        choix.DataSource = &source;
        choix.Titre = QStringLiteral("Choix du masque de saisie");
        choix.NomChamp = QStringLiteral("ET_LIB");
        choisi = choix.Executer();
    }
    if (choisi) {
        ModeEdition();
        FTableCOMPTE->FieldByName(QStringLiteral("CPT_ECR_TYPE"))->SetAsString(masques->FieldByName(QStringLiteral("ET_CODE"))->AsString());
        EditMasque->setText(masques->FieldByName(QStringLiteral("ET_LIB"))->AsString());
    }
}

void TFormModifCompte::MultiHT()
{
    // The account must be validated first; any result other than mrOk ends here. The window then
    // receives the code and label from the record rather than from the edit boxes.
    if (Valider() != mrOk)
        return;
    TFormAutreCompteHT fenetre(this);
    fenetre.AfficherFeuille(FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString(),
                            FTableCOMPTE->FieldByName(QStringLiteral("CPT_LIB"))->AsString(), CptHtAuto);
    const bool automatique = fenetre.CptHtAuto();
    // The window may have added or removed alternative accounts, so the counts are read again
    // before display, whatever the state of NbCptHTACharger.
    ChargerNbComptesHT();
    AfficherNbComptesHT();
    // Raised on each return from the window, even when the automatic setting comes back unchanged.
    FaireMajCptHtAuto = true;
    CptHtAuto = automatique;
}
