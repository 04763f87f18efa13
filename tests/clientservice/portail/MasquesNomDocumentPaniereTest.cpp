// Filing names read from the bases: the journal's masks on the dossier's accounting base, the open
// firm's masks when the journal's are empty or null, a journal that is not there, the currency
// sign and journal codes that hold quotes.
#include "clientservice/portail/U_PaniereGED.h"
#include "schema/dossierweb/U_MAJBaseMySQLDossier_Structure.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <mysql.h>

using namespace carvel;

namespace {

// For the masks, nullptr and "" are different cases: the first leaves the column null in the base,
// the second stores an empty text. Both must lead to the firm's mask.
struct CasMasquesNomDocumentPaniere {
    const char* Nom;
    const char* Journal;          // the journal looked up
    const char* MasquePieceJnl;   // nullptr: the column stays null
    const char* MasqueDateJnl;
    const char* MasquePieceCab;
    const char* MasqueDateCab;
    const char* Devise;
    const char* Attendu;
};
KWE_CAS_NOMME(CasMasquesNomDocumentPaniere, Nom)

void AjouterMasqueNomDocumentPaniere(kwebases::TLigneBase& Ligne, const char* Colonne, const char* Valeur)
{
    // A null value is left out of the row altogether, which is what keeps the column null.
    if (Valeur)
        Ligne.Valeurs.emplace_back(QString::fromLatin1(Colonne), QString::fromUtf8(Valeur));
}

// The fixture's dossier base with the mask columns on JOURNAL, journal AC holding the case's masks.
kwebases::TDescriptionBase ComptaDossierMasquesNomDocument(const CasMasquesNomDocumentPaniere& c)
{
    kwebases::TDescriptionBase d = kwebases::DescriptionComptaDossier();
    // The description is a copy held by this function, so extending it does not affect the other
    // tests. Column definitions are separated by spaces, hence the one that opens the added text.
    for (kwebases::TTableBase& t : d.Tables)
        if (t.Nom == QStringLiteral("JOURNAL"))
            t.Colonnes += QStringLiteral(" JNL_MASQ_PIECE:T128 JNL_MASQ_DATE:T20");
    // The row is recognised by its first value, so the journal's code has to remain the first
    // column in the fixture's rows.
    for (kwebases::TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("JOURNAL") && l.Valeurs[0].second.toString() == QStringLiteral("AC")) {
            AjouterMasqueNomDocumentPaniere(l, "JNL_MASQ_PIECE", c.MasquePieceJnl);
            AjouterMasqueNomDocumentPaniere(l, "JNL_MASQ_DATE", c.MasqueDateJnl);
        }
    return d;
}

// The fixture's firm base with the mask columns on CABINET_PARAMETRE: firm 01 holds the case's
// masks, firm A other ones that must never show.
kwebases::TDescriptionBase ComptaCabinetMasquesNomDocument(const CasMasquesNomDocumentPaniere& c)
{
    kwebases::TDescriptionBase d = kwebases::DescriptionComptaCabinet();
    for (kwebases::TTableBase& t : d.Tables)
        if (t.Nom == QStringLiteral("CABINET_PARAMETRE"))
            t.Colonnes += QStringLiteral(" CAB_MASQ_PIECE:T128 CAB_MASQ_DATE:T20");
    for (kwebases::TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("CABINET_PARAMETRE")) {
            // Firm 01 is the one the test opens. Because the others hold AUTRE_CABINET, a reading
            // that took the wrong firm's row would show it in the name, even in the case where
            // firm 01 has no mask at all.
            const bool ouvert = l.Valeurs[0].second.toString() == QStringLiteral("01");
            AjouterMasqueNomDocumentPaniere(l, "CAB_MASQ_PIECE", ouvert ? c.MasquePieceCab : "AUTRE_CABINET");
            AjouterMasqueNomDocumentPaniere(l, "CAB_MASQ_DATE", ouvert ? c.MasqueDateCab : "AUTRE");
        }
    return d;
}

class MasquesNomDocumentPaniere : public ::testing::TestWithParam<CasMasquesNomDocumentPaniere> {};

TEST_P(MasquesNomDocumentPaniere, NomCalculeDepuisLesBases)
{
    const CasMasquesNomDocumentPaniere& c = GetParam();
    // The bases have to be built before the dossier is opened, and the object must stay alive
    // until the name is computed, since CalculerNomDocumentPaniere() receives no base and reads
    // the ones that are open.
    kwebases::TBasesCommunesOuvertes bases(kwebases::TMoteurBase::Jet, std::nullopt, kwebases::DescriptionCommun(),
                                           ComptaDossierMasquesNomDocument(c), ComptaCabinetMasquesNomDocument(c));
    kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    // The raw amount counts ten-thousandths: -12345000 stands for -1234.5. The name shows it as 1
    // 234,50, without its sign, with two decimals and the thousands set apart.
    const QString nom = CalculerNomDocumentPaniere(QString::fromUtf8(c.Journal), QStringLiteral("125"), QString(),
                                                   QStringLiteral("401DUPONT"), QStringLiteral("Dupont SA"),
                                                   EncodeDate(2024, 3, 5), Currency::FromRaw(-12345000),
                                                   QString::fromUtf8(c.Devise), QString());
    // When no mask can be used, the expected name is the literal [NOM_DOC], not an empty text; the
    // cases with an unknown journal end there too.
    EXPECT_EQ(nom, QString::fromUtf8(c.Attendu));
}

// Each mask falls back to the firm's on its own: "[PIECE] [DATE]" from the journal with "MM/AAAA"
// from the firm gives 125 03/2024, and the firm's "[DATE]-[JNL]" with the journal's "JJ" gives
// 05-AC. The journal must exist for this: VT ends as [NOM_DOC] although the firm has masks. A code
// containing quotes is compared as plain text, matches no journal and ends the same way. USD
// contributes its first letter, an empty currency gives E, and tags in small letters stay as they
// are.
INSTANTIATE_TEST_SUITE_P(
    PaniereGED, MasquesNomDocumentPaniere,
    ::testing::Values(
        CasMasquesNomDocumentPaniere{"masques_du_journal", "AC", "[JNL]_[PIECE]_[DATE]", "AAAAMMJJ", "[DOSSIER]", "JJ", "E",
                                     "AC_125_20240305"},
        CasMasquesNomDocumentPaniere{"journal_vide_masques_du_cabinet", "AC", "", "", "[DOSSIER]_[DATE]", "JJMMAAAA", "E",
                                     "D1_05032024"},
        CasMasquesNomDocumentPaniere{"journal_nul_masques_du_cabinet", "AC", nullptr, nullptr, "[JNL]-[DATE]", "AAAA", "E",
                                     "AC-2024"},
        CasMasquesNomDocumentPaniere{"date_du_cabinet_seule", "AC", "[PIECE] [DATE]", "", "[DOSSIER]", "MM/AAAA", "E",
                                     "125 03/2024"},
        CasMasquesNomDocumentPaniere{"masque_du_cabinet_seul", "AC", "", "JJ", "[DATE]-[JNL]", "AAAA", "E", "05-AC"},
        CasMasquesNomDocumentPaniere{"journal_absent_sans_le_cabinet", "VT", "[JNL]", "JJ", "[JNL]", "JJ", "E", "[NOM_DOC]"},
        CasMasquesNomDocumentPaniere{"aucun_masque", "AC", nullptr, nullptr, nullptr, nullptr, "E", "[NOM_DOC]"},
        CasMasquesNomDocumentPaniere{"premier_caractere_de_la_devise", "AC", "[TIERS] [TTC]", "", nullptr, nullptr, "USD",
                                     "401DUPONT 1 234,50 U"},
        CasMasquesNomDocumentPaniere{"devise_vide_donne_E", "AC", "[TTC]", "", nullptr, nullptr, "", "1 234,50 E"},
        CasMasquesNomDocumentPaniere{"minuscules_non_remplacees", "AC", "[date]_[JNL]", "AAAA", nullptr, nullptr, "E",
                                     "[date]_AC"},
        CasMasquesNomDocumentPaniere{"code_avec_guillemets_lu_comme_texte", "X\" OR JNL_CODE<>\"", "[JNL]", "JJ", "[JNL]",
                                     "JJ", "E", "[NOM_DOC]"},
        CasMasquesNomDocumentPaniere{"code_avec_apostrophe_lu_comme_texte", "X' OR JNL_CODE<>'", "[JNL]", "JJ", "[JNL]",
                                     "JJ", "E", "[NOM_DOC]"}),
    kwetest::NomDuCas());

// A JOURNAL whose columns are those the web-copy step adds (the baseline structure of a web copy,
// which spells the date mask JNL_MSQ_DATE), on the MariaDB server: the name takes the journal's
// date mask.
TEST(MasquesNomDocumentPaniereCopieWeb, JournalDeLaCopieWebDonneSonMasqueDeDate)
{
    KWE_EXIGER_MARIADB(serveur);
    kwebases::TBasesCommunesOuvertes bases(kwebases::TMoteurBase::MariaDB, serveur);
    kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    // A separate connection to the dossier's schema, used to change the table directly; the name
    // is computed afterwards from the open bases. mysql_init() allocates the handle, which
    // mysql_close() releases.
    MYSQL* brute = mysql_init(nullptr);
    ASSERT_NE(mysql_real_connect(brute, serveur.Hote.toUtf8().constData(), serveur.Utilisateur.toUtf8().constData(),
                                 serveur.MotDePasse.toUtf8().constData(), bases.ComptaDossierConstruite().Schema().toUtf8().constData(),
                                 unsigned(serveur.Port), nullptr, 0),
              nullptr)
        << mysql_error(brute);
    // A failed statement is reported with its text and the server's message, and the test
    // continues, so later failures may simply follow from the first.
    const auto executer = [brute](const QString& Sql) {
        EXPECT_EQ(mysql_query(brute, Sql.toUtf8().constData()), 0) << Sql.toStdString() << ": " << mysql_error(brute);
    };
    // The dossier's own spelling of the date mask goes: the web copy has only the step's columns.
    executer(QStringLiteral("ALTER TABLE JOURNAL DROP COLUMN JNL_MASQ_DATE"));
    QString colonneDate;
    // The columns come from the step's own table rather than being spelled here, so the test
    // follows a change of name there.
    for (const TColonnesAjouteesDossierWeb& t : KColonnesAjouteesDossierWeb)
        if (QLatin1String(t.Table) == QLatin1String("JOURNAL"))
            for (const char* c : t.Colonnes) {
                // IF NOT EXISTS lets the statement pass over a column that the fixture's table
                // already has.
                executer(QStringLiteral("ALTER TABLE JOURNAL ADD COLUMN IF NOT EXISTS ") + QString::fromUtf8(c));
                // A definition starts with the column's name followed by a space; the first
                // section is therefore the name, and the one containing DATE is kept for the
                // update below.
                const QString nom = QString::fromUtf8(c).section(QLatin1Char(' '), 0, 0);
                if (nom.contains(QLatin1String("DATE")))
                    colonneDate = nom;
            }
    // Without a name the UPDATE below would be built with nothing before its equals sign, so the
    // test stops here with a clearer message.
    ASSERT_FALSE(colonneDate.isEmpty()) << "the step adds a date mask to JOURNAL";
    executer(QStringLiteral("UPDATE JOURNAL SET JNL_MASQ_PIECE = '[JNL]_[PIECE]_[DATE]', %1 = 'AAAAMMJJ' WHERE JNL_CODE = 'AC'").arg(colonneDate));
    mysql_close(brute);
    // The same arguments as in the cases above. With the other spelling dropped, the date can
    // appear as 20240305 only if AAAAMMJJ was read from the column the step added.
    const QString nom = CalculerNomDocumentPaniere(QStringLiteral("AC"), QStringLiteral("125"), QString(), QStringLiteral("401DUPONT"),
                                                   QStringLiteral("Dupont SA"), EncodeDate(2024, 3, 5), Currency::FromRaw(-12345000),
                                                   QStringLiteral("E"), QString());
    EXPECT_EQ(nom, QStringLiteral("AC_125_20240305"));
}

// The same spelling on a dossier base of the Jet stand-in whose JOURNAL has only the web copy's
// spelling of the date mask.
TEST(MasquesNomDocumentPaniereCopieWeb, ColonneDeLaCopieWebSurUneBaseJet)
{
    kwebases::TDescriptionBase d = kwebases::DescriptionComptaDossier();
    for (kwebases::TTableBase& t : d.Tables)
        if (t.Nom == QStringLiteral("JOURNAL")) {
            // Definitions are split at spaces and filtered by column name, so the type that
            // follows a name plays no part in the comparison.
            QStringList colonnes = t.Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            colonnes.removeIf([](const QString& c) { return NomColonne(c) == QLatin1String("JNL_MASQ_DATE"); });
            t.Colonnes = colonnes.join(QLatin1Char(' '));
        }
    for (kwebases::TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("JOURNAL") && l.Valeurs[0].second.toString() == QStringLiteral("AC")) {
            // Journal AC receives its date mask under the web copy's spelling alone, so the JJMM
            // expected at the end can have no other source in this row.
            l.Valeurs.emplace_back(QStringLiteral("JNL_MASQ_PIECE"), QStringLiteral("[JNL]-[DATE]"));
            l.Valeurs.emplace_back(QStringLiteral("JNL_MSQ_DATE"), QStringLiteral("JJMM"));
        }
    kwebases::TBasesCommunesOuvertes bases(kwebases::TMoteurBase::Jet, std::nullopt, kwebases::DescriptionCommun(), d);
    kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    QString piece, date;
    // Calls the mask reading directly, without building a name: both texts come back through the
    // last two arguments exactly as stored, with their tags not yet replaced.
    LireMasquesNomDocument(QStringLiteral("AC"), piece, date);
    EXPECT_EQ(piece, QStringLiteral("[JNL]-[DATE]"));
    EXPECT_EQ(date, QStringLiteral("JJMM"));
}

}   // namespace
