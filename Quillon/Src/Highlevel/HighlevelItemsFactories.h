// The picture, vector graphics and watermark factories: each makes one new
// item around a new or given object and gives it its common item part.
#pragma once

#include "Quillon/HighlevelPictures.h"
#include "Tsl/Registry.h"

namespace HighlevelContent {

class CPicturesFactory final : public IPicturesFactory {
public:
    CPicturesFactory() = default;
    ~CPicturesFactory() override;

    void SetContent(IContent* content) override { m_content = content; }
    Tsl::CPtr<IPictureItem> CreatePicture(IGraphicState* state, IMarkedContentItems* marked) override;

private:
    // Not counted.
    IContent* m_content = nullptr;
};

class CVectorGraphicsFactory final : public IVectorGraphicsFactory {
public:
    CVectorGraphicsFactory() = default;
    ~CVectorGraphicsFactory() override;

    void SetContent(IContent* content) override;
    void CreateVectorGraphics(IGraphicState* state, Quillon::IPathConstruction* path,
                              IMarkedContentItems* marked) override;

private:
    // Not counted.
    IContent* m_content = nullptr;
};

class CWatermarkFactory final : public IWatermarkFactory {
public:
    CWatermarkFactory() = default;
    ~CWatermarkFactory() override;

    Tsl::CPtr<IWatermarkItem> CreateWatermark(Quillon::CPdfDocument* document) override;
};

void RegisterItemsFactoriesClasses(Tsl::CRegistrationType type);

} // namespace HighlevelContent
