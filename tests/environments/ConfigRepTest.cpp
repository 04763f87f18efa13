// The settings of one environment: defaults, reading and writing through the manager, the
// 28-field line, the settings file carried to other workstations, the information export and the
// document-store program and folder.
#include "environments/U_ConfigRep.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "core/U_KWEParametre.h"
#include "environments/U_EnvironnementKWE.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#include "tests/environments/BancEnvironnements.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>

// The expected text of ConfigDoreeConfigRep, field by field: field 1 is the number, field 3 the
// data server address, field 13 the WinConfigMaj flag, field 21 the label, field 25 the
// document-store program and field 26 the background image. Flags are spelled TRUE or FALSE and an
// unset text is an empty field, so its 27 separators must stay in place even where nothing stands
// between them.
static const QString KLigneDoreeConfigRep = QStringLiteral(
    "0;D:\\Suite\\Exe;;D:\\Suite\\Commun;D:\\Suite\\Donnees;D:\\Suite\\Paie;;D:\\Suite\\Etats;D:\\Suite\\Etats\\Bmp;"
    "D:\\Suite\\Transfert;;C:\\WScan;FALSE;;;;;;;;Défaut;;;FALSE;0;D:\\Suite\\Etats\\Bmp\\tolvane.jpg;FALSE;FALSE");

// The helpers here keep no state of their own: they build a configuration in memory, or go through
// TConfigRep and the shared manager. A test that writes the registry directly must therefore free
// the manager itself before reading again.
class ConfigRepTest : public BancEnvironnementsTest {
protected:
    // A configuration holding the values of an installation in D:\Suite\Exe.
    static TConfigRep ConfigDoreeConfigRep()
    {
        // A new configuration has the number -1, the default environment, so 0 has to be set for
        // the line to begin with "0;". The fields left alone are those that appear in the golden
        // line as empty, FALSE or 0.
        TConfigRep c;
        c.NumConfig = 0;
        c.Libelle = QStringLiteral("Défaut");
        c.WinProgramme = QStringLiteral("D:\\Suite\\Exe");
        c.WinCommun = QStringLiteral("D:\\Suite\\Commun");
        c.WinCompta = QStringLiteral("D:\\Suite\\Donnees");
        c.WinPaie = QStringLiteral("D:\\Suite\\Paie");
        c.WinEtats = QStringLiteral("D:\\Suite\\Etats");
        c.WinImages = QStringLiteral("D:\\Suite\\Etats\\Bmp");
        c.WinTransfert = QStringLiteral("D:\\Suite\\Transfert");
        c.WinRoveRuda = QStringLiteral("C:\\WScan");
        c.ImageFond = QStringLiteral("D:\\Suite\\Etats\\Bmp\\tolvane.jpg");
        return c;
    }
    // A full configuration of that number, every field set.
    static TConfigRep ConfigCompleteConfigRep(int Numero, const QString& Libelle)
    {
        TConfigRep c;
        c.NumConfig = Numero;
        c.Libelle = Libelle;
        const QString n = QString::number(Numero);
        c.WinProgramme = QStringLiteral("/suite") + n + QStringLiteral("/Exe");
        c.WinAdrSrvDonnees = QStringLiteral("sql") + n + QStringLiteral(":3306");
        c.WinCommun = QStringLiteral("D:\\Suite") + n + QStringLiteral("\\Commun");
        c.WinCompta = QStringLiteral("/c") + n;
        c.WinPaie = QStringLiteral("/p") + n;
        c.WinEtats = QStringLiteral("/e") + n;
        c.WinImages = QStringLiteral("/i") + n;
        c.WinTransfert = QStringLiteral("10.0.0.") + n + QStringLiteral(":21");
        c.WinTemporaire = QStringLiteral("/t") + n;
        c.WinRoveRuda = QStringLiteral("/r") + n;
        // True for environment 1 alone, as WinRecupParamPerso further down is for environment 2
        // alone. Reading back several environments then sees both values of each flag, and a flag
        // copied from a neighbour is noticed.
        c.WinConfigMaj = Numero == 1;
        c.DOSProgramme = QStringLiteral("C:\\DOS") + n;
        c.DOSMorIx = QStringLiteral("C:\\MORIX") + n;
        c.GedorimServeur = QStringLiteral("ged") + n;
        c.GedorimBase = QStringLiteral("base") + n;
        c.GedorimForcerCodeCabinet = true;
        c.ProgrammeGed = 2;
        c.ImageFond = QStringLiteral("fond") + n + QStringLiteral(".jpg");
        c.VerifierMajFtp = true;
        c.WinRecupParamPerso = Numero == 2;
        return c;
    }
    static TConfigRep LireConfigRep(int Numero)
    {
        // Lire needs the number beforehand, as that is what selects the environment.
        TConfigRep c;
        c.NumConfig = Numero;
        c.Lire();
        // Set again so that the result carries the number asked for, whatever Lire leaves there.
        // The number is the first field of Texte, and the tests compare whole lines, including the
        // one of -1.
        c.NumConfig = Numero;
        return c;
    }
    static bool ExisteConfigRep(int Numero)
    {
        // Asks without calling Lire, because Lire also succeeds for an environment that is
        // missing, giving defaults or a placeholder, and so cannot tell whether it exists.
        TConfigRep c;
        c.NumConfig = Numero;
        return c.Existe();
    }
    void ViderRegistreConfigRep()
    {
        // The manager keeps the list it has loaded. Without this release, the next read could be
        // answered from memory and a test of re-creation from a file would pass on the old
        // environments.
        TEnvironnementKWE::LibererInstance();
        TRegistry r(HKEY_CURRENT_USER);
        r.DeleteKey(QStringLiteral("Software\\MERIL-TASKA\\Global"));
    }
};


