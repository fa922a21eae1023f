// The incremental update around a new form field: small files written here,
// read through the services, given a field, saved again, and judged by qpdf
// and by the library reading the result back.
#include "Objects/PdfObjectsManager.h"
#include "PdfTextBuilder.h"
#include "Quillon/FormFields.h"
#include "SaveTestSupport.h"
#include "Writer/PdfIncrementalFileWriter.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using QuillonTest::CPdfTextBuilder;
using QuillonTest::TXrefRow;

// The identifier of the error the call raises; empty when none.
std::string ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        return RoundTrip::ErrorText(e);
    }
    return "";
}

// The value under the key, references followed; null when none.
CPdfValue* Entry(CPdfDictionary* dictionary, const char* key, CDocument& document)
{
    return dictionary ? dictionary->GetResolvedValue(Tsl::CString(key), &document) : nullptr;
}

// A file of one page, with the catalog's extra entries and more objects.
std::string OnePageFile(const std::string& catalogEntries, const std::map<std::int32_t, std::string>& more = {},
                        bool xrefStream = false, const std::string& trailerEntries = "", const std::string& before = "")
{
    CPdfTextBuilder file("1.5", before);
    file.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    std::int32_t highest = 3;
    for (const auto& [number, body] : more) {
        file.Object(number, body);
        highest = std::max(highest, number);
    }
    if (xrefStream)
        file.XrefStream(highest + 1, "/Root 1 0 R " + trailerEntries);
    else
        file.Table("/Size " + std::to_string(highest + 1) + " /Root 1 0 R " + trailerEntries);
    file.StartXref();
    return file.Text();
}

// The update: what follows the original's bytes.
struct TUpdate {
    std::string input;
    std::string output;
    std::string error;

    std::string Appended() const { return output.size() > input.size() ? output.substr(input.size()) : ""; }
    bool KeepsInput() const { return output.compare(0, input.size(), input) == 0; }
};

// Opens the bytes, lets the test change the document, and saves it.
TUpdate SaveUpdate(const std::string& input, const std::function<void(CPdfDocument&)>& edit,
                   const std::string& password = "", const std::function<void(CPdfDocument&)>& after = {},
                   bool lowMemory = false, bool repair = false)
{
    TUpdate update;
    update.input = input;
    const SaveTest::TReadBack opened = SaveTest::ReadBack(input, password, repair);
    if (!opened.document) {
        update.error = "does not open";
        return update;
    }
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    update.error = ErrorOf([&] {
        edit(opened.Pdf());
        Tsl::CPtr<IPdfSavingParams> params = SaveTest::NewParams();
        params->SetUnloadWrittenObjects(lowMemory);
        RoundTrip::Services().SaveDocument(opened.document.Get(), params.Get(), file.Get(), nullptr, nullptr);
    });
    update.output = SaveTest::BytesOf(*file);
    if (after)
        after(opened.Pdf());
    return update;
}

AutoTypified::IFieldDict* AddSignatureField(CPdfDocument& document, const char16_t* name = u"Signature1")
{
    Tsl::CPtr<ISignatureFieldMaker> maker = Tsl::CreateObject<ISignatureFieldMaker>(SignatureFieldMakerClassName);
    return maker->AddSignatureFieldForUpdate(&document, name, 0);
}

std::int32_t FieldNumber(CPdfDocument& document)
{
    return Tsl::CheckedCast<AutoTypified::CTypifiedItem>(document.GetIncrementalUpdateField())
        ->GetBoundObject()
        ->GetObjectNumber();
}

// The update of the input by a new signature field, which keeps the input's
// bytes and passes qpdf's check.
TUpdate SaveWithField(const std::string& input, std::int32_t& field)
{
    const TUpdate update = SaveUpdate(input, [&](CPdfDocument& document) {
        AddSignatureField(document);
        field = FieldNumber(document);
    });
    EXPECT_EQ(update.error, "");
    EXPECT_TRUE(update.KeepsInput());
    SaveTest::ExpectQpdfClean(update.output);
    return update;
}

// The numbers of the objects the text holds, in the order they stand.
std::vector<std::int32_t> ObjectNumbers(const std::string& text)
{
    std::vector<std::int32_t> numbers;
    for (std::size_t at = text.find(" 0 obj"); at != std::string::npos; at = text.find(" 0 obj", at + 1)) {
        std::size_t start = at;
        while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
            --start;
        numbers.push_back(std::stoi(text.substr(start, at - start)));
    }
    return numbers;
}

