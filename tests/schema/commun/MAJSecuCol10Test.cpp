// The widening of the collaborator and profile codes of the common base: the rebuilt columns,
// indexes and relations, the reset marker, the administrator's code and password, a second run
// that changes nothing, and a failure that puts this run's backup back and stops the update.
#include "schema/commun/U_MAJEtapesCommun.h"
#include "schema/commun/U_MAJSecuCol10.h"
#include "tests/schema/BancMAJBase.h"
#include "tests/schema/commun/BasesMAJCommun.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Runs the step that widens the collaborator and profile codes to 10 characters on a common base
// built in the bench's folder, either directly or through the update engine reading a version
// script. Each test builds its base first, with or without relations, runs the step, then checks
// columns, rows, journal or files. EtatBaseMAJCommun gives the state of a base as a list of texts;
// comparing it before and after a run shows that nothing changed, or that a restored base equals
// the one before the failure.
QString CommunSecuCol10(kwemaj::TBancMAJBase& Banc, kwebases::TDescriptionBase Description = kwemajcommun::DescriptionCommunAvantMAJ(),
                        bool AvecRelations = true)
{
    const QString fichier = kwemajcommun::ConstruireBaseMAJCommun(Description, Banc.Rep());
    if (AvecRelations)
        kwemajcommun::AjouterRelationsCommunAvantMAJ(fichier);
    return fichier;
}

// Stands in for the engine: the step must have both its path and its opened base before Executer.
// Nothing is caught here, so a failure reaches the caller's ASSERT_NO_THROW.
void ExecuterSecuCol10(const QString& Fichier)
{
    TMajSecuCol10 etape;
    etape.SetParam(Fichier);
    etape.SetDB(TDAODBEngine::OpenDatabase(Fichier));
    etape.Executer();
}

