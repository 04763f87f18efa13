#include "core/U_KWEMail.h"
#include "core/U_KWELog.h"
#include "core/U_KWERegistre.h"
#include "core/U_KWEType.h"
#include "platform/rtl/Exception.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QUuid>
#include <curl/curl.h>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// Limits of the simple-MAPI hand-off, kept so that a message behaves the same everywhere.
constexpr int KMaxPiecesJointes = 32;
constexpr int KMaxDestinataires = 255;

std::mutex gVerrouParametres;

// How long the hand-off to the mail program is waited for (DefinirDelaiClientMail).
int gDelaiClientMailMs = 120000;

// Settings given by the program (tests); empty: the settings store.
std::optional<TParametresSMTP>& Parametres()
{
    static std::optional<TParametresSMTP> p;
    return p;
}

const QString KCleSMTP = QStringLiteral("Software\\MERIL-TASKA\\Global\\SMTP");

// A value of the SMTP key: the current user's, else the machine's; trimmed unless it is a
// password.
QString LireValeurSMTP(const QString& nom, bool rogner = true)
{
    QString valeur = KWERegistre::Lire(HKEY_CURRENT_USER, KCleSMTP, nom);
    if (valeur.isEmpty())
        valeur = KWERegistre::Lire(HKEY_LOCAL_MACHINE, KCleSMTP, nom);
    return rogner ? valeur.trimmed() : valeur;
}

void InitialiserCurl()
{
    static const bool fait = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)fait;
}

// RFC 2047 form of a header text that is not plain ASCII.
QByteArray EnTete(const QString& texte)
{
    const QByteArray utf8 = texte.toUtf8();
    for (char c : utf8)
        if (uint8_t(c) >= 0x80 || c == '\r' || c == '\n')
            return "=?UTF-8?B?" + utf8.toBase64() + "?=";
    return utf8;
}

QByteArray EnCRLF(const QString& texte)
{
    QString t = texte;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t.toUtf8();
}

