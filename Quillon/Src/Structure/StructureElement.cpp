#include "Structure/StructureElement.h"

#include "Base/CheckFile.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/DocumentImpl.h"
#include "Objects/Guid.h"
#include "Objects/PdfGeneralObjectMoniker.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Structure/LogicalStructureWriter.h"
#include "Structure/StructureRecord.h"
#include "Structure/StructureTreeWalk.h"
#include "Syntax/PdfQuickValueTokens.h"
#include "Tsl/Exception.h"
#include "Typified.Enumerations.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.PageObject.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeElementDictImpl.h"
#include "Typified.Type1FormDict.h"
#include "Typified/TypifiedArray.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfEntities.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace HighlevelContent {

using namespace Quillon;
using namespace Quillon::AutoTypified;

namespace {

CTypifiedItem& ItemOf(ITypifiedItem* item)
{
    return *Tsl::CheckedCast<CTypifiedItem>(item);
}

// The kind GetElementKind gives a marked-content reference.
constexpr std::int32_t MarkedContentReferenceKind = 2;

std::int64_t IdentityOf(ITypifiedItem* item)
{
    return ItemOf(item).GetUniqueId();
}

const Tsl::CString& TypeKey()
{
    static const Tsl::CString key("Type");
    return key;
}

// The dictionary wrapped as another typed class; wrapping writes nothing.
const Tsl::CUnicodeString& ElementClassName()
{
    static const Tsl::CUnicodeString name = Tsl::CUnicodeString::FromAscii("Typified.StructureTreeElementDict");
    return name;
}

template <class I> Tsl::CPtr<I> Rewrap(ITypifiedItem* item, const Tsl::CUnicodeString& className)
{
    Tsl::CPtr<IPdfObject> object = item->GetObject();
    if (!object)
        object = item->MakeIndirect();
    Tsl::CPtr<ITypifiedItem> wrapped;
    item->GetObjectsFactory()->CreateTypified(wrapped, className, object.Get());
    return Tsl::CheckedCast<I>(wrapped);
}

Tsl::CPtr<IStructureTreeRootDict> ToRootDictionary(ITypifiedItem* item)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    static const Tsl::CUnicodeString className = Tsl::CUnicodeString::FromAscii("Typified.StructureTreeRootDict");
    return Rewrap<IStructureTreeRootDict>(item, className);
}

Tsl::CPtr<IStructureTreeElementDict> ToElementDictionary(ITypifiedItem* item)
{
    return Rewrap<IStructureTreeElementDict>(item, ElementClassName());
}

const Tsl::CString& ParentKey()
{
    static const Tsl::CString key("P");
    return key;
}

// The object a reference under P names, when it holds a dictionary; null
// otherwise, with `referenced` false when P is no reference; the value of
// P is handed to `read` when one is given.
Tsl::CPtr<CPdfObject> ReferencedParent(CTypifiedItem& item, bool& referenced, Tsl::CPtr<CPdfValue>* read = nullptr)
{
    Tsl::CPtr<CPdfValue> value = item.GetValue(ParentKey());
    if (read)
        *read = value;
    referenced = value && value->GetType() == PdfValueObjRef;
    if (!referenced)
        return nullptr;
    Tsl::CPtr<CPdfObject> object;
    value->AsObjRef()->GetObject(object, item.GetDocument());
    if (!object || !object->GetValue() || object->GetValue()->GetType() != PdfValueDictionary)
        return nullptr;
    return object;
}

// The dictionary that P names, as an element wrapper; null when P names no
// dictionary. A reference is resolved from the values (the typed getter
// refuses the structure tree root, whose Type is not StructElem, and makes
// a view of its own on the way); a P of another kind goes by the getter.
Tsl::CPtr<IStructureTreeElementDict> ParentOf(IStructureTreeElementDict* dictionary)
{
    bool referenced = false;
    CTypifiedItem& item = ItemOf(dictionary);
    Tsl::CPtr<CPdfValue> value;
    Tsl::CPtr<CPdfObject> object = ReferencedParent(item, referenced, &value);
    if (!referenced)
        return dictionary->GetP();
    if (!object)
        return nullptr;
    // The wrapper over the reference, as the getter makes one, whatever the
    // Type of the dictionary says.
    Tsl::CPtr<IStructureTreeElementDict> parent;
    if (item.GetObjectManager().TryGetTypified<CStructureTreeElementDictImpl>(value.Get(), parent) && parent)
        return parent;
    Tsl::CPtr<ITypifiedItem> wrapped;
    dictionary->GetObjectsFactory()->CreateTypified(wrapped, ElementClassName(), object.Get());
    return Tsl::CheckedCast<IStructureTreeElementDict>(wrapped);
}

// Whether the item is typed as the structure tree root.
bool IsTypedRoot(CTypifiedItem& item)
{
    static const Tsl::CString root("StructTreeRoot");
    Tsl::CString type;
    return item.GetName(TypeKey(), type) && type == root;
}

// Whether the dictionary is the top of the tree: typed as the root, or
// without parent (P names no dictionary, as ParentOf finds; a reference is
// looked at in the values, no view made: each step of a climb asks).
bool IsTopDictionary(IStructureTreeElementDict* dictionary)
{
    CTypifiedItem& item = ItemOf(dictionary);
    if (IsTypedRoot(item))
        return true;
    bool referenced = false;
    if (ReferencedParent(item, referenced))
        return false;
    return referenced || !dictionary->GetP();
}

// The chain of dictionaries from the element up to the top: the element
// first. A dictionary met twice is damage of the file.
std::vector<Tsl::CPtr<IStructureTreeElementDict>> ChainUp(IStructureTreeElementDict* element)
{
    std::vector<Tsl::CPtr<IStructureTreeElementDict>> chain{Tsl::CPtr<IStructureTreeElementDict>(element)};
    std::set<std::int64_t> visited{IdentityOf(element)};
    while (!IsTopDictionary(chain.back().Get())) {
        Tsl::CPtr<IStructureTreeElementDict> parent = ParentOf(chain.back().Get());
        CheckFileIsValid(visited.insert(IdentityOf(parent.Get())).second);
        chain.push_back(parent);
    }
    return chain;
}

Tsl::CArray<unsigned char> IdOf(IStructureTreeElementDict* dictionary)
{
    Tsl::CArray<unsigned char> bytes;
    if (!dictionary->GetID(bytes))
        bytes.RemoveAll();
    return bytes;
}

std::string IdText(IStructureTreeElementDict* dictionary)
{
    const Tsl::CArray<unsigned char> bytes = IdOf(dictionary);
    return std::string(bytes.GetSize() ? reinterpret_cast<const char*>(&bytes[0]) : "", bytes.GetSize());
}

// The children array stored under K, not made one when K is none.
CPdfArray* StoredKids(const CTypifiedItem& item)
{
    static const Tsl::CString kidsKey("K");
    Tsl::CPtr<CPdfValue> value = item.GetValue(kidsKey);
    return value ? value->GetResolvedArray(item.GetDocument()) : nullptr;
}

CPdfArray* StoredKids(ITypifiedItem* dictionary)
{
    return StoredKids(ItemOf(dictionary));
}

// The integer stored as K, when K is one MCID (no array), else null.
Tsl::CPtr<CPdfValue> StoredOneMcid(ITypifiedItem* dictionary)
{
    static const Tsl::CString kidsKey("K");
    Tsl::CPtr<CPdfValue> value = ItemOf(dictionary).GetValue(kidsKey);
    return value && value->GetType() == PdfValueInt ? value : nullptr;
}

// The object id the dictionary's own reference names; 0 for a direct one.
std::int64_t OwnTarget(const CTypifiedItem& item)
{
    const CPdfValue* bound = item.GetPdfValue().Get();
    const CPdfObjRef* own = bound && bound->GetType() == PdfValueObjRef ? bound->AsObjRef() : nullptr;
    return own ? own->GetTargetId() : 0;
}

std::int64_t OwnTarget(ITypifiedItem* dictionary)
{
    return OwnTarget(ItemOf(dictionary));
}

