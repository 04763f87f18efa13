/*
 * Edits the units of the UNITE table, each with a label, a number of decimals and ranges for price
 * and quantity, and moves entry lines from one unit to another. Code and label are bound to the
 * table; decimals and ranges sit in plain widgets, filled by AfficherUnite and checked and written
 * back by ControlerUnite. Moving, searching, adding, transferring and closing therefore go through
 * ControlerUnite first. Table events record that data changed, and closing then sends the whole
 * table to the online copy of a published dossier. The transfer window updates the dossier, then
 * that copy.
 */
#include "accounting/fenetres/comptes/F_Unite.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "data/noyau/U_TransactionBase.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "core/U_KWELog.h"
#include "forms/F_AjoutEnreg.h"
#include "forms/F_ChoixEnreg.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QColor KJauneClairUnite(0xFF, 0xFF, 0xE1);
const QString KAideCalculatrice = QStringLiteral("Appuyez sur F12 pour activer le mode calculatrice");
// The order is shared with the arrays of edits in AfficherUnite and of values in ControlerUnite,
// which are walked with the same index; the first two are prices, the last two quantities.
const char* const KChampsPlages[] = {"UN_MINPRIXUNI", "UN_MAXPRIXUNI", "UN_MINQTE", "UN_MAXQTE"};

// The value of an amount edit (French decimal comma or point), rounded to four decimals; 0 when
// the text is not a number.
double ValeurMontant(const QLineEdit* Edit)
{
    double v = 0;
    QString texte = Edit->text().trimmed();
    // Spaces used to group thousands are dropped: "1 234,5" is read as 1234.5.
    texte.remove(QLatin1Char(' '));
    // A text refused as typed is tried again with its points turned into commas, so that "12.5" is
    // read as "12,5".
    if (!TryStrToFloat(texte, v) && !TryStrToFloat(QString(texte).replace(QLatin1Char('.'), QLatin1Char(',')), v))
        return 0;
    // Rounding here makes the checks work on what will be stored: 0,00004 becomes 0 and is then
    // refused as a minimum.
    return Currency::FromDouble(v).ToDouble();
}

// Writes a decimal comma and no thousands separator: 1.5 with two decimals gives "1,50".
QString TexteMontant(double Valeur, int Decimales)
{
    return QString::number(Valeur, 'f', Decimales).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The online copy's rendering of a range: locale-free, four decimals.
QString TexteCopie(double Valeur)
{
    return QString::number(Valeur, 'f', 4);
}

}   // namespace

