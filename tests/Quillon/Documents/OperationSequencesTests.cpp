// Sequences of page operations on one open document: appends, insertions,
// removals, reorders and extractions between documents, and content written
// into a page through the low-level content writer, each after the others,
// two and three deep, on a sound target, a tagged source and a target that
// lists a node twice. Every file written is judged by qpdf's check,
// pdftotext and the pages pdftoppm and mutool draw, then opened again,
// edited once more and judged again.
#include "Documents/PdfDocumentImpl.h"
#include "FileReaderTestSupport.h"
#include "PageListTestSupport.h"
#include "PixelTestSupport.h"
#include "Quillon/ContentItems.h"
#include "Typified.PageObject.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using PageListTest::TPagesFile;
using TLabels = std::vector<std::string>;

Quillon::IPdfServices& Services()
{
    return RoundTrip::Services();
}

TPagesFile Target()
{
    TPagesFile file;
    file.labels = {"A"};
    return file;
}

TPagesFile Source()
{
    TPagesFile file;
    file.labels = {"X", "Y"};
    return file;
}

// The source with a structure tree over its two pages and a form that both
// pages name, keyed 2 in the parent tree.
TPagesFile TaggedSource()
{
    TPagesFile file = Source();
    file.catalogEntries = " /StructTreeRoot 520 0 R /MarkInfo << /Marked true >>";
    const std::string resources = " /Resources << /Font << /F1 3 0 R >> /XObject << /Fx 530 0 R >> >>";
    file.pageEntries[0] = " /StructParents 0" + resources;
    file.pageEntries[1] = " /StructParents 1" + resources;
    file.objects[520] = "<< /Type /StructTreeRoot /K 521 0 R /ParentTree 523 0 R /ParentTreeNextKey 3 >>";
    file.objects[521] = "<< /Type /StructElem /S /Document /P 520 0 R /K [522 0 R 524 0 R 525 0 R] >>";
    file.objects[522] = "<< /Type /StructElem /S /P /P 521 0 R /Pg 10 0 R /K 0 >>";
    file.objects[524] = "<< /Type /StructElem /S /P /P 521 0 R /Pg 12 0 R /K 0 >>";
    file.objects[525] = "<< /Type /StructElem /S /Figure /P 521 0 R /Pg 10 0 R /K 0 >>";
    file.objects[523] = "<< /Nums [0 [522 0 R] 1 [524 0 R] 2 [525 0 R]] >>";
    file.objects[530] = "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /StructParents 2 /Length 0 >>"
                        "\nstream\n\nendstream";
    return file;
}

// What a step does to the labels of the target's pages, in order.
struct TState {
    Tsl::CPtr<Quillon::IPdfDocument> target;
    Quillon::IPdfDocument* source = nullptr;
};

struct TStep {
    std::string name;
    std::function<void(TState&)> run;
    std::function<void(TLabels&)> expect;
};

const TLabels SourceLabels{"X", "Y"};

TStep Append()
{
    return {"append",
            [](TState& state) { EXPECT_TRUE(Services().AppendDocument(state.target.Get(), state.source, nullptr)); },
            [](TLabels& labels) { labels.insert(labels.end(), SourceLabels.begin(), SourceLabels.end()); }};
}

// The source's page at the target's index 1 (or at its end).
TStep Insert(std::int32_t page)
{
    return {"insert " + SourceLabels[page],
            [page](TState& state) {
                const std::int32_t at = std::min(1, state.target->GetPageCount());
                EXPECT_TRUE(Services().InsertPage(state.target.Get(), at, state.source, page, nullptr));
            },
            [page](TLabels& labels) {
                labels.insert(labels.begin() + std::min<std::size_t>(1, labels.size()), SourceLabels[page]);
            }};
}

// The target's second page, when it has two or more.
TStep Remove()
{
    return {"remove",
            [](TState& state) {
                if (state.target->GetPageCount() > 1)
                    state.target->RemovePage(1);
            },
            [](TLabels& labels) {
                if (labels.size() > 1)
                    labels.erase(labels.begin() + 1);
            }};
}

