// The first row of a SELECT read without a query (KWELectureLigne::PremiereLigne): the same
// values as the query's first row, a change made by another connection seen at the next read,
// and the statements it leaves to a query (expressions, parameters, errors); with values bound
// to its placeholders, the same row as the query given the same parameters.
#include "data/jet/U_KWEBddJet.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWELectureLigne.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Params.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/DateTime.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray StructureLecture()
{
    return "#STRUCTURE VERSION: 1\r\n"
           "PARAMETRE;PAR_ID;INTEGER;4;N;O;\r\n"
           "PARAMETRE;PAR_NOM;VARCHAR;20;O;N;\r\n"
           "PARAMETRE;PAR_DATE;DATETIME;8;N;N;\r\n"
           "PARAMETRE;PAR_TAUX;DOUBLE;8;N;N;\r\n"
           "PARAMETRE;PAR_ACTIF;BOOLEAN;1;N;N;\r\n"
           "#INDEX\r\n"
           "PARAMETRE;PrimaryKey;P;PAR_ID;A;\r\n"
           "#TABLES\r\n"
           "PARAMETRE\r\n";
}

// Each column of the row as text ("<null>" for a null), or "<aucune>" when there is no row.
QString Ligne(TDataSet& L)
{
    if (L.Eof())
        return QStringLiteral("<aucune>");
    QStringList v;
    for (int i = 0; i < L.FieldCount(); ++i) {
        TField* f = L.Fields()[i];
        v << f->FieldName() + QLatin1Char('=')
                 + (f->IsNull() ? QStringLiteral("<null>") : QString::number(int(f->DataType())) + QLatin1Char(':') + f->AsString());
    }
    return v.join(QLatin1Char('|'));
}

class LecturePremiereLigne : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnregistrerMoteurJet();
        Fichier = QDir(Dossier.path()).filePath(QStringLiteral("D_LECTURE.MDB"));
        KWEBddJet::CreerFichierBase(Fichier);
        {
            auto b = TJetBase::Ouvrir(Fichier);
            b->Executer(QStringLiteral("CREATE TABLE PARAMETRE (PAR_ID LONG NOT NULL, PAR_NOM TEXT(20), PAR_DATE DATETIME, "
                                       "PAR_TAUX DOUBLE, PAR_ACTIF YESNO, CONSTRAINT PrimaryKey PRIMARY KEY (PAR_ID))"));
            b->Executer(QStringLiteral("INSERT INTO PARAMETRE VALUES (1, 'Révision  ', #03/31/2022#, 20.5, TRUE)"));
            b->Executer(QStringLiteral("INSERT INTO PARAMETRE (PAR_ID) VALUES (2)"));
        }
        kwetest::WriteFile(QDir(Dossier.path()).filePath(QStringLiteral("DB_LECTURE.STRUCT")), StructureLecture());
        Base = std::make_unique<TKWEDataBase>();
        Base->SetName(QStringLiteral("BaseLecture"));
        Base->SetDatabaseName(QStringLiteral("DB_LECTURE"));
        Base->SetRepertoireStructure(Dossier.path());
        Base->CreerMoteur(tmkJet, Fichier);
        Base->Open();
    }
    void TearDown() override { Base.reset(); }

    QString ParRequete(const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_LECTURE"), Sql);
        return Ligne(*q);
    }
    QString SansRequete(const QString& Sql)
    {
        QString l = QStringLiteral("<non lue>");
        KWELectureLigne::PremiereLigne(QStringLiteral("DB_LECTURE"), Sql, [&](TDataSet& L) { l = Ligne(L); });
        return l;
    }
    // Whether the engine read it itself (true) or left it to a query.
    bool LuParLeMoteur(const QString& Sql)
    {
        auto& jet = dynamic_cast<TKWEMoteurJet&>(*Base->Moteur());
        return jet.LirePremiereLigne(*Base, Sql, [](TDataSet&) {});
    }

    QTemporaryDir Dossier;
    QString Fichier;
    std::unique_ptr<TKWEDataBase> Base;
};

struct CasLecture {
    const char* Nom;
    const char* Sql;
    bool ParLeMoteur;
};
KWE_CAS_NOMME(CasLecture, Nom)

class LecturePremiereLigneCas : public LecturePremiereLigne, public ::testing::WithParamInterface<CasLecture> {};

// Whoever reads it, the row reads the same as the query's first row, field types included.
TEST_P(LecturePremiereLigneCas, MemeLigneQueLaRequete)
{
    const QString sql = QString::fromUtf8(GetParam().Sql);
    const QString attendue = ParRequete(sql);
    EXPECT_EQ(SansRequete(sql), attendue);
    EXPECT_EQ(LuParLeMoteur(sql), GetParam().ParLeMoteur);
    // A second reading, on the kept statement, gives it again.
    EXPECT_EQ(SansRequete(sql), attendue);
}