// The StructParents key of the stream a marked-content reference names
// with /Stm; -1 when it names no stream or one that carries none. Read from
// the values, no typed view made: each reference of an element of many is
// asked so.
std::int64_t StreamKeyOf(IMarkedContentReferenceDict* reference)
{
    static const Tsl::CString streamKey("Stm");
    static const Tsl::CString keyName("StructParents");
    CTypifiedItem& item = ItemOf(reference);
    CDocument* document = item.GetDocument();
    Tsl::CPtr<CPdfValue> value = item.GetValue(streamKey);
    if (!value || value->GetType() != PdfValueObjRef)
        return -1;
    Tsl::CPtr<CPdfObject> object;
    value->AsObjRef()->GetObject(object, document);
    Tsl::CPtr<CPdfValue> body = object && object->GetStream() ? object->GetValue() : nullptr;
    CPdfDictionary* dictionary = body ? body->GetResolvedDictionary(document) : nullptr;
    CPdfValue* key = dictionary ? dictionary->Lookup(keyName) : nullptr;
    CPdfInt* number = key ? key->GetResolvedInt(document) : nullptr;
    return number ? number->GetValue() : -1;
}

// What the child at a position of the element's K names of marked content.
CStructureRecord::TChildMark MarkOfChild(IStructureTreeElementDict* owner, std::int32_t at)
{
    using TMark = CStructureRecord::TChildMark;
    TMark mark;
    Tsl::CPtr<IStructureTreeElementChildrenArray> kids = owner->GetK();
    const std::int32_t kind = at >= 0 && at < kids->GetCount() ? kids->GetElementKind(at) : -1;
    if (kind == 1) {
        const int mcid = static_cast<int>(static_cast<std::uint32_t>(kids->GetIntAt(at)));
        if (mcid >= 0)
            mark = TMark{TMark::Mcid, 0, mcid};
    } else if (kind == MarkedContentReferenceKind) {
        Tsl::CPtr<IMarkedContentReferenceDict> reference = kids->GetMCRAt(at);
        const std::int64_t mcid = ReferencedMcid(reference.Get());
        if (mcid < 0 || mcid > INT32_MAX)
            return mark;
        mark = TMark{TMark::OtherReference, 0, static_cast<std::int32_t>(mcid)};
        const std::int64_t key = reference->HasStm() ? StreamKeyOf(reference.Get()) : -1;
        if (key >= 0 && key <= INT32_MAX)
            mark = TMark{TMark::StreamReference, static_cast<std::int32_t>(key), static_cast<std::int32_t>(mcid)};
    }
    return mark;
}

CStructureRecord::TMarkReader MarkReader(IStructureTreeElementDict* element)
{
    return [element](std::int32_t at) { return MarkOfChild(element, at); };
}

// The children of the root are elements, which name no marked content.
CStructureRecord::TMarkReader MarkReader(IStructureTreeRootDict*)
{
    return [](std::int32_t) { return CStructureRecord::TChildMark{}; };
}

// The document's index of the dictionary's children hears of an edit of
// them, made just now.
template <class D> void TellInserted(D* dictionary, int at, const std::string* id)
{
    CStructureRecord* record = CStructureRecord::Of(dictionary);
    if (CPdfArray* kids = record ? StoredKids(dictionary) : nullptr)
        record->ChildInserted(*kids, at, id, MarkReader(dictionary));
}

void TellChanged(IStructureTreeElementDict* dictionary, int at)
{
    CStructureRecord* record = CStructureRecord::Of(dictionary);
    if (CPdfArray* kids = record ? StoredKids(dictionary) : nullptr)
        record->ChildChanged(*kids, at, MarkReader(dictionary));
}

void DropKids(ITypifiedItem* dictionary)
{
    CStructureRecord* record = CStructureRecord::Of(dictionary);
    if (CPdfArray* kids = record ? StoredKids(dictionary) : nullptr)
        record->ChildrenDropped(*kids);
}

void TellRemoved(ITypifiedItem* dictionary, int at)
{
    CStructureRecord* record = CStructureRecord::Of(dictionary);
    if (CPdfArray* kids = record ? StoredKids(dictionary) : nullptr)
        record->ChildRemoved(*kids, at);
}

// The ID of the dictionary an object not read yet holds, told from its
// text as the file has it, no value made: the children of an element of
// many are asked for their IDs at once, and a child read only for its ID
// stays in the file.
class CIdTextReader final : public IPdfQuickTextReading {
public:
    TQuickScanResult Read(const char* text, std::size_t size, std::int64_t available) override
    {
        return m_tokens.ReadObject(text, size, available, CPdfObjectMoniker::MinStreamTail, m_frame);
    }

    // True when the text tells: `has` whether the dictionary holds an ID
    // string, whose bytes go to `id`. False where only a read of the object
    // tells (encrypted strings, escapes, an ID that is no plain string, a
    // key written twice, a text that is no plain dictionary).
    bool Tell(const CPdfObject& object, CDocument& document, bool& has, std::string& id)
    {
        if (object.GetDocument() != &document || document.GetStringEncryptor() || document.GetObjectEncryptor())
            return false;
        if (!object.QuickReadFileText(m_bytes, *this) || m_frame.number != object.GetObjectNumber() ||
            m_frame.generation != object.GetGeneration() || m_frame.dataStart >= 0)
            return false;
        const std::vector<CPdfQuickItem>& items = m_tokens.GetItems();
        if (items.empty() || items.front().kind != TPdfQuickItemKind::Dictionary)
            return false;
        int found = 0;
        for (std::size_t i = 1; i + 1 < items.front().end; i = m_tokens.GetItemEnd(i + 1)) {
            if (items[i].kind != TPdfQuickItemKind::Name || items[i].text != "ID")
                continue;
            if (++found > 1 || items[i + 1].kind != TPdfQuickItemKind::String)
                return false;
            id.assign(items[i + 1].text.data(), items[i + 1].text.size());
        }
        has = found == 1;
        return true;
    }

private:
    std::vector<char> m_bytes;
    CPdfQuickValueTokens m_tokens;
    CPdfQuickObjectFrame m_frame;
};

// Reads the ID bytes of the dictionary the entry at a position of the
// children array names, from the values, no view made (false for an entry
// that names no dictionary with an ID string); an object not read yet is
// told from its text where that tells. The positions found by the IDs are
// checked against the children.
std::function<bool(std::int32_t, std::string&)> ChildIdReader(const CPdfArray& array, CDocument* document)
{
    auto reader = std::make_shared<CIdTextReader>();
    return [&array, document, reader](std::int32_t at, std::string& id) {
        static const Tsl::CString idKey("ID");
        CPdfValue* entry = at >= 0 && at < array.GetSize() ? array.GetAt(at) : nullptr;
        if (entry && entry->GetType() == PdfValueObjRef && document) {
            Tsl::CPtr<CPdfObject> object;
            entry->AsObjRef()->GetObject(object, document);
            bool has = false;
            if (object && !object->IsLoaded() && !object->IsSerialized() && reader->Tell(*object, *document, has, id))
                return has;
        }
        Tsl::CPtr<CPdfValue> resolved;
        if (entry)
            entry->Resolve(resolved, document);
        CPdfDictionary* dictionary =
            resolved && resolved->GetType() == PdfValueDictionary ? resolved->AsDictionary() : nullptr;
        CPdfValue* value = dictionary ? dictionary->Lookup(idKey) : nullptr;
        CPdfString* text = value ? value->GetResolvedString(document) : nullptr;
        if (!text)
            return false;
        CByteArray bytes;
        text->GetBytes(bytes);
        id.assign(bytes.GetSize() ? reinterpret_cast<const char*>(&bytes[0]) : "", bytes.GetSize());
        return true;
    };
}

