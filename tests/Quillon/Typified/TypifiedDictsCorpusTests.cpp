// The typed walk of quillon-dicts over the corpus: every dictionary read in
// its typed class raises no internal error, and a file walked saves to the
// very bytes the same file saves to unwalked (reads are pure).
#include "CorpusManifest.h"
#include "DictsWalk.h"
#include "RoundTripSupport.h"
#include "Typified.FileTrailerDict.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QuillonTest::TCorpusFile;

constexpr std::size_t SampledFiles = 200;

bool FullWalk()
{
    return QuillonTest::EnvIsOne("QUILLON_DICTS_FULL_CORPUS");
}

// Every file with a known password (or none), damaged ones included; unless
// the full walk is asked for, a deterministic sample spread over the list.
std::vector<TCorpusFile> Candidates()
{
    std::vector<TCorpusFile> chosen;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (file.password != "?")
            chosen.push_back(file);
    }
    return FullWalk() ? chosen : QuillonTest::SpreadSample(chosen, SampledFiles);
}

// A file without an identifier would get a new one on each save: both
// copies are given the same.
void GiveIdentifier(Quillon::IPdfDocument& document)
{
    Quillon::AutoTypified::IFileTrailerDict* trailer = document.GetTrailer();
    if (trailer->HasID())
        return;
    Tsl::CArray<unsigned char> id;
    for (int i = 0; i < 16; ++i)
        id.Add(static_cast<unsigned char>(0x5A + i));
    trailer->AppendID(id);
    trailer->AppendID(id);
}

// The saved bytes, or the error that stopped the save.
std::string SavedBytes(Quillon::IPdfDocument& document, const fs::path& path, std::string& error)
{
    GiveIdentifier(document);
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    error = RoundTrip::Save(document, *params, path);
    return error.empty() ? QuillonTest::ReadWholeFile(path) : std::string();
}

TEST(TypifiedDictsCorpus, EveryDictionaryReadsInItsClassAndReadingChangesNoSavedByte)
{
    const fs::path folder = fs::temp_directory_path() / ("quillon-dicts-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::size_t walked = 0;
    std::int64_t dictionaries = 0;
    std::int64_t typed = 0;
    for (const TCorpusFile& file : Candidates()) {
        SCOPED_TRACE(file.name);
        RoundTrip::TOpened read = RoundTrip::Open(file.path, file.GivenPassword());
        if (!read.document)
            continue; // the reader's own verdict is another test's
        RoundTrip::TOpened unread = RoundTrip::Open(file.path, file.GivenPassword());
        ASSERT_TRUE(unread.document);
        QuillonDicts::TWalkResult result;
        try {
            result = QuillonDicts::CDictsWalk(*read.document).Run();
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            ADD_FAILURE() << "the walk stopped: " << RoundTrip::ErrorText(e);
            continue;
        }
        EXPECT_EQ(result.internalErrors, 0) << result.firstInternalError;
        // No dictionary stays above the subclass its Type, Subtype or S
        // names (the font down-casts take any font, so they cannot say).
        for (const auto& [filed, count] : result.filedAbove)
            ADD_FAILURE() << count << " filed as " << filed;
        ++walked;
        for (const auto& [name, count] : result.classes) {
            dictionaries += count.dictionaries;
            typed += name.empty() ? 0 : count.dictionaries;
        }
        std::string walkedError;
        std::string unreadError;
        const std::string walkedBytes = SavedBytes(*read.document, folder / "walked.pdf", walkedError);
        const std::string unreadBytes = SavedBytes(*unread.document, folder / "unread.pdf", unreadError);
        EXPECT_EQ(walkedError, unreadError);
        EXPECT_TRUE(walkedBytes == unreadBytes) << "the walk changed what a save writes";
        fs::remove(folder / "walked.pdf");
        fs::remove(folder / "unread.pdf");
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    EXPECT_GT(walked, 0u);
    EXPECT_GT(typed, 0);
    std::printf("typed walk: %zu files, %lld dictionaries, %lld typed\n", walked, static_cast<long long>(dictionaries),
                static_cast<long long>(typed));
}

} // namespace
