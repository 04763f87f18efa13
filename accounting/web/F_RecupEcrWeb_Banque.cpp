// The bank tab of the review window of web-entered data: the statement lines the client assigned
// on the web, copied into the per-user table TMP_RECUP_KWE_BANQUE that the bank-line import reads,
// their accounts corrected here, or the statements sent back to the client.
#include "accounting/web/F_RecupEcrWeb.h"

#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "data/noyau/U_TransactionBase.h"
#include "accounting/web/U_ControleSynchroEnreg.h"
#include "clientservice/ged/U_Gedorim.h"
#include "clientservice/portail/F_VisuPanierePDF.h"
#include "environments/U_MagasinGed.h"
#include "forms/U_KWECreerFiches.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/rtl/SysUtils.h"

#include <QHash>
#include <QHeaderView>
#include <QSet>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// Announcement rows of the online copy give the statement numbers; their bank lines and split
// lines are then written as rows of a temporary table, and the grid is built by reading that table
// back. The row number links the grid to FRangsBanque, which holds each row's table key, document
// link and editing lock, so the two must be filled and emptied together. An account edit goes
// through the delegate to the window's check, then to the table, the row state and the cell. The
// tab's widgets must exist before a loading, which empties the grid first.
const QString TFormRecupEcrWeb::KTableTemp = QStringLiteral("TMP_RECUP_KWE_BANQUE");

namespace {

// Zero-based positions in the grid. The header labels, the column delegate and the list of texts
// built for each row all follow the same order of nine columns, so moving a column means changing
// them together.
const int KColonneCompte = 7;
const int KColonneDocument = 8;
const QColor KCouleurTraitBanque(192, 192, 192);   // silver

// The account column's editor: the account edit, its text taken only through the window's check.
class TDelegueCompte : public TDelegueTraitEcriture {
public:
    // The base delegate receives the same row test as the rest of the grid, so the separating line
    // also crosses the account column. The window is both the Qt parent and the target of the
    // edits.
    TDelegueCompte(TFormRecupEcrWeb* Fenetre, std::function<bool(int)> Trait)
        : TDelegueTraitEcriture(Fenetre, KCouleurTraitBanque, std::move(Trait)), FFenetre(Fenetre)
    {
    }
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The editor must remain a QLineEdit descendant, because setEditorData and setModelData
        // cast it without a test.
        auto* e = new TEditCompte(Parent);
        e->setObjectName(QStringLiteral("EditCompteBanque"));
        return e;
    }
    void setEditorData(QWidget* Editeur, const QModelIndex& Index) const override
    {
        static_cast<QLineEdit*>(Editeur)->setText(Index.data().toString());
    }
    void setModelData(QWidget* Editeur, QAbstractItemModel*, const QModelIndex& Index) const override
    {
        // The model is not written here: ModifierCompteBanque updates the cell itself once the
        // account is accepted, so a refused account leaves the former text in place.
        FFenetre->ModifierCompteBanque(Index.row(), static_cast<QLineEdit*>(Editeur)->text().trimmed());
    }

private:
    TFormRecupEcrWeb* FFenetre;
};

// Prepares a query on the online copy without opening it: the last argument is false, and the
// callers call Open themselves.
std::unique_ptr<TKWEQuery> RequeteCopieBanque(const QString& Sql)
{
    return KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Sql, false);
}

}

