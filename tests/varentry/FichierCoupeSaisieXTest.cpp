// One work file shared by two users in a folder where they may create no file, driven on a real X
// server (QT_QPA_PLATFORM=xcb, xdotool): user A's "Valider" is killed once the file is written and
// before it is cut to size; user B opens it, types an amount and validates: B meets no employee
// made of the previous content's tail, the file keeps its three employees, and A's next opening
// says the file was changed by another user and sets its journal aside. A file that does hold
// such a tail is not opened: its box names the line. Skipped on the offscreen platform, and
// without root (the users are "nobody" and "www-data").
#include "tests/fixtures/ScenarioX.h"
#include "tests/varentry/OutilsVarentry.h"

#include "core/U_KWEJournalEcriture.h"
#include "forms/U_Test.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Currency.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"
#include "varentry/U_FichierTravail.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t KUtilisateurA = 65534;   // nobody
constexpr uid_t KUtilisateurB = 33;      // www-data

const QString EnteteCoupe =
    QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);120_0(Libellé prime);0_0T(Pied);");

// Three employees; the first one's amount as given.
QByteArray TroisSalaries(const QString& Montant)
{
    QString texte = EnteteCoupe + QStringLiteral("\r\n");
    for (int i = 1; i <= 3; ++i)
        texte += QStringLiteral("#%1;Nom%2;Prénom%2;01/02/2020;#01;%3;Prime d'été %2;Ligne un£¤Ligne deux;\r\n")
                     .arg(i, 6, 10, QChar(u'0'))
                     .arg(i)
                     .arg(i == 1 ? Montant : QString::number(1000 + i));
    return StringToAnsi(texte);
}

void XdotoolCoupe(const QStringList& Arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), Arguments);
    if (!p.waitForFinished(10000))
        p.kill();
}

// A screenshot in the test output folder's "fichier-coupe", which user B may write.
void CaptureCoupe(const QString& Nom)
{
    QProcess p;
    p.start(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), kwetest::OutputDir() + QStringLiteral("/fichier-coupe/") + Nom});
    if (!p.waitForFinished(20000))
        p.kill();
}

template <class T>
T* VisibleCoupe()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<T*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// Runs its scope as another user (effective identity; the tests run as root).
class CommeUtilisateur {
public:
    explicit CommeUtilisateur(uid_t Uid) { FChange = ::seteuid(Uid) == 0; }
    ~CommeUtilisateur()
    {
        if (FChange && ::seteuid(0) != 0)
            std::abort();
    }
    CommeUtilisateur(const CommeUtilisateur&) = delete;
    CommeUtilisateur& operator=(const CommeUtilisateur&) = delete;

private:
    bool FChange = false;
};

