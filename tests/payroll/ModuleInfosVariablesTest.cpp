// The rubrique cache on a firm's folders built from the fixtures: the maker's rubriques read from
// the cache files (rebuilt from C_PAIEZX when missing, foreign or stale), the personal rubriques
// merged over them, families, pay plans, memories, the establishment formulas.
#include "payroll/routines/U_ModuleInfosVariables.h"

#include "core/U_KWEException.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "forms/F_Attente.h"
#include "payroll/routines/U_CacheRubriques.h"
#include "payroll/U_DemarragePaie.h"
#include "payroll/routines/U_ParamPaie.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString MessageCache(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<aucune>");
}

class CacheRubriques : public ::testing::Test {
protected:
    void SetUp() override
    {
        FBanc = std::make_unique<kwepaie::TBancModulePaie>(kwepaie::DescriptionCommunModulePaie(), kwepaie::DescriptionPaieCommun(),
                                                           Reference());
        kwepaie::TBancModulePaie::DeclarerModulePaie();
        InitialiserPaie();
    }
    void TearDown() override { FBanc.reset(); }
    virtual kwebases::TDescriptionBase Reference() const { return kwepaie::DescriptionPaieReference(); }

    void ZX(const QString& Sql) { FBanc->Executer(FBanc->FichierPaieReference(), Sql); }
    void Perso(const QString& Sql) { FBanc->Executer(FBanc->FichierPaieCommun(), Sql); }
    void OuvrirCommun() { DataModuleBDDPaie()->OuvrirCommun(&FAttente); }
    // The cache made afresh.
    TModuleInfosVariables& Cache()
    {
        LibererCacheVariablesPaie();
        return ModuleInfosVariables();
    }
    QString FichierRubriques() const { return QDir(FBanc->RepCommun()).filePath(QStringLiteral("CacheRUBRIQUE.KWE")); }
    QString FichierLignes() const { return QDir(FBanc->RepCommun()).filePath(QStringLiteral("CacheLIGNE_RUBRIQUE.KWE")); }
    // The lines of a rubrique in the cache: "order:operation" each.
    static QStringList Lignes(TModuleInfosVariables& C, int Code)
    {
        TKWEMemTable& t = *C.KbmMemTableLigneRUBRIQUE();
        QStringList l;
        t.SetRange({Variant(Code)}, {Variant(Code)});
        for (t.First(); !t.Eof(); t.Next())
            l << t.FieldByName(QStringLiteral("LR_ORDRE"))->AsString() + QLatin1Char(':') + t.FieldByName(QStringLiteral("LR_OPE"))->AsString();
        t.CancelRange();
        return l;
    }
    void RubriquesDeBase()
    {
        ZX(QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB, RUB_FORMULE, RUB_TYPE_CHARGE, RUB_SAI_TYPE, RUB_SAI_TAUX_SAL) "
                          "VALUES (100, \"Salaire de base\", \"F1\", \"3\", \"F\", TRUE)"));
        ZX(QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB, RUB_FORMULE) VALUES (200, \"Prime\", \"F2\")"));
        ZX(QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB, RUB_FORMULE) VALUES (300, \"Cotisation\", \"F3\")"));
        for (int rub : {100, 200})
            for (int ordre : {1, 2})
                ZX(QStringLiteral("INSERT INTO LIGNE_RUBRIQUE (RUB_CODE, LR_ORDRE, LR_OPE) VALUES (%1, %2, \"Z%2\")").arg(rub).arg(ordre));
    }

    std::unique_ptr<kwepaie::TBancModulePaie> FBanc;
    TAttente FAttente;
};

