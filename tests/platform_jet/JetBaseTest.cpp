// A Jet base file between processes: the ".ldb" lock protocol, exclusive openings, compaction
// refused while another process holds the base, two processes writing at once, the password.
#include "platform/jet/JetBase.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/SurveillanceCreations.h"
#include "platform/win/VerrouFichier.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Holds the base named by KWE_TEST_JET_BASE open until the file KWE_TEST_JET_FIN exists;
// writes KWE_TEST_JET_PRET once the base is open.
KWE_PROCESSUS_ENFANT(JetDetenteur)
{
    try {
        auto base = TJetBase::Ouvrir(qEnvironmentVariable("KWE_TEST_JET_BASE"), QString(),
                                     qEnvironmentVariableIntValue("KWE_TEST_JET_EXCLUSIF") != 0);
        QFile pret(qEnvironmentVariable("KWE_TEST_JET_PRET"));
        if (!pret.open(QIODevice::WriteOnly))
            return 2;
        pret.close();
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(qEnvironmentVariable("KWE_TEST_JET_FIN")) && t.elapsed() < 60000)
            QThread::msleep(20);
    } catch (const std::exception&) {
        return 1;
    }
    return 0;
}

// Inserts KWE_TEST_JET_NOMBRE rows tagged KWE_TEST_JET_ETIQUETTE, one statement each; with
// KWE_TEST_JET_ROUVRIR the base is opened and closed again for each row.
KWE_PROCESSUS_ENFANT(JetEcrivain)
{
    try {
        const QString chemin = qEnvironmentVariable("KWE_TEST_JET_BASE");
        const bool rouvrir = qEnvironmentVariableIntValue("KWE_TEST_JET_ROUVRIR") != 0;
        auto base = TJetBase::Ouvrir(chemin);
        const QString etiquette = qEnvironmentVariable("KWE_TEST_JET_ETIQUETTE");
        const int nombre = qEnvironmentVariableIntValue("KWE_TEST_JET_NOMBRE");
        for (int i = 0; i < nombre; ++i) {
            if (rouvrir) {
                base.reset();
                base = TJetBase::Ouvrir(chemin);
            }
            base->Executer(QStringLiteral("INSERT INTO LIGNE (LIG_ORIGINE, LIG_NUM) VALUES (:O, :N)"),
                           {{QStringLiteral("O"), etiquette}, {QStringLiteral("N"), i}});
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

QProcess* Lancer(QObject* parent, const char* corps, const QMap<QString, QString>& variables)
{
    auto* p = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QString::fromLatin1(corps));
    for (auto it = variables.begin(); it != variables.end(); ++it)
        env.insert(it.key(), it.value());
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), QStringList());
    return p;
}

class JetBaseFichier : public ::testing::Test {
protected:
    void SetUp() override
    {
        FChemin = Fichier(QStringLiteral("D_COMPTA.MDB"));
        TJetBase::Creer(FChemin);
        auto base = TJetBase::Ouvrir(FChemin);
        base->Executer(QStringLiteral("CREATE TABLE LIGNE (LIG_ID COUNTER, LIG_ORIGINE TEXT(10), LIG_NUM LONG)"));
        base->Executer(QStringLiteral("INSERT INTO LIGNE (LIG_ORIGINE, LIG_NUM) VALUES ('initiale', 0)"));
    }
    QString Fichier(const QString& nom) const { return QDir(FDossier.path()).filePath(nom); }

    // Starts a process that holds the base open; returns once it has it.
    QProcess* Detenir(QObject* parent, bool exclusif = false)
    {
        QProcess* p = Lancer(parent, "JetDetenteur",
                             {{QStringLiteral("KWE_TEST_JET_BASE"), FChemin},
                              {QStringLiteral("KWE_TEST_JET_EXCLUSIF"), exclusif ? QStringLiteral("1") : QStringLiteral("0")},
                              {QStringLiteral("KWE_TEST_JET_PRET"), Fichier(QStringLiteral("pret"))},
                              {QStringLiteral("KWE_TEST_JET_FIN"), Fichier(QStringLiteral("fin"))}});
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(Fichier(QStringLiteral("pret"))) && p->state() != QProcess::NotRunning && t.elapsed() < 60000)
            QThread::msleep(20);
        EXPECT_TRUE(QFile::exists(Fichier(QStringLiteral("pret"))));
        return p;
    }
    void Relacher(QProcess* p)
    {
        kwetest::WriteFile(Fichier(QStringLiteral("fin")), QByteArray());
        EXPECT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
        QFile::remove(Fichier(QStringLiteral("fin")));
        QFile::remove(Fichier(QStringLiteral("pret")));
    }

    QTemporaryDir FDossier;
    QString FChemin;
};

