// Saves of documents whose reading mends damage: each save writes what the
// document holds once mended, with the mend told to the host, or refuses with
// an error that names why; none refuses with the general file error.
#include "FileReaderTestSupport.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "OpenedBytesSupport.h"
#include "PdfTextBuilder.h"
#include "Quillon/FormFields.h"
#include "Quillon/PdfDocument.h"
#include "Quillon/PdfServices.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Tsl/MemoryFile.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using QuillonTest::CPdfTextBuilder;
using QuillonTest::OpenBytes;
using QuillonTest::TOpenedBytes;
using QuillonTest::TXrefRow;

const char* const Page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";

// The objects in order under a classic table of all of them.
std::string Classic(const std::map<int, std::string>& objects)
{
    CPdfTextBuilder pdf("1.4");
    for (const auto& [number, body] : objects)
        pdf.Object(number, body);
    const int size = objects.rbegin()->first + 1;
    return pdf.Table(" /Size " + std::to_string(size) + " /Root 1 0 R").StartXref().Text();
}

// The ways of a full save: object streams and a cross-reference stream, and
// a classic table.
struct TWay {
    const char* name;
    bool classic;
};
const TWay FullSaves[] = {{"default", false}, {"classic", true}};

// The full saves and the linearised one.
struct TSaveWay {
    const char* name;
    bool classic;
    bool linearize;
};
const TSaveWay EverySave[] = {{"default", false, false}, {"classic", true, false}, {"linearised", false, true}};

// The file a full save writes, or the error id and message it refused with.
struct TSaved {
    std::string bytes;
    std::string refusal;
};

TSaved SaveFull(Quillon::IPdfDocument& document, bool classic, bool linearize = false)
{
    const Tsl::CPtr<Quillon::IPdfSavingParams> params =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    if (classic) {
        params->SetUseObjectStreams(false);
        params->SetUseXrefStream(false);
    }
    params->SetLinearize(linearize);
    const Tsl::CPtr<Tsl::CMemoryFile> saved(new Tsl::CMemoryFile());
    TSaved result;
    try {
        RoundTrip::Services().SaveDocument(&document, params.Get(), saved.Get(), nullptr, nullptr);
        result.bytes = SaveTest::BytesOf(*saved);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        result.refusal = e->GetError().GetId() + std::string(" ") + e->GetParam(0).ToUtf8();
    }
    return result;
}

bool Warned(const TOpenedBytes& opened, const Tsl::CMessage& message)
{
    const std::vector<std::string>& warnings = opened.callback->warnings;
    return std::find(warnings.begin(), warnings.end(), message.GetId()) != warnings.end();
}

// A catalog whose Pages names a page of the tree, not its root: the nodes
// above the page, each listing the one below, lead to the root, whose pages
// the document and its saves hold. A page whose Parent lists it not is the
// one kid of a root of its own.
TEST(RepairedDocumentSave, ACatalogNamingAPageOfTheTreeKeepsEveryPageOfIt)
{
    struct TCase {
        const char* name;
        std::map<int, std::string> objects;
        std::int32_t pages;
    };
    const std::vector<TCase> cases{
        {"the second of three pages under the root",
         {{1, "<< /Type /Catalog /Pages 4 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
          {3, Page},
          {4, Page},
          {5, Page}},
         3},
        {"a page of a node under the root",
         {{1, "<< /Type /Catalog /Pages 5 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>"},
          {3, Page},
          {5, "<< /Type /Page /Parent 6 0 R /MediaBox [0 0 200 200] >>"},
          {6, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 7 0 R] /Count 2 >>"},
          {7, "<< /Type /Page /Parent 6 0 R /MediaBox [0 0 200 200] >>"}},
         3},
        {"a page its Parent does not list",
         {{1, "<< /Type /Catalog /Pages 4 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, Page},
          {4, Page}},
         1},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.name);
        const TOpenedBytes opened = OpenBytes(Classic(row.objects));
        ASSERT_TRUE(opened.document);
        EXPECT_EQ(opened.document->GetPageCount(), row.pages);
        EXPECT_TRUE(Warned(opened, Quillon::MSG_QUILLON_PAGE_AS_PAGES_ROOT));
        for (const TWay& way : FullSaves) {
            SCOPED_TRACE(way.name);
            const TSaved saved = SaveFull(*opened.document, way.classic);
            ASSERT_EQ(saved.refusal, "");
            const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(saved.bytes);
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
            EXPECT_EQ(check.pages, row.pages);
        }
    }
}

// The saved file is clean to qpdf and reads back, both with the pages.
void ExpectCleanWithPages(const TSaved& saved, std::int32_t pages)
{
    const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(saved.bytes);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.pages, pages);
    const SaveTest::TReadBack copy = SaveTest::ReadBack(saved.bytes);
    ASSERT_TRUE(copy.document);
    EXPECT_EQ(copy.document->GetPageCount(), pages);
}

