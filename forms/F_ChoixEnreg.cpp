/*
 * Shows a modal dialog in which the user picks a record from a caller's dataset, by typing the
 * start of a value or, in advanced mode, by filtering on words. Executer copies the component's
 * settings into a window, and DoShow then works out the key, bookmarks the current record and
 * applies the remembered mode. With sorting on, the grid runs on an in-memory copy that Charger
 * fills, and Valider carries the choice back to the caller's dataset by key. With sorting off, the
 * grid moves the caller's dataset directly and a filter handler is hooked onto it. DoHide returns
 * to the bookmark unless OK was chosen, saves the mode and unhooks the handler.
 */
#include "forms/F_ChoixEnreg.h"

#include "core/U_KWERegistre.h"
#include "forms/F_HintFenetre.h"
#include "forms/U_FicheBDD_Grille.h"
#include "forms/U_KWEDessiner.h"
#include "forms/U_KWEUtilsTheme.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/DBGrid.h"

#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kRacineRegistre = QStringLiteral("Software\\MERIL-TASKA");

// Red sits in the lowest byte and blue in the third: 8454143 is 0x80FFFF, which gives red 255,
// green 255, blue 128, a light yellow.
QColor CouleurVclChoixEnreg(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// A null field counts as not floating, so callers may pass the result of a failed lookup.
bool EstFlottant(const TField* f)
{
    return f && (f->DataType() == ftFloat || f->DataType() == ftCurrency || f->DataType() == ftBCD);
}

bool EstEntier(const TField* f)
{
    return f && IsIntegerType(f->DataType());
}

// Smallest client size of a resizable chooser (507 x 428 with its frame).
const QSize TailleMinimale(507 - 6, 428 - 23);

QString NomIndexChoixEnreg(int position)
{
    return QStringLiteral("IDX_%1").arg(position);
}
}   // namespace

