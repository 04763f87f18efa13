// The document operations' error list: its printout as a listing under the window's caption (the
// preview's report written to a PDF file and read back), the warning of an empty list, and the
// driver's responses shown in it.
#include "clientservice/ged/F_IntErreurs.h"
#include "clientservice/ged/U_Gedorim.h"
#include "printing/apercu/E_QRTexte.h"
#include "tests/clientservice/ged/LecteurIntErreursGed.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <poppler-qt6.h>

namespace {
// The text of every page of a PDF file.
QString TexteIntErreursPDF(const QString& Fichier)
{
    // Poppler returns a null document when the file is missing or unreadable. The empty string
    // given back then makes the caller's text checks fail with a message instead of crashing on a
    // null pointer.
    std::unique_ptr<Poppler::Document> d = Poppler::Document::load(Fichier);
    if (!d)
        return QString();
    QString t;
    // A null rectangle asks Poppler for the text of the whole page. The line break keeps the last
    // word of one page from joining the first word of the next.
    for (int i = 0; i < d->numPages(); ++i)
        t += d->page(i)->text(QRectF()) + QLatin1Char('\n');
    return t;
}
} // namespace

TEST(ImpressionIntErreurs, ListeImprimeeSousLeTitreDeLaFenetre)
{
    QTemporaryDir dossier;
    const QString pdf = dossier.filePath(QStringLiteral("liste.pdf"));
    int apercus = 0;
    TQRTexte::EnregistrerApercu([&](std::shared_ptr<TRapport> Rapport) {
        ++apercus;
        TQRTexte::EcrirePDF(*Rapport, pdf);
    });
    TFormIntErreurs f;
    f.SetCaption(QStringLiteral("Dossier(s) créé(s) dans Oxa Client"));
    f.ListBoxErreurs()->addItems({QStringLiteral("2 dossier(s) à traiter"), QStringLiteral("01 D1 DUPONT"),
                                  QStringLiteral("ERREUR: Le client 01D2 existe déjà.")});
    // Created before AfficherFeuille, which blocks while the window is modal: the reader's timer
    // fires inside that modal loop and is what clicks print, then close. Without it the test would
    // never come back.
    TLecteurIntErreursGed lecteur(true);
    f.AfficherFeuille();
    EXPECT_EQ(lecteur.Titres.size(), 1);
    // Only the preview handler writes the PDF, so the test stops here if it did not run rather
    // than look for texts in a file that was never made.
    ASSERT_EQ(apercus, 1) << "one listing, through the preview";
    const QString texte = TexteIntErreursPDF(pdf);
    // The expected texts hold accented letters, hence fromUtf8. Caption and list lines are looked
    // for separately, so the layout of the listing may change without breaking the test.
    for (const char* attendu : {"Dossier(s) créé(s) dans Oxa Client", "2 dossier(s) à traiter", "01 D1 DUPONT",
                                "ERREUR: Le client 01D2 existe déjà."})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(attendu))) << attendu << "\n" << texte.toStdString();
}

TEST(ImpressionIntErreurs, ListeVideAvertitSansListing)
{
    int apercus = 0;
    TQRTexte::EnregistrerApercu([&](std::shared_ptr<TRapport>) { ++apercus; });
    TFormIntErreurs f;
    // Answers the warning box that the print click opens. While that box is the active modal
    // widget, the reader's cast to TFormIntErreurs fails, so it cannot act on the list behind it.
    kwetest::RepondeurBoites boites;
    TLecteurIntErreursGed lecteur(true);
    f.AfficherFeuille();
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Aucune information à imprimer !")});
    EXPECT_EQ(apercus, 0);
}

namespace ged {

// Responses written in a private folder, read by a driver.
class ReponsesIntErreursGed : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder must exist before Reponse() writes into it. The trailing slash below matters
        // too, since file names are appended directly to RepertoireReponse.
        QDir(FDossier.path()).mkpath(QStringLiteral("Reponse"));
        Ged.RepertoireReponse = FDossier.filePath(QStringLiteral("Reponse")) + QLatin1Char('/');
        Ged.LstErreurIgnore = {QStringLiteral("000103")};
    }
    void Reponse(const QString& Nom, const QByteArray& Texte) { kwetest::WriteFile(Ged.RepertoireReponse + Nom, Texte); }
    TGedorim Ged;

