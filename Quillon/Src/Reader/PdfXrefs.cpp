// The cross-reference sections of a file as they are read.
#include "Reader/PdfXrefs.h"

#include "Base/PdfCharacterClasses.h"

#include <algorithm>
#include <limits>

namespace Quillon {

namespace {

// Rows read at a time when one is asked for.
constexpr std::int64_t RowBlockBytes = 0x4000;
// Places within a row, counted from its first byte: offset digits at 0 to 9, a space at 10,
// generation digits at 11 to 15, a space at 16, the type at 17 and the line end at 18 and 19.
constexpr int OffsetDigits = 10;
constexpr int GenerationDigits = 5;
constexpr int GenerationAt = OffsetDigits + 1;
constexpr int TypeAt = GenerationAt + GenerationDigits + 1;

// Takes exactly `count` digits, with no sign and no padding by spaces. Ten digits reach
// 9,999,999,999, which is why the value is 64-bit. On failure `value` holds whatever was summed so
// far and must not be used.
bool ReadDigits(const BYTE* digits, int count, std::int64_t& value) noexcept
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (!PdfChars::IsDigit(digits[i]))
            return false;
        value = value * 10 + (digits[i] - '0');
    }
    return true;
}

} // namespace

CXrefRowSource::~CXrefRowSource() = default;

// The caller must supply all 20 bytes of a row, since nothing here checks a length. The entry is
// written only when the whole row matches: "0000000015 00002 n" with its line end gives offset 15,
// generation 2, in use.
bool CXrefRowSource::ParseRow(const BYTE* row, TXrefEntry& entry) noexcept
{
    std::int64_t offset = 0;
    std::int64_t generation = 0;
    if (!ReadDigits(row, OffsetDigits, offset) || row[OffsetDigits] != ' ' ||
        !ReadDigits(row + GenerationAt, GenerationDigits, generation) || row[TypeAt - 1] != ' ' ||
        (row[TypeAt] != 'n' && row[TypeAt] != 'f') || !PdfChars::IsWhite(row[TypeAt + 1]) ||
        !PdfChars::IsWhite(row[TypeAt + 2]))
        return false;
    entry = TXrefEntry{offset, static_cast<std::int32_t>(generation), row[TypeAt] == 'f', false};
    return true;
}

bool CXrefRowSource::IsRow(const BYTE* row) noexcept
{
    // Digits, a space, digits, a space, the type and two bytes of white
    // space; the digits are tested together, as bytes '0' to '9'.
    unsigned bad = 0;
    // The cast to a byte makes characters below '0' wrap: '/' minus '0' becomes 255, so one
    // comparison covers both ends of the range. The form must stay in step with ParseRow, because
    // a row accepted here but refused there would later read as a free entry.
    for (int i = 0; i < OffsetDigits; ++i)
        bad |= static_cast<unsigned>(static_cast<BYTE>(row[i] - '0') > 9);
    for (int i = GenerationAt; i < GenerationAt + GenerationDigits; ++i)
        bad |= static_cast<unsigned>(static_cast<BYTE>(row[i] - '0') > 9);
    return bad == 0 && row[OffsetDigits] == ' ' && row[TypeAt - 1] == ' ' && (row[TypeAt] == 'n' || row[TypeAt] == 'f') &&
           PdfChars::IsWhite(row[TypeAt + 1]) && PdfChars::IsWhite(row[TypeAt + 2]);
}

