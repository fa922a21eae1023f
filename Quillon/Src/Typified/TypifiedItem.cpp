// Binding and identity of typed dictionaries, and the raw access by key.
#include "TypifiedItem.h"

#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "Values/PdfValueCreator.h"
#include "Base/QuillonMessages.h"
#include "Tsl/Archive.h"
#include "Typified/TypifiedStreamImpl.h"

#include <typeinfo>
#include <vector>

namespace Quillon::AutoTypified {

namespace {

constexpr int ArchiveVersion = 0;

const Tsl::CString TypeKey("Type");

const Tsl::CArray<CTypifiedKeyInfo>& EmptyKeyTable()
{
    static const Tsl::CArray<CTypifiedKeyInfo> table;
    return table;
}

} // namespace

CTypifiedItem::CTypifiedItem() : m_cell(new CTypifiedObjectManager()) {}

// The cell goes first, then the bound value.
CTypifiedItem::~CTypifiedItem() = default;

// Binding ------------------------------------------------------------------------------------------

void CTypifiedItem::Initialize(CTypifiedObjectsFactory* factory, CPdfValue* value)
{
    if (m_value)
        TSL_INTERNAL_ERROR();
    if (!value || value->GetType() != PdfValueDictionary)
        TSL_INTERNAL_ERROR();
    if (!factory)
        TSL_INTERNAL_ERROR();
    m_cell->SetFactory(factory);
    Rebind(value);
}

void CTypifiedItem::Attach(CPdfObject* object)
{
    if (m_value)
        TSL_INTERNAL_ERROR();
    if (!object)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, object);
    Rebind(reference.Get());
}

const Tsl::CArray<CTypifiedKeyInfo>& CTypifiedItem::GetKeyTable() const
{
    return EmptyKeyTable();
}

void CTypifiedItem::CheckValueKinds(std::int32_t) const {}

void CTypifiedItem::ValidateChildren(CValidationVisited&, std::int32_t) const {}

void CTypifiedItem::ValidateOnce(CValidationVisited& visited, std::int32_t level) const
{
    if (!visited.insert(GetUniqueId()).second)
        return;
    CheckValueKinds(level);
    ValidateChildren(visited, level);
}

void CTypifiedItem::WriteFixedNames(const TFixedName* names)
{
    if (!names)
        TSL_INTERNAL_ERROR();
    CPdfDictionary* dictionary = GetDictionary();
    if (!dictionary || !dictionary->IsMadeForKind())
        return;
    for (const TFixedName* fixed = names; fixed->key != nullptr; ++fixed) {
        if (!dictionary->HasKey(*fixed->key))
            dictionary->SetAt(*fixed->key, m_cell->CreateName(Tsl::CString(fixed->name)).Get());
    }
}

const TFixedName* CTypifiedItem::GetFixedNames() const
{
    return FixedNames;
}

bool CTypifiedItem::IsMade() const
{
    const CPdfDictionary* dictionary = GetDictionary();
    return dictionary && dictionary->IsMadeForKind();
}

bool CTypifiedItem::AgreesWithFixedNames(const CPdfDictionary& dictionary, CDocument* document, const TFixedName* names)
{
    if (!names)
        TSL_INTERNAL_ERROR();
    for (const TFixedName* fixed = names; fixed->key != nullptr; ++fixed) {
        if (!IsKindKey(fixed->key->Std()))
            continue;
        CPdfValue* stored = dictionary.Lookup(*fixed->key);
        if (!stored)
            continue;
        Tsl::CPtr<CPdfValue> resolved(stored);
        if (stored->GetType() == PdfValueObjRef) {
            if (!document)
                continue;
            stored->Resolve(resolved, document);
        }
        // Only a name can name another kind; anything else is left alone.
        if (CTypifiedObjectManager::IsValueOfKind(resolved.Get(), PdfValueName) &&
            !resolved->AsName()->IsName(fixed->name))
            return false;
    }
    return true;
}

bool CTypifiedItem::HeldDictionaryAgrees(const Tsl::CString& key, const TFixedName* names) const
{
    const Tsl::CPtr<CPdfValue> held = GetValue(key);
    if (!held || held->GetType() != PdfValueDictionary)
        return true;
    return AgreesWithFixedNames(*held->AsDictionary(), GetDocument(), names);
}

bool CTypifiedItem::HoldsStreamObject(const Tsl::CString& key) const
{
    const Tsl::CPtr<CPdfValue> held = GetValue(key);
    Tsl::CPtr<CPdfObject> object;
    return held && held->GetType() == PdfValueObjRef && m_cell->ReadObject(held.Get(), object) && object->GetStream();
}

