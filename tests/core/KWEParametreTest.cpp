// KWEParametre: building the parameter string from the arguments, reading switches and values,
// changing the string, and keeping secrets out of the trace.
#include "core/U_KWEException.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

const QChar Y(0x00FF);   // a blank stored inside an argument

// The parameter string is static and shared by the tests. Emptying it in SetUp makes each one
// independent of the order they run in.
class KWEParametreTest : public ::testing::Test {
protected:
    void SetUp() override { KWEParametre::Initialiser({}); }
    static QString Chaine() { return KWEParametre::ObtenirChaineComplete(); }
};

TEST_F(KWEParametreTest, ConstruitLaChaineEtLitUneValeurAvecDesBlancs)
{
    KWEParametre::Initialiser({QStringLiteral("/base=C:\\My Data"), QStringLiteral("-x")});
    // Each argument is preceded by one blank, the first included. The blank inside "My Data" is
    // stored as Y, because a real one would end the argument there. Lire turns it back into a
    // blank.
    EXPECT_EQ(Chaine(), QStringLiteral(" /BASE=C:\\My") + Y + QStringLiteral("Data -X"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/BASE="), QLatin1Char('='), QLatin1Char(' ')),
              QStringLiteral("C:\\My Data"));
    // Values keep their case, names are upper-cased.
    KWEParametre::Initialiser({QStringLiteral("/util=Dupont"), QStringLiteral("/tracer")});
    // Upper-casing stops at the separator: "/util=Dupont" becomes "/UTIL=Dupont", while "/tracer",
    // which has none, changes entirely.
    EXPECT_EQ(Chaine(), QStringLiteral(" /UTIL=Dupont /TRACER"));
}

struct CasExiste {
    const char* Nom;
    const char* Argument;
    const char* Cherche;
    bool Attendu;
};
KWE_CAS_NOMME(CasExiste, Nom)

class ExisteParametre : public ::testing::TestWithParam<CasExiste> {};

TEST_P(ExisteParametre, EstUnTestDeSousChaineSansCasse)
{
    const CasExiste& c = GetParam();
    // The second argument is there in each case, so the search runs over a string of several
    // arguments and not just the one under test.
    KWEParametre::Initialiser({QString::fromUtf8(c.Argument), QStringLiteral("/CONFIG:12")});
    EXPECT_EQ(KWEParametre::Existe(QString::fromUtf8(c.Cherche)), c.Attendu);
}

// Existe looks for text anywhere in the string, not for a whole switch. "/THEME" is therefore
// found when just "/THEME-" was given, and "TRACER" inside the value of /MACRO. A caller that must
// tell "/THEME" from "/THEME-" has to test the longer form.
INSTANTIATE_TEST_SUITE_P(
    Cas, ExisteParametre,
    ::testing::Values(CasExiste{"CasseIgnoree", "/TRACER", "/tracer", true},
                      CasExiste{"DebutDUnSwitchPlusLong", "/THEME-", "/THEME", true},
                      CasExiste{"SwitchExact", "/THEME-", "/THEME-", true},
                      CasExiste{"SwitchPlusLongAbsent", "/THEME", "/THEME-", false},
                      CasExiste{"Absent", "/TRACER", "/COULEUR", false},
                      CasExiste{"DansUneValeur", "/MACRO=tracer.txt", "TRACER", true},
                      CasExiste{"Vide", "/TRACER", "", false}),
    [](const ::testing::TestParamInfo<CasExiste>& i) { return std::string(i.param.Nom); });

TEST_F(KWEParametreTest, LireAbsentSansValeurEtPreferenceAuDebutDArgument)
{
    KWEParametre::Initialiser({QStringLiteral("/MACRO"), QStringLiteral("/CONFIG:12"),
                               QStringLiteral("/NOMS")});
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/BASE=")), QString());
    // A switch without value reads the next argument that holds the separator.
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/MACRO"), QLatin1Char(':')), QStringLiteral("12"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/CONFIG:"), QLatin1Char(':')), QStringLiteral("12"));
    // /NOMS is the last argument, so no separator follows it and the result is empty. /MACRO,
    // which also has no value, picked up 12 from the argument after it.
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/NOMS")), QString());

    // "/BASE=" is read from its own argument rather than from inside another one's value; the
    // text inside a value is still found when no argument begins with it.
    KWEParametre::Initialiser({QStringLiteral("/MACRO=/srv/BASE=1.txt"), QStringLiteral("/BASE=/srv/base")});
    // The first "/BASE=" in the string is inside "/srv/BASE=1.txt". A plain search from the left
    // would return "1.txt", so an occurrence at the start of an argument has to win.
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/BASE=")), QStringLiteral("/srv/base"));
    KWEParametre::Initialiser({QStringLiteral("/MACRO=/srv/BASE=1.txt")});
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/BASE=")), QStringLiteral("1.txt"));
}

