// The work file's data safety: a file saved in UTF-8 with its byte-order mark is read as UTF-8
// and written back in Windows-1252; a character that Windows-1252 cannot hold stops the write
// with the employee and the column; a folder where no file may be created gets the file written
// in place; a failed write says its real cause and leaves the file as it was.
#include "tests/varentry/OutilsVarentry.h"
#include "tests/fixtures/TestSupport.h"

#include "core/U_KWEJournalEcriture.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Currency.h"
#include "varentry/U_FichierTravail.h"
#include "varentry/U_VerrouFichierTravail.h"

#include <QFile>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString Entete = QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);120_0(Libellé);");

class SureteFichierTest : public vetest::TFichierTravailTest {
protected:
    // The macro report keeps messages without their double quotes.
    static QString Rapporte(QString message) { return message.remove(u'"'); }
};

TEST_F(SureteFichierTest, Utf8AvecMarqueLuEnUtf8EtReecritEnWindows1252)
{
    const QString texte = Entete + QStringLiteral("\r\n#000001;Dupré;Zoë;0;#01;1,5;Prime d'été;\r\n");
    kwetest::WriteFile(Chemin("v.csv"), QByteArray("\xEF\xBB\xBF") + texte.toUtf8());
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("v.csv")));
    EXPECT_EQ(FTable.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Dupré"));
    EXPECT_EQ(FTable.FieldByName("SAL_PRE")->AsString(), QStringLiteral("Zoë"));
    EXPECT_EQ(FTable.FieldByName("120_0")->AsString(), QStringLiteral("Prime d'été"));
    EXPECT_EQ(FTable.FieldByName("100_1")->AsCurrency(), Currency::FromRaw(15000));
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("v.csv")));
    const QByteArray ecrit = kwetest::ReadFile(Chemin("v.csv"));
    EXPECT_FALSE(ecrit.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(ecrit, StringToAnsi(QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);120_0(Libellé);\r\n"
                                                 "#000001;Dupré;Zoë;30/12/1899;#01;1,5;Prime d'été;\r\n")));
    // Without the mark the same bytes are UTF-8 too (see CodageFichierTest).
    kwetest::WriteFile(Chemin("w.csv"), texte.toUtf8());
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("w.csv")));
    EXPECT_EQ(FTable.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Dupré"));
}

// The encoding of a work file, as spreadsheets and the firm write them: read with its accents,
// written back in Windows-1252 byte for byte; a UTF-16 file is refused with its encoding named.
struct CasCodage {
    const char* nom;
    QByteArray octets;
    QString nom1;          // last name of the first row read; empty when the file is refused
    bool modeEtab;
    QByteArray ecrit;      // the file written back
    QString message;       // the message of a refused file
};

void PrintTo(const CasCodage& c, std::ostream* os) { *os << c.nom; }

class CodageFichierTest : public SureteFichierTest, public ::testing::WithParamInterface<CasCodage> {};

TEST_P(CodageFichierTest, LuAvecSesAccentsReecritEnWindows1252)
{
    const CasCodage& c = GetParam();
    kwetest::WriteFile(Chemin("v.csv"), c.octets);
    if (c.nom1.isEmpty()) {
        EXPECT_FALSE(FTravail.ChargerFichierTravail(Chemin("v.csv")));
        EXPECT_EQ(vetest::DernierMessage(), Rapporte(c.message));
        return;
    }
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("v.csv")));
    EXPECT_EQ(FTravail.ModeEtab, c.modeEtab);
    FTable.First();
    EXPECT_EQ(FTable.FieldByName("SAL_NOM")->AsString(), c.nom1);
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("v.csv")));
    EXPECT_EQ(kwetest::ReadFile(Chemin("v.csv")), c.ecrit);
}

const QString TexteCodage = Entete + QStringLiteral("\r\n#000001;Dupré;Zoë;0;#01;1,5;Prime d'été;\r\n");
const QByteArray EcritCodage = StringToAnsi(QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);"
                                                           "120_0(Libellé);\r\n#000001;Dupré;Zoë;30/12/1899;#01;1,5;Prime d'été;\r\n"));
const QString TexteCodageEtab = QStringLiteral("Code établissement;Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);\r\n"
                                               "#E1;#000002;Lefèvre;François;15/09/2021;#01;2100;\r\n");

