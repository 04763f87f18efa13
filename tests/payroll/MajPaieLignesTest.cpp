// Update lines of the payroll parameters: the "SeqRub.mjp" line, the domain codes, the rule that
// decides which lines are carried, and the conversion of the legacy fixed-width lines.
#include "payroll/maj/U_MajPaie.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Text padded with blanks (or cut) to Largeur characters.
QString Z(const QString& Texte, int Largeur) { return Texte.leftJustified(Largeur, u' ', true); }

// One table drives both directions, so a domain whose name and letter disagree fails under its own
// name. Each code is a single distinct letter: L belongs to LIB and P to PLP, which leaves B for
// LOD and O for POD.
TEST(MajPaieDomaines, CodesDansLesDeuxSens)
{
    // FIC is the one entry that does not survive the round trip. It has the code F, but F gives
    // back an empty text, which the loop handles as an exception.
    const std::vector<std::pair<const char*, char16_t>> table{{"RUB", u'R'}, {"PLP", u'P'}, {"POD", u'O'},
                                                              {"LIB", u'L'}, {"LOD", u'B'}, {"VAR", u'V'},
                                                              {"FIC", u'F'}, {"SRU", u'S'}, {"CAI", u'C'}};
    for (const auto& [nom, code] : table) {
        EXPECT_EQ(CodeDomaine(QString::fromLatin1(nom)), QChar(code)) << nom;
        // F has no way back: a file line is never made from a legacy record.
        EXPECT_EQ(DomaineDepuisCode(QString(QChar(code))), code == u'F' ? QString() : QString::fromLatin1(nom)) << nom;
    }
    // Names match exactly, case included. An unknown or empty name gives a null QChar rather than
    // an error, so a caller must be ready for it.
    EXPECT_TRUE(CodeDomaine(QStringLiteral("rub")).isNull());
    EXPECT_TRUE(CodeDomaine(QStringLiteral("XYZ")).isNull());
    EXPECT_TRUE(CodeDomaine(QString()).isNull());
    EXPECT_EQ(DomaineDepuisCode(QString()), QString());
    EXPECT_EQ(DomaineDepuisCode(QStringLiteral("X")), QString());
    // Only the first character decides: "Rxx" is read as R and gives RUB. An empty text or an
    // unknown letter gives an empty domain.
    EXPECT_EQ(DomaineDepuisCode(QStringLiteral("Rxx")), QStringLiteral("RUB"));
}

// Fields are separated by semicolons in the order domain, command, key, options, value, label,
// version. The "!" marks inside the value belong to it and are not split at this stage.
TEST(MajPaieLigne, SeptChampsDansLOrdreDuFichier)
{
    TypeMajPaie m;
    // Set beforehand to a recognisable number, because the line has no field for Code: the reader
    // must leave it alone, as checked at the end.
    m.Code = 42;
    // A second argument of 0 means that no version is forced, so the seventh field, 17, is
    // converted and kept.
    LireLigneMJP(QStringLiteral("PLP;AJOU;*;0000;1234!Salaire!!#URSSAF;Maj de mars;17"), 0, m);
    EXPECT_EQ(m.Domaine, QStringLiteral("PLP"));
    EXPECT_EQ(m.Commande, QStringLiteral("AJOU"));
    EXPECT_EQ(m.Cle, QStringLiteral("*"));
    EXPECT_EQ(m.Options, QStringLiteral("0000"));
    EXPECT_EQ(m.Valeur, QStringLiteral("1234!Salaire!!#URSSAF"));
    EXPECT_EQ(m.Lib, QStringLiteral("Maj de mars"));
    EXPECT_EQ(m.Version, 17);
    EXPECT_EQ(m.Code, 42);
}

