// The rows a fresh installation holds before any firm data: every row the delivered descriptions
// give is in the bases the installation makes, and what reads them works on an installation that
// holds nothing else (a program opening the commons, the rights in memory, the CO2 ceilings'
// update step, the accounting commons' settings row and lookups, a new environment's commons
// folder filled from the installation's).
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Demarrage.h"
#include "core/U_KWELog.h"
#include "data/integrite/U_RelationsCommuns.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "environments/U_DroitsFonction.h"
#include "environments/U_EnvironnementKWE.h"
#include "environments/U_PreparationEnvironnement.h"
#include "installation/U_Installation.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"
#include "schema/dossierweb/U_MAJEtapesReferenceCommune.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/Installation.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kwebases::TBaseConstruite;
using kwebases::TMoteurBase;

// An installation as the command makes it, with no row of the tests' fixtures.
kweinstallation::TDescriptionsInstallation SansDonneesDeTest()
{
    auto base = [](const char* Nom) {
        TDescriptionBase d;
        d.Nom = QString::fromLatin1(Nom);
        return d;
    };
    kweinstallation::TDescriptionsInstallation d;
    d.Commun = base("C_COMMUN");
    d.ComptaCabinet = base("C_COMPTA");
    d.PaieCommun = base("C_PAIE");
    d.PaieReference = base("C_PAIEZX");
    d.ReferenceCompta = base("D_COMPTA");
    d.ReferenceImmo = base("D_IMMO");
    d.ReferenceRevision = base("D_REVISION");
    d.ReferencePaie = base("D_PAIE");
    d.Temp = base("TEMP");
    return d;
}

// A base of the installation bound under its logical name and opened.
std::unique_ptr<TKWEDataBase> Ouvrir(const TInstallationCabinet& Inst, const QString& Nom, const QString& Fichier,
                                     TMoteurBase Moteur)
{
    InitialiserKWEBdd();
    auto b = std::make_unique<TKWEDataBase>();
    b->SetName(DescriptionLivree(Nom).NomLogique());
    TBaseConstruite::LierBase(*b, b->Name(), Inst.RepBase(), DescriptionLivree(Nom).FichierStructure(), Moteur, Fichier,
                              QString(), std::nullopt);
    return b;
}

QStringList Lire(TKWEDataBase& Base, const QString& Sql)
{
    QStringList r;
    for (auto q = KWEBdd::CreerRequete(&Base, Sql); !q->Eof(); q->Next()) {
        QStringList v;
        for (int i = 0; i < q->FieldCount(); ++i)
            v << (q->Fields()[i]->IsNull() ? QStringLiteral("NULL") : q->Fields()[i]->AsString().trimmed());
        r << v.join(QLatin1Char('|'));
    }
    return r;
}

// Whether the field holds the description's value (of the value's own kind).
bool Egal(TField& Champ, const QVariant& Valeur)
{
    if (Valeur.isNull())
        return Champ.IsNull();
    if (Champ.IsNull())
        return false;
    switch (Valeur.typeId()) {
    case QMetaType::Bool:
        return Champ.AsBoolean() == Valeur.toBool();
    case QMetaType::Int:
        return Champ.AsInteger() == Valeur.toInt();
    case QMetaType::Double:
        return qAbs(Champ.AsFloat() - Valeur.toDouble()) < 1e-9;
    case QMetaType::QDate: {
        int a = 0, m = 0, j = 0;
        DecodeDate(Champ.AsDateTime(), a, m, j);
        return QDate(a, m, j) == Valeur.toDate();
    }
    default:
        return Champ.AsString().trimmed() == Valeur.toString().trimmed();
    }
}

struct CasBaseLivree {
    const char* Nom;
    const char* Base;
    const char* Fichier;   // under the installation's root; none for a server schema
    TMoteurBase Moteur;
};

void PrintTo(const CasBaseLivree& c, std::ostream* os) { *os << c.Nom; }

class LignesDeReference : public ::testing::TestWithParam<CasBaseLivree> {};

