// The open firm and dossier records of the common data module, filled from the fixture's common
// base on each engine, reset, and refused with the messages of a missing firm or dossier; the
// reference roots follow the dossier's plan.
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct CasMoteurEnreg {
    kwebases::TMoteurBase Moteur;
    std::string Nom;
};
KWE_CAS_NOMME(CasMoteurEnreg, Nom)

class EnregDossierMoteurs : public ::testing::TestWithParam<CasMoteurEnreg> {
protected:
    void SetUp() override
    {
        if (GetParam().Moteur == kwebases::TMoteurBase::MariaDB) {
            KWE_EXIGER_MARIADB(s);
            FServeur = s;
        }
        FBases = std::make_unique<kwebases::TBasesCommunesOuvertes>(GetParam().Moteur, FServeur);
    }
    void TearDown() override { FBases.reset(); }
    std::optional<kwetest::TServeurMariaDB> FServeur;
    std::unique_ptr<kwebases::TBasesCommunesOuvertes> FBases;
};

QString MessageEGestionEnreg(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const EGestion& e) {
        return e.Message();
    }
    return QStringLiteral("<pas d'EGestion>");
}

TEST_P(EnregDossierMoteurs, LeDossierEstRempliDesTrenteHuitChampsEtDesRacinesDeSonPlan)
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    m->InitialiserCabinet(QStringLiteral("01"));
    m->InitialiserDossier(QStringLiteral("D1"), false);
    const TEnregDossier& d = m->EnregDossier();
    EXPECT_EQ(d.DOS_CODE, QStringLiteral("D1"));
    EXPECT_EQ(d.CAB_CODE, QStringLiteral("01"));
    EXPECT_EQ(d.DOS_RS, QStringLiteral("DUPONT"));
    EXPECT_EQ(d.DOS_SIREN, QStringLiteral("987654321"));
    EXPECT_EQ(d.DOS_REG_FISC, QStringLiteral("RN"));
    EXPECT_EQ(d.DOS_REG, QStringLiteral("RM"));
    EXPECT_EQ(d.PR_CODE, QStringLiteral("P1"));
    EXPECT_EQ(d.DOS_TITRE, QStringLiteral("M."));
    EXPECT_EQ(d.DOS_PRENOM, QStringLiteral("Jean"));
    EXPECT_EQ(d.ADR_CODE, QStringLiteral("ADRD1"));
    EXPECT_EQ(d.TIER_REGL, QStringLiteral("C"));
    EXPECT_EQ(d.DOS_PAYS, QStringLiteral("FR"));
    EXPECT_EQ(d.DOS_IMPLANTATION, QStringLiteral("01"));
    EXPECT_EQ(d.DOS_ASSOCIE, QStringLiteral("Paul"));
    EXPECT_EQ(d.DOS_ADR_EMAIL, QStringLiteral("d1@client.fr"));
    EXPECT_EQ(d.DOS_ADR_EMAIL_PAIE, QStringLiteral("paie.d1@client.fr"));
    EXPECT_EQ(d.DOS_GRP_MERE, QStringLiteral("MERE1"));
    EXPECT_EQ(d.DOS_TEL, QStringLiteral("0400000001"));
    EXPECT_EQ(d.DOS_TEL2, QStringLiteral("0600000002"));
    EXPECT_EQ(d.DOS_TYPE_AU, QStringLiteral("A"));
    EXPECT_EQ(d.DOS_REG_AU, QStringLiteral("R1"));
    EXPECT_EQ(d.DOS_DEB_EX0, EncodeDate(2023, 7, 1));
    EXPECT_EQ(d.DOS_FIN_EX0, EncodeDate(2024, 6, 30));
    EXPECT_EQ(d.DOS_MON_EX0, QLatin1Char('E'));
    EXPECT_EQ(d.DOS_IMP, QLatin1Char('R'));
    // An empty DOS_GRP_TYPE is a blank, not NUL.
    EXPECT_EQ(d.DOS_GRP_TYPE, QLatin1Char(' '));
    EXPECT_TRUE(d.DOS_PUBLI_WEB);
    EXPECT_FALSE(d.DOS_PUBLI_WEB_PAIE);
    EXPECT_FALSE(d.DOS_MORALE);
    EXPECT_FALSE(d.DOS_ETRANGER);
    EXPECT_TRUE(d.DOS_TENUE);
    EXPECT_TRUE(d.DOS_IMPOSITION_FR);
    EXPECT_FALSE(d.DOS_GRP_NON_INTEGRE_FISC);
    EXPECT_TRUE(d.DOS_ETA_PRINCIPAL);
    EXPECT_EQ(d.DOS_BLOQUE_PAIE, 2);
    EXPECT_EQ(d.DOS_BLOQUE, 1);
    EXPECT_EQ(d.BQE_CODE, 7);
    EXPECT_EQ(d.DOS_JOUR_ECHEANCE_TVA, 19);
    // Plan P1: roots 60, 41, 40 (ordered on RR_RAC) and two of the new chart; none of P2's.
    EXPECT_EQ(m->NbRacineReference(), 3);
    EXPECT_EQ(m->NbRacineReferenceNPC(), 2);
    TKWEMemTable* rr = m->kbmMemTableRACINE_REFERENCE();
    EXPECT_EQ(rr->IndexName(), QStringLiteral("RR_RAC"));
    QStringList racines;
    for (rr->First(); !rr->Eof(); rr->Next())
        racines << rr->FieldByName(QStringLiteral("RR_RAC"))->AsString();
    EXPECT_EQ(racines, QStringList({QStringLiteral("40"), QStringLiteral("41"), QStringLiteral("60")}));
    EXPECT_NE(rr->IndexDefs().Find(QStringLiteral("PrimaryKey")), nullptr);
}

