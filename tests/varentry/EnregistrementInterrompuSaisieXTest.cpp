// One work file of more than 64 KiB shared by two users in a folder where they may create no file,
// driven on a real X server (QT_QPA_PLATFORM=xcb, xdotool). User A's "Valider" (a second program,
// followed from outside) writes it in place and is killed at each of its calls on the file: the
// mark over its start, between and inside the pieces of the rest, inside the blanks that follow a
// shorter content, at the cut, at the syncs, at the start written back, at the close. User B then
// opens the file in the window: B meets the previous content or the new one, every employee's
// line whole, or the box that says A's save was interrupted and that A should open the file
// again; never a line made of both. A's next opening then completes the write, or, when B saved
// over the previous content meanwhile, keeps B's file and sets A's journal aside. Skipped on the
// offscreen platform, off x86-64 and without root (the users are "nobody" and "www-data").
#include "tests/fixtures/ScenarioX.h"
#include "tests/varentry/OutilsVarentry.h"
#include "tests/varentry/SuiviEcriture.h"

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
#include "varentry/U_VerrouFichierTravail.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstdio>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t KUtilisateurA = 65534;   // nobody
constexpr uid_t KUtilisateurB = 33;      // www-data
constexpr int KSalariesInterrompu = 1000;

const QString EnteteInterrompu =
    QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);120_0(Libellé prime);0_0T(Pied);");

// The work file of KSalariesInterrompu employees as the program writes it, the first employee's
// amount as given (the others 1000 + their number).
QByteArray SalariesInterrompu(const QString& Montant)
{
    QString texte = EnteteInterrompu + QStringLiteral("\r\n");
    for (int i = 1; i <= KSalariesInterrompu; ++i)
        texte += QStringLiteral("#%1;Nom%2;Prénom%2;01/02/2020;#01;%3;Prime d'été %2;Ligne un£¤Ligne deux;\r\n")
                     .arg(i, 6, 10, QChar(u'0'))
                     .arg(i)
                     .arg(i == 1 ? Montant : QString::number(1000 + i));
    return StringToAnsi(texte);
}

// What B's window shows: every employee whole, each as the previous content or the new one has
// it (the first employee's amount Ancien or Nouveau, the others 1000 + their number): "ancien",
// "nouveau", or what is wrong.
QString ContenuVuParB(TKWEMemTable& Table, const Currency& Ancien, const Currency& Nouveau)
{
    if (Table.RecordCount() != KSalariesInterrompu)
        return QStringLiteral("%1 employees").arg(Table.RecordCount());
    std::set<int> vus;
    QString version;
    QString faute;
    Table.DisableControls();
    for (Table.First(); !Table.Eof() && faute.isEmpty(); Table.Next()) {
        const QString code = Table.FieldByName(QStringLiteral("SAL_CODE"))->AsString();
        bool ok = false;
        const int i = code.toInt(&ok);
        const Currency montant = Table.FieldByName(QStringLiteral("100_1"))->AsCurrency();
        if (!ok || code.size() != 6 || i < 1 || i > KSalariesInterrompu || !vus.insert(i).second
            || Table.FieldByName(QStringLiteral("SAL_NOM"))->AsString() != QStringLiteral("Nom%1").arg(i)
            || Table.FieldByName(QStringLiteral("SAL_PRE"))->AsString() != QStringLiteral("Prénom%1").arg(i)
            || Table.FieldByName(QStringLiteral("120_0"))->AsString() != QStringLiteral("Prime d'été %1").arg(i)
            || Table.FieldByName(QStringLiteral("0_0T"))->AsString() != QStringLiteral("Ligne un\r\nLigne deux")
            || (i != 1 && montant != Currency(1000 + i))) {
            faute = QStringLiteral("a mixed line: employee \"%1\", amount %2").arg(code).arg(montant.Raw());
            break;
        }
        if (i == 1)
            version = montant == Ancien ? QStringLiteral("ancien") : montant == Nouveau ? QStringLiteral("nouveau")
                                                                                         : QStringLiteral("montant %1").arg(montant.Raw());
    }
    Table.First();
    Table.EnableControls();
    return faute.isEmpty() ? version : faute;
}