TEST_F(JetBaseFichier, LdbPresentTantQueLaBaseEstOuverte)
{
    const QString ldb = TVerrouFichier::FichierVerrou(FChemin);
    EXPECT_EQ(ldb, Fichier(QStringLiteral("D_COMPTA.ldb")));
    {
        auto a = TJetBase::Ouvrir(FChemin);
        auto b = TJetBase::Ouvrir(FChemin);
        EXPECT_EQ(a.get(), b.get());   // one shared connection per file
        EXPECT_TRUE(QFile::exists(ldb));
    }
    EXPECT_FALSE(QFile::exists(ldb));
    // A lock file left by a crash is free: it can be deleted.
    kwetest::WriteFile(ldb, QByteArray());
    EXPECT_TRUE(TVerrouFichier::SupprimerSiLibre(ldb));
    EXPECT_FALSE(QFile::exists(ldb));
    EXPECT_TRUE(TVerrouFichier::SupprimerSiLibre(ldb));
}

TEST_F(JetBaseFichier, BaseTenueParUnAutreProcessus)
{
    QObject parent;
    QProcess* p = Detenir(&parent);
    const QString ldb = TVerrouFichier::FichierVerrou(FChemin);
    // Its lock file cannot be deleted, the base cannot be compacted nor opened exclusively...
    EXPECT_FALSE(TVerrouFichier::SupprimerSiLibre(ldb));
    EXPECT_TRUE(QFile::exists(ldb));
    EXPECT_THROW(TJetBase::Compacter(FChemin, Fichier(QStringLiteral("D_COMPTA.AOK"))), EDatabaseError);
    EXPECT_FALSE(QFile::exists(Fichier(QStringLiteral("D_COMPTA.AOK"))));
    EXPECT_THROW(TJetBase::Ouvrir(FChemin, QString(), true), EDatabaseError);
    // ...but it can be shared.
    EXPECT_EQ(TJetBase::Ouvrir(FChemin)->Lire(QStringLiteral("SELECT COUNT(*) FROM LIGNE")).Lignes.at(0).at(0).toInt(), 1);
    Relacher(p);
    // Once the other process has left, compaction gives a copy and leaves the source intact.
    const QByteArray avant = kwetest::ReadFile(FChemin);
    TJetBase::Compacter(FChemin, Fichier(QStringLiteral("D_COMPTA.AOK")));
    EXPECT_EQ(kwetest::ReadFile(FChemin), avant);
    EXPECT_FALSE(QFile::exists(ldb));
    auto copie = TJetBase::Ouvrir(Fichier(QStringLiteral("D_COMPTA.AOK")));
    EXPECT_EQ(copie->Lire(QStringLiteral("SELECT LIG_ORIGINE FROM LIGNE")).Lignes.at(0).at(0).toString(), QStringLiteral("initiale"));
}

TEST_F(JetBaseFichier, OuvertureExclusiveParUnAutreProcessus)
{
    QObject parent;
    QProcess* p = Detenir(&parent, true);
    EXPECT_THROW(TJetBase::Ouvrir(FChemin), EDatabaseError);
    Relacher(p);
    EXPECT_NO_THROW(TJetBase::Ouvrir(FChemin));
}

