// The content streams of every page parsed into the page's items and written
// back through the content writer, the document saved, and the output judged by
// tools nobody here wrote against the original: qpdf's check finds no kind of
// error the original does not have, the page count is kept, pdftotext reads
// the same text from each page, and pdftoppm renders each page at 72 dpi to
// the same pixels.
//
// A deterministic sample of the files qpdf finds clean runs by default;
// QUILLON_CONTENT_RENDER_FULL_CORPUS=1 walks every file qpdf opens, and
// QUILLON_CONTENT_RENDER_FILES the files it names.
#include "CorpusManifest.h"
#include "RoundTripSupport.h"
#include "Content/PageContent.h"
#include "Quillon/ContentItems.h"
#include "Quillon/PdfDocument.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using QuillonTest::TCorpusFile;
namespace fs = std::filesystem;

constexpr std::size_t SampledFiles = 25;
constexpr long MaxPages = 20;
constexpr std::uintmax_t MaxBytes = 2 * 1024 * 1024;
constexpr double RenderSeconds = 60.0;
constexpr unsigned Workers = 4;

// Files whose output legitimately differs from the original, with why.
const std::map<std::string, std::string> KnownDifferences = {
    {"qpdf/qpdf/qtest/qpdf/incremental-3.pdf",
     "the update frees object 4, the page's only content stream; qpdf and mutool read the page without content, as "
     "this library does, while pdftotext and pdftoppm still draw the freed stream of the original"},
    {"qpdf/qpdf/qtest/qpdf/name-pound-images.pdf",
     "the names /Im#1 and /Im# hold a # that no two hexadecimal digits follow; poppler reads them otherwise in the "
     "content than in the resource dictionary and leaves the image out of the original, while the output writes "
     "them as #23 and poppler draws all three images there (mutool draws the original and the output alike)"},
    {"qpdf/qpdf/qtest/qpdf/stream-line-enders.pdf",
     "the stream keywords are followed by a lone CR, a space or a comment instead of a line end; poppler and mutool "
     "misread the data and draw no text from the original, while qpdf and this library read Potato, which the "
     "output is drawn with"},
};

bool FullWalk()
{
    const char* full = std::getenv("QUILLON_CONTENT_RENDER_FULL_CORPUS");
    return full && std::string(full) == "1";
}

// A sample of the clean files with a few pages, or every file qpdf opens
// with a known password (or none).
std::vector<TCorpusFile> Candidates()
{
    // QUILLON_CONTENT_RENDER_FILES names files to walk alone, by the ends of
    // their paths, separated by commas.
    if (const char* named = std::getenv("QUILLON_CONTENT_RENDER_FILES")) {
        std::vector<TCorpusFile> chosen;
        const std::string list = std::string(",") + named + ",";
        for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
            const std::string name = file.path.filename().string();
            if (file.QpdfOpens() && list.find("," + name + ",") != std::string::npos)
                chosen.push_back(file);
        }
        return chosen;
    }
    if (!FullWalk())
        return QuillonTest::SmallCleanFiles(SampledFiles, MaxPages, MaxBytes, false);
    std::vector<TCorpusFile> chosen;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (file.QpdfOpens() && file.password != "?")
            chosen.push_back(file);
    }
    return chosen;
}

const std::string& PdfToPpm()
{
    static const std::string path = RoundTrip::FindProgram("pdftoppm");
    return RoundTrip::RequiredProgram(path, "pdftoppm");
}

// The pixels of every page at 72 dpi, one image file's bytes per page; empty
// with the reason when pdftoppm fails.
struct TRendering {
    std::string failure;
    std::vector<std::string> pages;
};

TRendering Render(const fs::path& file, const std::string& password, const fs::path& folder)
{
    TRendering rendering;
    fs::create_directories(folder);
    std::vector<std::string> arguments{PdfToPpm(), "-q", "-r", "72"};
    if (!password.empty()) {
        arguments.push_back("-upw");
        arguments.push_back(password);
    }
    arguments.push_back(file.string());
    arguments.push_back((folder / "page").string());
    const RoundTrip::TToolRun run = RoundTrip::RunTool(arguments, RenderSeconds);
    if (run.timedOut || run.exitCode != 0) {
        rendering.failure = run.timedOut ? "pdftoppm ran out of time" : "pdftoppm exit " + std::to_string(run.exitCode);
        return rendering;
    }
    // The pages are numbered with as many digits as the last one: the names
    // sort in page order.
    std::vector<fs::path> images;
    for (const auto& entry : fs::directory_iterator(folder))
        images.push_back(entry.path());
    std::sort(images.begin(), images.end());
    for (const fs::path& image : images)
        rendering.pages.push_back(QuillonTest::ReadWholeFile(image));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return rendering;
}

// Parses the content streams of every page as the page's one content and
// stores it back into the page through the writer; the number of pages, or
// -1 with the error.
long RewriteContents(Quillon::IPdfDocument& document, std::string& error)
{
    try {
        const std::int32_t count = document.GetPageCount();
        for (std::int32_t index = 0; index < count; ++index) {
            Quillon::AutoTypified::IPageObject* page = document.GetPage(index);
            if (!page) {
                error = "page " + std::to_string(index + 1) + " cannot be had";
                return -1;
            }
            Quillon::CPageContent contents(*page);
            Tsl::CPtr<Quillon::IContent> content = contents.Parse();
            if (!content) {
                error = "page " + std::to_string(index + 1) + " parses into no content";
                return -1;
            }
            contents.Store(*content);
        }
        return count;
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        error = "rewriting the contents: " + RoundTrip::ErrorText(e);
        return -1;
    }
}

