/*
 * Keeps an object's content in memory, or remembers how to get it: through a locator, or through a
 * compact place in the source file. GetImpl loads on first use and keeps the result.
 * DropFileContent lets go of what the file can supply again, while Unload writes the content to
 * the temporary object store and makes that record its only source. The scan and quick-read
 * methods work on the file text of contents that are not loaded. The pinned and loading flags hold
 * off moves that would pull a content away.
 */
#include "Objects/PdfObjectProxy.h"

#include "Base/QuillonMessages.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfCompressedObjectMoniker.h"
#include "Objects/PdfGeneralObjectMoniker.h"
#include "Objects/PdfObjectImpl.h"
#include "Objects/PdfObjectsDepository.h"

namespace Quillon {

namespace {

// Clears the loading mark however the load ends.
class CLoadingMark {
public:
    explicit CLoadingMark(bool& flag) noexcept : m_flag(flag) { m_flag = true; }
    // Clearing the flag, rather than restoring an earlier value, is enough because GetImpl refuses
    // to start a second load while one runs.
    ~CLoadingMark() { m_flag = false; }
    CLoadingMark(const CLoadingMark&) = delete;
    CLoadingMark& operator=(const CLoadingMark&) = delete;

private:
    bool& m_flag;
};

} // namespace

CPdfObjectProxy::CPdfObjectProxy(CDocument* document, Tsl::CPtr<CPdfObjectImpl> content) noexcept
    : m_document(document), m_content(std::move(content))
{
}

CPdfObjectProxy::CPdfObjectProxy(CDocument* document, Tsl::CPtr<IPdfObjectMoniker> locator) noexcept
    : m_document(document), m_locator(std::move(locator))
{
}

CPdfObjectProxy::CPdfObjectProxy(CDocument* document, const CPdfContentPlace& place) noexcept
    : m_document(document), m_placeWhere(place.where), m_placeKind(place.kind), m_placeExact(place.exact)
{
}

CPdfObjectProxy::~CPdfObjectProxy() = default;

Tsl::CPtr<IPdfObjectMoniker> CPdfObjectProxy::LocatorFor(std::int32_t objectNumber, std::int32_t generation) const
{
    if (m_locator)
        return m_locator;
    switch (m_placeKind) {
    case CPdfContentPlace::SourceFile:
        if (!m_document)
            TSL_INTERNAL_ERROR();
        return Tsl::CPtr<IPdfObjectMoniker>(
            new CPdfObjectMoniker(m_document->GetSourceFile(), m_placeWhere, objectNumber, generation, m_placeExact));
    case CPdfContentPlace::ObjectStream: {
        // The place is rebuilt only to unpack it: stream 12 with index 3 is held as 12 * 2^32 + 3
        // = 51539607555, and the getters give 12 and 3 back.
        const CPdfContentPlace place{m_placeWhere, CPdfContentPlace::ObjectStream, false};
        return Tsl::CPtr<IPdfObjectMoniker>(new CPdfCompressedObjectMoniker(place.GetStreamNumber(), place.GetIndex()));
    }
    default:
        TSL_INTERNAL_ERROR();
    }
}

bool CPdfObjectProxy::HasFilePlace() const
{
    // A kept locator decides before the place does. A content made in memory has neither, and one
    // read back from the temporary store has lost both, so the answer for them is false.
    return m_locator ? m_locator->GetKind() != PdfMonikerTemporaryStore : m_placeKind != 0;
}

CPdfObjectImpl* CPdfObjectProxy::GetImpl(std::int32_t objectNumber, std::int32_t generation)
{
    if (m_content)
        return m_content.Get();
    if (!m_locator && m_placeKind == 0)
        TSL_INTERNAL_ERROR();
    // m_content is set only after a load ends, so a nested request for the same object arrives
    // here instead of recursing without end.
    if (m_loading)
        GenerateInvalidFileError();

    Tsl::CPtr<CPdfObjectImpl> content;
    {
        CLoadingMark mark(m_loading);
        // An object at a file offset is loaded through a locator on the stack, which spares an
        // allocation for each load.
        if (!m_locator && m_placeKind == CPdfContentPlace::SourceFile) {
            if (!m_document)
                TSL_INTERNAL_ERROR();
            CPdfObjectMoniker locator(m_document->GetSourceFile(), m_placeWhere, objectNumber, generation,
                                      m_placeExact);
            content = locator.Load(m_document);
        } else {
            content = LocatorFor(objectNumber, generation)->Load(m_document);
        }
    }
    if (!content)
        TSL_INTERNAL_ERROR();
    // Reached only when the load succeeded; after an exception the locator or place is still there
    // for another try.
    m_content = std::move(content);
    // A record of the temporary store is read once; the file can be read
    // again.
    if (m_locator && m_locator->GetKind() == PdfMonikerTemporaryStore)
        m_locator = nullptr;
    return m_content.Get();
}

bool CPdfObjectProxy::IsSerialized() const
{
    return !m_content && m_locator && m_locator->GetKind() == PdfMonikerTemporaryStore;
}

bool CPdfObjectProxy::DropFileContent()
{
    // A content without a file place would be lost for good, as nothing could bring it back.
    if (m_pinned || m_loading || !m_content || !HasFilePlace() || m_content->IsFake())
        return false;
    // GetImpl hands out a bare pointer, so a caller that uses the content beyond this point must
    // hold its own reference.
    m_content = nullptr;
    return true;
}

bool CPdfObjectProxy::FilePlaceFor(std::int32_t objectNumber, std::int32_t generation, CPdfObjectFilePlace& place) const
{
    // A loaded content may have been changed, so the file's text no longer speaks for it.
    if (m_content || m_loading)
        return false;
    if (!m_locator) {
        // A content inside an object stream has no file offset of its own.
        if (m_placeKind != CPdfContentPlace::SourceFile)
            return false;
        place = CPdfObjectFilePlace{m_document->GetSourceFile(), m_placeWhere, objectNumber, generation, m_placeExact};
        return true;
    }
    // Locators of other classes, such as those for object streams or the temporary store, give
    // null here.
    const auto* locator = Tsl::ExactCast<CPdfObjectMoniker>(m_locator.Get());
    if (!locator)
        return false;
    place = locator->Place();
    return true;
}

bool CPdfObjectProxy::ScanFileReferences(CPdfReferenceScan& scan, std::int32_t objectNumber, std::int32_t generation)
{
    CPdfObjectFilePlace place{};
    // The place is filled only when FilePlaceFor returns true, and the short circuit keeps it from
    // being used otherwise.
    return FilePlaceFor(objectNumber, generation, place) && place.ScanReferences(m_document, scan);
}

bool CPdfObjectProxy::QuickReadFileText(std::vector<char>& bytes, IPdfQuickTextReading& reading,
                                        std::int32_t objectNumber, std::int32_t generation) const
{
    CPdfObjectFilePlace place{};
    return FilePlaceFor(objectNumber, generation, place) && place.QuickRead(*m_document, bytes, reading);
}

void CPdfObjectProxy::Unload()
{
    if (m_pinned || IsSerialized())
        return;
    // An object that is announced but not yet loaded is an internal error here, so callers check
    // IsLoaded first.
    if (!m_content || !m_document)
        TSL_INTERNAL_ERROR();
    // Saving comes before any member changes: if it throws, the content stays loaded with its old
    // locator or place.
    const std::int32_t recordId = m_document->GetDepository().Save(m_content.Get());
    m_locator = Tsl::MakeObject<CPdfSerializedObjectMoniker>(recordId);
    // The stored copy is the content from now on, not the file's.
    m_placeKind = 0;
    // The stored copy names the stream bytes in the temporary file; the
    // content about to go must not free them.
    m_content->DropStreamCache();
    m_content = nullptr;
}

} // namespace Quillon
