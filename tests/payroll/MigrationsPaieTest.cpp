// The built-in migrations of the common payroll base: the fund lines and bordereaux of the MORNAY
// pension and the D&O provident schemes regrouped (below version 40), the URSSAF bordereaux moved
// to their new SIRET (below version 87), on C_PAIE and C_PAIEZX bound as the payroll program keeps
// them open, on the Jet stand-in and on the private MariaDB server; and the built-in list run by
// the parameter update.
#include "payroll/maj/U_MajPaie_Migrations.h"

#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "platform/rtl/CodePage.h"
#include "data/noyau/U_KWEQuery.h"
#include "payroll/maj/U_MajPaie_Application.h"
#include "tests/fixtures/BasesPaie.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using kwebases::TLigneBase;

// The fund, fund-type and bordereau tables of C_PAIE with the columns the migrations read and
// write (BDX_ART stands for the columns a copy takes as they are).
kwebases::TDescriptionBase DescriptionCommunMigrations(std::vector<TLigneBase> Lignes)
{
    // Starts from the stock common base and swaps the whole column list of three tables; the
    // string replaces the old list, so a column that a migration begins to read or write must be
    // added here, or its statements fail on these bases. Tables with other names keep the columns
    // they came with.
    kwebases::TDescriptionBase d = kwepaie::DescriptionPaieCommun();
    for (kwebases::TTableBase& t : d.Tables) {
        if (t.Nom == QStringLiteral("LIGNE_CAISSE"))
            t.Colonnes = QStringLiteral("TB_CODE:T12 RUB_CODE:L LD_CODE:T10 PODC_SAL_DEB:T10 PODC_SAL_CRE:T10 PODC_CHG_DEB:T10 "
                                        "PODC_CHG_CRE:T10 PODC_EXCLURE:B PODC_NAT_ASS:T4 PODC_CODE_ORG:T10 PODC_CODE_INST:T10 "
                                        "PODC_CODE_SPEC:T10 PODC_CODE_QUAL:T10 PODC_LIB:T50 PODC_VERSION_CAISSE:L");
        else if (t.Nom == QStringLiteral("TYPE_BORDEREAU"))
            t.Colonnes = QStringLiteral("TB_CODE:T12 TB_LIB:T50 TB_OPS:T1");
        else if (t.Nom == QStringLiteral("BORDEREAUX"))
            t.Colonnes = QStringLiteral("BDX_CODE:T12 BDX_NUM_AGR:T10 TB_CODE:T12 BDX_LIB:T60 BDX_TYPE:T1 BDX_SIREN:T9 BDX_NIC:T5 "
                                        "BDX_ADR1:T40 BDX_ADR2:T40 BDX_CP:T5 BDX_VILLE:T40 BDX_ART:T10");
    }
    // Replaces the rows of the stock description rather than adding to them, so a case sees just
    // the rows it lists, apart from what the migrations write.
    d.Lignes = std::move(Lignes);
    return d;
}

