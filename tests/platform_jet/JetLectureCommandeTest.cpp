// A prepared command read one row at a time gives the columns and the rows, value by value and
// in the same storage class, that the same command gives read whole, whatever values it is run
// with; a reading left before its last row leaves the command ready for its next run.
#include "platform/jet/JetBase.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace jetlecturecommande {

struct CasJetLectureCommande {
    const char* Nom;
    QVariantList Valeurs;   // the command's parameters, in order
    int NbLignes;           // rows the command gives with them
};
KWE_CAS_NOMME(CasJetLectureCommande, Nom)

class JetLectureCommande : public ::testing::TestWithParam<CasJetLectureCommande> {
protected:
    void SetUp() override
    {
        const QString chemin = QDir(FDossier.path()).filePath(QStringLiteral("D_LECTURE.MDB"));
        TJetBase::Creer(chemin);
        FBase = TJetBase::Ouvrir(chemin);
        FBase->Executer(QStringLiteral("CREATE TABLE LIGNE (LIG_ID LONG, LIG_CODE TEXT(20), LIG_MEMO MEMO, LIG_MONT DOUBLE, "
                                       "LIG_PRIX CURRENCY, LIG_DATE DATETIME, LIG_OK YESNO, LIG_IMAGE LONGBINARY)"));
        FBase->ExecuterSQLite(QStringLiteral(
            "INSERT INTO LIGNE VALUES (1, 'un', 'mémo é', 1.5, 12345, 0.0, -1, x'00FF10');"
            "INSERT INTO LIGNE VALUES (2, 'deux  ', NULL, -0.25, NULL, 2958465.99999, 0, NULL);"
            "INSERT INTO LIGNE VALUES (3, 'trois ü', '', NULL, 922337203685477, -657434.5, 0, x'');"
            "INSERT INTO LIGNE VALUES (4, NULL, 'quatre', 1e300, -1, NULL, -1, x'41');"));
        FCommande = std::make_unique<TJetCommande>(
            FBase, QStringLiteral("SELECT LIG_ID, LIG_CODE, LIG_MEMO, LIG_MONT, LIG_PRIX, LIG_DATE, LIG_OK, LIG_IMAGE, "
                                  "LIG_ID * 2 AS DOUBLE_ID FROM LIGNE WHERE LIG_ID = :A OR LIG_CODE = :B OR LIG_ID = :C "
                                  "ORDER BY LIG_ID"));
    }

    // The rows of a reading of the command one row at a time, as a whole read keeps them. The
    // columns are asked for from the first on one row and from the last on the next, each by its
    // storage class before or after its value: a value is the same whenever it is asked for.
    std::vector<QVariantList> LireParLigne(const QVariantList& Valeurs, TJetResultat& Entete)
    {
        TJetLecture lecture(*FCommande, Valeurs);
        Entete = lecture.Entete();
        std::vector<QVariantList> lignes;
        for (bool inverse = false; lecture.Suivante(); inverse = !inverse) {
            const int n = lecture.NbColonnes();
            QVariantList ligne(n);
            for (int i = 0; i < n; ++i) {
                const int c = inverse ? n - 1 - i : i;
                const TJetLecture::TGenre avant = inverse ? lecture.Genre(c) : TJetLecture::jgNul;
                ligne[c] = lecture.Valeur(c);
                // The storage class told matches the value.
                const TJetLecture::TGenre g = lecture.Genre(c);
                if (inverse)
                    EXPECT_EQ(avant, g) << "colonne " << c;
                EXPECT_EQ(g == TJetLecture::jgNul, ligne[c].isNull()) << "colonne " << c;
                if (g == TJetLecture::jgEntier)
                    EXPECT_EQ(lecture.Entier(c), ligne[c].toLongLong());
                if (g == TJetLecture::jgReel)
                    EXPECT_EQ(lecture.Reel(c), ligne[c].toDouble());
                if (g == TJetLecture::jgTexte) {
                    EXPECT_EQ(lecture.Texte(c), ligne[c].toString());
                    EXPECT_EQ(QString::fromUtf8(lecture.TexteUtf8(c)), ligne[c].toString());
                }
                if (g == TJetLecture::jgOctets)
                    EXPECT_EQ(lecture.Octets(c), ligne[c].toByteArray());
            }
            lignes.push_back(ligne);
        }
        return lignes;
    }

