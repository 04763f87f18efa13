// The synchroniser's steps for what hangs on the lines, on a real dossier base: due dates replaced
// for the run's lines and read back under their real codes, analytic lines, VAT splits of both kinds,
// the review's analytic sections removed, the balance movements applied on the run's connection.
#include "BancGenererEcritureLocale.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_SynchroniserEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

using namespace kwecompta;

// The synchroniser on the test's dossier base.
class TSynchroDependances : public TSynchroniserEcritureLocale {
public:
    // The base is kept by reference, so it must outlive the synchroniser; the fixture's bench owns
    // it.
    TSynchroDependances(const TRemiseSynchroEcritureLocale& R, const kwebases::TBaseConstruite& Base)
        : TSynchroniserEcritureLocale(R), FBase(Base)
    {
        NbEssaisRelecture = 4;
        DelaiRelectureMs = 20;
    }
    // The synchroniser asks for its connections through these three overrides. Each binds the
    // connection it is given to a test base and keeps the database name already set on it.
    void LierBaseSynchro(TKWEDataBase& Base) override { FBase.Lier(Base, Base.DatabaseName()); }
    void LierBaseSynchroSelvo(TKWEDataBase& Base) override
    {
        // ASSERT leaves this function at once, so a run that asks for the online copy in a test
        // that built none is reported as a failure and no null pointer is followed.
        ASSERT_NE(Copie, nullptr);
        Copie->Lier(Base, Base.DatabaseName());
    }
    void LierBaseSynchroRevision(TKWEDataBase& Base) override
    {
        // The count goes up before the pointer is checked, so a connection requested without a
        // review base is counted as well. Tests use it to tell whether the review step connected,
        // and how often.
        ++NbConnexionsRevision;
        ASSERT_NE(Revision, nullptr);
        Revision->Lier(Base, Base.DatabaseName());
    }
    // Neither pointer owns its base: the fixture holds both bases and fills the pointers when it
    // makes a synchroniser. Null means the test has no such base.
    const kwebases::TBaseConstruite* Revision = nullptr;
    const kwebases::TBaseConstruite* Copie = nullptr;
    int NbConnexionsRevision = 0;

private:
    const kwebases::TBaseConstruite& FBase;
};

// Stored line 20 of entry 2 has an old due date and old VAT splits of both kinds; the review
// holds sections A/B/C and A/B/D.
TDescriptionBase DossierDependances()
{
    TDescriptionBase d = DescriptionComptaDossierEcrituresLocales();
    d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 2},
                                                          {QStringLiteral("ECR_ANNEE"), 2022},
                                                          {QStringLiteral("ECR_MOIS"), 6},
                                                          {QStringLiteral("ECR_MON"), QStringLiteral("E")},
                                                          {QStringLiteral("JNL_CODE"), QStringLiteral("OD")}}));
    for (const auto& [code, cpt, deb, cre] : {std::tuple{20, "F0001", 0, 40}, std::tuple{21, "607000", 40, 0}})
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"),
                                 {{QStringLiteral("LE_CODE"), code}, {QStringLiteral("ECR_CODE"), 2},
                                  {QStringLiteral("LE_JOUR"), 5}, {QStringLiteral("LE_ORDRE"), code - 20},
                                  {QStringLiteral("CPT_CODE"), QString::fromLatin1(cpt)},
                                  {QStringLiteral("LE_DEB_ORG"), deb}, {QStringLiteral("LE_CRE_ORG"), cre},
                                  {QStringLiteral("LE_DEB_PIV"), deb}, {QStringLiteral("LE_CRE_PIV"), cre},
                                  {QStringLiteral("LE_TAUX"), 1}, {QStringLiteral("LE_CONV"), false}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ECHEANCE"), {{QStringLiteral("LE_CODE"), 20},
                                                          {QStringLiteral("ECH_DATE"), kwebases::details::J(1, 7, 2022)},
                                                          {QStringLiteral("ECH_MONTANT"), 40}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ANALYTIQUE"), {{QStringLiteral("LE_CODE"), 20},
                                                            {QStringLiteral("ANA_N1"), QStringLiteral("ANCIEN")},
                                                            {QStringLiteral("ANA_CRE_ORG"), 40}}));
    d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_TVA_ENCAISSEMENT"),
                             {{QStringLiteral("LTE_OP"), QStringLiteral("ANCIEN")}, {QStringLiteral("LE_CODE"), 20}}));
    d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_TVA_DECAISSEMENT"),
                             {{QStringLiteral("LTD_OP"), QStringLiteral("ANCIEN")}, {QStringLiteral("LE_CODE"), 20}}));
    for (const char* n3 : {"C", "D"})
        d.Lignes.push_back(Ligne(QStringLiteral("SECTION_ANA_REV"), {{QStringLiteral("SECR_N1"), QStringLiteral("A")},
                                                                     {QStringLiteral("SECR_N2"), QStringLiteral("B")},
                                                                     {QStringLiteral("SECR_N3"), QString::fromLatin1(n3)}}));
    return d;
}