// The value of the field's /T as the file read back holds it, and whether
// the form's Fields and the page's Annots list the field.
struct TFieldFound {
    std::string name;
    bool inFields = false;
    bool inAnnots = false;
};

TFieldFound FindField(const std::string& bytes, std::int32_t number, const std::string& password = "")
{
    TFieldFound found;
    const SaveTest::TReadBack read = SaveTest::ReadBack(bytes, password);
    if (!read.document)
        return found;
    CPdfDocument& document = read.Pdf();
    const auto lists = [&](CPdfValue* value) {
        CPdfArray* array = value ? value->GetResolvedArray(&document) : nullptr;
        for (std::int32_t i = 0; array && i < array->GetSize(); ++i) {
            CPdfValue* element = array->GetAt(i);
            if (element->GetType() == PdfValueObjRef &&
                element->AsObjRef()->ToText(&document) == Tsl::CString((std::to_string(number) + " 0 R").c_str()))
                return true;
        }
        return false;
    };
    const Tsl::CPtr<CPdfValue> field = read.Value(number);
    CPdfDictionary* fieldDictionary = field ? field->GetResolvedDictionary(&document) : nullptr;
    if (CPdfValue* name = Entry(fieldDictionary, "T", document); name && name->GetType() == PdfValueString) {
        CByteArray bytesOfName;
        name->AsString()->GetBytes(bytesOfName);
        found.name.assign(reinterpret_cast<const char*>(bytesOfName.GetData()), bytesOfName.GetSize());
    }
    const Tsl::CPtr<CPdfValue> catalog = read.Value(1);
    CPdfValue* form = Entry(catalog ? catalog->GetResolvedDictionary(&document) : nullptr, "AcroForm", document);
    found.inFields = form && lists(Entry(form->GetResolvedDictionary(&document), "Fields", document));
    const Tsl::CPtr<CPdfValue> page = read.Value(3);
    found.inAnnots = page && lists(Entry(page->GetResolvedDictionary(&document), "Annots", document));
    return found;
}

TEST(PdfIncrementalFileWriter, AClassicFileGainsTheFieldInAClassicSectionChainedToItsOwn)
{
    const std::string input = OnePageFile("", {{5, "<< /Producer (test) >>"}}, false, "/Info 5 0 R");
    std::int32_t field = 0;
    const TUpdate update = SaveWithField(input, field);
    const std::string appended = update.Appended();
    // The catalog that names the form made for the field, the page that
    // lists the widget, and every object made since the file was read (the
    // page's inherited Resources, the field, the form); each once, by number.
    EXPECT_EQ(ObjectNumbers(appended), (std::vector<std::int32_t>{1, 3, 6, field, field + 1}));
    EXPECT_EQ(SaveTest::CountOf(appended, "\nxref\n"), 1u);
    EXPECT_EQ(SaveTest::NumberAfter(appended, "/Prev"), static_cast<std::int64_t>(input.find("xref\n")));
    EXPECT_EQ(SaveTest::NumberAfter(appended, "/Size"), field + 2);
    EXPECT_EQ(SaveTest::NumberAfter(appended, "/Info"), 5);
    const TFieldFound found = FindField(update.output, field);
    EXPECT_EQ(found.name, "Signature1");
    EXPECT_TRUE(found.inFields);
    EXPECT_TRUE(found.inAnnots);
}

TEST(PdfIncrementalFileWriter, AFileOfCrossReferenceStreamsGainsAStreamSection)
{
    const std::string input = OnePageFile("", {}, true);
    std::int32_t field = 0;
    const TUpdate update = SaveWithField(input, field);
    const std::string appended = update.Appended();
    EXPECT_EQ(appended.find("trailer"), std::string::npos);
    EXPECT_EQ(SaveTest::CountOf(appended, "/Type /XRef"), 1u);
    EXPECT_EQ(SaveTest::NumberAfter(appended, "/Prev"), static_cast<std::int64_t>(input.find("4 0 obj")));
    EXPECT_TRUE(FindField(update.output, field).inFields);
}

