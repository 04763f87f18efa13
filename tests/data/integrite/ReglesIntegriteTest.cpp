// The rule sets of the common and accounting bases: their nodes and reference columns as
// declared, and what deleting a row through them sends, on a recording engine and on a real
// Jet base file.
#include "tests/data/BaseDeclaree.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/data/MoteurEnregistreur.h"
#include "data/integrite/U_RelationsCommuns.h"
#include "data/integrite/U_RelationsDravel.h"

using namespace daltest;
using namespace reglestest;

namespace {

// A connected database over a recording engine, with the keys of a few tables declared.
class BaseRegles : public ::testing::Test {
protected:
    // Builds the engine, the structure file and the base in that order, then leaves an empty
    // journal. The base receives the engine as a bare pointer, so this is called once per test: a
    // second call would destroy the old engine while the old base still pointed to it.
    void Ouvrir(const QString& Nom, const std::vector<TTableDeclaree>& Tables)
    {
        Moteur = std::make_unique<TMoteurEnregistreur>();
        // The file takes the database name plus ".STRUCT", and the base gets the same name and
        // folder below. It is written before Open so that the declared keys are there when the
        // base or a rule set needs them.
        kwetest::WriteFile(Dossier.path() + QStringLiteral("/") + Nom + QStringLiteral(".STRUCT"), StructureDe(Tables));
        Base = std::make_unique<TKWEDataBase>();
        Base->SetDatabaseName(Nom);
        Base->SetRepertoireStructure(Dossier.path());
        Base->SetMoteur(Moteur.get());
        Base->Open();
        // Connecting can itself write "CONNEXION" to the journal. Emptying it here leaves only
        // what the test sends afterwards.
        Moteur->Journal.clear();
    }
    // The base goes first because it still refers to the engine, which this fixture owns
    // separately.
    void TearDown() override { Base.reset(); }

    // Deletes through the database the first row answered for "SELECT * FROM Table".
    void SupprimerLigne(const QString& Table)
    {
        // The engine's Repondre must be set before this helper is called: it supplies the row
        // whose values end up in the WHERE clauses. Without it the query would open with no column
        // and no row.
        auto q = std::make_unique<TKWEQuery>();
        q->SetDataBase(Base.get());
        q->SetSQL(QStringLiteral("SELECT * FROM ") + Table);
        q->Open();
        // Opening the query has just recorded its own SELECT. The journal is emptied between Open
        // and the deletion so that the expected lists start with the first statement of the
        // cascade, and so that two calls in one test do not mix.
        Moteur->Journal.clear();
        Base->SuppressionCascade(*q);
    }

