// A full save packs the objects it alone reads from their text, without
// making their values: the file written is the same, byte for byte, as the
// one written from the values, and whatever the quick read does not take is
// loaded and written as before.
#include "FileReaderTestSupport.h"
#include "Writer/PdfFileWriterAuto.h"
#include "PdfTextBuilder.h"
#include "SaveTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;

// Sets whether saves pack from the text for the life of the object.
class CQuickPacking {
public:
    explicit CQuickPacking(bool on) { CPdfFileWriterAuto::SetQuickPacking(on); }
    ~CQuickPacking() { CPdfFileWriterAuto::SetQuickPacking(true); }
    CQuickPacking(const CQuickPacking&) = delete;
    CQuickPacking& operator=(const CQuickPacking&) = delete;
};

constexpr std::int32_t FirstValue = 100;

// The values of the objects the catalog's /All reaches, one object each: the
// plain forms the quick read takes, and those it leaves to the parser.
const std::vector<std::string>& Values()
{
    static const std::vector<std::string> values{
        // Flat dictionaries: names, unsigned integers, references and arrays
        // of them, keys ranked and unranked, and one of more digits than the
        // flat read takes.
        "<< /Type /StructElem /S /P /P 20 1 R /Pg 3 0 R /K 0 >>",
        "<</K [0 1 2] /Kids [100 0 R 999 0 R]/S/P/N 7/Zed 21 0 R>>",
        "<< /A 1\r\n0\nR /B 1234567890 /C 123456789 >>",
        // Every kind of value, keys ranked and unranked, a long line.
        "<< /Type /Annot /Subtype /Text /Rect [0 0 10.5 -3.25] /Contents (plain text) /NM <48656C6C6F> /F 4 "
        "/Open true /Popup null /Zed 1 /Alpha 2 /Border [0 0 1] /C [0.25 .5 1.] /T (x) >>",
        "<< /Subtype /Form /Type /XObject /BBox [0 0 612 792] /Matrix [1 0 0 1 -0.001 250.125] >>",
        // Names with escapes, big and small numbers.
        "<< /A#20B /X#23Y /C#2fD /E#e9 /Long 123456789012345678 /Neg -42 /Small 0.000001 /Whole 12345678901 >>",
        // A real of many digits, a string with an escape, one with a line end:
        // the parser's.
        "<< /R 3.14159265358979323846 >>",
        "(a string with \\) an escape)",
        "(a string over\r\ntwo lines)",
        // Balanced parentheses and bytes past ASCII need no escape.
        "(a (nested) string \xe9\xff)",
        // Hexadecimal strings: white space, an odd digit, none.
        "[<4142 43 44> <ABC> <> <00ff>]",
        // Containers: nested, empty, deep.
        "[1 2 3 /N (s) <> [] << >> [[[[[[1]]]]]] << /In << /Deeper [true false null] >> >>]",
        "<< >>",
        "[]",
        // Values that are not dictionaries or arrays.
        "/JustAName",
        "true",
        "null",
        "(just a string)",
        "-17.5",
        // An integer is written by itself.
        "42",
        // References: to an object of generation 1, to one the file does not
        // hold, to a free one, to one of another generation than its own.
        "[20 1 R 999 0 R 21 0 R 102 5 R 102 0 R]",
        // Comments between the tokens and after the value.
        "<< /A 1 % a comment\n /B [2 % another\n 3] >>% trailing",
        // The same key twice, and more keys than the quick read takes.
        "<< /K 1 /K 2 >>",
        "<< " + [] {
            std::string keys;
            for (int i = 0; i < 70; ++i)
                keys += "/K" + std::to_string(i) + " " + std::to_string(i) + " ";
            return keys;
        }() + ">>",
        // Keywords where no value may stand are the parser's.
        "[1 2 R obj]",
    };
    return values;
}

