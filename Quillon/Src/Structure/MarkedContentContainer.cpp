#include "Structure/MarkedContentContainer.h"

#include "Tsl/Archive.h"

#include <algorithm>

namespace HighlevelContent {

IMarkedContentItem::~IMarkedContentItem() = default;
IMarkedContentItems::~IMarkedContentItems() = default;

namespace {

constexpr char MCIDKey[] = "MCID";

Quillon::IPdfDict* AsDictionary(Quillon::IPdfValue* value)
{
    if (!value || value->GetType() != Quillon::PdfValueDictionary)
        return nullptr;
    return dynamic_cast<Quillon::IPdfDict*>(value);
}

} // namespace

void SerializeFlag(Tsl::CArchive& archive, bool& flag)
{
    if (archive.IsStoring())
        archive << flag;
    else
        archive >> flag;
}

// ---------------------------------------------------------------------------

CMarkedContentItem::CMarkedContentItem(const Tsl::CString& tag, const Quillon::IPdfValue* properties, bool point)
    : m_tag(tag), m_point(point)
{
    if (properties)
        m_properties = properties->Clone();
}

void CMarkedContentItem::SetMCID(std::int32_t mcid)
{
    if (mcid >= 0 && GetMCID() == mcid)
        return;
    m_edits.Touch();
    Quillon::IPdfDict* dictionary = AsDictionary(m_properties.Get());
    if (!dictionary) {
        Tsl::CPtr<Quillon::IPdfDict> created = Tsl::CreateObject<Quillon::IPdfDict>(u"Quillon.CPdfDictImpl");
        TSL_CHECK_INTERNAL(created);
        m_properties = created;
        dictionary = created.Get();
    }
    dictionary->SetInt(MCIDKey, mcid);
}

std::int32_t CMarkedContentItem::GetMCID()
{
    Quillon::IPdfDict* dictionary = AsDictionary(m_properties.Get());
    if (!dictionary)
        return -1;
    Tsl::CPtr<Quillon::IPdfValue> value = dictionary->GetValue(MCIDKey);
    if (!value || value->GetType() != Quillon::PdfValueInt)
        return -1;
    auto* number = dynamic_cast<Quillon::IPdfInt*>(value.Get());
    if (!number)
        return -1;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number->GetValue()));
}

bool CMarkedContentItem::IsEqual(IMarkedContentItem* other)
{
    if (!other)
        return false;
    Tsl::CPtr<Quillon::IPdfValue> theirs = other->GetProperties();
    bool sameProperties = m_properties.Get() == theirs.Get() ||
                          (m_properties && theirs && m_properties->IsEqual(theirs.Get()));
    if (!sameProperties)
        return false;
    Tsl::CString tag = other->GetTag();
    if (!(tag == m_tag)) // same length and bytes; case matters
        return false;
    return other->IsPoint() == m_point;
}

Tsl::CPtr<IMarkedContentItem> CMarkedContentItem::Clone()
{
    return Tsl::MakeObject<CMarkedContentItem>(m_tag, m_properties.Get(), m_point);
}

void CMarkedContentItem::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring()) {
        archive << m_tag;
        archive.WriteObject(m_properties.Get());
        SerializeFlag(archive, m_point);
        return;
    }
    Tsl::CString tag;
    archive >> tag;
    Tsl::CPtr<Quillon::IPdfValue> properties = archive.ReadObjectOf<Quillon::IPdfValue>();
    bool point = false;
    SerializeFlag(archive, point);
    m_tag = tag;
    m_properties = properties;
    m_point = point;
}

// ---------------------------------------------------------------------------

CMarkedContentItems::CMarkedContentItems(IMarkedContentItems& other) : m_formKey(other.GetFormStructParents())
{
    std::int32_t count = other.GetSize();
    m_entries.Reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        IMarkedContentItem* entry = other.GetAt(i);
        m_entries.Add(entry ? entry->Clone() : Tsl::CPtr<IMarkedContentItem>());
    }
}

