// A table and a connection of the data layer belong to the thread that made them: another
// thread that opens, binds, searches, edits or refreshes the table, or opens a transaction block
// or touches the cache of the connection, is refused with the operation named, and the objects
// stay as they were for their own thread. A thread's own query on the connection, and objects
// handed to a thread whole (Adopter), are that thread's to use. Checked in the tests' build.
#include "data/noyau/U_KWEFilProprietaire.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "data/noyau/U_TransactionBase.h"
#include "platform/rtl/Exception.h"
#include "tests/data/BaseDeclaree.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace reglestest;

namespace {

struct TCasFil {
    const char* Nom;
    bool TableOuverte;      // the table opened by its thread before
    bool Adopter;           // the table and the connection handed to the other thread first
    const char* Operation;  // the operation the refusal names; null: nothing refused
    std::function<void(TKWEDataBase& Base, TKWETable& Table)> Usage;   // on the other thread
};
KWE_CAS_NOMME(TCasFil, Nom)

class FilProprietaire : public ::testing::TestWithParam<TCasFil> {
protected:
    void SetUp() override
    {
        if (!TKWEFilProprietaire::ControleActif())
            GTEST_SKIP() << "the thread checks are built in the tests' build only (KWE_CONTROLE_FILS)";
        Base = CreerBaseFichier(Dossier.path(), QStringLiteral("FILS.MDB"), QStringLiteral("DB_FILS"),
                                {{QStringLiteral("COMPTE"), QStringLiteral("CODE"), QStringLiteral("CODE:T LIB:T")}});
        Executer(*Base, QStringLiteral("INSERT INTO COMPTE (CODE, LIB) VALUES (\"401\", \"Fournisseurs\")"));
        Table.SetDataBase(Base.get());
        Table.SetTableName(QStringLiteral("COMPTE"));
        Table.SetModeChargement(mcComplet);
    }
    // Usage run on a thread of its own; the message of what it raised (empty: nothing).
    QString SurUnAutreThread(const std::function<void()>& Usage)
    {
        QString message = QStringLiteral("<rien>");
        std::thread([&] {
            try {
                Usage();
                message.clear();
            } catch (const Exception& e) {
                message = e.ClassName() + QStringLiteral(" : ") + e.Message();
            } catch (const std::exception& e) {
                message = QString::fromUtf8(e.what());
            }
        }).join();
        return message;
    }
    QTemporaryDir Dossier;
    std::unique_ptr<TKWEDataBase> Base;
    TKWETable Table;
};

TEST_P(FilProprietaire, UsageDUnAutreThreadRefuseSansRienChanger)
{
    const TCasFil& c = GetParam();
    if (c.TableOuverte)
        Table.Open();
    const QString message = SurUnAutreThread([&] {
        if (c.Adopter) {
            Base->Adopter();
            Table.Adopter();
        }
        c.Usage(*Base, Table);
        if (c.Adopter) {
            // Handed back to the test's thread, which checks them below.
            Table.Close();
        }
    });
    if (c.Adopter) {
        Base->Adopter();
        Table.Adopter();
    }
    if (!c.Operation) {
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    } else {
        EXPECT_TRUE(message.startsWith(QStringLiteral("TKWEDALException : "))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral(" : %1 appelé par le thread ").arg(QLatin1String(c.Operation))))
            << message.toStdString();
        EXPECT_EQ(Table.DataBase(), Base.get());
        EXPECT_EQ(Table.Active(), c.TableOuverte);
        EXPECT_EQ(Table.State(), c.TableOuverte ? dsBrowse : dsInactive);
    }
    // The test's thread goes on with both.
    if (!Table.Active())
        Table.Open();
    Table.Refresh();
    ASSERT_TRUE(Table.FindKey({Variant(QStringLiteral("401"))}));
    EXPECT_EQ(Table.FieldByName(QStringLiteral("LIB"))->AsString(), QStringLiteral("Fournisseurs"));
    TTransactionBase transaction(*Base);
    Executer(*Base, QStringLiteral("UPDATE COMPTE SET LIB = \"Tiers\""));
    transaction.Valider();
    EXPECT_EQ(Lire(*Base, QStringLiteral("SELECT LIB FROM COMPTE")), QStringList{QStringLiteral("Tiers")});
}

INSTANTIATE_TEST_SUITE_P(
    Cas, FilProprietaire,
    ::testing::Values(
        TCasFil{"TableOuverte", false, false, "Open", [](TKWEDataBase&, TKWETable& t) { t.Open(); }},
        TCasFil{"TableReliee", true, false, "SetDataBase",
                [](TKWEDataBase&, TKWETable& t) { t.SetDataBase(nullptr); }},
        TCasFil{"TableRafraichie", true, false, "Refresh", [](TKWEDataBase&, TKWETable& t) { t.Refresh(); }},
        TCasFil{"RechercheParCle", true, false, "FindKey",
                [](TKWEDataBase&, TKWETable& t) { t.FindKey({Variant(QStringLiteral("401"))}); }},
        TCasFil{"LigneModifiee", true, false, "Edit", [](TKWEDataBase&, TKWETable& t) { t.Edit(); }},
        TCasFil{"LigneAjoutee", true, false, "Insert", [](TKWEDataBase&, TKWETable& t) { t.Append(); }},
        TCasFil{"LigneSupprimee", true, false, "Delete", [](TKWEDataBase&, TKWETable& t) { t.Delete(); }},
        TCasFil{"BlocTransactionnel", true, false, "DebutBlocTransactionnel",
                [](TKWEDataBase& b, TKWETable&) { b.DebutBlocTransactionnel(false); }},
        TCasFil{"CacheDeLaBase", true, false, "SupprimerTableIndexEnCache",
                [](TKWEDataBase& b, TKWETable&) { b.SupprimerTableIndexEnCache(QStringLiteral("COMPTE")); }},
        TCasFil{"ConnexionFermee", true, false, "Close", [](TKWEDataBase& b, TKWETable&) { b.Close(); }},
        // A query of the thread's own reads through the connection.
        TCasFil{"RequeteDuThread", true, false, nullptr,
                [](TKWEDataBase& b, TKWETable&) {
                    if (Lire(b, QStringLiteral("SELECT LIB FROM COMPTE")) != QStringList{QStringLiteral("Fournisseurs")})
                        throw std::runtime_error("lecture du thread");
                }},
        // Handed over whole, they are the thread's: it writes through them.
        TCasFil{"TableEtConnexionRemises", true, true, nullptr,
                [](TKWEDataBase& b, TKWETable& t) {
                    b.DebutBlocTransactionnel(false);
                    t.Refresh();
                    t.Edit();
                    t.FieldByName(QStringLiteral("LIB"))->SetAsString(QStringLiteral("Remise"));
                    t.Post();
                    b.FinBlocTransactionnel();
                    t.Edit();
                    t.FieldByName(QStringLiteral("LIB"))->SetAsString(QStringLiteral("Fournisseurs"));
                    t.Post();
                }}),
    kwetest::NomDuCas());

}   // namespace
