/*
 * Keeps operands as small records in m_operands, with the bytes of names and strings in one shared
 * buffer, and gives them back as typed values. PushOperand fills the store; m_bottom and m_top
 * then bound what is still to be taken. The Pop methods take from the top, the Read methods from
 * the bottom, and neither removes a record. ClearOperands therefore has to come before the
 * operands of the next operator are pushed. Values of simple shape are built straight from the
 * records; other ones are turned back into lexemes by CSupplier for the general object parser.
 */
#include "Content/PdfContentCommandSupport.h"

#include "Objects/DocumentImpl.h"
#include "Syntax/GeneralObjectsParser.h"
#include "Syntax/PdfLexemeStack.h"
#include "Syntax/PdfRecentValues.h"
#include "Values/PdfValueCreator.h"
#include "Values/PdfValueImpl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

namespace Quillon {

// Hands out operands as lexemes again, made on demand, for the object parser.
class CPdfContentCommandSupport::CSupplier final : public IPdfLexemesSupplier {
public:
    // The operands from first up to, not including, last are handed out; with wrap they stand
    // between a dictionary begin and end that are not operands themselves.
    CSupplier(const CPdfContentCommandSupport& owner, std::size_t first, std::size_t last, bool wrap)
        : m_owner(owner), m_next(first), m_last(last), m_wrap(wrap)
    {
    }

    // The order is the opening bracket if wrapped, the operands, the closing bracket if wrapped,
    // then null on every further call.
    CPdfLexeme* GetNextLexeme() override
    {
        if (m_wrap && !m_openHandedOut) {
            m_openHandedOut = true;
            return &m_dictionaryBegin;
        }
        if (m_next < m_last) {
            // Counts operands only, not the two added brackets, so that ReadValueOf can turn the
            // count into a distance in m_operands.
            ++m_handedOut;
            return Make(m_owner.m_operands[m_next++]);
        }
        if (m_wrap && !m_closeHandedOut) {
            m_closeHandedOut = true;
            return &m_dictionaryEnd;
        }
        return nullptr;
    }

    std::size_t GetHandedOut() const noexcept { return m_handedOut; }

private:
    // Private, so that no supplier can be put on the stack: it is held through a CPtr.
    ~CSupplier() override = default;

    // The reverse of PushOperand: each kind gets back the lexeme class whose data were kept there.
    CPdfLexeme* Make(const COperand& operand)
    {
        std::unique_ptr<CPdfLexeme> lexeme;
        const std::uint8_t* bytes = m_owner.BytesOf(operand);
        switch (operand.kind) {
        case LK_Name:
            // The bytes are followed by the zero byte the name lexeme counts.
            lexeme = std::make_unique<CPdfNameLexeme>(reinterpret_cast<const char*>(bytes), operand.length + 1);
            break;
        case LK_IntegerNumber:
            lexeme = std::make_unique<CPdfIntegerNumberLexeme>(operand.integer);
            break;
        case LK_FloatNumber:
            lexeme = std::make_unique<CPdfFloatNumberLexeme>(operand.real);
            break;
        case LK_Bool:
            lexeme = std::make_unique<CPdfBoolLexeme>(operand.integer != 0);
            break;
        case LK_String:
            lexeme = std::make_unique<CPdfStringLexeme>(bytes, operand.length);
            break;
        case LK_ByteStream:
            lexeme = std::make_unique<CPdfByteStreamLexeme>(bytes, operand.length);
            break;
        case LK_Ref:
            lexeme = std::make_unique<CPdfRefLexeme>(static_cast<std::int32_t>(operand.integer), operand.generation);
            break;
        case LK_Undefined:
            lexeme = std::make_unique<CPdfUndefinedLexeme>(reinterpret_cast<const char*>(bytes), operand.length);
            break;
        // Brackets and other kinds without data need nothing but their kind.
        default:
            lexeme = std::make_unique<CPdfLexeme>(operand.kind);
            break;
        }
        // Lexemes already handed out have to outlive the next call, since the buffered supplier
        // may hold one as look-ahead. Each is allocated on its own, so growth of the vector leaves
        // their addresses alone.
        m_made.push_back(std::move(lexeme));
        return m_made.back().get();
    }

