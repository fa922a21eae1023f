/*
 * Turns the items of a content back into content-stream text. Everything is appended to one
 * buffer, m_output, which Begin empties at the start of each write and which ends up as bytes, as
 * the data of a stream, or as pieces cut at the stream breaks for a page. WriteItems takes the
 * items in order; WriteItem sets each apart from the one before and picks its writer by type code,
 * with WriteCommonItem shared by page-level items and the items of text objects. The content must
 * be set before any write, and the document too where marked-content properties or inline images
 * occur.
 */
#include "Content/ContentWriterImpl.h"

#include "Content/ContentItemsImpl.h"
#include "Content/ContentValues.h"
#include "Content/InlineImageData.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Quillon/PdfDocument.h"
#include "Quillon/TypifiedItem.h"
#include "Typified.EnumerationConversions.h"
#include "Typified.Enumerations.h"
#include "Typified.PageObject.h"
#include "Values/PdfOutputPrecisionParams.h"
#include "Values/PdfUtils.h"
#include "Values/PdfValueImpl.h"

#include <cmath>
#include <cstring>
#include <string>

namespace Quillon {

namespace {

using TKind = CPdfOutputPrecisionParams::TKind;

// The largest magnitude a written number keeps: the double just below 2^63.
constexpr double LargestWrittenReal = 9223372036854774784.0;
// Bytes read from an inline image's data stream at a time.
constexpr int InlineDataBlock = 128;

// Indexed by the artefact type code. Only entries 1 and 2 are read from here: type 0 carries a
// subtype and has its own branch in WriteCommonItem.
const char* const ArtifactTypes[] = {"Pagination", "Layout", "Page"};
const char* const PaginationSubtypes[] = {"Header", "Footer", "Watermark"};
// Indexed by the painting code in WritePath, so the order must stay that of the codes: 0 writes S,
// 4 writes f*, 5 writes B.
const char* const PaintingOperators[] = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};

// Whether the data holds an "EI" that a reader would take for the end of the
// image: followed by white space or by nothing.
bool HoldsInlineEnd(const CByteArray& data)
{
    // Written as i + 1 < size and not i < size - 1: the size is unsigned, and for empty data the
    // subtraction would wrap round.
    for (std::size_t i = 0; i + 1 < data.GetSize(); ++i) {
        if (data[i] != 'E' || data[i + 1] != 'I')
            continue;
        if (i + 2 == data.GetSize())
            return true;
        // Only the byte after the pair decides. The bytes "aEI b" count as an end, "aEIb" do not;
        // what stands before the E is not looked at.
        const BYTE next = data[i + 2];
        if (next == ' ' || next == '\n' || next == '\r' || next == '\t' || next == '\f' || next == 0)
            return true;
    }
    return false;
}

// Appends to what the array already holds. A block that is not filled is taken for the end of the
// stream: 300 bytes come as 128, 128 and 44, while 256 bytes take a third read that gives nothing.
void ReadAll(Image::CReadImageStream& stream, CByteArray& data)
{
    BYTE block[InlineDataBlock];
    for (;;) {
        const int count = stream.Read(block, InlineDataBlock);
        // A negative count must not reach the cast, where it would become a huge size; it appends
        // nothing, and the test below then ends the loop.
        data.Append(block, static_cast<std::size_t>(count > 0 ? count : 0));
        if (count < InlineDataBlock)
            return;
    }
}

} // namespace

// The shared precision mode is read once, here, so a change of that setting during a write does
// not mix two number formats in one text.
CContentWriterImpl::CContentWriterImpl()
    : m_adaptive(CPdfOutputPrecisionParams::GetInstance()->GetMode() == CPdfOutputPrecisionParams::ModeAdaptive)
{
}

CContentWriterImpl::~CContentWriterImpl() = default;

void CContentWriterImpl::SetDocument(CPdfDocument* document)
{
    TSL_CHECK_INTERNAL(document != nullptr);
    m_document = document;
}

// Takes text up to its first zero byte. Data that may hold zeros, such as image data and encoded
// strings, are appended to m_output with their length instead.
void CContentWriterImpl::Put(const char* text)
{
    m_output.Append(reinterpret_cast<const BYTE*>(text), std::char_traits<char>::length(text));
}

