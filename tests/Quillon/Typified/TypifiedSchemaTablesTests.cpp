// The generated name tables, key names and key tables, checked against the
// facts of the dictionaries they describe.
#include "Typified.Enumerations.h"
#include "Typified.KeyNames.h"
#include "Typified/TypifiedItem.h"
#include "Tsl/Registry.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace Quillon {
namespace {

using AutoTypified::CTypifiedKeyInfo;
using TClassKeyTable = Tsl::CArray<CTypifiedKeyInfo>;

// The key table of the class registered as "Typified." and the kind; null for
// a kind that no class has.
const TClassKeyTable* FindClassKeyTable(const char* className)
{
    // The last test passes null here, and the loop below would read through it.
    if (className == nullptr)
        return nullptr;
    // Class names are plain ASCII, so widening each char gives the same text in UTF-16:
    // "CatalogDict" becomes u"Typified.CatalogDict".
    std::u16string name = u"Typified.";
    for (const char* c = className; *c; ++c)
        name += static_cast<char16_t>(*c);
    // An unregistered name ends here, so CreateObject is asked only for classes the registry
    // knows.
    if (!Tsl::IsClassRegistered(Tsl::CUnicodeString(name)))
        return nullptr;
    // The object goes out of scope on return while the callers go on reading the table, so this
    // helper relies on GetKeyTable giving a table that does not belong to the one instance.
    Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString(name));
    const auto* item = dynamic_cast<const AutoTypified::CTypifiedItem*>(object.Get());
    return item ? &item->GetKeyTable() : nullptr;
}

// Gives the conversions of different enumerations one signature with a plain integer result, so
// that a single array of cases can hold a pointer to each instantiation.
template <class E> std::int32_t ValueOf(const TStringToEnumTableEntry* table, const char* name)
{
    return EnumFromName<E>(table, Tsl::CString(name));
}

