// The edits quillon-rewrite can make to the high-level content of a page
// before it is written back: move the first picture, recolour the first
// painted path, delete the first text run, or add a watermark over the page.
// Each answers whether the page had something to edit.
#pragma once

#include "Colour/ColorSpaceStorage.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/PdfDocument.h"
#include "Typified.DataDict.h"
#include "Typified.Enumerations.TypedValues.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified.ResourceDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace QuillonExample {

enum class TRewriteEdit { None, MoveImage, RecolourPath, DeleteText, Watermark };

// The edit named on the command line; false for an unknown name.
inline bool ParseRewriteEdit(const char* name, TRewriteEdit& edit)
{
    static const struct {
        const char* name;
        TRewriteEdit edit;
    } Edits[] = {{"move-image", TRewriteEdit::MoveImage},
                 {"recolour-path", TRewriteEdit::RecolourPath},
                 {"delete-text", TRewriteEdit::DeleteText},
                 {"watermark", TRewriteEdit::Watermark}};
    for (const auto& entry : Edits) {
        if (std::strcmp(name, entry.name) == 0) {
            edit = entry.edit;
            return true;
        }
    }
    return false;
}

// How far the first picture moves on the page, in points.
constexpr double ImageMoveX = 36.0;
constexpr double ImageMoveY = -24.0;
// The colour a recoloured path is filled and stroked with (0x00BBGGRR).
constexpr std::uint32_t RecolourRgb = 0x0000E000u; // green
// The resource name under which the watermark's form is stored.
inline const char* const WatermarkFormName = "QuillonWatermark";
// The watermark's form space: a band of this size centred on the page.
constexpr double WatermarkWidth = 200.0;
constexpr double WatermarkHeight = 40.0;

// The index of the first item of one of the kinds; -1 when there is none.
inline std::int32_t FindItem(HighlevelContent::IContent& content, std::int32_t kinds)
{
    for (std::int32_t i = 0; i < content.GetSize(); ++i) {
        if ((content.GetAt(i)->GetType() & kinds) != 0)
            return i;
    }
    return -1;
}

// The first picture or inline picture moves by (ImageMoveX, ImageMoveY) on
// the page, its clip with it.
inline bool MoveFirstImage(HighlevelContent::IContent& content)
{
    const std::int32_t index =
        FindItem(content, HighlevelContent::ContentItemKind_Picture | HighlevelContent::ContentItemKind_InlinePicture);
    if (index < 0)
        return false;
    content.GetAt(index)->Transform(Quillon::CPdfMatrix{{1.0, 0.0, 0.0, 1.0, ImageMoveX, ImageMoveY}});
    return true;
}

// The first path that is filled or stroked takes RecolourRgb for both.
inline bool RecolourFirstPath(HighlevelContent::IContent& content, Quillon::IPdfDocument& document)
{
    for (std::int32_t i = 0; i < content.GetSize(); ++i) {
        HighlevelContent::IContentItem* item = content.GetAt(i);
        if (item->GetType() != HighlevelContent::ContentItemKind_VectorGraphics)
            continue;
        if (item->AsVectorGraphics()->GetPath()->GetPaintingOperator() == Quillon::PaintNone)
            continue;
        HighlevelContent::IColorSpaceDeviceRGB* rgb = document.GetColorSpaceStorage()->GetDeviceRGB();
        Tsl::CPtr<HighlevelContent::IGraphicState> state = item->GetGraphicState()->Clone();
        state->SetFillColor(rgb->CreateRgbColor(RecolourRgb));
        state->SetStrokeColor(rgb->CreateRgbColor(RecolourRgb));
        item->SetGraphicState(state.Get());
        return true;
    }
    return false;
}

inline bool DeleteFirstTextRun(HighlevelContent::IContent& content)
{
    const std::int32_t index = FindItem(content, HighlevelContent::ContentItemKind_TextRun);
    if (index < 0)
        return false;
    content.DeleteAt(index);
    return true;
}

