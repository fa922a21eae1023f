// The text factory "Quillon.ITextFactory", and the layout of a new text into
// character codes of created fonts that it shares with the content item
// factory.
#pragma once

#include "Fonts/PdfFontSet.h"
#include "Quillon/HighlevelFactories.h"
#include "Tsl/Registry.h"

namespace HighlevelContent {

// The characters of the text in baseline order (the text tools'), then the
// created fonts and codes that show them (the document's font storage), one
// pair per code in baseline order. Every pair has a font. An empty text, an
// empty family name or a layout without characters is an internal error.
void LayOutTextIntoCodes(Quillon::CPdfDocument& document, const Tsl::CUnicodeString& text,
                         const CFontRequest& request, std::uint16_t language,
                         Tsl::CArray<PdfFonts::CCodeAndFont>& pairs);

// A run of the one glyph of the code at the offset, with the common item part
// (the state shared, a new marked-content stack given or made empty).
Tsl::CPtr<ITextRun> MakeOneGlyphRun(const PdfFonts::CCodeAndFont& pair, double offset,
                                    const Quillon::CPdfMatrix& matrix, std::int32_t renderingMode, bool knockout,
                                    IContent* parent, IGraphicState* state, Tsl::CPtr<IMarkedContentItems> marked);

// Bold and italic that the request asks for and the font lacks, simulated on
// the run.
void SimulateMissingStyle(ITextRun& run, const CFontRequest& request);

// The advance of the code in units of the font size.
double CodeAdvance(const PdfFonts::CCodeAndFont& pair);

class CTextFactory final : public ITextFactory {
public:
    void SetContent(IContent* content) override;
    void SplitToGlyphRuns(ITextRun* run, Tsl::CArray<Tsl::CPtr<ITextRun>>& runs) override;
    void CreateTextRuns(const Tsl::CUnicodeString& text, std::int32_t reserved, IGraphicState* state,
                        std::uint16_t language, std::int32_t index, const CFontRequest& request, double spacing,
                        const Quillon::CPdfMatrix& matrix, bool wrap, Tsl::CArray<ITextRun*>& runs) override;
    Tsl::CPtr<IPlaceholderItem> CreatePlaceholder(IContentItem* item) override;

private:
    IContent* m_content = nullptr;
    Quillon::CPdfDocument* m_document = nullptr;
};

void RegisterTextFactoryClasses(Tsl::CRegistrationType type);

} // namespace HighlevelContent
