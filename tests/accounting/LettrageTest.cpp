// Lettering on a real dossier base: the next code, the partial-lettering setting, lettering,
// partial groups that complete, removals and their tidying, whole groups, the late-line flag, the
// batches of 50 line codes, account ranges and lists, the queue, the VAT-on-receipts links, the
// counter-entry date, and the online copy on the private MariaDB with a failure in the middle.
#include "BancLettrage.h"
#include "GenererEcritureScripte.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using namespace kwecompta;

// ---- Next code ----

struct TCasCode {
    // Tag of the case, handed to KWE_CAS_NOMME and kept distinct from the others, since googletest
    // refuses two cases of one suite with the same name.
    const char* Nom;
    const char* Code;
    const char* Suivant;
};
KWE_CAS_NOMME(TCasCode, Nom)

class CodeSuivant : public ::testing::TestWithParam<TCasCode> {};

// The code counts in letters with a carry from the right: a Z becomes A and moves the letter
// before it, so AZ gives BA, ZAZ gives ZBA and AZZZ gives BAAA. When every letter is a Z the code
// grows by one, as ZZ gives AAA.
TEST_P(CodeSuivant, Sequence)
{
    EXPECT_EQ(IncrementerCodeLettrage(QString::fromLatin1(GetParam().Code)), QString::fromLatin1(GetParam().Suivant));
}

// Two cases leave the plain count. ZZZZ cannot grow to a fifth letter and starts again at A, and
// lower-case input comes back in capitals, ab giving AC. The empty code, that of an account not
// yet lettered, gives A.
INSTANTIATE_TEST_SUITE_P(Lettrage, CodeSuivant,
                         ::testing::Values(TCasCode{"Vide_A", "", "A"}, TCasCode{"A_B", "A", "B"}, TCasCode{"Z_AA", "Z", "AA"},
                                           TCasCode{"AZ_BA", "AZ", "BA"}, TCasCode{"ZZ_AAA", "ZZ", "AAA"},
                                           TCasCode{"ZZZ_AAAA", "ZZZ", "AAAA"}, TCasCode{"AZZZ_BAAA", "AZZZ", "BAAA"},
                                           TCasCode{"ZZZZ_RepartAA", "ZZZZ", "A"}, TCasCode{"Minuscules_ab_AC", "ab", "AC"},
                                           TCasCode{"AZZ_BAA", "AZZ", "BAA"}, TCasCode{"ZAZ_ZBA", "ZAZ", "ZBA"},
                                           TCasCode{"ABCD_ABCE", "ABCD", "ABCE"}),
                         kwetest::NomDuCas());

TEST(CodeSuivantLongueur, CinqCaracteresOuPlusSontRefuses)
{
    // The length alone decides: ABCDE is refused although its last letter could move on without a
    // carry.
    for (const char* code : {"ABCDE", "ZZZZZ", "AAAAAA"}) {
        try {
            IncrementerCodeLettrage(QString::fromLatin1(code));
            // Reached when the call returned normally; without it a code that is accepted would
            // pass the test unseen.
            ADD_FAILURE() << code;
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Le numéro de lettrage doit avoir entre 0 et 4 caractères !"));
        }
    }
}

// ---- The fixture ----

// Counts the statements the object sends to each side.
class TLettrageCompte : public TLettrage {
public:
    using TLettrage::TLettrage;
    // Statements in the order they were sent, one list for the dossier base and one for its online
    // copy. The lists grow for the life of the object, so a test that counts a single call clears
    // them first or builds a new object.
    QStringList Dossier, Copie;

protected:
    void ExecuterSurDossier(const QString& Requete) override
    {
        // Noted before it runs, so a statement that fails is in the list too.
        Dossier << Requete;
        TLettrage::ExecuterSurDossier(Requete);
    }
    void ExecuterSurCopie(const QString& Requete) override
    {
        Copie << Requete;
        TLettrage::ExecuterSurCopie(Requete);
    }
};

// Counts by prefix, so the text given must reach far enough to tell one kind of statement from
// another: the prefix up to "SET LE_LET = " leaves out the updates of COMPTE.
int Nombre(const QStringList& Requetes, const QString& Debut)
{
    return int(std::count_if(Requetes.begin(), Requetes.end(), [&](const QString& r) { return r.startsWith(Debut); }));
}

// Builds a group in which every line carries the same date. The default 0 is the null date, which
// shows as "-" when it is stored as the lettering date.
TDictionnaireLeCodeDate Groupe(std::initializer_list<int> Codes, TDateTime Date = 0)
{
    TDictionnaireLeCodeDate g;
    for (int c : Codes)
        g[c] = Date;
    return g;
}

// Each test gets bases of its own, so the codes can be predicted: 411000 starts from the last code
// Z and gives AA first, while 401000 has no code yet and gives A.
class LettrageFixture : public ::testing::TestWithParam<kwebases::TMoteurBase> {
protected:
    void SetUp() override
    {
        // Stays empty for the Jet run; the MariaDB run fills it with the server on which the
        // dossier base is built.
        std::optional<kwetest::TServeurMariaDB> serveurDossier;
        if (GetParam() == kwebases::TMoteurBase::MariaDB) {
            KWE_EXIGER_MARIADB(serveur);
            serveurDossier = serveur;
        }
        FBanc = std::make_unique<TBancCompta>(DescriptionComptaCabinetLettrage(), DescriptionComptaDossierLettrage(),
                                              GetParam(), serveurDossier);
        DataModuleBDDCompta()->OuvrirCommun(false);
        FBanc->OuvrirDossierCompta();
    }
    void TearDown() override
    {
        // The connection is held by the data module and not by FCopie, so it has to be closed
        // before the copy it is bound to is destroyed. Tests without a copy leave it unconnected.
        if (DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Connected())
            DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
        // The copy goes before the bench because it was built under the bench's root folder.
        FCopie.reset();
        FBanc.reset();
    }
    // The online copy on the private MariaDB, published in real time (mode 0) or not.
    void LierCopie(const kwetest::TServeurMariaDB& Serveur, int ModePublication = 0)
    {
        FCopie = std::make_unique<kwebases::TBaseConstruite>(DescriptionCopieLettrage(), kwebases::TMoteurBase::MariaDB,
                                                             FBanc->Racine(), Serveur);
        FCopie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        // The publication mode is read from the dossier's own settings row, so it is written there
        // and TablePARAMETRE is then refreshed; otherwise the module would go on with the row it
        // read when the dossier was opened.
        ExecuterDossier(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = %1").arg(ModePublication));
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
    }
    void FixerLettragePartielCabinet(const QString& Valeur)
    {
        TBancCompta::Executer(FBanc->BaseCabinet(), QStringLiteral("UPDATE CABINET_PARAMETRE SET CAB_LET_PARTIEL = %1")
                                                        .arg(KWEValSQLJet::Dialecte().Texte(Valeur)));
        // The update went straight to the base, behind the module's table, which has to be read
        // again to show the new value.
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableCABINET_PARAMETRE()});
    }
    static QString Compte(const QString& Colonnes, const QString& Code = QStringLiteral("411000"))
    {
        return ValeurDossier(QStringLiteral("SELECT %1 FROM COMPTE WHERE CPT_CODE = \"%2\"").arg(Colonnes, Code));
    }
    // Declared before FCopie so that, even without TearDown, the members would be destroyed in the
    // right order, the copy first.
    std::unique_ptr<TBancCompta> FBanc;
    std::unique_ptr<kwebases::TBaseConstruite> FCopie;
};

// The dossier base on the Jet stand-in, and on the MariaDB server (its transaction then is the
// server's, with the readings of the call inside it).
INSTANTIATE_TEST_SUITE_P(Lettrage, LettrageFixture,
                         ::testing::Values(kwebases::TMoteurBase::Jet, kwebases::TMoteurBase::MariaDB),
                         [](const ::testing::TestParamInfo<kwebases::TMoteurBase>& i) {
                             return std::string(i.param == kwebases::TMoteurBase::Jet ? "Jet" : "MariaDB");
                         });

