/*
 * Puts the font model's questions to the font services and the font-name helper, and turns check
 * errors of the wrapped calls into plain answers. A lookup by name has two steps: one picks the
 * collection for a document, the other asks the helper within it. A caller with many names can
 * pick the collection once and repeat the second step alone. The handlers catch
 * Tsl::CCheckException and nothing else, so other exceptions pass through to the caller.
 */
#include "Fonts/OutsideFont.h"

#include "Documents/PdfDocumentImpl.h"
#include "Fonts/FontOpener.h"
#include "Fonts/PdfFontImpl.h"
#include "Objects/DocumentImpl.h"

#include "Fonts/IFont.h"
#include "Fonts/IFontServices.h"
#include "Tsl/Exception.h"
#include "Tsl/Registry.h"
#include "Varnet/IPdfFontNameHelper.h"

namespace PdfFonts {

namespace {

// Weight from which a face counts as bold.
constexpr std::int32_t BoldWeight = 600;

std::int32_t UnitsPerEmOrDefault(std::int32_t unitsPerEm)
{
    return unitsPerEm > 0 ? unitsPerEm : DefaultUnitsPerEm;
}

// The collection of the font services made by name, for documents whose
// host gave services of another kind; made once for the process.
Tsl::CPtr<Fonts::IFontCollection> LibraryFontCollection()
{
    // The initialiser runs on the first call, and threads that arrive meanwhile wait for it. A
    // null answer is kept as well, so registering the class after that call changes nothing here.
    static const Tsl::CPtr<Fonts::IFontCollection> collection = []() -> Tsl::CPtr<Fonts::IFontCollection> {
        if (!Tsl::IsClassRegistered(Fonts::FontServicesClassName))
            return nullptr;
        const Tsl::CPtr<Fonts::IFontServices> services =
            Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
        return services->GetFontCollection(0);
    }();
    return collection;
}

// The font collection of a document's font services, null when it has none.
Tsl::CPtr<Fonts::IFontCollection> FontCollectionOf(Quillon::CDocument* document)
{
    Quillon::CPdfDocument* pdf = document ? document->GetPdfDocument() : nullptr;
    Tsl::IObject* services = pdf ? pdf->GetFontServices() : nullptr;
    if (!services)
        return nullptr;
    // The services object may itself be a collection or may hand one out, and is asked in that
    // order. An object of neither kind leads to the collection of the process.
    if (auto* collection = dynamic_cast<Fonts::IFontCollection*>(services))
        return Tsl::CPtr<Fonts::IFontCollection>(collection);
    if (auto* fontServices = dynamic_cast<Fonts::IFontServices*>(services))
        return fontServices->GetFontCollection(0);
    return LibraryFontCollection();
}

} // namespace

CFontNameAnswer::CFontNameAnswer() = default;
CFontNameAnswer::~CFontNameAnswer() = default;

bool ReadFaceNumbers(Fonts::IFont& font, CFaceNumbers& numbers)
{
    try {
        Fonts::CFontMetrics metrics;
        font.GetFontMetrics(metrics);
        numbers.UnitsPerEm = UnitsPerEmOrDefault(metrics.unitsPerEm);
        numbers.Ascent = metrics.ascent;
        numbers.Descent = metrics.descent;
        numbers.BoxLeft = metrics.fontBox.left;
        numbers.BoxTop = metrics.fontBox.top;
        numbers.BoxRight = metrics.fontBox.right;
        numbers.BoxBottom = metrics.fontBox.bottom;
        numbers.Weight = metrics.weight;
        numbers.CapHeight = metrics.capHeight;
        numbers.XHeight = metrics.xHeight;
        numbers.StemV = metrics.stemV;
        numbers.StemH = metrics.stemH;
        const int style = font.GetStyle();
        // Bold and italic have other bits in Style than in FaceFlags: a face with both gets 0x4 |
        // 0x8 = 0xC here and 0x20000 | 0x8000 = 0x28000 below.
        numbers.Style = ((style & Fonts::FS_BOLD) ? 0x4 : 0) | ((style & Fonts::FS_ITALIC) ? 0x8 : 0);
        numbers.FaceFlags = (metrics.fixedPitch ? 0x1 : 0) | (metrics.serif ? 0x2 : 0) | (metrics.script ? 0x8 : 0);
        // A face flag can be set without its style bit: weight 600 without FS_BOLD gives 0x20000
        // in FaceFlags and leaves 0x4 out of Style.
        if ((style & Fonts::FS_BOLD) || metrics.weight >= BoldWeight)
            numbers.FaceFlags |= 0x20000;
        if ((style & Fonts::FS_ITALIC) || metrics.italicAngle != 0)
            numbers.FaceFlags |= 0x8000;
        return true;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        // Fields written before the error keep their new values, so the numbers hold together only
        // when the answer is true.
        return false;
    }
}

Tsl::CUnicodeString GetOutsideFontName(Fonts::IFont& font)
{
    try {
        return font.GetName(0x409);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return {};
    }
}

std::int32_t GetOutsideGlyphIndex(Fonts::IFont& font, char16_t character)
{
    try {
        return font.GetGlyphIndex(character, 0);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return -1;
    }
}

Tsl::CPtr<Fonts::IFontCollection> NameLookupCollection(Quillon::CDocument* document)
{
    // The helper's class is looked for first, so that without it no collection is fetched or made.
    if (!Tsl::IsClassRegistered(Varnet::PdfFontNameHelperClassName))
        return nullptr;
    return FontCollectionOf(document);
}

bool FindFontByPdfName(Quillon::CDocument* document, const Tsl::CString& pdfName, std::int32_t flags,
                       CFontNameAnswer& answer)
{
    const Tsl::CPtr<Fonts::IFontCollection> collection = NameLookupCollection(document);
    return collection && FindFontInCollection(*collection, pdfName, flags, answer);
}

bool FindFontInCollection(Fonts::IFontCollection& collection, const Tsl::CString& pdfName, std::int32_t flags,
                          CFontNameAnswer& answer)
{
    try {
        const Tsl::CPtr<Varnet::IPdfFontNameHelper> helper =
            Tsl::CreateObject<Varnet::IPdfFontNameHelper>(Varnet::PdfFontNameHelperClassName);
        helper->SetFontCollection(&collection);
        Varnet::CFontNameRecord record;
        helper->FindFont(record, pdfName, flags, 0, Tsl::CUnicodeString());
        // The answer is filled only once FindFont has returned, so an error raised up to there
        // leaves the caller's answer as it was.
        answer.Found = true;
        answer.FontName = record.name;
        answer.SecondName = record.secondName;
        answer.Style = record.styleFlags;
        answer.ExactMatch = record.exactMatch;
        answer.Font = record.font;
        return true;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return false;
    }
}

Tsl::CPtr<Fonts::IFont> OpenFontProgram(Quillon::AutoTypified::IFontDescriptorDict& descriptor)
{
    CFontOpener opener(&descriptor);
    return opener.Open();
}

} // namespace PdfFonts
