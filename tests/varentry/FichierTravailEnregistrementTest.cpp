// The work file's write on a real full disk (a small tmpfs), in a shared folder that keeps each
// user's files, and in a folder where no file may be created while a second process is killed in
// the middle of "Valider" (at named steps of the write, and at each of its file system calls):
// after the next opening the file is old or new, byte for byte, never a mixture, and the opening
// says which; a failure is said with its cause and logged. A line break that reached a one-line
// label never cuts the file's line.
#include "tests/varentry/OutilsVarentry.h"
#include "tests/varentry/SuiviEcriture.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/TestSupport.h"

#include "core/U_KWELog.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Currency.h"
#include "varentry/U_FichierTravail.h"
#include "varentry/U_VerrouFichierTravail.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(__x86_64__)
using vetest::KDelaiSuivi;
using vetest::SuivreSecondProgramme;
using vetest::TAppelArret;
using vetest::TGardeSuivi;
#endif

const QString EnteteEnregistrement =
    QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);120_0(Libellé prime);0_0T(Pied);");

// A work file of n employees, in Windows-1252.
QByteArray FichierDeSalaries(int n, const QString& libelle = QStringLiteral("Prime d'été"))
{
    QString texte = EnteteEnregistrement + QStringLiteral("\r\n");
    for (int i = 1; i <= n; ++i)
        texte += QStringLiteral("#%1;Nom%2;Prénom%2;01/02/2020;#01;%3;%4 %2;Ligne un£¤Ligne deux;\r\n")
                     .arg(i, 6, 10, QChar(u'0'))
                     .arg(i)
                     .arg(1000 + i)
                     .arg(libelle);
    return StringToAnsi(texte);
}

// The lines of a file of FichierDeSalaries (as it stands, its start put back) that the places where
// the pieces of a write in place begin cut in two (every 64 KiB after the mark of Marque bytes), as
// the writer's opening names them: "code NomN PrénomN".
std::vector<TFichierTravail::TLigneACheval> LignesCoupees(const QByteArray& Contenu, qsizetype Marque)
{
    std::vector<TFichierTravail::TLigneACheval> lignes;
    const QRegularExpression salarie(QStringLiteral("^#(\\d{6});(Nom\\d+);(Prénom\\d+);"));
    for (qsizetype coupure = Marque + 65536; coupure < Contenu.size(); coupure += 65536) {
        if (Contenu[coupure - 1] == '\n')
            continue;
        const qsizetype debut = Contenu.lastIndexOf('\n', coupure - 1) + 1;
        const QRegularExpressionMatch m = salarie.match(AnsiToString(Contenu.mid(debut, 40)));
        EXPECT_TRUE(m.hasMatch()) << "no employee at " << coupure;
        lignes.push_back({int(Contenu.first(debut).count('\n')) + 1,
                          m.captured(1) + u' ' + m.captured(2) + u' ' + m.captured(3)});
    }
    return lignes;
}

// The files of a folder, hidden ones too.
QStringList FichiersDe(const QString& dossier)
{
    return QDir(dossier).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Runs its scope as the user "nobody" (the tests run as root, for whom rights change nothing).
class CommeNobody {
public:
    CommeNobody() { FChange = ::geteuid() == 0 && ::seteuid(65534) == 0; }
    ~CommeNobody()
    {
        if (FChange && ::seteuid(0) != 0)
            std::abort();
    }
    bool Change() const { return FChange; }

private:
    bool FChange = false;
};

class EnregistrementTravailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        vetest::ChargerScript(FDossier.path(), {});
        KWELog::CreerFichierLog(FDossier.path(), QStringLiteral("erreurs_saisie.rpt"));
        FAncienXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(Chemin("donnees")));
    }
    void TearDown() override
    {
        if (FAncienXdg.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FAncienXdg);
    }
    // The user's data folder of "nobody" (where its journals go), made current.
    QString DonneesNobody()
    {
        const QString donnees = Chemin("donnees-nobody");
        if (!QDir().mkpath(donnees) || ::chown(QFile::encodeName(donnees).constData(), 65534, 65534) != 0
            || ::chmod(QFile::encodeName(donnees).constData(), 0700) != 0)
            ADD_FAILURE() << "cannot prepare " << donnees.toStdString();
        qputenv("XDG_DATA_HOME", QFile::encodeName(donnees));
        return donnees;
    }
    QString Chemin(const QString& nom) const { return QDir(FDossier.path()).filePath(nom); }
    QString Journal() const { return AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())); }
    // The test's folder and its log open to "nobody", who writes there in some tests.
    void OuvrirAuxAutres()
    {
        ASSERT_EQ(::chmod(QFile::encodeName(FDossier.path()).constData(), 0755), 0);
        const QString journal = KWELog::ObtenirNomFichierErreurEnCours();
        if (!QFile::exists(journal))
            kwetest::WriteFile(journal, QByteArray());
        ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), 0666), 0);
    }
    // The macro report keeps messages without their double quotes.
    static QString Rapporte(QString message) { return message.remove(u'"'); }
    // Types an amount into the first row, as the window stores it.
    void Saisir(const Currency& montant)
    {
        FTable.First();
        FTable.Edit();
        FTable.FieldByName("100_1")->SetAsCurrency(montant);
        FTable.Post();
    }

    QTemporaryDir FDossier;
    TKWEMemTable FTable;
    TFichierTravail FTravail{FTable};
    QByteArray FAncienXdg;
};

// A full disk at any point of the write: nothing free, a few bytes free, most of the file's size
// free. The work file is kept byte for byte, the message says the disk is full, the log says why,
// nothing is left beside it; once space is freed the same entries are written.
struct CasDisquePlein {
    const char* Nom;
    qint64 Laisser;
};
KWE_CAS_NOMME(CasDisquePlein, Nom)

class DisquePleinTravailTest : public EnregistrementTravailTest, public ::testing::WithParamInterface<CasDisquePlein> {};

TEST_P(DisquePleinTravailTest, FichierGardeOctetPourOctetEtDisquePleinDit)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString fichier = disque.Fichier("variables.csv");
    const QByteArray avant = FichierDeSalaries(61);
    kwetest::WriteFile(fichier, avant);
    ASSERT_TRUE(FTravail.ChargerFichierTravail(fichier));
    Saisir(Currency(4242));
    disque.Remplir(GetParam().Laisser);

    EXPECT_FALSE(FTravail.EnregistrerFichierTravail(fichier));
    const QString message = TFichierTravail::MessageEnregistrementImpossible(QStringLiteral("Le disque est plein."));
    EXPECT_EQ(vetest::DernierMessage(), Rapporte(message));
    EXPECT_EQ(kwetest::ReadFile(fichier), avant);
    EXPECT_EQ(FichiersDe(disque.Chemin()), (QStringList{".remplissage", "variables.csv"}));
    EXPECT_TRUE(Journal().contains(QStringLiteral("Fichier de travail %1 non enregistré : Le fichier n'a pas pu être "
                                                  "enregistré ! Le disque est plein.")
                                       .arg(fichier)))
        << Journal().toStdString();

    // The entries are still in the table: written once the disk has room again.
    disque.Vider();
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(fichier));
    const QString ecrit = AnsiToString(kwetest::ReadFile(fichier));
    EXPECT_EQ(ecrit.count(QStringLiteral("\r\n")), 62);
    EXPECT_TRUE(ecrit.contains(QStringLiteral("\r\n#000001;Nom1;Prénom1;01/02/2020;#01;4242;Prime d'été 1;")));
}

