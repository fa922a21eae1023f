// Lexemes and the keyword tables of the lexer.
#include "Syntax/PdfLexeme.h"

#include "StringToEnumFastConverter.h"

#include <cstring>

namespace Quillon {

// Gives the lexemes their behaviour: two text-to-identifier tables, base accessors that raise an
// internal error, and the overrides that decode a lexeme's payload. A caller checks the kind
// first, then calls the accessor that kind overrides; a wrong pairing lands in the base version.
// The payload bytes of names, strings and inline data stay in the lexer's arena, so these
// overrides copy them out, while an undefined token carries its text inside itself.
const TStringToEnumTableEntry PdfKeywordTable[] = {
    {"BT", KW_BT},
    {"ET", KW_ET},
    {"Tc", KW_Tc},
    {"Tw", KW_Tw},
    {"Tz", KW_Tz},
    {"TL", KW_TL},
    {"Tf", KW_Tf},
    {"Tr", KW_Tr},
    {"Ts", KW_Ts},
    {"Td", KW_Td},
    {"TD", KW_TD},
    {"Tm", KW_Tm},
    {"T*", KW_TStar},
    {"Tj", KW_Tj},
    {"'", KW_Quote},
    {"\"", KW_DoubleQuote},
    {"TJ", KW_TJ},
    {"CS", KW_CS},
    {"cs", KW_cs},
    {"SC", KW_SC},
    {"SCN", KW_SCN},
    {"sc", KW_sc},
    {"scn", KW_scn},
    {"G", KW_G},
    {"g", KW_g},
    {"RG", KW_RG},
    {"rg", KW_rg},
    {"K", KW_K},
    {"k", KW_k},
    {"R", KW_R},
    {"true", KW_true},
    {"false", KW_false},
    {"dict", KW_dict},
    {"begin", KW_begin},
    {"begincmap", KW_begincmap},
    {"def", KW_def},
    {"begincodespacerange", KW_begincodespacerange},
    {"endcodespacerange", KW_endcodespacerange},
    {"beginbfchar", KW_beginbfchar},
    {"endbfchar", KW_endbfchar},
    {"beginbfrange", KW_beginbfrange},
    {"endbfrange", KW_endbfrange},
    {"endcmap", KW_endcmap},
    {"CMapName", KW_CMapName},
    {"currentdict", KW_currentdict},
    {"defineresource", KW_defineresource},
    {"pop", KW_pop},
    {"end", KW_end},
    {"q", KW_q},
    {"cm", KW_cm},
    {"BI", KW_BI},
    {"ID", KW_ID},
    {"EI", KW_EI},
    {"gs", KW_gs},
    {"J", KW_J},
    {"w", KW_w},
    {"M", KW_M},
    {"d", KW_d},
    {"i", KW_i},
    {"l", KW_l},
    {"S", KW_S},
    {"c", KW_c},
    {"h", KW_h},
    {"f", KW_f},
    {"F", KW_F},
    {"re", KW_re},
    {"n", KW_n},
    {"findresource", KW_findresource},
    {"Do", KW_Do},
    {"W*", KW_WStar},
    {"ri", KW_ri},
    {"BDC", KW_BDC},
    {"EMC", KW_EMC},
    {"b", KW_b},
    {"b*", KW_bStar},
    {"v", KW_v},
    {"f*", KW_fStar},
    {"y", KW_y},
    {"B*", KW_BStar},
    {"W", KW_W},
    {"m", KW_m},
    {"Q", KW_Q},
    {"B", KW_B},
    {"j", KW_j},
    {"MP", KW_MP},
    {"DP", KW_DP},
    {"BMC", KW_BMC},
    {"s", KW_s},
    {"BX", KW_BX},
    {"sh", KW_sh},
    {"EX", KW_EX},
    {"obj", KW_obj},
    {"stream", KW_stream},
    {"endstream", KW_endstream},
    {"endobj", KW_endobj},
    {"null", KW_null},
    {"startxref", KW_startxref},
    {"startref", KW_startref},
    {"xref", KW_xref},
    {"trailer", KW_trailer},
    {nullptr, 0},
};
// Checks the count alone: 100 keywords and the terminator make 101 rows. Two swapped rows would
// still compile, so a new keyword needs the same position in the table and in TPdfKeyword.
static_assert(sizeof(PdfKeywordTable) / sizeof(PdfKeywordTable[0]) == KW_Count + 1);

const TStringToEnumTableEntry CMapResourceNameTable[] = {
    {"CIDInit", CRN_CIDInit},
    {"ProcSet", CRN_ProcSet},
    {"CIDSystemInfo", CRN_CIDSystemInfo},
    {"WMode", CRN_WMode},
    {nullptr, 0},
};

// No destructor runs on a lexeme in an arena; this one exists for the vtable.
CPdfLexeme::~CPdfLexeme() = default;

// An integer lexeme overrides this and GetInt64 but not GetFloat, and a real overrides GetFloat
// alone, so a caller that accepts either number must branch on the kind.
std::int32_t CPdfLexeme::GetInt() const
{
    TSL_INTERNAL_ERROR();
}

std::int64_t CPdfLexeme::GetInt64() const
{
    TSL_INTERNAL_ERROR();
}

double CPdfLexeme::GetFloat() const
{
    TSL_INTERNAL_ERROR();
}

void CPdfLexeme::GetBytes(Tsl::CArray<std::uint8_t>&) const
{
    TSL_INTERNAL_ERROR();
}

TPdfKeyword CPdfLexeme::GetCommand() const
{
    TSL_INTERNAL_ERROR();
}

TCMapResourceName CPdfLexeme::GetNameId() const
{
    TSL_INTERNAL_ERROR();
}

Tsl::CString CPdfLexeme::GetName() const
{
    TSL_INTERNAL_ERROR();
}

const CPdfRefLexeme* CPdfLexeme::GetRef() const
{
    TSL_INTERNAL_ERROR();
}

bool CPdfLexeme::GetBool() const
{
    TSL_INTERNAL_ERROR();
}

CPdfUndefinedLexeme::CPdfUndefinedLexeme(const char* text, std::size_t length, bool malformed) noexcept
    : CPdfLexeme(LK_Undefined), m_malformed(malformed)
{
    // Leaves room for the terminator: a token of 300 characters keeps its first 255, with the zero
    // at index 255.
    if (length >= TextSize)
        length = TextSize - 1;
    std::memcpy(m_text, text, length);
    m_text[length] = '\0';
}

TCMapResourceName CPdfNameLexeme::GetNameId() const
{
    // The lookup runs once and its result is kept in the lexeme. The unknown mark is -2, distinct
    // from CRN_None (-1), so a stored CRN_None is not looked up again.
    if (m_nameId == NameIdUnknown)
        m_nameId =
            CStringToEnumFastConverter<TCMapResourceName>::GetInstance(CMapResourceNameTable).StringToEnum(m_bytes);
    return static_cast<TCMapResourceName>(m_nameId);
}

Tsl::CString CPdfNameLexeme::GetName() const
{
    // For the decoded bytes A, 0, B this gives "A", although GetLength is 3; comparing the two
    // lengths reveals a zero byte inside the name.
    return Tsl::CString(m_bytes);
}

std::int32_t CPdfIntegerNumberLexeme::GetInt() const
{
    // Wraps without a range check: 4294967297 gives 1. Callers that must notice large values use
    // GetInt64.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_value));
}

void CPdfStringLexeme::GetBytes(Tsl::CArray<std::uint8_t>& bytes) const
{
    if (!bytes.IsEmpty())
        TSL_INTERNAL_ERROR();
    bytes.SetSize(m_size);
    // An empty string skips the copy, since memcpy requires valid pointers even for zero bytes.
    if (m_size != 0)
        std::memcpy(bytes.GetData(), m_bytes, m_size);
}

void CPdfByteStreamLexeme::GetBytes(Tsl::CArray<std::uint8_t>& bytes) const
{
    // Unlike the string version, accepts a filled array: resizing and overwriting from the start
    // leaves no old bytes.
    bytes.SetSize(m_size);
    if (m_size != 0)
        std::memcpy(bytes.GetData(), m_bytes, m_size);
}

} // namespace Quillon
