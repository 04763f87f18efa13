// The check that every table an integrity rule set names is in the description of the base it is
// attached to, with the columns its parent's key reaches it by: a cascade meeting a table the
// delivered base lacks fails ("no such table") and deletes nothing. Each rule set of the system
// against the delivered description of its base, and the check itself on a base lacking what its
// rules name.
#include "data/integrite/U_RelationsCommuns.h"
#include "data/integrite/U_RelationsDravel.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "installation/U_ConstructionBase.h"
#include "installation/U_Installation.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What the rule set names that the description lacks, one line each: a table; a dependant missing
// beside a parent the base holds (whose deletion then fails); a parent's key; a dependant's link
// column (the parent's key, or the columns its node names). The node PARAM_COMTE_IMMO of the
// fixed-asset rules stands for no table on purpose.
QStringList ManquesRegles(const TIntegritesBase& Regles, const TDescriptionBase& Description)
{
    QStringList manques;
    for (const auto& [cle, noeud] : Regles.ListeTablesIntegrite()) {
        if (noeud->NomTable == QLatin1String("PARAM_COMTE_IMMO"))
            continue;
        if (!Description.Table(noeud->NomTable)) {
            manques << QStringLiteral("%1 : table %2 (règle %3)").arg(Description.Nom, noeud->NomTable, cle);
            continue;
        }
        if (noeud->ListeTablesReliees.empty())
            continue;
        const QStringList cleParent = noeud->IndexTable.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (cleParent.isEmpty())
            manques << QStringLiteral("%1 : clé de %2 (règle %3)").arg(Description.Nom, noeud->NomTable, cle);
        for (const TTableIntegrite* enfant : noeud->ListeTablesReliees) {
            const TTableBase* t = Description.Table(enfant->NomTable);
            if (!t) {
                manques << QStringLiteral("%1 : %2 sans sa dépendante %3").arg(Description.Nom, noeud->NomTable, enfant->NomTable);
                continue;
            }
            const QStringList lien =
                enfant->ChampRenommeDetail.isEmpty() ? cleParent : enfant->ChampRenommeDetail.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (const QString& colonne : lien)
                if (!TableAColonne(*t, colonne))
                    manques << QStringLiteral("%1 : colonne %2.%3 (règle %4)").arg(Description.Nom, enfant->NomTable, colonne, cle);
        }
    }
    manques.removeDuplicates();
    return manques;
}

using TCreerRegles = std::function<void(TKWEDataBase&)>;

// The base of the description built as a Jet file with its structure file, opened, and the rule
// set attached to it: what the check reads.
QStringList ManquesBase(const TDescriptionBase& Description, const TCreerRegles& Regles)
{
    QTemporaryDir dossier;
    EXPECT_TRUE(dossier.isValid());
    kwetest::WriteFile(dossier.filePath(Description.FichierStructure()), StructureBase(Description));
    const QString fichier = dossier.filePath(Description.Nom + QStringLiteral(".MDB"));
    ConstruireBaseFichier(Description, TMoteurFichierBase::Jet, fichier, dossier.path());
    InitialiserKWEBdd();
    TKWEDataBase base;
    base.SetName(QStringLiteral("DB_REGLES_") + Description.Nom);
    base.SetDatabaseName(Description.NomLogique());
    base.SetRepertoireStructure(dossier.path());
    base.SetNomFichierStruct(Description.FichierStructure());
    base.CreerMoteur(tmkJet, fichier);
    base.Open();
    Regles(base);
    const QStringList manques = ManquesRegles(*base.RelationsIntegrites(), Description);
    base.Close();
    return manques;
}

struct CasRegles {
    const char* Nom;
    const char* Base;
    TCreerRegles Regles;
    // Tables of the rules the delivered base holds none of, whole families (parents with all
    // their dependants): no deletion reaches them; no description gives their columns yet.
    QStringList Absentes = {};
};
KWE_CAS_NOMME(CasRegles, Nom)

template <class T> TCreerRegles Regles()
{
    return [](TKWEDataBase& b) { TIntegritesBase::Creer<T>(b); };
}

