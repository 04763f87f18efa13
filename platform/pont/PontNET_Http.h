// The bridge's messages and its loopback transport.
//
// Every bridge operation is one request to the client service and one reply. Requests and replies
// are JSON objects (UTF-8); the README of the repository describes them for a client service
// written elsewhere. The same messages are what the in-process bridge hands the stand-in service,
// so that both transports share one path.
//
// TPontNETMessages turns the seven operations into requests and the replies into results: the
// events of a reply are delivered to the receiver, in order, before the operation returns or
// raises. TPontNETHttp carries the messages over HTTP (libcurl, one kept-alive connection), with a
// per-request token and a time-out per call.
#pragma once
#include "platform/pont/PontNET.h"

#include <QByteArray>
#include <mutex>

struct TRequetePontNET {
    enum class TOperation { ObjectCreate, MethodCall, GetPropValue, SetPropValue, SetEvent, ObjectDestroy, CheckVersion };
    TOperation Operation = TOperation::MethodCall;
    QString Type;            // ObjectCreate: the remote type name
    THandleNET Objet = 0;    // the object the operation works on
    QString Membre;          // method, property or event name; CheckVersion: the unit name
    TArgumentsNET Arguments; // ObjectCreate, MethodCall; SetPropValue: the value alone
    qint32 Code = 0;         // signature code (ObjectCreate, MethodCall)
    int Index = 0;           // SetEvent
    QString Version;         // CheckVersion
};

struct TReponsePontNET {
    bool Ok = true;
    TValeurNET Resultat;                  // ObjectCreate: an Objet with the new handle
    EPontNET::TGenre Genre = EPontNET::TGenre::Distante;
    QString Message;                      // when not Ok
    std::vector<TEvenementNET> Evenements;
};

QString NomOperationPontNET(TRequetePontNET::TOperation Operation);
bool OperationPontNETParNom(const QString& Nom, TRequetePontNET::TOperation& Operation);
QString NomGenrePontNET(EPontNET::TGenre Genre);

QByteArray EncoderRequetePontNET(const TRequetePontNET& Requete);
QByteArray EncoderReponsePontNET(const TReponsePontNET& Reponse);
// false and the reason when the text is not a well-formed message (unknown tag, missing member,
// value out of range of its tag...).
bool DecoderRequetePontNET(const QByteArray& Texte, TRequetePontNET& Requete, QString& Erreur);
bool DecoderReponsePontNET(const QByteArray& Texte, TReponsePontNET& Reponse, QString& Erreur);

// The parts shared by the messages: one tagged value as a JSON object and back.
class QJsonObject;
class QJsonValue;
QJsonObject ValeurNETEnJson(const TValeurNET& Valeur);
bool ValeurNETDepuisJson(const QJsonValue& Json, TValeurNET& Valeur, QString& Erreur);

// The operations over messages; the transport is Transmettre.
class TPontNETMessages : public IPontNET {
public:
    THandleNET ObjectCreate(const QString& NomType, const TArgumentsNET& Arguments, qint32 Code) override;
    TValeurNET MethodCall(THandleNET Objet, const QString& Methode, const TArgumentsNET& Arguments,
                          qint32 Code) override;
    TValeurNET GetPropValue(THandleNET Objet, const QString& Propriete) override;
    void SetPropValue(THandleNET Objet, const QString& Propriete, const TValeurNET& Valeur) override;
    void SetEvent(THandleNET Objet, const QString& Evenement, int Index) override;
    void ObjectDestroy(THandleNET Objet) override;
    void CheckVersion(const QString& Unite, const QString& Version) override;
    void DefinirReceveurEvenements(std::function<void(const TEvenementNET&)> Receveur) override;

protected:
    // Sends the request and gives the reply; a link failure or time-out raises EPontNET.
    virtual TReponsePontNET Transmettre(const TRequetePontNET& Requete) = 0;

private:
    TValeurNET Executer(const TRequetePontNET& Requete);
    std::function<void(const TEvenementNET&)> FReceveur;
};

// Where the client service answers, as its endpoint file gives it ("name=value" lines,
// Windows-1252): `Adresse` (the URL), `Jeton` (the token every request carries) and `Delai` (the
// time-out of one call in milliseconds; 30000 when absent).
struct TPointAccesOxaClient {
    QString Adresse;
    QString Jeton;
    int DelaiMs = 30000;
};
// false when the file cannot be read or gives no address.
bool LirePointAccesOxaClient(const QString& Fichier, TPointAccesOxaClient& Point);

// Every call to an address that AdresseRefuseePontNET refuses raises the link failure and sends
// nothing.
class TPontNETHttp : public TPontNETMessages {
public:
    explicit TPontNETHttp(const TPointAccesOxaClient& Point);
    ~TPontNETHttp() override;
    TPontNETHttp(const TPontNETHttp&) = delete;
    TPontNETHttp& operator=(const TPontNETHttp&) = delete;
    void DefinirDelai(int DelaiMs);
    int Delai() const;

protected:
    TReponsePontNET Transmettre(const TRequetePontNET& Requete) override;

private:
    TPointAccesOxaClient FPoint;
    void* FCurl = nullptr;
    mutable std::mutex FVerrou;
};

// The bridge of the declared endpoint file; when none is declared (empty name) or the file gives
// no address, a bridge whose every operation raises the "(sandbox)" link failure.
std::shared_ptr<IPontNET> CreerPontNETPointAcces(const QString& FichierPointAcces);

// Why the bridge will not send to this address (empty when it will): plain HTTP is for the
// loopback interface only (localhost, 127.0.0.0/8, ::1); elsewhere the service is reached over
// HTTPS, so that neither the token nor the arguments travel in the clear.
QString AdresseRefuseePontNET(const QString& Adresse);

// The link failure's message, with the "(sandbox)" mark.
QString MessageLiaisonPontNET(const QString& Detail);