// Builds the other columns from the rubric, so that an expected row can be worked out by hand:
// LigneCaisse("F1", 10, "A020", true) gives LD_CODE "LD10", PODC_NAT_ASS "N0" and PODC_LIB
// "libellé 10". Label and version 7 are filled on purpose: a moved line is then told from an
// untouched one by its two empty values.
TLigneBase LigneCaisse(const char* Tb, int Rub, const char* Inst, bool Exclure = false)
{
    return {QStringLiteral("LIGNE_CAISSE"),
            {{QStringLiteral("TB_CODE"), QString::fromLatin1(Tb)}, {QStringLiteral("RUB_CODE"), Rub},
             {QStringLiteral("LD_CODE"), QStringLiteral("LD%1").arg(Rub)}, {QStringLiteral("PODC_SAL_DEB"), QStringLiteral("421")},
             {QStringLiteral("PODC_SAL_CRE"), QStringLiteral("437")}, {QStringLiteral("PODC_CHG_DEB"), QStringLiteral("645")},
             {QStringLiteral("PODC_CHG_CRE"), QString()}, {QStringLiteral("PODC_EXCLURE"), Exclure},
             {QStringLiteral("PODC_NAT_ASS"), QStringLiteral("N%1").arg(Rub % 10)}, {QStringLiteral("PODC_CODE_ORG"), QStringLiteral("ORG")},
             {QStringLiteral("PODC_CODE_INST"), QString::fromLatin1(Inst)}, {QStringLiteral("PODC_CODE_SPEC"), QStringLiteral("S")},
             {QStringLiteral("PODC_CODE_QUAL"), QStringLiteral("Q")}, {QStringLiteral("PODC_LIB"), QStringLiteral("libellé %1").arg(Rub)},
             {QStringLiteral("PODC_VERSION_CAISSE"), 7}}};
}
// TB_OPS starts at "T" in each row, so an "I" read after the run can only have been written by the
// migration. TB_LIB is left unset.
TLigneBase TypeBordereau(const char* Tb)
{
    return {QStringLiteral("TYPE_BORDEREAU"), {{QStringLiteral("TB_CODE"), QString::fromLatin1(Tb)}, {QStringLiteral("TB_OPS"), QStringLiteral("T")}}};
}
// The code is repeated in TB_CODE, BDX_ADR1 and BDX_ART, which makes a copied row show its source:
// a new row reading "1 rue B3|B3" was copied from B3. SIREN and NIC default to 111111111 and
// 00011, which none of the former SIRET lists in these cases contain.
TLigneBase Bordereau(const QString& Code, const QString& Agr, const QString& Lib, const QString& Type = QStringLiteral("R"),
                     const QString& Siren = QStringLiteral("111111111"), const QString& Nic = QStringLiteral("00011"))
{
    return {QStringLiteral("BORDEREAUX"),
            {{QStringLiteral("BDX_CODE"), Code}, {QStringLiteral("BDX_NUM_AGR"), Agr}, {QStringLiteral("TB_CODE"), QStringLiteral("C_") + Code},
             {QStringLiteral("BDX_LIB"), Lib}, {QStringLiteral("BDX_TYPE"), Type}, {QStringLiteral("BDX_SIREN"), Siren},
             {QStringLiteral("BDX_NIC"), Nic}, {QStringLiteral("BDX_ADR1"), QStringLiteral("1 rue ") + Code},
             {QStringLiteral("BDX_ADR2"), QString()}, {QStringLiteral("BDX_CP"), QStringLiteral("75001")},
             {QStringLiteral("BDX_VILLE"), QStringLiteral("PARIS")}, {QStringLiteral("BDX_ART"), Code}}};
}

// The engine of the case, and the server when it is MariaDB.
class MigrationsPaie : public testing::TestWithParam<kwebases::TMoteurBase> {
protected:
    void SetUp() override
    {
        // The Jet cases need no server: ServeurCas() stays empty and the bench hands that empty
        // value to the bases it builds.
        if (GetParam() != kwebases::TMoteurBase::MariaDB)
            return;
        // The macro is what declares the local "serveur" used below. SetUp runs ahead of the case
        // body, so the engine is registered and the server stored by the time a bench opens its
        // bases.
        KWE_EXIGER_MARIADB(serveur);
        EnregistrerMoteurMySQL();
        ServeurCas() = serveur;
    }
    // The bench is a local of the case body and is gone by now, so its bases are released while
    // the server is still held. Clearing it also keeps a later Jet case from receiving a server.
    void TearDown() override { ServeurCas().reset(); }

public:
    // Public and static because the bench, which is not part of the fixture, reads it. The value
    // lives from SetUp to TearDown of one case; outside that span it is empty.
    static std::optional<kwetest::TServeurMariaDB>& ServeurCas()
    {
        static std::optional<kwetest::TServeurMariaDB> serveur;
        return serveur;
    }
};

