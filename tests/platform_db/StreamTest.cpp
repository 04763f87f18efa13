// Binary and CSV streams (round trips with nulls, accents, amounts, dates, multi-line memos)
// and the copy of another dataset.
#include "MemTableFixture.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/TestSupport.h"
#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

using namespace dbtest;

namespace {

// Every stored value of the visible records, as text, with nulls marked.
QStringList Dump(TKWEMemTable& t)
{
    QStringList out;
    for (int r = 1; r <= t.RecordCount(); ++r)
        t.ReadRecordAt(r, [&] {
            QStringList cells;
            for (int i = 0; i < t.Fields().Count(); ++i) {
                TField* f = t.Fields()[i];
                cells << (f->IsNull() ? QStringLiteral("<null>") : f->FieldName() + QLatin1Char('=') + f->AsString());
            }
            out << cells.join(QLatin1Char('|'));
        });
    return out;
}

std::unique_ptr<TKWEMemTable> TableRiche()
{
    auto t = CreerSalaries();
    t->AddIndex("PrimaryKey", "SAL_CODE", ixPrimary | ixUnique);
    t->AddIndex("NOM_D", "SAL_NOM:D", ixCaseInsensitive);
    t->SetIndexName("NOM_D");
    t->FindKey({Variant("Martin")});
    t->Edit();
    t->FieldByName("NOTE")->SetAsString(QStringLiteral("Première ligne\r\n« deuxième », \"guillemets\"; fin"));
    t->Post();
    t->FindKey({Variant("Bernard")});
    t->Edit();
    t->FieldByName("NOTE")->SetAsString(QString());   // empty, not null
    t->Post();
    return t;
}

class StreamRoundTrip : public ::testing::TestWithParam<TKWEMemTableStreamFormat> {};

TEST_P(StreamRoundTrip, SaveToFileOnAFullDiskKeepsTheOldFileByteForByte)
{
    auto source = TableRiche();
    kwetest::TDisquePlein disque(64 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString file = disque.Fichier(QStringLiteral("salaries.kwe"));
    kwetest::WriteFile(file, "ancienne table");
    disque.Remplir();
    try {
        source->SaveToFile(file, GetParam());
        ADD_FAILURE() << "no exception";
    } catch (const EWriteError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Le disque est plein."))) << e.what();
    }
    EXPECT_EQ(kwetest::ReadFile(file), QByteArray("ancienne table"));
    disque.Vider();
    source->SaveToFile(file, GetParam());
    TKWEMemTable copy;
    copy.LoadFromFile(file, GetParam());
    EXPECT_EQ(copy.RecordCount(), source->RecordCount());
}

TEST_P(StreamRoundTrip, SaveToFileNeverWritesThroughALink)
{
    auto source = TableRiche();
    QTemporaryDir dir;
    const QString victime = dir.filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, "à garder");
    const QString file = dir.filePath(QStringLiteral("salaries.kwe"));
    ASSERT_TRUE(QFile::link(victime, file));
    EXPECT_THROW(source->SaveToFile(file, GetParam()), EFCreateError);
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("à garder"));
}

TEST_P(StreamRoundTrip, KeepsEveryValue)
{
    auto source = TableRiche();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("salaries.kwe"));
    source->SaveToFile(file, GetParam());

    TKWEMemTable copy;
    copy.LoadFromFile(file, GetParam());
    ASSERT_TRUE(copy.Active());
    ASSERT_EQ(copy.FieldDefs().Count(), 8);
    EXPECT_EQ(copy.FieldByName("SAL_CODE")->Size(), 6);
    EXPECT_TRUE(copy.FieldByName("SAL_CODE")->Required());
    EXPECT_EQ(copy.FieldByName("SALAIRE")->DataType(), ftCurrency);
    copy.SetIndexFieldNames("SAL_CODE");
    source->SetIndexFieldNames("SAL_CODE");
    EXPECT_EQ(Dump(copy), Dump(*source));
    EXPECT_TRUE(copy.Locate("SAL_CODE", Variant("S005"), 0));
    EXPECT_FALSE(copy.FieldByName("NOTE")->IsNull());
    EXPECT_TRUE(copy.FieldByName("AGE")->IsNull());
    EXPECT_TRUE(copy.Locate("SAL_CODE", Variant("S001"), 0));
    EXPECT_EQ(copy.FieldByName("SALAIRE")->AsCurrency().Raw(), 25005000);
    EXPECT_EQ(copy.FieldByName("DATE_ENT")->AsDateTime(), EncodeDate(2010, 2, 1));
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamRoundTrip, ::testing::Values(sfBinary, sfCSV),
                         [](const auto& info) { return info.param == sfBinary ? std::string("Binary") : std::string("CSV"); });

