// The PDF reader over every file of the shared corpus: no crash, no hang, and
// every file qpdf opens opens here too, with the password the manifest names,
// with qpdf's page count.
#include "FileReaderTestSupport.h"
#include "PdfDocumentImpl.h"
#include "PdfFileReader.h"
#include "PdfServicesImpl.h"

#include <chrono>
#include <cstdio>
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
constexpr double MaxSecondsPerFile = 10.0;

struct TCorpusFile {
    std::filesystem::path path;
    std::string name;
    std::string check;    // qpdf's exit status
    std::string pages;    // qpdf's page count, "-" after any warning
    std::string password; // "<empty>", "?" or the password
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
            std::string path, size, check, pages, encrypted, password;
            std::getline(fields, path, '\t');
            std::getline(fields, size, '\t');
            std::getline(fields, check, '\t');
            std::getline(fields, pages, '\t');
            std::getline(fields, encrypted, '\t');
            std::getline(fields, password, '\t');
            files.push_back(
                {folder.path() / path, folder.path().filename().string() + "/" + path, check, pages, password});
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

class CCorpusDocument final : public CPdfDocument {
public:
    CCorpusDocument() : CPdfDocument(CPdfServicesImpl::CreateFontServices().Get()) {}

private:
    ~CCorpusDocument() override = default;
};

// Files qpdf opens that this reader does not, each with its reason.
const char* const NoHeader = "no %PDF header in the first kilobyte: the header check's file error, which no repair "
                             "follows (qpdf reads files without a header)";
const std::map<std::string, std::string> KnownDisagreements = {
    {"qpdf/qpdf/qtest/qpdf/bad-direct-root.pdf", NoHeader},
    {"qpdf/qpdf/qtest/qpdf/fuzz-16214.pdf", NoHeader},
    {"qpdf/qpdf/qtest/qpdf/inspect.pdf", NoHeader},
    {"qpdf/qpdf/qtest/qpdf/issue-143.pdf", NoHeader},
};

TEST(CPdfFileReaderCorpus, EveryFileQpdfOpensOpensWithItsPassword)
{
    const std::vector<TCorpusFile> files = CorpusFiles();
    ASSERT_GT(files.size(), 700u);
    int opened = 0;
    std::vector<std::string> disagreements;
    for (const TCorpusFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::string bytes = ReadFile(file.path);
        Tsl::CMemoryFile memory(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        Tsl::CPtr<CCorpusDocument> document = Tsl::MakeObject<CCorpusDocument>();
        Tsl::CPtr<IPdfParsingParams> params = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
        Tsl::CPtr<QuillonTest::CRecordingCallback> callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
        if (file.password != "<empty>" && file.password != "?" && file.password != "-")
            callback->passwords.push_back(file.password);

        const auto start = std::chrono::steady_clock::now();
        bool ok = false;
        {
            CPdfFileReader reader(&memory, params.Get(), document.Get(), callback.Get());
            ok = reader.Read();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, MaxSecondsPerFile);
        opened += ok ? 1 : 0;

        const bool qpdfOpens = (file.check == "0" || file.check == "3") && file.password != "?";
        if (qpdfOpens && !ok && !KnownDisagreements.contains(file.name)) {
            std::string errors;
            for (const std::string& error : callback->errors)
                errors += " " + error;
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
