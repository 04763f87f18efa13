/*
 * Edits the depreciation settings of one account, with an economic and a fiscal side that share a
 * single table row and differ by column. SetCompteCodeParamImmo selects or creates the row; mode
 * clicks and duration entries then write mode, duration, coefficient and rate into it, and Valider
 * or Annuler ends the edit. The rate and coefficient boxes are bound to the row, whereas the radio
 * buttons and the year and month edits are filled by AfficherMode and AfficherDuree. When the
 * table could not be opened, the methods that write to it return without effect.
 */
#include "accounting/fenetres/comptes/F_FrameParamCompteImmo.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "core/U_KWEFormater.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_DBEditMonnaieCalc.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/DBCtrls.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <cmath>

namespace {

// The position of a letter is its radio button's index: 0 L, 1 D, 2 M, 3 N. The labels in
// ConstruireCote and the index tests in AfficherMode and ChangerMode depend on this order.
const char* const KLettresModeImmo = "LDMN";

QString NomCoteImmo(TTypeImmo C) { return C == TTypeImmo::ECO ? QStringLiteral("ECO") : QStringLiteral("FIS"); }
QString SuffixeCoteImmo(TTypeImmo C) { return C == TTypeImmo::ECO ? QStringLiteral("Eco") : QStringLiteral("Fis"); }

// A year or month text: an integer, else 0 (the edits accept the full stop).
int EntierDureeImmo(const QString& Texte)
{
    bool ok = false;
    const int n = Texte.trimmed().toInt(&ok);
    return ok ? n : 0;
}

}   // namespace

// ---- Coefficients and rates ----

Currency CoefficientDegressif(const QString& Mode, TDateTime DateReference, Currency Duree)
{
    const double d = Duree.ToDouble();
    const auto parDuree = [d](double Court, double Moyen, double Long) {
        // Upper bounds are inclusive: exactly 4 years is short and exactly 6 is medium. A negative
        // duration or one above 99 gives 0.
        if (d >= 0 && d <= 4)
            return Court;
        if (d > 4 && d <= 6)
            return Moyen;
        if (d > 6 && d <= 99)
            return Long;
        return 0.0;
    };
    double coefficient;
    // This window has to be tested first, since its dates also satisfy the "before 2001" test that
    // follows.
    if (DateReference >= EncodeDate(1996, 2, 1) && DateReference <= EncodeDate(1997, 1, 31))
        coefficient = parDuree(2.5, 3, 3.5);
    else if (DateReference < EncodeDate(2001, 1, 1))
        coefficient = parDuree(1.5, 2, 2.5);
    else
        coefficient = parDuree(1.25, 1.75, 2.25);
    // The supplement is added on top of the value chosen above, whatever the duration bracket.
    if (DateReference >= EncodeDate(2008, 12, 4) && DateReference <= EncodeDate(2009, 12, 31))
        coefficient += 0.5;
    if (Mode == QLatin1String("L") || Mode == QLatin1String("M") || Mode == QLatin1String("N"))
        return Currency(0);
    return Currency::FromDouble(coefficient);
}

// Gives a yearly percentage from a duration in years. Five years give 20 in mode L, and 35 in mode
// D with a coefficient of 1.75. Other letters give 0, and the coefficient is ignored in mode L.
double TauxAmortissement(QChar Mode, double Duree, Currency Coefficient)
{
    // Avoids a division by zero: no duration counts as one year, so mode L then gives 100.
    if (Duree == 0)
        Duree = 1;
    double taux = 0;
    if (Mode == QLatin1Char('D'))
        taux = 100 / Duree * Coefficient.ToDouble();
    else if (Mode == QLatin1Char('L'))
        taux = 100 / Duree;
    // Durations under a year would exceed the whole value: six months in mode L compute to 200 and
    // are held at 100.
    return taux > 100 ? 100 : taux;
}

