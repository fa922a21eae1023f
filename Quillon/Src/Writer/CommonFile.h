// The serializer: turns values of the value tree and the frame of a PDF or
// FDF file (header, object frames, cross-reference table, trailer, end of a
// revision) into bytes on an output stream, keeping the offsets the writers
// need.
//
// Text goes out one token at a time, each a single write to the output (the
// writer buffers it). The separators between tokens follow the layout style
// of the saving parameters:
//   0  everything runs together, lines break only when they are full;
//   1  the same inside values, but object headers, values and "endobj" stand
//      on lines of their own;
//   2  one dictionary entry per line, arrays on one line with spaces;
//   3  as 2, with dictionary entries indented by one tab per nesting level;
//   4  as 3, with every array element on a line of its own.
// A line is never split inside a token, so a long string stays on one line.
#pragma once

#include "Image/WriteStream.h"
#include "Objects/ObjectIdSet.h"
#include "Values/PdfEntities.h"
#include "Base/PdfTypes.h"
#include "Values/PdfValueCreator.h"
#include "Syntax/PdfQuickValueTokens.h"
#include "Writer/PdfWriterInterfaces.h"
#include "Quillon/Export.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Tsl/Map.h"
#include "Tsl/String.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <limits>
#include <string_view>
#include <vector>

namespace Quillon {

class CDocument;
class CPdfOutputPrecisionParams;
class IDocument;
class IPdfSavingParams;

class QUILLON_API CCommonFile : public Image::IWriteStream {
public:
    enum TState : std::int32_t {
        StateNothingWritten = 0,
        // A revision has ended with "%%EOF".
        StateAfterEndOfFile = 1,
        StateBetweenObjects = 2,
        StateAfterObjectHeader = 3,
        // After an object's value, or its dictionary before the stream.
        StateAfterValue = 4,
        StateAfterStream = 5,
    };
    // The kind of the last bytes written, which decides the separators.
    enum TToken : std::int32_t {
        // Bytes the serializer does not classify; treated like a word.
        TokenUnclassified = 0,
        // The output stands at the start of a line.
        TokenLineEnd = 1,
        // A number, keyword, name, key, reference or raw bytes.
        TokenWord = 2,
        // "[" or a space.
        TokenOpening = 3,
        // "[ ", "]", "<<", ">>" or a string.
        TokenClosing = 4,
        TokenIndent = 5,
    };
    enum TStringForm : std::int32_t {
        // The value text of the string (octal escapes), or hexadecimal.
        StringFormValueText = 0,
        StringFormHex = 1,
        // The form of the string's flag, unless hexadecimal is shorter.
        StringFormShorter = 2,
        // Hexadecimal when the string's flag asks for it, else the literal
        // form that escapes only what it must.
        StringFormFlag = 3,
    };

    static constexpr std::int32_t MaxLineLength = 300;
    // A hexadecimal string of no more bytes than this (an identifier, a
    // digest) is written from a buffer on the stack.
    static constexpr std::size_t ShortHexStringLength = 127;
    static constexpr std::int32_t StreamChunkSize = 4096;
    static constexpr std::int32_t XrefEntrySize = 20;
    static constexpr std::int32_t PaddedNumberWidth = 10;
    // The room left inside the brackets of a signature's ByteRange.
    static constexpr std::int32_t SignatureByteRangeGap = 40;
    // The signer receives the offsets of a signature's gaps as 32-bit numbers.
    static constexpr std::int64_t MaxSignatureOffset = std::numeric_limits<std::int32_t>::max();
    // What a trailer's Prev holds until the real offset is written over it.
    static constexpr std::int64_t PreviousOffsetPlaceholder = 1111111111;
    static constexpr std::int64_t NoOffset = -1;

    // One entry of a dictionary being written. The key's bytes and the value
    // belong to the dictionary, which stays as it is while it is written (or
    // the key is a constant and the value is held by the record).
    class CPdfDictionaryRecord {
    public:
        CPdfDictionaryRecord(std::string_view key, CPdfValue* value, bool notePosition = false);
        // A value given as the item at the index of the tokens being written.
        CPdfDictionaryRecord(std::string_view key, std::uint32_t tokenIndex);

        std::string_view key;
        CPdfValue* value = nullptr;
        // A value made for the record alone.
        Tsl::CPtr<CPdfValue> held;
        std::uint32_t token = 0;
        // The offset at which this value is written is handed back.
        bool notePosition;
        // A string written as it is, whatever the save encrypts.
        bool plain = false;
    };
    class CPdfDictionaryRecordToSort : public CPdfDictionaryRecord {
    public:
        using CPdfDictionaryRecord::CPdfDictionaryRecord;
        static constexpr std::int32_t Unranked = -1;

