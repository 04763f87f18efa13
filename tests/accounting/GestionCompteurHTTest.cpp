// The net-account counter of a gross account on a real dossier base: the stored frequencies and
// orders read in the account's order, the uses counted in a run, the rows written back (stored
// frequency + count, new accounts with order 999999), the walk that skips stored frequency 0 in
// the frequency order, and a failed save logged and reported.
#include "accounting/routines/U_GestionCompteurHT.h"
#include "accounting/routines/U_GestionCompteurHTJet.h"

#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "tests/accounting/BancCompta.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using kwecompta::Ligne;
using kwecompta::TBancCompta;

// The dossier with AUTRE_COMPTE_HT: 401000 (automatic mode) uses 601000 (5), 602000 (0) and
// 606000 (2); 411000 (manual mode) uses 706000 (order 2) and 707000 (order 1).
kwebases::TDescriptionBase DescriptionDossierHT()
{
    // The cycles dossier supplies the base tables and accounts; only what the counter needs on top
    // is added here.
    kwebases::TDescriptionBase d = kwecompta::DescriptionComptaDossierCycles();
    kwecompta::AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_HT_AUTO:B"));
    // Each account already in the description gets automatic mode. 411000 is appended after this
    // loop, which is why it keeps false; moving the loop below that row would turn it automatic
    // and the manual-order checks would fail.
    for (kwebases::TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("COMPTE"))
            l.Valeurs.push_back({QStringLiteral("CPT_HT_AUTO"), true});
    d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("411000")},
                                                        {QStringLiteral("CPT_LIB"), QStringLiteral("Clients")},
                                                        {QStringLiteral("CPT_COL"), false},
                                                        {QStringLiteral("CPT_HT_AUTO"), false}}));
    d.Tables.push_back({QStringLiteral("AUTRE_COMPTE_HT"), QStringLiteral("the net accounts of the gross accounts"),
                        QStringLiteral("CPT_CODE;ACH_CPT_CODE"),
                        QStringLiteral("CPT_CODE:T13 ACH_CPT_CODE:T13 ACH_FREQUENCE:L ACH_ORDRE:L")});
    // Arguments run gross account, net account, frequency, order: ht("411000", "706000", 4, 2) is
    // a row with frequency 4 and order 2.
    auto ht = [](const char* Ttc, const char* Ht, int Frequence, int Ordre) {
        return Ligne(QStringLiteral("AUTRE_COMPTE_HT"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(Ttc)},
                                                         {QStringLiteral("ACH_CPT_CODE"), QString::fromLatin1(Ht)},
                                                         {QStringLiteral("ACH_FREQUENCE"), Frequence},
                                                         {QStringLiteral("ACH_ORDRE"), Ordre}});
    };
    // The values make the two modes tell apart. For 411000 the higher frequency (4, on 706000) has
    // the later order (2), so sorting by the wrong column would reverse the list. For 401000,
    // 602000 has frequency 0, so a walk that does not skip it shows up at once.
    for (const kwebases::TLigneBase& l : {ht("401000", "601000", 5, 1), ht("401000", "602000", 0, 2),
                                          ht("401000", "606000", 2, 3), ht("411000", "706000", 4, 2),
                                          ht("411000", "707000", 1, 1)})
        d.Lignes.push_back(l);
    return d;
}