INSTANTIATE_TEST_SUITE_P(Cas, DisquePleinTravailTest,
                         ::testing::Values(CasDisquePlein{"RienDeLibre", 0}, CasDisquePlein{"QuelquesOctets", 7},
                                           CasDisquePlein{"PresqueLaTaille", 4096}),
                         kwetest::NomDuCas());

// The "(saisie du ...)" copy, written because another program changed the file, on a full disk:
// no cut copy is left nor announced as saved; the other program's file is untouched.
TEST_P(DisquePleinTravailTest, CopieSaisieDuNonAnnonceeEtRetiree)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString fichier = disque.Fichier("variables.csv");
    kwetest::WriteFile(fichier, FichierDeSalaries(61));
    ASSERT_TRUE(FTravail.ChargerFichierTravail(fichier));
    Saisir(Currency(77));
    const QByteArray autre = FichierDeSalaries(61, QStringLiteral("Prime d'hiver"));
    kwetest::WriteFile(fichier, autre);
    disque.Remplir(GetParam().Laisser);

    EXPECT_FALSE(FTravail.EnregistrerFichierTravail(fichier));
    EXPECT_EQ(vetest::DernierMessage(),
              Rapporte(TFichierTravail::MessageEnregistrementImpossible(QStringLiteral("Le disque est plein."))));
    EXPECT_EQ(kwetest::ReadFile(fichier), autre);
    EXPECT_EQ(FichiersDe(disque.Chemin()), (QStringList{".remplissage", "variables.csv"}));

    disque.Vider();
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(fichier));
    EXPECT_TRUE(FTravail.FichierEnregistre.contains(QStringLiteral("variables (saisie du ")));
    EXPECT_EQ(vetest::DernierMessage(), Rapporte(TFichierTravail::MessageFichierModifie(fichier, FTravail.FichierEnregistre)));
    EXPECT_EQ(kwetest::ReadFile(fichier), autre);
    const QString copie = AnsiToString(kwetest::ReadFile(FTravail.FichierEnregistre));
    EXPECT_EQ(copie.count(QStringLiteral("\r\n")), 62);
    EXPECT_TRUE(copie.contains(QStringLiteral("\r\n#000001;Nom1;Prénom1;01/02/2020;#01;77;Prime d'été 1;")));
}

// A read-only file, or one on a read-only disk, is never replaced: the cause is said.
TEST_F(EnregistrementTravailTest, DisqueEnLectureSeuleDitSaCause)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString fichier = disque.Fichier("variables.csv");
    const QByteArray avant = FichierDeSalaries(3);
    kwetest::WriteFile(fichier, avant);
    ASSERT_TRUE(FTravail.ChargerFichierTravail(fichier));
    Saisir(Currency(5));
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disque.Chemin()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_FALSE(FTravail.EnregistrerFichierTravail(fichier));
    EXPECT_EQ(vetest::DernierMessage(),
              Rapporte(TFichierTravail::MessageEnregistrementImpossible(QStringLiteral("Le disque est protégé en écriture."))));
    EXPECT_EQ(kwetest::ReadFile(fichier), avant);
}

// A line break that reached a one-line label (a paste) is written as a blank: one line per
// employee, read back as it was shown.
TEST_F(EnregistrementTravailTest, SautDeLigneDansUnLibelleNeCoupePasLaLigne)
{
    kwetest::WriteFile(Chemin("v.csv"), FichierDeSalaries(2));
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("v.csv")));
    FTable.First();
    FTable.Edit();
    FTable.FieldByName("120_0")->SetAsString(QStringLiteral("Ligne A\r\nLigne B\rC\nD"));
    FTable.Post();
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("v.csv")));
    const QStringList lignes = AnsiToString(kwetest::ReadFile(Chemin("v.csv"))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lignes.size(), 4);   // header, two employees, the empty rest after the last CR LF
    EXPECT_EQ(lignes[1], QStringLiteral("#000001;Nom1;Prénom1;01/02/2020;#01;1001;Ligne A Ligne B C D;Ligne un£¤Ligne deux;"));
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("v.csv")));
    EXPECT_EQ(FTable.RecordCount(), 2);
}

// ---- A folder where the file may be written but not replaced ----

// A shared folder that keeps each user's files (sticky bit): the file, another user's, may be
// written but not replaced by a rename. It is written in place through a journal in the user's
// own data folder (private), which is dropped once the new content is complete.
TEST_F(EnregistrementTravailTest, DossierPartageCollantEcritSurPlaceParUnJournal)
{
    OuvrirAuxAutres();
    const QString donnees = DonneesNobody();
    const QString partage = Chemin("partage");
    ASSERT_TRUE(QDir().mkpath(partage));
    ASSERT_EQ(::chmod(QFile::encodeName(partage).constData(), 01777), 0);
    const QString fichier = QDir(partage).filePath("v.csv");
    kwetest::WriteFile(fichier, FichierDeSalaries(3));
    ASSERT_EQ(::chown(QFile::encodeName(fichier).constData(), 1000, 1000), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(fichier).constData(), 0666), 0);
    ASSERT_TRUE(FTravail.ChargerFichierTravail(fichier));
    Saisir(Currency(31));
    bool ecrit = false;
    {
        CommeNobody nobody;
        ASSERT_TRUE(nobody.Change());
        ecrit = FTravail.EnregistrerFichierTravail(fichier);
    }
    ASSERT_TRUE(ecrit) << vetest::DernierMessage().toStdString();
    struct stat etat {};
    ASSERT_EQ(::stat(QFile::encodeName(fichier).constData(), &etat), 0);
    EXPECT_EQ(etat.st_uid, 1000u);   // the same file, written in place
    EXPECT_TRUE(AnsiToString(kwetest::ReadFile(fichier)).contains(QStringLiteral("#000001;Nom1;Prénom1;01/02/2020;#01;31;")));
    EXPECT_EQ(FichiersDe(partage), QStringList{"v.csv"});
    // The journals' folder: the user's own, private; the journal gone.
    const QString journaux = KWEJournalEcriture::Repertoire();
    EXPECT_EQ(journaux, QDir(donnees).filePath("meril-taska/journaux"));
    ASSERT_EQ(::stat(QFile::encodeName(journaux).constData(), &etat), 0);
    EXPECT_EQ(etat.st_uid, 65534u);
    EXPECT_EQ(etat.st_mode & 0777, 0700u);
    EXPECT_TRUE(FichiersDe(journaux).isEmpty());
    EXPECT_TRUE(Journal().contains(KWEJournalEcriture::CheminJournal(fichier))) << Journal().toStdString();
}