// C_PAIE and C_PAIEZX built in a temporary folder (or schemas of the server) and bound under
// DB_C_PAIE and DB_C_PAIEZX.
class TBancMigrations {
public:
    TBancMigrations(std::vector<TLigneBase> Commun, std::vector<TLigneBase> Reference = {})
    {
        // GetParam() has a value only while a parameterised case runs, so a bench can be built
        // inside a TEST_P of this fixture and not in a plain TEST.
        const kwebases::TMoteurBase moteur = MigrationsPaie::GetParam();
        const std::optional<kwetest::TServeurMariaDB>& serveur = MigrationsPaie::ServeurCas();
        // The data layer is started before the bases are built and opened, and the destructor
        // stops it after they are closed; keep the two in mirror order.
        TKWEEtatDAL::Instance().Demarrer();
        kwebases::TDescriptionBase reference = kwepaie::DescriptionPaieReference();
        // As for the common base, the rows given by the case take the place of those in the
        // description; with the default argument the reference base has its tables and no row.
        reference.Lignes = std::move(Reference);
        FCommun = std::make_unique<kwebases::TBaseConstruite>(DescriptionCommunMigrations(std::move(Commun)), moteur, FRacine.path(),
                                                              serveur);
        FReference = std::make_unique<kwebases::TBaseConstruite>(reference, moteur, FRacine.path(), serveur);
        // The migrations take no argument: they reach the two bases through these names, so both
        // must be open before a migration is called.
        FBaseCommun = FCommun->Ouvrir(QStringLiteral("DB_C_PAIE"));
        FBaseReference = FReference->Ouvrir(QStringLiteral("DB_C_PAIEZX"));
    }
    // The resets are written out because members are destroyed after this body, which would close
    // the connections once the data layer had stopped. Connections go first, then the built bases
    // they were opened from, then the data layer.
    ~TBancMigrations()
    {
        FBaseCommun.reset();
        FBaseReference.reset();
        FCommun.reset();
        FReference.reset();
        TKWEEtatDAL::Instance().Arreter();
    }
    // The rows of a query on C_PAIE, values joined by "|".
    QStringList Lire(const QString& Requete)
    {
        // Gives one string a row, in the order of the SELECT list, so changing a column list
        // changes the expected strings. Booleans read as "Vrai" or "Faux", and an empty value
        // still keeps its separator: "#DO_PREV|40|0971|LD40|Faux||" ends with an empty label and
        // an empty version.
        QStringList lignes;
        for (auto q = KWEBdd::CreerRequete(FBaseCommun.get(), Requete); !q->Eof(); q->Next()) {
            QStringList v;
            for (int i = 0; i < q->FieldCount(); ++i)
                v << q->Fields()[i]->AsString();
            lignes << v.join(QLatin1Char('|'));
        }
        return lignes;
    }
    // Fund and rubric are both in the sort, so the rows come back in a fixed order and one
    // expected list serves both engines. RUB_CODE is a number and sorts as one.
    QStringList LignesCaisse()
    {
        return Lire(QStringLiteral("SELECT TB_CODE, RUB_CODE, PODC_CODE_INST, LD_CODE, PODC_EXCLURE, PODC_LIB, PODC_VERSION_CAISSE FROM "
                                   "LIGNE_CAISSE ORDER BY TB_CODE, RUB_CODE"));
    }
    QStringList Bordereaux()
    {
        return Lire(QStringLiteral("SELECT BDX_CODE, BDX_NUM_AGR, TB_CODE, BDX_TYPE, BDX_LIB, BDX_ADR1, BDX_ART FROM BORDEREAUX "
                                   "ORDER BY BDX_CODE"));
    }

private:
    // Declared first, so it exists when the constructor asks for its path and is removed last,
    // after the bases built in it have been released.
    QTemporaryDir FRacine;
    std::unique_ptr<kwebases::TBaseConstruite> FCommun, FReference;
    std::unique_ptr<TKWEDataBase> FBaseCommun, FBaseReference;
};

