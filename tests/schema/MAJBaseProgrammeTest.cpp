// The update engine as a program runs it: a failed line logged as it stands after a line naming
// its section, a data section whose column line has no row, an UPDATE over joined tables, and the
// ".UTL" file written through the saving routine (a link at its name, a full disk).
#include "core/U_Executer.h"
#include "platform/rtl/FichierSur.h"
#include "schema/U_MAJBase.h"
#include "schema/U_MAJBase_Outils.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/BancMAJBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kwemaj::TBancMAJBase;

namespace {

const QString KComptaProgramme = QStringLiteral("D_COMPTA.MDB");

// The index of the log line whose text, after its date, is Texte exactly; -1 when none.
qsizetype LigneDuJournal(const QStringList& Journal, const QString& Texte)
{
    for (qsizetype i = 0; i < Journal.size(); ++i) {
        const QString l = Journal.at(i).trimmed();
        if (l.endsWith(QLatin1Char(' ') + Texte) && !l.contains(QLatin1String("[section")))
            return i;
    }
    return -1;
}

TEST(MAJBaseProgramme, AFailedLineIsLoggedAsItStandsAfterALineNamingItsSection)
{
    TBancMAJBase banc;
    banc.CreerBase(KComptaProgramme, 1);
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"), QStringLiteral("D_COMPTA=2\n#2\nEXE=TClasseInexistante\n"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 1);
    const QString texte = QStringLiteral("TraitementCmdExec : Classe non trouvée \"TClasseInexistante\"");
    const QStringList journal = banc.Journal();
    const qsizetype i = LigneDuJournal(journal, texte);
    ASSERT_GT(i, 0) << journal.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(journal.at(i - 1).trimmed().endsWith(QStringLiteral(" Mise à jour (d_compta), section 2 :"))) << journal.at(i - 1).toStdString();
    for (const QString& l : journal)
        EXPECT_FALSE(l.contains(QLatin1String("[section"))) << l.toStdString();
    EXPECT_EQ(moteur.LignesEnEchec(), QStringList{QStringLiteral("[section 2] ") + texte});
    EXPECT_EQ(banc.Lire(KComptaProgramme, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("2")});
}

// The line after a section's header is never read: with a column list there, the row of literals
// is taken for the column line, no row follows, and nothing is loaded; the run goes on.
TEST(MAJBaseProgramme, ADataSectionWhoseColumnLineHasNoRowLoadsNothingAndTheRunGoesOn)
{
    TBancMAJBase banc;
    banc.CreerBase(KComptaProgramme, 295,
                   {QStringLiteral("CREATE TABLE PAYS (PAY_CODE TEXT(3), PAY_LIB TEXT(50))"), QStringLiteral("CREATE TABLE T (N INTEGER)")});
    banc.Ecrire(QStringLiteral("donnees.ver"), QStringLiteral("@PAYS\nPAY_CODE;PAY_LIB\n'FR';'France'\n"));
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"), QStringLiteral("D_COMPTA=297\n#296\nMAJ=PAYS\n#297\nSQL=INSERT INTO T (N) VALUES (297)\n"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 295);
    EXPECT_TRUE(banc.Boites.isEmpty()) << banc.Boites.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(moteur.LignesEnEchec().isEmpty()) << moteur.LignesEnEchec().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(banc.Lire(KComptaProgramme, QStringLiteral("SELECT PAY_CODE FROM PAYS")).isEmpty());
    EXPECT_EQ(banc.Lire(KComptaProgramme, QStringLiteral("SELECT N FROM T")), QStringList{QStringLiteral("297")});
    EXPECT_EQ(banc.Lire(KComptaProgramme, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("297")});
}

// A script line updating joined tables changes the table its SET names; one that names two tables
// is a failed line, never a statement that silently changes nothing.
TEST(MAJBaseProgramme, AnUpdateOverJoinedTablesChangesTheTableItsSetNamesOrIsAFailedLine)
{
    TBancMAJBase banc;
    banc.CreerBase(KComptaProgramme, 1,
                   {QStringLiteral("CREATE TABLE T1 (K INTEGER, V TEXT(10))"), QStringLiteral("CREATE TABLE T2 (K INTEGER, V TEXT(10))"),
                    QStringLiteral("INSERT INTO T1 VALUES (1, 'un')"), QStringLiteral("INSERT INTO T2 VALUES (1, 'avant')"),
                    QStringLiteral("INSERT INTO T2 VALUES (2, 'seul')")});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"), QStringLiteral("D_COMPTA=2\n#2\n"
                                                                  "SQL=UPDATE T1 INNER JOIN T2 ON T1.K = T2.K SET T2.V = 'apres'\n"
                                                                  "SQL=UPDATE T1 INNER JOIN T2 ON T1.K = T2.K SET T1.V = 'a', T2.V = 'b'\n"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 1);
    EXPECT_EQ(banc.Lire(KComptaProgramme, QStringLiteral("SELECT K, V FROM T2 ORDER BY K")),
              (QStringList{QStringLiteral("1|apres"), QStringLiteral("2|seul")}));
    EXPECT_EQ(banc.Lire(KComptaProgramme, QStringLiteral("SELECT K, V FROM T1")), QStringList{QStringLiteral("1|un")});
    ASSERT_EQ(moteur.LignesEnEchec().size(), 1) << moteur.LignesEnEchec().join(QLatin1Char('\n')).toStdString();
    // The line as the engine read it (blanks around "=" removed).
    EXPECT_TRUE(moteur.LignesEnEchec().constFirst().endsWith(QStringLiteral(" -> UPDATE T1 INNER JOIN T2 ON T1.K=T2.K SET T1.V='a', T2.V='b'")))
        << moteur.LignesEnEchec().constFirst().toStdString();
    EXPECT_EQ(banc.Lire(KComptaProgramme, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("2")});
}

