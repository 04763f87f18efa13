// The basket document model: JSON objects and client-service records read into types and
// documents, the sorted document list and its comment flag, the cache's reservation switch and
// the deletion of local copies.
#include "clientservice/portail/U_DonneesCarvel.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace carvel;

namespace {

// Text that does not parse gives an empty object, not an error, so a typing mistake in a case
// shows up as default values in the document.
QJsonObject ObjetDonneesCarvelTest(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Names come out in list order, so comparing them checks the sorting as well as the content.
QStringList NomsDonneesCarvelTest(const TListeDocument& liste)
{
    QStringList noms;
    for (int i = 0; i < liste.Count(); ++i)
        noms << liste.Items(i)->Nom();
    return noms;
}

// Json is the text loaded; Noms is the expected content in sorted order, and Commentaire the
// expected value of the comment flag.
struct CasListeDonneesCarvel {
    const char* Nom;
    const char* Json;
    QStringList Noms;
    bool Commentaire;
};
KWE_CAS_NOMME(CasListeDonneesCarvel, Nom)

class ListeDonneesCarvel : public ::testing::TestWithParam<CasListeDonneesCarvel> {};

TEST_P(ListeDonneesCarvel, TriEtCommentaire)
{
    const CasListeDonneesCarvel& c = GetParam();
    TListeDocument liste;
    // Loaded first so that the second load has something to replace: ancien.pdf must be gone from
    // every expected list, and the empty array must also leave the flag false.
    liste.LoadFromJSon(R"([{"Id":1,"Nom":"ancien.pdf","Commentaire":"x"}])");
    liste.LoadFromJSon(QString::fromUtf8(c.Json));
    EXPECT_EQ(NomsDonneesCarvelTest(liste), c.Noms);
    EXPECT_EQ(liste.AuMoinsUnCommentaire(), c.Commentaire);
}

// Sorting follows character codes: B (66) comes before a (97), where an order that ignored case
// would put a first. A comment raises the flag only on a document that is not reserved: address 4
// hides it, while 0 and null both count as free.
INSTANTIATE_TEST_SUITE_P(
    DonneesCarvel, ListeDonneesCarvel,
    ::testing::Values(
        CasListeDonneesCarvel{"vide_efface_la_liste", "[]", {}, false},
        CasListeDonneesCarvel{"majuscule_avant_minuscule", R"([{"Nom":"b"},{"Nom":"A"}])", {"A", "b"}, false},
        CasListeDonneesCarvel{"B_avant_a", R"([{"Nom":"a"},{"Nom":"B"}])", {"B", "a"}, false},
        CasListeDonneesCarvel{"seul_commentaire_reserve",
                              R"([{"Nom":"a","Commentaire":"vu","IdAdresseReservation":4},{"Nom":"b"}])",
                              {"a", "b"}, false},
        CasListeDonneesCarvel{"commentaire_libre",
                              R"([{"Nom":"a","Commentaire":"vu","IdAdresseReservation":0}])", {"a"}, true},
        CasListeDonneesCarvel{"reservation_nulle_commentee",
                              R"([{"Nom":"a","Commentaire":"vu","IdAdresseReservation":null}])", {"a"}, true}),
    kwetest::NomDuCas());

TEST(DonneesCarvel, NumerosDesDocumentsEtDesTypes)
{
    // 3000000000 is above 2147483647, the largest signed 32-bit value. The document's number is
    // kept whole, but the type's number falls back to -1. A number given as text is accepted when
    // all of it is numeric: "42" gives 42, "12a" gives -1.
    const TDocument grand(ObjetDonneesCarvelTest(R"({"Id":3000000000,"PaniereType":{"Id":3000000000}})"));
    EXPECT_EQ(grand.ID(), 3000000000LL);
    ASSERT_NE(grand.TypeDocument(), nullptr);
    EXPECT_EQ(grand.TypeDocument()->IdId(), -1);
    EXPECT_EQ(TDocument(ObjetDonneesCarvelTest(R"({"Id":"12a"})")).ID(), -1);
    EXPECT_EQ(TDocument(ObjetDonneesCarvelTest(R"({"Id":"42"})")).ID(), 42);
    EXPECT_EQ(TTypeDocument(ObjetDonneesCarvelTest(R"({"Id":"7","Famille":"_TYPE_FACTURES_ACHAT"})")).IdId(), 7);
}

TEST(DonneesCarvel, DocumentLuDuPortail)
{
    // The adjacent raw strings join into one object. It carries two names: the extension is taken
    // from the first, after its last dot and in capitals, before Document.Nom replaces the name.
    // Reading them in the other order would lose the extension, as "Facture" has none.
    const TDocument d(ObjetDonneesCarvelTest(
        R"({"Id":5,"DateHeureDepot":"/Date(1)/","Nom":"fac.2024.pdf","Commentaire":"à voir","IdAdresseReservation":3,)"
        R"("PaniereType":{"Id":2,"Libelle":"Achats","Famille":"_TYPE_FACTURES_ACHAT","Defaut":true},)"
        R"("Arborescence":{"LibelleComplet":"Racine > Achats"},"Document":{"Diffusable":true,"Nom":"Facture"}})"));
    EXPECT_EQ(d.ID(), 5);
    EXPECT_EQ(d.DateDepot(), "/Date(1)/");
    EXPECT_EQ(d.Nom(), "Facture");          // replaced by Document.Nom
    EXPECT_EQ(d.Extension(), "PDF");        // from the first name
    EXPECT_EQ(d.Commentaire(), QString::fromUtf8("à voir"));
    EXPECT_TRUE(d.Reserve());
    EXPECT_TRUE(d.Diffusable());
    EXPECT_EQ(d.LibelleArbo(), QString::fromUtf8("Racine > Achats"));
    ASSERT_NE(d.TypeDocument(), nullptr);
    EXPECT_EQ(d.TypeDocument()->Libelle(), "Achats");
    EXPECT_TRUE(d.TypeDocument()->Defaut());

    const TDocument sansNom(ObjetDonneesCarvelTest(R"({"Id":1})"));
    EXPECT_TRUE(sansNom.Nom().isEmpty());
    EXPECT_TRUE(sansNom.Extension().isEmpty());
    EXPECT_FALSE(sansNom.Reserve());
}

TEST(DonneesCarvel, MembresDeMauvaiseNature)
{
    // Id accepts a number written as text, but the reservation address does not: a member of the
    // wrong kind throws instead of taking a default value.
    EXPECT_THROW(TDocument(ObjetDonneesCarvelTest(R"({"IdAdresseReservation":"3"})")), EInvalidCast);
    EXPECT_THROW(TDocument(ObjetDonneesCarvelTest(R"({"PaniereType":[1]})")), EInvalidCast);
    EXPECT_THROW(TTypeDocument(ObjetDonneesCarvelTest(R"({"Defaut":1})")), EInvalidCast);
    EXPECT_THROW(TDocument(ObjetDonneesCarvelTest(R"({"Nom":"a/../b.pdf"})")), EArgumentException);
    TListeDocument liste;
    EXPECT_THROW(liste.LoadFromJSon(R"({"Nom":"a"})"), EInvalidCast);
    // The load stops at the 3, after "a" has already been added, and the list keeps it. Code that
    // catches the exception therefore finds a partly filled list.
    EXPECT_THROW(liste.LoadFromJSon(R"([{"Nom":"a"},3])"), EInvalidCast);
    EXPECT_EQ(NomsDonneesCarvelTest(liste), QStringList{"a"});
}

TEST(DonneesCarvel, DocumentDUnFichierLocal)
{
    // No file is created at this path: name and extension are worked out from the text alone. The
    // number is 0 here, unlike the -1 of an Id that cannot be read.
    const TDocument d(QStringLiteral("/tmp/dossier/Facture 12.pdf"));
    EXPECT_EQ(d.Nom(), "Facture 12");
    EXPECT_EQ(d.Extension(), "PDF");
    EXPECT_EQ(d.ID(), 0);
    EXPECT_EQ(d.CheminFic(), "/tmp/dossier/Facture 12.pdf");
}

TEST(DonneesCarvel, EnregistrementsDuServiceClient)
{
    TArrayOfInfoDocCarvel infos(2);
    infos[0].ID = QStringLiteral("77");
    infos[0].NomFichier = QStringLiteral("scan.abcdefg");
    infos[0].Reserve = true;
    infos[0].StatutZuzo = 4;
    infos[0].Type = {3, QStringLiteral("Ventes"), QString()};
    infos[1].ID = QStringLiteral("x");
    infos[1].NomFichier = QStringLiteral("b.pdf");
    TListeDocument liste;
    // Records stay in the order given, unlike the JSON load, which sorts: scan comes before b.pdf.
    // The extension is cut to five characters, abcdefg giving ABCDE.
    liste.ChargerParRecordDLLCom(infos);
    ASSERT_EQ(liste.Count(), 2);
    EXPECT_EQ(liste.Items(0)->ID(), 77);
    EXPECT_EQ(liste.Items(0)->Extension(), "ABCDE");
    EXPECT_TRUE(liste.Items(0)->Reserve());
    EXPECT_EQ(liste.Items(0)->StatutZuzo(), 4);
    EXPECT_EQ(liste.Items(0)->TypeDocument()->IdId(), 3);
    EXPECT_EQ(liste.Items(1)->ID(), -1);
    // An unreadable number is stored as -1, and the search matches it like another number, so this
    // result is a real position. SupprimerDocument() returns the position the document had, which
    // makes 0 a success and -1 the sign that nothing was found.
    EXPECT_EQ(liste.IndexOfDocument(-1), 1);
    EXPECT_EQ(liste.SupprimerDocument(77), 0);
    EXPECT_EQ(liste.SupprimerDocument(77), -1);
}

TEST(DonneesCarvel, ChangementDeReservation)
{
    TCacheListeDocument cache;
    cache.ListeDocument().LoadFromJSon(R"([{"Id":1,"Nom":"a","IdAdresseReservation":0}])");
    // The result tells whether something changed: an unknown document and one already in the
    // requested state both give false. Document() returns a null pointer for an unknown number, so
    // callers must test it.
    EXPECT_FALSE(cache.ChangerStatutDocument(9, TStatutDocument::tsdReserve));
    EXPECT_TRUE(cache.ChangerStatutDocument(1, TStatutDocument::tsdReserve));
    EXPECT_FALSE(cache.ChangerStatutDocument(1, TStatutDocument::tsdReserve));
    EXPECT_TRUE(cache.Document(1)->Reserve());
    EXPECT_TRUE(cache.ChangerStatutDocument(1, TStatutDocument::tsdNonReserve));
    EXPECT_EQ(cache.Document(9), nullptr);
}

TEST(DonneesCarvel, SuppressionDesCopiesLocales)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("1_a.pdf"));
    kwetest::WriteFile(chemin, "%PDF");
    TCacheListeDocumentPaniere cache;
    cache.ListeDocument().LoadFromJSon(R"([{"Id":1,"Nom":"a.pdf"},{"Id":2,"Nom":"b.pdf"}])");
    cache.ListeDocument().Items(0)->SetCheminFic(chemin);
    // A path with no file behind it must not disturb the deletion of the others.
    cache.ListeDocument().Items(1)->SetCheminFic(dossier.filePath(QStringLiteral("absent.pdf")));
    cache.SupprimerDocumentTemp();
    EXPECT_FALSE(QFile::exists(chemin));
    // The path stays on the document after its file is deleted, so a filled CheminFic does not
    // prove that the file exists.
    EXPECT_EQ(cache.ListeDocument().Items(0)->CheminFic(), chemin);
}

}   // namespace
