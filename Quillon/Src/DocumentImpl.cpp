/*
 * Deletes the owned objects manager with the document, and raises an internal error where none is
 * set.
 */
#include "DocumentImpl.h"

#include "PdfObjectsManager.h"

namespace Quillon {

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    delete m_objectsManager;
}

CPdfObjectsManager& CDocument::GetObjectsManager() const
{
    if (!m_objectsManager)
        TSL_INTERNAL_ERROR();
    return *m_objectsManager;
}

} // namespace Quillon
