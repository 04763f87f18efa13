// The listing base form on real reports laid out by the report engine: amounts shrunk band by
// band, the edition date following the dossier's setting, the header filled with the firm and
// dossier names (its page written as a PNG), the document-store controls, filing through a
// recording document store and mailing through a recording xdg-email.
#include "common/D_BDDCommun.h"
#include "common/F_FicheBDDEdition.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_ListeAppli.h"
#include "data/noyau/U_KWEBdd.h"
#include "platform/report/Rapport.h"
#include "printing/apercu/F_ChoixImpression.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/BasesCommunes_Descriptions.h"
#include "tests/fixtures/PixelsPage.h"
#include "tests/fixtures/ProgrammeEnregistreur.h"
#include "tests/fixtures/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ---- Large amounts ----

// How wide the amount's column is: fitting at size 8, 7 or 6, or too narrow even at 6 (5).
struct CasMontantLarge {
    const char* Nom;
    QString Texte;
    // Chooses the column's width in the test; it is not a size the form receives.
    int Palier;
    bool GestionMilliard;
    // Font size of the label while the first line is printed; the second line is expected at 8 in
    // all cases.
    qreal TailleAttendue;
    QString TexteAttendu;
};
KWE_CAS_NOMME(CasMontantLarge, Nom)

class MontantLargeTable : public ::testing::TestWithParam<CasMontantLarge> {};

TEST_P(MontantLargeTable, ReduitJusquA6PuisOteLesBlancsEtLaBandeSuivanteRepartA8)
{
    const CasMontantLarge& c = GetParam();
    const QFont police(QStringLiteral("DejaVu Sans"), 8);
    auto largeur = [&](int Taille) {
        QFont p = police;
        // Text width in millimetres plus a margin of 2 pixels at 96 per inch, about 0.53 mm.
        p.setPointSize(Taille);
        return TFicheBDDEdition::DimensionTexte(c.Texte, p, 0) + 25.4 / 96.0 * 2;
    };
    // The column is derived from measured widths, so the cases hold whatever the font's metrics.
    // For 7 it lies halfway between the widths at 7 and at 8: size 8 overflows and size 7 fits.
    // For 8 it is 0.2 mm wider than the text at 8, and for 5 it is 0.2 mm narrower than the text
    // at 6, so no size fits.
    const double colonne = c.Palier == 8   ? largeur(8) + 0.2
                           : c.Palier == 5 ? largeur(6) - 0.2
                                           : (largeur(c.Palier) + largeur(c.Palier + 1)) / 2;
    auto rapport = std::make_shared<TRapport>();
    TBande* bande = rapport->AjouterBande(TTypeBandeRapport::Chaines, QStringLiteral("QRBandLignes"));
    // The second line is short and fits at 8; it shows whether the reduction made for the first
    // one leaks into it.
    bande->Lignes = {c.Texte, QStringLiteral("1,00")};
    auto* montant = bande->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelMontant"));
    montant->Source = TEtiquetteRapport::TSource::LigneChaines;
    montant->Police = police;
    montant->Largeur = colonne;
    montant->Alignement = TAlignementTexte::Droite;
    std::vector<qreal> tailles;
    // The size has to be caught here, since the label is back at 8 once the report is prepared.
    // The hook is set before the listing is declared, so the form must keep it running, and must
    // not restore the font before it has run.
    bande->ApresImpression = [&](TBande&, bool) { tailles.push_back(montant->Police.pointSizeF()); };
    TFicheBDDEdition fiche;
    fiche.SetEnteteAuto(false);
    fiche.SetGestionMilliard(c.GestionMilliard);
    fiche.DeclarerEdition(rapport);

    rapport->Prepare();

    ASSERT_EQ(tailles.size(), 2u);
    EXPECT_EQ(tailles[0], c.TailleAttendue);
    EXPECT_EQ(tailles[1], 8);
    ASSERT_EQ(rapport->Pages().Textes.size(), 1u);
    QStringList textes;
    for (const TTexteEnregistre& t : rapport->Pages().Textes[0])
        textes << t.Texte;
    // What was really written on the page: the blanks go from the text when size 6 is not enough,
    // and the next line is left alone.
    EXPECT_EQ(textes, (QStringList{c.TexteAttendu, "1,00"}));
    EXPECT_EQ(montant->Police.pointSizeF(), 8);
    // The label must again read the band's lines; a fixed text left in it would be repeated on the
    // following lines.
    EXPECT_EQ(montant->Source, TEtiquetteRapport::TSource::LigneChaines);
    // The form's list of labels to restore is empty at the end, so nothing is carried over to
    // another run.
    EXPECT_TRUE(fiche.TabComposantsMilliard().empty());
}

