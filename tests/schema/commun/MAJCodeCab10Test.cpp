// The widening of the firm codes of the common bases, of the extra-accounting code of a dossier
// accounting base, and the move of the dossier passwords into the dossier bases.
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "core/U_Executer.h"
#include "schema/commun/U_MAJCodeCab10.h"
#include "schema/commun/U_MAJEtapesCommun.h"
#include "tests/schema/BancMAJBase.h"
#include "tests/schema/commun/BasesMAJCommun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Runs a step of the engine's kind on a base file, the engine's database open as it hands it.
void ExecuterEtapeDBCab10(TExecuterDB& Etape, const QString& Fichier)
{
    // The path goes in through SetParam and the open database through SetDB, both before Executer.
    // Nothing is returned, so a failing step reaches the callers as an exception, which they catch
    // with ASSERT_NO_THROW.
    Etape.SetParam(Fichier);
    Etape.SetDB(TDAODBEngine::OpenDatabase(Fichier));
    Etape.Executer();
}

// Runs the step twice on one base and reads the file back after each run. A right is inserted
// between the two runs, so the second one meets both converted rows and a row born in the new
// layout.
TEST(MAJCodeCab10, TheCommonBaseKeepsItsFirmCodesInTheWiderFieldAndNewRightsGetFirmOne)
{
    kwemaj::TBancMAJBase banc;
    const QString base = kwemajcommun::ConstruireBaseMAJCommun(kwemajcommun::DescriptionCommunAvantMAJ(), banc.Rep());
    kwemajcommun::AjouterRelationsCommunAvantMAJ(base);
    {
        // The block destroys the step before the base is opened again for the checks.
        TMajCodeCab10Commun etape;
        ASSERT_NO_THROW(ExecuterEtapeDBCab10(etape, base));
    }
    for (const char* table : {"CABINET", "DOSSIER", "BANQUE", "DOSSIER_COLLABORATEUR_SECURITE"}) {
        // The 10-wide field takes over the name CAB_CODE, so queries written for that name go on
        // working, and the former values stay readable in the 5-wide CAB_CODE_1.
        EXPECT_EQ(kwemajcommun::TailleChampMAJCommun(base, QLatin1String(table), QStringLiteral("CAB_CODE")), 10) << table;
        EXPECT_EQ(kwemajcommun::TailleChampMAJCommun(base, QLatin1String(table), QStringLiteral("CAB_CODE_1")), 5) << table;
    }
    // Lire gives one string per row with its fields joined by a bar: "AB12|AB12" means that the
    // wide field and the kept one hold the same code.
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT CAB_CODE, CAB_CODE_1 FROM CABINET ORDER BY CAB_CODE")),
              (QStringList{QStringLiteral("01|01"), QStringLiteral("AB12|AB12")}));
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT CAB_CODE FROM BANQUE")), QStringList{QStringLiteral("AB12")});
    // The existing rights keep their firm (a missing one takes the default); a new one without
    // firm code gets "1".
    TDAODBEngine::OpenDatabase(base)->Execute(
        QStringLiteral("INSERT INTO DOSSIER_COLLABORATEUR_SECURITE (COL_CODE, DOS_CODE, SECU_CODE) VALUES ('JDUP', 'D9', 'COMP')"));
    // D1 had firm 01, which now stands in both fields. D2 had none, so CAB_CODE takes the default
    // 1 while CAB_CODE_1 stays NULL. D9 was inserted after the step without a firm, and its 1
    // comes from the default set on the new field.
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"),
                        QStringLiteral("SELECT COL_CODE, DOS_CODE, CAB_CODE, CAB_CODE_1 FROM DOSSIER_COLLABORATEUR_SECURITE ORDER BY DOS_CODE")),
              (QStringList{QStringLiteral("JDUP|D1|01|01"), QStringLiteral("MLEG|D2|1|NULL"), QStringLiteral("JDUP|D9|1|NULL")}));

    // An index is written as its name, its fields in key order, then P for the primary key. The
    // whole list is compared, so a lost index or an extra one fails as well.
    EXPECT_EQ(kwemajcommun::IndexMAJCommun(base, QStringLiteral("CABINET")),
              (QStringList{QStringLiteral("CODE_CAB(CAB_CODE)"), QStringLiteral("PrimaryKey(CAB_CODE) P")}));
    EXPECT_EQ(kwemajcommun::IndexMAJCommun(base, QStringLiteral("DOSSIER")),
              (QStringList{QStringLiteral("CAB_CODE(CAB_CODE)"), QStringLiteral("PrimaryKey(CAB_CODE,DOS_CODE) P")}));
    EXPECT_EQ(kwemajcommun::IndexMAJCommun(base, QStringLiteral("BANQUE")), QStringList{QStringLiteral("CAB_CODE(CAB_CODE)")});
    // Field order matters in a rebuilt composite index: CAB_CODE must stay between COL_CODE and
    // DOS_CODE in COL_CAB_DOS.
    EXPECT_EQ(kwemajcommun::IndexMAJCommun(base, QStringLiteral("DOSSIER_COLLABORATEUR_SECURITE")),
              (QStringList{QStringLiteral("CAB_CODE(CAB_CODE)"), QStringLiteral("COL_CAB_DOS(COL_CODE,CAB_CODE,DOS_CODE)"),
                           QStringLiteral("COL_CODE(COL_CODE)"), QStringLiteral("SECU_CODE(SECU_CODE)")}));
    {
        const auto db = TDAODBEngine::OpenDatabase(base);
        const int relation = db->IndiceRelation(QStringLiteral("CABINETDOSSIER"));
        // Stops the test when the relation is absent: a negative index cast to size_t below would
        // read far outside the list.
        ASSERT_GE(relation, 0);
        const TDAORelation r = db->Relations()[size_t(relation)];
        // The attributes are compared as one exact value, so a relation put back with other
        // options fails even when its fields are right.
        EXPECT_EQ(r.Attributes, 4352);
        EXPECT_EQ(r.Fields, (QList<QPair<QString, QString>>{{QStringLiteral("CAB_CODE"), QStringLiteral("CAB_CODE")}}));
    }
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT SOMME FROM CONTROLESECU")), QStringList{QStringLiteral("123456789")});
    EXPECT_FALSE(QFile::exists(banc.Chemin(QStringLiteral("C_COMMUN.savscript"))));

    // Taken after D9 was inserted, so that row belongs to the reference state and the second run
    // must leave it alone too.
    const QStringList apresUn = kwemajcommun::EtatBaseMAJCommun(base);
    {
        TMajCodeCab10Commun etape;
        ASSERT_NO_THROW(ExecuterEtapeDBCab10(etape, base));
    }
    EXPECT_EQ(kwemajcommun::EtatBaseMAJCommun(base), apresUn) << "a second run changes nothing";
}

