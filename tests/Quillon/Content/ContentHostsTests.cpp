// quillon-content and quillon-fdf as a user runs them, on small files
// written here: a page's streams read as one content, the text a reader
// shows (optional content that is off and annotations flagged NoView left
// out), and form values imported into every field of a name and every widget
// of a button.
#include "FontTextSupport.h"
#include "PdfTextBuilder.h"
#include "ProcessTestSupport.h"
#include "RoundTripSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// Counts matches that do not overlap, since the search goes on after the end of each one: "aa" is
// found once in "aaa". The text searched for must not be empty, or the search would resume at the
// same place without end.
std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// A one-page file: the catalog (1) and page (3) with the entries given, and
// the objects given numbered from 4 on (a dictionary alone, or a stream's
// entries and data).
std::string OnePage(const std::string& catalogEntries, const std::string& pageEntries,
                    const std::vector<std::pair<std::string, std::string>>& objects)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + ">>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + pageEntries + ">>");
    // The place in the list decides the number: the first entry is object 4, the second 5. The
    // references in the callers' strings rely on this, so an entry put in the middle moves the
    // numbers of those after it.
    std::int32_t number = 4;
    for (const auto& [entries, data] : objects) {
        // rfind with position 0 looks only at the start of the text. An entry that opens with "<<"
        // and has no data is written as it stands; one such as {"", "Tj ET"} becomes a stream,
        // whose entries are therefore given without the brackets.
        if (data.empty() && entries.rfind("<<", 0) == 0)
            pdf.Object(number, entries);
        else
            pdf.Stream(number, entries, data);
        ++number;
    }
    // The loop leaves number one past the last object, which is what /Size holds: three objects
    // given are 4 to 6, and /Size is 7.
    pdf.Table("/Size " + std::to_string(number) + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// Helvetica is one of the standard fonts, so no font program or widths are embedded. The tests
// that draw text list it first, which makes it the object 4 that their /F1 refers to.
const char* const Font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// gtest builds a new fixture for each test, so tests do not share m_dir; within one test a name
// written again replaces the earlier file.
class ContentHosts : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (m_dir.Path() / name).string();
        // Binary mode keeps line ends from being translated, which would shift the offsets in the
        // cross-reference table. The stream is a temporary, closed at the end of this statement,
        // so the bytes are in the file before another program opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    ProcessTest::TRun Run(std::vector<std::string> arguments) { return ProcessTest::Run(arguments, 60.0); }

    RoundTrip::CTempDir m_dir{"content-hosts"};
};

// The break falls between an operand and its operator: (Hello) ends object 5 and its Tj begins
// object 6. Read one by one, the first stream would leave a string unused and the second a Tj
// without one.
TEST_F(ContentHosts, APagesStreamsAreReadAsOneContent)
{
    // A text object begun in the first stream ends in the second.
    const std::string file =
        Write("split.pdf", OnePage("", "/Resources << /Font << /F1 4 0 R >> >> /Contents [5 0 R 6 0 R] ",
                                   {{Font, ""}, {"", "BT /F1 12 Tf 10 10 Td (Hello)"}, {"", "Tj ET"}}));
    const ProcessTest::TRun listing = Run({QUILLON_CONTENT_PATH, file, "1"});
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    // The listing shows the single Tj as a TJ with an array of one string, so the search is for
    // that form and not for the operator in the file.
    EXPECT_NE(listing.out.find("  [(Hello)] TJ\n"), std::string::npos) << listing.out;
    EXPECT_EQ(Count(listing.out, "ET\n"), 1u) << listing.out;
    EXPECT_EQ(listing.out.find("no operator"), std::string::npos) << listing.out;
    const ProcessTest::TRun written = Run({QUILLON_CONTENT_PATH, file, "1", "--written"});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    // Exact counts also catch a text object that is closed at the end of the first stream and
    // opened again in the second, which would give two of BT and ET.
    EXPECT_EQ(Count(written.out, "ET"), 1u) << written.out;
    EXPECT_EQ(Count(written.out, "BT"), 1u) << written.out;
    EXPECT_EQ(Count(written.out, "(Hello)"), 1u) << written.out;
}

