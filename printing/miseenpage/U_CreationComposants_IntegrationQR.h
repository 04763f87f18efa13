// The registry of listing reports that the report engine prints as states named "*" + class
// name (optionally "|" + a parameter): an integration object creates the report and prepares it.
// Objects register themselves in ListeIntegrationQR, or their class is registered by name (the
// class library's class registry) and an object is created for one use. The engine keeps, with
// the integration object of its state, the page list of the prepared pages and their title.
#pragma once
#include "platform/report/PagesEnregistrees.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TRapport;
class QWidget;
class TListeIntegrationQR;

KWE_DECLARE_EXCEPTION(EClassNotFound, Exception)

class TIntegrationQR : public TObject {
public:
    // IntegrerListe: the object is listed in ListeIntegrationQR for as long as it lives. Its
    // creator stays its only owner (a local object, a unique_ptr...), unless it hands it to the
    // list with ListeIntegrationQR().Ajouter, which then frees it with itself.
    TIntegrationQR(const QString& Lib, bool IntegrerListe);
    // Leaves the list when it is listed there.
    ~TIntegrationQR() override;
    TIntegrationQR(const TIntegrationQR&) = delete;
    TIntegrationQR& operator=(const TIntegrationQR&) = delete;

    const QString& Libelle() const { return FLibelle; }
    QString Param;
    // The class name the object is found by (compared without letter case).
    virtual QString ClassName() const = 0;
    // The report, created by the integration object.
    virtual TRapport* QuickRep() = 0;
    virtual void Preparer() = 0;
    // Frees every form the report created (those handed to AdopterFiche).
    virtual void Liberer();
    // Lays the report out (its pages are recorded).
    void Executer();

protected:
    // A form the report created; freed by Liberer or with the object.
    void AdopterFiche(std::unique_ptr<QWidget> Fiche);

private:
    friend class TListeIntegrationQR;
    QString FLibelle;
    std::vector<std::unique_ptr<QWidget>> CreerFiches;
    bool FListe = false;   // listed in ListeIntegrationQR
};

class TListeIntegrationQR {
public:
    using TFabrique = std::function<std::unique_ptr<TIntegrationQR>()>;

    TListeIntegrationQR() = default;
    // Frees the objects it owns.
    ~TListeIntegrationQR();
    TListeIntegrationQR(const TListeIntegrationQR&) = delete;
    TListeIntegrationQR& operator=(const TListeIntegrationQR&) = delete;

    // Hands an object to the list, which frees it with itself or with Vider. An object that its
    // constructor listed already keeps its place (it is not listed twice).
    void Ajouter(std::unique_ptr<TIntegrationQR> IntegrationQR);
    int Count() const { return int(FObjets.size()); }
    // Zero-based.
    TIntegrationQR* LIQR(int Index) const;
    // The first listed object whose class name matches, ignoring case; nullptr when none.
    TIntegrationQR* TrouverIQR(const QString& NomClasse) const;
    QString LibelleIQR(const QString& NomClasse) const;
    // Empties the list and frees the objects it owns (the others stay with their owners).
    void Vider();

    // The class registry: a creator registered under its class name.
    static void EnregistrerClasse(const QString& NomClasse, TFabrique Fabrique);
    // A new object of that class (empty label, not registered); nullptr when the class is unknown.
    static std::unique_ptr<TIntegrationQR> CreerClasse(const QString& NomClasse);

private:
    friend class TIntegrationQR;
    // Lists an object its creator keeps (registering constructor); Retirer when it is destroyed.
    void Inscrire(TIntegrationQR* IntegrationQR);
    void Retirer(TIntegrationQR* IntegrationQR);

    struct TEntree {
        TIntegrationQR* Objet;
        std::unique_ptr<TIntegrationQR> Possede;   // set when the list owns the object
    };
    std::vector<TEntree> FObjets;
};

TListeIntegrationQR& ListeIntegrationQR();

// The integration object of a state name "*Class|Param" (FichierSource from its second character,
// at most 255): the registered object, else a new one of the registered class, which the caller
// then owns (Cree). Its Param receives the text after "|". EClassNotFound when neither exists.
struct TResolutionIQR {
    TIntegrationQR* Objet = nullptr;
    std::unique_ptr<TIntegrationQR> Cree;
};
TResolutionIQR ResoudreIntegrationQR(const QString& FichierSource);

// The prepared pages of a listing report as the report engine keeps them, and their title.
class TQRPageListCDE {
public:
    TQRPageListCDE() = default;
    QString ReportTitle;
    // The pages (layout of the first page added, texts of each page for the text export).
    const TPagesEnregistrees& Pages() const { return FPages; }
    int PageCount() const { return FPages.NombrePages(); }
    // Appends the pages of a prepared report.
    void AjouterPages(const TPagesEnregistrees& Pages);
    void Vider();

private:
    TPagesEnregistrees FPages;
};

// What the report engine holds for a listing state: its integration object, looked up once and
// kept for the engine's life (a later load reuses it with the parameter of the first name), and
// the page list created together with it.
class TEtatIntegrationQR {
public:
    TEtatIntegrationQR() = default;
    ~TEtatIntegrationQR();
    TEtatIntegrationQR(const TEtatIntegrationQR&) = delete;
    TEtatIntegrationQR& operator=(const TEtatIntegrationQR&) = delete;

    // The integration object of the state: looked up (ResoudreIntegrationQR) at the first call,
    // the same object afterwards whatever the name; EClassNotFound when the class is unknown.
    // An object created for the state belongs to this holder.
    TIntegrationQR* IQR(const QString& FichierSource);
    // Nullptr until IQR found an object.
    TQRPageListCDE* PageList() const { return FPageList.get(); }
    // Loads the state: Preparer, Executer, then the report's orientation, title and pages into
    // the page list, then Liberer (also when a step fails). Each load starts from an empty page
    // list, so that loading again never prints the pages twice and the count agrees with EtatVide.
    void Charger(const QString& FichierSource);
    // Orientation of the report at the last load.
    bool Paysage() const { return FPaysage; }
    // True when the last load gave the report no page.
    bool EtatVide() const;

private:
    TIntegrationQR* FObjet = nullptr;
    std::unique_ptr<TIntegrationQR> FCree;
    std::unique_ptr<TQRPageListCDE> FPageList;
    bool FPaysage = false;
    int FPagesRapport = 0;
};
