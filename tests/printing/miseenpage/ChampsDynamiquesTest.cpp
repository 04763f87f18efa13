// Dynamic fields: formulas over other fields with their markers, cached result and running kinds,
// system fields, merge fields with their key and write-back, formulas read from the data.
#include "platform/db/Field.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Exception.h"
#include "printing/miseenpage/U_CreationComposants.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// A list of fields built from (code, raw value) pairs and formulas (code, rule).
class Liste {
public:
    TCDyna& Valeur(const QString& code, const QString& valeur)
    {
        auto c = std::make_shared<TCDyna>();
        c->SetCode(code);
        c->SetEnChaine(valeur);
        FListe.Ajoute(c);
        return *c;
    }
    TCCalcul& Formule(const QString& code, const QString& regle, TTypeCalcul type = tcAucun)
    {
        auto c = std::make_shared<TCCalcul>();
        c->SetCode(code);
        c->SetRegle(regle);
        c->TypeCalcul = type;
        c->ListeComposants = &FListe;
        FListe.Ajoute(c);
        return *c;
    }
    TListeComposants FListe;
};

struct CasFormule {
    const char* nom;
    std::vector<std::pair<const char*, const char*>> valeurs;   // code, raw value
    const char* regle;
    const char* attendu;                                           // raw value of the result
};
KWE_CAS_NOMME(CasFormule, nom)

class Formule : public ::testing::TestWithParam<CasFormule> {};
}

TEST_P(Formule, DonneSaValeurOuSonMarqueur)
{
    const CasFormule& cas = GetParam();
    Liste l;
    for (const auto& [code, valeur] : cas.valeurs)
        l.Valeur(QString::fromUtf8(code), QString::fromUtf8(valeur));
    TCCalcul& f = l.Formule(QStringLiteral("R"), QString::fromUtf8(cas.regle));
    f.Evaluer();
    EXPECT_EQ(f.EnChaine(), QString::fromUtf8(cas.attendu));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, Formule,
    ::testing::Values(
        CasFormule{"Somme", {{"A", "2"}, {"B", "3,5"}}, "[A]+[B]", "5,5"},
        CasFormule{"DivisionParZero", {{"A", "1"}, {"B", "0"}}, "[A]/[B]", "#DPZ"},
        CasFormule{"OperandeDPZSePropage", {{"C", "#DPZ"}}, "[C]+1", "#DPZ"},
        CasFormule{"OperandeCALCULDonneCALCUL", {{"C", "#CALCUL"}}, "[C]+1", "#CALCUL"},
        CasFormule{"OperandeVALEURDonneCALCUL", {{"C", "#VALEUR"}}, "[C]+1", "#CALCUL"},
        CasFormule{"OperandeCHAMPDonneCALCUL", {{"C", "#CHAMP"}}, "[C]*2", "#CALCUL"},
        CasFormule{"OperandeVideVautZero", {{"A", ""}}, "[A]+4", "4"},
        CasFormule{"OperandeObligatoireAbsent", {}, "[ABSENT]+1", "#CALCUL"},
        CasFormule{"NomNonCrocheteSansEvenement", {}, "TOTO+1", "#CALCUL"},
        CasFormule{"CodeEnMinusculesTrouve", {{"CA", "7"}}, "[ca]*2", "14"}),
    [](const ::testing::TestParamInfo<CasFormule>& i) { return std::string(i.param.nom); });

TEST(Formule, DivisionParZeroRefuseeCommeNombre)
{
    Liste l;
    l.Valeur(QStringLiteral("B"), QStringLiteral("0"));
    TCCalcul& f = l.Formule(QStringLiteral("R"), QStringLiteral("1/[B]"));
    f.Evaluer();
    ASSERT_EQ(f.EnChaine(), QStringLiteral("#DPZ"));
    try {
        (void)f.EnDecimal();
        FAIL() << "EZeroDivide attendue";
    } catch (const EZeroDivide& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Divisé par zéro !"));
    }
    // A formula over it fails with a division by zero too; one over that shows it again.
    TCCalcul& g = l.Formule(QStringLiteral("S"), QStringLiteral("[R]*2"));
    g.Evaluer();
    EXPECT_EQ(g.EnChaine(), QStringLiteral("#DPZ"));
}