template <class T>
T* VisibleInterrompu()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<T*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// Runs its scope as another user (effective identity; the tests run as root).
class CommeUtilisateurX {
public:
    explicit CommeUtilisateurX(uid_t Uid) { FChange = ::seteuid(Uid) == 0; }
    ~CommeUtilisateurX()
    {
        if (FChange && ::seteuid(0) != 0)
            std::abort();
    }
    CommeUtilisateurX(const CommeUtilisateurX&) = delete;
    CommeUtilisateurX& operator=(const CommeUtilisateurX&) = delete;

private:
    bool FChange = false;
};

// One kill of A's write: at the entry of a call on the file, or inside a write (Garder bytes of it
// written).
struct TArretA {
    vetest::TAppelFichier Appel;
    long long Garder;
    QString Nom;
};

class EnregistrementInterrompuSaisieX : public ::testing::Test {
protected:
    void SetUp() override
    {
#if !defined(__x86_64__)
        GTEST_SKIP() << "the system calls are read on x86-64 only";
#endif
        if (!kwetest::ServeurXDisponible())
            GTEST_SKIP() << "needs a real X server (QT_QPA_PLATFORM=xcb), xdotool and import";
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root, to act as two users";
        ASSERT_TRUE(FDossier.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(FDossier.path()).constData(), 0755), 0);
        // No macro: the boxes are shown, as the user meets them.
        ChargerMacros(QStringLiteral("/sans/script.mac"));
        for (const auto& [nom, uid] : {std::pair{"donnees-a", KUtilisateurA}, std::pair{"donnees-b", KUtilisateurB},
                                       std::pair{"registre-a", KUtilisateurA}, std::pair{"registre-b", KUtilisateurB}}) {
            const QString d = Chemin(nom);
            ASSERT_TRUE(QDir().mkpath(d));
            ASSERT_EQ(::chown(QFile::encodeName(d).constData(), uid, uid), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), 0700), 0);
        }
        ASSERT_TRUE(QDir().mkpath(Chemin("partage")));
        const QString captures = kwetest::OutputDir() + QStringLiteral("/enregistrement-interrompu");
        QDir().mkpath(captures);
        ::chmod(QFile::encodeName(captures).constData(), 0777);
        FFichier = Chemin("partage/variables.csv");
        FAncienXdg = qgetenv("XDG_DATA_HOME");
        FAncienRegistre = qgetenv("KWE_REGISTRE");
        qputenv("KWE_REGISTRE", QFile::encodeName(Chemin("registre-b")));
        {
            CommeUtilisateurX a(KUtilisateurA);
            FAuteurA = TFichierTravail::AuteurMarque();
        }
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
    static QString Capture(const QString& Nom) { return QStringLiteral("enregistrement-interrompu/") + Nom; }
    // The file as it was, in the folder that takes no new file, writable by everyone; nothing
    // left of a write before.
    void Remettre()
    {
        ::chmod(QFile::encodeName(Chemin("partage")).constData(), 0755);
        QFile::remove(FFichier);
        kwetest::WriteFile(FFichier, FAncien);
        ::chmod(QFile::encodeName(FFichier).constData(), 0666);
        ::chmod(QFile::encodeName(Chemin("partage")).constData(), 0555);
        qputenv("XDG_DATA_HOME", QFile::encodeName(Chemin("donnees-a")));
        QFile::remove(KWEJournalEcriture::CheminJournal(FFichier));
    }
    // A's "Valider" of the first employee's amount (raw, 1/10000), followed from outside: run to
    // its end (noting its calls on the file in Releve) or killed at Arret. -1 when killed.
    int ValiderA(int64_t Montant, vetest::TAppelArret* Arret, vetest::TReleveAppels* Releve = nullptr)
    {
        QByteArrayList environnement;
        const QProcessEnvironment systeme = QProcessEnvironment::systemEnvironment();
        for (const QString& nom : systeme.keys())
            if (nom != u"KWE_TEST_ENFANT" && nom != u"XDG_DATA_HOME" && nom != u"KWE_TEST_POINT_ARRET")
                environnement.append(QFile::encodeName(nom + u'=' + systeme.value(nom)));
        environnement << "KWE_TEST_ENFANT=TravailEcritSurPlaceSuivi"
                      << "KWE_TEST_TRAVAIL_MONTANT=" + QByteArray::number(qlonglong(Montant))
                      << "KWE_TEST_TRAVAIL_FICHIER=" + QFile::encodeName(FFichier)
                      << "XDG_DATA_HOME=" + QFile::encodeName(Chemin("donnees-a"));
        return vetest::SuivreSecondProgramme(environnement, -1, nullptr, QByteArray(), vetest::KDelaiSuivi, Arret, Releve);
    }
    // User B's window on the shared folder, as B, with the scenario's steps.
    int FenetreB(const QString& Nom, std::vector<kwetest::TScenarioX::TEtape> Etapes, TKWEMemTable** Table = nullptr)
    {
        return Fenetre(KUtilisateurB, Nom, std::move(Etapes), Table);
    }
    // A user's window on the shared folder, as that user (A or B), with its own data folder and
    // settings.
    int Fenetre(uid_t Utilisateur, const QString& Nom, std::vector<kwetest::TScenarioX::TEtape> Etapes, TKWEMemTable** Table)
    {
        const bool a = Utilisateur == KUtilisateurA;
        qputenv("XDG_DATA_HOME", QFile::encodeName(Chemin(a ? "donnees-a" : "donnees-b")));
        qputenv("KWE_REGISTRE", QFile::encodeName(Chemin(a ? "registre-a" : "registre-b")));
        CommeUtilisateurX utilisateur(Utilisateur);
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
        qputenv("XDG_DATA_HOME", QFile::encodeName(Chemin("donnees-a")));
        qputenv("KWE_REGISTRE", QFile::encodeName(Chemin("registre-b")));
        return resultat;
    }
    // The step that waits for B's window on its employees, its keyboard focus there.
    kwetest::TEtapeX FenetreBPrete(const QString& Nom, TKWEMemTable** Table, std::function<void()> Action)
    {
        return {Nom,
                [this, Table] {
                    return FFenetreB && FFenetreB->isActiveWindow() && kwetest::TScenarioX::FocusClavierSur(*FFenetreB)
                        && !VisibleInterrompu<QMessageBox>() && (*Table)->Active()
                        && (*Table)->RecordCount() == KSalariesInterrompu;
                },
                std::move(Action)};
    }
    // The steps of a window that shows the file: once it is ready (Verifier then run), 3333 typed
    // in the first employee's amount, then Alt+V once it is stored.
    std::vector<kwetest::TEtapeX> EtapesSaisie3333(const QString& Nom, TKWEMemTable** Table, std::function<void()> Verifier)
    {
        return {FenetreBPrete(Nom + QStringLiteral(", then 3333 typed"), Table,
                              [Table, Verifier] {
                                  Verifier();
                                  ASSERT_EQ((*Table)->FieldByName(QStringLiteral("SAL_CODE"))->AsString(), QStringLiteral("000001"));
                                  kwetest::XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("3333")});
                                  kwetest::XDoTool({QStringLiteral("key"), QStringLiteral("Return")});
                              }),
                {QStringLiteral("3333 stored in the first employee, then Alt+V"),
                 [Table] { return (*Table)->FieldByName(QStringLiteral("100_1"))->AsCurrency() == Currency(3333); },
                 [Table] {
                     EXPECT_EQ((*Table)->FieldByName(QStringLiteral("SAL_CODE"))->AsString(), QStringLiteral("000001"));
                     kwetest::XDoTool({QStringLiteral("key"), QStringLiteral("alt+v")});
                 }}};
    }
    // B opens the file and leaves: what B saw ("ancien", "nouveau", what is wrong), or the
    // refusal's text (Refus).
    QString OuvrirB(bool Refus, const QString& Nom, bool CaptureVoulue)
    {
        TKWEMemTable* table = nullptr;
        QString vu;
        int resultat = 0;
        if (Refus) {
            resultat = FenetreB(Nom, {kwetest::QuandBoiteAuClavier(QStringLiteral("the refusal, then Return"), QStringLiteral("Return"),
                                                                   &vu, CaptureVoulue ? Capture(Nom + QStringLiteral(".png")) : QString()),
                                      {QStringLiteral("the file dialog, then Escape"),
                                       [] {
                                           auto* d = VisibleInterrompu<QFileDialog>();
                                           return d && kwetest::TScenarioX::FocusClavierSur(*d);
                                       },
                                       [] { kwetest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")}); }}},
                                &table);
        } else {
            resultat = FenetreB(Nom,
                                {FenetreBPrete(QStringLiteral("B's window on its employees, then Alt+N"), &table, [&] {
                                     vu = ContenuVuParB(*table, Currency(1001), Currency::FromRaw(FMontant));
                                     if (CaptureVoulue)
                                         kwetest::CaptureEcran(Capture(Nom + QStringLiteral(".png")));
                                     kwetest::XDoTool({QStringLiteral("key"), QStringLiteral("alt+n")});
                                 })},
                                &table);
        }
        EXPECT_EQ(resultat, mrCancel);
        return vu;
    }
    // A's next opening, as A: what it said, and the file then.
    QString RouvrirA(bool& Charge)
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(Chemin("donnees-a")));
        QString dit;
        {
            CommeUtilisateurX a(KUtilisateurA);
            vetest::ChargerScript(Chemin("donnees-a"), {});
            const int avant = vetest::NombreMessages();
            TKWEMemTable table;
            TFichierTravail travail(table);
            Charge = travail.ChargerFichierTravail(FFichier);
            dit = vetest::NombreMessages() > avant ? vetest::DernierMessage() : QString();
            ChargerMacros(QStringLiteral("/sans/script.mac"));
        }
        return dit;
    }
    static QString Reprise(TRepriseJournal Etat, const QString& Fichier, const QString& Journal = QString())
    {
        TReprise r;
        r.Etat = Etat;
        r.Journal = Journal;
        return TFichierTravail::MessageReprise(Fichier, r).remove(u'"');
    }
    void Preparer(int64_t Montant, const QString& MontantEcrit)
    {
        FMontant = Montant;
        FAncien = SalariesInterrompu(QStringLiteral("1001"));
        FNouveau = SalariesInterrompu(MontantEcrit);
    }

    QTemporaryDir FDossier;
    QString FFichier, FAuteurA;
    QByteArray FAncienXdg, FAncienRegistre;
    QByteArray FAncien, FNouveau;
    int64_t FMontant = 0;
    TFormSaisieRapideVariablesAutonome* FFenetreB = nullptr;
};

