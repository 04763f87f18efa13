// Validation, cancellation and analytic settings of the direct entry builder on a dossier base on
// disk, and its IN interchange file compared byte for byte with records laid out by hand from the
// file's column table.
#include "BancGenererEcriture.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "platform/rtl/DateTime.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// Runs a fresh query on the dossier alias and gives the first column of the first row as text. The
// sentinel tells a missing row from an empty column: EcartDeConversionDUneEcritureEnFrancs expects
// it to prove that an account does not exist yet. Once passed through toInt(), the sentinel gives
// 0.
QString Valeur(const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
    return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
}

// Same path as Valeur but typed as an amount. The fallback is -999 and not zero because several
// checks expect Currency(), and a missing row must not pass for a zero amount.
Currency Montant(const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
    return q->Eof() ? Currency(-999) : q->Fields()[0]->AsCurrency();
}

// Year N from 01/03/2022 to 28/02/2023 in euros, final edition on 28/02/2022; the N+1 warning is
// accepted, other codes are recorded and left.
class ValidationDirecte : public ::testing::Test {
protected:
    // The dossier is opened before the builder is created. The handler gets the code by reference:
    // it records it first, then turns eeSupN into eeOk to let the builder go on, so Codes also
    // holds the warnings that were accepted.
    ValidationDirecte() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr())
    {
        OuvrirDossierGenEcr(FBanc);
        G = std::make_unique<TGenererEcriture>();
        G->SetMethodeErreurEcriture([this](TErreurEcriture& e) {
            Codes.push_back(e);
            if (e == eeSupN)
                e = eeOk;
        });
    }
    // Writes straight to the dossier base, beside the tables held by the data module. Tests that
    // change ECRITURE, COMPTE, PARAMETRE or BALANCE this way and need the builder to see it call
    // Refresh() on the matching table afterwards.
    void Executer(const QString& Sql) { TBancCompta::Executer(FBanc.BaseDossier(), Sql); }
    // Opens an entry for June 2022 in journal OD, inside year N. Mon gives the currency of the
    // entry: 'E' for euros, 'F' for francs, the latter being what makes a conversion gap possible.
    TErreurEcriture Init(QChar Mon = QLatin1Char('E'), const QString& Ref = QString())
    {
        return G->InitEcriture(2022, 6, Mon, QStringLiteral("OD"), false, Ref, QString(), TEcrStatut::tesDefaut, 0, 0);
    }
    // Adds a line to the entry opened by Init, which must come first. Jour is only the day, as the
    // month and year come from the entry. The tests give an amount on one side and leave the other
    // at zero.
    TErreurEcriture AjouterL(const char* Cpt, Currency Deb, Currency Cre, int Jour = 10)
    {
        return G->_AjouterLigne(uint8_t(Jour), QStringLiteral("P1"), QString(), QStringLiteral("Libellé"), Deb, Cre,
                                QString::fromLatin1(Cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                QString(), QString(), false, Currency(), QString(), QString());
    }
    // Reads the order from the base and not from the builder's cache, so the checks cover what
    // validation really wrote. A missing row also reads as 0, the sentinel of Valeur not being a
    // number.
    static int Ordre(int LeCode)
    {
        return Valeur(QStringLiteral("SELECT LE_ORDRE FROM LIGNE_ECRITURE WHERE LE_CODE = %1").arg(LeCode)).toInt();
    }
    // Counts the rows in the base for G's current entry, the conversion gap row included.
    // G->NbLignes() counts the cached lines and leaves that row out, so a francs entry can show 3
    // in the cache and 4 here.
    int NbLignesStockees()
    {
        return Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(G->Ecriture().ECR_CODE))
            .toInt();
    }
    // Declared before G, so it is built first and destroyed last: the builder lives and dies while
    // the bench and its bases still exist.
    TBancCompta FBanc;
    std::unique_ptr<TGenererEcriture> G;
    std::vector<TErreurEcriture> Codes;
};

// ---- Validation ----

