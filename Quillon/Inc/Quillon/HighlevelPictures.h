// Pictures already encoded in files, turned into image XObjects of a
// document and placed as picture items of new high-level contents; and the
// three small factories of pictures, paths and watermarks.
//
// The picture-in-file interfaces are those of the outside imaging component:
// a picture arrives with its encoded data (JPEG, JPEG 2000, Flate, LZW, CCITT
// Group 4, JBIG2) at a position of a read stream, and the data are copied into
// the image's stream as they are, never decoded or recompressed. The picture
// source and its layered page are the host's. None of these objects is held
// beyond the call that reads them.
//
// Rectangles of the results are in page space with y growing upwards (top >=
// bottom). Colour values are 32-bit RGB values, red in the low byte
// (0x00BBGGRR).
#pragma once

#include "Quillon/Export.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Tsl {
class CBaseFile;
}

namespace Quillon {
class CPdfDocument;
class IPathConstruction;
} // namespace Quillon

// ---------------------------------------------------------------------------
// The imaging component's pictures in files

namespace ExportUtils {

// Picture kinds (IPictureInFile::GetPictureKind).
inline constexpr std::int32_t PictureKind_Mask = 0;
inline constexpr std::int32_t PictureKind_Picture = 1;

// Colour kinds (IPictureWithMaskInFile::GetColorKind).
inline constexpr std::int32_t PictureColorKind_OneBit = 0;
inline constexpr std::int32_t PictureColorKind_Gray = 1;
inline constexpr std::int32_t PictureColorKind_Colour = 2;

// Compression codes of the encoded data.
inline constexpr std::int32_t PictureCompression_Jpeg = 1;
// Colour and gray data.
inline constexpr std::int32_t PictureCompression_Flate = 4;
inline constexpr std::int32_t PictureCompression_Lzw = 8;
// One-bit data and masks.
inline constexpr std::int32_t PictureCompression_CcittG4 = 4;
inline constexpr std::int32_t PictureCompression_Jbig2 = 8;
inline constexpr std::int32_t PictureCompression_Jpeg2000 = 32;
inline constexpr std::int32_t PictureCompression_Jbig2Generic = 128;

// A picture whose encoded data lie in a stream.
class IPictureInFile : public virtual Tsl::IObject {
public:
    // 0 a mask (the object is an IMaskInFile), any other value a picture
    // (an IPictureWithMaskInFile).
    virtual std::int32_t GetPictureKind() = 0;
    // Width and height in pixels.
    virtual void GetPixelSize(std::int32_t& width, std::int32_t& height) = 0;
    // The stream that holds the encoded data (not counted; may be null).
    virtual Tsl::CBaseFile* GetDataStream() = 0;
    // The position of the encoded data in the stream; the argument is
    // reserved (0).
    virtual std::int64_t GetDataPosition(std::int32_t reserved) = 0;
    // The byte count of the encoded data.
    virtual std::int32_t GetDataLength() = 0;
    // Left, top, right, bottom in hundredths of a page-space unit, y growing
    // downwards.
    virtual void GetRectangle(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) = 0;
};

// A one-bit mask drawn in one colour.
class IMaskInFile : public virtual IPictureInFile {
public:
    // 4 CCITT Group 4, 8 or 128 JBIG2.
    virtual std::int32_t GetCompression() = 0;
    // The ink's 32-bit RGB value.
    virtual std::uint32_t GetColor() = 0;
};

// A picture with an optional mask.
class IPictureWithMaskInFile : public virtual IPictureInFile {
public:
    // 0 one-bit, 1 gray, 2 colour.
    virtual std::int32_t GetColorKind() = 0;
    // For colour data: 1 JPEG, 4 Flate, 8 LZW, 32 JPEG 2000.
    virtual std::int32_t GetColorCompression() = 0;
    // For gray data: the same codes.
    virtual std::int32_t GetGrayCompression() = 0;
    // For one-bit data: 4 CCITT Group 4, 8 or 128 JBIG2.
    virtual std::int32_t GetOneBitCompression() = 0;
    // The mask (not counted) or null.
    virtual IMaskInFile* GetMask() = 0;
};

} // namespace ExportUtils

namespace HighlevelContent {

// ---------------------------------------------------------------------------
// The host's picture source

// An area given in twentieths of a page-space unit, y growing downwards.
class IPictureArea : public virtual Tsl::IObject {
public:
    virtual void GetRectangle(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) = 0;
};

// The background of a layered page: pictures, or a plain coloured area.
class IPictureBackgroundLayer : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetPictureCount() = 0;
    // Not counted.
    virtual ExportUtils::IPictureInFile* GetPictureAt(std::int32_t index) = 0;
    virtual Tsl::CPtr<IPictureArea> GetBackgroundArea() = 0;
    virtual std::uint32_t GetBackgroundColor() = 0;
};

// The foreground of a layered page: a picture, or coloured one-bit masks.
class IPictureForegroundLayer : public virtual Tsl::IObject {
public:
    // Not counted; may be null.
    virtual ExportUtils::IPictureInFile* GetForegroundPicture() = 0;
    virtual std::int32_t GetMaskCount() = 0;
    // Not counted.
    virtual ExportUtils::IMaskInFile* GetMaskAt(std::int32_t index) = 0;
};

