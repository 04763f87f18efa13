// The bridge's JSON messages: every tag written and read back, replies refused when malformed,
// requests of every operation, the endpoint file.
#include "platform/pont/PontNET_Http.h"
#include "tests/fixtures/TestSupport.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Sends sample messages through the bridge's encoders and decoders and compares what comes out
// with what went in. Well-formed values and requests make the whole round trip. Hand-written
// replies go to the decoder alone, since the encoder could not produce the faulty ones. Two case
// tables feed the parameterised suites, and the remaining tests build their own data. The last
// test leaves JSON aside and reads the settings file that gives the service's address, token and
// delay.
struct CasValeurPontNET {
    const char* Nom;
    TValeurNET Valeur;
};
KWE_CAS_NOMME(CasValeurPontNET, Nom)

class ValeurPontNETTest : public testing::TestWithParam<CasValeurPontNET> {};

TEST_P(ValeurPontNETTest, SeRelitAvecSonEtiquette)
{
    TReponsePontNET r;
    r.Resultat = GetParam().Valeur;
    // The event repeats the value as an argument beside a reference to object 7, so argument lists
    // go through the same tags as the result.
    r.Evenements.push_back({7, 0, {GetParam().Valeur, TValeurNET::Reference(7)}});
    TReponsePontNET lu;
    QString erreur;
    // A failed decode ends the test here, because the comparisons below would only describe a
    // half-filled reply.
    ASSERT_TRUE(DecoderReponsePontNET(EncoderReponsePontNET(r), lu, erreur)) << erreur.toStdString();
    EXPECT_EQ(lu.Resultat, GetParam().Valeur);
    // QString's == holds a null and an empty string equal, so nullness is compared on its own.
    // Without this line "chaine_vide" and "chaine_nulle" could be confused unnoticed.
    EXPECT_EQ(lu.Resultat.Texte.isNull(), GetParam().Valeur.Texte.isNull());
    // The size is asserted first because the next line indexes the first event.
    ASSERT_EQ(lu.Evenements.size(), 1u);
    EXPECT_EQ(lu.Evenements[0].Arguments, r.Evenements[0].Arguments);
}

// Sets the type and leaves Texte as the constructor left it, which gives a String distinct from
// the empty one built by Chaine.
TValeurNET ChaineNullePontTest()
{
    TValeurNET v;
    v.Type = TTypeValeurNET::String;
    return v;
}

// The values sit where a JSON trip loses information. The largest Int64, 9223372036854775807,
// would round to 9223372036854775808 if it passed through a double. The decimal must keep its
// trailing zeros, and the string mixes quote, backslash, newline and non-ASCII characters that
// need escaping or encoding.
INSTANTIATE_TEST_SUITE_P(
    Etiquettes, ValeurPontNETTest,
    testing::Values(CasValeurPontNET{"null", TValeurNET()},
                    CasValeurPontNET{"chaine", TValeurNET::Chaine(QStringLiteral("é\"\\\n\u20ac"))},
                    CasValeurPontNET{"chaine_vide", TValeurNET::Chaine(QLatin1String(""))},
                    CasValeurPontNET{"chaine_nulle", ChaineNullePontTest()},
                    CasValeurPontNET{"booleen", TValeurNET::Booleen_(true)},
                    CasValeurPontNET{"entier_min", TValeurNET::Entier32(std::numeric_limits<qint32>::min())},
                    CasValeurPontNET{"int64_max", TValeurNET::Entier64(std::numeric_limits<qint64>::max())},
                    CasValeurPontNET{"int64_min", TValeurNET::Entier64(std::numeric_limits<qint64>::min())},
                    CasValeurPontNET{"double", TValeurNET::Double(-0.1)},
                    CasValeurPontNET{"decimal", TValeurNET::Decimal(QStringLiteral("-12.3400"))},
                    CasValeurPontNET{"code_produit", TValeurNET::CodeProduit(12)},
                    CasValeurPontNET{"objet", TValeurNET::Reference(42)},
                    CasValeurPontNET{"tableau_chaines", TValeurNET::Reference(43, TTypeValeurNET::StringArray)},
                    CasValeurPontNET{"tableau_int64", TValeurNET::Reference(44, TTypeValeurNET::Int64Array)}),
    kwetest::NomDuCas());