// The table holds lower-case letters only, so text must be lowered first: "É" becomes "é" and then
// "e", whereas a capital "É" passed directly stays as it is.
QString SupprimerAccents(const QString& S)
{
    static const std::pair<QChar, QChar> table[] = {
        {u'à', u'a'}, {u'â', u'a'}, {u'ç', u'c'}, {u'é', u'e'}, {u'è', u'e'}, {u'ê', u'e'},
        {u'ë', u'e'}, {u'ï', u'i'}, {u'î', u'i'}, {u'ù', u'u'}, {u'û', u'u'}, {u'ô', u'o'}};
    QString r = S;
    for (const auto& [accent, lettre] : table)
        r.replace(accent, lettre);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Window

TFormChoixEnreg::TFormChoixEnreg(QWidget* parent) : TFicheBDD(parent)
{
    setObjectName(QStringLiteral("FormChoixEnreg"));
    resize(501, 505);
    // The border is fixed by SetDimensionnable and again at show, so that a descendant may still
    // size itself in its own constructor.
    setMinimumSize(TailleMinimale);

    auto* racine = new QVBoxLayout(this);

    auto* panelHaut = new QWidget(this);
    panelHaut->setObjectName(QStringLiteral("PanelHaut"));
    auto* haut = new QHBoxLayout(panelHaut);
    haut->setContentsMargins(0, 0, 0, 0);
    FGroupBox = new QGroupBox(panelHaut);
    FGroupBox->setObjectName(QStringLiteral("GroupBoxNomChamp"));
    auto* boite = new QHBoxLayout(FGroupBox);
    FEditIdent = new QLineEdit(FGroupBox);
    FEditIdent->setObjectName(QStringLiteral("EditIdent"));
    QPalette palette = FEditIdent->palette();
    palette.setColor(QPalette::Base, CouleurVclChoixEnreg(8454143));
    FEditIdent->setPalette(palette);
    boite->addWidget(FEditIdent);
    haut->addWidget(FGroupBox, 1);
    FBoutonAvance = new QPushButton(QStringLiteral("Avancé >>>"), panelHaut);
    FBoutonAvance->setObjectName(QStringLiteral("XPBitBtnAvance"));
    // The button's tag is the store of the current mode: Mode() reads it and AppliquerMode writes
    // it.
    SetComponentTag(FBoutonAvance, 1);
    haut->addWidget(FBoutonAvance);
    racine->addWidget(panelHaut);

    FPanelFiltre = new QWidget(this);
    FPanelFiltre->setObjectName(QStringLiteral("PanelFiltre"));
    auto* filtre = new QVBoxLayout(FPanelFiltre);
    filtre->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Contenant les mots :"), FPanelFiltre);
    label->setObjectName(QStringLiteral("LabelFiltre"));
    filtre->addWidget(label);
    FMemoFiltre = new QPlainTextEdit(FPanelFiltre);
    FMemoFiltre->setObjectName(QStringLiteral("MemoFiltre"));
    FMemoFiltre->setMaximumHeight(60);
    filtre->addWidget(FMemoFiltre);
    FPanelFiltre->hide();
    racine->addWidget(FPanelFiltre);

    FPanelResultat = new QWidget(this);
    FPanelResultat->setObjectName(QStringLiteral("PanelResultat"));
    auto* resultat = new QVBoxLayout(FPanelResultat);
    resultat->setContentsMargins(0, 0, 0, 0);
    FGrilleFiche = new U_FicheBDD::TDBGrid(FPanelResultat);
    FGrille = FGrilleFiche;
    FGrille->setObjectName(QStringLiteral("DBGrid"));
    FGrille->SetReadOnly(true);
    FGrille->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgRowSelect
                        | dgAlwaysShowSelection | dgTitleClick);
    resultat->addWidget(FGrille);
    racine->addWidget(FPanelResultat, 1);

    auto* bas = new QHBoxLayout();
    bas->addStretch();
    FOK = new QPushButton(QStringLiteral("&OK"), this);
    FOK->setObjectName(QStringLiteral("BitBtnOK"));
    FOK->setDefault(true);
    FAnnuler = new QPushButton(QStringLiteral("A&nnuler"), this);
    FAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    bas->addWidget(FOK);
    bas->addWidget(FAnnuler);
    racine->addLayout(bas);

    FKbmTable.SetName(QStringLiteral("kbmMemTable"));
    FDataSourceKbm.SetDataSet(&FKbmTable);
    DeclarerKbmMemTable(FKbmTable);
    DeclarerDataSource(FDataSourceKbm);
    FKbmTable.SetOnFilterRecord([this](TDataSet& ds, bool& accept) { FiltrerEnregistrement(ds, accept); });

    // The buttons' own work runs before the modal result closes the window.
    connect(FOK, &QPushButton::clicked, this, [this] { Valider(); });
    SetButtonModalResult(FOK, mrOk);
    SetButtonModalResult(FAnnuler, mrCancel);
    connect(FBoutonAvance, &QPushButton::clicked, this, [this] { AppliquerMode(Mode() == 1 ? 0 : 1); });
    connect(FEditIdent, &QLineEdit::textChanged, this, [this] { Rechercher(); });
    connect(FMemoFiltre, &QPlainTextEdit::textChanged, this, [this] { RafraichirFiltre(); });
    FEditIdent->installEventFilter(this);
    FMemoFiltre->installEventFilter(this);
    FPanelResultat->installEventFilter(this);
    FGrille->viewport()->installEventFilter(this);

    // A column without an index, such as a memo or boolean one, ignores the click. The sort column
    // is changed before the edit text, because the new text fires Rechercher, which has to search
    // in the column just chosen.
    FGrille->OnTitleClick = [this](TColumn& colonne) {
        if (!FTriColonne || !colonne.Field())
            return;
        if (!FKbmTable.IndexDefs().GetIndexForFields(colonne.FieldName()))
            return;
        ChoisirColonneTri(colonne.Index());
        if (TField* f = colonne.Field())
            FEditIdent->setText(f->DisplayText());
    };
    FGrille->OnCellClick = [this](TColumn&) { ClicCellule(); };
    FGrille->OnDblClick = [this] {
        if (FOK->isEnabled())
            FOK->click();
    };
    // Space validates like a double click. Zeroing the key marks it as consumed before the click
    // starts closing the window.
    FGrille->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Space && FOK->isEnabled()) {
            key = 0;
            FOK->click();
        }
    };
    FGrille->OnDrawColumnCell = [this](QPainter& canvas, const QRect& rect, int dataCol, TColumn& column,
                                       TGridDrawState state) { DessinerCellule(canvas, rect, dataCol, column, state); };
}

// The grid is a child widget, deleted by the QWidget base after this class's own members are gone,
// so it is detached from its data source first. The caller's filter handler is put back here only
// if DoHide has not already done so, since DoHide clears FFiltreAppelant.
TFormChoixEnreg::~TFormChoixEnreg()
{
    FGrille->SetDataSource(nullptr);
    if (DataSetOrg && FFiltreAppelant)
        DataSetOrg->SetOnFilterRecord(FormFilterOrigine);
}

void TFormChoixEnreg::SetDimensionnable(bool v)
{
    FDimensionnable = v;
    if (v) {
        setMinimumSize(TailleMinimale);
        // Lifts the maximum that an earlier setFixedSize may have left, as that call pins minimum
        // and maximum together.
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setSizeGripEnabled(true);
    } else {
        // A dialog border: the window keeps its size.
        setSizeGripEnabled(false);
        setFixedSize(size());
    }
}

// 1 is the simple mode, 0 the advanced one with the word filter visible.
int TFormChoixEnreg::Mode() const
{
    return ComponentTag(FBoutonAvance);
}

// The answer changes during DoShow when sorting is on: the caller's dataset until Charger rebinds
// the grid, the in-memory copy afterwards. Code that needs the caller's dataset after that must
// use DataSetOrg.
TDataSet* TFormChoixEnreg::DataSetGrille() const
{
    return FGrille->DataSet();
}