// The accounting and payroll common bases: each table's firm code widened and copied, the named
// indexes rebuilt on the new field.
struct CasCodeCab10 {
    // Tells the cases apart in the test names; gtest requires the names of one suite to be unique.
    std::string Nom;
    // A function rather than a ready description, so the description is built only when its case
    // runs.
    kwebases::TDescriptionBase (*Description)();
    // The class name as text, because the step is created by name and not constructed directly.
    QString Classe;
    // Each table listed must hold exactly one row, with firm code AB12, since the test compares
    // its content with that single value.
    QStringList Tables;
    // Pairs a table with its complete expected index list. A table of Tables may be left out here,
    // and its indexes are then not compared.
    std::vector<std::pair<QString, QStringList>> Index;
};
KWE_CAS_NOMME(CasCodeCab10, Nom)

class MAJCodeCab10Bases : public ::testing::TestWithParam<CasCodeCab10> {};

// Going through the factory makes this test cover the declaration of the steps as well as the
// widening itself.
TEST_P(MAJCodeCab10Bases, WidensEveryFirmCodeAndRebuildsItsIndexes)
{
    const CasCodeCab10& c = GetParam();
    kwemaj::TBancMAJBase banc;
    const kwebases::TDescriptionBase d = c.Description();
    const QString base = kwemajcommun::ConstruireBaseMAJCommun(d, banc.Rep());
    // Must come before Creer, which can only build a step whose class name has been declared.
    DeclarerEtapesMAJCommun();
    std::unique_ptr<TExecuter> etape = TExecuter::Creer(c.Classe, base);
    // SetDB is reached through TExecuterDB, hence the cast. The pointer only borrows the step,
    // which etape goes on owning.
    auto* etapeDB = dynamic_cast<TExecuterDB*>(etape.get());
    ASSERT_NE(etapeDB, nullptr) << "created by its name, of the engine's kind";
    etapeDB->SetDB(TDAODBEngine::OpenDatabase(base));
    ASSERT_NO_THROW(etape->Executer());
    for (const QString& t : c.Tables) {
        EXPECT_EQ(kwemajcommun::TailleChampMAJCommun(base, t, QStringLiteral("CAB_CODE")), 10) << t.toStdString();
        EXPECT_EQ(banc.Lire(QFileInfo(base).fileName(), QStringLiteral("SELECT CAB_CODE, CAB_CODE_1 FROM ") + t),
                  QStringList{QStringLiteral("AB12|AB12")})
            << t.toStdString();
    }
    for (const auto& [table, index] : c.Index)
        EXPECT_EQ(kwemajcommun::IndexMAJCommun(base, table), index) << table.toStdString();
    EXPECT_FALSE(QFile::exists(banc.Chemin(d.Nom + QStringLiteral(".savscript"))));
}