// Every row the delivered description gives is in the base the installation made (the commons on
// a server: in the schema built from the same description), each row found once with all its
// values.
TEST_P(LignesDeReference, LaBaseLivreeTientChaqueLigneDeSaDescription)
{
    const CasBaseLivree& c = GetParam();
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (c.Moteur == TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(mariadb);
        (void)mariadb;
        serveur = mariadb_opt;
    }
    QTemporaryDir dossier;
    TInstallationCabinet inst(dossier.filePath(QStringLiteral("cabinet")));
    inst.Installer();
    const TDescriptionBase d = DescriptionLivree(QString::fromLatin1(c.Base));
    ASSERT_FALSE(d.Lignes.empty());
    std::unique_ptr<TBaseConstruite> schema;
    std::unique_ptr<TKWEDataBase> base;
    if (serveur) {
        schema = std::make_unique<TBaseConstruite>(d, TMoteurBase::MariaDB, dossier.path(), serveur);
        base = std::make_unique<TKWEDataBase>();
        base->SetName(d.NomLogique());
        schema->Lier(*base);
    } else
        base = Ouvrir(inst, d.Nom, QDir(inst.Racine()).filePath(QString::fromLatin1(c.Fichier)), c.Moteur);
    std::map<QString, int> parTable;
    for (const TLigneBase& l : d.Lignes)
        ++parTable[l.Table.toUpper()];
    for (const auto& [table, nombre] : parTable)
        EXPECT_EQ(Lire(*base, QStringLiteral("SELECT COUNT(*) FROM ") + table), QStringList{QString::number(nombre)}) << table.toStdString();
    for (const TLigneBase& l : d.Lignes) {
        int trouvees = 0;
        for (auto q = KWEBdd::CreerRequete(base.get(), QStringLiteral("SELECT * FROM ") + l.Table); !q->Eof(); q->Next())
            trouvees += std::all_of(l.Valeurs.begin(), l.Valeurs.end(),
                                    [&q](const auto& v) { return Egal(*q->FieldByName(v.first), v.second); });
        QStringList texte;
        for (const auto& [col, val] : l.Valeurs)
            texte << col + QLatin1Char('=') + val.toString();
        EXPECT_EQ(trouvees, 1) << l.Table.toStdString() << " " << texte.join(QLatin1Char(' ')).toStdString();
    }
    base->Close();
}

INSTANTIATE_TEST_SUITE_P(Bases, LignesDeReference,
                         ::testing::Values(CasBaseLivree{"CommunJet", "C_COMMUN", "Commun/C_COMMUN.MDB", TMoteurBase::Jet},
                                           CasBaseLivree{"ComptaCabinetJet", "C_COMPTA", "Commun/C_COMPTA.MDB", TMoteurBase::Jet},
                                           CasBaseLivree{"CommunMariaDB", "C_COMMUN", "", TMoteurBase::MariaDB},
                                           CasBaseLivree{"ComptaCabinetMariaDB", "C_COMPTA", "", TMoteurBase::MariaDB}),
                         [](const ::testing::TestParamInfo<CasBaseLivree>& i) { return std::string(i.param.Nom); });

class InstallationNeuve : public ::testing::Test {
protected:
    QTemporaryDir FDossier;
    TInstallationCabinet FInst{FDossier.filePath(QStringLiteral("cabinet"))};
    void SetUp() override { FInst.Installer(); }
    std::unique_ptr<TKWEDataBase> ComptaCabinet()
    {
        return Ouvrir(FInst, QStringLiteral("C_COMPTA"), FInst.RepCommun() + QStringLiteral("/C_COMPTA.MDB"), TMoteurBase::Jet);
    }
};

// The fixed profiles and the rights marker that the security services read, as they stand.
TEST_F(InstallationNeuve, LesCommunsTiennentLesProfilsFixesEtLeTemoinDesDroits)
{
    auto c = Ouvrir(FInst, QStringLiteral("C_COMMUN"), FInst.RepCommun() + QStringLiteral("/C_COMMUN.MDB"), TMoteurBase::Jet);
    EXPECT_EQ(Lire(*c, QStringLiteral("SELECT SECU_CODE FROM SECURITE ORDER BY SECU_CODE")), (QStringList{"ADMI", "RIEN"}));
    EXPECT_EQ(Lire(*c, QStringLiteral("SELECT SOMME FROM CONTROLESECU")), QStringList{"123456789"});
    c->Close();
    auto cc = ComptaCabinet();
    EXPECT_EQ(Lire(*cc, QStringLiteral("SELECT SOMME FROM CONTROLESECU")), QStringList{"123456789"});
    cc->Close();
}

