// Launch switches: the encrypted connection block applied to the parameter string through the
// client service (a test maker stands for it), the native-library folders, the companion
// programs' password and base-folder arguments, and the document-management client's folder.
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion_Lancement.h"
#include "core/U_Cryptage.h"
#include "core/U_EGestion.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "tests/fixtures/ConnexionFactice.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TRecuErpLancement {
    // The starting text marks "no key was passed". An empty default could not be told from a call
    // that passes an empty key.
    QString CleRecue = QStringLiteral("<aucune>"), BlocRecu;
};

class TKWEERPLancement : public TKWEERP {
public:
    // Drives both message getters; left empty, the decryption counts as successful.
    QString Erreur;
    TKWEChaineCnxAES128 Resultat;
    // Not owned. It points at the fixture's record, so what was received can still be read once
    // the copy handed to the caller is gone. Both decrypting methods use it without a test, so the
    // factory must set it first.
    TRecuErpLancement* Recu = nullptr;
    QString GetMessageErreur() const override { return Erreur; }
    // The added suffix shows which of the two messages reached the user. An empty error stays
    // empty, otherwise a success would look like a failure.
    QString GetMessageErreurComplet() const override { return Erreur.isEmpty() ? QString() : Erreur + QStringLiteral(" (détail)"); }
    TKWEChaineCnxAES128 DecrypterChaineConnexion(const QString& Bloc, const QString& Cle) override
    {
        Recu->BlocRecu = Bloc;
        Recu->CleRecue = Cle;
        return Resultat;
    }
    // Leaves CleRecue untouched, so the record still holds "<aucune>" when this keyless path was
    // taken.
    TKWEChaineCnxAES128 DecrypterChaineConnexionSansCle(const QString& Bloc) override
    {
        Recu->BlocRecu = Bloc;
        return Resultat;
    }
};

// Connection to the service whose answers are preset fields; the arguments of its methods are
// ignored, so a test controls what comes back and not how it was looked up.
class TConnexionLancement : public TIConnexionFactice {
public:
    bool Reussit = true;
    TypeIDossier Dossier;
    TKWEEnvironnement Env;
    QString GetMessageErreur() const override { return QString(); }
    QString GetMessageErreurComplet() const override { return QString(); }
    bool Connecter(const QString&, const QString&, const QString&, const QString&) override { return Reussit; }
    QString GetServeur() const override { return QString(); }
    QString GetDatabase() const override { return QString(); }
    TypeIDossier GetDossier(const QString&) override { return Dossier; }
    TKWEEnvironnement RecupererEnvironnementParDossier(const QString&) override { return Env; }
    bool Connecter() override { return Reussit; }
};

class LancementConnexion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user, password, server and base are expected back in /UTIL, /PASSCRYPTE, /SERVER and
        // /BASE. The double quote inside the password checks that such a character survives the
        // trip. The last value, 77, is not what /DOSSIER receives: that comes from the dossier
        // record set below.
        FErp.Resultat = {QStringLiteral("jdupont"), QStringLiteral("Secret\"42"), QStringLiteral("srv-oxa"),
                         QStringLiteral("base_oxa"), QStringLiteral("77")};
        // The two codes differ so that the choice is visible: P77 is expected when the executable
        // is pympaie.exe, C77 in the first test.
        FConnexion.Dossier = {QStringLiteral("77"), QString(), QStringLiteral("P77"), QStringLiteral("C77")};
        FConnexion.Env.Numero = QStringLiteral("3");
        // Only the accounting firm code is filled, which lets the payroll test check that it is
        // used as the fallback.
        FConnexion.Env.CodeCabCompta = QStringLiteral("CABC");
        // Each request gets a fresh copy owned by the caller, taken at the time of the call, so
        // changes made to FErp or FConnexion after SetUp still count. The lambda captures the
        // fixture and must not be called once the fixture is gone.
        DefinirFabriqueDialogueOxaClient([this](TClasseDialogueOxaClient Classe, bool) -> std::unique_ptr<TDialogueOxaClient> {
            if (Classe == TClasseDialogueOxaClient::KWEERP) {
                auto e = std::make_unique<TKWEERPLancement>(FErp);
                e->Recu = &FRecu;
                return e;
            }
            // FAvecConnexion is read on each request, so a test can clear it after SetUp; the
            // request then falls through to the null answer.
            if (Classe == TClasseDialogueOxaClient::IConnexion && FAvecConnexion)
                return std::make_unique<TConnexionLancement>(FConnexion);
            return nullptr;
        });
    }
    TKWEERPLancement FErp;
    TRecuErpLancement FRecu;
    TConnexionLancement FConnexion;
    bool FAvecConnexion = true;
};

