// Page trees that do not say what their pages are: a page object that the
// tree lists twice, and a catalog whose Pages names a page. Every file the
// library writes of them is judged by qpdf's check, pdftotext, and the pages
// pdftoppm and mutool draw.
#include "Documents/PageListTools.h"
#include "Documents/PdfDocumentImpl.h"
#include "FileReaderTestSupport.h"
#include "PageListTestSupport.h"
#include "PixelTestSupport.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeNodeDict.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using PageListTest::TPagesFile;

Quillon::IPdfServices& Services()
{
    return RoundTrip::Services();
}

const char ListedAgain[] = "MSG_QUILLON_PAGE_LISTED_AGAIN";

// Page A is listed by the root and again by the node under it, the node that
// its Parent names; page B follows. A has a red square annotation (drawn by
// both renderers) and the widget of the field "name"; both take their font
// and MediaBox from the root.
std::string ListedTwice()
{
    QuillonTest::CPdfTextBuilder pdf("1.4");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [30 0 R] /DA (/Helv 0 Tf 0 g) >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [10 0 R 100 0 R] /Count 3 /MediaBox [0 0 300 200]"
                  " /Resources << /Font << /F1 3 0 R >> >> >>");
    pdf.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Object(100, "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 12 0 R] /Count 2 >>");
    pdf.Object(10, "<< /Type /Page /Parent 100 0 R /Contents 11 0 R /Annots [20 0 R 21 0 R] >>");
    pdf.Stream(11, "", "BT /F1 12 Tf 20 100 Td (Page A) Tj ET");
    pdf.Object(12, "<< /Type /Page /Parent 100 0 R /Contents 13 0 R >>");
    pdf.Stream(13, "", "BT /F1 12 Tf 20 100 Td (Page B) Tj ET");
    pdf.Object(20, "<< /Type /Annot /Subtype /Square /Rect [150 20 250 80] /C [1 0 0] /P 10 0 R /AP << /N 22 0 R >> >>");
    pdf.Stream(22, " /Type /XObject /Subtype /Form /BBox [0 0 100 60]", "1 0 0 rg 0 0 100 60 re f");
    pdf.Object(21, "<< /Type /Annot /Subtype /Widget /Parent 30 0 R /Rect [10 10 100 30] /P 10 0 R >>");
    pdf.Object(30, "<< /FT /Tx /T (name) /Kids [21 0 R] >>");
    pdf.Table("/Size 101 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

TPagesFile Source()
{
    TPagesFile file;
    file.labels = {"X", "Y"};
    return file;
}

// The object a reference names, or none.
Tsl::CPtr<Quillon::CPdfObject> Named(Quillon::CPdfValue* value, Quillon::CDocument* document)
{
    Tsl::CPtr<Quillon::CPdfObject> object;
    if (value && value->GetType() == Quillon::PdfValueObjRef)
        value->AsObjRef()->GetObject(object, document);
    return object;
}

// What is wrong with the annotations of a file read back: an annotation
// that two pages name, or whose /P names another page than its own.
std::string AnnotationProblems(Quillon::IPdfDocument& document)
{
    Quillon::CDocument* base = document.GetDocument();
    std::string problems;
    std::map<std::int64_t, std::int32_t> pageOf;
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
        auto* page = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetPage(index));
        Quillon::CPdfValue* annots = page->GetDictionary()->GetResolvedValue("Annots", base);
        if (!annots || annots->GetType() != Quillon::PdfValueArray)
            continue;
        for (std::int32_t at = 0; at < annots->AsArray()->GetSize(); ++at) {
            Tsl::CPtr<Quillon::CPdfObject> annotation = Named(annots->AsArray()->GetAt(at), base);
            if (!annotation)
                continue;
            const std::string where = "page " + std::to_string(index + 1) + " annotation " + std::to_string(at);
            if (!pageOf.emplace(annotation->GetUniqueId(), index).second)
                problems += where + ": also on page " + std::to_string(pageOf[annotation->GetUniqueId()] + 1) + "\n";
            Tsl::CPtr<Quillon::CPdfValue> value = annotation->GetValue();
            Tsl::CPtr<Quillon::CPdfObject> named = Named(value->AsDictionary()->Lookup("P"), base);
            if (named && named->GetUniqueId() != page->GetBoundObject()->GetUniqueId())
                problems += where + ": its /P names another page\n";
        }
    }
    return problems;
}

