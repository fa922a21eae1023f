// A document without objects for fuzz targets and benchmarks: reference
// targets are made on demand, which is all the parser needs to bind the
// references it reads.
#pragma once

#include "PdfDocumentImpl.h"
#include "PdfEntities.h"
#include "PdfObject.h"
#include "PdfObjectsManager.h"

#include <cstdint>
#include <map>
#include <utility>

namespace QuillonTest {

class CTargetsOnlyManager final : public Quillon::CPdfObjectsManager {
public:
    Tsl::CPtr<Quillon::CPdfObject> GetObject(std::int32_t, std::int32_t) override { return nullptr; }
    Tsl::CPtr<Quillon::CPdfObject> GetObjectByUniqueId(std::int64_t) override { return nullptr; }
    Quillon::CPdfRefTarget* GetOrCreateRefTarget(std::int32_t number, std::int32_t generation) override
    {
        Tsl::CPtr<Quillon::CPdfRefTarget>& target = m_byNumber[{number, generation}];
        if (target.IsNull()) {
            target = Quillon::CPdfRefTarget::Create(number, generation);
            m_byId[target->Get()] = target.Get();
        }
        return target.Get();
    }
    Quillon::CPdfRefTarget* FindRefTarget(std::int64_t id) override
    {
        const auto found = m_byId.find(id);
        return found == m_byId.end() ? nullptr : found->second;
    }

private:
    std::map<std::pair<std::int32_t, std::int32_t>, Tsl::CPtr<Quillon::CPdfRefTarget>> m_byNumber;
    std::map<std::int64_t, Quillon::CPdfRefTarget*> m_byId;
};

class CTargetsOnlyDocument final : public Quillon::CPdfDocument {
public:
    CTargetsOnlyDocument() { m_objectsManager = new CTargetsOnlyManager(); }

private:
    ~CTargetsOnlyDocument() override = default;
};

} // namespace QuillonTest
