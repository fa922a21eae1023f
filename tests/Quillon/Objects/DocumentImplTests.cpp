// The document base: what it knows of its file, its access level, its
// objects, the revisions of its source file, and the names of the standard
// structure types.
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Quillon/Encryption.h"
#include "Streams/TempFilePlaceController.h"
#include "Structure/LogicalStructureWriter.h"
#include "Typified.EnumerationConversions.h"
#include "Typified.Enumerations.h"
#include "Tsl/HandleTable.h"
#include "Tsl/MemoryFile.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Quillon;
using ValueTest::ExpectInternalError;

// The border cases of the revision test place their marker around this offset.
constexpr std::int64_t Megabyte = 1048576;

TEST(Document, NewDocumentState)
{
    Tsl::CPtr<CDocument> document(new CDocument());
    EXPECT_EQ(document->GetVersion(), PdfVersion_1_0);
    EXPECT_EQ(document->GetAccessLevel(), PdfAccessFull);
    // Unset offsets are -1, because 0 is a valid position in a file.
    EXPECT_EQ(document->GetHeaderOffset(), -1);
    EXPECT_EQ(document->GetLastXrefOffset(), -1);
    EXPECT_EQ(document->GetSourceFile(), nullptr);
    EXPECT_EQ(document->GetEncryptionSettings(), nullptr);
    EXPECT_EQ(document->GetObjectEncryptor(), nullptr);
    EXPECT_FALSE(document->IsLinearized());
    EXPECT_FALSE(document->HasXrefStreams());
    EXPECT_EQ(document->GetPdfDocument(), nullptr);
    EXPECT_EQ(document->GetFdfDocument(), nullptr);
    EXPECT_EQ(document->GetValueCreator().GetDocument(), nullptr);
    // The handle table gives back the object base, so the document is cast to that base before the
    // pointers are compared.
    EXPECT_EQ(Tsl::LookupHandle(document->GetArchiveId()), static_cast<Tsl::IObject*>(document.Get()));
    // An ASSERT, since the next line dereferences the controller.
    ASSERT_NE(document->GetPlaceControler(), nullptr);
    EXPECT_EQ(document->GetTempFile(), document->GetPlaceControler()->GetFile());

    // The plain base document above answers null here, while a document of the PDF kind answers
    // with itself.
    Tsl::CPtr<ValueTest::CTestDocument> pdf = ValueTest::MakeDocument();
    EXPECT_EQ(pdf->GetPdfDocument(), static_cast<CPdfDocument*>(pdf.Get()));
}

TEST(Document, VersionsAndFileFacts)
{
    Tsl::CPtr<CDocument> document(new CDocument());
    // The last step goes down from 2.0 to 1.0, which shows that the setter does not just keep the
    // highest version.
    for (TPdfVersion version : {PdfVersion_1_4, PdfVersion_1_7, PdfVersion_2_0, PdfVersion_1_0}) {
        document->SetVersion(version);
        EXPECT_EQ(document->GetVersion(), version);
    }
    Tsl::CMemoryFile file;
    document->SetSourceFile(&file);
    document->SetHeaderOffset(12);
    document->SetLastXrefOffset(4000);
    document->SetLinearized(true);
    document->SetHasXrefStreams(true);
    EXPECT_EQ(document->GetSourceFile(), &file);
    EXPECT_EQ(document->GetHeaderOffset(), 12);
    EXPECT_EQ(document->GetLastXrefOffset(), 4000);
    EXPECT_TRUE(document->IsLinearized());
    EXPECT_TRUE(document->HasXrefStreams());
}

TEST(Document, EncryptionSettingsCloseTheFileUntilAPasswordOpensIt)
{
    Tsl::CPtr<CDocument> document(new CDocument());
    TPdfEncryptionSettings settings;
    settings.R = 4;
    settings.Aes = true;
    settings.O.Add(0xAB);
    document->SetEncryptionSettings(settings);
    EXPECT_EQ(document->GetAccessLevel(), PdfAccessNone);
    // The caller's settings are changed after the call to show that the document holds its own
    // copy. It still reports R as 4 and one byte in O, although the local O now has two, so the
    // array is copied as well.
    settings.R = 6;
    settings.O.Add(0xCD);
    ASSERT_NE(document->GetEncryptionSettings(), nullptr);
    EXPECT_EQ(document->GetEncryptionSettings()->R, 4);
    EXPECT_TRUE(document->GetEncryptionSettings()->Aes);
    EXPECT_EQ(document->GetEncryptionSettings()->O.GetSize(), 1u);

    for (std::int32_t level : {PdfAccessUser, PdfAccessFull}) {
        document->SetAccessLevel(level);
        EXPECT_EQ(document->GetAccessLevel(), level);
    }
    // New settings take the access away again, even though the level was full just before, and
    // they replace the old ones: R is now 6.
    document->SetEncryptionSettings(settings);
    EXPECT_EQ(document->GetAccessLevel(), PdfAccessNone);
    EXPECT_EQ(document->GetEncryptionSettings()->R, 6);
}

