// A recording bridge for the proxy tests: every operation goes to a journal in order, remote
// objects live in a table of handles, answers come from a queue (null when it is empty), and
// events queued by a test are delivered during the next method call, before it returns.
#pragma once
#include "platform/pont/PontNET.h"

#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <vector>

struct TAppelEnregistreNET {
    QString Operation; // ObjectCreate, MethodCall, GetPropValue, SetPropValue, SetEvent, ObjectDestroy, CheckVersion
    THandleNET Objet = 0;
    QString Membre;    // type name, method, property, event or unit name
    qint32 Code = 0;   // signature code; the index for SetEvent
    TArgumentsNET Arguments;
};

class TPontEnregistreurNET : public IPontNET {
public:
    std::vector<TAppelEnregistreNET> Journal;
    std::map<THandleNET, QString> Objets; // living remote objects: handle -> type name
    int DestructionsInconnues = 0;        // releases of a handle that is not (or no more) alive
    std::deque<TValeurNET> Reponses;      // answers of MethodCall and GetPropValue, in order
    QString Version = QStringLiteral("2.0.31");
    std::vector<TEvenementNET> EvenementsAEmettre; // delivered during the next MethodCall
    bool RefuserDestruction = false;      // ObjectDestroy raises (and keeps the object)

    // A remote object made by the service (as a call result would hand it out).
    THandleNET NouvelObjet(const QString& Type);
    // A result that refers to a new remote object of that tag.
    TValeurNET NouvelleReference(TTypeValeurNET Tag = TTypeValeurNET::Objet);
    // The journal's entries of one operation.
    std::vector<TAppelEnregistreNET> Appels(const QString& Operation) const;
    int NombreDestructions(THandleNET Objet) const;

    THandleNET ObjectCreate(const QString& NomType, const TArgumentsNET& Arguments, qint32 Code) override;
    TValeurNET MethodCall(THandleNET Objet, const QString& Methode, const TArgumentsNET& Arguments, qint32 Code) override;
    TValeurNET GetPropValue(THandleNET Objet, const QString& Propriete) override;
    void SetPropValue(THandleNET Objet, const QString& Propriete, const TValeurNET& Valeur) override;
    void SetEvent(THandleNET Objet, const QString& Evenement, int Index) override;
    void ObjectDestroy(THandleNET Objet) override;
    void CheckVersion(const QString& Unite, const QString& Version) override;
    void DefinirReceveurEvenements(std::function<void(const TEvenementNET&)> Receveur) override;

private:
    TValeurNET ReponseSuivante();
    THandleNET FProchainHandle = 1;
    std::function<void(const TEvenementNET&)> FReceveur;
};

void PrintTo(const TValeurNET& Valeur, std::ostream* os);