// Identity -----------------------------------------------------------------------------------------

bool CTypifiedItem::IsIndirect() const
{
    if (!m_value)
        TSL_INTERNAL_ERROR();
    return m_value->GetType() == PdfValueObjRef;
}

CDocument* CTypifiedItem::GetDocument() const
{
    return m_cell->GetDocument();
}

CPdfValueCreator* CTypifiedItem::GetValueOwner() const
{
    return m_cell->GetValueOwner();
}

ITypifiedObjectsFactory* CTypifiedItem::GetObjectsFactory() const
{
    return m_cell->GetFactory();
}

Tsl::CPtr<CPdfObject> CTypifiedItem::GetBoundObject() const
{
    if (!IsIndirect())
        return nullptr;
    CDocument* document = GetDocument();
    if (!document)
        TSL_INTERNAL_ERROR();
    const CPdfObjectsManager& objects = document->GetObjectsManager();
    if (m_boundObject && m_boundStamp == objects.GetBindingStamp())
        return Tsl::CPtr<CPdfObject>(m_boundObject);
    Tsl::CPtr<CPdfObject> object;
    m_value->AsObjRef()->GetObject(object, document);
    // The look-up may itself register the object (a pending entry of the
    // file's table): the mark is taken after it.
    m_boundObject = object.Get();
    m_boundStamp = objects.GetBindingStamp();
    return object;
}

void CTypifiedItem::StandFor(const CTypifiedItem& other)
{
    if (!m_value || !other.m_value || typeid(*this) != typeid(other) || other.GetFactory() != GetFactory())
        TSL_INTERNAL_ERROR();
    Rebind(other.m_value);
}

CPdfDictionary* CTypifiedItem::GetDictionary() const
{
    if (!m_value)
        TSL_INTERNAL_ERROR();
    if (m_value->GetType() == PdfValueDictionary)
        return m_value->AsDictionary();
    if (m_value->GetType() != PdfValueObjRef)
        return nullptr; // a copy of an item whose object was gone
    Tsl::CPtr<CPdfObject> object = GetBoundObject();
    if (!object)
        return nullptr;
    // A read: an object without a dictionary has no keys, and is left so.
    Tsl::CPtr<CPdfValue> content = object->GetValue();
    // The object keeps its value alive.
    return CTypifiedObjectManager::IsValueOfKind(content.Get(), PdfValueDictionary) ? content->AsDictionary()
                                                                                     : nullptr;
}

CPdfDictionary& CTypifiedItem::GetDictionaryForUpdate(const Tsl::CString* key)
{
    CPdfDictionary* dictionary = nullptr;
    if (IsIndirect()) {
        // An item that stands for an object that is gone has nowhere to write.
        const Tsl::CPtr<CPdfObject> object = GetBoundObject();
        if (!object)
            GenerateInvalidFileError();
        // The first change to an object that holds nothing (or null) gives
        // it its dictionary, made for the item, which writes its class's
        // fixed names into it as into a new object's; a value of another
        // kind is refused.
        bool made = false;
        dictionary = &m_cell->GetCheckedFactory().GetDictionaryForEdit(*object, &made);
        if (made)
            WriteFixedNames(GetFixedNames());
    } else {
        // A copy of an item whose object was gone holds no dictionary.
        dictionary = GetDictionary();
        if (!dictionary)
            GenerateInvalidFileError();
    }
    NoteEdit(*dictionary, key);
    return *dictionary;
}

void CTypifiedItem::NoteEdit(const CPdfDictionary& dictionary, const Tsl::CString* key) const
{
    if (CDocument* document = GetDocument()) {
        if (key)
            document->NoteEntryEdit(dictionary, *key);
        document->NoteDictionaryEdit(dictionary.CObjectUniqueId::Get());
    }
}

std::int64_t CTypifiedItem::GetUniqueId() const
{
    if (!m_value)
        return -1;
    Tsl::CPtr<CPdfValue> resolved;
    m_value->Resolve(resolved, GetDocument());
    if (!CTypifiedObjectManager::IsValueOfKind(resolved.Get(), PdfValueDictionary))
        return -1;
    return resolved->AsDictionary()->Get();
}

std::uint32_t CTypifiedItem::GetHashCode() const
{
    if (!m_value)
        TSL_INTERNAL_ERROR();
    return m_value->GetHashCode();
}