// ---- Partial lettering allowed ----

TEST_P(LettrageFixture, LettragePartielAutoriseSelonLeDossierPuisLeCabinet)
{
    struct TCas {
        const char* Dossier;
        const char* Cabinet;
        bool Autorise;
    };
    // The dossier's O or N decides alone and C hands the question to the firm. An empty value
    // counts as a refusal on both sides: C with an empty firm setting gives false, and so does an
    // empty dossier setting when the firm says O.
    for (const TCas& c : {TCas{"O", "N", true}, TCas{"C", "O", true}, TCas{"C", "N", false}, TCas{"C", "", false},
                          TCas{"N", "O", false}, TCas{"", "O", false}}) {
        FixerParametre(QStringLiteral("PAR_LET_PARTIEL"), QString::fromLatin1(c.Dossier));
        FixerLettragePartielCabinet(QString::fromLatin1(c.Cabinet));
        EXPECT_EQ(LettragePartielAutorise(), c.Autorise) << c.Dossier << "/" << c.Cabinet;
    }
}

// ---- Complete lettering ----

TEST_P(LettrageFixture, UnGroupeRecoitLeCodeSuivantDuCompteEtLaDateLaPlusRecenteDuGroupe)
{
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    AjouterLigne(2, QStringLiteral("411000"), 15, 2, 0, 60);
    AjouterLigne(3, QStringLiteral("411000"), 20, 3, 0, 40);
    AjouterLigne(4, QStringLiteral("411000"), 21, 3, 0, 5);
    TLettrageCompte l(QStringLiteral("411000"), Currency(), -1, 0);
    EXPECT_EQ(l.DernierLettrage(), QStringLiteral("Z"));
    TDictionnaireLeCodeDate g{{1, EncodeDate(2024, 1, 10)}, {2, EncodeDate(2024, 4, 2)}, {3, EncodeDate(2024, 3, 20)}};
    l.LettrerLignes(g, Currency());
    // The account's code after Z, its reminder level back to 0.
    EXPECT_EQ(Compte(QStringLiteral("CPT_DER_LET")), QStringLiteral("AA"));
    EXPECT_EQ(Compte(QStringLiteral("CPT_NIV_REL")), QStringLiteral("0"));
    // EtatLigne gives the code, the partial flag, the late-line flag and the lettering date, with
    // "-" for a missing code or date.
    for (int c : {1, 2, 3})
        EXPECT_EQ(EtatLigne(c), QStringLiteral("AA 0 0 02/04/2024")) << c;
    EXPECT_EQ(EtatLigne(4), QStringLiteral("- 0 0 -"));
    // With a null remainder no counter-entry is passed, and -1 stands for the absent line.
    EXPECT_EQ(l.CodeContrepartie(), -1);
    // The next group gets the next code; a code of the account is never taken back.
    TDictionnaireLeCodeDate g2{{4, EncodeDate(2024, 3, 21)}};
    l.LettrerLignes(g2, Currency());
    EXPECT_EQ(EtatLigne(4), QStringLiteral("AB 0 0 21/03/2024"));
    l.DelettrerGroupe(QStringLiteral("AB"), true);
    EXPECT_EQ(EtatLigne(4), QStringLiteral("- 0 0 -"));
    // The account still counts AB after its group is gone, so the next group would get AC and two
    // groups cannot share a code over time.
    EXPECT_EQ(l.DernierLettrage(), QStringLiteral("AB"));
}

TEST_P(LettrageFixture, UnGroupeVideNEcritRienNiNeRafraichitNiNeConsommeDeCode)
{
    TLettrageCompte l(QStringLiteral("411000"), Currency(), -1, 0);
    TKWETable* lignes = DataModuleBDDCompta()->TableLIGNE_ECRITURE();
    // The table starts closed and the refresh after a lettering opens it, so Active serves below
    // as the sign that a refresh took place.
    ASSERT_FALSE(lignes->Active());
    TDictionnaireLeCodeDate vide;
    l.LettrerLignes(vide, Currency());
    l.LettrerLignesPartiel(vide, QString());
    // Even with the code of an existing group, an empty dictionary stops before any statement.
    l.LettrerLignesPartiel(vide, QStringLiteral("AA"));
    l.DelettrerLignes(vide);
    EXPECT_TRUE(l.Dossier.isEmpty()) << l.Dossier.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(lignes->Active());
    EXPECT_EQ(Compte(QStringLiteral("CPT_DER_LET")), QStringLiteral("Z"));
    // A group that is not empty refreshes the lines afterwards.
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    l.DelettrerLignes(Groupe({1}));
    EXPECT_TRUE(lignes->Active());
}

TEST_P(LettrageFixture, CinquanteCodesFontUneRequeteParEtapeCinquanteEtUnDeux)
{
    // Days run from 1 to 28 and months from 1 to 6, so every date exists and none falls after the
    // end of N on 30/06/2024. The late flag therefore stays at 0 in the states expected below.
    for (int i = 1; i <= 51; ++i)
        AjouterLigne(i, QStringLiteral("411000"), 1 + i % 28, 1 + i % 6, i, 0);
    const QString ecriture = QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = ");
    {
        TDictionnaireLeCodeDate g;
        for (int i = 1; i <= 50; ++i)
            g[i] = EncodeDate(2024, 2, 1);
        TLettrageCompte l(QStringLiteral("411000"), Currency(), -1, 0);
        l.LettrerLignes(g, Currency());
        EXPECT_EQ(Nombre(l.Dossier, ecriture), 1);
        EXPECT_EQ(EtatLigne(50), QStringLiteral("AA 0 0 01/02/2024"));
        EXPECT_EQ(EtatLigne(51), QStringLiteral("- 0 0 -"));
    }
    {
        TDictionnaireLeCodeDate g;
        for (int i = 1; i <= 51; ++i)
            g[i] = EncodeDate(2024, 2, 1);
        TLettrageCompte l(QStringLiteral("411000"), Currency(), -1, 0);
        l.LettrerLignes(g, Currency());
        // Asserted rather than expected, because both batches are read by index just below.
        ASSERT_EQ(Nombre(l.Dossier, ecriture), 2);
        // The account's code statements come first; then the line batches.
        const QStringList lots = l.Dossier.filter(QRegularExpression(QStringLiteral("^UPDATE LIGNE_ECRITURE SET LE_LET = ")));
        // Each line code adds one "(LE_CODE = " to the condition, so counting that text gives the
        // size of the batch: 50, then the single line left over.
        EXPECT_EQ(lots[0].count(QStringLiteral("(LE_CODE = ")), 50);
        EXPECT_EQ(lots[1].count(QStringLiteral("(LE_CODE = ")), 1);
        for (int c : {1, 50, 51})
            EXPECT_EQ(EtatLigne(c), QStringLiteral("AB 0 0 01/02/2024")) << c;
    }
    // Unlettering: one statement per batch as well.
    TLettrageCompte l(QStringLiteral("411000"), Currency(), -1, 0);
    // Unlettering writes LE_LET as well, so the same prefix counts its batches. The object is new
    // and its list holds this call's statements alone.
    TDictionnaireLeCodeDate g;
    for (int i = 1; i <= 51; ++i)
        g[i] = 0;
    l.DelettrerLignes(g);
    EXPECT_EQ(Nombre(l.Dossier, ecriture), 2);
    EXPECT_EQ(EtatLigne(51), QStringLiteral("- 0 0 -"));
}