// The two cases differ mostly in their keys. In GENERATION_DADSU the firm code leads a primary key
// of four fields, so the rebuilt key must put CAB_CODE back in first place.
INSTANTIATE_TEST_SUITE_P(
    CodeCab10, MAJCodeCab10Bases,
    ::testing::Values(
        CasCodeCab10{"compta_commune", &kwemajcommun::DescriptionComptaAvantMAJ, QStringLiteral("TMajCodeCab10Compta"),
                     {QStringLiteral("KWE_BANQUE"), QStringLiteral("CABINET_PARAMETRE"), QStringLiteral("EDI2561"), QStringLiteral("GEN_EDI_TDFC")},
                     {{QStringLiteral("CABINET_PARAMETRE"), {QStringLiteral("CAB_CODE(CAB_CODE)"), QStringLiteral("PrimaryKey(CAB_CODE) P")}}}},
        CasCodeCab10{"paie_commune", &kwemajcommun::DescriptionPaieAvantMAJ, QStringLiteral("TMajCodeCab10Paie"),
                     {QStringLiteral("CABINET_PARAMETRE"), QStringLiteral("CONTACT_EMETTEUR"), QStringLiteral("GENERATION_DADSU")},
                     {{QStringLiteral("CABINET_PARAMETRE"), {QStringLiteral("PrimaryKey(CAB_CODE) P")}},
                      {QStringLiteral("CONTACT_EMETTEUR"), {QStringLiteral("CAB_CODE(CAB_CODE)")}},
                      {QStringLiteral("GENERATION_DADSU"),
                       {QStringLiteral("CAB_CODE(CAB_CODE)"), QStringLiteral("PrimaryKey(CAB_CODE,DOS_CODE,GD_MILLESIME,GD_DADS_CODE) P")}}}}),
    kwetest::NomDuCas());

// Covers both starting widths: a code 13 wide is converted, and a code already 32 wide must come
// out with nothing changed.
TEST(MAJCodeCab10, TheExtraAccountingCodeIsWidenedOnceWithoutBackup)
{
    kwemaj::TBancMAJBase banc;
    const QString base = kwemajcommun::ConstruireBaseMAJCommun(kwemajcommun::DescriptionComptaDossierMAJ(13), banc.Rep());
    {
        TCorrigerEccode etape;
        ASSERT_NO_THROW(ExecuterEtapeDBCab10(etape, base));
    }
    EXPECT_EQ(kwemajcommun::TailleChampMAJCommun(base, QStringLiteral("EXTRA_COMPTABLE"), QStringLiteral("EC_CODE")), 32);
    EXPECT_EQ(kwemajcommun::TailleChampMAJCommun(base, QStringLiteral("EXTRA_COMPTABLE"), QStringLiteral("EC_CODE_13")), 13);
    // CA_HT exists for months 1 and 2, so the code alone does not identify a row. Both rows must
    // be copied, and the primary key must go on pairing the code with the month.
    EXPECT_EQ(banc.Lire(QStringLiteral("D_COMPTA.MDB"), QStringLiteral("SELECT EC_CODE, EC_CODE_13, EC_MOIS FROM EXTRA_COMPTABLE ORDER BY EC_CODE, EC_MOIS")),
              (QStringList{QStringLiteral("CA_HT|CA_HT|1"), QStringLiteral("CA_HT|CA_HT|2"), QStringLiteral("EFFECTIF|EFFECTIF|1")}));
    EXPECT_EQ(kwemajcommun::IndexMAJCommun(base, QStringLiteral("EXTRA_COMPTABLE")),
              (QStringList{QStringLiteral("EC_CODE(EC_CODE)"), QStringLiteral("PrimaryKey(EC_CODE,EC_MOIS) P")}));
    // The pattern also ends with a star, so a backup name with something after the extension would
    // be found too.
    EXPECT_TRUE(QDir(banc.Rep()).entryList({QStringLiteral("*.savscript*")}).isEmpty()) << "no backup is taken";

    // A base whose code is already 32 wide is left as it is, indexes included.
    kwemaj::TBancMAJBase large;
    // A second bench gives this base its own folder, apart from the one converted above.
    const QString base32 = kwemajcommun::ConstruireBaseMAJCommun(kwemajcommun::DescriptionComptaDossierMAJ(32), large.Rep());
    const QStringList avant = kwemajcommun::EtatBaseMAJCommun(base32);
    {
        TCorrigerEccode etape;
        ASSERT_NO_THROW(ExecuterEtapeDBCab10(etape, base32));
    }
    EXPECT_EQ(kwemajcommun::EtatBaseMAJCommun(base32), avant);
}

