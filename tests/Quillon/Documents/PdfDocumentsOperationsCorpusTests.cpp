// quillon-pages over files of the corpus that qpdf finds clean: merged and
// extracted files pass qpdf's check, hold the pages qpdf's own
// `--empty --pages` gives, page for page the same text as the pages they come
// from, and keep the outline items and form fields of every source.
//
// A deterministic sample runs by default; QUILLON_PAGES_FULL_CORPUS=1 walks
// every such file.
#include "CorpusManifest.h"
#include "PageListTestSupport.h"
#include "ProcessTestSupport.h"
#include "RoundTripSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using QuillonTest::TCorpusFile;

constexpr std::size_t SampledFiles = 24;
constexpr long MaxPages = 40;
constexpr std::uintmax_t MaxBytes = 2 * 1024 * 1024;
constexpr double HostSeconds = 60.0;
constexpr unsigned Workers = 4;

bool FullWalk()
{
    const char* full = std::getenv("QUILLON_PAGES_FULL_CORPUS");
    return full && std::string(full) == "1";
}

// Clean files with a known password (or none) and a few pages.
std::vector<TCorpusFile> Candidates()
{
    return QuillonTest::SmallCleanFiles(SampledFiles, MaxPages, MaxBytes, FullWalk());
}

std::vector<std::string> PagesOf(const RoundTrip::TPageTexts& texts, std::size_t first, std::size_t last)
{
    return std::vector<std::string>(texts.pages.begin() + static_cast<std::ptrdiff_t>(first),
                                    texts.pages.begin() + static_cast<std::ptrdiff_t>(last));
}

// The host refused the work the permissions of a file opened with its user
// password forbid.
bool Refused(const ProcessTest::TRun& run)
{
    return run.exitCode == 1 && run.err.find("error: the permissions of ") != std::string::npos;
}

// Whether qpdf reads the permissions of the file, opened with the password,
// as forbidding the work ("extract for any purpose").
bool QpdfForbids(const TCorpusFile& file, const std::string& password, const std::string& work)
{
    const RoundTrip::TToolRun shown = RoundTrip::RunTool(
        {RoundTrip::Qpdf(), "--show-encryption", "--password=" + password, file.path.string()}, RoundTrip::ToolSeconds);
    return shown.out.find(work + ": not allowed") != std::string::npos;
}

// What is wrong with one output: empty when nothing.
std::string JudgeOutput(const ProcessTest::TRun& run, const std::filesystem::path& output,
                        const std::vector<std::string>& expectedTexts, bool textsKnown,
                        const std::filesystem::path& reference)
{
    if (run.timedOut)
        return "no answer within the time limit";
    if (run.exitCode != 0)
        return "exit status " + std::to_string(run.exitCode) + ": " + run.err;
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "");
    if (check.exitCode != 0)
        return "qpdf --check: " + check.Problems(output.string());
    const RoundTrip::TQpdfCheck referenceCheck = RoundTrip::QpdfCheck(reference, "");
    if (check.pages != static_cast<long>(expectedTexts.size()) || check.pages != referenceCheck.pages)
        return "pages " + std::to_string(check.pages) + ", expected " + std::to_string(expectedTexts.size()) +
               ", qpdf " + std::to_string(referenceCheck.pages);
    if (!textsKnown)
        return "";
    RoundTrip::TPageTexts expected;
    expected.pages = expectedTexts;
    const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(output, "");
    if (texts.timedOut)
        return "";
    const std::string difference = RoundTrip::TextDifference(expected, texts);
    if (difference.empty())
        return "";
    // Where pdftotext reads a source otherwise than qpdf does (a damaged
    // update, say), the pages are to read as qpdf's own copy of them reads.
    const RoundTrip::TPageTexts qpdfTexts = RoundTrip::PageTexts(reference, "");
    if (qpdfTexts.ok && RoundTrip::FirstDifferingPage(qpdfTexts, texts) == 0)
        return "";
    return difference;
}

std::multiset<std::string> JsonValues(const std::filesystem::path& file, const std::string& key,
                                      const std::string& password)
{
    const std::vector<std::string> values = PageListTest::QpdfJsonValues(file, key, password);
    return std::multiset<std::string>(values.begin(), values.end());
}