TEST_P(LettrageFixture, UneLigneApresLaFinDeNMarqueLesLignesDonneesDuGroupe)
{
    AjouterLigne(1, QStringLiteral("411000"), 10, 6, 100, 0);
    AjouterLigne(2, QStringLiteral("411000"), 5, 8, 0, 100);
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    TDictionnaireLeCodeDate g{{1, EncodeDate(2024, 6, 10)}, {2, EncodeDate(2024, 8, 5)}};
    l.LettrerLignes(g, Currency());
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 0 1 05/08/2024"));
    EXPECT_EQ(EtatLigne(2), QStringLiteral("AA 0 1 05/08/2024"));
    // A date limit before the late line: the group is not late.
    AjouterLigne(3, QStringLiteral("411000"), 10, 6, 100, 0);
    AjouterLigne(4, QStringLiteral("411000"), 5, 8, 0, 100);
    TLettrage borne(QStringLiteral("411000"), Currency(), -1, EncodeDate(2024, 6, 30));
    // Null dates are stored as they are: the complete lettering does not look up the lines' own
    // dates, hence the "-" below.
    TDictionnaireLeCodeDate g2{{3, 0}, {4, 0}};
    borne.LettrerLignes(g2, Currency());
    EXPECT_EQ(EtatLigne(3), QStringLiteral("AB 0 0 -"));
    // Removing the lines (without dates, as the callers give them) takes the flag away.
    l.DelettrerLignes(Groupe({1, 2}));
    EXPECT_EQ(EtatLigne(1), QStringLiteral("- 0 0 -"));
    EXPECT_EQ(EtatLigne(2), QStringLiteral("- 0 0 -"));
}

// ---- Partial lettering ----

TEST_P(LettrageFixture, UnGroupePartielQuiSEquilibreDevientUnLettrageDateDeSaDerniereLigne)
{
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    AjouterLigne(2, QStringLiteral("411000"), 25, 3, 0, 40);
    AjouterLigne(3, QStringLiteral("411000"), 12, 2, 0, 60);
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    // An empty code asks for a new group. The date 05/05/2024 is left aside, since a group that is
    // still partial carries no lettering date.
    l.LettrerLignesPartiel(Groupe({1}, EncodeDate(2024, 5, 5)), QString());
    // A new partial group takes the account's next code; a single line never completes.
    EXPECT_EQ(Compte(QStringLiteral("CPT_DER_LET")), QStringLiteral("AA"));
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 1 0 -"));
    // Giving the code of an existing group adds the line to it without taking a new code, so the
    // account stays at AA.
    l.LettrerLignesPartiel(Groupe({2}), QStringLiteral("AA"));
    EXPECT_EQ(EtatLigne(2), QStringLiteral("AA 1 0 -"));
    EXPECT_EQ(Compte(QStringLiteral("CPT_DER_LET")), QStringLiteral("AA"));
    // The third line balances the group: complete, dated with its latest line (25/03).
    l.LettrerLignesPartiel(Groupe({3}), QStringLiteral("AA"));
    for (int c : {1, 2, 3})
        EXPECT_EQ(EtatLigne(c), QStringLiteral("AA 0 0 25/03/2024")) << c;
}

TEST_P(LettrageFixture, UneLigneSeuleASoldeNulResteUnGroupePartiel)
{
    // Debit and credit are both 0, so the balance is null from the start. A group needs a second
    // line before a null balance makes it complete.
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 0, 0);
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    l.LettrerLignesPartiel(Groupe({1}), QString());
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 1 0 -"));
}

TEST_P(LettrageFixture, UnGroupePartielAvecUneLigneTardiveMarqueToutesSesLignes)
{
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    AjouterLigne(2, QStringLiteral("411000"), 5, 9, 0, 40);
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    l.LettrerLignesPartiel(Groupe({1}), QString());
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 1 0 -"));
    l.LettrerLignesPartiel(Groupe({2}), QStringLiteral("AA"));
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 1 1 -"));
    EXPECT_EQ(EtatLigne(2), QStringLiteral("AA 1 1 -"));
}

TEST_P(LettrageFixture, RetirerUneLigneDUnGroupePartielDeDeuxDissoutLAutreQuandLePartielEstAutorise)
{
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    AjouterLigne(2, QStringLiteral("411000"), 5, 9, 0, 40);
    AjouterLigne(3, QStringLiteral("411000"), 6, 2, 50, 0);
    AjouterLigne(4, QStringLiteral("411000"), 7, 2, 0, 10);
    AjouterLigne(5, QStringLiteral("411000"), 8, 2, 0, 10);
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    l.LettrerLignesPartiel(Groupe({1, 2}), QString());
    l.LettrerLignesPartiel(Groupe({3, 4, 5}), QString());
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 1 1 -"));
    // Line 2 (the late one) leaves: line 1 is left alone in AA and dissolved by the same removal.
    l.DelettrerLignePartiel(2);
    EXPECT_EQ(EtatLigne(2), QStringLiteral("- 0 0 -"));
    EXPECT_EQ(EtatLigne(1), QStringLiteral("- 0 0 -"));
    // AB keeps two lines.
    l.DelettrerLignePartiel(5);
    EXPECT_EQ(EtatLigne(3), QStringLiteral("AB 1 0 -"));
    EXPECT_EQ(EtatLigne(4), QStringLiteral("AB 1 0 -"));
    // Partial lettering not allowed: a group left with one line stays as it is.
    FixerParametre(QStringLiteral("PAR_LET_PARTIEL"), QStringLiteral("N"));
    l.DelettrerLignePartiel(4);
    EXPECT_EQ(EtatLigne(3), QStringLiteral("AB 1 0 -"));
}

// Taking one line out can change the lines that stay: after each removal the partial groups are
// looked at again, and one that now balances loses its partial flag, gets the date of its latest
// line and has its late flag worked out afresh.
TEST_P(LettrageFixture, LeRangementCompleteLesGroupesPartielsEquilibresEtRetireLeDrapeauTardif)
{
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    AjouterLigne(2, QStringLiteral("411000"), 11, 2, 0, 100);
    AjouterLigne(3, QStringLiteral("411000"), 12, 2, 0, 30);
    AjouterLigne(4, QStringLiteral("411000"), 10, 3, 70, 0);
    AjouterLigne(5, QStringLiteral("411000"), 20, 3, 0, 70);
    AjouterLigne(6, QStringLiteral("411000"), 1, 10, 5, 0);
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    l.LettrerLignesPartiel(Groupe({1, 2, 3}), QString());   // AA: 100 - 130
    l.LettrerLignesPartiel(Groupe({4, 5, 6}), QString());   // AB: 75 - 70, with a line after N
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 1 0 -"));
    EXPECT_EQ(EtatLigne(4), QStringLiteral("AB 1 1 -"));
    // Line 3 leaves AA, which then balances; line 6 leaves AB, which balances and has no late line.
    l.DelettrerLignePartiel(3);
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 0 0 11/02/2024"));
    EXPECT_EQ(EtatLigne(2), QStringLiteral("AA 0 0 11/02/2024"));
    l.DelettrerLignePartiel(6);
    EXPECT_EQ(EtatLigne(4), QStringLiteral("AB 0 0 20/03/2024"));
    EXPECT_EQ(EtatLigne(5), QStringLiteral("AB 0 0 20/03/2024"));
}

TEST_P(LettrageFixture, SupprimerLettragesPartielsNeTouchePasAuxLettragesComplets)
{
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    AjouterLigne(2, QStringLiteral("411000"), 5, 9, 0, 40);
    AjouterLigne(3, QStringLiteral("411000"), 6, 2, 50, 0);
    AjouterLigne(4, QStringLiteral("411000"), 7, 2, 0, 50);
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    l.LettrerLignesPartiel(Groupe({1, 2}), QString());
    TDictionnaireLeCodeDate g{{3, EncodeDate(2024, 2, 7)}, {4, EncodeDate(2024, 2, 7)}};
    l.LettrerLignes(g, Currency());
    SupprimerLettragesPartiels();
    EXPECT_EQ(EtatLigne(1), QStringLiteral("- 0 0 -"));
    EXPECT_EQ(EtatLigne(2), QStringLiteral("- 0 0 -"));
    EXPECT_EQ(EtatLigne(3), QStringLiteral("AB 0 0 07/02/2024"));
}

// ---- Whole groups and accounts ----

