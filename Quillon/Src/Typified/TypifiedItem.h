// The implementation base of every typed dictionary: binding and identity,
// and the typed access by key that every generated accessor calls.
//
// An item is bound once, to a direct dictionary of its document or to an
// indirect object (held as a reference; the object is looked up each time).
// Every accessor works on the item's dictionary: the bound dictionary, or the
// value of the bound object (made an empty dictionary on the first change when
// the object holds none; a read leaves it as it is). Nothing is cached: every read sees every change made
// through any other item or value of the document.
//
// Reads never fail on what a file may hold: an absent key, a dangling
// reference, a reference cycle or a value of another kind gives false, null
// or 0, the output being left as the converter leaves it.
#pragma once

#include "Values/PdfEntities.h"
#include "Objects/PdfObject.h"
#include "Base/PdfTypes.h"
#include "Quillon/TypifiedItem.h"
#include "Quillon/TypifiedValues.h"
#include "StringToEnumFastConverter.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"
#include "Tsl/Time.h"
#include "TypifiedObjectManager.h"
#include "TypifiedObjectsFactory.h"

#include <cstdint>
#include <string_view>

namespace Quillon::AutoTypified {

class CTypifiedDestinationImpl;

// One row of a class's static key table.
struct CTypifiedKeyInfo {
    Tsl::CString Key;
    // 0 to 7 for PDF 1.0 to 1.7, 8 for PDF 2.0.
    std::int32_t SinceVersion = 0;
    bool Required = false;
};

// A name that a class fixes for its dictionary kind ("Type" = "Page"). A
// class's table of them ends with {nullptr, nullptr}.
struct TFixedName {
    // The shared key-name string.
    const Tsl::CString* key;
    const char* name;
};

// The keys whose names tell a dictionary's kind (a field's FT among them); a
// name a class fixes under another key (a version, a URL type) only fills
// the key where it is absent.
inline constexpr std::string_view KindKeys[] = {"Type", "Subtype", "S", "FT"};

inline bool IsKindKey(std::string_view key)
{
    for (const std::string_view kindKey : KindKeys) {
        if (key == kindKey)
            return true;
    }
    return false;
}

class QUILLON_API CTypifiedItem : public virtual Tsl::IObject {
public:
    // Binds to a direct dictionary: the cell names the factory and the item
    // holds the dictionary. Binding a bound item, a null value or a null
    // factory is an internal error.
    void Initialize(CTypifiedObjectsFactory* factory, CPdfValue* value);
    // Binds to an indirect object through a new reference to it; the cell's
    // factory must be set first (the factory's Bind does so). Classes with
    // fixed names write them after this.
    virtual void Attach(CPdfObject* object);
    // The class's static key table.
    virtual const Tsl::CArray<CTypifiedKeyInfo>& GetKeyTable() const;
    // The check walk, which nothing in the library starts and which reports
    // nothing: each own key's kind against the kind the schema expects
    // (the level passed on unchanged), and the walk into the class's own
    // sub-dictionary keys, each dictionary validated once (ValidateOnce).
    virtual void CheckValueKinds(std::int32_t level) const;
    virtual void ValidateChildren(CValidationVisited& visited, std::int32_t level) const;
    // A dictionary already visited is skipped; otherwise it is noted, its key
    // table walked and both slots run.
    void ValidateOnce(CValidationVisited& visited, std::int32_t level) const;
    // The kind found under a key against the one expected, and a union's
    // kind that none of its alternatives accepts: neither reports anything.
    static void CheckValueKind(std::int32_t found, std::int32_t expected) noexcept
    {
        (void)found;
        (void)expected;
    }
    static void ReportUnexpectedValueKind(std::int32_t found) noexcept { (void)found; }
    virtual std::int64_t GetUniqueId() const;
    // The hash of the bound value itself: for an indirect item, of its
    // reference.
    virtual std::uint32_t GetHashCode() const;
    // Version 0, the bound value as an object, the factory as a process-local
    // handle (checked when read back).
    void Serialize(Tsl::CArchive& archive) override;