// Whether the entry at a position of the children array names an object
// still as the source file holds it (not read, or let go of unchanged).
std::function<bool(std::int32_t)> ChildInFileReader(const CPdfArray& array, CDocument* document)
{
    return [&array, document](std::int32_t at) {
        CPdfValue* entry = at >= 0 && at < array.GetSize() ? array.GetAt(at) : nullptr;
        if (!entry || entry->GetType() != PdfValueObjRef || !document)
            return false;
        // An object the table does not hold yet was never read: it is told
        // so without being made.
        CPdfObjectsManager& objects = document->GetObjectsManager();
        std::int32_t number = -1;
        std::int32_t generation = 0;
        if (objects.GetTargetPair(entry->AsObjRef()->GetTargetId(), number, generation) && number > 0 &&
            !objects.IsRegistered(number, generation))
            return true;
        Tsl::CPtr<CPdfObject> object;
        entry->AsObjRef()->GetObject(object, document);
        return object && object->GetDocument() == document && !object->IsLoaded() && !object->IsSerialized() &&
               object->HasFilePlace();
    };
}

// The index of the element among the K entries of the parent: the entry
// that is the element's own dictionary, else the first element entry with
// the same, non-empty ID (a copy of it); -1 for none. Elements without ID
// are never taken for one another.
int IndexAmongCounted(IStructureTreeElementChildrenArray* kids, IStructureTreeElementDict* element,
                      CStructureRecord* record, std::int64_t& visits)
{
    // An entry that is a reference to the element's own object is the
    // element: the entries are compared by their references, none of them
    // read or wrapped (a parent of thousands of children is asked for each).
    const CPdfValue* bound = ItemOf(element).GetPdfValue().Get();
    const CPdfObjRef* own = bound && bound->GetType() == PdfValueObjRef ? bound->AsObjRef() : nullptr;
    auto* typed = own ? dynamic_cast<CTypifiedArray*>(kids) : nullptr;
    if (const CPdfArray* array = typed ? typed->GetArray() : nullptr) {
        // A parent of many children is asked through the document's index
        // of them.
        if (array->GetSize() < CStructureRecord::IndexedChildren)
            record = nullptr;
        const std::int32_t indexed = record ? record->FindChildReference(*array, own->GetTargetId()) : -1;
        if (indexed >= 0 && kids->GetElementKind(indexed) == 0)
            return indexed;
        for (std::int32_t i = indexed >= 0 ? indexed + 1
                              : record     ? array->GetSize()
                                           : 0,
                          count = array->GetSize();
             i < count; ++i) {
            ++visits;
            const CPdfValue* entry = array->GetAt(i);
            const CPdfObjRef* reference = entry && entry->GetType() == PdfValueObjRef ? entry->AsObjRef() : nullptr;
            if (reference && reference->GetTargetId() == own->GetTargetId() && kids->GetElementKind(i) == 0)
                return i;
        }
        // Not listed itself: a copy of it is found by its ID, through the
        // index of the IDs.
        std::vector<std::int32_t> positions;
        if (record && !element->HasID())
            return -1;
        CDocument* document = ItemOf(element).GetDocument();
        if (record && record->FindChildrenWithId(*array, IdText(element), ChildIdReader(*array, document), positions,
                                                 ChildInFileReader(*array, document))) {
            for (std::int32_t at : positions) {
                Tsl::CPtr<IStructureTreeElementDict> entry =
                    kids->GetElementKind(at) == 0 ? kids->GetStructElemAt(at) : nullptr;
                if (entry && CStructureElement::HaveSameId(entry.Get(), element))
                    return at;
            }
            return -1;
        }
    }
    const std::int64_t self = IdentityOf(element);
    const bool hasId = element->HasID();
    int byId = -1;
    for (std::int32_t i = 0, count = kids->GetCount(); i < count; ++i) {
        ++visits;
        if (kids->GetElementKind(i) != 0)
            continue;
        Tsl::CPtr<IStructureTreeElementDict> entry = kids->GetStructElemAt(i);
        if (!entry)
            continue;
        if (IdentityOf(entry.Get()) == self)
            return i;
        if (hasId && byId < 0 && CStructureElement::HaveSameId(entry.Get(), element))
            byId = i;
    }
    return byId;
}

int IndexAmong(IStructureTreeElementChildrenArray* kids, IStructureTreeElementDict* element)
{
    if (!kids)
        return -1;
    CStructureRecord* record = CStructureRecord::Of(element);
    std::int64_t visits = 0;
    const int found = IndexAmongCounted(kids, element, record, visits);
    if (record)
        record->CountChildren(visits);
    return found;
}

IPdfDocument* PdfDocumentOf(ITypifiedItem* item)
{
    CDocument* document = ItemOf(item).GetDocument();
    if (!document)
        return nullptr;
    CPdfDocument* pdf = document->GetPdfDocumentPtr();
    return pdf;
}

// The identifiers of the process: the text of one GUID made on first use
// and a counter, as bytes.
const std::vector<unsigned char>& IdentifierStem()
{
    // The GUID's bytes are made once.
    static const std::vector<unsigned char> guid = [] {
        const Tsl::CUnicodeString text = GuidToUnicodeString(CreateNewGuid());
        std::vector<unsigned char> bytes;
        for (std::size_t i = 0; i < text.GetLength(); ++i) {
            const char16_t unit = text[i];
            if (unit >> 8)
                bytes.push_back(static_cast<unsigned char>(unit >> 8));
            bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        }
        return bytes;
    }();
    return guid;
}

std::atomic<std::uint64_t>& IdentifierCounter()
{
    static std::atomic<std::uint64_t> counter{0};
    return counter;
}

Tsl::CArray<unsigned char> NewIdentifier()
{
    const std::vector<unsigned char>& guid = IdentifierStem();
    // The counter's decimal digits, written from the last.
    std::uint64_t count = IdentifierCounter().fetch_add(1);
    unsigned char digits[20];
    std::size_t first = sizeof digits;
    do {
        digits[--first] = static_cast<unsigned char>('0' + count % 10);
        count /= 10;
    } while (count);
    Tsl::CArray<unsigned char> bytes;
    bytes.SetSize(guid.size() + sizeof digits - first);
    std::copy(guid.begin(), guid.end(), &bytes[0]);
    std::copy(digits + first, digits + sizeof digits, &bytes[0] + guid.size());
    return bytes;
}

// The bytes of an identifier as text, no copy made.
std::string_view BytesOf(const Tsl::CArray<unsigned char>& bytes)
{
    return bytes.GetSize() ? std::string_view(reinterpret_cast<const char*>(&bytes[0]), bytes.GetSize())
                           : std::string_view();
}

} // namespace

bool IStructureElement::ContainsChild(IStructureElement* element)
{
    if (!element)
        TSL_INTERNAL_ERROR();
    return FindChild(element, true) != -1;
}