// The previous handler is kept because FiltrerEnregistrement still calls it, so the caller's own
// filter goes on applying, and because it has to be put back when the window closes. A second call
// without that restoration would save this window's handler as the original one.
void TFormChoixEnreg::FiltrerDataSetAppelant(TDataSet& DataSet)
{
    FormFilterOrigine = DataSet.OnFilterRecord();
    FFiltreAppelant = true;
    DataSet.SetFiltered(true);
    DataSet.SetOnFilterRecord([this](TDataSet& ds, bool& accept) { FiltrerEnregistrement(ds, accept); });
}

// The search field: the sort column's (sorting on), else ChampRech, else the first field.
TField* TFormChoixEnreg::ChampRecherche() const
{
    TDataSet* ds = DataSetGrille();
    if (!ds || ds->FieldCount() == 0)
        return nullptr;
    if (FTriColonne) {
        if (FColonneTri >= 0 && FColonneTri < FGrille->Columns().Count())
            if (TField* f = FGrille->Columns()[FColonneTri]->Field())
                return f;
    } else if (!FChampRech.isEmpty()) {
        // FChampRech may list several fields; "NOM;PRENOM" searches in NOM.
        if (TField* f = ds->FindField(FChampRech.section(QLatin1Char(';'), 0, 0)))
            return f;
    }
    return ds->Fields()[0];
}

// The field the word filter reads: the sort column's (sorting on), else ChampRech (its first
// field), else the key field.
TField* TFormChoixEnreg::ChampFiltre() const
{
    if (FTriColonne)
        return ChampRecherche();
    if (!DataSetOrg)
        return nullptr;
    // The field returned here belongs to the caller's dataset; FiltrerEnregistrement checks that
    // it matches the dataset being filtered.
    const QString nom = (FChampRech.isEmpty() ? CleOrg : FChampRech).section(QLatin1Char(';'), 0, 0);
    return DataSetOrg->FindField(nom);
}

// ---------------------------------------------------------------------------------------------
// Show: copy, sort column, mode

void TFormChoixEnreg::Charger()
{
    // An earlier show may have left rows, index definitions and a current index name. They are
    // dropped first, since fields and indexes are both rebuilt below from the caller's present
    // fields.
    if (FKbmTable.Active())
        FKbmTable.EmptyTable();
    FKbmTable.Close();
    FKbmTable.IndexDefs().Clear();
    FKbmTable.SetIndexName(QString());

    // Reading through the caller's dataset must neither run its scroll handlers nor redraw its
    // controls. Both are suspended here and have to be restored on the normal path and on the
    // exception path alike.
    TDataSetNotifyEvent avant = DataSetOrg->BeforeScroll;
    TDataSetNotifyEvent apres = DataSetOrg->AfterScroll;
    DataSetOrg->DisableControls();
    DataSetOrg->BeforeScroll = nullptr;
    DataSetOrg->AfterScroll = nullptr;
    try {
        // The copy holds the data fields, and the visible calculated and lookup fields as data
        // fields of their own (their values are read from the caller's dataset).
        FKbmTable.Fields().Clear();
        FKbmTable.FieldDefs().Clear();
        for (int i = 0; i < DataSetOrg->FieldCount(); ++i) {
            TField* source = DataSetOrg->Fields()[i];
            // Hidden data fields are kept because CleOrg may name one, and Valider reads the key
            // values from the copy. Only hidden calculated or lookup fields are left out.
            if (source->FieldKind() != fkData && !source->Visible())
                continue;
            TField* copie = FKbmTable.AddField(source->FieldName(), source->DataType(), source->Size());
            copie->SetDisplayLabel(source->DisplayLabel());
            copie->SetDisplayWidth(source->DisplayWidth());
            copie->SetVisible(source->Visible());
            copie->SetAlignment(source->Alignment());
            if (auto* num = dynamic_cast<TNumericField*>(copie))
                num->SetDisplayFormat(source->DisplayFormat());
        }
        FKbmTable.Open();
        FKbmTable.LoadFromDataSet(*DataSetOrg, 0);
    } catch (...) {
        // The handlers and the control state belong to the caller, so they are put back before the
        // error goes on.
        DataSetOrg->BeforeScroll = avant;
        DataSetOrg->AfterScroll = apres;
        DataSetOrg->EnableControls();
        throw;
    }
    DataSetOrg->BeforeScroll = avant;
    DataSetOrg->AfterScroll = apres;
    DataSetOrg->EnableControls();

    // One index per visible field that can be sorted, named after the field's position: with a
    // memo in position 1, the copy gets IDX_0 and IDX_2. These definitions also decide which
    // titles react to a click.
    for (int i = 0; i < FKbmTable.FieldCount(); ++i) {
        TField* f = FKbmTable.Fields()[i];
        if (f->Visible() && f->DataType() != ftBoolean && f->DataType() != ftMemo && f->DataType() != ftWideMemo)
            FKbmTable.IndexDefs().Add(NomIndexChoixEnreg(i), f->FieldName());
    }
    FKbmTable.UpdateIndexes();
    // From here on DataSetGrille returns the copy, while DataSetOrg still designates the caller's
    // dataset.
    FGrille->SetDataSource(&FDataSourceKbm);

    // A composite CleOrg such as "CODE;LIGNE" equals no single column name, so the first column is
    // taken.
    int colonne = 0;
    for (int i = 0; i < FGrille->Columns().Count(); ++i)
        if (FGrille->Columns()[i]->FieldName().toUpper() == CleOrg.toUpper())
            colonne = i;
    ChoisirColonneTri(colonne);

    // Puts the copy on the record the caller's dataset stands on. Locate receives a plain value
    // for a one-field key and an array of values for a composite one.
    if (!FPremierEnreg) {
        const QStringList noms = CleOrg.split(QLatin1Char(';'));
        std::vector<Variant> valeurs;
        for (const QString& nom : noms)
            valeurs.push_back(DataSetOrg->FieldByName(nom)->Value());
        FKbmTable.Locate(CleOrg, valeurs.size() == 1 ? valeurs.front() : Variant(valeurs), 0);
    }
}