class FichierCoupeSaisieX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs a real X server (QT_QPA_PLATFORM=xcb) and xdotool";
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root, to act as two users";
        ASSERT_TRUE(FDossier.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(FDossier.path()).constData(), 0755), 0);
        // No macro: the boxes are shown, as the user meets them.
        ChargerMacros(QStringLiteral("/sans/script.mac"));
        for (const auto& [nom, uid] : {std::pair{"donnees-a", KUtilisateurA}, std::pair{"donnees-b", KUtilisateurB},
                                       std::pair{"registre-b", KUtilisateurB}}) {
            const QString d = Chemin(nom);
            ASSERT_TRUE(QDir().mkpath(d));
            ASSERT_EQ(::chown(QFile::encodeName(d).constData(), uid, uid), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), 0700), 0);
        }
        ASSERT_TRUE(QDir().mkpath(Chemin("partage")));
        const QString captures = kwetest::OutputDir() + QStringLiteral("/fichier-coupe");
        QDir().mkpath(captures);
        ::chmod(QFile::encodeName(captures).constData(), 0777);
        FFichier = Chemin("partage/variables.csv");
        FAncienXdg = qgetenv("XDG_DATA_HOME");
        FAncienRegistre = qgetenv("KWE_REGISTRE");
        qputenv("KWE_REGISTRE", QFile::encodeName(Chemin("registre-b")));
    }
    void TearDown() override
    {
        ::chmod(QFile::encodeName(Chemin("partage")).constData(), 0755);
        for (const auto& [nom, valeur] : {std::pair{"XDG_DATA_HOME", &FAncienXdg}, std::pair{"KWE_REGISTRE", &FAncienRegistre}}) {
            if (valeur->isNull())
                qunsetenv(nom);
            else
                qputenv(nom, *valeur);
        }
    }
    QString Chemin(const QString& nom) const { return QDir(FDossier.path()).filePath(nom); }
    // The shared folder takes no new file; its work file may be written by everyone.
    void Proteger()
    {
        ASSERT_EQ(::chmod(QFile::encodeName(FFichier).constData(), 0666), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(Chemin("partage")).constData(), 0555), 0);
    }
    // User A's "Valider" of the amount 1 in the first employee, killed at the step Etape.
    void ValiderAArrete(const char* Etape)
    {
        QByteArrayList environnement;
        const QProcessEnvironment systeme = QProcessEnvironment::systemEnvironment();
        for (const QString& nom : systeme.keys())
            if (nom != u"KWE_TEST_ENFANT" && nom != u"XDG_DATA_HOME")
                environnement.append(QFile::encodeName(nom + u'=' + systeme.value(nom)));
        environnement << "KWE_TEST_ENFANT=TravailEcritSurPlace" << "KWE_TEST_TRAVAIL_MONTANT=10000"
                      << "KWE_TEST_TRAVAIL_FICHIER=" + QFile::encodeName(FFichier)
                      << QByteArray("KWE_TEST_POINT_ARRET=") + Etape << "XDG_DATA_HOME=" + QFile::encodeName(Chemin("donnees-a"));
        std::vector<char*> envp;
        for (QByteArray& v : environnement)
            envp.push_back(v.data());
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
        ASSERT_EQ(::waitpid(pid, &etat, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(etat) && WTERMSIG(etat) == SIGKILL) << "user A was not stopped at " << Etape;
    }
    // User B's window on the shared folder, as B, with the scenario's steps.
    int FenetreB(const QString& Nom, std::vector<kwetest::TScenarioX::TEtape> Etapes, TKWEMemTable** Table = nullptr)
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(Chemin("donnees-b")));
        CommeUtilisateur b(KUtilisateurB);
        TFormSaisieVariationAppliqueAutonome variation;
        TFormSaisieRapideLibPiedBulletinAutonome libelle;
        TFormEditionSaisieRapideVariableAutonome edition;
        TFormSaisieRapideVariablesAutonome fenetre;
        fenetre.RepertoireFichiers = Chemin("partage");
        fenetre.DefinirFiches(&variation, &libelle, &edition);
        FFenetreB = &fenetre;
        if (Table)
            *Table = &fenetre.kbmMemTableSR();
        kwetest::TScenarioX scenario(Nom, std::move(Etapes));
        // Once the scenario has failed and closed what was open, a box or dialog the window opens
        // afterwards (the file dialog after a refused file) is closed too, so that the case ends.
        QTimer apresEchec;
        QObject::connect(&apresEchec, &QTimer::timeout, [&scenario] {
            if (!scenario.Expire)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                    d->reject();
        });
        apresEchec.start(200);
        const int resultat = fenetre.ShowModal();
        EXPECT_FALSE(scenario.Expire) << "waited on " << scenario.EtapeAttendue.toStdString();
        FFenetreB = nullptr;
        return resultat;
    }

    QTemporaryDir FDossier;
    QString FFichier;
    QByteArray FAncienXdg, FAncienRegistre;
    TFormSaisieRapideVariablesAutonome* FFenetreB = nullptr;
};

