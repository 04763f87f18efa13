// The statement data module on real files: the reference definitions C_PLAQZX.DB (SQLite) in the
// commons' "Base" folder, used through a per-user copy in the user's data folder, and the
// personal ones C_PLAQPERS.MDB (Jet stand-in) in the commons folder; the radical read from the
// settings store of a private folder. Personal-first lookups, the template form of a ranked code,
// the detail test of a state, the copy deleted on closing, a radical leading out of the folder, and
// a dossier update step reading the reference labels through the module's base.
#include "accounting/donnees/D_BDDPlaq.h"
#include "common/U_UtilsGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "platform/win/Registre.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/schema/compta/BasesMAJCompta.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kwecompta;

namespace {

// ETAT, REGROUPEMENT, CONTROLE and ETAT_REGROUPEMENT of a statement base.
TDescriptionBase DescriptionPlaq(const QString& Nom)
{
    TDescriptionBase d;
    d.Nom = Nom;
    d.Tables = {
        {QStringLiteral("ETAT"), QStringLiteral("TrouverTableEtat, EtatDetailModifiable"), QStringLiteral("ETA_CODE"),
         QStringLiteral("ETA_CODE:T20 ETA_LIB:T50 ETA_DETAIL:B")},
        {QStringLiteral("REGROUPEMENT"), QStringLiteral("TrouverTableRegroupement"), QStringLiteral("REG_CODE"),
         QStringLiteral("REG_CODE:T30 REG_LIB:T50")},
        {QStringLiteral("CONTROLE"), QStringLiteral("TrouverTableControle"), QStringLiteral("CON_CODE"),
         QStringLiteral("CON_CODE:T20 CON_LIB:T50")},
        {QStringLiteral("ETAT_REGROUPEMENT"), QStringLiteral("EtatDetailModifiable"), QStringLiteral("ETA_CODE;REG_CODE"),
         QStringLiteral("ETA_CODE:T20 REG_CODE:T30 ER_NIVEAU:L")},
        {QStringLiteral("VERSION"), QStringLiteral("the stored version"), QStringLiteral("VER_NUM"), QStringLiteral("VER_NUM:L")},
    };
    d.Lignes.push_back(Ligne(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), d.VersionStructure}}));
    return d;
}

void Ajouter(TDescriptionBase& d, const QString& Table, const QString& Cle, const QString& Code,
             std::vector<std::pair<QString, QVariant>> Autres = {})
{
    Autres.insert(Autres.begin(), {Cle, Code});
    d.Lignes.push_back(Ligne(Table, std::move(Autres)));
}

// The reference base: groupings R1, R2, the template B#X and a row B####X under the other
// reading of the ranked-code rule; states E1 (detail with a level-0
// grouping), E2 (detail, none yet), E3 (no detail); control K1.
TDescriptionBase ReferencePlaq()
{
    TDescriptionBase d = DescriptionPlaq(QStringLiteral("C_PLAQZX"));
    const QString reg = QStringLiteral("REGROUPEMENT"), eta = QStringLiteral("ETAT");
    Ajouter(d, reg, QStringLiteral("REG_CODE"), QStringLiteral("R1"), {{QStringLiteral("REG_LIB"), QStringLiteral("Référence")}});
    Ajouter(d, reg, QStringLiteral("REG_CODE"), QStringLiteral("R2"), {{QStringLiteral("REG_LIB"), QStringLiteral("Référence")}});
    Ajouter(d, reg, QStringLiteral("REG_CODE"), QStringLiteral("B#X"), {{QStringLiteral("REG_LIB"), QStringLiteral("Modèle")}});
    Ajouter(d, reg, QStringLiteral("REG_CODE"), QStringLiteral("B####X"), {{QStringLiteral("REG_LIB"), QStringLiteral("Quatre dièses")}});
    Ajouter(d, reg, QStringLiteral("REG_CODE"), QStringLiteral("DET#"), {{QStringLiteral("REG_LIB"), QStringLiteral("Détail")}});
    Ajouter(d, eta, QStringLiteral("ETA_CODE"), QStringLiteral("E1"), {{QStringLiteral("ETA_DETAIL"), true}});
    Ajouter(d, eta, QStringLiteral("ETA_CODE"), QStringLiteral("E2"), {{QStringLiteral("ETA_DETAIL"), true}});
    Ajouter(d, eta, QStringLiteral("ETA_CODE"), QStringLiteral("E3"), {{QStringLiteral("ETA_DETAIL"), false}});
    Ajouter(d, QStringLiteral("CONTROLE"), QStringLiteral("CON_CODE"), QStringLiteral("K1"));
    d.Lignes.push_back(Ligne(QStringLiteral("ETAT_REGROUPEMENT"), {{QStringLiteral("ETA_CODE"), QStringLiteral("E1")},
                                                                   {QStringLiteral("REG_CODE"), QStringLiteral("R1")},
                                                                   {QStringLiteral("ER_NIVEAU"), 0}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ETAT_REGROUPEMENT"), {{QStringLiteral("ETA_CODE"), QStringLiteral("E2")},
                                                                   {QStringLiteral("REG_CODE"), QStringLiteral("R1")},
                                                                   {QStringLiteral("ER_NIVEAU"), 1}}));
    return d;
}

