/*
 * Interprets the parsed operators of one page or form and builds the high-level content: text
 * runs, paths, pictures, shadings, groups and watermarks. RenderPage and RenderForm set up the
 * document, the resources and a first state record, then ProcessContent hands the operators in
 * order to ProcessItem. An operator changes the top record of the state stack or leads to AddItem,
 * which freezes the state and the open marked content into an item. Forms are walked by the same
 * methods, above a floor that keeps their state from leaking out. A page is changed after its
 * walk, and m_used refuses another render once one is completed.
 */
#include "Highlevel/PdfRendererImpl.h"

#include "Base/QuillonMessages.h"
#include "Colour/ColorSpacePattern.h"
#include "Colour/ColorSpaceStorage.h"
#include "Content/ContentItemsImpl.h"
#include "Content/ContentStreamParser.h"
#include "Content/InlineImage.h"
#include "Content/PageContent.h"
#include "Documents/PdfDocumentImpl.h"
#include "Fonts/PdfFontStorage.h"
#include "Highlevel/ExtGStateEntries.h"
#include "Highlevel/GraphicStateImpl.h"
#include "Highlevel/HighlevelContentImpl.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Highlevel/TextRenderer.h"
#include "Highlevel/TextRun.h"
#include "Highlevel/MatrixMath.h"
#include "Highlevel/VectorGraphicsItem.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Streams/CommonStreams.h"
#include "Structure/MarkedContentContainer.h"
#include "Typified.DataDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.FontDict.h"
#include "Typified.FontDictImpl.h"
#include "Typified.GraphicsStateParameterDict.h"
#include "Typified.GroupAttributesDict.h"
#include "Typified.ImageDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.ShadingDict.h"
#include "Typified.SoftMaskDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfValueImpl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace Quillon {

using HighlevelContent::CGraphicState;
using HighlevelContent::CStateColor;
using HighlevelContent::CColorValue;
using HighlevelContent::IGraphicState;
using HighlevelContent::IClipRegion;
using HighlevelContent::IClipPath;
using HighlevelContent::IGraphicsClipPath;
using HighlevelContent::ITextClipPath;
using HighlevelContent::IMarkedContentItems;
using HighlevelContent::IMarkedContentItem;
using HighlevelContent::ITextRunsContainer;
using HighlevelContent::ITextRun;
using HighlevelContent::IRenderedGlyph;
using HighlevelContent::IColorSpace;
using HighlevelContent::IColorSpaceStorage;
using HighlevelContent::CTextRun;
using HighlevelContent::CVectorGraphicsItem;
using HighlevelContent::CPictureItem;
using HighlevelContent::CGroupItem;
using HighlevelContent::CWatermarkItem;
using HighlevelContent::CContentItemCore;
using HighlevelContent::CFormOccurrence;
using HighlevelContent::CPlaceholderItem;
using HighlevelContent::CInlinePictureItem;
using HighlevelContent::CShadingItem;
using HighlevelContent::HighlevelContentClassName;
using HighlevelContent::IdentityMatrix;
using HighlevelContent::GraphicStateClassName;
using HighlevelContent::ClipRegionClassName;
using HighlevelContent::GraphicsClipPathClassName;
using HighlevelContent::TextClipPathClassName;
using HighlevelContent::MarkedContentItemsClassName;
using HighlevelContent::TextRunsContainerClassName;
using HighlevelContent::ColorFamily_DeviceGray;
using HighlevelContent::ColorFamily_DeviceRGB;
using HighlevelContent::ColorFamily_DeviceCMYK;

namespace {

const Tsl::CString DeviceGrayName("DeviceGray");
const Tsl::CString DeviceRGBName("DeviceRGB");
const Tsl::CString DeviceCMYKName("DeviceCMYK");
// The start of the key under which the record names a font an ExtGState set.
const char* const ExtGStateFontPrefix = "\x7F"
                                        "ExtGState font ";
const Tsl::CString PatternName("Pattern");
const Tsl::CString CompoundTypeKey("ADBE_CompoundType");

// These names need no resources: SetColorSpace stores none for them and MakeColor looks them up
// without any. Pattern is not among them, so a colour set in it keeps the resources in which its
// pattern name is to be found.
bool IsDeviceName(const Tsl::CString& name)
{
    return name == DeviceGrayName || name == DeviceRGBName || name == DeviceCMYKName;
}

// An item whose type code names a marked-content element; another class is
// an internal error.
template <class TItem> IMarkedContentElement* MarkedContentElementOf(TItem* item)
{
    IMarkedContentElement* element = AsMarkedContentElement(item);
    TSL_CHECK_INTERNAL(element != nullptr);
    return element;
}

// The colour space a content starts with in the renderer's records: no
// name, whose black the colour falls back to by its three components. It
// stands for the initial DeviceGray that readers paint SC, sc, SCN and scn
// in before any CS or cs.
const Tsl::CString InitialSpaceName;

bool IsInitialSpace(const CStateColor& color)
{
    return !color.ColorSpaceResources && color.ColorSpaceName == InitialSpaceName;
}

// A record as a content starts.
CGraphicState InitialRecord()
{
    CGraphicState record;
    record.StrokeColor.ColorSpaceName = InitialSpaceName;
    record.FillColor.ColorSpaceName = InitialSpaceName;
    return record;
}

// The matrix arithmetic of the high-level items: M x N applies M first.
using HighlevelContent::MatrixMath::Determinant;
using HighlevelContent::MatrixMath::Multiply;

CPdfMatrix Translation(double tx, double ty)
{
    return CPdfMatrix{{1.0, 0.0, 0.0, 1.0, tx, ty}};
}

// Appends copies of the source's construction items to the target; the
// clipping items W and W* only when asked.
void AppendPathItems(IPathConstruction& target, IPathConstruction& source, bool withClip)
{
    // The order of the items is kept. Null items and kinds not listed are left out, and the
    // painting operator is not copied: the caller sets it on the target.
    for (std::int32_t i = 0; i < source.GetSize(); ++i) {
        IPathConstructionItem* item = source.GetAt(i);
        if (!item)
            continue;
        switch (item->GetPathItemType()) {
        case PathRectangle: {
            double x = 0, y = 0, w = 0, h = 0;
            item->AsRectangle()->GetRectangle(x, y, w, h);
            target.AddRectangle(x, y, w, h);
            break;
        }
        case PathMoveTo: {
            const CPdfPoint p = item->AsCurrentPoint()->GetPoint();
            target.MoveTo(p.X, p.Y);
            break;
        }
        case PathLineTo: {
            const CPdfPoint p = item->AsLineTo()->GetPoint();
            target.LineTo(p.X, p.Y);
            break;
        }
        case PathCurveC: {
            IPathCubicBezierC* c = item->AsCubicBezierC();
            target.CurveToC(c->GetPoint1(), c->GetPoint2(), c->GetPoint3());
            break;
        }
        case PathCurveV: {
            IPathCubicBezierV* v = item->AsCubicBezierV();
            target.CurveToV(v->GetPoint1(), v->GetPoint2());
            break;
        }
        case PathCurveY: {
            IPathCubicBezierY* y = item->AsCubicBezierY();
            target.CurveToY(y->GetPoint1(), y->GetPoint2());
            break;
        }
        case PathCloseSubpath:
            target.CloseSubpath();
            break;
        case PathClipNonZero:
            if (withClip)
                target.ClipNonZero();
            break;
        case PathClipEvenOdd:
            if (withClip)
                target.ClipEvenOdd();
            break;
        default:
            break;
        }
    }
}

bool HasClip(IPathConstruction& path)
{
    // Searched from the end, because W or W* stands just before the painting operator and is then
    // found at the first step.
    for (std::int32_t i = path.GetSize() - 1; i >= 0; --i) {
        IPathConstructionItem* item = path.GetAt(i);
        if (item && (item->GetPathItemType() == PathClipNonZero || item->GetPathItemType() == PathClipEvenOdd))
            return true;
    }
    return false;
}

// The joined data of a page's streams held in memory at most.
constexpr std::int64_t MaxJoinedContentLength = std::int64_t{256} * 1024 * 1024;

// Shared by all renderers, hence atomic. A renderer reads it once, in its constructor, so a new
// limit holds for renderers made later and not for one already at work.
std::atomic<std::int32_t> g_formInvocationLimit{CPdfRendererImpl::MaxFormInvocations};

} // namespace

// Returns the limit that was in force, so that a caller can put it back afterwards.
std::int32_t CPdfRendererImpl::SetFormInvocationLimit(std::int32_t limit)
{
    return g_formInvocationLimit.exchange(limit);
}

CPdfRendererImpl::CPdfRendererImpl()
    : m_result(Tsl::CreateObject<HighlevelContent::IContent>(HighlevelContentClassName)),
      m_fallbackState(InitialRecord()),
      m_markedContent(Tsl::CheckedCast<HighlevelContent::CMarkedContentItems>(
          Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName))),
      m_formInvocationLimit(g_formInvocationLimit.load())
{
}

CPdfRendererImpl::~CPdfRendererImpl() = default;

// ---------------------------------------------------------------------------
// Entry points

Tsl::CPtr<HighlevelContent::IContent> CPdfRendererImpl::RenderPage(AutoTypified::IPageObject* page)
{
    if (!page || m_used)
        TSL_INTERNAL_ERROR();
    CDocument* base = page->GetDocument();
    CPdfDocument* document = base ? base->GetPdfDocument() : nullptr;
    if (!document)
        TSL_INTERNAL_ERROR();
    // Set before anything is interpreted: GetPdfDocument reads the document from the result, and
    // the colour, font and warning code of the walk goes through it.
    m_result->SetDocument(document);
    if (page->HasStructParents())
        m_result->SetStructParents(static_cast<std::int32_t>(page->GetStructParents()));
    // The structure the content carries is the page's as it is now: a write
    // into another page (another listing of it, given a page of its own
    // later) does not carry it along.
    if (auto* own = dynamic_cast<HighlevelContent::CContent*>(m_result.Get()))
        own->SetPageReadFrom(page->GetUniqueId());
    // The page changes only once its content has been interpreted: a render
    // that fails (a feature the library lacks) leaves it as it was.
    CPageChange change;
    m_pageContent = ParsePageContent(page, change);
    // Without Resources of its own the page gets an empty dictionary on the stack, so that Top()
    // has something to look names up in during the walk. The page itself is given Resources in
    // ApplyPageChange.
    if (!m_resources.PushPageExisting(page)) {
        m_resources.PushEmpty(*base);
        change.createResources = true;
    }
    // The page's own items carry no form key: their key is the content's,
    // wherever they are put later.
    m_stateStack.push_back(InitialRecord());
    ProcessContent(m_pageContent.Get());
    KeepTrailingSequences();
    m_pageContent = nullptr;
    ApplyPageChange(page, change);
    // Stamped after ApplyPageChange, so that the renderer's own change to the page falls before
    // the moment from which changes count as edits.
    StampOccurrences();
    m_used = true;
    return m_result;
}

