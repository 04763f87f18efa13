// The program's error and trace log (see U_KWELog.h).
//
// Unlike the file-open error that a failed append could raise, no operation here throws: the log
// is called from error handlers and destructors. A line that cannot be written is reported on
// the standard error output instead, with its cause ("Le disque est plein.", ...), and leaves
// nothing of itself in the file. The file is created through TFichierSur and appended to without
// following a link.
#include "core/U_KWELog.h"

#include "core/U_KWESysteme.h"
#include "core/U_KWEVersionFichier.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Identite.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/rtl/SousAsan.h"
#if defined(KWE_SOUS_ASAN)
// Provided by the AddressSanitizer runtime.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <mutex>

namespace {

constexpr int LongueurMaxTrace = 256;

// A trace call kept while tracing is off: its line is only built when the cache is read, so
// that tracing off costs no formatting on the busy paths (inserts, posts).
struct EntreeTraceLog {
    QString Methode;
    QString Chaine;
};

struct EtatLog {
    std::mutex Section;          // creation of the file and every append
    QString FichierErreur;       // empty: log inactive
    std::atomic<bool> FichierActif{false};   // FichierErreur not empty, read without the lock
    std::mutex VerrouCache;
    // The last trace calls while tracing is off, in a ring: the oldest at DebutCache.
    std::array<EntreeTraceLog, 30> Cache;
    int DebutCache = 0;
    int NombreCache = 0;
    std::atomic<bool> TraceActive{false};
};

// Created on first use and never destroyed, so that units initialised before this one and
// objects destroyed at exit can still log.
EtatLog& Etat()
{
    static EtatLog* etat = new EtatLog;
    return *etat;
}

QString Horodatage()
{
    const QDateTime maintenant = QDateTime::currentDateTime();
    const TFormatSettings& fs = FormatSettings();
    const QString ds(fs.DateSeparator);
    const QString ts(fs.TimeSeparator);
    const QDate d = maintenant.date();
    const QTime t = maintenant.time();
    auto n = [](int v, int w) { return QString::number(v).rightJustified(w, QLatin1Char('0')); };
    return n(d.day(), 2) + ds + n(d.month(), 2) + ds + n(d.year(), 4) + QLatin1Char(' ')
           + n(t.hour(), 2) + ts + n(t.minute(), 2) + ts + n(t.second(), 2) + ts + n(t.msec(), 3);
}

// One line of the file: the time stamp, a blank and the text on a single line.
QByteArray LigneDatee(QString texte)
{
    texte.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    texte.replace(QLatin1Char('\r'), QLatin1Char(' '));
    texte.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return StringToAnsi(Horodatage() + QLatin1Char(' ') + texte + QStringLiteral("\r\n"));
}

// Creates or empties the file with its first line: a new file written beside it and renamed over
// it, never through a link at its name.
bool CreerAvecLigne(const QString& fichier, const QString& texte, QString& erreur)
{
    int numero = 0;
    if (TFichierSur::Enregistrer(fichier, LigneDatee(texte), numero))
        return true;
    erreur = TFichierSur::Cause(numero);
    return false;
}

// Appends one whole line or nothing: the file is opened without following a link (created when
// Creer), the line goes in one write, and a line cut short (a full disk) is taken back, so that
// the file never ends in the middle of a line. Erreur gives the cause of a failure.
bool AjouterLigne(const QString& fichier, const QString& texte, bool Creer, QString& erreur)
{
    const QByteArray ligne = LigneDatee(texte);
    const int fd = ::open(QFile::encodeName(fichier).constData(),
                          O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (Creer ? O_CREAT : 0), 0666);
    if (fd < 0) {
        erreur = TFichierSur::Cause(errno);
        return false;
    }
    struct stat etat {};
    if (::fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode)) {
        ::close(fd);
        erreur = TFichierSur::Cause(EINVAL);
        return false;
    }
    qsizetype fait = 0;
    int numero = 0;
    while (fait < ligne.size()) {
        const ssize_t n = ::write(fd, ligne.constData() + fait, size_t(ligne.size() - fait));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            numero = n < 0 ? errno : EIO;
            break;
        }
        fait += n;
    }
    // The part written is taken back, unless another program appended after it meanwhile.
    struct stat apres {};
    if (numero != 0 && fait > 0 && ::fstat(fd, &apres) == 0 && apres.st_size == etat.st_size + fait) {
        const int repris = ::ftruncate(fd, etat.st_size);
        Q_UNUSED(repris);
    }
    if (::close(fd) != 0 && numero == 0)
        numero = errno;
    if (numero != 0) {
        erreur = TFichierSur::Cause(numero);
        return false;
    }
    return true;
}

