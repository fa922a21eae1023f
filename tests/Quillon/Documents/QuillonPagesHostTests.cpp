// quillon-pages as a user runs it: reorder, remove and insert on small files
// whose pages say which they are.
#include "PageListTestSupport.h"
#include "ProcessTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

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
        std::vector<std::string> arguments{QUILLON_PAGES_PATH};
        std::string shown;
        for (const std::string& argument : test.arguments) {
            shown += argument + " ";
            arguments.push_back(argument == "IN"       ? inPath
                                : argument == "SOURCE" ? sourcePath
                                : argument == "OUT"    ? outPath
                                                       : argument);
        }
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
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(outPath, "");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_EQ(RoundTrip::PageTexts(outPath, "").pages, PageListTest::ExpectedTexts(test.labels));
        RoundTrip::TOpened opened = RoundTrip::Open(outPath, "");
        ASSERT_TRUE(opened.document) << opened.error;
        EXPECT_EQ(PageListTest::TreeProblems(*opened.document), "");
    }
}

} // namespace