INSTANTIATE_TEST_SUITE_P(
    Cas, CodageFichierTest,
    ::testing::Values(
        CasCodage{"Windows1252", StringToAnsi(TexteCodage), QStringLiteral("Dupré"), false, EcritCodage, QString()},
        CasCodage{"Utf8AvecMarque", QByteArray("\xEF\xBB\xBF") + TexteCodage.toUtf8(), QStringLiteral("Dupré"), false,
                  EcritCodage, QString()},
        CasCodage{"Utf8SansMarque", TexteCodage.toUtf8(), QStringLiteral("Dupré"), false, EcritCodage, QString()},
        CasCodage{"Utf8SansMarqueEtablissement", TexteCodageEtab.toUtf8(), QStringLiteral("Lefèvre"), true,
                  StringToAnsi(QStringLiteral("Code établissement;Code salarié;Nom;Prénom;Date ent.;Plan de paie;"
                                              "100_1(Base);\r\n#E1;#000002;Lefèvre;François;15/09/2021;#01;2100;\r\n")),
                  QString()},
        // Windows-1252 whose accents happen to follow one another ("é" then "©" read as UTF-8
        // would not be valid here): still Windows-1252.
        CasCodage{"Windows1252AccentsVoisins",
                  StringToAnsi(Entete + QStringLiteral("\r\n#000003;Noël;Zoé;0;#01;2;Été à Saint-Étienne;\r\n")),
                  QStringLiteral("Noël"), false,
                  StringToAnsi(Entete + QStringLiteral("\r\n#000003;Noël;Zoé;30/12/1899;#01;2;Été à Saint-Étienne;\r\n")),
                  QString()},
        CasCodage{"Utf16", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(TexteCodage.utf16()), TexteCodage.size() * 2),
                  QString(), false, QByteArray(), TFichierTravail::MessageCodageInconnu(QStringLiteral("UTF-16 (Unicode)"))},
        CasCodage{"Utf16SansMarque", QByteArray(reinterpret_cast<const char*>(TexteCodage.utf16()), TexteCodage.size() * 2),
                  QString(), false, QByteArray(), TFichierTravail::MessageCodageInconnu(QStringLiteral("UTF-16 (Unicode)"))},
        // No text at all: a NUL byte alone (not another user's interrupted save, whose mark is
        // longer), the start of a save's mark alone, a file of zeros.
        CasCodage{"OctetNulSeul", QByteArray(1, '\0'), QString(), false, QByteArray(), TFichierTravail::MessagePasUnTexte()},
        CasCodage{"DebutDeMarqueSeul", QByteArray("\0KWE-ECR", 8), QString(), false, QByteArray(), TFichierTravail::MessagePasUnTexte()},
        CasCodage{"Zeros", QByteArray(4096, '\0'), QString(), false, QByteArray(), TFichierTravail::MessagePasUnTexte()}),
    [](const auto& info) { return std::string(info.param.nom); });

// A file whose header has no accent, so that its only bytes beyond ASCII are those of a label:
// Windows-1252 whose accented letter is followed by two symbols (the line break code "£¤", a
// no-break space and a closing quote) is well-formed UTF-8 and still read as Windows-1252, its
// label and line break kept and written back byte for byte; UTF-8 without a mark is still UTF-8
// when one of its characters is one Windows-1252 has or has no three-byte form.
struct CasLibelleSeul {
    const char* Nom;
    QByteArray Libelle;     // the bytes of the footer label in the file
    QString Lu;             // as the table holds it
    QByteArray Ecrit;       // as it is written back
};
KWE_CAS_NOMME(CasLibelleSeul, Nom)

class LibelleSeulTest : public SureteFichierTest, public ::testing::WithParamInterface<CasLibelleSeul> {};

