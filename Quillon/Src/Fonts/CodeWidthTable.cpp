/*
 * Holds a width per one-byte code, measured once when Get or GetRecords first needs it; the glyph
 * records are built once and do not follow later changes.
 */
#include "Fonts/CodeWidthTable.h"

#include "Fonts/PdfUnicodeTranslator.h"

#include <utility>

namespace PdfFonts {

CCodeWidthTable::CCodeWidthTable()
{
    m_widths.fill(-1.0);
    m_known.set();
}

CCodeWidthTable::~CCodeWidthTable() = default;

void CCodeWidthTable::Set(std::uint8_t code, double width)
{
    m_widths[code] = width;
    m_known.set(code);
}

void CCodeWidthTable::MeasureOnFirstNeed(TMeasure measure)
{
    m_measure = std::move(measure);
    // Widths given by Set before this call are measured anew; those set after it stay.
    m_known.reset();
}

double CCodeWidthTable::Get(std::uint8_t code)
{
    if (!m_known.test(code)) {
        m_widths[code] = m_measure ? m_measure(code) : -1.0;
        m_known.set(code);
    }
    return m_widths[code];
}

const Tsl::CArray<CGlyphRecord>& CCodeWidthTable::GetRecords(IFontUnicodeTranslator& translator)
{
    if (m_recordsMade)
        return m_records;
    m_recordsMade = true;
    // An int counter, since a std::uint8_t would wrap before reaching 256.
    for (int value = 0; value < 256; ++value) {
        const auto code = static_cast<std::uint8_t>(value);
        const double width = Get(code);
        if (!(width > 0.0))
            continue;
        AddWidthRecord(m_records, translator, CFontCode(code, false), width);
    }
    return m_records;
}

} // namespace PdfFonts