// A file the read repaired has no section to chain to: its update lists
// every object and names no Prev; a file read as it stands keeps its chain.
TEST(PdfIncrementalFileWriter, ARepairedFileGetsASectionOfEveryObjectWithoutPrev)
{
    // No startxref, and the word "xref" in a stream after the table: the
    // search back from the end finds the stream's word, and the read scans
    // the file.
    std::string input = OnePageFile("");
    input.erase(input.rfind("startxref"));
    input += "5 0 obj\n<< /Length 21 >>\nstream\nBT (xref) Tj ET xref\nendstream\nendobj\n%%EOF\n";
    std::int32_t field = 0;
    const auto add = [&](CPdfDocument& document) {
        AddSignatureField(document);
        field = FieldNumber(document);
    };
    const TUpdate update = SaveUpdate(input, add, "", {}, false, true);
    ASSERT_EQ(update.error, "");
    EXPECT_TRUE(update.KeepsInput());
    // qpdf reads the update's section alone: nothing to reconstruct.
    SaveTest::ExpectQpdfClean(update.output);
    const std::string appended = update.Appended();
    EXPECT_EQ(appended.find("/Prev"), std::string::npos) << appended;
    // The file's objects, the page's Resources and the field and its form.
    EXPECT_EQ(ObjectNumbers(appended), (std::vector<std::int32_t>{1, 2, 3, 5, 6, field, field + 1}));
    const std::size_t table = appended.find("\nxref\n");
    ASSERT_NE(table, std::string::npos);
    EXPECT_EQ(appended.substr(table + 6, 24), "0 4\n0000000000 65535 f \n") << appended.substr(table);
    const TFieldFound found = FindField(update.output, field);
    EXPECT_EQ(found.name, "Signature1");
    EXPECT_TRUE(found.inFields);
    EXPECT_TRUE(found.inAnnots);

    // The same file with its startxref right chains to its section.
    const std::string sound = OnePageFile("", {{5, "<< /Length 21 >>\nstream\nBT (xref) Tj ET xref\nendstream"}});
    const TUpdate chained = SaveWithField(sound, field);
    EXPECT_EQ(SaveTest::NumberAfter(chained.Appended(), "/Prev"), static_cast<std::int64_t>(sound.rfind("\nxref\n") + 1));
}