// A personal rubrique with a formula and no lines takes the formula and loses the maker's lines;
// with neither, it keeps the maker's formula and lines and takes its other personal columns.
TEST_F(CacheRubriques, LesRubriquesPersonnellesSeFondentSurCellesDuConcepteur)
{
    RubriquesDeBase();
    Perso(QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB, RUB_FORMULE) VALUES (100, \"Salaire perso\", \"P1\")"));
    Perso(QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB, RUB_FORMULE, RUB_MOTS_CLES) VALUES (200, \"Prime perso\", \"\", \"clé\")"));
    Perso(QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB) VALUES (400, \"Nouvelle\")"));
    Perso(QStringLiteral("INSERT INTO LIGNE_RUBRIQUE (RUB_CODE, LR_ORDRE, LR_OPE) VALUES (400, 1, \"P\")"));
    OuvrirCommun();
    TModuleInfosVariables& c = Cache();
    EXPECT_TRUE(c.CacheReconstruit());
    EXPECT_EQ(c.FormuleRubrique(100), QStringLiteral("P1"));
    EXPECT_EQ(Lignes(c, 100), QStringList());
    EXPECT_EQ(c.LibelleRubrique(100), QStringLiteral("Salaire perso"));
    EXPECT_EQ(c.FormuleRubrique(200), QStringLiteral("F2"));
    EXPECT_EQ(Lignes(c, 200), (QStringList{"1:Z1", "2:Z2"}));
    EXPECT_EQ(c.LibelleRubrique(200), QStringLiteral("Prime perso"));
    ASSERT_TRUE(c.TrouverRubrique(200));
    EXPECT_EQ(c.kbmMemTableRUBRIQUE()->FieldByName(QStringLiteral("RUB_MOTS_CLES"))->AsString(), QStringLiteral("clé"));
    EXPECT_EQ(Lignes(c, 400), QStringList{"1:P"});
    EXPECT_EQ(c.FormuleRubrique(300), QStringLiteral("F3"));
    EXPECT_EQ(c.FormuleRubrique(999), QString());
    EXPECT_TRUE(c.EstRubriquePerso(100));
    EXPECT_FALSE(c.EstRubriquePerso(300));
    EXPECT_EQ(c.TrouverBDDRubrique(400), QStringLiteral("DB_C_PAIE"));
    EXPECT_EQ(c.TrouverBDDRubrique(300), QStringLiteral("DB_C_PAIEZX"));
    // The maker's entry description (the personal row left RUB_SAI_* empty for 100).
    const TSAIVar s = c.SAIRubrique(300);
    EXPECT_EQ(s.FixeTemp, QString());
    EXPECT_FALSE(s.TxSal);
    EXPECT_EQ(c.SAIRubrique(999).FixeTemp, QString());
}

struct CasFamilles {
    const char* Nom;
    const char* Familles;
    int Rubrique;
    bool Attendu;
};
KWE_CAS_NOMME(CasFamilles, Nom)

class FamillesRubrique : public CacheRubriques, public ::testing::WithParamInterface<CasFamilles> {};

