// An outside font over a FreeType face.
#pragma once

#include "Fonts/IFont.h"
#include "FreeTypeLibrary.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Typeloom {

// The largest font program that is opened, in bytes.
inline constexpr std::size_t MaxFontProgramSize = 64u << 20;

// A face answers one call at a time (FreeType's face and glyph slot are not
// shared safely): a collection's fonts and the standard fonts are shared by
// documents on several threads.
// The text of a name FreeType gives, in ISO Latin-1 (as Type 1 programs have their names).
Tsl::CUnicodeString FromLatin1(const char* text);

class CFreeTypeFont : public Fonts::IFont {
public:
    // Opens the program; a check error when FreeType cannot read it. `metrics`, when not
    // empty, are the bytes of an AFM file whose metrics the face takes in.
    static Tsl::CPtr<CFreeTypeFont> Open(Tsl::CArray<unsigned char> data, const Tsl::CArray<unsigned char>& metrics,
                                         bool tolerant);

    Tsl::CUnicodeString GetPostScriptName() override;
    Tsl::CUnicodeString GetFamilyName() override;
    int GetStyle() override;
    int GetGlyphCount() override;
    Tsl::CUnicodeString GetName(int language) override;
    int GetUnitsPerEm() override;
    void GetFontMetrics(Fonts::CFontMetrics& metrics) override;
    bool HasVerticalMetrics() override;
    Tsl::CString GetGlyphName(int glyph) override;
    int GetGlyphIndexByName(const Tsl::CString& name) override;
    bool GetBuiltInEncoding(std::array<Tsl::CString, 256>& names) override;
    int GetFontType() override;
    bool HasCharacter(char16_t character) override;
    int GetGlyphIndex(char16_t character, int flags) override;
    void GetGlyphMetrics(int glyph, Fonts::CGlyphMetrics& metrics) override;
    int GetGlyphIndexForCodePoint(char32_t codePoint) override;
    Tsl::CPtr<Fonts::IFontData> GetFontData() override;
    void GetFaceMetrics(Fonts::CFaceMetrics& metrics) override;
    int GetGlyphCID(int glyph) override;
    bool GetCIDCollection(Tsl::CString& registry, Tsl::CString& ordering, int& supplement) override;

    // Every code point for which GetGlyphIndexForCodePoint gives a glyph, with
    // that glyph, in the order of the code points.
    std::vector<std::pair<char32_t, int>> GetMappedCodePoints();

protected:
    CFreeTypeFont() = default;
    ~CFreeTypeFont() override;

private:
    void BuildNameMap();
    // Whether the program's Unicode map gives its codes rather than characters: a symbol
    // font whose map holds its encoding's codes (the letter a for the glyph alpha). Its glyphs
    // are then found by their names alone.
    bool MapsCodes();
    // The top of the character's glyph in font units; 0 when the font has no such glyph.
    std::int32_t GlyphTop(char16_t character);

    std::recursive_mutex m_lock; // held by every public call; the calls call one another
    const CFreeType* m_ft = nullptr;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    Tsl::CArray<unsigned char> m_data;
    bool m_hasUnicodeMap = false;
    bool m_hasSymbolMap = false;
    bool m_nameMapBuilt = false;
    bool m_codeMapChecked = false;
    bool m_mapsCodes = false;
    // Glyphs by the value of their names: for the characters the program's map lacks, and for
    // every character where its map gives codes.
    std::map<char32_t, int> m_nameMap;
    Tsl::CPtr<Fonts::IFontData> m_fontData; // made on first need and shared: the program never changes
};

} // namespace Typeloom