TEST(Formule, RegleEnMajusculesEtOperandeFacultatif)
{
    Liste l;
    TCCalcul& f = l.Formule(QStringLiteral("R"), QStringLiteral("[ca]*2"));
    EXPECT_EQ(f.Regle(), QStringLiteral("[CA]*2"));
    f.SetRegle(QStringLiteral("[ABSENT]+3"));
    f.OperandeObligatoire = false;
    f.Evaluer();
    EXPECT_EQ(f.EnChaine(), QStringLiteral("3"));
    // The default of a formula read from the data.
    EXPECT_FALSE(TCCalculDyna().OperandeObligatoire);
    EXPECT_TRUE(TCCalcul().OperandeObligatoire);
}

TEST(Formule, ResultatGardeAuDixMillieme)
{
    Liste l;
    TCCalcul& f = l.Formule(QStringLiteral("TIERS"), QStringLiteral("1/3"));
    f.Calculer(false);
    EXPECT_EQ(f.ResultatCalcul.Raw(), 3333);
    EXPECT_EQ(f.EnChaine(), QStringLiteral("0,333333"));   // the interpreter keeps 6 decimals
    f.Calculer(false);
    EXPECT_EQ(f.EnChaine(), QStringLiteral("0,3333"));

    // Halves go to the even neighbour: 0,00005 -> 0,0000 and 0,00015 -> 0,0002.
    f.SetRegle(QStringLiteral("0,00005"));
    f.Calculer(true);
    EXPECT_EQ(f.ResultatCalcul.Raw(), 0);
    f.SetRegle(QStringLiteral("0,00015"));
    f.Calculer(true);
    EXPECT_EQ(f.ResultatCalcul.Raw(), 2);
}

TEST(Formule, EvalueeUneFoisJusquAInvalidation)
{
    Liste l;
    int evaluations = 0;
    TCCalcul& f = l.Formule(QStringLiteral("R"), QStringLiteral("[X]"));
    f.OperandeObligatoire = false;
    f.SurRefNonTrouvee = [&](const QString&) { return double(++evaluations); };
    f.SetRegle(QStringLiteral("X+0"));
    f.Calculer(false);
    f.Calculer(false);
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(f.EnChaine(), QStringLiteral("1"));
    f.InvaliderResultat();
    f.Calculer(false);
    EXPECT_EQ(evaluations, 2);
    EXPECT_EQ(f.EnChaine(), QStringLiteral("2"));
    int appels = 0;
    f.SurCalculer = [&](TCChampDynamique* c) {
        EXPECT_EQ(c, &f);
        ++appels;
    };
    f.Calculer(true);
    EXPECT_EQ(appels, 1);
}

TEST(Formule, SommeEtDifferenceCumulees)
{
    Liste l;
    TCCalcul& somme = l.Formule(QStringLiteral("CUMUL"), QStringLiteral("2"), tcSomme);
    somme.SetEnChaine(QStringLiteral("0"));
    for (int i = 0; i < 3; ++i) {
        l.FListe.InvaliderChampsdeCalcul();   // as the engine does before each row
        EXPECT_TRUE(somme.ResultatCalcul.IsEmpty());
        somme.Evaluer();
    }
    EXPECT_EQ(somme.EnChaine(), QStringLiteral("6"));
    // Without invalidation the cached result is shown again, nothing is added.
    somme.Evaluer();
    EXPECT_EQ(somme.EnChaine(), QStringLiteral("6"));

    TCCalcul& difference = l.Formule(QStringLiteral("RESTE"), QStringLiteral("[CUMUL]/4"), tcDifference);
    difference.SetEnChaine(QStringLiteral("10"));
    difference.Evaluer();
    EXPECT_EQ(difference.EnChaine(), QStringLiteral("8,5"));
}

TEST(Formule, OperandeCalculeAvantUsage)
{
    Liste l;
    l.Valeur(QStringLiteral("HT"), QStringLiteral("100"));
    TCCalcul& tva = l.Formule(QStringLiteral("TVA"), QStringLiteral("[HT]*0,2"));
    TCCalcul& ttc = l.Formule(QStringLiteral("TTC"), QStringLiteral("[HT]+[TVA]"));
    ttc.Evaluer();
    EXPECT_EQ(ttc.EnChaine(), QStringLiteral("120"));
    EXPECT_EQ(tva.ResultatCalcul.Raw(), 200000);
}