// In the narrowest column "12 345 678,90" goes down to 6 and then becomes "12345678,90". "Total
// général" overflows as well but is no amount, so it keeps its size and its blank. The last case
// has the same column and amount with the handling switched off: nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Colonnes, MontantLargeTable,
    ::testing::Values(CasMontantLarge{"tient_a_8", "12 345 678,90", 8, true, 8, "12 345 678,90"},
                      CasMontantLarge{"tient_a_7", "12 345 678,90", 7, true, 7, "12 345 678,90"},
                      CasMontantLarge{"tient_a_6", "12 345 678,90", 6, true, 6, "12 345 678,90"},
                      CasMontantLarge{"trop_large_a_6_sans_blancs", "12 345 678,90", 5, true, 6, "12345678,90"},
                      CasMontantLarge{"texte_non_numerique_intact", "Total général", 5, true, 8, "Total général"},
                      CasMontantLarge{"sans_gestion_des_milliards", "12 345 678,90", 5, false, 8, "12 345 678,90"}),
    kwetest::NomDuCas());

// ---- With the common base and dossier 01/D1 open ----

// A document store that records what it is asked to file.
class TMagasinEnregistreurEdition : public TMagasinDocuments {
public:
    int ObtenirProgrammeGed(bool) override { return 2; }
    void DefinirProgrammeGed(int) override {}
    // CCCC alone has a filing path; another function gets an empty one, with the same identifier
    // and automatic flag.
    void LirePlanClassement(const QString& FctCode, QString& Chemin, int& Id, bool& Auto) override
    {
        Chemin = FctCode == QLatin1String("CCCC") ? QStringLiteral("Compta\\Editions") : QString();
        Id = 7;
        Auto = true;
    }
    // Turns "Compta\Editions" into "Compta -> Editions", the form the tooltip is expected to show.
    QString FormaterCheminPlanClassement(const QString& Chemin) override
    {
        return QString(Chemin).replace(QStringLiteral("\\"), QStringLiteral(" -> "));
    }
    int ArchiverDocumentsGed(const QString& FctCode, const QStringList& Documents, int Options, TDateTime DateGed) override
    {
        Classements.push_back({FctCode, Documents, Options, DateGed});
        // A fixed identifier, found again in IdentifiantGedEdition after a filing.
        return 42;
    }
    struct TClassement {
        QString FctCode;
        QStringList Documents;
        int Options;
        TDateTime DateGed;
    };
    // In the order of the calls, so a test can tell the first filing from the second.
    std::vector<TClassement> Classements;
};

// The firm's functions and rights, and a mask for the listings of CCCC.
kwebases::TDescriptionBase DescriptionCommunEdition()
{
    kwebases::TDescriptionBase d = kwebases::DescriptionCommun();
    kwebases::AjouterDroitsCommun(d);
    // With this mask a report titled "Balance" in dossier D1 is named "Balance D1".
    d.Lignes.push_back(kwebases::TLigneBase{QStringLiteral("PLAN_CLASSEMENT"),
                                            {{QStringLiteral("FONC_CODE"), QStringLiteral("CCCC")},
                                             {QStringLiteral("PC_MASQUE"), QStringLiteral("[TITRE] [CODE_DOSSIER]")}}});
    return d;
}