TEST_F(LancementConnexion, LeBlocDevientLesCommutateursDuProgramme)
{
    // The old /UTIL value is there to be replaced: the block's user must win over a switch already
    // present.
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("-CONNEXION=BLOC64 -KWEID=CLE1 /UTIL=ancien"), true);
    AppliquerArgumentConnexion();
    EXPECT_EQ(FRecu.BlocRecu, QStringLiteral("BLOC64"));
    EXPECT_EQ(FRecu.CleRecue, QStringLiteral("CLE1"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/UTIL")), QStringLiteral("jdupont"));
    // The switch holds the encrypted form, so it is decoded with the same 0xA7 before comparing
    // with the plain password.
    EXPECT_EQ(DecrypterMotDePasse(KWEParametre::Lire(QStringLiteral("/PASSCRYPTE")), 0xA7), QStringLiteral("Secret\"42"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/SERVER")), QStringLiteral("srv-oxa"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/BASE")), QStringLiteral("base_oxa"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/DOSSIER")), QStringLiteral("C77"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/CABINET")), QStringLiteral("CABC"));
    // This switch is read with ':' as its separator, unlike the others, which use the default one.
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/CONFIG"), QLatin1Char(':')), QStringLiteral("3"));
}

TEST_F(LancementConnexion, LaPaiePrendSonCodeEtLeCabinetComptableADefaut)
{
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("pympaie.exe"));
    // Without -KWEID the keyless decryption must be used, which the untouched key in the record
    // proves.
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("-CONNEXION=BLOC64"), true);
    AppliquerArgumentConnexion();
    EXPECT_EQ(FRecu.CleRecue, QStringLiteral("<aucune>"));   // the service's own key
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/DOSSIER")), QStringLiteral("P77"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/CABINET")), QStringLiteral("CABC"));
}

TEST_F(LancementConnexion, SansConnexionAuServiceSeulsLesCommutateursDuBlocRestent)
{
    FAvecConnexion = false;
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("-CONNEXION=BLOC64"), true);
    AppliquerArgumentConnexion();
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/UTIL")), QStringLiteral("jdupont"));
    // The dossier and firm codes come from the connection object, so without it these switches
    // must be absent rather than empty.
    EXPECT_FALSE(KWEParametre::Existe(QStringLiteral("/DOSSIER")));
    EXPECT_FALSE(KWEParametre::Existe(QStringLiteral("/CABINET")));
}

TEST_F(LancementConnexion, UnEchecDuDechiffrementOuSansServiceEstMontreUneFoisSansRienChanger)
{
    FErp.Erreur = QStringLiteral("Chaîne invalide");
    const QString avant = QStringLiteral("-CONNEXION=BLOC64 /UTIL=ancien");
    KWEParametre::ToutSupprimerEtAjouter(avant, true);
    {
        kwetest::RepondeurBoites boites;
        AppliquerArgumentConnexion();
        // Comparing the whole list checks both the text, which must be the complete message, and
        // that it was shown a single time.
        EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Chaîne invalide (détail)")});
    }
    // The complete string starts with one extra character, dropped here. The rest must equal the
    // input, so even -CONNEXION is still there after a failure.
    EXPECT_EQ(KWEParametre::ObtenirChaineComplete().mid(1), avant);
    DefinirFabriqueDialogueOxaClient(nullptr);
    {
        kwetest::RepondeurBoites boites;
        AppliquerArgumentConnexion();
        EXPECT_EQ(boites.Messages.size(), 1);
    }
    EXPECT_EQ(KWEParametre::ObtenirChaineComplete().mid(1), avant);
    // Without the switch nothing at all happens.
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/UTIL=ancien"), true);
    kwetest::RepondeurBoites boites;
    // The factory is still null, which produced a message just above; silence here shows that the
    // switch is tested before the service is requested.
    AppliquerArgumentConnexion();
    EXPECT_TRUE(boites.Messages.isEmpty());
}

class LancementDossiers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old values must be saved before the variables are overwritten, since TearDown puts
        // them back.
        FAncienHkcu = qgetenv("KWE_REGISTRE");
        FAncienHklm = qgetenv("KWE_REGISTRE_MACHINE");
        qputenv("KWE_REGISTRE", (FDossier.path() + QStringLiteral("/hkcu")).toLocal8Bit());
        qputenv("KWE_REGISTRE_MACHINE", (FDossier.path() + QStringLiteral("/hklm")).toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("KWE_REGISTRE", FAncienHkcu);
        qputenv("KWE_REGISTRE_MACHINE", FAncienHklm);
    }
    // The folder and the registry data under it are deleted when the fixture is destroyed, after
    // TearDown has restored the variables.
    QTemporaryDir FDossier;
    QByteArray FAncienHkcu, FAncienHklm;
};

