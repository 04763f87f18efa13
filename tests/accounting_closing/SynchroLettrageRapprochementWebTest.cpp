// The lettering and bank reconciliation done on the online copy carried back to the dossier.
// Local lines: 1 (AC, 40100000, not lettered), 2 (AC, lettered ZZ), 3 (BQ, on the bank
// journal's own account 51200000, lettered CC, reconciled on 15/02), 4 (BQ, 40100000, not
// reconciled), 5 (AC, 51200000, reconciled on 15/02), 6 (a journal of nature 0, 51200000,
// reconciled on 15/02), 7 (AC, 41100000, reconciled on 10/01); archived lines 100 (BQ,
// 40100000, not reconciled) and 101; the local statement of 51200000 on 31/01. The web copy:
// letters AB for lines 1 and 2 and CC (partial) for 3, reconciliation dates 15/02 for 4 and
// 20/02 for 7, 15/02 for archived line 100, and three statements: 15/02 closed, 31/01 closed,
// 29/02 still open.
#include "accounting/web/U_IntegrationDonneesWeb.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/web/F_ProgressionRecupEcrWeb.h"
#include "tests/accounting/BancFenetresComptes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using kwebases::details::J;
using kwecompta::Ligne;
using kwecompta::TDescriptionBase;

const QDate KSansDate(1899, 12, 30);

