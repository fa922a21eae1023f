// The content of a page written back where the page has more than one
// listing or came from another document: the write-back changes the listing
// it writes and no other, and the logical structure keeps naming the pages
// its marked content stands on (the parent tree's entry of a page's key
// names elements whose Pg is that page; no two pages share a key).
#include "FileReaderTestSupport.h"
#include "PageListTestSupport.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "RewriteEdits.h"
#include "Structure/ParentTree.h"
#include "Structure/StructureElement.h"
#include "Structure/StructureHelper.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"
#include "Typified.StructureTreeRootDict.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace HC = HighlevelContent;
using PageListTest::TPagesFile;

Quillon::IPdfServices& Services()
{
    return RoundTrip::Services();
}

// A page's content interpreted, edited as quillon-rewrite edits it, and
// written back, as quillon-rewrite --pages does.
void Rewrite(Quillon::IPdfDocument& document, std::int32_t index, QuillonExample::TRewriteEdit edit)
{
    Quillon::AutoTypified::IPageObject* page = document.GetPage(index);
    ASSERT_NE(page, nullptr);
    Tsl::CPtr<HC::IContent> content =
        Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName)->RenderPage(page);
    ASSERT_TRUE(content);
    if (edit != QuillonExample::TRewriteEdit::None) {
        EXPECT_TRUE(QuillonExample::ApplyRewriteEdit(edit, *content, *page, document));
    }
    Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName)
        ->WriteToPage(content.Get(), Tsl::CPtr<Quillon::AutoTypified::IPageObject>(page), false);
}

// Steps over the listings of a document, each a letter and a page index,
// separated by spaces: "r1" reads the content of page 2, "e1" reads and
// edits it, "w1" writes back what was read of it (through the page handed
// out at the read), "x1" reads, edits and writes it in one call.
void RunListingSteps(Quillon::IPdfDocument& document, const std::string& steps, QuillonExample::TRewriteEdit edit)
{
    struct TRead {
        Quillon::AutoTypified::IPageObject* page = nullptr;
        Tsl::CPtr<HC::IContent> content;
    };
    std::map<std::int32_t, TRead> reads;
    std::istringstream words(steps);
    for (std::string word; words >> word;) {
        SCOPED_TRACE(word);
        const char action = word[0];
        const std::int32_t index = std::stoi(word.substr(1));
        if (action == 'x') {
            Rewrite(document, index, edit);
            continue;
        }
        TRead& read = reads[index];
        if (action == 'r' || action == 'e') {
            read.page = document.GetPage(index);
            ASSERT_NE(read.page, nullptr);
            read.content = Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName)->RenderPage(read.page);
            ASSERT_TRUE(read.content);
            if (action == 'e') {
                EXPECT_TRUE(QuillonExample::ApplyRewriteEdit(edit, *read.content, *read.page, document));
            }
            continue;
        }
        ASSERT_EQ(action, 'w');
        ASSERT_TRUE(read.content);
        Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName)
            ->WriteToPage(read.content.Get(), Tsl::CPtr<Quillon::AutoTypified::IPageObject>(read.page), false);
    }
}

Quillon::CPdfDictionary* DictionaryOf(Quillon::CPdfValue* value, Quillon::CDocument* document)
{
    return value ? value->GetResolvedDictionary(document) : nullptr;
}

std::int64_t ObjectIdOf(Quillon::CPdfValue* value, Quillon::CDocument* document)
{
    Tsl::CPtr<Quillon::CPdfObject> object;
    if (value && value->GetType() == Quillon::PdfValueObjRef)
        value->AsObjRef()->GetObject(object, document);
    return object ? object->GetUniqueId() : -1;
}

