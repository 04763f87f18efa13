// The naming rules of the databases and the MariaDB check through the client service.
#include "data/noyau/U_KWEGestionBdd.h"
#include "core/U_EGestion.h"
#include <QFileInfo>

QString KWEGestionBdd::NomFichierDescription(const QString& NomBaseDeDonnes)
{
    // The part before the first underscore, or the whole name without one: "compta_0012" gives
    // "compta.ini".
    const QString prefixe = NomBaseDeDonnes.toUpper().section(QLatin1Char('_'), 0, 0);
    if (prefixe == QLatin1String("COMPTA") || prefixe == QLatin1String("SEPAIE") || prefixe == QLatin1String("DSN"))
        return prefixe.toLower() + QStringLiteral(".ini");
    // Other names keep their full text and case: "Stock_1" gives "Stock_1.ini".
    return NomBaseDeDonnes + QStringLiteral(".ini");
}

QString KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(const QString& NomBase)
{
    const QString nom = NomBase.section(QLatin1Char('.'), 0, 0);
    // Without an underscore, lastIndexOf gives -1, so mid starts at 0 and keeps the whole name:
    // "sepaie_12_2024" gives "VERSION_2024", "prod" gives "VERSION_prod".
    return QStringLiteral("VERSION_") + nom.mid(nom.lastIndexOf(QLatin1Char('_')) + 1);
}

QString KWEGestionBddSQL::ObtenirNomSchema(const QString& NomBaseJet, const QString& DosCode)
{
    // The file name part, whatever the separator of the path.
    const QString fichier = QFileInfo(QString(NomBaseJet).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // Cut at the first dot and put in upper case, so the tests below ignore the case of the file
    // name.
    const QString nom = fichier.section(QLatin1Char('.'), 0, 0).toUpper();
    // C_PAIEKWE matches none of the tests below either and comes back as it is from the last
    // return.
    if (nom.startsWith(QLatin1Char('C')) && nom != QLatin1String("C_PAIEKWE"))
        return QStringLiteral("prod_commun");
    if (nom == QLatin1String("D_COMPTA") || nom == QLatin1String("D_IMMO") || nom == QLatin1String("D_REVISION"))
        return QStringLiteral("compta_") + DosCode;
    if (nom == QLatin1String("D_DSN"))
        return QStringLiteral("dsn_") + DosCode;
    // A contains test, since the year follows in the name: D_PAIE2024.MDB with DosCode "12" gives
    // "sepaie_12_2024".
    if (nom.contains(QLatin1String("D_PAIE")))
        // The year: characters 7 to 10 of the file name (D_PAIE2024.MDB).
        return QStringLiteral("sepaie_") + DosCode + QLatin1Char('_') + fichier.mid(6, 4);
    // Any other base keeps its own name, in upper case and without DosCode.
    return nom;
}

namespace {
TFabriqueConnexionMaintenance& Fabrique()
{
    // Built at the first call, so a factory can be registered even while other static objects are
    // being initialised.
    static TFabriqueConnexionMaintenance f;
    return f;
}
}   // namespace

void DefinirFabriqueConnexionMaintenance(TFabriqueConnexionMaintenance F)
{
    // Replaces the former factory; an empty one makes ConnexionMariaDB raise.
    Fabrique() = std::move(F);
}

bool KWEGestionBddSQL::ConnexionMariaDB(const QString& Login, const QString& Mdp, const QString& Serveur)
{
    // Each call makes its own connection, freed on return or on a throw. No factory and a factory
    // that gives null end in the same error.
    std::unique_ptr<IConnexionMaintenance> connexion = Fabrique() ? Fabrique()() : nullptr;
    if (!connexion)
        throw EGestion(QStringLiteral("Impossible de dialoguer avec OxaClient !"));
    if (!connexion->ConnectMaintenance(Login, Mdp, Serveur))
        throw EGestion(QStringLiteral("Erreur connexion Oxa : ") + connexion->GetMessageErreurComplet());
    // False means a connection was made to another kind of server; a failed connection raises
    // instead.
    return connexion->IsMariaDb();
}

QString KWEGestionBddSQL::SQLCreationDescription()
{
    // With IF NOT EXISTS, a table already there is left as it is, even if its columns differ.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS `description` (`DESC_ID` int(11) NOT NULL AUTO_INCREMENT,"
                          "`DESC_BLOB` longblob,PRIMARY KEY (`DESC_ID`)) ENGINE=MyISAM DEFAULT CHARSET=latin1;");
}

QString KWEGestionBddSQL::SQLCreationParametre()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS `parametre` (`PAR_ID` int(10) unsigned NOT NULL AUTO_INCREMENT,`PAR_SECTION` "
        "varchar(100) NOT NULL DEFAULT '',`PAR_ENTREE` varchar(100) NOT NULL DEFAULT '',`PAR_VAL` varchar(100) NOT "
        "NULL DEFAULT '',`PAR_MEMO` longtext DEFAULT NULL,`SOC_CODE` varchar(100) NOT NULL DEFAULT '',`COL_CODE` "
        "varchar(100) NOT NULL DEFAULT '',PRIMARY KEY (`PAR_ID`),KEY `PAR_SECTION` (`PAR_SECTION`,`PAR_ENTREE`)) "
        "ENGINE=MyISAM DEFAULT CHARSET=latin1;");
}

QString KWEGestionBddSQL::SQLCreationModeleParam()
{
    // The counter starts at 2, so the first row inserted without an MPAR_ID takes 2.
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS `modele_param` (`MPAR_ID` int(10) unsigned NOT NULL AUTO_INCREMENT,`MPAR_SECTION` "
        "varchar(100) NOT NULL DEFAULT '',`MPAR_ENTREE` varchar(100) NOT NULL DEFAULT '',`MPAR_TYPE` varchar(100) NOT "
        "NULL DEFAULT '',`MPAR_VALDEF` varchar(255) NOT NULL DEFAULT '',`MPAR_AIDE` varchar(255) NOT NULL DEFAULT "
        "'',`MPAR_B_MODIF` tinyint(4) NOT NULL DEFAULT '0',`MPAR_B_COMMUN` tinyint(4) NOT NULL DEFAULT '0',PRIMARY "
        "KEY (`MPAR_ID`),KEY `MPAR_SECTION` (`MPAR_SECTION`),KEY `INDEX1` (`MPAR_SECTION`,`MPAR_ENTREE`)) "
        "ENGINE=MyISAM AUTO_INCREMENT=2 DEFAULT CHARSET=latin1;");
}

QString KWEGestionBddSQL::SQLCreationVersion(const QString& NomTableVersion)
{
    // The unique key refuses a repeated version number, but VER_NUM may be NULL and several NULL
    // rows are accepted.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (").arg(NomTableVersion)
           + QStringLiteral("`VER_NUM` int(11) DEFAULT '0',") + QStringLiteral("UNIQUE KEY `VER_NUM` (`VER_NUM`)")
           + QStringLiteral(") ENGINE=MyISAM DEFAULT CHARSET=latin1;");
}
