/*
 * Opens, finds again and saves the rich-text windows of the notes. A request looks up its window
 * by object name in one list: a visible window is only brought forward or reloaded, while a new or
 * hidden one gets its settings, text and tools before it is shown. For a recipient note the name
 * is also the saving key, because the close handler decodes recipient and year from it, so the
 * building and the decoding of names must stay in step. One global launcher, made on first use,
 * owns the windows and the comment tool they call back.
 */
#include "accounting/web/U_AppelEditeurDestNote.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/web/F_SelectionChampDyna.h"
#include "accounting/web/U_CodeCommentaireNote.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_ChampsSysteme.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_KWEFichier.h"
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "environments/U_DroitsFonction.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_UtilsDivers_Fenetres.h"
#include "platform/db/Field.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/WPRichText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>

namespace {

// These three texts are written into window names and searched for again in SurFermetureEditeur.
// None of them contains a blank, so replacing the blanks of a finished name leaves them intact.
const QString kPrefixeFenetre = QStringLiteral("FormEditeurRTFEtendu");
const QString kSeparateurExercice = QStringLiteral("_SEPW_");
const QString kEspace = QStringLiteral("_ESPW_");
const QString kBaseDossier = QStringLiteral("DB_D_COMPTA");
const QString kBaseCabinet = QStringLiteral("DB_C_COMPTA");
const QString kTableDestinataire = QStringLiteral("DESTINATAIRE_NOTE");

// SurFermetureEditeur applies the same rule by accepting only the year codes 0 and 10; a change
// here must be made there too, or a note could be edited and then not saved.
bool EstExerciceModifiable(int Exercice)
{
    return Exercice == TFormEditeurRTFEtendu::ExerciceN || Exercice == TFormEditeurRTFEtendu::ExerciceNP1;
}

// The cabinet's and the dossier's table are opened alike; the callers then search by recipient
// code alone through the primary key.
std::unique_ptr<TKWETable> TableDestinataire(const QString& Base)
{
    return KWEBdd::CreerTable(Base, kTableDestinataire, QStringLiteral("PrimaryKey"), true, mcComplet, false);
}

void CurseurALaDerniereLigne(TWPRichText* RichText)
{
    // Going to the end first and then to the start of that line puts the cursor before the last
    // line's text, not after it.
    QTextCursor c(RichText->document());
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfLine);
    RichText->setTextCursor(c);
}

// Loads an RTF (or plain) text at the cursor of the rich text.
void ChargerAuCurseur(TWPRichText* RichText, const QString& Texte)
{
    // The text is parsed in a document of its own and only then inserted as a fragment, so the
    // rest of the note and its formatting stay in place.
    QTextDocument d;
    KWERichText::ChargerRichEdit(Texte, &d);
    RichText->textCursor().insertFragment(QTextDocumentFragment(&d));
}

// Null until the first call of AppelEditeurDestNote and again after LibererAppelEditeurDestNote.
std::unique_ptr<TAppelEditeurDestNote> GAppel;

} // namespace

// ---------------------------------------------------------------------------------------------
// Tools
// ---------------------------------------------------------------------------------------------

void TOutilsEditeurRTFGR::LireFichierModele()
{
    // The text is read once, when the note is opened; Executer inserts this copy and does not read
    // the file again.
    FTexteModele = KWEFichier::Existe(FFichierModele) ? KWEMemo::Formater(KWEFichier::LireFichier(FFichierModele))
                                                      : QString();
}

void TOutilsEditeurRTFGR::Executer(TFormEditeurRTFEtendu* Sender)
{
    if (!Sender)
        return;
    if (KweMessageDlg::Afficher(QStringLiteral("Voulez-vous insérer le modèle \"%1\" au début de ce document ?").arg(FFichierModele),
                                mtConfirmation, mbYesNo, 0, 0, Sender)
        != mrYes)
        return;
    TWPRichText* r = Sender->WPRichText;
    QTextCursor c(r->document());
    // The new block pushes the existing text down one paragraph and leaves the cursor below it.
    // Moving back to the start makes the model land in the empty paragraph above, instead of
    // running into the note's first line.
    c.movePosition(QTextCursor::Start);
    c.insertBlock();
    c.movePosition(QTextCursor::Start);
    r->setTextCursor(c);
    ChargerAuCurseur(r, FTexteModele);
}

