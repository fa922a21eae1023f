// Spacing accents drawn over a letter, read as a reader sees them: the letter
// followed by the combining mark of the accent. TeX draws \hat{P} as the
// circumflex glyph and then P moved back under it, so the text in drawing
// order is "ˆP" where the page shows "P̂". Whether an accent belongs to a
// letter is decided by the glyphs as drawn: the accent and the glyph drawn
// just before or just after it (nothing but line breaks between them in the
// text) lie on one baseline direction, less than an em apart across it, and
// the centre of the narrower of the two along the baseline lies inside the
// wider one. An accent that stands alone, beside its neighbours, stays as it
// is.
#pragma once

#include "Tsl/String.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace QuillonExample {

class CAccentJoiner {
public:
    // A glyph as drawn, in device space: its origin, the end of its advance
    // (the origin of the glyph after it without spacing) and its size.
    struct TGlyphBox {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        double em = 0;
    };

    // The combining mark of a spacing accent; 0 for any other character. The
    // ASCII circumflex and tilde are characters of their own (operators in
    // code and formulas), not accents.
    static char16_t CombiningMark(char16_t accent)
    {
        switch (accent) {
        case 0x02C6: // modifier letter circumflex accent
            return 0x0302;
        case 0x02DC: // small tilde
            return 0x0303;
        case 0x00A8: // diaeresis
            return 0x0308;
        case 0x00B4: // acute accent
        case 0x02CA: // modifier letter acute accent
            return 0x0301;
        case 0x0060: // grave accent
        case 0x02CB: // modifier letter grave accent
            return 0x0300;
        case 0x02D8: // breve
            return 0x0306;
        case 0x02C7: // caron
            return 0x030C;
        case 0x02D9: // dot above
            return 0x0307;
        case 0x02DA: // ring above
            return 0x030A;
        case 0x00AF: // macron
        case 0x02C9: // modifier letter macron
            return 0x0304;
        case 0x00B8: // cedilla
            return 0x0327;
        case 0x02DB: // ogonek
            return 0x0328;
        case 0x02DD: // double acute accent
            return 0x030B;
        default:
            return 0;
        }
    }

    // Forgets the glyphs seen: the next glyph starts new text.
    void Reset()
    {
        m_letter.known = false;
        m_accent.known = false;
    }

    // Appends the text of a glyph drawn in the box to out, joining a spacing
    // accent and the letter it is drawn over.
    void Add(std::string& out, const std::u16string& text, const TGlyphBox& box)
    {
        const bool letter = IsLetter(text);
        if (m_accent.known) {
            const TPending accent = m_accent;
            m_accent.known = false;
            const double depth = letter && OnlyBreaks(out, accent.end) ? Depth(accent.box, box) : -1.0;
            if (depth > 0.0 && depth >= accent.letterDepth) {
                // The letter after the accent takes it: the accent and the line
                // breaks after it give way to the letter and its mark.
                out.erase(accent.start);
                Append(out, text, box, accent.mark);
                return;
            }
            Settle(out, accent);
        }
        const char16_t mark = text.size() == 1 ? CombiningMark(text[0]) : 0;
        if (mark != 0) {
            TPending accent;
            accent.known = true;
            accent.box = box;
            accent.mark = mark;
            accent.start = out.size();
            if (m_letter.known && OnlyBreaks(out, m_letter.end))
                accent.letterDepth = Depth(box, m_letter.box);
            accent.letterEnd = m_letter.end;
            out += Tsl::CUnicodeString(text).ToUtf8();
            accent.end = out.size();
            m_accent = accent;
            m_letter.known = false;
            return;
        }
        if (letter) {
            Append(out, text, box, 0);
            return;
        }
        out += Tsl::CUnicodeString(text).ToUtf8();
        m_letter.known = false;
    }

    // Settles an accent still waiting for the glyph after it.
    void Finish(std::string& out)
    {
        if (m_accent.known) {
            m_accent.known = false;
            Settle(out, m_accent);
        }
        m_letter.known = false;
    }

private:
    struct TLetter {
        bool known = false;
        TGlyphBox box;
        std::size_t end = 0; // the end of its text in the output
    };
    struct TPending {
        bool known = false;
        TGlyphBox box;
        char16_t mark = 0;
        std::size_t start = 0, end = 0; // its text in the output
        double letterDepth = -1.0;      // how far it lies over the letter before it (none when not above 0)
        std::size_t letterEnd = 0;
    };

