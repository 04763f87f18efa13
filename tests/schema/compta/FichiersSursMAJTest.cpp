// The files the schema update writes beside a base and in a dossier folder go through the saving
// routine: detail-file rewrites, the compaction's ".AOK" copy and compacted base, the ".SAVKWE"
// archive, the backup of a step and its restore. On a full disk (a small tmpfs) each keeps what it
// replaced byte for byte and says so; a link at the name, or as the folder, is never written
// through; no copy of a 0600 base is ever created wider (watched with inotify).
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "platform/jet/DAO.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/Exception.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/compta/U_FichiersDetail.h"
#include "schema/compta/U_MAJFichiersCompta.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/SurveillanceCreations.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/BasesMAJCompta.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using kwemajcompta::TBancMAJCompta;

namespace {

int ModeFichiersSurs(const QString& Chemin)
{
    struct stat e {};
    return ::lstat(QFile::encodeName(Chemin).constData(), &e) == 0 ? int(e.st_mode & 07777) : -1;
}

// Every name of a folder, hidden ones included (temporary files would show there).
QStringList ContenuFichiersSurs(const QString& Dossier)
{
    return QDir(Dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void ChmodFichiersSurs(const QString& Chemin, int Mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(Chemin).constData(), mode_t(Mode)), 0) << Chemin.toStdString();
}

// A small Jet base (a few KiB) with a table and rows.
void CreerBaseFichiersSurs(const QString& Chemin)
{
    TJetBase::Creer(Chemin);
    auto b = TJetBase::Ouvrir(Chemin);
    b->Executer(QStringLiteral("CREATE TABLE CABINET (CAB_CODE TEXT(10), CAB_NOM TEXT(50))"));
    for (int i = 0; i < 20; ++i)
        b->Executer(QStringLiteral("INSERT INTO CABINET VALUES ('C%1', 'Cabinet numéro %1')").arg(i));
}

std::unique_ptr<TExecuterDB> EtapeFichiersSurs(const QString& Classe, const QString& Param)
{
    DeclarerEtapesMAJCompta();
    std::unique_ptr<TExecuter> e = TExecuter::Creer(Classe, Param);
    auto* db = dynamic_cast<TExecuterDB*>(e.get());
    EXPECT_NE(db, nullptr) << Classe.toStdString();
    if (!db)
        return nullptr;
    e.release();
    return std::unique_ptr<TExecuterDB>(db);
}

// ---- Detail files ----

enum class TCibleDetail { DisquePlein, LienAuNom, LienCommeDossier };
struct CasDetailSur {
    std::string Nom;
    TCibleDetail Cible;
};
KWE_CAS_NOMME(CasDetailSur, Nom)

class FichiersSursDetail : public ::testing::TestWithParam<CasDetailSur> {};

TEST_P(FichiersSursDetail, ARewriteThatCannotBeMadeLeavesEveryFileAsItWasAndRaises)
{
    const CasDetailSur& c = GetParam();
    const QByteArray avant("ancien entête\r\nA;1\r\n");
    kwetest::TDisquePlein disque;
    QTemporaryDir dossier, ailleurs;
    QString ecrit;     // the name the rewrite is asked for
    QString protege;   // the file that must keep its bytes
    switch (c.Cible) {
    case TCibleDetail::DisquePlein:
        KWE_SANS_DISQUE_PLEIN(disque);
        ecrit = protege = disque.Fichier(QStringLiteral("2053_DET1-1_2017.det"));
        kwetest::WriteFile(ecrit, avant);
        disque.Remplir();
        break;
    case TCibleDetail::LienAuNom:
        protege = ailleurs.filePath(QStringLiteral("victime.det"));
        kwetest::WriteFile(protege, avant);
        ecrit = dossier.filePath(QStringLiteral("2053_DET1-1_2017.det"));
        ASSERT_TRUE(QFile::link(protege, ecrit));
        break;
    case TCibleDetail::LienCommeDossier:
        protege = ailleurs.filePath(QStringLiteral("2053_DET1-1_2017.det"));
        kwetest::WriteFile(protege, avant);
        ASSERT_TRUE(QFile::link(ailleurs.path(), dossier.filePath(QStringLiteral("lien"))));
        ecrit = dossier.filePath(QStringLiteral("lien/2053_DET1-1_2017.det"));
        break;
    }
    EXPECT_THROW(ModifierFichierDetail(ecrit, [](QStringList& Lignes) {
                     RemplacerEnteteDetail(Lignes, QStringLiteral("nouvel entête"));
                     return true;
                 }),
                 EInOutError);
    EXPECT_EQ(kwetest::ReadFile(protege), avant);
    EXPECT_EQ(ContenuFichiersSurs(QFileInfo(protege).absolutePath()).filter(QStringLiteral(".tmp")), QStringList());
    if (c.Cible == TCibleDetail::DisquePlein) {
        // Once there is room again the same rewrite goes through.
        disque.Vider();
        EXPECT_TRUE(ModifierFichierDetail(ecrit, [](QStringList& Lignes) {
            RemplacerEnteteDetail(Lignes, QStringLiteral("nouvel entête"));
            return true;
        }));
        EXPECT_EQ(kwetest::ReadFile(ecrit), QByteArray("nouvel ent\xEAte\r\nA;1\r\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cibles, FichiersSursDetail,
                         ::testing::Values(CasDetailSur{"disque_plein", TCibleDetail::DisquePlein},
                                           CasDetailSur{"lien_au_nom", TCibleDetail::LienAuNom},
                                           CasDetailSur{"lien_comme_dossier", TCibleDetail::LienCommeDossier}),
                         kwetest::NomDuCas());

// ---- The compaction of a dossier base ----

// A compacted base of a few KiB, on a disk that holds one more copy of it: the ".AOK" copy is made,
// the next copy finds no room. The base keeps every byte and the step raises (with this Qt, a
// buffered save of 16 KiB or less reported success on an emptied file).
TEST(FichiersSursMAJ, ACompactionOnAFullDiskLeavesTheBaseWholeAndRaises)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    QTemporaryDir temporaire;
    qputenv("TMPDIR", QFile::encodeName(temporaire.path()));
    const QString base = disque.Fichier(QStringLiteral("D_COMPTA.MDB"));
    CreerBaseFichiersSurs(base);
    const QByteArray avant = kwetest::ReadFile(base);
    ASSERT_LE(avant.size(), 16 * 1024);
    disque.Remplir((avant.size() + 4095) / 4096 * 4096);
    auto etape = EtapeFichiersSurs(QStringLiteral("TMajCompacterBase"), base);
    ASSERT_TRUE(etape);
    EXPECT_THROW(etape->Executer(), Exception);
    EXPECT_EQ(kwetest::ReadFile(base), avant);
    disque.Vider();
    EXPECT_EQ(TJetBase::Ouvrir(base)->Lire(QStringLiteral("SELECT COUNT(*) FROM CABINET")).Lignes.at(0).at(0).toInt(), 20);
    for (const QString& nom : ContenuFichiersSurs(disque.Chemin()))
        EXPECT_FALSE(nom.endsWith(QLatin1String(".tmp"))) << nom.toStdString();
}

TEST(FichiersSursMAJ, TheCompactionNeverWritesThroughALinkAtTheAokName)
{
    TBancMAJCompta banc;
    QTemporaryDir ailleurs;
    const QString base = banc.RepDossier() + QStringLiteral("/D_COMPTA.MDB");
    CreerBaseFichiersSurs(base);
    const QString victime = ailleurs.filePath(QStringLiteral("victime"));
    kwetest::WriteFile(victime, "ne pas toucher");
    ASSERT_TRUE(QFile::link(victime, banc.RepDossier() + QStringLiteral("/D_COMPTA.AOK")));
    const QByteArray avant = kwetest::ReadFile(base);
    auto etape = EtapeFichiersSurs(QStringLiteral("TMajCompacterBase"), base);
    ASSERT_TRUE(etape);
    EXPECT_THROW(etape->Executer(), Exception);
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("ne pas toucher"));
    EXPECT_EQ(kwetest::ReadFile(base), avant);
}

// ---- The ".SAVKWE" archive ----

TEST(FichiersSursMAJ, ALinkAtTheAokNameIsNotArchived)
{
    TBancMAJCompta banc;
    QTemporaryDir ailleurs;
    const QString secret = ailleurs.filePath(QStringLiteral("secret.txt"));
    kwetest::WriteFile(secret, "données d'un autre");
    ASSERT_TRUE(QFile::link(secret, banc.RepDossier() + QStringLiteral("/D_COMPTA.AOK")));
    auto etape = EtapeFichiersSurs(QStringLiteral("TMajSauvegarderAOK"), banc.FichierDossier());
    ASSERT_TRUE(etape);
    EXPECT_THROW(etape->Executer(), EInOutError);
    EXPECT_FALSE(QFileInfo::exists(banc.RepDossier() + QStringLiteral("/D_COMPTA.SAVKWE")));
}

TEST(FichiersSursMAJ, ALinkAtTheArchiveNameIsLeftAndNothingIsWrittenThroughIt)
{
    TBancMAJCompta banc;
    QTemporaryDir ailleurs;
    kwetest::WriteFile(banc.RepDossier() + QStringLiteral("/D_COMPTA.AOK"), "copie de la base");
    const QString cible = ailleurs.filePath(QStringLiteral("cible.zip"));
    const QString archive = banc.RepDossier() + QStringLiteral("/D_COMPTA.SAVKWE");
    ASSERT_TRUE(QFile::link(cible, archive));
    auto etape = EtapeFichiersSurs(QStringLiteral("TMajSauvegarderAOK"), banc.FichierDossier());
    ASSERT_TRUE(etape);
    EXPECT_NO_THROW(etape->Executer());
    EXPECT_FALSE(QFileInfo::exists(cible));
    EXPECT_TRUE(QFileInfo(archive).isSymLink());
}

TEST(FichiersSursMAJ, OnAFullDiskNoArchiveIsLeftAndTheStepRaises)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    QTemporaryDir temporaire;
    qputenv("TMPDIR", QFile::encodeName(temporaire.path()));
    QByteArray copie;
    for (int i = 0; i < 2000; ++i)
        copie += QByteArray::number(i * 7919 % 10007) + ';';
    kwetest::WriteFile(disque.Fichier(QStringLiteral("D_COMPTA.AOK")), copie);
    disque.Remplir();
    auto etape = EtapeFichiersSurs(QStringLiteral("TMajSauvegarderAOK"), disque.Fichier(QStringLiteral("D_COMPTA.MDB")));
    ASSERT_TRUE(etape);
    EXPECT_THROW(etape->Executer(), Exception);
    disque.Vider();
    EXPECT_EQ(ContenuFichiersSurs(disque.Chemin()), QStringList{QStringLiteral("D_COMPTA.AOK")});
    EXPECT_EQ(kwetest::ReadFile(disque.Fichier(QStringLiteral("D_COMPTA.AOK"))), copie);
}

// ---- The backup of a step and its restore ----

class TEtapeFichiersSurs : public TExecuterDB {
public:
    explicit TEtapeFichiersSurs(const QString& Chemin)
    {
        SetParam(Chemin);
        SetDB(TDAODBEngine::OpenDatabase(Chemin));
    }
};

// The action has changed the base, then the disk is full: the backup cannot be copied back. The
// failure says the base is not restored, the log says it too, and the base is what the action
// left (never half a copy).
TEST(FichiersSursMAJ, ARestoreThatFailsIsSaidAndTheBaseIsNotSaidRestored)
{
    kwetest::TDisquePlein disque(512 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    QTemporaryDir temporaire;
    qputenv("TMPDIR", QFile::encodeName(temporaire.path()));
    KWELog::CreerFichierLog(temporaire.path(), QStringLiteral("erreurs_restauration.rpt"));
    const QString base = disque.Fichier(QStringLiteral("D_COMPTA.MDB"));
    CreerBaseFichiersSurs(base);
    TEtapeFichiersSurs etape(base);
    QString message;
    try {
        etape.SauvegarderExecuter([&] {
            etape.DB()->Execute(QStringLiteral("DELETE * FROM CABINET"));
            disque.Remplir();
            throw EGestion(QStringLiteral("action en échec"));
        });
        ADD_FAILURE() << "no error";
    } catch (const EExecuterDB& e) {
        message = e.Message();
    }
    disque.Vider();
    const QString sauvegarde = disque.Fichier(QStringLiteral("D_COMPTA.savscript"));
    const QString texte = QStringLiteral("TExecuterDB.SauvegarderExecuter: la sauvegarde \"%1\" n'a pas pu être recopiée sur \"%2\", "
                                         "la base n'est pas restaurée.")
                              .arg(sauvegarde, base);
    EXPECT_TRUE(message.startsWith(QStringLiteral("TExecuterDB.SauvegarderExecuter: Erreur lors de l'exécution de la procédure de mise à jour "
                                                  "sur le fichier \"%1\".\r\naction en échec")
                                       .arg(base)))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(texte)) << message.toStdString();
    EXPECT_TRUE(AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())).contains(texte));
    EXPECT_EQ(TJetBase::Ouvrir(base)->Lire(QStringLiteral("SELECT COUNT(*) FROM CABINET")).Lignes.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(QFileInfo::exists(sauvegarde));
    // With room again, the backup is what the base held before the action.
    EXPECT_TRUE(etape.Restaurer(sauvegarde));
    EXPECT_EQ(TJetBase::Ouvrir(base)->Lire(QStringLiteral("SELECT COUNT(*) FROM CABINET")).Lignes.at(0).at(0).toInt(), 20);
}

