/*
 * Sends a mail by writing one request file per recipient, running an external program on them and
 * reading the outcome back from the first file. A bridge copies the declared installation when it
 * is built, so a later declaration does not reach it. Envoyer then runs the steps in a fixed
 * order: checks, old requests deleted, requests and password written, program started and waited
 * for, password file removed, answer read. File names are fixed, so a send replaces the files of
 * the one before.
 */
#include "common/U_ClientMessagerie.h"

#include "common/U_UtilsGestion_Lancement.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWEFichier.h"
#include "core/U_KWELog.h"
#include "core/U_KWERegistre.h"
#include "data/sql/U_KWEValSQL.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace {

const QString NomDemandeMessagerie = QStringLiteral("Demande.ini");

QString CheminDemandeMessagerie(const QString& Dossier, int i)
{
    // Index 0 gives Demande.ini and index 2 gives Demande2.ini; the unnumbered file is the one
    // whose answer Envoyer reads.
    const QString nom = i == 0 ? NomDemandeMessagerie : QStringLiteral("Demande%1.ini").arg(i);
    return QDir(Dossier).filePath(nom);
}

std::optional<TInstallationClientMessagerie>& InstallationClientMessagerie()
{
    // Being local to the function, the value is built at first use and does not depend on the
    // initialisation order of other statics.
    static std::optional<TInstallationClientMessagerie> installation;
    return installation;
}

// The items of a comma text: split at commas and, outside double quotes, at blanks.
QStringList DecouperTexteVirgules(const QString& Texte)
{
    QStringList items;
    QString courant;
    // enCours tells an item that has started from a gap between items, which an empty courant
    // alone could not do.
    bool guillemets = false, enCours = false;
    for (QChar c : Texte) {
        if (c == u'"') {
            // The quote itself is dropped, but it starts an item, so a pair of quotes with nothing
            // inside still counts as one.
            guillemets = !guillemets;
            enCours = true;
        } else if (c == u',' || (c == u' ' && !guillemets)) {
            // A comma closes an item even when it is empty, a blank only when one has started:
            // "a,,b" gives a, an empty item and b, while "a  b" gives just a and b.
            if (enCours || c == u',')
                items << courant;
            courant.clear();
            enCours = false;
        } else {
            courant += c;
            enCours = true;
        }
    }
    // The last item has no separator behind it and is added here; after "a," nothing has started,
    // so no empty item follows.
    if (enCours)
        items << courant;
    return items;
}

}   // namespace

TClientMessagerieVireo::TClientMessagerieVireo()
{
    QString messagerie;
    LireMessagerieParDefaut(messagerie);
    EstMessagerieVireo(messagerie);
    // Without a declared installation the fields keep their defaults and FInstalle stays false,
    // which stops Envoyer at its first check.
    if (const auto& i = InstallationClientMessagerie()) {
        FInstalle = true;
        FCheminProg = i->CheminProg;
        FUser = i->User;
        FPass = i->Pass;
        FServeur = i->Serveur;
        FBase = i->Base;
        FVersionSQL = i->VersionSQL;
        FDelaiAttenteMs = i->DelaiAttenteMs;
    }
}

void TClientMessagerieVireo::DefinirInstallation(std::optional<TInstallationClientMessagerie> Installation)
{
    InstallationClientMessagerie() = std::move(Installation);
}