// A formula that needs itself stops with the marker instead of recursing without end.
TEST(Formule, ReferenceCirculaireDonneCALCUL)
{
    Liste l;
    TCCalcul& seule = l.Formule(QStringLiteral("SEULE"), QStringLiteral("[SEULE]+1"));
    seule.Evaluer();
    EXPECT_EQ(seule.EnChaine(), QStringLiteral("#CALCUL"));
    EXPECT_FALSE(seule.EnCalcul());

    TCCalcul& a = l.Formule(QStringLiteral("A"), QStringLiteral("[B]+1"));
    TCCalcul& b = l.Formule(QStringLiteral("B"), QStringLiteral("[C]+1"));
    TCCalcul& c = l.Formule(QStringLiteral("C"), QStringLiteral("[A]+1"));
    a.Evaluer();
    EXPECT_EQ(a.EnChaine(), QStringLiteral("#CALCUL"));
    EXPECT_EQ(b.EnChaine(), QStringLiteral("#CALCUL"));
    EXPECT_EQ(c.EnChaine(), QStringLiteral("#CALCUL"));
    // Once the cycle is broken the fields compute again.
    c.SetRegle(QStringLiteral("5"));
    a.Calculer(true);
    b.InvaliderResultat();
    c.InvaliderResultat();
    a.Calculer(true);
    EXPECT_EQ(a.EnChaine(), QStringLiteral("7"));
}

TEST(Formule, ListeDeLaBandeParDefaut)
{
    auto bande = std::make_shared<TCBande>();
    auto f = std::make_shared<TCCalcul>();
    auto v = std::make_shared<TCDyna>();
    v->SetCode(QStringLiteral("V"));
    v->SetEnChaine(QStringLiteral("4"));
    bande->ComposantsEnfants().Ajoute(v);
    f->SetRegle(QStringLiteral("[V]*[V]"));
    f->SetBandeMere(bande.get());
    EXPECT_EQ(f->ListeComposants, &bande->ComposantsEnfants());
    f->Evaluer();
    EXPECT_EQ(f->EnChaine(), QStringLiteral("16"));
    bande->ComposantsEnfants().ToutEffacer();
}

// ---------------------------------------------------------------------------------------------
TEST(ChampDynamique, FormatEtMarqueurVALEUR)
{
    TCDyna c;
    EXPECT_EQ(c.Code(), QStringLiteral("AUCUN_CODE"));
    EXPECT_EQ(c.EnChaine(), QStringLiteral("0"));
    c.TypeChamp = tcMonnetaire;
    c.SetEnChaine(QStringLiteral("1234,5"));
    EXPECT_EQ(c.Caption, QStringLiteral("1 234,50"));
    EXPECT_EQ(c.EnChaine(), QStringLiteral("1234,5"));
    EXPECT_DOUBLE_EQ(c.EnDecimal(), 1234.5);
    c.SetEnChaine(QStringLiteral("abc"));
    EXPECT_EQ(c.Caption, QStringLiteral("#VALEUR"));
    EXPECT_THROW((void)c.EnDecimal(), EConvertError);
    c.TypeChamp = tcAlphaNum;
    c.SetEnChaine(QStringLiteral("abc"));
    EXPECT_EQ(c.Caption, QStringLiteral("abc"));
    c.SetEnDecimal(0.1 + 0.2);
    EXPECT_EQ(c.EnChaine(), QStringLiteral("0,3"));
    int evenements = 0;
    c.SurEvaluer = [&](TCChampDynamique* champ) {
        champ->SetEnChaine(QStringLiteral("du moteur"));
        ++evenements;
    };
    c.Evaluer();
    EXPECT_EQ(evenements, 1);
    EXPECT_EQ(c.Caption, QStringLiteral("du moteur"));
}

struct CasPage {
    const char* nom;
    const char* code;
    int avant, locale;
    const char* legende;
};
KWE_CAS_NOMME(CasPage, nom)
class PageSysteme : public ::testing::TestWithParam<CasPage> {};