// The dossier bases of the transfer: an accounting base or a payroll base of a year, built in a
// dossier folder under the name the step looks for.
QString DossierBaseTransfertMDP(const QString& Racine, const QString& NomDossier, const QString& Structure, const QString& NomFichier)
{
    const QString dossier = Racine + QLatin1Char('/') + NomDossier;
    QDir().mkpath(dossier);
    kwebases::TDescriptionBase d = kwemajcommun::DescriptionComptaDossierMAJ();
    // The base is first built under its structure name and only then renamed, because a payroll
    // file such as D_PAIE2019.mdb carries a year that its structure D_PAIE does not.
    d.Nom = Structure;
    const QString construit = kwemajcommun::ConstruireBaseMAJCommun(d, dossier);
    const QString fichier = dossier + QLatin1Char('/') + NomFichier;
    // EXPECT and not ASSERT: the fatal form of gtest returns without a value, which a function
    // returning a QString does not allow.
    EXPECT_TRUE(QFile::rename(construit, fichier));
    return fichier;
}

// PAR_MDP of a dossier base opened with Mdp; "refusée" when the base does not open with it.
QString MDPDansBaseTransfert(const QString& Fichier, const QString& Mdp)
{
    // The exception is the answer here: an error while opening or reading becomes "refusée", so
    // the tests can compare it like a value.
    try {
        auto db = TDAODBEngine::OpenDatabase(Fichier, false, false, QStringLiteral("MS ACCESS;PWD=") + Mdp);
        const TJetResultat r = db->Base().Lire(QStringLiteral("SELECT PAR_MDP FROM PARAMETRE"));
        // "vide" marks a PARAMETRE table without rows, which keeps it distinct from a row whose
        // PAR_MDP is empty.
        return r.Lignes.empty() ? QStringLiteral("vide") : r.Lignes[0].at(0).toString();
    } catch (const std::exception&) {
        return QStringLiteral("refusée");
    }
}

