// The grouping-code window on a real dossier base: codes typed in the grid (upper case, "_" for a
// blank), blank and duplicate codes refused, deletion with or without clearing the accounts'
// assignment, a proposed code, the listing read back from its PDF, and the online copy rewritten
// on closing (private MariaDB).
#include "accounting/fenetres/comptes/F_EditionRegroupementPC.h"
#include "accounting/fenetres/comptes/F_GestionRegroupementPC.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/report/Rapport.h"
#include "platform/ui/DBGrid.h"
#include "tests/accounting/BancFenetresComptes.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using kwecompta::LignesDossier;
using kwecompta::TBancCompta;
using kwecompta::TRepondeurSuite;

class GestionRegroupementPC : public ::testing::Test {
protected:
    GestionRegroupementPC() : FBanc(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionDossierComptes())
    {
        FBanc.OuvrirDossierCompta();
    }
    // Shows the window (not modal) with the proposed code.
    void Ouvrir(const QString& CodeAjout = QString())
    {
        // The proposed code has to be set before the window is shown: the tests that pass one find
        // the row already selected or started as soon as the window is up.
        FFenetre.SetCodeAjout(CodeAjout);
        FFenetre.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFenetre));
    }
    // Queries the dossier base, not the window's table, so a row still being typed does not
    // appear. Fields are joined with "|", as in "CLI|Clients".
    static QStringList Codes() { return LignesDossier(QStringLiteral("SELECT REG_CODE, REG_LIBELLE FROM REGROUPEMENT ORDER BY REG_CODE")); }
    static QStringList Affectations()
    {
        // The condition drops accounts without a grouping code, whether empty or null, since a
        // comparison with null is not true in SQL.
        return LignesDossier(QStringLiteral("SELECT CPT_CODE, CPT_REGROUP_EC FROM COMPTE WHERE CPT_REGROUP_EC <> \"\" ORDER BY CPT_CODE"));
    }
    // Types a new row through the grid as a user would (each key to the widget that has the
    // focus: the grid, then its cell editor): the code, Tab, the label, Enter.
    void Saisir(const QString& Code, const QString& Libelle)
    {
        FFenetre.Ajouter();
        // The focus is looked up again for each character: the cell editor can take it after the
        // first key, and a widget kept from before would then miss the rest of the text.
        auto taper = [](const QString& Texte) {
            for (const QChar c : Texte)
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
        };
        taper(Code);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        taper(Libelle);
        // Return does not finish the job: the row is still unposted afterwards, and closing the
        // window is what posts or refuses it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Members are built in this order and destroyed in reverse, so the window goes away before the
    // bench that holds its bases. Keep the bench first.
    TBancCompta FBanc;
    TFormGestionRegroupementPC FFenetre;
};

TEST_F(GestionRegroupementPC, CodeTapeEnMajusculesAvecSouligne)
{
    Ouvrir();
    // Letter by letter: "ab" becomes "AB", the blank becomes "_", "c" becomes "C", and "-" and "$"
    // are dropped, which leaves "AB_C".
    Saisir(QStringLiteral("ab c-$"), QStringLiteral("Achats bis"));
    EXPECT_EQ(FFenetre.TableREGROUPEMENT().FieldByName(QStringLiteral("REG_CODE"))->AsString(), QStringLiteral("AB_C"));
    // Closing posts the row.
    EXPECT_TRUE(FFenetre.close());
    EXPECT_EQ(Codes(), (QStringList{QStringLiteral("AB_C|Achats bis"), QStringLiteral("CLI|Clients"), QStringLiteral("FOUR|Fournisseurs")}));
    // The code of a posted row cannot be typed over.
    EXPECT_TRUE(FFenetre.DBGridRegroupement()->Columns()[0]->ReadOnly());
}

TEST_F(GestionRegroupementPC, CodeExistantOuVideRefuse)
{
    Ouvrir();
    // Has to exist before any box can open, since it answers the boxes and keeps their texts in
    // order of appearance.
    TRepondeurSuite repondeur;
    // Upper case is applied before the duplicate check, so "cli" collides with the existing CLI.
    Saisir(QStringLiteral("cli"), QStringLiteral("Doublon"));
    EXPECT_FALSE(FFenetre.close());
    // A refused close keeps the row in insertion with what was typed, so the user can correct it.
    EXPECT_EQ(FFenetre.TableREGROUPEMENT().State(), dsInsert);
    EXPECT_EQ(FFenetre.TableREGROUPEMENT().FieldByName(QStringLiteral("REG_CODE"))->AsString(), QStringLiteral("CLI"));
    // The same pending row is now blank, which leads to the other refusal message.
    FFenetre.TableREGROUPEMENT().FieldByName(QStringLiteral("REG_CODE"))->SetAsString(QString());
    EXPECT_FALSE(FFenetre.close());
    EXPECT_EQ(repondeur.Messages, (QStringList{QStringLiteral("Code déjà existant, veuillez modifier votre saisie."),
                                               QStringLiteral("Opération annulée, la saisie d'un code regroupement est obligatoire")}));
    EXPECT_EQ(Codes().size(), 2);
    // Deleting the blank new row simply drops it.
    FFenetre.Supprimer();
    // With no pending row left there is nothing to validate, so the close that was refused twice
    // now succeeds.
    EXPECT_EQ(FFenetre.TableREGROUPEMENT().State(), dsBrowse);
    EXPECT_TRUE(FFenetre.close());
}

