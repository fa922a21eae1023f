/*
 * Builds form items, pictures, text runs and filled rectangles from the caller's graphic state or
 * picture source. Form items and rectangles are set up here, each with its own clone of the state
 * and its own empty marked-content stack, while text and pictures are handed to shared helpers.
 * SetDocument must come before CreateFormItem and CreateTextRuns, which check for a document. Null
 * states, sources and fonts are internal errors, not conditions reported to the caller.
 */
#include "Highlevel/ContentItemFactory.h"

#include "Highlevel/FormItem.h"
#include "Highlevel/HighlevelContentTextFactory.h"
#include "Highlevel/VectorGraphicsItem.h"
#include "Quillon/ContentItems.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelPictures.h"

#include <algorithm>
#include <cmath>

namespace HighlevelContent {

IContentItemFactory::~IContentItemFactory() = default;

namespace {

// Gives a new object on each call, so that no two items share a stack and a change to one item's
// marked content cannot show up in another.
Tsl::CPtr<IMarkedContentItems> NewEmptyStack()
{
    return Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
}

} // namespace

void CContentItemFactory::SetDocument(Quillon::CPdfDocument* document)
{
    TSL_CHECK_INTERNAL(document != nullptr);
    m_document = document;
}

Tsl::CPtr<IFormItem> CContentItemFactory::CreateFormItem(IGraphicState* state, const Tsl::CString& formName,
                                                         std::int32_t tag)
{
    // The document is not passed to the item; the check only makes a prior SetDocument a
    // precondition.
    TSL_CHECK_INTERNAL(m_document != nullptr);
    TSL_CHECK_INTERNAL(state != nullptr);
    Tsl::CPtr<CFormItem> item(new CFormItem());
    item->Initialize(nullptr, state->Clone(), NewEmptyStack(), -1, false);
    item->SetTag(tag);
    item->SetFormName(formName);
    // The returned pointer takes its own reference before the local one lets go, so the item
    // outlives this scope.
    return Tsl::CPtr<IFormItem>(item.Get());
}

Tsl::CPtr<IPictureResults> CContentItemFactory::CreatePictures(IPictureSource* source, const CPictureOptions& options)
{
    TSL_CHECK_INTERNAL(source != nullptr);
    // Without a document only a source that gives nothing to make succeeds.
    return HighlevelContent::CreatePictures(m_document, source, options);
}

Tsl::CPtr<ITextRun> CContentItemFactory::CreateTextRun(IGraphicState* state, const CCodePair& code,
                                                       const Quillon::CPdfMatrix& matrix, std::int32_t renderingMode,
                                                       std::int32_t tag)
{
    TSL_CHECK_INTERNAL(state != nullptr);
    TSL_CHECK_INTERNAL(code.Font != nullptr);
    PdfFonts::CCodeAndFont pair;
    pair.Code = PdfFonts::CFontCode(code.Code, code.TwoByte);
    pair.Font = code.Font;
    // A single code has no text before it, so its offset is fixed at 0.0; CreateTextRuns gets its
    // offsets from MakeRunsForText instead.
    Tsl::CPtr<ITextRun> run = MakeOneGlyphRun(pair, 0.0, matrix, renderingMode, false, nullptr, state, nullptr);
    run->SetTag(tag);
    return run;
}

void CContentItemFactory::CreateTextRuns(IGraphicState* state, const Tsl::CUnicodeString& text,
                                         const CFontDescription& description, std::uint16_t language,
                                         const Quillon::CPdfMatrix& matrix, std::int32_t renderingMode,
                                         std::int32_t /*reserved*/, Tsl::CArray<Tsl::CPtr<ITextRun>>& runs)
{
    TSL_CHECK_INTERNAL(state != nullptr);
    TSL_CHECK_INTERNAL(!text.IsEmpty());
    TSL_CHECK_INTERNAL(m_document != nullptr);
    // The first callback makes a run from a code, its font and its offset, and the second appends
    // it to the caller's array. The array is not cleared first, so runs already in it stay, and no
    // tag is set on the new ones, unlike in CreateTextRun.
    MakeRunsForText(
        *m_document, text, description, language, 0.0,
        [&](const PdfFonts::CCodeAndFont& pair, double offset) {
            return MakeOneGlyphRun(pair, offset, matrix, renderingMode, true, nullptr, state, nullptr);
        },
        [&](Tsl::CPtr<ITextRun> run) { runs.Add(std::move(run)); });
}

Tsl::CPtr<IVectorGraphicsItem> CContentItemFactory::CreateVectorGraphics(IGraphicState* state,
                                                                        const Quillon::CPdfRect& rect,
                                                                        std::int32_t tag)
{
    TSL_CHECK_INTERNAL(state != nullptr);
    // With Left 30, Right 10, Top 5 and Bottom 20 the path gets the corner (10, 5), width 20 and
    // height 15, so swapped sides never give a negative size. Equal sides give a size of zero and
    // are not rejected.
    auto path = Tsl::CreateObject<Quillon::IPathConstruction>(Quillon::PathConstructionClassName);
    // The rectangle starts at its lower-left corner whichever way round its
    // sides are given.
    path->AddRectangle(std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom),
                       std::fabs(rect.Right - rect.Left), std::fabs(rect.Bottom - rect.Top));
    // The rectangle is filled and not stroked, so the line width in the state does not enlarge it.
    path->SetPaintingOperator(Quillon::PaintFill);
    Tsl::CPtr<CVectorGraphicsItem> item(new CVectorGraphicsItem(path.Get()));
    item->Initialize(nullptr, state->Clone(), NewEmptyStack(), -1, false);
    item->SetTag(tag);
    return Tsl::CPtr<IVectorGraphicsItem>(item.Get());
}

void RegisterContentItemFactoryClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CContentItemFactory>(ContentItemFactoryClassName, type);
}

} // namespace HighlevelContent