TStep Reverse()
{
    return {"reverse",
            [](TState& state) {
                const std::int32_t count = state.target->GetPageCount();
                Tsl::CArray<std::int32_t> order;
                for (std::int32_t index = 0; index < count; ++index)
                    order.Add(count - 1 - index);
                state.target->ReorderPages(order);
            },
            [](TLabels& labels) { std::reverse(labels.begin(), labels.end()); }};
}

// Page W's text written over the target's second page (or its only one).
TStep Write()
{
    return {"write",
            [](TState& state) {
                const std::int32_t index = std::min(1, state.target->GetPageCount() - 1);
                Tsl::CPtr<Quillon::IContent> content = Tsl::CreateObject<Quillon::IContent>(Quillon::ContentClassName);
                Quillon::ITextContent* text = content->AddTextContent();
                text->AddFont(Tsl::CString("F1"), 12);
                text->AddChangeTextMatrix(20, 100, false);
                Tsl::CArray<std::uint8_t> shown;
                for (const char letter : std::string("Page W"))
                    shown.Add(static_cast<std::uint8_t>(letter));
                text->AddTextString()->AddString(shown, false);
                Tsl::CPtr<Quillon::IContentWriter> writer =
                    Tsl::CreateObject<Quillon::IContentWriter>(Quillon::ContentWriterClassName);
                writer->SetContent(content.Get());
                writer->SetDocument(Tsl::CheckedCast<Quillon::CPdfDocument>(state.target.Get()));
                writer->WriteToPage(state.target->GetPage(index), -1);
            },
            [](TLabels& labels) { labels[std::min<std::size_t>(1, labels.size() - 1)] = "W"; }};
}

// The target becomes a new document holding a copy of its second page (or
// its only one).
TStep ExtractFromTarget()
{
    return {"extract",
            [](TState& state) {
                const std::int32_t index = std::min(1, state.target->GetPageCount() - 1);
                Tsl::CPtr<Quillon::IPdfDocument> extracted = Services().ExtractPage(state.target.Get(), index, nullptr);
                ASSERT_TRUE(extracted);
                state.target = extracted;
            },
            [](TLabels& labels) { labels = {labels[std::min<std::size_t>(1, labels.size() - 1)]}; }};
}

// The target becomes a new document holding a copy of the source's page X.
TStep ExtractFromSource()
{
    return {"extract X",
            [](TState& state) {
                Tsl::CPtr<Quillon::IPdfDocument> extracted = Services().ExtractPage(state.source, 0, nullptr);
                ASSERT_TRUE(extracted);
                state.target = extracted;
            },
            [](TLabels& labels) { labels = {"X"}; }};
}

std::vector<TStep> EverySteps()
{
    return {Append(), Insert(0), Remove(), Reverse(), Write(), ExtractFromTarget(), ExtractFromSource()};
}

struct TSequence {
    std::vector<TStep> steps;

    std::string Name() const
    {
        std::string name;
        for (const TStep& step : steps)
            name += (name.empty() ? "" : ", ") + step.name;
        return name;
    }
};

// Every ordered pair of steps.
std::vector<TSequence> TwoDeep()
{
    std::vector<TSequence> sequences;
    for (const TStep& first : EverySteps()) {
        for (const TStep& second : EverySteps())
            sequences.push_back({{first, second}});
    }
    return sequences;
}

// A step between two others: each step that brings a page of the source
// again after each step that edits what an earlier one brought.
std::vector<TSequence> ThreeDeep()
{
    const std::vector<TStep> bringing{Append(), Insert(0), Insert(1)};
    const std::vector<TStep> between{Remove(), Reverse(), Write(), Append(), Insert(0)};
    std::vector<TSequence> sequences;
    for (const TStep& first : bringing) {
        for (const TStep& middle : between) {
            for (const TStep& last : bringing)
                sequences.push_back({{first, middle, last}});
        }
    }
    // Bringing again a page extracted and removed.
    sequences.push_back({{ExtractFromSource(), Remove(), Insert(0)}});
    sequences.push_back({{ExtractFromSource(), Append(), Remove()}});
    return sequences;
}