// The order matters: DataSetOrg must be read from the grid before Charger rebinds it, and CleOrg
// must be known before Charger, the filter or ClicCellule use it. The mode comes after the data,
// since it selects a sort column among the grid's columns.
void TFormChoixEnreg::DoShow()
{
    SetDimensionnable(FDimensionnable);
    FGrilleFiche->GestionIconeTrieAuto = FTriColonne;
    DataSetOrg = DataSetGrille();
    if (DataSetOrg) {
        // The key is FChampRech if given, else the first field of the PrimaryKey index, else the
        // first field of the dataset. A PrimaryKey on "CODE;LIGNE" therefore gives CODE alone.
        CleOrg = FChampRech;
        if (CleOrg.isEmpty()) {
            auto* table = dynamic_cast<TKWEMemTable*>(DataSetOrg);
            const TIndexDef* cle = table ? table->IndexDefs().Find(QStringLiteral("PrimaryKey")) : nullptr;
            if (cle)
                CleOrg = cle->Fields.section(QLatin1Char(';'), 0, 0);
            else if (DataSetOrg->FieldCount() > 0)
                CleOrg = DataSetOrg->Fields()[0]->FieldName();
        }
        // Taken before loading, First or a search can move the caller's dataset, so that a cancel
        // can come back to this record.
        Signet = DataSetOrg->GetBookmark();
        FSignetPris = true;
        if (FTriColonne)
            Charger();
        if (TDataSet* ds = DataSetGrille(); ds && FPremierEnreg)
            ds->First();
        // Text preset by Executer was written with signals blocked, so its search is run here, now
        // that the grid has its data. The cursor goes after the text so that typing continues it.
        if (!FEditIdent->text().isEmpty()) {
            Rechercher();
            FEditIdent->setFocus();
            FEditIdent->setCursorPosition(FEditIdent->text().size());
        } else {
            ClicCellule();
        }
        FGrille->Repaint();
    }

    // The saved value is the mode, a comma, then the filter words: "0,dupont paris" reopens in
    // advanced mode with "dupont paris". Splitting at the first comma keeps commas typed among the
    // words. Without a saved value the simple mode applies.
    int mode = 1;
    if (!FCleFenetre.isEmpty()) {
        const QString valeur =
            KWERegistre::Lire(HKEY_CURRENT_USER, kRacineRegistre + QLatin1Char('\\') + FCleFenetre,
                              QStringLiteral("TagBoutonAvance"));
        const int virgule = valeur.indexOf(QLatin1Char(','));
        if (virgule >= 0) {
            mode = valeur.left(virgule).trimmed().toInt();
            FMemoFiltre->setPlainText(valeur.mid(virgule + 1));
        }
    }
    AppliquerMode(mode);

    // Set after the mode, because the change of text triggers Rechercher and the mode may have
    // changed the sort column.
    if (!FCptSelect.isEmpty())
        FEditIdent->setText(FCptSelect);
    MettreAJourOK();
    TFicheBDD::DoShow();
}

// OK needs a current record to return, so an inactive or empty dataset disables it. It is called
// again whenever the mode or the filter may have changed the visible rows.
void TFormChoixEnreg::MettreAJourOK()
{
    TDataSet* ds = DataSetGrille();
    FOK->setEnabled(ds && ds->Active() && !ds->IsEmpty());
}