// NaN is tested apart because every comparison with it is false: it would pass both limits
// unchanged. Infinities are caught by the limits and become the largest magnitude of their sign.
void CContentWriterImpl::PutNumber(double value, std::int32_t kind)
{
    // What a PDF number cannot hold is written as the nearest it can.
    if (std::isnan(value))
        value = 0.0;
    else if (value > LargestWrittenReal)
        value = LargestWrittenReal;
    else if (value < -LargestWrittenReal)
        value = -LargestWrittenReal;
    // The digits depend on the kind as well as on the value, and on the value after it was
    // limited; the kind passed must therefore fit the operand being written.
    const auto mode = m_adaptive ? CPdfOutputPrecisionParams::ModeAdaptive : CPdfOutputPrecisionParams::ModeFixed;
    Put(FormatReal(value, CPdfOutputPrecisionParams::GetPrecision(mode, kind, value)));
}

void CContentWriterImpl::PutInteger(std::int64_t value)
{
    Put(std::to_string(value).c_str());
}

void CContentWriterImpl::PutName(const Tsl::CString& name, const Tsl::IObject& item)
{
    // Whether the item's names were read tells only how a zero byte is
    // written: the item is asked for a name that holds one.
    const bool zero = std::memchr(name.GetBytes(), 0, name.GetLength()) != nullptr;
    PutName(name, zero && NamesAsRead(item));
}

void CContentWriterImpl::PutName(const Tsl::CString& name, bool asRead)
{
    Tsl::CString text;
    AppendEscapedName(text, name.GetBytes(), name.GetLength(), asRead);
    Put(text);
}

// An item whose class does not implement CNamesAsRead counts as one whose names were not read.
bool CContentWriterImpl::NamesAsRead(const Tsl::IObject& item)
{
    const auto* read = dynamic_cast<const CNamesAsRead*>(&item);
    return read && read->AreNamesAsRead();
}

// The space is put in both separator modes, since an operator straight after a number would be
// read as one token with it.
void CContentWriterImpl::PutOperator(const char* op)
{
    Put(" ");
    Put(op);
}

// Spaces stand between the elements but not after the last; PutOperator brings that one, as in "1
// 0 0 1 10 20 cm".
void CContentWriterImpl::PutMatrix(const CPdfMatrix& matrix)
{
    for (int i = 0; i < CPdfMatrix::ElementCount; ++i) {
        if (i)
            Put(" ");
        PutNumber(matrix.Elements[i], TKind::KindMatrix);
    }
}

// Mode 0 puts each item on a line of its own, whatever the argument. Mode 1 is the compact form:
// the caller passes false where the next token begins with a delimiter and needs nothing before
// it. The items q and Do give "q/Im0 Do" in mode 1 and two lines in mode 0.
void CContentWriterImpl::Separator(bool space)
{
    if (m_separatorMode == 0)
        Put("\n");
    else if (m_separatorMode == 1)
        Put(space ? " " : "");
    else
        TSL_INTERNAL_ERROR();
}

// Each public write passes here first. The content is checked before the buffer is emptied, and
// emptying it drops whatever a write that failed halfway left behind.
void CContentWriterImpl::Begin()
{
    TSL_CHECK_INTERNAL(m_content != nullptr && m_content->IsBalanced());
    m_output.RemoveAll();
}

void CContentWriterImpl::WriteToBytes(Tsl::CArray<std::uint8_t>& bytes)
{
    Begin();
    WriteItems();
    bytes = m_output;
}

// The text is complete before the stream is asked for its data, so an item that cannot be written
// leaves the old data in place.
void CContentWriterImpl::WriteToStream(AutoTypified::ITypifiedStream* stream)
{
    TSL_CHECK_INTERNAL(stream != nullptr);
    Begin();
    WriteItems();
    auto* data = dynamic_cast<CPdfObjectStream*>(stream->GetOrCreateStream());
    TSL_CHECK_INTERNAL(data != nullptr);
    data->ReplaceDecodedData(m_output);
    m_output.RemoveAll();
}

// While m_collecting is set, StreamBreak moves the text so far into m_pieces. In mode 1 the items
// q, stream break, Q give the pieces "q" and "  Q ": the second begins with the separator of the
// break and that of the item.
void CContentWriterImpl::WritePieces(Tsl::CArray<CByteArray>& pieces)
{
    Begin();
    m_pieces.RemoveAll();
    m_collecting = true;
    try {
        WriteItems();
    } catch (...) {
        // The flag must not outlive a failed write: a later WriteToBytes on this writer would
        // otherwise go on cutting its text into pieces.
        m_collecting = false;
        m_pieces.RemoveAll();
        throw;
    }
    // The last piece has no break item after it and is added here. This must come before
    // m_collecting is cleared, or StreamBreak would do nothing; the separator it leaves in the
    // buffer is dropped below.
    if (!m_output.IsEmpty())
        StreamBreak();
    m_collecting = false;
    m_output.RemoveAll();
    pieces = std::move(m_pieces);
    m_pieces.RemoveAll();
}

