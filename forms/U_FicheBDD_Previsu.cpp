// The data window's report: its declaration, its preview and the translation of its labels.
#include "forms/U_FicheBDD_Previsu.h"

#include "forms/U_FicheBDD.h"
#include "forms/U_KWELangue.h"
#include "forms/U_EditMonnaie_QR.h"
#include "platform/report/Rapport.h"
#include "platform/rtl/Exception.h"

namespace {
TOuvrirPrevisuFiche& InstanceFicheBDDPrevisu()
{
    static TOuvrirPrevisuFiche instance;
    return instance;
}
}   // namespace

const TOuvrirPrevisuFiche& OuvrirPrevisuFiche()
{
    return InstanceFicheBDDPrevisu();
}

void EnregistrerOuvrirPrevisuFiche(TOuvrirPrevisuFiche Ouvrir)
{
    InstanceFicheBDDPrevisu() = std::move(Ouvrir);
}

void TFicheBDD::DeclarerQuickRep(std::shared_ptr<TRapport> Rapport)
{
    if (Rapport != FQuickRep)
        FTextesFrancais.clear();
    FQuickRep = std::move(Rapport);
}

TFicheMacro* TFicheBDD::PrevisualiserQuickRep()
{
    if (!FQuickRep)
        return nullptr;
    if (!OuvrirPrevisuFiche())
        throw Exception(QStringLiteral("TFicheBDD.PrevisualiserQuickRep : aucune fenêtre de prévisualisation n'est enregistrée !"));
    if (!FComposantsTries)
        TrierComposants();
    return OuvrirPrevisuFiche()(*this);
}

void TFicheBDD::SetLangue(uint8_t valeur)
{
    if (valeur == FLangue)
        return;
    FLangue = valeur;
    if (!FQuickRep)
        return;
    for (const auto& bande : FQuickRep->Bandes()) {
        for (const auto& element : bande->Elements()) {
            auto* etiquette = dynamic_cast<TEtiquetteRapport*>(element.get());
            // Only fixed texts are captions; an amount label's text is its amount, which a
            // translation would freeze at the value it had the first time.
            if (!etiquette || etiquette->Source != TEtiquetteRapport::TSource::Texte ||
                dynamic_cast<TQRLabelMonnaie*>(etiquette) || etiquette->Texte.isEmpty())
                continue;
            auto francais = FTextesFrancais.find(etiquette);
            if (francais == FTextesFrancais.end())
                francais = FTextesFrancais.emplace(etiquette, etiquette->Texte).first;
            etiquette->Texte = KWELangue::Traduire(FContexteTraductionQR, francais->second, FLangue);
        }
    }
}