// A non-zero second argument wins over the line's own version: 5 is stored although the line ends
// in 17. With 0 the next line's 3 is kept.
TEST(MajPaieLigne, LaVersionForceeRemplaceCelleDeLaLigne)
{
    TypeMajPaie m;
    LireLigneMJP(QStringLiteral("RUB;AJOU;100;1;note!1;Lib;17"), 5, m);
    EXPECT_EQ(m.Version, 5);
    // Fields are kept as they stand: no trimming, a double quote stays.
    LireLigneMJP(QStringLiteral(" LIB ;AMOD;100;;\" OR 1=1;Lib;3"), 0, m);
    EXPECT_EQ(m.Domaine, QStringLiteral(" LIB "));
    EXPECT_EQ(m.Valeur, QStringLiteral("\" OR 1=1"));
    EXPECT_EQ(m.Version, 3);
}

// A line cut after its key is accepted as long as a version is forced, since the absent seventh
// field then need not be converted. The same text with 0 raises EConvertError, as a later test
// shows.
TEST(MajPaieLigne, UneLigneCourteForceeDonneDesTextesVides)
{
    TypeMajPaie m;
    LireLigneMJP(QStringLiteral("LIB;ASUP;100"), 5, m);
    EXPECT_EQ(m.Domaine, QStringLiteral("LIB"));
    EXPECT_EQ(m.Commande, QStringLiteral("ASUP"));
    EXPECT_EQ(m.Cle, QStringLiteral("100"));
    EXPECT_TRUE(m.Options.isEmpty());
    EXPECT_TRUE(m.Valeur.isEmpty());
    EXPECT_TRUE(m.Lib.isEmpty());
    EXPECT_EQ(m.Version, 5);
}

// The integers of the update files: decimal, or hexadecimal after "$" or "0x"; a bare "x" is no
// prefix.
struct CasEntierMaj {
    // Becomes the test's name through KWE_CAS_NOMME and NomDuCas, so it must be unique in the
    // table and made of letters, digits or underscores.
    const char* Nom;
    const char* Texte;
    // False for a text that must be refused; Valeur is then not looked at.
    bool Lu;
    int Valeur;
};
KWE_CAS_NOMME(CasEntierMaj, Nom)

class EntierMaj : public ::testing::TestWithParam<CasEntierMaj> {};

// Runs each text through three entry points that must agree: the one that returns a bool, the one
// that raises, and the version field of a whole update line.
TEST_P(EntierMaj, DollarEtZeroXSeulement)
{
    const CasEntierMaj& cas = GetParam();
    const QString texte = QString::fromLatin1(cas.Texte);
    // A value that no case expects, so a read that reports success without writing its result is
    // caught.
    int v = -99;
    EXPECT_EQ(TryLireEntierMaj(texte, v), cas.Lu);
    TypeMajPaie m;
    if (cas.Lu) {
        EXPECT_EQ(v, cas.Valeur);
        EXPECT_EQ(LireEntierMaj(texte), cas.Valeur);
        // The text lands in the seventh field, and the 0 makes the reader convert it instead of
        // imposing a version. Negative numbers pass too: "-17" gives version -17.
        LireLigneMJP(QStringLiteral("LIB;ASUP;100;;v;l;") + texte, 0, m);
        EXPECT_EQ(m.Version, cas.Valeur);
    } else {
        // A plain try block is used instead of EXPECT_THROW because the message is checked as
        // well: it must quote the refused text unchanged, leading blank or sign included.
        try {
            LireEntierMaj(texte);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(texte));
        }
        EXPECT_THROW(LireLigneMJP(QStringLiteral("LIB;ASUP;100;;v;l;") + texte, 0, m), EConvertError);
    }
}

// $1A and 0x1A both give 1 x 16 + 10 = 26, whatever the case of the x and of the digits. The
// refused texts show that neither a sign nor a blank before a bare x makes it a prefix, and that
// "$" needs at least one digit.
INSTANTIATE_TEST_SUITE_P(Cas, EntierMaj,
                         ::testing::ValuesIn(std::vector<CasEntierMaj>{
                             {"Decimal", "17", true, 17},
                             {"DecimalSigned", "-17", true, -17},
                             {"DollarHexadecimal", "$1A", true, 26},
                             {"ZeroXHexadecimal", "0x1A", true, 26},
                             {"ZeroUpperXHexadecimal", "0X1a", true, 26},
                             {"BareX", "x7", false, 0},
                             {"BareUpperX", "X7", false, 0},
                             {"SignedBareX", "-x7", false, 0},
                             {"BlankThenBareX", " x7", false, 0},
                             {"DollarAlone", "$", false, 0},
                         }),
                         kwetest::NomDuCas());