TEST_P(EnregDossierMoteurs, LeCabinetEstRempliEtOSansServeurDevientN)
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    m->InitialiserCabinet(QStringLiteral("01"));
    const TEnregCabinet& c = m->EnregCabinet();
    EXPECT_EQ(c.CAB_CODE, QStringLiteral("01"));
    EXPECT_EQ(c.CAB_TYPE, QLatin1Char('E'));
    EXPECT_EQ(c.CAB_OXA_CLIENT, QLatin1Char('N'));
    EXPECT_TRUE(c.CAB_WS_ENVOI);
    EXPECT_FALSE(c.CAB_VISEUR_CONV);
    EXPECT_EQ(c.CAB_RS, QStringLiteral("Cabinet Martin"));
    EXPECT_EQ(c.CAB_CPLT, QStringLiteral("Bât. B"));
    EXPECT_EQ(c.CAB_BUREAU, QStringLiteral("LYON"));
    EXPECT_EQ(c.CAB_ENVOIMAIL_EMET_PAIE, QStringLiteral("paie@cabinet.fr"));
    EXPECT_EQ(c.CAB_ADR_EMAIL, QStringLiteral("contact@cabinet.fr"));
    EXPECT_EQ(c.CAB_DISTRI_ETRANGER, QStringLiteral("N"));
    EXPECT_EQ(c.CAB_WS_CPT_UTIL_PAIE, QStringLiteral("wspaie"));
    m->DefinirServeurOxaAccessible(true);
    m->InitialiserCabinet(QStringLiteral("01"));
    EXPECT_EQ(m->EnregCabinet().CAB_OXA_CLIENT, QLatin1Char('O'));
    m->InitialiserCabinet(QStringLiteral("A"));
    EXPECT_EQ(m->EnregCabinet().CAB_OXA_CLIENT, QChar());
}

INSTANTIATE_TEST_SUITE_P(Moteurs, EnregDossierMoteurs,
                         ::testing::Values(CasMoteurEnreg{kwebases::TMoteurBase::Jet, "Jet"},
                                           CasMoteurEnreg{kwebases::TMoteurBase::SQLite, "SQLite"},
                                           CasMoteurEnreg{kwebases::TMoteurBase::MariaDB, "MariaDB"}),
                         kwetest::NomDuCas());