// The opening of a file whose write in place did not end, by what its journal holds: a damaged
// journal keeps the file from being read as if whole (the load fails and names the journal); a
// journal of a file since replaced is set aside and the file read as it is; both are said.
TEST_F(EnregistrementTravailTest, JournalEndommageOuEcarteDitALOuverture)
{
    const QString fichier = Chemin("v.csv");
    const QByteArray contenu = FichierDeSalaries(3);
    struct stat etat {};
    for (const bool endommage : {true, false}) {
        SCOPED_TRACE(endommage ? "damaged" : "file replaced");
        kwetest::WriteFile(fichier, contenu);
        ASSERT_EQ(::stat(QFile::encodeName(fichier).constData(), &etat), 0);
        TJournalEcriture j;
        j.Chemin = QFile::encodeName(fichier);
        j.Peripherique = etat.st_dev;
        j.Inode = endommage ? etat.st_ino : etat.st_ino + 1;
        j.Ancien = contenu;
        j.Nouveau = FichierDeSalaries(2);
        QByteArray octets = KWEJournalEcriture::Encoder(j);
        if (endommage)
            octets[octets.size() - 1] = char(octets[octets.size() - 1] ^ 0x10);
        ASSERT_TRUE(QDir().mkpath(KWEJournalEcriture::Repertoire()));
        ::chmod(QFile::encodeName(KWEJournalEcriture::Repertoire()).constData(), 0700);
        ::chmod(QFile::encodeName(QFileInfo(KWEJournalEcriture::Repertoire()).path()).constData(), 0700);
        kwetest::WriteFile(KWEJournalEcriture::CheminJournal(fichier), octets);

        const bool charge = FTravail.ChargerFichierTravail(fichier);
        EXPECT_EQ(charge, !endommage);
        const QString journal = endommage ? KWEJournalEcriture::CheminJournal(fichier)
                                          : KWEJournalEcriture::CheminJournalEcarte(fichier);
        TReprise dite;
        dite.Etat = endommage ? TRepriseJournal::Endommagee : TRepriseJournal::Ecartee;
        dite.Journal = journal;
        EXPECT_EQ(vetest::DernierMessage(), Rapporte(TFichierTravail::MessageReprise(fichier, dite)));
        EXPECT_EQ(kwetest::ReadFile(fichier), contenu);
        EXPECT_TRUE(QFile::exists(journal));
        EXPECT_TRUE(Journal().contains(QDir::toNativeSeparators(journal))) << Journal().toStdString();
        QFile::remove(journal);
    }
}

// In a folder where no file may be created, a write in place whose journal cannot be written (no
// room in the user's data folder) writes nothing and says why.
TEST_F(EnregistrementTravailTest, SurPlaceSansJournalPossibleNEcritRien)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    ASSERT_EQ(::chown(QFile::encodeName(disque.Chemin()).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(disque.Chemin()).constData(), 0700), 0);
    qputenv("XDG_DATA_HOME", QFile::encodeName(disque.Chemin()));
    const QString protege = Chemin("protege");
    ASSERT_TRUE(QDir().mkpath(protege));
    const QString fichier = QDir(protege).filePath("v.csv");
    const QByteArray avant = FichierDeSalaries(40);
    kwetest::WriteFile(fichier, avant);
    ASSERT_EQ(::chmod(QFile::encodeName(fichier).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(protege).constData(), 0555), 0);
    OuvrirAuxAutres();
    ASSERT_TRUE(FTravail.ChargerFichierTravail(fichier));
    Saisir(Currency(9));
    disque.Remplir();
    bool ecrit = true;
    {
        CommeNobody nobody;
        ASSERT_TRUE(nobody.Change());
        ecrit = FTravail.EnregistrerFichierTravail(fichier);
    }
    ::chmod(QFile::encodeName(protege).constData(), 0755);
    EXPECT_FALSE(ecrit);
    EXPECT_EQ(vetest::DernierMessage(),
              Rapporte(TFichierTravail::MessageSauvegardeImpossible(QStringLiteral("Le disque est plein."))));
    EXPECT_EQ(kwetest::ReadFile(fichier), avant);
    EXPECT_FALSE(QFile::exists(KWEJournalEcriture::CheminJournal(fichier)));
}

// ---- A second program killed during "Valider" in a folder where no file may be created ----

// The second program's write: as "nobody", loads the work file KWE_TEST_TRAVAIL_FICHIER, types
// KWE_TEST_TRAVAIL_MONTANT in the first amount, stops (SIGSTOP) when its parent follows it, then
// writes the file (exit code 0 when written). With KWE_TEST_POINT_ARRET, it kills itself once the
// write reaches that step.
int EcrireTravailCommeNobody(bool Suivi)
{
    if (Suivi && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        return 2;
    if (::geteuid() == 0 && ::seteuid(65534) != 0)
        return 3;
    QTemporaryDir script;
    vetest::ChargerScript(script.path(), {});
    TKWEMemTable table;
    TFichierTravail travail(table);
    if (!travail.ChargerFichierTravail(qEnvironmentVariable("KWE_TEST_TRAVAIL_FICHIER")))
        return 4;
    table.First();
    table.Edit();
    table.FieldByName("100_1")->SetAsCurrency(Currency::FromRaw(qEnvironmentVariable("KWE_TEST_TRAVAIL_MONTANT").toLongLong()));
    table.Post();
    KWEJournalEcriture::DefinirPointArret([](const char* Etape) {
        if (qgetenv("KWE_TEST_POINT_ARRET") == Etape)
            ::raise(SIGKILL);
    });
    if (Suivi)
        ::raise(SIGSTOP);
    const bool ecrit = travail.EnregistrerFichierTravail(qEnvironmentVariable("KWE_TEST_TRAVAIL_FICHIER"));
    ::_exit(ecrit ? 0 : 5);
}

KWE_PROCESSUS_ENFANT(TravailEcritSurPlaceSuivi)
{
    return EcrireTravailCommeNobody(true);
}

KWE_PROCESSUS_ENFANT(TravailEcritSurPlace)
{
    return EcrireTravailCommeNobody(false);
}

// A second program that stalls before its write: it waits on nothing that will ever come.
KWE_PROCESSUS_ENFANT(TravailBloqueSuivi)
{
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        return 2;
    for (;;)
        ::poll(nullptr, 0, -1);
}

// A followed program that stalls is killed when the follow's delay runs out, and the case fails
// saying so, instead of the run waiting for it for ever.
int GResultatSuiviBloque = 0;
QByteArrayList GEnvironnementSuiviBloque;

TEST_F(EnregistrementTravailTest, SecondProgrammeBloqueTueAuBoutDuDelaiEtLeCasEchoue)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system calls are read on x86-64 only";
#else
    GEnvironnementSuiviBloque.clear();
    const QProcessEnvironment systeme = QProcessEnvironment::systemEnvironment();
    for (const QString& nom : systeme.keys())
        if (nom != u"KWE_TEST_ENFANT")
            GEnvironnementSuiviBloque.append(QFile::encodeName(nom + u'=' + systeme.value(nom)));
    GEnvironnementSuiviBloque.append("KWE_TEST_ENFANT=TravailBloqueSuivi");
    EXPECT_NONFATAL_FAILURE(GResultatSuiviBloque = SuivreSecondProgramme(GEnvironnementSuiviBloque, -1, nullptr, QByteArray(),
                                                                         std::chrono::milliseconds(300)),
                            "the second program did not end within 300 ms and was killed");
    EXPECT_EQ(GResultatSuiviBloque, -6);
#endif
}

