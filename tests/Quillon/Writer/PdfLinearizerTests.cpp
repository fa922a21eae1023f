// Linearised saves of small documents, judged by qpdf's check of the
// linearisation and by what the first bytes of the file hold.
#include "Base/QuillonMessages.h"
#include "LinearizedTestSupport.h"
#include "PdfTextBuilder.h"
#include "Quillon/Encryption.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using PageTreeTest::CPageTreeDocument;

std::string Content(const std::string& text)
{
    return "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
}

// Three pages: the first and second with a content stream and a font of
// their own, the second with a thumbnail, the third without Contents,
// sharing the second page's font; outlines and an Info dictionary.
struct TThreePages {
    TThreePages()
        : document({
              {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>"},
              {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
              {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 601 792] /Contents 6 0 R "
                  "/Resources << /Font << /F1 8 0 R >> >> >>"},
              {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 602 792] /Contents 7 0 R "
                  "/Resources << /Font << /F1 9 0 R >> >> /Thumb 13 0 R >>"},
              {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 603 792] /Resources << /Font << /F1 9 0 R >> >> >>"},
              {6, "<< >>"},
              {7, "<< >>"},
              {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
              {9, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"},
              {10, "<< /Type /Outlines /First 11 0 R /Last 11 0 R /Count 1 >>"},
              {11, "<< /Title (Two) /Parent 10 0 R /Dest [4 0 R /Fit] >>"},
              {12, "<< /Title (Linearised) >>"},
              {13, "<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>"},
          })
    {
        SaveTest::GiveStream(document.Object(6), Content("one"));
        SaveTest::GiveStream(document.Object(7), Content("two"));
        SaveTest::GiveStream(document.Object(13), "x");
        SaveTest::SetInfo(*document.Get(), 12);
    }

    CPageTreeDocument document;
};

Tsl::CPtr<IPdfSavingParams> LinearizedParams()
{
    Tsl::CPtr<IPdfSavingParams> params = SaveTest::ReadableParams();
    params->SetLinearize(true);
    return params;
}

// The document the text holds, read back and saved linearised, judged by
// qpdf's checks of the linearisation and of the file and by a reader's view
// of the first bytes; empty when the text does not read.
std::string LinearizedCopy(const std::string& text)
{
    const SaveTest::TReadBack opened = SaveTest::ReadBack(text);
    EXPECT_TRUE(opened.document);
    if (!opened.document)
        return {};
    const std::string file = SaveTest::Save(&opened.Pdf(), LinearizedParams().Get());
    const LinearizedTest::TLinearizationCheck check = LinearizedTest::CheckLinearization(file);
    EXPECT_TRUE(check.Clean()) << check.out;
    SaveTest::ExpectQpdfClean(file);
    EXPECT_EQ(LinearizedTest::FirstPageProblems(file), "");
    return file;
}

std::size_t At(const std::string& file, const std::string& text)
{
    const std::size_t at = file.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return at;
}

TEST(CPdfLinearizer, PagesComeInOrderWithTheirOwnObjectsAndSharedOnesAfter)
{
    TThreePages three;
    const std::string file = SaveTest::Save(three.document.Get(), LinearizedParams().Get());
    const LinearizedTest::TLinearizationCheck check = LinearizedTest::CheckLinearization(file);
    EXPECT_TRUE(check.Clean()) << check.out;
    SaveTest::ExpectQpdfClean(file);
    EXPECT_EQ(LinearizedTest::DictionaryValue(file, "N"), 3);
    EXPECT_EQ(LinearizedTest::DictionaryValue(file, "L"), static_cast<std::int64_t>(file.size()));
    EXPECT_EQ(LinearizedTest::FirstPageProblems(file), "");

    // The file order: dictionary, first-page table, catalog, hint stream,
    // page 1 with its content and font, page 2 with its content, page 3
    // (no Contents), the font pages 2 and 3 share, the outlines, then the
    // page tree, the Info dictionary and the thumbnail, and the main table.
    const std::size_t order[] = {
        At(file, "/Linearized"),  At(file, "\nxref"),        At(file, "/Type/Catalog"), At(file, "<</S "),
        At(file, "[0 0 601 792]"),          At(file, "(one)"),         At(file, "/Helvetica"),     At(file, "[0 0 602 792]"),
        At(file, "(two)"),        At(file, "[0 0 603 792]"),           At(file, "/Times-Roman"),   At(file, "/Type/Outlines"),
        At(file, "/Type/Pages"), At(file, "(Linearised)"), At(file, "/Width 1"), file.rfind("\nxref"),
    };
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(order[i - 1], order[i]) << i;
    EXPECT_EQ(SaveTest::CountOf(file, "/ObjStm"), 0u);
    EXPECT_EQ(SaveTest::CountOf(file, "/XRef"), 0u);
}

TEST(CPdfLinearizer, ObjectsParkedWhileTheFileIsWrittenGiveTheSameFile)
{
    TThreePages three;
    Tsl::CPtr<IPdfSavingParams> params = LinearizedParams();
    params->SetUnloadWrittenObjects(true);
    const std::string file = SaveTest::Save(three.document.Get(), params.Get());
    const LinearizedTest::TLinearizationCheck check = LinearizedTest::CheckLinearization(file);
    EXPECT_TRUE(check.Clean()) << check.out;
    EXPECT_EQ(LinearizedTest::FirstPageProblems(file), "");
}

TEST(CPdfLinearizer, ADocumentOfOnePageIsLinearisedToo)
{
    // It used to be written as a plain full save, with object streams.
    CPageTreeDocument document(SaveTest::OnePageWith(""));
    Tsl::CPtr<IPdfSavingParams> params = SaveTest::NewParams();
    params->SetLinearize(true);
    const std::string file = SaveTest::Save(document.Get(), params.Get());
    EXPECT_LT(At(file, "/Linearized 1"), 100u);
    EXPECT_EQ(LinearizedTest::DictionaryValue(file, "N"), 1);
    EXPECT_EQ(SaveTest::CountOf(file, "/ObjStm"), 0u);
    const LinearizedTest::TLinearizationCheck check = LinearizedTest::CheckLinearization(file);
    EXPECT_TRUE(check.Clean()) << check.out;
    SaveTest::ExpectQpdfClean(file);
    EXPECT_EQ(LinearizedTest::FirstPageProblems(file), "");
}

TEST(CPdfLinearizer, ADocumentWithoutPagesIsRefusedBeforeAnyByteIsWritten)
{
    CPageTreeDocument document({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
    });
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    const Tsl::CPtr<IPdfSavingParams> params = LinearizedParams();
    CPdfFileWriterAuto writer(document.Get(), params.Get(), file.Get());
    ValueTest::ExpectCheckError([&] { writer.Save(); }, ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
    EXPECT_EQ(file->GetLength(), 0);
}

TEST(CPdfLinearizer, APageTreeThatIsThePageItselfIsRefusedBeforeAnyByteIsWritten)
{
    // Every object serves the first page: the main table would list none.
    CPageTreeDocument document({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Page /MediaBox [0 0 612 792] >>"},
    });
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    const Tsl::CPtr<IPdfSavingParams> params = LinearizedParams();
    CPdfFileWriterAuto writer(document.Get(), params.Get(), file.Get());
    try {
        writer.Save();
        const std::string bytes = SaveTest::BytesOf(*file);
        EXPECT_TRUE(LinearizedTest::CheckLinearization(bytes).Clean());
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        EXPECT_EQ(file->GetLength(), 0);
    }
}

// A catalog that is also a page of its tree cannot open the file and follow
// the first page's part at once: the linearised save is refused before any
// byte is written (it used to place the object twice, an internal error),
// and the full save writes the file.
TEST(CPdfLinearizer, ACatalogThatIsOneOfThePagesIsRefusedBeforeAnyByteIsWritten)
{
    for (const char* kids : {"[3 0 R 1 0 R]", "[1 0 R 3 0 R]"}) {
        SCOPED_TRACE(kids);
        const auto document = [&] {
            return CPageTreeDocument({
                {1, "<< /Type /Page /Pages 2 0 R /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                {2, std::string("<< /Type /Pages /Kids ") + kids + " /Count 2 >>"},
                {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
            });
        };
        CPageTreeDocument linearized = document();
        Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
        const Tsl::CPtr<IPdfSavingParams> params = LinearizedParams();
        CPdfFileWriterAuto writer(linearized.Get(), params.Get(), file.Get());
        ValueTest::ExpectCheckError([&] { writer.Save(); }, ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
        EXPECT_EQ(file->GetLength(), 0);
        CPageTreeDocument full = document();
        EXPECT_FALSE(SaveTest::Save(full.Get(), SaveTest::ReadableParams().Get()).empty());
    }
}

TEST(CPdfLinearizer, TheFirstPartEndsWhereEsaysAndHoldsAllTheFirstPageNeeds)
{
    TThreePages three;
    const std::string file = SaveTest::Save(three.document.Get(), LinearizedParams().Get());
    ASSERT_EQ(LinearizedTest::FirstPageProblems(file), "");
    // The control: an E before the end of the first page's last object is
    // caught here and by qpdf.
    const std::int64_t e = LinearizedTest::DictionaryValue(file, "E");
    const std::size_t lastStart = file.rfind(" 0 obj", static_cast<std::size_t>(e));
    ASSERT_NE(lastStart, std::string::npos);
    const std::string wrong = LinearizedTest::WithE(file, static_cast<std::int64_t>(lastStart));
    EXPECT_NE(LinearizedTest::FirstPageProblems(wrong), "");
    EXPECT_FALSE(LinearizedTest::CheckLinearization(wrong).Clean());
}

// An outline item that shares an object with the pages: a GoTo action that
// a link of the first page uses too, or the font of every page. qpdf's check
// counts such an object with the outlines (where qpdf --linearize writes
// it), whether they come after the pages or with the first page; the pages
// find it there, and it is written once.
TEST(CPdfLinearizer, AnObjectAnOutlineItemSharesWithThePagesIsCountedWithTheOutlines)
{
    struct TCase {
        const char* name;
        const char* firstPage; // what the first page adds
        const char* item;      // what the outline item adds
        const char* shared;    // the text of the shared object
    };
    const TCase cases[] = {
        {"a GoTo action of a link and an item", " /Annots [20 0 R]", " /A 21 0 R", "/GoTo"},
        {"the font of every page and an item", "", " /X 7 0 R", "/Helvetica"},
        {"the font of the later pages and an item", "", " /X 8 0 R", "/Courier"},
    };
    for (const TCase& test : cases) {
        for (const std::string mode : {"", " /PageMode /UseOutlines"}) {
            SCOPED_TRACE(test.name + mode);
            const std::string resources = " /Resources << /Font << /F1 7 0 R /F2 8 0 R >> >>";
            CPageTreeDocument document({
                {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R" + mode + " >>"},
                {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] >>"},
                {3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >>" +
                        std::string(test.firstPage) + " >>"},
                {4, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R" + resources + " >>"},
                {5, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R" + resources + " >>"},
                {6, "<< >>"},
                {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
                {9, "<< >>"},
                {10, "<< /Type /Outlines /First 11 0 R /Last 11 0 R /Count 1 >>"},
                {11, "<< /Title (One) /Parent 10 0 R /Dest [4 0 R /Fit]" + std::string(test.item) + " >>"},
                {20, "<< /Type /Annot /Subtype /Link /Rect [0 0 100 100] /A 21 0 R >>"},
                {21, "<< /S /GoTo /D [4 0 R /Fit] >>"},
            });
            SaveTest::GiveStream(document.Object(6), Content("one"));
            SaveTest::GiveStream(document.Object(9), "BT /F2 24 Tf 72 700 Td (later) Tj ET");
            const std::string file = SaveTest::Save(document.Get(), LinearizedParams().Get());
            const LinearizedTest::TLinearizationCheck check = LinearizedTest::CheckLinearization(file);
            EXPECT_TRUE(check.Clean()) << check.out;
            SaveTest::ExpectQpdfClean(file);
            EXPECT_EQ(LinearizedTest::FirstPageProblems(file), "");
            EXPECT_EQ(SaveTest::CountOf(file, test.shared), 1u);
        }
    }
}

TEST(CPdfLinearizer, AnOutlineRootInsideTheCatalogIsGivenAnObjectOfItsOwn)
{
    // qpdf's check found no outline hint table fits a root with no object
    // (it warned on every first object number). With the outlines at the
    // end, then with the first page.
    for (const std::string mode : {"", " /PageMode /UseOutlines"}) {
        CPageTreeDocument document({
            {1, "<< /Type /Catalog /Pages 2 0 R /Outlines << /Type /Outlines /First 10 0 R /Last 11 0 R /Count 2 >>" +
                    mode + " >>"},
            {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
            {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
            {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
            {10, "<< /Title (One) /Next 11 0 R /Dest [3 0 R /Fit] >>"},
            {11, "<< /Title (Two) /Prev 10 0 R /Dest [4 0 R /Fit] >>"},
        });
        const std::string file = SaveTest::Save(document.Get(), LinearizedParams().Get());
        const LinearizedTest::TLinearizationCheck check = LinearizedTest::CheckLinearization(file);
        EXPECT_TRUE(check.Clean()) << mode << "\n" << check.out;
        SaveTest::ExpectQpdfClean(file);
        EXPECT_EQ(LinearizedTest::FirstPageProblems(file), "") << mode;
        EXPECT_EQ(SaveTest::CountOf(file, "/Type/Outlines"), 1u) << mode;
        EXPECT_EQ(SaveTest::CountOf(file, "(One)"), 1u) << mode;
        EXPECT_EQ(file.find("/Outlines<<"), std::string::npos) << mode;
    }
}

TEST(CPdfLinearizer, AnObjectHoldingNullCountsWhereAnArrayNamesItAndNotWhereADictionaryEntryDoes)
{
    // qpdf reads a dictionary entry whose value is null as no entry, so an
    // object holding null that only such entries name belongs to nobody; an
    // array element naming it is an element all the same. Each case once
    // through a dictionary entry and once through an array, where the
    // object used to be counted with the page or outlines that named it
    // (a direct-outlines.pdf item's Parent, for one).
    struct TCase {
        const char* name;
        std::int32_t object;
        const char* entry;
        const char* after;
    };
    const TCase cases[] = {
        {"first page", 3, " /X ", ""},
        {"second page", 4, " /X ", ""},
        {"font of the later pages", 7, " /X ", ""},
        {"outline item", 11, " /Parent 10 0 R /X ", ""},
        {"resources the first page inherits", 2, " /Resources << /X ", " >>"},
    };
    for (const TCase& test : cases) {
        for (const bool inArray : {false, true}) {
            std::map<std::int32_t, std::string> objects = {
                {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>"},
                {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
                {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>"},
                {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >> >>"},
                {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >> >>"},
                {6, "<< >>"},
                {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                {10, "<< /Type /Outlines /First 11 0 R /Last 11 0 R /Count 1 >>"},
                {11, "<< /Title (One) /Dest [4 0 R /Fit] >>"},
                {20, "null"},
            };
            std::string& text = objects[test.object];
            const std::string reference = inArray ? "[20 0 R]" : "20 0 R";
            text.insert(text.rfind(">>"), test.entry + reference + test.after + " ");
            CPageTreeDocument document(objects);
            SaveTest::GiveStream(document.Object(6), Content("one"));
            const std::string file = SaveTest::Save(document.Get(), LinearizedParams().Get());
            const LinearizedTest::TLinearizationCheck check = LinearizedTest::CheckLinearization(file);
            EXPECT_TRUE(check.Clean()) << test.name << (inArray ? " (array)" : "") << "\n" << check.out;
            SaveTest::ExpectQpdfClean(file);
            EXPECT_EQ(LinearizedTest::FirstPageProblems(file), "") << test.name;
        }
    }
}

// The same, read from a file: the reader hands out one value for a
// reference met again, so several entries name an object holding null
// through one value (the items of direct-outlines.pdf, whose Parent names an
// object the file lacks). Outlines at the end and with the first page;
// entries of outline items, of pages and of their font, and array elements.
TEST(CPdfLinearizer, EntriesOfAFileThatNameAnObjectHoldingNullThroughOneValueAreNoEntries)
{
    struct TCase {
        const char* name;
        const char* item;  // what each outline item adds
        const char* page;  // what each page adds
        const char* mode;
    };
    const TCase cases[] = {
        {"items whose Parent names no object", "/Parent 30 0 R", "", ""},
        {"the same, the outlines shown first", "/Parent 30 0 R", "", "/PageMode /UseOutlines"},
        {"items whose Parent holds null", "/Parent 20 0 R", "", "/PageMode /UseOutlines"},
        {"pages with an entry naming null", "", "/X 20 0 R", ""},
        {"items naming null in arrays", "/X [20 0 R]", "", "/PageMode /UseOutlines"},
        {"pages naming null in arrays", "", "/X [20 0 R]", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QuillonTest::CPdfTextBuilder pdf;
        pdf.Object(1, std::string("<< /Type /Catalog /Pages 2 0 R /Outlines << /Type /Outlines /First 10 0 R /Last 12 0 "
                                  "R /Count 3 >> ") +
                          c.mode + " >>");
        pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
        // The additions come first, so that the walk meets an entry of one
        // dictionary, then the next dictionary's, before it follows either.
        for (const std::int32_t page : {3, 4, 5})
            pdf.Object(page, std::string("<< ") + c.page +
                                 " /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> "
                                 ">> >>");
        pdf.Object(7, std::string("<< ") + c.page + " /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        pdf.Object(10, std::string("<< ") + c.item + " /Title (One) /Next 11 0 R /Dest [3 0 R /Fit] >>");
        pdf.Object(11, std::string("<< ") + c.item + " /Title (Two) /Prev 10 0 R /Next 12 0 R /Dest [4 0 R /Fit] >>");
        pdf.Object(12, std::string("<< ") + c.item + " /Title (Three) /Prev 11 0 R /Dest [5 0 R /Fit] >>");
        pdf.Object(20, "null");
        pdf.Table("/Size 31 /Root 1 0 R").StartXref();
        const std::string file = LinearizedCopy(pdf.Text());
        EXPECT_EQ(SaveTest::CountOf(file, "(Three)"), 1u);
    }
}

// A tree whose counts claim more pages than its kids hold is brought into
// shape by the fetch of its pages: the linearised file holds the pages the
// tree holds, as the full save of the same document does, saved twice and
// reopened; a tree that holds no page at all is refused as before.
TEST(CPdfLinearizer, ATreeThatCountsMorePagesThanItHoldsIsLinearisedWithThePagesItHolds)
{
    struct TCase {
        const char* name;
        const char* root;
        std::vector<std::pair<std::int32_t, std::string>> nodes;
        std::int32_t pages;
    };
    const std::string page = "/Type /Page /MediaBox [0 0 612 792] ";
    const TCase cases[] = {
        {"the root counts five of two", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 >>",
         {{3, "<< " + page + "/Parent 2 0 R >>"}, {4, "<< " + page + "/Parent 2 0 R >>"}}, 2},
        {"an inner node counts four of one",
         "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 5 >>",
         {{3, "<< " + page + "/Parent 2 0 R >>"},
          {5, "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] /Count 4 >>"},
          {6, "<< " + page + "/Parent 5 0 R >>"}},
         2},
        {"the root counts one of none", "<< /Type /Pages /Kids [] /Count 1 >>", {}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QuillonTest::CPdfTextBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, c.root);
        for (const auto& [number, body] : c.nodes)
            pdf.Object(number, body);
        pdf.Table("/Size 7 /Root 1 0 R").StartXref();
        const SaveTest::TReadBack opened = SaveTest::ReadBack(pdf.Text());
        ASSERT_TRUE(opened.document);
        if (c.pages == 0) {
            ValueTest::ExpectCheckError([&] { SaveTest::Save(&opened.Pdf(), LinearizedParams().Get()); },
                                        ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
            continue;
        }
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            const std::string file = SaveTest::Save(&opened.Pdf(), LinearizedParams().Get());
            const LinearizedTest::TLinearizationCheck check = LinearizedTest::CheckLinearization(file);
            EXPECT_TRUE(check.Clean()) << check.out;
            SaveTest::ExpectQpdfClean(file);
            const SaveTest::TReadBack back = SaveTest::ReadBack(file);
            ASSERT_TRUE(back.document);
            EXPECT_EQ(back.document->GetPageCount(), c.pages);
            for (std::int32_t index = 0; index < c.pages; ++index)
                EXPECT_TRUE(back.document->GetPage(index)) << index;
        }
        const std::string full = SaveTest::Save(&opened.Pdf(), SaveTest::ReadableParams().Get());
        const SaveTest::TReadBack fullBack = SaveTest::ReadBack(full);
        ASSERT_TRUE(fullBack.document);
        EXPECT_EQ(fullBack.document->GetPageCount(), c.pages);
    }
}

TEST(CPdfLinearizer, APageWithoutAnObjectOfItsOwnIsGivenOneInTheFileAndNotInTheDocument)
{
    // One page object standing for two pages, or a page that is a direct
    // dictionary, is written as a copy of its dictionary in an object of its
    // own, which its place in the page tree names; the document keeps its
    // tree. Pages 10, 12 and 14 show "one", "two" and "three".
    struct TCase {
        const char* name;
        const char* kids;
        std::vector<std::string> texts;
        // The parent of page 12.
        const char* parent = "2";
    };
    const std::string direct = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 13 0 R "
                               "/Resources << /Font << /F1 3 0 R >> >> /Note (t) >>";
    const TCase cases[] = {
        {"a later page stands for the first", "[10 0 R 12 0 R 10 0 R]", {"one", "two", "one"}},
        {"a later page twice", "[10 0 R 12 0 R 12 0 R]", {"one", "two", "two"}},
        {"both pages of the document", "[10 0 R 10 0 R]", {"one", "one"}},
        {"a direct later page", "[10 0 R DIRECT 14 0 R]", {"one", "two", "three"}},
        {"a direct first page", "[DIRECT 10 0 R]", {"two", "one"}},
        {"twice in a node whose Kids is an object", "[10 0 R 5 0 R]", {"one", "two", "two"}, "5"},
    };
    for (const TCase& test : cases) {
        std::string kids = test.kids;
        if (const std::size_t at = kids.find("DIRECT"); at != std::string::npos)
            kids.replace(at, 6, direct);
        std::map<std::int32_t, std::string> objects = {
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids " + kids + " /Count " + std::to_string(test.texts.size()) + " >>"},
            {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
            {5, "<< /Type /Pages /Parent 2 0 R /Kids 6 0 R /Count 2 >>"},
            {6, "[12 0 R 12 0 R]"},
        };
        const char* texts[] = {"one", "two", "three"};
        for (std::int32_t i = 0; i < 3; ++i) {
            const std::int32_t page = 10 + 2 * i;
            objects[page] = "<< /Type /Page /Parent " + std::string(i == 1 ? test.parent : "2") +
                            " 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                            " 0 R /Resources << /Font << /F1 3 0 R >> >> /Note (t) >>";
            objects[page + 1] = "<< >>";
        }
        CPageTreeDocument document(objects);
        for (std::int32_t i = 0; i < 3; ++i)
            SaveTest::GiveStream(document.Object(11 + 2 * i), Content(texts[i]));
        // Fetching a page writes down the boxes it takes from its tree.
        for (std::int32_t i = 0; i < document->GetPageCount(); ++i)
            ASSERT_NE(document->GetPage(i), nullptr);
        const std::string before = SaveTest::Save(document.Get(), SaveTest::ReadableParams().Get());

        // In the clear, and encrypted: the copies' strings are encrypted
        // under their own numbers.
        for (const std::string password : {"", "user"}) {
            Tsl::CPtr<IPdfSavingParams> params = LinearizedParams();
            if (!password.empty()) {
                TPdfEncryptionRequest request;
                request.Method = PdfEncryptionAes256;
                request.KeyLength = 32;
                request.UserPassword = Tsl::CUnicodeString::FromUtf8(password.c_str());
                request.OwnerPassword = Tsl::CUnicodeString::FromUtf8("owner");
                params->SetEncryption(request);
                params->SetVersion(params->GetMinimumVersion());
            }
            const std::string file = SaveTest::Save(document.Get(), params.Get());
            const LinearizedTest::TLinearizationCheck check = LinearizedTest::CheckLinearization(file, password);
            EXPECT_TRUE(check.Clean()) << test.name << password << "\n" << check.out;
            // qpdf warns of a page object met twice and of a direct page.
            const RoundTrip::TQpdfCheck qpdf = SaveTest::QpdfCheck(file, password);
            EXPECT_EQ(qpdf.exitCode, 0) << test.name << password << "\n" << qpdf.out << qpdf.err;
            EXPECT_EQ(LinearizedTest::FirstPageProblems(file, password), "") << test.name << password;
            EXPECT_EQ(LinearizedTest::DictionaryValue(file, "N"), static_cast<std::int64_t>(test.texts.size()));
            const SaveTest::CTempPdf written(file);
            const RoundTrip::TPageTexts text = RoundTrip::PageTexts(written.Path(), password);
            ASSERT_EQ(text.pages.size(), test.texts.size()) << test.name << password;
            for (std::size_t i = 0; i < test.texts.size(); ++i)
                EXPECT_NE(text.pages[i].find(test.texts[i]), std::string::npos) << test.name << " page " << i + 1;
            // Every page's string reads back as it was written.
            const RoundTrip::TToolRun decrypted = RoundTrip::RunTool(
                {RoundTrip::Qpdf(), "--password=" + password, "--qdf", written.Path().string(), "-"}, 60);
            EXPECT_EQ(SaveTest::CountOf(decrypted.out, "/Note (t)"), test.texts.size()) << test.name << password;
        }
        // The host's document is as it was.
        EXPECT_EQ(SaveTest::Save(document.Get(), SaveTest::ReadableParams().Get()), before) << test.name;
    }
}

TEST(CPdfLinearizer, TheHintStreamIsEncryptedLikeEveryStream)
{
    for (const TPdfEncryptionMethod method : {PdfEncryptionRc4, PdfEncryptionAes128, PdfEncryptionAes256}) {
        TThreePages three;
        Tsl::CPtr<IPdfSavingParams> params = LinearizedParams();
        TPdfEncryptionRequest request;
        request.Method = method;
        request.KeyLength = method == PdfEncryptionAes256 ? 32 : 16;
        request.UserPassword = Tsl::CUnicodeString::FromUtf8("user");
        request.OwnerPassword = Tsl::CUnicodeString::FromUtf8("owner");
        params->SetEncryption(request);
        if (!params->IsVersionSufficient())
            params->SetVersion(params->GetMinimumVersion());
        const std::string file = SaveTest::Save(three.document.Get(), params.Get());
        // qpdf decrypts the hint stream as any stream: tables left in the
        // clear would read as noise.
        const LinearizedTest::TLinearizationCheck check = LinearizedTest::CheckLinearization(file, "user");
        EXPECT_TRUE(check.Clean()) << method << check.out;
        SaveTest::ExpectQpdfClean(file, "user");
        EXPECT_EQ(LinearizedTest::FirstPageProblems(file, "user"), "") << method;
        // The encryption dictionary is in the first part.
        EXPECT_LT(At(file, "/Standard"), static_cast<std::size_t>(LinearizedTest::DictionaryValue(file, "E")));
    }
}

} // namespace

namespace TaggedShape {

// A tagged document of one or two pages whose outline items name structure
// elements (/SE), so that the outlines reach the whole structure tree: with
// `openAction` the catalog opens on a structure destination into that tree,
// with `attached` the catalog and the first element of each page carry an
// embedded file, with `form` each page holds a text field the tree names
// through an object reference and the catalog an AcroForm.
struct TShape {
    const char* name;
    std::int32_t pages;
    bool useOutlines;
    bool openAction;
    bool attached;
    bool form;
};

constexpr std::int32_t ElementsPerPage = 6;

std::string Ref(std::int32_t number)
{
    return std::to_string(number) + " 0 R";
}

std::string Build(const TShape& shape)
{
    // 1 catalog, 2 page tree, 3 font, 4 structure tree root, 5 document
    // element, 6 parent tree, 7 Filespec dictionary, 8 embedded file, 9
    // outline root; from 10 on, for each page: the page, its content, its
    // outline item, its field, its field's element and its elements.
    constexpr std::int32_t PerPage = 5 + ElementsPerPage;
    const auto page = [](std::int32_t i) { return 10 + i * PerPage; };
    const auto element = [&](std::int32_t i, std::int32_t k) { return page(i) + 5 + k; };
    QuillonTest::CPdfTextBuilder pdf("1.7");
    std::string catalog = "<< /Type /Catalog /Pages 2 0 R /Outlines 9 0 R /StructTreeRoot 4 0 R /MarkInfo << "
                          "/Marked true >>";
    if (shape.useOutlines)
        catalog += " /PageMode /UseOutlines";
    if (shape.openAction)
        catalog += " /OpenAction << /S /GoTo /D [" + Ref(page(0)) + " /Fit] /SD [" + Ref(element(0, 0)) + " /Fit] >>";
    if (shape.attached)
        catalog += " /AF [7 0 R] /Names << /EmbeddedFiles << /Names [(data.txt) 7 0 R] >> >>";
    std::string kids;
    std::string fields;
    std::string nums;
    for (std::int32_t i = 0; i < shape.pages; ++i) {
        kids += Ref(page(i)) + " ";
        fields += Ref(page(i) + 3) + " ";
    }
    if (shape.form)
        catalog += " /AcroForm << /Fields [" + fields + "] >>";
    pdf.Object(1, catalog + " >>");
    pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(shape.pages) + " >>");
    pdf.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string elements;
    std::string parentTree;
    for (std::int32_t i = 0; i < shape.pages; ++i) {
        std::string row;
        for (std::int32_t k = 0; k < ElementsPerPage; ++k) {
            elements += Ref(element(i, k)) + " ";
            row += Ref(element(i, k)) + " ";
        }
        parentTree += std::to_string(i) + " [" + row + "] ";
    }
    for (std::int32_t i = 0; i < shape.pages && shape.form; ++i) {
        elements += Ref(page(i) + 4) + " ";
        parentTree += std::to_string(shape.pages + i) + " " + Ref(page(i) + 4) + " ";
    }
    pdf.Object(4, "<< /Type /StructTreeRoot /K [5 0 R] /ParentTree 6 0 R /ParentTreeNextKey " +
                      std::to_string(2 * shape.pages) + " >>");
    pdf.Object(5, "<< /Type /StructElem /S /Document /P 4 0 R /K [" + elements + "] >>");
    pdf.Object(6, "<< /Nums [" + parentTree + "] >>");
    pdf.Object(7, "<< /Type /Filespec /F (data.txt) /UF (data.txt) /EF << /F 8 0 R >> /AFRelationship /Data >>");
    pdf.Stream(8, " /Type /EmbeddedFile", "attached data");
    pdf.Object(9, "<< /Type /Outlines /First " + Ref(page(0) + 2) + " /Last " + Ref(page(shape.pages - 1) + 2) +
                      " /Count " + std::to_string(shape.pages) + " >>");
    for (std::int32_t i = 0; i < shape.pages; ++i) {
        const std::int32_t p = page(i);
        std::string annots = shape.form ? " /Annots [" + Ref(p + 3) + "]" : "";
        pdf.Object(p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + Ref(p + 1) +
                          " /Resources << /Font << /F1 3 0 R >> >> /StructParents " + std::to_string(i) + annots +
                          " >>");
        std::string content;
        for (std::int32_t k = 0; k < ElementsPerPage; ++k)
            content += "/P << /MCID " + std::to_string(k) + " >> BDC BT /F1 12 Tf 72 " + std::to_string(700 - 14 * k) +
                       " Td (Page " + std::to_string(i + 1) + " line " + std::to_string(k) + ") Tj ET EMC\n";
        pdf.Stream(p + 1, "", content);
        std::string item = "<< /Title (Page " + std::to_string(i + 1) + ") /Parent 9 0 R /Dest [" + Ref(p) +
                           " /Fit] /SE " + Ref(element(i, 0));
        if (i > 0)
            item += " /Prev " + Ref(page(i - 1) + 2);
        if (i + 1 < shape.pages)
            item += " /Next " + Ref(page(i + 1) + 2);
        pdf.Object(p + 2, item + " >>");
        if (shape.form) {
            pdf.Object(p + 3, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (field" + std::to_string(i) +
                                  ") /Rect [72 72 200 100] /P " + Ref(p) + " /StructParent " +
                                  std::to_string(shape.pages + i) + " >>");
            pdf.Object(p + 4, "<< /Type /StructElem /S /Form /P 5 0 R /Pg " + Ref(p) + " /K << /Type /OBJR /Obj " +
                                  Ref(p + 3) + " >> >>");
        }
        for (std::int32_t k = 0; k < ElementsPerPage; ++k) {
            const std::string attachment = shape.attached && k == 0 ? " /AF [7 0 R]" : "";
            pdf.Object(element(i, k), "<< /Type /StructElem /S /P /P 5 0 R /Pg " + Ref(p) + " /K " + std::to_string(k) +
                                          attachment + " >>");
        }
    }
    pdf.Table("/Size " + std::to_string(page(shape.pages)) + " /Root 1 0 R").StartXref();
    return pdf.Text();
}

// The offset of the hint stream, the first number of the dictionary's H.
std::size_t HintStreamOffset(const std::string& file)
{
    const std::size_t h = file.find("/H");
    const std::size_t digit = h == std::string::npos ? h : file.find_first_of("0123456789", h);
    return digit == std::string::npos ? 0 : static_cast<std::size_t>(std::stoll(file.substr(digit, 20)));
}

} // namespace TaggedShape

// Outline items that name structure elements reach the whole structure tree,
// which the catalog's structure destination, its embedded files and its form
// reach too: readers of the hint tables count every such object with the
// outlines, and with the first page where the document opens showing them.
// Nothing between the catalog and the hint stream is an object an outline
// reaches, and the outline hint table counts every object they reach.
TEST(CPdfLinearizer, OutlinesThatReachTheStructureTreeCountEveryObjectTheyReachWhereverElseItIsNeeded)
{
    using TaggedShape::TShape;
    const TShape shapes[] = {
        {"two pages, opening on the outlines and a structure destination, with files", 2, true, true, true, false},
        {"one page of the same shape", 1, true, true, true, false},
        {"one page, a form with outlines and a structure tree", 1, false, false, false, true},
        {"two pages, a form opening on the outlines and a structure destination", 2, true, true, true, true},
        {"two pages, outlines at the end, a structure destination and files", 2, false, true, true, false},
        {"three pages, outlines at the end, a form", 3, false, true, false, true},
    };
    for (const TShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::string source = TaggedShape::Build(shape);
        SaveTest::ExpectQpdfClean(source);
        const std::string file = LinearizedCopy(source);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(LinearizedTest::DictionaryValue(file, "N"), shape.pages);
        // Every element once, none of them ahead of the hint stream.
        const std::size_t elements =
            static_cast<std::size_t>(shape.pages * (TaggedShape::ElementsPerPage + (shape.form ? 1 : 0))) + 1;
        EXPECT_EQ(SaveTest::CountOf(file, "/StructElem"), elements);
        const std::size_t hints = TaggedShape::HintStreamOffset(file);
        ASSERT_GT(hints, 0u);
        EXPECT_EQ(file.substr(0, hints).find("/StructElem"), std::string::npos);
        EXPECT_EQ(file.substr(0, hints).find("/Filespec"), std::string::npos);
        const SaveTest::TReadBack read = SaveTest::ReadBack(file);
        ASSERT_TRUE(read.document);
        EXPECT_EQ(read.Pdf().GetPageCount(), shape.pages);
    }
}
