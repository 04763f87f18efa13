// Loading a stored entry into the memory entry builder, changing and deleting its lines, on a real
// dossier base: the memory rows, the dossier base's lines, lettering and balance.
#include "BancGenererEcritureLocale.h"
#include "BancLettrage.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "accounting/ecritures/U_ListesEcriture.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kwecompta;
using kwebases::details::J;

// Entry 1 of June 2022 in journal AC: line 1 on 607000, debit 100, reconciled; line 2 on 401100,
// credit 100, lettered "AA" on 03/06/2022. Both pieces are formatted with the journal:
// "2206-AC  -0001". Entry 2 has one line (3) on 401100 lettered "AA" too. Year N from 01/03/2022
// to 28/02/2023.
TDescriptionBase DossierChargement()
{
    // Starts from the shared description and adds columns, then rows; the base is made from the
    // result, so a test that needs other rows adds them later by SQL.
    TDescriptionBase d = DescriptionComptaDossierEcrituresLocales();
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_DER_LET:T5 CPT_NIV_REL:L"));
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_LET_PARTIEL:T1 PAR_CONTR_DATE:T1 PAR_CONTR_JNL:T4 PAR_CPT_ECART_DEB:T13 "
                                   "PAR_CPT_ECART_CRE:T13"));
    // Entry 1 has status 2, which the load keeps, and entry 2 has 12, which lies beyond the known
    // statuses and is there for the test that expects the default.
    for (int e : {1, 2})
        d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), e},
                                                              {QStringLiteral("ECR_ANNEE"), 2022},
                                                              {QStringLiteral("ECR_MOIS"), 6},
                                                              {QStringLiteral("ECR_MON"), QStringLiteral("E")},
                                                              {QStringLiteral("ECR_REF"), QStringLiteral("R%1").arg(e)},
                                                              {QStringLiteral("ECR_STATUT"), e == 1 ? 2 : 12},
                                                              {QStringLiteral("JNL_CODE"), QStringLiteral("AC")}}));
    auto ligne = [](int Code, int Ecr, const char* Cpt, int Deb, int Cre, const char* Let, int Ordre) {
        return Ligne(QStringLiteral("LIGNE_ECRITURE"),
                     {{QStringLiteral("LE_CODE"), Code}, {QStringLiteral("ECR_CODE"), Ecr},
                      {QStringLiteral("LE_JOUR"), 3}, {QStringLiteral("LE_ORDRE"), Ordre},
                      {QStringLiteral("CPT_CODE"), QString::fromLatin1(Cpt)},
                      {QStringLiteral("LE_PIECE"), QStringLiteral("2206-AC  -0001")},
                      {QStringLiteral("LE_LIB"), QStringLiteral("Facture %1").arg(Code)},
                      {QStringLiteral("LE_LET"), QString::fromLatin1(Let)},
                      {QStringLiteral("LE_DATE_LET"), *Let ? QVariant(J(3, 6, 2022)) : QVariant()},
                      {QStringLiteral("LE_RAPP"), Code == 1 ? QVariant(J(30, 6, 2022)) : QVariant()},
                      {QStringLiteral("LE_DEB_ORG"), Deb}, {QStringLiteral("LE_CRE_ORG"), Cre},
                      {QStringLiteral("LE_DEB_PIV"), Deb}, {QStringLiteral("LE_CRE_PIV"), Cre},
                      {QStringLiteral("LE_TAUX"), 1}, {QStringLiteral("LE_REGL"), QStringLiteral("R")},
                      {QStringLiteral("LE_CONV"), false}});
    };
    // Line 2 is created before line 1 in the list's order: the load sorts by code.
    d.Lignes.push_back(ligne(2, 1, "401100", 0, 100, "AA", 1));
    d.Lignes.push_back(ligne(1, 1, "607000", 100, 0, "", 0));
    d.Lignes.push_back(ligne(3, 2, "401100", 100, 0, "AA", 0));
    // Entry 3: line 6 on supplier F0001 with two due dates, line 7 on 607000 with one analytic line.
    d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 3},
                                                          {QStringLiteral("ECR_ANNEE"), 2022},
                                                          {QStringLiteral("ECR_MOIS"), 6},
                                                          {QStringLiteral("ECR_MON"), QStringLiteral("E")},
                                                          {QStringLiteral("JNL_CODE"), QStringLiteral("AC")}}));
    d.Lignes.push_back(ligne(6, 3, "F0001", 0, 50, "", 0));
    d.Lignes.push_back(ligne(7, 3, "607000", 50, 0, "", 1));
    for (int jour : {10, 20})
        d.Lignes.push_back(Ligne(QStringLiteral("ECHEANCE"),
                                 {{QStringLiteral("LE_CODE"), 6}, {QStringLiteral("ECH_DATE"), J(jour, 7, 2022)},
                                  {QStringLiteral("ECH_MONTANT"), 25}, {QStringLiteral("ECH_REGL"), QStringLiteral("V")}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ANALYTIQUE"),
                             {{QStringLiteral("LE_CODE"), 7}, {QStringLiteral("ANA_N1"), QStringLiteral("ATEL")},
                              {QStringLiteral("ANA_DEB_ORG"), 50}, {QStringLiteral("ANA_DEB_PIV"), 50}}));
    return d;
}

