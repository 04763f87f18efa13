// The review notes of an accounting dossier in the rich-text editor: the cycle note of one fiscal
// year (saved into NOTES_CYCLE, which withdraws the cycle's validation and supervision marks of
// that year) and the synthesis panel gathering, cycle by cycle, the cycle notes and the account
// and calculation notes that a recipient receives.
#include "printing/editeur/F_EditeurRTFEtendu.h"

#include "core/U_Evaluateur.h"
#include "core/U_KWEFormater.h"
#include "core/U_KWERTF.h"
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/sql/U_KWEValSQL.h"
#include "forms/F_Attente.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/WPRichText.h"

#include <QComboBox>
#include <QFrame>
#include <QHash>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// Two databases are read: this one holds the dossier's notes, accounts and validation marks, while
// the category labels and the feed table saying which notes a recipient gets come from
// kBaseCommuneNotes.
const QString kBaseDossierNotes = QStringLiteral("DB_D_COMPTA");
const QString kBaseCommuneNotes = QStringLiteral("DB_C_COMPTA");

// Loading, saving and the year change all go through this test, so widening it makes more columns
// writable. Years 1 to 9 fail it and are for reading.
bool EstExerciceNoteModifiable(int Exercice)
{
    return Exercice == TFormEditeurRTFEtendu::ExerciceN || Exercice == TFormEditeurRTFEtendu::ExerciceNP1;
}

// The NOTES_CYCLE column of a year: NOTE_CYCLE_N, NOTE_CYCLE_NP1, NOTE_CYCLE_N1 to N9.
QString ColonneNoteCycle(int Exercice)
{
    if (Exercice == TFormEditeurRTFEtendu::ExerciceN)
        return QStringLiteral("NOTE_CYCLE_N");
    if (Exercice == TFormEditeurRTFEtendu::ExerciceNP1)
        return QStringLiteral("NOTE_CYCLE_NP1");
    // Any other value goes into the name as it is: 3 gives NOTE_CYCLE_N3. The caller must keep to
    // 1 to 9, since no range is checked here.
    return QStringLiteral("NOTE_CYCLE_N%1").arg(Exercice);
}

// A value of the dossier as a literal of the statements' common dialect: never a piece of SQL.
QString LitteralNote(const QString& Valeur)
{
    return KWEValSQLJet::Dialecte().Texte(Valeur);
}

void OuvrirTableNoteSiFermee(TKWETable* Table)
{
    // A null table is skipped, so optional tables can be passed without a test. A table already
    // open keeps its current row and state.
    if (Table && !Table->Active())
        Table->Open();
}

// Writes one paragraph at the end of the rich text: the text, then a paragraph mark.
void EcrireLigneNote(QTextCursor& Curseur, const QString& Texte, bool Gras)
{
    QTextCharFormat f;
    f.setFontWeight(Gras ? QFont::Bold : QFont::Normal);
    // The cursor is sent to the end first, so callers need not care where the last insertion left
    // it. The new empty paragraph takes the same weight as the text; the next call sets its own.
    Curseur.movePosition(QTextCursor::End);
    Curseur.insertText(Texte, f);
    Curseur.insertBlock(QTextBlockFormat(), f);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Loading and saving the cycle note
// ---------------------------------------------------------------------------------------------

void ChargerNoteCycle(int Exercice, const QString& CodeCycle, TWPRichText* RichText, TKWETable* Table)
{
    // The caller must pass a non-null table, as SurChangementExercice does: the opening tolerates
    // null but the key search below does not.
    OuvrirTableNoteSiFermee(Table);
    QString note;
    const bool modifiable = EstExerciceNoteModifiable(Exercice);
    // The search also decides the state in which the table is left. For a modifiable year the row
    // found goes into edit, and if there is none a new row is started with its key CYC_CODE
    // filled. Nothing is posted here. For a read-only year a missing row just gives an empty note.
    if (Table->FindKey({Variant(CodeCycle)})) {
        note = KWEMemo::Formater(Table->FieldByName(ColonneNoteCycle(Exercice))->AsString());
        if (modifiable)
            KWEBdd::EditerEnreg(*Table);
    } else if (modifiable) {
        KWEBdd::AjouterEnreg(*Table, 0);
        Table->FieldByName(QStringLiteral("CYC_CODE"))->SetAsString(CodeCycle);
    }
    // This return comes after the edit or append above, so an empty note of a modifiable year
    // still leaves a row open for typing.
    if (note.isEmpty()) {
        RichText->clear();
        return;
    }
    // Each CR LF pair is reduced to one CR before loading: "a\r\nb" is handed over as "a\rb".
    note.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    KWERichText::ChargerRichEdit(note, RichText);
    // Puts the visible cursor at the start of the last line: first to the end of the document,
    // then back along that line.
    QTextCursor c(RichText->document());
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfLine);
    RichText->setTextCursor(c);
}