// With no version forced, three lines must raise: one without a seventh field, one with a word in
// it, and one with a surplus eighth field, which is therefore not silently dropped.
TEST(MajPaieLigne, UneVersionQuiNEstPasUnEntierLeve)
{
    TypeMajPaie m;
    EXPECT_THROW(LireLigneMJP(QStringLiteral("LIB;ASUP;100"), 0, m), EConvertError);
    EXPECT_THROW(LireLigneMJP(QStringLiteral("LIB;ASUP;100;;v;l;douze"), 0, m), EConvertError);
    EXPECT_THROW(LireLigneMJP(QStringLiteral("LIB;ASUP;100;;v;l;3;4"), 0, m), EConvertError);
}

// One decision of the carrying rule. Refused cases also name a counter, so that the test can check
// that it stayed at 0.
struct TCasReprise {
    const char* Nom;
    const char* Domaine;
    const char* Commande;
    const char* Options;
    bool Reprise;
    // A pointer to a data member, so each row can name the counter to read on the fresh object the
    // test creates.
    int TImportationSeqRubLignes::*Compteur;   // increased when carried; null: none
};
KWE_CAS_NOMME(TCasReprise, Nom)

class RepriseLigneMJP : public ::testing::TestWithParam<TCasReprise> {};

// The domain goes through CodeDomaine first, so an unknown name such as XYZ reaches the rule as a
// null character and must be refused without touching a counter.
TEST_P(RepriseLigneMJP, SelonLeDomaineEtLaCommande)
{
    const TCasReprise& c = GetParam();
    TImportationSeqRubLignes i;
    const bool reprise = i.EstLigneReprise(CodeDomaine(QString::fromLatin1(c.Domaine)), QString::fromLatin1(c.Commande),
                                           QString::fromLatin1(c.Options), QString(), false);
    EXPECT_EQ(reprise, c.Reprise);
    // Summing the seven counters proves that no other one moved: the total is 1 for a carried line
    // that has a counter and 0 otherwise. Checking the named counter alone would miss a line
    // counted twice under different domains.
    const int total = i.NbEnregRUBOK + i.NbEnregPLPOk + i.NbEnregPODOK + i.NbEnregLIBOK + i.NbEnregLODOK +
                      i.NbEnregVAROK + i.NbEnregFicOK;
    EXPECT_EQ(total, c.Reprise && c.Compteur ? 1 : 0);
    if (c.Compteur)
        EXPECT_EQ(i.*c.Compteur, c.Reprise ? 1 : 0);
}

