/*
 * Edits the list of pre-tax accounts attached to one account, shown by decreasing frequency of use
 * or in an order set by the user. AfficherFeuille loads the labels and the total of uses,
 * renumbers the ranks, opens the list and shows the window. Each change is written to the database
 * at once, then OuvrirTable reads the list again, since the sorting is done by the query.
 * FModeOuvert records the order the list was last opened with, while the radio buttons hold the
 * user's choice. LstIntitule and SommeFrequence feed the calculated columns, so they must be up to
 * date before the list is opened.
 */
#include "accounting/fenetres/comptes/F_AutreCompteHT.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_ChoixEnreg.h"
#include "forms/U_FicheBDD_Grille.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/rtl/Currency.h"

#include <algorithm>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QColor KJauneClairHT(0xFF, 0xFF, 0xE1);

// Used both for the renumbering in AfficherFeuille and for the list itself, so that ranks and
// displayed rows agree. The account code settles ties, which gives accounts of equal frequency a
// fixed order.
QString OrdreMode(bool Auto)
{
    return Auto ? QStringLiteral("ACH_FREQUENCE DESC, ACH_CPT_CODE") : QStringLiteral("ACH_ORDRE, ACH_CPT_CODE");
}

void ExecuterCompte(const QString& Requete, const QString& Compte)
{
    ExecuterDossier(Requete, [&](TParametresInstruction& p) { p(QStringLiteral("CPT_CODE")).SetAsString(Compte); },
                    TModeInstruction::Executer);
}

}   // namespace

// Does not check whether the dossier has a published copy; Reinitialiser asks DossierPublieWeb
// before calling it.
void SupprimerAutresComptesHTWeb(const QString& Compte)
{
    ExecuterCopie(QStringLiteral("delete from autre_compte_ht where cpt_code = :CPT_CODE"),
                  [&](TParametresInstruction& p) { p(QStringLiteral("CPT_CODE")).SetAsString(Compte); });
}

