// The update steps of the payroll funds: items of the funds of an establishment, the 2011 split
// of the pension and provident forms, URSSAF forms after a change of SIRET, default transfer
// accounts, and the salary grids of the common payroll base.
#include "schema/paie/U_MAJEtapesPaie_Caisses.h"
#include "schema/paie/U_MAJPaieOutils.h"
#include "tests/fixtures/BasesPaie.h"

#include <gtest/gtest.h>

namespace {

using namespace kwepaie;

// Builds one LIGNE_CAISSE row in memory; nothing reaches a base until a test hands the row to
// Banc.BasePaie. The codes go through fromLatin1, so keep the literals passed here to plain ASCII.
TLigneBase LigneCaisseCaissesPaie(const char* Eta, const char* Caisse, int Rub)
{
    return LignePaie(QStringLiteral("LIGNE_CAISSE"), {{QStringLiteral("ETA_CODE"), QString::fromLatin1(Eta)},
                                                      {QStringLiteral("TB_CODE"), QString::fromLatin1(Caisse)},
                                                      {QStringLiteral("RUB_CODE"), Rub}});
}

// Lib goes through fromUtf8 because labels such as "Prév Y" carry accents; the other texts go
// through fromLatin1 and must stay ASCII. The default SIREN and NIC give every form the same
// identity unless a test passes its own, as the URSSAF test does. The city is fixed to Lyon so
// that a test can tell whether an address was copied, replaced or left alone.
TLigneBase BordereauCaissesPaie(const char* Eta, const char* Code, const char* Agr, const char* Caisse, const char* Lib,
                                const char* Type = "C", const char* Siren = "123456789", const char* Nic = "00012")
{
    return LignePaie(QStringLiteral("BORDEREAUX"),
                     {{QStringLiteral("ETA_CODE"), QString::fromLatin1(Eta)}, {QStringLiteral("BDX_CODE"), QString::fromLatin1(Code)},
                      {QStringLiteral("BDX_NUM_AGR"), QString::fromLatin1(Agr)}, {QStringLiteral("TB_CODE"), QString::fromLatin1(Caisse)},
                      {QStringLiteral("BDX_LIB"), QString::fromUtf8(Lib)}, {QStringLiteral("BDX_TYPE"), QString::fromLatin1(Type)},
                      {QStringLiteral("BDX_SIREN"), QString::fromLatin1(Siren)}, {QStringLiteral("BDX_NIC"), QString::fromLatin1(Nic)},
                      {QStringLiteral("BDX_VILLE"), QStringLiteral("Lyon")}});
}

// GoogleTest creates a new fixture object for each TEST_F, so Banc is built again every time and a
// test has to insert all the common rows it relies on.
class EtapesCaissesPaie : public ::testing::Test {
protected:
    // Inserts one row per item into the common base C_PAIE. No ETA_CODE is given, because common
    // items belong to a fund and not to an establishment. The fund code is pasted between double
    // quotes in the SQL text, so it must not contain one.
    void CaisseCommune(const char* Caisse, std::initializer_list<int> Rubriques)
    {
        for (const int r : Rubriques)
            Banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO LIGNE_CAISSE (TB_CODE, RUB_CODE) VALUES (\"%1\", %2)")
                                                        .arg(QString::fromLatin1(Caisse))
                                                        .arg(r));
    }
    TBancPaie Banc;
};

TEST_F(EtapesCaissesPaie, StandardFundsGetTheirMissingItemsUnlessTheEstablishmentHasThemUnderAnotherFund)
{
    // PERSO is declared next to the two standard funds but has no leading "#". That makes it the
    // counter-example: its common item 200 must not be handed out.
    for (const char* tb : {"#URSSAF", "#RET", "PERSO"})
        Banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO TYPE_BORDEREAU (TB_CODE) VALUES (\"%1\")").arg(QString::fromLatin1(tb)));
    CaisseCommune("#URSSAF", {100, 101, 102});
    CaisseCommune("PERSO", {200});
    // E1 already holds 100 under #URSSAF and 101 under #AUTRE, so of the common items 100, 101 and
    // 102 it lacks 102 alone. E2 uses only PERSO: it must gain neither the #URSSAF items, a fund
    // it does not have, nor item 200.
    const QString base = Banc.BasePaie(2015, {LigneCaisseCaissesPaie("E1", "#URSSAF", 100), LigneCaisseCaissesPaie("E1", "#AUTRE", 101),
                                              LigneCaisseCaissesPaie("E2", "PERSO", 300)});
    TBancPaie::Lancer(QStringLiteral("TMajCaisseDossier"), base);
    // Sorting on ETA_CODE and RUB_CODE fixes the row order for the list comparison. Item 101 must
    // appear once, still under #AUTRE; a second 101 under #URSSAF would mean the check looked at
    // the fund instead of the whole establishment.
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT ETA_CODE, TB_CODE, RUB_CODE FROM LIGNE_CAISSE ORDER BY ETA_CODE, RUB_CODE")),
              (QStringList{QStringLiteral("E1|#URSSAF|100"), QStringLiteral("E1|#AUTRE|101"), QStringLiteral("E1|#URSSAF|102"),
                           QStringLiteral("E2|PERSO|300")}));
}