struct CasReponseRefuseePontNET {
    const char* Nom;
    const char* Texte;
};
KWE_CAS_NOMME(CasReponseRefuseePontNET, Nom)

class ReponseRefuseePontNETTest : public testing::TestWithParam<CasReponseRefuseePontNET> {};

TEST_P(ReponseRefuseePontNETTest, NEstPasLue)
{
    TReponsePontNET r;
    QString erreur;
    // The reply object is never read afterwards: on refusal only the return value and the error
    // text matter.
    EXPECT_FALSE(DecoderReponsePontNET(QByteArray(GetParam().Texte), r, erreur));
    // A refusal has to come with a reason, as this text is what the caller can report.
    EXPECT_FALSE(erreur.isEmpty());
}

// The bounds are tight: 2147483648 is one more than a 32-bit Integer holds, and references must be
// above zero, so 0 and -3 both fail. An Int64 has to travel as text, so the bare number 12 is
// refused although it would fit. In the last row the argument 3 lacks its tag object.
INSTANTIATE_TEST_SUITE_P(
    Reponses, ReponseRefuseePontNETTest,
    testing::Values(
        CasReponseRefuseePontNET{"pas_du_json", "ok"},
        CasReponseRefuseePontNET{"tableau", "[true]"},
        CasReponseRefuseePontNET{"sans_ok", R"({"resultat":{"t":"Null"}})"},
        CasReponseRefuseePontNET{"sans_resultat", R"({"ok":true})"},
        CasReponseRefuseePontNET{"etiquette_inconnue", R"({"ok":true,"resultat":{"t":"Currency","v":1}})"},
        CasReponseRefuseePontNET{"entier_hors_bornes", R"({"ok":true,"resultat":{"t":"Integer","v":2147483648}})"},
        CasReponseRefuseePontNET{"entier_fractionnaire", R"({"ok":true,"resultat":{"t":"Integer","v":1.5}})"},
        CasReponseRefuseePontNET{"int64_en_nombre", R"({"ok":true,"resultat":{"t":"Int64","v":12}})"},
        CasReponseRefuseePontNET{"int64_illisible", R"({"ok":true,"resultat":{"t":"Int64","v":"12a"}})"},
        CasReponseRefuseePontNET{"decimal_illisible", R"({"ok":true,"resultat":{"t":"Decimal","v":"douze"}})"},
        CasReponseRefuseePontNET{"booleen_en_texte", R"({"ok":true,"resultat":{"t":"Boolean","v":"true"}})"},
        CasReponseRefuseePontNET{"objet_zero", R"({"ok":true,"resultat":{"t":"Objet","v":0}})"},
        CasReponseRefuseePontNET{"objet_negatif", R"({"ok":true,"resultat":{"t":"StringArray","v":-3}})"},
        CasReponseRefuseePontNET{"erreur_inconnue", R"({"ok":false,"erreur":"Autre","message":"x"})"},
        CasReponseRefuseePontNET{"erreur_sans_message", R"({"ok":false,"erreur":"Distante"})"},
        CasReponseRefuseePontNET{"evenements_objet", R"({"ok":true,"resultat":{"t":"Null"},"evenements":{}})"},
        CasReponseRefuseePontNET{"evenement_sans_objet", R"({"ok":true,"resultat":{"t":"Null"},"evenements":[{"index":0}]})"},
        CasReponseRefuseePontNET{"argument_mal_forme",
                                 R"({"ok":true,"resultat":{"t":"Null"},"evenements":[{"objet":1,"index":0,"args":[3]}]})"}),
    kwetest::NomDuCas());

TEST(MessagesPontNETTest, ErreurEtEvenementsDUneReponse)
{
    TReponsePontNET r;
    QString erreur;
    // A failed reply may still carry events, and they must be read along with the error. The
    // second event has no "args" at all, which is accepted, unlike a missing "objet" in the
    // refusal table.
    ASSERT_TRUE(DecoderReponsePontNET(R"({"ok":false,"erreur":"ChaineNulle","message":"nulle","evenements":[
        {"objet":5,"index":0,"args":[]},{"objet":6,"index":1}]})",
                                      r, erreur))
        << erreur.toStdString();
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Genre, EPontNET::TGenre::ChaineNulle);
    EXPECT_EQ(r.Message, QStringLiteral("nulle"));
    ASSERT_EQ(r.Evenements.size(), 2u);
    EXPECT_EQ(r.Evenements[1].Objet, 6);
    EXPECT_EQ(r.Evenements[1].Index, 1);
}

