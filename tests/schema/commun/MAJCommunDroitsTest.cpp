// The first-series steps of the common base and the program folder: firm codes of collaborator
// rights, the password form, the renamed function, the TGED grant, the document masks, the
// clean-up of the program folder and the compaction of a dossier base.
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "core/U_Cryptage.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEDataBase.h"
#include "schema/commun/U_MAJCommunDroits.h"
#include "tests/schema/BancMAJBase.h"
#include "tests/schema/EtapeSurMariaDB.h"
#include "tests/schema/commun/BasesMAJCommun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The common base in the common data folder of the bench, with extra rows; the steps' databases
// bound to it directly.
QString CommunDroitsMAJ(kwemaj::TBancMAJBase& Banc, const std::vector<kwebases::TLigneBase>& Lignes = {})
{
    // The extra rows follow those of the description, so the expected results of the tests contain
    // both.
    kwebases::TDescriptionBase d = kwemajcommun::DescriptionCommunAvantMAJ();
    d.Lignes.insert(d.Lignes.end(), Lignes.begin(), Lignes.end());
    kwemajcommun::LierBasesMAJCommunSurJet();
    // Built in the parent of the bench folder, not in the folder itself; the returned path lets a
    // test read the file directly.
    return kwemajcommun::ConstruireBaseMAJCommun(d, QFileInfo(Banc.Rep()).path());
}

// Opens the file itself rather than a database bound for the steps, so the checks see what was
// really written to it.
QStringList LireDroitsMAJ(const QString& Fichier, const QString& Requete)
{
    QStringList lignes;
    for (const QVariantList& l : TJetBase::Ouvrir(Fichier)->Lire(Requete).Lignes) {
        QStringList v;
        // NULL gets its own text, since toString would turn it into the same empty string as an
        // empty field.
        for (const QVariant& x : l)
            v << (x.isNull() ? QStringLiteral("NULL") : x.toString());
        lignes << v.join(QLatin1Char('|'));
    }
    return lignes;
}

kwebases::TLigneBase DroitMAJ(const char* Col, const char* Cab, const char* Dos)
{
    std::vector<std::pair<QString, QVariant>> v{{QStringLiteral("COL_CODE"), QLatin1String(Col)}, {QStringLiteral("DOS_CODE"), QLatin1String(Dos)},
                                                {QStringLiteral("SECU_CODE"), QStringLiteral("COMP")}};
    // A null Cab leaves the column out of the row, which is how a right without a firm is made; an
    // empty string would be a stored value instead.
    if (Cab)
        v.emplace_back(QStringLiteral("CAB_CODE"), QLatin1String(Cab));
    return kwemajcommun::LigneMAJCommun(QStringLiteral("DOSSIER_COLLABORATEUR_SECURITE"), v);
}

