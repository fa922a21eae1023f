// Temporary: the item writers of the transformer are not written yet.
#include "Base/QuillonMessages.h"
#include "Highlevel/HighlevelContentTransformer.h"

namespace HighlevelContent {

void CContentTransformerImpl::WritePicture(IPictureItem*) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::WriteInlinePicture(IInlinePictureItem*) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::WriteVectorGraphicsItem(IVectorGraphicsItem*) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::WriteShading(IShadingItem*) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::WriteForm(IFormItem*) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::WriteWatermark(IWatermarkItem*) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
std::int32_t CContentTransformerImpl::WriteGroup(std::int32_t) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::WriteVectorGraphics(IGraphicsClipPath*) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }

} // namespace HighlevelContent