// Common base, recording store and rights for the tests that need a dossier. SetUp registers the
// hooks but opens nothing: each test calls Ouvrir itself, which lets it change the firm's name
// first. The store and the rights check point into the fixture, so they must not be used after the
// test.
class FicheBDDEditionDossierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DefinirApplisEnCours(TAppli{aCompta});
        DefinirMagasinDocuments(&FMagasin);
        // FDroits is read at each check, so a test can still withdraw a right after SetUp.
        TFicheBDDEdition::DefinirAccesFonction([this](const QString& Fct) { return FDroits.contains(Fct); });
    }
    static void Ouvrir(const QString& NomCabinet = QString())
    {
        // Written before the dossier is opened, so that the opening already finds the new name.
        if (!NomCabinet.isEmpty())
            KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"),
                                QStringLiteral("UPDATE CABINET SET CAB_RS = '%1' WHERE CAB_CODE = '01'").arg(NomCabinet));
        kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    }
    // First member, so the bases are open before the store and the rights are built, and close
    // after them.
    kwebases::TBasesCommunesOuvertes FBases{kwebases::TMoteurBase::SQLite, std::nullopt, DescriptionCommunEdition()};
    TMagasinEnregistreurEdition FMagasin;
    QStringList FDroits{QStringLiteral("TGED")};
};

struct CasDateEdition {
    const char* Nom;
    // "O" prints the date and "N" does not. With "C" the firm's own setting decides, and here it
    // says no.
    QString Valeur;   // PAR_AFF_DATE_EDITION of the dossier
    bool DateImprimee;
};
KWE_CAS_NOMME(CasDateEdition, Nom)

class DateEditionTable : public FicheBDDEditionDossierTest, public ::testing::WithParamInterface<CasDateEdition> {};

TEST_P(DateEditionTable, LesChampsDateEtHeureSuiventLeDossier)
{
    Ouvrir();
    // This is the dossier's own base, so the update comes after the opening, and before the form
    // is given the report.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                        QStringLiteral("UPDATE PARAMETRE SET PAR_AFF_DATE_EDITION = '%1'").arg(GetParam().Valeur));
    auto rapport = std::make_shared<TRapport>();
    TBande* haut = rapport->AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("QRBandEntete"));
    auto* date = haut->Ajouter<TDonneeSystemeRapport>(QStringLiteral("QRSysDataDate1"));
    // Keeps the default kind of data, while the two fields below set theirs. The three stand one
    // under the other at 0, 6 and 12 mm.
    date->Texte = QStringLiteral("Edité le ");
    auto* heure = haut->Ajouter<TDonneeSystemeRapport>(QStringLiteral("QRSysDataHeure1"));
    heure->Donnee = TDonneeSystemeRapport::TDonnee::Heure;
    heure->Texte = QStringLiteral("à ");
    heure->Haut = 6;
    auto* page = haut->Ajouter<TDonneeSystemeRapport>(QStringLiteral("QRSysDataPage"));
    page->Donnee = TDonneeSystemeRapport::TDonnee::NumeroPage;
    page->Texte = QStringLiteral("Page ");
    page->Haut = 12;
    TFicheBDDEdition fiche;
    fiche.SetEnteteAuto(false);
    fiche.DeclarerEdition(rapport);
    rapport->Prepare();
    QStringList debuts;
    // Two characters are enough to tell the fields apart and leave out the date and time, which
    // change from run to run.
    for (const TTexteEnregistre& t : rapport->Pages().Textes.at(0))
        debuts << t.Texte.left(2);
    // The setting removes the date and the time together; the page number is printed in all cases.
    EXPECT_EQ(debuts, (GetParam().DateImprimee ? QStringList{"Ed", "à ", "Pa"} : QStringList{"Pa"}));
}

INSTANTIATE_TEST_SUITE_P(Reglages, DateEditionTable,
                         ::testing::Values(CasDateEdition{"non", "N", false}, CasDateEdition{"oui", "O", true},
                                           CasDateEdition{"cabinet_qui_dit_non", "C", false}),
                         kwetest::NomDuCas());

struct CasControlesGed {
    const char* Nom;
    bool AccesClient;
    bool DroitTGED;
    // The box and the automatic choice are tested for being enabled, the manual choice and the
    // certification for being shown.
    bool CaseActive, AutoActif, ManuelVisible, CertifierVisible;
    QString Bulle;
};
KWE_CAS_NOMME(CasControlesGed, Nom)

class ControlesGedTable : public FicheBDDEditionDossierTest, public ::testing::WithParamInterface<CasControlesGed> {};