struct CasInterrompu {
    const char* Nom;
    int64_t Montant;         // A's amount (raw, 1/10000) in the first employee
    const char* Ecrit;       // as the file writes it
};
KWE_CAS_NOMME(CasInterrompu, Nom)

class EcritureInterrompueAChaqueAppelX : public EnregistrementInterrompuSaisieX,
                                         public ::testing::WithParamInterface<CasInterrompu> {};

TEST_P(EcritureInterrompueAChaqueAppelX, AChaqueEcritureBVoitAncienNouveauOuLeRefus)
{
    const CasInterrompu& cas = GetParam();
    Preparer(cas.Montant, QString::fromLatin1(cas.Ecrit));
    ASSERT_GT(FAncien.size(), 64 * 1024);

    // A's write run to its end once: its calls on the file.
    Remettre();
    vetest::TReleveAppels releve{QFile::encodeName(FFichier), {}};
    ASSERT_EQ(ValiderA(cas.Montant, nullptr, &releve), 0);
    ASSERT_EQ(kwetest::ReadFile(FFichier), FNouveau);
    // Each call at its entry; each write of more than a page also stopped inside its bytes, and
    // the last one of a shorter content inside the blanks that follow it.
    std::vector<TArretA> arrets;
    int pieces = 0;
    for (const vetest::TAppelFichier& appel : releve.Appels) {
        const QString nom = QStringLiteral("appel %1 n°%2").arg(appel.Numero).arg(appel.Rang);
        arrets.push_back({appel, -1, nom});
        if (appel.Numero != SYS_pwrite64 || appel.Compte < 4096)
            continue;
        ++pieces;
        arrets.push_back({appel, (long long)(appel.Compte / 2), nom + QStringLiteral(", au milieu")});
        const unsigned long long fin = appel.Position + appel.Compte;
        if (fin > (unsigned long long)(FNouveau.size()) && appel.Position < (unsigned long long)(FNouveau.size()))
            arrets.push_back({appel, (long long)(FNouveau.size() - appel.Position + (fin - FNouveau.size()) / 2),
                              nom + QStringLiteral(", dans les blancs")});
    }
    ASSERT_GE(pieces, 2) << "the file is written in one piece";

    int refus = 0, anciens = 0, nouveaux = 0;
    for (const TArretA& arret : arrets) {
        SCOPED_TRACE(arret.Nom.toStdString());
        Remettre();
        vetest::TAppelArret appel{arret.Appel.Numero, QFile::encodeName(FFichier), arret.Appel.Rang, 0, arret.Garder};
        ASSERT_EQ(ValiderA(cas.Montant, &appel), -1);
        const QByteArray tue = kwetest::ReadFile(FFichier);
        const bool ancien = tue == FAncien, nouveau = tue == FNouveau;
        const QString nomB = QStringLiteral("b-%1-%2").arg(QString::fromLatin1(cas.Nom)).arg(&arret - arrets.data());
        const QString vu = OuvrirB(!ancien && !nouveau, nomB, refus + anciens + nouveaux == 0 || (!ancien && !nouveau && refus == 0));
        if (ancien || nouveau) {
            EXPECT_EQ(vu, ancien ? QStringLiteral("ancien") : QStringLiteral("nouveau"));
            (ancien ? anciens : nouveaux)++;
        } else {
            EXPECT_EQ(vu, TFichierTravail::MessageEcritureInterrompue(FAuteurA));
            ++refus;
        }
        EXPECT_EQ(kwetest::ReadFile(FFichier), tue) << "B changed the file";
        // A's next opening completes the write once its journal was whole, and says so; killed
        // before (while it checked the file), A's write had not begun.
        const bool journal = QFile::exists(KWEJournalEcriture::CheminJournal(FFichier));
        bool charge = false;
        EXPECT_EQ(RouvrirA(charge), journal ? Reprise(TRepriseJournal::Achevee, FFichier) : QString());
        EXPECT_TRUE(charge);
        EXPECT_EQ(kwetest::ReadFile(FFichier), journal ? FNouveau : FAncien);
        EXPECT_FALSE(QFile::exists(KWEJournalEcriture::CheminJournal(FFichier)));
    }
    std::printf("%s: A killed %zu times (%d pieces); B met the previous content %d times, the refusal %d times, "
                "the new content %d times\n",
                cas.Nom, arrets.size(), pieces, anciens, refus, nouveaux);
    // The kills met the file old, half written and new.
    EXPECT_GT(anciens, 0);
    EXPECT_GT(refus, 0);
    EXPECT_GT(nouveaux, 0);
}