void TFormEditeurRTFEtendu::EnregistrerNoteCycle()
{
    // The year shown decides both whether anything is saved and which column is written, so
    // ExerciceAfficher must still be the year of the text in the editor when this is called.
    if (!TableNOTECYCLE || !EstExerciceNoteModifiable(ExerciceAfficher))
        return;
    OuvrirTableNoteSiFermee(TableNOTECYCLE);
    // Emptiness is judged on the plain text because RTF carries markup even when nothing is typed.
    // A note without characters is stored as an empty string, not as an RTF shell; a lone space or
    // paragraph break still counts as text.
    const QString valeur = WPRichText->toPlainText().isEmpty() ? QString() : TexteRTF();
    const QString colonne = ColonneNoteCycle(ExerciceAfficher);
    // The row is searched again rather than taken from the load, so the table may have moved
    // since. Both branches post at once, before the marks are touched.
    if (TableNOTECYCLE->FindKey({Variant(CycleEnCours)})) {
        KWEBdd::EditerEnreg(*TableNOTECYCLE);
        TableNOTECYCLE->FieldByName(colonne)->SetAsString(valeur);
        KWEBdd::ValiderEnreg(*TableNOTECYCLE);
    } else {
        KWEBdd::AjouterEnreg(*TableNOTECYCLE, 0);
        TableNOTECYCLE->FieldByName(QStringLiteral("CYC_CODE"))->SetAsString(CycleEnCours);
        TableNOTECYCLE->FieldByName(colonne)->SetAsString(valeur);
        KWEBdd::ValiderEnreg(*TableNOTECYCLE);
    }

    // The marks of the year: the supervision mark only with the supervision right, else both.
    if (!TableCYCLE_VAL_SURV)
        return;
    OuvrirTableNoteSiFermee(TableCYCLE_VAL_SURV);
    // A cycle without a row here has no mark to withdraw, and none is created for it.
    if (!TableCYCLE_VAL_SURV->FindKey({Variant(CycleEnCours)}))
        return;
    // Two suffixes are enough: the test at the top has already sent the years 1 to 9 away.
    const QString suffixe = ExerciceAfficher == ExerciceNP1 ? QStringLiteral("_NP1") : QString();
    TField* surv = TableCYCLE_VAL_SURV->FieldByName(QStringLiteral("CYC_CODE_SURV") + suffixe);
    TField* val = TableCYCLE_VAL_SURV->FieldByName(QStringLiteral("CYC_CODE_VAL") + suffixe);
    // With the supervision right, a validation already given survives the change of the note.
    // Without it both marks go. In either case the row is edited and posted only if there is a
    // mark to clear.
    if (FonctionRSUPAutoriser) {
        if (!surv->AsString().isEmpty()) {
            KWEBdd::EditerEnreg(*TableCYCLE_VAL_SURV);
            surv->SetAsString(QString());
            KWEBdd::ValiderEnreg(*TableCYCLE_VAL_SURV);
        }
    } else if (!surv->AsString().isEmpty() || !val->AsString().isEmpty()) {
        KWEBdd::EditerEnreg(*TableCYCLE_VAL_SURV);
        surv->SetAsString(QString());
        val->SetAsString(QString());
        KWEBdd::ValiderEnreg(*TableCYCLE_VAL_SURV);
    }
    // One row carries the marks of both years, so it may go only when all four are empty. Clearing
    // the marks of N while CYC_CODE_VAL_NP1 is filled keeps the row.
    bool vide = true;
    for (const char* marque : {"CYC_CODE_SURV", "CYC_CODE_SURV_NP1", "CYC_CODE_VAL", "CYC_CODE_VAL_NP1"})
        vide = vide && TableCYCLE_VAL_SURV->FieldByName(QLatin1String(marque))->AsString().isEmpty();
    if (vide) {
        // The row is deleted by a statement that bypasses the open table, which is why the table
        // is refreshed straight after; otherwise it could still show the deleted row.
        KWEBdd::ExecuterSQL(kBaseDossierNotes, QStringLiteral("DELETE FROM CYCLE_VAL_SURV WHERE CYC_CODE = ") + LitteralNote(CycleEnCours));
        KWEBdd::RafraichirTables({TableCYCLE_VAL_SURV});
    }
}

