// Every page of the corpus interpreted into high-level items: file faults
// give items up to them, warnings or a file error, never an internal error.
// A spread sample of files by default; every file and page with
// QUILLON_RENDER_FULL_CORPUS=1.
#include "CorpusManifest.h"
#include "ProcessTestSupport.h"
#include "RoundTripSupport.h"
#include "Quillon/ContentItems.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Typified.PageObject.h"
#include "Quillon/Document.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/PdfDocument.h"
#include "Quillon/PdfServices.h"
#include "Quillon/PdfWarningCallback.h"
#include "Tsl/File.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>

namespace {

using QuillonTest::TCorpusFile;

// A corpus file opened: the document reads from the file while it lives.
struct TOpened {
    // Declared before the document so that it goes last: members are destroyed in reverse order,
    // and the document lets go of the file before this reference does.
    Tsl::CPtr<Tsl::CFile> file;
    Tsl::CPtr<Quillon::IPdfDocument> document;
};

// The corpus file opened, with its first pages counted (at most maxPages);
// no document for a file that does not open or has no page tree (file
// errors, not the renderer's).
TOpened OpenFile(const TCorpusFile& file, std::int32_t maxPages, std::int32_t& pages)
{
    // Made on the first call and shared by the later calls of both tests; the parsing parameters,
    // in contrast, are new for each file.
    static const Tsl::CPtr<Quillon::IPdfServices> services =
        Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    Tsl::CPtr<Quillon::IPdfParsingParams> parsing =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    TOpened opened;
    opened.file = new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(file.path.string()), Tsl::CFile::OPEN_READ);
    Tsl::CPtr<RoundTrip::CPasswordCallback> callback(new RoundTrip::CPasswordCallback(file.GivenPassword()));
    try {
        opened.document = services->OpenDocument(opened.file.Get(), parsing.Get(), callback.Get(), nullptr, nullptr,
                                                 nullptr, nullptr);
        // Written only when a document came back, so a caller must set pages to 0 beforehand. A
        // file of 10 pages with maxPages 3 gives 3.
        if (opened.document)
            pages = std::min(opened.document->GetPageCount(), maxPages);
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        // A check exception is the accepted way to refuse a file. Another kind fails the test
        // here, but the run goes on with the next file.
        EXPECT_NE(dynamic_cast<Tsl::CCheckException*>(e), nullptr) << file.name;
        // Matters when GetPageCount throws: the document is already assigned by then, and callers
        // take a non-null one as usable.
        opened.document = nullptr;
    }
    return opened;
}

TEST(PdfRendererCorpus, EveryPageInterpretsWithoutAnInternalError)
{
    const bool full = QuillonTest::EnvIsOne("QUILLON_RENDER_FULL_CORPUS");
    std::vector<TCorpusFile> files;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (file.QpdfOpens())
            files.push_back(file);
    }
    // Sampled after the filter above, so files that qpdf cannot open take no place in the sample.
    if (!full)
        files = QuillonTest::SpreadSample(files, 24);
    // 1 << 30 stands for no limit, as OpenFile takes the smaller of this and the real page count.
    const std::int32_t maxPages = full ? 1 << 30 : 3;
    std::size_t pages = 0;
    std::map<std::int32_t, std::int64_t> kinds;
    // Pages that raised an exception, in two lists: a non-empty internal fails the test, refused
    // is only printed.
    std::string internal;
    std::string refused;
    for (const TCorpusFile& file : files) {
        SCOPED_TRACE(file.name);
        std::int32_t count = 0;
        // Must stay in scope for the whole page loop: document below is a raw pointer that owns
        // nothing.
        const TOpened opened = OpenFile(file, maxPages, count);
        Quillon::IPdfDocument* document = opened.document.Get();
        if (!document)
            continue;
        for (std::int32_t index = 0; index < count; ++index) {
            const std::string where = " " + file.name + "#" + std::to_string(index + 1);
            // Inside the page loop, so a page that throws is noted and the next page of the same
            // file is still tried.
            try {
                Quillon::AutoTypified::IPageObject* page = document->GetPage(index);
                if (!page)
                    continue;
                // A renderer reads one page once, hence a new one for each page.
                Tsl::CPtr<Quillon::IPdfRenderer> renderer =
                    Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName);
                Tsl::CPtr<HighlevelContent::IContent> content = renderer->RenderPage(page);
                // Reached only when RenderPage returned, so refused pages do not help to meet the
                // minimum checked at the end.
                ++pages;
                for (std::int32_t i = 0; i < content->GetSize(); ++i)
                    ++kinds[content->GetAt(i)->GetType()];
            } catch (Tsl::CException* e) {
                Tsl::CExceptionHolder holder(e);
                if (auto* check = dynamic_cast<Tsl::CCheckException*>(e))
                    refused += where + " (" + check->GetError().GetId() + ": " + e->GetDescription().ToUtf8() + ")";
                else
                    internal += where + " (" + e->GetDescription().ToUtf8() + ")";
            }
        }
    }
    // Keeps the test from passing on nothing: with no files or no pages interpreted, internal
    // would be empty as well.
    EXPECT_GT(pages, full ? 3000u : 20u);
    // Compared as a string, not by a flag, so that a failure prints the pages and their messages.
    EXPECT_EQ(internal, "") << "pages whose interpretation raised an internal error";
    std::string counts;
    for (const auto& [kind, n] : kinds)
        counts += " " + std::to_string(kind) + ":" + std::to_string(n);
    std::printf("renderer: %zu files, %zu pages, items by kind%s; file errors on pages:%s\n", files.size(), pages,
                counts.c_str(), refused.c_str());
}

