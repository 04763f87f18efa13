/*
 * Compares account balances between the dossier and its web counterpart and shows the outcome in a
 * window with a grid, totals and a printout. Verifier is the entry point: it runs the comparison
 * through the wait window, whose callback fills an in-memory table and the totals, and then shows
 * the window if asked or if differences were found. The grid, the red outlining, the filter box
 * and the printout all work from that one table, so its filter state decides what each of them
 * sees. Code that changes the filter box must call its click handler itself.
 */
#include "accounting/web/F_ControlRecupWeb.h"

#include "accounting/web/F_EditionControlRecupWeb.h"
#include "accounting/web/U_ControleRecupWeb.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "forms/D_Theme.h"
#include "forms/F_Attente.h"
#include "forms/U_FicheBDD_Grille.h"
#include "forms/U_KWECreerFiches.h"
#include "platform/db/Field.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/SysUtils.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor KJauneClairCtrl(0xFF, 0xFF, 0xE1);
// Keeps the accounts whose balance differs; a difference in debit or credit alone does not count.
const QString KFiltreEcart = QStringLiteral("(ECART_SOLDE <> 0)");
// Positions in the theme's image collection, for a comparison without and with differences.
constexpr int KImageSansEcart = 67;
constexpr int KImageEcart = 5;

// The printout, created once by the form registry, which frees it with the other windows.
TFormEditionControlRecupWeb* FormEditionControlRecupWeb = nullptr;

QString MontantCtrl(Currency Montant) { return FormatCurr(QStringLiteral("#,##0.00"), Montant); }

QWidget* PanneauBlanc(QWidget* Parent, const QString& Nom)
{
    auto* p = new QWidget(Parent);
    p->setObjectName(Nom);
    // A child widget does not paint its own background by default; without this the white set
    // below would not show.
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, Qt::white);
    p->setPalette(pal);
    return p;
}

}   // namespace