// Builds the widgets, links the code and label to the table and connects the events. The table is
// only described here; DoShow opens it.
TFormUnite::TFormUnite(QWidget* parent)
    : TFicheBDD(parent), FTableUNITE(std::make_unique<TKWETable>()), FChoix(std::make_unique<TChoixEnreg>())
{
    setObjectName(QStringLiteral("FormUnite"));
    SetCaption(QStringLiteral("Gestion des unités"));

    FCode = new TDBEdit(this);
    FCode->setObjectName(QStringLiteral("DBEditCode"));
    // The code is only shown in this edit: NouvelleUnite sets it on the row it appends, after
    // checking that it is not taken.
    FCode->SetReadOnly(true);
    FCode->setReadOnly(true);
    QPalette p = FCode->palette();
    p.setColor(QPalette::Base, KJauneClairUnite);
    FCode->setPalette(p);
    FLibelle = new TDBEdit(this);
    FLibelle->setObjectName(QStringLiteral("DBEditLibelle"));
    FLibelle->setMaxLength(50);

    auto* contraintes = new QGroupBox(QStringLiteral("Gestion des contraintes"), this);
    contraintes->setObjectName(QStringLiteral("GroupBoxContraintes"));
    FPrixMin = EditMontant(QStringLiteral("EditPrixMin"));
    FPrixMax = EditMontant(QStringLiteral("EditPrixMax"));
    FQteMin = EditMontant(QStringLiteral("EditQteMin"));
    FQteMax = EditMontant(QStringLiteral("EditQteMax"));
    FDec0 = new QRadioButton(QStringLiteral("0"), contraintes);
    FDec0->setObjectName(QStringLiteral("RadioButtonDec0"));
    FDec2 = new QRadioButton(QStringLiteral("2"), contraintes);
    FDec2->setObjectName(QStringLiteral("RadioButtonDec2"));
    FDec4 = new QRadioButton(QStringLiteral("4"), contraintes);
    FDec4->setObjectName(QStringLiteral("RadioButtonDec4"));
    FDec4->setChecked(true);
    auto* lc = new QGridLayout(contraintes);
    // Each pair of boxes says which bound it holds.
    auto* minimum = new QLabel(QStringLiteral("Minimum"), contraintes);
    minimum->setObjectName(QStringLiteral("LabelMinimum"));
    auto* maximum = new QLabel(QStringLiteral("Maximum"), contraintes);
    maximum->setObjectName(QStringLiteral("LabelMaximum"));
    lc->addWidget(minimum, 0, 1);
    lc->addWidget(maximum, 0, 2);
    lc->addWidget(new QLabel(QStringLiteral("Prix unitaire"), contraintes), 1, 0);
    lc->addWidget(FPrixMin, 1, 1);
    lc->addWidget(FPrixMax, 1, 2);
    lc->addWidget(new QLabel(QStringLiteral("Quantité"), contraintes), 2, 0);
    lc->addWidget(FQteMin, 2, 1);
    lc->addWidget(FQteMax, 2, 2);
    auto* ld = new QHBoxLayout;
    ld->addWidget(new QLabel(QStringLiteral("Nombre décimale :"), contraintes));
    ld->addWidget(FDec0);
    ld->addWidget(FDec2);
    ld->addWidget(FDec4);
    ld->addStretch();
    lc->addLayout(ld, 3, 1, 1, 2);
    for (QLineEdit* e : {FPrixMin, FPrixMax, FQteMin, FQteMax})
        e->setParent(contraintes);

    FNavigateur = new QWidget(this);
    FNavigateur->setObjectName(QStringLiteral("DBNavigator"));
    auto* ln = new QHBoxLayout(FNavigateur);
    ln->setContentsMargins(0, 0, 0, 0);
    const char* const fleches[] = {"|◀", "◀", "▶", "▶|"};
    const char* const noms[] = {"First", "Prior", "Next", "Last"};
    // The index is what Naviguer receives: 0 for the first unit, 1 for the previous, 2 for the
    // next and 3 for the last. Both arrays above must keep that order.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(FNavigateur);
        b->setObjectName(QStringLiteral("DBNavigator%1").arg(QString::fromLatin1(noms[i])));
        b->setText(QString::fromUtf8(fleches[i]));
        ln->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i] { Naviguer(i); });
    }
    auto bouton = [this](const char* Texte, const char* Nom) {
        auto* b = new QPushButton(QString::fromUtf8(Texte), this);
        b->setObjectName(QString::fromLatin1(Nom));
        // In a Qt dialog, Enter typed in an edit can press an auto-default button; turned off so
        // that it does not start a deletion or a transfer.
        b->setAutoDefault(false);
        return b;
    };
    FChercher = bouton("&Chercher...", "BitBtnChercher");
    FAjouter = bouton("&Ajouter...", "BitBtnAjouter");
    FSupprimer = bouton("&Supprimer...", "BitBtnSupprimer");
    FAnnuler = bouton("A&nnuler", "BitBtnAnnuler");
    FTransfert = bouton("&Transfert...", "BitBtnTransfert");
    FFermer = bouton("&Fermer", "BitBtnFermer");
    SetButtonModalResult(FFermer, mrCancel);
    SetButtonCancel(FFermer);

    auto* lh = new QGridLayout;
    lh->addWidget(new QLabel(QStringLiteral("Code"), this), 0, 0);
    lh->addWidget(FCode, 0, 1);
    lh->addWidget(new QLabel(QStringLiteral("Libellé de l'unité"), this), 1, 0);
    lh->addWidget(FLibelle, 1, 1);
    auto* lb = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{FNavigateur, FChercher, FAjouter, FSupprimer, FAnnuler, FTransfert, FFermer})
        lb->addWidget(w);
    auto* l = new QVBoxLayout(this);
    l->addLayout(lh);
    l->addWidget(contraintes);
    l->addLayout(lb);

    TKWETable& t = *FTableUNITE;
    t.SetName(QStringLiteral("TableUNITE"));
    t.SetDatabaseName(QStringLiteral("DB_D_COMPTA"));
    t.SetTableName(QStringLiteral("UNITE"));
    t.SetIndexName(QStringLiteral("PrimaryKey"));
    t.SetModeChargement(mcComplet);
    // Opened and closed by this window (the base form would close it after this window's members
    // are gone).
    FDataSource.SetDataSet(&t);
    DeclarerDataSource(FDataSource);
    FCode->SetDataSource(&FDataSource);
    FCode->SetDataField(QStringLiteral("UN_CODE"));
    FLibelle->SetDataSource(&FDataSource);
    FLibelle->SetDataField(QStringLiteral("UN_LIB"));
    // The ranges and decimals are not bound to fields, so they have to be refilled whenever the
    // current row changes.
    t.AfterScroll = [this](TDataSet&) { AfficherUnite(); };
    t.AfterDelete = [this](TDataSet&) { DonneesModifiees = true; };
    // The code being added is kept as the added one only when its row is really posted. A unit
    // that is typed and then abandoned leaves FCodeAjoute empty, and AjouterUnite returns nothing.
    t.AfterPost = [this](TDataSet& d) {
        DonneesModifiees = true;
        if (!FCodeNouveau.isEmpty() && d.FieldByName(QStringLiteral("UN_CODE"))->AsString() == FCodeNouveau)
            FCodeAjoute = FCodeNouveau;
    };

    FChoix->DataSource = &FDataSource;
    FChoix->Titre = QStringLiteral("Sélection");

    // The clicked signal comes from the user and not from setChecked, so showing a unit does not
    // run ChoisirDecimales and rewrite its quantities. The copy dec = dec is there because a C++17
    // lambda cannot capture a structured binding directly.
    for (auto [radio, dec] : {std::pair{FDec0, 0}, std::pair{FDec2, 2}, std::pair{FDec4, 4}})
        connect(radio, &QRadioButton::clicked, this, [this, dec = dec] { ChoisirDecimales(dec); });
    connect(FChercher, &QPushButton::clicked, this, [this] { Chercher(); });
    connect(FAjouter, &QPushButton::clicked, this, [this] { Ajouter(); });
    connect(FSupprimer, &QPushButton::clicked, this, [this] { Supprimer(); });
    // Cancelling the row brings back the bound label only; the other edits would keep the typed
    // text without the refill.
    connect(FAnnuler, &QPushButton::clicked, this, [this] {
        Annuler(*FTableUNITE);
        AfficherUnite();
    });
    connect(FTransfert, &QPushButton::clicked, this, [this] { Transferer(); });
}

