/*
 * Describes the behaviour of TStringList by small lists whose contents are compared as a
 * QStringList after each group of calls. The tests go from order, duplicates and index errors to
 * name=value items, then to the text forms (lines, comma text, own delimiters), where writing and
 * reading back should agree. The last ones cover who destroys attached objects, what Assign
 * carries over, and files, including a save on a full disk. Expected error messages are compared
 * in full, so their wording is part of what is checked.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/Exception.h"

#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

QStringList Items(const TStringList& l)
{
    return l.ToQStringList();
}

TStringList ListOf(const QStringList& items)
{
    return TStringList::FromQStringList(items);
}

// Runs f and returns the message of its list error. When f returns normally the marker text comes
// back instead, so a missing exception shows as a mismatch. Exceptions of other types pass
// through.
template <typename F>
QString ErrorOf(F&& f)
{
    try {
        f();
    } catch (const EStringListError& e) {
        return e.Message();
    }
    return QStringLiteral("<no EStringListError>");
}

// An object that records its destruction, to check ownership.
class Tracked : public TObject {
public:
    // The counter is held by reference, so it must outlive the objects that count in it.
    explicit Tracked(int& destroyed) : FDestroyed(destroyed) {}
    ~Tracked() override { ++FDestroyed; }

private:
    int& FDestroyed;
};

TEST(StringList, SortedListKeepsCaseInsensitiveOrder)
{
    TStringList l;
    l.SetSorted(true);
    // Add returns the place where the text landed, not the end of the list: "a" comes third but
    // answers 0.
    EXPECT_EQ(l.Add("b"), 0);
    EXPECT_EQ(l.Add("C"), 1);
    EXPECT_EQ(l.Add("a"), 0);
    EXPECT_EQ(Items(l), QStringList({"a", "b", "C"}));
    EXPECT_EQ(l.IndexOf("c"), 2);
    EXPECT_EQ(l.IndexOf("B"), 1);
    EXPECT_EQ(l.IndexOf("d"), -1);

    int index = -1;
    EXPECT_TRUE(l.Find("A", index));
    EXPECT_EQ(index, 0);
    // A failed Find still sets the index to the insertion point: "bb" falls between "b" at 1 and
    // "C" at 2, and "z" goes to 3, the count.
    EXPECT_FALSE(l.Find("bb", index));
    EXPECT_EQ(index, 2);   // where "bb" would go
    EXPECT_FALSE(l.Find("z", index));
    EXPECT_EQ(index, 3);

    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOf("c"), -1);
    // "C" is still at 2, where an order by character codes would put the capital before "a".
    EXPECT_EQ(l.IndexOf("C"), 2);
}

TEST(StringList, DuplicatesRuleOnASortedList)
{
    TStringList ignore;
    ignore.SetSorted(true);
    ignore.Add("x");
    // With no rule set, a duplicate is ignored: Add answers the index of the item already there,
    // and the stored "x" does not become "X".
    EXPECT_EQ(ignore.Add("X"), 0);
    EXPECT_EQ(Items(ignore), QStringList({"x"}));

    TStringList accept;
    accept.SetSorted(true);
    accept.SetDuplicates(dupAccept);
    accept.Add("a");
    accept.Add("x");
    accept.Add("z");
    // An accepted duplicate goes before the equal items; Find answers the first equal item.
    EXPECT_EQ(accept.Add("X"), 1);
    EXPECT_EQ(Items(accept), QStringList({"a", "X", "x", "z"}));
    int index = -1;
    EXPECT_TRUE(accept.Find("x", index));
    // Index 1 is the "X" just added, the first of the two equal items.
    EXPECT_EQ(index, 1);

    TStringList error;
    error.SetSorted(true);
    error.SetDuplicates(dupError);
    error.Add("x");
    EXPECT_EQ(ErrorOf([&] { error.Add("x"); }), "La liste de chaînes n'autorise pas les doublons");
    // The refused duplicate was not added before the exception.
    EXPECT_EQ(error.Count(), 1);

    // Duplicates apply to sorted lists only.
    TStringList unsorted;
    unsorted.SetDuplicates(dupError);
    unsorted.Add("x");
    unsorted.Add("x");
    EXPECT_EQ(unsorted.Count(), 2);
}

TEST(StringList, SortedListRefusesPositionalWrites)
{
    TStringList l = ListOf({"b", "a"});
    // Turning sorting on reorders the items already present, not just later additions.
    l.SetSorted(true);
    EXPECT_EQ(Items(l), QStringList({"a", "b"}));
    const QString sortedError = QStringLiteral("Opération non autorisée sur une liste triée");
    // Insert, Put and Move choose a position themselves and could break the order that Find relies
    // on, so all three are refused and the list stays as it was.
    EXPECT_EQ(ErrorOf([&] { l.Insert(0, "c"); }), sortedError);
    EXPECT_EQ(ErrorOf([&] { l.Put(0, "c"); }), sortedError);
    EXPECT_EQ(ErrorOf([&] { l.Move(0, 1); }), sortedError);
    EXPECT_EQ(Items(l), QStringList({"a", "b"}));
}

TEST(StringList, IndexErrorsNameTheIndex)
{
    TStringList l = ListOf({"a", "b"});
    EXPECT_EQ(ErrorOf([&] { l.Get(2); }), "Index de liste hors limites (2)");
    EXPECT_EQ(ErrorOf([&] { (void)l[-1]; }), "Index de liste hors limites (-1)");
    EXPECT_EQ(ErrorOf([&] { l.Delete(5); }), "Index de liste hors limites (5)");
    EXPECT_EQ(ErrorOf([&] { l.Objects(2); }), "Index de liste hors limites (2)");
    // Insert accepts one index more than the others: with two items, 2 is valid and 3 is the first
    // refused.
    EXPECT_EQ(ErrorOf([&] { l.Insert(3, "x"); }), "Index de liste hors limites (3)");
    // The message names the index out of range, here the second argument, and not the valid 0.
    EXPECT_EQ(ErrorOf([&] { l.Exchange(0, 2); }), "Index de liste hors limites (2)");
    // Inserting at Count appends.
    l.Insert(2, "c");
    EXPECT_EQ(Items(l), QStringList({"a", "b", "c"}));
}

TEST(StringList, EditsKeepTheOrder)
{
    TStringList l = ListOf({"a", "b", "c", "d"});
    // The target index counts after the item is taken out: without "a" the list is b, c, d, and
    // inserting at 2 gives b, c, a, d.
    l.Move(0, 2);
    EXPECT_EQ(Items(l), QStringList({"b", "c", "a", "d"}));
    l.Move(3, 0);
    EXPECT_EQ(Items(l), QStringList({"d", "b", "c", "a"}));
    l.Exchange(0, 3);
    EXPECT_EQ(Items(l), QStringList({"a", "b", "c", "d"}));
    l.Delete(1);
    l.Put(0, "z");
    EXPECT_EQ(Items(l), QStringList({"z", "c", "d"}));

    // The comparison gets two positions, not two texts, and reads the items from the list.
    // Comparing j with i instead of i with j gives descending order.
    l.CustomSort([](const TStringList& list, int i, int j) { return list[j].compare(list[i]); });
    EXPECT_EQ(Items(l), QStringList({"z", "d", "c"}));
    l.Sort();
    EXPECT_EQ(Items(l), QStringList({"c", "d", "z"}));
}

TEST(StringList, NamesAndValues)
{
    // The first separator splits an item, so "CODE=12=B" has the value "12=B". An item without one
    // has neither name nor value, while "=vide" has a value and an empty name.
    TStringList l = ListOf({"Nom=Dupont", "CODE=12=B", "sans séparateur", "=vide"});
    EXPECT_EQ(l.IndexOfName("code"), 1);
    EXPECT_EQ(l.Values("Code"), "12=B");
    EXPECT_EQ(l.Values("absent"), "");
    EXPECT_EQ(l.Names(0), "Nom");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(2), "");
    EXPECT_EQ(l.ValueFromIndex(3), "vide");
    // A text without separator is not found as a name, even when it equals the whole item.
    EXPECT_EQ(l.IndexOfName("sans séparateur"), -1);

    l.SetValue("nom", "Martin");            // replaces in place, with the given name
    l.SetValue("Ville", "Lyon");            // adds
    l.SetValue("CODE", "");                  // deletes
    l.SetValue("absent", "");                // nothing to delete
    EXPECT_EQ(Items(l), QStringList({"nom=Martin", "sans séparateur", "=vide", "Ville=Lyon"}));

    // Changes the part after the separator only; the name stays as last written, "nom".
    l.SetValueFromIndex(0, "Durand");
    EXPECT_EQ(l[0], "nom=Durand");

    l.SetCaseSensitive(true);
    // The case setting governs names as well as whole texts.
    EXPECT_EQ(l.IndexOfName("NOM"), -1);

    TStringList colon;
    colon.SetNameValueSeparator(QLatin1Char(':'));
    colon.Add("a:1");
    EXPECT_EQ(colon.Values("A"), "1");
}

// Put is refused on a sorted list, but SetValue must work there: a new name goes to its sorted
// place, and a changed or deleted one leaves the rest in order.
TEST(StringList, SetValueOnASortedListKeepsItSorted)
{
    TStringList l = ListOf({"b=2", "d=4"});
    l.SetSorted(true);
    l.SetValue("c", "3");
    l.SetValue("b", "zz");
    l.SetValue("a", "1");
    EXPECT_EQ(Items(l), QStringList({"a=1", "b=zz", "c=3", "d=4"}));
    l.SetValue("c", "");
    EXPECT_EQ(Items(l), QStringList({"a=1", "b=zz", "d=4"}));
}

TEST(StringList, TextJoinsWithCrLfAndSplitsEveryLineBreak)
{
    // Each item is followed by a line break, the last one included. That is how one empty item
    // ("\r\n") differs from an empty list ("").
    EXPECT_EQ(ListOf({"a", "b"}).Text(), "a\r\nb\r\n");
    EXPECT_EQ(ListOf({""}).Text(), "\r\n");
    EXPECT_EQ(TStringList().Text(), "");

    struct Case {
        const char* name;
        QString text;
        QStringList items;
    };
    // CR LF together is one break, while LF then CR is two, hence the empty second item. A break
    // at the very end closes the last line and does not open another.
    const Case cases[] = {
        {"CR LF", "a\r\nb", {"a", "b"}},
        {"LF and CR", "a\nb\rc", {"a", "b", "c"}},
        {"final line break adds nothing", "a\r\n", {"a"}},
        {"empty line kept", "a\r\n\r\nb", {"a", "", "b"}},
        {"LF then CR is two breaks", "a\n\r", {"a", ""}},
        {"empty text", "", {}},
        {"one line break", "\r\n", {""}},
        {"blanks kept", " a \r\n", {" a "}},
    };
    for (const Case& c : cases) {
        // Starts with an item so that the comparison also shows SetText replaces the contents.
        TStringList l = ListOf({"old"});
        l.SetText(c.text);
        EXPECT_EQ(Items(l), c.items) << c.name;
    }
}

TEST(StringList, OwnLineBreakJoinsAndSplits)
{
    // With its own line break set, the list treats CR LF as ordinary characters: they stay inside
    // the item when written, and only "|" splits when read.
    TStringList l = ListOf({"a", "b\r\nc"});
    l.SetLineBreak("|");
    EXPECT_EQ(l.Text(), "a|b\r\nc|");
    l.SetText("x||y|");
    EXPECT_EQ(Items(l), QStringList({"x", "", "y"}));
}

TEST(StringList, CommaTextQuotesWhatNeedsIt)
{
    struct Case {
        const char* name;
        QStringList items;
        QString text;
    };
    // A blank, a tab, the delimiter or a quote inside an item calls for quotes. A lone empty item
    // is quoted too, since a bare one would give the same empty text as no item at all.
    const Case cases[] = {
        {"plain items", {"a", "b"}, "a,b"},
        {"blank inside", {"b c"}, "\"b c\""},
        {"delimiter inside", {"a,b"}, "\"a,b\""},
        {"quote doubled", {"d\"e"}, "\"d\"\"e\""},
        {"tab is a blank", {"a\tb"}, "\"a\tb\""},
        {"empty item among others is bare", {"a", ""}, "a,"},
        {"one empty item is two quotes", {""}, "\"\""},
        {"no item", {}, ""},
    };
    for (const Case& c : cases) {
        TStringList l = ListOf(c.items);
        EXPECT_EQ(l.CommaText(), c.text) << c.name;
        // Reads the text back into a fresh list, so each case proves both directions.
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(Items(back), c.items) << c.name;
    }
}

TEST(StringList, CommaTextReadsTheRuntimeWay)
{
    struct Case {
        const char* name;
        QString text;
        QStringList items;
    };
    // A blank separates items as a comma does, but blanks next to a comma are skipped. "a," ends
    // on an empty item while "a, " does not. A closing quote ends its item, so "a"b gives two.
    const Case cases[] = {
        {"blank separates unquoted items", "a,b c", {"a", "b", "c"}},
        {"blanks around items skipped", "  a ,  b  ", {"a", "b"}},
        {"empty between delimiters", "a,,b", {"a", "", "b"}},
        {"leading delimiter", ",a", {"", "a"}},
        {"trailing delimiter", "a,", {"a", ""}},
        {"trailing delimiter then blank adds nothing", "a, ", {"a"}},
        {"quoted keeps blanks and delimiters", "\" x, y \",z", {" x, y ", "z"}},
        {"doubled quote", "\"d\"\"e\"", {"d\"e"}},
        {"unterminated quote runs to the end", "\"ab,c", {"ab,c"}},
        {"text after closing quote is a new item", "\"a\"b,c", {"a", "b", "c"}},
        {"only blanks", "   ", {}},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetCommaText(c.text);
        EXPECT_EQ(Items(l), c.items) << c.name;
    }
}

TEST(StringList, DelimitedTextUsesDelimiterQuoteAndStrictness)
{
    TStringList l;
    l.SetDelimiter(QLatin1Char(';'));
    l.SetQuoteChar(QLatin1Char('\''));
    // A quote counts only at the start of an item: 'c;d' is one quoted item, whereas e'f keeps its
    // quote as a character. Not being strict yet, the blank in "a b" separates too.
    l.SetDelimitedText("a b;'c;d';e'f");
    EXPECT_EQ(Items(l), QStringList({"a", "b", "c;d", "e'f"}));
    // On output e'f does need quotes, with its own quote doubled.
    EXPECT_EQ(l.DelimitedText(), "a;b;'c;d';'e''f'");

    // In strict mode only the delimiter separates: blanks become part of the items, and no longer
    // call for quotes on output.
    l.SetStrictDelimiter(true);
    l.SetDelimitedText(" a b ;c");
    EXPECT_EQ(Items(l), QStringList({" a b ", "c"}));
    EXPECT_EQ(l.DelimitedText(), " a b ;c");
    // CommaText always uses comma, double quote and blanks as separators.
    EXPECT_EQ(l.CommaText(), "\" a b \",c");
    // CommaText worked with its own comma and quote, and must have left the list's settings as
    // they were.
    EXPECT_EQ(l.Delimiter(), QLatin1Char(';'));
    EXPECT_TRUE(l.StrictDelimiter());
}

TEST(StringList, OwnedObjectsAreDestroyedWithTheirItems)
{
    int destroyed = 0;
    {
        // The argument makes the list own its objects.
        TStringList l(true);
        l.AddObject("a", new Tracked(destroyed));
        l.AddObject("b", new Tracked(destroyed));
        l.AddObject("c", new Tracked(destroyed));
        l.AddObject("d", new Tracked(destroyed));
        // From a, b, c, d this gives b, c, d, a, and the exchange gives c, b, d, a, so the Delete
        // below destroys the object of "c".
        l.Move(0, 3);              // moving never destroys
        l.Exchange(0, 1);
        EXPECT_EQ(destroyed, 0);
        l.Delete(0);
        EXPECT_EQ(destroyed, 1);
        // Taking an object back: clear its slot, then delete the item.
        std::unique_ptr<TObject> kept(l.Objects(0));
        // Without this, Delete would destroy the object and kept would destroy it a second time.
        l.PutObject(0, nullptr);
        l.Delete(0);
        EXPECT_EQ(destroyed, 1);
        kept.reset();
        EXPECT_EQ(destroyed, 2);
        {
            const TStringList copy(l);   // a copy shares the pointers without owning them
            EXPECT_FALSE(copy.OwnsObjects());
            EXPECT_EQ(copy.Objects(0), l.Objects(0));
        }
        EXPECT_EQ(destroyed, 2);
    }
    // Two were destroyed inside the block; those of "d" and "a" go with the list, which makes
    // four.
    EXPECT_EQ(destroyed, 4);

    // Lives on the stack, so a list that deleted it would be an error. The count still at 4 after
    // Clear shows that a list does not own by default.
    Tracked notOwned(destroyed);
    {
        TStringList l;
        l.AddObject("x", &notOwned);
        EXPECT_EQ(l.IndexOfObject(&notOwned), 0);
        l.Clear();
    }
    EXPECT_EQ(destroyed, 4);
}

TEST(StringList, AssignCopiesTextsObjectsAndTextSettings)
{
    int destroyed = 0;
    Tracked o(destroyed);
    TStringList source = ListOf({"b", "a"});
    // The object is attached to "b", at index 0 in the source; it must follow its text to index 1
    // once sorted.
    source.PutObject(0, &o);
    source.SetDelimiter(QLatin1Char(';'));
    TStringList sorted;
    sorted.SetSorted(true);
    sorted.Add("old");
    // Assign drops "old" and takes the texts, but the target remains sorted and places them by its
    // own order.
    sorted.Assign(source);
    EXPECT_EQ(Items(sorted), QStringList({"a", "b"}));
    EXPECT_EQ(sorted.Objects(1), &o);
    EXPECT_EQ(sorted.Delimiter(), QLatin1Char(';'));
    // The list is both source and target here, so it must cope with being read while it is added
    // to.
    sorted.AddStrings(sorted);
    EXPECT_EQ(Items(sorted), QStringList({"a", "b"}));   // duplicates ignored
}

TEST(StringList, FilesAreAnsiWithCrLf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("liste.txt");

    // The euro sign has an ANSI byte, 0x80, but the Chinese character has none and is written as
    // "?". That loss is final: reading back gives "?".
    TStringList l = ListOf({"Période", "5 €", "中"});
    l.SaveToFile(path);
    EXPECT_EQ(kwetest::ReadFile(path), QByteArray("P\xE9riode\r\n5 \x80\r\n?\r\n"));

    TStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(Items(back), QStringList({"Période", "5 €", "?"}));

    // The three leading bytes are the UTF-8 mark. They make the file read as UTF-8 and do not
    // appear in the first item. Without them, as in the next file, 0xE9 is read as an ANSI "é". LF
    // alone and CR alone both end a line.
    kwetest::WriteFile(path, QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\nhiver"));
    back.LoadFromFile(path);
    EXPECT_EQ(Items(back), QStringList({"été", "hiver"}));

    kwetest::WriteFile(path, QByteArray("\xE9t\xE9\rhiver"));
    back.LoadFromFile(path);
    EXPECT_EQ(Items(back), QStringList({"été", "hiver"}));

    EXPECT_THROW(back.LoadFromFile(dir.filePath("absent.txt")), EFOpenError);
    // The folder is missing, so the file cannot be created; Save does not make the folder.
    EXPECT_THROW(l.SaveToFile(dir.filePath("absent/liste.txt")), EFCreateError);
}

}  // namespace

#include "tests/fixtures/DisquePlein.h"

namespace {

TEST(TStringListFichier, SaveToFileSurUnDisquePleinLeveEtGardeLeFichier)
{
    kwetest::TDisquePlein disque(64 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString f = disque.Fichier(QStringLiteral("liste.txt"));
    kwetest::WriteFile(f, "ancien\r\n");
    disque.Remplir();
    const TStringList l = TStringList::FromQStringList({QStringLiteral("un"), QStringLiteral("deux")});
    try {
        l.SaveToFile(f);
        ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& e) {
        // A full disk comes out of SaveToFile as EFCreateError, with the cause in its message, so
        // a caller who catches only EWriteError would miss it.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Le disque est plein."))) << e.Message().toStdString();
    }
    // The old list must still be whole, since a save that emptied the file first would have lost
    // it.
    EXPECT_EQ(kwetest::ReadFile(f), QByteArray("ancien\r\n"));
}

}   // namespace