// ---------------------------------------------------------------------------------------------
// The year list, the panels at show
// ---------------------------------------------------------------------------------------------

void TFormEditeurRTFEtendu::CreerComposantsNotes()
{
    // Must run before ConstruireNoteAuto, which uses the wait window, the evaluator and the memory
    // table made here without testing them.
    AttenteNoteAuto = new TAttente(this);
    AttenteNoteAuto->setObjectName(QStringLiteral("AttenteNoteAuto"));
    EvalNoteCalcul = std::make_unique<TEvaluateur>();
    EvalNoteCalcul->SetFormule(QStringLiteral("0"));
    EvalNoteCalcul->SetIgnorerDivParZero(false);

    auto& t = kbmMemTableNoteAuto;
    t = std::make_unique<TKWEMemTable>();
    t->SetName(QStringLiteral("kbmMemTableNoteAuto"));
    t->FieldDefs().Add(QStringLiteral("CPT_CODE"), ftString, 12);
    // The width of 150 is matched by the cut entete.left(150) in CollecterNotes; change both
    // together.
    t->FieldDefs().Add(QStringLiteral("ENTETE"), ftString, 150);
    t->FieldDefs().Add(QStringLiteral("NOTE"), ftWideMemo, 0);
    t->FieldDefs().Add(QStringLiteral("POSITION"), ftInteger, 0);
    t->FieldDefs().Add(QStringLiteral("DATE"), ftDateTime, 0);
    t->FieldDefs().Add(QStringLiteral("CYC_CODE"), ftString, 20);
    t->FieldDefs().Add(QStringLiteral("RESULTAT"), ftWideMemo, 0);
    t->FieldDefs().Add(QStringLiteral("CATEGORIE"), ftString, 5);
    t->FieldDefs().Add(QStringLiteral("SUS"), ftBoolean, 0);
    t->FieldDefs().Add(QStringLiteral("PER"), ftBoolean, 0);
    t->FieldDefs().Add(QStringLiteral("TERMINER"), ftBoolean, 0);
    // This index, not the order of insertion, gives the reading order: cycle, account, position,
    // then the most recent date first. Account and calculation notes are collected in two passes
    // and come out merged by account, which lets RemplirNoteAuto write an account heading when the
    // code changes.
    TIndexDef& ordre = t->IndexDefs().Add(QStringLiteral("Ordre"), QStringLiteral("CYC_CODE;CPT_CODE;POSITION;DATE"));
    ordre.DescFields = QStringLiteral("DATE");
    t->SetIndexName(QStringLiteral("Ordre"));

    // The activated signal comes from a choice by the user, not from setCurrentIndex, so putting
    // the list back after a refusal does not call the handler again. Choosing the same year again
    // does call it.
    connect(ComboBoxExercices, qOverload<int>(&QComboBox::activated), this,
            [this](int Index) { SurChangementExercice(Index); });
}

