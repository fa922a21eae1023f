// The text run writer of the content transformer: a run's glyphs become
// text-showing strings in a text object, each glyph's deviation from the
// position the text-space model predicts written as a TJ adjustment, or as a
// new position when it is too large. The writer keeps its own model of the
// text matrix and the text line matrix, advanced as a PDF consumer does.
#include "Fonts/PdfFont.h"
#include "Highlevel/HighlevelContentTransformer.h"
#include "Highlevel/TextRenderer.h"
#include "Highlevel/MatrixMath.h"

#include <cmath>

namespace HighlevelContent {

namespace M = MatrixMath;

namespace {

// Matrices closer than this are the same position.
constexpr double MatrixTolerance = 1e-6;
// The largest deviation, in em, that a TJ adjustment expresses.
constexpr double LargestAdjustment = 30.0;
// A run continues the string in progress only on the same baseline: its
// start may lie across the writing direction by no more than this (em).
constexpr double BaselineTolerance = 1e-5;

Quillon::CPdfMatrix FontSizeMatrix(double fontSize)
{
    return M::MakeMatrix(fontSize, 0.0, 0.0, fontSize, 0.0, 0.0);
}

// The text matrix that shows under the horizontal scaling in effect
// (percent) what a matrix of a run or a glyph, which holds the run's scaling,
// shows: the scaling taken out of its first row. The glyph is drawn as
// before; the reader's shift by a vertical glyph's position vector, which the
// scaling does not reach, is measured as it was where the run was read. At
// 100, where every horizontal run is written, the matrix stays.
Quillon::CPdfMatrix WithoutScaling(const Quillon::CPdfMatrix& matrix, double scaling)
{
    if (scaling == 100.0)
        return matrix;
    const double th = scaling / 100.0;
    TSL_CHECK_INTERNAL(th != 0.0 && std::isfinite(th));
    Quillon::CPdfMatrix result = matrix;
    result.Elements[0] /= th;
    result.Elements[1] /= th;
    return result;
}

} // namespace

bool CContentTransformerImpl::TranslationBetween(const Quillon::CPdfMatrix& a, const Quillon::CPdfMatrix& b, double& tx,
                                                 double& ty)
{
    const double* p = a.Elements;
    const double* q = b.Elements;
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(p[i] - q[i]) < MatrixTolerance))
            return false;
    }
    const double det = q[0] * q[3] - q[2] * q[1];
    TSL_CHECK_INTERNAL(det != 0.0);
    const double de = q[4] - p[4];
    const double df = q[5] - p[5];
    tx = (de * q[3] - df * q[2]) / det;
    ty = (df * q[0] - de * q[1]) / det;
    return true;
}

void CContentTransformerImpl::WriteTextRun(ITextRun* run)
{
    TSL_CHECK_INTERNAL(run != nullptr);
    PdfFonts::IPdfFont* font = run->GetFont();
    TSL_CHECK_INTERNAL(font != nullptr);
    TSL_CHECK_INTERNAL(m_textMode == 0 || m_textMode == 1);
    IGraphicState* state = run->GetGraphicState();
    TSL_CHECK_INTERNAL(state != nullptr);
    const bool vertical = PdfFonts::IsVerticalFont(font);
    const double fontSize = state->GetFontSize();
    const double scaling = m_stateInEffect.HorizontalScaling;
    const Quillon::CPdfMatrix runMatrix = WithoutScaling(run->GetMatrix(), scaling);

    double offset = 0.0;
    if (CanContinueString(run, offset) && std::fabs(offset) < LargestAdjustment) {
        const double applied = AddAdjustment(offset);
        AdvanceTextMatrix(Quillon::CPdfPoint{0.0, 0.0}, applied, vertical);
    } else {
        GetOrOpenTextObject();
        // A run on the line in effect needs no move: its glyphs are reached
        // from the text matrix in effect, each by an adjustment or a move of
        // its own.
        if (!M::NearlyEqual(runMatrix, m_stateInEffect.TextLineMatrix, MatrixTolerance))
            SetTextMatrix(runMatrix);
    }

    Quillon::ITextContentString* current = nullptr;
    const std::int32_t count = run->GetGlyphCount();
    for (std::int32_t i = 0; i < count; ++i) {
        IRenderedGlyph* glyph = run->GetGlyph(i);
        TSL_CHECK_INTERNAL(glyph != nullptr);
        const Quillon::CPdfMatrix g = WithoutScaling(glyph->GetMatrix(), scaling);
        const Quillon::CPdfMatrix e = M::Multiply(FontSizeMatrix(m_stateInEffect.FontSize), m_stateInEffect.TextMatrix);
        double tx = 0.0, ty = 0.0;
        double applied = 0.0;
        if (TranslationBetween(e, g, tx, ty) && std::fabs(vertical ? ty : tx) <= LargestAdjustment &&
            std::fabs(vertical ? tx : ty) < BaselineTolerance) {
            if (!current)
                current = GetCurrentString();
            applied = AddAdjustment(vertical ? ty : tx);
        } else {
            TSL_CHECK_INTERNAL(fontSize != 0.0);
            const Quillon::CPdfMatrix inverseSize = M::MakeMatrix(1.0 / fontSize, 0.0, 0.0, 1.0 / fontSize, 0.0, 0.0);
            SetTextMatrix(M::Multiply(inverseSize, g));
            current = NewString();
            applied = AddAdjustment(0.0);
        }
        const PdfFonts::CFontCode code = glyph->GetCode();
        // The code as many bytes as it was read from (one to four).
        std::uint8_t codeBytes[PdfFonts::CFontCode::MaxByteCount];
        const int byteCount = code.GetBytes(codeBytes);
        Tsl::CArray<std::uint8_t> bytes;
        for (int b = 0; b < byteCount; ++b)
            bytes.Add(codeBytes[b]);
        current->AddString(bytes, false);
        AdvanceTextMatrix(glyph->GetAdvance(), applied, vertical);
    }
}

