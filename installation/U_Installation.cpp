#include "installation/U_Installation.h"
#include "installation/U_DroitsAdministration.h"

#include "core/U_EGestion.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "installation/U_ConstructionBase.h"
#include "installation/U_DescriptionsLivrees.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/StringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sqlite3.h>

namespace {

// The commons (Jet files of the commons folder) and the reference bases (the "Base" folder).
const QStringList KCommuns{QStringLiteral("C_COMMUN"),   QStringLiteral("C_COMPTA"), QStringLiteral("C_PAIE"),
                           QStringLiteral("C_PAIEZX"),   QStringLiteral("C_REVISION"), QStringLiteral("C_GRPERS"),
                           QStringLiteral("C_PLAQPERS")};
const QStringList KReferences{QStringLiteral("D_COMPTA"), QStringLiteral("D_IMMO"), QStringLiteral("D_REVISION"),
                              QStringLiteral("D_PAIE"), QStringLiteral("TEMP")};
// The commons a new environment's commons folder takes, empty, from the "Base" folder when it is
// prepared from this one.
const QStringList KCommunsVierges{QStringLiteral("C_COMMUN"),   QStringLiteral("C_PAIE"),   QStringLiteral("C_COMPTA"),
                                  QStringLiteral("C_REVISION"), QStringLiteral("C_GRPERS"), QStringLiteral("C_PLAQPERS")};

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

namespace {
// Several delivered bases as one schema of a server: the first one, then the tables of the others
// it lacks (a table two hold gets the columns it lacks; its rows are the first base's), each base's
// version in its own table.
TDescriptionBase DescriptionSchemaServeur(const QStringList& Bases)
{
    TDescriptionBase r;
    for (const QString& nom : Bases) {
        // Each base reads its version from its own table once the bases share one schema.
        const TDescriptionBase d = DescriptionVersionServeur(nom);
        const QString version = KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(nom);
        if (r.Nom.isEmpty()) {
            r = d;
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
}   // namespace

TDescriptionBase DescriptionCommunsServeur()
{
    // The commons the programs bind on the commons' connection when it is a server's.
    TDescriptionBase r = DescriptionSchemaServeur({QStringLiteral("C_COMMUN"), QStringLiteral("C_COMPTA"), QStringLiteral("C_PAIE"),
                                                   QStringLiteral("C_REVISION"), QStringLiteral("C_GRPERS"),
                                                   QStringLiteral("C_PLAQPERS")});
    r.Schema = SchemaCommunsServeur();
    return r;
}

TDescriptionBase DescriptionDossierServeur()
{
    // The dossier's accounting bases the binding names "compta_<dossier>" on a server.
    return DescriptionSchemaServeur({QStringLiteral("D_COMPTA"), QStringLiteral("D_IMMO"), QStringLiteral("D_REVISION")});
}

QByteArray EncoderFichierConfiguration(const QString& Texte)
{
    // Windows-1252 when its bytes read back as the same text: not when a character lacks a byte
    // there, nor when they would read as UTF-8 (a byte-order mark at their start, or accented
    // letters whose bytes happen to be well-formed UTF-8, "Ã©" for "é").
    if (IsAnsiRepresentable(Texte)) {
        const QByteArray ansi = StringToAnsi(Texte);
        if (AnsiOrUtf8ToString(ansi) == Texte)
            return ansi;
    }
    return QByteArray("\xEF\xBB\xBF") + Texte.toUtf8();
}

QString DecoderFichierConfiguration(const QByteArray& Octets) { return AnsiOrUtf8ToString(Octets); }

QByteArray TInstallationEnCours::Texte() const
{
    QString t = QStringLiteral("; Installation en cours : si ce fichier reste, elle a été interrompue ; la relancer la termine "
                               "ou la refait.\n");
    t += QStringLiteral("Demande=%1\n").arg(Demande);
    if (!Administrateur.isEmpty())
        t += QStringLiteral("Administrateur=%1\n").arg(Administrateur);
    t += QStringLiteral("Fichiers=%1\n").arg(Fichiers ? QStringLiteral("O") : QStringLiteral("N"));
    for (const QString& r : Reglages)
        t += QStringLiteral("Reglage=") + r + QLatin1Char('\n');
    for (const QString& f : Faits)
        t += QStringLiteral("Fait=") + f + QLatin1Char('\n');
    return t.toUtf8();
}

TInstallationEnCours TInstallationEnCours::Lire(const QByteArray& Octets)
{
    TInstallationEnCours e;
    for (QString ligne : QString::fromUtf8(Octets).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        ligne.remove(QLatin1Char('\r'));
        const QString nom = ligne.section(QLatin1Char('='), 0, 0), valeur = ligne.section(QLatin1Char('='), 1);
        if (nom == QLatin1String("Demande"))
            e.Demande = valeur;
        else if (nom == QLatin1String("Administrateur"))
            e.Administrateur = valeur;
        else if (nom == QLatin1String("Fichiers"))
            e.Fichiers = valeur == QLatin1String("O");
        else if (nom == QLatin1String("Reglage"))
            e.Reglages << valeur;
        else if (nom == QLatin1String("Fait"))
            e.Faits << valeur;
    }
    return e;
}

std::function<void(const QString&)> TInstallationCabinet::SurEtape;

void TInstallationCabinet::Etape(const QString& Point) const
{
    if (SurEtape)
        SurEtape(Point);
}

std::vector<TInstallationCabinet::TFichierTexte> TInstallationCabinet::FichiersTexte() const
{
    std::vector<TFichierTexte> r;
    const QDir base(RepBase());
    for (const TDescriptionBase& livree : DescriptionsLivrees()) {
        const TDescriptionBase d = DescriptionLivree(livree.Nom);
        r.push_back({base.filePath(d.FichierStructure()), StructureBase(d)});
        if (KCommuns.contains(d.Nom) || KReferences.contains(d.Nom))
            r.push_back({base.filePath(NomScriptVersion(d.Nom)), ScriptVersionBase(d)});
    }
    r.push_back({base.filePath(QStringLiteral("donnees.ver")), DonneesVersionInstallation()});
    return r;
}

namespace {
// A server as the programs' settings name it: "hote:port", an IPv6 address between brackets.
QString AdresseServeur(const TServeurInstallation& Serveur)
{
    const QString hote = Serveur.Hote.contains(QLatin1Char(':')) ? QLatin1Char('[') + Serveur.Hote + QLatin1Char(']') : Serveur.Hote;
    return QStringLiteral("%1:%2").arg(hote).arg(Serveur.Port);
}
}   // namespace

QStringList TInstallationCabinet::ReglagesConfiguration(const std::optional<TServeurInstallation>& Serveur) const
{
    QStringList r{QStringLiteral("RepCommun=") + RepCommun(),         QStringLiteral("RepCompta=") + RepCompta(),
                  QStringLiteral("RepPaie=") + RepPaie(),             QStringLiteral("RepTemporaire=") + RepTemporaire(),
                  QStringLiteral("RepEtat=") + RepEtat(),             QStringLiteral("RepProgramme=") + RepProgramme()};
    // The servers this run made bases on; their accounts are the user's own settings, never this
    // file's. The commons' server also serves the dossiers' bases; the online copies are reached
    // through the client service's SQL server.
    if (Serveur) {
        if (Serveur->Communs)
            r << QStringLiteral("AdrSrvDonnees=") + AdresseServeur(*Serveur);
        r << QStringLiteral("OxaClientSQLServeur=") + AdresseServeur(*Serveur);
    }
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

// What undoing a run could not remove, each with its cause, for the message that says what the
// run left behind; each one is a line of the log too.
class TRestes {
public:
    void Ajouter(const QString& Element, const QString& Cause)
    {
        FElements << QStringLiteral("%1 (%2)").arg(Element, Cause);
        KWELog::Signaler(QStringLiteral("Installation : %1 n'a pas pu être retiré (%2)").arg(Element, Cause));
    }
    bool Vide() const { return FElements.isEmpty(); }
    QString Texte() const { return FElements.join(QStringLiteral(" ; ")); }

private:
    QStringList FElements;
};

// " Journal : "<file>"." when the log is written, for a message that sends the reader to it.
QString RenvoiJournal()
{
    const QString journal = KWELog::ObtenirNomFichierErreurEnCours();
    return journal.isEmpty() ? QString() : QStringLiteral(" Journal : \"%1\".").arg(QDir::toNativeSeparators(journal));
}

// A failure's message as a sentence of a longer one, ended by its full stop.
QString Phrase(const QString& Message)
{
    const QString m = Message.trimmed();
    return m.endsWith(QLatin1Char('.')) || m.endsWith(QLatin1Char('!')) ? m : m + QLatin1Char('.');
}

// Removes a file the run made; a failure is left with its cause.
void RetirerFichier(const QString& Fichier, TRestes& Restes)
{
    QFile f(Fichier);
    if (Present(Fichier) && !f.remove())
        Restes.Ajouter(QStringLiteral("le fichier \"%1\"").arg(Fichier), f.errorString());
}

void SupprimerSchemaInstallation(TMySQLConnexion& Admin, const QString& Schema, TRestes& Restes)
{
    try {
        Admin.Executer(QStringLiteral("DROP DATABASE IF EXISTS ") + Schema);
    } catch (const std::exception& e) {
        Restes.Ajouter(QStringLiteral("le schéma \"%1\"").arg(Schema), QString::fromUtf8(e.what()));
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
    // Partage: the shared file of the accounts, for the firm's other collaborators. Noter records
    // a step on the server before it is made ("schema x", "compte x", "reglage x"); Etape is the
    // run's named point.
    TTravauxServeur(const TServeurInstallation& Serveur, const QString& Partage, std::function<void(const QString&)> Noter,
                    std::function<void(const QString&)> Etape)
        : FServeur(Serveur), FPartage(Partage), FNoter(std::move(Noter)), FEtape(std::move(Etape))
    {
        FAdmin.Hote = Serveur.Hote;
        FAdmin.Port = Serveur.Port;
        FAdmin.Utilisateur = Serveur.Administrateur;
        FAdmin.MotDePasse = Serveur.MotDePasse;
        // The installation says at once that the server does not answer.
        FAdmin.AttendreServeur = false;
        FAdmin.Connecter();
        const QString dossier = Serveur.Dossier.toLower();
        FSchemaDossier = QStringLiteral("compta_") + dossier;
        FSchemaCopie = QStringLiteral("d_") + dossier;
    }

    // Decides what to make; DossierComplet: the folder already holds this installation whole.
    void Examiner(bool DossierComplet)
    {
        VerifierCasseNomsTables();
        VerifierDroits();
        const bool dossier = SchemaMariaDBExiste(FAdmin, FSchemaDossier), copie = SchemaMariaDBExiste(FAdmin, FSchemaCopie);
        if (!(dossier && copie && DossierComplet)) {
            if (dossier || copie)
                RefuserSchema(dossier ? FSchemaDossier : FSchemaCopie);
            FFaireDossier = true;
        } else {
            // This installation's when this user's account for them works; then checked whole.
            if (!CompteFonctionne(FSchemaDossier))
                RefuserSchema(FSchemaDossier);
            VerifierEntier(FSchemaDossier, DescriptionDossierServeur());
            VerifierEntier(FSchemaCopie, DescriptionLivree(QStringLiteral("D_BRIVOLA")));
        }
        if (FServeur.Communs) {
            // The commons' schema is this installation's when this user's account for it works.
            if (SchemaMariaDBExiste(FAdmin, SchemaCommunsServeur())) {
                if (!DossierComplet || !CompteFonctionne(SchemaCommunsServeur()))
                    RefuserSchema(SchemaCommunsServeur());
                VerifierEntier(SchemaCommunsServeur(), DescriptionCommunsServeur());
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
        // The accounts go to the shared file for the firm's other collaborators: one it could
        // not take is said now, before anything is made.
        if (FFaireCommuns || FFaireDossier)
            if (const QString erreur = ErreurFichierComptesPartages(FPartage); !erreur.isEmpty())
                throw EGestion(QStringLiteral("Les comptes restreints ne peuvent pas être partagés avec les collaborateurs du cabinet "
                                              "(%1) : rien n'a été modifié.")
                                   .arg(erreur));
    }
    bool RienAFaire() const { return !FFaireCommuns && !FFaireDossier; }

    void Faire(TRapportInstallation& Rapport)
    {
        if (FFaireCommuns)
            FaireSchema(DescriptionCommunsServeur(), SchemaCommunsServeur());
        if (FFaireDossier) {
            FaireSchema(DescriptionDossierServeur(), FSchemaDossier);
            FaireSchema(DescriptionLivree(QStringLiteral("D_BRIVOLA")), FSchemaCopie);
        }
        Rapport.Crees << FSchemas;
        Rapport.Schemas = FSchemas;
        // The accounts: the rows of their schemas, no other right; their passwords live in the
        // user's own settings only.
        std::vector<std::pair<QString, TCompteRestreintMySQL>> enregistrements;
        if (FFaireCommuns) {
            const TCompteRestreintMySQL compte{FServeur.CompteCommuns, MotDePasseAleatoire()};
            NoterCompte(compte.Utilisateur);
            CreerCompteRestreintMySQL(FAdmin, SchemaCommunsServeur(), compte);
            enregistrements.emplace_back(SchemaCommunsServeur(), compte);
            FEtape(QStringLiteral("Compte ") + compte.Utilisateur);
        }
        if (FFaireDossier) {
            // The account of the statements that come from outside.
            const TCompteRestreintMySQL compte{FServeur.CompteRestreint, MotDePasseAleatoire()};
            NoterCompte(compte.Utilisateur);
            CreerCompteRestreintMySQL(FAdmin, FSchemaDossier, compte);
            AccorderSchemaCompteRestreintMySQL(FAdmin, FSchemaCopie, compte.Utilisateur);
            enregistrements.emplace_back(FSchemaDossier, compte);
            enregistrements.emplace_back(FSchemaCopie, compte);
            FEtape(QStringLiteral("Compte ") + compte.Utilisateur);
        }
        // In the user's own settings, and in the machine's shared file for the firm's other
        // collaborators.
        FPartageNouveau = !QFileInfo(FPartage).exists() && !QFileInfo(FPartage).isSymLink();
        for (const auto& [schema, compte] : enregistrements) {
            FNoter(QStringLiteral("reglage ") + schema);
            FEnregistres << schema;
            EnregistrerCompteRestreintMySQL(schema, compte);
            PartagerCompteRestreintMySQL(FPartage, schema, compte);
            FEtape(QStringLiteral("Reglage ") + schema);
        }
        if (FFaireCommuns)
            Rapport.CompteCommuns = FServeur.CompteCommuns;
        if (FFaireDossier)
            Rapport.CompteRestreint = FServeur.CompteRestreint;
    }

    // Removes what Faire made (never raises: what cannot be removed goes to Restes, with its
    // cause).
    void Defaire(TRestes& Restes) noexcept
    {
        for (const QString& schema : FEnregistres)
            EffacerReglage(schema, Restes);
        if (FPartageNouveau && !FEnregistres.isEmpty()) {
            RetirerFichier(FPartage, Restes);
            QFile::remove(FPartage + QStringLiteral(".lock"));
        }
        for (const QString& compte : FComptes)
            SupprimerCompte(compte, Restes);
        for (const QString& schema : FSchemas)
            SupprimerSchemaInstallation(FAdmin, schema, Restes);
    }

    // Undoes the steps a stopped run recorded ("schema x", "compte x", "reglage x"): only the
    // names this request makes, so that a record never names what to remove elsewhere. EGestion
    // when the record names another one. What cannot be removed goes to Restes, with its cause.
    void DefaireInterrompue(const QStringList& Faits, TRestes& Restes)
    {
        const QStringList schemas{FSchemaDossier, FSchemaCopie, SchemaCommunsServeur()};
        const QStringList comptes{FServeur.CompteRestreint, FServeur.CompteCommuns};
        for (const QString& f : Faits) {
            const QString genre = f.section(QLatin1Char(' '), 0, 0), nom = f.section(QLatin1Char(' '), 1);
            const bool connu = genre == QLatin1String("compte") ? comptes.contains(nom, Qt::CaseInsensitive)
                                                                : (genre == QLatin1String("schema") || genre == QLatin1String("reglage"))
                                                                      && schemas.contains(nom, Qt::CaseInsensitive);
            if (!connu)
                throw EGestion(QStringLiteral("L'installation interrompue a commencé sur le serveur ce que cette commande ne fait pas "
                                              "(%1) : relancez-la avec les options de l'installation interrompue."
                                              " Rien n'a été modifié.")
                                   .arg(f));
        }
        // The names are checked as the run that made them did.
        SchemaMariaDBExiste(FAdmin, FSchemaDossier);
        SchemaMariaDBExiste(FAdmin, FSchemaCopie);
        for (const QString& f : Faits)
            if (f.startsWith(QLatin1String("reglage ")))
                EffacerReglage(f.section(QLatin1Char(' '), 1), Restes);
        for (const QString& f : Faits)
            if (f.startsWith(QLatin1String("compte ")))
                SupprimerCompte(f.section(QLatin1Char(' '), 1), Restes);
        for (const QString& f : Faits)
            if (f.startsWith(QLatin1String("schema ")))
                SupprimerSchemaInstallation(FAdmin, f.section(QLatin1Char(' '), 1), Restes);
    }

private:
    void FaireSchema(const TDescriptionBase& Description, const QString& Schema)
    {
        FNoter(QStringLiteral("schema ") + Schema);
        // Undone from the moment it may be on the server: a failure that cut the link while it
        // was made leaves it to remove (or, the server gone, to say and to leave to the record).
        ConstruireSchemaMariaDB(FAdmin, Description, Schema, [&] { FEtape(QStringLiteral("Schema ") + Schema); },
                                [&] { FSchemas << Schema; });
    }
    void NoterCompte(const QString& Compte)
    {
        FNoter(QStringLiteral("compte ") + Compte);
        FComptes << Compte;
    }
    // The schema's account out of the user's settings and of the machine's shared file.
    void EffacerReglage(const QString& Schema, TRestes& Restes) noexcept
    {
        try {
            EnregistrerCompteRestreintMySQL(Schema, TCompteRestreintMySQL());
        } catch (const std::exception& e) {
            Restes.Ajouter(QStringLiteral("le compte de %1 dans les réglages de l'utilisateur").arg(Schema), QString::fromUtf8(e.what()));
        }
        try {
            // A missing file stays missing (what a stopped write of it left goes).
            if (QFileInfo(QFileInfo(FPartage).absolutePath()).isDir())
                PartagerCompteRestreintMySQL(FPartage, Schema, TCompteRestreintMySQL());
        } catch (const std::exception& e) {
            Restes.Ajouter(QStringLiteral("le compte de %1 dans \"%2\"").arg(Schema, FPartage), QString::fromUtf8(e.what()));
        }
    }
    void SupprimerCompte(const QString& Compte, TRestes& Restes) noexcept
    {
        try {
            FAdmin.Executer(QStringLiteral("DROP USER IF EXISTS %1@'%'").arg(FAdmin.Litteral(Compte)));
        } catch (const std::exception& e) {
            Restes.Ajouter(QStringLiteral("le compte \"%1\" du serveur").arg(Compte), QString::fromUtf8(e.what()));
        }
    }
    // This user's account for the schema logs in and reads the schema's tables.
    bool CompteFonctionne(const QString& Schema) const
    {
        const TCompteRestreintMySQL compte = LireCompteRestreintMySQL(Schema);
        if (!compte.Defini())
            return false;
        try {
            TMySQLConnexion c;
            c.Hote = FServeur.Hote;
            c.Port = FServeur.Port;
            c.Utilisateur = compte.Utilisateur;
            c.MotDePasse = compte.MotDePasse;
            c.AttendreServeur = false;
            c.Connecter();
            c.Lire(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = %1").arg(c.Litteral(Schema)));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    // A schema of this installation that lacks tables of its description is refused with what to do.
    void VerifierEntier(const QString& Schema, const TDescriptionBase& Description)
    {
        QStringList presentes;
        for (auto q = FAdmin.Lire(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = %1")
                                      .arg(FAdmin.Litteral(Schema.toLower())));
             q->Suivant();)
            presentes << q->Texte(0);
        int manquantes = 0;
        for (const TTableBase& t : Description.Tables)
            manquantes += presentes.contains(t.Nom, Qt::CaseInsensitive) ? 0 : 1;
        if (manquantes > 0)
            throw EGestion(QStringLiteral("Le schéma \"%1\" est incomplet sur le serveur (%2 tables sur %3) : supprimez-le "
                                          "(DROP DATABASE %1) puis relancez la commande ; rien n'a été modifié.")
                               .arg(Schema)
                               .arg(Description.Tables.size() - manquantes)
                               .arg(Description.Tables.size()));
    }
    // The programs name their tables in upper case and the server's schemas hold them in lower case:
    // only a server that folds the names (lower_case_table_names=1) finds them.
    void VerifierCasseNomsTables()
    {
        auto q = FAdmin.Lire(QStringLiteral("SELECT @@lower_case_table_names"));
        const QString valeur = q && q->Suivant() ? q->Texte(0).trimmed() : QString();
        if (valeur != QLatin1String("1"))
            throw EGestion(QStringLiteral("Le serveur %1 n'est pas réglé comme l'installation le demande : lower_case_table_names=%2 "
                                          "(les programmes n'y trouveraient pas les tables des dossiers). Il doit avoir "
                                          "lower_case_table_names=1 ; rien n'a été modifié. Sur Debian : écrivez dans un fichier de "
                                          "/etc/mysql/mariadb.conf.d/ (par exemple 60-kwe.cnf) les lignes \"[mariadbd]\" et "
                                          "\"lower_case_table_names = 1\", puis redémarrez le serveur (systemctl restart mariadb). "
                                          "Les schémas et les tables qu'il tient déjà sous un nom portant des majuscules lui deviennent "
                                          "alors introuvables : sur un serveur qui en tient, sauvegardez-les (mariadb-dump) avant, ou "
                                          "refaites son dossier de données avec mariadb-install-db une fois le fichier écrit.")
                               .arg(AdresseServeur(FServeur), valeur.isEmpty() ? QStringLiteral("?") : valeur));
    }
    // The administration account's rights, read from its grants before anything is made: one it
    // lacks is said in words, with what to do (see U_DroitsAdministration).
    void VerifierDroits()
    {
        std::vector<TDroitAccorde> droits;
        for (auto q = FAdmin.Lire(QStringLiteral("SHOW GRANTS")); q->Suivant();) {
            TDroitAccorde d;
            if (LireDroitAccorde(q->Texte(0), d))
                droits.push_back(d);
        }
        QStringList schemas{FSchemaDossier, FSchemaCopie};
        if (FServeur.Communs)
            schemas.prepend(SchemaCommunsServeur());
        const std::vector<TDroitManquant> manquants = DroitsManquantsInstallation(droits, schemas);
        if (manquants.empty())
            return;
        // The account as the server knows it ("name@host"), for the statement that gives the rights.
        QString compte = QStringLiteral("'%1'@'%'").arg(FServeur.Administrateur);
        if (auto q = FAdmin.Lire(QStringLiteral("SELECT CURRENT_USER()")); q->Suivant()) {
            const QString c = q->Texte(0);
            const qsizetype arobase = c.lastIndexOf(QLatin1Char('@'));
            if (arobase > 0)
                compte = QStringLiteral("'%1'@'%2'").arg(c.left(arobase), c.mid(arobase + 1));
        }
        throw EGestion(TexteDroitsManquants(FServeur.Administrateur, compte, AdresseServeur(FServeur), manquants));
    }
    void RefuserCompteExistant(const QString& Compte)
    {
        auto q = FAdmin.Lire(QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE User = %1").arg(FAdmin.Litteral(Compte)));
        if (q->Suivant() && q->Texte(0).toInt() > 0)
            throw EGestion(QStringLiteral("Le compte \"%1\" existe déjà sur le serveur : rien n'y a été modifié. Il sert une autre "
                                          "installation ou un autre dossier : nommez-en un autre avec %2.")
                               .arg(Compte, MemeNom(Compte, FServeur.CompteCommuns) && FServeur.Communs
                                                ? QStringLiteral("--compte-communs")
                                                : QStringLiteral("--compte")));
    }
    static bool MemeNom(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

    const TServeurInstallation& FServeur;
    const QString FPartage;
    bool FPartageNouveau = false;
    std::function<void(const QString&)> FNoter, FEtape;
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

// Runs Travail, which changes nothing on the server or in the folder before it fails: a failure
// not already worded as a refusal (the server unreachable, a read refused) says so.
void AvantModification(const TServeurInstallation& Serveur, const std::function<void()>& Travail)
{
    try {
        Travail();
    } catch (const EGestion&) {
        throw;
    } catch (const std::exception& e) {
        throw EGestion(QStringLiteral("Serveur %1 : %2 Rien n'a été modifié.").arg(AdresseServeur(Serveur), Phrase(QString::fromUtf8(e.what()))));
    }
}

// ---- The record of a run in progress ----

// A record of a run in progress is a few lines: anything larger is not one.
constexpr qint64 KTailleMaxEnCours = 64 * 1024;

// The server's part of a request, as the record of a run keeps it.
QString DemandeServeur(const std::optional<TServeurInstallation>& Serveur)
{
    if (!Serveur)
        return {};
    return QStringLiteral("--mariadb %1 --dossier %2 --compte %3%4")
        .arg(AdresseServeur(*Serveur), Serveur->Dossier.toLower(), Serveur->CompteRestreint,
             Serveur->Communs ? QStringLiteral(" --communs-sur-serveur --compte-communs ") + Serveur->CompteCommuns : QString());
}

// The options a command needs to undo a stopped run: its server's part, with the administration
// account it used ("--admin <administrateur>" for a record that does not name it).
QString OptionsReprise(const TInstallationEnCours& Interrompue)
{
    const QString admin = QStringLiteral("--admin ")
                          + (Interrompue.Administrateur.isEmpty() ? QStringLiteral("<administrateur>") : Interrompue.Administrateur);
    // "--mariadb <server>" first, then the names.
    const QStringList mots = Interrompue.Demande.split(QLatin1Char(' '));
    if (mots.size() < 2 || mots.first() != QLatin1String("--mariadb"))
        return Interrompue.Demande;
    return (mots.mid(0, 2) + QStringList{admin} + mots.mid(2)).join(QLatin1Char(' '));
}

// The "name=value" lines of a configuration text; names compared without case.
QString ValeurReglage(const QStringList& Lignes, const QString& Nom, bool& Present)
{
    for (const QString& l : Lignes) {
        const qsizetype egal = l.indexOf(QLatin1Char('='));
        if (egal > 0 && l.left(egal).trimmed().compare(Nom, Qt::CaseInsensitive) == 0) {
            Present = true;
            return l.mid(egal + 1);
        }
    }
    Present = false;
    return {};
}

QStringList LignesTexte(const QString& Texte)
{
    QStringList r;
    for (QString l : Texte.split(QLatin1Char('\n')))
        r << l.remove(QLatin1Char('\r'));
    return r;
}

// Whether the folder's installation.kwe (Texte) is this installation's for Attendues: every
// expected setting there with its value, but the online copies' server, which a run with a
// dossier on a server may add (Manquantes receives it). The firm's other lines stay.
bool ConfigurationCompatible(const QString& Texte, const QStringList& Attendues, QStringList& Manquantes)
{
    const QStringList lignes = LignesTexte(Texte);
    for (const QString& a : Attendues) {
        const QString nom = a.section(QLatin1Char('='), 0, 0), valeur = a.section(QLatin1Char('='), 1);
        bool present = false;
        const QString lue = ValeurReglage(lignes, nom, present);
        if (!present) {
            // The commons move to a server only with a new installation.
            if (nom != QLatin1String("OxaClientSQLServeur"))
                return false;
            Manquantes << a;
        } else if (lue.trimmed() != valeur)
            return false;
    }
    return true;
}

// The installation's folders, the deepest first.
QStringList DossiersInstallation(const TInstallationCabinet& I)
{
    return {I.RepBase(), I.RepCommun(), I.RepCompta(), I.RepPaie(), I.RepTemporaire(), I.RepProgramme(), I.RepEtat()};
}

// What a base file leaves beside it while it is written or open: SQLite's journals and the lock
// file. A journal left by a stopped run would be played into a new file of the same name.
QStringList FichiersCompagnons(const QString& Base)
{
    const QFileInfo i(Base);
    return {Base + QStringLiteral("-journal"), Base + QStringLiteral("-wal"), Base + QStringLiteral("-shm"),
            i.dir().filePath(i.completeBaseName() + QStringLiteral(".ldb"))};
}

// Why the base file Fichier is not the delivered base whole ("" when it is): read without any
// change, its tables and its stored version.
QString CauseBaseIncomplete(const TDescriptionBase& Description, const QString& Fichier)
{
    sqlite3* db = nullptr;
    const QByteArray nom = QFile::encodeName(Fichier);
    if (sqlite3_open_v2(nom.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("illisible");
    }
    QString cause;
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    } else
        cause = QStringLiteral("illisible");
    sqlite3_finalize(st);
    for (const TTableBase& t : Description.Tables)
        if (cause.isEmpty() && !tables.contains(t.Nom, Qt::CaseInsensitive))
            cause = QStringLiteral("incomplet");
    if (cause.isEmpty() && Description.Table(QStringLiteral("VERSION"))) {
        int version = -1;
        st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT MAX(VER_NUM) FROM VERSION", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        if (version != Description.VersionStructure)
            cause = QStringLiteral("incomplet");
    }
    sqlite3_close(db);
    return cause;
}

}   // namespace

TRapportInstallation TInstallationCabinet::Installer(const std::optional<TServeurInstallation>& Serveur)
{
    TRapportInstallation rapport;
    const std::vector<TFichierTexte> textes = FichiersTexte();
    const std::vector<TBaseFichier> bases = BasesFichiers();
    const QStringList reglages = ReglagesConfiguration(Serveur);
    auto relatif = [this](const QString& Chemin) { return QDir(FRacine).relativeFilePath(Chemin); };
    // What a write of the installation's text files stopped midway left beside them (a hidden
    // temporary file each): removed once the stopped run is finished or undone.
    auto retirerTemporaires = [&] {
        for (const TFichierTexte& f : textes)
            TFichierSur::SupprimerTemporairesRestes(f.Chemin);
        TFichierSur::SupprimerTemporairesRestes(FichierConfiguration());
        TFichierSur::SupprimerTemporairesRestes(FichierEnCours());
    };

    // A run stopped midway: finished when it had made everything but installation.kwe, undone
    // otherwise.
    if (Present(FichierEnCours())) {
        QByteArray octets;
        int erreur = 0;
        if (!QFileInfo(FichierEnCours()).isFile() || QFileInfo(FichierEnCours()).isSymLink()
            || QFileInfo(FichierEnCours()).size() > KTailleMaxEnCours || !TFichierSur::Lire(FichierEnCours(), octets, erreur))
            throw EGestion(QStringLiteral("L'enregistrement de l'installation en cours \"%1\" est illisible : supprimez-le après "
                                          "avoir vérifié le dossier ; rien n'a été modifié.")
                               .arg(FichierEnCours()));
        const TInstallationEnCours interrompue = TInstallationEnCours::Lire(octets);
        if (interrompue.Faits.contains(QStringLiteral("fin"))) {
            try {
                EcrireConfiguration(interrompue.Reglages);
            } catch (const std::exception& e) {
                throw EGestion(QStringLiteral("L'installation interrompue dans \"%1\" n'a pas pu être terminée : %2 Tout ce qu'elle a fait "
                                              "reste, avec son enregistrement \"%3\", d'après lequel la commande relancée la terminera "
                                              "une fois la cause levée.")
                                   .arg(FRacine, Phrase(QString::fromUtf8(e.what())), FichierEnCours()));
            }
            retirerTemporaires();
        } else {
            const QStringList serveur = interrompue.Faits;
            if (!serveur.isEmpty()) {
                if (DemandeServeur(Serveur) != interrompue.Demande)
                    throw EGestion(QStringLiteral("Une installation interrompue dans \"%1\" a commencé sur un serveur : relancez la "
                                                  "commande avec ses options (%2) pour la défaire, puis la refaire ; rien n'a été "
                                                  "modifié.")
                                       .arg(FRacine, OptionsReprise(interrompue)));
                TRestes restes;
                AvantModification(*Serveur, [&] {
                    TTravauxServeur travaux(*Serveur, FichierComptesRestreintsPartages(), [](const QString&) {}, [](const QString&) {});
                    travaux.DefaireInterrompue(serveur, restes);
                });
                if (!restes.Vide()) {
                    // Its files are named only when some are still there (a run that failed had
                    // removed them before it left its record).
                    bool fichiersRestants = false;
                    if (interrompue.Fichiers) {
                        for (const TFichierTexte& f : textes)
                            fichiersRestants = fichiersRestants || Present(f.Chemin);
                        for (const TBaseFichier& b : bases)
                            fichiersRestants = fichiersRestants || Present(b.Fichier);
                        fichiersRestants = fichiersRestants || Present(FichierConfiguration());
                    }
                    throw EGestion(QStringLiteral("L'installation interrompue dans \"%1\" n'a pas pu être défaite sur le serveur. Il en "
                                                  "reste : %2 ; %3l'enregistrement \"%4\", d'après lequel la commande relancée la défera "
                                                  "une fois la cause levée.%5")
                                       .arg(FRacine, restes.Texte(),
                                            fichiersRestants ? QStringLiteral("les fichiers qu'elle a faits dans le dossier, ") : QString(),
                                            FichierEnCours(), RenvoiJournal()));
                }
            }
            retirerTemporaires();
            if (interrompue.Fichiers) {
                // Only the installation's own files: the stopped run found none of them there.
                QStringList fichiers;
                for (const TFichierTexte& f : textes)
                    fichiers << f.Chemin;
                for (const TBaseFichier& b : bases)
                    fichiers << b.Fichier << FichiersCompagnons(b.Fichier);
                fichiers << FichierConfiguration();
                TRestes restes;
                for (const QString& f : fichiers)
                    RetirerFichier(f, restes);
                if (!restes.Vide())
                    throw EGestion(QStringLiteral("L'installation interrompue dans \"%1\" n'a pas pu être défaite : il en reste %2, et "
                                                  "l'enregistrement \"%3\", d'après lequel la commande relancée la défera une fois la "
                                                  "cause levée.%4")
                                       .arg(FRacine, restes.Texte(), FichierEnCours(), RenvoiJournal()));
                for (const QString& d : DossiersInstallation(*this))
                    QDir().rmdir(d);
            }
        }
        QFile enCours(FichierEnCours());
        if (!enCours.remove())
            throw EGestion(QStringLiteral("L'installation interrompue dans \"%1\" a été %2, mais son enregistrement \"%3\" n'a pas pu "
                                          "être supprimé (%4) : supprimez-le.")
                               .arg(FRacine, interrompue.Faits.contains(QStringLiteral("fin")) ? QStringLiteral("terminée")
                                                                                               : QStringLiteral("défaite"),
                                    FichierEnCours(), enCours.errorString()));
        rapport.Reprise = true;
    }

    // What the folder already holds of this installation, and in what state.
    QStringList presents, absents;
    QList<std::pair<QString, QString>> differents;   // file, cause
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
            differents.append({f.Chemin, QStringLiteral("diffère")});
    }
    for (const TBaseFichier& b : bases) {
        if (!Present(b.Fichier)) {
            absents << b.Fichier;
            continue;
        }
        presents << b.Fichier;
        if (!QFileInfo(b.Fichier).isFile() || QFileInfo(b.Fichier).isSymLink())
            differents.append({b.Fichier, QStringLiteral("diffère")});
        else if (const QString cause = CauseBaseIncomplete(DescriptionLivree(b.Nom), b.Fichier); !cause.isEmpty())
            differents.append({b.Fichier, cause});
    }
    // installation.kwe: this run's settings, or the dossiers' server to add.
    QStringList aAjouter;
    if (!Present(FichierConfiguration()))
        absents << FichierConfiguration();
    else {
        presents << FichierConfiguration();
        QByteArray octets;
        int erreur = 0;
        if (!QFileInfo(FichierConfiguration()).isFile() || QFileInfo(FichierConfiguration()).isSymLink()
            || !TFichierSur::Lire(FichierConfiguration(), octets, erreur)
            || !ConfigurationCompatible(DecoderFichierConfiguration(octets), reglages, aAjouter))
            differents.append({FichierConfiguration(), QStringLiteral("diffère")});
    }
    const bool complete = absents.isEmpty() && differents.isEmpty();
    if (!presents.isEmpty() && !complete)
        throw EGestion(QStringLiteral("Le dossier \"%1\" contient déjà une installation (%2) : rien n'a été modifié.")
                           .arg(FRacine, differents.isEmpty() ? relatif(absents.first()) + QStringLiteral(" absent")
                                                              : relatif(differents.first().first) + QLatin1Char(' ')
                                                                    + differents.first().second));

    // The server's state, read before anything is made.
    TInstallationEnCours enCours;
    enCours.Demande = DemandeServeur(Serveur);
    if (Serveur)
        enCours.Administrateur = Serveur->Administrateur;
    enCours.Fichiers = !complete;
    enCours.Reglages = complete ? aAjouter : reglages;
    auto noter = [&](const QString& Fait) {
        enCours.Faits << Fait;
        TFichierSur::EnregistrerOuLever(FichierEnCours(), enCours.Texte());
    };
    std::optional<TTravauxServeur> serveur;
    if (Serveur)
        AvantModification(*Serveur, [&] {
            serveur.emplace(*Serveur, FichierComptesRestreintsPartages(), noter, [this](const QString& Point) { Etape(Point); });
            serveur->Examiner(complete);
        });
    if (complete && (!serveur || serveur->RienAFaire()) && aAjouter.isEmpty()) {
        rapport.DejaComplete = true;
        return rapport;
    }

    // Recorded first, then made in order; installation.kwe last. A failure removes what this run
    // made; a stop leaves the record for the next run.
    QStringList crees, dossiers;
    bool enregistre = false;
    try {
        if (!complete)
            CreerDossier(FRacine, dossiers);
        // A run stopped while it wrote its first record left only that record's temporary file.
        TFichierSur::SupprimerTemporairesRestes(FichierEnCours());
        TFichierSur::EnregistrerOuLever(FichierEnCours(), enCours.Texte());
        enregistre = true;
        if (!complete) {
            for (const QString& rep : DossiersInstallation(*this))
                CreerDossier(rep, dossiers);
            Etape(QStringLiteral("Dossiers"));
            for (const TFichierTexte& f : textes) {
                Etape(QStringLiteral("Fichier ") + relatif(f.Chemin));
                TFichierSur::EnregistrerOuLever(f.Chemin, f.Contenu);
                crees << f.Chemin;
            }
            for (const TBaseFichier& b : bases) {
                try {
                    ConstruireBaseFichier(DescriptionLivree(b.Nom), b.SQLite ? TMoteurFichierBase::SQLite : TMoteurFichierBase::Jet,
                                          b.Fichier, RepBase(), [&] { Etape(QStringLiteral("Base ") + relatif(b.Fichier)); });
                } catch (const Exception& e) {
                    throw EGestion(QStringLiteral("Base \"%1\" impossible à construire : %2").arg(b.Fichier, e.Message()));
                } catch (const std::exception& e) {
                    throw EGestion(QStringLiteral("Base \"%1\" impossible à construire : %2").arg(b.Fichier, QString::fromUtf8(e.what())));
                }
                crees << b.Fichier;
            }
        }
        rapport.Crees = crees;
        if (serveur)
            serveur->Faire(rapport);
        noter(QStringLiteral("fin"));
        Etape(QStringLiteral("Configuration"));
        EcrireConfiguration(enCours.Reglages);
        if (!complete)
            rapport.Crees << FichierConfiguration();
        Etape(QStringLiteral("Fin"));
    } catch (...) {
        TRestes restes;
        if (serveur)
            serveur->Defaire(restes);
        for (const QString& f : crees) {
            RetirerFichier(f, restes);
            for (const QString& c : FichiersCompagnons(f))
                RetirerFichier(c, restes);
        }
        // What could not be undone is left to the next run, which the record tells.
        bool enregistrementLaisse = enregistre && !restes.Vide();
        if (enregistre && restes.Vide()) {
            QFile enCours(FichierEnCours());
            if (!enCours.remove()) {
                restes.Ajouter(QStringLiteral("l'enregistrement \"%1\"").arg(FichierEnCours()), enCours.errorString());
                enregistrementLaisse = false;
            }
        }
        for (auto d = dossiers.crbegin(); d != dossiers.crend(); ++d)
            QDir().rmdir(*d);
        QString message;
        try {
            throw;
        } catch (const std::exception& e) {
            message = Phrase(QString::fromUtf8(e.what()));
        } catch (...) {
            message = QStringLiteral("Erreur inconnue.");
        }
        if (restes.Vide())
            message += QStringLiteral(" Ce que cette installation avait fait a été retiré : rien n'en reste.");
        else
            message += QStringLiteral(" Ce que cette installation avait fait n'a pas pu être retiré entièrement. Il en reste : %1%2%3")
                           .arg(restes.Texte(),
                                enregistrementLaisse
                                    ? QStringLiteral(" ; l'enregistrement \"%1\", d'après lequel la commande relancée le retirera une fois "
                                                     "la cause levée.")
                                          .arg(FichierEnCours())
                                    : QStringLiteral("."),
                                RenvoiJournal());
        throw EGestion(message);
    }
    if (!QFile::remove(FichierEnCours()))
        throw EGestion(QStringLiteral("L'installation est faite, mais \"%1\" n'a pas pu être supprimé : supprimez-le.")
                           .arg(FichierEnCours()));
    return rapport;
}

void TInstallationCabinet::EcrireConfiguration(const QStringList& Reglages) const
{
    // Added to the file the folder holds, whose other lines (the firm's) stay; a missing file
    // holds these lines only.
    QString texte;
    if (Present(FichierConfiguration())) {
        QByteArray octets;
        int erreur = 0;
        if (!TFichierSur::Lire(FichierConfiguration(), octets, erreur))
            throw EGestion(QStringLiteral("Fichier \"%1\" illisible : %2").arg(FichierConfiguration(), TFichierSur::Cause(erreur)));
        texte = DecoderFichierConfiguration(octets);
        if (!texte.isEmpty() && !texte.endsWith(QLatin1Char('\n')))
            texte += QStringLiteral("\r\n");
    }
    const QStringList lignes = LignesTexte(texte);
    for (const QString& r : Reglages) {
        bool present = false;
        ValeurReglage(lignes, r.section(QLatin1Char('='), 0, 0), present);
        if (!present)
            texte += r + QStringLiteral("\r\n");
    }
    TFichierSur::EnregistrerOuLever(FichierConfiguration(), EncoderFichierConfiguration(texte));
}