// ---- The ".UTL" file ----

TEST(MAJBaseProgramme, ALinkAtTheUtlNameIsNeverWrittenThrough)
{
    TBancMAJBase banc;
    banc.CreerBase(KComptaProgramme, 1, {QStringLiteral("CREATE TABLE T (N INTEGER)")});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"), QStringLiteral("D_COMPTA=2\n#2\nSQL=INSERT INTO T (N) VALUES (2)\n"));
    QTemporaryDir ailleurs;
    const QString victime = ailleurs.filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, QByteArray("ne pas toucher\n"));
    ASSERT_TRUE(QFile::link(victime, banc.Chemin(QStringLiteral("D_COMPTA.UTL"))));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 1);
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("ne pas toucher\n"));
    EXPECT_TRUE(banc.JournalContient(QStringLiteral("D_COMPTA.UTL\" n'a pas pu être écrit. Le nom désigne un lien, qui n'est pas suivi.")))
        << banc.Journal().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(banc.Lire(KComptaProgramme, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("2")});
}

// A step of the test that reads the ".UTL" file while the run holds the lock, then frees the disk.
class TEtapeLitUTLMAJ : public TExecuter {
public:
    void Executer() override
    {
        int erreur = 0;
        Lu = TFichierSur::Lire(QFileInfo(Param()).dir().filePath(QStringLiteral("D_COMPTA.UTL")), Contenu, erreur);
        if (Disque)
            Disque->Vider();
    }
    static inline bool Lu = false;
    static inline QByteArray Contenu;
    static inline kwetest::TDisquePlein* Disque = nullptr;
};

TEST(MAJBaseProgramme, OnAFullDiskTheUtlFileKeepsWhatItHeldAndTheFailureIsLogged)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    TBancMAJBase banc;
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"), QStringLiteral("D_COMPTA=2\n#2\nEXE=TEtapeLitUTLMAJ\n"));
    {
        auto db = TDAODBEngine::CreateDatabase(disque.Fichier(KComptaProgramme));
        db->Execute(QStringLiteral("CREATE TABLE VERSION (VER_NUM INTEGER)"));
        db->Execute(QStringLiteral("INSERT INTO VERSION (VER_NUM) VALUES (1)"));
    }
    kwetest::WriteFile(disque.Fichier(QStringLiteral("D_COMPTA.UTL")), QByteArray("ANCIEN\r\n"));
    TExecuter::RegisterClass<TEtapeLitUTLMAJ>(QStringLiteral("TEtapeLitUTLMAJ"));
    TEtapeLitUTLMAJ::Lu = false;
    TEtapeLitUTLMAJ::Contenu.clear();
    TEtapeLitUTLMAJ::Disque = &disque;
    disque.Remplir();
    TMiseAJourBase moteur;
    moteur.SetBase(QStringLiteral("D_COMPTA"));
    moteur.SetDonnees(banc.Chemin(QStringLiteral("donnees.ver")));
    moteur.SetCurrVer(1);
    moteur.SetRepBase(disque.Chemin());
    {
        kwetest::RepondeurBoites repondeur;
        moteur.Executer();
        EXPECT_TRUE(repondeur.Messages.isEmpty()) << repondeur.Messages.join(QLatin1Char('\n')).toStdString();
    }
    TExecuter::UnRegisterClass(QStringLiteral("TEtapeLitUTLMAJ"));
    TEtapeLitUTLMAJ::Disque = nullptr;
    // What the file held stays, byte for byte, while the run lasts; nothing empty stands for it.
    EXPECT_TRUE(TEtapeLitUTLMAJ::Lu);
    EXPECT_EQ(TEtapeLitUTLMAJ::Contenu, QByteArray("ANCIEN\r\n"));
    EXPECT_TRUE(banc.JournalContient(QStringLiteral("D_COMPTA.UTL\" n'a pas pu être écrit. Le disque est plein.")))
        << banc.Journal().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(TJetBase::Ouvrir(disque.Fichier(KComptaProgramme))->Lire(QStringLiteral("SELECT VER_NUM FROM VERSION")).Lignes.at(0).at(0).toInt(), 2);
    EXPECT_FALSE(QFileInfo::exists(disque.Fichier(QStringLiteral("D_COMPTA.UTL"))));
}

}   // namespace
