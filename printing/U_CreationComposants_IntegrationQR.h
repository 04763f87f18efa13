// The registry of listing reports that the report engine prints as states named "*" + class
// name (optionally "|" + a parameter): an integration object creates the report and prepares it.
// Objects register themselves in ListeIntegrationQR, or their class is registered by name (the
// class library's class registry) and an object is created for one use.
#pragma once
#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TRapport;
class QWidget;

KWE_DECLARE_EXCEPTION(EClassNotFound, Exception)

class TIntegrationQR : public TObject {
public:
    // IntegrerListe: the object appends itself to ListeIntegrationQR, which then owns it (such an
    // object is made with new and never deleted by its creator).
    TIntegrationQR(const QString& Lib, bool IntegrerListe);
    ~TIntegrationQR() override;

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
    QString FLibelle;
    std::vector<std::unique_ptr<QWidget>> CreerFiches;
};

class TListeIntegrationQR {
public:
    using TFabrique = std::function<std::unique_ptr<TIntegrationQR>()>;

    void Ajouter(std::unique_ptr<TIntegrationQR> IntegrationQR);
    int Count() const { return int(FObjets.size()); }
    // Zero-based.
    TIntegrationQR* LIQR(int Index) const;
    // The first registered object whose class name matches, ignoring case; nullptr when none.
    TIntegrationQR* TrouverIQR(const QString& NomClasse) const;
    QString LibelleIQR(const QString& NomClasse) const;
    void Vider() { FObjets.clear(); }

    // The class registry: a creator registered under its class name.
    static void EnregistrerClasse(const QString& NomClasse, TFabrique Fabrique);
    // A new object of that class (empty label, not registered); nullptr when the class is unknown.
    static std::unique_ptr<TIntegrationQR> CreerClasse(const QString& NomClasse);

private:
    std::vector<std::unique_ptr<TIntegrationQR>> FObjets;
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
