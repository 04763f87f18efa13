// The due-date and analytic lists of an entry line on a real dossier base (and the online copy
// on the private MariaDB), the two per-entry caches and the analytic split along a key.
#include "BancEcritures.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_AnalytiqueEcriture.h"
#include "accounting/ecritures/U_ListesEcriture.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// Entry 1 (May 2023, euros, journal AC) with line 10 (debit 100) and line 11 (credit 100); the
// dossier keeps its accounts in euros and manages three analytic levels.
class ListesEcriture : public ::testing::Test {
protected:
    // googletest builds a new fixture object for every test, so this set-up runs again each time
    // and the fixed codes 1, 10 and 11 can be inserted without a clash. The dossier has to be
    // opened first, because the statements below run on its base.
    ListesEcriture() : FBanc(DescriptionComptaCabinetCycles(), DescriptionComptaDossierEcritures())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_NIV_ANA = 3"));
        // The UPDATE above went straight to the base, so the parameter table is reloaded before
        // code under test reads the analytic level.
        RafraichirParametres();
        Sql(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE) VALUES (1, 2023, 5, \"E\", \"AC\")"));
        Sql(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_ORDRE, LE_JOUR, CPT_CODE, LE_DEB_ORG, LE_CRE_ORG, "
                           "LE_TAUX) VALUES (10, 1, 1, 3, \"622600\", 100, 0, 1)"));
        Sql(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_ORDRE, LE_JOUR, CPT_CODE, LE_DEB_ORG, LE_CRE_ORG, "
                           "LE_TAUX) VALUES (11, 1, 2, 3, \"401000\", 0, 100, 1)"));
    }
    void Sql(const QString& Texte) { TBancCompta::Executer(FBanc.BaseDossier(), Texte); }
    QString Valeur(const QString& Texte) { return TBancCompta::Valeur(FBanc.BaseDossier(), Texte); }
    int Nombre(const QString& Table) { return Valeur(QStringLiteral("SELECT COUNT(*) FROM ") + Table).toInt(); }
    // Closing and reopening the table makes it read its rows again. Call it after each direct
    // UPDATE of PARAMETRE, otherwise the data module may go on answering with the values it loaded
    // earlier.
    static void RafraichirParametres()
    {
        TKWETable* t = DataModuleBDDCompta()->TablePARAMETRE();
        t->Close();
        t->Open();
    }
    // The analytic rows of a line as "N1/N2/N3 debit credit debit-piv credit-piv", by code.
    QStringList Analytiques(int LeCode)
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                      QStringLiteral("SELECT * FROM ANALYTIQUE WHERE LE_CODE = %1 ORDER BY ANA_CODE").arg(LeCode));
        QStringList l;
        // The loop stops at once when the line has no row, so the result is then an empty list.
        // CurrToStr follows the decimal separator in force, which is why the expected texts write
        // 15,25 with a comma.
        for (; !q->Eof(); q->Next())
            l << QStringLiteral("%1/%2/%3 %4 %5 %6 %7")
                     .arg(q->FieldByName(QStringLiteral("ANA_N1"))->AsString(), q->FieldByName(QStringLiteral("ANA_N2"))->AsString(),
                          q->FieldByName(QStringLiteral("ANA_N3"))->AsString(),
                          CurrToStr(q->FieldByName(QStringLiteral("ANA_DEB_ORG"))->AsCurrency()),
                          CurrToStr(q->FieldByName(QStringLiteral("ANA_CRE_ORG"))->AsCurrency()),
                          CurrToStr(q->FieldByName(QStringLiteral("ANA_DEB_PIV"))->AsCurrency()),
                          CurrToStr(q->FieldByName(QStringLiteral("ANA_CRE_PIV"))->AsCurrency()));
        return l;
    }
    // Runs f and hands back the text of the EGestion it throws. Without a throw it returns a
    // marker text, so a comparison with an expected message fails readably. An exception of
    // another type is not caught here and reaches googletest.
    static QString Message(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const EGestion& e) {
            return e.Message();
        }
        return QStringLiteral("<pas d'erreur>");
    }
    TBancCompta FBanc;
};

Currency C(double v) { return Currency::FromDouble(v); }

