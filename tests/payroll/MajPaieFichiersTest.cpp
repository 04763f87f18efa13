// The update-file converter on the reference base: export of MAJ_PAIE into "SeqRub.mjp", import of
// a file into MAJ_PAIE, conversion of a legacy file; the reports shown in the error-list window.
#include "clientservice/ged/F_IntErreurs.h"
#include "data/noyau/U_KWEBdd.h"
#include "forms/F_Attente.h"
#include "payroll/maj/U_MajPaie.h"
#include "platform/rtl/CodePage.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/payroll/FermeurRapportsMaj.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using kwebases::TLigneBase;

// Builds one MAJ_PAIE row. The texts are decoded as Latin-1, which suits the plain ASCII values
// passed here; an accented literal from a UTF-8 source would come out garbled.
TLigneBase LigneMaj(int Version, int Ordre, const char* Domaine, const char* Commande, const char* Cle, const char* Options,
                    const char* Valeur)
{
    return {QStringLiteral("MAJ_PAIE"),
            {{QStringLiteral("MAJ_VERSION"), Version},
             {QStringLiteral("MAJ_ORDRE"), Ordre},
             {QStringLiteral("MAJ_DOMAINE"), QString::fromLatin1(Domaine)},
             {QStringLiteral("MAJ_COMMANDE"), QString::fromLatin1(Commande)},
             {QStringLiteral("MAJ_CLE"), QString::fromLatin1(Cle)},
             {QStringLiteral("MAJ_OPTIONS"), QString::fromLatin1(Options)},
             {QStringLiteral("MAJ_VALEUR"), QString::fromLatin1(Valeur)},
             {QStringLiteral("MAJ_LIB"), QStringLiteral("Maj")}}};
}

// Base of the converter's tests. Ouvrir fills MAJ_PAIE in the reference base and opens the
// commons, then a TImportationSeqRub works between that table and SeqRub.mjp at the bench's root.
// LignesMaj reads the table and Fichier gives the path of the file.
class FichiersMajPaie : public ::testing::Test {
protected:
    void Ouvrir(std::vector<TLigneBase> Lignes)
    {
        kwebases::TDescriptionBase reference = kwepaie::DescriptionPaieReference();
        reference.Lignes = std::move(Lignes);
        FBanc = std::make_unique<kwepaie::TBancModulePaie>(kwepaie::DescriptionCommunModulePaie(), kwepaie::DescriptionPaieCommun(),
                                                           reference);
        DataModuleBDDPaie()->OuvrirCommun(&FAttente);
    }
    QString Fichier() const { return FBanc->Racine() + QStringLiteral("/SeqRub.mjp"); }
    QStringList LignesMaj()
    {
        // Through the module's own connection, which holds the base while the commons are open.
        QStringList lignes;
        // Sorted by MAJ_CODE, so the rows come in the order they were numbered and an import can
        // be compared with its file line by line. MAJ_ORDRE is left out of the columns.
        for (auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_PAIEZX"),
                                           QStringLiteral("SELECT MAJ_VERSION, MAJ_DOMAINE, MAJ_COMMANDE, MAJ_CLE, MAJ_OPTIONS, "
                                                          "MAJ_VALEUR, MAJ_LIB FROM MAJ_PAIE ORDER BY MAJ_CODE"));
             !q->Eof(); q->Next()) {
            QStringList valeurs;
            for (int i = 0; i < q->FieldCount(); ++i)
                valeurs << q->Fields()[i]->AsString();
            lignes << valeurs.join(u'|');
        }
        return lignes;
    }
    // Closes the bench while FAttente, whose address OuvrirCommun received, is still alive.
    void TearDown() override { FBanc.reset(); }

    TAttente FAttente;
    std::unique_ptr<kwepaie::TBancModulePaie> FBanc;
};