// ---- Kills during a write in place: the next opening finds the old content or the new one ----

// A work file that a second program writes in place, killed on the way, then opened again.
struct CasTaille {
    const char* Nom;
    int64_t Montant;   // typed in the first amount (raw, 1/10000): "1001" becomes shorter or longer
    bool Raccourcit;
};
KWE_CAS_NOMME(CasTaille, Nom)

const CasTaille CasTailles[] = {{"Raccourci", 10000, true}, {"Allonge", 1234567891234LL, false}};

class SurPlaceTueTest : public EnregistrementTravailTest {
protected:
    // The folder where nobody may create a file, the file in it, the two contents it may hold.
    void Preparer(const CasTaille& Cas, int Salaries)
    {
        FProtege = Chemin("protege");
        ASSERT_TRUE(QDir().mkpath(FProtege));
        OuvrirAuxAutres();
        DonneesNobody();
        FFichier = QDir(FProtege).filePath("v.csv");
        FInitial = FichierDeSalaries(Salaries);
        {
            TKWEMemTable table;
            TFichierTravail travail(table);
            kwetest::WriteFile(Chemin("modele.csv"), FInitial);
            ASSERT_TRUE(travail.ChargerFichierTravail(Chemin("modele.csv")));
            table.First();
            table.Edit();
            table.FieldByName("100_1")->SetAsCurrency(Currency::FromRaw(Cas.Montant));
            table.Post();
            ASSERT_TRUE(travail.EnregistrerFichierTravail(Chemin("modele.csv")));
            FNouveau = kwetest::ReadFile(Chemin("modele.csv"));
        }
        ASSERT_EQ(FNouveau.size() < FInitial.size(), Cas.Raccourcit);
        const QProcessEnvironment systeme = QProcessEnvironment::systemEnvironment();
        FEnvironnement.clear();
        for (const QString& nom : systeme.keys())
            if (nom != u"KWE_TEST_ENFANT" && nom != u"KWE_TEST_POINT_ARRET")
                FEnvironnement.append(QFile::encodeName(nom + u'=' + systeme.value(nom)));
        FEnvironnement.append("KWE_TEST_TRAVAIL_FICHIER=" + QFile::encodeName(FFichier));
        FEnvironnement.append("KWE_TEST_TRAVAIL_MONTANT=" + QByteArray::number(qlonglong(Cas.Montant)));
    }
    // The file as it was, nothing left of a write before.
    void Remettre()
    {
        ::chmod(QFile::encodeName(FProtege).constData(), 0755);
        QFile::remove(FFichier);
        kwetest::WriteFile(FFichier, FInitial);
        ::chmod(QFile::encodeName(FFichier).constData(), 0666);
        ::chmod(QFile::encodeName(FProtege).constData(), 0555);
        QFile::remove(KWEJournalEcriture::CheminJournal(FFichier));
    }
#if defined(__x86_64__)
    // The second program's write of the file as Preparer(Raccourci) and Remettre leave it, killed
    // at the entry of a system call on the file (Appel, its Rang-th): the file then.
    QByteArray TuerALAppel(long Appel, int Rang)
    {
        Preparer(CasTailles[0], 1200);
        Remettre();
        QByteArrayList environnement = FEnvironnement;
        environnement.append("KWE_TEST_ENFANT=TravailEcritSurPlaceSuivi");
        TAppelArret appel{Appel, QFile::encodeName(FFichier), Rang};
        EXPECT_EQ(SuivreSecondProgramme(environnement, -1, nullptr, QByteArray(), KDelaiSuivi, &appel), -1);
        return kwetest::ReadFile(FFichier);
    }
#endif
    // The next opening, by the same user: what it said (empty when nothing), and whether it loaded.
    QString Rouvrir(bool& Charge)
    {
        const int avant = vetest::NombreMessages();
        if (::seteuid(65534) != 0)
            return QStringLiteral("seteuid");
        {
            TKWEMemTable table;
            TFichierTravail travail(table);
            Charge = travail.ChargerFichierTravail(FFichier);
        }
        if (::seteuid(0) != 0)
            std::abort();
        return vetest::NombreMessages() > avant ? vetest::DernierMessage() : QString();
    }
    QString Dit(TRepriseJournal Reprise) const
    {
        TReprise dite;
        dite.Etat = Reprise;
        return Rapporte(TFichierTravail::MessageReprise(FFichier, dite));
    }
    // After a kill: the opening leaves the file old or new byte for byte, and says which.
    void VerifierApresArret(bool AttenduAncien, bool AttenduNouveau)
    {
        const QByteArray tue = kwetest::ReadFile(FFichier);
        bool charge = false;
        const QString dit = Rouvrir(charge);
        const QByteArray ouvert = kwetest::ReadFile(FFichier);
        EXPECT_TRUE(charge) << dit.toStdString();
        ASSERT_TRUE(ouvert == FInitial || ouvert == FNouveau)
            << "a mixture of " << ouvert.size() << " bytes (old " << FInitial.size() << ", new " << FNouveau.size() << ")";
        const bool nouveau = ouvert == FNouveau;
        if (AttenduAncien || AttenduNouveau)
            EXPECT_EQ(nouveau, AttenduNouveau);
        if (tue != ouvert) {
            // The opening changed the file: only by completing the write, and it says so.
            EXPECT_TRUE(nouveau);
            EXPECT_EQ(dit, Dit(TRepriseJournal::Achevee));
        } else if (!dit.isEmpty()) {
            EXPECT_EQ(dit, Dit(nouveau ? TRepriseJournal::Achevee : TRepriseJournal::AvantModification));
        }
        EXPECT_FALSE(QFile::exists(KWEJournalEcriture::CheminJournal(FFichier)));
    }

