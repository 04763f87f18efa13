// The payroll-parameter update of the firm's common payroll base: each domain's effect on the
// firm's tables and its report lines, the whole update with its backup, its single transaction and
// the raised version, the migrations keyed on the version read before.
#include "payroll/maj/U_MajPaie_Application.h"

#include "clientservice/ged/F_IntErreurs.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "platform/rtl/CodePage.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/payroll/FermeurRapportsMaj.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <sqlite3.h>
#include <gtest/gtest.h>

namespace {

using kwebases::TLigneBase;
using kwepaie::LignePaie;

// Builds one MAJ_PAIE row for the reference base, the form in which the tests that call
// MettreAJour give their update lines. The texts are decoded as UTF-8 because one caller passes an
// accented value ("Libellé"). MAJ_VERSION and MAJ_ORDRE place the row in the update, and MAJ_LIB
// is fixed since no test here looks at it.
TLigneBase LigneMajApplication(int Version, int Ordre, const char* Domaine, const char* Commande, const char* Cle, const char* Options,
                    const char* Valeur)
{
    return {QStringLiteral("MAJ_PAIE"),
            {{QStringLiteral("MAJ_VERSION"), Version},
             {QStringLiteral("MAJ_ORDRE"), Ordre},
             {QStringLiteral("MAJ_DOMAINE"), QString::fromUtf8(Domaine)},
             {QStringLiteral("MAJ_COMMANDE"), QString::fromUtf8(Commande)},
             {QStringLiteral("MAJ_CLE"), QString::fromUtf8(Cle)},
             {QStringLiteral("MAJ_OPTIONS"), QString::fromUtf8(Options)},
             {QStringLiteral("MAJ_VALEUR"), QString::fromUtf8(Valeur)},
             {QStringLiteral("MAJ_LIB"), QStringLiteral("Maj")}}};
}
// A rubric with nothing but its code, enough for the domains that first look whether the rubric
// exists: a label or a rubric line added for an absent code has no effect.
TLigneBase RubriqueMaj(int Code) { return LignePaie(QStringLiteral("RUBRIQUE"), {{QStringLiteral("RUB_CODE"), Code}}); }
TLigneBase PlanMaj(const char* Code) { return LignePaie(QStringLiteral("PLAN_PAIE"), {{QStringLiteral("PP_CODE"), QString::fromLatin1(Code)}}); }
TLigneBase VersionSocialeMaj(int V) { return LignePaie(QStringLiteral("VERSION_SOCIALE"), {{QStringLiteral("VER_NUM"), V}}); }

// Base of the tests on the firm's tables. Ouvrir must come first, because it creates the bases and
// opens them; the test then runs either Appliquer, on lines written by hand, or MettreAJour, on
// the MAJ_PAIE rows of the reference base, and reads the result back with Lire or from the Rapport
// lists of the TMajPaie.
class MajPaie : public ::testing::Test {
protected:
    // Commun fills the firm's payroll base and Reference the reference base the update lines come
    // from. The rows go into the descriptions before the bench is built, since the bench takes
    // them from there, and OuvrirCommun comes last because it needs the bases in place.
    void Ouvrir(std::vector<TLigneBase> Commun, std::vector<TLigneBase> Reference = {})
    {
        kwebases::TDescriptionBase c = kwepaie::DescriptionPaieCommun(), r = kwepaie::DescriptionPaieReference();
        c.Lignes = std::move(Commun);
        r.Lignes = std::move(Reference);
        FBanc = std::make_unique<kwepaie::TBancModulePaie>(kwepaie::DescriptionCommunModulePaie(), c, r);
        DataModuleBDDPaie()->OuvrirCommun(&FAttente);
    }
    // Applies the lines (the update file written in the temporary folder) without report window.
    void Appliquer(TMajPaie& Maj, const QStringList& Lignes)
    {
        const QString f = FBanc->Racine() + QStringLiteral("/Applique.mjp");
        QByteArray octets;
        // Lines are written in the ANSI code page with CRLF ends, so accented or quoted text goes
        // through the file's real encoding instead of reaching the update as a QString.
        for (const QString& l : Lignes)
            octets += StringToAnsi(l) + "\r\n";
        kwetest::WriteFile(f, octets);
        Maj.SetFichierMJP(f);
        // With the window off, nothing modal waits for a click and the test reads the Rapport
        // lists directly. The tests that go through MettreAJour leave it on and hold a
        // FermeurRapportsMaj instead.
        Maj.AfficherRapport = false;
        Maj.AppliquerFichierMJP();
    }
    // Gives one string per row, its fields joined by "|". The expected values depend on its
    // conventions: a database NULL reads "NULL" while an empty text reads as nothing, booleans
    // read "Vrai" or "Faux", and decimals take a comma.
    static QStringList Lire(const QString& Requete, const QString& Base = QStringLiteral("DB_C_PAIE"))
    {
        return kwepaie::LireLignesPaie(Base, Requete);
    }
    void TearDown() override
    {
        // The migrations are registered outside any TMajPaie, so they would outlive the test.
        // Their closures hold references to the test's local variables, and a later update would
        // call them on dead objects if the list were not emptied here.
        DefinirMigrationsMajPaie({});
        FBanc.reset();
    }

