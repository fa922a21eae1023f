// The defaults of the public interfaces of the high-level content.
#include "Quillon/HighlevelContent.h"

namespace HighlevelContent {

namespace {

// Asking an item for another kind's interface is a caller's mistake; the
// error names the interface header.
[[noreturn]] void WrongKind(int line)
{
    Tsl::GenerateInternalError("Quillon/HighlevelContent.h", line);
}

} // namespace

IContentItem::~IContentItem() = default;
IContentItemUndoSupport::~IContentItemUndoSupport() = default;
IGroupItem::~IGroupItem() = default;
IPictureItem::~IPictureItem() = default;
IInlinePictureItem::~IInlinePictureItem() = default;
IShadingItem::~IShadingItem() = default;
IWatermarkItem::~IWatermarkItem() = default;
IPlaceholderItem::~IPlaceholderItem() = default;
IContent::~IContent() = default;

ITextRun* IContentItem::AsTextRun() { WrongKind(__LINE__); }
IPictureItem* IContentItem::AsPicture() { WrongKind(__LINE__); }
IInlinePictureItem* IContentItem::AsInlinePicture() { WrongKind(__LINE__); }
IVectorGraphicsItem* IContentItem::AsVectorGraphics() { WrongKind(__LINE__); }
IShadingItem* IContentItem::AsShading() { WrongKind(__LINE__); }
IFormItem* IContentItem::AsForm() { WrongKind(__LINE__); }
IGroupItem* IContentItem::AsGroup() { WrongKind(__LINE__); }
IWatermarkItem* IContentItem::AsWatermark() { WrongKind(__LINE__); }
IPlaceholderItem* IContentItem::AsPlaceholder() { WrongKind(__LINE__); }

} // namespace HighlevelContent