TDescriptionBase DossierLettrage(const QString& ModeRapp, bool AvecN1, const QString& CodeReleve)
{
    TDescriptionBase d = kwecompta::DescriptionComptaDossierCycles();
    for (kwebases::TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            for (auto& [col, val] : l.Valeurs) {
                if (col == QStringLiteral("PAR_RAPP_BQ"))
                    val = ModeRapp;
                if (!AvecN1 && col.startsWith(QStringLiteral("PAR_DEB_EX")) && col != QStringLiteral("PAR_DEB_EX"))
                    val = QVariant();
            }
    kwecompta::RemplacerTable(d, {QStringLiteral("ECRITURE"), QStringLiteral("the entries"), QStringLiteral("ECR_CODE"),
                                  QStringLiteral("ECR_CODE:L JNL_CODE:T4")});
    kwecompta::RemplacerTable(d, {QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the lines"), QStringLiteral("LE_CODE"),
                                  QStringLiteral("LE_CODE:L ECR_CODE:L CPT_CODE:T13 LE_LET:T5 LE_LETP1:B LE_RAPP:D RBQ_CODE:L")});
    kwecompta::RemplacerTable(d, {QStringLiteral("HISTO_ECRITURE"), QStringLiteral("the archived entries"), QStringLiteral("HE_CODE"),
                                  QStringLiteral("HE_CODE:L JNL_CODE:T4")});
    kwecompta::RemplacerTable(d, {QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("the archived lines"), QStringLiteral("HLE_CODE"),
                                  QStringLiteral("HLE_CODE:L HE_CODE:L CPT_CODE:T13 HLE_RAPP:D RBQ_CODE:L")});
    kwecompta::RemplacerTable(d, {QStringLiteral("RELEVE_BQ"), QStringLiteral("the bank statements"), QStringLiteral("RBQ_CODE"),
                                  QStringLiteral("RBQ_CODE:A JNL_CPT_CODE:T13 RBQ_DATE:D RBQ_SOLDE:C RBQ_ENCOURS:L")});
    kwecompta::RemplacerTable(d, {QStringLiteral("JOURNAL"), QStringLiteral("the journals"), QStringLiteral("JNL_CODE"), kwecompta::ColonnesJournal()});
    for (const auto& [code, nature, type, cf0] : std::vector<std::tuple<const char*, int, const char*, const char*>>{
             {"AC", 1, "A", ""}, {"BQ", 3, "B", "51200000"}, {"OD", 0, "O", ""}})
        d.Lignes.push_back(Ligne(QStringLiteral("JOURNAL"), {{QStringLiteral("JNL_CODE"), QString::fromLatin1(code)},
                                                             {QStringLiteral("JNL_LIB"), QString::fromLatin1(code)},
                                                             {QStringLiteral("JNL_NATURE"), nature}, {QStringLiteral("JNL_TYPE"), QString::fromLatin1(type)},
                                                             {QStringLiteral("JNL_CF0"), QString::fromLatin1(cf0)}}));
    for (const auto& [code, jnl] : std::vector<std::pair<int, const char*>>{{1, "AC"}, {2, "BQ"}, {3, "AC"}, {4, "OD"}})
        d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), code}, {QStringLiteral("JNL_CODE"), QString::fromLatin1(jnl)}}));
    for (const auto& [code, ecr, cpt, let, rapp] : std::vector<std::tuple<int, int, const char*, const char*, QDate>>{
             {1, 1, "40100000", "", KSansDate},
             {2, 1, "60100000", "ZZ", KSansDate},
             {3, 2, "51200000", "CC", J(15, 2, 2024)},
             {4, 2, "40100000", "", KSansDate},
             {5, 3, "51200000", "", J(15, 2, 2024)},
             {6, 4, "51200000", "", J(15, 2, 2024)},
             {7, 1, "41100000", "", J(10, 1, 2024)}})
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), code}, {QStringLiteral("ECR_CODE"), ecr},
                                                                    {QStringLiteral("CPT_CODE"), QString::fromLatin1(cpt)},
                                                                    {QStringLiteral("LE_LET"), QString::fromLatin1(let)},
                                                                    {QStringLiteral("LE_LETP1"), false}, {QStringLiteral("LE_RAPP"), rapp}}));
    d.Lignes.push_back(Ligne(QStringLiteral("HISTO_ECRITURE"), {{QStringLiteral("HE_CODE"), 50}, {QStringLiteral("JNL_CODE"), QStringLiteral("BQ")}}));
    for (const auto& [code, cpt] : std::vector<std::pair<int, const char*>>{{100, "40100000"}, {101, "51200000"}})
        d.Lignes.push_back(Ligne(QStringLiteral("HISTO_LIGNE_ECRITURE"), {{QStringLiteral("HLE_CODE"), code}, {QStringLiteral("HE_CODE"), 50},
                                                                          {QStringLiteral("CPT_CODE"), QString::fromLatin1(cpt)},
                                                                          {QStringLiteral("HLE_RAPP"), KSansDate}}));
    d.Lignes.push_back(Ligne(QStringLiteral("RELEVE_BQ"), {{QStringLiteral("RBQ_CODE"), 1}, {QStringLiteral("JNL_CPT_CODE"), CodeReleve},
                                                           {QStringLiteral("RBQ_DATE"), J(31, 1, 2024)}, {QStringLiteral("RBQ_SOLDE"), 10.0},
                                                           {QStringLiteral("RBQ_ENCOURS"), 0}}));
    return d;
}

