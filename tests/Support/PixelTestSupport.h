// Pages drawn by pdftoppm and mutool in a test: the two programs and the
// pixels of the binary PPM images they write.
#pragma once

#include "RoundTripSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace PixelTest {

inline const std::string& PdfToPpm()
{
    static const std::string path = RoundTrip::FindProgram("pdftoppm");
    return RoundTrip::RequiredProgram(path, "pdftoppm");
}

inline const std::string& Mutool()
{
    static const std::string path = RoundTrip::FindProgram("mutool");
    return RoundTrip::RequiredProgram(path, "mutool");
}

inline const std::string& PdfImages()
{
    static const std::string path = RoundTrip::FindProgram("pdfimages");
    return RoundTrip::RequiredProgram(path, "pdfimages");
}

// The header of a binary PPM: its size and where its samples start; zeros
// when the text is no binary PPM.
struct TPpmHeader {
    int width = 0, height = 0;
    std::size_t samplesAt = 0;
};

inline TPpmHeader ReadPpmHeader(const std::string& ppm)
{
    if (ppm.compare(0, 2, "P6") != 0)
        return {};
    std::size_t at = 2;
    int fields[3] = {0, 0, 0};
    for (int& field : fields) {
        while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at])))
            ++at;
        while (at < ppm.size() && std::isdigit(static_cast<unsigned char>(ppm[at])))
            field = field * 10 + (ppm[at++] - '0');
    }
    ++at; // the one white space after the maximum
    return {fields[0], fields[1], at};
}

struct TPixel {
    int r = -1, g = -1, b = -1;
};

// The pixel of a binary PPM at (x, y); -1s when the image is not one.
inline TPixel PixelAt(const std::string& ppm, int x, int y)
{
    if (ppm.compare(0, 2, "P6") != 0)
        return {};
    const TPpmHeader header = ReadPpmHeader(ppm);
    const std::size_t offset = header.samplesAt + 3 * (static_cast<std::size_t>(y) * header.width + x);
    if (x >= header.width || y >= header.height || offset + 2 >= ppm.size())
        return {};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(ppm[i]); };
    return {byte(offset), byte(offset + 1), byte(offset + 2)};
}

// A test that draws pages with pdftoppm into a folder of its own, removed at
// the end unless QUILLON_KEEP_RENDERS is set.
class CDrawingTest : public ::testing::Test {
protected:
    explicit CDrawingTest(const std::string& prefix)
        : folder(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid())))
    {
    }
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override
    {
        if (std::getenv("QUILLON_KEEP_RENDERS"))
            return;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The file's first page drawn at 72 dpi, as a binary PPM.
    std::string Draw(const std::filesystem::path& file, const std::string& stem)
    {
        const RoundTrip::TToolRun run = RoundTrip::RunTool(
            {PdfToPpm(), "-q", "-r", "72", "-singlefile", file.string(), (folder / stem).string()}, 60.0);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return QuillonTest::ReadWholeFile(folder / (stem + ".ppm"));
    }

    const std::filesystem::path folder;
};

} // namespace PixelTest