// Rounds the rate to the four decimals of the raw Currency value. Three years in mode L give
// 33.33333..., scaled to 333333 and stored as 33.3333.
Currency TauxAmortissementMonnaie(QChar Mode, Currency Duree, Currency Coefficient)
{
    // nearbyint follows the default rounding mode: to nearest, ties to even.
    return Currency::FromRaw(int64_t(std::nearbyint(TauxAmortissement(Mode, Duree.ToDouble(), Coefficient) * 10000)));
}

// ---- Frame ----

TFrameParamCompteImmo::TFrameParamCompteImmo(QWidget* parent)
    : QFrame(parent), Maintenant([] { return Now(); }), FTablePCI(std::make_unique<TKWETable>()),
      FDataSourcePCI(std::make_unique<TDataSource>())
{
    setObjectName(QStringLiteral("FrameParamCompteImmo"));
    // Its controls are placed by hand: the size it needs is given to the layouts it sits in.
    setMinimumSize(560, 300);
    // The two sides are 274 wide: the first ends at 278 and the second runs from 282 to 556,
    // within the minimum width of 560. The data source already exists here, as ConstruireCote
    // binds controls to it.
    ConstruireCote(TTypeImmo::ECO, this, 4);
    ConstruireCote(TTypeImmo::FIS, this, 282);
    BtnDupliquerVersFiscal = new QPushButton(QStringLiteral("&Dupliquer vers Fiscal"), this);
    BtnDupliquerVersFiscal->setObjectName(QStringLiteral("BtnDupliquerVersFiscal"));
    BtnDupliquerVersFiscal->setGeometry(4, 262, 180, 28);
    connect(BtnDupliquerVersFiscal, &QPushButton::clicked, this, [this] { DupliquerVersFiscal(); });

    FTablePCI->SetName(QStringLiteral("TablePCI"));
    FTablePCI->SetTableName(QStringLiteral("PARAM_COMPTE_IMMO"));
    FTablePCI->SetIndexName(QStringLiteral("PrimaryKey"));
    FDataSourcePCI->SetDataSet(FTablePCI.get());
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    // Without a connected base holding the table, it stays closed and the frame can still be
    // shown. The other methods test Active() before touching a field.
    if (base && base->Connected() && KWEBdd::ExisteTable(base, QStringLiteral("PARAM_COMPTE_IMMO"))) {
        FTablePCI->SetDataBase(base);
        if (!FTablePCI->Active())
            FTablePCI->Open();
    }
    // A mode set by the program (a duplication, another row) shows its controls.
    FDataSourcePCI->OnDataChange = [this](TDataSource&, TField*) {
        AfficherMode(TTypeImmo::ECO);
        AfficherMode(TTypeImmo::FIS);
    };
}

TFrameParamCompteImmo::~TFrameParamCompteImmo()
{
    // Detached before the members are destroyed, so that a late data change cannot call back into
    // a frame being torn down.
    FDataSourcePCI->OnDataChange = nullptr;
}

// Builds names such as PCI_ECO_TAUX. The unit columns put the side last, as in PCI_UO_ECO, so they
// are written out in full where they are used.
QString TFrameParamCompteImmo::Colonne(TTypeImmo C, const char* Quoi) const
{
    return QStringLiteral("PCI_%1_%2").arg(NomCoteImmo(C), QString::fromLatin1(Quoi));
}

