/*
 * Implements the behaviour shared by the PDF value kinds: cloning, equality, hashing, text forms,
 * in-place encryption of strings, and the storage choices of arrays and dictionaries. A value is
 * asked for as a kind either strictly, where a mismatch is an internal error, or through the
 * document, where a mismatch gives null. Containers do their work by calling the same operation on
 * their elements, so a cipher, clone, comparison or hash runs down the tree of direct values. A
 * dictionary has two storages, and one pointer decides for its methods which of them holds the
 * entries. String ciphers depend on the encryptor being told the object number and generation
 * before the bytes go through.
 */
#include "Values/PdfEntities.h"

#include "Values/PdfDictionaryImpl.h"
#include "Values/PlainStrings.h"
#include "Security/PdfEncryptor.h"
#include "Values/PdfUtils.h"
#include "Values/PdfValueCreator.h"
#include "Varnet/TextStrings.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace Quillon {

// A load makes these in their millions: a change that makes one larger (the
// glibc block each takes grows by 16 bytes at 8 bytes past 24, 40, 56, 72)
// must be seen. A dictionary keeps its small entries inside itself.
static_assert(sizeof(CPdfCompactVector<Tsl::CPtr<CPdfValue>>) == 16);
static_assert(sizeof(CPdfDictionaryEntries) == 16);
static_assert(sizeof(CPdfArray) <= 48);
static_assert(sizeof(CPdfDictionary) <= 72);

namespace {

// Fixed hashes for the kinds that have no bytes to hash, and masks that are XORed into a hash so
// that a flag counted by IsEqual also shows in GetHashCode.
constexpr std::uint32_t NullHash = 0x10F0F0F0;
constexpr std::uint32_t TrueHash = 0xF0F0F0F0;
constexpr std::uint32_t FalseHash = 0x0F0F0F0F;
constexpr std::uint32_t HexStringHash = 0xFFFF0000;
constexpr std::uint32_t LiteralStringHash = 0x0000FFFF;
constexpr std::uint32_t KeepUncompressedHash = 0xF00FF00F;
constexpr int BitsPerByte = 8;
constexpr int BytesPerHashWord = 4;
constexpr int HalfWordBits = 32;

// XORs the upper 32 bits into the lower ones, so that both halves count. 5 gives 5, and 2^32 + 5
// gives 1 ^ 5 = 4.
std::uint32_t FoldHalves(std::uint64_t bits)
{
    return static_cast<std::uint32_t>(bits) ^ static_cast<std::uint32_t>(bits >> HalfWordBits);
}

// XORs the bytes together as little-endian 32-bit words, whatever the byte order of the machine.
// "ABCDE" gives 0x44434241 ^ 0x45 = 0x44434204; no bytes give 0.
std::uint32_t HashBytes(const BYTE* bytes, std::size_t length)
{
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < length; ++i)
        h ^= static_cast<std::uint32_t>(bytes[i]) << (BitsPerByte * (i % BytesPerHashWord));
    return h;
}

// The size test keeps memcmp from being called for empty arrays, whose data pointer may be null.
template <class A, class B> bool SameBytes(const A& a, const B& b)
{
    return a.GetSize() == b.GetSize() && (a.GetSize() == 0 || std::memcmp(a.GetData(), b.GetData(), a.GetSize()) == 0);
}

// The source must not lie inside the target: the target is resized first, and memcpy needs
// separate ranges.
template <class Bytes> void AssignBytes(Bytes& target, const BYTE* bytes, std::size_t length)
{
    target.SetSize(length);
    if (length)
        std::memcpy(target.GetData(), bytes, length);
}

// Called by the Clone methods here, also those that make their copy without the creator, so a
// missing creator shows up whatever kind is cloned.
void CheckCreator(const CPdfValueCreator* creator)
{
    if (!creator)
        TSL_INTERNAL_ERROR();
}

void CheckDocument(const CDocument* document)
{
    if (!document)
        TSL_INTERNAL_ERROR();
}

// The string's bytes through the cipher, which works on plain byte arrays.
template <class Cipher> void TransformBytes(CStringBytes& bytes, Cipher&& cipher)
{
    CByteArray data;
    CopyFastArrayToBytes(bytes, data);
    cipher(data);
    // The string's own bytes are written only here, after the cipher has returned, so a cipher
    // that throws leaves them as they were.
    CopyBytesToFastArray(data, bytes);
}

const Tsl::CString TypeKey("Type");
const Tsl::CString ContentsKey("Contents");
const Tsl::CString ByteRangeKey("ByteRange");
const Tsl::CString DigestValueKey("DigestValue");

} // namespace

// CPdfValue ---------------------------------------------------------------------------------------

CPdfValue::~CPdfValue() = default;

