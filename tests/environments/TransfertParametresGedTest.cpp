// The one-time move of the former document-store settings into the environment sections, run in
// its waiting window (offscreen).
#include "environments/U_TransfertParametresGed.h"

#include "forms/F_Attente.h"
#include "tests/environments/BancEnvironnements.h"

#include <QApplication>
#include <QEvent>
#include <gtest/gtest.h>

// Counts the waiting windows shown while it lives.
class TCompteurFenetresTrfGed : public QObject {
public:
    TCompteurFenetresTrfGed() { qApp->installEventFilter(this); }
    ~TCompteurFenetresTrfGed() override { qApp->removeEventFilter(this); }
    int Affichages = 0;

protected:
    bool eventFilter(QObject* Objet, QEvent* Evenement) override
    {
        // The filter sits on the application, so it sees the events of all its objects and has to
        // sort out the waiting windows itself. A window hidden and shown again counts twice.
        if (Evenement->type() == QEvent::Show && qobject_cast<TFormAttente*>(Objet))
            ++Affichages;
        // False lets the event go on to its receiver: counting doesn't change what the window
        // does.
        return false;
    }
};

// Adds the two registry keys that hold the former values, and tests for them under
// HKEY_CURRENT_USER. The new sections are written and read through the helpers of the base class.
class TransfertParametresGedTest : public BancEnvironnementsTest {
protected:
    static const QString& CleAutresTrfGedTest()
    {
        static const QString c = QStringLiteral("Software\\MERIL-TASKA\\Global\\Autres");
        return c;
    }
    static const QString& CleGedorimTrfGedTest()
    {
        static const QString c = QStringLiteral("Software\\MERIL-TASKA\\Gedorim");
        return c;
    }
    static bool CleExisteTrfGedTest(const QString& Cle)
    {
        TRegistry r(HKEY_CURRENT_USER);
        return r.KeyExists(Cle);
    }
    // False when the key can't be opened as well as when the value is missing, so a false result
    // doesn't prove that the key is still there.
    static bool ValeurCleExisteTrfGedTest(const QString& Cle, const QString& Nom)
    {
        TRegistry r(HKEY_CURRENT_USER);
        return r.OpenKeyReadOnly(Cle) && r.ValueExists(Nom);
    }
};


