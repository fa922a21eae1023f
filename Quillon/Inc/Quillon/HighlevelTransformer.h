// The content transformer: writes a high-level content (usually one the
// renderer made and a host then edited) back as the content stream of a page
// or of a form XObject.
//
// For every item it brings the clipping, the marked-content nesting and the
// graphics state of the stream up to the item's own state, writing operators
// only for what differs from the state already in effect, and then writes the
// item. The resources the new content names are stored in the page's or
// form's Resources dictionary.
//
// A transformer serves one transformation; a second one is an internal error.
// The page or form is changed only once the whole new content has been built:
// an error while writing the items leaves it as it was.
#pragma once

#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon::AutoTypified {
class IPageObject;
class IType1FormDict;
} // namespace Quillon::AutoTypified

namespace HighlevelContent {

class IContent;

class IContentTransformer : public virtual Tsl::IObject {
public:
    // How closely text positions are reproduced: 1 (the default) writes every
    // adjustment of a glyph from its predicted position and positions every
    // run; 0 drops adjustments below a tenth of an em and lets a run continue
    // the previous run's string. Another value is refused when a text run is
    // written.
    virtual std::int32_t GetTextMode() = 0;
    virtual void SetTextMode(std::int32_t mode) = 0;
    // The number precision of the content written: adaptive (true) or a fixed
    // nine digits (false, the default). It is this transformer's own setting.
    virtual bool GetAdaptivePrecision() = 0;
    virtual void SetAdaptivePrecision(bool adaptive) = 0;
    // Writes the whole content as the page's only content stream. With
    // replaceResources the page gets a new Resources dictionary that holds
    // only what the new content names; otherwise its resources stay and the
    // new ones are added. The page's StructParents follow the content's.
    virtual void WriteToPage(IContent* content, Tsl::CPtr<Quillon::AutoTypified::IPageObject> page,
                             bool replaceResources) = 0;
    // Writes the whole content as the form XObject's stream; its StructParent
    // follows the content's StructParents.
    virtual void WriteToForm(IContent* content, Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form,
                             bool replaceResources) = 0;

protected:
    ~IContentTransformer() override = default;
};

// The registered name of the transformer.
inline constexpr char16_t ContentTransformerClassName[] = u"Quillon.IContentTransformer";

} // namespace HighlevelContent
