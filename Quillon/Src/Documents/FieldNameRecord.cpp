#include "Documents/FieldNameRecord.h"

#include "Documents/MergeTools.h"
#include "Documents/PageListTools.h"
#include "Values/PdfEntities.h"

namespace Quillon {

std::int64_t CFieldNameRecord::Follow(CPdfArray& fields, CDocument& document)
{
    if (m_stale || m_array.Get() != &fields || fields.GetSize() < m_entries) {
        Forget();
        m_array = &fields;
        m_stale = false;
    }
    const std::int32_t from = m_entries;
    for (; m_entries < fields.GetSize(); ++m_entries) {
        if (CPdfDictionary* field = fields.GetAt(m_entries)->GetResolvedDictionary(&document)) {
            m_names.insert(FieldNameOf(*field, &document));
            m_fields.Add(field->CObjectUniqueId::Get());
        }
    }
    return m_entries - from;
}

void CFieldNameRecord::Add(std::int64_t fieldId, const std::string& name)
{
    m_names.insert(name);
    if (fieldId >= 0)
        m_fields.Add(fieldId);
    ++m_entries;
}

std::string CFieldNameRecord::UniqueName(const std::string& name, const std::set<std::string>& alsoTaken)
{
    // Names are only added while the record holds: the suffixes given
    // before are still taken.
    std::int64_t& suffix = m_lastSuffix[name];
    for (;;) {
        std::string candidate = name + "-" + std::to_string(++suffix);
        if (!m_names.count(candidate) && !alsoTaken.count(candidate))
            return candidate;
    }
}

void CFieldNameRecord::Forget()
{
    m_array = nullptr;
    m_entries = 0;
    m_stale = true;
    m_names.clear();
    m_fields.RemoveAll();
    m_fields.InitHashTable(IdSetSize);
    m_lastSuffix.clear();
}

void CFieldNameRecord::DictionaryEdited(std::int64_t id)
{
    if (!m_stale && m_fields.Contains(id))
        m_stale = true;
    if (m_next)
        m_next->DictionaryEdited(id);
}

void CFieldNameRecord::ArrayEdited(const CPdfArray* array)
{
    if (!m_stale && array == m_array.Get())
        m_stale = true;
    if (m_next)
        m_next->ArrayEdited(array);
}

} // namespace Quillon