TEST_P(LettrageFixture, DelettrerGroupeVideRienDeuxCodesLesDeuxEtUnAutreCompteRien)
{
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    AjouterLigne(2, QStringLiteral("411000"), 11, 1, 0, 100);
    AjouterLigne(3, QStringLiteral("411000"), 12, 1, 5, 0);
    AjouterLigne(4, QStringLiteral("411000"), 13, 1, 0, 5);
    AjouterLigne(5, QStringLiteral("401000"), 13, 1, 0, 5);
    TLettrageCompte l(QStringLiteral("411000"), Currency(), -1, 0);
    TDictionnaireLeCodeDate a{{1, EncodeDate(2024, 1, 11)}, {2, EncodeDate(2024, 1, 11)}};
    TDictionnaireLeCodeDate b{{3, EncodeDate(2024, 1, 13)}, {4, EncodeDate(2024, 1, 13)}};
    l.LettrerLignes(a, Currency());
    l.LettrerLignes(b, Currency());
    // Codes are counted per account, so 401000 begins at A while 411000 is already at AB. A code
    // identifies a group only together with its account.
    TLettrage autre(QStringLiteral("401000"), Currency(), -1, 0);
    TDictionnaireLeCodeDate c{{5, EncodeDate(2024, 1, 13)}};
    autre.LettrerLignes(c, Currency());
    ASSERT_EQ(EtatLigne(5), QStringLiteral("A 0 0 13/01/2024"));
    // Drops the statements of the two letterings, so that the emptiness checked next concerns the
    // blank code alone.
    l.Dossier.clear();
    l.DelettrerGroupe(QStringLiteral("   "), true);
    EXPECT_TRUE(l.Dossier.isEmpty());
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 0 0 11/01/2024"));
    // "A" is a code of 401000 only: untouched by the removal on 411000.
    l.DelettrerGroupe(QStringLiteral("AA;AB;A"), true);
    for (int c : {1, 2, 3, 4})
        EXPECT_EQ(EtatLigne(c), QStringLiteral("- 0 0 -")) << c;
    EXPECT_EQ(EtatLigne(5), QStringLiteral("A 0 0 13/01/2024"));
}

TEST_P(LettrageFixture, UnCodeOuUnCompteAvecGuillemetsNeChangePasLaRequete)
{
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    AjouterLigne(2, QStringLiteral("401000"), 10, 1, 100, 0);
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    TDictionnaireLeCodeDate g{{1, EncodeDate(2024, 1, 10)}};
    l.LettrerLignes(g, Currency());
    TLettrage autre(QStringLiteral("401000"), Currency(), -1, 0);
    TDictionnaireLeCodeDate g2{{2, EncodeDate(2024, 1, 10)}};
    autre.LettrerLignes(g2, Currency());
    // A code list that would close the literal and widen the condition clears nothing.
    l.DelettrerGroupe(QStringLiteral("X\") OR (1=1) OR (LE_LET = \""), true);
    // The same with a backslash before the quote. MariaDB by default reads a backslash in a
    // literal as an escape and Jet does not, so the text must be written in the way of the engine
    // in use.
    l.DelettrerGroupe(QStringLiteral("X\\\") OR (1=1) OR (LE_LET = \\\""), true);
    // The semicolon splits this text into two codes, each written as a literal of its own, this
    // time with single quotes inside.
    l.DelettrerGroupe(QStringLiteral("X\\';Y') OR (1=1) OR (LE_LET = '"), true);
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 0 0 10/01/2024"));
    EXPECT_EQ(EtatLigne(2), QStringLiteral("A 0 0 10/01/2024"));
    for (const QString& compte : {QStringLiteral("4\") OR (\"1\" = \"1"), QStringLiteral("4\\\") OR (\"1\" = \"1"),
                                  QStringLiteral("4\\') OR ('1' = '1")}) {
        // The account's code goes into the condition too and gets the same treatment.
        // DelettrerGroupe does not check that the account exists: it raises nothing and matches no
        // line.
        TLettrage piege(compte, Currency(), -1, 0);
        piege.DelettrerGroupe(QStringLiteral("AA;A"), true);
    }
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 0 0 10/01/2024"));
    EXPECT_EQ(EtatLigne(2), QStringLiteral("A 0 0 10/01/2024"));
}

TEST_P(LettrageFixture, LesComptesInconnusOuNonLettrablesEtLAbsenceDeCompteSontRefuses)
{
    // One account is missing from the chart and the other is there without being open to
    // lettering; the same message covers both.
    for (const char* compte : {"999999", "512000"}) {
        TLettrage l(QString::fromLatin1(compte), Currency(), -1, 0);
        try {
            l.Lettrage();
            ADD_FAILURE() << compte;
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Compte %1 non trouvé ou non lettrable").arg(QString::fromLatin1(compte)));
        }
    }
    // An empty setting is lettrable; no account: nothing to check.
    TLettrage(QStringLiteral("471000"), Currency(), -1, 0).Lettrage();
    TLettrage(QString(), Currency(), -1, 0).Lettrage();
    TLettrage inconnu(QStringLiteral("999999"), Currency(), -1, 0);
    // Reading the last code and moving it on both need the account's row, and both report its
    // absence with a message of their own, different from that of Lettrage.
    for (auto appel : {std::function<void()>([&] { inconnu.DernierLettrage(); }),
                       std::function<void()>([&] { inconnu.IncDernierLettrage(); })}) {
        try {
            appel();
            ADD_FAILURE();
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Compte \"999999\" non trouvé !"));
        }
    }
    // Lettrage accepts an object without account, but a removal needs one to limit its condition;
    // without it the codes of every account would match.
    TLettrage sansCompte(QString(), Currency(), -1, 0);
    try {
        sansCompte.DelettrerGroupe(QStringLiteral("AA"), true);
        ADD_FAILURE();
    } catch (const EGestion&) {
        // This handler stands before the general one so that an EGestion cannot pass for the plain
        // Exception expected below.
        ADD_FAILURE() << "not a business error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Aucun compte n'a été indiqué !"));
    }
}

TEST_P(LettrageFixture, UnCodeDeCinqLettresSurLeCompteNEcritRien)
{
    // Five letters are more than IncrementerCodeLettrage accepts, so the lettering must stop when
    // it asks for the next code, before any line is written.
    ExecuterDossier(QStringLiteral("UPDATE COMPTE SET CPT_DER_LET = \"ABCDE\" WHERE CPT_CODE = \"411000\""));
    // The row was changed behind the module's open table; without the refresh the account would
    // still show Z.
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableCOMPTE()});
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    TLettrageCompte l(QStringLiteral("411000"), Currency(), -1, 0);
    TDictionnaireLeCodeDate g{{1, EncodeDate(2024, 1, 10)}};
    EXPECT_THROW(l.LettrerLignes(g, Currency()), EGestion);
    // Only the statement that locks the account's row ran, in the transaction rolled back.
    EXPECT_EQ(l.Dossier, QStringList{QStringLiteral("UPDATE COMPTE SET CPT_NIV_REL = 0 WHERE (CPT_CODE = \"411000\")")});
    EXPECT_EQ(EtatLigne(1), QStringLiteral("- 0 0 -"));
    EXPECT_EQ(Compte(QStringLiteral("CPT_DER_LET")), QStringLiteral("ABCDE"));
    // The locking statement had set the reminder level to 0. Finding 3 again proves that the
    // transaction was really rolled back and not merely left without further writes.
    EXPECT_EQ(Compte(QStringLiteral("CPT_NIV_REL")), QStringLiteral("3"));
}