// Sections Repertoires, Repertoires0 and Repertoires2 exist but not Repertoires1: the gap shows
// that the move goes on past a missing number and doesn't create the section.
TEST_F(TransfertParametresGedTest, LesAnciennesValeursVontDansChaqueSectionExistanteUneSeuleFois)
{
    EcrireSection(QStringLiteral("Repertoires"), {{"Libelle", QStringLiteral("Courant")}});
    EcrireSection(QStringLiteral("Repertoires0"), {{"Libelle", QStringLiteral("Zéro")}});
    EcrireSection(QStringLiteral("Repertoires2"), {{"Libelle", QStringLiteral("Deux")}});
    {
        TRegistry r(HKEY_CURRENT_USER);
        ASSERT_TRUE(r.OpenKey(CleAutresTrfGedTest(), true));
        r.WriteInteger(QStringLiteral("Programme GED"), 2);
        r.WriteString(QStringLiteral("Image de fond"), QStringLiteral("D:\\fond.jpg"));
        // Not a document-store setting: it has to survive in the key that the move leaves in
        // place.
        r.WriteString(QStringLiteral("ColCode"), QStringLiteral("JD"));
        // The leading backslash makes the path start at the root key. Without it, TRegistry would
        // look for the path below the key opened just before.
        ASSERT_TRUE(r.OpenKey(QLatin1Char('\\') + CleGedorimTrfGedTest(), true));
        // This value has no counterpart in the sections: it disappears with its key, as the check
        // on CheminProgramme below shows.
        r.WriteString(QStringLiteral("CheminProgramme"), QStringLiteral("C:\\Gedorim\\DOZIR.EXE"));
        r.WriteString(QStringLiteral("Serveur"), QStringLiteral("srv-ged"));
        r.WriteString(QStringLiteral("Base"), QStringLiteral("base-ged"));
        // Written as a boolean, it's expected as the text "1" under its new name,
        // GedorimForcerCodeCabinet.
        r.WriteBool(QStringLiteral("Forcer code cabinet"), true);
        r.WriteString(QStringLiteral("Autre"), QStringLiteral("reste"));
    }
    // Lives to the end of the test, so its count adds up over both runs: still 1 after the second
    // means that no window was shown again.
    TCompteurFenetresTrfGed fenetres;
    {
        // The block destroys the object before the checks, so they see the registry as a finished
        // run leaves it.
        TTransfertConfigGED transfert;
        transfert.Executer();
    }
    EXPECT_EQ(fenetres.Affichages, 1);
    for (const QString& section : {QStringLiteral("Repertoires"), QStringLiteral("Repertoires0"), QStringLiteral("Repertoires2")}) {
        // "Programme GED" and "Image de fond" keep their names, while "Serveur" and "Base" gain
        // the prefix Gedorim.
        EXPECT_EQ(LireValeur(section, QStringLiteral("Programme GED")), QStringLiteral("2")) << section.toStdString();
        EXPECT_EQ(LireValeur(section, QStringLiteral("Image de fond")), QStringLiteral("D:\\fond.jpg"));
        EXPECT_EQ(LireValeur(section, QStringLiteral("GedorimServeur")), QStringLiteral("srv-ged"));
        EXPECT_EQ(LireValeur(section, QStringLiteral("GedorimBase")), QStringLiteral("base-ged"));
        EXPECT_EQ(LireValeur(section, QStringLiteral("GedorimForcerCodeCabinet")), QStringLiteral("1"));
        EXPECT_FALSE(ValeurExiste(section, QStringLiteral("CheminProgramme")));
    }
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires1")));
    // The former values are gone, the rest of their first key stays, the second key is erased.
    EXPECT_FALSE(ValeurCleExisteTrfGedTest(CleAutresTrfGedTest(), QStringLiteral("Programme GED")));
    EXPECT_FALSE(ValeurCleExisteTrfGedTest(CleAutresTrfGedTest(), QStringLiteral("Image de fond")));
    EXPECT_TRUE(ValeurCleExisteTrfGedTest(CleAutresTrfGedTest(), QStringLiteral("ColCode")));
    EXPECT_FALSE(CleExisteTrfGedTest(CleGedorimTrfGedTest()));

    // Done: a second run returns at once, without its window.
    {
        // Puts the erased key back with another server. A second move would turn "srv-ged" into
        // "nouveau", erase the key and bring the count to 2; the three checks after the run rule
        // out each of these.
        TRegistry r(HKEY_CURRENT_USER);
        ASSERT_TRUE(r.OpenKey(CleGedorimTrfGedTest(), true));
        r.WriteString(QStringLiteral("Serveur"), QStringLiteral("nouveau"));
    }
    TTransfertConfigGED().Executer();
    EXPECT_EQ(fenetres.Affichages, 1);
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires"), QStringLiteral("GedorimServeur")), QStringLiteral("srv-ged"));
    EXPECT_TRUE(CleExisteTrfGedTest(CleGedorimTrfGedTest()));
}

TEST_F(TransfertParametresGedTest, SansAncienneValeurRienNEstEcritEtLaCleGedorimEstEffacee)
{
    EcrireSection(QStringLiteral("Repertoires"), {{"Libelle", QStringLiteral("Courant")}});
    {
        TRegistry r(HKEY_CURRENT_USER);
        // The key holds a subkey and no value to move, so erasing it has to take the whole tree
        // below it.
        ASSERT_TRUE(r.OpenKey(CleGedorimTrfGedTest() + QStringLiteral("\\Sous"), true));
        r.WriteString(QStringLiteral("Divers"), QStringLiteral("x"));
    }
    TCompteurFenetresTrfGed fenetres;
    TTransfertConfigGED().Executer();
    EXPECT_EQ(fenetres.Affichages, 1);
    // Missing old values must leave no trace, not even an empty value, in the section that exists.
    for (const char* nom : {"Programme GED", "Image de fond", "GedorimServeur", "GedorimBase", "GedorimForcerCodeCabinet"})
        EXPECT_FALSE(ValeurExiste(QStringLiteral("Repertoires"), QString::fromUtf8(nom))) << nom;
    EXPECT_FALSE(CleExisteTrfGedTest(CleGedorimTrfGedTest()));
    // Not marked as done: it runs again next time.
    TTransfertConfigGED().Executer();
    // Unlike the first test, where a real move blocked the next run, the window comes up a second
    // time here.
    EXPECT_EQ(fenetres.Affichages, 2);
}
