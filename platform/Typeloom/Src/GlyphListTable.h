// The glyph-name tables generated at build time from the Adobe glyph list.
#pragma once

#include <cstddef>

namespace Typeloom {

struct CGlyphListEntry {
    const char* name;
    unsigned value;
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
