// A listing of parsed content, one operator a line in content-stream syntax,
// the items of text objects and paths indented. It reads the items only
// through the library's public interfaces, as a host does.
#pragma once

#include "Quillon/ContentItems.h"
#include "Quillon/TypifiedItem.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace QuillonExample {

// Turns a parsed content back into text by walking its items in order and joining the lines into
// one string. ListContent chooses the form of a top-level item by its type. It sends the parts of
// a text object to TextItemLine and those of a path to PathItemLine, while CommonItemLine serves
// the remaining items both at top level and inside text objects. Beneath these, small stateless
// formatters write numbers, names, strings and nested values. What has no operator to show is
// written after a percent sign, which content syntax reads as a comment.
inline std::string Number(double value)
{
    // Infinity and NaN have no spelling in content syntax, so they become 0 and the operator keeps
    // its count of operands.
    if (!std::isfinite(value))
        return "0";
    // Fixed notation of a double can run to more than 300 characters, for the largest values as
    // well as for the smallest fractions, so the buffer must not be cut to the size of an ordinary
    // number.
    char buffer[400];
    // Without a precision, to_chars gives the shortest digits that read back as the same double,
    // with a point in any locale: 12.50 gives 12.5 and 3.0 gives 3. The fixed format matters
    // because content syntax has no exponents. No terminating zero is written, hence the string is
    // built up to result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// Writes a name with its slash, escaping bytes that would end the name or be misread as # and two
// hex digits. A name of the bytes "A B" becomes /A#20B, since the space 0x20 splits into 2 and 0.
// An empty name gives the slash alone.
inline std::string NameText(const Tsl::CString& name)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string text = "/";
    // The byte must be unsigned: with a signed char, values from 0x80 up would be negative and
    // would index Hex out of its range.
    for (unsigned char byte : name.Std()) {
        // The number sign is in the list although it is no delimiter; left bare, it would look
        // like the start of an escape.
        const bool regular = byte > 0x20 && byte < 0x7F && std::string("#/%()<>[]{}").find(static_cast<char>(byte)) ==
                                                                   std::string::npos;
        if (regular) {
            text.push_back(static_cast<char>(byte));
        } else {
            text += '#';
            text += Hex[byte >> 4];
            text += Hex[byte & 15];
        }
    }
    return text;
}

// Writes bytes as a literal string in parentheses. Parentheses are escaped even when balanced, so
// no nesting has to be tracked.
inline std::string StringText(const Tsl::CArray<std::uint8_t>& bytes)
{
    std::string text = "(";
    for (std::uint8_t byte : bytes) {
        if (byte == '(' || byte == ')' || byte == '\\') {
            text += '\\';
            text += static_cast<char>(byte);
        } else if (byte < 0x20 || byte >= 0x7F) {
            // The octal escape has three digits at all times, so that a digit following in the
            // string is not taken into it. Byte 0xE9 is 233, which gives 3, 5 and 1, thus \351; a
            // line feed gives \012.
            text += '\\';
            text += static_cast<char>('0' + (byte >> 6));
            text += static_cast<char>('0' + ((byte >> 3) & 7));
            text += static_cast<char>('0' + (byte & 7));
        } else {
            text += static_cast<char>(byte);
        }
    }
    return text + ")";
}

// Writes a value with the values nested in it by calling itself for dictionary entries and array
// elements. A null pointer and a type without a case here both come out as null.
inline std::string ValueText(const Quillon::IPdfValue* value)
{
    using namespace Quillon;
    if (!value)
        return "null";
    switch (value->GetType()) {
    // A reference is printed as its two numbers and not followed, so an object that refers back to
    // itself through one does not make the recursion endless.
    case PdfValueObjRef: {
        const auto* ref = dynamic_cast<const IPdfRef*>(value);
        return std::to_string(ref->GetObjectNumber()) + " " + std::to_string(ref->GetGeneration()) + " R";
    }
    case PdfValueDictionary: {
        const auto* dictionary = dynamic_cast<const IPdfDict*>(value);
        std::string text = "<<";
        // The space goes before each key and before the closing brackets, so an empty dictionary
        // reads "<< >>" and one entry reads "<< /MCID 3 >>".
        for (std::int32_t i = 0; i < dictionary->GetCount(); ++i)
            text += " " + NameText(dictionary->GetKeyAt(i)) + " " + ValueText(dictionary->GetValueAt(i).Get());
        return text + " >>";
    }
    case PdfValueArray: {
        const auto* array = dynamic_cast<const IPdfArray*>(value);
        std::string text = "[";
        for (std::int32_t i = 0; i < array->GetCount(); ++i)
            text += (i ? " " : "") + ValueText(array->GetAt(i).Get());
        return text + "]";
    }
    case PdfValueString: {
        const Tsl::CUnicodeString unicode = dynamic_cast<const IPdfString*>(value)->GetText();
        Tsl::CArray<std::uint8_t> bytes;
        // The text is brought back to one byte a character: codes below 256 keep their value and
        // others turn into a question mark, so U+20AC shows as "?". The output is for reading and
        // does not carry such strings over exactly.
        for (std::size_t i = 0; i < unicode.GetLength(); ++i)
            bytes.Add(static_cast<std::uint8_t>(unicode[i] < 256 ? unicode[i] : '?'));
        return StringText(bytes);
    }
    case PdfValueFloat:
        return Number(dynamic_cast<const IPdfFloat*>(value)->GetValue());
    case PdfValueInt:
        return std::to_string(dynamic_cast<const IPdfInt*>(value)->GetValue());
    case PdfValueName:
        return NameText(dynamic_cast<const IPdfName*>(value)->GetName());
    case PdfValueBool:
        return dynamic_cast<const IPdfBool*>(value)->GetValue() ? "true" : "false";
    default:
        return "null";
    }
}