// Fund F1 holds MORNAY lines (0579) and the A020 and C067 lines that move; F2 holds A020 without
// a MORNAY line and stays; F3 (0959) has a C067 line on rubric 30, which "#MORNAY_RT" already
// holds: deleted without copy. P1 (C017) holds 0971 and 0954 lines moving to "#DO_PREV".
std::vector<TLigneBase> FondsMigration40()
{
    // P2 is the counterpart of F2: it has a 0971 line but no C017 line, so nothing moves. Only
    // rubric 10 is excluded, to show the flag following its line. The "X" line already on rubric
    // 30 keeps its label and version, which proves that F3's line was not copied over it.
    return {LigneCaisse("F1", 1, "0579"),        LigneCaisse("F1", 10, "A020", true), LigneCaisse("F1", 11, "C067"),
            LigneCaisse("F2", 20, "A020"),       LigneCaisse("F3", 2, "0959"),         LigneCaisse("F3", 30, "C067"),
            LigneCaisse("#MORNAY_RT", 30, "X"),  LigneCaisse("P1", 3, "C017"),         LigneCaisse("P1", 40, "0971"),
            LigneCaisse("P1", 41, "0954"),       LigneCaisse("P2", 42, "0971"),        TypeBordereau("F1"),
            TypeBordereau("F2"),                 TypeBordereau("F3"),                  TypeBordereau("P1")};
}

// Eleven fund lines go in and ten come out: rubrics 10 and 11 move to "#MORNAY_RT", 40 and 41 to
// "#DO_PREV", and F3's rubric 30 is the one that disappears.
const QStringList KLignesApresMigration40{
    QStringLiteral("#DO_PREV|40|0971|LD40|Faux||"),  QStringLiteral("#DO_PREV|41|0954|LD41|Faux||"),
    QStringLiteral("#MORNAY_RT|10|A020|LD10|Vrai||"), QStringLiteral("#MORNAY_RT|11|C067|LD11|Faux||"),
    QStringLiteral("#MORNAY_RT|30|X|LD30|Faux|libellé 30|7"), QStringLiteral("F1|1|0579|LD1|Faux|libellé 1|7"),
    QStringLiteral("F2|20|A020|LD20|Faux|libellé 20|7"), QStringLiteral("F3|2|0959|LD2|Faux|libellé 2|7"),
    QStringLiteral("P1|3|C017|LD3|Faux|libellé 3|7"),   QStringLiteral("P2|42|0971|LD42|Faux|libellé 42|7")};

TEST_P(MigrationsPaie, Version40DeplaceLesLignesDeCaisseSansLibelleNiVersion)
{
    TBancMigrations banc(FondsMigration40());
    MigrerVersion40();
    // The copies take neither PODC_LIB nor PODC_VERSION_CAISSE; the exclusion flag is kept.
    EXPECT_EQ(banc.LignesCaisse(), KLignesApresMigration40);
    // F1 and F3, the funds with a MORNAY line, pass to "I", F3 even though its C067 line was
    // deleted and not copied. P1 keeps "T" although its lines moved too, and F2 is not concerned.
    EXPECT_EQ(banc.Lire(QStringLiteral("SELECT TB_CODE, TB_OPS FROM TYPE_BORDEREAU ORDER BY TB_CODE")),
              (QStringList{QStringLiteral("F1|I"), QStringLiteral("F2|T"), QStringLiteral("F3|I"), QStringLiteral("P1|T")}));
}