struct CurlLibere {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListeLibere {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeLibere {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

void Ajouter(std::unique_ptr<curl_slist, ListeLibere>& liste, const QByteArray& ligne)
{
    curl_slist* l = curl_slist_append(liste.get(), ligne.constData());
    if (!l)
        throw Exception(QStringLiteral("Mémoire insuffisante"));
    (void)liste.release();
    liste.reset(l);
}

// A host name, an IPv4 address or a bracketed IPv6 address; nothing that could change the URL.
bool HoteValide(const QString& hote)
{
    for (QChar c : hote)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && QStringLiteral(".-_:[]").indexOf(c) < 0)
            return false;
    return !hote.isEmpty();
}

// An address may not hold what would end or extend an SMTP command.
bool AdresseValide(const QString& adresse)
{
    for (QChar c : adresse)
        if (c.unicode() < 0x20 || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QChar(0x7F))
            return false;
    return true;
}

bool EchecSMTP(const QString& message)
{
    KWELog::Signaler(QStringLiteral("EnvoyerMailSMTP : Exception sur connexion au serveur SMTP."));
    KWELog::Signaler(message);
    return false;
}

} // namespace

TParametresSMTP TKWEMail::ParametresSMTP()
{
    {
        std::lock_guard<std::mutex> verrou(gVerrouParametres);
        if (Parametres())
            return *Parametres();
    }
    return LireParametresSMTP();
}

void TKWEMail::DefinirParametresSMTP(const TParametresSMTP& parametres)
{
    std::lock_guard<std::mutex> verrou(gVerrouParametres);
    Parametres() = parametres;
}

void TKWEMail::OublierParametresSMTP()
{
    std::lock_guard<std::mutex> verrou(gVerrouParametres);
    Parametres().reset();
}

TParametresSMTP TKWEMail::LireParametresSMTP()
{
    TParametresSMTP p;
    p.Serveur = LireValeurSMTP(QStringLiteral("Serveur"));
    const int port = KWEChaine::ConvertirEnEntier(LireValeurSMTP(QStringLiteral("Port")), false);
    if (port > 0 && port <= 65535)
        p.Port = port;
    p.Expediteur = LireValeurSMTP(QStringLiteral("Expediteur"));
    p.MotDePasse = LireValeurSMTP(QStringLiteral("MotDePasse"), false);
    p.FichierCA = LireValeurSMTP(QStringLiteral("FichierCA"));
    const int delai = KWEChaine::ConvertirEnEntier(LireValeurSMTP(QStringLiteral("Delai")), false);
    if (delai > 0)
        p.DelaiSecondes = delai;
    p.TLS = true;
    return p;
}

QStringList TKWEMail::Destinataires(const QString& Destinataire)
{
    QStringList r;
    for (const QString& piece : Destinataire.split(QLatin1Char(';'))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            r << t;
    }
    return r;
}

bool TKWEMail::EnvoyerSMTP(const QString& Destinataire, const QString& Sujet, const QString& Texte,
                           const TStringList* Fichiers, bool estBodyHtml)
{
    const TParametresSMTP p = ParametresSMTP();
    return EnvoyerSMTP(Destinataire, Sujet, Texte, Fichiers, p.Expediteur, p.MotDePasse, estBodyHtml);
}

bool TKWEMail::EnvoyerSMTP(const QString& Destinataire, const QString& Sujet, const QString& Texte,
                           const TStringList* Fichiers, const QString& Expediteur, const QString& Mdp,
                           bool estBodyHtml)
{
    const TParametresSMTP p = ParametresSMTP();
    try {
        if (p.Serveur.isEmpty())
            return EchecSMTP(QStringLiteral("Aucun serveur SMTP n'est paramétré."));
        if (!HoteValide(p.Serveur))
            return EchecSMTP(QStringLiteral("Nom de serveur SMTP incorrect : ") + p.Serveur);
        if (!AdresseValide(Expediteur))
            return EchecSMTP(QStringLiteral("Adresse d'expéditeur incorrecte : ") + Expediteur);
        InitialiserCurl();
        std::unique_ptr<CURL, CurlLibere> curl(curl_easy_init());
        if (!curl)
            return EchecSMTP(QStringLiteral("Initialisation de la connexion impossible."));
        CURL* h = curl.get();
        char erreur[CURL_ERROR_SIZE] = "";
        const QByteArray url = "smtp://" + p.Serveur.toUtf8() + ":" + QByteArray::number(p.Port);
        const QByteArray expediteur = Expediteur.trimmed().toUtf8();
        const QByteArray utilisateur = Expediteur.toUtf8();
        const QByteArray motDePasse = Mdp.toUtf8();
        const QByteArray ca = QFile::encodeName(p.FichierCA);
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erreur);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_TIMEOUT, long(p.DelaiSecondes));
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
        if (p.TLS) {
            curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));   // STARTTLS or nothing
            curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!ca.isEmpty())
                curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
            // Credentials only ever travel inside TLS.
            if (!utilisateur.isEmpty()) {
                curl_easy_setopt(h, CURLOPT_USERNAME, utilisateur.constData());
                curl_easy_setopt(h, CURLOPT_PASSWORD, motDePasse.constData());
            }
        } else {
            curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
        }
        const QByteArray from = "<" + expediteur + ">";
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());

        std::unique_ptr<curl_slist, ListeLibere> rcpt;
        QStringList a;
        for (const QString& d : Destinataires(Destinataire)) {
            if (!AdresseValide(d))
                return EchecSMTP(QStringLiteral("Adresse de destinataire incorrecte : ") + d);
            Ajouter(rcpt, "<" + d.toUtf8() + ">");
            a << d;
        }
        if (a.isEmpty())
            return EchecSMTP(QStringLiteral("Aucun destinataire."));
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());

        std::unique_ptr<curl_slist, ListeLibere> entetes;
        Ajouter(entetes, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toUtf8());
        Ajouter(entetes, "From: " + from);
        if (!a.isEmpty())
            Ajouter(entetes, "To: " + a.join(QStringLiteral(", ")).toUtf8());
        Ajouter(entetes, "Subject: " + EnTete(Sujet));
        Ajouter(entetes, "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "@"
                             + (expediteur.contains('@') ? expediteur.mid(expediteur.indexOf('@') + 1) : QByteArray("localhost"))
                             + ">");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, entetes.get());

        std::unique_ptr<curl_mime, MimeLibere> mime(curl_mime_init(h));
        const QByteArray corps = EnCRLF(Texte);
        curl_mimepart* partie = curl_mime_addpart(mime.get());
        curl_mime_data(partie, corps.constData(), size_t(corps.size()));
        curl_mime_type(partie, estBodyHtml ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8");
        curl_mime_encoder(partie, "quoted-printable");
        if (Fichiers) {
            for (int i = 0; i < Fichiers->Count(); ++i) {
                const QString chemin = (*Fichiers)[i];
                if (!QFileInfo(chemin).isFile())
                    continue;   // a missing file is left out, the message goes
                curl_mimepart* pj = curl_mime_addpart(mime.get());
                if (curl_mime_filedata(pj, QFile::encodeName(chemin).constData()) != CURLE_OK)
                    return EchecSMTP(QStringLiteral("Pièce jointe illisible : ") + chemin);
                curl_mime_filename(pj, QFileInfo(chemin).fileName().toUtf8().constData());
                curl_mime_type(pj, "application/octet-stream");
                curl_mime_encoder(pj, "base64");
            }
        }
        curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
        const CURLcode rc = curl_easy_perform(h);
        if (rc != CURLE_OK)
            return EchecSMTP(QString::fromUtf8(*erreur ? erreur : curl_easy_strerror(rc)));
        return true;
    } catch (const std::exception& e) {
        return EchecSMTP(QString::fromUtf8(e.what()));
    }
}

