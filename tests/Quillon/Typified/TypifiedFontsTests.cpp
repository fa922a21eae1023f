// The generated font dictionaries and their arrays: registered names, key
// tables, views and what a read leaves, the glyph metrics and Differences
// arrays with their readers, and the faults of file content they meet.
#include "ErrorTestSupport.h"
#include "Objects/DocumentImpl.h"
#include "PdfFontsListing.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Typified.CIDFontDictImpl.h"
#include "Typified.CatalogDictImpl.h"
#include "Typified.CIDFontsDictImpl.h"
#include "Typified.CIDSystemInfoDictImpl.h"
#include "Typified.CMapStreamDictImpl.h"
#include "Typified.EmbeddedFontStreamDictImpl.h"
#include "Typified.EncodingDictImpl.h"
#include "Typified.FontDescriptorDictImpl.h"
#include "Typified.FontDictImpl.h"
#include "Typified.FontFile1ObjectImpl.h"
#include "Typified.FontFile2ObjectImpl.h"
#include "Typified.FilterParameterDictArray.h"
#include "Typified.FontFile3ObjectImpl.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.ResourceDictImpl.h"
#include "Typified.SimpleFontDictImpl.h"
#include "Typified.StreamDictImpl.h"
#include "Typified.XObjectDict.h"
#include "Typified.StyleDictImpl.h"
#include "Typified.TrueTypeFontDictImpl.h"
#include "Typified.Type0FontDictImpl.h"
#include "Typified.Type1FontDictImpl.h"
#include "Typified.Type3FontDictImpl.h"
#include "Typified/GlyphMetrics.h"
#include "Typified/TypifiedStreamImpl.h"
#include "TypifiedTestSupport.h"
#include "Tsl/Registry.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ErrorTest::ExpectInternalError;

// Each row carries its own instance of the CreatesClass template, so the table pairs a registered
// name with the interface its object must have. The two checks after the loop use sibling classes
// to show that a wrong pair is told apart.
TEST(TypifiedFonts, EachRegisteredNameCreatesItsClass)
{
    struct TRow {
        const char16_t* name;
        bool (*creates)(const char16_t*);
    };
    const TRow rows[] = {
        {u"Typified.FontDict", &CreatesClass<IFontDict>},
        {u"Typified.SimpleFontDict", &CreatesClass<ISimpleFontDict>},
        {u"Typified.Type1FontDict", &CreatesClass<IType1FontDict>},
        {u"Typified.TrueTypeFontDict", &CreatesClass<ITrueTypeFontDict>},
        {u"Typified.Type3FontDict", &CreatesClass<IType3FontDict>},
        {u"Typified.Type0FontDict", &CreatesClass<IType0FontDict>},
        {u"Typified.CIDFontDict", &CreatesClass<ICIDFontDict>},
        {u"Typified.CIDSystemInfoDict", &CreatesClass<ICIDSystemInfoDict>},
        {u"Typified.FontDescriptorDict", &CreatesClass<IFontDescriptorDict>},
        {u"Typified.CIDFontsDict", &CreatesClass<ICIDFontsDict>},
        {u"Typified.StyleDict", &CreatesClass<IStyleDict>},
        {u"Typified.EncodingDict", &CreatesClass<IEncodingDict>},
        {u"Typified.EmbeddedFontStreamDict", &CreatesClass<IEmbeddedFontStreamDict>},
        {u"Typified.FontFile1Object", &CreatesClass<IFontFile1Object>},
        {u"Typified.FontFile2Object", &CreatesClass<IFontFile2Object>},
        {u"Typified.FontFile3Object", &CreatesClass<IFontFile3Object>},
        {u"Typified.CMapStreamDict", &CreatesClass<ICMapStreamDict>},
    };
    for (const TRow& row : rows)
        EXPECT_TRUE(row.creates(row.name)) << Tsl::CUnicodeString(row.name).ToUtf8();
    EXPECT_FALSE(CreatesClass<IType0FontDict>(u"Typified.Type1FontDict"));
    EXPECT_FALSE(CreatesClass<IFontFile2Object>(u"Typified.FontFile3Object"));
}

// Writes a class's key table as text: key, colon, SinceVersion, an r when required, then a space.
// A required Type with version 0 becomes "Type:0r ". The space after the last key lets the
// expected strings be joined end to end. A name whose object is no typed item gives "none".
std::string KeyRows(const char16_t* name)
{
    Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString(name));
    const auto* item = dynamic_cast<const CTypifiedItem*>(object.Get());
    if (!item)
        return "none";
    std::string rows;
    const Tsl::CArray<CTypifiedKeyInfo>& table = item->GetKeyTable();
    for (std::size_t i = 0; i < table.GetSize(); ++i)
        rows += table[i].Key.Std() + ":" + std::to_string(table[i].SinceVersion) + (table[i].Required ? "r " : " ");
    return rows;
}