// What the structure of a document says wrong of its pages, one problem a
// line: a key two pages carry, a key the parent tree has no entry for, an
// element of a page's entry whose Pg names another page. The parent tree's
// Nums are read at its root.
std::string StructureProblems(Quillon::IPdfDocument& document)
{
    Quillon::CDocument* base = document.GetDocument();
    Quillon::CPdfDictionary* trailer =
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetTrailer())->GetDictionary();
    Quillon::CPdfDictionary* catalog = DictionaryOf(trailer->Lookup("Root"), base);
    Quillon::CPdfDictionary* root = catalog ? DictionaryOf(catalog->Lookup("StructTreeRoot"), base) : nullptr;
    Quillon::CPdfDictionary* tree = root ? DictionaryOf(root->Lookup("ParentTree"), base) : nullptr;
    Quillon::CPdfValue* numsValue = tree ? tree->GetResolvedValue("Nums", base) : nullptr;
    std::map<std::int64_t, Quillon::CPdfValue*> entries;
    if (numsValue && numsValue->GetType() == Quillon::PdfValueArray) {
        Quillon::CPdfArray* nums = numsValue->AsArray();
        for (std::int32_t at = 0; at + 1 < nums->GetSize(); at += 2)
            entries[nums->GetAt(at)->AsInt()->GetValue()] = nums->GetAt(at + 1);
    }
    std::string problems;
    std::map<std::int64_t, std::int32_t> keyOf;
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
        auto* page = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetPage(index));
        const Quillon::CPdfInt* key = page->GetDictionary()->LookupInteger("StructParents");
        if (!key)
            continue;
        const std::string where = "page " + std::to_string(index + 1) + " key " + std::to_string(key->GetValue());
        if (!keyOf.emplace(key->GetValue(), index).second)
            problems += where + ": also page " + std::to_string(keyOf[key->GetValue()] + 1) + "'s\n";
        const auto entry = entries.find(key->GetValue());
        Tsl::CPtr<Quillon::CPdfValue> elements;
        if (entry != entries.end())
            entry->second->Resolve(elements, base);
        if (!elements || elements->GetType() != Quillon::PdfValueArray) {
            problems += where + ": no entry in the parent tree\n";
            continue;
        }
        for (std::int32_t mcid = 0; mcid < elements->AsArray()->GetSize(); ++mcid) {
            Quillon::CPdfDictionary* element = DictionaryOf(elements->AsArray()->GetAt(mcid), base);
            if (element && ObjectIdOf(element->Lookup("Pg"), base) != page->GetBoundObject()->GetUniqueId())
                problems += where + " MCID " + std::to_string(mcid) + ": its element's Pg names another page\n";
        }
    }
    return problems;
}

