/*
 * Turns already encoded pictures and masks into image dictionaries and content items of a
 * document. Create works in two passes: the Plan methods check the source and copy its bytes into
 * m_steps, then Build writes one step after another, so bad input found while planning stops the
 * work before the document is changed. Steps run in the order they were planned, which is also the
 * painting order, so a background must be planned before its foreground. Each result collects
 * items and bounds in page coordinates and is moved to the origin at the end. Layer groups are
 * looked up or made on demand and cached in m_groups.
 */
#include "Highlevel/PictureCreator.h"

#include "Base/QuillonMessages.h"
#include "Colour/ColorSpaceStorage.h"
#include "Documents/PdfDocumentImpl.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Highlevel/VectorGraphicsItem.h"
#include "Objects/PdfObjectStream.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/ICCProfileStorage.h"
#include "Tsl/File.h"
#include "Tsl/Registry.h"
#include "Typified/TypifiedItem.h"
#include "Typified.KeyNames.h"
#include "Typified.CCITTFaxDecodeParamDict.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.FilterParamDict.h"
#include "Typified.ImageDict.h"
#include "Typified.LZWFlateDecodeParamDict.h"
#include "Typified.OptionalContentConfigurationDict.h"
#include "Typified.OptionalContentGroupDict.h"
#include "Typified.OptionalContentPropertiesDict.h"
#include "Typified.Enumerations.TypedValues.h"

#include <cmath>
#include <limits>
#include <string>

namespace HighlevelContent {

namespace AT = Quillon::AutoTypified;

namespace {

constexpr char16_t ImageDictClassName[] = u"Typified.ImageDict";
constexpr std::int32_t FillOperator = 2; // f
// The layer numbers serve both as indexes into m_groups and as part of the group names, so
// changing one stops a later call from finding the groups that an earlier call made.
constexpr std::int32_t BackgroundLayer = 0;
constexpr std::int32_t ForegroundLayer = 1;
constexpr std::int32_t FurtherPicturesLayer = 2;

// Both sides must lack extent. A rectangle with Left equal to Right but Bottom below Top is not
// empty and still widens a union.
bool IsEmptyRect(const Quillon::CPdfRect& rectangle)
{
    return rectangle.Left >= rectangle.Right && rectangle.Bottom >= rectangle.Top;
}

// A rectangle of the imaging component (y downwards, in units of `unit`)
// measured from the origin into page space (y upwards).
Quillon::CPdfRect PageRectangle(double originX, double originY, std::int32_t l, std::int32_t t, std::int32_t r,
                                std::int32_t b, double unit)
{
    // The sides are flipped as well as scaled: b gives the lower edge. With origin (0, 842), unit
    // 0.01 and l 100, t 200, r 300, b 500, the result is Left 1, Right 3, Bottom 837, Top 840. The
    // differences are taken in double, so extreme integer coordinates do not overflow.
    Quillon::CPdfRect rectangle;
    rectangle.Left = originX + static_cast<double>(l) * unit;
    rectangle.Right = rectangle.Left + (static_cast<double>(r) - static_cast<double>(l)) * unit;
    rectangle.Bottom = originY - static_cast<double>(b) * unit;
    rectangle.Top = rectangle.Bottom + (static_cast<double>(b) - static_cast<double>(t)) * unit;
    return rectangle;
}

// The plan refuses other values for one-bit data. A kind added here also needs a branch in
// AddOneBitFilter, or it passes the first pass and fails in the middle of writing.
bool IsOneBitCompression(std::int32_t compression)
{
    return compression == ExportUtils::PictureCompression_CcittG4 ||
           compression == ExportUtils::PictureCompression_Jbig2 ||
           compression == ExportUtils::PictureCompression_Jbig2Generic;
}

// The accepted values match the cases of the switch in FillPicture; the two have to be extended
// together.
bool IsContoneCompression(std::int32_t compression)
{
    return compression == ExportUtils::PictureCompression_Jpeg ||
           compression == ExportUtils::PictureCompression_Flate ||
           compression == ExportUtils::PictureCompression_Lzw ||
           compression == ExportUtils::PictureCompression_Jpeg2000;
}

void CheckPixelSize(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0)
        TSL_INTERNAL_ERROR();
}

// Gives "Layer0" for the background, "Layer1" for the foreground and "Layer2" for further
// pictures. LayerGroup compares these names with the groups the document already has.
Tsl::CUnicodeString LayerName(std::int32_t layer)
{
    const std::string text = "Layer" + std::to_string(layer);
    return Tsl::CUnicodeString::FromUtf8(text);
}

} // namespace

