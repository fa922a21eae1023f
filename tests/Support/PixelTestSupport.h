// Pages drawn by pdftoppm and mutool in a test: the two programs and the
// pixels of the binary PPM images they write.
#pragma once

#include "RoundTripSupport.h"

#include <cctype>
#include <cstddef>
#include <string>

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

} // namespace PixelTest
