// The fixture bases with the document-management records' tables (AjouterFichesGed), a firm and
// possibly a dossier open, a driver on them, and the reading of an action's elements.
#pragma once
#include "clientservice/ged/U_Gedorim.h"
#include "common/U_ListeAppli.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/BasesCommunes_Descriptions.h"

#include <optional>
#include <utility>
#include <vector>

namespace ged {

using TListeChampsGed = std::vector<std::pair<QString, QString>>;

// Name and value of every element of a list, in order.
inline TListeChampsGed ChampsFicheGed(const TListeBalise& Liste)
{
    TListeChampsGed r;
    for (int i = 0; i < Liste.Count(); ++i)
        r.emplace_back(Liste.Items(i).Nom(), Liste.Items(i).Valeur());
    return r;
}

// The value of one element; nullopt when the list lacks it.
inline std::optional<QString> ValeurFicheGed(const TListeBalise& Liste, const QString& Nom)
{
    for (int i = 0; i < Liste.Count(); ++i)
        if (Liste.Items(i).Nom() == Nom)
            return Liste.Items(i).Valeur();
    return std::nullopt;
}

// The bases, the applications running, firm Cabinet open and dossier Dossier with it (none when
// empty), and a driver on them.
class TBancFichesGed {
public:
    explicit TBancFichesGed(const QString& Dossier, TAppli Applis = {aCompta, aPaie},
                            const QString& AnneeOga = QStringLiteral("2019"), const QString& Cabinet = QStringLiteral("01"))
        : FBases(kwebases::TMoteurBase::Jet, std::nullopt, Descriptions(AnneeOga).Commun,
                 Descriptions(AnneeOga).ComptaDossier, Descriptions(AnneeOga).ComptaCabinet)
    {
        DefinirApplisEnCours(Applis);
        if (Dossier.isEmpty())
            DataModuleBDDCommun()->InitialiserCabinet(Cabinet);
        else
            kwebases::TBasesCommunesOuvertes::OuvrirDossier(Cabinet, Dossier);
        Ged.CodeCabinet = Cabinet;
        Ged.CodeDossier = Dossier;
        Ged.CodeJointForce = true;
        Ged.CodeSocieteOxa = QStringLiteral("SOC1");
    }
    TGedorim Ged;

private:
    struct TDescriptionsFichesGed {
        kwebases::TDescriptionBase Commun, ComptaCabinet, ComptaDossier;
    };
    static TDescriptionsFichesGed Descriptions(const QString& AnneeOga)
    {
        TDescriptionsFichesGed d{kwebases::DescriptionCommun(), kwebases::DescriptionComptaCabinet(),
                                 kwebases::DescriptionComptaDossier()};
        kwebases::AjouterFichesGed(d.Commun, d.ComptaCabinet, d.ComptaDossier);
        for (kwebases::TLigneBase& l : d.ComptaDossier.Lignes)
            for (auto& [nom, valeur] : l.Valeurs)
                if (nom == QLatin1String("PAR_ID_OGA_ANNEE"))
                    valeur = AnneeOga;
        return d;
    }
    kwebases::TBasesCommunesOuvertes FBases;
};

} // namespace ged
