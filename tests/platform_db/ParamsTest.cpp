// What the data layer's datasets build on: statement parameters, loaders run on first read,
// notices of a freed dataset, a structure copied without rows, and the order of texts.
#include "MemTableFixture.h"
#include "platform/db/Params.h"
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

TEST(Parametres, AnalyseHorsLitterauxNomsEtCommentaires)
{
    TParams p;
    const QString texte = p.ParseSQL(QStringLiteral("SELECT ':X', [a:b], `c:d` FROM T -- :Y\n"
                                                    "WHERE A = :CODE AND B = :code2 AND C = :CODE /* :Z */ AND D::E"),
                                     true);
    EXPECT_EQ(texte, QStringLiteral("SELECT ':X', [a:b], `c:d` FROM T -- :Y\nWHERE A = ? AND B = ? AND C = ? /* :Z */ AND D:E"));
    ASSERT_EQ(p.Count(), 2);
    EXPECT_EQ(p[0].Name(), QStringLiteral("CODE"));
    EXPECT_EQ(p[1].Name(), QStringLiteral("code2"));
    EXPECT_EQ(&p.ParamByName(QStringLiteral("Code")), &p[0]);
    EXPECT_THROW(p.ParamByName(QStringLiteral("ABSENT")), EDatabaseError);
}

// A date literal's time is no parameter; a "#" that opens none leaves the next name a parameter.
TEST(Parametres, LitteralDateAvecHeure)
{
    TParams p;
    EXPECT_EQ(p.ParseSQL(QStringLiteral("UPDATE T SET D = #2024-01-05 10:30:00#, E = #1/5/2024 10:30 AM# WHERE A = :A"), true),
              QStringLiteral("UPDATE T SET D = #2024-01-05 10:30:00#, E = #1/5/2024 10:30 AM# WHERE A = ?"));
    EXPECT_EQ(TParams::NomsParametres(QStringLiteral("SELECT A # B FROM T WHERE C = :C AND D = #10:30#")),
              QStringList{QStringLiteral("C")});
    ASSERT_EQ(p.Count(), 1);
    EXPECT_EQ(p[0].Name(), QStringLiteral("A"));
}

TEST(Parametres, TypesValeursEtOctets)
{
    TParams p;
    TParam& a = p.CreateParam(ftUnknown, QStringLiteral("A"));
    a.SetAsCurrency(Currency::FromRaw(12345));
    EXPECT_EQ(a.DataType(), ftCurrency);
    TParam& b = p.CreateParam(ftVarBytes, QStringLiteral("B"));
    EXPECT_TRUE(b.IsNull());
    b.SetAsBytes(QByteArray("\x00\x01'", 3));
    EXPECT_EQ(b.AsBytes().size(), 3);
    EXPECT_FALSE(b.IsNull());
    TParams copie;
    copie.CreateParam(ftUnknown, QStringLiteral("b"));
    copie.AssignValues(p);
    EXPECT_EQ(copie[0].DataType(), ftVarBytes);
    EXPECT_EQ(copie[0].AsBytes(), b.AsBytes());
    EXPECT_EQ(FieldTypeFromName(QStringLiteral("VarBytes")), ftVarBytes);
}

// A table whose rows arrive on first read.
class TTableDifferee : public TKWEMemTable {
public:
    int Chargements = 0;
    void Differer()
    {
        SetDeferredLoad([this] {
            ++Chargements;
            for (const Salarie& s : KSalaries)
                AjouterSalarie(*this, s);
            First();
        });
    }
};

TEST(ChargementDiffere, LancePremiereLectureUneSeuleFois)
{
    TTableDifferee t;
    DefinirSalaries(t);
    t.Open();
    t.Differer();
    EXPECT_EQ(t.Chargements, 0);
    const TTableDifferee& lecture = t;
    EXPECT_EQ(lecture.RecordCount(), 5);
    EXPECT_FALSE(lecture.Eof());
    EXPECT_EQ(t.FieldByName("SAL_CODE")->AsString(), QStringLiteral("S001"));
    EXPECT_EQ(t.Chargements, 1);
    t.Differer();
    t.Close();   // dropped at close
    t.Open();
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.Chargements, 1);
}

TEST(Liberation, PrevenusAvantLaLiberation)
{
    auto t = CreerSalaries();
    QString vu;
    int compte = 0;
    t->AddFreeNotification([&](TDataSet& ds) { vu = ds.Name() + QString::number(ds.FieldCount()); });
    const int id = t->AddFreeNotification([&](TDataSet&) { ++compte; });
    t->RemoveFreeNotification(id);
    t.reset();
    EXPECT_EQ(vu, QStringLiteral("Salaries8"));
    EXPECT_EQ(compte, 0);
}

TEST(CopieStructure, SansLesLignesAvecIndex)
{
    auto source = CreerSalaries();
    source->AddIndex(QStringLiteral("PrimaryKey"), QStringLiteral("SAL_CODE"), ixPrimary | ixUnique);
    source->SetIndexName(QStringLiteral("PrimaryKey"));
    source->FieldByName("SAL_NOM")->SetDisplayLabel(QStringLiteral("Nom"));
    TKWEMemTable copie;
    copie.CreateTableAs(*source, mtcpoProperties | mtcpoFieldIndex);
    EXPECT_TRUE(copie.Active());
    EXPECT_EQ(copie.RecordCount(), 0);
    EXPECT_EQ(copie.FieldCount(), 8);
    EXPECT_EQ(copie.FieldByName("SAL_NOM")->DisplayLabel(), QStringLiteral("Nom"));
    EXPECT_EQ(copie.IndexName(), QStringLiteral("PrimaryKey"));
    copie.Append();
    copie.FieldByName("SAL_CODE")->SetAsString(QStringLiteral("S001"));
    copie.Post();
    copie.Append();
    copie.FieldByName("SAL_CODE")->SetAsString(QStringLiteral("S001"));
    EXPECT_THROW(copie.Post(), EKWEMemTableDupKey);
    EXPECT_EQ(source->RecordCount(), 5);
}

TEST(OrdreDesTextes, CollationFrancaise)
{
    auto t = CreerSalaries();
    t->Append();
    t->FieldByName("SAL_CODE")->SetAsString(QStringLiteral("S006"));
    t->FieldByName("SAL_NOM")->SetAsString(QStringLiteral("Émile"));
    t->Post();
    t->Append();
    t->FieldByName("SAL_CODE")->SetAsString(QStringLiteral("S007"));
    t->FieldByName("SAL_NOM")->SetAsString(QStringLiteral("Zola"));
    t->Post();
    t->SetIndexFieldNames(QStringLiteral("SAL_NOM"));
    // The accented name sorts with the E, not after Z; lower case before upper case.
    EXPECT_EQ(Codes(*t), QStringLiteral("S005,S001,S003,S002,S006,S004,S007"));
    t->SetIndexFieldNames(QStringLiteral("SAL_NOM:C"));
    EXPECT_EQ(Codes(*t), QStringLiteral("S005,S001,S003,S002,S006,S004,S007"));
    EXPECT_TRUE(t->FindKey({Variant(QStringLiteral("DUPUIS"))}));
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S003"));
    EXPECT_LT(CompareTexts(u"e", u"É", false), 0);
    EXPECT_LT(CompareTexts(u"É", u"f", false), 0);
    EXPECT_EQ(CompareTexts(u"é", u"É", true), 0);
    EXPECT_NE(CompareTexts(u"e", u"é", true), 0);
}

}   // namespace
