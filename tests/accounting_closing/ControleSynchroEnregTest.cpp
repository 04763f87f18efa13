// The statements of the web operations journal checked before they run: one UPDATE, INSERT INTO
// or DELETE FROM on a table of the dossier that the accounting code writes, on DB_D_COMPTA only;
// and the comments of the journal rows read into values.
#include "accounting/web/U_ControleSynchroEnreg.h"

#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace controlesynchro {

struct CasInstruction {
    const char* Nom;
    const char* Base;
    const char* Requete;
    bool Accepte;
};
KWE_CAS_NOMME(CasInstruction, Nom)

const CasInstruction kCasInstructions[] = {
    {"MiseAJourDUnCompte", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = \"Banque\" WHERE CPT_CODE = \"512000\"", true},
    {"AjoutDUnTiersAvecApostropheDoublee", "DB_D_COMPTA",
     "INSERT INTO TIERS (CPT_CODE, TIER_RS) VALUES ('401000', 'O''Neil')", true},
    {"SuppressionAvecPointVirguleFinal", "DB_D_COMPTA", "DELETE FROM ECRITURE WHERE ECR_CODE = 12;  ", true},
    {"SuppressionFormeEtoile", "DB_D_COMPTA", "DELETE LETTRE.* FROM LETTRE WHERE LET_CODE = 3", true},
    {"NomEntreAccentsGraves", "db_d_compta", "update `ligne_ecriture` set LE_DEB = 12.50 where LIGNE_ECRITURE.ECR_CODE = 4",
     true},
    {"TexteRTFDansUnLitteral", "DB_D_COMPTA", "UPDATE TACHE SET TA_NOTE = '{\\rtf1\\ansi Relance}' WHERE TA_CODE = 2", true},
    {"SousRequeteSurUneTableDuDossier", "DB_D_COMPTA",
     "UPDATE COMPTE SET CPT_LIB = (SELECT TIER_RS FROM TIERS WHERE TIERS.CPT_CODE = \"401000\")", true},
    {"BaseCommune", "DB_C_COMMUN", "UPDATE COMPTE SET CPT_LIB = \"x\"", false},
    {"BaseVide", "", "UPDATE COMPTE SET CPT_LIB = \"x\"", false},
    {"TableHorsListe", "DB_D_COMPTA", "UPDATE DROITS SET DR_ACCES = 1", false},
    {"DeuxInstructions", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = 'a'; DELETE FROM COMPTE", false},
    {"PointVirguleDansUnLitteralNeCoupePas", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = 'a;b'", true},
    {"TableDUneAutreBase", "DB_D_COMPTA", "UPDATE db_c_commun.UTILISATEUR SET UT_MDP = ''", false},
    {"LectureDUneAutreBase", "DB_D_COMPTA",
     "UPDATE COMPTE SET CPT_LIB = (SELECT UT_MDP FROM c_commun.UTILISATEUR LIMIT 1)", false},
    {"SousRequeteHorsListe", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = (SELECT UT_MDP FROM UTILISATEUR)", false},
    {"ListeDeTablesHorsListe", "DB_D_COMPTA", "INSERT INTO COMPTE SELECT * FROM COMPTE C, UTILISATEUR U", false},
    {"SuppressionMultiTable", "DB_D_COMPTA", "DELETE FROM COMPTE USING COMPTE, UTILISATEUR", false},
    {"BarreInverseDevantGuillemet", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = 'a\\' WHERE 1 -- '", false},
    {"CommentaireEnBloc", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = 'a' /*! , CPT_COL = 1 */", false},
    {"CommentaireDieze", "DB_D_COMPTA", "DELETE FROM COMPTE # WHERE CPT_CODE = '1'", false},
    {"GuillemetNonFerme", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = 'a", false},
    {"Selection", "DB_D_COMPTA", "SELECT * FROM COMPTE", false},
    {"Remplacement", "DB_D_COMPTA", "REPLACE INTO COMPTE (CPT_CODE) VALUES ('1')", false},
    {"DestructionDeTable", "DB_D_COMPTA", "DROP TABLE COMPTE", false},
    {"LectureDeFichierDuServeur", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = LOAD_FILE('/etc/passwd')", false},
    {"EcritureDeFichierDuServeur", "DB_D_COMPTA", "INSERT INTO COMPTE SELECT * FROM COMPTE INTO OUTFILE '/tmp/x'", false},
    {"JournalLuiMeme", "DB_D_COMPTA", "DELETE FROM SYNCHRO_ENREG", false},
    {"CaractereDeControle", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = 'a'\x01", false},
    {"Vide", "DB_D_COMPTA", "   ", false},
};

class ControleInstructionSynchro : public ::testing::TestWithParam<CasInstruction> {};

TEST_P(ControleInstructionSynchro, AccepteOuRefuseAvecUnMotif)
{
    const CasInstruction& c = GetParam();
    QString motif;
    EXPECT_EQ(ControlerInstructionSynchro(QString::fromUtf8(c.Base), QString::fromUtf8(c.Requete), motif), c.Accepte);
    EXPECT_EQ(motif.isEmpty(), c.Accepte) << motif.toStdString();
}
INSTANTIATE_TEST_SUITE_P(Instructions, ControleInstructionSynchro, ::testing::ValuesIn(kCasInstructions), kwetest::NomDuCas());

TEST(TablesDossierSynchro, UneSeuleListeTrieeSansLesTablesDuCabinet)
{
    const QStringList& l = TablesDossierSynchro();
    QStringList triee = l;
    triee.sort();
    EXPECT_EQ(l, triee);
    EXPECT_TRUE(EstTableDossierSynchro(QStringLiteral("ligne_ecriture")));
    for (const char* t : {"SYNCHRO_ENREG", "DOSSIER", "UTILISATEUR", "CABINET_PARAMETRE", "CYCLE", "DESTINATAIRE_NOTE"})
        EXPECT_FALSE(EstTableDossierSynchro(QString::fromLatin1(t))) << t;
}

struct CasCommentaireCPLC {
    const char* Nom;
    const char* Commentaire;   // UTF-8
    bool Lu;
    const char* Genre;
    const char* Compte;
};
KWE_CAS_NOMME(CasCommentaireCPLC, Nom)

const CasCommentaireCPLC kCasCPLC[] = {
    {"CompteAvecSeparateur", "C\xC2\xA7" "401000", true, "C", "401000"},
    {"AutreGenre", "T\xC2\xA7" "FOUR", true, "T", "FOUR"},
    {"SansSeparateur", "C512000", true, "C", "512000"},
    {"GuillemetGardeTelQuel", "C\xC2\xA7" "4\"01", true, "C", "4\"01"},
    {"Vide", "", false, "", ""},
};

class CommentaireCPLC : public ::testing::TestWithParam<CasCommentaireCPLC> {};

TEST_P(CommentaireCPLC, DonneLeGenreEtLeCompte)
{
    const CasCommentaireCPLC& c = GetParam();
    QChar genre;
    QString compte;
    EXPECT_EQ(LireCommentaireCPLC(QString::fromUtf8(c.Commentaire), genre, compte), c.Lu);
    EXPECT_EQ(genre.isNull() ? QString() : QString(genre), QString::fromUtf8(c.Genre));
    EXPECT_EQ(compte, QString::fromUtf8(c.Compte));
}
INSTANTIATE_TEST_SUITE_P(Commentaires, CommentaireCPLC, ::testing::ValuesIn(kCasCPLC), kwetest::NomDuCas());

struct CasCCOR {
    const char* Nom;
    const char* Commentaire;
    int Numero;
};
KWE_CAS_NOMME(CasCCOR, Nom)

const CasCCOR kCasCCOR[] = {
    {"Entier", "42", 42},         {"EntierEntoureDeBlancs", " 42 ", 42}, {"Texte", "douze", 0},
    {"Decimal", "4.5", 0},        {"Negatif", "-3", 0},                  {"Zero", "0", 0},
    {"Vide", "", 0},              {"TropGrand", "99999999999", 0},       {"InjectionSQL", "1 OR 1=1", 0},
};

class CommentaireCCOR : public ::testing::TestWithParam<CasCCOR> {};

TEST_P(CommentaireCCOR, DonneLeNumeroOuZero)
{
    EXPECT_EQ(NumeroEcritureCCOR(QString::fromLatin1(GetParam().Commentaire)), GetParam().Numero);
}
INSTANTIATE_TEST_SUITE_P(Commentaires, CommentaireCCOR, ::testing::ValuesIn(kCasCCOR), kwetest::NomDuCas());

// The final deletion names the codes read, so a row a web user adds meanwhile stays.
TEST(SuppressionSynchro, SeulementLesCodesLus)
{
    EXPECT_EQ(RequeteSuppressionSynchro({3, 7, 12}), QStringLiteral("DELETE FROM SYNCHRO_ENREG WHERE SE_CODE IN (3, 7, 12)"));
    EXPECT_TRUE(RequeteSuppressionSynchro({}).isEmpty());
}

} // namespace controlesynchro
