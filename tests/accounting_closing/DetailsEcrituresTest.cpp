// The detail-file writers of forms 2053 and 2035 and of the closing annexes on real files: the
// dossier 01 D1 of the accounting bench (N from 01/07/2023 to 30/06/2024) with entry lines, the
// review base's central annex table, templates typed by hand in the reports folder's 2023
// sub-folder or in the radical folder (one with a UTF-8 mark), and the written files compared
// byte for byte with files typed from the rules (template lines first, then one row per item).
#include "accounting/donnees/D_BDDGuideRev.h"
#include "accounting/donnees/D_BDDPlaq.h"
#include "accounting/etats/U_GenPlaq_Details.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "platform/rtl/DateTime.h"
#include "core/U_KWEChemin.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kwecompta;

// A namespace of its own: the folder is compiled as a unity build.
namespace testdetailsecritures {

// Heads a template to mark it as UTF-8. Rows added under a template with this mark are expected in
// UTF-8, and rows under one without it in Latin-1.
const QByteArray KBom = "\xEF\xBB\xBF";
// These are the bytes of the source text, so the é takes two bytes even when the mark is left out.
// The template is expected back byte for byte: in the test without the mark this head keeps its
// UTF-8 bytes while the added rows are Latin-1.
const QByteArray KEntete2053 = "Détail 2053#(Libellé) LIB;(Charges) CH DOUBLE;(Produits) PR DOUBLE;\r\n";
const QByteArray KEntete2035 = "Detail 2035#(Libelle) LIB;(Montant) MT DOUBLE;\r\n";
// The annex heads end without a semicolon, and so do the annex rows expected below them. The heads
// and rows of the 2053 and 2035 forms do end with one.
const QByteArray KEnteteCCA = "Charges constatees d'avance#LIB;DEB;FIN;MT1;MT2;MT3\r\n";
const QByteArray KEnteteCAP = "Charges a payer#LIB;MT\r\n";

// Adds the label column to the bench's entry lines, because Ligne() writes LE_LIB and most of the
// form rows compared below take their text from it.
TDescriptionBase Dossier()
{
    TDescriptionBase d = DescriptionComptaDossierBalance();
    AjouterColonnes(d, QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("LE_LIB:T50"));
    return d;
}

// Describes the review base with no annex rows; each test adds its own through Annexe().
TDescriptionBase Revision()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_REVISION");
    d.Tables = {{QStringLiteral("CENTRAL_ANNEXE_ORI"), QStringLiteral("the central annex table"), QStringLiteral("CAO_CODE"),
                 QStringLiteral("CAO_CODE:L CODE_ORI:L CAO_ANNEXE:L CAO_NP1:B CAO_LIB:T100 CAO_MT:C CAO_DATE_DEB:D "
                                "CAO_DATE_FIN:D CPT_CODE:T13")},
                {QStringLiteral("VERSION"), QStringLiteral("the stored version"), QStringLiteral("VER_NUM"), QStringLiteral("VER_NUM:L")}};
    // The stored version is copied from the description itself, so the two numbers agree even if
    // the default changes.
    d.Lignes.push_back(Ligne(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), d.VersionStructure}}));
    return d;
}

// Gives a date as an SQL expression: 1 January 2024 becomes DATESERIAL(2024, 1, 1). Year, month
// and day are separate numbers, so no regional day and month order comes into play.
QString DateSerial(TDateTime D)
{
    int a, m, j;
    DecodeDate(D, a, m, j);
    return QStringLiteral("DATESERIAL(%1, %2, %3)").arg(a).arg(m).arg(j);
}

