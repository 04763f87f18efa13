// The review window's rules without the window: the accounts refused for their length, the
// texts telling it, the locked journals' warning and the confirmation of "&Intégrer" line by line.
#include "accounting/web/U_RecupEcrWeb_Regles.h"

#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TCasLongueur {
    const char* Nom;
    QStringList Comptes;
    int Longueur;
    QStringList Refuses;
};
KWE_CAS_NOMME(TCasLongueur, Nom)

class LongueurComptesWeb : public ::testing::TestWithParam<TCasLongueur> {};

TEST_P(LongueurComptesWeb, SeulsLesComptesGenerauxNumeriquesSontControles)
{
    EXPECT_EQ(ComptesLongueurIncorrecte(GetParam().Comptes, GetParam().Longueur), GetParam().Refuses);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LongueurComptesWeb,
    ::testing::Values(
        TCasLongueur{"BonneLongueur", {"60100000", "51200000"}, 8, {}},
        TCasLongueur{"TropCourtEtTropLongUneFoisChacun", {"601000", "60100000", "4010000001", "601000"}, 8, {"601000", "4010000001"}},
        TCasLongueur{"ClientEtFournisseurJamaisRefuses", {"CDUPONT", "F01", "C1"}, 8, {}},
        TCasLongueur{"CompteNonNumeriqueJamaisRefuse", {"47A", "ATTENTE"}, 8, {}},
        TCasLongueur{"LongueurNulleAucunRefus", {"601", "6010000000000"}, 0, {}},
        TCasLongueur{"LongueurInconnueAucunRefus", {"601"}, -1, {}}),
    kwetest::NomDuCas());

TEST(TextesRecupEcrWeb, LongueurIncorrecteUnOuPlusieursComptes)
{
    EXPECT_TRUE(TexteLongueurIncorrecte({}).isEmpty());
    EXPECT_EQ(TexteLongueurIncorrecte({"601"}), QStringLiteral("La longueur du comptes \"601\" est incorrecte !"));
    EXPECT_EQ(TexteLongueurIncorrecte({"601", "4010000001"}),
              QStringLiteral("La longueur des comptes suivants est incorrecte ! \r\n601\r\n4010000001"));
}

TEST(TextesRecupEcrWeb, JournauxBloques)
{
    EXPECT_TRUE(TexteJournauxBloques({}).isEmpty());
    EXPECT_EQ(TexteJournauxBloques({"AC"}), QStringLiteral("Une ou plusieurs écritures ne peuvent pas etre intégrées sur le journal AC ."));
    EXPECT_EQ(TexteJournauxBloques({"AC", "VT"}),
              QStringLiteral("Une ou plusieurs écritures ne peuvent pas etre intégrées sur les journaux suivant: AC VT ."));
}

struct TCasConfirmation {
    const char* Nom;
    TBilanIntegration Bilan;
    const char16_t* Texte;
};
KWE_CAS_NOMME(TCasConfirmation, Nom)

class ConfirmationIntegrationWeb : public ::testing::TestWithParam<TCasConfirmation> {};

TEST_P(ConfirmationIntegrationWeb, UneLigneParChoseRecuperee)
{
    EXPECT_EQ(TexteConfirmationIntegration(GetParam().Bilan), QString::fromUtf16(GetParam().Texte));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ConfirmationIntegrationWeb,
    ::testing::Values(
        TCasConfirmation{"RienDeSelectionne", {},
                         u"Cette opération va : \r\n- récupérer les éventuelles opérations de rapprochement bancaire et de lettrage\r\n"
                         u"Etes-vous sûr de vouloir continuer ?"},
        TCasConfirmation{"ToutEtAuSingulier", {risToutesLesEcritures, 3, true, true, true, 1, 1},
                         u"Cette opération va : \r\n- récupérer 3 écriture(s) sélectionnée(s)\r\n"
                         u"- récupérer l'affectation des relevés de banques\r\n"
                         u"- récupérer les modifications de comptes sélectionnées\r\n"
                         u"- récupérer les éventuelles opérations de rapprochement bancaire et de lettrage\r\n"
                         u"- récupérer les textes de relances\r\n- supprimer 1 écriture\r\n"
                         u"- annulation de 1 suppression d'écriture dans Norvik\r\nEtes-vous sûr de vouloir continuer ?"},
        TCasConfirmation{"SuppressionsAuPluriel", {risSansTessan, 0, true, false, false, 4, 2},
                         u"Cette opération va : \r\n- récupérer les éventuelles opérations de rapprochement bancaire et de lettrage\r\n"
                         u"- supprimer 4 écritures\r\n- annulation de 2 suppressions d'écritures dans Norvik\r\n"
                         u"Etes-vous sûr de vouloir continuer ?"},
        TCasConfirmation{"RelevesSeulement", {risTessanUniquement, 5, true, true, true, 2, 2},
                         u"Cette opération va : \r\n- récupérer l'affectation des relevés de banques\r\n\r\n"
                         u"Etes-vous sûr de vouloir continuer ?"}),
    kwetest::NomDuCas());