// Builds the window, the table's structure and the connections. No data is read here: the table is
// created and filled at each comparison.
TFormControlRecupWeb::TFormControlRecupWeb(QWidget* parent)
    : TFicheBDD(parent), FKbmMemTableCtrl(std::make_unique<TKWEMemTable>())
{
    setObjectName(QStringLiteral("FormControlRecupWeb"));
    SetCaption(QStringLiteral("Contrôle de l'intégration Norvik"));
    setMinimumSize(800, 600);
    SetRacineBaseRegistre(QStringLiteral("Software\\MERIL-TASKA\\Global\\Fenetres"));

    // ---- Message and advice ----
    QWidget* haut = PanneauBlanc(this, QStringLiteral("PanelHaut"));
    FImage = new QLabel(haut);
    FImage->setObjectName(QStringLiteral("ImageMsg"));
    FImage->setFixedSize(32, 32);
    FLabelMsg = new QLabel(QStringLiteral("Contrôle des écarts de solde"), haut);
    FLabelMsg->setObjectName(QStringLiteral("LabelMsg"));
    QFont grand = FLabelMsg->font();
    grand.setBold(true);
    grand.setPointSize(grand.pointSize() + 2);
    FLabelMsg->setFont(grand);
    auto* lh = new QHBoxLayout(haut);
    lh->addWidget(FImage);
    lh->addWidget(FLabelMsg, 1);

    FPanelConseil = PanneauBlanc(this, QStringLiteral("PanelConseil"));
    FLabelConseil = new QLabel(
        QStringLiteral("Si après vérification du dossier des écarts subsistent, nous vous conseillons de republier le dossier sur le web."),
        FPanelConseil);
    FLabelConseil->setObjectName(QStringLiteral("LabelConseil"));
    FLabelModePub = new QLabel(QStringLiteral("Consultation des comptes actualisée au quotidien"), FPanelConseil);
    FLabelModePub->setObjectName(QStringLiteral("LabelModePub"));
    auto* lc = new QVBoxLayout(FPanelConseil);
    lc->setContentsMargins(8, 2, 8, 2);
    lc->setSpacing(2);
    lc->addWidget(FLabelConseil);
    lc->addWidget(FLabelModePub);

    // ---- Comparison table and its grid ----
    TKWEMemTable& t = *FKbmMemTableCtrl;
    t.SetName(QStringLiteral("kbmMemTableCtrl"));
    t.FieldDefs().Add(QStringLiteral("CPT_CODE"), ftString, 13);
    t.FieldDefs().Add(QStringLiteral("CPT_LIB"), ftString, 50);
    // The plain amounts are one side of the comparison, those ending in _I the other side, and the
    // ECART_ fields the differences.
    for (const char* c : {"SOMME_DEBIT", "SOMME_CREDIT", "SOLDE", "SOMME_DEBIT_I", "SOMME_CREDIT_I", "SOLDE_I", "ECART_DEBIT",
                          "ECART_CREDIT", "ECART_SOLDE"})
        t.FieldDefs().Add(QString::fromLatin1(c), ftCurrency);
    // One row per account, shown in code order.
    t.IndexDefs().Add(QStringLiteral("PrimaryKey"), QStringLiteral("CPT_CODE"), TIndexOptions(ixPrimary | ixUnique));
    t.SetIndexName(QStringLiteral("PrimaryKey"));
    // The expression is set once; from then on only the Filtered switch changes.
    t.SetFilter(KFiltreEcart);
    t.SetFiltered(false);
    FDataSourceCtrl.SetDataSet(&t);
    DeclarerDataSource(FDataSourceCtrl);

    QWidget* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("PanelCentre"));
    FGrille = new U_FicheBDD::TDBGrid(centre);
    FGrille->setObjectName(QStringLiteral("DBGridCtrl"));
    FGrille->SetOptions(dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgRowSelect | dgAlwaysShowSelection);
    FGrille->SetReadOnly(true);
    struct TCol {
        const char* Champ;
        const char* Titre;
        int Largeur;
        bool Visible;
    };
    // The order of these columns is relied on elsewhere by index: 0 is the code drawn in bold, 1
    // the label that stretches, 2 to 4 the balances, and 5 to 10 the debit and credit columns that
    // start hidden. Moving or adding one means revising CheckBoxMasseClick, PanelCentreResize and
    // the drawing handler.
    for (const TCol& c : {TCol{"CPT_CODE", "Compte", 100, true}, TCol{"CPT_LIB", "Intitulé", 400, true}, TCol{"SOLDE", "Solde", 100, true},
                          TCol{"SOLDE_I", "Solde Norvik", 115, true}, TCol{"ECART_SOLDE", "Ecart solde", 100, true},
                          TCol{"SOMME_DEBIT", "Débit", 100, false}, TCol{"SOMME_DEBIT_I", "Débit Norvik", 115, false},
                          TCol{"ECART_DEBIT", "Ecart débit", 100, false}, TCol{"SOMME_CREDIT", "Crédit", 100, false},
                          TCol{"SOMME_CREDIT_I", "Crédit Norvik", 115, false}, TCol{"ECART_CREDIT", "Ecart crédit", 100, false}}) {
        TColumn* col = FGrille->Columns().Add();
        col->SetFieldName(QString::fromLatin1(c.Champ));
        col->Title().SetCaption(QString::fromUtf8(c.Titre));
        col->SetWidth(c.Largeur);
        col->SetVisible(c.Visible);
        // The column just added is already counted, so centring starts with the third title.
        if (FGrille->Columns().Count() > 2)
            col->Title().SetAlignment(taCenter);
    }
    QFont gras = FGrille->font();
    gras.setBold(true);
    FGrille->Columns()[0]->SetFont(gras);
    FGrille->Columns()[0]->SetColor(KJauneClairCtrl);
    FGrille->SetDataSource(&FDataSourceCtrl);
    // The label column takes the room the grid's width leaves.
    FGrille->installEventFilter(this);
    // A differing account is outlined in red while every account shows.
    FGrille->OnDrawColumnCell = [this](QPainter& Canvas, const QRect& Rect, int DataCol, TColumn& Column, TGridDrawState State) {
        // The normal drawing comes first, otherwise it would cover the red lines.
        FGrille->DefaultDrawColumnCell(Canvas, Rect, DataCol, Column, State);
        TKWEMemTable& m = *FKbmMemTableCtrl;
        // No outline for a blank row, for an equal balance, or while the box is checked, when all
        // the rows shown differ and the mark would tell nothing.
        if (m.FieldByName(QStringLiteral("CPT_CODE"))->AsString().isEmpty() || FCheckBoxEcart->isChecked()
            || m.FieldByName(QStringLiteral("ECART_SOLDE"))->AsCurrency().IsZero())
            return;
        Canvas.save();
        Canvas.setPen(QPen(Qt::red, 1));
        // Each cell draws its top and bottom edges, the first cell adds the left side and the last
        // the right side, which together frame the whole row.
        Canvas.drawLine(Rect.topLeft(), Rect.topRight());
        Canvas.drawLine(QPoint(Rect.left(), Rect.bottom() - 1), QPoint(Rect.right(), Rect.bottom() - 1));
        if (DataCol == 0)
            Canvas.drawLine(Rect.topLeft(), Rect.bottomLeft());
        // Column 5 stands for the whole debit and credit group, shown or hidden together: the last
        // visible column is 10 when it shows, 4 when it does not.
        const int derniere = FGrille->Columns()[5]->Visible() ? FGrille->Columns().Count() - 1 : 4;
        if (DataCol == derniere)
            Canvas.drawLine(QPoint(Rect.right() - 1, Rect.top()), QPoint(Rect.right() - 1, Rect.bottom()));
        Canvas.restore();
    };

    FCheckBoxEcart = new QCheckBox(QStringLiteral("Afficher uniquement les comptes ayant des écarts"), centre);
    FCheckBoxEcart->setObjectName(QStringLiteral("CheckBoxEcart"));
    FCheckBoxMasse = new QCheckBox(QStringLiteral("Afficher les masses débit/crédit"), centre);
    FCheckBoxMasse->setObjectName(QStringLiteral("CheckBoxMasse"));

    auto* totaux = new QGridLayout;
    const char* colonnes[] = {"Total débit", "Total crédit", "Solde"};
    const char* lignes[] = {"Dravel", "Norvik", "Ecarts"};
    const char* nomsLignes[] = {"Dravel", "Norvik", "Ecart"};
    const char* nomsColonnes[] = {"Debit", "Credit", "Solde"};
    for (int c = 0; c < 3; ++c)
        totaux->addWidget(new QLabel(QString::fromUtf8(colonnes[c]), centre), 0, c + 1, Qt::AlignRight);
    for (int l = 0; l < 3; ++l) {
        totaux->addWidget(new QLabel(QString::fromUtf8(lignes[l]), centre), l + 1, 0);
        for (int c = 0; c < 3; ++c) {
            auto* e = new QLabel(QStringLiteral("0,00"), centre);
            // Gives names such as LabelTotalSoldeEcart; the names have their own array because the
            // displayed caption differs ("Ecarts").
            e->setObjectName(QStringLiteral("LabelTotal%1%2").arg(QLatin1String(nomsColonnes[c]), QLatin1String(nomsLignes[l])));
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            e->setMinimumWidth(110);
            QPalette pal = e->palette();
            pal.setColor(QPalette::WindowText, Qt::blue);
            e->setPalette(pal);
            // Row and column here match FValeursTotaux; the layout position is one further each
            // way because of the captions.
            FTotaux[l][c] = e;
            totaux->addWidget(e, l + 1, c + 1);
        }
    }
    auto* cases = new QVBoxLayout;
    cases->addWidget(FCheckBoxEcart);
    cases->addWidget(FCheckBoxMasse);
    cases->addStretch();
    auto* bas = new QHBoxLayout;
    bas->addLayout(cases, 1);
    bas->addLayout(totaux);
    auto* lcentre = new QVBoxLayout(centre);
    lcentre->setContentsMargins(0, 0, 0, 0);
    lcentre->addWidget(FGrille, 1);
    lcentre->addLayout(bas);

    // ---- Buttons ----
    FEdition = new QPushButton(QStringLiteral("&Edition"), this);
    FEdition->setObjectName(QStringLiteral("XPBitBtnEdition"));
    // Keeps the Enter key on Fermer, the default button, even when this one has the focus.
    FEdition->setAutoDefault(false);
    FFermer = new QPushButton(QStringLiteral("&Fermer"), this);
    FFermer->setObjectName(QStringLiteral("XPBitBtnFermer"));
    FFermer->setDefault(true);
    SetButtonModalResult(FFermer, mrCancel);
    SetButtonCancel(FFermer);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(FEdition);
    boutons->addWidget(FFermer);

    auto* l = new QVBoxLayout(this);
    l->addWidget(haut);
    l->addWidget(FPanelConseil);
    l->addWidget(centre, 1);
    l->addLayout(boutons);
    resize(800, 600);

    FAttenteCtrl = new TAttente(this);
    FAttenteCtrl->setObjectName(QStringLiteral("AttenteCtrl"));
    FAttenteCtrl->SetTitre(QStringLiteral("Patientez"));
    FAttenteCtrl->SetTexte(QStringLiteral("Traitement en cours..."));
    // Called back when Controler runs the wait window, so the comparison takes place under its
    // progress display.
    FAttenteCtrl->SurTraitement = [this](QObject*) { AttenteCtrlSurTraitement(); };

    // The clicked signal comes from the user's clicks and not from setChecked, which is why code
    // setting this box calls CheckBoxEcartClick afterwards.
    connect(FCheckBoxEcart, &QCheckBox::clicked, this, [this] { CheckBoxEcartClick(); });
    connect(FCheckBoxMasse, &QCheckBox::clicked, this, [this] { CheckBoxMasseClick(); });
    connect(FEdition, &QPushButton::clicked, this, [this] { XPBitBtnEditionClick(); });
}

