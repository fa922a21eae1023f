#include "Structure/StructureHelperInternal.h"

namespace HighlevelContent {

namespace StructureHelperSupport {

const Tsl::CString& ActualTextKey()
{
    static const Tsl::CString key("ActualText");
    return key;
}

const Tsl::CString& SpanTag()
{
    static const Tsl::CString tag("Span");
    return tag;
}

IPdfDocument* AsPdfDocument(CPdfDocument* document)
{
    return document;
}

Tsl::CPtr<ICatalogDict> CatalogOf(IPdfDocument* document)
{
    IFileTrailerDict* trailer = document ? document->GetTrailer() : nullptr;
    return trailer ? trailer->GetRoot() : nullptr;
}

Tsl::CPtr<IStructureTreeRootDict> ExistingRoot(IPdfDocument* document)
{
    Tsl::CPtr<ICatalogDict> catalog = CatalogOf(document);
    return catalog ? catalog->GetStructTreeRoot() : nullptr;
}

std::int64_t IdentityOf(ITypifiedItem* item)
{
    return Tsl::CheckedCast<CTypifiedItem>(item)->GetUniqueId();
}

IStructureTreeElementDict* DictionaryOf(IStructureElement* element)
{
    auto* view = dynamic_cast<CStructureElement*>(element);
    return view ? view->GetDictionary() : nullptr;
}

bool IsActualTextEntry(IMarkedContentItem* entry)
{
    if (!entry || entry->GetTag() != SpanTag() || entry->GetMCID() != -1)
        return false;
    Tsl::CPtr<IPdfValue> properties = entry->GetProperties();
    auto* dictionary = dynamic_cast<IPdfDict*>(properties.Get());
    return dictionary && properties->GetType() == PdfValueDictionary && dictionary->GetValue(ActualTextKey());
}

int LinkEntryIndex(IMarkedContentItems* stack)
{
    if (!stack || stack->IsEmpty())
        return -1;
    const int last = stack->GetSize() - 1;
    if (last > 0 && IsActualTextEntry(CMarkedContentItems::Read(*stack).entries[static_cast<std::size_t>(last)]))
        return last - 1;
    return last;
}

Tsl::CPtr<IMarkedContentItem> NewEntry()
{
    Tsl::CPtr<IMarkedContentItem> entry = Tsl::CreateObject<IMarkedContentItem>(MarkedContentItemClassName);
    if (!entry)
        TSL_INTERNAL_ERROR();
    entry->SetTag(SpanTag());
    return entry;
}

Tsl::CPtr<IMarkedContentItems> NewStack()
{
    Tsl::CPtr<IMarkedContentItems> stack = Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
    if (!stack)
        TSL_INTERNAL_ERROR();
    return stack;
}

IContentItemUndoSupport* UndoSupportOf(IContentItem* item)
{
    auto* support = dynamic_cast<IContentItemUndoSupport*>(item);
    if (!support)
        TSL_INTERNAL_ERROR();
    return support;
}

bool IsAttached(IStructureElement* element)
{
    std::set<std::int64_t> visited;
    Tsl::CPtr<IStructureElement> at(element);
    while (!at->IsRoot()) {
        if (!visited.insert(IdentityOf(DictionaryOf(at.Get()))).second)
            return false;
        Tsl::CPtr<IStructureElement> parent = at->GetParent();
        if (!parent || at->GetIndexInParent() == -1)
            return false;
        at = parent;
    }
    return true;
}

} // namespace StructureHelperSupport

} // namespace HighlevelContent