// Gives each test a bench of its own under a private folder. A test places a template with
// Modele(), adds data with Ligne() or Annexe(), runs a command with Lancer() and compares the file
// at Ecrit(). OuvrirRevision() must come before Annexe(), which writes through FRevision.
class DetailsEcritures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before being replaced, so that TearDown can give the process back the values it
        // had.
        for (const char* v : {"KWE_REGISTRE", "XDG_DATA_HOME"})
            FEnvironnement.push_back({v, qgetenv(v)});
        // Both variables point into the private folder before the bench is built, so that nothing
        // built after this reads the user's own settings through them.
        qputenv("KWE_REGISTRE", QFile::encodeName(FPrive.filePath(QStringLiteral("registre"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(FPrive.filePath(QStringLiteral("donnees"))));
        FBanc = std::make_unique<TBancCompta>(DescriptionComptaCabinetCycles(), Dossier());
        DataModuleBDDCompta()->OuvrirCommun(false);
        FBanc->OuvrirDossierCompta();
        ParametrageCommun().RepEtat = FPrive.filePath(QStringLiteral("Etats"));
        // The report context is shared by the whole process, so the old one is kept for TearDown.
        // The year 2023 set next is the one in the template folder and in the "_2023" file names.
        FAncienContexte = ContexteEtat();
        DefinirContexteEtat({2023, 0});
        // 706 and 7065 share a root but differ in CPT_ASSIMILE: 706 carries 7541 and 7065 carries
        // nothing. The 2035A test relies on this to tell an account kept through its assimilated
        // code from one left out.
        for (const auto& [code, lib, assimile] : std::vector<std::tuple<const char*, const char*, const char*>>{
                 {"671000", "Amendes", ""}, {"6712", "Pénalités", ""}, {"771000", "Produits exc", ""}, {"7065", "Ventes 7065", ""},
                 {"7411", "Subventions", ""}, {"706", "Ventes", "7541"}, {"805000", "Divers", ""}})
            Executer(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB, CPT_COL, CPT_ASSIMILE) VALUES (\"%1\", \"%2\", FALSE, \"%3\")")
                         .arg(QString::fromUtf8(code), QString::fromUtf8(lib), QString::fromUtf8(assimile)));
    }
    // Undoes the set-up from the newest part to the oldest: the review base goes before the data
    // modules, and the bench that holds the dossier goes last.
    void TearDown() override
    {
        DefinirContexteEtat(FAncienContexte);
        FRevision.reset();
        LibererDataModuleBDDGuideRev();
        LibererDataModuleBDDPlaq();
        FBanc.reset();
        // qgetenv gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing. The first is unset again and the second is put back empty.
        for (const auto& [nom, valeur] : FEnvironnement)
            if (valeur.isNull())
                qunsetenv(nom);
            else
                qputenv(nom, valeur);
    }
    static void Executer(const QString& Sql) { KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), Sql); }
    // Writes one entry holding a single line, so the entry does not balance. The date is split
    // between the tables: for 01/09/2023, the entry takes 2023 and 9 and the line takes day 1.
    // Libelle goes between double quotes in the SQL and must contain none.
    void Ligne(const char* Compte, double Debit, double Credit, TDateTime D, const char* Libelle)
    {
        int a, m, j;
        DecodeDate(D, a, m, j);
        // Raised before use, so codes start at 1 and stay unique within a test.
        ++FNb;
        Executer(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF) VALUES (%1, %2, %3, "
                                "\"AC\", \"P\")")
                     .arg(FNb)
                     .arg(a)
                     .arg(m));
        // The first argument fills both %1 marks, so the line and its entry share the same code.
        Executer(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV, LE_LIB) "
                                "VALUES (%1, %1, %2, \"%3\", %4, %5, \"%6\")")
                     .arg(FNb)
                     .arg(j)
                     .arg(QString::fromLatin1(Compte))
                     .arg(Debit)
                     .arg(Credit)
                     .arg(QString::fromUtf8(Libelle)));
    }
    // A template of the reports folder's 2023 sub-folder.
    void Modele(const char* Nom, const QByteArray& Octets)
    {
        kwetest::WriteFile(FPrive.filePath(QStringLiteral("Etats/2023/")) + QString::fromLatin1(Nom) + QStringLiteral(".det"), Octets);
    }
    // The path where a command is expected to write: the dossier's folder, with the year added to
    // the template's name. 2053_DET1-1.det thus becomes 2053_DET1-1_2023.det.
    QString Ecrit(const char* Nom) const
    {
        return FBanc->DossierCompta() + QLatin1Char('/') + QString::fromLatin1(Nom) + QStringLiteral("_2023.det");
    }
    // Runs a command the way the program does, by class name. ASSERT_NE needs a void function and
    // leaves this one only, so after an unknown name the calling test still goes on to its own
    // checks.
    static void Lancer(const char* Classe, const QString& Param = QString())
    {
        // The names must be registered before Creer can find them. Repeating this on each call
        // lets a test start with any command.
        DeclarerCommandesDetail();
        auto c = TExecuter::Creer(QString::fromLatin1(Classe), Param);
        ASSERT_NE(c, nullptr) << Classe;
        c->Executer();
    }
    // The review base with its central annex table, bound under "DB_D_REVISION".
    void OuvrirRevision()
    {
        // Left out of SetUp so that a test can run an annex without a review base. The file goes
        // into the dossier's folder, which the bench must already have opened.
        FRevision = std::make_unique<kwebases::TBaseConstruite>(Revision(), kwebases::TMoteurBase::Jet, FBanc->DossierCompta());
        FRevision->Lier(*DataModuleBDDGuideRev()->DatabaseD_REVISION(), QStringLiteral("DB_D_REVISION"));
    }
    // Adds one annex record; Code serves as both its key and its CODE_ORI. In the tests below,
    // type 0 feeds the CCA annex and type 2 the CAP one, and a record with NP1 true is left out.
    void Annexe(int Code, int Type, bool NP1, const char* Lib, double Montant, const char* Compte, TDateTime Deb = 0, TDateTime Fin = 0)
    {
        // Declared before the query, so the connection is destroyed after it.
        auto b = FRevision->Ouvrir(QStringLiteral("DB_BANC_REV"));
        // Dates left null when not given.
        const bool dates = Deb > 0;
        // The date columns and their values are added together or not at all, which keeps the two
        // lists the same length. Fin counts only when Deb is given.
        auto q = KWEBdd::CreerRequete(b.get(),
                                      QStringLiteral("INSERT INTO CENTRAL_ANNEXE_ORI (CAO_CODE, CODE_ORI, CAO_ANNEXE, CAO_NP1, CAO_LIB, "
                                                     "CAO_MT, CPT_CODE%1) VALUES (:C, :O, :T, :NP1, :LIB, :MT, :CPT%2)")
                                          .arg(dates ? QStringLiteral(", CAO_DATE_DEB, CAO_DATE_FIN") : QString(),
                                               dates ? QStringLiteral(", %1, %2").arg(DateSerial(Deb), DateSerial(Fin)) : QString()),
                                      false);
        q->ParamByName(QStringLiteral("C")).SetAsInteger(Code);
        q->ParamByName(QStringLiteral("O")).SetAsInteger(Code);
        q->ParamByName(QStringLiteral("T")).SetAsInteger(Type);
        q->ParamByName(QStringLiteral("NP1")).SetAsBoolean(NP1);
        q->ParamByName(QStringLiteral("LIB")).SetAsString(QString::fromUtf8(Lib));
        q->ParamByName(QStringLiteral("MT")).SetAsCurrency(Currency::FromDouble(Montant));
        q->ParamByName(QStringLiteral("CPT")).SetAsString(QString::fromLatin1(Compte));
        q->ExecSQL();
    }

    // Declared first and so destroyed last: the folder outlives the bench and the base whose files
    // it holds.
    QTemporaryDir FPrive;
    // Holds the name pointers without copying them, which works because the names are string
    // literals.
    std::vector<std::pair<const char*, QByteArray>> FEnvironnement;
    std::unique_ptr<TBancCompta> FBanc;
    std::unique_ptr<kwebases::TBaseConstruite> FRevision;
    TContexteEtat FAncienContexte;
    int FNb = 0;
};