// Export takes the rows above the given version, sorts them by version and order, and drops those
// whose domain, command or options the update would not use.
TEST_F(FichiersMajPaie, LExportNeGardeQueLesLignesReprisesDansLeurOrdre)
{
    // With version 3, the row of version 2 is too old. Also dropped are RUB with AMOD, PLP with an
    // option that is not an integer (XYZ or empty), LOD with AMOD, SRU with AJOU and the unknown
    // domain ZZZ. The rows are given out of order: PLP at 4/1 must come out before RUB at 4/2.
    Ouvrir({LigneMaj(2, 1, "RUB", "AJOU", "100", "1", "ancienne!"),
            LigneMaj(5, 0, "RUB", "AMOD", "100", "0", "jamais!"),
            LigneMaj(4, 2, "RUB", "AJOU", "100", "1", "note!1"),
            LigneMaj(4, 1, "PLP", "AJOU", "*", "0000", "1234!Salaire"),
            LigneMaj(4, 1, "PLP", "AJOU", "*", "XYZ", "1234!Salaire"),
            LigneMaj(4, 3, "PLP", "AJOU", "*", "", "1234!Salaire"),
            LigneMaj(5, 1, "LOD", "AMOD", "", "", "#URSSAF!100!"),
            LigneMaj(5, 1, "SRU", "AJOU", "100", "", ""),
            LigneMaj(5, 2, "SRU", "ASUP", "100", "", ""),
            LigneMaj(5, 3, "FIC", "", "", "", "grille.gri"),
            LigneMaj(5, 4, "ZZZ", "AJOU", "1", "", "")});
    TImportationSeqRub i;
    // A path set beforehand does not matter: the export puts its own in place, as FichierMJP shows
    // afterwards.
    i.SetFichierMJP(QStringLiteral("/ailleurs/autre.mjp"));
    ASSERT_TRUE(i.ExporterFichierMJP(3));
    EXPECT_EQ(i.VersionMAJ(), 3);
    EXPECT_EQ(i.FichierMJP(), FBanc->Racine() + QStringLiteral("\\SeqRub.mjp"));
    // Progress counts the rows read, not those written: ten of the eleven rows are above version
    // 3, although four reach the file.
    EXPECT_EQ(i.Attente()->Position(), 10);
    // The fields of a line are domain, command, key, options, value, label and version. Empty
    // fields keep their semicolons, as in the FIC line, so that the positions hold for the reader.
    EXPECT_EQ(kwetest::ReadFile(Fichier()), QByteArray("PLP;AJOU;*;0000;1234!Salaire;Maj;4\r\n"
                                                        "RUB;AJOU;100;1;note!1;Maj;4\r\n"
                                                        "SRU;ASUP;100;;;Maj;5\r\n"
                                                        "FIC;;;;grille.gri;Maj;5\r\n"));
}

TEST_F(FichiersMajPaie, SansLigneAuDessusDeLaVersionLeFichierResteIntact)
{
    // The row has exactly version 3, and the limit is strict, so there is nothing to export. The
    // method returns false before it touches the file, and the old content stays.
    Ouvrir({LigneMaj(3, 1, "RUB", "AJOU", "100", "1", "note!1")});
    kwetest::WriteFile(Fichier(), "ancien\r\n");
    TImportationSeqRub i;
    EXPECT_FALSE(i.ExporterFichierMJP(3));
    EXPECT_EQ(kwetest::ReadFile(Fichier()), QByteArray("ancien\r\n"));
}

// A forced version replaces the one in each line, and texts with quotes or parentheses are stored
// as they are.
TEST_F(FichiersMajPaie, LImportForceLaVersionEtGardeLesTextesTelsQuels)
{
    Ouvrir({});
    // Versions 12 and 2 in the file must both become 5. The RUB line with AMOD is read but not
    // kept, and the LIB line stops after its key, so its missing fields are stored empty.
    kwetest::WriteFile(Fichier(), StringToAnsi(QStringLiteral("RUB;AJOU;100;1;\" OR 1=1;Libellé;12\r\n"
                                                              "RUB;AMOD;100;1;non;Lib;12\r\n"
                                                              "LIB;AJOU;100\r\n"
                                                              "SRU;ASUP;1) OR (1=1;;;Lib;2\r\n"
                                                              "CAI;AJOU;100;#URSSAF!100;x;Lib;2\r\n")));
    kwepaie::FermeurRapportsMaj rapports;
    TImportationSeqRub i;
    i.SetFichierMJP(Fichier());
    i.SetVersionMAJ(5);
    i.ImporterFichierMJP();
    EXPECT_EQ(LignesMaj(), (QStringList{"5|RUB|AJOU|100|1|\" OR 1=1|Libellé", "5|LIB|AJOU|100|||", "5|SRU|ASUP|1) OR (1=1|||Lib",
                                        "5|CAI|AJOU|100|#URSSAF!100|x|Lib"}));
    ASSERT_EQ(rapports.Legendes, QStringList{QStringLiteral("Rapport d'importation du fichier SeqRub.mjp.")});
    const QStringList& l = rapports.Lignes.at(0);
    // Fatal on purpose, like the check on the captions: the indexes used below are valid only if
    // the report has its full length.
    ASSERT_EQ(l.size(), 20);
    EXPECT_EQ(l[0], QStringLiteral("Détail des éléments qui ont été importés à partir du fichier SeqRub.mjp :"));
    // Two rubric lines were read and one was kept, the one with AJOU.
    EXPECT_EQ(l[1], QStringLiteral("  - Rubriques: 2 éléments dont 1 ont été repris."));
    EXPECT_EQ(l[4], QStringLiteral("  - Libellés: 1 éléments dont 1 ont été repris."));
    EXPECT_EQ(l[8], QStringLiteral("  - TOTAL des enregistrements : 3"));
    EXPECT_EQ(l[9], QStringLiteral("  - TOTAL des enregistrements qui seront repris : 3"));
    EXPECT_EQ(l[11], QStringLiteral("Total des éléments de la version 5 contenus dans la table MAJ_PAIE :"));
    EXPECT_EQ(l[12], QStringLiteral("  - Rubriques : 1 éléments."));
    EXPECT_EQ(l[15], QStringLiteral("  - Libellés: 1 éléments."));
    EXPECT_EQ(l[18], QStringLiteral("  - TOTAL : 2 éléments."));
}