TEST(TypifiedFonts, KeyTablesGiveOwnKeysThenTheBaseKeys)
{
    // The expected rows are put together as the classes build on each other: own keys first, then
    // those of the base. The order is part of the comparison, because the whole table is compared
    // as one string.
    const std::string font = "Type:0r Subtype:0r ToUnicode:2 ";
    const std::string simple = "Name:0 FontDescriptor:0r FirstChar:0r LastChar:0r Widths:0r Encoding:0 " + font;
    const std::string descriptor =
        "Type:0r FontName:0r FontFamily:0 FontStretch:0 FontWeight:0 Flags:0r FontBBox:0 ItalicAngle:0r Ascent:0 "
        "Descent:0 Leading:0 CapHeight:0 XHeight:0 StemV:0 StemH:0 AvgWidth:0 MaxWidth:0 MissingWidth:0 FontFile:0 "
        "FontFile2:1 FontFile3:2 CharSet:1 CIDSet:0 ";
    const std::string stream = "Length:0r Filter:0 DecodeParms:0 F:2 FFilter:2 FDecodeParms:2 DL:5 ";
    const std::string embedded = "Length1:0 Length2:0 Length3:0 Subtype:2 Metadata:4 " + stream;
    struct TRow {
        const char16_t* name;
        std::string rows;
    };
    // A key that a class declares again appears twice: Type1FontDict has its own Subtype in front
    // and the one of the font keys at the end. CIDFontDict ends without the common font keys, so
    // it has no ToUnicode, but lists Type and Subtype itself.
    const TRow rows[] = {
        {u"Typified.FontDict", font},
        {u"Typified.SimpleFontDict", simple},
        {u"Typified.Type1FontDict", "Subtype:0r BaseFont:0r " + simple},
        {u"Typified.TrueTypeFontDict", "Subtype:0r BaseFont:0r " + simple},
        {u"Typified.Type3FontDict", "FontBBox:0r FontMatrix:0r CharProcs:0r Resources:2 " + simple},
        {u"Typified.Type0FontDict", "BaseFont:0r Encoding:0r DescendantFonts:0r " + font},
        {u"Typified.CIDFontDict", "Type:0r Subtype:0r BaseFont:0r CIDSystemInfo:0r FontDescriptor:0r DW:0 W:0 DW2:0 "
                                  "W2:0 CIDToGIDMap:0 "},
        {u"Typified.CIDSystemInfoDict", "Registry:0r Ordering:0r Supplement:0r "},
        {u"Typified.FontDescriptorDict", descriptor},
        {u"Typified.CIDFontsDict", "Style:0 Lang:5 FD:0 " + descriptor},
        {u"Typified.StyleDict", "Panose:0 "},
        {u"Typified.EncodingDict", "Type:0 BaseEncoding:0 Differences:0 "},
        {u"Typified.EmbeddedFontStreamDict", embedded},
        {u"Typified.FontFile1Object", embedded},
        {u"Typified.FontFile2Object", embedded},
        {u"Typified.FontFile3Object", embedded},
        {u"Typified.CMapStreamDict", "Type:0r CMapName:0r CIDSystemInfo:0r WMode:0 UseCMap:0 " + stream},
    };
    for (const TRow& row : rows)
        EXPECT_EQ(KeyRows(row.name), row.rows) << Tsl::CUnicodeString(row.name).ToUtf8();
}

// A new item of a class, made by the factory.
template <class I> Tsl::CPtr<I> MakeNew(CTypifiedDocument& doc, const char16_t* name)
{
    // The factory hands back the general item; the cast gives null when the class does not have
    // the interface asked for, which callers check where they depend on it.
    Tsl::CPtr<ITypifiedItem> item;
    doc.Factory()->CreateTypifiedNew(item, Tsl::CUnicodeString(name));
    return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
}

// Gives the raw dictionary behind a typed item, to check what was really written and not what a
// getter makes of it. The item must have a dictionary, and the reference is good while that
// dictionary lives.
const CPdfDictionary& DictionaryOf(ITypifiedItem& item)
{
    return *Tsl::CheckedCast<CTypifiedItem>(&item)->GetDictionary();
}

TEST(TypifiedFonts, NewFontsTakeTheirKindNamesAndReadsWriteNone)
{
    CTypifiedDocument doc;
    Tsl::CPtr<ITrueTypeFontDict> made = MakeNew<ITrueTypeFontDict>(doc, u"Typified.TrueTypeFontDict");
    ASSERT_TRUE(made);
    // No setter has run yet: Type and Subtype come from making the item.
    EXPECT_EQ(NameAt(DictionaryOf(*made), "Type"), "Font");
    EXPECT_EQ(NameAt(DictionaryOf(*made), "Subtype"), "TrueType");
    EXPECT_EQ(made->GetSubtype(), FontDictSubtype_TrueType);
    Tsl::CPtr<IType0FontDict> type0 = MakeNew<IType0FontDict>(doc, u"Typified.Type0FontDict");
    EXPECT_EQ(NameAt(DictionaryOf(*type0), "Subtype"), "Type0");
    Tsl::CPtr<ICMapStreamDict> cmap = MakeNew<ICMapStreamDict>(doc, u"Typified.CMapStreamDict");
    EXPECT_EQ(NameAt(DictionaryOf(*cmap), "Type"), "CMap");

    // A font of a file: the views read it and add nothing.
    Tsl::CPtr<CPdfDictionary> existing = doc.Dict({{"BaseFont", doc.values.Name("Helvetica")}});
    Tsl::CPtr<CFontDictImpl> font = doc.Wrap<CFontDictImpl>(existing.Get());
    // The dictionary has neither Type nor Subtype, and the conversion still gives a view: the
    // caller chooses the kind, and an absent name does not stop it.
    Tsl::CPtr<ISimpleFontDict> simple = font->AsSimpleFontDict();
    ASSERT_TRUE(simple);
    Tsl::CPtr<IType1FontDict> type1 = simple->AsType1FontDict();
    ASSERT_TRUE(type1);
    EXPECT_EQ(type1->GetBaseFont(), Tsl::CString("Helvetica"));
    // The view's class does not stand in for the key: through a Type 1 view an absent Subtype
    // still reads as NotInTable.
    EXPECT_EQ(type1->GetSubtype(), FontDictSubtype_NotInTable);
    // BaseFont is still the one key, so neither the conversions nor the reads added Type or
    // Subtype.
    EXPECT_EQ(existing->GetCount(), 1);
    // Converting to the kind the view already has returns the same object, not a second wrapper.
    EXPECT_EQ(simple->AsSimpleFontDict().Get(), simple.Get());
    // Asking a Type 1 view for a sibling kind is a mistake of the program, not damage in the file,
    // so it is an internal error.
    ExpectInternalError([&] { type1->AsTrueTypeFontDict(); });
    ExpectInternalError([&] { type1->AsType0FontDict(); });
    EXPECT_EQ(type1->AsType1FontDict().Get(), static_cast<IType1FontDict*>(type1.Get()));
}