// Each test gets a fresh bench with a dossier on the chosen engine and a builder whose runs are
// made to use the synchroniser above. The tests put items in the builder, run it, then read the
// bases back through separate connections.
class SynchroDependances : public ::testing::Test {
protected:
    explicit SynchroDependances(kwebases::TMoteurBase Moteur = kwebases::TMoteurBase::Jet,
                                std::optional<kwetest::TServeurMariaDB> Serveur = std::nullopt)
        : FBanc(DescriptionComptaCabinetEcrituresLocales(), DossierDependances(), Moteur, Serveur)
    {
        FBanc.OuvrirDossierCompta();
        // The exercise runs from March 1st, 2022 to February 28th, 2023, so the June 2022 entries
        // lie inside it. It is set after the dossier is opened, on the record the module then
        // holds.
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        // PAR_ED_DEF is put on February 28th, 2022, the day before the exercise begins, so the
        // June entries come after it.
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
        DataModuleBDDCompta()->OuvrirCommun(false);
        // A table that opening the dossier has already made active is left as it is.
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
        // Revision and Copie are read when a run asks for its synchroniser, not here, so a test
        // may build those bases in its own body as long as it does so before the run. The factory
        // replaced is kept for the destructor.
        FAncienne = DefinirFabriqueSynchroniserEcritureLocale([this](const TRemiseSynchroEcritureLocale& R) {
            auto s = std::make_unique<TSynchroDependances>(R, FBanc.BaseDossier());
            s->Revision = Revision.get();
            s->Copie = Copie.get();
            // Ownership goes to the caller with the returned pointer; Synchro only remembers the
            // latest one made, for the tests to look at after the run.
            Synchro = s.get();
            return s;
        });
        CreerGenerateur();
    }
    ~SynchroDependances() override
    {
        // The builder goes first, while the factory, the bases and the box responder are still in
        // place. Left to the members' own order, the responder would be destroyed before it.
        G.reset();
        DefinirFabriqueSynchroniserEcritureLocale(FAncienne);
    }
    // The old builder is dropped along with the items it still held, so a second run starts from
    // what the dossier contains.
    void CreerGenerateur()
    {
        G = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
        G->SetMethodeErreurEcriture([](TErreurEcriture& e) {
            // The handler answers through its reference: eeSupN is turned into eeOk, and other
            // codes keep their value, so the builder still sees them as errors.
            if (e == eeSupN)
                e = eeOk;
        });
    }
    // A new entry: line -4 on supplier F0001 credit 30, line -5 on 607000 debit 30.
    void NouvelleEcriture()
    {
        ASSERT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        // The order fixes the ranks and temporary codes used by the tests: rank 0 is line -4 on
        // F0001, rank 1 is line -5 on 607000. The entry's own temporary code is also -4, which is
        // why calls may show -4 twice.
        for (const auto& [cpt, deb, cre] : {std::tuple{"F0001", 0, 30}, std::tuple{"607000", 30, 0}})
            ASSERT_EQ(G->_AjouterLigne(5, QString(), QString(), QStringLiteral("Achat"), Currency(deb), Currency(cre),
                                       QString::fromLatin1(cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                       QString(), QString(), false, Currency(), QString(), QString()),
                      eeOk);
        ASSERT_EQ(G->Valider(false), eeOk);
    }
    QStringList Rangees(const QString& Sql) const
    {
        // The rows are read through a connection of their own, so the result is what the run left
        // in the base and not what its connection had pending.
        auto b = FBanc.BaseDossier().Ouvrir(QStringLiteral("DB_BANC_LECTURE"));
        auto q = KWEBdd::CreerRequete(b.get(), Sql);
        QStringList r;
        for (; !q->Eof(); q->Next()) {
            QStringList l;
            // A null field gives an empty text, which shows in the joined row as two spaces in a
            // row: "DEBIT 100  100  3" has no value in its two credit columns.
            for (int i = 0; i < q->FieldCount(); ++i)
                l << q->Fields()[i]->AsString();
            r << l.join(QLatin1Char(' '));
        }
        return r;
    }
    void Synchroniser(int EcrCode)
    {
        // A run that throws is reported together with the texts of the boxes shown, and the test
        // goes on. Tests in which the run is meant to fail call the builder directly instead.
        try {
            G->Synchroniser(false, EcrCode);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "run failed: " << e.what() << " " << Boites.Messages.join(QLatin1Char('|')).toStdString();
        }
    }
    // The review base with periodic charges and securities pointing at lines 20, -4 and 99.
    void AvecRevision()
    {
        TDescriptionBase d;
        d.Nom = QStringLiteral("D_REVISION");
        d.Tables.push_back({QStringLiteral("CHARGE_PERIODIQUE"), QStringLiteral("the periodic charges"),
                            QStringLiteral("CP_CODE"), QStringLiteral("CP_CODE:A LE_CODE:L")});
        d.Tables.push_back({QStringLiteral("LIGNE_VMP"), QStringLiteral("the securities lines"), QStringLiteral("LV_CODE"),
                            QStringLiteral("LV_CODE:A LE_CODE:L")});
        // The charges start on lines -4 and 99 and the security on -5. The first and the last are
        // temporary codes of NouvelleEcriture; 99 belongs to no line of that entry.
        for (int code : {-4, 99})
            d.Lignes.push_back(Ligne(QStringLiteral("CHARGE_PERIODIQUE"), {{QStringLiteral("LE_CODE"), code}}));
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_VMP"), {{QStringLiteral("LE_CODE"), -5}}));
        // The base is built beside the dossier and stays with the fixture. The factory hands it to
        // synchronisers made from now on, so this must come before the run.
        Revision = std::make_unique<kwebases::TBaseConstruite>(d, kwebases::TMoteurBase::Jet, FBanc.DossierCompta());
        KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"),
                            QStringLiteral("INSERT INTO FONCTION (FONC_CODE, FONC_LIB) VALUES (\"RGUI\", \"x\")"));
    }
    // Only the first column is returned, and the connection has a different name from the one used
    // for the dossier.
    QStringList RangeesRevision(const QString& Sql) const
    {
        auto b = Revision->Ouvrir(QStringLiteral("DB_BANC_LECTURE_REV"));
        auto q = KWEBdd::CreerRequete(b.get(), Sql);
        QStringList r;
        for (; !q->Eof(); q->Next())
            r << q->Fields()[0]->AsString();
        return r;
    }
    // Declared first, hence destroyed last: synchronisers keep a reference to the bench's dossier
    // base, and the review base is built in its folder.
    TBancCompta FBanc;
    std::unique_ptr<kwebases::TBaseConstruite> Revision, Copie;
    TFabriqueSynchroniserEcritureLocale FAncienne;
    std::unique_ptr<TGenererEcritureLocale> G;
    // Null until a run has made a synchroniser, so tests check it before using it.
    TSynchroDependances* Synchro = nullptr;
    kwetest::RepondeurBoites Boites;
};

