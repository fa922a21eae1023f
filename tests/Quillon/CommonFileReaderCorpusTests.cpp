// The common reader over every file of the shared corpus: no crash, no hang,
// and every file qpdf opens gives a table in which the trailer's catalog has
// a location. The derived part of the reader is the recording one: the
// encryption dictionary is named but not read.
#include "FileReaderTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Quillon;

namespace {

const std::filesystem::path CorpusDir = std::filesystem::path(QUILLON_SHARED_DIR) / "corpus";
// Far above what a file of the corpus takes under the sanitizers.
constexpr double MaxSecondsPerFile = 10.0;

struct TCorpusFile {
    std::filesystem::path path;
    std::string name; // folder and path as the manifest gives it
    bool qpdfOpens;
};

std::vector<TCorpusFile> CorpusFiles()
{
    std::vector<TCorpusFile> files;
    for (const auto& folder : std::filesystem::directory_iterator(CorpusDir)) {
        std::ifstream manifest(folder.path() / "manifest.tsv");
        std::string line;
        std::getline(manifest, line); // the header
        while (std::getline(manifest, line)) {
            std::istringstream fields(line);
            std::string path, size, check;
            std::getline(fields, path, '\t');
            std::getline(fields, size, '\t');
            std::getline(fields, check, '\t');
            // qpdf opened the file when its check ran to the end, with or
            // without warnings; its page count is "-" after any warning.
            files.push_back(
                {folder.path() / path, folder.path().filename().string() + "/" + path, check == "0" || check == "3"});
        }
    }
    return files;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Files qpdf opens that this reader does not, each with the reason.
const char* const NoHeader = "no %PDF header in the first kilobyte: the header check's file error, which no repair "
                             "follows (qpdf reads files without a header)";
const std::map<std::string, std::string> KnownDisagreements = {
    {"qpdf/qpdf/qtest/qpdf/bad-direct-root.pdf", NoHeader},
    {"qpdf/qpdf/qtest/qpdf/fuzz-16214.pdf", NoHeader},
    {"qpdf/qpdf/qtest/qpdf/inspect.pdf", NoHeader},
    {"qpdf/qpdf/qtest/qpdf/issue-143.pdf", NoHeader},
};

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
    const std::vector<TCorpusFile> files = CorpusFiles();
    ASSERT_GT(files.size(), 700u);
    int read = 0;
    int repaired = 0;
    std::vector<std::string> disagreements;
    for (const TCorpusFile& file : files) {
        SCOPED_TRACE(file.name);
        const auto start = std::chrono::steady_clock::now();
        QuillonTest::CReading reading(ReadFile(file.path));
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
        if (file.qpdfOpens && !(ok && catalog) && !KnownDisagreements.contains(file.name)) {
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
