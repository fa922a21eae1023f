// The renderer: interprets the low-level content of one page or one form
// XObject into a new high-level content whose items each carry their own
// complete graphic state, clip region, enclosing marked content, group id and
// compatibility flag.
//
// A renderer serves one call: RenderPage or RenderForm, once; a second call
// is an internal error. The content returned belongs to the page's or form's
// document. Faults of the content stream (unbalanced q/Q or EMC, names
// missing from the resources, degenerate matrices, forms that invoke
// themselves) are not reported: the operator is passed over.
#pragma once

#include "Tsl/Object.h"

namespace Quillon::AutoTypified {
class IPageObject;
class IType1FormDict;
} // namespace Quillon::AutoTypified

namespace HighlevelContent {
class IContent;
}

namespace Quillon {

class IPdfRenderer : public virtual Tsl::IObject {
public:
    // The items of a form XObject in its own coordinates (its Matrix and
    // BBox are not applied). A form without Resources is given an empty
    // indirect Resources dictionary. A form that is not a stream gives an
    // empty content, and the renderer may still be used once.
    virtual Tsl::CPtr<HighlevelContent::IContent> RenderForm(AutoTypified::IType1FormDict* form) = 0;
    // The items of a page. A page with several content streams is left with
    // one stream holding their data joined (unless one of them does not
    // read: then its Contents stay as they are); a page without Contents is
    // given an empty stream; a page without Resources up its page tree is
    // given an empty indirect Resources dictionary.
    virtual Tsl::CPtr<HighlevelContent::IContent> RenderPage(AutoTypified::IPageObject* page) = 0;
};

// The registered name of the renderer.
inline constexpr char16_t PdfRendererClassName[] = u"Quillon.IPdfRenderer";

} // namespace Quillon
