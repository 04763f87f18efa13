// The administration account's rights, read from its grants before the installation makes
// anything: the lines of SHOW GRANTS read (MariaDB's and MySQL's forms), what a set of grants
// lacks for the schemas an installation makes, and, on the run's server with accounts the test
// makes, an account that lacks a right refused in words with nothing made, one whose rights hold
// on the schemas' names only taken.
#include "core/U_EGestion.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "installation/U_ConstructionBase.h"
#include "installation/U_DroitsAdministration.h"
#include "installation/U_Installation.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One line of SHOW GRANTS and what must be read from it. When Lue is false the fields after it are
// not compared, so those cases leave them empty.
struct CasLigne {
    const char* Nom;
    const char* Ligne;
    bool Lue;
    const char* Droits;   // joined by "|"
    // The name without its backquotes but still as a pattern: in "compta\\_%" the C++ literal
    // holds one backslash, which stays in the schema read. A doubled backquote inside a name
    // becomes a single one, so `t``1` is read as t`1.
    const char* Schema;
    const char* Table;
    bool Transmissible;
};
KWE_CAS_NOMME(CasLigne, Nom)

class LigneDroits : public ::testing::TestWithParam<CasLigne> {};

TEST_P(LigneDroits, SeLitCommeLeServeurLaDonne)
{
    const CasLigne& c = GetParam();
    TDroitAccorde d;
    // ASSERT, because the fields of d mean something only if the line was read or refused as
    // expected.
    ASSERT_EQ(LireDroitAccorde(QString::fromUtf8(c.Ligne), d), c.Lue);
    if (!c.Lue)
        return;
    EXPECT_EQ(d.Droits.join(QLatin1Char('|')), QString::fromUtf8(c.Droits));
    EXPECT_EQ(d.Schema, QString::fromUtf8(c.Schema));
    EXPECT_EQ(d.Table, QString::fromUtf8(c.Table));
    EXPECT_EQ(d.Transmissible, c.Transmissible);
}

// Commas inside parentheses or backquotes do not separate rights: "SELECT (`a`, `b,c`), UPDATE
// (`a`)" gives SELECT|UPDATE, without the columns. MySQL's short ALL is read as ALL PRIVILEGES, so
// later code has one spelling to deal with. Lines that give no right on a schema or table (a role,
// a proxy, a procedure, a default role) are refused, as are an empty schema name and a table named
// under every schema.
INSTANTIATE_TEST_SUITE_P(
    Lignes, LigneDroits,
    ::testing::Values(
        CasLigne{"tout_sans_transmettre",
                 "GRANT ALL PRIVILEGES ON *.* TO `kwe_nogrant`@`%` IDENTIFIED BY PASSWORD '*B69027D44F6E5EDC07F1AEAD1477967B16F28227'", true,
                 "ALL PRIVILEGES", "*", "*", false},
        CasLigne{"tout_transmissible", "GRANT ALL PRIVILEGES ON *.* TO `kwe_admin`@`%` WITH GRANT OPTION", true, "ALL PRIVILEGES", "*", "*",
                 true},
        CasLigne{"motif_de_schema", "GRANT ALL PRIVILEGES ON `compta\\_%`.* TO `kwe_pat`@`%` WITH GRANT OPTION", true, "ALL PRIVILEGES",
                 "compta\\_%", "*", true},
        CasLigne{"liste_de_droits", "GRANT SELECT, INSERT, CREATE USER, SHOW DATABASES ON *.* TO 'u'@'localhost'", true,
                 "SELECT|INSERT|CREATE USER|SHOW DATABASES", "*", "*", false},
        CasLigne{"droits_de_colonnes", "GRANT SELECT (`a`, `b,c`), UPDATE (`a`) ON `base`.`t``1` TO `u`@`%`", true, "SELECT|UPDATE", "base",
                 "t`1", false},
        CasLigne{"table_des_comptes", "GRANT SELECT ON `mysql`.`user` TO `kwe_pat`@`%`", true, "SELECT", "mysql", "user", false},
        CasLigne{"all_de_mysql", "GRANT ALL ON `d\\_%`.* TO 'u'@'%' WITH GRANT OPTION", true, "ALL PRIVILEGES", "d\\_%", "*", true},
        // "WITH GRANT OPTION" inside a quoted hash or name gives nothing.
        CasLigne{"option_dans_une_citation", "GRANT USAGE ON *.* TO `with grant option`@`%` IDENTIFIED BY PASSWORD 'WITH GRANT OPTION'",
                 true, "USAGE", "*", "*", false},
        CasLigne{"limites_apres_l_option", "GRANT USAGE ON *.* TO `u`@`%` WITH GRANT OPTION MAX_QUERIES_PER_HOUR 10", true, "USAGE", "*",
                 "*", true},
        CasLigne{"role_donne", "GRANT `r_admin` TO `kwe_role`@`%`", false, "", "", "", false},
        CasLigne{"role_de_mysql", "GRANT `r`@`%` TO `u`@`%`", false, "", "", "", false},
        CasLigne{"procuration", "GRANT PROXY ON ''@'%' TO 'root'@'localhost' WITH GRANT OPTION", false, "", "", "", false},
        CasLigne{"procedure", "GRANT EXECUTE ON PROCEDURE `b`.`p` TO `u`@`%`", false, "", "", "", false},
        CasLigne{"role_par_defaut", "SET DEFAULT ROLE `r_admin` FOR `kwe_role`@`%`", false, "", "", "", false},
        CasLigne{"schema_sans_nom", "GRANT ALL PRIVILEGES ON ``.* TO `u`@`%`", false, "", "", "", false},
        CasLigne{"table_sans_schema", "GRANT SELECT ON *.`t` TO `u`@`%`", false, "", "", "", false},
        CasLigne{"vide", "", false, "", "", "", false}),
    kwetest::NomDuCas());

