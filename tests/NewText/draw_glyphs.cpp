// Draws the glyphs of a listing with FreeType straight from a font program:
// what a page of new text shows, without a PDF reader in between.
//
//     draw_glyphs FONT LISTING WIDTH HEIGHT PAGE_HEIGHT DPI OUT.pgm [vertical]
//
// LISTING has one glyph a line, "X Y SIZE GLYPH NAME" (quillon-text's
// --glyphs): the origin on the page in points with y upwards, the font size
// in points and the glyph index in FONT. With "vertical" the origin is the
// glyph's vertical origin, which FreeType's vertical metrics place from its
// horizontal one. The image is WIDTH x HEIGHT pixels of a page PAGE_HEIGHT
// points high drawn at DPI, black glyphs on white, written as a binary PGM.
// Exit status 0, or 1 with a message.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Fail(const std::string& message)
{
    std::fprintf(stderr, "draw_glyphs: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 8 && !(argc == 9 && std::string(argv[8]) == "vertical"))
        return Fail("usage: draw_glyphs FONT LISTING WIDTH HEIGHT PAGE_HEIGHT DPI OUT.pgm [vertical]");
    const bool vertical = argc == 9;
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    const double pageHeight = std::atof(argv[5]);
    const double dpi = std::atof(argv[6]);
    if (width <= 0 || height <= 0 || width > 20000 || height > 20000 || dpi <= 0)
        return Fail("bad image size");
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0)
        return Fail(std::string("cannot open ") + argv[1]);
    std::vector<unsigned char> coverage(static_cast<std::size_t>(width) * height, 0);
    std::ifstream listing(argv[2]);
    if (!listing)
        return Fail(std::string("cannot read ") + argv[2]);
    const double scale = dpi / 72.0;
    for (std::string line; std::getline(listing, line);) {
        std::istringstream fields(line);
        double x = 0, y = 0, size = 0;
        long glyph = -1;
        if (!(fields >> x >> y >> size >> glyph) || glyph < 0)
            continue;
        if (vertical) {
            // The horizontal origin lies below and left of the vertical one by the
            // bearings' difference, in font units.
            if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE) != 0)
                return Fail("glyph " + std::to_string(glyph) + " does not load");
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            const double unit = size / face->units_per_EM;
            x -= static_cast<double>(m.horiBearingX - m.vertBearingX) * unit;
            y -= static_cast<double>(m.horiBearingY + m.vertBearingY) * unit;
        }
        const double px = x * scale;
        const double py = (pageHeight - y) * scale;
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), static_cast<FT_UInt>(dpi),
                         static_cast<FT_UInt>(dpi));
        // The fraction of a pixel goes to the outline, the whole pixels to the bitmap's place.
        FT_Vector delta{static_cast<FT_Pos>(std::lround((px - std::floor(px)) * 64)),
                        static_cast<FT_Pos>(std::lround((std::floor(py) - py) * 64))};
        FT_Set_Transform(face, nullptr, &delta);
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0)
            return Fail("glyph " + std::to_string(glyph) + " does not load");
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int left = static_cast<int>(std::floor(px)) + slot->bitmap_left;
        const int top = static_cast<int>(std::floor(py)) - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int tx = left + static_cast<int>(column);
                const int ty = top + static_cast<int>(row);
                if (tx < 0 || ty < 0 || tx >= width || ty >= height)
                    continue;
                unsigned char& target = coverage[static_cast<std::size_t>(ty) * width + tx];
                target = std::max(target, bitmap.buffer[row * bitmap.pitch + column]);
            }
        }
    }
    std::FILE* out = std::fopen(argv[7], "wb");
    if (!out)
        return Fail(std::string("cannot write ") + argv[7]);
    std::fprintf(out, "P5\n%d %d\n255\n", width, height);
    for (unsigned char& value : coverage)
        value = static_cast<unsigned char>(255 - value);
    const bool written = std::fwrite(coverage.data(), 1, coverage.size(), out) == coverage.size();
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return std::fclose(out) == 0 && written ? 0 : Fail("write failed");
}
