#include "Documents/KidsWriteWatch.h"

#include "Typified.KeyNames.h"
#include "Values/PdfEntities.h"

namespace Quillon {

bool CKidsWriteWatch::IsTreeNode(const CPdfDictionary& dictionary)
{
    if (const CPdfName* type = dictionary.LookupName(AutoTypified::Key_Type))
        return type->GetName() == "Pages";
    return dictionary.HasKey(AutoTypified::Key_Count);
}

void CKidsWriteWatch::DictionaryEdited(std::int64_t id)
{
    if (m_next)
        m_next->DictionaryEdited(id);
}

void CKidsWriteWatch::ArrayEdited(const CPdfArray* array)
{
    if (m_next)
        m_next->ArrayEdited(array);
}

void CKidsWriteWatch::EntryEdited(const CPdfDictionary& dictionary, const Tsl::CString& key)
{
    if (m_ownDepth == 0 && !m_written && key == AutoTypified::Key_Kids && IsTreeNode(dictionary))
        m_written = true;
    if (m_next)
        m_next->EntryEdited(dictionary, key);
}

} // namespace Quillon