        std::int32_t rank = Unranked;
    };

    // Where the serializer stood at one moment, for a writer that moves the
    // output back there to write an entity once more.
    struct CWriteMark {
        std::int64_t position;
        std::int64_t lineCount;
        TToken lastToken;
        TState state;
        std::int32_t depth;
    };

    // The documents must be given, as documents of the object model.
    // `renumbering` may be null (numbers stay as
    // they are), as may `encryptor` (strings are not encrypted). References
    // the document does not know are looked up in the scratch document, where
    // the writer makes its own objects. The number precision of the saving
    // parameters is this serializer's own; a serializer of a whole file (not
    // of an object stream) also sets the process-wide mode from it.
    CCommonFile(IDocument* document, IPdfSavingParams* savingParams, IRenumberingInfo* renumbering,
                Image::IWriteStream* output, IStringEncryptor* encryptor, bool objectStreamMode,
                IDocument* scratchDocument);

    // Raw bytes, counted and taken as a word.
    void Write(const void* buffer, std::int64_t count) override;
    bool CanSeek() const override { return false; }
    // Not for the serializer's users (internal error): see Seek (position, at line start).
    std::int64_t Seek(std::int64_t offset, int origin) override;
    // The header line's format with the major and minor version.
    virtual Tsl::CString GetHeaderFormat() const = 0;

    // "%PDF-1.n" (or the FDF form), a comment of four bytes above 127.
    void WriteHeader(std::int32_t major, std::int32_t minor);
    // Returns the offset of the header's first byte.
    std::int64_t WriteObjectHeader(std::int32_t number, std::int32_t generation);
    // Returns the position after the value.
    std::int64_t WriteObjectValue(CPdfValue* value);
    // The value the tokens stand for, as the value made from them would be
    // written (CPdfQuickObjectReader makes it in the serializer's document).
    std::int64_t WriteObjectValue(const CPdfQuickValueTokens& tokens);
    // In an object stream: the text of a value as WriteObjectValue of another
    // serializer of the same parameters wrote it there.
    std::int64_t WriteObjectValueText(std::basic_string_view<BYTE> text);
    // The dictionary, "stream", the data and "endstream"; returns the position
    // after "endstream". The data is anything with
    // `Read (int64 offset, buffer, int count) -> int`, read from offset 0 in
    // chunks of StreamChunkSize until a read gives 0 bytes. The dictionary's
    // Length is the caller's business.
    template <class TStreamData> std::int64_t WriteDictionaryAndStream(CPdfDictionary* dictionary, TStreamData& data);
    // "endobj"; returns the position after it.
    std::int64_t WriteObjectFooter();

    // Returns the offset of "xref".
    std::int64_t WriteXrefTable();
    void WriteXrefSubsection(std::int32_t first, std::int32_t count);
    // One row of exactly XrefEntrySize bytes.
    void WriteXrefEntry(std::int64_t offset, std::int32_t generation, bool inUse);
    // "trailer" and its dictionary: Size, then each value that is given, then
    // Prev unless `previousOffset` is NoOffset. With the placeholder flag Prev
    // holds PreviousOffsetPlaceholder and the result is the offset of its
    // first digit; otherwise the result is the offset of "<<".
    std::int64_t WriteTrailer(std::int32_t size, CPdfValue* root, CPdfValue* info, CPdfValue* id, CPdfValue* encrypt,
                              std::int64_t previousOffset, bool previousPlaceholder);
    // "startxref", the offset and "%%EOF"; an offset of NoOffset writes "%%EOF" only.
    void WriteStartXref(std::int64_t offset);

    // Moves the output to the position; with the flag set the position is
    // taken to be at the start of a line.
    void Seek(std::int64_t position, bool atLineStart);
    void WriteSpaces(std::int32_t count, bool atLineStart);
    // The decimal text padded with spaces to PaddedNumberWidth characters.
    void WritePaddedNumber(std::int64_t value);
    // Without force nothing is written at the start of a line.
    void WriteLineEnd(bool force);
    // Objects may follow bytes written or copied by other means.
    void ResumeBetweenObjects() noexcept { m_state = StateBetweenObjects; }
    std::int64_t GetPosition() const noexcept { return m_position; }
    TState GetState() const noexcept { return m_state; }

    // While a set is given, references to objects of the document whose
    // unique ids it does not hold are written as null: objects that the
    // file being written leaves out. Objects of the scratch document are
    // always written.
    void SetWrittenObjects(const CObjectIdSet* ids) noexcept { m_writtenObjects = ids; }