TEST(TypifiedEnumerations, NamesConvertToTheirRows)
{
    // The convert function and the table must be of the same enumeration; nothing in the types
    // ties them together. The value is the expected integer, -1 for a name the table does not
    // have.
    struct CCase {
        std::int32_t (*convert)(const TStringToEnumTableEntry*, const char*);
        const TStringToEnumTableEntry* table;
        const char* name;
        std::int32_t value;
    };
    // The rows cover aliases ("L" and "List" both give 20), a prefix of a longer name ("TO" beside
    // "TOCI" gives -1, so only whole names match) and names that must not be found, such as
    // "EnumCount".
    const CCase cases[] = {
        {&ValueOf<TStructureTreeElementDictS>, StructureTreeElementDictSTable, "L", 20},
        {&ValueOf<TStructureTreeElementDictS>, StructureTreeElementDictSTable, "List", 20},
        {&ValueOf<TStructureTreeElementDictS>, StructureTreeElementDictSTable, "TOCI", 8},
        {&ValueOf<TStructureTreeElementDictS>, StructureTreeElementDictSTable, "TO", -1},
        {&ValueOf<TType0FontDictEncoding>, Type0FontDictEncodingTable, "EnumCount", -1},
        {&ValueOf<TType0FontDictEncoding>, Type0FontDictEncodingTable, "UniKS-UCS2-V", 9},
        {&ValueOf<TStreamFilter>, StreamFilterTable, "AHx", 0},
        {&ValueOf<TStreamFilter>, StreamFilterTable, "Crypt", 9},
        {&ValueOf<TNamedActionsDictN>, NamedActionsDictNTable, "FitWidth", 20},
        {&ValueOf<TNamedActionsDictN>, NamedActionsDictNTable, "GeneralInfo", 27},
        {&ValueOf<TActionsDictS>, ActionsDictSTable, "GoToDp", 19},
        {&ValueOf<TPdfVersion>, PdfVersionTable, "2.0", 8},
        {&ValueOf<TPdfVersion>, PdfVersionTable, "1.7", 7},
        {&ValueOf<TPageLabelDictS>, PageLabelDictSTable, "r", 2},
        {&ValueOf<TPageLabelDictS>, PageLabelDictSTable, "d", -1},
        {&ValueOf<TRequirementDictS>, RequirementDictSTable, "JS", -1},
        {&ValueOf<TViewerPreferencesPageBoundary>, ViewerPreferencesPageBoundaryTable, "MediaBox", 4},
        {&ValueOf<TVisibilityExpressionOperator>, VisibilityExpressionOperatorTable, "Or", 3},
        {&ValueOf<TCryptFilterName>, CryptFilterNameTable, "StdCF", -1},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(c.convert(c.table, c.name), c.value) << c.name;
}

TEST(TypifiedEnumerations, ValuesConvertToTheLastRowOfTheirValue)
{
    // "List" and "L" share the value 20, so going from name to value and back need not return the
    // same name: "List" gives 20 and 20 gives "L".
    EXPECT_EQ(EnumToName(StructureTreeElementDictSTable, StructureTreeElementDictS_L), "L");
    EXPECT_EQ(EnumToName(StreamFilterTable, StreamFilter_FlateDecode), "FlateDecode");
    EXPECT_EQ(EnumToName(StreamFilterAbbreviationTable, StreamFilter_DCT), "DCT");
    // This filter has no row in the abbreviation table, and a value without a row gives an empty
    // name rather than the full one.
    EXPECT_EQ(EnumToName(StreamFilterAbbreviationTable, StreamFilter_JBIG2Decode), "");
    EXPECT_EQ(EnumToName(NamedActionsDictNTable, NamedActionsDictN_FitWidth), "FitVisible");
    EXPECT_EQ(EnumToName(NamedActionsDictNTable, NamedActionsDictN_FullScreen), "FullScreenMode");
    // The encoding table has ten rows and its "UniKS-UCS2-V" is 9, so 10 is the first value past
    // them.
    EXPECT_EQ(EnumToName(Type0FontDictEncodingTable, static_cast<TType0FontDictEncoding>(10)), "");
    EXPECT_EQ(EnumToName(CatalogDictPageLayoutTable, CatalogDictPageLayout_NotInTable), "");
    // The same value has a different name in each table, so the caller's choice of table decides
    // between "DeviceGray" and "G".
    EXPECT_EQ(EnumToName(ColourSpaceFamilyInlineImageTable, ColourSpaceFamily_DeviceGray), "DeviceGray");
    EXPECT_EQ(EnumToName(ColourSpaceFamilyAbbreviationTable, ColourSpaceFamily_DeviceGray), "G");
}

// Counts the rows before the one whose name is null, which ends a table. Aliases count as rows of
// their own, and a table holding only the end row gives 0, as SoundDictCOTable does.
std::size_t RowCount(const TStringToEnumTableEntry* table)
{
    std::size_t count = 0;
    while (table[count].name != nullptr)
        ++count;
    return count;
}

TEST(TypifiedEnumerations, TablesHaveTheirRows)
{
    const struct {
        const TStringToEnumTableEntry* table;
        std::size_t rows;
    } cases[] = {
        {ReaderRequirementDictSTable, 15},
        {TransitionDictSTable, 12},
        {StructureTreeElementDictSTable, 43},
        {NamedActionsDictNTable, 30},
        {StreamFilterTable, 17},
        {StreamFilterAbbreviationTable, 7},
        {Type0FontDictEncodingTable, 10},
        {RequirementDictSTable, 25},
        {RequirementDictVTable, 9},
        {SoundDictCOTable, 0},
        {BlendModeTable, 17}, // with the four non-separable modes
        {AnnotationDictSubtypeTable, 28}, // without WidgetSignature, which no standard subtype is
        {ColourSpaceFamilyTable, 11},
    };
    // The first row's name tells which table failed; for the empty table it is null, which
    // GoogleTest prints as "(null)".
    for (const auto& c : cases)
        EXPECT_EQ(RowCount(c.table), c.rows) << c.table[0].name;
}

TEST(TypifiedKeyNames, OneSharedNamePerKeyInByteOrder)
{
    EXPECT_EQ(AutoTypified::Key_Pages, "Pages");
    EXPECT_EQ(AutoTypified::Key_JBIG2Globals, "JBIG2Globals");
    // With fewer than two names the loop below would compare nothing and the test would pass
    // without a check.
    ASSERT_GT(AutoTypified::KeyNameCount, 1u);
    // Each name must be strictly less than the next one. That proves the order and also that no
    // name occurs twice, since equal names would have to stand side by side.
    for (std::size_t i = 1; i < AutoTypified::KeyNameCount; ++i)
        EXPECT_LT(AutoTypified::AllKeyNames[i - 1]->Std(), AutoTypified::AllKeyNames[i]->Std());
}

// One expected row of a key table. The class name goes without the "Typified." prefix, which
// FindClassKeyTable adds.
struct CKeyRowCase {
    const char* className;
    const char* key;
    std::int32_t sinceVersion;
    bool required;
};

// Searches from the front and returns the first row with the key, or null. The pointer leads into
// the table itself, so it is valid only as long as the table is.
const CTypifiedKeyInfo* FindRow(const TClassKeyTable& table, const char* key)
{
    for (std::size_t i = 0; i < table.GetSize(); ++i) {
        if (table[i].Key == key)
            return &table[i];
    }
    return nullptr;
}

TEST(TypifiedKeyTables, RowsCarryTheirVersionsAndRequiredFlags)
{
    // Version and required flag are separate facts: "T" of LinearizationParameterDict has version
    // 5 and is required, while "Count" of OutlineItemDict has 0 and is optional.
    const CKeyRowCase cases[] = {
        {"CatalogDict", "Type", 0, true},
        {"CatalogDict", "Pages", 0, true},
        {"CatalogDict", "Version", 4, false},
        {"CatalogDict", "ReaderRequirements", 8, false},
        {"PageObject", "LastModified", 3, false},
        {"PageObject", "AF", 8, false},
        {"PageObject", "Resources", 0, true},
        {"FileTrailerDict", "Size", 0, true},
        {"FileTrailerDict", "Encrypt", 1, false},
        {"NameDict", "XFAFlashAssets", 8, false},
        {"LinearizationParameterDict", "T", 5, true},
        {"DeveloperExtensionsDict", "BaseVersion", 0, true},
        {"ReaderRequirementDict", "OutputIntentChoice", 0, false},
        {"LZWFlateDecodeParamDict", "BitsPerComponent", 5, false},
        {"OutlineItemDict", "Count", 0, false},
    };
    for (const CKeyRowCase& c : cases) {
        const TClassKeyTable* table = FindClassKeyTable(c.className);
        // Both lookups are asserted, not just expected, because the lines after them dereference
        // the pointers.
        ASSERT_NE(table, nullptr) << c.className;
        const CTypifiedKeyInfo* row = FindRow(*table, c.key);
        ASSERT_NE(row, nullptr) << c.className << "." << c.key;
        EXPECT_EQ(row->SinceVersion, c.sinceVersion) << c.className << "." << c.key;
        EXPECT_EQ(row->Required, c.required) << c.className << "." << c.key;
    }
}

TEST(TypifiedKeyTables, OwnKeysComeBeforeTheBaseKeys)
{
    // The row count takes in own and base keys together; the first and last key pin the two ends
    // of the table.
    const struct {
        const char* className;
        std::size_t rows;
        const char* first;
        const char* last;
    } cases[] = {
        {"CatalogDict", 32, "Type", "AF"},         {"PageObject", 33, "Type", "DPart"},
        {"OutlineItemDict", 12, "Title", "Count"}, {"OutlineDict", 4, "Type", "Count"},
        {"CryptParamDict", 2, "Type", "Name"},     {"CCITTFaxDecodeParamDict", 8, "K", "DamagedRowsBeforeError"},
    };
    for (const auto& c : cases) {
        const TClassKeyTable* table = FindClassKeyTable(c.className);
        ASSERT_NE(table, nullptr) << c.className;
        // The size must be settled before the last row is read: with a shorter table, index rows -
        // 1 would lie outside it.
        ASSERT_EQ(table->GetSize(), c.rows) << c.className;
        EXPECT_EQ((*table)[0].Key, c.first) << c.className;
        EXPECT_EQ((*table)[c.rows - 1].Key, c.last) << c.className;
    }
    const TClassKeyTable* base = FindClassKeyTable("FilterParamDict");
    ASSERT_NE(base, nullptr);
    // A registered class without keys has an empty table, which differs from the null that an
    // unknown class gives below.
    EXPECT_EQ(base->GetSize(), 0u);
    EXPECT_EQ(FindClassKeyTable("NoSuchDict"), nullptr);
    EXPECT_EQ(FindClassKeyTable(nullptr), nullptr);
}

} // namespace
} // namespace Quillon
