// Temporary: the text run writer of the transformer is not written yet.
#include "Base/QuillonMessages.h"
#include "Highlevel/HighlevelContentTransformer.h"

namespace HighlevelContent {

void CContentTransformerImpl::WriteTextRun(ITextRun*) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::SetTextMatrix(const Quillon::CPdfMatrix&) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
double CContentTransformerImpl::AddAdjustment(double) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
void CContentTransformerImpl::AdvanceTextMatrix(const Quillon::CPdfPoint&, double, bool) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
bool CContentTransformerImpl::CanContinueString(ITextRun*, double&) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
Quillon::ITextContentString* CContentTransformerImpl::GetCurrentString() { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
Quillon::ITextContentString* CContentTransformerImpl::NewString() { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
bool CContentTransformerImpl::TranslationBetween(const Quillon::CPdfMatrix&, const Quillon::CPdfMatrix&, double&, double&) { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }

} // namespace HighlevelContent
