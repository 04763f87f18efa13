#include "installation/U_Installation.h"

#include "core/U_EGestion.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEGestionBdd.h"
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

QString SchemaCommunsServeur() { return KWEGestionBddSQL::ObtenirNomSchema(QStringLiteral("C_COMMUN.MDB"), QString()); }

namespace {
// The delivered base Nom as a server schema holds it: its version table named after the base
// (VERSION_COMPTA...), as the programs and the update read it where several bases share a schema.
TDescriptionBase DescriptionVersionServeur(const QString& Nom)
{
    TDescriptionBase d = DescriptionLivree(Nom);
    const QString version = KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(d.Nom);
    for (TTableBase& t : d.Tables)
        if (t.Nom.compare(QLatin1String("VERSION"), Qt::CaseInsensitive) == 0)
            t.Nom = version;
    for (TLigneBase& l : d.Lignes)
        if (l.Table.compare(QLatin1String("VERSION"), Qt::CaseInsensitive) == 0)
            l.Table = version;
    return d;
}
}   // namespace

TDescriptionBase DescriptionCommunsServeur()
{
    TDescriptionBase r;
    for (const QString& nom : {QStringLiteral("C_COMMUN"), QStringLiteral("C_COMPTA"), QStringLiteral("C_PAIE")}) {
        // Each base reads its version from its own table once the commons share one schema.
        const TDescriptionBase d = DescriptionVersionServeur(nom);
        const QString version = KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(nom);
        if (r.Nom.isEmpty()) {
            r = d;
            r.Schema = SchemaCommunsServeur();
            continue;
        }
        // A version table an earlier base already describes (C_COMMUN holds VERSION_PAIE) still
        // holds this base's version.
        const bool dejaDecrite = r.Table(version) != nullptr;
        CompleterDescription(r, d);
        if (dejaDecrite) {
            std::erase_if(r.Lignes, [&](const TLigneBase& l) { return l.Table.compare(version, Qt::CaseInsensitive) == 0; });
            for (const TLigneBase& l : d.Lignes)
                if (l.Table == version)
                    r.Lignes.push_back(l);
        }
    }
    return r;
}

TDescriptionBase DescriptionDossierServeur() { return DescriptionVersionServeur(QStringLiteral("D_COMPTA")); }

std::vector<TInstallationCabinet::TFichierTexte>
TInstallationCabinet::FichiersTexte(const std::optional<TServeurInstallation>& Serveur) const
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
    QString configuration =
        QStringLiteral("RepCommun=%1\r\nRepCompta=%2\r\nRepPaie=%3\r\nRepTemporaire=%4\r\nRepEtat=%5\r\nRepProgramme=%6\r\n")
            .arg(RepCommun(), RepCompta(), RepPaie(), RepTemporaire(), RepEtat(), RepProgramme());
    // The commons' server; its account is the user's own setting, never this file's.
    if (Serveur && Serveur->Communs)
        configuration += QStringLiteral("AdrSrvDonnees=%1:%2\r\n").arg(Serveur->Hote).arg(Serveur->Port);
    r.push_back({FichierConfiguration(), configuration.toLocal8Bit()});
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

namespace {

void SupprimerSchemaInstallation(TMySQLConnexion& Admin, const QString& Schema)
{
    try {
        Admin.Executer(QStringLiteral("DROP DATABASE IF EXISTS ") + Schema);
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Installation : le schéma %1 n'a pas pu être supprimé (%2)").arg(Schema, QString::fromUtf8(e.what())));
    }
}

[[noreturn]] void RefuserSchema(const QString& Schema)
{
    throw EGestion(QStringLiteral("Le schéma \"%1\" existe déjà sur le serveur : rien n'y a été modifié.").arg(Schema));
}

// What a run makes on the server: read first (a refusal touches nothing), then made in order,
// and undone in reverse when the run fails.
class TTravauxServeur {
public:
    // Partage: the shared file of the accounts, for the firm's other collaborators.
    TTravauxServeur(const TServeurInstallation& Serveur, const QString& Partage) : FServeur(Serveur), FPartage(Partage)
    {
        FAdmin.Hote = Serveur.Hote;
        FAdmin.Port = Serveur.Port;
        FAdmin.Utilisateur = Serveur.Administrateur;
        FAdmin.MotDePasse = Serveur.MotDePasse;
        FAdmin.Connecter();
        const QString dossier = Serveur.Dossier.toLower();
        FSchemaDossier = QStringLiteral("compta_") + dossier;
        FSchemaCopie = QStringLiteral("d_") + dossier;
    }