// Builds the controls of one side into its FCotes slot, which the display methods and the event
// filter read later. Object names end in the side's suffix, for instance BtnTxEco and BtnTxFis,
// which keeps the two sets distinct.
void TFrameParamCompteImmo::ConstruireCote(TTypeImmo C, QWidget* Parent, int X)
{
    TCote& c = FCotes[size_t(C)];
    const QString s = SuffixeCoteImmo(C);
    const auto nommer = [&](QWidget* W, const char* Nom) { W->setObjectName(QString::fromLatin1(Nom) + s); };
    c.Groupe = new QGroupBox(C == TTypeImmo::ECO ? QStringLiteral("Economique") : QStringLiteral("Fiscal"), Parent);
    nommer(c.Groupe, "GroupBox");
    c.Groupe->setGeometry(X, 4, 274, 254);
    c.GroupBoxMode = new QGroupBox(QStringLiteral("Mode"), c.Groupe);
    nommer(c.GroupBoxMode, "RadioGroupMode");
    c.GroupBoxMode->setGeometry(8, 20, 258, 74);
    const char* const libelles[] = {"Linéaire", "Dégressif", "Unité d'oeuvre", "Non amortissable"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(libelles[i]), c.GroupBoxMode);
        r->setObjectName(QStringLiteral("RadioMode") + QLatin1Char(KLettresModeImmo[i]) + s);
        // Lays the four buttons out two by two: index 3 lands at 8 + 124 = 132 across and 20 + 24
        // = 44 down.
        r->setGeometry(8 + (i % 2) * 124, 20 + (i / 2) * 24, 122, 22);
        c.Modes[size_t(i)] = r;
        // clicked comes from the user and is not emitted by setChecked, so showing a stored mode
        // never recalculates the row.
        connect(r, &QRadioButton::clicked, this, [this, C, i] { ChangerMode(C, i); });
    }
    c.Pages = new QStackedWidget(c.Groupe);
    nommer(c.Pages, "PageControl");
    c.Pages->setGeometry(8, 98, 258, 150);
    // Page 0: durations, rate and coefficient.
    auto* page0 = new QWidget;
    page0->setObjectName(QStringLiteral("TabSheetDegLin") + s);
    c.Pages->addWidget(page0);
    c.GroupBoxDuree = new QGroupBox(QStringLiteral("Durée"), page0);
    nommer(c.GroupBoxDuree, "GroupBoxDuree");
    c.GroupBoxDuree->setGeometry(0, 0, 258, 56);
    (new QLabel(QStringLiteral("Année"), c.GroupBoxDuree))->setGeometry(8, 24, 44, 22);
    c.EditAnnee = new QLineEdit(c.GroupBoxDuree);
    nommer(c.EditAnnee, "EditAnnee");
    c.EditAnnee->setGeometry(54, 22, 40, 24);
    (new QLabel(QStringLiteral("Mois"), c.GroupBoxDuree))->setGeometry(110, 24, 40, 22);
    c.EditMois = new QLineEdit(c.GroupBoxDuree);
    nommer(c.EditMois, "EditMois");
    c.EditMois->setGeometry(150, 22, 40, 24);
    for (QLineEdit* e : {c.EditAnnee, c.EditMois}) {
        e->setMaxLength(2);
        e->setToolTip(Colonne(C, "DUREE"));
        // These two edits are not bound to a field. The frame's event filter restricts their keys
        // and applies the duration when focus leaves.
        e->installEventFilter(this);
    }
    c.LabelTaux = new QLabel(QStringLiteral("Taux"), page0);
    nommer(c.LabelTaux, "LabelTaux");
    c.LabelTaux->setGeometry(8, 66, 80, 22);
    c.DBEditTaux = new TDBEdit(page0);
    nommer(c.DBEditTaux, "DBEditTaux");
    c.DBEditTaux->setGeometry(92, 64, 90, 24);
    c.BtnTx = new QToolButton(page0);
    nommer(c.BtnTx, "BtnTx");
    c.BtnTx->setText(QStringLiteral("Tx"));
    c.BtnTx->setToolTip(Colonne(C, "TAUX"));
    c.BtnTx->setGeometry(186, 64, 30, 24);
    // Recalculates coefficient and rate from the displayed duration, which replaces a rate typed
    // by hand.
    connect(c.BtnTx, &QToolButton::clicked, this, [this, C] { DureeSaisie(C); });
    c.LabelCoeff = new QLabel(QStringLiteral("Coefficient"), page0);
    nommer(c.LabelCoeff, "LabelCoeff");
    c.LabelCoeff->setGeometry(8, 96, 80, 22);
    c.DBEditCoeff = new TDBEdit(page0);
    nommer(c.DBEditCoeff, "DBEditCoeff");
    c.DBEditCoeff->setGeometry(92, 94, 90, 24);
    // Page 1: units of production.
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("TabSheetUO") + s);
    c.Pages->addWidget(page1);
    (new QLabel(QStringLiteral("Unité d'oeuvre"), page1))->setGeometry(0, 4, 120, 22);
    c.DBComboBoxUO = new TDBComboBox(page1);
    nommer(c.DBComboBoxUO, "DBComboBoxUO");
    c.DBComboBoxUO->setGeometry(124, 2, 120, 24);
    c.DBComboBoxUO->setEditable(true);
    c.DBComboBoxUO->addItems({QStringLiteral("ANNUITES"), QStringLiteral("JOURS"), QStringLiteral("HEURES"),
                              QStringLiteral("PIECES"), QStringLiteral("KMS")});
    (new QLabel(QStringLiteral("Total Unité Oeuvre"), page1))->setGeometry(0, 36, 120, 22);
    c.DBEditTotalUO = new TDBEditMonnaieCalc(page1);
    nommer(c.DBEditTotalUO, "DBEditTotalUO");
    c.DBEditTotalUO->setGeometry(124, 34, 120, 24);
    c.DBEditTotalUO->setMaxLength(12);

    c.DBEditTaux->SetDataSource(FDataSourcePCI.get());
    c.DBEditTaux->SetDataField(Colonne(C, "TAUX"));
    c.DBEditCoeff->SetDataSource(FDataSourcePCI.get());
    c.DBEditCoeff->SetDataField(Colonne(C, "COEFF"));
    c.DBComboBoxUO->SetDataSource(FDataSourcePCI.get());
    c.DBComboBoxUO->SetDataField(C == TTypeImmo::ECO ? QStringLiteral("PCI_UO_ECO") : QStringLiteral("PCI_UO_FIS"));
    c.DBEditTotalUO->SetDataSource(FDataSourcePCI.get());
    c.DBEditTotalUO->SetDataField(C == TTypeImmo::ECO ? QStringLiteral("PCI_TOTAL_UO_ECO") : QStringLiteral("PCI_TOTAL_UO_FIS"));
}