// The amount is credit minus debit: 706 with a debit of 5 gives -5, and 7411 with a credit of 20
// gives 20. 706 comes first although it was entered later. The line of 01/07/2024 falls one day
// after the year's end and is left out.
TEST_F(DetailsEcritures, Le2035ADet1SauteHorsFourchetteEtRetientRacineEtAssimile)
{
    Modele("2035A_DET1-1", KEntete2035);
    Ligne("7065", 0, 10, EncodeDate(2023, 9, 1), "Hors fourchette");
    // The semicolon separates columns in the file, so the one in this label is expected back as a
    // space.
    Ligne("7411", 0, 20, EncodeDate(2023, 9, 2), "Sub;vention");
    Ligne("706", 5, 0, EncodeDate(2023, 9, 3), "Ventes assimilées");
    Ligne("7411", 0, 99, EncodeDate(2024, 7, 1), "Après la clôture");
    Lancer("TRecup2035ADet1");
    EXPECT_EQ(kwetest::ReadFile(Ecrit("2035A_DET1-1")),
              KEntete2035 + QStringLiteral("706 - Ventes assimilées;-5;\r\n7411 - Sub vention;20;\r\n").toLatin1());
}

// Charges count as debit minus credit, so a credit of 120 gives -120. Products count as credit
// minus debit, so a credit of 50 gives 50. The product is entered first with the earliest date,
// yet its row is expected last. The unused column reads "0,00", while an amount keeps just the
// decimals it needs.
TEST_F(DetailsEcritures, Le2053DetailEcritLesChargesPuisLesProduitsDansLEncodageDuModele)
{
    Modele("2053_DET1-1", KBom + KEntete2053);
    Ligne("771000", 0, 50, EncodeDate(2023, 8, 1), "Produit");
    Ligne("671000", 0, 120, EncodeDate(2023, 8, 2), "Remboursement amende");
    Ligne("6712", 30.5, 0, EncodeDate(2023, 8, 3), "Pénalité");
    Lancer("TRecup2053Detail");
    EXPECT_EQ(kwetest::ReadFile(Ecrit("2053_DET1-1")),
              KBom + KEntete2053 + QStringLiteral("Remboursement amende;-120;0,00;\r\nPénalité;30,5;0,00;\r\nProduit;0,00;50;\r\n").toUtf8());
}