TEST_F(EtapesCaissesPaie, TheAlsaceMoselleFundIsRebuiltFromTheCommonBase)
{
    // The common base holds 2 and 3 while E1 holds 1 and 2, so a correct rebuild drops 1, keeps a
    // single 2 and adds 3. E2 has item 1 under #URSSAF, which shows that the deletion is limited
    // to the fund and does not follow the item number.
    CaisseCommune("#URS_ALSMO", {2, 3});
    const QString base = Banc.BasePaie(2015, {LigneCaisseCaissesPaie("E1", "#URS_ALSMO", 1), LigneCaisseCaissesPaie("E1", "#URS_ALSMO", 2),
                                              LigneCaisseCaissesPaie("E2", "#URSSAF", 1)});
    TBancPaie::Lancer(QStringLiteral("TMajRubCaisseALS_MO"), base);
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT ETA_CODE, TB_CODE, RUB_CODE FROM LIGNE_CAISSE ORDER BY ETA_CODE, RUB_CODE")),
              (QStringList{QStringLiteral("E1|#URS_ALSMO|2"), QStringLiteral("E1|#URS_ALSMO|3"), QStringLiteral("E2|#URSSAF|1")}));
}

TEST_F(EtapesCaissesPaie, TheMornaySplitOf2011CopiesTheFormsOnceAndOnlyIn2011)
{
    // Items 400 and 500 exist nowhere but in the common base. When they turn up in the
    // establishment's LIGNE_CAISSE after the run, they can only have come from here, through the
    // two funds the step introduces.
    CaisseCommune("#RET", {300});
    CaisseCommune("#MORNAY_RT", {400});
    CaisseCommune("#DO_PREV", {500});
    // RET1 and DADS share agreement G023 but not the fund, so changing RET1 while DADS stays as it
    // is proves that the agreement number alone does not select a form. No form uses the fund
    // #VIEUX, and its item 301 is expected to go in the 2011 run.
    const std::vector<TLigneBase> lignes{
        BordereauCaissesPaie("E1", "RET1", "G023", "#RET", "Caisse X"), BordereauCaissesPaie("E1", "DADS", "G023", "#DADSU", "Dads"),
        BordereauCaissesPaie("E1", "PREV", "G025", "#PREV", "Prév Y"), LigneCaisseCaissesPaie("E1", "#RET", 300),
        LigneCaisseCaissesPaie("E1", "#VIEUX", 301)};
    const QString lecture = QStringLiteral("SELECT BDX_CODE, BDX_NUM_AGR, TB_CODE, BDX_LIB, BDX_TYPE, BDX_SIREN, BDX_VILLE FROM "
                                           "BORDEREAUX ORDER BY BDX_CODE");
    // Another year, or a 2011 base that already has an "H023" form: nothing changes.
    const QString autre = Banc.BasePaie(2012, lignes);
    // Starts from a copy so that the refused 2011 base differs from the accepted one by a single
    // form.
    std::vector<TLigneBase> dejaFait = lignes;
    // The H023 form belongs to E2 whereas the forms to split belong to E1: one such form anywhere
    // in the base stops the step for all its establishments.
    dejaFait.push_back(BordereauCaissesPaie("E2", "R2", "H023", "#RET", "Fait"));
    // The file is named for 2011 too, so the year would let the step run; what holds it back is
    // the H023 form just added.
    const QString fait = Banc.BasePaieDans(QStringLiteral("B777"), QStringLiteral("D_PAIE2011.MDB"), dejaFait);
    // Both bases are read before either run, and the later comparisons are made against these
    // snapshots.
    const QStringList avant = Banc.Lire(autre, lecture), avantFait = Banc.Lire(fait, lecture);
    TBancPaie::Lancer(QStringLiteral("TMajMornayDossier"), autre);
    TBancPaie::Lancer(QStringLiteral("TMajMornayDossier"), fait);
    EXPECT_EQ(Banc.Lire(autre, lecture), avant);
    EXPECT_EQ(Banc.Lire(fait, lecture), avantFait);
    // The two rows are items 300 and 301. The #VIEUX item is still there, so a step that stops
    // early must also skip its work on LIGNE_CAISSE, not just the forms.
    EXPECT_EQ(Banc.Lire(fait, QStringLiteral("SELECT COUNT(*) FROM LIGNE_CAISSE")), QStringList{QStringLiteral("2")});

    const QString base = Banc.BasePaie(2011, lignes);
    TBancPaie::Lancer(QStringLiteral("TMajMornayDossier"), base);
    // RET1 becomes the provident form: G023 turns into H023, the type C into I, and the label
    // gains the prefix "Prevoyance". The new MORNAY_RT form takes over G023 with type C. PREV with
    // G025 is unchanged and gives rise to DO_PREV with H025. The SIREN and Lyon on both new forms
    // show that the other columns come from the source form.
    EXPECT_EQ(Banc.Lire(base, lecture),
              (QStringList{QStringLiteral("DADS|G023|#DADSU|Dads|C|123456789|Lyon"),
                           QStringLiteral("DO_PREV|H025|#DO_PREV|Prevoyance D&O IPRIAC/CARCEPT prévoyance|I|123456789|Lyon"),
                           QStringLiteral("MORNAY_RT|G023|#MORNAY_RT|MORNAY retraite|C|123456789|Lyon"),
                           QStringLiteral("PREV|G025|#PREV|Prév Y|C|123456789|Lyon"),
                           QStringLiteral("RET1|H023|#RET|Prevoyance Caisse X|I|123456789|Lyon")}));
    // Item 300 stays, 301 of the unused #VIEUX fund is gone, and 400 and 500 have been taken from
    // the common base for the funds of the two new forms.
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT TB_CODE, RUB_CODE FROM LIGNE_CAISSE ORDER BY RUB_CODE")),
              (QStringList{QStringLiteral("#RET|300"), QStringLiteral("#MORNAY_RT|400"), QStringLiteral("#DO_PREV|500")}));
}

