// The payroll unit routines on a firm's folders built from the fixtures: the label of a variable
// through its levels, the franc/euro conversion of payslip amounts flagged by the CFE line, the
// payroll-parameter program test and the grid import.
#include "payroll/routines/U_Paie.h"

#include "common/U_Programme.h"
#include "core/U_KWEParametre.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "forms/F_Attente.h"
#include "payroll/U_DemarragePaie.h"
#include "payroll/routines/U_ModuleInfosVariables.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QTest>
#include <sqlite3.h>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class RoutinesPaie : public ::testing::Test {
protected:
    void SetUp() override
    {
        FBanc = std::make_unique<kwepaie::TBancModulePaie>();
        kwepaie::TBancModulePaie::DeclarerModulePaie();
        InitialiserPaie();
        ZX(QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB) VALUES (100, \"Salaire de base \")"));
        ZX(QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB) VALUES (9950, \"Net\")"));
    }
    void TearDown() override
    {
        KWEProgramme::DeclarerNomExecutable(QString());
        KWEParametre::Initialiser({});
        FBanc.reset();
    }
    void ZX(const QString& Sql) { FBanc->Executer(FBanc->FichierPaieReference(), Sql); }
    void Perso(const QString& Sql) { FBanc->Executer(FBanc->FichierPaieCommun(), Sql); }
    void OuvrirCommun() { DataModuleBDDPaie()->OuvrirCommun(&FAttente); }
    QString Grilles(const QString& Fichier, const QString& Contenu)
    {
        const QString chemin = QDir(FBanc->Racine()).filePath(Fichier);
        kwetest::WriteFile(chemin, Contenu.toLatin1());
        return chemin;
    }

    std::unique_ptr<kwepaie::TBancModulePaie> FBanc;
    TAttente FAttente;
};

// ---- Labels ----

TEST_F(RoutinesPaie, LibelleDUneVariableSansRienAilleursEstCeluiDeLaRubrique)
{
    OuvrirCommun();
    QString l = QStringLiteral("avant");
    LibelleVariable(100, QLatin1Char('B'), QStringLiteral("E1"), l, false);
    EXPECT_EQ(l, QStringLiteral("Salaire de base"));
    LibelleVariable(100, QLatin1Char('C'), QStringLiteral("E1"), l, true);
    EXPECT_EQ(l, QString()) << "another type has no fallback";
    Perso(QStringLiteral("INSERT INTO LIBELLE (LIB_TYPE, LIB_CODE, LIB_LIB) VALUES (\"B\", 100, \"Salaire du cabinet \")"));
    LibelleVariable(100, QLatin1Char('B'), QStringLiteral("E1"), l, true);
    EXPECT_EQ(l, QStringLiteral("Salaire du cabinet ")) << "as stored";
}

// The dossier's label of the establishment, else of every establishment, else the label of the
// fund the dossier attaches the variable to.
TEST_F(RoutinesPaie, LibelleDUneVariableDuDossier)
{
    FBanc->BaseAnnee(2024, {kwepaie::LignePaie(QStringLiteral("LIBELLE"), {{"ETA_CODE", "E1"}, {"LIB_TYPE", "B"}, {"LIB_CODE", 100}, {"LIB_LIB", "Salaire E1"}}),
                            kwepaie::LignePaie(QStringLiteral("LIBELLE"), {{"ETA_CODE", ""}, {"LIB_TYPE", "B"}, {"LIB_CODE", 100}, {"LIB_LIB", "Salaire tous"}}),
                            kwepaie::LignePaie(QStringLiteral("LIGNE_CAISSE"), {{"ETA_CODE", ""}, {"RUB_CODE", 200}, {"TB_CODE", "URSSAF"}})});
    Perso(QStringLiteral("INSERT INTO LIGNE_CAISSE (TB_CODE, RUB_CODE, PODC_LIB) VALUES (\"URSSAF\", 200, \"Maladie\")"));
    OuvrirCommun();
    DataModuleBDDPaie()->SetMillesime(2024);
    ASSERT_TRUE(DataModuleBDDPaie()->OuvrirDossier(QStringLiteral("D1"), false, false, false));
    QString l;
    LibelleVariable(100, QLatin1Char('B'), QStringLiteral("E1"), l, false);
    EXPECT_EQ(l, QStringLiteral("Salaire E1"));
    LibelleVariable(100, QLatin1Char('B'), QStringLiteral("E2"), l, false);
    EXPECT_EQ(l, QStringLiteral("Salaire tous"));
    LibelleVariable(200, QLatin1Char('B'), QStringLiteral("E2"), l, false);
    EXPECT_EQ(l, QStringLiteral("Maladie"));
    LibelleVariable(100, QLatin1Char('B'), QStringLiteral("E1"), l, true);
    EXPECT_EQ(l, QStringLiteral("Salaire de base")) << "without the dossier";
}