// Does nothing for kinds that hold no string. A reference is among them: the strings of the object
// it names are not reached from here, since they belong to another object number.
void CPdfValue::Decrypt(IPdfEncryptor*, std::int32_t, std::int32_t) {}

void CPdfValue::Encrypt(IPdfEncryptor*, std::int32_t, std::int32_t) {}

// The type tag stands in for a dynamic cast, so each caller must pass the tag that belongs to T;
// with a wrong pair the static_cast would be undefined.
template <class T> T* CPdfValue::CheckedAs(TPdfValueType type)
{
    if (GetType() != type)
        TSL_INTERNAL_ERROR();
    return static_cast<T*>(this);
}

template <class T> T* CPdfValue::GetResolvedAs(CDocument* document, TPdfValueType type)
{
    // This count ends when the method returns, so the caller gets a borrowed pointer. A caller
    // that may change the document meanwhile must take a count of its own.
    Tsl::CPtr<CPdfValue> resolved;
    Resolve(resolved, document);
    // The object at the end of the chain keeps the value alive.
    if (!resolved || resolved->GetType() != type)
        return nullptr;
    return static_cast<T*>(resolved.Get());
}

// Gives null both for a missing object and for a value of another kind; only an actual null value
// gives a pointer. GetResolvedType, in contrast, reports a missing object as PdfValueNull.
CPdfNull* CPdfValue::GetResolvedNull(CDocument* document)
{
    return GetResolvedAs<CPdfNull>(document, PdfValueNull);
}

CPdfNull* CPdfValue::AsNull()
{
    return CheckedAs<CPdfNull>(PdfValueNull);
}

// Unlike its siblings, this raises an internal error rather than giving null when the value is not
// a reference.
CPdfObjRef* CPdfValue::GetResolvedObjRef(CDocument*)
{
    return AsObjRef();
}

CPdfObjRef* CPdfValue::AsObjRef()
{
    return CheckedAs<CPdfObjRef>(PdfValueObjRef);
}

CPdfDictionary* CPdfValue::GetResolvedDictionary(CDocument* document)
{
    return GetResolvedAs<CPdfDictionary>(document, PdfValueDictionary);
}

CPdfDictionary* CPdfValue::AsDictionary()
{
    return CheckedAs<CPdfDictionary>(PdfValueDictionary);
}

CPdfArray* CPdfValue::GetResolvedArray(CDocument* document)
{
    return GetResolvedAs<CPdfArray>(document, PdfValueArray);
}

CPdfArray* CPdfValue::AsArray()
{
    return CheckedAs<CPdfArray>(PdfValueArray);
}

CPdfString* CPdfValue::GetResolvedString(CDocument* document)
{
    return GetResolvedAs<CPdfString>(document, PdfValueString);
}

CPdfString* CPdfValue::AsString()
{
    return CheckedAs<CPdfString>(PdfValueString);
}

// Kinds are not converted: a reference to the integer 5 gives null here, so a caller that takes
// any number must ask for the integer as well.
CPdfFloat* CPdfValue::GetResolvedFloat(CDocument* document)
{
    return GetResolvedAs<CPdfFloat>(document, PdfValueFloat);
}

CPdfFloat* CPdfValue::AsFloat()
{
    return CheckedAs<CPdfFloat>(PdfValueFloat);
}

CPdfInt* CPdfValue::GetResolvedInt(CDocument* document)
{
    return GetResolvedAs<CPdfInt>(document, PdfValueInt);
}

CPdfInt* CPdfValue::AsInt()
{
    return CheckedAs<CPdfInt>(PdfValueInt);
}

CPdfName* CPdfValue::GetResolvedName(CDocument* document)
{
    return GetResolvedAs<CPdfName>(document, PdfValueName);
}

CPdfName* CPdfValue::AsName()
{
    return CheckedAs<CPdfName>(PdfValueName);
}

CPdfBool* CPdfValue::GetResolvedBool(CDocument* document)
{
    return GetResolvedAs<CPdfBool>(document, PdfValueBool);
}

CPdfBool* CPdfValue::AsBool()
{
    return CheckedAs<CPdfBool>(PdfValueBool);
}

TPdfValueType CPdfValue::GetResolvedType(CDocument* document)
{
    Tsl::CPtr<CPdfValue> resolved;
    Resolve(resolved, document);
    return resolved ? resolved->GetType() : PdfValueNull;
}

// CPdfNull ----------------------------------------------------------------------------------------

CPdfNull::~CPdfNull() = default;

Tsl::CPtr<CPdfNull> CPdfNull::Create()
{
    return Tsl::CPtr<CPdfNull>(new CPdfNull());
}

void CPdfNull::Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const
{
    CheckCreator(creator);
    copy = Create();
}

// A null pointer is simply unequal, here and in the other kinds except the dictionary, which
// treats it as an internal error.
bool CPdfNull::IsEqual(const CPdfValue* other) const
{
    return other && other->GetType() == PdfValueNull;
}