TEST_F(ConfigRepTest, LaLigneDoreeSEcritEtSeRelitEnVingtHuitValeurs)
{
    // Two sources are used because the golden one is mostly made of plain values, while number 7
    // has a non-zero program, flags set to true and fields that the golden line leaves empty.
    const TConfigRep c = ConfigDoreeConfigRep();
    EXPECT_EQ(c.Texte(), KLigneDoreeConfigRep);
    EXPECT_EQ(KLigneDoreeConfigRep.count(QLatin1Char(';')), 27);

    const TConfigRep complete = ConfigCompleteConfigRep(7, QStringLiteral("Sept"));
    // Collects the message boxes. SetTexte reports a bad line through a box and not through an
    // exception, so the empty list checked at the end is the proof that both lines were accepted.
    kwetest::RepondeurBoites boites;
    for (const TConfigRep& source : {c, complete}) {
        TConfigRep relue;
        relue.SetTexte(source.Texte());
        EXPECT_EQ(relue.Texte(), source.Texte());
        // Comparing the two texts alone would miss a field that Texte does not write at all, since
        // it would be absent from both sides. A few fields are therefore compared directly as
        // well.
        EXPECT_EQ(relue.NumConfig, source.NumConfig);
        EXPECT_EQ(relue.Libelle, source.Libelle);
        EXPECT_EQ(relue.GedorimForcerCodeCabinet, source.GedorimForcerCodeCabinet);
        EXPECT_EQ(relue.ProgrammeGed, source.ProgrammeGed);
        EXPECT_EQ(relue.WinRecupParamPerso, source.WinRecupParamPerso);
    }
    EXPECT_TRUE(boites.Messages.isEmpty());
}

// A line read through Texte, and what the configuration then holds.
struct CasLigneConfigRep {
    const char* Nom;
    QString Ligne;
    bool Erreur;                  // the error box is shown
    // The preset 42 is expected here when reading stops before the number is taken; otherwise it
    // is the number of the line, even if a later field is refused.
    int NumConfig;
    // Follows the same rule as the number, with "avant" as the preset. An empty value expected
    // together with an error means that the empty field 3 of the line had already been taken.
    QString WinAdrSrvDonnees;
    bool Defauts;                 // the other fields are the defaults
    bool WinConfigMaj;
};
KWE_CAS_NOMME(CasLigneConfigRep, Nom)

static QString ChampsConfigRep(const QString& Ligne, int Nombre) { return Ligne.section(QLatin1Char(';'), 0, Nombre - 1); }

static QString AvecChampConfigRep(int Index, const QString& Valeur)
{
    // Index counts from 1, as the field names in the cases do, and must lie between 1 and 28: 13
    // replaces l[12]. The number of fields is unchanged as long as Valeur holds no ";".
    QStringList l = KLigneDoreeConfigRep.split(QLatin1Char(';'));
    l[Index - 1] = Valeur;
    return l.join(QLatin1Char(';'));
}

class LigneConfigRepTest : public ConfigRepTest, public ::testing::WithParamInterface<CasLigneConfigRep> {};


TEST_P(LigneConfigRepTest, SeLitChampParChamp)
{
    const CasLigneConfigRep& cas = GetParam();
    TConfigRep c;
    // These two presets make a partial read visible. After an error the other checked fields fall
    // back to the defaults, but the number and the server address keep what they had at that
    // moment: 42 and "avant" if field 1 was refused, the values of the line if the fault came
    // later.
    c.NumConfig = 42;
    c.WinAdrSrvDonnees = QStringLiteral("avant");
    kwetest::RepondeurBoites boites;
    c.SetTexte(cas.Ligne);
    if (cas.Erreur) {
        // An ASSERT, since the next line indexes the list and must not run when no box was shown.
        ASSERT_EQ(boites.Messages.size(), 1);
        EXPECT_EQ(boites.Messages[0], QStringLiteral("Erreur lors de la lecture des données de l'environnement !"));
    } else {
        EXPECT_TRUE(boites.Messages.isEmpty());
    }
    EXPECT_EQ(c.NumConfig, cas.NumConfig);
    EXPECT_EQ(c.WinAdrSrvDonnees, cas.WinAdrSrvDonnees);
    EXPECT_EQ(c.WinConfigMaj, cas.WinConfigMaj);
    if (cas.Defauts) {
        EXPECT_EQ(c.WinProgramme, RepertoireSuite() + QStringLiteral("/Exe"));
        EXPECT_EQ(c.WinImages, RepertoireSuite() + QStringLiteral("/Etats/Bmp"));
        EXPECT_EQ(c.ImageFond, RepertoireSuite() + QStringLiteral("/Etats/Bmp/tolvane.jpg"));
        EXPECT_EQ(c.WinRoveRuda, QStringLiteral("C:\\WScan"));
        EXPECT_TRUE(c.Libelle.isEmpty());
        EXPECT_TRUE(c.DOSProgramme.isEmpty());
    } else {
        EXPECT_EQ(c.WinProgramme, QStringLiteral("D:\\Suite\\Exe"));
        EXPECT_EQ(c.Libelle, QStringLiteral("Défaut"));
    }
}