// Prepares the widgets, both queries and their handlers but opens neither query: AfficherFeuille
// supplies the account and opens the list, and Ajouter opens the choice of accounts when it is
// first needed.
TFormAutreCompteHT::TFormAutreCompteHT(QWidget* parent)
    : TFicheBDD(parent), FTableAutreCompteHT(std::make_unique<TKWEQuery>()), FQueryCOMPTE_HT(std::make_unique<TKWEQuery>()),
      FChoix(std::make_unique<TChoixEnreg>())
{
    setObjectName(QStringLiteral("FormAutreCompteHT"));
    SetCaption(QStringLiteral("Multi hors-taxe pour la saisie comptable"));

    FLabelCompte = new QLabel(this);
    FLabelCompte->setObjectName(QStringLiteral("LabelCompte"));
    QFont gras = FLabelCompte->font();
    gras.setBold(true);
    FLabelCompte->setFont(gras);
    // A label does not fill its background by default, so the colour set below would not show
    // without this.
    FLabelCompte->setAutoFillBackground(true);
    QPalette p = FLabelCompte->palette();
    p.setColor(QPalette::Window, KJauneClairHT);
    FLabelCompte->setPalette(p);
    FLabelCompte->setMinimumWidth(90);
    FLabelLibelle = new QLabel(this);
    FLabelLibelle->setObjectName(QStringLiteral("LabelLibelle"));

    FRadioGroup = new QGroupBox(QStringLiteral("Présenter les comptes hors taxe "), this);
    FRadioGroup->setObjectName(QStringLiteral("RadioGroupMode"));
    FRadioAuto = new QRadioButton(QStringLiteral("Par ordre de fréquence d'utilisation (mode automatique)"), FRadioGroup);
    FRadioAuto->setObjectName(QStringLiteral("RadioButtonAuto"));
    FRadioManuel = new QRadioButton(QStringLiteral("Dans un ordre  défini par l'utilisateur (mode manuel) "), FRadioGroup);
    FRadioManuel->setObjectName(QStringLiteral("RadioButtonManuel"));
    FAide = new QLabel(QStringLiteral("?"), FRadioGroup);
    FAide->setObjectName(QStringLiteral("ImageAide"));
    auto* lr = new QGridLayout(FRadioGroup);
    lr->addWidget(FRadioAuto, 0, 0);
    lr->addWidget(FRadioManuel, 1, 0);
    lr->addWidget(FAide, 0, 1);

    FGrille = new U_FicheBDD::TDBGrid(this);
    FGrille->setObjectName(QStringLiteral("DBGridAutreCompteHT"));
    FGrille->SetOptions((dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgRowSelect | dgAlwaysShowSelection
                         | dgTitleClick));
    FGrille->SetReadOnly(true);

    FHaut = new QPushButton(QStringLiteral("▲"), this);
    FHaut->setObjectName(QStringLiteral("BitBtnHaut"));
    FBas = new QPushButton(QStringLiteral("▼"), this);
    FBas->setObjectName(QStringLiteral("BitBtnBas"));
    FSupprimer = new QPushButton(QStringLiteral("Supprimer le compte HT"), this);
    FSupprimer->setObjectName(QStringLiteral("BitBtnSupprimer"));
    FAjouter = new QPushButton(QStringLiteral("Ajouter un compte HT"), this);
    FAjouter->setObjectName(QStringLiteral("BitBtnAjouter"));
    FFermer = new QPushButton(QStringLiteral("&Fermer"), this);
    FFermer->setObjectName(QStringLiteral("BitBtnFermer"));
    FFermer->setDefault(true);
    // mrCancel undoes nothing here: every change is written as it is made, so the button only has
    // to close the window.
    SetButtonModalResult(FFermer, mrCancel);
    SetButtonCancel(FFermer);
    FReinitialiser = new QPushButton(QStringLiteral("Réinitialisation de la liste des comptes HT..."), this);
    FReinitialiser->setObjectName(QStringLiteral("BitBtnReinitialiser"));
    for (QPushButton* b : {FHaut, FBas, FSupprimer, FAjouter, FReinitialiser})
        b->setAutoDefault(false);
    FHaut->setEnabled(false);
    FBas->setEnabled(false);

    auto* entete = new QHBoxLayout;
    entete->addWidget(FLabelCompte);
    entete->addWidget(FLabelLibelle, 1);
    auto* fleches = new QVBoxLayout;
    fleches->addStretch();
    fleches->addWidget(FHaut);
    fleches->addWidget(FBas);
    fleches->addStretch();
    auto* centre = new QHBoxLayout;
    centre->addWidget(FGrille, 1);
    centre->addLayout(fleches);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(FSupprimer);
    boutons->addWidget(FAjouter);
    boutons->addStretch();
    boutons->addWidget(FFermer);
    auto* l = new QVBoxLayout(this);
    l->addLayout(entete);
    l->addWidget(FRadioGroup);
    l->addLayout(centre, 1);
    l->addWidget(FReinitialiser, 0, Qt::AlignLeft);
    l->addLayout(boutons);
    resize(560, 420);

    // The rows of the account and their calculated columns.
    TKWEQuery& t = *FTableAutreCompteHT;
    t.SetName(QStringLiteral("TableAutreCompteHT"));
    t.SetDatabaseName(QStringLiteral("DB_D_COMPTA"));
    t.AddField(QStringLiteral("CPT_CODE"), ftString, 13);
    t.AddField(QStringLiteral("ACH_CPT_CODE"), ftString, 13);
    t.AddField(QStringLiteral("ACH_FREQUENCE"), ftInteger);
    t.AddField(QStringLiteral("ACH_ORDRE"), ftInteger);
    // A share of the uses, not an amount: no currency sign.
    t.AddField(QStringLiteral("Pourcentage"), ftCurrency, 0, fkCalculated)->SetDisplayFormat(QStringLiteral("0.00"));
    t.AddField(QStringLiteral("CPT_LIB"), ftString, 50, fkCalculated);
    t.OnCalcFields = [this](TDataSet&) { CalculerChamps(); };
    // Which arrows are usable depends on the current row, so they are refreshed each time the
    // cursor moves.
    t.AfterScroll = [this](TDataSet&) { MAJBoutons(); };
    FDataSource.SetDataSet(&t);
    DeclarerDataSource(FDataSource);

    struct TCol { const char* Champ; const char* Titre; int Largeur; };
    for (const TCol& c : {TCol{"ACH_CPT_CODE", "Compte HT", 90}, TCol{"CPT_LIB", "Intitulé", 292},
                          TCol{"Pourcentage", "Fréquence (%)", 75}, TCol{"ACH_FREQUENCE", "Fréquence", 60},
                          TCol{"ACH_ORDRE", "Ordre", 60}}) {
        TColumn* col = FGrille->Columns().Add();
        col->SetFieldName(QString::fromLatin1(c.Champ));
        col->Title().SetCaption(QString::fromUtf8(c.Titre));
        // A title is never cut: the column is at least as wide as its title.
        col->SetWidth(std::max(c.Largeur, FGrille->fontMetrics().horizontalAdvance(QString::fromUtf8(c.Titre)) + 16));
    }
    FGrille->Columns()[0]->SetFont(gras);
    FGrille->Columns()[0]->SetColor(KJauneClairHT);
    // The raw frequency and the rank are hidden from the user only: CalculerChamps and Deplacer
    // read them as fields of the table, so they must stay in the query.
    FGrille->Columns()[3]->SetVisible(false);
    FGrille->Columns()[4]->SetVisible(false);
    // The shown columns fit without scrolling: the share stays in view with its whole title.
    int largeur = 0;
    for (int i = 0; i < 3; ++i)
        largeur += FGrille->Columns()[i]->Width();
    FGrille->setMinimumWidth(largeur + 2 * FGrille->frameWidth() + 24 + FGrille->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    FGrille->SetDataSource(&FDataSource);
    // The Delete key does nothing in the grid.
    FGrille->OnKeyDown = [](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Delete)
            key = 0;
    };

    TKWEQuery& q = *FQueryCOMPTE_HT;
    q.SetName(QStringLiteral("QueryCOMPTE_HT"));
    q.SetDatabaseName(QStringLiteral("DB_D_COMPTA"));
    q.SetSQL(QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE WHERE CPT_CODE LIKE \"6*\" OR CPT_CODE LIKE  \"7*\";"));
    TField* code = q.AddField(QStringLiteral("CPT_CODE"), ftString, 13);
    code->SetDisplayLabel(QStringLiteral("N° de compte"));
    code->SetDisplayWidth(16);
    TField* lib = q.AddField(QStringLiteral("CPT_LIB"), ftString, 50);
    lib->SetDisplayLabel(QStringLiteral("Libellé"));
    lib->SetDisplayWidth(38);
    FDataSourceChoix.SetDataSet(&q);
    FChoix->DataSource = &FDataSourceChoix;
    FChoix->Titre = QStringLiteral("Sélection");

    // The two radio buttons share a parent and exclude each other, so FRadioAuto changes state
    // whichever one is clicked, and one connection covers both directions. FClicDetache silences
    // it while AfficherFeuille sets the mode.
    connect(FRadioAuto, &QRadioButton::toggled, this, [this] {
        if (!FClicDetache)
            ChangerMode();
    });
    connect(FHaut, &QPushButton::clicked, this, [this] { Deplacer(-1); });
    connect(FBas, &QPushButton::clicked, this, [this] { Deplacer(1); });
    connect(FAjouter, &QPushButton::clicked, this, [this] { Ajouter(); });
    connect(FSupprimer, &QPushButton::clicked, this, [this] { SupprimerCompte(); });
    connect(FReinitialiser, &QPushButton::clicked, this, [this] { Reinitialiser(); });
}