TFormControlRecupWeb::~TFormControlRecupWeb() = default;

// Returns whether the comparison found the two sides in agreement. Without ForcerAffichage the
// window stays hidden on success; with it the user sees the result either way, and closing the
// window does not alter the value returned.
bool TFormControlRecupWeb::Verifier(int DerEcrBrivola, bool ForcerAffichage)
{
    // Reset first, so that an earlier success cannot be returned if the comparison does not reach
    // its end.
    FControlOK = false;
    FDerEcritureBrivola = DerEcrBrivola;
    Controler();
    if (ForcerAffichage || !FControlOK)
        ShowModal();
    return FControlOK;
}

void TFormControlRecupWeb::Controler()
{
    FLabelMsg->setText(QStringLiteral("Contrôle en cours..."));
    FAttenteCtrl->SetPosition(0);
    // The number of accounts is not known yet; the callback sets the maximum once the balances are
    // read.
    FAttenteCtrl->SetValeurMax(0);
    FAttenteCtrl->Executer();
}

// Does the comparison itself: clears the previous results, reads both sides, fills the table and
// totals, then sets the message, filter and buttons to suit the outcome.
void TFormControlRecupWeb::AttenteCtrlSurTraitement()
{
    // Clearing comes before the queries, so an error there does not leave the totals of an earlier
    // run on display.
    for (auto& ligne : FTotaux)
        for (QLabel* e : ligne)
            e->setText(MontantCtrl(Currency()));
    for (auto& ligne : FValeursTotaux)
        for (Currency& v : ligne)
            v = Currency();
    TKWEMemTable& t = *FKbmMemTableCtrl;
    t.Close();
    // Rows are added with the filter off; CheckBoxEcartClick puts it back below when there are
    // differences.
    t.SetFiltered(false);
    t.CreateTable();
    t.Open();
    // Query errors of either side go out to the caller.
    const TControleSoldesWeb r = ControlerSoldesWeb(FDerEcritureBrivola, ModePublicationSelvo(), DateValeurSelvo());
    FAttenteCtrl->SetValeurMax(int(r.Comptes.size()));
    // Keeps the grid from following each appended row; one refresh comes with EnableControls.
    t.DisableControls();
    for (const auto& [code, c] : r.Comptes) {
        t.Append();
        auto f = [&t](const char* Nom) { return t.FieldByName(QString::fromLatin1(Nom)); };
        f("CPT_CODE")->SetAsString(code);
        f("CPT_LIB")->SetAsString(c.CptLib);
        f("SOMME_DEBIT")->SetAsCurrency(c.SommeDebit);
        f("SOMME_CREDIT")->SetAsCurrency(c.SommeCredit);
        f("SOLDE")->SetAsCurrency(c.Solde);
        f("SOMME_DEBIT_I")->SetAsCurrency(c.SommeDebitI);
        f("SOMME_CREDIT_I")->SetAsCurrency(c.SommeCreditI);
        f("SOLDE_I")->SetAsCurrency(c.SoldeI);
        f("ECART_DEBIT")->SetAsCurrency(c.EcartDebit);
        f("ECART_CREDIT")->SetAsCurrency(c.EcartCredit);
        f("ECART_SOLDE")->SetAsCurrency(c.EcartSolde);
        t.Post();
        FAttenteCtrl->SetPosition(FAttenteCtrl->Position() + 1);
    }
    t.EnableControls();
    FControlOK = r.ControlOK;
    // Laid out as FTotaux is: one line per side and then the differences, with debit, credit and
    // balance across.
    const Currency valeurs[3][3] = {{r.TotalDebit, r.TotalCredit, r.TotalSolde},
                                    {r.TotalDebitI, r.TotalCreditI, r.TotalSoldeI},
                                    {r.EcartDebit, r.EcartCredit, r.EcartSolde}};
    for (int l = 0; l < 3; ++l)
        for (int c = 0; c < 3; ++c) {
            // The exact amounts are kept beside the formatted texts, because the printout takes
            // the values.
            FValeursTotaux[l][c] = valeurs[l][c];
            FTotaux[l][c]->setText(MontantCtrl(valeurs[l][c]));
        }
    t.First();

    const bool ecart = !FControlOK;
    // After a comparison the window opens on the differing accounts if there are some, and on the
    // full list otherwise.
    FCheckBoxEcart->setChecked(ecart);
    CheckBoxEcartClick();
    // Without differences the filter could only show an empty grid, so the box is disabled.
    FCheckBoxEcart->setEnabled(FCheckBoxEcart->isChecked());
    QPalette pal = FLabelMsg->palette();
    if (!ecart) {
        FLabelMsg->setText(QStringLiteral("Le contrôle n'a décelé aucun écart."));
        // The label may still be red from an earlier run, so the normal colour is taken again from
        // the form.
        pal.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
        FImageMsg = KImageSansEcart;
    } else {
        FLabelMsg->setText(QStringLiteral("Le contrôle a décelé des écarts."));
        pal.setColor(QPalette::WindowText, Qt::red);
        FImageMsg = KImageEcart;
    }
    FLabelMsg->setPalette(pal);
    QPixmap image(32, 32);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap must
        // not be used elsewhere while it is being painted.
        QPainter p(&image);
        TDataModuleTheme::ObtenirInstance()->SVGIconImageCollection().Draw(p, QRectF(0, 0, 32, 32), FImageMsg);
    }
    FImage->setPixmap(image);
    FLabelConseil->setVisible(ecart);
    // The panel loses its advice line when nothing differs, hence the smaller height.
    FPanelConseil->setFixedHeight(ecart ? 52 : 32);
    AfficherModePublication();
    // The printout covers differing accounts only, so there is nothing to print without one.
    FEdition->setEnabled(ecart);
}

