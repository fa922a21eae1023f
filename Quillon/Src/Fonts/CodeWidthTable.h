// The widths of the 256 one-byte codes of a simple font and the glyph records made from
// them. A font whose widths come from a font program has each code measured when its width
// is first asked for, and keeps it: a page shows a few dozen of the codes, and measuring one
// loads its glyph.
#pragma once

#include "Fonts/FontCode.h"

#include "Tsl/Array.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>

namespace PdfFonts {

class IFontUnicodeTranslator;

// Used by the one thread that reads the font's document at the time, as the font is.
class CCodeWidthTable {
public:
    // The width of a code; -1 for a code without one.
    using TMeasure = std::function<double(std::uint8_t code)>;

    // Every code without a width.
    CCodeWidthTable();
    CCodeWidthTable(const CCodeWidthTable&) = delete;
    CCodeWidthTable& operator=(const CCodeWidthTable&) = delete;
    ~CCodeWidthTable();

    // The width of a code, as the dictionary gives it.
    void Set(std::uint8_t code, double width);
    // Every code whose width has not been asked for yet is measured when it first is.
    void MeasureOnFirstNeed(TMeasure measure);
    double Get(std::uint8_t code);
    // One record per code that has a width above 0 and a Unicode text, in code order; made,
    // measuring the codes not measured yet, when first asked for.
    const Tsl::CArray<CGlyphRecord>& GetRecords(IFontUnicodeTranslator& translator);

private:
    std::array<double, 256> m_widths;
    std::bitset<256> m_known; // the codes whose width is in m_widths
    TMeasure m_measure;
    bool m_recordsMade = false;
    Tsl::CArray<CGlyphRecord> m_records;
};

} // namespace PdfFonts