// An index from 0 up to the number of streams inserts the new streams there, the number itself
// putting them after the last; -1 replaces all the page's contents. An empty content gives no
// pieces: with -1 the page ends up without contents, with another index no stream is inserted.
void CContentWriterImpl::WriteToPage(AutoTypified::IPageObject* given, std::int32_t firstStreamIndex)
{
    TSL_CHECK_INTERNAL(given != nullptr && firstStreamIndex >= -1 && firstStreamIndex <= given->GetContentsCount());
    // Everything is written, one piece per stream break, before the page
    // changes: a write that fails leaves the page as it was.
    Tsl::CArray<CByteArray> pieces;
    WritePieces(pieces);
    // A page that the tree lists more than once is written for the one
    // listing it was handed out for, which becomes a page of its own, as
    // every writer of a page's content does (CPdfDocument::GetPageForWriting).
    Tsl::CPtr<AutoTypified::IPageObject> page(given);
    // Without a document, or with one that has no PDF document, the page given is written itself.
    if (CDocument* base = given->GetDocument()) {
        if (CPdfDocument* document = base->GetPdfDocument())
            page = document->GetPageForWriting(*given);
    }
    std::int32_t index = firstStreamIndex;
    if (index == -1) {
        // The page lets go of its Contents, which another page may share.
        page->RemoveContents();
        index = 0;
    }
    for (const CByteArray& piece : pieces) {
        // The index moves on with each piece to keep the pieces in order: three pieces written
        // from index 2 are inserted at 2, 3 and 4.
        Tsl::CPtr<AutoTypified::ITypifiedStream> stream = page->InsertNewContentsAt(index++);
        auto* data = dynamic_cast<CPdfObjectStream*>(stream->GetOrCreateStream());
        TSL_CHECK_INTERNAL(data != nullptr);
        data->ReplaceDecodedData(piece);
    }
}

// In a write to bytes or to a single stream a break leaves no trace: the items on both sides are
// set apart by the usual separator.
void CContentWriterImpl::StreamBreak()
{
    // Only a write into a page cuts its text into streams.
    if (!m_collecting)
        return;
    m_pieces.Add(m_output);
    m_output.RemoveAll();
    // The next stream begins apart from the end of this one: a reader that
    // takes the streams as one sees no token run into the next.
    Separator(true);
}

// An empty content gives no text at all, not even the closing separator. Otherwise the text ends
// in white space, so that whatever follows it cannot join the last operator.
void CContentWriterImpl::WriteItems()
{
    if (m_content->GetSize() == 0)
        return;
    for (std::int32_t i = 0; i < m_content->GetSize(); ++i) {
        IContentItem* item = m_content->GetItem(i);
        TSL_CHECK_INTERNAL(item != nullptr);
        WriteItem(*item);
    }
    Separator(true);
}

// Breaks are dealt with before the separator, as they write no text of their own. An empty buffer
// marks the first item, which needs nothing before it.
void CContentWriterImpl::WriteItem(IContentItem& item)
{
    const std::int32_t type = item.GetType();
    if (type == ContentStreamBreak) {
        // A break before anything was written has nothing to end.
        if (!m_output.IsEmpty())
            StreamBreak();
        return;
    }
    if (!m_output.IsEmpty()) {
        // A type belongs in this list only if its text begins with a name in every case, the slash
        // ending the token before it. Types left out, such as gs, get a space they could do
        // without in mode 1, which does no harm; a wrong entry would join two tokens.
        const bool startsWithName = type == ContentColorSpace || type == ContentFont ||
                                    type == ContentOpenMarkedCommand || type == ContentOpenMarkedArtefact ||
                                    type == ContentDrawExternalObject;
        Separator(!startsWithName);
    }
    switch (type) {
    case ContentPushGraphicsState:
        Put("q");
        return;
    case ContentPopGraphicsState:
        Put("Q");
        return;
    case ContentTextObject:
        WriteTextObject(*Tsl::CheckedCast<ITextContent>(&item));
        return;
    case ContentPath:
        WritePath(*Tsl::CheckedCast<IPathConstruction>(&item));
        return;
    case ContentDrawExternalObject:
        PutName(Tsl::CheckedCast<IDrawExternalObject>(&item)->GetXObjectName(), item);
        PutOperator("Do");
        return;
    case ContentShading:
        PutName(Tsl::CheckedCast<IShadingObject>(&item)->GetShadingName(), item);
        PutOperator("sh");
        return;
    case ContentInlineImage:
        WriteInlineImage(*Tsl::CheckedCast<IInlineImageContentItem>(&item));
        return;
    default:
        if (!WriteCommonItem(item))
            TSL_INTERNAL_ERROR();
        return;
    }
}