// An index out of range falls back to the first column, and a grid without columns is left
// untouched. The chosen column also drives ChampRecherche and ChampFiltre when sorting is on.
void TFormChoixEnreg::ChoisirColonneTri(int Colonne)
{
    TDBGridColumns& colonnes = FGrille->Columns();
    if (colonnes.Count() == 0)
        return;
    if (Colonne < 0 || Colonne >= colonnes.Count())
        Colonne = 0;
    FColonneTri = Colonne;
    TColumn* choisie = colonnes[Colonne];
    if (FTriColonne) {
        if (const TIndexDef* index = FKbmTable.IndexDefs().GetIndexForFields(choisie->FieldName()))
            FKbmTable.SetIndexName(index->Name);
    }
    // Every title loses its mark and its bold before the chosen one gets them; otherwise choosing
    // the same column twice would turn "Nom>" into "Nom>>".
    for (int i = 0; i < colonnes.Count(); ++i) {
        TColumnTitle& titre = colonnes[i]->Title();
        QString texte = titre.Caption();
        if (texte.endsWith(QLatin1Char('>')))
            texte.chop(1);
        titre.SetCaption(texte);
        QFont police = titre.Font();
        police.setBold(false);
        titre.SetFont(police);
    }
    TColumnTitle& titre = choisie->Title();
    // Read before the mark is appended, so the box shows "Nom" and not "Nom>". This replaces the
    // title Executer gave the box, and hidden grid titles leave it blank.
    FGroupBox->setTitle((FGrille->Options() & dgTitles) ? titre.Caption() : QString());
    if (FTriColonne) {
        QFont police = titre.Font();
        police.setBold(true);
        titre.SetFont(police);
        titre.SetCaption(titre.Caption() + QLatin1Char('>'));
    }
}

// Any value other than 0 is stored as 1. Both modes choose the sort column again: the first one in
// simple mode, FColonneAvancee in advanced mode when it is in range.
void TFormChoixEnreg::AppliquerMode(int Mode)
{
    SetComponentTag(FBoutonAvance, Mode == 0 ? 0 : 1);
    if (Mode != 0) {
        FBoutonAvance->setText(QStringLiteral("Avancé >>>"));
        FPanelFiltre->hide();
        // Clearing the memo fires RafraichirFiltre, which brings back the rows its words had
        // hidden. The caller's dataset needs this when sorting is off, as its Filtered state is
        // not switched here.
        FMemoFiltre->clear();
        ChoisirColonneTri(0);
        if (FTriColonne && FKbmTable.Active())
            FKbmTable.SetFiltered(false);
    } else {
        FBoutonAvance->setText(QStringLiteral("Simplifié <<<"));
        FPanelFiltre->show();
        ChoisirColonneTri(FColonneAvancee >= 0 && FColonneAvancee < FGrille->Columns().Count() ? FColonneAvancee : 0);
        FMemoFiltre->setFocus();
        if (FTriColonne && FKbmTable.Active())
            FKbmTable.SetFiltered(true);
    }
    MettreAJourOK();
}

// ---------------------------------------------------------------------------------------------
// Search and filter

void TFormChoixEnreg::Rechercher()
{
    TDataSet* ds = DataSetGrille();
    TField* champ = ChampRecherche();
    // On the first call, empty text leaves the dataset where it is; on later calls, emptying the
    // edit goes back to the first record.
    const bool premiere = !FDejaPasse;
    FDejaPasse = true;
    if (!ds || !ds->Active() || !champ)
        return;
    QString texte = FEditIdent->text();
    // Text longer than the field could match no value: with a size of 5, "ABCDEFG" is searched as
    // "ABCDE".
    if (champ->Size() > 0 && texte.size() > champ->Size())
        texte.truncate(champ->Size());
    // The point is accepted whatever the locale. With a comma as separator, "3.5" becomes "3,5",
    // and a lone "." becomes "0,".
    if (EstFlottant(champ)) {
        const QChar separateur = FormatSettings().DecimalSeparator;
        texte.replace(QLatin1Char('.'), separateur);
        if (texte == QString(separateur))
            texte.prepend(QLatin1Char('0'));
    }
    if (texte.isEmpty()) {
        if (!premiere)
            ds->First();
        return;
    }
    // Partial and case-insensitive, so "du" can find "Dupont".
    ds->Locate(champ->FieldName(), Variant(texte), loCaseInsensitive | loPartialKey);
}

// Serves both the in-memory copy and the caller's dataset. With sorting off, the caller's handler
// decides first and its refusal is final. After that every word must occur somewhere in the
// displayed text, in any order: "dup mar" accepts "Martin-Dupont".
void TFormChoixEnreg::FiltrerEnregistrement(TDataSet& DataSet, bool& Accept)
{
    Accept = true;
    if (!FTriColonne && FormFilterOrigine)
        FormFilterOrigine(DataSet, Accept);
    if (!Accept)
        return;
    QString filtre = FMemoFiltre->toPlainText();
    if (filtre.isEmpty())
        return;
    // Lowering comes first because SupprimerAccents knows lower-case letters only. Line breaks
    // then become blanks, so words on separate lines count like words on one line.
    filtre = SupprimerAccents(filtre.toLower());
    filtre.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    filtre.replace(QLatin1Char('\n'), QLatin1Char(' '));
    TField* champ = ChampFiltre();
    // The value must come from the record being filtered, so a field of another dataset is
    // replaced by the field of the same name in DataSet. Without any field, CleOrg is looked up
    // instead.
    if (!champ || champ->DataSet() != &DataSet)
        champ = DataSet.FindField(champ ? champ->FieldName() : CleOrg);
    // If no field is found the value is empty, and any word then rejects the record.
    const QString valeur = champ ? SupprimerAccents(champ->DisplayText().toLower()) : QString();
    // Empty words (leading or repeated blanks) are skipped.
    const QStringList mots = filtre.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& mot : mots) {
        if (!valeur.contains(mot)) {
            Accept = false;
            return;
        }
    }
}