TEST_F(ValidationDirecte, LignesClasseesParJourOrdreEtCode)
{
    ASSERT_EQ(Init(), eeOk);
    // Days 15, 3 and 3 are entered in that order. Sorting by day puts the first line last (order
    // 2), and the two lines of day 3 keep their entry order (0 and 1).
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency(), 15), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(4), 3), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(6), 3), eeOk);
    const int c0 = G->Lignes(0).LE_CODE, c1 = G->Lignes(1).LE_CODE, c2 = G->Lignes(2).LE_CODE;
    // Codes grow with insertion. This is checked first because the expected place of the two lines
    // of the same day rests on it.
    ASSERT_LT(c0, c1);
    ASSERT_LT(c1, c2);
    ASSERT_EQ(G->Valider(false), eeOk);
    EXPECT_EQ(Ordre(c0), 2);
    EXPECT_EQ(Ordre(c1), 0);
    EXPECT_EQ(Ordre(c2), 1);
    EXPECT_EQ(G->DerNumEcrValidee(), G->Ecriture().ECR_CODE);
    // A euro entry in a euro year: no gap row.
    EXPECT_EQ(NbLignesStockees(), 3);
    // A zero LE_CODE means that validation made no conversion gap row.
    EXPECT_EQ(G->LigneEcartConv().LE_CODE, 0);
}

TEST_F(ValidationDirecte, CollaborateurEtDateDeSaisieApposes)
{
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(10)), eeOk);
    // Puts another collaborator on the stored entry, so that finding the current one afterwards
    // can only come from Valider(true).
    Executer(QStringLiteral("UPDATE ECRITURE SET ECR_COL_SAI = \"AUTRE\""));
    DataModuleBDDCompta()->TableECRITURE()->Refresh();
    ASSERT_EQ(G->Valider(true), eeOk);
    const QString code = QString::number(G->Ecriture().ECR_CODE);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT ECR_COL_SAI FROM ECRITURE WHERE ECR_CODE = ") + code),
              CodeCollaborateurEnCours());
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = ") + code);
    // Compared as a date through the field, not as text through Valeur, so the check does not
    // depend on how a date is formatted.
    EXPECT_EQ(q->Fields()[0]->AsDateTime(), Date());
}

TEST_F(ValidationDirecte, SansLigneEcritureVierge)
{
    ASSERT_EQ(Init(), eeOk);
    EXPECT_EQ(G->Valider(false), eeEcritureVierge);
    // -1 means that no entry has been validated. Annuler leaves -2 instead, so the two outcomes
    // can be told apart.
    EXPECT_EQ(G->DerNumEcrValidee(), -1);
}

TEST_F(ValidationDirecte, UneLigneClasseePuisRefusee)
{
    // A masked entry accepts a line without amounts: one line that balances.
    G->SetSaisieMasque(true);
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(), Currency(), 12), eeOk);
    // A stored order the renumbering corrects.
    const int code = G->Lignes(0).LE_CODE;
    Executer(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_ORDRE = 5 WHERE LE_CODE = %1").arg(code));
    // Gives the cached line the same order 5 as the stored row. The lambda runs at once: it copies
    // the line, changes the order and hands the copy back to the cache. With both sides at 5, a
    // final 0 must come from the renumbering.
    G->ModifierEnregLigneCache(0, [&] {
        TLigneEcriture l = G->Lignes(0);
        l.LE_ORDRE = 5;
        return l;
    }());
    // FAIL() records the failure and leaves the test, so the checks after the block are reached
    // only when the expected exception was thrown.
    try {
        G->Valider(false);
        FAIL() << "aucune exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("L'écriture doit être composée d'au moins deux lignes !"));
    }
    // The refusal comes after the renumbering has been written: the stored order has gone from 5
    // to 0 although the entry is not validated.
    EXPECT_EQ(Ordre(code), 0);
    EXPECT_EQ(G->DerNumEcrValidee(), -1);
}

