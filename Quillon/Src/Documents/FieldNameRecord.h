// The names of a form's top-level fields, kept for the merges of forms into
// the document: a form that many others are merged into reads the name of
// each of its fields once, not once for every merge.
#pragma once

#include "Objects/DocumentImpl.h"
#include "Tsl/HashTable.h"
#include "Tsl/Object.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Quillon {

class CPdfArray;

// The record follows the Fields array of one form: the partial names (T) of
// the fields it lists and their dictionaries' ids. What the merges add goes
// into the record as it goes into the array. A typed edit of a field the
// record holds, or of the array, makes the record read the array anew when
// next asked; so does another array, or one that holds fewer entries than
// were recorded. As the listener of its document's typed edits it passes
// each on to the next listener.
class CFieldNameRecord final : public IValueEditListener {
public:
    explicit CFieldNameRecord(IValueEditListener* next) noexcept : m_next(next) { Forget(); }

    // Brings the record in step with the array of the document's form: read
    // whole when it follows another array or was made stale, else only the
    // entries after those recorded. Answers the entries read.
    std::int64_t Follow(CPdfArray& fields, CDocument& document);
    // An entry appended to the array followed: a field under the name it
    // has there, or (an id of -1) an entry that is no field.
    void Add(std::int64_t fieldId, const std::string& name);
    bool HoldsField(std::int64_t fieldId) const { return m_fields.Contains(fieldId); }
    const std::set<std::string>& GetNames() const noexcept { return m_names; }
    // The first name "name-N" that neither the record nor `alsoTaken` holds,
    // N counting on from the last one given for the name.
    std::string UniqueName(const std::string& name, const std::set<std::string>& alsoTaken);
    void Forget();

    // IValueEditListener
    void DictionaryEdited(std::int64_t id) override;
    void ArrayEdited(const CPdfArray* array) override;

private:
    IValueEditListener* m_next;
    Tsl::CPtr<CPdfArray> m_array;
    std::int32_t m_entries = 0;
    bool m_stale = true;
    std::set<std::string> m_names;
    Tsl::CHashTable<std::int64_t> m_fields;
    std::map<std::string, std::int64_t> m_lastSuffix;
};

} // namespace Quillon