void TFormRecupEcrWeb::CreerOngletBanque()
{
    TabSheetKweBanque = new QWidget(PageControl);
    TabSheetKweBanque->setObjectName(QStringLiteral("TabSheetKweBanque"));
    DBGridKweBanque = new QTableWidget(0, 9, TabSheetKweBanque);
    DBGridKweBanque->setObjectName(QStringLiteral("DBGridKweBanque"));
    DBGridKweBanque->setHorizontalHeaderLabels({QString(), QStringLiteral("Date"), QStringLiteral("Piece"), QStringLiteral("Libellé"),
                                                QStringLiteral("Dépense"), QStringLiteral("Recette"), QStringLiteral("Libellé complémentaire"),
                                                QStringLiteral("Compte"), QStringLiteral("P")});
    DBGridKweBanque->setSelectionBehavior(QAbstractItemView::SelectItems);
    // These triggers open an editor only on cells flagged editable, which AfficherBanque grants in
    // the account column alone. A double click on the document column therefore starts no edit and
    // is left to the handler connected below.
    DBGridKweBanque->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                     | QAbstractItemView::AnyKeyPressed);
    // The bounds test matters because the grid and FRangsBanque are not changed at the same
    // instant: a row is inserted before its state is pushed, and the states are cleared before the
    // rows are removed.
    auto trait = [this](int Rang) { return Rang >= 0 && Rang < int(FRangsBanque.size()) && FRangsBanque[size_t(Rang)].PremiereLigne; };
    DBGridKweBanque->setItemDelegate(new TDelegueTraitEcriture(DBGridKweBanque, KCouleurTraitBanque, trait));
    // A column delegate replaces the grid's general delegate for that column, hence the same row
    // test given to both.
    DBGridKweBanque->setItemDelegateForColumn(KColonneCompte, new TDelegueCompte(this, trait));
    connect(DBGridKweBanque, &QTableWidget::cellDoubleClicked, this, [this](int Rang, int Colonne) {
        if (Colonne == KColonneDocument)
            OuvrirDocumentBanque(Rang);
    });
    DBGridKweBanque->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // Each column at least as wide as its title ("Libellé complémentaire" is wider than a default
    // column, whose title would be cut on both sides).
    for (int c = 0; c < DBGridKweBanque->columnCount(); ++c)
        if (c != 3)
            DBGridKweBanque->horizontalHeader()->resizeSection(
                c, qMax(DBGridKweBanque->horizontalHeader()->sectionSize(c), DBGridKweBanque->horizontalHeader()->sectionSizeHint(c)));
    DBGridKweBanque->verticalHeader()->setVisible(false);
    // Tab moves the focus out of the grid instead of going from cell to cell.
    DBGridKweBanque->setTabKeyNavigation(false);
    BitBtnRetransmettre = new QPushButton(QStringLiteral("Retransmettre"), TabSheetKweBanque);
    BitBtnRetransmettre->setObjectName(QStringLiteral("BitBtnRetransmettre"));
    // Without this, a button in a dialog may be triggered by Enter, which is also used to end an
    // account edit.
    BitBtnRetransmettre->setAutoDefault(false);
    connect(BitBtnRetransmettre, &QPushButton::clicked, this, [this] { Retransmettre(); });
    auto* l = new QVBoxLayout(TabSheetKweBanque);
    l->addWidget(DBGridKweBanque, 1);
    l->addWidget(BitBtnRetransmettre, 0, Qt::AlignLeft);
    PageControl->addTab(TabSheetKweBanque, QStringLiteral("KWEBanque"));
}

// Builds a new list at each call, in the order the statements were first read. ChargerReleves also
// uses it, while filling FReleves, to detect a number already met.
QList<int> TFormRecupEcrWeb::Releves() const
{
    QList<int> r;
    for (const TReleve& t : FReleves)
        r << t.Code;
    return r;
}