TEST_F(EtapesCaissesPaie, CopyingAFormOntoAnExistingCodeIsLoggedAndKeepsIt)
{
    // CIBLE exists beforehand with its own label, so an overwrite would show up as "Nouveau" in
    // the final read.
    const QString base = Banc.BasePaie(2011, {BordereauCaissesPaie("E1", "SRC", "G023", "#RET", "Source"),
                                              BordereauCaissesPaie("E1", "CIBLE", "X", "#X", "Cible")});
    // Runs the lambda as a step on the folder base, which lets CopierBordereau be tested alone,
    // without the year and agreement conditions of the Mornay step.
    ExecuterEtapePaie(QStringLiteral("D_PAIE"), base, TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& B) {
        // The target code is already taken in E1: the copy must fail without touching the row in
        // place.
        CopierBordereau(B, QStringLiteral("CIBLE"), QStringLiteral("N"), QStringLiteral("#N"), QStringLiteral("Nouveau"),
                        QStringLiteral("SRC"), QStringLiteral("E1"));
        // Here it is the source that does not exist. No AUTRE row may appear, not even a partly
        // filled one.
        CopierBordereau(B, QStringLiteral("AUTRE"), QStringLiteral("N"), QStringLiteral("#N"), QStringLiteral("Nouveau"),
                        QStringLiteral("ABSENT"), QStringLiteral("E1"));
    });
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT BDX_CODE, BDX_LIB FROM BORDEREAUX ORDER BY BDX_CODE")),
              (QStringList{QStringLiteral("CIBLE|Cible"), QStringLiteral("SRC|Source")}));
}

