// The data-aware amount edit typed into with real keys and read back through its dataset, its
// own painting when it does not have the focus, and the amount label of the band reports.
#include "forms/U_EditMonnaie_DB.h"
#include "forms/U_EditMonnaie_QR.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Builds an amount from text with a decimal comma, so the case tables can hold amounts as plain
// strings. The data-aware edit is tested through FenetreDB, which ties it to a one-record table:
// keys go in at the edit and the result is read from the field, or the unfocused edit is grabbed
// as an image and its coloured pixels counted. The report label needs neither window nor dataset
// and is checked by its text alone.
Currency C(const char* texte)
{
    return StrToCurr(QString::fromLatin1(texte));
}

// A window with the amount edit over the field MONTANT of a one-record table, and a second edit
// to move the focus to.
struct FenetreDB {
    // Declaration order matters: the field is created from Table, and on destruction w goes first,
    // deleting its two child edits while Source and Table still exist.
    TKWEMemTable Table;
    TField* Montant = Table.AddField(QStringLiteral("MONTANT"), ftCurrency);
    TDataSource Source;
    QWidget w;
    TDBEditMonnaie* edit = new TDBEditMonnaie(&w);
    QLineEdit* autre = new QLineEdit(&w);

    explicit FenetreDB(Currency valeur)
    {
        Table.Open();
        Table.Append();
        Montant->SetAsCurrency(valeur);
        // Posting leaves the table in browse state, so a later dsEdit can only come from what the
        // test does.
        Table.Post();
        Source.SetDataSet(&Table);
        edit->setObjectName(QStringLiteral("DBEditMontant"));
        edit->SetDataSource(&Source);
        edit->SetDataField(QStringLiteral("MONTANT"));
        auto* lay = new QVBoxLayout(&w);
        lay->addWidget(edit);
        lay->addWidget(autre);
        w.resize(240, 90);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        // Focus is parked on the other edit, so each test starts with the amount edit unfocused
        // and painting itself.
        autre->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    // Selecting everything makes the first key typed replace the old amount. The ASSERT ends only
    // this helper, not the test that called it.
    void Entrer()
    {
        edit->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(edit->Focalise());
        edit->selectAll();
    }
    void Sortir()
    {
        autre->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_FALSE(edit->Focalise());
    }
};

struct CasFrappeEditMonnaieDB {
    const char* nom;
    bool quatreDecimales;
    const char* touches;       // typed over the selected text
    const char* texteAttendu;  // what the edit holds after the keys
    const char* montant;       // the field's value once the edit is left
};

// GoogleTest finds this function through the namespace of the type and prints the case name
// instead of raw bytes.
void PrintTo(const CasFrappeEditMonnaieDB& c, std::ostream* os)
{
    *os << c.nom;
}

class FrappeDBEditMonnaie : public ::testing::TestWithParam<CasFrappeEditMonnaieDB> {};

TEST_P(FrappeDBEditMonnaie, FilteredThenWrittenToTheField)
{
    const CasFrappeEditMonnaieDB c = GetParam();
    // The starting value 7 is not the expected amount of any case, so an unwritten field shows up
    // as a failure.
    FenetreDB f(C("7"));
    f.edit->SetQuatreDecimales(c.quatreDecimales);
    f.Entrer();
    QTest::keyClicks(f.edit, c.touches);
    // Refused keys are dropped one by one and typing goes on: "1,2,3" loses its second comma and
    // gives "1,23", and "3a+b*1" keeps only "31".
    EXPECT_EQ(f.edit->text(), QString::fromLatin1(c.texteAttendu));
    EXPECT_EQ(f.Table.State(), dsEdit) << "typing puts the dataset in edit state";
    f.Sortir();
    EXPECT_EQ(f.Montant->AsCurrency(), C(c.montant));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, FrappeDBEditMonnaie,
    ::testing::Values(
        CasFrappeEditMonnaieDB{"third_decimal_refused", false, "5,253", "5,25", "5,25"},
        CasFrappeEditMonnaieDB{"point_typed_as_comma", false, "12.5", "12,5", "12,5"},
        CasFrappeEditMonnaieDB{"comma_on_selected_text_gives_zero_comma", false, ",75", "0,75", "0,75"},
        CasFrappeEditMonnaieDB{"second_separator_refused", false, "1,2,3", "1,23", "1,23"},
        CasFrappeEditMonnaieDB{"four_decimals", true, "1,234567", "1,2345", "1,2345"},
        CasFrappeEditMonnaieDB{"minus_only_at_start", false, "-4-2", "-42", "-42"},
        CasFrappeEditMonnaieDB{"letters_and_operators_refused", false, "3a+b*1", "31", "31"}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(DBEditMonnaie, ReadOnlyFieldTakesNoCharacter)
{
    FenetreDB f(C("7"));
    f.Montant->SetReadOnly(true);
    // The field is bound again once it is read-only, so this binding is made with that state
    // already set.
    f.edit->SetDataField(QStringLiteral("MONTANT"));
    f.Entrer();
    const QString avant = f.edit->text();
    QTest::keyClicks(f.edit, "5,");
    EXPECT_EQ(f.edit->text(), avant);
    // Refused keys must not put the record in edit state either.
    EXPECT_EQ(f.Table.State(), dsBrowse);
}

// Pixels of a colour in an image.
int Pixels(const QImage& image, const QColor& couleur)
{
    int n = 0;
    // Colours must match exactly, so blended glyph edges do not count. The tests therefore ask
    // only whether there are some pixels or none, not how many.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == couleur ? 1 : 0;
    return n;
}

struct CasDessin {
    const char* nom;
    const char* valeur;
    bool quatreDecimales;
    const char* texte;   // painted without the focus
    bool negatif;
};

void PrintTo(const CasDessin& c, std::ostream* os)
{
    *os << c.nom;
}

class DessinDBEditMonnaie : public ::testing::TestWithParam<CasDessin> {};

TEST_P(DessinDBEditMonnaie, AmountPaintedFormattedAndColouredBySign)
{
    const CasDessin c = GetParam();
    FenetreDB f(C(c.valeur));
    f.edit->SetQuatreDecimales(c.quatreDecimales);
    EXPECT_EQ(f.edit->TexteMontant(), QString::fromUtf8(c.texte));
    const QColor bleu(Qt::blue), rouge(Qt::red);
    EXPECT_EQ(f.edit->CouleurMontant(), c.negatif ? rouge : bleu);
    // The grab renders the edit without focus, when the formatted amount is painted in the colour
    // of its sign; zero takes the blue of positive amounts.
    const QImage sans = f.edit->grab().toImage();
    sans.save(kwetest::OutputDir() + QStringLiteral("/DBEditMonnaie_%1.png").arg(QLatin1String(c.nom)));
    EXPECT_GT(Pixels(sans, c.negatif ? rouge : bleu), 0);
    EXPECT_EQ(Pixels(sans, c.negatif ? bleu : rouge), 0);

    // With the focus it is a plain edit: the field's text, in the text colour.
    f.Entrer();
    EXPECT_EQ(f.edit->text(), f.Montant->Text());
    const QImage avec = f.edit->grab().toImage();
    // Neither count can be negative, so a zero sum means that both colours are absent.
    EXPECT_EQ(Pixels(avec, rouge) + Pixels(avec, bleu), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, DessinDBEditMonnaie,
    ::testing::Values(CasDessin{"positive_two_decimals", "1234,5", false, "1 234,50", false},
                      CasDessin{"negative_two_decimals", "-1234,5", false, "-1 234,50", true},
                      CasDessin{"four_decimals", "0,1234", true, "0,1234", false},
                      CasDessin{"zero_counts_as_positive", "0", false, "0,00", false}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(DBEditMonnaie, EmptyFieldPaintsNoAmountAndDisabledUsesTheInactiveColour)
{
    FenetreDB f(C("-3"));
    // The value is changed through the dataset this time, not by keys, and the edit has to follow.
    f.Table.Edit();
    f.Montant->Clear();
    f.Table.Post();
    // A cleared field is not a zero: it gives no text, where 0 would give "0,00".
    EXPECT_TRUE(f.edit->TexteMontant().isEmpty());
    const QImage vide = f.edit->grab().toImage();
    EXPECT_EQ(Pixels(vide, QColor(Qt::red)) + Pixels(vide, QColor(Qt::blue)), 0);

    f.Table.Edit();
    // The amount is put back before disabling, so the missing red below comes from the disabled
    // state and not from an empty field.
    f.Montant->SetAsCurrency(C("-3"));
    f.Table.Post();
    f.edit->setEnabled(false);
    EXPECT_NE(f.edit->CouleurMontant(), QColor(Qt::red));
    EXPECT_EQ(Pixels(f.edit->grab().toImage(), QColor(Qt::red)), 0);
}

// ---- The amount label of the band reports ----

struct CasEtiquette {
    const char* nom;
    const char* montant;
    bool affZero, affCentimes, quatreDecimales;
    const char* texte;
};

void PrintTo(const CasEtiquette& c, std::ostream* os)
{
    *os << c.nom;
}

class QRLabelMonnaie : public ::testing::TestWithParam<CasEtiquette> {};

TEST_P(QRLabelMonnaie, TextOfTheAmount)
{
    const CasEtiquette c = GetParam();
    TQRLabelMonnaie label;
    label.SetAffZero(c.affZero);
    label.SetAffCentimes(c.affCentimes);
    label.SetQuatreDecimales(c.quatreDecimales);
    // The amount comes last because the number of decimals applies only from the next amount set.
    label.SetMontant(C(c.montant));
    EXPECT_EQ(label.Texte, QString::fromUtf8(c.texte));
    EXPECT_EQ(label.Alignement, TAlignementTexte::Droite);
}

// Without cents the amount is rounded, not cut: 1234,56 becomes "1 235". A hidden zero gives an
// empty text.
INSTANTIATE_TEST_SUITE_P(
    Cas, QRLabelMonnaie,
    ::testing::Values(CasEtiquette{"two_decimals_no_blanks", "1234,5", true, true, false, "1 234,50"},
                      CasEtiquette{"negative", "-0,5", true, true, false, "-0,50"},
                      CasEtiquette{"zero_shown", "0", true, true, false, "0,00"},
                      CasEtiquette{"zero_hidden", "0", false, true, false, ""},
                      CasEtiquette{"no_cents", "1234,56", true, false, false, "1 235"},
                      CasEtiquette{"four_decimals", "0,1234", true, true, true, "0,1234"}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(QRLabelMonnaieOptions, WhenEachOptionTakesEffect)
{
    TQRLabelMonnaie label;
    label.SetMontant(C("0,1234"));
    EXPECT_EQ(label.Texte, QStringLiteral("0,12"));
    // Four decimals wait for the next amount.
    label.SetQuatreDecimales(true);
    EXPECT_EQ(label.Texte, QStringLiteral("0,12"));
    label.SetMontant(C("0,1234"));
    EXPECT_EQ(label.Texte, QStringLiteral("0,1234"));
    // Cents off also turns four decimals off, and shows the amount again.
    label.SetAffCentimes(false);
    EXPECT_FALSE(label.QuatreDecimales());
    // The amount is still 0,1234 and rounds to "0", which is shown because zeros are not hidden at
    // this point.
    EXPECT_EQ(label.Texte, QStringLiteral("0"));
    // Four decimals on turns the cents back on.
    label.SetQuatreDecimales(true);
    EXPECT_TRUE(label.AffCentimes());
    label.SetMontant(C("0"));
    EXPECT_EQ(label.Texte, QStringLiteral("0,0000"));
    // Unlike the four decimals, this option acts at once: the "0,0000" disappears without a new
    // amount.
    label.SetAffZero(false);
    EXPECT_TRUE(label.Texte.isEmpty());
}

}   // namespace