// A startxref that misses its table: the read finds the table nearby or
// from the end of the file, and the update chains to where it stands. A Prev
// that misses its table: the update cannot chain to the newest table, which
// leads there, so it lists every object and names no Prev; so does a row
// that misses its object. qpdf reads each update without reconstructing it.
TEST(PdfIncrementalFileWriter, AnUpdateChainsToWhereTheTableStandsNotWhereTheFileSaidItStood)
{
    const std::string sound = OnePageFile("");
    const std::size_t startxref = sound.rfind("startxref\n");
    const std::int64_t table = static_cast<std::int64_t>(sound.rfind("\nxref\n") + 1);
    const auto withStartXref = [&](std::int64_t offset) {
        return sound.substr(0, startxref) + "startxref\n" + std::to_string(offset) + "\n%%EOF\n";
    };
    struct TCase {
        const char* what;
        std::string input;
        std::int64_t prev; // -1: none, the update lists every object
    };
    // An update of the sound file whose Prev names the table a few bytes
    // off.
    const std::string updated = [&] {
        std::string text = sound + "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n";
        const std::size_t second = text.size();
        const std::size_t object = text.rfind("2 0 obj");
        char row[32];
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", object);
        text += "xref\n0 1\n0000000000 65535 f \n2 1\n" + std::string(row) + "trailer\n<< /Size 4 /Root 1 0 R /Prev " +
                std::to_string(table + 4) + " >>\nstartxref\n" + std::to_string(second) + "\n%%EOF\n";
        return text;
    }();
    // The sound file with the row of object 2 a byte past its header, and
    // with the row pointing at the line end before the header.
    const auto withRowOf2At = [&](std::int64_t shift) {
        const std::size_t object = sound.find("2 0 obj");
        char row[24];
        std::snprintf(row, sizeof row, "%010zu 00000 n", object);
        char shifted[24];
        std::snprintf(shifted, sizeof shifted, "%010lld 00000 n", static_cast<long long>(object + shift));
        std::string text = sound;
        text.replace(text.find(row, static_cast<std::size_t>(table)), std::strlen(row), shifted);
        return text;
    };
    const TCase cases[] = {
        {"a sound startxref", sound, table},
        {"a row a byte past its object", withRowOf2At(1), -1},
        {"a row at the line end before its object", withRowOf2At(-1), -1},
        {"a startxref a few bytes early", withStartXref(table - 9), table},
        {"a startxref a few bytes late", withStartXref(table + 3), table},
        {"a startxref past the end", withStartXref(99999999), table},
        {"a startxref at the header", withStartXref(1), table},
        {"a Prev that misses its table", updated, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t field = 0;
        const TUpdate update = SaveWithField(c.input, field);
        const std::string appended = update.Appended();
        if (c.prev < 0) {
            EXPECT_EQ(appended.find("/Prev"), std::string::npos) << appended;
            // The file's objects first, the newest of object 2 among them.
            const std::vector<std::int32_t> numbers = ObjectNumbers(appended);
            ASSERT_GE(numbers.size(), 3u);
            EXPECT_EQ(std::vector<std::int32_t>(numbers.begin(), numbers.begin() + 3),
                      (std::vector<std::int32_t>{1, 2, 3}));
        } else {
            EXPECT_EQ(SaveTest::NumberAfter(appended, "/Prev"), c.prev);
        }
        EXPECT_TRUE(FindField(update.output, field).inFields);
    }
}

// A page walk that regroups a tree of many kids makes nodes in memory; the
// update, which does not rewrite the tree, leaves them out.
TEST(PdfIncrementalFileWriter, ObjectsMadeSinceTheOpenThatNothingWrittenNamesAreLeftOut)
{
    CPdfTextBuilder file("1.5");
    std::string kids;
    constexpr std::int32_t Pages = 25;
    for (std::int32_t index = 0; index < Pages; ++index)
        kids += " " + std::to_string(10 + index) + " 0 R";
    file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(Pages) +
                       " /MediaBox [0 0 612 792] /Resources << >> >>");
    for (std::int32_t index = 0; index < Pages; ++index)
        file.Object(10 + index, "<< /Type /Page /Parent 2 0 R >>");
    file.Table("/Size " + std::to_string(10 + Pages) + " /Root 1 0 R").StartXref();
    const std::string input = file.Text();
    std::int32_t field = 0;
    const TUpdate update = SaveUpdate(input, [&](CPdfDocument& document) {
        for (std::int32_t index = 0; index < Pages; ++index)
            ASSERT_TRUE(document.GetPage(index));
        AddSignatureField(document);
        field = FieldNumber(document);
    });
    ASSERT_EQ(update.error, "");
    SaveTest::ExpectQpdfClean(update.output);
    const std::string appended = update.Appended();
    EXPECT_EQ(appended.find("/Type /Pages"), std::string::npos) << appended;
    // The first page names the node the file holds.
    EXPECT_NE(appended.find("/Parent 2 0 R"), std::string::npos) << appended;
    const std::vector<std::int32_t> written = ObjectNumbers(appended);
    EXPECT_EQ(written.front(), 1);
    EXPECT_EQ(std::count(written.begin(), written.end(), field), 1);
    EXPECT_TRUE(FindField(update.output, field).inFields);
}

TEST(PdfIncrementalFileWriter, ASecondUpdateChainsToTheFirst)
{
    const std::string input = OnePageFile("");
    std::int32_t firstField = 0;
    const TUpdate first = SaveUpdate(input, [&](CPdfDocument& document) {
        AddSignatureField(document);
        firstField = FieldNumber(document);
    });
    ASSERT_EQ(first.error, "");
    std::int32_t field = 0;
    const TUpdate second = SaveUpdate(first.output, [&](CPdfDocument& document) {
        AddSignatureField(document, u"Signature2");
        field = FieldNumber(document);
    });
    ASSERT_EQ(second.error, "");
    EXPECT_TRUE(second.KeepsInput());
    SaveTest::ExpectQpdfClean(second.output);
    EXPECT_EQ(SaveTest::NumberAfter(second.Appended(), "/Prev"),
              SaveTest::NumberAfter(first.output.substr(first.output.rfind("startxref")), "startxref"));
    EXPECT_EQ(SaveTest::CountOf(second.output, "%%EOF"), 3u);
    EXPECT_EQ(FindField(second.output, field).name, "Signature2");
    // The first field stays listed: the form's Fields was read and extended.
    EXPECT_TRUE(FindField(second.output, firstField).inFields);
}

