// The scripted entry builder replays its answers and keeps what its callers built.
#include "GenererEcritureScripte.h"

#include <gtest/gtest.h>

using kwecompta::TGenererEcritureScripte;

namespace {

// Only the account and the two amounts vary between calls. Day 15, piece P1, the label and the
// remaining arguments are fixed because the tests do not look at them.
void AjouterLigneSimple(IGenererEcriture& g, const QString& Compte, Currency Debit, Currency Credit)
{
    g._AjouterLigne(15, QStringLiteral("P1"), QString(), QStringLiteral("Libellé"), Debit, Credit, Compte, QString(), 1.0,
                    0, QLatin1Char('C'), Currency(), QString(), QString(), QString(), false, Currency(), QString(),
                    QString());
}

}  // namespace

TEST(GenererEcritureScripte, ControlesRejouesDansLOrdreEtChangementAppliqueSeulementSurOk)
{
    TGenererEcritureScripte g;
    // Answers are queued by method name and used one per call, so the first Valider gets
    // eeDebDifCre and the second eeOk. InitEcriture has no queue here and answers eeOk.
    g.Reponses[QStringLiteral("Valider")] = {eeDebDifCre, eeOk};
    ASSERT_EQ(g.InitEcriture(2024, 3, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("R"), QString(),
                             TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    EXPECT_EQ(g.NbLignes(), 0);
    AjouterLigneSimple(g, QStringLiteral("411000"), Currency(100), Currency());
    AjouterLigneSimple(g, QStringLiteral("706000"), Currency(), Currency(90));
    // 100 debit less 90 credit leaves 10. The balance is still 10 when the second Valider
    // succeeds, so the script decides the result, not the amounts.
    EXPECT_EQ(g.Solde(), Currency(10));
    EXPECT_EQ(g.Valider(true), eeDebDifCre);
    // A refused Valider leaves the entry without a code; the accepted one below gives it code 1.
    EXPECT_EQ(g.Ecriture().ECR_CODE, KCodeVide);
    EXPECT_EQ(g.Valider(true), eeOk);
    EXPECT_EQ(g.Ecriture().ECR_CODE, 1);
    // The refused Valider is recorded too, while NbLignes and Solde leave no trace.
    EXPECT_EQ(g.Operations(), (QStringList{"InitEcriture", "AjouterLigne", "AjouterLigne", "Valider", "Valider"}));
    // Recorded arguments do not follow the parameter order: the account is the seventh parameter
    // of _AjouterLigne but sits at index 4.
    EXPECT_EQ(g.Appel(QStringLiteral("AjouterLigne")).Arguments.at(4), QStringLiteral("411000"));
}

TEST(GenererEcritureScripte, LaMethodeDErreurPeutAccepterUnControle)
{
    TGenererEcritureScripte g;
    g.Reponses[QStringLiteral("InitEcriture")] = {eeSupN};
    // The handler receives the code by reference. Turning eeSupN into eeOk lets InitEcriture go on
    // and fill the header, as the journal VT shows.
    g.SetMethodeErreurEcriture([](TErreurEcriture& e) { e = eeOk; });
    EXPECT_EQ(g.InitEcriture(2025, 1, QLatin1Char('E'), QStringLiteral("VT"), false, QString(), QString(),
                             TEcrStatut::tesImport, 2, 0),
              eeOk);
    EXPECT_EQ(g.Ecriture().JNL_CODE, QStringLiteral("VT"));
}

TEST(GenererEcritureScripte, UneCopieDeLignePartageSesListes)
{
    TGenererEcritureScripte g;
    g.InitEcriture(2024, 3, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(), TEcrStatut::tesDefaut,
                   0, 0);
    AjouterLigneSimple(g, QStringLiteral("622600"), Currency(50), Currency());
    g.CreerListeAnalytique(0);
    // The list exists before the copy and the analytic row is added after it, so finding A1
    // through the copy proves that both lines point at one list.
    TLigneEcriture copie = g.Lignes(0);
    g.AjouterAnalytique(0, QStringLiteral("A1"), QString(), QString(), QStringLiteral("Section"), Currency(50),
                        Currency(), false, Currency(), Currency());
    ASSERT_TRUE(copie.ListeAnalytique);
    ASSERT_EQ(copie.ListeAnalytique->Count(), 1);
    EXPECT_EQ(copie.ListeAnalytique->LAnalytique(0).ANA_N1, QStringLiteral("A1"));
    EXPECT_EQ(copie.ListeAnalytique->LAnalytique(0).ANA_DEB_PIV, Currency(50));
}