namespace {

// The item as the interface its type code names; another class is an
// internal error.
template <class I> const I& As(const IContentItem& item)
{
    const auto* typed = dynamic_cast<const I*>(&item);
    TSL_CHECK_INTERNAL(typed != nullptr);
    return *typed;
}

} // namespace

// Writes the items that may stand both in a content and in a text object. The caller has already
// put the separator. False means the type is not one of these and nothing was written, which both
// callers treat as an internal error.
bool CContentWriterImpl::WriteCommonItem(const IContentItem& item)
{
    // One number and an operator.
    const auto number = [&](double value, std::int32_t kind, const char* op) {
        PutNumber(value, kind);
        PutOperator(op);
    };
    // One integer and an operator.
    const auto integer = [&](std::int64_t value, const char* op) {
        PutInteger(value);
        PutOperator(op);
    };
    switch (item.GetType()) {
    case ContentRaw:
        Put(As<IRawContentItem>(item).GetText());
        return true;
    case ContentGrayColor:
    case ContentRgbColor:
    case ContentCmykColor:
    case ContentColorSC:
    case ContentColorSCN:
        WriteColor(As<IColor>(item));
        return true;
    case ContentMarkedContentPoint:
    case ContentOpenMarkedContentSequence: {
        const IMarkedContentElement* element = AsMarkedContentElement(&item);
        TSL_CHECK_INTERNAL(element != nullptr);
        WriteMarkedContent(*element, item.GetType() == ContentMarkedContentPoint);
        return true;
    }
    case ContentCloseMarkedContentSequence:
    case ContentCloseMarkedCommand:
        Put("EMC");
        return true;
    case ContentOpenMarkedCommand: {
        const IOpenMarkedCommand& command = As<IOpenMarkedCommand>(item);
        // The tag is the name of the structure type in the S key's
        // enumeration.
        Put("/");
        // A paragraph, structure type P, with MCID 3 gives "/P<</MCID 3>>BDC".
        Put(EnumToName<TStructureTreeElementDictS>(
            StructureTreeElementDictSTable, static_cast<TStructureTreeElementDictS>(command.GetStructureType())));
        Put("<</MCID ");
        PutInteger(command.GetMcid());
        Put(">>BDC");
        return true;
    }
    case ContentOpenMarkedArtefact: {
        const IOpenMarkedArtefact& artefact = As<IOpenMarkedArtefact>(item);
        const std::int32_t kind = artefact.GetArtefactType();
        const std::int32_t subtype = artefact.GetArtefactSubtype();
        // Type 0 with subtype 1 gives "/Artifact<</Type/Pagination/Subtype/Footer>>BDC", type 1
        // gives "/Artifact<</Type/Layout>>BDC". Each branch ends in BDC or BMC, so the EMC written
        // for the closing item always has a sequence to close.
        if (kind == 0) {
            Put("/Artifact<</Type/Pagination/Subtype/");
            Put(subtype >= 0 && subtype < 3 ? PaginationSubtypes[subtype] : "");
            Put(">>BDC");
        } else if (kind == 1 || kind == 2) {
            Put("/Artifact<</Type/");
            Put(ArtifactTypes[kind]);
            Put(">>BDC");
        } else {
            // An artefact of no known type is still an artefact.
            Put("/Artifact BMC");
        }
        return true;
    }
    case ContentColorSpace: {
        const IColorSpaceItem& cs = As<IColorSpaceItem>(item);
        PutName(cs.GetColorSpaceName(), item);
        PutOperator(cs.IsStroke() ? "CS" : "cs");
        return true;
    }
    case ContentConcatenateMatrix: {
        CPdfMatrix matrix;
        matrix.Elements[0] = matrix.Elements[3] = 1.0;
        As<IConcatenateMatrixes>(item).GetMatrix(matrix);
        PutMatrix(matrix);
        PutOperator("cm");
        return true;
    }
    case ContentFont: {
        const IFont& font = As<IFont>(item);
        PutName(font.GetFontName(), item);
        // The lambda puts no space before its number, so the one after the name is put here: "/F1
        // 12 Tf".
        Put(" ");
        number(font.GetFontSize(), TKind::KindFontSize, "Tf");
        return true;
    }
    case ContentLineDashPattern: {
        const ILineDashPattern& dash = As<ILineDashPattern>(item);
        Tsl::CArray<double> dashes;
        dash.GetDashArray(dashes);
        // The brackets are delimiters, so the phase follows without a space: dashes 3 and 2 with
        // phase 0 give "[3 2]0 d". An empty array gives "[]0 d", the solid line.
        Put("[");
        for (std::size_t i = 0; i < dashes.GetSize(); ++i) {
            if (i)
                Put(" ");
            PutNumber(dashes[i], TKind::KindDash);
        }
        Put("]");
        number(dash.GetDashPhase(), TKind::KindDash, "d");
        return true;
    }
    case ContentRenderingIntent:
        PutName(As<IRenderingIntent>(item).GetRenderingIntent(), item);
        PutOperator("ri");
        return true;
    case ContentExtGState:
        PutName(As<IExtGStateCommand>(item).GetExtGStateName(), item);
        PutOperator("gs");
        return true;
    case ContentCharSpacing:
        number(As<ICharSpacing>(item).GetCharSpacing(), TKind::KindCharacterSpacing, "Tc");
        return true;
    case ContentWordSpacing:
        number(As<IWordSpacing>(item).GetWordSpacing(), TKind::KindWordSpacing, "Tw");
        return true;
    case ContentHorzScaling:
        number(As<IHorzScaling>(item).GetHorzScaling(), TKind::KindHorizontalScaling, "Tz");
        return true;
    case ContentLeading:
        number(As<ILeading>(item).GetLeading(), TKind::KindLeading, "TL");
        return true;
    case ContentTextRise:
        number(As<ITextRise>(item).GetTextRise(), TKind::KindTextRise, "Ts");
        return true;
    case ContentLineWidth:
        number(As<ILineWidth>(item).GetLineWidth(), TKind::KindLineWidth, "w");
        return true;
    case ContentMiterLimit:
        number(As<IMiterLimit>(item).GetMiterLimit(), TKind::KindMiterLimit, "M");
        return true;
    case ContentFlatness:
        number(As<IFlatness>(item).GetFlatness(), TKind::KindFlatness, "i");
        return true;
    // The operands of Tr, J and j are codes, so they are written as integers and bypass the
    // precision settings.
    case ContentRenderMode:
        integer(As<IRenderMode>(item).GetRenderMode(), "Tr");
        return true;
    case ContentLineCap:
        integer(As<ILineCap>(item).GetLineCap(), "J");
        return true;
    case ContentLineJoin:
        integer(As<ILineJoin>(item).GetLineJoin(), "j");
        return true;
    case ContentOpenCompatibilitySection:
        Put("BX");
        return true;
    case ContentCloseCompatibilitySection:
        Put("EX");
        return true;
    default:
        return false;
    }
}

