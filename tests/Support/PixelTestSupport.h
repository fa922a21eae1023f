// Pages drawn by pdftoppm and mutool in a test: the two programs and the
// pixels of the binary PPM images they write.
#pragma once

#include "RoundTripSupport.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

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

// The pixels of two same-sized binary PPM images that differ: a pixel of one
// differs when no pixel of the other within one pixel of its place has every
// channel within `fuzz` of its own, so that edges anti-aliased a fraction of
// a pixel apart count as the same. -1 when the images differ in size or are
// no PPM.
inline std::int64_t DifferingPixels(const std::string& first, const std::string& second, int fuzz = 40)
{
    const TPpmHeader a = ReadPpmHeader(first);
    const TPpmHeader b = ReadPpmHeader(second);
    const std::size_t samples = 3 * static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
    if (a.width <= 0 || a.width != b.width || a.height != b.height || first.size() < a.samplesAt + samples ||
        second.size() < b.samplesAt + samples)
        return -1;
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(first.data()) + a.samplesAt;
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(second.data()) + b.samplesAt;
    const auto at = [&](int x, int y) { return 3 * (static_cast<std::size_t>(y) * a.width + x); };
    const auto near = [&](const unsigned char* one, const unsigned char* other, int x, int y) {
        const unsigned char* p = one + at(x, y);
        for (int ny = std::max(0, y - 1); ny <= std::min(a.height - 1, y + 1); ++ny)
            for (int nx = std::max(0, x - 1); nx <= std::min(a.width - 1, x + 1); ++nx) {
                const unsigned char* q = other + at(nx, ny);
                if (std::abs(p[0] - q[0]) <= fuzz && std::abs(p[1] - q[1]) <= fuzz && std::abs(p[2] - q[2]) <= fuzz)
                    return true;
            }
        return false;
    };
    std::int64_t differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t i = at(x, y);
            if (pa[i] == pb[i] && pa[i + 1] == pb[i + 1] && pa[i + 2] == pb[i + 2])
                continue;
            if (!near(pa, pb, x, y) || !near(pb, pa, x, y))
                ++differing;
        }
    return differing;
}

// A page of the file drawn by pdftoppm at 72 dpi into the stem's .ppm, as a
// binary PPM.
inline std::string DrawPage(const std::filesystem::path& file, const std::filesystem::path& stem, int page)
{
    const std::string number = std::to_string(page);
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {PdfToPpm(), "-q", "-r", "72", "-f", number, "-l", number, "-singlefile", file.string(), stem.string()}, 60.0);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return QuillonTest::ReadWholeFile(stem.string() + ".ppm");
}

// The same page drawn by mutool at 72 dpi, into the stem's -mutool.ppm.
inline std::string DrawPageWithMutool(const std::filesystem::path& file, const std::filesystem::path& stem, int page)
{
    const std::string out = stem.string() + "-mutool.ppm";
    const RoundTrip::TToolRun run =
        RoundTrip::RunTool({Mutool(), "draw", "-q", "-r", "72", "-o", out, file.string(), std::to_string(page)}, 60.0);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return QuillonTest::ReadWholeFile(out);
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

    // A page of the file (the first unless told) drawn at 72 dpi, as a
    // binary PPM.
    std::string Draw(const std::filesystem::path& file, const std::string& stem, int page = 1)
    {
        return DrawPage(file, folder / stem, page);
    }

    // A page of the file (the first unless told) drawn by mutool at 72 dpi,
    // as a binary PPM.
    std::string DrawWithMutool(const std::filesystem::path& file, const std::string& stem, int page = 1)
    {
        return DrawPageWithMutool(file, folder / stem, page);
    }

    const std::filesystem::path folder;
};

// A drawing test of files whose pages each stand for a label: how each
// label's page draws in both renderers, and the check that every page of a
// file draws as its label's page.
class CLabelledDrawingTest : public CDrawingTest {
protected:
    using CDrawingTest::CDrawingTest;

    // The label's page is the page of the file.
    void DrawLabel(const std::string& label, const std::filesystem::path& file, int page)
    {
        poppler[label] = Draw(file, "expected", page);
        mupdf[label] = DrawWithMutool(file, "expected", page);
    }

    void ExpectDrawn(const std::filesystem::path& file, const std::vector<std::string>& labels)
    {
        for (std::size_t index = 0; index < labels.size(); ++index) {
            SCOPED_TRACE("page " + std::to_string(index + 1));
            const int page = static_cast<int>(index) + 1;
            EXPECT_EQ(DifferingPixels(Draw(file, "out", page), poppler[labels[index]]), 0);
            EXPECT_EQ(DifferingPixels(DrawWithMutool(file, "out", page), mupdf[labels[index]]), 0);
        }
    }

    std::map<std::string, std::string> poppler;
    std::map<std::string, std::string> mupdf;
};

} // namespace PixelTest