TEST_F(KWEParametreTest, AjouterOuRemplacer)
{
    KWEParametre::Initialiser({QStringLiteral("/A"), QStringLiteral("/UTIL=MARTIN"), QStringLiteral("/B")});
    // The new value takes the place of the old one, so /UTIL stays between /A and /B. When the
    // name is absent, as in the next step, it is added at the end.
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/UTIL="), QStringLiteral("DUPONT"), QLatin1Char('='));
    EXPECT_EQ(Chaine(), QStringLiteral(" /A /UTIL=DUPONT /B"));

    KWEParametre::Initialiser({QStringLiteral("/A")});
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/UTIL="), QStringLiteral("DUPONT"), QLatin1Char('='));
    EXPECT_EQ(Chaine(), QStringLiteral(" /A /UTIL=DUPONT"));

    // Found only inside another switch's value: that value is left alone and ours is added.
    KWEParametre::Initialiser({QStringLiteral("/MACRO=/srv/BASE=1.txt")});
    // This differs from Lire, which falls back on text inside another value. Doing the same here
    // would overwrite part of the /MACRO path.
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/BASE="), QStringLiteral("Y"), QLatin1Char('='));
    EXPECT_EQ(Chaine(), QStringLiteral(" /MACRO=/srv/BASE=1.txt /BASE=Y"));
}

TEST_F(KWEParametreTest, UneValeurAvecDesBlancsAjouteeSeRelitEntiere)
{
    KWEParametre::Initialiser({QStringLiteral("/TRACER")});
    // Ajouter must store the blank as Y, as Initialiser does. Left as it is, it would end the
    // value, and Lire would give back "/srv/Mes".
    KWEParametre::Ajouter(QStringLiteral("/BASE="), QStringLiteral("/srv/Mes Dossiers"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/BASE=")), QStringLiteral("/srv/Mes Dossiers"));
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/BASE="), QStringLiteral("/srv/Autre Dossier"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/BASE=")), QStringLiteral("/srv/Autre Dossier"));
    EXPECT_EQ(Chaine(), QStringLiteral(" /TRACER /BASE=/srv/Autre") + Y + QStringLiteral("Dossier"));
    // The whole value goes, including the part after Y. The blank before /BASE stays, hence the
    // trailing one in the expected string.
    KWEParametre::Supprimer(QStringLiteral("/BASE="));
    EXPECT_EQ(Chaine(), QStringLiteral(" /TRACER "));

    // IgnorerEspaces: the text is appended as it is, blanks separating arguments.
    KWEParametre::Ajouter(QStringLiteral("/X /Y"), true);
    // Two blanks in a row: one left by Supprimer and one that Ajouter puts before its text. The
    // blank between /X and /Y stays a real one, so they count as two arguments.
    EXPECT_EQ(Chaine(), QStringLiteral(" /TRACER  /X /Y"));
}

TEST_F(KWEParametreTest, SupprimerLaisseLeBlancQuiPrecedait)
{
    KWEParametre::Initialiser({QStringLiteral("/A"), QStringLiteral("/CONFIG:12"), QStringLiteral("/B")});
    // The removal runs from the name up to the next blank. From " /A /CONFIG:12 /B" this leaves "
    // /A " followed by " /B", hence the double blank.
    KWEParametre::Supprimer(QStringLiteral("/CONFIG:"), QLatin1Char(':'));
    EXPECT_EQ(Chaine(), QStringLiteral(" /A  /B"));
}

TEST_F(KWEParametreTest, ToutSupprimerEtAjouterEtListes)
{
    KWEParametre::Initialiser({QStringLiteral("/OLD")});
    KWEParametre::ToutSupprimerEtAjouter(QStringList{QStringLiteral("/A"), QStringLiteral("/B")});
    EXPECT_EQ(Chaine(), QStringLiteral(" /A /B"));

    // Names and values are paired by position, and each name brings its own separator, '=' or ':'.
    KWEParametre::ToutSupprimerEtAjouter(QStringList{QStringLiteral("/UTIL="), QStringLiteral("/CONFIG:")},
                                         QStringList{QStringLiteral("DUPONT"), QStringLiteral("3")});
    EXPECT_EQ(Chaine(), QStringLiteral(" /UTIL=DUPONT /CONFIG:3"));

    // Fewer values than names: refused, and nothing removed.
    EXPECT_THROW(KWEParametre::ToutSupprimerEtAjouter(
                     QStringList{QStringLiteral("/A="), QStringLiteral("/B=")}, QStringList{QStringLiteral("1")}),
                 EKWEException);
    // The same string as before the call: the counts have to be compared before anything is
    // cleared, or the exception would leave the program without its parameters.
    EXPECT_EQ(Chaine(), QStringLiteral(" /UTIL=DUPONT /CONFIG:3"));

    KWEParametre::ToutSupprimer();
    EXPECT_EQ(Chaine(), QString());
}

