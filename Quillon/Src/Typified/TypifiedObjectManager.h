// The object manager cell of a typed dictionary: the one place where PDF
// values turn into typed values and back, and where typed dictionaries are
// made from values and turned back into values to store.
//
// A cell names the factory of one document, without a counted reference.
// Every value it makes belongs to that document; every object it finds or
// makes lives in that document's objects manager. Its member templates are
// defined in TypifiedObjectManager.inl, which TypifiedItem.h includes.
#pragma once

#include "Values/PdfEntities.h"
#include "Objects/PdfObject.h"
#include "Base/PdfTypes.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"
#include "Tsl/Time.h"

#include <cstdint>
#include <unordered_set>

namespace Quillon {
class CDocument;
class CPdfValueCreator;
} // namespace Quillon

namespace Quillon::AutoTypified {

// The dictionaries a check walk has validated, by unique id.
using CValidationVisited = std::unordered_set<std::int64_t>;

class CTypifiedObjectsFactory;
class CTypifiedItem;
class CColourSpaceImpl;
class CDashPatternImpl;
class CTypifiedDestinationImpl;
class CVisibilityExpressionImpl;

class QUILLON_API CTypifiedObjectManager {
public:
    explicit CTypifiedObjectManager(CTypifiedObjectsFactory* factory = nullptr) noexcept : m_factory(factory) {}

    CTypifiedObjectsFactory* GetFactory() const noexcept { return m_factory; }
    void SetFactory(CTypifiedObjectsFactory* factory) noexcept { m_factory = factory; }
    // The factory, which must be set (internal error otherwise).
    CTypifiedObjectsFactory& GetCheckedFactory() const;
    CDocument* GetDocument() const;
    CDocument* GetOwnerDocument() const { return GetDocument(); }
    CPdfValueCreator* GetValueOwner() const;

    // Readers: true when the output was filled. They leave the output as it
    // was on false, except ReadDate (the zero time), ReadAsciiString (the
    // bytes before a zero byte) and the rectangle and matrix readers (the
    // fields read before a failing element). Only the byte-string, ASCII,
    // date, colour-space, destination and type-name readers follow a
    // reference themselves; the others refuse one like any other kind.
    static bool IsValueOfKind(const CPdfValue* value, TPdfValueType kind) noexcept;
    static bool ReadBool(const CPdfValue* value, bool& out) noexcept;
    static bool ReadInteger(const CPdfValue* value, std::int64_t& out) noexcept;
    // A real, an integer as a double, or the null value as 0.0.
    static bool ReadNumber(const CPdfValue* value, double& out) noexcept;
    static bool ReadNumberValue(const CPdfValue& value, double& out) noexcept;
    static bool ReadName(const CPdfValue* value, Tsl::CString& out);
    // A name's text, or a string's bytes as text (an owner or a role some
    // producers write as a string).
    static bool ReadNameOrString(const CPdfValue* value, Tsl::CString& out);
    static bool ReadTextString(const CPdfValue* value, Tsl::CUnicodeString& out);
    // A string's bytes; through a reference, the target string's bytes or the
    // target stream's decoded data.
    bool ReadByteString(CPdfValue* value, CByteArray& out) const;
    // False at the first zero byte; the bytes before it stay appended.
    bool ReadAsciiString(CPdfValue* value, Tsl::CString& out) const;
    // Always writes the output: the zero time when the value is no date.
    bool ReadDate(CPdfValue* value, Tsl::CTime& out) const;
    static bool ReadRectangle(const CPdfValue* value, CPdfRect& out);
    static bool ReadInsets(const CPdfValue* value, CPdfInsets& out);
    static bool ReadMatrix(const CPdfValue* value, CPdfMatrix& out);
    static bool ReadMatrix3x3(const CPdfValue* value, CPdfMatrix3x3& out);
    // The object a reference names; false for a direct value, a dangling
    // reference or none (nothing is made).
    bool ReadObject(CPdfValue* value, Tsl::CPtr<CPdfObject>& out) const;
    bool ReadObject(CPdfValue* value, Tsl::CPtr<IPdfObject>& out) const;
    Tsl::CPtr<IPdfObject> ReadObject(CPdfValue* value) const;
    bool ReadStream(CPdfValue* value, Tsl::CPtr<ITypifiedStream>& out) const;
    // A colour space over the array or name (references followed), told the
    // dictionary whose entry it rewrites when it changes form.
    bool ReadColourSpace(CPdfValue* value, CPdfDictionary* parent, Tsl::CPtr<IColourSpace>& out) const;
    // The same for the value of the parent's entry of that key, which a
    // change of form rewrites.
    bool TryReadColourSpace(CPdfValue* value, Tsl::CPtr<IColourSpace>& out, CPdfDictionary* parent,
                            const Tsl::CString& key) const;
    bool ReadColourSpaceAt(CPdfValue* value, Tsl::CPtr<IColourSpace>& out, CPdfDictionary* parent,
                           std::int32_t index) const;
    // A dash pattern over an array of the shape [[lengths...] phase]; false
    // for any other value, a damaged one included.
    bool ReadDashPattern(CPdfValue* value, Tsl::CPtr<IDashPattern>& out) const;
    // An array, a string or a name (references followed), or the "D" entry of
    // a dictionary when that entry is one of them as stored.
    bool ReadDestination(CPdfValue* value, Tsl::CPtr<ITypifiedDestination>& out) const;
    bool ReadDestination(CPdfValue* value, Tsl::CPtr<CTypifiedDestinationImpl>& out) const;
    // An array of two or more elements.
    bool ReadVisibilityExpression(CPdfValue* value, Tsl::CPtr<IVisibilityExpression>& out) const;
    // The kind name by which mixed arrays tell their elements apart: "Null",
    // a dictionary's name under the type key (or "RawDict"), "Array",
    // "String", "Double", "Int", "Name", "Bool"; "" for a dangling reference.
    Tsl::CString GetValueTypeName(CPdfValue* value, const Tsl::CString& typeKey) const;