void SignalerSurSortieErreur(const QString& message)
{
    const QByteArray b = message.toLocal8Bit();
    std::fprintf(stderr, "%s\n", b.constData());
}

qint64 OctetsAlloues()
{
#if defined(KWE_SOUS_ASAN)
    // Under AddressSanitizer the C library's allocator statistics are not kept (and reading them
    // from a thread crashes): ask the sanitizer's allocator instead.
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<qint64>(mi.uordblks + mi.hblkhd);
#endif
}

QString ChaineCommentaire(const QString& chaine)
{
    QString texte = chaine;
    if (texte.size() > LongueurMaxTrace)
        texte = texte.left(LongueurMaxTrace) + QStringLiteral("[...]");
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("<CRLF>"));
    return texte;
}

// The trace line of one call: the method, then " -> " and the comment cut and kept on one line.
QString LigneTrace(const QString& methode, const QString& chaine)
{
    QString ligne = methode;
    if (!chaine.isEmpty())
        ligne += QStringLiteral(" -> ") + ChaineCommentaire(chaine);
    return ligne;
}

}  // namespace

bool KWELog::CreerFichierLog(const QString& repertoire, const QString& nomFichier, bool forcer)
{
    // Programs here never run as a loaded library: the file is always created or emptied.
    Q_UNUSED(forcer);
    EtatLog& e = Etat();
    std::lock_guard<std::mutex> verrou(e.Section);
    try {
        QString nom = nomFichier;
        if (nom.isEmpty())
            nom = QStringLiteral("erreurs_%1.rpt")
                      .arg(QFileInfo(KWESysteme::ObtenirNomExecutable()).completeBaseName().toLower());
        // The folder may be written with backslashes; the separator between folder and name is
        // a backslash too.
        QString fichier = repertoire + QLatin1Char('\\') + nom;
        fichier.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString entete = QStringLiteral("Rapport d'erreurs (%1/%2)")
                                   .arg(KWESysteme::ObtenirNomOrdinateur(),
                                        KWESysteme::ObtenirNomUtilisateur());
        QString erreur;
        if (repertoire.isEmpty()
            || !CreerAvecLigne(fichier, entete, erreur))
            e.FichierErreur.clear();
        else
            e.FichierErreur = fichier;
    } catch (...) {
        e.FichierErreur.clear();
    }
    e.FichierActif.store(!e.FichierErreur.isEmpty());
    return !e.FichierErreur.isEmpty();
}

void KWELog::EcrireInfoAppli()
{
    try {
        const QString exe = Win::CheminExecutable();
        const QFileInfo info(exe);
        QDateTime creation = info.birthTime();
        if (!creation.isValid())
            creation = info.lastModified();
        Signaler(QStringLiteral("Version du logiciel : ")
                 + KWEVersionFichier::ObtenirChaine(kwefvfMajMinSsVerConstr));
        Signaler(QStringLiteral("Nom du répetoire : ") + exe);
        Signaler(QStringLiteral("Date de l'exécutable : ")
                 + DateTimeToStr(QDateTimeToDateTime(creation)));
    } catch (const std::exception& ex) {
        SignalerSurSortieErreur(QString::fromUtf8(ex.what()));
    } catch (...) {
        SignalerSurSortieErreur(QStringLiteral("KWELog.EcrireInfoAppli"));
    }
}

