// The cluster of created fonts as the creatable font set and the text-layout services see
// it: it owns the cluster model, makes one PDF font per font descriptor (a simple font for
// the single-byte encodings, a composite font for the others), shares one /FontDescriptor
// dictionary and one program writer among them, and writes them when the document is saved.
#pragma once

#include "Fonts/PdfFontCluster.h"
#include "Fonts/PdfFontSet.h"

#include "Tsl/Array.h"
#include "Tsl/Exception.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <unordered_map>

namespace Fonts {
class IFont;
}
namespace Quillon {
class CPdfDocument;
}
namespace Quillon::AutoTypified {
class IFontDescriptorDict;
}

namespace PdfFonts {

class IPdfFont;
class CPhysicalFontWriter;

// A counted list: its count and the element at an index.
template <class T>
class IArray : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetCount() = 0;
    // An index outside 0 to count - 1 is an internal error.
    virtual T* GetAt(std::int32_t index) = 0;

protected:
    ~IArray() override = default;
};

// The fonts of one cluster.
class IPdfFontCluster : public IArray<IPdfFont> {
public:
    // The outside font the cluster's fonts are made from (not counted).
    virtual Fonts::IFont* GetPhysicalFont() = 0;
    // The code and font of a glyph a shaping engine chose, showing the text; the invalid
    // answer when the cluster cannot code it.
    virtual void FindCodeForGlyph(CCodeAndFont& result, std::int32_t glyph, const Tsl::CUnicodeString& text,
                                  std::uint16_t language) = 0;

protected:
    ~IPdfFontCluster() override = default;
};

// A PDF/A file was to carry a created font whose program cannot be embedded.
extern const Tsl::CError ERR_QUILLON_FONT_NOT_EMBEDDABLE;

// The class of a PDF/A level: -1 none, 1 PDF/A-1, 2 PDF/A-2, 3 PDF/A-3. Any other level is
// an internal error.
std::int32_t GetPdfALevelClass(std::int32_t level);

class CPdfFontClusterWriter final : public IPdfFontCluster {
public:
    // A null document or font is an internal error.
    CPdfFontClusterWriter(const CFontKey& key, Quillon::CPdfDocument* document, const Tsl::CPtr<Fonts::IFont>& font,
                          std::int32_t pdfaLevel);

    std::int32_t GetCount() override { return static_cast<std::int32_t>(m_fonts.GetSize()); }
    IPdfFont* GetAt(std::int32_t index) override;
    Fonts::IFont* GetPhysicalFont() override;
    void FindCodeForGlyph(CCodeAndFont& result, std::int32_t glyph, const Tsl::CUnicodeString& text,
                          std::uint16_t language) override;

    // The code and font of the first glyph of the text; the invalid answer when the cluster
    // cannot show it.
    void FindCodeForText(CCodeAndFont& result, const Tsl::CUnicodeString& text, std::uint16_t language);
    CFontKey GetKey() const { return m_cluster->GetKey(); }
    std::int32_t GetPdfALevel() const noexcept { return m_pdfaLevel; }
    // Whether the cluster may serve a request made for the level. A PDF/A-1 request is
    // served by PDF/A-1 clusters only (they alone write a CIDSet); a PDF/A-2 or -3 request
    // by PDF/A-2 or -3 clusters; a request without PDF/A by any.
    bool IsLevelCompatible(std::int32_t level) const;
    // Writes the font program and the font dictionaries that changed since the last write.
    // A PDF/A cluster whose font cannot be embedded fails with
    // ERR_QUILLON_FONT_NOT_EMBEDDABLE and writes nothing. A failed write leaves the cluster
    // to be written again.
    void Write();

    CPdfFontCluster& GetCluster() { return *m_cluster; }
    Quillon::AutoTypified::IFontDescriptorDict* GetFontDescriptorDict() { return m_fontDescriptorDict.Get(); }
    bool IsDirty() const noexcept { return m_dirty; }

private:
    ~CPdfFontClusterWriter() override;

    IPdfFont* GetOrCreateFont(CPdfFontDescriptor* descriptor);
    void Answer(CCodeAndFont& result, CPdfFontDescriptor* descriptor, const CDescriptorGlyphRecord& record);

    Tsl::CPtr<CPdfFontCluster> m_cluster;
    Quillon::CPdfDocument* m_document;
    Tsl::CArray<Tsl::CPtr<IPdfFont>> m_fonts;
    std::unordered_map<const CPdfFontDescriptor*, IPdfFont*> m_fontsByDescriptor; // the fonts m_fonts holds
    Tsl::CPtr<Quillon::AutoTypified::IFontDescriptorDict> m_fontDescriptorDict;
    Tsl::CPtr<CPhysicalFontWriter> m_physicalFontWriter;
    std::int32_t m_pdfaLevel;
    bool m_dirty = true;
};

} // namespace PdfFonts
