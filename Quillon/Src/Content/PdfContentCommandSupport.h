// The operands of the operator being read by a content parser.
//
// Operands are copied out of the lexer as they come (a lexeme lives only as
// long as the lexer's arena keeps it, and a run of operands may be longer), so
// the stack owns its operands: one record each, their bytes in one buffer,
// both kept for the next operator. A handler takes what it needs from the top
// (or, for property lists and text arrays, from the bottom); what it leaves,
// and the whole list when it fails, the parser keeps as raw text.
#pragma once

#include "Quillon/TypifiedValues.h"
#include "Syntax/PdfLexeme.h"
#include "Values/PdfEntities.h"
#include "Tsl/Array.h"
#include "Tsl/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quillon {

class CDocument;

class CPdfContentCommandSupport {
public:
    // Past this many operands without an operator, the parser keeps the run as
    // raw text and starts a new one: the stack never grows without bound.
    static constexpr std::size_t MaxOperands = 65536;

    explicit CPdfContentCommandSupport(CDocument* document);
    CPdfContentCommandSupport(const CPdfContentCommandSupport&) = delete;
    CPdfContentCommandSupport& operator=(const CPdfContentCommandSupport&) = delete;

    // True when the run has grown to MaxOperands: the caller keeps it as raw
    // text and clears it.
    bool PushOperand(const CPdfLexeme& lexeme);
    void ClearOperands();
    // Whether operands remain between the bottom and the top.
    bool IsEmpty() const noexcept { return m_bottom == m_top; }
    std::size_t GetCount() const noexcept { return m_top - m_bottom; }
    // Every operand pushed since the last clear, taken or not.
    std::size_t GetPushedCount() const noexcept { return m_operands.size(); }
    // Whether a name among the operands pushed since the last clear holds a
    // zero byte.
    bool HoldsNameWithZeroByte() const noexcept;

    // Each pop takes the top operand; false when there is none or it is of
    // another kind (the operand stays taken).
    bool PopNumber(double& value);
    // An integer operand within 32 bits; a larger one fails rather than wrap.
    bool PopInteger(std::int32_t& value);
    bool PopName(Tsl::CString& name);
    bool PopString(Tsl::CArray<std::uint8_t>& bytes);
    // None at all gives empty data; an operand of another kind fails.
    bool PopByteStream(Tsl::CArray<std::uint8_t>& bytes);
    // f, e, d, c, b, a from the top, stored as a b c d e f.
    bool PopMatrix(CPdfMatrix& matrix);
    // The trailing numbers in stream order; the operand below them is taken
    // and dropped. Nothing at all is no failure.
    void PopNumbers(Tsl::CArray<double>& values);
    // [ numbers ]; nothing at all is no failure.
    bool PopDashArray(Tsl::CArray<double>& values);
    // A number rounded half away from zero; outside 0..7 it is 0.
    bool PopRenderMode(std::int32_t& mode);
    // An optional pattern name on top, then numbers.
    bool PopColorWithPattern(Tsl::CString& pattern, Tsl::CArray<double>& values);
    // The next value from the bottom, read by the object parser over the
    // document; null when the operands begin no value. Errors of the object
    // parser (nesting deeper than the limit) pass on.
    void ReadValue(Tsl::CPtr<CPdfValue>& value);
    // The tag and the property list of BDC or DP from the bottom, both made
    // at once as public values where the operands are a name and a plain
    // value (see ReadPlainValueOf) that is a name or a dictionary: what
    // ReadValue twice and the conversion to public values give. False, with
    // nothing taken, for any other operands.
    bool ReadPlainTagAndProperties(Tsl::CString& tag, Tsl::CPtr<IPdfValue>& properties);
    // The value of the operands wrapped as << ... >>: an inline image's
    // dictionary. Every operand is taken.
    void ReadDictionaryOfAll(Tsl::CPtr<CPdfValue>& value);

    // Content-stream text of the operands pushed since the last clear, from
    // `first` up to `last`, separated by single spaces.
    void AppendText(std::string& text, std::size_t first, std::size_t last) const;
    // The bounds of the operands not taken: [bottom, top).
    std::size_t GetBottom() const noexcept { return m_bottom; }
    std::size_t GetTop() const noexcept { return m_top; }

private:
    struct COperand {
        TPdfLexemeKind kind;
        std::int32_t generation; // of a reference
        std::int64_t integer;    // an integer, or a reference's object number
        double real;
        std::uint32_t offset; // the bytes of names, strings, data and words
        std::uint32_t length;
    };
    class CSupplier;
    // A dictionary of more entries is left to the object parser.
    static constexpr std::size_t MaxPlainEntries = 16;

    const COperand* PopKind(TPdfLexemeKind kind);
    const COperand* Top() const noexcept { return m_top > m_bottom ? &m_operands[m_top - 1] : nullptr; }
    static bool IsNumber(const COperand& operand) noexcept;
    static double NumberOf(const COperand& operand) noexcept;
    const std::uint8_t* BytesOf(const COperand& operand) const noexcept;
    bool IsNameWithZeroByte(const COperand& operand) const noexcept;
    void ReadValueOf(Tsl::CPtr<CPdfValue>& value, std::size_t first, std::size_t last, bool wrapAsDictionary,
                     std::size_t& consumed);
    // A value the object parser would make of one operand (a name, number or
    // boolean), or of a dictionary of such values under names, made without
    // it; false (nothing taken) where the operands need the parser.
    bool ReadPlainValueOf(Tsl::CPtr<CPdfValue>& value, std::size_t first, std::size_t last, std::size_t& consumed);
    // The index past the plain value that starts at `first`, 0 for none.
    std::size_t PlainValueEnd(std::size_t first, std::size_t last) const noexcept;
    bool IsPlainOperand(const COperand& operand) const noexcept;
    void MakePlainValue(Tsl::CPtr<CPdfValue>& value, const COperand& operand);
    Tsl::CPtr<IPdfValue> MakePlainPublicValue(const COperand& operand) const;

    CDocument* m_document;
    std::vector<COperand> m_operands;
    std::string m_bytes;
    std::size_t m_bottom = 0;
    std::size_t m_top = 0;
};

} // namespace Quillon