// Account 671000 has a debit of 100 and a credit of 30, which make one row of 70. Its label comes
// from the account and not from the entry lines.
TEST_F(DetailsEcritures, Le2053SoldesEcritUnSoldeParCompteEtRemplaceLeFichier)
{
    Modele("2053_DET1-1", KEntete2053);
    Ligne("671000", 100, 0, EncodeDate(2023, 8, 1), "A");
    Ligne("671000", 0, 30, EncodeDate(2023, 8, 2), "B");
    Ligne("771000", 0, 50, EncodeDate(2023, 8, 3), "C");
    // Both commands write the same file. The detail run first leaves three rows there, and none of
    // them may remain after the balances are written.
    Lancer("TRecup2053Detail");
    Lancer("TRecup2053Soldes");
    EXPECT_EQ(kwetest::ReadFile(Ecrit("2053_DET1-1")),
              KEntete2053 + QStringLiteral("671000 - Amendes;70;0,00;\r\n771000 - Produits exc;0,00;50;\r\n").toLatin1());
}

// Here the amount is debit minus credit, the reverse of form 2035A: a credit of 12 gives -12. Two
// lines on one account stay two rows.
TEST_F(DetailsEcritures, Le2035BDet2EcritLeCreditEnNegatif)
{
    Modele("2035B_DET2-1", KEntete2035);
    Ligne("805000", 0, 12, EncodeDate(2023, 8, 1), "Avoir");
    Ligne("805000", 40, 0, EncodeDate(2023, 8, 2), "Frais");
    Lancer("TRecup2035BDet2");
    EXPECT_EQ(kwetest::ReadFile(Ecrit("2035B_DET2-1")),
              KEntete2035 + QByteArray("805000 - Avoir;-12;\r\n805000 - Frais;40;\r\n"));
}