    // Arrays open with "[ " instead of "[".
    bool GetArraySpacing() const noexcept { return m_arraySpacing; }
    void SetArraySpacing(bool spacing) noexcept { m_arraySpacing = spacing; }
    // An object written again over its first copy: the separator before its
    // header is left out.
    bool GetOverwriteMode() const noexcept { return m_overwriteMode; }
    void SetOverwriteMode(bool overwrite) noexcept { m_overwriteMode = overwrite; }
    // The four offsets of the last signature dictionary written: the first
    // hexadecimal digit of Contents, its closing ">", and the start and end
    // of the gap inside the brackets of ByteRange.
    const Tsl::CArray<std::int64_t>& GetSignaturePositions() const noexcept { return m_signaturePositions; }

    CWriteMark GetWriteMark() const noexcept;
    // Takes the serializer back to a mark taken between objects; the caller
    // has moved the output back to the mark's position.
    void ResetToWriteMark(const CWriteMark& mark);

protected:
    ~CCommonFile() override;

private:
    // Places in the text where the layout style decides the separator.
    enum TPlace : std::int32_t {
        BeforeNumber,
        BeforeNameOrString,
        BeforeArrayOpen,
        BeforeArrayElement,
        BeforeArrayClose,
        AfterArrayClose,
        BeforeDictionaryOpen,
        BeforeKey,
        BetweenKeyAndValue,
        BeforeDictionaryClose,
        BeforeObjectHeader,
        AfterObjectHeader,
        BeforeStream,
        BeforeObjectEnd,
        PlaceCount,
    };
    enum TStep : std::int32_t {
        StepNothing,
        StepSeparate,
        StepBreakIfFull,
        StepLineEnd,
        StepNewLineAndIndent,
        StepSpace,
        // The layout style of the parameters is none of those known.
        StepUnknownStyle,
    };
    static constexpr std::int32_t LayoutStyleCount = 5;
    static const TStep LayoutSteps[PlaceCount][LayoutStyleCount];

    void WriteToken(const char* text, std::size_t length, TToken kind);
    void WriteToken(const Tsl::CString& text, TToken kind) { WriteToken(text.GetBuffer(), text.GetLength(), kind); }
    void WriteToken(const CByteArray& text, TToken kind);
    // Into the gathered bytes where they have room, else to the output.
    void WriteRaw(const void* bytes, std::int64_t count)
    {
        const auto size = static_cast<std::size_t>(count);
        if (m_gathering && m_gatheredSize + size <= GatheredBytes) {
            std::memcpy(m_gathered.get() + m_gatheredSize, bytes, size);
            m_gatheredSize += size;
            m_position += count;
            return;
        }
        WriteRawOut(bytes, count);
    }
    void WriteRawOut(const void* bytes, std::int64_t count);
    // Writes the bytes gathered while a value is written.
    void HandOnGathered();
    // Runs `write` with its bytes gathered for one write to the output;
    // when it fails, what it gathered is dropped.
    template <class TWrite> void WriteGathered(TWrite&& write);
    void WriteTabs(std::int32_t count);

    void Step(TPlace place);
    void BreakIfFull();
    void Separate();
    void Space();
    void NewLineAndIndent();

    std::int64_t WriteValue(CPdfValue* value);
    std::int64_t WriteWordValue(const char* text, std::size_t length);
    std::int64_t WriteInteger(std::int64_t value);
    std::int64_t WriteReal(double value);
    std::int64_t WriteName(const CPdfName& name);
    std::int64_t WriteName(const BYTE* bytes, std::size_t length, bool asRead);
    // "/" and the name's bytes as one token, escaped where they must be.
    void WriteNameToken(const BYTE* bytes, std::size_t length, bool keepZeroBytes);
    std::int64_t WriteReference(const CPdfObjRef& reference);
    // A reference to the target of the id, as CPdfObjRef carries it.
    std::int64_t WriteTargetReference(std::int64_t targetId);
    // The object a reference to a target leads to, kept as the objects
    // managers allow while their binding stamps stay (they answer the same
    // object), and whether it is the document's (then the written set is
    // asked). Its numbers are read from it each time: a deletion changes them.
    struct CTargetMemo {
        std::int64_t targetId = -1;
        std::uint64_t stamp = 0;
        std::uint64_t scratchStamp = 0;
        Tsl::CPtr<CPdfObject> object;
        bool ofDocument = false;
        // The text last written for it, and the numbers it was written with.
        std::int32_t writtenNumber = 0;
        std::int32_t writtenGeneration = -1;
        std::uint8_t textLength = 0;
        char text[31] = {};
    };
    // Looks the target up and fills the memo; false for a reference written
    // as null (the memo is then emptied).
    bool FindTarget(std::int64_t targetId, CTargetMemo& memo);
    std::int64_t WriteString(const CPdfString& string, bool exemptFromEncryption);
    // "<", two digits a byte and ">" as one token, for a string of no more
    // than ShortHexStringLength bytes.
    void WriteShortHexString(const BYTE* bytes, std::size_t length);
    std::int64_t WriteArray(const CPdfArray& array);
    // "[" and "]" around the elements, each after Step(BeforeArrayElement).
    std::int64_t OpenArray();
    void CloseArray();
    std::int64_t WriteDictionary(CPdfDictionary& dictionary);
    // The item at the index of m_tokens; returns the index past it.
    std::size_t WriteTokenValue(std::size_t index);
    void FinishObjectValue();
    std::int64_t WriteSignatureDictionary(CPdfDictionary& dictionary);
    // Refuses a signature whose gaps would reach past MaxSignatureOffset
    // (ERR_QUILLON_FEATURE_NOT_IMPLEMENTED), before they are written.
    static void CheckSignatureOffset(std::int64_t offset);
    // Sorts the records from `first` on, writes "<<", them and ">>", and
    // removes them; returns the first noted offset, or that of "<<".
    std::int64_t WriteRecords(std::size_t first, bool close = true);
    void SortRecords(std::size_t first);
    void WriteKey(std::string_view key);
    void CloseDictionary();

