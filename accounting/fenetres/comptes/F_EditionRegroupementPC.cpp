/*
 * Builds a two-column listing of the REGROUPEMENT table once, at construction, and fills it from a
 * fresh read on each request. The form owns both the query and the report's link to it: the
 * constructor attaches the query as the report's data set, then adds the bands. Imprimer goes
 * through Preparer, which reopens the query and lays the pages out, and opens the preview only
 * when rows were found.
 */
#include "accounting/fenetres/comptes/F_EditionRegroupementPC.h"

#include "accounting/fenetres/comptes/U_PiedEditionCompta.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/report/Rapport.h"

namespace {

// Adds a label to a band with the look shared by headings and data cells. The vertical position is
// left alone, so callers placing a label below the first line set Haut on the returned pointer.
TEtiquetteRapport* EtiquetteRegroupement(TBande* Bande, const QString& Nom, double X, double Largeur, const QString& Texte = QString(),
                             bool Gras = false, int Taille = 9)
{
    auto* e = Bande->Ajouter<TEtiquetteRapport>(Nom);
    e->Gauche = X;
    e->Largeur = Largeur;
    e->Hauteur = 5;
    e->Texte = Texte;
    e->Police.setPointSize(Taille);
    e->Police.setBold(Gras);
    return e;
}

}   // namespace

TFormEditionRegroupementPC::TFormEditionRegroupementPC(QWidget* parent)
    : TFicheBDDEdition(parent), FQueryRegroupement(std::make_unique<TKWEQuery>())
{
    setObjectName(QStringLiteral("FormEditionRegroupementPC"));
    SetCaption(QStringLiteral("Edition des regroupements"));
    FQueryRegroupement->SetName(QStringLiteral("QueryRegroupement"));
    FQueryRegroupement->SetDatabaseName(QStringLiteral("DB_D_COMPTA"));
    SetEnteteAuto(false);
    auto rapport = std::make_shared<TRapport>();
    rapport->Nom = QStringLiteral("QuickRep");
    rapport->Titre = QStringLiteral("Edition des regroupements");
    rapport->Paysage = false;
    rapport->HautDePageSurPremiere = true;
    rapport->BasDePageSurDerniere = true;
    rapport->ImprimerSiVide = false;
    rapport->DataSet = FQueryRegroupement.get();
    DeclarerQuickRep(rapport);
    // Must follow DeclarerQuickRep, because ConstruireRapport fetches the report through
    // QuickRep().
    ConstruireRapport();
    DeclarerEdition(rapport);
}

TFormEditionRegroupementPC::~TFormEditionRegroupementPC()
{
    FQueryRegroupement->Close();
}

void TFormEditionRegroupementPC::ConstruireRapport()
{
    TRapport& r = *QuickRep();
    TBande* entete = r.AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("QRBandEntete"));
    entete->Hauteur = 24;
    EtiquetteRegroupement(entete, QStringLiteral("QRLabelTitre"), 0, 190, QStringLiteral("Edition des regroupements"), true, 12);
    auto* dossier = EtiquetteRegroupement(entete, QStringLiteral("QRLabelDossier"), 0, 190);
    dossier->Haut = 7;
    // Column titles start at 17 with a height of 5, ending at 22 inside the 24 high band. Their X
    // and width match the detail cells below, so change both together.
    EtiquetteRegroupement(entete, QStringLiteral("QRLabelCode"), 0, 60, QStringLiteral("Code"), true)->Haut = 17;
    EtiquetteRegroupement(entete, QStringLiteral("QRLabelLibelle"), 62, 120, QStringLiteral("Libellé"), true)->Haut = 17;
    // The dossier text is worked out when the band prints, not when the form is built. The
    // two-argument arg() substitutes in one pass, so a "%2" inside the code is not replaced by the
    // name.
    entete->AvantImpression = [](TBande& Bande, bool&) {
        Bande.Rapport().Trouver<TEtiquetteRapport>(QStringLiteral("QRLabelDossier"))->Texte =
            QStringLiteral(" %1 - %2").arg(ConcatenerCodeCabDos(CodeCabinetEnCours(), CodeDossierEnCours()), NomDossierEnCours());
    };

    TBande* detail = r.AjouterBande(TTypeBandeRapport::Detail, QStringLiteral("QRBandDetail"));
    detail->Hauteur = 5;
    for (const auto& [nom, champ, x, largeur] : {std::tuple{"QRDBTextCode", "REG_CODE", 0.0, 60.0},
                                                 std::tuple{"QRDBTextLibelle", "REG_LIBELLE", 62.0, 120.0}}) {
        auto* e = EtiquetteRegroupement(detail, QString::fromLatin1(nom), x, largeur);
        e->Source = TEtiquetteRapport::TSource::Champ;
        e->Champ = QString::fromLatin1(champ);
    }

    AjouterPiedEditionCompta(r);
}

bool TFormEditionRegroupementPC::Preparer()
{
    TKWEQuery& q = *FQueryRegroupement;
    // Closing first makes a repeated call read the table again.
    q.Close();
    q.SetSQL(QStringLiteral("SELECT REG_CODE, REG_LIBELLE FROM REGROUPEMENT ") + QStringLiteral("ORDER BY REG_CODE"));
    q.Open();
    // An empty result leaves before any layout, and Imprimer turns the false into its warning.
    if (q.IsEmpty())
        return false;
    QuickRep()->Prepare();
    return true;
}

QWidget* TFormEditionRegroupementPC::Imprimer()
{
    if (!Preparer()) {
        KweMessageDlg::Afficher(QStringLiteral("Il n'y a aucune donnée à éditer !"), mtWarning, TMsgDlgButtons{mbOK});
        return nullptr;
    }
    return PrevisualiserQuickRep();
}