void CContentWriterImpl::WriteColor(const IColor& color)
{
    Tsl::CArray<double> components;
    color.GetComponents(components);
    const std::int32_t type = color.GetType();
    // Zero means that any number of components will do: SC and SCN take as many as the current
    // colour space has, which is not known here.
    const std::size_t needed = type == ContentGrayColor   ? 1
                               : type == ContentRgbColor  ? 3
                               : type == ContentCmykColor ? 4
                                                          : 0;
    TSL_CHECK_INTERNAL(needed == 0 || components.GetSize() == needed);
    // Each component brings the space after it, so the operator can follow at once, as in "1 0 0
    // RG".
    for (double component : components) {
        PutNumber(component, TKind::KindColorComponent);
        Put(" ");
    }
    const bool stroke = color.IsStroke();
    switch (type) {
    case ContentGrayColor:
        Put(stroke ? "G" : "g");
        return;
    case ContentRgbColor:
        Put(stroke ? "RG" : "rg");
        return;
    case ContentCmykColor:
        Put(stroke ? "K" : "k");
        return;
    case ContentColorSC:
        Put(stroke ? "SC" : "sc");
        return;
    case ContentColorSCN: {
        const Tsl::CString pattern = Tsl::CheckedCast<const IColorSCN>(&color)->GetPatternName();
        // The pattern name must come after the components, which are the tint of an uncoloured
        // pattern: "0.5  /P1 scn". A pattern without components is written as its name alone.
        if (!pattern.IsEmpty()) {
            Put(" ");
            PutName(pattern, color);
            Put(" ");
        }
        Put(stroke ? "SCN" : "scn");
        return;
    }
    default:
        TSL_INTERNAL_ERROR();
    }
}