// Starts from an empty state at each call, then works in three steps: the announcements, the copy
// of their lines into the temporary table, and the display. With no announcement it stops after
// the first step, leaving an empty table and an empty grid.
void TFormRecupEcrWeb::ChargerReleves()
{
    FReleves.clear();
    FCodesCirb.clear();
    FRangsBanque.clear();
    DBGridKweBanque->setRowCount(0);
    // The table is dropped and created again so that no row of an earlier loading remains. Its
    // counter key numbers the rows in the order they are appended, and that order is what the
    // display sorts on.
    KWEBdd::DetruireTableTemp(QStringLiteral("DB_TEMP"), KTableTemp);
    KWEBdd::Executer(QStringLiteral("DB_TEMP"),
                     QStringLiteral("CREATE TABLE TMP_RECUP_KWE_BANQUE (TMP_KWE_CODE COUNTER CONSTRAINT PrimaryKey PRIMARY KEY, KWE_LI_CODE "
                                    "INTEGER, KWE_DATE DATETIME, KWE_LIB VARCHAR(90), KWE_LIBCPLT VARCHAR(250), KWE_PIECE VARCHAR(8), "
                                    "KWE_NOTE VARCHAR(250), KWE_CRE DOUBLE, KWE_DEB DOUBLE, KWE_CPT VARCHAR (13), KWE_VENTILE BIT, "
                                    "KWE_CODE INTEGER, KWE_LI_GED VARCHAR (32))"));
    DataModuleBDDCommun()->RafraichirDBTemp();

    auto cirb = RequeteCopieBanque(QStringLiteral("SELECT SE_CODE, SE_REQUETE,  SE_COMMENTAIRE FROM SYNCHRO_ENREG WHERE SE_FONC_CODE = \"CIRB\""));
    cirb->Open();
    for (; !cirb->Eof(); cirb->Next()) {
        // A statement number that is not an integer ends the loading with the conversion's error.
        const int code = StrToInt(cirb->FieldByName(QStringLiteral("SE_REQUETE"))->AsString().trimmed());
        // The row's key is kept even when its statement is already known. For example, keys 40 and
        // 41 both announcing statement 12 give one entry in FReleves, with the note of row 40 if
        // it is read first, but both keys in FCodesCirb, so that Retransmettre deletes both rows.
        FCodesCirb << cirb->FieldByName(QStringLiteral("SE_CODE"))->AsInteger();
        if (!Releves().contains(code))
            FReleves.push_back({code, cirb->FieldByName(QStringLiteral("SE_COMMENTAIRE"))->AsString()});
    }
    if (FReleves.empty())
        return;

    // The rows are appended through the table (TableTmpKwe), no statement per row.
    auto table = KWEBdd::CreerTable(QStringLiteral("DB_TEMP"), KTableTemp, QStringLiteral("PrimaryKey"), true, mcPartiel, true);
    // One bank line (or split line) as read from the web copy.
    struct TLigneWeb {
        int LiCode = 0;
        TDateTime Date = NullDate;
        QString Piece, Lib, Cpt, LibCplt, Note, Ged;
        Currency Cre, Deb;
    };
    // Serves both KWE_BANQUE_INFO and KWE_BANQUE_VENTILE, so each of the two must provide all the
    // columns named here.
    auto lire = [](TDataSet& Source) {
        auto f = [&](const char* Nom) { return Source.FieldByName(QString::fromLatin1(Nom)); };
        TLigneWeb l;
        l.LiCode = f("KWE_LI_CODE")->AsInteger();
        l.Date = f("KWE_DATE")->AsDateTime();
        l.Piece = f("KWE_PIECE")->AsString();
        l.Lib = f("KWE_LIB")->AsString();
        l.Cpt = f("KWE_CPT")->AsString();
        l.Cre = f("KWE_CRE")->AsCurrency();
        l.Deb = f("KWE_DEB")->AsCurrency();
        l.LibCplt = f("KWE_LIBCPLT")->AsString();
        l.Note = f("KWE_NOTE")->AsString();
        l.Ged = f("KWE_LI_GED")->AsString();
        return l;
    };
    // Appends one row. A null Source makes a statement's header row: line code 0, no date, zero
    // amounts, and the statement's note in the label. Ventile marks a line that is followed by its
    // split lines.
    auto ajouter = [&](const TLigneWeb* Source, int Releve, bool Ventile) {
        table->Append();
        auto f = [&](const char* Nom) { return table->FieldByName(QString::fromLatin1(Nom)); };
        f("KWE_LI_CODE")->SetAsInteger(Source ? Source->LiCode : 0);
        // No date on a header row.
        if (Source && Source->Date > 0)
            f("KWE_DATE")->SetAsDateTime(Source->Date);
        f("KWE_PIECE")->SetAsString(Source ? Source->Piece : QString());
        QString note;
        for (const TReleve& r : FReleves)
            if (r.Code == Releve)
                note = r.Note;
        f("KWE_LIB")->SetAsString(Source ? Source->Lib : note);
        f("KWE_CPT")->SetAsString(Source ? Source->Cpt : QString());
        f("KWE_CRE")->SetAsCurrency(Source ? Source->Cre : Currency());
        f("KWE_DEB")->SetAsCurrency(Source ? Source->Deb : Currency());
        f("KWE_LIBCPLT")->SetAsString(Source ? Source->LibCplt : QString());
        f("KWE_NOTE")->SetAsString(Source ? Source->Note : QString());
        f("KWE_CODE")->SetAsInteger(Releve);
        f("KWE_LI_GED")->SetAsString(Source ? Source->Ged : QString());
        f("KWE_VENTILE")->SetAsBoolean(Ventile);
        table->Post();
    };
    // The split lines are read once, all of them, and found by their line code.
    QHash<int, std::vector<TLigneWeb>> ventilations;
    {
        // Grouping by line code here avoids one query per bank line in the loop below. The hash is
        // complete before that loop starts and is not changed afterwards, so the iterators taken
        // from it stay valid.
        auto v = RequeteCopieBanque(QStringLiteral("SELECT * FROM KWE_BANQUE_VENTILE"));
        v->Open();
        for (; !v->Eof(); v->Next()) {
            TLigneWeb l = lire(*v);
            ventilations[l.LiCode].push_back(std::move(l));
        }
    }
    // A set of the announced numbers, used to skip the lines of statements that have no
    // announcement.
    QSet<int> releves;
    for (const TReleve& r : FReleves)
        releves.insert(r.Code);
    // One transaction of the temporary base for all the rows.
    TTransactionBase transaction(*DataModuleBDDCommun()->DatabaseTEMP());
    // The sort on KWE_CODE is required: a header is added each time the statement number changes,
    // so lines of one statement that were not adjacent would receive several headers.
    auto lignes = RequeteCopieBanque(QStringLiteral("SELECT * FROM KWE_BANQUE_INFO ORDER BY KWE_CODE, KWE_LI_CODE"));
    lignes->Open();
    int precedent = -1;
    for (; !lignes->Eof(); lignes->Next()) {
        const int releve = lignes->FieldByName(QStringLiteral("KWE_CODE"))->AsInteger();
        if (!releves.contains(releve))
            continue;
        if (releve != precedent) {
            ajouter(nullptr, releve, false);
            precedent = releve;
        }
        const TLigneWeb ligne = lire(*lignes);
        const auto v = ventilations.constFind(ligne.LiCode);
        const bool ventilee = v != ventilations.constEnd() && !v->empty();
        ajouter(&ligne, releve, ventilee);
        if (ventilee)
            for (const TLigneWeb& l : *v)
                ajouter(&l, releve, false);
    }
    // Validated once every row has been posted, and before AfficherBanque reads the table through
    // its own query.
    transaction.Valider();
    AfficherBanque();
}