struct TCasSuppression {
    const char* Nom;
    const char* Reponse2;   // the answer to "supprimer les affectations"
    // The "account|code" pairs expected to remain in COMPTE after the deletion.
    QStringList Affectations;
};
KWE_CAS_NOMME(TCasSuppression, Nom)

class SuppressionRegroupement : public GestionRegroupementPC, public ::testing::WithParamInterface<TCasSuppression> {};

TEST_P(SuppressionRegroupement, CodeSupprimeAffectationsSelonLaReponse)
{
    Ouvrir();
    // The answers are used in order: "Oui" to go on despite the linked accounts, then the answer
    // under test.
    TRepondeurSuite repondeur({QStringLiteral("Oui"), QString::fromLatin1(GetParam().Reponse2)});
    // Supprimer works on the current row, so the table is placed on FOUR first.
    ASSERT_TRUE(FFenetre.TableREGROUPEMENT().Locate(QStringLiteral("REG_CODE"), Variant(QStringLiteral("FOUR")), TLocateOptions()));
    FFenetre.Supprimer();
    // The code itself is deleted whatever the second answer; only the accounts' assignments depend
    // on it.
    EXPECT_EQ(Codes(), QStringList{QStringLiteral("CLI|Clients")});
    EXPECT_EQ(Affectations(), GetParam().Affectations);
    EXPECT_EQ(repondeur.Messages, (QStringList{QStringLiteral("Des comptes sont liés à ce code regroupement.\r\nVoulez-vous continuer ?"),
                                               QStringLiteral("Voulez-vous supprimer les affectations de ce code ?")}));
}

// FOUR is assigned to 401000 and 601000. With "Non" both keep it although the code no longer
// exists; with "Oui" both are cleared and only 411000, assigned to CLI, is left.
const TCasSuppression KCasSuppression[] = {
    {"OuiPuisNon_affectations_gardees", "Non",
     {QStringLiteral("401000|FOUR"), QStringLiteral("411000|CLI"), QStringLiteral("601000|FOUR")}},
    {"OuiPuisOui_affectations_videes", "Oui", {QStringLiteral("411000|CLI")}},
};
INSTANTIATE_TEST_SUITE_P(DeuxReponses, SuppressionRegroupement, ::testing::ValuesIn(KCasSuppression), kwetest::NomDuCas());

TEST_F(GestionRegroupementPC, NonALaPremiereQuestionNeSupprimeRien)
{
    Ouvrir();
    // A single answer is enough: a refusal at the first question must stop there, which the
    // message count of 1 confirms.
    TRepondeurSuite repondeur({QStringLiteral("Non")});
    ASSERT_TRUE(FFenetre.TableREGROUPEMENT().Locate(QStringLiteral("REG_CODE"), Variant(QStringLiteral("CLI")), TLocateOptions()));
    FFenetre.Supprimer();
    EXPECT_EQ(Codes().size(), 2);
    EXPECT_EQ(repondeur.Messages.size(), 1);
    // Refusing must not mark the data as modified.
    EXPECT_FALSE(FFenetre.DonneeModifie);
}

TEST_F(GestionRegroupementPC, CodeAjoutExistantNeCommenceAucuneLigne)
{
    // An existing code is selected rather than inserted, which avoids starting a row that could
    // only be refused as a duplicate.
    Ouvrir(QStringLiteral("CLI"));
    EXPECT_EQ(FFenetre.TableREGROUPEMENT().State(), dsBrowse);
    EXPECT_EQ(FFenetre.TableREGROUPEMENT().FieldByName(QStringLiteral("REG_CODE"))->AsString(), QStringLiteral("CLI"));
}

TEST_F(GestionRegroupementPC, CodeAjoutNouveauProposeLaLigne)
{
    Ouvrir(QStringLiteral("STK"));
    EXPECT_EQ(FFenetre.TableREGROUPEMENT().State(), dsInsert);
    // The code is already filled in from the proposal, so the label is all that is missing before
    // closing posts the row.
    FFenetre.TableREGROUPEMENT().FieldByName(QStringLiteral("REG_LIBELLE"))->SetAsString(QStringLiteral("Stocks"));
    EXPECT_TRUE(FFenetre.close());
    EXPECT_TRUE(Codes().contains(QStringLiteral("STK|Stocks")));
}