TEST_F(JetBaseFichier, DeuxProcessusEcriventSansPerdreDeLigne)
{
    constexpr int nombre = 300;
    QObject parent;
    QProcess* a = Lancer(&parent, "JetEcrivain",
                         {{QStringLiteral("KWE_TEST_JET_BASE"), FChemin}, {QStringLiteral("KWE_TEST_JET_ETIQUETTE"), QStringLiteral("A")},
                          {QStringLiteral("KWE_TEST_JET_NOMBRE"), QString::number(nombre)}});
    QProcess* b = Lancer(&parent, "JetEcrivain",
                         {{QStringLiteral("KWE_TEST_JET_BASE"), FChemin}, {QStringLiteral("KWE_TEST_JET_ETIQUETTE"), QStringLiteral("B")},
                          {QStringLiteral("KWE_TEST_JET_NOMBRE"), QString::number(nombre)}});
    ASSERT_TRUE(a->waitForFinished(120000));
    ASSERT_TRUE(b->waitForFinished(120000));
    EXPECT_EQ(a->exitCode(), 0);
    EXPECT_EQ(b->exitCode(), 0);
    auto base = TJetBase::Ouvrir(FChemin);
    const TJetResultat r = base->Lire(QStringLiteral(
        "SELECT LIG_ORIGINE, COUNT(*), COUNT(DISTINCT LIG_NUM), MAX(LIG_ID) FROM LIGNE GROUP BY LIG_ORIGINE ORDER BY LIG_ORIGINE"));
    ASSERT_EQ(r.Lignes.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(r.Lignes[i].at(1).toInt(), nombre);
        EXPECT_EQ(r.Lignes[i].at(2).toInt(), nombre);
    }
    EXPECT_EQ(base->Lire(QStringLiteral("SELECT COUNT(*), MAX(LIG_ID) FROM LIGNE")).Lignes.at(0),
              (QVariantList{qint64(2 * nombre + 1), qint64(2 * nombre + 1)}));
    EXPECT_EQ(base->Lire(QStringLiteral("PRAGMA integrity_check")).Lignes.at(0).at(0).toString(), QStringLiteral("ok"));
}

TEST_F(JetBaseFichier, OuverturesEtFermeturesCroiseesSansRefus)
{
    // Each writer leaves the base after every row, so the lock file comes and goes under the other.
    constexpr int nombre = 60;
    QObject parent;
    QList<QProcess*> ecrivains;
    for (const char* etiquette : {"A", "B"})
        ecrivains << Lancer(&parent, "JetEcrivain",
                            {{QStringLiteral("KWE_TEST_JET_BASE"), FChemin},
                             {QStringLiteral("KWE_TEST_JET_ETIQUETTE"), QString::fromLatin1(etiquette)},
                             {QStringLiteral("KWE_TEST_JET_NOMBRE"), QString::number(nombre)},
                             {QStringLiteral("KWE_TEST_JET_ROUVRIR"), QStringLiteral("1")}});
    for (QProcess* p : ecrivains) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    EXPECT_EQ(TJetBase::Ouvrir(FChemin)->Lire(QStringLiteral("SELECT COUNT(*) FROM LIGNE")).Lignes.at(0).at(0).toInt(), 2 * nombre + 1);
    EXPECT_TRUE(TVerrouFichier::SupprimerSiLibre(TVerrouFichier::FichierVerrou(FChemin)));
}

TEST_F(JetBaseFichier, MotDePasse)
{
    const QString protegee = Fichier(QStringLiteral("C_COMMUN.MDB"));
    TJetBase::Creer(protegee, QStringLiteral("s3cr€t"));
    EXPECT_THROW(TJetBase::Ouvrir(protegee), EDatabaseError);
    EXPECT_THROW(TJetBase::Ouvrir(protegee, QStringLiteral("S3CR€T")), EDatabaseError);
    EXPECT_THROW(TJetBase::Compacter(protegee, Fichier(QStringLiteral("C_COMMUN.AOK")), QStringLiteral("faux")), EDatabaseError);
    {
        auto base = TJetBase::Ouvrir(protegee, QStringLiteral("s3cr€t"));
        base->Executer(QStringLiteral("CREATE TABLE T (A TEXT(5))"));
        EXPECT_THROW(base->ChangerMotDePasse(QStringLiteral("faux"), QStringLiteral("autre")), EDatabaseError);
        base->ChangerMotDePasse(QStringLiteral("s3cr€t"), QStringLiteral("autre"));
    }
    EXPECT_THROW(TJetBase::Ouvrir(protegee, QStringLiteral("s3cr€t")), EDatabaseError);
    EXPECT_NO_THROW(TJetBase::Ouvrir(protegee, QStringLiteral("autre")));
    // Only a salted hash is in the file.
    const QByteArray octets = kwetest::ReadFile(protegee);
    EXPECT_FALSE(octets.contains("autre"));
    EXPECT_FALSE(octets.contains("s3cr"));
    EXPECT_TRUE(octets.contains("pbkdf2-sha256$"));
    // The compacted copy keeps the password.
    TJetBase::Compacter(protegee, Fichier(QStringLiteral("C_COMMUN.AOK")), QStringLiteral("autre"));
    EXPECT_THROW(TJetBase::Ouvrir(Fichier(QStringLiteral("C_COMMUN.AOK"))), EDatabaseError);
}

