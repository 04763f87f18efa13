// Pagination of band states (extra unit after coloured bands by destination, page breaks asked
// by a break band, child bands, stamps on every page) and page-background states (one page per
// row, one page, comment states).
#include "tests/printing/EtatsListing.h"
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace etatslisting;

namespace {

// Components of every page file, counted by kind, and the merge values in file order.
struct TPages {
    // One entry per page file, in page order, while Valeurs runs on across pages without a mark
    // where one page ends and the next begins.
    std::vector<int> XLabels;
    QStringList Valeurs;
};

// Reads the files Base + ".cde1" up to ".cde" + Pages, the names under which the page-file
// destination leaves its pages. Pages is the count the caller expects or got from the engine; the
// function does not look for further files.
TPages LirePages(const QString& Base, int Pages)
{
    TPages r;
    for (int i = 1; i <= Pages; ++i) {
        TEnregHeader h;
        TListeBandes bandes;
        TListeComposants composants;
        ChargerFichierCDE(Base + QStringLiteral(".cde") + QString::number(i), h, bandes, composants);
        int x = 0;
        for (int j = 1; j <= composants.NbComposants(); ++j) {
            // The comparison adds 0 or 1. A stamp comes back as a teXLabel component, so this
            // counts the stamps of the page. Plain texts such as "suite" or "Fiche" are not
            // TCRubrique objects, which is why they are absent from the expected Valeurs.
            x += composants.LComposant(j)->GetTypeEnreg() == teXLabel;
            if (auto* c = dynamic_cast<TCRubrique*>(composants.LComposant(j)))
                r.Valeurs << c->Caption;
        }
        r.XLabels.push_back(x);
        // The lists are emptied by hand at the end of each turn. The captions must have been
        // copied into the result before this, since they are read through the components held by
        // the lists.
        bandes.DetruireComposants();
        composants.DetruireComposants();
    }
    return r;
}

// Holds a temporary folder for layouts and output, removed with the fixture, and the run counter
// that keeps the outputs of several prints in one test apart.
class Pagination : public ::testing::Test {
protected:
    QString Etat(const TEtatDecrit& e, const QString& nom = QStringLiteral("ETAT.cde"))
    {
        const QString f = Dossier.filePath(nom);
        e.Ecrire(f);
        return f;
    }
    // Runs the engine step by step instead of through Executer, so that a test can load the layout
    // itself and change it before printing. The data set and destination are set first, then the
    // layout is loaded if needed, the data source prepared and the print made. The result is the
    // number of pages really printed.
    int Imprimer(TImpressionCDE& Moteur, TDataSet& Donnees, TDestinationImpression Destination)
    {
        Moteur.SetDonnees(&Donnees);
        Moteur.DestImp = Destination;
        // The counter goes up before use, so the first run writes SORTIE1, the second SORTIE2. The
        // name stays in the engine, where the tests read it back to find the page files of the
        // latest run.
        Moteur.FichierDestination = Dossier.filePath(QStringLiteral("SORTIE") + QString::number(++FNumero));
        // An engine that is already loaded keeps its layout, along with whatever the test has
        // added to it or taken out of it.
        if (!Moteur.EtatCharge())
            Moteur.Charger();
        Moteur.InitialiserSourceDeDonnees();
        Moteur.Imprimer();
        return Moteur.NbPagesReel();
    }
    QTemporaryDir Dossier;
    int FNumero = 0;
};

TEST_F(Pagination, BandeColoreeUneUniteDePlusSurPapierEtApercuSeulement)
{
    // 40 + 72 rows of 14 + 30 fill the page exactly; one unit more per coloured row does not fit.
    TEtatDecrit e;
    // The page holds 40 + 72 x 14 + 30 = 1078 units. With one more unit per coloured row the rows
    // take 72 x 15 = 1080, giving 1150 in total, so the last rows move to a second page. The
    // colour 0xEEEEEE on the detail band is what brings in the extra unit; header and footer are
    // white.
    e.Bandes = {{tbHautDePage, QStringLiteral("H"), 40, {}, clBlanc, {}},
                {tbDetail, QStringLiteral("D"), 14, {}, 0xEEEEEE, {QStringLiteral("=V")}},
                {tbBasDePage, QStringLiteral("P"), 30, {}, clBlanc, {}}};
    const QString f = Etat(e);
    TKWEMemTable t;
    RemplirTable(t, {QStringLiteral("V")}, 72, [](int l, int) { return QString::number(l); });
    struct Cas {
        const char* nom;
        TDestinationImpression destination;
        int pages;
    };
    // A new engine is made for each destination, so no page count or loaded state passes from one
    // case to the next; the layout file and the table are shared.
    for (const Cas& c : {Cas{"aperçu", diPrevu, 2}, Cas{"EMF", diEMF, 2}, Cas{"vignette", diNeant, 2},
                         Cas{"PDF", diPDF, 1}, Cas{"fichiers de pages", diFichiers, 1}}) {
        TImpressionCDE moteur(true);
        moteur.SetFichierSource(f);
        EXPECT_EQ(Imprimer(moteur, t, c.destination), c.pages) << c.nom;
    }
}

TEST_F(Pagination, RuptureNouvellePageEnfantsEtTampons)
{
    TEtatDecrit e;
    // The last value of D1, true, is its request for a new page. ENFANT stands directly after
    // DETAIL and is expected to print after each detail row.
    e.Bandes = {{tbHautDePage, QStringLiteral("H"), 40, {}, clBlanc, {}},
                {tbDebutRupture, QStringLiteral("D1"), 20, QStringLiteral("F1"), clBlanc, {QStringLiteral("=F1")}, true},
                {tbDetail, QStringLiteral("DETAIL"), 15, {}, clBlanc, {QStringLiteral("=V")}},
                {tbEnfant, QStringLiteral("ENFANT"), 10, {}, clBlanc, {QStringLiteral("suite")}},
                {tbFinRupture, QStringLiteral("F1"), 15, {}, clBlanc, {}},
                {tbBasDePage, QStringLiteral("P"), 30, {}, clBlanc, {}}};
    TImpressionCDE moteur;
    moteur.SetFichierSource(Etat(e));
    moteur.Charger();
    // The test keeps its own shared pointer because the stamp is looked up and later removed by
    // its address.
    auto tampon = std::make_shared<TCTampon>();
    tampon->Caption = QStringLiteral("COPIE");
    tampon->SetBounds(300, 500, 100, 40);
    // The stamp joins a layout that is already loaded, hence the explicit Charger above; Imprimer
    // then finds the state loaded and does not load it again.
    moteur.AffilierTampon(tampon, false);
    EXPECT_GT(moteur.Composants.RechercherComposant(tampon.get()), 0);

    TKWEMemTable t;
    RemplirTable(t, {QStringLiteral("V")}, 3, [](int l, int c) {
        // Columns 0 to 2 of the callback are the break columns F1 to F3, and column 3 is the first
        // one named in the list. Rows 0 and 1 form group A with v1 and v2, row 2 forms group B
        // with v3.
        if (c == 0)
            return QString::fromLatin1(l < 2 ? "A" : "B");
        return c == 3 ? QStringLiteral("v%1").arg(l + 1) : QStringLiteral("x");
    });
    QStringList trace;
    // Bands of type tbComplementaire are recorded as "filler" whatever their name, so the expected
    // trace shows where the engine pads the page.
    moteur.SurImprimerBande = [&](TCBande& b) { trace << (b.TypeBande() == tbComplementaire ? QStringLiteral("filler") : b.Nom); };
    const int pages = Imprimer(moteur, t, diFichiers);
    // The first group does not open a page; the second does.
    EXPECT_EQ(pages, 2);
    // Group A gives two rows, each with its child band, then its end band F1, and a filler leads
    // to the footer P. Another filler comes between that footer and the header of page 2, where
    // group B follows with its single row.
    EXPECT_EQ(trace, (QStringList{"H", "D1", "DETAIL", "ENFANT", "DETAIL", "ENFANT", "F1",
                                  "filler", "P", "filler", "H", "D1", "DETAIL", "ENFANT", "F1", "filler", "P"}));
    const TPages lu = LirePages(moteur.FichierDestination, pages);
    EXPECT_EQ(lu.XLabels, (std::vector<int>{1, 1})) << "one stamp on every page";
    EXPECT_EQ(lu.Valeurs, (QStringList{"A", "v1", "v2", "B", "v3"}));

    // Taken out again, the stamp prints no more.
    moteur.RetirerComposant(tampon.get());
    // The removal has to come first: after reset() the pointer is null and could no longer tell
    // the engine which component to take out.
    tampon.reset();
    Imprimer(moteur, t, diFichiers);
    EXPECT_EQ(LirePages(moteur.FichierDestination, 2).XLabels, (std::vector<int>{0, 0}));
}

TEST_F(Pagination, EtatsFondDePage)
{
    TEtatDecrit e;
    // The single band takes the full 1078 units, the page height worked out in the coloured-band
    // test.
    e.Bandes = {{tbFDP, QStringLiteral("PAGE"), 1078, {}, clBlanc, {QStringLiteral("Fiche"), QStringLiteral("=V")}}};
    TKWEMemTable t;
    RemplirTable(t, {QStringLiteral("V")}, 3, [](int l, int c) { return c == 3 ? QStringLiteral("v%1").arg(l + 1) : QString(); });

    // One page per row.
    e.Header._TypeAcces = taNormal;
    TImpressionCDE parLigne;
    // The access type is part of the header written to the layout file, so it is set before Etat()
    // writes, and each variant gets a file name of its own.
    parLigne.SetFichierSource(Etat(e, QStringLiteral("NORMAL.cde")));
    parLigne.Charger();
    EXPECT_TRUE(parLigne.FDP());
    // A fatal check, because the next line opens three page files by number.
    ASSERT_EQ(Imprimer(parLigne, t, diFichiers), 3);
    EXPECT_EQ(LirePages(parLigne.FichierDestination, 3).Valeurs, (QStringList{"v1", "v2", "v3"}));

    // One page on the current row.
    e.Header._TypeAcces = taEnreg;
    TImpressionCDE unePage;
    unePage.SetFichierSource(Etat(e, QStringLiteral("ENREG.cde")));
    // The table has just been used by the three-page run and is not repositioned here, yet the
    // page must show the first row, v1.
    EXPECT_EQ(Imprimer(unePage, t, diFichiers), 1);
    EXPECT_EQ(LirePages(unePage.FichierDestination, 1).Valeurs, (QStringList{"v1"}));

    // A comment state needs a comment zone.
    e.Header._TypeAcces = taCommentaire;
    TImpressionCDE commentaire;
    commentaire.SetFichierSource(Etat(e, QStringLiteral("CMT.cde")));
    try {
        // This call covers loading, preparing the data and printing; the test does not say which
        // step raises the error. FAIL() ends the test if none does.
        Imprimer(commentaire, t, diFichiers);
        FAIL();
    } catch (const EMoteurImpression& x) {
        EXPECT_EQ(x.CodeErreur(), ceErreurFormatCommentaires);
        EXPECT_EQ(x.Message(), QStringLiteral("Erreur le fichier doit comporter une zone de commentaires !"));
    }
}

// Switches the amount type of a live field between its forms with and without centimes. The other
// traits of the type must survive: the accounting form without zeros gains its centimes and stays
// accounting and without zeros.
TEST(TypeChampsVivants, CentimesDesMontants)
{
    struct Cas {
        const char* nom;
        TTypeChamp origine;
        TTypeChampsVivants mode;
        TTypeChamp attendu;
    };
    const Cas cas[] = {
        {"avec centimes", tcMonnetaireSansCts, tcvCts, tcMonnetaire},
        {"avec centimes, comptable", tcMonnetaireSansZeroEtCtsCpt, tcvCts, tcMonnetaireSansZeroCpt},
        {"sans centimes", tcMonnetaire, tcvSansCts, tcMonnetaireSansCts},
        {"autre type inchangé", tcAlphaNum, tcvCts, tcAlphaNum},
        {"retour à l'origine", tcMonnetaireSansCts, tcvOrigine, tcMonnetaireSansCts},
    };
    for (const Cas& c : cas) {
        TImpressionCDE moteur;
        auto champ = std::make_shared<TCRubrique>();
        // TypeChamp is the type in use and TypeChampOrg the one to go back to, so both start from
        // the original type.
        champ->TypeChamp = champ->TypeChampOrg = c.origine;
        moteur.ComposantsVivants().Ajoute(champ);
        // For tcvOrigine the field is first moved away from its type, so that there is something
        // to undo: tcMonnetaireSansCts becomes tcMonnetaire, then returns. In the other cases the
        // same mode is applied twice, which must give the same result as once.
        moteur.SetTypeChampsVivants(c.mode == tcvOrigine ? tcvCts : c.mode);
        moteur.SetTypeChampsVivants(c.mode);
        EXPECT_EQ(champ->TypeChamp, c.attendu) << c.nom;
    }
}

}   // namespace