// Switching Filtered off and on makes the dataset evaluate its records again with the present
// words. A dataset that is not filtered is left alone, which is the case of the copy in simple
// mode.
void TFormChoixEnreg::RafraichirFiltre()
{
    TDataSet* ds = FTriColonne ? static_cast<TDataSet*>(&FKbmTable) : DataSetOrg;
    if (!ds || !ds->Active() || !ds->Filtered())
        return;
    ds->SetFiltered(false);
    ds->SetFiltered(true);
    MettreAJourOK();
}

// Returns false when the key must be refused, and may change c; eventFilter then inserts the
// changed character itself.
bool TFormChoixEnreg::ToucheRecherche(QChar& c)
{
    TField* champ = ChampRecherche();
    const QChar separateur = FormatSettings().DecimalSeparator;
    // A second separator is refused. Otherwise a point is turned into the locale's separator, for
    // instance "." into ",".
    if (EstFlottant(champ) && (c == QLatin1Char('.') || c == separateur)) {
        if (FEditIdent->text().contains(separateur))
            return false;
        c = separateur;
    }
    if (EstEntier(champ) || EstFlottant(champ)) {
        // The decimal separator only reaches here for a floating-point field (turned into it
        // above); an integer field refuses it.
        const bool permis = c == QChar(8) || c == QLatin1Char('\r') || c == QLatin1Char('%') || c == QLatin1Char('\'')
            || c == QLatin1Char('.') || (c == separateur && EstFlottant(champ))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!permis)
            return false;
    }
    if (FCharCase == ecUpperCase)
        c = c.toUpper();
    else if (FCharCase == ecLowerCase)
        c = c.toLower();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Choosing

void TFormChoixEnreg::ClicCellule()
{
    TDataSet* ds = DataSetGrille();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    // With sorting on, the edit shows the field that is searched. With sorting off, it shows
    // FChampAffZoneDeSaisie if given, else the first field of the key.
    TField* champ = nullptr;
    if (FTriColonne)
        champ = ChampRecherche();
    else if (!FChampAffZoneDeSaisie.isEmpty())
        champ = ds->FindField(FChampAffZoneDeSaisie);
    else
        champ = ds->FindField(CleOrg.section(QLatin1Char(';'), 0, 0));
    if (!champ)
        return;
    // Without the blocker the new text would start Rechercher, which could leave the clicked row
    // for the first record matching the same text.
    const QSignalBlocker bloque(FEditIdent);
    FEditIdent->setText(champ->DisplayText());
}

void TFormChoixEnreg::MontrerInfo(const QPoint& Global)
{
    TDataSet* ds = DataSetGrille();
    if (FChampInfo.isEmpty() || !ds || !ds->Active())
        return;
    TField* champ = ds->FindField(FChampInfo);
    if (!champ)
        return;
    const QString texte = champ->AsString().trimmed();
    if (texte.isEmpty())
        return;
    TFormHintFenetre* note = AfficherHintFenetre(FGrille, -2, -2, texte, QStringLiteral("Information"));
    // Centres the note horizontally on the window at the mouse's height: with the window centred
    // on x = 400, a note 200 wide starts at x = 300.
    if (note)
        note->move(frameGeometry().center().x() - note->width() / 2, Global.y());
}

// With sorting off there is nothing to do, as the grid has already moved the caller's dataset.
// With sorting on, only the copy has moved, so the key values of its record are searched in
// DataSetOrg. CleOrg must identify a record uniquely for the caller to land on the chosen one.
void TFormChoixEnreg::Valider()
{
    if (!FTriColonne || !DataSetOrg)
        return;
    const QStringList noms = CleOrg.split(QLatin1Char(';'));
    if (noms.size() > 1) {
        std::vector<Variant> valeurs;
        for (const QString& nom : noms)
            valeurs.push_back(FKbmTable.FieldByName(nom)->Value());
        // If the search on all key fields raises an exception, the first field alone is tried.
        try {
            DataSetOrg->Locate(CleOrg, Variant(valeurs), 0);
        } catch (const std::exception&) {
            DataSetOrg->Locate(noms.first(), FKbmTable.FieldByName(noms.first())->Value(), 0);
        }
    } else {
        DataSetOrg->Locate(CleOrg, FKbmTable.FieldByName(CleOrg)->Value(), 0);
    }
}