    void ComparerAuResultat(const TJetResultat& Attendu, const TJetResultat& Entete, const std::vector<QVariantList>& Lignes)
    {
        EXPECT_EQ(Entete.Colonnes, Attendu.Colonnes);
        EXPECT_EQ(Entete.TypesDeclares, Attendu.TypesDeclares);
        ASSERT_EQ(Entete.Descriptions.size(), Attendu.Descriptions.size());
        for (size_t c = 0; c < Entete.Descriptions.size(); ++c) {
            EXPECT_EQ(Entete.Descriptions[c].Nom, Attendu.Descriptions[c].Nom);
            EXPECT_EQ(Entete.Descriptions[c].Requis, Attendu.Descriptions[c].Requis);
            EXPECT_EQ(Entete.Descriptions[c].Taille, Attendu.Descriptions[c].Taille);
            EXPECT_EQ(Entete.Descriptions[c].Compteur, Attendu.Descriptions[c].Compteur);
            // An expression's type is told by the whole read only, from its first value.
            if (!Attendu.TypesDeclares.value(qsizetype(c)).isEmpty())
                EXPECT_EQ(Entete.Descriptions[c].Type, Attendu.Descriptions[c].Type) << "colonne " << c;
        }
        ASSERT_EQ(Lignes.size(), Attendu.Lignes.size());
        for (size_t l = 0; l < Lignes.size(); ++l)
            for (qsizetype c = 0; c < Lignes[l].size(); ++c) {
                EXPECT_EQ(Lignes[l][c].typeId(), Attendu.Lignes[l].at(c).typeId()) << "ligne " << l << ", colonne " << c;
                EXPECT_EQ(Lignes[l][c], Attendu.Lignes[l].at(c)) << "ligne " << l << ", colonne " << c;
            }
    }

    QTemporaryDir FDossier;
    std::shared_ptr<TJetBase> FBase;
    std::unique_ptr<TJetCommande> FCommande;
};

TEST_P(JetLectureCommande, DonneLesLignesDeLaLectureComplete)
{
    const CasJetLectureCommande& cas = GetParam();
    // Runs of the same command with other values before and after the case's, and a reading
    // left after its first row.
    const QVariantList autres = {QVariant(qint64(4)), QVariant(QStringLiteral("trois ü")), QVariant(qint64(1))};
    TJetResultat entete;
    std::vector<QVariantList> lignes = LireParLigne(autres, entete);
    ComparerAuResultat(FCommande->LireDansLOrdre(autres), entete, lignes);
    {
        TJetLecture abandonnee(*FCommande, autres);
        ASSERT_TRUE(abandonnee.Suivante());
    }
    const TJetResultat attendu = FCommande->LireDansLOrdre(cas.Valeurs);
    EXPECT_EQ(int(attendu.Lignes.size()), cas.NbLignes);
    lignes = LireParLigne(cas.Valeurs, entete);
    ComparerAuResultat(attendu, entete, lignes);
    lignes = LireParLigne(autres, entete);
    ComparerAuResultat(FCommande->LireDansLOrdre(autres), entete, lignes);
    EXPECT_EQ(lignes.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, JetLectureCommande,
    ::testing::Values(
        CasJetLectureCommande{"UneLigneParEntier", {QVariant(qint64(1)), QVariant(), QVariant()}, 1},
        CasJetLectureCommande{"TexteAccentue", {QVariant(), QVariant(QStringLiteral("trois ü")), QVariant()}, 1},
        CasJetLectureCommande{"TexteAvecBlancs", {QVariant(), QVariant(QStringLiteral("deux  ")), QVariant()}, 1},
        CasJetLectureCommande{"EntierDonneEnTexte", {QVariant(QStringLiteral("4")), QVariant(), QVariant(qint64(2))}, 2},
        CasJetLectureCommande{"TroisLignes",
                              {QVariant(qint64(2)), QVariant(QStringLiteral("un")), QVariant(qint64(4))},
                              3},
        CasJetLectureCommande{"AucuneLigne", {QVariant(), QVariant(QStringLiteral("absent")), QVariant(qint64(99))}, 0}),
    [](const ::testing::TestParamInfo<CasJetLectureCommande>& i) { return std::string(i.param.Nom); });

}   // namespace jetlecturecommande
