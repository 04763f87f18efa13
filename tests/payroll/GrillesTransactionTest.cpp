// The grid import as one unit of work on each engine of the firm's C_PAIE: the Jet file of the
// commons folder and the commons' schema on the private MariaDB server. A file whose line fails
// (a value that does not read, a row the base refuses, the server's connection lost) leaves the
// grids as they were; a good file writes each of its rows once, its later headers seeing the
// grids it already wrote; a second program killed at named points of its import leaves the grids
// as they were, and the same file imported afterwards gives them whole.
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/routines/U_Paie.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/CommunsPaieServeur.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

enum class TMoteurGrilles { Fichier, MariaDB };

const char* NomMoteur(TMoteurGrilles m) { return m == TMoteurGrilles::Fichier ? "Fichier" : "MariaDB"; }
void PrintTo(TMoteurGrilles m, std::ostream* os) { *os << NomMoteur(m); }

// The grid file of every case: G1 replaces the grid G1 already there (one old line), G2 is new.
// A case puts its own text on one of its lines.
const QStringList KLignesFichier{
    QStringLiteral("G;G1;Nouvelle;0"),       QStringLiteral("LG;G1;01/01/2024;n1;;1"), QStringLiteral("LG;G1;01/07/2024;n2;;2"),
    QStringLiteral("G;G2;Deux;1"),           QStringLiteral("LG;G2;;d1;;3"),           QStringLiteral("LG;G2;;d2;;4"),
    QStringLiteral("LG;G2;;d3;4.5;5.25")};

// The rows of the grid tables, one text each, in a fixed order.
const char* const KRequeteGrilles = "SELECT GRI_CODE, GRI_LIB, GRI_SORTIE_BASE_SAL, GRI_SORTIE_TAUX_SAL FROM GRILLE ORDER BY GRI_CODE";
const char* const KRequeteLignes = "SELECT GRI_CODE, LGR_VAL_E1, LGR_VAL_E2, LGR_VAL_SORTIE FROM LIGNE_GRILLE ORDER BY GRI_CODE, LGR_VAL_E1";

// What the file of KLignesFichier leaves once imported whole.
const QStringList KGrillesImportees{QStringLiteral("G1|Nouvelle|1|0"), QStringLiteral("G2|Deux|0|1")};
const QStringList KLignesImportees{QStringLiteral("G1|ancienne||0"), QStringLiteral("G1|n1||1"),  QStringLiteral("G1|n2||2"),
                                   QStringLiteral("G2|d1||3"),       QStringLiteral("G2|d2||4"), QStringLiteral("G2|d3|4,5|5.25")};

// The firm's folders with C_PAIE on the engine of the case, opened by the payroll module.
class ImportGrilles {
public:
    // Builds the folders (and on the server the commons' schema), with the grid G1 and its old
    // line, and opens the commons. Serveur is required for MariaDB.
    void Ouvrir(TMoteurGrilles Moteur, const std::optional<kwetest::TServeurMariaDB>& Serveur)
    {
        FMoteur = Moteur;
        FBanc = std::make_unique<kwepaie::TBancModulePaie>();
        if (Moteur == TMoteurGrilles::MariaDB) {
            FVerrou = std::make_unique<kwepaie::TVerrouCommunsServeur>(*Serveur);
            ASSERT_TRUE(FVerrou->Prendre());
            FCommuns = std::make_unique<kwebases::TBaseConstruite>(kwepaie::SchemaCommunsAvecPaie(), kwebases::TMoteurBase::MariaDB,
                                                                   FBanc->RepBase(), Serveur);
            kwepaie::LierCommunsServeur(*Serveur, FCommuns->Description(), FBanc->RepBase());
        }
        Executer(QStringLiteral("INSERT INTO GRILLE (GRI_CODE, GRI_LIB) VALUES (\"G1\", \"Ancienne\")"));
        Executer(QStringLiteral("INSERT INTO LIGNE_GRILLE (GRI_CODE, LGR_VAL_E1, LGR_VAL_SORTIE) VALUES (\"G1\", \"ancienne\", 0)"));
        TAttente attente;
        DataModuleBDDPaie()->OuvrirCommun(&attente);
        TKWEDataBase* base = DataModuleBDDPaie()->DatabaseC_PAIE();
        const bool serveur = dynamic_cast<TKWEMoteurMySQL*>(base->Moteur()) != nullptr;
        ASSERT_EQ(serveur, Moteur == TMoteurGrilles::MariaDB) << base->Moteur()->NomMoteur().toStdString();
    }
    void Fermer()
    {
        if (FBanc)
            DataModuleBDDPaie()->FermerCommun();
        FBanc.reset();
        FCommuns.reset();
        FVerrou.reset();
    }