// The table's callbacks capture this window, and the bound edits are its child widgets, destroyed
// by Qt after the members. The links are therefore cut here, while the table, the data source and
// the edits all still exist.
TFormUnite::~TFormUnite()
{
    TKWETable& t = *FTableUNITE;
    t.Close();
    t.AfterScroll = nullptr;
    t.AfterDelete = nullptr;
    t.AfterPost = nullptr;
    FCode->SetDataSource(nullptr);
    FLibelle->SetDataSource(nullptr);
    FDataSource.SetDataSet(nullptr);
    FChoix->DataSource = nullptr;
}

// Makes an edit bound to no field: what is typed in it reaches the table through ControlerUnite.
QLineEdit* TFormUnite::EditMontant(const QString& Nom)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(Nom);
    e->setToolTip(KAideCalculatrice);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// Neither 0 nor 2 checked means 4, which is also the choice the window starts with.
int TFormUnite::Decimales() const
{
    return FDec0->isChecked() ? 0 : FDec2->isChecked() ? 2 : 4;
}

// Fills the unbound widgets from the current row, and empties the range edits when there is no
// unit. It runs both from the table's AfterScroll and by direct call, so it must stand being
// called twice for one move.
void TFormUnite::AfficherUnite()
{
    TKWETable& t = *FTableUNITE;
    // Skipped while ControlerUnite is writing the row, and during an insertion, where the row does
    // not hold the ranges yet and reading them would wipe the defaults put in the edits.
    if (FAffichage || !t.Active() || t.State() == dsInsert)
        return;
    if (t.IsEmpty()) {
        for (QLineEdit* e : {FPrixMin, FPrixMax, FQteMin, FQteMax})
            e->clear();
        return;
    }
    // A stored value other than 0 or 2 selects the 4-decimal button, so Decimales() below gives 0,
    // 2 or 4 whatever the row holds.
    const int dec = t.FieldByName(QStringLiteral("UN_DEC"))->AsInteger();
    (dec == 0 ? FDec0 : dec == 2 ? FDec2 : FDec4)->setChecked(true);
    const int decQte = Decimales();
    QLineEdit* edits[] = {FPrixMin, FPrixMax, FQteMin, FQteMax};
    for (int i = 0; i < 4; ++i) {
        const double v = t.FieldByName(QString::fromLatin1(KChampsPlages[i]))->AsFloat();
        // A stored quantity finer than the unit's decimals shows whole, so that the next save
        // does not change it unseen.
        const int dec = i < 2 ? 4 : decQte;
        // With 0 decimals, 3 equals its rounding and shows as "3", while 1.25 rounds to 1, is 0.25
        // away and shows as "1,2500". The tolerance, half of the fourth decimal, absorbs the noise
        // of binary fractions.
        const bool exacte = std::abs(std::round(v * std::pow(10, dec)) / std::pow(10, dec) - v) < 0.00005;
        edits[i]->setText(TexteMontant(v, exacte ? dec : 4));
    }
}

// Answers a click on a decimals button by rewriting the two quantity bounds in the chosen format.
// The prices are left alone, and nothing is saved before ControlerUnite.
void TFormUnite::ChoisirDecimales(int Decimales)
{
    (Decimales == 0 ? FDec0 : Decimales == 2 ? FDec2 : FDec4)->setChecked(true);
    // The smallest step of the chosen precision, used in place of a bound that is zero or
    // unreadable: with 2 decimals, "0" becomes "0,01" and "5" becomes "5,00".
    const double minimum = Decimales == 0 ? 1 : Decimales == 2 ? 0.01 : 0.0001;
    for (QLineEdit* e : {FQteMin, FQteMax}) {
        const double v = ValeurMontant(e);
        e->setText(TexteMontant(v == 0 ? minimum : v, Decimales));
    }
}