using I = TImportationSeqRubLignes;
// Accepted commands differ by domain: RUB and LOD refuse AMOD, POD, LIB and VAR are shown with one
// they accept, and FIC passes even with an empty command. A PLP line needs AJOU together with
// options of exactly "0000". SRU has no counter of its own, so its ASUP adds to the VAR counter,
// while a carried CAI line adds to none of the seven.
INSTANTIATE_TEST_SUITE_P(
    Cas, RepriseLigneMJP,
    ::testing::Values(TCasReprise{"rub_ajou", "RUB", "AJOU", "", true, &I::NbEnregRUBOK},
                      TCasReprise{"rub_asup", "RUB", "ASUP", "", true, &I::NbEnregRUBOK},
                      TCasReprise{"rub_amod_jamais", "RUB", "AMOD", "", false, &I::NbEnregRUBOK},
                      TCasReprise{"plp_options_vides", "PLP", "AJOU", "", false, &I::NbEnregPLPOk},
                      TCasReprise{"plp_options_blanches", "PLP", "AJOU", "   ", false, &I::NbEnregPLPOk},
                      TCasReprise{"plp_options_xyz", "PLP", "AJOU", "XYZ", false, &I::NbEnregPLPOk},
                      TCasReprise{"plp_0000", "PLP", "AJOU", "0000", true, &I::NbEnregPLPOk},
                      TCasReprise{"plp_asup", "PLP", "ASUP", "0000", false, &I::NbEnregPLPOk},
                      TCasReprise{"pod_amod", "POD", "AMOD", "", true, &I::NbEnregPODOK},
                      TCasReprise{"lib_asup", "LIB", "ASUP", "", true, &I::NbEnregLIBOK},
                      TCasReprise{"lod_ajou", "LOD", "AJOU", "", true, &I::NbEnregLODOK},
                      TCasReprise{"lod_amod_jamais", "LOD", "AMOD", "", false, &I::NbEnregLODOK},
                      TCasReprise{"var_amod", "VAR", "AMOD", "", true, &I::NbEnregVAROK},
                      TCasReprise{"var_autre", "VAR", "XXXX", "", false, &I::NbEnregVAROK},
                      TCasReprise{"sru_asup_compte_en_variable", "SRU", "ASUP", "", true, &I::NbEnregVAROK},
                      TCasReprise{"sru_ajou", "SRU", "AJOU", "", false, &I::NbEnregVAROK},
                      TCasReprise{"fic_toujours", "FIC", "", "", true, &I::NbEnregFicOK},
                      TCasReprise{"cai_amod_sans_compteur", "CAI", "AMOD", "", true, nullptr},
                      TCasReprise{"cai_autre", "CAI", "AJOUT", "", false, nullptr},
                      TCasReprise{"domaine_inconnu", "XYZ", "AJOU", "0000", false, nullptr}),
    kwetest::NomDuCas());

// ---- Legacy fixed-width lines ----

QString LignePlan(const QString& Commande, const QString& Existe)
{
    // Nine sub-fields of 4, 30, 1, 10, 7, 12, 12, 12 and 12 characters, 100 in all. The two blank
    // ones keep the later accounts at their offsets and must come out empty.
    const QString valeur = Z(QStringLiteral("1234"), 4) + Z(QStringLiteral("SALAIRE DE BASE"), 30) + QStringLiteral("N") +
                           Z(QStringLiteral("#URSSAF"), 10) + Z(QStringLiteral("100"), 7) +
                           Z(QStringLiteral("421000000000"), 12) + Z(QString(), 12) +
                           Z(QStringLiteral("641000000000"), 12) + Z(QString(), 12);
    // The whole record is 1 + 4 + 2 + 100 + 4 = 111 characters. Existe fills the last four and
    // becomes the options of the update line, so it decides whether an AJOU is carried.
    return QStringLiteral("P") + Z(Commande, 4) + QStringLiteral("01") + valeur + Z(Existe, 4);
}

QString LigneRubrique(const QString& Commande, const QString& Num, const QString& Ordre)
{
    // The "XXXX" after the label takes up space in the record but does not appear in the converted
    // line. The record stops after "0020", so the last four sub-fields of the value come out
    // empty.
    return QStringLiteral("R") + Z(Commande, 4) + Z(Num, 4) + Z(Ordre, 4) + Z(QStringLiteral("BRUT"), 30) +
           QStringLiteral("XXXX") + QStringLiteral("01") + QStringLiteral("1") + QStringLiteral("0010") +
           QStringLiteral("05") + QStringLiteral("2") + QStringLiteral("0020");
}

// The label and the version set here are not in the legacy records; they become the last two
// fields of each converted line, hence the ending ";Maj 2026;7" in the expected texts.
TImportationSeqRubLignes Convertisseur()
{
    TImportationSeqRubLignes i;
    i.SetVersionMAJ(7);
    i.SetLibelleMaj(QStringLiteral("Maj 2026"));
    return i;
}