TEST_P(ControlesGedTable, SuiventLeDroitEtLeModeAccesClient)
{
    const CasControlesGed& c = GetParam();
    Ouvrir();
    // Set after the opening and for D1, the dossier just opened.
    DataModuleBDDCommun()->DefinirModeAccesClient(c.AccesClient, QStringLiteral("D1"));
    if (!c.DroitTGED)
        FDroits.clear();
    // The print-choice window's controls as they start: enabled and shown.
    QWidget fenetre;
    // The window owns the four controls and frees them at the end of the test.
    auto* caseGed = new QCheckBox(&fenetre);
    auto* automatique = new QRadioButton(&fenetre);
    auto* manuel = new QRadioButton(&fenetre);
    auto* certifier = new QCheckBox(&fenetre);
    TFicheBDDEdition::ConfigurerControlesGed(QStringLiteral("CCCC"), caseGed, automatique, manuel, certifier, nullptr);
    EXPECT_EQ(caseGed->isEnabled(), c.CaseActive);
    EXPECT_EQ(automatique->isEnabled(), c.AutoActif);
    // isHidden, not isVisible: the window is never shown, so isVisible would be false for each
    // control, even one that the form left alone.
    EXPECT_EQ(!manuel->isHidden(), c.ManuelVisible);
    EXPECT_EQ(!certifier->isHidden(), c.CertifierVisible);
    EXPECT_EQ(caseGed->toolTip(), c.Bulle);
}

// Client access disables the box and the automatic choice, hides the two other controls and keeps
// the path in the tooltip. A missing right disables the same two but leaves the others shown, and
// the tooltip stays empty.
INSTANTIATE_TEST_SUITE_P(
    Modes, ControlesGedTable,
    ::testing::Values(
        CasControlesGed{"collaborateur_avec_droit", false, true, true, true, true, true, "Compta -> Editions"},
        CasControlesGed{"acces_client_choix_manuel_cache", true, true, false, false, false, false, "Compta -> Editions"},
        CasControlesGed{"sans_droit_tout_desactive", false, false, false, false, true, true, ""}),
    kwetest::NomDuCas());

TEST_F(FicheBDDEditionDossierTest, ClasseDansLaGedAvecLaDateDuMasqueEtEnvoieParMail)
{
    Ouvrir();
    auto rapport = std::make_shared<TRapport>();
    // No title is given yet, which the first filing relies on.
    rapport->AjouterBande(TTypeBandeRapport::Detail);
    TFicheBDDEdition fiche;
    fiche.SetFctCode(QStringLiteral("CCCC"));
    fiche.DeclarerEdition(rapport);
    // The mask's end date becomes the filing date: "31/12/2023" is expected in the store as 31
    // December 2023.
    fiche.MasqueDocument().AjouterCodeValeur(QStringLiteral("DATE_FIN"), QStringLiteral("31/12/2023"));
    // An empty title takes the function's label.
    fiche.ClasserEditionGed(nullptr, QStringLiteral("/srv/gl.pdf"), TChoixUtilImpression{cuiGEDAuto}, true);
    // The listing written to PDF, then filed.
    rapport->Titre = QStringLiteral("Grand livre");
    rapport->AjouterBande(TTypeBandeRapport::Detail)->Ajouter<TEtiquetteRapport>()->Texte = QStringLiteral("512000 Banque");
    rapport->Prepare();
    QTemporaryDir sortie;
    const QString pdf = sortie.filePath(QStringLiteral("gl2.pdf"));
    // Saved for real before it is filed; the beginning of the file is then read back to make sure
    // that it is a PDF.
    ASSERT_TRUE(rapport->Pages().EnregistrerPDF(pdf));
    ASSERT_TRUE(kwetest::ReadFile(pdf).startsWith("%PDF"));
    fiche.ClasserEditionGed(nullptr, pdf, TChoixUtilImpression{cuiGEDManuelle, cuiGEDAutreDossier}, false);
    ASSERT_EQ(FMagasin.Classements.size(), 2u);
    EXPECT_EQ(FMagasin.Classements[0].FctCode, QStringLiteral("CCCC"));
    // A document reaches the store as path, title and flag joined by semicolons. The flag is the
    // last argument of ClasserEditionGed: 1 for the first filing, 0 for the second.
    EXPECT_EQ(FMagasin.Classements[0].Documents, QStringList{"/srv/gl.pdf;Fonction CCCC;1"});
    EXPECT_EQ(FMagasin.Classements[1].Documents, QStringList{pdf + ";Grand livre;0"});
    // The user's choice reaches the store.
    EXPECT_EQ(FMagasin.Classements[0].Options, 1 << cuiGEDAuto);
    // Each choice is one bit of the number, at the position of its value, so two choices give two
    // bits.
    EXPECT_EQ(FMagasin.Classements[1].Options, (1 << cuiGEDManuelle) | (1 << cuiGEDAutreDossier));
    EXPECT_EQ(FMagasin.Classements[1].DateGed, EncodeDate(2023, 12, 31));
    EXPECT_EQ(fiche.IdentifiantGedEdition(), 42);

    // Stands in for the real xdg-email and keeps its arguments, so no message is sent.
    kwetest::TProgrammeEnregistreur xdg(QStringLiteral("xdg-email"), 0, QByteArray(), true);
    fiche.SurMailClick(nullptr, QStringLiteral("d1@client.fr"), pdf);
    const QStringList args = xdg.Arguments();
    // Three arguments up to the subject's text, two for the body, then the attachment's option,
    // its path and the address. The body contains the day's date, so its beginning alone is
    // compared.
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args.mid(0, 3), (QStringList{"--utf8", "--subject", "Transfert d'une édition par e-mail"}));
    EXPECT_TRUE(args[4].startsWith(QStringLiteral("Edition générée le "))) << args[4].toStdString();
    EXPECT_EQ(args.mid(5), (QStringList{"--attach", pdf, "d1@client.fr"}));
}