// Null until a first print request has the registry create the printout.
TFormEditionControlRecupWeb* TFormControlRecupWeb::FormEdition()
{
    return FormEditionControlRecupWeb;
}

void TFormControlRecupWeb::AfficherModePublication()
{
    FLabelModePub->setText(LibelleModePublication(ModePublicationSelvo(), DateValeurSelvo()));
}

void TFormControlRecupWeb::CheckBoxEcartClick()
{
    // Applies the state of the box, whether the user or the code changed it.
    FKbmMemTableCtrl->SetFiltered(FCheckBoxEcart->isChecked());
    // The red outline depends on the box as well as on the data, so the visible cells are redrawn
    // explicitly.
    FGrille->viewport()->update();
}

void TFormControlRecupWeb::CheckBoxMasseClick()
{
    const bool masses = FCheckBoxMasse->isChecked();
    // Starts at 5, the first debit or credit column; those before it stay visible.
    for (int i = 5; i < FGrille->Columns().Count(); ++i) {
        TColumn* col = FGrille->Columns()[i];
        col->SetVisible(masses);
        // Showing the columns gives them back their starting widths: 115 for the two with the
        // longer titles, at 6 and 9, and 100 for the others.
        if (masses)
            col->SetWidth(i == 6 || i == 9 ? 115 : 100);
    }
    // The visible columns have changed without the grid being resized, so the event filter would
    // not recompute the label width.
    PanelCentreResize();
}