// The queries are members and go before the child widgets, so the grid and the sources are
// detached first. The two handlers capture the form and are removed so that the query cannot call
// them while it is being destroyed.
TFormAutreCompteHT::~TFormAutreCompteHT()
{
    FGrille->SetDataSource(nullptr);
    FDataSource.SetDataSet(nullptr);
    FDataSourceChoix.SetDataSet(nullptr);
    FTableAutreCompteHT->OnCalcFields = nullptr;
    FTableAutreCompteHT->AfterScroll = nullptr;
}

bool TFormAutreCompteHT::CptHtAuto() const
{
    return FRadioAuto->isChecked();
}

// Prepares and shows the list for one account. The order matters: the labels and the total come
// before the opening, because CalculerChamps needs them for each row, and the ranks are rewritten
// before it, because the manual order sorts on them. The ranks are thus written to the database
// even if the user then changes nothing.
void TFormAutreCompteHT::AfficherFeuille(const QString& Compte, const QString& Libelle, bool Auto)
{
    FCompte = Compte;
    FLabelCompte->setText(Compte);
    FLabelLibelle->setText(Libelle);
    LstIntitule.clear();
    // The RIGHT JOIN keeps list entries whose account is absent from COMPTE; they are shown
    // without a label.
    auto intitules = KWEBdd::CreerRequete(
        QStringLiteral("DB_D_COMPTA"),
        QStringLiteral("SELECT AUTRE_COMPTE_HT.ACH_CPT_CODE, COMPTE.CPT_LIB FROM COMPTE RIGHT JOIN AUTRE_COMPTE_HT ON "
                       "COMPTE.CPT_CODE = AUTRE_COMPTE_HT.ACH_CPT_CODE WHERE AUTRE_COMPTE_HT.CPT_CODE = :CPT_CODE ORDER BY ACH_CPT_CODE"),
        false);
    intitules->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(Compte);
    intitules->Open();
    for (; !intitules->Eof(); intitules->Next())
        LstIntitule.insert(intitules->Fields()[0]->AsString(), intitules->Fields()[1]->AsString());
    auto somme = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT SUM(ACH_FREQUENCE) as SOMME FROM AUTRE_COMPTE_HT WHERE CPT_CODE = :CPT_CODE"),
                                      false);
    somme->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(Compte);
    somme->Open();
    SommeFrequence = somme->Eof() ? 0 : somme->Fields()[0]->AsInteger();

    // FCompte is already set, so without this flag a change of radio button would make ChangerMode
    // open the list before the ranks are renumbered. As ChangerMode is silenced, the visibility of
    // the add button has to be set here too.
    FClicDetache = true;
    (Auto ? FRadioAuto : FRadioManuel)->setChecked(true);
    FAjouter->setVisible(!Auto);

    // The manual order renumbered 1, 2, 3... in the order shown.
    auto rangs = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT ACH_ORDRE, ACH_CPT_CODE, CPT_CODE FROM AUTRE_COMPTE_HT WHERE CPT_CODE = "
                                                     ":CPT_CODE ORDER BY CPT_CODE, %1")
                                          .arg(OrdreMode(Auto)),
                                      false);
    rangs->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(Compte);
    rangs->Open();
    // All the codes are read and the query closed before the first update, because the updates
    // change ACH_ORDRE, a column the reading may be sorted on.
    QStringList comptes;
    for (; !rangs->Eof(); rangs->Next())
        comptes << rangs->Fields()[1]->AsString();
    rangs->Close();
    // Deplacer swaps the ranks of two neighbours, which moves nothing if they are equal; numbering
    // from 1 without gaps makes them distinct. In automatic mode the ranks follow the frequencies:
    // 607100 used 5 times, 607200 used 12 times and 607300 never used get 2, 1 and 3, which
    // becomes the manual order if the user switches mode.
    for (int i = 0; i < comptes.size(); ++i)
        ExecuterDossier(QStringLiteral("UPDATE AUTRE_COMPTE_HT SET ACH_ORDRE = :ACH_ORDRE WHERE (ACH_CPT_CODE = :ACH_CPT_CODE) AND "
                                       "(CPT_CODE = :CPT_CODE)"),
                        [&](TParametresInstruction& p) {
                            p(QStringLiteral("ACH_ORDRE")).SetAsInteger(i + 1);
                            p(QStringLiteral("ACH_CPT_CODE")).SetAsString(comptes[i]);
                            p(QStringLiteral("CPT_CODE")).SetAsString(Compte);
                        },
                        TModeInstruction::Executer);

    // OuvrirTable takes its sort order from this field, so it has to be set first.
    FModeOuvert = Auto;
    OuvrirTable();
    FClicDetache = false;
    FAide->setToolTip(QStringLiteral("La liste des comptes HT est créé pour les dossiers utilisant la gestion automatique de la "
                                     "TVA, et uniquement en création d'écriture sur les journaux de type achat et vente en mode "
                                     "pièce.\r\nSi vous décochez cette option utiliser les flèches pour paramétrer l'ordre de "
                                     "présentation."));
    FSupprimer->setEnabled(!FTableAutreCompteHT->IsEmpty());
    FReinitialiser->setEnabled(FSupprimer->isEnabled());
    MAJBoutons();
    ShowModal();
    FTableAutreCompteHT->Close();
}

