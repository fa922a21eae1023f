/*
 * Finds the resources dictionary of a page or form and puts it on top of the stack, creating one
 * only when the search comes back empty. PushExisting and PushPageExisting are the search halves
 * of Push and PushPage. On false they leave the stack unchanged, so the caller must then leave out
 * the matching Pop. Entries are counted pointers kept at the end of m_entries, which keeps a
 * dictionary alive while it is in force.
 */
#include "Highlevel/PdfResourcesStack.h"

#include "Base/QuillonMessages.h"
#include "Documents/ParentClimb.h"
#include "Objects/DocumentImpl.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.ResourceDictImpl.h"
#include "Typified.Type1FormDict.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectManager.h"
#include "Typified/TypifiedObjectsFactory.h"
#include "Values/PdfValueCreator.h"

namespace Quillon {

CPdfResourcesStack::CPdfResourcesStack() = default;
CPdfResourcesStack::~CPdfResourcesStack() = default;

void CPdfResourcesStack::Push(AutoTypified::IType1FormDict* form)
{
    // PushExisting also stops on a null form, which is why form is used below without a check.
    if (PushExisting(form))
        return;
    if (form->HasResources()) {
        // A value of another kind: the form is given a dictionary of its own.
        if (CDocument* document = form->GetDocument())
            document->Warning(MSG_QUILLON_GENERAL_ERROR, ERR_QUILLON_INVALID_FILE);
        // Resources is present here although GetResources returned null. It is removed first so
        // that the create call starts from an absent entry.
        form->RemoveResources();
    }
    Tsl::CPtr<AutoTypified::IResourceDict> resources = form->GetOrCreateResources(true);
    if (!resources)
        TSL_INTERNAL_ERROR();
    m_entries.Add(resources);
}

void CPdfResourcesStack::PushPage(AutoTypified::IPageObject* page)
{
    if (PushPageExisting(page))
        return;
    // Creation has to come after the inherited lookup: an empty dictionary on the page itself
    // would hide resources set higher up in the page tree.
    Tsl::CPtr<AutoTypified::IResourceDict> resources = page->CreateResources(true);
    if (!resources)
        TSL_INTERNAL_ERROR();
    m_entries.Add(resources);
}

bool CPdfResourcesStack::PushExisting(AutoTypified::IType1FormDict* form)
{
    if (!form)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<AutoTypified::IResourceDict> resources = form->GetResources();
    if (!resources)
        return false;
    m_entries.Add(resources);
    return true;
}

Tsl::CPtr<AutoTypified::IResourceDict> CPdfResourcesStack::FindPageResources(AutoTypified::IPageObject& page)
{
    auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&page);
    CPdfDictionary* dictionary = item.GetDictionary();
    if (!dictionary)
        return nullptr;
    // The page's own, or inherited from the page tree.
    const Tsl::CPtr<CPdfValue> value =
        CParentClimb::PageValue(*dictionary, AutoTypified::Key_Resources, item.GetDocument());
    Tsl::CPtr<AutoTypified::IResourceDict> resources;
    if (value)
        item.GetObjectManager().TryGetTypified<AutoTypified::CResourceDictImpl>(value.Get(), resources);
    return resources;
}

bool CPdfResourcesStack::PushPageExisting(AutoTypified::IPageObject* page)
{
    if (!page)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<AutoTypified::IResourceDict> resources = FindPageResources(*page);
    if (!resources)
        return false;
    m_entries.Add(resources);
    return true;
}

void CPdfResourcesStack::PushEmpty(CDocument& document)
{
    Tsl::CPtr<CPdfDictionary> dictionary;
    document.GetValueCreator().CreateDictionary(dictionary);
    Tsl::CPtr<AutoTypified::IResourceDict> resources(
        document.GetTypifiedFactory()->CreateTypifiedFromDictionary<AutoTypified::CResourceDictImpl>(dictionary).Get());
    if (!resources)
        TSL_INTERNAL_ERROR();
    m_entries.Add(resources);
}

// The pointer is borrowed from the entry. A caller that pops before it has finished with the
// dictionary must hold a reference of its own.
AutoTypified::IResourceDict* CPdfResourcesStack::Top() const
{
    if (m_entries.IsEmpty())
        TSL_INTERNAL_ERROR();
    return m_entries[m_entries.GetSize() - 1].Get();
}

// Drops the stack's reference only; a dictionary that Push or PushPage created stays in its form
// or page.
void CPdfResourcesStack::Pop()
{
    if (m_entries.IsEmpty())
        TSL_INTERNAL_ERROR();
    m_entries.RemoveAt(m_entries.GetSize() - 1);
}

std::int32_t CPdfResourcesStack::GetSize() const
{
    return static_cast<std::int32_t>(m_entries.GetSize());
}

} // namespace Quillon
