/*
 * Builds and fills the printed report of the local and online balance control. The constructor
 * declares the report, then lays out its bands: page header, a nearly empty group header, one
 * detail line per table row and a group footer. While the report is laid out, the before-print
 * callbacks do the work: the group header zeroes the running sums, the detail band fills its
 * labels and adds its row to the sums, and the footer prints the result. SetKbmMemTableCtrl must
 * therefore be called before Preparer or Previsualiser, and so must SetTotauxDossier when the
 * dossier's own totals are to appear in the footer block.
 */
#include "accounting/web/F_EditionControlRecupWeb.h"

#include "accounting/fenetres/comptes/U_PiedEditionCompta.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_KWEFormater.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/report/Rapport.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Adds one label of height 5 to a band and returns it, so that the caller can set Haut, its
// position down the band, in the same expression. An empty Texte is for a label that a
// before-print callback fills later, finding it by Nom.
TEtiquetteRapport* EtiquetteCtrl(TBande* Bande, const QString& Nom, double X, double Largeur, const QString& Texte = QString(),
                                 bool Gras = false, TAlignementTexte Alignement = TAlignementTexte::Gauche, int Taille = 8)
{
    auto* e = Bande->Ajouter<TEtiquetteRapport>(Nom);
    e->Gauche = X;
    e->Largeur = Largeur;
    e->Hauteur = 5;
    e->Texte = Texte;
    e->Alignement = Alignement;
    e->Police.setPointSize(Taille);
    e->Police.setBold(Gras);
    return e;
}

// Applied to the amounts read and again to each running sum, so lines and totals follow the same
// rounding.
Currency ArrondiCtrl(Currency C) { return KWEFormater::ArrondiMonnetaire(C.ToDouble()); }

// Thousands are grouped and two decimals are forced, so a zero amount prints as a figure and not
// as a blank.
QString MontantEdition(Currency C) { return FormatCurr(QStringLiteral("#,##0.00"), C); }

// The columns of the account lines and of the column totals.
constexpr double KXCompte = 0, KXIntitule = 32, KXSolde = 112, KXSoldeI = 139, KXEcart = 165, KLargeurMontant = 25;
// The block of totals: headings across, rows down.
constexpr double KXBloc = 60, KLargeurBloc = 30;

}   // namespace

TFormEditionControlRecupWeb::TFormEditionControlRecupWeb(QWidget* parent) : TFicheBDDEdition(parent)
{
    setObjectName(QStringLiteral("FormEditionControlRecupWeb"));
    SetCaption(QStringLiteral("Contrôle de l'intégration Brivola"));
    SetFctCode(QStringLiteral("TDOS"));
    SetEnteteAuto(false);
    auto rapport = std::make_shared<TRapport>();
    rapport->Nom = QStringLiteral("QuickRep");
    rapport->Titre = QStringLiteral("Contrôle de l'intégration Brivola");
    rapport->Paysage = false;
    rapport->HautDePageSurPremiere = true;
    rapport->BasDePageSurDerniere = true;
    // Comes before ConstruireRapport, which works on the report that QuickRep() returns.
    DeclarerQuickRep(rapport);
    ConstruireRapport();
    DeclarerEdition(rapport);
}

TFormEditionControlRecupWeb::~TFormEditionControlRecupWeb() = default;

// The table is recorded twice: the report walks through DataSet, while the detail callback reads
// the current row through FKbmMemTableCtrl. Both must be the same table, or the lines printed
// would not follow the rows walked. The caller keeps the table alive as long as the report uses
// it.
void TFormEditionControlRecupWeb::SetKbmMemTableCtrl(TKWEMemTable* Table)
{
    FKbmMemTableCtrl = Table;
    QuickRep()->DataSet = Table;
}

