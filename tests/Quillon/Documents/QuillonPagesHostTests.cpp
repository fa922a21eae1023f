// quillon-pages as a user runs it: reorder, remove and insert on small files
// whose pages say which they are.
#include "PageListTestSupport.h"
#include "PixelTestSupport.h"
#include "ProcessTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace {

// The host's arguments, each placeholder (IN, SOURCE, OUT...) given its
// file, and the command line as the trace shows it.
std::vector<std::string> HostArguments(const std::vector<std::string>& placeholders,
                                       const std::map<std::string, std::string>& files, std::string& shown)
{
    std::vector<std::string> arguments{QUILLON_PAGES_PATH};
    for (const std::string& argument : placeholders) {
        shown += argument + " ";
        const auto file = files.find(argument);
        arguments.push_back(file == files.end() ? argument : file->second);
    }
    return arguments;
}

// The file the host wrote passes qpdf's check, shows these pages' texts and
// reads back with a sound tree.
void ExpectWritten(const std::string& path, const std::vector<std::string>& texts)
{
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(path, "");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(RoundTrip::PageTexts(path, "").pages, texts);
    RoundTrip::TOpened opened = RoundTrip::Open(path, "");
    ASSERT_TRUE(opened.document) << opened.error;
    EXPECT_EQ(PageListTest::TreeProblems(*opened.document), "");
}

struct THostCase {
    std::vector<std::string> arguments; // IN, SOURCE and OUT stand for the files
    std::vector<std::string> labels;    // empty: the host refuses
};

