// Registry access (see U_KWERegistre.h).
#include "core/U_KWERegistre.h"

#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"

#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

#include <QCoreApplication>
#include <QThread>

namespace {

const QString TexteVrai = QStringLiteral("TRUE");
const QString TexteFaux = QStringLiteral("FALSE");

bool TexteEstVrai(const QString& texte)
{
    const QString maj = texte.toUpper();
    return maj == TexteVrai || maj == QLatin1String("VRAI") || texte == QLatin1String("1");
}

}  // namespace

void SignalerRegistreEndommage(const QString& Fichier, const QString& Cause, const QString& CopieGardee)
{
    const QString message =
        CopieGardee.isEmpty()
            ? QStringLiteral("Le fichier des réglages \"%1\" est endommagé (%2) : ses réglages sont ignorés, et il sera mis de "
                             "côté avant le premier réglage enregistré.")
                  .arg(Fichier, Cause)
            : QStringLiteral("Le fichier des réglages \"%1\" était endommagé (%2) : il a été mis de côté sous \"%3\", et les "
                             "réglages repartent de zéro.")
                  .arg(Fichier, Cause, CopieGardee);
    const bool principal = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (principal && CrochetsDemarrage().AfficherAvertissement)
        CrochetsDemarrage().AfficherAvertissement(message);
    else
        KWELog::Signaler(message);
}

// ---- KWERegistre ----

QString KWERegistre::Lire(HKEY cleGlobale, const QString& cleLocale, const QString& entree)
{
    TRegistry reg(cleGlobale);
    if (!reg.OpenKeyReadOnly(cleLocale))
        return QString();
    return reg.ReadString(entree);
}

void KWERegistre::Ecrire(HKEY cleGlobale, const QString& cleLocale, const QString& entree,
                         const QString& valeur)
{
    TRegistry reg(cleGlobale);
    if (!reg.OpenKey(cleLocale, true))
        throw ERegistryException(QStringLiteral("Echec de la création de la clé %1").arg(cleLocale));
    reg.WriteString(entree, valeur);
}

// ---- Typed values ----

QString TValRegString::AsString() const
{
    return FValeur;
}

int32_t TValRegString::AsInteger() const
{
    int v = 0;
    if (!TryStrToInt(FValeur, v))
        throw EGestionRegistre(
            QStringLiteral("La clé de registre \"%1\" n'est pas une valeur entière correcte !").arg(Nom()));
    return v;
}

bool TValRegString::AsBoolean() const
{
    return TexteEstVrai(FValeur);
}

void TValRegString::SetAsString(const QString& valeur)
{
    FValeur = valeur;
}

void TValRegString::SetAsInteger(int32_t valeur)
{
    FValeur = QString::number(valeur);
}

void TValRegString::SetAsBoolean(bool valeur)
{
    FValeur = valeur ? TexteVrai : TexteFaux;
}

void TValRegString::EcrireDansRegistre(TRegistry& registre) const
{
    registre.WriteString(Nom(), FValeur);
}

QString TValRegInteger::AsString() const
{
    return QString::number(FValeur);
}

int32_t TValRegInteger::AsInteger() const
{
    return FValeur;
}

bool TValRegInteger::AsBoolean() const
{
    return FValeur != 0;
}

void TValRegInteger::SetAsString(const QString& valeur)
{
    int v = 0;
    if (TryStrToInt(valeur, v))
        FValeur = v;
}

void TValRegInteger::SetAsInteger(int32_t valeur)
{
    FValeur = valeur;
}

void TValRegInteger::SetAsBoolean(bool valeur)
{
    FValeur = valeur ? 1 : 0;
}

void TValRegInteger::EcrireDansRegistre(TRegistry& registre) const
{
    registre.WriteInteger(Nom(), FValeur);
}

QString TValRegBoolean::AsString() const
{
    return FValeur ? TexteVrai : TexteFaux;
}

int32_t TValRegBoolean::AsInteger() const
{
    return FValeur ? 1 : 0;
}

bool TValRegBoolean::AsBoolean() const
{
    return FValeur;
}

void TValRegBoolean::SetAsString(const QString& valeur)
{
    FValeur = TexteEstVrai(valeur);
}

void TValRegBoolean::SetAsInteger(int32_t valeur)
{
    FValeur = valeur != 0;
}

void TValRegBoolean::SetAsBoolean(bool valeur)
{
    FValeur = valeur;
}

void TValRegBoolean::EcrireDansRegistre(TRegistry& registre) const
{
    registre.WriteBool(Nom(), FValeur);
}

// ---- TRegistre ----

TRegistre::TRegistre(QObject* aOwner) : QObject(aOwner) {}

TRegistre::~TRegistre() = default;

TValReg* TRegistre::Trouver(const QString& nom) const
{
    for (const auto& v : FValeurs)
        if (v->Nom() == nom)
            return v.get();
    return nullptr;
}

bool TRegistre::Existe(const QString& nom) const
{
    return Trouver(nom) != nullptr;
}

TValReg& TRegistre::Champ(const QString& nom, const QString& defaut)
{
    if (TValReg* v = Trouver(nom))
        return *v;
    FValeurs.push_back(std::make_unique<TValRegString>(nom, defaut));
    return *FValeurs.back();
}

TValReg& TRegistre::Champ(const QString& nom, int32_t defaut)
{
    if (TValReg* v = Trouver(nom))
        return *v;
    FValeurs.push_back(std::make_unique<TValRegInteger>(nom, defaut));
    return *FValeurs.back();
}

TValReg& TRegistre::Champ(const QString& nom, bool defaut)
{
    if (TValReg* v = Trouver(nom))
        return *v;
    FValeurs.push_back(std::make_unique<TValRegBoolean>(nom, defaut));
    return *FValeurs.back();
}

void TRegistre::Ouvrir(TRegistry& registre) const
{
    bool ok = false;
    try {
        ok = registre.OpenKey(FChemin, true);
    } catch (const ERegistryException&) {
        ok = false;
    }
    if (!ok)
        throw EGestionRegistre(QStringLiteral("Imposible d'ouvrir le registre \"%1\" !").arg(FChemin));
}

void TRegistre::Charger()
{
    FValeurs.clear();
    TRegistry reg(FRootKey);
    Ouvrir(reg);
    TStringList noms;
    reg.GetValueNames(noms);
    for (int i = 0; i < noms.Count(); ++i) {
        const QString nom = noms[i];
        switch (reg.GetDataType(nom)) {
        case rdString:
            FValeurs.push_back(std::make_unique<TValRegString>(nom, reg.ReadString(nom)));
            break;
        case rdInteger:
            FValeurs.push_back(std::make_unique<TValRegInteger>(nom, reg.ReadInteger(nom)));
            break;
        default:
            // Binary values would have to go through the Boolean reader, which refuses them:
            // they are skipped, like expandable strings.
            break;
        }
    }
    reg.CloseKey();
}

void TRegistre::Enregistrer()
{
    TRegistry reg(FRootKey);
    reg.SetLazyWrite(false);
    Ouvrir(reg);
    for (const auto& v : FValeurs)
        v->EcrireDansRegistre(reg);
    reg.CloseKey();
}
