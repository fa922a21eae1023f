/*
 * Makes the internal PDF values and gives most container, name and string values a pointer back to
 * their creator. The typed create methods build on an empty value and then fill it, while
 * CreateEmptyValue picks the class from a type code. Names read from a file go through a small
 * digest-indexed table, so that repeated names share one object. A creator also registers a handle
 * for itself, through which an archive finds it again by number; the registered create functions
 * at the end make values without a creator.
 */
#include "Values/PdfValueCreator.h"

#include "Values/PdfEntities.h"
#include "Tsl/Archive.h"
#include "Tsl/HandleTable.h"
#include "Tsl/Registry.h"
#include "Varnet/TextStrings.h"

#include <array>
#include <new>
#include <vector>
#include <cstring>

namespace Quillon {

namespace {

// What the process-local handle of a creator stands for. Archives name the
// creator of a dictionary by this handle, never by its address.
class CValueCreatorHandle final : public virtual Tsl::IObject {
public:
    explicit CValueCreatorHandle(CPdfValueCreator* creator) : m_creator(creator) {}
    CPdfValueCreator* GetCreator() const noexcept { return m_creator; }

private:
    ~CValueCreatorHandle() override = default;
    CPdfValueCreator* m_creator;
};

} // namespace

// Values are made here and in the registered create functions only; the
// factory reaches their private constructors.
struct CPdfValueFactory {
    template <class T, class... Args> static Tsl::CPtr<T> Make(Args&&... args)
    {
        return Tsl::CPtr<T>(new T(std::forward<Args>(args)...));
    }
};

struct CPdfValueCreator::CReadNames {
    // A small file reads a few dozen names: the table starts small and grows
    // four times over whenever more names were made into it than half its
    // slots, up to SlotCount. A table that grows starts empty (the names it
    // held stay with the values that hold them).
    static constexpr unsigned FirstBits = 6;
    // The bits grow by two at a time, 6, 8, 10, 12, for 64 up to 4096 slots. The distance from
    // FirstBits must stay even, or the growth would step over this limit.
    static constexpr unsigned SlotBits = 12;
    static constexpr std::size_t SlotCount = std::size_t{1} << SlotBits;

    unsigned bits = FirstBits;
    std::size_t made = 0;
    // A slot keeps the last name whose bytes fall to it.
    std::vector<Tsl::CPtr<CPdfName>> slots = std::vector<Tsl::CPtr<CPdfName>>(std::size_t{1} << FirstBits);