    const CPdfContentCommandSupport& m_owner;
    std::size_t m_next;
    std::size_t m_last;
    bool m_wrap;
    bool m_openHandedOut = false;
    bool m_closeHandedOut = false;
    std::size_t m_handedOut = 0;
    std::vector<std::unique_ptr<CPdfLexeme>> m_made;
    CPdfLexeme m_dictionaryBegin{LK_DictionaryBegin};
    CPdfLexeme m_dictionaryEnd{LK_DictionaryEnd};
};

// The document is needed by the object parser and for its value creator, so null is refused here
// and not tested again later.
CPdfContentCommandSupport::CPdfContentCommandSupport(CDocument* document) : m_document(document)
{
    TSL_CHECK_INTERNAL(document != nullptr);
}

// Copies what the operand needs out of the lexeme, so the lexeme need not live on. The operand is
// stored in any case; true tells the caller that the store has now reached MaxOperands.
bool CPdfContentCommandSupport::PushOperand(const CPdfLexeme& lexeme)
{
    COperand operand{lexeme.GetKind(), 0, 0, 0.0, 0, 0};
    const auto keepBytes = [&](const void* bytes, std::size_t length, bool zero) {
        // An offset and not a pointer, because m_bytes may move when it grows.
        operand.offset = static_cast<std::uint32_t>(m_bytes.size());
        operand.length = static_cast<std::uint32_t>(length);
        m_bytes.append(static_cast<const char*>(bytes), length);
        // The zero byte is not counted in length. The name F1 as first operand gets offset 0 and
        // length 2 but takes three bytes, so the next bytes start at offset 3.
        if (zero)
            m_bytes.push_back('\0');
    };
    switch (lexeme.GetKind()) {
    case LK_Name: {
        const auto& name = static_cast<const CPdfNameLexeme&>(lexeme);
        keepBytes(name.GetData(), name.GetLength(), true);
        break;
    }
    case LK_String:
    case LK_ByteStream: {
        const auto& data = static_cast<const CPdfBytesLexeme&>(lexeme);
        keepBytes(data.GetData(), data.GetSize(), false);
        break;
    }
    case LK_Undefined: {
        // The length is found by the closing zero byte, so the text is kept up to its first zero.
        const char* text = static_cast<const CPdfUndefinedLexeme&>(lexeme).GetText();
        keepBytes(text, std::char_traits<char>::length(text), false);
        break;
    }
    case LK_IntegerNumber:
        operand.integer = lexeme.GetInt64();
        break;
    case LK_FloatNumber:
        operand.real = lexeme.GetFloat();
        break;
    case LK_Bool:
        operand.integer = lexeme.GetBool() ? 1 : 0;
        break;
    case LK_Ref: {
        const CPdfRefLexeme* ref = lexeme.GetRef();
        // The object number goes into the integer field. The pair -1 and -1 stands for null, as
        // AppendText writes it.
        operand.integer = ref->GetObjectNumber();
        operand.generation = ref->GetGeneration();
        break;
    }
    default:
        break;
    }
    m_operands.push_back(operand);
    // The top goes to the end of the store, not one up from where it was. A push after a pop would
    // bring the popped operands back into reach, hence the clearing first.
    m_top = m_operands.size();
    return m_operands.size() >= MaxOperands;
}

// Records and bytes go together, since the offsets in the records mean nothing without m_bytes.
void CPdfContentCommandSupport::ClearOperands()
{
    m_operands.clear();
    m_bytes.clear();
    m_bottom = m_top = 0;
}

// Looks at the counted length only; the zero byte that PushOperand adds after each name lies
// beyond it and does not count.
bool CPdfContentCommandSupport::IsNameWithZeroByte(const COperand& operand) const noexcept
{
    const std::uint8_t* bytes = BytesOf(operand);
    return operand.kind == LK_Name &&
           std::find(bytes, bytes + operand.length, std::uint8_t{0}) != bytes + operand.length;
}

// Goes over the whole store, so names already popped or read are found too, until ClearOperands.
bool CPdfContentCommandSupport::HoldsNameWithZeroByte() const noexcept
{
    return std::any_of(m_operands.begin(), m_operands.end(),
                       [this](const COperand& operand) { return IsNameWithZeroByte(operand); });
}

// The operand is used up even when it is of another kind and null is returned. The pointer leads
// into m_operands and holds until the next push or clear.
const CPdfContentCommandSupport::COperand* CPdfContentCommandSupport::PopKind(TPdfLexemeKind kind)
{
    if (IsEmpty())
        return nullptr;
    const COperand* operand = &m_operands[--m_top];
    return operand->kind == kind ? operand : nullptr;
}

bool CPdfContentCommandSupport::IsNumber(const COperand& operand) noexcept
{
    return operand.kind == LK_IntegerNumber || operand.kind == LK_FloatNumber;
}

// Meant for operands that pass IsNumber; other kinds would give the unused real field, 0.0. Above
// 2^53 integers are rounded: 9007199254740993 becomes 9007199254740992.
double CPdfContentCommandSupport::NumberOf(const COperand& operand) noexcept
{
    // Integers keep their 64 bits (as far as a double holds them).
    return operand.kind == LK_IntegerNumber ? static_cast<double>(operand.integer) : operand.real;
}

// The pointer holds only until m_bytes changes. For kinds that keep no bytes the offset is 0, so
// it must not be read there.
const std::uint8_t* CPdfContentCommandSupport::BytesOf(const COperand& operand) const noexcept
{
    return reinterpret_cast<const std::uint8_t*>(m_bytes.data()) + operand.offset;
}

// Takes integers and reals alike. An operand of another kind is used up all the same, and value
// stays as it was.
bool CPdfContentCommandSupport::PopNumber(double& value)
{
    if (IsEmpty())
        return false;
    const COperand& operand = m_operands[--m_top];
    if (!IsNumber(operand))
        return false;
    value = NumberOf(operand);
    return true;
}

// Takes integers only: 3.0 fails, and so does 2147483648, one above the 32-bit range. The operand
// is gone in both cases and value is untouched.
bool CPdfContentCommandSupport::PopInteger(std::int32_t& value)
{
    const COperand* operand = PopKind(LK_IntegerNumber);
    if (!operand || operand->integer < std::numeric_limits<std::int32_t>::min() ||
        operand->integer > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(operand->integer);
    return true;
}

bool CPdfContentCommandSupport::PopName(Tsl::CString& name)
{
    const COperand* operand = PopKind(LK_Name);
    if (!operand)
        return false;
    name = Tsl::CString(std::string(reinterpret_cast<const char*>(BytesOf(*operand)), operand->length));
    return true;
}

// Unlike PopByteStream, this fails when no operand is left, and on failure bytes keeps its old
// content.
bool CPdfContentCommandSupport::PopString(Tsl::CArray<std::uint8_t>& bytes)
{
    const COperand* operand = PopKind(LK_String);
    if (!operand)
        return false;
    bytes.SetSize(operand->length);
    std::copy_n(BytesOf(*operand), operand->length, bytes.GetData());
    return true;
}

// No operand at all counts as an empty byte stream and succeeds; an operand of another kind fails.
// Either way bytes is emptied first.
bool CPdfContentCommandSupport::PopByteStream(Tsl::CArray<std::uint8_t>& bytes)
{
    bytes.RemoveAll();
    if (IsEmpty())
        return true;
    const COperand* operand = PopKind(LK_ByteStream);
    if (!operand)
        return false;
    bytes.SetSize(operand->length);
    std::copy_n(BytesOf(*operand), operand->length, bytes.GetData());
    return true;
}

bool CPdfContentCommandSupport::PopMatrix(CPdfMatrix& matrix)
{
    // Runs from the last element to the first because the last operand is on top: with 1 0 0 1 50
    // 20 the last element gets 20 and the one before it 50. When an operand is no number, the
    // elements after it are already overwritten, so a caller must not use the matrix after false.
    for (int i = CPdfMatrix::ElementCount - 1; i >= 0; --i) {
        if (!PopNumber(matrix.Elements[i]))
            return false;
    }
    return true;
}

// Takes the unbroken run of numbers at the top and adds them in written order, behind whatever
// values already holds. With /P 0.1 0.2 the run starts at index 1, values gets 0.1 and 0.2, and
// m_top ends at 0.
void CPdfContentCommandSupport::PopNumbers(Tsl::CArray<double>& values)
{
    std::size_t first = m_top;
    while (first > m_bottom && IsNumber(m_operands[first - 1]))
        --first;
    for (std::size_t i = first; i < m_top; ++i)
        values.Add(NumberOf(m_operands[i]));
    // The operand below the numbers goes too.
    m_top = first > m_bottom ? first - 1 : first;
}

// The array end has to be on top, so a dash phase written after the array must be popped before.
// No operand at all succeeds without values.
bool CPdfContentCommandSupport::PopDashArray(Tsl::CArray<double>& values)
{
    if (IsEmpty())
        return true;
    if (m_operands[--m_top].kind != LK_ArrayEnd)
        return false;
    // Walks down to the array begin first and copies only then, so a failure adds nothing to
    // values. For [3 2] end is 3 and the begin is found at 0, so indexes 1 and 2 are copied in
    // written order. A nested array fails, as its bracket is no number.
    const std::size_t end = m_top;
    while (m_top > m_bottom) {
        const COperand& operand = m_operands[--m_top];
        if (operand.kind == LK_ArrayBegin) {
            for (std::size_t i = m_top + 1; i < end; ++i)
                values.Add(NumberOf(m_operands[i]));
            return true;
        }
        if (!IsNumber(operand))
            return false;
    }
    return false;
}

// Fails only when the top operand is missing or no number; a number out of range succeeds with
// mode 0.
bool CPdfContentCommandSupport::PopRenderMode(std::int32_t& mode)
{
    double number;
    if (!PopNumber(number))
        return false;
    // Halves round away from zero: 2.5 gives 3 and -0.5 gives -1.
    const double rounded = number > 0 ? std::floor(number + 0.5) : std::ceil(number - 0.5);
    // The range is tested on the double, before the cast, since casting a huge value or a NaN is
    // undefined. So 7.4 gives 7, while 7.5 rounds to 8 and gives 0.
    mode = rounded >= 0 && rounded <= 7 ? static_cast<std::int32_t>(rounded) : 0;
    return true;
}

// The name is optional and stands on top, after the numbers: 0.1 0.2 /P1 gives pattern P1 and two
// values. Without a name pattern is left alone. True says only that there was an operand, not that
// values got any.
bool CPdfContentCommandSupport::PopColorWithPattern(Tsl::CString& pattern, Tsl::CArray<double>& values)
{
    if (IsEmpty())
        return false;
    if (Top()->kind == LK_Name)
        PopName(pattern);
    PopNumbers(values);
    return true;
}

// The general way, for nested arrays, strings, references and damaged input. It moves neither
// m_bottom nor m_top; consumed tells the caller how far the parser came.
void CPdfContentCommandSupport::ReadValueOf(Tsl::CPtr<CPdfValue>& value, std::size_t first, std::size_t last,
                                            bool wrapAsDictionary, std::size_t& consumed)
{
    Tsl::CPtr<CSupplier> supplier(new CSupplier(*this, first, last, wrapAsDictionary));
    CPdfLexemesBufferedSupplier buffered(supplier.Get());
    CGeneralObjectsParser parser(m_document, &buffered);
    parser.ReadObject(value);
    // The object parser looks one lexeme ahead at the most.
    consumed = supplier->GetHandedOut() - (buffered.HasLookAhead() ? 1 : 0);
}

// Strings, references and brackets are not plain, which sends them to the object parser.
bool CPdfContentCommandSupport::IsPlainOperand(const COperand& operand) const noexcept
{
    switch (operand.kind) {
    case LK_Name:
        // A name holding a zero byte is damage the parser reports.
        return !IsNameWithZeroByte(operand);
    case LK_IntegerNumber:
    case LK_FloatNumber:
    case LK_Bool:
        return true;
    default:
        return false;
    }
}

// Returns the index just after the value, or 0 when the value is not plain. No real end can be 0,
// as it is at least first + 1.
std::size_t CPdfContentCommandSupport::PlainValueEnd(std::size_t first, std::size_t last) const noexcept
{
    if (first >= last)
        return 0;
    if (m_operands[first].kind != LK_DictionaryBegin)
        return IsPlainOperand(m_operands[first]) ? first + 1 : 0;
    // << /Key value ... >>, each key a name and each value plain.
    std::size_t end = first + 1;
    // Steps over pairs without judging the values. With /Span << /MCID 3 >> and first 1, end goes
    // from 2 to 4, the closing bracket, and 5 is returned. A key without a value, as in << /A >>,
    // stops the loop at the key, and the test below then gives 0.
    while (end + 1 < last && m_operands[end].kind == LK_Name && m_operands[end + 1].kind != LK_DictionaryEnd)
        end += 2;
    if (end >= last || m_operands[end].kind != LK_DictionaryEnd || (end - first - 1) / 2 > MaxPlainEntries)
        return 0;
    // Needed because the loop above lets brackets pass as values: in << /A << /B 1 >> >> it stops
    // at the inner end, and the inner << is turned down here.
    for (std::size_t key = first + 1; key < end; key += 2) {
        if (IsNameWithZeroByte(m_operands[key]) || !IsPlainOperand(m_operands[key + 1]))
            return 0;
    }
    return end + 1;
}

// The operand must have passed IsPlainOperand; any other kind is an internal error.
void CPdfContentCommandSupport::MakePlainValue(Tsl::CPtr<CPdfValue>& value, const COperand& operand)
{
    switch (operand.kind) {
    case LK_Name: {
        Tsl::CPtr<CPdfName> name;
        m_document->GetValueCreator().TakeReadName(name, BytesOf(operand), operand.length);
        value = name;
        return;
    }
    case LK_IntegerNumber:
        value = CPdfInt::Create(operand.integer);
        return;
    case LK_FloatNumber:
        // One real of the same bits met lately is handed out again, as the
        // parser hands it out.
        CPdfRecentValues::OfThread().TakeReal(value, operand.real);
        return;
    case LK_Bool:
        value = CPdfBool::Create(operand.integer != 0);
        return;
    default:
        TSL_INTERNAL_ERROR();
    }
}

// The same choice as in MakePlainValue, but it makes objects of the public interface directly, so
// no internal value has to be made and copied first.
Tsl::CPtr<IPdfValue> CPdfContentCommandSupport::MakePlainPublicValue(const COperand& operand) const
{
    switch (operand.kind) {
    case LK_Name:
        return Tsl::MakeObject<CPdfNameImpl>(
            Tsl::CString(reinterpret_cast<const char*>(BytesOf(operand)), operand.length));
    case LK_IntegerNumber:
        return Tsl::MakeObject<CPdfIntImpl>(operand.integer);
    case LK_FloatNumber:
        return Tsl::MakeObject<CPdfFloatImpl>(operand.real);
    case LK_Bool:
        return Tsl::MakeObject<CPdfBoolImpl>(operand.integer != 0);
    default:
        TSL_INTERNAL_ERROR();
    }
}

// False leaves value and consumed untouched, so ReadValue can go on to the object parser with the
// same operands.
bool CPdfContentCommandSupport::ReadPlainValueOf(Tsl::CPtr<CPdfValue>& value, std::size_t first, std::size_t last,
                                                 std::size_t& consumed)
{
    const std::size_t end = PlainValueEnd(first, last);
    if (end == 0)
        return false;
    consumed = end - first;
    if (m_operands[first].kind != LK_DictionaryBegin) {
        MakePlainValue(value, m_operands[first]);
        return true;
    }
    // A key given twice keeps its last value, as a dictionary read does.
    Tsl::CPtr<CPdfDictionary> dictionary;
    m_document->GetValueCreator().CreateDictionary(dictionary);
    // Here end lies after the closing bracket, so both brackets are taken off: first 1 and end 5
    // leave two operands, one entry.
    dictionary->Reserve(static_cast<std::int32_t>((end - first - 2) / 2));
    for (std::size_t key = first + 1; key + 1 < end; key += 2) {
        Tsl::CPtr<CPdfValue> entry;
        MakePlainValue(entry, m_operands[key + 1]);
        const COperand& name = m_operands[key];
        dictionary->SetAt(Tsl::CString(reinterpret_cast<const char*>(BytesOf(name)), name.length), entry.Get());
    }
    value = dictionary;
    return true;
}

// Reads a name and then a name or plain dictionary, as in /OC /MC0 or /Span << /MCID 3 >>. All
// tests come before the first change, so after false the tag, the properties and m_bottom are as
// before and the caller can read the operands another way.
bool CPdfContentCommandSupport::ReadPlainTagAndProperties(Tsl::CString& tag, Tsl::CPtr<IPdfValue>& properties)
{
    if (m_top - m_bottom < 2 || m_operands[m_bottom].kind != LK_Name || !IsPlainOperand(m_operands[m_bottom]))
        return false;
    const std::size_t first = m_bottom + 1;
    const std::size_t end = PlainValueEnd(first, m_top);
    const TPdfLexemeKind kind = m_operands[first].kind;
    if (end == 0 || (kind != LK_Name && kind != LK_DictionaryBegin))
        return false;
    const COperand& tagName = m_operands[m_bottom];
    tag = Tsl::CString(reinterpret_cast<const char*>(BytesOf(tagName)), tagName.length);
    if (kind == LK_Name) {
        properties = MakePlainPublicValue(m_operands[first]);
    } else {
        // A key given twice keeps its last value in its first place, as the
        // dictionary read and its public copy keep it.
        Tsl::CPtr<CPdfDictImpl> dictionary = Tsl::MakeObject<CPdfDictImpl>();
        for (std::size_t key = first + 1; key + 1 < end; key += 2) {
            const COperand& name = m_operands[key];
            dictionary->SetValue(Tsl::CString(reinterpret_cast<const char*>(BytesOf(name)), name.length),
                                 MakePlainPublicValue(m_operands[key + 1]).Get());
        }
        properties = dictionary;
    }
    // Only the tag and its properties are used up; operands after them stay to be read.
    m_bottom = std::min(end, m_top);
    return true;
}

// Reads one value from the bottom and moves past it, so that repeated calls give the values in
// written order. With no operand left the value is null.
void CPdfContentCommandSupport::ReadValue(Tsl::CPtr<CPdfValue>& value)
{
    value = Tsl::CPtr<CPdfValue>();
    if (IsEmpty())
        return;
    std::size_t consumed = 0;
    if (!ReadPlainValueOf(value, m_bottom, m_top, consumed))
        ReadValueOf(value, m_bottom, m_top, false, consumed);
    // Moves on by one operand at least, even if the parser used none, so a loop of reads until
    // empty comes to its end.
    m_bottom += std::max<std::size_t>(consumed, 1);
    m_bottom = std::min(m_bottom, m_top);
}

// For entries written without brackets of their own: /W 8 /H 4 is read as << /W 8 /H 4 >>. All
// operands count as used up, however far the parser came.
void CPdfContentCommandSupport::ReadDictionaryOfAll(Tsl::CPtr<CPdfValue>& value)
{
    std::size_t consumed = 0;
    ReadValueOf(value, m_bottom, m_top, true, consumed);
    m_bottom = m_top;
}

namespace {

// Name bytes in PDF syntax: regular characters as they are, the rest #xx.
void AppendName(std::string& text, const std::uint8_t* bytes, std::size_t length)
{
    static const char Hex[] = "0123456789ABCDEF";
    text.push_back('/');
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = bytes[i];
        // The number sign is escaped too, or it would be read back as the start of an escape. A
        // name of A, space, B becomes /A#20B.
        const bool regular = byte > 0x20 && byte < 0x7F && byte != '#' && byte != '/' && byte != '%' &&
                             byte != '(' && byte != ')' && byte != '<' && byte != '>' && byte != '[' &&
                             byte != ']' && byte != '{' && byte != '}';
        if (regular) {
            text.push_back(static_cast<char>(byte));
        } else {
            text.push_back('#');
            text.push_back(Hex[byte >> 4]);
            text.push_back(Hex[byte & 0x0F]);
        }
    }
}

// A literal string: delimiters and the backslash escaped, bytes outside
// printable ASCII as octal escapes.
void AppendString(std::string& text, const std::uint8_t* bytes, std::size_t length)
{
    text.push_back('(');
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == '(' || byte == ')' || byte == '\\') {
            text.push_back('\\');
            text.push_back(static_cast<char>(byte));
        } else if (byte < 0x20 || byte >= 0x7F) {
            // Three digits each time, so a digit that follows in the string is not drawn into the
            // escape. Byte 0xE9 gives 3, 5, 1 and is written \351.
            char octal[5] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                             static_cast<char>('0' + (byte & 7)), 0};
            text.append(octal, 4);
        } else {
            text.push_back(static_cast<char>(byte));
        }
    }
    text.push_back(')');
}

