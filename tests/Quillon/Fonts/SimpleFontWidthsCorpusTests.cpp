// The widths of every simple font of a sample of the corpus, made through
// the font classes, against the font's own /Widths as qpdf's JSON shows
// them: each one-byte code from /FirstChar to /LastChar that /Widths covers
// has the width of its element; and the widths of every composite font
// against its descendant's /W and /DW: each CID takes the last range of /W
// that covers it, else /DW (1000 when absent). QUILLON_FONT_WIDTHS_FULL_CORPUS=1
// asks of every file.
#include "CorpusManifest.h"
#include "Documents/PdfDocumentImpl.h"
#include "Fonts/CompositeFont.h"
#include "Fonts/SimpleFont.h"
#include "Fonts/Type3Font.h"
#include "Objects/PdfObjectsManager.h"
#include "RoundTripSupport.h"
#include "Typified.FontDictImpl.h"
#include "Typified.SimpleFontDict.h"
#include "Typified.Type0FontDictImpl.h"
#include "Typified.Type3FontDict.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using QuillonTest::TCorpusFile;

// Both walks pass this answer to FilesShowing, so the one variable widens the simple and the
// composite test together.
bool FullWalk()
{
    return QuillonTest::EnvIsOne("QUILLON_FONT_WIDTHS_FULL_CORPUS");
}

// Small files whose bytes show /Widths where they stand; every file in the
// full walk.
std::vector<TCorpusFile> Candidates()
{
    return QuillonTest::FilesShowing("/Widths", 12, 1u << 19, FullWalk());
}

// One line of the script's output, for one font. Element i of widths belongs to code firstChar +
// i. The last code and the widths stay text because the script may print "-" where there is no
// number, and reading that into a number would fail.
struct TShownWidths {
    std::int32_t number = 0;
    std::int32_t generation = 0;
    std::int64_t firstChar = 0;
    std::string lastChar;
    std::vector<std::string> widths;
};

// Runs the Python script on the file and reads one font from each line: object number, generation,
// first code, last code, a count, then that many widths. The fields are split on blanks, so the
// script's output must keep this order.
std::vector<TShownWidths> QpdfWidths(const TCorpusFile& file)
{
    // Looked up on the first call only; later files reuse the path.
    static const std::string python = RoundTrip::RequiredProgram(RoundTrip::FindProgram("python3"), "python3");
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {python, std::string(QUILLON_TESTS_DIR) + "/Quillon/Fonts/simple_font_widths.py", RoundTrip::Qpdf(),
         file.path.string(), file.GivenPassword()},
        RoundTrip::ToolSeconds * 2);
    std::vector<TShownWidths> fonts;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        TShownWidths f;
        std::size_t count = 0;
        // A line whose five leading fields do not read is passed over, which lets blank or foreign
        // lines stand in the output. A last code of "-" still reads, since that field is text.
        if (!(fields >> f.number >> f.generation >> f.firstChar >> f.lastChar >> count))
            continue;
        f.widths.resize(count);
        for (std::string& w : f.widths)
            fields >> w;
        fonts.push_back(f);
    }
    return fonts;
}

// Compares the font's widths with the shown ones; the number of codes compared.
std::size_t CompareWidths(PdfFonts::IPdfFont& font, const TShownWidths& shown)
{
    std::size_t compared = 0;
    // A "-" gives 0 here, so a font whose first code is above 0 then compares nothing, and one
    // that starts at 0 compares code 0 alone.
    const std::int64_t last = shown.lastChar == "-" ? 0 : std::stoll(shown.lastChar);
    // The walk is cut to the one-byte codes 0 to 255, while the index below still counts from the
    // uncut firstChar. With a first code of 32, code 65 takes element 33; with -2, code 0 takes
    // element 2. As code is never below firstChar, the subtraction cannot go negative before the
    // cast to an unsigned type.
    for (std::int64_t code = std::max<std::int64_t>(0, shown.firstChar); code <= std::min<std::int64_t>(255, last);
         ++code) {
        const std::size_t i = static_cast<std::size_t>(code - shown.firstChar);
        // The last code may promise more than the array holds, and an element may have no number;
        // neither says what the width should be, so such codes are left out of the count too.
        if (i >= shown.widths.size() || shown.widths[i] == "-")
            continue;
        const double expected = std::stod(shown.widths[i]);
        EXPECT_DOUBLE_EQ(font.GetCodeWidth(PdfFonts::CFontCode(static_cast<std::uint16_t>(code), false)), expected)
            << "code " << code;
        ++compared;
    }
    return compared;
}