TEST_P(PageSysteme, NumeroDePage)
{
    const CasPage& cas = GetParam();
    TCSysteme s;
    EXPECT_EQ(s.Code(), QStringLiteral("DATE"));
    s.SetCode(QString::fromUtf8(cas.code));
    s.NbPagesAvant = cas.avant;
    s.NumeroDePageLocal = cas.locale;
    s.Evaluer();
    EXPECT_EQ(s.Caption, QString::fromUtf8(cas.legende));
}

INSTANTIATE_TEST_SUITE_P(Cas, PageSysteme,
                         ::testing::Values(CasPage{"GlobaleApresTroisPages", "PAGE(G)", 3, 2, "5"},
                                           CasPage{"GlobaleSansPage", "PAGE(G)", 0, 0, ""},
                                           CasPage{"LocaleIgnoreLesPagesAvant", "PAGE(L)", 3, 2, "2"},
                                           CasPage{"LocaleNulle", "PAGE(L)", 7, 0, ""},
                                           CasPage{"CodeInconnuInchange", "AUTRE", 3, 2, "[AUTRE]"}),
                         [](const ::testing::TestParamInfo<CasPage>& i) { return std::string(i.param.nom); });

TEST(ChampDynamique, PageGlobaleAuFilDesPages)
{
    // A run printed after 3 pages: its pages 1 to 3 show 4 to 6, formatted by the type.
    TCSysteme s;
    s.SetCode(QStringLiteral("PAGE(G)"));
    s.TypeChamp = tcMonnetaire;
    s.NbPagesAvant = 3;
    QStringList vues;
    for (int page = 1; page <= 3; ++page) {
        s.NumeroDePageLocal = page;
        s.Evaluer();
        vues << s.Caption;
    }
    EXPECT_EQ(vues, (QStringList{QStringLiteral("4,00"), QStringLiteral("5,00"), QStringLiteral("6,00")}));
}

TEST(ChampDynamique, DateEtHeureDuSysteme)
{
    TCSysteme s;
    s.TypeChamp = tcAlphaNum;
    s.Evaluer();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}$")).match(s.Caption).hasMatch()) << s.Caption.toStdString();
    s.SetCode(QStringLiteral("HEURE"));
    s.Evaluer();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(s.Caption).hasMatch()) << s.Caption.toStdString();
}

// ---------------------------------------------------------------------------------------------
namespace {
// MONTANT by CODE: 12 -> 150,5 ; 14 -> 20 ; FORMULE, RESULTAT for the formulas read from data.
std::unique_ptr<TKWEMemTable> Table()
{
    auto t = std::make_unique<TKWEMemTable>();
    t->FieldDefs().Add("CODE", ftString, 10, true);
    t->FieldDefs().Add("MONTANT", ftString, 20);
    t->FieldDefs().Add("FORMULE", ftString, 60);
    t->FieldDefs().Add("RESULTAT", ftString, 60);
    t->IndexDefs().Add("PrimaryKey", "CODE", ixPrimary | ixUnique);
    t->SetIndexName("PrimaryKey");
    t->Open();
    auto ligne = [&](const char* code, const char* montant, const char* formule, const char* resultat) {
        t->Append();
        t->FieldByName("CODE")->SetAsString(QString::fromUtf8(code));
        t->FieldByName("MONTANT")->SetAsString(QString::fromUtf8(montant));
        t->FieldByName("FORMULE")->SetAsString(QString::fromUtf8(formule));
        t->FieldByName("RESULTAT")->SetAsString(QString::fromUtf8(resultat));
        t->Post();
    };
    ligne("12", "150,5", "[MONTANT]*2", "");
    ligne("14", "20", "#champ_destination", "3*[montant]");
    ligne("16", "0", "", "");
    return t;
}
}

