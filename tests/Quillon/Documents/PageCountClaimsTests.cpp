// A page count that a file claims and its tree does not hold: believed only
// where the kids agree with it, read through the library and through each
// host, whose work and memory stay with what the file holds; a save writes
// the count the tree holds, and no Count its kids do not hold.
#include "Documents/PdfDocumentImpl.h"
#include "PageListTestSupport.h"
#include "ProcessTestSupport.h"

#include <fstream>
#include <map>
#include <gtest/gtest.h>

namespace {

struct TClaim {
    std::string name;
    std::string text;
    // The pages the tree holds.
    std::int32_t pages = 0;
};

// Pages 4 and 5 under the root (or a node 20), their content drawing a line.
std::string Claiming(const std::string& rootKids, const std::string& rootCount, const std::string& node = "")
{
    QuillonTest::CPdfTextBuilder pdf("1.4");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [" + rootKids + "] /Count " + rootCount + " /MediaBox [0 0 100 100] >>");
    pdf.Object(4, "<< /Type /Page /Parent " + std::string(node.empty() ? "2" : "20") + " 0 R /Contents 6 0 R >>");
    pdf.Object(5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
    pdf.Stream(6, "", "0 0 m 100 100 l S");
    if (!node.empty())
        pdf.Object(20, node);
    pdf.Table("/Size 21 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// Pages 4 and 5 under the root, and the further objects (nodes from 20 on,
// pages from 30 on, each drawing a line) under its Kids and Count.
std::string Shaped(const std::string& rootKids, const std::string& rootCount,
                   const std::map<std::int32_t, std::string>& objects)
{
    QuillonTest::CPdfTextBuilder pdf("1.4");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [" + rootKids + "] /Count " + rootCount + " /MediaBox [0 0 100 100] >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
    pdf.Object(5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
    pdf.Stream(6, "", "0 0 m 100 100 l S");
    for (const auto& [number, body] : objects)
        pdf.Object(number, body);
    pdf.Table("/Size 40 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

std::string PageUnder(std::int32_t parent)
{
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /Contents 6 0 R >>";
}

// Node 20 over pages 30 to 32 and node 21 over pages 33 and 34, both under
// the node of the number given, with their true Counts.
std::map<std::int32_t, std::string> NodesOfThreeAndTwo(std::int32_t parent)
{
    const std::string above = " /Parent " + std::to_string(parent) + " 0 R";
    return {
        {20, "<< /Type /Pages" + above + " /Kids [30 0 R 31 0 R 32 0 R] /Count 3 >>"},
        {21, "<< /Type /Pages" + above + " /Kids [33 0 R 34 0 R] /Count 2 >>"},
        {30, PageUnder(20)},
        {31, PageUnder(20)},
        {32, PageUnder(20)},
        {33, PageUnder(21)},
        {34, PageUnder(21)},
    };
}

// The root over node 22, whose Count 2 is the number of its kids, nodes
// 20 and 21 of five pages, and page 35.
std::string ANodeCountingItsNodeKids()
{
    std::map<std::int32_t, std::string> objects = NodesOfThreeAndTwo(22);
    objects[22] = "<< /Type /Pages /Parent 2 0 R /Kids [20 0 R 21 0 R] /Count 2 >>";
    objects[35] = PageUnder(2);
    return Shaped("22 0 R 35 0 R", "3", objects);
}

// Page 4, then node 23 that lists 24, which lists 25, which lists 23: each
// Count 1, no page below any.
std::string ALoopHoldingNoPage()
{
    return Shaped("4 0 R 23 0 R", "2",
                  {{23, "<< /Type /Pages /Parent 2 0 R /Kids [24 0 R] /Count 1 >>"},
                   {24, "<< /Type /Pages /Parent 23 0 R /Kids [25 0 R] /Count 1 >>"},
                   {25, "<< /Type /Pages /Parent 24 0 R /Kids [23 0 R] /Count 1 >>"}});
}

// A file the repair reads, with no table and no startxref, whose only kid
// names an object by a generation number beyond 64 bits.
std::string RepairedWithAKidBeyondReading()
{
    return "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [3 "
           "99999999999999999999999 R] /Count 213804087 /MediaBox [0 0 100 100] >>\nendobj\n3 0 obj\n<< /Type /Page "
           "/Parent 2 0 R >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

std::vector<TClaim> Claims()
{
    return {
        {"a root Count of 2^31 - 1 over one page", Claiming("4 0 R", "2147483647"), 1},
        {"a root Count of 213804087 over two pages", Claiming("4 0 R 5 0 R", "213804087"), 2},
        {"a root Count of 20 over one page", Claiming("4 0 R", "20"), 1},
        {"a node Count of 2^31 - 2 under a root that agrees",
         Claiming("20 0 R 5 0 R", "2147483647",
                  "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] "
                  "/Count 2147483646 >>"),
         2},
        {"a repaired file whose only kid cannot be read", RepairedWithAKidBeyondReading(), 1},
        {"a root Count of 2, the number of its kids, over nodes of 3 and 2 pages",
         Shaped("20 0 R 21 0 R", "2", NodesOfThreeAndTwo(2)), 5},
        {"a node Count of 2, the number of its kids, over nodes of 3 and 2 pages", ANodeCountingItsNodeKids(), 6},
        {"a node of a Kids loop that holds no page", ALoopHoldingNoPage(), 1},
    };
}

// The count asked again after each page, as a host that reads every page.
std::int32_t ReadEveryPage(Quillon::IPdfDocument& document)
{
    std::int32_t read = 0;
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
        if (document.GetPage(index))
            ++read;
    }
    return read;
}

// Through the library: the count answered is the pages the tree holds, the
// walk's work and the cache stay with them, and the file saved (and read
// again) holds that count in every node.
TEST(PageCountClaims, ACountTheKidsDoNotBackIsNotBelievedAndIsNotWritten)
{
    RoundTrip::CTempDir dir("page-count-claims");
    for (const TClaim& claim : Claims()) {
        SCOPED_TRACE(claim.name);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(claim.text);
        ASSERT_TRUE(opened.document);
        auto* document = Tsl::CheckedCast<Quillon::CPdfDocument>(opened.document.Get());
        // The first answer is the last: no page read changes it.
        EXPECT_EQ(document->GetPageCount(), claim.pages);
        EXPECT_EQ(ReadEveryPage(*document), claim.pages);
        EXPECT_EQ(document->GetPageCount(), claim.pages);
        EXPECT_LE(document->GetPageCacheSize(), claim.pages);
        EXPECT_LT(document->GetPageWalkSteps(), 100);

        // Saved without a page read: the Counts written are the tree's.
        PageListTest::TOpenedBytes unread = PageListTest::OpenBytes(claim.text);
        ASSERT_TRUE(unread.document);
        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*unread.document, dir, "saved");
        ASSERT_TRUE(judged.saved);
        EXPECT_EQ(judged.check.pages, claim.pages);
        // A kid that is neither a page nor a node is written as the blank
        // page it stands for.
        EXPECT_EQ(judged.check.exitCode, 0) << judged.check.out << judged.check.err;
        EXPECT_EQ(judged.treeProblems, "");
    }
}

// A host's run with its peak memory (in kB, from /usr/bin/time).
struct THostRun {
    ProcessTest::TRun run;
    long peakKilobytes = -1;
};

THostRun RunHost(const std::vector<std::string>& arguments, const std::filesystem::path& folder)
{
    const std::filesystem::path peak = folder / "peak.txt";
    std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o", peak.string()};
    timed.insert(timed.end(), arguments.begin(), arguments.end());
    THostRun host;
    // A generous guard against a hang; the bound is the memory.
    host.run = ProcessTest::Run(timed, 120.0);
    std::ifstream(peak) >> host.peakKilobytes;
    return host;
}

// Through each host: what it reports and writes holds the pages the tree
// holds, and its memory stays with the file's size, however many pages the
// root claims.
TEST(PageCountClaims, HostsReadAndWriteTheCountTheTreeHolds)
{
    RoundTrip::CTempDir dir("page-count-hosts");
    ASSERT_TRUE(dir.IsValid());
    const std::string in = (dir.Path() / "in.pdf").string();
    const std::string out = (dir.Path() / "out.pdf").string();
    // Far above what a run of these hosts takes, far below what a host
    // takes that holds something for every page claimed.
    constexpr long PeakBound = 1500 * 1024;
    for (const TClaim& claim : Claims()) {
        SCOPED_TRACE(claim.name);
        std::ofstream(in, std::ios::binary) << claim.text;
        const std::vector<std::pair<std::string, std::vector<std::string>>> runs{
            {"info", {QUILLON_INFO_PATH, in}},
            {"copy", {QUILLON_COPY_PATH, in, out}},
            {"rewrite", {QUILLON_REWRITE_PATH, in, out}},
            {"rewrite of pages 1 to 2000000000", {QUILLON_REWRITE_PATH, in, out, "--pages", "1-2000000000"}},
            {"remove page 1", {QUILLON_PAGES_PATH, "remove", in, out, "1"}},
        };
        for (const auto& [what, arguments] : runs) {
            SCOPED_TRACE(what);
            std::filesystem::remove(out);
            const THostRun host = RunHost(arguments, dir.Path());
            ASSERT_FALSE(host.run.timedOut);
            EXPECT_EQ(host.run.exitCode, 0) << host.run.out << host.run.err;
            EXPECT_GT(host.peakKilobytes, 0);
            EXPECT_LT(host.peakKilobytes, PeakBound);
            if (what == "info") {
                EXPECT_NE(host.run.out.find("pages: " + std::to_string(claim.pages) + "\n"), std::string::npos)
                    << host.run.out;
                continue;
            }
            const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(out, "");
            EXPECT_EQ(check.pages, claim.pages - (what == "remove page 1" ? 1 : 0));
            RoundTrip::TOpened opened = RoundTrip::Open(out, "");
            ASSERT_TRUE(opened.document) << opened.error;
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
            EXPECT_EQ(PageListTest::TreeProblems(*opened.document), "");
        }
    }
}

} // namespace
