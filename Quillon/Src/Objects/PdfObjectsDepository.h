// The temporary object store of a document: the contents of unloaded objects,
// kept in a file until they are needed again.
#pragma once

#include "Tsl/Map.h"
#include "Tsl/Object.h"
#include "Varnet/ObjectsFileCache.h"

#include <cstdint>

namespace Quillon {

class CPdfObjectImpl;

class CPdfObjectsDepository {
public:
    CPdfObjectsDepository();
    ~CPdfObjectsDepository();
    CPdfObjectsDepository(const CPdfObjectsDepository&) = delete;
    CPdfObjectsDepository& operator=(const CPdfObjectsDepository&) = delete;

    // Stores the content through its archive form and returns the record's
    // id; a null content is an internal error.
    std::int32_t Save(CPdfObjectImpl* content);
    // The content of a record, or null when the store cannot give it back
    // (the failure goes to the warning trace).
    Tsl::CPtr<CPdfObjectImpl> Load(std::int32_t recordId);

    // The stream data of a stored content stays where it is (in the source
    // file or the temporary file) and the stored form names it by a
    // process-local handle: the depository keeps the data alive from the
    // store until it is read back, or until the document goes. Keep (null is
    // an internal error) gives the handle to store.
    std::uint64_t KeepStreamData(Tsl::IObject* data);
    // The data kept under the handle, given up by the depository that keeps
    // it; null for a handle of no kept data.
    static Tsl::CPtr<Tsl::IObject> TakeStreamData(std::uint64_t handle);

private:
    class CKeptData;
    void Forget(std::uint64_t handle);

    Varnet::CObjectsFileCache m_cache;
    Tsl::CMap<std::uint64_t, Tsl::CPtr<CKeptData>> m_keptData;
};

} // namespace Quillon