std::uint32_t CPdfNull::GetHashCode() const
{
    return NullHash;
}

Tsl::CString CPdfNull::ToText() const
{
    return Tsl::CString("null");
}

// CPdfBool ----------------------------------------------------------------------------------------

CPdfBool::~CPdfBool() = default;

Tsl::CPtr<CPdfBool> CPdfBool::Create(bool value)
{
    return Tsl::CPtr<CPdfBool>(new CPdfBool(value));
}

void CPdfBool::Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const
{
    CheckCreator(creator);
    copy = Create(m_value);
}

bool CPdfBool::IsEqual(const CPdfValue* other) const
{
    // The type test must come before AsBool, which raises an internal error for any other kind.
    // The other IsEqual methods keep the same order.
    return other && other->GetType() == PdfValueBool && other->AsBool()->m_value == m_value;
}

std::uint32_t CPdfBool::GetHashCode() const
{
    return m_value ? TrueHash : FalseHash;
}

Tsl::CString CPdfBool::ToText() const
{
    return Tsl::CString(m_value ? "true" : "false");
}

// CPdfInt -----------------------------------------------------------------------------------------

CPdfInt::~CPdfInt() = default;

Tsl::CPtr<CPdfInt> CPdfInt::Create(std::int64_t value)
{
    // Integers are not changed once made (only an archive fills the fresh one
    // CreateDefault gives), so the small ones, which most integers of a file
    // are (widths, counts, flags), are made once for the process and shared:
    // a loaded file holds no cell of its own for them. Each is made when first
    // asked for (a small file asks for a few dozen of them); the slot keeps one
    // count of it for the process.
    static std::atomic<CPdfInt*> shared[SharedCount];
    // The shared range is -128 to 2047, as -128 + 2176 = 2048 is the first value past it. Values
    // outside get a cell of their own on every call.
    if (value < SharedMin || value >= SharedMin + SharedCount)
        return Tsl::CPtr<CPdfInt>(new CPdfInt(value));
    // -128 takes slot 0, 0 takes slot 128 and 2047 takes slot 2175, the last one.
    std::atomic<CPdfInt*>& slot = shared[value - SharedMin];
    // The acquire pairs with the release of the exchange below, so a thread that finds the pointer
    // also sees the finished integer behind it.
    CPdfInt* found = slot.load(std::memory_order_acquire);
    if (!found) {
        auto* made = new CPdfInt(value);
        // Taken before the cell is published: once it is in the slot, another thread may take and
        // drop counts of it, and without this one the cell could be destroyed while the slot still
        // points to it.
        made->AddRef(); // the slot's
        // On failure the exchange loads the winner's pointer into `found`, so both outcomes leave
        // there the cell that is returned below.
        if (slot.compare_exchange_strong(found, made, std::memory_order_acq_rel, std::memory_order_acquire))
            found = made;
        else
            made->Release(); // another thread's came first
    }
    return Tsl::CPtr<CPdfInt>(found);
}

Tsl::CPtr<CPdfInt> CPdfInt::CreateDefault()
{
    // Does not go through Create: Create(0) gives the cell of slot 128, and filling that in place
    // would change every shared zero of the process.
    return Tsl::CPtr<CPdfInt>(new CPdfInt(0));
}

void CPdfInt::Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const
{
    CheckCreator(creator);
    copy = Create(m_value);
}

bool CPdfInt::IsEqual(const CPdfValue* other) const
{
    return other && other->GetType() == PdfValueInt && other->AsInt()->m_value == m_value;
}

// Different integers may share a hash: 0 and -1 both give 0, since the two halves of -1 cancel.
// IsEqual has to settle a match.
std::uint32_t CPdfInt::GetHashCode() const
{
    return FoldHalves(static_cast<std::uint64_t>(m_value));
}

Tsl::CString CPdfInt::ToText() const
{
    Tsl::CString text;
    AppendInteger(text, m_value);
    return text;
}

// CPdfFloat ---------------------------------------------------------------------------------------

CPdfFloat::~CPdfFloat() = default;

Tsl::CPtr<CPdfFloat> CPdfFloat::Create(double value)
{
    return Tsl::CPtr<CPdfFloat>(new CPdfFloat(value));
}

void CPdfFloat::Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const
{
    CheckCreator(creator);
    copy = Create(m_value);
}

bool CPdfFloat::IsEqual(const CPdfValue* other) const
{
    // A NaN on either side fails the comparison.
    return other && other->GetType() == PdfValueFloat &&
           std::fabs(m_value - other->AsFloat()->m_value) < EqualityTolerance;
}

std::uint32_t CPdfFloat::GetHashCode() const
{
    // 0.0 and -0.0 are equal but differ in the sign bit, which would fold to 0x80000000 for -0.0,
    // so both are given 0.
    if (m_value == 0.0)
        return 0;
    // 1.0 has the bits 0x3FF0000000000000 and gives 0x3FF00000.
    return FoldHalves(std::bit_cast<std::uint64_t>(m_value));
}