IMarkedContentItem* CMarkedContentItems::GetAt(std::int32_t index) const
{
    if (index < 0 || index >= GetSize())
        TSL_INTERNAL_ERROR();
    return m_entries[static_cast<std::size_t>(index)].Get();
}

void CMarkedContentItems::InsertArrayAt(IMarkedContentItems* other, std::int32_t index)
{
    if (!other)
        TSL_INTERNAL_ERROR();
    if (index < 0 || index > GetSize())
        TSL_INTERNAL_ERROR();
    // Copied first, so that a stack may be inserted into itself.
    Tsl::CArray<Tsl::CPtr<IMarkedContentItem>> entries;
    std::int32_t count = other->GetSize();
    entries.Reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        entries.Add(Tsl::CPtr<IMarkedContentItem>(other->GetAt(i)));
    for (std::size_t i = 0; i < entries.GetSize(); ++i)
        m_entries.InsertAt(static_cast<std::size_t>(index) + i, entries[i]);
    m_edits.Touch();
}

void CMarkedContentItems::InsertAt(Tsl::CPtr<IMarkedContentItem> entry, std::int32_t index)
{
    if (!entry)
        TSL_INTERNAL_ERROR();
    if (index < 0 || index > GetSize())
        TSL_INTERNAL_ERROR();
    m_entries.InsertAt(static_cast<std::size_t>(index), std::move(entry));
    m_edits.Touch();
}

void CMarkedContentItems::DeleteAt(std::int32_t index)
{
    if (index < 0 || index >= GetSize())
        TSL_INTERNAL_ERROR();
    m_entries.RemoveAt(static_cast<std::size_t>(index));
    m_edits.Touch();
}

void CMarkedContentItems::DeleteAll()
{
    while (!m_entries.IsEmpty())
        m_entries.RemoveLast();
    m_edits.Touch();
}

std::int64_t CMarkedContentItems::GetEditStamp() const noexcept
{
    std::int64_t stamp = m_edits.Get();
    for (std::size_t i = 0; i < m_entries.GetSize(); ++i)
        stamp = std::max(stamp, Quillon::EditStampOf(m_entries[i].Get()));
    return stamp;
}

bool CMarkedContentItems::IsEqual(IMarkedContentItems* other)
{
    if (!other)
        return false;
    std::int32_t count = GetSize();
    if (other->GetSize() != count || other->GetFormStructParents() != m_formKey)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        IMarkedContentItem* mine = GetAt(i);
        IMarkedContentItem* theirs = other->GetAt(i);
        // A null entry (only an archive can hold one) equals only a null one.
        if (!mine || !theirs) {
            if (mine != theirs)
                return false;
            continue;
        }
        if (!mine->IsEqual(theirs))
            return false;
    }
    return true;
}

Tsl::CPtr<IMarkedContentItems> CMarkedContentItems::Clone()
{
    return Tsl::MakeObject<CMarkedContentItems>(static_cast<IMarkedContentItems&>(*this));
}

void CMarkedContentItems::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring()) {
        archive << m_formKey;
        archive << static_cast<std::int32_t>(m_entries.GetSize());
        for (std::size_t i = 0; i < m_entries.GetSize(); ++i)
            archive.WriteObject(m_entries[i].Get());
        return;
    }
    DeleteAll();
    std::int32_t formKey = -1;
    std::int32_t count = 0;
    archive >> formKey >> count;
    if (count < 0)
        archive.GenerateArchiveError();
    // Every entry takes at least the two bytes of its class name's length.
    archive.CheckRemaining(static_cast<std::uint64_t>(count));
    m_formKey = formKey;
    m_entries.SetSize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < m_entries.GetSize(); ++i)
        m_entries[i] = archive.ReadObjectOf<IMarkedContentItem>();
}

void RegisterMarkedContentClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CMarkedContentItem>(MarkedContentItemClassName, type);
    Tsl::RegisterClass<CMarkedContentItems>(MarkedContentItemsClassName, type);
}

} // namespace HighlevelContent