TEST_F(ContentHosts, TextIsWhatAReaderShows)
{
    // Group 7 is off by default; 8 is on. Shown: "Shown", the form under
    // group 8, the printed annotation. Hidden: the marked content under
    // group 7, the form whose membership needs group 7 on, the NoView
    // annotation and the one under group 7.
    const std::string page =
        "/Resources << /Font << /F1 4 0 R >> /Properties << /Off 7 0 R /On 8 0 R >> /XObject << /A 9 0 R /B 10 0 "
        "R >> >> /Contents 5 0 R /Annots [6 0 R 11 0 R 12 0 R] ";
    // /Off and /On are names in the page's /Properties, leading to groups 7 and 8. The baselines
    // lie 20 apart, from 180 here down to 100 in the forms, and the annotations sit below 90, so
    // no two words overlap.
    const std::string content = "BT /F1 12 Tf 10 180 Td (Shown) Tj ET\n"
                                "/OC /Off BDC BT /F1 12 Tf 10 160 Td (Layered) Tj ET EMC\n"
                                "/OC /On BDC BT /F1 12 Tf 10 140 Td (Visible) Tj ET EMC\n"
                                "/A Do /B Do\n";
    const std::string formEntries = "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /Font << /F1 4 0 "
                                    "R >> >> ";
    // The box of 100 by 20 has the size of each annotation's /Rect, so the appearance is placed
    // without scaling.
    const std::string annotationForm = "/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /F1 "
                                       "4 0 R >> >>";
    // The numbers come out as: 4 font, 5 content, 6 the annotation with flag 32 (NoView), 7 and 8
    // the groups, 9 and 10 the forms, 11 and 12 the annotations with flag 4 (Print), 13 to 15 the
    // appearances of 6, 11 and 12.
    const std::string file = Write(
        "layers.pdf",
        OnePage("/OCProperties << /OCGs [7 0 R 8 0 R] /D << /OFF [7 0 R] >> >> ", page,
                {{Font, ""},
                 {"", content},
                 {"<< /Type /Annot /Subtype /Square /Rect [10 10 110 30] /F 32 /AP << /N 13 0 R >> >>", ""},
                 {"<< /Type /OCG /Name (off) >>", ""},
                 {"<< /Type /OCG /Name (on) >>", ""},
                 {formEntries + "/OC 8 0 R", "BT /F1 12 Tf 10 120 Td (Form) Tj ET"},
                 {formEntries + "/OC << /Type /OCMD /OCGs [7 0 R] /P /AnyOn >>", "BT /F1 12 Tf 10 100 Td (Both) Tj ET"},
                 {"<< /Type /Annot /Subtype /Square /Rect [10 40 110 60] /F 4 /AP << /N 14 0 R >> >>", ""},
                 {"<< /Type /Annot /Subtype /Square /Rect [10 70 110 90] /F 4 /OC 7 0 R /AP << /N 15 0 R >> >>", ""},
                 {annotationForm, "BT /F1 12 Tf 2 5 Td (NoView) Tj ET"},
                 {annotationForm, "BT /F1 12 Tf 2 5 Td (Printed) Tj ET"},
                 {annotationForm, "BT /F1 12 Tf 2 5 Td (OffNote) Tj ET"}}));
    const ProcessTest::TRun run = Run({QUILLON_CONTENT_PATH, file, "1", "--text"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // No word of the two lists is part of another, so a plain search tells exactly which pieces
    // came through.
    for (const char* shown : {"Shown", "Visible", "Form", "Printed"})
        EXPECT_NE(run.out.find(shown), std::string::npos) << shown << " in\n" << run.out;
    for (const char* hidden : {"Layered", "Both", "NoView", "OffNote"})
        EXPECT_EQ(run.out.find(hidden), std::string::npos) << hidden << " in\n" << run.out;
    // MuPDF shows the same words.
    const RoundTrip::TToolRun mutool =
        RoundTrip::RunTool({RoundTrip::RequiredProgram(RoundTrip::FindProgram("mutool"), "mutool"), "draw", "-q", "-F",
                            "txt", "-o", "-", file, "1"},
                           60.0);
    ASSERT_EQ(mutool.exitCode, 0) << mutool.err;
    for (const char* shown : {"Shown", "Visible", "Form", "Printed"})
        EXPECT_NE(mutool.out.find(shown), std::string::npos) << shown << " (mutool) in\n" << mutool.out;
    for (const char* hidden : {"Layered", "Both", "NoView", "OffNote"})
        EXPECT_EQ(mutool.out.find(hidden), std::string::npos) << hidden << " (mutool) in\n" << mutool.out;
}

using FontTextTest::Squeezed;

TEST_F(ContentHosts, TextJoinsASpacingAccentAndTheLetterItIsDrawnOver)
{
    // Helvetica in WinAnsiEncoding: 0x88 circumflex, 0x98 tilde, 0xA8
    // dieresis, 0xB4 acute (each 333 wide), P 667, a and u 556 wide.
    struct TCase {
        const char* what;
        // The doubled backslash leaves an octal escape for the PDF reader to decode: \210 is 0x88,
        // \230 is 0x98, \250 is 0xA8 and \264 is 0xB4.
        const char* content;
        // UTF-8. A joined accent follows its letter as a combining mark (CC 82, CC 88, CC 83); one
        // that stays alone keeps its spacing character (CB 86, C2 B4).
        const char* text; // without white space
    };
    // At size 20 an accent is 6.66 wide. In the TJ case it covers 20 to 26.66; the adjustment
    // moves back 400 / 1000 * 20 = 8, so P covers 18.66 to 32 and the accent lies over it. In the
    // case beside the letter, P ends at 33.34 where the acute begins, so nothing is joined.
    const TCase cases[] = {
        {"drawn before its letter, the letter moved back under it",
         "BT /F1 20 Tf 20 100 Td (\\210) Tj -1 0 Td (P) Tj ET", "P\xCC\x82"},
        {"raised, then the letter on the baseline below", "BT /F1 20 Tf 20 105 Td (\\250) Tj -0.5 -5 Td (u) Tj ET",
         "u\xCC\x88"},
        {"in one TJ with the letter, moved back by the adjustment", "BT /F1 20 Tf 20 100 Td [(\\210) 400 (P)] TJ ET",
         "P\xCC\x82"},
        {"drawn after its letter, over it", "BT /F1 20 Tf 20 100 Td (a) Tj 2.2 0 Td (\\230) Tj ET", "a\xCC\x83"},
        {"standing alone between spaces", "BT /F1 20 Tf 20 100 Td (a \\210 b) Tj ET",
         "a\xCB\x86"
         "b"},
        {"right after a letter, beside it", "BT /F1 20 Tf 20 100 Td (P\\264) Tj ET", "P\xC2\xB4"},
        {"over the place of a letter two lines below", "BT /F1 20 Tf 20 150 Td (\\210) Tj 0 -40 Td (P) Tj ET",
         "\xCB\x86P"},
    };
    const std::string pdftotext = RoundTrip::RequiredProgram(RoundTrip::FindProgram("pdftotext"), "pdftotext");
    for (const TCase& c : cases) {
        const std::string file =
            Write("accent.pdf", OnePage("", "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R ",
                                        {{Font, ""}, {"", c.content}}));
        const ProcessTest::TRun run = Run({QUILLON_CONTENT_PATH, file, "1", "--text"});
        // A run that fails ends the whole test, while a wrong text is only recorded and the next
        // case still runs.
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
        EXPECT_EQ(Squeezed(run.out), c.text) << c.what << ": " << run.out;
        // poppler reads the same.
        const RoundTrip::TToolRun theirs = RoundTrip::RunTool({pdftotext, "-raw", "-enc", "UTF-8", file, "-"}, 60.0);
        ASSERT_EQ(theirs.exitCode, 0) << c.what << ": " << theirs.err;
        EXPECT_EQ(Squeezed(theirs.out), c.text) << c.what << " (pdftotext): " << theirs.out;
    }
}

TEST_F(ContentHosts, FdfImportFillsEveryFieldOfANameAndEveryWidgetOfAButton)
{
    // Two text fields named "name"; a check box whose widget is a grandchild
    // under a kid without a name.
    const std::string form = "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R] /NeedAppearances true >> ";
    // Object 4 is a field with a separate widget, 9; object 5 is field and widget in one; 6 is the
    // check box, reached from its widget 8 only through 7, which has no /T. Both states of the box
    // draw object 10.
    const std::string pdf = Write(
        "form.pdf",
        OnePage(form, "/Annots [5 0 R 8 0 R 9 0 R] ",
                {{"<< /FT /Tx /T (name) /V (old) /Kids [9 0 R] >>", ""},
                 {"<< /FT /Tx /T (name) /V (old) /Type /Annot /Subtype /Widget /Rect [0 0 50 20] /P 3 0 R >>", ""},
                 {"<< /FT /Btn /T (cb) /V /Off /Kids [7 0 R] >>", ""},
                 {"<< /Parent 6 0 R /Kids [8 0 R] >>", ""},
                 {"<< /Parent 7 0 R /Type /Annot /Subtype /Widget /Rect [60 0 80 20] /P 3 0 R /AS /Off /AP << /N << "
                  "/Yes 10 0 R /Off 10 0 R >> >> >>",
                  ""},
                 {"<< /Parent 4 0 R /Type /Annot /Subtype /Widget /Rect [0 30 50 50] /P 3 0 R >>", ""},
                 {"/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 20 20 re f"}}));
    // The name is given once, so this one entry has to reach both fields 4 and 5.
    const std::string fdf =
        Write("values.fdf", "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [<< /T (name) /V (new) >> << "
                            "/T (cb) /V /Yes >>] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n");
    const std::string out = (m_dir.Path() / "filled.pdf").string();
    const ProcessTest::TRun run = Run({QUILLON_FDF_PATH, "import", pdf, fdf, out});
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(out, "");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    // The QDF form without object streams leaves the dictionaries as plain text with even spacing,
    // which the searches below need.
    const RoundTrip::TToolRun objects =
        RoundTrip::RunTool({RoundTrip::Qpdf(), "--qdf", "--object-streams=disable", out, "-"}, 60.0);
    ASSERT_EQ(objects.exitCode, 0) << objects.err;
    // One for each field: widget 9 has no /V of its own and takes the value from its parent 4.
    EXPECT_EQ(Count(objects.out, "/V (new)"), 2u) << objects.out;
    EXPECT_EQ(Count(objects.out, "/V (old)"), 0u) << objects.out;
    // The state sits on widget 8, two levels below the field that is named. It is the only /AS in
    // the input, so no /Off may be left there.
    EXPECT_NE(objects.out.find("/AS /Yes"), std::string::npos) << objects.out;
    EXPECT_EQ(objects.out.find("/AS /Off"), std::string::npos) << objects.out;
}

} // namespace
