// Filing names of basket documents: each placeholder of a naming mask, the date mask, the
// absolute amount with its currency sign, blank masks and placeholders that are not expanded.
#include "clientservice/portail/U_PaniereGED.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

using namespace carvel;

namespace {

// Table-driven check of AppliquerMasqueNomDocument: a case pairs a naming mask and a date mask
// with a record of values and the exact name expected. The cases start from one common accounting
// record, and two small helpers return changed copies of it, so a case spells out just the values
// it depends on. The suite instantiated at the end feeds the table to a single parameterised test,
// so a new rule is covered by adding a row.
struct CasNomDocumentPaniere {
    const char* Nom;
    const char* Masque;
    const char* MasqueDate;
    TValeursNomDocument Valeurs;
    const char* Attendu;
};
KWE_CAS_NOMME(CasNomDocumentPaniere, Nom)

TValeursNomDocument EcritureNomDocumentPaniere()
{
    // NomDocument is left unset here, and the [NOM_DOC] cases rely on it: without a name the
    // placeholder itself stays in the result.
    TValeursNomDocument v;
    v.Journal = QStringLiteral("AC");
    v.Piece = QStringLiteral("125");
    v.Facture = QStringLiteral("F-9");
    v.Tiers = QStringLiteral("401DUPONT");
    v.LibelleCompte = QStringLiteral("Dupont SA");
    v.Jour = 5;
    v.Mois = 3;
    v.Annee = 2024;
    // Raw currency counts ten-thousandths: -12345000 / 10000 = -1234.5. As the amount is negative,
    // the expected "1 234,50 E" shows that the sign is dropped and two decimals are written.
    v.TTC = Currency::FromRaw(-12345000);   // -1 234.5
    v.SigneDevise = QStringLiteral("E");
    v.CodeDossier = QStringLiteral("DOS1");
    return v;
}

TValeursNomDocument AvecNomDocumentPaniere(TValeursNomDocument v, const char* nom)
{
    v.NomDocument = QString::fromUtf8(nom);
    return v;
}

TValeursNomDocument AuDocumentPaniere(TValeursNomDocument v, int annee, int mois, int jour)
{
    v.Annee = annee;
    v.Mois = mois;
    v.Jour = jour;
    return v;
}

class NomDocumentPaniere : public ::testing::TestWithParam<CasNomDocumentPaniere> {};

TEST_P(NomDocumentPaniere, Masque)
{
    const CasNomDocumentPaniere& c = GetParam();
    EXPECT_EQ(AppliquerMasqueNomDocument(QString::fromUtf8(c.Masque), QString::fromUtf8(c.MasqueDate), c.Valeurs),
              QString::fromUtf8(c.Attendu));
}

INSTANTIATE_TEST_SUITE_P(
    PaniereGED, NomDocumentPaniere,
    ::testing::Values(
        CasNomDocumentPaniere{"journal_piece_date", "[JNL]_[PIECE]_[DATE]", "AAAAMMJJ", EcritureNomDocumentPaniere(),
                              "AC_125_20240305"},
        CasNomDocumentPaniere{"tiers_ttc_absolu", "[TIERS] [TTC]", "", EcritureNomDocumentPaniere(),
                              "401DUPONT 1 234,50 E"},
        CasNomDocumentPaniere{"nom_absent_garde_la_marque", "[NOM_DOC] [PIECE]", "", EcritureNomDocumentPaniere(),
                              "[NOM_DOC] 125"},
        CasNomDocumentPaniere{"nom_donne", "[NOM_DOC]-[FACTURE]", "",
                              AvecNomDocumentPaniere(EcritureNomDocumentPaniere(), "scan"), "scan-F-9"},
        CasNomDocumentPaniere{"masque_blanc", "   ", "AAAA", EcritureNomDocumentPaniere(), "[NOM_DOC]"},
        CasNomDocumentPaniere{"masque_vide", "", "AAAA", EcritureNomDocumentPaniere(), "[NOM_DOC]"},
        CasNomDocumentPaniere{"exercice_annee_de_la_date", "[EXERCICE]", "",
                              AuDocumentPaniere(EcritureNomDocumentPaniere(), 2023, 12, 31), "2023"},
        CasNomDocumentPaniere{"minuscules_non_remplacees", "[date] [jnl]", "AAAA", EcritureNomDocumentPaniere(),
                              "[date] [jnl]"},
        CasNomDocumentPaniere{"date_vide_disparait", "A[DATE]B", "", EcritureNomDocumentPaniere(), "AB"},
        CasNomDocumentPaniere{"date_barres_gardees", "[DATE] [CPT_LIB] [DOSSIER]", "JJ/MM/AAAA",
                              EcritureNomDocumentPaniere(), "05/03/2024 Dupont SA DOS1"},
        CasNomDocumentPaniere{"valeur_portant_une_marque_suivante", "[PIECE]", "",
                              [] {
                                  // Placeholders are replaced one after another over the whole
                                  // text: [PIECE] gives P[JNL], then the [JNL] step turns that
                                  // into PAC. Expanding the mask in a single pass, or [JNL] before
                                  // [PIECE], would leave P[JNL] and fail here.
                                  TValeursNomDocument v = EcritureNomDocumentPaniere();
                                  v.Piece = QStringLiteral("P[JNL]");
                                  return v;
                              }(),
                              "PAC"}),
    kwetest::NomDuCas());

}   // namespace
