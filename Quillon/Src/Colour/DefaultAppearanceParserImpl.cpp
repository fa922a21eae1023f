/*
 * Turns a default-appearance string into a font, a size, a character spacing and a colour, and
 * back again. Reading parses the string as a content stream into a temporary content and walks its
 * items in order, so a later operator overrides an earlier one of its kind, and a field with no
 * operator keeps the value the caller put there. Writing fills a temporary content and lets a
 * content writer turn it into bytes. Reading needs the document set beforehand, because parsing
 * and colour conversion both use it; writing does not.
 */
#include "Colour/DefaultAppearanceParserImpl.h"

#include "Colour/ColorSpaceStorage.h"
#include "Content/ContentStreamParser.h"
#include "Content/ContentWriterImpl.h"
#include "Documents/PdfDocumentImpl.h"
#include "Quillon/ContentItems.h"
#include "Streams/CommonStreams.h"
#include "Tsl/Object.h"

namespace Quillon {

namespace {

// The 32-bit RGB value of a colour operator's components in the device space
// of the document; false when the space makes no colour of them.
bool DeviceColourToRgb(CPdfDocument& document, std::int32_t type, const Tsl::CArray<double>& components,
                       std::uint32_t& rgb)
{
    HighlevelContent::CColorSpaceStorage& storage = *document.GetColorSpaceStorage();
    HighlevelContent::IColorSpace* space = nullptr;
    // A type that is neither gray nor RGB is taken as CMYK, so the caller must pass one of the
    // three device colour types.
    if (type == ContentGrayColor)
        space = storage.GetDeviceGray();
    else if (type == ContentRgbColor)
        space = storage.GetDeviceRGB();
    else
        space = storage.GetDeviceCMYK();
    Tsl::CPtr<HighlevelContent::IColor> colour = space->CreateColorFromComponents(components);
    if (!colour)
        return false;
    rgb = space->ConvertToRGB(colour.Get());
    return true;
}

} // namespace

void CDefaultAppearanceParser::Parse(const Tsl::CUnicodeString& text, CDefaultAppearanceInfo& info)
{
    if (!m_document)
        TSL_INTERNAL_ERROR();
    // Counted: the lexer holds the stream it reads.
    Tsl::CPtr<Image::CReadImageStream> data(new CStringReadStream(text.ToCodePage(0)));
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    ParseContentStream(*m_document, *data, *content, nullptr);
    for (std::int32_t i = 0; i < content->GetSize(); ++i) {
        IContentItem* item = content->GetAt(i);
        switch (item->GetType()) {
        case ContentFont: {
            auto* font = Tsl::CheckedCast<IFont>(item);
            info.FontName = font->GetFontName().ToUnicode(0);
            info.FontSize = font->GetFontSize();
            break;
        }
        case ContentCharSpacing:
            info.CharSpacing = Tsl::CheckedCast<ICharSpacing>(item)->GetCharSpacing();
            break;
        case ContentGrayColor:
        case ContentRgbColor:
        case ContentCmykColor: {
            Tsl::CArray<double> components;
            Tsl::CheckedCast<IColor>(item)->GetComponents(components);
            std::uint32_t rgb = 0;
            // When the components make no colour, info.Color keeps what an earlier operator or the
            // caller gave it.
            if (DeviceColourToRgb(*m_document, item->GetType(), components, rgb))
                info.Color = rgb;
            break;
        }
        default:
            break;
        }
    }
}

void CDefaultAppearanceParser::Write(const CDefaultAppearanceInfo& info, Tsl::CUnicodeString& text)
{
    Tsl::CPtr<IContentWriter> writer = Tsl::CreateObject<IContentWriter>(ContentWriterClassName);
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    if (!info.FontName.IsEmpty())
        content->AddFont(info.FontName.ToCodePage(0), info.FontSize);
    // Zero is the initial character spacing in PDF, so leaving the operator out says the same.
    if (info.CharSpacing != 0.0)
        content->AddCharSpacing(info.CharSpacing);
    // The colour is written even when it is 0, as a fill colour (the last argument is the stroke
    // flag). Red is the lowest byte: 0x000080FF gives red 1.0, green 128 / 255, about 0.502, and
    // blue 0.
    content->AddRgbColor((info.Color & 0xFF) / 255.0, ((info.Color >> 8) & 0xFF) / 255.0,
                         ((info.Color >> 16) & 0xFF) / 255.0, false);
    writer->SetContent(content.Get());
    Tsl::CArray<std::uint8_t> bytes;
    writer->WriteToBytes(bytes);
    Tsl::CString written(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    text = written.ToUnicode(0);
}

void CDefaultAppearanceParser::SetDocument(IPdfDocument* document)
{
    // The pointer is not counted, so the document must outlive its use by this parser.
    m_document = Tsl::CheckedCast<CPdfDocument>(document);
}

void RegisterDefaultAppearanceParserClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CDefaultAppearanceParser>(DefaultAppearanceParserClassName, type);
}

} // namespace Quillon
