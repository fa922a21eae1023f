/*
 * Encodes text in the document's format and appends the bytes to an attached file through a memory
 * buffer. Attach fixes the format and line end and writes what must come first; the text methods
 * then encode their argument and pass it to Put, which calls FlushBuffer once enough has gathered.
 * WriteRawBytes goes round the buffer after emptying it, so bytes reach the file in the order of
 * the calls. Close, Abort and the destructor let the file go, and of these Abort alone does not
 * flush.
 */
#include "Xml/TextDocument.h"

#include "Tsl/Exception.h"

namespace ExportUtils {

namespace {

const Tsl::CError ERR_EXP_CANT_APPEND_DIFFERENT_TEXT_FORMAT("ERR_EXP_CANT_APPEND_DIFFERENT_TEXT_FORMAT");

constexpr std::size_t BufferSize = 4096;
constexpr unsigned char Utf8Bom[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char Utf16Bom[] = {0xFE, 0xFF};

// High byte first on any host: U+20AC becomes 0x20 0xAC. A surrogate pair passes as two units,
// four bytes.
std::string Utf16BigEndian(const std::u16string& text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

void CheckFormat(const CTextFormat& format)
{
    if (format.Kind < CTextFormat::KindCodePage || format.Kind >= CTextFormat::KindInvalid)
        TSL_INTERNAL_ERROR();
    // Equal sides mean kind 0 without a code page, or another kind with one. Kind 0 with 1252
    // compares true with false and passes; UTF-8 with 1252 compares false with false and is
    // refused.
    if ((format.Kind == CTextFormat::KindCodePage) == (format.CodePage == 0))
        TSL_INTERNAL_ERROR();
}

} // namespace

CTextDocument::CTextDocument() = default;

CTextDocument::CTextDocument(const Tsl::CUnicodeString& fileName, const CTextFormat& format, std::int32_t lineEnd)
{
    if (format.Kind == CTextFormat::KindInvalid)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<Tsl::CBaseFile> file(new Tsl::CFile(fileName, Tsl::CFile::OPEN_READ_WRITE | Tsl::CFile::OPEN_CREATE));
    // Attach writes at the current position; without this seek the line end and the text after it
    // would overwrite the start of an existing file.
    file->Seek(0, Tsl::SEEK_FROM_END);
    // During construction a virtual call reaches no override of a derived class, so the OnStart
    // run from here is the empty one.
    Attach(std::move(file), format, lineEnd);
}

CTextDocument::~CTextDocument()
{
    // An exception must not leave a destructor, so what Flush raises ends here. A caller who has
    // to learn of a failed write must call Close first.
    try {
        if (IsAttached())
            Flush();
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
    }
    m_file = nullptr;
}

void CTextDocument::Attach(Tsl::CPtr<Tsl::CBaseFile> file, const CTextFormat& format, std::int32_t lineEnd)
{
    CheckFormat(format);
    if (!file || lineEnd < LineEndCrLf || lineEnd > LineEndCr)
        TSL_INTERNAL_ERROR();
    // Both refusals lie above, so a rejected call changes nothing. Format, line end and file must
    // be set before the first write below, because WriteNewLine and Put read them.
    m_format = format;
    m_lineEnd = lineEnd;
    m_file = std::move(file);
    m_fileWasEmpty = m_file->GetLength() == 0;
    m_buffer.clear();
    if (!m_fileWasEmpty) {
        WriteNewLine();
        return;
    }
    if (m_format.Kind == CTextFormat::KindUtf8 && m_format.WriteBom) {
        Put(std::string(reinterpret_cast<const char*>(Utf8Bom), sizeof Utf8Bom));
        m_charactersWritten += sizeof Utf8Bom;
    } else if (m_format.Kind == CTextFormat::KindUtf16) {
        // The big-endian mark by which a UTF-16 file is known again.
        Put(std::string(reinterpret_cast<const char*>(Utf16Bom), sizeof Utf16Bom));
    }
    OnStart();
}

Tsl::CPtr<Tsl::CBaseFile> CTextDocument::Close()
{
    Tsl::CPtr<Tsl::CBaseFile> file;
    if (IsAttached()) {
        Flush();
        // Detach clears m_file, so the pointer is copied first. If Flush raises, this line is not
        // reached and the document stays attached.
        file = m_file;
        Detach();
    }
    m_charactersOnLine = 0;
    m_charactersWritten = 0;
    return file;
}

void CTextDocument::Abort()
{
    if (IsAttached()) {
        // Drops only what is still in the buffer; bytes that FlushBuffer has already passed on are
        // left to the file's own Abort.
        m_buffer.clear();
        m_file->Abort();
        Detach();
    }
    m_charactersOnLine = 0;
    m_charactersWritten = 0;
}

void CTextDocument::Detach()
{
    m_file = nullptr;
    m_buffer.clear();
}

void CTextDocument::Flush()
{
    FlushBuffer();
    m_file->Flush();
}

Tsl::CUnicodeString CTextDocument::GetFileName() const
{
    if (!IsAttached())
        TSL_INTERNAL_ERROR();
    return m_file->GetFileName();
}

void CTextDocument::Put(const std::string& bytes)
{
    if (!IsAttached())
        TSL_INTERNAL_ERROR();
    // A piece is never split, so the buffer may pass 4096: with 4000 bytes waiting, a put of 200
    // makes 4200, which go out in one write.
    m_buffer += bytes;
    if (m_buffer.size() >= BufferSize)
        FlushBuffer();
}

void CTextDocument::FlushBuffer()
{
    if (!IsAttached())
        TSL_INTERNAL_ERROR();
    if (m_buffer.empty())
        return;
    m_file->Write(m_buffer.data(), static_cast<std::int64_t>(m_buffer.size()));
    // Cleared only once Write has returned: if it raises, the bytes stay and the next flush offers
    // them again.
    m_buffer.clear();
}

void CTextDocument::WriteChar(char16_t character)
{
    WriteText(Tsl::CUnicodeString(&character, 1));
}

void CTextDocument::WriteText(const Tsl::CUnicodeString& text)
{
    switch (m_format.Kind) {
    case CTextFormat::KindCodePage:
        Put(text.ToCodePage(m_format.CodePage).Std());
        break;
    case CTextFormat::KindUtf8:
        Put(text.ToUtf8());
        break;
    case CTextFormat::KindUtf16:
        Put(Utf16BigEndian(text.Std()));
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    // Counts UTF-16 units, not bytes: a euro sign adds 1, though UTF-8 stores it in three bytes.
    m_charactersOnLine += static_cast<std::int64_t>(text.GetLength());
    m_charactersWritten += static_cast<std::int64_t>(text.GetLength());
}

void CTextDocument::WriteString(const Tsl::CString& text)
{
    switch (m_format.Kind) {
    case CTextFormat::KindCodePage:
        Put(text.Std());
        break;
    case CTextFormat::KindUtf8: {
        bool ascii = true;
        for (std::size_t i = 0; i < text.GetLength() && ascii; ++i)
            ascii = static_cast<unsigned char>(text[i]) < 0x80;
        // ASCII bytes are the same in UTF-8, so only a text with a byte of 0x80 or above needs
        // converting.
        Put(ascii ? text.Std() : text.ToUnicode(m_format.CodePage).ToUtf8());
        break;
    }
    case CTextFormat::KindUtf16:
        Put(Utf16BigEndian(text.ToUnicode(m_format.CodePage).Std()));
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    m_charactersOnLine += static_cast<std::int64_t>(text.GetLength());
    m_charactersWritten += static_cast<std::int64_t>(text.GetLength());
}

void CTextDocument::WriteCharA(char character)
{
    WriteString(Tsl::CString(1, character));
}

void CTextDocument::WriteMarkup(const Tsl::CString& text)
{
    // Markup is ASCII, the same bytes in a code page and in UTF-8; UTF-16
    // takes two bytes a character, like everything else the document holds.
    if (m_format.Kind == CTextFormat::KindUtf16)
        Put(Utf16BigEndian(text.ToUnicode(m_format.CodePage).Std()));
    else
        Put(text.Std());
    m_charactersWritten += static_cast<std::int64_t>(text.GetLength());
}

void CTextDocument::WriteInt(std::int32_t value)
{
    if (m_format.Kind == CTextFormat::KindUtf16)
        WriteText(Tsl::UnicodeStr(static_cast<std::int64_t>(value)));
    else
        WriteString(Tsl::Str(static_cast<std::int64_t>(value)));
}

void CTextDocument::WriteUInt(std::uint32_t value)
{
    // Widening to 64 bits keeps 4294967295 positive; as a signed 32-bit number it would print as
    // -1.
    if (m_format.Kind == CTextFormat::KindUtf16)
        WriteText(Tsl::UnicodeStr(static_cast<std::int64_t>(value)));
    else
        WriteString(Tsl::Str(static_cast<std::int64_t>(value)));
}

void CTextDocument::WriteFloat(float value)
{
    if (m_format.Kind == CTextFormat::KindUtf16)
        WriteText(Tsl::UnicodeStr(static_cast<double>(value)));
    else
        WriteString(Tsl::Str(static_cast<double>(value)));
}

void CTextDocument::WriteNewLine()
{
    static const char16_t* const LineEnds[] = {u"\r\n", u"\n", u"\r"};
    if (m_lineEnd < LineEndCrLf || m_lineEnd > LineEndCr)
        TSL_INTERNAL_ERROR();
    const Tsl::CUnicodeString lineEnd(LineEnds[m_lineEnd]);
    WriteText(lineEnd);
    // WriteText has just added the line end to both counters. The total keeps it, 2 for "\r\n",
    // while the line starts again at 0.
    m_charactersOnLine = 0;
}

std::int64_t CTextDocument::BomLength(std::int32_t kind)
{
    switch (kind) {
    case CTextFormat::KindCodePage:
        return 0;
    case CTextFormat::KindUtf8:
        return sizeof Utf8Bom;
    case CTextFormat::KindUtf16:
        return sizeof Utf16Bom;
    default:
        TSL_INTERNAL_ERROR();
    }
}

void CTextDocument::WriteRawBytes(const void* bytes, std::int64_t length)
{
    if (!bytes || length < 0)
        TSL_INTERNAL_ERROR();
    const std::int64_t skip = BomLength(m_format.Kind);
    if (skip > length)
        TSL_INTERNAL_ERROR();
    // Text still waiting in the buffer was written earlier and must reach the file before these
    // bytes do.
    Flush();
    m_file->Write(static_cast<const unsigned char*>(bytes) + skip, length - skip);
}

bool CTextDocument::CanAppend(const Tsl::CUnicodeString& fileName, const CTextFormat& format)
{
    if (format.Kind < CTextFormat::KindCodePage || format.Kind >= CTextFormat::KindInvalid)
        TSL_INTERNAL_ERROR();
    unsigned char head[3] = {};
    std::int64_t read = 0;
    std::int64_t length = 0;
    try {
        Tsl::CFile file(fileName, Tsl::CFile::OPEN_READ);
        length = file.GetLength();
        read = file.Read(head, sizeof head);
    } catch (Tsl::CException* e) {
        // A file that does not exist yet starts empty.
        Tsl::CExceptionHolder holder(e);
        length = 0;
    }
    if (length == 0)
        return true;
    const bool isUtf8Bom = read == 3 && head[0] == Utf8Bom[0] && head[1] == Utf8Bom[1] && head[2] == Utf8Bom[2];
    const bool startsUtf16 = read >= 2 && head[0] == Utf16Bom[0] && head[1] == Utf16Bom[1];
    switch (format.Kind) {
    case CTextFormat::KindCodePage:
        return !isUtf8Bom && !startsUtf16;
    case CTextFormat::KindUtf8:
        // With WriteBom the file must already start with the mark, so one holding plain "abc" is
        // refused. Without it only a UTF-16 start is refused, and the UTF-8 mark may be there or
        // not.
        return format.WriteBom ? isUtf8Bom : !startsUtf16;
    case CTextFormat::KindUtf16:
        return startsUtf16;
    default:
        TSL_INTERNAL_ERROR();
    }
}

void CTextDocument::CheckAppend(bool mayContinue, const Tsl::CUnicodeString& fileName)
{
    if (!mayContinue)
        Tsl::GenerateCheck(ERR_EXP_CANT_APPEND_DIFFERENT_TEXT_FORMAT, fileName);
}

} // namespace ExportUtils
