// Stand-ins of the imaging component's pictures in files and of a host's
// picture source, for the tests of the picture creator.
#pragma once

#include "Quillon/HighlevelPictures.h"
#include "Tsl/MemoryFile.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace PictureTest {

// A file of tests/data/Pictures.
inline std::string DataFile(const std::string& name)
{
    // Binary mode keeps the bytes as stored, with no translation of line ends. A file that cannot
    // be opened gives an empty string, not an exception.
    std::ifstream in(std::string(QUILLON_TEST_DATA_DIR) + "/Pictures/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What every picture in a file has: its data lie behind a few other bytes of
// the file, as they do in a real one.
template <class I> class CInFile : public I {
public:
    // Length counts the data alone, not the bytes around it. Five bytes of data make a file of 13
    // + 5 + 8 = 26 bytes, with position 13 and length 5.
    CInFile(const std::string& data, std::int32_t width, std::int32_t height)
        : Width(width), Height(height), Length(static_cast<std::int32_t>(data.size()))
    {
        // Position already has its initial value here, since member initialisers run before the
        // constructor's body. Changing Position later moves only the reported offset, not the data
        // in File.
        const std::string bytes = std::string(Position, '#') + data + "trailing";
        File = new Tsl::CMemoryFile(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }

    std::int32_t GetPictureKind() override { return Kind; }
    void GetPixelSize(std::int32_t& width, std::int32_t& height) override
    {
        width = Width;
        height = Height;
    }
    // NoStream withholds only the stream: position, length and size still answer as usual.
    Tsl::CBaseFile* GetDataStream() override { return NoStream ? nullptr : File.Get(); }
    // The argument is ignored, so there is one position whatever is asked for.
    std::int64_t GetDataPosition(std::int32_t) override { return Position; }
    std::int32_t GetDataLength() override { return Length; }
    void GetRectangle(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) override
    {
        left = Rect[0];
        top = Rect[1];
        right = Rect[2];
        bottom = Rect[3];
    }
    // Hundredths, y downwards: Width x Height points at the origin's left
    // and below it by default.
    void Place(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
    {
        Rect[0] = left;
        Rect[1] = top;
        Rect[2] = right;
        Rect[3] = bottom;
    }

    std::int32_t Kind = 1;
    std::int32_t Width;
    std::int32_t Height;
    std::int64_t Position = 13;
    std::int32_t Length;
    bool NoStream = false;
    // An empty rectangle until Place is called, which both derived classes do in their
    // constructors.
    std::int32_t Rect[4] = {0, 0, 0, 0};
    Tsl::CPtr<Tsl::CMemoryFile> File;
};

// A mask with its own colour and a single compression, where CPicture has one for each colour kind
// it may be asked about.
class CMask final : public CInFile<ExportUtils::IMaskInFile> {
public:
    CMask(const std::string& data, std::int32_t width, std::int32_t height, std::uint32_t colour = 0)
        : CInFile(data, width, height), Colour(colour)
    {
        // Set in the body because a base class's member cannot stand in this class's initialiser
        // list; it replaces the default of 1.
        Kind = ExportUtils::PictureKind_Mask;
        // One point for each pixel: a mask of 20 x 10 pixels gets the rectangle 0, 0, 2000, 1000.
        Place(0, 0, width * 100, height * 100);
    }
    std::int32_t GetCompression() override { return Compression; }
    std::uint32_t GetColor() override { return Colour; }

    std::int32_t Compression = ExportUtils::PictureCompression_CcittG4;
    std::uint32_t Colour;
};

class CPicture final : public CInFile<ExportUtils::IPictureWithMaskInFile> {
public:
    CPicture(const std::string& data, std::int32_t width, std::int32_t height, std::int32_t colourKind,
             std::int32_t compression)
        : CInFile(data, width, height), ColourKind(colourKind)
    {
        Place(0, 0, width * 100, height * 100);
        // All three start alike; a test that needs them to differ sets the fields afterwards.
        ColourCompression = GrayCompression = OneBitCompression = compression;
    }
    std::int32_t GetColorKind() override { return ColourKind; }
    std::int32_t GetColorCompression() override { return ColourCompression; }
    std::int32_t GetGrayCompression() override { return GrayCompression; }
    std::int32_t GetOneBitCompression() override { return OneBitCompression; }
    ExportUtils::IMaskInFile* GetMask() override { return Mask.Get(); }

    std::int32_t ColourKind;
    std::int32_t ColourCompression;
    std::int32_t GrayCompression;
    std::int32_t OneBitCompression;
    // Held as the concrete class, so that a test can still change the mask's fields through the
    // picture.
    Tsl::CPtr<CMask> Mask;
};

class CArea final : public HighlevelContent::IPictureArea {
public:
    // The edges are kept as given, neither ordered nor checked.
    CArea(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
        : Rect{left, top, right, bottom}
    {
    }
    void GetRectangle(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) override
    {
        left = Rect[0];
        top = Rect[1];
        right = Rect[2];
        bottom = Rect[3];
    }
    std::int32_t Rect[4];
};

class CBackground final : public HighlevelContent::IPictureBackgroundLayer {
public:
    // Count and access both read the same vector, so adding a picture is enough to keep them in
    // step.
    std::int32_t GetPictureCount() override { return static_cast<std::int32_t>(Pictures.size()); }
    ExportUtils::IPictureInFile* GetPictureAt(std::int32_t index) override
    {
        // An index out of range throws std::out_of_range. A negative one does too, as the cast
        // turns it into a huge unsigned value.
        return Pictures.at(static_cast<std::size_t>(index)).Get();
    }
    // Returns a smart pointer by value, unlike the raw pointers the other getters hand out.
    Tsl::CPtr<HighlevelContent::IPictureArea> GetBackgroundArea() override { return Area; }
    std::uint32_t GetBackgroundColor() override { return Colour; }

    std::vector<Tsl::CPtr<ExportUtils::IPictureInFile>> Pictures;
    Tsl::CPtr<HighlevelContent::IPictureArea> Area;
    std::uint32_t Colour = 0;
};

class CForeground final : public HighlevelContent::IPictureForegroundLayer {
public:
    ExportUtils::IPictureInFile* GetForegroundPicture() override { return Picture.Get(); }
    std::int32_t GetMaskCount() override { return static_cast<std::int32_t>(Masks.size()); }
    ExportUtils::IMaskInFile* GetMaskAt(std::int32_t index) override
    {
        // Bounds are checked as in CBackground: with two masks, 0 and 1 are valid and 2 throws.
        return Masks.at(static_cast<std::size_t>(index)).Get();
    }

    Tsl::CPtr<ExportUtils::IPictureInFile> Picture;
    std::vector<Tsl::CPtr<ExportUtils::IMaskInFile>> Masks;
};

class CPage final : public HighlevelContent::ILayeredPicturePage {
public:
    HighlevelContent::IPictureBackgroundLayer* GetBackgroundLayer() override { return Background.Get(); }
    HighlevelContent::IPictureForegroundLayer* GetForegroundLayer() override { return Foreground.Get(); }

    // The two layers are set independently, so a page can be given just one of them.
    Tsl::CPtr<CBackground> Background;
    Tsl::CPtr<CForeground> Foreground;
};

// Page, Further and Single are separate answers: filling one leaves the others untouched, and
// nothing here ranks them or checks that they agree.
class CSource final : public HighlevelContent::IPictureSource {
public:
    HighlevelContent::ILayeredPicturePage* GetLayeredPage() override { return Page.Get(); }
    std::int32_t GetFurtherPictureCount() override { return static_cast<std::int32_t>(Further.size()); }
    ExportUtils::IPictureInFile* GetFurtherPictureAt(std::int32_t index) override
    {
        return Further.at(static_cast<std::size_t>(index)).Get();
    }
    ExportUtils::IPictureInFile* GetSinglePicture() override { return Single.Get(); }

    Tsl::CPtr<CPage> Page;
    std::vector<Tsl::CPtr<ExportUtils::IPictureInFile>> Further;
    Tsl::CPtr<ExportUtils::IPictureInFile> Single;
};

} // namespace PictureTest