    // Another user (a data folder of its own: it has no journal of this file) opens the file as
    // the kill left it, before the first user does: it reads the previous content or the new one
    // whole (its table written back gives them byte for byte), or, the file half written, is
    // refused by the box that names the user whose write stopped; the file is left as it is.
    void VerifierAutreUtilisateur()
    {
        const QByteArray tue = kwetest::ReadFile(FFichier);
        const int messages = vetest::NombreMessages();
        QString dit;
        QByteArray relu;
        const bool charge = OuvrirCommeAutre(dit, relu);
        if (tue == FInitial || tue == FNouveau) {
            EXPECT_TRUE(charge) << dit.toStdString();
            EXPECT_EQ(relu, tue) << "the other user read a mixture";
            EXPECT_EQ(vetest::NombreMessages(), messages);
        } else {
            EXPECT_FALSE(charge) << "a half-written file was read";
            EXPECT_EQ(dit, Rapporte(TFichierTravail::MessageEcritureInterrompue(AuteurNobody())));
        }
        EXPECT_EQ(kwetest::ReadFile(FFichier), tue);
    }
    // The other user's opening: whether it loaded (its table then written back in Relu), and the
    // last message.
    bool OuvrirCommeAutre(QString& Dit, QByteArray& Relu)
    {
        const QString donnees = Chemin("donnees-autre");
        if (!QDir().mkpath(donnees) || ::chown(QFile::encodeName(donnees).constData(), 1000, 1000) != 0
            || ::chmod(QFile::encodeName(donnees).constData(), 0700) != 0)
            ADD_FAILURE() << "cannot prepare " << donnees.toStdString();
        const QString relu = QDir(donnees).filePath("relu.csv");
        QFile::remove(relu);
        const QByteArray donneesAvant = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(donnees));
        bool charge = false;
        if (::seteuid(1000) == 0) {
            {
                TKWEMemTable table;
                TFichierTravail travail(table);
                charge = travail.ChargerFichierTravail(FFichier);
                if (charge && !travail.EnregistrerFichierTravail(relu))
                    ADD_FAILURE() << "not written back: " << vetest::DernierMessage().toStdString();
            }
            if (::seteuid(0) != 0)
                std::abort();
        }
        qputenv("XDG_DATA_HOME", donneesAvant);
        Dit = vetest::DernierMessage();
        Relu = charge ? kwetest::ReadFile(relu) : QByteArray();
        return charge;
    }
    // Who "nobody" is, as a write's mark names the user.
    static QString AuteurNobody()
    {
        QString auteur;
        if (::seteuid(65534) == 0) {
            auteur = TFichierTravail::AuteurMarque();
            if (::seteuid(0) != 0)
                std::abort();
        }
        return auteur;
    }

    QString FProtege, FFichier;
    QByteArray FInitial, FNouveau;
    QByteArrayList FEnvironnement;
};

// Named steps of the write: the second program kills itself there. The content it holds after the
// next opening, and what that opening says.
struct CasPointArret {
    const char* Nom;             // the step (KWEJournalEcriture's names), then the file's change
    const char* Etape;
    const CasTaille* Taille;
    bool Nouveau;                // the new content after the opening (else the old one)
    bool Melange;                // the kill leaves a mixture, that the opening must complete
    bool Dit;                    // the opening says what it did
};
KWE_CAS_NOMME(CasPointArret, Nom)

class PointArretSurPlaceTest : public SurPlaceTueTest, public ::testing::WithParamInterface<CasPointArret> {};

TEST_P(PointArretSurPlaceTest, AncienOuNouveauOctetPourOctetEtDit)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the second program as another user";
    const CasPointArret& cas = GetParam();
    // More than one piece of the write (64 KiB), so that the file can be found half written.
    Preparer(*cas.Taille, 1200);
    ASSERT_GT(FInitial.size(), 64 * 1024);
    Remettre();
    QByteArrayList environnement = FEnvironnement;
    environnement.append("KWE_TEST_ENFANT=TravailEcritSurPlace");
    environnement.append(QByteArray("KWE_TEST_POINT_ARRET=") + cas.Etape);
    std::vector<char*> envp;
    for (const QByteArray& v : environnement)
        envp.push_back(const_cast<char*>(v.constData()));
    envp.push_back(nullptr);
    const QByteArray programme = QFile::encodeName(QCoreApplication::applicationFilePath());
    char* argv[] = {const_cast<char*>(programme.constData()), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    int etat = 0;
    {
        TGardeSuivi garde(pid, KDelaiSuivi);
        ASSERT_EQ(::waitpid(pid, &etat, 0), pid);
        ASSERT_FALSE(garde.Arreter()) << "the second program did not end";
    }
    ASSERT_TRUE(WIFSIGNALED(etat) && WTERMSIG(etat) == SIGKILL)
        << "not killed at " << cas.Etape << " (exit " << (WIFEXITED(etat) ? WEXITSTATUS(etat) : -1) << ")";
    const QByteArray tue = kwetest::ReadFile(FFichier);
    EXPECT_EQ(tue != FInitial && tue != FNouveau, cas.Melange);
    VerifierAutreUtilisateur();
    bool charge = false;
    const QString dit = Rouvrir(charge);
    EXPECT_TRUE(charge);
    EXPECT_EQ(kwetest::ReadFile(FFichier), cas.Nouveau ? FNouveau : FInitial);
    EXPECT_EQ(dit, cas.Dit ? Dit(cas.Nouveau ? TRepriseJournal::Achevee : TRepriseJournal::AvantModification) : QString());
    EXPECT_FALSE(QFile::exists(KWEJournalEcriture::CheminJournal(FFichier)));
    ::chmod(QFile::encodeName(FProtege).constData(), 0755);
}

const CasTaille* const Raccourci = &CasTailles[0];
const CasTaille* const Allonge = &CasTailles[1];

