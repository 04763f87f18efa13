// Listing reports registered for the report engine's tests: one that has nothing to print, one
// of several pages (a line per row of a strings band).
#include "tests/printing/EtatsQR.h"

#include "platform/report/Rapport.h"
#include "printing/miseenpage/U_CreationComposants_IntegrationQR.h"

namespace {
class TIQRListe : public TIntegrationQR {
public:
    TIQRListe(QString Classe, int Lignes) : TIntegrationQR(QString(), false), FClasse(std::move(Classe)), FLignes(Lignes) {}
    QString ClassName() const override { return FClasse; }
    TRapport* QuickRep() override { return FRapport.get(); }
    void Preparer() override
    {
        FRapport = std::make_unique<TRapport>();
        FRapport->Titre = QStringLiteral("Relevé des comptes");
        FRapport->ImprimerSiVide = false;
        TBande* b = FRapport->AjouterBande(TTypeBandeRapport::Chaines);
        b->Hauteur = 8;
        for (int i = 1; i <= FLignes; ++i)
            b->Lignes << QStringLiteral("Ligne %1 du relevé").arg(i);
        auto* e = b->Ajouter<TEtiquetteRapport>();
        e->Source = TEtiquetteRapport::TSource::LigneChaines;
        e->Largeur = 120;
        e->Hauteur = 6;
    }

private:
    QString FClasse;
    int FLignes;
    std::unique_ptr<TRapport> FRapport;
};
}

void EnregistrerEtatsQR()
{
    TListeIntegrationQR::EnregistrerClasse(QStringLiteral("TIQRVide"), [] { return std::make_unique<TIQRListe>(QStringLiteral("TIQRVide"), 0); });
    TListeIntegrationQR::EnregistrerClasse(QStringLiteral("TIQRReleve"), [] { return std::make_unique<TIQRListe>(QStringLiteral("TIQRReleve"), 70); });
}
