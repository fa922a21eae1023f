// Lexemes: the tokens of PDF syntax as the lexer hands them out.
//
// Lexemes are plain polymorphic objects that live in the lexer's arenas: they
// are never deleted one by one, no destructor runs on them, and every byte
// they refer to lives in the same arena. A lexeme stays valid until the lexer
// empties its arena (see CPdfSyntaxParser) and never longer than its lexer.
#pragma once

#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstddef>
#include <cstdint>

namespace Quillon {

// Kinds of lexemes; users read the kind field directly and switch on it.
enum TPdfLexemeKind : std::int32_t {
    LK_Undefined = 0, // a regular token that is neither a number nor a keyword
    LK_Name = 1,
    LK_Command = 2,
    LK_Bool = 3,
    LK_IntegerNumber = 4,
    LK_FloatNumber = 5,
    LK_ArrayBegin = 6,
    LK_ArrayEnd = 7,
    LK_DictionaryBegin = 8,
    LK_DictionaryEnd = 9,
    LK_ProcedureBegin = 10,
    LK_ProcedureEnd = 11,
    LK_String = 12,
    LK_ByteStream = 13, // the raw data of an inline image
    LK_Ref = 14,        // n g R, and the word null (-1, -1)
};

// The keywords of content streams, CMap programs and the file structure; each
// identifier is the row of its keyword in the lexer's table.
enum TPdfKeyword : std::int32_t {
    KW_None = -1,
    KW_BT = 0,
    KW_ET,
    KW_Tc,
    KW_Tw,
    KW_Tz,
    KW_TL,
    KW_Tf,
    KW_Tr,
    KW_Ts,
    KW_Td,
    KW_TD = 10,
    KW_Tm,
    KW_TStar, // T*
    KW_Tj,
    KW_Quote,       // '
    KW_DoubleQuote, // "
    KW_TJ,
    KW_CS,
    KW_cs,
    KW_SC,
    KW_SCN = 20,
    KW_sc,
    KW_scn,
    KW_G,
    KW_g,
    KW_RG,
    KW_rg,
    KW_K,
    KW_k,
    KW_R,
    KW_true = 30,
    KW_false,
    KW_dict,
    KW_begin,
    KW_begincmap,
    KW_def,
    KW_begincodespacerange,
    KW_endcodespacerange,
    KW_beginbfchar,
    KW_endbfchar,
    KW_beginbfrange = 40,
    KW_endbfrange,
    KW_endcmap,
    KW_CMapName,
    KW_currentdict,
    KW_defineresource,
    KW_pop,
    KW_end,
    KW_q,
    KW_cm,
    KW_BI = 50,
    KW_ID,
    KW_EI,
    KW_gs,
    KW_J,
    KW_w,
    KW_M,
    KW_d,
    KW_i,
    KW_l,
    KW_S = 60,
    KW_c,
    KW_h,
    KW_f,
    KW_F,
    KW_re,
    KW_n,
    KW_findresource,
    KW_Do,
    KW_WStar, // W*
    KW_ri = 70,
    KW_BDC,
    KW_EMC,
    KW_b,
    KW_bStar, // b*
    KW_v,
    KW_fStar, // f*
    KW_y,
    KW_BStar, // B*
    KW_W,
    KW_m = 80,
    KW_Q,
    KW_B,
    KW_j,
    KW_MP,
    KW_DP,
    KW_BMC,
    KW_s,
    KW_BX,
    KW_sh,
    KW_EX = 90,
    KW_obj,
    KW_stream,
    KW_endstream,
    KW_endobj,
    KW_null,
    KW_startxref,
    KW_startref,
    KW_xref,
    KW_trailer,
    KW_Count = 100
};

// The CMap resource names that name lexemes recognise.
enum TCMapResourceName : std::int32_t {
    CRN_None = -1,
    CRN_CIDInit = 0,
    CRN_ProcSet = 1,
    CRN_CIDSystemInfo = 2,
    CRN_WMode = 3,
};

struct TStringToEnumTableEntry;
// The keyword table (100 rows, the row number being the identifier) and the
// CMap resource-name table, both ended by {nullptr, 0}.
extern const TStringToEnumTableEntry PdfKeywordTable[];
extern const TStringToEnumTableEntry CMapResourceNameTable[];

class CPdfRefLexeme;

// A lexeme of kinds 6 to 11 is a bare CPdfLexeme. Each accessor is valid only
// on the kind it names; on any other the call is an internal error.
class CPdfLexeme {
public:
    explicit CPdfLexeme(TPdfLexemeKind kind) noexcept : m_kind(kind) {}
    CPdfLexeme(const CPdfLexeme&) = delete;
    CPdfLexeme& operator=(const CPdfLexeme&) = delete;
    virtual ~CPdfLexeme();

    virtual std::int32_t GetInt() const;
    virtual std::int64_t GetInt64() const;
    virtual double GetFloat() const;
    virtual void GetBytes(Tsl::CArray<std::uint8_t>& bytes) const;
    virtual TPdfKeyword GetCommand() const;
    virtual TCMapResourceName GetNameId() const;
    virtual Tsl::CString GetName() const;
    virtual const CPdfRefLexeme* GetRef() const;
    virtual bool GetBool() const;

    TPdfLexemeKind GetKind() const noexcept { return m_kind; }
    bool Is(TPdfLexemeKind kind) const noexcept { return m_kind == kind; }

    // A number (or the object number of a reference) with a sign among its
    // digits, as "3-00": its value counts each sign as the digit its code
    // gives, and the token is damage a reader of values reports.
    bool HasSignInDigits() const noexcept { return m_signInDigits; }
    void MarkSignInDigits() noexcept { m_signInDigits = true; }