QStringList TKWEMail::ArgumentsClientMail(const QString& Destinataire, const QString& Sujet,
                                          const QString& Texte, const TStringList* Fichiers)
{
    const QStringList destinataires = Destinataires(Destinataire);
    if (destinataires.size() > KMaxDestinataires)
        throw ERangeError(QStringLiteral("Erreur de vérification d'étendue"));
    QStringList args;
    auto nonAscii = [](const QString& s) {
        return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x80; });
    };
    if (nonAscii(Sujet) || nonAscii(Texte) || nonAscii(Destinataire))
        args << QStringLiteral("--utf8");
    args << QStringLiteral("--subject") << Sujet;
    if (!Texte.isEmpty())
        args << QStringLiteral("--body") << Texte;
    if (Fichiers)
        for (int i = 0; i < Fichiers->Count() && i < KMaxPiecesJointes; ++i)
            args << QStringLiteral("--attach") << (*Fichiers)[i];
    // Each address is an argument of its own: a text starting with "-" must not read as an option.
    for (const QString& d : destinataires) {
        if (d.startsWith(QLatin1Char('-')))
            KWELog::Signaler(QStringLiteral("TKWEMail.EnvoyerMAPI : destinataire ignoré : ") + d);
        else
            args << d;
    }
    return args;
}

int TKWEMail::DefinirDelaiClientMail(int Ms)
{
    return std::exchange(gDelaiClientMailMs, std::max(Ms, 0));
}

