// The fonts the library makes itself for new text, one set per document: an ordered list
// of font clusters, each one physical font under one key and PDF/A level. The set decides
// which cluster serves a request, finds or makes the physical font of a new cluster, falls
// back to a space of the fallback font (with a warning) when nothing can show a character,
// and writes every cluster when the document is saved.
#pragma once

#include "Fonts/PdfFontCluster.h"
#include "Fonts/PdfFontSet.h"

#include "Tsl/Array.h"
#include "Tsl/Exception.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <map>
#include <utility>

namespace Fonts {
class IFont;
class IFontCollection;
}
namespace Quillon {
class CPdfDocument;
}

namespace PdfFonts {

class IPdfFontCluster;
class CPdfFontClusterWriter;

// A character of new text that no font could show (the fallback space stands in for it).
extern const Tsl::CMessage MSG_QUILLON_CHARACTER_NOT_SHOWN;
// The error a host's callback asks for by answering the warning above with non-zero.
extern const Tsl::CError ERR_QUILLON_CHARACTER_NOT_SHOWN;

// The family of the fallback font, unless the host chose another.
inline constexpr char16_t DefaultFallbackFamily[] = u"Liberation Sans";

class CPdfCreatableFontSet final : public IPdfFontSet {
public:
    // A null document is an internal error.
    explicit CPdfCreatableFontSet(Quillon::CPdfDocument* document);

    // The code and font of the first glyph of the text. When no font can show it, the
    // space of the fallback font for the level and direction, and a warning through the
    // document's callback.
    void FindFont(CCodeAndFont& result, const Tsl::CUnicodeString& text, const CFontRequest& request) override;
    std::int32_t GetFontCount() override;
    IPdfFont* GetFont(std::int32_t index) override;
    // Writes the fonts of every cluster, in cluster order.
    void WriteCreatedFonts();
    // The cluster of the key serving the level, made when none does (and then kept).
    IPdfFontCluster* FindOrCreateCluster(const CFontKey& key, std::int32_t pdfaLevel);

    // The family of the fallback font; an empty name restores the default.
    void SetFallbackFamily(const Tsl::CUnicodeString& family);
    const Tsl::CUnicodeString& GetFallbackFamily() const noexcept { return m_fallbackFamily; }
    // The characters no font could show so far, in order.
    const Tsl::CUnicodeString& GetUnshownCharacters() const noexcept { return m_unshown; }

    std::int32_t GetClusterCount() const noexcept { return static_cast<std::int32_t>(m_clusters.GetSize()); }
    CPdfFontClusterWriter* GetClusterAt(std::int32_t index) const;

private:
    ~CPdfCreatableFontSet() override;

    void SearchClusters(CCodeAndFont& result, const CFontKey& key, const Tsl::CUnicodeString& text,
                        const CFontRequest& request);
    CFontKey NormalizedKey(const CFontRequest& request) const;
    void ClusterForRequest(CCodeAndFont& result, const Tsl::CUnicodeString& text, const CFontRequest& request);
    // The level of a new cluster of the key: the request's, or when the request names none
    // the level the key's first cluster made at one was made at.
    std::int32_t LevelForKey(const CFontKey& key, std::int32_t pdfaLevel) const;
    // The installed font of the key that shows the text's first character; null when none.
    Tsl::CPtr<Fonts::IFont> PhysicalFontFor(const CFontKey& key, const Tsl::CUnicodeString& text, std::int32_t pdfaLevel);
    // The font the font-name service finds for the key, else the default font; never null.
    Tsl::CPtr<Fonts::IFont> NewPhysicalFontFor(const CFontKey& key, std::int32_t pdfaLevel,
                                               const Tsl::CUnicodeString& text);
    // The font itself, or for a vertical key and a Type 1 program the program of its family
    // with outlines; ERR_QUILLON_FONT_NOT_VERTICAL when the family has none.
    Tsl::CPtr<Fonts::IFont> ForWritingMode(const CFontKey& key, Tsl::CPtr<Fonts::IFont> font) const;
    void DefaultAnswer(CCodeAndFont& result, std::int32_t pdfaLevel, bool vertical);
    Fonts::IFontCollection* FontCollection() const;

    Quillon::CPdfDocument* m_document;
    Tsl::CArray<Tsl::CPtr<CPdfFontClusterWriter>> m_clusters;
    std::map<std::pair<std::int32_t, std::int32_t>, CCodeAndFont> m_defaultCodes;
    Tsl::CUnicodeString m_fallbackFamily = DefaultFallbackFamily;
    Tsl::CUnicodeString m_unshown;
};

// Whether a PDF/A request may take the font: its program can be embedded. Always true
// without PDF/A.
bool IsFontUsableForLevel(Fonts::IFont& font, std::int32_t pdfaLevel);

} // namespace PdfFonts