TEST_P(LettrageFixture, ModeFourchettesLignesTardivesLuesALaCreationEtListeDeComptesPar150)
{
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    AjouterLigne(2, QStringLiteral("411000"), 5, 9, 0, 100);
    AjouterLigne(3, QStringLiteral("401000"), 5, 2, 0, 100);
    AjouterLigne(4, QStringLiteral("401000"), 6, 2, 100, 0);
    TFourchettes f;
    FourchettesParDefaut(f);
    // Takes every account whose code begins with 4, so both 401000 and 411000; the other ranges
    // keep the defaults set just before.
    f[0] = {QStringLiteral("4"), QStringLiteral("4zzzzzzzzzzzz")};
    TLettrage l(f, Currency(), -1, 0);
    EXPECT_TRUE(l.FourchetteDeComptes());
    // Ranges say which accounts the object covers, but a lettering needs a single one: SetCptCode
    // chooses it, and each account goes on with its own series of codes.
    l.SetCptCode(QStringLiteral("411000"));
    TDictionnaireLeCodeDate g{{1, EncodeDate(2024, 1, 10)}, {2, EncodeDate(2024, 9, 5)}};
    l.LettrerLignes(g, Currency());
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 0 1 05/09/2024"));
    l.SetCptCode(QStringLiteral("401000"));
    TDictionnaireLeCodeDate g2{{3, EncodeDate(2024, 2, 6)}, {4, EncodeDate(2024, 2, 6)}};
    l.LettrerLignes(g2, Currency());
    EXPECT_EQ(EtatLigne(3), QStringLiteral("A 0 0 06/02/2024"));
    // A list of 151 accounts: two lists, the second holding 401000.
    TStringList comptes;
    // Gives 900000 to 900149, exactly one full list of 150, so that 401000 falls alone into the
    // second.
    for (int i = 0; i < 150; ++i)
        comptes.Add(QStringLiteral("9%1").arg(i, 5, 10, QLatin1Char('0')));
    comptes.Add(QStringLiteral("401000"));
    TFourchettes sansBornes{};
    TLettrageCompte liste(&comptes, sansBornes, Currency(), -1, 0);
    EXPECT_FALSE(liste.FourchetteDeComptes());
    // Both codes exist in the dossier, but the list covers 401000 and not 411000: A is cleared and
    // AA stays.
    liste.DelettrerGroupe(QStringLiteral("A;AA"), true);
    ASSERT_EQ(liste.Dossier.size(), 2);
    EXPECT_EQ(liste.Dossier[0].count(QStringLiteral("\"9")), 150);
    EXPECT_TRUE(liste.Dossier[1].contains(QStringLiteral("(CPT_CODE IN (\"401000\"))")));
    EXPECT_EQ(EtatLigne(3), QStringLiteral("- 0 0 -"));
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 0 1 05/09/2024"));
    // The ranges clear 411000 as well.
    TLettrageCompte fourchettes(&comptes, f, Currency(), -1, 0);
    // The object has both the list and the ranges: two statements for the 151 accounts and one for
    // the ranges, so three in all. The last is the one that reaches 411000.
    fourchettes.DelettrerGroupe(QStringLiteral("AA"), true);
    EXPECT_EQ(fourchettes.Dossier.size(), 3);
    EXPECT_EQ(EtatLigne(1), QStringLiteral("- 0 0 -"));
}

TEST_P(LettrageFixture, LaFileLettreLesGroupesDuCompteEnCoursDansLOrdre)
{
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    AjouterLigne(2, QStringLiteral("411000"), 11, 1, 0, 100);
    AjouterLigne(3, QStringLiteral("411000"), 12, 1, 10, 0);
    AjouterLigne(4, QStringLiteral("401000"), 12, 1, 10, 0);
    TStringList comptes;
    TLettrage l(&comptes, TFourchettes{}, Currency(), -1, 0);
    auto* file = l.ListeLettrage();
    ASSERT_NE(file, nullptr);
    // An entry pairs an account with the lines, the remainder, the partial flag and the group's
    // code, an empty code asking for a new one. The queue owns the entry.
    file->emplace_back(QStringLiteral("411000"),
                       std::make_unique<TListeALettrer>(TDictionnaireLeCodeDate{{1, EncodeDate(2024, 1, 11)},
                                                                                {2, EncodeDate(2024, 1, 11)}},
                                                        Currency(), false, QString()));
    file->emplace_back(QStringLiteral("401000"), std::make_unique<TListeALettrer>(Groupe({4}), Currency(), true, QString()));
    file->emplace_back(QStringLiteral("411000"), std::make_unique<TListeALettrer>(Groupe({3}), Currency(), true, QString()));
    l.SetCptCode(QStringLiteral("411000"));
    l.LettrageContinu();
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 0 0 11/01/2024"));
    EXPECT_EQ(EtatLigne(3), QStringLiteral("AB 1 0 -"));
    EXPECT_EQ(EtatLigne(4), QStringLiteral("- 0 0 -"));
    ASSERT_EQ(file->size(), 1u);
    EXPECT_EQ(file->front().first, QStringLiteral("401000"));
    // A single-account object has no queue.
    TLettrage seul(QStringLiteral("411000"), Currency(), -1, 0);
    EXPECT_EQ(seul.ListeLettrage(), nullptr);
    // Must do nothing and not fail when there is no queue.
    seul.LettrageContinu();
}

// ---- VAT on receipts ----

void AjouterTVA(TKWEMemTable& t, int LeCode, int Nature)
{
    t.Append();
    t.FieldByName(QStringLiteral("LECODE"))->SetAsString(QString::number(LeCode));
    t.FieldByName(QStringLiteral("CPTCODE"))->SetAsString(QStringLiteral("411000"));
    // In these tests the natures 1 and 2 are invoices and 3 is a payment.
    t.FieldByName(QStringLiteral("JNLNATURE"))->SetAsInteger(Nature);
    // Set to false here, so "multi" in a link below can come only from the lettering.
    t.FieldByName(QStringLiteral("MULTIREGLT"))->SetAsBoolean(false);
    t.Post();
}

QString LienTVA(TKWEMemTable& t, int LeCode)
{
    // FindKey also moves the table to the row found, and the fields read below are those of that
    // row. The key is the line code as text, in the form AjouterTVA stored it.
    if (!t.FindKey({Variant(QString::number(LeCode))}))
        return QStringLiteral("<absent>");
    return t.FieldByName(QStringLiteral("LECODEFACTURE"))->AsString() + QLatin1Char('/')
           + (t.FieldByName(QStringLiteral("MULTIREGLT"))->AsBoolean() ? QStringLiteral("multi") : QStringLiteral("un"));
}

TEST_P(LettrageFixture, LesReglementsSontLiesAuxFacturesDuGroupe)
{
    for (int i = 1; i <= 7; ++i)
        AjouterLigne(i, QStringLiteral("411000"), i, 1, 10, 0);
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    // The links are off by default and the memory table does not exist until they are asked for,
    // so it must not be used before SetAffecterTVAEncDec(true).
    EXPECT_FALSE(l.AffecterTVAEncDec());
    EXPECT_EQ(l.kbmMemTableTVAEncDec(), nullptr);
    l.SetAffecterTVAEncDec(true);
    ASSERT_TRUE(l.AffecterTVAEncDec());
    TKWEMemTable& t = *l.kbmMemTableTVAEncDec();
    AjouterTVA(t, 1, 1);
    AjouterTVA(t, 2, 2);
    AjouterTVA(t, 3, 3);
    AjouterTVA(t, 4, 1);
    AjouterTVA(t, 5, 3);
    AjouterTVA(t, 6, 3);
    // Two invoices, one payment (and a line without row).
    TDictionnaireLeCodeDate g{{1, 0}, {2, 0}, {3, 0}, {7, 0}};
    l.LettrerLignes(g, Currency());
    EXPECT_EQ(LienTVA(t, 3), QStringLiteral("1;2/un"));
    // One invoice, two payments.
    TDictionnaireLeCodeDate g2{{4, 0}, {5, 0}, {6, 0}};
    l.LettrerLignes(g2, Currency());
    EXPECT_EQ(LienTVA(t, 5), QStringLiteral("4/multi"));
    EXPECT_EQ(LienTVA(t, 6), QStringLiteral("4/multi"));
    EXPECT_EQ(LienTVA(t, 4), QStringLiteral("/un"));
}