TEST_F(SynchroDependances, DeuxEcheancesDUneLigneSousLeCodeReelEtMarqueursRemisAZero)
{
    NouvelleEcriture();
    // The two amounts, 10 and 20, make the 30 of line -4. The first date is given "V", the second
    // leaves the argument out and is expected to come back with "R".
    G->_AjouterEcheance(0, EncodeDate(2022, 7, 10), Currency(10), QLatin1Char('V'));
    G->_AjouterEcheance(0, EncodeDate(2022, 7, 20), Currency(20));
    ASSERT_EQ(G->EcheancesASynchro().size(), 2u);
    Synchroniser(-4);
    // A positive result shows that the temporary line -4 now has a real code; the rows below are
    // searched under that code.
    const int ligne = G->ObtenirLeCodeDistant(-4, -4);
    ASSERT_GT(ligne, 0);
    // The last two columns are the marks the run puts on rows to find them again; both must be 0
    // once it is over.
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LE_CODE, ECH_MONTANT, ECH_REGL, ECH_CODE_TEMP, ECH_THREADID FROM ECHEANCE "
                                     "WHERE LE_CODE = %1 ORDER BY ECH_DATE")
                          .arg(ligne)),
              (QStringList{QStringLiteral("%1 10 V 0 0").arg(ligne), QStringLiteral("%1 20 R 0 0").arg(ligne)}));
    // The temporary codes -4 and -5 of the due dates map to the rows written.
    const QStringList codes = Rangees(QStringLiteral("SELECT ECH_CODE FROM ECHEANCE WHERE LE_CODE = %1 ORDER BY ECH_DATE")
                                          .arg(ligne));
    ASSERT_NE(Synchro, nullptr);
    // A missing key makes at() throw, while a missing row makes value() give an empty text that
    // cannot equal the number. Either way a lost due date fails the test.
    EXPECT_EQ(QString::number(Synchro->DictionnaireEchCode().at(-4)), codes.value(0));
    EXPECT_EQ(QString::number(Synchro->DictionnaireEchCode().at(-5)), codes.value(1));
}

TEST_F(SynchroDependances, EcheancesDUneLigneStockeeRemplaceesPasFusionnees)
{
    G->ChargerEcriture(2, false);
    ASSERT_EQ(G->NbLignes(), 2);
    G->_AjouterEcheance(0, EncodeDate(2022, 8, 1), Currency(15));
    G->_AjouterEcheance(0, EncodeDate(2022, 9, 1), Currency(25));
    ASSERT_EQ(G->Valider(false), eeOk);
    Synchroniser(2);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT ECH_MONTANT FROM ECHEANCE WHERE LE_CODE = 20 ORDER BY ECH_DATE")),
              (QStringList{QStringLiteral("15"), QStringLiteral("25")}));
}

TEST_F(SynchroDependances, RepartitionsTVADesDeuxSortesNeSEffacentPasEntreElles)
{
    G->ChargerEcriture(2, false);
    ASSERT_EQ(G->Valider(false), eeOk);
    // A and B collected on line 20, C deductible on line 21, D collected on line 20 again, E
    // deductible on line 20: each table of a line is cleared once, before the line's first item
    // of that kind in the run, so no item of the run is deleted by a later one and the old rows
    // of line 20 go from both tables.
    const std::tuple<TTypeTVAEncaissDecaiss, const char*, int> items[] = {
        {tedEncaissement, "A", 0}, {tedEncaissement, "B", 0}, {tedDecaissement, "C", 1},
        {tedEncaissement, "D", 0}, {tedDecaissement, "E", 0}};
    for (const auto& [type, op, ligne] : items)
        G->AjouterRepartTVA(ligne, type, QString::fromLatin1(op), QStringLiteral("T20"), Currency(5),
                            EncodeDate(2022, 6, 1));
    Synchroniser(2);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LTE_OP, LE_CODE, LTE_MT FROM LIGNE_TVA_ENCAISSEMENT ORDER BY LTE_OP")),
              (QStringList{QStringLiteral("A 20 5"), QStringLiteral("B 20 5"), QStringLiteral("D 20 5")}));
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LTD_OP, LE_CODE FROM LIGNE_TVA_DECAISSEMENT ORDER BY LTD_OP")),
              (QStringList{QStringLiteral("C 21"), QStringLiteral("E 20")}));
}

TEST_F(SynchroDependances, SectionsDeLaTableDuGenerateurRetireesLesAutresRestent)
{
    NouvelleEcriture();
    // Rank 1 is the debit line of 30, split here into 25 and 5.
    G->_AjouterAnalytique(1, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), Currency(25), Currency(),
                          Currency());
    // A code holding a double quote is a value like any other.
    G->_AjouterAnalytique(1, QStringLiteral("A"), QStringLiteral("B\" OR \"1\"=\"1"), QStringLiteral("X"), Currency(5),
                          Currency(), Currency());
    ASSERT_NE(G->TableSectionDerevASynchro(), nullptr);
    // The builder's table took the review's sections when it was made; a section reviewed since
    // is not in it.
    TBancCompta::Executer(FBanc.BaseDossier(),
                          QStringLiteral("INSERT INTO SECTION_ANA_REV (SECR_N1, SECR_N2, SECR_N3) VALUES (\"Z\", \"Z\", \"Z\")"));
    Synchroniser(-4);
    // A/B/D disappears although no item names it: what is removed follows the builder's table,
    // which held both A/B/C and A/B/D. Only the section added after that table was made remains.
    EXPECT_EQ(Rangees(QStringLiteral("SELECT SECR_N1, SECR_N2, SECR_N3 FROM SECTION_ANA_REV")),
              QStringList{QStringLiteral("Z Z Z")});
}

namespace {

// The same amount goes to the currency and pivot fields, and the second and third section parts
// are fixed at B and C, so tests tell their rows apart by N1.
TAnalytique Analytique(int LeCode, const char* N1, double Deb, double Cre, double Qte = 0)
{
    TAnalytique a;
    a.LE_CODE = LeCode;
    a.ANA_N1 = QString::fromLatin1(N1);
    a.ANA_N2 = QStringLiteral("B");
    a.ANA_N3 = QStringLiteral("C");
    a.ANA_DEB = a.ANA_DEB_PIV = Currency(Deb);
    a.ANA_CRE = a.ANA_CRE_PIV = Currency(Cre);
    a.ANA_QTE = Currency(Qte);
    return a;
}

// The trailing space is needed, as the tests append their WHERE clause directly.
const QString KColonnesAnalytique =
    QStringLiteral("SELECT ANA_N1, ANA_DEB_ORG, ANA_CRE_ORG, ANA_DEB_PIV, ANA_CRE_PIV, ANA_QTE FROM ANALYTIQUE ");

}  // namespace