// An edit of the file of a page listed twice (`document`), with a document
// of pages X and Y at hand; the document to save.
using TEdit = std::function<Tsl::CPtr<Quillon::IPdfDocument>(Quillon::IPdfDocument& document,
                                                             Quillon::IPdfDocument& source)>;

struct TEditCase {
    const char* name;
    TEdit edit;
    std::vector<std::string> labels;
    bool warned; // the document hears that a page was listed again
};

Tsl::CPtr<Quillon::IPdfDocument> Same(Quillon::IPdfDocument& document)
{
    return Tsl::CPtr<Quillon::IPdfDocument>(&document);
}

TEdit Removing(std::int32_t index)
{
    return [index](Quillon::IPdfDocument& document, Quillon::IPdfDocument&) {
        document.RemovePage(index);
        return Same(document);
    };
}

class PageListedTwice : public PixelTest::CLabelledDrawingTest {
protected:
    PageListedTwice() : CLabelledDrawingTest("page-listed-twice") {}

    void SetUp() override
    {
        CLabelledDrawingTest::SetUp();
        input = folder / "input.pdf";
        sourcePath = folder / "source.pdf";
        std::ofstream(input, std::ios::binary) << ListedTwice();
        std::ofstream(sourcePath, std::ios::binary) << Source().Text();
        // Each label as the input draws it.
        const std::map<std::string, std::pair<std::filesystem::path, int>> drawn{
            {"A", {input, 1}}, {"B", {input, 3}}, {"X", {sourcePath, 1}}, {"Y", {sourcePath, 2}}};
        for (const auto& [label, where] : drawn)
            DrawLabel(label, where.first, where.second);
        // The input's two listings draw alike.
        ASSERT_EQ(PixelTest::DifferingPixels(Draw(input, "second", 2), poppler["A"]), 0);
    }

    std::filesystem::path input;
    std::filesystem::path sourcePath;
};

TEST_F(PageListedTwice, EachListingIsAPageOfItsOwnOnceThePagesAreEdited)
{
    const std::vector<TEditCase> cases{
        {"the first listing removed", Removing(0), {"A", "B"}, true},
        {"the second listing removed", Removing(1), {"A", "B"}, true},
        {"the page after them removed", Removing(2), {"A", "A"}, true},
        {"the pages reversed",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument&) {
             document.ReorderPages(Tsl::CArray<std::int32_t>{2, 1, 0});
             return Same(document);
         },
         {"B", "A", "A"}, true},
        {"the second listing removed and put back before B",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument&) {
             // A first edit makes the second listing a page of its own.
             document.ReorderPages(Tsl::CArray<std::int32_t>{0, 1, 2});
             Tsl::CPtr<Quillon::AutoTypified::IPageObject> page(document.GetPage(1));
             Tsl::CArray<std::int32_t> path;
             document.GetPagePath(page.Get(), path);
             document.RemovePage(1);
             document.InsertPage(page, 1, path);
             return Same(document);
         },
         {"A", "A", "B"}, true},
        {"a page inserted between the listings",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument& source) {
             EXPECT_TRUE(Services().InsertPage(&document, 1, &source, 0, nullptr));
             return Same(document);
         },
         {"A", "X", "A", "B"}, true},
        {"a page inserted after the second listing",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument& source) {
             EXPECT_TRUE(Services().InsertPage(&document, 2, &source, 1, nullptr));
             return Same(document);
         },
         {"A", "A", "Y", "B"}, true},
        {"a document appended",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument& source) {
             EXPECT_TRUE(Services().AppendDocument(&document, &source, nullptr));
             return Same(document);
         },
         {"A", "A", "B", "X", "Y"}, true},
        {"appended to another document",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument& source) {
             EXPECT_TRUE(Services().AppendDocument(&source, &document, nullptr));
             return Same(source);
         },
         {"X", "Y", "A", "A", "B"}, true},
        {"a page inserted from it, then the whole of it appended",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument& source) {
             EXPECT_TRUE(Services().InsertPage(&source, 1, &document, 1, nullptr));
             EXPECT_TRUE(Services().AppendDocument(&source, &document, nullptr));
             return Same(source);
         },
         {"X", "A", "Y", "A", "A", "B"}, true},
        {"both listings extracted",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument&) {
             Tsl::CPtr<Quillon::IPdfDocument> extracted = Services().ExtractPage(&document, 1, nullptr);
             EXPECT_TRUE(Services().InsertPage(extracted.Get(), 1, &document, 0, nullptr));
             return extracted;
         },
         {"A", "A"}, false},
    };
    RoundTrip::CTempDir dir("listed-twice");
    for (const TEditCase& test : cases) {
        SCOPED_TRACE(test.name);
        Tsl::CPtr<QuillonTest::CRecordingCallback> heard = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(ListedTwice(), "", heard.Get());
        PageListTest::TOpenedBytes source = PageListTest::OpenBytes(Source().Text(), "", heard.Get());
        ASSERT_TRUE(opened.document && source.document);
        Tsl::CPtr<Quillon::IPdfDocument> edited = test.edit(*opened.document, *source.document);
        EXPECT_EQ(std::count(heard->warnings.begin(), heard->warnings.end(), ListedAgain), test.warned ? 1 : 0);

        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*edited, dir, "edited");
        PageListTest::ExpectPages(judged, test.labels);
        EXPECT_EQ(judged.check.out.find("more than once"), std::string::npos) << judged.check.out;
        ExpectDrawn(judged.path, test.labels);
        RoundTrip::TOpened written = RoundTrip::Open(judged.path, "");
        ASSERT_TRUE(written.document) << written.error;
        EXPECT_EQ(AnnotationProblems(*written.document), "");
    }
}