// ---------------------------------------------------------------------------
// Results

ISinglePictureResults::~ISinglePictureResults() = default;
IPictureResults::~IPictureResults() = default;
CSinglePictureResults::~CSinglePictureResults() = default;
CPictureResults::~CPictureResults() = default;

// An empty rectangle takes no part in the union, so empty bounds do not pull the result towards
// their own position: (0, 0, 0, 0) united with a rectangle from 100 to 200 stays 100 to 200
// instead of becoming 0 to 200.
Quillon::CPdfRect UnitePictureRects(const Quillon::CPdfRect& first, const Quillon::CPdfRect& second)
{
    const bool firstEmpty = IsEmptyRect(first);
    const bool secondEmpty = IsEmptyRect(second);
    if (firstEmpty && secondEmpty)
        return Quillon::CPdfRect();
    if (firstEmpty)
        return second;
    if (secondEmpty)
        return first;
    Quillon::CPdfRect united;
    united.Left = std::fmin(first.Left, second.Left);
    united.Right = std::fmax(first.Right, second.Right);
    united.Bottom = std::fmin(first.Bottom, second.Bottom);
    united.Top = std::fmax(first.Top, second.Top);
    return united;
}

void CSinglePictureResults::SetContent(Tsl::CPtr<IContent> content)
{
    m_content = std::move(content);
}

void CSinglePictureResults::AddRect(const Quillon::CPdfRect& rectangle)
{
    m_bounds = UnitePictureRects(m_bounds, rectangle);
}

// Moves the lower left corner of the bounds to (0, 0) and shifts the content by the same amount.
// Bounds of 10 to 30 across and 40 to 90 up give dx -10 and dy -40, and become 0 to 20 and 0 to
// 50. It must run after the last AddRect, since later rectangles would still be in page
// coordinates.
void CSinglePictureResults::Normalise()
{
    // Both offsets are taken before the bounds are changed, because the additions below overwrite
    // the values they come from.
    const double dx = -m_bounds.Left;
    const double dy = -m_bounds.Bottom;
    m_bounds.Left += dx;
    m_bounds.Right += dx;
    m_bounds.Top += dy;
    m_bounds.Bottom += dy;
    if (!m_content)
        return;
    Quillon::CPdfMatrix move;
    move.Elements[0] = 1.0;
    move.Elements[3] = 1.0;
    move.Elements[4] = dx;
    move.Elements[5] = dy;
    for (std::int32_t i = 0; i < m_content->GetSize(); ++i)
        m_content->GetAt(i)->Transform(move);
}

// Covers the further results only; the main one is kept apart. The returned pointer is borrowed
// from this object.
ISinglePictureResults* CPictureResults::GetAt(std::int32_t index)
{
    if (index < 0 || index >= GetCount())
        TSL_INTERNAL_ERROR();
    return m_further[static_cast<std::size_t>(index)].Get();
}

// ---------------------------------------------------------------------------
// The creator

CPictureCreator::CPictureCreator(Quillon::CPdfDocument* document, const CPictureOptions& options)
    : m_document(document), m_options(options)
{
}

CPictureCreator::~CPictureCreator() = default;

