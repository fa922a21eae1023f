// What the tests of text runs, glyphs, the text renderer, the runs container
// and the form and vector items share: a font with chosen metrics, runs made
// over it with a graphic state, archives in memory.
#pragma once

#include "ArchiveTestSupport.h"
#include "ErrorTestSupport.h"
#include "Highlevel/RenderedGlyph.h"
#include "Highlevel/TextRun.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelTextRuns.h"
#include "TestPdfFont.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TextRunsTest {

namespace HC = HighlevelContent;
using PdfFonts::CFontCode;
using QuillonTest::CTestFont;
using QuillonTest::One;
using QuillonTest::Two;

inline Quillon::CPdfMatrix Matrix(double a, double b, double c, double d, double e, double f)
{
    return Quillon::CPdfMatrix{{a, b, c, d, e, f}};
}
inline const Quillon::CPdfMatrix Identity = Matrix(1, 0, 0, 1, 0, 0);

inline Tsl::CPtr<HC::IGraphicState> NewState(double fontSize, const Quillon::CPdfMatrix& ctm = Identity)
{
    Tsl::CPtr<HC::IGraphicState> state = Tsl::CreateObject<HC::IGraphicState>(HC::GraphicStateClassName);
    state->SetFontSize(fontSize);
    state->SetCTM(ctm.Elements);
    return state;
}

inline Tsl::CPtr<HC::IMarkedContentItems> NewStack()
{
    return Tsl::CreateObject<HC::IMarkedContentItems>(HC::MarkedContentItemsClassName);
}

// A run over the font with glyphs of the codes at the offsets, initialised
// with a new graphic state of the font size and CTM.
inline Tsl::CPtr<HC::CTextRun> MakeRun(PdfFonts::IPdfFont* font, const std::vector<std::pair<CFontCode, double>>& glyphs,
                                       double fontSize = 10.0, const Quillon::CPdfMatrix& matrix = Identity,
                                       const Quillon::CPdfMatrix& ctm = Identity)
{
    Tsl::CArray<Tsl::CPtr<HC::IRenderedGlyph>> made;
    for (const auto& [code, offset] : glyphs)
        made.Add(Tsl::CPtr<HC::IRenderedGlyph>(new HC::CRenderedGlyph(code, offset)));
    Tsl::CPtr<HC::CTextRun> run(new HC::CTextRun(font, matrix, 0, true, made));
    run->Initialize(nullptr, NewState(fontSize, ctm), NewStack(), -1, false);
    return run;
}

// Archives in memory.
using ArchiveTest::Load;
using ArchiveTest::Store;

inline void ExpectBadArchive(const std::function<void()>& f)
{
    ErrorTest::ExpectCheckError(Tsl::ERR_BAD_ARCHIVE.GetId(), f);
}

inline void ExpectPoint(const Quillon::CPdfPoint& point, double x, double y, const std::string& what)
{
    EXPECT_NEAR(point.X, x, 1e-9) << what;
    EXPECT_NEAR(point.Y, y, 1e-9) << what;
}

inline void ExpectQuad(const Quillon::CPdfQuadrilateral& quad, std::initializer_list<double> xy, const std::string& what)
{
    const Quillon::CPdfPoint* points[4] = {&quad.P1, &quad.P2, &quad.P3, &quad.P4};
    auto it = xy.begin();
    for (int i = 0; i < 4; ++i, it += 2)
        ExpectPoint(*points[i], it[0], it[1], what + " point " + std::to_string(i + 1));
}

inline void ExpectMatrix(const Quillon::CPdfMatrix& m, std::initializer_list<double> elements, const std::string& what)
{
    auto it = elements.begin();
    for (int i = 0; i < 6; ++i, ++it)
        EXPECT_NEAR(m.Elements[i], *it, 1e-9) << what << " element " << i;
}

} // namespace TextRunsTest
