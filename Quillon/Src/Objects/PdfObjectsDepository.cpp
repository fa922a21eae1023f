/*
 * Moves object contents into a record file and back, and keeps alive the stream data that records
 * name by handle. KeepStreamData wraps the data in a CKeptData, which registers itself in the
 * handle table and is held by m_keptData. TakeStreamData is static: it finds the wrapper through
 * the handle table alone, and the wrapper's back pointer leads to the depository whose map entry
 * must go.
 */
#include "Objects/PdfObjectsDepository.h"

#include "Objects/DocumentImpl.h"
#include "Objects/PdfGeneralObjectMoniker.h"
#include "Objects/PdfObjectImpl.h"
#include "Tsl/Exception.h"
#include "Tsl/HandleTable.h"

namespace Quillon {

namespace {

// Bytes of new records gathered before they go to the file, and records per
// page of the store's index.
constexpr int StoreBufferSize = 4096;
constexpr int StoreIndexPageSize = 1024;
// No name is left behind, even after a crash.
constexpr bool UnlinkStoreWhenOpen = true;

} // namespace

// Stream data kept for a stored content, under a handle of its own.
class CPdfObjectsDepository::CKeptData final : public Tsl::IObject {
public:
    CKeptData(CPdfObjectsDepository& depository, Tsl::IObject* data)
        : m_depository(&depository), m_data(data), m_handle(Tsl::RegisterHandle(this))
    {
    }

    std::uint64_t GetHandle() const noexcept { return m_handle; }
    Tsl::CPtr<Tsl::IObject> Take()
    {
        // Moved out before Forget, so the data outlives its map entry. A second Take returns null
        // and skips Forget, as both members are empty by then.
        Tsl::CPtr<Tsl::IObject> data = std::move(m_data);
        // Last: the depository may drop this object's last reference.
        if (CPdfObjectsDepository* depository = std::exchange(m_depository, nullptr))
            depository->Forget(m_handle);
        return data;
    }
    void Orphan() noexcept { m_depository = nullptr; }

private:
    ~CKeptData() override { Tsl::ReleaseHandle(m_handle); }

    // Not counted; Take or Orphan clears it.
    CPdfObjectsDepository* m_depository;
    Tsl::CPtr<Tsl::IObject> m_data;
    std::uint64_t m_handle;
};

CPdfObjectsDepository::CPdfObjectsDepository() : m_cache(StoreBufferSize, StoreIndexPageSize, UnlinkStoreWhenOpen) {}

CPdfObjectsDepository::~CPdfObjectsDepository()
{
    // A wrapper referenced elsewhere can outlive the map; with its pointer cleared, a later Take
    // does not call into a destroyed depository.
    for (auto& entry : m_keptData)
        entry.value->Orphan();
}

std::uint64_t CPdfObjectsDepository::KeepStreamData(Tsl::IObject* data)
{
    if (!data)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CKeptData> kept(new CKeptData(*this, data));
    m_keptData.SetAt(kept->GetHandle(), kept);
    return kept->GetHandle();
}

Tsl::CPtr<Tsl::IObject> CPdfObjectsDepository::TakeStreamData(std::uint64_t handle)
{
    // A handle of another kind of object gives null through the cast. This reference keeps the
    // wrapper alive while Forget drops the map's.
    Tsl::CPtr<CKeptData> kept(dynamic_cast<CKeptData*>(Tsl::LookupHandle(handle)));
    return kept ? kept->Take() : nullptr;
}

void CPdfObjectsDepository::Forget(std::uint64_t handle)
{
    m_keptData.RemoveKey(handle);
}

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
    // Unlike a failed read, a record that yields null or another type is an internal error.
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