// Builds one main result, if the source has a layered page or a single picture, and one result for
// each further picture. A source with none of these gives empty results and needs no document.
Tsl::CPtr<IPictureResults> CPictureCreator::Create(IPictureSource* source)
{
    if (!source)
        TSL_INTERNAL_ERROR();
    // State of an earlier call is dropped, so the same creator can run again. Groups are then
    // found again by name instead of through the cache.
    m_steps.clear();
    m_groups.clear();
    m_hasMain = false;
    m_furtherCount = 0;

    // First pass: check and read everything; the document stays as it is.
    std::int32_t furtherLayer = -1;
    // A layered page takes precedence over a single picture. Further pictures get a layer of their
    // own only beside a layered page; otherwise -1 keeps them out of optional content.
    if (ILayeredPicturePage* page = source->GetLayeredPage()) {
        m_hasMain = true;
        PlanLayeredPage(page);
        furtherLayer = FurtherPicturesLayer;
    } else if (ExportUtils::IPictureInFile* single = source->GetSinglePicture()) {
        m_hasMain = true;
        PlanPicture(single, -1, -1);
    }
    if (m_options.WithFurtherPictures) {
        const std::int32_t count = source->GetFurtherPictureCount();
        for (std::int32_t i = 0; i < count; ++i) {
            ExportUtils::IPictureInFile* picture = source->GetFurtherPictureAt(i);
            if (!picture)
                TSL_INTERNAL_ERROR();
            // The count before the increment becomes the step's result index, where a negative
            // index stands for the main result. The picture at index 0 therefore lands in
            // further[0].
            PlanPicture(picture, m_furtherCount++, furtherLayer);
        }
    }
    if ((m_hasMain || m_furtherCount > 0) && !m_document)
        TSL_INTERNAL_ERROR();
    if (m_options.WithLayers) {
        for (const CStep& step : m_steps) {
            // A background rectangle gets no group, so it alone gives no reason to look at the
            // catalog. One step with a layer is enough, as the check does not depend on which
            // layer it is.
            if (step.layer >= 0 && step.kind != CStep::BackgroundRectangle) {
                CheckCatalog();
                break;
            }
        }
    }

    // Second pass: write.
    Tsl::CPtr<CPictureResults> results(new CPictureResults());
    Tsl::CPtr<CSinglePictureResults> main;
    std::vector<Tsl::CPtr<CSinglePictureResults>> further;
    // Results are made from the flags and counts, not from the steps, so a layered page that plans
    // nothing still yields a main result with empty content.
    if (m_hasMain)
        main = NewResult();
    for (std::int32_t i = 0; i < m_furtherCount; ++i)
        further.push_back(NewResult());
    // The references taken here require that the results exist before any step is built. Building
    // in list order stacks later items above earlier ones.
    for (CStep& step : m_steps)
        Build(step, step.result < 0 ? *main : *further[static_cast<std::size_t>(step.result)]);
    m_steps.clear();
    // Normalising waits until all steps are built, because the lower left corner is known only
    // once every rectangle has been united.
    if (main) {
        main->Normalise();
        results->SetMainResult(main);
    }
    for (Tsl::CPtr<CSinglePictureResults>& result : further) {
        result->Normalise();
        results->Append(result);
    }
    return Tsl::CPtr<IPictureResults>(results.Get());
}

// ---------------------------------------------------------------------------
// First pass

void CPictureCreator::PlanLayeredPage(ILayeredPicturePage* page)
{
    if (!page)
        TSL_INTERNAL_ERROR();
    IPictureBackgroundLayer* background = page->GetBackgroundLayer();
    if (background) {
        const std::int32_t count = background->GetPictureCount();
        if (count > 0) {
            for (std::int32_t i = 0; i < count; ++i)
                PlanPicture(background->GetPictureAt(i), -1, BackgroundLayer);
        } else {
            Tsl::CPtr<IPictureArea> area = background->GetBackgroundArea();
            if (!area)
                TSL_INTERNAL_ERROR();
            std::int32_t l = 0, t = 0, r = 0, b = 0;
            area->GetRectangle(l, t, r, b);
            CStep step;
            step.kind = CStep::BackgroundRectangle;
            // The area is scaled by 0.05, whereas picture rectangles use 0.01: an extent of 1000
            // becomes 50 in page space here and 10 there.
            step.rectangle = PageRectangle(m_options.OriginX, m_options.OriginY, l, t, r, b, 0.05);
            step.colour = background->GetBackgroundColor();
            m_steps.push_back(std::move(step));
        }
    }
    IPictureForegroundLayer* foreground = page->GetForegroundLayer();
    if (!foreground)
        return;
    if (ExportUtils::IPictureInFile* picture = foreground->GetForegroundPicture()) {
        const std::int32_t kind = picture->GetPictureKind();
        if (kind == ExportUtils::PictureKind_Picture) {
            PlanPicture(picture, -1, ForegroundLayer);
        } else if (kind == ExportUtils::PictureKind_Mask) {
            // Over a background the mask is planned as an ordinary picture, which Build paints
            // with colour 0, black. Without a background it is painted in the colour it carries.
            if (background) {
                PlanPicture(picture, -1, ForegroundLayer);
            } else {
                auto* mask = Tsl::TryCast<ExportUtils::IMaskInFile>(picture);
                if (!mask)
                    TSL_INTERNAL_ERROR();
                PlanColouredMask(mask, mask->GetColor(), ForegroundLayer);
            }
        }
        // Masks are not considered once there is a foreground picture, even if its kind was
        // neither of the two above and nothing was planned.
        return;
    }
    const std::int32_t count = foreground->GetMaskCount();
    for (std::int32_t i = 0; i < count; ++i) {
        ExportUtils::IMaskInFile* mask = foreground->GetMaskAt(i);
        if (!mask)
            TSL_INTERNAL_ERROR();
        PlanColouredMask(mask, mask->GetColor(), ForegroundLayer);
    }
}