TEST_P(LibelleSeulTest, LuDansLeBonCodageEtReecrit)
{
    const CasLibelleSeul& c = GetParam();
    const QByteArray debut("Code salarie;Nom;Prenom;Date ent.;Plan de paie;100_1(Base);0_0T(Pied);\r\n#000001;Martin;Paul;0;#01;1,5;");
    kwetest::WriteFile(Chemin("v.csv"), debut + c.Libelle + ";\r\n");
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("v.csv"))) << vetest::DernierMessage().toStdString();
    FTable.First();
    EXPECT_EQ(FTable.FieldByName("0_0T")->AsString(), c.Lu);
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("v.csv"))) << vetest::DernierMessage().toStdString();
    EXPECT_EQ(kwetest::ReadFile(Chemin("v.csv")),
              StringToAnsi(QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);0_0T(Pied);\r\n"
                                          "#000001;Martin;Paul;30/12/1899;#01;1,5;"))
                  + c.Ecrit + ";\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LibelleSeulTest,
    ::testing::Values(
        CasLibelleSeul{"Windows1252CongeEtSautDeLigne", QByteArray("Bon cong\xE9\xA3\xA4Merci"), QStringLiteral("Bon congé\r\nMerci"),
                       QByteArray("Bon cong\xE9\xA3\xA4Merci")},
        CasLibelleSeul{"Windows1252DeuxSautsApresAccents", QByteArray("Pay\xE9\xA3\xA4" "Cong\xE9\xA3\xA4" "Fin"),
                       QStringLiteral("Payé\r\nCongé\r\nFin"), QByteArray("Pay\xE9\xA3\xA4" "Cong\xE9\xA3\xA4" "Fin")},
        CasLibelleSeul{"Windows1252EspaceInsecableEtGuillemet", QByteArray("Prime \xE9\xA0\xBB"), QStringLiteral("Prime é\u00A0»"),
                       QByteArray("Prime \xE9\xA0\xBB")},
        CasLibelleSeul{"Utf8ApostropheSeule", QByteArray("Merci d\xE2\x80\x99" "avance"), QStringLiteral("Merci d’avance"),
                       QByteArray("Merci d\x92" "avance")},
        CasLibelleSeul{"Utf8AccentEtSautDeLigne", QByteArray("Bon cong\xC3\xA9\xC2\xA3\xC2\xA4Merci"), QStringLiteral("Bon congé\r\nMerci"),
                       QByteArray("Bon cong\xE9\xA3\xA4Merci")}),
    kwetest::NomDuCas());

// The encoding of a file is decided by all its bytes beyond ASCII: UTF-8 whose stray bytes (a word
// typed in Windows-1252, a byte FF, a last character cut short) are their Windows-1252 characters
// when its sequences that Windows-1252 text does not make are at least as many; Windows-1252 when
// a sequence is one Windows-1252 text makes ("é£¤"), or when the stray bytes are more.
struct CasToutLeFichier {
    const char* Nom;
    QByteArray Octets;
    TCodageFichierTravail Codage;
    QString Texte;
};
KWE_CAS_NOMME(CasToutLeFichier, Nom)

class ToutLeFichierDecideTest : public ::testing::TestWithParam<CasToutLeFichier> {};

TEST_P(ToutLeFichierDecideTest, CodageEtTexte)
{
    const CasToutLeFichier& c = GetParam();
    const TCodageFichierTravail codage = CodageFichierTravail(c.Octets);
    EXPECT_EQ(int(codage), int(c.Codage));
    EXPECT_EQ(TexteFichierTravail(c.Octets, codage), c.Texte);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ToutLeFichierDecideTest,
    ::testing::Values(
        CasToutLeFichier{"Utf8MotTapeEnWindows1252", QByteArray("H\xC3\xA9l\xC3\xA8ne;Gar\xE7on;"), TCodageFichierTravail::Utf8,
                         QStringLiteral("Hélène;Garçon;")},
        CasToutLeFichier{"Utf8OctetFF", QByteArray("H\xC3\xA9l\xC3\xA8ne;\xFF;"), TCodageFichierTravail::Utf8, QStringLiteral("Hélène;ÿ;")},
        CasToutLeFichier{"Utf8DerniereSequenceCoupee", QByteArray("H\xC3\xA9l\xC3\xA8ne;o\xC3"), TCodageFichierTravail::Utf8,
                         QStringLiteral("Hélène;oÃ")},
        CasToutLeFichier{"Utf8CoupeeEnTroisOctets", QByteArray("Caf\xC3\xA9 \xE2\x82"), TCodageFichierTravail::Utf8, QStringLiteral("Café â‚")},
        // One sequence of UTF-8 for one stray byte: UTF-8 still.
        CasToutLeFichier{"Utf8UnContreUn", QByteArray("Pr\xC3\xA9nom;\xFF"), TCodageFichierTravail::Utf8, QStringLiteral("Prénom;ÿ")},
        // A narrow no-break space (French typography) is no sequence Windows-1252 text makes.
        CasToutLeFichier{"Utf8EspaceFineInsecable", QByteArray("Bravo\xE2\x80\xAF! Pay\xC3\xA9"), TCodageFichierTravail::Utf8,
                         QStringLiteral("Bravo\u202F! Payé")},
        CasToutLeFichier{"Utf8AvecMarqueOctetEgare", QByteArray("\xEF\xBB\xBFGar\xE7on \xC3\xA0"), TCodageFichierTravail::Utf8AvecMarque,
                         QStringLiteral("Garçon à")},
        // Windows-1252 holding a line break after an accented letter beside what reads as UTF-8.
        CasToutLeFichier{"Windows1252CongeBesideMojibake", QByteArray("Prime \xC3\xA9t\xC3\xA9;Bon cong\xE9\xA3\xA4Merci;"),
                         TCodageFichierTravail::Windows1252, QStringLiteral("Prime Ã©tÃ©;Bon congé£¤Merci;")},
        // Windows-1252 whose stray bytes outnumber what reads as UTF-8.
        CasToutLeFichier{"Windows1252UnMotUtf8", QByteArray("H\xE9l\xE8ne Lef\xE8vre;D\xC3\xA9"), TCodageFichierTravail::Windows1252,
                         QStringLiteral("Hélène Lefèvre;DÃ©")},
        CasToutLeFichier{"Ascii", QByteArray("Code;Nom;"), TCodageFichierTravail::Windows1252, QStringLiteral("Code;Nom;")}),
    kwetest::NomDuCas());

