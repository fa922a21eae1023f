#include "Documents/DeferredFontCollection.h"

#include "Tsl/Registry.h"

namespace Quillon {

void CDeferredFontCollection::FindFont(Tsl::CPtr<Fonts::IFont>& font, const Tsl::CUnicodeString& family, int style,
                                       int flags)
{
    std::call_once(m_made, [this] {
        if (Tsl::IsClassRegistered(Fonts::FontServicesClassName))
            m_collection =
                Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName)->GetFontCollection(0);
    });
    if (!m_collection) {
        font = nullptr;
        return;
    }
    m_collection->FindFont(font, family, style, flags);
}

}  // namespace Quillon