// Fills the widgets of a new unit with the widest ranges. The row itself receives them when
// ControlerUnite saves it.
void TFormUnite::ValeursParDefaut()
{
    FDec4->setChecked(true);
    FPrixMin->setText(QStringLiteral("0,0001"));
    FPrixMax->setText(QStringLiteral("999999,9999"));
    FQteMin->setText(QStringLiteral("0,0001"));
    FQteMax->setText(QStringLiteral("999999,9999"));
}

// Checks the unit shown and also saves it. False means that a value was refused, with a warning
// shown and the focus put on the edit concerned, so the caller must stay on the unit. True means
// that it is saved, unchanged, or that there is none. An error raised by the table is passed on to
// the caller.
bool TFormUnite::ControlerUnite()
{
    TKWETable& t = *FTableUNITE;
    if (!t.Active() || (t.IsEmpty() && t.State() != dsInsert))
        return true;
    // An empty bound becomes a visible zero and meets the checks below: a minimum of 1 with an
    // empty maximum is refused because 0 is less than 1.
    for (QLineEdit* e : {FPrixMin, FPrixMax, FQteMin, FQteMax})
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0,00"));
    auto avertir = [](const QString& Message, QWidget* Focus) {
        KweMessageDlg::Afficher(Message, mtWarning, TMsgDlgButtons{mbOK});
        Focus->setFocus();
        return false;
    };
    const QString libelle = FLibelle->text().trimmed();
    if (libelle.isEmpty())
        return avertir(QStringLiteral("Vous devez saisir un libellé pour l'unité"), FLibelle);
    const double prixMin = ValeurMontant(FPrixMin), prixMax = ValeurMontant(FPrixMax);
    const double qteMin = ValeurMontant(FQteMin), qteMax = ValeurMontant(FQteMax);
    // The order of the bounds is tested before their sign. Once a minimum is known to be positive
    // and no greater than its maximum, the maximum is positive as well and needs no test.
    if (qteMax < qteMin)
        return avertir(QStringLiteral("La quantité minimale ne peut être supérieure à celle maximale"), FQteMin);
    if (prixMax < prixMin)
        return avertir(QStringLiteral("Le prix unitaire minimum ne peut être supérieure à celui maximum"), FPrixMin);
    // The values are already rounded to four decimals, so being above zero means being at least
    // 0,0001, the limit the message gives.
    if (prixMin <= 0)
        return avertir(QStringLiteral("Le prix unitaire minimum ne peut être inférieur à 0.0001"), FPrixMin);
    if (qteMin <= 0)
        return avertir(QStringLiteral("La quantité minimale ne peut être inférieure à 0.0001"), FQteMin);

    // Saved only when something changed, so that moving through the units writes nothing.
    const double valeurs[] = {prixMin, prixMax, qteMin, qteMax};
    // A row already in insertion or edit counts as changed without comparing; the label is
    // compared after trimming, as it will be stored.
    bool change = t.State() == dsInsert || t.State() == dsEdit || t.FieldByName(QStringLiteral("UN_LIB"))->AsString() != libelle
                  || t.FieldByName(QStringLiteral("UN_DEC"))->AsInteger() != Decimales();
    // Compared within half of the fourth decimal: 1.2345 read back with a tiny binary difference
    // is unchanged, while 1.2346 is 0.0001 away and is saved.
    for (int i = 0; i < 4 && !change; ++i)
        change = std::abs(t.FieldByName(QString::fromLatin1(KChampsPlages[i]))->AsFloat() - valeurs[i]) > 0.00005;
    if (!change)
        return true;
    // Keeps AfficherUnite from refilling the edits if the table's events fire during the save. The
    // catch block lowers the flag again before rethrowing; left raised, it would stop the edits
    // from following the rows.
    FAffichage = true;
    try {
        // Typing in the bound label may already have put the row in edit, and a new unit is in
        // insertion; Edit is called for a row that is merely being browsed.
        if (t.State() != dsInsert && t.State() != dsEdit)
            t.Edit();
        t.FieldByName(QStringLiteral("UN_LIB"))->SetAsString(libelle);
        t.FieldByName(QStringLiteral("UN_DEC"))->SetAsInteger(Decimales());
        for (int i = 0; i < 4; ++i)
            t.FieldByName(QString::fromLatin1(KChampsPlages[i]))->SetAsFloat(valeurs[i]);
        t.Post();
    } catch (...) {
        FAffichage = false;
        throw;
    }
    FAffichage = false;
    return true;
}