Tsl::CString CPdfFloat::ToText() const
{
    return FormatReal(m_value, ObjectRealPrecision);
}

// CPdfName ----------------------------------------------------------------------------------------

CPdfName::~CPdfName() = default;

void CPdfName::Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const
{
    CheckCreator(creator);
    Tsl::CPtr<CPdfName> name;
    creator->CreateNameFromBytes(name, m_bytes);
    // CreateNameFromBytes is given only the bytes, so the mark is carried over by hand. The shared
    // mark is not carried over here.
    name->m_asRead = m_asRead;
    copy = std::move(name);
}

// Only the bytes count; the as-read and shared marks and the creator do not. GetHashCode uses the
// same bytes, so equal names have equal hashes.
bool CPdfName::IsEqual(const CPdfValue* other) const
{
    return other && other->GetType() == PdfValueName && SameBytes(m_bytes, other->AsName()->m_bytes);
}

std::uint32_t CPdfName::GetHashCode() const
{
    return HashBytes(m_bytes.GetData(), m_bytes.GetSize());
}

Tsl::CString CPdfName::ToText() const
{
    Tsl::CString text;
    // Takes the whole name and not just its bytes, so the as-read mark is within reach of the
    // escaping.
    AppendEscapedName(text, *this);
    return text;
}

void CPdfName::GetName(Tsl::CString& name) const
{
    name = Tsl::CString(reinterpret_cast<const char*>(m_bytes.GetData()), m_bytes.GetSize());
}

Tsl::CString CPdfName::GetName() const
{
    Tsl::CString name;
    GetName(name);
    return name;
}

void CPdfName::SetName(const Tsl::CString& name)
{
    // Tested before any byte changes: a shared cell stands in many places of the document, and a
    // write here would rename them all.
    if (m_shared)
        TSL_INTERNAL_ERROR();
    AssignBytes(m_bytes, name.GetBytes(), name.GetLength());
    m_asRead = false;
}

void CPdfName::GetBytes(CByteArray& bytes) const
{
    AssignBytes(bytes, m_bytes.GetData(), m_bytes.GetSize());
}

void CPdfName::CopyBytesTo(CByteArray& bytes) const
{
    GetBytes(bytes);
}

// The text must be zero-terminated and not null. Lengths are compared first, so "SigRef" does not
// match "Sig". A name that holds a zero byte matches no text, because strlen stops at the first
// zero.
bool CPdfName::IsName(const char* text) const noexcept
{
    const std::size_t length = std::strlen(text);
    return m_bytes.GetSize() == length && (length == 0 || std::memcmp(m_bytes.GetData(), text, length) == 0);
}

// CPdfString --------------------------------------------------------------------------------------

CPdfString::~CPdfString() = default;

// Nothing in the string records that it has been decrypted, so a second call would run the cipher
// over plain bytes. The caller must see that each string is done once.
void CPdfString::Decrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation)
{
    if (!encryptor)
        TSL_INTERNAL_ERROR();
    // Must precede the cipher call, which takes only the bytes: the encryptor learns here which
    // object they belong to.
    encryptor->SetObject(objectNumber, generation);
    TransformBytes(m_bytes, [encryptor](CByteArray& data) { encryptor->Decrypt(data); });
}

// The value itself holds the encrypted bytes afterwards, so a caller that still needs the plain
// ones must work on a clone.
void CPdfString::Encrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation)
{
    if (!encryptor)
        TSL_INTERNAL_ERROR();
    encryptor->SetObject(objectNumber, generation);
    TransformBytes(m_bytes, [encryptor](CByteArray& data) { encryptor->Encrypt(data); });
}

void CPdfString::Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const
{
    CheckCreator(creator);
    Tsl::CPtr<CPdfString> string;
    creator->CreateStringFromFastBytes(string, m_bytes);
    copy = std::move(string);
}

// The written form counts as content: the same bytes in hexadecimal and in literal form are
// unequal.
bool CPdfString::IsEqual(const CPdfValue* other) const
{
    if (!other || other->GetType() != PdfValueString)
        return false;
    const CPdfString* string = other->AsString();
    return string->m_hexForm == m_hexForm && SameBytes(m_bytes, string->m_bytes);
}

std::uint32_t CPdfString::GetHashCode() const
{
    // Mixes in the form because IsEqual tells the forms apart. An empty string gives 0xFFFF0000 in
    // hexadecimal form and 0x0000FFFF in literal form.
    return HashBytes(m_bytes.GetData(), m_bytes.GetSize()) ^ (m_hexForm ? HexStringHash : LiteralStringHash);
}

Tsl::CString CPdfString::ToText(bool hex) const
{
    return hex ? ToHexText() : ToLiteralText();
}

