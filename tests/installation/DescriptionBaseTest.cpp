// The reader of the bases' description files: what it refuses, named by the line and the cause,
// and that what it reads is written back the same; the delivered descriptions themselves.
#include "installation/U_DescriptionBase.h"
#include "installation/U_Installation.h"
#include "platform/rtl/Exception.h"
#include "schema/dossierweb/U_MAJBaseMySQLDossier.h"
#include "tests/fixtures/TestSupport.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// The sample covers the kinds T, L, C, B, D and M in CABINET, and A alone in COMPTEUR. Some of its
// oddities are there on purpose: the key is spelled in lower case and comes before its column is
// declared, the firm's name has an extra blank on both sides, CAB_NOTE has no value, and the step
// of version 12 stands before that of version 3. Tidying the text would take those cases out of
// the test below.
const char* const KTexteValide = "# a small base\n"
                                 "BASE C_ESSAI\n"
                                 "VERSION 12\n"
                                 "TABLE CABINET\n"
                                 "  LU the firm record\n"
                                 "  CLE cab_code\n"
                                 "  COLONNE CAB_CODE T10\n"
                                 "  COLONNE CAB_RS T50\n"
                                 "  COLONNE CAB_NB L\n"
                                 "  COLONNE CAB_TAUX C\n"
                                 "  COLONNE CAB_ACTIF B\n"
                                 "  COLONNE CAB_DATE D\n"
                                 "  COLONNE CAB_NOTE M\n"
                                 "  INDEX CAB_RS CAB_RS;CAB_NB\n"
                                 "TABLE COMPTEUR\n"
                                 "  CLE CPT_NUM\n"
                                 "  COLONNE CPT_NUM A\n"
                                 "ETAPE 12 EXE=TMajEssai\n"
                                 "ETAPE 3 SQL=UPDATE CABINET SET CAB_NB = 0\n"
                                 "LIGNE CABINET\n"
                                 "  VALEUR CAB_CODE 01\n"
                                 "  VALEUR CAB_RS  Cabinet Martin \n"
                                 "  VALEUR CAB_NB 3\n"
                                 "  VALEUR CAB_TAUX -12.5\n"
                                 "  VALEUR CAB_ACTIF O\n"
                                 "  VALEUR CAB_DATE 2024-02-29\n"
                                 "  VALEUR CAB_NOTE\n";

TEST(DescriptionBase, LitTablesColonnesIndexEtLignes)
{
    // The second argument is the name that a refusal quotes, as "x.base" is in the cases further
    // down.
    const TDescriptionBase d = LireDescriptionBase(KTexteValide, QStringLiteral("essai.base"));
    EXPECT_EQ(d.Nom, QStringLiteral("C_ESSAI"));
    EXPECT_EQ(d.VersionStructure, 12);
    // ASSERT and not EXPECT, because the next line takes Tables[0], which must exist.
    ASSERT_EQ(d.Tables.size(), 2u);
    const TTableBase& t = d.Tables[0];
    EXPECT_EQ(t.LuPar, QStringLiteral("the firm record"));
    EXPECT_EQ(t.Cle, QStringLiteral("CAB_CODE"));   // named as the column is declared
    // Columns are held as one text, "name:kind" separated by blanks, in the order of the COLONNE
    // lines.
    EXPECT_EQ(t.Colonnes, QStringLiteral("CAB_CODE:T10 CAB_RS:T50 CAB_NB:L CAB_TAUX:C CAB_ACTIF:B CAB_DATE:D CAB_NOTE:M"));
    // An index is held as "name=columns". The first CAB_RS is the index's name, the second its
    // leading column; indexe, in the last test, splits the same form.
    EXPECT_EQ(t.AutresIndex, QStringList{QStringLiteral("CAB_RS=CAB_RS;CAB_NB")});
    ASSERT_EQ(d.Lignes.size(), 1u);
    const auto& v = d.Lignes[0].Valeurs;
    // The values follow the order of the VALEUR lines, so the positions below depend on the
    // sample's order.
    ASSERT_EQ(v.size(), 7u);
    // The column is a text (T10), so "01" keeps its leading zero.
    EXPECT_EQ(v[0].second, QVariant(QStringLiteral("01")));
    EXPECT_EQ(v[1].second, QVariant(QStringLiteral(" Cabinet Martin ")));   // blanks of a text kept
    EXPECT_EQ(v[2].second, QVariant(3));
    EXPECT_EQ(v[3].second, QVariant(-12.5));
    EXPECT_EQ(v[4].second, QVariant(true));
    // 2024 is a leap year, so 29 February is a real date; the case date_invalide gives the same
    // day in 2023 and is refused.
    EXPECT_EQ(v[5].second, QVariant(QDate(2024, 2, 29)));
    // A VALEUR line with nothing after the column's name still counts as a value, an empty text.
    EXPECT_EQ(v[6].second, QVariant(QString()));
    // The version script's lines, in the order given, each with its version.
    ASSERT_EQ(d.Etapes.size(), 2u);
    EXPECT_EQ(d.Etapes[0].Version, 12);
    EXPECT_EQ(d.Etapes[0].Commande, QStringLiteral("EXE=TMajEssai"));
    EXPECT_EQ(d.Etapes[1].Version, 3);
    // The command is the whole rest of the line after the version: its blanks and its second "="
    // stay in it.
    EXPECT_EQ(d.Etapes[1].Commande, QStringLiteral("SQL=UPDATE CABINET SET CAB_NB = 0"));
    // Written back and read again: the same description.
    const QByteArray texte = EcrireDescriptionBase(d);
    // The comparison is between two written texts and not with KTexteValide, whose comment line,
    // indents and lower-case key are only one way to lay out the same description.
    EXPECT_EQ(EcrireDescriptionBase(LireDescriptionBase(texte, QStringLiteral("relue"))), texte);
}