class OperationSequences : public PixelTest::CLabelledDrawingTest {
protected:
    OperationSequences() : CLabelledDrawingTest("operation-sequences") {}

    void SetUp() override
    {
        CLabelledDrawingTest::SetUp();
        TPagesFile labels;
        labels.labels = {"A", "B", "C", "X", "Y", "W"};
        const std::filesystem::path drawn = folder / "labels.pdf";
        std::ofstream(drawn, std::ios::binary) << labels.Text();
        for (std::size_t index = 0; index < labels.labels.size(); ++index)
            DrawLabel(labels.labels[index], drawn, static_cast<int>(index) + 1);
    }

    void ExpectJudged(Quillon::IPdfDocument& document, const RoundTrip::CTempDir& dir, const std::string& name,
                      const TLabels& labels)
    {
        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(document, dir, name);
        PageListTest::ExpectPages(judged, labels);
        EXPECT_EQ(judged.check.out.find("more than once"), std::string::npos) << judged.check.out;
        ExpectDrawn(judged.path, labels);
    }

    // Each sequence on the target, saved and judged; the file opened again,
    // its first page removed and the source's page Y appended, judged again.
    void Run(const std::string& target, const std::string& source, const TLabels& targetLabels,
             const std::vector<TSequence>& sequences)
    {
        RoundTrip::CTempDir dir("operation-sequences");
        for (const TSequence& sequence : sequences) {
            SCOPED_TRACE(sequence.Name());
            PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(target);
            PageListTest::TOpenedBytes from = PageListTest::OpenBytes(source);
            ASSERT_TRUE(opened.document && from.document);
            TState state{opened.document, from.document.Get()};
            TLabels labels = targetLabels;
            for (const TStep& step : sequence.steps) {
                step.run(state);
                step.expect(labels);
            }
            EXPECT_EQ(state.target->GetPageCount(), static_cast<std::int32_t>(labels.size()));
            ExpectJudged(*state.target, dir, "edited", labels);
            // The source is as it was.
            EXPECT_EQ(from.document->GetPageCount(), 2);

            RoundTrip::TOpened reopened = RoundTrip::Open(dir.Path() / "edited.pdf", "");
            ASSERT_TRUE(reopened.document) << reopened.error;
            if (reopened.document->GetPageCount() > 1) {
                reopened.document->RemovePage(0);
                labels.erase(labels.begin());
            }
            EXPECT_TRUE(Services().InsertPage(reopened.document.Get(), reopened.document->GetPageCount(),
                                              from.document.Get(), 1, nullptr));
            labels.push_back("Y");
            ExpectJudged(*reopened.document, dir, "edited-again", labels);
        }
    }
};

TEST_F(OperationSequences, TwoStepsOnASoundTargetGiveThePagesEachStepSays)
{
    Run(Target().Text(), Source().Text(), {"A"}, TwoDeep());
}

TEST_F(OperationSequences, ThreeStepsOnASoundTargetGiveThePagesEachStepSays)
{
    Run(Target().Text(), Source().Text(), {"A"}, ThreeDeep());
}

TEST_F(OperationSequences, TwoStepsFromATaggedSourceGiveThePagesEachStepSays)
{
    Run(Target().Text(), TaggedSource().Text(), {"A"}, TwoDeep());
}

TEST_F(OperationSequences, ThreeStepsFromATaggedSourceGiveThePagesEachStepSays)
{
    Run(Target().Text(), TaggedSource().Text(), {"A"}, ThreeDeep());
}

// A target whose root lists a node twice: A B A B C. A content written
// first, into a page listed twice, is left out here.
TEST_F(OperationSequences, StepsOnATargetListingANodeTwiceGiveThePagesEachStepSays)
{
    std::vector<TSequence> sequences;
    for (TSequence& sequence : TwoDeep()) {
        if (sequence.steps.front().name != "write")
            sequences.push_back(std::move(sequence));
    }
    for (TSequence& sequence : ThreeDeep()) {
        if (sequence.steps.front().name != "write")
            sequences.push_back(std::move(sequence));
    }
    Run(PageListTest::NodeListedTwice("5"), Source().Text(), {"A", "B", "A", "B", "C"}, sequences);
}