TEST(MAJSecuCol10, RebuildsTheCodeColumnsWithTheirIndexesAndRelationsAndAgainChangesNothing)
{
    kwemaj::TBancMAJBase banc;
    const QString base = CommunSecuCol10(banc);
    ASSERT_NO_THROW(ExecuterSecuCol10(base));

    EXPECT_EQ(kwemajcommun::IndexMAJCommun(base, QStringLiteral("COLLABORATEUR")),
              (QStringList{QStringLiteral("COL_CODE(COL_CODE)"), QStringLiteral("PrimaryKey(COL_CODE) P")}));
    EXPECT_EQ(kwemajcommun::IndexMAJCommun(base, QStringLiteral("DOSSIER_COLLABORATEUR_SECURITE")),
              (QStringList{QStringLiteral("CAB_CODE(CAB_CODE)"), QStringLiteral("COL_CAB_DOS(COL_CODE,CAB_CODE,DOS_CODE)"),
                           QStringLiteral("COL_CODE(COL_CODE)"), QStringLiteral("SECU_CODE(SECU_CODE)")}))
        << "CAB_CODE is not the step's: it stays as it was";
    EXPECT_EQ(kwemajcommun::IndexMAJCommun(base, QStringLiteral("SECURITE")), QStringList{QStringLiteral("PrimaryKey(SECU_CODE) P")});
    EXPECT_EQ(kwemajcommun::IndexMAJCommun(base, QStringLiteral("SECURITE_FONCTION")),
              (QStringList{QStringLiteral("PrimaryKey(SECU_CODE,FONC_CODE) P"), QStringLiteral("SECU_CODE(SECU_CODE)")}));

    const std::vector<std::pair<const char*, const char*>> colonnes = {{"COLLABORATEUR", "COL_CODE"},
                                                                       {"DOSSIER_COLLABORATEUR_SECURITE", "COL_CODE"},
                                                                       {"DOSSIER_COLLABORATEUR_SECURITE", "SECU_CODE"},
                                                                       {"SECURITE", "SECU_CODE"},
                                                                       {"SECURITE_FONCTION", "SECU_CODE"}};
    // Each code column must exist twice afterwards: the original name at 10 characters and a "_4"
    // twin that keeps the former code at 4.
    for (const auto& [table, champ] : colonnes) {
        EXPECT_EQ(kwemajcommun::TailleChampMAJCommun(base, QLatin1String(table), QLatin1String(champ)), 10) << table << "." << champ;
        EXPECT_EQ(kwemajcommun::TailleChampMAJCommun(base, QLatin1String(table), QLatin1String(champ) + QStringLiteral("_4")), 4) << table;
    }
    QStringList relations;
    // Each relation becomes one text, "name table.field>foreign table.field attributes". A
    // trailing " +" marks a relation that does not have exactly one field, so a lost or extra
    // field makes the comparison fail.
    for (const TDAORelation& r : TDAODBEngine::OpenDatabase(base)->Relations())
        relations << QStringLiteral("%1 %2.%3>%4.%5 %6")
                         .arg(r.Name, r.Table, r.Fields.value(0).first, r.ForeignTable, r.Fields.value(0).second)
                         .arg(r.Attributes) +
                         (r.Fields.size() == 1 ? QString() : QStringLiteral(" +"));
    // Sorted because the order in which the relations were created again is not part of the check.
    relations.sort();
    EXPECT_EQ(relations,
              (QStringList{QStringLiteral("CABINETDOSSIER CABINET.CAB_CODE>DOSSIER.CAB_CODE 4352"),
                           QStringLiteral("COLLABORATEURDOSSIER_COLLABORATEUR_SECURITE COLLABORATEUR.COL_CODE>DOSSIER_COLLABORATEUR_SECURITE.COL_CODE 4352"),
                           QStringLiteral("SECURITEDOSSIER_COLLABORATEUR_SECURITE SECURITE.SECU_CODE>DOSSIER_COLLABORATEUR_SECURITE.SECU_CODE 4352"),
                           QStringLiteral("SECURITESECURITE_FONCTION SECURITE.SECU_CODE>SECURITE_FONCTION.SECU_CODE 4352")}));

    // The last value tells an empty text from a null, which the bench reads as "NULL": both ADMIN
    // and MLEG must end with an empty password, while JDUP keeps its own.
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT COL_CODE, COL_CODE_4, COL_MDP FROM COLLABORATEUR ORDER BY COL_CODE_4")),
              (QStringList{QStringLiteral("ADMIN|ADMI|"), QStringLiteral("JDUP|JDUP|Jean"), QStringLiteral("MLEG|MLEG|")}))
        << "the only ADMI becomes ADMIN, its null password an empty text";
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"),
                        QStringLiteral("SELECT COL_CODE, SECU_CODE, SECU_CODE_4 FROM DOSSIER_COLLABORATEUR_SECURITE ORDER BY COL_CODE")),
              (QStringList{QStringLiteral("JDUP|COMP|COMP"), QStringLiteral("MLEG|PAIE|PAIE")}));
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT SECU_CODE FROM SECURITE_FONCTION ORDER BY SECU_CODE")),
              (QStringList{QStringLiteral("COMP"), QStringLiteral("PAIE")}));
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT SOMME FROM CONTROLESECU")), QStringList{QStringLiteral("123456789")});
    EXPECT_FALSE(QFile::exists(banc.Chemin(QStringLiteral("C_COMMUN.savscript")))) << "a successful run removes its backup";
    EXPECT_TRUE(banc.JournalContient(QStringLiteral("\"ADMIN\" n'a pas de mot de passe"))) << "an administrator without password is named";

    // The state is taken after the first run, so the second one is compared with an already
    // widened base and not with the original.
    const QStringList apresUn = kwemajcommun::EtatBaseMAJCommun(base);
    ASSERT_NO_THROW(ExecuterSecuCol10(base));
    EXPECT_EQ(kwemajcommun::EtatBaseMAJCommun(base), apresUn);
}

// The first run has already turned ADMI into ADMIN. Renaming the newly added ADMI would give two
// rows the same primary key, so it has to keep its code.
TEST(MAJSecuCol10, AdmiKeepsItsCodeBesideAnAdminAndAPasswordIsNeverLogged)
{
    kwemaj::TBancMAJBase banc;
    const QString base = CommunSecuCol10(banc);
    ASSERT_NO_THROW(ExecuterSecuCol10(base));
    // A second ADMI beside the ADMIN of the first run; ADMIN has a password now.
    {
        // The enclosing block releases this connection before the step opens the base again.
        auto db = TDAODBEngine::OpenDatabase(base);
        db->Execute(QStringLiteral("INSERT INTO COLLABORATEUR (CAB_CODE, COL_CODE, COL_CODE_4) VALUES ('01', 'ADMI', 'ADMI')"));
        db->Execute(QStringLiteral("UPDATE COLLABORATEUR SET COL_MDP = '#CACHE' WHERE COL_CODE = 'ADMIN'"));
    }
    ASSERT_NO_THROW(ExecuterSecuCol10(base));
    // Filtering on COL_CODE_4 finds both rows, since ADMIN kept ADMI as its former code and the
    // added row was given the same one.
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT COL_CODE, COL_MDP FROM COLLABORATEUR WHERE COL_CODE_4 = 'ADMI' ORDER BY COL_CODE")),
              (QStringList{QStringLiteral("ADMI|NULL"), QStringLiteral("ADMIN|#CACHE")}));
    EXPECT_FALSE(banc.JournalContient(QStringLiteral("#CACHE")));
}