// The label names given here are the only link with the before-print methods, which look labels up
// by name and use the result without a check. Rename a label in both places.
void TFormEditionControlRecupWeb::ConstruireRapport()
{
    TRapport& r = *QuickRep();
    TBande* entete = r.AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("QRBandEntete"));
    entete->Hauteur = 30;
    EtiquetteCtrl(entete, QStringLiteral("QRLabelTitre"), 0, 190, QStringLiteral("Contrôle de l'intégration Norvik"), true,
                  TAlignementTexte::Centre, 12);
    EtiquetteCtrl(entete, QStringLiteral("QRLabelDossier"), 0, 190)->Haut = 8;
    EtiquetteCtrl(entete, QStringLiteral("QRLabelDravel"), KXSolde, KLargeurMontant, QStringLiteral("Dravel"), true, TAlignementTexte::Centre)->Haut = 17;
    EtiquetteCtrl(entete, QStringLiteral("QRLabelBrivola"), KXSoldeI, KLargeurMontant, QStringLiteral("Brivola"), true, TAlignementTexte::Centre)->Haut =
        17;
    struct TTitre {
        const char* Nom;
        const char* Texte;
        double X, Largeur;
        TAlignementTexte Alignement;
    };
    // The names are plain ASCII, while the texts hold accents such as the one in "Intitulé", hence
    // the two different conversions.
    for (const TTitre& t : {TTitre{"QRLabelCompte", "Compte", KXCompte, 30, TAlignementTexte::Gauche},
                            TTitre{"QRLabelIntitule", "Intitulé", KXIntitule, 78, TAlignementTexte::Gauche},
                            TTitre{"QRLabelSolde", "Solde", KXSolde, KLargeurMontant, TAlignementTexte::Droite},
                            TTitre{"QRLabelSoldeI", "Solde", KXSoldeI, KLargeurMontant, TAlignementTexte::Droite},
                            TTitre{"QRLabelEcart", "Ecart", KXEcart, KLargeurMontant, TAlignementTexte::Droite}})
        EtiquetteCtrl(entete, QString::fromLatin1(t.Nom), t.X, t.Largeur, QString::fromUtf8(t.Texte), true, t.Alignement)->Haut = 23;
    // The dossier's code and name are read when the header prints, not when the report is built.
    entete->AvantImpression = [](TBande& Bande, bool&) {
        Bande.Rapport().Trouver<TEtiquetteRapport>(QStringLiteral("QRLabelDossier"))->Texte =
            QStringLiteral(" %1 - %2").arg(CodeCabDosEnCours(), NomDossierEnCours());
    };

    // This band carries no label. It exists for its callback, which resets the sums before the
    // first account line, and to own the footer that prints them.
    TBande* groupe = r.AjouterBande(TTypeBandeRapport::EnTeteGroupe, QStringLiteral("QRGroupEnTete"));
    groupe->Hauteur = 0.1;
    groupe->AvantImpression = [this](TBande&, bool&) { QRGroupEnTeteBeforePrint(); };

    TBande* compte = r.AjouterBande(TTypeBandeRapport::Detail, QStringLiteral("QRBandCompte"));
    compte->Hauteur = 5;
    EtiquetteCtrl(compte, QStringLiteral("QRLabelCptCode"), KXCompte, 30);
    EtiquetteCtrl(compte, QStringLiteral("QRLabelCptLib"), KXIntitule, 78);
    for (const auto& [nom, x] : {std::pair{"QRLabelMtSolde", KXSolde}, std::pair{"QRLabelMtSoldeI", KXSoldeI}, std::pair{"QRLabelMtEcart", KXEcart}})
        EtiquetteCtrl(compte, QString::fromLatin1(nom), x, KLargeurMontant, QString(), false, TAlignementTexte::Droite);
    compte->AvantImpression = [this](TBande&, bool&) { QRBandCompteBeforePrint(); };

    TBande* total = r.AjouterBande(TTypeBandeRapport::PiedGroupe, QStringLiteral("QRBandTotal"));
    total->Hauteur = 30;
    total->CadreHaut = true;
    // Ties the totals band to the group whose header resets the sums, so that it closes that same
    // group.
    groupe->PiedGroupe = total;
    EtiquetteCtrl(total, QStringLiteral("QRLabelTotaux"), KXIntitule, 78, QStringLiteral("Totaux "), true, TAlignementTexte::Droite)->Haut = 1;
    for (const auto& [nom, x] : {std::pair{"QRLabelTotalSolde", KXSolde}, std::pair{"QRLabelTotalSoldei", KXSoldeI},
                                 std::pair{"QRLabelTotalEcart", KXEcart}})
        EtiquetteCtrl(total, QString::fromLatin1(nom), x, KLargeurMontant, QString(), true, TAlignementTexte::Droite)->Haut = 1;
    const char* colonnes[] = {"Total débit", "Total crédit", "Solde"};
    const char* lignes[] = {"Dravel", "Brivola", "Ecarts"};
    // The headings leave the first 30 units of the block to the row titles: columns 0, 1 and 2
    // start at 60 + 30, 60 + 60 and 60 + 90, that is 90, 120 and 150.
    for (int c = 0; c < 3; ++c)
        EtiquetteCtrl(total, QStringLiteral("QRLabelBloc%1").arg(c), KXBloc + (c + 1) * KLargeurBloc, KLargeurBloc, QString::fromUtf8(colonnes[c]), true,
                      TAlignementTexte::Droite)
            ->Haut = 9;
    // Rows are 5 apart, the height of a label: they start at 14, 19 and 24, and the last ends at
    // 29, inside the band's height of 30. A further row would need a taller band.
    for (int l = 0; l < 3; ++l) {
        EtiquetteCtrl(total, QStringLiteral("QRLabelLigne%1").arg(l), KXBloc, KLargeurBloc, QString::fromUtf8(lignes[l]), true)->Haut = 14 + 5 * l;
        // The cell name ends with the row, then the column: QRLabelBloc12 is the online balance.
        // The headings have a single digit, so the two series of names cannot collide.
        for (int c = 0; c < 3; ++c)
            EtiquetteCtrl(total, QStringLiteral("QRLabelBloc%1%2").arg(l).arg(c), KXBloc + (c + 1) * KLargeurBloc, KLargeurBloc, QString(), false,
                          TAlignementTexte::Droite)
                ->Haut = 14 + 5 * l;
    }
    total->AvantImpression = [this](TBande&, bool&) { QRBandTotalBeforePrint(); };

    AjouterPiedEditionCompta(r);
}

