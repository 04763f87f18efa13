// The synchroniser's steps for what hangs on the lines, on a real dossier base: due dates replaced
// line by line and read back under their real codes, VAT splits of both kinds, the review's
// analytic sections removed.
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
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// The synchroniser on the test's dossier base.
class TSynchroDependances : public TSynchroniserEcritureLocale {
public:
    TSynchroDependances(const TRemiseSynchroEcritureLocale& R, const kwebases::TBaseConstruite& Base)
        : TSynchroniserEcritureLocale(R), FBase(Base)
    {
        NbEssaisRelecture = 4;
        DelaiRelectureMs = 20;
    }
    void LierBaseSynchro(TKWEDataBase& Base) override { FBase.Lier(Base, Base.DatabaseName()); }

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

class SynchroDependances : public ::testing::Test {
protected:
    SynchroDependances() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DossierDependances())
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
        FAncienne = DefinirFabriqueSynchroniserEcritureLocale([this](const TRemiseSynchroEcritureLocale& R) {
            auto s = std::make_unique<TSynchroDependances>(R, FBanc.BaseDossier());
            Synchro = s.get();
            return s;
        });
        G = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
        G->SetMethodeErreurEcriture([](TErreurEcriture& e) {
            if (e == eeSupN)
                e = eeOk;
        });
    }
    ~SynchroDependances() override
    {
        G.reset();
        DefinirFabriqueSynchroniserEcritureLocale(FAncienne);
    }
    // A new entry: line -4 on supplier F0001 credit 30, line -5 on 607000 debit 30.
    void NouvelleEcriture()
    {
        ASSERT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        for (const auto& [cpt, deb, cre] : {std::tuple{"F0001", 0, 30}, std::tuple{"607000", 30, 0}})
            ASSERT_EQ(G->_AjouterLigne(5, QString(), QString(), QStringLiteral("Achat"), Currency(deb), Currency(cre),
                                       QString::fromLatin1(cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                       QString(), QString(), false, Currency(), QString(), QString()),
                      eeOk);
        ASSERT_EQ(G->Valider(false), eeOk);
    }
    QStringList Rangees(const QString& Sql) const
    {
        auto b = FBanc.BaseDossier().Ouvrir(QStringLiteral("DB_BANC_LECTURE"));
        auto q = KWEBdd::CreerRequete(b.get(), Sql);
        QStringList r;
        for (; !q->Eof(); q->Next()) {
            QStringList l;
            for (int i = 0; i < q->FieldCount(); ++i)
                l << q->Fields()[i]->AsString();
            r << l.join(QLatin1Char(' '));
        }
        return r;
    }
    void Synchroniser(int EcrCode)
    {
        try {
            G->Synchroniser(false, EcrCode);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "run failed: " << e.what() << " " << Boites.Messages.join(QLatin1Char('|')).toStdString();
        }
    }
    TBancCompta FBanc;
    TFabriqueSynchroniserEcritureLocale FAncienne;
    std::unique_ptr<TGenererEcritureLocale> G;
    TSynchroDependances* Synchro = nullptr;
    kwetest::RepondeurBoites Boites;
};

TEST_F(SynchroDependances, DeuxEcheancesDUneLigneSousLeCodeReelEtMarqueursRemisAZero)
{
    NouvelleEcriture();
    G->_AjouterEcheance(0, EncodeDate(2022, 7, 10), Currency(10), QLatin1Char('V'));
    G->_AjouterEcheance(0, EncodeDate(2022, 7, 20), Currency(20));
    ASSERT_EQ(G->EcheancesASynchro().size(), 2u);
    Synchroniser(-4);
    const int ligne = G->ObtenirLeCodeDistant(-4, -4);
    ASSERT_GT(ligne, 0);
    EXPECT_EQ(Rangees(QStringLiteral("SELECT LE_CODE, ECH_MONTANT, ECH_REGL, ECH_CODE_TEMP, ECH_THREADID FROM ECHEANCE "
                                     "WHERE LE_CODE = %1 ORDER BY ECH_DATE")
                          .arg(ligne)),
              (QStringList{QStringLiteral("%1 10 V 0 0").arg(ligne), QStringLiteral("%1 20 R 0 0").arg(ligne)}));
    // The temporary codes -4 and -5 of the due dates map to the rows written.
    const QStringList codes = Rangees(QStringLiteral("SELECT ECH_CODE FROM ECHEANCE WHERE LE_CODE = %1 ORDER BY ECH_DATE")
                                          .arg(ligne));
    ASSERT_NE(Synchro, nullptr);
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
    EXPECT_EQ(Rangees(QStringLiteral("SELECT SECR_N1, SECR_N2, SECR_N3 FROM SECTION_ANA_REV")),
              QStringList{QStringLiteral("Z Z Z")});
}

}  // namespace
