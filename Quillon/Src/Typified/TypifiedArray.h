// The shared part of the classes that wrap a whole PDF array (the Kids of a
// page-tree node, the Names of a name-tree leaf, ...): element access by
// position with the checks, the conversions and the kind lookup that every
// such class has in common, so that each operation of a generated array
// class is one call.
//
// A wrapper holds its array with a counted reference and names its
// document's factory without one. A wrapper handed out for a key of a
// dictionary (StandFor) holds the item of that dictionary and the key, and
// looks the key up again at every operation: it works on the array that
// stands under the key, whoever stored it there, so two wrappers of one key
// never part. Where no array stands there (the key is absent or holds a
// single value), its reads show that single value or nothing and write
// nothing, and its first change stores an array under the key, the single
// value as its first element. A change goes through the item's own array
// path, so the wrapper and the item's accessors of the key make and change
// the array alike. Positions are raw positions in the array.
// A position that the operation does not accept is an internal error: the
// caller asked for it.
#pragma once

#include "Values/PdfEntities.h"
#include "Base/PdfTypes.h"
#include "StringToEnumFastConverter.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"
#include "TypifiedObjectManager.h"
#include "TypifiedObjectsFactory.h"

#include <cstdint>

namespace Quillon::AutoTypified {

class CTypifiedObjectsFactory;
class CTypifiedItem;

class QUILLON_API CTypifiedArray {
public:
    // A null array or factory is an internal error.
    CTypifiedArray(CPdfArray* array, CTypifiedObjectsFactory* factory);

    // The array the wrapper works on now (for a wrapper of a key where no
    // array stands, the view of the key's single value, stored nowhere).
    CPdfArray* GetArray() const;
    const CTypifiedObjectManager& GetObjectManager() const noexcept { return m_manager; }
    // Makes the wrapper stand for the array under the key of the item's
    // dictionary (the wrapper keeps the item); `view` is the array it was
    // made over when none stands there (null when one does).
    void StandFor(const CTypifiedItem& owner, const Tsl::CString& key, CPdfArray* view);

    std::int32_t Count() const { return GetArray()->GetSize(); }
    // The element as stored, for 0 <= index < Count().
    CPdfValue* ElementAt(std::int32_t index) const;
    void RemoveElementAt(std::int32_t index);
    // The kind of the element: its position in `kindNames` (ended by
    // nullptr) of its type name under the type key, the last one when
    // several kinds share the name; -1 for none.
    // A dictionary that names no type is of `untypedKind` where the class
    // has a kind that need not name its type.
    std::int32_t KindAt(std::int32_t index, const Tsl::CString& typeKey, const char* const* kindNames,
                        std::int32_t untypedKind = -1) const;
    // Arrays that run beside another (the decode parameters beside their
    // filters): a dictionary element whose partner under `key` of the
    // owner's dictionary (a name, or an array of names at the same
    // positions) is in `kinds` (ended by {nullptr, 0}) is of that kind; the
    // others keep the kind of their type name. Only the partner of a
    // dictionary element counts: a null element stands for no parameters.
    // The owner's dictionary is looked up at each read: an owner without
    // one has no partners. A wrapper that stands for no key is an internal
    // error.
    void SetKindSource(const Tsl::CString& key, const TStringToEnumTableEntry* kinds);

    // Storing: a null value is an internal error; a value of another
    // document is imported, a value that would hold the array is copied.
    enum class TPlace { Append, Insert, Replace };
    // With `made` the value is one made here for the element
    // (CTypifiedObjectManager::PrepareElement).
    void Store(TPlace place, std::int32_t index, CPdfValue* value, bool made = false);
    void Store(TPlace place, std::int32_t index, const Tsl::CPtr<CPdfValue>& value, bool made = false)
    {
        Store(place, index, value.Get(), made);
    }
    template <class I> void StoreItem(TPlace place, std::int32_t index, I* item)
    {
        if (!item)
            TSL_INTERNAL_ERROR();
        Store(place, index, m_manager.GetValueOfTypified(item));
    }

    // Typed reads of an element (index checked as by ElementAt).
    template <class T, class I> Tsl::CPtr<I> WrapAt(std::int32_t index) const
    {
        Tsl::CPtr<I> result;
        m_manager.TryGetTypified<T>(ElementAt(index), result);
        return result;
    }
    bool BytesAt(std::int32_t index, CByteArray& bytes) const;
    Tsl::CUnicodeString TextAt(std::int32_t index) const;
    // Scalars: the value of an element of the kind as stored, a reference
    // not followed (as text is not); the zero of the kind for another
    // element. A number reads an integer converted and a null as 0.0.
    std::int64_t ReadIntegerAt(std::int32_t index) const;
    double ReadNumberAt(std::int32_t index) const;
    bool ReadBoolAt(std::int32_t index) const;
    Tsl::CPtr<ITypifiedDestination> DestinationAt(std::int32_t index) const;
    Tsl::CPtr<IPdfObject> ObjectAt(std::int32_t index) const;
    // Null for an element that is no reference to a stream object.
    Tsl::CPtr<ITypifiedStream> StreamAt(std::int32_t index) const;