TEST_F(ListesEcriture, UnExportINRefuseUneSecondeEcheanceEtNEcritRien)
{
    TListeEcheances l;
    l.SetLeCode(10);
    l.SetExportIN(true);
    l.Ajouter(EncodeDate(2023, 6, 30), C(100), 0, 0, 0, QLatin1Char('C'), false, 0);
    ASSERT_EQ(l.Count(), 1);
    // In export mode the due date gets this fixed code instead of one from the base, since no row
    // is written for it.
    EXPECT_EQ(l.Echeances(0).ECH_CODE, KCodeExportIN);
    EXPECT_EQ(Message([&] { l.Ajouter(EncodeDate(2023, 7, 31), C(50), 0, 0, 0, QLatin1Char('C'), false, 0); }),
              QStringLiteral("Dans un export IN il est impossible d'avoir plusieurs échéances !"));
    // The refusal comes before the list is touched: the first due date is still the single
    // element.
    EXPECT_EQ(l.Count(), 1);
    l.ToutSupprimer();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(Nombre(QStringLiteral("ECHEANCE")), 0);
}

TEST_F(ListesEcriture, EcheancesStockeesModifieesSupprimees)
{
    TListeEcheances l;
    l.SetLeCode(10);
    // The 7 ends up in ECH_VAL_ECR and the 'V' in ECH_REGL, as the queries below check. The false
    // before the last argument asks for the normal mode, in which the new row's code is read back
    // into the element.
    l.Ajouter(EncodeDate(2023, 6, 30), C(60.5), 7, 1, 2, QLatin1Char('V'), false, 999);
    l.Ajouter(EncodeDate(2023, 7, 31), C(39.5), 0, 0, 0, QLatin1Char('C'), true, 0);
    ASSERT_EQ(l.Count(), 2);
    // Taken by value, so the code stays available for the queries after the element has been
    // modified and then removed from the list.
    const TEcheance e = l.Echeances(0);
    EXPECT_GT(e.ECH_CODE, 0);
    EXPECT_EQ(e.LE_CODE, 10);
    EXPECT_EQ(l.Echeances(1).ECH_CODE, KCodeVide);   // quick mode: stored, code not read back
    EXPECT_EQ(Nombre(QStringLiteral("ECHEANCE")), 2);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT ECH_REGL FROM ECHEANCE WHERE ECH_CODE = %1").arg(e.ECH_CODE)), QStringLiteral("V"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT ECH_VAL_ECR FROM ECHEANCE WHERE ECH_CODE = %1").arg(e.ECH_CODE)), QStringLiteral("7"));

    // The copy keeps ECH_CODE, which ties the changed record to its stored row; the amount and the
    // payment letter are what differ.
    TEcheance m = e;
    m.ECH_MONTANT = C(61);
    m.ECH_REGL = QLatin1Char('"');   // a quote reaches the base as a value
    l.Modifier(0, m);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT ECH_REGL FROM ECHEANCE WHERE ECH_CODE = %1").arg(e.ECH_CODE)), QStringLiteral("\""));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT ECH_MONTANT FROM ECHEANCE WHERE ECH_CODE = %1").arg(e.ECH_CODE)), QStringLiteral("61"));

    // Element 1 was added in quick mode and holds KCodeVide. With no code there is no way to tell
    // which row to change or delete, so both calls throw and leave the list and the table as they
    // were.
    EXPECT_EQ(Message([&] { l.Modifier(1, l.Echeances(1)); }), QStringLiteral("Impossible de modifier une échéance vide !"));
    EXPECT_EQ(Message([&] { l.Supprimer(1); }), QStringLiteral("Impossible de supprimer une échéance vide !"));
    l.Supprimer(0);
    EXPECT_EQ(l.Count(), 1);
    // The row that remains is the quick one: it is in the base although its element has no code.
    EXPECT_EQ(Nombre(QStringLiteral("ECHEANCE")), 1);
}