// The earlier releases took the target fund's own lines when it held a line of the institutions
// looked for: found "already there", they were deleted. A second run changes nothing.
TEST_P(MigrationsPaie, Version40UneSecondeExecutionNeSupprimeRien)
{
    TBancMigrations banc(FondsMigration40());
    MigrerVersion40();
    // Taken between the two runs, so the comparison judges the second one alone. At that point F1
    // still has its 0579 line, and the target funds hold the A020, C067, 0971 and 0954 lines just
    // moved.
    const QStringList apres = banc.LignesCaisse();
    MigrerVersion40();
    EXPECT_EQ(banc.LignesCaisse(), apres);
}

// Each target fund is given both a line of its scheme and a line of an institution that moves, so
// it looks like a fund to empty. Were it not left out, rubric 50 would be searched for in
// "#MORNAY_RT", found there as itself and deleted. Four rows go in and the same four must come
// out.
TEST_P(MigrationsPaie, Version40NePrendPasLesLignesDuFondsCible)
{
    // "#MORNAY_RT" holds a MORNAY line (0993) and an A020 line: they stay where they are.
    TBancMigrations banc({LigneCaisse("#MORNAY_RT", 5, "0993"), LigneCaisse("#MORNAY_RT", 50, "A020"), LigneCaisse("#DO_PREV", 6, "A150"),
                          LigneCaisse("#DO_PREV", 60, "0954")});
    MigrerVersion40();
    EXPECT_EQ(banc.Lire(QStringLiteral("SELECT TB_CODE, RUB_CODE FROM LIGNE_CAISSE ORDER BY TB_CODE, RUB_CODE")),
              (QStringList{QStringLiteral("#DO_PREV|6"), QStringLiteral("#DO_PREV|60"), QStringLiteral("#MORNAY_RT|5"),
                           QStringLiteral("#MORNAY_RT|50")}));
}

TEST_P(MigrationsPaie, Version40RegroupeLesBordereaux)
{
    TBancMigrations banc({Bordereau(QStringLiteral("B1"), QStringLiteral("G023"), QStringLiteral("Mornay")),
                          Bordereau(QStringLiteral("B2"), QStringLiteral("G023"), QStringLiteral("Mornay bis")),
                          Bordereau(QStringLiteral("B3"), QStringLiteral("G025"), QStringLiteral("IPRIAC")),
                          Bordereau(QStringLiteral("B4"), QStringLiteral("A999"), QStringLiteral("Autre"))});
    MigrerVersion40();
    // Both G023 bordereaux become H023, type "I", with "Prevoyance " put before their label, yet a
    // single MORNAY_RT is created, from B1; it keeps G023 and type "R". B3 stays as it was and
    // serves as the model for DO_PREV, which gets H025, type "I" and a fixed label. B4, under
    // another agreement, is untouched.
    EXPECT_EQ(banc.Bordereaux(),
              (QStringList{QStringLiteral("B1|H023|C_B1|I|Prevoyance Mornay|1 rue B1|B1"),
                           QStringLiteral("B2|H023|C_B2|I|Prevoyance Mornay bis|1 rue B2|B2"),
                           QStringLiteral("B3|G025|C_B3|R|IPRIAC|1 rue B3|B3"),
                           QStringLiteral("B4|A999|C_B4|R|Autre|1 rue B4|B4"),
                           QStringLiteral("DO_PREV|H025|#DO_PREV|I|Prevoyance D&O IPRIAC/CARCEPT prévoyance|1 rue B3|B3"),
                           QStringLiteral("MORNAY_RT|G023|#MORNAY_RT|R|MORNAY retraite|1 rue B1|B1")}));
}