TEST_F(SynchroDependances, AnalytiqueSousLeCodeReelDuCoteDeSonMontant)
{
    NouvelleEcriture();
    // The builder's own list is edited through the reference. It is emptied first so that the run
    // writes exactly the items placed here.
    auto& liste = G->AnalytiqueASynchro();
    liste.clear();
    // The 100 differs from the line's 30 on purpose for the reading: items are written with their
    // own amounts, not recomputed from the line.
    liste.push_back(Analytique(-5, "DEBIT", 100, 0, 3));
    liste.push_back(Analytique(-4, "CREDIT", 0, 30));
    // Both amounts 0: the debit side, amount 0.
    liste.push_back(Analytique(-4, "ZERO", 0, 0));
    Synchroniser(-4);
    const int l4 = G->ObtenirLeCodeDistant(-4, -4), l5 = G->ObtenirLeCodeDistant(-4, -5);
    ASSERT_GT(l4, 0);
    ASSERT_GT(l5, 0);
    // Only the side holding the amount is filled; the credit columns stay null and not 0, hence
    // the double spaces.
    EXPECT_EQ(Rangees(KColonnesAnalytique + QStringLiteral("WHERE LE_CODE = %1").arg(l5)),
              QStringList{QStringLiteral("DEBIT 100  100  3")});
    EXPECT_EQ(Rangees(KColonnesAnalytique + QStringLiteral("WHERE LE_CODE = %1 ORDER BY ANA_N1").arg(l4)),
              (QStringList{QStringLiteral("CREDIT  30  30 0"), QStringLiteral("ZERO 0  0  0")}));
}

TEST_F(SynchroDependances, AnalytiqueDUneLigneStockeeRemplaceeUneFois)
{
    G->ChargerEcriture(2, false);
    ASSERT_EQ(G->Valider(false), eeOk);
    auto& liste = G->AnalytiqueASynchro();
    liste.clear();
    // Two items for one line: if the line were cleared before each of them, B would delete A and
    // only "B 25" would be left.
    liste.push_back(Analytique(20, "A", 0, 15));
    liste.push_back(Analytique(20, "B", 0, 25));
    Synchroniser(2);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT ANA_N1, ANA_CRE_ORG FROM ANALYTIQUE WHERE LE_CODE = 20 ORDER BY ANA_N1")),
              (QStringList{QStringLiteral("A 15"), QStringLiteral("B 25")}));
}

// An entry of 2 x Paires lines written by a first run with its items on each line, then loaded and
// written again by a second run with other items on each line but the last: afterwards each line
// holds the second run's rows but the last, which keeps the first run's, and line 20 of the stored
// entry keeps its own. An entry of 101 pairs has more lines to clear than one list of codes holds
// (200). On each engine of the dossier.
struct TCasReecritDossier {
    // The name also becomes the last part of the test's name.
    const char* Nom;
    kwebases::TMoteurBase Moteur;
    int Paires;   // pairs of lines of the entry (F0001 debit 30, 607000 credit 30)
};
KWE_CAS_NOMME(TCasReecritDossier, Nom)