INSTANTIATE_TEST_SUITE_P(
    Cas, PointArretSurPlaceTest,
    ::testing::Values(
        // Killed once the journal is created, before it holds anything: the file untouched.
        CasPointArret{"JournalOuvert_Raccourci", "journal-ouvert", Raccourci, false, false, true},
        CasPointArret{"JournalOuvert_Allonge", "journal-ouvert", Allonge, false, false, true},
        // The journal whole, the file not touched yet: the write is completed.
        CasPointArret{"JournalEcrit_Raccourci", "journal-ecrit", Raccourci, true, false, true},
        CasPointArret{"JournalEcrit_Allonge", "journal-ecrit", Allonge, true, false, true},
        // From the mark over its first bytes to its first bytes written back, the file is half
        // written: another user is refused, the writer's next opening completes it.
        CasPointArret{"FichierMarque_Raccourci", "fichier-marque", Raccourci, true, true, true},
        CasPointArret{"FichierMarque_Allonge", "fichier-marque", Allonge, true, true, true},
        // The first 64 KiB written over the old content.
        CasPointArret{"FichierEntame_Raccourci", "fichier-entame", Raccourci, true, true, true},
        CasPointArret{"FichierEntame_Allonge", "fichier-entame", Allonge, true, true, true},
        // All written, not cut: the shorter content is followed by blanks up to the old length.
        CasPointArret{"FichierEcrit_Raccourci", "fichier-ecrit", Raccourci, true, true, true},
        CasPointArret{"FichierEcrit_Allonge", "fichier-ecrit", Allonge, true, true, true},
        CasPointArret{"FichierCoupe_Raccourci", "fichier-coupe", Raccourci, true, true, true},
        CasPointArret{"FichierCoupe_Allonge", "fichier-coupe", Allonge, true, true, true},
        CasPointArret{"FichierSynchronise_Raccourci", "fichier-synchronise", Raccourci, true, true, true},
        CasPointArret{"FichierSynchronise_Allonge", "fichier-synchronise", Allonge, true, true, true},
        // The first bytes written back: the new content whole, its journal still there.
        CasPointArret{"FichierDebut_Raccourci", "fichier-debut", Raccourci, true, false, true},
        CasPointArret{"FichierDebut_Allonge", "fichier-debut", Allonge, true, false, true},
        // The journal dropped: nothing left to say.
        CasPointArret{"JournalSupprime_Raccourci", "journal-supprime", Raccourci, true, false, false},
        CasPointArret{"JournalSupprime_Allonge", "journal-supprime", Allonge, true, false, false}),
    kwetest::NomDuCas());

// Every system call of the write that changes a file, followed from outside (ptrace): the second
// program killed at each one, on a file that shrinks and on one that grows; another user who
// opens the file then reads it old or new, or is refused; the writer's next opening completes it.
class AppelTueSurPlaceTest : public SurPlaceTueTest, public ::testing::WithParamInterface<CasTaille> {};

TEST_P(AppelTueSurPlaceTest, AChaqueAppelAncienOuNouveau)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system calls are read on x86-64 only";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the second program as another user";
    Preparer(GetParam(), 300);
    QByteArrayList environnement = FEnvironnement;
    environnement.append("KWE_TEST_ENFANT=TravailEcritSurPlaceSuivi");

    // Run to its end once, to learn the points where files change from the journal's creation on
    // (before it the write only reads).
    Remettre();
    std::vector<int> points;
    ASSERT_EQ(SuivreSecondProgramme(environnement, -1, &points, ".journal"), 0);
    ASSERT_EQ(kwetest::ReadFile(FFichier), FNouveau);
    ASSERT_GT(points.size(), 5u);

    int completees = 0;   // kills after which the opening completed the write
    for (const int point : points) {
        SCOPED_TRACE(point);
        Remettre();
        ASSERT_EQ(SuivreSecondProgramme(environnement, point, nullptr), -1);
        const QByteArray tue = kwetest::ReadFile(FFichier);
        if (tue != FInitial && tue != FNouveau)
            ++completees;
        VerifierAutreUtilisateur();
        VerifierApresArret(false, false);
    }
    ::chmod(QFile::encodeName(FProtege).constData(), 0755);
    // The points met the write in place itself.
    if (GetParam().Raccourcit)
        EXPECT_GT(completees, 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(Cas, AppelTueSurPlaceTest, ::testing::ValuesIn(CasTailles), kwetest::NomDuCas());

// ---- A stopped write, then the file written by someone else or its journal out of trust ----

// The second program killed at a system call of its write on the work file; then, before its next
// start, the file copied over by someone else, or opened by another user (who is refused), or the
// user's journals' folder (or journal) made untrustworthy. The next start never completes the write over what another wrote, and
// never reads a half-written file it cannot vouch for; whatever was written last is kept.
struct CasApresArret {
    const char* Nom;
    long Appel;     // killed at the entry of this call on the work file
    int Rang;       // its rank among those calls (from 1)
    enum TSuite {
        CopieParDessus,          // next month's file copied over it (cat new > file)
        OuvertureDUnAutre,       // another user opens it (and is refused)
        DossierOuvertAuxAutres,  // the journals' folder made writable by all
        DossierLien,             // the journals' folder replaced by a link to it
        DossierAutreUtilisateur, // the journals' folder given to another user
        JournalAutreUtilisateur  // the journal given to another user
    } Suite;
};
KWE_CAS_NOMME(CasApresArret, Nom)

class ApresArretSurPlaceTest : public SurPlaceTueTest, public ::testing::WithParamInterface<CasApresArret> {};

TEST_P(ApresArretSurPlaceTest, RienDeCeQuiAEteEcritEnDernierNEstPerdu)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system calls are read on x86-64 only";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the programs as other users";
    const CasApresArret& cas = GetParam();
    const QByteArray tue = TuerALAppel(cas.Appel, cas.Rang);
    ASSERT_TRUE(tue != FInitial && tue != FNouveau) << "the kill left no half-written file";
    const QString journal = KWEJournalEcriture::CheminJournal(FFichier);
    const QString journaux = KWEJournalEcriture::Repertoire();
    const QByteArray octetsJournal = kwetest::ReadFile(journal);
    ASSERT_FALSE(octetsJournal.isEmpty());

    // What happens before the next start.
    QByteArray dernier = tue;   // what was written last
    TReprise attendue;
    bool refus = false;
    switch (cas.Suite) {
    case CasApresArret::CopieParDessus: {
        dernier = FichierDeSalaries(5, QStringLiteral("Prime de juin"));
        QFile f(FFichier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(dernier), dernier.size());
        f.close();
        attendue.Etat = TRepriseJournal::Modifiee;
        attendue.Journal = KWEJournalEcriture::CheminJournalEcarte(FFichier);
        break;
    }
    case CasApresArret::OuvertureDUnAutre: {
        // Another user, with a data folder of its own (it has no journal for this file): the
        // half-written file is refused, naming the user whose write stopped, and nothing is
        // written; that user's next start completes the write.
        VerifierAutreUtilisateur();
        attendue.Etat = TRepriseJournal::Achevee;
        dernier = FNouveau;
        break;
    }
    case CasApresArret::DossierOuvertAuxAutres:
        ASSERT_EQ(::chmod(QFile::encodeName(journaux).constData(), 0777), 0);
        attendue = TReprise{TRepriseJournal::Refusee, EPERM, TMotifRefus::OuvertAuxAutres, journaux};
        refus = true;
        break;
    case CasApresArret::DossierLien:
        ASSERT_TRUE(QDir().rename(journaux, journaux + QStringLiteral(".vrai")));
        ASSERT_TRUE(QFile::link(journaux + QStringLiteral(".vrai"), journaux));
        attendue = TReprise{TRepriseJournal::Refusee, ELOOP, TMotifRefus::Lien, journaux};
        refus = true;
        break;
    case CasApresArret::DossierAutreUtilisateur:
        ASSERT_EQ(::chown(QFile::encodeName(journaux).constData(), 1000, 1000), 0);
        attendue = TReprise{TRepriseJournal::Refusee, EACCES, TMotifRefus::AutreProprietaire, journaux};
        refus = true;
        break;
    case CasApresArret::JournalAutreUtilisateur:
        ASSERT_EQ(::chown(QFile::encodeName(journal).constData(), 1000, 1000), 0);
        attendue = TReprise{TRepriseJournal::Refusee, EACCES, TMotifRefus::AutreProprietaire, journal};
        refus = true;
        break;
    }

    // The next start, by the first user.
    bool charge = false;
    const QString dit = Rouvrir(charge);
    EXPECT_EQ(dit, Rapporte(TFichierTravail::MessageReprise(FFichier, attendue)));
    EXPECT_EQ(charge, !refus);
    EXPECT_EQ(kwetest::ReadFile(FFichier), dernier) << "the file is not what was written last";
    if (refus) {
        // Nothing dropped: the journal stays, and once the folder is put right the write is
        // completed as it would have been.
        EXPECT_EQ(kwetest::ReadFile(journal), octetsJournal);
        switch (cas.Suite) {
        case CasApresArret::DossierOuvertAuxAutres:
            ASSERT_EQ(::chmod(QFile::encodeName(journaux).constData(), 0700), 0);
            break;
        case CasApresArret::DossierLien:
            ASSERT_TRUE(QFile::remove(journaux));
            ASSERT_TRUE(QDir().rename(journaux + QStringLiteral(".vrai"), journaux));
            break;
        case CasApresArret::DossierAutreUtilisateur:
            ASSERT_EQ(::chown(QFile::encodeName(journaux).constData(), 65534, 65534), 0);
            break;
        default:
            ASSERT_EQ(::chown(QFile::encodeName(journal).constData(), 65534, 65534), 0);
            break;
        }
        EXPECT_EQ(Rouvrir(charge), Dit(TRepriseJournal::Achevee));
        EXPECT_TRUE(charge);
        EXPECT_EQ(kwetest::ReadFile(FFichier), FNouveau);
    } else if (attendue.Etat != TRepriseJournal::Achevee) {
        // The stopped write is kept aside, whole, for whoever wants to look at it.
        EXPECT_TRUE(charge);
        EXPECT_EQ(kwetest::ReadFile(attendue.Journal), octetsJournal);
    }
    EXPECT_FALSE(QFile::exists(journal));
    ::chmod(QFile::encodeName(FProtege).constData(), 0755);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ApresArretSurPlaceTest,
    ::testing::Values(
        CasApresArret{"CoupeTuee_CopieParDessus", SYS_ftruncate, 1, CasApresArret::CopieParDessus},
        CasApresArret{"SecondeEcritureTuee_CopieParDessus", SYS_pwrite64, 2, CasApresArret::CopieParDessus},
        CasApresArret{"CoupeTuee_OuvertureDUnAutreUtilisateur", SYS_ftruncate, 1, CasApresArret::OuvertureDUnAutre},
        CasApresArret{"CoupeTuee_DossierDesJournauxOuvertAuxAutres", SYS_ftruncate, 1, CasApresArret::DossierOuvertAuxAutres},
        CasApresArret{"CoupeTuee_DossierDesJournauxLien", SYS_ftruncate, 1, CasApresArret::DossierLien},
        CasApresArret{"SecondeEcritureTuee_DossierDesJournauxDUnAutre", SYS_pwrite64, 2,
                      CasApresArret::DossierAutreUtilisateur},
        CasApresArret{"CoupeTuee_JournalDUnAutreUtilisateur", SYS_ftruncate, 1, CasApresArret::JournalAutreUtilisateur}),
    kwetest::NomDuCas());

