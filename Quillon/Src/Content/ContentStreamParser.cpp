#include "Content/ContentStreamParser.h"

#include "Base/QuillonMessages.h"
#include "Content/ContentImpl.h"
#include "Content/ContentItemsImpl.h"
#include "Content/ContentValues.h"
#include "Content/InlineImage.h"
#include "Content/InlineImageData.h"
#include "Objects/DocumentImpl.h"
#include "StringToEnumFastConverter.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Values/PdfValueImpl.h"

namespace Quillon {

const char* ContentOperatorText(TPdfKeyword keyword)
{
    if (keyword < 0 || keyword >= KW_Count)
        return "";
    return PdfKeywordTable[keyword].name;
}

namespace {

// An ID where no inline image is open begins no data: what follows it is
// read as operators, as a reader takes it.
void NoInlineData(CPdfLexemesBufferedSupplier& supplier)
{
    if (auto* lexer = dynamic_cast<CPdfSyntaxParser*>(supplier.GetSupplier()))
        lexer->CancelInlineData();
}

// The items an operator added hold its names as they were read. The names
// are its operands: an operator without any (EMC, q, Q) added none. Names
// read are written as they were read only where they hold a zero byte (as
// "#00"): the items of an operator whose names hold none need no mark.
template <class TItems>
void MarkNamesAsRead(TItems& items, std::int32_t first, const CPdfContentCommandSupport& operands)
{
    if (!operands.HoldsNameWithZeroByte())
        return;
    for (std::int32_t i = first; i < items.GetSize(); ++i) {
        if (auto* read = dynamic_cast<CNamesAsRead*>(items.GetAt(i)))
            read->MarkNamesAsRead();
    }
}

// A property list operand as a public value; references stay references.
Tsl::CPtr<IPdfValue> PublicProperties(CDocument* document, CPdfValue* value)
{
    CPdfValueConverter converter(document->GetPdfDocument());
    return converter.ToPublicValue(value);
}

// The colour operators shared by both parsers; false when the operands do
// not read.
template <class Container>
bool ColourOperator(TPdfKeyword keyword, CPdfContentCommandSupport& operands, Container& target)
{
    const bool stroke = keyword == KW_CS || keyword == KW_SC || keyword == KW_SCN || keyword == KW_G ||
                        keyword == KW_RG || keyword == KW_K;
    switch (keyword) {
    case KW_CS:
    case KW_cs: {
        Tsl::CString name;
        if (!operands.PopName(name))
            return false;
        target.AddColorSpace(name, stroke);
        return true;
    }
    case KW_SC:
    case KW_sc: {
        Tsl::CArray<double> values;
        operands.PopNumbers(values);
        if (values.IsEmpty())
            return false;
        target.AddColorSC(values, stroke);
        return true;
    }
    case KW_SCN:
    case KW_scn: {
        Tsl::CString pattern;
        Tsl::CArray<double> values;
        if (!operands.PopColorWithPattern(pattern, values))
            return false;
        target.AddColorSCN(values, pattern, stroke);
        return true;
    }
    case KW_G:
    case KW_g: {
        double gray;
        if (!operands.PopNumber(gray))
            return false;
        target.AddGrayColor(gray, stroke);
        return true;
    }
    case KW_RG:
    case KW_rg: {
        double r, g, b;
        if (!operands.PopNumber(b) || !operands.PopNumber(g) || !operands.PopNumber(r))
            return false;
        target.AddRgbColor(r, g, b, stroke);
        return true;
    }
    case KW_K:
    case KW_k: {
        double c, m, y, k;
        if (!operands.PopNumber(k) || !operands.PopNumber(y) || !operands.PopNumber(m) || !operands.PopNumber(c))
            return false;
        target.AddCmykColor(c, m, y, k, stroke);
        return true;
    }
    default:
        return false;
    }
}

// The graphics-state and text-state operators both parsers take alike.
template <class Container>
bool StateOperator(TPdfKeyword keyword, CPdfContentCommandSupport& operands, Container& target)
{
    double number;
    std::int32_t integer;
    Tsl::CString name;
    switch (keyword) {
    case KW_w:
        if (!operands.PopNumber(number))
            return false;
        target.AddLineWidth(number);
        return true;
    case KW_J:
        if (!operands.PopInteger(integer))
            return false;
        target.AddLineCap(integer);
        return true;
    case KW_j:
        if (!operands.PopInteger(integer))
            return false;
        target.AddLineJoin(integer);
        return true;
    case KW_M:
        if (!operands.PopNumber(number))
            return false;
        target.AddMiterLimit(number);
        return true;
    case KW_i:
        if (!operands.PopNumber(number))
            return false;
        target.AddFlatness(number);
        return true;
    case KW_d: {
        Tsl::CArray<double> dashes;
        if (!operands.PopNumber(number) || !operands.PopDashArray(dashes))
            return false;
        target.AddDashPattern(dashes, number);
        return true;
    }
    case KW_ri:
        if (!operands.PopName(name))
            return false;
        target.AddRenderingIntent(name);
        return true;
    case KW_gs:
        if (!operands.PopName(name))
            return false;
        target.AddExtGState(name);
        return true;
    case KW_cm: {
        CPdfMatrix matrix;
        if (!operands.PopMatrix(matrix))
            return false;
        target.AddConcatenateMatrix(matrix);
        return true;
    }
    case KW_Tc:
        if (!operands.PopNumber(number))
            return false;
        target.AddCharSpacing(number);
        return true;
    case KW_Tw:
        if (!operands.PopNumber(number))
            return false;
        target.AddWordSpacing(number);
        return true;
    case KW_Tz:
        if (!operands.PopNumber(number))
            return false;
        target.AddHorzScaling(number);
        return true;
    case KW_TL:
        if (!operands.PopNumber(number))
            return false;
        target.AddLeading(number);
        return true;
    case KW_Tf:
        if (!operands.PopNumber(number) || !operands.PopName(name))
            return false;
        target.AddFont(name, number);
        return true;
    case KW_Tr:
        if (!operands.PopRenderMode(integer))
            return false;
        target.AddRenderMode(integer);
        return true;
    case KW_Ts:
        if (!operands.PopNumber(number))
            return false;
        target.AddTextRise(number);
        return true;
    case KW_BX:
        target.OpenCompatibilitySection();
        return true;
    case KW_EX:
        target.CloseCompatibilitySection();
        return true;
    default:
        return ColourOperator(keyword, operands, target);
    }
}

bool IsStateOperator(TPdfKeyword keyword)
{
    switch (keyword) {
    case KW_w: case KW_J: case KW_j: case KW_M: case KW_i: case KW_d: case KW_ri: case KW_gs: case KW_cm:
    case KW_Tc: case KW_Tw: case KW_Tz: case KW_TL: case KW_Tf: case KW_Tr: case KW_Ts: case KW_BX: case KW_EX:
    case KW_CS: case KW_cs: case KW_SC: case KW_sc: case KW_SCN: case KW_scn: case KW_G: case KW_g:
    case KW_RG: case KW_rg: case KW_K: case KW_k:
        return true;
    default:
        return false;
    }
}

// BMC, BDC, EMC, MP and DP for both parsers. BDC and DP read their tag and
// properties from the bottom.
template <class Container>
bool MarkedContentOperator(TPdfKeyword keyword, CDocument* document, CPdfContentCommandSupport& operands,
                           Container& target)
{
    Tsl::CString tag;
    switch (keyword) {
    case KW_BMC:
        if (!operands.PopName(tag))
            return false;
        target.OpenMarkedContentSequence(tag, nullptr);
        return true;
    case KW_MP:
        if (!operands.PopName(tag))
            return false;
        target.AddMarkedContentPoint(tag, nullptr);
        return true;
    case KW_EMC:
        target.CloseMarkedContentSequence();
        return true;
    case KW_BDC:
    case KW_DP: {
        if (Tsl::CPtr<IPdfValue> plain; operands.ReadPlainTagAndProperties(tag, plain)) {
            if (keyword == KW_BDC)
                target.OpenMarkedContentSequence(tag, plain.Get());
            else
                target.AddMarkedContentPoint(tag, plain.Get());
            return true;
        }
        Tsl::CPtr<CPdfValue> tagValue;
        Tsl::CPtr<CPdfValue> properties;
        operands.ReadValue(tagValue);
        if (!tagValue || !ContentValues::Name(tagValue))
            return false;
        operands.ReadValue(properties);
        if (!properties || (!ContentValues::Name(properties) && !ContentValues::Dictionary(properties)))
            return false;
        ContentValues::Name(tagValue)->GetName(tag);
        Tsl::CPtr<IPdfValue> value = PublicProperties(document, properties.Get());
        if (keyword == KW_BDC)
            target.OpenMarkedContentSequence(tag, value.Get());
        else
            target.AddMarkedContentPoint(tag, value.Get());
        return true;
    }
    default:
        return false;
    }
}

bool IsMarkedContentOperator(TPdfKeyword keyword)
{
    return keyword == KW_BMC || keyword == KW_BDC || keyword == KW_EMC || keyword == KW_MP || keyword == KW_DP;
}

// The raw text of operands [first, last) and an operator.
Tsl::CString RawText(const CPdfContentCommandSupport& operands, std::size_t first, std::size_t last, const char* op)
{
    std::string text;
    operands.AppendText(text, first, last);
    if (op && *op) {
        if (!text.empty())
            text.push_back(' ');
        text += op;
    }
    return Tsl::CString(std::move(text));
}

// Where the lexeme stands as an operator: its word, or null for an operand.
const char* OperatorWord(const CPdfLexeme& lexeme, TPdfKeyword& keyword)
{
    keyword = KW_None;
    if (lexeme.m_kind == LK_Command) {
        keyword = lexeme.GetCommand();
        return ContentOperatorText(keyword);
    }
    if (lexeme.m_kind == LK_Undefined)
        return static_cast<const CPdfUndefinedLexeme&>(lexeme).GetText();
    return nullptr;
}

} // namespace

// The text-object parser.

CTextContentParser::CTextContentParser(CDocument* document, ITextContent* text, CPdfLexemesBufferedSupplier* supplier)
    : m_document(document), m_text(text), m_supplier(supplier), m_operands(document)
{
    TSL_CHECK_INTERNAL(text != nullptr && supplier != nullptr);
}

void CTextContentParser::AddRaw(std::size_t first, std::size_t last, const char* op)
{
    Tsl::CString text = RawText(m_operands, first, last, op);
    if (text.IsEmpty())
        return;
    m_text->Add(new CRawContentItem(std::move(text), Tsl::CString(op ? op : "")));
}

CTextContentParser::TEnd CTextContentParser::Run()
{
    while (CPdfLexeme* lexeme = m_supplier->Next()) {
        TPdfKeyword keyword;
        const char* word = OperatorWord(*lexeme, keyword);
        if (!word) {
            if (m_operands.PushOperand(*lexeme)) {
                AddRaw(0, m_operands.GetPushedCount(), nullptr);
                m_operands.ClearOperands();
            }
            continue;
        }
        if (keyword == KW_ET || keyword == KW_BT) {
            AddRaw(0, m_operands.GetPushedCount(), nullptr);
            m_operands.ClearOperands();
            return keyword == KW_ET ? EndedByET : EndedByBT;
        }
        if (keyword == KW_BI) {
            AddRaw(0, m_operands.GetPushedCount(), nullptr);
            m_operands.ClearOperands();
            KeepInlineImage();
            continue;
        }
        if (keyword == KW_ID)
            NoInlineData(*m_supplier);
        const std::int32_t before = m_text->GetSize();
        if (keyword != KW_None && Dispatch(keyword)) {
            MarkNamesAsRead(*m_text, before, m_operands);
            // Operands the operator did not take stand before its item.
            if (m_operands.GetCount() > 0) {
                m_text->InsertAt(new CRawContentItem(RawText(m_operands, m_operands.GetBottom(),
                                                             m_operands.GetTop(), nullptr),
                                                     Tsl::CString()),
                                 before);
            }
        } else {
            AddRaw(0, m_operands.GetPushedCount(), word);
        }
        m_operands.ClearOperands();
    }
    AddRaw(0, m_operands.GetPushedCount(), nullptr);
    m_operands.ClearOperands();
    return EndOfData;
}

bool CTextContentParser::Dispatch(TPdfKeyword keyword)
{
    if (IsStateOperator(keyword))
        return StateOperator(keyword, m_operands, *m_text);
    if (IsMarkedContentOperator(keyword))
        return MarkedContent(keyword);
    switch (keyword) {
    case KW_Td:
    case KW_TD: {
        double tx, ty;
        if (!m_operands.PopNumber(ty) || !m_operands.PopNumber(tx))
            return false;
        m_text->AddChangeTextMatrix(tx, ty, keyword == KW_TD);
        return true;
    }
    case KW_Tm: {
        CPdfMatrix matrix;
        if (!m_operands.PopMatrix(matrix))
            return false;
        m_text->AddSetTextMatrix(matrix);
        return true;
    }
    case KW_TStar:
        m_text->AddChangeTextMatrixByLeading();
        return true;
    case KW_Tj:
    case KW_Quote:
    case KW_DoubleQuote:
    case KW_TJ:
        return ShowText(keyword);
    default:
        // Everything else has no meaning in a text object (q, Q, paths, Do,
        // sh, the CMap and file words): kept as raw text in its place.
        return false;
    }
}

bool CTextContentParser::ShowText(TPdfKeyword keyword)
{
    if (keyword == KW_TJ) {
        Tsl::CPtr<CPdfValue> value;
        m_operands.ReadValue(value);
        CPdfArray* array = value ? ContentValues::Array(value) : nullptr;
        if (!array)
            return false;
        for (std::int32_t i = 0; i < array->GetSize(); ++i) {
            CPdfValue* element = array->GetAt(i);
            const TPdfValueType type = element ? element->GetType() : PdfValueNull;
            if (type != PdfValueString && type != PdfValueFloat && type != PdfValueInt)
                return false;
        }
        ITextContentString* item = m_text->AddTextString();
        for (std::int32_t i = 0; i < array->GetSize(); ++i) {
            CPdfValue* element = array->GetAt(i);
            if (CPdfString* string = ContentValues::String(element)) {
                CByteArray bytes;
                string->GetBytes(bytes);
                item->AddString(bytes, false);
            } else if (CPdfFloat* real = ContentValues::Float(element)) {
                item->AddAdjustment(real->GetValue());
            } else {
                item->AddAdjustment(static_cast<double>(ContentValues::Int(element)->GetValue()));
            }
        }
        return true;
    }
    Tsl::CArray<std::uint8_t> bytes;
    if (!m_operands.PopString(bytes))
        return false;
    if (keyword == KW_DoubleQuote) {
        double charSpacing, wordSpacing;
        if (!m_operands.PopNumber(charSpacing) || !m_operands.PopNumber(wordSpacing))
            return false;
        m_text->AddWordSpacing(wordSpacing);
        m_text->AddCharSpacing(charSpacing);
    }
    if (keyword != KW_Tj)
        m_text->AddChangeTextMatrixByLeading();
    m_text->AddTextString()->AddString(bytes, false);
    return true;
}

bool CTextContentParser::MarkedContent(TPdfKeyword keyword)
{
    return MarkedContentOperator(keyword, m_document, m_operands, *m_text);
}

void CTextContentParser::KeepInlineImage()
{
    // BI, the dictionary's operands, ID, the data and EI, as they stood.
    std::string text = "BI";
    while (CPdfLexeme* lexeme = m_supplier->Next()) {
        TPdfKeyword keyword;
        const char* word = OperatorWord(*lexeme, keyword);
        if (word && keyword == KW_EI) {
            const std::size_t before = text.size();
            m_operands.AppendText(text, 0, m_operands.GetPushedCount());
            // The line end before EI is the operator's, as a reader takes it.
            text += InlineImageData::EndSeparator(reinterpret_cast<const std::uint8_t*>(text.data()) + before,
                                                  text.size() - before);
            text += "EI";
            break;
        }
        if (word && keyword == KW_ID) {
            m_operands.AppendText(text, 0, m_operands.GetPushedCount());
            // The data that follow end where the dictionary says, as for an
            // image outside a text object.
            try {
                Tsl::CPtr<CPdfValue> dictionary;
                m_operands.ReadDictionaryOfAll(dictionary);
                if (const CPdfDictionary* read = ContentValues::Dictionary(dictionary))
                    InlineImageData::AnnounceData(*m_supplier, *read);
            } catch (Tsl::CCheckException* error) {
                Tsl::CExceptionHolder holder(error);
            }
            m_operands.ClearOperands();
            text += " ID\n";
            continue;
        }
        if (word) {
            m_operands.PushOperand(CPdfUndefinedLexeme(word, std::char_traits<char>::length(word)));
            continue;
        }
        m_operands.PushOperand(*lexeme);
    }
    m_operands.ClearOperands();
    m_text->Add(new CRawContentItem(Tsl::CString(std::move(text)), Tsl::CString("BI")));
}

// The content-stream parser.

CContentStreamParser::CContentStreamParser(CDocument* document, IContent* content,
                                           CPdfLexemesBufferedSupplier* supplier, IContentDamageSink* damage)
    : m_document(document), m_content(content), m_supplier(supplier), m_damage(damage), m_operands(document)
{
    TSL_CHECK_INTERNAL(content != nullptr && supplier != nullptr);
}

void CContentStreamParser::AddRaw(std::size_t first, std::size_t last, const char* op)
{
    Tsl::CString text = RawText(m_operands, first, last, op);
    if (text.IsEmpty())
        return;
    InterruptPath();
    m_content->Add(new CRawContentItem(std::move(text), Tsl::CString(op ? op : "")));
}

IPathConstruction* CContentStreamParser::GetPendingPath()
{
    if (m_pendingPath.IsNull()) {
        m_pendingPath = Tsl::CPtr<IPathConstruction>(new CPathConstructionImpl());
        // A path that is never painted ends as an n path.
        m_pendingPath->SetPaintingOperator(PaintNone);
    }
    return m_pendingPath.Get();
}

void CContentStreamParser::FlushPath(std::int32_t painting)
{
    if (m_pendingPath.IsNull())
        return;
    Tsl::CPtr<IPathConstruction> pending = m_pendingPath;
    m_pendingPath = Tsl::CPtr<IPathConstruction>();
    pending->SetPaintingOperator(painting);
    m_content->AddPathConstruction()->CopyFrom(pending.Get());
}

void CContentStreamParser::InterruptPath()
{
    FlushPath(PaintContinued);
}

void CContentStreamParser::BreakAtJoins(std::int64_t previousEnd, bool atEnd)
{
    const std::int64_t position = m_joins->lexer->GetPosition();
    while (m_nextJoin < m_joins->offsets.size() && (atEnd || m_joins->offsets[m_nextJoin] < position)) {
        ++m_nextJoin;
        // A path being built goes on after the break; a break before any
        // item has nothing to end and is not kept.
        InterruptPath();
        if (m_content->GetSize() == 0)
            continue;
        m_content->AddStreamBreak();
        m_joins->itemEnds.push_back(previousEnd);
    }
}

void CContentStreamParser::Parse()
{
    std::int64_t previousEnd = 0;
    for (;;) {
        if (m_joins)
            previousEnd = m_joins->lexer->GetPosition();
        CPdfLexeme* lexeme = m_supplier->Next();
        if (!lexeme)
            break;
        // Between items: the streams begun up to here end before this one.
        if (m_joins && m_operands.GetPushedCount() == 0 && m_inlineImageState == InlineImageNone)
            BreakAtJoins(previousEnd, false);
        TPdfKeyword keyword;
        const char* word = OperatorWord(*lexeme, keyword);
        if (!word) {
            if (m_operands.PushOperand(*lexeme)) {
                AddRaw(0, m_operands.GetPushedCount(), nullptr);
                m_operands.ClearOperands();
            }
            continue;
        }
        HandleOperator(keyword, word);
        m_operands.ClearOperands();
    }
    // Operands left over are kept, and a path still being built at the end
    // goes on in the next stream of the page.
    AddRaw(0, m_operands.GetPushedCount(), nullptr);
    m_operands.ClearOperands();
    InterruptPath();
    if (m_joins)
        BreakAtJoins(previousEnd, true);
}

void CContentStreamParser::HandleOperator(TPdfKeyword keyword, const char* word)
{
    if (IsPathConstruction(keyword)) {
        if (!PathConstruction(keyword))
            AddRaw(0, m_operands.GetPushedCount(), word);
        return;
    }
    const std::int32_t painting = PaintingCode(keyword);
    if (painting >= 0) {
        // Operands before a painting operator belong to no one.
        AddRaw(0, m_operands.GetPushedCount(), nullptr);
        GetPendingPath();
        FlushPath(painting);
        return;
    }
    // Every other operator stands after what the path has so far.
    InterruptPath();
    const std::int32_t before = m_content->GetSize();
    if (keyword != KW_None && Dispatch(keyword)) {
        MarkNamesAsRead(*m_content, before, m_operands);
        if (m_operands.GetCount() > 0) {
            m_content->InsertAt(
                new CRawContentItem(RawText(m_operands, m_operands.GetBottom(), m_operands.GetTop(), nullptr),
                                    Tsl::CString()),
                before);
        }
        return;
    }
    AddRaw(0, m_operands.GetPushedCount(), word);
}

bool CContentStreamParser::IsPathConstruction(TPdfKeyword keyword)
{
    switch (keyword) {
    case KW_re: case KW_m: case KW_l: case KW_c: case KW_v: case KW_y: case KW_h: case KW_W: case KW_WStar:
        return true;
    default:
        return false;
    }
}

std::int32_t CContentStreamParser::PaintingCode(TPdfKeyword keyword)
{
    switch (keyword) {
    case KW_S: return PaintStroke;
    case KW_s: return PaintCloseStroke;
    case KW_f: return PaintFill;
    case KW_F: return PaintFillOld;
    case KW_fStar: return PaintFillEvenOdd;
    case KW_B: return PaintFillStroke;
    case KW_BStar: return PaintFillStrokeEvenOdd;
    case KW_b: return PaintCloseFillStroke;
    case KW_bStar: return PaintCloseFillStrokeEvenOdd;
    case KW_n: return PaintNone;
    default: return -1;
    }
}

bool CContentStreamParser::PathConstruction(TPdfKeyword keyword)
{
    int count = 0;
    switch (keyword) {
    case KW_re: case KW_c: count = keyword == KW_re ? 4 : 6; break;
    case KW_m: case KW_l: count = 2; break;
    case KW_v: case KW_y: count = 4; break;
    default: break;
    }
    double n[6] = {};
    for (int i = count - 1; i >= 0; --i) {
        if (!m_operands.PopNumber(n[i]))
            return false;
    }
    // Operands the operator did not take stand before it: the path goes on
    // after them.
    if (m_operands.GetCount() > 0)
        AddRaw(m_operands.GetBottom(), m_operands.GetTop(), nullptr);
    IPathConstruction* path = GetPendingPath();
    switch (keyword) {
    case KW_re: path->AddRectangle(n[0], n[1], n[2], n[3]); break;
    case KW_m: path->MoveTo(n[0], n[1]); break;
    case KW_l: path->LineTo(n[0], n[1]); break;
    case KW_c: path->CurveToC({n[0], n[1]}, {n[2], n[3]}, {n[4], n[5]}); break;
    case KW_v: path->CurveToV({n[0], n[1]}, {n[2], n[3]}); break;
    case KW_y: path->CurveToY({n[0], n[1]}, {n[2], n[3]}); break;
    case KW_h: path->CloseSubpath(); break;
    case KW_W: path->ClipNonZero(); break;
    case KW_WStar: path->ClipEvenOdd(); break;
    default: break;
    }
    return true;
}

bool CContentStreamParser::Dispatch(TPdfKeyword keyword)
{
    if (IsStateOperator(keyword))
        return StateOperator(keyword, m_operands, *m_content);
    if (IsMarkedContentOperator(keyword))
        return MarkedContentOperator(keyword, m_document, m_operands, *m_content);
    Tsl::CString name;
    switch (keyword) {
    case KW_q:
        m_content->Add(new CPushGraphicsState());
        return true;
    case KW_Q:
        m_content->Add(new CPopGraphicsState());
        return true;
    case KW_Do:
        if (!m_operands.PopName(name))
            return false;
        m_content->AddDrawExternalObject(name);
        return true;
    case KW_sh:
        if (!m_operands.PopName(name))
            return false;
        m_content->AddShading(name);
        return true;
    case KW_BT:
        BeginText();
        return true;
    case KW_BI:
        return BeginInlineImage();
    case KW_ID:
        return InlineImageData();
    case KW_EI:
        return EndInlineImage();
    default:
        // Text operators outside a text object, ET, and the CMap and file
        // words have no meaning here: the caller keeps them as raw text.
        return false;
    }
}

void CContentStreamParser::BeginText()
{
    // A BT inside a text object ends it and opens the next one.
    CTextContentParser::TEnd end;
    do {
        CTextContentParser parser(m_document, m_content->AddTextContent(), m_supplier);
        end = parser.Run();
    } while (end == CTextContentParser::EndedByBT);
}

bool CContentStreamParser::BeginInlineImage()
{
    if (m_inlineImageState == InlineImageAfterData)
        return false;
    // A BI while one is open starts that image's dictionary again.
    m_inlineImageState = InlineImageAfterBegin;
    m_inlineImageDictionary = Tsl::CPtr<CPdfValue>();
    return true;
}

bool CContentStreamParser::InlineImageData()
{
    if (m_inlineImageState != InlineImageAfterBegin) {
        NoInlineData(*m_supplier);
        return false;
    }
    try {
        m_operands.ReadDictionaryOfAll(m_inlineImageDictionary);
    } catch (Tsl::CCheckException* error) {
        // A dictionary that does not read (nested past the limit) loses its
        // image, and only that: the data and EI that follow are passed over.
        Tsl::CExceptionHolder holder(error);
        m_inlineImageDictionary = Tsl::CPtr<CPdfValue>();
    }
    if (m_inlineImageDictionary.IsNull() || !ContentValues::Dictionary(m_inlineImageDictionary)) {
        m_inlineImageState = InlineImageDropped;
        if (m_damage)
            m_damage->InlineImageDropped();
        return true;
    }
    m_inlineImageState = InlineImageAfterData;
    InlineImageData::AnnounceData(*m_supplier, *ContentValues::Dictionary(m_inlineImageDictionary));
    return true;
}

bool CContentStreamParser::EndInlineImage()
{
    if (m_inlineImageState == InlineImageDropped) {
        m_inlineImageState = InlineImageNone;
        m_operands.ClearOperands();
        return true;
    }
    if (m_inlineImageState != InlineImageAfterData)
        return false;
    Tsl::CArray<std::uint8_t> data;
    if (!m_operands.PopByteStream(data))
        return false;
    m_inlineImageState = InlineImageNone;
    Tsl::CPtr<CPdfValue> dictionary = m_inlineImageDictionary;
    m_inlineImageDictionary = Tsl::CPtr<CPdfValue>();
    // An inline image without data is dropped.
    if (data.IsEmpty())
        return true;
    Tsl::CPtr<AutoTypified::CInlineImageContentItem> item(new AutoTypified::CInlineImageContentItem());
    item->SetParsedImage(dictionary.Get(), data);
    m_content->Add(item.Get());
    return true;
}

namespace {

// Counts what the parser dropped, for one warning each kind.
class CDamageCount final : public IContentDamageSink {
public:
    void InlineImageDropped() override { ++m_droppedImages; }
    std::int32_t GetDroppedImages() const noexcept { return m_droppedImages; }

private:
    std::int32_t m_droppedImages = 0;
};

// The lexer's look-ahead for content: inline images end at an EI found by
// looking past it.
constexpr int ContentRingSize = 2048;

} // namespace

void ParseContentStream(CDocument& document, Image::CReadImageStream& data, IContent& content, TStreamJoins* joins)
{
    Tsl::CPtr<CPdfSyntaxParser> lexer(new CPdfSyntaxParser(&data, ContentRingSize));
    CPdfLexemesBufferedSupplier supplier(lexer.Get());
    CDamageCount damage;
    CContentStreamParser parser(&document, &content, &supplier, &damage);
    if (joins) {
        joins->lexer = lexer.Get();
        parser.SetStreamJoins(joins);
    }
    parser.Parse();
    // Malformed tokens were passed over: one report for the stream.
    if (lexer->GetSkippedTokenCount() > 0)
        document.Warning(MSG_QUILLON_DAMAGED_CONTENT_STREAM, ERR_QUILLON_INVALID_FILE);
    // ASCII-encoded data without their end marker: their image ends at the
    // first EI that stands alone.
    if (damage.GetDroppedImages() > 0 || lexer->GetUnterminatedInlineDataCount() > 0)
        document.Warning(MSG_QUILLON_DAMAGED_INLINE_IMAGE, ERR_QUILLON_INVALID_FILE);
}

} // namespace Quillon