// The added rows cover the two ways the step could go wrong: a firm code that upsets the
// statement, and a right whose firm differs from its collaborator's.
TEST(MAJCommunDroits, RightsWithoutFirmTakeTheirCollaboratorsFirmAndOthersAreLeftAlone)
{
    kwemaj::TBancMAJBase banc;
    const QString base = CommunDroitsMAJ(
        banc, {kwemajcommun::LigneMAJCommun(QStringLiteral("COLLABORATEUR"), {{QStringLiteral("CAB_CODE"), QStringLiteral("O\"K'")},
                                                                           {QStringLiteral("COL_CODE"), QStringLiteral("QUOT")}}),
               DroitMAJ("QUOT", nullptr, "D3"), DroitMAJ("MLEG", "01", "D4")});
    TMajCollaborateur etape;
    ASSERT_NO_THROW(etape.Executer());
    // D2 had no firm and takes AB12 from MLEG. D4 belongs to MLEG too but was stored with 01, and
    // keeps it. D3 receives a code holding both kinds of quotes, so neither kind can simply
    // delimit it.
    EXPECT_EQ(LireDroitsMAJ(base, QStringLiteral("SELECT COL_CODE, DOS_CODE, CAB_CODE FROM DOSSIER_COLLABORATEUR_SECURITE ORDER BY DOS_CODE")),
              (QStringList{QStringLiteral("JDUP|D1|01"), QStringLiteral("MLEG|D2|AB12"), QStringLiteral("QUOT|D3|O\"K'"),
                           QStringLiteral("MLEG|D4|01")}))
        << "a firm code holding quotes is one value; a right that has a firm keeps it";
    // A database left registered under this name after the step would still be found here.
    EXPECT_EQ(TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_MAJ_COL")), nullptr) << "the step frees its database";
}

// Mixes a clear password, an empty one and one already scrambled, because the step has to tell
// them apart by their content.
TEST(MAJCommunDroits, PasswordsAreStoredInTheScrambledFormAndNeverLogged)
{
    kwemaj::TBancMAJBase banc;
    // Scrambled beforehand with the same key as the expected values; scrambling it once more would
    // make it unreadable for the login.
    const QString dejaBrouille = CrypterMotDePasse(QStringLiteral("Marie"), 0xA7, false);
    const QString base = CommunDroitsMAJ(
        banc, {kwemajcommun::LigneMAJCommun(QStringLiteral("COLLABORATEUR"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")},
                                                                           {QStringLiteral("COL_CODE"), QStringLiteral("MMAR")},
                                                                           {QStringLiteral("COL_MDP"), dejaBrouille}})});
    // The log is switched on just around the step, so whatever it logs about its statements is
    // there for the checks at the end.
    KWELog::Activer();
    TMajMDPCrypter etape;
    ASSERT_NO_THROW(etape.Executer());
    KWELog::Desactiver();
    const QStringList lignes = LireDroitsMAJ(base, QStringLiteral("SELECT COL_CODE, COL_MDP FROM COLLABORATEUR ORDER BY COL_CODE"));
    // Fatal, since the lines are then read by position. Sorted by COL_CODE, JDUP comes second and
    // the added MMAR last.
    ASSERT_EQ(lignes.size(), 4);
    EXPECT_EQ(lignes[1], QStringLiteral("JDUP|") + CrypterMotDePasse(QStringLiteral("Jean"), 0xA7, false));
    // section from field 1 takes everything after the first bar, so a bar inside the scrambled
    // text does not cut it short.
    EXPECT_EQ(DecrypterMotDePasse(lignes[1].section(QLatin1Char('|'), 1), 0xA7), QStringLiteral("Jean")) << "the login reads it back";
    EXPECT_EQ(lignes[3], QStringLiteral("MMAR|") + dejaBrouille) << "a scrambled password stays as it is";
    EXPECT_EQ(DecrypterMotDePasse(lignes[0].section(QLatin1Char('|'), 1), 0xA7), QString()) << "no password stays no password";
    EXPECT_FALSE(banc.JournalContient(QStringLiteral("Jean")));
    // The scrambled form is kept out of the log as well, as it can be turned back into the
    // password.
    EXPECT_FALSE(banc.JournalContient(lignes[1].section(QLatin1Char('|'), 1)));
}

struct CasFonctionVadUV {
    std::string Nom;
    // The codes added to FONCTION before the step runs.
    QStringList Avant;
    // Must be listed in code order, because the result is read with ORDER BY.
    QStringList Apres;
};
KWE_CAS_NOMME(CasFonctionVadUV, Nom)

class MAJCommunVadUV : public ::testing::TestWithParam<CasFonctionVadUV> {};

// Each case starts from its own new base and compares the full list of codes, so a row wrongly
// added or removed shows up too.
TEST_P(MAJCommunVadUV, EassBecomesCass)
{
    const CasFonctionVadUV& c = GetParam();
    kwemaj::TBancMAJBase banc;
    std::vector<kwebases::TLigneBase> fonctions;
    for (const QString& f : c.Avant)
        fonctions.push_back(kwemajcommun::LigneMAJCommun(QStringLiteral("FONCTION"), {{QStringLiteral("FONC_CODE"), f}}));
    const QString base = CommunDroitsMAJ(banc, fonctions);
    TModifFctVadUV etape;
    ASSERT_NO_THROW(etape.Executer());
    EXPECT_EQ(LireDroitsMAJ(base, QStringLiteral("SELECT FONC_CODE FROM FONCTION ORDER BY FONC_CODE")), c.Apres);
}

// The four combinations of EASS and CASS being there or not. With both present a rename would give
// CASS twice, so EASS is dropped instead; TGED stands for a code the step must not touch.
INSTANTIATE_TEST_SUITE_P(
    VadUV, MAJCommunVadUV,
    ::testing::Values(CasFonctionVadUV{"eass_seule_renommee", {QStringLiteral("EASS"), QStringLiteral("TGED")}, {QStringLiteral("CASS"), QStringLiteral("TGED")}},
                      CasFonctionVadUV{"eass_et_cass_eass_supprimee", {QStringLiteral("EASS"), QStringLiteral("CASS")}, {QStringLiteral("CASS")}},
                      CasFonctionVadUV{"cass_seule_inchangee", {QStringLiteral("CASS")}, {QStringLiteral("CASS")}},
                      CasFonctionVadUV{"ni_l_une_ni_l_autre", {QStringLiteral("TGED")}, {QStringLiteral("TGED")}}),
    kwetest::NomDuCas());

// A common base held by the MariaDB server: the statements go through the data layer, which sends
// them in the base's schema (sent as they stand, the server answered "No database selected").
TEST(MAJCommunDroitsMariaDB, EassBecomesCassOnACommonBaseHeldByTheServer)
{
    KWE_EXIGER_MARIADB(serveur);
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("C_COMMUN");
    // Only the table this step works on is described, with FONC_CODE as its key.
    d.Tables = {{QStringLiteral("FONCTION"), QStringLiteral("functions"), QStringLiteral("FONC_CODE"), QStringLiteral("FONC_CODE:T4 FONC_LIB:T50")}};
    d.Lignes = {kwemajcommun::LigneMAJCommun(QStringLiteral("FONCTION"), {{QStringLiteral("FONC_CODE"), QStringLiteral("EASS")}}),
                kwemajcommun::LigneMAJCommun(QStringLiteral("FONCTION"), {{QStringLiteral("FONC_CODE"), QStringLiteral("TGED")}})};
    kwemaj::TEtapeSurMariaDB banc(d, serveur);
    TModifFctVadUV etape;
    // Caught by hand to report the text of the exception; the checks below still run after the
    // failure is recorded.
    try {
        etape.Executer();
    } catch (const Exception& e) {
        ADD_FAILURE() << e.Message().toStdString();
    }
    // Exactly one binding is expected: the step's database name, then the common base it was bound
    // to.
    EXPECT_EQ(banc.Liaisons, QStringList{QStringLiteral("DB_MAJ_VADUV|C_COMMUN.MDB")});
    EXPECT_EQ(banc.Lire(QStringLiteral("SELECT FONC_CODE FROM FONCTION ORDER BY FONC_CODE")),
              (QStringList{QStringLiteral("CASS"), QStringLiteral("TGED")}));
}

// Grants are pairs of profile and function. The profiles are taken from the existing grants, so
// each profile of the test has at least one row beforehand.
TEST(MAJCommunDroits, TgedIsGrantedOnceToEveryProfileButAdmiAndRien)
{
    kwemaj::TBancMAJBase banc;
    const auto grant = [](const char* Secu, const char* Fonc) {
        return kwemajcommun::LigneMAJCommun(QStringLiteral("SECURITE_FONCTION"),
                                            {{QStringLiteral("SECU_CODE"), QLatin1String(Secu)}, {QStringLiteral("FONC_CODE"), QLatin1String(Fonc)}});
    };
    // COMP already holds TGED and must not get it twice; the quote in O'K tests a profile code
    // that goes into a statement.
    const QString base = CommunDroitsMAJ(banc, {grant("ADMI", "CTIE"), grant("RIEN", "CTIE"), grant("COMP", "TGED"), grant("O'K", "CTIE")});
    // The second pass finds the grants of the first one and must add nothing.
    for (int passage = 0; passage < 2; ++passage) {
        TAjouterFonctionTGED etape;
        ASSERT_NO_THROW(etape.Executer());
    }
    // Only O'K and PAIE gain a row. ADMI and RIEN keep their single CTIE grant, and COMP still
    // shows TGED once after two passes.
    EXPECT_EQ(LireDroitsMAJ(base, QStringLiteral("SELECT SECU_CODE, FONC_CODE FROM SECURITE_FONCTION ORDER BY SECU_CODE, FONC_CODE")),
              (QStringList{QStringLiteral("ADMI|CTIE"), QStringLiteral("COMP|CTIE"), QStringLiteral("COMP|TGED"), QStringLiteral("O'K|CTIE"),
                           QStringLiteral("O'K|TGED"), QStringLiteral("PAIE|PEBU"), QStringLiteral("PAIE|TGED"), QStringLiteral("RIEN|CTIE")}));
}

// The mask table has far more codes than this base has functions, so the exact row list also
// proves that no row is created for a function missing from FONCTION.
TEST(MAJCommunDroits, MasksAreWrittenForKnownFunctionsOnly)
{
    kwemaj::TBancMAJBase banc;
    std::vector<kwebases::TLigneBase> lignes;
    // XXXX is a function of the base for which the step has no mask, so its row in PLAN_CLASSEMENT
    // must keep its own text.
    for (const char* f : {"CBGT", "CEBA", "PSTC", "XXXX"})
        lignes.push_back(kwemajcommun::LigneMAJCommun(QStringLiteral("FONCTION"), {{QStringLiteral("FONC_CODE"), QLatin1String(f)}}));
    lignes.push_back(kwemajcommun::LigneMAJCommun(QStringLiteral("PLAN_CLASSEMENT"), {{QStringLiteral("FONC_CODE"), QStringLiteral("CEBA")},
                                                                                     {QStringLiteral("PC_MASQUE"), QStringLiteral("masque de l'utilisateur")}}));
    lignes.push_back(kwemajcommun::LigneMAJCommun(QStringLiteral("PLAN_CLASSEMENT"), {{QStringLiteral("FONC_CODE"), QStringLiteral("XXXX")},
                                                                                     {QStringLiteral("PC_MASQUE"), QStringLiteral("à garder")}}));
    const QString base = CommunDroitsMAJ(banc, lignes);
    TMajCodeMasque etape;
    ASSERT_NO_THROW(etape.Executer());
    // CBGT and PSTC had no row and get one, while the user's mask on CEBA is replaced. The two
    // blanks before [DATE_FIN] in the CEBA text belong to the expected value.
    EXPECT_EQ(LireDroitsMAJ(base, QStringLiteral("SELECT FONC_CODE, PC_MASQUE FROM PLAN_CLASSEMENT ORDER BY FONC_CODE")),
              (QStringList{QStringLiteral("CBGT|Budget [SEC_FOURCHETTE] et du [DATE_DEB] au [DATE_FIN]"),
                           QStringLiteral("CEBA|Balances âgées du [DATE_DEB] au  [DATE_FIN]"),
                           QStringLiteral("PSTC|Solde de tout compte [SAL_NOM] [SAL_PRENOM]"), QStringLiteral("XXXX|à garder")}))
        << "created when missing, overwritten when present, skipped when the function is unknown";

    // One mask per function code, 125 codes grouped by their first letter.
    QSet<QString> codes;
    // Collected in a set, so a code entered twice counts once and cannot make up for a missing
    // one.
    for (int i = 0; i < KNbMasquesFonctionsMAJ; ++i)
        codes.insert(QLatin1String(KMasquesFonctionsMAJ[i].Code));
    EXPECT_EQ(codes.size(), 125);
    EXPECT_EQ(QLatin1String(KMasquesFonctionsMAJ[0].Code), QStringLiteral("CBGT"));
    EXPECT_EQ(QLatin1String(KMasquesFonctionsMAJ[KNbMasquesFonctionsMAJ - 1].Code), QStringLiteral("PTRC"));
}

TEST(MAJCommunDroits, TheProgramFolderLosesTheObsoleteFilesAndEachMissingOneIsLogged)
{
    kwemaj::TBancMAJBase banc;
    QTemporaryDir programme;
    ParametrageCommun().RepProgramme = programme.path();
    // Counts over the whole journal, which is not emptied between runs, so each result includes
    // the lines of the runs before it.
    const auto compter = [&] {
        int n = 0;
        for (const QString& l : banc.Journal())
            if (l.contains(QStringLiteral("Impossible d'effacer \"")))
                ++n;
        return n;
    };
    {
        TNettoyerRepExe etape;
        ASSERT_NO_THROW(etape.Executer());
    }
    EXPECT_EQ(compter(), 41) << "none present: one line each";
    // The logged name is the full path in the program folder, checked here for a .bpl and for a
    // .dll.
    EXPECT_TRUE(banc.JournalContient(QStringLiteral("Impossible d'effacer \"%1/PYMAnalytique.bpl\" !").arg(programme.path())));
    EXPECT_TRUE(banc.JournalContient(QStringLiteral("Impossible d'effacer \"%1/PYMConvNumLet.dll\" !").arg(programme.path())));

    // Two of the 41 obsolete files now exist, plus one that is not on the list and must survive.
    kwetest::WriteFile(programme.filePath(QStringLiteral("PYMZip.bpl")), "x");
    kwetest::WriteFile(programme.filePath(QStringLiteral("PYMIFB.exe")), "x");
    kwetest::WriteFile(programme.filePath(QStringLiteral("autre.bpl")), "x");
    {
        TNettoyerRepExe etape;
        ASSERT_NO_THROW(etape.Executer());
    }
    // The second run deletes two files and logs the other 39, which brings the running total to
    // 80.
    EXPECT_EQ(compter(), 41 + 39);
    EXPECT_EQ(QDir(programme.path()).entryList(QDir::Files), QStringList{QStringLiteral("autre.bpl")});
}

// Compacts a protected base of a known dossier, then tries one whose folder matches no dossier of
// the common base.
TEST(MAJCommunDroits, ACompactedDossierBaseKeepsACopyAndItsDossierPassword)
{
    kwemaj::TBancMAJBase banc;
    TKWEEtatDAL::Instance().Demarrer();
    const QString base = CommunDroitsMAJ(
        banc, {kwemajcommun::LigneMAJCommun(QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QStringLiteral("1")},
                                                                        {QStringLiteral("DOS_CODE"), QStringLiteral("D1")},
                                                                        {QStringLiteral("DOS_MDP"), QStringLiteral("#MDP")}})});
    // The common base is bound and opened through the shared data module, where this test makes
    // the DOSSIER rows available to the step.
    DataModuleBDDCommun()->DatabaseC_COMMUN()->CreerMoteur(tmkJet, base);
    DataModuleBDDCommun()->DatabaseC_COMMUN()->Open();
    // The folder name is firm "1" followed by dossier "D1", matching the DOSSIER row added above.
    const QString dossier = banc.Rep() + QStringLiteral("/1D1");
    QDir().mkpath(dossier);
    const QString dcompta = kwemajcommun::ConstruireBaseMAJCommun(kwemajcommun::DescriptionComptaDossierMAJ(), dossier);
    // Opened exclusively, which Jet requires for changing a database password; it goes from none
    // to the shared dossier password.
    TDAODBEngine::OpenDatabase(dcompta, true)->NewPassword(QString(), MotDePasseBaseDossier());
    {
        TCompacterDatabase etape;
        etape.SetParam(dcompta);
        ASSERT_NO_THROW(etape.Executer());
    }
    const QString connexion = QStringLiteral("MS ACCESS;PWD=") + MotDePasseBaseDossier();
    // Both the compacted base and the .AOK copy beside it must open with the password and still
    // hold their three rows.
    for (const QString& f : {dcompta, dossier + QStringLiteral("/D_COMPTA.AOK")}) {
        ASSERT_TRUE(QFile::exists(f)) << f.toStdString();
        EXPECT_EQ(TDAODBEngine::OpenDatabase(f, false, false, connexion)->Base().Lire(QStringLiteral("SELECT EC_CODE FROM EXTRA_COMPTABLE")).Lignes.size(), 3u)
            << f.toStdString();
    }

    // The base really exists in this folder, so the refusal comes from the dossier lookup and not
    // from a missing file.
    const QString inconnu = banc.Rep() + QStringLiteral("/9Z9");
    QDir().mkpath(inconnu);
    const QString autre = kwemajcommun::ConstruireBaseMAJCommun(kwemajcommun::DescriptionComptaDossierMAJ(), inconnu);
    TCompacterDatabase etape;
    etape.SetParam(autre);
    try {
        etape.Executer();
        // Reached only when no exception was thrown; without it the test would pass silently in
        // that case.
        ADD_FAILURE() << "an unknown dossier is refused";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dossier \"9Z9\" non trouvé !"));
    }
    // Undone in reverse order of the set-up: the data module with its open database goes first,
    // then the state of the data layer it was started under.
    LibererDataModuleBDDCommun();
    TKWEEtatDAL::Instance().Arreter();
}

}   // namespace