TDescriptionBase CopieLettrage(const QString& CodeReleve)
{
    TDescriptionBase d;
    d.Tables.push_back({QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the web lines"), QStringLiteral("LE_CODE"),
                        QStringLiteral("LE_CODE:L LE_CODE_MDB:L LE_LET:T5 LE_LETP1:L LE_RAPP:D")});
    d.Tables.push_back({QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("the web archived lines"), QStringLiteral("HLE_CODE"),
                        QStringLiteral("HLE_CODE:L HLE_RAPP:D")});
    d.Tables.push_back({QStringLiteral("RELEVE_BQ"), QStringLiteral("the web statements"), QStringLiteral("RBQ_CODE"),
                        QStringLiteral("RBQ_CODE:L JNL_CPT_CODE:T13 RBQ_DATE:D RBQ_SOLDE:C RBQ_ENCOURS:L")});
    for (const auto& [code, mdb, let, p1, rapp] : std::vector<std::tuple<int, int, const char*, int, QVariant>>{
             {901, 1, "AB", 1, QVariant()},
             {902, 2, "AB", 0, QVariant()},
             {903, 3, "CC", 1, QVariant()},
             {904, 4, "", 0, J(15, 2, 2024)},
             {907, 7, "", 0, J(20, 2, 2024)},
             // Never taken into the dossier: no local code.
             {908, 0, "QQ", 0, J(15, 2, 2024)}})
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), code}, {QStringLiteral("LE_CODE_MDB"), mdb},
                                                                    {QStringLiteral("LE_LET"), QString::fromLatin1(let)},
                                                                    {QStringLiteral("LE_LETP1"), p1}, {QStringLiteral("LE_RAPP"), rapp}}));
    d.Lignes.push_back(Ligne(QStringLiteral("HISTO_LIGNE_ECRITURE"), {{QStringLiteral("HLE_CODE"), 100}, {QStringLiteral("HLE_RAPP"), J(15, 2, 2024)}}));
    for (const auto& [code, date, solde, encours] : std::vector<std::tuple<int, QDate, double, int>>{
             {1, J(15, 2, 2024), 1234.56, 0}, {2, J(31, 1, 2024), 99.0, 0}, {3, J(29, 2, 2024), 5.0, 1}})
        d.Lignes.push_back(Ligne(QStringLiteral("RELEVE_BQ"), {{QStringLiteral("RBQ_CODE"), code}, {QStringLiteral("JNL_CPT_CODE"), CodeReleve},
                                                               {QStringLiteral("RBQ_DATE"), date}, {QStringLiteral("RBQ_SOLDE"), solde},
                                                               {QStringLiteral("RBQ_ENCOURS"), encours}}));
    return d;
}

class TBancLettrage {
public:
    TBancLettrage(const kwetest::TServeurMariaDB& Serveur, const QString& ModeRapp, bool AvecN1, const QString& CodeReleve)
        : FBanc(kwecompta::DescriptionComptaCabinetCycles(), DossierLettrage(ModeRapp, AvecN1, CodeReleve))
    {
        FBanc.OuvrirDossierCompta();
        FCopie = std::make_unique<kwecompta::TCopieEnLigne>(FBanc, Serveur, CopieLettrage(CodeReleve));
    }

    kwecompta::TCopieEnLigne& Copie() { return *FCopie; }

private:
    kwecompta::TBancCompta FBanc;
    std::unique_ptr<kwecompta::TCopieEnLigne> FCopie;
};

QStringList Lignes()
{
    return kwecompta::LignesDossier(QStringLiteral("SELECT LE_CODE, LE_LET, LE_LETP1, LE_RAPP, RBQ_CODE FROM LIGNE_ECRITURE ORDER BY LE_CODE"));
}

TEST(SynchroLettrageWeb, UneLettreLocaleNEstJamaisRemplacee)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancLettrage banc(serveur, QStringLiteral("M"), true, QStringLiteral("51200000"));
    TFormProgressionRecupEcrWeb progression;
    SynchroniserLettrageWeb(progression);
    EXPECT_EQ(progression.IntituleLettrage(), QStringLiteral("Récupération du lettrage..."));
    EXPECT_EQ(progression.MaxBarreLet(), 3);
    EXPECT_EQ(progression.PositionBarreLet(), 3);
    const QStringList l = Lignes();
    ASSERT_EQ(l.size(), 7);
    // 1 takes AB with its partial flag; 2 keeps ZZ; 3's equal letter is not rewritten (its flag
    // stays off although the web one is on).
    EXPECT_TRUE(l[0].startsWith(QStringLiteral("1|AB|Vrai|"))) << l[0].toStdString();
    EXPECT_TRUE(l[1].startsWith(QStringLiteral("2|ZZ|Faux|"))) << l[1].toStdString();
    EXPECT_TRUE(l[2].startsWith(QStringLiteral("3|CC|Faux|"))) << l[2].toStdString();
}

