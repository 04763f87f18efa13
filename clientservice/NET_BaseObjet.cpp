/*
 * Turns proxy calls into bridge calls and checks what comes back. A proxy gets its link through
 * Lier, directly or by way of Construire, and its calls, property accesses and event registrations
 * then go through HandleExige, which raises when there is no link. A process-wide table of weak
 * pointers lets the proxies of one remote object share a link, and the last share to go releases
 * the object. The readers check the value's tag and raise on a mismatch rather than convert.
 */
#include "clientservice/NET_BaseObjet.h"

#include "core/U_KWELog.h"

#include <QRegularExpression>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <map>
#include <mutex>
#include <utility>

namespace {
// Keys pair the bridge with the handle, since two bridges may give out the same number. The weak
// pointers keep nothing alive; the mutex guards every access to the map.
struct TTableLiensNET {
    std::mutex Verrou;
    std::map<std::pair<const IPontNET*, THandleNET>, std::weak_ptr<TLienNET>> Liens;
};

TTableLiensNET& TableLiensNET()
{
    static TTableLiensNET table;
    return table;
}
} // namespace

TLienNET::TLienNET(std::shared_ptr<IPontNET> Pont, THandleNET Handle) : FPont(std::move(Pont)), FHandle(Handle) {}

TLienNET::~TLienNET()
{
    {
        TTableLiensNET& table = TableLiensNET();
        std::lock_guard<std::mutex> verrou(table.Verrou);
        auto it = table.Liens.find({FPont.get(), FHandle});
        // This link's own entry is expired by now, as its last share is gone. A live entry under
        // the same key means Obtenir has put a new link there in the meantime, and that one must
        // stay.
        if (it != table.Liens.end() && it->second.expired())
            table.Liens.erase(it);
    }
    // A destructor must not raise: a release the bridge refuses is logged.
    try {
        // Called after the table lock is released, so a slow remote call does not block other
        // proxies.
        FPont->ObjectDestroy(FHandle);
    } catch (const std::exception& e) {
        KWELog::Ecrire(QStringLiteral("TLienNET::~TLienNET"),
                       QStringLiteral("Libération de l'objet distant %1 : %2").arg(FHandle).arg(QString::fromUtf8(e.what())));
    }
}

std::shared_ptr<TLienNET> TLienNET::Obtenir(const std::shared_ptr<IPontNET>& Pont, THandleNET Handle)
{
    TTableLiensNET& table = TableLiensNET();
    std::lock_guard<std::mutex> verrou(table.Verrou);
    // For an unknown key this inserts an empty weak pointer, whose lock() fails just like an
    // expired one, so one path covers both cases.
    auto& entree = table.Liens[{Pont.get(), Handle}];
    if (auto lien = entree.lock())
        return lien;
    auto lien = std::make_shared<TLienNET>(Pont, Handle);
    entree = lien;
    return lien;
}

int TLienNET::NombreLiensVivants()
{
    TTableLiensNET& table = TableLiensNET();
    std::lock_guard<std::mutex> verrou(table.Verrou);
    int n = 0;
    for (const auto& [cle, lien] : table.Liens)
        n += lien.expired() ? 0 : 1;
    return n;
}

TCTBaseObject::~TCTBaseObject() = default;

void TCTBaseObject::CTFireEvent(int, const TArgumentsNET&) {}

std::shared_ptr<IPontNET> TCTBaseObject::PontObjet() const
{
    // A bound proxy stays with the bridge its handle came from, even after another bridge has been
    // installed.
    return FLien ? FLien->PontPartage() : PontNETActif();
}

void TCTBaseObject::Lier(std::shared_ptr<TLienNET> Lien, bool Construit)
{
    FLien = std::move(Lien);
    FConstruit = Construit;
}

void TCTBaseObject::Construire(const QString& NomType, const TArgumentsNET& Arguments, qint32 Code)
{
    auto pont = PontNETActif();
    const THandleNET h = pont->ObjectCreate(NomType, Arguments, Code);
    if (h == 0)
        throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Objet distant non créé : ") + NomType);
    Lier(TLienNET::Obtenir(pont, h), true);
}

THandleNET TCTBaseObject::HandleExige() const
{
    if (!FLien)
        throw EPontNET(EPontNET::TGenre::Liaison,
                       QStringLiteral("Objet distant absent : ") + NomTypeNET());
    return FLien->Handle();
}

TValeurNET TCTBaseObject::AppelerNET(const QString& Methode, const TArgumentsNET& Arguments, qint32 Code) const
{
    // Must come first: it raises when FLien is empty, before the next line dereferences it.
    const THandleNET h = HandleExige();
    return FLien->Pont().MethodCall(h, Methode, Arguments, Code);
}

TValeurNET TCTBaseObject::LirePropNET(const QString& Propriete) const
{
    const THandleNET h = HandleExige();
    return FLien->Pont().GetPropValue(h, Propriete);
}

void TCTBaseObject::EcrirePropNET(const QString& Propriete, const TValeurNET& Valeur) const
{
    const THandleNET h = HandleExige();
    FLien->Pont().SetPropValue(h, Propriete, Valeur);
}