// Three rules are fixed by these cases. A flag is true for "TRUE" in capitals and false for
// "true". Whole numbers are read strictly, so "2a" in field 25 is an error and not 2. Fields
// beyond the 28th are ignored here, whereas the settings file refuses a line that has them. With
// 20 fields the address "srv:3306" survives the error, because it was taken before the lack of
// fields was found.
INSTANTIATE_TEST_SUITE_P(
    Cas, LigneConfigRepTest,
    ::testing::Values(
        CasLigneConfigRep{"treizieme_champ_true_en_minuscules", AvecChampConfigRep(13, QStringLiteral("true")), false, 0, QString(), false, false},
        CasLigneConfigRep{"treizieme_champ_TRUE", AvecChampConfigRep(13, QStringLiteral("TRUE")), false, 0, QString(), false, true},
        CasLigneConfigRep{"vingt_champs", ChampsConfigRep(AvecChampConfigRep(3, QStringLiteral("srv:3306")), 20), true, 0,
                          QStringLiteral("srv:3306"), true, false},
        CasLigneConfigRep{"numero_non_entier", AvecChampConfigRep(1, QStringLiteral("x")), true, 42, QStringLiteral("avant"), true, false},
        CasLigneConfigRep{"programme_ged_non_entier", AvecChampConfigRep(25, QStringLiteral("2a")), true, 0, QString(), true, false},
        CasLigneConfigRep{"champs_en_trop_ignores", KLigneDoreeConfigRep + QStringLiteral(";de trop;encore"), false, 0, QString(), false, false},
        CasLigneConfigRep{"ligne_vide", QString(), true, 42, QStringLiteral("avant"), true, false}),
    kwetest::NomDuCas());

TEST_F(ConfigRepTest, LesDefautsSuiventLInstallation)
{
    // Every field set here is one whose fate differs: the number, the data server address,
    // WinGestCab and WinSrvCommunsPaie pass through the defaults untouched, while the label is
    // cleared.
    TConfigRep c;
    c.NumConfig = 3;
    c.WinAdrSrvDonnees = QStringLiteral("garde");
    c.WinGestCab = QStringLiteral("garde aussi");
    c.Libelle = QStringLiteral("effacé");
    c.WinSrvCommunsPaie = QStringLiteral("paie");
    c.Lire();   // no environment: the defaults alone
    EXPECT_EQ(c.WinProgramme, RepertoireSuite() + QStringLiteral("/Exe"));
    EXPECT_EQ(c.WinCommun, RepertoireSuite() + QStringLiteral("/Commun"));
    EXPECT_EQ(c.WinCompta, RepertoireSuite() + QStringLiteral("/Donnees"));
    EXPECT_EQ(c.WinPaie, RepertoireSuite() + QStringLiteral("/Paie"));
    EXPECT_EQ(c.WinEtats, RepertoireSuite() + QStringLiteral("/Etats"));
    EXPECT_EQ(c.WinTransfert, RepertoireSuite() + QStringLiteral("/Transfert"));
    EXPECT_EQ(c.NumConfig, 3);
    EXPECT_EQ(c.WinAdrSrvDonnees, QStringLiteral("garde"));
    EXPECT_EQ(c.WinGestCab, QStringLiteral("garde aussi"));
    EXPECT_EQ(c.WinSrvCommunsPaie, QStringLiteral("paie"));
    EXPECT_TRUE(c.Libelle.isEmpty());

    // The same configuration is read again after the installation is marked as MSIX. The default
    // folders, filled by the previous Lire, must now be emptied and not just left alone, and
    // WinSrvCommunsPaie, kept a moment ago, is emptied too.
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane"), QStringLiteral("MSIX"), QStringLiteral("OUI"));
    c.Lire();
    for (const QString& v : {c.WinProgramme, c.WinCommun, c.WinCompta, c.WinPaie, c.WinEtats, c.WinImages, c.WinTransfert,
                             c.WinRoveRuda, c.ImageFond, c.WinSrvCommunsPaie})
        EXPECT_TRUE(v.isEmpty()) << v.toStdString();

    // In an MSIX installation neither the programs folder nor the report folder is written.
    c.NumConfig = 6;
    c.Libelle = QStringLiteral("Six");
    c.WinProgramme = QStringLiteral("/exe");
    c.WinEtats = QStringLiteral("/etats");
    c.Enregistrer(false, false);
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires6"), QStringLiteral("Libelle")), QStringLiteral("Six"));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires6"), QStringLiteral("WinProgramme")), QString());
    // An absent value and an empty one both read as an empty text, so presence is tested apart.
    // The programs folder is present but empty, while the report folder has no value at all; in
    // both cases "/exe" and "/etats" are lost.
    EXPECT_TRUE(ValeurExiste(QStringLiteral("Repertoires6"), QStringLiteral("WinProgramme")));
    EXPECT_FALSE(ValeurExiste(QStringLiteral("Repertoires6"), QStringLiteral("WinEtats")));
}