void TFormEditeurRTFEtendu::PapierGris(TWPRichText* RichText, bool Gris)
{
    // Only the Base colour changes. The grey is the palette's own Button colour, so repeated calls
    // give the same result; the way back is plain white, whatever Base was before.
    QPalette p = RichText->palette();
    p.setColor(QPalette::Base, Gris ? p.color(QPalette::Button) : QColor(Qt::white));
    RichText->setPalette(p);
}

void TFormEditeurRTFEtendu::PreparerNotesAffichage()
{
    PanelNoteAuto->setVisible(FAfficherNoteAuto);
    if (FAfficherNoteAuto) {
        ConstruireNoteAuto();
        // Locks the editor for years 1 to 9. For the other years the read-only state is left as it
        // was found, not released.
        if (ExerciceAfficher >= 1 && ExerciceAfficher <= 9)
            WPRichText->setReadOnly(true);
        PapierGris(WPRichText, !EstExerciceNoteModifiable(ExerciceAfficher));
        MajEtatMenus();
    }
    PanelExercice->setVisible(AfficherNoteCycle);
    if (AfficherNoteCycle)
        OuvrirTableNoteSiFermee(TableNOTECYCLE);
}

void TFormEditeurRTFEtendu::SurChangementExercice(int Index)
{
    // The comparison is made on RTF, so a change of formatting alone counts as a modification. In
    // a read-only year the result is false whatever the text.
    FDocModifie = TexteRTF() != FTexteOrigine && EstExerciceNoteModifiable(ExerciceAfficher);
    if (FDocModifie) {
        const int r = KweMessageDlg::Afficher(
            QStringLiteral("Votre note est en cours de modification. En changeant d'exercice vous enregistrerez ces "
                           "modifications.\r\nÊtes-vous sur de vouloir continuer ?"),
            mtInformation, mbYesNo, 0, 0, this);
        if (r != mrYes) {
            // The note stays as typed; the list shows again the year of the note shown.
            ComboBoxExercices->setCurrentIndex(ExerciceAfficher == ExerciceN     ? 0
                                               : ExerciceAfficher == ExerciceNP1 ? 1
                                                                                 : ExerciceAfficher + 1);
            return;
        }
        // Saving must come before ExerciceAfficher changes below, because the save takes its
        // column and its marks from that value.
        EnregistrerNoteCycle();
    }
    QString suffixe;
    // From position 2 on, the year is the position less one: entry 4 is year 3, with the suffix
    // NM3 and so the column DN_NM3. The refusal above does the reverse, 3 + 1 = 4. A negative
    // index is treated as N.
    if (Index <= 0) {
        ExerciceAfficher = ExerciceN;
        suffixe = QStringLiteral("N");
    } else if (Index == 1) {
        ExerciceAfficher = ExerciceNP1;
        suffixe = QStringLiteral("NP1");
    } else {
        ExerciceAfficher = Index - 1;
        suffixe = QStringLiteral("NM%1").arg(Index - 1);
    }
    const bool modifiable = EstExerciceNoteModifiable(ExerciceAfficher);
    MenuItemOutil->menuAction()->setVisible(modifiable && !MenuItemOutil->actions().isEmpty());
    // The synthesis reads ExerciceAfficher, so it is rebuilt once the new year is set.
    if (FAfficherNoteAuto)
        ConstruireNoteAuto();
    // The view-only mode locks even N and NP1, whose notes could otherwise be typed in.
    WPRichText->setReadOnly(!modifiable || FModeUtilisation == tmuVisuSeul);
    if (AfficherNoteCycle && TableNOTECYCLE) {
        ChargerNoteCycle(ExerciceAfficher, CycleEnCours, WPRichText, TableNOTECYCLE);
        PapierGris(WPRichText, !modifiable);
    } else {
        // Without a cycle note to show, the text is the recipient's own note for the year. A
        // recipient without a row gets an empty text.
        auto q = KWEBdd::CreerRequete(kBaseDossierNotes,
                                      QStringLiteral("SELECT DN_%1 AS NT FROM DESTINATAIRE_NOTE WHERE DN_CODE = %2")
                                          .arg(suffixe, LitteralNote(CodeDestinataire)));
        const QString note = q->Eof() ? QString() : KWEMemo::Formater(q->FieldByName(QStringLiteral("NT"))->AsString());
        KWERichText::ChargerRichEdit(note, WPRichText);
    }
    // The reference is taken back from the editor, not from the stored value: the RTF it writes
    // may differ from what it was given, and that difference would look like typing at the next
    // change of year.
    FTexteOrigine = TexteRTF();
    MajEtatMenus();
}