TOutilSelectionChampDyna::TOutilSelectionChampDyna()
{
    Persistant = false;
    Libelle = QStringLiteral("Ajout de champs dynamiques...");
}

void TOutilSelectionChampDyna::Executer(TFormEditeurRTFEtendu* Sender)
{
    if (!Sender)
        return;
    // The picker is a global form, so the pointer is tested after the creation and before its
    // first use.
    CreerFiche(FormSelectionChampDyna);
    if (!FormSelectionChampDyna)
        return;
    const QString separateur(FormatSettings().ListSeparator);
    // Emptied before filling, since a picker kept from an earlier call would otherwise list every
    // field twice.
    FormSelectionChampDyna->FLstChamp.clear();
    for (const TEnregCodeLibelle& c : ChampsDynamiques())
        FormSelectionChampDyna->FLstChamp << c.Code + separateur + c.Libelle;
    if (!FormSelectionChampDyna->AfficherFeuille())
        return;
    // The code is empty when no row is current, and the note is then left as it is. A chosen code
    // ABC goes in as "[ABC]".
    const QString code = FormSelectionChampDyna->GetEnregCodeLibelle().Code;
    if (!code.isEmpty())
        Sender->WPRichText->textCursor().insertText(QLatin1Char('[') + code + QLatin1Char(']'));
}

// ---------------------------------------------------------------------------------------------
// Comment codes
// ---------------------------------------------------------------------------------------------

QString TOutilsEditeurRTFTraiterCommentaire::TraiterCommentaire(TWPRichText* RichText, int Position, const QString& Code)
{
    // With "BALANCE;401:411.." the bounds become 401 and 411, and the table covers the accounts
    // from 401 to 411ZZZZZZZZZ. A code that is not a balance one leaves at once with its system
    // value.
    QString de, a;
    if (!DecouperCodeBalance(Code, de, a))
        return ValeurChampSysteme(Code);
    if (de.isEmpty() || a.isEmpty())
        return QStringLiteral("#REF");
    // The comparison in the query is made on text, so 411500 would sort after a bare 411 and be
    // left out; the padding with Z brings in the accounts that begin with the upper bound.
    a = BorneFinBalance(a);
    // The bounds are bound values: a note's text never becomes a piece of the statement.
    auto q = KWEBdd::CreerRequete(
        kBaseDossier,
        QStringLiteral("SELECT BALANCE.CPT_CODE As Compte, COMPTE.CPT_LIB As Intitulé, BALANCE.BAL_DEB_N As Débit, "
                       "BALANCE.BAL_CRE_N As Crédit, BALANCE.BAL_DEB_NP1 As [Débit N+1], BALANCE.BAL_CRE_NP1 As [Crédit N+1] "
                       "FROM COMPTE INNER JOIN BALANCE ON COMPTE.CPT_CODE = BALANCE.CPT_CODE WHERE ((BALANCE.CPT_CODE >= "
                       ":DE) AND (BALANCE.CPT_CODE <= :A)) ORDER BY BALANCE.CPT_CODE "),
        false);
    q->ParamByName(QStringLiteral("DE")).SetAsString(de);
    q->ParamByName(QStringLiteral("A")).SetAsString(a);
    q->Open();
    if (RichText) {
        QTextCursor c(RichText->document());
        // The character count includes the final paragraph mark, so the last valid cursor position
        // is one less. The clamp keeps a position that lies outside the document from being
        // refused by the cursor.
        c.setPosition(std::clamp(Position, 0, RichText->document()->characterCount() - 1));
        RichText->setTextCursor(c);
        InsererTableauRequete(RichText, *q, false);
    }
    // The table is already in the document at this point, so there is no text left for the caller
    // to put in place of the code.
    return QString();
}

// ---------------------------------------------------------------------------------------------
// The launcher
// ---------------------------------------------------------------------------------------------