// The personal base: its own R1, a state P1 with detail and no grouping, control K1.
TDescriptionBase PersonnellePlaq(const QString& Nom)
{
    TDescriptionBase d = DescriptionPlaq(Nom);
    Ajouter(d, QStringLiteral("REGROUPEMENT"), QStringLiteral("REG_CODE"), QStringLiteral("R1"),
            {{QStringLiteral("REG_LIB"), QStringLiteral("Personnel")}});
    Ajouter(d, QStringLiteral("ETAT"), QStringLiteral("ETA_CODE"), QStringLiteral("P1"), {{QStringLiteral("ETA_DETAIL"), true}});
    Ajouter(d, QStringLiteral("CONTROLE"), QStringLiteral("CON_CODE"), QStringLiteral("K1"));
    return d;
}

// The accounting bench's commons with both statement bases, the settings store, the user's data
// and reports folders in a private folder (the environment restored afterwards).
class BancPlaq {
public:
    explicit BancPlaq(const QString& Radical = QString())
    {
        for (const char* v : {"KWE_REGISTRE", "XDG_DATA_HOME"})
            FEnvironnement.push_back({v, qgetenv(v)});
        qputenv("KWE_REGISTRE", QFile::encodeName(FPrive.filePath(QStringLiteral("registre"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(FPrive.filePath(QStringLiteral("donnees"))));
        FBanc = std::make_unique<TBancCompta>();
        const QString base = FBanc->Commun() + QStringLiteral("/Base");
        FReference = std::make_unique<kwebases::TBaseConstruite>(ReferencePlaq(), kwebases::TMoteurBase::SQLite, base);
        FPersonnelle = std::make_unique<kwebases::TBaseConstruite>(PersonnellePlaq(QStringLiteral("C_PLAQPERS")),
                                                                   kwebases::TMoteurBase::Jet, FBanc->Commun());
        kwetest::WriteFile(base + QLatin1Char('/') + PersonnellePlaq(QStringLiteral("C_PLAQPERS")).FichierStructure(),
                           kwebases::StructureBase(PersonnellePlaq(QStringLiteral("C_PLAQPERS"))));
        ParametrageCommun().RepEtat = FPrive.filePath(QStringLiteral("Etats"));
        if (!Radical.isEmpty()) {
            TRegistry r;
            r.OpenKey(QStringLiteral("\\Software\\MERIL-TASKA\\PymPlaquette"), true);
            r.WriteString(QStringLiteral("Radical"), Radical);
        }
    }
    ~BancPlaq()
    {
        LibererDataModuleBDDPlaq();
        FPersonnelle.reset();
        FReference.reset();
        FBanc.reset();
        for (const auto& [nom, valeur] : FEnvironnement)
            if (valeur.isNull())
                qunsetenv(nom);
            else
                qputenv(nom, valeur);
        EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    }
    static QString RadicalEnregistre()
    {
        TRegistry r;
        if (!r.OpenKeyReadOnly(QStringLiteral("\\Software\\MERIL-TASKA\\PymPlaquette")))
            return QStringLiteral("<pas de clé>");
        return r.ReadString(QStringLiteral("Radical"));
    }
    QString FichierReference() const { return FReference->Fichier(); }

    QTemporaryDir FPrive;
    std::vector<std::pair<const char*, QByteArray>> FEnvironnement;
    std::unique_ptr<TBancCompta> FBanc;
    std::unique_ptr<kwebases::TBaseConstruite> FReference, FPersonnelle;
    // No box is expected; one would fail the test instead of waiting.
    kwetest::RepondeurBoites Boites;
};

QString SourceJet(TKWEDataBase* Base)
{
    auto* jet = dynamic_cast<TKWEMoteurJet*>(Base->Moteur());
    return jet ? jet->Source() : QString();
}

TEST(ModulePlaq, SansReglageLeRadicalPERSEstEcritEtOuvert)
{
    BancPlaq b;
    ASSERT_EQ(BancPlaq::RadicalEnregistre(), QStringLiteral("<pas de clé>"));
    TDataModuleBDDPlaq* m = DataModuleBDDPlaq();
    m->OuvrirCommun(false);
    EXPECT_EQ(m->Radical(), QStringLiteral("PERS"));
    EXPECT_EQ(BancPlaq::RadicalEnregistre(), QStringLiteral("PERS"));
    EXPECT_TRUE(m->DatabaseC_PLAQPERS()->Connected());
    EXPECT_TRUE(SourceJet(m->DatabaseC_PLAQPERS()).endsWith(QStringLiteral("C_PLAQPERS.MDB"), Qt::CaseInsensitive))
        << SourceJet(m->DatabaseC_PLAQPERS()).toStdString();
    EXPECT_TRUE(m->DatabaseC_PLAQZX()->Connected());
    EXPECT_TRUE(m->TableEtatPers()->Active());
    EXPECT_TRUE(m->TableEtatZX()->Active());
    EXPECT_TRUE(QFileInfo(b.FPrive.filePath(QStringLiteral("Etats/PERS"))).isDir());
    EXPECT_EQ(RepertoireRadicalPlaquette(), b.FPrive.filePath(QStringLiteral("Etats")) + QStringLiteral("\\PERS"));
}

TEST(ModulePlaq, UnRadicalQuiSortDuDossierOuvrePERS)
{
    BancPlaq b(QStringLiteral("../x"));
    TDataModuleBDDPlaq* m = DataModuleBDDPlaq();
    m->OuvrirCommun(false);
    EXPECT_EQ(m->Radical(), QStringLiteral("PERS"));
    EXPECT_TRUE(SourceJet(m->DatabaseC_PLAQPERS()).endsWith(QStringLiteral("C_PLAQPERS.MDB"), Qt::CaseInsensitive));
    EXPECT_FALSE(QFileInfo::exists(b.FPrive.filePath(QStringLiteral("x"))));
    m->SetRadical(QStringLiteral("pers/../../y"));
    EXPECT_EQ(m->Radical(), QStringLiteral("PERS"));
    EXPECT_TRUE(m->TableEtatPers()->Active());
}

TEST(ModulePlaq, RechercheDAbordDansLaBasePersonnelle)
{
    BancPlaq b;
    TDataModuleBDDPlaq* m = DataModuleBDDPlaq();
    // Opened by the first grouping search.
    TKWETable* t = m->TrouverTableRegroupement(QStringLiteral("R1"));
    ASSERT_EQ(t, m->TableRegroupementPers());
    EXPECT_EQ(t->FieldByName(QStringLiteral("REG_LIB"))->AsString(), QStringLiteral("Personnel"));
    t = m->TrouverTableRegroupement(QStringLiteral("R2"));
    ASSERT_EQ(t, m->TableRegroupementZX());
    EXPECT_EQ(t->FieldByName(QStringLiteral("REG_CODE"))->AsString(), QStringLiteral("R2"));
    // A ranked code is looked up in its template form, one "#" in place of the "°" and its rank:
    // the row written with one "#" is read, not the one with four.
    EXPECT_EQ(CodeModelePlaquette(QStringLiteral("B°012X")), QStringLiteral("B#X"));
    t = m->TrouverTableRegroupement(QStringLiteral("B°012X"));
    ASSERT_EQ(t, m->TableRegroupementZX());
    EXPECT_EQ(t->FieldByName(QStringLiteral("REG_LIB"))->AsString(), QStringLiteral("Modèle"));
    t = m->TrouverTableRegroupement(QStringLiteral("DET°012"));
    ASSERT_EQ(t, m->TableRegroupementZX());
    EXPECT_EQ(t->FieldByName(QStringLiteral("REG_CODE"))->AsString(), QStringLiteral("DET#"));
    EXPECT_EQ(m->TrouverTableRegroupement(QStringLiteral("R9")), nullptr);
    EXPECT_EQ(m->TrouverTableEtat(QStringLiteral("P1")), m->TableEtatPers());
    EXPECT_EQ(m->TrouverTableEtat(QStringLiteral("E1")), m->TableEtatZX());
    EXPECT_EQ(m->TrouverTableEtat(QStringLiteral("E9")), nullptr);
    EXPECT_EQ(m->TrouverTableControle(QStringLiteral("K1")), m->TableControlePers());
    EXPECT_EQ(m->TrouverTableControle(QStringLiteral("K9")), nullptr);
}

struct TCasDetail {
    const char* Nom;
    const char* Etat;
    bool Attendu;
};
KWE_CAS_NOMME(TCasDetail, Nom)

class DetailEtat : public ::testing::TestWithParam<TCasDetail> {};

TEST_P(DetailEtat, EtatDetailModifiable)
{
    BancPlaq b;
    DataModuleBDDPlaq()->OuvrirCommun(false);
    EXPECT_EQ(DataModuleBDDPlaq()->EtatDetailModifiable(QString::fromLatin1(GetParam().Etat)), GetParam().Attendu);
}

INSTANTIATE_TEST_SUITE_P(Plaquette, DetailEtat,
                         ::testing::Values(TCasDetail{"etat_inconnu", "E9", false},
                                           TCasDetail{"sans_detail", "E3", false},
                                           TCasDetail{"regroupement_de_niveau_0_deja_la", "E1", false},
                                           TCasDetail{"seulement_un_niveau_1", "E2", true},
                                           TCasDetail{"etat_personnel_sans_regroupement", "P1", true}),
                         kwetest::NomDuCas());

TEST(ModulePlaq, FermerCommunSupprimeLaCopieEtGardeLaReference)
{
    BancPlaq b;
    TDataModuleBDDPlaq* m = DataModuleBDDPlaq();
    m->OuvrirCommun(false);
    const QString copie = m->CheminBasePlaqZX;
    ASSERT_FALSE(copie.isEmpty());
    EXPECT_TRUE(copie.startsWith(b.FPrive.filePath(QStringLiteral("donnees")))) << copie.toStdString();
    EXPECT_TRUE(QFileInfo::exists(copie));
    m->FermerCommun();
    EXPECT_FALSE(QFileInfo::exists(copie));
    EXPECT_TRUE(m->CheminBasePlaqZX.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(b.FichierReference()));
    EXPECT_FALSE(m->DatabaseC_PLAQZX()->Connected());
    EXPECT_FALSE(m->DatabaseC_PLAQPERS()->Connected());
}

}   // namespace

namespace {

// Bound in place ("/BASEZXLOCALE-"): there is no copy, and closing never deletes the reference.
TEST(ModulePlaq, SansCopieLaReferenceResteALaFermeture)
{
    BancPlaq b;
    KWEParametre::Ajouter(QStringLiteral("/BASEZXLOCALE-"));
    TDataModuleBDDPlaq* m = DataModuleBDDPlaq();
    m->OuvrirCommun(false);
    EXPECT_TRUE(m->DatabaseC_PLAQZX()->Connected());
    EXPECT_TRUE(m->CheminBasePlaqZX.isEmpty()) << m->CheminBasePlaqZX.toStdString();
    m->FermerCommun();
    KWEParametre::ToutSupprimer();
    EXPECT_TRUE(QFileInfo::exists(b.FichierReference()));
}

}   // namespace

// ---- A dossier update step in the same program ----

// The update steps of the accounting dossiers read the statements' labels from DB_C_PLAQZX by its
// name: in a program where the statement module owns that name, the step finds the module's
// base, bound to the per-user copy, and writes the label of the reference definitions.
TEST(ModulePlaq, UneEtapeDeMiseAJourLitLesLibellesDansLaBaseDuModule)
{
    BancPlaq b;
    TBancCompta::Executer(*b.FReference, QStringLiteral("INSERT INTO ETAT (ETA_CODE, ETA_LIB) VALUES (\"C2065TER3\", \"Ter \"\"3\"\"\")"));
    TDataModuleBDDPlaq* m = DataModuleBDDPlaq();
    m->OuvrirCommun(false);
    ASSERT_TRUE(m->DatabaseC_PLAQZX()->Connected());
    ASSERT_FALSE(m->CheminBasePlaqZX.isEmpty());
    EXPECT_EQ(TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_C_PLAQZX")), m->DatabaseC_PLAQZX());
    kwemajcompta::TBancMAJCompta maj;
    const QString dossier = maj.ConstruireDossier(kwemajcompta::DescriptionDossierCompta());
    kwemajcompta::AjouterTablesCompteurCompta(dossier);
    TJetBase::Ouvrir(dossier)->Executer(
        QStringLiteral("INSERT INTO INFOS_MODELE (MOD_CODE, IM_INFO) VALUES (4, 'SELECTION=C2065TER3;ancien;-1;-1;7;;Vrai;;;Vrai')"));

    ASSERT_NO_FATAL_FAILURE(maj.Executer(QStringLiteral("TMajModel2015")));

    EXPECT_EQ(maj.LireDossier(QStringLiteral("SELECT MOD_CODE, IM_INFO FROM INFOS_MODELE")),
              QStringList{QStringLiteral("4|SELECTION=C2065TER3;Ter \"3\";-1;-1;7;;Vrai;;;Vrai")});
    // The module's base is still the one of its name, and still open.
    EXPECT_EQ(TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_C_PLAQZX")), m->DatabaseC_PLAQZX());
    EXPECT_TRUE(m->DatabaseC_PLAQZX()->Connected());
    m->FermerCommun();
}
