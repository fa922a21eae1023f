// The temporary object store of a document: the contents of unloaded objects,
// kept in a file until they are needed again.
#pragma once

#include "Tsl/Object.h"
#include "Varnet/ObjectsFileCache.h"

#include <cstdint>

namespace Quillon {

class CPdfObjectImpl;

class CPdfObjectsDepository {
public:
    CPdfObjectsDepository();
    CPdfObjectsDepository(const CPdfObjectsDepository&) = delete;
    CPdfObjectsDepository& operator=(const CPdfObjectsDepository&) = delete;

    // Stores the content through its archive form and returns the record's
    // id; a null content is an internal error.
    std::int32_t Save(CPdfObjectImpl* content);
    // The content of a record, or null when the store cannot give it back
    // (the failure goes to the warning trace).
    Tsl::CPtr<CPdfObjectImpl> Load(std::int32_t recordId);

private:
    Varnet::CObjectsFileCache m_cache;
};

} // namespace Quillon