TEST(PdfIncrementalFileWriter, TheLowMemoryModeWritesTheSameObjects)
{
    const std::string input = OnePageFile("", {{5, "<< /Length 0 >>\nstream\n\nendstream"}});
    const auto add = [](CPdfDocument& document) { AddSignatureField(document); };
    const TUpdate plain = SaveUpdate(input, add);
    const TUpdate parked = SaveUpdate(input, add, "", {}, true);
    ASSERT_EQ(parked.error, "");
    SaveTest::ExpectQpdfClean(parked.output);
    EXPECT_EQ(ObjectNumbers(parked.Appended()), ObjectNumbers(plain.Appended()));
}

TEST(PdfIncrementalFileWriter, RunsOfNumbersBecomeSubsectionsInWriteOrder)
{
    Tsl::CArray<CPdfIncrementalFileWriter::CWrittenEntry> entries;
    for (const std::int32_t number : {12, 13, 14, 7, 30})
        entries.Add({number, 0, 100});
    Tsl::CArray<std::pair<std::int32_t, std::int32_t>> runs;
    CPdfIncrementalFileWriter::GetRuns(entries, runs);
    ASSERT_EQ(runs.GetSize(), 3u);
    EXPECT_EQ(runs[0], std::make_pair(12, 3));
    EXPECT_EQ(runs[1], std::make_pair(7, 1));
    EXPECT_EQ(runs[2], std::make_pair(30, 1));
}

TEST(PdfIncrementalFileWriter, TheFirstObjectStartsALineAfterAnEndOfFileWithoutOne)
{
    std::string input = OnePageFile("");
    input.pop_back();
    const TUpdate update = SaveUpdate(input, [](CPdfDocument& document) { AddSignatureField(document); });
    ASSERT_EQ(update.error, "");
    EXPECT_TRUE(update.KeepsInput());
    EXPECT_EQ(update.output.find("%%EOF1 0 obj"), std::string::npos);
    EXPECT_EQ(update.output.find("%%EOF 1 0 obj"), std::string::npos);
    SaveTest::ExpectQpdfClean(update.output);
}

TEST(PdfIncrementalFileWriter, OffsetsCountFromTheHeaderOfAFileWithBytesBeforeIt)
{
    const std::string junk = "junk before the header\n";
    const std::string input = OnePageFile("", {}, false, "", junk);
    const TUpdate update = SaveUpdate(input, [](CPdfDocument& document) { AddSignatureField(document); });
    ASSERT_EQ(update.error, "");
    const std::string appended = update.Appended();
    const std::int64_t startXref = SaveTest::NumberAfter(appended, "startxref");
    EXPECT_EQ(update.output.compare(static_cast<std::size_t>(startXref) + junk.size(), 4, "xref"), 0);
    // The catalog, first of the update, at the offset its row gives.
    const std::size_t row = appended.find("1 1\n") + 4;
    const std::int64_t offset = std::stoll(appended.substr(row, 10));
    EXPECT_EQ(update.output.compare(static_cast<std::size_t>(offset) + junk.size(), 7, "1 0 obj"), 0);
}

// Where the lists stand decides what is rewritten.
struct THolderCase {
    const char* name;
    std::string catalogEntries;
    std::map<std::int32_t, std::string> more;
    // The objects of the file the update writes again.
    std::vector<std::int32_t> rewritten;
};