// The update step that adds the CO2 ceilings of 2017 to 2021 finds them all in a fresh firm
// accounting base, and adds none.
TEST_F(InstallationNeuve, LEtapeDesPlafondsCO2NAjouteRienALaBaseLivree)
{
    auto cc = ComptaCabinet();
    const QStringList avant = Lire(*cc, QStringLiteral("SELECT PLC_DATE, PLC_TX_CO2, PLC_MONTANT FROM PLAFOND_CO2 "
                                                       "ORDER BY PLC_DATE, PLC_TX_CO2"));
    EXPECT_EQ(avant.size(), 20);
    TMajPlafond etape;
    etape.Executer();
    EXPECT_EQ(Lire(*cc, QStringLiteral("SELECT PLC_DATE, PLC_TX_CO2, PLC_MONTANT FROM PLAFOND_CO2 ORDER BY PLC_DATE, PLC_TX_CO2")),
              avant);
    cc->Close();
}

// What the accounting commons' readers do on the delivered base: the dossier opening adds the
// firm's settings row when there is none (the base fills its key), the account window finds the
// categories of the dossier's chart, the notes editor finds a recipient's feed by its key.
TEST_F(InstallationNeuve, LesLecturesDesCommunsComptablesMarchentSurLaBaseLivree)
{
    auto cc = ComptaCabinet();
    {
        std::unique_ptr<TKWETable> t = KWEBdd::CreerTable(cc.get(), QStringLiteral("PARAMETRAGE"), QStringLiteral("PrimaryKey"), false, mcComplet, false);
        t->Open();
        ASSERT_EQ(t->RecordCount(), 0);
        t->Append();
        t->Post();
        t->Refresh();
        EXPECT_EQ(t->RecordCount(), 1);
        EXPECT_FALSE(t->FieldByName(QStringLiteral("PAR_CODE"))->IsNull());
        t->Close();
    }
    for (const char* s : {"INSERT INTO CATEGORIE (CAT_LIB, CAT_RACINES, PR_CODE) VALUES (\"Achats\", \"60;61\", \"PCG\")",
                          "INSERT INTO CATEGORIE (CAT_LIB, CAT_RACINES, PR_CODE) VALUES (\"Ventes\", \"70\", \"AGR\")",
                          "INSERT INTO ALIMENTATION_DESTINATAIRE_NOTE (DN_CODE, CN_CODE, ADN_SUS, ADN_CYCLE) VALUES (3, \"NC\", True, \"AB\")"})
        KWEBdd::ExecuterSQL(cc.get(), QString::fromLatin1(s));
    auto q = KWEBdd::CreerRequete(cc.get(), QStringLiteral("SELECT CAT_RACINES FROM CATEGORIE WHERE PR_CODE = :PR_CODE"), false);
    q->ParamByName(QStringLiteral("PR_CODE")).SetAsString(QStringLiteral("PCG"));
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->Fields()[0]->AsString(), QStringLiteral("60;61"));
    q.reset();
    std::unique_ptr<TKWETable> alim =
        KWEBdd::CreerTable(cc.get(), QStringLiteral("ALIMENTATION_DESTINATAIRE_NOTE"), QStringLiteral("PrimaryKey"), true, mcComplet, false);
    alim->Open();
    ASSERT_TRUE(alim->FindKey({Variant(QStringLiteral("3")), Variant(QStringLiteral("NC"))}));
    EXPECT_TRUE(alim->FieldByName(QStringLiteral("ADN_SUS"))->AsBoolean());
    EXPECT_EQ(alim->FieldByName(QStringLiteral("ADN_CYCLE"))->AsString(), QStringLiteral("AB"));
    EXPECT_FALSE(alim->FindKey({Variant(QStringLiteral("3")), Variant(QStringLiteral("NCC"))}));
    alim->Close();
    cc->Close();
}

