// Registry stand-in: hives kept as JSON files (see Registre.h).
#include "platform/win/Registre.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <initializer_list>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const QString FormatFichier = QStringLiteral("registre-kwe-1");

struct Valeur {
    QString Nom;
    TRegDataType Type = rdString;
    QString Chaine;
    int32_t Entier = 0;
    QByteArray Binaire;
};

struct Noeud {
    QString Nom;
    std::vector<Valeur> Valeurs;
    std::vector<Noeud> Cles;
};

QString DossierRuche(HKEY racine)
{
    if (racine == HKEY_LOCAL_MACHINE) {
        const QByteArray env = qgetenv("KWE_REGISTRE_MACHINE");
        return env.isEmpty() ? QStringLiteral("/etc/meril-taska") : QString::fromLocal8Bit(env);
    }
    const QByteArray env = qgetenv("KWE_REGISTRE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QByteArray config = qgetenv("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = qgetenv("HOME") + "/.config";
    return QString::fromLocal8Bit(config) + QStringLiteral("/meril-taska");
}

QStringList Composants(const QString& chemin)
{
    return chemin.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

bool MemeNom(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// ---- JSON form of a hive ----

QString NomType(TRegDataType t)
{
    switch (t) {
    case rdExpandString: return QStringLiteral("chaine-extensible");
    case rdInteger: return QStringLiteral("entier");
    case rdBinary: return QStringLiteral("binaire");
    default: return QStringLiteral("chaine");
    }
}

QJsonObject VersJson(const Noeud& n)
{
    QJsonArray valeurs;
    for (const Valeur& v : n.Valeurs) {
        QJsonObject o;
        o[QStringLiteral("nom")] = v.Nom;
        o[QStringLiteral("type")] = NomType(v.Type);
        if (v.Type == rdInteger)
            o[QStringLiteral("donnee")] = static_cast<qint64>(v.Entier);
        else if (v.Type == rdBinary)
            o[QStringLiteral("donnee")] = QString::fromLatin1(v.Binaire.toBase64());
        else
            o[QStringLiteral("donnee")] = v.Chaine;
        valeurs.append(o);
    }
    QJsonArray cles;
    for (const Noeud& c : n.Cles)
        cles.append(VersJson(c));
    QJsonObject o;
    o[QStringLiteral("nom")] = n.Nom;
    o[QStringLiteral("valeurs")] = valeurs;
    o[QStringLiteral("cles")] = cles;
    return o;
}

bool DepuisJson(const QJsonObject& o, Noeud& n)
{
    n.Nom = o.value(QStringLiteral("nom")).toString();
    for (const QJsonValue& jv : o.value(QStringLiteral("valeurs")).toArray()) {
        const QJsonObject vo = jv.toObject();
        Valeur v;
        v.Nom = vo.value(QStringLiteral("nom")).toString();
        const QString type = vo.value(QStringLiteral("type")).toString();
        const QJsonValue donnee = vo.value(QStringLiteral("donnee"));
        if (type == QStringLiteral("entier")) {
            v.Type = rdInteger;
            v.Entier = static_cast<int32_t>(donnee.toInteger());
        } else if (type == QStringLiteral("binaire")) {
            v.Type = rdBinary;
            v.Binaire = QByteArray::fromBase64(donnee.toString().toLatin1());
        } else if (type == QStringLiteral("chaine") || type == QStringLiteral("chaine-extensible")) {
            v.Type = type == QStringLiteral("chaine") ? rdString : rdExpandString;
            v.Chaine = donnee.toString();
        } else {
            return false;
        }
        n.Valeurs.push_back(v);
    }
    for (const QJsonValue& jc : o.value(QStringLiteral("cles")).toArray()) {
        Noeud c;
        if (!DepuisJson(jc.toObject(), c))
            return false;
        n.Cles.push_back(std::move(c));
    }
    return true;
}

// The last hive read from each file, with the identity of the file it was read from: a hive is
// read far more often than it changes (a settings window reads hundreds of values, each through
// its own key), and every change replaces the file by a new one (EcrireRuche), so an unchanged
// identity means unchanged content.
// The file system stamps a modification with a coarse clock (a few milliseconds here, up to two
// seconds on some shares): a file changed in place within the same tick as the read keeps its
// stamp. Such a hive, stamped too close to the moment it was read, is compared by its bytes.
struct RucheLue {
    dev_t Peripherique = 0;
    ino_t Inode = 0;
    off_t Taille = -1;
    timespec Modification{};
    timespec Lecture{};
    QByteArray Contenu;
    std::shared_ptr<const Noeud> Racine;
};

constexpr qint64 MargeHorodatageNs = 2'000'000'000;

qint64 EnNs(const timespec& t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool MemeFichier(const RucheLue& l, const struct stat& st)
{
    return l.Racine && l.Peripherique == st.st_dev && l.Inode == st.st_ino && l.Taille == st.st_size
           && l.Modification.tv_sec == st.st_mtim.tv_sec && l.Modification.tv_nsec == st.st_mtim.tv_nsec;
}

// True when the stamp alone cannot tell whether the file changed after it was read.
bool StampTropProche(const RucheLue& l)
{
    return EnNs(l.Modification) + MargeHorodatageNs > EnNs(l.Lecture);
}

std::atomic<Win::TSurRucheEndommagee> SurRucheEndommagee{nullptr};

// Tells a damaged hive file once for each state of the file (Cle: its identity), and each
// setting aside.
void SignalerRucheEndommagee(const QString& Fichier, const QString& Cause, const QString& Copie, const QString& Cle)
{
    static std::mutex verrou;
    static std::set<QString> signalees;
    {
        std::lock_guard<std::mutex> v(verrou);
        if (Copie.isEmpty() && !signalees.insert(Fichier + QLatin1Char('|') + Cle).second)
            return;
    }
    if (const Win::TSurRucheEndommagee routine = SurRucheEndommagee.load())
        routine(Fichier, Cause, Copie);
    else
        std::fprintf(stderr, "Fichier de réglages endommagé : %s (%s)%s%s\n", qPrintable(Fichier), qPrintable(Cause),
                     Copie.isEmpty() ? "" : ", gardé sous ", qPrintable(Copie));
}

QString IdentiteFichier(const struct stat& st)
{
    return QStringLiteral("%1:%2:%3:%4.%5").arg(st.st_dev).arg(st.st_ino).arg(st.st_size).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
}

// Reads a hive; a missing file is an empty hive. Null when the file cannot be read or is not a
// hive (it is then never overwritten); for a file that is there but is no hive, Dommage receives
// what is wrong with it (and the damage is told, once).
std::shared_ptr<const Noeud> LireRuchePartagee(HKEY racine, QString* Dommage = nullptr)
{
    static std::mutex verrou;
    static std::map<QString, RucheLue> lues;
    const QString fichier = Win::FichierRuche(racine);
    const int fd = ::open(QFile::encodeName(fichier).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            return nullptr;
        std::lock_guard<std::mutex> v(verrou);
        lues.erase(fichier);
        return std::make_shared<const Noeud>();
    }
    QFile f;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    timespec lecture{};
    ::clock_gettime(CLOCK_REALTIME, &lecture);
    QByteArray contenu;
    bool contenuLu = false;
    {
        std::lock_guard<std::mutex> v(verrou);
        const auto it = lues.find(fichier);
        if (it != lues.end() && MemeFichier(it->second, st)) {
            if (!StampTropProche(it->second))
                return it->second.Racine;
            const std::shared_ptr<const Noeud> racineLue = it->second.Racine;
            const QByteArray contenuConnu = it->second.Contenu;
            contenu = f.readAll();
            contenuLu = true;
            if (contenu == contenuConnu) {
                it->second.Lecture = lecture;
                return racineLue;
            }
        }
    }
    if (!contenuLu)
        contenu = f.readAll();
    if (f.error() != QFileDevice::NoError || !S_ISREG(st.st_mode))
        return nullptr;
    auto endommagee = [&](const QString& Cause) -> std::shared_ptr<const Noeud> {
        if (Dommage)
            *Dommage = Cause;
        SignalerRucheEndommagee(fichier, Cause, QString(), IdentiteFichier(st));
        return nullptr;
    };
    if (contenu.isEmpty())
        return endommagee(QStringLiteral("fichier vide"));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(contenu, &err);
    if (err.error != QJsonParseError::NoError)
        return endommagee(QStringLiteral("%1 à l'octet %2").arg(err.errorString()).arg(err.offset));
    if (!doc.isObject() || doc.object().value(QStringLiteral("format")).toString() != FormatFichier)
        return endommagee(QStringLiteral("format inconnu"));
    auto ruche = std::make_shared<Noeud>();
    if (!DepuisJson(doc.object().value(QStringLiteral("racine")).toObject(), *ruche))
        return endommagee(QStringLiteral("valeur d'un type inconnu"));
    std::lock_guard<std::mutex> v(verrou);
    RucheLue lue{st.st_dev, st.st_ino, st.st_size, st.st_mtim, lecture, QByteArray(), ruche};
    if (StampTropProche(lue))
        lue.Contenu = contenu;
    lues[fichier] = std::move(lue);
    return ruche;
}

// A copy of the hive, to change it; false as LireRuchePartagee. A damaged file is first moved
// aside (under the hive's lock, held by the caller), and the hive is then empty.
bool LireRuche(HKEY racine, Noeud& ruche)
{
    QString dommage;
    const auto lue = LireRuchePartagee(racine, &dommage);
    if (!lue) {
        if (dommage.isEmpty())
            return false;
        const QString fichier = Win::FichierRuche(racine);
        const QString base = fichier + QStringLiteral(".endommage-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString copie = base;
        for (int i = 1; QFileInfo::exists(copie) || QFileInfo(copie).isSymLink(); ++i)
            copie = base + QStringLiteral("-%1").arg(i);
        if (::rename(QFile::encodeName(fichier).constData(), QFile::encodeName(copie).constData()) != 0)
            return false;
        SignalerRucheEndommagee(fichier, dommage, copie, QString());
        ruche = Noeud();
        return true;
    }
    ruche = *lue;
    return true;
}

// Writes the hive to a temporary file beside it, then renames it over the old one.
bool EcrireRuche(HKEY racine, const Noeud& ruche)
{
    const QString fichier = Win::FichierRuche(racine);
    QJsonObject doc;
    doc[QStringLiteral("format")] = FormatFichier;
    doc[QStringLiteral("racine")] = VersJson(ruche);
    const QByteArray donnees = QJsonDocument(doc).toJson(QJsonDocument::Indented);

    QByteArray modele = QFile::encodeName(fichier) + ".XXXXXX";
    const int fd = mkstemp(modele.data());   // created 0600
    if (fd < 0)
        return false;
    bool ok = true;
    qsizetype ecrit = 0;
    while (ok && ecrit < donnees.size()) {
        const ssize_t n = ::write(fd, donnees.constData() + ecrit,
                                  static_cast<size_t>(donnees.size() - ecrit));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        ecrit += n > 0 ? n : 0;
    }
    if (ok && racine == HKEY_LOCAL_MACHINE)
        ok = fchmod(fd, 0644) == 0;   // the machine hive is read by every user
    ok = ok && fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(modele.constData(), QFile::encodeName(fichier).constData()) == 0;
    if (!ok)
        ::unlink(modele.constData());
    return ok;
}

// Exclusive lock of a hive between processes, held for a read-modify-write.
class VerrouRuche {
public:
    explicit VerrouRuche(HKEY racine)
    {
        const QString dossier = DossierRuche(racine);
        if (!QFileInfo(dossier).isDir()) {
            if (!QDir().mkpath(dossier))
                return;
            if (racine == HKEY_CURRENT_USER)
                QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ExeOwner);
        }
        const QByteArray nom = QFile::encodeName(Win::FichierRuche(racine)) + ".lock";
        FFd = ::open(nom.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FFd < 0)
            return;
        int r;
        do {
            r = flock(FFd, LOCK_EX);
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            ::close(FFd);
            FFd = -1;
        }
    }
    ~VerrouRuche()
    {
        if (FFd >= 0) {
            flock(FFd, LOCK_UN);
            ::close(FFd);
        }
    }
    VerrouRuche(const VerrouRuche&) = delete;
    VerrouRuche& operator=(const VerrouRuche&) = delete;
    bool Tenu() const { return FFd >= 0; }

private:
    int FFd = -1;
};

Noeud* Trouver(Noeud& racine, const QStringList& chemin, bool creer)
{
    Noeud* n = &racine;
    for (const QString& nom : chemin) {
        Noeud* suivant = nullptr;
        for (Noeud& c : n->Cles) {
            if (MemeNom(c.Nom, nom)) {
                suivant = &c;
                break;
            }
        }
        if (!suivant) {
            if (!creer)
                return nullptr;
            Noeud nouveau;
            nouveau.Nom = nom;
            n->Cles.push_back(std::move(nouveau));
            suivant = &n->Cles.back();
        }
        n = suivant;
    }
    return n;
}

const Noeud* TrouverLecture(const Noeud& racine, const QStringList& chemin)
{
    const Noeud* n = &racine;
    for (const QString& nom : chemin) {
        const auto c = std::find_if(n->Cles.begin(), n->Cles.end(), [&](const Noeud& x) { return MemeNom(x.Nom, nom); });
        if (c == n->Cles.end())
            return nullptr;
        n = &*c;
    }
    return n;
}

const Valeur* TrouverValeur(const Noeud& n, const QString& nom)
{
    for (const Valeur& v : n.Valeurs)
        if (MemeNom(v.Nom, nom))
            return &v;
    return nullptr;
}

// Runs a change on a hive under its lock; the change answers whether it modified the hive.
// False when the hive cannot be locked, read or written.
bool Modifier(HKEY racine, const std::function<bool(Noeud&)>& changement)
{
    VerrouRuche verrou(racine);
    if (!verrou.Tenu())
        return false;
    Noeud ruche;
    if (!LireRuche(racine, ruche))
        return false;
    if (!changement(ruche))
        return true;
    return EcrireRuche(racine, ruche);
}

// A copy of the key read from the hive now; false when it does not exist.
bool LireCle(HKEY racine, const QString& chemin, Noeud& cle)
{
    const auto ruche = LireRuchePartagee(racine);
    if (!ruche)
        return false;
    const Noeud* n = TrouverLecture(*ruche, Composants(chemin));
    if (!n)
        return false;
    cle = *n;
    return true;
}

[[noreturn]] void Lever(const QString& modele, const QString& nom)
{
    throw ERegistryException(modele.arg(nom));
}

}  // namespace

void Win::DefinirSurRucheEndommagee(TSurRucheEndommagee Routine)
{
    SurRucheEndommagee.store(Routine);
}

QString Win::FichierRuche(HKEY racine)
{
    return DossierRuche(racine)
           + (racine == HKEY_LOCAL_MACHINE ? QStringLiteral("/registre-machine.json")
                                           : QStringLiteral("/registre-utilisateur.json"));
}

TRegistry::TRegistry() = default;

TRegistry::TRegistry(HKEY racine) : FRootKey(racine) {}

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(HKEY racine)
{
    CloseKey();
    FRootKey = racine;
}

QString TRegistry::Resoudre(const QString& cle) const
{
    QStringList parties;
    if (!cle.startsWith(QLatin1Char('\\')) && FOuverte)
        parties = Composants(FCheminCourant);
    parties += Composants(cle);
    return parties.join(QLatin1Char('\\'));
}

bool TRegistry::OpenKey(const QString& cle, bool canCreate)
{
    const QString chemin = Resoudre(cle);
    if (canCreate) {
        const bool ok = Modifier(FRootKey, [&](Noeud& ruche) {
            const bool existait = Trouver(ruche, Composants(chemin), false) != nullptr;
            Trouver(ruche, Composants(chemin), true);
            return !existait;
        });
        if (!ok)
            return false;
    } else if (!KeyExists(QLatin1Char('\\') + chemin)) {
        return false;
    }
    FCheminCourant = chemin;
    FOuverte = true;
    FLectureSeule = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& cle)
{
    const QString chemin = Resoudre(cle);
    Noeud n;
    if (!LireCle(FRootKey, chemin, n))
        return false;
    FCheminCourant = chemin;
    FOuverte = true;
    FLectureSeule = true;
    return true;
}

void TRegistry::CloseKey()
{
    FOuverte = false;
    FLectureSeule = false;
    FCheminCourant.clear();
}

bool TRegistry::CreateKey(const QString& cle)
{
    const QString chemin = Resoudre(cle);
    return Modifier(FRootKey, [&](Noeud& ruche) {
        const bool existait = Trouver(ruche, Composants(chemin), false) != nullptr;
        Trouver(ruche, Composants(chemin), true);
        return !existait;
    });
}

bool TRegistry::KeyExists(const QString& cle) const
{
    Noeud n;
    return LireCle(FRootKey, Resoudre(cle), n);
}

bool TRegistry::DeleteKey(const QString& cle)
{
    const QStringList parties = Composants(Resoudre(cle));
    if (parties.isEmpty())
        return false;
    bool trouve = false;
    const bool ok = Modifier(FRootKey, [&](Noeud& ruche) {
        Noeud* parent = Trouver(ruche, parties.mid(0, parties.size() - 1), false);
        if (!parent)
            return false;
        for (auto it = parent->Cles.begin(); it != parent->Cles.end(); ++it) {
            if (MemeNom(it->Nom, parties.last())) {
                parent->Cles.erase(it);
                trouve = true;
                return true;
            }
        }
        return false;
    });
    return ok && trouve;
}

void TRegistry::VerifierOuverte() const
{
    if (!FOuverte)
        throw ERegistryException(QStringLiteral("Aucune clé de registre ouverte"));
}

void TRegistry::VerifierEcriture(const QString& nom) const
{
    VerifierOuverte();
    if (FLectureSeule)
        Lever(QStringLiteral("Impossible de définir les données pour '%1'"), nom);
}

bool TRegistry::ValueExists(const QString& nom) const
{
    Noeud n;
    return FOuverte && LireCle(FRootKey, FCheminCourant, n) && TrouverValeur(n, nom);
}

TRegDataType TRegistry::GetDataType(const QString& nom) const
{
    Noeud n;
    if (!FOuverte || !LireCle(FRootKey, FCheminCourant, n))
        return rdUnknown;
    const Valeur* v = TrouverValeur(n, nom);
    return v ? v->Type : rdUnknown;
}

bool TRegistry::DeleteValue(const QString& nom)
{
    VerifierEcriture(nom);
    bool trouve = false;
    const bool ok = Modifier(FRootKey, [&](Noeud& ruche) {
        Noeud* n = Trouver(ruche, Composants(FCheminCourant), false);
        if (!n)
            return false;
        for (auto it = n->Valeurs.begin(); it != n->Valeurs.end(); ++it) {
            if (MemeNom(it->Nom, nom)) {
                n->Valeurs.erase(it);
                trouve = true;
                return true;
            }
        }
        return false;
    });
    return ok && trouve;
}

void TRegistry::GetValueNames(TStringList& liste) const
{
    liste.Clear();
    Noeud n;
    if (!FOuverte || !LireCle(FRootKey, FCheminCourant, n))
        return;
    for (const Valeur& v : n.Valeurs)
        liste.Add(v.Nom);
}

void TRegistry::GetKeyNames(TStringList& liste) const
{
    liste.Clear();
    Noeud n;
    if (!FOuverte || !LireCle(FRootKey, FCheminCourant, n))
        return;
    for (const Noeud& c : n.Cles)
        liste.Add(c.Nom);
}

bool TRegistry::HasSubKeys() const
{
    Noeud n;
    return FOuverte && LireCle(FRootKey, FCheminCourant, n) && !n.Cles.empty();
}

namespace {

// The value of the open key, or null when missing; raises when its type is not one of those
// accepted.
std::optional<Valeur> LireValeur(HKEY racine, const QString& chemin, const QString& nom,
                                 std::initializer_list<TRegDataType> types)
{
    Noeud n;
    if (!LireCle(racine, chemin, n))
        return std::nullopt;
    const Valeur* v = TrouverValeur(n, nom);
    if (!v)
        return std::nullopt;
    for (TRegDataType t : types)
        if (v->Type == t)
            return *v;
    Lever(QStringLiteral("Type de données incorrect pour '%1'"), nom);
}

}  // namespace

QString TRegistry::ReadString(const QString& nom) const
{
    VerifierOuverte();
    const auto v = LireValeur(FRootKey, FCheminCourant, nom, {rdString, rdExpandString});
    return v ? v->Chaine : QString();
}

int32_t TRegistry::ReadInteger(const QString& nom) const
{
    VerifierOuverte();
    const auto v = LireValeur(FRootKey, FCheminCourant, nom, {rdInteger});
    if (!v)
        Lever(QStringLiteral("Impossible d'obtenir les données de '%1'"), nom);
    return v->Entier;
}

bool TRegistry::ReadBool(const QString& nom) const
{
    return ReadInteger(nom) != 0;
}

QByteArray TRegistry::ReadBinaryData(const QString& nom) const
{
    VerifierOuverte();
    const auto v = LireValeur(FRootKey, FCheminCourant, nom, {rdBinary});
    return v ? v->Binaire : QByteArray();
}

namespace {

void EcrireValeur(HKEY racine, const QString& chemin, const Valeur& valeur)
{
    const bool ok = Modifier(racine, [&](Noeud& ruche) {
        Noeud* n = Trouver(ruche, Composants(chemin), true);
        for (Valeur& v : n->Valeurs) {
            if (MemeNom(v.Nom, valeur.Nom)) {
                const QString nomGarde = v.Nom;   // the name keeps its first spelling
                v = valeur;
                v.Nom = nomGarde;
                return true;
            }
        }
        n->Valeurs.push_back(valeur);
        return true;
    });
    if (!ok)
        Lever(QStringLiteral("Impossible de définir les données pour '%1'"), valeur.Nom);
}

}  // namespace

void TRegistry::WriteString(const QString& nom, const QString& valeur)
{
    VerifierEcriture(nom);
    Valeur v;
    v.Nom = nom;
    v.Type = rdString;
    v.Chaine = valeur;
    EcrireValeur(FRootKey, FCheminCourant, v);
}

void TRegistry::WriteExpandString(const QString& nom, const QString& valeur)
{
    VerifierEcriture(nom);
    Valeur v;
    v.Nom = nom;
    v.Type = rdExpandString;
    v.Chaine = valeur;
    EcrireValeur(FRootKey, FCheminCourant, v);
}

void TRegistry::WriteInteger(const QString& nom, int32_t valeur)
{
    VerifierEcriture(nom);
    Valeur v;
    v.Nom = nom;
    v.Type = rdInteger;
    v.Entier = valeur;
    EcrireValeur(FRootKey, FCheminCourant, v);
}

void TRegistry::WriteBool(const QString& nom, bool valeur)
{
    WriteInteger(nom, valeur ? 1 : 0);
}

void TRegistry::WriteBinaryData(const QString& nom, const QByteArray& valeur)
{
    VerifierEcriture(nom);
    Valeur v;
    v.Nom = nom;
    v.Type = rdBinary;
    v.Binaire = valeur;
    EcrireValeur(FRootKey, FCheminCourant, v);
}