TEST(MAJSecuCol10, RunFromAScriptTheUpdateGoesOnOnTheWidenedBase)
{
    kwemaj::TBancMAJBase banc;
    CommunSecuCol10(banc);
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    // The EXE line runs the step by its class name and the SQL line runs after it in the same
    // section. The row 'ensuite' therefore proves that the script can still write to the base once
    // the step has replaced its columns.
    banc.Ecrire(QStringLiteral("DB_C_COMMUN.ver"),
                QStringLiteral("C_COMMUN=2\n#2\nEXE=TMajSecuCol10\nSQL=INSERT INTO CONTROLESECU (SOMME) VALUES ('ensuite')\n"));
    DeclarerEtapesMAJCommun();
    {
        // The engine lives only in this block and is destroyed before the base is read back.
        TMiseAJourBase moteur;
        banc.Executer(moteur, QStringLiteral("C_COMMUN"), 1);
        EXPECT_TRUE(moteur.LignesEnEchec().isEmpty()) << moteur.LignesEnEchec().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(banc.Boites.isEmpty());
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT SOMME FROM CONTROLESECU ORDER BY SOMME")),
              (QStringList{QStringLiteral("123456789"), QStringLiteral("ensuite")}));
    EXPECT_EQ(kwemajcommun::TailleChampMAJCommun(banc.Chemin(QStringLiteral("C_COMMUN.MDB")), QStringLiteral("COLLABORATEUR"), QStringLiteral("COL_CODE")), 10);
}

TEST(MAJSecuCol10, DuplicateCodesPutThisRunsBackupBackKeepItAndStopTheUpdate)
{
    kwemaj::TBancMAJBase banc;
    kwebases::TDescriptionBase d = kwemajcommun::DescriptionCommunAvantMAJ();
    // Without its key, SECURITE accepts a second COMP row. The step then fails when it creates the
    // primary key on SECU_CODE, after its backup has been made.
    for (kwebases::TTableBase& t : d.Tables)
        if (t.Nom == QLatin1String("SECURITE"))
            t.Cle.clear();
    d.Lignes.push_back(kwemajcommun::LigneMAJCommun(QStringLiteral("SECURITE"), {{QStringLiteral("SECU_CODE"), QStringLiteral("COMP")},
                                                                                {QStringLiteral("SECU_LIB"), QStringLiteral("double")}}));
    // Relations are left out because SECURITE no longer has the unique key that an enforced
    // relation must point to.
    const QString base = CommunSecuCol10(banc, d, false);
    const QStringList avant = kwemajcommun::EtatBaseMAJCommun(base);
    // A backup left by an earlier run is not the one put back: it is kept under a dated name.
    kwetest::WriteFile(banc.Chemin(QStringLiteral("C_COMMUN.savscript")), QByteArray("ancienne sauvegarde"));
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    // The SQL line after the step is a trap: had the script gone on, VERSION would hold a row 99.
    // Finding only 1 shows that neither this line nor the section's new version number was
    // written.
    banc.Ecrire(QStringLiteral("DB_C_COMMUN.ver"), QStringLiteral("C_COMMUN=2\n#2\nEXE=TMajSecuCol10\nSQL=INSERT INTO VERSION (VER_NUM) VALUES (99)\n"));
    DeclarerEtapesMAJCommun();
    {
        TMiseAJourBase moteur;
        banc.Executer(moteur, QStringLiteral("C_COMMUN"), 1);
    }
    ASSERT_EQ(banc.Boites.size(), 1);
    EXPECT_TRUE(banc.Boites[0].startsWith(
        QStringLiteral("TMajSecuCol10: Erreur lors de la mise à jour des champs collaborateur et sécurité. \r\n")))
        << banc.Boites[0].toStdString();
    EXPECT_TRUE(banc.Boites[0].section(QStringLiteral("\r\n"), 1).contains(QStringLiteral("SECURITE")))
        << "the refusal of the profiles' primary key follows";
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("1")})
        << "the update stopped before the section's end";
    EXPECT_EQ(kwemajcommun::EtatBaseMAJCommun(base), avant) << "the base is this run's backup again";
    ASSERT_TRUE(QFile::exists(banc.Chemin(QStringLiteral("C_COMMUN.savscript")))) << "the backup stays";
    EXPECT_EQ(kwemajcommun::EtatBaseMAJCommun(banc.Chemin(QStringLiteral("C_COMMUN.savscript"))), avant);
    // The pattern requires a dot and a suffix after "savscript", so this run's own backup is not
    // listed and only the renamed earlier one counts.
    const QStringList datees = QDir(banc.Rep()).entryList({QStringLiteral("C_COMMUN.savscript.*")}, QDir::Files);
    ASSERT_EQ(datees.size(), 1);
    EXPECT_EQ(kwetest::ReadFile(banc.Rep() + QLatin1Char('/') + datees[0]), QByteArray("ancienne sauvegarde"));
}

}   // namespace