class ChargementLocal : public ::testing::Test {
protected:
    // Prepares the dossier in the same order for each test: open it, set year N, write PAR_ED_DEF,
    // open the tables, and create the builder last, in single-entry mode. No entry is loaded here,
    // because the tests differ in how they load and one of them replaces G.
    ChargementLocal() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DossierChargement())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
        G = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
        G->SetMethodeErreurEcriture([this](TErreurEcriture& e) { Codes.push_back(e); });
    }
    // Counts in the stored base, not in the builder's memory tables, which is what lets a test
    // tell an immediate deletion from a pending one. Sql must return a row, as COUNT(*) does even
    // when nothing matches.
    static int Compter(const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
        return q->Fields()[0]->AsInteger();
    }
    TBancCompta FBanc;
    std::unique_ptr<TGenererEcritureLocale> G;
    std::vector<TErreurEcriture> Codes;
};

TEST_F(ChargementLocal, ChargementCompletEnteteEtLignesTriees)
{
    G->ChargerEcriture(1, false);
    const TEcriture e = G->Ecriture();
    EXPECT_EQ(e.ECR_CODE, 1);
    EXPECT_EQ(e.ECR_ANNEE, 2022);
    EXPECT_EQ(e.ECR_MOIS, 6);
    EXPECT_EQ(e.ECR_MON, QLatin1Char('E'));
    EXPECT_EQ(e.JNL_CODE, QStringLiteral("AC"));
    EXPECT_EQ(e.ECR_REF, QStringLiteral("R1"));
    EXPECT_EQ(e.ECR_STATUT, TEcrStatut(2));
    EXPECT_FALSE(G->ChargementPartiel());
    ASSERT_EQ(G->NbLignes(), 2);
    EXPECT_EQ(G->Lignes(0).LE_CODE, 1);
    EXPECT_EQ(G->Lignes(1).LE_CODE, 2);
    EXPECT_EQ(G->Lignes(1).LE_LET, QStringLiteral("AA"));
    // The lettering date comes with the line: rewriting the line keeps it.
    EXPECT_EQ(G->Lignes(1).LE_DATE_LET, EncodeDate(2022, 6, 3));
    EXPECT_EQ(G->Lignes(0).LE_RAPP, EncodeDate(2022, 6, 30));
    // The stored row gives no UN_CODE, and the loaded line has a single space for it, not an empty
    // text.
    EXPECT_EQ(G->Lignes(0).UN_CODE, QStringLiteral(" "));
    EXPECT_EQ(G->Lignes(0).LE_REGL, QLatin1Char('R'));
    EXPECT_EQ(G->TableEcritureLocale().RecordCount(), 1);
    EXPECT_EQ(G->TableLigneEcritureLocale().RecordCount(), 2);
    // Nothing is pending after a load.
    EXPECT_TRUE(G->BalanceASynchro().empty());
}

