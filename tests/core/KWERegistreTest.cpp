// Registry access: one-call reads and writes, typed values and their conversions, TRegistre.
#include "core/U_KWERegistre.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Points both registry roots at files in a temporary folder, so the tests never touch real
// settings. Google Test builds a new fixture object for each test, so each one starts with an
// empty registry.
class KWERegistreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so nothing is written to a
        // path that does not exist.
        ASSERT_TRUE(FDossier.isValid());
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("u")).toLocal8Bit());
        qputenv("KWE_REGISTRE_MACHINE", FDossier.filePath(QStringLiteral("m")).toLocal8Bit());
    }
    QTemporaryDir FDossier;
};

TEST_F(KWERegistreTest, LireOfAMissingKeyIsEmptyAndCreatesNothing)
{
    EXPECT_EQ(KWERegistre::Lire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\Global"),
                                QStringLiteral("Tracer")),
              QString());
    // Reading must not create the hive file as a side effect; only the Ecrire call below may do
    // so.
    EXPECT_FALSE(QFile::exists(Win::FichierRuche(HKEY_CURRENT_USER)));
    KWERegistre::Ecrire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\Global"),
                        QStringLiteral("Tracer"), QStringLiteral("1"));
    // Key paths and value names are found whatever their case, unlike the names in a TRegistre
    // list, which the next test compares exactly.
    EXPECT_EQ(KWERegistre::Lire(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\meril-taska\\global"),
                                QStringLiteral("TRACER")),
              QStringLiteral("1"));
}

TEST_F(KWERegistreTest, ChampAddsDefaultsAndEnregistrerWritesTypedValues)
{
    TRegistre r;
    EXPECT_EQ(r.Chemin(), QStringLiteral("Software\\MERIL-TASKA"));
    r.SetChemin(QStringLiteral("Software\\MERIL-TASKA\\Impression"));
    // Champ returns the value of that name and adds it with the given default if the list has
    // none. The type of the default decides the type of the new value.
    EXPECT_EQ(r.Champ(QStringLiteral("Copies"), 1).AsInteger(), 1);
    r.Champ(QStringLiteral("Actif"), true);
    // In C++ a bare literal converts to bool more readily than to QString. Reading "PDF" back
    // below therefore also shows that the text form of Champ was chosen.
    r.Champ(QStringLiteral("Imprimante"), "PDF");
    EXPECT_TRUE(r.Existe(QStringLiteral("Copies")));
    EXPECT_FALSE(r.Existe(QStringLiteral("copies")));   // the list compares names exactly
    // An existing value is returned whatever the default's type.
    EXPECT_EQ(r.Champ(QStringLiteral("Copies"), QStringLiteral("9")).AsString(), QStringLiteral("1"));
    r.Enregistrer();

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("Software\\MERIL-TASKA\\Impression")));
    EXPECT_EQ(reg.GetDataType(QStringLiteral("Copies")), rdInteger);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Copies")), 1);
    // A boolean is stored as an integer, 1 for true, so its type does not survive in the registry.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Actif")), 1);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Imprimante")), QStringLiteral("PDF"));

    TRegistre relu;
    relu.SetChemin(QStringLiteral("Software\\MERIL-TASKA\\Impression"));
    relu.Charger();
    ASSERT_EQ(relu.Count(), 3);
    TValReg& actif = relu.Champ(QStringLiteral("Actif"), false);
    // After reloading, Actif is an integer value; callers should go through AsBoolean and not
    // count on the class they first stored. The default false passed above has no effect, since
    // the value exists.
    EXPECT_NE(dynamic_cast<TValRegInteger*>(&actif), nullptr);
    EXPECT_TRUE(actif.AsBoolean());
}

TEST_F(KWERegistreTest, ChargerSkipsBinaryValuesAndReplacesTheList)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\MERIL-TASKA\\K"), true));
    reg.WriteBinaryData(QStringLiteral("Bin"), QByteArray("\x01", 1));
    reg.WriteString(QStringLiteral("S"), QStringLiteral("x"));
    TRegistre r;
    r.SetChemin(QStringLiteral("Software\\MERIL-TASKA\\K"));
    // Added only in memory. Charger must drop it, leaving S alone in the list once the binary
    // value is skipped.
    r.Champ(QStringLiteral("Ancien"), 3);
    r.Charger();
    ASSERT_EQ(r.Count(), 1);
    EXPECT_EQ(r.Valeur(0).Nom(), QStringLiteral("S"));
}