int IStructureElement::FindChild(IStructureElement* element, bool same)
{
    if (!element)
        TSL_INTERNAL_ERROR();
    ITypifiedItem* own = nullptr;
    auto* node = dynamic_cast<CStructureElement*>(this);
    if (node)
        own = node->GetDictionary();
    else if (auto* root = dynamic_cast<CStructureElementRoot*>(this))
        own = root->GetDictionary();
    // An element's children are told and wrapped as GetChildKind and
    // GetChild do, over one read of its K for the whole look.
    const Tsl::CPtr<IStructureTreeElementChildrenArray> nodeKids = node ? node->GetDictionary()->GetK() : nullptr;
    const auto childAt = [&](int i) -> Tsl::CPtr<IStructureElement> {
        if (!nodeKids) {
            if (GetChildKind(i) != SCK_StructureElement)
                return nullptr;
            return GetChild(i);
        }
        if (i < 0 || i >= nodeKids->GetCount())
            TSL_INTERNAL_ERROR();
        if (nodeKids->GetElementKind(i) != 0)
            return nullptr;
        Tsl::CPtr<IStructureTreeElementDict> dictionary = nodeKids->GetStructElemAt(i);
        return dictionary ? Tsl::CPtr<IStructureElement>(new CStructureElement(dictionary.Get())) : nullptr;
    };
    // What IsEqual compares of the element looked for, read once, on the
    // first child compared.
    auto* source = dynamic_cast<CStructureElement*>(element);
    CStructureElement::TLikeness likeness;
    const auto equal = [&](IStructureElement& child) {
        auto* view = source ? dynamic_cast<CStructureElement*>(&child) : nullptr;
        return view ? view->IsLike(*source, likeness) : child.IsEqual(element);
    };
    const auto matches = [&](int i) {
        Tsl::CPtr<IStructureElement> child = childAt(i);
        if (!child)
            return false;
        if (!same)
            return equal(*child);
        // The same element: one dictionary, or equal with an ID that says so.
        if (auto* view = source ? dynamic_cast<CStructureElement*>(child.Get()) : nullptr;
            view && view->Item().GetUniqueId() == source->Item().GetUniqueId())
            return true;
        return equal(*child) && child->HasId();
    };
    CStructureRecord* record = source && own ? CStructureRecord::Of(own) : nullptr;
    CPdfArray* kids = record ? StoredKids(own) : nullptr;
    const int count = GetChildCount();
    // Many children: the element itself by its reference, an equal one by
    // its ID, each through the index; only an equal element without ID
    // (equal by type and text alone) is looked for among them all.
    if (kids && kids->GetSize() >= CStructureRecord::IndexedChildren && kids->GetSize() == count) {
        IStructureTreeElementDict* dictionary = source->GetDictionary();
        int first = -1;
        if (const std::int64_t target = same ? OwnTarget(dictionary) : 0) {
            const int at = record->FindChildReference(*kids, target);
            first = at >= 0 && matches(at) ? at : -1;
        }
        std::vector<std::int32_t> positions;
        if (dictionary->HasID() &&
            record->FindChildrenWithId(*kids, IdText(dictionary), ChildIdReader(*kids, ItemOf(own).GetDocument()),
                                       positions, ChildInFileReader(*kids, ItemOf(own).GetDocument()))) {
            for (std::int32_t at : positions) {
                if (first >= 0 && at >= first)
                    break;
                if (matches(at)) {
                    first = at;
                    break;
                }
            }
            return first;
        }
        if (same)
            return first;
    }
    // A few children, looked for an element with an ID: an equal child has
    // the same ID (the element itself too), told from the child's values or
    // text; only such a child is read whole.
    std::function<bool(std::int32_t, std::string&)> idOf;
    std::string sought;
    if (kids && kids->GetSize() == count && source->GetDictionary()->HasID()) {
        sought = IdText(source->GetDictionary());
        if (!sought.empty())
            idOf = ChildIdReader(*kids, ItemOf(own).GetDocument());
    }
    std::int64_t visits = 0;
    int found = -1;
    std::string id;
    for (int i = 0; i < count && found < 0; ++i) {
        ++visits;
        if (idOf && (!idOf(i, id) || id != sought))
            continue;
        if (matches(i))
            found = i;
    }
    if (CStructureRecord* counted = own ? CStructureRecord::Of(own) : nullptr)
        counted->CountChildren(visits);
    return found;
}

// ---- CStructureElement

CStructureElement::CStructureElement(IStructureTreeElementDict* dictionary) : m_dictionary(dictionary)
{
    if (!dictionary)
        TSL_INTERNAL_ERROR();
}

CTypifiedItem& CStructureElement::Item() const
{
    // The view's dictionary never changes: its item is found once.
    if (!m_item)
        m_item = &ItemOf(m_dictionary.Get());
    return *m_item;
}

Tsl::CUnicodeString CStructureElement::TypeName(int type)
{
    // The names of the S key's enumeration, one spelling for each type.
    const Tsl::CString name = StructureTypeName(type);
    return Tsl::CUnicodeString::FromAscii(name.IsEmpty() ? "Undefined" : name.Std().c_str());
}

std::uint64_t CStructureElement::IdentifiersMade() noexcept
{
    return IdentifierCounter().load();
}