void AppendNumber(std::string& text, double value)
{
    // PDF has no notation for infinity or NaN; they are written as 0.0.
    if (!std::isfinite(value))
        value = 0.0;
    // Room for any double in fixed notation: the largest has 309 digits before the point, and the
    // smallest ones take under 330 characters.
    char buffer[400];
    // Fixed, because PDF numbers have no exponent. Without a given precision to_chars writes the
    // fewest digits that read back as the same double.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
    text.append(buffer, result.ptr);
    // A real stays a real: 1.0 read back as 1 would change what J accepts.
    if (std::find(buffer, result.ptr, '.') == result.ptr)
        text += ".0";
}

} // namespace

// Writes operands back as PDF syntax behind what text already holds. The range is in indexes of
// the store, regardless of m_bottom and m_top, so popped operands can still be written until
// ClearOperands.
void CPdfContentCommandSupport::AppendText(std::string& text, std::size_t first, std::size_t last) const
{
    for (std::size_t i = first; i < last && i < m_operands.size(); ++i) {
        const COperand& operand = m_operands[i];
        // Single spaces between operands, none inside the brackets' edges.
        const bool closing = operand.kind == LK_ArrayEnd || operand.kind == LK_DictionaryEnd ||
                             operand.kind == LK_ProcedureEnd;
        // So << /MCID 3 >> becomes <</MCID 3>>, with one space, which keeps the key and the number
        // apart. The test looks at the text itself, so a space or line end the caller put there is
        // not doubled.
        if (!text.empty() && !closing && text.back() != ' ' && text.back() != '\n' && text.back() != '[' &&
            text.back() != '{' && !(text.size() >= 2 && text.compare(text.size() - 2, 2, "<<") == 0))
            text.push_back(' ');
        const std::uint8_t* bytes = BytesOf(operand);
        switch (operand.kind) {
        case LK_Name:
            AppendName(text, bytes, operand.length);
            break;
        case LK_String:
            AppendString(text, bytes, operand.length);
            break;
        case LK_ByteStream:
        case LK_Undefined:
            // Written as kept, with no escaping, unlike names and literal strings.
            text.append(reinterpret_cast<const char*>(bytes), operand.length);
            break;
        case LK_IntegerNumber:
            text += std::to_string(operand.integer);
            break;
        case LK_FloatNumber:
            AppendNumber(text, operand.real);
            break;
        case LK_Bool:
            text += operand.integer != 0 ? "true" : "false";
            break;
        case LK_Ref:
            if (operand.integer == -1 && operand.generation == -1)
                text += "null";
            else
                text += std::to_string(operand.integer) + " " + std::to_string(operand.generation) + " R";
            break;
        case LK_ArrayBegin:
            text.push_back('[');
            break;
        case LK_ArrayEnd:
            text.push_back(']');
            break;
        case LK_DictionaryBegin:
            text += "<<";
            break;
        case LK_DictionaryEnd:
            text += ">>";
            break;
        case LK_ProcedureBegin:
            text.push_back('{');
            break;
        case LK_ProcedureEnd:
            text.push_back('}');
            break;
        default:
            break;
        }
    }
}

} // namespace Quillon
