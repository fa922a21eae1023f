// The content item factory "HighlevelContent.IContentItemFactory": single new
// items for a host that builds content of its own.
#pragma once

#include "Quillon/HighlevelFactories.h"
#include "Tsl/Registry.h"

namespace HighlevelContent {

// The document given through SetDocument is the only state kept here; the Create calls take
// everything else they need as arguments.
class CContentItemFactory final : public IContentItemFactory {
public:
    void SetDocument(Quillon::CPdfDocument* document) override;
    Tsl::CPtr<IFormItem> CreateFormItem(IGraphicState* state, const Tsl::CString& formName,
                                        std::int32_t tag) override;
    Tsl::CPtr<IPictureResults> CreatePictures(IPictureSource* source, const CPictureOptions& options) override;
    // Makes a single run from one code pair, where CreateTextRuns starts from Unicode text and a
    // font description.
    Tsl::CPtr<ITextRun> CreateTextRun(IGraphicState* state, const CCodePair& code, const Quillon::CPdfMatrix& matrix,
                                      std::int32_t renderingMode, std::int32_t tag) override;
    // One text can give more than one run, so the result comes back through the runs array instead
    // of a return value.
    void CreateTextRuns(IGraphicState* state, const Tsl::CUnicodeString& text, const CFontDescription& description,
                        std::uint16_t language, const Quillon::CPdfMatrix& matrix, std::int32_t renderingMode,
                        std::int32_t reserved, Tsl::CArray<Tsl::CPtr<ITextRun>>& runs) override;
    Tsl::CPtr<IVectorGraphicsItem> CreateVectorGraphics(IGraphicState* state, const Quillon::CPdfRect& rect,
                                                        std::int32_t tag) override;

private:
    // Null until SetDocument is called. It is a plain pointer, so this member alone does not keep
    // the document alive.
    Quillon::CPdfDocument* m_document = nullptr;
};

void RegisterContentItemFactoryClass(Tsl::CRegistrationType type);

} // namespace HighlevelContent
