// A text run, kind 2: glyphs of one font along one baseline, with the run
// matrix, the text rendering mode and the knockout flag.
#pragma once

#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Quillon/HighlevelTextRuns.h"

#include <vector>

namespace HighlevelContent {

class CRenderedGlyph;

class CTextRun final : public CContentItem<ITextRun> {
public:
    // An empty run: no font, identity matrix, mode 0, knockout on.
    CTextRun();
    // Takes over the glyphs of the array (left empty); each must be a
    // CRenderedGlyph (internal error otherwise) and names this run.
    CTextRun(PdfFonts::IPdfFont* font, const Quillon::CPdfMatrix& matrix, std::int32_t renderingMode, bool knockout,
             Tsl::CArray<Tsl::CPtr<IRenderedGlyph>>& glyphs);
    ~CTextRun() override;

    // IContentItem
    std::int32_t GetType() override { return ContentItemKind_TextRun; }
    Quillon::CPdfQuadrilateral GetBoundingQuad() override;
    bool IsSameAs(IContentItem* other) override;
    Tsl::CPtr<IContentItem> Clone() override;
    ITextRun* AsTextRun() override { return this; }

    // ITextRun
    std::int32_t GetGlyphCount() override { return static_cast<std::int32_t>(m_glyphs.size()); }
    IRenderedGlyph* GetGlyph(std::int32_t index) override;
    Tsl::CUnicodeString GetText() override;
    double GetVisibleFontSize() override;
    void SetVisibleFontSize(double size) override;
    bool IsItalic() override;
    void SetItalic(bool on) override;
    bool IsBold() override;
    void SetBold(bool on) override;
    Quillon::CPdfMatrix GetMatrix() override { return m_matrix; }
    IRenderedGlyph* AddGlyph(PdfFonts::CFontCode code, double offset) override;
    Quillon::CPdfPoint GetDirection() override;
    double GetAngle() override;
    PdfFonts::IPdfFont* GetFont() override { return m_font; }
    void SetFont(PdfFonts::IPdfFont* font) override
    {
        m_font = font;
        MarkEdited();
    }
    std::int32_t GetRenderingMode() override { return m_renderingMode; }
    void SetRenderingMode(std::int32_t mode) override
    {
        m_renderingMode = mode;
        MarkEdited();
    }
    bool GetKnockout() override { return m_knockout; }
    void SetKnockout(bool knockout) override
    {
        m_knockout = knockout;
        MarkEdited();
    }
    void NormalizeMatrix() override;

    void Serialize(Tsl::CArchive& archive) override;

    // Sets the run matrix (the makers of runs).
    void SetMatrix(const Quillon::CPdfMatrix& matrix)
    {
        m_matrix = matrix;
        MarkEdited();
    }
    // The horizontal scaling (percent) under which the glyphs of a vertical
    // font were shown; 100 for every other run. The matrix holds it as well,
    // but a reader shifts a vertical glyph by its position vector in the
    // text space before the scaling: the writer gives it back as Tz, so that
    // the glyphs stand where they stood. A value that is not finite or is
    // nearly 0 is taken as 100.
    double GetHorizontalScaling() const noexcept { return m_horizontalScaling; }
    void SetHorizontalScaling(double scaling);
    // One new run per glyph, appended to the array.
    void SplitToGlyphRuns(Tsl::CArray<Tsl::CPtr<ITextRun>>& runs);

private:
    // The page-space images of the text-space axes under M x C.
    void GetPageAxes(double& ux, double& uy, double& vx, double& vy);
    double GetSkew();
    void TakeGlyph(Tsl::CPtr<IRenderedGlyph> glyph);
    void DetachGlyphs() noexcept;
    Tsl::CPtr<CTextRun> MakeCopyWithoutGlyphs();

    std::vector<Tsl::CPtr<IRenderedGlyph>> m_glyphs;
    Quillon::CPdfQuadrilateral m_quad;
    PdfFonts::IPdfFont* m_font = nullptr;
    Quillon::CPdfMatrix m_matrix{{1.0, 0.0, 0.0, 1.0, 0.0, 0.0}};
    std::int32_t m_renderingMode = 0;
    bool m_knockout = true;
    double m_horizontalScaling = 100.0;
};

// The font of an archive: written as its process-local handle (0 for none or
// a font class without one), read back checked.
void WriteFontHandle(Tsl::CArchive& archive, PdfFonts::IPdfFont* font);
PdfFonts::IPdfFont* ReadFontHandle(Tsl::CArchive& archive);

} // namespace HighlevelContent