// Leaves a space after the last number too, so a caller can append the operator directly: 1 and
// 0.5 give "1 0.5 ". An empty array gives an empty string, without a stray space.
inline std::string Numbers(const Tsl::CArray<double>& values)
{
    std::string text;
    for (double value : values)
        text += Number(value) + " ";
    return text;
}

// Ends with a space like Numbers, so that "cm" or "Tm" can follow at once.
inline std::string MatrixText(const Quillon::CPdfMatrix& matrix)
{
    std::string text;
    for (double element : matrix.Elements)
        text += Number(element) + " ";
    return text;
}

// The line of an item that may stand in content and in text objects alike;
// empty for the items of one place only.
inline std::string CommonItemLine(const Tsl::IObject* item)
{
    using namespace Quillon;
    // The casts from here down are tried in turn and the first interface that fits decides the
    // line. An item that implements several of them is therefore listed by the earliest, which
    // makes the order of the tests part of the result.
    if (auto* raw = dynamic_cast<const IRawContentItem*>(item))
        return raw->GetText().Std() + (raw->GetOperator().IsEmpty() ? "  % no operator" : "");
    if (auto* color = dynamic_cast<const IColor*>(item)) {
        Tsl::CArray<double> components;
        color->GetComponents(components);
        const bool stroke = color->IsStroke();
        std::string op;
        switch (color->GetType()) {
        case ContentGrayColor: op = stroke ? "G" : "g"; break;
        case ContentRgbColor: op = stroke ? "RG" : "rg"; break;
        case ContentCmykColor: op = stroke ? "K" : "k"; break;
        case ContentColorSC: op = stroke ? "SC" : "sc"; break;
        // Colour types other than the four above are read through IColorSCN, so a new type that
        // does not implement it needs its own case. The pattern name belongs after the components:
        // 0.5 with the pattern P1 gives "0.5 /P1 scn" when filling.
        default: {
            const auto* scn = dynamic_cast<const IColorSCN*>(item);
            op = (scn->GetPatternName().IsEmpty() ? "" : NameText(scn->GetPatternName()) + " ") +
                 (stroke ? "SCN" : "scn");
            break;
        }
        }
        return Numbers(components) + op;
    }
    if (auto* marked = dynamic_cast<const IMarkedContentElement*>(item)) {
        const bool point = marked->GetType() == ContentMarkedContentPoint;
        const Tsl::CPtr<IPdfValue> properties = marked->GetProperties();
        // The presence of properties selects the operator: MP or BMC takes the tag alone, DP or
        // BDC the tag and the properties. The pointer has to be tested here, as ValueText would
        // print a null one as an operand.
        if (!properties)
            return NameText(marked->GetTag()) + (point ? " MP" : " BMC");
        return NameText(marked->GetTag()) + " " + ValueText(properties.Get()) + (point ? " DP" : " BDC");
    }
    if (dynamic_cast<const ICloseMarkedContentSequence*>(item) || dynamic_cast<const ICloseMarkedCommand*>(item))
        return "EMC";
    if (auto* cs = dynamic_cast<const IColorSpaceItem*>(item))
        return NameText(cs->GetColorSpaceName()) + (cs->IsStroke() ? " CS" : " cs");
    if (auto* tc = dynamic_cast<const ICharSpacing*>(item))
        return Number(tc->GetCharSpacing()) + " Tc";
    if (auto* tw = dynamic_cast<const IWordSpacing*>(item))
        return Number(tw->GetWordSpacing()) + " Tw";
    if (auto* tz = dynamic_cast<const IHorzScaling*>(item))
        return Number(tz->GetHorzScaling()) + " Tz";
    if (auto* tl = dynamic_cast<const ILeading*>(item))
        return Number(tl->GetLeading()) + " TL";
    if (auto* tf = dynamic_cast<const IFont*>(item))
        return NameText(tf->GetFontName()) + " " + Number(tf->GetFontSize()) + " Tf";
    if (auto* tr = dynamic_cast<const IRenderMode*>(item))
        return std::to_string(tr->GetRenderMode()) + " Tr";
    if (auto* ts = dynamic_cast<const ITextRise*>(item))
        return Number(ts->GetTextRise()) + " Ts";
    if (auto* gs = dynamic_cast<const IExtGStateCommand*>(item))
        return NameText(gs->GetExtGStateName()) + " gs";
    if (auto* w = dynamic_cast<const ILineWidth*>(item))
        return Number(w->GetLineWidth()) + " w";
    if (auto* d = dynamic_cast<const ILineDashPattern*>(item)) {
        Tsl::CArray<double> dashes;
        d->GetDashArray(dashes);
        std::string text = Numbers(dashes);
        // Numbers leaves a space at the end, which is dropped before the bracket. The test guards
        // pop_back against an empty array, which stands for a solid line and is written "[] 0 d"
        // with phase 0.
        if (!text.empty())
            text.pop_back();
        return "[" + text + "] " + Number(d->GetDashPhase()) + " d";
    }
    if (auto* cap = dynamic_cast<const ILineCap*>(item))
        return std::to_string(cap->GetLineCap()) + " J";
    if (auto* join = dynamic_cast<const ILineJoin*>(item))
        return std::to_string(join->GetLineJoin()) + " j";
    if (auto* limit = dynamic_cast<const IMiterLimit*>(item))
        return Number(limit->GetMiterLimit()) + " M";
    if (auto* flatness = dynamic_cast<const IFlatness*>(item))
        return Number(flatness->GetFlatness()) + " i";
    if (auto* intent = dynamic_cast<const IRenderingIntent*>(item))
        return NameText(intent->GetRenderingIntent()) + " ri";
    if (auto* cm = dynamic_cast<const IConcatenateMatrixes*>(item)) {
        CPdfMatrix matrix;
        cm->GetMatrix(matrix);
        return MatrixText(matrix) + "cm";
    }
    if (dynamic_cast<const IOpenCompatibilitySection*>(item))
        return "BX";
    if (dynamic_cast<const ICloseCompatibilitySection*>(item))
        return "EX";
    if (dynamic_cast<const IContentStreamBreak*>(item))
        return "% stream break";
    if (auto* command = dynamic_cast<const IOpenMarkedCommand*>(item))
        return "% marked command " + std::to_string(command->GetStructureType()) + " MCID " +
               std::to_string(command->GetMcid());
    if (auto* artefact = dynamic_cast<const IOpenMarkedArtefact*>(item))
        return "% artefact " + std::to_string(artefact->GetArtefactType());
    // Callers still add their line break to this empty text, so an unrecognised item leaves a
    // blank line in the listing instead of vanishing.
    return std::string();
}