    // Decides what to make; DossierComplet: the folder already holds this installation whole.
    void Examiner(bool DossierComplet)
    {
        const bool dossier = SchemaMariaDBExiste(FAdmin, FSchemaDossier), copie = SchemaMariaDBExiste(FAdmin, FSchemaCopie);
        if (!(dossier && copie && DossierComplet)) {
            if (dossier || copie)
                RefuserSchema(dossier ? FSchemaDossier : FSchemaCopie);
            FFaireDossier = true;
        }
        if (FServeur.Communs) {
            // The commons' schema is this installation's when this user's account for it works.
            if (SchemaMariaDBExiste(FAdmin, SchemaCommunsServeur())) {
                if (!DossierComplet || !CompteCommunsFonctionne())
                    RefuserSchema(SchemaCommunsServeur());
            } else
                FFaireCommuns = true;
        }
        if (FFaireCommuns && FFaireDossier && FServeur.CompteRestreint.compare(FServeur.CompteCommuns, Qt::CaseInsensitive) == 0)
            throw EGestion(QStringLiteral("Le compte des communs et celui des dossiers doivent être distincts (\"%1\") : rien n'a été modifié.")
                               .arg(FServeur.CompteCommuns));
        // An account of the same name serves another installation: it is not taken over.
        if (FFaireCommuns)
            RefuserCompteExistant(FServeur.CompteCommuns);
        if (FFaireDossier)
            RefuserCompteExistant(FServeur.CompteRestreint);
    }
    bool RienAFaire() const { return !FFaireCommuns && !FFaireDossier; }

    void Faire(TRapportInstallation& Rapport)
    {
        if (FFaireCommuns) {
            ConstruireSchemaMariaDB(FAdmin, DescriptionCommunsServeur(), SchemaCommunsServeur());
            FSchemas << SchemaCommunsServeur();
        }
        if (FFaireDossier) {
            ConstruireSchemaMariaDB(FAdmin, DescriptionDossierServeur(), FSchemaDossier);
            FSchemas << FSchemaDossier;
            ConstruireSchemaMariaDB(FAdmin, DescriptionLivree(QStringLiteral("D_BRIVOLA")), FSchemaCopie);
            FSchemas << FSchemaCopie;
        }
        Rapport.Crees << FSchemas;
        Rapport.Schemas = FSchemas;
        // The accounts: the rows of their schemas, no other right; their passwords live in the
        // user's own settings only.
        std::vector<std::pair<QString, TCompteRestreintMySQL>> enregistrements;
        if (FFaireCommuns) {
            const TCompteRestreintMySQL compte{FServeur.CompteCommuns, MotDePasseAleatoire()};
            FComptes << compte.Utilisateur;
            CreerCompteRestreintMySQL(FAdmin, SchemaCommunsServeur(), compte);
            enregistrements.emplace_back(SchemaCommunsServeur(), compte);
        }
        if (FFaireDossier) {
            // The account of the statements that come from outside.
            const TCompteRestreintMySQL compte{FServeur.CompteRestreint, MotDePasseAleatoire()};
            FComptes << compte.Utilisateur;
            CreerCompteRestreintMySQL(FAdmin, FSchemaDossier, compte);
            AccorderSchemaCompteRestreintMySQL(FAdmin, FSchemaCopie, compte.Utilisateur);
            enregistrements.emplace_back(FSchemaDossier, compte);
            enregistrements.emplace_back(FSchemaCopie, compte);
        }
        // In the user's own settings, and in the machine's shared file for the firm's other
        // collaborators.
        FPartageNouveau = !QFileInfo(FPartage).exists() && !QFileInfo(FPartage).isSymLink();
        for (const auto& [schema, compte] : enregistrements) {
            FEnregistres << schema;
            EnregistrerCompteRestreintMySQL(schema, compte);
            PartagerCompteRestreintMySQL(FPartage, schema, compte);
        }
        if (FFaireCommuns)
            Rapport.CompteCommuns = FServeur.CompteCommuns;
        if (FFaireDossier)
            Rapport.CompteRestreint = FServeur.CompteRestreint;
    }