// The second program killed while the file bears its mark, and then no journal to complete the
// write: the journal deleted, or set aside at the next start because another program changed the
// marked file since (a line added at its end). Another user is refused and told what the writer
// must do; the writer's next start says what happened and opens the file as it stands, its start
// put back; the writer's "Valider" writes it whole, and everyone opens it again.
struct CasMarqueSansJournal {
    const char* Nom;
    long Appel;       // killed at the entry of this call on the work file
    int Rang;
    bool Supprime;    // the journal deleted (else: a line added to the marked file)
};
KWE_CAS_NOMME(CasMarqueSansJournal, Nom)

class MarqueSansJournalTest : public SurPlaceTueTest, public ::testing::WithParamInterface<CasMarqueSansJournal> {};

TEST_P(MarqueSansJournalTest, LAuteurOuvreLeFichierTelQuilEstEtLEnregistre)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system calls are read on x86-64 only";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the programs as other users";
    const CasMarqueSansJournal& cas = GetParam();
    QByteArray tue = TuerALAppel(cas.Appel, cas.Rang);
    qsizetype marque = 0;
    ASSERT_TRUE(KWEJournalEcriture::LireMarque(tue, &marque)) << "the kill left no mark";
    const QString journal = KWEJournalEcriture::CheminJournal(FFichier);
    ASSERT_TRUE(QFile::exists(journal));
    TReprise reprise;
    const QByteArray ajout = StringToAnsi(QStringLiteral("#009999;Ajouté;Par un autre;01/02/2020;#01;7;Prime;Ligne;\r\n"));
    if (cas.Supprime) {
        ASSERT_TRUE(QFile::remove(journal));
    } else {
        ::chmod(QFile::encodeName(FProtege).constData(), 0755);
        QFile f(FFichier);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write(ajout), ajout.size());
        f.close();
        ::chmod(QFile::encodeName(FProtege).constData(), 0555);
        tue = kwetest::ReadFile(FFichier);
        reprise.Etat = TRepriseJournal::Modifiee;
        reprise.Journal = KWEJournalEcriture::CheminJournalEcarte(FFichier);
    }
    // What the writer's "Valider" writes: the file as it stands, its start as the stopped write
    // had it (the new content in full once the cut was reached, else the new start over the old).
    QByteArray attendu = FNouveau.first(marque) + tue.sliced(marque);
    while (attendu.endsWith(' '))
        attendu.chop(1);
    if (cas.Supprime && cas.Appel == SYS_ftruncate)
        EXPECT_EQ(attendu, FNouveau);

    VerifierAutreUtilisateur();

    // The writer's next start.
    const int avant = vetest::NombreMessages();
    ASSERT_EQ(::seteuid(65534), 0);
    {
        TKWEMemTable table;
        TFichierTravail travail(table);
        const bool charge = travail.ChargerFichierTravail(FFichier);
        const QString dit = vetest::NombreMessages() > avant ? vetest::DernierMessage() : QString();
        EXPECT_TRUE(charge) << dit.toStdString();
        // The employee whose line the place where the second piece began cuts in two is named.
        const std::vector<TFichierTravail::TLigneACheval> coupees = LignesCoupees(attendu, marque);
        ASSERT_EQ(coupees.size(), 1u);
        EXPECT_EQ(dit, Rapporte(TFichierTravail::MessageMarqueSansJournal(FFichier, reprise, true, QString(), coupees)));
        EXPECT_EQ(kwetest::ReadFile(FFichier), tue) << "the opening changed the file";
        EXPECT_EQ(table.RecordCount(), cas.Supprime ? 1200 : 1201);
        // Written back in place ("Valider"): the file the program writes, without the mark.
        EXPECT_TRUE(travail.EnregistrerFichierTravail(FFichier)) << vetest::DernierMessage().toStdString();
    }
    if (::seteuid(0) != 0)
        std::abort();
    const QByteArray ecrit = kwetest::ReadFile(FFichier);
    EXPECT_FALSE(KWEJournalEcriture::LireMarque(ecrit));
    if (cas.Supprime) {
        EXPECT_EQ(ecrit, attendu);
    } else {
        EXPECT_TRUE(ecrit.startsWith(attendu.first(marque + 32)));
        EXPECT_TRUE(ecrit.endsWith(ajout));
        EXPECT_TRUE(QFile::exists(reprise.Journal));
    }
    EXPECT_FALSE(QFile::exists(journal));
    // Everyone opens it again, without a word: the other user reads what the writer wrote.
    const int messages = vetest::NombreMessages();
    QString ditAutre;
    QByteArray relu;
    EXPECT_TRUE(OuvrirCommeAutre(ditAutre, relu));
    EXPECT_EQ(relu, ecrit);
    EXPECT_EQ(vetest::NombreMessages(), messages) << ditAutre.toStdString();
    bool charge = false;
    EXPECT_EQ(Rouvrir(charge), QString());
    EXPECT_TRUE(charge);
    ::chmod(QFile::encodeName(FProtege).constData(), 0755);