TEST_F(EtapesCaissesPaie, UrssafFormsWhoseSiretWasReplacedTakeTheNewIdentityFrom2013)
{
    // LU_ANC_SIRET holds several former SIRETs, one per line, with a line break after the last.
    // The match, 11111111100011, is placed second so that a step comparing the whole text, or the
    // first entry alone, would fail. The label carries an apostrophe and an accent to check that
    // both survive the update.
    Banc.Executer(QStringLiteral("C_PAIEZX"),
                  QStringLiteral("INSERT INTO LISTE_URSSAF (LU_SIRET, LU_ANC_SIRET, LU_LIB, LU_ADRESSE_1, LU_ADRESSE_2, LU_CP, "
                                 "LU_VILLE, LU_NNE) VALUES (\"22222222200022\", \"99999999900099\r\n11111111100011\r\n\", "
                                 "\"URSSAF d'Île\", \"1 rue A\", \"\", \"75001\", \"Paris\", \"NNE1\")"));
    // A SIRET is the 9-digit SIREN followed by the 5-digit NIC: U1 has 111111111 and 00011, which
    // join into the former SIRET 11111111100011. U2 joins into 33333333300033, which is not
    // listed, so it has to stay as it is.
    const std::vector<TLigneBase> lignes{BordereauCaissesPaie("E1", "U1", "A", "#URSSAF", "Ancienne", "U", "111111111", "00011"),
                                         BordereauCaissesPaie("E1", "U2", "A", "#URSSAF", "Autre", "U", "333333333", "00033"),
                                         BordereauCaissesPaie("E1", "C1", "A", "#RET", "Pas URSSAF", "C", "111111111", "00011")};
    // The builder does not set BDX_ADR1, BDX_CP or BDX_NUM_PAYEUR, so they read as NULL until the
    // step fills them; U2 shows this state after the run.
    const QString lecture = QStringLiteral("SELECT BDX_CODE, BDX_LIB, BDX_ADR1, BDX_CP, BDX_VILLE, BDX_SIREN, BDX_NIC, "
                                           "BDX_NUM_PAYEUR FROM BORDEREAUX ORDER BY BDX_CODE");
    // Same forms in a 2012 base: a match exists, yet the step must leave them alone because the
    // year is before 2013.
    const QString ancienne = Banc.BasePaie(2012, lignes);
    const QStringList avant = Banc.Lire(ancienne, lecture);
    TBancPaie::Lancer(QStringLiteral("TMajURSSAFDossier"), ancienne);
    EXPECT_EQ(Banc.Lire(ancienne, lecture), avant);

    // The new SIRET 22222222200022 has to be cut back into 222222222 for BDX_SIREN and 00022 for
    // BDX_NIC.
    const QString base = Banc.BasePaie(2013, lignes);
    TBancPaie::Lancer(QStringLiteral("TMajURSSAFDossier"), base);
    // The update is keyed on SIREN + NIC, as the form's identity: C1 shares it and follows.
    EXPECT_EQ(Banc.Lire(base, lecture),
              (QStringList{QStringLiteral("C1|URSSAF d'Île|1 rue A|75001|Paris|222222222|00022|NNE1"),
                           QStringLiteral("U1|URSSAF d'Île|1 rue A|75001|Paris|222222222|00022|NNE1"),
                           QStringLiteral("U2|Autre|NULL|NULL|Lyon|333333333|00033|NULL")}));
}

TEST_F(EtapesCaissesPaie, TransferAccountsGetTheDefaultOnlyWhereBothAreEmpty)
{
    // Attendu is written the way Banc.Lire joins the columns: salary debit, salary credit, charge
    // debit, charge credit. "|||" therefore means four empty accounts and "||#|#" a default on the
    // charge pair only.
    struct TCasTrf {
        int Rub;
        const char* ChgDeb;
        const char* Attendu;
    };
    // Each pair is judged separately. For 7000 the charge debit holds 641, so its empty charge
    // credit is left empty, while the salary pair, empty on both sides, gets "#". 5221 receives
    // the charge pair alone, and its neighbours 5201 and 5223 receive nothing, so a shift in the
    // ranges of codes would show here.
    const TCasTrf cas[] = {{2050, "", "#|#|#|#"},    {3000, "", "|||"},        {5080, "", "|||"},
                           {5150, "", "#|#|#|#"},    {5201, "", "|||"},        {5221, "", "||#|#"},
                           {5223, "", "|||"},        {9951, "", "#|#|#|#"},    {7000, "641", "#|#|641|"}};
    // The accounts are inserted as empty strings, not as NULL, so this test covers that form of
    // "empty" only.
    for (const TCasTrf& c : cas)
        Banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO PARAM_OD_DUCS (RUB_CODE, POD_SAL_DEB, POD_SAL_CRE, "
                                                               "POD_CHG_DEB, POD_CHG_CRE) VALUES (%1, \"\", \"\", \"%2\", \"\")")
                                                    .arg(c.Rub)
                                                    .arg(QString::fromLatin1(c.ChgDeb)));
    // This step works on the common base itself, so it is given the path of that file instead of a
    // folder base.
    TBancPaie::Lancer(QStringLiteral("TMajTrfComptable"), Banc.FichierCommun());
    QStringList attendu;
    for (const TCasTrf& c : cas)
        attendu << QString::number(c.Rub) + QLatin1Char('|') + QString::fromLatin1(c.Attendu);
    // The query has no ORDER BY, so the rows may come back in any order and both lists are sorted
    // before the comparison.
    QStringList lu = Banc.Lire(QStringLiteral("C_PAIE"), QStringLiteral("SELECT RUB_CODE, POD_SAL_DEB, POD_SAL_CRE, POD_CHG_DEB, "
                                                                        "POD_CHG_CRE FROM PARAM_OD_DUCS"));
    // Sorts on the number before the first "|", not on the text. The codes are unique, so the same
    // rule applied to both lists gives one possible order.
    std::sort(lu.begin(), lu.end(), [](const QString& a, const QString& b) { return a.section('|', 0, 0).toInt() < b.section('|', 0, 0).toInt(); });
    std::sort(attendu.begin(), attendu.end(), [](const QString& a, const QString& b) { return a.section('|', 0, 0).toInt() < b.section('|', 0, 0).toInt(); });
    EXPECT_EQ(lu, attendu);
}