namespace {
TEST_F(Pagination, TotauxCumulesEtNumerosDePage)
{
    // A running sum in each end band: it prints the total of its group's rows, then starts again.
    TEtatDecrit e;
    e.Bandes = {{tbHautDePage, QStringLiteral("H"), 40, {}, clBlanc, {QStringLiteral("#PAGE(G)")}},
                {tbDebutRupture, QStringLiteral("D1"), 20, QStringLiteral("F1"), clBlanc, {QStringLiteral("=F1")}},
                {tbDetail, QStringLiteral("DETAIL"), 15, {}, clBlanc, {QStringLiteral("=MONTANT")}},
                {tbFinRupture, QStringLiteral("F1"), 15, {}, clBlanc, {QStringLiteral("+TOTAL:[MONTANT]")}},
                {tbBasDePage, QStringLiteral("P"), 30, {}, clBlanc, {}}};
    TImpressionCDE moteur;
    moteur.SetFichierSource(Etat(e));
    // Four pages are taken as printed before this state, so its first page carries the number 5.
    moteur.NbPagesAvant = 4;
    TKWEMemTable t;
    RemplirTable(t, {QStringLiteral("MONTANT")}, 5, [](int l, int c) {
        if (c == 0)
            return QString::fromLatin1(l < 3 ? "A" : "B");
        return c == 3 ? QString::number(10 * (l + 1)) : QString();
    });
    // The bands take 40 + 2 x 20 + 5 x 15 + 2 x 15 + 30 = 215 units, well within one page. The
    // check is fatal because what follows reads page file 1 alone.
    ASSERT_EQ(Imprimer(moteur, t, diFichiers), 1);
    TEnregHeader h;
    TListeBandes bandes;
    TListeComposants composants;
    ChargerFichierCDE(moteur.FichierDestination + QStringLiteral(".cde1"), h, bandes, composants);
    QStringList totaux, pages;
    for (int j = 1; j <= composants.NbComposants(); ++j) {
        // The two kinds are told apart by record type: the running sum reads back as teCalcul, the
        // page number as teSysteme. Other components give a null pointer or another type and are
        // passed over.
        auto* c = dynamic_cast<TCChampDynamique*>(composants.LComposant(j));
        if (c && c->GetTypeEnreg() == teCalcul)
            totaux << c->EnChaine();
        if (c && c->GetTypeEnreg() == teSysteme)
            pages << c->EnChaine();
    }
    bandes.DetruireComposants();
    composants.DetruireComposants();
    EXPECT_EQ(totaux, (QStringList{"60", "90"}));   // 10 + 20 + 30, then 40 + 50
    EXPECT_EQ(pages, (QStringList{"5"}));           // the pages before this state count
}
}   // namespace