TEST_F(KWEParametreTest, LesSecretsNeParviennentPasEnClairALaTrace)
{
    // Initialiser writes the trace entry by itself, as nothing else is called before the cache is
    // read. The secrets are spread among ordinary switches to show that masking one does not
    // disturb its neighbours.
    KWEParametre::Initialiser({QStringLiteral("/UTIL=DUPONT"), QStringLiteral("/MDPC=Secret1"),
                               QStringLiteral("/PASSCRYPTE=Xy9"), QStringLiteral("/UUID=4f2a"),
                               QStringLiteral("/MDPC_SQL=Racine"), QStringLiteral("/TRACER")});
    TStringList cache;
    KWELog::AjouterErreursEnCache(cache);
    // A fatal assertion, because with an empty cache the index below would be -1.
    ASSERT_GT(cache.Count(), 0);
    const QString derniere = cache[cache.Count() - 1];
    EXPECT_TRUE(derniere.contains(QStringLiteral("Paramètres"))) << derniere.toStdString();
    for (const char* secret : {"Secret1", "Xy9", "4f2a", "Racine"})
        EXPECT_FALSE(derniere.contains(QLatin1String(secret))) << derniere.toStdString();
    EXPECT_TRUE(derniere.contains(QStringLiteral("/UTIL=DUPONT")));
    // The name stays readable and the value becomes four stars whatever its length, seven
    // characters here, so the trace does not reveal it either.
    EXPECT_TRUE(derniere.contains(QStringLiteral("/MDPC=****")));

    // The string itself keeps the values for the program.
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/MDPC=")), QStringLiteral("Secret1"));
    // Both separators are covered: "/PWD:abc" is masked after ':'. "/TOKEN=" has no value and
    // stays as it is, without stars that would suggest one.
    EXPECT_EQ(KWEParametre::MasquerSecrets(QStringLiteral(" /CONFIG:12 /PWD:abc /TOKEN= /X")),
              QStringLiteral(" /CONFIG:12 /PWD:**** /TOKEN= /X"));
}


// Text handed to the log -> what the log gets: the connection block and its key, and a secret that
// a quote (typed in a login, or a quoted value) would otherwise hide inside another argument.
struct CasMasquage {
    const char* Nom;
    const char* Texte;
    const char* Attendu;
};
KWE_CAS_NOMME(CasMasquage, Nom)

class MasquageParametre : public ::testing::TestWithParam<CasMasquage> {};

// MasquerSecrets works on the text it is given and returns a new one, so these cases need no
// Initialiser.
TEST_P(MasquageParametre, LeSecretNeParvientPasEnClair)
{
    EXPECT_EQ(KWEParametre::MasquerSecrets(QString::fromUtf8(GetParam().Texte)), QString::fromUtf8(GetParam().Attendu));
}

// A secret name counts when a separator follows it directly, so /CONNEXIONAUTO and /KWEIDS keep
// their values. The quote in A"B has no partner, yet /MDPC after it must still be masked, up to
// the blank before /X. A value that opens with a quote is masked to its closing quote: "x y"
// disappears whole, not just "x". When the quotes surround the entire argument, the closing one
// stays outside the stars.
INSTANTIATE_TEST_SUITE_P(
    Cas, MasquageParametre,
    ::testing::Values(
        CasMasquage{"BlocDeConnexionEtSaCle", " -CONNEXION=QmxvYw== -KWEID=Cle1 /UTIL=DUPONT",
                    " -CONNEXION=**** -KWEID=**** /UTIL=DUPONT"},
        CasMasquage{"BlocSansValeurLaisse", " -CONNEXION /X", " -CONNEXION /X"},
        CasMasquage{"NomVoisinNonSecret", " /CONNEXIONAUTO=1 /KWEIDS=2", " /CONNEXIONAUTO=1 /KWEIDS=2"},
        CasMasquage{"GuillemetOuvertDansLeLogin", " /UUID=abc /LOGIN=A\"B /MDPC=Mot\\de /X=1",
                    " /UUID=**** /LOGIN=A\"B /MDPC=**** /X=1"},
        CasMasquage{"GuillemetsEquilibresAutourDuSecret", " /TITRE=\"a /PASSE=\"x y\" b\" /Z",
                    " /TITRE=\"a /PASSE=**** b\" /Z"},
        CasMasquage{"ValeurQuoteeDansUnArgumentOuvert", " /L=\"x -KWEID=\"k k\"", " /L=\"x -KWEID=****"},
        CasMasquage{"ArgumentEntierementQuote", "\"/MDPC=abc\" /X", "\"/MDPC=****\" /X"}),
    kwetest::NomDuCas());

}  // namespace