TEST_F(PageListedTwice, EveryAnnotationOfAListingNamesItsOwnPage)
{
    Tsl::CPtr<QuillonTest::CRecordingCallback> heard = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(ListedTwice(), "", heard.Get());
    ASSERT_TRUE(opened.document);
    Quillon::IPdfDocument& document = *opened.document;
    document.RemovePage(2);
    ASSERT_EQ(document.GetPageCount(), 2);
    auto* first = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetPage(0));
    auto* second = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetPage(1));
    EXPECT_NE(first->GetBoundObject()->GetUniqueId(), second->GetBoundObject()->GetUniqueId());
    // The two draw the same content stream; each has its annotations.
    Quillon::CDocument* base = document.GetDocument();
    EXPECT_EQ(Named(first->GetDictionary()->Lookup("Contents"), base)->GetUniqueId(),
              Named(second->GetDictionary()->Lookup("Contents"), base)->GetUniqueId());
    // Each page's Parent names the node that lists it.
    for (auto* page : {first, second}) {
        Tsl::CPtr<Quillon::AutoTypified::IPageTreeNodeDict> parent =
            Tsl::CheckedCast<Quillon::AutoTypified::IPageObject>(page)->GetParent();
        ASSERT_TRUE(parent);
        EXPECT_GE(Quillon::IndexInParentKids(*Tsl::CheckedCast<Quillon::AutoTypified::IPageObject>(page)), 0);
    }
    RoundTrip::CTempDir dir("annotations");
    const PageListTest::TJudged judged = PageListTest::SaveAndJudge(document, dir, "annotations");
    PageListTest::ExpectPages(judged, {"A", "A"});
    RoundTrip::TOpened written = RoundTrip::Open(judged.path, "");
    ASSERT_TRUE(written.document) << written.error;
    EXPECT_EQ(AnnotationProblems(*written.document), "");
    // The field has a widget on each page.
    EXPECT_EQ(PageListTest::QpdfJsonValues(judged.path, "fullname"), (std::vector<std::string>{"name", "name"}));
    EXPECT_EQ(PageListTest::QpdfJsonValues(judged.path, "pageposfrom1"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(PageListedTwice, AReadAndASaveLeaveTheTreeAsTheFileHasIt)
{
    Tsl::CPtr<QuillonTest::CRecordingCallback> heard = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(ListedTwice(), "", heard.Get());
    ASSERT_TRUE(opened.document);
    ASSERT_EQ(RoundTrip::LibraryPageCount(*opened.document), 3);
    EXPECT_EQ(opened.document->GetPage(0)->GetUniqueId(), opened.document->GetPage(1)->GetUniqueId());
    RoundTrip::CTempDir dir("read");
    const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*opened.document, dir, "read");
    EXPECT_EQ(judged.texts.pages, PageListTest::ExpectedTexts({"A", "A", "B"}));
    // The copy lists the page twice, as the file does.
    EXPECT_NE((judged.check.out + judged.check.err).find("more than once"), std::string::npos);
    EXPECT_EQ(std::count(heard->warnings.begin(), heard->warnings.end(), ListedAgain), 0);
    ExpectDrawn(judged.path, {"A", "A", "B"});
}

// A page inserted from a sound document, then the whole document appended:
// the page comes twice, two pages of their own, and nothing was damaged.
TEST_F(PageListedTwice, APageInsertedThenItsDocumentAppendedAreTwoPages)
{
    Tsl::CPtr<QuillonTest::CRecordingCallback> heard = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
    TPagesFile file;
    file.labels = {"A", "B"};
    const std::filesystem::path targetPath = folder / "target.pdf";
    std::ofstream(targetPath, std::ios::binary) << file.Text();
    for (const int page : {1, 2}) {
        const std::string label = page == 1 ? "A" : "B";
        poppler[label] = Draw(targetPath, "target", page);
        mupdf[label] = DrawWithMutool(targetPath, "target", page);
    }
    PageListTest::TOpenedBytes target = PageListTest::OpenBytes(file.Text(), "", heard.Get());
    PageListTest::TOpenedBytes source = PageListTest::OpenBytes(Source().Text(), "", heard.Get());
    ASSERT_TRUE(target.document && source.document);
    EXPECT_TRUE(Services().InsertPage(target.document.Get(), 1, source.document.Get(), 1, nullptr));
    EXPECT_TRUE(Services().AppendDocument(target.document.Get(), source.document.Get(), nullptr));
    ASSERT_EQ(target.document->GetPageCount(), 5);
    std::set<std::int64_t> objects;
    for (std::int32_t index = 0; index < 5; ++index)
        objects.insert(Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(target.document->GetPage(index))
                           ->GetBoundObject()
                           ->GetUniqueId());
    EXPECT_EQ(objects.size(), 5u);
    EXPECT_TRUE(heard->warnings.empty()) << ::testing::PrintToString(heard->warnings);
    RoundTrip::CTempDir dir("inserted-appended");
    const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*target.document, dir, "appended");
    PageListTest::ExpectPages(judged, {"A", "Y", "B", "X", "Y"});
    EXPECT_EQ(judged.check.out.find("more than once"), std::string::npos) << judged.check.out;
    ExpectDrawn(judged.path, {"A", "Y", "B", "X", "Y"});
}