QString TClientMessagerieVireo::DossierDemandes()
{
    const QString temp = ObtenirRepertoireTemp();
    if (temp.isEmpty())
        return QString();
    const QString dossier = QDir(temp).filePath(QStringLiteral("ClientMessagerie"));
    const QFileInfo info(dossier);
    // The link test comes first because exists() follows links and answers false for a dangling
    // one. A link is refused since Envoyer deletes .ini files in this folder and writes the
    // password there.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QString();
    // mkdir creates the last level only, so the temporary folder itself must already exist.
    if (!info.exists() && !QDir().mkdir(dossier))
        return QString();
    // Applied on each call, so a folder left from an earlier run with wider rights is narrowed
    // too; a failure counts as having no folder.
    if (!QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return QString();
    return dossier;
}

bool TClientMessagerieVireo::EstMessagerieVireo(const QString&)
{
    return false;
}

void TClientMessagerieVireo::SetDestinataire(const QString& Valeur)
{
    FLstDestinataire.Clear();
    QString texte = Valeur;
    // Semicolons become commas before the split, so "a;b" and "a,b" give the same two recipients.
    // The previous list has been cleared, not extended.
    texte.replace(u';', u',');
    for (const QString& d : DecouperTexteVirgules(texte))
        FLstDestinataire.Add(d);
}

QStringList TClientMessagerieVireo::LignesDemande(const QString& Destinataire) const
{
    QString corps = FCorps;
    // The body must fit on the single CORPS line, so tabs and CR LF pairs travel as markers. The
    // work is done on a copy, which lets the method run once per recipient.
    corps.replace(u'\t', QStringLiteral("<TAB>"));
    corps.replace(QStringLiteral("\r\n"), QStringLiteral("<RC>"));
    QStringList lignes{QStringLiteral("[SRVMAIL]"), QStringLiteral("MODE=EXTERNE"), QStringLiteral("ACTION=ENVOI")};
    // The recipient fills three fields: for x the line is DEST=?<TAB>x<TAB>x<TAB>x<RC>. An empty
    // recipient leaves a bare DEST=.
    lignes << QStringLiteral("DEST=")
            + (Destinataire.isEmpty() ? QString()
                                      : QStringLiteral("?<TAB>%1<TAB>%1<TAB>%1<RC>").arg(Destinataire));
    lignes << QStringLiteral("SUJET=") + FSujet;
    lignes << QStringLiteral("CORPS=") + corps;
    if (FFichierJoint.Count() > 0) {
        QString fichiers;
        // Each path is followed by a semicolon, the last one included: "a.pdf;b.pdf;". With no
        // attachment the FIC_JOINT line is left out.
        for (int i = 0; i < FFichierJoint.Count(); ++i)
            fichiers += FFichierJoint[i] + u';';
        lignes << QStringLiteral("FIC_JOINT=") + fichiers;
    }
    lignes << QStringLiteral("AUTO=NON");
    return lignes;
}

bool TClientMessagerieVireo::Envoyer()
{
    // Both failures are raised and caught here so that they share one warning and a false answer;
    // other exceptions go through to the caller.
    try {
        if (!FInstalle)
            throw EGestionErreurClientMessagerieVireo(QStringLiteral("Le client de messagerie n'est pas installé !"));
        if (!KWEFichier::Existe(FCheminProg))
            throw EGestionErreurClientMessagerieVireo(QStringLiteral("Fichier introuvable ! \"%1\"").arg(FCheminProg));
    } catch (const EGestionErreurClientMessagerieVireo& e) {
        AfficherMessageDlg(e.Message(), mtWarning, {mbOK});
        return false;
    }
    const QString dossier = DossierDemandes();
    if (dossier.isEmpty())
        return false;
    // Requests left by a longer send would match the Demande*.ini mask: after three recipients, a
    // send to two would otherwise still find the old Demande2.ini.
    KWEFichier::SupprimerSelonExtension(dossier, QStringLiteral(".ini"));
    // Each request through the saving routine: nothing written through a link, no empty request
    // left by a full disk.
    auto ecrire = [](const QString& Chemin, const QByteArray& Octets) {
        int erreur = 0;
        // Mode 0600 lets only the owner read and write the file, for the requests as well as for
        // the password.
        if (TFichierSur::Enregistrer(Chemin, Octets, erreur, 0600))
            return true;
        KweMessageDlg::Afficher(QStringLiteral("Impossible de créer le fichier \"%1\" : %2").arg(Chemin, TFichierSur::Cause(erreur)),
                                mtError, TMsgDlgButtons{mbOK});
        return false;
    };
    // At least one request is written: no recipient gives Demande.ini with an empty DEST, three
    // give Demande.ini, Demande1.ini and Demande2.ini.
    const int nb = std::max(FLstDestinataire.Count(), 1);
    for (int i = 0; i < nb; ++i)
        if (!ecrire(CheminDemandeMessagerie(dossier, i),
                    StringToAnsi(LignesDemande(i < FLstDestinataire.Count() ? FLstDestinataire[i] : QString())
                                     .join(QStringLiteral("\r\n"))
                                 + QStringLiteral("\r\n"))))
            return false;
    QString switchPass, motDePasse;
    // Only the value is used here; ArgumentsProgramme calls the same method for the switch, so the
    // file's content and the switch describe the same form of password.
    MotDePasseProgramme(switchPass, motDePasse);
    const QString fichierPass = QDir(dossier).filePath(QStringLiteral("Demande.pass"));
    if (!ecrire(fichierPass, StringToAnsi(motDePasse)))
        return false;
    const bool multiple = FLstDestinataire.Count() > 1;
    // QProcess starts the program without a shell, so the mask reaches it unexpanded. Demande.pass
    // does not match it.
    const QString demande =
        multiple ? QDir(dossier).filePath(QStringLiteral("Demande*.ini")) : CheminDemandeMessagerie(dossier, 0);

    // Waited for with a time-out; the windows stay responsive meanwhile.
    QProcess programme;
    programme.setProgram(FCheminProg);
    programme.setArguments(ArgumentsProgramme(demande, multiple ? QStringLiteral("OUI") : QStringLiteral("NON"), fichierPass));
    programme.setWorkingDirectory(QFileInfo(FCheminProg).absolutePath());
    QEventLoop boucle;
    QTimer delai;
    delai.setSingleShot(true);
    bool expire = false;
    // The signals are connected before start() so that an early failure is not missed. A program
    // that fails to start does not emit finished, hence the second connection.
    QObject::connect(&programme, &QProcess::finished, &boucle, &QEventLoop::quit);
    QObject::connect(&programme, &QProcess::errorOccurred, &boucle, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            boucle.quit();
    });
    QObject::connect(&delai, &QTimer::timeout, &boucle, [&] {
        expire = true;
        boucle.quit();
    });
    programme.start();
    // A start that has already failed must not enter the loop: a quit() sent before exec() has no
    // effect, and the wait would last the whole time-out.
    if (programme.state() != QProcess::NotRunning) {
        delai.start(DelaiAttente());
        boucle.exec();
        // The state is read again because the program may have ended just as the timer fired. The
        // wait after kill() lets the process end before its QProcess object is destroyed.
        if (expire && programme.state() != QProcess::NotRunning) {
            programme.kill();   // this process only, by its id
            programme.waitForFinished(5000);
        }
    }
    // A failed start is only logged, so that the password file is still removed below; the request
    // then carries no ETAT and the answer is false.
    if (programme.error() == QProcess::FailedToStart)
        KWELog::Signaler(QStringLiteral("Client de messagerie non démarré : ") + programme.errorString());
    // Removed after the wait, since the program reads it while running, and ahead of the returns
    // that follow.
    QFile::remove(fichierPass);
    if (expire) {
        KweMessageDlg::Afficher(QStringLiteral("Le client de messagerie ne répond plus : il a été arrêté."), mtError,
                                TMsgDlgButtons{mbOK});
        return false;
    }
    // Only the first request is looked at, even when several were sent. LignesDemande writes no
    // ETAT, so the value can only come from the program; a missing file counts as not processed.
    if (!QFileInfo::exists(CheminDemandeMessagerie(dossier, 0)))
        return false;
    QSettings reponse(CheminDemandeMessagerie(dossier, 0), QSettings::IniFormat);
    return reponse.value(QStringLiteral("SRVMAIL/ETAT")).toString() == u"TRAITE";
}