bool CTypifiedItem::IsEqual(const ITypifiedItem* other) const
{
    if (!other || !m_value)
        return false;
    const CTypifiedItem* typified = Tsl::CheckedCast<const CTypifiedItem>(other);
    if (!typified->m_value)
        return false;
    CDocument* document = GetDocument();
    Tsl::CPtr<CPdfValue> mine;
    Tsl::CPtr<CPdfValue> theirs;
    m_value->Resolve(mine, document);
    typified->m_value->Resolve(theirs, document);
    return mine && theirs && mine->IsEqual(theirs.Get());
}

void CTypifiedItem::Assign(ITypifiedItem* other)
{
    CTypifiedItem* source = Tsl::CheckedCast<CTypifiedItem>(other);
    if (!source || !source->m_value)
        TSL_INTERNAL_ERROR();
    if (source == this)
        return;
    if (IsIndirect()) {
        // The object stays in this document and takes the other's content;
        // a content of another document is imported, so that what it refers
        // to resolves here.
        Tsl::CPtr<CPdfObject> target = GetBoundObject();
        if (!target)
            return;
        const CTypifiedObjectManager& cell = *m_cell;
        if (source->IsIndirect()) {
            Tsl::CPtr<CPdfObject> content = source->GetBoundObject();
            if (!content)
                return;
            CTypifiedObjectsFactory::CopyObjectContent(*target, *content);
            if (source->GetDocument() != GetDocument())
                CTypifiedObjectsFactory::SetObjectValue(
                    *target, cell.AdoptValue(content->GetValue().Get(), source->GetDocument()).Get());
        } else {
            Tsl::CPtr<CPdfValue> copy = cell.AdoptValue(source->m_value.Get(), source->GetDocument());
            if (copy == source->m_value)
                GetValueOwner()->CloneValue(copy, source->m_value.Get());
            CTypifiedObjectsFactory::SetObjectValue(*target, copy.Get());
        }
        return;
    }
    // A direct item takes a copy of the other's bound value and belongs to
    // the other's document from now on.
    Tsl::CPtr<CPdfValue> copy;
    source->GetValueOwner()->CloneValue(copy, source->m_value.Get());
    Rebind(std::move(copy));
    m_cell->SetFactory(source->GetFactory());
}

void CTypifiedItem::CopyTo(CTypifiedItem* target) const
{
    if (!target || target->m_value || !m_value)
        TSL_INTERNAL_ERROR();
    target->m_cell->SetFactory(GetFactory());
    if (IsIndirect()) {
        Tsl::CPtr<CPdfObject> object = GetBoundObject();
        if (!object) {
            target->Rebind(CPdfNull::Create().Get());
            return;
        }
        Tsl::CPtr<CPdfObject> copy = CTypifiedObjectsFactory::CloneObject(*object);
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForObject(reference, copy.Get());
        target->Rebind(reference.Get());
        return;
    }
    Tsl::CPtr<CPdfValue> copy;
    GetValueOwner()->CloneValue(copy, m_value.Get());
    target->Rebind(std::move(copy));
}

void CTypifiedItem::Serialize(Tsl::CArchive& archive)
{
    int version = ArchiveVersion;
    archive.SerializeVersion(version, ArchiveVersion);
    if (archive.IsStoring()) {
        archive.WriteObject(m_value.Get());
        CTypifiedObjectsFactory* factory = GetFactory();
        archive.WriteHandle(factory ? factory->GetArchiveHandle() : 0);
        return;
    }
    Tsl::CPtr<CPdfValue> value = archive.ReadObjectOf<CPdfValue>();
    CTypifiedObjectsFactory* factory = CTypifiedObjectsFactory::ReadArchiveHandle(archive);
    // Only a dictionary, a reference or a missing value is ever bound.
    if (value && value->GetType() != PdfValueDictionary && value->GetType() != PdfValueObjRef)
        archive.GenerateArchiveError();
    if (value && !factory)
        archive.GenerateArchiveError();
    Rebind(std::move(value));
    m_cell->SetFactory(factory);
}

// Navigation ---------------------------------------------------------------------------------------

Tsl::CPtr<ITypifiedStream> CTypifiedItem::GetStream()
{
    if (!IsIndirect())
        return nullptr;
    Tsl::CPtr<CPdfObject> object = GetBoundObject();
    if (!object)
        return nullptr;
    return Tsl::CPtr<ITypifiedStream>(GetFactory()->CreateStream(object.Get(), this).Get());
}

Tsl::CPtr<IPdfObject> CTypifiedItem::MakeIndirect()
{
    if (IsIndirect())
        return Tsl::CPtr<IPdfObject>(GetBoundObject().Get());
    // The new object holds this very dictionary; a parent that holds it too
    // is left as it is.
    Tsl::CPtr<CPdfObject> object = m_cell->CreateObjectFor(m_value.Get());
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, object.Get());
    Rebind(reference.Get());
    return Tsl::CPtr<IPdfObject>(object.Get());
}