// Rubrique 100 is in COTIS=URSSAF and NAT=B, 200 only in NAT=B.
TEST_P(FamillesRubrique, ToutesLesConditionsListeesDoiventTenir)
{
    RubriquesDeBase();
    ZX(QStringLiteral("INSERT INTO FAMILLE_RUBRIQUE (FR_ID, RUB_CODE, FAM_CODE, FR_VALEUR) VALUES (1, 100, \"COTIS\", \"URSSAF\")"));
    ZX(QStringLiteral("INSERT INTO FAMILLE_RUBRIQUE (FR_ID, RUB_CODE, FAM_CODE, FR_VALEUR) VALUES (2, 100, \"NAT\", \"B\")"));
    ZX(QStringLiteral("INSERT INTO FAMILLE_RUBRIQUE (FR_ID, RUB_CODE, FAM_CODE, FR_VALEUR) VALUES (3, 200, \"NAT\", \"B\")"));
    OuvrirCommun();
    TModuleInfosVariables& c = Cache();
    EXPECT_EQ(c.RubriqueEstDansFamilles(GetParam().Rubrique, QString::fromUtf8(GetParam().Familles)), GetParam().Attendu);
    EXPECT_EQ(TParamPaie::TypeRubrique(GetParam().Rubrique, QString::fromUtf8(GetParam().Familles)), GetParam().Attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, FamillesRubrique,
    ::testing::Values(CasFamilles{"EtoileEtBlancsIgnores", "COTIS=URSSAF, NAT=*", 100, true},
                      CasFamilles{"SansLaPaireCOTIS", "COTIS=URSSAF, NAT=*", 200, false},
                      CasFamilles{"ListeVideToujoursVraie", "", 300, true},
                      CasFamilles{"ElementListeDeuxFoisEchoue", "NAT=B,NAT=B", 100, false},
                      CasFamilles{"ValeurDifferente", "NAT=C", 100, false},
                      CasFamilles{"EtoileSurLeDebutDeLaValeur", "COTIS=UR*", 100, true}),
    kwetest::NomDuCas());

TEST_F(CacheRubriques, FamillesValeursListesEtMemoires)
{
    RubriquesDeBase();
    ZX(QStringLiteral("INSERT INTO FAMILLE_RUBRIQUE (FR_ID, RUB_CODE, FAM_CODE, FR_VALEUR) VALUES (1, 100, \"NAT\", \"B \")"));
    ZX(QStringLiteral("INSERT INTO FAMILLE_RUBRIQUE (FR_ID, RUB_CODE, FAM_CODE, FR_VALEUR) VALUES (2, 100, \"COTIS\", \"URSSAF\")"));
    ZX(QStringLiteral("INSERT INTO FAMILLE_RUBRIQUE (FR_ID, RUB_CODE, FAM_CODE, FR_VALEUR) VALUES (3, 200, \"NAT\", \"B\")"));
    // A personal rubrique has exactly its personal families.
    Perso(QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB) VALUES (200, \"Prime perso\")"));
    Perso(QStringLiteral("INSERT INTO FAMILLE_RUBRIQUE (FR_ID, RUB_CODE, FAM_CODE, FR_VALEUR) VALUES (1, 200, \"NAT\", \"C\")"));
    ZX(QStringLiteral("INSERT INTO FAMILLE (FAM_CODE, FAM_VALEUR) VALUES (\"NAT\", \" B;C \")"));
    ZX(QStringLiteral("INSERT INTO MEMOIRE (MEM_CODE, MEM_NUM) VALUES (\"SMIC\", 12)"));
    OuvrirCommun();
    TModuleInfosVariables& c = Cache();
    EXPECT_EQ(c.FamillesRubrique(100), QStringLiteral("\"COTIS=URSSAF\",\"NAT=B\""));
    EXPECT_EQ(c.FamillesRubrique(200), QStringLiteral("\"NAT=C\""));
    EXPECT_EQ(c.FamillesRubrique(300), QString());
    EXPECT_EQ(c.ListeRubriquesFamilles(QStringLiteral("NAT=*")), QStringLiteral("100;200"));
    EXPECT_EQ(TParamPaie::ListeRubriques(QStringLiteral("NAT=B")), QStringLiteral("100"));
    EXPECT_EQ(TParamPaie::FamillesRubrique(200), QStringLiteral("\"NAT=C\""));
    EXPECT_EQ(c.ValeursFamille(QStringLiteral("NAT")), QStringLiteral("B;C"));
    EXPECT_EQ(c.ValeursFamille(QStringLiteral("XX")), QString());
    EXPECT_EQ(c.NumMemoires(QStringLiteral("SMIC")), QStringLiteral("12"));
    EXPECT_EQ(c.NumMemoires(QStringLiteral("AUTRE")), QString());
}

// A personal plan 01 hides every maker's line of plan 01; the maker's plan 02 is kept whole.
TEST_F(CacheRubriques, UnPlanPersonnelRemplaceLePlanDuConcepteurDeMemeCode)
{
    RubriquesDeBase();
    for (const char* pp : {"01", "02"})
        ZX(QStringLiteral("INSERT INTO PLAN_PAIE (PP_CODE) VALUES (\"%1\")").arg(QLatin1String(pp)));
    for (const auto& [pp, rub] : std::vector<std::pair<const char*, int>>{{"01", 100}, {"01", 200}, {"02", 100}, {"02", 300}})
        ZX(QStringLiteral("INSERT INTO LIGNE_PLAN_PAIE (PP_CODE, RUB_CODE, LPP_PER_DEB_VAL, LPP_PER_FIN_VAL) VALUES (\"%1\", %2, 0, 0)").arg(QLatin1String(pp)).arg(rub));
    // A line that ended before the open year (none open: year 0 reads as 2000) is left out.
    ZX(QStringLiteral("INSERT INTO LIGNE_PLAN_PAIE (PP_CODE, RUB_CODE, LPP_PER_DEB_VAL, LPP_PER_FIN_VAL) VALUES (\"02\", 200, 0, "
                      "DATESERIAL(1990, 12, 31))"));
    Perso(QStringLiteral("INSERT INTO PLAN_PAIE (PP_CODE) VALUES (\"01\")"));
    Perso(QStringLiteral("INSERT INTO LIGNE_PLAN_PAIE (PP_CODE, RUB_CODE, LPP_PER_DEB_VAL, LPP_PER_FIN_VAL) VALUES (\"01\", 300, 0, 0)"));
    OuvrirCommun();
    TModuleInfosVariables& c = Cache();
    QStringList lignes;
    TKWEMemTable& t = *c.KbmMemTableLignePlanPaie();
    EXPECT_EQ(t.IndexName(), QStringLiteral("PrimaryKey"));
    for (t.First(); !t.Eof(); t.Next())
        lignes << t.FieldByName(QStringLiteral("PP_CODE"))->AsString() + QLatin1Char('/') + t.FieldByName(QStringLiteral("RUB_CODE"))->AsString();
    EXPECT_EQ(lignes, (QStringList{"01/300", "02/100", "02/300"}));
    EXPECT_TRUE(c.EstPlanPaiePerso(QStringLiteral("01")));
    EXPECT_EQ(c.TrouverBDDPlanPaie(QStringLiteral("02")), QStringLiteral("DB_C_PAIEZX"));
}