// Rebuilds the grid and FRangsBanque from the temporary table, one entry per row in the same
// order, so that a grid row number can be used directly as an index.
void TFormRecupEcrWeb::AfficherBanque()
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"),
                                  QStringLiteral("SELECT TMP_KWE_CODE, KWE_LI_CODE, KWE_DATE, KWE_PIECE, KWE_LIB, KWE_DEB, KWE_CRE, KWE_LIBCPLT, "
                                                 "KWE_CPT, KWE_LI_GED, KWE_VENTILE, KWE_NOTE FROM TMP_RECUP_KWE_BANQUE ORDER BY TMP_KWE_CODE"));
    FRangsBanque.clear();
    // The grid's signals are held back while it is filled, so that the new items are not announced
    // as changes.
    DBGridKweBanque->blockSignals(true);
    DBGridKweBanque->setRowCount(0);
    int codePrecedent = -1;
    for (; !q->Eof(); q->Next()) {
        auto f = [&](const char* Nom) { return q->FieldByName(QString::fromLatin1(Nom)); };
        const int r = DBGridKweBanque->rowCount();
        DBGridKweBanque->insertRow(r);
        TRangBanque rang;
        rang.TmpCode = f("TMP_KWE_CODE")->AsInteger();
        rang.LiCode = f("KWE_LI_CODE")->AsInteger();
        rang.Ventile = f("KWE_VENTILE")->AsBoolean();
        rang.Compte = f("KWE_CPT")->AsString();
        // The table has no header flag: a row without a date is taken as a header.
        const bool entete = f("KWE_DATE")->AsDateTime() <= 0;
        const QString ged = f("KWE_LI_GED")->AsString();
        rang.Ged = ged;
        // Split lines carry the code of their source line, so a line and its split lines form one
        // block with a single separating line above it. For codes 0, 1, 2, 2, 2, the first three
        // rows start a block.
        rang.PremiereLigne = rang.LiCode != codePrecedent;
        codePrecedent = rang.LiCode;
        const int lien = TypeLienDocument(true, ged, QString());
        // The hint: the complementary label and the note.
        QStringList aide;
        for (const char* Champ : {"KWE_LIBCPLT", "KWE_NOTE"})
            if (const QString t = f(Champ)->AsString().trimmed(); !t.isEmpty())
                aide << t;
        const QStringList textes{QString(), entete ? QString() : DateToStr(f("KWE_DATE")->AsDateTime()), f("KWE_PIECE")->AsString(),
                                 f("KWE_LIB")->AsString(), entete ? QString() : CurrToStrF(f("KWE_DEB")->AsCurrency(), ffNumber, 2),
                                 entete ? QString() : CurrToStrF(f("KWE_CRE")->AsCurrency(), ffNumber, 2), f("KWE_LIBCPLT")->AsString(),
                                 rang.Compte, lien == 2 ? QStringLiteral("🧺") : lien == 1 ? QStringLiteral("📄") : QString()};
        for (int c = 0; c < textes.size(); ++c) {
            auto* item = new QTableWidgetItem(textes[c]);
            if (!aide.isEmpty())
                item->setToolTip(aide.join(QLatin1Char('\n')));
            Qt::ItemFlags drapeaux = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (c == KColonneCompte && !entete && !rang.Ventile)
                drapeaux |= Qt::ItemIsEditable;
            item->setFlags(drapeaux);
            if (entete) {
                item->setBackground(QColor(0, 120, 215));
                item->setForeground(Qt::white);
            } else if (rang.Ventile && c >= 4 && c <= 5 && !textes[c].isEmpty() && textes[c] != CurrToStrF(Currency(), ffNumber, 2)) {
                item->setForeground(QColor(0, 128, 0));
            }
            DBGridKweBanque->setItem(r, c, item);
        }
        // Done after the cells are built and in memory only: the table keeps KWE_VENTILE false for
        // a header. RangBanqueModifiable can then refuse both kinds of row with one test.
        if (entete)
            rang.Ventile = true;   // a header row is never edited either
        FRangsBanque.push_back(rang);
    }
    DBGridKweBanque->blockSignals(false);
}

