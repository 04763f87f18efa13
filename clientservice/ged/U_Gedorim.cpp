#include "clientservice/ged/U_Gedorim.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "core/U_KWEParametre.h"
#include "core/U_XML.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/FichierSur.h"
#include <QDesktopServices>
#include <QDir>
#include <QHostAddress>
#include <QUrl>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace ged {

TGedorim::TGedorim() = default;

QString TGedorim::VerifierParametres() const
{
    const QString suite = QStringLiteral("\r\r") + QStringLiteral("Veuillez vérifier le paramétrage de la GED.");
    if (Serveur.isEmpty())
        return QStringLiteral("Le nom du serveur n'est pas renseigné !") + suite;
    if (Base.isEmpty())
        return QStringLiteral("Le nom de la base n'est pas renseigné !") + suite;
    if (User.isEmpty())
        return QStringLiteral("Le code utilisateur n'est pas renseigné !");
    // Only an absolute path is started: a bare name is never looked for in the current folder.
    const QFileInfo prog(CheminProg);
    if (CheminProg.isEmpty() || prog.isRelative() || !prog.isFile())
        return QStringLiteral("Fichier introuvable ! ") + QLatin1Char('"') + CheminProg + QLatin1Char('"');
    // With a folder of the exchanges, each exchange names its own files there.
    if (FichierDemande.isEmpty() && RepertoireEchanges.isEmpty())
        return QStringLiteral("Le fichier de demande n'est pas renseigné !");
    if (RepertoireReponse.isEmpty() && RepertoireEchanges.isEmpty())
        return QStringLiteral("Le répertoire de réponse n'est pas renseigné !");
    if (CodeCabinet.isEmpty())
        return QStringLiteral("Le code du cabinet n'est pas renseigné !");
    if (CtrlCodeDossier && CodeDossier.isEmpty())
        return QStringLiteral("Le code du dossier n'est pas renseigné !");
    return QString();
}

QStringList TGedorim::ArgumentsProgramme(const QString& FichierPass) const
{
    QStringList a{QStringLiteral("-USER=") + User, QStringLiteral("-FICHIERPASS=") + FichierPass,
                  QStringLiteral("-SERVEUR=") + Serveur, QStringLiteral("-BASE=") + Base};
    if (!FichierDemande.isEmpty())
        a << QStringLiteral("-DEMANDE=") + FichierDemande;
    if (!RepertoireReponse.isEmpty())
        a << QStringLiteral("-REPONSE=") + RepertoireReponse;
    return a;
}

namespace {

// The portal's document page: base address, "?", "CNX=" switch value and "&" when the switch is
// given, "UUID=" switch value, "&CMD=GED".
QString AdressePortailGedorim()
{
    QString adresse;
    UrlNorvikAvecProtocole(adresse);
    // The switches' values are percent-encoded: they cannot add parameters to the address.
    const auto valeur = [](const QString& Switch) {
        return QString::fromLatin1(QUrl::toPercentEncoding(KWEParametre::Lire(Switch)));
    };
    adresse += QLatin1Char('?');
    if (KWEParametre::Existe(QStringLiteral("/CNX=")))
        adresse += QStringLiteral("CNX=") + valeur(QStringLiteral("/CNX=")) + QLatin1Char('&');
    adresse += QStringLiteral("UUID=") + valeur(QStringLiteral("/UUID=")) + QStringLiteral("&CMD=GED");
    return adresse;
}

// Opens the portal's document page with the desktop's browser: HTTPS only, plain HTTP only on the
// loopback interface. True when the page was handed over.
bool OuvrirPortailGedorim()
{
    const QUrl adresse(AdressePortailGedorim(), QUrl::StrictMode);
    // The portal is reached over HTTPS only; plain HTTP only on the loopback interface.
    const QString hote = adresse.host().toLower();
    const bool boucleLocale = hote == QLatin1String("localhost") || QHostAddress(hote).isLoopback();
    const QString schema = adresse.scheme().toLower();
    if (!adresse.isValid() || (schema != QLatin1String("https") && !(schema == QLatin1String("http") && boucleLocale))) {
        KweMessageDlg::Afficher(QStringLiteral("Le portail \"%1\" doit être joint en HTTPS !").arg(adresse.host()), mtError,
                                TMsgDlgButtons{mbOK});
        return false;
    }
    return QDesktopServices::openUrl(adresse);
}

} // namespace