Tsl::CString CPdfString::ToLiteralText() const
{
    Tsl::CString text;
    AppendLiteralString(text, m_bytes.GetData(), m_bytes.GetSize());
    return text;
}

Tsl::CString CPdfString::ToHexText() const
{
    Tsl::CString text;
    AppendHexString(text, m_bytes.GetData(), m_bytes.GetSize());
    return text;
}

void CPdfString::GetBytes(CByteArray& bytes) const
{
    AssignBytes(bytes, m_bytes.GetData(), m_bytes.GetSize());
}

void CPdfString::CopyBytesTo(CStringBytes& bytes) const
{
    AssignBytes(bytes, m_bytes.GetData(), m_bytes.GetSize());
}

void CPdfString::GetUnicodeText(Tsl::CUnicodeString& text) const
{
    text = Varnet::BytesToUnicodeString(m_bytes.GetData(), m_bytes.GetSize());
}

// CPdfArray ---------------------------------------------------------------------------------------

CPdfArray::~CPdfArray()
{
    RemoveAll();
}

// Nested arrays and dictionaries pass the same object number down, as a direct value belongs to
// the indirect object around it. A string held at two places of one tree would go through the
// cipher twice, so each place needs its own.
void CPdfArray::Decrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation)
{
    for (std::size_t i = 0; i < m_elements.GetSize(); ++i)
        m_elements[i]->Decrypt(encryptor, objectNumber, generation);
}

void CPdfArray::Encrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation)
{
    for (std::size_t i = 0; i < m_elements.GetSize(); ++i)
        m_elements[i]->Encrypt(encryptor, objectNumber, generation);
}

void CPdfArray::Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const
{
    CheckCreator(creator);
    Tsl::CPtr<CPdfArray> array;
    creator->CreateArray(array);
    // The final count is known, so the room is taken once and the adds below need no further
    // growth.
    array->m_elements.Reserve(m_elements.GetSize());
    for (std::size_t i = 0; i < m_elements.GetSize(); ++i) {
        Tsl::CPtr<CPdfValue> element;
        // Goes through the creator rather than calling Clone on the element, so the creator has a
        // hand in the copy of each element.
        creator->CloneValue(element, m_elements[i].Get());
        array->Add(element.Get());
    }
    copy = std::move(array);
}

// Order matters, and elements are compared as they stand: a reference is not resolved, so it does
// not equal the direct value it leads to.
bool CPdfArray::IsEqual(const CPdfValue* other) const
{
    if (!other || other->GetType() != PdfValueArray)
        return false;
    const CPdfArray* array = other->AsArray();
    if (array->m_elements.GetSize() != m_elements.GetSize())
        return false;
    for (std::size_t i = 0; i < m_elements.GetSize(); ++i) {
        if (!m_elements[i]->IsEqual(array->m_elements[i].Get()))
            return false;
    }
    return true;
}

// XOR ignores order and cancels pairs: [1 2] and [2 1] both give 3, and [5 5] gives 0 like an
// empty array. Equal hashes therefore say little, and IsEqual must decide.
std::uint32_t CPdfArray::GetHashCode() const
{
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < m_elements.GetSize(); ++i)
        h ^= m_elements[i]->GetHashCode();
    return h;
}

void CPdfArray::CheckIndex(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_elements.GetSize())
        TSL_INTERNAL_ERROR();
}

CPdfValue* CPdfArray::GetAt(std::int32_t index) const
{
    CheckIndex(index);
    return m_elements[static_cast<std::size_t>(index)].Get();
}

void CPdfArray::Add(CPdfValue* value)
{
    // Null is refused in every method that stores an element, which is why the loops above call
    // through the elements without a test. A PDF null is stored as a CPdfNull.
    if (!value)
        TSL_INTERNAL_ERROR();
    m_elements.Add(Tsl::CPtr<CPdfValue>(value));
}

void CPdfArray::SetAt(std::int32_t index, CPdfValue* value)
{
    CheckIndex(index);
    if (!value)
        TSL_INTERNAL_ERROR();
    // Drops the array's count of the old element, so a pointer lent earlier by GetAt for this
    // index may no longer be valid.
    m_elements[static_cast<std::size_t>(index)] = value;
}

void CPdfArray::InsertAt(std::int32_t index, CPdfValue* value)
{
    // The size itself is allowed as an index: in an array of 3, index 3 appends, while CheckIndex
    // stops at 2.
    if (index < 0 || static_cast<std::size_t>(index) > m_elements.GetSize() || !value)
        TSL_INTERNAL_ERROR();
    m_elements.InsertAt(static_cast<std::size_t>(index), Tsl::CPtr<CPdfValue>(value));
}

void CPdfArray::RemoveAt(std::int32_t index)
{
    CheckIndex(index);
    m_elements.RemoveAt(static_cast<std::size_t>(index));
}

