// Outputs of the preview window seen from its users: the text listings write their PDF files
// through the preview's PDF writer (same producer, protection and compression as every other
// document), and the document-store output hands over a file named "GED.PDF".
#include "platform/report/Rapport.h"
#include "printing/apercu/E_QRTexte.h"
#include "printing/apercu/E_QRTexteGestion.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/moteur/U_Impression.h"
#include "tests/fixtures/TestSupport.h"

#include "tests/fixtures/LecturePDF.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct InfosPDF {
    std::string producteur;
    int pages = 0;
};

InfosPDF LirePDF(const QString& fichier)
{
    const kwetest::TLecturePDF pdf = kwetest::LirePDF(fichier);
    EXPECT_TRUE(pdf.Ouvert) << pdf.Erreur;
    InfosPDF r;
    if (pdf.Info.count("/Producer"))
        r.producteur = pdf.Info.at("/Producer");
    r.pages = pdf.NombrePages;
    return r;
}

}  // namespace

TEST(RevuePrevisuSorties, ListingsTexteEcritsParLeRedacteurPDFDeLApercu)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QStringList lignes{QStringLiteral("avant"), QStringLiteral("#SDP"), QStringLiteral("après")};

    TQRTexte texte;
    texte.Titre = QStringLiteral("Anomalies");
    texte.Donnees = lignes;
    const QString simple = dossier.filePath(QStringLiteral("texte.pdf"));
    texte.ExportPDF(simple);

    TQRTexteGestion gestion;
    gestion.Titre = QStringLiteral("Erreurs");
    gestion.Donnees = lignes;
    const QString avecDossier = dossier.filePath(QStringLiteral("gestion.pdf"));
    gestion.ExportPDF(avecDossier);

    struct Cas {
        const char* nom;
        QString fichier;
    };
    for (const Cas& c : {Cas{"TQRTexte", simple}, Cas{"TQRTexteGestion", avecDossier}}) {
        const InfosPDF infos = LirePDF(c.fichier);
        EXPECT_EQ(infos.producteur, "KWE-GROUPE") << c.nom;
        EXPECT_EQ(infos.pages, 2) << c.nom;
    }
}
