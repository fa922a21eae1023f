// The common reader over every file of the shared corpus: no crash, no hang,
// and every file qpdf opens gives a table in which the trailer's catalog has
// a location. The derived part of the reader is the recording one: the
// encryption dictionary is named but not read.
#include "CorpusManifest.h"
#include "FileReaderTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Quillon;

namespace {

// Far above what a file of the corpus takes under the sanitizers.
constexpr double MaxSecondsPerFile = 10.0;

// Whether the catalog the trailer names has a location record.
bool HasCatalogItem(QuillonTest::CRecordingReader& reader, CDocument* document)
{
    const Tsl::CPtr<CPdfValue> root = reader.FindTrailerBackward("Root", -1);
    if (root.IsNull() || root->GetType() != PdfValueObjRef)
        return false;
    const std::int32_t number = root->AsObjRef()->GetObjectNumber(document);
    for (const CXrefItem& item : reader.GetItems()) {
        if (item.number == number)
            return true;
    }
    return false;
}

TEST(CCommonFileReaderCorpus, EveryFileQpdfOpensGivesATableWithItsCatalog)
{
    const std::vector<QuillonTest::TCorpusFile> files = QuillonTest::CorpusFiles();
    ASSERT_GT(files.size(), 700u);
    int read = 0;
    int repaired = 0;
    std::vector<std::string> disagreements;
    for (const QuillonTest::TCorpusFile& file : files) {
        SCOPED_TRACE(file.name);
        const auto start = std::chrono::steady_clock::now();
        QuillonTest::CReading reading(QuillonTest::ReadWholeFile(file.path));
        const bool ok = reading.reader.Read();
        bool catalog = false;
        if (ok) {
            ++read;
            repaired += reading.reader.resets > 1 ? 1 : 0;
            try {
                catalog = HasCatalogItem(reading.reader, reading.document.Get());
            } catch (Tsl::CCheckException* e) {
                Tsl::CExceptionHolder holder(e);
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, MaxSecondsPerFile);
        if (file.QpdfOpens() && !(ok && catalog) && !QuillonTest::ReaderKnownDisagreements().contains(file.name)) {
            std::string errors;
            for (const std::string& error : reading.callback->errors)
                errors += " " + error;
            disagreements.push_back(file.name + (ok ? " (no catalog item)" : errors));
        }
    }
    std::string list;
    for (const std::string& disagreement : disagreements)
        list += "\n  " + disagreement;
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " files qpdf opens:" << list;
    std::printf("corpus: %zu files, %d read (%d by repair)\n", files.size(), read, repaired);
}

} // namespace