// The steps depend on their order: the cancel path needs the filter still hooked to refresh it,
// and the registry value must be written before the memo is emptied for good. After a cancel the
// memo is already empty, so the mode is saved without words.
void TFormChoixEnreg::DoHide()
{
    if (ModalResult() != mrOk) {
        // Cancelled ("A&nnuler", Escape, the window's close button): the caller's dataset goes
        // back to its record.
        const QSignalBlocker bloque(FMemoFiltre);
        FMemoFiltre->clear();
        // Called by hand because the memo's signals are blocked. It comes before the bookmark, as
        // the original record may have been hidden by the words.
        if (FFiltreAppelant)
            RafraichirFiltre();
        if (DataSetOrg && FSignetPris && DataSetOrg->BookmarkValid(Signet))
            DataSetOrg->GotoBookmark(Signet);
    }
    FSignetPris = false;
    if (!FCleFenetre.isEmpty())
        KWERegistre::Ecrire(HKEY_CURRENT_USER, kRacineRegistre + QLatin1Char('\\') + FCleFenetre,
                            QStringLiteral("TagBoutonAvance"),
                            QString::number(Mode()) + QLatin1Char(',') + FMemoFiltre->toPlainText());
    {
        // Blocked so that emptying the memo does not filter the caller's dataset again after its
        // record has been chosen.
        const QSignalBlocker bloque(FMemoFiltre);
        FMemoFiltre->clear();
    }
    // Clearing the flag tells the destructor that the handler has already been put back.
    if (FFiltreAppelant && DataSetOrg) {
        DataSetOrg->SetOnFilterRecord(FormFilterOrigine);
        FFiltreAppelant = false;
    }
    TFicheBDD::DoHide();
}

// ---------------------------------------------------------------------------------------------
// Drawing and sizing

void TFormChoixEnreg::DessinerCellule(QPainter& canvas, const QRect& rect, int dataCol, TColumn& column,
                                      unsigned state)
{
    TDataSet* ds = DataSetGrille();
    if (!ds || (state & gdSelected)) {
        FGrille->DefaultDrawColumnCell(canvas, rect, dataCol, column, state);
        return;
    }
    // Rows are numbered from 1: grid row 0 gives 1, odd, the normal background; row 1 gives 2, the
    // alternate one.
    const int ligne = FGrille->indexAt(rect.center()).row() + 1;
    const QColor fond = (ligne % 2 == 1)
        ? KWEUtilsTheme::ObtenirCouleurFondCellule(atcNormal, QColor(Qt::white), attDefaut)
        : KWEUtilsTheme::ObtenirCouleurFondCellule(atcAlternatif, QColor(0xF2, 0xF2, 0xF2), attDefaut);
    canvas.setBrush(fond);
    canvas.fillRect(rect, fond);
    TField* champ = column.Field();
    KWEDessiner::Texte(canvas, rect, champ ? champ->DisplayText() : QString(), column.Font().bold(),
                       column.Alignment(), canvas.pen().color());
}

// Adjusts one column to the room in the grid, FColonneDim if valid and otherwise the last. S is
// the total width of the other columns, W the visible width.
void TFormChoixEnreg::DimensionnerColonne()
{
    TDBGridColumns& colonnes = FGrille->Columns();
    if (!FDimensionnable || colonnes.Count() == 0)
        return;
    const int D = FColonneDim < 0 || FColonneDim >= colonnes.Count() ? colonnes.Count() - 1 : FColonneDim;
    int S = 0;
    for (int i = 0; i < colonnes.Count(); ++i)
        if (i != D)
            S += colonnes[i]->Width();
    const int W = FGrille->viewport()->width();
    // The others fit, so the column takes the rest less 20 pixels: W = 500 and S = 250 give 230. A
    // rest of 0 to 39 gives a width of 20, and a negative one leaves the width unchanged.
    if (S < W) {
        const int A = W - S - 20;
        if (A >= 40)
            colonnes[D]->SetWidth(A);
        else if (A >= 0)
            colonnes[D]->SetWidth(20);
        return;
    }
    // The others do not fit, so room is counted from the columns just left of D, going leftwards
    // while they fit. With W = 300 and widths 150, 100, 120 before D = 3, R goes 300, 180, 80 and
    // stops, and the column gets 60. When D is 0 or 1, R stays equal to W.
    int R = W;
    if (D > 1) {
        for (int i = D - 1; i >= 0; --i) {
            if (R - colonnes[i]->Width() < 0)
                break;
            R -= colonnes[i]->Width();
        }
    }
    // When too little is left, room is made beside the previous column alone: with W = 300 and
    // widths 150, 140, 120, R ends at 40, so the column gets 300 - 120 - 20 = 160.
    if (R - 20 >= 40)
        colonnes[D]->SetWidth(R - 20);
    else if (D > 1)
        colonnes[D]->SetWidth(W - colonnes[D - 1]->Width() - 20);
}