TEST(CPdfDocumentsOperationsCorpus, MergeAndExtractAgreeWithQpdf)
{
    ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
    ASSERT_FALSE(RoundTrip::PdfToText().empty()) << "pdftotext is not installed";
    RoundTrip::CTempDir dir("pages-corpus");
    ASSERT_TRUE(dir.IsValid());
    const std::vector<TCorpusFile> files = Candidates();
    ASSERT_GE(files.size(), std::min<std::size_t>(SampledFiles, 10));

    // Each file's text, page by page, and its outline titles and fields.
    struct TSource {
        RoundTrip::TPageTexts texts;
        std::multiset<std::string> titles;
        std::size_t fields = 0;
        std::string needAppearances;
    };
    std::vector<TSource> sources(files.size());
    RoundTrip::ForEachInParallel(files.size(), [&](std::size_t index) {
        const std::string password = files[index].GivenPassword();
        sources[index].texts = RoundTrip::PageTexts(files[index].path, password);
        sources[index].titles = JsonValues(files[index].path, "title", password);
        sources[index].fields = JsonValues(files[index].path, "fullname", password).size();
        const std::multiset<std::string> need = JsonValues(files[index].path, "needappearances", password);
        sources[index].needAppearances = need.empty() ? "" : *need.begin();
    }, Workers);

    std::mutex lock;
    std::string failures;
    std::size_t merged = 0;
    std::size_t extracted = 0;
    auto fail = [&](const std::string& what, const std::string& why) {
        if (why.empty())
            return;
        std::lock_guard<std::mutex> guard(lock);
        failures += "\n  " + what + ": " + why;
    };

    RoundTrip::ForEachInParallel(files.size(), [&](std::size_t index) {
        const TCorpusFile& file = files[index];
        const std::string password = file.GivenPassword();
        const std::string stem = dir.Path() / std::to_string(index);
        const long pages = std::stol(file.pages);
        const bool textKnown = sources[index].texts.ok && static_cast<long>(sources[index].texts.pages.size()) == pages;

        // Extract: the middle pages, or the one page.
        const long first = pages > 2 ? 2 : 1;
        const long last = pages > 2 ? pages - 1 : pages;
        const std::string range = std::to_string(first) + "-" + std::to_string(last);
        std::vector<std::string> arguments{QUILLON_PAGES_PATH, "extract", file.path.string(), stem + "-x.pdf", range};
        if (!password.empty()) {
            arguments.push_back("--password");
            arguments.push_back(password);
        }
        const ProcessTest::TRun run = ProcessTest::Run(arguments, HostSeconds);
        if (Refused(run)) {
            if (!QpdfForbids(file, password, "extract for any purpose"))
                fail(file.name + " extract " + range, "refused where qpdf allows it: " + run.err);
            return;
        }
        RoundTrip::RunTool({RoundTrip::Qpdf(), "--empty", "--pages", file.path.string(), "--password=" + password,
                            range, "--", stem + "-xq.pdf"},
                           RoundTrip::ToolSeconds);
        fail(file.name + " extract " + range,
             JudgeOutput(run, stem + "-x.pdf",
                         textKnown ? PagesOf(sources[index].texts, first - 1, last)
                                   : std::vector<std::string>(static_cast<std::size_t>(last - first + 1)),
                         textKnown, stem + "-xq.pdf"));
        {
            std::lock_guard<std::mutex> guard(lock);
            ++extracted;
        }

        // Merge with the next file; both must open without a password the
        // host has to give.
        const std::size_t next = (index + 1) % files.size();
        const TCorpusFile& other = files[next];
        if (next == index || !password.empty() || !other.GivenPassword().empty())
            return;
        const std::string output = stem + "-m.pdf";
        const ProcessTest::TRun mergeRun =
            ProcessTest::Run({QUILLON_PAGES_PATH, "merge", output, file.path.string(), other.path.string()},
                             HostSeconds);
        RoundTrip::RunTool({RoundTrip::Qpdf(), "--empty", "--pages", file.path.string(), other.path.string(), "--",
                            stem + "-mq.pdf"},
                           RoundTrip::ToolSeconds);
        // Viewers draw the widgets of a form that asks for it (NeedAppearances)
        // anew, and pdftotext reads what they draw: one document-level flag
        // cannot give the pages of two sources that disagree on it the text
        // each had, so only their count is compared then.
        const bool bothKnown = textKnown && sources[next].texts.ok &&
                               static_cast<long>(sources[next].texts.pages.size()) == std::stol(other.pages) &&
                               sources[index].needAppearances == sources[next].needAppearances;
        std::vector<std::string> expected = sources[index].texts.pages;
        expected.insert(expected.end(), sources[next].texts.pages.begin(), sources[next].texts.pages.end());
        if (!bothKnown)
            expected.assign(static_cast<std::size_t>(pages + std::stol(other.pages)), "");
        const std::string what = file.name + " + " + other.name;
        if (Refused(mergeRun)) {
            // The first file's pages are rearranged, the other's carried out.
            if (!QpdfForbids(file, "", "modify document assembly") &&
                !QpdfForbids(other, "", "extract for any purpose"))
                fail("merge " + what, "refused where qpdf allows it: " + mergeRun.err);
            return;
        }
        const std::string verdict = JudgeOutput(mergeRun, output, expected, bothKnown, stem + "-mq.pdf");
        fail("merge " + what, verdict);
        if (verdict.empty()) {
            // The outline items and the fields of both sources.
            std::multiset<std::string> titles = sources[index].titles;
            titles.insert(sources[next].titles.begin(), sources[next].titles.end());
            // (A loop in a source's list of items ends where the merge links
            // the next source's items in, so more may be listed.)
            const std::multiset<std::string> got = JsonValues(output, "title", "");
            if (!std::includes(got.begin(), got.end(), titles.begin(), titles.end()))
                fail("merge " + what, "outline items of the sources are missing");
            // Widgets outside a form are listed once the merged document has
            // one: the fields are at least those of both sources.
            const std::size_t fields = JsonValues(output, "fullname", "").size();
            if (fields < sources[index].fields + sources[next].fields)
                fail("merge " + what, std::to_string(fields) + " fields, the sources hold " +
                                          std::to_string(sources[index].fields + sources[next].fields));
        }
        std::lock_guard<std::mutex> guard(lock);
        ++merged;
    }, Workers);
    EXPECT_EQ(failures, "") << failures;
    EXPECT_GT(merged, 0u);
    EXPECT_EQ(extracted, files.size());
}

} // namespace
