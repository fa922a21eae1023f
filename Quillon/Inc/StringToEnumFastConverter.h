// Conversion between PDF names and the values of an enumeration.
//
// Every enumerated name (a dictionary's /Type, a filter name, a content-stream
// operator) is looked up through one converter per enumeration, built from a
// static table of {name, value} rows ended by {nullptr, 0}. A name converts
// only when it equals a whole row name, byte for byte; a value gives the name
// of the last row that has it (so a table lists an abbreviation before the
// full name it stands for).
//
// Converters are process-wide and immutable once built: GetInstance builds one
// per table on first use, under a lock, and keeps it until the library is
// unloaded, so the reference it hands out never dangles, also for the
// enumerations whose callers pass more than one table.
#pragma once

#include "Tsl/Array.h"
#include "Tsl/Map.h"
#include "Tsl/MemoryManager.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace Quillon {

// One row of a name table. A table is a static array of rows ended by the row
// {nullptr, 0}; names are non-empty, distinct and shorter than
// CStringToEnumTrieNode::MaxTailLength bytes, values are 0 or greater.
struct TStringToEnumTableEntry {
    const char* name;
    std::int32_t value;
};

// A node of the byte trie that answers name lookups. A node either holds the
// rest of one name in its tail (tail flag set, no children) or has been split
// and leads on by one child per next byte. A split node keeps its children in
// a table over the bytes from the least to the greatest it leads on by (a
// name table's bytes at one place are few and near each other), so that a
// converter takes a few kilobytes, not 2 KB a node.
class CStringToEnumTrieNode {
public:
    // The tail holds what is left of a name, with its terminating zero.
    static constexpr std::size_t MaxTailLength = 64;

    CStringToEnumTrieNode() noexcept;
    ~CStringToEnumTrieNode();
    CStringToEnumTrieNode(const CStringToEnumTrieNode&) = delete;
    CStringToEnumTrieNode& operator=(const CStringToEnumTrieNode&) = delete;

    // Adds a zero-terminated name (or the rest of one) with its value. A name
    // of MaxTailLength bytes or more breaks the tables' rule: internal error.
    void Insert(const char* rest, std::int32_t value);
    // The value of exactly this name; -1 for every other one. Allocates nothing.
    std::int32_t Find(const char* name) const noexcept;

private:
    CStringToEnumTrieNode& ChildAt(unsigned char byte);
    void SetTail(const char* rest);

    std::int32_t m_value = -1;
    char m_tail[MaxTailLength] = {};
    // The child of byte b is m_children[b - m_firstByte] when that is within
    // the table (null where no name leads on by b).
    Tsl::CArray<CStringToEnumTrieNode*> m_children;
    unsigned char m_firstByte = 0;
    Tsl::CPointerArray<CStringToEnumTrieNode> m_ownedChildren;
    bool m_tailFlag = true;
};

// Checks shared by every instance of the converter template.
namespace StringToEnumDetail {
// A null table given to GetInstance or AddTable is a broken precondition.
void CheckTable(const TStringToEnumTableEntry* table);
} // namespace StringToEnumDetail

template <class E> class CStringToEnumFastConverter {
public:
    // The converter of E built from this table (built on first use).
    static const CStringToEnumFastConverter& GetInstance(const TStringToEnumTableEntry* table);

    explicit CStringToEnumFastConverter(const TStringToEnumTableEntry* table)
    {
        m_root.Reset(new CStringToEnumTrieNode());
        AddTable(table);
        BuildIndex();
    }
    CStringToEnumFastConverter(const CStringToEnumFastConverter&) = delete;
    CStringToEnumFastConverter& operator=(const CStringToEnumFastConverter&) = delete;
    ~CStringToEnumFastConverter() = default;

    // Appends the table's rows, up to its end row, to the row list.
    void AddTable(const TStringToEnumTableEntry* table)
    {
        StringToEnumDetail::CheckTable(table);
        for (const TStringToEnumTableEntry* row = table; row->name != nullptr || row->value != 0; ++row)
            m_rows.Add(*row);
    }

    // Fills the value-to-name map and the trie from the row list.
    void BuildIndex()
    {
        for (const TStringToEnumTableEntry& row : m_rows) {
            m_names.SetAt(row.value, Tsl::CString(row.name));
            m_root->Insert(row.name, row.value);
        }
    }

    // The whole name: one that holds a zero byte is no row of any table.
    E StringToEnum(const Tsl::CString& name) const noexcept
    {
        const std::string& bytes = name.Std();
        if (bytes.find('\0') != std::string::npos)
            return static_cast<E>(-1);
        return StringToEnum(bytes.c_str());
    }
    E StringToEnum(const char* name) const noexcept { return static_cast<E>(m_root->Find(name ? name : "")); }

    Tsl::CString EnumToString(E value) const
    {
        const Tsl::CString* name = m_names.Lookup(static_cast<std::int32_t>(value));
        return name ? *name : Tsl::CString();
    }

private:
    // One built converter, kept with the table it was built from.
    struct CInstance {
        const TStringToEnumTableEntry* table;
        CStringToEnumFastConverter* converter;
        CInstance* next;
    };
    // Deletes every converter of E when the library is unloaded.
    struct CInstances {
        std::atomic<CInstance*> head{nullptr};
        std::mutex buildLock;
        ~CInstances()
        {
            for (CInstance* instance = head.load(); instance != nullptr;) {
                CInstance* next = instance->next;
                delete instance->converter;
                delete instance;
                instance = next;
            }
        }
    };

    static CInstances& Instances()
    {
        static CInstances instances;
        return instances;
    }
    static const CStringToEnumFastConverter* FindBuilt(const CInstance* head,
                                                       const TStringToEnumTableEntry* table) noexcept
    {
        for (const CInstance* instance = head; instance != nullptr; instance = instance->next) {
            if (instance->table == table)
                return instance->converter;
        }
        return nullptr;
    }

    Tsl::CArray<TStringToEnumTableEntry> m_rows;
    Tsl::CMap<std::int32_t, Tsl::CString> m_names;
    Tsl::CPtrOwner<CStringToEnumTrieNode> m_root;
};

template <class E>
const CStringToEnumFastConverter<E>& CStringToEnumFastConverter<E>::GetInstance(const TStringToEnumTableEntry* table)
{
    // The usual path: the converter of this table is built already.
    if (!table)
        StringToEnumDetail::CheckTable(table);
    CInstances& instances = Instances();
    if (const CStringToEnumFastConverter* built = FindBuilt(instances.head.load(std::memory_order_acquire), table))
        return *built;

    std::lock_guard<std::mutex> guard(instances.buildLock);
    CInstance* head = instances.head.load(std::memory_order_acquire);
    if (const CStringToEnumFastConverter* built = FindBuilt(head, table))
        return *built;
    // A build that fails (out of memory) leaves the converters built before as
    // they are. The converter outlives every caller, so none of it may come
    // from an arena a caller has switched in.
    Tsl::CMemoryManagerSwitcher heap(Tsl::RuntimeHeap());
    Tsl::CPtrOwner<CStringToEnumFastConverter> converter(new CStringToEnumFastConverter(table));
    CInstance* instance = new CInstance{table, converter.Get(), head};
    converter.Detach();
    instances.head.store(instance, std::memory_order_release);
    return *instance->converter;
}

} // namespace Quillon