bool TFormRecupEcrWeb::RangBanqueModifiable(int Rang) const
{
    return Rang >= 0 && Rang < int(FRangsBanque.size()) && !FRangsBanque[size_t(Rang)].Ventile;
}

// Checks first, then writes the table, the row state and the cell in that order, so a refusal
// changes nothing. An empty account skips the account check and clears the one stored.
bool TFormRecupEcrWeb::ModifierCompteBanque(int Rang, const QString& Compte)
{
    if (!RangBanqueModifiable(Rang))
        return false;
    if (!Compte.isEmpty()) {
        // A temporary account edit, never shown, lends its check, so the same rule applies whether
        // the change comes from the grid's editor or from another caller.
        TEditCompte verification;
        verification.setText(Compte);
        if (!verification.VerificationCompte(DataModuleBDDCompta()->TableCOMPTE(), QString(), false, true, this, Date()))
            return false;
    }
    auto maj = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"),
                                    QStringLiteral("UPDATE TMP_RECUP_KWE_BANQUE SET KWE_CPT = :KWE_CPT WHERE TMP_KWE_CODE = :TMP_KWE_CODE"), false);
    maj->ParamByName(QStringLiteral("KWE_CPT")).SetAsString(Compte);
    // The row is found by its counter key and not by its line code, which a split line shares with
    // its source and its sister lines.
    maj->ParamByName(QStringLiteral("TMP_KWE_CODE")).SetAsInteger(FRangsBanque[size_t(Rang)].TmpCode);
    maj->ExecSQL();
    FRangsBanque[size_t(Rang)].Compte = Compte;
    if (QTableWidgetItem* item = DBGridKweBanque->item(Rang, KColonneCompte))
        item->setText(Compte);
    return true;
}