// Sets up three dossiers in the common base and their files on disk, runs the step once, then
// opens each file with and without the shared dossier password.
TEST(MAJCodeCab10, DossierPasswordsGoIntoTheDossierBasesWhichAreThenProtected)
{
    kwemaj::TBancMAJBase banc;
    TKWEEtatDAL::Instance().Demarrer();
    const QString racine = QFileInfo(banc.Rep()).path();
    ParametrageCommun().RepCompta = racine + QStringLiteral("/compta");
    // The backslash is deliberate test data: the files are created under "/paie" below, so the
    // step has to cope with either separator.
    ParametrageCommun().RepPaie = racine + QStringLiteral("\\paie");
    kwebases::TDescriptionBase commun = kwemajcommun::DescriptionCommunAvantMAJ();
    // Captures commun by reference and only appends rows, so the calls must all come before the
    // base is built from it.
    const auto dossier = [&](const char* Cab, const char* Dos, const char* Mdp, const char* Appli) {
        commun.Lignes.push_back(kwemajcommun::LigneMAJCommun(
            QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QLatin1String(Cab)}, {QStringLiteral("DOS_CODE"), QLatin1String(Dos)},
                                        {QStringLiteral("DOS_MDP"), QLatin1String(Mdp)}, {QStringLiteral("DOS_APPLI"), QLatin1String(Appli)}}));
    };
    dossier("1", "D1", "#MDPUN", "CP");
    // The quote inside this password would break a statement that pasted the value between single
    // quotes.
    dossier("ABC", "12345", "#MDP'2", "C");
    dossier("1", "D2", "", "CP");
    kwemajcommun::ConstruireBaseMAJCommun(commun, racine);
    // The structure files the dossier bases are opened with.
    kwebases::TDescriptionBase structure = kwemajcommun::DescriptionComptaDossierMAJ();
    kwetest::WriteFile(banc.Chemin(QStringLiteral("DB_D_COMPTA.STRUCT")), kwebases::StructureBase(structure));
    structure.Nom = QStringLiteral("D_PAIE");
    kwetest::WriteFile(banc.Chemin(QStringLiteral("DB_D_PAIE.STRUCT")), kwebases::StructureBase(structure));

    const QString compta = ParametrageCommun().RepCompta;
    const QString paie = racine + QStringLiteral("/paie");
    // The folder name joins firm and dossier: "1" and "D1" give 1D1. That dossier has one
    // accounting base and two payroll years, and all three files must be protected.
    const QStringList proteges = {DossierBaseTransfertMDP(compta, QStringLiteral("1D1"), QStringLiteral("D_COMPTA"), QStringLiteral("D_COMPTA.mdb")),
                                  DossierBaseTransfertMDP(paie, QStringLiteral("1D1"), QStringLiteral("D_PAIE"), QStringLiteral("D_PAIE2019.mdb")),
                                  DossierBaseTransfertMDP(paie, QStringLiteral("1D1"), QStringLiteral("D_PAIE"), QStringLiteral("D_PAIE2020.mdb"))};
    const QString abc = DossierBaseTransfertMDP(compta, QStringLiteral("ABC 12345"), QStringLiteral("D_COMPTA"), QStringLiteral("D_COMPTA.mdb"));
    const QStringList libres = {DossierBaseTransfertMDP(compta, QStringLiteral("1D2"), QStringLiteral("D_COMPTA"), QStringLiteral("D_COMPTA.mdb")),
                                DossierBaseTransfertMDP(paie, QStringLiteral("1D2"), QStringLiteral("D_PAIE"), QStringLiteral("D_PAIE2020.mdb"))};

    // Has to precede the step, which opens its databases by itself instead of receiving one
    // through SetDB.
    kwemajcommun::LierBasesMAJCommunSurJet();
    {
        TTransfertMDPDossierDansMDB etape;
        // The test builds no file of this name, so the step must succeed without relying on its
        // parameter.
        etape.SetParam(banc.Chemin(QStringLiteral("ignoré.MDB")));
        ASSERT_NO_THROW(etape.Executer());
    }
    for (const QString& f : proteges) {
        // Two checks per file: it no longer opens with an empty password, and with the shared one
        // it shows the dossier's own password in PAR_MDP.
        EXPECT_EQ(MDPDansBaseTransfert(f, QString()), QStringLiteral("refusée")) << f.toStdString();
        EXPECT_EQ(MDPDansBaseTransfert(f, MotDePasseBaseDossier()), QStringLiteral("#MDPUN")) << f.toStdString();
    }
    EXPECT_EQ(MDPDansBaseTransfert(abc, MotDePasseBaseDossier()), QStringLiteral("#MDP'2")) << "a firm code of several characters, then a blank";
    for (const QString& f : libres)
        EXPECT_EQ(MDPDansBaseTransfert(f, QString()), QString()) << "an empty password leaves " << f.toStdString() << " as it was";
    // Both passwords begin with #MDP, so one search covers them.
    EXPECT_FALSE(banc.JournalContient(QStringLiteral("#MDP"))) << "no password reaches the log";
    EXPECT_FALSE(banc.JournalContient(MotDePasseBaseDossier()));
    TKWEEtatDAL::Instance().Arreter();
}

}   // namespace