    // Removes what Faire made (never raises: what cannot be removed is logged).
    void Defaire() noexcept
    {
        for (const QString& schema : FEnregistres)
            try {
                EnregistrerCompteRestreintMySQL(schema, TCompteRestreintMySQL());
                if (!FPartageNouveau)
                    PartagerCompteRestreintMySQL(FPartage, schema, TCompteRestreintMySQL());
            } catch (const std::exception& e) {
                KWELog::Signaler(QStringLiteral("Installation : le compte de %1 n'a pas pu être effacé des réglages (%2)")
                                     .arg(schema, QString::fromUtf8(e.what())));
            }
        if (FPartageNouveau && !FEnregistres.isEmpty()) {
            QFile::remove(FPartage);
            QFile::remove(FPartage + QStringLiteral(".lock"));
        }
        for (const QString& compte : FComptes)
            try {
                FAdmin.Executer(QStringLiteral("DROP USER IF EXISTS %1@'%'").arg(FAdmin.Litteral(compte)));
            } catch (const std::exception& e) {
                KWELog::Signaler(QStringLiteral("Installation : le compte %1 n'a pas pu être supprimé (%2)").arg(compte, QString::fromUtf8(e.what())));
            }
        for (const QString& schema : FSchemas)
            SupprimerSchemaInstallation(FAdmin, schema);
    }

private:
    // This user's account for the commons' schema logs in and reads the commons' version.
    bool CompteCommunsFonctionne() const
    {
        const TCompteRestreintMySQL compte = LireCompteRestreintMySQL(SchemaCommunsServeur());
        if (!compte.Defini())
            return false;
        try {
            TMySQLConnexion c;
            c.Hote = FServeur.Hote;
            c.Port = FServeur.Port;
            c.Utilisateur = compte.Utilisateur;
            c.MotDePasse = compte.MotDePasse;
            c.Connecter();
            c.Lire(QStringLiteral("SELECT MAX(VER_NUM) FROM %1.%2")
                       .arg(SchemaCommunsServeur(), KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(QStringLiteral("C_COMMUN"))));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    void RefuserCompteExistant(const QString& Compte)
    {
        auto q = FAdmin.Lire(QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE User = %1").arg(FAdmin.Litteral(Compte)));
        if (q->Suivant() && q->Texte(0).toInt() > 0)
            throw EGestion(QStringLiteral("Le compte \"%1\" existe déjà sur le serveur : rien n'y a été modifié.").arg(Compte));
    }

    const TServeurInstallation& FServeur;
    const QString FPartage;
    bool FPartageNouveau = false;
    TMySQLConnexion FAdmin;
    QString FSchemaDossier, FSchemaCopie;
    bool FFaireCommuns = false, FFaireDossier = false;
    QStringList FSchemas, FComptes, FEnregistres;
};

// Makes the folder with its missing parents; Crees gets those made, the deepest last.
void CreerDossier(const QString& Dossier, QStringList& Crees)
{
    QStringList manquants;
    for (QString d = QDir::cleanPath(Dossier); !QFileInfo::exists(d) && !QFileInfo(d).isSymLink(); d = QFileInfo(d).path()) {
        manquants.prepend(d);
        if (QFileInfo(d).path() == d)
            break;
    }
    for (const QString& d : manquants) {
        if (!QDir().mkdir(d))
            throw EGestion(QStringLiteral("Dossier \"%1\" impossible à créer !").arg(Dossier));
        Crees << d;
    }
}

}   // namespace

TRapportInstallation TInstallationCabinet::Installer(const std::optional<TServeurInstallation>& Serveur)
{
    TRapportInstallation rapport;
    const std::vector<TFichierTexte> textes = FichiersTexte(Serveur);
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

    // The server's state, read before anything is made.
    std::optional<TTravauxServeur> serveur;
    if (Serveur) {
        serveur.emplace(*Serveur, FichierComptesRestreintsPartages());
        serveur->Examiner(complete);
    }
    if (complete && (!serveur || serveur->RienAFaire())) {
        rapport.DejaComplete = true;
        return rapport;
    }

    // Made in order; a failure removes what this run made.
    QStringList crees, dossiers;
    try {
        if (!complete) {
            for (const QString& rep : {RepCommun(), RepBase(), RepCompta(), RepPaie(), RepTemporaire(), RepProgramme(), RepEtat()})
                CreerDossier(rep, dossiers);
            for (const TFichierTexte& f : textes) {
                TFichierSur::EnregistrerOuLever(f.Chemin, f.Contenu);
                crees << f.Chemin;
            }
            for (const TBaseFichier& b : bases) {
                ConstruireBaseFichier(DescriptionLivree(b.Nom), b.SQLite ? TMoteurFichierBase::SQLite : TMoteurFichierBase::Jet,
                                      b.Fichier, RepBase());
                crees << b.Fichier;
            }
        }
        rapport.Crees = crees;
        if (serveur)
            serveur->Faire(rapport);
    } catch (...) {
        if (serveur)
            serveur->Defaire();
        for (const QString& f : crees)
            QFile::remove(f);
        for (auto d = dossiers.crbegin(); d != dossiers.crend(); ++d)
            QDir().rmdir(*d);
        throw;
    }
    return rapport;
}