TEST(Stream, BinaryCarriesIndexesAndCurrentIndex)
{
    auto source = TableRiche();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    source->SaveToStream(buffer, sfBinary);
    buffer.seek(0);
    TKWEMemTable copy;
    copy.LoadFromStream(buffer, sfBinary);
    EXPECT_EQ(copy.IndexDefs().Count(), 2);
    EXPECT_EQ(copy.IndexName(), QStringLiteral("NOM_D"));
    EXPECT_EQ(Codes(copy), QStringLiteral("S004,S002,S003,S001,S005"));   // names descending
    copy.Append();
    copy.FieldByName("SAL_CODE")->SetAsString("S001");
    EXPECT_THROW(copy.Post(), EKWEMemTableDupKey);   // the unique index came back too
}

TEST(Stream, CsvFormIsReadable)
{
    TKWEMemTable t;
    t.FieldDefs().Add("NOM", ftString, 10);
    t.FieldDefs().Add("MONTANT", ftCurrency);
    t.FieldDefs().Add("LE", ftDateTime);
    t.Open();
    t.Append();
    t.FieldByName("NOM")->SetAsString(QStringLiteral("Zoé \"Z\""));
    t.FieldByName("MONTANT")->SetAsCurrency(Currency::FromRaw(-12345));
    t.FieldByName("LE")->SetAsDateTime(EncodeDateTime(2024, 2, 29, 13, 5, 9, 250));
    t.Post();
    t.Append();
    t.Post();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    t.SaveToStream(buffer, sfCSV);
    EXPECT_EQ(QString::fromUtf8(buffer.data()),
              QStringLiteral("\"NOM\",\"MONTANT\",\"LE\"\r\nString(10),Currency,DateTime\r\n"
                             "\"Zoé \"\"Z\"\"\",-1.2345,2024-02-29T13:05:09.250\r\n,,\r\n"));
}

TEST(Stream, MalformedStreamsAreRefused)
{
    for (const char* text : {"", "\"A\"\r\nNotAType\r\n", "\"A\"\r\nInteger\r\n12,13\r\n", "\"A\"\r\nInteger\r\nabc\r\n"}) {
        QBuffer buffer;
        buffer.setData(QByteArray(text));
        buffer.open(QIODevice::ReadOnly);
        TKWEMemTable t;
        EXPECT_THROW(t.LoadFromStream(buffer, sfCSV), EDatabaseError) << text;
    }
    QBuffer junk;
    junk.setData(QByteArray("not a table"));
    junk.open(QIODevice::ReadOnly);
    TKWEMemTable t;
    EXPECT_THROW(t.LoadFromStream(junk, sfBinary), EDatabaseError);
}

TEST(Stream, OpenTableAppendsRowsByFieldName)
{
    auto source = CreerSalaries();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    source->SaveToStream(buffer, sfCSV);
    buffer.seek(0);
    TKWEMemTable t;
    t.FieldDefs().Add("AGE", ftFloat);   // another kind: converted
    t.FieldDefs().Add("SAL_CODE", ftString, 3);   // shorter: cut
    t.Open();
    t.LoadFromStream(buffer, sfCSV);
    ASSERT_EQ(t.RecordCount(), 5);
    t.Last();
    EXPECT_TRUE(t.FieldByName("AGE")->IsNull());
    t.First();
    EXPECT_DOUBLE_EQ(t.FieldByName("AGE")->AsFloat(), 40.0);
    EXPECT_EQ(t.FieldByName("SAL_CODE")->AsString(), QStringLiteral("S00"));
}

TEST(Stream, LoadFromDataSetCopiesStructureAndVisibleRows)
{
    auto source = TableRiche();
    source->FieldByName("SAL_NOM")->SetDisplayLabel("Nom");
    source->SetFilter("ACTIF = TRUE");
    source->SetFiltered(true);
    source->SetRecNo(2);
    const TBookmark kept = source->GetBookmark();
    TKWEMemTable copy;
    copy.LoadFromDataSet(*source, mtcpoStructure | mtcpoProperties | mtcpoFieldIndex);
    EXPECT_EQ(source->GetBookmark(), kept);   // the source did not move
    EXPECT_EQ(copy.FieldByName("SAL_NOM")->DisplayLabel(), QStringLiteral("Nom"));
    EXPECT_EQ(copy.IndexName(), QStringLiteral("NOM_D"));
    EXPECT_EQ(Codes(copy), QStringLiteral("S004,S002,S001"));
    TKWEMemTable rowsOnly;
    rowsOnly.FieldDefs().Add("SAL_CODE", ftString, 6);
    rowsOnly.FieldDefs().Add("ABSENT", ftInteger);
    rowsOnly.Open();
    rowsOnly.LoadFromDataSet(*source, 0);
    EXPECT_EQ(rowsOnly.RecordCount(), 3);
    EXPECT_TRUE(rowsOnly.FieldByName("ABSENT")->IsNull());
    EXPECT_THROW(copy.LoadFromDataSet(copy, 0), EDatabaseError);
}

}   // namespace

