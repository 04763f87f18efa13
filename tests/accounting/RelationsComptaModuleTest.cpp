// The bulk operations of the data layer (RelationsComptaTest) run again with the real accounting
// module registered by InitialiserComptabilite: the entries of N and N+1, their dependants and the
// balance are emptied in the dossier base the module opened from its file.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "data/integrite/U_RelationsDravel.h"
#include "tests/accounting/BancCompta.h"

#include <gtest/gtest.h>

namespace {

using kwebases::TDescriptionBase;
using kwecompta::Ligne;
using kwecompta::TBancCompta;

// The dossier base of the bench with the entries and the tables that depend on them: one entry,
// two lines, and one row in each dependant of the lines.
TDescriptionBase DossierAvecEcritures()
{
    TDescriptionBase d = kwecompta::DescriptionComptaDossierCycles();
    kwecompta::RemplacerTable(d, {QStringLiteral("ECRITURE"), QStringLiteral("the bulk operations"), QStringLiteral("ECR_CODE"),
                                  QStringLiteral("ECR_CODE:A JNL_CODE:T6 ECR_ANNEE:L ECR_MOIS:L ECR_REF:T20")});
    d.Tables.push_back({QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the bulk operations"), QStringLiteral("LE_CODE"),
                        QStringLiteral("LE_CODE:A ECR_CODE:L CPT_CODE:T13 LE_JOUR:L LE_DEB_ORG:F LE_CRE_ORG:F")});
    for (const char* t : {"ANALYTIQUE", "ECHEANCE", "LIGNE_TVA_ENCAISSEMENT", "LIGNE_TVA_DECAISSEMENT"})
        d.Tables.push_back({QString::fromLatin1(t), QStringLiteral("the bulk operations"), QStringLiteral("ID"),
                            QStringLiteral("ID:A LE_CODE:L")});
    d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("JNL_CODE"), QStringLiteral("AC")},
                                                         {QStringLiteral("ECR_ANNEE"), 2024}, {QStringLiteral("ECR_MOIS"), 3}}));
    for (int le = 1; le <= 2; ++le)
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("ECR_CODE"), 1},
                                                                   {QStringLiteral("CPT_CODE"), QStringLiteral("401000")},
                                                                   {QStringLiteral("LE_JOUR"), 1}}));
    for (const char* t : {"ANALYTIQUE", "ECHEANCE", "LIGNE_TVA_ENCAISSEMENT", "LIGNE_TVA_DECAISSEMENT"})
        d.Lignes.push_back(Ligne(QString::fromLatin1(t), {{QStringLiteral("LE_CODE"), 1}}));
    return d;
}

TEST(RelationsComptaModule, LesEcrituresNNp1EtLaBalanceSontVideesDansLaBaseDuModule)
{
    TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), DossierAvecEcritures());
    banc.OuvrirDossierCompta();
    // The dossier opening attaches the dossier base's integrity rules, as it does for a base that
    // accepts them.
    TKWEDataBase* dossier = DataModuleBDDCompta()->DatabaseD_COMPTA();
    ASSERT_TRUE(dossier->AutoriserGestionRelations());
    dossier->SetRelationsIntegrites(std::make_unique<TIntegritesD_COMPTA>(*dossier));
    InitialiserComptabilite();
    ASSERT_EQ(ServicesRelationsComptaDefinis().BaseCompta(), DataModuleBDDCompta()->DatabaseD_COMPTA());
    ASSERT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QStringLiteral("2"));
    ASSERT_NE(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM BALANCE")), QStringLiteral("0"));

    KWERelationsCompta::SupprimerEcritureNNp1(true);

    EXPECT_FALSE(DataModuleBDDCompta()->DatabaseD_COMPTA()->Moteur()->BlocTransactionnelActif());
    DataModuleBDDCompta()->DatabaseD_COMPTA()->Close();
    for (const char* t : {"ANALYTIQUE", "ECHEANCE", "LIGNE_TVA_ENCAISSEMENT", "LIGNE_TVA_DECAISSEMENT", "LIGNE_ECRITURE",
                          "ECRITURE", "BALANCE"})
        EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(t)),
                  QStringLiteral("0"))
            << t;
    // What the operation does not reach stays.
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM JOURNAL")), QStringLiteral("2"));
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM COMPTE")), QStringLiteral("5"));
}

}   // namespace
