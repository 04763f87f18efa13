// The registry of listing reports: lookup by class name without letter case, parameters after
// "|", classes created for one use, the error for an unknown class, one owner for every object,
// and the engine's side (integration object kept, page list and title).
#include "platform/report/Rapport.h"
#include "printing/miseenpage/U_CreationComposants_IntegrationQR.h"
#include "tests/fixtures/TestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Exercises the registry with small fake reports that count their own destruction and preparation.
// A name such as "*Class|parameter" is resolved to an object already listed or to one made by a
// registered factory, and its Param is filled before Preparer builds the report from it. Preparer,
// Executer and Liberer are then called in that order, by the test itself or through
// TEtatIntegrationQR::Charger. The list is shared between tests, so the fixture empties it before
// and after each one.
class TIQRBalance : public TIntegrationQR {
public:
    // With integrer true the base constructor lists the object at once; with false it stays out
    // until Ajouter is called.
    explicit TIQRBalance(bool integrer) : TIntegrationQR(QStringLiteral("Balance générale"), integrer) {}
    ~TIQRBalance() override { ++Detruits; }
    // Counts destructions since the program started, so tests compare it before and after instead
    // of expecting a fixed value.
    static inline int Detruits = 0;
    QString ClassName() const override { return QStringLiteral("TIQRBalance"); }
    TRapport* QuickRep() override { return &FRapport; }
    void Preparer() override
    {
        // Reads Param, which must therefore be set before this call. Each call also adds another
        // detail band to the same report.
        FRapport.Titre = QStringLiteral("Balance ") + Param;
        FRapport.AjouterBande(TTypeBandeRapport::Detail);
        AdopterFiche(std::make_unique<QWidget>());
        ++Preparations;
    }
    int Preparations = 0;

private:
    TRapport FRapport;
};

// A class with no report and an empty label, enough for tests of lookup and creation; nothing here
// may use its QuickRep, which is null.
class TIQRGrandLivre : public TIntegrationQR {
public:
    TIQRGrandLivre() : TIntegrationQR(QString(), false) {}
    QString ClassName() const override { return QStringLiteral("TIQRGrandLivre"); }
    TRapport* QuickRep() override { return nullptr; }
    void Preparer() override {}
};

class RegistreIntegrationQR : public ::testing::Test {
protected:
    void SetUp() override
    {
        ListeIntegrationQR().Vider();
        // Handed to the list, which frees it.
        auto balance = std::make_unique<TIQRBalance>(true);
        // Taken before the move, which leaves balance null. The pointer does not own the object
        // and is valid until the list is emptied.
        FBalance = balance.get();
        ListeIntegrationQR().Ajouter(std::move(balance));
    }
    void TearDown() override { ListeIntegrationQR().Vider(); }
    TIQRBalance* FBalance = nullptr;
};

struct CasNom {
    const char* nom;
    const char* etat;
    const char* param;
};

TEST_F(RegistreIntegrationQR, ObjetEnregistreTrouveSansCasseAvecSonParametre)
{
    // Only the first "|" separates name from parameter: "*tiqrbalance|Exercice N|1" gives
    // "Exercice N|1".
    const CasNom cas[] = {
        {"nom exact avec paramètre", "*TIQRBalance|2026", "2026"},
        {"casse différente, même objet", "*tiqrbalance|Exercice N|1", "Exercice N|1"},
        {"sans barre : paramètre vide", "*TIQRBALANCE", ""},
    };
    for (const auto& c : cas) {
        TResolutionIQR r = ResoudreIntegrationQR(QString::fromUtf8(c.etat));
        EXPECT_EQ(r.Objet, FBalance) << c.nom;
        // Cree stays null because the object belongs to the list, and the result must not free it.
        EXPECT_EQ(r.Cree, nullptr) << c.nom;
        // The three cases share one object, so the last also shows that a missing parameter clears
        // the one left by the case before.
        EXPECT_EQ(r.Objet->Param, QString::fromUtf8(c.param)) << c.nom;
    }
    EXPECT_EQ(ListeIntegrationQR().LibelleIQR(QStringLiteral("tiqrBALANCE")), QStringLiteral("Balance générale"));
    // An unknown name gives an empty label without an error, whereas an index past the end throws.
    EXPECT_EQ(ListeIntegrationQR().LibelleIQR(QStringLiteral("Inconnue")), QString());
    EXPECT_EQ(ListeIntegrationQR().LIQR(0), FBalance);
    EXPECT_THROW(ListeIntegrationQR().LIQR(1), EListError);
}