    // The names this class fixes, in the order they are written; a class
    // with fixed names hides this table with its own.
    static constexpr TFixedName FixedNames[] = {{nullptr, nullptr}};
    // Whether the library made this item's dictionary for a typed class: a
    // create, a get-or-create of a key that held nothing, a new object of the
    // factory, a new element or entry, the first edit of an object that held
    // nothing. The mark is the dictionary's own (CPdfDictionary::IsMadeForKind),
    // so every wrapper of the dictionary sees it, one handed out again by a
    // getter as well as the one that made it.
    bool IsMade() const;
    // The one binding of fixed names, whichever way an item comes to stand
    // for a dictionary (the factory's binding by class name, a getter's or a
    // down-cast's wrapper, a wrapper of an element or an entry, the first
    // edit of an object that held nothing, through the item or its typed
    // stream): the names are written into the item's dictionary where their
    // keys are absent when the library made that dictionary (IsMade), and
    // never into any other, which is a file's or a host's and is only read.
    // A value already there is never replaced.
    void WriteFixedNames(const TFixedName* names);
    // The class's own table of fixed names (FixedNames); a class with fixed
    // names answers its own.
    virtual const TFixedName* GetFixedNames() const;
    // Whether a dictionary may be read as a class with these names: false
    // when its Type, Subtype or S already names another kind.
    static bool AgreesWithFixedNames(const CPdfDictionary& dictionary, CDocument* document, const TFixedName* names);
    // Whether the value under a key, when it is a direct dictionary, may be
    // read as a class with these names; true for any other value.
    bool HeldDictionaryAgrees(const Tsl::CString& key, const TFixedName* names) const;
    // Whether the value under a key is a reference to an object with a
    // stream body: a key that holds a stream or a dictionary reads a stream
    // only through its stream alternative.
    bool HoldsStreamObject(const Tsl::CString& key) const;

    // Identity and navigation.
    bool IsBound() const noexcept { return !m_value.IsNull(); }
    bool IsIndirect() const;
    // The bound value as it is: the reference or the direct dictionary.
    Tsl::CPtr<CPdfValue> GetPdfValue() const { return m_value; }
    CPdfValueCreator* GetValueOwner() const;
    // The item's cell, on which the conversions and the wrapping run.
    CTypifiedObjectManager& GetObjectManager() const noexcept { return *m_cell; }
    CTypifiedObjectsFactory* GetFactory() const noexcept { return m_cell->GetFactory(); }
    // The dictionary all keys live in (see the file comment); null when the
    // bound object is gone or holds a value of another kind.
    CPdfDictionary* GetDictionary() const;
    Tsl::CPtr<CPdfDictionary> GetDictionaryPtr() const { return Tsl::CPtr<CPdfDictionary>(GetDictionary()); }
    // The bound object; null for a direct item or a reference naming none.
    Tsl::CPtr<CPdfObject> GetBoundObject() const;
    // Makes the item stand for what another bound item of its own class
    // stands for: a handle given out for one place (a page for one listing of
    // the page tree) follows that place when it is given an object of its own.
    // Items of two classes, or an unbound one, are an internal error.
    void StandFor(const CTypifiedItem& other);
    // Makes the target, a freshly made item, a copy of this one: an indirect
    // item's object is cloned into a new object, a direct item's dictionary is
    // cloned. Fixed names are not rewritten.
    void CopyTo(CTypifiedItem* target) const;

    // The operations of ITypifiedItem, which the typed classes forward here.
    Tsl::CPtr<ITypifiedStream> GetStream();
    Tsl::CPtr<IPdfObject> MakeIndirect();
    Tsl::CPtr<IPdfObject> GetObject() const;
    ITypifiedObjectsFactory* GetObjectsFactory() const;
    CDocument* GetDocument() const;
    void Assign(ITypifiedItem* other);
    bool IsEqual(const ITypifiedItem* other) const;

