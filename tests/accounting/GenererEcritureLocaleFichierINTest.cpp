// The IN interchange file of the memory entry builder, compared byte for byte with records laid
// out by hand from the file's column table (each value placed at its first column on a blank
// record), with the dossier base open and closed.
#include "BancGenererEcritureLocale.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_FichierIN.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// A record of Largeur blanks with each text placed from its column (counted from 1).
QByteArray EnregLocal(int Largeur, std::initializer_list<std::pair<int, const char*>> Champs)
{
    QByteArray r(Largeur, ' ');
    for (const auto& [colonne, texte] : Champs)
        r.replace(colonne - 1, int(qstrlen(texte)), texte);
    return r;
}

QByteArray LireFichierLocal(const QString& Chemin)
{
    QFile f(Chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

class FichierINLocal : public ::testing::Test {
protected:
    FichierINLocal() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionComptaDossierEcrituresLocales())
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
        Fichier = FBanc.Racine() + QStringLiteral("/ECR.IN");
        G = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
        G->SetFichierIN(Fichier);
        G->SetControles(false);
    }
    TErreurEcriture Init(const char* Jnl, const char* Ref)
    {
        return G->InitEcriture(2022, 6, QLatin1Char('E'), QString::fromLatin1(Jnl), false, QString::fromLatin1(Ref),
                               QString(), TEcrStatut::tesDefaut, 0, 0);
    }
    TErreurEcriture Ligne(const QString& Lib, const QString& Let, bool LetP1, Currency Deb, Currency Cre,
                          const char* Cpt, QChar Regl, Currency Qte, const char* Unite)
    {
        return G->AjouterLigne(5, QStringLiteral("P1"), QString(), Lib, Let, LetP1, 0, 0, Deb, Cre,
                               QString::fromLatin1(Cpt), 0, 0, 0, 0, Regl, QString(), Qte, QString::fromLatin1(Unite),
                               QString(), QString(), 1, 0, QString(), false, QString(), QString(), Currency(), QString(),
                               0, QString(), -1);
    }
    // An entry of journal AC (nature 1): a negative debit on 607000 with a credit analytic line,
    // then a lettered supplier line with a due date, a payment mode and a quantity.
    void EcrireEcritureAchat()
    {
        ASSERT_EQ(Init("AC", "REF1"), eeOk);
        ASSERT_EQ(Ligne(QStringLiteral("Achat \u00e9t\u00e9"), QString(), false, Currency::FromDouble(-12.5), Currency(),
                        "607000", QLatin1Char(' '), Currency(), ""),
                  eeOk);
        G->_AjouterAnalytique(0, QStringLiteral("A"), QStringLiteral("B"), QString(), Currency(-5), Currency(), Currency());
        ASSERT_EQ(Ligne(QStringLiteral("Fournisseur"), QStringLiteral("AB"), true, Currency(), Currency::FromDouble(-12.5),
                        "F0001", QLatin1Char('C'), Currency(2), "KG"),
                  eeOk);
        G->_AjouterEcheance(1, EncodeDate(2022, 7, 31), Currency::FromDouble(-12.5));
        ASSERT_EQ(G->Valider(false), eeOk);
    }
    // The same block as laid out by hand ("é" is byte 0x82 in CP850).
    static QByteArray BlocAchat()
    {
        QByteArray b = "1\r\n";
        b += EnregLocal(692, {{1, "200"}, {4, "22"}, {6, "06"}, {8, "05"}, {15, "Achat \x82t\x82"}, {47, "G607000"},
                         {60, "2"}, {61, "000000001250"}, {73, "000000"}, {79, "00"}, {81, " 0"}, {95, "607000"},
                         {125, "AC"}, {129, "1"}, {155, "E"}, {173, "P1"}, {260, "REF1"}, {305, "REF1"}, {379, "N"},
                         {380, "000000000000"}, {529, "P1"}, {601, "Achat \x82t\x82"}})
             + "\r\n";
        b += EnregLocal(516, {{1, "200"}, {4, "22"}, {6, "06"}, {8, "05"}, {47, "X"}, {60, "1"}, {61, "000000000500"},
                         {73, "000000"}, {79, "00"}, {82, "0"}, {155, "E"}, {457, "A"}, {477, "B"}})
             + "\r\n";
        b += EnregLocal(692, {{1, "200"}, {4, "22"}, {6, "06"}, {8, "05"}, {15, "Fournisseur"}, {47, "F0001"}, {60, "3"},
                         {61, "000000001250"}, {73, "220731"}, {79, "C "}, {82, "0"}, {95, "F0001"}, {125, "AC"},
                         {129, "1"}, {155, "E"}, {166, "*"}, {173, "P1"}, {260, "REF1"}, {305, "REF1"}, {379, "N"},
                         {380, "000000000200"}, {529, "P1"}, {601, "Fournisseur"}, {651, "KG"}, {688, "AB"}})
             + "\r\n";
        return b + "3\r\n";
    }
    TBancCompta FBanc;
    QString Fichier;
    std::unique_ptr<TGenererEcritureLocale> G;
};