// The form is read in its own space: unlike ProcessFormXObject, this applies neither the form's
// Matrix nor its BBox nor its group. It is the form's content that is wanted here, not one place
// where it is painted.
Tsl::CPtr<HighlevelContent::IContent> CPdfRendererImpl::RenderForm(AutoTypified::IType1FormDict* form)
{
    if (!form || m_used)
        TSL_INTERNAL_ERROR();
    CDocument* base = form->GetDocument();
    CPdfDocument* document = base ? base->GetPdfDocument() : nullptr;
    if (!document)
        TSL_INTERNAL_ERROR();
    m_result->SetDocument(document);
    // StructParents becomes the key of the whole content. A form that has StructParent alone has
    // it pushed below instead, and MakeMarkedContentItems then gives it to the items' marks.
    if (form->HasStructParents())
        m_result->SetStructParents(static_cast<std::int32_t>(form->GetStructParents()));
    Tsl::CPtr<AutoTypified::ITypifiedStream> stream = form->GetStream();
    IPdfObjectStream* data = stream ? stream->GetStream() : nullptr;
    if (!data) {
        // A form that is no stream: nothing to interpret, and nothing changed.
        return m_result;
    }
    // As for a page, the form is given its Resources once its content has
    // been interpreted.
    const bool ownResources = m_resources.PushExisting(form);
    if (!ownResources)
        m_resources.PushEmpty(*base);
    // As on a page, the form's own items take the content's key.
    if (!form->HasStructParents() && form->HasStructParent())
        m_structParents.push_back(static_cast<std::int32_t>(form->GetStructParent()));
    m_stateStack.push_back(InitialRecord());
    data->ParseContent(m_pageContent);
    // Marked as active, so that content which paints this same form again is cut in
    // ProcessFormXObject.
    m_activeForms.insert(form->GetUniqueId());
    ProcessContent(m_pageContent.Get());
    KeepTrailingSequences();
    m_activeForms.erase(form->GetUniqueId());
    m_pageContent = nullptr;
    // Push, unlike PushExisting above, gives a form without Resources a dictionary of its own. The
    // local stack serves for that alone and goes away at once.
    if (!ownResources) {
        CPdfResourcesStack resources;
        resources.Push(form);
    }
    StampOccurrences();
    m_used = true;
    return m_result;
}

// Parses the page's streams and notes in the change what the page is to be given later, without
// touching the page. An early return from the loop leaves join unset, so the streams stay as they
// are while the parsed content is still used.
Tsl::CPtr<Quillon::IContent> CPdfRendererImpl::ParsePageContent(AutoTypified::IPageObject* page, CPageChange& change)
{
    const std::int32_t count = page->GetContentsCount();
    if (count == 0) {
        // A page without content is given an empty content stream.
        change.appendEmpty = true;
        return Tsl::CreateObject<Quillon::IContent>(ContentClassName);
    }
    CPageContent contents(*page);
    Tsl::CPtr<Quillon::IContent> content = contents.Parse();
    if (count == 1 || !contents.KeepsStreams())
        return content;
    // Several streams, each ending between operators: the page keeps one
    // stream holding their data joined, unless one of them does not read
    // (then the page's Contents stay as they are).
    for (std::int32_t index = 0; index < count; ++index) {
        Tsl::CPtr<AutoTypified::ITypifiedStream> stream = page->GetContentsAt(index);
        auto* data = stream ? dynamic_cast<CPdfObjectStream*>(stream->GetStream()) : nullptr;
        if (!data)
            return content;
        CByteArray bytes;
        try {
            data->ReadDecodedData(bytes, MaxJoinedContentLength);
        } catch (Tsl::CCheckException* error) {
            Tsl::CExceptionHolder holder(error);
            change.joined.RemoveAll();
            return content;
        }
        // The line end keeps the last token of one stream apart from the first of the next: a
        // stream ending in "Q" before one starting with "q" would otherwise read as the single
        // operator "Qq".
        if (index > 0)
            change.joined.Add('\n');
        change.joined.Append(bytes.GetData(), bytes.GetSize());
        // The limit given to the read holds for one stream, this test for the sum. Five streams of
        // 60 MB pass the read one by one, but the fifth brings the sum to 300 MB, over the 256 MB
        // allowed, and the joining is given up.
        if (static_cast<std::int64_t>(change.joined.GetSize()) > MaxJoinedContentLength) {
            change.joined.RemoveAll();
            return content;
        }
    }
    change.join = true;
    return content;
}

// Carries out what was noted before and during the walk. An empty stream and a join do not come
// together: the first is noted for a page with no streams, the second for one with at least two.
void CPdfRendererImpl::ApplyPageChange(AutoTypified::IPageObject* page, CPageChange& change)
{
    if (change.createResources)
        page->CreateResources(true);
    if (change.appendEmpty)
        page->AppendNewContents();
    if (!change.join)
        return;
    // The old streams may go now, because their decoded data are held joined in the change. The
    // one new stream then takes these data.
    page->RemoveContents();
    Tsl::CPtr<AutoTypified::ITypifiedStream> stream = page->AppendNewContents();
    auto* data = stream ? dynamic_cast<CPdfObjectStream*>(stream->GetOrCreateStream()) : nullptr;
    if (!data)
        TSL_INTERNAL_ERROR();
    data->ReplaceDecodedData(change.joined);
}

// A missing document is an internal error and not a null result, so the callers use the pointer
// without a test.
CPdfDocument* CPdfRendererImpl::GetPdfDocument()
{
    CPdfDocument* document = m_result->GetDocument();
    if (!document)
        TSL_INTERNAL_ERROR();
    return document;
}

// ---------------------------------------------------------------------------
// The walk

void CPdfRendererImpl::ProcessContent(IContent* content)
{
    if (!content)
        TSL_INTERNAL_ERROR();
    for (std::int32_t i = 0; i < content->GetSize(); ++i)
        ProcessItem(content->GetAt(i));
}

void CPdfRendererImpl::ProcessNestedContent(IContent* content)
{
    // The content's own q and BMC/BDC stand on the levels in force at its
    // start: a Q or EMC below them is passed over, and what it leaves open
    // is closed at its end, so that nothing of its state reaches the content
    // that painted it.
    const TNestingFloor outer = m_floor;
    // The floor is taken from the levels at the start. With three records on the stack, states is
    // 3: a surplus Q in the content finds the stack no higher than 3 and does nothing, while two q
    // left open bring it to 5 and the loop below takes it back to 3.
    m_floor = TNestingFloor{m_stateStack.size(), m_ignoredPushes, m_markedContent->GetSize(), m_ignoredSequences};
    ProcessContent(content);
    // Each pass takes off one ignored push or one record above the floor, the ignored ones first,
    // so the loop ends with both counts as they were at the start.
    while (m_stateStack.size() > m_floor.states || m_ignoredPushes > m_floor.ignoredPushes)
        PopGraphicsState();
    // Sequences beyond the depth limit have no entry to remove, so resetting their count closes
    // them. Those with an entry are closed one by one below, since one that painted nothing must
    // be kept.
    m_ignoredSequences = m_floor.ignoredSequences;
    // Those left open end with the content, as if closed there.
    while (m_markedContent->GetSize() > m_floor.sequences)
        CloseInnermostSequence(m_floor.sequences);
    DropStaleSequenceMarks();
    // Restored last, because PopGraphicsState in the loop above measures against the floor of this
    // content, not against the outer one.
    m_floor = outer;
}

void CPdfRendererImpl::ProcessItem(IContentItem* item)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    const std::int32_t type = item->GetType();
    switch (type) {
    case ContentConcatenateMatrix:
        ConcatenateMatrix(Tsl::CheckedCast<IConcatenateMatrixes>(item));
        break;
    case ContentPushGraphicsState:
        PushGraphicsState();
        break;
    case ContentPopGraphicsState:
        PopGraphicsState();
        break;
    case ContentColorSpace:
        SetColorSpace(Tsl::CheckedCast<IColorSpaceItem>(item));
        break;
    case ContentGrayColor:
    case ContentRgbColor:
    case ContentCmykColor:
    case ContentColorSC:
    case ContentColorSCN:
        SetColor(Tsl::CheckedCast<IColor>(item), type);
        break;
    // These text state operators may stand outside a text object. They go through the same method
    // as inside one, so that both places change the record alike.
    case ContentCharSpacing:
    case ContentWordSpacing:
    case ContentHorzScaling:
    case ContentLeading:
    case ContentFont:
    case ContentRenderMode:
    case ContentTextRise:
        ProcessTextItem(Tsl::CheckedCast<ITextContentItem>(item));
        break;
    case ContentMarkedContentPoint:
        AddMarkedContent(MarkedContentElementOf(item), true);
        break;
    case ContentOpenMarkedContentSequence:
        AddMarkedContent(MarkedContentElementOf(item), false);
        break;
    case ContentCloseMarkedContentSequence:
        CloseMarkedContent();
        break;
    case ContentTextObject:
        ProcessTextObject(item);
        break;
    case ContentDrawExternalObject:
        ProcessDrawExternalObject(item);
        break;
    case ContentExtGState:
        ApplyExtGState(Tsl::CheckedCast<IExtGStateCommand>(item));
        break;
    case ContentPath:
        ProcessPath(item);
        break;
    case ContentLineWidth:
        SetLineWidth(Tsl::CheckedCast<ILineWidth>(item));
        break;
    case ContentLineDashPattern:
        SetDashPattern(Tsl::CheckedCast<ILineDashPattern>(item));
        break;
    case ContentLineCap:
        SetLineCap(Tsl::CheckedCast<ILineCap>(item));
        break;
    case ContentLineJoin:
        SetLineJoin(Tsl::CheckedCast<ILineJoin>(item));
        break;
    case ContentMiterLimit:
        SetMiterLimit(Tsl::CheckedCast<IMiterLimit>(item));
        break;
    case ContentFlatness:
        SetFlatness(Tsl::CheckedCast<IFlatness>(item));
        break;
    case ContentInlineImage:
        ProcessInlineImage(item);
        break;
    case ContentRenderingIntent:
        SetRenderingIntent(Tsl::CheckedCast<IRenderingIntent>(item));
        break;
    // Noted here and nothing more: the flag is handed to the items made while the section is open.
    case ContentOpenCompatibilitySection:
        m_compatibility = true;
        break;
    case ContentCloseCompatibilitySection:
        m_compatibility = false;
        break;
    case ContentShading:
        ProcessShading(item);
        break;
    case ContentRaw:
        ProcessRawItem(item);
        break;
    default:
        // Stream breaks, marked commands: nothing to draw.
        break;
    }
}