// The link type decides the viewer: 2 opens the basket viewer, 1 the GED when it is accessible,
// and another value does nothing. A header row has an empty link.
void TFormRecupEcrWeb::OuvrirDocumentBanque(int Rang)
{
    if (Rang < 0 || Rang >= int(FRangsBanque.size()))
        return;
    const QString ged = FRangsBanque[size_t(Rang)].Ged;
    switch (TypeLienDocument(true, ged, QString())) {
    case 2: {
        // The basket document is shown in the basket viewer, never handed to another program.
        KWECreerFiches().CreerFiche(FFormVisuPaniere);
        FFormVisuPaniere->SetDocIDAVisu(IdentifiantLienPaniere(ged));
        FFormVisuPaniere->AfficherFeuille(99, nullptr, carvel::TModeAffichage::maVisualiserDoc);
        break;
    }
    case 1:
        if (ged::EstGedAccessible()) {
            ged::TGedorim gedorim;
            gedorim.DaaID = IdentifiantLienGED(ged);
            gedorim.OuvrirDocument();
        }
        break;
    default:
        break;
    }
}

// Asks first, and a refusal leaves everything as it was. Otherwise it deletes the announcements,
// reopens the tasks of the statements, then empties the lists and the grid and hides the tab.
bool TFormRecupEcrWeb::Retransmettre()
{
    if (KweMessageDlg::Afficher(QStringLiteral("Êtes-vous sur de vouloir annuler la récupération et retransmettre la demande ?"),
                                mtConfirmation, mbYesNo)
        != mrYes)
        return false;
    QStringList codes;
    for (int c : Releves())
        codes << QString::number(c);   // integers read as such: nothing else reaches the statement
    // Only the announcements read (a statement announced since stays), as the journal's rows are
    // deleted once dealt with.
    if (!FCodesCirb.isEmpty())
        ExecuterCopie(RequeteSuppressionSynchro(FCodesCirb), [](TParametresInstruction&) {});
    // An empty list would give "IN ()", which is not valid SQL. Statements 12 and 15 give "IN (12,
    // 15)".
    if (!codes.isEmpty()) {
        const QString rouvrir = QStringLiteral(" UPDATE TACHE SET TA_TERMINE = 0 WHERE KWE_CODE IN (%1)").arg(codes.join(QStringLiteral(", ")));
        // The same statement is run twice, on the copy and then on the dossier, so that the task
        // is open again on both sides. It has no parameter to fill, hence the empty functions.
        ExecuterCopie(rouvrir, [](TParametresInstruction&) {});
        ExecuterDossier(rouvrir, [](TParametresInstruction&) {}, TModeInstruction::Executer);
    }
    // Cleared only now, because the statements above are built from these lists.
    FReleves.clear();
    FCodesCirb.clear();
    FRangsBanque.clear();
    DBGridKweBanque->setRowCount(0);
    MontrerOnglet(TabSheetKweBanque, false);
    return true;
}