// Each row of the script is matched to its font by object number and generation. The dictionary is
// typified, made into a font of the fitting class, initialised and then measured, so what is
// tested is the whole way from the file to GetCodeWidth.
TEST(SimpleFontWidthsCorpus, EveryWidthIsTheFontsOwn)
{
    std::size_t fonts = 0;
    std::size_t codes = 0;
    RoundTrip::ForEachOpenedWithRows(
        Candidates(), QpdfWidths,
        [&](const TCorpusFile&, RoundTrip::TOpened& opened, const std::vector<TShownWidths>& shownFonts) {
            Quillon::CPdfDocument& pdf = *Tsl::CheckedCast<Quillon::CPdfDocument>(opened.document.Get());
            Quillon::AutoTypified::CTypifiedObjectsFactory& factory = *pdf.GetTypifiedFactory();
            for (const TShownWidths& shown : shownFonts) {
                // Puts the object number into failures raised inside CompareWidths, which itself
                // names only the code.
                SCOPED_TRACE(shown.number);
                Tsl::CPtr<Quillon::CPdfObject> object = pdf.GetObjectsManager().GetObject(shown.number, shown.generation);
                // A failed ASSERT returns from the lambda, not from the test: the fonts left in
                // this file are dropped.
                ASSERT_TRUE(object);
                try {
                    Tsl::CPtr<Quillon::AutoTypified::CFontDictImpl> dictionary =
                        factory.CreateTypifiedFromObject<Quillon::AutoTypified::CFontDictImpl>(object.Get());
                    Tsl::CPtr<PdfFonts::CSimpleFont> font;
                    if (Tsl::CPtr<Quillon::AutoTypified::ISimpleFontDict> simple = dictionary->AsSimpleFontDict()) {
                        // Type 3 has to be asked first: its dictionary is reached through the
                        // simple one, so the general branch would otherwise take it and build the
                        // wrong class. A dictionary that is not simple at all leaves the font
                        // null, which the assertion below reports.
                        if (Tsl::CPtr<Quillon::AutoTypified::IType3FontDict> type3 = simple->AsType3FontDict())
                            font = new PdfFonts::CType3Font(type3.Get());
                        else
                            font = new PdfFonts::CSimpleFont(simple.Get());
                    }
                    ASSERT_TRUE(font);
                    font->Initialize();
                    EXPECT_TRUE(font->IsUsable());
                    codes += CompareWidths(*font, shown);
                } catch (Tsl::CException* e) {
                    Tsl::CExceptionHolder holder(e);
                    ADD_FAILURE() << "error while reading a font: " << e->GetDescription().ToUtf8();
                }
                // A font whose reading raised an error is counted as well; its failure is already
                // recorded.
                ++fonts;
            }
        });
    // Without this the test would pass having compared nothing, for instance when the script
    // prints no rows.
    EXPECT_GT(fonts, 0u);
    std::printf("simple fonts compared with qpdf: %zu, codes: %zu\n", fonts, codes);
}

// -- composite fonts ----------------------------------------------------------

struct TShownCompositeWidths {
    std::int32_t number = 0;
    std::int32_t generation = 0;
    std::string mode;
    std::string dw;
    // Both ends belong to the range, so a single CID has first equal to last.
    struct TRange {
        std::int64_t first, last, width;
    };
    std::vector<TRange> ranges;
};

// Works as QpdfWidths does, but the count is followed by triples of first, last and width. The
// ranges keep the order of the output, which CompareCompositeWidths depends on to settle overlaps.
std::vector<TShownCompositeWidths> QpdfCompositeWidths(const TCorpusFile& file)
{
    static const std::string python = RoundTrip::RequiredProgram(RoundTrip::FindProgram("python3"), "python3");
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {python, std::string(QUILLON_TESTS_DIR) + "/Quillon/Fonts/composite_font_widths.py", RoundTrip::Qpdf(),
         file.path.string(), file.GivenPassword()},
        RoundTrip::ToolSeconds * 2);
    std::vector<TShownCompositeWidths> fonts;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        TShownCompositeWidths f;
        std::size_t count = 0;
        if (!(fields >> f.number >> f.generation >> f.mode >> f.dw >> count))
            continue;
        f.ranges.resize(count);
        for (auto& r : f.ranges)
            fields >> r.first >> r.last >> r.width;
        fonts.push_back(f);
    }
    return fonts;
}

