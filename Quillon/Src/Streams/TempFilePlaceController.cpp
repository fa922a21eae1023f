#include "Streams/TempFilePlaceController.h"

#include "Streams/PartOfFile.h"
#include "Streams/TransformedFile.h"
#include "Tsl/TempFile.h"

namespace Quillon {
namespace {

constexpr char16_t TempFilePrefix[] = u"pdf";
constexpr char16_t TempFileExtension[] = u"tmp";

} // namespace

CTempFilePlaceControlerImpl::CTempFilePlaceControlerImpl() = default;

// The file closes with its object; its name is gone already.
CTempFilePlaceControlerImpl::~CTempFilePlaceControlerImpl() = default;

Tsl::CBaseFile* CTempFilePlaceControlerImpl::GetFile()
{
    std::call_once(m_made, [this] {
        Tsl::CPtrOwner<CTransformedFile> file(new CTransformedFile());
        const Tsl::CUnicodeString name = Tsl::TempFile::Open(*file, TempFilePrefix, TempFileExtension);
        // Nothing of the decrypted data may outlive the process, not even
        // after a crash: the file has no name from now on.
        Tsl::TempFile::Delete(name);
        m_file = std::move(file);
        m_madeFile.store(m_file.Get(), std::memory_order_release);
    });
    TSL_CHECK_INTERNAL(!m_file.IsNull());
    return m_file.Get();
}

bool CTempFilePlaceControlerImpl::IsOwnFile(const Tsl::CBaseFile* file) const
{
    return file && file == m_madeFile.load(std::memory_order_acquire);
}

void CTempFilePlaceControlerImpl::AddPlace(std::int64_t start)
{
    ++m_places[start];
}

CTempFilePlaceControlerImpl::CPlaces::iterator CTempFilePlaceControlerImpl::FindPlace(std::int64_t start)
{
    const CPlaces::iterator found = m_places.find(start);
    TSL_CHECK_INTERNAL(found != m_places.end());
    return found;
}

void CTempFilePlaceControlerImpl::RemovePlace(std::int64_t start)
{
    const CPlaces::iterator found = FindPlace(start);
    if (--found->second == 0)
        m_places.erase(found);
}

std::int64_t CTempFilePlaceControlerImpl::GetPlaceLength(std::int64_t start)
{
    CPlaces::iterator found = FindPlace(start);
    // A window that shares its start with another has no room of its own.
    if (found->second > 1)
        return 0;
    const CPlaces::iterator next = ++found;
    return next == m_places.end() ? UnknownLength : next->first - start;
}

} // namespace Quillon