TEST_F(ConfigRepTest, LectureEtEcritureParLeGestionnaire)
{
    // The default section holds just a label. The folder, address, program and image checked below
    // can therefore come from nowhere but Repertoires1, which bears the same label "Un".
    EcrireSection(QStringLiteral("Repertoires"), {{"Libelle", QStringLiteral("Un")}});
    EcrireSection(QStringLiteral("Repertoires1"), {{"Libelle", QStringLiteral("Un")},
                                                   {"WinCommun", QStringLiteral("D:\\Suite\\Commun")},
                                                   {"WinAdrSrvDossiers", QStringLiteral("dossiers:3306")},
                                                   {"WinConfigMaj", QStringLiteral("1")},
                                                   {"Programme GED", QStringLiteral("2")},
                                                   {"Image de fond", QStringLiteral("fond.jpg")}});
    // -1 is the default environment, never an entry of the list.
    TConfigRep courant;
    EXPECT_FALSE(courant.Existe());
    courant.Lire();
    EXPECT_EQ(courant.Libelle, QStringLiteral("Un"));
    EXPECT_EQ(courant.WinCommun, QStringLiteral("D:\\Suite\\Commun"));
    EXPECT_EQ(courant.WinAdrSrvDossiers, QStringLiteral("dossiers:3306"));
    EXPECT_EQ(courant.ProgrammeGed, 2);
    EXPECT_TRUE(courant.WinConfigMaj);
    EXPECT_EQ(courant.ImageFond, QStringLiteral("fond.jpg"));
    EXPECT_EQ(NumeroEnvironnementSourceMAJ(), 1);

    // A placeholder reads with its empty folders and every flag false.
    TConfigRep vide;
    // Number 0 has no section although environment 1 exists. Reading it does not fail: it yields
    // the placeholder label, and the defaults are not applied, unlike the read of number 3 in an
    // entirely empty store.
    vide.NumConfig = 0;
    EXPECT_FALSE(vide.Existe());
    vide.Lire();
    EXPECT_EQ(vide.Libelle, QStringLiteral("ENVIRONNEMENT NON DISPONIBLE"));
    EXPECT_TRUE(vide.WinCommun.isEmpty());
    EXPECT_FALSE(vide.WinConfigMaj);
    EXPECT_EQ(vide.ProgrammeGed, 0);
    // ... and is never written.
    vide.Enregistrer(true, false);
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires0")));

    TConfigRep hors;
    // Out of range, which is a different case from a missing environment: Lire raises EGestion.
    // Enregistrer with the same number raises nothing and writes nothing, so a caller cannot rely
    // on an exception to learn that the save did not happen.
    hors.NumConfig = 100;
    try {
        hors.Lire();
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le numéro d'environnement \"100\" demandé n'est pas correct !"));
    }
    hors.Libelle = QStringLiteral("Cent");
    hors.Enregistrer(true, false);
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires100")));

    // Folders lose one trailing delimiter, the document-store texts and the image do not.
    TConfigRep cinq = ConfigCompleteConfigRep(5, QStringLiteral("Cinq"));
    cinq.WinCommun = QStringLiteral("D:\\Suite\\Commun\\");
    cinq.WinCompta = QStringLiteral("/srv/compta/");
    cinq.WinGestCab = QStringLiteral("D:\\GestCab\\");
    cinq.GedorimServeur = QStringLiteral("ged\\");
    cinq.GedorimBase = QStringLiteral("base/");
    cinq.ImageFond = QStringLiteral("D:\\fond\\");
    cinq.Enregistrer(true, false);
    const QString s5 = QStringLiteral("Repertoires5");
    EXPECT_EQ(LireValeur(s5, QStringLiteral("WinCommun")), QStringLiteral("D:\\Suite\\Commun"));
    EXPECT_EQ(LireValeur(s5, QStringLiteral("WinCompta")), QStringLiteral("/srv/compta"));
    EXPECT_EQ(LireValeur(s5, QStringLiteral("WinGestCab")), QStringLiteral("D:\\GestCab\\"));
    EXPECT_EQ(LireValeur(s5, QStringLiteral("GedorimServeur")), QStringLiteral("ged\\"));
    EXPECT_EQ(LireValeur(s5, QStringLiteral("GedorimBase")), QStringLiteral("base/"));
    EXPECT_EQ(LireValeur(s5, QStringLiteral("Image de fond")), QStringLiteral("D:\\fond\\"));
    // The list was reloaded: environment 5 exists and reads back.
    TConfigRep relu = LireConfigRep(5);
    EXPECT_TRUE(relu.Existe());
    EXPECT_EQ(relu.WinCommun, QStringLiteral("D:\\Suite\\Commun"));
    EXPECT_EQ(relu.GedorimServeur, QStringLiteral("ged\\"));
    // WinGestCab was written to Repertoires5 just above, yet Lire does not load it. A new
    // configuration therefore shows it empty, and one that already held a value would keep it.
    EXPECT_TRUE(relu.WinGestCab.isEmpty());

    // A run with a settings file writes nothing.
    KWEParametre::Ajouter(QStringLiteral("/FICHIERCONFIG="), Dossier() + QStringLiteral("/autoconfig.kwe"));
    TConfigRep six = ConfigCompleteConfigRep(6, QStringLiteral("Six"));
    six.Enregistrer(true, false);
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires6")));
}

TEST_F(ConfigRepTest, AvecUnFichierDeConfigurationLesValeursDuGestionnaireGagnent)
{
    KWEParametre::Ajouter(QStringLiteral("/FICHIERCONFIG="), Dossier() + QStringLiteral("/autoconfig.kwe"));
    // A reference to the shared settings, so the assignments below are what Lire sees. They stand
    // in for the content of a settings file, and the document-store server comes from
    // OxaClientSQLServeur, under another name than the field it fills.
    TParametrageCommun& p = ParametrageCommun();
    p.RepProgramme = QStringLiteral("/fichier/exe");
    p.AdrSrvDonnees = QStringLiteral("fichier:3306");
    p.RepCommun = QStringLiteral("/fichier/commun");
    p.RepTemporaire = QStringLiteral("/fichier/tmp");
    p.OxaClientSQLServeur = QStringLiteral("oxa-srv");
    // Never read: reading the current settings with the file asks for the program, which is then
    // taken as none (instead of asking again without end).
    EXPECT_EQ(ged::ObtenirProgrammeGed(false), 0);
    // The program is not among the shared settings filled above. Lire takes it from the value held
    // by the ged functions, hence the 2 expected in the configuration.
    ged::DefinirProgrammeGed(2);
    TConfigRep c;
    c.NumConfig = 1;
    // There is no counterpart for this address among the values set above, so the old text must be
    // cleared and not survive next to values from another source.
    c.WinAdrSrvDossiers = QStringLiteral("effacé");
    c.Lire();
    EXPECT_EQ(c.WinProgramme, QStringLiteral("/fichier/exe"));
    EXPECT_EQ(c.WinAdrSrvDonnees, QStringLiteral("fichier:3306"));
    EXPECT_EQ(c.WinCommun, QStringLiteral("/fichier/commun"));
    EXPECT_EQ(c.WinTemporaire, QStringLiteral("/fichier/tmp"));
    EXPECT_EQ(c.GedorimServeur, QStringLiteral("oxa-srv"));
    EXPECT_TRUE(c.WinAdrSrvDossiers.isEmpty());
    EXPECT_EQ(c.ProgrammeGed, 2);

    EcrireSection(QStringLiteral("Repertoires1"), {{"Libelle", QStringLiteral("Un")}, {"WinCommun", QStringLiteral("/env/commun")}});
    // The earlier Lire may have left a list without environment 1 in the manager. Once that is
    // dropped, "/env/commun" replaces "/fichier/commun" although the file parameter is still
    // present.
    TEnvironnementKWE::LibererInstance();
    c.Lire();
    EXPECT_EQ(c.WinCommun, QStringLiteral("/env/commun"));
    EXPECT_EQ(c.Libelle, QStringLiteral("Un"));
}