// ---------------------------------------------------------------------------
// Graphics-state stack

CGraphicState& CPdfRendererImpl::GetCurrentState()
{
    // A surplus Q at the top level can empty the stack. The fallback record then takes the
    // operators, so callers have a record in every case. The reference goes stale with a push or
    // pop and must be fetched again after one.
    return m_stateStack.empty() ? m_fallbackState : m_stateStack.back();
}

void CPdfRendererImpl::PushGraphicsState()
{
    // At the depth limit a q is counted but not stored, and PopGraphicsState uses up that count
    // first. After two such pushes the next two Q lower the count to 0, and the third removes a
    // real record, so that the pairs still match.
    if (m_stateStack.size() >= static_cast<std::size_t>(MaxStateDepth)) {
        ++m_ignoredPushes;
        return;
    }
    // The last clip path counts the levels opened since it was added; those below it wait. A path
    // A, then q, gives A depth 1; a path B set now has depth 0. The next Q removes B and lowers A
    // to 0, and A stays in force, as it was set outside the q.
    if (!m_clipPaths.empty())
        ++m_clipPaths.back().depth;
    if (m_stateStack.empty())
        m_stateStack.push_back(InitialRecord());
    else
        m_stateStack.push_back(m_stateStack.back());
}

// Undoes one PushGraphicsState: an ignored push if there is one, otherwise a record together with
// the clip paths added at its level. At the floor of a nested content it does nothing, so a form
// cannot take away the state of what paints it.
void CPdfRendererImpl::PopGraphicsState()
{
    if (m_ignoredPushes > m_floor.ignoredPushes) {
        --m_ignoredPushes;
        return;
    }
    if (m_floor.states > 0 && m_stateStack.size() <= m_floor.states)
        return;
    // Depth 0 means added at the level being left, so these paths end here. The next one below was
    // set further out and has one level fewer above it now.
    while (!m_clipPaths.empty() && m_clipPaths.back().depth == 0)
        m_clipPaths.pop_back();
    if (!m_clipPaths.empty())
        --m_clipPaths.back().depth;
    if (m_stateStack.empty())
        return;
    // The text matrices belong to the text object, not to the graphics
    // state: a Q inside a text object leaves them where the text stands.
    const CPdfMatrix textMatrix = m_stateStack.back().TextMatrix;
    const CPdfMatrix lineMatrix = m_stateStack.back().TextLineMatrix;
    m_stateStack.pop_back();
    CGraphicState& state = GetCurrentState();
    state.TextMatrix = textMatrix;
    state.TextLineMatrix = lineMatrix;
}

void CPdfRendererImpl::ConcatenateMatrix(IConcatenateMatrixes* item)
{
    CPdfMatrix operand = IdentityMatrix;
    item->GetMatrix(operand);
    CGraphicState& state = GetCurrentState();
    // The operand goes first, as it maps into the space in force so far. With a CTM of [2 0 0 2 0
    // 0], the operand [1 0 0 1 10 5] gives [2 0 0 2 20 10]: the move is scaled by 2.
    const CPdfMatrix product = Multiply(operand, state.Matrix);
    for (double element : product.Elements) {
        // A huge or non-finite matrix is refused: the CTM stays.
        if (!std::isfinite(element) || std::fabs(element) > MaxMatrixElement)
            return;
    }
    // Stored once the whole product has passed the test, so a refused matrix leaves no part of
    // itself behind.
    state.Matrix = product;
}

// ---------------------------------------------------------------------------
// Graphics-state and colour operators

void CPdfRendererImpl::SetLineWidth(ILineWidth* item)
{
    GetCurrentState().LineWidth = item->GetLineWidth();
}

void CPdfRendererImpl::SetLineCap(ILineCap* item)
{
    GetCurrentState().LineCap = item->GetLineCap();
}

void CPdfRendererImpl::SetLineJoin(ILineJoin* item)
{
    GetCurrentState().LineJoin = item->GetLineJoin();
}

void CPdfRendererImpl::SetMiterLimit(IMiterLimit* item)
{
    GetCurrentState().MiterLimit = item->GetMiterLimit();
}

void CPdfRendererImpl::SetDashPattern(ILineDashPattern* item)
{
    CGraphicState& state = GetCurrentState();
    item->GetDashArray(state.Dash.DashArray);
    state.Dash.DashPhase = item->GetDashPhase();
}

void CPdfRendererImpl::SetFlatness(IFlatness* item)
{
    GetCurrentState().Flatness = item->GetFlatness();
}

void CPdfRendererImpl::SetRenderingIntent(IRenderingIntent* item)
{
    GetCurrentState().RenderingIntent = item->GetRenderingIntent();
}

// Entries the dictionary has are set and the others keep their value, so several gs operators add
// up. A name the resources do not know changes nothing.
void CPdfRendererImpl::ApplyExtGState(IExtGStateCommand* item)
{
    Tsl::CPtr<AutoTypified::IGraphicsStateParameterDict> gs =
        m_resources.Top()->GetExtGStateEntry(item->GetExtGStateName());
    if (!gs)
        return;
    CGraphicState& state = GetCurrentState();
    ApplyExtGStateFont(*gs, state);
    if (gs->HasLW())
        state.LineWidth = gs->GetLW();
    if (gs->HasLC())
        state.LineCap = static_cast<std::int32_t>(gs->GetLC());
    if (gs->HasLJ())
        state.LineJoin = static_cast<std::int32_t>(gs->GetLJ());
    if (gs->HasML())
        state.MiterLimit = gs->GetML();
    if (gs->HasD()) {
        if (Tsl::CPtr<AutoTypified::IDashPattern> dash = gs->GetD()) {
            state.Dash.DashArray.RemoveAll();
            for (std::int32_t i = 0; i < dash->GetDashCount(); ++i)
                state.Dash.DashArray.Add(dash->GetDash(i));
            state.Dash.DashPhase = dash->GetPhase();
        }
    }
    if (gs->HasRI())
        state.RenderingIntent = gs->GetRIName();
    if (gs->HasOP()) {
        state.StrokeOverprint = gs->GetOP();
        // OP alone sets the fill overprint as well.
        if (!gs->Hasop())
            state.FillOverprint = state.StrokeOverprint;
    }
    if (gs->Hasop())
        state.FillOverprint = gs->Getop();
    if (gs->HasOPM())
        state.OverprintMode = static_cast<std::int32_t>(gs->GetOPM());
    if (gs->HasFL())
        state.Flatness = gs->GetFL();
    if (gs->HasSM())
        state.Smoothness = gs->GetSM();
    if (gs->HasSA())
        state.StrokeAdjustment = gs->GetSA();
    // BM may list several modes; the first one is taken.
    if (gs->HasBM() && gs->GetBMCount() > 0) {
        const std::int32_t mode = static_cast<std::int32_t>(gs->GetBMAt(0));
        // A name of no blend mode counts as Normal.
        state.BlendMode = mode >= 0 ? mode : 0;
    }
    if (gs->HasSMask()) {
        Tsl::CPtr<AutoTypified::ISoftMaskDict> mask = gs->GetSMaskDict();
        // A mask is placed by the CTM in force when it is set, not by that of the items painted
        // later, so the matrix is stored with it and MakeGraphicState works out the difference. An
        // SMask that is no dictionary ends the mask in force.
        if (mask) {
            state.SoftMask = mask;
            state.SoftMaskMatrix = state.Matrix;
        } else {
            state.SoftMask = nullptr;
            state.SoftMaskMatrix = IdentityMatrix;
        }
    }
    if (gs->HasCA())
        state.StrokeAlpha = gs->GetCA();
    if (gs->Hasca())
        state.FillAlpha = gs->Getca();
    if (gs->HasAIS())
        state.AlphaIsShape = gs->GetAIS();
    if (gs->HasTK())
        state.TextKnockout = gs->GetTK();
    // The entries no field holds stay in effect as they stand, for the
    // content written back.
    auto* typified = dynamic_cast<AutoTypified::CTypifiedItem*>(gs.Get());
    // Built from the entries in effect so far and the new dictionary together, so that an earlier
    // gs is not forgotten when this one says nothing of an entry.
    if (const CPdfDictionary* dictionary = typified ? typified->GetDictionary() : nullptr)
        state.OtherExtGStateEntries = HighlevelContent::CExtGStateEntries::Apply(state.OtherExtGStateEntries.Get(), *dictionary);
}

// The Font entry [font size] sets the font as Tf does; the font is the
// dictionary itself, named by no resource. An entry of another shape is
// passed over.
void CPdfRendererImpl::ApplyExtGStateFont(AutoTypified::IGraphicsStateParameterDict& gs, CGraphicState& state)
{
    auto* typified = dynamic_cast<AutoTypified::CTypifiedItem*>(&gs);
    CPdfDictionary* dictionary = typified ? typified->GetDictionary() : nullptr;
    CPdfValue* value = dictionary ? dictionary->Lookup("Font") : nullptr;
    CPdfArray* entry = value ? value->GetResolvedArray(GetPdfDocument()) : nullptr;
    if (!entry || entry->GetSize() != 2)
        return;
    double size = 0.0;
    Tsl::CPtr<CPdfValue> sizeValue;
    // The size may be held by reference, so it is resolved first. Neither field of the record is
    // set until both size and font have been read: a damaged entry leaves the old font with its
    // old size.
    entry->GetAt(1)->Resolve(sizeValue, GetPdfDocument());
    if (!sizeValue || !AutoTypified::CTypifiedObjectManager::ReadNumberValue(*sizeValue, size))
        return;
    Tsl::CPtr<AutoTypified::IFontDict> font;
    if (!typified->GetObjectManager().TryGetTypified<AutoTypified::CFontDictImpl>(entry->GetAt(0), font) || !font)
        return;
    // The record names the font by a key no resource name takes.
    Tsl::CString key(ExtGStateFontPrefix);
    // The font's id makes the key: the same dictionary gives the same key again, and two fonts do
    // not share one. ShowString looks in this map before it turns to the resources.
    key += std::to_string(font->GetUniqueId()).c_str();
    m_extGStateFonts[key] = font;
    state.FontName = key;
    state.FontSize = size;
}

