#include "common/U_ClientMessagerie.h"

#include "core/U_KWEDemarrage.h"
#include "core/U_KWEExecuter.h"
#include "core/U_KWEFichier.h"
#include "core/U_KWELog.h"
#include "core/U_KWERegistre.h"
#include "data/sql/U_KWEValSQL.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString NomDemande = QStringLiteral("Demande.ini");

QString CheminDemande(int i)
{
    const QString nom = i == 0 ? NomDemande : QStringLiteral("Demande%1.ini").arg(i);
    return QDir(ObtenirRepertoireTemp()).filePath(nom);
}

// The items of a comma text: split at commas and, outside double quotes, at blanks.
QStringList DecouperTexteVirgules(const QString& Texte)
{
    QStringList items;
    QString courant;
    bool guillemets = false, enCours = false;
    for (QChar c : Texte) {
        if (c == u'"') {
            guillemets = !guillemets;
            enCours = true;
        } else if (c == u',' || (c == u' ' && !guillemets)) {
            if (enCours || c == u',')
                items << courant;
            courant.clear();
            enCours = false;
        } else {
            courant += c;
            enCours = true;
        }
    }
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
}

bool TClientMessagerieVireo::EstMessagerieVireo(const QString&)
{
    return false;
}

void TClientMessagerieVireo::SetDestinataire(const QString& Valeur)
{
    FLstDestinataire.Clear();
    QString texte = Valeur;
    texte.replace(u';', u',');
    for (const QString& d : DecouperTexteVirgules(texte))
        FLstDestinataire.Add(d);
}

QStringList TClientMessagerieVireo::LignesDemande(const QString& Destinataire) const
{
    QString corps = FCorps;
    corps.replace(u'\t', QStringLiteral("<TAB>"));
    corps.replace(QStringLiteral("\r\n"), QStringLiteral("<RC>"));
    QStringList lignes{QStringLiteral("[SRVMAIL]"), QStringLiteral("MODE=EXTERNE"), QStringLiteral("ACTION=ENVOI")};
    lignes << QStringLiteral("DEST=")
            + (Destinataire.isEmpty() ? QString()
                                      : QStringLiteral("?<TAB>%1<TAB>%1<TAB>%1<RC>").arg(Destinataire));
    lignes << QStringLiteral("SUJET=") + FSujet;
    lignes << QStringLiteral("CORPS=") + corps;
    if (FFichierJoint.Count() > 0) {
        QString fichiers;
        for (int i = 0; i < FFichierJoint.Count(); ++i)
            fichiers += FFichierJoint[i] + u';';
        lignes << QStringLiteral("FIC_JOINT=") + fichiers;
    }
    lignes << QStringLiteral("AUTO=NON");
    return lignes;
}

bool TClientMessagerieVireo::Envoyer()
{
    try {
        if (!FInstalle)
            throw EGestionErreurClientMessagerieVireo(QStringLiteral("Le client de messagerie n'est pas installé !"));
        if (!KWEFichier::Existe(FCheminProg))
            throw EGestionErreurClientMessagerieVireo(QStringLiteral("Fichier introuvable ! \"%1\"").arg(FCheminProg));
    } catch (const EGestionErreurClientMessagerieVireo& e) {
        AfficherMessageDlg(e.Message(), mtWarning, {mbOK});
        return false;
    }
    const QString repTemp = ObtenirRepertoireTemp();
    KWEFichier::SupprimerSelonExtension(repTemp, QStringLiteral(".ini"));
    const int nb = std::max(FLstDestinataire.Count(), 1);
    for (int i = 0; i < nb; ++i) {
        QFile f(CheminDemande(i));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(StringToAnsi(LignesDemande(i < FLstDestinataire.Count() ? FLstDestinataire[i] : QString())
                                 .join(QStringLiteral("\r\n"))
                             + QStringLiteral("\r\n")));
    }
    const bool multiple = FLstDestinataire.Count() > 1;
    const QString demande = multiple ? QDir(repTemp).filePath(QStringLiteral("Demande*.ini")) : CheminDemande(0);
    const QString oui = multiple ? QStringLiteral("OUI") : QStringLiteral("NON");
    const QString ligne = FVersionSQL
        ? QStringLiteral("\"%1\" -USER=\"%2\" -PASSCRYPTE=\"%3\" -SERVEUR=\"%4\" -BASE=\"%5\" -DEMANDE=\"%6\" -MULTIPLE=%7")
              .arg(FCheminProg, FUser, FPass, FServeur, FBase, demande, oui)
        : QStringLiteral("\"%1\" /UTILISATEUR=\"%2\" /PASSE=\"%3\" /DEMANDE=\"%4\" /MULTIPLE=%5")
              .arg(FCheminProg, FUser, FPass, demande, oui);
    const QString dossierCourant = QDir::currentPath();
    QDir::setCurrent(QFileInfo(FCheminProg).absolutePath());
    const int64_t processus = KWEExecuter::ExecWin(ligne, false, 1, false);
    QDir::setCurrent(dossierCourant);
    if (processus != 0)
        KWEExecuter::Attendre(processus);
    if (!QFileInfo::exists(CheminDemande(0)))
        return false;
    QSettings reponse(CheminDemande(0), QSettings::IniFormat);
    return reponse.value(QStringLiteral("SRVMAIL/ETAT")).toString() == u"TRAITE";
}

bool TClientMessagerieVireo::ClientMessagerieInstalle()
{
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
    if (FichiersJoints)
        for (int i = 0; i < FichiersJoints->Count(); ++i)
            client.FichierJoint().Add((*FichiersJoints)[i].trimmed());
    return client.Envoyer();
}

bool TClientMessagerieVireo::EnvoyerParClientMessagerie(const QString& Destinataires, const QString& Sujet,
                                                        const QString& Corps, const QString& FichierJoint)
{
    TStringList fichiers;
    if (!FichierJoint.trimmed().isEmpty())
        fichiers.Add(FichierJoint);
    return EnvoyerParClientMessagerie(Destinataires, Sujet, Corps, &fichiers);
}