// ---- Modes, watched as the files appear ----

// A base kept 0600 by its owner: the backup, the compaction's copies (its work folder included)
// and the archive are never created readable by others, even for a moment, and end 0600.
TEST(FichiersSursMAJ, NoCopyOrArchiveOfA0600BaseIsEverCreatedWider)
{
    TBancMAJCompta banc;
    QTemporaryDir temporaire;
    qputenv("TMPDIR", QFile::encodeName(temporaire.path()));
    const QString base = banc.RepDossier() + QStringLiteral("/D_COMPTA.MDB");
    CreerBaseFichiersSurs(base);
    ChmodFichiersSurs(base, 0600);
    kwetest::TSurveillanceCreations surveillance({banc.RepDossier(), temporaire.path()});
    ASSERT_TRUE(surveillance.Disponible());
    {
        TEtapeFichiersSurs etape(base);
        EXPECT_THROW(etape.SauvegarderExecuter([] { throw EGestion(QStringLiteral("action en échec")); }), EExecuterDB);
    }
    for (const char* classe : {"TMajCompacterBase", "TMajSauvegarderAOK"}) {
        auto etape = EtapeFichiersSurs(QLatin1String(classe), base);
        ASSERT_TRUE(etape);
        EXPECT_NO_THROW(etape->Executer()) << classe;
    }
    surveillance.Arreter();
    // The Jet lock files (".ldb", empty, holding nothing of the base) are not copies.
    QStringList tropOuverts = surveillance.TropOuverts();
    tropOuverts.removeIf([](const QString& l) { return l.section(QLatin1Char(' '), 0, -2).endsWith(QLatin1String(".ldb")); });
    EXPECT_EQ(tropOuverts, QStringList());
    QStringList vus;
    for (const auto& c : surveillance.Creations())
        vus << QFileInfo(c.Chemin).fileName();
    EXPECT_FALSE(vus.filter(QStringLiteral(".AOK")).isEmpty()) << vus.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(vus.filter(QStringLiteral(".SAVKWE")).isEmpty()) << vus.join(QLatin1Char(' ')).toStdString();
    for (const QString& nom : {QStringLiteral("D_COMPTA.MDB"), QStringLiteral("D_COMPTA.AOK"), QStringLiteral("D_COMPTA.SAVKWE"),
                               QStringLiteral("D_COMPTA.savscript")})
        EXPECT_EQ(ModeFichiersSurs(banc.RepDossier() + QLatin1Char('/') + nom), 0600) << nom.toStdString();
}

}   // namespace
