// What the tests of text runs, glyphs, the text renderer, the runs container
// and the form and vector items share: a font with chosen metrics, runs made
// over it with a graphic state, archives in memory.
#pragma once

#include "ErrorTestSupport.h"
#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontHandle.h"
#include "Fonts/PdfFontMetrics.h"
#include "Highlevel/RenderedGlyph.h"
#include "Highlevel/TextRun.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"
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

inline CFontCode One(std::uint16_t value) { return CFontCode(value, false); }
inline CFontCode Two(std::uint16_t value) { return CFontCode(value, true); }

inline Quillon::CPdfMatrix Matrix(double a, double b, double c, double d, double e, double f)
{
    return Quillon::CPdfMatrix{{a, b, c, d, e, f}};
}
inline const Quillon::CPdfMatrix Identity = Matrix(1, 0, 0, 1, 0, 0);

// A font of chosen metrics: ascent 800, descent -200, box [-100 -250 1100
// 900], every code 500 wide unless set, the text of a code its value as one
// UTF-16 unit (none for codes set empty). One byte per code, or two bytes per
// code when made two-byte.
class CTestFont final : public PdfFonts::IPdfFont, public PdfFonts::CPdfFontArchiveHandle {
public:
    explicit CTestFont(bool vertical = false, bool twoByte = false) : m_twoByte(twoByte)
    {
        m_metrics = Tsl::CPtr<PdfFonts::CPdfFontMetrics>(new PdfFonts::CPdfFontMetrics());
        m_metrics->Ascent = 800;
        m_metrics->Descent = -200;
        m_metrics->FontBBox = {-100, 900, 1100, -250};
        m_metrics->Vertical = vertical ? 1 : 0;
    }

    void SetWidth(std::uint16_t code, double width) { m_widths[code] = width; }
    void SetText(std::uint16_t code, const char16_t* text) { m_texts[code] = text; }
    PdfFonts::CPdfFontMetrics& Metrics() { return *m_metrics; }

    PdfFonts::IPdfFontMetrics* GetMetrics() override { return m_metrics.Get(); }
    bool CanShowText(const Tsl::CUnicodeString&) override { return true; }
    double GetCodeWidth(CFontCode code) override
    {
        auto found = m_widths.find(code.Value);
        return found == m_widths.end() ? 500.0 : found->second;
    }
    std::int32_t GetGlyphRecordCount() override { return 0; }
    PdfFonts::CGlyphRecord GetGlyphRecord(std::int32_t) override { return {}; }
    bool SplitToCodes(const Tsl::CArray<unsigned char>& bytes, Tsl::CArray<CFontCode>& codes) override
    {
        if (m_twoByte) {
            for (std::size_t i = 0; i + 1 < bytes.GetSize(); i += 2)
                codes.Add(Two(static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1])));
        } else {
            for (std::size_t i = 0; i < bytes.GetSize(); ++i)
                codes.Add(One(bytes[i]));
        }
        return true;
    }
    CFontCode UnicodeToCode(const Tsl::CUnicodeString&) override { return CFontCode(); }
    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override
    {
        auto found = m_texts.find(code.Value);
        if (found != m_texts.end())
            return Tsl::CUnicodeString(found->second.c_str());
        const char16_t text[2] = {static_cast<char16_t>(code.Value), 0};
        return Tsl::CUnicodeString(text);
    }
    PdfFonts::CFontInfo GetFontInfo() override { return {}; }
    Tsl::CUnicodeString GetFontName() override { return Tsl::CUnicodeString(u"Test"); }
    bool IsEmbedded() override { return false; }
    bool IsEncodingGuessed() override { return false; }
    Quillon::AutoTypified::IFontDict* GetFontDictionary() override { return nullptr; }
    void UpdateWidths() override {}
    void UpdateCIDSet() override {}
    void RepairFontDictionary() override {}
    Tsl::CPtr<Fonts::IFont> GetPhysicalFont() override { return nullptr; }

private:
    Tsl::CPtr<PdfFonts::CPdfFontMetrics> m_metrics;
    std::map<std::uint16_t, double> m_widths;
    std::map<std::uint16_t, std::u16string> m_texts;
    bool m_twoByte;
};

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

// The archive form of an object, and the object read back from it.
inline std::vector<unsigned char> Store(const Tsl::IObject* object)
{
    Tsl::CMemoryFile file(u"text runs");
    {
        Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
        archive.WriteObject(object);
        archive.Close();
    }
    return file.DetachData();
}

template <class T> Tsl::CPtr<T> Load(const std::vector<unsigned char>& bytes)
{
    Tsl::CMemoryFile file(std::vector<unsigned char>(bytes), u"text runs");
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
    return archive.ReadObjectOf<T>();
}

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