TAppelEditeurDestNote::TAppelEditeurDestNote() : FOutilCommentaire(std::make_unique<TOutilsEditeurRTFTraiterCommentaire>())
{
}

TAppelEditeurDestNote::~TAppelEditeurDestNote() = default;

// Recipient "AB C" in year code 10 gives "FormEditeurRTFEtenduAB_ESPW_C_SEPW_10". Recipient and
// year together make the key, so two years of one recipient open in two windows.
QString TAppelEditeurDestNote::NomFenetreDestinataire(const QString& DnCode, int Exercice)
{
    QString nom = kPrefixeFenetre + DnCode + kSeparateurExercice + QString::number(Exercice);
    return nom.replace(QStringLiteral(" "), kEspace);
}

// Only an underscore follows the prefix and no year is added, so one window serves all the years
// of a cycle. The missing year separator is also how the close handler recognises a cycle note.
QString TAppelEditeurDestNote::NomFenetreCycle(const QString& Cycle)
{
    QString nom = kPrefixeFenetre + QLatin1Char('_') + Cycle;
    return nom.replace(QStringLiteral(" "), kEspace);
}

QString TAppelEditeurDestNote::ColonneNote(int Exercice)
{
    if (Exercice == TFormEditeurRTFEtendu::ExerciceN)
        return QStringLiteral("DN_N");
    if (Exercice == TFormEditeurRTFEtendu::ExerciceNP1)
        return QStringLiteral("DN_NP1");
    // The year code goes into the column name unchecked: 3 gives DN_NM3. The caller must keep it
    // between 1 and 9 for the past years.
    return QStringLiteral("DN_NM%1").arg(Exercice);
}

// Closed windows stay in the list, so Trouve can be true for a hidden one; callers also test
// isVisible before they skip the loading. The returned pointer stays valid while the list grows,
// because only the owning pointers move, and it ends with LiberationFiches.
TFormEditeurRTFEtendu* TAppelEditeurDestNote::ObtenirFiche(const QString& Nom, bool& Trouve)
{
    for (const auto& f : FListeFiches)
        if (f->objectName() == Nom) {
            Trouve = true;
            return f.get();
        }
    Trouve = false;
    // Made without a Qt parent because the list is the owner; a parent would delete the same
    // window a second time.
    auto f = std::make_unique<TFormEditeurRTFEtendu>(nullptr);
    f->SurFermetureFenetre = &TAppelEditeurDestNote::SurFermetureEditeur;
    f->setObjectName(Nom);
    FListeFiches.push_back(std::move(f));
    return FListeFiches.back().get();
}

void TAppelEditeurDestNote::AmenerDevant()
{
    // The windows are raised in the order they were made, so callers show the requested one
    // afterwards.
    for (const auto& f : FListeFiches)
        if (f->isVisible())
            f->raise();
}

void TAppelEditeurDestNote::BrancherCommentaire(TFormEditeurRTFEtendu& Editeur)
{
    // The handler keeps a bare pointer to the tool, which the launcher owns, so it must not be
    // called once the launcher is gone.
    TOutilsEditeurRTFTraiterCommentaire* outil = FOutilCommentaire.get();
    Editeur.SurCodeCommentaire = [outil](TWPRichText* RichText, int Position, const QString& Code) {
        return outil->TraiterCommentaire(RichText, Position, Code);
    };
}