TEST_P(MigrationsPaie, Version40AvecH023ExistantLaisseLesBordereauxMaisDeplaceLesLignes)
{
    std::vector<TLigneBase> lignes = FondsMigration40();
    // Alone, this G023 row would be turned into H023 and copied to MORNAY_RT, as in the previous
    // case. With the H025 row added below, it must stay as it is: one such agreement stops the
    // regrouping of both schemes.
    lignes.push_back(Bordereau(QStringLiteral("B1"), QStringLiteral("G023"), QStringLiteral("Mornay")));
    lignes.push_back(Bordereau(QStringLiteral("B5"), QStringLiteral("H025"), QStringLiteral("Déjà")));
    TBancMigrations banc(lignes);
    const QStringList avant = banc.Bordereaux();
    MigrerVersion40();
    EXPECT_EQ(banc.Bordereaux(), avant);
    // The fund lines do not depend on that stop: the count is again ten, and F1 goes from three
    // lines to its 0579 line alone.
    EXPECT_EQ(banc.LignesCaisse().size(), KLignesApresMigration40.size());
    EXPECT_EQ(banc.Lire(QStringLiteral("SELECT COUNT(*) FROM LIGNE_CAISSE WHERE TB_CODE = 'F1'")), QStringList{QStringLiteral("1")});
}

TEST_P(MigrationsPaie, CopierBordereauExistantEstSeulementSignale)
{
    TBancMigrations banc({Bordereau(QStringLiteral("B1"), QStringLiteral("G023"), QStringLiteral("Mornay")),
                          Bordereau(QStringLiteral("MORNAY_RT"), QStringLiteral("X"), QStringLiteral("Ancien"))});
    const QStringList avant = banc.Bordereaux();
    QTemporaryDir log;
    // The log is created and switched on before the call and switched off before the file is read.
    // It is written in the ANSI code page, hence the conversion before searching for accented
    // text.
    KWELog::CreerFichierLog(log.path(), QStringLiteral("erreurs_paie.rpt"), true);
    KWELog::Activer();
    // The arguments are the new code, its agreement, its bordereau type, its label and last the
    // code of the row to copy. MORNAY_RT is already taken, so nothing is written and no exception
    // is expected.
    CopierBordereau(QStringLiteral("MORNAY_RT"), QStringLiteral("G023"), QStringLiteral("#MORNAY_RT"), QStringLiteral("MORNAY retraite"),
                    QStringLiteral("B1"));
    KWELog::Desactiver();
    EXPECT_TRUE(AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()))
                    .contains(QStringLiteral("Le bordereau \"B1\" existe déjà dans le  C_Paie")));
    // The target code is free here and the source is what is missing: again no row is added. The
    // check below covers this call and the previous one together.
    CopierBordereau(QStringLiteral("NOUVEAU"), QStringLiteral("G023"), QStringLiteral("#X"), QStringLiteral("x"), QStringLiteral("ABSENT"));
    EXPECT_EQ(banc.Bordereaux(), avant);
    // The values are trimmed.
    CopierBordereau(QStringLiteral(" NOUVEAU "), QStringLiteral(" A1 "), QStringLiteral(" #X "), QStringLiteral(" Libellé "), QStringLiteral("B1"));
    // The four values passed are stored without their outer blanks, while SIREN and town, which
    // are not arguments, come from B1.
    EXPECT_EQ(banc.Lire(QStringLiteral("SELECT BDX_CODE, BDX_NUM_AGR, TB_CODE, BDX_LIB, BDX_SIREN, BDX_VILLE FROM BORDEREAUX WHERE "
                                       "BDX_CODE = 'NOUVEAU'")),
              QStringList{QStringLiteral("NOUVEAU|A1|#X|Libellé|111111111|PARIS")});
}

// The SIRET is given whole and is cut by the migration into 9 digits of SIREN and 5 of NIC:
// 99999999900019 becomes 999999999 and 00019. The label goes through UTF-8 because it can hold
// accents, which the digits never do here.
TLigneBase Urssaf(const char* Siret, const QString& Anciens, const char* Lib)
{
    return {QStringLiteral("LISTE_URSSAF"),
            {{QStringLiteral("LU_SIRET"), QString::fromLatin1(Siret)}, {QStringLiteral("LU_ANC_SIRET"), Anciens},
             {QStringLiteral("LU_LIB"), QString::fromUtf8(Lib)}, {QStringLiteral("LU_ADRESSE_1"), QStringLiteral("Adresse ") + QString::fromUtf8(Lib)},
             {QStringLiteral("LU_ADRESSE_2"), QStringLiteral("BP 1")}, {QStringLiteral("LU_CP"), QStringLiteral("69000")},
             {QStringLiteral("LU_VILLE"), QStringLiteral("LYON")}}};
}