    // New elements, inserted at 0 <= index <= Count() and handed back.
    template <class T, class I> Tsl::CPtr<I> InsertNewItem(std::int32_t index, bool indirect)
    {
        CheckInsertIndex(index);
        Tsl::CPtr<CPdfValue> value =
            indirect ? m_manager.CreateIndirectDictionary() : m_manager.CreateEmptyDictionary();
        Store(TPlace::Insert, index, value, true);
        Tsl::CPtr<I> result;
        m_manager.TryGetTypifiedNew<T>(value.Get(), result);
        return result;
    }
    void InsertNewBytes(std::int32_t index, CByteArray& bytes);
    Tsl::CUnicodeString InsertNewText(std::int32_t index);
    std::int64_t InsertNewInteger(std::int32_t index);
    double InsertNewNumber(std::int32_t index);
    bool InsertNewBool(std::int32_t index);
    Tsl::CPtr<ITypifiedDestination> InsertNewDestination(std::int32_t index);
    Tsl::CPtr<IPdfObject> InsertNewObject(std::int32_t index);
    Tsl::CPtr<ITypifiedStream> InsertNewStream(std::int32_t index);

    // The values that stand for typed values in the array's document.
    Tsl::CPtr<CPdfValue> BytesValue(const CByteArray& bytes) const;
    Tsl::CPtr<CPdfValue> TextValue(const Tsl::CUnicodeString& text) const;
    Tsl::CPtr<CPdfValue> IntegerValue(std::int64_t integer) const;
    // Always a real, also for a whole number.
    Tsl::CPtr<CPdfValue> NumberValue(double number) const;
    Tsl::CPtr<CPdfValue> BoolValue(bool flag) const;
    Tsl::CPtr<CPdfValue> DestinationValue(ITypifiedDestination* destination) const;
    Tsl::CPtr<CPdfValue> ObjectValue(IPdfObject* object) const;
    Tsl::CPtr<CPdfValue> StreamValue(ITypifiedStream* stream) const;

    // Arrays of pairs: pair i is the integer key at element 2i and its value
    // at element 2i + 1. A trailing key without value is no pair. The count
    // looks the key up again, as Count does: what the file holds there may
    // be reported as its damage.
    std::int32_t PairCount() const { return Count() / 2; }
    // The key as an integer (a real rounded half away from zero); -1 for a
    // key of another kind.
    std::int32_t PairKeyAt(std::int32_t pair) const;
    void SetPairKeyAt(std::int32_t pair, std::int32_t key);
    CPdfValue* PairValueAt(std::int32_t pair) const;
    template <class T, class I> Tsl::CPtr<I> WrapPairValueAt(std::int32_t pair) const
    {
        Tsl::CPtr<I> result;
        m_manager.TryGetTypified<T>(PairValueAt(pair), result);
        return result;
    }
    // Inserts the pair before pair i (0 <= i <= PairCount()).
    // With `made` the value is one made here for the pair.
    void InsertPairAt(std::int32_t pair, std::int32_t key, CPdfValue* value, bool made = false);
    void RemovePairAt(std::int32_t pair);

private:
    void CheckIndex(std::int32_t index) const;
    // 0 <= index <= Count(), checked before anything is made.
    void CheckInsertIndex(std::int32_t index) const;
    void CheckPair(std::int32_t pair, bool insert) const;
    // The element with a reference followed; null for a dangling one.
    Tsl::CPtr<CPdfValue> ResolvedAt(std::int32_t index) const;
    // Before a change: the array to change becomes the wrapper's (for a
    // wrapper of a key, the owner's array of the key, made there as the
    // owner makes it), and the document learns of the edit.
    void NoteEdit() const;
    // The value to store (CTypifiedObjectManager::PrepareElement): against
    // the owner's array of the key and its dictionary, or the array alone.
    Tsl::CPtr<CPdfValue> PrepareElement(CPdfValue* value, bool made = false) const;

    std::int32_t KindFromSource(std::int32_t index) const;

    // The array worked on; for a wrapper of a key, what the key held at the
    // last lookup (or the view when no array stood there).
    mutable Tsl::CPtr<CPdfArray> m_array;
    CTypifiedObjectManager m_manager;
    // A wrapper of a key: the item that holds the key, and the key.
    Tsl::CPtr<CTypifiedItem> m_owner;
    Tsl::CString m_key;
    // Whether m_array is the view of a key where no array stands.
    mutable bool m_isView = false;
    Tsl::CString m_kindSourceKey;
    const TStringToEnumTableEntry* m_sourceKinds = nullptr;
};

// The PDF array of a whole-array wrapper of class T that a caller hands in;
// null for a null wrapper (a set of null removes the key); a wrapper of
// another class is an internal error.
template <class T, class I> CPdfArray* ArrayOfWrapper(I* wrapper)
{
    if (!wrapper)
        return nullptr;
    T* own = Tsl::CheckedCast<T>(wrapper);
    if (!own)
        TSL_INTERNAL_ERROR();
    return own->GetArray();
}

} // namespace Quillon::AutoTypified
