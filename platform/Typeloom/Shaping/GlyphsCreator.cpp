// Shaping over HarfBuzz: the glyphs of a text in an outside font, in logical order, and
// their positions along a line. A font whose program HarfBuzz cannot read (a Type 1
// program, a font without one) is shaped one character to one glyph.
#include "GlyphsCreator.h"
#include "Fonts/Utf16.h"

#include <algorithm>
#include <hb.h>
#include <memory>
#include <vector>

namespace Typeloom {
namespace {

struct CHbFontDeleter {
    void operator()(hb_font_t* font) const noexcept { hb_font_destroy(font); }
};
struct CHbBufferDeleter {
    void operator()(hb_buffer_t* buffer) const noexcept { hb_buffer_destroy(buffer); }
};
using CHbFont = std::unique_ptr<hb_font_t, CHbFontDeleter>;

// The program's bytes and a HarfBuzz font over them, in font units; null when the font has
// no program HarfBuzz reads.
struct CShapingFont {
    Tsl::CPtr<Fonts::IFontData> data;
    CHbFont font;
};

// A character's glyph as the outside font answers it, so that the shaping draws each
// character with the glyph the font services say the font has for it (a symbol font's map
// may give codes where the characters are found by the glyphs' names).
hb_bool_t NominalGlyph(hb_font_t*, void* fontData, hb_codepoint_t character, hb_codepoint_t* glyph, void*)
{
    int found = -1;
    try {
        found = static_cast<Fonts::IFont*>(fontData)->GetGlyphIndexForCodePoint(character);
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        found = -1;
    }
    *glyph = found > 0 ? static_cast<hb_codepoint_t>(found) : 0;
    return found > 0;
}

hb_font_funcs_t* NominalGlyphFuncs()
{
    static hb_font_funcs_t* const funcs = [] {
        hb_font_funcs_t* made = hb_font_funcs_create();
        hb_font_funcs_set_nominal_glyph_func(made, NominalGlyph, nullptr, nullptr);
        hb_font_funcs_make_immutable(made);
        return made;
    }();
    return funcs;
}

CShapingFont OpenShapingFont(Fonts::IFont& font)
{
    CShapingFont result;
    result.data = font.GetFontData();
    if (!result.data || result.data->GetDataKind() == Fonts::FDK_TYPE1 || result.data->GetSize() == 0 ||
        result.data->GetSize() > 0x7FFFFFFFu)
        return result;
    hb_blob_t* blob =
        hb_blob_create(reinterpret_cast<const char*>(result.data->GetBytes()),
                       static_cast<unsigned int>(result.data->GetSize()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    if (hb_face_get_glyph_count(face) == 0) {
        hb_face_destroy(face);
        return result;
    }
    hb_font_t* program = hb_font_create(face);
    hb_face_destroy(face);
    // Everything but the characters' glyphs from the program.
    result.font.reset(hb_font_create_sub_font(program));
    hb_font_destroy(program);
    hb_font_set_funcs(result.font.get(), NominalGlyphFuncs(), &font, nullptr);
    const int upem = static_cast<int>(hb_face_get_upem(hb_font_get_face(result.font.get())));
    hb_font_set_scale(result.font.get(), upem, upem);
    return result;
}

bool IsBlank(char16_t unit) noexcept
{
    return unit == u' ' || unit == 0x00A0 || unit == 0x3000 || unit == u'\t';
}

std::int32_t Advance(Fonts::IFont& font, hb_font_t* shaping, std::uint16_t glyph, bool vertical)
{
    if (shaping)
        return vertical ? -hb_font_get_glyph_v_advance(shaping, glyph) : hb_font_get_glyph_h_advance(shaping, glyph);
    Fonts::CGlyphMetrics metrics;
    try {
        font.GetGlyphMetrics(glyph, metrics);
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        return 0;
    }
    return vertical ? metrics.verticalAdvance : metrics.horizontalAdvance;
}

} // namespace

void CGlyphsCreator::CreateGlyphs(const Tsl::CUnicodeString& text, Fonts::IFont& font, bool vertical,
                                  Tsl::CArray<Fonts::CGlyphItem>& items, bool rightToLeft)
{
    const std::u16string& units = text.Std();
    if (units.empty())
        return;
    if (units.size() > 0x3FFFFFFFu)
        Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, u"text length");
    CShapingFont shaping = OpenShapingFont(font);
    if (!shaping.font) {
        // One glyph per character (a surrogate pair is one character).
        for (std::size_t i = 0; i < units.size(); ++i) {
            const std::size_t first = i;
            const char32_t c = Fonts::ReadCharacter(units, i);
            const int glyph = font.GetGlyphIndexForCodePoint(c);
            Fonts::CGlyphItem item;
            item.glyph = static_cast<std::uint16_t>(glyph > 0 && glyph <= 0xFFFF ? glyph : 0);
            item.firstCharacter = static_cast<std::int32_t>(first);
            item.justification = IsBlank(units[first]) ? Fonts::GJ_BLANK : Fonts::GJ_CHARACTER;
            items.Add(item);
        }
        return;
    }
    std::unique_ptr<hb_buffer_t, CHbBufferDeleter> buffer(hb_buffer_create());
    hb_buffer_set_cluster_level(buffer.get(), HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    // A text that starts with a mark (a vowel sign whose consonant went before it) shapes
    // the mark's own glyph: no dotted circle stands in for the base the text lacks.
    hb_buffer_set_flags(buffer.get(), HB_BUFFER_FLAG_DO_NOT_INSERT_DOTTED_CIRCLE);
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const std::uint16_t*>(units.data()),
                        static_cast<int>(units.size()), 0, static_cast<int>(units.size()));
    hb_buffer_guess_segment_properties(buffer.get());
    hb_buffer_set_direction(buffer.get(), vertical      ? HB_DIRECTION_TTB
                                          : rightToLeft ? HB_DIRECTION_RTL
                                                        : HB_DIRECTION_LTR);
    hb_shape(shaping.font.get(), buffer.get(), nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    const std::size_t start = items.GetSize();
    for (unsigned int k = 0; k < count; ++k) {
        // HarfBuzz answers right-to-left runs in visual order: read them backwards.
        const unsigned int at = rightToLeft && !vertical ? count - 1 - k : k;
        Fonts::CGlyphItem item;
        item.glyph = static_cast<std::uint16_t>(infos[at].codepoint <= 0xFFFF ? infos[at].codepoint : 0);
        item.firstCharacter = static_cast<std::int32_t>(std::min<std::size_t>(infos[at].cluster, units.size() - 1));
        const char16_t unit = units[static_cast<std::size_t>(item.firstCharacter)];
        item.justification =
            IsBlank(unit) ? Fonts::GJ_BLANK : (unit == 0x0640 ? Fonts::GJ_ARABIC_BLANK : Fonts::GJ_CHARACTER);
        item.zeroWidth = (vertical ? positions[at].y_advance : positions[at].x_advance) == 0 ? 1 : 0;
        items.Add(item);
    }
    (void)start;
}

void CGlyphsCreator::PlaceGlyphs(Fonts::IFont& font, bool vertical, const Tsl::CArray<Fonts::CGlyphItem>& items,
                                 Tsl::CArray<Fonts::CGlyphPosition>& positions)
{
    positions.RemoveAll();
    CShapingFont shaping = OpenShapingFont(font);
    std::int64_t position = 0;
    for (const Fonts::CGlyphItem& item : items) {
        Fonts::CGlyphPosition placed;
        placed.position = static_cast<std::int32_t>(std::clamp<std::int64_t>(position, INT32_MIN, INT32_MAX));
        positions.Add(placed);
        if (!item.zeroWidth)
            position += Advance(font, shaping.font.get(), item.glyph, vertical);
    }
}

int CGlyphsCreator::GetGlyphIndex(Fonts::IFont& font, char16_t character, int flags)
{
    const int glyph = font.GetGlyphIndex(character, flags);
    return glyph > 0 ? glyph : 0;
}

} // namespace Typeloom