INSTANTIATE_TEST_SUITE_P(Cas, EcritureInterrompueAChaqueAppelX,
                         ::testing::Values(CasInterrompu{"Raccourci", 10000, "1"},
                                           CasInterrompu{"Allonge", 1234567891234LL, "123456789,1234"}),
                         kwetest::NomDuCas());

// A killed before the mark: B opens the previous content, types 3333 in the first employee and
// validates (written in place too); A's next opening keeps B's file, says it was written since by
// another user and sets A's journal aside.
TEST_F(EnregistrementInterrompuSaisieX, AvantLaMarqueBEnregistreEtLeJournalDeAEstEcarte)
{
    Preparer(10000, QStringLiteral("1"));
    Remettre();
    vetest::TAppelArret appel{SYS_pwrite64, QFile::encodeName(FFichier), 1};
    ASSERT_EQ(ValiderA(10000, &appel), -1);
    ASSERT_EQ(kwetest::ReadFile(FFichier), FAncien);

    const int messages = vetest::NombreMessages();
    TKWEMemTable* table = nullptr;
    const int resultat = FenetreB(QStringLiteral("b-enregistre"),
                                  EtapesSaisie3333(QStringLiteral("B's window on the previous content"), &table,
                                                   [&] { EXPECT_EQ(ContenuVuParB(*table, Currency(1001), Currency(1)), QStringLiteral("ancien")); }),
                                  &table);
    EXPECT_EQ(resultat, mrOk);
    EXPECT_EQ(vetest::NombreMessages(), messages);
    const QByteArray ecritParB = kwetest::ReadFile(FFichier);
    EXPECT_EQ(ecritParB, SalariesInterrompu(QStringLiteral("3333")));

    bool charge = false;
    EXPECT_EQ(RouvrirA(charge), Reprise(TRepriseJournal::Modifiee, FFichier, KWEJournalEcriture::CheminJournalEcarte(FFichier)));
    EXPECT_TRUE(charge);
    EXPECT_EQ(kwetest::ReadFile(FFichier), ecritParB);
}