// Runs the query again in the order of FModeOuvert and puts the cursor on CompteSelectionne if it
// is given and found. Callers must read what they need from the current row beforehand, since
// closing the table loses it. The buttons are refreshed explicitly so that an empty list also
// disables the arrows.
void TFormAutreCompteHT::OuvrirTable(const QString& CompteSelectionne)
{
    TKWEQuery& t = *FTableAutreCompteHT;
    t.Close();
    t.SetSQL(QStringLiteral("SELECT CPT_CODE, ACH_CPT_CODE, ACH_FREQUENCE, ACH_ORDRE FROM AUTRE_COMPTE_HT WHERE CPT_CODE = :CPT_CODE "
                            "ORDER BY %1")
                 .arg(OrdreMode(FModeOuvert)));
    t.ParamByName(QStringLiteral("CPT_CODE")).SetAsString(FCompte);
    t.Open();
    if (!CompteSelectionne.isEmpty())
        t.Locate(QStringLiteral("ACH_CPT_CODE"), Variant(CompteSelectionne), TLocateOptions());
    MAJBoutons();
}

// Fills the two calculated columns of the current row. 3 uses out of a total of 8 give 3 * 100.0 /
// 8 = 37.5, shown as 37.50; the factor 100.0 makes the division a floating-point one. A total
// below 1, as when no account has been used yet, gives 0 instead of a division by zero.
void TFormAutreCompteHT::CalculerChamps()
{
    TKWEQuery& t = *FTableAutreCompteHT;
    const int frequence = t.FieldByName(QStringLiteral("ACH_FREQUENCE"))->AsInteger();
    t.FieldByName(QStringLiteral("Pourcentage"))
        ->SetAsCurrency(SommeFrequence < 1 ? Currency() : Currency::FromDouble(frequence * 100.0 / SommeFrequence));
    t.FieldByName(QStringLiteral("CPT_LIB"))->SetAsString(LstIntitule.value(t.FieldByName(QStringLiteral("ACH_CPT_CODE"))->AsString()));
}

