// The lexer of PDF syntax.
//
// CPdfSyntaxParser turns a read stream into lexemes: numbers, names, strings,
// brackets, the keywords of content streams, CMaps and the file structure,
// references (n g R, found by looking ahead) and the raw data of inline
// images. It is the one tokenizer of the library; the file readers, the object
// loaders, the content parser and the CMap parser all read through it.
//
// The lexer raises no error for what it reads. A token that it cannot turn
// into a lexeme (an over-long token, a number out of range, a stray ")" or
// ">", a bad hexadecimal digit) is skipped and counted, and reading goes on;
// a null lexeme means the end of the data and nothing else.
//
// Lexeme memory: lexemes come from two arenas used in turn. When the current
// arena holds more than ArenaSwitchSize bytes at the start of a call, the other
// arena is emptied and becomes current, so a lexeme stays valid at least until
// ArenaSwitchSize further bytes of lexemes have been made, and never longer
// than its lexer.
#pragma once

#include "Image/ReadImageStream.h"
#include "Syntax/PdfLexeme.h"
#include "Syntax/PdfStreamBuffer.h"
#include "StringToEnumFastConverter.h"
#include "Tsl/StackManager.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

namespace Quillon {

class CPdfSyntaxParser : public IPdfLexemesSupplier {
public:
    static constexpr std::size_t ArenaBlockSize = 64 * 1024;
    static constexpr std::size_t ArenaSwitchSize = 1000000;
    // A regular token (a number, a keyword, any other word) holds at most this
    // many bytes; a longer one is skipped.
    static constexpr std::size_t MaxTokenLength = 255;

    // A null stream is an internal error. The ring size bounds the look-ahead
    // (the readers pass 256 to 2048 bytes).
    CPdfSyntaxParser(Image::CReadImageStream* stream, int ringSize);
    ~CPdfSyntaxParser() override;

    CPdfLexeme* GetNextLexeme() override;

    // The number of bytes of the stream consumed so far: after a complete
    // value the offset just past it, after the keyword "stream" the offset of
    // the first byte of the stream data.
    std::int64_t GetPosition() const noexcept { return m_buffer.GetConsumed(); }

    // The inline image whose ID was read last is encoded by a filter whose
    // data end with the marker ("~>" for ASCII85, ">" for ASCIIHex): its
    // data run at least up to the marker, an "EI" before it included.
    // When the marker is missing, the data end at an EI found as for
    // unfiltered data, and the count of such data grows by one.
    void SetInlineDataEnd(const char* marker) noexcept { m_inlineDataMarker = marker; }
    // The data after the ID read last are unfiltered and this many bytes
    // long: they end there when white space and EI follow, and at an EI
    // found by looking past it otherwise.
    void SetInlineDataLength(std::int64_t length) noexcept { m_inlineDataLength = length; }
    // The number of ASCII-encoded inline data read so far that lacked their
    // end marker.
    std::int64_t GetUnterminatedInlineDataCount() const noexcept { return m_unterminatedInlineData; }
    // The ID read last begins no data (it stands where no inline image is
    // open): the bytes after it are read as lexemes.
    void CancelInlineData() noexcept { m_inlineData = false; }

    // The number of malformed tokens met so far, each read as a malformed
    // undefined lexeme.
    std::int64_t GetSkippedTokenCount() const noexcept { return m_skippedTokens; }

private:
    Tsl::CStackManager& Arena() noexcept { return m_arenas[m_firstArena ? 0 : 1]; }
    void SelectArena() noexcept;
    template <class T, class... Args> T* NewLexeme(Args&&... args)
    {
        return new (Arena().Allocate(sizeof(T))) T(std::forward<Args>(args)...);
    }
    // A copy of the bytes in the arena, followed by a zero byte.
    const std::uint8_t* CopyToArena(const std::string& bytes);

    // Appends the bytes from the current one on to the scratch buffer while
    // they are plain; true when it stopped on a byte that is not (now the
    // current one), false when the data ended.
    template <class IsPlain> bool AppendPlainRun(IsPlain isPlain);
    void SkipWhiteSpace();
    void SkipComments();
    // An advance that also passes over a comment it lands on.
    bool AdvanceSkippingComments();
    // The byte at `offset` from the current one, or -1 when it cannot be had.
    int ByteAt(int offset) { return m_buffer.IsAvailable(offset) ? m_buffer.Begin()[offset] : -1; }

    // Each reader starts on the token's first byte and returns null for a
    // malformed token, which it has consumed.
    CPdfLexeme* ReadDelimited(std::uint8_t first);
    CPdfLexeme* ReadRegularToken();
    CPdfLexeme* ReadWord(const char* token, std::size_t length);
    CPdfLexeme* ReadName();
    CPdfLexeme* ReadLiteralString();
    CPdfLexeme* ReadHexString();
    CPdfLexeme* ReadInlineData();
    bool IsInlineDataEnd();
    // Whether white space, then an EI that ends there, stand at `offset`.
    bool IsInlineDataEndAt(std::int64_t offset);
    // The offset just past the first marker ahead; 0 when there is none
    // within the look-ahead.
    std::int64_t FindInlineDataMarker(const char* marker);
    // Looks ahead for "g R" after an object number and consumes it when found.
    bool ReadReferenceTail(std::int32_t& generation);
    void SkipStreamLineEnd();
    void SkipRestOfToken();
    void SkipRestOfHexString();

    Tsl::CStackManager m_arenas[2];
    bool m_firstArena = true;
    CPdfStreamBuffer m_buffer;
    const CStringToEnumFastConverter<TPdfKeyword>* m_keywords;
    bool m_inlineData = false;
    const char* m_inlineDataMarker = nullptr;
    std::int64_t m_inlineDataLength = -1;
    std::int64_t m_unterminatedInlineData = 0;
    std::int64_t m_skippedTokens = 0;
    // Bytes of the string, name or inline data being read.
    std::string m_scratch;

    // Lexemes that carry no data of their own are made once per lexer.
    CPdfLexeme m_arrayBegin{LK_ArrayBegin};
    CPdfLexeme m_arrayEnd{LK_ArrayEnd};
    CPdfLexeme m_dictionaryBegin{LK_DictionaryBegin};
    CPdfLexeme m_dictionaryEnd{LK_DictionaryEnd};
    CPdfLexeme m_procedureBegin{LK_ProcedureBegin};
    CPdfLexeme m_procedureEnd{LK_ProcedureEnd};
    CPdfBoolLexeme m_true{true};
    CPdfBoolLexeme m_false{false};
    CPdfRefLexeme m_null{-1, -1};
};

} // namespace Quillon
