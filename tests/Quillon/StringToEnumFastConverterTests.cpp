// The name-to-enumeration converter: whole-name matches only, synonyms, one
// converter per table.
#include "PdfLexeme.h"
#include "StringToEnumFastConverter.h"
#include "Tsl/StackManager.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace Quillon;

namespace {

// The fixed underlying type makes it valid to cast numbers that have no enumerator, such as -1 or
// 7, to these types.
enum TEmptyEnum : std::int32_t {};
enum TIdentityEnum : std::int32_t {};
enum TFitEnum : std::int32_t {};
enum TFilterEnum : std::int32_t {};
enum TColourEnum : std::int32_t {};
enum TTrieEnum : std::int32_t {};

// A row with a null name ends a table, so this one has no entries.
const TStringToEnumTableEntry EmptyTable[] = {{nullptr, 0}};
const TStringToEnumTableEntry IdentityTable[] = {{"Identity", 0}, {nullptr, 0}};
const TStringToEnumTableEntry FitTable[] = {{"XYZ", 0},  {"Fit", 1},   {"FitH", 2},  {"FitV", 3}, {"FitR", 4},
                                            {"FitB", 5}, {"FitBH", 6}, {"FitBV", 7}, {nullptr, 0}};
const TStringToEnumTableEntry FilterTable[] = {{"AHx", 0},           {"ASCIIHexDecode", 0}, {"A85", 1},
                                               {"ASCII85Decode", 1}, {"JBIG2Decode", 6},    {nullptr, 0}};
const TStringToEnumTableEntry InlineColourTable[] = {{"G", 0},         {"DeviceGray", 0}, {"RGB", 1},
                                                     {"DeviceRGB", 1}, {"CMYK", 2},       {"DeviceCMYK", 2},
                                                     {"I", 7},         {"Indexed", 7},    {nullptr, 0}};
// Shares its enumeration and values with InlineColourTable but lacks the long names, so a mix-up
// of the two converters shows.
const TStringToEnumTableEntry ColourAbbreviationTable[] = {{"G", 0}, {"RGB", 1}, {"CMYK", 2}, {"I", 7}, {nullptr, 0}};
// Names that end inside one another, inserted in both orders.
const TStringToEnumTableEntry TrieTable[] = {{"abc", 1},   {"ab", 2},        {"a", 3},    {"abd", 4},   {"b", 5},
                                             {"bcd", 6},   {"bc", 7},        {"x", 8},    {"xyzzy", 9}, {"xyz", 10},
                                             {"\xE9", 11}, {"\xE9\xE9", 12}, {nullptr, 0}};

// Asks for the converter on each call, so repeated calls also exercise the lookup of one already
// made. An unknown name gives -1.
template <class E> std::int32_t Value(const TStringToEnumTableEntry* table, const char* name)
{
    return CStringToEnumFastConverter<E>::GetInstance(table).StringToEnum(name);
}

TEST(StringToEnum, EmptyTableKnowsNothing)
{
    const auto& converter = CStringToEnumFastConverter<TEmptyEnum>::GetInstance(EmptyTable);
    for (const char* name : {"", "a", "Identity"})
        EXPECT_EQ(converter.StringToEnum(name), -1) << name;
    // The closing row holds the value 0 too, but it must not be taken for an entry.
    EXPECT_EQ(converter.EnumToString(static_cast<TEmptyEnum>(0)), Tsl::CString(""));
}

TEST(StringToEnum, OnlyWholeNames)
{
    struct Case {
        const char* name;
        std::int32_t value;
    };
    // The misses stop before the end of the name, run past it, or differ in the case of one
    // letter.
    const Case cases[] = {{"Identity", 0}, {"", -1}, {"Ident", -1}, {"IdentityX", -1}, {"identity", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(Value<TIdentityEnum>(IdentityTable, c.name), c.value) << c.name;
    EXPECT_EQ(
        CStringToEnumFastConverter<TIdentityEnum>::GetInstance(IdentityTable).StringToEnum(Tsl::CString("Identity")),
        0);
}

TEST(StringToEnum, KeywordPrefixesAreNoKeywords)
{
    struct Case {
        const char* name;
        std::int32_t value;
    };
    // "BD" and "I" are the beginnings of the keywords "BDC" and "ID": reaching a point on the way
    // to a name is not a match.
    const Case cases[] = {{"true", KW_true}, {"tru", -1},   {"BD", -1},       {"BDC", KW_BDC},
                          {"I", -1},         {"ID", KW_ID}, {"trailerX", -1}, {"'", KW_Quote}};
    for (const Case& c : cases)
        EXPECT_EQ(Value<TPdfKeyword>(PdfKeywordTable, c.name), c.value) << c.name;
}

TEST(StringToEnum, CaseAndHighBytesMatter)
{
    EXPECT_EQ(Value<TFitEnum>(FitTable, "FitH"), 2);
    EXPECT_EQ(Value<TFitEnum>(FitTable, "fith"), -1);
    // Starts with the whole name "FitBV" and is longer than each name in the table.
    EXPECT_EQ(Value<TFitEnum>(FitTable, "FitBVFitBVFitBV"), -1);
    // 0xC8 is 'H' (0x48) with the top bit set. A lookup that dropped that bit would find "FitH"
    // and answer 2.
    EXPECT_EQ(Value<TFitEnum>(FitTable, "Fit\xC8"), -1);
}

TEST(StringToEnum, TrieSplitsKeepEveryName)
{
    // Each row has a value of its own, so a name that ends up at another's place gives a wrong
    // number.
    for (const TStringToEnumTableEntry* row = TrieTable; row->name != nullptr; ++row)
        EXPECT_EQ(Value<TTrieEnum>(TrieTable, row->name), row->value) << row->name;
    // These leave the stored names at different points: "abcd" goes on past "abc", "abe" turns off
    // at the last letter, and "xyzz" stops between "xyz" and "xyzzy".
    for (const char* other : {"abcd", "abe", "c", "xy", "xyzz", "xyzzyx", "bcde", "\xE9\xE9\xE9"})
        EXPECT_EQ(Value<TTrieEnum>(TrieTable, other), -1) << other;
}

TEST(StringToEnum, SynonymsAndTheLastRowNamesTheValue)
{
    const auto& filters = CStringToEnumFastConverter<TFilterEnum>::GetInstance(FilterTable);
    EXPECT_EQ(filters.StringToEnum("AHx"), 0);
    EXPECT_EQ(filters.StringToEnum("ASCIIHexDecode"), 0);
    // Two rows have the value 0, "AHx" and then "ASCIIHexDecode"; the later one gives the name.
    EXPECT_EQ(filters.EnumToString(static_cast<TFilterEnum>(0)), Tsl::CString("ASCIIHexDecode"));
    EXPECT_EQ(filters.EnumToString(static_cast<TFilterEnum>(6)), Tsl::CString("JBIG2Decode"));
    EXPECT_EQ(filters.EnumToString(static_cast<TFilterEnum>(-1)), Tsl::CString(""));
    // 7 is one above the highest value in the table, as -1 is one below the lowest; both give an
    // empty string.
    EXPECT_EQ(filters.EnumToString(static_cast<TFilterEnum>(7)), Tsl::CString(""));
}

TEST(StringToEnum, EachTableHasItsOwnConverterThatStaysValid)
{
    const auto& full = CStringToEnumFastConverter<TColourEnum>::GetInstance(InlineColourTable);
    const auto& abbreviations = CStringToEnumFastConverter<TColourEnum>::GetInstance(ColourAbbreviationTable);
    EXPECT_NE(&full, &abbreviations);
    // Compares addresses: the same table must give the very same object, even after a request for
    // another table.
    EXPECT_EQ(&CStringToEnumFastConverter<TColourEnum>::GetInstance(InlineColourTable), &full);
    // Asking with the other table leaves the first converter usable.
    EXPECT_EQ(full.EnumToString(static_cast<TColourEnum>(0)), Tsl::CString("DeviceGray"));
    EXPECT_EQ(abbreviations.EnumToString(static_cast<TColourEnum>(0)), Tsl::CString("G"));
    EXPECT_EQ(full.StringToEnum("DeviceRGB"), 1);
    EXPECT_EQ(abbreviations.StringToEnum("DeviceRGB"), -1);
}

TEST(StringToEnum, FirstUseFromManyThreads)
{
    // A type local to the test, so no other test can have made its converter before the threads
    // start.
    enum TRaceEnum : std::int32_t {};
    std::vector<std::thread> threads;
    // Sized before the threads start: each writes its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<const void*> seen(8);
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        threads.emplace_back([i, &seen] {
            const auto& converter = CStringToEnumFastConverter<TRaceEnum>::GetInstance(FitTable);
            seen[i] = &converter;
            EXPECT_EQ(converter.StringToEnum("FitR"), 4);
        });
    }
    // The joins must come before the comparison, which reads what the threads wrote.
    for (std::thread& t : threads)
        t.join();
    for (const void* p : seen)
        EXPECT_EQ(p, seen[0]);
}

TEST(StringToEnum, NeverBuiltInACallersArena)
{
    // A new type again, so that the converter is first built while the arena is in use.
    enum TArenaEnum : std::int32_t {};
    Tsl::CStackManager arena;
    {
        // Makes the arena the current memory manager for this block. The converter outlives the
        // block, so memory taken from the arena would be gone while the converter still pointed to
        // it.
        Tsl::CMemoryManagerSwitcher switcher(arena);
        EXPECT_EQ(Value<TArenaEnum>(FitTable, "FitB"), 5);
    }
    EXPECT_EQ(arena.AllocatedSize(), 0u);
}

TEST(StringToEnum, NullTableIsAnInternalError)
{
    ValueTest::ExpectInternalError([] { CStringToEnumFastConverter<TFitEnum>::GetInstance(nullptr); });
    // The refused call must leave the converters of the same enumeration working for a real table.
    EXPECT_EQ(Value<TFitEnum>(FitTable, "Fit"), 1);
}

} // namespace