TEST_P(LettrageFixture, AvecLaGenerationDeTVAUnReglementDePlusieursFacturesNEstPasLie)
{
    for (int i = 1; i <= 4; ++i)
        AjouterLigne(i, QStringLiteral("411000"), i, 1, 10, 0);
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    l.SetAffecterTVAEncDec(true);
    l.SetAutoriserGenerationTVAEncDec(true);
    ASSERT_TRUE(l.AffecterTVAEncDec());
    TKWEMemTable& t = *l.kbmMemTableTVAEncDec();
    AjouterTVA(t, 1, 1);
    AjouterTVA(t, 2, 1);
    AjouterTVA(t, 3, 3);
    AjouterTVA(t, 4, 3);
    // Two invoices for one payment, a case that is linked as "1;2" when the generation is not
    // allowed, leaves the payment without a link here.
    l.LettrerLignesPartiel(Groupe({1, 2, 3}), QString());
    EXPECT_EQ(LienTVA(t, 3), QStringLiteral("/un"));
    // One invoice and one payment, partial: linked, as several payments.
    l.LettrerLignesPartiel(Groupe({1, 4}), QString());
    EXPECT_EQ(LienTVA(t, 4), QStringLiteral("1/multi"));
    // The partial group got the null lettering date with its code.
    EXPECT_EQ(EtatLigne(4), QStringLiteral("AB 1 0 -"));
}

// ---- Counter-entry date ----

TEST_P(LettrageFixture, LaDateDeContrepartieEstLaDerniereDateDesLignesEnBase)
{
    for (int i = 1; i <= 51; ++i)
        AjouterLigne(i, QStringLiteral("411000"), 1 + i % 20, 1 + i % 5, 1, 0);
    AjouterLigne(60, QStringLiteral("411000"), 23, 6, 1, 0);
    TDictionnaireLeCodeDate g;
    // Later than every stored line, so this date would show at once in the result if the
    // dictionary's values were used.
    for (int i = 1; i <= 51; ++i)
        g[i] = EncodeDate(2030, 1, 1);
    // The dictionary's dates play no part; the latest line is in the second batch.
    g[60] = 0;
    EXPECT_EQ(DateLettrageGroupe(g), EncodeDate(2024, 6, 23));
    g.erase(60);
    EXPECT_EQ(DateLettrageGroupe(g), EncodeDate(2024, 5, 20));
    // An empty group has no line to look up and gives the null date.
    EXPECT_EQ(DateLettrageGroupe({}), TDateTime(0));
    // "J": today only up to the day after the end of N+1 (30/06/2025), long past.
    FixerParametre(QStringLiteral("PAR_CONTR_DATE"), QStringLiteral("J"));
    EXPECT_EQ(DateLettrageGroupe(g), EncodeDate(2024, 5, 20));
    // N+1 ending yesterday: today is the day after, still allowed; ending the day before, not.
    TDateTime& finN = DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0;
    // Puts the end of N one year before yesterday, so N+1 ends yesterday. If today were
    // 15/09/2025, N would end on 14/09/2024 and N+1 on 14/09/2025, and the 15th is the last day on
    // which today's date is taken.
    finN = DecalerAnnee(IncDay(Date(), -1), -1);
    EXPECT_EQ(DateLettrageGroupe(g), Date());
    // One day earlier: today is now two days after the end of N+1, and the date falls back to that
    // of the latest line.
    finN = DecalerAnnee(IncDay(Date(), -2), -1);
    EXPECT_EQ(DateLettrageGroupe(g), EncodeDate(2024, 5, 20));
    FixerParametre(QStringLiteral("PAR_CONTR_DATE"), QStringLiteral("N"));
    // The year end that allowed today's date under J is set again, so the result shows that N
    // leaves today out because of the setting and not because of the limit.
    finN = DecalerAnnee(IncDay(Date(), -1), -1);
    EXPECT_EQ(DateLettrageGroupe(g), EncodeDate(2024, 5, 20));
}

// ---- The online copy ----

TEST_P(LettrageFixture, LaCopieEnLigneRecoitLesMemesCodesDatesEtDrapeaux)
{
    KWE_EXIGER_MARIADB(serveur);
    LierCopie(serveur);
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    AjouterLigne(2, QStringLiteral("411000"), 5, 9, 0, 100);
    AjouterLigne(3, QStringLiteral("411000"), 6, 2, 50, 0);
    AjouterLigne(4, QStringLiteral("411000"), 7, 3, 0, 20);
    AjouterLigne(5, QStringLiteral("411000"), 8, 4, 0, 30);
    AjouterLigne(6, QStringLiteral("411000"), 9, 4, 0, 1);
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    TDictionnaireLeCodeDate g{{1, EncodeDate(2024, 1, 10)}, {2, EncodeDate(2024, 9, 5)}};
    l.LettrerLignes(g, Currency());
    l.LettrerLignesPartiel(Groupe({3, 4}), QString());
    // A partial group of one line, AC. It is there to be dissolved later by a removal that does
    // not name it.
    l.LettrerLignesPartiel(Groupe({6}), QString());
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(EtatLigneCopie(c), EtatLigne(c)) << c;
    EXPECT_EQ(EtatLigneCopie(1), QStringLiteral("AA 0 1 05/09/2024"));
    EXPECT_EQ(EtatLigneCopie(3), QStringLiteral("AB 1 0 -"));
    // Completion of the partial group on both sides, then the tidying of AC.
    l.LettrerLignesPartiel(Groupe({5}), QStringLiteral("AB"));
    EXPECT_EQ(EtatLigneCopie(5), QStringLiteral("AB 0 0 08/04/2024"));
    l.DelettrerLignes(Groupe({1}));
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(EtatLigneCopie(c), EtatLigne(c)) << c;
    EXPECT_EQ(EtatLigneCopie(6), QStringLiteral("- 0 0 -"));
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                  QStringLiteral("SELECT CPT_DER_LET FROM COMPTE WHERE CPT_CODE = \"411000\""));
    // AC is gone but stays the account's last code on the copy too, as it does in the dossier.
    EXPECT_EQ(q->Fields()[0]->AsString(), QStringLiteral("AC"));
    q.reset();
    // Whole groups, and the partial groups of the dossier (the copy is connected: enough).
    l.DelettrerGroupe(QStringLiteral("AA;AB"), true);
    EXPECT_EQ(EtatLigneCopie(2), QStringLiteral("- 0 0 -"));
    EXPECT_EQ(EtatLigneCopie(5), QStringLiteral("- 0 0 -"));
    l.LettrerLignesPartiel(Groupe({3, 4}), QString());
    // Leaves real-time publication while the connection stays open. The removal of the partial
    // groups still reaches the copy, whereas a lettering under the same mode does not, as the next
    // test shows.
    ExecuterDossier(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 1"));
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
    SupprimerLettragesPartiels();
    EXPECT_EQ(EtatLigneCopie(3), QStringLiteral("- 0 0 -"));
    EXPECT_EQ(EtatLigne(3), QStringLiteral("- 0 0 -"));
}

TEST_P(LettrageFixture, UnDossierPublieParLotsNeTouchePasLaCopie)
{
    KWE_EXIGER_MARIADB(serveur);
    // Mode 1 with a copy that is linked and could be written, so the absence of statements comes
    // from the mode and not from a missing connection.
    LierCopie(serveur, 1);
    AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
    TLettrageCompte l(QStringLiteral("411000"), Currency(), -1, 0);
    TDictionnaireLeCodeDate g{{1, EncodeDate(2024, 1, 10)}};
    l.LettrerLignes(g, Currency());
    EXPECT_TRUE(l.Copie.isEmpty());
    EXPECT_EQ(EtatLigneCopie(1), QStringLiteral("- 0 0 -"));
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 0 0 10/01/2024"));
}