// The start of a file that a write in place left under its mark, put back for its writer's
// opening when no journal completes the write: from the fixed titles when the mark covers no
// more, in either mode; from what follows them otherwise, the first title then cut.
TEST_F(SureteFichierTest, DebutSousLaMarqueRetabli)
{
    const QByteArray normal = StringToAnsi(Entete + QStringLiteral("\r\n#000001;Dupré;Zoë;0;#01;1,5;Prime;\r\n"));
    const QByteArray etab = StringToAnsi(QStringLiteral("Code établissement;") + Entete + QStringLiteral("\r\n#E1;#000001;Dupré;Zoë;0;#01;1,5;x;\r\n"));
    auto marquer = [](const QByteArray& Contenu, const QString& Auteur) {
        const QByteArray marque = KWEJournalEcriture::Marque(Auteur);
        return marque + Contenu.sliced(marque.size());
    };
    for (const QByteArray& contenu : {normal, etab}) {
        const TFichierTravail::TDebutRetabli r = TFichierTravail::RetablirDebutMarque(marquer(contenu, TFichierTravail::AuteurMarque()), QString());
        EXPECT_TRUE(r.Complet);
        EXPECT_EQ(r.Octets, contenu);
    }
    // The longest name a mark holds: in establishment mode the fixed titles still cover it.
    const QString long_ = QString(64, u'n');
    const TFichierTravail::TDebutRetabli e = TFichierTravail::RetablirDebutMarque(marquer(etab, long_.first(40)), QString());
    EXPECT_TRUE(e.Complet);
    EXPECT_EQ(e.Octets, etab);
    // 88 bytes of mark (an older program's, naming its writer in full) over a header of 91: the
    // fixed titles put back, the rest lost ("100_1(Salaire de base);120_0(Libellé prim").
    const QString suite = QStringLiteral("\r\n#000001;Dupré;Zoë;0;#01;1,5;Prime;\r\n");
    const QByteArray long2 = StringToAnsi(
        QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Salaire de base);120_0(Libellé prime);") + suite);
    const TFichierTravail::TDebutRetabli r = TFichierTravail::RetablirDebutMarque(marquer(long2, long_), QString());
    EXPECT_FALSE(r.Complet);
    EXPECT_EQ(r.PremierTitre, QStringLiteral("e)"));
    EXPECT_EQ(r.Octets, StringToAnsi(QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;e);") + suite));
    // Not a marked file: as it is.
    const TFichierTravail::TDebutRetabli n = TFichierTravail::RetablirDebutMarque(normal, QString());
    EXPECT_TRUE(n.Complet);
    EXPECT_EQ(n.Octets, normal);
}

// The name a write's mark gives its writer is short enough for the fixed titles to cover the mark.
TEST_F(SureteFichierTest, AuteurDeLaMarqueTientSousLesTitresFixes)
{
    const QString auteur = TFichierTravail::AuteurMarque();
    EXPECT_FALSE(auteur.isEmpty());
    EXPECT_LE(KWEJournalEcriture::Marque(auteur).size(), StringToAnsi(QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;")).size());
    EXPECT_TRUE(TVerrouFichierTravail::IdentiteLocale().startsWith(auteur.section(u' ', 0, 0)));
}

// A character outside Windows-1252 in a label (read from a UTF-8 file, or typed), which the user
// can correct in the window, stops the write: the message names the employee and the column,
// and the file keeps its content.
struct CasCaractere {
    const char* nom;
    QString ligne;
    QString caractere, salarie, colonne;
};

void PrintTo(const CasCaractere& c, std::ostream* os) { *os << c.nom; }

class CaractereInconnuTest : public SureteFichierTest, public ::testing::WithParamInterface<CasCaractere> {};

TEST_P(CaractereInconnuTest, EcritureRefuseeFichierIntact)
{
    const CasCaractere& c = GetParam();
    const QByteArray avant = QByteArray("\xEF\xBB\xBF") + (Entete + "\r\n#000007;Martin;Paul;0;#01;1;;\r\n" + c.ligne + "\r\n").toUtf8();
    kwetest::WriteFile(Chemin("v.csv"), avant);
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("v.csv")));
    EXPECT_FALSE(FTravail.EnregistrerFichierTravail(Chemin("v.csv")));
    EXPECT_EQ(vetest::DernierMessage(), Rapporte(TFichierTravail::MessageCaractereInconnu(c.caractere, c.salarie, c.colonne)));
    EXPECT_EQ(kwetest::ReadFile(Chemin("v.csv")), avant);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, CaractereInconnuTest,
    ::testing::Values(
        CasCaractere{"EmojiDansUnLibelle", QStringLiteral("#000013;Petit;Luc;0;#01;2;Bravo \U0001F600;"),
                     QStringLiteral("\U0001F600"), QStringLiteral("000013 Petit Luc"), QStringLiteral("Libellé")},
        CasCaractere{"LettreBarreeDansUnLibelle", QStringLiteral("#000015;Nowak;Ewa;0;#01;2;Prime Łódź;"),
                     QStringLiteral("Ł"), QStringLiteral("000015 Nowak Ewa"), QStringLiteral("Libellé")}),
    [](const auto& info) { return std::string(info.param.nom); });

// What the window gives no way to correct (the header, an employee's identity, a text that
// stands for an amount) does not stop the write: a character outside Windows-1252 is written
// as its letter without accent or stroke, else as "?", and the rest of the file as it is.
struct CasApproche {
    const char* nom;
    QString entete, ligne;
    QByteArray enteteEcrit, ligneEcrite;
};

void PrintTo(const CasApproche& c, std::ostream* os) { *os << c.nom; }

class CaractereApprocheTest : public SureteFichierTest, public ::testing::WithParamInterface<CasApproche> {};

TEST_P(CaractereApprocheTest, EcritAvecLaLettreLaPlusProche)
{
    const CasApproche& c = GetParam();
    kwetest::WriteFile(Chemin("v.csv"), QByteArray("\xEF\xBB\xBF") + (c.entete + "\r\n" + c.ligne + "\r\n").toUtf8());
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("v.csv")));
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("v.csv")));
    EXPECT_EQ(kwetest::ReadFile(Chemin("v.csv")), c.enteteEcrit + "\r\n" + c.ligneEcrite + "\r\n");
}