// Writes one item of a text object without indent or line break, which ListContent adds. The type
// chooses the interface to cast to, so the two must agree for an item.
inline std::string TextItemLine(const Quillon::ITextContentItem* item)
{
    using namespace Quillon;
    switch (item->GetTextItemType()) {
    case TextString: {
        // String items are all written in the array form of TJ, even one string without
        // adjustments. An adjustment stands after the string it is stored with, and zeros are left
        // out: "A" with -120 and "B" with 0 give "[(A) -120 (B)] TJ". The leading adjustment comes
        // before the first string.
        const auto* string = dynamic_cast<const ITextContentString*>(item);
        std::string text = "[";
        if (string->GetLeadingAdjustment() != 0.0)
            text += Number(string->GetLeadingAdjustment()) + " ";
        for (std::int32_t i = 0; i < string->GetCount(); ++i) {
            Tsl::CArray<std::uint8_t> bytes;
            string->GetString(i, bytes);
            text += StringText(bytes);
            if (string->GetAdjustment(i) != 0.0)
                text += " " + Number(string->GetAdjustment(i)) + " ";
        }
        return text + "] TJ";
    }
    case TextSetMatrix: {
        CPdfMatrix matrix;
        dynamic_cast<const ISetTextMatrix*>(item)->GetMatrix(matrix);
        return MatrixText(matrix) + "Tm";
    }
    case TextChangeMatrix: {
        const auto* td = dynamic_cast<const IChangeTextMatrix*>(item);
        double tx, ty;
        td->GetOffset(tx, ty);
        // TD moves by the same offset as Td but also sets the leading, so the flag has to show in
        // the operator.
        return Number(tx) + " " + Number(ty) + (td->IsSetLeading() ? " TD" : " Td");
    }
    case TextChangeMatrixByLeading:
        return "T*";
    // Font, spacing, colour and similar settings may stand between the strings and share their
    // wording with the top level.
    default:
        return CommonItemLine(item);
    }
}