void TFormControlRecupWeb::PanelCentreResize()
{
    int autres = 0;
    for (int i = 0; i < FGrille->Columns().Count(); ++i)
        if (i != 1 && FGrille->Columns()[i]->Visible())
            autres += FGrille->Columns()[i]->Width();
    // With the debit and credit columns hidden the others take 415, so a grid 780 wide leaves 780
    // - 415 - 45 = 320 for the label. Showing them brings the others to 1045 and the label falls
    // back to its minimum of 200, the grid then being wider than its view.
    FGrille->Columns()[1]->SetWidth(std::max(200, FGrille->width() - autres - 45));
}

bool TFormControlRecupWeb::eventFilter(QObject* Objet, QEvent* Event)
{
    // The event is watched and not consumed: it goes on to the base class and the grid still
    // handles its own resize.
    if (Objet == FGrille && Event->type() == QEvent::Resize)
        PanelCentreResize();
    return TFicheBDD::eventFilter(Objet, Event);
}

// Prints from the window's own table, forced for the time of the preview to the differing
// accounts, and then puts the display back.
void TFormControlRecupWeb::XPBitBtnEditionClick()
{
    KWECreerFiches().CreerFiche(FormEditionControlRecupWeb);
    TFormEditionControlRecupWeb* edition = FormEditionControlRecupWeb;
    // The registry fills the pointer passed to it; if it is still null there is nothing to show,
    // and the window's state has not been touched yet.
    if (!edition)
        return;
    TKWEMemTable& t = *FKbmMemTableCtrl;
    const bool ancien = FCheckBoxEcart->isChecked();
    // The box and the table's controls come back as they were, whatever the printout does.
    auto restaurer = [this, &t, ancien] {
        // The filter is put back before the controls, so the grid comes alive on the final set of
        // rows.
        FCheckBoxEcart->setChecked(ancien);
        CheckBoxEcartClick();
        t.EnableControls();
    };
    // Paired with the EnableControls in restaurer; it keeps the grid still while the printout
    // moves through the shared table.
    t.DisableControls();
    FCheckBoxEcart->setChecked(true);
    CheckBoxEcartClick();
    try {
        // The printout receives the table's address, so the filter set just above governs which
        // accounts it reads.
        edition->SetKbmMemTableCtrl(&t);
        edition->SetTotauxDossier(FValeursTotaux);
        edition->Previsualiser();
    } catch (...) {
        // Restores on failure too, then lets the same exception go on to the caller.
        restaurer();
        throw;
    }
    restaurer();
}
