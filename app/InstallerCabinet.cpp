// Makes a firm's installation in a folder from the delivered descriptions of its bases:
//   InstallerCabinet <dossier> [--mariadb hote:port --admin utilisateur [--dossier code]
//                               [--compte utilisateur] [--communs-sur-serveur [--compte-communs utilisateur]]]
// The administrator's password of the server is read from the variable
// KWE_MARIADB_ADMIN_MOT_DE_PASSE, else from the first line of the standard input; it is never taken
// from the command line nor printed. A run stopped midway is finished, or undone and made again,
// by the next one. Status 0 when the installation is made or was already whole,
// 1 when it is refused or fails (the reason, and what the run left behind, on the error output),
// 2 for a refused command line. The command's log "erreurs_installercabinet.rpt", in the user's
// temporary folder, holds what a run could not do or undo with its cause (never a password).
#include "core/U_EGestion.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "installation/U_Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// The first line of the standard input; typed at a terminal, it is not shown while typed.
QString LireMotDePasse()
{
    // avant keeps the terminal's settings so that they can be put back after the reading. When the
    // input is a pipe or a file, or its settings cannot be read, there is no prompt and nothing is
    // changed.
    termios avant{};
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &avant) == 0;
    if (terminal) {
        // The prompt goes to the error output, which keeps it out of the standard output when that
        // is redirected.
        std::fprintf(stderr, "Mot de passe de l'administrateur : ");
        termios sansEcho = avant;
        // Only the echo is turned off; line editing still works and the reading still ends at
        // Enter. TCSAFLUSH drops what was typed before the prompt and not yet read.
        sansEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &sansEcho);
    }
    std::string ligne;
    // At the end of the input with nothing read, ligne stays empty and an empty password is
    // returned.
    std::getline(std::cin, ligne);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &avant);
        // The Enter key was not echoed either, so the cursor is still on the prompt's line.
        std::fprintf(stderr, "\n");
    }
    // getline leaves the CR of a CR LF ending: "abc\r" becomes "abc". A CR anywhere else in the
    // line is removed too.
    return QString::fromStdString(ligne).remove(QLatin1Char('\r'));
}