TEST(TypifiedFonts, AsCIDFontsDictKeepsTheTypeItFinds)
{
    CTypifiedDocument doc;
    // The first round leaves Type out and the second has it. The conversion must neither add the
    // key nor change it, so afterwards it reads as the round's own text.
    for (const char* type : {"", "FontDescriptor"}) {
        SCOPED_TRACE(type);
        Tsl::CPtr<CPdfDictionary> dictionary = doc.Dict({{"FontName", doc.values.Name("F")}});
        if (*type)
            dictionary->SetAt(Tsl::CString("Type"), doc.values.Name(type).Get());
        Tsl::CPtr<CFontDescriptorDictImpl> descriptor = doc.Wrap<CFontDescriptorDictImpl>(dictionary.Get());
        Tsl::CPtr<ICIDFontsDict> cid = descriptor->AsCIDFontsDict();
        ASSERT_TRUE(cid);
        EXPECT_EQ(NameAt(*dictionary, "Type"), type);
        EXPECT_EQ(cid->GetFontName(), Tsl::CString("F"));
        // Keys the descriptor does not have give their empty answers through the new view: a count
        // of 0 for FD and NotInTable for Lang.
        EXPECT_EQ(cid->GetFDCount(), 0);
        EXPECT_EQ(cid->GetLang(), CIDFontsDictLang_NotInTable);
        EXPECT_EQ(cid->AsCIDFontsDict().Get(), cid.Get());
    }
}

TEST(TypifiedFonts, DifferencesReadCodesAndNamesAndSkipOtherElements)
{
    CTypifiedDocument doc;
    auto& v = doc.values;
    Tsl::CPtr<CPdfDictionary> dictionary = doc.Dict(
        {{"Differences", v.Array({v.Int(24), v.Name("breve"), v.Name("caron"), v.Int(39), v.Name("quotesingle")})}});
    Tsl::CPtr<CEncodingDictImpl> encoding = doc.Wrap<CEncodingDictImpl>(dictionary.Get());
    // The count is of stored elements, codes and names alike: two integers and three names make 5,
    // though they describe three glyphs.
    EXPECT_EQ(encoding->GetDifferencesCount(), 5);
    Tsl::CPtr<IEncodingArray> differences = encoding->GetDifferences();
    ASSERT_TRUE(differences);
    EXPECT_EQ(differences->GetCount(), 5);
    // Kind 1 is an integer, kind 0 a name.
    const std::int32_t kinds[] = {1, 0, 0, 1, 0};
    for (std::int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(differences->GetElementKindAt(i), kinds[i]) << i;
    EXPECT_EQ(differences->GetIntAt(0), 24);
    EXPECT_EQ(differences->GetNameAt(2), Tsl::CString("caron"));
    // Asking an element for the wrong kind gives an empty name or 0 and no error, so
    // GetElementKindAt is needed to tell a real 0 from a name. An index outside the array is
    // different: with 5 elements, index 5 is an internal error for reading and writing.
    EXPECT_EQ(differences->GetNameAt(0), Tsl::CString());
    EXPECT_EQ(differences->GetIntAt(1), 0);
    ExpectInternalError([&] { differences->GetNameAt(5); });
    ExpectInternalError([&] { differences->SetIntAt(5, 1); });

    // Elements of other kinds (a string, a real, an array, a null) are passed
    // over; codes outside 0..255 give nothing until the next integer.
    Tsl::CPtr<CPdfDictionary> odd = doc.Dict({{"Differences",
        v.Array({v.Int(32), v.String("space"), v.Name("space"), v.Real(5.5), v.Name("exclam"), v.Array(), v.Null(),
                 v.Int(300), v.Name("toolarge"), v.Int(-1), v.Name("negative"), v.Int(255), v.Name("ydieresis"),
                 v.Name("past")})}});
    Tsl::CPtr<CEncodingDictImpl> oddEncoding = doc.Wrap<CEncodingDictImpl>(odd.Get());
    // Code 32 goes to space, since the string before it does not use up a code. The real is passed
    // over and exclam gets 33. 300 and -1 are out of range, so toolarge and negative are dropped.
    // 255 goes to ydieresis, and past would be 256, so it is dropped too. Three entries remain.
    const std::vector<TDifference> read = ReadDifferences(*oddEncoding->GetDifferences());
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].code, 32);
    EXPECT_EQ(read[0].name, Tsl::CString("space"));
    EXPECT_EQ(read[1].code, 33);
    EXPECT_EQ(read[1].name, Tsl::CString("exclam"));
    EXPECT_EQ(read[2].code, 255);
    EXPECT_EQ(read[2].name, Tsl::CString("ydieresis"));
    // Kind -1 stands for an element that is neither integer nor name, here the string at index 1.
    EXPECT_EQ(oddEncoding->GetDifferences()->GetElementKindAt(1), -1);
}

