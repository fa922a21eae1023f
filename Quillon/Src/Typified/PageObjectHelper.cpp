#include "PageObjectHelper.h"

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

// The stream part at its decoded level; null when the stream has none or its
// data does not decode (damaged data or a filter the library lacks: the
// stream is left out of the page's content, as a viewer leaves it out).
IPdfObjectStream* DecodedStreamPart(ITypifiedStream& stream, std::int64_t& length)
{
    IPdfObjectStream* part = stream.GetStream();
    if (!part)
        return nullptr;
    try {
        if (!part->ConvertToLevel(PdfStreamDecoded))
            return nullptr;
        length = std::max<std::int64_t>(part->GetLength(), 0);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return nullptr;
    }
    return part;
}

} // namespace

void CPageObjectHelper::ReadPageContents(IPageObject* page, Tsl::CFastArray<unsigned char>& bytes)
{
    if (!page)
        TSL_INTERNAL_ERROR();
    const CTypifiedItem* item = Tsl::CheckedCast<const CTypifiedItem>(page);
    struct CPart {
        Tsl::CPtr<ITypifiedStream> stream;
        IPdfObjectStream* part;
        std::int64_t length;
    };
    Tsl::CArray<CPart> parts;
    std::int64_t total = 0;
    for (std::int32_t index = 0; index < item->GetArraySize(Key_Contents); ++index) {
        Tsl::CPtr<ITypifiedStream> stream;
        if (!item->GetStreamAt(Key_Contents, index, stream) || !stream)
            continue;
        std::int64_t length = 0;
        IPdfObjectStream* part = DecodedStreamPart(*stream, length);
        if (!part)
            continue;
        total += length + 1;
        parts.Add(CPart{stream, part, length});
    }
    bytes.SetSize(static_cast<std::size_t>(total));
    std::int64_t offset = 0;
    for (const CPart& part : parts) {
        std::int64_t read = 0;
        while (read < part.length) {
            const auto chunk = static_cast<std::int32_t>(
                std::min<std::int64_t>(part.length - read, std::numeric_limits<std::int32_t>::max()));
            const std::int32_t count = part.part->Read(read, bytes.GetData() + offset + read, chunk);
            if (count <= 0)
                break;
            read += count;
        }
        bytes[static_cast<std::size_t>(offset + read)] = StreamSeparator;
        offset += read + 1;
    }
    // A stream that gave fewer bytes than it announced leaves no gap.
    bytes.SetSize(static_cast<std::size_t>(offset));
}

void RegisterPageObjectHelperClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CPageObjectHelper>(PageObjectHelperClassName, type);
}

} // namespace Quillon::AutoTypified