// The arrows work in manual mode only. RecNo counts from 1: with 3 rows, the first can only go
// down, the last only up and the second both ways, while a single row leaves both disabled.
void TFormAutreCompteHT::MAJBoutons()
{
    TKWEQuery& t = *FTableAutreCompteHT;
    const bool manuel = !CptHtAuto() && t.Active() && !t.IsEmpty();
    const int rang = manuel ? t.RecNo() : 0;
    FHaut->setEnabled(manuel && rang > 1);
    FBas->setEnabled(manuel && rang < t.RecordCount());
}

// Reopens the list in the other order and keeps the same account current. It does nothing more
// than show or hide the add button when no account is loaded or the list is already in that order.
// The ranks are not rewritten here, so the manual order found is the one in the database.
void TFormAutreCompteHT::ChangerMode()
{
    FAjouter->setVisible(!CptHtAuto());
    if (FCompte.isEmpty() || CptHtAuto() == FModeOuvert)
        return;
    FModeOuvert = CptHtAuto();
    TKWEQuery& t = *FTableAutreCompteHT;
    const QString courant = t.Active() && !t.IsEmpty() ? t.FieldByName(QStringLiteral("ACH_CPT_CODE"))->AsString() : QString();
    OuvrirTable(courant);
}

// Moves the current account one place, up when Sens is negative and down otherwise, by exchanging
// its rank with its neighbour's. The table cursor itself is moved to read the neighbour, so the
// rank and code of the current account are noted first.
void TFormAutreCompteHT::Deplacer(int Sens)
{
    TKWEQuery& t = *FTableAutreCompteHT;
    if (CptHtAuto() || !t.Active() || t.IsEmpty())
        return;
    const int ordre = t.FieldByName(QStringLiteral("ACH_ORDRE"))->AsInteger();
    const QString compte = t.FieldByName(QStringLiteral("ACH_CPT_CODE"))->AsString();
    if (Sens < 0)
        t.Prior();
    else
        t.Next();
    const int ordreVoisin = t.FieldByName(QStringLiteral("ACH_ORDRE"))->AsInteger();
    const QString voisin = t.FieldByName(QStringLiteral("ACH_CPT_CODE"))->AsString();
    // At either end of the list the cursor cannot move, so the neighbour read is the account
    // itself and there is nothing to exchange.
    if (voisin == compte)
        return;
    auto echanger = [&](int Ordre, const QString& Ht) {
        ExecuterDossier(QStringLiteral("UPDATE AUTRE_COMPTE_HT SET ACH_ORDRE = :ACH_ORDRE WHERE (ACH_CPT_CODE = :ACH_CPT_CODE) AND "
                                       "(CPT_CODE = :CPT_CODE)"),
                        [&](TParametresInstruction& p) {
                            p(QStringLiteral("ACH_ORDRE")).SetAsInteger(Ordre);
                            p(QStringLiteral("ACH_CPT_CODE")).SetAsString(Ht);
                            p(QStringLiteral("CPT_CODE")).SetAsString(FCompte);
                        },
                        TModeInstruction::Executer);
    };
    // Both ranks were read before the first update. Moving up 607100 of rank 2 past 607200 of rank
    // 1 writes 1 for the former and 2 for the latter; gaps between ranks do no harm, as only their
    // order counts.
    echanger(ordreVoisin, compte);
    echanger(ordre, voisin);
    // The moved account stays the current row.
    OuvrirTable(compte);
}