TEST_F(KWERegistreTest, ChargerReportsAKeyThatCannotBeOpened)
{
    // A file where the hive folder should be: nothing can be created.
    qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("fichier")).toLocal8Bit());
    kwetest::WriteFile(FDossier.filePath(QStringLiteral("fichier")), "x");
    TRegistre r;
    try {
        r.Charger();
        // Reached only if Charger did not throw. Without it, a missing exception would let the
        // test pass unnoticed.
        FAIL() << "no exception";
    } catch (const EGestionRegistre& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Imposible d'ouvrir le registre \"Software\\MERIL-TASKA\" !"));
    }
}

struct CasConversion {
    const char* Nom;
    // A factory and not a ready-made object: the vector below is filled from an initializer list,
    // which copies its elements, and a unique_ptr cannot be copied.
    std::function<std::unique_ptr<TValReg>()> Creer;
    QString AsString;
    bool AsBoolean;
};

// Text is true for "vrai", "true" and "1", whatever the case of the letters as "True" shows; "Oui"
// is false. Booleans read as text give TRUE or FALSE, not the French words.
TEST(KWERegistreConversions, TableOfTheTypedValues)
{
    const std::vector<CasConversion> cas = {
        {"texte vrai en minuscules", [] { return std::make_unique<TValRegString>("v", "vrai"); }, "vrai", true},
        {"Oui n'est pas vrai", [] { return std::make_unique<TValRegString>("v", "Oui"); }, "Oui", false},
        {"texte 1", [] { return std::make_unique<TValRegString>("v", "1"); }, "1", true},
        {"texte true", [] { return std::make_unique<TValRegString>("v", "True"); }, "True", true},
        {"entier 1", [] { return std::make_unique<TValRegInteger>("v", 1); }, "1", true},
        {"entier 0", [] { return std::make_unique<TValRegInteger>("v", 0); }, "0", false},
        {"booléen vrai", [] { return std::make_unique<TValRegBoolean>("v", true); }, "TRUE", true},
        {"booléen faux", [] { return std::make_unique<TValRegBoolean>("v", false); }, "FALSE", false},
    };
    for (const CasConversion& c : cas) {
        // Adds the name of the case to any failure message, since all the cases share the same two
        // checks.
        SCOPED_TRACE(c.Nom);
        const auto v = c.Creer();
        EXPECT_EQ(v->AsString(), c.AsString);
        EXPECT_EQ(v->AsBoolean(), c.AsBoolean);
    }
}

TEST(KWERegistreConversions, WritersAndErrors)
{
    TValRegInteger i(QStringLiteral("Copies"), 4);
    i.SetAsString(QStringLiteral("abc"));   // left unchanged, silently
    EXPECT_EQ(i.AsInteger(), 4);
    i.SetAsString(QStringLiteral("12"));
    EXPECT_EQ(i.AsInteger(), 12);
    i.SetAsBoolean(true);
    EXPECT_EQ(i.AsInteger(), 1);

    TValRegString s(QStringLiteral("Nom"), QStringLiteral("abc"));
    try {
        (void)s.AsInteger();
        FAIL() << "no exception";
    } catch (const EGestionRegistre& e) {
        // Reading text as an integer throws and names the value, whereas SetAsString on an integer
        // value ignores bad text. The two directions do not report errors alike.
        EXPECT_EQ(e.Message(), QStringLiteral("La clé de registre \"Nom\" n'est pas une valeur entière correcte !"));
    }
    s.SetAsBoolean(false);
    EXPECT_EQ(s.AsString(), QStringLiteral("FALSE"));
    s.SetAsInteger(-7);
    EXPECT_EQ(s.AsInteger(), -7);

    TValRegBoolean b(QStringLiteral("B"), false);
    b.SetAsString(QStringLiteral("VRAI"));
    EXPECT_TRUE(b.AsBoolean());
    // Unrecognised text does not leave a boolean unchanged as it does an integer: the value was
    // true and becomes false.
    b.SetAsString(QStringLiteral("oui"));
    EXPECT_FALSE(b.AsBoolean());
    b.SetAsInteger(5);
    // The 5 is reduced to true, which reads back as 1: a boolean value does not keep the number it
    // was given.
    EXPECT_EQ(b.AsInteger(), 1);
}

}  // namespace