// A failure on the copy in the second batch of 50: neither side keeps anything of the call, and
// the failure reaches the caller and the error log.
TEST_P(LettrageFixture, UnePanneDeLaCopieAuSecondLotLaisseLesDeuxCotesSansLettrage)
{
    KWE_EXIGER_MARIADB(serveur);
    LierCopie(serveur);
    for (int i = 1; i <= 60; ++i)
        AjouterLigne(i, QStringLiteral("411000"), 1 + i % 28, 1 + i % 6, i, 0);
    FCopie->Brut(QStringLiteral("CREATE TRIGGER panne_lettrage BEFORE UPDATE ON LIGNE_ECRITURE FOR EACH ROW BEGIN "
                                "IF NEW.LE_CODE_MDB = 55 AND NEW.LE_LET <> '' THEN SIGNAL SQLSTATE '45000' SET "
                                "MESSAGE_TEXT = 'panne injectee'; END IF; END"));
    const QString journal = QDir(FBanc->Racine()).filePath(QStringLiteral("log"));
    QDir().mkpath(journal);
    // The log is opened in the test's own folder before the failure, so that the error file read
    // at the end is the one this call wrote.
    ASSERT_TRUE(KWELog::CreerFichierLog(journal, QStringLiteral("lettrage.rpt")));
    TDictionnaireLeCodeDate g;
    for (int i = 1; i <= 60; ++i)
        g[i] = EncodeDate(2024, 2, 1);
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    try {
        l.LettrerLignes(g, Currency());
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("panne injectee"))) << e.what();
    }
    for (int c : {1, 50, 51, 55, 60}) {
        EXPECT_EQ(EtatLigne(c), QStringLiteral("- 0 0 -")) << c;
        EXPECT_EQ(EtatLigneCopie(c), QStringLiteral("- 0 0 -")) << c;
    }
    EXPECT_EQ(Compte(QStringLiteral("CPT_DER_LET")), QStringLiteral("Z"));
    // Asked of the object itself: what it knows of the account must also be back at Z, not at the
    // AA it had begun to use.
    EXPECT_EQ(l.DernierLettrage(), QStringLiteral("Z"));
    QFile f(KWELog::ObtenirNomFichierErreurEnCours());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("panne injectee")));
    // Once the copy answers again, the same call letters both sides.
    FCopie->Brut(QStringLiteral("DROP TRIGGER panne_lettrage"));
    // The same object and the same dictionary serve again, and the group gets AA: the failed call
    // consumed no code.
    l.LettrerLignes(g, Currency());
    EXPECT_EQ(EtatLigne(55), QStringLiteral("AA 0 0 01/02/2024"));
    EXPECT_EQ(EtatLigneCopie(55), QStringLiteral("AA 0 0 01/02/2024"));
}