// Writes a value and all it holds directly. References are written as references and not followed,
// so the recursion goes only as deep as the direct nesting. The item is passed down because the
// way its names are escaped applies to the keys too.
void CContentWriterImpl::PutValue(const CPdfValue& value, const Tsl::IObject& item)
{
    switch (value.GetType()) {
    case PdfValueObjRef:
        // References stand in property lists as they do in objects.
        Put(static_cast<const CPdfObjRef&>(value).ToText(m_document));
        return;
    case PdfValueDictionary: {
        const auto& dictionary = static_cast<const CPdfDictionary&>(value);
        Put("<<");
        for (std::int32_t i = 0; i < dictionary.GetCount(); ++i) {
            Tsl::CString key;
            dictionary.GetKeyAt(key, i);
            PutName(key, item);
            Put(" ");
            if (const CPdfValue* entry = dictionary.GetValueAt(i))
                PutValue(*entry, item);
            else
                Put("null");
            Put(" ");
        }
        Put(">>");
        return;
    }
    case PdfValueArray: {
        const auto& array = static_cast<const CPdfArray&>(value);
        Put("[");
        for (std::int32_t i = 0; i < array.GetSize(); ++i) {
            if (i)
                Put(" ");
            // A missing element is written as null and not skipped, since leaving it out would
            // shift the position of those after it.
            if (const CPdfValue* element = array.GetAt(i))
                PutValue(*element, item);
            else
                Put("null");
        }
        Put("]");
        return;
    }
    default:
        Put(PdfValueToString(&value));
        return;
    }
}

// Writes a value of the public interface, converting it only where it must. The text has to be the
// same as the overload above gives for the converted value, so a change of spacing or order in one
// belongs in the other.
void CContentWriterImpl::PutValue(const IPdfValue& value, const CPdfValueConverter& converter, const Tsl::IObject& item)
{
    // An integer (an MCID, most often) is written as its conversion writes
    // it, with no value made for that.
    if (value.GetType() == PdfValueInt) {
        if (const auto* number = ValueAs<const IPdfInt>(&value)) {
            PutInteger(number->GetValue());
            return;
        }
    }
    // A converted dictionary of many keys keeps them in the order of its
    // hash table: it is converted and written whole, as are other scalars.
    const auto* dictionary = value.GetType() == PdfValueDictionary ? ValueAs<const IPdfDict>(&value) : nullptr;
    if (dictionary && dictionary->GetCount() < CPdfDictionary::HashTableThreshold) {
        Put("<<");
        for (std::int32_t i = 0; i < dictionary->GetCount(); ++i) {
            // A key without a value is not stored by the conversion.
            const Tsl::CPtr<IPdfValue> entry = dictionary->GetValueAt(i);
            if (!entry)
                continue;
            PutName(dictionary->GetKeyAt(i), item);
            Put(" ");
            // The recursion comes back to this overload, so each nested value again chooses
            // between direct writing and conversion.
            PutValue(*entry, converter, item);
            Put(" ");
        }
        Put(">>");
        return;
    }
    const Tsl::CPtr<CPdfValue> converted = converter.ToInternalValue(&value);
    if (converted)
        PutValue(*converted, item);
    else
        Put("null");
}

// The operator follows from two things, whether this is a point and whether there are properties:
// MP and DP for points, BMC and BDC for sequences. A Span with MCID 3 gives "/Span <</MCID 3 >>
// BDC".
void CContentWriterImpl::WriteMarkedContent(const IMarkedContentElement& element, bool point)
{
    PutName(element.GetTag(), element);
    const Tsl::CPtr<IPdfValue> properties = element.GetProperties();
    if (!properties) {
        PutOperator(point ? "MP" : "BMC");
        return;
    }
    // The document is needed only from here on: marked content without properties is written
    // without one.
    TSL_CHECK_INTERNAL(m_document != nullptr && m_document->GetPdfDocument() != nullptr);
    const CPdfValueConverter converter(m_document->GetPdfDocument());
    Put(" ");
    PutValue(*properties, converter, element);
    PutOperator(point ? "DP" : "BDC");
}