private:
    // A new temporary folder for each test, removed with the fixture, so that no response of one
    // test is read by the next.
    QTemporaryDir FDossier;
};

TEST_F(ReponsesIntErreursGed, ErreurIgnoreeQuandMemeListee)
{
    // The accents are single bytes, E9 and E0, as in an ANSI file without a byte order mark. The
    // expected line further down proves that they are decoded.
    Reponse(QStringLiteral("CLIENT_1.xml"),
            "<ACTION>CLIENT</ACTION><RETOUR>ERREUR</RETOUR><NUM_ERR>000103</NUM_ERR><MESSAGE>Le client existe d\xe9j\xe0.</MESSAGE>");
    // The two calls treat the same response differently: code 000103 is in LstErreurIgnore, so
    // ExisteErreurReponse reports no error, while AfficherErreursReponse still lists the message
    // and returns false.
    EXPECT_FALSE(Ged.ExisteErreurReponse(QString()));
    TLecteurIntErreursGed lecteur;
    EXPECT_FALSE(Ged.AfficherErreursReponse(QString()));
    EXPECT_EQ(lecteur.Lignes, QStringList{QStringLiteral("ERREUR: Le client existe déjà.")});
}

TEST_F(ReponsesIntErreursGed, SansErreurRienAMontrer)
{
    Reponse(QStringLiteral("CLIENT_1.xml"), "<ACTION>CLIENT</ACTION><RETOUR>OK</RETOUR>");
    TLecteurIntErreursGed lecteur;
    EXPECT_TRUE(Ged.AfficherErreursReponse(QString()));
    // The reader notes a caption at each showing, so an empty list proves that no window was
    // opened.
    EXPECT_TRUE(lecteur.Titres.isEmpty());
}

TEST_F(ReponsesIntErreursGed, BilanErreursPuisConfirmations)
{
    // The archiving response sorts first by name, yet its confirmation must come last, after the
    // errors and an empty line. CLIENT_2 carries the ignored code 000103 and, unlike in
    // AfficherErreursReponse, leaves no line. In the confirmation "&amp;" is decoded and the tab
    // of "Clients\tFiscal" becomes "->" behind "Racine".
    Reponse(QStringLiteral("ARCHIVAGE_1.xml"),
            "<ACTION>ARCHIVAGE</ACTION><RETOUR>OK</RETOUR><DAA_ID>7</DAA_ID><DOC_NOM>Bilan &amp; annexes</DOC_NOM>"
            "<ARBOGED_CH>Clients\tFiscal</ARBOGED_CH>");
    Reponse(QStringLiteral("CLIENT_1.xml"),
            "<ACTION>CLIENT</ACTION><RETOUR>ERREUR</RETOUR><NUM_ERR>000101</NUM_ERR><MESSAGE>Code absent</MESSAGE>");
    Reponse(QStringLiteral("CLIENT_2.xml"),
            "<ACTION>CLIENT</ACTION><RETOUR>ERREUR</RETOUR><NUM_ERR>000103</NUM_ERR><MESSAGE>Existe</MESSAGE>");
    TLecteurIntErreursGed lecteur;
    Ged.AfficherBilanReponses();
    EXPECT_EQ(lecteur.Lignes, (QStringList{QStringLiteral("ERREUR: Code absent"), QString(),
                                           QStringLiteral("Le document \"Bilan & annexes\" a été archivé dans "
                                                          "\"Racine->Clients->Fiscal\".")}));
}

TEST_F(ReponsesIntErreursGed, BilanSansErreurUnMessageDeConfirmation)
{
    // A path that is already "Racine" is shown as it is, not as "Racine->Racine". With no error to
    // list, the single confirmation goes to a message box, which is why this test needs a box
    // responder and not the list reader.
    Reponse(QStringLiteral("ARCHIVAGE_1.xml"),
            "<ACTION>ARCHIVAGE</ACTION><RETOUR>OK</RETOUR><DAA_ID>7</DAA_ID><DOC_NOM>Paie</DOC_NOM><ARBOGED_CH>Racine</ARBOGED_CH>");
    kwetest::RepondeurBoites boites;
    Ged.AfficherBilanReponses();
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Le document \"Paie\" a été archivé dans \"Racine\".")});
}

} // namespace ged