// Rubriques 120 and 135 flagged for the restored salary; a second request for the same
// establishment reads the base no more, after ReinitialiserVariableFormule it does.
TEST_F(CacheRubriques, FormulesDeLEtablissement)
{
    RubriquesDeBase();
    FBanc->BaseAnnee(2024, {kwepaie::LigneEtablissementPaie(QStringLiteral("E1")),
                            kwepaie::LignePaie(QStringLiteral("VARIABLE_BRUT_ETAB"),
                                               {{"ETA_CODE", "E1"}, {"RUB_CODE", 120}, {"VBE_SAL_RET", true}, {"VBE_BASE_MIN_COT", true}}),
                            kwepaie::LignePaie(QStringLiteral("VARIABLE_BRUT_ETAB"),
                                               {{"ETA_CODE", "E1"}, {"RUB_CODE", 135}, {"VBE_SAL_RET", true}}),
                            kwepaie::LignePaie(QStringLiteral("VARIABLE_BRUT_ETAB"),
                                               {{"ETA_CODE", "E2"}, {"RUB_CODE", 140}, {"VBE_ELEM_NON_AFFECT", true}})});
    OuvrirCommun();
    DataModuleBDDPaie()->SetMillesime(2024);
    ASSERT_TRUE(DataModuleBDDPaie()->OuvrirDossier(QStringLiteral("D1"), false, false, false));
    TModuleInfosVariables& c = Cache();
    EXPECT_EQ(c.RetournerFormuleSalaireRetablit(QStringLiteral("E1")), QStringLiteral("0 + F3[120] + F3[135]"));
    EXPECT_EQ(c.RetournerFormuleBaseMinCot(QStringLiteral("E1")), QStringLiteral("0 + F3[120]"));
    EXPECT_EQ(c.RetournerFormuleEltNonAffAbs(QStringLiteral("E1")), QStringLiteral("0"));
    EXPECT_EQ(c.NbLecturesFormules(), 1);
    c.ReinitialiserVariableFormule();
    EXPECT_EQ(c.RetournerFormuleSalaireRetablit(QStringLiteral("E1")), QStringLiteral("0 + F3[120] + F3[135]"));
    EXPECT_EQ(c.NbLecturesFormules(), 2);
    EXPECT_EQ(c.RetournerFormuleEltNonAffAbs(QStringLiteral("E2")), QStringLiteral("0 + F3[140]"));
    EXPECT_EQ(c.NbLecturesFormules(), 3);
    // A code with a quote is a value, not a piece of the statement.
    EXPECT_EQ(c.RetournerFormuleSalaireRetablit(QStringLiteral("E1\") OR (\"\" = \"")), QStringLiteral("0"));
}

// ---- The cache files ----

// No file, then a second load without rebuilding; a file of another format is replaced, never
// read; a stale stamp (the reference base changed) rebuilds the files with the new rows.
TEST_F(CacheRubriques, LesFichiersSontReconstruitsQuandIlsNeSontPasAJour)
{
    RubriquesDeBase();
    OuvrirCommun();
    EXPECT_TRUE(Cache().CacheReconstruit()) << "no file";
    ASSERT_TRUE(QFileInfo::exists(FichierRubriques()));
    ASSERT_TRUE(QFileInfo::exists(FichierLignes()));
    EXPECT_FALSE(Cache().CacheReconstruit()) << "the files are current";
    EXPECT_EQ(Lignes(ModuleInfosVariables(), 200), (QStringList{"1:Z1", "2:Z2"}));

    kwetest::WriteFile(FichierRubriques(), QByteArray("TPF0 un autre format de table"));
    EXPECT_TRUE(Cache().CacheReconstruit()) << "another format";
    EXPECT_EQ(ModuleInfosVariables().LibelleRubrique(100), QStringLiteral("Salaire de base"));
    QFile f(FichierRubriques());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(8) == QByteArray("KWERUBC\x1A", 8));
    f.close();

    // Another format version with the right stamp is replaced too.
    QByteArray octets = kwetest::ReadFile(FichierRubriques());
    octets[11] = 9;
    kwetest::WriteFile(FichierRubriques(), octets);
    EXPECT_TRUE(Cache().CacheReconstruit()) << "another version";

    // The reference base changes while the commons are closed (the update of another process).
    DataModuleBDDPaie()->FermerCommun();
    ZX(QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB) VALUES (500, \"Ajoutée\")"));
    OuvrirCommun();
    TModuleInfosVariables& c = Cache();
    EXPECT_TRUE(c.CacheReconstruit()) << "stale stamp";
    EXPECT_EQ(c.LibelleRubrique(500), QStringLiteral("Ajoutée"));
    EXPECT_FALSE(Cache().CacheReconstruit());
}

