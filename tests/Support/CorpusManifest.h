// The files of the shared corpus with what qpdf said of each, from the
// manifest of every folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace QuillonTest {

// Whether the environment variable is set to "1" (a test's full-corpus mode).
inline bool EnvIsOne(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && std::string(value) == "1";
}

inline const std::filesystem::path& CorpusDir()
{
    static const std::filesystem::path dir = std::filesystem::path(QUILLON_TESTS_DIR) / "corpus";
    return dir;
}

// The pages a file's tree holds where its root's Count claims fewer than its
// Kids list: qpdf (and poppler and MuPDF) believe the Count, while this
// library counts only what the kids back, and a save writes that count. A
// check of a saved file's pages against qpdf's count of the original takes
// the count the tree holds for these files.
inline long PagesTheTreeHolds(const std::string& name, long qpdfPages)
{
    // The root says /Count 0 over the one page its Kids list.
    if (name == "qpdf/qpdf/qtest/qpdf/many-nulls.pdf")
        return 1;
    // A chain of nodes of Count 1 whose last lists itself: a Kids loop that
    // holds no page (qpdf's walk finds the loop; its count is the root's).
    if (name == "qpdf/qpdf/qtest/qpdf/deep-pages.pdf")
        return 0;
    return qpdfPages;
}

struct TCorpusFile {
    std::filesystem::path path;
    std::string name;     // folder and path as the manifest gives it
    std::string check;    // qpdf's check status: 0 clean, 3 warnings, 2 errors
    std::string pages;    // qpdf's page count, "-" after any warning
    std::string security; // "no" or "R2" .. "R6"
    std::string password; // "-", "<empty>", "?" or the password

    // qpdf's check ran to its end, with or without warnings.
    bool QpdfOpens() const { return check == "0" || check == "3"; }
    // The password to give when asked, empty for none.
    std::string GivenPassword() const
    {
        return password == "-" || password == "<empty>" || password == "?" ? std::string() : password;
    }
};

// Every file of every manifest, by name.
inline std::vector<TCorpusFile> CorpusFiles()
{
    std::vector<TCorpusFile> files;
    if (!std::filesystem::is_directory(CorpusDir())) {
        ADD_FAILURE() << "the corpus is missing: " << CorpusDir();
        return files;
    }
    for (const auto& folder : std::filesystem::directory_iterator(CorpusDir())) {
        std::ifstream manifest(folder.path() / "manifest.tsv");
        std::string line;
        std::getline(manifest, line); // the header
        while (std::getline(manifest, line)) {
            std::istringstream fields(line);
            TCorpusFile file;
            std::string path;
            std::string bytes;
            std::getline(fields, path, '\t');
            std::getline(fields, bytes, '\t');
            std::getline(fields, file.check, '\t');
            std::getline(fields, file.pages, '\t');
            std::getline(fields, file.security, '\t');
            std::getline(fields, file.password, '\t');
            file.path = folder.path() / path;
            file.name = folder.path().filename().string() + "/" + path;
            if (!std::filesystem::is_regular_file(file.path))
                ADD_FAILURE() << "a file of the corpus is missing: " << file.path;
            files.push_back(file);
        }
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return files;
}

// A deterministic sample of `count` of the files spread over the whole list;
// all of them when there are no more.
inline std::vector<TCorpusFile> SpreadSample(std::vector<TCorpusFile> files, std::size_t count)
{
    if (files.size() <= count)
        return files;
    std::vector<TCorpusFile> sample;
    for (std::size_t index = 0; index < count; ++index)
        sample.push_back(files[index * files.size() / count]);
    return sample;
}

// The files qpdf finds clean, with a known password (or none), of 1 to
// maxPages pages and at most maxBytes; unless all are asked for, a
// deterministic sample of `count` of them spread over the whole list.
inline std::vector<TCorpusFile> SmallCleanFiles(std::size_t count, long maxPages, std::uintmax_t maxBytes, bool all)
{
    std::vector<TCorpusFile> chosen;
    for (const TCorpusFile& file : CorpusFiles()) {
        if (file.check != "0" || file.pages == "-" || file.password == "?")
            continue;
        const long pages = std::stol(file.pages);
        std::error_code error;
        if (pages < 1 || pages > maxPages || std::filesystem::file_size(file.path, error) > maxBytes)
            continue;
        chosen.push_back(file);
    }
    return all ? chosen : SpreadSample(chosen, count);
}

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The first `count` files with a known password (or none), of at most
// maxBytes, whose bytes show the text where they stand (not within
// compressed streams); every file with a known password when all are asked for.
inline std::vector<TCorpusFile> FilesShowing(const std::string& text, std::size_t count, std::uintmax_t maxBytes,
                                             bool all)
{
    std::vector<TCorpusFile> chosen;
    for (const TCorpusFile& file : CorpusFiles()) {
        if (file.password == "?")
            continue;
        if (!all) {
            std::error_code error;
            if (chosen.size() >= count || std::filesystem::file_size(file.path, error) > maxBytes)
                continue;
            if (ReadWholeFile(file.path).find(text) == std::string::npos)
                continue;
        }
        chosen.push_back(file);
    }
    return chosen;
}

} // namespace QuillonTest