bool TGedorim::Executer(bool ModeWin)
{
    // In client web-access mode the portal's document page takes the program's place: no check,
    // no exchange file.
    if (DataModuleBDDCommun()->ModeAccesClient())
        return OuvrirPortailGedorim();
    // Until this exchange has run, nothing is read: neither its answers nor earlier ones.
    FEchangeEchoue = true;
    ViderFichiersEchange();
    const QString refus = VerifierParametres();
    if (!refus.isEmpty()) {
        KweMessageDlg::Afficher(refus, mtWarning, TMsgDlgButtons{mbOK});
        return false;
    }
    QString erreur;
    QString fichierPass;
    if (!PreparerDossierEchange(erreur) || !EcrireFichierDemande(FActions, FichierDemande, &erreur)
        || !EcrireFichierPass(QStringLiteral("Demande.pass"), fichierPass, erreur)) {
        KweMessageDlg::Afficher(erreur, mtError, TMsgDlgButtons{mbOK});
        return false;
    }
    if (ModeWin) {
        // The program removes its password file once read; what it leaves goes at the next
        // exchange, or when this program ends.
        qint64 pid = 0;
        const bool ok = QProcess::startDetached(CheminProg, ArgumentsProgramme(fichierPass), QString(), &pid);
        FDernierPid = ok ? pid : 0;
        if (!ok) {
            QFile::remove(fichierPass);
            KweMessageDlg::Afficher(QStringLiteral("Impossible de lancer ") + CheminProg, mtError, TMsgDlgButtons{mbOK});
        } else
            LaisserEchangeAuProgramme(fichierPass);
        FEchangeEchoue = !ok;
        return ok;
    }
    QProcess p;
    p.setProgram(CheminProg);
    p.setArguments(ArgumentsProgramme(fichierPass));
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop boucle;
    QTimer delai;
    delai.setSingleShot(true);
    bool expire = false;
    QObject::connect(&p, &QProcess::finished, &boucle, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &boucle, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            boucle.quit();
    });
    QObject::connect(&delai, &QTimer::timeout, &boucle, [&] {
        expire = true;
        boucle.quit();
    });
    p.start();
    FDernierPid = p.processId();
    bool ok = false;
    if (p.state() != QProcess::NotRunning || p.error() != QProcess::FailedToStart) {
        delai.start(DelaiAttenteMs);
        if (p.state() != QProcess::NotRunning)
            boucle.exec();   // the windows stay responsive while the program runs
        if (expire && p.state() != QProcess::NotRunning) {
            p.kill();        // this process only, by its id
            p.waitForFinished(5000);
        } else
            ok = p.exitStatus() == QProcess::NormalExit;
    }
    QFile::remove(fichierPass);
    if (expire)
        KweMessageDlg::Afficher(QStringLiteral("Le programme de GED ne répond plus : il a été arrêté."), mtError,
                                TMsgDlgButtons{mbOK});
    else if (!ok)
        KweMessageDlg::Afficher(QStringLiteral("Impossible de lancer ") + CheminProg, mtError, TMsgDlgButtons{mbOK});
    FEchangeEchoue = !ok;
    return ok;
}

bool TGedorim::EcrireFichierPass(const QString& Nom, QString& Chemin, QString& Erreur) const
{
    // The password goes in a file only the user can read, beside the request; a link or anything
    // else than a file at that name is refused.
    Chemin = QFileInfo(FichierDemande).absoluteDir().filePath(Nom);
    int erreur = 0;
    if (!TFichierSur::Enregistrer(Chemin, Pass.toUtf8(), erreur, 0600)) {
        Erreur = QStringLiteral("Impossible d'écrire le fichier \"%1\" : %2").arg(Chemin, TFichierSur::Cause(erreur));
        return false;
    }
    return true;
}

QString TGedorim::ObtenirCodeClient() const
{
    if (!AdrCodeEnCours.isEmpty())
        return AdrCodeEnCours;
    return CodeJointForce ? CodeCabinet + CodeDossier : CodeDossier;
}

bool TGedorim::EstErreurIgnoree(const QString& NumErreur) const
{
    return LstErreurIgnore.contains(NumErreur);
}

bool TGedorim::ExisteErreurReponse(const QString& NomFichier) const
{
    for (const QString& f : ListerFichiersReponse()) {
        if (!NomFichier.isEmpty() && QFileInfo(f).fileName() != NomFichier)
            continue;
        const QString t = LireFichierReponse(f);
        if (LireBalise(QStringLiteral("RETOUR"), t) == QLatin1String("ERREUR")
            && !EstErreurIgnoree(LireBalise(QStringLiteral("NUM_ERR"), t)))
            return true;
    }
    return false;
}

QStringList TGedorim::LireErreurReponse(const QString& Fichier) const
{
    const QString t = LireFichierReponse(Fichier);
    const QString retour = LireBalise(QStringLiteral("RETOUR"), t);
    if (retour != QLatin1String("ERREUR"))
        return {};
    return {retour + QStringLiteral(": ") + LireBalise(QStringLiteral("MESSAGE"), t)};
}

QStringList TGedorim::ErreursReponse(const QString& NomFichier) const
{
    QStringList lignes;
    for (const QString& f : ListerFichiersReponse())
        if (NomFichier.isEmpty() || QFileInfo(f).fileName() == NomFichier)
            lignes << LireErreurReponse(f);
    return lignes;
}

void TGedorim::ReinitialiserDocument()
{
    DaaID = -1;
    DocNom.clear();
    ArbogedCH.clear();
    ArbogedID = -1;
}

void TGedorim::LireReponseDocument(TValAction Action, const QString& NomFichier, bool ParFichier)
{
    if (ExisteErreurReponse(ParFichier ? NomFichier : QString())) {
        ReinitialiserDocument();
        return;
    }
    const QString chemin = CheminReponse(NomFichier);
    if (chemin.isEmpty())
        return;
    const QString t = LireFichierReponse(chemin);
    if (LireBalise(QStringLiteral("ACTION"), t) != TexteAction(Action) || LireBalise(QStringLiteral("RETOUR"), t) != QLatin1String("OK"))
        return;
    bool okId = false;
    bool okNoeud = true;
    const int id = LireBalise(QStringLiteral("DAA_ID"), t).toInt(&okId);
    int noeud = 0;
    if (BaliseExiste(QStringLiteral("ARBOGED_ID"), t))
        noeud = LireBalise(QStringLiteral("ARBOGED_ID"), t).toInt(&okNoeud);
    if (!okId || !okNoeud) {
        ReinitialiserDocument();
        return;
    }
    DaaID = id;
    DocNom = DecoderXML(LireBalise(QStringLiteral("DOC_NOM"), t));
    ArbogedCH = LireBalise(QStringLiteral("ARBOGED_CH"), t);
    ArbogedID = noeud;
}

QString TGedorim::FormaterArbogedCH(const QString& Chemin)
{
    if (Chemin.isEmpty())
        return QStringLiteral("Racine");
    if (Chemin.left(6) == QLatin1String("Racine"))
        return Chemin;
    return QStringLiteral("Racine\t") + Chemin;
}

} // namespace ged