// Without SetVersionMAJ the version comes from each line, so it has to be an integer.
TEST_F(FichiersMajPaie, SansVersionForceeChaqueLigneGardeLaSienneEtUneVersionIllisibleArrete)
{
    Ouvrir({});
    // The bad version "huit" comes third, after two good lines, so an empty table shows that those
    // two were undone as well.
    kwetest::WriteFile(Fichier(), "RUB;AJOU;100;1;a;Lib;7\r\nLIB;AJOU;100;;b;Lib;8\r\nLIB;AJOU;200;;c;Lib;huit\r\nLIB;AJOU;300;;d;Lib;9\r\n");
    kwetest::RepondeurBoites boites;
    kwepaie::FermeurRapportsMaj rapports;
    TImportationSeqRub i;
    i.SetFichierMJP(Fichier());
    EXPECT_ANY_THROW(i.ImporterFichierMJP());
    EXPECT_TRUE(LignesMaj().isEmpty()) << "a file is imported whole or not at all";
    EXPECT_FALSE(boites.Messages.isEmpty()) << "the error is shown";
    // The same file corrected: each line keeps its version.
    kwetest::WriteFile(Fichier(), "RUB;AJOU;100;1;a;Lib;7\r\nLIB;AJOU;100;;b;Lib;8\r\n");
    // The same object is used again after its failure: it keeps its path and reads the corrected
    // file from the start.
    i.ImporterFichierMJP();
    EXPECT_EQ(LignesMaj(), (QStringList{"7|RUB|AJOU|100|1|a|Lib", "8|LIB|AJOU|100||b|Lib"}));
}

// Erasing the version present goes with the lines: a file that fails (a version "x5", which is no
// integer) leaves the version as it was. Without a forced version the question is about version 0.
TEST_F(FichiersMajPaie, UnImportQuiEchoueApresLEffacementGardeLaVersion)
{
    // The row present has version 0, the one the question is about when no version is forced.
    Ouvrir({LigneMaj(0, 1, "RUB", "AJOU", "900", "1", "ancienne")});
    kwetest::WriteFile(Fichier(), "LIB;AJOU;100;;b;Lib;5\r\nLIB;AJOU;200;;c;Lib;x5\r\n");
    kwepaie::FermeurRapportsMaj rapports;
    // Answering "Oui" starts the erasure, so the failure comes after the old row has been deleted.
    kwetest::RepondeurBoites boites(QStringLiteral("Oui"));
    TImportationSeqRub i;
    i.SetFichierMJP(Fichier());
    EXPECT_ANY_THROW(i.ImporterFichierMJP());
    ASSERT_FALSE(boites.Messages.isEmpty());
    EXPECT_TRUE(boites.Messages[0].contains(QStringLiteral("Des données ont été trouvées pour cette version.")));
    // The old row is back, because the erasure and the insertions share one transaction.
    EXPECT_EQ(LignesMaj(), QStringList{"0|RUB|AJOU|900|1|ancienne|Maj"});
    EXPECT_TRUE(rapports.Legendes.isEmpty());
}