// A tagged document: page objects listed by the root as `kids` says (page
// object numbers from 10 on, two apart); each page carries the key its
// index among the distinct pages gives, marks "Page <label>" as MCID 0 and a
// blue square as MCID 1, each an element of its own whose Pg is the page.
// The root's MediaBox and font serve every page.
std::string Tagged(const std::vector<std::string>& labels, const std::vector<std::size_t>& kids,
                   const std::string& pageEntries = "", const std::map<std::int32_t, std::string>& streams = {})
{
    QuillonTest::CPdfTextBuilder pdf("1.4");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 3 0 R /MarkInfo << /Marked true >> >>");
    std::string listed;
    for (const std::size_t kid : kids)
        listed += " " + std::to_string(10 + 2 * kid) + " 0 R";
    pdf.Object(2, "<< /Type /Pages /Kids [" + listed + " ] /Count " + std::to_string(kids.size()) +
                      " /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> >> >>");
    std::string elements;
    std::string nums;
    for (std::size_t index = 0; index < labels.size(); ++index) {
        const std::int32_t page = 10 + 2 * static_cast<std::int32_t>(index);
        const std::int32_t text = 100 + 2 * static_cast<std::int32_t>(index);
        pdf.Object(page, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) + " 0 R /StructParents " +
                             std::to_string(index) + pageEntries + " >>");
        pdf.Stream(page + 1, "",
                   "/P <</MCID 0>> BDC BT /F1 12 Tf 20 100 Td (Page " + labels[index] +
                       ") Tj ET EMC /Figure <</MCID 1>> BDC 0 0 1 rg 150 20 60 40 re f EMC");
        for (const std::int32_t element : {text, text + 1}) {
            pdf.Object(element, std::string("<< /Type /StructElem /S /") + (element == text ? "P" : "Figure") +
                                    " /P 4 0 R /Pg " + std::to_string(page) + " 0 R /K " +
                                    std::to_string(element - text) + " >>");
            elements += " " + std::to_string(element) + " 0 R";
        }
        nums +=
            " " + std::to_string(index) + " [" + std::to_string(text) + " 0 R " + std::to_string(text + 1) + " 0 R]";
    }
    pdf.Object(3, "<< /Type /StructTreeRoot /K [4 0 R] /ParentTree 6 0 R /ParentTreeNextKey " +
                      std::to_string(labels.size()) + " >>");
    pdf.Object(4, "<< /Type /StructElem /S /Document /P 3 0 R /K [" + elements + " ] >>");
    pdf.Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Object(6, "<< /Nums [" + nums + " ] >>");
    for (const auto& [number, entries] : streams)
        pdf.Stream(number, entries, "");
    pdf.Table("/Size 200 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

class RepeatedListingsWrittenBack : public PixelTest::CDrawingTest {
protected:
    RepeatedListingsWrittenBack() : CDrawingTest("listings-written-back") {}

    // The pages of the saved file, drawn by both renderers, are those of
    // the reference file at the pages given.
    void ExpectDrawnAs(const std::filesystem::path& file, const std::filesystem::path& reference,
                       const std::vector<int>& pages)
    {
        for (std::size_t index = 0; index < pages.size(); ++index) {
            SCOPED_TRACE("page " + std::to_string(index + 1));
            const int page = static_cast<int>(index) + 1;
            EXPECT_EQ(PixelTest::DifferingPixels(Draw(file, "out", page), Draw(reference, "ref", pages[index])), 0);
            EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(file, "out", page),
                                                 DrawWithMutool(reference, "ref", pages[index])),
                      0);
        }
    }

    std::filesystem::path Written(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// A page listed as pages 1 and 3, its path recoloured through one listing:
// that listing is recoloured, the other draws as before, and the structure
// stays with the listing it names (the first). Both listings read before
// either is written: each write changes the listing its content was read
// for, in either order.
TEST_F(RepeatedListingsWrittenBack, AWriteBackChangesTheListingItWritesAndNoOther)
{
    const std::filesystem::path input = Written("input.pdf", Tagged({"A", "B"}, {0, 1, 0}));
    struct TCase {
        const char* name;
        const char* steps; // RunListingSteps
        std::vector<bool> recoloured; // per page of the output
    };
    const TCase cases[] = {
        {"the first listing", "x0", {true, false, false}},
        {"the second listing", "x2", {false, false, true}},
        {"both listings", "x0 x2", {true, false, true}},
        {"the page between them", "x1", {false, true, false}},
        {"both read and recoloured, then written", "e0 e2 w0 w2", {true, false, true}},
        {"both read and recoloured, then written last first", "e0 e2 w2 w0", {true, false, true}},
        {"both read, the first recoloured, both written", "e0 r2 w0 w2", {true, false, false}},
        {"both read, the first recoloured, both written last first", "e0 r2 w2 w0", {true, false, false}},
        {"both read, the second recoloured, both written", "r0 e2 w0 w2", {false, false, true}},
        {"both read, the second recoloured, both written last first", "r0 e2 w2 w0", {false, false, true}},
    };
    RoundTrip::CTempDir dir("written-back");
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(QuillonTest::ReadWholeFile(input));
        ASSERT_TRUE(opened.document);
        RunListingSteps(*opened.document, test.steps, QuillonExample::TRewriteEdit::RecolourPath);
        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*opened.document, dir, "rewritten");
        PageListTest::ExpectPages(judged, {"A", "B", "A"});
        RoundTrip::TOpened written = RoundTrip::Open(judged.path, "");
        ASSERT_TRUE(written.document) << written.error;
        EXPECT_EQ(StructureProblems(*written.document), "");
        for (int page = 1; page <= 3; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            const int before = page == 2 ? 2 : 1;
            const bool changed = test.recoloured[static_cast<std::size_t>(page - 1)];
            EXPECT_EQ(PixelTest::DifferingPixels(Draw(judged.path, "out", page), Draw(input, "in", before)) > 0,
                      changed);
            EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(judged.path, "out", page),
                                                 DrawWithMutool(input, "in", before)) > 0,
                      changed);
        }
    }
}

// A tree [A A B], the third page removed, then the second written back as it
// was read: the second listing became a page of its own at the removal, and
// the structure still names the first as the page of its marked content.
TEST_F(RepeatedListingsWrittenBack, APageCopiedForARepeatedListingCarriesNoStructureKey)
{
    const std::filesystem::path input = Written("input.pdf", Tagged({"A", "B"}, {0, 0, 1}));
    RoundTrip::CTempDir dir("copied-listing");
    for (const std::vector<std::int32_t>& rewritten : std::vector<std::vector<std::int32_t>>{{1}, {0}, {0, 1}}) {
        SCOPED_TRACE("pages rewritten: " + ::testing::PrintToString(rewritten));
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(QuillonTest::ReadWholeFile(input));
        ASSERT_TRUE(opened.document);
        opened.document->RemovePage(2);
        for (const std::int32_t index : rewritten)
            Rewrite(*opened.document, index, QuillonExample::TRewriteEdit::None);
        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*opened.document, dir, "removed");
        PageListTest::ExpectPages(judged, {"A", "A"});
        ExpectDrawnAs(judged.path, input, {1, 2});
        RoundTrip::TOpened written = RoundTrip::Open(judged.path, "");
        ASSERT_TRUE(written.document) << written.error;
        EXPECT_EQ(StructureProblems(*written.document), "");
        auto* copy = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(written.document->GetPage(1));
        EXPECT_FALSE(copy->GetDictionary()->HasKey("StructParents"));
        auto* first = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(written.document->GetPage(0));
        EXPECT_TRUE(first->GetDictionary()->HasKey("StructParents"));
    }
}

