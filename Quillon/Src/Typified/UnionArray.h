// The shared part of the union arrays: PDF arrays whose elements are each of
// one of a few listed kinds in any order (the /State array of an
// optional-content action mixes state names with group dictionaries, an ink
// list holds arrays of numbers). A generated union array class lists its
// kinds once, in a table of TUnionKind, and each of its operations is one
// call here.
//
// The kind of an element is found from the element itself: its value kind
// (a reference is followed), for a string whether it is a text string, and
// for a dictionary the names its kind keys hold. Readers and the kind query
// are pure: they neither change the array nor make objects, and an element
// of another kind, a dangling reference or an index past the end is content
// of the file, never an internal error (null, -1, zero or empty). Stores
// check the position first and change nothing when they refuse: a position
// the operation does not accept, a null value, a value that would hold the
// array itself, or an enumeration value without a name is the caller's
// error. A value of another document is imported.
#pragma once

#include "TypifiedArray.h"
#include "TypifiedItem.h"

#include <cstdint>

namespace Quillon::AutoTypified {

// The kind of value an element of a kind holds.
enum class TUnionValue : std::uint8_t {
    Enum,       // a name of an enumeration's table
    Dict,       // a dictionary (or a reference to one), not a stream
    Double,     // a number; integers too when the array has no Int kind
    Int,        // an integer
    String,     // a string of 8-bit text
    TextString, // a text string (UTF-16 or UTF-8 marked, or any byte past 7 bits)
    ByteString, // a string read as bytes
    Stream,     // a reference to a stream object
    Null,       // the null object
};

struct TUnionKind {
    TUnionValue value;
    // For a dictionary kind: the names the kind fixes; a dictionary is of the
    // first dictionary kind whose names its kind keys do not contradict.
    const TFixedName* names;
};

class QUILLON_API CUnionArray : public CTypifiedArray {
public:
    // `kinds` (of `kindCount` entries) lives as long as the program.
    CUnionArray(CPdfArray* array, CTypifiedObjectsFactory* factory, const TUnionKind* kinds, std::int32_t kindCount);

    // The kind of the element; -1 for none.
    std::int32_t KindOf(std::int32_t index) const;
    bool HoldsKind(std::int32_t index, std::int32_t kind) const { return KindOf(index) == kind; }

    // Readers: the element read as the kind when it is of that kind, else
    // the kind's empty value.
    bool NameAt(std::int32_t index, std::int32_t kind, Tsl::CString& name) const;
    double DoubleAt(std::int32_t index, std::int32_t kind) const;
    std::int64_t IntAt(std::int32_t index, std::int32_t kind) const;
    Tsl::CString StringAt(std::int32_t index, std::int32_t kind) const;
    Tsl::CUnicodeString TextStringAt(std::int32_t index, std::int32_t kind) const;
    bool ByteStringAt(std::int32_t index, std::int32_t kind, CByteArray& bytes) const;
    Tsl::CPtr<ITypifiedStream> StreamAt(std::int32_t index, std::int32_t kind) const;
    template <class T, class I> Tsl::CPtr<I> ItemAt(std::int32_t index, std::int32_t kind) const
    {
        Tsl::CPtr<I> result;
        if (HoldsKind(index, kind))
            GetObjectManager().TryGetTypified<T>(GetArray()->GetAt(index), result);
        return result;
    }

    // Stores: append (the index is not used), insert at 0..count, replace at
    // 0..count-1.
    void Put(TPlace place, std::int32_t index, const Tsl::CPtr<CPdfValue>& value);
    template <class I> void PutItem(TPlace place, std::int32_t index, I* item)
    {
        CheckPlace(place, index);
        if (!item)
            TSL_INTERNAL_ERROR();
        Put(place, index, GetObjectManager().GetValueOfTypified(item));
    }
    void PutStream(TPlace place, std::int32_t index, ITypifiedStream* stream);

    // The values of the scalar kinds. RowName refuses the empty name that
    // stands for a value without a row.
    Tsl::CPtr<CPdfValue> RowName(const Tsl::CString& name) const;
    Tsl::CPtr<CPdfValue> NumberValue(double value) const;
    Tsl::CPtr<CPdfValue> IntegerValue(std::int64_t value) const;
    Tsl::CPtr<CPdfValue> StringValue(const Tsl::CString& value) const;
    Tsl::CPtr<CPdfValue> NullValue() const;

    // New default elements, inserted at 0..count.
    void InsertNewValue(std::int32_t index, const Tsl::CPtr<CPdfValue>& value);
    void InsertNewName(std::int32_t index);
    Tsl::CPtr<ITypifiedStream> InsertNewStream(std::int32_t index);
    template <class T, class I> Tsl::CPtr<I> InsertNewDict(std::int32_t index)
    {
        CheckPlace(TPlace::Insert, index);
        return InsertNewItem<T, I>(index, false);
    }

    // A kind whose dictionary class is not built yet.
    [[noreturn]] static void ReportNotImplemented();

    void CheckPlace(TPlace place, std::int32_t index) const;

private:
    std::int32_t FirstKind(TUnionValue value) const noexcept;
    std::int32_t StringKind(const CPdfString& string) const noexcept;
    // The element resolved, when it is of the kind.
    Tsl::CPtr<CPdfValue> ResolvedOfKind(std::int32_t index, std::int32_t kind) const;

    const TUnionKind* m_kinds;
    std::int32_t m_kindCount;
};

} // namespace Quillon::AutoTypified
