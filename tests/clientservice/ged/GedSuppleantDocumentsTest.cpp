// The stand-in program's answers for documents: the node the user picks, the documents picked
// (one, or several as an XML document), templates copied into the dossier, a cancel, a missing
// response.
#include "clientservice/ged/U_UtilsGed.h"
#include "core/U_XML.h"
#include "tests/clientservice/ged/BancGedorim.h"
#include "tests/fixtures/RepondeurBoites.h"
#include <QDomDocument>
#include <QFile>
#include <gtest/gtest.h>

namespace ged {

namespace {
QString ReponseSuppleantDocumentsTest(BancGedorimTest& Banc, const char* Nom)
{
    return LireFichierReponse(Banc.Ged.RepertoireReponse + QLatin1String(Nom));
}
} // namespace

TEST(GedSuppleantDocuments, ChoixDuPlanDesDocumentsEtDesModeles)
{
    BancGedorimTest banc;
    banc.AjouterNoeud(QStringLiteral("01ABC"), 12, QStringLiteral("Clients\tFactures & avoirs"));
    banc.AjouterNoeud(QStringLiteral("CABINET"), 3, QStringLiteral("Modèles"));
    const qint64 d1 = banc.AjouterDocument(QStringLiteral("01ABC"), 12, QStringLiteral("Facture & avoir"));
    // The extra argument goes with the .txt name expected for this document below; the other
    // picked document, added without it, comes back as a .pdf.
    const qint64 d2 = banc.AjouterDocument(QStringLiteral("01ABC"), 12, QStringLiteral("Note"), "texte");
    const qint64 modele = banc.AjouterDocument(QStringLiteral("CABINET"), 3, QStringLiteral("Lettre de mission"));
    // The year ends on 20251231, the very EXO_DATE_FIN sent with the template copy below: that
    // date is what leads to the code 2025 on the copy.
    banc.Magasin().Executer(QStringLiteral("INSERT INTO ged_exercice(dossier, code, debut, fin) VALUES ('01ABC', '2025', '20250101', '20251231')"));
    // One RECUP_DOC line serves both retrievals: MULTISELECT decides whether the answer holds d1
    // alone or d1 and d2, in the order given here.
    banc.Scenario("Choix.PLAN_CLASS=12\nChoix.RECUP_DOC=" + QByteArray::number(d1) + "," + QByteArray::number(d2) + "\n");
    banc.Ged.AdrCodeEnCours = QStringLiteral("01ABC");

    TAction& plan = banc.Ged.AjouterAction(aPlanClass);
    plan.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("01ABC"));
    TAction& un = banc.Ged.AjouterAction(aRecupDoc);
    un.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("01ABC"));
    un.AjouterParametre(QStringLiteral("MULTISELECT"), QStringLiteral("NON"));
    TAction& plusieurs = banc.Ged.AjouterAction(aRecupDoc);
    plusieurs.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("01ABC"));
    plusieurs.AjouterParametre(QStringLiteral("MULTISELECT"), QStringLiteral("OUI"));
    TAction& cree = banc.Ged.AjouterAction(aCreeDocModele);
    cree.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("01ABC"));
    cree.AjouterParametre(QStringLiteral("DAA_ID_MODELE"), QString::number(modele));
    cree.AjouterParametre(QStringLiteral("ARBOGED_ID_DESTINATION"), QStringLiteral("12"));
    cree.AjouterParametre(QStringLiteral("EXO_DATE_FIN"), QStringLiteral("20251231"));
    // No document has the identifier 999, so this second creation must be refused without stopping
    // the actions that follow it.
    TAction& inconnu = banc.Ged.AjouterAction(aCreeDocModele);
    inconnu.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("01ABC"));
    inconnu.AjouterParametre(QStringLiteral("DAA_ID_MODELE"), QStringLiteral("999"));
    banc.Ged.AjouterAction(aSupprimeDoc);
    banc.Ged.AjouterAction(aFermer);
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(banc.Ged.Executer(false));

    const QString p = ReponseSuppleantDocumentsTest(banc, "PLAN_CLASS_1.xml");
    EXPECT_EQ(LireBalise(QStringLiteral("ARBOGED_ID"), p), QStringLiteral("12"));
    // LireBalise gives the text as it stands in the file, so a value holding "&" has to go through
    // DecoderXML before it is compared.
    EXPECT_EQ(DecoderXML(LireBalise(QStringLiteral("ARBOGED_CH"), p)), QStringLiteral("Clients\tFactures & avoirs"));

    // The reading fills DaaID, DocNom and ArbogedID on the driver itself; they must be checked
    // before the next LireReponseDocument overwrites them.
    banc.Ged.LireReponseDocument(aRecupDoc, QStringLiteral("RECUP_DOC_1.xml"), true);
    EXPECT_EQ(banc.Ged.DaaID, d1) << "a single choice takes the first document picked";
    EXPECT_EQ(banc.Ged.DocNom, QStringLiteral("Facture & avoir"));
    EXPECT_EQ(banc.Ged.ArbogedID, 12);

    QDomDocument xml;
    // A real XML parser is used here, which also proves that the answer is well formed with an "&"
    // in a file name; text() returns values already decoded, so DecoderXML is not needed.
    ASSERT_TRUE(xml.setContent(ReponseSuppleantDocumentsTest(banc, "RECUP_DOC_2.xml")));
    const QDomNodeList docs = xml.documentElement().elementsByTagName(QStringLiteral("DOCUMENT"));
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs.at(0).firstChildElement(QStringLiteral("RUBRIQUE")).firstChildElement(QStringLiteral("DOC_NOMFIC_ORIGINE.DOC_TYPE")).text(),
              QStringLiteral("Facture & avoir.pdf"));
    EXPECT_EQ(docs.at(1).firstChildElement(QStringLiteral("PARAMETRE")).firstChildElement(QStringLiteral("DAA_ID")).text(), QString::number(d2));
    EXPECT_EQ(docs.at(1).firstChildElement(QStringLiteral("RUBRIQUE")).firstChildElement(QStringLiteral("DOC_NOMFIC_ORIGINE.DOC_TYPE")).text(),
              QStringLiteral("Note.txt"));

    banc.Ged.LireReponseDocument(aCreeDocModele, QStringLiteral("CREE_DOC_MODELE_1.xml"), true);
    // The copy is a new row inserted after the template, hence a greater identifier: with 1, 2 and
    // 3 for the documents above, the copy would be 4.
    ASSERT_GT(banc.Ged.DaaID, modele);
    const auto copie = banc.Magasin().Lire(QStringLiteral("SELECT dossier, arbogedid, docnom, exocode FROM ged_document WHERE daaid = ?"),
                                           {banc.Ged.DaaID});
    ASSERT_EQ(copie.size(), 1u);
    EXPECT_EQ(copie[0][0].toString(), QStringLiteral("01ABC"));
    EXPECT_EQ(copie[0][1].toString(), QStringLiteral("12"));
    EXPECT_EQ(copie[0][2].toString(), QStringLiteral("Lettre de mission"));
    // The request gave only the end date 20251231; the code 2025 was found through the
    // ged_exercice row.
    EXPECT_EQ(copie[0][3].toString(), QStringLiteral("2025"));
    EXPECT_EQ(LireBalise(QStringLiteral("NUM_ERR"), ReponseSuppleantDocumentsTest(banc, "CREE_DOC_MODELE_2.xml")), QStringLiteral("000201"));
    EXPECT_EQ(LireBalise(QStringLiteral("RETOUR"), ReponseSuppleantDocumentsTest(banc, "SUPPRIME_DOC_1.xml")), QStringLiteral("OK"))
        << "other actions answer OK";
    // Three documents added by the test plus one copy make four: the unknown template created no
    // row and SUPPRIME_DOC removed none.
    EXPECT_EQ(banc.Magasin().Lire(QStringLiteral("SELECT COUNT(*) FROM ged_document"))[0][0].toInt(), 4) << "and change nothing";
}