    // Creators: new values of the cell's document.
    Tsl::CPtr<CPdfValue> CreateBool(bool content) const;
    Tsl::CPtr<CPdfValue> CreateInteger(std::int64_t content) const;
    // Always a real, also for whole numbers.
    Tsl::CPtr<CPdfValue> CreateNumber(double content) const;
    Tsl::CPtr<CPdfValue> CreateName(const Tsl::CString& name) const;
    // The form (literal or hexadecimal) is the one the text-string encoding
    // chooses.
    Tsl::CPtr<CPdfValue> CreateTextString(const Tsl::CUnicodeString& text) const;
    // Literal form; a zero byte is an internal error.
    Tsl::CPtr<CPdfValue> CreateAsciiString(const Tsl::CString& bytes) const;
    // Hexadecimal form.
    Tsl::CPtr<CPdfValue> CreateByteString(const CByteArray& bytes) const;
    Tsl::CPtr<CPdfValue> CreateDate(const Tsl::CTime& time) const;
    // [left bottom right top] as reals.
    Tsl::CPtr<CPdfValue> CreateRectangle(const CPdfRect& rect) const;
    Tsl::CPtr<CPdfValue> CreateInsets(const CPdfInsets& insets) const;
    Tsl::CPtr<CPdfValue> CreateMatrix(const CPdfMatrix& matrix) const;
    // Column by column.
    Tsl::CPtr<CPdfValue> CreateMatrix3x3(const CPdfMatrix3x3& matrix) const;
    // A reference to the object, imported first when it is of another
    // document; a null object is an internal error.
    Tsl::CPtr<CPdfValue> CreateObjectReference(IPdfObject* object) const;
    // A reference to the stream's object, imported first when it is of
    // another document.
    Tsl::CPtr<CPdfValue> CreateStreamReference(ITypifiedStream* stream) const;
    // The typed value's own value object when it belongs to the cell's
    // document, else a copy imported into it.
    Tsl::CPtr<CPdfValue> ColourSpaceToValue(IColourSpace* colourSpace) const;
    Tsl::CPtr<CPdfValue> DashPatternToValue(IDashPattern* pattern) const;
    Tsl::CPtr<CPdfValue> DestinationToValue(ITypifiedDestination* destination) const;
    Tsl::CPtr<CPdfValue> VisibilityExpressionToValue(IVisibilityExpression* expression) const;
    // The value itself when its document is the cell's, else the factory's
    // import of it.
    Tsl::CPtr<CPdfValue> AdoptValue(CPdfValue* value, CDocument* document) const;

    Tsl::CPtr<CPdfValue> CreateEmptyArray() const;
    Tsl::CPtr<CPdfValue> CreateEmptyDictionary(const CTypifiedItem* owner = nullptr) const;
    Tsl::CPtr<CPdfValue> CreateDirectDictionary() const { return CreateEmptyDictionary(); }
    // A reference to a new object whose value is a new empty dictionary.
    Tsl::CPtr<CPdfValue> CreateIndirectDictionary() const;
    // A reference to a new object with an empty stream part, its dictionary
    // made for the class it comes to be bound as
    // (CTypifiedObjectsFactory::CreateStreamObject).
    Tsl::CPtr<CPdfValue> CreateStreamObject() const;
    // The object of a reference (a new empty one when the reference names
    // none, not bound to it); for any other value, or none, a new object
    // holding that very value.
    Tsl::CPtr<CPdfObject> CreateObjectFor(CPdfValue* value) const;
    // A new object of the document, its value unset.
    Tsl::CPtr<CPdfObject> CreateNewObject() const;