void TCTBaseObject::DefinirEvenementNET(const QString& Evenement, int Index) const
{
    const THandleNET h = HandleExige();
    FLien->Pont().SetEvent(h, Evenement, Index);
}

void LeverTypeIncompatibleNET(const QString& Attendu, const TValeurNET& Valeur, const QString& Contexte)
{
    throw EPontNET(EPontNET::TGenre::TypeIncompatible,
                   QStringLiteral("Type incompatible pour %1 : %2 attendu, %3 reçu")
                       .arg(Contexte, Attendu, NomTypeValeurNET(Valeur.Type)));
}

QString LireChaineNET(const TValeurNET& Valeur, const QString& Contexte)
{
    // The null string comes as a null reference or as a String without text; "" is a text.
    if (Valeur.Type == TTypeValeurNET::Null || (Valeur.Type == TTypeValeurNET::String && Valeur.Texte.isNull()))
        throw EPontNET(EPontNET::TGenre::ChaineNulle, QStringLiteral("Chaîne nulle reçue pour ") + Contexte);
    // Tested after the null case, so a missing text raises ChaineNulle and not a type mismatch.
    if (Valeur.Type != TTypeValeurNET::String)
        LeverTypeIncompatibleNET(QStringLiteral("String"), Valeur, Contexte);
    return Valeur.Texte;
}

bool LireBooleenNET(const TValeurNET& Valeur, const QString& Contexte)
{
    if (Valeur.Type != TTypeValeurNET::Boolean)
        LeverTypeIncompatibleNET(QStringLiteral("Boolean"), Valeur, Contexte);
    return Valeur.Booleen;
}

qint32 LireEntier32NET(const TValeurNET& Valeur, const QString& Contexte)
{
    // Entier also carries the 64-bit values, so an Integer of 2147483648 is refused here instead
    // of wrapping to a negative number in the cast.
    if (Valeur.Type != TTypeValeurNET::Integer || Valeur.Entier < std::numeric_limits<qint32>::min()
        || Valeur.Entier > std::numeric_limits<qint32>::max())
        LeverTypeIncompatibleNET(QStringLiteral("Integer"), Valeur, Contexte);
    return static_cast<qint32>(Valeur.Entier);
}

qint64 LireEntier64NET(const TValeurNET& Valeur, const QString& Contexte)
{
    if (Valeur.Type != TTypeValeurNET::Int64)
        LeverTypeIncompatibleNET(QStringLiteral("Int64"), Valeur, Contexte);
    return Valeur.Entier;
}

double LireDoubleNET(const TValeurNET& Valeur, const QString& Contexte)
{
    if (Valeur.Type != TTypeValeurNET::Double)
        LeverTypeIncompatibleNET(QStringLiteral("Double"), Valeur, Contexte);
    return Valeur.Reel;
}

namespace {
locale_t LocaleCNET()
{
    // Plain strtold follows the process locale; under one with a decimal comma, "12.5" would be
    // read as 12. The C locale is created once and kept until exit.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}
} // namespace

long double LireDecimalNET(const TValeurNET& Valeur, const QString& Contexte)
{
    // A decimal of the service: an optional sign, up to 29 digits, an optional point and up to
    // 28 decimals; anything else is no Decimal.
    static const QRegularExpression forme(QStringLiteral("^-?[0-9]{1,29}(\\.[0-9]{1,28})?$"));
    if (Valeur.Type != TTypeValeurNET::Decimal || !forme.match(Valeur.Texte).hasMatch())
        LeverTypeIncompatibleNET(QStringLiteral("Decimal"), Valeur, Contexte);
    // The pattern has let through ASCII characters only, so Latin-1 loses nothing.
    const QByteArray texte = Valeur.Texte.toLatin1();
    return strtold_l(texte.constData(), nullptr, LocaleCNET());
}

QString TexteDecimalNET(Currency Valeur)
{
    const int64_t brut = Valeur.Raw();
    // The magnitude as unsigned, so that the smallest amount has one too.
    const uint64_t m = brut < 0 ? uint64_t(0) - uint64_t(brut) : uint64_t(brut);
    // A raw amount of -125000 gives 12 and 5000, hence "-12.5000". A raw -5 gives "-0.0005": the
    // separate sign matters because the units are 0, and the padding keeps the 5 from reading as
    // ".5".
    return QStringLiteral("%1%2.%3")
        .arg(brut < 0 ? QStringLiteral("-") : QString())
        .arg(m / 10000)
        .arg(uint(m % 10000), 4, 10, QLatin1Char('0'));
}

THandleNET LireReferenceNET(const TValeurNET& Valeur, TTypeValeurNET Attendu, const QString& Contexte)
{
    // Null is accepted whatever the expected tag; LireObjetNET turns the 0 into an empty pointer.
    if (Valeur.Type == TTypeValeurNET::Null)
        return 0;
    if (Valeur.Type != Attendu || Valeur.Objet <= 0)
        LeverTypeIncompatibleNET(NomTypeValeurNET(Attendu), Valeur, Contexte);
    return Valeur.Objet;
}
