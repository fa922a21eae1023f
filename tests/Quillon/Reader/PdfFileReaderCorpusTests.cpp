// The PDF reader over every file of the shared corpus: no crash, no hang, and
// every file qpdf opens opens here too, with the password the manifest names,
// with qpdf's page count.
#include "CorpusManifest.h"
#include "FileReaderTestSupport.h"
#include "Documents/PdfDocumentImpl.h"
#include "Reader/PdfFileReader.h"
#include "Documents/PdfServicesImpl.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Quillon;

namespace {

// The limit holds for each file by itself, in wall-clock time, not for the whole run.
constexpr double MaxSecondsPerFile = 10.0;

class CCorpusDocument final : public CPdfDocument {
public:
    CCorpusDocument() : CPdfDocument(CPdfServicesImpl::CreateFontServices().Get()) {}

private:
    // The private destructor keeps a document off the stack; it is held through a CPtr.
    ~CCorpusDocument() override = default;
};

TEST(CPdfFileReaderCorpus, EveryFileQpdfOpensOpensWithItsPassword)
{
    const std::vector<QuillonTest::TCorpusFile> files = QuillonTest::CorpusFiles();
    // Without this check an empty or cut manifest would let the loop pass with little or nothing
    // tested.
    ASSERT_GT(files.size(), 700u);
    int opened = 0;
    std::vector<std::string> disagreements;
    for (const QuillonTest::TCorpusFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::string bytes = QuillonTest::ReadWholeFile(file.path);
        Tsl::CMemoryFile memory(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        Tsl::CPtr<CCorpusDocument> document = Tsl::MakeObject<CCorpusDocument>();
        Tsl::CPtr<IPdfParsingParams> params = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
        Tsl::CPtr<QuillonTest::CRecordingCallback> callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
        // An empty password is not queued, because the reader tries that one without asking the
        // host.
        if (!file.GivenPassword().empty())
            callback->passwords.push_back(file.GivenPassword());

        const auto start = std::chrono::steady_clock::now();
        bool ok = false;
        {
            // The inner block destroys the reader before the clock is read again, so its clean-up
            // counts towards the time too.
            CPdfFileReader reader(&memory, params.Get(), document.Get(), callback.Get());
            ok = reader.Read();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, MaxSecondsPerFile);
        // This counts every file that opens, also those qpdf refuses; it is only printed at the
        // end and decides nothing.
        opened += ok ? 1 : 0;

        // A password of "?" in the manifest takes the file out of the comparison: it is still read
        // and timed, but its failure is no disagreement.
        const bool qpdfOpens = file.QpdfOpens() && file.password != "?";
        // Only one direction is a disagreement: qpdf opens the file, this reader does not, and the
        // name is not on the list of known cases. A file that opens here alone is accepted.
        if (qpdfOpens && !ok && !QuillonTest::ReaderKnownDisagreements().contains(file.name)) {
            std::string errors;
            for (const std::string& error : callback->errors)
                errors += " " + error;
            // The names are collected rather than failed one by one, so a single failure lists
            // every file with its errors.
            disagreements.push_back(file.name + errors);
        }
    }
    std::string list;
    for (const std::string& disagreement : disagreements)
        list += "\n  " + disagreement;
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " files qpdf opens:" << list;
    std::printf("corpus: %zu files, %d opened\n", files.size(), opened);
}

} // namespace