// Starts each showing afresh: the flags and codes of the previous one are cleared, and the table
// is reopened to read the current rows.
void TFormUnite::DoShow()
{
    TFicheBDD::DoShow();
    DonneesModifiees = false;
    FCodeAjoute.clear();
    FCodeNouveau.clear();
    TKWETable& t = *FTableUNITE;
    t.Close();
    t.Open();
    // A window opened by AjouterUnite is there for the proposed unit, so the buttons that move to
    // others are hidden.
    FNavigateur->setVisible(FCodePropose.isEmpty());
    AfficherUnite();
    // The add dialog opens once the window shows; a failure is reported, never thrown through
    // the event loop.
    QTimer::singleShot(0, this, [this] {
        try {
            // Two cases open the add dialog at once: a code proposed by AjouterUnite, and a
            // dossier without units. In both, giving up the dialog closes the window, as there is
            // nothing to edit.
            if (!FCodePropose.isEmpty()) {
                if (!NouvelleUnite(FCodePropose)) {
                    close();
                    return;
                }
            } else if (FTableUNITE->IsEmpty() && FTableUNITE->State() != dsInsert) {
                if (!NouvelleUnite(QString())) {
                    close();
                    return;
                }
            }
        } catch (const std::exception& e) {
            KWELog::Signaler(QString::fromUtf8(e.what()));
            KweMessageDlg::Afficher(QString::fromUtf8(e.what()), mtError, TMsgDlgButtons{mbOK});
            close();
        }
    });
}

// Asks for a code and appends a row for it. True means that the row is in insertion with its
// defaults shown, not that it is saved: ControlerUnite posts it later. False means that the dialog
// was given up, the code left blank or already taken.
bool TFormUnite::NouvelleUnite(const QString& Propose)
{
    TKWETable& t = *FTableUNITE;
    TFormAjoutEnreg dialogue(this);
    dialogue.SetCode(Propose);
    dialogue.LabelClePrimaire()->setText(QStringLiteral("Code"));
    dialogue.SetCharCase(ecUpperCase);
    dialogue.MaskEditClePrimaire()->setMaxLength(5);
    if (dialogue.ShowModal() != mrOk)
        return false;
    // Put in its stored form before the search for duplicates, so that " kg " is compared as "KG".
    const QString code = dialogue.MaskEditClePrimaire()->text().trimmed().toUpper();
    if (code.isEmpty())
        return false;
    auto existe = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                       QStringLiteral("SELECT COUNT(*) AS NB FROM UNITE WHERE UN_CODE = :UN_CODE"), false);
    existe->ParamByName(QStringLiteral("UN_CODE")).SetAsString(code);
    existe->Open();
    if (existe->Fields()[0]->AsInteger() > 0) {
        KweMessageDlg::Afficher(QStringLiteral("Code déjà existant !"), mtWarning, TMsgDlgButtons{mbOK});
        // The existing unit is shown in place of the one that was asked for.
        t.Locate(QStringLiteral("UN_CODE"), Variant(code), TLocateOptions());
        AfficherUnite();
        return false;
    }
    t.Append();
    t.FieldByName(QStringLiteral("UN_CODE"))->SetAsString(code);
    // Remembered for AfterPost, which compares it with the code of the posted row to know that the
    // new unit was saved.
    FCodeNouveau = code;
    ValeursParDefaut();
    FLibelle->setFocus();
    return true;
}

// Opens the window on the addition of one unit and returns its code, or an empty text when it was
// not saved. The proposed code must be set before ShowModal, since DoShow reads it, and is cleared
// afterwards so that an ordinary showing has its navigation buttons again.
QString TFormUnite::AjouterUnite(const QString& Code)
{
    FCodePropose = Code.toUpper();
    ShowModal();
    FCodePropose.clear();
    return FCodeAjoute;
}

void TFormUnite::Ajouter()
{
    // The current unit is saved, or refused, before the new row takes its place on screen.
    if (!ControlerUnite())
        return;
    NouvelleUnite(QString());
}

void TFormUnite::Supprimer()
{
    TKWETable& t = *FTableUNITE;
    if (!t.Active())
        return;
    // A row still in insertion is not stored yet, so the search for entries that use it is
    // skipped.
    if (t.State() != dsInsert && !t.IsEmpty()) {
        // A unit can stand in either of an entry's two unit columns; one line using it in UN_CODE
        // or UN_CODE2 is enough to refuse the deletion.
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT COUNT(*) AS NB FROM LIGNE_ECRITURE WHERE (UN_CODE = :UN_CODE) OR (UN_CODE2 = "
                                                     ":UN_CODE2)"),
                                      false);
        const QString code = t.FieldByName(QStringLiteral("UN_CODE"))->AsString();
        q->ParamByName(QStringLiteral("UN_CODE")).SetAsString(code);
        q->ParamByName(QStringLiteral("UN_CODE2")).SetAsString(code);
        q->Open();
        if (q->Fields()[0]->AsInteger() > 0) {
            KweMessageDlg::Afficher(QStringLiteral("Vous ne pouvez pas supprimer une unité contenant des écritures !"), mtWarning,
                                    TMsgDlgButtons{mbOK});
            return;
        }
    }
    if (!TFicheBDD::Supprimer(t, QStringLiteral("Etes-vous sûr de vouloir supprimer cette unité ?")))
        return;
    AfficherUnite();
    // When the last unit has gone, a new one is asked for at once. If that is given up, the close
    // is queued, so that it happens after this click has been handled and not in the middle of it.
    if (t.IsEmpty() && !NouvelleUnite(QString()))
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// The row is left only once its unbound ranges are written; moving straight away would refill the
// edits and lose what was typed.
void TFormUnite::Naviguer(int Bouton)
{
    if (!ControlerUnite())
        return;
    TKWETable& t = *FTableUNITE;
    switch (Bouton) {
    case 0: t.First(); break;
    case 1: t.Prior(); break;
    case 2: t.Next(); break;
    default: t.Last(); break;
    }
    // Refilled even if the cursor had nowhere to go, so that the edits show the saved values in
    // their usual format: a price typed as "5" comes back as "5,0000".
    AfficherUnite();
}