// Moves the frame to the row of an account, creating one when the key is not found. The code is
// remembered even if the table is closed.
void TFrameParamCompteImmo::SetCompteCodeParamImmo(const QString& Code)
{
    FCompteCodeParamImmo = Code;
    TKWETable& t = *FTablePCI;
    if (!t.Active())
        return;
    // Pending changes on the previous row are dropped here, so call Valider first to keep them.
    if (t.State() == dsEdit || t.State() == dsInsert)
        t.Cancel();
    if (!t.FindKey({Variant(Code)})) {
        KWEBdd::AjouterEnreg(t, -1);
        t.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(Code);
    }
    // The year and month edits do not follow the row by themselves, hence the explicit refresh of
    // both sides.
    for (TTypeImmo c : {TTypeImmo::ECO, TTypeImmo::FIS}) {
        AfficherMode(c);
        AfficherDuree(c);
    }
}

// Posts the pending edit or insertion; a row in browse state has nothing to post and is left
// alone.
void TFrameParamCompteImmo::Valider()
{
    if (FTablePCI->Active() && FTablePCI->State() != dsBrowse)
        KWEBdd::ValiderEnreg(*FTablePCI);
}

void TFrameParamCompteImmo::Annuler()
{
    if (FTablePCI->Active() && (FTablePCI->State() == dsEdit || FTablePCI->State() == dsInsert))
        FTablePCI->Cancel();
}