void CPdfArray::RemoveAll()
{
    m_elements.Clear();
}

double CPdfArray::GetNumberAt(std::int32_t index) const
{
    const CPdfValue* element = GetAt(index);
    switch (element->GetType()) {
    case PdfValueNull:
        return 0.0;
    case PdfValueFloat:
        return element->AsFloat()->GetValue();
    case PdfValueInt:
        // Exact up to 2^53 in magnitude; larger integers may be rounded to the nearest double.
        return static_cast<double>(element->AsInt()->GetValue());
    default:
        TSL_INTERNAL_ERROR();
    }
}

std::int32_t CPdfArray::GetIntAt(std::int32_t index) const
{
    const CPdfValue* element = GetAt(index);
    switch (element->GetType()) {
    case PdfValueNull:
        return 0;
    case PdfValueInt:
        // Wraps instead of saturating: 4294967297 gives 1, and 3000000000 gives -1294967296, while
        // the real 3000000000.0 gives 2147483647 below.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(element->AsInt()->GetValue()));
    case PdfValueFloat: {
        const double value = element->AsFloat()->GetValue();
        // Adds half away from zero, then cuts the fraction: 2.5 becomes 3.0 and gives 3, -2.5
        // gives -3, and 2.4 becomes 2.9 and gives 2.
        const double rounded = std::trunc(value > 0 ? value + 0.5 : value - 0.5);
        // Must come before the range tests: a NaN fails both comparisons and would reach the cast,
        // which is undefined for it.
        if (std::isnan(rounded))
            return 0;
        // The limits are tested while the number is still a double, because casting one outside
        // the 32-bit range is undefined.
        if (rounded <= std::numeric_limits<std::int32_t>::min())
            return std::numeric_limits<std::int32_t>::min();
        if (rounded >= std::numeric_limits<std::int32_t>::max())
            return std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(rounded);
    }
    default:
        TSL_INTERNAL_ERROR();
    }
}

void CPdfArray::Reserve(std::int32_t count)
{
    // A negative count would turn into a huge size in the cast, so it is ignored together with 0.
    if (count > 0)
        m_elements.Reserve(static_cast<std::size_t>(count));
}

void CPdfArray::GetNameAt(Tsl::CString& name, std::int32_t index) const
{
    GetAt(index)->AsName()->GetName(name);
}

// CPdfDictionary ----------------------------------------------------------------------------------

CPdfDictionary::CPdfDictionary(CPdfValueCreator* creator) : m_creator(creator) {}

// The id comes from the caller, who must give one that no other object has. Without room the count
// is ignored and the entries start out as in the other constructor.
CPdfDictionary::CPdfDictionary(CPdfValueCreator* creator, std::int64_t uniqueId, void* room, std::int32_t count)
    : CObjectUniqueId(uniqueId), m_creator(creator)
{
    if (room)
        m_entries.UseRoom(room, static_cast<std::size_t>(count));
}

CPdfDictionary::~CPdfDictionary()
{
    // Null as long as the entries are kept inside, and deleting null does nothing.
    delete m_hash;
}

namespace {

// Stores the entries of `old` (a body or a dictionary's own entries) in
// `body`, in their order.
template <class TSource> void CopyEntries(CPdfDictionary::IDictImpl& body, const TSource& old)
{
    const std::int32_t count = old.GetCount();
    Tsl::CString key;
    for (std::int32_t position = 0; position < count; ++position) {
        old.GetKeyAt(key, position);
        body.SetAt(key, old.GetValueAt(position));
    }
}

} // namespace

