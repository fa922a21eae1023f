// The picture creator: pictures already encoded in files become image
// XObjects of a document and picture items of new high-level contents.
//
// The creator works in two passes. The first walks the source, checks every
// picture (its kind against its interface, its colour kind and compression,
// its pixel size, its data stream and the place of its data there) and reads
// the encoded data of each picture and mask whole into memory; nothing of the
// document changes in it. Only when every picture passed does the second pass
// make the image dictionaries with their filters and data, the optional
// content groups of the layers and the items. So a failing source leaves the
// document as it was, and no image is ever left empty or partly written.
#pragma once

#include "Quillon/HighlevelPictures.h"

#include <cstdint>
#include <vector>

namespace Quillon {
class CPdfDocument;
namespace AutoTypified {
class IImageDict;
class IOptionalContentGroupDict;
} // namespace AutoTypified
} // namespace Quillon

namespace HighlevelContent {

class CSinglePictureResults final : public ISinglePictureResults {
public:
    CSinglePictureResults() = default;
    ~CSinglePictureResults() override;

    IContent* GetContent() override { return m_content.Get(); }
    Quillon::CPdfRect GetBoundingRect() override { return m_bounds; }
    void SetContent(Tsl::CPtr<IContent> content);
    // bounds := bounds u rectangle.
    void AddRect(const Quillon::CPdfRect& rectangle);
    // Moves the bounds so that their lower-left corner is (0, 0) and every
    // item with them.
    void Normalise();

private:
    Tsl::CPtr<IContent> m_content;
    Quillon::CPdfRect m_bounds;
};

class CPictureResults final : public IPictureResults {
public:
    CPictureResults() = default;
    ~CPictureResults() override;

    ISinglePictureResults* GetMainResult() override { return m_main.Get(); }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(m_further.size()); }
    ISinglePictureResults* GetAt(std::int32_t index) override;

    void SetMainResult(Tsl::CPtr<CSinglePictureResults> result) { m_main = std::move(result); }
    void Append(Tsl::CPtr<CSinglePictureResults> result) { m_further.push_back(std::move(result)); }

private:
    Tsl::CPtr<CSinglePictureResults> m_main;
    std::vector<Tsl::CPtr<CSinglePictureResults>> m_further;
};

// The union of two rectangles with y upwards: the other one when one is
// empty, zeros when both are.
Quillon::CPdfRect UnitePictureRects(const Quillon::CPdfRect& first, const Quillon::CPdfRect& second);

class CPictureCreator {
public:
    // The document must not be null.
    CPictureCreator(Quillon::CPdfDocument* document, const CPictureOptions& options);
    ~CPictureCreator();
    CPictureCreator(const CPictureCreator&) = delete;
    CPictureCreator& operator=(const CPictureCreator&) = delete;

    // A null source is an internal error.
    Tsl::CPtr<IPictureResults> Create(IPictureSource* source);

private:
    // A picture's encoded data with their pixel size and compression.
    struct CEncoded {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t compression = 0;
        std::vector<std::uint8_t> data;
    };
    // One step of the second pass, in the order of the items.
    struct CStep {
        enum TKind { Picture, ColouredMask, BackgroundRectangle } kind = Picture;
        // The result the step adds to: -1 the main one, else a further one.
        std::int32_t result = -1;
        std::int32_t layer = -1;
        Quillon::CPdfRect rectangle;
        std::uint32_t colour = 0;
        // The picture's own data (kinds Picture and ColouredMask): a stencil
        // mask, or a picture of the colour kind.
        bool isMask = false;
        std::int32_t colourKind = 0;
        CEncoded pixels;
        // The mask of a picture with one.
        bool hasMask = false;
        CEncoded mask;
    };

    // First pass.
    void PlanLayeredPage(ILayeredPicturePage* page);
    void PlanPicture(ExportUtils::IPictureInFile* picture, std::int32_t result, std::int32_t layer);
    void PlanColouredMask(ExportUtils::IMaskInFile* mask, std::uint32_t colour, std::int32_t layer);
    void PlanMask(ExportUtils::IMaskInFile* mask, CEncoded& plan);
    void ReadData(ExportUtils::IPictureInFile* picture, std::vector<std::uint8_t>& data);
    Quillon::CPdfRect PictureRectangle(ExportUtils::IPictureInFile* picture) const;
    void CheckCatalog() const;

    // Second pass.
    Tsl::CPtr<CSinglePictureResults> NewResult();
    void Build(CStep& step, CSinglePictureResults& result);
    Tsl::CPtr<Quillon::AutoTypified::IImageDict> NewImage();
    void FillStencilMask(Quillon::AutoTypified::IImageDict& image, CEncoded& mask);
    void AddOneBitFilter(Quillon::AutoTypified::IImageDict& image, const CEncoded& pixels);
    void FillPicture(Quillon::AutoTypified::IImageDict& image, CStep& step);
    void WriteData(Quillon::AutoTypified::IImageDict& image, std::vector<std::uint8_t>& data);
    void AddPictureItem(Quillon::AutoTypified::IImageDict& image, const Quillon::CPdfRect& rectangle,
                        std::uint32_t colour, CSinglePictureResults& result);
    void AddBackgroundRectangle(const Quillon::CPdfRect& rectangle, std::uint32_t colour,
                                CSinglePictureResults& result);
    Tsl::CPtr<IGraphicState> NewGraphicState(std::uint32_t colour);
    Tsl::CPtr<Quillon::AutoTypified::IOptionalContentGroupDict> LayerGroup(std::int32_t layer);

    Quillon::CPdfDocument* m_document;
    CPictureOptions m_options;
    std::vector<CStep> m_steps;
    bool m_hasMain = false;
    std::int32_t m_furtherCount = 0;
    // The groups found or made in this call, by layer.
    std::vector<Tsl::CPtr<Quillon::AutoTypified::IOptionalContentGroupDict>> m_groups;
};

} // namespace HighlevelContent