    // Presence and raw values.
    bool HasKey(const Tsl::CString& key) const;
    void RemoveKey(const Tsl::CString& key);
    // As stored: a reference stays a reference.
    Tsl::CPtr<CPdfValue> GetValue(const Tsl::CString& key) const;
    // References followed to a direct value; null when absent, dangling or
    // caught in a cycle.
    Tsl::CPtr<CPdfValue> ResolveKey(const Tsl::CString& key) const;
    Tsl::CPtr<CPdfValue> GetResolvedValue(const Tsl::CString& key) const { return ResolveKey(key); }
    // The same, lent: the value stays alive while its holder keeps it.
    CPdfValue* GetResolvedValueRaw(const Tsl::CString& key) const;
    // The last reference of a chain of references; a direct value as stored.
    Tsl::CPtr<CPdfValue> GetValueCollapsingReferences(const Tsl::CString& key) const;
    Tsl::CPtr<CPdfObjRef> GetReference(const Tsl::CString& key) const;
    // The kind of the resolved value; 0 when there is none.
    std::int32_t GetValueKind(const Tsl::CString& key) const;
    // The resolved array or dictionary, lent (its holder keeps it alive).
    CPdfArray* GetArray(const Tsl::CString& key) const;
    CPdfDictionary* GetDictionaryValue(const Tsl::CString& key) const;
    const CPdfDictionary* GetConstDictionaryValue(const Tsl::CString& key) const { return GetDictionaryValue(key); }
    // Stores the value (a null value removes the key). A value of another
    // document is imported, and a value that is or holds this item's
    // dictionary is refused (internal error, the key unchanged), so that no
    // value ever comes to hold itself.
    void SetValue(const Tsl::CString& key, CPdfValue* value);
    void SetValue(const Tsl::CString& key, const Tsl::CPtr<CPdfValue>& value) { SetValue(key, value.Get()); }
    // The same for an entry of a dictionary held by this item (a map).
    void SetMapEntry(CPdfDictionary& map, const Tsl::CString& name, CPdfValue* value);
    // A value the item has just made, stored under a name of a map as it
    // is; the removal of an entry of a map (none: nothing happens). Both,
    // as SetMapEntry, tell the document of the map's edit.
    void StoreMapEntry(CPdfDictionary& map, const Tsl::CString& name, CPdfValue* value);
    void RemoveMapEntry(CPdfDictionary* map, const Tsl::CString& name);
    // The value of an entry of a map, references followed.
    Tsl::CPtr<CPdfValue> GetResolvedEntry(const CPdfDictionary* map, const Tsl::CString& name) const;
    // The number of entries of a map other than the key, and the position in
    // the item's dictionary of its index-th entry other than "Type".
    std::int32_t CountEntriesBeside(const CPdfDictionary* map, const Tsl::CString& key) const;
    std::int32_t SkipFixedEntries(std::int32_t index) const;
    // The entries of the item's own dictionary as a map (a collection item's
    // column values, the developer prefixes of an extensions dictionary).
    // With besideType the map is the entries beside "Type", the dictionary's
    // kind: a change of an entry of that name is the caller's error (an
    // internal error, nothing changed).
    CPdfDictionary& GetOwnEntryForUpdate(const Tsl::CString& name, bool besideType);
    // The same for a removal: null when the item has no dictionary.
    CPdfDictionary* GetOwnEntryForRemoval(const Tsl::CString& name, bool besideType);
    // Whether the dictionary holds an entry beside "Type"; the removal of
    // every such entry.
    bool HasOwnEntries() const;
    void RemoveOwnEntries();
    // What a get-or-create accessor reports when the key holds a value of
    // a kind the key does not allow: the file error.
    [[noreturn]] void ReportValueOfWrongKind(const Tsl::CString& key) const;
    // The same for a map entry that a get-or-create finds held directly as
    // a value outside `allowedKinds` (bits 1 << kind): a reference, a null or
    // an absent entry passes.
    void RefuseEntryOfOtherKind(const CPdfValue* stored, std::uint32_t allowedKinds) const;
    // What a get-or-create of a sub-dictionary finds under its key before
    // anything changes: nothing (absent, null, a dangling reference, an
    // object without value: a dictionary is made), a dictionary it can wrap,
    // a value of another alternative of the key (a kind in `allowedKinds`, a
    // mask of 1 << kind code, or a dictionary whose Type, Subtype or S names
    // another kind when `names` is given: the host's call does not fit the
    // value), or a value the key does not allow (the file's damage).
    enum class THeldForCreate { Nothing, Fits, OtherAlternative, Damaged };
    THeldForCreate ClassifyHeldForCreate(const Tsl::CString& key, std::uint32_t allowedKinds,
                                         const TFixedName* names) const;