// 10 F, 3 F and 7 F are 1.52, 0.46 and 1.07 in euros: the pivots miss 0.01 on the debit side.
TEST_F(ValidationDirecte, EcartDeConversionDUneEcritureEnFrancs)
{
    ASSERT_EQ(Init(QLatin1Char('F')), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency(), 12), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(3), 12), eeOk);
    ASSERT_EQ(AjouterL("622000", Currency(), Currency(7), 14), eeOk);
    // Account codes are stored padded with zeros, so 476 has to be completed the same way before
    // it can be compared with CPT_CODE.
    const QString compte = CompleterCompteZeros(QStringLiteral("476"));
    // The account must be absent at the start; otherwise finding its label after Valider would not
    // prove that validation created it.
    ASSERT_EQ(Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"%1\"").arg(compte)),
              QStringLiteral("<aucune ligne>"));
    ASSERT_EQ(G->Valider(false), eeOk);
    // The gap row is written to the base but does not join the cached lines.
    EXPECT_EQ(G->NbLignes(), 3);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"%1\"").arg(compte)),
              QStringLiteral("Ecart de conversion"));
    const TLigneEcartConv e = G->LigneEcartConv();
    ASSERT_GT(e.LE_CODE, 0);
    const QString ligne = QStringLiteral(" FROM LIGNE_ECRITURE WHERE LE_CODE = %1").arg(e.LE_CODE);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT CPT_CODE") + ligne), compte);
    // The credits add up to 0.46 + 1.07 = 1.53 against a debit of 1.52, so the row carries 0.01 on
    // the debit side.
    EXPECT_EQ(Montant(QStringLiteral("SELECT LE_DEB_PIV") + ligne), Currency::FromDouble(0.01));
    EXPECT_EQ(Montant(QStringLiteral("SELECT LE_CRE_PIV") + ligne), Currency());
    // In francs the entry already balances (10 = 3 + 7), so the gap row must bring no amount in
    // the original currency, only in the pivot.
    EXPECT_EQ(Montant(QStringLiteral("SELECT LE_DEB_ORG") + ligne), Currency());
    // The row takes the latest day among the lines, here 14 and not 12.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT LE_JOUR") + ligne).toInt(), 14);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT LE_TAUX") + ligne).toDouble(), 1.0);
    // The three lines hold orders 0 to 2, so the gap row comes right after them.
    EXPECT_EQ(Ordre(e.LE_CODE), 3);
    EXPECT_EQ(e.LE_DEB_PIV, Currency::FromDouble(0.01));
    EXPECT_EQ(e.LE_LIB, QStringLiteral("Ecart de conversion"));
    // The balance of the stored rows is even.
    EXPECT_EQ(Montant(QStringLiteral("SELECT SUM(LE_DEB_PIV) - SUM(LE_CRE_PIV) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1")
                          .arg(G->Ecriture().ECR_CODE)),
              Currency());
    EXPECT_EQ(NbLignesStockees(), 4);
}

// A second validation replaces the gap row: one row, its balance counted once.
TEST_F(ValidationDirecte, SecondeValidationRemplaceLEcart)
{
    ASSERT_EQ(Init(QLatin1Char('F')), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency(), 12), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(3), 12), eeOk);
    ASSERT_EQ(AjouterL("622000", Currency(), Currency(7), 14), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    // Kept to compare with the second row: a different code shows that the gap row was deleted and
    // created again, not updated in place.
    const int premier = G->LigneEcartConv().LE_CODE;
    ASSERT_EQ(G->Valider(false), eeOk);
    EXPECT_GT(G->LigneEcartConv().LE_CODE, 0);
    EXPECT_NE(G->LigneEcartConv().LE_CODE, premier);
    EXPECT_EQ(NbLignesStockees(), 4);
    // LE_CONV marks the gap row. Counting on it shows that the first one is gone, which the total
    // of 4 rows alone does not say.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_CONV = TRUE AND ECR_CODE = %1")
                         .arg(G->Ecriture().ECR_CODE))
                  .toInt(),
              1);
}

TEST_F(ValidationDirecte, CompteDEcartNonRenseigne)
{
    // PARAMETRAGE is in the cabinet base, not in the dossier base, so Executer cannot be used
    // here.
    TBancCompta::Executer(FBanc.BaseCabinet(), QStringLiteral("UPDATE PARAMETRAGE SET PAR_CPT_EURO_DEB = ''"));
    DataModuleBDDCompta()->TablePARAMETRAGE()->Refresh();
    ASSERT_EQ(Init(QLatin1Char('F')), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(3)), eeOk);
    // Same amounts as the francs entry above, so a gap of 0.01 on the debit side exists and
    // validation needs the account just emptied.
    ASSERT_EQ(AjouterL("622000", Currency(), Currency(7)), eeOk);
    try {
        G->Valider(false);
        FAIL() << "aucune exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Compte non renseigné !"));
    }
    // Lines are stored as they are added, before any validation. The three rows therefore remain
    // after the refusal, and no gap row has been added.
    EXPECT_EQ(NbLignesStockees(), 3);
}

