// Saves and updates of files whose cross-reference table does not fit them:
// an update holds every object the document knows, whichever way it was
// found; whether it chains to the file is decided when the file is read, not
// by the lookups before the save; and the objects the document makes take
// numbers above every number the file's table or its scan names.
#include "FileReaderTestSupport.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "OpenedBytesSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "ProcessTestSupport.h"
#include "Quillon/FormFields.h"
#include "Quillon/PdfDocument.h"
#include "Quillon/FormFields.h"
#include "Quillon/PdfServices.h"
#include "RoundTripSupport.h"
#include "Tsl/MemoryFile.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using QuillonTest::CPdfTextBuilder;
using QuillonTest::TXrefRow;

std::string Content(const std::string& text)
{
    return "BT /F1 36 Tf 72 700 Td (" + text + ") Tj ET";
}

// A page (3) with its font (4) and content (5) under the catalog 1 and the
// tree 2; `extra` goes into the catalog.
std::map<int, std::string> OnePage(const std::string& extra = "")
{
    const std::string data = Content("Hello");
    return {
        {1, "<< /Type /Catalog /Pages 2 0 R" + extra + " >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 800] /Contents 5 0 R"
            " /Resources << /Font << /F1 4 0 R >> >> >>"},
        {4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {5, "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"},
    };
}

// The objects in order, then a table of the numbers `listed` (the others
// left out), where the row of each key of `moved` gives the offset of the
// object its value names.
std::string DamagedTable(const std::map<int, std::string>& objects, const std::vector<int>& listed,
                         const std::map<int, int>& moved)
{
    CPdfTextBuilder pdf("1.4");
    for (const auto& [number, body] : objects)
        pdf.Object(number, body);
    std::vector<TXrefRow> rows{{0, 'f', 0, 65535}};
    for (const int number : listed) {
        const auto found = moved.find(number);
        rows.push_back({number, 'n', pdf.OffsetOf(found == moved.end() ? number : found->second), 0});
    }
    const int size = *std::max_element(listed.begin(), listed.end()) + 1;
    pdf.Table(" /Size " + std::to_string(size) + " /Root 1 0 R", rows).StartXref();
    return pdf.Text();
}

using QuillonTest::OpenBytes;
using QuillonTest::TOpenedBytes;

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<int> AllNumbers(Quillon::CDocument& document)
{
    Tsl::CArray<Tsl::CPtr<Quillon::IPdfObject>> objects;
    document.GetObjectsManager().GetAllObjects(objects);
    std::set<int> numbers;
    for (const Tsl::CPtr<Quillon::IPdfObject>& object : objects)
        numbers.insert(object->GetObjectNumber());
    return numbers;
}

// The bytes of the string a value is, or stands for; "?" for anything else.
std::string StringOf(Quillon::CPdfValue* value, Quillon::CDocument* document)
{
    Quillon::CPdfString* string = value ? value->GetResolvedString(document) : nullptr;
    if (!string)
        return "?";
    Quillon::CByteArray bytes;
    string->GetBytes(bytes);
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

// The texts the catalog's /Extra names through its /B array, as a reader of
// the file finds them.
std::vector<std::string> ExtraTexts(const std::string& bytes)
{
    const TOpenedBytes opened = OpenBytes(bytes);
    if (!opened.document)
        return {"unopened"};
    Quillon::CDocument* base = &opened.Base();
    Quillon::CPdfDictionary* trailer =
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(opened.document->GetTrailer())->GetDictionary();
    Quillon::CPdfValue* root = trailer->GetResolvedValue("Root", base);
    Quillon::CPdfDictionary* catalog = root ? root->GetResolvedDictionary(base) : nullptr;
    Quillon::CPdfValue* extra = catalog ? catalog->GetResolvedValue("Extra", base) : nullptr;
    Quillon::CPdfDictionary* holder = extra ? extra->GetResolvedDictionary(base) : nullptr;
    Quillon::CPdfValue* b = holder ? holder->GetResolvedValue("B", base) : nullptr;
    Quillon::CPdfArray* array = b ? b->GetResolvedArray(base) : nullptr;
    std::vector<std::string> texts;
    for (std::int32_t i = 0; array && i < array->GetSize(); ++i)
        texts.push_back(StringOf(array->GetAt(i), base));
    return texts;
}

struct TLeftOut {
    const char* name;
    std::vector<int> listed;
    std::map<int, int> moved;
    int leftOut;
};

// The object only the scan finds: the last (the content), one in the middle
// (the page), the first (the catalog).
const TLeftOut LeftOutCases[] = {
    {"the content left out, row 4 at object 3", {1, 2, 3, 4}, {{4, 3}}, 5},
    {"the page left out, row 5 at object 4", {1, 2, 4, 5}, {{5, 4}}, 3},
    {"the catalog left out, row 2 at object 3", {2, 3, 4, 5}, {{2, 3}}, 1},
};

class DamagedTableSave : public PixelTest::CDrawingTest {
protected:
    DamagedTableSave() : CDrawingTest("damaged-table-save") {}

    ProcessTest::TRun Copy(const std::filesystem::path& in, const std::filesystem::path& out,
                           const std::vector<std::string>& options)
    {
        std::filesystem::remove(out);
        std::vector<std::string> arguments{QUILLON_COPY_PATH, in.string(), out.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return ProcessTest::Run(arguments, 60.0);
    }

    void ExpectClean(const std::filesystem::path& file)
    {
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(file, "");
        EXPECT_EQ(check.exitCode, 0) << file << check.out << check.err;
    }

    // The full save of the file, its update and the update of that update:
    // each is qpdf-clean, opens without a repair, holds each object of
    // `kept` of the kind given (a dictionary, and whether it has a stream),
    // and shows the one page "Hello" as the full save draws it.
    struct TSaves {
        std::filesystem::path full;
        std::filesystem::path update;
        std::filesystem::path again;
        std::string fullPixels;
    };
    TSaves SaveThreeWays(const std::filesystem::path& in, const std::map<int, bool>& kept = {})
    {
        TSaves saves{folder / "full.pdf", folder / "update.pdf", folder / "again.pdf", ""};
        ProcessTest::TRun run = Copy(in, saves.full, {});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        run = Copy(in, saves.update, {"--incremental-field", "X"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        run = Copy(saves.update, saves.again, {"--incremental-field", "Y"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        saves.fullPixels = DrawWithMutool(saves.full, "full");
        for (const std::filesystem::path& file : {saves.full, saves.update, saves.again}) {
            SCOPED_TRACE(file.filename().string());
            ExpectClean(file);
            const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(file, "");
            EXPECT_TRUE(texts.ok);
            EXPECT_EQ(texts.pages, std::vector<std::string>{"Hello\n\n"});
            EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(file, "mutool"), saves.fullPixels), 0);
            EXPECT_EQ(PixelTest::DifferingPixels(Draw(file, "poppler"), Draw(saves.full, "poppler-full")), 0);
            const TOpenedBytes opened = OpenBytes(ReadFile(file));
            if (!opened.document) {
                ADD_FAILURE() << "does not open: " << ::testing::PrintToString(opened.callback->errors);
                continue;
            }
            EXPECT_FALSE(opened.Base().CheckWhetherRepaired());
            for (const auto& [number, stream] : kept) {
                const Tsl::CPtr<Quillon::CPdfObject> object = opened.Base().GetObjectsManager().GetObject(number, 0);
                const Tsl::CPtr<Quillon::CPdfValue> value = object ? object->GetValue() : nullptr;
                EXPECT_TRUE(value && value->GetType() == Quillon::PdfValueDictionary) << "object " << number;
                EXPECT_EQ(object && object->GetStream() != nullptr, stream) << "object " << number;
            }
        }
        // Something is drawn: the text is not lost to a blank page.
        EXPECT_EQ(PixelTest::PixelAt(saves.fullPixels, 0, 0).r, 255);
        std::size_t dark = 0;
        for (int y = 60; y < 110; ++y)
            for (int x = 60; x < 200; ++x)
                dark += PixelTest::PixelAt(saves.fullPixels, x, y).r < 128 ? 1 : 0;
        EXPECT_GT(dark, 50u);
        return saves;
    }
};

// The update of a file read as repaired lists every object, those only the
// scan found too; it draws what the full save draws, and so does an update
// of that update.
TEST_F(DamagedTableSave, AnUpdateHoldsTheObjectsOnlyTheScanFound)
{
    for (const TLeftOut& shape : LeftOutCases) {
        SCOPED_TRACE(shape.name);
        const std::filesystem::path in = folder / "in.pdf";
        std::ofstream(in, std::ios::binary) << DamagedTable(OnePage(), shape.listed, shape.moved);
        const TSaves saves = SaveThreeWays(in);
        // The object lies after the file's own bytes, in the update's section.
        const std::string written = ReadFile(saves.update);
        const std::string header = "\n" + std::to_string(shape.leftOut) + " 0 obj";
        EXPECT_NE(written.find(header, std::filesystem::file_size(in)), std::string::npos)
            << "no object " << shape.leftOut;
    }
}

// A dictionary that says /Type /XRef (6) and a stream that says /Type
// /ObjStm (7) beside the page of OnePage; `catalog` goes into the catalog.
std::map<int, std::string> WithStructureTypes(const std::string& catalog)
{
    std::map<int, std::string> objects = OnePage(catalog);
    objects[6] = "<< /Type /XRef /B (six) >>";
    objects[7] = "<< /Type /ObjStm /N 0 /First 0 /Length 4 >>\nstream\nnone\nendstream";
    return objects;
}

// The objects the update of a repaired file must hold although their type
// names a part of a file's structure, which the catalog names; in a classic
// table and a cross-reference stream, listed or found by the scan alone.
TEST_F(DamagedTableSave, AnUpdateHoldsTheObjectsTypedAsFileStructure)
{
    const std::map<int, std::string> objects = WithStructureTypes(" /Extra 6 0 R /Other 7 0 R");
    CPdfTextBuilder stream("1.5");
    for (const auto& [number, body] : objects)
        stream.Object(number, body);
    stream
        .XrefStream(8, "/Root 1 0 R",
                    {{0, 'f', 0, 65535}, {1}, {2}, {3}, {4, 'n', stream.OffsetOf(3), 0}, {5}, {6}, {7}, {8}})
        .StartXref();
    const std::pair<const char*, std::string> cases[] = {
        {"a classic table", DamagedTable(objects, {1, 2, 3, 4, 5, 6, 7}, {{4, 3}})},
        {"both found by the scan alone", DamagedTable(objects, {1, 2, 3, 4, 5}, {{4, 3}})},
        {"a cross-reference stream", stream.Text()},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::filesystem::path in = folder / "in.pdf";
        std::ofstream(in, std::ios::binary) << bytes;
        const TOpenedBytes opened = OpenBytes(bytes);
        ASSERT_TRUE(opened.document);
        ASSERT_TRUE(opened.Base().CheckWhetherRepaired());
        SaveThreeWays(in, {{6, false}, {7, true}});
    }
}

// The same objects named as kids of the page tree, which the walk of the
// pages gives blank pages in their place: the update still holds them, as
// the file did.
TEST_F(DamagedTableSave, AnUpdateHoldsTheObjectsThePageWalkNoLongerNames)
{
    std::map<int, std::string> objects = WithStructureTypes("");
    objects[2] = "<< /Type /Pages /Kids [6 0 R 3 0 R 7 0 R] /Count 3 >>";
    const TOpenedBytes opened = OpenBytes(DamagedTable(objects, {1, 2, 3, 4, 5, 6, 7}, {{4, 3}}));
    ASSERT_TRUE(opened.document);
    for (std::int32_t index = 0; index < opened.document->GetPageCount(); ++index)
        opened.document->GetPage(index);
    const Tsl::CPtr<Quillon::ISignatureFieldMaker> maker =
        Tsl::CreateObject<Quillon::ISignatureFieldMaker>(Quillon::SignatureFieldMakerClassName);
    maker->AddSignatureFieldForUpdate(opened.document.Get(), u"X", 0);
    const Tsl::CPtr<Quillon::IPdfSavingParams> params =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    const Tsl::CPtr<Tsl::CMemoryFile> saved(new Tsl::CMemoryFile());
    RoundTrip::Services().SaveDocument(opened.document.Get(), params.Get(), saved.Get(), nullptr, nullptr);
    const std::string bytes(reinterpret_cast<const char*>(saved->GetData()), static_cast<std::size_t>(saved->GetLength()));
    const std::filesystem::path update = folder / "update.pdf";
    std::ofstream(update, std::ios::binary) << bytes;
    ExpectClean(update);
    const TOpenedBytes copy = OpenBytes(bytes);
    ASSERT_TRUE(copy.document);
    for (const auto& [number, stream] : std::map<int, bool>{{6, false}, {7, true}}) {
        const Tsl::CPtr<Quillon::CPdfObject> object = copy.Base().GetObjectsManager().GetObject(number, 0);
        const Tsl::CPtr<Quillon::CPdfValue> value = object ? object->GetValue() : nullptr;
        EXPECT_TRUE(value && value->GetType() == Quillon::PdfValueDictionary) << "object " << number;
        EXPECT_EQ(object && object->GetStream() != nullptr, stream) << "object " << number;
    }
}

// An encrypted file (empty user password) whose section's row 4 holds
// object 3's place, so that its update lists every object: the trailer's
// Encrypt names the encryption dictionary (6), which the update lists too,
// in a classic table and in a cross-reference stream.
TEST_F(DamagedTableSave, AnEncryptedFilesUpdateListsItsEncryptionDictionary)
{
    const std::filesystem::path sound = folder / "sound.pdf";
    {
        CPdfTextBuilder pdf("1.4");
        for (const auto& [number, body] : OnePage())
            pdf.Object(number, body);
        std::ofstream(sound, std::ios::binary) << pdf.Table(" /Size 6 /Root 1 0 R").StartXref().Text();
    }
    struct TCase {
        const char* name;
        std::vector<std::string> options;
        bool stream;
    };
    const TCase cases[] = {
        {"RC4 in a classic table", {"--classic-xref", "--encrypt", "rc4-128"}, false},
        {"AES in a cross-reference stream", {"--encrypt", "aes-128"}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path encrypted = folder / "encrypted.pdf";
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--no-object-streams", "--user-password", "", "--owner-password", "owner"});
        const ProcessTest::TRun run = Copy(sound, encrypted, options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string bytes = ReadFile(encrypted);
        // The objects 1 to 6 as written, then a section of their places but
        // row 4's.
        std::map<int, std::int64_t> places;
        for (int number = 1; number <= 6; ++number) {
            const std::size_t at = bytes.find("\n" + std::to_string(number) + " 0 obj");
            ASSERT_NE(at, std::string::npos) << number;
            places[number] = static_cast<std::int64_t>(at + 1);
        }
        const std::size_t end = bytes.find("endobj", static_cast<std::size_t>(places[6])) + 7;
        std::string id;
        {
            const TOpenedBytes opened = OpenBytes(bytes);
            ASSERT_TRUE(opened.document);
            ASSERT_EQ(opened.Base().GetEncryptEntry().number, 6);
            Quillon::CPdfDictionary* trailer =
                Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(opened.document->GetTrailer())->GetDictionary();
            Quillon::CPdfArray* ids = trailer->GetResolvedValue("ID", &opened.Base())->GetResolvedArray(&opened.Base());
            ASSERT_TRUE(ids);
            for (std::int32_t i = 0; i < 2; ++i) {
                id += "<";
                for (const char byte : StringOf(ids->GetAt(i), &opened.Base())) {
                    char hex[3];
                    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(byte));
                    id += hex;
                }
                id += ">";
            }
        }
        const std::string entries = "/Root 1 0 R /Encrypt 6 0 R /ID [" + id + "]";
        ASSERT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
        CPdfTextBuilder damaged(bytes.substr(5, 3));
        damaged.Raw(bytes.substr(damaged.Text().size(), end - damaged.Text().size()));
        std::vector<TXrefRow> rows{{0, 'f', 0, 65535}};
        for (int number = 1; number <= 6; ++number)
            rows.push_back({number, 'n', places[number == 4 ? 3 : number], 0});
        if (c.stream) {
            rows.push_back({7});
            damaged.XrefStream(7, entries, rows);
        } else {
            damaged.Table(" /Size 7 " + entries, rows);
        }
        const std::filesystem::path in = folder / "in.pdf";
        std::ofstream(in, std::ios::binary) << damaged.StartXref().Text();
        {
            const TOpenedBytes opened = OpenBytes(damaged.Text());
            ASSERT_TRUE(opened.document) << ::testing::PrintToString(opened.callback->errors);
            ASSERT_TRUE(opened.Base().CheckWhetherRepaired());
        }
        const TSaves saves = SaveThreeWays(in);
        // Both updates name the dictionary by the file's number.
        for (const std::filesystem::path& file : {saves.update, saves.again}) {
            const std::string written = ReadFile(file);
            EXPECT_NE(written.find("/Encrypt 6 0 R", bytes.size()), std::string::npos) << file.filename();
        }
        EXPECT_NE(ReadFile(saves.update).find("\n6 0 obj", bytes.size()), std::string::npos);
    }
}

// Whether a file is read as repaired is decided once, from the file alone:
// the same whichever objects were looked up before it is first asked, and
// the objects the document lists are the same too.
TEST_F(DamagedTableSave, TheRepairedStateIsTheSameWhateverWasLookedUpFirst)
{
    CPdfTextBuilder sound("1.4");
    for (const auto& [number, body] : OnePage())
        sound.Object(number, body);
    sound.Table(" /Size 6 /Root 1 0 R").StartXref();
    // The row of the font 3 bytes short of its header.
    CPdfTextBuilder off("1.4");
    for (const auto& [number, body] : OnePage())
        off.Object(number, body);
    off.Table(" /Size 6 /Root 1 0 R", {{0, 'f', 0, 65535},
                                       {1, 'n', off.OffsetOf(1), 0},
                                       {2, 'n', off.OffsetOf(2), 0},
                                       {3, 'n', off.OffsetOf(3), 0},
                                       {4, 'n', off.OffsetOf(4) - 3, 0},
                                       {5, 'n', off.OffsetOf(5), 0}})
        .StartXref();
    // A cross-reference stream (object 6) whose row 4 holds object 3's
    // place and which leaves out object 5.
    CPdfTextBuilder stream("1.5");
    for (const auto& [number, body] : OnePage())
        stream.Object(number, body);
    stream
        .XrefStream(6, "/Root 1 0 R",
                    {{0, 'f', 0, 65535},
                     {1},
                     {2},
                     {3},
                     {4, 'n', stream.OffsetOf(3), 0},
                     {6}})
        .StartXref();
    struct TCase {
        const char* name;
        std::string bytes;
        bool repaired;
    };
    const TCase cases[] = {
        {"a sound table", sound.Text(), false},
        {"a row at another object's header", DamagedTable(OnePage(), {1, 2, 3, 4}, {{4, 3}}), true},
        {"a row short of its header", off.Text(), true},
        {"a stream's row at another object's header", stream.Text(), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> numbers;
        for (const std::vector<int>& lookups : std::vector<std::vector<int>>{{}, {4}, {5, 4, 3}, {1, 2, 3, 4, 5}}) {
            SCOPED_TRACE(::testing::PrintToString(lookups));
            const TOpenedBytes opened = OpenBytes(c.bytes);
            ASSERT_TRUE(opened.document) << ::testing::PrintToString(opened.callback->errors);
            for (const int number : lookups)
                opened.Base().GetObjectsManager().GetObject(number, 0);
            EXPECT_EQ(opened.Base().CheckWhetherRepaired(), c.repaired);
            EXPECT_EQ(opened.Base().GetLastXrefOffset() == -1, c.repaired);
            const std::set<int> listed = AllNumbers(opened.Base());
            EXPECT_EQ(listed, (std::set<int>{1, 2, 3, 4, 5}));
            EXPECT_EQ(opened.Base().CheckWhetherRepaired(), c.repaired);
        }
    }
}

// Objects 13 and 14 lie outside the table, whose row 2 holds 13's place;
// object 6, the catalog's Extra, names them. Objects 7 to 11 are listed
// after it, so that reading the file's last objects does not read 6.
std::string OutsideTheTable(const std::string& kids = "[3 0 R]", const std::string& count = "1")
{
    std::map<int, std::string> objects = OnePage(" /Extra 6 0 R");
    objects[2] = "<< /Type /Pages /Kids " + kids + " /Count " + count + " >>";
    objects[6] = "<< /B [14 0 R 13 0 R] >>";
    for (int number = 7; number <= 11; ++number)
        objects[number] = "(filler " + std::to_string(number) + ")";
    objects[13] = "(thirteen)";
    objects[14] = "(fourteen)";
    return DamagedTable(objects, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {{2, 13}});
}

// The objects the document makes are numbered above every object the
// file's table or its scan names, whatever was looked up before.
TEST_F(DamagedTableSave, NewObjectsTakeNoNumberOfAnObjectTheScanFinds)
{
    for (const bool lookedUp : {false, true}) {
        SCOPED_TRACE(lookedUp ? "object 6 read first" : "nothing read first");
        const TOpenedBytes opened = OpenBytes(OutsideTheTable());
        ASSERT_TRUE(opened.document);
        Quillon::CPdfObjectsManager& manager = opened.Base().GetObjectsManager();
        if (lookedUp)
            manager.GetObject(6, 0);
        const std::int32_t first = manager.CreateNewObject()->GetObjectNumber();
        const std::int32_t second = manager.CreateNewObject()->GetObjectNumber();
        EXPECT_GT(first, 14);
        EXPECT_EQ(second, first + 1);
        for (const auto& [number, text] : std::map<int, std::string>{{13, "thirteen"}, {14, "fourteen"}}) {
            const Tsl::CPtr<Quillon::CPdfObject> object = manager.GetObject(number, 0);
            ASSERT_TRUE(object) << number;
            EXPECT_EQ(StringOf(object->GetValue().Get(), &opened.Base()), text);
        }
    }
}

// The output intent of --pdfa and the field of --incremental-field leave
// the file's objects 13 and 14 as they were, in a full save, an update and
// an update of that update.
TEST_F(DamagedTableSave, AHostsNewObjectsLeaveTheFileObjectsTheirNumbers)
{
    const std::filesystem::path in = folder / "outside.pdf";
    std::ofstream(in, std::ios::binary) << OutsideTheTable();
    ASSERT_EQ(ExtraTexts(ReadFile(in)), (std::vector<std::string>{"fourteen", "thirteen"}));
    const std::filesystem::path pdfa = folder / "pdfa.pdf";
    const std::filesystem::path update = folder / "update.pdf";
    const std::filesystem::path again = folder / "again.pdf";
    ProcessTest::TRun run = Copy(in, pdfa, {"--pdfa"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = Copy(in, update, {"--incremental-field", "X"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = Copy(update, again, {"--incremental-field", "Y"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const std::filesystem::path& file : {pdfa, update, again}) {
        SCOPED_TRACE(file.filename().string());
        ExpectClean(file);
        EXPECT_EQ(ExtraTexts(ReadFile(file)), (std::vector<std::string>{"fourteen", "thirteen"}));
        const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(file, "");
        EXPECT_EQ(texts.pages, std::vector<std::string>{"Hello\n\n"});
    }
}

// A page listed twice is given an object of its own by the first edit of
// the pages: that object, and the page the edit makes, are numbered above
// the objects the scan finds.
TEST_F(DamagedTableSave, APageSeparatedFromItsTwinTakesANewNumber)
{
    const TOpenedBytes opened = OpenBytes(OutsideTheTable("[3 0 R 3 0 R]", "2"));
    ASSERT_TRUE(opened.document);
    ASSERT_EQ(opened.document->GetPageCount(), 2);
    ASSERT_TRUE(opened.document->CreatePage());
    ASSERT_EQ(opened.document->GetPageCount(), 3);
    Quillon::CPdfObjectsManager& manager = opened.Base().GetObjectsManager();
    std::set<std::int32_t> pages;
    for (std::int32_t index = 0; index < 3; ++index)
        pages.insert(Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(opened.document->GetPage(index))
                         ->GetBoundObject()
                         ->GetObjectNumber());
    EXPECT_EQ(pages.size(), 3u) << ::testing::PrintToString(pages);
    ASSERT_GE(manager.GetCreatedObjectIds().GetSize(), 2u);
    for (const std::int64_t id : manager.GetCreatedObjectIds())
        EXPECT_GT(manager.GetObjectByUniqueId(id)->GetObjectNumber(), 14);
    for (const auto& [number, text] : std::map<int, std::string>{{13, "thirteen"}, {14, "fourteen"}})
        EXPECT_EQ(StringOf(manager.GetObject(number, 0)->GetValue().Get(), &opened.Base()), text) << number;
}

// A file read by the repair (its startxref leads nowhere) numbers its new
// objects above every object the repair found, those inside an object
// stream included.
TEST_F(DamagedTableSave, ARepairedFileNumbersNewObjectsAboveEveryObjectFound)
{
    CPdfTextBuilder pdf("1.5");
    for (const auto& [number, body] : OnePage())
        pdf.Object(number, body);
    pdf.Object(13, "(thirteen)");
    pdf.ObjectStream(15, {{20, "(twenty)"}});
    pdf.Raw("trailer\n<< /Size 21 /Root 1 0 R >>\n").StartXref(9999);
    const TOpenedBytes opened = OpenBytes(pdf.Text());
    ASSERT_TRUE(opened.document) << ::testing::PrintToString(opened.callback->errors);
    EXPECT_TRUE(opened.Base().CheckWhetherRepaired());
    Quillon::CPdfObjectsManager& manager = opened.Base().GetObjectsManager();
    ASSERT_TRUE(manager.GetObject(20, 0));
    EXPECT_EQ(StringOf(manager.GetObject(20, 0)->GetValue().Get(), &opened.Base()), "twenty");
    EXPECT_GT(manager.CreateNewObject()->GetObjectNumber(), 20);
}

// A file read by the repair whose metadata stream, uncompressed as every
// copy keeps it, quotes another file: the text of a catalog and of a trailer
// naming an encryption dictionary after an "endstream" inside its data. Each
// copy opens, and opens through the repair as well once its own table and
// startxref are damaged, with its two pages and no encryption.
TEST_F(DamagedTableSave, ACopyOfAStreamQuotingAFileOpensThroughTheRepair)
{
    const std::string quoted = "endstream\nendobj\n1 0 obj\n<< /Type /Catalog /Pages 17 0 R >>\nendobj\n"
                               "9 0 obj\n<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>\nendobj\n"
                               "trailer\n<< /Root 1 0 R /Encrypt 9 0 R >>\n";
    std::map<int, std::string> objects = OnePage(" /Metadata 8 0 R");
    objects[2] = "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>";
    const std::string second = Content("World");
    objects[6] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 800] /Contents 7 0 R"
                 " /Resources << /Font << /F1 4 0 R >> >> >>";
    objects[7] = "<< /Length " + std::to_string(second.size()) + " >>\nstream\n" + second + "\nendstream";
    objects[8] = "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(quoted.size()) + " >>\nstream\n" +
                 quoted + "\nendstream";
    CPdfTextBuilder pdf("1.4");
    for (const auto& [number, body] : objects)
        pdf.Object(number, body);
    pdf.Raw("trailer\n<< /Size 9 /Root 1 0 R >>\n").StartXref(9999);
    const std::string input = pdf.Text();
    const std::vector<std::string> pages{"Hello\n\n", "World\n\n"};

    enum TWay { Default, Classic, Linearized, Update };
    const char* const names[] = {"full save", "classic full save", "linearised save", "update"};
    for (const TWay way : {Default, Classic, Linearized, Update}) {
        SCOPED_TRACE(names[way]);
        const TOpenedBytes opened = OpenBytes(input);
        ASSERT_TRUE(opened.document) << ::testing::PrintToString(opened.callback->errors);
        ASSERT_TRUE(opened.Base().CheckWhetherRepaired());
        Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
        params->SetUseObjectStreams(way != Classic);
        params->SetUseXrefStream(way != Classic);
        params->SetLinearize(way == Linearized);
        if (way == Update) {
            Tsl::CPtr<Quillon::ISignatureFieldMaker> maker =
                Tsl::CreateObject<Quillon::ISignatureFieldMaker>(Quillon::SignatureFieldMakerClassName);
            ASSERT_TRUE(maker->AddSignatureFieldForUpdate(opened.document.Get(), u"X", 0));
        }
        const std::filesystem::path copy = folder / "copy.pdf";
        std::filesystem::remove(copy);
        ASSERT_EQ(RoundTrip::Save(*opened.document, *params, copy), "");
        ExpectClean(copy);
        EXPECT_EQ(RoundTrip::PageTexts(copy, "").pages, pages);

        // Without its table, the copy is read by the repair alone.
        std::string damaged = ReadFile(copy);
        for (const std::string word : {"xref", "XRef"}) {
            for (std::size_t at = damaged.find(word); at != std::string::npos; at = damaged.find(word, at))
                damaged[at + 3] = '#';
        }
        const TOpenedBytes repaired = OpenBytes(damaged);
        ASSERT_TRUE(repaired.document) << ::testing::PrintToString(repaired.callback->errors);
        EXPECT_TRUE(repaired.Base().CheckWhetherRepaired());
        EXPECT_EQ(repaired.Base().GetEncryptionSettings(), nullptr);
        EXPECT_EQ(repaired.document->GetPageCount(), 2);
        const std::filesystem::path again = folder / "again.pdf";
        std::filesystem::remove(again);
        ASSERT_EQ(RoundTrip::Save(*repaired.document, *RoundTrip::NewSavingParams(), again), "");
        ExpectClean(again);
        EXPECT_EQ(RoundTrip::PageTexts(again, "").pages, pages);
    }
}

} // namespace