TEST(MessagesPontNETTest, RequetesDeChaqueOperation)
{
    using O = TRequetePontNET::TOperation;
    // Each operation fills only the fields it uses and leaves the others empty or zero. The
    // comparisons at the end therefore also check that unused fields read back neutral.
    for (const O op : {O::ObjectCreate, O::MethodCall, O::GetPropValue, O::SetPropValue, O::SetEvent, O::ObjectDestroy, O::CheckVersion}) {
        TRequetePontNET q;
        q.Operation = op;
        q.Type = op == O::ObjectCreate ? QStringLiteral("KWEOxaClientCOM.ERP.KWEERP") : QString();
        // Creation and the version check address no existing object, hence 0 where the others name
        // object 9.
        q.Objet = op == O::ObjectCreate || op == O::CheckVersion ? 0 : 9;
        q.Membre = op == O::ObjectCreate || op == O::ObjectDestroy ? QString() : QStringLiteral("m");
        q.Code = op == O::ObjectCreate || op == O::MethodCall ? 421450877 : 0;
        if (op == O::ObjectCreate || op == O::MethodCall || op == O::SetPropValue)
            q.Arguments = {TValeurNET::Chaine(QStringLiteral("a"))};
        q.Index = op == O::SetEvent ? 3 : 0;
        q.Version = op == O::CheckVersion ? QStringLiteral("2.0.31") : QString();
        // Declared inside the loop, so a field left over from the previous operation cannot make a
        // comparison pass.
        TRequetePontNET lu;
        QString erreur;
        // The operation's name goes into the failure text, since the line number alone would not
        // tell which turn of the loop failed.
        ASSERT_TRUE(DecoderRequetePontNET(EncoderRequetePontNET(q), lu, erreur)) << NomOperationPontNET(op).toStdString() << erreur.toStdString();
        EXPECT_EQ(lu.Operation, q.Operation);
        EXPECT_EQ(lu.Type, q.Type);
        EXPECT_EQ(lu.Objet, q.Objet);
        EXPECT_EQ(lu.Membre, q.Membre);
        EXPECT_EQ(lu.Arguments, q.Arguments);
        EXPECT_EQ(lu.Code, q.Code);
        EXPECT_EQ(lu.Index, q.Index);
        EXPECT_EQ(lu.Version, q.Version);
    }
}

TEST(MessagesPontNETTest, FichierDuPointDAcces)
{
    QTemporaryDir dossier;
    const QString f = dossier.filePath(QStringLiteral("KWEOxaClientCOM.kwe"));
    // The bytes are deliberately uneven: a comment line, blanks around one equals sign, a key in
    // lower case, and é as the single byte E9, which is Latin-1 and not valid UTF-8. All of it
    // must be read.
    kwetest::WriteFile(f, "; service client\r\nAdresse = http://127.0.0.1:8123/\r\njeton=abc\xe9\r\nDelai=2500\r\n");
    TPointAccesOxaClient p;
    ASSERT_TRUE(LirePointAccesOxaClient(f, p));
    EXPECT_EQ(p.Adresse, QStringLiteral("http://127.0.0.1:8123/"));
    EXPECT_EQ(p.Jeton, QStringLiteral("abcé"));
    EXPECT_EQ(p.DelaiMs, 2500);
    // The same structure is read into again. It held 2500, so finding 30000 shows that a negative
    // delay is replaced by the default and that the earlier value is not kept.
    kwetest::WriteFile(f, "Delai=-4\r\nAdresse=http://h/\r\n");
    ASSERT_TRUE(LirePointAccesOxaClient(f, p));
    EXPECT_EQ(p.DelaiMs, 30000);
    // A missing file is reported by the return value, not by an exception.
    EXPECT_FALSE(LirePointAccesOxaClient(dossier.filePath(QStringLiteral("absent.kwe")), p));
}

}   // namespace