// The rules of the commons delete a firm with its dossiers and letters, and a payment plan with its
// lines, on the delivered bases.
TEST_F(InstallationNeuve, LesReglesDesCommunsSuppriment)
{
    auto c = Ouvrir(FInst, QStringLiteral("C_COMMUN"), FInst.RepCommun() + QStringLiteral("/C_COMMUN.MDB"), TMoteurBase::Jet);
    for (const char* s : {"INSERT INTO CABINET (CAB_CODE, CAB_TYPE, CAB_RS) VALUES (\"01\", \"E\", \"UN\")",
                          "INSERT INTO CABINET (CAB_CODE, CAB_TYPE, CAB_RS) VALUES (\"02\", \"E\", \"DEUX\")",
                          "INSERT INTO DOSSIER (CAB_CODE, DOS_CODE, DOS_RS, DOS_DEB_EX0, DOS_FIN_EX0) "
                          "VALUES (\"01\", \"D1\", \"ALPHA\", #2024-01-01#, #2024-12-31#)",
                          "INSERT INTO DOSSIER (CAB_CODE, DOS_CODE, DOS_RS, DOS_DEB_EX0, DOS_FIN_EX0) "
                          "VALUES (\"02\", \"D1\", \"BETA\", #2024-01-01#, #2024-12-31#)",
                          "INSERT INTO LETTRE_MAIL (CAB_CODE) VALUES (\"01\")", "INSERT INTO LETTRE_MAIL (CAB_CODE) VALUES (\"02\")"})
        KWEBdd::ExecuterSQL(c.get(), QString::fromLatin1(s));
    TIntegritesBase::Creer<TIntegritesC_COMMUN>(*c);
    {
        auto q = KWEBdd::CreerRequete(c.get(), QStringLiteral("SELECT * FROM CABINET WHERE CAB_CODE = \"01\""), false);
        q->SetRequestLive(true);
        q->Open();
        c->SuppressionCascade(*q);
    }
    EXPECT_EQ(Lire(*c, QStringLiteral("SELECT CAB_CODE FROM CABINET")), QStringList{"02"});
    EXPECT_EQ(Lire(*c, QStringLiteral("SELECT DOS_RS FROM DOSSIER")), QStringList{"BETA"});
    EXPECT_EQ(Lire(*c, QStringLiteral("SELECT CAB_CODE FROM LETTRE_MAIL")), QStringList{"02"});
    c->Close();

    auto cc = ComptaCabinet();
    for (const char* s : {"INSERT INTO PLAN_ECHEANCIER (PEC_CODE, PEC_LIB) VALUES (\"P30\", \"30 jours\")",
                          "INSERT INTO PLAN_ECHEANCIER (PEC_CODE, PEC_LIB) VALUES (\"P60\", \"60 jours\")",
                          "INSERT INTO LIGNE_PLAN_ECHEANCIER (PEC_CODE) VALUES (\"P30\")",
                          "INSERT INTO LIGNE_PLAN_ECHEANCIER (PEC_CODE) VALUES (\"P60\")"})
        KWEBdd::ExecuterSQL(cc.get(), QString::fromLatin1(s));
    TIntegritesBase::Creer<TIntegritesC_COMPTA>(*cc);
    {
        auto q = KWEBdd::CreerRequete(cc.get(), QStringLiteral("SELECT * FROM PLAN_ECHEANCIER WHERE PEC_CODE = \"P30\""), false);
        q->SetRequestLive(true);
        q->Open();
        cc->SuppressionCascade(*q);
    }
    EXPECT_EQ(Lire(*cc, QStringLiteral("SELECT PEC_CODE FROM PLAN_ECHEANCIER")), QStringList{"P60"});
    EXPECT_EQ(Lire(*cc, QStringLiteral("SELECT PEC_CODE FROM LIGNE_PLAN_ECHEANCIER")), QStringList{"P60"});
    cc->Close();
}

