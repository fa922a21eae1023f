#include "PdfObjectsDepository.h"

#include "DocumentImpl.h"
#include "PdfGeneralObjectMoniker.h"
#include "PdfObjectImpl.h"
#include "Tsl/Exception.h"

namespace Quillon {

namespace {

// Bytes of new records gathered before they go to the file, and records per
// page of the store's index.
constexpr int StoreBufferSize = 4096;
constexpr int StoreIndexPageSize = 1024;
// No name is left behind, even after a crash.
constexpr bool UnlinkStoreWhenOpen = true;

} // namespace

CPdfObjectsDepository::CPdfObjectsDepository() : m_cache(StoreBufferSize, StoreIndexPageSize, UnlinkStoreWhenOpen) {}

std::int32_t CPdfObjectsDepository::Save(CPdfObjectImpl* content)
{
    if (!content)
        TSL_INTERNAL_ERROR();
    return m_cache.Save(content);
}

Tsl::CPtr<CPdfObjectImpl> CPdfObjectsDepository::Load(std::int32_t recordId)
{
    Tsl::CPtr<Tsl::IObject> object;
    try {
        object = m_cache.Load(recordId);
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        Tsl::Warning(e);
        return nullptr;
    }
    auto* content = dynamic_cast<CPdfObjectImpl*>(object.Get());
    if (!content)
        TSL_INTERNAL_ERROR();
    return Tsl::CPtr<CPdfObjectImpl>(content);
}

Tsl::CPtr<CPdfObjectImpl> CPdfSerializedObjectMoniker::Load(CDocument* document)
{
    if (!document)
        TSL_INTERNAL_ERROR();
    return document->GetDepository().Load(m_recordId);
}

} // namespace Quillon