TEST_F(FichierINLocal, EcritureEcriteOctetPourOctet)
{
    EcrireEcritureAchat();
    EXPECT_EQ(LireFichierLocal(Fichier), BlocAchat());
    // The entry's code in IN mode is -3, but validating it does not change the last validated one.
    EXPECT_EQ(G->Ecriture().ECR_CODE, -3);
    EXPECT_EQ(G->DerNumEcrValidee(), -1);
    // Nothing reached the memory tables.
    EXPECT_EQ(G->TableLigneEcritureLocale().RecordCount(), 0);
}

TEST_F(FichierINLocal, DeuxValidationsDonnentDeuxBlocs)
{
    EcrireEcritureAchat();
    G->ReinitialiserCache(true);
    EcrireEcritureAchat();
    EXPECT_EQ(LireFichierLocal(Fichier), BlocAchat() + BlocAchat());
}

TEST_F(FichierINLocal, BaseFermeeNatureOEtLibelleVideSaufCodePointVirguleLibelle)
{
    ASSERT_EQ(Init("AC", ""), eeOk);
    ASSERT_EQ(Ligne(QStringLiteral("Divers"), QString(), false, Currency(3), Currency(), "607000", QLatin1Char('R'),
                    Currency(), ""),
              eeOk);
    ASSERT_EQ(Ligne(QStringLiteral("Divers"), QString(), false, Currency(), Currency(3), "401;FOURNISSEUR X",
                    QLatin1Char('R'), Currency(), ""),
              eeOk);
    DataModuleBDDCompta()->DatabaseD_COMPTA()->SetConnected(false);
    ASSERT_EQ(G->Valider(false), eeOk);
    QByteArray attendu = "1\r\n";
    attendu += EnregLocal(692, {{1, "200"}, {4, "22"}, {6, "06"}, {8, "05"}, {15, "Divers"}, {47, "G607000"}, {60, "0"},
                           {61, "000000000300"}, {73, "000000"}, {79, "R "}, {82, "0"}, {125, "AC"}, {129, "O"},
                           {155, "E"}, {173, "P1"}, {379, "N"}, {380, "000000000000"}, {529, "P1"}, {601, "Divers"}})
               + "\r\n";
    attendu += EnregLocal(692, {{1, "200"}, {4, "22"}, {6, "06"}, {8, "05"}, {15, "Divers"}, {47, "G401"}, {60, "1"},
                           {61, "000000000300"}, {73, "000000"}, {79, "R "}, {82, "0"}, {95, "FOURNISSEUR X"},
                           {125, "AC"}, {129, "O"}, {155, "E"}, {173, "P1"}, {379, "N"}, {380, "000000000000"},
                           {529, "P1"}, {601, "Divers"}})
               + "\r\n";
    attendu += "3\r\n";
    EXPECT_EQ(LireFichierLocal(Fichier), attendu);
    // The account of the line is the code alone from then on.
    EXPECT_EQ(G->Lignes(1).CPT_CODE, QStringLiteral("401"));
}

