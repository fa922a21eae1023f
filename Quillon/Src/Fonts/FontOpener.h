// Opens the font program that a font descriptor embeds as an outside font, repairing
// damaged OpenType data first when asked to.
#pragma once

#include "Fonts/IFont.h"

#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <utility>

namespace Quillon {
class CDocument;
}

namespace Quillon::AutoTypified {
class IFontDescriptorDict;
}

namespace PdfFonts {

class CFontOpener {
public:
    // The largest decoded font program that is opened; a longer one is no program.
    static constexpr std::int64_t MaxFontProgramBytes = std::int64_t(64) << 20;

    // Reads the program of /FontFile, /FontFile2 or /FontFile3 (the first present) and
    // /FontName. A program that does not decode, or decodes to more than the limit, is no
    // program; the document's host hears of it, as of a program that the recoverer or
    // the font services cannot read (once for each opener). A null descriptor is an
    // internal error.
    explicit CFontOpener(Quillon::AutoTypified::IFontDescriptorDict* descriptor);
    CFontOpener(const CFontOpener&) = delete;
    CFontOpener& operator=(const CFontOpener&) = delete;

    // Repairs the program so that the CIDs of the map (CID -> glyph) keep their glyphs;
    // nothing happens for an empty map.
    void RepairWithGlyphMap(const Tsl::CArray<std::pair<int, int>>& glyphMap);
    // Repairs the program without a map; a failed load may then be retried tolerantly.
    void Repair();
    // The outside font; null when there is no program or the font services cannot open it.
    Tsl::CPtr<Fonts::IFont> Open();

    const Tsl::CUnicodeString& GetFontName() const noexcept { return m_fontName; }
    const Tsl::CArray<unsigned char>& GetData() const noexcept { return m_data; }

private:
    // Runs the recoverer over the data; keeps the data when it reports a check error.
    void RunRecoverer(bool withMap);
    // Reports the damaged program to the document's host, once.
    void WarnDamaged();

    Tsl::CUnicodeString m_fontName;
    Tsl::CArray<unsigned char> m_data;
    Tsl::CArray<std::pair<int, int>> m_glyphMap;
    bool m_repairedWithoutMap = false;
    Quillon::CDocument* m_document = nullptr;
    bool m_warned = false;
};

} // namespace PdfFonts