// The StructParents of the page at the index, -1 when it has none; with
// `form`, those of the form Fx it names.
std::int64_t StructKey(Quillon::IPdfDocument& document, std::int32_t index, bool form = false)
{
    auto* page = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetPage(index));
    Quillon::CPdfDictionary* dictionary = page->GetDictionary();
    Quillon::CDocument* base = page->GetDocument();
    if (form) {
        Quillon::CPdfValue* resources = dictionary->GetResolvedValue(Tsl::CString("Resources"), base);
        Quillon::CPdfValue* xobjects =
            resources ? resources->AsDictionary()->GetResolvedValue(Tsl::CString("XObject"), base) : nullptr;
        Quillon::CPdfValue* fx =
            xobjects ? xobjects->AsDictionary()->GetResolvedValue(Tsl::CString("Fx"), base) : nullptr;
        if (!fx || fx->GetType() != Quillon::PdfValueDictionary)
            return -2;
        dictionary = fx->AsDictionary();
    }
    Quillon::CPdfValue* key = dictionary->Lookup(Tsl::CString("StructParents"));
    return key && key->GetType() == Quillon::PdfValueInt ? key->AsInt()->GetValue() : -1;
}

// The dictionary the value names (or is) in the document, null for none.
Quillon::CPdfDictionary* DictionaryIn(Quillon::CPdfDictionary* holder, const char* key, Quillon::CDocument* base)
{
    Quillon::CPdfValue* value = holder ? holder->GetResolvedValue(Tsl::CString(key), base) : nullptr;
    return value && value->GetType() == Quillon::PdfValueDictionary ? value->AsDictionary() : nullptr;
}

Quillon::CPdfDictionary* PageDictionary(Quillon::IPdfDocument& document, std::int32_t index)
{
    return Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetPage(index))->GetDictionary();
}

// The 1-based number of the page of the document that the dictionary is,
// 0 for none.
std::int32_t PageNumberOf(Quillon::IPdfDocument& document, const Quillon::CPdfDictionary* page)
{
    for (std::int32_t index = 0; page && index < document.GetPageCount(); ++index) {
        if (PageDictionary(document, index)->CObjectUniqueId::Get() == page->CObjectUniqueId::Get())
            return index + 1;
    }
    return 0;
}

// Where the elements a page's marked content belongs to name another page
// than the one that draws it: for each page with StructParents, every element
// the parent tree lists under its key (at the index of its MCID) must name
// that page as /Pg. One line per mismatch.
std::string ElementsNamingOtherPages(Quillon::IPdfDocument& document)
{
    Quillon::CDocument* base = document.GetDocument();
    Quillon::CPdfDictionary* trailer =
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetTrailer())->GetDictionary();
    Quillon::CPdfDictionary* tree = DictionaryIn(DictionaryIn(trailer, "Root", base), "StructTreeRoot", base);
    Quillon::CPdfDictionary* parents = DictionaryIn(tree, "ParentTree", base);
    Quillon::CPdfValue* nums = parents ? parents->GetResolvedValue(Tsl::CString("Nums"), base) : nullptr;
    if (!nums || nums->GetType() != Quillon::PdfValueArray)
        return "";
    std::string problems;
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
        const std::int64_t key = StructKey(document, index);
        if (key < 0)
            continue;
        Quillon::CPdfArray* pairs = nums->AsArray();
        for (std::int32_t at = 0; at + 1 < pairs->GetSize(); at += 2) {
            Quillon::CPdfValue* number = pairs->GetAt(at);
            Quillon::CPdfValue* listed = pairs->GetAt(at + 1)->GetResolvedArray(base);
            if (number->GetType() != Quillon::PdfValueInt || number->AsInt()->GetValue() != key || !listed)
                continue;
            for (std::int32_t mcid = 0; mcid < listed->AsArray()->GetSize(); ++mcid) {
                Quillon::CPdfDictionary* element = listed->AsArray()->GetAt(mcid)->GetResolvedDictionary(base);
                const std::int32_t named = PageNumberOf(document, DictionaryIn(element, "Pg", base));
                if (named != index + 1)
                    problems += "page " + std::to_string(index + 1) + " MCID " + std::to_string(mcid) +
                                ": the element names page " + std::to_string(named) + "\n";
            }
        }
    }
    return problems;
}