TEST_F(ConfigRepTest, ParametreConfigEtEnvironnementParDefaut)
{
    KWEParametre::Ajouter(QStringLiteral("/CONFIG:1"));
    // An existing switch has priority: the 1 stays and no second "/CONFIG:" is added. The count is
    // checked because a duplicate placed after the first could go unnoticed by a simple read.
    AjouterParametreConfig(3);
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/CONFIG"), QLatin1Char(':')), QStringLiteral("1"));
    EXPECT_EQ(KWEParametre::ObtenirChaineComplete().count(QStringLiteral("/CONFIG:")), 1);
    KWEParametre::ToutSupprimer();
    AjouterParametreConfig(3);
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/CONFIG"), QLatin1Char(':')), QStringLiteral("3"));

    // An environment that does not exist: the switch is removed and the error raised.
    EcrireSection(QStringLiteral("Repertoires"), {{"Libelle", QStringLiteral("Deux")}, {"Image de fond", QString()}});
    try {
        // The switch still holds 3 from the step above, so its absence after the error shows a
        // real removal and not merely that 4 was never added.
        DefinirEnvironnementParDefaut(4);
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("L'environnement n°4 n'existe pas !"));
    }
    EXPECT_FALSE(KWEParametre::Existe(QStringLiteral("/CONFIG:")));

    EcrireSection(QStringLiteral("Repertoires2"), {{"Libelle", QStringLiteral("Deux")}, {"WinCompta", QStringLiteral("/deux/compta")}});
    // Makes the manager see Repertoires2, written after the failed call. The successful call then
    // copies the values of environment 2 into the default section, which had no WinCompta before,
    // and sets the switch to 2.
    TEnvironnementKWE::LibererInstance();
    DefinirEnvironnementParDefaut(2);
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires"), QStringLiteral("WinCompta")), QStringLiteral("/deux/compta"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/CONFIG"), QLatin1Char(':')), QStringLiteral("2"));
}

TEST_F(ConfigRepTest, LeFichierDeConfigurationDesRepertoiresRecreeLesEnvironnements)
{
    const QString commun = Dossier() + QStringLiteral("/commun");
    QDir().mkpath(commun);
    const QString fichier = FichierConfigurationRepertoires(commun);
    EXPECT_EQ(fichier, commun + QStringLiteral("/Configuration_repertoires.cfg"));

    // Number 3 is left out on purpose, so that the gap must survive the export and the import.
    // These saves pass false and the manager is freed once after the last, before anything is
    // read.
    ConfigCompleteConfigRep(0, QStringLiteral("Défaut")).Enregistrer(false, false);
    ConfigCompleteConfigRep(1, QStringLiteral("Mise à jour")).Enregistrer(false, false);
    ConfigCompleteConfigRep(2, QStringLiteral("Deux")).Enregistrer(false, false);
    ConfigCompleteConfigRep(4, QStringLiteral("Quatre")).Enregistrer(false, false);
    EcrireSection(QStringLiteral("Repertoires"), {{"Libelle", QStringLiteral("Deux")}});
    TEnvironnementKWE::LibererInstance();
    QStringList attendues;
    // The lines are taken before the export, in the order expected in the file: the default
    // environment first, as -1, then the numbered ones. The default has the label "Deux", so its
    // line carries the values of environment 2 under the number -1.
    for (int n : {-1, 0, 1, 2, 4})
        attendues << LireConfigRep(n).Texte();

    EcrireConfigurationRepertoires(commun);
    const QByteArray octets = kwetest::ReadFile(fichier);
    // E9 is the letter é of "Défaut" in Windows-1252. UTF-8 would give C3 A9 for it, so this byte
    // tells the two encodings apart.
    EXPECT_TRUE(octets.contains("\xE9"));   // Windows-1252
    EXPECT_TRUE(octets.endsWith("\r\n"));
    EXPECT_EQ(LignesFichierConfiguration(octets), attendues);

    // Read back on an empty store: the same environments.
    ViderRegistreConfigRep();
    ASSERT_NO_THROW(LireConfigurationRepertoires(commun));
    QStringList relues;
    for (int n : {-1, 0, 1, 2, 4})
        relues << LireConfigRep(n).Texte();
    EXPECT_EQ(relues, attendues);
    EXPECT_FALSE(ExisteConfigRep(3));

    // A UTF-8 file with its byte-order mark is read as such; blank lines do not count.
    const QString ligne = ConfigCompleteConfigRep(3, QStringLiteral("Trois été")).Texte();
    // Several tolerances are tested at once: the mark is followed by an empty line, line ends are
    // CRLF and then LF alone, and the file ends with another empty line. There is no -1 line
    // either, and the file is still accepted.
    kwetest::WriteFile(fichier, QByteArray("\xEF\xBB\xBF") + "\r\n" + ligne.toUtf8() + "\n\n");
    EXPECT_NO_THROW(LireConfigurationRepertoires(commun));
    EXPECT_EQ(LireConfigRep(3).Texte(), ligne);
    // An import replaces the whole set and does not merge: environments 0 and 4, present before,
    // are gone because the file names just number 3.
    EXPECT_FALSE(ExisteConfigRep(4));
    EXPECT_FALSE(ExisteConfigRep(0));
}