    // Typed reads and writes.
    bool GetBool(const Tsl::CString& key, bool& value) const;
    void SetBool(const Tsl::CString& key, bool value);
    bool GetInteger(const Tsl::CString& key, std::int64_t& value) const;
    void SetInteger(const Tsl::CString& key, std::int64_t value);
    bool GetNumber(const Tsl::CString& key, double& value) const;
    void SetNumber(const Tsl::CString& key, double value);
    bool GetName(const Tsl::CString& key, Tsl::CString& value) const;
    bool GetNameOrString(const Tsl::CString& key, Tsl::CString& value) const;
    void SetName(const Tsl::CString& key, const Tsl::CString& value);
    bool GetTextString(const Tsl::CString& key, Tsl::CUnicodeString& value) const;
    void SetTextString(const Tsl::CString& key, const Tsl::CUnicodeString& value);
    bool GetAsciiString(const Tsl::CString& key, Tsl::CString& value) const;
    void SetAsciiString(const Tsl::CString& key, const Tsl::CString& value);
    // Through the last reference of a chain, so that a string or stream
    // object is read.
    bool GetByteString(const Tsl::CString& key, CByteArray& value) const;
    void SetByteString(const Tsl::CString& key, const CByteArray& value);
    bool GetDate(const Tsl::CString& key, Tsl::CTime& value) const;
    void SetDate(const Tsl::CString& key, const Tsl::CTime& value);
    bool GetRectangle(const Tsl::CString& key, CPdfRect& value) const;
    void SetRectangle(const Tsl::CString& key, const CPdfRect& value);
    bool GetInsets(const Tsl::CString& key, CPdfInsets& value) const;
    void SetInsets(const Tsl::CString& key, const CPdfInsets& value);
    bool GetMatrix(const Tsl::CString& key, CPdfMatrix& value) const;
    void SetMatrix(const Tsl::CString& key, const CPdfMatrix& value);
    bool GetMatrix3x3(const Tsl::CString& key, CPdfMatrix3x3& value) const;
    void SetMatrix3x3(const Tsl::CString& key, const CPdfMatrix3x3& value);
    bool GetUri(const Tsl::CString& key, Tsl::CUnicodeString& value) const;
    void SetUri(const Tsl::CString& key, const Tsl::CUnicodeString& value);
    // An ASCII string holding UTF-8 behind an optional byte-order mark.
    bool GetUtf8String(const Tsl::CString& key, Tsl::CUnicodeString& value) const;
    void SetUtf8String(const Tsl::CString& key, const Tsl::CUnicodeString& value);
    // PDF syntax held in a string (a default appearance), never as UTF-16,
    // which no reader of the syntax takes apart. Bytes that are well-formed
    // UTF-8 holding a byte above 127 read as UTF-8, all others as
    // PDFDocEncoding (a byte-order mark means nothing here). The text is
    // stored in PDFDocEncoding where that holds it and its bytes would not
    // read as UTF-8, else as its UTF-8 bytes: what is set reads back as set.
    bool GetSyntaxText(const Tsl::CString& key, Tsl::CUnicodeString& value) const;
    void SetSyntaxText(const Tsl::CString& key, const Tsl::CUnicodeString& value);
    // Three numbers from 0 to 1 as 0x00BBGGRR; numbers outside are clamped.
    bool GetRgbColour(const Tsl::CString& key, std::uint32_t& colour) const;
    void SetRgbColour(const Tsl::CString& key, std::uint32_t colour);
    // The quadrilateral at the index of a "QuadPoints" array: points 1, 2, 4,
    // 3 of the array's order, or in the array's order.
    bool GetQuadPoints(const Tsl::CString& key, std::int32_t index, CPdfQuadrilateral& value) const;
    bool GetQuadPointsInArrayOrder(const Tsl::CString& key, std::int32_t index, CPdfQuadrilateral& value) const;
    // Inserts the quadrilateral before the one at the index (the count
    // appends).
    void SetQuadPoints(const Tsl::CString& key, std::int32_t index, const CPdfQuadrilateral& value);
    void SetQuadPointsInArrayOrder(const Tsl::CString& key, std::int32_t index, const CPdfQuadrilateral& value);