// A new environment's commons folder prepared from a fresh installation, as the configuration
// window does it: the reference "Base" folder whole, and the commons with file bases, taken empty
// from that folder. Every copy succeeds, and each copied common opens from the new folder's own
// structure files with the delivered rows and no firm data.
TEST_F(InstallationNeuve, UnNouvelEnvironnementPrendLesCommunsViergesDeLInstallation)
{
    // The firm's data written into the installation's commons must not reach the new environment.
    {
        auto c = Ouvrir(FInst, QStringLiteral("C_COMMUN"), FInst.RepCommun() + QStringLiteral("/C_COMMUN.MDB"), TMoteurBase::Jet);
        KWEBdd::ExecuterSQL(c.get(), QStringLiteral("INSERT INTO CABINET (CAB_CODE, CAB_TYPE, CAB_RS) VALUES (\"01\", \"E\", \"UN\")"));
        c->Close();
        auto cc = ComptaCabinet();
        KWEBdd::ExecuterSQL(cc.get(), QStringLiteral("INSERT INTO PLAN_ECHEANCIER (PEC_CODE, PEC_LIB) VALUES (\"P30\", \"30 jours\")"));
        cc->Close();
    }
    const QString nouveau = FDossier.filePath(QStringLiteral("autre/Commun"));
    TResultatCopie resultat;
    PreparerRepertoireCommuns(FInst.RepProgramme(), FInst.RepCommun(), nouveau, true, resultat);
    ASSERT_TRUE(resultat.Reussie()) << resultat.Erreurs.join(QLatin1Char('\n')).toStdString();
    for (const char* f : {"C_COMMUN.MDB", "C_PAIE.MDB", "C_COMPTA.MDB", "Base/D_COMPTA.MDB",
                          "Base/DB_C_COMMUN.STRUCT", "Base/DB_C_COMMUN.ver", "Base/donnees.ver"})
        EXPECT_TRUE(QFileInfo(TrouverCheminSansCasse(nouveau, QString::fromLatin1(f))).isFile()) << f;
    // The maker's payroll parameters keep the name the payroll opening asks for, letter for letter.
    EXPECT_TRUE(QFileInfo(nouveau + QStringLiteral("/C_PAIEZX.MDB")).isFile());

    struct Attendu {
        const char* Base;
        const char* Sql;
        QStringList Lignes;
    };
    const Attendu attendus[] = {
        {"C_COMMUN", "SELECT SECU_CODE FROM SECURITE ORDER BY SECU_CODE", {"ADMI", "RIEN"}},
        {"C_COMMUN", "SELECT COUNT(*) FROM CABINET", {"0"}},
        {"C_COMMUN", "SELECT SOMME FROM CONTROLESECU", {"123456789"}},
        {"C_COMPTA", "SELECT COUNT(*) FROM PLAFOND_CO2", {"20"}},
        {"C_COMPTA", "SELECT COUNT(*) FROM PLAN_ECHEANCIER", {"0"}},
        {"C_PAIE", "SELECT VER_NUM FROM VERSION",
         {QString::number(DescriptionLivree(QStringLiteral("C_PAIE")).VersionStructure)}},
    };
    for (const Attendu& a : attendus) {
        const QString nom = QString::fromLatin1(a.Base);
        const TDescriptionBase d = DescriptionLivree(nom);
        InitialiserKWEBdd();
        TKWEDataBase b;
        b.SetName(d.NomLogique());
        TBaseConstruite::LierBase(b, b.Name(), nouveau + QStringLiteral("/Base"), d.FichierStructure(), TMoteurBase::Jet,
                                  nouveau + QLatin1Char('/') + nom + QStringLiteral(".MDB"), QString(), std::nullopt);
        EXPECT_EQ(Lire(b, QString::fromLatin1(a.Sql)), a.Lignes) << a.Base << " " << a.Sql;
        b.Close();
    }
}