TEST_F(EtapesCaissesPaie, CommonGridsHeldByTheReferenceBaseAreDeletedAndTheFirmsOwnKept)
{
    // G1 is put in the reference base C_PAIEZX and in C_PAIE, PERSO in C_PAIE alone. The deletion
    // has to depend on the code being present in the reference.
    Banc.Executer(QStringLiteral("C_PAIEZX"), QStringLiteral("INSERT INTO GRILLE (GRI_CODE) VALUES (\"G1\")"));
    Banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO GRILLE (GRI_CODE) VALUES (\"G1\")"));
    Banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO GRILLE (GRI_CODE) VALUES (\"PERSO\")"));
    TBancPaie::Lancer(QStringLiteral("TMajGrilleC_PAIE"), Banc.FichierCommun());
    EXPECT_EQ(Banc.Lire(QStringLiteral("C_PAIE"), QStringLiteral("SELECT GRI_CODE FROM GRILLE")), QStringList{QStringLiteral("PERSO")});
}

TEST_F(EtapesCaissesPaie, SeniorityAndAgeBoundsAreLoweredOnce)
{
    // The reference value decides which bound is lowered: both for GA, with AGE and MOISANCIEN,
    // but only the second for GX, whose first is COEF. The output types start at 1 and 0 so that
    // the final 255 cannot be a leftover.
    Banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO GRILLE (GRI_CODE, GRI_REF_VAL_E1, GRI_REF_VAL_E2, "
                                                           "GRI_TYPE_SORTIE) VALUES (\"GA\", \"AGE\", \"MOISANCIEN\", 1)"));
    Banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO GRILLE (GRI_CODE, GRI_REF_VAL_E1, GRI_REF_VAL_E2, "
                                                           "GRI_TYPE_SORTIE) VALUES (\"GX\", \"COEF\", \"AGE\", 0)"));
    // Bounds are stored as text. Row 1 goes from 18 and 12 to 17 and 11. In row 2, 0 and the empty
    // text stay, so nothing becomes -1. In row 3 the COEF bound 5 stays and 30 becomes 29. In row
    // 4 "abc" is not a number and stays, while 2 still becomes 1.
    for (const auto& [code, grille, e1, e2] : {std::tuple{1, "GA", "18", "12"}, std::tuple{2, "GA", "0", ""},
                                               std::tuple{3, "GX", "5", "30"}, std::tuple{4, "GA", "abc", "2"}})
        Banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO LIGNE_GRILLE (LGR_CODE, GRI_CODE, LGR_VAL_E1, LGR_VAL_E2) "
                                                               "VALUES (%1, \"%2\", \"%3\", \"%4\")")
                                                    .arg(code)
                                                    .arg(QString::fromLatin1(grille), QString::fromLatin1(e1), QString::fromLatin1(e2)));
    // The step runs twice in a row on purpose: if the second run lowered the bounds again, row 1
    // would read 16 and 10 instead of 17 and 11.
    TBancPaie::Lancer(QStringLiteral("TMajLgnGrilleDesc1"), Banc.FichierCommun());
    TBancPaie::Lancer(QStringLiteral("TMajLgnGrilleDesc1"), Banc.FichierCommun());
    EXPECT_EQ(Banc.Lire(QStringLiteral("C_PAIE"), QStringLiteral("SELECT LGR_CODE, LGR_VAL_E1, LGR_VAL_E2 FROM LIGNE_GRILLE ORDER BY LGR_CODE")),
              (QStringList{QStringLiteral("1|17|11"), QStringLiteral("2|0|"), QStringLiteral("3|5|29"), QStringLiteral("4|abc|1")}));
    // Both grids must end at 255, whatever output type they started with.
    EXPECT_EQ(Banc.Lire(QStringLiteral("C_PAIE"), QStringLiteral("SELECT GRI_TYPE_SORTIE FROM GRILLE")),
              (QStringList{QStringLiteral("255"), QStringLiteral("255")}));
}

}   // namespace