TEST(TypifiedFonts, ADescendantIsReadOnlyWhenThereIsExactlyOne)
{
    CTypifiedDocument doc;
    auto& v = doc.values;
    // Makes a new dictionary at each call, so the two descendants in the row "two" are separate
    // values.
    const auto cid = [&] { return doc.Dict({{"Subtype", v.Name("CIDFontType2")}, {"BaseFont", v.Name("X")}}); };
    struct TRow {
        const char* what;
        Tsl::CPtr<CPdfValue> descendants; // null for none
        bool found;
    };
    // The accepted shapes are an array of one dictionary, direct or through a reference, and a
    // single dictionary standing without its array. An element that leads to no dictionary counts
    // as no descendant and raises no error.
    const TRow rows[] = {
        {"absent", nullptr, false},
        {"empty", Tsl::CPtr<CPdfValue>(v.Array().Get()), false},
        {"two", Tsl::CPtr<CPdfValue>(v.Array({cid(), cid()}).Get()), false},
        {"an integer", Tsl::CPtr<CPdfValue>(v.Array({v.Int(3)}).Get()), false},
        {"a dangling reference", Tsl::CPtr<CPdfValue>(v.Array({doc.Dangling(40)}).Get()), false},
        {"one direct", Tsl::CPtr<CPdfValue>(v.Array({cid()}).Get()), true},
        {"one single dictionary", Tsl::CPtr<CPdfValue>(cid().Get()), true},
        {"one through a reference", Tsl::CPtr<CPdfValue>(v.Array({doc.Ref(41, cid())}).Get()), true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        Tsl::CPtr<CPdfDictionary> dictionary = doc.Dict({{"Subtype", v.Name("Type0")}});
        if (row.descendants)
            dictionary->SetAt(Tsl::CString("DescendantFonts"), row.descendants.Get());
        // The copy is taken before the dictionary is wrapped, so the comparison at the end also
        // covers anything the wrapping itself might write.
        Tsl::CPtr<CPdfValue> before = doc.values.Clone(dictionary.Get());
        Tsl::CPtr<CType0FontDictImpl> font = doc.Wrap<CType0FontDictImpl>(dictionary.Get());
        Tsl::CPtr<ICIDFontDict> descendant = GetDescendantFont(*font);
        EXPECT_EQ(static_cast<bool>(descendant), row.found);
        if (descendant) {
            EXPECT_EQ(descendant->GetBaseFont(), Tsl::CString("X"));
        }
        // The read made nothing indirect and wrote nothing.
        EXPECT_TRUE(before->IsEqual(dictionary.Get()));
    }
}

TEST(TypifiedFonts, ReadingTheArraysOfAFontStoresNone)
{
    CTypifiedDocument doc;
    Tsl::CPtr<CPdfDictionary> cidDict = doc.Dict({{"Subtype", doc.values.Name("CIDFontType2")}});
    Tsl::CPtr<CCIDFontDictImpl> cid = doc.Wrap<CCIDFontDictImpl>(cidDict.Get());
    EXPECT_EQ(cid->GetWCount(), 0);
    // A getter for an absent array gives an empty array object that is not in the dictionary yet.
    // Callers need no null test, and HasW still answers false.
    Tsl::CPtr<IGlyphMetricsArray> w = cid->GetW();
    Tsl::CPtr<IGlyphMetricsArray> w2 = cid->GetW2();
    ASSERT_TRUE(w && w2);
    EXPECT_EQ(w->GetCount(), 0);
    EXPECT_TRUE(ReadWidthRuns(*w).empty());
    EXPECT_FALSE(cid->HasW());
    EXPECT_FALSE(cid->HasW2());

    Tsl::CPtr<CPdfDictionary> encodingDict = doc.Dict();
    Tsl::CPtr<CEncodingDictImpl> encoding = doc.Wrap<CEncodingDictImpl>(encodingDict.Get());
    Tsl::CPtr<IEncodingArray> differences = encoding->GetDifferences();
    ASSERT_TRUE(differences);
    EXPECT_TRUE(ReadDifferences(*differences).empty());
    EXPECT_FALSE(encoding->HasDifferences());

    Tsl::CPtr<CPdfDictionary> streamDict = doc.Dict({{"Length1", doc.values.Int(10)}});
    Tsl::CPtr<CFontFile2ObjectImpl> program = doc.Wrap<CFontFile2ObjectImpl>(streamDict.Get());
    EXPECT_EQ(program->GetDecodeParms()->GetCount(), 0);
    EXPECT_EQ(program->GetFDecodeParms()->GetCount(), 0);
    EXPECT_EQ(program->GetLength1(), 10);
    // The counts are those the dictionaries started with, 1, 0 and 1, so none of the reads above
    // stored an empty array.
    EXPECT_EQ(cidDict->GetCount(), 1);
    EXPECT_EQ(encodingDict->GetCount(), 0);
    EXPECT_EQ(streamDict->GetCount(), 1);

    // The first change stores the array the read handed out.
    w->AppendInt(1);
    EXPECT_TRUE(cid->HasW());
    EXPECT_EQ(cid->GetWCount(), 1);
    // The first append puts the array under Differences; the second goes into that same array, so
    // the count read through the encoding is 2.
    differences->AppendInt(65);
    differences->AppendName(Tsl::CString("A"));
    EXPECT_EQ(encoding->GetDifferencesCount(), 2);
}

TEST(TypifiedFonts, GlyphMetricsArraysTellTheirElements)
{
    CTypifiedDocument doc;
    auto& v = doc.values;
    // The indexes used below: 0 is the integer 1, 1 the inner array, 2 to 4 the integers 10, 20
    // and 1000, 5 the real, 6 a reference to an object holding 7, and 7 the name.
    Tsl::CPtr<CPdfDictionary> dictionary = doc.Dict({{"W",
        v.Array({v.Int(1), v.Array({v.Int(500), v.Int(600)}), v.Int(10), v.Int(20), v.Int(1000), v.Real(500.5),
                 doc.Ref(50, Tsl::CPtr<CPdfValue>(v.Int(7).Get())), v.Name("odd")})}});
    Tsl::CPtr<CCIDFontDictImpl> cid = doc.Wrap<CCIDFontDictImpl>(dictionary.Get());
    Tsl::CPtr<IGlyphMetricsArray> w = cid->GetW();
    ASSERT_EQ(w->GetCount(), 8);
    // 0 is an integer, 1 a real, 2 an array and -1 anything else. The reference at index 6 is told
    // by what it leads to, hence 0, although GetIntAt does not follow it.
    const std::int32_t kinds[] = {0, 2, 0, 0, 0, 1, 0, -1};
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(w->GetElementKindAt(i), kinds[i]) << i;
    Tsl::CPtr<IGlyphMetricsArray> run = w->GetArrayAt(1);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->GetCount(), 2);
    // GetNumberAt takes integers and reals alike, while GetIntAt gives 0 for the real 500.5.
    EXPECT_EQ(run->GetNumberAt(0), 500.0);
    EXPECT_EQ(w->GetIntAt(1), 0);
    EXPECT_EQ(w->GetIntAt(5), 0);
    EXPECT_EQ(w->GetNumberAt(5), 500.5);
    EXPECT_EQ(w->GetIntAt(6), 0); // a reference is not followed by the getter
    EXPECT_FALSE(w->GetArrayAt(0));
    // With 8 elements the valid indexes for reading are 0 to 7. An insertion may also name 8, the
    // end, so 9 is the first index it refuses.
    ExpectInternalError([&] { w->GetIntAt(8); });
    ExpectInternalError([&] { w->InsertIntAt(9, 1); });
    ExpectInternalError([&] { w->AppendArray(nullptr); });

    // The reader takes the runs and passes over what is no run.
    const std::vector<TWidthRun> runs = ReadWidthRuns(*w);
    ASSERT_EQ(runs.size(), 3u);
    double width = 0.0;
    // The inner array starts at code 1, so code 2 takes its second width, 600. Code 15 lies within
    // 10 to 20 and takes 1000. Code 3 lies between the two and has no width, which lets a caller
    // fall back on a default.
    EXPECT_TRUE(FindWidth(runs, 2, width));
    EXPECT_EQ(width, 600.0);
    EXPECT_TRUE(FindWidth(runs, 15, width));
    EXPECT_EQ(width, 1000.0);
    EXPECT_FALSE(FindWidth(runs, 3, width));

    Tsl::CPtr<CPdfDictionary> empty = doc.Dict();
    Tsl::CPtr<CCIDFontDictImpl> fresh = doc.Wrap<CCIDFontDictImpl>(empty.Get());
    Tsl::CPtr<IGlyphMetricsArray> outer = fresh->GetW();
    // W is absent here, so inserting the inner array must store the outer one as well. The inner
    // array is a live view: the 3 appended through it shows up when W is read again from the font.
    Tsl::CPtr<IGlyphMetricsArray> inner = outer->InsertNewArrayAt(0);
    inner->AppendInt(3);
    ASSERT_EQ(fresh->GetWCount(), 1);
    EXPECT_EQ(fresh->GetW()->GetArrayAt(0)->GetIntAt(0), 3);
}

