// The fonts the library makes for new text: a PDF font whose codes, Unicode text and
// widths come from the table of the glyphs it has given codes to, and which writes its
// own dictionary.
#pragma once

#include "Fonts/PdfFontImpl.h"
#include "Fonts/PhysicalFont.h"

namespace Fonts {
class IGlyphRemapping;
}
namespace Quillon::AutoTypified {
class ITypifiedStream;
}

namespace PdfFonts {

// One glyph of a created font under its code.
struct CDescriptorGlyphRecord {
    Tsl::CUnicodeString Text; // the characters the glyph shows
    std::int32_t Glyph = -1;  // index in the physical font
    CFontCode Code;
    double Width = 0.0;     // thousandths of the em
    char16_t Character = 0; // the character the code stands for; 0 when the record came without one
};

// What a created font reads of the table of its glyphs (the font descriptor of its
// cluster). Records are numbered 0 to count - 1 in the order they were made and never
// change.
class IPdfFontDescriptor : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetRecordCount() const = 0;
    virtual CDescriptorGlyphRecord GetRecordAt(std::int32_t index) const = 0;
    // The record of a code; false when the code has none.
    virtual bool FindRecordByCode(CFontCode code, CDescriptorGlyphRecord& record) const = 0;
    // The latest record of exactly that text; false when there is none.
    virtual bool FindRecordByText(const Tsl::CUnicodeString& text, CDescriptorGlyphRecord& record) const = 0;
    // The physical font of the cluster; never null.
    virtual CPhysicalFont* GetPhysicalFont() const = 0;
    // The cluster writes vertically.
    virtual bool IsVertical() const = 0;

protected:
    ~IPdfFontDescriptor() override = default;
};

// Codes to Unicode and back through a descriptor's records.
class CPdfFontDescriptorUnicodeTranslator final : public IFontUnicodeTranslator {
public:
    // A null descriptor is an internal error; the descriptor must outlive the translator.
    explicit CPdfFontDescriptorUnicodeTranslator(const IPdfFontDescriptor* descriptor);
    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override;
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override;

private:
    ~CPdfFontDescriptorUnicodeTranslator() override = default;
    const IPdfFontDescriptor* m_descriptor;
};

class CPdfFontWriter : public CPdfFontImpl {
public:
    double GetCodeWidth(CFontCode code) override;
    std::int32_t GetGlyphRecordCount() override;
    CGlyphRecord GetGlyphRecord(std::int32_t index) override;
    bool IsEmbedded() override;
    Tsl::CPtr<Fonts::IFont> GetPhysicalFont() override;
    Tsl::CPtr<IFontUnicodeTranslator> CreateUnicodeTranslator() override;
    void LoadWidths() override {}
    Tsl::CPtr<IPdfFontMetrics> CreateMetrics() override;
    Tsl::CPtr<Quillon::AutoTypified::IEmbeddedFontStreamDict> GetEmbeddedFontStream() override;
    // Writes the font dictionary from the records; `remapping` maps glyphs of the
    // physical font to those of the written subset (null when there is none).
    virtual void WriteFontDictionary(Fonts::IGlyphRemapping* remapping) = 0;

    IPdfFontDescriptor* GetDescriptor() const noexcept { return m_descriptor; }
    CPhysicalFont& GetPhysicalFontObject() const { return *m_descriptor->GetPhysicalFont(); }
    std::int32_t GetConformanceLevel() const noexcept { return m_conformanceLevel; }
    std::int32_t GetWrittenCount() const noexcept { return m_writtenCount; }
    // Writes the dictionary when forced or when records were added since the last write.
    // The count is kept only after the write succeeded, so a failed write is tried again.
    void WriteIfChanged(Fonts::IGlyphRemapping* remapping, bool force);
    // Replaces the stream's data by a ToUnicode CMap of the records; a null stream is an
    // internal error.
    void WriteToUnicode(Quillon::AutoTypified::ITypifiedStream* stream);

protected:
    // A null descriptor is an internal error; the descriptor must outlive the font.
    CPdfFontWriter(IPdfFontDescriptor* descriptor, Quillon::AutoTypified::IFontDict* fontDictionary,
                   std::int32_t conformanceLevel);
    ~CPdfFontWriter() override;

private:
    std::int32_t m_conformanceLevel;
    IPdfFontDescriptor* m_descriptor;
    std::int32_t m_writtenCount = 0;
};

} // namespace PdfFonts
