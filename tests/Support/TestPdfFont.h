// A font of chosen metrics for the tests and benchmarks of text runs and
// the text renderer.
#pragma once

#include "Fonts/IFont.h"
#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontHandle.h"
#include "Fonts/PdfFontMetrics.h"

#include <map>
#include <string>

namespace QuillonTest {

using PdfFonts::CFontCode;

// Answers a text run's questions about a font from values held in memory, with no font program
// behind them. SplitToCodes turns the bytes of a string into codes through One or Two, and
// GetCodeWidth and CodeToUnicode then look those codes up in two maps. A test fills the maps with
// SetWidth and SetText and adjusts the rest through Metrics; a code left unset gets a default
// answer.
inline CFontCode One(std::uint16_t value) { return CFontCode(value, false); }
inline CFontCode Two(std::uint16_t value) { return CFontCode(value, true); }

// A font of chosen metrics: ascent 800, descent -200, box [-100 -250 1100
// 900], every code 500 wide unless set, the text of a code its value as one
// UTF-16 unit (none for codes set empty). One byte per code, or two bytes per
// code when made two-byte.
class CTestFont final : public PdfFonts::IPdfFont, public PdfFonts::CPdfFontArchiveHandle {
public:
    explicit CTestFont(bool vertical = false, bool twoByte = false) : m_twoByte(twoByte)
    {
        m_metrics = Tsl::CPtr<PdfFonts::CPdfFontMetrics>(new PdfFonts::CPdfFontMetrics());
        m_metrics->Ascent = 800;
        m_metrics->Descent = -200;
        // The members run left, top, right, bottom, so 900 comes second and -250 last.
        m_metrics->FontBBox = {-100, 900, 1100, -250};
        m_metrics->Vertical = vertical ? 1 : 0;
    }

    void SetWidth(std::uint16_t code, double width) { m_widths[code] = width; }
    void SetText(std::uint16_t code, const char16_t* text) { m_texts[code] = text; }
    PdfFonts::CPdfFontMetrics& Metrics() { return *m_metrics; }

    PdfFonts::IPdfFontMetrics* GetMetrics() override { return m_metrics.Get(); }
    bool CanShowText(const Tsl::CUnicodeString&) override { return true; }
    double GetCodeWidth(CFontCode code) override
    {
        // The key is the value alone: a one-byte 65 and a two-byte 65 share one width.
        auto found = m_widths.find(code.Value);
        return found == m_widths.end() ? 500.0 : found->second;
    }
    std::int32_t GetGlyphRecordCount() override { return 0; }
    PdfFonts::CGlyphRecord GetGlyphRecord(std::int32_t) override { return {}; }
    bool SplitToCodes(const Tsl::CArray<unsigned char>& bytes, Tsl::CArray<CFontCode>& codes) override
    {
        if (m_twoByte) {
            // The high byte comes first, so the bytes 01 41 make the code 0x0141. The bound i + 1
            // keeps the read inside the array and drops an odd last byte: five bytes give two
            // codes.
            for (std::size_t i = 0; i + 1 < bytes.GetSize(); i += 2)
                codes.Add(Two(static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1])));
        } else {
            for (std::size_t i = 0; i < bytes.GetSize(); ++i)
                codes.Add(One(bytes[i]));
        }
        return true;
    }
    CFontCode UnicodeToCode(const Tsl::CUnicodeString&) override { return CFontCode(); }
    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override
    {
        auto found = m_texts.find(code.Value);
        // Presence in the map decides, not the length of the text, so a code set to an empty text
        // returns it rather than falling through to its own value.
        if (found != m_texts.end())
            return Tsl::CUnicodeString(found->second.c_str());
        // The second unit is the terminator the string constructor needs; code 0x41 becomes "A".
        const char16_t text[2] = {static_cast<char16_t>(code.Value), 0};
        return Tsl::CUnicodeString(text);
    }
    PdfFonts::CFontInfo GetFontInfo() override { return {}; }
    Tsl::CUnicodeString GetFontName() override { return Tsl::CUnicodeString(u"Test"); }
    bool IsEmbedded() override { return false; }
    bool IsEncodingGuessed() override { return false; }
    Quillon::AutoTypified::IFontDict* GetFontDictionary() override { return nullptr; }
    void UpdateWidths() override {}
    void UpdateCIDSet() override {}
    void RepairFontDictionary() override {}
    Tsl::CPtr<Fonts::IFont> GetPhysicalFont() override { return nullptr; }

private:
    Tsl::CPtr<PdfFonts::CPdfFontMetrics> m_metrics;
    std::map<std::uint16_t, double> m_widths;
    std::map<std::uint16_t, std::u16string> m_texts;
    bool m_twoByte;
};

} // namespace QuillonTest
