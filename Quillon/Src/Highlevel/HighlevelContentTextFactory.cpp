/*
 * Turns a new text into runs of one glyph each, inserts them into a content, and makes
 * placeholders modelled on existing items. The text is laid out first, then the document's font
 * storage answers with pairs of font and code. MakeRunsForText walks those pairs with a running
 * offset and leaves building and placing each run to two callbacks, which CreateTextRuns supplies.
 * SetContent has to come before CreateTextRuns and CreatePlaceholder, since both check the content
 * it stores; splitting a run does not use it.
 */
#include "Highlevel/HighlevelContentTextFactory.h"

#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontMetrics.h"
#include "Fonts/PdfFontStorage.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Highlevel/RenderedGlyph.h"
#include "Highlevel/TextRun.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Documents/PdfDocumentImpl.h"
#include "Varnet/ITextTools.h"

namespace HighlevelContent {

ITextFactory::~ITextFactory() = default;

namespace {

// The marked-content tag of a wrapped new character.
constexpr char WrapTag[] = "Tx";

Tsl::CUnicodeString LayOut(const Tsl::CUnicodeString& text)
{
    const auto tools = Tsl::CreateObject<Varnet::ITextTools>(Varnet::TextToolsClassName);
    TSL_CHECK_INTERNAL(tools != nullptr);
    Tsl::CArray<char16_t> units;
    Tsl::CArray<std::int32_t> logical;
    // The call also fills `logical`, which is not passed on: callers get the laid out units alone.
    tools->LayOutText(tools->GetTextFlag(text), text, units, logical);
    std::u16string laidOut;
    laidOut.reserve(units.GetSize());
    for (std::size_t i = 0; i < units.GetSize(); ++i)
        laidOut.push_back(units[i]);
    return Tsl::CUnicodeString(std::move(laidOut));
}

// The characters of the text in baseline order, then the created fonts and
// codes that show them, one pair per code.
void LayOutTextIntoCodes(Quillon::CPdfDocument& document, const Tsl::CUnicodeString& text,
                         const CFontRequest& request, std::uint16_t language,
                         Tsl::CArray<PdfFonts::CCodeAndFont>& pairs)
{
    TSL_CHECK_INTERNAL(!text.IsEmpty());
    TSL_CHECK_INTERNAL(!request.Family.IsEmpty());
    const Tsl::CUnicodeString laidOut = LayOut(text);
    // Checked apart from the input, since an empty layout would otherwise end as a text without
    // runs and without an error.
    TSL_CHECK_INTERNAL(!laidOut.IsEmpty());
    PdfFonts::IPdfFontStorage* storage = document.GetFontStorage();
    TSL_CHECK_INTERNAL(storage != nullptr);
    PdfFonts::CFontRequest fontRequest;
    fontRequest.FamilyName = request.Family;
    fontRequest.Italic = request.Italic;
    fontRequest.Bold = request.Bold;
    // The request holds a number here: whatever is not zero counts as vertical.
    fontRequest.Vertical = request.Vertical != 0;
    fontRequest.Language = language;
    fontRequest.PdfALevel = 0;
    storage->FindFonts(laidOut, fontRequest, pairs);
}

// Adds only what the font found lacks, so a bold font is not emboldened twice. With bold and
// italic requested and a font that is bold but upright, only SetItalic is called.
void SimulateMissingStyle(ITextRun& run, const CFontRequest& request)
{
    PdfFonts::IPdfFontMetrics* metrics = run.GetFont() ? run.GetFont()->GetMetrics() : nullptr;
    TSL_CHECK_INTERNAL(metrics != nullptr);
    if (request.Bold && !metrics->IsBold())
        run.SetBold(true);
    if (request.Italic && !metrics->IsItalic())
        run.SetItalic(true);
}

// Expects a pair with a font, which MakeRunsForText checks first. The matrix scales the glyph
// width to units of the font size: at a scale of 0.001, a width of 500 gives 0.5.
double CodeAdvance(const PdfFonts::CCodeAndFont& pair)
{
    PdfFonts::IPdfFontMetrics* metrics = pair.Font->GetMetrics();
    TSL_CHECK_INTERNAL(metrics != nullptr);
    return metrics->GetFontMatrix().Elements[0] * pair.Font->GetCodeWidth(pair.Code);
}

// Where the next character stands from this one, along the line: to the right, or for a
// vertical font below it (a vertical glyph's offset runs down, in negative numbers).
double NextOffset(const PdfFonts::CCodeAndFont& pair, double offset, double spacing)
{
    // The spacing is added before the direction is chosen, so it widens the gap either way: an
    // advance of 0.5 and a spacing of 0.1 lead from 0 to 0.6, or to -0.6 in a vertical font.
    const double step = CodeAdvance(pair) + spacing;
    return pair.Font->GetMetrics()->IsVertical() ? offset - step : offset + step;
}

} // namespace

void MakeRunsForText(Quillon::CPdfDocument& document, const Tsl::CUnicodeString& text, const CFontRequest& request,
                     std::uint16_t language, double spacing,
                     const std::function<Tsl::CPtr<ITextRun>(const PdfFonts::CCodeAndFont&, double)>& make,
                     const std::function<void(Tsl::CPtr<ITextRun>)>& made)
{
    Tsl::CArray<PdfFonts::CCodeAndFont> pairs;
    // The whole text is laid out and given fonts before the first run, so an error in this step
    // leaves `made` uncalled.
    LayOutTextIntoCodes(document, text, request, language, pairs);
    double offset = 0.0;
    for (std::size_t i = 0; i < pairs.GetSize(); ++i) {
        const PdfFonts::CCodeAndFont& pair = pairs[i];
        TSL_CHECK_INTERNAL(pair.Font != nullptr);
        Tsl::CPtr<ITextRun> run = make(pair, offset);
        // Done before `made`, which thus receives a run with its style complete. `make` must not
        // return null.
        SimulateMissingStyle(*run, request);
        made(run);
        // Moved on only after the run is made: the first glyph stands at 0, and the spacing after
        // the last has no effect.
        offset = NextOffset(pair, offset, spacing);
    }
}

// The offset goes into the glyph, not the matrix, so the runs of one text can share a matrix. The
// run starts with group id -1 and outside a compatibility section.
Tsl::CPtr<ITextRun> MakeOneGlyphRun(const PdfFonts::CCodeAndFont& pair, double offset,
                                    const Quillon::CPdfMatrix& matrix, std::int32_t renderingMode, bool knockout,
                                    IContent* parent, IGraphicState* state, Tsl::CPtr<IMarkedContentItems> marked)
{
    TSL_CHECK_INTERNAL(pair.Font != nullptr);
    TSL_CHECK_INTERNAL(state != nullptr);
    Tsl::CArray<Tsl::CPtr<IRenderedGlyph>> glyphs;
    glyphs.Add(Tsl::CPtr<IRenderedGlyph>(new CRenderedGlyph(pair.Code, offset)));
    Tsl::CPtr<CTextRun> run(new CTextRun(pair.Font, matrix, renderingMode, knockout, glyphs));
    if (!marked)
        marked = Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
    // Each run owns its state: a change to one run's leaves the others as
    // they are.
    run->Initialize(parent, state->Clone(), std::move(marked), -1, false);
    return Tsl::CPtr<ITextRun>(run.Get());
}

// ---------------------------------------------------------------------------

void CTextFactory::SetContent(IContent* content)
{
    TSL_CHECK_INTERNAL(content != nullptr);
    Quillon::CPdfDocument* document = content->GetDocument();
    TSL_CHECK_INTERNAL(document != nullptr);
    // Stored only after both checks, so a failed call keeps the earlier pair. Both are plain
    // pointers that keep nothing alive.
    m_content = content;
    m_document = document;
}

void CTextFactory::SplitToGlyphRuns(ITextRun* run, Tsl::CArray<Tsl::CPtr<ITextRun>>& runs)
{
    TSL_CHECK_INTERNAL(run != nullptr);
    // Only runs of the class CTextRun can be split; another implementation of the interface is an
    // internal error.
    auto* own = dynamic_cast<CTextRun*>(run);
    TSL_CHECK_INTERNAL(own != nullptr);
    own->SplitToGlyphRuns(runs);
}

void CTextFactory::CreateTextRuns(const Tsl::CUnicodeString& text, std::int32_t /*reserved*/, IGraphicState* state,
                                  std::uint16_t language, std::int32_t index, const CFontRequest& request,
                                  double spacing, const Quillon::CPdfMatrix& matrix, bool wrap,
                                  Tsl::CArray<ITextRun*>& runs)
{
    TSL_CHECK_INTERNAL(m_content != nullptr && m_document != nullptr);
    TSL_CHECK_INTERNAL(!text.IsEmpty());
    TSL_CHECK_INTERNAL(state != nullptr);
    // An index equal to the size is allowed and appends.
    TSL_CHECK_INTERNAL(index >= 0 && index <= m_content->GetSize());
    std::int32_t at = index;
    MakeRunsForText(
        *m_document, text, request, language, spacing,
        [&](const PdfFonts::CCodeAndFont& pair, double offset) {
            // Each run gets a list and entry of its own; without wrapping the list stays empty.
            auto marked = Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
            if (wrap) {
                auto entry = Tsl::CreateObject<IMarkedContentItem>(MarkedContentItemClassName);
                entry->SetTag(WrapTag);
                marked->Add(entry);
            }
            return MakeOneGlyphRun(pair, offset, matrix, 0, true, m_content, state, marked);
        },
        [&](Tsl::CPtr<ITextRun> run) {
            // The position grows with each run to keep baseline order: three glyphs at index 2 go
            // to 2, 3 and 4.
            m_content->InsertAt(run.Get(), at++, false);
            // Plain pointers, added behind what the array already holds; the runs live on through
            // the content.
            runs.Add(run.Get());
        });
}

// Copies the item's quad, state, marked content and group id. The item stays where it is, and the
// placeholder is returned without being inserted.
Tsl::CPtr<IPlaceholderItem> CTextFactory::CreatePlaceholder(IContentItem* item)
{
    TSL_CHECK_INTERNAL(item != nullptr);
    // The content is checked for null first, or an item without a parent would match a factory
    // without a content.
    TSL_CHECK_INTERNAL(m_content != nullptr && item->GetParent() == m_content);
    Tsl::CPtr<CPlaceholderItem> placeholder(new CPlaceholderItem(item->GetBoundingQuad()));
    IMarkedContentItems* marked = item->GetMarkedContentItems();
    placeholder->Initialize(m_content, item->GetGraphicState()->Clone(),
                            marked ? marked->Clone()
                                   : Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName),
                            item->GetGroupId(), item->IsInCompatibilitySection());
    return Tsl::CPtr<IPlaceholderItem>(placeholder.Get());
}

void RegisterTextFactoryClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CTextFactory>(TextFactoryClassName, type);
}

} // namespace HighlevelContent