    // Members are destroyed in reverse order, so base, then engine, then folder: each one outlives
    // what uses it.
    QTemporaryDir Dossier;
    std::unique_ptr<TMoteurEnregistreur> Moteur;
    std::unique_ptr<TKWEDataBase> Base;
};

// ---- The declared relations, one row per parent node ----

struct CasRegle {
    std::string Nom;
    // A function and not a ready object, because a rule set can only be created on an open base
    // and each test opens its own.
    std::function<TIntegritesBase&(TKWEDataBase&)> Creer;
    // A suffix such as "__2" marks a second node on the same table, needed when one table takes
    // part in the rules twice. The order of the children counts: it is compared position by
    // position, and deletions follow it.
    std::vector<std::pair<QString, QStringList>> Relations;   // parent node -> child nodes
    // A child that is missing here is expected to have an empty reference column, and its rows are
    // then matched on the parent's column name. AUTRE_COMPTE_HT__2 is listed with ACH_CPT_CODE, so
    // deleting account 401000 looks for ACH_CPT_CODE='401000' there.
    std::vector<std::pair<QString, QString>> Renommees;        // child node -> its reference columns
    // The two totals catch a relation that is declared but not listed above, which the walk
    // through Relations alone would miss. For C_COMMUN the eight child lists add up to
    // 1+1+1+1+1+2+4+1 = 12. Adding a relation to a rule set means changing both the list and the
    // totals.
    int NbParents;
    int NbRelations;
};
KWE_CAS_NOMME(CasRegle, Nom)

const std::vector<CasRegle>& CasRegles()
{
    // Each lambda spells out its reference return type. With a deduced type it would return the
    // rule set by value, and the test could no longer compare its address with the one held by the
    // base.
    static const std::vector<CasRegle> cas = {
        {"C_COMMUN",
         [](TKWEDataBase& b) -> TIntegritesBase& { return TIntegritesBase::Creer<TIntegritesC_COMMUN>(b); },
         {{"PLAN_REFERENCE", {"RACINE_REFERENCE"}},
          {"PLAN_REFERENCE__2", {"RACINE_REFERENCE_NPC"}},
          {"MODELE_MULTI_TR", {"LIGNE_MODELE_MULTI_TR"}},
          {"PARITES", {"PARITES_JOUR"}},
          {"FONCTION", {"SECURITE_FONCTION"}},
          {"CABINET", {"DOSSIER", "LETTRE_MAIL"}},
          {"SECURITE", {"DOSSIER_COLLABORATEUR_SECURITE", "SECURITE_FONCTION", "DOSSIER_SECU_EVOLUTION",
                        "DOSSIER_SECU_EVOLUTION__2"}},
          {"COLLABORATEUR", {"DOSSIER_COLLABORATEUR_SECURITE"}}},
         {{"DOSSIER_SECU_EVOLUTION", "SECU_CODE"}, {"DOSSIER_SECU_EVOLUTION__2", "DSE_SECU_EVO"}},
         8,
         12},
        {"C_COMPTA",
         [](TKWEDataBase& b) -> TIntegritesBase& { return TIntegritesBase::Creer<TIntegritesC_COMPTA>(b); },
         {{"CYCLE", {"RACINE_CYCLE"}},
          {"INT_IMMO", {"INT_IMMO_DETAIL"}},
          {"ECRITURE_TYPE", {"LIGNE_TYPE"}},
          {"PLAN_ECHEANCIER", {"LIGNE_PLAN_ECHEANCIER"}},
          {"TIERS", {"BANQUE_TIERS", "RECO_TIERS"}},
          {"MODELE", {"INFOS_MODELE"}}},
         {},
         6,
         7},
        {"C_GRPERS",
         [](TKWEDataBase& b) -> TIntegritesBase& { return TIntegritesBase::Creer<TIntegritesC_GRPERS>(b); },
         {{"QUESTION", {"QUESTION_LETTRE"}}},
         {},
         1,
         1},
        {"C_PLAQPERS",
         [](TKWEDataBase& b) -> TIntegritesBase& { return TIntegritesBase::Creer<TIntegritesC_PLAQPERS>(b); },
         {{"ENCHAINEMENT", {"ETAT_ENCHAINEMENT"}},
          {"REGROUPEMENT", {"ETAT_REGROUPEMENT"}},
          {"REGROUPEMENT__2", {"ETAT_REGROUPEMENT_NPC"}},
          {"ETAT", {"ETAT_ENCHAINEMENT", "ETAT_REGROUPEMENT", "ETAT_REGROUPEMENT_NPC"}}},
         {},
         4,
         6},
        {"SELVO",
         [](TKWEDataBase& b) -> TIntegritesBase& { return TIntegritesBase::Creer<TIntegritesSELVO>(b); },
         {{"COMPTE", {"BALANCE", "ARCHIVAGE", "LIGNE_ECRITURE", "HISTO_LIGNE_ECRITURE", "ARCHIVAGE_ANALYTIQUE"}},
          {"JOURNAL", {"HISTO_ECRITURE", "ECRITURE"}},
          {"ECRITURE", {"LIGNE_ECRITURE"}},
          {"HISTO_ECRITURE", {"HISTO_LIGNE_ECRITURE"}},
          {"LIGNE_ECRITURE", {"ANALYTIQUE", "ECHEANCE"}},
          {"HISTO_LIGNE_ECRITURE", {"HISTO_ANALYTIQUE"}}},
         {},
         6,
         12},
        {"D_IMMO",
         [](TKWEDataBase& b) -> TIntegritesBase& { return TIntegritesBase::Creer<TIntegritesD_IMMO>(b); },
         {{"IMMOBILISATIONS", {"IMMO_MANUELLES_FIS", "IMMO_MANUELLES", "CESSION", "ARCHIVAGE_IMMO"}}},
         {},
         1,
         4},
        {"D_REVISION",
         [](TKWEDataBase& b) -> TIntegritesBase& { return TIntegritesBase::Creer<TIntegritesD_REVISION>(b); },
         {{"VMP", {"LIGNE_VMP"}},
          {"GENERATION", {"GUIDE_REVISION"}},
          {"PARAM_CHARG_SOCIALES", {"CHARGES_SOCIALES"}},
          {"CHARGE_LISTE", {"CHARGE_PERIODIQUE"}},
          {"ABO_REPART_DET", {"ABO_REPART_MASQUE"}},
          {"ABO_REPART", {"ABO_REPART_DET"}},
          {"EMPRUNT", {"REMBOURSEMENT", "DEBLOCAGE", "AMORTISSEMENT", "SUSPENSION"}},
          {"CREANCE", {"LE_SUPPL", "LE_CREANCE"}},
          {"POSTE_ANALYSE", {"MARGE_ANALYSE"}},
          {"SUB_EQUIP", {"SUB_ETAL"}},
          {"CREDIT_BAIL", {"CB_ECHEANCIER"}},
          {"TS_SALARIE", {"TS_TAXE_SALARIE"}},
          {"TS_TAXE_ETABLISSEMENT", {"TS_TAXE_SALARIE"}},
          {"TS_ETABLISSEMENT", {"TS_TAXE_ETABLISSEMENT"}},
          {"TRANSFERT_CHARGE", {"TC_ARCHIVAGE"}},
          {"DPI_STOCK", {"DPI_STOCK_UTIL", "DPI_STOCK_UTIL__2"}}},
         {{"DPI_STOCK_UTIL", "DS_CODE"}, {"DPI_STOCK_UTIL__2", "DS_CODE_UTIL"}},
         16,
         21},
        {"D_COMPTA",
         [](TKWEDataBase& b) -> TIntegritesBase& { return TIntegritesBase::Creer<TIntegritesD_COMPTA>(b); },
         {{"COMPTE", {"PARAM_FEUILLE_SAISIE", "AUTRE_COMPTE_HT", "AUTRE_COMPTE_HT__2", "DOCUMENT_COMPTE", "BALANCE",
                      "ARCHIVAGE", "ARCHIVAGE_NOTES", "LIGNE_BORDEREAU", "LIGNE_ECRITURE", "HISTO_LIGNE_ECRITURE",
                      "TIERS", "ARCHIVAGE_ANALYTIQUE", "COMPTE_STOCK", "NOTES_TIERS"}},
          {"JOURNAL", {"BORDEREAU", "HISTO_ECRITURE", "ECRITURE"}},
          {"ECRITURE", {"LIGNE_ECRITURE"}},
          {"HISTO_ECRITURE", {"HISTO_LIGNE_ECRITURE"}},
          {"LIGNE_ECRITURE", {"ANALYTIQUE", "ECHEANCE", "LIGNE_TVA_ENCAISSEMENT", "LIGNE_TVA_DECAISSEMENT"}},
          {"HISTO_LIGNE_ECRITURE", {"HISTO_ANALYTIQUE"}},
          {"BORDEREAU", {"LIGNE_BORDEREAU"}},
          {"TIERS", {"BANQUE", "RECO_TIERS"}},
          {"CERFA_TVA", {"REGUL_TVA", "DUS_TVA", "ENC_TVA", "DEC_TVA", "LIGNE_CERFA_TVA"}},
          {"LIGNE_CERFA_TVA", {"SAISIE_HT"}},
          {"LISTE_SOCIETE_MEMBRE", {"DETAIL_SOC_MEMBRE"}},
          {"MODELE", {"INFOS_MODELE"}},
          {"DIVIDENDE", {"LIGNE_DIVIDENDE"}},
          {"BUDGET_SECTION", {"BUDGET"}},
          {"CLE_REPARTITION", {"LIGNE_REPARTITION"}},
          {"ECRITURE_TYPE", {"LIGNE_TYPE"}},
          {"UNITE", {"UNITE_COMPTE"}},
          {"CLT_MT_FORCE", {"CLT_MT_FORCE_ECHEANCE"}},
          {"FOURN_MT_FORCE", {"FOURN_MT_FORCE_ECHEANCE"}},
          {"ASSOCIE", {"USUFRUITIER"}},
          {"LISTE_IMMEUBLE_ENTITE", {"IMMEUBLE"}},
          {"PARAM_COMTE_IMMO", {"COMPTE"}}},
         {{"AUTRE_COMPTE_HT", "CPT_CODE"},
          {"AUTRE_COMPTE_HT__2", "ACH_CPT_CODE"},
          {"COMPTE_STOCK", "CPT_CODE"},
          {"CLT_MT_FORCE_ECHEANCE", "MFE_CPT"},
          {"FOURN_MT_FORCE_ECHEANCE", "FMFE_CPT"},
          {"USUFRUITIER", "USU_CODE_NUPRO"}},
         22,
         45},
    };
    return cas;
}

// BaseRegles is already a gtest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base class.
class Regles : public BaseRegles, public ::testing::WithParamInterface<CasRegle> {};

TEST_P(Regles, NoeudsEtColonnesDeReference)
{
    // No table is declared: the nodes, their links and their reference columns come from the rule
    // set itself, while the structure file only brings the keys.
    Ouvrir(QStringLiteral("DB_REGLES"), {});
    const CasRegle& c = GetParam();
    TIntegritesBase& r = c.Creer(*Base);
    // Creating a rule set also attaches it to the base, and the reference returned is that same
    // object, not a copy.
    EXPECT_EQ(Base->RelationsIntegrites(), &r);
    int parents = 0, relations = 0;
    // The list holds leaves as well as parents, so nodes without children are skipped. A node that
    // is both, such as LIGNE_ECRITURE under COMPTE and above ANALYTIQUE, counts once as a parent
    // and once in the relations of each of its own parents.
    for (const auto& [nom, noeud] : r.ListeTablesIntegrite())
        if (!noeud->ListeTablesReliees.empty()) {
            ++parents;
            relations += int(noeud->ListeTablesReliees.size());
        }
    EXPECT_EQ(parents, c.NbParents);
    EXPECT_EQ(relations, c.NbRelations);
    for (const auto& [parent, enfants] : c.Relations) {
        TTableIntegrite* p = r.Noeud(parent);
        ASSERT_NE(p, nullptr) << parent.toStdString();
        // Keeps the text before the first "__": PLAN_REFERENCE__2 must point to table
        // PLAN_REFERENCE, and a name without suffix stays whole.
        EXPECT_EQ(p->NomTable, parent.section(QStringLiteral("__"), 0, 0));
        EXPECT_EQ(p->NomBase, QStringLiteral("DB_REGLES"));
        // Fatal on purpose: the loop below indexes the node's children by the expected count, and
        // a shorter list would be read past its end.
        ASSERT_EQ(p->ListeTablesReliees.size(), size_t(enfants.size())) << parent.toStdString();
        for (int i = 0; i < enfants.size(); ++i) {
            TTableIntegrite* e = r.Noeud(enfants[i]);
            // Compares addresses, so a child reached from several parents has to be one shared
            // node. LIGNE_ECRITURE, for example, is the same object under COMPTE and under
            // ECRITURE.
            EXPECT_EQ(p->ListeTablesReliees[size_t(i)], e) << parent.toStdString() << " -> " << enfants[i].toStdString();
            ASSERT_NE(e, nullptr);
            // Stays empty when the child is not in Renommees, which then checks that no reference
            // column was set for it.
            QString attendu;
            for (const auto& [n, cols] : c.Renommees)
                if (n == enfants[i])
                    attendu = cols;
            EXPECT_EQ(e->ChampRenommeDetail, attendu) << enfants[i].toStdString();
        }
    }
}

// Runs the test once for each rule set in the table; NomDuCas supplies the name shown for each
// case.
INSTANTIATE_TEST_SUITE_P(ReglesDesBases, Regles, ::testing::ValuesIn(CasRegles()), NomDuCas());

TEST_F(BaseRegles, ClesLuesDansLeFichierDeStructure)
{
    // DOS_NUM is a column of the table but not of its key, so the node must end up with two key
    // types, both text, and not three.
    Ouvrir(QStringLiteral("DB_C_COMMUN"), {{"DOSSIER", "CAB_CODE;DOS_CODE", "CAB_CODE:T DOS_CODE:T DOS_NUM:L"}});
    auto& r = TIntegritesBase::Creer<TIntegritesC_COMMUN>(*Base);
    EXPECT_EQ(r.RelationDOSSIER->IndexTable, QStringLiteral("CAB_CODE;DOS_CODE"));
    EXPECT_EQ(r.RelationDOSSIER->TypeChamps, (std::vector<TFieldType>{ftString, ftString}));
    // The named member and the lookup by node name give the same node. The "__2" belongs to the
    // node name only, not to the table name used in statements.
    EXPECT_EQ(r.RelationDOSSIER_SECU_EVOLUTION2, r.Noeud(QStringLiteral("DOSSIER_SECU_EVOLUTION__2")));
    EXPECT_EQ(r.RelationDOSSIER_SECU_EVOLUTION2->NomTable, QStringLiteral("DOSSIER_SECU_EVOLUTION"));
}

TEST_F(BaseRegles, BaseFermeeRefusee)
{
    // This base is never opened and has no engine, which is the condition under test.
    TKWEDataBase b;
    try {
        TIntegritesBase::Creer<TIntegritesD_COMPTA>(b);
        // Reached only if no exception was raised. FAIL returns from the test, so the handler
        // below does not hide it.
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La base de données n'est pas connectée !"));
    }
    // The refusal comes before anything is attached: the base is left without a rule set.
    EXPECT_EQ(b.RelationsIntegrites(), nullptr);
}

// ---- Deletions through the common base's rule set ----

class Communs : public BaseRegles {
protected:
    void SetUp() override
    {
        // Keys are declared for the tables whose rows are deleted directly. Leaf children such as
        // DOSSIER and LETTRE_MAIL need none, since they are deleted on the parent's value.
        Ouvrir(QStringLiteral("DB_C_COMMUN"),
               {{"CABINET", "CAB_CODE", "CAB_CODE:T CAB_NOM:T"},
                {"SECURITE", "SECU_CODE", "SECU_CODE:T"},
                {"DOSSIER_SECU_EVOLUTION", "DSE_ID", "DSE_ID:L SECU_CODE:T DSE_SECU_EVO:T"},
                {"PLAN_REFERENCE", "PR_CODE", "PR_CODE:T"},
                {"UTILISATEUR", "UTIL_CODE", "UTIL_CODE:T"}});
        TIntegritesBase::Creer<TIntegritesC_COMMUN>(*Base);
        // Answers are chosen by a piece of the SELECT text, and anything unmatched gets the
        // UTILISATEUR row. The apostrophe in "C'1" is there to check quoting: it must come out as
        // 'C''1'. Values are given as texts, and the column type decides whether they are quoted.
        Moteur->Repondre = [](const QString& r) {
            if (r.contains(QLatin1String("FROM CABINET")))
                return TResultat{{{"CAB_CODE", ftString}, {"CAB_NOM", ftString}}, {{"C'1", "Cabinet"}}};
            if (r.contains(QLatin1String("FROM SECURITE")))
                return TResultat{{{"SECU_CODE", ftString}}, {{"S1"}}};
            if (r.contains(QLatin1String("FROM DOSSIER_SECU_EVOLUTION")))
                return TResultat{{{"DSE_ID", ftInteger}, {"SECU_CODE", ftString}, {"DSE_SECU_EVO", ftString}},
                                 {{"7", "S1", "S2"}}};
            if (r.contains(QLatin1String("FROM PLAN_REFERENCE")))
                return TResultat{{{"PR_CODE", ftString}}, {{"PCG"}}};
            return TResultat{{{"UTIL_CODE", ftString}}, {{"U1"}}};
        };
    }
};

TEST_F(Communs, CabinetAvecSesDossiersEtLettresDansUnBloc)
{
    SupprimerLigne(QStringLiteral("CABINET"));
    // Children go in declared order and the parent last. Both are leaves, so they are deleted
    // straight on CAB_CODE without first reading their rows.
    EXPECT_EQ(Moteur->Journal, QStringList({"DEBUT BLOC", "DELETE * FROM DOSSIER WHERE (CAB_CODE='C''1')",
                                            "DELETE * FROM LETTRE_MAIL WHERE (CAB_CODE='C''1')",
                                            "DELETE * FROM CABINET WHERE (CAB_CODE='C''1')", "FIN BLOC"}));
}

TEST_F(Communs, SecuriteAtteintLesEvolutionsParSesDeuxColonnes)
{
    SupprimerLigne(QStringLiteral("SECURITE"));
    // DOSSIER_SECU_EVOLUTION has two nodes under SECURITE, so it gets two deletions with the same
    // value S1, one through SECU_CODE and one through DSE_SECU_EVO.
    EXPECT_EQ(Moteur->Journal,
              QStringList({"DEBUT BLOC", "DELETE * FROM DOSSIER_COLLABORATEUR_SECURITE WHERE (SECU_CODE='S1')",
                           "DELETE * FROM SECURITE_FONCTION WHERE (SECU_CODE='S1')",
                           "DELETE * FROM DOSSIER_SECU_EVOLUTION WHERE (SECU_CODE='S1')",
                           "DELETE * FROM DOSSIER_SECU_EVOLUTION WHERE (DSE_SECU_EVO='S1')",
                           "DELETE * FROM SECURITE WHERE (SECU_CODE='S1')", "FIN BLOC"}));
}

TEST_F(Communs, DeuxNoeudsDuPlanDeReferenceDansUnSeulBloc)
{
    SupprimerLigne(QStringLiteral("PLAN_REFERENCE"));
    // Each node of the table runs its own cascade, children then parent, so the PLAN_REFERENCE
    // deletion is sent twice. The second one has the same condition and finds no row left, but the
    // NPC children still have to be deleted before it.
    EXPECT_EQ(Moteur->Journal, QStringList({"DEBUT BLOC", "DELETE * FROM RACINE_REFERENCE WHERE (PR_CODE='PCG')",
                                            "DELETE * FROM PLAN_REFERENCE WHERE (PR_CODE='PCG')",
                                            "DELETE * FROM RACINE_REFERENCE_NPC WHERE (PR_CODE='PCG')",
                                            "DELETE * FROM PLAN_REFERENCE WHERE (PR_CODE='PCG')", "FIN BLOC"}));
}

// A row of a table whose nodes name other reference columns is found by its own key.
TEST_F(Communs, LigneDUnEnfantRenommeSupprimeeParSaPropreCle)
{
    SupprimerLigne(QStringLiteral("DOSSIER_SECU_EVOLUTION"));
    // The same statement appears twice because the table has two nodes. Using their reference
    // columns instead would match on S1 or S2 and take other rows that share those codes.
    EXPECT_EQ(Moteur->Requetes(), QStringList({"DELETE * FROM DOSSIER_SECU_EVOLUTION WHERE (DSE_ID=7)",
                                               "DELETE * FROM DOSSIER_SECU_EVOLUTION WHERE (DSE_ID=7)"}));
}

TEST_F(Communs, TableSansNoeudSupprimeeParLeMoteurSeul)
{
    SupprimerLigne(QStringLiteral("UTILISATEUR"));
    // With no node there is no cascade and no transaction block; the bracketed statement is the
    // one the engine builds for a plain row deletion.
    EXPECT_EQ(Moteur->Journal, QStringList({"dELETE FROM [UTILISATEUR] WHERE [UTIL_CODE] = 'U1'"}));
}

TEST_F(BaseRegles, FeuilleDuGuideSupprimeeSeule)
{
    Ouvrir(QStringLiteral("DB_C_GRPERS"), {{"QUESTION_LETTRE", "QL_ID", "QL_ID:L QUE_CODE:T"}});
    TIntegritesBase::Creer<TIntegritesC_GRPERS>(*Base);
    Moteur->Repondre = [](const QString&) { return TResultat{{{"QL_ID", ftInteger}, {"QUE_CODE", ftString}}, {{"3", "Q"}}}; };
    SupprimerLigne(QStringLiteral("QUESTION_LETTRE"));
    // A leaf that has a node still goes through the cascade, so the block is opened even for a
    // single statement. The row is matched on its own key QL_ID, not on its link to QUESTION.
    EXPECT_EQ(Moteur->Journal, QStringList({"DEBUT BLOC", "DELETE * FROM QUESTION_LETTRE WHERE (QL_ID=3)", "FIN BLOC"}));
}

// ---- Deletions through the accounting rule sets ----

class Compta : public BaseRegles {
protected:
    void OuvrirCompta(const QString& Nom, bool Selvo)
    {
        // Besides the tables deleted directly, this declares the keys of intermediate ones such as
        // LIGNE_ECRITURE and TIERS: the cascade reads those keys to reach the level below.
        Ouvrir(Nom, {{"COMPTE", "CPT_CODE", "CPT_CODE:T"},
                     {"LIGNE_ECRITURE", "LE_CODE", "LE_CODE:L CPT_CODE:T"},
                     {"HISTO_LIGNE_ECRITURE", "HLE_CODE", "HLE_CODE:L CPT_CODE:T"},
                     {"TIERS", "TIE_CODE", "TIE_CODE:T CPT_CODE:T"},
                     {"PARAM_COMPTE_IMMO", "PCI_ID", "PCI_ID:L CPT_CODE:T"},
                     {"ABO_REPART", "AR_CODE", "AR_CODE:T"},
                     {"ABO_REPART_DET", "ARD_ID", "ARD_ID:L AR_CODE:T"},
                     {"TS_SALARIE", "TSS_ID", "TSS_ID:L"}});
        if (Selvo)
            TIntegritesBase::Creer<TIntegritesSELVO>(*Base);
        else
            TIntegritesBase::Creer<TIntegritesD_COMPTA>(*Base);
        Moteur->Repondre = [](const QString& r) {
            if (r.contains(QLatin1String("FROM COMPTE")))
                return TResultat{{{"CPT_CODE", ftString}}, {{"401000"}}};
            // Two rows, so that the conditions on the next level have to be joined with OR.
            if (r.contains(QLatin1String("FROM LIGNE_ECRITURE")))
                return TResultat{{{"LE_CODE", ftInteger}}, {{"1"}, {"2"}}};
            if (r.contains(QLatin1String("FROM HISTO_LIGNE_ECRITURE")))
                return TResultat{{{"HLE_CODE", ftInteger}}, {{"7"}}};
            if (r.contains(QLatin1String("FROM TIERS")))
                return TResultat{{{"TIE_CODE", ftString}}, {{"T1"}}};
            if (r.contains(QLatin1String("FROM PARAM_COMPTE_IMMO")))
                return TResultat{{{"PCI_ID", ftInteger}, {"CPT_CODE", ftString}}, {{"5", "401000"}}};
            // Tested before ABO_REPART, whose text is also found inside "FROM ABO_REPART_DET". In
            // the other order the detail rows would get the answer meant for their parent.
            if (r.contains(QLatin1String("FROM ABO_REPART_DET")))
                return TResultat{{{"ARD_ID", ftInteger}}, {{"11"}, {"12"}}};
            if (r.contains(QLatin1String("FROM ABO_REPART")))
                return TResultat{{{"AR_CODE", ftString}}, {{"A"}}};
            return TResultat{{{"TSS_ID", ftInteger}}, {{"9"}}};
        };
    }
};

TEST_F(Compta, CompteEtTousSesDependantsAvantLui)
{
    OuvrirCompta(QStringLiteral("DB_D_COMPTA"), false);
    SupprimerLigne(QStringLiteral("COMPTE"));
    const QString c = QStringLiteral("(CPT_CODE='401000')");
    // A child with children of its own is handled in three steps: read its keys, delete the level
    // below on them, then delete the child on the account. LIGNE_ECRITURE gives 1 and 2, hence
    // (LE_CODE=1) OR (LE_CODE=2) on its four children; TIERS gives T1 for BANQUE and RECO_TIERS.
    EXPECT_EQ(Moteur->Journal,
              QStringList({"DEBUT BLOC", "DELETE * FROM PARAM_FEUILLE_SAISIE WHERE " + c,
                           "DELETE * FROM AUTRE_COMPTE_HT WHERE " + c,
                           "DELETE * FROM AUTRE_COMPTE_HT WHERE (ACH_CPT_CODE='401000')",
                           "DELETE * FROM DOCUMENT_COMPTE WHERE " + c, "DELETE * FROM BALANCE WHERE " + c,
                           "DELETE * FROM ARCHIVAGE WHERE " + c, "DELETE * FROM ARCHIVAGE_NOTES WHERE " + c,
                           "DELETE * FROM LIGNE_BORDEREAU WHERE " + c, "SELECT LE_CODE FROM LIGNE_ECRITURE WHERE " + c,
                           "DELETE * FROM ANALYTIQUE WHERE (LE_CODE=1) OR (LE_CODE=2)",
                           "DELETE * FROM ECHEANCE WHERE (LE_CODE=1) OR (LE_CODE=2)",
                           "DELETE * FROM LIGNE_TVA_ENCAISSEMENT WHERE (LE_CODE=1) OR (LE_CODE=2)",
                           "DELETE * FROM LIGNE_TVA_DECAISSEMENT WHERE (LE_CODE=1) OR (LE_CODE=2)",
                           "DELETE * FROM LIGNE_ECRITURE WHERE " + c,
                           "SELECT HLE_CODE FROM HISTO_LIGNE_ECRITURE WHERE " + c,
                           "DELETE * FROM HISTO_ANALYTIQUE WHERE (HLE_CODE=7)",
                           "DELETE * FROM HISTO_LIGNE_ECRITURE WHERE " + c, "SELECT TIE_CODE FROM TIERS WHERE " + c,
                           "DELETE * FROM BANQUE WHERE (TIE_CODE='T1')", "DELETE * FROM RECO_TIERS WHERE (TIE_CODE='T1')",
                           "DELETE * FROM TIERS WHERE " + c, "DELETE * FROM ARCHIVAGE_ANALYTIQUE WHERE " + c,
                           "DELETE * FROM COMPTE_STOCK WHERE " + c, "DELETE * FROM NOTES_TIERS WHERE " + c,
                           "DELETE * FROM COMPTE WHERE " + c, "FIN BLOC"}));
}

TEST_F(Compta, CopieWebSansTiers)
{
    OuvrirCompta(QStringLiteral("DB_SELVO"), true);
    SupprimerLigne(QStringLiteral("COMPTE"));
    // Keeps only the deletions and takes the fourth space-separated word, the table: "DELETE *
    // FROM BALANCE WHERE ..." gives BALANCE. The SELECTs that read intermediate keys are dropped.
    QStringList tables;
    for (const QString& r : Moteur->Requetes())
        if (r.startsWith(QLatin1String("DELETE * FROM ")))
            tables << r.section(QLatin1Char(' '), 3, 3);
    EXPECT_EQ(tables, QStringList({"BALANCE", "ARCHIVAGE", "ANALYTIQUE", "ECHEANCE", "LIGNE_ECRITURE", "HISTO_ANALYTIQUE",
                                   "HISTO_LIGNE_ECRITURE", "ARCHIVAGE_ANALYTIQUE", "COMPTE"}));
}

// The node named PARAM_COMTE_IMMO names no real table: a parameter row goes alone.
TEST_F(Compta, ParametreDesComptesDImmobilisationSupprimeSeul)
{
    OuvrirCompta(QStringLiteral("DB_D_COMPTA"), false);
    SupprimerLigne(QStringLiteral("PARAM_COMPTE_IMMO"));
    EXPECT_EQ(Moteur->Journal,
              QStringList({"dELETE FROM [PARAM_COMPTE_IMMO] WHERE [PCI_ID] = 5"}));
}

TEST_F(Compta, TroisNiveauxDeLaRevision)
{
    OuvrirCompta(QStringLiteral("DB_D_REVISION"), false);
    // Replaces the D_COMPTA rules that OuvrirCompta has just attached; the cascades below follow
    // this second set.
    TIntegritesBase::Creer<TIntegritesD_REVISION>(*Base);
    SupprimerLigne(QStringLiteral("ABO_REPART"));
    // From A the cascade reads details 11 and 12, deletes their masks, then the details, then A
    // itself. The deepest level goes first because its condition needs keys read from the level
    // above.
    EXPECT_EQ(Moteur->Requetes(), QStringList({"SELECT ARD_ID FROM ABO_REPART_DET WHERE (AR_CODE='A')",
                                               "DELETE * FROM ABO_REPART_MASQUE WHERE (ARD_ID=11) OR (ARD_ID=12)",
                                               "DELETE * FROM ABO_REPART_DET WHERE (AR_CODE='A')",
                                               "DELETE * FROM ABO_REPART WHERE (AR_CODE='A')"}));
    // TS_SALARIE matches none of the tests in Repondre and gets its final answer, TSS_ID 9.
    SupprimerLigne(QStringLiteral("TS_SALARIE"));
    EXPECT_EQ(Moteur->Requetes(), QStringList({"DELETE * FROM TS_TAXE_SALARIE WHERE (TSS_ID=9)",
                                               "DELETE * FROM TS_SALARIE WHERE (TSS_ID=9)"}));
}

// ---- On a real Jet base file ----

class CommunsJet : public ::testing::Test {
protected:
    void SetUp() override
    {
        Base = CreerBaseFichier(Dossier.path(), QStringLiteral("C_COMMUN.MDB"), QStringLiteral("DB_C_COMMUN"),
                                {{"CABINET", "CAB_CODE", "CAB_CODE:T CAB_NOM:T"},
                                 {"DOSSIER", "CAB_CODE;DOS_CODE", "CAB_CODE:T DOS_CODE:T"},
                                 {"LETTRE_MAIL", "CAB_CODE;LM_NUM", "CAB_CODE:T LM_NUM:L"}});
        // Cabinet A has two dossiers and one letter, B one of each. Both own a dossier numbered
        // 001, so a deletion that ignored CAB_CODE would show.
        for (const char* sql :
             {"INSERT INTO CABINET VALUES ('A', 'Premier'), ('B', 'Second')",
              "INSERT INTO DOSSIER VALUES ('A', '001'), ('A', '002'), ('B', '001')",
              "INSERT INTO LETTRE_MAIL VALUES ('A', 1), ('B', 1)"})
            Executer(*Base, QString::fromLatin1(sql));
        TIntegritesBase::Creer<TIntegritesC_COMMUN>(*Base);
    }
    void TearDown() override { Base.reset(); }
    void SupprimerCabinetA()
    {
        // The WHERE clause leaves A as the only row, so the cascade starts from it without any
        // positioning.
        auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM CABINET WHERE CAB_CODE = 'A'"), false);
        q->SetRequestLive(true);
        q->Open();
        Base->SuppressionCascade(*q);
    }
    QTemporaryDir Dossier;
    std::unique_ptr<TKWEDataBase> Base;
};

TEST_F(CommunsJet, CabinetSupprimeAvecSesLignes)
{
    SupprimerCabinetA();
    EXPECT_EQ(Lire(*Base, QStringLiteral("SELECT CAB_CODE FROM CABINET")), QStringList({"B"}));
    // The key parts are joined into one text: B001 alone must remain, although A also had a
    // dossier 001.
    EXPECT_EQ(Lire(*Base, QStringLiteral("SELECT CAB_CODE & DOS_CODE FROM DOSSIER")), QStringList({"B001"}));
    EXPECT_EQ(Lire(*Base, QStringLiteral("SELECT CAB_CODE FROM LETTRE_MAIL")), QStringList({"B"}));
}

// The letters cannot be deleted: the dossiers deleted before them come back.
TEST_F(CommunsJet, CascadeEchoueeAnnuleTout)
{
    // Dropped before the cascade starts, so this is not part of what gets cancelled. DOSSIER comes
    // before LETTRE_MAIL in the rules, so A's two dossiers are already deleted when the missing
    // table makes the cascade fail.
    Executer(*Base, QStringLiteral("DROP TABLE LETTRE_MAIL"));
    EXPECT_ANY_THROW(SupprimerCabinetA());
    // The exception must not leave the block open, or later statements on this base would run
    // inside it.
    EXPECT_FALSE(Base->Moteur()->BlocTransactionnelActif());
    // Three dossiers, A's two and B's one, and below both cabinets: nothing of the partial cascade
    // remains.
    EXPECT_EQ(Compter(*Base, QStringLiteral("DOSSIER")), 3);
    EXPECT_EQ(Compter(*Base, QStringLiteral("CABINET")), 2);
}

}   // namespace