// Ranges come from the file and may be of any size, so reading one must not take time or memory in
// proportion to the codes it covers.
TEST(TypifiedFonts, AnAbsurdWidthRangeIsOneRunReadInOneStep)
{
    CTypifiedDocument doc;
    auto& v = doc.values;
    // Three triples: 0 to 2147483647 with width 500, then two whose last code lies below their
    // first, 9223372036854775807 to 0 and 0 to -5. The latter two give no run, which leaves one.
    Tsl::CPtr<CPdfDictionary> dictionary = doc.Dict({{"W",
        v.Array({v.Int(0), v.Int(2147483647), v.Int(500), v.Int(9223372036854775807LL), v.Int(0), v.Int(1),
                 v.Int(0), v.Int(-5), v.Int(3)})}});
    Tsl::CPtr<CCIDFontDictImpl> cid = doc.Wrap<CCIDFontDictImpl>(dictionary.Get());
    const auto start = std::chrono::steady_clock::now();
    const std::vector<TWidthRun> runs = ReadWidthRuns(*cid->GetW());
    double width = 0.0;
    EXPECT_TRUE(FindWidth(runs, 2147483646, width));
    // One run, whatever its width: the bound only guards against a read
    // that walks the range code by code.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs[0].last, 2147483647);
    EXPECT_EQ(width, 500.0);
    // One past the last code of the run; the value does not fit 32 bits, so the lookup must not
    // cut it down to a code inside the run.
    EXPECT_FALSE(FindWidth(runs, 2147483648LL, width));
}

TEST(TypifiedFonts, SimpleFontKeysReadAsTheFileHasThem)
{
    CTypifiedDocument doc;
    auto& v = doc.values;
    Tsl::CPtr<CPdfDictionary> dictionary = doc.Dict({{"Subtype", v.Name("TrueType")},
        {"FirstChar", v.Real(32.0)}, {"LastChar", v.Int(33)},
        {"Widths", doc.Ref(60, Tsl::CPtr<CPdfValue>(v.Array({v.Int(500), v.Int(600)}).Get()))},
        {"Encoding", v.Name("WinAnsiEncoding")}});
    Tsl::CPtr<CTrueTypeFontDictImpl> font = doc.Wrap<CTrueTypeFontDictImpl>(dictionary.Get());
    EXPECT_EQ(font->GetFirstChar(), 32); // a real that holds a whole number
    EXPECT_EQ(font->GetLastChar(), 33);
    // Widths is stored behind a reference, which the count and the element getter both follow.
    EXPECT_EQ(font->GetWidthsCount(), 2);
    EXPECT_EQ(font->GetWidthsAt(1), 600.0);
    // An index past the end reads as width 0.0 here, unlike the array classes, whose getters raise
    // an error. Writing is strict: with two widths, SetWidthsAt takes 0 and 1, and InsertWidthsAt
    // takes 0 to 2.
    EXPECT_EQ(font->GetWidthsAt(2), 0.0);
    // Encoding may be a name or a dictionary. The kind tells which one is stored, and the accessor
    // for the other form gives null.
    EXPECT_EQ(font->GetEncodingKind(), PdfValueName);
    EXPECT_EQ(font->GetEncodingAsName(), BaseEncoding_WinAnsiEncoding);
    EXPECT_FALSE(font->GetEncodingAsDict());
    EXPECT_FALSE(font->GetFontDescriptor());
    ExpectInternalError([&] { font->SetWidthsAt(2, 1.0); });
    ExpectInternalError([&] { font->InsertWidthsAt(3, 1.0); });

    Tsl::CPtr<CPdfDictionary> type3Dict = doc.Dict({{"FontMatrix", v.Array({v.Real(0.001), v.Int(0), v.Int(0), v.Real(0.001), v.Int(0)})}});
    Tsl::CPtr<CType3FontDictImpl> type3 = doc.Wrap<CType3FontDictImpl>(type3Dict.Get());
    // Five numbers are no matrix: the identity is read.
    const CPdfMatrix matrix = type3->GetFontMatrix();
    const double identity[] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    for (int i = 0; i < CPdfMatrix::ElementCount; ++i)
        EXPECT_EQ(matrix.Elements[i], identity[i]) << i;
    type3->SetFontMatrix(CPdfMatrix{{0.001, 0.0, 0.0, 0.001, 0.0, 0.0}});
    EXPECT_EQ(type3->GetFontMatrix().Elements[0], 0.001);
    // The second number of a CPdfRect is the top, so the 800 set here is what Top gives back.
    type3->SetFontBBox(CPdfRect{0, 800, 1000, -200});
    EXPECT_EQ(type3->GetFontBBox().Top, 800.0);
    EXPECT_EQ(type3->GetCharProcsCount(), 0);
    EXPECT_FALSE(type3->GetCharProcsEntry(Tsl::CString("a")));
    // CharProcs does not exist yet, so adding the entry also makes the map. Asking for "a" again
    // with get-or-create finds it, and the count stays at 1.
    Tsl::CPtr<ITypifiedStream> glyph = type3->AddCharProcsEntry(Tsl::CString("a"));
    ASSERT_TRUE(glyph);
    EXPECT_EQ(type3->GetCharProcsCount(), 1);
    EXPECT_TRUE(type3->GetOrCreateCharProcsEntry(Tsl::CString("a")));
    EXPECT_EQ(type3->GetCharProcsCount(), 1);
    EXPECT_EQ(type3->GetCharProcsKeyAt(0), Tsl::CString("a"));
}