TEST(PdfIncrementalFileWriter, WhatListsTheFieldAndTheWidgetIsWrittenAgainAndNothingElseOfTheFile)
{
    const THolderCase cases[] = {
        {"indirect form, direct Fields", "/AcroForm 5 0 R", {{5, "<< /Fields [] >>"}}, {3, 5}},
        {"indirect form, indirect Fields", "/AcroForm 5 0 R", {{5, "<< /Fields 6 0 R >>"}, {6, "[]"}}, {3, 6}},
        {"direct form, direct Fields", "/AcroForm << /Fields [] >>", {}, {1, 3}},
        {"direct form, indirect Fields", "/AcroForm << /Fields 6 0 R >>", {{6, "[]"}}, {3, 6}},
        {"no form", "", {}, {1, 3}},
    };
    for (const THolderCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string input = OnePageFile(test.catalogEntries, test.more);
        std::int32_t field = 0;
        std::int32_t highest = 0;
        const TUpdate update = SaveUpdate(input, [&](CPdfDocument& document) {
            AddSignatureField(document);
            field = FieldNumber(document);
            highest = document.GetObjectsManager().GetMaxObjectNumber();
        });
        ASSERT_EQ(update.error, "");
        SaveTest::ExpectQpdfClean(update.output);
        // And every object made since the file was read.
        std::vector<std::int32_t> expected = test.rewritten;
        const std::int32_t made = test.more.empty() ? 4 : test.more.rbegin()->first + 1;
        for (std::int32_t number = made; number <= highest; ++number)
            expected.push_back(number);
        EXPECT_EQ(ObjectNumbers(update.Appended()), expected);
        EXPECT_TRUE(FindField(update.output, field).inFields);
        EXPECT_TRUE(FindField(update.output, field).inAnnots);
    }
}

TEST(PdfIncrementalFileWriter, AFieldUnderAParentRewritesTheParentsKidsNotTheForm)
{
    const std::string input =
        OnePageFile("/AcroForm 5 0 R", {{5, "<< /Fields [6 0 R] >>"}, {6, "<< /T (parent) /Kids [] >>"}});
    std::int32_t highest = 0;
    const TUpdate update = SaveUpdate(input, [&](CPdfDocument& document) {
        AutoTypified::IFieldDict* made = AddSignatureField(document, u"child");
        auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(made);
        highest = document.GetObjectsManager().GetMaxObjectNumber();
        // Under the parent instead of at the top of the form.
        CPdfObjectsManager& objects = document.GetObjectsManager();
        objects.GetObject(5, 0)->GetValue()->AsDictionary()->Lookup(Tsl::CString("Fields"))->AsArray()->RemoveAt(1);
        Tsl::CPtr<CPdfObjRef> parent;
        CPdfObjRef::CreateForNumber(parent, 6, 0, &document);
        item.SetValue(Tsl::CString("Parent"), parent.Get());
        Tsl::CPtr<CPdfObjRef> child;
        CPdfObjRef::CreateForObject(child, item.GetBoundObject().Get());
        objects.GetObject(6, 0)->GetValue()->AsDictionary()->Lookup(Tsl::CString("Kids"))->AsArray()->Add(child.Get());
    });
    ASSERT_EQ(update.error, "");
    SaveTest::ExpectQpdfClean(update.output);
    std::vector<std::int32_t> expected{3, 6};
    for (std::int32_t number = 7; number <= highest; ++number)
        expected.push_back(number);
    EXPECT_EQ(ObjectNumbers(update.Appended()), expected);
}

TEST(PdfIncrementalFileWriter, AWidgetWithoutPIsFoundThroughThePages)
{
    const std::string input = OnePageFile("");
    std::int32_t field = 0;
    const TUpdate update = SaveUpdate(input, [&](CPdfDocument& document) {
        auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(AddSignatureField(document));
        item.RemoveKey(Tsl::CString("P"));
        field = item.GetBoundObject()->GetObjectNumber();
    });
    ASSERT_EQ(update.error, "");
    SaveTest::ExpectQpdfClean(update.output);
    EXPECT_TRUE(FindField(update.output, field).inAnnots);
}

TEST(PdfIncrementalFileWriter, AWidgetWhosePNamesNoPageIsFoundThroughThePages)
{
    // The widget's page is read through the widget class: a P that is no
    // page (the catalog, a dangling reference, a string) leaves the pages to
    // decide.
    for (const char* p : {"1 0 R", "99 0 R", "(page)"}) {
        SCOPED_TRACE(p);
        const std::string input = OnePageFile("");
        std::int32_t field = 0;
        const TUpdate update = SaveUpdate(input, [&](CPdfDocument& document) {
            auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(AddSignatureField(document));
            item.SetValue(Tsl::CString("P"), PageTreeTest::ParseValue(&document, p).Get());
            field = item.GetBoundObject()->GetObjectNumber();
        });
        ASSERT_EQ(update.error, "");
        SaveTest::ExpectQpdfClean(update.output);
        EXPECT_TRUE(FindField(update.output, field).inAnnots);
        // The catalog is not written again as a page would be.
        EXPECT_EQ(SaveTest::ObjectText(update.Appended(), 1).find("/Annots"), std::string::npos);
    }
}

