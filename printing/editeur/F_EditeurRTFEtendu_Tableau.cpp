// Table commands of the rich-text editor and the query table written into any rich text.
#include "core/U_KWEFormater.h"
#include "forms/U_KWECreerFiches.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/WPRichText.h"
#include "printing/editeur/F_EditeurRTFEtendu.h"
#include "printing/editeur/F_RTFSelectionValeur.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

// Common to the table inserted by hand and to the query table, which adds its column widths to its
// own copy. Collapsed borders with no spacing make neighbouring cells share one line.
QTextTableFormat FormatTableau()
{
    QTextTableFormat f;
    f.setBorder(1);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderCollapse(true);
    f.setCellSpacing(0);
    f.setCellPadding(2);
    return f;
}

// Selects the cells Ligne..Ligne+NbLignes-1 x Colonne..Colonne+NbColonnes-1.
void SelectionnerCellules(TWPRichText* rt, QTextTable* t, int ligne, int nbLignes, int colonne, int nbColonnes)
{
    // The selection runs from the start of the top left cell to the end of the bottom right one,
    // which Qt treats as a block of cells. Row 2, one row, column 0 and three columns select cells
    // (2,0) to (2,2). Both counts must be at least 1, hence the std::max in the callers.
    QTextCursor c = t->cellAt(ligne, colonne).firstCursorPosition();
    c.setPosition(t->cellAt(ligne + nbLignes - 1, colonne + nbColonnes - 1).lastCursorPosition().position(),
                  QTextCursor::KeepAnchor);
    rt->setTextCursor(c);
}

} // namespace