TEST_F(ListesEcriture, AnalytiqueDebitOuCreditMaisPasLesDeux)
{
    TListeAnalytique l;
    l.SetLeCode(10);
    const QString attendu = QStringLiteral("Analytique : impossible de renseigner le débit et le crédit !");
    // Two zero amounts are refused with the same message as two non-zero ones. Exactly one side
    // has to be filled, and the refusal leaves neither an element nor a row.
    EXPECT_EQ(Message([&] { l.Ajouter(QStringLiteral("A"), {}, {}, C(0), C(0), C(0), C(0), false, C(0), C(0)); }), attendu);
    EXPECT_EQ(Message([&] { l.Ajouter(QStringLiteral("A"), {}, {}, C(1), C(2), C(1), C(2), false, C(0), C(0)); }), attendu);
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(Nombre(QStringLiteral("ANALYTIQUE")), 0);

    // The amounts come as two debit and credit pairs, and the last two arguments are the
    // quantities. The double quote inside the second section checks that the text is stored as it
    // is, not read as the end of a string.
    l.Ajouter(QStringLiteral("VENTE"), QStringLiteral("N2\"x"), {}, C(40), C(0), C(40), C(0), false, C(2), C(3));
    l.Ajouter(QStringLiteral("ACHAT"), {}, {}, C(0), C(15.25), C(0), C(15.25), false, C(0), C(0));
    l.Ajouter(QStringLiteral("RAPIDE"), {}, {}, C(5), C(0), C(5), C(0), true, C(0), C(0));
    // An empty section prints as nothing between or after the slashes, so VENTE ends with a slash
    // and ACHAT with two. The rows come back by code, which here is the order of insertion.
    EXPECT_EQ(Analytiques(10), (QStringList{QStringLiteral("VENTE/N2\"x/ 40 0 40 0"), QStringLiteral("ACHAT// 0 15,25 0 15,25"),
                                            QStringLiteral("RAPIDE// 5 0 5 0")}));
    EXPECT_GT(l.Analytique(0).ANA_CODE, 0);
    EXPECT_EQ(l.Analytique(0).ANA_QTE, C(2));   // kept in the record, stored as 0 until changed
    EXPECT_EQ(l.Analytique(2).ANA_CODE, KCodeVide);
    EXPECT_EQ(Message([&] { l.Modifier(2, l.Analytique(2)); }), QStringLiteral("Impossible de modifer une ligne analytique vide !"));
    EXPECT_EQ(Message([&] { l.Supprimer(2); }), QStringLiteral("Impossible de supprimer une ligne analytique vide !"));

    TAnalytique a = l.Analytique(0);
    // Just the debit changes. The pivot amount is left at 40 on purpose: the final check reads "41
    // 0 40 0", so Modifier stores the record as given and does not recompute the pivot from the
    // debit.
    a.ANA_DEB = C(41);
    l.Modifier(0, a);
    // The second quantity, 3, had been held in the record since Ajouter; Modifier is what brings
    // it to the base.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT ANA_QTE2 FROM ANALYTIQUE WHERE ANA_CODE = %1").arg(a.ANA_CODE)), QStringLiteral("3"));
    // Index 1 is ACHAT. RAPIDE moves down to index 1 in the list, and its row in the base is not
    // affected.
    l.Supprimer(1);
    EXPECT_EQ(Analytiques(10), (QStringList{QStringLiteral("VENTE/N2\"x/ 41 0 40 0"), QStringLiteral("RAPIDE// 5 0 5 0")}));
}

TEST_F(ListesEcriture, LaDerniereReferenceLibereeNEffaceRienEnBase)
{
    TLigneEcriture ligne;
    auto liste = std::make_shared<TListeEcheances>();
    liste->SetLeCode(10);
    ligne.ListeEcheances = liste;
    // From here the entry line is the sole owner of the list, so the reference counts below depend
    // on ligne and its copies alone.
    liste.reset();
    ligne.ListeEcheances->Ajouter(EncodeDate(2023, 6, 30), C(100), 0, 0, 0, QLatin1Char('C'), false, 0);
    {
        TLigneEcriture copie = ligne;   // the copy shares the list
        copie.ListeEcheances->Ajouter(EncodeDate(2023, 7, 30), C(1), 0, 0, 0, QLatin1Char('C'), false, 0);
        // The due date added through the copy is seen through the original, because copying a line
        // copies the shared pointer and not the list behind it.
        EXPECT_EQ(ligne.ListeEcheances->Count(), 2);
    }
    // A weak pointer watches the list without keeping it alive. The copy has already gone out of
    // scope, so the reset below drops the last owner and the list is destroyed.
    std::weak_ptr<IListeEcheances> suivi = ligne.ListeEcheances;
    ligne.ListeEcheances.reset();
    EXPECT_TRUE(suivi.expired());
    // Destroying the list frees memory only. Deleting rows takes an explicit call to Supprimer, so
    // both due dates stay in the base.
    EXPECT_EQ(Nombre(QStringLiteral("ECHEANCE")), 2);
}

