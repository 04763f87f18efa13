// The grants of new functions to the profiles holding a related function, and the conversion of
// the legal-status codes in the common base and in the dossier accounting base.
#include "core/U_Executer.h"
#include "schema/commun/U_MAJDroitsStatuts.h"
#include "schema/commun/U_MAJEtapesCommun.h"
#include "tests/schema/BancMAJBase.h"
#include "tests/schema/commun/BasesMAJCommun.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QStringList LireStatutsMAJ(const QString& Fichier, const QString& Requete)
{
    QStringList lignes;
    for (const QVariantList& l : TJetBase::Ouvrir(Fichier)->Lire(Requete).Lignes) {
        QStringList v;
        // A null is spelled out because toString() would turn it into an empty text, and the two
        // could no longer be told apart in the joined row.
        for (const QVariant& x : l)
            v << (x.isNull() ? QStringLiteral("NULL") : x.toString());
        lignes << v.join(QLatin1Char('|'));
    }
    return lignes;
}

// ASSERT_TRUE only leaves this helper, not the test that called it, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void ExecuterParNomStatuts(const QString& Classe, const QString& Param)
{
    std::unique_ptr<TExecuter> etape = TExecuter::Creer(Classe, Param);
    ASSERT_TRUE(etape) << Classe.toStdString();
    etape->Executer();
}

struct CasAccordFonctions {
    std::string Nom;
    QString Classe;
    QStringList Avant;   // "PROFIL|FONCTION"
    QStringList Apres;   // every row afterwards, sorted
};
KWE_CAS_NOMME(CasAccordFonctions, Nom)

class MAJDroitsStatutsAccords : public ::testing::TestWithParam<CasAccordFonctions> {};

// Holding the source function is not enough for a grant: COMP and O'K hold CTIE and gain CTIM,
// while ADMI and RIEN hold it and gain nothing. PAIE already has CTIM and must not get it twice.
// The quote in O'K also checks that a profile code survives being used by the step.
TEST_P(MAJDroitsStatutsAccords, GrantsOnlyTheMissingFunctionsToTheProfilesOfTheSource)
{
    const CasAccordFonctions& c = GetParam();
    kwemaj::TBancMAJBase banc;
    kwebases::TDescriptionBase d = kwemajcommun::DescriptionCommunAvantMAJ();
    // The description's own grants go first, because the final SELECT has no filter and Apres must
    // account for every row of the table.
    d.Lignes.erase(std::remove_if(d.Lignes.begin(), d.Lignes.end(), [](const kwebases::TLigneBase& l) { return l.Table == QLatin1String("SECURITE_FONCTION"); }),
                   d.Lignes.end());
    for (const QString& a : c.Avant)
        d.Lignes.push_back(kwemajcommun::LigneMAJCommun(QStringLiteral("SECURITE_FONCTION"), {{QStringLiteral("SECU_CODE"), a.section(QLatin1Char('|'), 0, 0)},
                                                                                             {QStringLiteral("FONC_CODE"), a.section(QLatin1Char('|'), 1)}}));
    // The file goes in the folder that contains banc.Rep(), while the step is given the path from
    // banc.Chemin. The rows are read through the path returned here, so the check looks at the
    // base that was really built.
    const QString base = kwemajcommun::ConstruireBaseMAJCommun(d, QFileInfo(banc.Rep()).path());
    kwemajcommun::LierBasesMAJCommunSurJet();
    DeclarerEtapesMAJCommun();
    // The second pass starts from the grants left by the first, so a step that added them again
    // without looking would fail here.
    for (int passage = 0; passage < 2; ++passage)
        ASSERT_NO_FATAL_FAILURE(ExecuterParNomStatuts(c.Classe, banc.Chemin(QStringLiteral("C_COMMUN.MDB"))));
    EXPECT_EQ(LireStatutsMAJ(base, QStringLiteral("SELECT SECU_CODE, FONC_CODE FROM SECURITE_FONCTION ORDER BY SECU_CODE, FONC_CODE")), c.Apres);
}