// ---- Cancellation ----

TEST_F(ValidationDirecte, AnnulerRetireLEcritureEtLesRenvoisASaReference)
{
    // Only ">A12" points to the entry to be cancelled. The others are near misses: the same
    // reference without the mark, a longer reference with the same start, and one with a leading
    // double quote. The last is why the value is put between single quotes.
    for (const char* ref : {">A12", "A12", ">A123", "\">A12"})
        Executer(QStringLiteral("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF) VALUES "
                                "(2022, 6, \"OD\", '%1')")
                     .arg(QString::fromLatin1(ref)));
    ASSERT_EQ(Init(QLatin1Char('E'), QStringLiteral("A12")), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(10)), eeOk);
    const int code = G->Ecriture().ECR_CODE;
    G->Annuler();
    // -2 is the mark left by a cancellation, different from the -1 of an entry that was not
    // validated.
    EXPECT_EQ(G->DerNumEcrValidee(), -2);
    EXPECT_EQ(G->NbLignes(), 0);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE = %1").arg(code)).toInt(), 0);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(code)).toInt(), 0);
    // Exactly one reference has been emptied, that of ">A12". Had the one with the leading quote
    // been matched too, the count would be 2.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"\"")).toInt(), 1);
    // The remaining "A12" is the row inserted by hand; the cancelled entry bore the same reference
    // and is gone.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"A12\"")).toInt(), 1);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \">A123\"")).toInt(), 1);
}

// A reference holding quotes is a value: no other entry loses its reference.
TEST_F(ValidationDirecte, AnnulerAvecGuillemetsDansLaReference)
{
    Executer(QStringLiteral("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF) VALUES "
                            "(2022, 6, \"OD\", \"AUTRE\")"));
    // Pasted as it is between double quotes, this text would close the string and add a condition
    // true for every row, and AUTRE would lose its reference.
    ASSERT_EQ(Init(QLatin1Char('E'), QStringLiteral("R\" OR \"A\"=\"A")), eeOk);
    G->Annuler();
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"AUTRE\"")).toInt(), 1);
}

TEST_F(ValidationDirecte, AnnulerApresValidationRetireLEcart)
{
    ASSERT_EQ(Init(QLatin1Char('F')), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency(), 12), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(3), 12), eeOk);
    ASSERT_EQ(AjouterL("622000", Currency(), Currency(7), 14), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    const int code = G->Ecriture().ECR_CODE;
    G->Annuler();
    // Four rows were stored, three lines and the gap row. A count of zero shows that Annuler does
    // not stop at the cached lines.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(code)).toInt(), 0);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE = %1").arg(code)).toInt(), 0);
}

// ---- Analytic settings ----

TEST_F(ValidationDirecte, ParametrageAnalytiqueDesComptesDesLignes)
{
    // Both accounts start with CPT_ANA at "N", and the dossier flag below is set to FALSE, so each
    // value checked at the end has to be changed by MAJParametrageAnalytique.
    for (const char* c : {"411000", "606000"})
        Executer(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB, CPT_COL, CPT_ANA) VALUES (\"%1\", \"%1\", "
                                "FALSE, \"N\")")
                     .arg(QString::fromLatin1(c)));
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_ANA12345 = FALSE"));
    DataModuleBDDCompta()->TableCOMPTE()->Refresh();
    DataModuleBDDCompta()->TablePARAMETRE()->Refresh();
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("411000", Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL("606000", Currency(), Currency(10)), eeOk);
    // The first argument is the position of the line in the cache. The share of the debit line is
    // entered as 10 and that of the credit line as -10.
    G->_AjouterAnalytique(0, QStringLiteral("A1"), QString(), QString(), Currency(10), Currency(), Currency());
    G->_AjouterAnalytique(1, QStringLiteral("A1"), QString(), QString(), Currency(-10), Currency(), Currency());
    G->MAJParametrageAnalytique();
    EXPECT_EQ(Valeur(QStringLiteral("SELECT CPT_ANA FROM COMPTE WHERE CPT_CODE = \"411000\"")), QStringLiteral("O"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT CPT_ANA FROM COMPTE WHERE CPT_CODE = \"606000\"")), QStringLiteral("O"));
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT PAR_ANA12345 FROM PARAMETRE"));
    EXPECT_TRUE(q->Fields()[0]->AsBoolean());
}