// A kid whose object does not load is the blank page the walk makes of it,
// in every save: a full save no longer refuses what the linearised one
// writes. So is a kid whose object fails to load when the walk first asks
// for its kind.
TEST(RepairedDocumentSave, AKidThatDoesNotLoadIsWrittenAsABlankPage)
{
    const std::map<int, std::string> objects{
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
        {3, Page},
        {4, "<(Abc ) Tj ET\nendstream"},
        {5, Page},
    };
    // Without a table, the repair finds object 4 by a header the object's
    // own read does not take ("4 0obj": the lexer reads one token there).
    const std::string unreadHeader = "%PDF-1.4\n1 0 obj\n" + objects.at(1) + "\nendobj\n2 0 obj\n" + objects.at(2) +
                                     "\nendobj\n3 0 obj\n" + Page + "\nendobj\n4 0obj\n" + Page +
                                     "\nendobj\n5 0 obj\n" + Page + "\nendobj\ntrailer\n<< /Size 6 /Root 1 0 R >>\n%%EOF\n";
    // The same kid in a tree the catalog does not name, which the walk
    // asks of its kind before anything reads its value.
    const std::string foundTree = "%PDF-1.5\n1 0 obj\n<< /Type /Catalog >>\nendobj\n2 0obj\n" + std::string(Page) +
                                  "\nendobj\n3 0 obj\n<< /Type /Pages /Count 1 /Kids [2 0 R] >>\nendobj\n"
                                  "trailer\n<< /Size 4 /Root 1 0 R >>\n%%EOF\n";
    struct TFile {
        const char* name;
        std::string text;
        std::int32_t pages;
    };
    const TFile files[] = {{"a kid whose value does not parse", Classic(objects), 3},
                           {"a kid whose header its read does not take", unreadHeader, 3},
                           {"that kid in a tree found by its type", foundTree, 1}};
    for (const TFile& file : files) {
        for (const TWay& way : FullSaves) {
            SCOPED_TRACE(std::string(file.name) + ", " + way.name);
            const TOpenedBytes opened = OpenBytes(file.text);
            ASSERT_TRUE(opened.document);
            const TSaved saved = SaveFull(*opened.document, way.classic);
            ASSERT_EQ(saved.refusal, "");
            EXPECT_TRUE(Warned(opened, Quillon::MSG_QUILLON_BLANK_PAGE_FOR_KID));
            ExpectCleanWithPages(saved, file.pages);
        }
    }
}

// A page whose Parent names an object that does not load (its header, which
// the repair's scan took, is one token to the lexer) is given the node it
// hangs under by the walk, in every save, the linearised one too, which
// refused with the general file error.
TEST(RepairedDocumentSave, APageWhoseParentDoesNotLoadHangsUnderItsNode)
{
    const std::string text = "%PDF-1.5\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                             "2 0 obj\n<< /Type /Pages /Count 1 /Kids [3 0 R] >>\nendobj\n"
                             "3 0 obj\n<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 200] >>\nendobj\n"
                             "4 0obj\n<< /Type /Pages /Count 1 /Kids [3 0 R] >>\nendobj\n"
                             "trailer\n<< /Size 5 /Root 1 0 R >>\n%%EOF\n";
    for (const TSaveWay& way : EverySave) {
        SCOPED_TRACE(way.name);
        const TOpenedBytes opened = OpenBytes(text);
        ASSERT_TRUE(opened.document);
        const TSaved saved = SaveFull(*opened.document, way.classic, way.linearize);
        ASSERT_EQ(saved.refusal, "");
        ExpectCleanWithPages(saved, 1);
    }
}