// What is wrong with the rewritten output of one file; empty when nothing.
struct TVerdict {
    bool opens = true; // the original opens here with every page
    std::string failure;
    std::size_t pages = 0;
};

TVerdict Judge(const TCorpusFile& file, const fs::path& folder)
{
    TVerdict verdict;
    const RoundTrip::TOriginal original = RoundTrip::ReadOriginal(file);
    // What the reader cannot open is not the writer's to judge.
    if (original.pages < 0) {
        verdict.opens = false;
        return verdict;
    }
    fs::create_directories(folder);
    const fs::path output = folder / "rewritten.pdf";
    {
        RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
        if (!opened.error.empty()) {
            verdict.failure = "opens no more: " + opened.error;
            return verdict;
        }
        std::string error;
        if (RewriteContents(*opened.document, error) != original.pages) {
            verdict.failure = error;
            return verdict;
        }
        Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
        if (const std::string saved = RoundTrip::Save(*opened.document, *params, output); !saved.empty()) {
            verdict.failure = "save: " + saved;
            return verdict;
        }
    }
    verdict.pages = static_cast<std::size_t>(original.pages);
    // QUILLON_CONTENT_RENDER_KEEP names a folder that keeps the outputs.
    if (const char* keep = std::getenv("QUILLON_CONTENT_RENDER_KEEP")) {
        std::error_code ignored;
        fs::copy_file(output, fs::path(keep) / file.path.filename(), fs::copy_options::overwrite_existing, ignored);
    }
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "");
    const std::set<std::string> kinds = RoundTrip::ErrorKinds(check, output);
    const std::set<std::string> originalKinds = RoundTrip::ErrorKinds(original.check, file.path);
    if ((!check.Passes() && original.check.Passes()) ||
        !std::includes(originalKinds.begin(), originalKinds.end(), kinds.begin(), kinds.end()))
        verdict.failure += " qpdf --check exit " + std::to_string(check.exitCode) + ": " +
                           check.Problems(output.string()) + ";";
    const long qpdfPages = original.check.pages >= 0 ? original.check.pages : original.pages;
    if (check.pages != qpdfPages)
        verdict.failure +=
            " qpdf pages " + std::to_string(check.pages) + ", of the original " + std::to_string(qpdfPages) + ";";
    if (original.text.ok) {
        const std::string difference = RoundTrip::TextDifference(original.text, RoundTrip::PageTexts(output, ""));
        if (!difference.empty())
            verdict.failure += " " + difference + ";";
    }
    const TRendering before = Render(file.path, file.GivenPassword(), folder / "original");
    const TRendering after = Render(output, "", folder / "rewritten");
    if (!before.failure.empty() || !after.failure.empty()) {
        // A file pdftoppm cannot render is not judged by its pixels; an output
        // it cannot render of an original it can is a failure.
        if (before.failure.empty())
            verdict.failure += " the output: " + after.failure + ";";
    } else if (before.pages.size() != after.pages.size()) {
        verdict.failure += " pdftoppm rendered " + std::to_string(after.pages.size()) + " pages, of the original " +
                           std::to_string(before.pages.size()) + ";";
    } else {
        for (std::size_t page = 0; page < before.pages.size(); ++page) {
            if (before.pages[page] != after.pages[page])
                verdict.failure += " the pixels of page " + std::to_string(page + 1) + " differ;";
        }
    }
    return verdict;
}

TEST(ContentRenderCorpus, ContentWrittenBackKeepsTheCheckThePagesTheTextAndThePixelsOfEveryPage)
{
    ASSERT_FALSE(RoundTrip::Qpdf().empty());
    ASSERT_FALSE(RoundTrip::PdfToText().empty());
    ASSERT_FALSE(PdfToPpm().empty());
    RoundTrip::CTempDir folder("content-render");
    ASSERT_TRUE(folder.IsValid());
    const std::vector<TCorpusFile> files = Candidates();
    if (!std::getenv("QUILLON_CONTENT_RENDER_FILES")) {
        ASSERT_GE(files.size(), FullWalk() ? 600u : SampledFiles);
    }

    const auto start = std::chrono::steady_clock::now();
    std::vector<TVerdict> verdicts(files.size());
    RoundTrip::ForEachInParallel(
        files.size(),
        [&](std::size_t index) {
            const fs::path own = folder.Path() / std::to_string(index);
            verdicts[index] = Judge(files[index], own);
            std::error_code ignored;
            fs::remove_all(own, ignored);
        },
        Workers);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::size_t pages = 0;
    std::size_t unopened = 0;
    std::string failures;
    std::string known;
    for (std::size_t index = 0; index < files.size(); ++index) {
        pages += verdicts[index].pages;
        unopened += verdicts[index].opens ? 0 : 1;
        const std::string& failure = verdicts[index].failure;
        const auto entry = KnownDifferences.find(files[index].name);
        if (entry != KnownDifferences.end()) {
            EXPECT_FALSE(failure.empty()) << files[index].name << " now passes: leave it out of the table ("
                                          << entry->second << ")";
            known += "\n  " + files[index].name + ": " + entry->second;
        } else if (!failure.empty()) {
            failures += "\n  " + files[index].name + ":" + failure;
        }
    }
    EXPECT_EQ(failures, "");
    EXPECT_LE(unopened, FullWalk() ? 20u : 0u) << "originals that do not open here";
    std::printf("content render: %zu files (%zu do not open here), %zu pages in %.1f s; known differences:%s\n",
                files.size(), unopened, pages, seconds, known.empty() ? " none" : known.c_str());
}

} // namespace