// What the command does, counted from the descriptions it builds from, and where it writes the
// restricted accounts' passwords.
QString UsageInstallerCabinet()
{
    const qsizetype tablesCommuns = DescriptionCommunsServeur().Tables.size();
    const qsizetype tablesDossier = DescriptionDossierServeur().Tables.size();
    const qsizetype tablesCopie = DescriptionLivree(QStringLiteral("D_BRIVOLA")).Tables.size();
    // The same call supplies the path in main's final report, so the help and the report name the
    // same file.
    const QString partage = FichierComptesRestreintsPartages();
    // Each arg call fills the lowest numbered marker left, so the calls below must follow the
    // numbers: tables of the file's schema, tables of its copy, shared file, tables of the common
    // bases.
    return QStringLiteral(
               "usage : InstallerCabinet <dossier> [--mariadb hote:port --admin utilisateur [--dossier code] [--compte utilisateur]\n"
               "                                    [--communs-sur-serveur [--compte-communs utilisateur]]]\n"
               "Crée dans <dossier> les bases communes (Commun/), les bases de référence des dossiers, les modèles TEMP, les\n"
               "fichiers de structure et les scripts de version (Commun/Base/), les dossiers Compta/, Paie/, Temp/, Etats/ et\n"
               "Programme/, et le fichier de configuration installation.kwe, que les programmes de la famille (comptabilité,\n"
               "paie) lisent quand ils sont lancés avec /FICHIERCONFIG=<dossier>/installation.kwe.\n"
               "  --mariadb hote:port    crée aussi sur ce serveur le schéma du dossier compta_<code> (%1 tables : ses bases de\n"
               "                         comptabilité, d'immobilisations et de révision), sa copie en ligne d_<code> (%2 tables)\n"
               "                         et un compte restreint aux lignes de ces deux schémas ; installation.kwe nomme alors\n"
               "                         le serveur (OxaClientSQLServeur) ; une adresse IPv6 s'écrit entre crochets ([::1]:3306)\n"
               "  --admin utilisateur    le compte d'administration du serveur ; son mot de passe est lu dans\n"
               "                         KWE_MARIADB_ADMIN_MOT_DE_PASSE, sinon sur l'entrée standard. Ses droits sont lus avant\n"
               "                         toute création : CREATE, DROP, INDEX, SELECT, INSERT, UPDATE, DELETE et GRANT OPTION\n"
               "                         sur les schémas créés, CREATE USER, SELECT sur mysql.user ; il lui en manque un : refusé,\n"
               "                         rien n'est créé\n"
               "  --dossier code         le code du dossier des schémas (modele par défaut)\n"
               "  --compte utilisateur   le compte restreint du dossier (kwe_dossiers par défaut) ; son mot de passe, tiré au\n"
               "                         hasard, est enregistré dans les réglages de l'utilisateur et dans le fichier partagé de\n"
               "                         la machine %3 (lisible par son propriétaire et son groupe)\n"
               "  --communs-sur-serveur  crée aussi sur ce serveur les communs : un schéma prod_commun tenant les six bases\n"
               "                         communes C_COMMUN, C_COMPTA, C_PAIE, C_REVISION, C_GRPERS et C_PLAQPERS (%4 tables),\n"
               "                         et un compte restreint aux lignes de ce schéma ; installation.kwe nomme alors le\n"
               "                         serveur (AdrSrvDonnees), et les programmes lancés dessus y lient leurs communs\n"
               "  --compte-communs utilisateur\n"
               "                         le compte restreint des communs (kwe_communs par défaut) ; son mot de passe, tiré au\n"
               "                         hasard, est enregistré comme celui de --compte\n"
               "Une installation interrompue (installation.encours) est terminée, ou défaite puis refaite, par la commande\n"
               "relancée avec les mêmes options ; une installation déjà complète n'est pas modifiée.\n"
               "Le journal de la commande, refait à chaque passage, est erreurs_installercabinet.rpt dans le dossier\n"
               "temporaire de l'utilisateur ($TMPDIR, sinon /tmp/kwe-<uid>) : ce qu'elle n'a pas pu faire ou défaire, et pourquoi.\n")
        .arg(tablesDossier)
        .arg(tablesCopie)
        .arg(partage)
        .arg(tablesCommuns);
}

// Options that consume the argument after them. main tests membership here before it looks at the
// name, so an option added here also needs its branch in main, otherwise its value is read and
// dropped.
const QStringList OptionsAValeur{QStringLiteral("--mariadb"), QStringLiteral("--admin"), QStringLiteral("--dossier"),
                                 QStringLiteral("--compte"), QStringLiteral("--compte-communs")};

// "hote", "hote:port", "[adresse IPv6]" or "[adresse IPv6]:port" (3306 by default); false for
// anything else.
bool LireServeur(const QString& Valeur, QString& Hote, int& Port)
{
    // Hote and Port may already be changed when false is returned; they count only after true.
    QString reste;
    if (Valeur.startsWith(QLatin1Char('['))) {
        const qsizetype fin = Valeur.indexOf(QLatin1Char(']'));
        if (fin < 0)
            return false;
        // For "[::1]:3306", fin is 4: Hote takes the 3 characters "::1" and reste is ":3306". Text
        // after the bracket that does not begin with a colon, as in "[::1]3306", is refused.
        Hote = Valeur.mid(1, fin - 1);
        reste = Valeur.mid(fin + 1);
        if (!reste.isEmpty() && !reste.startsWith(QLatin1Char(':')))
            return false;
    } else {
        // "srv:3307" gives "srv" and ":3307". For "fe80::1" the host would be "fe80" and the rest
        // "::1", whose two colons reveal an unbracketed IPv6 address.
        Hote = Valeur.section(QLatin1Char(':'), 0, 0);
        reste = Valeur.mid(Hote.size());
        if (reste.count(QLatin1Char(':')) > 1)
            return false;   // an IPv6 address goes between brackets
    }
    bool ok = true;
    // The default port applies only when there is no colon: "srv:" leaves an empty text to
    // convert, toInt fails, and the value is refused. An empty host, as in "[]" or ":3306", is
    // refused on the next line.
    Port = reste.isEmpty() ? 3306 : reste.mid(1).toInt(&ok);
    return ok && !Hote.isEmpty() && Port >= 1 && Port <= 65535;
}