TEST(GedSuppleantDocuments, AnnulationEtReponseAbsente)
{
    BancGedorimTest banc;
    const qint64 modele = banc.AjouterDocument(QStringLiteral("CABINET"), 3, QStringLiteral("Modèle"));
    // The suffix _2 aims at the second template creation alone; the first and the third must still
    // be answered.
    banc.Scenario("Annuler.RECUP_DOC=1\nSansReponse.CREE_DOC_MODELE_2=1\n");
    banc.Ged.AjouterAction(aRecupDoc).AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("ABC"));
    for (int i = 0; i < 3; ++i) {
        TAction& a = banc.Ged.AjouterAction(aCreeDocModele);
        a.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("ABC"));
        a.AjouterParametre(QStringLiteral("DAA_ID_MODELE"), QString::number(modele));
    }
    banc.Ged.AjouterAction(aFermer);
    // A message box (a failed exchange) is answered and makes the test fail instead of waiting.
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(banc.Ged.Executer(false)) << boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
    // A cancel does produce an answer file, with ANNULE as its result, unlike the missing response
    // checked below.
    EXPECT_EQ(LireBalise(QStringLiteral("RETOUR"), ReponseSuppleantDocumentsTest(banc, "RECUP_DOC_1.xml")), QStringLiteral("ANNULE"));
    EXPECT_TRUE(QFile::exists(banc.Ged.RepertoireReponse + QStringLiteral("CREE_DOC_MODELE_1.xml")));
    EXPECT_FALSE(QFile::exists(banc.Ged.RepertoireReponse + QStringLiteral("CREE_DOC_MODELE_2.xml")));
    // The rank counts the actions asked, not the answers written: the third creation keeps number
    // 3 although no file bears number 2.
    EXPECT_TRUE(QFile::exists(banc.Ged.RepertoireReponse + QStringLiteral("CREE_DOC_MODELE_3.xml")));
}

} // namespace ged