// ---- Payslip amounts ----

TEST_F(RoutinesPaie, LaLigneCFEDesigneLesMontantsAConvertir)
{
    ZX(QStringLiteral("INSERT INTO LIGNE_RUBRIQUE (RUB_CODE, LR_ORDRE, LR_OPE, LR_R1, LR_R2, LR_R3) VALUES (100, 1, \"CFE\", 100, 0, 1000)"));
    ZX(QStringLiteral("INSERT INTO LIGNE_RUBRIQUE (RUB_CODE, LR_ORDRE, LR_OPE, LR_R1, LR_R2, LR_R3) VALUES (9950, 1, \"CFE\", 1, 10, 1)"));
    OuvrirCommun();
    const Currency francs = StrToCurr(QStringLiteral("655,957"));
    auto convertis = [&](int Rubrique) {
        std::array<Currency, 10> m;
        m.fill(francs);
        ConvertirMontantsRubrique(Rubrique, m, QLatin1Char('E'));
        QString drapeaux;
        for (const Currency& c : m)
            drapeaux += c == francs ? QLatin1Char('.') : (c == Currency(100) ? QLatin1Char('E') : QLatin1Char('?'));
        return drapeaux;
    };
    EXPECT_EQ(convertis(100), QStringLiteral("E.....E..."));
    EXPECT_EQ(convertis(9951), QStringLiteral("..E.E....E")) << "9951 read as 9950 (1, 10, 1: 001 010 0001)";
    EXPECT_EQ(convertis(200), QStringLiteral("..........")) << "no CFE line";
}

// ---- The payroll-parameter program ----

TEST_F(RoutinesPaie, ProgrammeDeParametrageSansHisto)
{
    EXPECT_FALSE(EstParamPaieSansHisto());
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("PYMParamPaie.exe"));
    EXPECT_TRUE(EstParamPaieSansHisto());
    KWEParametre::Initialiser({QStringLiteral("/histo")});
    EXPECT_FALSE(EstParamPaieSansHisto());
}

// ---- Grid import ----

// #G01 in an ordinary program creates G01 in the firm's base; selector "5" sets only the employer
// amount; LG lines before any header are skipped; "." becomes the decimal separator.
TEST_F(RoutinesPaie, UneGrilleDuConcepteurDevientCelleDuCabinet)
{
    OuvrirCommun();
    QStringList messages;
    ASSERT_TRUE(ImporterGrilles(Grilles(QStringLiteral("g.txt"), QStringLiteral("LG;#G01;01/01/2024;1;2;3\r\n"
                                                                               "G;#G01;Ancienneté;5;AGE;COEF;Age;Coef\r\n"
                                                                               "LG;#G01;01/01/2024;18.5;A;12.25\r\n"
                                                                               "LG;#G01;;20;B;13\r\n"
                                                                               "X;#G01;autre\r\n\r\n")),
                                messages, false));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Importation de la grille - G01 Ancienneté")});
    EXPECT_EQ(FBanc->Lire(FBanc->FichierPaieCommun(),
                          QStringLiteral("SELECT GRI_CODE, GRI_LIB, GRI_REF_VAL_E1, GRI_LIB_VAL_E2, GRI_SORTIE_BASE_SAL, GRI_SORTIE_TAUX_SAL, "
                                         "GRI_SORTIE_MTT_SAL, GRI_SORTIE_BASE_PAT, GRI_SORTIE_TAUX_PAT, GRI_SORTIE_MTT_PAT FROM GRILLE")),
              QStringList{QStringLiteral("G01|Ancienneté|AGE|Coef|Faux|Faux|Faux|Faux|Faux|Vrai")});
    EXPECT_EQ(FBanc->Lire(FBanc->FichierPaieCommun(),
                          QStringLiteral("SELECT LGR_VAL_E1, LGR_VAL_E2, LGR_VAL_SORTIE FROM LIGNE_GRILLE ORDER BY LGR_VAL_E2")),
              (QStringList{QStringLiteral("18,5|A|12,25"), QStringLiteral("20|B|13")}));
    EXPECT_TRUE(FBanc->Lire(FBanc->FichierPaieReference(), QStringLiteral("SELECT GRI_CODE FROM GRILLE")).isEmpty());
}