void TClientMessagerieVireo::MotDePasseProgramme(QString& Switch, QString& Valeur) const
{
    if (!FVersionSQL) {
        Switch = QStringLiteral("/FICHIERPASSE=");
        Valeur = FPass;
        return;
    }
    // ArgumentMotDePasse gives -PASS="value" or -PASSCRYPTE="value": the file holds the value, the
    // switch says which form it is.
    const QString argument = ArgumentMotDePasse(FPass);
    // The cut is at the first equals sign, so a password that contains one stays whole:
    // -PASS="a=b" is cut at index 5 and gives a=b once its quotes are gone.
    const qsizetype egal = argument.indexOf(u'=');
    Valeur = argument.mid(egal + 1);
    // The size test keeps a lone quote from being taken for both the opening and the closing one.
    if (Valeur.size() >= 2 && Valeur.startsWith(u'"') && Valeur.endsWith(u'"'))
        Valeur = Valeur.mid(1).chopped(1);
    Switch = argument.left(egal).compare(QStringLiteral("-PASSCRYPTE"), Qt::CaseInsensitive) == 0
                 ? QStringLiteral("-FICHIERPASSCRYPTE=")
                 : QStringLiteral("-FICHIERPASS=");
}

QStringList TClientMessagerieVireo::ArgumentsProgramme(const QString& Demande, const QString& Multiple,
                                                       const QString& FichierPass) const
{
    QString switchPass, valeur;
    MotDePasseProgramme(switchPass, valeur);
    // Each argument is its own list element, so blanks in a path or a name need no quoting. The
    // SQL form uses dashes and adds the server and the base.
    if (!FVersionSQL)
        return {QStringLiteral("/UTILISATEUR=") + FUser, switchPass + FichierPass, QStringLiteral("/DEMANDE=") + Demande,
                QStringLiteral("/MULTIPLE=") + Multiple};
    return {QStringLiteral("-USER=") + FUser,          switchPass + FichierPass,
            QStringLiteral("-SERVEUR=") + FServeur,    QStringLiteral("-BASE=") + FBase,
            QStringLiteral("-DEMANDE=") + Demande,     QStringLiteral("-MULTIPLE=") + Multiple};
}