// A trailer whose Root names a dictionary of another Type, without Pages,
// where the tree is found by a scan: a save made before any page is read
// writes the tree the reading finds, which the catalog then names.
TEST(RepairedDocumentSave, ASaveFindsTheTreeTheCatalogDoesNotName)
{
    const std::map<int, std::string> objects{
        {1, "<< /Type /Metadata /Subtype /XML >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, Page},
    };
    for (const TWay& way : FullSaves) {
        SCOPED_TRACE(way.name);
        const TOpenedBytes opened = OpenBytes(Classic(objects));
        ASSERT_TRUE(opened.document);
        const TSaved saved = SaveFull(*opened.document, way.classic);
        ASSERT_EQ(saved.refusal, "");
        const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(saved.bytes);
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_EQ(check.pages, 1);
    }
}

// A file whose scan finds an object under the largest number: the document
// has no number left for an object it makes, which is refused as a limit of
// the writer, not as damage; a classic save, which makes no object, writes.
TEST(RepairedDocumentSave, TheLargestNumberLeavesNoneForTheWritersObjects)
{
    const std::string text = "%PDF-1.7\n1 0 obj <</Type /Catalog /Pages 2 0 R>>\nendobj\n"
                             "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>>\nendobj\n"
                             "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]>>\nendobj\n\n"
                             "2147483647 0 obj <</Root 1 0 R>>\nendobj\n";
    const TOpenedBytes opened = OpenBytes(text);
    ASSERT_TRUE(opened.document);
    EXPECT_EQ(SaveFull(*opened.document, false).refusal,
              Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED.GetId() + std::string(" ") +
                  Quillon::MSG_QUILLON_WRITER_LIMIT.GetText().ToUtf8());
    const TSaved classic = SaveFull(*opened.document, true);
    ASSERT_EQ(classic.refusal, "");
    EXPECT_EQ(SaveTest::QpdfCheck(classic.bytes).pages, 1);
}

// The update of a repaired file lists every object its scan found; one under
// a generation no table holds, which no reference can name, is left out and
// told of, and the update is written.
TEST(RepairedDocumentSave, AnUpdateLeavesOutWhatNoTableCanList)
{
    struct TCase {
        const char* name;
        const char* object;
    };
    const TCase cases[] = {
        {"a stream", "4 233245 obj\n<< /Length 0 >>\nstream\n\nendstream\nendobj\n"},
        {"a dictionary", "4 70000 obj\n<< /A 1 >>\nendobj\n"},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string text = std::string("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                                             "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                                             "3 0 obj\n") +
                                 Page + "\nendobj\n" + row.object + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
        const TOpenedBytes opened = OpenBytes(text);
        ASSERT_TRUE(opened.document);
        const Tsl::CPtr<Quillon::ISignatureFieldMaker> maker =
            Tsl::CreateObject<Quillon::ISignatureFieldMaker>(Quillon::SignatureFieldMakerClassName);
        maker->AddSignatureFieldForUpdate(opened.document.Get(), u"X", 0);
        const TSaved saved = SaveFull(*opened.document, false);
        ASSERT_EQ(saved.refusal, "");
        EXPECT_TRUE(Warned(opened, Quillon::MSG_QUILLON_NULL_OBJECT));
        const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(saved.bytes);
        EXPECT_TRUE(check.Passes()) << check.out << check.err;
        EXPECT_EQ(check.pages, 1);
    }
}

// A reached object the file holds damaged where it is read (an object
// stream's header without N, an index the header lacks) is a file error to
// the reader that asks for it; a save loses that object alone: the host hears
// of it, references to it are written as null, and the rest is written.
TEST(RepairedDocumentSave, AReachedObjectThatCannotBeReadIsWrittenAsNull)
{
    struct TCase {
        const char* name;
        const char* streamEntries;
        const char* streamData;
        TXrefRow entry;
        // The catalog's key that names the object.
        const char* key;
    };
    const TCase cases[] = {
        {"an object stream whose header lacks N", "/Type /ObjStm /First 4", "6 0 (six)", {6, 'c', 4, 0}, "/Extra"},
        {"an index its object stream lacks", "/Type /ObjStm /N 1 /First 4", "5 0 (five)", {6, 'c', 4, 3}, "/Extra"},
        {"the document's metadata, in an object stream whose header does not parse", "/Type /ObjStm /N 1 /First 4",
         "x 0 (six)", {6, 'c', 4, 0}, "/Metadata"},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.name);
        CPdfTextBuilder pdf("1.5");
        pdf.Object(1, std::string("<< /Type /Catalog /Pages 2 0 R ") + row.key + " 6 0 R /Kept 5 0 R >>")
            .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
            .Object(3, Page)
            .Stream(4, row.streamEntries, row.streamData);
        pdf.XrefStream(7, "/Root 1 0 R",
                       {{0, 'f', 0, 65535}, {1}, {2}, {3}, {4}, {5, 'c', 4, 0}, row.entry, {7}})
            .StartXref();
        for (const TSaveWay& way : EverySave) {
            SCOPED_TRACE(way.name);
            const TOpenedBytes opened = OpenBytes(pdf.Text());
            ASSERT_TRUE(opened.document);
            const TSaved saved = SaveFull(*opened.document, way.classic, way.linearize);
            ASSERT_EQ(saved.refusal, "");
            EXPECT_TRUE(Warned(opened, Quillon::MSG_QUILLON_NULL_OBJECT));
            const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(saved.bytes);
            EXPECT_TRUE(check.Passes()) << check.out << check.err;
            EXPECT_EQ(check.pages, 1);
            const SaveTest::TReadBack copy = SaveTest::ReadBack(saved.bytes);
            ASSERT_TRUE(copy.document);
            EXPECT_EQ(copy.document->GetPageCount(), 1);
            // The linearised copy numbers its objects anew.
            if (!way.linearize) {
                EXPECT_FALSE(copy.Value(6));
            }
        }
    }
}