class ReecritDossier : public SynchroDependances, public ::testing::WithParamInterface<TCasReecritDossier> {
protected:
    // Without the server the MariaDB cases are built on the file and skip.
    ReecritDossier() : SynchroDependances(Serveur() ? GetParam().Moteur : kwebases::TMoteurBase::Jet, Serveur()) {}
    // Static because the constructor needs it before the base class exists; the parameter can be
    // read at that moment as well. It is empty for the file engines and also when no server is
    // available.
    static std::optional<kwetest::TServeurMariaDB> Serveur()
    {
        return GetParam().Moteur == kwebases::TMoteurBase::MariaDB ? kwetest::ServeurMariaDB() : std::nullopt;
    }
    // The first run: a new entry of 2 x Paires lines, Items(line rank, line code) adding each
    // line's items before it is validated; Ecr its real code, Reels its lines' real codes in order.
    void PremierRun(int Paires, const std::function<void(int, int)>& Items)
    {
        ASSERT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("REECRIT"),
                                  QString(), TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        // One pair gives lines of ranks 0 and 1, 101 pairs give ranks 0 to 201. Even ranks are on
        // F0001 and odd ones on 607000.
        for (int i = 0; i < Paires; ++i)
            for (const auto& [cpt, deb, cre] : {std::tuple{"F0001", 30, 0}, std::tuple{"607000", 0, 30}})
                ASSERT_EQ(G->_AjouterLigne(5, QString(), QString(), QStringLiteral("Reecrit"), Currency(deb), Currency(cre),
                                           QString::fromLatin1(cpt), QString(), 1, 0, QLatin1Char('R'), Currency(),
                                           QString(), QString(), QString(), false, Currency(), QString(), QString()),
                          eeOk);
        // The temporary code is noted before the run because it is the key by which the real one
        // is asked for afterwards.
        const int temp = G->Ecriture().ECR_CODE;
        // Items the builder may have prepared itself while the lines were added are dropped, so
        // only those from Items are written.
        G->AnalytiqueASynchro().clear();
        G->EcheancesASynchro().clear();
        for (int i = 0; i < G->NbLignes(); ++i)
            Items(i, G->Lignes(i).LE_CODE);
        ASSERT_EQ(G->Valider(false), eeOk);
        Synchroniser(temp);
        Ecr = G->ObtenirEcrCodeDistant(temp);
        ASSERT_GT(Ecr, 0);
        // Sorting by code gives Reels the order of the lines, which makes a position in it the
        // line's rank. SecondRun checks this order again and ParRang relies on it.
        Reels = Rangees(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 ORDER BY LE_CODE").arg(Ecr));
        ASSERT_EQ(Reels.size(), 2 * Paires);
    }
    // The second run: the entry loaded, Items(line rank, line code) adding the items of each line
    // but the last.
    void SecondRun(const std::function<void(int, int)>& Items)
    {
        // A new builder knows nothing of the first run's items and temporary codes; it works from
        // the stored entry, as a later session would.
        CreerGenerateur();
        G->ChargerEcriture(Ecr, false);
        ASSERT_EQ(G->NbLignes(), Reels.size());
        G->AnalytiqueASynchro().clear();
        G->EcheancesASynchro().clear();
        // The condition stops one short of the end, so the last line is part of the entry being
        // written but has no item. Its rows must therefore survive.
        for (int i = 0; i + 1 < G->NbLignes(); ++i) {
            ASSERT_EQ(G->Lignes(i).LE_CODE, Reels[i].toInt());
            Items(i, G->Lignes(i).LE_CODE);
        }
        ASSERT_EQ(G->Valider(false), eeOk);
        Synchroniser(Ecr);
        ASSERT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    }
    // The rows of Sql (line code first), the line given by its rank in the entry and an empty
    // number as "-".
    QStringList ParRang(const QString& Sql) const
    {
        auto b = FBanc.BaseDossier().Ouvrir(QStringLiteral("DB_BANC_LECTURE_RANG"));
        auto q = KWEBdd::CreerRequete(b.get(), Sql.arg(Ecr));
        QStringList r;
        for (; !q->Eof(); q->Next()) {
            // Real codes depend on the engine and on what was stored before, so they are replaced
            // by ranks to give one expected list for the six cases. A code outside the entry would
            // show as -1.
            QStringList l{QString::number(Reels.indexOf(q->Fields()[0]->AsString()))};
            for (int i = 1; i < q->FieldCount(); ++i) {
                TField* f = q->Fields()[i];
                // Numbers are formatted from their value, so 15 reads "15" whatever column type
                // the engine uses, and null is kept apart from 0.
                const bool texte = f->DataType() == ftString || f->DataType() == ftWideString;
                l << (f->IsNull() ? QStringLiteral("-") : texte ? f->AsString() : QString::number(f->AsFloat()));
            }
            r << l.join(QLatin1Char(' '));
        }
        return r;
    }
    int Ecr = 0;
    QStringList Reels;
};

// Rows A and B on each line (debit 15, quantity 1); then C (credit 10 + the line's rank, quantity
// 2), D (debit 5) and E (both amounts 0, quantity 3) on an even line, F (debit 30) on an odd line.
TEST_P(ReecritDossier, AnalytiqueDesLignesDuRunRemplaceeLesAutresGardee)
{
    // The server is required in the test body because a skip has to come from there; the
    // constructor has by then fallen back to the file if there is no server.
    if (GetParam().Moteur == kwebases::TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(serveur);
        (void)serveur;
    }
    const QString lecture = QStringLiteral("SELECT A.LE_CODE, A.ANA_N1, A.ANA_DEB_ORG, A.ANA_CRE_ORG, A.ANA_QTE FROM "
                                           "ANALYTIQUE A, LIGNE_ECRITURE L WHERE L.LE_CODE = A.LE_CODE AND L.ECR_CODE = %1 "
                                           "ORDER BY A.LE_CODE, A.ANA_N1");
    // The helper's own ASSERTs only leave the helper. This wrapper stops the test as well, so
    // nothing is compared with a first run that did not complete.
    ASSERT_NO_FATAL_FAILURE(PremierRun(GetParam().Paires, [&](int, int Ligne) {
        for (const char* n1 : {"A", "B"})
            G->AnalytiqueASynchro().push_back(Analytique(Ligne, n1, 15, 0, 1));
    }));
    QStringList attendu;
    for (int i = 0; i < Reels.size(); ++i)
        attendu << QStringLiteral("%1 A 15 - 1").arg(i) << QStringLiteral("%1 B 15 - 1").arg(i);
    ASSERT_EQ(ParRang(lecture), attendu);

    ASSERT_NO_FATAL_FAILURE(SecondRun([&](int Rang, int Ligne) {
        auto& l = G->AnalytiqueASynchro();
        if (Rang % 2 == 0) {
            // The credit carries the rank: 10 on rank 0, 210 on rank 200. A row written under the
            // wrong line would therefore be noticed even if the number of rows were right.
            l.push_back(Analytique(Ligne, "C", 0, 10 + Rang, 2));
            l.push_back(Analytique(Ligne, "D", 5, 0));
            l.push_back(Analytique(Ligne, "E", 0, 0, 3));
        } else {
            l.push_back(Analytique(Ligne, "F", 30, 0));
        }
    }));
    attendu.clear();
    // With one pair only rank 0 is rewritten. With 101 pairs ranks 0 to 200 are: 101 even ones
    // with three rows and 100 odd ones with one, 403 rows before the two of the last line.
    for (int i = 0; i + 1 < Reels.size(); ++i)
        if (i % 2 == 0)
            attendu << QStringLiteral("%1 C - %2 2").arg(i).arg(10 + i) << QStringLiteral("%1 D 5 - 0").arg(i)
                    << QStringLiteral("%1 E 0 - 3").arg(i);
        else
            attendu << QStringLiteral("%1 F 30 - 0").arg(i);
    const int derniere = int(Reels.size()) - 1;
    attendu << QStringLiteral("%1 A 15 - 1").arg(derniere) << QStringLiteral("%1 B 15 - 1").arg(derniere);
    EXPECT_EQ(ParRang(lecture), attendu);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT ANA_N1 FROM ANALYTIQUE WHERE LE_CODE = 20")), QStringList{QStringLiteral("ANCIEN")});
    // The reading above joins the lines of one entry and would not show a row left under some
    // other code. The total does: the expected rows plus the ANCIEN one, 6 for one pair and 406
    // for 101.
    EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM ANALYTIQUE")), QStringList{QString::number(attendu.size() + 1)});
}

// The second run's last item refused by the base, after the former rows of every line were
// deleted: the run fails and the dossier holds the first run's rows, as before it; once the
// refusal is lifted the next run writes them.
TEST_P(ReecritDossier, AnalytiqueRefuseeEnFinDeRunLaisseLesLignesCommeAvant)
{
    const bool serveur = GetParam().Moteur == kwebases::TMoteurBase::MariaDB;
    if (serveur) {
        KWE_EXIGER_MARIADB(s);
        (void)s;
    }
    // The two kinds of engine write triggers differently, so both texts are given. The statement
    // goes straight to the server or to the file, outside the builder.
    auto declencheur = [&](const char* Fichier, const char* MariaDB) {
        if (serveur)
            const_cast<kwebases::TBaseConstruite&>(FBanc.BaseDossier()).Brut(QString::fromLatin1(MariaDB));
        else
            ExecuterSurFichier(FBanc.BaseDossier().Fichier(), Fichier);
    };
    const QString lecture = QStringLiteral("SELECT A.LE_CODE, A.ANA_N1, A.ANA_DEB_ORG FROM ANALYTIQUE A, LIGNE_ECRITURE L "
                                           "WHERE L.LE_CODE = A.LE_CODE AND L.ECR_CODE = %1 ORDER BY A.LE_CODE, A.ANA_N1");
    ASSERT_NO_FATAL_FAILURE(PremierRun(GetParam().Paires, [&](int, int Ligne) {
        for (const char* n1 : {"A", "B"})
            G->AnalytiqueASynchro().push_back(Analytique(Ligne, n1, 15, 0, 1));
    }));
    const QStringList avant = ParRang(lecture);
    ASSERT_EQ(avant.size(), 2 * Reels.size());
    // Only a row whose first section part is REFUS is stopped, so the other inserts of the run go
    // through and the failure comes as late as the item's place in the list.
    declencheur("CREATE TRIGGER REFUS_ANALYTIQUE BEFORE INSERT ON ANALYTIQUE WHEN NEW.ANA_N1 = 'REFUS' BEGIN "
                "SELECT RAISE(ABORT, 'analytique refusée'); END",
                "CREATE TRIGGER REFUS_ANALYTIQUE BEFORE INSERT ON ANALYTIQUE FOR EACH ROW BEGIN IF NEW.ANA_N1 = 'REFUS' "
                "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'analytique refusee'; END IF; END");
    CreerGenerateur();
    G->ChargerEcriture(Ecr, false);
    ASSERT_EQ(G->Valider(false), eeOk);
    auto& liste = G->AnalytiqueASynchro();
    liste.clear();
    for (const QString& l : Reels)
        liste.push_back(Analytique(l.toInt(), "C", 7, 0));
    // Placed last but on the first line: when it is refused, the former rows of the lines have
    // been replaced by C rows, and going back to the A and B rows needs the whole run undone.
    liste.push_back(Analytique(Reels.first().toInt(), "REFUS", 1, 0));
    bool echec = false;
    // The builder is called directly, since the Synchroniser helper would record the expected
    // exception as a failure.
    try {
        G->Synchroniser(false, Ecr);
    } catch (const std::exception&) {
        echec = true;
    }
    Boites.Messages.clear();
    EXPECT_TRUE(echec);
    EXPECT_EQ(ParRang(lecture), avant);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT ANA_N1 FROM ANALYTIQUE WHERE LE_CODE = 20")), QStringList{QStringLiteral("ANCIEN")});

    // The items went back to the builder with the entry: the next run writes them.
    declencheur("DROP TRIGGER REFUS_ANALYTIQUE", "DROP TRIGGER REFUS_ANALYTIQUE");
    // The refused item is taken out and the others stay, which gives one C item of 7 for each
    // line. No item is added again, so the final check also proves that the failed run gave them
    // back.
    auto& rendus = G->AnalytiqueASynchro();
    rendus.erase(std::remove_if(rendus.begin(), rendus.end(), [](const TAnalytique& a) { return a.ANA_N1 == QLatin1String("REFUS"); }),
                 rendus.end());
    Synchroniser(Ecr);
    QStringList attendu;
    for (int i = 0; i < Reels.size(); ++i)
        attendu << QStringLiteral("%1 C 7").arg(i);
    EXPECT_EQ(ParRang(lecture), attendu);
}

// Due dates of 10 and 20 on each line; then one of 5 + the line's rank.
TEST_P(ReecritDossier, EcheancesDesLignesDuRunRemplaceesLesAutresGardees)
{
    if (GetParam().Moteur == kwebases::TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(serveur);
        (void)serveur;
    }
    const QString lecture = QStringLiteral("SELECT E.LE_CODE, E.ECH_MONTANT FROM ECHEANCE E, LIGNE_ECRITURE L WHERE "
                                           "L.LE_CODE = E.LE_CODE AND L.ECR_CODE = %1 ORDER BY E.LE_CODE, E.ECH_DATE");
    ASSERT_NO_FATAL_FAILURE(PremierRun(GetParam().Paires, [&](int Rang, int) {
        // These items are given by rank, so the line code passed by the helper is not used.
        G->_AjouterEcheance(Rang, EncodeDate(2022, 7, 10), Currency(10));
        G->_AjouterEcheance(Rang, EncodeDate(2022, 7, 20), Currency(20));
    }));
    QStringList attendu;
    for (int i = 0; i < Reels.size(); ++i)
        attendu << QStringLiteral("%1 10").arg(i) << QStringLiteral("%1 20").arg(i);
    ASSERT_EQ(ParRang(lecture), attendu);

    // The amount again follows the rank: 5 on rank 0, 205 on rank 200. A single new date must
    // replace the two former ones.
    ASSERT_NO_FATAL_FAILURE(SecondRun([&](int Rang, int) { G->_AjouterEcheance(Rang, EncodeDate(2022, 8, 1), Currency(5 + Rang)); }));
    attendu.clear();
    for (int i = 0; i + 1 < Reels.size(); ++i)
        attendu << QStringLiteral("%1 %2").arg(i).arg(5 + i);
    const int derniere = int(Reels.size()) - 1;
    attendu << QStringLiteral("%1 10").arg(derniere) << QStringLiteral("%1 20").arg(derniere);
    EXPECT_EQ(ParRang(lecture), attendu);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT ECH_MONTANT FROM ECHEANCE WHERE LE_CODE = 20")), QStringList{QStringLiteral("40")});
    // One pair leaves one new row, two kept ones and the stored 40, so 4; 101 pairs leave 201 + 2
    // + 1 = 204.
    EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM ECHEANCE")), QStringList{QString::number(attendu.size() + 1)});
}

// With 101 pairs the second run has items on 201 of the 202 lines, one more than a list of 200
// codes can hold, so the clearing needs a second list. One pair covers the case of a single short
// list.
INSTANTIATE_TEST_SUITE_P(
    Moteurs, ReecritDossier,
    ::testing::Values(TCasReecritDossier{"Jet_UnePaireDeLignes", kwebases::TMoteurBase::Jet, 1},
                      TCasReecritDossier{"Jet_PlusDeLignesQuUneListe", kwebases::TMoteurBase::Jet, 101},
                      TCasReecritDossier{"SQLite_UnePaireDeLignes", kwebases::TMoteurBase::SQLite, 1},
                      TCasReecritDossier{"SQLite_PlusDeLignesQuUneListe", kwebases::TMoteurBase::SQLite, 101},
                      TCasReecritDossier{"MariaDB_UnePaireDeLignes", kwebases::TMoteurBase::MariaDB, 1},
                      TCasReecritDossier{"MariaDB_PlusDeLignesQuUneListe", kwebases::TMoteurBase::MariaDB, 101}),
    kwetest::NomDuCas());

TEST_F(SynchroDependances, BalanceMiseAJourSurLaConnexionDuRunEtSemaphoreRendu)
{
    NouvelleEcriture();
    // Without a movement waiting in the builder, the checks below would say nothing about the
    // balance step.
    ASSERT_FALSE(G->BalanceASynchro().empty());
    Synchroniser(-4);
    // New rows start at zero totals.
    EXPECT_EQ(Rangees(QStringLiteral("SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N FROM BALANCE WHERE CPT_CODE IN "
                                     "(\"F0001\", \"607000\") ORDER BY CPT_CODE")),
              (QStringList{QStringLiteral("607000 30 0"), QStringLiteral("F0001 0 30")}));
    // An empty table means that the semaphore taken for the balance was given back.
    EXPECT_EQ(Rangees(QStringLiteral("SELECT SE_CODE FROM SEMAPHORE")), QStringList());
    // The module's tables are back on their own connection.
    EXPECT_EQ(DataModuleBDDCompta()->TableBALANCEBrute()->DataBase(), DataModuleBDDCompta()->DatabaseD_COMPTA());
    EXPECT_EQ(DataModuleBDDCompta()->TableCOMPTE()->DataBase(), DataModuleBDDCompta()->DatabaseD_COMPTA());
}

// On SQLite the run's transaction holds the file for writing: the balance semaphore is taken
// through the run's own connection, another connection would find the file busy.
class SynchroDependancesSQLite : public SynchroDependances {
protected:
    SynchroDependancesSQLite() : SynchroDependances(kwebases::TMoteurBase::SQLite) {}
};

// The expected totals are the same as on the default engine. A completed run with no semaphore
// left shows that both taking and returning it worked inside the transaction.
TEST_F(SynchroDependancesSQLite, BalanceDansLaTransactionDuRun)
{
    NouvelleEcriture();
    Synchroniser(-4);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N FROM BALANCE WHERE CPT_CODE IN "
                                     "(\"F0001\", \"607000\") ORDER BY CPT_CODE")),
              (QStringList{QStringLiteral("607000 30 0"), QStringLiteral("F0001 0 30")}));
    EXPECT_EQ(Rangees(QStringLiteral("SELECT SE_CODE FROM SEMAPHORE")), QStringList());
}