// ---- Review visas ----

// A line dated before the review date (31/01/2023, within N) takes the visas of N off its account.
TEST_F(ValidationDirecte, VisasDeRevisionRetiresAvantLaDateDeRevision)
{
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = DATESERIAL(2023, 1, 31)"));
    DataModuleBDDCompta()->TablePARAMETRE()->Refresh();
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(10)), eeOk);
    // Visas given after the lines moved the balance.
    Executer(QStringLiteral("UPDATE BALANCE SET BAL_REV = \"O\", COL_CODE_REV = \"REV\", COL_CODE_SUP = \"SUP\" "
                            "WHERE CPT_CODE IN (\"607000\", \"401100\")"));
    // The visas were set by direct SQL, so the balance table of the data module is reread before
    // the builder works on it.
    DataModuleBDDCompta()->TableBALANCEBrute()->Refresh();
    G->MajVisasRevCompte();
    for (const char* c : {"607000", "401100"}) {
        const QString ou = QStringLiteral(" FROM BALANCE WHERE CPT_CODE = \"%1\"").arg(QString::fromLatin1(c));
        EXPECT_EQ(Valeur(QStringLiteral("SELECT BAL_REV") + ou), QStringLiteral("N")) << c;
        // trimmed() makes a code stored as blanks count as empty.
        EXPECT_EQ(Valeur(QStringLiteral("SELECT COL_CODE_SUP") + ou).trimmed(), QString()) << c;
        EXPECT_EQ(Valeur(QStringLiteral("SELECT COL_CODE_REV") + ou).trimmed(), QString()) << c;
    }
}

// ---- Loading ----

class ChargementDirect : public ValidationDirecte {
protected:
    // A francs entry validated with its gap row (4 rows stored for 3 lines).
    int EcritureAvecEcart()
    {
        // ASSERT_ macros return without a value and cannot be used in a function that returns an
        // int, hence EXPECT_ here. A failure is recorded but the steps that follow still run.
        EXPECT_EQ(Init(QLatin1Char('F')), eeOk);
        EXPECT_EQ(AjouterL("607000", Currency(10), Currency(), 12), eeOk);
        EXPECT_EQ(AjouterL("401100", Currency(), Currency(3), 12), eeOk);
        EXPECT_EQ(AjouterL("622000", Currency(), Currency(7), 14), eeOk);
        EXPECT_EQ(G->Valider(false), eeOk);
        return G->Ecriture().ECR_CODE;
    }
};

TEST_F(ChargementDirect, LEcartResteStockeEtHorsDuCache)
{
    const int code = EcritureAvecEcart();
    // A second builder, with nothing cached from the entry G has just made: what it shows comes
    // from loading.
    TGenererEcriture g;
    g.ChargerEcriture(code, false);
    EXPECT_EQ(g.NbLignes(), 3);
    EXPECT_EQ(g.Ecriture().ECR_MON, QLatin1Char('F'));
    // Loading leaves the gap row out of the cache without deleting it from the base.
    EXPECT_EQ(NbLignesStockees(), 4);
    // Cancelled after the load, the entry goes whole: the gap row too.
    g.Annuler();
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(code)).toInt(), 0);
}

TEST_F(ChargementDirect, SansGestionDeLEcartChargeeCommeUneLigne)
{
    const int code = EcritureAvecEcart();
    TGenererEcriture g;
    // Set before loading, since it decides whether the gap row is kept apart or read as an
    // ordinary line.
    g.SetGestionEcartConv(false);
    g.ChargerEcriture(code, false);
    EXPECT_EQ(g.NbLignes(), 4);
    // The gap row has order 3, so it is the last of the four lines loaded.
    EXPECT_TRUE(g.Lignes(3).LE_CONV);
}

