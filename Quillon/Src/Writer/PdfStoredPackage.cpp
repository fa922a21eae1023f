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
    if (static_cast<std::size_t>(m_count) != m_members.GetSize())
        TSL_INTERNAL_ERROR();
    m_members.Add(Tsl::CPtr<CPdfStoredObject>(member));
    return m_count++;
}

CPdfStoredObject* CPdfStoredPackage::GetAt(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_members.GetSize())
        TSL_INTERNAL_ERROR();
    return m_members[static_cast<std::size_t>(index)].Get();
}

} // namespace Quillon