// Splits the stored decimal years into the two edits, padded to two digits: 3 years appear as
// "03". A closed table shows "00" in both.
void TFrameParamCompteImmo::AfficherDuree(TTypeImmo C)
{
    TCote& c = FCotes[size_t(C)];
    int annee = 0, mois = 0;
    if (FTablePCI->Active())
        KWEFormater::ConvertirDureeEnAnneeMois(FTablePCI->FieldByName(Colonne(C, "DUREE"))->AsCurrency().ToDouble(), annee, mois);
    c.EditAnnee->setText(QStringLiteral("%1").arg(annee, 2, 10, QLatin1Char('0')));
    c.EditMois->setText(QStringLiteral("%1").arg(mois, 2, 10, QLatin1Char('0')));
}

// Shows the stored mode and the controls that go with it, without writing to any field, so it can
// run from the data change handler. An empty or unknown letter gives index -1: no button is
// checked, and the duration and rate stay visible without the coefficient.
void TFrameParamCompteImmo::AfficherMode(TTypeImmo C)
{
    TCote& c = FCotes[size_t(C)];
    const QString mode = FTablePCI->Active() ? FTablePCI->FieldByName(Colonne(C, "MODE"))->AsString() : QString();
    const int index = mode.isEmpty() ? -1 : int(QByteArray(KLettresModeImmo).indexOf(mode[0].toLatin1()));
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker b(c.Modes[size_t(i)]);
        // An exclusive button that is checked cannot be unchecked directly. Lifting exclusivity
        // for the change lets index -1 clear the whole group.
        c.Modes[size_t(i)]->setAutoExclusive(false);
        c.Modes[size_t(i)]->setChecked(i == index);
        c.Modes[size_t(i)]->setAutoExclusive(true);
    }
    const bool nonAmortissable = index == 3;
    c.GroupBoxDuree->setVisible(!nonAmortissable);
    c.Pages->setCurrentIndex(index == 2 ? 1 : 0);
    // The controls handled below sit on page 0, which is hidden in this mode.
    if (index == 2)
        return;
    const bool degressif = index == 1;
    c.LabelCoeff->setVisible(degressif);
    c.DBEditCoeff->setVisible(degressif);
    for (QWidget* w : {static_cast<QWidget*>(c.LabelTaux), static_cast<QWidget*>(c.DBEditTaux), static_cast<QWidget*>(c.BtnTx)})
        w->setVisible(!nonAmortissable);
}

// Stores the letter of the clicked button, then recalculates from the duration already in the row.
// With 5 years and a date after 2009, L writes coefficient 0 and rate 20, while D writes 1.75 and
// 35.
void TFrameParamCompteImmo::ChangerMode(TTypeImmo C, int Index)
{
    TKWETable& t = *FTablePCI;
    if (!t.Active())
        return;
    const QString lettre = QString(QLatin1Char(KLettresModeImmo[Index]));
    KWEBdd::EditerEnreg(t);
    t.FieldByName(Colonne(C, "MODE"))->SetAsString(lettre);
    AfficherMode(C);
    // Modes M and N stop here, so the duration, coefficient and rate already in the row are kept.
    if (Index > 1)
        return;
    AfficherDuree(C);
    const Currency duree = t.FieldByName(Colonne(C, "DUREE"))->AsCurrency();
    const Currency coefficient = CoefficientDegressif(lettre, Maintenant(), duree);
    t.FieldByName(Colonne(C, "COEFF"))->SetAsCurrency(coefficient);
    t.FieldByName(Colonne(C, "TAUX"))->SetAsCurrency(TauxAmortissementMonnaie(lettre[0], duree, coefficient));
}

void TFrameParamCompteImmo::DureeSaisie(TTypeImmo C)
{
    TCote& c = FCotes[size_t(C)];
    AppliquerDuree(EntierDureeImmo(c.EditAnnee->text()), EntierDureeImmo(c.EditMois->text()), C);
}