// A failure of the dossier base in the second batch: the copy's first batch is taken back too.
TEST_P(LettrageFixture, UnePanneDuDossierAuSecondLotAnnuleAussiLaCopie)
{
    KWE_EXIGER_MARIADB(serveur);
    LierCopie(serveur);
    for (int i = 1; i <= 60; ++i)
        AjouterLigne(i, QStringLiteral("411000"), 1 + i % 28, 1 + i % 6, i, 0);
    if (GetParam() == kwebases::TMoteurBase::MariaDB) {
        // BaseDossier gives a constant reference, hence the cast. On the dossier side the trigger
        // tests LE_CODE, the line code itself, and not the LE_CODE_MDB of the copy.
        const_cast<kwebases::TBaseConstruite&>(FBanc->BaseDossier())
            .Brut(QStringLiteral("CREATE TRIGGER panne_lettrage BEFORE UPDATE ON LIGNE_ECRITURE FOR EACH ROW BEGIN "
                                 "IF NEW.LE_CODE = 55 AND NEW.LE_LET <> '' THEN SIGNAL SQLSTATE '45000' SET "
                                 "MESSAGE_TEXT = 'panne injectee'; END IF; END"));
    } else {
        sqlite3* brute = nullptr;
        ASSERT_EQ(sqlite3_open_v2(FBanc->BaseDossier().Fichier().toUtf8().constData(), &brute, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        // RAISE(ABORT) undoes the statement that failed and leaves the transaction open with the
        // earlier ones in it. The first batch disappears only because the lettering itself rolls
        // back.
        ASSERT_EQ(sqlite3_exec(brute,
                               "CREATE TRIGGER panne_lettrage BEFORE UPDATE ON LIGNE_ECRITURE WHEN NEW.LE_CODE = 55 AND "
                               "NEW.LE_LET <> '' BEGIN SELECT RAISE(ABORT, 'panne injectee'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed before the lettering starts, so that no second connection stays on the file while
        // the transaction runs.
        sqlite3_close(brute);
    }
    TDictionnaireLeCodeDate g;
    for (int i = 1; i <= 60; ++i)
        g[i] = EncodeDate(2024, 2, 1);
    // The recording object shows how far the copy got. Each batch goes to the dossier first and
    // then to the copy, so a dossier that fails on its second batch leaves exactly one line
    // statement sent to the copy.
    TLettrageCompte l(QStringLiteral("411000"), Currency(), -1, 0);
    EXPECT_THROW(l.LettrerLignes(g, Currency()), std::exception);
    // The copy had received the first batch before the dossier failed.
    EXPECT_EQ(Nombre(l.Copie, QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = ")), 1);
    for (int c : {1, 50, 51, 55, 60}) {
        EXPECT_EQ(EtatLigne(c), QStringLiteral("- 0 0 -")) << c;
        EXPECT_EQ(EtatLigneCopie(c), QStringLiteral("- 0 0 -")) << c;
    }
    EXPECT_EQ(Compte(QStringLiteral("CPT_DER_LET")), QStringLiteral("Z"));
    // The account's code had been written to the copy along with the first batch, so it too must
    // be back at Z.
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                  QStringLiteral("SELECT CPT_DER_LET FROM COMPTE WHERE CPT_CODE = \"411000\""));
    EXPECT_EQ(q->Fields()[0]->AsString(), QStringLiteral("Z"));
}

// ---- The counter-entry ----

// The scripted builder, which on validation stores its lines in the dossier (codes from 900),
// as the builder writing to the dossier base does.
class TGenerateurContrepartie : public TGenererEcritureScripte {
public:
    // Far above the codes the tests give their own lines, so the stored lines cannot clash with
    // them. Each builder starts again at 900.
    int ProchainLeCode = 900;
    TErreurEcriture Valider(bool MajAutoCollaborateur) override
    {
        // The scripted answer comes first: a refusal is returned as it is and nothing is stored.
        const TErreurEcriture r = TGenererEcritureScripte::Valider(MajAutoCollaborateur);
        if (r != eeOk)
            return r;
        for (TLigneEcriture& l : FLignes) {
            // The code is written back into the builder's own line, where it can be read after the
            // validation. Codes follow the order of entry: 900 for the lettered account, 901 for
            // the gap account.
            l.LE_CODE = ProchainLeCode++;
            // The qualified name reaches the function that stores a line in the dossier base and
            // not the builder's own AjouterLigne, which would add a line to the entry being walked
            // through.
            kwecompta::AjouterLigne(l.LE_CODE, l.CPT_CODE, l.LE_JOUR, FEcriture.ECR_MOIS, l.LE_DEB_ORG.ToDouble(),
                         l.LE_CRE_ORG.ToDouble());
        }
        return r;
    }
};

class ContrepartieFixture : public LettrageFixture {
protected:
    void SetUp() override
    {
        LettrageFixture::SetUp();
        DefinirCreateurGenerateurContrepartie([this] {
            // The fixture keeps a share of each builder, so its recorded calls can still be read
            // once the lettering has let go of it.
            FGenerateurs.push_back(std::make_shared<TGenerateurContrepartie>());
            return FGenerateurs.back();
        });
        AjouterLigne(1, QStringLiteral("411000"), 10, 1, 100, 0);
        AjouterLigne(2, QStringLiteral("411000"), 15, 2, 0, 87.5);
    }
    void TearDown() override
    {
        // The creator holds a pointer to this fixture, so it is withdrawn before the fixture goes;
        // a later call would otherwise use a destroyed object.
        DefinirCreateurGenerateurContrepartie(nullptr);
        LettrageFixture::TearDown();
    }
    std::vector<std::shared_ptr<TGenerateurContrepartie>> FGenerateurs;
};

INSTANTIATE_TEST_SUITE_P(Lettrage, ContrepartieFixture, ::testing::Values(kwebases::TMoteurBase::Jet),
                         [](const ::testing::TestParamInfo<kwebases::TMoteurBase>&) { return std::string("Jet"); });

TEST_P(ContrepartieFixture, UnResteCrediteLeCompteLettreEtDebiteLEcartDebiteurDansLeJournalDeContrepartie)
{
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    TDictionnaireLeCodeDate g{{1, EncodeDate(2024, 1, 10)}, {2, EncodeDate(2024, 2, 15)}};
    // A positive remainder means too much debit: 411000 is credited with 12.5, so 100 - 87.5 -
    // 12.5 = 0, and 658000 takes the same amount as a debit to keep the entry balanced.
    l.LettrerLignes(g, Currency::FromDouble(12.5));
    ASSERT_EQ(FGenerateurs.size(), 1u);
    const TGenerateurContrepartie& e = *FGenerateurs[0];
    EXPECT_EQ(e.Operations(), QStringList({QStringLiteral("InitEcriture"), QStringLiteral("AjouterLigne"),
                                           QStringLiteral("AjouterLigne"), QStringLiteral("Valider")}));
    // Dated with the latest line of the group (15/02/2024: today is past N+1), currency E,
    // journal OD, invoice type -1.
    EXPECT_EQ(e.Appel(QStringLiteral("InitEcriture")).Arguments,
              QStringList({"2024", "2", "E", "OD", "false", "", "", "0", "-1", "0"}));
    const QString montant = CurrToStr(Currency::FromDouble(12.5)), zero = CurrToStr(Currency());
    EXPECT_EQ(e.Appels[1].Arguments, QStringList({"15", "", "", "Contrepartie lettrage automatique", "411000", zero, montant}));
    EXPECT_EQ(e.Appels[2].Arguments, QStringList({"15", "", "", "Contrepartie lettrage automatique", "658000", montant, zero}));
    EXPECT_EQ(e.Appel(QStringLiteral("Valider")).Arguments, QStringList({"true"}));
    // The settlement mark and the rate are set on the line itself and do not pass through the
    // arguments of AjouterLigne, so they are checked apart.
    EXPECT_EQ(e.FLignes[0].LE_REGL, QLatin1Char('R'));
    EXPECT_EQ(e.FLignes[0].LE_TAUX, 1.0);
    // The stored counter line joins the group; the gap account's line does not.
    EXPECT_EQ(l.CodeContrepartie(), 900);
    // Checked before g[900] is read, because the subscript would add the missing entry itself and
    // hide the failure.
    ASSERT_EQ(g.count(900), 1u);
    EXPECT_EQ(g[900], EncodeDate(2024, 2, 15));
    for (int c : {1, 2, 900})
        EXPECT_EQ(EtatLigne(c), QStringLiteral("AA 0 0 15/02/2024")) << c;
    EXPECT_EQ(EtatLigne(901), QStringLiteral("- 0 0 -"));
    // The counter line is part of the group and the gap line is not, so the sum over AA is null:
    // 100 - 87.5 - 12.5.
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT SUM(LE_DEB_PIV - LE_CRE_PIV) FROM LIGNE_ECRITURE WHERE LE_LET = \"AA\"")),
              QStringLiteral("0"));
}

TEST_P(ContrepartieFixture, UnResteNegatifDebiteLeCompteEtCrediteLEcartCrediteur)
{
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    TDictionnaireLeCodeDate g{{1, 0}};
    // The sign chooses the sides and the gap account, and the amount is passed without it: 12.5 in
    // debit of 411000 and in credit of 758000. The remainder is taken as given and not compared
    // with the lines, which here hold 100.
    l.LettrerLignes(g, Currency::FromDouble(-12.5));
    ASSERT_EQ(FGenerateurs.size(), 1u);
    const TGenerateurContrepartie& e = *FGenerateurs[0];
    const QString montant = CurrToStr(Currency::FromDouble(12.5)), zero = CurrToStr(Currency());
    EXPECT_EQ(e.Appel(QStringLiteral("InitEcriture")).Arguments[1], QStringLiteral("1"));
    EXPECT_EQ(e.Appels[1].Arguments, QStringList({"10", "", "", "Contrepartie lettrage automatique", "411000", montant, zero}));
    EXPECT_EQ(e.Appels[2].Arguments, QStringList({"10", "", "", "Contrepartie lettrage automatique", "758000", zero, montant}));
    EXPECT_EQ(EtatLigne(900), QStringLiteral("AA 0 0 10/01/2024"));
}

TEST_P(ContrepartieFixture, UnResteNulNePassePasDeContrepartie)
{
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    TDictionnaireLeCodeDate g{{1, EncodeDate(2024, 1, 10)}, {2, EncodeDate(2024, 2, 15)}};
    // The two lines still differ by 12.5, yet no entry is passed: the remainder given by the
    // caller decides, not a new sum of the lines.
    l.LettrerLignes(g, Currency());
    EXPECT_TRUE(FGenerateurs.empty());
    EXPECT_EQ(l.CodeContrepartie(), -1);
    EXPECT_EQ(g.size(), 2u);
}

TEST_P(ContrepartieFixture, UneContrepartieRefuseeParLeGenerateurNEntrePasDansLeGroupe)
{
    DefinirCreateurGenerateurContrepartie([this] {
        auto e = std::make_shared<TGenerateurContrepartie>();
        // Scripts the refusal for this builder alone, as the answer of its Valider. The creator
        // set by the fixture is replaced, and TearDown withdraws this one in the same way.
        e->Reponses[QStringLiteral("Valider")] = {eeDebDifCre};
        FGenerateurs.push_back(e);
        return e;
    });
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    TDictionnaireLeCodeDate g{{1, 0}, {2, 0}};
    l.LettrerLignes(g, Currency::FromDouble(12.5));
    EXPECT_EQ(l.CodeContrepartie(), -1);
    EXPECT_EQ(g.size(), 2u);
    // The refusal does not stop the lettering: the two lines get their code without the counter
    // line, and the null dates given leave the lettering date empty.
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 0 0 -"));
}

TEST_P(ContrepartieFixture, UnBlocTransactionnelOuvertEstFermePuisRouvert)
{
    TKWEDataBase& dossier = *DataModuleBDDCompta()->DatabaseD_COMPTA();
    dossier.DebutBlocTransactionnel(false);
    // Starts at true so that the test fails if the creator is never called.
    bool blocPendantLaValidation = true;
    DefinirCreateurGenerateurContrepartie([&] {
        auto e = std::make_shared<TGenerateurContrepartie>();
        FGenerateurs.push_back(e);
        // Read at the moment the builder is asked for, so the caller's block must already be
        // closed by then, before the entry is built and validated.
        blocPendantLaValidation = dossier.Moteur()->BlocTransactionnelActif();
        return e;
    });
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    TDictionnaireLeCodeDate g{{1, 0}, {2, 0}};
    // Called directly and not through LettrerLignes, so the block opened by the test is the only
    // one in play.
    l.Contrepartie(g, Currency::FromDouble(12.5));
    EXPECT_FALSE(blocPendantLaValidation);
    EXPECT_TRUE(dossier.Moteur()->BlocTransactionnelActif());
    // Contrepartie gives the block back open, as it found it, and closing it remains the caller's
    // task.
    dossier.FinBlocTransactionnel();
    // It is Contrepartie itself that adds the stored line to the group, before any code is written
    // to the lines.
    EXPECT_EQ(g.count(900), 1u);
}

}   // namespace
