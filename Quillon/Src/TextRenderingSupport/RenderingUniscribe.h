// "Quillon.IPdfRenderingUniscribe": the text-layout engine's runs, shaping, placing and
// fonts over the fonts the library creates for new text, so that the glyphs laid out are
// the ones the document later embeds.
#pragma once

#include "TextRenderingSupport/RenderingFont.h"
#include "TextRenderingSupport/TextLayoutInterfaces.h"
#include "Tsl/Registry.h"

#include <unordered_map>

namespace PdfFonts {
class IPdfFontStorage;
}

namespace Quillon {

inline constexpr char16_t PdfRenderingUniscribeClassName[] = u"Quillon.IPdfRenderingUniscribe";

class IPdfRenderingUniscribe : public TextRendering::IUniscribe, public TextRendering::IFontStorage {
public:
    // The document's font storage (not counted: the host keeps the document alive) and the
    // conformance value given to its clusters. A null storage is an internal error.
    virtual void SetFontStorage(PdfFonts::IPdfFontStorage* storage, std::int32_t conformance) = 0;

protected:
    ~IPdfRenderingUniscribe() override = default;
};

struct CRenderingFontKey {
    const Fonts::IFont* Font = nullptr;
    std::int32_t Size = 0;
    std::int32_t PerMille = 0;
    bool Vertical = false;

    friend bool operator==(const CRenderingFontKey&, const CRenderingFontKey&) = default;
    std::uint32_t Hash() const noexcept;
};

class CRenderingUniscribe final : public IPdfRenderingUniscribe {
public:
    CRenderingUniscribe() = default;

    void Itemize(const Tsl::CUnicodeString& text, Tsl::CArray<TextRendering::CScriptItem>& items,
                 Tsl::CArray<std::uint8_t>& logicalAttributes, std::int32_t direction) override;
    void Layout(const Tsl::CArray<std::uint8_t>& levels, Tsl::CArray<std::int32_t>& visualPositions) override;
    void Shape(TextRendering::IFont* font, const Tsl::CUnicodeString& text, std::uint16_t analysis,
               Tsl::CArray<std::uint16_t>& glyphs, Tsl::CArray<std::uint16_t>& visualAttributes,
               Tsl::CArray<std::uint16_t>& clusters) override;
    void Place(TextRendering::IFont* font, std::int32_t reserved, const Tsl::CArray<std::uint16_t>& glyphs,
               const Tsl::CArray<std::uint16_t>& visualAttributes, Tsl::CArray<TextRendering::CGlyphOffset>& offsets,
               Tsl::CArray<std::int32_t>& advances, TextRendering::CABCWidths& run) override;
    void GetGlyphABCWidth(TextRendering::IFont* font, std::uint16_t glyph, TextRendering::CABCWidths& widths) override;
    std::int32_t CPtoX(std::int32_t position, bool trailing, const Tsl::CArray<std::uint16_t>& clusters,
                       std::int32_t reserved, const Tsl::CArray<std::int32_t>& advances,
                       std::uint16_t analysis) override;
    std::int32_t XtoCP(std::int32_t x, bool trailing, const Tsl::CArray<std::uint16_t>& clusters, std::int32_t reserved,
                       const Tsl::CArray<std::int32_t>& advances, std::uint16_t analysis) override;
    void SetFontStorage(PdfFonts::IPdfFontStorage* storage, std::int32_t conformance) override;
    void GetFont(Tsl::CPtr<TextRendering::IFont>& font, TextRendering::ITextStyle* style, std::int32_t position,
                 bool vertical, std::int32_t reserved, const TextRendering::CScale& scale) override;

    // The font of an outside font at a size, width and writing mode: made once, then kept.
    CRenderingFont* GetOrCreateFont(Fonts::IFont* font, std::int32_t size, std::int32_t perMille, bool vertical);
    std::size_t GetFontCount() const noexcept { return m_fonts.GetSize(); }

private:
    ~CRenderingUniscribe() override = default;

    struct CKeyHash {
        std::size_t operator()(const CRenderingFontKey& key) const noexcept { return key.Hash(); }
    };

    PdfFonts::IPdfFontStorage* m_storage = nullptr;
    std::int32_t m_conformance = 0;
    Tsl::CArray<Tsl::CPtr<CRenderingFont>> m_fonts;
    std::unordered_map<CRenderingFontKey, CRenderingFont*, CKeyHash> m_cache{31};
};

// Registers "Quillon.IPdfRenderingUniscribe" and the bidirectional order object
// "TextLayout.BidiOrderHelpper".
void RegisterTextRenderingClasses(Tsl::CRegistrationType type);

} // namespace Quillon