TEST_F(SynchroDependances, MouvementDeDerevisionNeToucheQueLesComptesDerevises)
{
    NouvelleEcriture();
    auto& liste = G->BalanceASynchro();
    // The entry's own movements are removed, so the one on 401100 is the only movement this run
    // applies.
    liste.clear();
    TInfoBalance b;
    b.CptCode = QStringLiteral("401100");
    b.Debit = Currency(12);
    b.DateEcr = EncodeDate(2022, 6, 5);
    b.TypeActionBalance = ttmbDerev;
    liste.push_back(b);
    Synchroniser(-4);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT CPT_CODE, CD_N FROM COMPTE_DEREVISE")), QStringList{QStringLiteral("401100 Vrai")});
    // The debit of 12 is not added: both totals stay at 0 and only BAL_REV is set. An ordinary
    // movement would have given 12 in the debit column.
    EXPECT_EQ(Rangees(QStringLiteral("SELECT BAL_DEB_N, BAL_CRE_N, BAL_REV FROM BALANCE WHERE CPT_CODE = \"401100\"")),
              QStringList{QStringLiteral("0 0 O")});
}

TEST_F(SynchroDependances, LignesDeLaRevisionPointeesSurLesCodesReels)
{
    AvecRevision();
    NouvelleEcriture();
    // 99 names a line this run did not write: no statement for it.
    for (int code : {-4, 99})
        G->AjouterPeriodiqueAMettreAJour(code);
    G->AjouterVMPAMettreAJour(-5);
    Synchroniser(-4);
    // The charge on -4 and the security on -5 belong to different lines, so each must take the
    // real code of its own line.
    const int l4 = G->ObtenirLeCodeDistant(-4, -4), l5 = G->ObtenirLeCodeDistant(-4, -5);
    ASSERT_GT(l4, 0);
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM CHARGE_PERIODIQUE ORDER BY CP_CODE")),
              (QStringList{QString::number(l4), QStringLiteral("99")}));
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM LIGNE_VMP")), QStringList{QString::number(l5)});
    ASSERT_NE(Synchro, nullptr);
    // The two review tables are updated through a single connection.
    EXPECT_EQ(Synchro->NbConnexionsRevision, 1);
}