TEST_F(RoutinesPaie, DansLeProgrammeDeParametrageLaGrilleResteAuConcepteur)
{
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("PYMParamPaie.exe"));
    OuvrirCommun();
    QStringList messages;
    ASSERT_TRUE(ImporterGrilles(Grilles(QStringLiteral("g.txt"), QStringLiteral("G;#G01;Grille;;R1;R2;L1;L2;FALSE;TRUE;FALSE;FALSE;FALSE;TRUE;N;A\r\n")),
                                messages, false));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Importation de la grille - #G01 Grille")});
    // Read through the module's own connection (the reference base is the user's copy of it).
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_PAIEZX"),
                                  QStringLiteral("SELECT GRI_CODE, GRI_SORTIE_BASE_SAL, GRI_SORTIE_TAUX_SAL, GRI_SORTIE_MTT_PAT, "
                                                 "GRI_TYP_VAL_E1, GRI_TYP_VAL_E2 FROM GRILLE"));
    ASSERT_FALSE(q->Eof());
    QStringList v;
    for (int i = 0; i < q->FieldCount(); ++i)
        v << q->Fields()[i]->AsString();
    EXPECT_EQ(v.join(QLatin1Char('|')), QStringLiteral("#G01|Faux|Vrai|Vrai|N|A"));
    EXPECT_TRUE(FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT GRI_CODE FROM GRILLE")).isEmpty());
}

// Codes, labels and values are bound: quotes and SQL in them are stored as written.
TEST_F(RoutinesPaie, LesTextesDuFichierNeTouchentPasAuxRequetes)
{
    OuvrirCommun();
    QStringList messages;
    const QString libelle = QStringLiteral("Lib\"), (\"X\" -- ' OR 1=1");
    ASSERT_TRUE(ImporterGrilles(Grilles(QStringLiteral("g.txt"), QStringLiteral("G;G\"1;%1;2\r\nLG;G\"1;;x\"y;';1\r\n").arg(libelle)), messages, false));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Importation de la grille - G\"1 ") + libelle});
    EXPECT_EQ(FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT GRI_CODE, GRI_LIB FROM GRILLE")),
              QStringList{QStringLiteral("G\"1|") + libelle});
    EXPECT_EQ(FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT GRI_CODE, LGR_VAL_E1, LGR_VAL_E2 FROM LIGNE_GRILLE")),
              QStringList{QStringLiteral("G\"1|x\"y|'")});
}

