// The places of the windows in a document's temporary file of stream data.
//
// Every piece of stream data that a document creates or converts lives in a
// window (CPartOfFile) of the document's temporary file; the place controller
// owns the file and records where each window starts, so that a window knows
// how far it may grow: up to the start of the next window. The file is made
// when first asked for (a document that only reads from its source file and
// moves its objects into another makes none), only grows while the document
// lives and goes away with it.
#pragma once

#include "Tsl/File.h"
#include "Tsl/Object.h"

#include <cstdint>
#include <atomic>
#include <map>
#include <mutex>

namespace Quillon {

class CTransformedFile;

class IFilePlaceControler : public virtual Tsl::IObject {
public:
    // The temporary file, owned by the controller.
    virtual Tsl::CBaseFile* GetFile() = 0;
    // Records a window start.
    virtual void AddPlace(std::int64_t start) = 0;
    // Forgets a recorded start; a start that is not recorded is an internal
    // error.
    virtual void RemovePlace(std::int64_t start) = 0;
    // The room of the window that starts there: up to the next recorded start,
    // UnknownLength for the last window (it may grow freely), 0 when another
    // window starts at the same place. A start that is not recorded is an
    // internal error.
    virtual std::int64_t GetPlaceLength(std::int64_t start) = 0;

protected:
    ~IFilePlaceControler() override = default;
};

class CTempFilePlaceControlerImpl final : public IFilePlaceControler {
public:
    CTempFilePlaceControlerImpl();

    // The first call creates the temporary file ("pdf<random>.tmp", new,
    // mode 0600) and removes its name at once: the open file is all that is
    // left of it, and it vanishes with the controller or with the process,
    // however that ends. Callers of several threads may ask at once.
    Tsl::CBaseFile* GetFile() override;
    // Whether the file is the temporary file (false while none was made).
    bool IsOwnFile(const Tsl::CBaseFile* file) const;
    void AddPlace(std::int64_t start) override;
    void RemovePlace(std::int64_t start) override;
    std::int64_t GetPlaceLength(std::int64_t start) override;

private:
    ~CTempFilePlaceControlerImpl() override;

    using CPlaces = std::map<std::int64_t, std::int32_t>;
    CPlaces::iterator FindPlace(std::int64_t start);

    Tsl::CPtrOwner<CTransformedFile> m_file;
    std::once_flag m_made;
    // The file once made, for IsOwnFile.
    std::atomic<const Tsl::CBaseFile*> m_madeFile{nullptr};
    // The recorded starts, each with the number of windows that start there.
    CPlaces m_places;
};

} // namespace Quillon