TEST_P(MigrationsPaie, Version87PorteLesBordereauxUrssafSurLeNouveauSiret)
{
    TBancMigrations banc(
        {Bordereau(QStringLiteral("U1"), QString(), QStringLiteral("Urssaf A"), QStringLiteral("U"), QStringLiteral("222222222"), QStringLiteral("00012")),
         Bordereau(QStringLiteral("U2"), QString(), QStringLiteral("Urssaf B"), QStringLiteral("U"), QStringLiteral("333333333"), QStringLiteral("00013")),
         Bordereau(QStringLiteral("U3"), QString(), QStringLiteral("Urssaf C"), QStringLiteral("U"), QStringLiteral("444444444"), QStringLiteral("00014")),
         // a bordereau of another type on a former SIRET follows the URSSAF one (the statement keys on
         // SIREN and NIC only)
         Bordereau(QStringLiteral("R1"), QString(), QStringLiteral("Retraite"), QStringLiteral("R"), QStringLiteral("222222222"), QStringLiteral("00012"))},
        {// several former SIRET, one a line (CR LF, a blank line)
         Urssaf("99999999900019", QStringLiteral("22222222200012\r\n\r\n33333333300013"), "Urssaf Rhône"),
         Urssaf("88888888800018", QString(), "Sans ancien")});
    MigrerVersion87();
    // 22222222200012 matches U1 and R1, and 33333333300013, found after the blank line, matches
    // U2: the three take the label, address and SIRET of the new URSSAF. U3's 444444444 00014 is
    // in no list and keeps its own values, with its second address line empty. The entry without
    // former SIRET changes nothing.
    EXPECT_EQ(banc.Lire(QStringLiteral("SELECT BDX_CODE, BDX_LIB, BDX_ADR1, BDX_ADR2, BDX_CP, BDX_VILLE, BDX_SIREN, BDX_NIC FROM BORDEREAUX "
                                       "ORDER BY BDX_CODE")),
              (QStringList{QStringLiteral("R1|Urssaf Rhône|Adresse Urssaf Rhône|BP 1|69000|LYON|999999999|00019"),
                           QStringLiteral("U1|Urssaf Rhône|Adresse Urssaf Rhône|BP 1|69000|LYON|999999999|00019"),
                           QStringLiteral("U2|Urssaf Rhône|Adresse Urssaf Rhône|BP 1|69000|LYON|999999999|00019"),
                           QStringLiteral("U3|Urssaf C|1 rue U3||75001|PARIS|444444444|00014")}));
}

// A label holding quotes and SQL is stored as read and changes no other row.
TEST_P(MigrationsPaie, UnLibelleAvecGuillemetsEstGardeTelQuel)
{
    // The label has a double and a single quote, so it would end a literal written with either
    // one. B4 is the witness: a condition made true for all rows would change its label as well.
    TBancMigrations banc({Bordereau(QStringLiteral("B1"), QStringLiteral("G023"), QStringLiteral("\" OR 1=1 --'")),
                          Bordereau(QStringLiteral("B4"), QStringLiteral("A999"), QStringLiteral("Autre"))});
    MigrerVersion40();
    EXPECT_EQ(banc.Lire(QStringLiteral("SELECT BDX_CODE, BDX_LIB FROM BORDEREAUX ORDER BY BDX_CODE")),
              (QStringList{QStringLiteral("B1|Prevoyance \" OR 1=1 --'"), QStringLiteral("B4|Autre"),
                           QStringLiteral("MORNAY_RT|MORNAY retraite")}));
}