    // Enumerated names: -1 when the key is absent, holds no name, or a name
    // in no row; writing a value that no row names is an internal error and
    // leaves the entry as it was.
    template <class E> E GetEnum(const Tsl::CString& key, const TStringToEnumTableEntry* table) const;
    template <class E> void SetEnum(const Tsl::CString& key, const TStringToEnumTableEntry* table, E value);
    template <class E>
    E GetEnumAt(const Tsl::CString& key, std::int32_t index, const TStringToEnumTableEntry* table) const;
    template <class E>
    void InsertEnum(const Tsl::CString& key, std::int32_t index, const TStringToEnumTableEntry* table, E value);

    // Typed values.
    bool GetColourSpace(const Tsl::CString& key, Tsl::CPtr<IColourSpace>& value) const;
    void SetColourSpace(const Tsl::CString& key, IColourSpace* value);
    // Over a new empty array, told this item's dictionary; nothing is stored.
    Tsl::CPtr<IColourSpace> CreateColourSpace() const;
    bool GetDashPattern(const Tsl::CString& key, Tsl::CPtr<IDashPattern>& value) const;
    void SetDashPattern(const Tsl::CString& key, IDashPattern* value);
    // Over a new [[] 0]; nothing is stored.
    Tsl::CPtr<IDashPattern> CreateDashPattern() const;
    bool GetDestination(const Tsl::CString& key, Tsl::CPtr<CTypifiedDestinationImpl>& value) const;
    bool GetTypifiedDestination(const Tsl::CString& key, Tsl::CPtr<ITypifiedDestination>& value) const;
    // A null destination removes the key.
    void SetDestination(const Tsl::CString& key, ITypifiedDestination* value);
    // The destination under the key when it holds one, nothing changed;
    // otherwise a new empty array stored under the key at once, replacing
    // what it held.
    Tsl::CPtr<ITypifiedDestination> CreateDestination(const Tsl::CString& key);

    // Sub-dictionaries and objects.
    // A new empty dictionary under the key (in a new object, the key holding
    // a reference, when indirect); returns what the key now holds.
    Tsl::CPtr<CPdfValue> CreateDictionary(const Tsl::CString& key, bool indirect);
    Tsl::CPtr<CPdfValue> GetOrCreateValue(const Tsl::CString& key, bool indirect);
    // A value of another kind under the key is the file error, nothing
    // changed.
    CPdfDictionary* GetOrCreateDictionary(const Tsl::CString& key, bool indirect);
    // The object a reference names; null for another value or a dangling one.
    Tsl::CPtr<CPdfObject> GetReferencedObject(const CPdfValue& value) const;
    // A null item removes the key.
    void SetItem(const Tsl::CString& key, ITypifiedItem* item);
    Tsl::CPtr<CPdfValue> GetValueForItem(ITypifiedItem* item) const;
    Tsl::CPtr<CPdfObjRef> MakeReference(CPdfValue* value) const;
    Tsl::CPtr<IPdfObject> GetIndirectObject(const Tsl::CString& key) const;
    Tsl::CPtr<IPdfObject> GetOrCreateIndirectObject(const Tsl::CString& key);
    // A set of null, here and in every setter of a value, removes the key.
    void SetIndirectObject(const Tsl::CString& key, IPdfObject* object);
    bool GetStreamValue(const Tsl::CString& key, Tsl::CPtr<ITypifiedStream>& stream) const;
    void SetStream(const Tsl::CString& key, ITypifiedStream* stream);
    void GetOrCreateStream(const Tsl::CString& key, Tsl::CPtr<ITypifiedStream>& stream);

