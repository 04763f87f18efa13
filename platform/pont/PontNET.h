// Stands for the .NET bridge through which the program reaches the firm's client service (a .NET
// component hosted in the process on Windows). Here the client service is a program of its own,
// or a library linked in for tests; the bridge is this seam: the six operations the proxies call,
// values that carry their type tag, and an object table of remote references.
//
// A remote object is known by a handle (a positive number, 0 is the null reference). Calls are
// synchronous; events the service raises while it runs a call are delivered, in order, before the
// call returns. Failures raise EPontNET with the service's message.
#pragma once
#include "platform/rtl/Exception.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// The type tags that cross the bridge. A product code is its own tag (it travels as a 32-bit
// ordinal but is never an Integer); an object reference carries the remote handle.
enum class TTypeValeurNET {
    Null,
    String,
    Boolean,
    Integer,
    Int64,
    Double,
    Decimal,
    CodeProduit,
    Objet,
    StringArray,
    Int64Array,
};

QString NomTypeValeurNET(TTypeValeurNET Type);

using THandleNET = qint64;

// One tagged value. Decimal travels as its exact text ("-12.3400"); Objet, StringArray and
// Int64Array carry the handle of the remote object (0: null reference).
struct TValeurNET {
    TTypeValeurNET Type = TTypeValeurNET::Null;
    QString Texte;          // String, Decimal
    bool Booleen = false;   // Boolean
    qint64 Entier = 0;      // Integer, Int64, CodeProduit
    double Reel = 0;        // Double
    THandleNET Objet = 0;   // Objet, StringArray, Int64Array

    static TValeurNET Nulle() { return {}; }
    static TValeurNET Chaine(const QString& Valeur);
    static TValeurNET Booleen_(bool Valeur);
    static TValeurNET Entier32(qint32 Valeur);
    static TValeurNET Entier64(qint64 Valeur);
    static TValeurNET Double(double Valeur);
    static TValeurNET Decimal(const QString& Valeur);
    static TValeurNET CodeProduit(qint32 Ordinal);
    static TValeurNET Reference(THandleNET Handle, TTypeValeurNET Type = TTypeValeurNET::Objet);

    friend bool operator==(const TValeurNET&, const TValeurNET&) = default;
};

using TArgumentsNET = std::vector<TValeurNET>;

// A remote event raised during a call: the object it was registered on, its index and arguments.
struct TEvenementNET {
    THandleNET Objet = 0;
    int Index = 0;
    TArgumentsNET Arguments;
};

// The bridge's failures: a remote failure (its messages), a null string where text was declared
// ("null-string" error), a value of another tag than declared (type mismatch), a link that cannot
// be made or was lost (its message carries "(sandbox)"), a call that ran past its time-out.
class EPontNET : public Exception {
public:
    enum class TGenre { Distante, ChaineNulle, TypeIncompatible, Liaison, DelaiDepasse, Version };
    EPontNET(TGenre Genre, const QString& Message) : Exception(Message), FGenre(Genre) {}
    TGenre Genre() const { return FGenre; }

private:
    TGenre FGenre;
};

// The six operations and the version check, as a transport carries them to the service.
class IPontNET {
public:
    virtual ~IPontNET() = default;
    // Makes a remote object of the given type ("KWEOxaClientCOM.Connexion.KWEConnexion") with a
    // constructor of that signature code (0 and no arguments for Create()).
    virtual THandleNET ObjectCreate(const QString& NomType, const TArgumentsNET& Arguments, qint32 Code) = 0;
    virtual TValeurNET MethodCall(THandleNET Objet, const QString& Methode, const TArgumentsNET& Arguments,
                                  qint32 Code) = 0;
    virtual TValeurNET GetPropValue(THandleNET Objet, const QString& Propriete) = 0;
    virtual void SetPropValue(THandleNET Objet, const QString& Propriete, const TValeurNET& Valeur) = 0;
    virtual void SetEvent(THandleNET Objet, const QString& Evenement, int Index) = 0;
    virtual void ObjectDestroy(THandleNET Objet) = 0;
    // Raises EPontNET(Version) when the other side is not of that generator version.
    virtual void CheckVersion(const QString& Unite, const QString& Version) = 0;
    // Where events raised during a call are delivered (before the call returns).
    virtual void DefinirReceveurEvenements(std::function<void(const TEvenementNET&)> Receveur) = 0;
};

// The bridge the proxies use (none until the start-up registration installs one; tests install
// their own). Returns the previous one.
std::shared_ptr<IPontNET> DefinirPontNET(std::shared_ptr<IPontNET> Pont);
std::shared_ptr<IPontNET> PontNET();