TEST_F(FicheBDDEditionDossierTest, LaPrevisualisationNommeLeDocumentParLeMasqueEtPrendLAdresseDuDossier)
{
    Ouvrir();
    auto rapport = std::make_shared<TRapport>();
    rapport->Titre = QStringLiteral("Balance");
    rapport->AjouterBande(TTypeBandeRapport::Detail);
    TFicheBDDEdition fiche;
    fiche.SetFctCode(QStringLiteral("CCCC"));
    fiche.DeclarerEdition(rapport);
    TFormPrevisuGen previsu;
    // The form's own handler is lent to the preview; with a dossier open it must still be there
    // after the preparation.
    previsu.SetSurGEDClick(fiche.SurGEDClick);
    fiche.PreparerPrevisualisation(&previsu);
    // The preparation changes the report's own title, so what prints or files it afterwards sees
    // the masked name.
    EXPECT_EQ(rapport->Titre, QStringLiteral("Balance D1"));
    EXPECT_EQ(previsu.AdresseEMailDest, QStringLiteral("d1@client.fr"));
    ASSERT_NE(previsu.FormChoixImpression(), nullptr);
    // The path follows the running application, set to aCompta in SetUp.
    EXPECT_EQ(previsu.FormChoixImpression()->CheminEtats(), QStringLiteral("Software\\MERIL-TASKA\\PymCompta\\ChoixImpression"));
    EXPECT_TRUE(static_cast<bool>(previsu.SurGEDClick()));
    // A list of reports: every one takes the name made from the first one's title (by a form
    // whose mask has no title recorded yet: the first name given stays the mask's [TITRE]).
    TRapport premier, second;
    premier.Titre = QStringLiteral("Journal");
    second.Titre = QStringLiteral("Autre");
    // With a list filled in, the titles changed are those of its reports. The second loses "Autre"
    // for the name built from the first.
    previsu.ListeQuickReports = {&premier, &second};
    TFicheBDDEdition autre;
    autre.SetFctCode(QStringLiteral("CCCC"));
    autre.PreparerPrevisualisation(&previsu);
    EXPECT_EQ(premier.Titre, QStringLiteral("Journal D1"));
    EXPECT_EQ(second.Titre, QStringLiteral("Journal D1"));
}

