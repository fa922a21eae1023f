// The resources dictionaries in force while the renderer interprets a page or
// a form and the forms nested in it: the page's or form's own at the bottom,
// each nested form's above them. Names are looked up in the top entry only.
#pragma once

#include "Tsl/Array.h"
#include "Tsl/Object.h"

namespace Quillon::AutoTypified {
class IPageObject;
class IResourceDict;
class IType1FormDict;
} // namespace Quillon::AutoTypified

namespace Quillon {

class CDocument;

class CPdfResourcesStack {
public:
    CPdfResourcesStack();
    ~CPdfResourcesStack();
    CPdfResourcesStack(const CPdfResourcesStack&) = delete;
    CPdfResourcesStack& operator=(const CPdfResourcesStack&) = delete;

    // The form's Resources; a form without them is given a new empty
    // indirect dictionary. A Resources value that is no dictionary is
    // replaced by such a dictionary, with a warning to the document.
    void Push(AutoTypified::IType1FormDict* form);
    // The page's Resources, else those of the nearest page-tree node above it
    // that has them; else a new empty indirect dictionary on the page.
    void PushPage(AutoTypified::IPageObject* page);
    // No reference added; an empty stack is an internal error.
    AutoTypified::IResourceDict* Top() const;
    void Pop();
    std::int32_t GetSize() const;

    // The steps of the pushes that change nothing: the form's own Resources
    // when it has a dictionary there; the page's or its nearest ancestor's;
    // false (nothing pushed) when there is none.
    bool PushExisting(AutoTypified::IType1FormDict* form);
    bool PushPageExisting(AutoTypified::IPageObject* page);
    // The page's Resources, else those of the nearest page-tree node above it
    // that has them; null when none has them or the Parent chain comes round
    // before one does.
    static Tsl::CPtr<AutoTypified::IResourceDict> FindPageResources(AutoTypified::IPageObject& page);
    // A new empty dictionary of the document that nothing holds: names stand
    // for nothing in it.
    void PushEmpty(CDocument& document);

private:
    Tsl::CArray<Tsl::CPtr<AutoTypified::IResourceDict>> m_entries;
};

} // namespace Quillon
