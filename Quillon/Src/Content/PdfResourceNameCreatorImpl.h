// The creator of resource names for content being written: the next free
// name of a kind in one resources dictionary, and names for objects entered
// into it.
#pragma once

#include "Quillon/ContentItems.h"
#include "Tsl/Array.h"
#include "Tsl/Registry.h"

#include <cstdint>

namespace Quillon {

class CPdfValue;

namespace AutoTypified {
class CTypifiedItem;
}

class CPdfResourceNameCreator final : public IPdfResourceNameCreator {
public:
    static constexpr std::int32_t KindCount = 8;

    CPdfResourceNameCreator();

    void SetResources(AutoTypified::IResourceDict* resources) override;
    Tsl::CPtr<AutoTypified::IResourceDict> GetResources() override;
    Tsl::CString CreateName(std::int32_t kind) override;
    Tsl::CString AddPattern(AutoTypified::IPatternDict* pattern) override;
    Tsl::CString AddColorSpace(HighlevelContent::IColorSpace* colorSpace) override;
    Tsl::CString AddImageColorSpace(AutoTypified::IColourSpace* colorSpace) override;
    Tsl::CString AddFont(PdfFonts::IPdfFont* font) override;
    Tsl::CString AddImage(AutoTypified::IImageDict* image) override;
    Tsl::CString AddShading(AutoTypified::IShadingDict* shading) override;

private:
    ~CPdfResourceNameCreator() override;
    AutoTypified::CTypifiedItem& Resources() const;
    // The number of a value among those named before: equal values share one.
    std::int32_t NumberOf(Tsl::CArray<Tsl::CPtr<CPdfValue>>& seen, CPdfValue* value);

    Tsl::CPtr<AutoTypified::IResourceDict> m_resources;
    std::int32_t m_counters[KindCount];
    bool m_attached = false;
    Tsl::CArray<Tsl::CPtr<CPdfValue>> m_imageColourSpaces;
};

void RegisterResourceNameCreatorClass(Tsl::CRegistrationType type);

} // namespace Quillon
