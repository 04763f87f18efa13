// The report engine's data source on real bases (Jet stand-in and SQLite files): a state without
// a source of its own reads its table in primary-key order whatever the storage order; a closed
// table set for key searches prints all its rows; a state that prints rows and gets none
// follows ImprimerSiVide. Pages are written as page files and their texts read back.
#include "tests/printing/EtatsListing.h"
#include "data/noyau/U_KWETable.h"
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "tests/data/BaseDeclaree.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CasBaseDonneesEtat {
    const char* Nom;
    const char* Fichier;   // ".MDB": Jet stand-in; ".DB": SQLite
    const char* Logique;
};
KWE_CAS_NOMME(CasBaseDonneesEtat, Nom)

// The merge-field texts of the page files, page after page.
QStringList TextesPagesDonneesEtat(const QString& Base, int Pages)
{
    QStringList valeurs;
    for (int i = 1; i <= Pages; ++i) {
        TEnregHeader h;
        TListeBandes bandes;
        TListeComposants composants;
        ChargerFichierCDE(Base + QStringLiteral(".cde") + QString::number(i), h, bandes, composants);
        for (int j = 1; j <= composants.NbComposants(); ++j)
            if (auto* r = dynamic_cast<TCRubrique*>(composants.LComposant(j)))
                valeurs << r->Caption;
        bandes.DetruireComposants();
        composants.DetruireComposants();
    }
    return valeurs.filter(QRegularExpression(QStringLiteral("^v")));
}

etatslisting::TEtatDecrit EtatBandesDonneesEtat(const QString& Logique)
{
    etatslisting::TEtatDecrit e;
    e.Header._TypeAcces = taNormal;
    e.Header._Alias = Logique;
    e.Header._Table = QStringLiteral("T");
    e.Bandes = {{tbHautDePage, QStringLiteral("ENTETE"), 40, {}, clBlanc, {QStringLiteral("Liste")}},
                {tbDetail, QStringLiteral("DETAIL"), 15, {}, clBlanc, {QStringLiteral("=V")}},
                {tbBasDePage, QStringLiteral("PIED"), 30, {}, clBlanc, {QStringLiteral("Pied")}}};
    return e;
}

etatslisting::TEtatDecrit EtatFondDePageDonneesEtat(const QString& Logique)
{
    etatslisting::TEtatDecrit e;
    e.Header._TypeAcces = taNormal;   // one page per row
    e.Header._Alias = Logique;
    e.Header._Table = QStringLiteral("T");
    e.Bandes = {{tbFDP, QStringLiteral("FOND"), 1000, {}, clBlanc, {QStringLiteral("Fiche"), QStringLiteral("=V")}}};
    return e;
}

class DonneesEtatBase : public ::testing::TestWithParam<CasBaseDonneesEtat> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        FBase = reglestest::CreerBaseFichier(FDossier.path(), QString::fromUtf8(GetParam().Fichier), Logique(),
                                             {{QStringLiteral("T"), QStringLiteral("CODE"), QStringLiteral("CODE:T V:T")}});
    }
    void TearDown() override { FBase.reset(); }
    QString Logique() const { return QString::fromUtf8(GetParam().Logique); }
    void Inserer(const QStringList& Codes)
    {
        for (const QString& c : Codes)
            reglestest::Executer(*FBase, QStringLiteral("INSERT INTO T (CODE, V) VALUES ('%1', 'v%1')").arg(c));
    }
    QString Etat(const etatslisting::TEtatDecrit& e, const QString& Nom)
    {
        const QString f = FDossier.filePath(Nom);
        e.Ecrire(f);
        return f;
    }
    // Prints to page files named Nom; the engine's error goes to the caller.
    void Imprimer(TImpressionCDE& Moteur, const QString& Nom)
    {
        Moteur.DestImp = diFichiers;
        Moteur.FichierDestination = FDossier.filePath(Nom);
        Moteur.Imprimer();
    }
    QTemporaryDir FDossier;
    std::unique_ptr<TKWEDataBase> FBase;
};

} // namespace

