// The name-to-enumeration converter: whole-name matches only, synonyms, one
// converter per table.
#include "Syntax/PdfLexeme.h"
#include "StringToEnumFastConverter.h"
#include "Tsl/StackManager.h"
#include "Typified.Enumerations.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Quillon;

namespace {

// The enumerations have no enumerators, only a type, because the converter is a template over it
// and a type of its own keeps the tests apart. The fixed underlying type makes a cast from any
// 32-bit value well defined, -1 and values without a row included.
enum TEmptyEnum : std::int32_t {};
enum TIdentityEnum : std::int32_t {};
enum TFitEnum : std::int32_t {};
enum TFilterEnum : std::int32_t {};
enum TColourEnum : std::int32_t {};
enum TTrieEnum : std::int32_t {};

// A table ends at the row with a null name. The value 0 in that row belongs to no name, so this
// table has no rows at all.
const TStringToEnumTableEntry EmptyTable[] = {{nullptr, 0}};
const TStringToEnumTableEntry IdentityTable[] = {{"Identity", 0}, {nullptr, 0}};
// "Fit" begins four longer names and "FitB" two, so a match has to be able to end in the middle of
// another name.
const TStringToEnumTableEntry FitTable[] = {{"XYZ", 0},  {"Fit", 1},   {"FitH", 2},  {"FitV", 3}, {"FitR", 4},
                                            {"FitB", 5}, {"FitBH", 6}, {"FitBV", 7}, {nullptr, 0}};
// Values 0 and 1 have two names, the fuller one last, which decides the name given back for the
// value.
const TStringToEnumTableEntry FilterTable[] = {{"AHx", 0},           {"ASCIIHexDecode", 0}, {"A85", 1},
                                               {"ASCII85Decode", 1}, {"JBIG2Decode", 6},    {nullptr, 0}};
const TStringToEnumTableEntry InlineColourTable[] = {{"G", 0},         {"DeviceGray", 0}, {"RGB", 1},
                                                     {"DeviceRGB", 1}, {"CMYK", 2},       {"DeviceCMYK", 2},
                                                     {"I", 7},         {"Indexed", 7},    {nullptr, 0}};
// The same values as in the table above, but under the short names only, to tell two tables of one
// enumeration apart.
const TStringToEnumTableEntry ColourAbbreviationTable[] = {{"G", 0}, {"RGB", 1}, {"CMYK", 2}, {"I", 7}, {nullptr, 0}};
// Names that end inside one another, inserted in both orders.
const TStringToEnumTableEntry TrieTable[] = {{"abc", 1},   {"ab", 2},        {"a", 3},    {"abd", 4},   {"b", 5},
                                             {"bcd", 6},   {"bc", 7},        {"x", 8},    {"xyzzy", 9}, {"xyz", 10},
                                             {"\xE9", 11}, {"\xE9\xE9", 12}, {nullptr, 0}};

// Takes a plain byte string and so tests that overload. Tests that need zero bytes or EnumToString
// ask the converter themselves.
template <class E> std::int32_t Value(const TStringToEnumTableEntry* table, const char* name)
{
    return CStringToEnumFastConverter<E>::GetInstance(table).StringToEnum(name);
}

TEST(StringToEnum, EmptyTableKnowsNothing)
{
    const auto& converter = CStringToEnumFastConverter<TEmptyEnum>::GetInstance(EmptyTable);
    for (const char* name : {"", "a", "Identity"})
        EXPECT_EQ(converter.StringToEnum(name), -1) << name;
    // The end row has the value 0 too. An empty result shows that it isn't taken for a row.
    EXPECT_EQ(converter.EnumToString(static_cast<TEmptyEnum>(0)), Tsl::CString(""));
}

TEST(StringToEnum, OnlyWholeNames)
{
    struct Case {
        const char* name;
        std::int32_t value;
    };
    const Case cases[] = {{"Identity", 0}, {"", -1}, {"Ident", -1}, {"IdentityX", -1}, {"identity", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(Value<TIdentityEnum>(IdentityTable, c.name), c.value) << c.name;
    // The helper covers only plain byte strings, so the overload for Tsl::CString is asked here.
    EXPECT_EQ(
        CStringToEnumFastConverter<TIdentityEnum>::GetInstance(IdentityTable).StringToEnum(Tsl::CString("Identity")),
        0);
}

// A name is matched whole, zero bytes and what follows them included: a name
// that holds one is no row (no table name has one). The plain byte string ends
// at its zero byte, as the syntax parser's keywords do.
TEST(StringToEnum, ANameWithAZeroByteIsNoRow)
{
    const auto& converter = CStringToEnumFastConverter<TIdentityEnum>::GetInstance(IdentityTable);
    // The lengths are given because std::string would otherwise stop at the first zero byte:
    // "Identity", the zero and "Evil" make 8 + 1 + 4 = 13.
    for (const std::string& name : {std::string("Identity\0Evil", 13), std::string("Identity\0", 9),
                                    std::string("Ident\0ity", 9), std::string("\0", 1),
                                    std::string("\0Identity", 9)})
        EXPECT_EQ(converter.StringToEnum(Tsl::CString(name)), -1) << name.size();
    EXPECT_EQ(converter.StringToEnum(Tsl::CString(std::string("Identity"))), 0);
    // The same literal as a plain byte string ends after "Identity" and so matches.
    EXPECT_EQ(converter.StringToEnum("Identity\0Evil"), 0);
    const auto& keywords = CStringToEnumFastConverter<TPdfKeyword>::GetInstance(PdfKeywordTable);
    EXPECT_EQ(keywords.StringToEnum(Tsl::CString(std::string("true\0", 5))), -1);
    EXPECT_EQ(keywords.StringToEnum(Tsl::CString(std::string("true"))), KW_true);
}

TEST(StringToEnum, KeywordPrefixesAreNoKeywords)
{
    struct Case {
        const char* name;
        std::int32_t value;
    };
    // "BDC" is a keyword and "BD" is not, and "I" leads only to "ID": reaching a point inside a
    // longer keyword isn't a match.
    const Case cases[] = {{"true", KW_true}, {"tru", -1},   {"BD", -1},       {"BDC", KW_BDC},
                          {"I", -1},         {"ID", KW_ID}, {"trailerX", -1}, {"'", KW_Quote}};
    for (const Case& c : cases)
        EXPECT_EQ(Value<TPdfKeyword>(PdfKeywordTable, c.name), c.value) << c.name;
}

TEST(StringToEnum, CaseAndHighBytesMatter)
{
    EXPECT_EQ(Value<TFitEnum>(FitTable, "FitH"), 2);
    EXPECT_EQ(Value<TFitEnum>(FitTable, "fith"), -1);
    // The text begins with the complete name "FitBV". Neither that nor its repetition may count as
    // a match.
    EXPECT_EQ(Value<TFitEnum>(FitTable, "FitBVFitBVFitBV"), -1);
    // 0xC8 is the letter H (0x48) with the top bit set. A lookup that dropped that bit would take
    // this for "FitH".
    EXPECT_EQ(Value<TFitEnum>(FitTable, "Fit\xC8"), -1);
}

TEST(StringToEnum, TrieSplitsKeepEveryName)
{
    // Rows added later must not lose the earlier ones: "ab" arrives after "abc" and ends inside
    // it, while "xyzzy" arrives after "x" and runs past it.
    for (const TStringToEnumTableEntry* row = TrieTable; row->name != nullptr; ++row)
        EXPECT_EQ(Value<TTrieEnum>(TrieTable, row->name), row->value) << row->name;
    // Near misses: "xy" and "xyzz" lie on the way to longer names without being names, "abe"
    // leaves the path at its last byte, and "abcd" runs one byte past "abc".
    for (const char* other : {"abcd", "abe", "c", "xy", "xyzz", "xyzzyx", "bcde", "\xE9\xE9\xE9"})
        EXPECT_EQ(Value<TTrieEnum>(TrieTable, other), -1) << other;
}

// The bytes a node leads on by arrive from the middle, then below and above
// what it has, down to 0x01 and up to 0xFF, at the root and one level down.
const TStringToEnumTableEntry WideningTable[] = {{"m", 1},        {"mz", 2},  {"ma", 3},  {"m\x01", 4}, {"m\xFF", 5},
                                                 {"\xFF", 6},     {"\x01x", 7}, {"a", 8},   {"\x01", 9},   {"z", 10},
                                                 {"m\x80m", 11},  {nullptr, 0}};

TEST(StringToEnum, ChildTablesWidenBothWays)
{
    // All rows are asked after the whole table is in, so a name misplaced when a later row widened
    // its node shows up here.
    for (const TStringToEnumTableEntry* row = WideningTable; row->name != nullptr; ++row)
        EXPECT_EQ(Value<TTrieEnum>(WideningTable, row->name), row->value) << row->name;
    // Bytes between, below and above those a node leads on by.
    for (const char* other : {"b", "\x02", "\xFE", "mb", "m\x02", "m\xFE", "m\x80", "m\x80n", "\x01y", "n", "zz"})
        EXPECT_EQ(Value<TTrieEnum>(WideningTable, other), -1) << other;
}

TEST(StringToEnum, SynonymsAndTheLastRowNamesTheValue)
{
    const auto& filters = CStringToEnumFastConverter<TFilterEnum>::GetInstance(FilterTable);
    EXPECT_EQ(filters.StringToEnum("AHx"), 0);
    EXPECT_EQ(filters.StringToEnum("ASCIIHexDecode"), 0);
    // Two rows have the value 0. The name of the later one is returned, not the abbreviation
    // "AHx".
    EXPECT_EQ(filters.EnumToString(static_cast<TFilterEnum>(0)), Tsl::CString("ASCIIHexDecode"));
    EXPECT_EQ(filters.EnumToString(static_cast<TFilterEnum>(6)), Tsl::CString("JBIG2Decode"));
    // -1 and 7 lie just outside the values 0 to 6 of the table, and give an empty name and no
    // error.
    EXPECT_EQ(filters.EnumToString(static_cast<TFilterEnum>(-1)), Tsl::CString(""));
    EXPECT_EQ(filters.EnumToString(static_cast<TFilterEnum>(7)), Tsl::CString(""));
}

TEST(StringToEnum, EachTableHasItsOwnConverterThatStaysValid)
{
    const auto& full = CStringToEnumFastConverter<TColourEnum>::GetInstance(InlineColourTable);
    const auto& abbreviations = CStringToEnumFastConverter<TColourEnum>::GetInstance(ColourAbbreviationTable);
    // Converters are kept by table as well as by enumeration type, and asking again with the same
    // table gives the same object.
    EXPECT_NE(&full, &abbreviations);
    EXPECT_EQ(&CStringToEnumFastConverter<TColourEnum>::GetInstance(InlineColourTable), &full);
    // Asking with the other table leaves the first converter usable.
    EXPECT_EQ(full.EnumToString(static_cast<TColourEnum>(0)), Tsl::CString("DeviceGray"));
    EXPECT_EQ(abbreviations.EnumToString(static_cast<TColourEnum>(0)), Tsl::CString("G"));
    EXPECT_EQ(full.StringToEnum("DeviceRGB"), 1);
    // A name known only to the other table isn't found, so the two converters share no rows.
    EXPECT_EQ(abbreviations.StringToEnum("DeviceRGB"), -1);
}

TEST(StringToEnum, FirstUseFromManyThreads)
{
    // A type local to this test means that no other test can have built its converter, so the
    // threads really do meet at the first use.
    enum TRaceEnum : std::int32_t {};
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. The elements are read after the joins.
    std::vector<const void*> seen(8);
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop variable moves on while the thread runs.
        threads.emplace_back([i, &seen] {
            const auto& converter = CStringToEnumFastConverter<TRaceEnum>::GetInstance(FitTable);
            seen[i] = &converter;
            EXPECT_EQ(converter.StringToEnum("FitR"), 4);
        });
    }
    for (std::thread& t : threads)
        t.join();
    // One address for all eight threads means a single converter was built and shared.
    for (const void* p : seen)
        EXPECT_EQ(p, seen[0]);
}

TEST(StringToEnum, NeverBuiltInACallersArena)
{
    // Again a local type, so that the converter is built inside the block below and not found
    // ready-made.
    enum TArenaEnum : std::int32_t {};
    Tsl::CStackManager arena;
    {
        // The converter outlives the caller's arena. If its memory came from there, later calls
        // would use memory that is gone; the allocated size of 0 shows that nothing was taken.
        Tsl::CMemoryManagerSwitcher switcher(arena);
        EXPECT_EQ(Value<TArenaEnum>(FitTable, "FitB"), 5);
    }
    EXPECT_EQ(arena.AllocatedSize(), 0u);
}

TEST(StringToEnum, NullTableIsAnInternalError)
{
    ValueTest::ExpectInternalError([] { CStringToEnumFastConverter<TFitEnum>::GetInstance(nullptr); });
    // The error must not spoil the type for later calls with a proper table.
    EXPECT_EQ(Value<TFitEnum>(FitTable, "Fit"), 1);
}

// Every name of a table gives the value of its last row, every value the name
// of its last row, and no other text converts: not a proper prefix of a name,
// nor a name with one more byte.
template <class E> void ExpectRoundTrip(const TStringToEnumTableEntry* table, const char* what)
{
    const auto& converter = CStringToEnumFastConverter<E>::GetInstance(table);
    std::map<std::string, std::int32_t> valueOfName;
    std::map<std::int32_t, std::string> nameOfValue;
    // Later rows overwrite earlier ones in both maps, so they end up holding what the last row
    // says: for the two rows of value 0 in FilterTable that would be "ASCIIHexDecode".
    for (const TStringToEnumTableEntry* row = table; row->name != nullptr; ++row) {
        valueOfName[row->name] = row->value;
        nameOfValue[row->value] = row->name;
    }
    // With no rows the loops below would check nothing, and rbegin further down would have no
    // element to refer to. ASSERT ends the function here.
    ASSERT_FALSE(valueOfName.empty()) << what;
    for (const auto& [name, value] : valueOfName) {
        EXPECT_EQ(converter.StringToEnum(name.c_str()), value) << what << " " << name;
        EXPECT_EQ(converter.StringToEnum(Tsl::CString(name)), value) << what << " " << name;
        // Starts at length 0, so the empty text is tried as well.
        for (std::size_t length = 0; length < name.size(); ++length) {
            const std::string prefix = name.substr(0, length);
            // A prefix that is a name in its own right has its own value and is checked in its own
            // turn.
            if (!valueOfName.count(prefix)) {
                EXPECT_EQ(converter.StringToEnum(prefix.c_str()), -1) << what << " " << prefix;
            }
        }
        // The added byte is 0x01, the lowest that can follow in a plain byte string, since a zero
        // byte would end it.
        const std::string longer = name + "\x01";
        EXPECT_EQ(converter.StringToEnum(longer.c_str()), -1) << what << " " << name;
    }
    for (const auto& [value, name] : nameOfValue)
        EXPECT_EQ(converter.EnumToString(static_cast<E>(value)).Std(), name) << what << " " << value;
    EXPECT_TRUE(converter.EnumToString(static_cast<E>(-1)).IsEmpty()) << what;
    // The map is ordered by value, so its last key is the largest value and one more has no row.
    EXPECT_TRUE(converter.EnumToString(static_cast<E>(nameOfValue.rbegin()->first + 1)).IsEmpty()) << what;
}

TEST(StringToEnum, EveryKeywordAndEnumerationTableRoundTrips)
{
    ExpectRoundTrip<TPdfKeyword>(PdfKeywordTable, "keywords");
    ExpectRoundTrip<TCMapResourceName>(CMapResourceNameTable, "CMap resource names");
    ExpectRoundTrip<TColourSpaceFamily>(ColourSpaceFamilyTable, "colour-space families");
    ExpectRoundTrip<TColourSpaceFamily>(ColourSpaceFamilyInlineImageTable, "inline-image colour spaces");
    ExpectRoundTrip<TColourSpaceFamily>(ColourSpaceFamilyAbbreviationTable, "colour-space abbreviations");
    ExpectRoundTrip<TDestinationFitType>(DestinationFitTypeTable, "fit types");
    ExpectRoundTrip<TVisibilityExpressionOperator>(VisibilityExpressionOperatorTable, "visibility operators");
    ExpectRoundTrip<TStreamFilter>(StreamFilterTable, "filters");
    ExpectRoundTrip<TStreamFilter>(StreamFilterAbbreviationTable, "filter abbreviations");
    ExpectRoundTrip<TPaginationArtifactSubtype>(PaginationArtifactSubtypeTable, "pagination artifacts");
    // The keyword table holds its 100 keywords.
    std::set<std::int32_t> keywords;
    for (const TStringToEnumTableEntry* row = PdfKeywordTable; row->name != nullptr; ++row)
        keywords.insert(row->value);
    EXPECT_EQ(keywords.size(), 100u);
}

TEST(StringToEnum, TablesOfOneEnumerationUsedFromManyThreadsAtOnce)
{
    // The colour-space family converter is asked with the family table and
    // with the inline-image tables in turn; no caller's converter may change
    // or go away under it.
    constexpr int ThreadCount = 8;
    constexpr int Rounds = 200;
    constexpr int TableCount = 3;
    // Full names only; both; abbreviations only.
    const TStringToEnumTableEntry* const tables[TableCount] = {
        ColourSpaceFamilyTable, ColourSpaceFamilyInlineImageTable, ColourSpaceFamilyAbbreviationTable};
    std::vector<std::thread> threads;
    // One counter per thread, kept in separate elements so that the threads need no lock. The
    // test's checks run after the joins, in the main thread.
    std::vector<int> wrong(ThreadCount, 0);
    for (int t = 0; t < ThreadCount; ++t) {
        threads.emplace_back([t, &tables, &wrong] {
            for (int round = 0; round < Rounds; ++round) {
                // Threads start with different tables and move on by one each round: thread 1 asks
                // with tables 1, 2, 0 and so on, so different tables are in use at the same time.
                const int which = (t + round) % TableCount;
                const auto& converter = CStringToEnumFastConverter<TColourSpaceFamily>::GetInstance(tables[which]);
                // This second request comes while the first reference is still to be used, so it
                // would show a converter that was rebuilt for another table.
                const auto& families = CStringToEnumFastConverter<TColourSpaceFamily>::GetInstance(tables[0]);
                // Table 2 has only abbreviations, so "DeviceRGB" is unknown there. Table 0 has
                // only full names, so "I" is unknown there. Table 1 knows both.
                const std::int32_t rgb = which != 2 ? ColourSpaceFamily_DeviceRGB : -1;
                const std::int32_t indexed = which != 0 ? ColourSpaceFamily_Indexed : -1;
                if (converter.StringToEnum("DeviceRGB") != rgb || converter.StringToEnum("I") != indexed ||
                    families.EnumToString(ColourSpaceFamily_Indexed) != "Indexed")
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int count : wrong)
        EXPECT_EQ(count, 0);
}

} // namespace