TEST_F(ListesEcriture, LesCachesNeLisentQueLaLigneDemandeeDansLOrdre)
{
    // Line 10: three due dates stored out of order; line 11: one. Entry 2 has its own line 12.
    Sql(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE) VALUES (2, 2023, 6, \"E\", \"AC\")"));
    Sql(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_ORDRE, LE_JOUR, CPT_CODE) VALUES (12, 2, 1, 1, \"401000\")"));
    // Each tuple is due date code, line code, year, month and day. Codes 5 and 2 share 31 August
    // so that the order between equal dates is tested too. The code also serves as the amount,
    // since %1 appears twice in the statement.
    for (const auto& [code, le, a, m, j] : std::vector<std::tuple<int, int, int, int, int>>{
             {5, 10, 2023, 8, 31}, {3, 10, 2023, 6, 30}, {4, 11, 2023, 6, 1}, {2, 10, 2023, 8, 31}, {1, 12, 2023, 5, 1}})
        Sql(QStringLiteral("INSERT INTO ECHEANCE (ECH_CODE, LE_CODE, ECH_DATE, ECH_MONTANT, ECH_REGL) VALUES (%1, %2, "
                           "DATESERIAL(%3, %4, %5), %1, \"C\")").arg(code).arg(le).arg(a).arg(m).arg(j));
    // Pairs of analytic code and line code. Code 9 goes in before 8 to show that the order does
    // not come from insertion. The code is reused in the section and the debit, so row 8 is "S8"
    // with a debit of 8.
    for (const auto& [code, le] : std::vector<std::pair<int, int>>{{9, 10}, {7, 11}, {8, 10}, {6, 12}})
        Sql(QStringLiteral("INSERT INTO ANALYTIQUE (ANA_CODE, LE_CODE, ANA_N1, ANA_DEB_ORG, ANA_CRE_ORG) VALUES (%1, %2, "
                           "\"S%1\", %1, 0)").arg(code).arg(le));
    const auto codesEch = [](const IListeEcheances& l) {
        QList<int> c;
        for (int i = 0; i < l.Count(); ++i)
            c << l.Echeances(i).ECH_CODE;
        return c;
    };
    const auto codesAna = [](const IListeAnalytique& l) {
        QList<int> c;
        for (int i = 0; i < l.Count(); ++i)
            c << l.Analytique(i).ANA_CODE;
        return c;
    };
    // Both caches are built for entry 1 and after the inserts, so the rows they are to serve
    // already exist.
    TCacheEcheanceEcriture cacheEch(1);
    TCacheAnalytiqueEcriture cacheAna(1);
    // The same checks run with the cache and then with a null pointer, which makes the list read
    // the base itself. The casts give both elements one type, as the braced list requires.
    for (TCacheEcriture* cache : {static_cast<TCacheEcriture*>(&cacheEch), static_cast<TCacheEcriture*>(nullptr)}) {
        SCOPED_TRACE(cache ? "avec cache" : "sans cache");
        TListeEcheances e10, e11, e12;
        e10.ChargerEcheances(10, cache);
        e11.ChargerEcheances(11, cache);
        // Sorted by date, then by code: 3 is due on 30 June, while 2 and 5 are both due on 31
        // August and follow in code order.
        EXPECT_EQ(codesEch(e10), (QList<int>{3, 2, 5}));
        EXPECT_EQ(e10.LeCode(), 10);
        EXPECT_EQ(e10.Echeances(0).ECH_REGL, QLatin1Char('C'));
        EXPECT_EQ(e10.Echeances(0).ECH_DATE, EncodeDate(2023, 6, 30));
        EXPECT_EQ(codesEch(e11), QList<int>{4});
        e12.ChargerEcheances(12, cache);   // another entry's line: in the cache of entry 1, nothing
        EXPECT_EQ(codesEch(e12), cache ? QList<int>{} : QList<int>{1});
    }
    for (TCacheEcriture* cache : {static_cast<TCacheEcriture*>(&cacheAna), static_cast<TCacheEcriture*>(nullptr)}) {
        SCOPED_TRACE(cache ? "avec cache" : "sans cache");
        TListeAnalytique a10, a11;
        a10.ChargerAnalytique(10, cache);
        a11.ChargerAnalytique(11, cache);
        EXPECT_EQ(codesAna(a10), (QList<int>{8, 9}));
        EXPECT_EQ(a10.Analytique(0).ANA_N1, QStringLiteral("S8"));
        EXPECT_EQ(a10.Analytique(0).ANA_DEB, C(8));
        EXPECT_EQ(codesAna(a11), QList<int>{7});
        a11.ChargerAnalytique(11, cache);   // appended after what the list holds
        // Loading does not clear the list first, so a second load of the same line doubles its
        // content. Use a fresh list when that is not wanted.
        EXPECT_EQ(codesAna(a11), (QList<int>{7, 7}));
    }
}