// The two users of the same file: A stopped between the write and the cut, B after.
TEST_F(FichierCoupeSaisieX, ValiderInterrompuPuisAutreUtilisateurSansSalarieInvente)
{
    kwetest::WriteFile(FFichier, TroisSalaries(QStringLiteral("1234567891234")));
    Proteger();
    ValiderAArrete("fichier-ecrit");
    ASSERT_NE(kwetest::ReadFile(FFichier), TroisSalaries(QStringLiteral("1")));   // not cut yet

    // B opens it (no box: only A's journal knows of the stopped write), types 3333 in the first
    // employee's amount and validates.
    const int messages = vetest::NombreMessages();
    TKWEMemTable* table = nullptr;
    const int resultat = FenetreB(
        QStringLiteral("fichier-coupe-b"),
        {{QStringLiteral("B's window active on three employees, then 3333 typed"),
          [&] {
              return FFenetreB && FFenetreB->isActiveWindow() && kwetest::TScenarioX::FocusClavierSur(*FFenetreB)
                  && !VisibleCoupe<QMessageBox>() && table->Active() && table->RecordCount() == 3;
          },
          [] {
              CaptureCoupe(QStringLiteral("fichier-coupe-b.png"));
              XdotoolCoupe({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("3333")});
              XdotoolCoupe({QStringLiteral("key"), QStringLiteral("Return")});
          }},
         {QStringLiteral("3333 stored in the first employee, then Alt+V"),
          [&] { return table->FieldByName(QStringLiteral("100_1"))->AsCurrency() == Currency(3333); },
          [&] {
              EXPECT_EQ(table->FieldByName(QStringLiteral("SAL_CODE"))->AsString(), QStringLiteral("000001"));
              XdotoolCoupe({QStringLiteral("key"), QStringLiteral("alt+v")});
          }}},
        &table);
    EXPECT_EQ(resultat, mrOk);
    EXPECT_EQ(vetest::NombreMessages(), messages);
    const QByteArray ecritParB = kwetest::ReadFile(FFichier);
    EXPECT_EQ(AnsiToString(ecritParB),
              QString(EnteteCoupe + QStringLiteral("\r\n#000001;Nom1;Prénom1;01/02/2020;#01;3333;Prime d'été 1;Ligne un£¤Ligne deux;\r\n"
                                                   "#000002;Nom2;Prénom2;01/02/2020;#01;1002;Prime d'été 2;Ligne un£¤Ligne deux;\r\n"
                                                   "#000003;Nom3;Prénom3;01/02/2020;#01;1003;Prime d'été 3;Ligne un£¤Ligne deux;\r\n")));

    // A's next opening keeps B's file and sets its own journal aside, saying so.
    qputenv("XDG_DATA_HOME", QFile::encodeName(Chemin("donnees-a")));
    QString dit;
    {
        CommeUtilisateur a(KUtilisateurA);
        vetest::ChargerScript(Chemin("donnees-a"), {});
        TKWEMemTable tableA;
        TFichierTravail travailA(tableA);
        EXPECT_TRUE(travailA.ChargerFichierTravail(FFichier));
        EXPECT_EQ(tableA.RecordCount(), 3);
        dit = vetest::DernierMessage();
        ChargerMacros(QStringLiteral("/sans/script.mac"));
    }
    TReprise modifiee;
    modifiee.Etat = TRepriseJournal::Modifiee;
    modifiee.Journal = KWEJournalEcriture::CheminJournalEcarte(FFichier);
    EXPECT_EQ(dit, TFichierTravail::MessageReprise(FFichier, modifiee).remove(u'"'));
    EXPECT_EQ(kwetest::ReadFile(FFichier), ecritParB);
}

// A file holding the previous content's tail behind a shorter one (what such a stop left before
// the blanks were written): B's opening shows the box naming the line, the file is not opened and
// B leaves; the file is left as it is.
TEST_F(FichierCoupeSaisieX, QueueDUnContenuPlusLongNommeeALOuverture)
{
    const QByteArray ancien = TroisSalaries(QStringLiteral("1234567891234"));
    const QByteArray nouveau = TroisSalaries(QStringLiteral("1"));
    kwetest::WriteFile(FFichier, nouveau + ancien.mid(nouveau.size()));
    Proteger();
    const QByteArray avant = kwetest::ReadFile(FFichier);
    QString boite;
    const int resultat = FenetreB(
        QStringLiteral("fichier-queue-b"),
        {{QStringLiteral("the box of the file's format, then Return"),
          [&] {
              auto* b = VisibleCoupe<QMessageBox>();
              return b && kwetest::TScenarioX::FocusClavierSur(*b);
          },
          [&] {
              boite = VisibleCoupe<QMessageBox>()->text();
              CaptureCoupe(QStringLiteral("fichier-queue-b.png"));
              XdotoolCoupe({QStringLiteral("key"), QStringLiteral("Return")});
          }},
         {QStringLiteral("the file dialog, then Escape"),
          [] {
              auto* d = VisibleCoupe<QFileDialog>();
              return d && kwetest::TScenarioX::FocusClavierSur(*d);
          },
          [] { XdotoolCoupe({QStringLiteral("key"), QStringLiteral("Escape")}); }}});
    EXPECT_EQ(resultat, mrCancel);
    // The tail "igne deux;" is the fifth line: one field where the header has eight.
    EXPECT_EQ(boite, TFichierTravail::MessageMauvaisFormat() + QStringLiteral("\r\n")
                         + TFichierTravail::DetailChampsLigne(5, 1, true, 8));
    EXPECT_EQ(kwetest::ReadFile(FFichier), avant);
}

}   // namespace
