// The report engine on band states: loading (break pairs, filler band, live lists), the query it
// builds from the header and the scope and runs on a SQLite base, the order in which nested
// breaks print, a hidden band skipped once, and how failures reach the caller.
#include "tests/printing/EtatsListing.h"
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "data/sql/U_KWEValSQL.h"
#include "tests/data/BaseSQLite.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <future>
#include <gtest/gtest.h>

using namespace etatslisting;

namespace {

// The order matches the four strings of a RemplirLignes row: the three break fields first, then
// the value that tells the detail rows apart.
const std::vector<QString> kColonnes = {QStringLiteral("=F1"), QStringLiteral("=F2"), QStringLiteral("=F3"),
                                        QStringLiteral("=V")};

// Rows (F1, F2, F3, V) in break order.
void RemplirLignes(TKWEMemTable& Table, const std::vector<std::array<const char*, 4>>& Lignes)
{
    // The callback is asked for cells by row and column, where columns 0 to 2 are the break fields
    // and column 3 is V. An empty Lignes gives a table with no rows, which the empty-data test
    // relies on.
    RemplirTable(Table, {QStringLiteral("V")}, int(Lignes.size()),
                 [&](int l, int c) { return QString::fromUtf8(Lignes[size_t(l)][size_t(c)]); });
}

// The merge fields of every page file, page after page, in file order.
QStringList ValeursPages(const QString& Base, int Pages)
{
    QStringList valeurs;
    // Page files are numbered from 1, as in PAGE.cde1 and PAGE.cde2, and so are the components in
    // the list below.
    for (int i = 1; i <= Pages; ++i) {
        TEnregHeader h;
        TListeBandes bandes;
        TListeComposants composants;
        ChargerFichierCDE(Base + QStringLiteral(".cde") + QString::number(i), h, bandes, composants);
        for (int j = 1; j <= composants.NbComposants(); ++j)
            if (auto* r = dynamic_cast<TCRubrique*>(composants.LComposant(j)))
                valeurs << r->Caption;
        // The captions have been copied into valeurs by now, so the components can go. Both lists
        // are local to one page and must be emptied explicitly before the next one is read.
        bandes.DetruireComposants();
        composants.DetruireComposants();
    }
    return valeurs;
}

// Each test gets its own fixture and so its own folder, which lets the tests reuse names such as
// ETAT.cde and PAGE without meeting each other's files.
class ImpressionCDE : public ::testing::Test {
protected:
    // Writes the described state to the folder and returns the path for SetFichierSource. A test
    // that needs a second state passes another name so that the two files do not collide.
    QString Etat(const TEtatDecrit& e, const QString& nom = QStringLiteral("ETAT.cde"))
    {
        const QString f = Dossier.filePath(nom);
        e.Ecrire(f);
        return f;
    }
    // QTemporaryDir deletes the folder with the fixture, so page files must be read back before
    // the test ends.
    QTemporaryDir Dossier;
};

TEST_F(ImpressionCDE, ChargementAppaireLesRupturesEtCreeLaBandeComplementaire)
{
    TImpressionCDE moteur;
    int apres = 0;
    // The callback is set before Charger, since it counts the loads: one here, and still one after
    // Executer further down.
    moteur.SurApresChargement = [&](TImpressionCDE&) { ++apres; };
    moteur.SetFichierSource(Etat(EtatTroisNiveaux(kColonnes)));
    moteur.Charger();
    EXPECT_EQ(apres, 1);
    EXPECT_FALSE(moteur.FDP());
    QStringList paires;
    for (int i = 1; i <= moteur.ListeRuptures().NbComposants(); ++i)
        paires << moteur.ListeRuptures().Bande(i)->Nom;
    // The upper start pairs with the lower end: breaks nest.
    EXPECT_EQ(paires, (QStringList{"D1", "F1", "D2", "F2", "D3", "F3"}));
    const TCBande* filler = moteur.BandeComplementaire();
    ASSERT_NE(filler, nullptr);
    EXPECT_EQ(filler->TypeBande(), tbComplementaire);
    // The filler starts with the full usable width and no height. 748 by 1078 is the page without
    // its margins, the same figures the PDF printer tests add 2 x 23 to.
    EXPECT_EQ(filler->Width, 748);
    EXPECT_EQ(filler->Height, 0);
    EXPECT_EQ(moteur.ComposantsVivants().NbComposants(), 3 + 4);   // F1, F2, F3 in the breaks, 4 columns
    EXPECT_EQ(moteur.HauteurPageOrg(), 1078);

    // Executer on a loaded state does not load it again.
    TKWEMemTable t;
    RemplirLignes(t, {{"A", "x", "1", "v1"}});
    moteur.SetDonnees(&t);
    moteur.DestImp = diFichiers;
    moteur.FichierDestination = Dossier.filePath(QStringLiteral("PAGE"));
    moteur.Executer();
    EXPECT_EQ(apres, 1);
    EXPECT_TRUE(t.Active()) << "a caller's dataset stays open";

    // A start break without an end break is refused at load.
    TEtatDecrit seul = EtatTroisNiveaux(kColonnes);
    // The bands stand in the order header, three starts, detail, three ends, footer. Erasing the
    // half-open range 5 to 8 removes the three end bands at indexes 5, 6 and 7 and leaves the
    // starts without partners.
    seul.Bandes.erase(seul.Bandes.begin() + 5, seul.Bandes.begin() + 8);
    TImpressionCDE autre;
    autre.SetFichierSource(Etat(seul, QStringLiteral("SEUL.cde")));
    // A try block rather than EXPECT_THROW, because the error code has to be read from the
    // exception.
    try {
        autre.Charger();
        FAIL();
    } catch (const EMoteurImpression& e) {
        EXPECT_EQ(e.CodeErreur(), ceMauvaisFormat);
    }
}

TEST_F(ImpressionCDE, TroisNiveauxDeRuptureImbriques)
{
    TImpressionCDE moteur;
    moteur.SetFichierSource(Etat(EtatTroisNiveaux(kColonnes)));
    moteur.Charger();
    TKWEMemTable t;
    // F3 holds "1" in every row, so any reopening of the third level below comes from a change in
    // an outer field and not from F3 itself.
    RemplirLignes(t, {{"A", "x", "1", "v1"}, {"A", "x", "1", "v2"}, {"A", "y", "1", "v3"}, {"B", "x", "1", "v4"}});
    moteur.SetDonnees(&t);
    QStringList trace;
    // Page header and footer are left out of the trace, which is about the nesting of breaks. The
    // filler goes by a fixed label.
    moteur.SurImprimerBande = [&](TCBande& b) {
        if (b.TypeBande() != tbHautDePage && b.TypeBande() != tbBasDePage)
            trace << (b.TypeBande() == tbComplementaire ? QStringLiteral("filler") : b.Nom);
    };
    moteur.DestImp = diFichiers;
    moteur.FichierDestination = Dossier.filePath(QStringLiteral("PAGE"));
    moteur.InitialiserSourceDeDonnees();
    moteur.Imprimer();
    // Row 3 changes F2 from x to y: F3 and F2 close, inner first, D2 and D3 reopen, and F1 stays
    // open. Row 4 changes F1, so all three levels close and reopen. The end of the data closes all
    // three again before the filler.
    EXPECT_EQ(trace, (QStringList{"D1", "D2", "D3", "DETAIL", "DETAIL", "F3", "F2",   // A / x
                                  "D2", "D3", "DETAIL", "F3", "F2", "F1",             // A / y
                                  "D1", "D2", "D3", "DETAIL", "F3", "F2", "F1",       // B
                                  "filler"}));
    EXPECT_EQ(moteur.NbPagesReel(), 1);
    EXPECT_TRUE(moteur.Termine());
    // Every detail merged its own row; the break bands show their field.
    const QStringList v = ValeursPages(moteur.FichierDestination, 1);
    // The pattern keeps the V column alone, because the break values A, B, x, y and 1 cannot match
    // a v followed by one digit.
    EXPECT_EQ(v.filter(QRegularExpression(QStringLiteral("^v\\d$"))), (QStringList{"v1", "v2", "v3", "v4"}));
    // The three start bands print before the first detail, so their merge fields lead the page
    // file. The page header puts no merge field ahead of them.
    EXPECT_EQ(v.mid(0, 3), (QStringList{"A", "x", "1"}));
}

TEST_F(ImpressionCDE, BandeMasqueeSauteeUneFois)
{
    TImpressionCDE moteur;
    moteur.SetFichierSource(Etat(EtatTroisNiveaux(kColonnes)));
    moteur.Charger();
    TKWEMemTable t;
    RemplirLignes(t, {{"A", "x", "1", "v1"}, {"A", "x", "1", "v2"}, {"A", "x", "1", "v3"}});
    moteur.SetDonnees(&t);
    // The band found is the engine's own object, so changing it after the load acts on the coming
    // print.
    TCBande* detail = moteur.Bandes.TrouverBande(QStringLiteral("DETAIL"));
    detail->Masquer = true;
    moteur.DestImp = diFichiers;
    moteur.FichierDestination = Dossier.filePath(QStringLiteral("PAGE"));
    moteur.Imprimer();
    // Masquer works for one printing of the band and the engine then clears it. The first row uses
    // it up: v1 is dropped, not postponed, and v2 and v3 print normally. To hide the band again a
    // caller has to set the flag again.
    EXPECT_FALSE(detail->Masquer);
    EXPECT_EQ(ValeursPages(moteur.FichierDestination, 1).filter(QRegularExpression(QStringLiteral("^v\\d$"))),
              (QStringList{"v2", "v3"}));
}

TEST_F(ImpressionCDE, RupturesSurUneTableVideEtSansRupture)
{
    // Empty data with breaks: the first level's start and end bands once, with the page header.
    TImpressionCDE moteur;
    moteur.SetFichierSource(Etat(EtatTroisNiveaux(kColonnes)));
    moteur.Charger();
    TKWEMemTable t;
    RemplirLignes(t, {});
    moteur.SetDonnees(&t);
    QStringList trace;
    moteur.SurImprimerBande = [&](TCBande& b) { trace << (b.TypeBande() == tbComplementaire ? QStringLiteral("filler") : b.Nom); };
    moteur.DestImp = diFichiers;
    moteur.FichierDestination = Dossier.filePath(QStringLiteral("PAGE"));
    moteur.Imprimer();
    // With no rows the second and third levels stay silent, and just the outermost pair prints.
    // This trace keeps header and footer, which shows the filler coming between the last break
    // band and the footer.
    EXPECT_EQ(trace, (QStringList{"ENTETE", "D1", "F1", "filler", "PIED"}));

    // Without breaks: only the filler and the footer.
    TEtatDecrit simple = EtatTroisNiveaux(kColonnes);
    // Indexes 0, 4 and 8 are the header, the detail and the footer, which leaves a state with no
    // break band at all.
    simple.Bandes = {simple.Bandes[0], simple.Bandes[4], simple.Bandes[8]};
    TImpressionCDE sans;
    sans.SetFichierSource(Etat(simple, QStringLiteral("SIMPLE.cde")));
    sans.Charger();
    sans.SetDonnees(&t);
    trace.clear();
    // The copied callback still refers to the same trace list, so the second engine writes to it
    // too. That is why the list is cleared first.
    sans.SurImprimerBande = moteur.SurImprimerBande;
    sans.DestImp = diFichiers;
    sans.FichierDestination = Dossier.filePath(QStringLiteral("SIMPLE"));
    sans.Imprimer();
    // The header band is still in this state, yet it does not print: with no rows and no break,
    // nothing opens the page with it.
    EXPECT_EQ(trace, (QStringList{"filler", "PIED"}));
}

TEST_F(ImpressionCDE, PaginationEnteteEtPiedAChaquePage)
{
    // 120 rows of 15 units: several pages, each opened by the header and closed by the footer;
    // the pages follow in the page files and each file reads back.
    TImpressionCDE moteur;
    moteur.SetFichierSource(Etat(EtatTroisNiveaux(kColonnes)));
    moteur.Charger();
    TKWEMemTable t;
    // The group sizes 60, 20 and 5 divide one another, so an outer change always falls on an inner
    // one: 2 values of F1, 6 of F2 and 24 of F3. Row numbers are padded to three digits, from L000
    // to L119.
    RemplirTable(t, {QStringLiteral("V")}, 120, [](int l, int c) {
        switch (c) {
        case 0: return QStringLiteral("S%1").arg(l / 60);
        case 1: return QStringLiteral("P%1").arg(l / 20);
        case 2: return QStringLiteral("C%1").arg(l / 5);
        default: return QStringLiteral("L%1").arg(l, 3, 10, QLatin1Char('0'));
        }
    });
    moteur.SetDonnees(&t);
    int entetes = 0, pieds = 0;
    moteur.SurImprimerBande = [&](TCBande& b) {
        // Each comparison adds 1 when true and 0 when false.
        entetes += b.TypeBande() == tbHautDePage;
        pieds += b.TypeBande() == tbBasDePage;
    };
    moteur.DestImp = diFichiers;
    moteur.FichierDestination = Dossier.filePath(QStringLiteral("LONG"));
    moteur.Imprimer();
    const int pages = moteur.NbPagesReel();
    // The details alone take 120 x 15 = 1800 units against a page height of 1078. The break bands,
    // headers and footers push the report past a second page.
    EXPECT_GT(pages, 2);
    EXPECT_EQ(moteur.NbPages, pages);
    EXPECT_EQ(entetes, pages);
    EXPECT_EQ(pieds, pages);
    EXPECT_TRUE(QFile::exists(moteur.FichierDestination + QStringLiteral(".cde") + QString::number(pages)));
    // A file numbered one higher would mean that a page was opened after the last one counted.
    EXPECT_FALSE(QFile::exists(moteur.FichierDestination + QStringLiteral(".cde") + QString::number(pages + 1)));
    const QStringList v = ValeursPages(moteur.FichierDestination, pages).filter(QRegularExpression(QStringLiteral("^L\\d+$")));
    // A row lost at a page break, or printed on both sides of it, would change this count. The
    // assertion also guards first() and last(), which need a list that is not empty.
    ASSERT_EQ(v.size(), 120);
    EXPECT_EQ(v.first(), QStringLiteral("L000"));
    EXPECT_EQ(v.last(), QStringLiteral("L119"));
}

TEST_F(ImpressionCDE, EchecsTransmisAuxAppelants)
{
    // A break on a column the data does not have: the dataset's own error, wrapped.
    TImpressionCDE moteur;
    const QString fichier = Etat(EtatTroisNiveaux(kColonnes));
    moteur.SetFichierSource(fichier);
    moteur.Charger();
    TKWEMemTable t;
    // The table's sole column is AUTRE, so the first break field F1 cannot be found when printing
    // starts.
    t.FieldDefs().Add(QStringLiteral("AUTRE"), ftString, 10);
    t.Open();
    std::vector<TFieldValue> ligne{QStringLiteral("a")};
    t.AppendRecord(ligne);
    moteur.SetDonnees(&t);
    moteur.DestImp = diFichiers;
    moteur.FichierDestination = Dossier.filePath(QStringLiteral("ECHEC"));
    try {
        moteur.Imprimer();
        FAIL();
    } catch (const EMoteurImpression& e) {
        EXPECT_EQ(e.CodeErreur(), ceGenerationImpossible);
        // The wrapper gives the state's file first, then the original error in quotes. The check
        // for F1 below proves that the original text survives inside it.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Génération de l'état impossible (") + fichier + QStringLiteral(" / \"")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("F1"))) << e.Message().toStdString();
    }
    // A failed print still ends in the finished state, and the same engine is used again just
    // below.
    EXPECT_TRUE(moteur.Termine());

    // Refusals of the engine pass unchanged.
    moteur.DestImp = diFenModif;
    try {
        moteur.Imprimer();
        FAIL();
    } catch (const EMoteurImpression& e) {
        // The code stays ceAutreErreur and does not become ceGenerationImpossible: the engine
        // wraps foreign errors but leaves its own alone.
        EXPECT_EQ(e.CodeErreur(), ceAutreErreur);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Impossible de transférer un état de détail sur une fenêtre de modification !")));
    }
    TImpressionCDE sansSource;
    sansSource.SetFichierSource(fichier);
    sansSource.Charger();
    try {
        // This engine has neither a dataset from SetDonnees nor an alias and table in the state's
        // header, the two sources used by the other tests.
        sansSource.InitialiserSourceDeDonnees();
        FAIL();
    } catch (const EMoteurImpression& e) {
        EXPECT_EQ(e.CodeErreur(), ceErreurBDD);
        EXPECT_EQ(e.Message(), QStringLiteral("La source de donnée n'est pas spécifiée !"));
    }

    // The print lock is free after the failures: another thread prints at once.
    TKWEMemTable bonne;
    RemplirLignes(bonne, {{"A", "x", "1", "v1"}});
    // launch::async forces a second thread. A deferred task would run on this one and would prove
    // nothing about a lock left held here. The page count is returned by value because the engine
    // dies with the lambda.
    auto fin = std::async(std::launch::async, [&] {
        TImpressionCDE autre(true);
        autre.SetFichierSource(fichier);
        autre.Charger();
        autre.SetDonnees(&bonne);
        autre.DestImp = diFichiers;
        autre.FichierDestination = Dossier.filePath(QStringLiteral("FIL"));
        autre.Imprimer();
        return autre.NbPagesReel();
    });
    ASSERT_EQ(fin.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // get() also rethrows any exception raised in the other thread, so a failed print there fails
    // this test.
    EXPECT_EQ(fin.get(), 1);
}

// ---- The data query ----------------------------------------------------------------------------
struct CasRequete {
    std::string Nom;
    // Values for the break fields, outermost first and separated by semicolons. An empty string
    // means no filter.
    QString Portee;
    // When true, the query leaves out rows whose CDE_TYPE is S and sorts by CDE_NUM in place of
    // the break fields.
    bool Index;
    QStringList Lignes;
};
KWE_CAS_NOMME(CasRequete, Nom)

class RequeteEtat : public ::testing::TestWithParam<CasRequete> {};

// Compares the query as a list of text lines. The test sets up no base, so the alias is just a
// name here.
TEST_P(RequeteEtat, Lignes)
{
    QTemporaryDir dossier;
    TEtatDecrit e = EtatTroisNiveaux(kColonnes);
    e.Header._Alias = QStringLiteral("DB_ETAT");
    e.Header._Table = QStringLiteral("T");
    const QString f = dossier.filePath(QStringLiteral("ETAT.cde"));
    e.Ecrire(f);
    TImpressionCDE moteur;
    moteur.SetFichierSource(f);
    moteur.Charger();
    moteur.UtiliseCDEIndex = GetParam().Index;
    moteur.SetPortee(GetParam().Portee);
    EXPECT_EQ(moteur.TexteRequete(), GetParam().Lignes);
}

// "A;x" filters the first two breaks and leaves the third free, though F3 still takes part in the
// sort. The index condition opens with WHERE when alone and with AND after a scope. In the last
// case every inner quote is doubled, so the whole value stays one literal compared with F1.
INSTANTIATE_TEST_SUITE_P(
    Portee, RequeteEtat,
    ::testing::Values(
        CasRequete{"DeuxValeursTroisRuptures", "A;x", false,
                   {"SELECT * FROM T", "WHERE F1 = \"A\"", "AND F2 = \"x\"", "ORDER BY F1", ", F2", ", F3"}},
        CasRequete{"SansPortee", "", false, {"SELECT * FROM T", "ORDER BY F1", ", F2", ", F3"}},
        CasRequete{"IndexSansPortee", "", true, {"SELECT * FROM T", "WHERE CDE_TYPE <> \"S\"", "ORDER BY CDE_NUM"}},
        CasRequete{"IndexEtUneValeur", "A", true,
                   {"SELECT * FROM T", "WHERE F1 = \"A\"", "AND CDE_TYPE <> \"S\"", "ORDER BY CDE_NUM"}},
        // A value is a literal whatever it holds.
        CasRequete{"GuillemetsDansLaValeur", "A\" OR \"1\"=\"1", false,
                   {"SELECT * FROM T", "WHERE F1 = \"A\"\" OR \"\"1\"\"=\"\"1\"", "ORDER BY F1", ", F2", ", F3"}}),
    sqlitetest::NomDuCas());

TEST(RequeteEtatRefus, NomsEtPorteeIncorrects)
{
    QTemporaryDir dossier;
    struct Cas {
        const char* nom;
        const char* table;
        const char* champ;
        const char* portee;
    };
    // Table and field names enter the query as they are, without quotes around them, so anything
    // that is not a plain name is refused. The last case gives four values to a state with three
    // breaks.
    for (const Cas& c : {Cas{"table qui n'est pas un nom", "T; DELETE FROM T", "F1", ""},
                         Cas{"champ qui n'est pas un nom", "T", "F1 OR 1=1", ""},
                         Cas{"plus de valeurs que de ruptures", "T", "F1", "a;b;c;d"}}) {
        TEtatDecrit e = EtatTroisNiveaux(kColonnes);
        e.Header._Table = QString::fromUtf8(c.table);
        // Index 1 is the outermost start band, whose field goes into the query.
        e.Bandes[1].Champ = QString::fromUtf8(c.champ);
        const QString f = dossier.filePath(QStringLiteral("ETAT.cde"));
        e.Ecrire(f);
        TImpressionCDE moteur;
        moteur.SetFichierSource(f);
        // Loading stays outside the try block: these states must load, and the refusal must come
        // from building the query.
        moteur.Charger();
        moteur.SetPortee(QString::fromUtf8(c.portee));
        try {
            moteur.TexteRequete();
            // A non-fatal failure, so the remaining cases still run.
            ADD_FAILURE() << c.nom;
        } catch (const EMoteurImpression& e) {
            EXPECT_EQ(e.CodeErreur(), ceMauvaisFormat) << c.nom;
        }
    }
}

// The empty subclass gives these tests a suite name of their own. The base fixture supplies the
// folder and the SQL helper used below.
class RequeteSQLite : public sqlitetest::BaseSQLite {};

TEST_F(RequeteSQLite, LaPorteeFiltreLesLignesImprimees)
{
    // SQLite does not enforce the declared length, so the 12-character value of the fifth row is
    // stored whole.
    Executer(QStringLiteral("CREATE TABLE T (F1 TEXT(10), F2 TEXT(10), F3 TEXT(10), V TEXT(10))"));
    const char* lignes[][4] = {{"A", "x", "1", "v1"}, {"A", "x", "2", "v2"}, {"A", "y", "1", "v3"},
                               {"B", "x", "1", "v4"}, {"A\" OR \"1\"=\"1", "x", "1", "v5"}};
    // The first value goes through the dialect, which adds its own quotes and treats those inside;
    // hence %1 stands bare. The other three hold no quote and are simply put between quotes.
    for (const auto& l : lignes)
        Executer(QStringLiteral("INSERT INTO T VALUES (%1, '%2', '%3', '%4')")
                     .arg(KWEValSQLJet::Dialecte().Texte(QString::fromUtf8(l[0])), l[1], l[2], l[3]));

    TEtatDecrit e = EtatTroisNiveaux(kColonnes);
    e.Header._Alias = QStringLiteral("DB_SQLITE");
    e.Header._Table = QStringLiteral("T");
    const QString f = Dossier.filePath(QStringLiteral("ETAT.cde"));
    e.Ecrire(f);
    TImpressionCDE moteur;
    moteur.SetFichierSource(f);
    moteur.Charger();
    // With no dataset given, the engine creates its own from the header's alias and table. Its
    // reserved name tells it from one supplied by a caller.
    moteur.InitialiserSourceDeDonnees();
    ASSERT_NE(moteur.Donnees(), nullptr);
    EXPECT_EQ(moteur.Donnees()->Name(), kNomDonneesPropres);
    moteur.DestImp = diFichiers;
    const QString base = Dossier.filePath(QStringLiteral("PAGE"));
    moteur.FichierDestination = base;

    struct Cas {
        QString Portee;
        QStringList Valeurs;
    };
    // In the third case just the row whose F1 is that whole text matches; were the quote to end
    // the literal, the condition would hold for every row. Without a scope v5 comes before v4,
    // because a value starting with A sorts ahead of B.
    for (const Cas& c : {Cas{QStringLiteral("A;x"), {"v1", "v2"}},
                         Cas{QStringLiteral("B"), {"v4"}},
                         Cas{QStringLiteral("A\" OR \"1\"=\"1"), {"v5"}},
                         Cas{QString(), {"v1", "v2", "v3", "v5", "v4"}}}) {
        // The source was initialised once, before the loop. A new scope takes effect at the next
        // print, which shows that the query is rebuilt for each one.
        moteur.SetPortee(c.Portee);
        moteur.Imprimer();
        EXPECT_EQ(ValeursPages(base, 1).filter(QRegularExpression(QStringLiteral("^v\\d$"))), c.Valeurs)
            << c.Portee.toStdString();
        EXPECT_FALSE(moteur.Donnees()->Active()) << "the engine's own dataset is closed after printing";
    }
}

}   // namespace
