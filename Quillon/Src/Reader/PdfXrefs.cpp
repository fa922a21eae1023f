// The cross-reference sections of a file as they are read.
#include "Reader/PdfXrefs.h"

#include <limits>

namespace Quillon {

CPdfXrefItem::~CPdfXrefItem() = default;
CZippedPdfXrefItem::~CZippedPdfXrefItem() = default;
CPdfXrefItems::~CPdfXrefItems() = default;

void CPdfXrefItems::Add(CPdfXrefItem* item)
{
    if (item == nullptr)
        TSL_INTERNAL_ERROR();
    m_entries.Add(TEntry{item->GetOffset(), item->GetGeneration(), item->IsFree(), item->IsCompressed()});
}

Tsl::CPtr<CPdfXrefItem> CPdfXrefItems::GetAt(std::size_t index) const
{
    const TEntry& entry = m_entries[index];
    if (entry.compressed)
        return Tsl::MakeObject<CZippedPdfXrefItem>(entry.offset, entry.generation);
    return Tsl::MakeObject<CPdfXrefItem>(entry.offset, entry.generation, entry.free);
}

CPdfXrefSection::CPdfXrefSection(std::int32_t firstObjectNumber, std::int32_t count, CPdfXrefItems* items,
                                 std::int32_t order)
    : m_firstObjectNumber(firstObjectNumber), m_count(count), m_order(order), m_items(items)
{
    if (items == nullptr)
        TSL_INTERNAL_ERROR();
}

CPdfXrefSection::~CPdfXrefSection() = default;

void CPdfXrefSection::AddItem(CPdfXrefItem* item)
{
    if (item != nullptr)
        m_items->Add(item);
}

void CPdfXrefSection::PublishItems(CXrefItemArray& records) const
{
    // The running number is 64-bit: a subsection that starts near the top of
    // the 32-bit range must not wrap onto low object numbers.
    std::int64_t number = m_firstObjectNumber;
    const std::size_t size = m_items->GetSize();
    for (std::size_t i = 0; i < size; ++i, ++number) {
        const CPdfXrefItems::TEntry& item = m_items->GetEntry(i);
        if (item.free)
            continue;
        if (number > std::numeric_limits<std::int32_t>::max())
            break;
        CXrefItem record;
        record.number = static_cast<std::int32_t>(number);
        record.generation = item.generation;
        record.offset = item.offset;
        record.compressed = item.compressed;
        record.published = false;
        record.order = m_order;
        records.Add(record);
    }
}

CPdfXrefSections::~CPdfXrefSections() = default;

void CPdfXrefSections::AddSection(std::int32_t firstObjectNumber, std::int32_t count)
{
    Tsl::CPtr<CPdfXrefSection> section(
        new CPdfXrefSection(firstObjectNumber, count, Tsl::MakeObject<CPdfXrefItems>().Get(), m_order));
    m_sections.Add(section);
    m_current = section;
}

void CPdfXrefSections::AddItem(std::int64_t offset, std::int32_t generation, bool free)
{
    if (m_current.IsNull())
        TSL_INTERNAL_ERROR();
    m_current->GetItems().Add(offset, generation, free);
}

void CPdfXrefSections::Add(CPdfXrefSection* section)
{
    if (section == nullptr)
        TSL_INTERNAL_ERROR();
    m_sections.Add(Tsl::CPtr<CPdfXrefSection>(section));
}

void CPdfXrefSections::PublishItems(CXrefItemArray& records) const
{
    for (const Tsl::CPtr<CPdfXrefSection>& section : m_sections)
        section->PublishItems(records);
}

CPdfTrailer::CPdfTrailer(CPdfDictionary* dictionary) : m_dictionary(dictionary)
{
    if (dictionary == nullptr)
        TSL_INTERNAL_ERROR();
}

CPdfTrailer::~CPdfTrailer() = default;

CPdfValue* CPdfTrailer::GetValue(const Tsl::CString& key) const
{
    return m_dictionary->Lookup(key);
}

CPdfXrefTable::CPdfXrefTable(CPdfXrefSections* sections, CPdfTrailer* trailer)
    : m_sections(sections), m_trailer(trailer)
{
    if (sections == nullptr)
        TSL_INTERNAL_ERROR();
}

CPdfXrefTable::~CPdfXrefTable() = default;

CPdfValue* CPdfXrefTable::GetTrailerValue(const Tsl::CString& key) const
{
    return m_trailer.IsNull() ? nullptr : m_trailer->GetValue(key);
}

CPdfValue* CPdfXrefTable::GetPrev() const
{
    return GetTrailerValue("Prev");
}

CPdfValue* CPdfXrefTable::GetXRefStm() const
{
    return GetTrailerValue("XRefStm");
}

void CPdfXrefTable::PublishItems(CXrefItemArray& records) const
{
    m_sections->PublishItems(records);
}

} // namespace Quillon
