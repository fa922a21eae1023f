// The repair of a damaged OpenType or TrueType program: its table directory rebuilt from
// the tables that are there.
#pragma once

#include "Tsl/Array.h"

#include <utility>

namespace Typeloom {

// Whether the data starts as an OpenType or TrueType program (a table directory).
bool IsOpenTypeProgram(const unsigned char* bytes, std::size_t size);

// The program with a sound table directory: every table kept lies in the data, once,
// in tag order, at a four-byte boundary, with its checksum; a table cut short by the end
// of the data is kept as far as it goes, one outside the data is dropped. A program
// whose directory is sound already is given back as it is. With a glyph map (CID to
// glyph), a glyph count below its highest glyph is raised to the glyphs the program's
// location table holds, so that the map's glyphs stay reachable. A check error
// (ERR_TYPELOOM_INVALID_FONT) when the data is no OpenType program, or when what is left
// lacks the tables without which no glyph can be read: such a program cannot be repaired.
Tsl::CArray<unsigned char> RepairOpenType(const unsigned char* bytes, std::size_t size,
                                          const Tsl::CArray<std::pair<int, int>>* glyphMap);

} // namespace Typeloom