// The built-in list run by the parameter update on a base at version 30: its update lines up to
// 90 applied, both migrations in order, each committed with its version, the base at 90 in the end.
TEST_P(MigrationsPaie, LaMiseAJourPasseLesMigrationsIntegreesDansLOrdreJusquALaCible)
{
    std::vector<TLigneBase> commun = FondsMigration40();
    commun.push_back(Bordereau(QStringLiteral("B1"), QStringLiteral("G023"), QStringLiteral("Mornay")));
    commun.push_back(Bordereau(QStringLiteral("U1"), QString(), QStringLiteral("Urssaf A"), QStringLiteral("U"), QStringLiteral("222222222"),
                               QStringLiteral("00012")));
    // Version 30 is below both thresholds, so the 40 and 87 migrations are both due. The reference
    // base has one update line, at 90, and that is the version the base must reach, with no update
    // line at 40 or 87.
    commun.push_back({QStringLiteral("VERSION_SOCIALE"), {{QStringLiteral("VER_NUM"), 30}}});
    TBancMigrations banc(commun, {Urssaf("99999999900019", QStringLiteral("22222222200012"), "Urssaf Rhône"),
                                  {QStringLiteral("MAJ_PAIE"),
                                   {{QStringLiteral("MAJ_VERSION"), 90}, {QStringLiteral("MAJ_ORDRE"), 1},
                                    {QStringLiteral("MAJ_DOMAINE"), QStringLiteral("LIB")}, {QStringLiteral("MAJ_COMMANDE"), QStringLiteral("AJOU")},
                                    {QStringLiteral("MAJ_CLE"), QStringLiteral("999")}, {QStringLiteral("MAJ_VALEUR"), QStringLiteral("Absente")},
                                    {QStringLiteral("MAJ_LIB"), QStringLiteral("Maj")}}}});
    // The list is shared by the program, not held by the TMajPaie object: it has to be set before
    // the update runs, and it is emptied afterwards so that the next cases do not inherit it.
    DefinirMigrationsMajPaie(MigrationsIntegreesPaie());
    TMajPaie().MettreAJour(false);
    DefinirMigrationsMajPaie({});
    EXPECT_EQ(banc.Lire(QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE")), QStringList{QStringLiteral("90")});
    EXPECT_EQ(banc.LignesCaisse(), KLignesApresMigration40);
    // Both migrations leave their mark: B1 is regrouped by the first, and U1 takes its new label
    // and address from the second. MORNAY_RT, copied from B1 with SIREN 111111111, is not on a
    // former SIRET and so is left alone by version 87. No DO_PREV appears, as there is no G025 row
    // to copy.
    EXPECT_EQ(banc.Bordereaux(), (QStringList{QStringLiteral("B1|H023|C_B1|I|Prevoyance Mornay|1 rue B1|B1"),
                                              QStringLiteral("MORNAY_RT|G023|#MORNAY_RT|R|MORNAY retraite|1 rue B1|B1"),
                                              QStringLiteral("U1||C_U1|U|Urssaf Rhône|Adresse Urssaf Rhône|U1")}));
}

// Runs each case of the fixture once per engine, with the same expected values for both.
INSTANTIATE_TEST_SUITE_P(Moteurs, MigrationsPaie, testing::Values(kwebases::TMoteurBase::Jet, kwebases::TMoteurBase::MariaDB),
                         [](const testing::TestParamInfo<kwebases::TMoteurBase>& Info) {
                             // The returned text ends the case name, and GoogleTest wants it
                             // unique and made of letters, digits or underscores. Anything other
                             // than MariaDB is called "Jet", so a third engine needs its own name
                             // here.
                             return std::string(Info.param == kwebases::TMoteurBase::MariaDB ? "MariaDB" : "Jet");
                         });

}   // namespace
