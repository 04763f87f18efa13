// The DB_C_COMPTA cases of the dossier management (KWEDossierTest) run again with the real
// accounting module registered by InitialiserComptabilite, payroll running: the firm's common
// accounting base is opened by the module around each reading and statement, the rows of the
// deleted dossier leave its file and the module's base is closed again afterwards.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "common/U_KWEDossier.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/RepondeurBoites.h"

#include <gtest/gtest.h>

namespace {

using kwebases::TDescriptionBase;
using kwecompta::Ligne;
using kwecompta::TBancCompta;

// The commons with the banks and dossier P1 (accounting only, not published); C_COMPTA with the
// firm's bank and VAT-return rows of D1 and P1.
TDescriptionBase CommunSuppression()
{
    TDescriptionBase commun = kwebases::DescriptionCommun(), autre = kwebases::DescriptionComptaCabinet();
    kwebases::AjouterSuppressionDossiers(commun, autre, {QStringLiteral("P1")}, QStringLiteral("C"));
    return commun;
}

TDescriptionBase CabinetSuppression()
{
    TDescriptionBase c = kwecompta::DescriptionComptaCabinetCycles();
    for (const char* t : {"KWE_BANQUE", "MODULE_DECLARATIF_TVA"}) {
        c.Tables.push_back({QString::fromLatin1(t), QStringLiteral("the deletion of a dossier"), QString(),
                            QStringLiteral("CAB_CODE:T10 DOS_CODE:T10")});
        for (const char* dos : {"D1", "P1"})
            c.Lignes.push_back(Ligne(QString::fromLatin1(t), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")},
                                                              {QStringLiteral("DOS_CODE"), QString::fromLatin1(dos)}}));
    }
    return c;
}

QString Lignes(const TBancCompta& Banc, const char* Table)
{
    return TBancCompta::Valeur(Banc.BaseCabinet(),
                               QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DOS_CODE = \"P1\"").arg(QLatin1String(Table)));
}

TEST(KWEDossierComptaModule, LeDossierSupprimeQuitteLaBaseCommuneDeLaComptaOuverteAutour)
{
    TBancCompta banc(CabinetSuppression(), kwecompta::DescriptionComptaDossierCycles(), kwebases::TMoteurBase::Jet, std::nullopt,
                     CommunSuppression());
    DefinirApplisEnCours(TAppli{aPaie});
    InitialiserComptabilite();
    TKWEDataBase* commun = DataModuleBDDCompta()->DatabaseC_COMPTA();
    ASSERT_FALSE(commun->Connected());
    kwetest::RepondeurBoites boites;
    // The firm's own dossier is read in its common accounting base.
    EXPECT_TRUE(KWEDossier::EstCodeDossierCabinetComptable(QStringLiteral("01"), QStringLiteral("D1")));
    EXPECT_FALSE(KWEDossier::EstCodeDossierCabinetComptable(QStringLiteral("01"), QStringLiteral("P1")));
    EXPECT_FALSE(commun->Connected());

    EXPECT_EQ(KWEDossier::Supprimer(QStringLiteral("01"), QStringLiteral("P1")), aesdOk);

    EXPECT_FALSE(commun->Connected());
    for (const char* t : {"KWE_BANQUE", "MODULE_DECLARATIF_TVA"}) {
        EXPECT_EQ(Lignes(banc, t), QStringLiteral("0")) << t;
        EXPECT_EQ(TBancCompta::Valeur(banc.BaseCabinet(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))),
                  QStringLiteral("1"))
            << t << ": D1's row stays";
    }
    auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                                  QStringLiteral("SELECT COUNT(*) FROM DOSSIER WHERE DOS_CODE = \"P1\""));
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 0);
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
}

}   // namespace