// Without this reset, laying the same report out a second time, as a preview after Preparer would
// do, would add the accounts to the sums of the previous pass.
void TFormEditionControlRecupWeb::QRGroupEnTeteBeforePrint()
{
    TRapport& r = *QuickRep();
    for (const char* nom : {"QRLabelCptCode", "QRLabelCptLib", "QRLabelMtSolde", "QRLabelMtSoldeI", "QRLabelMtEcart"})
        r.Trouver<TEtiquetteRapport>(QString::fromLatin1(nom))->Texte.clear();
    for (Currency* c : {&TotalSolde, &TotalSoldei, &TotalEcart, &DebitCE, &CreditCE, &SoldeCE, &DebitIC, &CreditIC, &SoldeIC, &EcartDebit,
                        &EcartCredit, &EcartSolde})
        *c = Currency();
}

// Prints the row the table stands on and adds it to the running sums, so it has to run once per
// row.
void TFormEditionControlRecupWeb::QRBandCompteBeforePrint()
{
    TRapport& r = *QuickRep();
    TKWEMemTable& t = *FKbmMemTableCtrl;
    auto montant = [&t](const char* Nom) { return ArrondiCtrl(t.FieldByName(QString::fromLatin1(Nom))->AsCurrency()); };
    auto texte = [&r](const char* Nom, const QString& Valeur) { r.Trouver<TEtiquetteRapport>(QString::fromLatin1(Nom))->Texte = Valeur; };
    texte("QRLabelCptCode", t.FieldByName(QStringLiteral("CPT_CODE"))->AsString());
    texte("QRLabelCptLib", t.FieldByName(QStringLiteral("CPT_LIB"))->AsString());
    texte("QRLabelMtSolde", MontantEdition(montant("SOLDE")));
    texte("QRLabelMtSoldeI", MontantEdition(montant("SOLDE_I")));
    texte("QRLabelMtEcart", MontantEdition(montant("ECART_SOLDE")));
    // Summing the rounded amounts, and not the raw ones, keeps the column totals equal to what a
    // reader gets by adding up the printed lines.
    TotalSolde = ArrondiCtrl(TotalSolde + montant("SOLDE"));
    TotalSoldei = ArrondiCtrl(TotalSoldei + montant("SOLDE_I"));
    TotalEcart = ArrondiCtrl(TotalEcart + montant("ECART_SOLDE"));
    DebitCE = ArrondiCtrl(DebitCE + montant("SOMME_DEBIT"));
    CreditCE = ArrondiCtrl(CreditCE + montant("SOMME_CREDIT"));
    SoldeCE = ArrondiCtrl(SoldeCE + montant("SOLDE"));
    DebitIC = ArrondiCtrl(DebitIC + montant("SOMME_DEBIT_I"));
    CreditIC = ArrondiCtrl(CreditIC + montant("SOMME_CREDIT_I"));
    SoldeIC = ArrondiCtrl(SoldeIC + montant("SOLDE_I"));
    // Recomputed from the running sums and not accumulated. With local debits of 100 then 50 and
    // online debits of 80 then 70, the difference is 20 after the first row and 150 - 150 = 0
    // after the second.
    EcartDebit = DebitCE - DebitIC;
    EcartCredit = CreditCE - CreditIC;
    EcartSolde = SoldeCE - SoldeIC;
}

