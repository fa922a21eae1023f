// One shown character of a text run: its code and its offset along the run's
// baseline. Its geometry is computed on demand from the run.
#pragma once

#include "Fonts/FontCode.h"
#include "Quillon/HighlevelTextRuns.h"

namespace HighlevelContent {

class CRenderedGlyph : public IRenderedGlyph {
public:
    // No code (0xFFFF, one byte), offset 0, no run: for archive reading.
    CRenderedGlyph() = default;
    // A glyph without run; no code is an internal error.
    CRenderedGlyph(PdfFonts::CFontCode code, double offset);
    ~CRenderedGlyph() override;

    void SetCode(PdfFonts::CFontCode code) override
    {
        m_code = code;
        MarkRunEdited();
    }
    PdfFonts::CFontCode GetCode() override { return m_code; }
    Tsl::CUnicodeString GetText() override;
    Quillon::CPdfQuadrilateral GetBoundingQuad() override;
    void GetSize(double& width, double& height) override;
    void GetPageSize(double& width, double& height) override;
    Quillon::CPdfPoint GetAdvance() override;
    Quillon::CPdfPoint GetOrigin() override;
    Quillon::CPdfMatrix GetMatrix() override;
    double GetOffset() override { return m_offset; }
    void SetOffset(double offset) override
    {
        m_offset = offset;
        MarkRunEdited();
    }
    void MoveByVector(double dx, double dy) override;
    void MoveByDistance(double distance) override;
    ITextRun* GetTextRun() override { return m_run; }
    bool IsSameAs(IRenderedGlyph* other) override;
    IRenderedGlyph* Duplicate() override;

    void Serialize(Tsl::CArchive& archive) override;

    // Set by the run that holds the glyph.
    void SetTextRun(ITextRun* run) noexcept { m_run = run; }

    // The tolerance of IsSameAs.
    static constexpr double Tolerance = 1e-6;

private:
    // A change of a glyph is a change of the run that holds it.
    void MarkRunEdited() noexcept;

    PdfFonts::CFontCode m_code;
    double m_offset = 0.0;
    ITextRun* m_run = nullptr;
    bool m_reserved = false;
};

} // namespace HighlevelContent
