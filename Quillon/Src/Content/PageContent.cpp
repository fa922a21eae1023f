#include "Content/PageContent.h"

#include "Base/PdfCharacterClasses.h"
#include "Base/QuillonMessages.h"
#include "Content/ContentStreamParser.h"
#include "Content/ContentWriterImpl.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Streams/CommonStreams.h"
#include "Typified.PageObject.h"

#include <algorithm>
#include <vector>

namespace Quillon {

namespace {

// The decoded data of all the streams of a page together, as for one stream.
constexpr std::int64_t MaxPageContentLength = std::int64_t{256} * 1024 * 1024;

CPdfObjectStream* StreamDataAt(AutoTypified::IPageObject& page, std::int32_t index)
{
    Tsl::CPtr<AutoTypified::ITypifiedStream> stream = page.GetContentsAt(index);
    return stream ? dynamic_cast<CPdfObjectStream*>(stream->GetStream()) : nullptr;
}

// Whether nothing but white space stands from `first` up to `last`.
bool OnlyWhiteSpace(const CByteArray& data, std::int64_t first, std::int64_t last)
{
    if (first > last)
        return false;
    for (std::int64_t i = first; i < last; ++i) {
        if (!PdfChars::IsWhite(data[static_cast<std::size_t>(i)]))
            return false;
    }
    return true;
}

} // namespace

Tsl::CPtr<IContent> CPageContent::Parse()
{
    m_keepsStreams = false;
    m_streams = m_page.GetContentsCount();
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    CDocument* document = m_page.GetDocument();
    TSL_CHECK_INTERNAL(document != nullptr);
    CByteArray joined;
    CByteArray data;
    TStreamJoins joins;
    std::vector<const CPdfObjectStream*> streams;
    bool everyStreamOnce = true;
    for (std::int32_t index = 0; index < m_streams; ++index) {
        if (index > 0)
            joins.offsets.push_back(static_cast<std::int64_t>(joined.GetSize()));
        CPdfObjectStream* stream = StreamDataAt(m_page, index);
        if (!stream) {
            everyStreamOnce = false;
            continue;
        }
        // A stream named twice is read twice, as a reader draws it.
        if (std::find(streams.begin(), streams.end(), stream) != streams.end())
            everyStreamOnce = false;
        streams.push_back(stream);
        if (!stream->GetBody())
            continue;
        try {
            stream->ReadDecodedData(data, MaxPageContentLength - static_cast<std::int64_t>(joined.GetSize()));
        } catch (Tsl::CCheckException* error) {
            // Data that does not decode counts as none, with a warning.
            Tsl::CExceptionHolder holder(error);
            document->Warning(MSG_QUILLON_DAMAGED_CONTENT_STREAM, ERR_QUILLON_INVALID_FILE);
            continue;
        }
        joined.Append(data.GetData(), data.GetSize());
    }
    if (joined.IsEmpty() && m_streams <= 1) {
        m_keepsStreams = everyStreamOnce;
        return content;
    }
    Image::CReadImageStreamPtr read(new CHeldBytesReadStream(joined.GetData(), joined.GetSize(), u"PageContent"));
    ParseContentStream(*document, *read, *content, &joins);
    bool atStreamStarts = everyStreamOnce && joins.itemEnds.size() == joins.offsets.size();
    for (std::size_t i = 0; atStreamStarts && i < joins.offsets.size(); ++i)
        atStreamStarts = OnlyWhiteSpace(joined, joins.itemEnds[i], joins.offsets[i]);
    m_keepsStreams = atStreamStarts;
    return content;
}

void CPageContent::Store(IContent& content)
{
    CDocument* document = m_page.GetDocument();
    TSL_CHECK_INTERNAL(document != nullptr);
    Tsl::CPtr<CContentWriterImpl> writer(new CContentWriterImpl());
    writer->SetContent(&content);
    writer->SetBaseDocument(document);
    Tsl::CArray<CByteArray> pieces;
    writer->WritePieces(pieces);
    const std::int32_t count = m_page.GetContentsCount();
    const auto written = static_cast<std::int32_t>(pieces.GetSize());
    if (m_keepsStreams && count == m_streams && (written == count || (written == 0 && count == 1))) {
        // Each stream its own piece.
        for (std::int32_t index = 0; index < count; ++index) {
            CPdfObjectStream* stream = StreamDataAt(m_page, index);
            TSL_CHECK_INTERNAL(stream != nullptr);
            stream->ReplaceDecodedData(index < written ? pieces[index] : CByteArray());
        }
        return;
    }
    m_page.RemoveContents();
    std::int32_t index = 0;
    for (const CByteArray& piece : pieces) {
        Tsl::CPtr<AutoTypified::ITypifiedStream> stream = m_page.InsertNewContentsAt(index++);
        auto* data = dynamic_cast<CPdfObjectStream*>(stream->GetOrCreateStream());
        TSL_CHECK_INTERNAL(data != nullptr);
        data->ReplaceDecodedData(piece);
    }
    m_keepsStreams = false;
}

} // namespace Quillon