// A page split into a background and a foreground layer (as scans are).
class ILayeredPicturePage : public virtual Tsl::IObject {
public:
    // Not counted; may be null.
    virtual IPictureBackgroundLayer* GetBackgroundLayer() = 0;
    virtual IPictureForegroundLayer* GetForegroundLayer() = 0;
};

// What a host hands to the picture creator.
class IPictureSource : public virtual Tsl::IObject {
public:
    // Not counted; may be null.
    virtual ILayeredPicturePage* GetLayeredPage() = 0;
    virtual std::int32_t GetFurtherPictureCount() = 0;
    // Not counted.
    virtual ExportUtils::IPictureInFile* GetFurtherPictureAt(std::int32_t index) = 0;
    // Not counted; may be null.
    virtual ExportUtils::IPictureInFile* GetSinglePicture() = 0;
};

// The options passed with a source.
struct CPictureOptions {
    // Also turn the source's further pictures into results of their own.
    bool WithFurtherPictures = false;
    // The value of "Interpolate" of every image made.
    bool Interpolate = false;
    // Colour and gray images get an ICC-based colour space from the
    // document's profile store instead of a device space.
    bool WithICCProfiles = false;
    // The page-space point from which picture rectangles are measured.
    double OriginX = 0.0;
    double OriginY = 0.0;
    // The pictures of each layer go into an optional content group of their
    // own, "Layer0" background, "Layer1" foreground, "Layer2" further
    // pictures; a group of that name already in the document is used.
    bool WithLayers = false;
};

// ---------------------------------------------------------------------------
// Results

// One content and the union of the rectangles of its items (left, top, right,
// bottom; y upwards). After creation each content starts at its own
// lower-left corner (0, 0).
class QUILLON_API ISinglePictureResults : public virtual Tsl::IObject {
public:
    // Not counted.
    virtual IContent* GetContent() = 0;
    virtual Quillon::CPdfRect GetBoundingRect() = 0;

protected:
    ~ISinglePictureResults() override;
};

class QUILLON_API IPictureResults : public virtual Tsl::IObject {
public:
    // The result of the layered page or the single picture; null when the
    // source had neither. Not counted.
    virtual ISinglePictureResults* GetMainResult() = 0;
    virtual std::int32_t GetCount() = 0;
    // 0 <= index < count (internal error otherwise). Not counted.
    virtual ISinglePictureResults* GetAt(std::int32_t index) = 0;

protected:
    ~IPictureResults() override;
};

// ---------------------------------------------------------------------------
// Factories

// New picture items over new, empty image dictionaries of the content's
// document; the host fills the image and inserts the item.
class QUILLON_API IPicturesFactory : public virtual Tsl::IObject {
public:
    // A null content is stored too; CreatePicture then fails.
    virtual void SetContent(IContent* content) = 0;
    // The item holds a clone of the state and a clone of the stack (a new
    // empty stack when null). Not inserted into the content.
    virtual Tsl::CPtr<IPictureItem> CreatePicture(IGraphicState* state, IMarkedContentItems* marked) = 0;

protected:
    ~IPicturesFactory() override;
};

// New vector graphics items appended to a content.
class QUILLON_API IVectorGraphicsFactory : public virtual Tsl::IObject {
public:
    // A null content is an internal error.
    virtual void SetContent(IContent* content) = 0;
    // The item keeps the path itself, a clone of the state and of the stack
    // (a new empty stack when null), and goes to the end of the content.
    virtual void CreateVectorGraphics(IGraphicState* state, Quillon::IPathConstruction* path,
                                      IMarkedContentItems* marked) = 0;

protected:
    ~IVectorGraphicsFactory() override;
};

// New watermark items over new form XObjects marked as watermarks.
class QUILLON_API IWatermarkFactory : public virtual Tsl::IObject {
public:
    virtual Tsl::CPtr<IWatermarkItem> CreateWatermark(Quillon::CPdfDocument* document) = 0;

protected:
    ~IWatermarkFactory() override;
};

inline constexpr char16_t PicturesFactoryClassName[] = u"Quillon.IPicturesFactory";
inline constexpr char16_t VectorGraphicsFactoryClassName[] = u"Quillon.IVectorGraphicsFactory";
inline constexpr char16_t WatermarkFactoryClassName[] = u"Quillon.IWatermarkFactory";

// The picture creator: turns a source into results over the document (which
// may be null only for a source that gives nothing to make). Every picture is
// checked and its data read whole before anything is written: a picture that
// breaks the rules of these interfaces is an internal error, a document whose
// "OCProperties" or its "D" is no dictionary (with layers) is
// "ERR_QUILLON_INVALID_FILE", and either way the document is left as it was.
// Otherwise the images, the optional content groups and "OCProperties" are
// written at once and stay whether or not the host keeps the results.
QUILLON_API Tsl::CPtr<IPictureResults> CreatePictures(Quillon::CPdfDocument* document, IPictureSource* source,
                                                      const CPictureOptions& options);

} // namespace HighlevelContent