// The 1-based page each page's link names, 0 for a page without a link.
std::vector<std::int32_t> LinkedPages(Quillon::IPdfDocument& document)
{
    Quillon::CDocument* base = document.GetDocument();
    std::vector<std::int32_t> linked;
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
        Quillon::CPdfValue* annots = PageDictionary(document, index)->GetResolvedValue(Tsl::CString("Annots"), base);
        std::int32_t named = 0;
        for (std::int32_t at = 0; annots && annots->GetType() == Quillon::PdfValueArray &&
                                  at < annots->AsArray()->GetSize();
             ++at) {
            Quillon::CPdfDictionary* link = annots->AsArray()->GetAt(at)->GetResolvedDictionary(base);
            Quillon::CPdfValue* dest = link ? link->GetResolvedValue(Tsl::CString("Dest"), base) : nullptr;
            if (dest && dest->GetType() == Quillon::PdfValueArray && dest->AsArray()->GetSize() > 0)
                named = PageNumberOf(document, dest->AsArray()->GetAt(0)->GetResolvedDictionary(base));
        }
        linked.push_back(named);
    }
    return linked;
}

// The tagged source whose pages draw their text as MCID 0 of their keys, with
// outline items "to X" and "to Y" naming its pages and, on Y, a link to X.
TPagesFile TaggedSourceWithDestinations()
{
    TPagesFile file = TaggedSource();
    file.markedContent[0] = "/P << /MCID 0 >> BDC";
    file.markedContent[1] = "/P << /MCID 0 >> BDC";
    file.catalogEntries += " /Outlines 540 0 R";
    file.objects[540] = "<< /Type /Outlines /First 541 0 R /Last 542 0 R /Count 2 >>";
    file.objects[541] = "<< /Title (to X) /Parent 540 0 R /Next 542 0 R /Dest [10 0 R /Fit] >>";
    file.objects[542] = "<< /Title (to Y) /Parent 540 0 R /Prev 541 0 R /Dest [12 0 R /Fit] >>";
    file.objects[543] = "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest [10 0 R /Fit] >>";
    file.pageEntries[1] += " /Annots [543 0 R]";
    return file;
}

