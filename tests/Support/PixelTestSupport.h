// Pixels of the binary PPM images that pdftoppm and mutool draw.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>

namespace PixelTest {

struct TPixel {
    int r = -1, g = -1, b = -1;
};

// The pixel of a binary PPM at (x, y); -1s when the image is not one.
inline TPixel PixelAt(const std::string& ppm, int x, int y)
{
    std::size_t at = 0;
    int fields[3] = {0, 0, 0};
    if (ppm.compare(0, 2, "P6") != 0)
        return {};
    at = 2;
    for (int& field : fields) {
        while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at])))
            ++at;
        while (at < ppm.size() && std::isdigit(static_cast<unsigned char>(ppm[at])))
            field = field * 10 + (ppm[at++] - '0');
    }
    ++at; // the one white space after the maximum
    const std::size_t offset = at + 3 * (static_cast<std::size_t>(y) * fields[0] + x);
    if (x >= fields[0] || y >= fields[1] || offset + 2 >= ppm.size())
        return {};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(ppm[i]); };
    return {byte(offset), byte(offset + 1), byte(offset + 2)};
}

} // namespace PixelTest