// Fields are numbered from 0: type, command, code, value, then the existence mark for a plan line.
// An index outside the layout, on either side, or an unknown field name gives an empty text
// instead of an error.
TEST(MajPaieAncien, ChampsALargeurFixe)
{
    const QString l = LignePlan(QStringLiteral("AJOU"), QStringLiteral("0000"));
    // Stops the test at once if the helper's widths are wrong, since the offsets checked below
    // would then mean nothing.
    ASSERT_EQ(l.size(), 111);
    EXPECT_EQ(ExtraireChamp(l, 0, DispositionsMRL::LignePlan(), false), QStringLiteral("P"));
    EXPECT_EQ(ExtraireChamp(l, 2, DispositionsMRL::LignePlan(), false), QStringLiteral("01"));
    EXPECT_EQ(ExtraireChamp(l, 4, DispositionsMRL::LignePlan(), false), QStringLiteral("0000"));
    EXPECT_EQ(ExtraireChampParNom(l, QStringLiteral("SPLA-EXIST"), DispositionsMRL::LignePlan(), false), QStringLiteral("0000"));
    EXPECT_EQ(ExtraireChampParNom(l, QStringLiteral("SPLA-NULLE"), DispositionsMRL::LignePlan(), false), QString());
    EXPECT_EQ(ExtraireChamp(l, 5, DispositionsMRL::LignePlan(), false), QString());
    EXPECT_EQ(ExtraireChamp(l, -1, DispositionsMRL::LignePlan(), false), QString());
    // A short record gives shorter or empty fields.
    EXPECT_EQ(ExtraireChamp(QStringLiteral("PAJOU0"), 2, DispositionsMRL::LignePlan(), false), QStringLiteral("0"));
    EXPECT_EQ(ExtraireChamp(QStringLiteral("PAJOU"), 3, DispositionsMRL::LignePlan(), false), QString());
    // The OEM flag turns CP850 bytes read as ANSI into their characters.
    const QString oem = AnsiToString(QByteArray("LAJOU0100Prime d'\x82t\x82"));
    // Byte 0x82 is "é" in CP850 but another character in the ANSI code page, so without the flag
    // the label would come out garbled.
    EXPECT_EQ(ExtraireChamp(oem, 3, DispositionsMRL::Libelle(), true), QStringLiteral("Prime d'été"));
}

// Each record type has its own layout, chosen by the letter passed beside the record. Trailing
// blanks are removed, and each sub-field of the value is followed by "!", the last one included.
TEST(MajPaieAncien, ChaqueTypeDonneSaLigneDeMiseAJour)
{
    const TImportationSeqRubLignes i = Convertisseur();
    EXPECT_EQ(i.ConvertirLigneMRL(LignePlan(QStringLiteral("AJOU"), QStringLiteral("0000")), u'P'),
              QStringLiteral("PLP;AJOU;01;0000;1234!SALAIRE DE BASE!N!#URSSAF!100!421000000000!!641000000000!!;Maj 2026;7"));
    EXPECT_EQ(i.ConvertirLigneMRL(LigneRubrique(QStringLiteral("AJOU"), QStringLiteral("0100"), QStringLiteral("0002")), u'R'),
              QStringLiteral("RUB;AJOU;0100;0002;BRUT!01!1!0010!05!2!0020!!!!!;Maj 2026;7"));
    // The ten characters after the command are skipped. The 36 blanks are three empty accounts of
    // 12, which gives the run of "!" between 421 and G.
    EXPECT_EQ(i.ConvertirLigneMRL(QStringLiteral("OAMOD") + Z(QStringLiteral("ignore"), 10) + QStringLiteral("0100") +
                                      Z(QStringLiteral("421"), 12) + Z(QString(), 36) + QStringLiteral("GABCD") +
                                      Z(QStringLiteral("#URSSAF"), 10) + QStringLiteral("100"),
                                  u'O'),
              QStringLiteral("POD;AMOD;0100;;421!!!!G!ABCD!#URSSAF!100!;Maj 2026;7"));
    EXPECT_EQ(i.ConvertirLigneMRL(QStringLiteral("LAJOU0100") + Z(QStringLiteral("Salaire de base"), 32), u'L'),
              QStringLiteral("LIB;AJOU;0100;;Salaire de base!;Maj 2026;7"));
    // The six blanks after the command leave both key and options empty; the account label starts
    // after the 10 and 7 character fields.
    EXPECT_EQ(i.ConvertirLigneMRL(QStringLiteral("BASUP      ") + Z(QStringLiteral("#URSSAF"), 10) + Z(QStringLiteral("100"), 7) +
                                      QStringLiteral("Cotisations"),
                                  u'B'),
              QStringLiteral("LOD;ASUP;;;#URSSAF!100!Cotisations!;Maj 2026;7"));
    // The ten digits are two sub-fields, "1" and "000001000", and "ON" is two of one character
    // each. The 49 blanks between them cover nine empty sub-fields.
    EXPECT_EQ(i.ConvertirLigneMRL(QStringLiteral("VAJOU0301$0001") + QStringLiteral("1000001000") + QStringLiteral("0") +
                                      Z(QString(), 9) + Z(QString(), 40) + QStringLiteral("ON") + QStringLiteral("01") +
                                      QStringLiteral("03") + QStringLiteral("2026"),
                                  u'V'),
              QStringLiteral("VAR;AJOU;0301;;$!0001!1!000001000!0!!!!!!!!!!O!N!01!03!2026!;Maj 2026;7"));
    // An unknown type letter gives an empty line, not an error.
    EXPECT_EQ(i.ConvertirLigneMRL(QStringLiteral("XAJOU"), u'X'), QString());
}