class ReglesDesBasesLivrees : public ::testing::TestWithParam<CasRegles> {};

TEST_P(ReglesDesBasesLivrees, ChaqueTableNommeeEstDecriteAvecSesColonnesDeLien)
{
    const TDescriptionBase d = DescriptionLivree(QString::fromLatin1(GetParam().Base));
    QStringList attendus;
    for (const QString& t : GetParam().Absentes)
        attendus << QStringLiteral("%1 : table %2 (règle %2)").arg(d.Nom, t);
    EXPECT_EQ(ManquesBase(d, GetParam().Regles), attendus);
}

INSTANTIATE_TEST_SUITE_P(
    Bases, ReglesDesBasesLivrees,
    ::testing::Values(CasRegles{"communs", "C_COMMUN", Regles<TIntegritesC_COMMUN>(),
                                {QStringLiteral("LIGNE_MODELE_MULTI_TR"), QStringLiteral("MODELE_MULTI_TR")}},
                      CasRegles{"comptabilite_du_cabinet", "C_COMPTA", Regles<TIntegritesC_COMPTA>(),
                                {QStringLiteral("BANQUE_TIERS"), QStringLiteral("ECRITURE_TYPE"), QStringLiteral("INFOS_MODELE"),
                                 QStringLiteral("INT_IMMO"), QStringLiteral("INT_IMMO_DETAIL"), QStringLiteral("LIGNE_TYPE"),
                                 QStringLiteral("MODELE"), QStringLiteral("RECO_TIERS"), QStringLiteral("TIERS")}},
                      CasRegles{"guide_de_revision_du_cabinet", "C_GRPERS", Regles<TIntegritesC_GRPERS>()},
                      CasRegles{"plaquette_du_cabinet", "C_PLAQPERS", Regles<TIntegritesC_PLAQPERS>()},
                      CasRegles{"dossier", "D_COMPTA", Regles<TIntegritesD_COMPTA>()},
                      CasRegles{"immobilisations", "D_IMMO", Regles<TIntegritesD_IMMO>()},
                      CasRegles{"revision", "D_REVISION", Regles<TIntegritesD_REVISION>()},
                      CasRegles{"copie_en_ligne", "D_BRIVOLA", Regles<TIntegritesSELVO>()}),
    kwetest::NomDuCas());

// The check itself: the statement base as it was delivered before its chains (neither table), then
// with the chains' table but a link column missing; each named, nothing else.
TEST(ReglesDescriptions, NommeLaTableOuLaColonneQueLaDescriptionNaPas)
{
    TDescriptionBase sansEnchainements = DescriptionLivree(QStringLiteral("C_PLAQPERS"));
    std::erase_if(sansEnchainements.Tables, [](const TTableBase& t) { return t.Nom.contains(QLatin1String("ENCHAINEMENT")); });
    EXPECT_EQ(ManquesBase(sansEnchainements, Regles<TIntegritesC_PLAQPERS>()),
              (QStringList{QStringLiteral("C_PLAQPERS : table ENCHAINEMENT (règle ENCHAINEMENT)"),
                           QStringLiteral("C_PLAQPERS : ETAT sans sa dépendante ETAT_ENCHAINEMENT"),
                           QStringLiteral("C_PLAQPERS : table ETAT_ENCHAINEMENT (règle ETAT_ENCHAINEMENT)")}));

    TDescriptionBase sansLien = DescriptionLivree(QStringLiteral("C_PLAQPERS"));
    for (TTableBase& t : sansLien.Tables)
        if (t.Nom == QLatin1String("ETAT_ENCHAINEMENT")) {
            t.Cle = QStringLiteral("ETA_CODE");
            t.Colonnes = QStringLiteral("ETA_CODE:T20");
        }
    EXPECT_EQ(ManquesBase(sansLien, Regles<TIntegritesC_PLAQPERS>()),
              QStringList{QStringLiteral("C_PLAQPERS : colonne ETAT_ENCHAINEMENT.ENC_CODE (règle ENCHAINEMENT)")});
}

}   // namespace