void TFormUnite::Chercher()
{
    if (!ControlerUnite())
        return;
    FChoix->ChampRech = QStringLiteral("UN_CODE");
    FChoix->Executer();
    AfficherUnite();
}

// The current unit is checked and saved first, so that the transfer window, which looks units up
// with its own query, finds it as it is shown here.
void TFormUnite::Transferer()
{
    if (!ControlerUnite())
        return;
    TFormTrfUnite transfert(this);
    transfert.SetCptTrf(FTableUNITE->IsEmpty() ? QString() : FTableUNITE->FieldByName(QStringLiteral("UN_CODE"))->AsString());
    transfert.ShowModal();
}

// Saves the current unit, then asks the base form, then sends the table to the copy. A refusal at
// either of the first two steps keeps the window open.
bool TFormUnite::DoCloseQuery()
{
    TKWETable& t = *FTableUNITE;
    const bool vide = !t.Active() || (t.IsEmpty() && t.State() != dsInsert);
    if (!(vide && FCode->text().trimmed().isEmpty())) {
        if (!ControlerUnite())
            return false;
    }
    // Asked before the copy is sent, so that a close refused by the base form sends nothing.
    if (!TFicheBDD::DoCloseQuery())
        return false;
    if (DonneesModifiees && DossierPublieWeb(true))
        CopierEnLigne();
    // Lowered only after the sending: an exception from CopierEnLigne leaves the changes marked as
    // still to be sent.
    DonneesModifiees = false;
    return true;
}

// Sends the whole table and not the changed rows, so that deleted units disappear from the copy
// too. Errors are left to the caller.
void TFormUnite::CopierEnLigne()
{
    // The fields are read by position below, so this order must match the indexes used in the
    // loop; quantities come before prices here, the reverse of KChampsPlages.
    auto unites = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                       QStringLiteral("SELECT UN_CODE, UN_LIB, UN_DEC, UN_MINQTE, UN_MAXQTE, UN_MINPRIXUNI, UN_MAXPRIXUNI "
                                                      "FROM UNITE"));
    // The emptying and the refilling are committed as one, so the copy is not left without its
    // units when an insertion fails.
    TTransactionBase transaction(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA());
    ExecuterCopie(QStringLiteral("DELETE FROM UNITE"), [](TParametresInstruction&) {});
    for (; !unites->Eof(); unites->Next())
        ExecuterCopie(QStringLiteral("INSERT INTO UNITE(UN_CODE, UN_LIB, UN_DEC, UN_MINQTE, UN_MAXQTE, UN_MINPRIXUNI, UN_MAXPRIXUNI) "
                                     "VALUES(:UN_CODE, :UN_LIB, :UN_DEC, :UN_MINQTE, :UN_MAXQTE, :UN_MINPRIXUNI, :UN_MAXPRIXUNI)"),
                      [&](TParametresInstruction& p) {
                          p(QStringLiteral("UN_CODE")).SetAsString(unites->Fields()[0]->AsString());
                          p(QStringLiteral("UN_LIB")).SetAsString(unites->Fields()[1]->AsString());
                          p(QStringLiteral("UN_DEC")).SetAsInteger(unites->Fields()[2]->AsInteger());
                          // The bounds are bound as text with a point and four decimals: 0.01 is
                          // sent as "0.0100".
                          p(QStringLiteral("UN_MINQTE")).SetAsString(TexteCopie(unites->Fields()[3]->AsFloat()));
                          p(QStringLiteral("UN_MAXQTE")).SetAsString(TexteCopie(unites->Fields()[4]->AsFloat()));
                          p(QStringLiteral("UN_MINPRIXUNI")).SetAsString(TexteCopie(unites->Fields()[5]->AsFloat()));
                          p(QStringLiteral("UN_MAXPRIXUNI")).SetAsString(TexteCopie(unites->Fields()[6]->AsFloat()));
                      });
    transaction.Valider();
}

