// The cross-reference sections of a file as they are read.
//
// While a file is read, every section the reader meets (a classic "xref"
// table with its trailer, or a cross-reference stream with its dictionary) is
// held as a CPdfXrefTable: its entries in subsections, and the trailer. The
// reader asks it for the trailer keys that steer the walk along the chain
// ("Prev", "XRefStm", "Encrypt") and publishes its in-use entries as records
// for the objects manager. The model lives only while the file is read.
#pragma once

#include "Values/PdfEntities.h"
#include "Tsl/Array.h"
#include "Tsl/File.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"
#include "Reader/XrefItem.h"

#include <cstdint>
#include <vector>

namespace Quillon {

// The records that publishing appends to.
using CXrefItemArray = Tsl::CArray<CXrefItem>;

// One entry as read: an in-use row (offset and generation of the object), or
// a free row (its field values, free set).
class CPdfXrefItem : public virtual Tsl::IObject {
public:
    CPdfXrefItem(std::int64_t offset, std::int32_t generation, bool free) noexcept
        : m_offset(offset), m_generation(generation), m_free(free)
    {
    }

    virtual bool IsCompressed() const { return false; }

    std::int64_t GetOffset() const noexcept { return m_offset; }
    std::int32_t GetGeneration() const noexcept { return m_generation; }
    bool IsFree() const noexcept { return m_free; }

protected:
    ~CPdfXrefItem() override;

private:
    std::int64_t m_offset;
    std::int32_t m_generation;
    bool m_free;
};

// An object inside an object stream: the offset field holds the number of the
// stream, the generation field the index of the object within it.
class CZippedPdfXrefItem : public CPdfXrefItem {
public:
    CZippedPdfXrefItem(std::int64_t objectStreamNumber, std::int32_t index) noexcept
        : CPdfXrefItem(objectStreamNumber, index, false)
    {
    }

    bool IsCompressed() const override { return true; }

protected:
    ~CZippedPdfXrefItem() override;
};

// One entry as a plain record.
struct TXrefEntry {
    // For a compressed entry: the number of the object stream.
    std::int64_t offset;
    // For a compressed entry: the index within the object stream.
    std::int32_t generation;
    bool free;
    bool compressed;
};

// The rows of classic tables in the file, read when they are asked for: a
// row has a fixed width, so it is found from its subsection's start. The
// last few blocks read are kept, each around the row that was asked for, so
// that a walk over the rows reads the file in blocks whichever way it goes
// and however it alternates between a few places of the table.
class CXrefRowSource : public virtual Tsl::IObject {
public:
    // The width of a row: ten digits of offset, five of generation, the type
    // and a line end of two bytes, each part after a space.
    static constexpr std::int64_t RowBytes = 20;

    // The file is not owned; it outlives the source (a document keeps it).
    CXrefRowSource(Tsl::CBaseFile* file, std::int64_t fileLength) noexcept : m_file(file), m_fileLength(fileLength)
    {
    }

    // The entry of the row at the position; a free entry when the row cannot
    // be read (the rows were checked when the table was read).
    TXrefEntry ReadRow(std::int64_t position) const;
    // Whether the bytes are a row of the fixed form, and its entry.
    static bool ParseRow(const BYTE* row, TXrefEntry& entry) noexcept;
    // Whether the bytes are a row of the fixed form.
    static bool IsRow(const BYTE* row) noexcept;

protected:
    ~CXrefRowSource() override;

private:
    Tsl::CBaseFile* m_file;
    std::int64_t m_fileLength;
    struct CBlock {
        std::vector<BYTE> bytes;
        std::int64_t start = -1;
        std::uint64_t lastUse = 0;
    };
    static constexpr int BlockCount = 4;

    mutable CBlock m_blocks[BlockCount];
    mutable std::uint64_t m_uses = 0;
};

// The entries of one subsection, in file order. They are held as plain
// records, since a table of a million objects has a million of them, or left
// in the file as rows of the fixed width; GetAt makes an item of one.
class CPdfXrefItems : public virtual Tsl::IObject {
public:
    using TEntry = TXrefEntry;

    CPdfXrefItems() = default;