int TClientMessagerieVireo::DelaiAttente() const
{
    // A delay declared with the installation wins, and the registry is then not read.
    if (FDelaiAttenteMs > 0)
        return FDelaiAttenteMs;
    const QString cle = QStringLiteral("Software\\MERIL-TASKA\\Global\\ClientMessagerie");
    const QString entree = QStringLiteral("DelaiAttenteMinutes");
    QString valeur;
    try {
        // The user's setting is tried before the machine's; a read that raises is logged and leads
        // to the default delay.
        valeur = KWERegistre::Lire(HKEY_CURRENT_USER, cle, entree);
        if (valeur.isEmpty())
            valeur = KWERegistre::Lire(HKEY_LOCAL_MACHINE, cle, entree);
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Lecture du délai du client de messagerie impossible : ") + QString::fromUtf8(e.what()));
    }
    bool ok = false;
    // "5" gives 300000 ms and "2000" is held to 1440 minutes, or 86400000 ms; an empty,
    // non-numeric, zero or negative value gives 30 minutes.
    const int minutes = valeur.trimmed().toInt(&ok);
    // At most 24 hours, so that the milliseconds hold in an int.
    return ok && minutes > 0 ? std::min(minutes, 24 * 60) * 60 * 1000 : 30 * 60 * 1000;
}

bool TClientMessagerieVireo::ClientMessagerieInstalle()
{
    // A temporary bridge is built to ask, so the answer follows the installation declared at the
    // time of the call.
    const bool installe = TClientMessagerieVireo().Installe();
    KWELog::Ecrire(QStringLiteral("ClientMessagerieInstalle"),
                   QStringLiteral("ClientMessagerieVireoInstalle = \"%1\"").arg(KWEValSQLJet::Dialecte().Booleen(installe)));
    return installe;
}

bool TClientMessagerieVireo::ClientMessagerieParDefaut()
{
    QString messagerie;
    LireMessagerieParDefaut(messagerie);
    const bool parDefaut = EstMessagerieVireo(messagerie);
    KWELog::Ecrire(QStringLiteral("ClientMessagerieParDefaut"),
                   QStringLiteral("ClientMessagerieVireoParDefaut = \"%1\"").arg(KWEValSQLJet::Dialecte().Booleen(parDefaut)));
    return parDefaut;
}

void TClientMessagerieVireo::LireMessagerieParDefaut(QString& Messagerie)
{
    // Three places are tried in turn, each only while the previous ones gave nothing: the user's
    // mailto choice, the user's mail client, then the machine's.
    Messagerie = KWERegistre::Lire(HKEY_CURRENT_USER,
                                   QStringLiteral("\\Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\MAILTO\\UserChoice"),
                                   QStringLiteral("Progid")).trimmed();
    if (Messagerie.isEmpty())
        Messagerie = KWERegistre::Lire(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Clients\\Mail"), QString());
    if (Messagerie.isEmpty())
        Messagerie = KWERegistre::Lire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Clients\\Mail"), QString());
    KWELog::Ecrire(QStringLiteral("LireMessagerieParDefaut"), QStringLiteral("MessagerieParDefaut = \"%1\"").arg(Messagerie));
}

bool TClientMessagerieVireo::EnvoyerParClientMessagerie(const QString& Destinataires, const QString& Sujet,
                                                        const QString& Corps, const TStringList* FichiersJoints)
{
    TClientMessagerieVireo client;
    client.SetDestinataire(Destinataires);
    client.SetSujet(Sujet);
    client.SetCorps(Corps);
    // A null list means no attachment; surrounding blanks are taken off each path.
    if (FichiersJoints)
        for (int i = 0; i < FichiersJoints->Count(); ++i)
            client.FichierJoint().Add((*FichiersJoints)[i].trimmed());
    return client.Envoyer();
}

bool TClientMessagerieVireo::EnvoyerParClientMessagerie(const QString& Destinataires, const QString& Sujet,
                                                        const QString& Corps, const QString& FichierJoint)
{
    TStringList fichiers;
    // A blank path must not enter the list, or the request would carry a FIC_JOINT line with an
    // empty entry.
    if (!FichierJoint.trimmed().isEmpty())
        fichiers.Add(FichierJoint);
    return EnvoyerParClientMessagerie(Destinataires, Sujet, Corps, &fichiers);
}
