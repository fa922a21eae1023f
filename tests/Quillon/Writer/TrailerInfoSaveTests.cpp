// A document information dictionary held direct in the trailer, as some
// files hold it, is kept by every save: full, with object streams or a
// classic table, linearised, and in an incremental update's trailer.
#include "PdfTextBuilder.h"
#include "RoundTripSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(TrailerInfoSave, DirectInformationDictionaryIsKeptByEverySave)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const fs::path folder = fs::temp_directory_path() / ("trailer-info-" + std::to_string(getpid()));
    fs::create_directories(folder);
    struct TInfo {
        const char* info;
        const char* title; // what pdfinfo reads, empty for none
    };
    const TInfo infos[] = {{"<< /Title (T) /Author (A B) >>", "T"}, {"<< >>", ""}};
    const std::vector<std::vector<std::string>> ways = {
        {}, {"--classic-xref"}, {"--no-object-streams"}, {"--linearize"}, {"--incremental-field", "Sig1"},
    };
    // Counts outputs, not inputs: it moves on once for each way of saving. The first input is
    // in-0.pdf with out-0.pdf to out-4.pdf, the second in-5.pdf with out-5.pdf to out-9.pdf.
    int index = 0;
    for (const TInfo& info : infos) {
        QuillonTest::CPdfTextBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
        pdf.Table(std::string("/Size 4 /Root 1 0 R /Info ") + info.info);
        pdf.StartXref();
        const fs::path original = folder / ("in-" + std::to_string(index) + ".pdf");
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the copy tool reads it.
        std::ofstream(original, std::ios::binary) << pdf.Text();
        for (const std::vector<std::string>& way : ways) {
            std::string options;
            for (const std::string& option : way)
                options += " " + option;
            SCOPED_TRACE(std::string(info.info) + options);
            const fs::path output = folder / ("out-" + std::to_string(index++) + ".pdf");
            std::vector<std::string> command{QUILLON_COPY_PATH, original.string(), output.string()};
            command.insert(command.end(), way.begin(), way.end());
            const RoundTrip::TToolRun copy = RoundTrip::RunTool(command, RoundTrip::ToolSeconds);
            ASSERT_EQ(copy.exitCode, 0) << copy.err;
            const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "");
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
            const RoundTrip::TToolRun trailer =
                RoundTrip::RunTool({RoundTrip::Qpdf(), "--show-object=trailer", output.string()}, RoundTrip::ToolSeconds);
            // The opening brackets matter: a dictionary moved to an object of its own would print
            // as a reference such as "/Info 4 0 R" and fail. The empty dictionary has to pass here
            // too.
            EXPECT_NE(trailer.out.find("/Info <<"), std::string::npos) << trailer.out;
            const RoundTrip::TToolRun read = RoundTrip::RunTool({RoundTrip::FindProgram("pdfinfo"), output.string()}, RoundTrip::ToolSeconds);
            EXPECT_EQ(read.exitCode, 0) << read.err;
            if (*info.title) {
                // pdfinfo pads its labels, so the six characters of "Title:" and eleven spaces put
                // the value after column 17. The newline at the end makes "T" match the whole
                // title and not the start of a longer one.
                EXPECT_NE(read.out.find(std::string("Title:") + std::string(11, ' ') + info.title + "\n"),
                          std::string::npos)
                    << read.out;
            }
        }
    }
    // With an error code the removal reports failure without throwing, so leftovers cannot fail
    // the test. A failed assertion above returns earlier and leaves the folder in place.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