// Looks for the row in the kept blocks and, failing that, refills the least recently used one.
// Although const, it changes the blocks and moves the file's position, so a caller can't rely on
// the position staying put.
TXrefEntry CXrefRowSource::ReadRow(std::int64_t position) const
{
    // Marked free so that publishing skips it; the -1 values are not an object's location.
    const TXrefEntry unreadable{-1, -1, true, false};
    if (position < 0 || position + RowBytes > m_fileLength)
        return unreadable;
    CBlock* block = nullptr;
    CBlock* leastUsed = &m_blocks[0];
    for (CBlock& candidate : m_blocks) {
        // The whole row has to lie inside the block; one cut by the block's edge counts as a miss.
        // A start of -1 marks a block with nothing usable in it.
        if (candidate.start >= 0 && position >= candidate.start &&
            position + RowBytes <= candidate.start + static_cast<std::int64_t>(candidate.bytes.size())) {
            block = &candidate;
            break;
        }
        if (candidate.lastUse < leastUsed->lastUse)
            leastUsed = &candidate;
    }
    if (!block) {
        block = leastUsed;
        // Cleared before the bytes are touched: if the read is cut short by an exception, the
        // block won't be matched by its old start with other bytes in it.
        block->start = -1;
        // Half a block goes before the row, so that a walk in either direction finds its next rows
        // in memory. Position 100000 gives start 91808 and bytes up to 108192; position 5000 gives
        // start 0.
        const std::int64_t start = std::max<std::int64_t>(position - RowBlockBytes / 2, 0);
        block->bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(m_fileLength - start, RowBlockBytes)));
        m_file->Seek(start, Tsl::SEEK_FROM_START);
        // The size shrinks to what was really read, and a negative result counts as nothing read,
        // so the block's size states how many bytes are valid.
        block->bytes.resize(
            static_cast<std::size_t>(std::max<std::int64_t>(m_file->Read(block->bytes.data(), block->bytes.size()), 0)));
        block->start = start;
        // After a short read the row may still be missing from the block.
        if (position + RowBytes > start + static_cast<std::int64_t>(block->bytes.size()))
            return unreadable;
    }
    // Counting starts at 1, so blocks still at 0 are filled before one in use is replaced.
    block->lastUse = ++m_uses;
    TXrefEntry entry = unreadable;
    if (!ParseRow(block->bytes.data() + (position - block->start), entry))
        return unreadable;
    return entry;
}

CPdfXrefItem::~CPdfXrefItem() = default;
CZippedPdfXrefItem::~CZippedPdfXrefItem() = default;
CPdfXrefItems::~CPdfXrefItems() = default;

// Copies the item's fields and keeps no reference to it. Refused once the entries are rows in the
// file, since GetEntry would then ignore the added record.
void CPdfXrefItems::Add(CPdfXrefItem* item)
{
    if (item == nullptr || IsInFile())
        TSL_INTERNAL_ERROR();
    m_entries.Add(TEntry{item->GetOffset(), item->GetGeneration(), item->IsFree(), item->IsCompressed()});
}

// Once a source is set, GetEntry and GetSize look only at the rows, so records added earlier would
// be hidden. Row i lies at position + 20 * i: with position 1000, entry 3 is read at 1060. The
// count isn't compared with the file's length; a row past the end reads as a free entry.
void CPdfXrefItems::SetRows(CXrefRowSource* source, std::int64_t position, std::size_t count)
{
    if (source == nullptr || !m_entries.IsEmpty())
        TSL_INTERNAL_ERROR();
    m_rows = source;
    m_rowsStart = position;
    m_rowCount = count;
}

// Each call makes a new item from the entry, so two calls for one index give separate objects.
Tsl::CPtr<CPdfXrefItem> CPdfXrefItems::GetAt(std::size_t index) const
{
    const TEntry entry = GetEntry(index);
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
        const CPdfXrefItems::TEntry item = m_items->GetEntry(i);
        // The loop header still advances the number, because a free entry takes up its place: a
        // subsection starting at 5 with entries in use, free, in use publishes 5 and 7.
        if (item.free)
            continue;
        // Numbers only rise from here, so the rest of the subsection is out of range too.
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

// The declared count is only stored: the subsection starts empty and its size comes from the
// entries added later.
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
    // An entry's object number follows from its place, so free entries have to be added as well;
    // leaving one out would shift the numbers after it.
    m_current->GetItems().Add(offset, generation, free);
}

// The subsection keeps the order it was made with; the order held here is given only to those
// AddSection makes.
void CPdfXrefSections::Add(CPdfXrefSection* section)
{
    if (section == nullptr)
        TSL_INTERNAL_ERROR();
    m_sections.Add(Tsl::CPtr<CPdfXrefSection>(section));
}

// Appends without merging: a number named in two subsections yields two records, and choosing
// between them is left to whoever uses the records.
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

// The one place that deals with a table without a trailer; GetPrev and GetXRefStm rely on it.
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