// Gives 1, 3 or 4 for a device space, named directly or through the resources, and 0 for any
// other, for Pattern and for a name that is not found. Callers read 0 as "number not known here":
// SetColor then cuts no operands and GetInitialColor sets none.
std::int32_t CPdfRendererImpl::GetDeviceComponents(const Tsl::CString& name)
{
    if (name == DeviceRGBName)
        return 3;
    if (name == DeviceGrayName)
        return 1;
    if (name == DeviceCMYKName)
        return 4;
    if (name == PatternName)
        return 0;
    Tsl::CPtr<AutoTypified::IColourSpace> space = m_resources.Top()->GetColorSpaceEntry(name);
    if (!space)
        return 0;
    switch (static_cast<std::int32_t>(space->GetFamily())) {
    case ColorFamily_DeviceGray:
        return 1;
    case ColorFamily_DeviceRGB:
        return 3;
    case ColorFamily_DeviceCMYK:
        return 4;
    default:
        return 0;
    }
}

// Black for a device space: 0 for one component, 0 0 0 for three, and 0 0 0 1 for four. For any
// other space the value stays empty, and MakeColor then asks the space itself for its default
// colour.
CColorValue CPdfRendererImpl::GetInitialColor(const Tsl::CString& name)
{
    CColorValue value;
    const std::int32_t components = GetDeviceComponents(name);
    for (std::int32_t i = 0; i < components; ++i)
        value.Components.Add(0.0);
    // Black: no ink but the black one.
    if (components == 4)
        value.Components[3] = 1.0;
    return value;
}

// Choosing a space also drops the former components and pattern, which had a meaning in the old
// space only.
void CPdfRendererImpl::SetColorSpace(IColorSpaceItem* item)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    const Tsl::CString name = item->GetColorSpaceName();
    CStateColor& color = item->IsStroke() ? GetCurrentState().StrokeColor : GetCurrentState().FillColor;
    color.ColorSpaceName = name;
    color.ColorValue = GetInitialColor(name);
    // The name means something only in the resources it was read with. They are kept beside it,
    // because the colour object is made later, perhaps for an item of a form that has pushed
    // resources of its own.
    color.ColorSpaceResources = IsDeviceName(name) ? nullptr : m_resources.Top();
}

// Serves the operators that name their space (gray, RGB, CMYK) and those that use the space in
// force (SC, SCN). The type comes from the caller, since the same operators have other type codes
// inside a text object; a type not listed is an internal error.
void CPdfRendererImpl::SetColor(IColor* item, std::int32_t type)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    CStateColor& color = item->IsStroke() ? GetCurrentState().StrokeColor : GetCurrentState().FillColor;
    Tsl::CPtr<AutoTypified::IResourceDict> resources(m_resources.Top());
    Tsl::CString name;
    Tsl::CString pattern;
    switch (type) {
    case ContentGrayColor:
    case ContentRgbColor:
    case ContentCmykColor:
        name = type == ContentGrayColor ? DeviceGrayName : type == ContentRgbColor ? DeviceRGBName : DeviceCMYKName;
        color.ColorSpaceName = name;
        resources = nullptr;
        break;
    case ContentColorSC:
    case ContentColorSCN:
        if (IsInitialSpace(color)) {
            // The space in force before any CS or cs.
            name = DeviceGrayName;
            resources = nullptr;
        } else {
            name = color.ColorSpaceName;
        }
        if (type == ContentColorSCN)
            pattern = Tsl::CheckedCast<IColorSCN>(item)->GetPatternName();
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    CColorValue value;
    item->GetComponents(value.Components);
    // An operator with neither operands nor a pattern name brings no new colour value, so the one
    // in force is kept.
    if (value.Components.IsEmpty() && pattern.IsEmpty())
        return;
    if (type == ContentColorSC || type == ContentColorSCN) {
        // More operands than a device space takes: readers keep the space
        // and take the first ones.
        const std::int32_t needed = GetDeviceComponents(name);
        if (needed > 0 && value.Components.GetSize() > static_cast<std::size_t>(needed)) {
            value.Components.SetSize(static_cast<std::size_t>(needed));
            GetPdfDocument()->Warning(MSG_QUILLON_DAMAGED_CONTENT_STREAM, ERR_QUILLON_INVALID_FILE);
        }
    }
    value.PatternName = pattern;
    color.ColorValue = value;
    color.ColorSpaceName = name;
    color.ColorSpaceResources = resources;
}

// Turns a record's colour into a colour object in steps: the named space, then a device space
// chosen by the number of components, and at last black. An unknown space or a refused value thus
// still gives the item a colour.
Tsl::CPtr<HighlevelContent::IColor> CPdfRendererImpl::MakeColor(const CStateColor& color)
{
    IColorSpaceStorage* storage = GetPdfDocument()->GetColorSpaceStorage();
    if (!storage)
        TSL_INTERNAL_ERROR();
    IColorSpace* space = nullptr;
    if (color.ColorSpaceResources) {
        // The storage gives the same space for the same dictionary and name
        // as long as the content is interpreted.
        const std::int64_t id = color.ColorSpaceResources->GetUniqueId();
        // The id belongs in the key because two dictionaries may use one name for different
        // spaces. A search that found nothing is stored as null, so a missing name is looked up
        // once. Dictionaries with a negative id are not stored and are searched again each time.
        const auto key = std::make_pair(id, color.ColorSpaceName);
        const auto found = id >= 0 ? m_colorSpaces.find(key) : m_colorSpaces.end();
        if (found != m_colorSpaces.end()) {
            space = found->second;
        } else {
            space = storage->GetColorSpaceByName(color.ColorSpaceResources.Get(), color.ColorSpaceName);
            if (id >= 0)
                m_colorSpaces.emplace(key, space);
        }
    } else if (IsDeviceName(color.ColorSpaceName)) {
        space = storage->GetColorSpaceByName(nullptr, color.ColorSpaceName);
    }
    const CColorValue& value = color.ColorValue;
    if (space) {
        Tsl::CPtr<HighlevelContent::IColor> made = value.Components.IsEmpty() && value.PatternName.IsEmpty()
                                                       ? space->CreateDefaultColor()
                                                       : space->CreateColor(value);
        // A pattern painted inside a form is painted in the form's space.
        if (auto* pattern = dynamic_cast<HighlevelContent::CColorPattern*>(made.Get());
            pattern && !m_patternSpaces.empty())
            pattern->SetPatternSpace(m_patternSpaces.back());
        if (made)
            return made;
    }
    // Reached without a space, or when the space made no colour. One component is taken for gray,
    // three for RGB and four for CMYK; another number, such as two, falls through to black.
    switch (value.Components.GetSize()) {
    case 1:
        if (auto made = storage->GetDeviceGray()->CreateColor(value))
            return made;
        break;
    case 3:
        if (auto made = storage->GetDeviceRGB()->CreateColor(value))
            return made;
        break;
    case 4:
        if (auto made = storage->GetDeviceCMYK()->CreateColor(value))
            return made;
        break;
    default:
        break;
    }
    return storage->GetDeviceRGB()->CreateRgbColor(0);
}

// Builds the state object of an item from a record. Later operators change the record and not this
// object, so the item keeps the state as it was when painted.
Tsl::CPtr<IGraphicState> CPdfRendererImpl::MakeGraphicState(const CGraphicState& record)
{
    Tsl::CPtr<IGraphicState> state = Tsl::CreateObject<IGraphicState>(GraphicStateClassName);
    state->SetAlphaIsShape(record.AlphaIsShape);
    state->SetBlendMode(record.BlendMode);
    state->SetClipRegion(record.ClipRegion.Get());
    state->SetFlatness(record.Flatness);
    state->SetLineCap(record.LineCap);
    state->SetDashPattern(record.Dash);
    state->SetLineJoin(record.LineJoin);
    state->SetLineWidth(record.LineWidth);
    state->SetCTM(record.Matrix.Elements);
    state->SetMiterLimit(record.MiterLimit);
    state->SetFillAlpha(record.FillAlpha);
    state->SetFillOverprint(record.FillOverprint);
    state->SetOverprintMode(record.OverprintMode);
    state->SetRenderingIntent(record.RenderingIntent);
    state->SetSmoothness(record.Smoothness);
    state->SetSoftMask(record.SoftMask.Get());
    state->SetStrokeAdjustment(record.StrokeAdjustment);
    state->SetStrokeAlpha(record.StrokeAlpha);
    state->SetStrokeOverprint(record.StrokeOverprint);
    state->SetFontSize(record.FontSize);
    if (auto* own = dynamic_cast<HighlevelContent::CGraphicStateImpl*>(state.Get()))
        own->SetOtherExtGStateEntries(record.OtherExtGStateEntries.Get());
    state->SetStrokeColor(MakeColor(record.StrokeColor));
    state->SetFillColor(MakeColor(record.FillColor));
    CPdfMatrix inverse;
    // A CTM that cannot be inverted has no relative matrix; the mask set above is then left
    // without one.
    if (record.SoftMask && HighlevelContent::MatrixMath::Invert(record.Matrix, inverse)) {
        // The soft mask's matrix relative to the item's CTM: the matrix M
        // with M x CTM = the CTM in force when the mask was set.
        const CPdfMatrix relative = Multiply(record.SoftMaskMatrix, inverse);
        state->SetSoftMask(record.SoftMask.Get());
        state->SetSoftMaskMatrix(relative.Elements);
    }
    return state;
}

// ---------------------------------------------------------------------------
// Marked content and clips

void CPdfRendererImpl::AddMarkedContent(IMarkedContentElement* item, bool point)
{
    // At the limit a point is dropped, while a sequence is counted, so that its EMC is passed over
    // in CloseMarkedContent and does not close a sequence that has an entry.
    if (m_markedContent->GetSize() >= MaxMarkedContentDepth) {
        if (!point)
            ++m_ignoredSequences;
        return;
    }
    // Every content interpreted here is parsed for the interpretation and
    // goes with it: the entry takes the sequence's property list itself.
    m_markedContent->PushTaking(item->GetTag(), item->GetProperties(), point);
    if (!point) {
        // An entry between this sequence and the one open below it is a
        // point (or a sequence the walk did not open, taken for one).
        const std::int32_t index = m_markedContent->GetSize() - 1;
        DropStaleSequenceMarks();
        // With a sequence at index 0 and a point at 1, the new sequence has index 2; the gap of 2
        // shows the point. The flag is passed on from mark to mark, so the innermost mark tells of
        // a point anywhere below it.
        const bool below = m_openSequenceMarks.empty()
                               ? index > 0
                               : m_openSequenceMarks.back().pointBelow || index - m_openSequenceMarks.back().index > 1;
        // The counters are noted at the opening. If m_itemsAdded is still the same at the close,
        // nothing was painted inside; the other two tell which unpainted sequences and clip paths
        // came from inside.
        m_openSequenceMarks.push_back(COpenSequenceMark{index, m_itemsAdded, m_unpainted.size(), m_clipsAdded, below});
    }
}