class GestionCompteurHT : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the rows one test writes, or the table it
    // drops, are not seen by the next.
    GestionCompteurHT() : FBanc(kwecompta::DescriptionComptaCabinetCycles(), DescriptionDossierHT())
    {
        FBanc.OuvrirDossierCompta();
    }
    // "frequency/order" of the stored pair, or "<aucune ligne>".
    QString Stocke(const QString& Ttc, const QString& Ht)
    {
        // Reads the file itself rather than the counter's memory table, so a check proves what was
        // really saved. The three-argument arg() substitutes in one pass.
        auto valeur = [&](const char* Colonne) {
            return TBancCompta::Valeur(FBanc.BaseDossier(),
                                       QStringLiteral("SELECT %1 FROM AUTRE_COMPTE_HT WHERE CPT_CODE = \"%2\" AND ACH_CPT_CODE = \"%3\"")
                                           .arg(QString::fromLatin1(Colonne), Ttc, Ht));
        };
        const QString frequence = valeur("ACH_FREQUENCE");
        // A missing pair returns the marker alone, without a second query; a stored pair gives for
        // example "5/1" for 401000 and 601000.
        return frequence == QStringLiteral("<aucune ligne>") ? frequence : frequence + QLatin1Char('/') + valeur("ACH_ORDRE");
    }
    // The net accounts in the walk's order, "," separated.
    static QString Parcours(TGestionCompteurHT& c)
    {
        QStringList l;
        // Moves the counter's current row and leaves it at the end, so a test that checks the
        // position must not call this first.
        for (c.First(); !c.Eof(); c.AllerAuSuivant())
            l << c.AchCptCode();
        return l.join(QLatin1Char(','));
    }
    TBancCompta FBanc;
};

TEST_F(GestionCompteurHT, ChargementDansLOrdreDuMode)
{
    TGestionCompteurHTJet c;
    EXPECT_FALSE(c.Actif());
    EXPECT_TRUE(c.AchCptCode().isEmpty());
    // The surrounding blanks are dropped: the account is found and CptCode() gives it back without
    // them.
    c.Charger(QStringLiteral(" 401000 "));
    EXPECT_TRUE(c.Actif());
    EXPECT_EQ(c.CptCode(), QStringLiteral("401000"));
    EXPECT_TRUE(c.CptHtAuto());
    // Automatic mode sorts by descending frequency, which puts 601000 (5) first. All three rows
    // are loaded, including 602000 with frequency 0, because only the walk leaves it out.
    EXPECT_EQ(c.KbmMemTableAutreCompteHT().IndexName(), QStringLiteral("CptFreqCptKeyDesc"));
    EXPECT_EQ(c.KbmMemTableAutreCompteHT().RecordCount(), 3);
    EXPECT_EQ(c.AchCptCode(), QStringLiteral("601000"));
    // Loading another account replaces the previous one; no Raz is needed in between.
    c.Charger(QStringLiteral("411000"));
    EXPECT_FALSE(c.CptHtAuto());
    EXPECT_EQ(c.KbmMemTableAutreCompteHT().IndexName(), QStringLiteral("CptOrdreCptKey"));
    // Manual mode follows the orders 1 then 2, although 706000 has the higher frequency.
    EXPECT_EQ(Parcours(c), QStringLiteral("707000,706000"));
    // A gross account missing from COMPTE: manual mode, empty list.
    c.Charger(QStringLiteral("999999"));
    EXPECT_FALSE(c.CptHtAuto());
    EXPECT_EQ(c.KbmMemTableAutreCompteHT().RecordCount(), 0);
    c.Raz();
    EXPECT_FALSE(c.Actif());
    EXPECT_TRUE(c.CptCode().isEmpty());
}

TEST_F(GestionCompteurHT, LeParcoursParFrequenceSauteLesFrequencesNulles)
{
    TGestionCompteurHTJet c;
    c.Charger(QStringLiteral("401000"));
    // Three rows are loaded but two visited: 602000 has a stored frequency of 0.
    EXPECT_EQ(Parcours(c), QStringLiteral("601000,606000"));
    // Walking does nothing when not active.
    c.Raz();
    // Both calls must leave Eof() true on an inactive counter, otherwise a loop like the one in
    // Parcours would not end.
    c.First();
    c.AllerAuSuivant();
    EXPECT_TRUE(c.Eof());
}