TEST_F(ChargementLocal, StatutHorsBornesDevientLeDefaut)
{
    // A stored 12 is replaced by tesDefaut during the load instead of being cast as it is, while
    // the line is still read. The partial form is used here, so ChargementPartiel must report it
    // as well.
    G->ChargerEcriturePartiel(2, false);
    EXPECT_EQ(G->Ecriture().ECR_STATUT, TEcrStatut::tesDefaut);
    EXPECT_TRUE(G->ChargementPartiel());
    ASSERT_EQ(G->NbLignes(), 1);
    EXPECT_EQ(G->Lignes(0).LE_CODE, 3);
}

TEST_F(ChargementLocal, EcritureSupprimeeAilleurs)
{
    try {
        G->ChargerEcriture(99, false);
        ADD_FAILURE() << "no error";
    } catch (const EGestion& x) {
        EXPECT_EQ(x.Message(), QStringLiteral("L'écriture 99 n'a pas été trouvée sur le serveur"));
    }
}

TEST_F(ChargementLocal, RechargementDepuisLaMemoireGardeLesChangementsEtLesMouvements)
{
    G->ChargerEcriture(1, false);
    ASSERT_EQ(G->ModifierLigne(0, 3, QStringLiteral("P"), QStringLiteral("Changé"), Currency(120), Currency(),
                               QStringLiteral("607000"), QString(), Currency(), QString(), QString(), Currency(),
                               QString()),
              eeOk);
    ASSERT_EQ(G->BalanceASynchro().size(), 1u);
    // The base changes behind the builder's back: a reload does not read it.
    TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LIB = \"Base\""));
    // With true the rows come from memory: every stored label is now "Base", so reading "Changé"
    // back excludes the dossier base. The waiting movement must survive too, or the balance would
    // miss the change at the next synchronisation.
    G->ChargerEcriture(1, true);
    ASSERT_EQ(G->NbLignes(), 2);
    EXPECT_EQ(G->Lignes(0).LE_LIB, QStringLiteral("Changé"));
    EXPECT_EQ(G->Lignes(0).LE_DEB_ORG, Currency(120));
    EXPECT_EQ(G->BalanceASynchro().size(), 1u);
}

TEST(ChargementLocalMulti, RechargementNePrendQueLesLignesDeLEcriture)
{
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DossierChargement());
    banc.OuvrirDossierCompta();
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    TBancCompta::Executer(banc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
    DataModuleBDDCompta()->OuvrirCommun(false);
    for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                          DataModuleBDDCompta()->TableJOURNAL()})
        if (!t->Active())
            t->Open();
    TGenererEcritureLocale g(tmgeMultiEcriture);
    // Adds one balanced entry of two lines. An ASSERT in a lambda leaves only the lambda, so a
    // failure does not stop the test here; the check on the 4 rows below is what stops it.
    auto entree = [&g](int Deb) {
        ASSERT_EQ(g.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                                 TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        for (const char* c : {"607000", "401100"})
            ASSERT_EQ(g._AjouterLigne(5, QString(), QString(), QString(), Currency(*c == '6' ? Deb : 0),
                                      Currency(*c == '6' ? 0 : Deb), QString::fromLatin1(c), QString(), 1, 0,
                                      QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(),
                                      QString(), QString()),
                      eeOk);
    };
    entree(10);   // entry -4, lines -4 and -5
    entree(20);   // entry -5, lines -6 and -7
    ASSERT_EQ(g.TableLigneEcritureLocale().RecordCount(), 4);
    // Both entries share the memory tables, so the reload has to pick the rows of entry -4 among
    // four. The debit of 10 at index 0 shows they are not those of entry -5, whose debit is 20.
    g.ChargerEcriture(-4, true);
    ASSERT_EQ(g.NbLignes(), 2);
    // Lines made in memory keep their creation order.
    EXPECT_EQ(g.Lignes(0).LE_CODE, -4);
    // Codes made in memory go down, so creation order means -4 before -5, the reverse of an
    // ascending sort by code.
    EXPECT_EQ(g.Lignes(1).LE_CODE, -5);
    EXPECT_EQ(g.Lignes(0).LE_DEB_ORG, Currency(10));
}