// Marks refer to entries by index. Once entries have been removed, a mark at or above the new size
// points at nothing, and it would be taken for the next entry put at that index.
void CPdfRendererImpl::DropStaleSequenceMarks()
{
    while (!m_openSequenceMarks.empty() && m_openSequenceMarks.back().index >= m_markedContent->GetSize())
        m_openSequenceMarks.pop_back();
}

// Called while the sequence is still on the live stack, at the given index. It stores the sequence
// with what it held and what stood around it, so that a sequence that painted nothing is not lost
// when the content is written again.
void CPdfRendererImpl::KeepUnpaintedSequence(std::int32_t index, const COpenSequenceMark& mark)
{
    HighlevelContent::CUnpaintedSequence kept;
    // The entry is shared, as with the items' copies of the live stack:
    // nothing changes it.
    kept.sequence = Tsl::CPtr<IMarkedContentItem>(m_markedContent->GetAt(index));
    // Those that painted nothing inside it are written inside it.
    kept.inside.assign(std::make_move_iterator(m_unpainted.begin() + static_cast<std::ptrdiff_t>(mark.unpainted)),
                       std::make_move_iterator(m_unpainted.end()));
    // With two unpainted sequences at the opening and five now, the last three move inside this
    // one and two remain; this one is then added as the third.
    m_unpainted.resize(mark.unpainted);
    // The inner ones now stand inside this sequence, which records the surroundings for them too.
    for (HighlevelContent::CUnpaintedSequence& inner : kept.inside)
        inner.enclosing = nullptr;
    // A copy of the live stack shares its entries; a point below the
    // sequence (one pushed before a BDC) is no sequence around it.
    const Tsl::CPtr<IMarkedContentItems> copy = m_markedContent->Clone();
    // Cut down to the entries below the sequence, which are the ones around it. The copy is
    // shortened and not the live stack, which the caller still needs.
    while (copy->GetSize() > index)
        copy->DeleteAt(copy->GetSize() - 1);
    Tsl::CPtr<IMarkedContentItems> enclosing = copy;
    // Read only where a point may stand below (rare): the copy is made in
    // a few steps whatever the depth.
    const std::vector<IMarkedContentItem*> around = mark.pointBelow
                                                        ? HighlevelContent::CMarkedContentItems::Read(*copy).entries
                                                        : std::vector<IMarkedContentItem*>{};
    if (std::any_of(around.begin(), around.end(),
                    [](IMarkedContentItem* entry) { return !entry || entry->IsPoint(); })) {
        enclosing = Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
        for (IMarkedContentItem* entry : around)
            if (entry && !entry->IsPoint())
                enclosing->Add(entry->Clone());
    }
    if (!m_structParents.empty())
        enclosing->SetFormStructParents(m_structParents.back());
    kept.enclosing = enclosing;
    // A clip path set inside it took it into its own marked content: the
    // sequence is written once, where it stood, and the clip outside it.
    if (mark.clips != m_clipsAdded) {
        // A serial above the noted count means that the clip path was added inside the sequence.
        // With 4 noted, the paths 5 and 6 are cut back to the entries below the index. These are
        // the paths' own snapshots, not the live stack.
        for (const CClipPathEntry& entry : m_clipPaths) {
            if (entry.serial <= mark.clips || entry.clipPath->GetType() != HighlevelContent::ClipPathGraphics)
                continue;
            IMarkedContentItems* own = entry.clipPath->AsGraphicsClipPath()->GetMarkedContentItems();
            while (own && own->GetSize() > index)
                own->DeleteAt(own->GetSize() - 1);
        }
    }
    m_unpainted.push_back(std::move(kept));
}

// Hands the sequences that painted nothing to an item, which carries them at the place where they
// were read: before it for the next item painted, after it for the last item of a form. If the
// item has no core they stay in the list and wait for another.
void CPdfRendererImpl::GiveUnpaintedSequences(HighlevelContent::IContentItem* item, bool after)
{
    auto* core = item ? dynamic_cast<HighlevelContent::CContentItemCore*>(item) : nullptr;
    if (m_unpainted.empty() || !core)
        return;
    HighlevelContent::CUnpaintedSequences& target =
        after ? core->CarriedSequences().after : core->CarriedSequences().before;
    for (HighlevelContent::CUnpaintedSequence& sequence : m_unpainted)
        target.push_back(std::move(sequence));
    m_unpainted.clear();
}

void CPdfRendererImpl::CloseMarkedContent()
{
    // Sequences over the depth limit are the innermost ones, so their EMC come first and are
    // counted off before a real entry is closed.
    if (m_ignoredSequences > m_floor.ignoredSequences) {
        --m_ignoredSequences;
        return;
    }
    CloseInnermostSequence(m_floor.sequences);
}

// Removes the innermost sequence together with the points above it, but nothing below the floor.
// If no item was added since it was opened, it is first kept as unpainted.
void CPdfRendererImpl::CloseInnermostSequence(std::int32_t floor)
{
    // The points no item took go with the sequence; those of one that
    // painted nothing are written inside it.
    std::vector<Tsl::CPtr<IMarkedContentItem>> points;
    while (m_markedContent->GetSize() > floor && m_markedContent->IsLastPoint()) {
        points.push_back(m_markedContent->GetAt(m_markedContent->GetSize() - 1)->Clone());
        m_markedContent->DeleteAt(m_markedContent->GetSize() - 1);
    }
    // A surplus EMC: nothing above the floor is open, so the sequences of the outer content stay.
    if (m_markedContent->GetSize() <= floor)
        return;
    const std::int32_t index = m_markedContent->GetSize() - 1;
    DropStaleSequenceMarks();
    // An entry without a mark, such as the one PushOptionalContentEntry puts there, was not opened
    // by the content and is removed without being kept.
    if (!m_openSequenceMarks.empty() && m_openSequenceMarks.back().index == index) {
        const COpenSequenceMark mark = m_openSequenceMarks.back();
        m_openSequenceMarks.pop_back();
        if (mark.items == m_itemsAdded) {
            // The points were gathered from the top down, so they are added in reverse to come
            // back in reading order. They must be in m_unpainted before KeepUnpaintedSequence
            // runs, which takes what was added since the opening: for points p1 and p2, inside
            // becomes p1, p2.
            for (auto point = points.rbegin(); point != points.rend(); ++point) {
                HighlevelContent::CUnpaintedSequence kept;
                kept.sequence = *point;
                m_unpainted.push_back(std::move(kept));
            }
            KeepUnpaintedSequence(index, mark);
        }
    }
    m_markedContent->DeleteAt(index);
}

// Takes a snapshot for one item or clip path. The points at the end of the live stack go with it
// and are removed there, so that a point belongs to what follows it directly and is not repeated
// on later items; open sequences stay. A second call therefore gives a different result.
Tsl::CPtr<IMarkedContentItems> CPdfRendererImpl::MakeMarkedContentItems()
{
    Tsl::CPtr<IMarkedContentItems> snapshot = m_markedContent->Clone();
    while (m_markedContent->IsLastPoint())
        m_markedContent->DeleteAt(m_markedContent->GetSize() - 1);
    if (!m_structParents.empty())
        snapshot->SetFormStructParents(m_structParents.back());
    return snapshot;
}

// Puts a clip path on top of those in force and gives the current record a region of them all.
// Beyond the limit the path is left out and the region stays as it is.
void CPdfRendererImpl::AddClipPath(const Tsl::CPtr<IClipPath>& clipPath)
{
    if (m_clipPaths.size() >= static_cast<std::size_t>(MaxClipPaths))
        return;
    // Depth 0 ties the path to the current level: the Q that ends this level removes it. Serials
    // start at 1 and grow, so KeepUnpaintedSequence can compare them with a count noted earlier.
    m_clipPaths.push_back(CClipPathEntry{clipPath, 0, ++m_clipsAdded});
    // A new region is built and the old one left alone, because records saved by q and items
    // already made still refer to it.
    Tsl::CPtr<IClipRegion> region = Tsl::CreateObject<IClipRegion>(ClipRegionClassName);
    for (const CClipPathEntry& entry : m_clipPaths)
        region->Add(entry.clipPath);
    GetCurrentState().ClipRegion = region;
}

template <class T> bool CPdfRendererImpl::AddItem(T* item, const HighlevelContent::CGraphicState* record)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IMarkedContentItems> marked = MakeMarkedContentItems();
    // A CTM that flattens everything to a line or point, such as [0 0 0 1 0 0] with determinant 0,
    // shows nothing, so no item is made. The false result tells ShowString to add no clipping text
    // and ProcessFormXObject to drop the whole group.
    if (std::fabs(Determinant(GetCurrentState().Matrix)) < 1e-20)
        return false;
    Tsl::CPtr<IGraphicState> state = MakeGraphicState(record ? *record : GetCurrentState());
    // The state comes from the given record where there is one: ShowString passes a copy with
    // adjusted signs. The group is the innermost one open, or -1 outside any group.
    item->Initialize(m_result.Get(), state, marked, m_groupIds.empty() ? -1 : m_groupIds.back(), m_compatibility);
    if (!m_openOccurrences.empty())
        item->SetOccurrence(m_openOccurrences.back());
    // Counted for the open sequences: a mark that noted a lower number now knows that its sequence
    // has painted something.
    ++m_itemsAdded;
    GiveUnpaintedSequences(item, false);
    m_result->InsertAt(item, m_result->GetSize(), false);
    return true;
}

// ---------------------------------------------------------------------------
// Text objects

bool CPdfRendererImpl::IsClippingRenderMode(std::int32_t mode)
{
    // Modes 4 to 7 add the text to the clip, whatever else they do with it; 7 does nothing else.
    return mode >= 4 && mode <= 7;
}