TEST_F(LancementDossiers, LeDossierDuClientGedSansGuillemetsNiSeparateurFinal)
{
    QString rep;
    EXPECT_FALSE(RepertoireZtClient(rep));
    EXPECT_TRUE(rep.isEmpty());
    const QString install = FDossier.path() + QStringLiteral("/Prog Files/ZtClient");
    QDir().mkpath(install);
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane\\ZTCLIENTSQL"), QStringLiteral("REPINST"),
                        QLatin1Char('"') + install + QStringLiteral("/\""));
    // The result and the output are separate: the folder is filled in from the registry without
    // its quotes and last slash, but the answer stays false until ZTCLIENT.EXE exists in it.
    EXPECT_FALSE(RepertoireZtClient(rep));
    EXPECT_EQ(rep, install);
    kwetest::WriteFile(install + QStringLiteral("/ZTCLIENT.EXE"), "x");
    EXPECT_TRUE(RepertoireZtClient(rep));
    EXPECT_EQ(rep, install);
    // Written on Windows: "\" separators and a trailing backslash.
    QString windows = install;
    windows.replace(QLatin1Char('/'), QLatin1Char('\\'));
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane\\ZTCLIENTSQL"), QStringLiteral("REPINST"),
                        QLatin1Char('"') + windows + QStringLiteral("\\\""));
    EXPECT_TRUE(RepertoireZtClient(rep));
    // The backslashes inside the path are kept as written, yet the call above found the
    // executable, so the existence check must cope with both separators.
    EXPECT_EQ(rep, windows);
}

TEST_F(LancementDossiers, ArgumentsDesProgrammesCompagnons)
{
    const QString stocke = CrypterMotDePasse(QStringLiteral("MotPasse"), 0xA7, false);
    // By default the stored password is decoded and passed in lower case: "MotPasse" becomes
    // "motpasse". Once MDPCrypt is "1", the stored text is passed unchanged under -PASSCRYPTE.
    EXPECT_EQ(ArgumentMotDePasse(stocke), QStringLiteral("-PASS=\"motpasse\""));
    KWERegistre::Ecrire(HKEY_CURRENT_USER, QStringLiteral("Software\\KWESuite"), QStringLiteral("MDPCrypt"),
                        QStringLiteral("1"));
    EXPECT_EQ(ArgumentMotDePasse(stocke), QStringLiteral("-PASSCRYPTE=\"") + stocke + QLatin1Char('"'));
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/UTIL=x"), true);
    EXPECT_EQ(ArgumentRepBase(), QString());
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/REPBASE=/srv/Bases/Compta"), true);
    // The leading space lets the argument be appended directly to a command line; without /REPBASE
    // the result is wholly empty, with no stray space.
    EXPECT_EQ(ArgumentRepBase(), QStringLiteral(" /REPBASE=\"/srv/Bases/Compta\""));
}

TEST_F(LancementDossiers, DossiersDesLibrairies)
{
    const QString exe = FDossier.path() + QStringLiteral("/Prog");
    QDir().mkpath(exe + QStringLiteral("/OxaClientCOM/Marvesse"));
    KWEProgramme::DeclarerRepertoireExecutable(exe);
    kwetest::WriteFile(exe + QStringLiteral("/sqlite3.dll"), "x");
    kwetest::WriteFile(exe + QStringLiteral("/OxaClientCOM/Marvesse/KWEOxaClientCOM.dll"), "x");
    EXPECT_EQ(RepertoireLibrairie(1), exe);
    // The component file lies in a subfolder, but the folder returned is the program's own.
    EXPECT_EQ(RepertoireLibrairie(2), exe);
    // On this platform the component is its endpoint file.
    const QString exeLinux = FDossier.path() + QStringLiteral("/ProgLinux");
    kwetest::WriteFile(exeLinux + QStringLiteral("/OxaClientCOM/Dravel/KWEOxaClientCOM.kwe"), "Adresse=http://127.0.0.1:1/\r\n");
    KWEProgramme::DeclarerRepertoireExecutable(exeLinux);
    EXPECT_EQ(RepertoireLibrairie(2), exeLinux);
    KWEProgramme::DeclarerRepertoireExecutable(exe);
    KWERegistre::Ecrire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\Global\\Repertoires"),
                        QStringLiteral("WinProgramme"), QStringLiteral("/opt/Suite"));
    const QString ailleurs = RepertoireLibrairie(0);
    // Only the difference from the program folder is checked, not the exact folder obtained.
    EXPECT_NE(ailleurs, exe);
    EXPECT_THROW(RepertoireLibrairie(4), EGestion);
    // EXPECT_THROW checks the exception type only, so a second unknown number, 7, is used to read
    // the message.
    try {
        RepertoireLibrairie(7);
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le nom de la librairie n'a pas été identifié !"));
    }
}

}   // namespace