// A file of one page whose catalog names the page as its page tree: the
// page as an object of its own or written into the catalog, with its Type
// or without one. `sound` puts the same page under a root of its own, and
// `root under its page` under a root whose Parent names the page.
std::string PageAsTree(const std::string& shape)
{
    const std::string type = shape == "untyped" ? "" : " /Type /Page";
    const std::string page = "<<" + type + " /MediaBox [0 0 200 100] /Contents 3 0 R"
                             " /Resources << /Font << /F1 4 0 R >> >> >>";
    QuillonTest::CPdfTextBuilder pdf("1.4");
    if (shape == "sound" || shape == "root under its page") {
        pdf.Object(1, "<< /Type /Catalog /Pages 5 0 R >>");
        pdf.Object(5, std::string("<< /Type /Pages /Kids [2 0 R] /Count 1") +
                          (shape == "sound" ? "" : " /Parent 2 0 R") + " >>");
        pdf.Object(2, "<< /Type /Page /Parent 5 0 R" + page.substr(2));
    } else if (shape == "direct") {
        pdf.Object(1, "<< /Type /Catalog /Pages " + page + " >>");
    } else {
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.Object(2, page);
    }
    pdf.Stream(3, "", "0 0 1 rg 10 10 80 40 re f BT /F1 12 Tf 20 70 Td (One page) Tj ET");
    pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Table("/Size 6 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

const char PageAsRoot[] = "MSG_QUILLON_PAGE_AS_PAGES_ROOT";

class PageAsPageTree : public PixelTest::CDrawingTest {
protected:
    PageAsPageTree() : CDrawingTest("page-as-tree") {}

    void SetUp() override
    {
        CDrawingTest::SetUp();
        const std::filesystem::path sound = folder / "sound.pdf";
        std::ofstream(sound, std::ios::binary) << PageAsTree("sound");
        poppler = Draw(sound, "sound");
        mupdf = DrawWithMutool(sound, "sound");
    }

    // The file has one page, clean for qpdf, drawn as the sound file's.
    void ExpectOnePage(const std::filesystem::path& file)
    {
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(file, "");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_EQ(check.pages, 1);
        EXPECT_EQ(PixelTest::DifferingPixels(Draw(file, "out"), poppler), 0);
        EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(file, "out"), mupdf), 0);
    }

    std::string poppler;
    std::string mupdf;
};