// ---------------------------------------------------------------------------------------------
// The synthesis panel
// ---------------------------------------------------------------------------------------------

void TFormEditeurRTFEtendu::ConstruireNoteAuto()
{
    // The panel is unlocked for the time of the filling and locked again on both ways out, the
    // exception included.
    WPRichTextAuto->setReadOnly(false);
    WPRichTextAuto->clear();
    AttenteNoteAuto->SetTexte(QStringLiteral("Chargement des notes de synthèse automatique..."));
    AttenteNoteAuto->SetPosition(0);
    // The filling is handed to the wait window as a callback capturing this form. It is detached
    // after the run, also on failure, so that it does not stay attached between two runs.
    AttenteNoteAuto->SurTraitement = [this](QObject*) { RemplirNoteAuto(); };
    try {
        AttenteNoteAuto->Executer();
    } catch (...) {
        AttenteNoteAuto->SurTraitement = nullptr;
        WPRichTextAuto->setReadOnly(true);
        throw;
    }
    AttenteNoteAuto->SurTraitement = nullptr;
    WPRichTextAuto->setReadOnly(true);
}

void TFormEditeurRTFEtendu::CollecterNotes(bool NotesCalcul, TKWETable& Alimentation)
{
    KWEBdd::RafraichirTables({&Alimentation});
    QHash<QString, QString> categories;
    {
        // The labels are read once into a hash, which spares a query for each note in the loop
        // below.
        auto q = KWEBdd::CreerRequete(kBaseCommuneNotes, QStringLiteral("SELECT CN_CODE, CN_LIB FROM CATEGORIE_NOTE"));
        for (q->First(); !q->Eof(); q->Next())
            categories.insert(q->FieldByName(QStringLiteral("CN_CODE"))->AsString(),
                              q->FieldByName(QStringLiteral("CN_LIB"))->AsString());
    }
    // Both statements give their columns the same aliases, so one loop serves the two kinds of
    // note. The inner join drops a note whose account has no row in BALANCE.
    const QString sql =
        NotesCalcul
            ? QStringLiteral("SELECT CYC_CODE, NOTES_CAL_COMPTE.CPT_CODE, NCC_TXT AS NT, NCC_CAT AS CAT, NCC_COL AS COL, "
                             "NCC_DATE AS DT, NCC_SUS AS SUS, NCC_PER AS PER, NCC_REG AS REG, NCC_FORMULE AS RES FROM "
                             "NOTES_CAL_COMPTE INNER JOIN BALANCE ON (BALANCE.CPT_CODE = NOTES_CAL_COMPTE.CPT_CODE) "
                             "WHERE NCC_EXE = %1 ORDER BY NOTES_CAL_COMPTE.CPT_CODE, NCC_CAT, NCC_PER, NCC_SUS, NCC_REG, "
                             "NCC_DATE DESC")
            : QStringLiteral("SELECT CYC_CODE, NOTES_COMPTE.CPT_CODE, NC_NOTE AS NT, NC_CAT AS CAT, NC_COL AS COL, "
                             "NC_DATE AS DT, NC_SUS AS SUS, NC_PER AS PER, NC_REG AS REG, \"\" AS RES FROM NOTES_COMPTE "
                             "INNER JOIN BALANCE ON (BALANCE.CPT_CODE = NOTES_COMPTE.CPT_CODE) WHERE NC_EXE = %1 ORDER BY "
                             "NOTES_COMPTE.CPT_CODE, NC_CAT, NC_PER, NC_SUS, NC_REG, NC_DATE DESC");
    auto q = KWEBdd::CreerRequete(kBaseDossierNotes, sql.arg(ExerciceAfficher));
    TKWEMemTable& t = *kbmMemTableNoteAuto;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString cat = q->FieldByName(QStringLiteral("CAT"))->AsString();
        // A note without a category is looked up under NC, but cat itself stays empty: the heading
        // and the stored CATEGORIE depend on that.
        const QString categorie = cat.isEmpty() ? QStringLiteral("NC") : cat;
        // The search does two things: it drops the note if the recipient has no row for this
        // category, and otherwise it sets Alimentation on the row whose flags are read just below.
        if (!Alimentation.FindKey({Variant(CodeDestinataire), Variant(categorie)}))
            continue;
        const bool sus = q->FieldByName(QStringLiteral("SUS"))->AsBoolean();
        const bool per = q->FieldByName(QStringLiteral("PER"))->AsBoolean();
        const bool reg = q->FieldByName(QStringLiteral("REG"))->AsBoolean();
        auto drapeau = [&Alimentation](const char* Nom) { return Alimentation.FieldByName(QLatin1String(Nom))->AsBoolean(); };
        // REG chooses between the plain flag and its _TER form. An unsettled SUS note needs
        // ADN_SUS, a settled one ADN_SUS_TER. A note that is both SUS and PER passes if either of
        // its two flags is set. A note with neither depends on ADN_AUCUN alone, whatever REG says.
        const bool garde = (sus && !reg && drapeau("ADN_SUS")) || (sus && reg && drapeau("ADN_SUS_TER"))
                           || (per && !reg && drapeau("ADN_PER")) || (per && reg && drapeau("ADN_PER_TER"))
                           || (!sus && !per && drapeau("ADN_AUCUN"));
        if (!garde)
            continue;
        // The rank inside an account runs from 1 to 5, PER being tested before SUS, and 5 is left
        // for notes with no status. Calculation notes are shifted by 5: a PER note without REG
        // ranks 2 as an account note and 7 as a calculation note, so account notes come first.
        int position = 5;
        if (per && reg)
            position = 1;
        else if (per)
            position = 2;
        else if (sus && !reg)
            position = 3;
        else if (sus)
            position = 4;
        if (NotesCalcul)
            position += 5;

        QString resultat;
        // One evaluator serves all the notes, its formula being replaced each time. A formula that
        // fails marks its own note #CALCUL and the collection goes on.
        try {
            EvalNoteCalcul->SetFormule(q->FieldByName(QStringLiteral("RES"))->AsString());
            resultat = KWEFormater::Nombre(EvalNoteCalcul->Calculer(), atcMonnetaire);
        } catch (const std::exception&) {
            resultat = QStringLiteral("#CALCUL");
        }

        QString entete;
        if (cat.isEmpty())
            entete = NotesCalcul ? QStringLiteral("Note de calcul") : QStringLiteral("Note de compte");
        else
            entete = categories.value(cat, QStringLiteral("Catégorie inconnue"));
        // A note that is both SUS and PER matches none of the three cases and gets no status text.
        // An unsettled SUS account note without category reads "Note de compte / Point en suspens
        // (non reglé)".
        if (!sus && !per)
            entete += QStringLiteral(" / Aucun statut");
        else if (per && !sus)
            entete += QStringLiteral(" / Note permanente") + (reg ? QString() : QStringLiteral(" (reconduite sur N+1)"));
        else if (sus && !per)
            entete += QStringLiteral(" / Point en suspens") + (reg ? QString() : QStringLiteral(" (non reglé)"));
        // A zero date stands for no date: the COL value and the date are then both left out of the
        // heading.
        const TDateTime date = q->FieldByName(QStringLiteral("DT"))->AsDateTime();
        if (date != 0)
            entete += QStringLiteral(" / ") + q->FieldByName(QStringLiteral("COL"))->AsString() + QStringLiteral(" le ")
                      + KWEFormater::Date(date);

        t.Append();
        t.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(q->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
        t.FieldByName(QStringLiteral("ENTETE"))->SetAsString(entete.left(150));
        t.FieldByName(QStringLiteral("NOTE"))->SetAsString(q->FieldByName(QStringLiteral("NT"))->AsString());
        t.FieldByName(QStringLiteral("POSITION"))->SetAsInteger(position);
        t.FieldByName(QStringLiteral("DATE"))->SetAsDateTime(date);
        t.FieldByName(QStringLiteral("CYC_CODE"))->SetAsString(q->FieldByName(QStringLiteral("CYC_CODE"))->AsString());
        t.FieldByName(QStringLiteral("RESULTAT"))->SetAsString(resultat);
        t.FieldByName(QStringLiteral("CATEGORIE"))->SetAsString(cat);
        t.FieldByName(QStringLiteral("SUS"))->SetAsBoolean(sus);
        t.FieldByName(QStringLiteral("PER"))->SetAsBoolean(per);
        t.FieldByName(QStringLiteral("TERMINER"))->SetAsBoolean(reg);
        t.Post();
    }
}

