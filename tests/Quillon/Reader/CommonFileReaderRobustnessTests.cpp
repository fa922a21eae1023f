// Damaged files through the common reader: every cut of a small file and
// random changes of its bytes end with a read that succeeds or a file error
// reported to the callback, never an internal error, a crash or a hang; and
// hostile values of the cross-reference data stay within the reader's limits.
#include "FileReaderTestSupport.h"
#include "PdfTextBuilder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace Quillon;
using QuillonTest::CPdfTextBuilder;

namespace {

// Only a guard against a hang: a read of these small files takes
// milliseconds.
constexpr double MaxSecondsPerRead = 30.0;

// Reads the text and fails the test on anything but a check error.
void ReadSurvives(const std::string& text)
{
    const auto start = std::chrono::steady_clock::now();
    QuillonTest::CReading reading(text);
    try {
        reading.reader.Read();
        // Lookups after the read stay within the file too.
        reading.reader.FindTrailerBackward("Root", -1);
        reading.reader.GetTrailerId();
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        ADD_FAILURE() << e->GetDescription().ToUtf8();
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), MaxSecondsPerRead);
}

std::vector<std::string> Samples()
{
    CPdfTextBuilder classic("1.4");
    classic.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Stream(3, "/Type /Page", "BT /F1 12 Tf (endobj 9 0 obj) Tj ET");
    classic.Table("/Size 4 /Root 1 0 R /ID [<01> <02>]");
    const std::int64_t first = classic.XrefOffset(0);
    classic.StartXref();
    classic.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    classic.Table("/Size 4 /Root 1 0 R /Prev " + std::to_string(first), {{2}});
    classic.StartXref();

    CPdfTextBuilder streams("1.5");
    streams.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    streams.ObjectStream(4, {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {3, "<< /Type /Page >>"}});
    const std::int64_t stream = streams.Position();
    streams.XrefStream(5, "/Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2, 'c', 4, 0}, {3, 'c', 4, 1}, {4}, {5}});
    streams.Table("/Size 6 /Root 1 0 R /XRefStm " + std::to_string(stream), {{0, 'f', 0, 65535}, {1}, {4}});
    streams.StartXref();
    return {classic.Text(), streams.Text()};
}

TEST(CCommonFileReaderRobustness, EveryCutOfAFileIsReadOrRefused)
{
    for (const std::string& text : Samples()) {
        for (std::size_t length = 0; length <= text.size(); ++length)
            ReadSurvives(text.substr(0, length));
    }
}

TEST(CCommonFileReaderRobustness, RandomChangesAreReadOrRefused)
{
    std::mt19937 random(20261227);
    const std::string bytes = " \n0123456789<>[]/()RobjxreftrailerstartxrefendstreamPrevW";
    for (const std::string& text : Samples()) {
        for (int round = 0; round < 400; ++round) {
            std::string changed = text;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i) {
                const std::size_t at = random() % changed.size();
                if (random() % 2 == 0)
                    changed[at] = bytes[random() % bytes.size()];
                else
                    changed[at] = static_cast<char>(random() % 256);
            }
            ReadSurvives(changed);
        }
    }
}

TEST(CCommonFileReaderRobustness, HostileNumbersOfTheCrossReferenceDataStayWithinTheLimits)
{
    const std::vector<std::string> tails = {
        // Counts and offsets at the ends of their ranges.
        "xref\n0 2147483647\n0000000000 65535 f \ntrailer\n<< /Size 2147483647 /Root 1 0 R >>\nstartxref\n@\n%%EOF\n",
        "xref\n2147483646 3\n0000000009 00000 n \n0000000009 00000 n \n0000000009 00000 n \ntrailer\n"
        "<< /Root 1 0 R >>\nstartxref\n@\n%%EOF\n",
        "xref\n-5 2\n0000000009 00000 n \n9223372036854775807 99999999999 n \ntrailer\n<< /Root 1 0 R /Prev "
        "9223372036854775807 >>\nstartxref\n@\n%%EOF\n",
        "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Root 1 0 R /Prev -9223372036854775807 /XRefStm -3 >>\n"
        "startxref\n@\n%%EOF\n",
        // A cross-reference stream whose rows could never be held.
        "5 0 obj\n<< /Type /XRef /W [8 8 8] /Index [0 4294967295 0 4294967295] /Length 3 >>\nstream\nabc\n"
        "endstream\nendobj\nstartxref\n@\n%%EOF\n",
        "5 0 obj\n<< /Type /XRef /W [0 0 0] /Size 4294967295 /Length 0 >>\nstream\n\nendstream\nendobj\n"
        "startxref\n@\n%%EOF\n",
        "5 0 obj\n<< /Type /XRef /W [1 1 1] /Size 9 /Length 3 /Filter /FlateDecode /DecodeParms << /Predictor 12 "
        "/Columns 2147483647 >> >>\nstream\nabc\nendstream\nendobj\nstartxref\n@\n%%EOF\n",
        "5 0 obj\n<< /Type /XRef /W [1 1 1] /Size 9 /Length 3 /Filter [/AHx /AHx /AHx /AHx /AHx /AHx] >>\n"
        "stream\nabc\nendstream\nendobj\nstartxref\n@\n%%EOF\n",
        // Nesting far beyond the limit in a trailer.
        "xref\n0 1\n0000000000 65535 f \ntrailer\n" + std::string(100000, '[') + "\nstartxref\n@\n%%EOF\n",
    };
    for (const std::string& tail : tails) {
        SCOPED_TRACE(tail.substr(0, 60));
        const std::string head = "%PDF-1.5\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
        std::string text = head + tail;
        text.replace(text.find('@'), 1, std::to_string(head.size()));
        ReadSurvives(text);
    }
}

} // namespace