TEST(PdfIncrementalFileWriter, TheWrittenPageNamesTheFirstParentTheFileHolds)
{
    const std::string input = OnePageFile("");
    std::string givenParent;
    std::string parentAfter;
    const TUpdate update = SaveUpdate(
        input,
        [&](CPdfDocument& document) {
            AddSignatureField(document);
            // A node made since the document was opened, between the page
            // and the root.
            CPdfObject* node = document.GetObjectsManager().CreateNewObject();
            node->SetValue(
                PageTreeTest::ParseValue(&document, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>").Get());
            Tsl::CPtr<CPdfObjRef> reference;
            CPdfObjRef::CreateForObject(reference, node);
            document.GetObjectsManager().GetObject(3, 0)->GetValue()->AsDictionary()->SetAt(Tsl::CString("Parent"),
                                                                                            reference.Get());
            givenParent = reference->ToText(&document).GetBuffer();
        },
        "",
        [&](CPdfDocument& document) {
            CPdfDictionary* page = document.GetObjectsManager().GetObject(3, 0)->GetValue()->AsDictionary();
            parentAfter = page->Lookup(Tsl::CString("Parent"))->AsObjRef()->ToText(&document).GetBuffer();
        });
    ASSERT_EQ(update.error, "");
    const std::string page = SaveTest::ObjectText(update.Appended(), 3);
    EXPECT_NE(page.find("/Parent 2 0 R"), std::string::npos) << page;
    EXPECT_EQ(parentAfter, givenParent);
}

// The two strings of the ID array of the update's trailer, in hexadecimal.
std::vector<std::string> IdOf(const std::string& appended)
{
    std::vector<std::string> id;
    const std::size_t at = appended.find("/ID");
    for (std::size_t open = appended.find('<', at);
         at != std::string::npos && open != std::string::npos && id.size() < 2; open = appended.find('<', open + 1)) {
        const std::size_t close = appended.find('>', open);
        id.push_back(appended.substr(open + 1, close - open - 1));
        open = close;
    }
    return id;
}

TEST(PdfIncrementalFileWriter, TheIdentifierKeepsItsFirstStringAndGetsANewSecondOne)
{
    for (const bool xrefStream : {false, true}) {
        SCOPED_TRACE(xrefStream ? "stream" : "table");
        const std::string input = OnePageFile("", {}, xrefStream, "/ID [<00112233> <44556677>]");
        const TUpdate a = SaveUpdate(input, [](CPdfDocument& document) { AddSignatureField(document); });
        const TUpdate b = SaveUpdate(input, [](CPdfDocument& document) { AddSignatureField(document); });
        ASSERT_EQ(a.error, "");
        ASSERT_EQ(b.error, "");
        const std::vector<std::string> idA = IdOf(a.Appended());
        const std::vector<std::string> idB = IdOf(b.Appended());
        ASSERT_EQ(idA.size(), 2u);
        ASSERT_EQ(idB.size(), 2u);
        EXPECT_EQ(idA[0], "00112233");
        EXPECT_EQ(idA[1].size(), 32u);
        EXPECT_NE(idA[1], idB[1]);
    }
    // An identifier of one string keeps it as its first.
    const TUpdate single = SaveUpdate(OnePageFile("", {}, false, "/ID [<00112233>]"),
                                      [](CPdfDocument& document) { AddSignatureField(document); });
    ASSERT_EQ(single.error, "");
    const std::vector<std::string> id = IdOf(single.Appended());
    ASSERT_EQ(id.size(), 2u);
    EXPECT_EQ(id[0], "00112233");
    EXPECT_EQ(id[1].size(), 32u);
    SaveTest::ExpectQpdfClean(single.output);

    const std::string withoutId = OnePageFile("");
    const TUpdate update = SaveUpdate(withoutId, [](CPdfDocument& document) { AddSignatureField(document); });
    EXPECT_EQ(update.Appended().find("/ID"), std::string::npos);
}

TEST(PdfIncrementalFileWriter, AnEncryptedFileGetsAnUpdateUnderItsOwnKey)
{
    // A file of the library's own encryption, whose encryption dictionary
    // has the highest number.
    Tsl::CPtr<IPdfSavingParams> params = SaveTest::NewParams();
    TPdfEncryptionRequest request;
    request.Method = PdfEncryptionAes128;
    request.UserPassword = u"user";
    request.OwnerPassword = u"owner";
    params->SetEncryption(request);
    params->SetUseObjectStreams(false);
    params->SetUseXrefStream(false);
    const SaveTest::TReadBack plain = SaveTest::ReadBack(OnePageFile(""));
    ASSERT_TRUE(plain.document);
    const std::string input = SaveTest::Save(&plain.Pdf(), params.Get());
    std::int32_t field = 0;
    const TUpdate update = SaveUpdate(
        input,
        [&](CPdfDocument& document) {
            AddSignatureField(document, u"Encrypted name");
            field = FieldNumber(document);
        },
        "user");
    ASSERT_EQ(update.error, "");
    EXPECT_TRUE(update.KeepsInput());
    SaveTest::ExpectQpdfClean(update.output, "user");
    const std::string appended = update.Appended();
    EXPECT_EQ(appended.find("Encrypted name"), std::string::npos) << "the name is written in the clear";
    const std::int64_t encrypt = SaveTest::NumberAfter(input.substr(input.rfind("trailer")), "/Encrypt");
    EXPECT_GT(encrypt, 0);
    EXPECT_EQ(SaveTest::NumberAfter(appended.substr(appended.rfind("trailer")), "/Encrypt"), encrypt);
    EXPECT_NE(field, encrypt);
    EXPECT_EQ(FindField(update.output, field, "user").name, "Encrypted name");
    // qpdf decrypts the appended field with the file's key.
    const SaveTest::CTempPdf written(update.output);
    const RoundTrip::TToolRun shown = RoundTrip::RunTool(
        {RoundTrip::Qpdf(), "--password=user", "--show-object=" + std::to_string(field), written.Path().string()},
        RoundTrip::ToolSeconds);
    EXPECT_NE(shown.out.find("(Encrypted name)"), std::string::npos) << shown.out << shown.err;
}

TEST(PdfIncrementalFileWriter, RefusedSavesWriteNothing)
{
    const std::string input = OnePageFile("");
    // A mark without a field.
    const TUpdate mark = SaveUpdate(input, [](CPdfDocument& document) { document.SetIncrementalSave(1); });
    EXPECT_EQ(mark.error, "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED");
    EXPECT_EQ(mark.output, "");

    // A document that was not read from a file.
    PageTreeTest::CPageTreeDocument made(SaveTest::OnePageWith(""));
    AddSignatureField(*made.Get());
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    EXPECT_EQ(ErrorOf([&] {
                  RoundTrip::Services().SaveDocument(made.Get(), SaveTest::NewParams().Get(), file.Get(), nullptr,
                                                     nullptr);
              }),
              "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED");
    EXPECT_EQ(SaveTest::BytesOf(*file), "");

    // An encrypted document no password opened: its key is not known, and an
    // update is never written in the clear.
    PageTreeTest::CPageTreeDocument locked(SaveTest::OnePageWith(""));
    AddSignatureField(*locked.Get());
    locked->SetEncryptionSettings(TPdfEncryptionSettings());
    ASSERT_EQ(locked->GetAccessLevel(), PdfAccessNone);
    Tsl::CPtr<Tsl::CMemoryFile> lockedFile(new Tsl::CMemoryFile());
    EXPECT_EQ(ErrorOf([&] {
                  RoundTrip::Services().SaveDocument(locked.Get(), SaveTest::NewParams().Get(), lockedFile.Get(),
                                                     nullptr, nullptr);
              }),
              "ERR_QUILLON_PASSWORD_NOT_FOUND");
    EXPECT_EQ(SaveTest::BytesOf(*lockedFile), "");

    // The output is the file the document reads from.
    const SaveTest::TReadBack opened = SaveTest::ReadBack(input);
    ASSERT_TRUE(opened.document);
    AddSignatureField(opened.Pdf());
    EXPECT_EQ(ErrorOf([&] {
                  RoundTrip::Services().SaveDocument(opened.document.Get(), SaveTest::NewParams().Get(),
                                                     opened.file.Get(), nullptr, nullptr);
              }),
              "ERR_TSL_FILE");
    EXPECT_EQ(SaveTest::BytesOf(*opened.file), input);
}

} // namespace
