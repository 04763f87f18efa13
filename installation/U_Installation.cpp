#include "installation/U_Installation.h"

#include "core/U_EGestion.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "installation/U_ConstructionBase.h"
#include "installation/U_DescriptionsLivrees.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/StringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// The commons (Jet files of the commons folder) and the reference bases (the "Base" folder).
const QStringList KCommuns{QStringLiteral("C_COMMUN"), QStringLiteral("C_COMPTA"), QStringLiteral("C_PAIE"),
                           QStringLiteral("C_PAIEZX")};
const QStringList KReferences{QStringLiteral("D_COMPTA"), QStringLiteral("D_IMMO"), QStringLiteral("D_REVISION"),
                              QStringLiteral("D_PAIE"), QStringLiteral("TEMP")};
// The commons a new environment's commons folder takes, empty, from the "Base" folder when it is
// prepared from this one.
const QStringList KCommunsVierges{QStringLiteral("C_COMMUN"), QStringLiteral("C_PAIE"), QStringLiteral("C_COMPTA")};

// The structure version the program expects for a base (its version block: "DB_C_COMMUN=240"),
// 0 when the block names none.
int VersionAttendue(const QString& NomLogique)
{
    TStringList infos;
    LireInfosVersion(QString(), infos);
    for (const QString& ligne : infos.ToQStringList())
        if (ligne.section(QLatin1Char('='), 0, 0).compare(NomLogique, Qt::CaseInsensitive) == 0)
            return ligne.section(QLatin1Char('='), 1).toInt();
    return 0;
}

QString MotDePasseAleatoire()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString r;
    for (int i = 0; i < 24; ++i)
        r += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return r;
}

bool Present(const QString& Chemin)
{
    const QFileInfo i(Chemin);
    return i.exists() || i.isSymLink();
}

}   // namespace

const std::vector<TDescriptionBase>& DescriptionsLivrees()
{
    static const std::vector<TDescriptionBase> descriptions = [] {
        std::vector<TDescriptionBase> r;
        for (const auto& [nom, texte] : TextesDescriptionsLivrees())
            r.push_back(LireDescriptionBase(QByteArray(texte), QString::fromLatin1(nom)));
        return r;
    }();
    return descriptions;
}

TDescriptionBase DescriptionLivree(const QString& Nom)
{
    for (const TDescriptionBase& d : DescriptionsLivrees()) {
        if (d.Nom.compare(Nom, Qt::CaseInsensitive) != 0)
            continue;
        TDescriptionBase r = d;
        r.VersionStructure = std::max(r.VersionStructure, VersionAttendue(r.NomLogique()));
        if (r.Table(QStringLiteral("VERSION"))) {
            std::erase_if(r.Lignes, [](const TLigneBase& l) { return l.Table.compare(QLatin1String("VERSION"), Qt::CaseInsensitive) == 0; });
            r.Lignes.push_back({QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), r.VersionStructure}}});
        }
        return r;
    }
    throw EGestion(QStringLiteral("Base \"%1\" non décrite !").arg(Nom));
}

TInstallationCabinet::TInstallationCabinet(const QString& Racine) : FRacine(QDir::cleanPath(QDir(Racine).absolutePath())) {}

std::vector<TInstallationCabinet::TFichierTexte> TInstallationCabinet::FichiersTexte() const
{
    std::vector<TFichierTexte> r;
    const QDir base(RepBase());
    for (const TDescriptionBase& livree : DescriptionsLivrees()) {
        const TDescriptionBase d = DescriptionLivree(livree.Nom);
        r.push_back({base.filePath(d.FichierStructure()), StructureBase(d)});
        if (KCommuns.contains(d.Nom) || KReferences.contains(d.Nom))
            r.push_back({base.filePath(QStringLiteral("DB_%1.ver").arg(d.Nom)), ScriptVersionBase(d)});
    }
    r.push_back({base.filePath(QStringLiteral("donnees.ver")), DonneesVersionInstallation()});
    r.push_back({FichierConfiguration(),
                 QStringLiteral("RepCommun=%1\r\nRepCompta=%2\r\nRepPaie=%3\r\nRepTemporaire=%4\r\nRepEtat=%5\r\nRepProgramme=%6\r\n")
                     .arg(RepCommun(), RepCompta(), RepPaie(), RepTemporaire(), RepEtat(), RepProgramme())
                     .toLocal8Bit()});
    return r;
}

std::vector<TInstallationCabinet::TBaseFichier> TInstallationCabinet::BasesFichiers() const
{
    std::vector<TBaseFichier> r;
    for (const QString& c : KCommuns)
        r.push_back({c, QDir(RepCommun()).filePath(c + QStringLiteral(".MDB"))});
    for (const QString& c : KReferences)
        r.push_back({c, QDir(RepBase()).filePath(c + QStringLiteral(".MDB"))});
    r.push_back({QStringLiteral("TEMP"), QDir(RepBase()).filePath(QStringLiteral("TEMP.DB")), true});
    for (const QString& c : KCommunsVierges)
        r.push_back({c, QDir(RepBase()).filePath(c + QStringLiteral(".MDB"))});
    return r;
}