TEST_F(DetailsEcritures, LeModeleDuDossierRadicalPasseAvantCeluiDesEtats)
{
    // This template has another head than the radical one, so the content of the written file
    // tells which of the two was taken. No entry line is added, so the result is the template
    // alone.
    Modele("2035A_DET2-1", KEntete2035);
    {
        // The bench has no personal statement base: its warning is answered.
        kwetest::RepondeurBoites boites;
        // The responder lives just for this block, so a box raised later by the command would not
        // be answered by it.
        DataModuleBDDPlaq()->SetRadical(QStringLiteral("PERS"));
    }
    kwetest::WriteFile(FPrive.filePath(QStringLiteral("Etats/PERS/2035A_DET2-1.det")), QByteArray("Radical#LIB;MT;\r\n"));
    Lancer("TRecup2035ADet2");
    EXPECT_EQ(kwetest::ReadFile(Ecrit("2035A_DET2-1")), QByteArray("Radical#LIB;MT;\r\n"));
}

// The dossier's folder on a small file system that is full: the last good copy of the detail file
// stays byte for byte and the message says why; once there is room, the template replaces it.
TEST_F(DetailsEcritures, SurUnDisquePleinLaCopieDuDossierResteEtLaCauseEstDite)
{
    kwetest::TDisquePlein disque(64 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    // Grown to at least 32 KiB, about half of the 64 KiB file system: too large for the full disk,
    // yet able to fit beside the old copy once room is made.
    QByteArray modele = KEntete2053;
    while (modele.size() < 32 * 1024)
        modele += "Ligne du modele;0,00;0,00;\r\n";
    Modele("2053_DET1-1", modele);
    const QString repCompta = ParametrageCommun().RepCompta;
    // Moves the dossier's folder alone to the small disk. The template stays in the private
    // folder, so the failure comes from writing and not from reading.
    ParametrageCommun().RepCompta = disque.Chemin();
    const QString dossier = KWEChemin::ConvertirEnCheminLocal(RepertoireDossierEnCours());
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString chemin = dossier + QStringLiteral("/2053_DET1-1_2023.det");
    const QByteArray ancien = KEntete2053 + QByteArray("671000 - Amendes;70;0,00;\r\n");
    kwetest::WriteFile(chemin, ancien);
    // Filled after the old copy is written, since that copy needs room too.
    disque.Remplir();
    try {
        Lancer("TRecup2053Detail");
        ADD_FAILURE() << "aucune erreur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Impossible de créer le fichier \"%1\" ! Le disque est plein.").arg(chemin));
    }
    EXPECT_EQ(kwetest::ReadFile(chemin), ancien);
    // Hidden files are listed as well, so a partial or temporary file left by the failed write
    // would show up here.
    EXPECT_EQ(QDir(dossier).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("2053_DET1-1_2023.det")});
    disque.Vider();
    // Calls the copying step directly, without a command, so the file must equal the template with
    // no row after it.
    EXPECT_EQ(PreparerFichierDetail(QStringLiteral("2053_DET1-1"), 2023, false), chemin);
    EXPECT_EQ(kwetest::ReadFile(chemin), modele);
    // The setting is shared by the process and must stop pointing at the small disk before that
    // disk goes away.
    ParametrageCommun().RepCompta = repCompta;
}

// The review base plays no part here. For a form the message gives the template's name alone,
// whereas the annex test further down expects the full path.
TEST_F(DetailsEcritures, SansModeleLeFormulaireEstRefuseSansRienEcrire)
{
    try {
        Lancer("TRecup2053Detail");
        ADD_FAILURE() << "aucune erreur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Etat \"2053_DET1-1\": Fichier non trouvé !"));
    }
    EXPECT_FALSE(QFile::exists(Ecrit("2053_DET1-1")));
}

struct CasParametre {
    // Becomes part of the test's name, where googletest accepts letters, digits and underscores
    // and wants no duplicates.
    const char* Nom;
    const char* Param;
    int Periode;   // -2: refused
};
KWE_CAS_NOMME(CasParametre, Nom)

