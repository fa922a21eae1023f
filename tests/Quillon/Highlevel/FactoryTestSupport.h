// What the tests of the text factory, the content item factory and the text
// tools share: a new document with a content, graphic states, the created
// fonts of a family.
#pragma once

#include "ErrorTestSupport.h"
#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontMetrics.h"
#include "Fonts/PdfFontStorage.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelFactories.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Documents/PdfDocumentImpl.h"
#include "RoundTripSupport.h"
#include "Tsl/Registry.h"
#include "Varnet/ITextTools.h"

#include <gtest/gtest.h>
#include <string>

namespace FactoryTest {

namespace HC = HighlevelContent;

inline Quillon::CPdfMatrix Matrix(double a, double b, double c, double d, double e, double f)
{
    return Quillon::CPdfMatrix{{a, b, c, d, e, f}};
}

inline Tsl::CPtr<HC::IGraphicState> NewState(double fontSize)
{
    auto state = Tsl::CreateObject<HC::IGraphicState>(HC::GraphicStateClassName);
    state->SetFontSize(fontSize);
    return state;
}

// An item's state made from the caller's: a state of its own, with the
// caller's values and clip (a content that holds the item holds its own
// copy of the region).
inline void ExpectOwnCopy(HC::IGraphicState* made, HC::IGraphicState* caller)
{
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, caller);
    EXPECT_EQ(made->GetFontSize(), caller->GetFontSize());
    for (int e = 0; e < 6; ++e)
        EXPECT_EQ(made->GetCTM()[e], caller->GetCTM()[e]) << e;
    EXPECT_TRUE(made->GetClipRegion()->IsEqual(caller->GetClipRegion(), 0.0));
}

inline HC::CFontRequest Request(const char16_t* family, bool bold = false, bool italic = false)
{
    HC::CFontRequest request;
    request.Family = family;
    request.Bold = bold;
    request.Italic = italic;
    return request;
}

// The advance of the one glyph of a run in units of the font size.
inline double Advance(HC::ITextRun& run)
{
    PdfFonts::IPdfFont* font = run.GetFont();
    return font->GetMetrics()->GetFontMatrix().Elements[0] * font->GetCodeWidth(run.GetGlyph(0)->GetCode());
}

inline std::string Utf8(const Tsl::CUnicodeString& text) { return text.ToUtf8(); }

// A new document and a content bound to it.
struct CFactoryFixture : ::testing::Test {
    Tsl::CPtr<Quillon::IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    Tsl::CPtr<HC::IContent> content = Tsl::CreateObject<HC::IContent>(HC::HighlevelContentClassName);

    CFactoryFixture() { content->SetDocument(&Pdf()); }

    Quillon::CPdfDocument& Pdf() { return *Tsl::CheckedCast<Quillon::CPdfDocument>(document.Get()); }
};

} // namespace FactoryTest