// The caller owns the body returned. Until Detach the local owner holds it, so a throw while the
// entries are copied frees it.
CPdfDictionary::IDictImpl* CPdfDictionary::CreateBody(std::int32_t kind, IDictImpl* old)
{
    Tsl::CPtrOwner<IDictImpl> body;
    switch (kind) {
    case ArrayBody:
        body.Reset(new CArrayDictImpl());
        break;
    case HashTableBody:
        body.Reset(new CHashTableDictImpl());
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    if (old)
        CopyEntries(*body, *old);
    return body.Detach();
}

// Call only while `m_hash` is null, as its callers ensure by returning early: an existing table
// would be overwritten without being freed.
void CPdfDictionary::MoveToHashBody()
{
    Tsl::CPtrOwner<CHashTableDictImpl> hash(new CHashTableDictImpl());
    CopyEntries(*hash, m_entries);
    // From here on the other methods read the table. It is set only once the table is full, so a
    // throw during the copy leaves the dictionary as it was, and the inside entries are emptied
    // last so that the values stay held throughout.
    m_hash = hash.Detach();
    m_entries.RemoveAll();
}

// Tells whether an entry is a signature string that a file keeps unencrypted. Contents is plain
// under Type Sig, or without a name as Type when a ByteRange is present; DigestValue is plain
// under Type SigRef or without such a Type. So the Contents of a dictionary with Type Annot is
// encrypted, and so is one with neither Type nor ByteRange. Nothing is resolved: a Type given by
// reference counts as no name.
bool HoldsPlainString(const CPdfDictionary& dictionary, const Tsl::CString& key, const CPdfValue* value)
{
    if (!value || value->GetType() != PdfValueString)
        return false;
    const bool contents = key == ContentsKey;
    if (!contents && key != DigestValueKey)
        return false;
    // A document time-stamp's Contents is encrypted as any string: the
    // readers and writers in use take it so.
    if (const CPdfName* type = dictionary.LookupName(TypeKey))
        return contents ? type->IsName("Sig") : type->IsName("SigRef");
    // A Type of another kind than a name decides nothing.
    return contents ? dictionary.HasKey(ByteRangeKey) : true;
}

namespace {

// Each value of the dictionary whose strings a file encrypts, to the call.
template <class TCall> void ForEachEncryptedValue(CPdfDictionary& dictionary, TCall call)
{
    // The count is read once and entries are found by position, so the call may change a value in
    // place but must not add or remove keys.
    const std::int32_t count = dictionary.GetCount();
    Tsl::CString key;
    for (std::int32_t position = 0; position < count; ++position) {
        dictionary.GetKeyAt(key, position);
        CPdfValue* value = dictionary.GetValueAt(position);
        // Asked again for each entry while the cipher is under way. The answer stays the same, as
        // it rests on names, kinds and the presence of keys, which the cipher leaves alone.
        if (!HoldsPlainString(dictionary, key, value))
            call(*value);
    }
}

} // namespace

void CPdfDictionary::Decrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation)
{
    // A nested dictionary comes back to this method and is judged by its own Type, not by that of
    // the dictionary around it.
    ForEachEncryptedValue(*this, [&](CPdfValue& value) { value.Decrypt(encryptor, objectNumber, generation); });
}

void CPdfDictionary::Encrypt(IPdfEncryptor* encryptor, std::int32_t objectNumber, std::int32_t generation)
{
    ForEachEncryptedValue(*this, [&](CPdfValue& value) { value.Encrypt(encryptor, objectNumber, generation); });
}

void CPdfDictionary::Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator* creator) const
{
    CheckCreator(creator);
    Tsl::CPtr<CPdfDictionary> dictionary;
    creator->CreateDictionary(dictionary);
    // The flags are copied one by one, so a new flag that copies should keep needs a line here.
    dictionary->m_keepUncompressed = m_keepUncompressed;
    dictionary->m_writeAsSignature = m_writeAsSignature;
    dictionary->m_madeForKind = m_madeForKind;
    const std::int32_t count = GetCount();
    Tsl::CString key;
    for (std::int32_t position = 0; position < count; ++position) {
        GetKeyAt(key, position);
        Tsl::CPtr<CPdfValue> value;
        creator->CloneValue(value, GetValueAt(position));
        // The copy chooses its storage by its own count: a dictionary that grew to 40 entries and
        // shrank to 5 still uses its table, while its copy keeps the 5 inside.
        dictionary->SetAt(key, value.Get());
    }
    copy = std::move(dictionary);
}

bool CPdfDictionary::IsEqual(const CPdfValue* other) const
{
    if (!other)
        TSL_INTERNAL_ERROR();
    if (other->GetType() != PdfValueDictionary)
        return false;
    const CPdfDictionary* dictionary = other->AsDictionary();
    // With equal counts and distinct keys, finding each key of this dictionary in the other one is
    // enough; no second pass the other way is needed.
    if (dictionary->m_keepUncompressed != m_keepUncompressed || dictionary->GetCount() != GetCount())
        return false;
    const std::int32_t count = GetCount();
    Tsl::CString key;
    for (std::int32_t position = 0; position < count; ++position) {
        GetKeyAt(key, position);
        const CPdfValue* otherValue = dictionary->Lookup(key);
        if (!otherValue || !GetValueAt(position)->IsEqual(otherValue))
            return false;
    }
    return true;
}

std::uint32_t CPdfDictionary::GetHashCode() const
{
    std::uint32_t h = 0;
    const std::int32_t count = GetCount();
    Tsl::CString key;
    for (std::int32_t position = 0; position < count; ++position) {
        GetKeyAt(key, position);
        // XOR over the entries makes the hash independent of their order, as equality is. It also
        // ties no value to its key: {A 1, B 2} and {A 2, B 1} hash alike, though they are unequal.
        h ^= GetValueAt(position)->GetHashCode() ^ key.Hash();
    }
    // The flag is part of equality, so it is part of the hash.
    return m_keepUncompressed ? h ^ KeepUncompressedHash : h;
}

