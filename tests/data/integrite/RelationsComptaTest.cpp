// Bulk operations on a dossier's accounting bases: emptying a table and its dependants, the
// purges of entries and their batches, the renaming of an account code everywhere it is stored
// and the wiping of the chart of accounts, on real base files and on a recording engine.
#include "tests/data/BaseDeclaree.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/data/MoteurEnregistreur.h"
#include "data/integrite/U_RelationsCommuns.h"
#include "data/integrite/U_RelationsDravel.h"
#include "data/sql/U_KWEValSQL.h"
#include <QCoreApplication>
#include <optional>

using namespace daltest;
using namespace reglestest;

namespace {

// Column kinds: C an account code, K a text key, I a counter key; T, L, F, B as in BaseDeclaree.
// The tables of the dossier accounting base that the operations reach.
const std::vector<TTableDeclaree>& TablesCompta()
{
    // Column order matters as well as kind. SimulationsEtLignesSansMontantSurJet inserts into
    // ECRITURE, LIGNE_ECRITURE and ANALYTIQUE by position, without column names, so a column added
    // or moved there shifts its values. The order of the tables also fixes the order of the lists
    // that ColonnesAvec and ToutesLesColonnesCompte build.
    static const std::vector<TTableDeclaree> t = {
        {"COMPTE", "CPT_CODE", "CPT_CODE:C CPT_LIB:T CPT_COMPTE_REF:C"},
        {"PARAM_FEUILLE_SAISIE", "PFS_ID", "PFS_ID:I CPT_CODE:C"},
        {"AUTRE_COMPTE_HT", "ACH_ID", "ACH_ID:I CPT_CODE:C ACH_CPT_CODE:C"},
        {"DOCUMENT_COMPTE", "DC_ID", "DC_ID:I CPT_CODE:C"},
        {"BALANCE", "BAL_ID", "BAL_ID:I CPT_CODE:C"},
        {"ARCHIVAGE", "ARC_ID", "ARC_ID:I CPT_CODE:C"},
        {"ARCHIVAGE_NOTES", "AN_ID", "AN_ID:I CPT_CODE:C"},
        {"LIGNE_BORDEREAU", "LB_ID", "LB_ID:I CPT_CODE:C"},
        {"JOURNAL", "JNL_CODE", "JNL_CODE:K"},
        {"ECRITURE", "ECR_CODE", "ECR_CODE:I JNL_CODE:T ECR_ANNEE:L ECR_MOIS:L ECR_REF:T"},
        {"LIGNE_ECRITURE", "LE_CODE",
         "LE_CODE:I ECR_CODE:L CPT_CODE:C LE_JOUR:L LE_DEB_ORG:F LE_CRE_ORG:F LE_DEB_PIV:F LE_CRE_PIV:F LE_CONV:B"},
        {"ANALYTIQUE", "ANA_ID", "ANA_ID:I LE_CODE:L"},
        {"ECHEANCE", "ECH_ID", "ECH_ID:I LE_CODE:L"},
        {"LIGNE_TVA_ENCAISSEMENT", "LTE_ID", "LTE_ID:I LE_CODE:L"},
        {"LIGNE_TVA_DECAISSEMENT", "LTD_ID", "LTD_ID:I LE_CODE:L"},
        {"HISTO_ECRITURE", "HE_CODE", "HE_CODE:I JNL_CODE:T HE_ANNEE:L HE_MOIS:L"},
        {"HISTO_LIGNE_ECRITURE", "HLE_CODE", "HLE_CODE:I HE_CODE:L CPT_CODE:C HLE_JOUR:L"},
        {"HISTO_ANALYTIQUE", "HA_ID", "HA_ID:I HLE_CODE:L"},
        {"TIERS", "TIE_CODE", "TIE_CODE:K CPT_CODE:C"},
        {"BANQUE", "BQ_ID", "BQ_ID:I TIE_CODE:T"},
        {"RECO_TIERS", "RT_ID", "RT_ID:I TIE_CODE:T"},
        {"ARCHIVAGE_ANALYTIQUE", "AA_ID", "AA_ID:I CPT_CODE:C"},
        {"COMPTE_STOCK", "CS_ID", "CS_ID:I CPT_CODE:C"},
        {"NOTES_TIERS", "NT_ID", "NT_ID:I CPT_CODE:C"},
        {"TVA", "TVA_CODE", "TVA_CODE:K TVA_CPT_DEDUCTIBLE:C TVA_CPT_COLLECTEE:C"},
        {"ASSOCIE", "ASS_CODE", "ASS_CODE:K ASS_NUM_CPT:C ASS_NUM_CPT_ICC:C"},
        {"COMPTE_RECIPROQUE", "CR_ID", "CR_ID:I CR_CPT:C"},
    };
    return t;
}

// The review base's tables that hold account codes.
const std::vector<TTableDeclaree>& TablesRevision()
{
    static const std::vector<TTableDeclaree> t = {
        {"ABO_REPART_MASQUE", "ID", "ID:I ARM_CPT_DEB:C"},
        {"AGIOS", "ID", "ID:I AG_CPT_BQ:C AG_CPT_DEB:C AG_CPT_TVA:C"},
        {"VMP", "ID", "ID:I VMP_CPT:C"},
        {"EMPRUNT", "ID",
         "ID:I CPT_CODE:C EMP_CPT_CCA:C EMP_CPT_INT_CHARGE:C EMP_CPT_ASSUR_PRIME:C EMP_CPT_FRAIS_DOSSIER:C EMP_CPT_COM:C"},
        {"FAC_ECRITURE", "ID", "ID:I FAC_CPT_HT:C FAC_CPT_TVA:C FAC_CPT_TTC:C"},
        {"CHARGE_LISTE", "ID", "ID:I CPT_CODE:C"},
        {"CHARGE_PERIODIQUE", "ID", "ID:I CPER_CPT_REGUL:C"},
        {"CHARGE_CONSTATE_AVANCE", "ID", "ID:I CCA_CPT_REGUL:C CPT_CODE:C"},
        {"TRANSFERT_CHARGE", "ID", "ID:I TC_CPT_ORI:C TC_CPT_CRE:C"},
        {"CREDIT_BAIL", "ID", "ID:I CPT_CODE:C CB_FOUR_CPT_CODE:C CB_ASSUR_CPT_CODE:C"},
        {"CB_AUTRE_ELEMENT", "ID", "ID:I CPT_CODE:C"},
        {"CREANCE", "ID", "ID:I CRE_CPT:C CRE_CPT_REPRISE:C CRE_CPT_DOTATION:C"},
        {"MARGE_ANALYSE", "ID", "ID:I CPT_CODE:C"},
        {"STOCK_SAISIE", "ID", "ID:I CPT_CODE:C"},
        {"STOCK_PARAM", "ID", "ID:I CPT_CODE:C STO_VAR:C STO_PROV:C STO_DOT:C STO_REP:C"},
        {"TEC_PARAM", "ID", "ID:I TEC_CPT:C TEC_VAR:C"},
        {"TEC_SAISIE", "ID", "ID:I TEC_CPT:C"},
        {"REM_CATEG", "ID", "ID:I REM_COMPTE:C"},
        {"PARAM_CHARGES_REM", "ID", "ID:I PAR_CHARGREM_CPT:C"},
        {"SUB_EQUIP", "ID", "ID:I CPT_SUBVENTION:C CPT_CAPITAUX:C CPT_PRODUIT:C"},
    };
    return t;
}

// The declaration in the fixture's kinds (C, K and I become texts and longs).
std::vector<TTableDeclaree> Physique(const std::vector<TTableDeclaree>& Tables)
{
    std::vector<TTableDeclaree> r = Tables;
    for (TTableDeclaree& t : r)
        t.Colonnes.replace(QLatin1String(":C"), QLatin1String(":T"))
            .replace(QLatin1String(":K"), QLatin1String(":T"))
            .replace(QLatin1String(":I"), QLatin1String(":L"));
    return r;
}

QStringList ColonnesDeGenre(const TTableDeclaree& t, const QString& Genre)
{
    // Each word is NAME:KIND, so section 0 is the name and section 1 the kind. The table must come
    // from TablesCompta or TablesRevision: after Physique no column is of kind C any more and the
    // result would be empty.
    QStringList r;
    for (const QString& c : t.Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (c.section(QLatin1Char(':'), 1, 1) == Genre)
            r << c.section(QLatin1Char(':'), 0, 0);
    return r;
}

// One row per table whose account codes all hold Code; keys numbered by Num.
void InsererLigne(TKWEDataBase& Base, const TTableDeclaree& t, const QString& Code, int Num)
{
    QStringList noms, valeurs;
    for (const QString& c : t.Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString nom = c.section(QLatin1Char(':'), 0, 0), genre = c.section(QLatin1Char(':'), 1, 1);
        noms << nom;
        // The dialect quotes the code because some cases hold a quote, an apostrophe or a
        // backslash, which would break a literal put together by hand.
        if (genre == QLatin1String("C"))
            valeurs << KWEValSQLJet::Dialecte().Texte(Code);
        else if (genre == QLatin1String("K"))
            valeurs << QStringLiteral("'K%1'").arg(Num);
        else if (genre == QLatin1String("B"))
            valeurs << QStringLiteral("FALSE");
        else if (genre == QLatin1String("T"))
            valeurs << QStringLiteral("'x'");
        else if (genre == QLatin1String("F"))
            valeurs << QStringLiteral("0");
        else
            valeurs << QString::number(Num);
    }
    // The three-argument form of arg substitutes in a single pass, so a percent sign followed by a
    // digit inside a value is not taken for a placeholder.
    Executer(Base, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.Nom, noms.join(QLatin1Char(',')), valeurs.join(QLatin1Char(','))));
}

// The dossier's accounting and review bases on files of one engine, each table holding a row
// of account Code (keys 1) and a row of account 512000 (keys 2).
class BasesDossier {
public:
    // Extension ".MDB" (Jet stand-in), ".DB" (SQLite), or "MariaDB" with the server given.
    BasesDossier(const QString& Extension, const QString& Code, const kwetest::TServeurMariaDB* Serveur = nullptr)
    {
        if (Serveur) {
            // The process id in the schema names keeps two test processes on the same server from
            // sharing tables.
            const qint64 pid = QCoreApplication::applicationPid();
            SchemaCompta = std::make_unique<TSchemaMariaDB>(*Serveur, QStringLiteral("kwe_compta_%1").arg(pid));
            SchemaRevision = std::make_unique<TSchemaMariaDB>(*Serveur, QStringLiteral("kwe_revision_%1").arg(pid));
            Compta = CreerBaseMariaDB(*Serveur, Dossier.path(), *SchemaCompta, QStringLiteral("DB_D_COMPTA"),
                                      Physique(TablesCompta()));
            Revision = CreerBaseMariaDB(*Serveur, Dossier.path(), *SchemaRevision, QStringLiteral("DB_D_REVISION"),
                                        Physique(TablesRevision()));
        } else {
            Compta = CreerBaseFichier(Dossier.path(), QStringLiteral("D_COMPTA") + Extension, QStringLiteral("DB_D_COMPTA"),
                                      Physique(TablesCompta()));
            Revision = CreerBaseFichier(Dossier.path(), QStringLiteral("D_REVISION") + Extension,
                                        QStringLiteral("DB_D_REVISION"), Physique(TablesRevision()));
        }
        // Code must differ from 512000. The second row is the witness that an operation on Code
        // leaves other accounts alone, and with equal codes the two rows could not be told apart.
        for (auto [base, tables] : {std::pair{Compta.get(), &TablesCompta()}, std::pair{Revision.get(), &TablesRevision()}}) {
            base->DebutBlocTransactionnel(false);
            for (const TTableDeclaree& t : *tables) {
                InsererLigne(*base, t, Code, 1);
                InsererLigne(*base, t, QStringLiteral("512000"), 2);
            }
            base->FinBlocTransactionnel();
        }
        TIntegritesBase::Creer<TIntegritesD_COMPTA>(*Compta);
        TIntegritesBase::Creer<TIntegritesD_REVISION>(*Revision);
    }
    ~BasesDossier()
    {
        Compta.reset();
        Revision.reset();
    }
    // "TABLE.COLUMN" of every account column holding Code.
    QStringList ColonnesAvec(const QString& Code)
    {
        // Tests one column at a time and lists it once if at least one row matches, in declaration
        // order, accounting base first. ToutesLesColonnesCompte follows the same order, so the two
        // lists can be compared directly.
        QStringList r;
        auto parcourir = [&](TKWEDataBase& b, const std::vector<TTableDeclaree>& tables) {
            for (const TTableDeclaree& t : tables)
                for (const QString& c : ColonnesDeGenre(t, QStringLiteral("C")))
                    if (!Lire(b, QStringLiteral("SELECT %1 FROM %2 WHERE %1 = %3")
                                     .arg(c, t.Nom, KWEValSQLJet::Dialecte().Texte(Code)))
                             .isEmpty())
                        r << t.Nom + QLatin1Char('.') + c;
        };
        parcourir(*Compta, TablesCompta());
        parcourir(*Revision, TablesRevision());
        return r;
    }
    // Members are destroyed in reverse order of declaration, so the folder and the schemas must
    // stay above the bases that are stored in them.
    QTemporaryDir Dossier;
    std::unique_ptr<TSchemaMariaDB> SchemaCompta, SchemaRevision;
    std::unique_ptr<TKWEDataBase> Compta, Revision;
};

QStringList ToutesLesColonnesCompte()
{
    // The expected list is derived from the declarations, so a new column of kind C extends both
    // the data and the expectation. TVA, for example, gives TVA.TVA_CPT_DEDUCTIBLE and then
    // TVA.TVA_CPT_COLLECTEE.
    QStringList r;
    for (const auto* tables : {&TablesCompta(), &TablesRevision()})
        for (const TTableDeclaree& t : *tables)
            for (const QString& c : ColonnesDeGenre(t, QStringLiteral("C")))
                r << t.Nom + QLatin1Char('.') + c;
    return r;
}

// ---- Renaming an account ----

struct CasRenommage {
    std::string Nom;
    QString Extension;
    QString Ancien;
    QString Nouveau;
};
KWE_CAS_NOMME(CasRenommage, Nom)

class Renommage : public ::testing::TestWithParam<CasRenommage> {};

TEST_P(Renommage, ToutesLesColonnesDeCompte)
{
    const CasRenommage& c = GetParam();
    // The server found by the macro is local to the if block, so it is copied here to outlive it.
    // For the file engines the optional stays empty and the null pointer makes BasesDossier create
    // files.
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (c.Extension == QLatin1String("MariaDB")) {
        KWE_EXIGER_MARIADB(s);
        serveur = s;
    }
    BasesDossier bases(c.Extension, c.Ancien, serveur ? &*serveur : nullptr);
    // The call names no base, so both must already exist under their logical names. One call has
    // to change the accounting base and the review base.
    KWERelationsCompta::ModifierNomCompte(c.Ancien, c.Nouveau);
    // The three lists together show a complete and exact rename: no column still holds the old
    // code, each one holds the new code, and each one still holds 512000 in its second row.
    EXPECT_EQ(bases.ColonnesAvec(c.Ancien), QStringList());
    EXPECT_EQ(bases.ColonnesAvec(c.Nouveau), ToutesLesColonnesCompte());
    EXPECT_EQ(bases.ColonnesAvec(QStringLiteral("512000")), ToutesLesColonnesCompte());
    EXPECT_FALSE(bases.Compta->Moteur()->BlocTransactionnelActif());
}

// The special codes aim at text quoting. A double quote or an apostrophe can end a literal,
// depending on the engine, and MariaDB by default reads a backslash in a literal as an escape. The
// last case is the code O'4\01 once C++ has read its own escape.
INSTANTIATE_TEST_SUITE_P(
    Comptes, Renommage,
    ::testing::Values(CasRenommage{"Jet", ".MDB", "401000", "401100"},
                      CasRenommage{"JetGuillemet", ".MDB", "401\"A", "401\"B"},
                      CasRenommage{"JetApostrophe", ".MDB", "O'401", "O'402"},
                      CasRenommage{"SQLite", ".DB", "401000", "401100"},
                      CasRenommage{"SQLiteGuillemet", ".DB", "401\"A", "401\"B"},
                      CasRenommage{"SQLiteApostrophe", ".DB", "O'401", "O'402"},
                      CasRenommage{"MariaDB", "MariaDB", "401000", "401100"},
                      CasRenommage{"MariaDBGuillemet", "MariaDB", "401\"A", "401\"B"},
                      CasRenommage{"MariaDBApostropheEtBarre", "MariaDB", "O'4\\01", "O'4\\02"}),
    NomDuCas());

// A failure half-way leaves the code unchanged everywhere in the accounting base.
TEST(RenommageCompte, EchecAnnuleLeBloc)
{
    BasesDossier bases(QStringLiteral(".MDB"), QStringLiteral("401000"));
    // The rename has to update CR_CPT in this table, so dropping it makes one of the statements
    // throw. The checks below then show that COMPTE still holds the old code and that no entry
    // line holds the new one.
    Executer(*bases.Compta, QStringLiteral("DROP TABLE COMPTE_RECIPROQUE"));
    EXPECT_ANY_THROW(KWERelationsCompta::ModifierNomCompte(QStringLiteral("401000"), QStringLiteral("401100")));
    EXPECT_FALSE(bases.Compta->Moteur()->BlocTransactionnelActif());
    EXPECT_EQ(Lire(*bases.Compta, QStringLiteral("SELECT CPT_CODE FROM COMPTE ORDER BY CPT_CODE")),
              QStringList({"401000", "512000"}));
    EXPECT_EQ(Lire(*bases.Compta, QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE CPT_CODE = '401100'")),
              QStringList({"0"}));
}

// ---- Emptying and wiping ----

class Vidage : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one starts with two rows per
    // table and may drop tables freely.
    BasesDossier Bases{QStringLiteral(".MDB"), QStringLiteral("401000")};
    TKWEDataBase& Compta() { return *Bases.Compta; }
    int N(const char* t) { return Compter(Compta(), QString::fromLatin1(t)); }
};

// The first list is ECRITURE with what hangs from it, directly or through LIGNE_ECRITURE, and must
// be empty. The second samples tables that must keep their two rows: the accounts and journals
// that entries refer to, the history and the balance. The last check makes sure that the operation
// closed its own block.
void VerifierEcrituresVidees(TKWEDataBase& Compta)
{
    for (const char* t : {"ANALYTIQUE", "ECHEANCE", "LIGNE_TVA_ENCAISSEMENT", "LIGNE_TVA_DECAISSEMENT",
                          "LIGNE_ECRITURE", "ECRITURE"})
        EXPECT_EQ(Compter(Compta, QString::fromLatin1(t)), 0) << t;
    for (const char* t : {"COMPTE", "JOURNAL", "HISTO_ECRITURE", "HISTO_LIGNE_ECRITURE", "BALANCE"})
        EXPECT_EQ(Compter(Compta, QString::fromLatin1(t)), 2) << t;
    EXPECT_FALSE(Compta.Moteur()->BlocTransactionnelActif());
}

TEST_F(Vidage, ToutSupprimerEcritureEtSesDependants)
{
    KWERelationsCompta::ToutSupprimer(&Compta(), QStringLiteral("ECRITURE"));
    VerifierEcrituresVidees(Compta());
}

// Same check on a server, through the overload that finds the base by its logical name instead of
// taking a pointer.
TEST(VidageMariaDB, ToutSupprimerEcritureEtSesDependants)
{
    KWE_EXIGER_MARIADB(serveur);
    BasesDossier bases(QStringLiteral("MariaDB"), QStringLiteral("401000"), &serveur);
    KWERelationsCompta::ToutSupprimer(QStringLiteral("DB_D_COMPTA"), QStringLiteral("ECRITURE"));
    VerifierEcrituresVidees(*bases.Compta);
}

// Entries of a date and their lines deleted through the builder on the server.
TEST(VidageMariaDB, EcrituresParLotsSurLeServeur)
{
    KWE_EXIGER_MARIADB(serveur);
    BasesDossier bases(QStringLiteral("MariaDB"), QStringLiteral("401000"), &serveur);
    TServicesRelationsCompta s;
    // The limit used below lies before this start of the fiscal year, which is what keeps the
    // current entries out of the purge.
    s.DateDebutExerciceEnCours = [] { return EncodeDate(2000, 1, 1); };
    DefinirServicesRelationsCompta(s);
    // Before the fiscal year: the history only. Its entries are of year 1, month 1, day 1 (1) and
    // of year 2, month 2, day 2 (2).
    KWERelationsCompta::SuppEcrParDate(true, EncodeDate(2, 1, 1));
    // The services are shared by the whole process, so they are emptied again before another test
    // can pick up this date.
    DefinirServicesRelationsCompta({});
    // Current entry 1 carries the same date as history entry 1, 1 January of year 1, which is also
    // before the limit. It survives only because the limit precedes the fiscal year. In the
    // history, entry 1 goes with its line and its analytic row.
    EXPECT_EQ(bases.SchemaCompta->Lire(QStringLiteral("SELECT ECR_CODE FROM ecriture ORDER BY ECR_CODE")),
              QStringList({"1", "2"}));
    EXPECT_EQ(bases.SchemaCompta->Lire(QStringLiteral("SELECT HE_CODE FROM histo_ecriture ORDER BY HE_CODE")),
              QStringList({"2"}));
    EXPECT_EQ(bases.SchemaCompta->Lire(QStringLiteral("SELECT HLE_CODE FROM histo_ligne_ecriture")), QStringList({"2"}));
    EXPECT_EQ(bases.SchemaCompta->Lire(QStringLiteral("SELECT HA_ID FROM histo_analytique")), QStringList({"2"}));
}

// The caller's block stays the caller's: dropping it brings the rows back.
TEST_F(Vidage, AppelDansUnBlocOuvertNeValidePas)
{
    Compta().DebutBlocTransactionnel(false);
    KWERelationsCompta::ToutSupprimer(&Compta(), QStringLiteral("ECRITURE"));
    // Called on its own, ToutSupprimer closes the block it opens. Here it finds one already open
    // and must leave it open, or the cancellation that follows would have nothing to undo.
    EXPECT_TRUE(Compta().Moteur()->BlocTransactionnelActif());
    Compta().AnnulerBlocTransactionnel();
    EXPECT_EQ(N("ECRITURE"), 2);
    EXPECT_EQ(N("ANALYTIQUE"), 2);
}

TEST_F(Vidage, EchecAMiCheminAnnuleTout)
{
    // This table is fourth in the deletion order, after ANALYTIQUE, ECHEANCE and
    // LIGNE_TVA_ENCAISSEMENT. ANALYTIQUE has therefore been emptied when the failure comes, and
    // its two rows can only be back through the cancelled block.
    Executer(Compta(), QStringLiteral("DROP TABLE LIGNE_TVA_DECAISSEMENT"));
    EXPECT_ANY_THROW(KWERelationsCompta::ToutSupprimer(&Compta(), QStringLiteral("ECRITURE")));
    EXPECT_FALSE(Compta().Moteur()->BlocTransactionnelActif());
    EXPECT_EQ(N("ANALYTIQUE"), 2);
    EXPECT_EQ(N("LIGNE_ECRITURE"), 2);
}

TEST_F(Vidage, SupprimerCompteGardeQuaranteEtQuaranteEtUn)
{
    // The two kept codes are matched whole, not as prefixes: 401000 begins with 40 and is still
    // deleted, as is 512000.
    Executer(Compta(), QStringLiteral("INSERT INTO COMPTE (CPT_CODE) VALUES ('40'), ('41')"));
    KWERelationsCompta::SupprimerCompte();
    EXPECT_EQ(Lire(Compta(), QStringLiteral("SELECT CPT_CODE FROM COMPTE ORDER BY CPT_CODE")), QStringList({"40", "41"}));
    // BANQUE and RECO_TIERS hold 'x' in TIE_CODE, which matches neither K1 nor K2 in TIERS, so
    // emptying them cannot depend on a match by third-party key. ECRITURE and JOURNAL keep their
    // rows even though the entry lines are gone.
    for (const char* t : {"BALANCE", "TIERS", "BANQUE", "RECO_TIERS", "LIGNE_ECRITURE", "ANALYTIQUE",
                          "HISTO_LIGNE_ECRITURE", "AUTRE_COMPTE_HT", "NOTES_TIERS"})
        EXPECT_EQ(N(t), 0) << t;
    EXPECT_EQ(N("ECRITURE"), 2);
    EXPECT_EQ(N("JOURNAL"), 2);
}

TEST_F(Vidage, CascadeParCleEtParNom)
{
    KWERelationsCompta::SuppressionEnCascade(QStringLiteral("DB_D_COMPTA"), QStringLiteral("ECRITURE"), {"1"});
    EXPECT_EQ(Lire(Compta(), QStringLiteral("SELECT ECR_CODE FROM ECRITURE")), QStringList({"2"}));
    EXPECT_EQ(Lire(Compta(), QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE")), QStringList({"2"}));
    EXPECT_EQ(Lire(Compta(), QStringLiteral("SELECT ANA_ID FROM ANALYTIQUE")), QStringList({"2"}));
    // Another name does nothing, even that of a base with a rule set.
    KWERelationsCompta::SuppressionEnCascade(QStringLiteral("DB_C_COMPTA"), QStringLiteral("ECRITURE"), {"2"});
    KWERelationsCompta::ToutSupprimer(QStringLiteral("DB_C_COMPTA"), QStringLiteral("ECRITURE"));
    EXPECT_EQ(N("ECRITURE"), 1);
}

// ---- Statements sent, on a recording engine ----

// Records a parameterised statement with its values: "text | v1,v2...".
class TMoteurParametres : public TMoteurEnregistreur {
public:
    // Nothing is executed. Text and values go into the same journal as the other statements, so a
    // test can check the order between parameterised and plain ones. The separator " | " is what
    // the tests split on to get the values back.
    void EnvoyerRequeteParametree(TKWEQueryInfos& q) override
    {
        QStringList v;
        for (const TChampValeur& cv : q.ChampsValeurs)
            v << VarToStr(cv.Valeur);
        Journal << q.Chaine + QStringLiteral(" | ") + v.join(QLatin1Char(','));
    }
};

class Purges : public ::testing::Test {
protected:
    void SetUp() override
    {
        Moteur = std::make_unique<TMoteurParametres>();
        // The structure file must be in place before Open. Its name, the name given to the base
        // and the name passed to the operations are all DB_D_COMPTA.
        kwetest::WriteFile(Dossier.path() + QStringLiteral("/DB_D_COMPTA.STRUCT"), StructureDe(Physique(TablesCompta())));
        Base = std::make_unique<TKWEDataBase>();
        Base->SetDatabaseName(QStringLiteral("DB_D_COMPTA"));
        Base->SetRepertoireStructure(Dossier.path());
        // The base receives a bare pointer while the fixture keeps ownership, so the engine has to
        // outlive the base. Moteur is declared before Base for that reason, and TearDown releases
        // the base first.
        Base->SetMoteur(Moteur.get());
        Base->Open();
        TIntegritesBase::Creer<TIntegritesD_COMPTA>(*Base);
        // Drops whatever opening the base recorded, so index 0 of the journal belongs to the
        // operation under test.
        Moteur->Journal.clear();
        // The statements as the operations write them, before any engine's rewriting.
        Moteur->RequeteDejaAdaptee = true;
        TServicesRelationsCompta s;
        s.DateDebutExerciceEnCours = [] { return EncodeDate(2026, 1, 1); };
        s.DateFinExerciceEnCours = [] { return EncodeDate(2026, 12, 31); };
        // The lambda reads SurMySQL when it is called, so a test can switch the server on after
        // SetUp, or between two operations.
        s.ExisteBaseDossierMySQL = [this] { return SurMySQL; };
        DefinirServicesRelationsCompta(s);
        // The answer does not depend on the query text: it is one column named ECR_CODE with the
        // codes 1 to NbEcritures. Searches on the history tables get the same codes. With the
        // default of 0 a search finds no entry.
        Moteur->Repondre = [this](const QString&) {
            TResultat r{{{"ECR_CODE", ftInteger}}, {}};
            for (int i = 1; i <= NbEcritures; ++i)
                r.Lignes.push_back({QString::number(i)});
            return r;
        };
    }
    void TearDown() override
    {
        // The lambdas installed by SetUp capture this fixture, so they must be removed before it
        // is destroyed.
        DefinirServicesRelationsCompta({});
        Base.reset();
    }
    // Reduces each statement to its verb in capitals and the first word after the first FROM, in
    // either case. "Delete From HISTO_LIGNE_ECRITURE Where ..." becomes "DELETE
    // HISTO_LIGNE_ECRITURE".
    QStringList Tables(const QStringList& Requetes)
    {
        QStringList r;
        for (const QString& q : Requetes)
            r << q.section(QLatin1Char(' '), 0, 0).toUpper() + QLatin1Char(' ')
                     + q.section(QStringLiteral(" FROM "), 1, 1, QString::SectionCaseInsensitiveSeps).section(QLatin1Char(' '), 0, 0);
        return r;
    }
    QTemporaryDir Dossier;
    std::unique_ptr<TMoteurEnregistreur> Moteur;
    std::unique_ptr<TKWEDataBase> Base;
    int NbEcritures = 0;
    bool SurMySQL = false;
};

// Children go before parents: the four tables that carry LE_CODE, then the lines, then the
// entries. At no step does a remaining row refer to a deleted one.
TEST_F(Purges, ToutSupprimerDansLOrdreDesDependants)
{
    KWERelationsCompta::ToutSupprimer(QStringLiteral("DB_D_COMPTA"), QStringLiteral("ECRITURE"));
    EXPECT_EQ(Moteur->Journal, QStringList({"DEBUT BLOC", "DELETE * FROM ANALYTIQUE", "DELETE * FROM ECHEANCE",
                                            "DELETE * FROM LIGNE_TVA_ENCAISSEMENT", "DELETE * FROM LIGNE_TVA_DECAISSEMENT",
                                            "DELETE * FROM LIGNE_ECRITURE", "DELETE * FROM ECRITURE", "FIN BLOC"}));
}

struct CasVidage {
    std::string Nom;
    std::function<void()> Operation;
    QStringList Tables;   // emptied, in order
};
KWE_CAS_NOMME(CasVidage, Nom)

class Vidages : public Purges, public ::testing::WithParamInterface<CasVidage> {};

TEST_P(Vidages, TablesVideesDansUnBloc)
{
    // Replaces the services of SetUp. The copy's base is the same recording base, so its
    // statements land in the same journal, and the fiscal dates are left unset because these
    // operations run without them.
    TServicesRelationsCompta s;
    s.BaseSelvo = [this] { return Base.get(); };
    DefinirServicesRelationsCompta(s);
    GetParam().Operation();
    QStringList tables;
    // The table name is the fourth word of "DELETE * FROM NAME", so this reading holds only for
    // statements written in that form.
    for (const QString& r : Moteur->Requetes())
        tables << r.section(QLatin1Char(' '), 3, 3);
    EXPECT_EQ(tables, GetParam().Tables);
    EXPECT_EQ(Moteur->Journal.first(), QStringLiteral("DEBUT BLOC"));
    // One opening for the whole operation means that BALANCE or ARCHIVAGE is emptied in the same
    // block as the entries, and a failure would undo both.
    EXPECT_EQ(Moteur->Journal.count(QStringLiteral("DEBUT BLOC")), 1);
    EXPECT_EQ(Moteur->Journal.last(), QStringLiteral("FIN BLOC"));
}

const QStringList KEcritures{"ANALYTIQUE", "ECHEANCE", "LIGNE_TVA_ENCAISSEMENT", "LIGNE_TVA_DECAISSEMENT", "LIGNE_ECRITURE",
                             "ECRITURE"};

INSTANTIATE_TEST_SUITE_P(
    Operations, Vidages,
    ::testing::Values(CasVidage{"NNp1AvecBalance", [] { KWERelationsCompta::SupprimerEcritureNNp1(true); },
                                QStringList{"BALANCE"} + KEcritures},
                      CasVidage{"NNp1SansBalance", [] { KWERelationsCompta::SupprimerEcritureNNp1(false); }, KEcritures},
                      CasVidage{"CopieWebAvecBalance", [] { KWERelationsCompta::SupprimerEcritureSelvoNNp1(true); },
                                QStringList{"BALANCE"} + KEcritures},
                      CasVidage{"HistoriqueAvecArchivage", [] { KWERelationsCompta::SupprimerEcritureHisto(true); },
                                {"ARCHIVAGE", "HISTO_ANALYTIQUE", "HISTO_LIGNE_ECRITURE", "HISTO_ECRITURE"}},
                      CasVidage{"HistoriqueSeul", [] { KWERelationsCompta::SupprimerEcritureHisto(false); },
                                {"HISTO_ANALYTIQUE", "HISTO_LIGNE_ECRITURE", "HISTO_ECRITURE"}}),
    NomDuCas());

// SetUp leaves BaseSelvo unset. The empty journal shows that the refusal comes before a block is
// opened.
TEST_F(Purges, SansCopieWebRefuse)
{
    EXPECT_THROW(KWERelationsCompta::SupprimerEcritureSelvoNNp1(true), TKWEDALException);
    EXPECT_TRUE(Moteur->Journal.isEmpty());
}

TEST_F(Purges, SimulationsParLotsDeCent)
{
    // Two full batches of 100 and a partial one of 50.
    NbEcritures = 250;
    KWERelationsCompta::SupprimerEcrSimuN();
    const QStringList r = Moteur->Requetes();
    // The fiscal year ends on 31 December 2026 and the limit is one year later, 31 December 2027.
    // The star is Jet's wildcard, so the references sought begin with SIMU_.
    const QString lignes = QStringLiteral(
        "SELECT LE_CODE FROM LIGNE_ECRITURE LEFT JOIN ECRITURE ON LIGNE_ECRITURE.ECR_CODE = ECRITURE.ECR_CODE WHERE "
        "(DateSerial(ECR_ANNEE,ECR_MOIS,LE_JOUR) <= DateSerial(2027,12,31)) AND (ECR_REF LIKE \"SIMU_*\")");
    // Four deletions in the tables hanging from the lines, one search for the entry codes, then
    // two deletions for each of the three batches. The first four find their lines by joining
    // LIGNE_ECRITURE to ECRITURE, so they must run before those tables lose their rows.
    ASSERT_EQ(r.size(), 4 + 1 + 6);
    EXPECT_EQ(r[0], QStringLiteral("DELETE FROM ANALYTIQUE WHERE ANALYTIQUE.LE_CODE IN (%1);").arg(lignes));
    EXPECT_EQ(r[3], QStringLiteral("DELETE FROM LIGNE_TVA_DECAISSEMENT WHERE LIGNE_TVA_DECAISSEMENT.LE_CODE IN (%1);").arg(lignes));
    EXPECT_TRUE(r[4].startsWith(QLatin1String("SELECT DISTINCT (ECRITURE.ECR_CODE) AS ECR_CODE FROM ECRITURE")));
    // Lines then entries for each batch, the codes bound as values.
    QStringList lots;
    // Condenses a batch into its table with its first and last codes: the text before " Where",
    // the first value after " | " and what follows the last comma. Statement 5 gives "Delete From
    // LIGNE_ECRITURE 1-100". A batch needs at least two codes, as a single one leaves no comma to
    // cut at.
    for (int i = 5; i < r.size(); ++i)
        lots << r[i].section(QStringLiteral(" Where"), 0, 0) + QLatin1Char(' ') + r[i].section(QStringLiteral(" | "), 1).section(QLatin1Char(','), 0, 0)
                    + QLatin1Char('-') + r[i].section(QLatin1Char(','), -1);
    EXPECT_EQ(lots, QStringList({"Delete From LIGNE_ECRITURE 1-100", "Delete From ECRITURE 1-100",
                                 "Delete From LIGNE_ECRITURE 101-200", "Delete From ECRITURE 101-200",
                                 "Delete From LIGNE_ECRITURE 201-250", "Delete From ECRITURE 201-250"}));
    // Statement 9 deletes the lines of the third batch. Numbered placeholders such as :ECR_CODE_0
    // also contain the text counted, so 50 means one placeholder per code from 201 to 250.
    EXPECT_EQ(r[9].count(QLatin1String(":ECR_CODE")), 50);
    EXPECT_EQ(Moteur->Journal.count(QStringLiteral("DEBUT BLOC")), 1);
}

TEST_F(Purges, DateAvantLExerciceNeTouchePasLesTablesCourantes)
{
    NbEcritures = 3;
    // 30 June 2025 is before the fiscal year that starts on 1 January 2026, so only the history
    // tables may appear. With true as first argument the expected comparison is strict, whereas
    // the next date test passes false and expects "<=".
    KWERelationsCompta::SuppEcrParDate(true, EncodeDate(2025, 6, 30));
    const QStringList r = Moteur->Requetes();
    EXPECT_EQ(Tables(r), QStringList({"DELETE HISTO_ANALYTIQUE", "SELECT HISTO_ECRITURE", "DELETE HISTO_LIGNE_ECRITURE",
                                      "DELETE HISTO_ECRITURE"}));
    EXPECT_TRUE(r[0].contains(QLatin1String("WHERE (DateSerial(HE_ANNEE, HE_MOIS, HLE_JOUR) < DateSerial(2025, 6, 30))")));
    // The first placeholder has the bare column name and the following ones a suffix from _0, so
    // three codes give HE_CODE, HE_CODE_0 and HE_CODE_1.
    EXPECT_EQ(r[2], QStringLiteral("Delete From HISTO_LIGNE_ECRITURE Where (HE_CODE In (:HE_CODE, :HE_CODE_0, :HE_CODE_1)) | 1,2,3"));
}

TEST_F(Purges, DateDansLExerciceSurMySQL)
{
    SurMySQL = true;
    NbEcritures = 1;
    KWERelationsCompta::SuppEcrParDate(false, EncodeDate(2026, 3, 5));
    const QStringList r = Moteur->Requetes();
    // The first four statements are skipped here to look at the search and the single batch that
    // its one code produces.
    EXPECT_EQ(Tables(r).mid(4), QStringList({"SELECT ECRITURE", "DELETE LIGNE_ECRITURE", "DELETE ECRITURE"}));
    // On MySQL the date is built with CONCAT and DATE, as DateSerial belongs to Jet. Month and day
    // are written without a leading zero.
    EXPECT_TRUE(r[4].endsWith(
        QLatin1String("WHERE (DATE(CONCAT(ECR_ANNEE, '-', ECR_MOIS, '-', LE_JOUR)) <= DATE('2026-3-5'))")));
}

TEST_F(Purges, EcrituresSansDateSelonLeServeur)
{
    KWERelationsCompta::SupprimerEcrSansDate();
    const QString lignes = QStringLiteral("SELECT DISTINCT(LE_CODE) FROM LIGNE_ECRITURE INNER JOIN ECRITURE ON "
                                          "LIGNE_ECRITURE.ECR_CODE = ECRITURE.ECR_CODE WHERE (ECR_ANNEE = 0) AND (ECR_MOIS = 0)");
    // Entries without a date are those with year 0 and month 0. The lines go first because their
    // subquery finds them through the entries.
    EXPECT_EQ(Moteur->Requetes().mid(4),
              QStringList({QStringLiteral("DELETE * FROM LIGNE_ECRITURE WHERE LIGNE_ECRITURE.LE_CODE IN (%1)").arg(lignes),
                           "DELETE * FROM ECRITURE WHERE (ECR_ANNEE = 0) AND (ECR_MOIS = 0)"}));
    Moteur->Journal.clear();
    SurMySQL = true;
    KWERelationsCompta::SupprimerEcrSansDate();
    // MySQL does not let a DELETE read its own target table directly in a subquery. Wrapping the
    // selection in a derived table, here T, gets round that, so the text differs from the Jet one.
    EXPECT_EQ(Moteur->Requetes()[4],
              QStringLiteral("DELETE FROM LIGNE_ECRITURE WHERE LIGNE_ECRITURE.LE_CODE IN ( SELECT * FROM ( %1) as T)").arg(lignes));
}

TEST_F(Purges, SansDatesDExerciceRefuse)
{
    // Without the fiscal dates no limit can be worked out. The exception must come before the
    // block is opened, hence the empty journal.
    DefinirServicesRelationsCompta({});
    EXPECT_THROW(KWERelationsCompta::SupprimerEcrSimuN(), TKWEDALException);
    EXPECT_TRUE(Moteur->Journal.isEmpty());
}

// ---- The purges on a real Jet base ----

TEST_F(Vidage, SimulationsEtLignesSansMontantSurJet)
{
    TServicesRelationsCompta s;
    s.DateFinExerciceEnCours = [] { return EncodeDate(2026, 12, 31); };
    DefinirServicesRelationsCompta(s);
    // 250 simulation entries of 2027 with a line and an analytic line each, one of 2028, one real.
    Compta().DebutBlocTransactionnel(false);
    // Numbers start at 10 to stay clear of the fixture's keys 1 and 2. Entries 10 to 259 are
    // simulations dated 15 June 2027, within the limit of 31 December 2027. Entry 260 is a
    // simulation of 2028, past the limit, and 261 is of 2027 but has the reference FAC.
    for (int i = 10; i < 262; ++i) {
        const bool simu = i < 261;
        Executer(Compta(), QStringLiteral("INSERT INTO ECRITURE VALUES (%1, 'VE', %2, 6, '%3')")
                               .arg(i)
                               .arg(i == 260 ? 2028 : 2027)
                               .arg(simu ? QStringLiteral("SIMU_%1").arg(i) : QStringLiteral("FAC")));
        // Line and entry share the number i. The debit of 1 in both LE_DEB_ORG and LE_DEB_PIV
        // keeps these lines out of the later purge of lines without an amount.
        Executer(Compta(), QStringLiteral("INSERT INTO LIGNE_ECRITURE VALUES (%1, %1, '401000', 15, 1, 0, 1, 0, FALSE)").arg(i));
        Executer(Compta(), QStringLiteral("INSERT INTO ANALYTIQUE VALUES (%1, %1)").arg(i));
    }
    // The 756 inserts share one block, which must be closed before the purge so that the purge
    // works in a block of its own.
    Compta().FinBlocTransactionnel();
    KWERelationsCompta::SupprimerEcrSimuN();
    DefinirServicesRelationsCompta({});
    EXPECT_EQ(Lire(Compta(), QStringLiteral("SELECT ECR_CODE FROM ECRITURE ORDER BY ECR_CODE")),
              QStringList({"1", "2", "260", "261"}));
    // The four lines left are 1, 2, 260 and 261, one per remaining entry, and the analytic rows
    // follow the same numbers.
    EXPECT_EQ(N("LIGNE_ECRITURE"), 4);
    EXPECT_EQ(N("ANALYTIQUE"), 4);
    // The fixture's lines 1 and 2 carry no amount (their analytic lines go with them).
    KWERelationsCompta::SupprimerLigneECRSansMontant();
    EXPECT_EQ(Lire(Compta(), QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE ORDER BY LE_CODE")),
              QStringList({"260", "261"}));
    EXPECT_EQ(Lire(Compta(), QStringLiteral("SELECT ANA_ID FROM ANALYTIQUE ORDER BY ANA_ID")), QStringList({"260", "261"}));
}

}   // namespace