// The count of each tag in mutool's trace of the page.
std::map<std::string, std::int64_t> TraceCounts(const std::string& path, std::int32_t page)
{
    std::map<std::string, std::int64_t> counts;
    const ProcessTest::TRun run = ProcessTest::Run({"/usr/bin/mutool", "trace", path, std::to_string(page)}, 60.0);
    // The empty map tells the caller that there is no trace to compare with, which is not the same
    // as a page with zero paths.
    if (run.exitCode != 0)
        return counts;
    // The name runs from after '<' over letters, digits and underscores: "<fill_path " counts as
    // fill_path. A closing "</fill_path>" stops at the slash and counts under the empty name, so
    // an element is not counted twice.
    for (std::size_t at = run.out.find('<'); at != std::string::npos; at = run.out.find('<', at + 1)) {
        std::size_t end = at + 1;
        // The cast is needed because isalnum is undefined for a negative char, which bytes above
        // 127 can be.
        while (end < run.out.size() && (std::isalnum(static_cast<unsigned char>(run.out[end])) || run.out[end] == '_'))
            ++end;
        ++counts[run.out.substr(at + 1, end - at - 1)];
    }
    return counts;
}

// Paths painted (a path filled and stroked counts twice, as mutool reports
// it), images and shadings of the items against mutool's trace, on pages
// without annotations (mutool draws those too). A report, with
// QUILLON_RENDER_TRACE=1.
TEST(PdfRendererCorpus, PaintedPathsImagesAndShadingsAsMutoolTracesThem)
{
    if (!QuillonTest::EnvIsOne("QUILLON_RENDER_TRACE"))
        GTEST_SKIP() << "QUILLON_RENDER_TRACE=1 compares with mutool trace";
    std::vector<TCorpusFile> files;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (file.check == "0" && file.password == "-")
            files.push_back(file);
    }
    files = QuillonTest::SpreadSample(files, 80);
    std::size_t compared = 0;
    std::size_t same = 0;
    std::string differing;
    for (const TCorpusFile& file : files) {
        std::int32_t count = 0;
        const TOpened opened = OpenFile(file, 2, count);
        Quillon::IPdfDocument* document = opened.document.Get();
        if (!document)
            continue;
        for (std::int32_t index = 0; index < count; ++index) {
            Quillon::AutoTypified::IPageObject* page = document->GetPage(index);
            if (!page || page->GetAnnotsCount() > 0)
                continue;
            Tsl::CPtr<Quillon::IPdfRenderer> renderer =
                Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName);
            Tsl::CPtr<HighlevelContent::IContent> content;
            // A page that throws is left out of the comparison; the test above is where such
            // errors are sorted.
            try {
                content = renderer->RenderPage(page);
            } catch (Tsl::CException* e) {
                Tsl::CExceptionHolder holder(e);
                continue;
            }
            std::int64_t paths = 0;
            std::int64_t images = 0;
            std::int64_t shadings = 0;
            for (std::int32_t i = 0; i < content->GetSize(); ++i) {
                HighlevelContent::IContentItem* item = content->GetAt(i);
                switch (item->GetType()) {
                case HighlevelContent::ContentItemKind_VectorGraphics: {
                    const std::int32_t paint = item->AsVectorGraphics()->GetPath()->GetPaintingOperator();
                    // Both range tests rest on the numeric order of the painting operators, so
                    // reordering those constants would change the counts.
                    const bool fills = paint >= Quillon::PaintFill && paint <= Quillon::PaintCloseFillStrokeEvenOdd;
                    const bool strokes = paint <= Quillon::PaintCloseStroke || paint >= Quillon::PaintFillStroke;
                    // PaintNone is ruled out by name because the stroke test has no lower bound. A
                    // path painted with PaintFillStroke adds 2, one with PaintCloseStroke adds 1.
                    paths += (fills ? 1 : 0) + (strokes && paint != Quillon::PaintNone ? 1 : 0);
                    break;
                }
                case HighlevelContent::ContentItemKind_Picture:
                case HighlevelContent::ContentItemKind_InlinePicture:
                    ++images;
                    break;
                case HighlevelContent::ContentItemKind_Shading:
                    ++shadings;
                    break;
                // Items of other kinds are not compared.
                default:
                    break;
                }
            }
            // The index counts from 0, mutool's pages from 1.
            std::map<std::string, std::int64_t> trace = TraceCounts(file.path.string(), index + 1);
            if (trace.empty())
                continue;
            ++compared;
            // Looking up an absent tag inserts it with 0, so a page without shadings compares as
            // 0. This is why the map is tested for being empty before these lookups.
            const std::int64_t tracePaths = trace["fill_path"] + trace["stroke_path"];
            const std::int64_t traceImages = trace["fill_image"] + trace["fill_image_mask"];
            const std::int64_t traceShadings = trace["fill_shade"];
            // All three counts have to agree; a page that differs is listed in the printout and
            // does not fail the test.
            if (paths == tracePaths && images == traceImages && shadings == traceShadings) {
                ++same;
                continue;
            }
            differing += "\n  " + file.name + "#" + std::to_string(index + 1) + ": paths " + std::to_string(paths) +
                         "/" + std::to_string(tracePaths) + ", images " + std::to_string(images) + "/" +
                         std::to_string(traceImages) + ", shadings " + std::to_string(shadings) + "/" +
                         std::to_string(traceShadings);
        }
    }
    std::printf("renderer against mutool trace: %zu pages compared, %zu alike; differing (ours/mutool):%s\n",
                compared, same, differing.c_str());
    // The only check on the comparison as a whole: it fails when not one page could be compared,
    // for instance when each mutool run fails.
    EXPECT_GT(compared, 0u);
}

} // namespace