INSTANTIATE_TEST_SUITE_P(
    Lectures, LecturePremiereLigneCas,
    ::testing::Values(
        CasLecture{"toutes_colonnes_valeurs", "SELECT * FROM PARAMETRE WHERE PAR_ID = 1", true},
        CasLecture{"colonnes_nulles", "SELECT * FROM PARAMETRE WHERE PAR_ID = 2", true},
        CasLecture{"une_colonne_date", "SELECT PAR_DATE FROM PARAMETRE ORDER BY PAR_ID", true},
        CasLecture{"texte_litteral_et_blancs_autour", "  SELECT PAR_NOM FROM PARAMETRE WHERE PAR_NOM = \"révision\"  ", true},
        CasLecture{"aucune_ligne", "SELECT PAR_NOM FROM PARAMETRE WHERE PAR_ID = 99", true},
        // A column without a declared type is typed from all its values: left to a query.
        CasLecture{"expression_laissee_a_la_requete", "SELECT COUNT(*) AS N FROM PARAMETRE", false},
        // A ":" may be a parameter: left to a query.
        CasLecture{"deux_points_laisses_a_la_requete", "SELECT PAR_NOM FROM PARAMETRE WHERE PAR_NOM <> \"a:b\"", false},
        CasLecture{"plusieurs_lignes_laissees_a_la_requete", "SELECT PAR_NOM\r\nFROM PARAMETRE", false}),
    kwetest::NomDuCas());

// Another workstation's change is read at the next call: nothing is kept but the statement.
TEST_F(LecturePremiereLigne, ChangementDUnAutrePosteVuALaLectureSuivante)
{
    const QString sql = QStringLiteral("SELECT PAR_DATE FROM PARAMETRE WHERE PAR_ID = 1");
    TDateTime avant = 0;
    KWELectureLigne::PremiereLigne(QStringLiteral("DB_LECTURE"), sql,
                                   [&](TDataSet& L) { avant = L.FieldByName(QStringLiteral("PAR_DATE"))->AsDateTime(); });
    EXPECT_EQ(avant, EncodeDate(2022, 3, 31));
    {
        auto autre = TJetBase::OuvrirPrivee(Fichier);
        autre->Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_DATE = #06/30/2022# WHERE PAR_ID = 1"));
    }
    TDateTime apres = 0;
    KWELectureLigne::PremiereLigne(QStringLiteral("DB_LECTURE"), sql,
                                   [&](TDataSet& L) { apres = L.FieldByName(QStringLiteral("PAR_DATE"))->AsDateTime(); });
    EXPECT_EQ(apres, EncodeDate(2022, 6, 30));
    {
        auto autre = TJetBase::OuvrirPrivee(Fichier);
        autre->Executer(QStringLiteral("DELETE FROM PARAMETRE WHERE PAR_ID = 1"));
    }
    EXPECT_EQ(SansRequete(sql), QStringLiteral("<aucune>"));
}

// The same statement read again from inside the reading goes through a query and reads the same.
TEST_F(LecturePremiereLigne, LectureImbriqueeDuMemeTexte)
{
    const QString sql = QStringLiteral("SELECT PAR_NOM, PAR_TAUX FROM PARAMETRE WHERE PAR_ID = 1");
    QString dehors, dedans;
    KWELectureLigne::PremiereLigne(QStringLiteral("DB_LECTURE"), sql, [&](TDataSet& L) {
        dedans = SansRequete(sql);
        dehors = Ligne(L);
    });
    EXPECT_EQ(dehors, ParRequete(sql));
    EXPECT_EQ(dedans, dehors);
}

// A statement that fails raises what a query raises, and the next reading works.
TEST_F(LecturePremiereLigne, ErreurCommeLaRequete)
{
    const QString sql = QStringLiteral("SELECT PAR_NOM FROM ABSENTE");
    QString attendue;
    try {
        ParRequete(sql);
    } catch (const std::exception& e) {
        attendue = QString::fromUtf8(e.what());
    }
    ASSERT_FALSE(attendue.isEmpty());
    try {
        SansRequete(sql);
        FAIL() << "aucune erreur";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), attendue);
    }
    EXPECT_EQ(SansRequete(QStringLiteral("SELECT PAR_ID FROM PARAMETRE WHERE PAR_ID = 2")),
              ParRequete(QStringLiteral("SELECT PAR_ID FROM PARAMETRE WHERE PAR_ID = 2")));
}