void TAppelEditeurDestNote::AppelerEditeurRTF(const QString& DnCode, const QString& Texte, int Exercice,
                                              bool CopierClipBoard)
{
    bool trouve = false;
    TFormEditeurRTFEtendu* e = ObtenirFiche(NomFenetreDestinataire(DnCode, Exercice), trouve);
    // Leaving before any loading keeps what the user has typed since the window was opened. Texte
    // and CopierClipBoard have no effect in this case.
    if (trouve && e->isVisible()) {
        AmenerDevant();
        e->Show();
        return;
    }
    const bool modifiable = EstExerciceModifiable(Exercice);
    auto tableCabinet = TableDestinataire(kBaseCabinet);
    auto tableDossier = TableDestinataire(kBaseDossier);
    auto outilModele = std::make_unique<TOutilsEditeurRTFGR>();
    auto outilChamp = std::make_unique<TOutilSelectionChampDyna>();
    const QString colonne = ColonneNote(Exercice);

    bool alimAuto = false, alimCalc = false;
    QString libelle;
    // Settings come from the cabinet's record and the note itself from the dossier's. For a
    // recipient unknown to the cabinet, both flags stay false and the label and model path stay
    // empty.
    if (tableCabinet->FindKey({Variant(DnCode)})) {
        alimAuto = tableCabinet->FieldByName(QStringLiteral("DN_ALIM_AUTO"))->AsBoolean();
        libelle = tableCabinet->FieldByName(QStringLiteral("DN_LIB"))->AsString();
        alimCalc = tableCabinet->FieldByName(QStringLiteral("DN_ALIM_CALC"))->AsBoolean();
        outilModele->FFichierModele = tableCabinet->FieldByName(QStringLiteral("DN_MODEL"))->AsString();
        outilModele->LireFichierModele();
    }
    // The note is read here; it is written back when the window closes.
    QString note;
    if (tableDossier->FindKey({Variant(DnCode)}))
        note = KWEMemo::Formater(tableDossier->FieldByName(colonne)->AsString());

    TDataModuleBDDCompta* module = DataModuleBDDCompta();
    // The general setting and the recipient's own flag must both be on.
    e->SetAfficherNoteAuto(NotesSyntheseAuto() && alimAuto);
    e->CodeDestinataire = DnCode;
    e->ParamNoteCalcul = alimCalc;
    e->ExerciceAfficher = Exercice;
    e->TableNOTECYCLE = module->TableNOTES_CYCLE();
    e->TableCYCLE = module->TableCYCLE();

    // Worked out once, because it decides both the starting text and whether the insertion tool is
    // offered.
    const bool modeleExiste = !outilModele->FFichierModele.isEmpty() && KWEFichier::Existe(outilModele->FFichierModele);
    QString caption;
    // A past year shows the stored note as it is, even when empty: the model and the tools are for
    // editable years. Label "Stocks" with year code 2 gives the caption "Stocks. Note N-2.".
    if (!modifiable) {
        caption = QStringLiteral("%1. Note N-%2.").arg(libelle).arg(Exercice);
        e->SetModeUtilisation(tmuVisuSeul);
        e->SetTexteRTF(note);
    } else {
        caption = Exercice == TFormEditeurRTFEtendu::ExerciceN ? libelle : QStringLiteral("%1. Note N+1.").arg(libelle);
        e->SetModeUtilisation(tmuSansFichier);
        // A stored note comes before the model, which only fills an empty one. With no model path
        // the note starts blank without a question; with a path whose file is missing, the user is
        // asked first.
        if (!note.isEmpty())
            e->SetTexteRTF(note);
        else if (outilModele->FFichierModele.isEmpty())
            e->SetTexteRTF(QString());
        else if (!modeleExiste) {
            // If the user declines, the window stays hidden in the list, and the next request for
            // this note loads it afresh.
            e->SetTexteRTF(QString());
            if (KweMessageDlg::Afficher(QStringLiteral("Le fichier de modèle de note \"%1\" n'existe pas. \r\nVoulez-vous continuer ?")
                                            .arg(outilModele->FFichierModele),
                                        mtConfirmation, mbYesNo, 0, 0, nullptr)
                != mrYes)
                return;
        } else
            e->SetTexteRTF(outilModele->FTexteModele);
    }
    e->SetCaption(caption);
    if (modifiable && modeleExiste) {
        outilModele->Libelle = QStringLiteral("Insérer le modèle \"%1\"").arg(outilModele->FFichierModele);
        // The release hands the tool over to the window. In the cases where no tool is added, the
        // local pointer frees it on return.
        e->AjouterOutil(outilModele.release());
    }
    if (!Texte.isEmpty()) {
        CurseurALaDerniereLigne(e->WPRichText);
        e->SetTexteRTF(QString(Texte).replace(QStringLiteral("\r\n"), QStringLiteral("\r")));
    }
    if (CopierClipBoard) {
        CurseurALaDerniereLigne(e->WPRichText);
        e->WPRichText->paste();
    }
    BrancherCommentaire(*e);
    if (modifiable)
        e->AjouterOutil(outilChamp.release());
    AmenerDevant();
    e->Show();
    // The read-only mode gives the window its own caption when shown: the note's caption stays.
    e->SetCaption(caption);
    e->WPRichText->SetTitreImpression(caption);
}