TEST_F(ChargementDirect, StatutInconnuEtUniteVide)
{
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(10)), eeOk);
    const int code = G->Ecriture().ECR_CODE;
    // 9 stands for a status the builder does not know: loading must fall back to tesDefaut and not
    // keep the number.
    Executer(QStringLiteral("UPDATE ECRITURE SET ECR_STATUT = 9 WHERE ECR_CODE = %1").arg(code));
    Executer(QStringLiteral("UPDATE LIGNE_ECRITURE SET UN_CODE = \"\" WHERE ECR_CODE = %1").arg(code));
    DataModuleBDDCompta()->TableECRITURE()->Refresh();
    TGenererEcriture g;
    g.ChargerEcriture(code, false);
    EXPECT_EQ(g.Ecriture().ECR_STATUT, TEcrStatut::tesDefaut);
    // An empty unit is loaded as a single space, not as an empty string.
    EXPECT_EQ(g.Lignes(0).UN_CODE, QStringLiteral(" "));
    EXPECT_EQ(g.Lignes(1).CPT_CODE, QStringLiteral("401100"));
    EXPECT_EQ(g.Lignes(1).LE_CRE_ORG, Currency(10));
}

TEST_F(ChargementDirect, PartielPuisComplementCommeUnChargementComplet)
{
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL("F0001", Currency(), Currency(10)), eeOk);
    const int code = G->Ecriture().ECR_CODE;
    TGenererEcriture complet, partiel;
    complet.ChargerEcriture(code, false);
    // Loads only part of the entry. ChargementPartiel() stays true until CplmtChgmtEcr() has
    // brought in the rest, after which the builder must match one that loaded everything at once.
    partiel.ChargerEcriturePartiel(code, false);
    EXPECT_TRUE(partiel.ChargementPartiel());
    partiel.CplmtChgmtEcr();
    EXPECT_FALSE(partiel.ChargementPartiel());
    // Fatal on purpose: the loop below reads both builders at the same index, so their line counts
    // have to agree first.
    ASSERT_EQ(partiel.NbLignes(), complet.NbLignes());
    for (int i = 0; i < complet.NbLignes(); ++i) {
        const TLigneEcriture a = complet.Lignes(i), b = partiel.Lignes(i);
        EXPECT_EQ(a.LE_CODE, b.LE_CODE);
        EXPECT_EQ(a.CPT_CODE, b.CPT_CODE);
        EXPECT_EQ(a.LE_DEB_ORG, b.LE_DEB_ORG);
        EXPECT_EQ(a.LE_CRE_ORG, b.LE_CRE_ORG);
        // Only the presence of each list is compared, not its content.
        EXPECT_EQ(bool(a.ListeEcheances), bool(b.ListeEcheances));
        EXPECT_EQ(bool(a.ListeAnalytique), bool(b.ListeAnalytique));
    }
}

TEST_F(ChargementDirect, EcritureAbsente)
{
    TGenererEcriture g;
    try {
        g.ChargerEcriture(987654, false);
        FAIL() << "aucune exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ecriture 987654 non trouvée !"));
    }
    // -1 means that no entry is loaded, whereas a cancelled entry leaves 0 lines.
    EXPECT_EQ(g.NbLignes(), -1);
}

// ---- Deferred links ----

class LiensDifferes : public ValidationDirecte {
protected:
    // Builds a balanced euro entry and returns its code without validating it. Its rows are
    // already stored, which is enough for the link statements to find them.
    int Ecriture()
    {
        EXPECT_EQ(Init(), eeOk);
        EXPECT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
        EXPECT_EQ(AjouterL("401100", Currency(), Currency(10)), eeOk);
        return G->Ecriture().ECR_CODE;
    }
    // The column name is inserted into the SQL as it is, so it must be a plain column of ECRITURE.
    // ChampLigne does the same on LIGNE_ECRITURE, where Code is a line code.
    static QString ChampEcriture(const char* Colonne, int Code)
    {
        return Valeur(QStringLiteral("SELECT %1 FROM ECRITURE WHERE ECR_CODE = %2").arg(QString::fromLatin1(Colonne)).arg(Code));
    }
    static QString ChampLigne(const char* Colonne, int Code)
    {
        return Valeur(
            QStringLiteral("SELECT %1 FROM LIGNE_ECRITURE WHERE LE_CODE = %2").arg(QString::fromLatin1(Colonne)).arg(Code));
    }
};

