#include "Content/InlineImageData.h"

#include "Content/ContentValues.h"
#include "Syntax/PdfLexemeStack.h"
#include "Syntax/PdfSyntaxParser.h"

#include <limits>

namespace Quillon::InlineImageData {

namespace {

CPdfValue* LookupEither(const CPdfDictionary& dictionary, const char* abbreviation, const char* full)
{
    CPdfValue* value = dictionary.Lookup(abbreviation);
    return value ? value : dictionary.Lookup(full);
}

std::int64_t PositiveInteger(const CPdfDictionary& dictionary, const char* abbreviation, const char* full)
{
    const CPdfInt* value = ContentValues::Int(LookupEither(dictionary, abbreviation, full));
    return value && value->GetValue() > 0 ? value->GetValue() : -1;
}

// The components of a colour space an inline image may name without the
// resources; -1 for any other.
std::int64_t Components(CPdfValue* space)
{
    const CPdfName* family = ContentValues::Name(space);
    std::int32_t elements = 0;
    CPdfArray* array = ContentValues::Array(space);
    if (array) {
        elements = array->GetSize();
        family = elements > 0 ? ContentValues::Name(array->GetAt(0)) : nullptr;
    }
    if (!family)
        return -1;
    const Tsl::CString name = family->GetName();
    if (name == "G" || name == "DeviceGray" || name == "CalGray")
        return 1;
    if (name == "RGB" || name == "DeviceRGB" || name == "CalRGB" || name == "Lab")
        return 3;
    if (name == "CMYK" || name == "DeviceCMYK")
        return 4;
    if (array && (name == "I" || name == "Indexed" || name == "Separation"))
        return 1;
    if (array && name == "DeviceN" && elements > 1) {
        const CPdfArray* names = ContentValues::Array(array->GetAt(1));
        return names && names->GetSize() > 0 ? names->GetSize() : -1;
    }
    return -1;
}

} // namespace

const char* AsciiDataEnd(const CPdfDictionary& dictionary)
{
    CPdfValue* filters = LookupEither(dictionary, "F", "Filter");
    if (CPdfArray* array = ContentValues::Array(filters))
        filters = array->GetSize() > 0 ? array->GetAt(0) : nullptr;
    const CPdfName* name = ContentValues::Name(filters);
    if (!name)
        return nullptr;
    const Tsl::CString filter = name->GetName();
    if (filter == "A85" || filter == "ASCII85Decode")
        return "~>";
    if (filter == "AHx" || filter == "ASCIIHexDecode")
        return ">";
    return nullptr;
}

std::int64_t UnfilteredLength(const CPdfDictionary& dictionary)
{
    CPdfValue* filters = LookupEither(dictionary, "F", "Filter");
    const CPdfArray* filterArray = ContentValues::Array(filters);
    if (filters && !ContentValues::IsNull(filters) && !(filterArray && filterArray->GetSize() == 0))
        return -1;
    const std::int64_t width = PositiveInteger(dictionary, "W", "Width");
    const std::int64_t height = PositiveInteger(dictionary, "H", "Height");
    if (width < 0 || height < 0)
        return -1;
    std::int64_t components = 1;
    std::int64_t bits = 1;
    CPdfValue* maskValue = LookupEither(dictionary, "IM", "ImageMask");
    const CPdfBool* mask = ContentValues::As<CPdfBool, PdfValueBool>(maskValue);
    if (!mask || !mask->GetValue()) {
        bits = PositiveInteger(dictionary, "BPC", "BitsPerComponent");
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
            return -1;
        components = Components(LookupEither(dictionary, "CS", "ColorSpace"));
        if (components < 0)
            return -1;
    }
    // Past this no inline image is read by length: the lexer looks that far
    // ahead at most.
    constexpr std::int64_t Limit = std::int64_t{1} << 40;
    if (width > Limit / (components * bits))
        return -1;
    const std::int64_t row = (width * components * bits + 7) / 8;
    if (row > Limit / height)
        return -1;
    return row * height;
}

void AnnounceData(CPdfLexemesBufferedSupplier& supplier, const CPdfDictionary& dictionary)
{
    auto* lexer = dynamic_cast<CPdfSyntaxParser*>(supplier.GetSupplier());
    if (!lexer)
        return;
    // Data in an ASCII encoding run up to the encoding's end, an "EI" inside
    // them included.
    if (const char* marker = AsciiDataEnd(dictionary))
        lexer->SetInlineDataEnd(marker);
    else
        lexer->SetInlineDataLength(UnfilteredLength(dictionary));
}

const char* EndSeparator(const std::uint8_t* data, std::size_t size)
{
    // A reader takes a line feed before EI, or a carriage return and a line
    // feed, for the operator's: data ending in a carriage return keep it when
    // both follow.
    return size > 0 && data[size - 1] == '\r' ? "\r\n" : "\n";
}

} // namespace Quillon::InlineImageData