// A program started on a fresh installation, holding besides the delivered rows only the test's
// firm, a collaborator and his rights, opens the commons: the application settings row is read,
// the rights come into memory with a profile code of ten characters (also as a dossier's
// replacement profile), and nothing is reported missing in the error log.
TEST(InstallationNeuveProgramme, UnProgrammeOuvreLesCommunsDUneInstallationNeuve)
{
    KWE_TEST_ISOLE();
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    const kweinstallation::TInstallation installation(racine.path(), SansDonneesDeTest());
    {
        TInstallationCabinet inst(racine.path());
        auto c = Ouvrir(inst, QStringLiteral("C_COMMUN"), installation.RepCommun() + QStringLiteral("/C_COMMUN.MDB"), TMoteurBase::Jet);
        for (const char* s : {"INSERT INTO CABINET (CAB_CODE, CAB_TYPE, CAB_OXA_CLIENT, CAB_RS) VALUES (\"01\", \"E\", \"N\", \"CABINET ESSAI\")",
                              "INSERT INTO FONCTION (FONC_CODE, FONC_LIB) VALUES (\"TGED\", \"Documents\")",
                              "INSERT INTO SECURITE (SECU_CODE) VALUES (\"COMPTABLE1\")",
                              "INSERT INTO FONCTION (FONC_CODE, FONC_LIB) VALUES (\"RSUP\", \"Supervision\")",
                              "INSERT INTO SECURITE_FONCTION (SECU_CODE, FONC_CODE) VALUES (\"COMPTABLE1\", \"TGED\")",
                              "INSERT INTO COLLABORATEUR (COL_CODE, COL_LIB) VALUES (\"JDUPONT\", \"Jean Dupont\")",
                              "INSERT INTO DOSSIER_COLLABORATEUR_SECURITE (COL_CODE, CAB_CODE, DOS_CODE, SECU_CODE) "
                              "VALUES (\"JDUPONT\", \"01\", \"\", \"RIEN\")",
                              "INSERT INTO DOSSIER_SECU_EVOLUTION (CAB_CODE, DOS_CODE, SECU_CODE, DSE_SECU_EVO) "
                              "VALUES (\"01\", \"D1\", \"RIEN\", \"COMPTABLE1\")"})
            KWEBdd::ExecuterSQL(c.get(), QString::fromLatin1(s));
        c->Close();
    }
    installation.DemarrerProgramme(QStringLiteral("pymcompta.exe"));
    kwetest::RepondeurBoites boites;
    auto messages = [&boites] { return boites.Messages.join(QStringLiteral(" | ")).toStdString(); };
    InitialiserUtilsGestion();
    InitialiserEnvironnements();
    try {
        DataModuleBDDCommun()->OuvrirCommunGeneral(QStringLiteral("01"), QString(), TAppli{aCompta}, nullptr);
    } catch (const std::exception& e) {
        FAIL() << e.what() << " | " << messages() << "\n"
               << QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())).right(3000).toStdString();
    }
    ASSERT_TRUE(DataModuleBDDCommun()->CommunValide()) << messages();
    EXPECT_TRUE(boites.Messages.isEmpty()) << messages();
    EXPECT_EQ(DataModuleBDDCommun()->EnregCabinet().CAB_RS, QStringLiteral("CABINET ESSAI"));
    EXPECT_TRUE(DataModuleBDDCommun()->GenerationEcritureLocale);
    EXPECT_TRUE(ProfilAutorise(QStringLiteral("COMPTABLE1"), QStringLiteral("TGED")));
    EXPECT_FALSE(ProfilAutorise(QStringLiteral("COMPTABLE1"), QStringLiteral("RSUP")));
    EXPECT_TRUE(ProfilAutorise(QStringLiteral("ADMI"), QStringLiteral("TGED")));
    // The firm-wide profile RIEN, replaced on dossier D1 by the ten-character profile.
    EXPECT_TRUE(AccesFonctionAutorise(QStringLiteral("JDUPONT"), QStringLiteral("TGED"), QStringLiteral("D1"), QStringLiteral("01")));
    EXPECT_FALSE(AccesFonctionAutorise(QStringLiteral("JDUPONT"), QStringLiteral("RSUP"), QStringLiteral("D1"), QStringLiteral("01")));
    EXPECT_FALSE(AccesFonctionAutorise(QStringLiteral("JDUPONT"), QStringLiteral("TGED"), QStringLiteral("D2"), QStringLiteral("01")));
    EcrireControleSecu(QStringLiteral("DB_C_COMMUN"));
    EXPECT_EQ(KWEBdd::CompterNbEnregTable(QStringLiteral("DB_C_COMMUN"), QStringLiteral("CONTROLESECU")), 1);
    DataModuleBDDCommun()->FermerCommun();
    const QString journal = QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    EXPECT_FALSE(journal.contains(QStringLiteral("non trouv"))) << journal.right(3000).toStdString();
}

}   // namespace