TEST(SynchroLettrageWeb, UneLettreWebAvecGuillemetsEstPriseTelleQuelle)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancLettrage banc(serveur, QStringLiteral("M"), true, QStringLiteral("51200000"));
    banc.Copie().Brut(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = 'A\\\"''B' WHERE LE_CODE = 901"));
    TFormProgressionRecupEcrWeb progression;
    SynchroniserLettrageWeb(progression);
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT LE_LET, LE_LETP1 FROM LIGNE_ECRITURE WHERE LE_CODE = 1")),
              QStringList{QStringLiteral("A\"'B|Vrai")});
}

struct CasRapprochement {
    const char* Nom;
    const char* Mode;
    const char* CodeReleve;
    bool AvecN1;
    // LE_CODE|RBQ_CODE of the lines linked to the new statement, and the archived line 100.
    QStringList Lignes;
    QString Archive;
};
KWE_CAS_NOMME(CasRapprochement, Nom)

class Rapprochements : public ::testing::TestWithParam<CasRapprochement> {};

TEST_P(Rapprochements, DatesEtRelevesClos)
{
    const CasRapprochement& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    TBancLettrage banc(serveur, QString::fromLatin1(c.Mode), c.AvecN1, QString::fromLatin1(c.CodeReleve));
    TFormProgressionRecupEcrWeb progression;
    SynchroniserRapprochements(progression);
    EXPECT_EQ(progression.IntituleRapp(), QStringLiteral("Récupération des relevés de rapprochement bancaire..."));
    // Only the closed statement of 15/02 is new; the one of 31/01 existed, the one of 29/02 is open.
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT RBQ_CODE, JNL_CPT_CODE, RBQ_DATE, RBQ_SOLDE FROM RELEVE_BQ ORDER BY RBQ_DATE")),
              (QStringList{QStringLiteral("1|%1|31/01/2024|10").arg(QString::fromLatin1(c.CodeReleve)),
                           QStringLiteral("2|%1|15/02/2024|1234,56").arg(QString::fromLatin1(c.CodeReleve))}));
    // Line 4 takes the web date; 7 keeps its own; 1 has none on the web.
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT LE_CODE, LE_RAPP FROM LIGNE_ECRITURE WHERE LE_CODE IN (1, 4, 7) ORDER BY LE_CODE")),
              (QStringList{QStringLiteral("1|30/12/1899"), QStringLiteral("4|15/02/2024"), QStringLiteral("7|10/01/2024")}));
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT LE_CODE, RBQ_CODE FROM LIGNE_ECRITURE WHERE RBQ_CODE IS NOT NULL ORDER BY LE_CODE")),
              c.Lignes);
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT HLE_RAPP, RBQ_CODE FROM HISTO_LIGNE_ECRITURE WHERE HLE_CODE = 100")),
              QStringList{c.Archive});
}

INSTANTIATE_TEST_SUITE_P(
    ParMode, Rapprochements,
    ::testing::Values(
        // By account: every line of that day on the statement's account, whatever its journal.
        CasRapprochement{"par_compte", "C", "51200000", true, {QStringLiteral("3|2"), QStringLiteral("5|2"), QStringLiteral("6|2")},
                         QStringLiteral("15/02/2024|")},
        // By journal: the lines of that day in the journal named by the statement.
        CasRapprochement{"par_journal", "J", "BQ", true, {QStringLiteral("3|2"), QStringLiteral("4|2")}, QStringLiteral("15/02/2024|2")},
        // Mixed: in the bank journal, the lines off its own account; elsewhere the lines on the
        // account, never in a journal of nature 0.
        CasRapprochement{"mixte", "M", "51200000", true, {QStringLiteral("4|2"), QStringLiteral("5|2")}, QStringLiteral("15/02/2024|2")},
        // No previous fiscal year: the archives are left alone.
        CasRapprochement{"mixte_sans_exercice_precedent", "M", "51200000", false, {QStringLiteral("4|2"), QStringLiteral("5|2")},
                         QStringLiteral("30/12/1899|")}),
    kwetest::NomDuCas());

}   // namespace