TEST(TypifiedFonts, AnEntryOfAMapAlreadyThereIsReadWhereItStandsAndEveryWriteOfAMapIsAnEdit)
{
    CTypifiedDocument doc;
    CPdfObject* glyph = doc.AddObject(5, doc.Dict());
    // A glyph procedure is a stream, so object 5 gets an empty stream part besides its dictionary
    // before the map refers to it.
    CTypifiedObjectsFactory::CreateEmptyStreamPart(*glyph);
    Tsl::CPtr<CPdfDictionary> procedures = doc.Dict({{"a", Tsl::CPtr<CPdfValue>(doc.RefTo(glyph).Get())}});
    Tsl::CPtr<CPdfDictionary> type3Dict = doc.Dict({{"CharProcs", Tsl::CPtr<CPdfValue>(procedures.Get())}});
    Tsl::CPtr<CType3FontDictImpl> type3 = doc.Wrap<CType3FontDictImpl>(type3Dict.Get());
    CEditsHeard heard;
    doc.document->SetValueEditListener(&heard);
    // A procedure there is read as it stands: the map stays where it is
    // (direct) and nothing is edited.
    Tsl::CPtr<ITypifiedStream> there = type3->GetOrCreateCharProcsEntry(Tsl::CString("a"));
    ASSERT_TRUE(there);
    // The stream handed out stands on object 5 itself, not on a copy or a new object.
    EXPECT_EQ(Tsl::CheckedCast<CTypifiedStreamImpl>(there.Get())->GetPdfObject(), glyph);
    EXPECT_EQ(type3Dict->Lookup(Tsl::CString("CharProcs")), procedures.Get());
    EXPECT_TRUE(heard.dictionaries.empty());
    // A new entry, made or got-or-made, and a removal are edits of the map.
    const std::int64_t map = procedures->CObjectUniqueId::Get();
    struct TCase {
        const char* what;
        void (*write)(CType3FontDictImpl& font);
    };
    // The cases run in this order on one font: the map starts with a, gains b, gains c, then loses
    // a, which leaves the 2 entries counted after the loop.
    const TCase cases[] = {
        {"an entry made", [](CType3FontDictImpl& font) { ASSERT_TRUE(font.AddCharProcsEntry(Tsl::CString("b"))); }},
        {"an entry got or made",
         [](CType3FontDictImpl& font) { ASSERT_TRUE(font.GetOrCreateCharProcsEntry(Tsl::CString("c"))); }},
        {"an entry removed", [](CType3FontDictImpl& font) { font.RemoveCharProcsEntry(Tsl::CString("a")); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each write, so an edit heard in an earlier case cannot pass for this one.
        heard.dictionaries.clear();
        c.write(*type3);
        EXPECT_EQ(heard.dictionaries.count(map), 1u);
    }
    EXPECT_EQ(type3->GetCharProcsCount(), 2);
    // A map of destinations the same.
    Tsl::CPtr<CPdfDictionary> dests = doc.Dict();
    Tsl::CPtr<CPdfDictionary> catalogDict = doc.Dict({{"Dests", Tsl::CPtr<CPdfValue>(dests.Get())}});
    heard.dictionaries.clear();
    ASSERT_TRUE(doc.Wrap<CCatalogDictImpl>(catalogDict.Get())->CreateDestsEntry(Tsl::CString("d")));
    EXPECT_EQ(heard.dictionaries.count(dests->CObjectUniqueId::Get()), 1u);
    // The listener is a local declared after the document and so is destroyed before it; taking it
    // out first keeps the document from calling a dead object.
    doc.document->SetValueEditListener(nullptr);
}

// A get-or-create of a map entry that the file holds directly as a value of
// another kind (a glyph procedure of 42) is the file's damage: the file
// error, the map as it was. A reference stays a reference, read as it is.
TEST(TypifiedFonts, AGetOrCreateOfAMapEntryHeldAsAnotherKindIsTheFileError)
{
    CTypifiedDocument doc;
    auto& v = doc.values;
    Tsl::CPtr<CPdfDictionary> procedures = doc.Dict({{"a", v.Int(42)}, {"b", v.Name("Nope")}});
    Tsl::CPtr<CPdfDictionary> type3Dict = doc.Dict({{"CharProcs", Tsl::CPtr<CPdfValue>(procedures.Get())}});
    Tsl::CPtr<CType3FontDictImpl> type3 = doc.Wrap<CType3FontDictImpl>(type3Dict.Get());
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        // The error expected is the one for an invalid file, not the internal error of a wrong
        // call: the caller did nothing wrong, the content did.
        ErrorTest::ExpectCheckError(ErrorTest::InvalidFile,
                                    [&] { type3->GetOrCreateCharProcsEntry(Tsl::CString(name)); });
        EXPECT_EQ(procedures->GetCount(), 2);
    }
    // A plain read of the same damaged entry gives null and no error; it is get-or-create that
    // refuses, since it would otherwise have to replace what the file holds.
    EXPECT_FALSE(type3->GetCharProcsEntry(Tsl::CString("a")));

    // The same rule for another class and another map: a font entry that is an integer is refused
    // and stays an integer.
    Tsl::CPtr<CPdfDictionary> fonts = doc.Dict({{"F1", v.Int(42)}});
    Tsl::CPtr<CPdfDictionary> resourcesDict = doc.Dict({{"Font", Tsl::CPtr<CPdfValue>(fonts.Get())}});
    Tsl::CPtr<CResourceDictImpl> resources = doc.Wrap<CResourceDictImpl>(resourcesDict.Get());
    ErrorTest::ExpectCheckError(ErrorTest::InvalidFile, [&] { resources->GetOrCreateFontEntry(Tsl::CString("F1")); });
    EXPECT_EQ(fonts->Lookup(Tsl::CString("F1"))->GetType(), PdfValueInt);
    // An entry that is not there is made as before.
    EXPECT_TRUE(resources->GetOrCreateFontEntry(Tsl::CString("F2")));
}

// A get-or-create over a reference to an object that holds null takes the
// object as holding nothing, as a dangling reference is taken: the object
// gets its dictionary, made for its class, which writes its names.
TEST(TypifiedFonts, AGetOrCreateOverAnObjectThatHoldsNullGivesItItsDictionary)
{
    CTypifiedDocument doc;
    CPdfObject* held = doc.AddObject(7, CPdfNull::Create());
    Tsl::CPtr<CPdfDictionary> fontDict =
        doc.Dict({{"Subtype", doc.values.Name("Type1")}, {"FontDescriptor", Tsl::CPtr<CPdfValue>(doc.RefTo(held).Get())}});
    Tsl::CPtr<CType1FontDictImpl> font = doc.Wrap<CType1FontDictImpl>(fontDict.Get());
    // The plain getter treats the null as no descriptor, and the object still holds its null
    // afterwards.
    EXPECT_FALSE(font->GetFontDescriptor());
    EXPECT_EQ(held->GetValue()->GetType(), PdfValueNull);
    Tsl::CPtr<IFontDescriptorDict> descriptor = font->GetOrCreateFontDescriptor(true);
    ASSERT_TRUE(descriptor);
    // The new dictionary goes into object 7, where the reference already points. The font's entry
    // therefore stays a reference, and anything else that refers to object 7 sees the descriptor
    // too.
    ASSERT_EQ(held->GetValue()->GetType(), PdfValueDictionary);
    EXPECT_EQ(NameAt(*held->GetValue()->AsDictionary(), "Type"), "FontDescriptor");
    EXPECT_EQ(fontDict->Lookup(Tsl::CString("FontDescriptor"))->GetType(), PdfValueObjRef);
}

TEST(TypifiedFonts, StreamDictionariesOfFontsConvertToTheirViews)
{
    CTypifiedDocument doc;
    Tsl::CPtr<CPdfDictionary> dictionary = doc.Dict({{"Subtype", doc.values.Name("OpenType")}});
    Tsl::CPtr<CStreamDictImpl> stream = doc.Wrap<CStreamDictImpl>(dictionary.Get());
    // The views are reached step by step, from stream to embedded font stream to FontFile3, over
    // the same dictionary, so its count is still 1 at the end.
    Tsl::CPtr<IEmbeddedFontStreamDict> embedded = stream->AsEmbeddedFontStream();
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->GetSubtype(), EmbeddedFontStreamDictSubtype_OpenType);
    Tsl::CPtr<IFontFile3Object> file3 = embedded->AsFontFile3Object();
    ASSERT_TRUE(file3);
    EXPECT_EQ(file3->AsFontFile3Object().Get(), file3.Get());
    // From a FontFile3 view neither the sibling FontFile2 nor the unrelated XObject can be
    // reached; both are internal errors.
    ExpectInternalError([&] { file3->AsFontFile2Object(); });
    ExpectInternalError([&] { file3->AsXObject(); });
    EXPECT_EQ(dictionary->GetCount(), 1);

    Tsl::CPtr<CPdfDictionary> cmapDict = doc.Dict({{"CMapName", doc.values.Name("UniGB-UCS2-H")},
                                                   {"UseCMap", doc.values.Name("90ms-RKSJ-H")}});
    Tsl::CPtr<ICMapStreamDict> cmap = doc.Wrap<CStreamDictImpl>(cmapDict.Get())->AsCMapStream();
    ASSERT_TRUE(cmap);
    EXPECT_EQ(cmap->GetCMapName(), Tsl::CString("UniGB-UCS2-H"));
    // UseCMap is either a name or a stream. The kind decides which accessor has the value; the
    // other gives null.
    EXPECT_EQ(cmap->GetUseCMapKind(), PdfValueName);
    EXPECT_EQ(cmap->GetUseCMapAsName(), Tsl::CString("90ms-RKSJ-H"));
    EXPECT_FALSE(cmap->GetUseCMapAsStream());
    // WMode reads as 0 when it is absent, so HasWMode is needed to tell that default from a 0 the
    // file holds.
    EXPECT_EQ(cmap->GetWMode(), 0);
    EXPECT_FALSE(cmap->HasWMode());
    EXPECT_EQ(cmapDict->GetCount(), 2);
}

