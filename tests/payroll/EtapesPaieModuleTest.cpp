// The payroll update steps that read the pay year of the open dossier (EtapesEmploisPaieTest)
// run again with the real payroll module registered by InitialiserPaie: dossier D1 opened at its
// year through the management layer from its fixture file, the step run on that file.
#include "payroll/U_DemarragePaie.h"

#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "core/U_Executer.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "environments/U_EnvironnementKWE.h"
#include "environments/U_OuvertureDossier.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "schema/U_MAJBase.h"
#include "schema/paie/U_MAJPaieServices.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using kwepaie::LignePaie;

const QDate KDateZeroEtapesPaie(1899, 12, 30);

kwebases::TLigneBase Activite(int Act, const QString& Sal, const QDate& Entree, const QDate& Sortie)
{
    return LignePaie(QStringLiteral("ACTIVITE"), {{QStringLiteral("ACT_CODE"), Act}, {QStringLiteral("SAL_CODE"), Sal},
                                                  {QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_ANC_CODE"), 0},
                                                  {QStringLiteral("ACT_DATE_ENT"), Entree},
                                                  {QStringLiteral("ACT_DATE_SOR"), Sortie.isValid() ? Sortie : KDateZeroEtapesPaie}});
}
kwebases::TLigneBase Exposition(const char* Code, const char* Libelle, const char* Sal)
{
    return LignePaie(QStringLiteral("PENIBILITE"), {{QStringLiteral("PEN_CODE"), QString::fromLatin1(Code)},
                                                    {QStringLiteral("PEN_LIBELLE"), QString::fromLatin1(Libelle)},
                                                    {QStringLiteral("TMP_SAL_CODE"), QString::fromLatin1(Sal)},
                                                    {QStringLiteral("ACT_CODE"), 0}});
}

// The exposures start on the 1st of January of the open dossier's pay year, 2021 here: an
// employment older than the year starts then, a later one at its entry.
TEST(EtapesPaieModule, LesExpositionsCommencentAuMillesimeDuDossierOuvert)
{
    KWE_TEST_ISOLE();
    kwepaie::TBancModulePaie banc;
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    InitialiserPaie();
    const QString base = banc.BaseAnnee(2021, {Activite(1, QStringLiteral("S1"), QDate(2015, 6, 1), QDate()),
                                               Activite(2, QStringLiteral("S2"), QDate(2021, 3, 4), QDate(2021, 5, 31)),
                                               Exposition("P1", "Bruit", "S1"), Exposition("P2", "Nuit", "S2")});
    TAttente attente;
    DataModuleBDDPaie()->OuvrirCommun(&attente);
    ModulesDonneesDossier().Paie->DefinirMillesime(2021);
    OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aPaie}, false, false, true, false, false);
    ASSERT_TRUE(EstDossierOuvert());
    ASSERT_EQ(ServicesPaieMAJ().MillesimeDossierPaie(), 2021);

    // The step's base bound to its file with the yearly bases' structure, as the base binding does.
    const auto lier = [&banc](TKWEDataBase* Base, const QString& Fichier) {
        Base->CreerMoteur(tmkJet, Fichier);
        Base->SetRepertoireStructure(banc.RepBase());
        Base->SetNomFichierStruct(QStringLiteral("DB_D_PAIE"));
    };
    DefinirLiaisonsBasesMAJ([&](TKWEDataBase* Base, const QString& Fichier, const QString&, const QString&) { lier(Base, Fichier); },
                            [&](const QString&, const QString&, TKWEDataBase* Base, const QString& Fichier) {
                                lier(Base, Fichier);
                                return true;
                            });
    const std::unique_ptr<TExecuter> etape = TExecuter::Creer(QStringLiteral("TMajPenibilite"), base);
    ASSERT_TRUE(etape);
    etape->Executer();

    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT PEN_CODE, TMP_SAL_CODE, ACT_CODE, PEN_DATE_DEBUT, PEN_DATE_FIN FROM PENIBILITE "
                                             "ORDER BY PEN_CODE, ACT_CODE")),
              (QStringList{QStringLiteral("P1|S1|1|01/01/2021|30/12/1899"), QStringLiteral("P2|S2|2|04/03/2021|31/05/2021")}));
    DefinirLiaisonsBasesMAJ({}, {});
    FermerDossierApplis(TAppli{aPaie}, false);
    DataModuleBDDPaie()->FermerCommun();
}

}   // namespace