// An unpublished dossier: the local statements only; a list runs once, however often it is validated.
TEST_F(LiensDifferes, UrlsExecuteesUneFois)
{
    const int code = Ecriture();
    const int ligne = G->Lignes(1).LE_CODE;
    // Only queues the link; the base changes when ValiderUrls() runs. The double quotes in the
    // address must reach the column unchanged.
    G->AjouterUrlEcriture(QStringLiteral("https://exemple.fr/a?b=\"c\""), code, false);
    G->AjouterUrlLigneEcriture(QStringLiteral("u2"), ligne, true);
    G->ValiderUrls();
    EXPECT_EQ(ChampEcriture("ECR_URL", code), QStringLiteral("https://exemple.fr/a?b=\"c\""));
    EXPECT_EQ(ChampLigne("LE_URL", ligne), QStringLiteral("u2"));
    // Overwrites the stored address by hand. If the second ValiderUrls() ran the same list again,
    // the first address would come back in place of this one.
    Executer(QStringLiteral("UPDATE ECRITURE SET ECR_URL = \"changée\" WHERE ECR_CODE = %1").arg(code));
    G->ValiderUrls();
    EXPECT_EQ(ChampEcriture("ECR_URL", code), QStringLiteral("changée"));
}

TEST_F(LiensDifferes, NotesEtDocuments)
{
    const int code = Ecriture();
    const int ligne = G->Lignes(0).LE_CODE;
    // The note holds both a double quote and an apostrophe, the two characters that can delimit a
    // string in SQL.
    G->AjouterNoteEcriture(QStringLiteral("Note \" d'écriture"), code);
    G->AjouterNoteLigneEcriture(QStringLiteral("Note de ligne"), ligne);
    G->AjouterGEDEcriture(QStringLiteral("DOC-1"), code, false);
    G->AjouterGEDLigneEcriture(QStringLiteral("DOC-2"), ligne, true);
    // Notes and document links wait in separate lists, each written by its own call.
    G->ValiderNotes();
    G->ValiderLiensGED();
    EXPECT_EQ(ChampEcriture("ECR_NOTE", code), QStringLiteral("Note \" d'écriture"));
    EXPECT_EQ(ChampLigne("LE_NOTE", ligne), QStringLiteral("Note de ligne"));
    EXPECT_EQ(ChampEcriture("ECR_GED", code), QStringLiteral("DOC-1"));
    EXPECT_EQ(ChampLigne("LE_GED", ligne), QStringLiteral("DOC-2"));
}

TEST_F(LiensDifferes, InformationsDeLEcriture)
{
    const int code = Ecriture();
    // After the entry code and the FEC number come three dates as year, month, day: validation,
    // entry, origin. The three collaborators follow in the same order. All the values differ, so
    // two swapped columns would show up.
    G->AjouterInfosEcriture(code, 42, 2022, 6, 30, 2022, 6, 15, 2022, 7, 1, QStringLiteral("VAL\""),
                            QStringLiteral("SAI"), QStringLiteral("ORG"));
    G->ValiderInfosEcriture();
    EXPECT_EQ(ChampEcriture("ECR_COL_VAL", code), QStringLiteral("VAL\""));
    EXPECT_EQ(ChampEcriture("ECR_COL_SAI", code), QStringLiteral("SAI"));
    EXPECT_EQ(ChampEcriture("ECR_COL_ORG", code), QStringLiteral("ORG"));
    EXPECT_EQ(ChampEcriture("ECR_NUM_FEC", code).toInt(), 42);
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT ECR_DATE_VAL, ECR_DATE_SAI, ECR_DATE_ORG FROM ECRITURE WHERE "
                                                 "ECR_CODE = %1")
                                      .arg(code));
    // Fields are read by position, in the order of the SELECT: validation, entry, origin.
    EXPECT_EQ(q->Fields()[0]->AsDateTime(), EncodeDate(2022, 6, 30));
    EXPECT_EQ(q->Fields()[1]->AsDateTime(), EncodeDate(2022, 6, 15));
    EXPECT_EQ(q->Fields()[2]->AsDateTime(), EncodeDate(2022, 7, 1));
}

}  // namespace
