// The font collection of a document made without one: the font services'
// collection, made when the document first looks a font up.
#pragma once

#include "Fonts/IFontServices.h"
#include "Tsl/Object.h"

#include <mutex>

namespace Quillon {

// Most documents a host opens are never asked for a font of the system (a
// page count, a copy, a save): the font services, their library and the
// system's font configuration are then never loaded. The first FindFont
// creates the services by name and takes their collection 0, which answers
// every later one; without a collection no font is found.
class CDeferredFontCollection final : public Fonts::IFontCollection {
public:
    CDeferredFontCollection() = default;
    CDeferredFontCollection(const CDeferredFontCollection&) = delete;
    CDeferredFontCollection& operator=(const CDeferredFontCollection&) = delete;

    void FindFont(Tsl::CPtr<Fonts::IFont>& font, const Tsl::CUnicodeString& family, int style, int flags) override;

private:
    ~CDeferredFontCollection() override = default;

    std::once_flag m_made;
    Tsl::CPtr<Fonts::IFontCollection> m_collection;
};

}  // namespace Quillon