void TFormEditeurRTFEtendu::InsererTableau()
{
    QDialog d(this);
    d.setObjectName(QStringLiteral("DialogueTableau"));
    d.setWindowTitle(QStringLiteral("Insérer un tableau"));
    auto* colonnes = new QSpinBox(&d);
    colonnes->setObjectName(QStringLiteral("SpinColonnes"));
    // The lower bounds of 1 here and for the rows guarantee that insertTable never receives an
    // empty size.
    colonnes->setRange(1, 63);
    colonnes->setValue(2);
    auto* lignes = new QSpinBox(&d);
    lignes->setObjectName(QStringLiteral("SpinLignes"));
    lignes->setRange(1, 500);
    lignes->setValue(2);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    connect(boutons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto* l = new QFormLayout(&d);
    l->addRow(QStringLiteral("Nombre de colonnes :"), colonnes);
    l->addRow(QStringLiteral("Nombre de lignes :"), lignes);
    l->addRow(boutons);
    const int unite = FUniteGlobale;   // the table dialog may change the global unit
    const bool ok = d.exec() == QDialog::Accepted;
    // Restored before the answer is tested, so that a cancelled dialog leaves the unit unchanged
    // too.
    FUniteGlobale = unite;
    if (!ok)
        return;
    WPRichText->textCursor().insertTable(lignes->value(), colonnes->value(), FormatTableau());
    // A paragraph after the table, at the end of the document.
    QTextCursor fin(WPRichText->document());
    fin.movePosition(QTextCursor::End);
    fin.insertBlock();
}

void TFormEditeurRTFEtendu::InsererColonne()
{
    // Adds to the right of the cursor's cell. In the last column of three, the index is 2 + 1 = 3,
    // which Qt takes as an append.
    if (QTextTable* t = WPRichText->TableCourante())
        t->insertColumns(t->cellAt(WPRichText->textCursor()).column() + 1, 1);
}

void TFormEditeurRTFEtendu::InsererLigne()
{
    if (QTextTable* t = WPRichText->TableCourante())
        t->insertRows(t->cellAt(WPRichText->textCursor()).row() + 1, 1);
}

void TFormEditeurRTFEtendu::SupprimerTableau()
{
    // Qt removes the table itself when all its rows go, so no empty frame stays behind.
    if (QTextTable* t = WPRichText->TableCourante())
        t->removeRows(0, t->rows());
}

void TFormEditeurRTFEtendu::SupprimerColonne()
{
    // The four values are filled by the call and used only when the cursor is in a table. A count
    // of 0 is raised to 1, so one column is removed even without a block of cells selected.
    // Removing all the columns removes the table.
    int l, nl, c, nc;
    WPRichText->CellulesSelectionnees(l, nl, c, nc);
    if (QTextTable* t = WPRichText->TableCourante())
        t->removeColumns(c, std::max(1, nc));
}

void TFormEditeurRTFEtendu::SupprimerLigne()
{
    int l, nl, c, nc;
    WPRichText->CellulesSelectionnees(l, nl, c, nc);
    if (QTextTable* t = WPRichText->TableCourante())
        t->removeRows(l, std::max(1, nl));
}

void TFormEditeurRTFEtendu::SelectionnerTableau()
{
    if (QTextTable* t = WPRichText->TableCourante())
        SelectionnerCellules(WPRichText, t, 0, t->rows(), 0, t->columns());
}

void TFormEditeurRTFEtendu::SelectionnerColonne()
{
    int l, nl, c, nc;
    WPRichText->CellulesSelectionnees(l, nl, c, nc);
    if (QTextTable* t = WPRichText->TableCourante())
        SelectionnerCellules(WPRichText, t, 0, t->rows(), c, std::max(1, nc));
}

void TFormEditeurRTFEtendu::SelectionnerLigne()
{
    int l, nl, c, nc;
    WPRichText->CellulesSelectionnees(l, nl, c, nc);
    if (QTextTable* t = WPRichText->TableCourante())
        SelectionnerCellules(WPRichText, t, l, std::max(1, nl), 0, t->columns());
}

void TFormEditeurRTFEtendu::FractionnerTableau()
{
    // The two tables end up apart with an empty paragraph between them, where the cursor goes.
    if (!WPRichText->FractionnerTable())
        return;
    QTextCursor c = WPRichText->textCursor();
    // Relies on the split leaving the cursor inside the second table. The position just before its
    // first cell then falls in the paragraph between the two.
    QTextTable* seconde = c.currentTable();
    c.setPosition(seconde->firstPosition() - 1);
    WPRichText->setTextCursor(c);
    WPRichText->Reformater();
}

void TFormEditeurRTFEtendu::FusionnerCellules()
{
    // Qt merges only a selection that covers a rectangle of cells; with a plain cursor nothing
    // happens.
    if (QTextTable* t = WPRichText->TableCourante())
        t->mergeCells(WPRichText->textCursor());
}

void TFormEditeurRTFEtendu::DiviserCellule()
{
    QTextTable* t = WPRichText->TableCourante();
    if (!t)
        return;
    const QTextTableCell cell = t->cellAt(WPRichText->textCursor());
    // Splitting to 1 by 1 undoes an earlier merge. A cell that spans a single row and column is
    // left as it is.
    t->splitCell(cell.row(), cell.column(), 1, 1);
}

void TFormEditeurRTFEtendu::LargeurColonne()
{
    QTextTable* t = WPRichText->TableCourante();
    if (!t)
        return;
    // With no selection the whole current column is selected first, so the range read next
    // describes it.
    if (!WPRichText->textCursor().hasSelection())
        SelectionnerColonne();
    int l, nl, c, nc;
    WPRichText->CellulesSelectionnees(l, nl, c, nc);
    KWECreerFiches().CreerFiche(FormRTFSelectionValeur);
    // The form starts from the width of the first selected column, and the value chosen then goes
    // to all of them: with c = 1 and nc = 3, columns 1, 2 and 3.
    FormRTFSelectionValeur->SetValeur(WPRichText->LargeurColonneTwips(c));
    FormRTFSelectionValeur->SetLibelle(QStringLiteral("Largeur de colonne"));
    if (!FormRTFSelectionValeur->Executer())
        return;
    for (int i = c; i < c + std::max(1, nc); ++i)
        WPRichText->SetLargeurColonneTwips(i, FormRTFSelectionValeur->Valeur());
    WPRichText->Reformater();
}

void TFormEditeurRTFEtendu::HauteurLignes()
{
    if (!WPRichText->TableCourante())
        return;
    // Without a selection the height applies to the cursor's whole row, selected here before the
    // range is read.
    if (!WPRichText->textCursor().hasSelection())
        SelectionnerLigne();
    int l, nl, c, nc;
    WPRichText->CellulesSelectionnees(l, nl, c, nc);
    KWECreerFiches().CreerFiche(FormRTFSelectionValeur);
    FormRTFSelectionValeur->SetValeur(WPRichText->HauteurLigneTwips());
    FormRTFSelectionValeur->SetLibelle(QStringLiteral("Hauteur de ligne"));
    if (!FormRTFSelectionValeur->Executer())
        return;
    WPRichText->SetHauteurLignesTwips(l, std::max(1, nl), FormRTFSelectionValeur->Valeur());
    WPRichText->Reformater();
}

QList<int> LargeursColonnesRequete(int NbColonnes)
{
    QList<int> largeurs;
    if (NbColonnes <= 0)
        return largeurs;
    // Shares out 255 units in whole numbers. For 4 columns, 255 / 4 - 1 gives 62 and the remainder
    // 3 gives one more unit to the first two: 63, 63, 62, 62. The total, 250, stays under 255.
    for (int i = 0; i < NbColonnes; ++i)
        largeurs.append(255 / NbColonnes - 1 + (i < 255 % NbColonnes - 1 ? 1 : 0));
    return largeurs;
}

void InsererTableauRequete(TWPRichText* RichText, TDataSet& Requete, bool SautDeLigne)
{
    // Hidden fields are left out of both the columns and the width sharing. With no visible field
    // nothing is inserted and the query is not moved.
    std::vector<TField*> champs;
    for (int i = 0; i < Requete.FieldCount(); ++i)
        if (TField* f = Requete.Fields().Fields(i); f->Visible())
            champs.push_back(f);
    if (!RichText || champs.empty())
        return;
    const QList<int> largeurs = LargeursColonnesRequete(int(champs.size()));
    QTextTableFormat format = FormatTableau();
    QList<QTextLength> contraintes;
    // Turns units into a percentage of the page width: 63 units make about 24.7 %.
    for (int l : largeurs)
        contraintes.append(QTextLength(QTextLength::PercentageLength, l * 100.0 / 255.0));
    format.setColumnWidthConstraints(contraintes);
    // Taken before anything is inserted, so that the cells keep the font in use at the cursor;
    // ecrire changes only the weight.
    const QTextCharFormat attributs = RichText->currentCharFormat();

    Requete.First();
    QTextCursor c = RichText->textCursor();
    // Groups the whole insertion into one undo step. The block belongs to the document, so c may
    // be reassigned below and still close it.
    c.beginEditBlock();
    if (QTextTable* t = RichText->TableCourante()) {
        // Inside a table: the new one goes where that table is split, or after it.
        if (RichText->FractionnerTable()) {
            c = RichText->textCursor();
            c.setPosition(c.currentTable()->firstPosition() - 1);
        } else {
            // The first position after the existing table, so that the new one is not nested in a
            // cell.
            c.setPosition(t->lastPosition() + 1);
        }
    } else if (SautDeLigne) {
        c.insertBlock();
    }
    // Starts with the title row alone, as the number of records is not known; each record then
    // appends its row. An empty query leaves a table with just its titles.
    QTextTable* table = c.insertTable(1, int(champs.size()), format);
    auto ecrire = [&](int ligne, int colonne, const QString& texte, Qt::Alignment alignement, bool gras) {
        QTextCursor cc = table->cellAt(ligne, colonne).firstCursorPosition();
        // The existing block format is read back so that only the alignment changes.
        QTextBlockFormat bf = cc.blockFormat();
        bf.setAlignment(alignement);
        cc.setBlockFormat(bf);
        QTextCharFormat cf = attributs;
        cf.setFontWeight(gras ? QFont::Bold : QFont::Normal);
        cc.insertText(texte, cf);
    };
    for (size_t i = 0; i < champs.size(); ++i)
        ecrire(0, int(i), champs[i]->DisplayLabel(), Qt::AlignHCenter, true);
    int ligne = 0;
    while (!Requete.Eof()) {
        table->appendRows(1);
        ++ligne;
        for (size_t i = 0; i < champs.size(); ++i) {
            TField* f = champs[i];
            // Only these two types are formatted as amounts and aligned right. Integers and dates
            // go through AsString and stay on the left.
            if (f->DataType() == ftFloat || f->DataType() == ftCurrency)
                ecrire(ligne, int(i), KWEFormater::Nombre(f->GetAsFloat(), atcMonnetaireSansZero), Qt::AlignRight, false);
            else
                ecrire(ligne, int(i), f->AsString(), Qt::AlignLeft, false);
        }
        Requete.Next();
    }
    c.endEditBlock();
    // The cursor ends just after the table, so a second call writes its table below this one and
    // not inside it. The query is left at its end.
    QTextCursor apres(RichText->document());
    apres.setPosition(table->lastPosition() + 1);
    RichText->setTextCursor(apres);
    RichText->Reformater();
}
