// Results of the client service as the proxies read them: each reader of a declared type either
// gives a value of that type or raises the bridge's error (null string, type mismatch); an object
// reference makes a proxy that releases its remote object once.
#include "clientservice/NET_KWEOxaClientCOM.h"
#include "fuzz/FuzzSupport.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// A bridge that only counts releases.
class TPontLiberationsFuzz : public IPontNET {
public:
    int Liberations = 0;
    THandleNET ObjectCreate(const QString&, const TArgumentsNET&, qint32) override { return 0; }
    TValeurNET MethodCall(THandleNET, const QString&, const TArgumentsNET&, qint32) override { return {}; }
    TValeurNET GetPropValue(THandleNET, const QString&) override { return {}; }
    void SetPropValue(THandleNET, const QString&, const TValeurNET&) override {}
    void SetEvent(THandleNET, const QString&, int) override {}
    void ObjectDestroy(THandleNET) override { ++Liberations; }
    void CheckVersion(const QString&, const QString&) override {}
    void DefinirReceveurEvenements(std::function<void(const TEvenementNET&)>) override {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    TValeurNET v;
    v.Type = static_cast<TTypeValeurNET>(data[0] % (int(TTypeValeurNET::Int64Array) + 1));
    qint64 entier = 0;
    std::memcpy(&entier, data + 1, sizeof entier);
    v.Entier = entier;
    v.Objet = entier;
    std::memcpy(&v.Reel, data + 1, sizeof v.Reel);
    v.Booleen = data[1] & 1;
    v.Texte = kwefuzz::Texte(data + 9, size - 9);
    const QString contexte = QStringLiteral("Fuzz.resultat");

    auto essayer = [](auto&& lecture) {
        try {
            lecture();
        } catch (const EPontNET& e) {
            if (e.Genre() != EPontNET::TGenre::ChaineNulle && e.Genre() != EPontNET::TGenre::TypeIncompatible)
                std::abort();
        }
    };
    essayer([&] {
        if (LireChaineNET(v, contexte) != v.Texte || v.Type != TTypeValeurNET::String)
            std::abort();
    });
    essayer([&] { (void)LireBooleenNET(v, contexte); });
    essayer([&] { (void)LireEntier32NET(v, contexte); });
    essayer([&] { (void)LireEntier64NET(v, contexte); });
    essayer([&] { (void)LireDoubleNET(v, contexte); });
    essayer([&] {
        const long double d = LireDecimalNET(v, contexte);
        if (!std::isfinite(d) || v.Type != TTypeValeurNET::Decimal)
            std::abort();
    });
    auto pont = std::make_shared<TPontLiberationsFuzz>();
    for (TTypeValeurNET attendu : {TTypeValeurNET::Objet, TTypeValeurNET::StringArray, TTypeValeurNET::Int64Array}) {
        essayer([&] {
            const THandleNET h = LireReferenceNET(v, attendu, contexte);
            if ((h == 0) != (v.Type == TTypeValeurNET::Null) || h < 0)
                std::abort();
        });
    }
    const int avant = pont->Liberations;
    essayer([&] {
        auto premier = LireObjetNET<StringArray>(pont, v, contexte);
        auto second = LireObjetNET<StringArray>(pont, v, contexte);
        if (premier && (!second || premier->Handle() != second->Handle()))
            std::abort();
    });
    // One release per remote object received, however often it was received.
    if (pont->Liberations - avant != (v.Type == TTypeValeurNET::StringArray && v.Objet > 0 ? 1 : 0))
        std::abort();
    if (TLienNET::NombreLiensVivants() != 0)
        std::abort();
    return 0;
}