void CContentTransformerImpl::SetTextMatrix(const Quillon::CPdfMatrix& matrix)
{
    Quillon::ITextContent* text = GetOrOpenTextObject();
    TSL_CHECK_INTERNAL(text != nullptr);
    const Quillon::CPdfMatrix line = m_stateInEffect.TextLineMatrix;
    double tx = 0.0, ty = 0.0;
    const bool translation = TranslationBetween(line, matrix, tx, ty);
    if (M::NearlyEqual(matrix, line, MatrixTolerance) ||
        (translation && std::fabs(tx) < MatrixTolerance && std::fabs(ty) < MatrixTolerance)) {
        // The line matrix stays; when glyphs were shown since the line began
        // the text matrix lies elsewhere, and 0 0 Td brings it back.
        if (!M::NearlyEqual(m_stateInEffect.TextMatrix, line, MatrixTolerance)) {
            text->AddChangeTextMatrix(0.0, 0.0, false);
            m_stateInEffect.TextMatrix = line;
        }
        return;
    }
    m_stateInEffect.TextLineMatrix = matrix;
    m_stateInEffect.TextMatrix = matrix;
    if (translation)
        text->AddChangeTextMatrix(tx, ty, false);
    else
        text->AddSetTextMatrix(matrix);
}

double CContentTransformerImpl::AddAdjustment(double delta)
{
    double threshold = 0.0;
    if (m_textMode == 0)
        threshold = 0.1;
    else if (m_textMode == 1)
        threshold = 1e-6;
    else
        TSL_INTERNAL_ERROR();
    Quillon::ITextContentString* string = GetCurrentString();
    if (!(std::fabs(delta) >= threshold))
        return 0.0;
    const double thousandths = -delta * 1000.0;
    const std::int32_t count = string->GetCount();
    if (count == 0)
        string->SetLeadingAdjustment(thousandths);
    else
        string->SetAdjustment(count - 1, string->GetAdjustment(count - 1) + thousandths);
    return delta;
}

void CContentTransformerImpl::AdvanceTextMatrix(const Quillon::CPdfPoint& vector, double delta, bool vertical)
{
    const double fontSize = m_stateInEffect.FontSize;
    double* tm = m_stateInEffect.TextMatrix.Elements;
    const double a = fontSize * tm[0], b = fontSize * tm[1], c = fontSize * tm[2], d = fontSize * tm[3];
    const double det = a * d - b * c;
    TSL_CHECK_INTERNAL(det != 0.0);
    const double x = (vector.X * d - vector.Y * c) / det;
    const double y = (vector.Y * a - vector.X * b) / det;
    const double tx = vertical ? 0.0 : (x + delta) * fontSize;
    const double ty = vertical ? (y + delta) * fontSize : 0.0;
    tm[4] += tm[0] * tx + tm[2] * ty;
    tm[5] += tm[1] * tx + tm[3] * ty;
}

bool CContentTransformerImpl::CanContinueString(ITextRun* run, double& offset)
{
    TSL_CHECK_INTERNAL(run != nullptr && run->GetGlyphCount() > 0);
    TSL_CHECK_INTERNAL(m_targetContent != nullptr);
    offset = 0.0;
    if (m_textMode != 0 || !m_textRunWritten)
        return false;
    Quillon::ITextContent* text = GetOpenTextObject();
    if (!text || m_targetContent->GetSize() != m_targetSizeAfterLastItem ||
        text->GetSize() != m_textObjectSizeAfterLastRun)
        return false;
    PdfFonts::IPdfFont* font = run->GetFont();
    TSL_CHECK_INTERNAL(font != nullptr);
    IGraphicState* state = run->GetGraphicState();
    TSL_CHECK_INTERNAL(state != nullptr);
    const bool vertical = PdfFonts::IsVerticalFont(font);
    if (vertical != m_lastRunVertical)
        return false;
    const double fontSize = state->GetFontSize();
    const Quillon::CPdfMatrix pen = M::Multiply(FontSizeMatrix(fontSize), m_stateInEffect.TextMatrix);
    const Quillon::CPdfMatrix start =
        M::Multiply(FontSizeMatrix(fontSize), WithoutScaling(run->GetMatrix(), m_stateInEffect.HorizontalScaling));
    double tx = 0.0, ty = 0.0;
    if (!TranslationBetween(pen, start, tx, ty))
        return false;
    // The run must start on the baseline in effect: what lies along the
    // writing direction becomes the adjustment, nothing may lie across it.
    if (!(std::fabs(vertical ? tx : ty) < BaselineTolerance))
        return false;
    offset = vertical ? ty : tx;
    return true;
}

Quillon::ITextContentString* CContentTransformerImpl::GetCurrentString()
{
    Quillon::ITextContent* text = GetOrOpenTextObject();
    TSL_CHECK_INTERNAL(text != nullptr);
    const std::int32_t size = text->GetSize();
    if (size > 0) {
        Quillon::ITextContentItem* last = text->GetAt(size - 1);
        if (last && last->GetTextItemType() == Quillon::TextString)
            return Tsl::CheckedCast<Quillon::ITextContentString>(last);
    }
    return NewString();
}

Quillon::ITextContentString* CContentTransformerImpl::NewString()
{
    Quillon::ITextContent* text = GetOrOpenTextObject();
    TSL_CHECK_INTERNAL(text != nullptr);
    Quillon::ITextContentString* string = text->AddTextString();
    TSL_CHECK_INTERNAL(string != nullptr);
    string->SetParent(text);
    return string;
}

} // namespace HighlevelContent