TEST_F(ListesEcriture, RepartitionSelonUneCle)
{
    Sql(QStringLiteral("INSERT INTO CLE_REPARTITION (CR_CODE, CR_LIB, CR_AUTO) VALUES (\"TIERS\", \"Tiers\", TRUE)"));
    // Three shares of 33.33 add up to 99.99, which leaves a remainder for the split to place.
    for (const char* n1 : {"A", "B", "C"})
        Sql(QStringLiteral("INSERT INTO LIGNE_REPARTITION (CR_CODE, LR_N1, LR_N2, LR_N3, LR_REPARTITION) VALUES (\"TIERS\", "
                           "\"%1\", \"X\", \"\", 33.33)").arg(QString::fromLatin1(n1)));
    // An earlier row on the line, which the split is expected to replace: ANCIENNE is absent from
    // the result below.
    Sql(QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, ANA_N1, ANA_DEB_ORG) VALUES (10, \"ANCIENNE\", 100)"));
    RepartirLigneSelonCle(10, QStringLiteral("TIERS"));
    // 33.33 % of 100 is 33.33, and three times that makes 99.99. The missing 0.01 goes to the last
    // row, which becomes 33.34, so the rows still add up to the 100 of the line.
    EXPECT_EQ(Analytiques(10), (QStringList{QStringLiteral("A/X/ 33,33 0 33,33 0"), QStringLiteral("B/X/ 33,33 0 33,33 0"),
                                            QStringLiteral("C/X/ 33,34 0 33,34 0")}));
    // A credit line goes to the credit pair; a key without rows gives one line without sections.
    RepartirLigneSelonCle(11, QStringLiteral("VIDE"));
    EXPECT_EQ(Analytiques(11), QStringList{QStringLiteral("// 0 100 0 100")});
    // A key code that would break a pasted statement is only a value.
    RepartirLigneSelonCle(11, QStringLiteral("X\" OR \"1\"=\"1"));
    // There is still one row and not two: this split removed the row left by the previous one
    // before writing its own.
    EXPECT_EQ(Analytiques(11), QStringList{QStringLiteral("// 0 100 0 100")});
}

TEST_F(ListesEcriture, CleAutomatiqueDUnCompte)
{
    Sql(QStringLiteral("INSERT INTO CLE_REPARTITION (CR_CODE, CR_AUTO) VALUES (\"AUTO\", TRUE)"));
    Sql(QStringLiteral("INSERT INTO CLE_REPARTITION (CR_CODE, CR_AUTO) VALUES (\"MANU\", FALSE)"));
    Sql(QStringLiteral("UPDATE COMPTE SET CR_CODE = \"AUTO\" WHERE CPT_CODE = \"401000\""));
    Sql(QStringLiteral("UPDATE COMPTE SET CR_CODE = \"MANU\" WHERE CPT_CODE = \"512000\""));
    // The accounts were changed by direct statements, so the open table is refreshed before the
    // lookup reads CR_CODE from it.
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableCOMPTE()});
    EXPECT_EQ(CleRepartitionAutomatique(QStringLiteral("401000")), QStringLiteral("AUTO"));
    // The lookup moves the shared account table and leaves it on the account it found. Code that
    // relies on the current record of that table has to allow for this.
    EXPECT_EQ(DataModuleBDDCompta()->TableCOMPTE()->FieldByName(QStringLiteral("CPT_CODE"))->AsString(), QStringLiteral("401000"));
    EXPECT_EQ(CleRepartitionAutomatique(QStringLiteral("512000")), QString());   // a key that is not automatic
    EXPECT_EQ(CleRepartitionAutomatique(QStringLiteral("471000")), QString());   // no key
    EXPECT_EQ(CleRepartitionAutomatique(QStringLiteral("999999")), QString());
}