void CPdfRendererImpl::ProcessTextItem(ITextContentItem* item)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    CGraphicState& state = GetCurrentState();
    const std::int32_t type = item->GetTextItemType();
    switch (type) {
    case TextColorSpace:
        SetColorSpace(Tsl::CheckedCast<IColorSpaceItem>(item));
        break;
    case TextGrayColor:
        SetColor(Tsl::CheckedCast<IColor>(item), ContentGrayColor);
        break;
    case TextRgbColor:
        SetColor(Tsl::CheckedCast<IColor>(item), ContentRgbColor);
        break;
    case TextCmykColor:
        SetColor(Tsl::CheckedCast<IColor>(item), ContentCmykColor);
        break;
    case TextColorSC:
        SetColor(Tsl::CheckedCast<IColor>(item), ContentColorSC);
        break;
    case TextColorSCN:
        SetColor(Tsl::CheckedCast<IColor>(item), ContentColorSCN);
        break;
    case TextCharSpacing:
        state.CharSpacing = Tsl::CheckedCast<ICharSpacing>(item)->GetCharSpacing();
        break;
    case TextWordSpacing:
        state.WordSpacing = Tsl::CheckedCast<IWordSpacing>(item)->GetWordSpacing();
        break;
    case TextHorzScaling:
        state.HorizontalScaling = Tsl::CheckedCast<IHorzScaling>(item)->GetHorzScaling();
        break;
    case TextLeading:
        state.Leading = Tsl::CheckedCast<ILeading>(item)->GetLeading();
        break;
    case TextFont: {
        auto* font = Tsl::CheckedCast<IFont>(item);
        state.FontName = font->GetFontName();
        state.FontSize = font->GetFontSize();
        break;
    }
    case TextRenderMode:
        state.TextRenderingMode = Tsl::CheckedCast<IRenderMode>(item)->GetRenderMode();
        break;
    case TextRise:
        state.TextRise = Tsl::CheckedCast<ITextRise>(item)->GetTextRise();
        break;
    // Nothing to change here: ProcessTextEntries shows the string after this call, as it holds the
    // container for clipping text.
    case TextString:
        break;
    case TextSetMatrix: {
        CPdfMatrix matrix = IdentityMatrix;
        Tsl::CheckedCast<ISetTextMatrix>(item)->GetMatrix(matrix);
        state.TextMatrix = matrix;
        state.TextLineMatrix = matrix;
        break;
    }
    case TextChangeMatrix: {
        auto* move = Tsl::CheckedCast<IChangeTextMatrix>(item);
        double tx = 0.0;
        double ty = 0.0;
        move->GetOffset(tx, ty);
        // TD also sets the leading, with the sign turned: "0 -14 TD" gives a leading of 14, and a
        // following T* moves down by 14 again.
        if (move->IsSetLeading())
            state.Leading = -ty;
        // The move is counted from the start of the line, not from the end of the text shown, and
        // in the units of the line matrix. With [2 0 0 2 10 10], "5 0 Td" gives an e of 5 * 2 + 10
        // = 20. Both matrices then start there.
        state.TextLineMatrix = Multiply(Translation(tx, ty), state.TextLineMatrix);
        state.TextMatrix = state.TextLineMatrix;
        break;
    }
    case TextChangeMatrixByLeading:
        state.TextLineMatrix = Multiply(Translation(0.0, -state.Leading), state.TextLineMatrix);
        state.TextMatrix = state.TextLineMatrix;
        break;
    case TextMarkedContentPoint:
        AddMarkedContent(MarkedContentElementOf(item), true);
        break;
    case TextOpenMarkedContentSequence:
        AddMarkedContent(MarkedContentElementOf(item), false);
        break;
    case TextCloseMarkedContentSequence:
        CloseMarkedContent();
        break;
    case TextLineWidth:
        SetLineWidth(Tsl::CheckedCast<ILineWidth>(item));
        break;
    case TextLineDashPattern:
        SetDashPattern(Tsl::CheckedCast<ILineDashPattern>(item));
        break;
    case TextLineCap:
        SetLineCap(Tsl::CheckedCast<ILineCap>(item));
        break;
    case TextLineJoin:
        SetLineJoin(Tsl::CheckedCast<ILineJoin>(item));
        break;
    case TextMiterLimit:
        SetMiterLimit(Tsl::CheckedCast<IMiterLimit>(item));
        break;
    case TextFlatness:
        SetFlatness(Tsl::CheckedCast<IFlatness>(item));
        break;
    case TextRenderingIntent:
        SetRenderingIntent(Tsl::CheckedCast<IRenderingIntent>(item));
        break;
    case TextConcatenateMatrix:
        ConcatenateMatrix(Tsl::CheckedCast<IConcatenateMatrixes>(item));
        break;
    case TextExtGState:
        ApplyExtGState(Tsl::CheckedCast<IExtGStateCommand>(item));
        break;
    case TextOpenCompatibilitySection:
        m_compatibility = true;
        break;
    case TextCloseCompatibilitySection:
        m_compatibility = false;
        break;
    default:
        // Stream breaks, marked commands and operators kept raw (file
        // content the text object cannot use) are passed over.
        break;
    }
}

void CPdfRendererImpl::ProcessTextObject(IContentItem* item)
{
    auto* text = Tsl::CheckedCast<ITextContent>(item);
    CGraphicState& start = GetCurrentState();
    // A text object starts with both matrices reset. ProcessRawItem leaves out this step by
    // calling ProcessTextEntries itself, as text outside an object goes on from the matrix in
    // force.
    start.TextMatrix = IdentityMatrix;
    start.TextLineMatrix = IdentityMatrix;
    ProcessTextEntries(*text);
}

void CPdfRendererImpl::ProcessTextEntries(ITextContent& text)
{
    // Gathers the runs of the whole text object that clip. They become one clip path after the
    // last entry, so a string is not clipped by an earlier one of the same object.
    Tsl::CPtr<ITextRunsContainer> container = Tsl::CreateObject<ITextRunsContainer>(TextRunsContainerClassName);
    // Called for its check alone: a missing document is found before anything is shown.
    GetPdfDocument();
    // Operators of the graphics that a text object holds, as their text:
    // readers paint them where they stand.
    Tsl::CString graphics;
    for (std::int32_t i = 0; i < text.GetSize(); ++i) {
        ITextContentItem* entry = text.GetAt(i);
        if (!entry)
            TSL_INTERNAL_ERROR();
        if (entry->GetTextItemType() == TextRaw) {
            auto* raw = Tsl::CheckedCast<IRawContentItem>(entry);
            const TRawOperator kind = ClassifyRawOperator(raw->GetOperator());
            // Pieces of a path are collected until the path can be read as a whole: "0 0 m" and "9
            // 9 l" wait for "S", and the three are processed together. An operator such as q or Do
            // is processed at once, with what was collected before it. A path not ended within the
            // text object is dropped.
            if (kind == TRawOperator::PathConstruction || kind == TRawOperator::Graphics) {
                graphics += raw->GetText();
                graphics += "\n";
                if (kind == TRawOperator::Graphics || IsPathEnd(raw->GetOperator())) {
                    ProcessContentText(graphics);
                    graphics = Tsl::CString();
                }
            }
            continue;
        }
        // The entry changes the state first and is shown afterwards, so a string is shown with the
        // state it leaves.
        ProcessTextItem(entry);
        if (entry->GetTextItemType() == TextString)
            ShowString(Tsl::CheckedCast<ITextContentString>(entry), container.Get());
    }
    AddTextClipPath(container.Get());
}

// Sorts an operator kept raw by where it can be used: path pieces and graphics inside a text
// object, text outside one. The rest is Other, which both ProcessTextEntries and ProcessRawItem
// leave out. Names are compared whole, so "W" and "W*" are two entries.
CPdfRendererImpl::TRawOperator CPdfRendererImpl::ClassifyRawOperator(const Tsl::CString& op)
{
    static const char* const pathOperators[] = {"m", "l", "c", "v",  "y", "h",  "re", "W",  "W*", "S",
                                                "s", "f", "F", "f*", "B", "B*", "b",  "b*", "n"};
    static const char* const graphicsOperators[] = {"Do", "sh", "q", "Q", "cm"};
    static const char* const textOperators[] = {"Tj", "TJ", "'", "\"", "Tm", "Td", "TD", "T*"};
    for (const char* name : pathOperators)
        if (op == name)
            return TRawOperator::PathConstruction;
    for (const char* name : graphicsOperators)
        if (op == name)
            return TRawOperator::Graphics;
    for (const char* name : textOperators)
        if (op == name)
            return TRawOperator::Text;
    return TRawOperator::Other;
}

// The painting operators and n end a path. W and W* do not: they mark the path as a clip and an
// ending operator must still follow, so they are missing here.
bool CPdfRendererImpl::IsPathEnd(const Tsl::CString& op)
{
    static const char* const painting[] = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
    for (const char* name : painting)
        if (op == name)
            return true;
    return false;
}

// Reads the text again as page content and runs it in the current state. No floor is set, so a q,
// Q or cm in it acts on the surrounding level, just as if it stood outside the text object.
void CPdfRendererImpl::ProcessContentText(const Tsl::CString& text)
{
    // Counted: the lexer holds the stream it reads.
    Tsl::CPtr<Image::CReadImageStream> data(new CStringReadStream(text));
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    ParseContentStream(*GetPdfDocument(), *data, *content, nullptr);
    for (std::int32_t i = 0; i < content->GetSize(); ++i) {
        IContentItem* item = content->GetAt(i);
        // Nothing read again here is taken for text or graphics once more.
        if (item && item->GetType() != ContentRaw)
            ProcessItem(item);
    }
}

void CPdfRendererImpl::ProcessRawItem(IContentItem* item)
{
    auto* raw = Tsl::CheckedCast<IRawContentItem>(item);
    if (ClassifyRawOperator(raw->GetOperator()) != TRawOperator::Text)
        return;
    // Text shown or placed outside a text object: readers take the text
    // state as it stands, its text matrix too.
    Tsl::CString text("BT ");
    text += raw->GetText();
    text += "\nET\n";
    // The parser builds text objects only between BT and ET, hence the wrapping: "(Hi) Tj" becomes
    // "BT (Hi) Tj", then ET on a line of its own. ProcessTextEntries is called rather than
    // ProcessTextObject, so the text matrix is not reset.
    Tsl::CPtr<Image::CReadImageStream> data(new CStringReadStream(text));
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    ParseContentStream(*GetPdfDocument(), *data, *content, nullptr);
    for (std::int32_t i = 0; i < content->GetSize(); ++i) {
        if (auto* object = dynamic_cast<ITextContent*>(content->GetAt(i)))
            ProcessTextEntries(*object);
    }
}