void TAppelEditeurDestNote::AppelerEditeurRTFNoteCycle(const QString& Cycle, int Exercice, bool Multifenetrable)
{
    bool trouve = false;
    // The window is looked up before the tables are touched, since a visible one only needs its
    // text read again.
    TFormEditeurRTFEtendu* e = ObtenirFiche(NomFenetreCycle(Cycle), trouve);
    TDataModuleBDDCompta* module = DataModuleBDDCompta();
    if (trouve && e->isVisible()) {
        AmenerDevant();
        // The note is read again as the dossier holds it now: the record the previous loading left
        // pending is dropped first.
        if (TKWETable* t = module->TableNOTES_CYCLE(); t && t->Active()) {
            if (t->State() == dsEdit || t->State() == dsInsert)
                t->Cancel();
            KWEBdd::RafraichirTables({t});
        }
        ChargerNoteCycle(Exercice, Cycle, e->WPRichText, module->TableNOTES_CYCLE());
        e->update();
        return;
    }
    auto outilChamp = std::make_unique<TOutilSelectionChampDyna>();
    e->SetAfficherNoteAuto(false);
    e->CycleEnCours = Cycle;
    e->ExerciceAfficher = Exercice;
    e->FonctionRSUPAutoriser = AccesFonction(CodeCollaborateurEnCours(), QStringLiteral("RSUP"), CodeDossierEnCours());
    e->TableNOTECYCLE = module->TableNOTES_CYCLE();
    e->TableCYCLE = module->TableCYCLE();
    e->TableCYCLE_VAL_SURV = module->TableCYCLE_VAL_SURV();
    e->AfficherNoteCycle = true;

    QComboBox* liste = e->ComboBoxExercices;
    liste->clear();
    // The order of the items is fixed: N at 0, N+1 at 1, then N-1 from 2 on. The index computed
    // below relies on it.
    liste->addItem(QStringLiteral("N (%1 - %2)").arg(DateToStr(DateDebutExercice(0)), DateToStr(DateFinExercice(0))));
    liste->addItem(QStringLiteral("N+1 (%1 - %2)").arg(DateToStr(DateDebutExerciceDecalee(1)), DateToStr(DateFinExerciceDecalee(1))));
    // The past years end at the first one without a start date, so the list is as long as the
    // dossier's history.
    for (int i = 1; DateDebutExercice(i) != NullDate; ++i)
        liste->addItem(QStringLiteral("N-%1 (%2 - %3)").arg(i).arg(DateToStr(DateDebutExercice(i)), DateToStr(DateFinExercice(i))));
    // Year code 0 gives item 0, 10 gives item 1 and 3 gives item 4, which is N-3. A year older
    // than the list falls back to its last item.
    const int item = Exercice == TFormEditeurRTFEtendu::ExerciceN ? 0 : Exercice == TFormEditeurRTFEtendu::ExerciceNP1 ? 1 : Exercice + 1;
    liste->setCurrentIndex(std::min(item, liste->count() - 1));

    QString caption;
    if (!EstExerciceModifiable(Exercice)) {
        e->LabelAttention->setText(QStringLiteral("Attention les années antérieures ne sont pas modifiables"));
        caption = QStringLiteral("Note de cycle (N-%1)").arg(Exercice);
        e->SetModeUtilisation(tmuVisuSeul);
    } else {
        e->LabelAttention->clear();
        caption = Exercice == TFormEditeurRTFEtendu::ExerciceNP1 ? QStringLiteral("Note de cycle (N+1)")
                                                                 : QStringLiteral("Note de Cycle (N)");
        e->SetModeUtilisation(tmuSansFichier);
        e->AjouterOutil(outilChamp.release());
    }
    e->SetCaption(caption);
    ChargerNoteCycle(Exercice, Cycle, e->WPRichText, module->TableNOTES_CYCLE());
    BrancherCommentaire(*e);
    AmenerDevant();
    if (Multifenetrable) {
        e->Show();
        e->SetCaption(caption);
    } else {
        // ShowModal returns only when the window closes, so the caption is queued and set from
        // inside the modal loop. The guarded pointer covers a window destroyed before the queued
        // call runs.
        QPointer<TFormEditeurRTFEtendu> garde(e);
        QMetaObject::invokeMethod(e, [garde, caption] { if (garde) garde->SetCaption(caption); }, Qt::QueuedConnection);
        e->ShowModal();
    }
}