// A kid of the page tree that cannot be read where it stands (in an object
// stream whose header lacks N) is a kid of neither kind to the check of the
// tree before a save: the save writes the blank page the reading makes of it
// and every other page, and does not refuse the document.
TEST(RepairedDocumentSave, AKidThatCannotBeReadWhereItStandsIsWrittenAsABlankPage)
{
    CPdfTextBuilder pdf("1.5");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>")
        .Object(3, Page)
        .Stream(4, "/Type /ObjStm /First 4", "6 0 << /Type /Page /Parent 2 0 R >>");
    pdf.XrefStream(7, "/Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2}, {3}, {4}, {5, 'f', 0, 1}, {6, 'c', 4, 0}, {7}})
        .StartXref();
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "default");
        const TOpenedBytes opened = OpenBytes(pdf.Text());
        ASSERT_TRUE(opened.document);
        const TSaved saved = SaveFull(*opened.document, classic);
        ASSERT_EQ(saved.refusal, "");
        const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(saved.bytes);
        EXPECT_TRUE(check.Passes()) << check.out << check.err;
        EXPECT_GE(check.pages, 1);
        const SaveTest::TReadBack copy = SaveTest::ReadBack(saved.bytes);
        ASSERT_TRUE(copy.document);
        EXPECT_EQ(copy.document->GetPageCount(), check.pages);
    }
}