TEST_F(RegistreIntegrationQR, PreparerExecuterLiberer)
{
    TResolutionIQR r = ResoudreIntegrationQR(QStringLiteral("*TIQRBalance|2026"));
    r.Objet->Preparer();
    r.Objet->Executer();
    // Points to a member of the integration object, so it is usable only while that object lives.
    TRapport* rapport = r.Objet->QuickRep();
    EXPECT_EQ(rapport->Titre, QStringLiteral("Balance 2026"));
    EXPECT_EQ(rapport->Pages().NombrePages(), 1);
    r.Objet->Liberer();
}

TEST_F(RegistreIntegrationQR, ClasseEnregistreeCreeePourUnUsage)
{
    // Registers a factory, not an object: nothing is built until the name is resolved.
    TListeIntegrationQR::EnregistrerClasse(QStringLiteral("TIQRGrandLivre"),
                                           [] { return std::make_unique<TIQRGrandLivre>(); });
    TResolutionIQR r = ResoudreIntegrationQR(QStringLiteral("*tiqrgrandlivre|401"));
    // Cree owns the new object and Objet points to the same one, so it is destroyed with r at the
    // end of the test.
    ASSERT_NE(r.Cree, nullptr);
    EXPECT_EQ(r.Objet, r.Cree.get());
    EXPECT_EQ(r.Objet->Param, QStringLiteral("401"));
    EXPECT_EQ(r.Objet->Libelle(), QString());
    EXPECT_EQ(ListeIntegrationQR().Count(), 1);   // not registered
}

TEST_F(RegistreIntegrationQR, ClasseInconnue)
{
    try {
        ResoudreIntegrationQR(QStringLiteral("*TAbsente|x"));
        ADD_FAILURE() << "classe trouvée";
    } catch (const EClassNotFound& e) {
        // The name is quoted as it was typed, without the "*" and without the parameter.
        EXPECT_EQ(e.Message(), QStringLiteral("TImpressionCDE.IQR : Classe non trouvée \"TAbsente\" !"));
    }
}

TEST_F(RegistreIntegrationQR, UnSeulProprietaireParObjet)
{
    // The fixture's object, listed by its constructor and handed to the list: listed once.
    EXPECT_EQ(ListeIntegrationQR().Count(), 1);

    struct Cas {
        const char* nom;
        std::function<void()> vie;   // creates, checks while alive, ends the object's life
    };
    // Each function must end the life of its object before returning, as the destruction count and
    // the list are checked straight afterwards. Index 1 follows the fixture's object at index 0.
    const Cas cas[] = {
        {"objet local inscrit par son constructeur",
         [] {
             TIQRBalance local(true);
             EXPECT_EQ(ListeIntegrationQR().LIQR(1), &local);
         }},
        {"objet tenu par un unique_ptr de son créateur",
         [] {
             auto tenu = std::make_unique<TIQRBalance>(true);
             EXPECT_EQ(ListeIntegrationQR().LIQR(1), tenu.get());
             tenu.reset();
         }},
    };
    for (const Cas& c : cas) {
        const int detruits = TIQRBalance::Detruits;
        c.vie();
        // Freed once, by its owner, and gone from the list.
        EXPECT_EQ(TIQRBalance::Detruits - detruits, 1) << c.nom;
        EXPECT_EQ(ListeIntegrationQR().Count(), 1) << c.nom;
        // Both objects have the same class name, so this shows that the right entry was removed.
        EXPECT_EQ(ListeIntegrationQR().TrouverIQR(QStringLiteral("TIQRBalance")), FBalance) << c.nom;
    }

    // Objects the list owns are freed once, when it is emptied.
    ListeIntegrationQR().Ajouter(std::make_unique<TIQRBalance>(false));
    // Built with false, the second object is listed by Ajouter alone. Vider then frees it together
    // with the fixture's, hence 2, and FBalance must not be used after that.
    EXPECT_EQ(ListeIntegrationQR().Count(), 2);
    const int detruits = TIQRBalance::Detruits;
    ListeIntegrationQR().Vider();
    EXPECT_EQ(TIQRBalance::Detruits - detruits, 2);
    EXPECT_EQ(ListeIntegrationQR().Count(), 0);
}