// The document is required for its trailer, which the item needs to give its image. The data are
// read in full first, because whether they can be written as they are decides which dictionary
// goes with them.
void CContentWriterImpl::WriteInlineImage(IInlineImageContentItem& item)
{
    auto* pdfDocument = m_document ? dynamic_cast<IPdfDocument*>(m_document) : nullptr;
    TSL_CHECK_INTERNAL(pdfDocument != nullptr);
    IInlineImage* image = item.GetInlineImage(pdfDocument->GetTrailer());
    CByteArray data;
    ReadAll(*image->GetDataStream(), data);
    Tsl::CString dictionary = image->GetDictionaryText();
    if (HoldsInlineEnd(data)) {
        // The data would end the image early: it is written from an
        // ASCII85-encoded copy, the content's own image unchanged. Data that
        // is ASCII85 or hexadecimal text already gets a space between E and
        // I, which its decoding passes over.
        Tsl::CPtr<IInlineImage> copy = image->Clone();
        copy->EncodeAscii85();
        CByteArray encoded;
        ReadAll(*copy->GetDataStream(), encoded);
        // If encoding changed nothing, the data were text-encoded already and a space has to break
        // the pair. Otherwise data and dictionary are replaced together, as the dictionary names
        // the filters that the data need.
        if (encoded != data) {
            data = encoded;
            dictionary = copy->GetDictionaryText();
        } else {
            CByteArray spaced;
            for (std::size_t i = 0; i < data.GetSize(); ++i) {
                spaced.Add(data[i]);
                if (data[i] == 'E' && i + 1 < data.GetSize() && data[i + 1] == 'I')
                    spaced.Add(' ');
            }
            data = spaced;
        }
    }
    Put("BI");
    Separator(true);
    Put(dictionary);
    Separator(true);
    Put("ID");
    // Just one white-space character may follow ID; a reader takes any further byte for image
    // data. Both separator modes put one here.
    Separator(true);
    // Appended by length, as binary image data may hold zero bytes.
    m_output.Append(data.GetData(), data.GetSize());
    // A reader takes the line end before EI for the operator's.
    Put(InlineImageData::EndSeparator(data.GetData(), data.GetSize()));
    Put("EI");
}

// An empty text object leaves out BT and ET as well. One that is not balanced is refused before
// its BT is written.
void CContentWriterImpl::WriteTextObject(ITextContent& text)
{
    if (text.GetSize() == 0)
        return;
    TSL_CHECK_INTERNAL(text.IsBalanced());
    Put("BT");
    for (std::int32_t i = 0; i < text.GetSize(); ++i) {
        ITextContentItem* item = text.GetAt(i);
        TSL_CHECK_INTERNAL(item != nullptr);
        WriteTextItem(*item);
    }
    Separator(true);
    Put("ET");
}

void CContentWriterImpl::WriteTextItem(ITextContentItem& item)
{
    const std::int32_t type = item.GetTextItemType();
    // A text object may run over several streams: its BT then stands in one piece and its ET in a
    // later one, and they meet again when a reader joins the streams.
    if (type == TextStreamBreak) {
        StreamBreak();
        return;
    }
    // A text string is listed with the names because it begins with a bracket, a parenthesis or an
    // angle bracket, all of them delimiters.
    const bool startsWithName = type == TextColorSpace || type == TextFont || type == TextString ||
                                type == TextOpenMarkedCommand || type == TextOpenMarkedArtefact;
    Separator(!startsWithName);
    switch (type) {
    case TextString:
        WriteTextString(*Tsl::CheckedCast<ITextContentString>(&item));
        return;
    case TextSetMatrix: {
        CPdfMatrix matrix;
        matrix.Elements[0] = matrix.Elements[3] = 1.0;
        Tsl::CheckedCast<ISetTextMatrix>(&item)->GetMatrix(matrix);
        PutMatrix(matrix);
        PutOperator("Tm");
        return;
    }
    case TextChangeMatrix: {
        auto* td = Tsl::CheckedCast<IChangeTextMatrix>(&item);
        double tx = 0.0, ty = 0.0;
        td->GetOffset(tx, ty);
        PutNumber(tx, TKind::KindMatrix);
        Put(" ");
        PutNumber(ty, TKind::KindMatrix);
        // TD also sets the leading, to minus its vertical offset, so writing Td in its place would
        // move the lines of a later T*.
        PutOperator(td->IsSetLeading() ? "TD" : "Td");
        return;
    }
    case TextChangeMatrixByLeading:
        Put("T*");
        return;
    default:
        // The other text items are content items too, with their type code.
        const auto* common = dynamic_cast<const IContentItem*>(&item);
        if (!common || !WriteCommonItem(*common))
            TSL_INTERNAL_ERROR();
        return;
    }
}