// Records everything Build needs, including a copy of the encoded bytes, so the second pass does
// not return to the source. The step is appended last, after its checks and reads have succeeded.
void CPictureCreator::PlanPicture(ExportUtils::IPictureInFile* picture, std::int32_t result, std::int32_t layer)
{
    if (!picture)
        TSL_INTERNAL_ERROR();
    CStep step;
    step.kind = CStep::Picture;
    step.result = result;
    step.layer = layer;
    if (picture->GetPictureKind() == ExportUtils::PictureKind_Mask) {
        auto* mask = Tsl::TryCast<ExportUtils::IMaskInFile>(picture);
        if (!mask)
            TSL_INTERNAL_ERROR();
        step.isMask = true;
        PlanMask(mask, step.pixels);
    } else {
        auto* withMask = Tsl::TryCast<ExportUtils::IPictureWithMaskInFile>(picture);
        if (!withMask)
            TSL_INTERNAL_ERROR();
        CEncoded& pixels = step.pixels;
        picture->GetPixelSize(pixels.width, pixels.height);
        CheckPixelSize(pixels.width, pixels.height);
        // The colour kind decides which of the three compression getters applies. One-bit pictures
        // must use a one-bit codec; gray and colour ones must use a continuous-tone codec.
        step.colourKind = withMask->GetColorKind();
        switch (step.colourKind) {
        case ExportUtils::PictureColorKind_OneBit:
            pixels.compression = withMask->GetOneBitCompression();
            if (!IsOneBitCompression(pixels.compression))
                TSL_INTERNAL_ERROR();
            break;
        case ExportUtils::PictureColorKind_Gray:
            pixels.compression = withMask->GetGrayCompression();
            if (!IsContoneCompression(pixels.compression))
                TSL_INTERNAL_ERROR();
            break;
        case ExportUtils::PictureColorKind_Colour:
            pixels.compression = withMask->GetColorCompression();
            if (!IsContoneCompression(pixels.compression))
                TSL_INTERNAL_ERROR();
            break;
        default:
            TSL_INTERNAL_ERROR();
        }
        ReadData(picture, pixels.data);
        // The mask is optional and has its own size and compression, independent of those of the
        // picture.
        if (ExportUtils::IMaskInFile* mask = withMask->GetMask()) {
            step.hasMask = true;
            PlanMask(mask, step.mask);
        }
    }
    step.rectangle = PictureRectangle(picture);
    m_steps.push_back(std::move(step));
}

// Differs from PlanPicture for a mask in the step kind, which makes Build use the given colour
// instead of 0.
void CPictureCreator::PlanColouredMask(ExportUtils::IMaskInFile* mask, std::uint32_t colour, std::int32_t layer)
{
    CStep step;
    step.kind = CStep::ColouredMask;
    step.layer = layer;
    step.colour = colour;
    step.isMask = true;
    PlanMask(mask, step.pixels);
    step.rectangle = PictureRectangle(mask);
    m_steps.push_back(std::move(step));
}

// Serves masks that stand alone as well as those attached to a picture. Mask data is one bit deep,
// so continuous-tone compressions are refused.
void CPictureCreator::PlanMask(ExportUtils::IMaskInFile* mask, CEncoded& plan)
{
    if (!mask)
        TSL_INTERNAL_ERROR();
    mask->GetPixelSize(plan.width, plan.height);
    CheckPixelSize(plan.width, plan.height);
    plan.compression = mask->GetCompression();
    if (!IsOneBitCompression(plan.compression))
        TSL_INTERNAL_ERROR();
    ReadData(mask, plan.data);
}