bool CStructureElement::MadeSince(const std::string& id, std::uint64_t count)
{
    // The stem, then the counter's digits as NewIdentifier writes them: no
    // leading zero, at most the digits of the largest counter.
    // None made since: the stem is not made for the question either.
    const std::uint64_t made = IdentifiersMade();
    if (made <= count)
        return false;
    const std::vector<unsigned char>& stem = IdentifierStem();
    const std::size_t digits = id.size() > stem.size() ? id.size() - stem.size() : 0;
    if (!digits || digits > 20 || !std::equal(stem.begin(), stem.end(), id.begin(), [](unsigned char a, char b) {
            return a == static_cast<unsigned char>(b);
        }))
        return false;
    if (digits > 1 && id[stem.size()] == '0')
        return false;
    std::uint64_t value = 0;
    for (std::size_t i = stem.size(); i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9')
            return false;
        const auto digit = static_cast<std::uint64_t>(id[i] - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return value >= count && value < made;
}

bool CStructureElement::HaveSameId(IStructureTreeElementDict* a, IStructureTreeElementDict* b)
{
    if (!a || !b)
        TSL_INTERNAL_ERROR();
    const Tsl::CArray<unsigned char> ia = IdOf(a);
    const Tsl::CArray<unsigned char> ib = IdOf(b);
    if (ia.GetSize() != ib.GetSize())
        return false;
    for (std::size_t i = 0; i < ia.GetSize(); ++i) {
        if (ia[i] != ib[i])
            return false;
    }
    return true;
}

bool CStructureElement::IsLike(CStructureElement& other, TLikeness& likeness)
{
    // As IsEqual compares, in its order: the type, the actual text, the ID
    // bytes; each of the other's read once, when first needed.
    if (!likeness.type)
        likeness.type = static_cast<int>(other.m_dictionary->GetS());
    if (static_cast<int>(m_dictionary->GetS()) != *likeness.type)
        return false;
    if (!likeness.text)
        likeness.text = other.m_dictionary->GetActualText();
    if (m_dictionary->GetActualText() != *likeness.text)
        return false;
    if (!likeness.id)
        likeness.id = IdOf(other.m_dictionary.Get());
    const Tsl::CArray<unsigned char> id = IdOf(m_dictionary.Get());
    if (id.GetSize() != likeness.id->GetSize())
        return false;
    for (std::size_t i = 0; i < id.GetSize(); ++i) {
        if (id[i] != (*likeness.id)[i])
            return false;
    }
    return true;
}

bool CStructureElement::IsEqual(IStructureElement* other)
{
    if (!other)
        TSL_INTERNAL_ERROR();
    if (other->IsRoot())
        return false;
    auto* element = dynamic_cast<CStructureElement*>(other);
    if (!element)
        return false;
    IStructureTreeElementDict* theirs = element->GetDictionary();
    return m_dictionary->GetS() == theirs->GetS() && m_dictionary->GetActualText() == theirs->GetActualText() &&
           HaveSameId(m_dictionary.Get(), theirs);
}

Tsl::CPtr<IStructureElement> CStructureElement::GetParent()
{
    Tsl::CPtr<IStructureTreeElementDict> parent = ParentDictionary(m_dictionary.Get());
    if (!parent)
        return nullptr;
    if (IsTopDictionary(parent.Get()))
        return Tsl::CPtr<IStructureElement>(new CStructureElementRoot(ToRootDictionary(parent.Get()).Get()));
    return Tsl::CPtr<IStructureElement>(new CStructureElement(parent.Get()));
}

Tsl::CPtr<IStructureTreeElementDict> CStructureElement::ParentDictionaryAndIndex(IStructureTreeElementDict* dictionary,
                                                                                 int& index)
{
    index = -1;
    Tsl::CPtr<IStructureTreeElementDict> parent = IsTypedRoot(ItemOf(dictionary)) ? nullptr : ParentOf(dictionary);
    if (parent)
        index = IndexAmong(parent->GetK().Get(), dictionary);
    return parent;
}

Tsl::CPtr<IStructureTreeElementDict> CStructureElement::ParentDictionary(IStructureTreeElementDict* dictionary)
{
    return IsTopDictionary(dictionary) ? nullptr : ParentOf(dictionary);
}

bool CStructureElement::IsTopOfTree(IStructureTreeElementDict* dictionary)
{
    return IsTopDictionary(dictionary);
}

namespace {

// The index of the first entry of the parent's K array that is a reference
// to the object of the target (an element entry, the dictionary it names
// being typed as one); -1 for none. Many children are asked through the
// document's index of them. The array looked in goes to `array` (null for a
// K that is the one reference); the parent's K array found just before, in
// a pass that changes nothing in between, may be given as `found`, with an
// entry to look at first (`near`): where it is a reference to the object,
// its index is given, which need not be that of the first such entry.
std::int32_t ListedByReference(CDocument* document, const CPdfDictionary& parent, std::int64_t target,
                               CPdfArray*& array, CPdfArray* found = nullptr, std::int32_t near = -1)
{
    static const Tsl::CString kidsKey("K");
    array = nullptr;
    CPdfArray* kids = found;
    if (!kids) {
        CPdfValue* value = parent.Lookup(kidsKey);
        // A K of one child: the reference itself.
        if (value && value->GetType() == PdfValueObjRef && value->AsObjRef()->GetTargetId() == target)
            return 0;
        kids = value ? value->GetResolvedArray(document) : nullptr;
    }
    if (!kids)
        return -1;
    array = kids;
    CPdfDocument* pdf = document ? document->GetPdfDocumentPtr() : nullptr;
    CStructureRecord* record = pdf ? &CStructureRecord::Of(*pdf) : nullptr;
    const std::int32_t count = kids->GetSize();
    if (found && near >= 0 && near < count) {
        const CPdfValue* entry = kids->GetAt(near);
        if (record)
            record->CountChildren(1);
        if (entry && entry->GetType() == PdfValueObjRef && entry->AsObjRef()->GetTargetId() == target)
            return near;
    }
    if (record && count >= CStructureRecord::IndexedChildren)
        return record->FindChildReference(*kids, target);
    for (std::int32_t i = 0; i < count; ++i) {
        const CPdfValue* entry = kids->GetAt(i);
        if (entry && entry->GetType() == PdfValueObjRef && entry->AsObjRef()->GetTargetId() == target) {
            if (record)
                record->CountChildren(i + 1);
            return i;
        }
    }
    return -1;
}

} // namespace

bool CStructureElement::ReadParentStep(CDocument* document, CPdfDictionary& dictionary, std::int64_t target,
                                       const Quillon::CObjectIdSet* known, TParentStep& step, const TParentStep* hint)
{
    // A dictionary typed as neither an element nor the root is no element
    // entry of a K array: what stands for it there is looked for by the
    // typed step.
    const TStoredType own = StoredTypeOf(dictionary);
    if (own != TStoredType::None && own != TStoredType::Element)
        return false;
    const CPdfValue* above = dictionary.Lookup(ParentKey());
    Tsl::CPtr<CPdfValue> parent;
    // The parent's K array with it, where the step before found one.
    CPdfArray* kids = nullptr;
    std::int32_t near = -1;
    if (hint && hint->parent && above && above->GetType() == PdfValueObjRef &&
        above->AsObjRef()->GetTargetId() == hint->target) {
        parent = hint->parent;
        kids = hint->kids;
        near = hint->listedAt >= 0 ? hint->listedAt + 1 : -1;
    } else if (above) {
        parent = ReferencedDictionary(*above, document);
    }
    if (!parent)
        return false;
    CPdfDictionary& held = *parent->AsDictionary();
    step.listedAt = ListedByReference(document, held, target, step.kids, kids, near);
    if (step.listedAt < 0)
        return false;
    if (!step.kids)
        step.listedAt = -1;
    step.target = above->AsObjRef()->GetTargetId();
    step.identity = held.Get();
    step.parent = parent;
    step.ends = known && known->Contains(step.identity);
    if (step.ends)
        return true;
    const TStoredType type = StoredTypeOf(held);
    if (type == TStoredType::Indirect)
        return false;
    step.ends = type == TStoredType::Root;
    if (!step.ends) {
        const CPdfValue* next = held.Lookup(ParentKey());
        if (next && next->GetType() != PdfValueObjRef)
            return false;
        step.ends = !next || !ReferencedDictionary(*next, document);
    }
    return true;
}

namespace {

// Whether the dictionary's P is still the reference a step of its climb
// read, so that the parent and K the step found stand.
bool StepHolds(const CPdfDictionary* own, const CStructureElement::TParentStep* above)
{
    const CPdfValue* named = own && above && above->parent ? own->Lookup(ParentKey()) : nullptr;
    return named && named->GetType() == PdfValueObjRef && named->AsObjRef()->GetTargetId() == above->target;
}

} // namespace

std::int64_t CStructureElement::ReadParentIdentity(IStructureTreeElementDict* dictionary)
{
    return ReadParentIdentity(ItemOf(dictionary));
}

std::int64_t CStructureElement::ParentIdentity()
{
    return ReadParentIdentity(Item());
}

std::int64_t CStructureElement::ParentIdentity(const TParentStep& above)
{
    CTypifiedItem& item = Item();
    const CPdfDictionary* own = item.GetDictionary();
    const TStoredType type = own ? StoredTypeOf(*own) : TStoredType::Indirect;
    if ((type == TStoredType::None || type == TStoredType::Element) && StepHolds(own, &above))
        return above.identity;
    return ReadParentIdentity(item);
}

std::int64_t CStructureElement::ReadParentIdentity(const CTypifiedItem& item)
{
    const CPdfDictionary* own = item.GetDictionary();
    const TStoredType type = own ? StoredTypeOf(*own) : TStoredType::Indirect;
    if (type != TStoredType::None && type != TStoredType::Element && type != TStoredType::Other)
        return -1;
    const CPdfValue* above = own->Lookup(ParentKey());
    if (CStructureRecord* record = above ? CStructureRecord::Of(item) : nullptr)
        record->CountParentReadAgain();
    Tsl::CPtr<CPdfValue> parent = above ? ReferencedDictionary(*above, item.GetDocument()) : nullptr;
    return parent ? parent->AsDictionary()->Get() : -1;
}

Tsl::CPtr<IStructureElement> CStructureElement::GetParentAndIndex(int& index)
{
    Tsl::CPtr<IStructureTreeElementDict> parent = ParentDictionaryAndIndex(m_dictionary.Get(), index);
    if (!parent)
        return nullptr;
    if (IsTopDictionary(parent.Get()))
        return Tsl::CPtr<IStructureElement>(new CStructureElementRoot(ToRootDictionary(parent.Get()).Get()));
    return Tsl::CPtr<IStructureElement>(new CStructureElement(parent.Get()));
}

int CStructureElement::GetIndexInParent()
{
    if (IsTopDictionary(m_dictionary.Get()))
        return -1;
    Tsl::CPtr<IStructureTreeElementDict> parent = ParentOf(m_dictionary.Get());
    return IndexAmong(parent->GetK().Get(), m_dictionary.Get());
}

Tsl::CPtr<IStructureElement> CStructureElement::GetRoot()
{
    std::vector<Tsl::CPtr<IStructureTreeElementDict>> chain = ChainUp(m_dictionary.Get());
    if (chain.size() == 1)
        return Tsl::CPtr<IStructureElement>(new CStructureElement(m_dictionary.Get()));
    return Tsl::CPtr<IStructureElement>(new CStructureElementRoot(ToRootDictionary(chain.back().Get()).Get()));
}

void CStructureElement::GetPathFromRoot(Tsl::CArray<Tsl::CPtr<IStructureElement>>& path)
{
    std::vector<Tsl::CPtr<IStructureTreeElementDict>> chain = ChainUp(m_dictionary.Get());
    path.Add(Tsl::CPtr<IStructureElement>(new CStructureElementRoot(ToRootDictionary(chain.back().Get()).Get())));
    for (std::size_t i = chain.size() - 1; i-- > 0;)
        path.Add(Tsl::CPtr<IStructureElement>(new CStructureElement(chain[i].Get())));
}

CStructureElement::TIdPassAnswers CStructureElement::SetHasIdInPass(bool hasId, const TParentStep& above)
{
    TIdPassAnswers answers;
    if (SetHasIdInPass(*m_dictionary, Item(), hasId, above, answers))
        return answers;
    SetHasId(hasId, above);
    answers.parentOfElements = HasElementChildren();
    answers.parentId = ParentIdentity(above);
    return answers;
}

bool CStructureElement::SetHasIdInPass(IStructureTreeElementDict& dictionary, CTypifiedItem& item, bool hasId,
                                       const TParentStep& above, TIdPassAnswers& answers)
{
    static const Tsl::CString idKey("ID");
    static const Tsl::CString kidsKey("K");
    // The climb that read the step took the dictionary from its object, and
    // found it typed as an element or not typed: the pass changes no Type.
    const CPdfDictionary* own = above.own ? above.own->AsDictionary() : item.GetDictionary();
    const TStoredType type = above.own ? TStoredType::Element : own ? StoredTypeOf(*own) : TStoredType::Indirect;
    if ((type != TStoredType::None && type != TStoredType::Element) || !StepHolds(own, &above))
        return false;
    // A K that is absent or one MCID holds no element; setting the ID
    // changes neither K nor P, and the parent is the step's.
    const CPdfValue* kids = own->Lookup(kidsKey);
    const bool listsChildren = kids && kids->GetType() != PdfValueInt;
    answers.parentId = above.identity;
    // HasId, as the typed HasID reads it; the ID set or removed through
    // the typed setters, and the parent's index told of it from the step.
    if (own->HasKey(idKey) != hasId) {
        Tsl::CArray<unsigned char> id;
        ChangeId(dictionary, hasId, id);
        CDocument* document = item.GetDocument();
        CPdfDocument* pdf = above.kids && document ? document->GetPdfDocumentPtr() : nullptr;
        if (pdf)
            CStructureRecord::Of(*pdf).ChildIdChanged(*above.kids, OwnTarget(item), BytesOf(id));
    }
    answers.parentOfElements = listsChildren && AnyElementChild(dictionary, item);
    return true;
}

bool CStructureElement::HasElementChildren()
{
    static const Tsl::CString kidsKey("K");
    CTypifiedItem& item = Item();
    const Tsl::CPtr<CPdfValue> value = item.GetValue(kidsKey);
    if (!value || value->GetType() == PdfValueInt)
        return false;
    return AnyElementChild();
}

bool CStructureElement::AnyElementChild()
{
    return AnyElementChild(*m_dictionary, Item());
}

bool CStructureElement::AnyElementChild(IStructureTreeElementDict& dictionary, CTypifiedItem& item)
{
    CStructureRecord* record = CStructureRecord::Of(item);
    const auto look = [&dictionary, record] {
        Tsl::CPtr<IStructureTreeElementChildrenArray> kids = dictionary.GetK();
        for (int k = 0, count = kids->GetCount(); k < count; ++k) {
            if (record)
                record->CountChildren(1);
            if (kids->GetElementKind(k) == 0)
                return true;
        }
        return false;
    };
    // A K of many children, a form's Figure named by a reference from each
    // page, say, is looked over once, then kept in step by its edits.
    CPdfArray* kids = record ? StoredKids(item) : nullptr;
    return kids ? record->HoldsElement(*kids, look) : look();
}

int CStructureElement::GetChildCount()
{
    return m_dictionary->GetK()->GetCount();
}

TStructureChildKind CStructureElement::GetChildKind(int index)
{
    Tsl::CPtr<IStructureTreeElementChildrenArray> kids = m_dictionary->GetK();
    if (index < 0 || index >= kids->GetCount())
        TSL_INTERNAL_ERROR();
    switch (kids->GetElementKind(index)) {
    case 0:
        return SCK_StructureElement;
    case 1:
        return SCK_MarkedContentId;
    default:
        return SCK_Other;
    }
}

int CStructureElement::GetMarkedContentId(int index)
{
    if (GetChildKind(index) != SCK_MarkedContentId)
        TSL_INTERNAL_ERROR();
    return static_cast<int>(static_cast<std::uint32_t>(m_dictionary->GetK()->GetIntAt(index)));
}

void CStructureElement::InsertMarkedContentId(int index, int id)
{
    m_dictionary->GetK()->InsertIntAt(index, static_cast<std::int64_t>(id));
    TellInserted(m_dictionary.Get(), index, nullptr);
}

int CStructureElement::GetReferencedMarkedContentId(int index)
{
    Tsl::CPtr<IStructureTreeElementChildrenArray> kids = m_dictionary->GetK();
    if (index < 0 || index >= kids->GetCount())
        TSL_INTERNAL_ERROR();
    // Only an entry already typed MCR is wrapped: wrapping another would
    // write the type into it.
    if (kids->GetElementKind(index) != MarkedContentReferenceKind)
        return -1;
    Tsl::CPtr<IMarkedContentReferenceDict> reference = kids->GetMCRAt(index);
    const std::int64_t mcid = ReferencedMcid(reference.Get());
    return mcid >= 0 && mcid <= INT32_MAX ? static_cast<int>(mcid) : -1;
}

bool CStructureElement::NamesMarkedContent(int index, int key, int mcid)
{
    if (key < 0 || mcid < 0)
        return false;
    // K and the reference read once: an element of many children is asked
    // of each that may name it.
    Tsl::CPtr<IStructureTreeElementChildrenArray> kids = m_dictionary->GetK();
    if (index < 0 || index >= kids->GetCount())
        TSL_INTERNAL_ERROR();
    const std::int32_t kind = kids->GetElementKind(index);
    if (kind == 1)
        return static_cast<int>(static_cast<std::uint32_t>(kids->GetIntAt(index))) == mcid;
    if (kind != MarkedContentReferenceKind)
        return false;
    Tsl::CPtr<IMarkedContentReferenceDict> reference = kids->GetMCRAt(index);
    if (ReferencedMcid(reference.Get()) != mcid)
        return false;
    if (reference->HasStm())
        return StreamKeyOf(reference.Get()) == key;
    // A Pg that names no page leaves the reference on no page.
    Tsl::CPtr<IPageObject> page = reference->HasPg() ? reference->GetPg() : m_dictionary->GetPg();
    return page && page->HasStructParents() && page->GetStructParents() == key;
}

std::vector<int> CStructureElement::FindChildrenNaming(int key, int mcid, bool firstOnly)
{
    std::vector<int> found;
    if (key < 0 || mcid < 0)
        return found;
    CStructureRecord* record = CStructureRecord::Of(m_dictionary.Get());
    // A K of one MCID is told from the value as stored, no view of K made.
    if (const Tsl::CPtr<CPdfValue> value = StoredOneMcid(m_dictionary.Get())) {
        if (record)
            record->CountChildren(1);
        if (static_cast<int>(static_cast<std::uint32_t>(value->AsInt()->GetValue())) == mcid)
            found.push_back(0);
        return found;
    }
    CPdfArray* kids = record ? StoredKids(m_dictionary.Get()) : nullptr;
    const int count = GetChildCount();
    std::vector<std::int32_t> positions;
    // Many children: those that may name it, through the index of their
    // marks.
    if (kids && kids->GetSize() == count &&
        record->FindChildrenNaming(*kids, key, mcid, MarkReader(m_dictionary.Get()), positions)) {
        for (std::int32_t at : positions) {
            if (!NamesMarkedContent(at, key, mcid)) {
                TellChanged(m_dictionary.Get(), at);
                continue;
            }
            found.push_back(at);
            if (firstOnly)
                break;
        }
        return found;
    }
    // A few children: an MCID child is told by its integer as stored, no
    // view of K made; any other child is asked as it stands.
    CPdfArray* stored = kids ? kids : StoredKids(m_dictionary.Get());
    std::int64_t visits = 0;
    for (int i = 0; i < count; ++i) {
        ++visits;
        const CPdfValue* entry = stored && stored->GetSize() == count ? stored->GetAt(i) : nullptr;
        const bool names = entry && entry->GetType() == PdfValueInt
                               ? static_cast<int>(static_cast<std::uint32_t>(entry->AsInt()->GetValue())) == mcid
                               : NamesMarkedContent(i, key, mcid);
        if (names) {
            found.push_back(i);
            if (firstOnly)
                break;
        }
    }
    if (record)
        record->CountChildren(visits);
    return found;
}

void CStructureElement::ChildChanged(int index)
{
    TellChanged(m_dictionary.Get(), index);
}

void CStructureElement::ChildInserted(int index)
{
    TellInserted(m_dictionary.Get(), index, nullptr);
}

Tsl::CPtr<IMarkedContentReferenceDict> CStructureElement::CopyMarkedContentReference(int index)
{
    // A K of one MCID holds no reference.
    if (index == 0 && StoredOneMcid(m_dictionary.Get()))
        return nullptr;
    if (GetReferencedMarkedContentId(index) == -1)
        return nullptr;
    Tsl::CPtr<IMarkedContentReferenceDict> reference = m_dictionary->GetK()->GetMCRAt(index);
    Tsl::CPtr<IMarkedContentReferenceDict> copy;
    reference->Clone(copy);
    return copy;
}

void CStructureElement::InsertMarkedContentReference(int index, IMarkedContentReferenceDict* reference)
{
    if (!reference)
        TSL_INTERNAL_ERROR();
    if (index < 0 || index > GetChildCount())
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IMarkedContentReferenceDict> copy;
    reference->Clone(copy);
    m_dictionary->GetK()->InsertMCRAt(index, copy.Get());
    TellInserted(m_dictionary.Get(), index, nullptr);
}

Tsl::CPtr<IStructureElement> CStructureElement::GetChild(int index)
{
    if (GetChildKind(index) != SCK_StructureElement)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IStructureTreeElementDict> child = m_dictionary->GetK()->GetStructElemAt(index);
    if (!child)
        return nullptr;
    return Tsl::CPtr<IStructureElement>(new CStructureElement(child.Get()));
}

void CStructureElement::InsertChild(int index, IStructureElement* element)
{
    if (!element)
        TSL_INTERNAL_ERROR();
    if (element->IsRoot())
        TSL_INTERNAL_ERROR();
    if (index < 0 || index > GetChildCount())
        TSL_INTERNAL_ERROR();
    if (ContainsChild(element))
        TSL_INTERNAL_ERROR();
    auto* source = dynamic_cast<CStructureElement*>(element);
    if (!source)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IStructureTreeElementDict> copy;
    source->GetDictionary()->Clone(copy);
    Tsl::CPtr<IStructureTreeElementChildrenArray> kids = m_dictionary->GetK();
    kids->InsertStructElemAt(index, copy.Get());
    const std::string id = IdText(copy.Get());
    TellInserted(m_dictionary.Get(), index, &id);
    Tsl::CPtr<IStructureTreeElementDict> inserted = kids->GetStructElemAt(index);
    CheckFileIsValid(!!inserted);
    inserted->SetP(m_dictionary.Get());
    CheckFileIsValid(IndexAmong(m_dictionary->GetK().Get(), inserted.Get()) == index);
}

Tsl::CPtr<IStructureElement> CStructureElement::InsertNewChild(int index)
{
    Tsl::CPtr<IStructureTreeElementDict> child = m_dictionary->GetK()->InsertNewStructElem(index);
    const std::string none;
    TellInserted(m_dictionary.Get(), index, &none);
    child->SetP(m_dictionary.Get());
    if (Tsl::CPtr<IPageObject> page = m_dictionary->GetPg())
        child->SetPg(page.Get());
    return Tsl::CPtr<IStructureElement>(new CStructureElement(child.Get()));
}

void CStructureElement::RemoveChild(int index)
{
    m_dictionary->GetK()->RemoveAt(index);
    TellRemoved(m_dictionary.Get(), index);
}

void CStructureElement::RemoveAllChildren()
{
    DropKids(m_dictionary.Get());
    m_dictionary->RemoveK();
}

Tsl::CPtr<IStructureElement> CStructureElement::Clone()
{
    Tsl::CPtr<IStructureTreeElementDict> copy;
    m_dictionary->Clone(copy);
    return Tsl::CPtr<IStructureElement>(new CStructureElement(copy.Get()));
}

void CStructureElement::SetHasId(bool hasId)
{
    SetHasIdTelling(hasId, nullptr);
}

void CStructureElement::SetHasId(bool hasId, const TParentStep& above)
{
    SetHasIdTelling(hasId, &above);
}

void CStructureElement::ChangeId(IStructureTreeElementDict& dictionary, bool hasId, Tsl::CArray<unsigned char>& stored)
{
    if (!hasId) {
        dictionary.RemoveID();
        stored.RemoveAll();
        return;
    }
    stored = NewIdentifier();
    dictionary.SetID(stored);
}

void CStructureElement::SetHasIdTelling(bool hasId, const TParentStep* step)
{
    if (hasId == HasId())
        return;
    Tsl::CArray<unsigned char> stored;
    ChangeId(*m_dictionary, hasId, stored);
    const std::string_view id = BytesOf(stored);
    // The parent's index of its children's IDs hears of it; a parent named
    // by a reference is read from the values, no view made, or taken from
    // the step of the climb that read it.
    CTypifiedItem& item = Item();
    CDocument* document = item.GetDocument();
    const CPdfDictionary* own = item.GetDictionary();
    const CPdfValue* above = own ? own->Lookup(ParentKey()) : nullptr;
    if (above && above->GetType() == PdfValueObjRef) {
        static const Tsl::CString kidsKey("K");
        CPdfArray* array = nullptr;
        if (StepHolds(own, step)) {
            array = step->kids;
        } else {
            if (CStructureRecord* record = CStructureRecord::Of(item))
                record->CountParentReadAgain();
            const Tsl::CPtr<CPdfValue> parent = ReferencedDictionary(*above, document);
            CPdfValue* kids = parent ? parent->AsDictionary()->Lookup(kidsKey) : nullptr;
            array = kids ? kids->GetResolvedArray(document) : nullptr;
        }
        CPdfDocument* pdf = array ? document->GetPdfDocumentPtr() : nullptr;
        if (pdf)
            CStructureRecord::Of(*pdf).ChildIdChanged(*array, OwnTarget(item), id);
        return;
    }
    Tsl::CPtr<IStructureTreeElementDict> parent = ParentOf(m_dictionary.Get());
    CStructureRecord* record = parent ? CStructureRecord::Of(parent.Get()) : nullptr;
    if (CPdfArray* kids = record ? StoredKids(parent.Get()) : nullptr)
        record->ChildIdChanged(*kids, OwnTarget(m_dictionary.Get()), IdText(m_dictionary.Get()));
}

bool CStructureElement::HasId()
{
    return m_dictionary->HasID();
}

Tsl::CUnicodeString CStructureElement::GetType()
{
    return TypeName(static_cast<int>(m_dictionary->GetS()));
}

void CStructureElement::RemovePage()
{
    m_dictionary->RemovePg();
}

void CStructureElement::SetPage(const Tsl::CPtr<IPageObject>& page)
{
    if (!page)
        TSL_INTERNAL_ERROR();
    m_dictionary->SetPg(page.Get());
}

Tsl::CUnicodeString CStructureElement::GetId()
{
    const Tsl::CArray<unsigned char> bytes = IdOf(m_dictionary.Get());
    Tsl::CUnicodeString text;
    for (std::size_t i = 0; i < bytes.GetSize(); ++i)
        text += Tsl::CUnicodeString::Format("%02x", bytes[i]);
    return text;
}

void CStructureElement::CheckParentChain()
{
    // Up to the root, each element listed in its parent's K; a broken or
    // looping chain is damage of the file.
    std::set<std::int64_t> visited;
    Tsl::CPtr<IStructureElement> at(this);
    while (!at->IsRoot()) {
        auto* element = Tsl::CheckedCast<CStructureElement>(at.Get());
        CheckFileIsValid(visited.insert(IdentityOf(element->GetDictionary())).second);
        Tsl::CPtr<IStructureElement> parent = at->GetParent();
        CheckFileIsValid(parent && at->GetIndexInParent() != -1);
        at = parent;
    }
}

IPdfDocument* CStructureElement::GetDocument()
{
    return PdfDocumentOf(m_dictionary.Get());
}

void CStructureElement::UpdateChildrenParents()
{
    // The chain above is checked first, so a loop changes nothing; a child
    // that is this element or one above it keeps its P, which would
    // otherwise close a loop.
    std::vector<Tsl::CPtr<IStructureTreeElementDict>> chain = ChainUp(m_dictionary.Get());
    std::set<std::int64_t> above;
    for (const Tsl::CPtr<IStructureTreeElementDict>& dictionary : chain)
        above.insert(IdentityOf(dictionary.Get()));
    Tsl::CPtr<IStructureTreeElementChildrenArray> kids = m_dictionary->GetK();
    for (std::int32_t i = 0, count = kids->GetCount(); i < count; ++i) {
        if (kids->GetElementKind(i) != 0)
            continue;
        Tsl::CPtr<IStructureTreeElementDict> child = kids->GetStructElemAt(i);
        if (!child || above.count(IdentityOf(child.Get())))
            continue;
        if (Tsl::CPtr<IStructureTreeElementDict> p = ParentOf(child.Get());
            p && IdentityOf(p.Get()) == IdentityOf(m_dictionary.Get()))
            continue;
        child->SetP(m_dictionary.Get());
    }
}

void CStructureElement::SetActualText(const Tsl::CUnicodeString& text)
{
    m_dictionary->SetActualText(text);
}

void CStructureElement::SetType(int type)
{
    if (StructureTypeName(type).IsEmpty())
        TSL_INTERNAL_ERROR();
    m_dictionary->SetS(static_cast<TStructureTreeElementDictS>(type));
}

// ---- CStructureElementRoot

CStructureElementRoot::CStructureElementRoot(IStructureTreeRootDict* dictionary) : m_dictionary(dictionary)
{
    if (!dictionary)
        TSL_INTERNAL_ERROR();
}

bool CStructureElementRoot::IsEqual(IStructureElement* other)
{
    if (!other)
        TSL_INTERNAL_ERROR();
    return other->IsRoot();
}

Tsl::CPtr<IStructureElement> CStructureElementRoot::GetRoot()
{
    return Tsl::CPtr<IStructureElement>(new CStructureElementRoot(m_dictionary.Get()));
}

void CStructureElementRoot::GetPathFromRoot(Tsl::CArray<Tsl::CPtr<IStructureElement>>& path)
{
    path.Add(GetRoot());
}

int CStructureElementRoot::GetChildCount()
{
    return m_dictionary->GetKCount();
}

int CStructureElementRoot::GetMarkedContentId(int)
{
    TSL_INTERNAL_ERROR();
}

void CStructureElementRoot::InsertMarkedContentId(int, int)
{
    TSL_INTERNAL_ERROR();
}

void CStructureElementRoot::InsertMarkedContentReference(int, IMarkedContentReferenceDict*)
{
    TSL_INTERNAL_ERROR();
}

Tsl::CPtr<IStructureElement> CStructureElementRoot::GetChild(int index)
{
    if (index < 0)
        return nullptr;
    Tsl::CPtr<IStructureTreeElementDict> child = m_dictionary->GetK(index);
    if (!child)
        return nullptr;
    return Tsl::CPtr<IStructureElement>(new CStructureElement(child.Get()));
}

void CStructureElementRoot::InsertChild(int index, IStructureElement* element)
{
    if (!element)
        TSL_INTERNAL_ERROR();
    if (element->IsRoot())
        TSL_INTERNAL_ERROR();
    if (index < 0 || index > GetChildCount())
        TSL_INTERNAL_ERROR();
    auto* source = dynamic_cast<CStructureElement*>(element);
    CheckFileIsValid(source && source->GetDictionary());
    Tsl::CPtr<IStructureTreeElementDict> self = ToElementDictionary(m_dictionary.Get());
    Tsl::CPtr<IStructureTreeElementDict> copy;
    source->GetDictionary()->Clone(copy);
    m_dictionary->InsertK(index, copy.Get());
    const std::string id = IdText(copy.Get());
    TellInserted(m_dictionary.Get(), index, &id);
    Tsl::CPtr<IStructureTreeElementDict> inserted = m_dictionary->GetK(index);
    CheckFileIsValid(!!inserted);
    inserted->SetP(self.Get());
}

Tsl::CPtr<IStructureElement> CStructureElementRoot::InsertNewChild(int index)
{
    if (index < 0 || index > GetChildCount())
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IStructureTreeElementDict> self = ToElementDictionary(m_dictionary.Get());
    Tsl::CPtr<IStructureTreeElementDict> child = m_dictionary->InsertNewK(index, true);
    const std::string none;
    TellInserted(m_dictionary.Get(), index, &none);
    child->SetP(self.Get());
    return Tsl::CPtr<IStructureElement>(new CStructureElement(child.Get()));
}

void CStructureElementRoot::RemoveChild(int index)
{
    if (index < 0 || index >= GetChildCount())
        TSL_INTERNAL_ERROR();
    m_dictionary->RemoveKAt(index);
    TellRemoved(m_dictionary.Get(), index);
}

void CStructureElementRoot::RemoveAllChildren()
{
    DropKids(m_dictionary.Get());
    m_dictionary->RemoveK();
}

Tsl::CUnicodeString CStructureElementRoot::GetType()
{
    return Tsl::CUnicodeString::FromAscii("Root");
}

Tsl::CUnicodeString CStructureElementRoot::GetId()
{
    return Tsl::CUnicodeString::FromAscii("Root");
}

IPdfDocument* CStructureElementRoot::GetDocument()
{
    return PdfDocumentOf(m_dictionary.Get());
}

void CStructureElementRoot::UpdateChildrenParents()
{
    // A child whose P is a reference to the root's own object is passed
    // over from the values, no view made: each content's ID pass asks of
    // every child of the root.
    static const Tsl::CString kidsKey("K");
    CTypifiedItem& item = ItemOf(m_dictionary.Get());
    CDocument* document = item.GetDocument();
    const std::int64_t own = OwnTarget(m_dictionary.Get());
    const CPdfDictionary* stored = own ? item.GetDictionary() : nullptr;
    CPdfValue* kids = stored ? stored->Lookup(kidsKey) : nullptr;
    CPdfArray* array = kids ? kids->GetResolvedArray(document) : nullptr;
    const auto namesRoot = [&](int i) {
        const CPdfValue* entry = array ? (i < array->GetSize() ? array->GetAt(i) : nullptr) : i == 0 ? kids : nullptr;
        const Tsl::CPtr<CPdfValue> child = entry ? ReferencedDictionary(*entry, document) : nullptr;
        const CPdfValue* parent = child ? child->AsDictionary()->Lookup(ParentKey()) : nullptr;
        return parent && parent->GetType() == PdfValueObjRef && parent->AsObjRef()->GetTargetId() == own;
    };
    // A root that is no object of its own is made one by its element view.
    Tsl::CPtr<IStructureTreeElementDict> self = own ? nullptr : ToElementDictionary(m_dictionary.Get());
    const std::int64_t identity = IdentityOf(m_dictionary.Get());
    for (int i = 0, count = GetChildCount(); i < count; ++i) {
        if (kids && namesRoot(i))
            continue;
        if (!self)
            self = ToElementDictionary(m_dictionary.Get());
        Tsl::CPtr<IStructureTreeElementDict> child = m_dictionary->GetK(i);
        if (!child || IdentityOf(child.Get()) == identity)
            continue;
        if (Tsl::CPtr<IStructureTreeElementDict> p = ParentOf(child.Get()); p && IdentityOf(p.Get()) == identity)
            continue;
        child->SetP(self.Get());
    }
}

} // namespace HighlevelContent