// The CIDs compared: those of every range (at most 64 of each) and a few
// that no range may cover.
std::size_t CompareCompositeWidths(PdfFonts::CCompositeFont& font, const TShownCompositeWidths& shown)
{
    const double dw = shown.dw == "-" ? 1000.0 : std::stod(shown.dw);
    // There is no break, so the last covering range wins. Given 10 to 20 with width 500 and then
    // 15 to 15 with 600, CID 15 expects 600, CID 16 expects 500, and CID 21 falls back to the
    // default.
    const auto expected = [&](std::int64_t cid) {
        double width = dw;
        for (const auto& r : shown.ranges) {
            if (r.first <= cid && cid <= r.last)
                width = static_cast<double>(r.width);
        }
        return width;
    };
    // The two lowest CIDs and the highest are asked of every font, whether or not a range covers
    // them.
    std::vector<std::int64_t> cids = {0, 1, 65535};
    for (const auto& r : shown.ranges) {
        // The cap keeps a range over thousands of CIDs cheap, and the two pushes after the loop
        // still test its upper edge. A range of 100 to 300 gives 100 to 163, then 300 and 301. A
        // short one, 5 to 7, gives 7 twice, and both count as compared. The CID after a range may
        // lie in another one; expected() works that out.
        for (std::int64_t cid = r.first; cid <= r.last && cid < r.first + 64; ++cid)
            cids.push_back(cid);
        cids.push_back(r.last);
        if (r.last < 65535)
            cids.push_back(r.last + 1);
    }
    std::size_t compared = 0;
    for (std::int64_t cid : cids) {
        EXPECT_DOUBLE_EQ(font.GetCIDWidth(static_cast<std::int32_t>(cid)), expected(cid)) << "CID " << cid;
        ++compared;
    }
    return compared;
}

// Follows the same path as the simple font test, but builds the font straight from the Type 0
// dictionary and compares by CID, not by character code.
TEST(CompositeFontWidthsCorpus, EveryWidthIsTheDescendantsOwn)
{
    std::size_t fonts = 0;
    std::size_t cids = 0;
    RoundTrip::ForEachOpenedWithRows(
        QuillonTest::FilesShowing("/Type0", 12, 1u << 21, FullWalk()), QpdfCompositeWidths,
        [&](const TCorpusFile&, RoundTrip::TOpened& opened, const std::vector<TShownCompositeWidths>& shownFonts) {
            Quillon::CPdfDocument& pdf = *Tsl::CheckedCast<Quillon::CPdfDocument>(opened.document.Get());
            Quillon::AutoTypified::CTypifiedObjectsFactory& factory = *pdf.GetTypifiedFactory();
            for (const TShownCompositeWidths& shown : shownFonts) {
                SCOPED_TRACE(shown.number);
                // Vertical fonts take /W2; fonts measured in their program have no /W.
                if (shown.mode != "H" || (shown.dw == "-1" && shown.ranges.empty()))
                    continue;
                Tsl::CPtr<Quillon::CPdfObject> object = pdf.GetObjectsManager().GetObject(shown.number, shown.generation);
                ASSERT_TRUE(object);
                try {
                    Tsl::CPtr<Quillon::AutoTypified::CType0FontDictImpl> dictionary =
                        factory.CreateTypifiedFromObject<Quillon::AutoTypified::CType0FontDictImpl>(object.Get());
                    ASSERT_TRUE(dictionary);
                    Tsl::CPtr<PdfFonts::CCompositeFont> font(new PdfFonts::CCompositeFont(dictionary.Get()));
                    font->Initialize();
                    cids += CompareCompositeWidths(*font, shown);
                } catch (Tsl::CException* e) {
                    Tsl::CExceptionHolder holder(e);
                    ADD_FAILURE() << "error while reading a font: " << e->GetDescription().ToUtf8();
                }
                // Fonts skipped by the mode and /DW test above never get here, so the check after
                // the walk wants at least one font that was really taken up.
                ++fonts;
            }
        });
    EXPECT_GT(fonts, 0u);
    std::printf("composite fonts compared with qpdf: %zu, CIDs: %zu\n", fonts, cids);
}

} // namespace