TEST_F(FichiersMajPaie, UnImportSurUneVersionPresenteDemandeSiLOnEfface)
{
    Ouvrir({LigneMaj(5, 1, "RUB", "AJOU", "900", "1", "ancienne")});
    kwetest::WriteFile(Fichier(), "LIB;AJOU;100;;b;Lib;5\r\n");
    kwepaie::FermeurRapportsMaj rapports;
    {
        // Each responder lives in its own block, so the one answering "Annuler" is gone before the
        // one answering "Oui" is set up.
        kwetest::RepondeurBoites boites(QStringLiteral("Annuler"));
        TImportationSeqRub i;
        i.SetFichierMJP(Fichier());
        i.SetVersionMAJ(5);
        i.ImporterFichierMJP();
        ASSERT_EQ(boites.Messages.size(), 1);
        EXPECT_TRUE(boites.Messages[0].contains(QStringLiteral("Des données ont été trouvées pour cette version.")));
        // Cancelling leaves the old row in place, adds none from the file and opens no report.
        EXPECT_EQ(LignesMaj(), QStringList{"5|RUB|AJOU|900|1|ancienne|Maj"});
        EXPECT_TRUE(rapports.Legendes.isEmpty());
    }
    {
        kwetest::RepondeurBoites boites(QStringLiteral("Oui"));
        TImportationSeqRub i;
        i.SetFichierMJP(Fichier());
        i.SetVersionMAJ(5);
        i.ImporterFichierMJP();
        // After "Oui" the old row of version 5 is gone, replaced by the file's line instead of
        // standing beside it.
        EXPECT_EQ(LignesMaj(), QStringList{"5|LIB|AJOU|100||b|Lib"});
    }
}

// A missing file ends the import quietly: no exception, no row and no report window.
TEST_F(FichiersMajPaie, UnFichierAbsentNImporteRien)
{
    Ouvrir({});
    kwepaie::FermeurRapportsMaj rapports;
    TImportationSeqRub i;
    i.SetFichierMJP(FBanc->Racine() + QStringLiteral("/absent.mjp"));
    i.ImporterFichierMJP();
    EXPECT_TRUE(LignesMaj().isEmpty());
    EXPECT_TRUE(rapports.Legendes.isEmpty());
}

// Converts a legacy file of fixed-width lines: the first letter gives the domain, the next four
// the command, and the following four the rubric code.
TEST_F(FichiersMajPaie, LaConversionMontreLeContenuPuisEcritLeFichier)
{
    Ouvrir({});
    const QString mrl = FBanc->Racine() + QStringLiteral("/MAJ.MRL");
    // CP850: 0x82 is "é".
    kwetest::WriteFile(mrl, QByteArray("RAJOU01000000") + QByteArray(57, ' ') + "\r\n" + "LAJOU0100Prime d'\x82t\x82\r\n");
    kwepaie::FermeurRapportsMaj rapports;
    TImportationSeqRub i;
    i.SetFichierMRL(mrl);
    i.SetVersionMAJ(3);
    i.SetLibelleMaj(QStringLiteral("Libellé"));
    i.ConvertirMRLtoMJP();
    // Both lines count as read, including the one that is dropped.
    EXPECT_EQ(i.Attente()->Position(), 2);
    ASSERT_EQ(rapports.Legendes, QStringList{QStringLiteral("Contenue du fichier MAJ.MRL.")});
    EXPECT_EQ(rapports.Lignes.at(0).value(1), QStringLiteral("  - Rubriques: 1 éléments dont 0 seront repris."));
    // The text is decoded from CP850 and written again in the ANSI code page, so "é" changes its
    // byte. The label and the version come from the setters, as the legacy line has neither.
    EXPECT_EQ(kwetest::ReadFile(Fichier()), StringToAnsi(QStringLiteral("LIB;AJOU;0100;;Prime d'été!;Libellé;3\r\n")));
}

// A version is set here, so the missing file is what stops the conversion: one warning is shown
// and no SeqRub.mjp is created.
TEST_F(FichiersMajPaie, SansFichierOuSansVersionLaConversionAvertit)
{
    Ouvrir({});
    kwetest::RepondeurBoites boites;
    TImportationSeqRub i;
    i.SetFichierMRL(FBanc->Racine() + QStringLiteral("/absent.MRL"));
    i.SetVersionMAJ(3);
    i.ConvertirMRLtoMJP();
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_TRUE(boites.Messages[0].startsWith(QStringLiteral("Convertion impossible !"))) << boites.Messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(Fichier()));
}

} // namespace