    // Text that can carry a mark: not empty, not white space, not itself an
    // accent or a mark.
    static bool IsLetter(const std::u16string& text)
    {
        if (text.empty())
            return false;
        const char16_t first = text[0];
        if (first <= 0x20 || first == 0x7F || first == 0xA0 || first == 0x3000 ||
            (first >= 0x2000 && first <= 0x200F) || (first >= 0x2028 && first <= 0x202F) || first == 0x205F)
            return false;
        if ((first >= 0x0300 && first <= 0x036F) || (first >= 0x1AB0 && first <= 0x1AFF) ||
            (first >= 0x1DC0 && first <= 0x1DFF) || (first >= 0x20D0 && first <= 0x20FF) ||
            (first >= 0xFE20 && first <= 0xFE2F))
            return false;
        return !(text.size() == 1 && CombiningMark(first) != 0);
    }

    // Whether the output holds nothing but line breaks from the offset on.
    static bool OnlyBreaks(const std::string& out, std::size_t from)
    {
        if (from > out.size())
            return false;
        return std::all_of(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
                           [](char c) { return c == '\n'; });
    }

    // How far the accent lies over the glyph: above 0 when both run along one
    // baseline direction, less than an em apart across it, and the centre of
    // the narrower one along the baseline lies inside the other; then the
    // distance of that centre from the nearer end of the other. -1 otherwise.
    static double Depth(const TGlyphBox& accent, const TGlyphBox& glyph)
    {
        double ux = accent.x1 - accent.x0, uy = accent.y1 - accent.y0;
        const double gx = glyph.x1 - glyph.x0, gy = glyph.y1 - glyph.y0;
        double length = std::hypot(ux, uy);
        const double glyphLength = std::hypot(gx, gy);
        if (!(length > 0.0)) {
            ux = gx;
            uy = gy;
            length = glyphLength;
        }
        const double em = std::max(accent.em, glyph.em);
        if (!(length > 0.0) || !(em > 0.0) || !std::isfinite(length) || !std::isfinite(em))
            return -1.0;
        ux /= length;
        uy /= length;
        if (glyphLength > 0.0 && (gx * ux + gy * uy) / glyphLength < 0.99)
            return -1.0;
        if (std::abs((glyph.x0 - accent.x0) * -uy + (glyph.y0 - accent.y0) * ux) >= em)
            return -1.0;
        const auto along = [&](double x, double y) { return x * ux + y * uy; };
        const double a0 = along(accent.x0, accent.y0), a1 = along(accent.x1, accent.y1);
        const double g0 = along(glyph.x0, glyph.y0), g1 = along(glyph.x1, glyph.y1);
        const double accentLow = std::min(a0, a1), accentHigh = std::max(a0, a1);
        const double glyphLow = std::min(g0, g1), glyphHigh = std::max(g0, g1);
        const bool accentNarrower = accentHigh - accentLow <= glyphHigh - glyphLow;
        const double centre = accentNarrower ? (accentLow + accentHigh) / 2 : (glyphLow + glyphHigh) / 2;
        const double low = accentNarrower ? glyphLow : accentLow;
        const double high = accentNarrower ? glyphHigh : accentHigh;
        const double depth = std::min(centre - low, high - centre);
        return depth > 0.01 * em ? depth : -1.0;
    }

    // Appends a letter, with the mark after it when there is one.
    void Append(std::string& out, const std::u16string& text, const TGlyphBox& box, char16_t mark)
    {
        Tsl::CUnicodeString joined(text);
        if (mark != 0)
            joined += mark;
        out += joined.ToUtf8();
        m_letter.known = true;
        m_letter.box = box;
        m_letter.end = out.size();
    }

    // An accent no letter after it took: the letter before it takes it when
    // the accent lies over it, else it stays as drawn.
    void Settle(std::string& out, const TPending& accent)
    {
        if (!(accent.letterDepth > 0.0) || !OnlyBreaks(out, accent.end) || accent.letterEnd > accent.start)
            return;
        const std::size_t breaks = out.size() - accent.end;
        out.erase(accent.letterEnd);
        out += Tsl::CUnicodeString(std::u16string(1, accent.mark)).ToUtf8();
        out.append(breaks, '\n');
    }

    TLetter m_letter;
    TPending m_accent;
};

} // namespace QuillonExample