void CPictureCreator::ReadData(ExportUtils::IPictureInFile* picture, std::vector<std::uint8_t>& data)
{
    Tsl::CBaseFile* stream = picture->GetDataStream();
    if (!stream)
        TSL_INTERNAL_ERROR();
    const std::int64_t position = picture->GetDataPosition(0);
    const std::int32_t length = picture->GetDataLength();
    // An image without data is no image; data that the stream does not hold
    // whole is never half copied.
    if (length <= 0 || position < 0)
        TSL_INTERNAL_ERROR();
    const std::int64_t available = stream->GetLength();
    // The position is tested first so that the subtraction cannot go negative, and subtracting
    // avoids an overflow that position + length could cause. With 1000 bytes available and
    // position 900, a length of 200 is refused because only 100 remain.
    if (position > available || length > available - position)
        TSL_INTERNAL_ERROR();
    // The position is set for each read, so pictures may share one stream and be planned in any
    // order.
    if (stream->Seek(position, Tsl::SEEK_FROM_START) != position)
        TSL_INTERNAL_ERROR();
    data.resize(static_cast<std::size_t>(length));
    std::int64_t read = 0;
    // A read may deliver fewer bytes than asked for, so the loop goes on from where it stopped. An
    // early end leaves read short of length, which the check after the loop catches.
    while (read < length) {
        const std::int64_t got = stream->Read(data.data() + read, length - read);
        if (got <= 0)
            break;
        read += got;
    }
    if (read != length)
        TSL_INTERNAL_ERROR();
}

Quillon::CPdfRect CPictureCreator::PictureRectangle(ExportUtils::IPictureInFile* picture) const
{
    std::int32_t l = 0, t = 0, r = 0, b = 0;
    picture->GetRectangle(l, t, r, b);
    return PageRectangle(m_options.OriginX, m_options.OriginY, l, t, r, b, 0.01);
}

// The groups of the layers go into the catalog's optional content: a
// document whose "OCProperties" or default configuration is of another kind
// than a dictionary is refused before anything is written.
void CPictureCreator::CheckCatalog() const
{
    AT::IFileTrailerDict* trailer = m_document->GetTrailer();
    Tsl::CPtr<AT::ICatalogDict> catalog = trailer ? trailer->GetRoot() : nullptr;
    if (!catalog)
        TSL_INTERNAL_ERROR();
    // A catalog without the entry is acceptable, since LayerGroup creates it.
    if (!catalog->HasOCProperties())
        return;
    Tsl::CPtr<AT::IOptionalContentPropertiesDict> properties = catalog->GetOCProperties();
    if (!properties)
        Quillon::GenerateInvalidFileError();
    auto* item = Tsl::TryCast<AT::CTypifiedItem>(properties.Get());
    // A raw value under D for which the typed getter returns null is one of the wrong kind. A
    // missing D passes, because LayerGroup can create it.
    if (item && item->GetResolvedValueRaw(AT::Key_D) && !properties->GetD())
        Quillon::GenerateInvalidFileError();
}

// ---------------------------------------------------------------------------
// Second pass

Tsl::CPtr<CSinglePictureResults> CPictureCreator::NewResult()
{
    Tsl::CPtr<CSinglePictureResults> result(new CSinglePictureResults());
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(HighlevelContentClassName);
    content->SetDocument(m_document);
    result->SetContent(content);
    return result;
}

// Writes one planned step: a new image is filled, tied to its layer's group if there is one, and
// placed in the result. The data buffers in the step are emptied on the way, so a step can be
// built only once.
void CPictureCreator::Build(CStep& step, CSinglePictureResults& result)
{
    if (step.kind == CStep::BackgroundRectangle) {
        AddBackgroundRectangle(step.rectangle, step.colour, result);
        // The rectangle adds its own bounds and has no image that could carry a group, so it stays
        // visible whatever the state of the layers.
        return;
    }
    Tsl::CPtr<AT::IImageDict> image = NewImage();
    if (step.isMask) {
        FillStencilMask(*image, step.pixels);
    } else {
        FillPicture(*image, step);
    }
    // The layer number is set even when layers are switched off in the options; LayerGroup then
    // returns null and the image gets no group.
    if (step.layer != -1) {
        if (Tsl::CPtr<AT::IOptionalContentGroupDict> group = LayerGroup(step.layer))
            image->SetOCGroup(group.Get());
    }
    result.AddRect(step.rectangle);
    // A coloured mask stays a stencil mask: the item's fill colour paints it.
    AddPictureItem(*image, step.rectangle, step.kind == CStep::ColouredMask ? step.colour : 0, result);
}

Tsl::CPtr<AT::IImageDict> CPictureCreator::NewImage()
{
    if (!m_document)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<AT::ITypifiedItem> item;
    m_document->GetTypifiedFactory()->CreateTypifiedNew(item, ImageDictClassName);
    Tsl::CPtr<AT::IImageDict> image(Tsl::TryCast<AT::IImageDict>(item.Get()));
    if (!image)
        TSL_INTERNAL_ERROR();
    return image;
}