TEST_F(JetBaseFichier, FichiersRefuses)
{
    EXPECT_THROW(TJetBase::Ouvrir(Fichier(QStringLiteral("ABSENT.MDB"))), EDatabaseError);
    kwetest::WriteFile(Fichier(QStringLiteral("ACCESS.MDB")), QByteArray("Standard Jet DB") + QByteArray(2000, '\x01'));
    EXPECT_THROW(TJetBase::Ouvrir(Fichier(QStringLiteral("ACCESS.MDB"))), EDatabaseError);
    EXPECT_FALSE(QFile::exists(Fichier(QStringLiteral("ACCESS.ldb"))));
    EXPECT_THROW(TJetBase::Creer(FChemin), EDatabaseError);
    EXPECT_THROW(TJetBase::Compacter(FChemin, FChemin), EDatabaseError);
    EXPECT_NO_THROW(TJetBase::Reparer(FChemin));
}

// The compacted copy is made in a private file beside its destination (so is any journal of it)
// and gets the source's mode: a copy of a 0600 base is never readable by others, even for a moment.
TEST_F(JetBaseFichier, LaCopieCompacteeEstPriveeDesSonPremierOctetEtPrendLeModeDeLaSource)
{
    const auto mode = [](const QString& f) {
        struct stat e {};
        return ::lstat(QFile::encodeName(f).constData(), &e) == 0 ? int(e.st_mode & 07777) : -1;
    };
    ASSERT_EQ(::chmod(QFile::encodeName(FChemin).constData(), 0600), 0);
    QTemporaryDir destination;
    kwetest::TSurveillanceCreations surveillance({destination.path()});
    ASSERT_TRUE(surveillance.Disponible());
    const QString aok = QDir(destination.path()).filePath(QStringLiteral("D_COMPTA.AOK"));
    TJetBase::Compacter(FChemin, aok);
    surveillance.Arreter();
    EXPECT_EQ(surveillance.TropOuverts(), QStringList());
    EXPECT_FALSE(surveillance.Creations().empty());
    EXPECT_EQ(mode(aok), 0600);
    EXPECT_EQ(QDir(destination.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("D_COMPTA.AOK")});
    EXPECT_EQ(TJetBase::Ouvrir(aok)->Lire(QStringLiteral("SELECT LIG_ORIGINE FROM LIGNE")).Lignes.size(), 1u);
    // A base shared with a group gives a copy shared the same way.
    ASSERT_EQ(::chmod(QFile::encodeName(FChemin).constData(), 0660), 0);
    const QString autre = QDir(destination.path()).filePath(QStringLiteral("AUTRE.AOK"));
    TJetBase::Compacter(FChemin, autre);
    EXPECT_EQ(mode(autre), 0660);
}

