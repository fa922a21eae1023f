// The built-in encodings of Type 1 programs: 256 glyph names by code, empty where the
// encoding names no glyph.
#pragma once

namespace Quillon {

extern const char* const StandardEncodingNames[256];
extern const char* const ISOLatin1EncodingNames[256];

} // namespace Quillon