#endif
}

// The second program killed between two pieces of its write, at each place where a piece begins
// (the previous content after it, shorter or longer than the new one, so the line it cuts is new
// up to it and the previous one's shifted bytes after it), and its journal deleted: the writer's
// opening opens the file as it stands and names the employee of the line that place cuts, as the
// new content has it there; a value of that line that does not read is left empty and named.
class CoupureEntreMorceauxTest : public SurPlaceTueTest, public ::testing::WithParamInterface<CasTaille> {};

TEST_P(CoupureEntreMorceauxTest, LeSalarieDeLaLigneCoupeeEstNomme)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system calls are read on x86-64 only";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the programs as other users";
    Preparer(GetParam(), 3500);
    qsizetype marque = 0;
    {
        // The places where the pieces begin, as the write's mark (that of "nobody") sets them.
        CommeNobody nobody;
        marque = KWEJournalEcriture::Marque(TFichierTravail::AuteurMarque()).size();
    }
    const std::vector<TFichierTravail::TLigneACheval> nouvelles = LignesCoupees(FNouveau, marque);
    const int pieces = int((std::max(FInitial.size(), FNouveau.size()) - marque + 65535) / 65536);
    ASSERT_GE(pieces, 4);
    int nommes = 0;
    for (int k = 1; k < pieces; ++k) {
        SCOPED_TRACE(k);
        const qsizetype coupure = marque + qsizetype(k) * 65536;
        if (coupure >= FNouveau.size() || coupure >= FInitial.size() || FNouveau[coupure - 1] == '\n')
            continue;
        Remettre();
        QByteArrayList environnement = FEnvironnement;
        environnement.append("KWE_TEST_ENFANT=TravailEcritSurPlaceSuivi");
        // pwrite64 n°1 writes the mark, n°2 the first piece: killed at the entry of n°k+2.
        TAppelArret appel{SYS_pwrite64, QFile::encodeName(FFichier), k + 2};
        ASSERT_EQ(SuivreSecondProgramme(environnement, -1, nullptr, QByteArray(), KDelaiSuivi, &appel), -1);
        const QByteArray tue = kwetest::ReadFile(FFichier);
        ASSERT_TRUE(KWEJournalEcriture::LireMarque(tue));
        // New up to the place, the previous content from it on.
        ASSERT_EQ(tue.sliced(marque, coupure - marque), FNouveau.sliced(marque, coupure - marque));
        ASSERT_EQ(tue.sliced(coupure), FInitial.sliced(coupure));
        ASSERT_TRUE(QFile::remove(KWEJournalEcriture::CheminJournal(FFichier)));
        // The line as the new content has it there.
        const auto attendue = std::find_if(nouvelles.begin(), nouvelles.end(), [&](const TFichierTravail::TLigneACheval& l) {
            return l.Ligne == int(FNouveau.first(coupure).count('\n')) + 1;
        });
        ASSERT_NE(attendue, nouvelles.end());
        bool charge = false;
        const QString dit = Rouvrir(charge);
        EXPECT_TRUE(charge) << dit.toStdString();
        EXPECT_TRUE(dit.contains(QStringLiteral("Vérifiez en particulier : ")));
        // Named as the line reads: in full when the place falls after the employee's identity
        // (code, name, first name), else with what the previous content put after it.
        const qsizetype debutLigne = FNouveau.lastIndexOf('\n', coupure - 1) + 1;
        qsizetype finIdentite = debutLigne;
        for (int champ = 0; champ < 3; ++champ)
            finIdentite = FNouveau.indexOf(';', finIdentite) + 1;
        EXPECT_TRUE(dit.contains(coupure >= finIdentite ? QStringLiteral("ligne %1 (%2)").arg(attendue->Ligne).arg(attendue->Salarie)
                                                        : QStringLiteral("ligne %1 (").arg(attendue->Ligne)))
            << dit.toStdString();
        // A value left empty is one of a line named.
        const qsizetype nonLues = dit.indexOf(QStringLiteral("laissées vides : "));
        if (nonLues >= 0)
            EXPECT_TRUE(dit.mid(nonLues).startsWith(QStringLiteral("laissées vides : ligne %1,").arg(attendue->Ligne))) << dit.toStdString();
        ++nommes;
    }
    std::printf("%s: %d places between two pieces, each one's employee named\n", GetParam().Nom, nommes);
    EXPECT_GE(nommes, 3);
#endif
}

INSTANTIATE_TEST_SUITE_P(Cas, CoupureEntreMorceauxTest, ::testing::ValuesIn(CasTailles), kwetest::NomDuCas());

INSTANTIATE_TEST_SUITE_P(
    Cas, MarqueSansJournalTest,
    ::testing::Values(CasMarqueSansJournal{"CoupeTuee_JournalSupprime", SYS_ftruncate, 1, true},
                      CasMarqueSansJournal{"SecondeEcritureTuee_JournalSupprime", SYS_pwrite64, 2, true},
                      CasMarqueSansJournal{"SecondeEcritureTuee_FichierMarqueModifie", SYS_pwrite64, 2, false}),
    kwetest::NomDuCas());

}   // namespace
