#include "Objects/DocumentImpl.h"
#include "Objects/PdfGeneralObjectMoniker.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Structure/StructureHelperInternal.h"
#include "Structure/StructureRecord.h"
#include "Syntax/PdfQuickValueTokens.h"
#include "Typified/TypifiedArray.h"

#include <array>
#include <set>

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

namespace {

// How far below the innermost entry, `top`, the link's entry lies: one
// below an ActualText entry of the helper, else none. The innermost
// entries only are read: a stack may be thousands deep.
int LinkDepth(IMarkedContentItems& stack, IMarkedContentItem* top)
{
    return stack.GetSize() > 1 && IsActualTextEntry(top) ? 1 : 0;
}

} // namespace

int LinkEntryIndex(IMarkedContentItems* stack)
{
    if (!stack || stack->IsEmpty())
        return -1;
    return stack->GetSize() - 1 - LinkDepth(*stack, CMarkedContentItems::EntryBelowTop(*stack, 0));
}

IMarkedContentItem* LinkEntry(IMarkedContentItems* stack)
{
    if (!stack || stack->IsEmpty())
        return nullptr;
    IMarkedContentItem* top = CMarkedContentItems::EntryBelowTop(*stack, 0);
    const int depth = LinkDepth(*stack, top);
    return depth == 0 ? top : CMarkedContentItems::EntryBelowTop(*stack, depth);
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

Tsl::CPtr<IStructureElement> ParentAndIndex(IStructureElement* element, int& index)
{
    if (auto* view = dynamic_cast<CStructureElement*>(element))
        return view->GetParentAndIndex(index);
    Tsl::CPtr<IStructureElement> parent = element->GetParent();
    index = parent ? element->GetIndexInParent() : -1;
    return parent;
}

namespace {

// The dictionaries met on one climb, by their ids: a climb is a few steps,
// kept in place; a deep one goes on in a set.
class CClimbVisited {
public:
    bool Insert(std::int64_t id)
    {
        if (!m_more.empty())
            return m_more.insert(id).second;
        for (std::size_t i = 0; i < m_count; ++i) {
            if (m_few[i] == id)
                return false;
        }
        if (m_count < m_few.size()) {
            m_few[m_count++] = id;
            return true;
        }
        m_more.insert(m_few.begin(), m_few.end());
        return m_more.insert(id).second;
    }
    void Clear()
    {
        m_count = 0;
        m_more.clear();
    }
    void AddTo(Quillon::CObjectIdSet& known) const
    {
        if (!m_more.empty()) {
            for (const std::int64_t id : m_more)
                known.Add(id);
            return;
        }
        for (std::size_t i = 0; i < m_count; ++i)
            known.Add(m_few[i]);
    }

private:
    std::array<std::int64_t, 8> m_few{};
    std::size_t m_count = 0;
    std::set<std::int64_t> m_more;
};

// IsAttached for an element's dictionary: the climb over the dictionaries,
// no view made for a step, and a parent of the known ones ends it without
// asking whether it is the top of the tree.
bool IsDictionaryClimbAttached(IStructureTreeElementDict* dictionary, Quillon::CObjectIdSet* known,
                               CClimbVisited& visited, std::int64_t& climbed)
{
    Tsl::CPtr<IStructureTreeElementDict> at(dictionary);
    for (;;) {
        const std::int64_t id = IdentityOf(at.Get());
        if (known && known->Contains(id))
            return true;
        if (!visited.Insert(id))
            return false;
        ++climbed;
        int index = -1;
        Tsl::CPtr<IStructureTreeElementDict> parent = CStructureElement::ParentDictionaryAndIndex(at.Get(), index);
        if (!parent || index == -1)
            return false;
        if ((known && known->Contains(IdentityOf(parent.Get()))) || CStructureElement::IsTopOfTree(parent.Get()))
            return true;
        at = parent;
    }
}

// The same climb read from the values (CStructureElement::ReadParentStep),
// for dictionaries that are objects named by their references; false where
// a step is left to the typed climb, which then climbs from the start. The
// first step goes to `first`.
bool ReadClimbAttached(CTypifiedItem& item, Quillon::CObjectIdSet* known, CClimbVisited& visited, std::int64_t& climbed,
                       bool& attached, CStructureElement::TParentStep* first,
                       const CStructureElement::TParentStep* hint)
{
    const CPdfValue* bound = item.GetPdfValue().Get();
    if (!bound || bound->GetType() != PdfValueObjRef)
        return false;
    CDocument* document = item.GetDocument();
    Tsl::CPtr<CPdfValue> at(item.GetDictionary());
    if (!at)
        return false;
    std::int64_t target = bound->AsObjRef()->GetTargetId();
    for (bool firstStep = true;; firstStep = false) {
        const std::int64_t id = at->AsDictionary()->Get();
        if (known && known->Contains(id)) {
            attached = true;
            return true;
        }
        if (!visited.Insert(id)) {
            attached = false;
            return true;
        }
        ++climbed;
        CStructureElement::TParentStep step;
        if (!CStructureElement::ReadParentStep(document, *at->AsDictionary(), target, known, step,
                                               firstStep ? hint : nullptr))
            return false;
        if (firstStep && first) {
            *first = step;
            first->own = at;
        }
        if (step.ends) {
            attached = true;
            return true;
        }
        at = step.parent;
        target = step.target;
    }
}

} // namespace

bool IsAttached(IStructureTreeElementDict& dictionary, CTypifiedItem& item, Quillon::CObjectIdSet* known,
                CStructureElement::TParentStep* first, const CStructureElement::TParentStep* hint)
{
    CClimbVisited visited;
    std::int64_t climbed = 0;
    bool attached = true;
    if (!ReadClimbAttached(item, known, visited, climbed, attached, first, hint)) {
        visited.Clear();
        climbed = 0;
        if (first)
            *first = CStructureElement::TParentStep{};
        attached = IsDictionaryClimbAttached(&dictionary, known, visited, climbed);
    }
    if (CStructureRecord* record = CStructureRecord::Of(item))
        record->CountClimbs(climbed);
    if (attached && known)
        visited.AddTo(*known);
    return attached;
}

bool IsAttached(IStructureElement* element, Quillon::CObjectIdSet* known, CStructureElement::TParentStep* first,
                const CStructureElement::TParentStep* hint)
{
    if (auto* view = dynamic_cast<CStructureElement*>(element))
        return IsAttached(*view->GetDictionary(), view->Item(), known, first, hint);
    CClimbVisited visited;
    Tsl::CPtr<IStructureElement> at(element);
    bool attached = true;
    while (at && !at->IsRoot()) {
        const std::int64_t id = IdentityOf(DictionaryOf(at.Get()));
        if (known && known->Contains(id))
            break;
        if (!visited.Insert(id)) {
            attached = false;
            break;
        }
        int index = -1;
        Tsl::CPtr<IStructureElement> parent = ParentAndIndex(at.Get(), index);
        if (!parent || index == -1) {
            attached = false;
            break;
        }
        at = parent;
    }
    if (attached && known)
        visited.AddTo(*known);
    return attached;
}

Tsl::CPtr<CPdfValue> StoredArray(IStructureElementCollection* entries)
{
    auto* typed = dynamic_cast<CTypifiedArray*>(entries);
    return Tsl::CPtr<CPdfValue>(typed ? typed->GetArray() : nullptr);
}

// The tokens of an object's text as the file holds it, and the bytes they
// point into.
struct CEntryPageReader::CText final : public IPdfQuickTextReading {
    TQuickScanResult Read(const char* text, std::size_t size, std::int64_t available) override
    {
        return tokens.ReadObject(text, size, available, CPdfObjectMoniker::MinStreamTail, frame);
    }

    std::vector<char> bytes;
    CPdfQuickValueTokens tokens;
    CPdfQuickObjectFrame frame;
    // The number and generation of the page's reference, read once a page.
    std::int64_t pageTarget = -1;
    std::int32_t pageNumber = -1;
    std::int32_t pageGeneration = 0;
};

CEntryPageReader::CEntryPageReader() : m_text(std::make_unique<CText>()) {}

CEntryPageReader::~CEntryPageReader() = default;

// Whether the text of an object not read yet is a dictionary whose one Pg
// is a reference to the page's number and generation; false where the text
// does not tell at once (a load does).
bool CEntryPageReader::TextNamesPage(const CPdfObject& object, const CPdfObjRef& page, CDocument& document)
{
    if (object.GetDocument() != &document || document.GetStringEncryptor() || document.GetObjectEncryptor())
        return false;
    CText& reading = *m_text;
    if (reading.pageTarget != page.GetTargetId()) {
        reading.pageTarget = page.GetTargetId();
        if (!document.GetObjectsManager().GetTargetPair(reading.pageTarget, reading.pageNumber, reading.pageGeneration))
            reading.pageNumber = -1;
    }
    const std::int32_t number = reading.pageNumber;
    const std::int32_t generation = reading.pageGeneration;
    if (number < 1)
        return false;
    if (!object.QuickReadFileText(reading.bytes, reading) || reading.frame.number != object.GetObjectNumber() ||
        reading.frame.generation != object.GetGeneration() || reading.frame.dataStart >= 0)
        return false;
    const std::vector<CPdfQuickItem>& items = reading.tokens.GetItems();
    if (items.empty() || items.front().kind != TPdfQuickItemKind::Dictionary)
        return false;
    int found = 0;
    bool names = false;
    for (std::size_t i = 1; i + 1 < items.front().end; i = reading.tokens.GetItemEnd(i + 1)) {
        if (items[i].kind != TPdfQuickItemKind::Name || items[i].text != "Pg")
            continue;
        const CPdfQuickItem& value = items[i + 1];
        ++found;
        names = value.kind == TPdfQuickItemKind::Reference && value.integer == number && value.generation == generation;
    }
    return found == 1 && names;
}

bool CEntryPageReader::EntryNamesPage(const CPdfValue* entries, std::int32_t index, const CPdfValue* page,
                                      CDocument* document)
{
    static const Tsl::CString pageKey("Pg");
    if (!entries || entries->GetType() != PdfValueArray || !page || page->GetType() != PdfValueObjRef || index < 0)
        return false;
    const CPdfArray* array = entries->AsArray();
    if (index >= array->GetSize())
        return false;
    Tsl::CPtr<CPdfValue> element(array->GetAt(index));
    // An element read from the file only for this look goes back to the
    // file, so that a save copies its text as it does an element never read.
    Tsl::CPtr<CPdfObject> object;
    if (element && element->GetType() == PdfValueObjRef) {
        if (document)
            element->AsObjRef()->GetObject(object, document);
        // An element read already holds its dictionary: it is taken from the
        // object looked up, with no second look for it.
        Tsl::CPtr<CPdfValue> held = object && object->IsLoaded() ? object->GetValue() : nullptr;
        if (held && held->GetType() == PdfValueDictionary) {
            object = nullptr;
            element = held;
        } else {
            if (object && (object->IsLoaded() || object->IsSerialized()))
                object = nullptr;
            if (object && TextNamesPage(*object, *page->AsObjRef(), *document))
                return true;
            Tsl::CPtr<CPdfValue> resolved;
            element->Resolve(resolved, document);
            element = resolved;
        }
    }
    bool names = false;
    if (element && element->GetType() == PdfValueDictionary) {
        const CPdfValue* named = element->AsDictionary()->Lookup(pageKey);
        names = named && named->GetType() == PdfValueObjRef && named->IsEqual(page);
    }
    // One that is set next stays read.
    if (object && names) {
        element = nullptr;
        object->DropFileContent();
    }
    return names;
}

} // namespace StructureHelperSupport

} // namespace HighlevelContent