TEST(DroitsAdministration, LeMotifDUnDroitPrendLeSchemaCommeLeServeur)
{
    // The pattern must take the whole name: "compta\\_d1" does not take compta_d10, whose last 0
    // is left over. In "compta_%" on comptaxd1, "_" takes the x and "%" takes d1.
    const struct {
        const char* Motif;
        const char* Schema;
        bool Pris;
    } cas[] = {
        {"*", "compta_d1", true},
        {"compta\\_%", "compta_d1", true},
        {"compta\\_%", "comptaxd1", false},   // "\_" is an underscore, no wildcard
        {"compta_%", "comptaxd1", true},      // "_" takes any one character
        {"compta\\_d1", "COMPTA_D1", true},   // names folded to lower case
        {"compta\\_d1", "compta_d10", false},
        {"%", "prod_commun", true},
        {"d\\_%", "compta_d1", false},
        {"a.b", "axb", false},                // a dot is a dot
    };
    for (const auto& c : cas)
        EXPECT_EQ(SchemaCorrespondAuDroit(QString::fromUtf8(c.Schema), QString::fromUtf8(c.Motif)), c.Pris) << c.Motif << " " << c.Schema;
    // Any character is itself, a NUL followed by a digit too.
    const QString nul = QString(QChar(0)) + QStringLiteral("2(");
    // In a regular expression, \0 followed by the digit 2 reads as the octal escape of character
    // 2. The name made of NUL, 2 and "(" must therefore match itself, and the one made of
    // character 2 and "(" must not match it. The parenthesis also checks that a character special
    // to regular expressions is taken as it is.
    EXPECT_TRUE(SchemaCorrespondAuDroit(nul, nul));
    EXPECT_FALSE(SchemaCorrespondAuDroit(QString(QChar(2)) + QStringLiteral("("), nul));
}

// Turns the lines of a case into the list that DroitsManquantsInstallation takes. A line that
// cannot be read is reported with EXPECT, since gtest's ASSERT can only be used in a function that
// returns void.
std::vector<TDroitAccorde> Droits(const QStringList& Lignes)
{
    std::vector<TDroitAccorde> r;
    for (const QString& l : Lignes) {
        // A new object for each line, so nothing read from one grant is carried into the next.
        TDroitAccorde d;
        EXPECT_TRUE(LireDroitAccorde(l, d)) << l.toStdString();
        r.push_back(d);
    }
    return r;
}

// These cases are run by a plain loop and not as gtest parameters, so Nom may hold blanks and
// accents; it is only printed on a failure.
struct CasManquants {
    const char* Nom;
    QStringList Lignes;
    // The order counts, since two QStringList are equal only with the same texts in the same
    // places.
    QStringList Attendus;   // "<text> sur <schemas>" or "<text>"
};