// Returning true swallows the event; the cases that do not return go on to the base class, so
// resizing and right clicks keep their normal handling.
bool TFormChoixEnreg::eventFilter(QObject* watched, QEvent* event)
{
    if (!FGrille)   // still under construction
        return TFicheBDD::eventFilter(watched, event);
    if (watched == FEditIdent && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Down) {
            FGrille->setFocus();
            return true;
        }
        const QString texte = e->text();
        // Only single printable characters and backspace are checked; other keys, such as arrows,
        // reach the edit unchanged.
        if (texte.size() == 1 && (texte[0].isPrint() || texte[0] == QChar(8))) {
            QChar c = texte[0];
            if (!ToucheRecherche(c))
                return true;
            // A key event cannot be altered on its way, so the converted character is inserted
            // here and the original key dropped.
            if (c != texte[0]) {
                FEditIdent->insert(QString(c));
                return true;
            }
        }
    } else if (watched == FMemoFiltre && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            FAnnuler->click();
            return true;
        }
    } else if (watched == FPanelResultat && event->type() == QEvent::Resize) {
        DimensionnerColonne();
    } else if (watched == FGrille->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton)
            MontrerInfo(e->globalPosition().toPoint());
    }
    return TFicheBDD::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Component

TChoixEnreg::TChoixEnreg(QObject* AOwner) : QObject(AOwner) {}

TChoixEnreg::~TChoixEnreg() = default;

// Keeps a factory for a descendant window and its "Name=Value" lines. Executer uses them at each
// run, and an empty factory gives the standard window.
void TChoixEnreg::AffecterFormClass(TFabriqueFenetre FormClass, const QStringList& ValeursProps)
{
    FFormClass = std::move(FormClass);
    FValeursProps = ValeursProps;
}

// Returns true only when the window closes with OK; the caller's dataset then stands on the
// choice. The window lives for this call alone, and its settings must be in place before
// ShowModal, since DoShow reads them.
bool TChoixEnreg::Executer()
{
    std::unique_ptr<TFormChoixEnreg> fenetre = FFormClass ? FFormClass() : std::make_unique<TFormChoixEnreg>();
    fenetre->SetCptSelect(CptSelect);
    fenetre->SetCleFenetre(CleFenetre);
    fenetre->GroupBoxNomChamp()->setTitle(NomChamp);
    fenetre->setWindowTitle(Titre);
    fenetre->SetChampRech(ChampRech);
    fenetre->SetChampAffZoneDeSaisie(ChampAffZoneDeSaisie);
    fenetre->SetChampInfo(ChampInfo);
    fenetre->SetPremierEnreg(PremierEnreg);
    fenetre->SetColonneAvancee(ColonneAvancee);
    fenetre->SetDimensionnable(Dimensionnable);
    fenetre->SetColonneDimensionnable(ColonneDimensionnable);

    const QMetaObject* meta = fenetre->metaObject();
    for (const QString& ligne : FValeursProps) {
        const int egal = ligne.indexOf(QLatin1Char('='));
        // Lines without "=" or without a name before it are skipped, as are names the window does
        // not declare as a property.
        if (egal <= 0)
            continue;
        const QString nom = ligne.left(egal).trimmed();
        const QString valeur = ligne.mid(egal + 1);
        const int index = meta->indexOfProperty(nom.toLatin1().constData());
        if (index < 0)
            continue;
        const QMetaProperty propriete = meta->property(index);
        // A boolean is true only for "True", in any case; "1" gives false. An integer that cannot
        // be read becomes 0.
        if (propriete.metaType().id() == QMetaType::Bool)
            propriete.write(fenetre.get(), valeur.trimmed().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0);
        else if (propriete.metaType().id() == QMetaType::Int)
            propriete.write(fenetre.get(), valeur.trimmed().toInt());
        else
            propriete.write(fenetre.get(), valeur);
    }

    // Sorting is driven by clicks on titles, so hiding the titles turns it off. It is set after
    // the property lines, so it wins over them.
    fenetre->SetTriColonne(TriColonne && TitreGrille);
    fenetre->SetCharCaseRecherche(Majuscule);
    if (NbCar > 0)
        fenetre->EditIdent()->setMaxLength(NbCar);
    // A blank means no preset character. The signal is blocked because the grid has no data source
    // yet; DoShow runs the search later.
    if (PremierCar != QLatin1Char(' ')) {
        const QSignalBlocker bloque(fenetre->EditIdent());
        fenetre->EditIdent()->setText(QString(PremierCar));
    }
    fenetre->DBGrid()->SetDataSource(DataSource);
    // With sorting off, the word filter must act on the caller's dataset itself. With sorting on,
    // the copy already has its handler from the constructor.
    if (!fenetre->TriColonne() && DataSource && DataSource->DataSet())
        fenetre->FiltrerDataSetAppelant(*DataSource->DataSet());

    TDBGridOptions options = fenetre->DBGrid()->Options();
    fenetre->DBGrid()->SetOptions(TitreGrille ? (options | dgTitles) : (options & ~TDBGridOptions(dgTitles)));
    if (!ChampInfo.isEmpty())
        fenetre->DBGrid()->setToolTip(
            QStringLiteral("Cliquez avec le bouton droit de la souris pour avoir plus d'informations."));
    else
        fenetre->DBGrid()->setToolTip(QString());

    return fenetre->ShowModal() == mrOk;
}