// -- fonts made through the wrappers around an embedded font program ----------

// From the Debian package fonts-dejavu-core (scripts/packages.sh).
const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that cannot be opened gives an empty string, which the test reports as a missing package.
// Binary mode keeps the bytes as they are.
std::string ReadFontProgram()
{
    std::ifstream in(DejaVuSans, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The descriptor of DejaVu Sans with its program under FontFile2.
void DescribeDejaVu(IFontDescriptorDict& descriptor, IFontFile2Object* program)
{
    descriptor.SetFontName(Tsl::CString("DejaVuSans"));
    descriptor.SetFlags(32);
    // The numbers are left, top, right, bottom: the box reaches from -1021 to 2398 across and from
    // -463 up to 1167.
    descriptor.SetFontBBox(CPdfRect{-1021, 1167, 2398, -463});
    descriptor.SetItalicAngle(0.0);
    descriptor.SetAscent(928.0);
    descriptor.SetDescent(-236.0);
    descriptor.SetCapHeight(729.0);
    descriptor.SetStemV(80.0);
    descriptor.SetFontFile2(program);
}

// What pdffonts says of each font: "type emb" by BaseFont.
std::map<std::string, std::string> ListedFonts(const std::string& path)
{
    static const std::string program = RoundTrip::RequiredProgram(RoundTrip::FindProgram("pdffonts"), "pdffonts");
    const RoundTrip::TToolRun run = RoundTrip::RunTool({program, path}, RoundTrip::ToolSeconds);
    std::map<std::string, std::string> listed;
    // A row needs 8 tokens: the name, at least one type word, and the six after it. In
    // "DejaVuSans-Identity CID TrueType Identity-H yes no yes 9 0" there are 9, so i runs over 1
    // and 2 and the type is "CID TrueType"; the embedded column is token 4.
    for (const std::vector<std::string>& tokens : QuillonTest::PdfFontsRows(run.out)) {
        if (tokens.size() < 8)
            continue;
        // name, type words, encoding, emb, sub, uni, number, generation
        std::string type;
        for (std::size_t i = 1; i + 6 < tokens.size(); ++i)
            type += (type.empty() ? "" : " ") + tokens[i];
        // The name is the key, so two fonts with the same BaseFont would leave one entry. The test
        // below gives its two fonts different names for that reason to hold.
        listed[tokens[0]] = type + " " + tokens[tokens.size() - 5];
    }
    return listed;
}

TEST(TypifiedFontsMade, ATrueTypeAndACIDFontAroundAnEmbeddedProgramPassTheOracles)
{
    const std::string bytes = ReadFontProgram();
    if (bytes.empty())
        FAIL() << DejaVuSans << " is missing: install fonts-dejavu-core (scripts/packages.sh)";
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(document.Get());
    IPageObject* page = document->CreatePage();
    ASSERT_TRUE(page);
    page->SetMediaBox(CPdfRect{0, 200, 300, 0});
    CTypifiedObjectsFactory& factory = *pdf.GetTypifiedFactory();
    // Returns the item by its general interface; each use casts it to the interface it needs and
    // keeps its own pointer.
    const auto make = [&](const char16_t* name) {
        Tsl::CPtr<ITypifiedItem> item;
        factory.CreateTypifiedNew(item, Tsl::CUnicodeString(name));
        return item;
    };

    // The program, once, in a stream of its own.
    Tsl::CPtr<IFontFile2Object> program(dynamic_cast<IFontFile2Object*>(make(u"Typified.FontFile2Object").Get()));
    ASSERT_TRUE(program && program->GetStream());
    program->GetStream()->Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // Length1 is the length of the TrueType program before any filter, so it is the size of the
    // bytes written and not of what the saved stream takes.
    program->SetLength1(static_cast<std::int64_t>(bytes.size()));

    // A simple TrueType font.
    Tsl::CPtr<ITrueTypeFontDict> simple(dynamic_cast<ITrueTypeFontDict*>(make(u"Typified.TrueTypeFontDict").Get()));
    ASSERT_TRUE(simple);
    simple->SetBaseFont(Tsl::CString("DejaVuSans"));
    // Widths must have one entry for each code from FirstChar to LastChar: 126 - 32 + 1 = 95,
    // which is what the loop appends.
    simple->SetFirstChar(32);
    simple->SetLastChar(126);
    for (int code = 32; code <= 126; ++code)
        simple->AppendWidths(600.0);
    simple->SetEncodingAsName(BaseEncoding_WinAnsiEncoding);
    // Both fonts get a descriptor of their own, but the two descriptors are given the same program
    // item, so the font data is written to a stream once.
    DescribeDejaVu(*simple->CreateFontDescriptor(true), program.Get());

    // A Type 0 font over one CIDFontType2 font with Identity mappings.
    Tsl::CPtr<IType0FontDict> composite(dynamic_cast<IType0FontDict*>(make(u"Typified.Type0FontDict").Get()));
    ASSERT_TRUE(composite);
    composite->SetBaseFont(Tsl::CString("DejaVuSans-Identity"));
    composite->SetEncodingAsName(Type0FontDictEncoding_Identity_H);
    Tsl::CPtr<ICIDFontDict> cid = composite->AppendNewDescendantFonts(true);
    ASSERT_TRUE(cid);
    // The kind of a CIDFont is set by hand, as there is more than one; CIDFontType2 is the one for
    // TrueType programs.
    cid->SetSubtype(CIDFontDictSubtype_CIDFontType2);
    cid->SetBaseFont(Tsl::CString("DejaVuSans-Identity"));
    Tsl::CPtr<ICIDSystemInfoDict> info = cid->CreateCIDSystemInfo(false);
    info->SetRegistry(Tsl::CString("Adobe"));
    info->SetOrdering(Tsl::CString("Identity"));
    info->SetSupplement(0);
    DescribeDejaVu(*cid->CreateFontDescriptor(true), program.Get());
    // DW is the width of the CIDs that W does not name.
    cid->SetDW(1000);
    Tsl::CPtr<IGlyphMetricsArray> widths = cid->GetW();
    // The array becomes 36 [684 686]: CID 36 is 684 wide and CID 37 is 686. These are the two
    // codes the page shows with F2, hexadecimal 0024 and 0025. The first append stores W in the
    // font, since GetW had handed out an array not yet stored.
    widths->AppendInt(36);
    Tsl::CPtr<IGlyphMetricsArray> run = widths->InsertNewArrayAt(1);
    run->AppendNumber(684.0);
    run->AppendNumber(686.0);
    cid->SetCIDToGIDMapAsName(CIDFontDictCIDToGIDMap_Identity);
    EXPECT_TRUE(GetDescendantFont(*composite));

    Tsl::CPtr<IResourceDict> resources = page->GetOrCreateResources(true);
    // The entry names must be those the Tf operators in the content select, F1 and F2.
    resources->SetFontEntry(Tsl::CString("F1"), simple.Get());
    resources->SetFontEntry(Tsl::CString("F2"), composite.Get());
    // F1 takes one byte for each character. F2 has the Identity-H encoding, which takes two bytes
    // for each code, so <00240025> is two glyphs.
    const std::string content = "BT /F1 24 Tf 20 150 Td (Hello) Tj ET BT /F2 24 Tf 20 100 Td <00240025> Tj ET";
    page->AppendNewContents()->Write(content.data(), static_cast<std::int32_t>(content.size()));

    const std::string saved = SaveTest::Save(&pdf, SaveTest::ReadableParams(false, false).Get());
    SaveTest::ExpectQpdfClean(saved);
    // pdffonts reads from a path, so the saved bytes go to a temporary file, which has to live
    // until the list has been read.
    const SaveTest::CTempPdf file(saved);
    const std::map<std::string, std::string> listed = ListedFonts(file.Path().string());
    // Checked as an ASSERT, and the names are then looked up with at, which throws when a font is
    // missing from the list.
    ASSERT_EQ(listed.size(), 2u) << saved.size();
    EXPECT_EQ(listed.at("DejaVuSans"), "TrueType yes");
    EXPECT_EQ(listed.at("DejaVuSans-Identity"), "CID TrueType yes");
}

} // namespace
