// The IN interchange file written by the direct entry builder, compared byte for byte with records
// laid out by hand from the file's column table (each value placed at its first column on a blank
// record), with the dossier base open and closed.
#include "BancGenererEcriture.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

QByteArray Enreg(int Largeur, std::initializer_list<std::pair<int, const char*>> Champs)
{
    QByteArray r(Largeur, ' ');
    for (const auto& [colonne, texte] : Champs)
        r.replace(colonne - 1, int(qstrlen(texte)), texte);
    return r;
}

QByteArray Lire(const QString& Chemin)
{
    QFile f(Chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Year 2024 in euros; the builder writes to ECR.IN, controls off.
class FichierINDirect : public ::testing::Test {
protected:
    FichierINDirect() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2024, 1, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2024, 12, 31);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        TBancCompta::Executer(FBanc.BaseDossier(),
                              QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2023, 12, 31)"));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
        Fichier = FBanc.Racine() + QStringLiteral("/ECR.IN");
        G = std::make_unique<TGenererEcriture>();
        G->SetFichierIN(Fichier);
        G->SetControles(false);
    }
    TErreurEcriture Ligne(const QString& Lib, Currency Deb, Currency Cre, const char* Cpt, QChar Regl, Currency Qte)
    {
        return G->AjouterLigne(7, QStringLiteral("P1"), QString(), Lib, QString(), false, 0, 0, Deb, Cre,
                               QString::fromLatin1(Cpt), 0, 0, 0, 0, Regl, QString(), Qte, QString(), QString(),
                               QString(), 1, 0, QString(), false, QString(), QString(), Currency(), QString(), 0,
                               QString(), -1);
    }
    // March 2024, journal AC (nature 1): a debit of 1234.5 on the general account 606 with a
    // quantity of -2.5, a credit of -12 on the client account C0001 without payment mode.
    void EcrireEcriture()
    {
        ASSERT_EQ(G->InitEcriture(2024, 3, QLatin1Char('E'), QStringLiteral("AC"), false, QString(), QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        ASSERT_EQ(Ligne(QStringLiteral("Achat"), Currency::FromDouble(1234.5), Currency(), "606", QLatin1Char('R'),
                        Currency::FromDouble(-2.5)),
                  eeOk);
        ASSERT_EQ(Ligne(QStringLiteral("Client"), Currency(), Currency(-12), "C0001", QLatin1Char(' '), Currency()),
                  eeOk);
        ASSERT_EQ(G->Valider(false), eeOk);
    }
    static QByteArray Bloc()
    {
        QByteArray b = "1\r\n";
        b += Enreg(692, {{1, "200"}, {4, "24"}, {6, "03"}, {8, "07"}, {15, "Achat"}, {47, "G606"}, {60, "0"},
                         {61, "000000123450"}, {73, "000000"}, {79, "R "}, {82, "0"}, {125, "AC"}, {129, "1"},
                         {155, "E"}, {173, "P1"}, {379, "N"}, {380, "00000000025p"}, {529, "P1"}, {601, "Achat"}})
             + "\r\n";
        b += Enreg(692, {{1, "200"}, {4, "24"}, {6, "03"}, {8, "07"}, {15, "Client"}, {47, "C0001"}, {60, "3"},
                         {61, "000000001200"}, {73, "000000"}, {79, "00"}, {82, "0"}, {95, "C0001"}, {125, "AC"},
                         {129, "1"}, {155, "E"}, {173, "P1"}, {379, "N"}, {380, "000000000000"}, {529, "P1"},
                         {601, "Client"}})
             + "\r\n";
        return b + "3\r\n";
    }
    TBancCompta FBanc;
    QString Fichier;
    std::unique_ptr<TGenererEcriture> G;
};

TEST_F(FichierINDirect, EcritureEcriteOctetPourOctet)
{
    EcrireEcriture();
    EXPECT_EQ(Lire(Fichier), Bloc());
    // Nothing reached the base.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE"));
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 0);
}

TEST_F(FichierINDirect, DeuxValidationsDonnentDeuxBlocs)
{
    EcrireEcriture();
    EcrireEcriture();
    EXPECT_EQ(Lire(Fichier), Bloc() + Bloc());
}

TEST_F(FichierINDirect, BaseFermeeNatureOEtCodePointVirguleLibelle)
{
    ASSERT_EQ(G->InitEcriture(2024, 3, QLatin1Char('E'), QStringLiteral("AC"), false, QString(), QString(),
                              TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    ASSERT_EQ(Ligne(QStringLiteral("Divers"), Currency(3), Currency(), "607000", QLatin1Char('R'), Currency()), eeOk);
    ASSERT_EQ(Ligne(QStringLiteral("Divers"), Currency(), Currency(3), "401;Supplier name", QLatin1Char('R'),
                    Currency()),
              eeOk);
    DataModuleBDDCompta()->DatabaseD_COMPTA()->SetConnected(false);
    ASSERT_EQ(G->Valider(false), eeOk);
    // The account text was upper-cased with the line, its label part with it.
    QByteArray attendu = "1\r\n";
    attendu += Enreg(692, {{1, "200"}, {4, "24"}, {6, "03"}, {8, "07"}, {15, "Divers"}, {47, "G607000"}, {60, "0"},
                           {61, "000000000300"}, {73, "000000"}, {79, "R "}, {82, "0"}, {125, "AC"}, {129, "O"},
                           {155, "E"}, {173, "P1"}, {379, "N"}, {380, "000000000000"}, {529, "P1"}, {601, "Divers"}})
               + "\r\n";
    attendu += Enreg(692, {{1, "200"}, {4, "24"}, {6, "03"}, {8, "07"}, {15, "Divers"}, {47, "G401"}, {60, "1"},
                           {61, "000000000300"}, {73, "000000"}, {79, "R "}, {82, "0"}, {95, "SUPPLIER NAME"},
                           {125, "AC"}, {129, "O"}, {155, "E"}, {173, "P1"}, {379, "N"}, {380, "000000000000"},
                           {529, "P1"}, {601, "Divers"}})
               + "\r\n";
    attendu += "3\r\n";
    EXPECT_EQ(Lire(Fichier), attendu);
    EXPECT_EQ(G->Lignes(1).CPT_CODE, QStringLiteral("401"));
}

}  // namespace
