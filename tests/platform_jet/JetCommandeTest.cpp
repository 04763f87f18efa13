// A prepared command run with its values in order, or with them bound one by one in their typed
// form, stores each text as a statement run with named values stores it (storage class and
// bytes), also when a run's texts are longer or shorter than the previous run's, and whatever
// characters they hold.
#include "platform/jet/JetBase.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

struct CasJetCommandeTextes {
    const char* Nom;
    QString Memo;
    QString Texte;
};
KWE_CAS_NOMME(CasJetCommandeTextes, Nom)

class JetCommandeTextes : public ::testing::TestWithParam<CasJetCommandeTextes> {
protected:
    void SetUp() override
    {
        FChemin = QDir(FDossier.path()).filePath(QStringLiteral("D_TEXTES.MDB"));
        TJetBase::Creer(FChemin);
        TJetBase::Ouvrir(FChemin)->Executer(
            QStringLiteral("CREATE TABLE LIGNE (LIG_ID LONG, LIG_MEMO MEMO, LIG_TEXTE TEXT(60), LIG_NUM LONG)"));
    }

    // Each row by its ID: the storage class and quoted value of every column, as the file holds them.
    std::map<int, QString> LignesStockees() const
    {
        std::map<int, QString> lignes;
        sqlite3* b = nullptr;
        EXPECT_EQ(sqlite3_open_v2(FChemin.toUtf8().constData(), &b, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(b,
                                     "SELECT LIG_ID, typeof(LIG_MEMO) || ':' || quote(LIG_MEMO) || '|' || typeof(LIG_TEXTE) "
                                     "|| ':' || quote(LIG_TEXTE) || '|' || typeof(LIG_NUM) || ':' || quote(LIG_NUM) FROM LIGNE",
                                     -1, &s, nullptr),
                  SQLITE_OK);
        while (s && sqlite3_step(s) == SQLITE_ROW)
            lignes[sqlite3_column_int(s, 0)] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        sqlite3_finalize(s);
        sqlite3_close(b);
        return lignes;
    }

    QTemporaryDir FDossier;
    QString FChemin;
};

TEST_P(JetCommandeTextes, StockeCommeLesValeursNommees)
{
    const CasJetCommandeTextes& cas = GetParam();
    // Before and after the case, runs of the same command with texts of other lengths.
    const QVariantList courts = {QVariant(QStringLiteral("é")), QVariant(QStringLiteral("z")), QVariant(qint64(7))};
    const QVariantList longs = {QVariant(QString(300, QChar(u'ü'))), QVariant(QString(60, QLatin1Char('y'))), QVariant()};
    const QVariantList valeursCas = {QVariant(cas.Memo), QVariant(cas.Texte), QVariant(qint64(-3))};
    const QString insertion = QStringLiteral("INSERT INTO LIGNE (LIG_ID, LIG_MEMO, LIG_TEXTE, LIG_NUM) VALUES (:I, :M, :T, :N)");
    {
        auto base = TJetBase::Ouvrir(FChemin);
        TJetCommande commande(base, insertion);
        // The same values bound one by one in their typed form.
        const auto lierTypes = [&commande](const QVariantList& Valeurs) {
            qsizetype place = 0;
            for (const QVariant& v : Valeurs)
                place += v.typeId() == QMetaType::QString ? v.toString().size() : 0;
            return commande.ExecuterLie(place, [&] {
                for (int i = 0; i < int(Valeurs.size()); ++i) {
                    const QVariant& v = Valeurs[i];
                    if (v.typeId() == QMetaType::QString)
                        commande.LierTexte(i + 1, v.toString());
                    else if (v.typeId() == QMetaType::LongLong)
                        commande.LierEntier(i + 1, v.toLongLong());
                    else
                        commande.LierNul(i + 1);
                }
            });
        };
        int id = 0;
        for (const QVariantList* valeurs : {&longs, &valeursCas, &courts, &valeursCas}) {
            ++id;
            EXPECT_EQ(commande.ExecuterDansLOrdre(QVariantList{QVariant(qint64(id))} + *valeurs), 1);
            EXPECT_EQ(lierTypes(QVariantList{QVariant(qint64(200 + id))} + *valeurs), 1);
            EXPECT_EQ(base->Executer(insertion, {{QStringLiteral("I"), QVariant(qint64(100 + id))},
                                                 {QStringLiteral("M"), (*valeurs)[0]},
                                                 {QStringLiteral("T"), (*valeurs)[1]},
                                                 {QStringLiteral("N"), (*valeurs)[2]}}),
                      1);
        }
    }
    const std::map<int, QString> lignes = LignesStockees();
    ASSERT_EQ(lignes.size(), 12u);
    for (int id = 1; id <= 4; ++id) {
        EXPECT_EQ(lignes.at(id), lignes.at(100 + id)) << "run " << id;
        EXPECT_EQ(lignes.at(200 + id), lignes.at(100 + id)) << "typed run " << id;
    }
    // The case's texts come back as they were given.
    auto base = TJetBase::Ouvrir(FChemin);
    const TJetResultat lu = base->Lire(QStringLiteral("SELECT LIG_MEMO, LIG_TEXTE FROM LIGNE WHERE LIG_ID = 4"));
    ASSERT_EQ(lu.Lignes.size(), 1u);
    EXPECT_EQ(lu.Lignes[0][0].toString(), cas.Memo);
    EXPECT_EQ(lu.Lignes[0][1].toString(), cas.Texte);
}

const CasJetCommandeTextes casJetCommandeTextes[] = {
    {"Ascii", QStringLiteral("Mouvement 12"), QStringLiteral("C12")},
    {"Accents", QStringLiteral("Modifié à l'écart"), QStringLiteral("àéîõü")},
    {"HorsPlanDeBase", QStringLiteral("😀 et €"), QStringLiteral("a😀b")},
    {"AsciiPuisAccentEnFin", QStringLiteral("abcdefghijklmnopqrstuvwxyz€"), QStringLiteral("zzzzzzzzzzzzzzzzzzzzé")},
    {"Vides", QStringLiteral(""), QStringLiteral("")},
    {"Nuls", QString(), QString()},
    {"Long", QString(4000, QChar(u'ç')) + QStringLiteral("fin"), QString(60, QLatin1Char('x'))},
};
INSTANTIATE_TEST_SUITE_P(Cas, JetCommandeTextes, ::testing::ValuesIn(casJetCommandeTextes),
                         [](const auto& info) { return std::string(info.param.Nom); });

} // namespace