    // An integer, or a real holding a whole number in the integer range: how
    // the typed classes read every key and element they take as an integer
    // (a file may write 4.0 where it means 4); ReadInteger alone keeps
    // refusing reals.
    static bool ReadWholeNumber(const CPdfValue* value, std::int64_t& whole);
    bool GetWholeNumber(const Tsl::CString& key, std::int64_t& value) const;
    bool GetWholeNumberAt(const Tsl::CString& key, std::int32_t index, std::int64_t& value) const;
    // The destination under the key, or, where the key holds nothing (absent,
    // null, a dangling reference), a new empty array stored there. A value of
    // another kind is the file error: a get-or-create never replaces a value.
    Tsl::CPtr<ITypifiedDestination> GetOrCreateDestination(const Tsl::CString& key);

    // Appearances (the N, R and D of an appearance dictionary). A single
    // appearance is a reference to a stream object; a state map is a
    // dictionary, direct or in an object, without a stream body. Each
    // accessor serves its own alternative: on the other one, or on a value
    // of another kind, it gives null and writes nothing.
    bool IsAppearanceStream(const CPdfValue* value) const;
    bool ReadAppearanceStream(const CPdfValue* value, Tsl::CPtr<ITypifiedStream>& stream) const;
    bool GetAppearanceStream(const Tsl::CString& key, Tsl::CPtr<ITypifiedStream>& stream) const;
    // A new stream object where the key holds nothing.
    void GetOrCreateAppearanceStream(const Tsl::CString& key, Tsl::CPtr<ITypifiedStream>& stream);
    // The reference to the stream object of a single appearance, as stored.
    Tsl::CPtr<CPdfValue> GetAppearanceForm(const Tsl::CString& key) const;
    // A new form appearance is always a new stream object (an empty body
    // until something is written), whatever was asked.
    Tsl::CPtr<CPdfValue> CreateAppearanceForm(const Tsl::CString& key);
    Tsl::CPtr<CPdfValue> GetOrCreateAppearanceForm(const Tsl::CString& key);
    const CPdfDictionary* GetStateMap(const Tsl::CString& key) const;
    CPdfDictionary* GetStateMapForUpdate(const Tsl::CString& key);
    // The state map, made where the key holds nothing (a new dictionary in a
    // new object) and moved into an object of its own when it is direct.
    CPdfDictionary* GetOrCreateStateMap(const Tsl::CString& key);