// Without the fixture: no dossier is open, so there is nothing to file under.
TEST(FicheBDDEditionSansDossier, LaPrevisualisationRetireLeClassementGed)
{
    TFicheBDDEdition fiche;
    TFormPrevisuGen previsu;
    previsu.SetSurGEDClick(fiche.SurGEDClick);
    // Makes sure that a handler was there, otherwise the last check would pass without proving
    // anything.
    ASSERT_TRUE(static_cast<bool>(previsu.SurGEDClick()));
    fiche.PreparerPrevisualisation(&previsu);
    EXPECT_FALSE(static_cast<bool>(previsu.SurGEDClick()));
}

TEST_F(FicheBDDEditionDossierTest, EnteteAvecUnLongNomDeCabinetGrandirLesCadres)
{
    // Chosen too long for the left frame at 14 points, which forces the frame to grow.
    Ouvrir(QStringLiteral("Cabinet Expertise Comptable Martin Durand Associés"));
    auto rapport = std::make_shared<TRapport>();
    rapport->Titre = QStringLiteral("Balance");
    TBande* haut = rapport->AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("QRBandEntete"));
    haut->Hauteur = 25;
    // Positions and sizes are in millimetres; 8.7 is about 33 pixels at 96 per inch.
    auto cadre = [&](const QString& Nom, double Gauche, double Largeur) {
        auto* f = haut->Ajouter<TFormeRapport>(Nom);
        f->Gauche = Gauche;
        f->Largeur = Largeur;
        f->Hauteur = 8.7;
        return f;
    };
    TFormeRapport* gauche = cadre(QStringLiteral("QRShapeGauche"), 0, 60);
    // Overlaps the left frame at first, 30 to 80 against 0 to 60, so the form has to move it.
    TFormeRapport* milieu = cadre(QStringLiteral("QRShapeMilieu"), 30, 50);
    TFormeRapport* droit = cadre(QStringLiteral("QRShapeDroit"), 165, 25);
    auto* cabinet = haut->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelNomCabinet"));
    auto* dossier = haut->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelNomDossier"));
    for (TEtiquetteRapport* l : {cabinet, dossier})
        l->Police = QFont(QStringLiteral("DejaVu Sans"), 14);
    auto* page = haut->Ajouter<TDonneeSystemeRapport>(QStringLiteral("QRSysDataPage"));
    page->Donnee = TDonneeSystemeRapport::TDonnee::NumeroPage;
    page->Gauche = 167;
    page->Texte = QStringLiteral("Page : ");
    TBande* detail = rapport->AjouterBande(TTypeBandeRapport::Detail);
    detail->Ajouter<TEtiquetteRapport>()->Texte = QStringLiteral("401000 Fournisseurs");
    TFicheBDDEdition fiche;
    // Declaring the listing fills and lays out the header at once: the checks that follow come
    // before Prepare.
    fiche.DeclarerEdition(rapport);

    EXPECT_EQ(cabinet->Texte, QStringLiteral("Cabinet Expertise Comptable Martin Durand Associés"));
    EXPECT_EQ(dossier->Texte, QStringLiteral("M. DUPONT Jean"));
    // The left frame stops at 300 pixels, 79.375 mm. What does not fit in that width has to go
    // into the height.
    EXPECT_DOUBLE_EQ(gauche->Largeur, 300 * 25.4 / 96);
    EXPECT_GT(gauche->Hauteur, 33 * 25.4 / 96);
    EXPECT_DOUBLE_EQ(milieu->Gauche, 305 * 25.4 / 96);
    // The middle frame starts 5 pixels after the left one, at about 80.7 mm, and stops 5 pixels
    // before the right one at 165, which leaves it about 82.98 mm.
    EXPECT_DOUBLE_EQ(milieu->Largeur, droit->Gauche - milieu->Gauche - 5 * 25.4 / 96);
    // The three frames keep one height, that of the left one, so the header stays level.
    EXPECT_EQ(milieu->Hauteur, gauche->Hauteur);
    EXPECT_EQ(droit->Hauteur, gauche->Hauteur);
    EXPECT_DOUBLE_EQ(dossier->Gauche, milieu->Gauche + 5 * 25.4 / 96);

    rapport->Prepare();
    ASSERT_EQ(rapport->Pages().NombrePages(), 1);
    const QSizeF taille = rapport->Pages().TaillePoints();
    // One image pixel for one point of the page.
    QImage image(taille.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // In a block of its own, so that the painter is finished with the image before it is
        // saved.
        QPainter p(&image);
        p.drawPicture(0, 0, rapport->Pages().Pages[0]);
    }
    const QString sortie = kwetest::OutputDir() + QStringLiteral("/edition/entete_listing.png");
    // Saving an image does not create its folder.
    QDir().mkpath(kwetest::OutputDir() + QStringLiteral("/edition"));
    ASSERT_TRUE(image.save(sortie));
    EXPECT_EQ(QImage(sortie).size(), taille.toSize());
}