struct TCasSuppression {
    const char* Nom;
    TEtatEcritureSupprimee Etat;
    TErreurEcriture Code;
};
KWE_CAS_NOMME(TCasSuppression, Nom)

class SuppressionEcritureWeb : public ::testing::TestWithParam<TCasSuppression> {};

TEST_P(SuppressionEcritureWeb, LaPremiereRaisonQuiInterditLaSuppression)
{
    EXPECT_EQ(CodeSuppressionEcriture(GetParam().Etat), GetParam().Code);
}

// An entry of March 2024 whose last line is on the 15th; the final edition, the journal's lock
// and the validation are dated around it.
TEtatEcritureSupprimee Mars(TDateTime EdDef, TDateTime Bloq, const char* Col, TDateTime Val, bool Supervision, int NbSupervises)
{
    TEtatEcritureSupprimee e;
    e.Annee = 2024, e.Mois = 3, e.DernierJour = 15;
    e.DateEditionDefinitive = EdDef;
    e.DateBlocageJournal = Bloq;
    e.ColBloque = QString::fromLatin1(Col);
    e.DateValidation = Val;
    e.ControlerSupervision = Supervision;
    e.NbComptesSupervises = [NbSupervises] { return NbSupervises; };
    return e;
}

const TDateTime K14 = EncodeDate(2024, 3, 14), K15 = EncodeDate(2024, 3, 15);

INSTANTIATE_TEST_SUITE_P(
    Cas, SuppressionEcritureWeb,
    ::testing::Values(
        TCasSuppression{"Supprimable", Mars(K14, K14, " ", NullDate, true, 0), eeOk},
        TCasSuppression{"LeJourDeLEditionDefinitive", Mars(K15, K15, "JM", K14, true, 2), eeInfDateEdDef},
        TCasSuppression{"LeJourDuBlocageDuJournal", Mars(K14, K15, "JM", K14, true, 2), eeJournalBloque},
        TCasSuppression{"BloqueeParUnCollaborateur", Mars(NullDate, NullDate, "JM", K14, true, 2), eeEcritureBloquee},
        TCasSuppression{"Validee", Mars(NullDate, NullDate, "", K14, true, 2), eeEcritureValidee},
        TCasSuppression{"CompteSuperviseSansLeDroit", Mars(NullDate, NullDate, "", NullDate, true, 1), eeCptSurpervise},
        TCasSuppression{"CompteSuperviseAvecLeDroit", Mars(NullDate, NullDate, "", NullDate, false, 1), eeOk},
        TCasSuppression{"JourImpossible", [] { auto e = Mars(NullDate, NullDate, "", NullDate, false, 0); e.DernierJour = 31; e.Mois = 2; return e; }(),
                        eeDateIncorrecte},
        TCasSuppression{"LectureEnEchec", [] {
                            auto e = Mars(NullDate, NullDate, "", NullDate, true, 0);
                            e.NbComptesSupervises = []() -> int { throw std::runtime_error("base fermée"); };
                            return e;
                        }(),
                        eeDateIncorrecte}),
    kwetest::NomDuCas());

TEST(TextesRecupEcrWeb, RefusDeSuppression)
{
    EXPECT_EQ(TexteRefusSuppression(eeInfDateEdDef),
              QStringLiteral("Vous ne pouvez pas selectionner cette écriture car sa suppression est interdite.\r\n"
                             "Ecriture validée par l'édition définitive !"));
    EXPECT_EQ(TexteRefusSuppression(eeJournalBloque),
              QStringLiteral("Vous ne pouvez pas selectionner cette écriture car sa suppression est interdite.\r\nJournal bloqué !"));
}

TEST(TextesRecupEcrWeb, CompteEtCentralisationDesModificationsDeCompte)
{
    EXPECT_EQ(CompteModificationWeb(QStringLiteral("C§401DUPONT")), QStringLiteral("401DUPONT"));
    EXPECT_EQ(CompteModificationWeb(QStringLiteral("S§601000")), QStringLiteral("601000"));
    const std::vector<std::pair<const char*, QString>> centralisations{
        {"*", QStringLiteral("Tous")}, {"R", QStringLiteral("Aucun")}, {"A", QStringLiteral("Achat")}, {"V", QStringLiteral("Vente")},
        {"T", QStringLiteral("Trésorerie")}, {"O", QString()}, {"X", QStringLiteral("OD")}, {"", QStringLiteral("OD")}};
    for (const auto& [code, libelle] : centralisations)
        EXPECT_EQ(LibelleCentralisation(QString::fromLatin1(code)), libelle) << code;
}

}   // namespace