// The MCIDs the listings of the document draw under the key, and those the
// parent tree names an element for under it that lists them, as
// "drawn [...] named [...]".
std::string KeyEntries(Quillon::IPdfDocument& document, std::int32_t key)
{
    std::set<std::int32_t> drawn, named;
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
        Tsl::CPtr<HC::IContent> content =
            Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName)->RenderPage(document.GetPage(index));
        for (std::int32_t at = 0; content && at < content->GetSize(); ++at)
            if (HC::CStructureHelper::GetItemKey(content->GetAt(at)) == key &&
                HC::CStructureHelper::GetItemMcid(content->GetAt(at)) >= 0)
                drawn.insert(HC::CStructureHelper::GetItemMcid(content->GetAt(at)));
    }
    Tsl::CPtr<HC::CParentTree> tree(new HC::CParentTree(document.GetTrailer()->GetRoot()->GetStructTreeRoot().Get()));
    for (std::int32_t mcid = 0; mcid < tree->GetEntryCount(key); ++mcid) {
        Tsl::CPtr<Quillon::AutoTypified::IStructureTreeElementDict> owner = tree->GetEntry(key, mcid);
        Tsl::CPtr<HC::IStructureElement> element(owner ? new HC::CStructureElement(owner.Get()) : nullptr);
        if (element && HC::CStructureHelper::FindMarkedContentIdChild(element.Get(), key, mcid) >= 0)
            named.insert(mcid);
    }
    const auto list = [](const std::set<std::int32_t>& mcids) {
        std::string text;
        for (const std::int32_t mcid : mcids)
            text += (text.empty() ? "" : " ") + std::to_string(mcid);
        return "[" + text + "]";
    };
    return "drawn " + list(drawn) + " named " + list(named);
}

// A page listed as pages 1 and 2, whose text (MCID 0 of its key) is deleted
// through one listing, then the other, or both: while the other listing
// draws the text its entry stays; once the listings part (the page written
// keeps the structure, the other listing becomes a copy without a key), an
// entry no listing draws goes. Both listings read before either is written,
// in either order: the second listing, written to its copy, carries no key
// and the first keeps its own. Saved, reopened and edited again.
TEST_F(RepeatedListingsWrittenBack, AnEntryNoListingDrawsAnyMoreGoes)
{
    const std::filesystem::path input = Written("input.pdf", Tagged({"A", "B"}, {0, 0, 1}));
    struct TCase {
        const char* name;
        const char* steps; // RunListingSteps
        const char* entries;
        std::vector<bool> changed; // per page of the output
    };
    const TCase cases[] = {
        {"the first listing", "x0", "drawn [1] named [1]", {true, false, false}},
        {"the second listing", "x1", "drawn [0 1] named [0 1]", {false, true, false}},
        {"the first, then the second", "x0 x1", "drawn [1] named [1]", {true, true, false}},
        {"the second, then the first", "x1 x0", "drawn [1] named [1]", {true, true, false}},
        {"both read, the first edited, written in order", "e0 r1 w0 w1", "drawn [1] named [1]", {true, false, false}},
        {"both read, the first edited, written last first", "e0 r1 w1 w0", "drawn [1] named [1]",
         {true, false, false}},
        {"both read, the second edited, written in order", "r0 e1 w0 w1", "drawn [0 1] named [0 1]",
         {false, true, false}},
        {"both read, the second edited, written last first", "r0 e1 w1 w0", "drawn [0 1] named [0 1]",
         {false, true, false}},
        {"both read and edited, written in order", "e0 e1 w0 w1", "drawn [1] named [1]", {true, true, false}},
        {"both read and edited, written last first", "e0 e1 w1 w0", "drawn [1] named [1]", {true, true, false}},
        {"both read, neither edited, written in order", "r0 r1 w0 w1", "drawn [0 1] named [0 1]",
         {false, false, false}},
        {"both read, neither edited, written last first", "r0 r1 w1 w0", "drawn [0 1] named [0 1]",
         {false, false, false}},
    };
    RoundTrip::CTempDir dir("listing-entries");
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(QuillonTest::ReadWholeFile(input));
        ASSERT_TRUE(opened.document);
        RunListingSteps(*opened.document, test.steps, QuillonExample::TRewriteEdit::DeleteText);
        EXPECT_EQ(KeyEntries(*opened.document, 0), test.entries);
        EXPECT_EQ(StructureProblems(*opened.document), "");
        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*opened.document, dir, "deleted");
        ASSERT_TRUE(judged.saved);
        EXPECT_EQ(judged.check.exitCode, 0) << judged.check.out << judged.check.err;
        for (int page = 1; page <= 3; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            const bool changed = test.changed[static_cast<std::size_t>(page - 1)];
            // The input lists the same pages.
            const int before = page;
            EXPECT_EQ(PixelTest::DifferingPixels(Draw(judged.path, "out", page), Draw(input, "in", before)) > 0,
                      changed);
            EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(judged.path, "out", page),
                                                 DrawWithMutool(input, "in", before)) > 0,
                      changed);
        }
        // Reopened, the first listing edited again: the key keeps what it
        // names.
        RoundTrip::TOpened written = RoundTrip::Open(judged.path, "");
        ASSERT_TRUE(written.document) << written.error;
        EXPECT_EQ(StructureProblems(*written.document), "");
        EXPECT_EQ(KeyEntries(*written.document, 0), test.entries);
        Rewrite(*written.document, 0, QuillonExample::TRewriteEdit::RecolourPath);
        EXPECT_EQ(KeyEntries(*written.document, 0), test.entries);
        EXPECT_EQ(StructureProblems(*written.document), "");
    }
}