// What each set of grants lacks for an installation that makes compta_d1 and d_d1.
TEST(DroitsAdministration, CeQueLesDroitsNeDonnentPas)
{
    const QString transmettre = QStringLiteral("le droit de donner des droits aux comptes restreints qu'elle crée (GRANT OPTION)");
    const QString comptes = QStringLiteral("le droit de créer des comptes (CREATE USER)");
    const QString lecture = QStringLiteral("le droit de lire les comptes du serveur (SELECT sur mysql.user)");
    // In "un seul des deux schémas", SELECT on *.* covers both schemas and mysql.user, so for d_d1
    // only INSERT, UPDATE and DELETE are named and reading the accounts is not missing. In "tous
    // les schémas sans les comptes", the pattern % takes the schema mysql too, but CREATE USER is
    // a right on the whole server that no schema's grant gives. In "droits d'un rôle", the lines
    // granted to `r` count together with those of `a`: the rights add up whoever the line names.
    const CasManquants cas[] = {
        {"tout, transmissible", {QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO `a`@`%` WITH GRANT OPTION")}, {}},
        {"tout sans transmettre", {QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO `a`@`%`")}, {transmettre + QStringLiteral(" sur compta_d1, d_d1")}},
        {"les schémas par leurs motifs, les comptes",
         {QStringLiteral("GRANT CREATE USER ON *.* TO `a`@`%`"), QStringLiteral("GRANT ALL PRIVILEGES ON `compta\\_%`.* TO `a`@`%` WITH GRANT OPTION"),
          QStringLiteral("GRANT ALL PRIVILEGES ON `d\\_%`.* TO `a`@`%` WITH GRANT OPTION"), QStringLiteral("GRANT SELECT ON `mysql`.`user` TO `a`@`%`")},
         {}},
        {"un seul des deux schémas",
         {QStringLiteral("GRANT CREATE USER, SELECT ON *.* TO `a`@`%`"), QStringLiteral("GRANT ALL ON `compta\\_d1`.* TO `a`@`%` WITH GRANT OPTION")},
         {QStringLiteral("le droit de créer des schémas et leurs tables (CREATE) sur d_d1"),
          QStringLiteral("le droit de supprimer un schéma (une installation qui échoue retire les siens) (DROP) sur d_d1"),
          QStringLiteral("le droit de créer des index (INDEX) sur d_d1"),
          QStringLiteral("le droit de lire et écrire des lignes (INSERT, UPDATE, DELETE) sur d_d1"), transmettre + QStringLiteral(" sur d_d1")}},
        {"tous les schémas sans les comptes", {QStringLiteral("GRANT ALL PRIVILEGES ON `%`.* TO `a`@`%` WITH GRANT OPTION")}, {comptes}},
        {"rien", {QStringLiteral("GRANT USAGE ON *.* TO `a`@`%`")},
         {QStringLiteral("le droit de créer des schémas et leurs tables (CREATE) sur compta_d1, d_d1"),
          QStringLiteral("le droit de supprimer un schéma (une installation qui échoue retire les siens) (DROP) sur compta_d1, d_d1"),
          QStringLiteral("le droit de créer des index (INDEX) sur compta_d1, d_d1"),
          QStringLiteral("le droit de lire et écrire des lignes (SELECT, INSERT, UPDATE, DELETE) sur compta_d1, d_d1"),
          transmettre + QStringLiteral(" sur compta_d1, d_d1"), comptes, lecture}},
        {"droits d'un rôle", {QStringLiteral("GRANT USAGE ON *.* TO `a`@`%`"), QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO `r` WITH GRANT OPTION")}, {}},
    };
    for (const CasManquants& c : cas) {
        QStringList lus;
        // A missing right with no schema is one on the server or its accounts and gives its text
        // alone; otherwise the schemas that lack it follow, as in "... (INDEX) sur compta_d1,
        // d_d1". Schemas that have the right are left out.
        for (const TDroitManquant& m : DroitsManquantsInstallation(Droits(c.Lignes), {QStringLiteral("compta_d1"), QStringLiteral("d_d1")}))
            lus << (m.Schemas.isEmpty() ? m.Texte : m.Texte + QStringLiteral(" sur ") + m.Schemas.join(QStringLiteral(", ")));
        EXPECT_EQ(lus, c.Attendus) << c.Nom;
    }
}

// One account, by the rights it receives. Manque decides which half of the test runs: the refusal
// with its exact words, or the complete installation.
struct CasCompteAdmin {
    const char* Nom;
    QStringList Droits;   // the statements that give the account its rights: "<compte>" stands for
                          // the account, "<code>" for the dossier's code
    QString Manque;       // what the refusal names ("<code>": the dossier's code); empty: the installation is made
};
KWE_CAS_NOMME(CasCompteAdmin, Nom)

class CompteAdministration : public ::testing::TestWithParam<CasCompteAdmin> {
protected:
    // gtest calls this even when an ASSERT or FAIL has left the test's body early, so the server
    // is cleaned after a failure too.
    void TearDown() override { Nettoyer(); }
    // What a run of the case (this one, or one stopped before its end) made on the server.
    void Nettoyer()
    {
        // The connection is opened in the test's body; if the test ended before that, nothing was
        // made on the server.
        if (!FAdmin.Connecte())
            return;
        // IF EXISTS is needed because this runs before a case as well as after it, and a refused
        // installation leaves no schema and no restricted account to drop.
        FAdmin.Executer(QStringLiteral("DROP DATABASE IF EXISTS compta_") + FCode);
        FAdmin.Executer(QStringLiteral("DROP DATABASE IF EXISTS d_") + FCode);
        FAdmin.Executer(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(Compte()));
        // Dropped apart from the schemas: the server keeps an account and its grants when the
        // database they apply to is dropped.
        FAdmin.Executer(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(Restreint()));
    }
    QString Compte() const { return QStringLiteral("kwe_a") + FCode; }
    QString Restreint() const { return QStringLiteral("kwe_r") + FCode; }
    // The process number keeps two runs at the same time on one server from sharing names. With
    // process 4321 the code is dr4321, the accounts are kwe_adr4321 and kwe_rdr4321, and the
    // schemas are compta_dr4321 and d_dr4321. Cases of one process share these names, hence the
    // cleaning between them.
    const QString FCode = QStringLiteral("dr%1").arg(QCoreApplication::applicationPid());
    // The run's own account: it prepares the server and looks at the result, while the
    // installation connects with the account under test.
    TMySQLConnexion FAdmin;
    QTemporaryDir FDossier;
};

// An account made by the test on the run's server: one that lacks a right is refused in words
// before anything is made (no folder, schema, account or setting); one whose rights hold on the
// schemas' names only makes the installation.
TEST_P(CompteAdministration, EstRefuseAvantToutSIlLuiManqueUnDroit)
{
    KWE_EXIGER_MARIADB(serveur);
    FAdmin.Hote = serveur.Hote;
    FAdmin.Port = serveur.Port;
    FAdmin.Utilisateur = serveur.Utilisateur;
    FAdmin.MotDePasse = serveur.MotDePasse;
    FAdmin.Connecter();
    // Must come before CREATE USER, which fails if the account is already there.
    Nettoyer();
    // Both variables are set before the installation runs, so that its settings go under the
    // case's temporary folder; the last check of the refusal looks for "hklm" there.
    qputenv("KWE_REGISTRE", QFile::encodeName(FDossier.filePath(QStringLiteral("hkcu"))));
    qputenv("KWE_REGISTRE_MACHINE", QFile::encodeName(FDossier.filePath(QStringLiteral("hklm"))));
    const QString motDePasse = QStringLiteral("Admin-%1").arg(FCode);
    FAdmin.Executer(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2'").arg(Compte(), motDePasse));
    // Taken by value because replace() changes the string in place and the parameter is const.
    // With code dr4321, `compta\_<code>` becomes `compta\_dr4321`, whose escaped underscore limits
    // the right to that one schema.
    for (QString droit : GetParam().Droits)
        FAdmin.Executer(droit.replace(QStringLiteral("<code>"), FCode).replace(QStringLiteral("<compte>"), QStringLiteral("'%1'@'%'").arg(Compte())));
    TServeurInstallation s;
    s.Hote = serveur.Hote;
    s.Port = serveur.Port;
    s.Administrateur = Compte();
    s.MotDePasse = motDePasse;
    s.Dossier = FCode;
    s.CompteRestreint = Restreint();
    // Only a path: the folder is not created here, so finding it later would mean that the
    // installation made it.
    const QString racine = FDossier.filePath(QStringLiteral("cabinet"));
    // Asked through FAdmin, because the account under test may have no right to read mysql.user.
    // COUNT(*) gives one row even when no account matches, so the number is compared and not just
    // the presence of a row.
    auto compteExiste = [&](const QString& Nom) {
        auto q = FAdmin.Lire(QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE User = %1").arg(FAdmin.Litteral(Nom)));
        return q->Suivant() && q->Texte(0) != QLatin1String("0");
    };
    if (GetParam().Manque.isEmpty()) {
        try {
            const TRapportInstallation r = TInstallationCabinet(racine).Installer(s);
            // The parentheses around the QStringList are needed: without them the preprocessor
            // would cut the macro's arguments at the comma between the braces.
            EXPECT_EQ(r.Schemas, (QStringList{QStringLiteral("compta_") + FCode, QStringLiteral("d_") + FCode}));
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        EXPECT_TRUE(compteExiste(Restreint()));
        // The restricted account's settings are looked up by the name of the schema, here the
        // compta_ one.
        EXPECT_TRUE(LireCompteRestreintMySQL(QStringLiteral("compta_") + FCode).Defini());
        return;
    }
    QString message;
    try {
        TInstallationCabinet(racine).Installer(s);
        // ADD_FAILURE and not FAIL, so the checks below still run and show what a wrongly accepted
        // installation left behind.
        ADD_FAILURE() << "installed";
    } catch (const EGestion& e) {
        // Only EGestion is caught here; an exception outside that type leaves the test and gtest
        // reports it as a failure.
        message = e.Message();
    }
    // The first arg() fills both %1 and %2 in one pass, then the port takes %3, the lowest marker
    // left, and the missing right takes %4. The '%' of the host has no digit after it, so arg()
    // leaves it as it is.
    EXPECT_EQ(message, QStringLiteral("Le compte d'administration \"%1\" ne peut pas faire cette installation sur le serveur %2:%3 : il lui "
                                      "manque %4. Rien n'a été modifié. Donnez-lui ces droits (en root, par exemple : GRANT ALL PRIVILEGES "
                                      "ON *.* TO '%1'@'%' WITH GRANT OPTION;) ou nommez un autre compte avec --admin.")
                           .arg(Compte(), serveur.Hote)
                           .arg(serveur.Port)
                           .arg(QString(GetParam().Manque).replace(QStringLiteral("<code>"), FCode)));
    // Nothing made: no folder, no schema, no account, no setting.
    EXPECT_FALSE(QFileInfo::exists(racine));
    // Both schemas are checked, since a refusal that came between the two would leave the first
    // one behind.
    EXPECT_FALSE(SchemaMariaDBExiste(FAdmin, QStringLiteral("compta_") + FCode));
    EXPECT_FALSE(SchemaMariaDBExiste(FAdmin, QStringLiteral("d_") + FCode));
    EXPECT_FALSE(compteExiste(Restreint()));
    EXPECT_FALSE(LireCompteRestreintMySQL(QStringLiteral("compta_") + FCode).Defini());
    EXPECT_FALSE(QFileInfo::exists(FDossier.filePath(QStringLiteral("hklm"))));
}

// The first two accounts lack a single right, so the message must name that one and no other. ALL
// PRIVILEGES on *.* includes CREATE USER and reading mysql.user, which leaves only GRANT OPTION
// missing, named with both schemas; CREATE USER concerns the server and is named without a schema.
// The third case is the second with CREATE USER added: that is enough for the installation to be
// made, with no right on other schemas except reading mysql.user.
INSTANTIATE_TEST_SUITE_P(
    Serveur, CompteAdministration,
    ::testing::Values(
        CasCompteAdmin{"sans_grant_option",
                       {QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO <compte>")},
                       QStringLiteral("le droit de donner des droits aux comptes restreints qu'elle crée (GRANT OPTION) sur compta_<code>, d_<code>")},
        CasCompteAdmin{"sans_create_user",
                       {QStringLiteral("GRANT ALL PRIVILEGES ON `compta\\_<code>`.* TO <compte> WITH GRANT OPTION"),
                        QStringLiteral("GRANT ALL PRIVILEGES ON `d\\_<code>`.* TO <compte> WITH GRANT OPTION"),
                        QStringLiteral("GRANT SELECT ON mysql.user TO <compte>")},
                       QStringLiteral("le droit de créer des comptes (CREATE USER)")},
        CasCompteAdmin{"droits_sur_les_noms_des_schemas",
                       {QStringLiteral("GRANT CREATE USER ON *.* TO <compte>"),
                        QStringLiteral("GRANT ALL PRIVILEGES ON `compta\\_<code>`.* TO <compte> WITH GRANT OPTION"),
                        QStringLiteral("GRANT ALL PRIVILEGES ON `d\\_<code>`.* TO <compte> WITH GRANT OPTION"),
                        QStringLiteral("GRANT SELECT ON mysql.user TO <compte>")},
                       QString()}),
    kwetest::NomDuCas());

}   // namespace