// Static and driven by the object name alone: "FormEditeurRTFEtenduAB_ESPW_C_SEPW_10" gives
// recipient "AB C" and column DN_NP1. Senders with another name, and years other than N and N+1,
// leave without touching the table.
void TAppelEditeurDestNote::SurFermetureEditeur(QObject* Sender)
{
    auto* e = qobject_cast<TFormEditeurRTFEtendu*>(Sender);
    if (!e)
        return;
    QString nom = e->objectName();
    if (!nom.startsWith(kPrefixeFenetre))
        return;
    nom = nom.mid(kPrefixeFenetre.size());
    const qsizetype p = nom.indexOf(kSeparateurExercice);
    if (p < 0)
        return;   // a cycle note: the editor saves it
    const QString code = nom.left(p).replace(kEspace, QStringLiteral(" "));
    const QString exercice = nom.mid(p + kSeparateurExercice.size());
    QString colonne;
    if (exercice == QLatin1String("0"))
        colonne = QStringLiteral("DN_N");
    else if (exercice == QLatin1String("10"))
        colonne = QStringLiteral("DN_NP1");
    else
        return;
    // The table is opened anew here, since the one used for loading was local to the opening call
    // and is gone by now.
    auto t = TableDestinataire(kBaseDossier);
    if (t->FindKey({Variant(code)}))
        KWEBdd::EditerEnreg(*t);
    else {
        // A first note for this recipient needs its key set by hand, or the next search by code
        // would not find the record.
        KWEBdd::AjouterEnreg(*t, 0);
        t->FieldByName(QStringLiteral("DN_CODE"))->SetAsString(code);
    }
    // An emptied note clears the column instead of storing blank RTF, so the next opening offers
    // the model again. A text that fails the check leaves the column as it was.
    if (e->EstVide())
        t->FieldByName(colonne)->Clear();
    else if (e->TexteRTFCorrecte())
        t->FieldByName(colonne)->SetAsString(e->TexteRTF());
    KWEBdd::ValiderEnreg(*t);
}

void TAppelEditeurDestNote::FermetureFiches()
{
    // The close handler does not change the list, so closing windows inside this loop is sound.
    for (const auto& f : FListeFiches)
        if (f->isVisible())
            f->close();
}

void TAppelEditeurDestNote::LiberationFiches()
{
    // Closing comes first so that the close handler can still read each editor's text; clearing
    // the list then destroys the windows, and pointers to them end here.
    FermetureFiches();
    FListeFiches.clear();
}

// A call after the release makes a new launcher. The static flag keeps the exit routine from being
// registered a second time in that case.
TAppelEditeurDestNote& AppelEditeurDestNote()
{
    if (!GAppel) {
        GAppel = std::make_unique<TAppelEditeurDestNote>();
        // The windows go while the application object still exists.
        static const bool KSortieEnregistree = (qAddPostRoutine(&LibererAppelEditeurDestNote), true);
        (void)KSortieEnregistree;
    }
    return *GAppel;
}

void LibererAppelEditeurDestNote()
{
    // Does nothing when the launcher is already gone, so a call by hand and the one at exit can
    // both happen.
    GAppel.reset();
}