// Pages of a tagged document brought into another: where the target keeps
// its own structure tree, the pages brought carry no key into the tree that
// stayed behind (nor the form they draw), and writing one back leaves the
// target's structure naming the target's pages; into a target without a
// tree, the source's tree comes along, and the pages keep their keys.
TEST_F(RepeatedListingsWrittenBack, PagesBroughtFromATaggedDocumentKeepKeysOnlyWithTheirTree)
{
    // The source's page draws a form of its own structure key.
    const std::string formEntries = " /Resources << /Font << /F1 5 0 R >> /XObject << /Fm1 190 0 R >> >>";
    const std::string source =
        Tagged({"X"}, {0}, formEntries, {{190, " /Type /XObject /Subtype /Form /BBox [0 0 300 200] /StructParents 1"}});
    const std::filesystem::path taggedPath = Written("tagged.pdf", Tagged({"A", "B"}, {0, 1}));
    TPagesFile plain;
    plain.labels = {"A", "B"};
    const std::filesystem::path plainPath = Written("plain.pdf", plain.Text());

    struct TCase {
        const char* name;
        std::filesystem::path target;
        bool append; // else the page is inserted at the end
        bool keyKept;
    };
    const TCase cases[] = {
        {"appended to a tagged document", taggedPath, true, false},
        {"inserted into a tagged document", taggedPath, false, false},
        {"appended to an untagged document", plainPath, true, true},
    };
    RoundTrip::CTempDir dir("brought");
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        PageListTest::TOpenedBytes target = PageListTest::OpenBytes(QuillonTest::ReadWholeFile(test.target));
        PageListTest::TOpenedBytes from = PageListTest::OpenBytes(source);
        ASSERT_TRUE(target.document && from.document);
        if (test.append)
            EXPECT_TRUE(Services().AppendDocument(target.document.Get(), from.document.Get(), nullptr));
        else
            EXPECT_TRUE(Services().InsertPage(target.document.Get(), 2, from.document.Get(), 0, nullptr));
        ASSERT_EQ(target.document->GetPageCount(), 3);
        Rewrite(*target.document, 2, QuillonExample::TRewriteEdit::None);
        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*target.document, dir, "brought");
        PageListTest::ExpectPages(judged, {"A", "B", "X"});
        RoundTrip::TOpened written = RoundTrip::Open(judged.path, "");
        ASSERT_TRUE(written.document) << written.error;
        EXPECT_EQ(StructureProblems(*written.document), "");
        Quillon::CDocument* base = written.document->GetDocument();
        auto* page = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(written.document->GetPage(2));
        EXPECT_EQ(page->GetDictionary()->HasKey("StructParents"), test.keyKept);
        Quillon::CPdfDictionary* resources = DictionaryOf(page->GetDictionary()->Lookup("Resources"), base);
        Quillon::CPdfDictionary* xobjects = resources ? DictionaryOf(resources->Lookup("XObject"), base) : nullptr;
        Quillon::CPdfDictionary* drawn = xobjects ? DictionaryOf(xobjects->Lookup("Fm1"), base) : nullptr;
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->HasKey("StructParents"), test.keyKept);
    }
}

} // namespace