    // A statement on C_PAIE, sent as it is (before the opening: on a connection of its own).
    void Executer(const QString& Sql)
    {
        if (FCommuns)
            FCommuns->Brut(QString(Sql).replace(QLatin1Char('"'), QLatin1Char('\'')));
        else
            FBanc->Executer(FBanc->FichierPaieCommun(), Sql);
    }
    // The base refuses a row: a line whose first entry is "refus", a header of grid G3.
    void Refuser()
    {
        if (FCommuns) {
            FCommuns->Brut(QStringLiteral("CREATE TRIGGER refus_ligne BEFORE INSERT ON LIGNE_GRILLE FOR EACH ROW BEGIN IF "
                                          "NEW.LGR_VAL_E1 = 'refus' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'ligne refusée'; "
                                          "END IF; END"));
            FCommuns->Brut(QStringLiteral("CREATE TRIGGER refus_grille BEFORE INSERT ON GRILLE FOR EACH ROW BEGIN IF NEW.GRI_CODE = "
                                          "'G3' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'grille refusée'; END IF; END"));
            return;
        }
        sqlite3* b = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(FBanc->FichierPaieCommun()).constData(), &b), SQLITE_OK);
        for (const char* sql : {"CREATE TRIGGER refus_ligne BEFORE INSERT ON LIGNE_GRILLE WHEN NEW.LGR_VAL_E1 = 'refus' "
                                "BEGIN SELECT RAISE(ABORT, 'ligne refusée'); END",
                                "CREATE TRIGGER refus_grille BEFORE INSERT ON GRILLE WHEN NEW.GRI_CODE = 'G3' "
                                "BEGIN SELECT RAISE(ABORT, 'grille refusée'); END"}) {
            char* erreur = nullptr;
            const int rc = sqlite3_exec(b, sql, nullptr, nullptr, &erreur);
            const std::string texte = erreur ? erreur : "";
            sqlite3_free(erreur);
            EXPECT_EQ(rc, SQLITE_OK) << texte;
        }
        sqlite3_close(b);
    }

    // Rows read through the module's C_PAIE, values "|"-joined (a flag as 1 or 0, an amount as a
    // number, null as empty).
    static QStringList Lire(const char* Requete)
    {
        QStringList lignes;
        for (auto q = KWEBdd::CreerRequete(DataModuleBDDPaie()->DatabaseC_PAIE(), QString::fromLatin1(Requete)); !q->Eof(); q->Next()) {
            QStringList v;
            for (int i = 0; i < q->FieldCount(); ++i) {
                const TField* f = q->Fields()[i];
                if (f->IsNull())
                    v << QString();
                else if (f->DataType() == ftBoolean || (IsIntegerType(f->DataType()) && f->FieldName().startsWith(QLatin1String("GRI_SORTIE"))))
                    v << (f->AsBoolean() ? QStringLiteral("1") : QStringLiteral("0"));
                else if (f->DataType() == ftFloat || IsCurrencyType(f->DataType()))
                    v << QString::number(f->AsFloat());
                else
                    v << f->AsString();
            }
            lignes << v.join(QLatin1Char('|'));
        }
        return lignes;
    }
    QString Fichier(const QString& Nom, const QStringList& Lignes) const
    {
        const QString chemin = QDir(FBanc->Racine()).filePath(Nom);
        kwetest::WriteFile(chemin, (Lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        return chemin;
    }

    TMoteurGrilles FMoteur = TMoteurGrilles::Fichier;
    std::unique_ptr<kwepaie::TBancModulePaie> FBanc;
    std::unique_ptr<kwepaie::TVerrouCommunsServeur> FVerrou;
    std::unique_ptr<kwebases::TBaseConstruite> FCommuns;
};

// A row of a table of cases run on an engine, named "<engine>_<case>".
template <class TCas> struct TSurMoteur {
    TMoteurGrilles Moteur;
    TCas Cas;
};
template <class TCas> void PrintTo(const TSurMoteur<TCas>& c, std::ostream* os) { *os << NomMoteur(c.Moteur) << '_' << c.Cas.Nom; }
struct NomSurMoteur {
    template <class TInfo> std::string operator()(const TInfo& i) const
    {
        return std::string(NomMoteur(i.param.Moteur)) + "_" + i.param.Cas.Nom;
    }
};
// Every case on each engine (on the file, the cases SurFichier keeps).
template <class TCas, size_t N>
std::vector<TSurMoteur<TCas>> SurChaqueMoteur(const TCas (&Cas)[N], bool (*SurFichier)(const TCas&) = nullptr)
{
    std::vector<TSurMoteur<TCas>> r;
    for (TMoteurGrilles m : {TMoteurGrilles::Fichier, TMoteurGrilles::MariaDB})
        for (const TCas& c : Cas)
            if (m == TMoteurGrilles::MariaDB || !SurFichier || SurFichier(c))
                r.push_back({m, c});
    return r;
}

template <class TParam> class SurMoteur : public ::testing::TestWithParam<TParam>, protected ImportGrilles {
protected:
    void TearDown() override { Fermer(); }
};

// Declares `serveur`: the private server for MariaDB (the test then runs in a process of its own,
// its state being the program's), none for the file.
#define KWE_SERVEUR_GRILLES(moteur, serveur)                                                   \
    std::optional<kwetest::TServeurMariaDB> serveur;                                           \
    if ((moteur) == TMoteurGrilles::MariaDB) {                                                 \
        KWE_EXIGER_MARIADB(serveur##_requis);                                                  \
        KWE_TEST_ISOLE();                                                                      \
        serveur = serveur##_requis;                                                            \
    }

// ---- A line that fails ----

struct CasGrilleEchouee {
    const char* Nom;
    int Ligne;           // the line of KLignesFichier (from 1) the case replaces
    const char* Texte;   // its text
    bool Coupure;        // the server's connection is cut once the line before it is written
    const char* Valeur;  // what the error names besides the file and the line
};

class GrilleEchouee : public SurMoteur<TSurMoteur<CasGrilleEchouee>> {};

TEST_P(GrilleEchouee, LesGrillesRestentCommeAvant)
{
    const TMoteurGrilles moteur = GetParam().Moteur;
    const CasGrilleEchouee& cas = GetParam().Cas;
    KWE_SERVEUR_GRILLES(moteur, serveur);
    ASSERT_NO_FATAL_FAILURE(Ouvrir(moteur, serveur));
    ASSERT_NO_FATAL_FAILURE(Refuser());
    const QStringList grilles = Lire(KRequeteGrilles), lignes = Lire(KRequeteLignes);
    ASSERT_EQ(lignes.size(), 1);

    QStringList texte = KLignesFichier;
    texte[cas.Ligne - 1] = QString::fromUtf8(cas.Texte);
    const QString f = Fichier(QStringLiteral("grilles.txt"), texte);
    int ecrites = 0;
    SurEtapeImporterGrilles() = [&](const char* Etape) {
        if (qstrcmp(Etape, "grille") != 0 && qstrcmp(Etape, "ligne") != 0)
            return;
        // Once the line before the case's is written, the server ends the import's connection.
        if (cas.Coupure && ++ecrites == cas.Ligne - 1) {
            auto id = KWEBdd::CreerRequete(DataModuleBDDPaie()->DatabaseC_PAIE(), QStringLiteral("SELECT CONNECTION_ID()"));
            FCommuns->Brut(QStringLiteral("KILL ") + id->Fields()[0]->AsString());
        }
    };
    QStringList messages;
    try {
        ImporterGrilles(f, messages, false);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Fichier de grilles %1, ligne %2").arg(f).arg(cas.Ligne)))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(cas.Valeur))) << e.Message().toStdString();
    }
    SurEtapeImporterGrilles() = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Lire(KRequeteGrilles), grilles);
    EXPECT_EQ(Lire(KRequeteLignes), lignes);

    // The file put right imports whole.
    ASSERT_TRUE(ImporterGrilles(Fichier(QStringLiteral("corrige.txt"), KLignesFichier), messages, false));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Importation de la grille - G1 Nouvelle"), QStringLiteral("Importation de la grille - G2 Deux")}));
    EXPECT_EQ(Lire(KRequeteGrilles), KGrillesImportees);
    EXPECT_EQ(Lire(KRequeteLignes), KLignesImportees);
}

const CasGrilleEchouee KCasGrilleEchouee[] = {
    // Values that do not read: found before anything is written.
    {"SortieIllisibleEnDerniereLigne", 7, "LG;G2;;x;;x", false, "\"x\""},
    {"DateHorsCalendrierEnTroisiemeLigne", 3, "LG;G1;30/02/2024;x;;3", false, "30/02/2024"},
    // Rows the base refuses, after G1 was replaced and lines of both grids written.
    {"LigneRefuseeEnDerniereLigne", 7, "LG;G2;;refus;;3", false, "LG;G2;;refus;;3"},
    {"LigneRefuseeEnTroisiemeLigne", 3, "LG;G1;;refus;;3", false, "LG;G1;;refus;;3"},
    {"EnteteRefuseeEnQuatriemeLigne", 4, "G;G3;Refus;0", false, "G;G3;Refus;0"},
    // The connection lost after five rows: the next one finds it gone.
    {"ConnexionPerdueEnSixiemeLigne", 6, "LG;G2;;d2;;4", true, "LG;G2;;d2;;4"},
};

// A file has no connection to lose.
bool SansCoupure(const CasGrilleEchouee& c) { return !c.Coupure; }

INSTANTIATE_TEST_SUITE_P(Cas, GrilleEchouee, ::testing::ValuesIn(SurChaqueMoteur(KCasGrilleEchouee, SansCoupure)), NomSurMoteur());

// ---- A good file ----

class GrillesImportees : public SurMoteur<TMoteurGrilles> {};

// Every row of the file once; a grid given twice in the file is replaced by its second header,
// which sees the first one written in the same transaction (its lines stay beside the new ones,
// as the lines of a replaced grid do).
TEST_P(GrillesImportees, ChaqueLigneUneFois)
{
    KWE_SERVEUR_GRILLES(GetParam(), serveur);
    ASSERT_NO_FATAL_FAILURE(Ouvrir(GetParam(), serveur));
    QStringList texte = KLignesFichier;
    texte << QStringLiteral("G;G2;Deux bis;2") << QStringLiteral("LG;G2;;e1;;6");
    int etapes = 0;
    SurEtapeImporterGrilles() = [&](const char*) { ++etapes; };
    QStringList messages;
    ASSERT_TRUE(ImporterGrilles(Fichier(QStringLiteral("grilles.txt"), texte), messages, false));
    SurEtapeImporterGrilles() = nullptr;
    EXPECT_EQ(etapes, 1 + 3 + 6 + 1) << "the transaction, three headers, six lines, the commit";
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Importation de la grille - G1 Nouvelle"), QStringLiteral("Importation de la grille - G2 Deux"),
                                     QStringLiteral("Importation de la grille - G2 Deux bis")}));
    EXPECT_EQ(Lire(KRequeteGrilles), (QStringList{QStringLiteral("G1|Nouvelle|1|0"), QStringLiteral("G2|Deux bis|0|0")}));
    QStringList attendues = KLignesImportees;
    attendues << QStringLiteral("G2|e1||6");
    EXPECT_EQ(Lire(KRequeteLignes), attendues);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, GrillesImportees, ::testing::Values(TMoteurGrilles::Fichier, TMoteurGrilles::MariaDB),
                         [](const ::testing::TestParamInfo<TMoteurGrilles>& i) { return std::string(NomMoteur(i.param)); });

