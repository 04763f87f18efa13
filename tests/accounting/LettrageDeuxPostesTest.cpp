// Two workstations lettering one account at the same time: a second real process bound to the
// same dossier (the Jet stand-in's file, or a schema of the private MariaDB) letters groups of its
// own lines on 411000 while this one letters others; every group must get a code of its own and
// the account's last code must count every group. scripts/lettrage-deux-postes.sh repeats it.
#include "BancLettrage.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// Groups lettered by each workstation; this one's lines are 1..N, the other's 101..100+N.
constexpr int KGroupesParPoste = 10;
constexpr int KPremiereLigneSecondPoste = 101;

// One group per line, each under the account's next code, as the entry screens letter them.
void LettrerGroupes(int PremiereLigne)
{
    for (int i = 0; i < KGroupesParPoste; ++i) {
        TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
        TDictionnaireLeCodeDate g{{PremiereLigne + i, EncodeDate(2024, 1, 10)}};
        l.LettrerLignes(g, Currency());
    }
}

// The module's dossier base bound to the given D_COMPTA (a Jet file, or a schema on the private
// MariaDB), with the tables the lettering reads opened.
void LierDossierPoste(const QString& Dossier, const QString& Fichier, const QString& Schema)
{
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    const bool serveur = !Schema.isEmpty();
    if (serveur && !kwetest::ServeurMariaDB())
        throw std::runtime_error("no MariaDB server");
    kwebases::TBaseConstruite::LierBase(*m->DatabaseD_COMPTA(), QStringLiteral("DB_D_COMPTA"), Dossier,
                                        QStringLiteral("DB_D_COMPTA.STRUCT"),
                                        serveur ? kwebases::TMoteurBase::MariaDB : kwebases::TMoteurBase::Jet, Fichier,
                                        Schema, kwetest::ServeurMariaDB());
    m->TablePARAMETRE()->SetTableName(QStringLiteral("PARAMETRE"));
    for (TKWETable* t : {m->TablePARAMETRE(), m->TableCOMPTE()})
        t->Open();
}

// The second workstation: commons of its own, the first one's dossier; it letters once the
// first one says go.
KWE_PROCESSUS_ENFANT(LettrageSecondPoste)
{
    int code = 1;
    try {
        TBancCompta banc(DescriptionComptaCabinetLettrage(), DescriptionComptaDossierLettrage());
        DataModuleBDDCompta()->OuvrirCommun(false);
        LierDossierPoste(qEnvironmentVariable("KWE_LETTRAGE_DOSSIER"), qEnvironmentVariable("KWE_LETTRAGE_FICHIER"),
                         qEnvironmentVariable("KWE_LETTRAGE_SCHEMA"));
        const QString depart = qEnvironmentVariable("KWE_LETTRAGE_DEPART");
        QFile pret(depart + QStringLiteral(".pret"));
        if (!pret.open(QIODevice::WriteOnly))
            throw std::runtime_error("ready file");
        pret.close();
        if (!kwetest::AttendreFichier(depart, 60000))
            throw std::runtime_error("no start");
        LettrerGroupes(KPremiereLigneSecondPoste);
        code = 0;
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
    }
    return code;
}

class LettrageDeuxPostes : public ::testing::TestWithParam<kwebases::TMoteurBase> {};

TEST_P(LettrageDeuxPostes, ChaqueGroupeRecoitUnCodeASoiEtLeCompteLesCompteTous)
{
    std::optional<kwetest::TServeurMariaDB> serveurDossier;
    if (GetParam() == kwebases::TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(serveur);
        serveurDossier = serveur;
    }
    TBancCompta banc(DescriptionComptaCabinetLettrage(), DescriptionComptaDossierLettrage(), GetParam(), serveurDossier);
    DataModuleBDDCompta()->OuvrirCommun(false);
    banc.OuvrirDossierCompta();
    for (int i = 0; i < KGroupesParPoste; ++i) {
        AjouterLigne(1 + i, QStringLiteral("411000"), 10, 1, 100, 0);
        AjouterLigne(KPremiereLigneSecondPoste + i, QStringLiteral("411000"), 10, 1, 0, 100);
    }
    // Both workstations have read the account (its last code "Z") before either letters.
    EXPECT_EQ(TLettrage(QStringLiteral("411000"), Currency(), -1, 0).DernierLettrage(), QStringLiteral("Z"));

    const QString depart = QDir(banc.Racine()).filePath(QStringLiteral("depart"));
    QProcess fils;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("LettrageSecondPoste"));
    env.insert(QStringLiteral("KWE_LETTRAGE_DOSSIER"), banc.DossierCompta());
    env.insert(QStringLiteral("KWE_LETTRAGE_FICHIER"), banc.BaseDossier().Fichier());
    env.insert(QStringLiteral("KWE_LETTRAGE_SCHEMA"), banc.BaseDossier().Schema());
    env.insert(QStringLiteral("KWE_LETTRAGE_DEPART"), depart);
    fils.setProcessEnvironment(env);
    fils.setProcessChannelMode(QProcess::MergedChannels);
    fils.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(fils.waitForStarted(10000));
    const bool pret = kwetest::AttendreFichier(depart + QStringLiteral(".pret"), 120000);
    if (!pret) {
        fils.kill();
        fils.waitForFinished(10000);
    }
    ASSERT_TRUE(pret) << fils.readAll().toStdString();
    QFile partez(depart);
    ASSERT_TRUE(partez.open(QIODevice::WriteOnly));
    partez.close();
    LettrerGroupes(1);
    const bool fini = fils.waitForFinished(300000);
    if (!fini)
        fils.kill();
    ASSERT_TRUE(fini);
    EXPECT_EQ(fils.exitCode(), 0) << fils.readAll().toStdString();

    // 20 groups, 20 codes: "AA" ... "AT" after "Z", each on one line.
    QSet<QString> codes;
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT LE_CODE, LE_LET FROM LIGNE_ECRITURE WHERE CPT_CODE = \"411000\" "
                                                 "ORDER BY LE_CODE"));
    QStringList lignes;
    for (; !q->Eof(); q->Next()) {
        const QString let = q->Fields()[1]->AsString().trimmed();
        lignes << QStringLiteral("%1=%2").arg(q->Fields()[0]->AsInteger()).arg(let);
        codes.insert(let);
    }
    q.reset();
    EXPECT_EQ(lignes.size(), 2 * KGroupesParPoste);
    EXPECT_EQ(codes.size(), 2 * KGroupesParPoste) << lignes.join(QLatin1Char(' ')).toStdString();
    QStringList attendus;
    for (QString c = QStringLiteral("AA"); attendus.size() < 2 * KGroupesParPoste; c = IncrementerCodeLettrage(c))
        attendus << c;
    EXPECT_EQ(QSet<QString>(attendus.begin(), attendus.end()), codes);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT CPT_DER_LET FROM COMPTE WHERE CPT_CODE = \"411000\"")),
              QStringLiteral("AT"));
    // This workstation's record of the account was read again after its last lettering.
    EXPECT_NE(TLettrage(QStringLiteral("411000"), Currency(), -1, 0).DernierLettrage(), QStringLiteral("Z"));
}

INSTANTIATE_TEST_SUITE_P(Lettrage, LettrageDeuxPostes,
                         ::testing::Values(kwebases::TMoteurBase::Jet, kwebases::TMoteurBase::MariaDB),
                         [](const ::testing::TestParamInfo<kwebases::TMoteurBase>& i) {
                             return std::string(i.param == kwebases::TMoteurBase::Jet ? "Jet" : "MariaDB");
                         });

}   // namespace