class ParametreAnnexe : public DetailsEcritures, public ::testing::WithParamInterface<CasParametre> {};

// The base and the template are present in every case, so a refusal can come from the parameter
// alone. The period is 0 when the date falls in the month and year that end N, and otherwise the
// month number: 31/12/2023 gives 12, and 30/06/2023 gives 6 because its year differs.
TEST_P(ParametreAnnexe, PeriodeOuRefus)
{
    OuvrirRevision();
    Modele("CA18CHAPAY_DET1-1", KEnteteCAP);
    // Built directly and not through Lancer(), so that the period and year it reads from the
    // parameter can be checked afterwards.
    TRecupAnnexeCAP c;
    c.SetParam(QString::fromLatin1(GetParam().Param));
    if (GetParam().Periode == -2) {
        try {
            c.Executer();
            ADD_FAILURE() << "aucune erreur";
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Paramètre de millésime ou de période incorrecte !"));
        }
        // The parameter must be refused before the template is copied.
        EXPECT_FALSE(QFile::exists(Ecrit("CA18CHAPAY_DET1-1")));
        return;
    }
    c.Executer();
    EXPECT_EQ(c.FPeriode, GetParam().Periode);
    EXPECT_EQ(c.FMillesime, 2023);
}

// Year N of the bench ends on 30/06/2024.
INSTANTIATE_TEST_SUITE_P(Annexes, ParametreAnnexe,
                         ::testing::Values(CasParametre{"fin_de_N_periode_0", "2023;30/06/2024", 0},
                                           CasParametre{"situation_de_decembre_periode_12", "2023;31/12/2023", 12},
                                           CasParametre{"meme_mois_autre_annee_periode_6", "2023;30/06/2023", 6},
                                           CasParametre{"millesime_0_refuse", "0;30/06/2024", -2},
                                           CasParametre{"millesime_non_numerique_refuse", "deux;30/06/2024", -2},
                                           CasParametre{"date_illisible_refusee", "2023;fin", -2},
                                           CasParametre{"sans_date_refuse", "2023", -2}),
                         kwetest::NomDuCas());

// The template is in place and OuvrirRevision() is not called, which leaves the absent base as the
// cause of the refusal.
TEST_F(DetailsEcritures, SansBaseDeRevisionLAnnexeEstRefusee)
{
    Modele("CA18CHAPAY_DET1-1", KEnteteCAP);
    try {
        Lancer("TRecupAnnexeCAP", QStringLiteral("2023;30/06/2024"));
        ADD_FAILURE() << "aucune erreur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Récupération impossible. ORI non installés !"));
    }
}

TEST_F(DetailsEcritures, SansModeleLAnnexeNommeLeCheminDesEtats)
{
    OuvrirRevision();
    try {
        Lancer("TRecupAnnexeCCA", QStringLiteral("2023;30/06/2024"));
        ADD_FAILURE() << "aucune erreur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Etat \"CA20CHAAVA_DET1-1\": Fichier \"%1/2023/CA20CHAAVA_DET1-1.det\" non trouvé !")
                                   .arg(FPrive.filePath(QStringLiteral("Etats"))));
    }
}

// Account 4868 puts 1200 in the third amount column and 4860 puts 300,5 in the first; the others
// read "0". A record without dates leaves both date fields empty. The last three records are each
// left out for one reason: an account with no column, the NP1 flag, another annex type.
TEST_F(DetailsEcritures, LesChargesConstateesDAvanceVontALaColonneDeLeurCompte)
{
    OuvrirRevision();
    Modele("CA20CHAAVA_DET1-1", KEnteteCCA);
    Annexe(1, 0, false, "Assurance;auto", 1200, "4868", EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31));
    Annexe(2, 0, false, "Loyer", 300.5, "4860");
    Annexe(3, 0, false, "Hors annexe", 50, "4870");
    Annexe(4, 0, true, "Année suivante", 70, "4860");
    Annexe(5, 2, false, "Autre annexe", 80, "4860");
    Lancer("TRecupAnnexeCCA", QStringLiteral("2023;30/06/2024"));
    EXPECT_EQ(kwetest::ReadFile(Ecrit("CA20CHAAVA_DET1-1")),
              KEnteteCCA + QByteArray("Assurance auto;01/01/2024;31/12/2024;0;0;1200\r\nLoyer;;;300,5;0;0\r\n"));
}