void CPdfDictionary::Reserve(std::int32_t count)
{
    if (count > 0 && !m_hash)
        m_entries.Reserve(static_cast<std::size_t>(count));
}

void CPdfDictionary::SetAt(const Tsl::CString& key, CPdfValue* value)
{
    if (m_hash) {
        m_hash->SetAt(key, value);
        return;
    }
    m_entries.SetAt(key, value);
    // Tested after the store, so 30 entries stay inside and the 31st moves them all. Replacing a
    // value in a dictionary of 30 adds nothing and moves nothing.
    if (m_entries.GetCount() >= HashTableThreshold)
        MoveToHashBody();
}

void CPdfDictionary::SetAtBytes(const char* key, std::size_t length, CPdfValue* value)
{
    StoreBytes(key, length, value, false);
}

void CPdfDictionary::AddDistinctKeyBytes(const char* key, std::size_t length, CPdfValue* value)
{
    // Null means removal in SetAt, which needs the key to be found. This path does no search, so
    // null has no meaning here.
    if (!value)
        TSL_INTERNAL_ERROR();
    StoreBytes(key, length, value, true);
}

void CPdfDictionary::StoreBytes(const char* key, std::size_t length, CPdfValue* value, bool distinct)
{
    if (m_hash) {
        // `distinct` makes no difference once the table is in use: the key is built as a string
        // and stored by the ordinary SetAt.
        m_hash->SetAt(Tsl::CString(key, length), value);
        return;
    }
    if (distinct)
        m_entries.AddDistinctKey(key, length, value);
    else
        m_entries.SetAt(key, length, value);
    if (m_entries.GetCount() >= HashTableThreshold)
        MoveToHashBody();
}

// `m_hash` alone selects the storage, here and in the methods below. A new method must test it
// too, since after the move `m_entries` is empty and would report every key as absent.
CPdfValue* CPdfDictionary::Lookup(const Tsl::CString& key) const
{
    return m_hash ? m_hash->Lookup(key) : m_entries.Lookup(key);
}

bool CPdfDictionary::HasKey(const Tsl::CString& key) const
{
    return m_hash ? m_hash->HasKey(key) : m_entries.HasKey(key);
}

CPdfName* CPdfDictionary::LookupName(const Tsl::CString& key) const
{
    CPdfValue* value = Lookup(key);
    // A reference to a name gives null; GetResolvedValue is the way to follow it.
    return value && value->GetType() == PdfValueName ? value->AsName() : nullptr;
}

CPdfInt* CPdfDictionary::LookupInteger(const Tsl::CString& key) const
{
    CPdfValue* value = Lookup(key);
    return value && value->GetType() == PdfValueInt ? value->AsInt() : nullptr;
}

std::int32_t CPdfDictionary::GetCount() const
{
    return m_hash ? m_hash->GetCount() : m_entries.GetCount();
}

void CPdfDictionary::GetKeyAt(Tsl::CString& key, std::int32_t position) const
{
    if (m_hash)
        m_hash->GetKeyAt(key, position);
    else
        m_entries.GetKeyAt(key, position);
}

CPdfValue* CPdfDictionary::GetValueAt(std::int32_t position) const
{
    return m_hash ? m_hash->GetValueAt(position) : m_entries.GetValueAt(position);
}

// The key view points into the current storage, so even the store that brings the count to 31 ends
// it, as the entries then move.
CPdfValue* CPdfDictionary::GetEntryAt(std::int32_t position, std::string_view& key) const
{
    return m_hash ? m_hash->GetEntryAt(position, key) : m_entries.GetEntryAt(position, key);
}

// Entries never move back: a dictionary reduced below the threshold keeps its table, which avoids
// moving to and fro around 31.
void CPdfDictionary::RemoveKey(const Tsl::CString& key)
{
    if (m_hash)
        m_hash->RemoveKey(key);
    else
        m_entries.RemoveKey(key);
}

void CPdfDictionary::RemoveAll()
{
    // The emptied table stays in use, so IsHashTable remains true and later stores go straight to
    // it.
    if (m_hash)
        m_hash->RemoveAll();
    else
        m_entries.RemoveAll();
}

bool CPdfDictionary::IsHashTable() const
{
    return m_hash != nullptr;
}

CPdfValue* CPdfDictionary::GetResolvedValue(const Tsl::CString& key, CDocument* document)
{
    // Tested before the lookup, so a null document is an internal error even when the value is
    // direct or the key is absent.
    CheckDocument(document);
    CPdfValue* value = Lookup(key);
    // An absent key and a direct value are both answered here. Null can thus mean an absent key or
    // a reference that leads nowhere; HasKey tells them apart.
    if (!value || value->GetType() != PdfValueObjRef)
        return value;
    Tsl::CPtr<CPdfValue> resolved;
    value->Resolve(resolved, document);
    // The object at the end of the chain keeps the value alive.
    return resolved.Get();
}

} // namespace Quillon