TEST_F(PageAsPageTree, ThePageBecomesTheOneKidOfARootAndIsWrittenSo)
{
    RoundTrip::CTempDir dir("page-as-tree");
    for (const std::string shape : {"typed", "direct", "untyped"}) {
        SCOPED_TRACE(shape);
        if (shape == "typed") {
            // pdftoppm draws the page of the file as it stands.
            const std::filesystem::path input = folder / (shape + ".pdf");
            std::ofstream(input, std::ios::binary) << PageAsTree(shape);
            EXPECT_EQ(PixelTest::DifferingPixels(Draw(input, "input"), poppler), 0);
        }

        Tsl::CPtr<QuillonTest::CRecordingCallback> heard = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PageAsTree(shape), "", heard.Get());
        ASSERT_TRUE(opened.document);
        ASSERT_EQ(opened.document->GetPageCount(), 1);
        auto* page = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(opened.document->GetPage(0));
        ASSERT_TRUE(page);
        // Nothing of a node went into the page.
        EXPECT_FALSE(page->HasKey("Kids"));
        EXPECT_FALSE(page->HasKey("Count"));
        EXPECT_EQ(std::count(heard->warnings.begin(), heard->warnings.end(), PageAsRoot), 1);
        const std::filesystem::path counted = dir.Path() / (shape + "-counted.pdf");
        Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
        ASSERT_EQ(RoundTrip::Save(*opened.document, *params, counted), "");
        ExpectOnePage(counted);

        // A page added after it goes under the same root.
        EXPECT_TRUE(opened.document->CreatePage());
        EXPECT_EQ(opened.document->GetPageCount(), 2);
        EXPECT_FALSE(Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(opened.document->GetPage(0))
                         ->HasKey("Count"));
        const std::filesystem::path grown = dir.Path() / (shape + "-grown.pdf");
        ASSERT_EQ(RoundTrip::Save(*opened.document, *params, grown), "");
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(grown, "");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_EQ(check.pages, 2);
        EXPECT_EQ(PixelTest::DifferingPixels(Draw(grown, "grown"), poppler), 0);
        EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(grown, "grown"), mupdf), 0);
    }
}

// A save that never asked for the pages writes the catalog as the file has
// it: pdftoppm draws the page of the copy as it draws the file's.
TEST_F(PageAsPageTree, ASaveWithoutACountDrawsThePageAsTheFileDoes)
{
    RoundTrip::CTempDir dir("page-as-tree-saved");
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PageAsTree("typed"));
    ASSERT_TRUE(opened.document);
    const std::filesystem::path saved = dir.Path() / "saved.pdf";
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    ASSERT_EQ(RoundTrip::Save(*opened.document, *params, saved), "");
    EXPECT_EQ(PixelTest::DifferingPixels(Draw(saved, "saved"), poppler), 0);
}

// The Counts on the way up from a node that grows end where a Parent names
// a page: the page is given no Count.
TEST_F(PageAsPageTree, TheCountsUpTheTreeStopAtAPage)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PageAsTree("root under its page"));
    ASSERT_TRUE(opened.document);
    ASSERT_EQ(opened.document->GetPageCount(), 1);
    EXPECT_TRUE(opened.document->CreatePage());
    EXPECT_EQ(opened.document->GetPageCount(), 2);
    EXPECT_FALSE(
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(opened.document->GetPage(0))->HasKey("Count"));
    RoundTrip::CTempDir dir("page-as-parent");
    const std::filesystem::path saved = dir.Path() / "grown.pdf";
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    ASSERT_EQ(RoundTrip::Save(*opened.document, *params, saved), "");
    // mutool refuses the root's Parent, in the file as in the copy.
    EXPECT_EQ(PixelTest::DifferingPixels(Draw(saved, "grown"), poppler), 0);
}

// The file of one page on either side of an operation between documents.
TEST_F(PageAsPageTree, APageTreeOfOnePageJoinsAnotherDocument)
{
    RoundTrip::CTempDir dir("page-as-tree-joined");
    for (const bool asTarget : {true, false}) {
        SCOPED_TRACE(asTarget ? "target" : "source");
        PageListTest::TOpenedBytes one = PageListTest::OpenBytes(PageAsTree("typed"));
        PageListTest::TOpenedBytes other = PageListTest::OpenBytes(Source().Text());
        ASSERT_TRUE(one.document && other.document);
        Quillon::IPdfDocument& target = asTarget ? *one.document : *other.document;
        EXPECT_TRUE(Services().AppendDocument(&target, asTarget ? other.document.Get() : one.document.Get(), nullptr));
        EXPECT_EQ(target.GetPageCount(), 3);
        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(target, dir, "joined");
        EXPECT_EQ(judged.check.exitCode, 0) << judged.check.out << judged.check.err;
        EXPECT_EQ(judged.check.pages, 3);
        EXPECT_EQ(judged.treeProblems, "");
        const int page = asTarget ? 1 : 3;
        EXPECT_EQ(PixelTest::DifferingPixels(Draw(judged.path, "joined", page), poppler), 0);
        EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(judged.path, "joined", page), mupdf), 0);
    }
}