// The filter of one-bit data: CCITT Group 4 or JBIG2.
void CPictureCreator::AddOneBitFilter(AT::IImageDict& image, const CEncoded& pixels)
{
    Tsl::CPtr<AT::ITypifiedStream> stream = image.GetStream();
    if (!stream)
        TSL_INTERNAL_ERROR();
    if (pixels.compression == ExportUtils::PictureCompression_CcittG4) {
        Tsl::CPtr<AT::IFilterParamDict> parameters = stream->AddFilter(Quillon::StreamFilter_CCITTFaxDecode, true);
        Tsl::CPtr<AT::ICCITTFaxDecodeParamDict> fax = parameters ? parameters->AsCCITTFaxDecodeParam() : nullptr;
        if (!fax)
            TSL_INTERNAL_ERROR();
        // A K below zero selects pure two-dimensional coding, which is Group 4. Columns must be
        // given because the decoder's default width of 1728 would break up rows of any other
        // width.
        fax->SetK(-1);
        fax->SetColumns(pixels.width);
    } else if (pixels.compression == ExportUtils::PictureCompression_Jbig2 ||
               pixels.compression == ExportUtils::PictureCompression_Jbig2Generic) {
        // No parameters are added, so the data has to decode without a separate stream of shared
        // segments.
        stream->AddFilter(Quillon::StreamFilter_JBIG2Decode, false);
    } else {
        TSL_INTERNAL_ERROR();
    }
}

// Used for masks painted on their own and for the mask attached to a picture. No colour space is
// set, since a stencil mask marks where to paint and takes its colour from the graphics state.
void CPictureCreator::FillStencilMask(AT::IImageDict& image, CEncoded& mask)
{
    image.SetInterpolate(m_options.Interpolate);
    image.SetWidth(mask.width);
    image.SetHeight(mask.height);
    image.SetBitsPerComponent(1);
    image.SetImageMask(true);
    image.SetSubtype(Quillon::XObjectDictSubtype_Image);
    AddOneBitFilter(image, mask);
    WriteData(image, mask.data);
}

void CPictureCreator::FillPicture(AT::IImageDict& image, CStep& step)
{
    CEncoded& pixels = step.pixels;
    image.SetWidth(pixels.width);
    image.SetHeight(pixels.height);
    image.SetSubtype(Quillon::XObjectDictSubtype_Image);
    image.SetInterpolate(m_options.Interpolate);
    // The colour space comes either from a profile chosen by colour kind or from a device family.
    // Without profiles, one-bit and gray pictures share DeviceGray.
    if (m_options.WithICCProfiles) {
        Quillon::IICCProfileStorage* profiles = m_document->GetICCProfilesManager();
        if (!profiles)
            TSL_INTERNAL_ERROR();
        profiles->SetImageProfile(&image, step.colourKind);
    } else {
        Tsl::CPtr<AT::IColourSpace> space = image.GetOrCreateColorSpace();
        if (!space)
            TSL_INTERNAL_ERROR();
        space->SetFamily(step.colourKind == ExportUtils::PictureColorKind_Colour ? Quillon::ColourSpaceFamily_DeviceRGB
                                                                                 : Quillon::ColourSpaceFamily_DeviceGray);
    }
    image.SetBitsPerComponent(step.colourKind == ExportUtils::PictureColorKind_OneBit ? 1 : 8);
    Tsl::CPtr<AT::ITypifiedStream> stream = image.GetStream();
    if (!stream)
        TSL_INTERNAL_ERROR();
    if (step.colourKind == ExportUtils::PictureColorKind_OneBit) {
        AddOneBitFilter(image, pixels);
    } else {
        // JPEG and JPEG 2000 data describe their own layout and need no parameters, unlike the
        // Flate and LZW cases.
        switch (pixels.compression) {
        case ExportUtils::PictureCompression_Jpeg:
            stream->AddFilter(Quillon::StreamFilter_DCTDecode, false);
            break;
        case ExportUtils::PictureCompression_Jpeg2000:
            stream->AddFilter(Quillon::StreamFilter_JPXDecode, false);
            break;
        case ExportUtils::PictureCompression_Flate:
        case ExportUtils::PictureCompression_Lzw: {
            Tsl::CPtr<AT::IFilterParamDict> parameters =
                stream->AddFilter(pixels.compression == ExportUtils::PictureCompression_Flate
                                      ? Quillon::StreamFilter_FlateDecode
                                      : Quillon::StreamFilter_LZWDecode,
                                  true);
            Tsl::CPtr<AT::ILZWFlateDecodeParamDict> predictor =
                parameters ? parameters->AsLZWFlateDecodeParam() : nullptr;
            if (!predictor)
                TSL_INTERNAL_ERROR();
            // Predictor 2 stores samples as differences from the pixel to the left, so the decoder
            // must know the row layout. A colour picture 640 pixels wide has rows of 640 * 3 =
            // 1920 bytes. The bit depth is left at its default of 8, which fits because one-bit
            // data does not come this way.
            predictor->SetPredictor(2);
            predictor->SetColors(step.colourKind == ExportUtils::PictureColorKind_Colour ? 3 : 1);
            predictor->SetColumns(pixels.width);
            break;
        }
        default:
            TSL_INTERNAL_ERROR();
        }
    }
    if (step.hasMask) {
        Tsl::CPtr<AT::IImageDict> mask = image.GetOrCreateMask(true);
        if (!mask)
            TSL_INTERNAL_ERROR();
        // The attached mask is a complete image with its own filter and data, written before the
        // picture's data.
        FillStencilMask(*mask, step.mask);
    }
    WriteData(image, pixels.data);
}

