// The text factory "Quillon.ITextFactory", and the layout of a new text into
// character codes of created fonts that it shares with the content item
// factory.
#pragma once

#include "Fonts/PdfFontSet.h"
#include "Quillon/HighlevelFactories.h"
#include "Tsl/Registry.h"

#include <functional>

namespace HighlevelContent {

// One new run of one glyph per character code of the text, in baseline order
// (the text tools' order; the created fonts and codes of the document's font
// storage): `make` is given the code and its offset (in units of the font
// size), which advances by the code's width plus the spacing; it makes the
// run with the common item part, and the missing bold and italic the request
// asks for are simulated on it. `made` is then given the run. An empty text,
// an empty family name, a layout without characters or a code without font
// is an internal error; runs made before an error stay where `made` put them.
void MakeRunsForText(Quillon::CPdfDocument& document, const Tsl::CUnicodeString& text, const CFontRequest& request,
                     std::uint16_t language, double spacing,
                     const std::function<Tsl::CPtr<ITextRun>(const PdfFonts::CCodeAndFont&, double)>& make,
                     const std::function<void(Tsl::CPtr<ITextRun>)>& made);

// A run of the one glyph of the code at the offset, with the common item part
// (the state shared, a new marked-content stack given or made empty).
Tsl::CPtr<ITextRun> MakeOneGlyphRun(const PdfFonts::CCodeAndFont& pair, double offset,
                                    const Quillon::CPdfMatrix& matrix, std::int32_t renderingMode, bool knockout,
                                    IContent* parent, IGraphicState* state, Tsl::CPtr<IMarkedContentItems> marked);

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
