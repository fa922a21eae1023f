// The text layer under the XML writer: a document attached to an output
// file, written in an 8-bit code page, UTF-8 or UTF-16 (big-endian), with a
// UTF-8 byte-order mark when asked, that continues a file already holding
// text after a line end, and counts the characters it writes.
//
// Output is buffered (4 KB) and reaches the file on Flush, Close and when
// the buffer is full. Writing while detached is an internal error.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/File.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <string>

namespace ExportUtils {

struct QUILLON_API CTextFormat {
    enum TKind : std::int32_t { KindCodePage = 0, KindUtf8 = 1, KindUtf16 = 2, KindInvalid = 3 };
    CTextFormat() = default;
    explicit CTextFormat(std::int32_t kind) : Kind(kind) {}
    CTextFormat(std::int32_t kind, std::int32_t codePage, bool writeBom)
        : Kind(kind), CodePage(codePage), WriteBom(writeBom)
    {
    }
    std::int32_t Kind = KindUtf16;
    // The Windows code page of kind 0; 0 for the other kinds.
    std::int32_t CodePage = 0;
    // A UTF-8 byte-order mark at the start of an empty file.
    bool WriteBom = true;
};

// Line ends: 0 "\r\n", 1 "\n", 2 "\r".
enum TLineEnd : std::int32_t { LineEndCrLf = 0, LineEndLf = 1, LineEndCr = 2 };

class QUILLON_API CTextDocument {
public:
    CTextDocument();
    // Opens the named file for writing (kept when it exists: its text is
    // continued) and attaches it.
    CTextDocument(const Tsl::CUnicodeString& fileName, const CTextFormat& format, std::int32_t lineEnd);
    CTextDocument(const CTextDocument&) = delete;
    CTextDocument& operator=(const CTextDocument&) = delete;
    // Flushes and drops the file when still attached; never raises.
    virtual ~CTextDocument();

    // Takes the file over. An empty file gets the byte-order mark (UTF-8
    // with WriteBom) and OnStart; a file that holds text gets one line end.
    virtual void Attach(Tsl::CPtr<Tsl::CBaseFile> file, const CTextFormat& format, std::int32_t lineEnd);
    // Flushes and hands the file back; null when detached.
    virtual Tsl::CPtr<Tsl::CBaseFile> Close();
    virtual void WriteChar(char16_t character);
    // The preamble of a subclass, written into an empty file when attached.
    virtual void OnStart() {}

    // Drops buffered output and the file.
    void Abort();
    void CloseAndDeleteFile() { Close(); }
    void Flush();
    Tsl::CUnicodeString GetFileName() const;
    bool IsAttached() const noexcept { return !m_file.IsNull(); }

    void WriteText(const Tsl::CUnicodeString& text);
    void WriteString(const Tsl::CString& text);
    void WriteCharA(char character);
    // Markup (tag marks, names, quotes): ASCII text in the document's
    // encoding, not counted on the line.
    void WriteMarkup(const Tsl::CString& text);
    void WriteInt(std::int32_t value);
    void WriteUInt(std::uint32_t value);
    void WriteFloat(float value);
    void WriteNewLine();
    // Bytes after the byte-order mark of the document's format, straight
    // into the file (a finished child document).
    void WriteRawBytes(const void* bytes, std::int64_t length);

    // Whether a file may be continued in the format; an empty or missing
    // file always may.
    static bool CanAppend(const Tsl::CUnicodeString& fileName, const CTextFormat& format);
    // Raises ERR_EXP_CANT_APPEND_DIFFERENT_TEXT_FORMAT when it may not.
    static void CheckAppend(bool mayContinue, const Tsl::CUnicodeString& fileName);

    const CTextFormat& GetFormat() const noexcept { return m_format; }
    std::int32_t GetLineEnd() const noexcept { return m_lineEnd; }
    std::int64_t GetCharactersOnLine() const noexcept { return m_charactersOnLine; }
    std::int64_t GetCharactersWritten() const noexcept { return m_charactersWritten; }

protected:
    void AddCharactersWritten(std::int64_t count) noexcept { m_charactersWritten += count; }
    bool WasFileEmpty() const noexcept { return m_fileWasEmpty; }

private:
    void Put(const std::string& bytes);
    void FlushBuffer();
    void Detach();
    static std::int64_t BomLength(std::int32_t kind);

    Tsl::CPtr<Tsl::CBaseFile> m_file;
    bool m_fileWasEmpty = true;
    std::string m_buffer;
    CTextFormat m_format;
    std::int32_t m_lineEnd = LineEndCrLf;
    std::int64_t m_charactersOnLine = 0;
    std::int64_t m_charactersWritten = 0;
};

} // namespace ExportUtils