    // Keeps what the item says (null is an internal error).
    void Add(CPdfXrefItem* item);
    void Add(std::int64_t offset, std::int32_t generation, bool free)
    {
        m_entries.Add(TEntry{offset, generation, free, false});
    }
    // An object inside the object stream of the number, at the index.
    void AddCompressed(std::int64_t objectStreamNumber, std::int32_t index)
    {
        m_entries.Add(TEntry{objectStreamNumber, index, false, true});
    }
    // The entries are the `count` rows from the position in the source,
    // instead of records held here (there must be none).
    void SetRows(CXrefRowSource* source, std::int64_t position, std::size_t count);
    Tsl::CPtr<CPdfXrefItem> GetAt(std::size_t index) const;
    TEntry GetEntry(std::size_t index) const
    {
        return m_rows.IsNull() ? m_entries[index]
                               : m_rows->ReadRow(m_rowsStart + static_cast<std::int64_t>(index) * CXrefRowSource::RowBytes);
    }
    std::size_t GetSize() const noexcept { return m_rows.IsNull() ? m_entries.GetSize() : m_rowCount; }
    // Whether the entries are rows in the file.
    bool IsInFile() const noexcept { return !m_rows.IsNull(); }

protected:
    ~CPdfXrefItems() override;

private:
    Tsl::CArray<TEntry> m_entries;
    Tsl::CPtr<CXrefRowSource> m_rows;
    std::int64_t m_rowsStart = 0;
    std::size_t m_rowCount = 0;
};

// One subsection: item i describes object number first + i. The declared
// count is kept as read; it is not compared with the items.
class CPdfXrefSection : public virtual Tsl::IObject {
public:
    CPdfXrefSection(std::int32_t firstObjectNumber, std::int32_t count, CPdfXrefItems* items, std::int32_t order);

    // A null entry is ignored.
    void AddItem(CPdfXrefItem* item);
    void PublishItems(CXrefItemArray& records) const;

    std::int32_t GetFirstObjectNumber() const noexcept { return m_firstObjectNumber; }
    std::int32_t GetCount() const noexcept { return m_count; }
    std::int32_t GetOrder() const noexcept { return m_order; }
    CPdfXrefItems& GetItems() const { return *m_items; }

protected:
    ~CPdfXrefSection() override;

private:
    std::int32_t m_firstObjectNumber;
    std::int32_t m_count;
    std::int32_t m_order;
    Tsl::CPtr<CPdfXrefItems> m_items;
};

// The entries of one section, in subsections, with the reader's order number
// of the section (the smaller order is the newer section).
class CPdfXrefSections : public virtual Tsl::IObject {
public:
    explicit CPdfXrefSections(std::int32_t order) noexcept : m_order(order) {}

    // Starts a subsection and makes it the one AddItem fills.
    void AddSection(std::int32_t firstObjectNumber, std::int32_t count);
    // Appends an entry to the current subsection (there must be one).
    void AddItem(std::int64_t offset, std::int32_t generation, bool free);
    // Appends a subsection made by the caller; the current one stays.
    void Add(CPdfXrefSection* section);
    void PublishItems(CXrefItemArray& records) const;

    std::int32_t GetOrder() const noexcept { return m_order; }
    std::size_t GetSectionCount() const noexcept { return m_sections.GetSize(); }
    CPdfXrefSection& GetSectionAt(std::size_t index) const { return *m_sections[index]; }

protected:
    ~CPdfXrefSections() override;

private:
    Tsl::CArray<Tsl::CPtr<CPdfXrefSection>> m_sections;
    Tsl::CPtr<CPdfXrefSection> m_current;
    std::int32_t m_order;
};

// The trailer dictionary of a section (a cross-reference stream's dictionary).
class CPdfTrailer : public virtual Tsl::IObject {
public:
    explicit CPdfTrailer(CPdfDictionary* dictionary);

    // The raw value under the key, not resolved; null when absent.
    CPdfValue* GetValue(const Tsl::CString& key) const;
    CPdfDictionary& GetDictionary() const { return *m_dictionary; }

protected:
    ~CPdfTrailer() override;

private:
    Tsl::CPtr<CPdfDictionary> m_dictionary;
};

class CPdfXrefTable : public virtual Tsl::IObject {
public:
    // The trailer may be null; null entries are an internal error.
    CPdfXrefTable(CPdfXrefSections* sections, CPdfTrailer* trailer);

    // Trailer values; null when there is no trailer or no such key.
    CPdfValue* GetPrev() const;
    CPdfValue* GetXRefStm() const;
    CPdfValue* GetTrailerValue(const Tsl::CString& key) const;
    // Appends one record per in-use entry, subsection by subsection.
    void PublishItems(CXrefItemArray& records) const;

    CPdfXrefSections& GetSections() const { return *m_sections; }
    CPdfTrailer* GetTrailer() const noexcept { return m_trailer.Get(); }

protected:
    ~CPdfXrefTable() override;

private:
    Tsl::CPtr<CPdfXrefSections> m_sections;
    Tsl::CPtr<CPdfTrailer> m_trailer;
};

} // namespace Quillon