// The pages and forms a tagged source brings keep their structure keys where
// its structure tree came along, and only the objects an operation brought
// lose them where it did not; what an earlier operation brought keeps them.
// Every element of the tree names the page that draws its marked content,
// and every outline item and link the page this operation brought.
TEST_F(OperationSequences, StructureKeysGoOnlyFromWhatTheOperationBrought)
{
    struct TCase {
        const char* name;
        std::vector<TStep> steps;
        // Per page of the result: its key, and its form's key.
        std::vector<std::pair<std::int64_t, std::int64_t>> keys;
        // The pages the outline items name, in order (from 1), and the page
        // each page's link names (0 for none).
        std::vector<std::string> outlined;
        std::vector<std::int32_t> linked;
    };
    const std::vector<TCase> cases{
        {"one append", {Append()}, {{-1, -2}, {0, 2}, {1, 2}}, {"2", "3"}, {0, 0, 2}},
        // The outline items of a document appended again are the target's
        // already: they name the pages the first append brought.
        {"two appends",
         {Append(), Append()},
         {{-1, -2}, {0, 2}, {1, 2}, {-1, 2}, {-1, 2}},
         {"2", "3"},
         {0, 0, 2, 0, 4}},
        {"an insertion, then an append",
         {Insert(0), Append()},
         {{-1, -2}, {-1, -1}, {0, 2}, {1, 2}},
         {"3", "4"},
         {0, 0, 0, 3}},
        {"an append, then an insertion",
         {Append(), Insert(0)},
         {{-1, -2}, {-1, 2}, {0, 2}, {1, 2}},
         {"3", "4"},
         {0, 0, 0, 3}},
        {"an insertion of Y, then an append",
         {Insert(1), Append()},
         {{-1, -2}, {-1, -1}, {0, 2}, {1, 2}},
         {"3", "4"},
         {0, 0, 0, 3}},
    };
    RoundTrip::CTempDir dir("structure-keys");
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(Target().Text());
        PageListTest::TOpenedBytes from = PageListTest::OpenBytes(TaggedSourceWithDestinations().Text());
        ASSERT_TRUE(opened.document && from.document);
        TState state{opened.document, from.document.Get()};
        for (const TStep& step : test.steps)
            step.run(state);
        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*state.target, dir, "keys");
        ASSERT_TRUE(judged.saved);
        EXPECT_EQ(judged.check.exitCode, 0) << judged.check.out << judged.check.err;
        RoundTrip::TOpened reopened = RoundTrip::Open(judged.path, "");
        ASSERT_TRUE(reopened.document) << reopened.error;
        ASSERT_EQ(reopened.document->GetPageCount(), static_cast<std::int32_t>(test.keys.size()));
        for (std::size_t index = 0; index < test.keys.size(); ++index) {
            SCOPED_TRACE("page " + std::to_string(index + 1));
            const auto page = static_cast<std::int32_t>(index);
            EXPECT_EQ(StructKey(*reopened.document, page), test.keys[index].first);
            EXPECT_EQ(StructKey(*reopened.document, page, true), test.keys[index].second);
        }
        EXPECT_EQ(ElementsNamingOtherPages(*reopened.document), "");
        EXPECT_EQ(PageListTest::QpdfJsonValues(judged.path, "destpageposfrom1"), test.outlined);
        EXPECT_EQ(LinkedPages(*reopened.document), test.linked);
    }
}

} // namespace

namespace {

// Whether the page object of the number holds the key itself.
bool Holds(Quillon::IPdfDocument& document, std::int32_t number, const char* key)
{
    Tsl::CPtr<Quillon::CPdfObject> object = document.GetDocument()->GetObjectsManager().GetObject(number, 0);
    Tsl::CPtr<Quillon::CPdfValue> value = object ? object->GetValue() : nullptr;
    return value && value->GetType() == Quillon::PdfValueDictionary && value->AsDictionary()->HasKey(Tsl::CString(key));
}

// An insertion costs what the page inserted costs: the target's other
// pages are not fetched, and so not written (a fetch writes what a page
// inherits into it), but for the page found at the insertion position.
TEST(OperationSequencesWork, AnInsertionWritesNoPageOfTheTargetButTheOneAtItsPosition)
{
    TPagesFile file;
    for (int index = 0; index < 30; ++index)
        file.labels.push_back(std::to_string(index));
    file.perNode = 10;
    for (const std::int32_t position : {30, 15, 0}) {
        SCOPED_TRACE("at " + std::to_string(position));
        PageListTest::TOpenedBytes target = PageListTest::OpenBytes(file.Text());
        PageListTest::TOpenedBytes source = PageListTest::OpenBytes(Source().Text());
        ASSERT_TRUE(target.document && source.document);
        for (int insertion = 0; insertion < 3; ++insertion)
            EXPECT_TRUE(Services().InsertPage(target.document.Get(), position, source.document.Get(), 0, nullptr));
        ASSERT_EQ(target.document->GetPageCount(), 33);
        for (std::size_t index = 0; index < file.labels.size(); ++index) {
            SCOPED_TRACE("page " + file.labels[index]);
            EXPECT_EQ(Holds(*target.document, TPagesFile::PageNumber(index), "MediaBox"),
                      static_cast<std::int32_t>(index) == position);
        }
    }
}

} // namespace