// The plain Tj form serves a single string without adjustments; anything else needs the array.
// Strings "ab" and "c" with leading adjustment -20 and 30 between them give "[-20(ab)30(c)]TJ".
void CContentWriterImpl::WriteTextString(const ITextContentString& string)
{
    const std::int32_t count = string.GetCount();
    if (count == 0)
        return;
    const double leading = string.GetLeadingAdjustment();
    const bool array = count > 1 || leading != 0.0 || string.GetAdjustment(0) != 0.0;
    if (array)
        Put("[");
    // Adjustments in the digits of character spacing: none is dropped.
    if (leading != 0.0)
        PutNumber(leading, TKind::KindCharacterSpacing);
    CByteArray bytes;
    CByteArray encoded;
    for (std::int32_t i = 0; i < count; ++i) {
        string.GetString(i, bytes);
        std::int32_t mode = PdfStringLiteral;
        // The compact mode writes plain literals whatever the bytes. The other mode chooses for
        // each string: one byte below 32 or above 127 turns that whole string to hexadecimal, so a
        // single TJ may hold both forms.
        if (m_separatorMode != 1) {
            mode = PdfStringLiteralEscaped;
            for (BYTE byte : bytes) {
                if (byte < 32 || byte > 127)
                    mode = PdfStringHex;
            }
        }
        EncodePdfString(bytes, encoded, mode);
        m_output.Append(encoded.GetData(), encoded.GetSize());
        const double adjustment = string.GetAdjustment(i);
        // Between two strings the adjustment is written even when it is zero; after the last one a
        // zero is left out.
        if (i + 1 < count || adjustment != 0.0)
            PutNumber(adjustment, TKind::KindCharacterSpacing);
    }
    Put(array ? "]TJ" : "Tj");
}

// Each construction operator ends in a separator, so the painting operator can follow directly: "0
// 0 m 10 0 l S" in mode 1.
void CContentWriterImpl::WritePath(const IPathConstruction& path)
{
    for (std::int32_t i = 0; i < path.GetSize(); ++i) {
        WritePathItem(*path.GetAt(i));
        Separator(true);
    }
    const std::int32_t painting = path.GetPaintingOperator();
    // Such a path goes on in a later path object, past the items that interrupted it. A painting
    // operator here, even n, would end the path too early.
    if (painting == PaintContinued)
        return;
    // A path without a painting operator ends without painting.
    if (painting == -1) {
        Put("n");
        return;
    }
    // The codes that are no index into the table were dealt with above; what is left must name an
    // entry of it.
    TSL_CHECK_INTERNAL(painting >= 0 && painting <= PaintNone);
    Put(PaintingOperators[painting]);
}

void CContentWriterImpl::WritePathItem(const IPathConstructionItem& item)
{
    // Each point ends in a space, so the operator letter follows at once. Width and height go
    // through the same helper as a pair, with their signs kept.
    const auto point = [this](const CPdfPoint& p) {
        PutNumber(p.X, TKind::KindPathCoordinate);
        Put(" ");
        PutNumber(p.Y, TKind::KindPathCoordinate);
        Put(" ");
    };
    switch (item.GetPathItemType()) {
    case PathRectangle: {
        double x, y, width, height;
        Tsl::CheckedCast<const IRectanglePath>(&item)->GetRectangle(x, y, width, height);
        point({x, y});
        point({width, height});
        Put("re");
        return;
    }
    case PathMoveTo:
        point(Tsl::CheckedCast<const IPathCurrentPoint>(&item)->GetPoint());
        Put("m");
        return;
    case PathLineTo:
        point(Tsl::CheckedCast<const IPathLineTo>(&item)->GetPoint());
        Put("l");
        return;
    case PathCurveC: {
        auto* c = Tsl::CheckedCast<const IPathCubicBezierC>(&item);
        point(c->GetPoint1());
        point(c->GetPoint2());
        point(c->GetPoint3());
        Put("c");
        return;
    }
    // The v and y curves have two points where c has three: with v the current point serves as
    // first control point, with y the end point serves as the second.
    case PathCurveV: {
        auto* v = Tsl::CheckedCast<const IPathCubicBezierV>(&item);
        point(v->GetPoint1());
        point(v->GetPoint2());
        Put("v");
        return;
    }
    case PathCurveY: {
        auto* y = Tsl::CheckedCast<const IPathCubicBezierY>(&item);
        point(y->GetPoint1());
        point(y->GetPoint2());
        Put("y");
        return;
    }
    case PathCloseSubpath:
        Put("h");
        return;
    // W and W* only mark the path for clipping; the clip takes effect with the painting operator,
    // which WritePath therefore puts after all the items.
    case PathClipNonZero:
        Put("W");
        return;
    case PathClipEvenOdd:
        Put("W*");
        return;
    default:
        TSL_INTERNAL_ERROR();
    }
}

// The document is handed to the writer for the properties, references and inline images of the
// content. The text is that of one stream, with stream breaks passed over.
void WriteContentText(CDocument& document, IContent& content, CByteArray& text)
{
    Tsl::CPtr<CContentWriterImpl> writer(new CContentWriterImpl());
    writer->SetContent(&content);
    writer->SetBaseDocument(&document);
    writer->WriteToBytes(text);
}

void RegisterContentWriterClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CContentWriterImpl>(ContentWriterClassName, type);
}

} // namespace Quillon