// Rows stored C, A, B print A, B, C: the state's own source reads its table in key order, for a
// band state without breaks and for a page-background state of one page per row.
TEST_P(DonneesEtatBase, LignesImprimeesDansLOrdreDeLaCle)
{
    Inserer({QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")});
    ASSERT_EQ(reglestest::Lire(*FBase, QStringLiteral("SELECT V FROM T")).join(QLatin1Char(',')), QStringLiteral("vC,vA,vB"))
        << "stored out of key order";
    const QStringList attendu{QStringLiteral("vA"), QStringLiteral("vB"), QStringLiteral("vC")};

    TImpressionCDE bandes;
    bandes.SetFichierSource(Etat(EtatBandesDonneesEtat(Logique()), QStringLiteral("BANDES.cde")));
    bandes.Charger();
    bandes.InitialiserSourceDeDonnees();
    Imprimer(bandes, QStringLiteral("PB"));
    EXPECT_EQ(TextesPagesDonneesEtat(FDossier.filePath(QStringLiteral("PB")), bandes.NbPagesReel()), attendu);

    TImpressionCDE fond;
    fond.SetFichierSource(Etat(EtatFondDePageDonneesEtat(Logique()), QStringLiteral("FOND.cde")));
    fond.Charger();
    fond.InitialiserSourceDeDonnees();
    Imprimer(fond, QStringLiteral("PF"));
    EXPECT_EQ(fond.NbPagesReel(), 3);
    EXPECT_EQ(TextesPagesDonneesEtat(FDossier.filePath(QStringLiteral("PF")), fond.NbPagesReel()), attendu);
    EXPECT_FALSE(fond.Donnees()->Active()) << "the engine's own table is closed after printing";
}

// A closed table given by the caller in key-search mode prints every row, in key order.
TEST_P(DonneesEtatBase, TableEnModeRechercheImprimeeEntiere)
{
    Inserer({QStringLiteral("E"), QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("C")});
    TKWETable table;
    table.SetDatabaseName(Logique());
    table.SetTableName(QStringLiteral("T"));
    table.SetIndexName(QStringLiteral("PrimaryKey"));
    table.SetModeChargement(mcRecherche);
    TImpressionCDE moteur;
    moteur.SetFichierSource(Etat(EtatBandesDonneesEtat(Logique()), QStringLiteral("BANDES.cde")));
    moteur.Charger();
    moteur.SetDonnees(&table);
    moteur.InitialiserSourceDeDonnees();
    Imprimer(moteur, QStringLiteral("PR"));
    EXPECT_EQ(TextesPagesDonneesEtat(FDossier.filePath(QStringLiteral("PR")), moteur.NbPagesReel()),
              (QStringList{QStringLiteral("vA"), QStringLiteral("vB"), QStringLiteral("vC"), QStringLiteral("vD"),
                           QStringLiteral("vE")}));
}

// An empty table: a band state prints its header and footer page when it prints empty, else it
// says there is nothing to print and writes no page; a page-background state of one page per row
// always says so.
TEST_P(DonneesEtatBase, TableVideSelonImprimerSiVide)
{
    struct Cas {
        const char* Nom;
        bool FondDePage;
        bool ImprimerSiVide;
        bool Imprime;
    };
    for (const Cas& c : {Cas{"BandesImprimeesVides", false, true, true}, Cas{"BandesNonImprimeesVides", false, false, false},
                         Cas{"FondDePage", true, true, false}}) {
        TKWETable table;
        table.SetDatabaseName(Logique());
        table.SetTableName(QStringLiteral("T"));
        table.SetModeChargement(mcRecherche);
        TImpressionCDE moteur;
        moteur.SetFichierSource(Etat(c.FondDePage ? EtatFondDePageDonneesEtat(Logique()) : EtatBandesDonneesEtat(Logique()),
                                     QString::fromUtf8(c.Nom) + QStringLiteral(".cde")));
        moteur.Charger();
        moteur.SetDonnees(&table);
        moteur.InitialiserSourceDeDonnees();
        moteur.ImprimerSiVide = c.ImprimerSiVide;
        const QString pages = QStringLiteral("P") + QString::fromUtf8(c.Nom);
        bool rien = false;
        try {
            Imprimer(moteur, pages);
        } catch (const EMoteurImpression& e) {
            EXPECT_EQ(e.CodeErreur(), ceRienAImprimer) << c.Nom;
            rien = true;
        }
        EXPECT_EQ(rien, !c.Imprime) << c.Nom;
        EXPECT_EQ(QFileInfo::exists(FDossier.filePath(pages) + QStringLiteral(".cde1")), c.Imprime) << c.Nom;
        if (c.Imprime) {
            EXPECT_TRUE(TextesPagesDonneesEtat(FDossier.filePath(pages), 1).isEmpty()) << c.Nom;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bases, DonneesEtatBase,
                         ::testing::Values(CasBaseDonneesEtat{"Jet", "ETAT.MDB", "DB_ETAT_JET"},
                                           CasBaseDonneesEtat{"SQLite", "ETAT.DB", "DB_ETAT_SQLITE"}),
                         [](const ::testing::TestParamInfo<CasBaseDonneesEtat>& i) { return std::string(i.param.Nom); });
