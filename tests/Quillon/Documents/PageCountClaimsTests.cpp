// A page count that a file claims and its tree does not hold: believed only
// where the kids agree with it, read through the library and through each
// host, whose work and memory stay with what the file holds; a save writes
// the count the tree holds.
#include "Documents/PdfDocumentImpl.h"
#include "PageListTestSupport.h"
#include "ProcessTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

struct TClaim {
    std::string name;
    std::string text;
    // The pages the tree holds.
    std::int32_t pages = 0;
    // Whether every kid is a page or a node: a kid that is neither becomes
    // a blank page only when its page is read.
    bool kidsRead = true;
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
        {"a repaired file whose only kid cannot be read", RepairedWithAKidBeyondReading(), 1, false},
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
        if (claim.kidsRead) {
            EXPECT_EQ(judged.check.exitCode, 0) << judged.check.out << judged.check.err;
            EXPECT_EQ(judged.treeProblems, "");
        } else {
            // The kid (counted as none by this reading) stands for its page.
            EXPECT_EQ(judged.treeProblems, "root/0: no dictionary\nroot: Count 1, pages 0\n");
        }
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
            // A host that reads no page (copy) writes a kid that is neither
            // as it found it, under the count it stands for.
            if (claim.kidsRead || what != "copy") {
                EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
                EXPECT_EQ(PageListTest::TreeProblems(*opened.document), "");
            }
        }
    }
}

} // namespace