// Stores a duration as decimal years with the coefficient and rate that follow from it. In mode L,
// 3 years and 6 months become 3.5 and a rate of 28.5714. The year and month edits are not
// rewritten.
void TFrameParamCompteImmo::AppliquerDuree(int Annee, int Mois, TTypeImmo Cote)
{
    TKWETable& t = *FTablePCI;
    // A zero duration is ignored rather than stored, so the row keeps its previous values.
    if ((Annee == 0 && Mois == 0) || !t.Active())
        return;
    // An empty mode gives no letter: a coefficient from the table and a rate of 0.
    const QString mode = t.FieldByName(Colonne(Cote, "MODE"))->AsString().left(1);
    KWEBdd::EditerEnreg(t);
    // Dividing by 12.0 keeps the fraction, which an integer division would lose. Months may exceed
    // 11: 18 months and 0 years make 1.5.
    const Currency duree = Currency::FromDouble(Mois / 12.0 + Annee);
    const Currency coefficient = CoefficientDegressif(mode, Maintenant(), duree);
    t.FieldByName(Colonne(Cote, "DUREE"))->SetAsCurrency(duree);
    t.FieldByName(Colonne(Cote, "COEFF"))->SetAsCurrency(coefficient);
    t.FieldByName(Colonne(Cote, "TAUX"))->SetAsCurrency(TauxAmortissementMonnaie(mode.isEmpty() ? QChar() : mode[0], duree, coefficient));
}

// Copies the six economic values onto the fiscal columns of the same row. Coefficient and rate are
// taken as stored, not recalculated, so values typed by hand carry over. The change stays pending
// until Valider.
void TFrameParamCompteImmo::DupliquerVersFiscal()
{
    TKWETable& t = *FTablePCI;
    if (!t.Active())
        return;
    KWEBdd::EditerEnreg(t);
    const auto champ = [&](const char* Nom) { return t.FieldByName(QString::fromLatin1(Nom)); };
    champ("PCI_FIS_MODE")->SetAsString(champ("PCI_ECO_MODE")->AsString());
    champ("PCI_FIS_DUREE")->SetAsFloat(champ("PCI_ECO_DUREE")->AsFloat());
    champ("PCI_FIS_TAUX")->SetAsFloat(champ("PCI_ECO_TAUX")->AsFloat());
    champ("PCI_FIS_COEFF")->SetAsFloat(champ("PCI_ECO_COEFF")->AsFloat());
    champ("PCI_UO_FIS")->SetAsString(champ("PCI_UO_ECO")->AsString());
    champ("PCI_TOTAL_UO_FIS")->SetAsInteger(champ("PCI_TOTAL_UO_ECO")->AsInteger());
    // The fiscal radio buttons and duration edits are unbound, so they are brought into line with
    // the copied values here.
    AfficherMode(TTypeImmo::FIS);
    AfficherDuree(TTypeImmo::FIS);
}

// Year and month edits: digits, backspace and the full stop only; leaving one applies the side's
// duration.
bool TFrameParamCompteImmo::eventFilter(QObject* watched, QEvent* event)
{
    for (TTypeImmo c : {TTypeImmo::ECO, TTypeImmo::FIS}) {
        TCote& cote = FCotes[size_t(c)];
        if (watched != cote.EditAnnee && watched != cote.EditMois)
            continue;
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const QString t = k->text();
            // Returning true swallows the key. Keys with no printable text, such as arrows, Tab
            // and backspace, pass through.
            if (t.size() == 1 && t[0].isPrint() && !t[0].isDigit() && t[0] != QLatin1Char('.'))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            const auto raison = static_cast<QFocusEvent*>(event)->reason();
            // Switching to another window or opening a context menu also takes the focus away, but
            // the user has not finished typing, so nothing is applied. Moving from year to month
            // does apply, using the current text of both edits.
            if (raison != Qt::ActiveWindowFocusReason && raison != Qt::PopupFocusReason)
                DureeSaisie(c);
        }
        break;
    }
    return QFrame::eventFilter(watched, event);
}