    // Declared before FBanc so that it is destroyed after it: OuvrirCommun received its address,
    // and the bench is still there when the members start to go.
    TAttente FAttente;
    std::unique_ptr<kwepaie::TBancModulePaie> FBanc;
};

// Covers the RUB domain: an addition fills a free order number and leaves an occupied one alone,
// and a deletion aimed at order 0 removes the rubric itself.
TEST_F(MajPaie, LesLignesDeRubriqueNeRemplacentJamaisUneLigneExistante)
{
    // Rubric 100 holds orders 1 and 3, which leaves 2 free; rubric 101 has no line, so its
    // disappearance can come from nothing but the deletion with order 0.
    Ouvrir({RubriqueMaj(100), RubriqueMaj(101),
            LignePaie(QStringLiteral("LIGNE_RUBRIQUE"), {{QStringLiteral("RUB_CODE"), 100}, {QStringLiteral("LR_ORDRE"), 1},
                                                         {QStringLiteral("LR_OPE"), QStringLiteral("MUL")}}),
            LignePaie(QStringLiteral("LIGNE_RUBRIQUE"), {{QStringLiteral("RUB_CODE"), 100}, {QStringLiteral("LR_ORDRE"), 3},
                                                         {QStringLiteral("LR_OPE"), QStringLiteral("SOU")}})});
    TMajPaie maj;
    // In turn: order 1 is taken, so MUL stays; order 2 is free and gets added; rubric 999 does not
    // exist, so nothing happens; order 3 of rubric 100 is deleted; order 0 of rubric 101 deletes
    // that rubric. The note of the second line starts with a double quote to show that it is
    // stored as text and does not end an SQL literal.
    Appliquer(maj, {"RUB;AJOU;100;1;autre!1!1!1!1!1!1!1!1!1!1;Lib;1",
                    "RUB;AJOU;100;2;\" OR 1=1!20!9!7!255!0!0!0!99!0!0;Lib;1",
                    "RUB;AJOU;999;1;note!1!1!1!1!1!1!1!1!1!1;Lib;1",
                    "RUB;ASUP;100;3;;Lib;1",
                    "RUB;ASUP;101;0;;Lib;1"});
    EXPECT_EQ(Lire(QStringLiteral("SELECT RUB_CODE, LR_ORDRE, LR_OPE, LR_F1, LR_R1, LR_E1, LR_F2, LR_F3, LR_NOTE FROM LIGNE_RUBRIQUE ORDER BY LR_ORDRE")),
              (QStringList{"100|1|MUL|NULL|NULL|NULL|NULL|NULL|NULL", "100|2|CFE|F|7|255|||\" OR 1=1"}));
    EXPECT_EQ(Lire(QStringLiteral("SELECT RUB_CODE FROM RUBRIQUE")), QStringList{"100"});
    // Refused lines leave no trace in the report: five lines were applied and three are reported.
    EXPECT_EQ(maj.RapportRubrique, (QStringList{" - Rubrique 100: Ajout de la ligne 2.", " - Rubrique 100: Suppression de la ligne 3",
                                                " - Rubrique 101: Suppression de la rubrique."}));
}

// Covers the PLP domain, whose key names the plans aimed at. With "*" and option 0000 the line
// goes to each plan that lacks it; with an empty key the option is a rubric code, and the plans
// holding that rubric receive the line.
TEST_F(MajPaie, UneLigneDePlanSansPlanAtteintChaquePlanQuiNeLaPasDansLOrdreDesCodes)
{
    // The plans are inserted as P3, P1, P2 so that a report in code order cannot be mistaken for
    // insertion order. P2 already has rubric 1234 under #URS and must be skipped; P3 is the one
    // plan holding rubric 500.
    Ouvrir({RubriqueMaj(1234), RubriqueMaj(1235), RubriqueMaj(500), PlanMaj("P3"), PlanMaj("P1"), PlanMaj("P2"),
            LignePaie(QStringLiteral("LIGNE_PLAN_PAIE"), {{QStringLiteral("PP_CODE"), QStringLiteral("P2")},
                                                          {QStringLiteral("TB_CODE"), QStringLiteral("#URS")},
                                                          {QStringLiteral("RUB_CODE"), 1234}}),
            LignePaie(QStringLiteral("LIGNE_PLAN_PAIE"), {{QStringLiteral("PP_CODE"), QStringLiteral("P3")},
                                                          {QStringLiteral("TB_CODE"), QStringLiteral("X")},
                                                          {QStringLiteral("RUB_CODE"), 500}})});
    TMajPaie maj;
    Appliquer(maj, {"PLP;AJOU;*;0000;1234!Salaire!N!#URS!LD!421!431!641!645!SP!QU!01/01/2024!;Lib;1",
                    "PLP;AJOU;;0500;1235!Retraite!N!#RET!!!!!!!!!;Lib;1",  // only the plans holding 500
                    "PLP;AJOU;*;XYZ;1234!Salaire!N!#AUT!;Lib;1",           // not an integer: nothing
                    "PLP;AJOU;*;0000;12!x!N!#AUT!;Lib;1"});                // a code of fewer than four characters: nothing
    // The seeded rows of rubric 500 are filtered out. An added line whose period is blank reads
    // 30/12/1899, the zero of the date type, while P2's older row keeps NULL there, so the two
    // kinds of row can be told apart.
    EXPECT_EQ(Lire(QStringLiteral("SELECT PP_CODE, TB_CODE, RUB_CODE, LD_CODE, LPP_CPT_SAL_DEB, LPP_CPT_PAT_CRE, LPP_CODE_QUAL, "
                                  "LPP_PER_DEB_VAL, LPP_PER_FIN_VAL FROM LIGNE_PLAN_PAIE WHERE RUB_CODE <> 500 ORDER BY PP_CODE, RUB_CODE")),
              (QStringList{"P1|#URS|1234|LD|421|645|QU|01/01/2024|30/12/1899", "P2|#URS|1234|NULL|NULL|NULL|NULL|NULL|NULL",
                           "P3|#URS|1234|LD|421|645|QU|01/01/2024|30/12/1899", "P3|#RET|1235|||||30/12/1899|30/12/1899"}));
    EXPECT_EQ(maj.RapportPlanPaie, (QStringList{" - Plan de paie: P1. Ajout de la rubrique 1234 #URS Salaire",
                                                " - Plan de paie: P3. Ajout de la rubrique 1234 #URS Salaire",
                                                " - Plan de paie: P3. Ajout de la rubrique 1235 #RET Retraite"}));
}

// Covers the POD domain. A modification fills the accounts the firm left blank and keeps those it
// had set, but replaces the other columns, such as the DUCS line code.
TEST_F(MajPaie, LaModificationOdDucsGardeLesComptesDuCabinet)
{
    const auto pod = [](int Rub, const char* SalDeb, const char* SalCre, const char* Ld) {
        return LignePaie(QStringLiteral("PARAM_OD_DUCS"), {{QStringLiteral("RUB_CODE"), Rub},
                                                           {QStringLiteral("POD_SAL_DEB"), QString::fromLatin1(SalDeb)},
                                                           {QStringLiteral("POD_SAL_CRE"), QString::fromLatin1(SalCre)},
                                                           {QStringLiteral("POD_EXCLURE"), false},
                                                           {QStringLiteral("LD_CODE"), QString::fromLatin1(Ld)}});
    };
    // Rubric 100 has a debit account and no credit account, which shows both halves of the rule on
    // one row. Rubric 200 has no account at all, so a blank modification leaves nothing worth
    // keeping. Rubric 300 has no row yet and serves the additions.
    Ouvrir({RubriqueMaj(100), RubriqueMaj(200), RubriqueMaj(300), pod(100, "4210", "", "L1"), pod(200, "", "", "L2"),
            LignePaie(QStringLiteral("TYPE_BORDEREAU"), {{QStringLiteral("TB_CODE"), QStringLiteral("#URS")}})});
    TMajPaie maj;
    Appliquer(maj, {"POD;AMOD;100;;999!431!641!645!!!#URS!L9!SP!QU!TRUE!ORG!NA;Lib;1",
                    "POD;AMOD;200;;!!!!!!!!!!!!;Lib;1",                          // empties the row: modified then deleted
                    "POD;AJOU;300;;!!!!!!!!!!!!;Lib;1",                          // nothing but the code: nothing
                    "POD;AJOU;300;;!!!!!!#NEW!L3!!!False!!;Lib;1"});
    // For rubric 100 the update offers 999 and 431: the debit stays 4210 because it was set, and
    // the blank credit becomes 431. LD_CODE goes from L1 to L9 and the exclusion from false to
    // true, as those are not protected.
    EXPECT_EQ(Lire(QStringLiteral("SELECT RUB_CODE, POD_SAL_DEB, POD_SAL_CRE, POD_CHG_DEB, POD_CHG_CRE, POD_EXCLURE, TB_CODE, LD_CODE, "
                                  "POD_CODE_ORG, POD_NAT_ASS FROM PARAM_OD_DUCS ORDER BY RUB_CODE")),
              (QStringList{"100|4210|431|641|645|Vrai|#URS|L9|ORG|NA", "300|||||Faux|#NEW|L3||"}));
    // Adding a row that names an unknown declaration type creates that type: #NEW appears beside
    // #URS, and #URS, already present, is not doubled by the line for rubric 100.
    EXPECT_EQ(Lire(QStringLiteral("SELECT TB_CODE FROM TYPE_BORDEREAU ORDER BY TB_CODE")), (QStringList{"#NEW", "#URS"}));
    // The blanked row of rubric 200 is reported twice, first as modified and then as deleted, in
    // the order the two steps are carried out.
    EXPECT_EQ(maj.RapportParamODDucs, (QStringList{"  - Modification du paramètrage OD DUCS pour la rubrique 100.",
                                                   "  - Modification du paramètrage OD DUCS pour la rubrique 200.",
                                                   "  - Suppression du paramètrage OD DUCS pour la rubrique 200.",
                                                   "  - Ajout du paramètrage OD et DUCS pour la rubrique 300."}));
}

// Covers the VAR domain: a modification removes the row of the same code, year and month and
// inserts a new one, so values of the old row are not carried over.
TEST_F(MajPaie, LaModificationDUneVariableLaSupprimeEtLaRecree)
{
    // The label is stored with blanks around it to show that it is trimmed before being copied
    // into the variable and the report. Variable 701 has no label on purpose.
    Ouvrir({LignePaie(QStringLiteral("LIBELLE"), {{QStringLiteral("LIB_TYPE"), QStringLiteral("B")},
                                                  {QStringLiteral("LIB_CODE"), 700},
                                                  {QStringLiteral("LIB_LIB"), QStringLiteral(" Plafond ")}}),
            LignePaie(QStringLiteral("VARIABLE"), {{QStringLiteral("VAR_CODE"), 700}, {QStringLiteral("VAR_ANNEE"), 2024},
                                                   {QStringLiteral("VAR_MOIS"), 1}, {QStringLiteral("VAR_TX_SAL"), 9.0}})});
    TMajPaie maj;
    // The last two values of a line are the month and the year: 01 and 2024 for variable 700, 07
    // and 2024 for 701. Just before the final three stand the two O/N flags read back as VAR_CRDS
    // and VAR_TCPP.
    Appliquer(maj, {"VAR;AMOD;700;;N!0!1!3864000!0!5!1!12500!0!1!0!1!0!1!O!N!01!01!2024;Lib;1",
                    "VAR;AJOU;701;;$M!0!1!15!0!0!0!0!0!0!0!0!0!0!N!O!01!07!2024;Lib;1"});
    // Amounts are whole numbers in the file and get scaled: 3864000 becomes 3864 and 12500 becomes
    // 12,5, while 15 on the second line becomes 0,0015. The "$" before M is dropped from the
    // nature. The old rate of 9.0 is gone and reads NULL.
    EXPECT_EQ(Lire(QStringLiteral("SELECT VAR_CODE, VAR_ANNEE, VAR_MOIS, VAR_NAT, VAR_LIB, VAR_CRDS, VAR_TCPP, VAR_BASE_SAL, VAR_TX_SAL, "
                                  "VAR_MT_SAL, VAR_BASE_PAT FROM VARIABLE ORDER BY VAR_CODE")),
              (QStringList{"700|2024|1|N|Plafond|Vrai|Faux|3864|NULL|12,5|NULL", "701|2024|7|M||Faux|Vrai|0,0015|NULL|NULL|NULL"}));
    // The replacement of variable 700 leaves two report lines, deletion then addition. Variable
    // 701 has no label, hence the two spaces in a row after its dash.
    EXPECT_EQ(maj.RapportVariable, (QStringList{"  - Suppression de la variable : 700 - Plafond au 1/2024.",
                                                "  - Ajout de la variable : 700 - Plafond au 1/2024.",
                                                "  - Ajout de la variable : 701 -  au 7/2024."}));
}

// Covers the CAI domain. The key is the rubric and the options give the fund and its line; a
// modification needs an existing row, an addition needs a free place, and otherwise the line does
// nothing.
TEST_F(MajPaie, LesLignesDeCaisseSuiventLeurCommande)
{
    const auto lc = [](int Rub, const char* Ld, const char* SalDeb) {
        return LignePaie(QStringLiteral("LIGNE_CAISSE"), {{QStringLiteral("TB_CODE"), QStringLiteral("#A")},
                                                          {QStringLiteral("LD_CODE"), QString::fromLatin1(Ld)},
                                                          {QStringLiteral("RUB_CODE"), Rub},
                                                          {QStringLiteral("PODC_SAL_DEB"), QString::fromLatin1(SalDeb)}});
    };
    // Rows 100 to 102 each serve one command: 100 must survive an addition aimed at it, 101 is
    // modified and 102 is deleted. The VAR_CAISSE row belongs to 102 and must go with it.
    Ouvrir({lc(100, "L1", "421"), lc(101, "L1", "422"), lc(102, "L1", "423"),
            LignePaie(QStringLiteral("VAR_CAISSE"), {{QStringLiteral("TB_CODE"), QStringLiteral("#A")}, {QStringLiteral("VARC_CODE"), 102},
                                                     {QStringLiteral("VARC_ANNEE"), 2024}, {QStringLiteral("VARC_MOIS"), 1}})});
    TMajPaie maj;
    Appliquer(maj, {"CAI;AMOD;200;#A!L1;1!2!3!4!TRUE!NA!ORG!INST!SP!QU!Lib!5;Lib;1",   // missing: nothing
                    "CAI;AJOU;100;#A!L1;1!2!3!4!TRUE!NA!ORG!INST!SP!QU!Lib!5;Lib;1",   // existing: nothing
                    "CAI;AMOD;101;#A!L1; 431 !!!!False!!!!!!Maladie!7;Lib;1",
                    "CAI;AJOU;103;#A!L2;441!!!!TRUE!NA!!!!!Vieillesse!7;Lib;1",
                    "CAI;ASUP;102;#A!L1;;Lib;1"});
    // Unlike the POD domain, a modification here overwrites the firm's account: 422 becomes 431,
    // with the blanks around the new value trimmed. Row 101 now shows an empty text where row 100,
    // never written, still shows NULL.
    EXPECT_EQ(Lire(QStringLiteral("SELECT RUB_CODE, LD_CODE, PODC_SAL_DEB, PODC_EXCLURE, PODC_NAT_ASS, PODC_LIB, PODC_VERSION_CAISSE FROM "
                                  "LIGNE_CAISSE ORDER BY RUB_CODE")),
              (QStringList{"100|L1|421|Faux|NULL|NULL|NULL", "101|L1|431|Faux||Maladie|7", "103|L2|441|Vrai|NA|Vieillesse|7"}));
    // Deleting rubric 102 from the fund's line also deletes its fund variables, so no orphan row
    // is left behind.
    EXPECT_EQ(Lire(QStringLiteral("SELECT COUNT(*) FROM VAR_CAISSE")), QStringList{"0"});
    EXPECT_EQ(maj.RapportLigneCaisse, (QStringList{"Rubrique 101 de la ligne \"L1\" de la caisse \"#A\" mise à jour",
                                                   "Rubrique 103 ajoutée à la ligne \"L2\" de la caisse \"#A\"",
                                                   "Rubrique 102 supprimée de la ligne \"L1\" de la caisse \"#A\""}));
}

// Covers the rubric labels (LIB) and the DUCS labels (LOD). For LOD the key and options stay
// empty, because the declaration type and the code are the first two values.
TEST_F(MajPaie, LibellesEtLibellesDucs)
{
    // Rubric 100 is in the firm's base without a label; 101 has a label there but exists as a
    // rubric in the reference base alone, and its label can still be modified.
    Ouvrir({RubriqueMaj(100), LignePaie(QStringLiteral("LIBELLE"), {{QStringLiteral("LIB_TYPE"), QStringLiteral("B")},
                                                                 {QStringLiteral("LIB_CODE"), 101},
                                                                 {QStringLiteral("LIB_LIB"), QStringLiteral("Ancien")}})},
           {RubriqueMaj(101)});
    TMajPaie maj;
    // A label stops at the first "!", so the trailing x is dropped and the inner quotes remain.
    // 999 is no known rubric and 102 has no label to modify, so both are ignored. The second LOD
    // line for 100 meets an existing label and leaves "Maladie" in place; 101 is added and then
    // deleted.
    Appliquer(maj, {"LIB;AJOU;100;;Salaire \"de base\"!x;Lib;1", "LIB;AJOU;999;;Inconnue;Lib;1", "LIB;AMOD;101;;Nouveau;Lib;1",
                    "LIB;AMOD;102;;Absent;Lib;1", "LOD;AJOU;;;#URS!100!Maladie!F!TRUE!x;Lib;1", "LOD;AJOU;;;#URS!101!Vieillesse! ;Lib;1",
                    "LOD;AJOU;;;#URS!100!Double;Lib;1", "LOD;ASUP;;;#URS!101;Lib;1"});
    EXPECT_EQ(Lire(QStringLiteral("SELECT LIB_CODE, LIB_LIB FROM LIBELLE ORDER BY LIB_CODE")),
              (QStringList{"100|Salaire \"de base\"", "101|Nouveau"}));
    // The two flags are compared with TRUE: the first value sets LD_PLAF, and the "x" after it is
    // read as false for LD_DEPLAF.
    EXPECT_EQ(Lire(QStringLiteral("SELECT TB_CODE, LD_CODE, LD_LIB, LD_FORMAT, LD_PLAF, LD_DEPLAF FROM LIBELLE_DUCS")),
              QStringList{"#URS|100|Maladie|F|Vrai|Faux"});
    EXPECT_EQ(Lire(QStringLiteral("SELECT TB_CODE FROM TYPE_BORDEREAU")), QStringList{"#URS"});
    EXPECT_EQ(maj.RapportLibelle, (QStringList{"  - Ajout du libellé: 100 Salaire \"de base\".", "  - Modification du libellé : 101."}));
    EXPECT_EQ(maj.RapportLibelleDucs, (QStringList{"  - Ajout du libellé DUCS: #URS 100 Maladie.", "  - Ajout du libellé DUCS: #URS 101 Vieillesse.",
                                                   "  - Suppression du libellé DUCS: #URS 101."}));
}

// Covers the SRU domain, which clears what is left of a rubric that is gone from RUBRIQUE. As long
// as the rubric exists, its dependants stay.
TEST_F(MajPaie, LaSuppressionDesDependantsNeTouchePasAuxAutresRubriques)
{
    const auto lib = [](const char* Type, int Code) {
        return LignePaie(QStringLiteral("LIBELLE"), {{QStringLiteral("LIB_TYPE"), QString::fromLatin1(Type)},
                                                     {QStringLiteral("LIB_CODE"), Code},
                                                     {QStringLiteral("LIB_LIB"), QStringLiteral("L")}});
    };
    const auto plp = [](int Rub) {
        return LignePaie(QStringLiteral("LIGNE_PLAN_PAIE"), {{QStringLiteral("PP_CODE"), QStringLiteral("P1")},
                                                             {QStringLiteral("TB_CODE"), QStringLiteral("T")},
                                                             {QStringLiteral("RUB_CODE"), Rub}});
    };
    // Rubric 300 exists and must keep its rows. Rubric 200 is absent and has rows in three tables,
    // with labels of two types. Rubric 1 is absent as well, so its rows would vanish if the first
    // or the third line had any effect.
    Ouvrir({RubriqueMaj(300), lib("B", 200), lib("C", 200), lib("B", 300), lib("B", 1), plp(200), plp(300), plp(1),
            LignePaie(QStringLiteral("PARAM_OD_DUCS"), {{QStringLiteral("RUB_CODE"), 200}})});
    TMajPaie maj;
    // The first key is not an integer and is ignored, not spliced into a condition that would
    // match all rows. 300 still exists, and AJOU has no meaning in this domain. That leaves 200,
    // the single code in the report.
    Appliquer(maj, {"SRU;ASUP;1) OR (1=1;;;Lib;1", "SRU;ASUP;300;;;Lib;1", "SRU;AJOU;1;;;Lib;1", "SRU;ASUP;200;;;Lib;1"});
    EXPECT_EQ(Lire(QStringLiteral("SELECT LIB_TYPE, LIB_CODE FROM LIBELLE ORDER BY LIB_CODE, LIB_TYPE")), (QStringList{"B|1", "B|300"}));
    EXPECT_EQ(Lire(QStringLiteral("SELECT RUB_CODE FROM LIGNE_PLAN_PAIE ORDER BY RUB_CODE")), (QStringList{"1", "300"}));
    EXPECT_EQ(Lire(QStringLiteral("SELECT COUNT(*) FROM PARAM_OD_DUCS")), QStringList{"0"});
    EXPECT_EQ(maj.RapportSuppRubrique, QStringList{"200"});
}

// Covers the FIC domain: the value must be a bare file name, and its extension decides which
// import runs.
TEST_F(MajPaie, UnFichierDeDonneesNeSeChercheQueDansLeDossierDesBases)
{
    Ouvrir({});
    kwetest::WriteFile(RepertoireBase() + QStringLiteral("/caisses.cai"), "C;#A;Caisse A;T\r\n");
    // This grid file really exists, so its absence from the result shows that the name was refused
    // for its path and not because nothing was found.
    kwetest::WriteFile(FBanc->Racine() + QStringLiteral("/x.gri"), "G;PIEGE\r\n");
    TMajPaie maj;
    Appliquer(maj, {"FIC;;;;..\\x.gri;Lib;1", "FIC;;;;../x.cai;Lib;1", "FIC;;;;caisses.cai;Lib;1", "FIC;;;;absent.cai;Lib;1",
                    "FIC;;;;lisezmoi.txt;Lib;1"});
    EXPECT_EQ(Lire(QStringLiteral("SELECT TB_CODE, TB_LIB FROM TYPE_BORDEREAU")), QStringList{"#A|Caisse A"});
    // A name with a path gets the "non effectuée" line alone, as it is never looked for; a missing
    // file gets that line and then the full path tried. The .txt file matches no import and leaves
    // no line at all.
    EXPECT_EQ(maj.RapportFicDonnees,
              (QStringList{"Importation du fichier ..\\x.gri non effectuée.", "Importation du fichier ../x.cai non effectuée.",
                           "Importation du fichier caisses.cai effectuée.", "Mise à jour de la caisse - #A",
                           "Importation du fichier absent.cai non effectuée.",
                           QStringLiteral("Le fichier %1\\absent.cai est introuvable !").arg(RepertoireBase())}));
}

// A grid file the update names (the bases' folder and its name joined by "\") is found and
// imported whole.
TEST_F(MajPaie, UnFichierDeGrillesDuDossierDesBasesEstImporte)
{
    Ouvrir({});
    // The G record opens the grid and each LG record names it again by its code, G1, so the two
    // value rows can be attached to it.
    kwetest::WriteFile(RepertoireBase() + QStringLiteral("/grilles.gri"), "G;G1;Grille;0\r\nLG;G1;;a;;1\r\nLG;G1;;b;;2\r\n");
    TMajPaie maj;
    Appliquer(maj, {"FIC;;;;grilles.gri;Lib;1"});
    EXPECT_EQ(maj.RapportFicDonnees,
              (QStringList{"Importation du fichier grilles.gri effectuée.", "Importation de la grille - G1 Grille"}));
    EXPECT_EQ(Lire(QStringLiteral("SELECT GRI_CODE, GRI_LIB FROM GRILLE")), QStringList{"G1|Grille"});
    EXPECT_EQ(Lire(QStringLiteral("SELECT LGR_VAL_E1 FROM LIGNE_GRILLE ORDER BY LGR_VAL_E1")), (QStringList{"a", "b"}));
}

// Two migrations registered at versions 40 and 87 that note the version the base holds when they
// run ("40@39": migration 40 ran on a base recorded at 39).
TMigrationsPaie MigrationsNotees(QStringList& Appels)
{
    // Each closure reads the version when it runs, not when it is registered, which is what makes
    // the progress of the update visible. It keeps a reference to Appels, so the caller's list has
    // to live until the migrations are cleared in TearDown.
    const auto noter = [&Appels](const char* Nom) {
        return [&Appels, Nom] {
            Appels << QStringLiteral("%1@%2").arg(QLatin1String(Nom), kwepaie::LireLignesPaie(QStringLiteral("DB_C_PAIE"),
                                                                                              QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE")).value(0));
        };
    };
    // Version 87 is listed before 40 on purpose, so that the expected order 40 then 87 can come
    // from sorting alone.
    return {{87, QStringLiteral("M87"), noter("87")}, {40, QStringLiteral("M40"), noter("40")}};
}

// One starting point of the update, with the notes the two migrations must leave and the version
// the firm's base must end at.
struct CasMigrations {
    const char* Nom;
    int Version;   // of the firm's base before the update
    int Cible;     // the reference base's last update line
    QStringList Attendu;
    int Finale;
};
KWE_CAS_NOMME(CasMigrations, Nom)

class MigrationsMajPaie : public MajPaie, public ::testing::WithParamInterface<CasMigrations> {};

// The migrations above the version read before the update run in version order (whatever the
// order they were registered in), after the update lines; the base holds, while each runs, the
// last version it fully reached, and at the end the target.
TEST_P(MigrationsMajPaie, LesMigrationsAuDessusDeLaVersionLueTournentDansLOrdre)
{
    const CasMigrations& c = GetParam();
    // A single reference row at version Cible is enough to set the target. Rubric 100 is there so
    // that its label can be added, which gives the test a visible sign that the lines were
    // applied.
    Ouvrir({VersionSocialeMaj(c.Version), RubriqueMaj(100)}, {LigneMajApplication(c.Cible, 1, "LIB", "AJOU", "100", "", "Salaire")});
    QStringList appels;
    DefinirMigrationsMajPaie(MigrationsNotees(appels));
    kwepaie::FermeurRapportsMaj rapports;
    TMajPaie maj;
    maj.MettreAJour(true);
    EXPECT_EQ(appels, c.Attendu);
    EXPECT_EQ(Lire(QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE")), QStringList{QString::number(c.Finale)});
    // At the target version nothing is exported, backed up or applied.
    const bool applique = c.Version < c.Cible;
    EXPECT_EQ(QFileInfo::exists(FBanc->Racine() + QStringLiteral("/SeqRub.mjp")), applique);
    EXPECT_EQ(QFileInfo::exists(FBanc->RepCommun() + QStringLiteral("/C_PAIE.SAV")), applique);
    EXPECT_EQ(Lire(QStringLiteral("SELECT COUNT(*) FROM LIBELLE")), QStringList{applique ? "1" : "0"});
}

// A migration n runs when the starting version is below n, and the base then holds the lower of n
// - 1 and the target. From 12 to 90 that gives 39 and 86; from 12 to 30 it gives 30 twice, since
// 39 is beyond the target. The recorded version never passes the target, so a base left at 30 will
// run both again at its next update, and a migration must bear being repeated.
INSTANTIATE_TEST_SUITE_P(Versions, MigrationsMajPaie,
                         ::testing::Values(CasMigrations{"Sous40ALaCibleLesDeux", 12, 12, {"40@12", "87@12"}, 12},
                                           CasMigrations{"Sous40LignesJusquA90LesDeuxChacuneSurLaVersionDAvant", 12, 90,
                                                         {"40@39", "87@86"}, 90},
                                           CasMigrations{"Sous40LignesJusquA30LesDeuxRestentAFaire", 12, 30, {"40@30", "87@30"}, 30},
                                           CasMigrations{"Au40Seule87", 40, 90, {"87@86"}, 90},
                                           CasMigrations{"Entre40Et87ALaCibleSeule87", 50, 50, {"87@50"}, 50},
                                           CasMigrations{"Au87Aucune", 87, 90, {}, 90},
                                           CasMigrations{"Au87ALaCibleAucune", 87, 87, {}, 87}),
                         kwetest::NomDuCas());

// A failing migration rolls its own writes back and leaves the base at the version before it; the
// next update runs it again, and only it.
TEST_F(MajPaie, UneMigrationEnEchecLaisseLaBaseALaDerniereVersionAtteinte)
{
    Ouvrir({VersionSocialeMaj(12), RubriqueMaj(100)}, {LigneMajApplication(90, 1, "LIB", "AJOU", "100", "", "Salaire")});
    // Writes through the firm's connection, so the row belongs to the transaction of the migration
    // that calls it.
    const auto ecrire = [](const char* Code) {
        KWEBdd::CreerRequete(QStringLiteral("DB_C_PAIE"), QStringLiteral("INSERT INTO TYPE_BORDEREAU (TB_CODE) VALUES (\"%1\")")
                                                              .arg(QLatin1String(Code)), false)->ExecSQL();
    };
    QStringList appels;
    bool echec = true;
    DefinirMigrationsMajPaie({{40, QStringLiteral("M40"), [&] { appels << "40"; ecrire("#40"); }},
                              {87, QStringLiteral("M87"), [&] {
                                   // The call is noted before the write and the failure. The list
                                   // lives in memory, so a rollback does not remove the note and a
                                   // failed attempt still counts.
                                   appels << "87";
                                   ecrire("#87");
                                   // Thrown after the write, because a failure before it would
                                   // leave nothing to roll back and prove nothing.
                                   if (echec)
                                       throw EGestion(QStringLiteral("migration en échec"));
                               }}});
    kwepaie::FermeurRapportsMaj rapports;
    EXPECT_THROW(TMajPaie().MettreAJour(true), EGestion);
    // 86 is 87 - 1: the lines and migration 40 are in, migration 87 is not. The next two checks
    // confirm it, with #40 kept, #87 gone and the label still there.
    EXPECT_EQ(Lire(QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE")), QStringList{"86"});
    EXPECT_EQ(Lire(QStringLiteral("SELECT TB_CODE FROM TYPE_BORDEREAU ORDER BY TB_CODE")), QStringList{"#40"});
    EXPECT_EQ(Lire(QStringLiteral("SELECT LIB_LIB FROM LIBELLE")), QStringList{"Salaire"});

    // The same registration serves again. The closure holds the flag by reference, so this is
    // enough to let migration 87 succeed.
    echec = false;
    TMajPaie().MettreAJour(true);
    // Migration 40 is not called a second time, because the base now starts from 86.
    EXPECT_EQ(appels, (QStringList{"40", "87", "87"}));
    EXPECT_EQ(Lire(QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE")), QStringList{"90"});
    EXPECT_EQ(Lire(QStringLiteral("SELECT TB_CODE FROM TYPE_BORDEREAU ORDER BY TB_CODE")), (QStringList{"#40", "#87"}));
    EXPECT_EQ(Lire(QStringLiteral("SELECT LIB_LIB FROM LIBELLE")), QStringList{"Salaire"}) << "the lines applied again change nothing";
}

// The version stored in a backup file.
QString VersionSauvegardeMaj(const QString& Fichier)
{
    // Reads the backup with SQLite directly, outside the module's connections. An empty result
    // means that the file would not open, is no database or has no version row, so a comparison
    // with a number then fails.
    sqlite3* b = nullptr;
    QString v;
    // Read-only mode, without the create flag, makes a missing file an error; otherwise SQLite
    // would make an empty base in its place.
    if (sqlite3_open_v2(QFile::encodeName(Fichier).constData(), &b, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(b, "SELECT VER_NUM FROM VERSION_SOCIALE", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = QString::number(sqlite3_column_int(st, 0));
        // Must precede the close, which SQLite refuses while a statement is still open. Finalizing
        // a null statement does nothing, so a failed prepare needs no separate path.
        sqlite3_finalize(st);
    }
    sqlite3_close(b);
    return v;
}

// Follows one whole update: backup, lines, version and report window.
TEST_F(MajPaie, LaMiseAJourSauvegardeAppliqueLeveLaVersionEtMontreLeRapport)
{
    // The base is at 90, so the rows of 91 and 92 apply and the row of 90 does not. If that row
    // were taken, the label would read "Trop ancienne".
    Ouvrir({VersionSocialeMaj(90), RubriqueMaj(100)},
           {LigneMajApplication(91, 1, "LIB", "AJOU", "100", "", "Salaire"), LigneMajApplication(92, 1, "RUB", "AJOU", "100", "1", "n!1!1!0!0!0!0!0!0!0!0"),
            LigneMajApplication(90, 1, "LIB", "AMOD", "100", "", "Trop ancienne")});
    // An older backup that is not even a database: the version read from it further down shows
    // that it was replaced.
    kwetest::WriteFile(FBanc->RepCommun() + QStringLiteral("/C_PAIE.SAV"), "ancienne copie");
    QStringList appels;
    DefinirMigrationsMajPaie(MigrationsNotees(appels));
    kwepaie::FermeurRapportsMaj rapports;
    TMajPaie maj;
    maj.MettreAJour(true);
    EXPECT_EQ(Lire(QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE")), QStringList{"92"});
    EXPECT_EQ(Lire(QStringLiteral("SELECT LIB_LIB FROM LIBELLE")), QStringList{"Salaire"});
    EXPECT_EQ(maj.FichierMJP(), FBanc->Racine() + QStringLiteral("\\SeqRub.mjp"));
    // The backup holds 90 while the base is at 92, so it was taken before the first line was
    // applied.
    EXPECT_EQ(VersionSauvegardeMaj(FBanc->RepCommun() + QStringLiteral("/C_PAIE.SAV")), QStringLiteral("90"));
    // Both migrations are at or below 87 and the base started from 90.
    EXPECT_TRUE(appels.isEmpty());
    ASSERT_EQ(rapports.Legendes, QStringList{QStringLiteral("Rapport de mise à jour du paramétrage de paie")});
    // The report is grouped by domain, not by order of application: the rubric line of version 92
    // comes before the label of version 91. Domains without a line get no heading.
    EXPECT_EQ(rapports.Lignes.value(0), (QStringList{"RUBRIQUES :", " - Rubrique 100: Ajout de la ligne 1.", "LIBELLES :",
                                                     "  - Ajout du libellé: 100 Salaire."}));
}

// A line with no effect still counts as passed: the version rises to 91, but with an empty report
// no window opens.
TEST_F(MajPaie, SansLigneDeRapportAucuneFenetre)
{
    Ouvrir({VersionSocialeMaj(90)}, {LigneMajApplication(91, 1, "LIB", "AJOU", "100", "", "Rubrique absente")});
    kwepaie::FermeurRapportsMaj rapports;
    TMajPaie maj;
    maj.MettreAJour(true);
    EXPECT_EQ(Lire(QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE")), QStringList{"91"});
    EXPECT_TRUE(rapports.Legendes.isEmpty());
}

// Nine good lines followed by a bad one: the lines share one transaction, so the failure of the
// tenth also undoes the first nine.
TEST_F(MajPaie, UnEchecALaDixiemeLigneLaisseLaBaseCommeAvant)
{
    std::vector<TLigneBase> maj;
    for (int i = 1; i <= 9; ++i)
        maj.push_back(LigneMajApplication(91, i, "LIB", "AJOU", QByteArray::number(100 + i).constData(), "", "Libellé"));
    // The key "dix" is not an integer. Where PLP and SRU ignore such a value, the CAI domain fails
    // on it, which is what this test needs.
    maj.push_back(LigneMajApplication(91, 10, "CAI", "AJOU", "dix", "#A!L1", "!!!!!!!!!!!1"));
    std::vector<TLigneBase> commun{VersionSocialeMaj(90)};
    // The nine rubrics have to exist. Without them the nine labels would be ignored, and the count
    // of zero below would pass without any rollback.
    for (int i = 1; i <= 9; ++i)
        commun.push_back(RubriqueMaj(100 + i));
    Ouvrir(commun, maj);
    kwetest::RepondeurBoites boites;
    TMajPaie m;
    // The error is shown once in a message box, which the responder answers, and then reaches the
    // caller as EAbort.
    EXPECT_THROW(m.MettreAJour(true), EAbort);
    EXPECT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(Lire(QStringLiteral("SELECT COUNT(*) FROM LIBELLE")), QStringList{"0"});
    EXPECT_EQ(Lire(QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE")), QStringList{"90"});
    // The backup stays, as it was written before the transaction, and it holds the same version as
    // the restored base.
    EXPECT_EQ(VersionSauvegardeMaj(FBanc->RepCommun() + QStringLiteral("/C_PAIE.SAV")), QStringLiteral("90"));
}

}   // namespace