TEST_F(GestionCompteurHT, EnregistrementAjouteLeCompteDuTraitement)
{
    TGestionCompteurHTJet c;
    c.Charger(QStringLiteral("401000"));
    // The leading blank is ignored, so these three uses count on the existing 601000 row instead
    // of creating a second one.
    for (int i = 0; i < 3; ++i)
        c.Incrementer(QStringLiteral(" 601000"));
    // 604000 is not stored for this gross account: the first use adds its row and the second
    // raises its count to 2.
    c.Incrementer(QStringLiteral("604000"));
    c.Incrementer(QStringLiteral("604000"));
    // Counted once then uncounted: not written.
    c.Incrementer(QStringLiteral("606000"));
    c.Decrementer(QStringLiteral("606000"));
    // Decrementing an unlisted account changes nothing.
    c.Decrementer(QStringLiteral("609000"));
    // Three loaded rows plus 604000; the decrement of 609000 has added none.
    EXPECT_EQ(c.KbmMemTableAutreCompteHT().RecordCount(), 4);
    // The current row is kept by the counting.
    EXPECT_EQ(c.AchCptCode(), QStringLiteral("601000"));
    // A use counted during the run does not change the walk: the next row after 601000 (5) is
    // still 606000 (2).
    c.Incrementer(QStringLiteral("602000"));
    c.AllerAuSuivant();
    EXPECT_EQ(c.AchCptCode(), QStringLiteral("606000"));
    ASSERT_TRUE(c.Enregistrer());
    // Saving keeps the current row, so a caller can save in the middle of a walk.
    EXPECT_EQ(c.AchCptCode(), QStringLiteral("606000"));
    // Stored 5 plus 3 uses gives 8, and the order 1 is untouched.
    EXPECT_EQ(Stocke(QStringLiteral("401000"), QStringLiteral("601000")), QStringLiteral("8/1"));
    EXPECT_EQ(Stocke(QStringLiteral("401000"), QStringLiteral("604000")), QStringLiteral("2/999999"));
    // A stored frequency of 0 is no obstacle to saving: 0 plus 1 use gives 1, with order 2 kept.
    EXPECT_EQ(Stocke(QStringLiteral("401000"), QStringLiteral("602000")), QStringLiteral("1/2"));
    EXPECT_EQ(Stocke(QStringLiteral("401000"), QStringLiteral("606000")), QStringLiteral("2/3"));
    EXPECT_EQ(Stocke(QStringLiteral("401000"), QStringLiteral("609000")), QStringLiteral("<aucune ligne>"));
}

TEST_F(GestionCompteurHT, UnCompteurVideNeRienEcritEtRevientEnTete)
{
    TGestionCompteurHTJet c;
    // 500000 has no net accounts in the test data, so the counter is loaded but already at its
    // end.
    c.Charger(QStringLiteral("500000"));
    EXPECT_TRUE(c.Eof());
    c.Incrementer(QStringLiteral("601000"));
    // On an empty list the first counted account becomes the current row, as there was no position
    // to keep.
    EXPECT_EQ(c.AchCptCode(), QStringLiteral("601000"));
    c.Decrementer(QStringLiteral("601000"));
    // The count is back to 0, so saving succeeds with nothing to write and no row of frequency 0
    // is created.
    ASSERT_TRUE(c.Enregistrer());
    EXPECT_EQ(Stocke(QStringLiteral("500000"), QStringLiteral("601000")), QStringLiteral("<aucune ligne>"));
}

TEST_F(GestionCompteurHT, UnEchecDEnregistrementEstSignale)
{
    TGestionCompteurHTJet c;
    c.Charger(QStringLiteral("401000"));
    c.Incrementer(QStringLiteral("601000"));
    // The log is opened before the failure so that the message lands in a file this test can read
    // back.
    KWELog::CreerFichierLog(FBanc.Racine(), QStringLiteral("erreurs_compteur_ht.rpt"), true);
    // The table is dropped after Charger, which needs it. The counter goes on working from memory
    // and the first thing to fail is the save.
    TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("DROP TABLE AUTRE_COMPTE_HT"));
    // The failure comes back as false, not as an exception; the log entry names the gross account
    // concerned.
    EXPECT_FALSE(c.Enregistrer());
    QFile journal(KWELog::ObtenirNomFichierErreurEnCours());
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(journal.readAll())
                    .contains(QStringLiteral("Erreur lors de l'enregistrement du compteur multi HT pour le compte 401000")));
}

}   // namespace
