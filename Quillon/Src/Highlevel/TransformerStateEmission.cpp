// Temporary: the graphics-state emission of the transformer is not written yet.
#include "Base/QuillonMessages.h"
#include "Highlevel/HighlevelContentTransformer.h"

namespace HighlevelContent {

void CContentTransformerImpl::LoadItemState(IContentItem*) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::LoadColor(IColor*, CStateColor&) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::EmitStateChanges(IMarkedContentItems*) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::EmitConcatenateMatrix(std::uint64_t) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::EmitGeneralState(std::uint64_t) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::EmitColor(const Tsl::CString&, const CColorValue&, bool) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::EmitExtGState(std::uint64_t) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::EmitTextState(std::uint64_t) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }

} // namespace HighlevelContent
