#include "PageObjectHelper.h"

#include "Base/QuillonMessages.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Exception.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObject.h"
#include "TypifiedItem.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Quillon::AutoTypified {

namespace {

// The byte that ends the data of each content stream.
constexpr unsigned char StreamSeparator = 0x20;

// The decoded data of one content stream held in memory; more than this is
// a decompression bomb, and the stream is left out.
constexpr std::int64_t MaxDecodedContentBytes = std::int64_t{1} << 30;

// The stream part of a Contents element: streams are indirect objects, so a
// direct element, or a reference that names no object, has none. Nothing is
// made for such an element.
IPdfObjectStream* StreamPartOf(const CTypifiedItem& page, std::int32_t index)
{
    const Tsl::CPtr<CPdfValue> element = page.GetArrayElement(Key_Contents, index);
    if (!element || element->GetType() != PdfValueObjRef)
        return nullptr;
    Tsl::CPtr<CPdfObject> object;
    element->AsObjRef()->GetObject(object, page.GetDocument());
    return object ? object->GetStream() : nullptr;
}

// The stream part's data decoded, the stream left as it is; false when the
// data does not decode (damaged data or a filter the library lacks: the
// stream is left out of the page's content, as a viewer leaves it out, and
// the document's host hears of it).
bool ReadDecoded(IPdfObjectStream& part, CByteArray& data, CDocument* document)
{
    try {
        Tsl::CheckedCast<CPdfObjectStream>(&part)->ReadDecodedData(data, MaxDecodedContentBytes);
        return true;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        if (document)
            document->Warning(MSG_QUILLON_DAMAGED_CONTENT_STREAM, ERR_QUILLON_INVALID_FILE);
        return false;
    }
}

} // namespace

void CPageObjectHelper::ReadPageContents(IPageObject* page, Tsl::CFastArray<unsigned char>& bytes)
{
    if (!page)
        TSL_INTERNAL_ERROR();
    // A read: no object is made and no stream is changed, so that reading a
    // page's content changes nothing a save writes.
    const CTypifiedItem* item = Tsl::CheckedCast<const CTypifiedItem>(page);
    Tsl::CArray<CByteArray> parts;
    std::size_t total = 0;
    for (std::int32_t index = 0; index < item->GetArraySize(Key_Contents); ++index) {
        IPdfObjectStream* part = StreamPartOf(*item, index);
        CByteArray data;
        if (!part || !ReadDecoded(*part, data, item->GetDocument()))
            continue;
        total += data.GetSize() + 1;
        parts.Add(std::move(data));
    }
    bytes.SetSize(total);
    std::size_t offset = 0;
    for (const CByteArray& data : parts) {
        std::copy(data.GetData(), data.GetData() + data.GetSize(), bytes.GetData() + offset);
        offset += data.GetSize();
        bytes[offset++] = StreamSeparator;
    }
}

void RegisterPageObjectHelperClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CPageObjectHelper>(PageObjectHelperClassName, type);
}

} // namespace Quillon::AutoTypified
