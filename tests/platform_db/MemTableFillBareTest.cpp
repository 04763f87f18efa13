// Filling a dataset whose steps have nothing to do (FillStepsIdle): when no handler of a record's
// steps is set, no calculated field is there and no data source listens, each record of the fill
// is only initialised, checked and stored, with what the steps would have done beyond their
// handlers run in their stead (FillStepsSkipped). Anything that would run makes the record go
// through every step again. Either way the records stored are the same.
#include "platform/db/DataSource.h"
#include "platform/db/KWEMemTable.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>
#include <functional>

namespace {

// A table whose steps do nothing for a fill beyond their handlers, as the data layer's are while
// loading: it counts the steps run and the records stored without them.
class TTableNue : public TKWEMemTable {
public:
    bool Inactive = true;
    int Etapes = 0;
    int SansEtapes = 0;

protected:
    bool FillStepsIdle() const override { return Inactive; }
    void FillStepsSkipped() override { ++SansEtapes; }
    void DoOnNewRecord() override
    {
        ++Etapes;
        TKWEMemTable::DoOnNewRecord();
    }
    void DoBeforePost() override
    {
        ++Etapes;
        TKWEMemTable::DoBeforePost();
    }
    void DoAfterPost() override
    {
        ++Etapes;
        TKWEMemTable::DoAfterPost();
    }
};

struct TCasNu {
    const char* Nom;
    std::function<void(TTableNue&, TDataSource&)> Preparer;
    bool Nu;   // the records are stored without their steps
};
KWE_CAS_NOMME(TCasNu, Nom)

void Gestionnaire(TDataSetNotifyEvent& e)
{
    e = [](TDataSet&) {};
}

const TCasNu KCasNus[] = {
    {"rien", [](TTableNue&, TDataSource&) {}, true},
    {"avant_insertion", [](TTableNue& t, TDataSource&) { Gestionnaire(t.BeforeInsert); }, false},
    {"apres_insertion", [](TTableNue& t, TDataSource&) { Gestionnaire(t.AfterInsert); }, false},
    {"nouvel_enregistrement", [](TTableNue& t, TDataSource&) { Gestionnaire(t.OnNewRecord); }, false},
    {"avant_deplacement", [](TTableNue& t, TDataSource&) { Gestionnaire(t.BeforeScroll); }, false},
    {"apres_deplacement", [](TTableNue& t, TDataSource&) { Gestionnaire(t.AfterScroll); }, false},
    {"avant_post", [](TTableNue& t, TDataSource&) { Gestionnaire(t.BeforePost); }, false},
    {"apres_post", [](TTableNue& t, TDataSource&) { Gestionnaire(t.AfterPost); }, false},
    {"erreur_de_post", [](TTableNue& t, TDataSource&) { t.OnPostError = [](TDataSet&, EDatabaseError&, TDataAction&) {}; },
     false},
    {"source_a_l_ecoute", [](TTableNue& t, TDataSource& s) { s.SetDataSet(&t); }, false},
    {"source_controles_suspendus",
     [](TTableNue& t, TDataSource& s) {
         s.SetDataSet(&t);
         t.DisableControls();
     },
     true},
    {"etapes_actives", [](TTableNue& t, TDataSource&) { t.Inactive = false; }, false},
};

// ID counter, CODE required, NOM with a default value, QTE; the fill's rows, the second one
// leaving NOM and QTE to the new record's values.
struct TRemplissageNu {
    TTableNue Table;
    TDataSource Source;
    TRemplissageNu(bool Calcule = false)
    {
        Table.AddField("ID", ftAutoInc);
        Table.AddField("CODE", ftString, 4)->SetRequired(true);
        Table.AddField("NOM", ftString, 20)->SetDefaultExpression("'sans nom'");
        Table.AddField("QTE", ftInteger);
        if (Calcule) {
            Table.AddField("DOUBLE", ftInteger, 0, fkCalculated);
            Table.OnCalcFields = [](TDataSet& ds) {
                TField* qte = ds.FieldByName("QTE");
                ds.FieldByName("DOUBLE")->SetAsInteger(qte->IsNull() ? -1 : qte->AsInteger() * 2);
            };
        }
        Table.Open();
    }
    void Remplir()
    {
        Table.RunFill([&] {
            Table.Append();
            Table.FieldByName("CODE")->SetAsString("ABCDEF");
            Table.FieldByName("NOM")->SetAsString("Martin");
            Table.FieldByName("QTE")->SetAsInteger(5);
            Table.Post();
            Table.Append();
            Table.FieldByName("CODE")->SetAsString("B");
            Table.Post();
            Table.Append();
            Table.FieldByName("CODE")->SetAsString("C");
            Table.FieldByName("QTE")->SetAsInteger(7);
            Table.Post();
        });
    }
    // The stored rows, "ID CODE NOM QTE" each, in order.
    QStringList Lignes()
    {
        QStringList lignes;
        for (Table.First(); !Table.Eof(); Table.Next()) {
            QStringList v;
            for (const char* c : {"ID", "CODE", "NOM", "QTE"})
                v << (Table.FieldByName(c)->IsNull() ? QStringLiteral("-") : Table.FieldByName(c)->AsString());
            lignes << v.join(QLatin1Char(' '));
        }
        return lignes;
    }
};

const QStringList KLignesAttendues = {QStringLiteral("0 ABCD Martin 5"), QStringLiteral("1 B sans nom -"),
                                      QStringLiteral("2 C sans nom 7")};

class RemplissageNu : public ::testing::TestWithParam<TCasNu> {};

TEST_P(RemplissageNu, SeulementQuandRienNeDoitTourner)
{
    const TCasNu& c = GetParam();
    TRemplissageNu r;
    c.Preparer(r.Table, r.Source);
    r.Remplir();
    if (r.Table.ControlsDisabled())
        r.Table.EnableControls();
    EXPECT_EQ(r.Table.SansEtapes, c.Nu ? 3 : 0);
    EXPECT_EQ(r.Table.Etapes, c.Nu ? 0 : 9);
    // The cursor is on the last record, as after its Post.
    EXPECT_EQ(r.Table.FieldByName("CODE")->AsString(), QStringLiteral("C"));
    // A record does not keep the values the one before it was given.
    EXPECT_EQ(r.Lignes(), KLignesAttendues);
}

INSTANTIATE_TEST_SUITE_P(Cas, RemplissageNu, ::testing::ValuesIn(KCasNus), kwetest::NomDuCas());

TEST(RemplissageNuCalcule, UnChampCalculeGardeSesEtapes)
{
    TRemplissageNu r(true);
    r.Remplir();
    EXPECT_EQ(r.Table.SansEtapes, 0);
    EXPECT_EQ(r.Table.Etapes, 9);
    EXPECT_EQ(r.Lignes(), KLignesAttendues);
    EXPECT_EQ(r.Table.FieldByName("DOUBLE")->AsInteger(), 14);
}

TEST(RemplissageNuRefus, UnPostRefuseLaisseLaLigneEnInsertionCommePost)
{
    TRemplissageNu r;
    r.Table.BeginFill();
    r.Table.Append();
    r.Table.FieldByName("QTE")->SetAsInteger(5);
    EXPECT_THROW(r.Table.Post(), EDatabaseError);   // CODE is required
    EXPECT_EQ(r.Table.SansEtapes, 1);
    EXPECT_EQ(r.Table.State(), dsInsert);
    EXPECT_EQ(r.Table.FieldByName("QTE")->AsInteger(), 5);
    r.Table.FieldByName("CODE")->SetAsString("A");
    r.Table.Post();
    r.Table.Append();
    r.Table.FieldByName("CODE")->SetAsString("B");
    r.Table.Post();
    r.Table.EndFill();
    EXPECT_EQ(r.Lignes(), (QStringList{QStringLiteral("0 A sans nom 5"), QStringLiteral("1 B sans nom -")}));
    // Outside a fill, a record goes through its steps.
    r.Table.Append();
    r.Table.FieldByName("CODE")->SetAsString("C");
    r.Table.Post();
    EXPECT_EQ(r.Table.Etapes, 3);
    EXPECT_EQ(r.Table.RecordCount(), 3);
}

}   // namespace