TEST_F(FichierINLocal, DisquePleinLeveEtGardeLesEcrituresDejaEcrites)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    Fichier = disque.Fichier(QStringLiteral("ECR.IN"));
    G->SetFichierIN(Fichier);
    EcrireEcritureAchat();
    const QByteArray avant = LireFichierLocal(Fichier);
    ASSERT_EQ(avant, BlocAchat());
    disque.Remplir(3000);   // the next block starts, then fails part-way
    G->ReinitialiserCache(true);
    ASSERT_EQ(Init("AC", "REF1"), eeOk);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(Ligne(QStringLiteral("Ligne"), QString(), false, Currency(1), Currency(), "607000", QLatin1Char('R'),
                        Currency(), ""),
                  eeOk);
    EXPECT_THROW(G->Valider(false), EWriteError);
    EXPECT_EQ(LireFichierLocal(Fichier), avant);
}

TEST_F(FichierINLocal, UnLienAuNomDuFichierNEstPasSuivi)
{
    const QString cible = FBanc.Racine() + QStringLiteral("/cible.txt");
    kwetest::WriteFile(cible, "intact");
    ASSERT_TRUE(QFile::link(cible, Fichier));
    ASSERT_EQ(Init("AC", "REF1"), eeOk);
    ASSERT_EQ(Ligne(QStringLiteral("Divers"), QString(), false, Currency(3), Currency(), "607000", QLatin1Char('R'),
                    Currency(), ""),
              eeOk);
    EXPECT_THROW(G->Valider(false), EFCreateError);
    EXPECT_EQ(LireFichierLocal(cible), QByteArray("intact"));
}

// Texts outside the layout's reach (a supplementary character, a character CP850 lacks, line
// breaks, a tab, a long label, in the label, the reference and the analytic sections): every
// record keeps its width and its line, the columns after them stay in place.
TEST_F(FichierINLocal, LesTextesSontAjustesALaMiseEnPage)
{
    const QString libelle = QString::fromUtf8("Repas 😀 Œuf\r\nsuite\tfin ") + QString(300, QLatin1Char('x'));
    ASSERT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("AC"), false, QString::fromUtf8("R\n😀1"), QString(),
                              TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    ASSERT_EQ(Ligne(libelle, QString(), false, Currency(7), Currency(), "607000", QLatin1Char('R'), Currency(), ""), eeOk);
    G->_AjouterAnalytique(0, QString::fromUtf8("S😀\r1"), QStringLiteral("B"), QString(), Currency(7), Currency(), Currency());
    ASSERT_EQ(Ligne(libelle, QString(), false, Currency(), Currency(7), "F0001", QLatin1Char('R'), Currency(), ""), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    const QList<QByteArray> lignes = LireFichierLocal(Fichier).split('\n');
    // "1", line, analytic, line, "3", and nothing after the last CR LF.
    ASSERT_EQ(lignes.size(), 6);
    // (The builder itself takes the tabs out of a line's label before anything.)
    const QByteArray libelleIN = QByteArray("Repas ? ?uf  suitefin ") + QByteArray(300, 'x');
    for (int i : {1, 3}) {
        const QByteArray r = lignes[i].chopped(1);
        ASSERT_EQ(r.size(), 692) << i;
        EXPECT_EQ(r.mid(14, 32), libelleIN.left(32)) << i;
        EXPECT_EQ(r.mid(600, 50), libelleIN.left(50)) << i;
        EXPECT_EQ(r.mid(259, 16), QByteArray("R ?1").leftJustified(16, ' ')) << i;
        EXPECT_EQ(r.mid(304, 32), QByteArray("R ?1").leftJustified(32, ' ')) << i;
        EXPECT_EQ(r.mid(124, 5), "AC  1") << i;
    }
    const QByteArray a = lignes[2].chopped(1);
    ASSERT_EQ(a.size(), 516);
    EXPECT_EQ(a.mid(456, 20), QByteArray("S? 1").leftJustified(20, ' '));
    EXPECT_EQ(a.mid(476, 20), QByteArray("B").leftJustified(20, ' '));
}

}  // namespace