// A header designed with its frames added after the texts (filled, so that they would hide
// them): the frames, then the names, the page label and the page number come to the front in
// that order; the title, not part of the header, keeps its place; each frame shows its texts.
TEST_F(FicheBDDEditionDossierTest, EnteteDessineLesTextesSurLesCadres)
{
    Ouvrir();
    auto rapport = std::make_shared<TRapport>();
    TBande* haut = rapport->AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("QRBandEntete"));
    haut->Hauteur = 25;
    auto* cabinet = haut->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelNomCabinet"));
    auto* dossier = haut->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelNomDossier"));
    auto* page = haut->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelPage"));
    page->Texte = QStringLiteral("Page :");
    page->Gauche = 167;
    page->Largeur = 12;
    auto* numero = haut->Ajouter<TDonneeSystemeRapport>(QStringLiteral("QRSysDataPage"));
    numero->Donnee = TDonneeSystemeRapport::TDonnee::NumeroPage;
    numero->Gauche = 180;
    numero->Largeur = 8;
    // Three distinct colours, so that the pixels of one frame cannot be taken for those of
    // another.
    const QColor jaune(255, 255, 0), cyan(0, 255, 255), magenta(255, 0, 255);
    auto cadre = [&](const QString& Nom, double Gauche, double Largeur, const QColor& Couleur) {
        auto* f = haut->Ajouter<TFormeRapport>(Nom);
        f->Gauche = Gauche;
        f->Largeur = Largeur;
        f->Hauteur = 8.7;
        f->Couleur = Couleur;
        // Line and background in the same colour make the frame opaque: a text drawn before it
        // disappears.
        f->CouleurFond = Couleur;
        return f;
    };
    TFormeRapport* gauche = cadre(QStringLiteral("QRShapeGauche"), 0, 60, jaune);
    TFormeRapport* milieu = cadre(QStringLiteral("QRShapeMilieu"), 30, 50, cyan);
    TFormeRapport* droit = cadre(QStringLiteral("QRShapeDroit"), 165, 25, magenta);
    auto* titre = haut->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelTitre"));
    titre->Texte = QStringLiteral("Balance");
    titre->Haut = 15;
    TFicheBDDEdition fiche;
    fiche.DeclarerEdition(rapport);

    std::vector<const TElementRapport*> ordre;
    for (const auto& e : haut->Elements())
        ordre.push_back(e.get());
    // Elements are drawn in this order, the later ones over the earlier. Each frame comes just
    // before its own texts: left with the firm, right with the page label and number, middle with
    // the dossier. The title was added last but ends up first, because the others were brought to
    // the front and it was not.
    EXPECT_EQ(ordre, (std::vector<const TElementRapport*>{titre, gauche, cabinet, droit, page, numero, milieu, dossier}));

    rapport->Prepare();
    ASSERT_EQ(rapport->Pages().NombrePages(), 1);
    const QImage image = kwetest::ImagePageEnregistree(rapport->Pages().Pages[0], rapport->Pages().TaillePoints(), 2);
    QDir().mkpath(kwetest::OutputDir() + QStringLiteral("/edition"));
    EXPECT_TRUE(image.save(kwetest::OutputDir() + QStringLiteral("/edition/entete_textes_sur_cadres.png")));
    // Dark pixels on a frame's colour are its text. A text covered by its frame would leave none,
    // and the threshold of 50 keeps a few stray pixels from passing for one.
    for (const QColor& c : {jaune, cyan, magenta})
        EXPECT_GT(kwetest::PixelsSombresSurCouleur(image, c), 50) << c.name().toStdString();
}

}   // namespace