// The two records differ in type, and the one of type 3 must not reach this annex. The row is in
// Latin-1 because the template has no mark.
TEST_F(DetailsEcritures, LesChargesAPayerEcriventLibelleEtMontant)
{
    OuvrirRevision();
    Modele("CA18CHAPAY_DET1-1", KEnteteCAP);
    Annexe(1, 2, false, "Electricité", 410.25, "");
    Annexe(2, 3, false, "Produit à recevoir", 5, "");
    Lancer("TRecupAnnexeCAP", QStringLiteral("2023;30/06/2024"));
    EXPECT_EQ(kwetest::ReadFile(Ecrit("CA18CHAPAY_DET1-1")), KEnteteCAP + QStringLiteral("Electricité;410,25\r\n").toLatin1());
}

// The record present belongs to another annex type, so the command finds nothing to add. That is
// not an error: the file is still created as a copy of the template.
TEST_F(DetailsEcritures, UneAnnexeSansEnregistrementGardeLeModele)
{
    OuvrirRevision();
    Modele("CA17PROREC_DET1-1", KEnteteCAP);
    Annexe(1, 2, false, "Charge", 10, "");
    Lancer("TRecupAnnexePAR", QStringLiteral("2023;30/06/2024"));
    EXPECT_EQ(kwetest::ReadFile(Ecrit("CA17PROREC_DET1-1")), KEnteteCAP);
}

struct CasColonne {
    const char* Nom;
    TAnnexeORI Type;
    const char* Compte;
    // From 1 to 3, or 0 when the account belongs to no column of that annex.
    int Colonne;
};
KWE_CAS_NOMME(CasColonne, Nom)

class ColonneAnnexe : public ::testing::TestWithParam<CasColonne> {};

// Needs no bench or base, since the function works from the type and the account code alone.
TEST_P(ColonneAnnexe, ColonneDuCompte)
{
    EXPECT_EQ(ColonneAnnexeConstateeAvance(GetParam().Type, QString::fromLatin1(GetParam().Compte)), GetParam().Colonne);
}

// The same account can change column with the type: 4870 has none among the charges and takes the
// first among the products. Codes longer than four digits are covered too, such as 486500, which
// goes to column 1 like 4860.
INSTANTIATE_TEST_SUITE_P(
    Annexes, ColonneAnnexe,
    ::testing::Values(CasColonne{"cca_4860_colonne_1", taoChargeConstateAvance, "4860", 1},
                      CasColonne{"cca_486500_colonne_1", taoChargeConstateAvance, "486500", 1},
                      CasColonne{"cca_4866_colonne_2", taoChargeConstateAvance, "4866", 2},
                      CasColonne{"cca_4868_colonne_3", taoChargeConstateAvance, "4868", 3},
                      CasColonne{"cca_4870_aucune", taoChargeConstateAvance, "4870", 0},
                      CasColonne{"cca_485_aucune", taoChargeConstateAvance, "485000", 0},
                      CasColonne{"pca_4870_colonne_1", taoProduitConstateAvance, "4870", 1},
                      CasColonne{"pca_194_colonne_1", taoProduitConstateAvance, "194000", 1},
                      CasColonne{"pca_4876_colonne_2", taoProduitConstateAvance, "4876", 2},
                      CasColonne{"pca_4879_colonne_3", taoProduitConstateAvance, "4879", 3},
                      CasColonne{"pca_4880_aucune", taoProduitConstateAvance, "4880", 0}),
    kwetest::NomDuCas());

}   // namespace testdetailsecritures