namespace {

// A binary stream written cell by cell, for contents that SaveToStream never writes.
struct TColonneFlux {
    const char* Nom;
    TFieldType Type;
    int Taille;
};

QByteArray FluxBinaire(const std::vector<TColonneFlux>& colonnes, qint64 lignes,
                       const std::function<void(QDataStream&)>& cellules)
{
    QByteArray octets;
    QDataStream out(&octets, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << quint32(0x4B574D54) << quint16(1) << qint32(colonnes.size());
    for (const TColonneFlux& c : colonnes)
        out << QString::fromLatin1(c.Nom) << qint32(c.Type) << qint32(c.Taille) << false;
    out << qint32(0) << QString() << QString() << qint32(0) << qint64(0) << lignes;
    if (cellules)
        cellules(out);
    return octets;
}

struct MalformedCase {
    const char* Name;
    TKWEMemTableStreamFormat Format;
    QByteArray Data;
};
KWE_CAS_NOMME(MalformedCase, Name)

class MalformedStream : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedStream, RaisesADatabaseError)
{
    QBuffer buffer;
    buffer.setData(GetParam().Data);
    buffer.open(QIODevice::ReadOnly);
    TKWEMemTable t;
    EXPECT_THROW(t.LoadFromStream(buffer, GetParam().Format), EDatabaseError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedStream,
    ::testing::Values(
        // Rows of no column would be read without end.
        MalformedCase{"NoColumnManyRows", sfBinary, FluxBinaire({}, qint64(1) << 40, {})},
        MalformedCase{"MoreRowsThanTheStreamHolds", sfBinary,
                      FluxBinaire({{"N", ftInteger, 0}}, qint64(1) << 40, [](QDataStream& o) { o << quint8(1) << qint64(5); })},
        MalformedCase{"IntegerInASizedText", sfBinary,
                      FluxBinaire({{"NOM", ftString, 10}}, 1, [](QDataStream& o) { o << quint8(1) << qint64(5); })},
        // A text column without a size took the integer, and a later save failed on it.
        MalformedCase{"IntegerInAnUnsizedText", sfBinary,
                      FluxBinaire({{"NOM", ftString, 0}}, 1, [](QDataStream& o) { o << quint8(1) << qint64(5); })},
        MalformedCase{"TextInACurrency", sfBinary,
                      FluxBinaire({{"M", ftCurrency, 0}}, 1, [](QDataStream& o) { o << quint8(3) << QStringLiteral("12"); })},
        MalformedCase{"FloatInAnInteger", sfBinary,
                      FluxBinaire({{"N", ftInteger, 0}}, 1, [](QDataStream& o) { o << quint8(2) << 1.5; })},
        MalformedCase{"BytesInADate", sfBinary,
                      FluxBinaire({{"D", ftDate, 0}}, 1, [](QDataStream& o) { o << quint8(4) << QByteArray("x"); })},
        MalformedCase{"CurrencyBeyondTheLargest", sfCSV, "\"M\"\r\nCurrency\r\n922337203685477.9999\r\n"},
        MalformedCase{"CurrencyBelowTheSmallest", sfCSV, "\"M\"\r\nCurrency\r\n-922337203685477.5809\r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Stream, CurrencyExtremesAreRead)
{
    QBuffer buffer;
    buffer.setData("\"M\"\r\nCurrency\r\n922337203685477.5807\r\n-922337203685477.5808\r\n");
    buffer.open(QIODevice::ReadOnly);
    TKWEMemTable t;
    t.LoadFromStream(buffer, sfCSV);
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(t.FieldByName("M")->AsCurrency().Raw(), INT64_MAX);
    t.Next();
    EXPECT_EQ(t.FieldByName("M")->AsCurrency().Raw(), INT64_MIN);
}

// A value that an open table cannot convert is a malformed stream as well.
TEST(Stream, ValueRefusedByAnOpenTableIsADatabaseError)
{
    QBuffer buffer;
    buffer.setData(FluxBinaire({{"AGE", ftString, 10}}, 1, [](QDataStream& o) { o << quint8(3) << QStringLiteral("vieux"); }));
    buffer.open(QIODevice::ReadOnly);
    TKWEMemTable t;
    t.FieldDefs().Add("AGE", ftInteger);
    t.Open();
    EXPECT_THROW(t.LoadFromStream(buffer, sfBinary), EDatabaseError);
}

}   // namespace