// ---- A second program killed during its import ----

// The second program: the commons of the first one's folder (on the server for MariaDB), an
// import of the file given that kills its own process at the n-th time it reaches the named step.
KWE_PROCESSUS_ENFANT(ImporterGrillesTuee)
{
    try {
        kwepaie::TBancModulePaie banc;
        ParametrageCommun().RepCommun = qEnvironmentVariable("KWE_GRILLES_COMMUN");
        if (qEnvironmentVariable("KWE_GRILLES_MOTEUR") == QLatin1String("MariaDB")) {
            const auto serveur = kwetest::ServeurMariaDB();
            if (!serveur)
                return 3;
            kwepaie::LierCommunsServeur(*serveur, kwepaie::SchemaCommunsAvecPaie(), qEnvironmentVariable("KWE_GRILLES_STRUCTURE"));
        }
        kwetest::RepondeurBoites boites;
        TAttente attente;
        DataModuleBDDPaie()->OuvrirCommun(&attente);
        const QString arret = qEnvironmentVariable("KWE_GRILLES_ARRET");
        const int fois = qEnvironmentVariableIntValue("KWE_GRILLES_FOIS");
        int atteintes = 0;
        SurEtapeImporterGrilles() = [&](const char* Etape) {
            if (arret == QLatin1String(Etape) && ++atteintes == fois)
                ::raise(SIGKILL);
        };
        QStringList messages;
        ImporterGrilles(qEnvironmentVariable("KWE_GRILLES_FICHIER"), messages, false);
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
    return 2;   // the step was never reached
}

struct TArretGrilles {
    const char* Nom;
    const char* Etape;
    int Fois;
};

class GrillesTuees : public SurMoteur<TSurMoteur<TArretGrilles>> {};

TEST_P(GrillesTuees, LesGrillesRestentCommeAvantEtLImportSuivantLesDonneEntieres)
{
    const TSurMoteur<TArretGrilles>& cas = GetParam();
    KWE_SERVEUR_GRILLES(cas.Moteur, serveur);
    ASSERT_NO_FATAL_FAILURE(Ouvrir(cas.Moteur, serveur));
    const QStringList grilles = Lire(KRequeteGrilles), lignes = Lire(KRequeteLignes);
    const QString f = Fichier(QStringLiteral("grilles.txt"), KLignesFichier);

    QProcess fils;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("ImporterGrillesTuee"));
    env.insert(QStringLiteral("KWE_GRILLES_MOTEUR"), QString::fromLatin1(NomMoteur(cas.Moteur)));
    env.insert(QStringLiteral("KWE_GRILLES_COMMUN"), FBanc->RepCommun());
    env.insert(QStringLiteral("KWE_GRILLES_STRUCTURE"), FBanc->RepBase());
    env.insert(QStringLiteral("KWE_GRILLES_FICHIER"), f);
    env.insert(QStringLiteral("KWE_GRILLES_ARRET"), QString::fromLatin1(cas.Cas.Etape));
    env.insert(QStringLiteral("KWE_GRILLES_FOIS"), QString::number(cas.Cas.Fois));
    fils.setProcessEnvironment(env);
    fils.setProcessChannelMode(QProcess::MergedChannels);
    fils.start(QCoreApplication::applicationFilePath(), {});
    if (!fils.waitForFinished(120000))
        fils.kill();
    ASSERT_EQ(fils.exitStatus(), QProcess::CrashExit) << "exit code " << fils.exitCode() << ": " << fils.readAll().toStdString();

    EXPECT_EQ(Lire(KRequeteGrilles), grilles);
    EXPECT_EQ(Lire(KRequeteLignes), lignes);
    // The same file imported by this program gives the grids whole, each line once.
    QStringList messages;
    ASSERT_TRUE(ImporterGrilles(f, messages, false));
    EXPECT_EQ(Lire(KRequeteGrilles), KGrillesImportees);
    EXPECT_EQ(Lire(KRequeteLignes), KLignesImportees);
}

const TArretGrilles KArretsGrilles[] = {
    {"AvantLaPremiereEcriture", "transaction", 1},
    {"ApresLaPremiereGrille", "grille", 1},
    {"AuMilieuDuFichier", "ligne", 3},
    {"AvantLaValidation", "avant_validation", 1},
};

INSTANTIATE_TEST_SUITE_P(Arrets, GrillesTuees, ::testing::ValuesIn(SurChaqueMoteur(KArretsGrilles)), NomSurMoteur());

}   // namespace