// Returns the status for main to hand back directly. It is called only while the arguments are
// being checked, before the log is created or the installation started.
int Refuser(const QString& Raison)
{
    std::fprintf(stderr, "InstallerCabinet : %s\n%s", qPrintable(Raison), qPrintable(UsageInstallerCabinet()));
    return 2;
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Looked for before any other argument is checked, so it wins wherever it stands, even beside
    // an invalid option. The help then goes to the standard output with status 0, whereas Refuser
    // prints it on the error output.
    if (args.contains(QStringLiteral("--help")))
        return std::fputs(qPrintable(UsageInstallerCabinet()), stdout), 0;
    QString racine;
    // Stays empty for an installation without a server. Any option that takes a value fills it, so
    // "--dossier" alone is enough to make the test on "--mariadb" and "--admin" below apply.
    std::optional<TServeurInstallation> serveur;
    // Kept apart from serveur because the flag may come before the option that creates it; it is
    // copied in once the arguments have been checked.
    bool communs = false;
    // Options and folder may come in any order. A repeated option keeps its last value, but a
    // second folder is refused.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--communs-sur-serveur"))
            communs = true;
        else if (a.startsWith(QLatin1String("--"))) {
            if (!OptionsAValeur.contains(a))
                return Refuser(QStringLiteral("option %1 inconnue").arg(a));
            if (i + 1 >= args.size())
                return Refuser(QStringLiteral("valeur absente après %1").arg(a));
            // The next argument is taken as the value whatever it looks like, and the increment
            // keeps the loop from reading it again as an option or a folder.
            const QString v = args.at(++i);
            if (!serveur)
                serveur.emplace();
            if (a == QLatin1String("--mariadb")) {
                if (!LireServeur(v, serveur->Hote, serveur->Port))
                    return Refuser(QStringLiteral("serveur \"%1\" invalide (hote:port, [adresse IPv6]:port)").arg(v));
            } else if (a == QLatin1String("--admin"))
                serveur->Administrateur = v;
            else if (a == QLatin1String("--dossier"))
                serveur->Dossier = v;
            else if (a == QLatin1String("--compte"))
                serveur->CompteRestreint = v;
            else if (a == QLatin1String("--compte-communs"))
                serveur->CompteCommuns = v;
        } else if (racine.isEmpty())
            racine = a;
        else
            return Refuser(QStringLiteral("un seul dossier attendu"));
    }
    if (racine.isEmpty())
        return Refuser(QStringLiteral("dossier absent"));
    // Tested before the next condition so that the flag given without any server option gets its
    // own message.
    if (communs && !serveur)
        return Refuser(QStringLiteral("--communs-sur-serveur demande --mariadb et --admin"));
    // Catches a missing option as well as an empty administrator name, before the password is
    // asked for.
    if (serveur && (serveur->Hote.isEmpty() || serveur->Administrateur.isEmpty()))
        return Refuser(QStringLiteral("--mariadb et --admin vont ensemble"));
    // The command's log, made afresh by each run: the causes of what it could not do or undo.
    KWELog::CreerFichierLog(QDir::cleanPath(ObtenirRepertoireTemp()), QStringLiteral("erreurs_installercabinet.rpt"));
    // Written after the log is created, so that the lines that follow land in this run's file.
    KWELog::EcrireInfoAppli();
    // No option takes a password, and the administrator's is read only afterwards, so it is not
    // part of this line.
    KWELog::Signaler(QStringLiteral("InstallerCabinet ") + args.join(QLatin1Char(' ')));
    if (serveur) {
        serveur->Communs = communs;
        // A variable that is set but empty still counts: the password is then empty and the
        // standard input is not read, so a script does not wait for typing.
        if (qEnvironmentVariableIsSet("KWE_MARIADB_ADMIN_MOT_DE_PASSE"))
            serveur->MotDePasse = qEnvironmentVariable("KWE_MARIADB_ADMIN_MOT_DE_PASSE");
        else
            serveur->MotDePasse = LireMotDePasse();
    }
    // A failure of the installation arrives as an exception and becomes status 1 below; a normal
    // return from Installer means status 0, whatever the report says.
    try {
        TInstallationCabinet installation(racine);
        const TRapportInstallation r = installation.Installer(serveur);
        // Reprise and DejaComplete together give four outcomes. Both true: an interrupted
        // installation was finished. Only Reprise: it was undone and made again, so the creation
        // report follows. Only DejaComplete: nothing was changed. Neither: a first installation.
        if (r.Reprise)
            std::printf("Une installation interrompue dans %s a été %s.\n", qPrintable(installation.Racine()),
                        r.DejaComplete ? "terminée" : "défaite, puis refaite");
        if (r.DejaComplete && !r.Reprise)
            std::printf("Installation déjà complète dans %s : rien n'a été modifié.\n", qPrintable(installation.Racine()));
        else if (r.DejaComplete)
            std::printf("Les programmes de la famille (comptabilité, paie) lisent cette installation avec /FICHIERCONFIG=%s\n",
                        qPrintable(installation.FichierConfiguration()));
        else {
            // The count is cast because the width of qsizetype depends on the platform, while %lld
            // expects a long long.
            std::printf("Installation faite dans %s (%lld éléments créés).\n", qPrintable(installation.Racine()),
                        static_cast<long long>(r.Crees.size()));
            // serveur is dereferenced only inside this loop, so r.Schemas must be empty when no
            // server was given.
            for (const QString& schema : r.Schemas)
                std::printf("Schéma %s créé sur le serveur %s:%d.\n", qPrintable(schema), qPrintable(serveur->Hote), serveur->Port);
            const QString partage = FichierComptesRestreintsPartages();
            // An empty account name in the report means there is none to announce; the two
            // accounts are tested separately, since one can be present without the other.
            if (!r.CompteCommuns.isEmpty())
                std::printf("Compte restreint des communs %s enregistré dans les réglages de l'utilisateur et dans %s.\n",
                            qPrintable(r.CompteCommuns), qPrintable(partage));
            if (!r.CompteRestreint.isEmpty())
                std::printf("Compte restreint %s enregistré dans les réglages de l'utilisateur et dans %s.\n",
                            qPrintable(r.CompteRestreint), qPrintable(partage));
            // Said once for both accounts, as they are recorded in the same shared file.
            if (!r.CompteCommuns.isEmpty() || !r.CompteRestreint.isEmpty())
                std::printf("Ce fichier n'est lisible que par son propriétaire et le groupe de son dossier "
                            "(donnez-lui celui des collaborateurs du cabinet).\n");
            std::printf("Les programmes de la famille (comptabilité, paie) lisent cette installation avec /FICHIERCONFIG=%s\n",
                        qPrintable(installation.FichierConfiguration()));
        }
        return 0;
    } catch (const std::exception& e) {
        // The exception's text is read as UTF-8 to keep its accents; qPrintable then converts it
        // to the encoding of the terminal.
        const QString message = QString::fromUtf8(e.what());
        // The cause goes to the log first, then to the error output.
        KWELog::Signaler(QStringLiteral("InstallerCabinet : ") + message);
        std::fprintf(stderr, "InstallerCabinet : %s\n", qPrintable(message));
        const QString journal = QDir::toNativeSeparators(KWELog::ObtenirNomFichierErreurEnCours());
        // The log's path is added only if there is a log and the message does not already quote
        // it, so that it is not shown twice.
        if (!journal.isEmpty() && !message.contains(journal))
            std::fprintf(stderr, "Journal de la commande : %s\n", qPrintable(journal));
    }
    // Reached only from the catch block, since the try block returns 0 itself.
    return 1;
}