// A file that cannot be read back whole changes nothing: no environment is deleted, none is
// written, and the error names the line.
struct CasFichierConfigurationRefuse {
    const char* Nom;
    QByteArray Contenu;       // "%L" stands for a valid line of environment 3
    QString Message;          // %1: the file's path
};
KWE_CAS_NOMME(CasFichierConfigurationRefuse, Nom)

class FichierConfigurationRefuse : public ConfigRepTest, public ::testing::WithParamInterface<CasFichierConfigurationRefuse> {};

TEST_P(FichierConfigurationRefuse, NeChangeAucunEnvironnement)
{
    const CasFichierConfigurationRefuse& c = GetParam();
    const QString commun = Dossier() + QStringLiteral("/commun");
    QDir().mkpath(commun);
    const QString fichier = FichierConfigurationRepertoires(commun);
    // Two environments are in place beforehand, because a refused file must leave them as they
    // are. An import that deleted first and checked afterwards would be caught here.
    ConfigCompleteConfigRep(0, QStringLiteral("Défaut")).Enregistrer(false, false);
    ConfigCompleteConfigRep(4, QStringLiteral("Quatre")).Enregistrer(false, false);
    TEnvironnementKWE::LibererInstance();
    const QString avant0 = LireConfigRep(0).Texte(), avant4 = LireConfigRep(4).Texte();
    QByteArray contenu = c.Contenu;
    // The valid line is converted to the ANSI form that the export uses. It describes environment
    // 3, which does not exist yet, so a write made before the faulty line was reached would be
    // seen in the last check.
    contenu.replace("%L", StringToAnsi(ConfigCompleteConfigRep(3, QStringLiteral("Trois")).Texte()));
    // The std::string makes this a comparison of characters and not of pointers. In this case the
    // file is left uncreated, which separates "cannot be read" from the "vide" case, where it
    // exists but describes nothing.
    if (c.Nom != std::string("absent"))
        kwetest::WriteFile(fichier, contenu);
    try {
        LireConfigurationRepertoires(commun);
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), c.Message.arg(fichier));
    }
    EXPECT_EQ(LireConfigRep(0).Texte(), avant0);
    EXPECT_EQ(LireConfigRep(4).Texte(), avant4);
    EXPECT_FALSE(ExisteConfigRep(3));
}

INSTANTIATE_TEST_SUITE_P(
    Lignes, FichierConfigurationRefuse,
    ::testing::Values(
        CasFichierConfigurationRefuse{"vide", QByteArray(),
                                      QStringLiteral("Le fichier \"%1\" ne contient aucun environnement : aucun environnement "
                                                     "n'a été modifié.")},
        CasFichierConfigurationRefuse{"absent", QByteArray(),
                                      QStringLiteral("Lecture impossible du fichier \"%1\" : ") + TFichierSur::Cause(ENOENT)},
        CasFichierConfigurationRefuse{"deux_champs", "%L\r\nx;y\r\n",
                                      QStringLiteral("La ligne 2 du fichier \"%1\" ne décrit pas un environnement valide : aucun "
                                                     "environnement n'a été modifié.")},
        // "Prod;2024" as a label: 29 fields.
        CasFichierConfigurationRefuse{"point_virgule_dans_le_libelle",
                                      "3;/e;;/c;/d;/p;;/e;/i;/t;;/r;FALSE;;;;;;;;Prod;2024;;;FALSE;0;;FALSE;FALSE\r\n%L\r\n",
                                      QStringLiteral("La ligne 1 du fichier \"%1\" ne décrit pas un environnement valide : aucun "
                                                     "environnement n'a été modifié.")},
        CasFichierConfigurationRefuse{"numero_150", "150;/e;;/c;/d;/p;;/e;/i;/t;;/r;FALSE;;;;;;;;Cent;;;FALSE;0;;FALSE;FALSE\r\n",
                                      QStringLiteral("La ligne 1 du fichier \"%1\" ne décrit pas un environnement valide : aucun "
                                                     "environnement n'a été modifié.")},
        CasFichierConfigurationRefuse{"numero_non_entier", "%L\r\ntrois;/e;;/c;/d;/p;;/e;/i;/t;;/r;FALSE;;;;;;;;T;;;FALSE;0;;FALSE;FALSE\r\n",
                                      QStringLiteral("La ligne 2 du fichier \"%1\" ne décrit pas un environnement valide : aucun "
                                                     "environnement n'a été modifié.")},
        CasFichierConfigurationRefuse{"environnement_indisponible",
                                      "%L\r\n5;/e;;/c;/d;/p;;/e;/i;/t;;/r;FALSE;;;;;;;;ENVIRONNEMENT NON DISPONIBLE;;;FALSE;0;;FALSE;FALSE\r\n",
                                      QStringLiteral("La ligne 2 du fichier \"%1\" ne décrit pas un environnement valide : aucun "
                                                     "environnement n'a été modifié.")}),
    kwetest::NomDuCas());