// Puts the bytes into the image's stream unchanged and then frees the buffer. Calling it again
// with the same buffer ends in the error for empty data.
void CPictureCreator::WriteData(AT::IImageDict& image, std::vector<std::uint8_t>& data)
{
    Tsl::CPtr<AT::ITypifiedStream> stream = image.GetStream();
    if (!stream || data.empty() || data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        TSL_INTERNAL_ERROR();
    Quillon::IPdfObjectStream* part = stream->GetOrCreateStream();
    if (!part)
        TSL_INTERNAL_ERROR();
    // Length and position are reset so that nothing from earlier contents remains before or after
    // the new bytes.
    part->SetLength(0);
    part->SetWritePosition(0);
    part->Write(data.data(), static_cast<std::int32_t>(data.size()));
    // The bytes are the encoded data: the filters decode them.
    if (auto* concrete = Tsl::TryCast<Quillon::CPdfObjectStream>(part)) {
        if (Quillon::CPdfObjectStreamBody* body = concrete->GetBody())
            body->SetLevel(Quillon::PdfStreamEncoded);
    }
    // Comparing the lengths catches a write that stored less than the whole data.
    if (part->GetLength() != static_cast<std::int64_t>(data.size()))
        TSL_INTERNAL_ERROR();
    // Swapping with an empty vector gives the memory back at once, where clear would keep the
    // capacity. With many pictures this keeps the planned bytes from all staying in memory until
    // the end.
    std::vector<std::uint8_t>().swap(data);
}

Tsl::CPtr<IGraphicState> CPictureCreator::NewGraphicState(std::uint32_t colour)
{
    Tsl::CPtr<IGraphicState> state = Tsl::CreateObject<IGraphicState>(GraphicStateClassName);
    state->SetFillColor(m_document->GetColorSpaceStorage()->GetDeviceRGB()->CreateRgbColor(colour));
    return state;
}

// Appends an item that draws the image into the rectangle. The colour has an effect for stencil
// masks; other images bring their own colours.
void CPictureCreator::AddPictureItem(AT::IImageDict& image, const Quillon::CPdfRect& rectangle, std::uint32_t colour,
                                     CSinglePictureResults& result)
{
    Tsl::CPtr<IGraphicState> state = NewGraphicState(colour);
    // An image fills the unit square, so the matrix scales by width and height and moves to the
    // lower left corner. A rectangle of 10 to 30 across and 40 to 90 up gives 20, 0, 0, 50, 10,
    // 40.
    const double ctm[6] = {std::fabs(rectangle.Right - rectangle.Left), 0.0, 0.0,
                           std::fabs(rectangle.Bottom - rectangle.Top), rectangle.Left, rectangle.Bottom};
    state->SetCTM(ctm);
    Tsl::CPtr<IMarkedContentItems> marked = Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
    Tsl::CPtr<CPictureItem> item(new CPictureItem(&image));
    item->Initialize(nullptr, state, marked, -1, false);
    IContent* content = result.GetContent();
    // Inserting at the current size appends, which puts the item above those already in the
    // content.
    content->InsertAt(item.Get(), content->GetSize(), false);
}

void CPictureCreator::AddBackgroundRectangle(const Quillon::CPdfRect& rectangle, std::uint32_t colour,
                                             CSinglePictureResults& result)
{
    Tsl::CPtr<IGraphicState> state = NewGraphicState(colour);
    Tsl::CPtr<Quillon::IPathConstruction> path =
        Tsl::CreateObject<Quillon::IPathConstruction>(Quillon::PathConstructionClassName);
    path->AddRectangle(rectangle.Left, rectangle.Bottom, std::fabs(rectangle.Right - rectangle.Left),
                       std::fabs(rectangle.Bottom - rectangle.Top));
    path->SetPaintingOperator(FillOperator);
    Tsl::CPtr<IMarkedContentItems> marked = Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
    Tsl::CPtr<CVectorGraphicsItem> item(new CVectorGraphicsItem(path.Get()));
    item->Initialize(nullptr, state, marked, -1, false);
    IContent* content = result.GetContent();
    content->InsertAt(item.Get(), content->GetSize(), false);
    // Build returns right after this method, so the bounds have to be extended here; for images
    // Build does it.
    result.AddRect(rectangle);
}

// The group of a layer is the document's group of the layer's name: one
// made by an earlier call is used again, and a document's own groups are
// never taken by their place in "OCGs".
Tsl::CPtr<AT::IOptionalContentGroupDict> CPictureCreator::LayerGroup(std::int32_t layer)
{
    if (layer < 0)
        TSL_INTERNAL_ERROR();
    if (!m_options.WithLayers)
        return nullptr;
    // A slot can exist and still be null. If layer 2 is asked for first, the vector grows to three
    // entries and slots 0 and 1 stay empty until their layers are needed.
    if (static_cast<std::size_t>(layer) < m_groups.size() && m_groups[static_cast<std::size_t>(layer)])
        return m_groups[static_cast<std::size_t>(layer)];
    Tsl::CPtr<AT::ICatalogDict> catalog = m_document->GetTrailer()->GetRoot();
    if (!catalog)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<AT::IOptionalContentPropertiesDict> properties = catalog->GetOrCreateOCProperties(false);
    if (!properties)
        TSL_INTERNAL_ERROR();
    const Tsl::CUnicodeString name = LayerName(layer);
    Tsl::CPtr<AT::IOptionalContentGroupDict> group;
    const std::int32_t count = properties->GetOCGsCount();
    // The loop ends at the first group with a matching name. Such a group is used as it is: the
    // configuration is not touched, so a layer hidden in the document stays hidden.
    for (std::int32_t i = 0; i < count && !group; ++i) {
        Tsl::CPtr<AT::IOptionalContentGroupDict> candidate = properties->GetOCGsAt(i);
        if (!candidate || candidate->GetName() != name)
            continue;
        // An image names its group by reference.
        if (!candidate->GetObject()) {
            properties->MakeOCGsElementIndirect(i);
            // The element is fetched again because the candidate was obtained before the array
            // entry became a reference.
            candidate = properties->GetOCGsAt(i);
        }
        group = candidate;
    }
    if (!group) {
        // This has to be read before GetOrCreateD, after which a configuration exists in either
        // case and a new one could no longer be told from the document's own.
        const bool hadConfiguration = properties->GetD() != nullptr;
        Tsl::CPtr<AT::IOptionalContentConfigurationDict> configuration = properties->GetOrCreateD(false);
        if (!configuration)
            TSL_INTERNAL_ERROR();
        group = properties->CreateOCGsElement(true);
        if (!group)
            TSL_INTERNAL_ERROR();
        group->SetName(name);
        // A new configuration shows every group; a document's own one keeps
        // its base state, and a new group is shown under a base state OFF.
        if (!hadConfiguration)
            configuration->SetBaseState(Quillon::OptionalContentConfigurationDictBaseState_ON);
        else if (configuration->GetBaseState() == Quillon::OptionalContentConfigurationDictBaseState_OFF)
            configuration->AppendON(group.Get());
        // The order list is what viewers show in their layer panel; a group left out of it could
        // not be switched there by the user.
        configuration->AppendOrderAsOptionalContentGroupDict(group.Get());
    }
    if (m_groups.size() <= static_cast<std::size_t>(layer))
        m_groups.resize(static_cast<std::size_t>(layer) + 1);
    m_groups[static_cast<std::size_t>(layer)] = group;
    return group;
}

// The creator lives for this one call, while the results keep their own references to the content.
Tsl::CPtr<IPictureResults> CreatePictures(Quillon::CPdfDocument* document, IPictureSource* source,
                                          const CPictureOptions& options)
{
    CPictureCreator creator(document, options);
    return creator.Create(source);
}

} // namespace HighlevelContent