// A killed while the file bears its mark (at the first piece of the file after the mark), and
// then no journal to complete A's write: A's journal deleted, or the marked file changed by
// another program (the first employee's amount, 1001 made 2002, as an editor would) so that A's
// next opening sets the journal aside. B, who opens the file, is refused by the box that names A
// and says what A must do; A's window says what happened and opens the file as it stands, A types
// 3333 in the first employee and validates (written in place); then B opens the file A wrote.
struct CasMarqueSansJournalX {
    const char* Nom;
    bool Supprime;   // the journal deleted (else the marked file changed)
};
KWE_CAS_NOMME(CasMarqueSansJournalX, Nom)

class MarqueSansJournalX : public EnregistrementInterrompuSaisieX, public ::testing::WithParamInterface<CasMarqueSansJournalX> {};

TEST_P(MarqueSansJournalX, AOuvreEtEnregistrePuisBOuvre)
{
    const CasMarqueSansJournalX& cas = GetParam();
    Preparer(10000, QStringLiteral("1"));
    Remettre();
    vetest::TAppelArret appel{SYS_pwrite64, QFile::encodeName(FFichier), 2};
    ASSERT_EQ(ValiderA(10000, &appel), -1);
    QByteArray tue = kwetest::ReadFile(FFichier);
    ASSERT_TRUE(KWEJournalEcriture::LireMarque(tue)) << "the kill left no mark";
    const QString journal = KWEJournalEcriture::CheminJournal(FFichier);
    ASSERT_TRUE(QFile::exists(journal));
    TReprise reprise;
    Currency premier(1001);
    if (cas.Supprime) {
        ASSERT_TRUE(QFile::remove(journal));
    } else {
        const qsizetype i = tue.indexOf(";#01;1001;");
        ASSERT_GT(i, 0);
        QFile f(FFichier);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(i + 5));
        ASSERT_EQ(f.write("2002"), 4);
        f.close();
        tue = kwetest::ReadFile(FFichier);
        premier = Currency(2002);
        reprise.Etat = TRepriseJournal::Modifiee;
        reprise.Journal = KWEJournalEcriture::CheminJournalEcarte(FFichier);
    }

    // The line that the place where the write's second piece would begin (64 KiB after the mark)
    // cuts in two: A's box names its employee, as the previous content has it there.
    qsizetype marque = 0;
    ASSERT_TRUE(KWEJournalEcriture::LireMarque(tue, &marque));
    const qsizetype coupure = marque + 65536;
    ASSERT_NE(tue[coupure - 1], '\n');
    const qsizetype debutLigne = tue.lastIndexOf('\n', coupure - 1) + 1;
    const QStringList champs = AnsiToString(tue.mid(debutLigne, 40)).split(u';');
    const std::vector<TFichierTravail::TLigneACheval> coupees{
        {int(tue.sliced(marque, debutLigne - marque).count('\n')) + 1, champs[0].mid(1) + u' ' + champs[1] + u' ' + champs[2]}};
    ASSERT_TRUE(coupees[0].Salarie.contains(QStringLiteral(" Prénom"))) << coupees[0].Salarie.toStdString();

    // B is refused: the box names A and says what A must do.
    const QString nom = QString::fromLatin1(cas.Nom);
    EXPECT_EQ(OuvrirB(true, QStringLiteral("marque-%1-b-refuse").arg(nom), true), TFichierTravail::MessageEcritureInterrompue(FAuteurA));
    EXPECT_EQ(kwetest::ReadFile(FFichier), tue) << "B changed the file";

    // A's window: the box about A's own save, then the file as it stands; 3333 typed and validated.
    QString dit;
    TKWEMemTable* table = nullptr;
    std::vector<kwetest::TEtapeX> etapes{kwetest::QuandBoiteAuClavier(QStringLiteral("the box of A's own save, then Return"),
                                                                      QStringLiteral("Return"), &dit,
                                                                      Capture(QStringLiteral("marque-%1-a-boite.png").arg(nom)))};
    for (kwetest::TEtapeX& etape : EtapesSaisie3333(QStringLiteral("A's window on the file as it stands"), &table, [&] {
             EXPECT_EQ(ContenuVuParB(*table, premier, Currency(3333)), QStringLiteral("ancien"));
             EXPECT_EQ(kwetest::ReadFile(FFichier), tue) << "the opening changed the file";
             kwetest::CaptureEcran(Capture(QStringLiteral("marque-%1-a-fenetre.png").arg(nom)));
         }))
        etapes.push_back(std::move(etape));
    const int resultat = Fenetre(KUtilisateurA, QStringLiteral("marque-%1-a").arg(nom), std::move(etapes), &table);
    EXPECT_EQ(resultat, mrOk);
    EXPECT_EQ(dit, TFichierTravail::MessageMarqueSansJournal(FFichier, reprise, true, QString(), coupees));
    const QByteArray ecrit = kwetest::ReadFile(FFichier);
    EXPECT_EQ(ecrit, SalariesInterrompu(QStringLiteral("3333")));
    EXPECT_FALSE(QFile::exists(journal));
    if (!cas.Supprime)
        EXPECT_TRUE(QFile::exists(reprise.Journal));

    // B opens what A wrote.
    FMontant = Currency(3333).Raw();
    EXPECT_EQ(OuvrirB(false, QStringLiteral("marque-%1-b-ouvre").arg(nom), true), QStringLiteral("nouveau"));
    EXPECT_EQ(kwetest::ReadFile(FFichier), ecrit);
}

INSTANTIATE_TEST_SUITE_P(Cas, MarqueSansJournalX,
                         ::testing::Values(CasMarqueSansJournalX{"JournalSupprime", true},
                                           CasMarqueSansJournalX{"FichierMarqueModifie", false}),
                         kwetest::NomDuCas());

}   // namespace
