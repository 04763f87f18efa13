// The bulk operations of the data layer (RelationsComptaTest) run again with the real accounting
// modules registered by InitialiserComptabilite: the entries of N and N+1, their dependants and the
// balance are emptied in the dossier base the module opened from its file; an account renamed in a
// dossier opened for the accounting alone, the fixed-asset and review modules registered but their
// bases not open.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/D_BDDGuideRev.h"
#include "accounting/donnees/D_BDDImmo.h"
#include "data/integrite/U_RelationsDravel.h"
#include "tests/accounting/BancCompta.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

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
    // Each dependant of the lines with its own counter and the line it hangs on.
    for (const auto& [t, compteur] : std::vector<std::pair<const char*, const char*>>{
             {"ANALYTIQUE", "ANA_CODE"}, {"ECHEANCE", "ECH_CODE"}, {"LIGNE_TVA_ENCAISSEMENT", "LTE_CODE"}, {"LIGNE_TVA_DECAISSEMENT", "LTD_CODE"}})
        d.Tables.push_back({QString::fromLatin1(t), QStringLiteral("the bulk operations"), QString::fromLatin1(compteur),
                            QString::fromLatin1(compteur) + QStringLiteral(":A LE_CODE:L")});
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

// The dossier's tables that hold account codes (the accounts' reference, notes, VAT, partners,
// reciprocal accounts, other net accounts), 401000 in a partner's two accounts.
TDescriptionBase DossierAvecComptesReferences()
{
    TDescriptionBase d = kwecompta::DescriptionComptaDossierCycles();
    kwecompta::AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_COMPTE_REF:T13"));
    d.Tables.push_back({QStringLiteral("ARCHIVAGE_NOTES"), QStringLiteral("the account renaming"), QStringLiteral("AN_CODE"),
                        QStringLiteral("AN_CODE:A CPT_CODE:T13")});
    d.Tables.push_back({QStringLiteral("TVA"), QStringLiteral("the account renaming"), QStringLiteral("TVA_CODE"),
                        QStringLiteral("TVA_CODE:A TVA_CPT_DEDUCTIBLE:T13 TVA_CPT_COLLECTEE:T13")});
    d.Tables.push_back({QStringLiteral("ASSOCIE"), QStringLiteral("the account renaming"), QStringLiteral("ASS_CODE"),
                        QStringLiteral("ASS_CODE:A ASS_NUM_CPT:T13 ASS_NUM_CPT_ICC:T13")});
    d.Tables.push_back({QStringLiteral("COMPTE_RECIPROQUE"), QStringLiteral("the account renaming"), QStringLiteral("CR_CODE"),
                        QStringLiteral("CR_CODE:A CR_CPT:T13")});
    d.Tables.push_back({QStringLiteral("AUTRE_COMPTE_HT"), QStringLiteral("the account renaming"), QStringLiteral("ACH_CODE"),
                        QStringLiteral("ACH_CODE:A ACH_CPT_CODE:T13")});
    d.Lignes.push_back(Ligne(QStringLiteral("ASSOCIE"), {{QStringLiteral("ASS_NUM_CPT"), QStringLiteral("401000")},
                                                        {QStringLiteral("ASS_NUM_CPT_ICC"), QStringLiteral("401000")}}));
    return d;
}

TEST(RelationsComptaModule, UnCompteRenommeQuandNiImmobilisationsNiRevisionNeSontOuvertes)
{
    TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), DossierAvecComptesReferences());
    banc.OuvrirDossierCompta();
    InitialiserComptabilite();
    // The two modules exist, their bases never opened by this dossier.
    ASSERT_NE(ServicesRelationsComptaDefinis().BaseRevision(), nullptr);
    ASSERT_FALSE(ServicesRelationsComptaDefinis().BaseRevision()->Connected());
    ASSERT_FALSE(ServicesRelationsComptaDefinis().BaseImmo()->Connected());

    KWERelationsCompta::ModifierNomCompte(QStringLiteral("401000"), QStringLiteral("401100"));

    DataModuleBDDCompta()->DatabaseD_COMPTA()->Close();
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM COMPTE WHERE CPT_CODE = \"401000\"")),
              QStringLiteral("0"));
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM COMPTE WHERE CPT_CODE = \"401100\"")),
              QStringLiteral("1"));
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT ASS_NUM_CPT & \"|\" & ASS_NUM_CPT_ICC FROM ASSOCIE")),
              QStringLiteral("401100|401100"));
    LibererDataModuleBDDGuideRev();
    LibererDataModuleBDDImmo();
}

}   // namespace
