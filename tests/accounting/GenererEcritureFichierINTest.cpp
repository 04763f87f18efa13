// The IN interchange file written by the direct entry builder, compared byte for byte with records
// laid out by hand from the file's column table (each value placed at its first column on a blank
// record), with the dossier base open and closed.
#include "BancGenererEcriture.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "accounting/ecritures/U_FichierIN.h"
#include "accounting/locale/U_ListesEcritureLocale.h"
#include "core/U_EGestion.h"
#include "platform/db/Field.h"
#include "platform/rtl/CodePage.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

QByteArray Enreg(int Largeur, std::initializer_list<std::pair<int, const char*>> Champs)
{
    QByteArray r(Largeur, ' ');
    for (const auto& [colonne, texte] : Champs)
        r.replace(colonne - 1, int(qstrlen(texte)), texte);
    return r;
}

QByteArray Lire(const QString& Chemin)
{
    QFile f(Chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Year 2024 in euros; the builder writes to ECR.IN, controls off.
class FichierINDirect : public ::testing::Test {
protected:
    FichierINDirect() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2024, 1, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2024, 12, 31);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        TBancCompta::Executer(FBanc.BaseDossier(),
                              QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2023, 12, 31)"));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
        Fichier = FBanc.Racine() + QStringLiteral("/ECR.IN");
        G = std::make_unique<TGenererEcriture>();
        G->SetFichierIN(Fichier);
        G->SetControles(false);
    }
    TErreurEcriture Ligne(const QString& Lib, Currency Deb, Currency Cre, const char* Cpt, QChar Regl, Currency Qte)
    {
        return G->AjouterLigne(7, QStringLiteral("P1"), QString(), Lib, QString(), false, 0, 0, Deb, Cre,
                               QString::fromLatin1(Cpt), 0, 0, 0, 0, Regl, QString(), Qte, QString(), QString(),
                               QString(), 1, 0, QString(), false, QString(), QString(), Currency(), QString(), 0,
                               QString(), -1);
    }
    // March 2024, journal AC (nature 1): a debit of 1234.5 on the general account 606 with a
    // quantity of -2.5, a credit of -12 on the client account C0001 without payment mode.
    void EcrireEcriture()
    {
        ASSERT_EQ(G->InitEcriture(2024, 3, QLatin1Char('E'), QStringLiteral("AC"), false, QString(), QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        ASSERT_EQ(Ligne(QStringLiteral("Achat"), Currency::FromDouble(1234.5), Currency(), "606", QLatin1Char('R'),
                        Currency::FromDouble(-2.5)),
                  eeOk);
        ASSERT_EQ(Ligne(QStringLiteral("Client"), Currency(), Currency(-12), "C0001", QLatin1Char(' '), Currency()),
                  eeOk);
        ASSERT_EQ(G->Valider(false), eeOk);
    }
    static QByteArray Bloc()
    {
        QByteArray b = "1\r\n";
        b += Enreg(692, {{1, "200"}, {4, "24"}, {6, "03"}, {8, "07"}, {15, "Achat"}, {47, "G606"}, {60, "0"},
                         {61, "000000123450"}, {73, "000000"}, {79, "R "}, {82, "0"}, {125, "AC"}, {129, "1"},
                         {155, "E"}, {173, "P1"}, {379, "N"}, {380, "00000000025p"}, {529, "P1"}, {601, "Achat"}})
             + "\r\n";
        b += Enreg(692, {{1, "200"}, {4, "24"}, {6, "03"}, {8, "07"}, {15, "Client"}, {47, "C0001"}, {60, "3"},
                         {61, "000000001200"}, {73, "000000"}, {79, "00"}, {82, "0"}, {95, "C0001"}, {125, "AC"},
                         {129, "1"}, {155, "E"}, {173, "P1"}, {379, "N"}, {380, "000000000000"}, {529, "P1"},
                         {601, "Client"}})
             + "\r\n";
        return b + "3\r\n";
    }
    TBancCompta FBanc;
    QString Fichier;
    std::unique_ptr<TGenererEcriture> G;
};

TEST_F(FichierINDirect, EcritureEcriteOctetPourOctet)
{
    EcrireEcriture();
    EXPECT_EQ(Lire(Fichier), Bloc());
    // Nothing reached the base.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE"));
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 0);
}

TEST_F(FichierINDirect, DeuxValidationsDonnentDeuxBlocs)
{
    EcrireEcriture();
    EcrireEcriture();
    EXPECT_EQ(Lire(Fichier), Bloc() + Bloc());
}

TEST_F(FichierINDirect, BaseFermeeNatureOEtCodePointVirguleLibelle)
{
    ASSERT_EQ(G->InitEcriture(2024, 3, QLatin1Char('E'), QStringLiteral("AC"), false, QString(), QString(),
                              TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    ASSERT_EQ(Ligne(QStringLiteral("Divers"), Currency(3), Currency(), "607000", QLatin1Char('R'), Currency()), eeOk);
    ASSERT_EQ(Ligne(QStringLiteral("Divers"), Currency(), Currency(3), "401;Supplier name", QLatin1Char('R'),
                    Currency()),
              eeOk);
    DataModuleBDDCompta()->DatabaseD_COMPTA()->SetConnected(false);
    ASSERT_EQ(G->Valider(false), eeOk);
    // The account text was upper-cased with the line, its label part with it.
    QByteArray attendu = "1\r\n";
    attendu += Enreg(692, {{1, "200"}, {4, "24"}, {6, "03"}, {8, "07"}, {15, "Divers"}, {47, "G607000"}, {60, "0"},
                           {61, "000000000300"}, {73, "000000"}, {79, "R "}, {82, "0"}, {125, "AC"}, {129, "O"},
                           {155, "E"}, {173, "P1"}, {379, "N"}, {380, "000000000000"}, {529, "P1"}, {601, "Divers"}})
               + "\r\n";
    attendu += Enreg(692, {{1, "200"}, {4, "24"}, {6, "03"}, {8, "07"}, {15, "Divers"}, {47, "G401"}, {60, "1"},
                           {61, "000000000300"}, {73, "000000"}, {79, "R "}, {82, "0"}, {95, "SUPPLIER NAME"},
                           {125, "AC"}, {129, "O"}, {155, "E"}, {173, "P1"}, {379, "N"}, {380, "000000000000"},
                           {529, "P1"}, {601, "Divers"}})
               + "\r\n";
    attendu += "3\r\n";
    EXPECT_EQ(Lire(Fichier), attendu);
    EXPECT_EQ(G->Lignes(1).CPT_CODE, QStringLiteral("401"));
}

// ---- Amounts that do not fit their 12 columns ----

// An amount or a quantity whose text is longer than its field refuses the entry with a message
// naming the entry, the line, the field and the amount: nothing of that entry is written (the
// entry validated before it stays alone in the file). One that fits is written whole.
struct TCasMontantIN {
    const char* Nom;
    int64_t Debit, Credit, Quantite;   // 1/10000
    const char* Champ;                 // the field refused; null when the entry is written
    const char* Montant;               // the amount as the refusal names it
    const char* SensEtMontant;         // columns 60 to 72 once written
    const char* QuantiteIN;            // columns 380 to 391 once written
};
KWE_CAS_NOMME(TCasMontantIN, Nom)

class MontantsFichierIN : public FichierINDirect, public ::testing::WithParamInterface<TCasMontantIN> {};

TEST_P(MontantsFichierIN, RefusAvecSonChampOuEcritEntier)
{
    const TCasMontantIN& c = GetParam();
    EcrireEcriture();
    const QByteArray avant = Lire(Fichier);
    ASSERT_EQ(G->InitEcriture(2024, 3, QLatin1Char('E'), QStringLiteral("AC"), false, QStringLiteral("R7"), QString(),
                              TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    ASSERT_EQ(Ligne(QStringLiteral("Petite"), Currency(1), Currency(), "606", QLatin1Char('R'), Currency()), eeOk);
    ASSERT_EQ(Ligne(QStringLiteral("Grande"), Currency::FromRaw(c.Debit), Currency::FromRaw(c.Credit), "607000",
                    QLatin1Char('R'), Currency::FromRaw(c.Quantite)),
              eeOk);
    if (c.Champ) {
        try {
            G->Valider(false);
            FAIL() << "the entry was written";
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Fichier IN : le montant %1 du champ %2 (ligne 2) de l'écriture (journal AC, "
                                     "03/2024, référence \"R7\") ne tient pas dans ses 12 caractères ; l'écriture "
                                     "n'est pas écrite.")
                          .arg(QLatin1String(c.Montant), QLatin1String(c.Champ)));
        }
        EXPECT_EQ(Lire(Fichier), avant);
        return;
    }
    ASSERT_EQ(G->Valider(false), eeOk);
    const QList<QByteArray> lignes = Lire(Fichier).mid(avant.size()).split('\n');
    ASSERT_EQ(lignes.size(), 5);
    const QByteArray r = lignes[2].chopped(1);
    ASSERT_EQ(r.size(), 692);
    EXPECT_EQ(r.mid(59, 13), QByteArray(c.SensEtMontant));
    EXPECT_EQ(r.mid(379, 12), QByteArray(c.QuantiteIN));
}

constexpr int64_t KMilliard = 1000000000LL * 10000;   // 1,000,000,000.00 in 1/10000

const TCasMontantIN KCasMontantsIN[] = {
    {"DebitDixMilliards", 10 * KMilliard, 0, 0, "LE_DEB_ORG", "10000000000", nullptr, nullptr},
    {"CreditDouzeMilliards", 0, 123456789012300LL, 0, "LE_CRE_ORG", "12345678901,23", nullptr, nullptr},
    {"Debit922Milliards", 9223372036854700LL, 0, 0, "LE_DEB_ORG", "922337203685,47", nullptr, nullptr},
    {"CreditNegatifDixMilliards", 0, -10 * KMilliard, 0, "LE_CRE_ORG", "-10000000000", nullptr, nullptr},
    {"QuantiteDixMilliards", 10000, 0, 10 * KMilliard, "LE_QTE", "10000000000", nullptr, nullptr},
    {"QuantiteNegativeDixMilliards", 10000, 0, -10 * KMilliard, "LE_QTE", "-10000000000", nullptr, nullptr},
    // Beyond what the conversion in hundredths counts: refused the same way.
    {"CreditHorsDuComptageEnCentiemes", 0, 9223372036854700LL * 100, 0, "LE_CRE_ORG", "92233720368547", nullptr,
     nullptr},
    // Decimals beyond the hundredths stay behind the separator: too long well below ten billion.
    {"QuantiteAuMillieme", 10000, 0, 1000000000010LL, "LE_QTE", "100000000,001", nullptr, nullptr},
    // What fits is written whole.
    {"DebitLePlusGrandQuiTient", 99999999999900LL, 0, 0, nullptr, nullptr, "0999999999999", "000000000000"},
    {"CreditNegatifQuiTient", 0, -99999999999900LL, 0, nullptr, nullptr, "3999999999999", "000000000000"},
    {"QuantiteNegativeQuiTient", 10000, 0, -99999999999900LL, nullptr, nullptr, "0000000000100",
     "99999999999y"},
    {"QuantiteAuMilliemeQuiTient", 10000, 0, 10050, nullptr, nullptr, "0000000000100", "0000000100,5"},
};
INSTANTIATE_TEST_SUITE_P(Direct, MontantsFichierIN, ::testing::ValuesIn(KCasMontantsIN), kwetest::NomDuCas());

// The writer alone, with what the builders cannot hold (the largest and smallest amounts, which
// their rounding refuses first): refused the same way, beyond what the conversion in hundredths
// counts; an analytic record's amount is refused naming its analytic line.
TEST(MontantsBlocIN, RefusNommantLeChampEtLAnalytique)
{
    TEcriture e;
    e.ECR_ANNEE = 2024;
    e.ECR_MOIS = 3;
    e.JNL_CODE = QStringLiteral("OD");
    const auto refus = [&e](const TLigneFichierIN& l) {
        try {
            TFichierIN::Bloc(e, {l});
        } catch (const EGestion& ex) {
            return ex.Message();
        }
        return QStringLiteral("(written)");
    };
    const auto message = [](const char* Montant, const char* Champ, const char* Ligne) {
        return QStringLiteral("Fichier IN : le montant %1 du champ %2 (%3) de l'écriture (journal OD, 03/2024, référence "
                              "\"\") ne tient pas dans ses 12 caractères ; l'écriture n'est pas écrite.")
            .arg(QLatin1String(Montant), QLatin1String(Champ), QLatin1String(Ligne));
    };
    TLigneFichierIN l;
    l.Ligne.LE_JOUR = 7;
    l.Ligne.CPT_CODE = QStringLiteral("607000");
    l.Ligne.LE_DEB_ORG = Currency::MaxValue();
    EXPECT_EQ(refus(l), message("922337203685477,5807", "LE_DEB_ORG", "ligne 1"));
    l.Ligne.LE_DEB_ORG = Currency::MinValue();
    EXPECT_EQ(refus(l), message("-922337203685477,5808", "LE_DEB_ORG", "ligne 1"));
    l.Ligne.LE_DEB_ORG = Currency(5);
    l.Ligne.LE_QTE = Currency::MinValue();
    EXPECT_EQ(refus(l), message("-922337203685477,5808", "LE_QTE", "ligne 1"));
    l.Ligne.LE_QTE = Currency();
    auto ana = std::make_shared<TListeAnalytiqueLocale>();
    ana->AjouterEnregCache({0, 0, QStringLiteral("A1"), QString(), QString(), Currency(5), Currency(), Currency(5),
                            Currency(), Currency(), Currency()});
    ana->AjouterEnregCache({0, 0, QStringLiteral("A2"), QString(), QString(), Currency(),
                            Currency::FromRaw(-10 * KMilliard), Currency(), Currency(), Currency(), Currency()});
    l.Ligne.ListeAnalytique = ana;
    EXPECT_EQ(refus(l), message("-10000000000", "ANA_CRE", "ligne 1, analytique 2"));
    ana->Modifier(1, {0, 0, QStringLiteral("A2"), QString(), QString(), Currency(), Currency::FromRaw(-12500), Currency(),
                      Currency(), Currency(), Currency()});
    const QList<QByteArray> lignes = TFichierIN::Bloc(e, {l}).split('\n');
    ASSERT_EQ(lignes.size(), 6);
    EXPECT_EQ(lignes[3].mid(0, 9), "200240307");
    EXPECT_EQ(lignes[3].mid(46, 26), "X" + QByteArray(12, ' ') + "3000000000125");
}

// ---- Texts fitted to the layout ----

struct TCasTexteIN {
    const char* Nom;
    const char* Libelle;     // UTF-8, as typed
    const char* Reference;
    const char* LibelleIN;   // the label as the record holds it (before its cut), UTF-8
    const char* ReferenceIN;
};
KWE_CAS_NOMME(TCasTexteIN, Nom)

class TextesFichierIN : public FichierINDirect, public ::testing::WithParamInterface<TCasTexteIN> {};

// A field of a record: the text in CP850, cut to its width and filled with blanks.
QByteArray Champ(const QString& Texte, int Largeur)
{
    return StringToOem(Texte.left(Largeur)).leftJustified(Largeur, ' ');
}

TEST_P(TextesFichierIN, UnEnregistrementDe692OctetsParLigneEtLesColonnesALeurPlace)
{
    const TCasTexteIN& c = GetParam();
    const QString libelle = QString::fromUtf8(c.Libelle), reference = QString::fromUtf8(c.Reference);
    ASSERT_EQ(G->InitEcriture(2024, 3, QLatin1Char('E'), QStringLiteral("AC"), false, reference, QString(),
                              TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    ASSERT_EQ(Ligne(libelle, Currency(3), Currency(), "607000", QLatin1Char('R'), Currency()), eeOk);
    ASSERT_EQ(Ligne(libelle, Currency(), Currency(3), "F0001", QLatin1Char('R'), Currency()), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    const QByteArray fichier = Lire(Fichier);
    const QList<QByteArray> lignes = fichier.split('\n');
    // "1", two records, "3", each line ended by CR LF, and nothing after the last one.
    ASSERT_EQ(lignes.size(), 5) << fichier.toStdString();
    EXPECT_EQ(lignes[0], "1\r");
    EXPECT_EQ(lignes[3], "3\r");
    EXPECT_EQ(lignes[4], "");
    const QString libelleIN = QString::fromUtf8(c.LibelleIN), referenceIN = QString::fromUtf8(c.ReferenceIN);
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(lignes[i].endsWith('\r'));
        const QByteArray r = lignes[i].chopped(1);
        ASSERT_EQ(r.size(), 692) << i;
        EXPECT_EQ(r.mid(0, 3), "200");
        EXPECT_EQ(r.mid(14, 32), Champ(libelleIN, 32)) << i;
        EXPECT_EQ(r.mid(46, 13), i == 1 ? QByteArray("G607000      ") : QByteArray("F0001        ")) << i;
        EXPECT_EQ(r.mid(59, 13), i == 1 ? QByteArray("0000000000300") : QByteArray("1000000000300")) << i;
        EXPECT_EQ(r.mid(124, 5), "AC  1");
        EXPECT_EQ(r.mid(259, 16), Champ(referenceIN, 16)) << i;
        EXPECT_EQ(r.mid(304, 32), Champ(referenceIN, 32)) << i;
        EXPECT_EQ(r.mid(378, 1), "N");
        EXPECT_EQ(r.mid(600, 50), Champ(libelleIN, 50)) << i;
        EXPECT_EQ(r.mid(650, 42), QByteArray(42, ' ')) << i;
    }
}

const TCasTexteIN KCasTextesIN[] = {
    {"Emoji", "Café ☕ fin 😀!", "R1", "Café ? fin ?!", "R1"},
    {"AccentsHorsCP850", "Œuvre ő ł € fin", "ŒR1", "?uvre ? ? ? fin", "?R1"},
    {"AccentsCP850", "Élève à Noël ç ñ ß", "RÉF", "Élève à Noël ç ñ ß", "RÉF"},
    {"RetoursALaLigne", "Ligne1\r\nLigne2\nfin", "R\r\n1", "Ligne1  Ligne2 fin", "R  1"},
    {"Tabulations", "A\tB", "R\t1", "AB", "R 1"},
    {"AutresCaracteresDeControle", "A\x01" "B\x7f" "C", "R\x1b" "1", "A B C", "R 1"},
    {"Libelle300Caracteres",
     "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789",
     "R1",
     "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789",
     "R1"},
    {"EmojisEnLimiteDeLargeur", "0123456789012345678901234567890😀😀", "R1", "0123456789012345678901234567890??", "R1"},
};
INSTANTIATE_TEST_SUITE_P(Direct, TextesFichierIN, ::testing::ValuesIn(KCasTextesIN), kwetest::NomDuCas());

// The fitting alone: one character per column once in CP850.
TEST(AjusterTexteIN, UnCaractereParColonne)
{
    for (const char* texte : {"😀", "a😀b", "\r\n\t", "€Œ", "é"}) {
        const QString t = QString::fromUtf8(texte);
        const QString ajuste = TFichierIN::AjusterTexte(t);
        EXPECT_EQ(StringToOem(ajuste).size(), ajuste.size()) << texte;
        EXPECT_EQ(ajuste.size(), t.toUcs4().size()) << texte;
    }
    // A lone surrogate is one character the code page cannot hold.
    EXPECT_EQ(TFichierIN::AjusterTexte(QString(QChar(0xD83D))), QStringLiteral("?"));
}

}  // namespace
