// The glyph-name tables generated at build time from the Adobe glyph list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Typeloom {

// The names of every table, one after the other, without separators.
extern const char GlyphListText[];

// A name (its place and length in GlyphListText) and its value. The tables hold no
// pointers, so that the loader has nothing to relocate in them.
struct CGlyphListEntry {
    std::uint32_t at;
    std::uint16_t length;
    std::uint32_t value;

    std::string_view Name() const noexcept { return std::string_view(GlyphListText + at, length); }
};

// Every known name with its value, sorted by name (byte order).
extern const CGlyphListEntry GlyphNameTable[];
extern const std::size_t GlyphNameTableSize;
// The names of the ZapfDingbats font (a1 to a191) with their dingbats, sorted by name.
extern const CGlyphListEntry DingbatNameTable[];
extern const std::size_t DingbatNameTableSize;
// The preferred name of every value, sorted by value.
extern const CGlyphListEntry GlyphValueTable[];
extern const std::size_t GlyphValueTableSize;

} // namespace Typeloom