const QByteArray EnteteAnsi = StringToAnsi(Entete);

INSTANTIATE_TEST_SUITE_P(
    Cas, CaractereApprocheTest,
    ::testing::Values(
        CasApproche{"NomPolonais", Entete, QStringLiteral("#000012;Łukasz;Anna;0;#01;2;Prime d'été;"), EnteteAnsi,
                    StringToAnsi(QStringLiteral("#000012;Lukasz;Anna;30/12/1899;#01;2;Prime d'été;"))},
        CasApproche{"PrenomHongroisEtCodeTcheque", Entete, QStringLiteral("#Š0012;Kovács;Dezső;0;#01;;;"), EnteteAnsi,
                    StringToAnsi(QStringLiteral("#Š0012;Kovács;Dezso;30/12/1899;#01;;;"))},
        CasApproche{"TexteGDansUnMontant", Entete, QStringLiteral("#000014;Roux;Eva;0;#01;$G$Forfait ≈ 3 \U0001F600;;"),
                    EnteteAnsi, QByteArray("#000014;Roux;Eva;30/12/1899;#01;$G$Forfait ? 3 ?;;")},
        CasApproche{"TitreDeColonne",
                    QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Prime Łódź);"),
                    QStringLiteral("#000016;Petit;Luc;0;#01;5;"),
                    StringToAnsi(QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Prime Lódz);")),
                    QByteArray("#000016;Petit;Luc;30/12/1899;#01;5;")}),
    [](const auto& info) { return std::string(info.param.nom); });