// The number of "!" depends on the layout and not on the length of the record: a lone "P" still
// gives all nine sub-fields, empty, so whoever splits the value finds each one at its place.
TEST(MajPaieAncien, UneLigneCourteDonneDesChampsVidesEtFinitParUnPointDExclamation)
{
    const TImportationSeqRubLignes i = Convertisseur();
    EXPECT_EQ(i.ConvertirLigneMRL(QStringLiteral("LAJOU01"), u'L'), QStringLiteral("LIB;AJOU;01;;!;Maj 2026;7"));
    EXPECT_EQ(i.ConvertirLigneMRL(QStringLiteral("P"), u'P'), QStringLiteral("PLP;;;;!!!!!!!!!;Maj 2026;7"));
    // A value all blanks gives empty sub-fields.
    EXPECT_EQ(i.ConvertirLigneMRL(QStringLiteral("LAJOU0100") + Z(QString(), 32), u'L'), QStringLiteral("LIB;AJOU;0100;;!;Maj 2026;7"));
}

// Guards against building the line with chained QString::arg calls: a "%1" inside an inserted
// label would be replaced by the next argument.
TEST(MajPaieAncien, UnPourcentDansUnTexteResteTelQuel)
{
    const TImportationSeqRubLignes i = Convertisseur();
    EXPECT_EQ(i.ConvertirLigneMRL(QStringLiteral("LAJOU0100Taux %1 et %03"), u'L'),
              QStringLiteral("LIB;AJOU;0100;;Taux %1 et %03!;Maj 2026;7"));
}