// Available in manual mode only. The choice of accounts is opened at the first use and stays open,
// so later additions offer the list as it was read then.
void TFormAutreCompteHT::Ajouter()
{
    if (CptHtAuto())
        return;
    if (!FQueryCOMPTE_HT->Active())
        FQueryCOMPTE_HT->Open();
    if (!FChoix->Executer() || FQueryCOMPTE_HT->IsEmpty())
        return;
    const QString choisi = FQueryCOMPTE_HT->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
    if (choisi.isEmpty() || LstIntitule.contains(choisi))
        return;
    auto dejaLa = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                       QStringLiteral("SELECT COUNT(*) AS NB, MAX(ACH_ORDRE) AS MAXI FROM AUTRE_COMPTE_HT WHERE "
                                                      "CPT_CODE = :CPT_CODE"),
                                       false);
    dejaLa->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(FCompte);
    dejaLa->Open();
    const int nombre = dejaLa->Fields()[0]->AsInteger();
    // The new account goes last. The rank comes from the highest one rather than from the count,
    // because removals leave gaps: ranks 1 and 3 give 4, where the count would give 3 again. An
    // empty list starts at 1.
    const int ordre = nombre == 0 ? 1 : std::max(1, dejaLa->Fields()[1]->AsInteger()) + 1;
    ExecuterDossier(QStringLiteral("INSERT INTO AUTRE_COMPTE_HT (CPT_CODE, ACH_CPT_CODE, ACH_FREQUENCE, ACH_ORDRE) VALUES (:CPT_CODE, "
                                   ":ACH_CPT_CODE, 0, :ACH_ORDRE)"),
                    [&](TParametresInstruction& p) {
                        p(QStringLiteral("CPT_CODE")).SetAsString(FCompte);
                        p(QStringLiteral("ACH_CPT_CODE")).SetAsString(choisi);
                        p(QStringLiteral("ACH_ORDRE")).SetAsInteger(ordre);
                    },
                    TModeInstruction::Inserer);
    // The label must be there before OuvrirTable, as CalculerChamps takes it from this map.
    // SommeFrequence needs no change, since the account is inserted with a frequency of 0.
    LstIntitule.insert(choisi, FQueryCOMPTE_HT->FieldByName(QStringLiteral("CPT_LIB"))->AsString());
    OuvrirTable(choisi);
    FSupprimer->setEnabled(true);
    FReinitialiser->setEnabled(true);
}