void TFormEditeurRTFEtendu::RemplirNoteAuto()
{
    TKWEMemTable& t = *kbmMemTableNoteAuto;
    if (!t.Active())
        t.Open();
    std::unique_ptr<TKWETable> alimentation =
        KWEBdd::CreerTable(kBaseCommuneNotes, QStringLiteral("ALIMENTATION_DESTINATAIRE_NOTE"), QStringLiteral("PrimaryKey"), true,
                           mcComplet, false);
    // Emptied before collecting, since the table outlives each run and would otherwise keep the
    // notes of the year shown before. CollecterNotes only appends.
    t.EmptyTable();
    CollecterNotes(false, *alimentation);
    if (ParamNoteCalcul)
        CollecterNotes(true, *alimentation);
    // The maximum is the number of notes collected, and the position moves by one for each note
    // written. Notes whose cycle is not in TableCYCLE are never written, so the bar may stop
    // short.
    AttenteNoteAuto->SetValeurMax(t.RecordCount());

    OuvrirTableNoteSiFermee(TableCYCLE);
    OuvrirTableNoteSiFermee(TableNOTECYCLE);
    std::unique_ptr<TKWETable> comptes =
        KWEBdd::CreerTable(kBaseDossierNotes, QStringLiteral("COMPTE"), QStringLiteral("PrimaryKey"), true, mcComplet, false);
    QString dernierCompte;
    QTextCursor c(WPRichTextAuto->document());
    int avance = 0;
    // Completes NOTE_CYCLE_N in the query below: nothing for N, P1 for NP1, the digit for a past
    // year, as in NOTE_CYCLE_N4. The results must stay equal to those of ColonneNoteCycle.
    const QString suffixeNote = ExerciceAfficher == ExerciceN     ? QString()
                                : ExerciceAfficher == ExerciceNP1 ? QStringLiteral("P1")
                                                                  : QString::number(ExerciceAfficher);
    if (!TableCYCLE)
        return;
    // The loop moves TableCYCLE itself and leaves it at its end; code that needs a given cycle
    // afterwards must search for it again.
    for (TableCYCLE->First(); !TableCYCLE->Eof(); TableCYCLE->Next()) {
        const QString code = TableCYCLE->FieldByName(QStringLiteral("CYC_CODE"))->AsString();
        const QString libelle = TableCYCLE->FieldByName(QStringLiteral("CYC_LIB"))->AsString();
        AttenteNoteAuto->SetTexte(QStringLiteral("Chargement des notes de synthèse automatique du cycle %1...").arg(code));
        const QString ligneCycle = QStringLiteral("CYCLE ") + code + QStringLiteral(" - ") + libelle;
        bool entete = false;

        const QString cycles = alimentation->Active() && !alimentation->IsEmpty()
                                   ? alimentation->FieldByName(QStringLiteral("ADN_CYCLE"))->AsString()
                                   : QString();
        if (!code.isEmpty() && cycles.contains(code)) {
            // A separate query leaves the current row of TableNOTECYCLE alone. It reads the stored
            // note, so text typed but not yet saved does not appear in the panel.
            auto q = KWEBdd::CreerRequete(kBaseDossierNotes, QStringLiteral("SELECT NOTE_CYCLE_N%1 AS NT FROM NOTES_CYCLE WHERE CYC_CODE = %2")
                                                            .arg(suffixeNote, LitteralNote(code)));
            const QString note = q->Eof() ? QString() : KWEMemo::Formater(q->FieldByName(QStringLiteral("NT"))->AsString());
            // A blank note writes nothing and leaves entete false, so the cycle heading can still
            // be written by the first collected note.
            if (!note.trimmed().isEmpty()) {
                EcrireLigneNote(c, ligneCycle, true);
                EcrireLigneNote(c, QString(), true);
                // The note is first loaded into a temporary document, as RTF or plain text, then
                // inserted as a fragment: it keeps its own formatting without replacing what the
                // panel already holds.
                QTextDocument document;
                if (KWERTF::EstRTF(note))
                    KWERTF::Charger(note, document);
                else
                    document.setPlainText(note);
                c.movePosition(QTextCursor::End);
                // Drops the bold left by the heading, so that it does not carry over into the
                // inserted note.
                c.setCharFormat(QTextCharFormat());
                c.insertFragment(QTextDocumentFragment(&document));
                c.insertBlock(QTextBlockFormat(), QTextCharFormat());
                EcrireLigneNote(c, QString(), false);
                entete = true;
            }
        }

        // The whole table is walked again for each cycle: 20 cycles and 300 notes make 6000 rows
        // visited.
        for (t.First(); !t.Eof(); t.Next()) {
            if (t.FieldByName(QStringLiteral("CYC_CODE"))->AsString() != code)
                continue;
            if (!entete) {
                EcrireLigneNote(c, ligneCycle, true);
                EcrireLigneNote(c, QString(), false);
                entete = true;
            }
            const QString compte = t.FieldByName(QStringLiteral("CPT_CODE"))->AsString();
            if (compte != dernierCompte) {
                QString libelleCompte;
                // An account not found in COMPTE still gets its heading, with an empty label after
                // the colon.
                if (comptes->FindKey({Variant(compte)}))
                    libelleCompte = comptes->FieldByName(QStringLiteral("CPT_LIB"))->AsString();
                EcrireLigneNote(c, QStringLiteral("* ") + compte + QStringLiteral(" : ") + libelleCompte, true);
                EcrireLigneNote(c, QString(), false);
                dernierCompte = compte;
            }
            EcrireLigneNote(c, t.FieldByName(QStringLiteral("ENTETE"))->AsString(), true);
            const QString resultat = t.FieldByName(QStringLiteral("RESULTAT"))->AsString();
            const QString note = t.FieldByName(QStringLiteral("NOTE"))->AsString();
            // A result is added after a tab unless its text is exactly 0,00, so a calculation that
            // really comes to zero shows no figure. #CALCUL is not filtered and appears beside its
            // note.
            EcrireLigneNote(c, resultat != QLatin1String("0,00") ? note + QLatin1Char('\t') + resultat : note, false);
            EcrireLigneNote(c, QString(), false);
            AttenteNoteAuto->SetPosition(++avance);
        }
    }
}