inline const char* PaintingText(std::int32_t painting)
{
    // The position in the table is the painting number, so the order must follow the library's
    // numbering: 4 gives "f*" and 9 gives "n". The bound in the test below must change with the
    // table.
    static const char* const Operators[] = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
    if (painting >= 0 && painting < 10)
        return Operators[painting];
    return "% the path goes on";
}

inline std::string PathItemLine(const Quillon::IPathConstructionItem* item)
{
    using namespace Quillon;
    // The point ends with a space, so points can be chained and the operator added without
    // separators.
    const auto point = [](const CPdfPoint& p) { return Number(p.X) + " " + Number(p.Y) + " "; };
    switch (item->GetPathItemType()) {
    case PathRectangle: {
        double x, y, width, height;
        dynamic_cast<const IRectanglePath*>(item)->GetRectangle(x, y, width, height);
        return Number(x) + " " + Number(y) + " " + Number(width) + " " + Number(height) + " re";
    }
    case PathMoveTo:
        return point(dynamic_cast<const IPathCurrentPoint*>(item)->GetPoint()) + "m";
    case PathLineTo:
        return point(dynamic_cast<const IPathLineTo*>(item)->GetPoint()) + "l";
    case PathCurveC: {
        const auto* c = dynamic_cast<const IPathCubicBezierC*>(item);
        return point(c->GetPoint1()) + point(c->GetPoint2()) + point(c->GetPoint3()) + "c";
    }
    // The v and y curves carry two points because one control point coincides with an end of the
    // curve: the current point for v, the final point for y.
    case PathCurveV: {
        const auto* v = dynamic_cast<const IPathCubicBezierV*>(item);
        return point(v->GetPoint1()) + point(v->GetPoint2()) + "v";
    }
    case PathCurveY: {
        const auto* y = dynamic_cast<const IPathCubicBezierY*>(item);
        return point(y->GetPoint1()) + point(y->GetPoint2()) + "y";
    }
    case PathCloseSubpath:
        return "h";
    // Clipping is listed as an item of the path, so W or W* comes out ahead of the painting
    // operator, as the syntax requires.
    case PathClipNonZero:
        return "W";
    case PathClipEvenOdd:
        return "W*";
    default:
        return "% unknown path item";
    }
}

// The listing of a content. The trailer, when given, lets inline images show
// their dictionaries.
inline std::string ListContent(Quillon::IContent& content, Quillon::AutoTypified::ITypifiedItem* trailer = nullptr)
{
    using namespace Quillon;
    std::string listing;
    for (std::int32_t i = 0; i < content.GetSize(); ++i) {
        IContentItem* item = content.GetItem(i);
        switch (item->GetType()) {
        case ContentTextObject: {
            auto* text = dynamic_cast<ITextContent*>(item);
            listing += "BT\n";
            for (std::int32_t j = 0; j < text->GetSize(); ++j)
                listing += "  " + TextItemLine(text->GetAt(j)) + "\n";
            listing += "ET\n";
            break;
        }
        case ContentPath: {
            auto* path = dynamic_cast<IPathConstruction*>(item);
            for (std::int32_t j = 0; j < path->GetSize(); ++j)
                listing += "  " + PathItemLine(path->GetAt(j)) + "\n";
            // The painting operator ends the path and so follows its items, without indent. A
            // filled rectangle gives "  10 20 100 50 re" and then "f".
            listing += std::string(PaintingText(path->GetPaintingOperator())) + "\n";
            break;
        }
        case ContentPushGraphicsState:
            listing += "q\n";
            break;
        case ContentPopGraphicsState:
            listing += "Q\n";
            break;
        case ContentDrawExternalObject:
            listing += NameText(dynamic_cast<IDrawExternalObject*>(item)->GetXObjectName()) + " Do\n";
            break;
        case ContentShading:
            listing += NameText(dynamic_cast<IShadingObject*>(item)->GetShadingName()) + " sh\n";
            break;
        case ContentInlineImage: {
            auto* image = dynamic_cast<IInlineImageContentItem*>(item);
            // The dictionary and data size are reached through a view that needs the trailer. Only
            // the number of data bytes is shown, so this line describes the image and cannot be
            // parsed back as one.
            if (trailer) {
                IInlineImage* view = image->GetInlineImage(trailer);
                listing += "BI " + view->GetDictionaryText().Std() + " ID (" + std::to_string(view->GetDataSize()) +
                           " bytes) EI\n";
            } else {
                listing += "BI ... EI\n";
            }
            break;
        }
        // Item types without a case above depend on CommonItemLine; a new type has to be added in
        // one of the two places to get a line with text.
        default:
            listing += CommonItemLine(item) + "\n";
            break;
        }
    }
    return listing;
}

} // namespace QuillonExample