// In multi-entry mode a load from the base would empty the memory tables of the entries waiting
// for the synchronisation and leave their balance movements: it is refused while some wait.
TEST_F(ChargementLocal, MultiChargementRefuseTantQueDesEcrituresAttendent)
{
    G = std::make_unique<TGenererEcritureLocale>(tmgeMultiEcriture);
    // Nothing waits: stored entries load one after the other.
    G->ChargerEcriture(1, false);
    EXPECT_EQ(G->NbLignes(), 2);
    // The second load shows that a loaded entry without changes does not count as waiting, even in
    // this mode.
    G->ChargerEcriture(1, false);
    EXPECT_EQ(G->NbLignes(), 2);
    // A new entry waits in memory with its two movements.
    ASSERT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                              TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    for (const char* c : {"607000", "401100"})
        ASSERT_EQ(G->_AjouterLigne(5, QString(), QString(), QString(), Currency(*c == '6' ? 40 : 0),
                                   Currency(*c == '6' ? 0 : 40), QString::fromLatin1(c), QString(), 1, 0,
                                   QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(),
                                   QString(), QString()),
                  eeOk);
    // Taken before the refused load so that the rows and movements can be compared after it. The
    // refusal has to come before anything is emptied.
    const int lignes = G->TableLigneEcritureLocale().RecordCount();
    const size_t mouvements = G->BalanceASynchro().size();
    ASSERT_GE(mouvements, 2u);
    try {
        G->ChargerEcriture(1, false);
        ADD_FAILURE() << "chargement accepté";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Chargement de l'écriture 1 impossible : des écritures attendent la "
                                              "synchronisation !"));
    }
    // The waiting entry keeps its rows and its movements.
    EXPECT_EQ(G->TableLigneEcritureLocale().RecordCount(), lignes);
    EXPECT_EQ(G->BalanceASynchro().size(), mouvements);
    EXPECT_EQ(G->NbLignes(), 2);
    EXPECT_LT(G->Ecriture().ECR_CODE, 0);
}

TEST_F(ChargementLocal, LigneEcartDeConversionNonRetireeDeLaBase)
{
    // Row 4 is marked LE_CONV and is given no LE_..._ORG amounts, only 1 in LE_CRE_PIV. The load
    // leaves it out, so the entry still shows two lines although three are stored.
    TBancCompta::Executer(FBanc.BaseDossier(),
                          QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, LE_ORDRE, CPT_CODE, "
                                         "LE_DEB_PIV, LE_CRE_PIV, LE_CONV) VALUES (4, 1, 3, 2, \"477000\", 0, 1, TRUE)"));
    G->ChargerEcriture(1, false);
    EXPECT_EQ(G->NbLignes(), 2);
    // The stored gap row and its balance stay as they are; the entry's next synchronisation
    // replaces it.
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_CONV = TRUE")), 1);
    EXPECT_TRUE(G->BalanceASynchro().empty());
}

// Each line as "code:due dates:analytic lines", "-" for a line without the list.
QString Listes(const TGenererEcritureLocale& G)
{
    QStringList r;
    // A missing list and an empty one print differently: "6:2:0" is a line with two due dates and
    // an analytic list without items, "7:-:1" a line with no list of due dates and one analytic
    // item.
    for (int i = 0; i < G.NbLignes(); ++i) {
        const TLigneEcriture l = G.Lignes(i);
        r << QStringLiteral("%1:%2:%3")
                 .arg(l.LE_CODE)
                 .arg(l.ListeEcheances ? QString::number(l.ListeEcheances->Count()) : QStringLiteral("-"))
                 .arg(l.ListeAnalytique ? QString::number(l.ListeAnalytique->Count()) : QStringLiteral("-"));
    }
    return r.join(QLatin1Char(' '));
}

