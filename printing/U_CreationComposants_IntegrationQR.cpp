#include "printing/U_CreationComposants_IntegrationQR.h"

#include "platform/report/Rapport.h"
#include "platform/rtl/Format.h"

#include <QWidget>

namespace {
std::map<QString, TListeIntegrationQR::TFabrique>& Classes()
{
    static std::map<QString, TListeIntegrationQR::TFabrique> classes;
    return classes;
}
}

TIntegrationQR::TIntegrationQR(const QString& Lib, bool IntegrerListe) : FLibelle(Lib)
{
    if (IntegrerListe)
        ListeIntegrationQR().Ajouter(std::unique_ptr<TIntegrationQR>(this));
}

TIntegrationQR::~TIntegrationQR() = default;

void TIntegrationQR::Liberer()
{
    CreerFiches.clear();
}

void TIntegrationQR::Executer()
{
    if (TRapport* rapport = QuickRep())
        rapport->Prepare();
}

void TIntegrationQR::AdopterFiche(std::unique_ptr<QWidget> Fiche)
{
    CreerFiches.push_back(std::move(Fiche));
}

void TListeIntegrationQR::Ajouter(std::unique_ptr<TIntegrationQR> IntegrationQR)
{
    FObjets.push_back(std::move(IntegrationQR));
}

TIntegrationQR* TListeIntegrationQR::LIQR(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format(QStringLiteral("Index de liste hors limites (%d)"), {Index}));
    return FObjets[size_t(Index)].get();
}

TIntegrationQR* TListeIntegrationQR::TrouverIQR(const QString& NomClasse) const
{
    const QString cherche = NomClasse.toUpper();
    for (const auto& o : FObjets)
        if (o->ClassName().toUpper() == cherche)
            return o.get();
    return nullptr;
}

QString TListeIntegrationQR::LibelleIQR(const QString& NomClasse) const
{
    const TIntegrationQR* o = TrouverIQR(NomClasse);
    return o ? o->Libelle() : QString();
}

void TListeIntegrationQR::EnregistrerClasse(const QString& NomClasse, TFabrique Fabrique)
{
    Classes()[NomClasse.toUpper()] = std::move(Fabrique);
}

std::unique_ptr<TIntegrationQR> TListeIntegrationQR::CreerClasse(const QString& NomClasse)
{
    const auto it = Classes().find(NomClasse.toUpper());
    if (it == Classes().end() || !it->second)
        return nullptr;
    return it->second();
}

TListeIntegrationQR& ListeIntegrationQR()
{
    static TListeIntegrationQR liste;
    return liste;
}

TResolutionIQR ResoudreIntegrationQR(const QString& FichierSource)
{
    const QString nom = FichierSource.mid(1, 255);
    const int barre = nom.indexOf(QLatin1Char('|'));
    const QString classe = barre < 0 ? nom : nom.left(barre);
    const QString param = barre < 0 ? QString() : nom.mid(barre + 1);
    TResolutionIQR r;
    r.Objet = ListeIntegrationQR().TrouverIQR(classe);
    if (!r.Objet) {
        r.Cree = TListeIntegrationQR::CreerClasse(classe);
        if (!r.Cree)
            throw EClassNotFound(Format(QStringLiteral("TImpressionCDE.IQR : Classe non trouvée \"%s\" !"),
                                        {classe}));
        r.Objet = r.Cree.get();
    }
    r.Objet->Param = param;
    return r;
}