// A page whose Annots lists an object the file holds damaged where it is
// looked up (in an object stream whose header does not parse): the update
// that adds a field to the page lists the page's annotations as they stand
// and is written; the copy holds the field and the page.
TEST(RepairedDocumentSave, AnUpdateAddsAFieldToAPageListingAnUnreadableAnnotation)
{
    CPdfTextBuilder pdf("1.5");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [6 0 R] >>")
        .Stream(4, "/Type /ObjStm /N 1 /First 4", "x 0 << /Subtype /Text >>");
    pdf.XrefStream(7, "/Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2}, {3}, {4}, {5, 'f', 0, 1}, {6, 'c', 4, 0}, {7}})
        .StartXref();
    const TOpenedBytes opened = OpenBytes(pdf.Text());
    ASSERT_TRUE(opened.document);
    const Tsl::CPtr<Quillon::ISignatureFieldMaker> maker =
        Tsl::CreateObject<Quillon::ISignatureFieldMaker>(Quillon::SignatureFieldMakerClassName);
    maker->AddSignatureFieldForUpdate(opened.document.Get(), u"Signature", 0);
    const TSaved saved = SaveFull(*opened.document, false);
    ASSERT_EQ(saved.refusal, "");
    EXPECT_EQ(saved.bytes.compare(0, pdf.Text().size(), pdf.Text()), 0);
    const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(saved.bytes);
    EXPECT_EQ(check.pages, 1) << check.out << check.err;
    const SaveTest::TReadBack copy = SaveTest::ReadBack(saved.bytes);
    ASSERT_TRUE(copy.document);
    EXPECT_EQ(copy.document->GetPageCount(), 1);
    const Tsl::CPtr<Quillon::CPdfValue> page = copy.Value(3);
    ASSERT_TRUE(page);
    Quillon::CPdfValue* annots = page->AsDictionary()->Lookup("Annots");
    ASSERT_TRUE(annots);
    ASSERT_EQ(annots->GetType(), Quillon::PdfValueArray);
    EXPECT_EQ(annots->AsArray()->GetSize(), 2);
}

// A catalog whose Pages names an object whose header does not parse (no
// space before "obj"): the repaired document has no page tree, which its
// reading names; the full saves, which never lose the tree, refuse with
// that error, not the general one.
TEST(RepairedDocumentSave, ATreeRootWhoseHeaderDoesNotParseIsNamedAsNotFound)
{
    const std::string text = Classic({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                      {3, Page}});
    // The header keeps its length, and the table its offsets.
    std::string damaged = text;
    const std::size_t header = damaged.find("\n2 0 obj");
    ASSERT_NE(header, std::string::npos);
    damaged.replace(header, 8, "\n2  0obj");
    const TOpenedBytes opened = OpenBytes(damaged);
    ASSERT_TRUE(opened.document);
    const std::string notFound = Quillon::ERR_QUILLON_INVALID_FILE.GetId() + std::string(" ") +
                                 Quillon::MSG_QUILLON_PAGES_ROOT_NOT_FOUND.GetText().ToUtf8();
    try {
        opened.document->GetPageCount();
        ADD_FAILURE() << "a page count without a tree";
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        EXPECT_EQ(e->GetError().GetId() + std::string(" ") + e->GetParam(0).ToUtf8(), notFound);
    }
    for (const TWay& way : FullSaves) {
        SCOPED_TRACE(way.name);
        EXPECT_EQ(SaveFull(*opened.document, way.classic).refusal, notFound);
    }
    const TSaved linearized = SaveFull(*opened.document, false, true);
    EXPECT_EQ(linearized.refusal, notFound);
}

// A kid whose object holds a reference in place of a page (to a page the
// tree lists elsewhere, or to one it does not list) is what the typed Kids
// read it as, a kid of neither kind, to the walk, the count and the repair
// alike: it becomes a blank page the host hears of, every page is fetched,
// and the linearised save writes the pages the full saves write.
TEST(RepairedDocumentSave, AKidWhoseObjectHoldsAReferenceIsABlankPageToEveryReading)
{
    struct TCase {
        const char* name;
        const char* kid;
    };
    const TCase cases[] = {
        {"a page the tree lists", "3 0 R"},
        {"a page the tree does not list", "6 0 R"},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string text = Classic({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                          {2, "<< /Type /Pages /Kids [3 0 R 5 0 R 4 0 R] /Count 3 >>"},
                                          {3, Page},
                                          {4, Page},
                                          {5, row.kid},
                                          {6, Page}});
        for (const TSaveWay& way : EverySave) {
            SCOPED_TRACE(way.name);
            const TOpenedBytes opened = OpenBytes(text);
            ASSERT_TRUE(opened.document);
            ASSERT_EQ(opened.document->GetPageCount(), 3);
            for (std::int32_t index = 0; index < 3; ++index)
                EXPECT_TRUE(opened.document->GetPage(index)) << index;
            EXPECT_TRUE(Warned(opened, Quillon::MSG_QUILLON_BLANK_PAGE_FOR_KID));
            const TSaved saved = SaveFull(*opened.document, way.classic, way.linearize);
            ASSERT_EQ(saved.refusal, "");
            const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(saved.bytes);
            EXPECT_TRUE(check.Passes()) << check.out << check.err;
            EXPECT_EQ(check.pages, 3);
        }
    }
}

// A page entry that names an object the file holds damaged where it is
// read (one its object stream's header lacks): the page's contents, an
// element of its box or of the box its node hands down. Every save writes
// the page: a box that cannot be read is read past as a box not given, and
// the host is told.
TEST(RepairedDocumentSave, APageEntryThatCannotBeReadIsReadPastByEverySave)
{
    struct TCase {
        const char* name;
        const char* node;
        const char* page;
        bool told;
    };
    const TCase cases[] = {
        {"the page's contents", "", "/MediaBox [0 0 200 200] /Contents 6 0 R", false},
        {"an element of the page's box", "", "/MediaBox [0 0 6 0 R 200]", true},
        {"an element of the box handed down", "/MediaBox [0 0 6 0 R 200]", "/CropBox [0 0 100 100]", true},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.name);
        CPdfTextBuilder pdf("1.5");
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
            .Object(2, std::string("<< /Type /Pages /Kids [3 0 R] /Count 1 ") + row.node + " >>")
            .Object(3, std::string("<< /Type /Page /Parent 2 0 R ") + row.page + " >>")
            .Stream(4, "/Type /ObjStm /N 1 /First 4", "5 0 200");
        pdf.XrefStream(7, "/Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2}, {3}, {4}, {5, 'c', 4, 0}, {6, 'c', 4, 3}, {7}})
            .StartXref();
        for (const TSaveWay& way : EverySave) {
            SCOPED_TRACE(way.name);
            const TOpenedBytes opened = OpenBytes(pdf.Text());
            ASSERT_TRUE(opened.document);
            ASSERT_TRUE(opened.document->GetPage(0));
            EXPECT_EQ(Warned(opened, Quillon::MSG_QUILLON_NULL_OBJECT), row.told);
            const TSaved saved = SaveFull(*opened.document, way.classic, way.linearize);
            ASSERT_EQ(saved.refusal, "");
            const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(saved.bytes);
            EXPECT_TRUE(check.Passes()) << check.out << check.err;
            EXPECT_EQ(check.pages, 1);
        }
    }
}

// A catalog that names a page whose climb to the root meets an object the
// file holds damaged where it is looked up (one its object stream's header
// lacks): a Parent that cannot be read ends the climb, and the page becomes
// the one kid of a root of its own; a kid that cannot be read is passed
// over by the climb and becomes a blank page of the tree found. The full
// saves write every page the document reads.
TEST(RepairedDocumentSave, ACatalogNamingAPageWhoseClimbMeetsDamageKeepsItsPages)
{
    struct TCase {
        const char* name;
        const char* page;
        std::int32_t pages;
    };
    const TCase cases[] = {
        {"a Parent that cannot be read", "<< /Type /Page /Parent 6 0 R /MediaBox [0 0 200 200] >>", 1},
        {"a kid before the page that cannot be read", Page, 2},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.name);
        CPdfTextBuilder pdf("1.5");
        pdf.Object(1, "<< /Type /Catalog /Pages 3 0 R >>")
            .Object(2, "<< /Type /Pages /Kids [6 0 R 3 0 R] /Count 2 >>")
            .Object(3, row.page)
            .Stream(4, "/Type /ObjStm /N 1 /First 4", "5 0 200");
        pdf.XrefStream(7, "/Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2}, {3}, {4}, {5, 'c', 4, 0}, {6, 'c', 4, 3}, {7}})
            .StartXref();
        for (const TWay& way : FullSaves) {
            SCOPED_TRACE(way.name);
            const TOpenedBytes opened = OpenBytes(pdf.Text());
            ASSERT_TRUE(opened.document);
            const TSaved saved = SaveFull(*opened.document, way.classic);
            ASSERT_EQ(saved.refusal, "");
            EXPECT_TRUE(Warned(opened, Quillon::MSG_QUILLON_PAGE_AS_PAGES_ROOT));
            EXPECT_EQ(opened.document->GetPageCount(), row.pages);
            const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(saved.bytes);
            EXPECT_TRUE(check.Passes()) << check.out << check.err;
            EXPECT_EQ(check.pages, row.pages);
        }
    }
}

} // namespace