// The Resources the page's content names: its own, or those it inherits from
// the page tree; new ones on the page when it has none.
inline Tsl::CPtr<Quillon::AutoTypified::IResourceDict> PageResources(Quillon::AutoTypified::IPageObject& page)
{
    Tsl::CPtr<Quillon::AutoTypified::IResourceDict> resources = page.GetResources();
    std::set<std::int64_t> seen;
    for (Tsl::CPtr<Quillon::AutoTypified::IPageTreeNodeDict> node = page.GetParent(); node && !resources;
         node = node->GetParent()) {
        if (!seen.insert(node->GetUniqueId()).second)
            break;
        resources = node->GetResources();
    }
    return resources ? resources : page.GetOrCreateResources(true);
}

// A form XObject marked as a watermark (ADBE_CompoundType), a half-transparent
// red band with a blue stroke across it, stored in the page's Resources under
// WatermarkFormName; a form item that invokes it goes last in the content, at
// the centre of the media box.
inline bool AddWatermark(HighlevelContent::IContent& content, Quillon::AutoTypified::IPageObject& page)
{
    using namespace Quillon::AutoTypified;
    Tsl::CPtr<IResourceDict> resources = PageResources(page);
    Tsl::CPtr<IXObjectDict> xobject = resources->CreateXObjectEntry(WatermarkFormName);
    xobject->SetSubtype(Quillon::XObjectDictSubtype_Form);
    Tsl::CPtr<IType1FormDict> form = xobject->AsType1Form();
    form->SetBBox(Quillon::CPdfRect{0.0, WatermarkHeight, WatermarkWidth, 0.0});
    Tsl::CPtr<IDataDict> marker = form->GetOrCreatePieceInfoEntry("ADBE_CompoundType");
    marker->SetPrivateAsName(Quillon::DataDictPrivate_Watermark);
    const std::string data = "1 0 0 rg 0 0 " + std::to_string(WatermarkWidth) + " " +
                             std::to_string(WatermarkHeight) + " re f 0 0 1 RG 3 w 4 4 m " +
                             std::to_string(WatermarkWidth - 4) + " " + std::to_string(WatermarkHeight - 4) + " l S\n";
    Tsl::CPtr<ITypifiedStream> stream = form->GetStream();
    stream->GetOrCreateStream();
    stream->SetLength(0);
    stream->SetPosition(0);
    stream->Write(data.data(), static_cast<std::int32_t>(data.size()));

    Tsl::CPtr<HighlevelContent::IContentItem> item =
        Tsl::CreateObject<HighlevelContent::IContentItem>(HighlevelContent::FormItemClassName);
    item->AsForm()->SetFormName(WatermarkFormName);
    Tsl::CPtr<HighlevelContent::IGraphicState> state =
        Tsl::CreateObject<HighlevelContent::IGraphicState>(HighlevelContent::GraphicStateClassName);
    const Quillon::CPdfRect box = page.GetMediaBox();
    const double matrix[6] = {1.0, 0.0, 0.0, 1.0, (box.Left + box.Right - WatermarkWidth) / 2,
                              (box.Top + box.Bottom - WatermarkHeight) / 2};
    state->SetCTM(matrix);
    if (!state->GetClipRegion()) {
        Tsl::CPtr<HighlevelContent::IClipRegion> region =
            Tsl::CreateObject<HighlevelContent::IClipRegion>(HighlevelContent::ClipRegionClassName);
        state->SetClipRegion(region.Get());
    }
    state->SetFillAlpha(0.5);
    item->SetGraphicState(state.Get());
    content.InsertAt(item.Get(), content.GetSize(), false);
    return true;
}

// The edit on the page's content; false when the page has nothing to edit.
inline bool ApplyRewriteEdit(TRewriteEdit edit, HighlevelContent::IContent& content,
                             Quillon::AutoTypified::IPageObject& page, Quillon::IPdfDocument& document)
{
    switch (edit) {
    case TRewriteEdit::MoveImage:
        return MoveFirstImage(content);
    case TRewriteEdit::RecolourPath:
        return RecolourFirstPath(content, document);
    case TRewriteEdit::DeleteText:
        return DeleteFirstTextRun(content);
    case TRewriteEdit::Watermark:
        return AddWatermark(content, page);
    case TRewriteEdit::None:
        break;
    }
    return false;
}

} // namespace QuillonExample
