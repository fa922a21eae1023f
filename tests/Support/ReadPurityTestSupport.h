// Reads that must change nothing: a file of the test's own is opened twice,
// the reads run on one copy, and both copies saved with the same identifier
// must give the same bytes.
#pragma once

#include "CorpusManifest.h"
#include "RoundTripSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace PurityTest {

// The bytes a save of the document writes, under a fixed identifier.
inline std::string SaveWithIdentifier(Quillon::IPdfDocument& document, const std::filesystem::path& path)
{
    Tsl::CArray<unsigned char> id;
    for (int i = 0; i < 16; ++i)
        id.Add(static_cast<unsigned char>(i));
    document.GetTrailer()->AppendID(id);
    document.GetTrailer()->AppendID(id);
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    const std::string error = RoundTrip::Save(document, *params, path);
    EXPECT_EQ(error, "");
    return QuillonTest::ReadWholeFile(path);
}

// The file is written into a folder of this process named after `stem`,
// which is removed afterwards.
inline void ExpectReadsPure(const std::string& fileText, const std::string& stem,
                            const std::function<void(Quillon::IPdfDocument&)>& read)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / (stem + "-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "fixture.pdf", std::ios::binary) << fileText;
    {
        RoundTrip::TOpened walked = RoundTrip::Open(folder / "fixture.pdf", "");
        RoundTrip::TOpened unread = RoundTrip::Open(folder / "fixture.pdf", "");
        EXPECT_TRUE(walked.document && unread.document) << walked.error;
        if (walked.document && unread.document) {
            read(*walked.document);
            const std::string after = SaveWithIdentifier(*walked.document, folder / "walked.pdf");
            const std::string before = SaveWithIdentifier(*unread.document, folder / "unread.pdf");
            EXPECT_FALSE(before.empty());
            EXPECT_TRUE(after == before) << "a read changed what a save writes:\n" << after << "\n---\n" << before;
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace PurityTest