// Codes and names longer than their usual sizes (6 for the codes, 30 for the names, 4 for the
// pay plan) come back whole: nothing read is cut on writing.
TEST_F(SureteFichierTest, CodesEtNomsLongsReecritsEntiers)
{
    const QStringList lignes{
        QStringLiteral("Code établissement;Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);"),
        QStringLiteral("#ETAB-0001;#12345678;Nom-Tres-Long-De-Plus-De-Trente-Caracteres;Jean-Christophe-Alexandre-Maximilien;"
                       "01/02/2020;#PLAN-A;5;"),
        QStringLiteral("#E2;#000002;Court;Li;0;#01;;")};
    vetest::EcrireAnsi(Chemin("v.csv"), lignes);
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("v.csv")));
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("v.csv")));
    EXPECT_EQ(kwetest::ReadFile(Chemin("v.csv")),
              StringToAnsi(lignes[0] + "\r\n" + lignes[1] + "\r\n#E2;#000002;Court;Li;30/12/1899;#01;;\r\n"));
}

// Runs its scope without the rights of the super-user (the tests may run as root, for whom a
// folder's rights change nothing): the effective user becomes "nobody".
class SansDroitsAdministrateur {
public:
    SansDroitsAdministrateur() { FChange = ::geteuid() == 0 && ::seteuid(65534) == 0; }
    ~SansDroitsAdministrateur()
    {
        if (FChange && ::seteuid(0) != 0)
            std::abort();
    }

private:
    bool FChange = false;
};