// A link at the cache's name is neither read nor written through: the file it leads to stays, and
// the cache that could not be written goes to the error log with tracing off.
TEST_F(CacheRubriques, UnLienALaPlaceDuCacheNEstNiLuNiSuivi)
{
    RubriquesDeBase();
    const QString ailleurs = QDir(FBanc->Racine()).filePath(QStringLiteral("ailleurs.txt"));
    kwetest::WriteFile(ailleurs, QByteArray("intact"));
    ASSERT_TRUE(QFile::link(ailleurs, FichierRubriques()));
    const QString log = FBanc->Racine() + QStringLiteral("/log");
    QDir().mkpath(log);
    KWELog::CreerFichierLog(log, QStringLiteral("erreurs_paie.rpt"), true);
    KWELog::Desactiver();
    OuvrirCommun();
    TModuleInfosVariables& c = Cache();
    EXPECT_TRUE(c.CacheReconstruit());
    EXPECT_EQ(c.LibelleRubrique(100), QStringLiteral("Salaire de base"));
    EXPECT_EQ(kwetest::ReadFile(ailleurs), QByteArray("intact"));
    EXPECT_TRUE(QFileInfo(FichierRubriques()).isSymLink());
    const QString journal = AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    EXPECT_TRUE(journal.contains(QStringLiteral("Cache non enregistré \"%1\"").arg(FichierRubriques()))) << journal.toStdString();
    EXPECT_FALSE(journal.contains(FichierLignes())) << "the lines' file was written";
}

// The header: written, read back, refused when cut, of another kind or another magic.
TEST(EnteteCacheRubriques, SeRelitEtRefuseCeQuiNestPasLeSien)
{
    const TTamponCacheRubriques t{123456, -5, 5000, 60000};
    const QByteArray e = EcrireEnteteCacheRubriques(TGenreCacheRubriques::Lignes, t);
    ASSERT_EQ(e.size(), KTailleEnteteCacheRubriques);
    TTamponCacheRubriques lu;
    ASSERT_TRUE(LireEnteteCacheRubriques(e, TGenreCacheRubriques::Lignes, lu));
    EXPECT_TRUE(lu == t);
    EXPECT_FALSE(LireEnteteCacheRubriques(e, TGenreCacheRubriques::Rubriques, lu));
    EXPECT_FALSE(LireEnteteCacheRubriques(e.left(47), TGenreCacheRubriques::Lignes, lu));
    QByteArray autre = e;
    autre[0] = 'X';
    EXPECT_FALSE(LireEnteteCacheRubriques(autre, TGenreCacheRubriques::Lignes, lu));
}

// Nothing to rebuild from (a reference base without RUBRIQUE) and no file: the message names the
// file. A file of this format is then used as it is.
TEST_F(CacheRubriques, SansTableRubriqueSeulLeFichierSert)
{
    RubriquesDeBase();
    OuvrirCommun();
    EXPECT_TRUE(Cache().CacheReconstruit());
    kwebases::TDescriptionBase d = kwepaie::DescriptionPaieReference();
    d.Nom = QStringLiteral("C_PAIEZX_VIDE");
    std::erase_if(d.Tables, [](const kwebases::TTableBase& t) { return t.Nom == QLatin1String("RUBRIQUE"); });
    const QString rep = QDir(FBanc->Racine()).filePath(QStringLiteral("vide"));
    QDir().mkpath(rep);
    kwebases::TBaseConstruite construite(d, kwebases::TMoteurBase::Jet, rep);
    auto base = construite.Ouvrir(QStringLiteral("DB_ESSAI_ZX_VIDE"));
    TKWEMemTable rubriques, lignes;
    EXPECT_EQ(MessageCache([&] { KWECacheRubriques::Charger(rubriques, lignes, rep, base.get(), construite.Fichier()); }),
              QStringLiteral("Le fichier contenant les rubriques \"%1\" est inexistant ou introuvable")
                  .arg(QDir(rep).filePath(QStringLiteral("CacheRUBRIQUE.KWE"))));
    for (const QString& f : {FichierRubriques(), FichierLignes()})
        ASSERT_TRUE(QFile::copy(f, QDir(rep).filePath(QFileInfo(f).fileName())));
    bool reconstruit = true;
    KWECacheRubriques::Charger(rubriques, lignes, rep, base.get(), construite.Fichier(), &reconstruit);
    EXPECT_FALSE(reconstruit);
    EXPECT_EQ(rubriques.RecordCount(), 3);
    EXPECT_EQ(lignes.RecordCount(), 4);
}