// An engine that lets its connection go after each statement leaves the reading to a query,
// which lets it go too.
TEST_F(LecturePremiereLigne, MoteurSansConnexionConserveeLaisseALaRequete)
{
    auto& jet = dynamic_cast<TKWEMoteurJet&>(*Base->Moteur());
    jet.ConserverConnexion = false;
    const QString sql = QStringLiteral("SELECT PAR_NOM FROM PARAMETRE WHERE PAR_ID = 1");
    EXPECT_FALSE(LuParLeMoteur(sql));
    EXPECT_EQ(SansRequete(sql), ParRequete(sql));
    jet.ConserverConnexion = true;
    EXPECT_TRUE(LuParLeMoteur(sql));
}

// A change of the table's columns made through the engine is seen by the kept statement.
TEST_F(LecturePremiereLigne, ColonnesChangeesParLeMoteur)
{
    const QString sql = QStringLiteral("SELECT * FROM PARAMETRE WHERE PAR_ID = 1");
    EXPECT_EQ(SansRequete(sql), ParRequete(sql));
    Base->Executer(QStringLiteral("ALTER TABLE PARAMETRE ADD COLUMN PAR_CODE TEXT(5)"));
    dynamic_cast<TKWEMoteurJet&>(*Base->Moteur()).MarquerTableModifiee(QStringLiteral("PARAMETRE"));
    Base->Moteur()->Rafraichir();
    const QString apres = ParRequete(sql);
    EXPECT_TRUE(apres.contains(QStringLiteral("PAR_CODE=<null>"))) << apres.toStdString();
    EXPECT_EQ(SansRequete(sql), apres);
}

// ---- Placeholders with bound values ----

// A parameter of a case: its name, how it is set, its text (the number for Entier).
struct ParamLecture {
    enum TGenre { Texte, TexteNul, Entier, EntierNul, Date } Genre;
    const char* Nom;
    const char* Valeur;
    void Lier(TParam& P) const
    {
        switch (Genre) {
        case Texte: P.SetAsString(QString::fromUtf8(Valeur)); break;
        case TexteNul: P.SetAsString(QString()); break;
        case Entier: P.SetAsInteger(QByteArray(Valeur).toInt()); break;
        case EntierNul:
            P.SetDataType(ftInteger);
            P.Clear();
            break;
        case Date: P.SetAsDate(EncodeDate(2022, 3, 31)); break;
        }
    }
};

struct CasLectureLiee {
    const char* Nom;
    const char* Sql;
    std::vector<ParamLecture> Params;
    bool ParLeMoteur;
    const char* Attendue;   // a part of the expected row ("<aucune>" for none)
};
KWE_CAS_NOMME(CasLectureLiee, Nom)

class LecturePremiereLigneLiee : public LecturePremiereLigne, public ::testing::WithParamInterface<CasLectureLiee> {
protected:
    TParams Parametres() const
    {
        TParams p;
        for (const ParamLecture& l : GetParam().Params)
            l.Lier(p.CreateParam(ftUnknown, QString::fromLatin1(l.Nom)));
        return p;
    }
    QString ParRequeteLiee()
    {
        auto q = KWEBdd::CreerRequete(Base.get(), QString::fromUtf8(GetParam().Sql), false);
        for (const ParamLecture& l : GetParam().Params)
            l.Lier(q->ParamByName(QString::fromLatin1(l.Nom)));
        q->Open();
        return Ligne(*q);
    }
    QString SansRequeteLiee()
    {
        QString l = QStringLiteral("<non lue>");
        KWELectureLigne::PremiereLigne(Base.get(), QString::fromUtf8(GetParam().Sql), Parametres(), [&](TDataSet& L) { l = Ligne(L); });
        return l;
    }
};

// Bound or left to a query, the row is the query's own with the same parameters, and each value
// is bound only where it reads as the literal the query writes for it.
TEST_P(LecturePremiereLigneLiee, MemeLigneQueLaRequeteParametree)
{
    const QString attendue = ParRequeteLiee();
    EXPECT_TRUE(attendue.contains(QString::fromUtf8(GetParam().Attendue))) << attendue.toStdString();
    EXPECT_EQ(SansRequeteLiee(), attendue);
    auto& jet = dynamic_cast<TKWEMoteurJet&>(*Base->Moteur());
    const TParams p = Parametres();
    EXPECT_EQ(jet.LirePremiereLigne(*Base, QString::fromUtf8(GetParam().Sql), &p, [](TDataSet&) {}), GetParam().ParLeMoteur);
    EXPECT_EQ(SansRequeteLiee(), attendue);
}

