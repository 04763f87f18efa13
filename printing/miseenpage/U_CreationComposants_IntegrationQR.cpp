/*
 * Links listing reports to the print engine through objects found by class name. A state name is
 * split into class and parameter, then resolved to a listed object or, failing that, to a new one
 * made by a registered factory. TEtatIntegrationQR keeps that object, has it prepare and lay out
 * its report, and copies the recorded pages into its own page list before the report's forms are
 * freed. The list mixes objects it owns with objects it merely refers to, and FListe in each
 * object tells its destructor whether it must leave the list.
 */
#include "printing/miseenpage/U_CreationComposants_IntegrationQR.h"

#include "platform/report/Rapport.h"
#include "platform/rtl/Format.h"

#include <QWidget>

namespace {
// A static inside a function exists from its first use, so classes can be registered during
// start-up whatever the order of the source files. Keys are in upper case.
std::map<QString, TListeIntegrationQR::TFabrique>& Classes()
{
    static std::map<QString, TListeIntegrationQR::TFabrique> classes;
    return classes;
}
}

// Inscrire may store the address only: ClassName is still pure virtual while this constructor
// runs.
TIntegrationQR::TIntegrationQR(const QString& Lib, bool IntegrerListe) : FLibelle(Lib)
{
    if (IntegrerListe)
        ListeIntegrationQR().Inscrire(this);
}

TIntegrationQR::~TIntegrationQR()
{
    // Only a listed object asks the list: the list outlives every object listed in it.
    if (FListe)
        ListeIntegrationQR().Retirer(this);
}

void TIntegrationQR::Liberer()
{
    CreerFiches.clear();
}

// Does nothing when the object has no report.
void TIntegrationQR::Executer()
{
    if (TRapport* rapport = QuickRep())
        rapport->Prepare();
}

void TIntegrationQR::AdopterFiche(std::unique_ptr<QWidget> Fiche)
{
    CreerFiches.push_back(std::move(Fiche));
}

TListeIntegrationQR::~TListeIntegrationQR()
{
    Vider();
}

void TListeIntegrationQR::Inscrire(TIntegrationQR* IntegrationQR)
{
    if (!IntegrationQR || IntegrationQR->FListe)
        return;
    FObjets.push_back({IntegrationQR, nullptr});
    IntegrationQR->FListe = true;
}

// An object that listed itself is found by its address and its entry takes over ownership. A
// second entry would leave a dangling pointer once the object is freed.
void TListeIntegrationQR::Ajouter(std::unique_ptr<TIntegrationQR> IntegrationQR)
{
    if (!IntegrationQR)
        return;
    TIntegrationQR* objet = IntegrationQR.get();
    for (TEntree& e : FObjets) {
        if (e.Objet == objet) {
            e.Possede = std::move(IntegrationQR);
            return;
        }
    }
    objet->FListe = true;
    FObjets.push_back({objet, std::move(IntegrationQR)});
}

void TListeIntegrationQR::Retirer(TIntegrationQR* IntegrationQR)
{
    for (auto it = FObjets.begin(); it != FObjets.end(); ++it) {
        if (it->Objet == IntegrationQR) {
            // An owned object being destroyed here is already out of its unique_ptr's hands.
            (void)it->Possede.release();
            FObjets.erase(it);
            break;
        }
    }
    IntegrationQR->FListe = false;
}

void TListeIntegrationQR::Vider()
{
    // Out of the list first: the objects' destructors then find nothing to remove.
    std::vector<TEntree> objets = std::move(FObjets);
    FObjets.clear();
    // Owned objects die at the clear below without calling Retirer. The others live on and no
    // longer touch the list when they are destroyed.
    for (TEntree& e : objets)
        e.Objet->FListe = false;
    objets.clear();
}

TIntegrationQR* TListeIntegrationQR::LIQR(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format(QStringLiteral("Index de liste hors limites (%d)"), {Index}));
    return FObjets[size_t(Index)].Objet;
}