// ---- Several programs rebuilding at once ----

// A program of its own: a reference base of 3 + N rubriques (N from the environment, so that each
// finds the others' files stale) rebuilds the cache of the shared folder ten times.
void ReconstruireDansUnProgramme(const QString& Repertoire, int N)
{
    TKWEEtatDAL::Instance().Demarrer();
    {
        QTemporaryDir propre;
        kwebases::TDescriptionBase d = kwepaie::DescriptionPaieReference();
        for (int i = 0; i < 3 + N; ++i)
            d.Lignes.push_back({QStringLiteral("RUBRIQUE"), {{QStringLiteral("RUB_CODE"), 100 + i}, {QStringLiteral("RUB_LIB"), QStringLiteral("R%1").arg(i)}}});
        kwebases::TBaseConstruite construite(d, kwebases::TMoteurBase::Jet, propre.path());
        auto base = construite.Ouvrir(QStringLiteral("DB_ESSAI_ZX_%1").arg(N));
        for (int i = 0; i < 10; ++i) {
            TKWEMemTable rubriques, lignes;
            KWECacheRubriques::Charger(rubriques, lignes, Repertoire, base.get(), QDir(Repertoire).filePath(QStringLiteral("C_PAIEZX.MDB")));
            ASSERT_EQ(rubriques.RecordCount(), 3 + N);
        }
    }
    TKWEEtatDAL::Instance().Arreter();
}

TEST(CacheRubriquesProgrammes, PlusieursProgrammesQuiReconstruisentLaissentUnFichierEntier)
{
    if (qEnvironmentVariableIsSet("KWE_CACHE_RUBRIQUES_ENFANT")) {
        ReconstruireDansUnProgramme(qEnvironmentVariable("KWE_CACHE_RUBRIQUES_ENFANT"), qEnvironmentVariableIntValue("KWE_CACHE_RUBRIQUES_N"));
        return;
    }
    QTemporaryDir partage;
    std::vector<std::unique_ptr<QProcess>> programmes;
    for (int n = 0; n < 4; ++n) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KWE_CACHE_RUBRIQUES_ENFANT"), partage.path());
        env.insert(QStringLiteral("KWE_CACHE_RUBRIQUES_N"), QString::number(n));
        // Each program runs this case whatever shard or filter this one runs: a shard inherited
        // from a run in several processes would leave it nothing to run.
        env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        env.remove(QStringLiteral("GTEST_FILTER"));
        env.remove(QStringLiteral("GTEST_SHUFFLE"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=CacheRubriquesProgrammes.PlusieursProgrammesQuiReconstruisentLaissentUnFichierEntier")});
        programmes.push_back(std::move(p));
    }
    for (auto& p : programmes) {
        ASSERT_TRUE(p->waitForFinished(120000)) << "a program did not end";
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    // One whole file of one of them, and nothing left beside.
    const QStringList fichiers = QDir(partage.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(fichiers, (QStringList{QStringLiteral("CacheLIGNE_RUBRIQUE.KWE"), QStringLiteral("CacheRUBRIQUE.KWE")}));
    TKWEMemTable table;
    TTamponCacheRubriques t;
    ASSERT_TRUE(KWECacheRubriques::ChargerOctets(table, kwetest::ReadFile(QDir(partage.path()).filePath(QStringLiteral("CacheRUBRIQUE.KWE"))),
                                                 TGenreCacheRubriques::Rubriques, t));
    EXPECT_EQ(table.RecordCount(), t.NbRubriques);
    EXPECT_GE(table.RecordCount(), 3);
    EXPECT_LE(table.RecordCount(), 6);
}

}   // namespace