class EnregDossierCas : public ::testing::Test {
protected:
    kwebases::TBasesCommunesOuvertes FBases;
};

TEST_F(EnregDossierCas, UnPlanSansRacineDonneDesTablesVidesEtDesComptesNuls)
{
    kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    DataModuleBDDCommun()->InitialiserDossier(QStringLiteral("D2"), false);
    EXPECT_EQ(DataModuleBDDCommun()->NbRacineReference(), 0);
    EXPECT_EQ(DataModuleBDDCommun()->NbRacineReferenceNPC(), 0);
    EXPECT_EQ(DataModuleBDDCommun()->kbmMemTableRACINE_REFERENCE()->RecordCount(), 0);
    EXPECT_EQ(DataModuleBDDCommun()->kbmMemTableRACINE_REFERENCE_NPC()->RecordCount(), 0);
}

TEST_F(EnregDossierCas, DossierEtCabinetAbsentsSontRefusesAvecLeurCode)
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    m->InitialiserCabinet(QStringLiteral("01"));
    EXPECT_EQ(MessageEGestionEnreg([&] { m->InitialiserDossier(QStringLiteral("ABC"), false); }),
              QStringLiteral("Dossier \"01ABC\" non trouvé !"));
    EXPECT_EQ(m->EnregDossier().DOS_CODE, QStringLiteral("ABC"));
    EXPECT_EQ(m->EnregDossier().CAB_CODE, QStringLiteral("01"));
    EXPECT_EQ(MessageEGestionEnreg([&] { m->InitialiserCabinet(QStringLiteral("X")); }),
              QStringLiteral("Code cabinet \"X\" introuvable !"));
}

TEST_F(EnregDossierCas, ApresReinitialisationLeNomResteEtLeCodeEstVide)
{
    kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    m->ReinitialiserDossier();
    const TEnregDossier& d = m->EnregDossier();
    EXPECT_EQ(d.DOS_RS, QStringLiteral("DUPONT"));
    EXPECT_TRUE(d.DOS_CODE.isEmpty());
    EXPECT_TRUE(d.PR_CODE.isEmpty());
    EXPECT_EQ(d.DOS_DEB_EX0, NullDate);
    EXPECT_EQ(d.DOS_FIN_EX0, NullDate);
    EXPECT_EQ(d.DOS_MON_EX0, QChar());
    EXPECT_EQ(d.DOS_IMP, QLatin1Char(' '));
    EXPECT_EQ(m->NbRacineReference(), 0);
    EXPECT_EQ(m->NbRacineReferenceNPC(), 0);
    EXPECT_EQ(m->kbmMemTableRACINE_REFERENCE()->FieldCount(), 0);
}

// A one-character column left empty in the base is refused naming the column (not a bare range
// error).
struct CasColonneVide {
    const char* Nom;
    const char* Cabinet;
    const char* Dossier;   // empty: only the firm is opened
    const char* Colonne;
};
KWE_CAS_NOMME(CasColonneVide, Nom)

class EnregColonneVide : public ::testing::TestWithParam<CasColonneVide> {
protected:
    kwebases::TBasesCommunesOuvertes FBases;
};

TEST_P(EnregColonneVide, EstRefuseeEnNommantLaColonne)
{
    const CasColonneVide& c = GetParam();
    const QString message = MessageEGestionEnreg([&] {
        DataModuleBDDCommun()->InitialiserCabinet(QString::fromLatin1(c.Cabinet));
        if (*c.Dossier)
            DataModuleBDDCommun()->InitialiserDossier(QString::fromLatin1(c.Dossier), false);
    });
    EXPECT_TRUE(message.contains(QString::fromLatin1(c.Colonne))) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Colonnes, EnregColonneVide,
                         ::testing::Values(CasColonneVide{"type_de_cabinet_vide", "02", "", "CAB_TYPE"},
                                           CasColonneVide{"monnaie_du_dossier_vide", "01", "D3", "DOS_MON_EX0"},
                                           CasColonneVide{"regime_d_imposition_vide", "01", "D4", "DOS_IMP"}),
                         kwetest::NomDuCas());

}   // namespace