// Pages written straight into Kids (A under the root, B under a node of its
// own, C under a node itself written into the root's Kids), as
// qpdf/qtest/qpdf/direct-pages.pdf has them: pdftoppm and pdftotext read no
// page of such a file. `sound` gives each page and node an object.
std::string DirectKids(bool sound)
{
    const auto page = [](int contents, int parent) {
        return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /Contents " + std::to_string(contents) +
               " 0 R >>";
    };
    QuillonTest::CPdfTextBuilder pdf("1.4");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    const std::string root = " /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 R >> >>";
    if (sound) {
        pdf.Object(2, "<< /Type /Pages /Kids [10 0 R 4 0 R 12 0 R] /Count 3" + root + " >>");
        pdf.Object(10, page(5, 2));
        pdf.Object(11, page(6, 4));
        pdf.Object(12, "<< /Type /Pages /Parent 2 0 R /Kids [13 0 R] /Count 1 >>");
        pdf.Object(13, page(7, 12));
    } else {
        // C, under a node written into Kids, names no Parent, and B none
        // either.
        pdf.Object(2, "<< /Type /Pages /Kids [" + page(5, 2) + " 4 0 R << /Type /Pages /Kids [" +
                          "<< /Type /Page /Contents 7 0 R >>] /Count 1 >>] /Count 3" + root + " >>");
    }
    pdf.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Object(4, "<< /Type /Pages /Parent 2 0 R /Kids [" +
                      (sound ? std::string("11 0 R") : std::string("<< /Type /Page /Contents 6 0 R >>")) +
                      "] /Count 1 >>");
    int contents = 5;
    for (const char* label : {"A", "B", "C"})
        pdf.Stream(contents++, "", std::string("BT /F1 12 Tf 20 100 Td (Page ") + label + ") Tj ET");
    pdf.Table("/Size 14 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

class DirectKidsTree : public PixelTest::CLabelledDrawingTest {
protected:
    DirectKidsTree() : CLabelledDrawingTest("direct-kids") {}

    void SetUp() override
    {
        CLabelledDrawingTest::SetUp();
        const std::filesystem::path sound = folder / "sound.pdf";
        std::ofstream(sound, std::ios::binary) << DirectKids(true);
        for (int page = 1; page <= 3; ++page)
            DrawLabel(std::string(1, static_cast<char>('A' + page - 1)), sound, page);
    }
};

// A save gives every page and node written into Kids an object of its own,
// whether the pages were asked for first or not: qpdf's check is clean and
// both renderers draw each page as the sound file's. Saved, reopened, a page
// removed and saved again.
TEST_F(DirectKidsTree, EachPageWrittenIntoKidsIsSavedAsAnObjectOfItsOwn)
{
    RoundTrip::CTempDir dir("direct-kids");
    for (const bool fetched : {false, true}) {
        SCOPED_TRACE(fetched ? "pages fetched" : "saved unread");
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(DirectKids(false));
        ASSERT_TRUE(opened.document);
        for (std::int32_t i = 0; fetched && i < opened.document->GetPageCount(); ++i)
            ASSERT_TRUE(opened.document->GetPage(i));
        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*opened.document, dir, "saved");
        PageListTest::ExpectPages(judged, {"A", "B", "C"});
        ExpectDrawn(judged.path, {"A", "B", "C"});

        RoundTrip::TOpened reopened = RoundTrip::Open(judged.path, "");
        ASSERT_TRUE(reopened.document) << reopened.error;
        ASSERT_EQ(reopened.document->GetPageCount(), 3);
        reopened.document->RemovePage(1);
        const PageListTest::TJudged again = PageListTest::SaveAndJudge(*reopened.document, dir, "again");
        PageListTest::ExpectPages(again, {"A", "C"});
        ExpectDrawn(again.path, {"A", "C"});
    }
}

} // namespace