// Shows one string as a text run and moves the text matrix past it. The container receives a copy
// of the run if the rendering mode clips; the caller turns it into a clip path at the end of the
// text object.
void CPdfRendererImpl::ShowString(ITextContentString* item, ITextRunsContainer* container)
{
    CGraphicState& state = GetCurrentState();
    // A text matrix that cannot be inverted makes glyphs without extent: nothing is shown and the
    // matrix stays.
    if (Determinant(state.TextMatrix) == 0.0)
        return;
    // Fonts set by an ExtGState come first: the record then holds a made-up key that the resources
    // do not know.
    const auto set = m_extGStateFonts.find(state.FontName);
    Tsl::CPtr<AutoTypified::IFontDict> fontDict =
        set != m_extGStateFonts.end() ? set->second : m_resources.Top()->GetFontEntry(state.FontName);
    PdfFonts::IPdfFont* font =
        fontDict ? GetPdfDocument()->GetFontStorage()->GetFontForDictionary(fontDict.Get()) : nullptr;
    if (!font) {
        // Readers differ on such text (a fallback font, or nothing); here it
        // is not shown and the text matrix stays, but the loss is reported,
        // once for the content.
        if (!m_warnedTextWithoutFont) {
            m_warnedTextWithoutFont = true;
            GetPdfDocument()->Warning(MSG_QUILLON_TEXT_WITHOUT_FONT, ERR_QUILLON_INVALID_FILE);
        }
        return;
    }
    PdfFonts::CPdfTextRenderer renderer(&state, font);
    Tsl::CArray<Tsl::CPtr<IRenderedGlyph>> glyphs;
    renderer.RenderText(item, glyphs);
    if (!glyphs.IsEmpty()) {
        // The signs are changed in a copy for the item; the record must keep what the content set.
        CGraphicState line = state;
        // Two negative signs cancel along the line and leave a flip across it, which goes into the
        // matrix instead. Size -12, scaling -100 and a fourth element of 1 become 12, 100 and -1.
        if (line.FontSize < 0.0 && line.HorizontalScaling < 0.0) {
            line.FontSize = -line.FontSize;
            line.HorizontalScaling = -line.HorizontalScaling;
            line.TextLineMatrix.Elements[3] = -line.TextLineMatrix.Elements[3];
            line.TextMatrix.Elements[3] = -line.TextMatrix.Elements[3];
        }
        const double th = line.HorizontalScaling / 100.0;
        const double* l = line.TextLineMatrix.Elements;
        const double rise = line.TextRise;
        // This is [th 0 0 1 0 rise] applied before the line matrix. Scaling 50, rise 3 and a line
        // matrix of [1 0 0 1 100 700] give [0.5 0 0 1 100 703].
        const CPdfMatrix runMatrix{{th * l[0], th * l[1], l[2], l[3], rise * l[2] + l[4], rise * l[3] + l[5]}};
        Tsl::CPtr<CTextRun> run(
            new CTextRun(font, runMatrix, line.TextRenderingMode, line.TextKnockout, glyphs));
        if (PdfFonts::IsVerticalFont(font))
            run->SetHorizontalScaling(line.HorizontalScaling);
        if (AddItem(run.Get(), &line)) {
            if (IsClippingRenderMode(line.TextRenderingMode)) {
                // The run itself belongs to the content now, so the clip path gets a copy, freed
                // of its parent. This is done only for a run that was added.
                Tsl::CPtr<HighlevelContent::IContentItem> clone = run->Clone();
                clone->SetParent(nullptr);
                container->Add(clone->AsTextRun(), m_markedContent.Get());
            }
        }
    }
    // Set even when there were no glyphs or the item was refused, so that the text after it stands
    // where it should. It comes after the copy above, which needs the matrix from before the
    // string.
    state.TextMatrix = renderer.GetMatrix();
}

void CPdfRendererImpl::AddTextClipPath(ITextRunsContainer* container)
{
    // Text that does not clip leaves the container empty; without this test each such text object
    // would add a clip path with no runs.
    if (!container || container->GetSize() == 0)
        return;
    Tsl::CPtr<ITextClipPath> clip = Tsl::CreateObject<ITextClipPath>(TextClipPathClassName);
    clip->SetTextRuns(container);
    AddClipPath(Tsl::CPtr<IClipPath>(clip.Get()));
}

// ---------------------------------------------------------------------------
// Paths, XObjects, inline images, shadings

void CPdfRendererImpl::ProcessPath(IContentItem* item)
{
    Tsl::CPtr<IPathConstruction> path(Tsl::CheckedCast<IPathConstruction>(item));
    // The earlier part comes first and the clipping items of both parts are kept. The painting
    // operator is that of the new part, which may again be PaintContinued: the joined path is then
    // stored and waits for the next one.
    if (m_continuedPath) {
        // The construction that other operators interrupted goes on here.
        Tsl::CPtr<IPathConstruction> joined = Tsl::CreateObject<IPathConstruction>(PathConstructionClassName);
        AppendPathItems(*joined, *m_continuedPath, true);
        AppendPathItems(*joined, *path, true);
        joined->SetPaintingOperator(path->GetPaintingOperator());
        m_continuedPath = nullptr;
        path = joined;
    }
    if (path->GetPaintingOperator() == PaintContinued) {
        m_continuedPath = path;
        return;
    }
    if (path->GetSize() == 0)
        return;
    if (HasClip(*path)) {
        // A path that paints as well as clips paints under the clip in force
        // before it; the clip takes effect after it.
        if (path->GetPaintingOperator() != PaintNone) {
            Tsl::CPtr<IPathConstruction> painted = Tsl::CreateObject<IPathConstruction>(PathConstructionClassName);
            AppendPathItems(*painted, *path, false);
            painted->SetPaintingOperator(path->GetPaintingOperator());
            Tsl::CPtr<CVectorGraphicsItem> vector(new CVectorGraphicsItem(painted.Get()));
            AddItem(vector.Get());
        }
        // Comes after the painted item, which thus still has the old clip region. The CTM of this
        // moment is stored with the clip, because a later cm must not move it.
        AddGraphicsClipPath(path.Get(), GetCurrentState().Matrix, MakeMarkedContentItems());
        return;
    }
    Tsl::CPtr<CVectorGraphicsItem> vector(new CVectorGraphicsItem(path.Get()));
    AddItem(vector.Get());
}

void CPdfRendererImpl::AddGraphicsClipPath(IPathConstruction* path, const CPdfMatrix& matrix,
                                           const Tsl::CPtr<IMarkedContentItems>& marked)
{
    if (!marked)
        TSL_INTERNAL_ERROR();
    // The clip gets its own copy, so that it does not depend on the path of the content being
    // read.
    Tsl::CPtr<IPathConstruction> copy = Tsl::CreateObject<IPathConstruction>(PathConstructionClassName);
    copy->CopyFrom(path);
    Tsl::CPtr<IGraphicsClipPath> clip = Tsl::CreateObject<IGraphicsClipPath>(GraphicsClipPathClassName);
    clip->SetPath(copy.Get());
    clip->SetMatrix(matrix.Elements);
    clip->SetMarkedContentItems(marked);
    AddClipPath(Tsl::CPtr<IClipPath>(clip.Get()));
}

// Paints a named image or form; a name that is not found, or another kind of object, paints
// nothing. A watermark form becomes one item as a whole, while another form is walked and gives
// the items of its content.
void CPdfRendererImpl::ProcessDrawExternalObject(IContentItem* item)
{
    auto* draw = Tsl::CheckedCast<IDrawExternalObject>(item);
    Tsl::CPtr<AutoTypified::IXObjectDict> xobject = m_resources.Top()->GetXObjectEntry(draw->GetXObjectName());
    if (!xobject)
        return;
    switch (xobject->GetSubtype()) {
    case XObjectDictSubtype_Image: {
        Tsl::CPtr<AutoTypified::IImageDict> image = xobject->AsImage();
        if (!image)
            return;
        Tsl::CPtr<CPictureItem> picture(new CPictureItem(image.Get()));
        AddItem(picture.Get());
        break;
    }
    case XObjectDictSubtype_Form: {
        Tsl::CPtr<AutoTypified::IType1FormDict> form = xobject->AsType1Form();
        // A form that is no stream is passed over.
        if (!form || !form->GetObject())
            return;
        Tsl::CPtr<AutoTypified::ITypifiedStream> stream = form->GetStream();
        if (!stream || !stream->GetStream())
            return;
        if (IsWatermarkForm(form.Get()))
            AddWatermark(form.Get());
        else
            ProcessFormXObject(form.Get());
        break;
    }
    default:
        break;
    }
}

// Tests for the mark that CWatermarkFactory::CreateWatermark sets: the compound type entry in
// PieceInfo whose private name is Watermark.
bool CPdfRendererImpl::IsWatermarkForm(AutoTypified::IType1FormDict* form)
{
    if (!form)
        TSL_INTERNAL_ERROR();
    if (!form->HasPieceInfo())
        return false;
    Tsl::CPtr<AutoTypified::IDataDict> data = form->GetPieceInfoEntry(CompoundTypeKey);
    return data && data->GetPrivateAsName() == DataDictPrivate_Watermark;
}

void CPdfRendererImpl::AddWatermark(AutoTypified::IType1FormDict* form)
{
    if (!form)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CWatermarkItem> watermark(new CWatermarkItem(form));
    AddItem(watermark.Get());
}