TEST(Document, ObjectsThroughTheDocument)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfObjectsManager& manager = document->GetObjectsManager();
    CPdfObject* a = manager.CreateNewObject();
    CPdfObject* b = manager.CreateNewObject();
    CPdfObject* c = manager.CreateNewObject();
    a->SetValue(CPdfInt::Create(1).Get());
    b->SetValue(CPdfInt::Create(2).Get());
    // A deleted object is left out of the listing, so three created objects give two entries.
    c->SetDeleted(true);

    Tsl::CArray<IPdfObject*> all;
    document->GetAllObjects(all);
    ASSERT_EQ(all.GetSize(), 2u);
    EXPECT_EQ(all[0], static_cast<IPdfObject*>(a));
    EXPECT_EQ(all[1], static_cast<IPdfObject*>(b));
    // The array still holds the two entries of the first call, and a listing into an array that is
    // not empty is refused.
    ExpectInternalError([&] { document->GetAllObjects(all); });

    // The swap turns a = 1, b = 2 into a = 2, b = 1. The copy then takes its target first: b
    // receives the 2 of a. With the arguments read the other way round b would have stayed 1.
    document->SwapObjectContents(a, b);
    EXPECT_EQ(a->GetValue()->AsInt()->GetValue(), 2);
    document->CopyObjectContent(b, a);
    EXPECT_EQ(b->GetValue()->AsInt()->GetValue(), 2);
    ExpectInternalError([&] { document->CopyObjectContent(nullptr, a); });
    ExpectInternalError([&] { document->SwapObjectContents(a, nullptr); });

    document->ResetObjects();
    EXPECT_EQ(manager.GetObjectCount(), 0);
    // The reset removes the objects but does not restart the numbering, so the next object does
    // not get number 1.
    EXPECT_EQ(manager.CreateNewObject()->GetObjectNumber(), 5);
}

// The revision spans of a file of the given bytes.
std::vector<std::pair<std::int64_t, std::int64_t>> Revisions(const std::string& bytes, std::size_t spansBefore = 0)
{
    Tsl::CPtr<CDocument> document(new CDocument());
    Tsl::CMemoryFile file(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    document->SetSourceFile(&file);
    Tsl::CArray<CRevisionSpan> spans;
    // An end of -1 makes the first new span start at -1 + 1 = 0, the same as with an empty array.
    for (std::size_t i = 0; i < spansBefore; ++i)
        spans.Add(CRevisionSpan{-1, -1});
    document->ScanForEndOfFile(spans);
    // The scan leaves the file at its end, whether or not it found a marker.
    EXPECT_EQ(file.GetPosition(), file.GetLength());
    std::vector<std::pair<std::int64_t, std::int64_t>> result;
    for (std::size_t i = spansBefore; i < spans.GetSize(); ++i)
        result.push_back({spans[i].start, spans[i].end});
    return result;
}

TEST(Document, RevisionsEndAtEachEndOfFileMarker)
{
    using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // Both ends of a span are inclusive, and the end is the F of the marker. In "one" the marker
    // fills bytes 9 to 13, so the span is 0 to 13 and the line feed at 14 belongs to no span. In
    // "two" the second span starts at 8, right after the first.
    struct Case {
        const char* name;
        std::string bytes;
        Spans spans;
    };
    // Two bytes short of the border: a marker put directly after it has two bytes before the
    // border and three behind, and ends at Megabyte + 2. With "ab" in between, the marker starts
    // exactly on the border and ends at Megabyte + 4.
    const std::string nearBorder(Megabyte - 2, ' ');
    const Case cases[] = {
        {"none", "%PDF-1.4\nno marker", {}},
        {"one", "%PDF-1.4\n%%EOF\n", {{0, 13}}},
        {"two", "abc%%EOF\nxy%%EOF", {{0, 7}, {8, 15}}},
        {"adjacent", "%%EOF%%EOF", {{0, 4}, {5, 9}}},
        {"cut by the window border", nearBorder + "%%EOF\n", {{0, Megabyte + 2}}},
        {"after the border", nearBorder + "ab%%EOF", {{0, Megabyte + 4}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Revisions(c.bytes), c.spans) << c.name;
    // The spans are appended after the ones already in the array, and the
    // first new one starts after the last old one.
    EXPECT_EQ(Revisions("%%EOF", 1), (Spans{{0, 4}}));
}

TEST(Document, StandardStructureTypesAreTheStructureElementNamesInCodeOrder)
{
    // Asked from several threads at once, one list.
    std::vector<const Tsl::CArray<Tsl::CString>*> seen(4, nullptr);
    // Nothing in this test asks for the list before the threads do. Each thread writes only its
    // own slot of a vector that no longer grows, so the slots need no lock.
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &GetStandardStructureTypes(); });
    for (std::thread& thread : threads)
        thread.join();
    const Tsl::CArray<Tsl::CString>& types = GetStandardStructureTypes();
    for (const Tsl::CArray<Tsl::CString>* list : seen)
        EXPECT_EQ(list, &types);
    // An ASSERT, because the codes below index the list up to 41.
    ASSERT_EQ(types.GetSize(), 42u);
    // Fixed points from the first code to the last. A name slipped in after H6, for example, would
    // move P from 19 to 20 and fail here, even if the conversions below still agreed with each
    // other.
    const std::pair<std::size_t, const char*> known[] = {{0, "Document"}, {7, "TOC"},     {8, "TOCI"}, {12, "H"},
                                                         {18, "H6"},      {19, "P"},      {20, "L"},   {24, "Table"},
                                                         {31, "Span"},    {39, "Figure"}, {41, "Form"}};
    for (const auto& [code, name] : known)
        EXPECT_EQ(types[code], name) << code;
    // Each name is the one elements and marked content are written with, and
    // reads back as its code.
    for (std::size_t code = 0; code < types.GetSize(); ++code) {
        const auto type = static_cast<std::int32_t>(code);
        // Goes from code to name and from name back to code, so the list, the name function and
        // the enumeration table must agree on every entry.
        EXPECT_EQ(HighlevelContent::StructureTypeName(type), types[code]) << code;
        EXPECT_EQ(EnumFromName<TStructureTreeElementDictS>(StructureTreeElementDictSTable, types[code]), type)
            << types[code].c_str();
    }
}

} // namespace