TIntegrationQR* TListeIntegrationQR::TrouverIQR(const QString& NomClasse) const
{
    const QString cherche = NomClasse.toUpper();
    for (const auto& o : FObjets)
        if (o.Objet->ClassName().toUpper() == cherche)
            return o.Objet;
    return nullptr;
}

QString TListeIntegrationQR::LibelleIQR(const QString& NomClasse) const
{
    const TIntegrationQR* o = TrouverIQR(NomClasse);
    return o ? o->Libelle() : QString();
}

// Registering the same name again, in whatever letter case, replaces the earlier factory.
void TListeIntegrationQR::EnregistrerClasse(const QString& NomClasse, TFabrique Fabrique)
{
    Classes()[NomClasse.toUpper()] = std::move(Fabrique);
}

std::unique_ptr<TIntegrationQR> TListeIntegrationQR::CreerClasse(const QString& NomClasse)
{
    const auto it = Classes().find(NomClasse.toUpper());
    // An empty factory counts as an unknown class, since calling it would throw another exception.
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
    // Drops the first character, then splits at the first bar: "*LISTE|12" gives class "LISTE" and
    // parameter "12", and "*A|b|c" gives parameter "b|c".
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
    // Also set without a bar, to empty text, so a listed object does not keep the parameter of an
    // earlier use.
    r.Objet->Param = param;
    return r;
}

// ---- The engine's side ----

void TQRPageListCDE::AjouterPages(const TPagesEnregistrees& Pages)
{
    if (FPages.Pages.empty())
        FPages.Mise = Pages.Mise;
    FPages.Titre = ReportTitle;
    FPages.Pages.insert(FPages.Pages.end(), Pages.Pages.begin(), Pages.Pages.end());
    // Texts page for page, also for pages recorded without them.
    FPages.Textes.resize(FPages.Pages.size() - Pages.Pages.size());
    // The resize above brings the texts to the number of pages held before. With 2 old pages
    // without texts and 3 new ones with a single text, it pads to 2 and this loop adds 3, so text
    // k still belongs to page k.
    for (size_t i = 0; i < Pages.Pages.size(); ++i)
        FPages.Textes.push_back(i < Pages.Textes.size() ? Pages.Textes[i] : std::vector<TTexteEnregistre>());
}

void TQRPageListCDE::Vider()
{
    FPages = TPagesEnregistrees();
    FPages.Titre = ReportTitle;
}

TEtatIntegrationQR::~TEtatIntegrationQR() = default;

TIntegrationQR* TEtatIntegrationQR::IQR(const QString& FichierSource)
{
    if (FObjet)
        return FObjet;
    // If this throws, nothing has been stored and the next call looks the name up again.
    TResolutionIQR r = ResoudreIntegrationQR(FichierSource);
    FCree = std::move(r.Cree);
    FObjet = r.Objet;
    FPageList = std::make_unique<TQRPageListCDE>();
    return FObjet;
}

void TEtatIntegrationQR::Charger(const QString& FichierSource)
{
    TIntegrationQR* iqr = IQR(FichierSource);
    // The forms the report created are freed whatever happens.
    struct TLiberation {
        TIntegrationQR* Objet;
        ~TLiberation() { Objet->Liberer(); }
    } liberation{iqr};
    iqr->Preparer();
    iqr->Executer();
    // Emptied after Executer, so if preparing fails the pages of the previous load are still
    // there.
    FPageList->Vider();
    FPagesRapport = 0;
    const TRapport* rapport = iqr->QuickRep();
    // Without a report the state counts as empty, and the orientation of the previous load is
    // kept.
    if (!rapport)
        return;
    FPaysage = rapport->Paysage;
    FPageList->ReportTitle = rapport->Titre;
    FPagesRapport = rapport->Pages().NombrePages();
    FPageList->AjouterPages(rapport->Pages());
}

bool TEtatIntegrationQR::EtatVide() const
{
    return FPagesRapport == 0;
}