    // Arrays under a key: a single value that is not an array counts as an
    // array of one element and becomes one before it is changed.
    std::int32_t GetArraySize(const Tsl::CString& key) const;
    // As stored; null past the end.
    Tsl::CPtr<CPdfValue> GetArrayElement(const Tsl::CString& key, std::int32_t index) const;
    Tsl::CPtr<CPdfValue> GetConstArrayElement(const Tsl::CString& key, std::int32_t index) const
    {
        return GetArrayElement(key, index);
    }
    bool GetBoolAt(const Tsl::CString& key, std::int32_t index, bool& value) const;
    bool GetIntegerAt(const Tsl::CString& key, std::int32_t index, std::int64_t& value) const;
    bool GetNumberAt(const Tsl::CString& key, std::int32_t index, double& value) const;
    bool GetNameAt(const Tsl::CString& key, std::int32_t index, Tsl::CString& value) const;
    bool GetTextStringAt(const Tsl::CString& key, std::int32_t index, Tsl::CUnicodeString& value) const;
    bool GetAsciiStringAt(const Tsl::CString& key, std::int32_t index, Tsl::CString& value) const;
    bool GetByteStringAt(const Tsl::CString& key, std::int32_t index, CByteArray& value) const;
    bool GetObjectAt(const Tsl::CString& key, std::int32_t index, Tsl::CPtr<IPdfObject>& value) const;
    bool GetStreamAt(const Tsl::CString& key, std::int32_t index, Tsl::CPtr<ITypifiedStream>& value) const;
    Tsl::CPtr<CPdfDictionary> GetDictionaryAt(const Tsl::CString& key, std::int32_t index) const;
    // The whole-array wrapper of class T of the key (see CTypifiedArray): it
    // stands for the array under the key and looks the key up again at each
    // operation, so every wrapper of the key works on the one array that
    // stands there; where the key holds none, its reads show the key's
    // single value or nothing, and its first change stores an array under
    // the key. Nothing is written here.
    template <class T, class I> void GetArrayWrapper(const Tsl::CString& key, Tsl::CPtr<I>& result) const;
    // What a wrapper of the key reads where no array stands there: a new
    // array holding the key's single value as stored, or empty.
    Tsl::CPtr<CPdfArray> GetSingleValueView(const Tsl::CString& key) const;
    // An index at which nothing can be inserted (below 0, past the count) is
    // an internal error; the insert-new operations ask before they make
    // anything.
    void CheckArrayInsertIndex(const Tsl::CString& key, std::int32_t index) const;
    void InsertArrayElement(const Tsl::CString& key, std::int32_t index, CPdfValue* value);
    void InsertArrayElement(const Tsl::CString& key, std::int32_t index, const Tsl::CPtr<CPdfValue>& value)
    {
        InsertArrayElement(key, index, value.Get());
    }
    void InsertBool(const Tsl::CString& key, std::int32_t index, bool value);
    void InsertInteger(const Tsl::CString& key, std::int32_t index, std::int64_t value);
    void InsertNumber(const Tsl::CString& key, std::int32_t index, double value);
    void InsertName(const Tsl::CString& key, std::int32_t index, const Tsl::CString& value);
    void InsertTextString(const Tsl::CString& key, std::int32_t index, const Tsl::CUnicodeString& value);
    void InsertAsciiString(const Tsl::CString& key, std::int32_t index, const Tsl::CString& value);
    void InsertByteString(const Tsl::CString& key, std::int32_t index, const CByteArray& value);
    void InsertObject(const Tsl::CString& key, std::int32_t index, IPdfObject* value);
    void InsertStream(const Tsl::CString& key, std::int32_t index, ITypifiedStream* value);
    void InsertItem(const Tsl::CString& key, std::int32_t index, ITypifiedItem* item);
    void AppendArrayElement(const Tsl::CString& key, CPdfValue* value);
    void AppendArrayElement(const Tsl::CString& key, const Tsl::CPtr<CPdfValue>& value)
    {
        AppendArrayElement(key, value.Get());
    }
    void AppendItem(const Tsl::CString& key, ITypifiedItem* item, bool indirect);
    void RemoveArrayElement(const Tsl::CString& key, std::int32_t index);
    void ClearArray(const Tsl::CString& key);
    void MakeArrayElementIndirect(const Tsl::CString& key, std::int32_t index);

    // The same for a value made here for the element (a new array or
    // dictionary): stored as it is (CTypifiedObjectManager::PrepareElement).
    void InsertNewArrayElement(const Tsl::CString& key, std::int32_t index, CPdfValue* value);
    void InsertNewArrayElement(const Tsl::CString& key, std::int32_t index, const Tsl::CPtr<CPdfValue>& value)
    {
        InsertNewArrayElement(key, index, value.Get());
    }
    void AppendNewArrayElement(const Tsl::CString& key, CPdfValue* value);
    void AppendNewArrayElement(const Tsl::CString& key, const Tsl::CPtr<CPdfValue>& value)
    {
        AppendNewArrayElement(key, value.Get());
    }
protected:
    CTypifiedItem();
    ~CTypifiedItem() override;

private:
    // A whole-array wrapper of a key changes the array under the key as the
    // item's own array accessors do (GetArrayToChange, PrepareElement).
    friend class CTypifiedArray;
    // A typed stream's first edit of an object that holds nothing gives it
    // its dictionary through the item (GetDictionaryForUpdate).
    friend class CTypifiedStreamImpl;

