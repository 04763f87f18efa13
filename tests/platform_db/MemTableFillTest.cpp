// Filling the in-memory table (BeginFill / EndFill): the records a loader appends and posts go
// through the bulk load, yet each one still runs every step of Append and Post (handlers,
// default values, field conversions and validation, calculated fields, required fields), the
// cursor ends where the last Post would have left it and the data sources hear of the change once.
#include "platform/db/DataSource.h"
#include "platform/db/KWEMemTable.h"
#include <gtest/gtest.h>
#include <map>

namespace {

struct TRemplissageMemTable {
    TKWEMemTable Table;
    TDataSource Source;
    std::map<std::string, int> Appels;
    int ChangementsDEtat = 0;
    int ChangementsDeDonnees = 0;   // record or rows changed (not a single field)

    TRemplissageMemTable()
    {
        Table.AddField("ID", ftAutoInc);
        Table.AddField("CODE", ftString, 4)->SetRequired(true);
        Table.AddField("NOM", ftString, 20)->SetDefaultExpression("'sans nom'");
        Table.AddField("QTE", ftInteger);
        Table.AddField("DOUBLE", ftInteger, 0, fkCalculated);
        Table.Open();
        const auto compter = [this](const char* Nom) { return [this, Nom](TDataSet&) { ++Appels[Nom]; }; };
        Table.BeforeInsert = compter("BeforeInsert");
        Table.AfterInsert = compter("AfterInsert");
        Table.OnNewRecord = compter("OnNewRecord");
        Table.BeforePost = compter("BeforePost");
        Table.AfterPost = compter("AfterPost");
        Table.BeforeScroll = compter("BeforeScroll");
        Table.AfterScroll = compter("AfterScroll");
        Table.OnCalcFields = [this](TDataSet& ds) {
            ++Appels["OnCalcFields"];
            TField* qte = ds.FieldByName("QTE");
            ds.FieldByName("DOUBLE")->SetAsInteger(qte->IsNull() ? -1 : qte->AsInteger() * 2);
        };
        Table.FieldByName("CODE")->OnValidate = [this](TField&) { ++Appels["OnValidate"]; };
        Table.FieldByName("QTE")->OnChange = [this](TField&) { ++Appels["OnChange"]; };
        Source.SetDataSet(&Table);
        Source.OnStateChange = [this](TDataSource&) { ++ChangementsDEtat; };
        Source.OnDataChange = [this](TDataSource&, TField* f) { ChangementsDeDonnees += f ? 0 : 1; };
    }
    void Ajouter(const QString& Code, int Qte)
    {
        Table.Append();
        Table.FieldByName("CODE")->SetAsString(Code);
        Table.FieldByName("QTE")->SetAsInteger(Qte);
        Table.Post();
    }
};

TEST(MemTableRemplissage, ChaqueLignePasseParToutesLesEtapesEtLesSourcesSontAviseesUneFois)
{
    TRemplissageMemTable r;
    r.Table.BeginFill();
    r.Ajouter("ABCDEF", 1);
    r.Ajouter("B", 2);
    r.Ajouter("C", 3);
    const int etatsPendant = r.ChangementsDEtat;
    const int donneesPendant = r.ChangementsDeDonnees;
    r.Table.EndFill();

    for (const char* etape : {"BeforeInsert", "AfterInsert", "OnNewRecord", "BeforePost", "AfterPost", "BeforeScroll",
                              "AfterScroll", "OnValidate", "OnChange"})
        EXPECT_EQ(r.Appels[etape], 3) << etape;
    EXPECT_GE(r.Appels["OnCalcFields"], 3);
    EXPECT_EQ(etatsPendant, 0);
    EXPECT_EQ(donneesPendant, 0);
    EXPECT_EQ(r.ChangementsDeDonnees, 1);

    ASSERT_EQ(r.Table.RecordCount(), 3);
    // The cursor is on the last record posted, as after its Post; its calculated field follows it.
    EXPECT_EQ(r.Table.FieldByName("CODE")->AsString(), QStringLiteral("C"));
    EXPECT_EQ(r.Table.FieldByName("DOUBLE")->AsInteger(), 6);
    r.Table.First();
    // The text was cut to the field's size by its conversion; the default value and the counter
    // were given as to any new record.
    EXPECT_EQ(r.Table.FieldByName("CODE")->AsString(), QStringLiteral("ABCD"));
    EXPECT_EQ(r.Table.FieldByName("NOM")->AsString(), QStringLiteral("sans nom"));
    EXPECT_EQ(r.Table.FieldByName("ID")->AsInteger(), 0);   // the counter starts at AutoIncMinValue
    EXPECT_EQ(r.Table.FieldByName("DOUBLE")->AsInteger(), 2);
    r.Table.Last();
    EXPECT_EQ(r.Table.FieldByName("ID")->AsInteger(), 2);
}

TEST(MemTableRemplissage, UnPostRefuseLaisseLaLigneEnInsertionCommePost)
{
    TRemplissageMemTable r;
    r.Ajouter("A", 1);
    r.Table.BeginFill();
    r.Table.Append();
    r.Table.FieldByName("QTE")->SetAsInteger(5);
    EXPECT_THROW(r.Table.Post(), EDatabaseError);   // CODE is required
    EXPECT_EQ(r.Table.State(), dsInsert);
    EXPECT_EQ(r.Table.FieldByName("QTE")->AsInteger(), 5);
    r.Table.Cancel();
    EXPECT_EQ(r.Table.State(), dsBrowse);
    r.Ajouter("B", 2);
    r.Table.EndFill();
    ASSERT_EQ(r.Table.RecordCount(), 2);
    EXPECT_EQ(r.Table.FieldByName("CODE")->AsString(), QStringLiteral("B"));
    // Outside a fill, Append and Post are as they were.
    r.Ajouter("C", 3);
    EXPECT_EQ(r.Table.RecordCount(), 3);
    EXPECT_EQ(r.Table.FieldByName("CODE")->AsString(), QStringLiteral("C"));
}

TEST(MemTableRemplissage, SansRepositionnementLeCurseurResteOuIlEtait)
{
    TRemplissageMemTable r;
    r.Ajouter("A", 1);
    r.Ajouter("B", 2);
    r.Table.First();
    r.Table.SetAutoReposition(false);
    r.Table.RunFill([&] {
        r.Ajouter("C", 3);
        r.Ajouter("D", 4);
    });
    EXPECT_EQ(r.Table.RecordCount(), 4);
    EXPECT_EQ(r.Table.FieldByName("CODE")->AsString(), QStringLiteral("A"));
}

TEST(MemTableRemplissage, UnRemplissageSansLigneNAvisePersonne)
{
    TRemplissageMemTable r;
    r.Ajouter("A", 1);
    const int donnees = r.ChangementsDeDonnees;
    const int calculs = r.Appels["OnCalcFields"];
    r.Table.RunFill([] {});
    EXPECT_EQ(r.ChangementsDeDonnees, donnees);
    EXPECT_EQ(r.Appels["OnCalcFields"], calculs);
    EXPECT_EQ(r.Table.RecordCount(), 1);
}

}   // namespace