Tsl::CPtr<IPdfObject> CTypifiedItem::GetObject() const
{
    return Tsl::CPtr<IPdfObject>(GetBoundObject().Get());
}

// Raw access by key --------------------------------------------------------------------------------

bool CTypifiedItem::HasKey(const Tsl::CString& key) const
{
    const CPdfDictionary* dictionary = GetDictionary();
    return dictionary && dictionary->HasKey(key);
}

void CTypifiedItem::RemoveKey(const Tsl::CString& key)
{
    // Without a dictionary the key is absent already.
    if (CPdfDictionary* dictionary = GetDictionary()) {
        NoteEdit(*dictionary, &key);
        dictionary->RemoveKey(key);
    }
}

Tsl::CPtr<CPdfValue> CTypifiedItem::GetValue(const Tsl::CString& key) const
{
    const CPdfDictionary* dictionary = GetDictionary();
    return Tsl::CPtr<CPdfValue>(dictionary ? dictionary->Lookup(key) : nullptr);
}

Tsl::CPtr<CPdfValue> CTypifiedItem::ResolveKey(const Tsl::CString& key) const
{
    Tsl::CPtr<CPdfValue> resolved = GetValue(key);
    if (resolved && resolved->GetType() == PdfValueObjRef)
        resolved->Resolve(resolved, GetDocument());
    return resolved;
}

CPdfValue* CTypifiedItem::GetResolvedValueRaw(const Tsl::CString& key) const
{
    // The document's tree holds the value: the dictionary, or the object at
    // the end of the chain.
    return ResolveKey(key).Get();
}

Tsl::CPtr<CPdfValue> CTypifiedItem::GetValueCollapsingReferences(const Tsl::CString& key) const
{
    Tsl::CPtr<CPdfValue> value = GetValue(key);
    if (value && value->GetType() == PdfValueObjRef)
        value->ResolveReferenceChain(value, GetDocument());
    return value;
}

Tsl::CPtr<CPdfObjRef> CTypifiedItem::GetReference(const Tsl::CString& key) const
{
    Tsl::CPtr<CPdfValue> value = GetValue(key);
    if (!CTypifiedObjectManager::IsValueOfKind(value.Get(), PdfValueObjRef))
        return nullptr;
    return Tsl::CPtr<CPdfObjRef>(value->AsObjRef());
}

std::int32_t CTypifiedItem::GetValueKind(const Tsl::CString& key) const
{
    const Tsl::CPtr<CPdfValue> resolved = ResolveKey(key);
    return resolved ? resolved->GetType() : PdfValueNull;
}

CPdfArray* CTypifiedItem::GetArray(const Tsl::CString& key) const
{
    CPdfValue* resolved = GetResolvedValueRaw(key);
    return CTypifiedObjectManager::IsValueOfKind(resolved, PdfValueArray) ? resolved->AsArray() : nullptr;
}

CPdfDictionary* CTypifiedItem::GetDictionaryValue(const Tsl::CString& key) const
{
    CPdfValue* resolved = GetResolvedValueRaw(key);
    return CTypifiedObjectManager::IsValueOfKind(resolved, PdfValueDictionary) ? resolved->AsDictionary() : nullptr;
}

void CTypifiedItem::SetValue(const Tsl::CString& key, CPdfValue* value)
{
    CPdfDictionary& dictionary = GetDictionaryForUpdate(&key);
    const Tsl::CPtr<CPdfValue> stored = m_cell->PrepareForStore(value, &dictionary);
    dictionary.SetAt(key, stored.Get());
}

void CTypifiedItem::StoreNewValue(const Tsl::CString& key, CPdfValue* value)
{
    GetDictionaryForUpdate(&key).SetAt(key, value);
}

void CTypifiedItem::SetMapEntry(CPdfDictionary& map, const Tsl::CString& name, CPdfValue* value)
{
    const Tsl::CPtr<CPdfValue> stored = m_cell->PrepareForStore(value, &map);
    NoteEdit(map, &name);
    map.SetAt(name, stored.Get());
}

void CTypifiedItem::StoreMapEntry(CPdfDictionary& map, const Tsl::CString& name, CPdfValue* value)
{
    NoteEdit(map, &name);
    map.SetAt(name, value);
}

void CTypifiedItem::RemoveMapEntry(CPdfDictionary* map, const Tsl::CString& name)
{
    if (!map || !map->HasKey(name))
        return;
    NoteEdit(*map, &name);
    map->RemoveKey(name);
}