// An existing grid: No keeps it and skips its lines up to the next header; without Confirmer it is
// replaced. A header naming no element is refused with a message, its lines skipped.
TEST_F(RoutinesPaie, UneGrilleExistanteRefuseeGardeSesLignes)
{
    Perso(QStringLiteral("INSERT INTO GRILLE (GRI_CODE, GRI_LIB) VALUES (\"G1\", \"Ancienne\")"));
    Perso(QStringLiteral("INSERT INTO LIGNE_GRILLE (LGR_CODE, GRI_CODE, LGR_VAL_E1) VALUES (1, \"G1\", \"ancienne\")"));
    OuvrirCommun();
    const QString f = Grilles(QStringLiteral("g.txt"), QStringLiteral("G;G1;Nouvelle;0\r\nLG;G1;;n;;1\r\nG;G2;Deux;1\r\nLG;G2;;d;;2\r\n"
                                                                    "G;G3;Sans sortie;9\r\nLG;G3;;t;;3\r\n"));
    QStringList messages;
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Non"));
        ASSERT_TRUE(ImporterGrilles(f, messages, true));
        EXPECT_EQ(repondeur.Messages,
                  QStringList{QStringLiteral("La grille \"G1\" existe déjà ! Etes-vous sûr de vouloir la supprimer ?")});
    }
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Importation de la grille - G2 Deux"),
                                     QStringLiteral("La grille \"G3\" n'indique pas l'élément qu'elle calcule !")}));
    EXPECT_EQ(FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT GRI_CODE, GRI_LIB FROM GRILLE ORDER BY GRI_CODE")),
              (QStringList{QStringLiteral("G1|Ancienne"), QStringLiteral("G2|Deux")}));
    EXPECT_EQ(FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT LGR_VAL_E1 FROM LIGNE_GRILLE ORDER BY LGR_VAL_E1")),
              (QStringList{QStringLiteral("ancienne"), QStringLiteral("d")}));
    messages.clear();
    ASSERT_TRUE(ImporterGrilles(f, messages, false));
    EXPECT_EQ(FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT GRI_CODE, GRI_LIB FROM GRILLE ORDER BY GRI_CODE")),
              (QStringList{QStringLiteral("G1|Nouvelle"), QStringLiteral("G2|Deux")}));
}

// The same fixture in a suite of its own: the cases that need a real X server run apart, on the
// run's X display ("...X" suites).
class RoutinesPaieX : public RoutinesPaie {};

// Under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox), the
// question is answered from outside as a user's keyboard would: Alt+N on "Non" keeps the grid, a
// screenshot of the question is taken with import.
TEST_F(RoutinesPaieX, LaQuestionDeRemplacementAuClavierSousX)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb) and xdotool";
    Perso(QStringLiteral("INSERT INTO GRILLE (GRI_CODE, GRI_LIB) VALUES (\"G1\", \"Ancienne\")"));
    OuvrirCommun();
    const QString f = Grilles(QStringLiteral("g.txt"), QStringLiteral("G;G1;Nouvelle;0\r\nLG;G1;;n;;1\r\n"));
    const QString ecran = kwetest::OutputDir() + QStringLiteral("/grille_question_xvfb.png");
    // Once the question is shown and holds the keyboard: a screenshot, then Alt+N typed on it.
    kwetest::TScenarioX scenario(QStringLiteral("grille-question"),
                                 {kwetest::QuandBoiteAuClavier(QStringLiteral("the replacement question, then Alt+N"), QStringLiteral("alt+n"),
                                                               nullptr, ecran)});
    QStringList messages;
    ASSERT_TRUE(ImporterGrilles(f, messages, true));
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT GRI_LIB FROM GRILLE")), QStringList{QStringLiteral("Ancienne")});
    EXPECT_TRUE(FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT LGR_VAL_E1 FROM LIGNE_GRILLE")).isEmpty());
    EXPECT_GT(QFileInfo(ecran).size(), 0);
}

TEST_F(RoutinesPaie, FichierDeGrillesAbsent)
{
    OuvrirCommun();
    QStringList messages;
    const QString absent = QDir(FBanc->Racine()).filePath(QStringLiteral("absent.txt"));
    EXPECT_FALSE(ImporterGrilles(absent, messages, false));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Le fichier %1 est introuvable !").arg(absent)});
}

// A grid file is imported whole or not at all: a bad value on its last line, after an existing
// grid was replaced and lines of two grids were written, leaves the grids as they were; the error
// names the file, the line and the value.
struct CasGrilleRefusee {
    const char* Nom;
    const char* DerniereLigne;
    // A trigger the base refuses a row with (empty: none), put on the file beside the stand-in.
    const char* Declencheur;
    const char* Valeur;
};
KWE_CAS_NOMME(CasGrilleRefusee, Nom)

class GrilleRefusee : public RoutinesPaie, public ::testing::WithParamInterface<CasGrilleRefusee> {};