    TPdfLexemeKind m_kind;

private:
    bool m_signInDigits = false;
};

// A regular token that is neither a number nor a keyword ("d0", "usecmap").
class CPdfUndefinedLexeme : public CPdfLexeme {
public:
    static constexpr std::size_t TextSize = 256;
    CPdfUndefinedLexeme(const char* text, std::size_t length, bool malformed = false) noexcept;
    // The token's characters, zero-terminated.
    const char* GetText() const noexcept { return m_text; }
    // Whether it stands for a token the syntax does not allow (a number out
    // of range, a bad hexadecimal digit, a stray ")", a token too long),
    // which has no text: it takes the token's place, so that what follows
    // keeps its own.
    bool IsMalformed() const noexcept { return m_malformed; }

private:
    char m_text[TextSize];
    bool m_malformed;
};

// A name without its slash, # escapes decoded. The bytes live in the lexer's
// arena and end with a zero byte that the size counts.
class CPdfNameLexeme : public CPdfLexeme {
public:
    CPdfNameLexeme(const char* bytes, std::size_t sizeWithZero) noexcept
        : CPdfLexeme(LK_Name), m_bytes(bytes), m_size(sizeWithZero)
    {
    }
    TCMapResourceName GetNameId() const override;
    // The text up to the first zero byte.
    Tsl::CString GetName() const override;
    // The decoded bytes and their count (the terminating zero excluded).
    const char* GetData() const noexcept { return m_bytes; }
    std::size_t GetLength() const noexcept { return m_size - 1; }

private:
    const char* m_bytes;
    std::size_t m_size;
    mutable std::int32_t m_nameId = NameIdUnknown;
    static constexpr std::int32_t NameIdUnknown = -2;
};

class CPdfCommandLexeme : public CPdfLexeme {
public:
    explicit CPdfCommandLexeme(TPdfKeyword command) noexcept : CPdfLexeme(LK_Command), m_command(command) {}
    TPdfKeyword GetCommand() const override { return m_command; }

private:
    TPdfKeyword m_command;
};

class CPdfBoolLexeme : public CPdfLexeme {
public:
    explicit CPdfBoolLexeme(bool value) noexcept : CPdfLexeme(LK_Bool), m_value(value ? 1 : 0) {}
    bool GetBool() const override { return m_value != 0; }

private:
    std::uint8_t m_value;
};

class CPdfIntegerNumberLexeme : public CPdfLexeme {
public:
    explicit CPdfIntegerNumberLexeme(std::int64_t value) noexcept : CPdfLexeme(LK_IntegerNumber), m_value(value) {}
    // The low 32 bits of the value.
    std::int32_t GetInt() const override;
    std::int64_t GetInt64() const override { return m_value; }

private:
    std::int64_t m_value;
};

class CPdfFloatNumberLexeme : public CPdfLexeme {
public:
    explicit CPdfFloatNumberLexeme(double value) noexcept : CPdfLexeme(LK_FloatNumber), m_value(value) {}
    double GetFloat() const override { return m_value; }

private:
    double m_value;
};

// A lexeme whose bytes live in the lexer's arena.
class CPdfBytesLexeme : public CPdfLexeme {
public:
    const std::uint8_t* GetData() const noexcept { return m_bytes; }
    std::size_t GetSize() const noexcept { return m_size; }

protected:
    CPdfBytesLexeme(TPdfLexemeKind kind, const std::uint8_t* bytes, std::size_t size) noexcept
        : CPdfLexeme(kind), m_bytes(bytes), m_size(size)
    {
    }

    const std::uint8_t* m_bytes;
    std::size_t m_size;
};

// A literal or hexadecimal string, escapes and digit pairs decoded.
class CPdfStringLexeme : public CPdfBytesLexeme {
public:
    CPdfStringLexeme(const std::uint8_t* bytes, std::size_t size) noexcept : CPdfBytesLexeme(LK_String, bytes, size) {}
    // Appends the bytes to an array that must be empty.
    void GetBytes(Tsl::CArray<std::uint8_t>& bytes) const override;
};

// The raw data of an inline image.
class CPdfByteStreamLexeme : public CPdfBytesLexeme {
public:
    CPdfByteStreamLexeme(const std::uint8_t* bytes, std::size_t size) noexcept
        : CPdfBytesLexeme(LK_ByteStream, bytes, size)
    {
    }
    // Replaces the array's content with the data.
    void GetBytes(Tsl::CArray<std::uint8_t>& bytes) const override;
};

class CPdfRefLexeme : public CPdfLexeme {
public:
    CPdfRefLexeme(std::int32_t objectNumber, std::int32_t generation) noexcept
        : CPdfLexeme(LK_Ref), m_objectNumber(objectNumber), m_generation(generation)
    {
    }
    const CPdfRefLexeme* GetRef() const override { return this; }
    std::int32_t GetObjectNumber() const noexcept { return m_objectNumber; }
    std::int32_t GetGeneration() const noexcept { return m_generation; }
    // The word null comes out as the reference (-1, -1).
    bool IsNull() const noexcept { return m_objectNumber == -1 && m_generation == -1; }

private:
    std::int32_t m_objectNumber;
    std::int32_t m_generation;
};

// A source of lexemes: the lexer, or a replay of lexemes collected before.
class IPdfLexemesSupplier : public virtual Tsl::IObject {
public:
    // The next lexeme, or null at the end of the data (and on every call after).
    virtual CPdfLexeme* GetNextLexeme() = 0;
};

} // namespace Quillon