TEST_F(ChargementLocal, PartielSansListesPuisComplementCommeUnChargementComplet)
{
    // Due dates and analytic are switched on in PARAMETRE by SQL, and the open table is refreshed
    // before the load so that the builder sees them.
    TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ECH = \"O\", PAR_NIV_ANA = 1"));
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
    G->ChargerEcriture(3, false);
    // Due dates only on the supplier line; an analytic list on every line.
    EXPECT_EQ(Listes(*G), QStringLiteral("6:2:0 7:-:1"));
    EXPECT_EQ(G->Lignes(0).ListeEcheances->Echeances(1).ECH_DATE, EncodeDate(2022, 7, 20));
    EXPECT_EQ(G->Lignes(0).ListeEcheances->Echeances(1).ECH_REGL, QLatin1Char('V'));
    EXPECT_EQ(G->Lignes(1).ListeAnalytique->Analytique(0).ANA_N1, QStringLiteral("ATEL"));
    // Loading the same entry again in partial form drops the lists of the complete load: both show
    // "-", not 0.
    G->ChargerEcriturePartiel(3, false);
    EXPECT_TRUE(G->ChargementPartiel());
    EXPECT_EQ(Listes(*G), QStringLiteral("6:-:- 7:-:-"));
    // Completes the entry already loaded. The expected text is the same as after ChargerEcriture,
    // so the two ways of loading must stay equivalent.
    G->CplmtChgmtEcr();
    EXPECT_FALSE(G->ChargementPartiel());
    EXPECT_EQ(Listes(*G), QStringLiteral("6:2:0 7:-:1"));
    // Loading reads the stored rows; nothing is queued for the synchroniser.
    EXPECT_TRUE(G->EcheancesASynchro().empty());
    EXPECT_TRUE(G->AnalytiqueASynchro().empty());
}

// ---- Changing a loaded line ----

struct TCasModification {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores, as GoogleTest requires.
    const char* Nom;
    int Index;             // 0: line 1 (607000, reconciled), 1: line 2 (401100, lettered "AA")
    const char* Compte;
    int Montant;           // on the line's own side
    const char* Libelle;
    const char* LettreAttendue;
    bool RappAttendu;
    const char* EtatBaseLigne2;   // lettering of stored line 2 after the change
};
KWE_CAS_NOMME(TCasModification, Nom)

const TCasModification KCasModifications[] = {
    {"libelle_garde_le_lettrage", 1, "401100", 100, "Autre libellé", "AA", false, "AA 0 0 03/06/2022"},
    {"montant_retire_le_lettrage", 1, "401100", 90, "Facture 2", "", false, "- 0 0 -"},
    {"compte_retire_le_lettrage", 1, "F0001", 100, "Facture 2", "", false, "- 0 0 -"},
    {"libelle_garde_le_rapprochement", 0, "607000", 100, "Autre libellé", "", true, "AA 0 0 03/06/2022"},
    {"montant_efface_le_rapprochement", 0, "607000", 90, "Facture 1", "", false, "AA 0 0 03/06/2022"},
};

class ModificationChargee : public ChargementLocal, public ::testing::WithParamInterface<TCasModification> {};