TEST_P(GrilleRefusee, LaGrilleResteCommeAvant)
{
    const CasGrilleRefusee& cas = GetParam();
    Perso(QStringLiteral("INSERT INTO GRILLE (GRI_CODE, GRI_LIB) VALUES (\"G1\", \"Ancienne\")"));
    Perso(QStringLiteral("INSERT INTO LIGNE_GRILLE (LGR_CODE, GRI_CODE, LGR_VAL_E1) VALUES (1, \"G1\", \"ancienne\")"));
    if (*cas.Declencheur) {
        sqlite3* b = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(FBanc->FichierPaieCommun()).constData(), &b), SQLITE_OK);
        char* erreur = nullptr;
        const int rc = sqlite3_exec(b, cas.Declencheur, nullptr, nullptr, &erreur);
        const std::string texte = erreur ? erreur : "";
        sqlite3_free(erreur);
        sqlite3_close(b);
        ASSERT_EQ(rc, SQLITE_OK) << texte;
    }
    const QStringList grilles = FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT GRI_CODE, GRI_LIB FROM GRILLE ORDER BY GRI_CODE"));
    const QStringList lignes = FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT GRI_CODE, LGR_VAL_E1 FROM LIGNE_GRILLE ORDER BY LGR_VAL_E1"));
    OuvrirCommun();
    const QString f = Grilles(QStringLiteral("g.txt"), QStringLiteral("G;G1;Nouvelle;0\r\nLG;G1;01/01/2024;n;;1\r\nG;G2;Deux;1\r\n"
                                                                    "LG;G2;;d;;2\r\n%1\r\n").arg(QString::fromUtf8(cas.DerniereLigne)));
    QStringList messages;
    try {
        ImporterGrilles(f, messages, false);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Fichier de grilles %1, ligne 5").arg(f))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(cas.Valeur))) << e.Message().toStdString();
    }
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT GRI_CODE, GRI_LIB FROM GRILLE ORDER BY GRI_CODE")), grilles);
    EXPECT_EQ(FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT GRI_CODE, LGR_VAL_E1 FROM LIGNE_GRILLE ORDER BY LGR_VAL_E1")), lignes);
    // The same file corrected imports whole (the header replaced, the new lines beside the old).
    const QString corrige = Grilles(QStringLiteral("g2.txt"), QStringLiteral("G;G1;Nouvelle;0\r\nLG;G1;01/01/2024;n;;1\r\n"));
    ASSERT_TRUE(ImporterGrilles(corrige, messages, false));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Importation de la grille - G1 Nouvelle")});
    EXPECT_EQ(FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT GRI_CODE, GRI_LIB FROM GRILLE")),
              QStringList{QStringLiteral("G1|Nouvelle")});
    EXPECT_EQ(FBanc->Lire(FBanc->FichierPaieCommun(), QStringLiteral("SELECT GRI_CODE, LGR_VAL_E1 FROM LIGNE_GRILLE ORDER BY LGR_VAL_E1")),
              (QStringList{QStringLiteral("G1|ancienne"), QStringLiteral("G1|n")}));
}

const CasGrilleRefusee KCasGrilleRefusee[] = {
    {"LineOutputNotANumber", "LG;G2;;x;;x", "", "\"x\""},
    {"LineOutputMissing", "LG;G2;;x", "", "\"\""},
    {"LineDateNotADate", "LG;G2;1er janvier;x;;3", "", "1er janvier"},
    {"LineDateOutOfTheCalendar", "LG;G2;30/02/2024;x;;3", "", "30/02/2024"},
    {"LineTheBaseRefuses", "LG;G2;;refus;;3",
     "CREATE TRIGGER refus BEFORE INSERT ON LIGNE_GRILLE WHEN NEW.LGR_VAL_E1 = 'refus' BEGIN SELECT RAISE(ABORT, 'ligne refusée'); END",
     "LG;G2;;refus;;3"},
    {"HeaderTheBaseRefuses", "G;G3;Refus;0",
     "CREATE TRIGGER refus BEFORE INSERT ON GRILLE WHEN NEW.GRI_CODE = 'G3' BEGIN SELECT RAISE(ABORT, 'grille refusée'); END",
     "G;G3;Refus;0"},
};
INSTANTIATE_TEST_SUITE_P(Cas, GrilleRefusee, ::testing::ValuesIn(KCasGrilleRefusee), kwetest::NomDuCas());

}   // namespace
