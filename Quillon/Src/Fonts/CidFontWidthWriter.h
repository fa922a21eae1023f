// Writes the widths of the CIDs a composite font uses into its CIDFont
// dictionary: the owner adds one (CID, glyph index) pair at a time, the
// writer measures each glyph in the font program and, once, writes the most
// frequent width as /DW and the others as compact /W entries (and /DW2 and
// /W2 for a vertical font). Also the guarded glyph-metrics call that the
// fonts measuring widths in a program share.
#pragma once

#include "Tsl/Array.h"
#include "Tsl/Object.h"

#include <cstdint>
#include <unordered_set>

namespace Fonts {
class IFont;
struct CGlyphMetrics;
}
namespace Quillon::AutoTypified {
class ICIDFontDict;
}

namespace PdfFonts {

class CCidFontWidthWriter {
public:
    // One width entry of a CIDFont: CIDs First to Last have the width; for a
    // vertical entry the width is the vertical advance, positive downwards
    // (the -1000 of a /W2 entry is held as 1000), and Vx, Vy the position
    // vector. All values in thousandths of text space.
    struct CWidthRecord {
        std::int32_t First = 0;
        std::int32_t Last = 0;
        std::int32_t Width = 0;
        std::int32_t Vx = 0;
        std::int32_t Vy = 0;
        // Of a vertical entry the writer makes: the CIDs' horizontal width,
        // half of which is the vx a reader takes where /W2 gives none.
        std::int32_t HorizontalWidth = 0;

        friend bool operator==(const CWidthRecord& a, const CWidthRecord& b) noexcept
        {
            return a.First == b.First && a.Last == b.Last && a.Width == b.Width && a.Vx == b.Vx && a.Vy == b.Vy;
        }
    };

    // A null dictionary or font is an internal error. The font is not
    // counted: the owner keeps it alive while the writer lives.
    CCidFontWidthWriter(Quillon::AutoTypified::ICIDFontDict* dictionary, Fonts::IFont* font, bool vertical);
    ~CCidFontWidthWriter();
    CCidFontWidthWriter(const CCidFontWidthWriter&) = delete;
    CCidFontWidthWriter& operator=(const CCidFontWidthWriter&) = delete;

    // Measures the glyph for the CID. A CID added before is ignored (its first
    // glyph counts), also when its glyph could not be measured; a glyph the
    // program gives no metrics for leaves its CID to the default width. A
    // negative glyph index is an internal error.
    void AddWidth(std::int32_t cid, std::int32_t glyph);
    // Writes /DW and /W (and /DW2 and /W2 when vertical). Nothing is changed
    // in the dictionary before every value to write is known.
    void Write();

    // Whether the CID was handed to AddWidth.
    bool HasCID(std::int32_t cid) const { return m_cidsAdded.count(cid) != 0; }
    const Tsl::CArray<CWidthRecord>& GetHorizontalRecords() const noexcept { return m_horizontalRecords; }
    const Tsl::CArray<CWidthRecord>& GetVerticalRecords() const noexcept { return m_verticalRecords; }

    // The most frequent (width, vy) of the records, a tie going to the smaller
    // width and then the smaller vy; (0, 0) for no records.
    static void FindMostFrequentWidth(const Tsl::CArray<CWidthRecord>& records, std::int32_t& width,
                                      std::int32_t& vy);
    // The records (sorted by first CID) without those of the default (width,
    // vy), consecutive CIDs of one (width, vy) joined into one record.
    static Tsl::CArray<CWidthRecord> CompressRanges(const Tsl::CArray<CWidthRecord>& records, std::int32_t width,
                                                    std::int32_t vy);
    // A value in font units in thousandths of the em: single precision,
    // rounded half away from zero; units per em 0 or less read as 1000.
    static std::int32_t Scale(std::int32_t value, std::int32_t unitsPerEm);

private:
    Tsl::CPtr<Quillon::AutoTypified::ICIDFontDict> m_dictionary;
    Fonts::IFont* m_font;
    bool m_isVertical;
    Tsl::CArray<CWidthRecord> m_horizontalRecords;
    Tsl::CArray<CWidthRecord> m_verticalRecords;
    std::unordered_set<std::int32_t> m_cidsAdded;
};

} // namespace PdfFonts