// Each Apres list must follow the ORDER BY of the SELECT, profile first and then function. In the
// second case PLAQ holds QGEN and QGAV and gains QGEP, QGRE and QGTR; COMP holds only QGTR, not
// the source QGEN, and gains nothing.
INSTANTIATE_TEST_SUITE_P(
    Accords, MAJDroitsStatutsAccords,
    ::testing::Values(
        CasAccordFonctions{"ctim_aux_profils_ctie",
                           QStringLiteral("TMajSecuriteFonctionCTIM"),
                           {QStringLiteral("COMP|CTIE"), QStringLiteral("PAIE|CTIE"), QStringLiteral("PAIE|CTIM"), QStringLiteral("ADMI|CTIE"),
                            QStringLiteral("RIEN|CTIE"), QStringLiteral("O'K|CTIE")},
                           {QStringLiteral("ADMI|CTIE"), QStringLiteral("COMP|CTIE"), QStringLiteral("COMP|CTIM"), QStringLiteral("O'K|CTIE"),
                            QStringLiteral("O'K|CTIM"), QStringLiteral("PAIE|CTIE"), QStringLiteral("PAIE|CTIM"), QStringLiteral("RIEN|CTIE")}},
        CasAccordFonctions{"plaquette_aux_profils_qgen",
                           QStringLiteral("TMajSecuriteFonctionsPlaquette"),
                           {QStringLiteral("PLAQ|QGEN"), QStringLiteral("PLAQ|QGAV"), QStringLiteral("ADMI|QGEN"), QStringLiteral("COMP|QGTR")},
                           {QStringLiteral("ADMI|QGEN"), QStringLiteral("COMP|QGTR"), QStringLiteral("PLAQ|QGAV"), QStringLiteral("PLAQ|QGEN"),
                            QStringLiteral("PLAQ|QGEP"), QStringLiteral("PLAQ|QGRE"), QStringLiteral("PLAQ|QGTR")}},
        CasAccordFonctions{"cipc_aux_profils_ciip",
                           QStringLiteral("TMajSecuriteFonctionCIPC"),
                           {QStringLiteral("COMP|CIIP"), QStringLiteral("RIEN|CIIP"), QStringLiteral("PAIE|CIPC")},
                           {QStringLiteral("COMP|CIIP"), QStringLiteral("COMP|CIPC"), QStringLiteral("PAIE|CIPC"), QStringLiteral("RIEN|CIIP")}}),
    kwetest::NomDuCas());

// Former status -> status afterwards ("9999" is not in the table).
const std::vector<std::pair<const char*, const char*>> KStatutsAttendusMAJ = {
    {"12131", "6540"}, {"121310", "2320"}, {"9999", "9999"}, {"122", "5499"}, {"1221", "5499"}, {"12211", "5499"},
    {"122111", "5499"}, {"122112", "5499"}, {"1212", "5202"}, {"121", "5202"}, {"1", "0005"}, {"3", "0004"}};

// The position is padded to two digits so that text order equals table order: "02" sorts before
// "10", where "2" would sort after it. Position 1 gives "01|2320".
QStringList StatutsAttendusMAJ()
{
    QStringList r;
    for (size_t i = 0; i < KStatutsAttendusMAJ.size(); ++i)
        r << QStringLiteral("%1|%2").arg(i, 2, 10, QLatin1Char('0')).arg(QLatin1String(KStatutsAttendusMAJ[i].second));
    return r;
}

// Many former codes are prefixes of others with a different result, such as 12131 to 6540 and
// 121310 to 2320, so the match has to be on the whole code. The unknown 9999 must come through
// unchanged.
TEST(MAJDroitsStatuts, TheDossiersOfTheCommonBaseGetTheirFourDigitStatus)
{
    kwemaj::TBancMAJBase banc;
    kwebases::TDescriptionBase d = kwemajcommun::DescriptionCommunAvantMAJ();
    d.Lignes.erase(std::remove_if(d.Lignes.begin(), d.Lignes.end(), [](const kwebases::TLigneBase& l) { return l.Table == QLatin1String("DOSSIER"); }),
                   d.Lignes.end());
    for (size_t i = 0; i < KStatutsAttendusMAJ.size(); ++i)
        d.Lignes.push_back(kwemajcommun::LigneMAJCommun(QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")},
                                                                                   {QStringLiteral("DOS_CODE"), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))},
                                                                                   {QStringLiteral("STA_CODE"), QLatin1String(KStatutsAttendusMAJ[i].first)}}));
    const QString base = kwemajcommun::ConstruireBaseMAJCommun(d, QFileInfo(banc.Rep()).path());
    kwemajcommun::LierBasesMAJCommunSurJet();
    DeclarerEtapesMAJCommun();
    for (int passage = 0; passage < 2; ++passage)
        ASSERT_NO_FATAL_FAILURE(ExecuterParNomStatuts(QStringLiteral("TMajConvStatut"), banc.Chemin(QStringLiteral("C_COMMUN.MDB"))));
    EXPECT_EQ(LireStatutsMAJ(base, QStringLiteral("SELECT DOS_CODE, STA_CODE FROM DOSSIER ORDER BY DOS_CODE")), StatutsAttendusMAJ());
}

