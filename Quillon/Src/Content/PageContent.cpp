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
#include <string>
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

// Follows the data of the streams far enough to tell whether a stream ends
// inside a string or inside the data of an inline image, which go on in the
// next stream. Everything else ends where its stream ends: a reader takes
// the end of a stream for white space.
class CTokenState {
public:
    void Feed(const CByteArray& data)
    {
        for (std::size_t i = 0; i < data.GetSize(); ++i)
            Feed(data[i]);
    }
    bool InsideToken() const noexcept
    {
        return m_state == Literal || m_state == Hexadecimal || m_state == AfterLess || m_state == InlineData;
    }

private:
    enum TState { Plain, Comment, Literal, Hexadecimal, AfterLess, InlineData };

    void Feed(BYTE c)
    {
        switch (m_state) {
        case Comment:
            if (c == '\r' || c == '\n')
                m_state = Plain;
            return;
        case Literal:
            if (m_escaped)
                m_escaped = false;
            else if (c == '\\')
                m_escaped = true;
            else if (c == '(')
                ++m_depth;
            else if (c == ')' && --m_depth == 0)
                m_state = Plain;
            return;
        case Hexadecimal:
            if (c == '>')
                m_state = Plain;
            return;
        case AfterLess:
            m_state = Plain;
            if (c == '<')
                return;
            m_state = Hexadecimal;
            Feed(c);
            return;
        case InlineData:
            // The data end at an EI between white space.
            if (PdfChars::IsWhite(c) && m_last[1] == 'E' && m_last[2] == 'I' && PdfChars::IsWhite(m_last[0]))
                m_state = Plain;
            m_last[0] = m_last[1];
            m_last[1] = m_last[2];
            m_last[2] = c;
            return;
        case Plain:
            break;
        }
        if (PdfChars::IsRegular(c)) {
            m_word = m_word.size() < 2 ? m_word + static_cast<char>(c) : std::string("xxx");
            return;
        }
        const bool afterID = m_word == "ID";
        m_word.clear();
        if (afterID && PdfChars::IsWhite(c)) {
            m_state = InlineData;
            m_last[0] = m_last[1] = m_last[2] = 0;
            return;
        }
        if (c == '%') {
            m_state = Comment;
        } else if (c == '(') {
            m_state = Literal;
            m_depth = 1;
        } else if (c == '<') {
            m_state = AfterLess;
        }
    }

    TState m_state = Plain;
    std::int32_t m_depth = 0;
    bool m_escaped = false;
    std::string m_word;
    BYTE m_last[3] = {0, 0, 0};
};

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
    CTokenState tokens;
    for (std::int32_t index = 0; index < m_streams; ++index) {
        if (index > 0) {
            // Where a stream ends, so does the token, unless it is a string
            // or inline image data, which go on in the next stream.
            if (!joined.IsEmpty() && !tokens.InsideToken())
                joined.Add(' ');
            joins.offsets.push_back(static_cast<std::int64_t>(joined.GetSize()));
        }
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
        // The one stream of a page is read in place.
        CByteArray& target = m_streams == 1 ? joined : data;
        try {
            stream->ReadDecodedData(target, MaxPageContentLength - static_cast<std::int64_t>(joined.GetSize()));
        } catch (Tsl::CCheckException* error) {
            // Data that does not decode counts as none, with a warning.
            Tsl::CExceptionHolder holder(error);
            document->Warning(MSG_QUILLON_DAMAGED_CONTENT_STREAM, ERR_QUILLON_INVALID_FILE);
            target.RemoveAll();
            continue;
        }
        if (m_streams > 1) {
            joined.Append(data.GetData(), data.GetSize());
            tokens.Feed(data);
        }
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