void CPdfRendererImpl::ProcessFormXObject(AutoTypified::IType1FormDict* form)
{
    if (!form)
        TSL_INTERNAL_ERROR();
    // A form that invokes itself, directly or through others, and forms
    // nested too deep are cut.
    const std::int64_t formId = form->GetUniqueId();
    // Three bounds are needed. The active ids stop a form that paints itself, the depth stops long
    // chains, and the invocation count stops spreading: six levels of forms that each paint the
    // next one ten times make a million calls at a depth of only six.
    if (m_formDepth >= MaxFormDepth || m_formInvocations >= m_formInvocationLimit || m_activeForms.count(formId) != 0)
        return;
    ++m_formInvocations;
    // The items of a form that belongs to optional content stay in it: they
    // are enclosed in an OC sequence naming the form's group or membership
    // dictionary.
    Tsl::CPtr<AutoTypified::IGroupAttributesDict> group = form->GetGroup();
    // A copy, made before the form changes anything: the occurrence records the state at the place
    // where the form is painted.
    const CGraphicState paintedIn = GetCurrentState();
    // The items of a form whose marked content the logical structure knows
    // by the form's key are kept as the form's: they are painted by the form
    // again while they are as read. An item stands for the place where the
    // form is painted.
    Tsl::CPtr<CPlaceholderItem> carrier;
    if (!group && (form->HasStructParents() || form->HasStructParent())) {
        carrier = Tsl::MakeObject<CPlaceholderItem>();
        // The carrier is not inserted into the content. It takes a plain clone of the marks, not
        // MakeMarkedContentItems, so that points read just before the form stay for the form's
        // first item.
        carrier->Initialize(m_result.Get(), MakeGraphicState(GetCurrentState()), m_markedContent->Clone(),
                            m_groupIds.empty() ? -1 : m_groupIds.back(), m_compatibility);
        // Those read before the form stand where it is painted, outside it.
        GiveUnpaintedSequences(carrier.Get(), false);
    }
    // Pushed after the carrier has its marks and before the group item gets its own: the carrier
    // stands outside the optional content entry, and the group item inside it.
    const Tsl::CPtr<const IMarkedContentItem> optional = PushOptionalContentEntry(form);
    bool groupPushed = false;
    Tsl::CPtr<CGroupItem> groupItem;
    if (group) {
        groupItem = Tsl::MakeObject<CGroupItem>(group.Get());
        // Added before its id and occurrence are pushed, so that the group item itself belongs to
        // the outer group and the outer occurrence. If it is refused, the contents are dropped too
        // and the pushed entry must be taken away again.
        if (!AddItem(groupItem.Get())) {
            RemoveOptionalContentEntry(optional.Get());
            return;
        }
        m_groupIds.push_back(groupItem->GetOwnGroupId());
        groupPushed = true;
    }
    // The record of this occurrence of the form, which every item it gives
    // refers to: the group item opens it and stands in the outer one.
    std::shared_ptr<CFormOccurrence> occurrence;
    if (groupItem || carrier) {
        occurrence = std::make_shared<CFormOccurrence>();
        occurrence->form = Tsl::CPtr<AutoTypified::IType1FormDict>(form);
        occurrence->carrier = Tsl::CPtr<HighlevelContent::IContentItem>(carrier.Get());
        occurrence->paintedIn = paintedIn;
        if (!m_openOccurrences.empty())
            occurrence->outer = m_openOccurrences.back();
        if (groupItem)
            groupItem->SetOpenedOccurrence(occurrence);
        m_openOccurrences.push_back(occurrence);
        // Kept in a second list as well, because the open one is emptied as forms end and
        // StampOccurrences needs them after the walk.
        m_occurrences.push_back(occurrence);
    }
    // Taken after the group item was added, so the count at the end covers the form's contents and
    // not the group item.
    const std::int32_t firstItem = m_result->GetSize();
    // A Resources value that is no dictionary counts as none.
    const bool resourcesPushed = m_resources.PushExisting(form);
    PushGraphicsState();
    if (group) {
        // The group item already carries the outer blend mode, alpha and soft mask and applies
        // them to the group as a whole. Left in force, they would be applied again to each item
        // inside.
        CGraphicState& state = GetCurrentState();
        state.BlendMode = 0;
        state.StrokeAlpha = 1.0;
        state.FillAlpha = 1.0;
        state.SoftMask = nullptr;
        state.SoftMaskMatrix = IdentityMatrix;
    }
    CGraphicState& state = GetCurrentState();
    state.Matrix = Multiply(form->GetMatrix(), state.Matrix);
    // The CTM with the form's matrix in it: MakeColor gives it to the patterns painted by this
    // form.
    m_patternSpaces.push_back(state.Matrix);
    CPdfRect box = form->GetBBox();
    // The corners may come in any order. A box from 100, 200 to 0, 0 gives the origin 0, 0, a
    // width of 100 and a height of 200.
    const double x1 = std::min(box.Left, box.Right);
    const double x2 = std::max(box.Left, box.Right);
    const double y1 = std::min(box.Top, box.Bottom);
    const double y2 = std::max(box.Top, box.Bottom);
    Tsl::CPtr<IPathConstruction> clip = Tsl::CreateObject<IPathConstruction>(PathConstructionClassName);
    clip->AddRectangle(x1, y1, x2 - x1, y2 - y1);
    clip->ClipNonZero();
    clip->SetPaintingOperator(PaintNone);
    // The form's content is clipped to its box. The clip is added after PushGraphicsState, so the
    // pop below removes it, and before the form's structure key is pushed, so its marks take the
    // outer key.
    AddGraphicsClipPath(clip.Get(), GetCurrentState().Matrix, MakeMarkedContentItems());
    bool structPushed = true;
    // StructParents comes before StructParent. A form with neither pushes nothing, and its items
    // keep the key of the form around it.
    if (form->HasStructParents())
        m_structParents.push_back(static_cast<std::int32_t>(form->GetStructParents()));
    else if (form->HasStructParent())
        m_structParents.push_back(static_cast<std::int32_t>(form->GetStructParent()));
    else
        structPushed = false;
    Tsl::CPtr<AutoTypified::ITypifiedStream> stream = form->GetStream();
    IPdfObjectStream* data = stream ? stream->GetStream() : nullptr;
    if (data) {
        Tsl::CPtr<IContent> content;
        data->ParseContent(content);
        if (content) {
            // The id is active only while the content is walked, so the same form may be painted
            // again side by side, just not inside itself.
            m_activeForms.insert(formId);
            ++m_formDepth;
            ProcessNestedContent(content.Get());
            --m_formDepth;
            m_activeForms.erase(formId);
        }
    }
    // What a kept form read after its last item stays in the form, after
    // that item: the form is painted again as read, or its items are
    // written into a form of their own.
    if (occurrence && m_result->GetSize() > firstItem)
        GiveUnpaintedSequences(m_result->GetAt(m_result->GetSize() - 1), true);
    if (structPushed) {
        if (m_structParents.empty())
            TSL_INTERNAL_ERROR();
        m_structParents.pop_back();
    }
    m_patternSpaces.pop_back();
    // Undoes the push above and with it the form's matrix, its box clip and the reset of the group
    // values. ProcessNestedContent has already closed what the content left open, so this pop
    // meets the right record.
    PopGraphicsState();
    if (resourcesPushed)
        m_resources.Pop();
    if (groupPushed) {
        if (m_groupIds.empty())
            TSL_INTERNAL_ERROR();
        m_groupIds.pop_back();
    }
    RemoveOptionalContentEntry(optional.Get());
    if (occurrence) {
        // Occurrences nest strictly; another one on top here would mean that a form inside did not
        // take its own away.
        if (m_openOccurrences.empty() || m_openOccurrences.back() != occurrence)
            TSL_INTERNAL_ERROR();
        m_openOccurrences.pop_back();
        occurrence->count = m_result->GetSize() - firstItem;
    }
}

void CPdfRendererImpl::StampOccurrences()
{
    // Whatever changes after this moment is an edit.
    const std::int64_t stamp = AllocateNewSessionUniqueId();
    for (const std::shared_ptr<CFormOccurrence>& occurrence : m_occurrences)
        occurrence->readStamp = stamp;
    // The items and open references keep their records alive; this list is not needed after the
    // stamp.
    m_occurrences.clear();
}

Tsl::CPtr<const IMarkedContentItem> CPdfRendererImpl::PushOptionalContentEntry(AutoTypified::IType1FormDict* form)
{
    auto* typified = dynamic_cast<AutoTypified::CTypifiedItem*>(form);
    CPdfDictionary* dictionary = typified ? typified->GetDictionary() : nullptr;
    CPdfValue* value = dictionary ? dictionary->Lookup("OC") : nullptr;
    CPdfDocument* document = GetPdfDocument();
    // A group or membership dictionary, held by reference or direct (as a
    // membership dictionary may be); anything else is passed over.
    if (!value || !value->GetResolvedDictionary(document) ||
        (value->GetType() != PdfValueObjRef && value->GetType() != PdfValueDictionary))
        return nullptr;
    CPdfValueConverter converter(document);
    Tsl::CPtr<IPdfValue> reference = converter.ToPublicValue(value);
    if (!reference)
        return nullptr;
    // Pushed without a mark for the open sequences, so it is not kept as a sequence that painted
    // nothing. The returned entry serves RemoveOptionalContentEntry to find it again; null means
    // that nothing was pushed.
    return m_markedContent->Push("OC", reference.Get(), false);
}

void CPdfRendererImpl::RemoveOptionalContentEntry(const IMarkedContentItem* entry)
{
    if (!entry)
        return;
    // A form whose own sequences do not balance may have closed it already.
    const std::int32_t index = m_markedContent->FindLast(entry);
    if (index >= 0)
        m_markedContent->DeleteAt(index);
    DropStaleSequenceMarks();
}

void CPdfRendererImpl::KeepTrailingSequences()
{
    // The sequences left open at the end that painted nothing are kept as
    // closed there.
    // Those opened after one that painted nothing painted nothing either:
    // the outermost such is closed with all inside it.
    DropStaleSequenceMarks();
    for (const COpenSequenceMark& mark : m_openSequenceMarks) {
        if (mark.items == m_itemsAdded) {
            const std::int32_t index = mark.index;
            // Each call removes at least one entry, as the size is still above 0, so the loop
            // ends. The floor is 0 because no outer content lies below.
            while (m_markedContent->GetSize() > index)
                CloseInnermostSequence(0);
            // Needed as well as sufficient: closing takes marks out of the list this loop runs
            // over, so it cannot go on after that.
            break;
        }
    }
    if (m_unpainted.empty())
        return;
    // No item follows that could carry them before it, so the content itself keeps them.
    if (auto* own = dynamic_cast<HighlevelContent::CContent*>(m_result.Get()))
        own->SetTrailingSequences(std::move(m_unpainted));
    m_unpainted.clear();
}

void CPdfRendererImpl::ProcessInlineImage(IContentItem* item)
{
    auto* inlineItem = Tsl::CheckedCast<IInlineImageContentItem>(item);
    AutoTypified::IFileTrailerDict* trailer = GetPdfDocument()->GetTrailer();
    IInlineImage* image = inlineItem->GetInlineImage(trailer);
    if (!image)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<AutoTypified::IColourSpace> space = GetInlineImageColorSpace(image);
    Tsl::CPtr<CInlinePictureItem> picture(new CInlinePictureItem(image, space.Get()));
    AddItem(picture.Get());
}

// Gives the space from the resources for an image that names one, and null for a device family, a
// space without a name or no space. A name such as CS0 is looked up in the resources in force, so
// this must run while the content that holds the image is being walked.
Tsl::CPtr<AutoTypified::IColourSpace> CPdfRendererImpl::GetInlineImageColorSpace(IInlineImage* image)
{
    // Read as the library reads it: the image is handed to no one yet.
    Tsl::CPtr<AutoTypified::IColourSpace> space = AutoTypified::ColourSpaceReadBy(*image);
    if (!space)
        return nullptr;
    const std::int32_t family = static_cast<std::int32_t>(image->GetColourSpaceFamily());
    if (family == ColorFamily_DeviceGray || family == ColorFamily_DeviceRGB || family == ColorFamily_DeviceCMYK)
        return nullptr;
    const Tsl::CString name = space->GetName();
    if (name.IsEmpty())
        return nullptr;
    return m_resources.Top()->GetColorSpaceEntry(name);
}

void CPdfRendererImpl::ProcessShading(IContentItem* item)
{
    auto* shadingItem = Tsl::CheckedCast<IShadingObject>(item);
    Tsl::CPtr<AutoTypified::IShadingDict> shading = m_resources.Top()->GetShadingEntry(shadingItem->GetShadingName());
    // A name the resources do not know paints nothing.
    if (!shading)
        return;
    Tsl::CPtr<CShadingItem> item2(new CShadingItem(shading.Get()));
    AddItem(item2.Get());
}

// ---------------------------------------------------------------------------

void RegisterRendererClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CPdfRendererImpl>(PdfRendererClassName, type);
}

} // namespace Quillon