// An environment whose label holds ";" (written before the names were checked) is never exported
// on a line that cannot be read back: the file is not written.
TEST_F(ConfigRepTest, UnEnvironnementIlisibleNEstPasExporte)
{
    const QString commun = Dossier() + QStringLiteral("/commun");
    QDir().mkpath(commun);
    ConfigCompleteConfigRep(0, QStringLiteral("Défaut")).Enregistrer(false, false);
    // Enregistrer stores this label as it is; the refusal comes from the export. Environment 0 is
    // valid and has a lower number, so the missing file at the end also shows that no partial
    // export is left behind.
    ConfigCompleteConfigRep(1, QStringLiteral("Prod;2024")).Enregistrer(false, false);
    TEnvironnementKWE::LibererInstance();
    try {
        EcrireConfigurationRepertoires(commun);
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("L'environnement \"Prod;2024\" contient le caractère \";\" ou un retour à la ligne : "
                                              "le fichier n'a pas été écrit."));
    }
    EXPECT_FALSE(QFileInfo::exists(FichierConfigurationRepertoires(commun)));
}

// The two files written here ("Configuration_repertoires.cfg" in the commons folder, the
// information export) go through the saving routine: a link at the name, or as the folder, is
// never written through, and a full disk keeps the old file byte for byte; each raises EGestion
// with the cause.
struct CasEcritureConfigRep {
    const char* Nom;
    const char* Ecrivain;   // "parametrage" or "export"
    const char* Obstacle;   // "lien", "lien_dossier" or "disque_plein"
};
KWE_CAS_NOMME(CasEcritureConfigRep, Nom)

class EcritureConfigRep : public ConfigRepTest, public ::testing::WithParamInterface<CasEcritureConfigRep> {};

TEST_P(EcritureConfigRep, NeRemplaceJamaisCeQuIlNeDoitPas)
{
    const CasEcritureConfigRep& c = GetParam();
    const bool parametrage = std::string(c.Ecrivain) == "parametrage";
    const std::string obstacle = c.Obstacle;
    kwetest::TDisquePlein disque;
    if (obstacle == "disque_plein") {
        KWE_SANS_DISQUE_PLEIN(disque);
    }
    // The parameter export needs an environment to write, and the information export reads number
    // 0 from the manager, so both writers depend on this save.
    ConfigCompleteConfigRep(0, QStringLiteral("Défaut")).Enregistrer(false, false);
    TEnvironnementKWE::LibererInstance();
    const QString ailleurs = Dossier() + QStringLiteral("/ailleurs");
    QDir().mkpath(ailleurs);
    const QString nom = parametrage ? QStringLiteral("Configuration_repertoires.cfg") : QStringLiteral("export.kwe");
    // For the full-disk cases the folder must be on the volume that will be filled; elsewhere the
    // lack of space would have no effect on the write.
    QString commun = obstacle == "disque_plein" ? disque.Fichier(QStringLiteral("commun")) : Dossier() + QStringLiteral("/commun");
    QDir().mkpath(commun);
    // Content that neither writer can produce. Its 2000 identical bytes reveal a truncation as
    // well as a replacement.
    const QByteArray ancien(2000, 'v');
    // The file whose bytes must survive. It is the target itself for the full disk, but the link
    // cases move it into the other folder, so the final check reads it directly and not through
    // the link.
    QString victime = commun + QLatin1Char('/') + nom;
    if (obstacle == "lien") {
        victime = ailleurs + QStringLiteral("/victime.txt");
        kwetest::WriteFile(victime, ancien);
        ASSERT_TRUE(QFile::link(victime, commun + QLatin1Char('/') + nom));
    } else if (obstacle == "lien_dossier") {
        victime = ailleurs + QLatin1Char('/') + nom;
        kwetest::WriteFile(victime, ancien);
        // The name must be free before a link can take its place. Once made, the path commun/nom
        // leads to the victim in the other folder, although the last element of the path is not
        // itself a link.
        QDir(commun).removeRecursively();
        ASSERT_TRUE(QFile::link(ailleurs, commun));
    } else {
        // The old file has to be written before the disk is filled, as there would be no room for
        // it afterwards.
        kwetest::WriteFile(victime, ancien);
        disque.Remplir();
    }
    try {
        if (parametrage)
            EcrireConfigurationRepertoires(commun);
        else
            LireConfigRep(0).Exporter(commun + QLatin1Char('/') + nom);
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Impossible de créer le fichier "))) << e.Message().toStdString();
        if (obstacle == "disque_plein")
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral("Le disque est plein."))) << e.Message().toStdString();
    }
    EXPECT_EQ(kwetest::ReadFile(victime), ancien);
    if (obstacle == "disque_plein") {
        // The space is released first, then the folder must hold the target and nothing else.
        // Hidden entries are listed too, so that a temporary file left by the failed write would
        // be found.
        disque.Vider();
        EXPECT_EQ(QDir(commun).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{nom});
    }
}

// Each of the two writers meets each of the three obstacles, so a writer that stopped using the
// saving routine would fail its own cases.
INSTANTIATE_TEST_SUITE_P(
    Ecrivains, EcritureConfigRep,
    ::testing::Values(CasEcritureConfigRep{"parametrage_lien", "parametrage", "lien"},
                      CasEcritureConfigRep{"parametrage_lien_dossier", "parametrage", "lien_dossier"},
                      CasEcritureConfigRep{"parametrage_disque_plein", "parametrage", "disque_plein"},
                      CasEcritureConfigRep{"export_lien", "export", "lien"},
                      CasEcritureConfigRep{"export_lien_dossier", "export", "lien_dossier"},
                      CasEcritureConfigRep{"export_disque_plein", "export", "disque_plein"}),
    kwetest::NomDuCas());

