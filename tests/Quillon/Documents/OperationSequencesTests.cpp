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
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "RewriteEdits.h"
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

// The source's page at the target's front, or at its middle (the index of
// half its pages).
TStep InsertAtFront(std::int32_t page)
{
    return {"insert " + SourceLabels[page] + " at the front",
            [page](TState& state) {
                EXPECT_TRUE(Services().InsertPage(state.target.Get(), 0, state.source, page, nullptr));
            },
            [page](TLabels& labels) { labels.insert(labels.begin(), SourceLabels[page]); }};
}

TStep InsertAtMiddle(std::int32_t page)
{
    return {"insert " + SourceLabels[page] + " at the middle",
            [page](TState& state) {
                const std::int32_t at = state.target->GetPageCount() / 2;
                EXPECT_TRUE(Services().InsertPage(state.target.Get(), at, state.source, page, nullptr));
            },
            [page](TLabels& labels) {
                labels.insert(labels.begin() + static_cast<std::ptrdiff_t>(labels.size() / 2), SourceLabels[page]);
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

    virtual void ExpectJudged(Quillon::IPdfDocument& document, const RoundTrip::CTempDir& dir,
                              const std::string& name, const TLabels& labels)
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
            EditAgain(dir, *from.document, labels);
        }
    }

    // The file "edited" opened again, its first page removed and the
    // source's page Y appended, judged again.
    void EditAgain(const RoundTrip::CTempDir& dir, Quillon::IPdfDocument& source, TLabels labels)
    {
        RoundTrip::TOpened reopened = RoundTrip::Open(dir.Path() / "edited.pdf", "");
        ASSERT_TRUE(reopened.document) << reopened.error;
        if (reopened.document->GetPageCount() > 1) {
            reopened.document->RemovePage(0);
            labels.erase(labels.begin());
        }
        EXPECT_TRUE(Services().InsertPage(reopened.document.Get(), reopened.document->GetPageCount(), &source, 1,
                                          nullptr));
        labels.push_back("Y");
        ExpectJudged(*reopened.document, dir, "edited-again", labels);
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

// Page handles kept across edits: a page the document handed out stands for
// the listing it was handed out for through every later parting of
// listings, removal, insertion and reordering; once removed it stands for
// the removed page, which may be written or inserted again.

// The root lists page A twice: A B A.
std::string PageListedTwice()
{
    QuillonTest::CPdfTextBuilder pdf("1.4");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [10 0 R 12 0 R 10 0 R] /Count 3"
                  " /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 R >> >> >>");
    pdf.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Object(10, "<< /Type /Page /Parent 2 0 R /Contents 11 0 R >>");
    pdf.Stream(11, "", "BT /F1 12 Tf 20 100 Td (Page A) Tj ET");
    pdf.Object(12, "<< /Type /Page /Parent 2 0 R /Contents 13 0 R >>");
    pdf.Stream(13, "", "BT /F1 12 Tf 20 100 Td (Page B) Tj ET");
    pdf.Table("/Size 14 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

struct THandleState {
    TState documents;
    Tsl::CPtr<Quillon::AutoTypified::IPageObject> kept;
};

// The labels of the pages ("" for a page that draws nothing), the listing the
// kept page stands for (-1 once removed) and what it shows, listed or not.
struct THandleModel {
    TLabels labels;
    std::int32_t kept = -1;
    std::string keptLabel;
};

struct THandleStep {
    std::string name;
    std::function<void(THandleState&)> run;
    std::function<void(THandleModel&)> expect;
};

THandleStep KeepPage(std::int32_t index)
{
    return {"keep " + std::to_string(index + 1),
            [index](THandleState& state) { state.kept = state.documents.target->GetPage(index); },
            [index](THandleModel& model) {
                model.kept = index;
                model.keptLabel = model.labels[static_cast<std::size_t>(index)];
            }};
}

// "Page <label>" written over the page through the low-level content writer.
void WriteLabel(Quillon::IPdfDocument& document, Quillon::AutoTypified::IPageObject* page, const std::string& label)
{
    ASSERT_NE(page, nullptr);
    Tsl::CPtr<Quillon::IContent> content = Tsl::CreateObject<Quillon::IContent>(Quillon::ContentClassName);
    Quillon::ITextContent* text = content->AddTextContent();
    text->AddFont(Tsl::CString("F1"), 12);
    text->AddChangeTextMatrix(20, 100, false);
    Tsl::CArray<std::uint8_t> shown;
    for (const char letter : "Page " + label)
        shown.Add(static_cast<std::uint8_t>(letter));
    text->AddTextString()->AddString(shown, false);
    Tsl::CPtr<Quillon::IContentWriter> writer =
        Tsl::CreateObject<Quillon::IContentWriter>(Quillon::ContentWriterClassName);
    writer->SetContent(content.Get());
    writer->SetDocument(Tsl::CheckedCast<Quillon::CPdfDocument>(&document));
    writer->WriteToPage(page, -1);
}

THandleStep WriteKept(const std::string& label)
{
    return {"write " + label + " through it",
            [label](THandleState& state) { WriteLabel(*state.documents.target, state.kept.Get(), label); },
            [label](THandleModel& model) {
                model.keptLabel = label;
                if (model.kept >= 0)
                    model.labels[static_cast<std::size_t>(model.kept)] = label;
            }};
}

// The kept page's content read, its text deleted or not, and written back
// through the transformer.
THandleStep TransformKept(bool deleteText)
{
    return {deleteText ? "delete its text" : "write it back as read",
            [deleteText](THandleState& state) {
                Tsl::CPtr<HighlevelContent::IContent> content =
                    Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName)
                        ->RenderPage(state.kept.Get());
                ASSERT_TRUE(content);
                if (deleteText) {
                    EXPECT_TRUE(QuillonExample::ApplyRewriteEdit(QuillonExample::TRewriteEdit::DeleteText, *content,
                                                                 *state.kept, *state.documents.target));
                }
                Tsl::CreateObject<HighlevelContent::IContentTransformer>(HighlevelContent::ContentTransformerClassName)
                    ->WriteToPage(content.Get(), state.kept, false);
            },
            [deleteText](THandleModel& model) {
                if (!deleteText)
                    return;
                model.keptLabel = "";
                if (model.kept >= 0)
                    model.labels[static_cast<std::size_t>(model.kept)] = "";
            }};
}

THandleStep RemoveAt(std::int32_t index)
{
    return {"remove " + std::to_string(index + 1),
            [index](THandleState& state) { state.documents.target->RemovePage(index); },
            [index](THandleModel& model) {
                model.labels.erase(model.labels.begin() + index);
                if (model.kept == index)
                    model.kept = -1;
                else if (model.kept > index)
                    --model.kept;
            }};
}

// The kept page inserted into the root's Kids, at the index.
THandleStep InsertKept(std::int32_t index)
{
    return {"insert it at " + std::to_string(index + 1),
            [index](THandleState& state) {
                Tsl::CArray<std::int32_t> path;
                path.Add(index);
                state.documents.target->InsertPage(state.kept, index, path);
            },
            [index](THandleModel& model) {
                model.labels.insert(model.labels.begin() + index, model.keptLabel);
                model.kept = index;
            }};
}

// Page i goes to the index order[i].
THandleStep Reorder(const std::vector<std::int32_t>& order)
{
    return {"reorder " + ::testing::PrintToString(order),
            [order](THandleState& state) {
                Tsl::CArray<std::int32_t> newIndexOfPage;
                for (const std::int32_t index : order)
                    newIndexOfPage.Add(index);
                state.documents.target->ReorderPages(newIndexOfPage);
            },
            [order](THandleModel& model) {
                TLabels labels(model.labels.size());
                for (std::size_t index = 0; index < order.size(); ++index)
                    labels[static_cast<std::size_t>(order[index])] = model.labels[index];
                model.labels = labels;
                if (model.kept >= 0)
                    model.kept = order[static_cast<std::size_t>(model.kept)];
            }};
}

THandleStep AppendSource()
{
    return {"append",
            [](THandleState& state) {
                EXPECT_TRUE(Services().AppendDocument(state.documents.target.Get(), state.documents.source, nullptr));
            },
            [](THandleModel& model) {
                model.labels.insert(model.labels.end(), SourceLabels.begin(), SourceLabels.end());
            }};
}

// The source's page X brought in at the index.
THandleStep InsertSource(std::int32_t index)
{
    return {"insert X at " + std::to_string(index + 1),
            [index](THandleState& state) {
                EXPECT_TRUE(
                    Services().InsertPage(state.documents.target.Get(), index, state.documents.source, 0, nullptr));
            },
            [index](THandleModel& model) {
                model.labels.insert(model.labels.begin() + index, "X");
                if (model.kept >= index)
                    ++model.kept;
            }};
}

// A page fetched anew at the index, written through the low-level writer.
THandleStep WriteAt(std::int32_t index, const std::string& label)
{
    return {"write " + label + " at " + std::to_string(index + 1),
            [index, label](THandleState& state) {
                WriteLabel(*state.documents.target, state.documents.target->GetPage(index), label);
            },
            [index, label](THandleModel& model) {
                model.labels[static_cast<std::size_t>(index)] = label;
                if (model.kept == index)
                    model.keptLabel = label;
            }};
}

struct THandleRow {
    std::string target;
    TLabels labels;
    std::vector<THandleStep> steps;
};

class OperationSequencesKeepingAPage : public OperationSequences {
protected:
    void SetUp() override
    {
        OperationSequences::SetUp();
        TPagesFile more;
        more.labels = {"V"};
        const std::filesystem::path drawn = folder / "more-labels.pdf";
        std::ofstream(drawn, std::ios::binary) << more.Text();
        DrawLabel("V", drawn, 1);
        QuillonTest::CPdfTextBuilder pdf("1.4");
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.Object(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
        pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R >>");
        pdf.Stream(5, "", "");
        pdf.Table("/Size 6 /Root 1 0 R");
        pdf.StartXref();
        const std::filesystem::path blank = folder / "blank.pdf";
        std::ofstream(blank, std::ios::binary) << pdf.Text();
        DrawLabel("", blank, 1);
        const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(blank, "");
        ASSERT_EQ(texts.pages.size(), 1u);
        blankText = texts.pages[0];
    }

    // As the sequences judge, a label "" being a page that draws nothing.
    void ExpectJudged(Quillon::IPdfDocument& document, const RoundTrip::CTempDir& dir, const std::string& name,
                      const TLabels& labels) override
    {
        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(document, dir, name);
        ASSERT_TRUE(judged.saved);
        EXPECT_EQ(judged.check.exitCode, 0) << judged.check.out << judged.check.err;
        EXPECT_EQ(judged.check.out.find("more than once"), std::string::npos) << judged.check.out;
        EXPECT_EQ(judged.check.pages, static_cast<long>(labels.size()));
        std::vector<std::string> texts;
        for (const std::string& label : labels)
            texts.push_back(label.empty() ? blankText : "Page " + label + "\n\n");
        EXPECT_EQ(judged.texts.pages, texts);
        EXPECT_EQ(judged.treeProblems, "");
        ExpectDrawn(judged.path, labels);
    }

    // Each row on its target: after every step the kept page is the one the
    // document hands out for its listing; saved and judged; opened again,
    // its first page removed and the source's page Y appended, judged again.
    void RunRows(const std::vector<THandleRow>& rows)
    {
        RoundTrip::CTempDir dir("page-handles");
        for (const THandleRow& row : rows) {
            std::string name;
            for (const THandleStep& step : row.steps)
                name += (name.empty() ? "" : ", ") + step.name;
            SCOPED_TRACE(name);
            PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(row.target);
            PageListTest::TOpenedBytes from = PageListTest::OpenBytes(Source().Text());
            ASSERT_TRUE(opened.document && from.document);
            THandleState state{{opened.document, from.document.Get()}, nullptr};
            THandleModel model{row.labels, -1, ""};
            for (const THandleStep& step : row.steps) {
                SCOPED_TRACE(step.name);
                step.run(state);
                step.expect(model);
                Quillon::IPdfDocument& target = *state.documents.target;
                ASSERT_EQ(target.GetPageCount(), static_cast<std::int32_t>(model.labels.size()));
                if (state.kept) {
                    // Until the listings part, the listings of one object
                    // are found at the first.
                    if (step.name.rfind("keep", 0) != 0) {
                        EXPECT_EQ(target.FindPage(state.kept.Get()), model.kept);
                    }
                    if (model.kept >= 0) {
                        EXPECT_EQ(target.GetPage(model.kept), state.kept.Get());
                    }
                }
            }
            ExpectJudged(*state.documents.target, dir, "edited", model.labels);
            EditAgain(dir, *from.document, model.labels);
        }
    }

    std::string blankText;
};

TEST_F(OperationSequencesKeepingAPage, AKeptPageStandsForItsListingAcrossOneAndTwoEdits)
{
    const std::string twice = PageListedTwice();
    const TLabels aba{"A", "B", "A"};
    TPagesFile sound;
    sound.labels = {"A", "B", "C"};
    const std::string abc = sound.Text();
    const TLabels soundLabels{"A", "B", "C"};
    const std::vector<THandleRow> rows{
        // A page listed twice, kept for its second listing.
        {twice, aba, {KeepPage(2), WriteKept("W")}},
        {twice, aba, {KeepPage(2), WriteKept("W"), WriteKept("V")}},
        {twice, aba, {KeepPage(2), TransformKept(false), TransformKept(true)}},
        {twice, aba, {KeepPage(2), TransformKept(false), WriteKept("W")}},
        {twice, aba, {KeepPage(2), WriteKept("W"), TransformKept(true)}},
        {twice, aba, {KeepPage(2), RemoveAt(1), WriteKept("W")}},
        {twice, aba, {KeepPage(2), RemoveAt(0), WriteKept("W")}},
        {twice, aba, {KeepPage(2), Reorder({1, 2, 0}), WriteKept("W")}},
        {twice, aba, {KeepPage(2), RemoveAt(2), InsertKept(0)}},
        {twice, aba, {KeepPage(2), RemoveAt(2), InsertKept(0), WriteKept("W")}},
        {twice, aba, {KeepPage(2), RemoveAt(2), WriteKept("W"), InsertKept(1)}},
        {twice, aba, {KeepPage(2), RemoveAt(2), WriteKept("W")}},
        {twice, aba, {KeepPage(2), AppendSource(), WriteKept("W")}},
        {twice, aba, {KeepPage(2), InsertSource(0), WriteKept("W")}},
        {twice, aba, {KeepPage(2), InsertSource(0), Reorder({3, 2, 1, 0}), WriteKept("W")}},
        {twice, aba, {KeepPage(2), WriteAt(0, "V"), WriteKept("W")}},
        {twice, aba, {KeepPage(2), TransformKept(false), RemoveAt(0), WriteKept("W")}},
        {twice, aba, {KeepPage(2), Reorder({2, 1, 0}), RemoveAt(1), WriteKept("W")}},
        // Kept for its first listing.
        {twice, aba, {KeepPage(0), WriteKept("W")}},
        {twice, aba, {KeepPage(0), RemoveAt(2), WriteKept("W")}},
        {twice, aba, {KeepPage(0), WriteAt(2, "V"), WriteKept("W")}},
        {twice, aba, {KeepPage(0), Reorder({2, 0, 1}), InsertSource(1), WriteKept("W")}},
        // A page listed once.
        {abc, soundLabels, {KeepPage(1), RemoveAt(0), WriteKept("W")}},
        {abc, soundLabels, {KeepPage(1), Reorder({1, 2, 0}), InsertSource(0), WriteKept("W")}},
        {abc, soundLabels, {KeepPage(1), RemoveAt(1), InsertKept(2), WriteKept("W")}},
        {abc, soundLabels, {KeepPage(2), AppendSource(), RemoveAt(0), WriteKept("W")}},
    };
    RunRows(rows);
}

// Runs of insertions at the front and at the middle, long enough for the
// nodes they fill to be cut, alone and among the other steps.
TEST_F(OperationSequences, InsertionsAtTheFrontAndMiddleGiveThePagesEachStepSays)
{
    const auto run = [](std::int32_t insertions, const std::function<TStep(std::int32_t)>& insert) {
        std::vector<TStep> steps;
        for (std::int32_t insertion = 0; insertion < insertions; ++insertion)
            steps.push_back(insert(insertion % 2));
        return steps;
    };
    std::vector<TSequence> sequences{{run(24, InsertAtFront)}, {run(24, InsertAtMiddle)}};
    TSequence mixed{run(12, InsertAtFront)};
    for (TStep step : {Remove(), Reverse(), Write(), Append()})
        mixed.steps.push_back(std::move(step));
    for (TStep& step : run(12, InsertAtMiddle))
        mixed.steps.push_back(std::move(step));
    mixed.steps.push_back(Remove());
    sequences.push_back(std::move(mixed));
    Run(Target().Text(), Source().Text(), {"A"}, sequences);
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