// The objects above, a page with a content stream, an object of generation
// 1, a stream the save compresses, objects of an object stream, and an entry
// whose offset names another object's header.
std::string ValuesFile()
{
    QuillonTest::CPdfTextBuilder b("1.5");
    std::string all = "[";
    const auto count = static_cast<std::int32_t>(Values().size());
    for (std::int32_t i = 0; i < count; ++i)
        all += std::to_string(FirstValue + i) + " 0 R ";
    all += "20 1 R 40 0 R 41 0 R 42 0 R 43 0 R 50 0 R]";
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R /All 5 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>")
        .Stream(4, "", "0 0 m 100 100 l S\n")
        .Object(5, all);
    for (std::int32_t i = 0; i < count; ++i)
        b.Object(FirstValue + i, Values()[static_cast<std::size_t>(i)]);
    b.Object(20, "<< /Generation 1 /Back 100 0 R >>", 1)
        .Stream(40, "/Kind /Data", "some data that the save compresses, some data that the save compresses\n")
        .ObjectStream(41, {{42, "<< /Packed true /Ref 100 0 R >>"}, {43, "[1 2 3]"}})
        .Object(49, "<< /Header /Elsewhere >>");
    std::vector<QuillonTest::TXrefRow> rows{{0, 'f', 0, 65535}, {1}, {2}, {3}, {4}, {5}};
    rows.push_back({20, 'n', -1, 1});
    rows.push_back({21, 'f', 0, 1});
    rows.push_back({40});
    rows.push_back({41});
    rows.push_back({42, 'c', 41, 0});
    rows.push_back({43, 'c', 41, 1});
    rows.push_back({49});
    // Object 50's entry points at the header of object 49.
    rows.push_back({50, 'n', b.OffsetOf(49), 0});
    for (std::int32_t i = 0; i < count; ++i)
        rows.push_back({FirstValue + i});
    b.Table("/Size " + std::to_string(FirstValue + count) + " /Root 1 0 R /ID [<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]", rows)
        .StartXref();
    return b.Text();
}

struct TSaved {
    std::string bytes;
    std::int64_t quickPacked = 0;
    // What a second save of the same document writes.
    std::string again;
};

TSaved SaveWith(bool quick, const std::string& text, IPdfSavingParams* params)
{
    const CQuickPacking setting(quick);
    Tsl::CPtr<Tsl::CMemoryFile> input(new Tsl::CMemoryFile(text.data(), static_cast<std::int64_t>(text.size())));
    Tsl::CPtr<QuillonTest::CRecordingCallback> callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
    Tsl::CPtr<IPdfParsingParams> parsing = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().OpenDocument(input.Get(), parsing.Get(), callback.Get(),
                                                                           nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(document);
    TSaved saved;
    if (!document)
        return saved;
    Tsl::CPtr<Tsl::CMemoryFile> output(new Tsl::CMemoryFile());
    {
        CPdfFileWriterAuto writer(Tsl::CheckedCast<CPdfDocument>(document.Get()), params, output.Get());
        writer.Save();
        saved.quickPacked = writer.GetQuickPackedCount();
    }
    saved.bytes = SaveTest::BytesOf(*output);
    saved.again = SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(document.Get()), params);
    return saved;
}

TEST(PdfQuickPacker, TheFileWrittenFromTheTextIsTheFileWrittenFromTheValues)
{
    const std::string text = ValuesFile();
    struct Case {
        const char* name;
        Tsl::CPtr<IPdfSavingParams> params;
    };
    std::vector<Case> cases;
    cases.push_back({"default", SaveTest::NewParams()});
    cases.push_back({"layout 4", SaveTest::NewParams()});
    cases.back().params->SetLayoutLevel(4);
    cases.push_back({"unloading", SaveTest::NewParams()});
    cases.back().params->SetUnloadWrittenObjects(true);
    cases.push_back({"fixed precision", SaveTest::NewParams()});
    cases.back().params->SetAdaptivePrecision(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSaved fromValues = SaveWith(false, text, c.params.Get());
        const TSaved fromText = SaveWith(true, text, c.params.Get());
        EXPECT_EQ(fromValues.quickPacked, 0);
        // Most values: not those the parser reads, the integer, or those in
        // memory already (the open reads the catalog, the page tree root and
        // the last objects of the table).
        EXPECT_GE(fromText.quickPacked, 13);
        ASSERT_GE(SaveTest::CountOf(fromText.bytes, "/ObjStm"), 1u);
        EXPECT_EQ(fromText.bytes, fromValues.bytes);
        // The document is left as the load of every value would leave it.
        EXPECT_EQ(fromText.again, fromValues.again);
        SaveTest::ExpectQpdfClean(fromText.bytes);
    }
}

TEST(PdfQuickPacker, AnIntegerStaysOutsideTheObjectStreams)
{
    const TSaved saved = SaveWith(true, ValuesFile(), SaveTest::NewParams().Get());
    // The integer object keeps an offset of its own.
    const auto integer = std::find(Values().begin(), Values().end(), "42") - Values().begin();
    EXPECT_NE(
        SaveTest::ObjectText(saved.bytes, FirstValue + static_cast<std::int32_t>(integer)).find("obj\n42\nendobj"),
        std::string::npos);
}

} // namespace