void KWELog::Signaler(const QString& chaine)
{
    EtatLog& e = Etat();
    std::lock_guard<std::mutex> verrou(e.Section);
    if (e.FichierErreur.isEmpty())
        return;
    try {
        QString erreur;
        if (!QFileInfo::exists(e.FichierErreur)
            && !AjouterLigne(e.FichierErreur,
                             QStringLiteral("*** Droits insuffisants sur le répertoire (droit de "
                                            "listage) ou fichier de log recréé suite à effacement !"),
                             true, erreur)) {
            SignalerSurSortieErreur(
                QStringLiteral("Ecriture dans le fichier de log impossible (\"%1\"/\"%2\"/\"%3\"/\"%4\") !")
                    .arg(Win::NomUtilisateur(), e.FichierErreur, chaine, erreur));
            return;
        }
        if (!AjouterLigne(e.FichierErreur, chaine, false, erreur))
            SignalerSurSortieErreur(
                QStringLiteral("Ecriture dans le fichier de log impossible (\"%1\"/\"%2\"/\"%3\"/\"%4\") !")
                    .arg(Win::NomUtilisateur(), e.FichierErreur, chaine, erreur));
    } catch (...) {
        SignalerSurSortieErreur(QStringLiteral("Ecriture dans le fichier de log impossible : ")
                                + chaine);
    }
}

void KWELog::Ecrire(const QString& methode, const QString& chaine)
{
    try {
        EtatLog& e = Etat();
        if (!e.TraceActive.load()) {
            // Kept as given (the texts are shared, not copied); the line is built when read.
            std::lock_guard<std::mutex> verrou(e.VerrouCache);
            const int taille = static_cast<int>(e.Cache.size());
            if (e.NombreCache < taille) {
                e.Cache[size_t((e.DebutCache + e.NombreCache) % taille)] = {methode, chaine};
                ++e.NombreCache;
            } else {
                e.Cache[size_t(e.DebutCache)] = {methode, chaine};
                e.DebutCache = (e.DebutCache + 1) % taille;
            }
        } else if (e.FichierActif.load()) {
            Signaler(QStringLiteral("TRACE|(%1)|").arg(OctetsAlloues()) + LigneTrace(methode, chaine));
        }
        // Tracing on without a log file: nothing is written, so no line is built.
    } catch (...) {
        SignalerSurSortieErreur(QStringLiteral("TRACE|") + methode);
    }
}

void KWELog::DefinirSiActive(bool valeur)
{
    if (valeur)
        Activer();
    else
        Desactiver();
}

void KWELog::Activer()
{
    Etat().TraceActive.store(true);
}

void KWELog::Desactiver()
{
    Etat().TraceActive.store(false);
}

bool KWELog::EstActive()
{
    return Etat().TraceActive.load();
}

bool KWELog::EstFichierErreurActif()
{
    EtatLog& e = Etat();
    std::lock_guard<std::mutex> verrou(e.Section);
    return !e.FichierErreur.isEmpty();
}

QString KWELog::ObtenirNomFichierErreurEnCours()
{
    EtatLog& e = Etat();
    std::lock_guard<std::mutex> verrou(e.Section);
    return e.FichierErreur;
}

void KWELog::AjouterErreursEnCache(TStringList& liste)
{
    try {
        EtatLog& e = Etat();
        std::lock_guard<std::mutex> verrou(e.VerrouCache);
        const int taille = static_cast<int>(e.Cache.size());
        for (int i = 0; i < e.NombreCache; ++i) {
            const EntreeTraceLog& entree = e.Cache[size_t((e.DebutCache + i) % taille)];
            liste.Add(QStringLiteral("TRACE|") + LigneTrace(entree.Methode, entree.Chaine));
        }
    } catch (...) {
        SignalerSurSortieErreur(QStringLiteral("KWELog.AjouterErreursEnCache"));
    }
}

void KWELog::RetournerFinTracer(TStringList& liste, int limite)
{
    try {
        liste.Clear();
        if (EstActive()) {
            const QString fichier = ObtenirNomFichierErreurEnCours();
            if (fichier.isEmpty() || !QFileInfo::exists(fichier))
                return;
            TStringList tout;
            {
                EtatLog& e = Etat();
                std::lock_guard<std::mutex> verrou(e.Section);
                tout.LoadFromFile(fichier);
            }
            const int debut = std::max(0, tout.Count() - (limite - 1));
            for (int i = debut; i < tout.Count(); ++i)
                liste.Add(tout[i]);
        } else {
            AjouterErreursEnCache(liste);
            while (liste.Count() > 0 && liste.Count() >= limite)
                liste.Delete(0);
        }
    } catch (...) {
        SignalerSurSortieErreur(QStringLiteral("KWELog.RetournerFinTracer"));
    }
}