TEST_F(ListesEcriture, SuppressionDeLAnalytiqueSeulementSiLeDossierLaGere)
{
    Sql(QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, ANA_N1, ANA_DEB_ORG) VALUES (10, \"A\", 100)"));
    Sql(QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, ANA_N1, ANA_CRE_ORG) VALUES (11, \"A\", 100)"));
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_NIV_ANA = 0"));
    RafraichirParametres();
    SupprimerAnalytiqueLigne(10);
    // With zero analytic levels the call does nothing, so rows already stored survive.
    EXPECT_EQ(Nombre(QStringLiteral("ANALYTIQUE")), 2);
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_NIV_ANA = 1"));
    RafraichirParametres();
    SupprimerAnalytiqueLigne(10);
    EXPECT_EQ(Nombre(QStringLiteral("ANALYTIQUE")), 1);
    SupprimerAnalytiqueLigneEnLigne(11);   // not published: the online copy is not reached
    EXPECT_EQ(Nombre(QStringLiteral("ANALYTIQUE")), 1);
}

// The online copy on the private MariaDB: line 10 is mirrored there as line 50, line 11 is not.
TEST_F(ListesEcriture, LaCopieEnLigneSuitLesEcheancesEtLAnalytique)
{
    KWE_EXIGER_MARIADB(serveur);
    TDescriptionBase description = DescriptionCopieEnLigneEcritures();
    description.Lignes.push_back(Ligne(QStringLiteral("ligne_ecriture"), {{QStringLiteral("le_code"), 50},
                                                                          {QStringLiteral("le_code_mdb"), 10}}));
    kwebases::TBaseConstruite copie(description, kwebases::TMoteurBase::MariaDB, FBanc.Racine(), serveur);
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // Binds the data module's own online connection to the private copy, so the lists reach this
    // server without being told about it.
    copie.Lier(*m->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
    RafraichirParametres();
    // The publication setting decides whether the online copy is written at all. If the dossier
    // did not count as published, the checks below would mean nothing, so the test stops here.
    ASSERT_TRUE(DossierPublieWeb(false));
    // Returns the first field of the first row. The marker text for an empty result keeps a
    // missing row distinct from a row with an empty value.
    const auto enLigne = [&](const QString& Texte) {
        auto q = KWEBdd::CreerRequete(m->MySQLDataBaseDB_D_COMPTA(), Texte);
        return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
    };

    TListeEcheances e10, e11;
    e10.SetLeCode(10);
    e11.SetLeCode(11);
    e10.Ajouter(EncodeDate(2023, 6, 30), C(60.5), 0, 0, 0, QLatin1Char('V'), false, 0);
    e11.Ajouter(EncodeDate(2023, 6, 30), C(10), 0, 0, 0, QLatin1Char('C'), false, 0);
    const int code = e10.Echeances(0).ECH_CODE;
    EXPECT_EQ(enLigne(QStringLiteral("SELECT COUNT(*) FROM echeance")), QStringLiteral("1"));
    EXPECT_EQ(enLigne(QStringLiteral("SELECT le_code FROM echeance WHERE ech_code_mdb = %1").arg(code)), QStringLiteral("50"));
    EXPECT_EQ(enLigne(QStringLiteral("SELECT ech_regl FROM echeance WHERE ech_code_mdb = %1").arg(code)), QStringLiteral("V"));
    EXPECT_EQ(enLigne(QStringLiteral("SELECT DATE_FORMAT(ech_date, '%Y-%m-%d') FROM echeance")), QStringLiteral("2023-06-30"));
    TEcheance e = e10.Echeances(0);
    e.ECH_REGL = QLatin1Char('\'');
    e.ECH_MONTANT = C(70);
    // A leap day checks that the date reaches MariaDB unchanged, just as the single quote above
    // checks the text value.
    e.ECH_DATE = EncodeDate(2024, 2, 29);
    e10.Modifier(0, e);
    EXPECT_EQ(enLigne(QStringLiteral("SELECT DATE_FORMAT(ech_date, '%Y-%m-%d') FROM echeance")), QStringLiteral("2024-02-29"));
    EXPECT_EQ(enLigne(QStringLiteral("SELECT ech_regl FROM echeance WHERE ech_code_mdb = %1").arg(code)), QStringLiteral("'"));
    EXPECT_EQ(enLigne(QStringLiteral("SELECT le_code FROM echeance WHERE ech_code_mdb = %1").arg(code)), QStringLiteral("50"));

    // Line 11 has no online line: a change of its due date leaves an online row with its code alone.
    const int code11 = e11.Echeances(0).ECH_CODE;
    copie.Brut(QStringLiteral("INSERT INTO echeance (le_code, ech_code_mdb, ech_regl) VALUES (77, %1, 'C')").arg(code11));
    TEcheance e2 = e11.Echeances(0);
    e2.ECH_REGL = QLatin1Char('T');
    e11.Modifier(0, e2);
    // Both the line code and the payment letter are unchanged, whereas the dossier base below has
    // taken the new letter T.
    EXPECT_EQ(enLigne(QStringLiteral("SELECT CONCAT(le_code, ech_regl) FROM echeance WHERE ech_code_mdb = %1").arg(code11)),
              QStringLiteral("77C"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT ECH_REGL FROM ECHEANCE WHERE ECH_CODE = %1").arg(code11)), QStringLiteral("T"));
    // Removes the planted row, so that the later count of online due dates can reach 0.
    copie.Brut(QStringLiteral("DELETE FROM echeance WHERE le_code = 77"));

    TListeAnalytique a10;
    a10.SetLeCode(10);
    a10.Ajouter(QStringLiteral("S'1"), {}, {}, C(40), C(0), C(40), C(0), false, C(0), C(0));
    // The amounts are part of the condition, so a wrong debit or pivot would give the marker text
    // instead of the section.
    EXPECT_EQ(enLigne(QStringLiteral("SELECT ana_n1 FROM analytique WHERE le_code = 50 AND ana_deb_org = 40 AND ana_deb_piv = 40")),
              QStringLiteral("S'1"));
    SupprimerAnalytiqueLigneEnLigne(10);
    EXPECT_EQ(enLigne(QStringLiteral("SELECT COUNT(*) FROM analytique")), QStringLiteral("0"));
    // The online deletion leaves the local row alone. Clearing a published line on both sides
    // takes SupprimerAnalytiqueLigne as well.
    EXPECT_EQ(Nombre(QStringLiteral("ANALYTIQUE")), 1);

    e10.Supprimer(0);
    EXPECT_EQ(enLigne(QStringLiteral("SELECT COUNT(*) FROM echeance")), QStringLiteral("0"));

    // A statement the online copy refuses is logged; the dossier base keeps its row.
    KWELog::CreerFichierLog(FBanc.Racine(), QStringLiteral("erreurs_listes.rpt"));
    // Dropping the online table makes the next online insert fail while the connection itself
    // stays usable. The log file is created beforehand so that the failure has somewhere to go.
    copie.Brut(QStringLiteral("DROP TABLE echeance"));
    e10.Ajouter(EncodeDate(2023, 9, 30), C(5), 0, 0, 0, QLatin1Char('C'), false, 0);
    // The failed online insert does not reach the caller as an exception. The list was emptied by
    // the Supprimer above, so the one element is the new due date.
    EXPECT_EQ(e10.Count(), 1);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECHEANCE WHERE LE_CODE = 10")), QStringLiteral("1"));
    QFile journal(KWELog::ObtenirNomFichierErreurEnCours());
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(journal.readAll()).contains(QStringLiteral("echeance"), Qt::CaseInsensitive));
    // The connection belongs to the data module and outlives this test, whereas copie is destroyed
    // at the closing brace, so the connection is closed first.
    m->MySQLDataBaseDB_D_COMPTA()->Close();
}

}  // namespace
