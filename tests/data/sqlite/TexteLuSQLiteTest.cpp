// Texts read by the SQLite engine's fill: each stored text reaches its field as the engine's
// general rule for a server's text (TKWEDAL::AttribuerTexteChamp) gives it, trailing blanks and
// their exemptions included, whether the result is read row by row or read ahead.
#include "tests/data/BaseSQLite.h"
#include <QByteArray>

namespace {

struct CasTexteLuSQLite {
    std::string Nom;
    QByteArray Octets;   // the text as stored, UTF-8 octets
    int Taille = 20;     // declared size of the text column
    bool IgnorerSurLeDataSet = false;
    bool IgnorerSurLeChamp = false;
};
KWE_CAS_NOMME(CasTexteLuSQLite, Nom)

class TexteLuSQLite : public sqlitetest::BaseSQLite, public ::testing::WithParamInterface<CasTexteLuSQLite> {
protected:
    void SetUp() override
    {
        BaseSQLite::SetUp();
        const CasTexteLuSQLite& cas = GetParam();
        Executer(QStringLiteral("CREATE TABLE T (ID LONG, A TEXT(%1))").arg(cas.Taille));
        // The octets go in as they are, through a connection of the test's own.
        sqlite3* b = nullptr;
        ASSERT_EQ(sqlite3_open(Chemin.toUtf8().constData(), &b), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(b, "INSERT INTO T (ID, A) VALUES (1, ?)", -1, &s, nullptr), SQLITE_OK);
        sqlite3_bind_text(s, 1, cas.Octets.constData(), int(cas.Octets.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
        sqlite3_close(b);
    }
    std::unique_ptr<TKWEQuery> Ouvrir(const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(Base.get(), Sql, false);
        q->IgnorerTrimRight = GetParam().IgnorerSurLeDataSet;
        if (GetParam().IgnorerSurLeChamp)
            q->ListeChampsIgnorerTrimRight().Add(QStringLiteral("A"));
        q->Open();
        return q;
    }
    // The field A as the general rule fills it from the stored text, in an empty result of the
    // same statement with the same exemptions.
    void VerifierCommeLaRegle(const QString& Sql)
    {
        auto lu = Ouvrir(Sql);
        ASSERT_EQ(lu->RecordCount(), 1);
        auto attendu = Ouvrir(Sql + QStringLiteral(" AND 0"));
        ASSERT_EQ(attendu->RecordCount(), 0);
        attendu->Append();
        TField* a = attendu->FieldByName(QStringLiteral("A"));
        Moteur->AttribuerTexteChamp(*a, QString::fromUtf8(GetParam().Octets));
        TField* l = lu->FieldByName(QStringLiteral("A"));
        EXPECT_EQ(l->DataType(), a->DataType());
        EXPECT_EQ(l->IsNull(), a->IsNull());
        EXPECT_TRUE(l->GetData() == a->GetData())
            << "lu \"" << l->AsString().toStdString() << "\", attendu \"" << a->AsString().toStdString() << "\"";
        attendu->Cancel();
    }
};

TEST_P(TexteLuSQLite, LigneParLigneCommeLaRegleGenerale)
{
    VerifierCommeLaRegle(QStringLiteral("SELECT ID, A FROM T WHERE ID = 1"));
}

// An expression column without a declared type makes the engine read the rows ahead.
TEST_P(TexteLuSQLite, LuEnAvanceCommeLaRegleGenerale)
{
    VerifierCommeLaRegle(QStringLiteral("SELECT ID, A, ID + 0 AS E FROM T WHERE ID = 1"));
}

std::vector<CasTexteLuSQLite> TextesLusSQLite()
{
    return {
        {"BlancsFinaux", "ABC   "},
        {"UnSeulBlanc", " "},
        {"DeuxBlancs", "  "},
        {"Vide", ""},
        {"BlancsInterieursGardes", "A  B "},
        {"TabulationEtFinsDeLigne", "A\t\r\n"},
        {"NulFinal", QByteArray("A\0", 2)},
        {"AccentsPuisBlancs", "\xC3\xA9t\xC3\xA9  "},
        {"EspaceInsecableFinalGarde", "A\xC2\xA0"},
        {"OctetIncompletPuisBlanc", "A\xC3 "},
        {"ChampDUnCaractere", "X", 1},
        {"BlancDansUnChampDUnCaractere", " ", 1},
        {"ExempteParLeDataSet", "ABC  ", 20, true},
        {"ExempteParSonNom", "ABC  ", 20, false, true},
    };
}

INSTANTIATE_TEST_SUITE_P(MoteurSQLite, TexteLuSQLite, ::testing::ValuesIn(TextesLusSQLite()), sqlitetest::NomDuCas());

}   // namespace