TEST_F(ConfigRepTest, LExportDInformationsEnTreizeLignes)
{
    // Exported from memory, without being saved or read back: Exporter needs the fields of the
    // object and no environment 2 in the store.
    TConfigRep c = ConfigCompleteConfigRep(2, QStringLiteral("Deux"));
    const QString chemin = Dossier() + QStringLiteral("/export.kwe");
    kwetest::WriteFile(chemin, "ancien contenu plus long que le nouveau ................................................\r\n");
    c.Exporter(chemin);
    // The whole file is compared, so text kept from the old content, a changed order or a missing
    // CRLF would fail. The number, the label and the flags are not exported, and the two
    // document-store fields appear under OxaClientSQL names, with "ged2" and "base2" as values.
    EXPECT_EQ(kwetest::ReadFile(chemin),
              QByteArray("RepProgramme=/suite2/Exe\r\nAdrSrvDonnees=sql2:3306\r\nRepCommun=D:\\Suite2\\Commun\r\n"
                         "RepCompta=/c2\r\nRepPaie=/p2\r\nRepTemporaire=/t2\r\nRepEtat=/e2\r\nRepImages=/i2\r\n"
                         "RepTransfert=10.0.0.2:21\r\nRepRoveRuda=/r2\r\nOxaClientSQLServeur=ged2\r\n"
                         "OxaClientSQLBase=base2\r\nImageFond=fond2.jpg\r\n"));
    EXPECT_EQ(TConfigRep::NomProgrammeGed(2), QStringLiteral("tpgGedorim"));
    EXPECT_EQ(TConfigRep::NomProgrammeGed(1), QStringLiteral("tpgAucun"));
}

TEST_F(ConfigRepTest, LeProgrammeGedEstLuUneFoisPuisRelu)
{
    EcrireSection(QStringLiteral("Repertoires"), {{"Libelle", QStringLiteral("Un")}});
    EcrireSection(QStringLiteral("Repertoires1"), {{"Libelle", QStringLiteral("Un")}, {"Programme GED", QStringLiteral("2")}});
    EXPECT_EQ(ged::ObtenirProgrammeGed(false), 2);
    EcrireSection(QStringLiteral("Repertoires1"), {{"Programme GED", QStringLiteral("0")}});
    // Freeing the manager is not enough to see the new 0: the program is held separately by the
    // ged functions. The argument true is what forces the reread, after which false returns the
    // new value.
    TEnvironnementKWE::LibererInstance();
    EXPECT_EQ(ged::ObtenirProgrammeGed(false), 2);
    EXPECT_EQ(ged::ObtenirProgrammeGed(true), 0);
    ged::DefinirProgrammeGed(2);
    EXPECT_EQ(ged::ObtenirProgrammeGed(false), 2);
    // In client access mode neither the request to set 0 nor the reread of a store that says 0
    // changes the answer, which stays at 2.
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
    ged::DefinirProgrammeGed(0);
    EXPECT_EQ(ged::ObtenirProgrammeGed(true), 2);
}

TEST_F(ConfigRepTest, LInstallationDuProgrammeGedEstVerifiee)
{
    kwetest::RepondeurBoites boites;
    // With no folder known the check still looks for the program, so one single box gathers both
    // faults, and the executable is named without a path.
    EXPECT_FALSE(ged::VerifierInstallationGed());
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_TRUE(boites.Messages[0].contains(QStringLiteral("Le répertoire d'installation de Gedorim n'est pas défini.")))
        << boites.Messages[0].toStdString();
    EXPECT_TRUE(boites.Messages[0].contains(QStringLiteral("Le fichier exécutable de Gedorim est introuvable: \"DOZIR.EXE\"")));
    EXPECT_TRUE(boites.Messages[0].endsWith(QStringLiteral("Veuillez vérifier l'installation de Gedorim.")));

    // Installed, written in the Windows form of its folder.
    const QString installation = Dossier() + QStringLiteral("/ztclient");
    // Another executable is in the folder, but the check requires DOZIR.EXE and so still fails.
    // The second box must give its path with slashes and a single delimiter, although REPINST
    // holds backslashes and a trailing one.
    kwetest::WriteFile(installation + QStringLiteral("/ZtClient.exe"), "x");
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane\\ZTCLIENTSQL"), QStringLiteral("REPINST"),
                        QString(installation).replace(QLatin1Char('/'), QLatin1Char('\\')) + QLatin1Char('\\'));
    EXPECT_FALSE(ged::VerifierInstallationGed());
    ASSERT_EQ(boites.Messages.size(), 2);
    EXPECT_TRUE(boites.Messages[1].contains(installation + QStringLiteral("/DOZIR.EXE"))) << boites.Messages[1].toStdString();
    // The lower-case name is deliberate: the file must be found whatever the case of its letters.
    // A successful check shows no box, hence the count that stays at 2.
    kwetest::WriteFile(installation + QStringLiteral("/dozir.exe"), "x");
    EXPECT_TRUE(ged::VerifierInstallationGed());
    EXPECT_EQ(boites.Messages.size(), 2);

    // "/REPEXEGED=" names another folder; the cached folder is used until asked again.
    const QString autre = Dossier() + QStringLiteral("/autre");
    KWEParametre::Ajouter(QStringLiteral("/REPEXEGED="), autre);
    // The earlier checks have already fixed the folder, so the new parameter has no effect until
    // the call with true. That call also changes what VerifierInstallationGed uses: it fails next,
    // although the first installation is still complete, until the program exists in the new
    // folder.
    EXPECT_NE(ged::RepertoireExecutablesGed(false), autre);
    EXPECT_EQ(ged::RepertoireExecutablesGed(true), autre);
    EXPECT_FALSE(ged::VerifierInstallationGed());
    kwetest::WriteFile(autre + QStringLiteral("/DOZIR.EXE"), "x");
    EXPECT_TRUE(ged::VerifierInstallationGed());
}