TEST(Rubrique, FusionParCleOuLigneCourante)
{
    auto t = Table();
    TCRubrique r;
    r.TypeChamp = tcMonnetaire;
    r.Donnees = t.get();
    r.SetCode(QStringLiteral("MONTANT;12"));
    EXPECT_EQ(r.ChampDeFusion(), QStringLiteral("MONTANT"));
    EXPECT_EQ(r.CleDeFusion(), QStringLiteral("12"));
    r.Evaluer();
    EXPECT_EQ(r.EnChaine(), QStringLiteral("150,5"));
    EXPECT_EQ(r.Caption, QStringLiteral("150,50"));

    ASSERT_TRUE(TrouverCle(*t, QStringLiteral("14")));
    r.SetCleDeFusion(QString());
    EXPECT_EQ(r.Code(), QStringLiteral("MONTANT"));
    r.Fusion();
    EXPECT_EQ(r.EnChaine(), QStringLiteral("20"));

    // A key not found or a column that does not exist: "#CHAMP", the raw value stays.
    r.SetCode(QStringLiteral("MONTANT;99"));
    r.Fusion();
    EXPECT_EQ(r.Caption, QStringLiteral("#CHAMP"));
    EXPECT_EQ(r.EnChaine(), QStringLiteral("20"));
    r.SetCode(QStringLiteral("ABSENTE"));
    r.Fusion();
    EXPECT_EQ(r.Caption, QStringLiteral("#CHAMP"));
    r.Donnees = nullptr;
    r.SetCode(QStringLiteral("MONTANT"));
    r.Fusion();
    EXPECT_EQ(r.Caption, QStringLiteral("#CHAMP"));
}

TEST(Rubrique, EcritureEnRetourEtSaisieAnnulee)
{
    auto t = Table();
    auto bande = std::make_shared<TCBande>();
    TCRubrique r;
    r.SetBandeMere(bande.get());
    r.Donnees = t.get();
    r.SetCode(QStringLiteral("MONTANT;16"));
    r.SetEnChaine(QStringLiteral("42,25"));
    r.MAJDonnees();
    ASSERT_TRUE(TrouverCle(*t, QStringLiteral("16")));
    EXPECT_EQ(t->FieldByName("MONTANT")->AsString(), QStringLiteral("42,25"));
    EXPECT_EQ(t->State(), dsBrowse);

    r.SetCode(QStringLiteral("MONTANT;99"));
    EXPECT_THROW(r.MAJDonnees(), EDatabaseError);

    r.CouleurModif = 0x00FFFF;
    r.SetModifie(true);
    EXPECT_TRUE(bande->Modifie);
    EXPECT_EQ(r.Color, 0x00FFFF);
    r.SetModifie(false);
    EXPECT_EQ(r.Color, 0xBFD3AD);

    r.AnnulerSaisie();
    EXPECT_EQ(r.EnChaine(), QStringLiteral("0"));
    r.SetEnChaine(QStringLiteral("texte"));
    r.AnnulerSaisie();
    EXPECT_EQ(r.EnChaine(), QString());
    EXPECT_FALSE(r.Modifie());
    r.SetBandeMere(nullptr);
}

TEST(CalculDyna, FormuleLueDansLaLigne)
{
    auto t = Table();
    TListeComposants liste;
    auto montant = std::make_shared<TCDyna>();
    montant->SetCode(QStringLiteral("MONTANT"));
    montant->SetEnChaine(QStringLiteral("10"));
    liste.Ajoute(montant);
    TCCalculDyna f;
    f.ListeComposants = &liste;
    f.Donnees = t.get();
    f.ChampDeFusion = QStringLiteral("FORMULE");
    f.SetCode(QStringLiteral("RESULTAT;12"));
    f.Evaluer();
    EXPECT_EQ(f.Regle(), QStringLiteral("[MONTANT]*2"));
    EXPECT_EQ(f.EnChaine(), QStringLiteral("20"));
    f.MAJDonnees();
    ASSERT_TRUE(TrouverCle(*t, QStringLiteral("12")));
    EXPECT_EQ(t->FieldByName("RESULTAT")->AsString(), QStringLiteral("20"));

    // "#champ_destination": the formula is the destination column's text; re-read every time.
    f.SetCleDeFusion(QStringLiteral("14"));
    f.Evaluer();
    EXPECT_EQ(f.Regle(), QStringLiteral("3*[MONTANT]"));
    EXPECT_EQ(f.EnChaine(), QStringLiteral("30"));

    // A formula that cannot be read: emptied, "#CHAMP".
    f.SetCleDeFusion(QStringLiteral("99"));
    f.Evaluer();
    EXPECT_TRUE(f.Regle().isEmpty());
    EXPECT_EQ(f.Caption, QStringLiteral("#CHAMP"));
}