// The column totals come from the printed lines in both cases. The block below uses the dossier
// totals once SetTotauxDossier has supplied them, and otherwise falls back on the sums of the
// printed lines, so the two parts may legitimately show different figures.
void TFormEditionControlRecupWeb::QRBandTotalBeforePrint()
{
    TRapport& r = *QuickRep();
    auto texte = [&r](const QString& Nom, Currency Valeur) { r.Trouver<TEtiquetteRapport>(Nom)->Texte = MontantEdition(Valeur); };
    texte(QStringLiteral("QRLabelTotalSolde"), TotalSolde);
    texte(QStringLiteral("QRLabelTotalSoldei"), TotalSoldei);
    texte(QStringLiteral("QRLabelTotalEcart"), TotalEcart);
    const Currency bloc[3][3] = {{DebitCE, CreditCE, SoldeCE}, {DebitIC, CreditIC, SoldeIC}, {EcartDebit, EcartCredit, EcartSolde}};
    for (int l = 0; l < 3; ++l)
        for (int c = 0; c < 3; ++c)
            texte(QStringLiteral("QRLabelBloc%1%2").arg(l).arg(c), FAvecTotauxDossier ? FTotauxDossier[l][c] : bloc[l][c]);
}

// Rows are local, online and difference; columns are debit, credit and balance, the same order as
// the cells of the footer block. The values are copied, so the caller's array need not outlive the
// call.
void TFormEditionControlRecupWeb::SetTotauxDossier(const Currency (&Totaux)[3][3])
{
    for (int l = 0; l < 3; ++l)
        for (int c = 0; c < 3; ++c)
            FTotauxDossier[l][c] = Totaux[l][c];
    FAvecTotauxDossier = true;
}

void TFormEditionControlRecupWeb::Preparer()
{
    QuickRep()->Prepare();
}

QWidget* TFormEditionControlRecupWeb::Previsualiser()
{
    return PrevisualiserQuickRep();
}