Tsl::CPtr<CPdfValue> CTypifiedItem::GetResolvedEntry(const CPdfDictionary* map, const Tsl::CString& name) const
{
    if (!map)
        return nullptr;
    Tsl::CPtr<CPdfValue> value(map->Lookup(name));
    if (value && value->GetType() == PdfValueObjRef)
        value->Resolve(value, GetDocument());
    return value;
}

std::int32_t CTypifiedItem::CountEntriesBeside(const CPdfDictionary* map, const Tsl::CString& key) const
{
    if (!map)
        return 0;
    return map->GetCount() - (map->HasKey(key) ? 1 : 0);
}

std::int32_t CTypifiedItem::SkipFixedEntries(std::int32_t index) const
{
    const CPdfDictionary* dictionary = GetDictionary();
    if (!dictionary || index < 0)
        TSL_INTERNAL_ERROR();
    std::int32_t remaining = index;
    for (std::int32_t position = 0; position < dictionary->GetCount(); ++position) {
        Tsl::CString key;
        dictionary->GetKeyAt(key, position);
        if (key == TypeKey)
            continue;
        if (remaining-- == 0)
            return position;
    }
    TSL_INTERNAL_ERROR();
}

CPdfDictionary& CTypifiedItem::GetOwnEntryForUpdate(const Tsl::CString& name, bool besideType)
{
    if (besideType && name == TypeKey)
        TSL_INTERNAL_ERROR();
    return GetDictionaryForUpdate(&name);
}

CPdfDictionary* CTypifiedItem::GetOwnEntryForRemoval(const Tsl::CString& name, bool besideType)
{
    if (besideType && name == TypeKey)
        TSL_INTERNAL_ERROR();
    CPdfDictionary* dictionary = GetDictionary();
    if (dictionary && dictionary->HasKey(name))
        NoteEdit(*dictionary, &name);
    return dictionary;
}

bool CTypifiedItem::HasOwnEntries() const
{
    const CPdfDictionary* dictionary = GetDictionary();
    return dictionary && CountEntriesBeside(dictionary, TypeKey) > 0;
}

void CTypifiedItem::RemoveOwnEntries()
{
    CPdfDictionary* dictionary = GetDictionary();
    if (!dictionary || CountEntriesBeside(dictionary, TypeKey) == 0)
        return;
    NoteEdit(*dictionary);
    std::vector<Tsl::CString> keys;
    for (std::int32_t position = 0; position < dictionary->GetCount(); ++position) {
        Tsl::CString key;
        dictionary->GetKeyAt(key, position);
        if (key != TypeKey)
            keys.push_back(key);
    }
    for (const Tsl::CString& key : keys) {
        if (CDocument* document = GetDocument())
            document->NoteEntryEdit(*dictionary, key);
        dictionary->RemoveKey(key);
    }
}

void CTypifiedItem::ReportValueOfWrongKind(const Tsl::CString&) const
{
    GenerateInvalidFileError();
}

void CTypifiedItem::RefuseEntryOfOtherKind(const CPdfValue* stored, std::uint32_t allowedKinds) const
{
    if (!stored || stored->GetType() == PdfValueObjRef || stored->GetType() == PdfValueNull)
        return;
    const std::int32_t kind = stored->GetType();
    if (kind >= 0 && kind < 32 && (allowedKinds & (1u << kind)) != 0)
        return;
    GenerateInvalidFileError();
}

CTypifiedItem::THeldForCreate CTypifiedItem::ClassifyHeldForCreate(const Tsl::CString& key, std::uint32_t allowedKinds,
                                                                   const TFixedName* names) const
{
    Tsl::CPtr<CPdfValue> held = GetValue(key);
    if (held && held->GetType() == PdfValueObjRef) {
        // One level, as the wrap takes it: the object's own value.
        const Tsl::CPtr<CPdfObject> object = GetReferencedObject(*held);
        held = object ? object->GetValue() : nullptr;
    }
    if (!held || held->GetType() == PdfValueNull)
        return THeldForCreate::Nothing;
    if (held->GetType() == PdfValueDictionary) {
        if (names && !AgreesWithFixedNames(*held->AsDictionary(), GetDocument(), names))
            return THeldForCreate::OtherAlternative;
        return THeldForCreate::Fits;
    }
    const std::int32_t kind = held->GetType();
    if (kind >= 0 && kind < 32 && (allowedKinds & (1u << kind)) != 0)
        return THeldForCreate::OtherAlternative;
    return THeldForCreate::Damaged;
}

} // namespace Quillon::AutoTypified