    void BeginStream(CPdfDictionary* dictionary);
    void WriteStreamChunk(const BYTE* bytes, std::int32_t count);
    std::int64_t EndStream();

    Tsl::CString m_textBuffer;
    CByteArray m_stringBuffer;
    CByteArray m_cipherBuffer;

    CPdfValueCreator m_valueCreator;
    CDocument* m_document;
    CDocument* m_scratchDocument;
    IPdfSavingParams* m_savingParams;
    IRenumberingInfo* m_renumbering;
    Tsl::CPtr<Image::IWriteStream> m_output;
    bool m_objectStreamMode;
    std::int64_t m_position = 0;
    IStringEncryptor* m_encryptor;
    const CObjectIdSet* m_writtenObjects = nullptr;
    std::int32_t m_layoutStyle;
    // The step at each place, as the layout style decides.
    TStep m_steps[PlaceCount];
    TState m_state = StateNothingWritten;
    TToken m_lastToken = TokenLineEnd;
    TStringForm m_stringForm = StringFormFlag;
    // 64-bit: raw stream data counts too.
    std::int64_t m_lineCount = 0;
    std::int32_t m_lineLength;
    bool m_lineEndHasTwoBytes;
    Tsl::CString m_lineEnd;
    std::int32_t m_depth = 0;
    bool m_arraySpacing = false;
    bool m_overwriteMode = false;
    std::int32_t m_precisionMode;
    Tsl::CArray<std::int64_t> m_signaturePositions;
    // The records of the dictionaries being written, innermost last.
    Tsl::CArray<CPdfDictionaryRecordToSort> m_records;
    // The order in which the records are written, by index, at the same
    // places as the records.
    std::vector<std::uint32_t> m_order;
    // The tokens whose value is being written.
    const CPdfQuickValueTokens* m_tokens = nullptr;
    // The targets written last, by their ids: most references of a file
    // name a few objects again and again (a parent, a page).
    static constexpr std::size_t TargetMemoCount = 16;
    std::array<CTargetMemo, TargetMemoCount> m_targetMemos;
    // The bytes of a value, gathered for one write to the output (a longer
    // value goes out in pieces of this size or more).
    static constexpr std::size_t GatheredBytes = 4096;
    std::unique_ptr<BYTE[]> m_gathered;
    std::size_t m_gatheredSize = 0;
    bool m_gathering = false;
};

template <class TStreamData>
std::int64_t CCommonFile::WriteDictionaryAndStream(CPdfDictionary* dictionary, TStreamData& data)
{
    BeginStream(dictionary);
    BYTE buffer[StreamChunkSize];
    for (std::int64_t offset = 0;;) {
        const std::int32_t read = data.Read(offset, buffer, StreamChunkSize);
        if (read == 0)
            break;
        WriteStreamChunk(buffer, read);
        offset += read;
    }
    return EndStream();
}

// The serializer of PDF files.
class QUILLON_API CPdfFile final : public CCommonFile {
public:
    using CCommonFile::CCommonFile;
    Tsl::CString GetHeaderFormat() const override;

private:
    ~CPdfFile() override;
};

// The serializer of FDF files.
class QUILLON_API CFdfFile final : public CCommonFile {
public:
    using CCommonFile::CCommonFile;
    Tsl::CString GetHeaderFormat() const override;

private:
    ~CFdfFile() override;
};

} // namespace Quillon
