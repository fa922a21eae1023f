// The common base of every font: the typed font dictionary, the translator,
// the metrics and the font program opened on first need, and the operations
// that are the same for every kind of font.
#pragma once

#include "Fonts/OutsideFont.h"
#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontHandle.h"
#include "Fonts/PdfUnicodeTranslator.h"

#include <cstdint>

namespace Fonts {
struct CGlyphMetrics;
}

namespace Quillon::AutoTypified {
class IFontDescriptorDict;
class IEmbeddedFontStreamDict;
}

namespace PdfFonts {

class CPdfFontImpl : public IPdfFont, public CPdfFontArchiveHandle {
public:
    IPdfFontMetrics* GetMetrics() override { return m_metrics.Get(); }
    bool CanShowText(const Tsl::CUnicodeString& text) override;
    bool SplitToCodes(const Tsl::CArray<unsigned char>& bytes, Tsl::CArray<CFontCode>& codes) override;
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override;
    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override;
    CFontInfo GetFontInfo() override;
    Tsl::CUnicodeString GetFontName() override;
    bool IsEncodingGuessed() override { return m_encodingGuessed; }
    Quillon::AutoTypified::IFontDict* GetFontDictionary() override { return m_fontDictionary.Get(); }
    void UpdateWidths() override {}
    void UpdateCIDSet() override {}
    void RepairFontDictionary() override {}
    Tsl::CPtr<Fonts::IFont> GetPhysicalFont() override;

    virtual std::int32_t GetFontKind() = 0;
    virtual Tsl::CPtr<IFontUnicodeTranslator> CreateUnicodeTranslator() = 0;
    virtual void LoadWidths() = 0;
    virtual Tsl::CPtr<IPdfFontMetrics> CreateMetrics() = 0;
    // The embedded font program stream; null when there is none.
    virtual Tsl::CPtr<Quillon::AutoTypified::IEmbeddedFontStreamDict> GetEmbeddedFontStream() = 0;

    // Makes the translator, the widths and the metrics, and mends the
    // metrics; called once, right after construction.
    void Initialize();
    // Whether the font works: usable and with metrics.
    bool IsUsable() const { return m_usable && m_metrics; }
    // The font descriptor: of the single descendant for a Type 0 font, the
    // font's own otherwise; null when there is none.
    Tsl::CPtr<Quillon::AutoTypified::IFontDescriptorDict> GetFontDescriptor();
    // The code of the first character of a non-empty text (or of its first
    // two units); no code when the font cannot show it.
    CFontCode GetCodeForText(const Tsl::CUnicodeString& text);
    // The glyph's metrics from the outside font (the record reset, units per
    // em preset to 1); false, with the error passed over, when the font
    // reports a check error. ToThousandths reads units per em of 0 as 1000.
    static bool GetGlyphMetricsSafe(Fonts::IFont& font, std::int32_t glyph, Fonts::CGlyphMetrics& metrics);
    // The metrics a simple or composite font takes from its descriptor.
    Tsl::CPtr<CPdfFontMetrics> CreateMetricsFromDescriptor(Quillon::AutoTypified::IFontDescriptorDict& descriptor);

protected:
    // What measuring a one-byte code in an outside font found.
    enum class TCodeMeasure { NoSingleCharacter, Unmeasured, Measured };
    // The metrics of the glyph of the code's text in the outside font (glyph 0 where the
    // font has none): the code's text must be a single character, and the glyph must
    // measure.
    TCodeMeasure MeasureCodeInFont(Fonts::IFont& font, std::uint8_t code, Fonts::CGlyphMetrics& metrics);
    // A null dictionary is an internal error.
    explicit CPdfFontImpl(Quillon::AutoTypified::IFontDict* fontDictionary);
    ~CPdfFontImpl() override;

    IFontUnicodeTranslator& Translator();
    // The translator Initialize made; null before, and for an unusable font.
    IFontUnicodeTranslator* GetTranslatorIfAny() const noexcept { return m_translator.Get(); }
    void SetEncodingGuessed() { m_encodingGuessed = true; }
    void SetUnusable() { m_usable = false; }

private:
    Tsl::CPtr<Quillon::AutoTypified::IFontDict> m_fontDictionary;
    Tsl::CPtr<IFontUnicodeTranslator> m_translator;
    Tsl::CPtr<IPdfFontMetrics> m_metrics;
    bool m_fontProgramLoaded = false;
    Tsl::CPtr<Fonts::IFont> m_physicalFont;
    bool m_encodingGuessed = false;
    bool m_usable = true;
};

} // namespace PdfFonts