TRapportInstallation TInstallationCabinet::Installer(const std::optional<TServeurInstallation>& Serveur)
{
    TRapportInstallation rapport;
    const std::vector<TFichierTexte> textes = FichiersTexte();
    const std::vector<TBaseFichier> bases = BasesFichiers();

    // What the folder already holds of this installation.
    QStringList presents, differents, absents;
    for (const TFichierTexte& f : textes) {
        if (!Present(f.Chemin)) {
            absents << f.Chemin;
            continue;
        }
        presents << f.Chemin;
        QByteArray octets;
        int erreur = 0;
        if (!QFileInfo(f.Chemin).isFile() || QFileInfo(f.Chemin).isSymLink() || !TFichierSur::Lire(f.Chemin, octets, erreur)
            || octets != f.Contenu)
            differents << f.Chemin;
    }
    for (const TBaseFichier& b : bases) {
        if (!Present(b.Fichier)) {
            absents << b.Fichier;
            continue;
        }
        presents << b.Fichier;
        if (!QFileInfo(b.Fichier).isFile() || QFileInfo(b.Fichier).isSymLink())
            differents << b.Fichier;
    }
    const bool complete = absents.isEmpty() && differents.isEmpty();
    if (!presents.isEmpty() && !complete)
        throw EGestion(QStringLiteral("Le dossier \"%1\" contient déjà une installation (%2) : rien n'a été modifié.")
                           .arg(FRacine, differents.isEmpty()
                                             ? QDir(FRacine).relativeFilePath(absents.first()) + QStringLiteral(" absent")
                                             : QDir(FRacine).relativeFilePath(differents.first()) + QStringLiteral(" diffère")));
    if (complete) {
        rapport.DejaComplete = true;
        if (Serveur)
            InstallerServeur(*Serveur, rapport);
        return rapport;
    }

    // Made in order; a failure removes what this run made.
    QStringList crees;
    try {
        for (const QString& rep : {RepCommun(), RepBase(), RepCompta(), RepPaie(), RepTemporaire(), RepProgramme(), RepEtat()})
            if (!QDir().mkpath(rep))
                throw EGestion(QStringLiteral("Dossier \"%1\" impossible à créer !").arg(rep));
        for (const TFichierTexte& f : textes) {
            TFichierSur::EnregistrerOuLever(f.Chemin, f.Contenu);
            crees << f.Chemin;
        }
        for (const TBaseFichier& b : bases) {
            ConstruireBaseFichier(DescriptionLivree(b.Nom), b.SQLite ? TMoteurFichierBase::SQLite : TMoteurFichierBase::Jet,
                                  b.Fichier, RepBase());
            crees << b.Fichier;
        }
    } catch (...) {
        for (const QString& f : crees)
            QFile::remove(f);
        throw;
    }
    rapport.Crees = crees;
    if (Serveur)
        InstallerServeur(*Serveur, rapport);
    return rapport;
}

void TInstallationCabinet::InstallerServeur(const TServeurInstallation& Serveur, TRapportInstallation& Rapport) const
{
    TMySQLConnexion admin;
    admin.Hote = Serveur.Hote;
    admin.Port = Serveur.Port;
    admin.Utilisateur = Serveur.Administrateur;
    admin.MotDePasse = Serveur.MotDePasse;
    admin.Connecter();
    const QString dossier = Serveur.Dossier.toLower();
    const QString schemaDossier = QStringLiteral("compta_") + dossier, schemaCopie = QStringLiteral("d_") + dossier;
    const bool dossierPresent = SchemaMariaDBExiste(admin, schemaDossier), copiePresente = SchemaMariaDBExiste(admin, schemaCopie);
    if (dossierPresent && copiePresente && Rapport.DejaComplete)
        return;
    if (dossierPresent || copiePresente)
        throw EGestion(QStringLiteral("Le schéma \"%1\" existe déjà sur le serveur : rien n'y a été modifié.")
                           .arg(dossierPresent ? schemaDossier : schemaCopie));
    Rapport.DejaComplete = false;
    ConstruireSchemaMariaDB(admin, DescriptionLivree(QStringLiteral("D_COMPTA")), schemaDossier);
    Rapport.Crees << schemaDossier;
    try {
        ConstruireSchemaMariaDB(admin, DescriptionLivree(QStringLiteral("D_BRIVOLA")), schemaCopie);
    } catch (...) {
        admin.Executer(QStringLiteral("DROP DATABASE ") + schemaDossier);
        throw;
    }
    Rapport.Crees << schemaCopie;
    // The account of the statements that come from outside: the rows of the two schemas, no
    // other right; its password lives in the user's own settings only. Without it the schemas go
    // again, so that a new run makes them and the account whole.
    const TCompteRestreintMySQL compte{Serveur.CompteRestreint, MotDePasseAleatoire()};
    try {
        CreerCompteRestreintMySQL(admin, schemaDossier, compte);
        admin.Executer(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON `%1`.* TO '%2'@'%'").arg(schemaCopie, compte.Utilisateur));
        EnregistrerCompteRestreintMySQL(schemaDossier, compte);
        EnregistrerCompteRestreintMySQL(schemaCopie, compte);
    } catch (...) {
        for (const QString& schema : {schemaDossier, schemaCopie})
            try {
                admin.Executer(QStringLiteral("DROP DATABASE ") + schema);
            } catch (const std::exception& e) {
                KWELog::Signaler(QStringLiteral("Installation : le schéma %1 n'a pas pu être supprimé (%2)").arg(schema, QString::fromUtf8(e.what())));
            }
        throw;
    }
    Rapport.CompteRestreint = compte.Utilisateur;
}