// ---- Transfer ----

TFormTrfUnite::TFormTrfUnite(QWidget* parent) : TFicheMacro(parent)
{
    setObjectName(QStringLiteral("FormTrfUnite"));
    SetCaption(QStringLiteral("Transfert d'unité"));
    // Builds one unit's group and hands its edit and label back through the reference parameters,
    // so that source and destination get the same behaviour from one piece of code.
    auto groupe = [this](const QString& Titre, const QString& Nom, QLineEdit*& Edit, QLabel*& Libelle) {
        auto* g = new QGroupBox(Titre, this);
        g->setObjectName(QStringLiteral("GroupBox") + Nom);
        Edit = new QLineEdit(g);
        Edit->setObjectName(QStringLiteral("Edit") + Nom);
        Edit->setMaxLength(5);
        auto* choix = new QPushButton(QStringLiteral("..."), g);
        choix->setObjectName(QStringLiteral("BitBtnChoix") + Nom);
        choix->setAutoDefault(false);
        choix->setFixedWidth(28);
        Libelle = new QLabel(g);
        Libelle->setObjectName(QStringLiteral("LabelLib") + Nom);
        auto* l = new QHBoxLayout(g);
        l->addWidget(Edit);
        l->addWidget(choix);
        l->addWidget(Libelle, 1);
        // The pointer itself is captured by the click, so the choice is written into the edit of
        // its own group.
        QLineEdit* edit = Edit;
        connect(choix, &QPushButton::clicked, this, [edit] {
            auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT UN_CODE, UN_LIB FROM UNITE ORDER BY UN_CODE"));
            q->Fields()[0]->SetDisplayLabel(QStringLiteral("Code"));
            q->Fields()[0]->SetDisplayWidth(16);
            q->Fields()[1]->SetDisplayLabel(QStringLiteral("Intitulé"));
            // The data source and the query last for this one click. The link between them is cut
            // at the end, before either is destroyed.
            TDataSource source;
            source.SetDataSet(q.get());
            TChoixEnreg choixEnreg;
            choixEnreg.DataSource = &source;
            choixEnreg.Titre = QStringLiteral("Sélection");
            choixEnreg.ChampRech = QStringLiteral("UN_CODE");
            if (choixEnreg.Executer() && !q->IsEmpty())
                edit->setText(q->Fields()[0]->AsString());
            source.SetDataSet(nullptr);
        });
        // A code that is typed and one picked from the list both change the text, so both refresh
        // the labels, the warning and the OK button.
        connect(Edit, &QLineEdit::textChanged, this, [this] { MAJ(); });
        return g;
    };
    QGroupBox* source = groupe(QStringLiteral("Unité à transférer"), QStringLiteral("Source"), FSource, FLibSource);
    QGroupBox* destination = groupe(QStringLiteral("Unité de destination"), QStringLiteral("Destination"), FDestination, FLibDestination);
    FHistorique = new QCheckBox(QStringLiteral("Transférer l'historique"), this);
    FHistorique->setObjectName(QStringLiteral("CheckBoxHistorique"));
    FAvertissement = new QLabel(QStringLiteral("Transfert impossible les unités ne sont pas compatible"), this);
    FAvertissement->setObjectName(QStringLiteral("LabelAvertissement"));
    FAideAvertissement = new QLabel(QStringLiteral("?"), this);
    FAideAvertissement->setObjectName(QStringLiteral("ImageAideAvertissement"));
    FAideAvertissement->setToolTip(
        QStringLiteral("L'unité de destination doit avoir le même paramétrage de décimal ou supérieur que l'unité à transférer !"));
    auto* info = new QLabel(QStringLiteral("i"), this);
    info->setObjectName(QStringLiteral("ImageInformation"));
    info->setToolTip(QStringLiteral("Cet outil permet de transférer toutes les lignes d'écritures contenant une unité sur une autre unité."));
    FAvertissement->setVisible(false);
    FAideAvertissement->setVisible(false);
    FOk = new QPushButton(QStringLiteral("&OK"), this);
    FOk->setObjectName(QStringLiteral("BitBtnOk"));
    FOk->setDefault(true);
    // Nothing can be confirmed until MAJ has found two units that suit each other.
    FOk->setEnabled(false);
    FAnnuler = new QPushButton(QStringLiteral("A&nnuler"), this);
    FAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    FAnnuler->setAutoDefault(false);
    SetButtonModalResult(FAnnuler, mrCancel);
    SetButtonCancel(FAnnuler);
    // The window closes when the transfer is done; answering no to its question leaves it open
    // with the codes still in place.
    connect(FOk, &QPushButton::clicked, this, [this] {
        if (Transferer())
            SetModalResult(mrOk);
    });

    auto* la = new QHBoxLayout;
    la->addWidget(FAvertissement);
    la->addWidget(FAideAvertissement);
    la->addStretch();
    auto* lb = new QHBoxLayout;
    lb->addWidget(info);
    lb->addStretch();
    lb->addWidget(FOk);
    lb->addWidget(FAnnuler);
    auto* l = new QVBoxLayout(this);
    l->addWidget(source);
    l->addWidget(destination);
    l->addWidget(FHistorique);
    l->addLayout(la);
    l->addLayout(lb);
    resize(460, 280);
}