TEST_P(ModificationChargee, LettrageEtRapprochement)
{
    const TCasModification& c = GetParam();
    G->ChargerEcriture(1, false);
    TLigneEcriture l = G->Lignes(c.Index);
    l.CPT_CODE = QString::fromLatin1(c.Compte);
    l.LE_LIB = QString::fromUtf8(c.Libelle);
    (l.LE_DEB_ORG != Currency() ? l.LE_DEB_ORG : l.LE_CRE_ORG) = Currency(c.Montant);
    ASSERT_EQ(G->ModifierEnregLigne(c.Index, l), eeOk);
    const TLigneEcriture n = G->Lignes(c.Index);
    EXPECT_EQ(n.LE_LET, QString::fromLatin1(c.LettreAttendue));
    EXPECT_EQ(n.LE_LIB, QString::fromUtf8(c.Libelle));
    EXPECT_EQ(n.LE_RAPP != 0, c.RappAttendu);
    EXPECT_EQ(EtatLigne(2), QString::fromLatin1(c.EtatBaseLigne2));
    // The memory row holds the new line.
    TKWEMemTable& t = G->TableLigneEcritureLocale();
    ASSERT_TRUE(t.Locate(QStringLiteral("LE_CODE"), Variant(n.LE_CODE), {}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_LET"))->AsString(), QString::fromLatin1(c.LettreAttendue));
    EXPECT_EQ(t.FieldByName(QStringLiteral("CPT_CODE"))->AsString(), QString::fromLatin1(c.Compte));
}

INSTANTIATE_TEST_SUITE_P(LigneChargee, ModificationChargee, ::testing::ValuesIn(KCasModifications), kwetest::NomDuCas());

TEST_F(ChargementLocal, LigneRefuseeGardeSonLettrage)
{
    G->ChargerEcriture(1, false);
    TLigneEcriture l = G->Lignes(1);
    l.CPT_CODE = QStringLiteral("999999");   // unknown account: the line control refuses
    // The refusal has to take effect before the lettering is undone: the builder's copy and the
    // stored row must both stay as they were, or a failed change would still break group AA.
    EXPECT_EQ(G->ModifierEnregLigne(1, l), eeCptCodeNonTrouve);
    EXPECT_EQ(G->Lignes(1).LE_LET, QStringLiteral("AA"));
    EXPECT_EQ(G->Lignes(1).CPT_CODE, QStringLiteral("401100"));
    EXPECT_EQ(EtatLigne(2), QStringLiteral("AA 0 0 03/06/2022"));
}

TEST_F(ChargementLocal, ChangementDeJournalRenommeLesPiecesAvecUnSeulMessage)
{
    G->ChargerEcriture(1, false);
    G->SetControles(false);
    ASSERT_EQ(G->ModifierEcriture(2022, 6, QStringLiteral("VT"), false, QStringLiteral("R1"), 0), eeOk);
    kwetest::RepondeurBoites boites;
    // The loop gives each line its own label back, yet that is enough to rename its piece. Both
    // lines are renamed with one box for the whole pass. "2206-AC  -0001" becomes "2206-VT
    // -0001": the journal part changes, the month and the number stay.
    for (int i = 0; i < G->NbLignes(); ++i)
        ASSERT_EQ(G->ModifierLibelleLigne(i, G->Lignes(i).LE_LIB), eeOk);
    EXPECT_EQ(boites.Messages,
              QStringList{QStringLiteral("Des numéros de pièces formatés avec l'ancien code de journal vont être modifiés")});
    EXPECT_EQ(G->Lignes(0).LE_PIECE, QStringLiteral("2206-VT  -0001"));
    EXPECT_EQ(G->Lignes(1).LE_PIECE, QStringLiteral("2206-VT  -0001"));
    TKWEMemTable& t = G->TableLigneEcritureLocale();
    ASSERT_TRUE(t.Locate(QStringLiteral("LE_CODE"), Variant(2), {}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_PIECE"))->AsString(), QStringLiteral("2206-VT  -0001"));
}

TEST_F(ChargementLocal, JournalInchangeNeDitRien)
{
    G->ChargerEcriture(1, false);
    // The journal stays AC and only the reference changes, so no renaming is due; the piece given
    // next is taken as it is.
    ASSERT_EQ(G->ModifierEcriture(2022, 6, QStringLiteral("AC"), false, QStringLiteral("Autre"), 0), eeOk);
    kwetest::RepondeurBoites boites;
    ASSERT_EQ(G->ModifierPieceLigne(0, QStringLiteral("2206-AC  -0002")), eeOk);
    EXPECT_TRUE(boites.Messages.isEmpty());
    EXPECT_EQ(G->Lignes(0).LE_PIECE, QStringLiteral("2206-AC  -0002"));
}

// The same fixture in a suite of its own: the cases that need a real X server run apart, on the
// run's X display ("...X" suites).
class ChargementLocalX : public ChargementLocal {};

// Under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox): the
// message box of the renamed pieces answered with Return from the keyboard, once for the pass
// over the lines; a screenshot goes to the test's output folder.
TEST_F(ChargementLocalX, MessageDesPiecesRenommeesAuClavierX)
{
    if (!kwecomptax::ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    G->ChargerEcriture(1, false);
    G->SetControles(false);
    ASSERT_EQ(G->ModifierEcriture(2022, 6, QStringLiteral("VT"), false, QStringLiteral("R1"), 0), eeOk);
    kwecomptax::TBoiteVue vue;
    // The answer is arranged before the loop because the box opens inside ModifierLibelleLigne,
    // which does not return until it is closed. vue is filled meanwhile and read afterwards, so it
    // must live through the loop.
    kwecomptax::RepondreAuClavier(vue, kwetest::OutputDir() + QStringLiteral("/locale-pieces-renommees.png"),
                                  QStringLiteral("Return"));
    for (int i = 0; i < G->NbLignes(); ++i)
        ASSERT_EQ(G->ModifierLibelleLigne(i, G->Lignes(i).LE_LIB), eeOk);
    EXPECT_EQ(vue.Texte, QStringLiteral("Des numéros de pièces formatés avec l'ancien code de journal vont être modifiés"));
    EXPECT_EQ(vue.CodeCapture, 0);
    EXPECT_EQ(G->Lignes(1).LE_PIECE, QStringLiteral("2206-VT  -0001"));
}

// ---- Deleting lines ----

TEST_F(ChargementLocal, LigneStockeeSupprimeeDeLaBaseEtDeLaBalanceAussitot)
{
    G->ChargerEcriture(1, false);
    const QString avant = TotauxBalance(QStringLiteral("401100"));
    G->SupprimerEnregLigne(1);   // line 2, 401100, credit 100, lettered "AA"
    EXPECT_EQ(G->NbLignes(), 1);
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_CODE = 2")), 0);
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_CODE = 1")), 1);
    // The line has to go from all three places: the builder's list, the base and the memory table.
    EXPECT_FALSE(G->TableLigneEcritureLocale().Locate(QStringLiteral("LE_CODE"), Variant(2), {}));
    // Its credit leaves the balance at once; nothing waits for a synchronisation.
    EXPECT_NE(TotauxBalance(QStringLiteral("401100")), avant);
    // The first part of the totals reads debit/credit: DossierChargement stores its lines without
    // adding balance rows for them, so taking away a credit of 100 gives 0/-100.
    EXPECT_EQ(TotauxBalance(QStringLiteral("401100")).section(QLatin1Char(' '), 0, 0), QStringLiteral("0/-100"));
    EXPECT_TRUE(G->BalanceASynchro().empty());
    // The other line of its group loses the lettering.
    EXPECT_EQ(EtatLigne(3), QStringLiteral("- 0 0 -"));
}

TEST_F(ChargementLocal, LigneDeMemoireNeTouchePasLaBalance)
{
    G->ChargerEcriture(1, false);
    ASSERT_EQ(G->_AjouterLigne(4, QString(), QString(), QStringLiteral("Nouvelle"), Currency(30), Currency(),
                               QStringLiteral("622000"), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                               QString(), QString(), false, Currency(), QString(), QString()),
              eeOk);
    ASSERT_EQ(G->NbLignes(), 3);
    // Index 2 is the new line, after the two loaded ones. It is not stored yet, so the row count
    // of the base must be the same before and after its removal.
    const int lignesBase = Compter(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE"));
    const QString avant = TotauxBalance(QStringLiteral("622000"));
    G->SupprimerEnregLigne(2);
    EXPECT_EQ(G->NbLignes(), 2);
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), lignesBase);
    // The addition was still pending: the balance is left as it was, and the pending movements
    // of the account cancel out.
    EXPECT_EQ(TotauxBalance(QStringLiteral("622000")), avant);
    // The +30 of the addition and the -30 of the deletion are both taken into account by the
    // pending amount, which comes to 0.
    EXPECT_EQ(G->ObtenirMontantBalanceASynchro(QStringLiteral("622000")), Currency());
}

TEST_F(ChargementLocal, AnnulerUneEcritureChargeeRetireSesLignesDeLaBase)
{
    G->ChargerEcriture(1, false);
    const QString avant = TotauxBalance(QStringLiteral("607000"));
    // Cancelling a loaded entry is not a return to its stored state: its lines are deleted from
    // the base and their amounts leave the balance, while those of entry 2 stay.
    G->Annuler();
    EXPECT_NE(TotauxBalance(QStringLiteral("607000")), avant);
    EXPECT_EQ(G->NbLignes(), 0);
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = 1")), 0);
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = 2")), 1);
    EXPECT_EQ(G->DerNumEcrValidee(), -2);
}

// ---- VAT on receipts ----

struct TCasEncaissement {
    const char* Nom;
    // In the cases below, a client or supplier line, or one on the advance accounts 419100 and
    // 409100, is held back when it moves outside its own family: F0001 to 409100 passes, F0001 to
    // C0001 does not. A general source such as 607000 passes. The spaces around " C0001 " in one
    // case must not change the result.
    const char* Source;
    const char* Destination;
    int LeCode;   // the pending split is on line 5
    bool Attendu;
};
KWE_CAS_NOMME(TCasEncaissement, Nom)

const TCasEncaissement KCasEncaissements[] = {
    {"client_vers_client", "C0001", "C0002", 5, false},
    {"client_vers_general", " C0001 ", "706000", 5, true},
    {"acompte_client_vers_client", "419100", "C0001", 5, false},
    {"acompte_client_vers_general", "419100", "445710", 5, true},
    {"fournisseur_vers_acompte_fournisseur", "F0001", "409100", 5, false},
    {"fournisseur_vers_client", "F0001", "C0001", 5, true},
    {"general_vers_client", "607000", "C0001", 5, false},
    {"sans_repartition_en_attente", "C0001", "706000", 6, false},
};

class EncaissementBloquant : public ChargementLocal, public ::testing::WithParamInterface<TCasEncaissement> {};

TEST_P(EncaissementBloquant, SelonLesComptes)
{
    const TCasEncaissement& c = GetParam();
    // The split is put straight in the pending list, without any line or entry loaded: the check
    // needs only the two accounts and LE_CODE. The case with code 6 finds no split for that line
    // and lets the change pass.
    TRepartitionTVA r;
    r.LE_CODE = 5;
    G->RepartTVAASynchro().push_back(r);
    kwetest::RepondeurBoites boites;
    EXPECT_EQ(G->TesterEncaissementBloquant(QString::fromLatin1(c.Source), QString::fromLatin1(c.Destination), c.LeCode),
              c.Attendu);
    EXPECT_EQ(boites.Messages.size(), c.Attendu ? 1 : 0);
    // value(0) gives an empty text on an empty list, so a missing box shows as a failed comparison
    // and not as an access out of range.
    if (c.Attendu)
        EXPECT_EQ(boites.Messages.value(0), QStringLiteral("Impossible de modifier sans supprimer la TVA sur encaissement !"));
}

INSTANTIATE_TEST_SUITE_P(Comptes, EncaissementBloquant, ::testing::ValuesIn(KCasEncaissements), kwetest::NomDuCas());

}  // namespace