    // The value to store into a container of the cell's document: a value of
    // another document is imported first; a container that would come to
    // hold itself (the value is the container or holds it somewhere in its
    // direct subtree) is refused (internal error, nothing changed), or, for
    // the typed values whose own value may serve as a part of them (a colour
    // space as its own base), copied.
    enum class THeldValue { Refuse, Copy };
    Tsl::CPtr<CPdfValue> PrepareForStore(CPdfValue* value, const CPdfValue* container,
                                         THeldValue held = THeldValue::Refuse) const;
    // Whether the value is the container or holds it in its direct subtree.
    static bool HoldsValue(const CPdfValue* value, const CPdfValue* container);
    // A value to store as an element of the array (null where the key of the
    // holder holds none yet) under a key of the holder dictionary (null for
    // an array that stands alone): prepared against both (PrepareForStore),
    // and a direct dictionary or array that either holds already goes in as
    // a copy, since one value in two places is written as two and read back
    // as two, so that an edit made through one place would reach the other
    // only until a save. A value `made` here for the element (a new empty
    // array or dictionary of the document, or a reference to a new object)
    // is stored as it is: nothing holds it, and it holds nothing, so the
    // store takes the same time however many elements the array holds.
    Tsl::CPtr<CPdfValue> PrepareElement(CPdfValue* value, const CPdfArray* array, const CPdfDictionary* holder,
                                        bool made = false) const;
    // The creator of a value and the document it belongs to; null for the
    // kinds that keep no creator.
    static CPdfValueCreator* GetValueCreator(const CPdfValue* value) noexcept;
    static CDocument* GetValueDocument(const CPdfValue* value) noexcept;

    // A new typed dictionary of class T over a dictionary, or over the object
    // a reference names when that object holds a dictionary or nothing.
    // The wrapper reads the dictionary whatever its Type or Subtype says:
    // the key it stands under fixes its class. A reference that leads
    // elsewhere gives false and a null result; any other value gives false
    // and leaves the result as it was. With `made` (the library has just made
    // the value for the new wrapper) the wrapper writes T's fixed names.
    template <class T, class I> bool TryGetTypified(CPdfValue* value, Tsl::CPtr<I>& result, bool made = false) const;
    // The same for a value the library has just made.
    template <class T, class I> bool TryGetTypifiedNew(CPdfValue* value, Tsl::CPtr<I>& result) const
    {
        return TryGetTypified<T>(value, result, true);
    }
    // For a down-cast, and for an alternative that shares its key with
    // other dictionary kinds: false and a null result also for a dictionary
    // whose Type, Subtype or S names another kind than T's.
    template <class T, class I>
    bool TryGetTypifiedOfKind(CPdfValue* value, Tsl::CPtr<I>& result, bool made = false) const;
    // The check walk of a sub-dictionary (no caller in the library): the
    // resolved dictionary under the value is wrapped as T and validated once.
    template <class T>
    void ValidateTypifiedDictionary(CPdfValue* value, CValidationVisited& visited, std::int32_t level) const;
    // The value that stands for a typed dictionary in the cell's document:
    // its own bound value when it belongs to this document, else a reference
    // to its imported object or an imported copy of its dictionary.
    template <class I> Tsl::CPtr<CPdfValue> GetValueOfTypified(I* item) const;
    // A new whole-array wrapper of class T (constructed from the array and
    // the factory) over an array, or over the array a reference names; any
    // other value gives false and leaves the result as it was.
    template <class T, class I> bool TryGetTypifiedArray(CPdfValue* value, Tsl::CPtr<I>& result) const;
    Tsl::CPtr<CPdfValue> GetValueOfItem(const CTypifiedItem* item) const;
    // New values behind new map and array entries (the owner is not used):
    // an empty dictionary, or a reference to a new object holding one. The
    // value classes give their own empty values.
    template <class T> Tsl::CPtr<CPdfValue> CreateNewDirectValue(const CTypifiedItem* owner = nullptr) const;
    template <class T> Tsl::CPtr<CPdfValue> CreateNewIndirectValue(const CTypifiedItem* owner = nullptr) const;

private:
    // A colour space over the array or name (references followed), or null.
    Tsl::CPtr<CColourSpaceImpl> MakeColourSpace(CPdfValue* value, CPdfDictionary* parent) const;

    CTypifiedObjectsFactory* m_factory;
};

} // namespace Quillon::AutoTypified