// Runs pdftotext, where the final "-" sends the text to standard output. If the tool cannot start
// or does not finish in time the result is empty, and the caller's text checks then fail.
QString TextePdf(const QString& Pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf, QStringLiteral("-")});
    if (!p.waitForFinished(kwetest::KDelaiGenereuxMs)) {
        p.kill();
        // Gives the killed process a moment to end before the QProcess object is destroyed.
        p.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(GestionRegroupementPC, EditionListeLesCodes)
{
    FBanc.BaseCabinet().Lier(*DataModuleBDDCompta()->DatabaseC_COMPTA());
    TFormEditionRegroupementPC edition;
    // The pages must be prepared before they can be exported; the test then goes straight to a PDF
    // without printing.
    ASSERT_TRUE(edition.Preparer());
    const QString pdf = QDir(kwetest::OutputDir()).filePath(QStringLiteral("edition_regroupements.pdf"));
    ASSERT_TRUE(edition.QuickRep()->Pages().EnregistrerPDF(pdf));
    const QString texte = TextePdf(pdf);
    EXPECT_TRUE(texte.contains(QStringLiteral("Edition des regroupements"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("CLI"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Fournisseurs")));
    EXPECT_TRUE(texte.contains(QStringLiteral("Libellé")));
    // The listing follows the code order. The search is case sensitive, so the labels "Clients"
    // and "Fournisseurs" are not taken for the codes. A missing CLI would give -1 and pass here,
    // which is why its presence is checked above.
    EXPECT_LT(texte.indexOf(QStringLiteral("CLI")), texte.indexOf(QStringLiteral("FOUR")));
    EXPECT_TRUE(texte.contains(QStringLiteral(" - ") + NomDossierEnCours())) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Page - 1")));
}

TEST_F(GestionRegroupementPC, EditionVide)
{
    TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("DELETE FROM REGROUPEMENT"));
    TRepondeurSuite repondeur;
    TFormEditionRegroupementPC edition;
    // With no codes the listing gives back no report, and the user gets a message instead.
    EXPECT_EQ(edition.Imprimer(), nullptr);
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Il n'y a aucune donnée à éditer !")});
}

// A published dossier: the copy's table is rewritten once on closing, labels intact; the
// accounts' assignment is cleared there too.
TEST_F(GestionRegroupementPC, CopieEnLigneAFermeture)
{
    KWE_EXIGER_MARIADB(serveur);
    kwecompta::TCopieEnLigne copie(FBanc, serveur, kwecompta::DescriptionDossierComptes());
    ASSERT_TRUE(DossierPublieWeb(true));
    Ouvrir();
    EXPECT_TRUE(FFenetre.close());
    const QString enLigne = QStringLiteral("SELECT REG_CODE, REG_LIBELLE FROM REGROUPEMENT ORDER BY REG_CODE");
    copie.Brut(QStringLiteral("INSERT INTO REGROUPEMENT (REG_CODE, REG_LIBELLE) VALUES ('VIEUX', 'x')"));
    // Nothing changed: the copy is left alone.
    EXPECT_EQ(copie.Lignes(enLigne).size(), 3);

    Ouvrir();
    TRepondeurSuite repondeur({QStringLiteral("Oui"), QStringLiteral("Oui")});
    ASSERT_TRUE(FFenetre.TableREGROUPEMENT().Locate(QStringLiteral("REG_CODE"), Variant(QStringLiteral("FOUR")), TLocateOptions()));
    FFenetre.Supprimer();
    // The row goes in through the table, not the keyboard, to control the exact label.
    FFenetre.TableREGROUPEMENT().Append();
    FFenetre.TableREGROUPEMENT().FieldByName(QStringLiteral("REG_CODE"))->SetAsString(QStringLiteral("Q"));
    FFenetre.TableREGROUPEMENT().FieldByName(QStringLiteral("REG_LIBELLE"))->SetAsString(QStringLiteral("l'\"x\" \\"));
    FFenetre.TableREGROUPEMENT().Post();
    EXPECT_TRUE(FFenetre.close());
    // VIEUX existed only in the copy. Its absence shows that the table is replaced as a whole, not
    // merged with the dossier's rows.
    EXPECT_EQ(copie.Lignes(enLigne), (QStringList{QStringLiteral("CLI|Clients"), QStringLiteral("Q|l'\"x\" \\")}));
    EXPECT_EQ(copie.Lignes(QStringLiteral("SELECT CPT_CODE FROM COMPTE WHERE CPT_REGROUP_EC = 'FOUR'")), QStringList{});
}

}   // namespace