// Follows one list through the count, the report and the conversion, which must agree on what is
// carried. An AJOU of order 0 is remembered as a whole rubric, and later AJOU lines of that number
// are then left out, so the order of the records matters.
TEST(MajPaieAncien, LaRubriqueLivreeEntiereNEstPasReprise)
{
    TImportationSeqRubLignes i = Convertisseur();
    const QStringList lignes{
        LigneRubrique(QStringLiteral("AJOU"), QStringLiteral("0100"), QStringLiteral("0000")),   // the rubric whole: remembered
        LigneRubrique(QStringLiteral("AJOU"), QStringLiteral("0100"), QStringLiteral("0001")),   // its line: not carried
        LigneRubrique(QStringLiteral("ASUP"), QStringLiteral("0100"), QStringLiteral("0002")),   // a removal always is
        LigneRubrique(QStringLiteral("AJOU"), QStringLiteral("0200"), QStringLiteral("0001")),   // another rubric's line
        LigneRubrique(QStringLiteral("AMOD"), QStringLiteral("0200"), QStringLiteral("0001")),   // never
        QStringLiteral("XAJOU autre type"),
        LignePlan(QStringLiteral("AJOU"), QStringLiteral("0000")),
        LignePlan(QStringLiteral("AJOU"), QString()),
        AnsiToString(QByteArray("LAJOU0100Prime d'\x82t\x82")),
    };
    i.PreexaminerMRL(lignes);
    // Five R records are seen and two carried: the ASUP of rubric 100 and the AJOU of rubric 200.
    // The AMOD and both AJOU of rubric 100 are left out.
    EXPECT_EQ(i.NbEnregRUB, 5);
    EXPECT_EQ(i.NbEnregRUBOK, 2);
    EXPECT_EQ(i.NbEnregPLP, 2);
    EXPECT_EQ(i.NbEnregPLPOk, 1);
    EXPECT_EQ(i.NbEnregLIB, 1);
    EXPECT_EQ(i.NbEnregLIBOK, 1);
    // "0100" read as an integer. The lines of rubric 200 do not replace it, as none of them has
    // order 0.
    EXPECT_EQ(i.RubCodeComplette, 100);
    const QStringList rapport = i.RapportPreexamen(QStringLiteral("MAJ.MRL"));
    // A title, seven lines by kind, two totals and a closing blank line. The size is asserted
    // first because the checks below index into the list.
    ASSERT_EQ(rapport.size(), 11);
    EXPECT_EQ(rapport[0], QStringLiteral("Détail des enregistrements contenus dans le fichier MAJ.MRL :"));
    EXPECT_EQ(rapport[1], QStringLiteral("  - Rubriques: 5 éléments dont 2 seront repris."));
    EXPECT_EQ(rapport[2], QStringLiteral("  - Plans de paie : 2 éléments dont 1 seront repris."));
    // Nine records were given, but the X one has no known type and is left out: 5 + 2 + 1 = 8.
    // Those carried are 2 + 1 + 1 = 4.
    EXPECT_EQ(rapport[8], QStringLiteral("  - TOTAL des enregistrements : 8"));
    EXPECT_EQ(rapport[9], QStringLiteral("  - TOTAL des enregistrements qui seront repris : 4"));
    EXPECT_EQ(rapport[10], QString());

    i.RubCodeComplette = 555;   // the pass starts afresh
    const QStringList sortie = i.ConvertirLignesMRL(lignes);
    // As many lines as the report announced, in the order of the input.
    ASSERT_EQ(sortie.size(), 4);
    EXPECT_TRUE(sortie[0].startsWith(QStringLiteral("RUB;ASUP;0100;0002;"))) << sortie[0].toStdString();
    EXPECT_TRUE(sortie[1].startsWith(QStringLiteral("RUB;AJOU;0200;0001;"))) << sortie[1].toStdString();
    EXPECT_TRUE(sortie[2].startsWith(QStringLiteral("PLP;AJOU;01;0000;"))) << sortie[2].toStdString();
    // The list conversion also turns CP850 text into proper characters, so the accents of the
    // label are right here.
    EXPECT_EQ(sortie[3], QStringLiteral("LIB;AJOU;0100;;Prime d'été!;Maj 2026;7"));
    // Looks for the order and the rubric label together, because ";0000;" alone also occurs in the
    // valid plan line.
    for (const QString& l : sortie)
        EXPECT_FALSE(l.contains(QStringLiteral(";0000;BRUT"))) << "an AJOU of order 0 is never written";
}

// Choosing the lines compares rubric number and order as integers, so "01A0" stops the whole pass
// with an exception instead of skipping the record.
TEST(MajPaieAncien, UnNumeroDeRubriqueQuiNEstPasUnEntierLeve)
{
    TImportationSeqRubLignes i = Convertisseur();
    EXPECT_THROW(i.ConvertirLignesMRL({LigneRubrique(QStringLiteral("AJOU"), QStringLiteral("01A0"), QStringLiteral("0001"))}),
                 EConvertError);
    // Here the number is good but the record ends before the order, which is then empty and cannot
    // be converted. Short L and P records, by contrast, convert without an error when passed to
    // ConvertirLigneMRL.
    EXPECT_THROW(i.ConvertirLignesMRL({QStringLiteral("RAJOU0100")}), EConvertError);
}

} // namespace