TEST_F(SynchroDependances, RevisionSansCodeConnuSansConnexion)
{
    AvecRevision();
    NouvelleEcriture();
    G->AjouterPeriodiqueAMettreAJour(99);
    Synchroniser(-4);
    ASSERT_NE(Synchro, nullptr);
    // With 99 alone there is no code to translate, so the review base is not even opened, and the
    // charge on -4, which was not put forward, keeps its code.
    EXPECT_EQ(Synchro->NbConnexionsRevision, 0);
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM CHARGE_PERIODIQUE ORDER BY CP_CODE")),
              (QStringList{QStringLiteral("-4"), QStringLiteral("99")}));
}

// A run failing after the review step (its online copy has lost its entries' table): the review
// base keeps its rows on the local codes, none points at a code the dossier rolled back; the run
// repeated once the copy is whole points them at the codes the dossier holds.
TEST_F(SynchroDependances, RevisionAnnuleeAvecUnRunEchoue)
{
    KWE_EXIGER_MARIADB(serveur);
    AvecRevision();
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    d.Tables.push_back({QStringLiteral("ECRITURE"), QStringLiteral("the online entries"), QStringLiteral("ECR_CODE"),
                        QStringLiteral("ECR_CODE:A ECR_CODE_TEMP:L ECR_THREADID:L")});
    Copie = std::make_unique<kwebases::TBaseConstruite>(d, kwebases::TMoteurBase::MariaDB, FBanc.Racine(), serveur);
    // The table exists but under another name, so the online step fails at its first use of it,
    // after the dossier and the review have been worked on. Renaming it back later restores the
    // copy.
    Copie->Brut(QStringLiteral("RENAME TABLE ecriture TO ecriture_absente"));
    // The factory returned here is ignored: it is the fixture's own, and the destructor must put
    // back the one saved in FAncienne.
    DefinirFabriqueSynchroniserEcritureLocale([this](const TRemiseSynchroEcritureLocale& R) {
        TRemiseSynchroEcritureLocale publie = R;
        // The hand-over is copied because it arrives constant; the flag on the copy is what makes
        // the run ask for the online base.
        publie.SynchroniserSelvo = true;
        auto s = std::make_unique<TSynchroDependances>(publie, FBanc.BaseDossier());
        s->Copie = Copie.get();
        s->Revision = Revision.get();
        Synchro = s.get();
        return s;
    });
    NouvelleEcriture();
    G->AjouterPeriodiqueAMettreAJour(-4);
    G->AjouterVMPAMettreAJour(-5);
    // The highest line code before the run is compared with the one after it, which shows that no
    // new line stayed in the dossier.
    const QStringList avant = Rangees(QStringLiteral("SELECT MAX(LE_CODE) FROM LIGNE_ECRITURE"));
    try {
        G->Synchroniser(false, -4);
    } catch (const std::exception&) {
    }
    Boites.Messages.clear();
    ASSERT_NE(Synchro, nullptr);
    // One connection proves that the review step was reached, so the unchanged rows below come
    // from an undone update and not from a step passed over.
    EXPECT_EQ(Synchro->NbConnexionsRevision, 1);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT MAX(LE_CODE) FROM LIGNE_ECRITURE")), avant);
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM CHARGE_PERIODIQUE ORDER BY CP_CODE")),
              (QStringList{QStringLiteral("-4"), QStringLiteral("99")}));
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM LIGNE_VMP")), QStringList{QStringLiteral("-5")});

    Copie->Brut(QStringLiteral("RENAME TABLE ecriture_absente TO ecriture"));
    // The same builder runs again and still holds the entry and both review requests; nothing is
    // added between the two runs.
    Synchroniser(-4);
    const int l4 = G->ObtenirLeCodeDistant(-4, -4), l5 = G->ObtenirLeCodeDistant(-4, -5);
    ASSERT_GT(l4, 0);
    // The codes are also looked up in the dossier itself, so the review cannot be pointing at
    // lines that do not exist there.
    EXPECT_EQ(Rangees(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_CODE IN (%1, %2)").arg(l4).arg(l5)),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM CHARGE_PERIODIQUE ORDER BY CP_CODE")),
              (QStringList{QString::number(l4), QStringLiteral("99")}));
    EXPECT_EQ(RangeesRevision(QStringLiteral("SELECT LE_CODE FROM LIGNE_VMP")), QStringList{QString::number(l5)});
}