// Message is the complete text expected, in UTF-8, with the description's name, the line if there
// is one, and the cause. Rewording a refusal in the reader means changing it here too.
struct CasRefus {
    const char* Nom;
    const char* Texte;
    const char* Message;
};
KWE_CAS_NOMME(CasRefus, Nom)

class DescriptionBaseRefus : public ::testing::TestWithParam<CasRefus> {};

TEST_P(DescriptionBaseRefus, NommeLaLigneEtLaCause)
{
    try {
        LireDescriptionBase(GetParam().Texte, QStringLiteral("x.base"));
        // Reached only when the text was accepted without an exception; FAIL leaves the test at
        // once.
        FAIL() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(GetParam().Message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lignes, DescriptionBaseRefus,
    ::testing::Values(
        CasRefus{"sans_base", "TABLE T\nCOLONNE A L\n", "Description de base \"x.base\", ligne 3 : nom de base absent"},
        CasRefus{"directive_inconnue", "BASE B\nTABLEAU T\n", "Description de base \"x.base\", ligne 2 : directive \"TABLEAU\" inconnue"},
        CasRefus{"nom_avec_espace_sql", "BASE B\nTABLE T;DROP\n", "Description de base \"x.base\", ligne 2 : nom \"T;DROP\" invalide"},
        CasRefus{"colonne_hors_table", "BASE B\nCOLONNE A L\n", "Description de base \"x.base\", ligne 2 : COLONNE hors d'une table"},
        CasRefus{"genre_inconnu", "BASE B\nTABLE T\nCOLONNE A X\n", "Description de base \"x.base\", ligne 3 : genre \"X\" invalide"},
        CasRefus{"texte_trop_long", "BASE B\nTABLE T\nCOLONNE A T256\n",
                 "Description de base \"x.base\", ligne 3 : taille de texte hors de 1 à 255"},
        CasRefus{"colonne_deux_fois", "BASE B\nTABLE T\nCOLONNE A L\nCOLONNE a T1\n",
                 "Description de base \"x.base\", ligne 4 : colonne a décrite deux fois"},
        CasRefus{"table_deux_fois", "BASE B\nTABLE T\nCOLONNE A L\nTABLE t\n", "Description de base \"x.base\", ligne 4 : table t décrite deux fois"},
        CasRefus{"cle_inconnue", "BASE B\nTABLE T\nCOLONNE A L\nCLE B\n",
                 "Description de base \"x.base\", ligne 4 : colonne \"B\" absente de la table T"},
        CasRefus{"index_colonne_repetee", "BASE B\nTABLE T\nINDEX I A;a\nCOLONNE A L\nTABLE U\nCOLONNE B L\n",
                 "Description de base \"x.base\", ligne 3 : colonne A répétée"},
        CasRefus{"deux_compteurs", "BASE B\nTABLE T\nCOLONNE A A\nCOLONNE B A\n",
                 "Description de base \"x.base\", ligne 4 : un seul compteur par table"},
        CasRefus{"ligne_table_inconnue", "BASE B\nTABLE T\nCOLONNE A L\nLIGNE U\n",
                 "Description de base \"x.base\", ligne 4 : table \"U\" non décrite"},
        CasRefus{"entier_invalide", "BASE B\nTABLE T\nCOLONNE A L\nLIGNE T\nVALEUR A 1x\n",
                 "Description de base \"x.base\", ligne 5 : entier attendu"},
        CasRefus{"date_invalide", "BASE B\nTABLE T\nCOLONNE A D\nLIGNE T\nVALEUR A 2023-02-29\n",
                 "Description de base \"x.base\", ligne 5 : date aaaa-mm-jj attendue"},
        CasRefus{"booleen_invalide", "BASE B\nTABLE T\nCOLONNE A B\nLIGNE T\nVALEUR A oui\n",
                 "Description de base \"x.base\", ligne 5 : O ou N attendu"},
        CasRefus{"texte_plus_long_que_colonne", "BASE B\nTABLE T\nCOLONNE A T2\nLIGNE T\nVALEUR A abc\n",
                 "Description de base \"x.base\", ligne 5 : texte de plus de 2 caractères"},
        CasRefus{"valeur_deux_fois", "BASE B\nTABLE T\nCOLONNE A L\nLIGNE T\nVALEUR A 1\nVALEUR a 2\n",
                 "Description de base \"x.base\", ligne 6 : valeur de A donnée deux fois"},
        CasRefus{"controle_dans_valeur", "BASE B\nTABLE T\nCOLONNE A M\nLIGNE T\nVALEUR A a\rb\n",
                 "Description de base \"x.base\", ligne 5 : caractère de contrôle dans une valeur"},
        CasRefus{"table_sans_colonne", "BASE B\nTABLE T\n", "Description de base \"x.base\" : table T sans colonne"},
        CasRefus{"etape_de_la_version_1", "BASE B\nVERSION 2\nETAPE 1 EXE=TMaj\n",
                 "Description de base \"x.base\", ligne 3 : version d'étape invalide"},
        CasRefus{"etape_sans_commande", "BASE B\nVERSION 2\nETAPE 2 TMaj\n",
                 "Description de base \"x.base\", ligne 3 : commande de script attendue"},
        CasRefus{"etape_commande_minuscule", "BASE B\nVERSION 2\nETAPE 2 exe=TMaj\n",
                 "Description de base \"x.base\", ligne 3 : commande de script attendue"},
        CasRefus{"etape_sans_argument", "BASE B\nVERSION 2\nETAPE 2 EXE=\n",
                 "Description de base \"x.base\", ligne 3 : commande de script attendue"},
        CasRefus{"etape_au_dela_de_la_version", "BASE B\nVERSION 2\nETAPE 3 EXE=TMaj\nTABLE T\nCOLONNE A L\n",
                 "Description de base \"x.base\", ligne 3 : étape de la version 3 au-delà de la version 2"},
        CasRefus{"etape_sans_version_de_base", "BASE B\nETAPE 2 EXE=TMaj\n",
                 "Description de base \"x.base\", ligne 2 : étape de la version 2 au-delà de la version 1"}),
    kwetest::NomDuCas());

// Every delivered description reads, and the online copy holds what the web integration's reads
// need: its version is the last step of its catch-up, and the entry's lines, due dates and analytic
// rows are indexed by the keys the copy is read by.
TEST(DescriptionsLivrees, SeLisentEtPortentLesIndexDeLaCopieEnLigne)
{
    const std::vector<TDescriptionBase>& d = DescriptionsLivrees();
    QStringList noms;
    for (const TDescriptionBase& b : d)
        noms << b.Nom;
    // These names are a minimum: a further description does not fail the test, and a missing one
    // is printed by its name.
    for (const char* attendu : {"C_COMMUN", "C_COMPTA", "C_PAIE", "C_PAIEZX", "D_COMPTA", "D_IMMO", "D_REVISION", "D_PAIE",
                                "TEMP", "D_BRIVOLA"})
        EXPECT_TRUE(noms.contains(QString::fromLatin1(attendu))) << attendu;
    const TDescriptionBase copie = DescriptionLivree(QStringLiteral("D_BRIVOLA"));
    // The constant comes from the schema code and the number from the description, so a new step
    // there needs the description's VERSION raised with it.
    EXPECT_EQ(copie.VersionStructure, KVersionMaxBaseMySQLDossier);
    // True when the column comes first in the table's key or in one of its other indexes. Only the
    // first place counts, because a search on one column can use a composite index only by its
    // leading column: "CAB_RS=CAB_RS;CAB_NB" answers for CAB_RS, not for CAB_NB.
    auto indexe = [&](const char* Table, const char* Colonne) {
        const TTableBase* t = copie.Table(QString::fromLatin1(Table));
        // A table that is not described makes the expectation fail instead of following a null
        // pointer.
        if (!t)
            return false;
        if (t->Cle.section(QLatin1Char(';'), 0, 0) == QLatin1String(Colonne))
            return true;
        // section('=', 1) drops the index's name, then section(';', 0, 0) keeps the first column.
        for (const QString& i : t->AutresIndex)
            if (i.section(QLatin1Char('='), 1).section(QLatin1Char(';'), 0, 0) == QLatin1String(Colonne))
                return true;
        return false;
    };
    EXPECT_TRUE(indexe("LIGNE_ECRITURE", "ECR_CODE"));
    EXPECT_TRUE(indexe("ECHEANCE", "LE_CODE"));
    EXPECT_TRUE(indexe("ANALYTIQUE", "LE_CODE"));
    // The version a base is delivered at is in its VERSION table, alone.
    const TDescriptionBase commun = DescriptionLivree(QStringLiteral("C_COMMUN"));
    // Counted because the loop alone would pass if there were no VERSION line to compare.
    int lignesVersion = 0;
    for (const TLigneBase& l : commun.Lignes)
        if (l.Table == QLatin1String("VERSION")) {
            ++lignesVersion;
            EXPECT_EQ(l.Valeurs.at(0).second.toInt(), commun.VersionStructure);
        }
    EXPECT_EQ(lignesVersion, 1);
    // An unknown name throws; the caller does not get an empty description back.
    EXPECT_THROW(DescriptionLivree(QStringLiteral("C_INCONNUE")), Exception);
}

}   // namespace
