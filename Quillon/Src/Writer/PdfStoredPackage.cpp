/*
 * Packs members in order and keeps the ready texts of their values in one buffer, cut by a list of
 * end offsets. A member is added first and then given its text, if it has one, before the next
 * member is added. The texts can be let go while the members stay; dropping the members of a
 * filled package also ends the filling.
 */
#include "Writer/PdfStoredPackage.h"

#include "Writer/PdfStoredObject.h"

namespace Quillon {

CPdfStoredPackage::CPdfStoredPackage(CPdfStoredDocument* storedDocument, CPdfStoredObject* streamObject,
                                     CPdfDictionary* dictionary)
    : m_storedDocument(storedDocument), m_streamObject(streamObject), m_dictionary(dictionary)
{
    if (!storedDocument || !streamObject)
        TSL_INTERNAL_ERROR();
}

CPdfStoredPackage::~CPdfStoredPackage() = default;

CPdfStoredObject& CPdfStoredPackage::GetStreamObject() const
{
    return *m_streamObject;
}

std::int32_t CPdfStoredPackage::Add(CPdfStoredObject* member)
{
    if (!member || IsFull())
        TSL_INTERNAL_ERROR();
    // The count outlives DropMembers but the array does not, so a package whose members were
    // dropped fails here instead of handing out indexes again.
    if (static_cast<std::size_t>(m_count) != m_members.GetSize())
        TSL_INTERNAL_ERROR();
    m_members.Add(Tsl::CPtr<CPdfStoredObject>(member));
    // The member starts with an empty text, ending where the one before ends. Texts of 10 and 5
    // bytes give the ends 10 and 15, so member 1 is bytes 10 to 14.
    m_textEnds.push_back(m_texts.size());
    return m_count++;
}

void CPdfStoredPackage::SetMemberText(std::int32_t index, const std::vector<BYTE>& text)
{
    // Texts are set in the order of the members, each once, as they are added.
    if (index != m_count - 1 || m_textEnds.size() != static_cast<std::size_t>(m_count) ||
        m_textEnds.back() != m_texts.size() || text.empty())
        TSL_INTERNAL_ERROR();
    m_texts.insert(m_texts.end(), text.begin(), text.end());
    m_textEnds.back() = m_texts.size();
    ++m_textCount;
}

std::basic_string_view<BYTE> CPdfStoredPackage::GetMemberText(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_textEnds.size())
        TSL_INTERNAL_ERROR();
    const auto at = static_cast<std::size_t>(index);
    const std::size_t begin = at == 0 ? 0 : m_textEnds[at - 1];
    return {m_texts.data() + begin, m_textEnds[at] - begin};
}

void CPdfStoredPackage::DropMemberTexts()
{
    // Swapped with an empty vector because clear would keep the buffer's memory.
    std::vector<BYTE>().swap(m_texts);
    // Equal ends make GetMemberText return an empty view, with no offset left into the freed
    // buffer.
    m_textEnds.assign(m_textEnds.size(), 0);
    m_textCount = 0;
}

void CPdfStoredPackage::DropMembers()
{
    m_members.RemoveAll();
    std::vector<BYTE>().swap(m_texts);
    std::vector<std::size_t>().swap(m_textEnds);
    m_textCount = 0;
}

CPdfStoredObject* CPdfStoredPackage::GetAt(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_members.GetSize())
        TSL_INTERNAL_ERROR();
    return m_members[static_cast<std::size_t>(index)].Get();
}

} // namespace Quillon