// On a full disk the compaction raises and leaves no destination, complete or not; a link at
// the destination's name is refused and its target left alone.
TEST_F(JetBaseFichier, UneCompactionImpossibleNeLaissePasDeDestination)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    disque.Remplir();
    const QString plein = disque.Fichier(QStringLiteral("D_COMPTA.AOK"));
    EXPECT_THROW(TJetBase::Compacter(FChemin, plein), EDatabaseError);
    disque.Vider();
    EXPECT_EQ(QDir(disque.Chemin()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    QTemporaryDir ailleurs;
    const QString cible = QDir(ailleurs.path()).filePath(QStringLiteral("cible"));
    const QString lien = Fichier(QStringLiteral("LIEN.AOK"));
    ASSERT_TRUE(QFile::link(cible, lien));
    EXPECT_THROW(TJetBase::Compacter(FChemin, lien), EDatabaseError);
    EXPECT_FALSE(QFile::exists(cible));
    EXPECT_TRUE(QFileInfo(lien).isSymLink());
}

// An exclusive opening of a base that this process already holds is refused, as Jet does: it
// would otherwise get the shared connection, and other processes could still open the base.
TEST_F(JetBaseFichier, OuvertureExclusiveDUneBaseDejaOuverteIci)
{
    auto partagee = TJetBase::Ouvrir(FChemin);
    try {
        TJetBase::Ouvrir(FChemin, QString(), true);
        ADD_FAILURE() << "exclusive opening granted";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("est ouverte par un autre utilisateur"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(partagee->Exclusif());
    partagee.reset();
    auto exclusive = TJetBase::Ouvrir(FChemin, QString(), true);
    EXPECT_TRUE(exclusive->Exclusif());
    EXPECT_THROW(TJetBase::Ouvrir(FChemin, QString(), true), EDatabaseError);
}

// A connection of its own keeps its transaction apart from the shared one: the shared
// connection's write waits for it and is not undone by its roll-back; the lock file stays while
// either is open; an exclusive holder refuses it.
TEST_F(JetBaseFichier, ConnexionPriveeGardeSaTransactionAPart)
{
    auto partagee = TJetBase::Ouvrir(FChemin);
    auto privee = TJetBase::OuvrirPrivee(FChemin);
    EXPECT_NE(privee.get(), partagee.get());
    EXPECT_EQ(TJetBase::Ouvrir(FChemin).get(), partagee.get());
    privee->Commencer();
    privee->Executer(QStringLiteral("INSERT INTO LIGNE (LIG_ORIGINE, LIG_NUM) VALUES ('privee', 1)"));
    std::thread ecrivain([&] {
        partagee->Executer(QStringLiteral("INSERT INTO LIGNE (LIG_ORIGINE, LIG_NUM) VALUES ('partagee', 2)"));
    });
    QThread::msleep(300);
    privee->Annuler();
    ecrivain.join();
    const TJetResultat r = partagee->Lire(QStringLiteral("SELECT LIG_ORIGINE FROM LIGNE ORDER BY LIG_ID"));
    ASSERT_EQ(r.Lignes.size(), 2u);
    EXPECT_EQ(r.Lignes[0][0].toString(), QStringLiteral("initiale"));
    EXPECT_EQ(r.Lignes[1][0].toString(), QStringLiteral("partagee"));
    partagee.reset();
    EXPECT_TRUE(QFileInfo::exists(TVerrouFichier::FichierVerrou(FChemin)));
    privee.reset();
    EXPECT_FALSE(QFileInfo::exists(TVerrouFichier::FichierVerrou(FChemin)));
    auto exclusive = TJetBase::Ouvrir(FChemin, QString(), true);
    EXPECT_THROW(TJetBase::OuvrirPrivee(FChemin), EDatabaseError);
}

// The same action statement run again keeps its prepared statement: a value not given on a
// later run is null (nothing of the run before stays bound), a column added is taken, a dropped
// table is not held by it and its text then names the new table's columns.
TEST_F(JetBaseFichier, UneActionRepeteeSuitLesValeursEtLaStructure)
{
    auto base = TJetBase::Ouvrir(FChemin);
    const QString inserer = QStringLiteral("INSERT INTO LIGNE (LIG_ORIGINE, LIG_NUM) VALUES (:O, :N)");
    const QString lire = QStringLiteral("SELECT LIG_ORIGINE, LIG_NUM FROM LIGNE WHERE LIG_NUM > 0 ORDER BY LIG_NUM");
    auto lignes = [&] {
        QStringList l;
        for (const QVariantList& r : base->Lire(lire).Lignes)
            l << (r[0].isNull() ? QStringLiteral("<nul>") : r[0].toString()) + QLatin1Char('/') + r[1].toString();
        return l.join(QLatin1Char(' '));
    };
    EXPECT_EQ(base->Executer(inserer, {{QStringLiteral("O"), QStringLiteral("a")}, {QStringLiteral("N"), 1}}), 1);
    EXPECT_EQ(base->Executer(inserer, {{QStringLiteral("N"), 2}}), 1);
    EXPECT_EQ(lignes(), QStringLiteral("a/1 <nul>/2"));
    // A column added: the kept statements run on the new structure.
    base->Executer(QStringLiteral("ALTER TABLE LIGNE ADD COLUMN LIG_NOTE TEXT(10)"));
    EXPECT_EQ(base->Executer(inserer, {{QStringLiteral("O"), QStringLiteral("b")}, {QStringLiteral("N"), 3}}), 1);
    const QString noter = QStringLiteral("UPDATE LIGNE SET LIG_NOTE = :X WHERE LIG_NUM >= :N");
    EXPECT_EQ(base->Executer(noter, {{QStringLiteral("X"), QStringLiteral("n")}, {QStringLiteral("N"), 2}}), 2);
    EXPECT_EQ(base->Lire(QStringLiteral("SELECT COUNT(*) FROM LIGNE WHERE LIG_NOTE = 'n'")).Lignes[0][0].toInt(), 2);
    // The table dropped while statements on it are kept, then made again with its columns in
    // another order.
    EXPECT_NO_THROW(base->Executer(QStringLiteral("DROP TABLE LIGNE")));
    EXPECT_THROW(base->Executer(inserer, {{QStringLiteral("O"), QStringLiteral("c")}, {QStringLiteral("N"), 4}}), EDatabaseError);
    base->Executer(QStringLiteral("CREATE TABLE LIGNE (LIG_NUM LONG, LIG_NOTE TEXT(10), LIG_ORIGINE TEXT(10), LIG_ID COUNTER)"));
    EXPECT_EQ(base->Executer(inserer, {{QStringLiteral("O"), QStringLiteral("d")}, {QStringLiteral("N"), 5}}), 1);
    EXPECT_EQ(lignes(), QStringLiteral("d/5"));
    // A declared size is still enforced on the kept statement.
    EXPECT_THROW(base->Executer(inserer, {{QStringLiteral("O"), QStringLiteral("trop long pour dix")}, {QStringLiteral("N"), 6}}),
                 EDatabaseError);
    EXPECT_EQ(lignes(), QStringLiteral("d/5"));
}

// Password records that no password may open: out of the accepted rounds, key or salt sizes,
// or not a record at all. Each is refused at once with the wrong-password message.
struct CasJetEmpreinte {
    const char* Nom;
    const char* Valeur;   // nullptr: Null
};
KWE_CAS_NOMME(CasJetEmpreinte, Nom)

class JetEmpreinteRefusee : public JetBaseFichier, public ::testing::WithParamInterface<CasJetEmpreinte> {};

QByteArray JetEmpreinteB64(int octets, char valeur = '\0')
{
    return QByteArray(octets, valeur).toBase64();
}

TEST_P(JetEmpreinteRefusee, AucunMotDePasseNOuvre)
{
    const QString protegee = Fichier(QStringLiteral("C_COMMUN.MDB"));
    TJetBase::Creer(protegee, QStringLiteral("s3cr€t"));
    sqlite3* b = nullptr;
    ASSERT_EQ(sqlite3_open(protegee.toUtf8().constData(), &b), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(b, "UPDATE MSysProprietes SET VALEUR = ? WHERE NOM = 'MotDePasse'", -1, &st, nullptr), SQLITE_OK);
    QByteArray valeur = GetParam().Valeur ? QByteArray(GetParam().Valeur) : QByteArray();
    valeur.replace("<sel>", JetEmpreinteB64(16, 's')).replace("<cle0>", JetEmpreinteB64(32)).replace("<cle16>", JetEmpreinteB64(16));
    if (GetParam().Valeur)
        sqlite3_bind_text(st, 1, valeur.constData(), int(valeur.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    EXPECT_EQ(sqlite3_changes(b), 1);
    sqlite3_close(b);
    QElapsedTimer chrono;
    chrono.start();
    for (const QString& mdp : {QString(), QStringLiteral("s3cr€t"), QStringLiteral("n'importe")}) {
        try {
            TJetBase::Ouvrir(protegee, mdp);
            ADD_FAILURE() << "opened with \"" << mdp.toStdString() << "\"";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Mot de passe non valide pour la base"))) << e.Message().toStdString();
        }
    }
    EXPECT_LT(chrono.elapsed(), 20000);
}

const CasJetEmpreinte casJetEmpreinte[] = {
    {"ZeroTourCleNulle", "pbkdf2-sha256$0$<sel>$<cle0>"},
    {"ToursNegatifsCleNulle", "pbkdf2-sha256$-5$<sel>$<cle0>"},
    {"ToursSansFin", "pbkdf2-sha256$2147483647$<sel>$<cle0>"},
    {"ToursAuDelaDUnEntier", "pbkdf2-sha256$4294967296$<sel>$<cle0>"},
    {"CleVide", "pbkdf2-sha256$20000$<sel>$"},
    {"CleCourte", "pbkdf2-sha256$20000$<sel>$<cle16>"},
    {"SelVide", "pbkdf2-sha256$20000$$<cle0>"},
    {"Base64Invalide", "pbkdf2-sha256$20000$<sel>$%%%%"},
    {"ToursNonNumeriques", "pbkdf2-sha256$2e4$<sel>$<cle0>"},
    {"EnregistrementVide", ""},
    {"EnregistrementNul", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Cas, JetEmpreinteRefusee, ::testing::ValuesIn(casJetEmpreinte),
                         [](const auto& info) { return std::string(info.param.Nom); });

} // namespace