// The online copy on the private MariaDB: line 20 of the dossier is its line 500, which holds an
// old analytic row; the new line of the run has no online line yet.
TEST_F(SynchroDependances, AnalytiqueEnLigneSurLaLigneDeLaCopie)
{
    KWE_EXIGER_MARIADB(serveur);
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    // The entries, whose run marks the online steps clear.
    d.Tables.push_back({QStringLiteral("ECRITURE"), QStringLiteral("the online entries"), QStringLiteral("ECR_CODE"),
                        QStringLiteral("ECR_CODE:A ECR_CODE_TEMP:L ECR_THREADID:L")});
    d.Tables.push_back({QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the online lines"), QStringLiteral("LE_CODE"),
                        QStringLiteral("LE_CODE:L LE_CODE_MDB:L ECR_CODE:L")});
    d.Tables.push_back({QStringLiteral("ANALYTIQUE"), QStringLiteral("the online analytic lines"),
                        QStringLiteral("ANA_CODE"),
                        QStringLiteral("ANA_CODE:A LE_CODE:L ANA_N1:T20 ANA_N2:T20 ANA_N3:T20 ANA_DEB_ORG:F "
                                       "ANA_CRE_ORG:F ANA_DEB_PIV:F ANA_CRE_PIV:F ANA_QTE:F ANA_QTE2:F")});
    d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), 500},
                                                                {QStringLiteral("LE_CODE_MDB"), 20},
                                                                {QStringLiteral("ECR_CODE"), 7}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ANALYTIQUE"), {{QStringLiteral("LE_CODE"), 500},
                                                            {QStringLiteral("ANA_N1"), QStringLiteral("ANCIEN")}}));
    // A row of another online line, whose code is the dossier line's: it stays.
    d.Lignes.push_back(Ligne(QStringLiteral("ANALYTIQUE"), {{QStringLiteral("LE_CODE"), 20},
                                                            {QStringLiteral("ANA_N1"), QStringLiteral("AUTRE")}}));
    Copie = std::make_unique<kwebases::TBaseConstruite>(d, kwebases::TMoteurBase::MariaDB, FBanc.Racine(), serveur);
    // The run is told the dossier is published.
    DefinirFabriqueSynchroniserEcritureLocale([this](const TRemiseSynchroEcritureLocale& R) {
        TRemiseSynchroEcritureLocale publie = R;
        publie.SynchroniserSelvo = true;
        auto s = std::make_unique<TSynchroDependances>(publie, FBanc.BaseDossier());
        s->Copie = Copie.get();
        Synchro = s.get();
        return s;
    });
    G->ChargerEcriture(2, false);
    ASSERT_EQ(G->Valider(false), eeOk);
    auto& liste = G->AnalytiqueASynchro();
    liste.clear();
    liste.push_back(Analytique(20, "A", 0, 15, 2));
    liste.push_back(Analytique(20, "B", 5, 0));
    Synchroniser(2);
    // The dossier keeps its own code 20 for the same two items; only the copy uses 500.
    EXPECT_EQ(Rangees(QStringLiteral("SELECT ANA_N1 FROM ANALYTIQUE WHERE LE_CODE = 20 ORDER BY ANA_N1")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    auto b = Copie->Ouvrir(QStringLiteral("DB_BANC_COPIE"));
    auto q = KWEBdd::CreerRequete(b.get(), QStringLiteral("SELECT le_code, ana_n1, ana_deb_org, ana_cre_org, ana_qte FROM "
                                                          "analytique ORDER BY le_code, ana_n1"));
    QStringList enLigne;
    for (; !q->Eof(); q->Next()) {
        QStringList l;
        for (int i = 0; i < q->FieldCount(); ++i)
            l << q->Fields()[i]->AsString();
        enLigne << l.join(QLatin1Char(' '));
    }
    // AUTRE under 20 shows that the online rows were not cleared by the dossier's code. Under 500,
    // A has 15 in credit with quantity 2, B has 5 in debit with quantity 0, and the unused side is
    // null.
    EXPECT_EQ(enLigne, (QStringList{QStringLiteral("20 AUTRE   "), QStringLiteral("500 A  15 2"),
                                    QStringLiteral("500 B 5  0")}));
}

}  // namespace