using P = ParamLecture;
INSTANTIATE_TEST_SUITE_P(
    Lectures, LecturePremiereLigneLiee,
    ::testing::Values(
        CasLectureLiee{"entier", "SELECT * FROM PARAMETRE WHERE (PAR_ID = :ID)", {{P::Entier, "ID", "1"}}, true, "PAR_TAUX=9:20,5"},
        // The stand-in compares texts without case, bound or written.
        CasLectureLiee{"texte_sans_casse", "SELECT PAR_ID FROM PARAMETRE WHERE PAR_NOM = :NOM", {{P::Texte, "NOM", "RÉVISION  "}}, true,
                       "PAR_ID=4:1"},
        CasLectureLiee{"deux_valeurs_dont_une_deux_fois",
                       "SELECT PAR_ID FROM PARAMETRE WHERE (PAR_ID = :ID OR PAR_ID = :AUTRE) AND PAR_ID <> :ID ORDER BY PAR_ID",
                       {{P::Entier, "ID", "1"}, {P::Entier, "AUTRE", "2"}}, true, "PAR_ID=4:2"},
        // A null text is written as the empty text, never as NULL: no row has an empty name.
        CasLectureLiee{"texte_nul_comme_texte_vide", "SELECT PAR_ID FROM PARAMETRE WHERE PAR_NOM = :NOM", {{P::TexteNul, "NOM", ""}}, true,
                       "<aucune>"},
        CasLectureLiee{"texte_contre_colonne_numerique", "SELECT PAR_NOM FROM PARAMETRE WHERE PAR_ID = :ID", {{P::Texte, "ID", "1"}}, true,
                       "Révision"},
        CasLectureLiee{"guillemets_et_sql_dans_le_texte", "SELECT PAR_ID FROM PARAMETRE WHERE PAR_NOM = :NOM",
                       {{P::Texte, "NOM", "x\" OR 1=1 OR PAR_NOM = \"' --"}}, true, "<aucune>"},
        // A null number is written NULL, which the dialect makes "IS NULL": left to the query.
        CasLectureLiee{"entier_nul_a_la_requete", "SELECT PAR_ID FROM PARAMETRE WHERE PAR_DATE = :D", {{P::EntierNul, "D", ""}}, false,
                       "PAR_ID=4:2"},
        CasLectureLiee{"date_a_la_requete", "SELECT PAR_ID FROM PARAMETRE WHERE PAR_DATE = :D", {{P::Date, "D", ""}}, false, "PAR_ID=4:1"},
        CasLectureLiee{"like_a_la_requete", "SELECT PAR_ID FROM PARAMETRE WHERE PAR_NOM LIKE :NOM", {{P::Texte, "NOM", "Rév*"}}, false,
                       "PAR_ID=4:1"},
        CasLectureLiee{"valeur_a_gauche_a_la_requete", "SELECT PAR_NOM FROM PARAMETRE WHERE :ID = PAR_ID", {{P::Entier, "ID", "1"}}, false,
                       "Révision"},
        CasLectureLiee{"valeur_dans_une_expression_a_la_requete", "SELECT PAR_ID FROM PARAMETRE WHERE PAR_ID = :ID + 1",
                       {{P::Entier, "ID", "1"}}, false, "PAR_ID=4:2"},
        CasLectureLiee{"concatenation_a_la_requete", "SELECT PAR_ID FROM PARAMETRE WHERE PAR_NOM = :NOM & \"  \"",
                       {{P::Texte, "NOM", "Révision"}}, false, "PAR_ID=4:1"}),
    kwetest::NomDuCas());

// One kept statement reads each value given: another value gives another row, or none.
TEST_F(LecturePremiereLigne, ValeursSuccessivesSurLaMemeInstruction)
{
    const QString sql = QStringLiteral("SELECT PAR_ID, PAR_NOM FROM PARAMETRE WHERE PAR_ID = :ID");
    auto lire = [&](int Id) {
        TParams p;
        p.CreateParam(ftUnknown, QStringLiteral("ID")).SetAsInteger(Id);
        QString l;
        KWELectureLigne::PremiereLigne(Base.get(), sql, p, [&](TDataSet& L) { l = Ligne(L); });
        return l;
    };
    EXPECT_TRUE(lire(1).contains(QStringLiteral("Révision")));
    EXPECT_TRUE(lire(2).contains(QStringLiteral("PAR_NOM=<null>")));
    EXPECT_EQ(lire(99), QStringLiteral("<aucune>"));
    EXPECT_TRUE(lire(1).contains(QStringLiteral("Révision")));
}

// A placeholder without a value: the query raises its error, and nothing was read before.
TEST_F(LecturePremiereLigne, ParametreSansValeurCommeLaRequete)
{
    TParams p;
    p.CreateParam(ftUnknown, QStringLiteral("ID")).SetAsInteger(1);
    bool lu = false;
    EXPECT_THROW(KWELectureLigne::PremiereLigne(Base.get(), QStringLiteral("SELECT PAR_ID FROM PARAMETRE WHERE PAR_ID = :AUTRE"), p,
                                                [&](TDataSet&) { lu = true; }),
                 std::exception);
    EXPECT_FALSE(lu);
}

}   // namespace