TEST(QuillonPagesHost, ReordersRemovesAndInsertsPages)
{
    RoundTrip::CTempDir dir("quillon-pages");
    ASSERT_TRUE(dir.IsValid());
    PageListTest::TPagesFile in;
    in.labels = {"A", "B", "C", "D", "E"};
    in.perNode = 2;
    PageListTest::TPagesFile source;
    source.labels = {"X", "Y"};
    const std::string inPath = (dir.Path() / "in.pdf").string();
    const std::string sourcePath = (dir.Path() / "source.pdf").string();
    const std::string outPath = (dir.Path() / "out.pdf").string();
    std::ofstream(inPath, std::ios::binary) << in.Text();
    std::ofstream(sourcePath, std::ios::binary) << source.Text();

    const std::vector<THostCase> cases{
        {{"reorder", "IN", "OUT", "5,1,4,2,3"}, {"E", "A", "D", "B", "C"}},
        {{"remove", "IN", "OUT", "2"}, {"A", "C", "D", "E"}},
        {{"insert", "IN", "SOURCE", "3", "OUT"}, {"A", "B", "X", "Y", "C", "D", "E"}},
        {{"insert", "IN", "SOURCE", "6", "OUT"}, {"A", "B", "C", "D", "E", "X", "Y"}},
        {{"extract", "IN", "OUT", "2-4"}, {"B", "C", "D"}},
        {{"merge", "OUT", "SOURCE", "IN"}, {"X", "Y", "A", "B", "C", "D", "E"}},
        {{"reorder", "IN", "OUT", "1,1,2,3,4"}, {}},
        {{"remove", "IN", "OUT", "6"}, {}},
        {{"extract", "IN", "OUT", "4-9"}, {}},
    };
    for (const THostCase& test : cases) {
        std::string shown;
        const std::vector<std::string> arguments =
            HostArguments(test.arguments, {{"IN", inPath}, {"SOURCE", sourcePath}, {"OUT", outPath}}, shown);
        SCOPED_TRACE(shown);
        std::filesystem::remove(outPath);
        const ProcessTest::TRun run = ProcessTest::Run(arguments, 60.0);
        if (test.labels.empty()) {
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_NE(run.err.find("error: "), std::string::npos);
            EXPECT_FALSE(std::filesystem::exists(outPath));
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ExpectWritten(outPath, PageListTest::ExpectedTexts(test.labels));
    }
}

// A root listing one node twice, with a Count that claims a page more than
// the tree holds (A B A B C, as pdftoppm and mutool draw it): every edit
// keeps every listing, each a page of its own.
TEST(QuillonPagesHost, EditsATreeListingANodeTwiceUnderAWrongCount)
{
    RoundTrip::CTempDir dir("quillon-pages-node");
    ASSERT_TRUE(dir.IsValid());
    PageListTest::TPagesFile source;
    source.labels = {"X", "Y"};
    const std::string inPath = (dir.Path() / "in.pdf").string();
    const std::string sourcePath = (dir.Path() / "source.pdf").string();
    const std::string outPath = (dir.Path() / "out.pdf").string();
    std::ofstream(inPath, std::ios::binary) << PageListTest::NodeListedTwice("6");
    std::ofstream(sourcePath, std::ios::binary) << source.Text();
    const std::vector<THostCase> cases{
        {{"reorder", "IN", "OUT", "5,4,3,2,1"}, {"C", "B", "A", "B", "A"}},
        {{"remove", "IN", "OUT", "1"}, {"B", "A", "B", "C"}},
        {{"insert", "IN", "SOURCE", "2", "OUT"}, {"A", "X", "Y", "B", "A", "B", "C"}},
    };
    for (const THostCase& test : cases) {
        std::string shown;
        const std::vector<std::string> arguments =
            HostArguments(test.arguments, {{"IN", inPath}, {"SOURCE", sourcePath}, {"OUT", outPath}}, shown);
        SCOPED_TRACE(shown);
        std::filesystem::remove(outPath);
        const ProcessTest::TRun run = ProcessTest::Run(arguments, 60.0);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ExpectWritten(outPath, PageListTest::ExpectedTexts(test.labels));
    }
}

// Page dictionaries written straight into Kids: each is copied as a page of
// its own, and every file written passes qpdf's check with the pages' text.
TEST(QuillonPagesHost, CopiesPagesThatStandDirectlyInKids)
{
    RoundTrip::CTempDir dir("quillon-pages-direct");
    ASSERT_TRUE(dir.IsValid());
    const std::string directPath =
        (std::filesystem::path(QUILLON_TESTS_DIR) / "corpus/qpdf/qpdf/qtest/qpdf/direct-pages.pdf").string();
    ASSERT_TRUE(std::filesystem::exists(directPath));
    PageListTest::TPagesFile in;
    in.labels = {"A", "B"};
    const std::string inPath = (dir.Path() / "in.pdf").string();
    const std::string outPath = (dir.Path() / "out.pdf").string();
    std::ofstream(inPath, std::ios::binary) << in.Text();
    const std::string potato = "Potato\n\n";
    const std::string a = "Page A\n\n";
    const std::string b = "Page B\n\n";
    struct TCase {
        std::vector<std::string> arguments; // DIRECT, IN and OUT stand for the files
        std::vector<std::string> pages;
    };
    const std::vector<TCase> cases{
        {{"extract", "DIRECT", "OUT", "2"}, {potato}},
        {{"extract", "DIRECT", "OUT", "1-2"}, {potato, potato}},
        {{"merge", "OUT", "DIRECT", "DIRECT"}, {potato, potato, potato, potato}},
        {{"merge", "OUT", "IN", "DIRECT"}, {a, b, potato, potato}},
        {{"merge", "OUT", "DIRECT", "IN"}, {potato, potato, a, b}},
        {{"insert", "IN", "DIRECT", "2", "OUT"}, {a, potato, potato, b}},
        {{"insert", "DIRECT", "IN", "2", "OUT"}, {potato, a, b, potato}},
        {{"insert", "DIRECT", "DIRECT", "3", "OUT"}, {potato, potato, potato, potato}},
    };
    for (const TCase& test : cases) {
        std::string shown;
        const std::vector<std::string> arguments =
            HostArguments(test.arguments, {{"DIRECT", directPath}, {"IN", inPath}, {"OUT", outPath}}, shown);
        SCOPED_TRACE(shown);
        std::filesystem::remove(outPath);
        const ProcessTest::TRun run = ProcessTest::Run(arguments, 60.0);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ExpectWritten(outPath, test.pages);
    }
}

// Files whose tree lists one page object twice: the host makes of each
// listing a page of its own, as qpdf does, so that every file it writes
// holds the pages qpdf's own page selection writes, drawn alike by pdftoppm
// and mutool, page for page.
class QuillonPagesRepeatedListing : public PixelTest::CDrawingTest {
protected:
    QuillonPagesRepeatedListing() : CDrawingTest("quillon-pages-repeated") {}
};

TEST_F(QuillonPagesRepeatedListing, WritesThePagesQpdfSelects)
{
    const std::filesystem::path corpus = std::filesystem::path(QUILLON_TESTS_DIR) / "corpus/qpdf/qpdf/qtest/qpdf";
    const std::string inherited = (corpus / "duplicate-page-inherited.pdf").string();
    const std::string api = (corpus / "page_api_2.pdf").string();
    ASSERT_TRUE(std::filesystem::exists(inherited) && std::filesystem::exists(api));
    PageListTest::TPagesFile source;
    source.labels = {"X", "Y"};
    const std::string sourcePath = (folder / "source.pdf").string();
    std::ofstream(sourcePath, std::ios::binary) << source.Text();
    const std::string outPath = (folder / "out.pdf").string();
    const std::string referencePath = (folder / "reference.pdf").string();
    const std::map<std::string, std::string> files{
        {"INHERITED", inherited}, {"API", api}, {"SOURCE", sourcePath}, {"OUT", outPath}, {"REF", referencePath}};

    struct TCase {
        std::vector<std::string> host; // the files by their placeholders
        std::vector<std::string> qpdf; // qpdf's arguments after the program
    };
    const std::vector<TCase> cases{
        {{"remove", "INHERITED", "OUT", "1"}, {"INHERITED", "--pages", "INHERITED", "2", "--", "REF"}},
        {{"remove", "INHERITED", "OUT", "2"}, {"INHERITED", "--pages", "INHERITED", "1", "--", "REF"}},
        {{"remove", "API", "OUT", "1"}, {"API", "--pages", "API", "2-3", "--", "REF"}},
        {{"remove", "API", "OUT", "2"}, {"API", "--pages", "API", "1,3", "--", "REF"}},
        {{"insert", "API", "SOURCE", "2", "OUT"}, {"API", "--pages", "API", "1", "SOURCE", "API", "2-z", "--", "REF"}},
        {{"insert", "SOURCE", "API", "2", "OUT"}, {"SOURCE", "--pages", "SOURCE", "1", "API", "SOURCE", "2", "--", "REF"}},
        {{"reorder", "API", "OUT", "3,2,1"}, {"API", "--pages", "API", "3,2,1", "--", "REF"}},
        {{"reorder", "INHERITED", "OUT", "2,1"}, {"INHERITED", "--pages", "INHERITED", "2,1", "--", "REF"}},
        {{"extract", "API", "OUT", "1-2"}, {"--empty", "--pages", "API", "1-2", "--", "REF"}},
        {{"merge", "OUT", "API", "INHERITED"}, {"--empty", "--pages", "API", "INHERITED", "--", "REF"}},
        {{"merge", "OUT", "SOURCE", "API"}, {"--empty", "--pages", "SOURCE", "API", "--", "REF"}},
    };
    for (const TCase& test : cases) {
        std::string shown;
        const std::vector<std::string> arguments = HostArguments(test.host, files, shown);
        SCOPED_TRACE(shown);
        std::filesystem::remove(outPath);
        std::filesystem::remove(referencePath);
        const ProcessTest::TRun run = ProcessTest::Run(arguments, 60.0);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> qpdf{RoundTrip::Qpdf()};
        for (const std::string& argument : test.qpdf)
            qpdf.push_back(files.count(argument) ? files.at(argument) : argument);
        // qpdf warns of the page it copies.
        const RoundTrip::TToolRun made = RoundTrip::RunTool(qpdf, RoundTrip::ToolSeconds);
        ASSERT_TRUE(made.exitCode == 0 || made.exitCode == 3) << made.err;

        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(outPath, "");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        const RoundTrip::TQpdfCheck reference = RoundTrip::QpdfCheck(referencePath, "");
        ASSERT_GT(reference.pages, 0);
        ASSERT_EQ(check.pages, reference.pages);
        for (int page = 1; page <= static_cast<int>(reference.pages); ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            EXPECT_EQ(PixelTest::DifferingPixels(Draw(outPath, "out", page), Draw(referencePath, "ref", page)), 0);
            EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(outPath, "out", page),
                                                 DrawWithMutool(referencePath, "ref", page)),
                      0);
        }
    }
}

} // namespace