    // The dictionary to change, as the factory gives an object's for an
    // edit (CTypifiedObjectsFactory::GetDictionaryForEdit: an object that
    // holds nothing or null gets one, with the item's fixed names); the file
    // error when the item stands for an object that is gone or holds a value
    // of another kind. The document learns of the edit (NoteEdit), and of
    // the key when one entry is to change.
    CPdfDictionary& GetDictionaryForUpdate(const Tsl::CString* key = nullptr);
    void NoteEdit(const CPdfDictionary& dictionary, const Tsl::CString* key = nullptr) const;
    // The array under the key, made there (a single value its one element)
    // when there is none; an object that holds nothing is given its
    // dictionary first, with the item's fixed names (GetDictionaryForUpdate).
    CPdfArray* GetArrayToChange(const Tsl::CString& key);
    // A value to store into the array under the key (see SetValue and
    // CTypifiedObjectManager::PrepareElement).
    Tsl::CPtr<CPdfValue> PrepareElement(const Tsl::CString& key, CPdfValue* value, bool made = false) const;
    void InsertElement(const Tsl::CString& key, std::int32_t index, CPdfValue* value, bool made);
    void AppendElement(const Tsl::CString& key, CPdfValue* value, bool made);
    // Stores a value made here (of this document, holding nothing of it).
    void StoreNewValue(const Tsl::CString& key, CPdfValue* value);
    template <class Read> bool ReadElement(const Tsl::CString& key, std::int32_t index, Read&& read) const;
    bool ReadQuadrilateral(const Tsl::CString& key, std::int32_t index, CPdfQuadrilateral& value,
                           bool arrayOrder) const;
    void InsertQuadrilateral(const Tsl::CString& key, std::int32_t index, const CPdfQuadrilateral& value,
                             bool arrayOrder);
    void Rebind(Tsl::CPtr<CPdfValue> value)
    {
        m_value = std::move(value);
        m_boundObject = nullptr;
    }

    Tsl::CPtr<CPdfValue> m_value;
    Tsl::CPtrOwner<CTypifiedObjectManager> m_cell;
    // The object the bound reference named when it was last looked up, and
    // the mark of the document's bindings then (CPdfObjectsManager::
    // GetBindingStamp): while the mark stays the reference names that object,
    // which the document's table holds. Only the handle is kept; its content
    // is read anew on every access.
    mutable CPdfObject* m_boundObject = nullptr;
    mutable std::uint64_t m_boundStamp = 0;
};

// The ten operations of ITypifiedItem (and the archive's), forwarded to the
// CTypifiedItem part: written once into every generated class and into
// CTypifiedItemBase.
#define QUILLON_TYPIFIED_ITEM_FORWARDERS                                                                          \
    Tsl::CPtr<ITypifiedStream> GetStream() override { return CTypifiedItem::GetStream(); }                       \
    Tsl::CPtr<IPdfObject> MakeIndirect() override { return CTypifiedItem::MakeIndirect(); }                      \
    Tsl::CPtr<IPdfObject> GetObject() const override { return CTypifiedItem::GetObject(); }                      \
    Tsl::CPtr<IPdfObject> GetObject() override { return CTypifiedItem::GetObject(); }                            \
    ITypifiedObjectsFactory* GetObjectsFactory() const override { return CTypifiedItem::GetObjectsFactory(); }   \
    Tsl::IObject* GetReserved() const override { return nullptr; }                                               \
    std::int64_t GetUniqueId() const override { return CTypifiedItem::GetUniqueId(); }                           \
    CDocument* GetDocument() const override { return CTypifiedItem::GetDocument(); }                             \
    void Assign(ITypifiedItem* other) override { CTypifiedItem::Assign(other); }                                 \
    bool IsEqual(const ITypifiedItem* other) const override { return CTypifiedItem::IsEqual(other); }            \
    void Serialize(Tsl::CArchive& archive) override { CTypifiedItem::Serialize(archive); }

// A typed dictionary class written by hand, over an interface of its own:
// `class CPlainTypifiedItem : public CTypifiedItemBase<ITypifiedItem>`.
template <class I> class CTypifiedItemBase : public I, public CTypifiedItem {
public:
    QUILLON_TYPIFIED_ITEM_FORWARDERS
    std::uint32_t GetHashCode() const override { return CTypifiedItem::GetHashCode(); }

protected:
    CTypifiedItemBase() = default;
    ~CTypifiedItemBase() override = default;
};

} // namespace Quillon::AutoTypified

#include "TypifiedItem.inl"
#include "TypifiedObjectManager.inl"
