// Every way a Jet base meets its file held by another connection (another workstation) goes through
// the program's wait, told what waits (a write, its commit, a read), and never through the
// engine's own 30-s wait: a prepared command that writes outside a transaction (run with named
// values, in order, or bound one by one), a transaction's commit while a reader still reads, and a
// read outside a transaction (whole, one row at a time, grouped) or a connection's opening while a
// writer holds the file whole. The other connection is a plain SQLite connection of the test, released from inside the
// wait; a wait given up leaves nothing written and no transaction open; without a wait of the
// program, the bound ends the wait in words.
#include "platform/jet/AttenteEcrivainJet.h"
#include "platform/jet/JetBase.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// What the other connection holds: the write lock (a writer in its transaction), the whole file
// (a writer committing, or whose changes went to the file before its commit), or a read lock.
enum class TTenue { Ecriture, Exclusive, Lecture };

struct CasJetAttente {
    const char* Nom;
    TTenue Tenue;
    TAttenteEcrivainJet::TGenre Genre;
    // What meets the held file; the number of rows of T it leaves (1 written, 0 read).
    std::function<void(const std::shared_ptr<TJetBase>&)> Action;
    int Lignes;
};
KWE_CAS_NOMME(CasJetAttente, Nom)

class JetAttenteFichier : public ::testing::TestWithParam<CasJetAttente> {
protected:
    void SetUp() override
    {
        FChemin = QDir(FDossier.path()).filePath(QStringLiteral("D_COMPTA.MDB"));
        TJetBase::Creer(FChemin);
        FBase = TJetBase::Ouvrir(FChemin);
        FBase->Executer(QStringLiteral("CREATE TABLE T (A LONG)"));
        FBase->Executer(QStringLiteral("CREATE TABLE R (B LONG)"));
        FBase->Executer(QStringLiteral("INSERT INTO R (B) VALUES (1)"));
        FBorne = TAttenteEcrivainJet::DefinirBorneMs(60000);
    }
    void TearDown() override
    {
        Liberer();
        TAttenteEcrivainJet::Definir(std::move(FAncienne));
        TAttenteEcrivainJet::DefinirBorneMs(FBorne);
    }
    void Tenir(TTenue Tenue)
    {
        ASSERT_EQ(sqlite3_open(FChemin.toUtf8().constData(), &FAutre), SQLITE_OK);
        const char* sql = Tenue == TTenue::Ecriture    ? "BEGIN IMMEDIATE; UPDATE R SET B = B"
                          : Tenue == TTenue::Exclusive ? "BEGIN EXCLUSIVE"
                                                       : "BEGIN; SELECT COUNT(*) FROM R";
        ASSERT_EQ(sqlite3_exec(FAutre, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void Liberer()
    {
        if (!FAutre)
            return;
        sqlite3_exec(FAutre, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(FAutre);
        FAutre = nullptr;
    }
    int Lignes() const { return FBase->Lire(QStringLiteral("SELECT COUNT(*) FROM T")).Lignes.at(0).at(0).toInt(); }

    QTemporaryDir FDossier;
    QString FChemin;
    std::shared_ptr<TJetBase> FBase;
    sqlite3* FAutre = nullptr;
    TAttenteEcrivainJet::TAttente FAncienne = TAttenteEcrivainJet::Definir({});
    int FBorne = 0;
};

// The program's wait finds the file held, lets the other connection go, and the action goes on.
TEST_P(JetAttenteFichier, PasseParLAttenteDuProgramme)
{
    const CasJetAttente& c = GetParam();
    Tenir(c.Tenue);
    int attentes = 0, essaisTenus = 0;
    std::optional<TAttenteEcrivainJet::TGenre> genre;
    TAttenteEcrivainJet::Definir([&](const QString& Chemin, const std::function<bool()>& Essayer, int, TAttenteEcrivainJet::TGenre G) {
        ++attentes;
        genre = G;
        EXPECT_EQ(Chemin, FChemin);
        if (!Essayer())
            ++essaisTenus;
        Liberer();
        while (!Essayer()) {
        }
    });
    QElapsedTimer t;
    t.start();
    c.Action(FBase);
    EXPECT_LT(t.elapsed(), 20000);   // never the engine's own wait of 30 s
    EXPECT_EQ(attentes, 1);
    EXPECT_EQ(essaisTenus, 1);
    EXPECT_EQ(genre, c.Genre);
    EXPECT_FALSE(FBase->EnTransaction());
    EXPECT_EQ(Lignes(), c.Lignes);
}

// Given up in the program's wait: raised as it is, nothing written, no transaction left open.
TEST_P(JetAttenteFichier, AbandonneeNeLaisseRien)
{
    const CasJetAttente& c = GetParam();
    Tenir(c.Tenue);
    TAttenteEcrivainJet::Definir([](const QString&, const std::function<bool()>& Essayer, int, TAttenteEcrivainJet::TGenre) {
        EXPECT_FALSE(Essayer());
        throw EAttenteAbandonnee(QStringLiteral("Attente abandonnée"));
    });
    try {
        c.Action(FBase);
        ADD_FAILURE() << "aucune exception";
    } catch (const EAttenteAbandonnee& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Attente abandonnée"));
    }
    EXPECT_FALSE(FBase->EnTransaction());
    Liberer();
    EXPECT_EQ(Lignes(), 0);
}

const CasJetAttente CasAttente[] = {
    {"CommandeNommee", TTenue::Ecriture, TAttenteEcrivainJet::tgaEcriture,
     [](const std::shared_ptr<TJetBase>& B) {
         TJetCommande c(B, QStringLiteral("INSERT INTO T (A) VALUES (:A)"));
         EXPECT_EQ(c.Executer({{QStringLiteral("A"), QVariant(7)}}), 1);
     },
     1},
    {"CommandeDansLOrdre", TTenue::Ecriture, TAttenteEcrivainJet::tgaEcriture,
     [](const std::shared_ptr<TJetBase>& B) {
         TJetCommande c(B, QStringLiteral("INSERT INTO T (A) VALUES (:A)"));
         EXPECT_EQ(c.ExecuterDansLOrdre({QVariant(7)}), 1);
     },
     1},
    {"CommandeLiee", TTenue::Ecriture, TAttenteEcrivainJet::tgaEcriture,
     [](const std::shared_ptr<TJetBase>& B) {
         TJetCommande c(B, QStringLiteral("INSERT INTO T (A) VALUES (:A)"));
         EXPECT_EQ(c.ExecuterLie(0, [&] { c.LierEntier(1, 7); }), 1);
     },
     1},
    {"Instruction", TTenue::Ecriture, TAttenteEcrivainJet::tgaEcriture,
     [](const std::shared_ptr<TJetBase>& B) { EXPECT_EQ(B->Executer(QStringLiteral("INSERT INTO T (A) VALUES (7)")), 1); }, 1},
    // The commit of a transaction whose rows are written waits for a reader still reading.
    {"Validation", TTenue::Lecture, TAttenteEcrivainJet::tgaEcriture,
     [](const std::shared_ptr<TJetBase>& B) {
         B->Commencer();
         B->Executer(QStringLiteral("INSERT INTO T (A) VALUES (7)"));
         try {
             B->Valider();
         } catch (...) {
             if (B->EnTransaction())
                 B->Annuler();
             throw;
         }
     },
     1},
    {"Lecture", TTenue::Exclusive, TAttenteEcrivainJet::tgaLecture,
     [](const std::shared_ptr<TJetBase>& B) { EXPECT_EQ(B->Lire(QStringLiteral("SELECT A FROM T")).Lignes.size(), 0u); }, 0},
    {"LectureLigneALigne", TTenue::Exclusive, TAttenteEcrivainJet::tgaLecture,
     [](const std::shared_ptr<TJetBase>& B) {
         TJetLecture l(*B, QStringLiteral("SELECT B FROM R"));
         ASSERT_TRUE(l.Suivante());
         EXPECT_EQ(l.Entier(0), 1);
         EXPECT_FALSE(l.Suivante());
     },
     0},
    {"LectureDeCommande", TTenue::Exclusive, TAttenteEcrivainJet::tgaLecture,
     [](const std::shared_ptr<TJetBase>& B) {
         TJetCommande c(B, QStringLiteral("SELECT B FROM R WHERE B = :B"));
         EXPECT_EQ(c.LireDansLOrdre({QVariant(1)}).Lignes.size(), 1u);
     },
     0},
    // A connection of its own opened on the held file (a run's, bound before it starts).
    {"Ouverture", TTenue::Exclusive, TAttenteEcrivainJet::tgaLecture,
     [](const std::shared_ptr<TJetBase>& B) { EXPECT_NE(TJetBase::OuvrirPrivee(B->Chemin()), nullptr); }, 0},
    {"LectureGroupee", TTenue::Exclusive, TAttenteEcrivainJet::tgaLecture,
     [](const std::shared_ptr<TJetBase>& B) {
         TJetLectureGroupee groupe(*B);
         EXPECT_EQ(B->Lire(QStringLiteral("SELECT B FROM R")).Lignes.size(), 1u);
     },
     0},
};

INSTANTIATE_TEST_SUITE_P(Cas, JetAttenteFichier, ::testing::ValuesIn(CasAttente), kwetest::NomDuCas());

// Without a wait of the program, a write that finds the file held past the bound gives up in
// words, having written nothing.
TEST(JetAttenteFichierBorne, SansAttenteDuProgrammeLaBorneAbandonneEnMots)
{
    QTemporaryDir dossier;
    const QString chemin = QDir(dossier.path()).filePath(QStringLiteral("D_BORNE.MDB"));
    TJetBase::Creer(chemin);
    auto base = TJetBase::Ouvrir(chemin);
    base->Executer(QStringLiteral("CREATE TABLE T (A LONG)"));
    const TAttenteEcrivainJet::TAttente ancienne = TAttenteEcrivainJet::Definir({});
    const int borne = TAttenteEcrivainJet::DefinirBorneMs(300);
    sqlite3* autre = nullptr;
    ASSERT_EQ(sqlite3_open(chemin.toUtf8().constData(), &autre), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(autre, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QElapsedTimer t;
    t.start();
    try {
        TJetCommande c(base, QStringLiteral("INSERT INTO T (A) VALUES (:A)"));
        c.ExecuterDansLOrdre({QVariant(1)});
        ADD_FAILURE() << "aucune exception";
    } catch (const EAttenteAbandonnee& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La base \"D_BORNE.MDB\" est toujours en cours d'écriture par un autre poste ou une "
                                              "synchronisation après 1 seconde : l'enregistrement n'a pas pu commencer, rien n'a "
                                              "été écrit. Réessayez plus tard."));
    }
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_FALSE(base->EnTransaction());
    sqlite3_exec(autre, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(autre);
    EXPECT_EQ(base->Lire(QStringLiteral("SELECT COUNT(*) FROM T")).Lignes.at(0).at(0).toInt(), 0);
    TAttenteEcrivainJet::Definir(ancienne);
    TAttenteEcrivainJet::DefinirBorneMs(borne);
}

}   // namespace