bool TKWEMail::EnvoyerMAPI(const QString& Destinataire, const QString& Sujet, const QString& Texte,
                           const TStringList* Fichiers, QString* Cause)
{
    const QStringList args = ArgumentsClientMail(Destinataire, Sujet, Texte, Fichiers);
    auto echec = [Cause](const QString& Journal, const QString& Motif) {
        KWELog::Signaler(QStringLiteral("TKWEMail.EnvoyerMAPI : ") + Journal);
        if (Cause)
            *Cause = Motif;
        return false;
    };
    QProcess processus;
    // The windows are painted meanwhile (the mail program may take a moment to show its compose
    // window); what the user types waits, so that nothing is started twice.
    QEventLoop boucle;
    bool fini = false;
    QObject::connect(&processus, &QProcess::finished, &boucle, [&] {
        fini = true;
        boucle.quit();
    });
    QObject::connect(&processus, &QProcess::errorOccurred, &boucle, [&](QProcess::ProcessError Erreur) {
        if (Erreur == QProcess::FailedToStart)
            boucle.quit();
    });
    QTimer minuterie;
    minuterie.setSingleShot(true);
    QObject::connect(&minuterie, &QTimer::timeout, &boucle, &QEventLoop::quit);
    processus.start(QStringLiteral("xdg-email"), args);
    if (processus.state() != QProcess::NotRunning || processus.error() != QProcess::FailedToStart) {
        minuterie.start(gDelaiClientMailMs);
        if (!fini && processus.state() != QProcess::NotRunning) {
            if (QCoreApplication::instance())
                boucle.exec(QEventLoop::ExcludeUserInputEvents);
            else
                fini = processus.waitForFinished(gDelaiClientMailMs);   // no event loop to run here
        }
    }
    if (processus.error() == QProcess::FailedToStart && !fini)
        return echec(QStringLiteral("aucun programme de messagerie (xdg-email)."),
                     QStringLiteral("l'outil qui transmet un message au programme de messagerie (xdg-email) n'est pas "
                                    "installé sur ce poste"));
    if (!fini && processus.state() != QProcess::NotRunning) {
        processus.kill();
        processus.waitForFinished(1000);
        return echec(QStringLiteral("le programme de messagerie ne répond pas."),
                     QStringLiteral("le programme de messagerie n'a pas répondu en %1 s").arg((gDelaiClientMailMs + 999) / 1000));
    }
    if (processus.exitStatus() != QProcess::NormalExit)
        return echec(QStringLiteral("xdg-email s'est arrêté anormalement."),
                     QStringLiteral("le programme de messagerie s'est arrêté anormalement"));
    if (processus.exitCode() != 0) {
        const QString journal = QStringLiteral("xdg-email a échoué (code %1).").arg(processus.exitCode());
        // xdg-email's own codes: 3, no mail program for this desktop; 2 and 5, an attached file
        // that is missing or unreadable.
        switch (processus.exitCode()) {
        case 3:
            return echec(journal, QStringLiteral("aucun programme de messagerie n'est configuré sur ce poste"));
        case 2:
        case 5:
            return echec(journal, QStringLiteral("le programme de messagerie n'a pas pu lire le fichier à joindre"));
        default:
            return echec(journal, QStringLiteral("le programme de messagerie a signalé une erreur (code %1)")
                                      .arg(processus.exitCode()));
        }
    }
    return true;
}

bool TKWEMail::EnvoyerMAPI(const QString& Destinataire, const QString& Sujet, const QString& Texte,
                           const QString& Fichier, QString* Cause)
{
    TStringList liste;
    if (!Fichier.isEmpty())
        liste.Add(Fichier);
    return EnvoyerMAPI(Destinataire, Sujet, Texte, &liste, Cause);
}

bool TKWEMail::EnvoyerEmailOutlookSansFenetre(const QString&, const QString&, const Variant&, const TStringList*)
{
    KWELog::Signaler(QStringLiteral("TKWEMail.EnvoyerEmailOutlookSansFenetre : Outlook n'est pas disponible sur ce système."));
    return false;
}

bool TKWEMail::EnvoyerEmailOutlookSansFenetre(const QString& Destinataire, const QString& Sujet, const Variant& Texte,
                                              const QString& Fichier)
{
    TStringList liste;
    if (!Fichier.isEmpty())
        liste.Add(Fichier);
    return EnvoyerEmailOutlookSansFenetre(Destinataire, Sujet, Texte, &liste);
}