void TFormAutreCompteHT::SupprimerCompte()
{
    TKWEQuery& t = *FTableAutreCompteHT;
    if (!t.Active() || t.IsEmpty()) {
        KweMessageDlg::Afficher(QStringLiteral("Aucun compte à supprimer"), mtInformation, TMsgDlgButtons{mbOK});
        return;
    }
    const QString compte = t.FieldByName(QStringLiteral("ACH_CPT_CODE"))->AsString();
    if (KweMessageDlg::Afficher(QStringLiteral("Etes-vous sûr de vouloir supprimer le compte \"%1\" ?").arg(compte), mtWarning, mbYesNo)
        != mrYes)
        return;
    auto parametres = [&](TParametresInstruction& p) {
        p(QStringLiteral("CPT_CODE")).SetAsString(FCompte);
        p(QStringLiteral("ACH_CPT_CODE")).SetAsString(compte);
    };
    ExecuterDossier(QStringLiteral("DELETE FROM AUTRE_COMPTE_HT WHERE (CPT_CODE = :CPT_CODE) AND (ACH_CPT_CODE = :ACH_CPT_CODE)"),
                    parametres, TModeInstruction::Executer);
    // The table still holds the deleted row until it is reopened, so its position can be read
    // here. Afterwards the same number designates the row that followed: after deleting row 2 of
    // 4, the former third row is current; after deleting row 4, min(4, 3) selects the new last
    // one.
    const int rang = t.RecNo();
    OuvrirTable();
    if (!t.IsEmpty())
        t.SetRecNo(std::min(rang, t.RecordCount()));
    FSupprimer->setEnabled(!t.IsEmpty());
    FReinitialiser->setEnabled(FSupprimer->isEnabled());
    MAJBoutons();
    if (DossierPublieWeb(true))
        ExecuterCopie(QStringLiteral("delete from autre_compte_ht where (cpt_code = :CPT_CODE) and (ach_cpt_code = :ACH_CPT_CODE)"),
                      parametres);
}

// Empties the whole list of the account after one confirmation, whereas SupprimerCompte removes a
// single row.
void TFormAutreCompteHT::Reinitialiser()
{
    TKWEQuery& t = *FTableAutreCompteHT;
    if (!t.Active() || t.IsEmpty()) {
        KweMessageDlg::Afficher(QStringLiteral("Aucun compte à supprimer"), mtInformation, TMsgDlgButtons{mbOK});
        return;
    }
    // Asked once, before the question: the answer decides both what the user is told and whether
    // the deletion is also applied to the copy, so the two cannot differ.
    const bool enLigne = DossierPublieWeb(true);
    QString question = QStringLiteral("Etes-vous sûr de vouloir supprimer les comptes HT pour le compte \"%1\" ?").arg(FCompte);
    if (enLigne)
        question += QStringLiteral("\r\n") + QStringLiteral("Cette opération sera également appliquée au dossier Norvik.");
    if (KweMessageDlg::Afficher(question, mtConfirmation, mbYesNo) != mrYes)
        return;
    // Once the list is empty there are no uses left to share out, and accounts added later start
    // at frequency 0, so this total stays right until the next opening.
    SommeFrequence = 0;
    ExecuterCompte(QStringLiteral("DELETE FROM AUTRE_COMPTE_HT WHERE CPT_CODE = :CPT_CODE"), FCompte);
    OuvrirTable();
    FSupprimer->setEnabled(false);
    FReinitialiser->setEnabled(false);
    if (enLigne)
        SupprimerAutresComptesHTWeb(FCompte);
}