// A report of one page per line, in landscape, whose Preparer counts its calls and may fail.
class TIQRJournal : public TIntegrationQR {
public:
    TIQRJournal() : TIntegrationQR(QString(), false)
    {
        FRapport.Paysage = true;
        // Without lines the report makes no page at all, which the empty case at the end relies
        // on.
        FRapport.ImprimerSiVide = false;
        auto* b = FRapport.AjouterBande(TTypeBandeRapport::Chaines);
        // Tall enough for a landscape page to hold a single line, so three lines make three pages.
        b->Hauteur = 150;
        b->Ajouter<TEtiquetteRapport>()->Source = TEtiquetteRapport::TSource::LigneChaines;
    }
    ~TIQRJournal() override { ++Detruits; }
    static inline int Detruits = 0;
    QString ClassName() const override { return QStringLiteral("TIQRJournal"); }
    TRapport* QuickRep() override { return &FRapport; }
    void Preparer() override
    {
        // Adopted before the possible failure, so that there is a form to free when the exception
        // is thrown.
        AdopterFiche(std::make_unique<QWidget>());
        ++Preparations;
        if (Param == QStringLiteral("échec"))
            throw Exception(QStringLiteral("journal indisponible"));
        FRapport.Titre = QStringLiteral("Journal ") + Param;
        // Replaces the lines of the band added by the constructor, so preparing twice does not
        // double them. Empty parts are dropped: an empty parameter gives no line.
        FRapport.Bandes()[0]->Lignes = Param.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    void Liberer() override
    {
        // The base class frees the forms first; the call is counted once that has succeeded.
        TIntegrationQR::Liberer();
        ++Liberations;
    }
    int Preparations = 0;
    int Liberations = 0;

private:
    TRapport FRapport;
};

TEST_F(RegistreIntegrationQR, LeMoteurGardeSonObjetEtSaListeDePages)
{
    TListeIntegrationQR::EnregistrerClasse(QStringLiteral("TIQRJournal"), [] { return std::make_unique<TIQRJournal>(); });
    const int detruits = TIQRJournal::Detruits;
    {
        // The inner block destroys the engine's state before the destruction count is read.
        TEtatIntegrationQR etat;
        EXPECT_EQ(etat.PageList(), nullptr);
        etat.Charger(QStringLiteral("*TIQRJournal|achats,ventes,banque"));
        // The cast gives null if the object is of another class, which the next check catches.
        auto* journal = dynamic_cast<TIQRJournal*>(etat.IQR(QString()));
        ASSERT_NE(journal, nullptr);
        ASSERT_NE(etat.PageList(), nullptr);
        EXPECT_EQ(etat.PageList()->ReportTitle, QStringLiteral("Journal achats,ventes,banque"));
        EXPECT_EQ(etat.PageList()->PageCount(), 3);
        EXPECT_EQ(etat.PageList()->Pages().Mise.orientation(), QPageLayout::Landscape);
        EXPECT_TRUE(etat.Paysage());
        EXPECT_FALSE(etat.EtatVide());
        // Charger has already called Liberer itself, and the object outlives that call.
        EXPECT_EQ(journal->Liberations, 1);

        // A later load keeps the object and the parameter of the first name, and starts its
        // page list again (the pages are never there twice).
        etat.Charger(QStringLiteral("*TIQRJournal|paie"));
        // "*Autre" names no registered class, yet nothing is thrown: once an object is held, the
        // name is ignored.
        EXPECT_EQ(etat.IQR(QStringLiteral("*Autre")), journal);
        EXPECT_EQ(journal->Param, QStringLiteral("achats,ventes,banque"));
        // The same object was prepared a second time with its first parameter, which gives 3 pages
        // again, not 1 for "paie" nor 6 in total.
        EXPECT_EQ(journal->Preparations, 2);
        EXPECT_EQ(etat.PageList()->PageCount(), 3);
        EXPECT_EQ(ListeIntegrationQR().Count(), 1);   // not listed
    }
    EXPECT_EQ(TIQRJournal::Detruits - detruits, 1);   // the engine's own object, freed with it

    TEtatIntegrationQR echec;
    EXPECT_THROW(echec.Charger(QStringLiteral("*TIQRJournal|échec")), Exception);
    // The forms of the report are freed all the same.
    EXPECT_EQ(dynamic_cast<TIQRJournal*>(echec.IQR(QString()))->Liberations, 1);

    TEtatIntegrationQR vide;
    vide.Charger(QStringLiteral("*TIQRJournal"));
    // No "|" means an empty parameter, hence no lines. The page list exists all the same, with 0
    // pages.
    EXPECT_TRUE(vide.EtatVide());
    EXPECT_EQ(vide.PageList()->PageCount(), 0);
}

}  // namespace