TFormTrfUnite::~TFormTrfUnite() = default;

void TFormTrfUnite::SetCptTrf(const QString& Valeur)
{
    FCptTrf = Valeur;
    FSource->setText(Valeur);
    // Called explicitly because setText emits textChanged only for a different text: an empty code
    // put in an empty edit would refresh nothing.
    MAJ();
}

// Reads the label's own hidden state. isVisible would also answer false while the window itself is
// not on screen, even with the warning raised.
bool TFormTrfUnite::AvertissementVisible() const
{
    return !FAvertissement->isHidden();
}

// Looks both codes up again at each change and derives the whole state of the window from the
// result: the labels, the warning and whether OK can be pressed.
void TFormTrfUnite::MAJ()
{
    // Returns false for a blank or unknown code and leaves the outputs untouched, so the label of
    // such a unit stays empty.
    auto chercher = [](const QString& Code, QString& Libelle, int& Decimales) {
        if (Code.trimmed().isEmpty())
            return false;
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT UN_LIB, UN_DEC FROM UNITE WHERE UN_CODE = :UN_CODE"),
                                      false);
        q->ParamByName(QStringLiteral("UN_CODE")).SetAsString(Code.trimmed());
        q->Open();
        if (q->Eof())
            return false;
        Libelle = q->Fields()[0]->AsString();
        Decimales = q->Fields()[1]->AsInteger();
        return true;
    };
    QString libSource, libDestination;
    int decSource = 0, decDestination = 0;
    const bool source = chercher(FSource->text(), libSource, decSource);
    const bool destination = chercher(FDestination->text(), libDestination, decDestination);
    FLibSource->setText(libSource);
    FLibDestination->setText(libDestination);
    // Needs both units, so a half-typed code raises no warning. From 2 decimals to 0, quantities
    // such as 1,25 would not fit the destination and the transfer is barred; from 2 to 4 it is
    // allowed.
    const bool incompatible = source && destination && decDestination < decSource;
    FAvertissement->setVisible(incompatible);
    FAideAvertissement->setVisible(incompatible);
    // A unit cannot be transferred to itself, and "kg" and "KG" count as the same code.
    FOk->setEnabled(!incompatible && source && destination
                    && FSource->text().trimmed().compare(FDestination->text().trimmed(), Qt::CaseInsensitive) != 0);
}

// Asks for confirmation, then moves the entry lines to the destination unit. False means that the
// user declined and nothing was written; a database error is thrown to the caller.
bool TFormTrfUnite::Transferer()
{
    const QString source = FSource->text().trimmed();
    const QString destination = FDestination->text().trimmed();
    if (KweMessageDlg::Afficher(QStringLiteral("Attention ! Toutes les lignes d'écritures ayant pour unité \"%1\" vont maintenant avoir pour "
                                               "unité \"%2\"\r\nVoulez-vous vraiment continuer ?")
                                    .arg(source, destination),
                                mtWarning, mbYesNo)
        != mrYes)
        return false;
    // The same statements serve for the dossier and for the copy, so both receive the same change;
    // the history joins the list when its box is ticked.
    QStringList requetes{QStringLiteral("UPDATE LIGNE_ECRITURE SET UN_CODE = :DESTINATION WHERE UN_CODE = :SOURCE")};
    if (FHistorique->isChecked())
        requetes << QStringLiteral("UPDATE HISTO_LIGNE_ECRITURE SET UN_CODE = :DESTINATION WHERE UN_CODE = :SOURCE");
    // The statements use the same two parameter names, which lets one binding function serve them
    // all.
    auto parametres = [&](TParametresInstruction& p) {
        p(QStringLiteral("DESTINATION")).SetAsString(destination);
        p(QStringLiteral("SOURCE")).SetAsString(source);
    };
    {
        // Current lines and history are committed together. The enclosing block ends this
        // transaction before the one on the copy is opened.
        TTransactionBase transaction(*DataModuleBDDCompta()->DatabaseD_COMPTA());
        for (const QString& r : requetes)
            ExecuterDossier(r, parametres, TModeInstruction::Executer);
        transaction.Valider();
    }
    // The copy is changed once the dossier has committed, so it does not run ahead of a transfer
    // that the dossier refused.
    if (DossierPublieWeb(true)) {
        TTransactionBase transaction(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA());
        for (const QString& r : requetes)
            ExecuterCopie(r, parametres);
        transaction.Valider();
    }
    return true;
}