class DossierProtegeTest : public SureteFichierTest {
protected:
    void SetUp() override
    {
        SureteFichierTest::SetUp();
        // A folder where nobody may create a file, holding a work file.
        QFile::setPermissions(FDossier.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                   | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        ASSERT_TRUE(QDir(FDossier.path()).mkdir("protege"));
        // The user's data folder, where the journal of a write in place goes: nobody's own when
        // the tests run as root.
        ASSERT_TRUE(QDir(FDossier.path()).mkdir("donnees"));
        if (::geteuid() == 0)
            ASSERT_EQ(::chown(QFile::encodeName(Chemin("donnees")).constData(), 65534, 65534), 0);
        FAncienXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(Chemin("donnees")));
        vetest::EcrireAnsi(Chemin("protege/v.csv"), {Entete, "#1;N;P;0;#01;1;;"});
        ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("protege/v.csv")));
        FTable.First();
        FTable.Edit();
        FTable.FieldByName("100_1")->SetAsCurrency(Currency(42));
        FTable.Post();
    }
    void TearDown() override
    {
        QFile::setPermissions(Chemin("protege"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        KWEJournalEcriture::DefinirPointArret(nullptr);
        if (FAncienXdg.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FAncienXdg);
    }
    void Proteger(bool fichierInscriptible)
    {
        const QFile::Permissions lecture = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        QFile::setPermissions(Chemin("protege/v.csv"),
                              fichierInscriptible ? lecture | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther : lecture);
        QFile::setPermissions(Chemin("protege"), lecture | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
    QByteArray FAncienXdg;
};

// The file size limit that a write in place meets, and its setting.
rlim_t GLimiteApresJournal = 0;
void Limiter()
{
    struct rlimit limite {};
    ::getrlimit(RLIMIT_FSIZE, &limite);
    limite.rlim_cur = GLimiteApresJournal;
    ::setrlimit(RLIMIT_FSIZE, &limite);
}

TEST_F(DossierProtegeTest, FichierInscriptibleEcritSurPlace)
{
    Proteger(true);
    {
        SansDroitsAdministrateur sans;
        ASSERT_NE(::faccessat(AT_FDCWD, QFile::encodeName(Chemin("protege")).constData(), W_OK, AT_EACCESS), 0);
        EXPECT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("protege/v.csv")));
    }
    EXPECT_EQ(kwetest::ReadFile(Chemin("protege/v.csv")), StringToAnsi(Entete + "\r\n#1;N;P;30/12/1899;#01;42;;\r\n"));
    EXPECT_EQ(QDir(Chemin("protege")).entryList(QDir::Files | QDir::Hidden), QStringList{"v.csv"});
}

TEST_F(DossierProtegeTest, EchecDitSaVraieCauseEtGardeLeFichier)
{
    Proteger(false);
    const QByteArray avant = kwetest::ReadFile(Chemin("protege/v.csv"));
    {
        SansDroitsAdministrateur sans;
        EXPECT_FALSE(FTravail.EnregistrerFichierTravail(Chemin("protege/v.csv")));
    }
    EXPECT_EQ(vetest::DernierMessage(),
              Rapporte(TFichierTravail::MessageEnregistrementImpossible(
                  QStringLiteral("Le fichier est en lecture seule, ou vous n'avez pas le droit de le modifier."))));
    EXPECT_EQ(kwetest::ReadFile(Chemin("protege/v.csv")), avant);
}

// Written in place, a write that meets a file size limit (the previous content fits, the new one
// does not): set once the journal is written, the write stops half way, the previous content is
// put back and the journal dropped; set from the start, the journal cannot be written and the
// file is never touched. Either way the message says why.
struct CasLimiteSurPlace {
    const char* Nom;
    bool ApresJournal;   // the limit set once the journal is whole, else from the start
    bool JournalImpossible;
};
KWE_CAS_NOMME(CasLimiteSurPlace, Nom)

class LimiteSurPlaceTest : public DossierProtegeTest, public ::testing::WithParamInterface<CasLimiteSurPlace> {};

TEST_P(LimiteSurPlaceTest, FichierGardeEtCauseDite)
{
    const CasLimiteSurPlace& cas = GetParam();
    Proteger(true);
    const QByteArray avant = kwetest::ReadFile(Chemin("protege/v.csv"));
    FTable.Edit();
    FTable.FieldByName("120_0")->SetAsString(QString(200, u'x'));
    FTable.Post();
    struct rlimit ancienne {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &ancienne), 0);
    const auto signalAvant = ::signal(SIGXFSZ, SIG_IGN);
    GLimiteApresJournal = rlim_t(avant.size() + 5);
    if (cas.ApresJournal)
        KWEJournalEcriture::DefinirPointArret([](const char* Etape) {
            if (std::strcmp(Etape, "journal-ecrit") == 0)
                Limiter();
        });
    else
        Limiter();
    bool ecrit = true;
    {
        SansDroitsAdministrateur sans;
        ecrit = FTravail.EnregistrerFichierTravail(Chemin("protege/v.csv"));
    }
    ::setrlimit(RLIMIT_FSIZE, &ancienne);
    ::signal(SIGXFSZ, signalAvant);
    EXPECT_FALSE(ecrit);
    const QString cause = QStringLiteral("Le fichier dépasse la taille permise.");
    EXPECT_EQ(vetest::DernierMessage(),
              Rapporte(cas.JournalImpossible ? TFichierTravail::MessageSauvegardeImpossible(cause)
                                             : TFichierTravail::MessageEnregistrementImpossible(cause)));
    EXPECT_EQ(kwetest::ReadFile(Chemin("protege/v.csv")), avant);
    EXPECT_FALSE(QFile::exists(KWEJournalEcriture::CheminJournal(Chemin("protege/v.csv"))));
}

INSTANTIATE_TEST_SUITE_P(Cas, LimiteSurPlaceTest,
                         ::testing::Values(CasLimiteSurPlace{"EcritureInterrompueRemetLAncienContenu", true, false},
                                           CasLimiteSurPlace{"JournalImpossibleNeTouchePasLeFichier", false, true}),
                         kwetest::NomDuCas());

// The UTF-8 check of a work file's bytes, without decoding them: the limits of each sequence
// length, and the same answer as the UTF-8 decoder over every sequence of two bytes, every
// three-byte sequence led by E0..EF and the four-byte sequences led by F0..F5 on their limits.
struct CasUtf8Valide {
    const char* nom;
    QByteArray octets;
    bool valide;
};
KWE_CAS_NOMME(CasUtf8Valide, nom)