    // The top bits of the digest are the index: with 6 bits the shift is 58 and the result 0..63.
    // The reference is good until Made replaces the table.
    Tsl::CPtr<CPdfName>& SlotOf(std::uint64_t digest) { return slots[digest >> (64 - bits)]; }
    // Before a name is made into a slot.
    void Made()
    {
        // With 64 slots the 33rd name made triggers the growth to 256. The count covers names
        // made, including those that displaced another, and not the slots in use.
        if (bits < SlotBits && ++made > slots.size() / 2) {
            bits += 2;
            made = 0;
            slots.assign(std::size_t{1} << bits, nullptr);
        }
    }
};

// The handle is declared before the id and so is initialized first, which the registration needs.
// It holds a plain pointer back to this creator; the destructor therefore releases the id.
CPdfValueCreator::CPdfValueCreator()
    : m_archiveHandle(new CValueCreatorHandle(this)), m_archiveId(Tsl::RegisterHandle(m_archiveHandle.Get()))
{
}

CPdfValueCreator::~CPdfValueCreator()
{
    Tsl::ReleaseHandle(m_archiveId);
}

CPdfValueCreator* CPdfValueCreator::FromArchiveId(Tsl::CArchive& archive, std::uint64_t id)
{
    if (id == 0)
        return nullptr;
    // The cast gives null for a missing handle and for a handle of some other kind of object, so
    // both become the archive error.
    auto* handle = dynamic_cast<CValueCreatorHandle*>(Tsl::LookupHandle(id));
    if (!handle)
        archive.GenerateArchiveError();
    return handle->GetCreator();
}

void CPdfValueCreator::CreateArray(Tsl::CPtr<CPdfArray>& array)
{
    array = CPdfValueFactory::Make<CPdfArray>(this);
}

void CPdfValueCreator::CreateDictionary(Tsl::CPtr<CPdfDictionary>& dictionary)
{
    dictionary = CPdfValueFactory::Make<CPdfDictionary>(this);
}

// Places the dictionary and its first entries in one allocation: the object at the start of the
// block, the room for the entries straight behind it.
void CPdfValueCreator::CreateDictionaryWithRoom(Tsl::CPtr<CPdfDictionary>& dictionary, std::int32_t count,
                                                std::int64_t uniqueId)
{
    if (count < 1 || count >= CPdfDictionary::HashTableThreshold) {
        dictionary = CPdfValueFactory::Make<CPdfDictionary>(this, uniqueId, nullptr, 0);
        return;
    }
    // The entries lie right after the dictionary.
    constexpr std::size_t head = sizeof(CPdfDictionary);
    // The entries start at this offset, so it must keep pointer alignment.
    static_assert(head % alignof(void*) == 0);
    const std::size_t room = CPdfDictionaryEntries::RoomBytes(static_cast<std::size_t>(count));
    void* block = CPdfDictionary::operator new(head + room);
    CPdfDictionary* made = nullptr;
    // Placement new does not give the block back when the constructor throws, so it is freed by
    // hand before the exception goes on.
    try {
        made = ::new (block) CPdfDictionary(this, uniqueId, static_cast<char*>(block) + head, count);
    } catch (...) {
        CPdfDictionary::operator delete(block);
        throw;
    }
    dictionary = Tsl::CPtr<CPdfDictionary>(made);
}

void CPdfValueCreator::CreateEmptyName(Tsl::CPtr<CPdfName>& name)
{
    name = CPdfValueFactory::Make<CPdfName>(this);
}

// The pointer is replaced before the bytes are copied, so they must not lie in a name that this
// pointer alone keeps alive.
void CPdfValueCreator::CreateNameFromBytes(Tsl::CPtr<CPdfName>& name, const BYTE* bytes, std::size_t length)
{
    CreateEmptyName(name);
    name->m_bytes.Assign(bytes, length);
}

void CPdfValueCreator::CreateNameFromBytes(Tsl::CPtr<CPdfName>& name, const CNameBytes& bytes)
{
    CreateNameFromBytes(name, bytes.GetData(), bytes.GetSize());
}

void CPdfValueCreator::CreateNameFromString(Tsl::CPtr<CPdfName>& name, const Tsl::CString& text)
{
    CreateNameFromBytes(name, text.GetBytes(), text.GetLength());
}

// The digest picks a slot and the byte comparison decides, since different names can share a slot.
// On a miss the new name takes the slot over; values holding the displaced name keep it alive.
void CPdfValueCreator::TakeReadName(Tsl::CPtr<CPdfName>& name, const BYTE* bytes, std::size_t length)
{
    const CPdfCompactBytes::CSought sought(bytes, length);
    if (!sought.IsShort()) {
        CreateNameFromBytes(name, bytes, length);
        name->MarkAsRead();
        return;
    }
    if (!m_readNames)
        m_readNames = std::make_unique<CReadNames>();
    Tsl::CPtr<CPdfName>* slot = &m_readNames->SlotOf(sought.GetDigest());
    if (!*slot || !(*slot)->GetNameBytes().Equals(sought)) {
        m_readNames->Made();
        // Looked up again because Made may have replaced the table, which leaves the earlier
        // pointer dangling and changes the index.
        slot = &m_readNames->SlotOf(sought.GetDigest());
        CreateNameFromBytes(*slot, bytes, length);
        (*slot)->m_asRead = true;
        (*slot)->m_shared = true;
    }
    name = *slot;
}

void CPdfValueCreator::CreateString(Tsl::CPtr<CPdfString>& string)
{
    string = CPdfValueFactory::Make<CPdfString>(this);
}

void CPdfValueCreator::CreateStringFromBytes(Tsl::CPtr<CPdfString>& string, const BYTE* bytes, std::size_t length)
{
    CreateString(string);
    string->m_bytes.SetSize(length);
    // std::memcpy must not be given a null pointer, even for zero bytes.
    if (length)
        std::memcpy(string->m_bytes.GetData(), bytes, length);
}

void CPdfValueCreator::CreateStringFromBytes(Tsl::CPtr<CPdfString>& string, const CByteArray& bytes)
{
    CreateStringFromBytes(string, bytes.GetData(), bytes.GetSize());
}

void CPdfValueCreator::CreateStringFromFastBytes(Tsl::CPtr<CPdfString>& string, const CStringBytes& bytes)
{
    CreateStringFromBytes(string, bytes.GetData(), bytes.GetSize());
}

void CPdfValueCreator::CreateStringFromText(Tsl::CPtr<CPdfString>& string, const Tsl::CUnicodeString& text)
{
    Tsl::CString bytes;
    const bool utf16 = Varnet::UnicodeStringToBytes(text, false, bytes);
    CreateStringFromBytes(string, bytes.GetBytes(), bytes.GetLength());
    string->m_hexForm = utf16;
}

void CPdfValueCreator::CreateValue(Tsl::CPtr<CPdfValue>& value, std::int32_t kind)
{
    CreateEmptyValue(value, kind, this);
}

// Null, reference, real, integer and boolean values take no creator. For an unknown code the
// output is cleared before the error is raised.
void CPdfValueCreator::CreateEmptyValue(Tsl::CPtr<CPdfValue>& value, std::int32_t kind, CPdfValueCreator* creator)
{
    switch (kind) {
    case PdfValueNull:
        value = CPdfNull::Create();
        break;
    case PdfValueObjRef:
        value = CPdfValueFactory::Make<CPdfObjRef>(CPdfObjRef::NoTarget);
        break;
    case PdfValueDictionary:
        value = CPdfValueFactory::Make<CPdfDictionary>(creator);
        break;
    case PdfValueArray:
        value = CPdfValueFactory::Make<CPdfArray>(creator);
        break;
    case PdfValueString:
        value = CPdfValueFactory::Make<CPdfString>(creator);
        break;
    case PdfValueFloat:
        value = CPdfFloat::CreateDefault();
        break;
    case PdfValueInt:
        value = CPdfInt::CreateDefault();
        break;
    case PdfValueName:
        value = CPdfValueFactory::Make<CPdfName>(creator);
        break;
    case PdfValueBool:
        value = CPdfBool::CreateDefault();
        break;
    default:
        value = nullptr;
        TSL_INTERNAL_ERROR();
    }
}

void CPdfValueCreator::CloneValue(Tsl::CPtr<CPdfValue>& copy, const CPdfValue* value)
{
    if (!value) {
        copy = nullptr;
        return;
    }
    value->Clone(copy, this);
}

void CPdfValueCreator::SetDocument(CDocument* document)
{
    if (m_document)
        TSL_INTERNAL_ERROR();
    m_document = document;
}

namespace {

template <class T> Tsl::CPtr<Tsl::IObject> CreateRegisteredValue()
{
    return CPdfValueFactory::Make<T>();
}

template <class T> void RegisterValueClass(const char16_t* name, Tsl::CRegistrationType type)
{
    Tsl::RegisterCreateObjectFunction(name, &CreateRegisteredValue<T>, type, &typeid(T));
}

} // namespace

// Archives create objects by these names, so a changed name no longer matches archives written
// with the old one.
void RegisterPdfValueClasses(Tsl::CRegistrationType type)
{
    RegisterValueClass<CPdfNull>(u"Quillon.CPdfNull", type);
    RegisterValueClass<CPdfObjRef>(u"Quillon.CPdfObjRef", type);
    RegisterValueClass<CPdfDictionary>(u"Quillon.CPdfDictionary", type);
    RegisterValueClass<CPdfArray>(u"Quillon.CPdfArray", type);
    RegisterValueClass<CPdfString>(u"Quillon.CPdfString", type);
    RegisterValueClass<CPdfFloat>(u"Quillon.CPdfFloat", type);
    RegisterValueClass<CPdfInt>(u"Quillon.CPdfInt", type);
    RegisterValueClass<CPdfName>(u"Quillon.CPdfName", type);
    RegisterValueClass<CPdfBool>(u"Quillon.CPdfBool", type);
}

} // namespace Quillon