TEST(MAJDroitsStatuts, TheDossierBaseGetsItsLabelsRenamedAndItsMemberStatusesConverted)
{
    kwemaj::TBancMAJBase banc;
    kwebases::TDescriptionBase d = kwemajcommun::DescriptionComptaDossierMAJ();
    // The description's rows are kept here, since the label check needs its EXTRA_COMPTABLE rows.
    // The member list is compared whole, so the description must bring no LISTE_SOCIETE_MEMBRE row
    // of its own.
    for (size_t i = 0; i < KStatutsAttendusMAJ.size(); ++i)
        d.Lignes.push_back(kwemajcommun::LigneMAJCommun(QStringLiteral("LISTE_SOCIETE_MEMBRE"), {{QStringLiteral("LSM_NUM"), int(i)},
                                                                                                {QStringLiteral("STA_CODE"), QLatin1String(KStatutsAttendusMAJ[i].first)}}));
    const QString dossier = banc.Rep() + QStringLiteral("/1D1");
    QDir().mkpath(dossier);
    const QString base = kwemajcommun::ConstruireBaseMAJCommun(d, dossier);
    kwemajcommun::LierBasesMAJCommunSurJet();
    DeclarerEtapesMAJCommun();
    ASSERT_NO_FATAL_FAILURE(ExecuterParNomStatuts(QStringLiteral("TMajConvLibExtraStatutSocMembres"), base));
    EXPECT_EQ(LireStatutsMAJ(base, QStringLiteral("SELECT EC_LIB FROM EXTRA_COMPTABLE ORDER BY EC_CODE, EC_MOIS")),
              (QStringList{QStringLiteral("AUTR"), QStringLiteral("M"), QStringLiteral("M")}));
    QStringList membres = LireStatutsMAJ(base, QStringLiteral("SELECT LSM_NUM, STA_CODE FROM LISTE_SOCIETE_MEMBRE ORDER BY LSM_NUM"));
    // LSM_NUM is a number and reads back as "0" or "1"; it is padded to "00" or "01" to match the
    // keys of StatutsAttendusMAJ.
    for (QString& m : membres)
        m = QStringLiteral("%1|%2").arg(m.section(QLatin1Char('|'), 0, 0).toInt(), 2, 10, QLatin1Char('0')).arg(m.section(QLatin1Char('|'), 1));
    EXPECT_EQ(membres, StatutsAttendusMAJ());
}

// Keeping the new codes apart from the former ones lets a second run leave converted statuses
// alone: 12131 becomes 6540, which is no former code. New codes may repeat, as 122 and 1221 both
// give 5499, so only the former ones are counted.
TEST(MAJDroitsStatuts, TheConversionTableHas45PairsAndNoNewCodeIsAFormerOne)
{
    QSet<QString> anciens, nouveaux;
    for (int i = 0; i < KNbConversionsStatut; ++i) {
        anciens.insert(QLatin1String(KAnciensCodesStatut[i]));
        nouveaux.insert(QLatin1String(KNouveauxCodesStatut[i]));
        EXPECT_EQ(QLatin1String(KNouveauxCodesStatut[i]).size(), 4) << i;
    }
    EXPECT_EQ(anciens.size(), 45) << "each former code once";
    EXPECT_TRUE(!anciens.intersects(nouveaux));
}

}   // namespace