class Utf8ValideTest : public ::testing::TestWithParam<CasUtf8Valide> {};

TEST_P(Utf8ValideTest, RepondCommeLeDecodeur)
{
    const CasUtf8Valide& c = GetParam();
    EXPECT_EQ(EstUtf8Valide(c.octets), c.valide);
    QStringDecoder decodeur(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString texte = decodeur.decode(c.octets);   // decoded when made a QString
    (void)texte;
    EXPECT_EQ(!decodeur.hasError(), c.valide);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, Utf8ValideTest,
    ::testing::Values(
        CasUtf8Valide{"Vide", QByteArray(), true},
        CasUtf8Valide{"Ascii", QByteArray("Code;Nom\r\n"), true},
        CasUtf8Valide{"DeuxOctets", QByteArray("Dupr\xC3\xA9"), true},
        CasUtf8Valide{"Windows1252", QByteArray("Dupr\xE9;"), false},
        CasUtf8Valide{"SuiteSeule", QByteArray("\x80"), false},
        CasUtf8Valide{"C0TropLong", QByteArray("\xC0\xAF"), false},
        CasUtf8Valide{"C1TropLong", QByteArray("\xC1\xBF"), false},
        CasUtf8Valide{"E0TropLong", QByteArray("\xE0\x9F\xBF"), false},
        CasUtf8Valide{"E0PremierValide", QByteArray("\xE0\xA0\x80"), true},
        CasUtf8Valide{"EDDernierAvantSubstituts", QByteArray("\xED\x9F\xBF"), true},
        CasUtf8Valide{"EDSubstitut", QByteArray("\xED\xA0\x80"), false},
        CasUtf8Valide{"F0TropLong", QByteArray("\xF0\x8F\xBF\xBF"), false},
        CasUtf8Valide{"F0PremierValide", QByteArray("\xF0\x90\x80\x80"), true},
        CasUtf8Valide{"F4Dernier", QByteArray("\xF4\x8F\xBF\xBF"), true},
        CasUtf8Valide{"F4AuDelaDe10FFFF", QByteArray("\xF4\x90\x80\x80"), false},
        CasUtf8Valide{"F5", QByteArray("\xF5\x80\x80\x80"), false},
        CasUtf8Valide{"NonCaractereFFFF", QByteArray("\xEF\xBF\xBF"), true},
        CasUtf8Valide{"CoupeEnFin", QByteArray("a\xE2\x82"), false},
        CasUtf8Valide{"CoupeParUnAscii", QByteArray("\xE2\x82" "a"), false},
        CasUtf8Valide{"MarqueSeule", QByteArray("\xEF\xBB\xBF"), true}),
    [](const ::testing::TestParamInfo<CasUtf8Valide>& i) { return std::string(i.param.nom); });

TEST(Utf8ValideBalayageTest, MemeReponseQueLeDecodeurSurLesSequencesCourtes)
{
    auto decodable = [](const QByteArray& o) {
        QStringDecoder decodeur(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString texte = decodeur.decode(o);   // decoded when made a QString
        (void)texte;
        return !decodeur.hasError();
    };
    int ecarts = 0;
    auto comparer = [&](const QByteArray& o) {
        // What is taken for UTF-8 is well-formed UTF-8.
        if ((EstUtf8Valide(o) != decodable(o) || (IsSurelyUtf8(o) && !decodable(o))) && ++ecarts <= 5)
            ADD_FAILURE() << "bytes " << o.toHex(' ').constData();
    };
    QByteArray o(2, 0);
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            o[0] = char(a), o[1] = char(b);
            comparer(o);
        }
    o.resize(3);
    for (int a = 0xE0; a <= 0xEF; ++a)
        for (int b = 0; b < 256; ++b)
            for (int c = 0x70; c < 0xD0; ++c) {
                o[0] = char(a), o[1] = char(b), o[2] = char(c);
                comparer(o);
            }
    o.resize(4);
    const int limites[] = {0x7F, 0x80, 0xBF, 0xC0};
    for (int a = 0xF0; a <= 0xF5; ++a)
        for (int b = 0; b < 256; ++b)
            for (int c : limites)
                for (int d : limites) {
                    o[0] = char(a), o[1] = char(b), o[2] = char(c), o[3] = char(d);
                    comparer(o);
                }
    EXPECT_EQ(ecarts, 0);
}

}   // namespace
