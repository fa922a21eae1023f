// Annotations of the corpus read through the typed annotation class against
// what qpdf's JSON shows of the same objects (Subtype, Rect, F, AS and
// Contents; of markup annotations T, and QuadPoints or InkList), and a
// link and a widget made through the typed classes, saved, checked by qpdf
// and drawn by pdftoppm; a highlight, an ink, a free text and a square made
// the same way, listed by qpdf and drawn by mutool. A sample of the corpus by default;
// QUILLON_ANNOTATIONS_FULL_CORPUS=1 asks of every file.
#include "CorpusManifest.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Typified.ActionsDict.h"
#include "Typified.AnnotationDictImpl.h"
#include "Typified.AppearanceStreamDict.h"
#include "Typified.AcroFormDict.h"
#include "Typified.CatalogDict.h"
#include "Typified.EnumerationConversions.h"
#include "Typified.FieldDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.LinkAnnotationDict.h"
#include "Typified.MarkupAnnotationDict.h"
#include "Typified.RedactionAnnotationDict.h"
#include "Typified.PageObject.h"
#include "Typified.Type1FormDict.h"
#include "Typified.WidgetAnnotationDict.h"
#include "Typified.FreeTextAnnotationDict.h"
#include "Typified.InkAnnotationDict.h"
#include "Typified.SquareOrCircleAnnotationDict.h"
#include "Typified.TextMarkupAnnotationDict.h"
#include "Typified.URIActionDict.h"
#include "Typified.UnorderedDoubleArray.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
using namespace Quillon::AutoTypified;
using QuillonTest::TCorpusFile;

bool FullWalk()
{
    return QuillonTest::EnvIsOne("QUILLON_ANNOTATIONS_FULL_CORPUS");
}

// The sample: the first files whose bytes show an annotation list where it
// stands (not within a compressed object stream).
std::vector<TCorpusFile> Candidates()
{
    // The limit counts files taken, not files looked at, so the twelve are the earliest in corpus
    // order whose bytes pass the test below.
    constexpr std::size_t SampleSize = 12;
    std::vector<TCorpusFile> chosen;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        // These entries are left out of the full walk as well as the sample.
        if (file.password == "?")
            continue;
        // The order of the tests saves reading: in a full walk no file is read here, and once
        // twelve are chosen the size test answers before ReadWholeFile is reached. The full walk
        // therefore also takes files whose annotation lists stand in compressed object streams,
        // which this plain byte search can't see.
        if (!FullWalk() && (chosen.size() >= SampleSize ||
                            QuillonTest::ReadWholeFile(file.path).find("/Annots") == std::string::npos))
            continue;
        chosen.push_back(file);
    }
    return chosen;
}

// One row of the script's output, kept mostly as text because the columns carry marks as well as
// values: "-" where the key is absent, and "?" in the contents, title, quads and ink columns where
// no comparison is to be made. The numbers are parsed only when they are compared.
struct TShown {
    std::int32_t number = 0;
    std::int32_t generation = 0;
    std::string subtype, left, bottom, right, top, flags, state, contents, title, quads, ink;
};

// The annotations the script lists of a file (annotations.py says how).
std::vector<TShown> ListedAnnotations(const fs::path& path, const std::string& password)
{
    const std::string out = RoundTrip::QpdfScriptOutput("Quillon/Typified/annotations.py", path, password);
    std::vector<TShown> shown;
    std::istringstream lines(out);
    TShown one;
    // Extraction splits at whitespace, line ends included, so every row needs all thirteen
    // columns, none empty and none with a blank inside. A row one column short would take the next
    // row's number as its last column and shift everything after it. This is why absent values
    // have a mark and text comes as hexadecimal digits.
    while (lines >> one.number >> one.generation >> one.subtype >> one.left >> one.bottom >> one.right >> one.top >>
           one.flags >> one.state >> one.contents >> one.title >> one.quads >> one.ink)
        shown.push_back(one);
    return shown;
}

// Gives the listing the shape ForEachOpenedWithRows calls, a function of the corpus file alone.
// The test of made markup annotations calls ListedAnnotations itself, with a saved file and an
// empty password.
std::vector<TShown> QpdfAnnotations(const TCorpusFile& file)
{
    return ListedAnnotations(file.path, file.GivenPassword());
}

// Text as the script gives it: "h" and the hexadecimal digits of its UTF-8.
std::string Hex(const Tsl::CUnicodeString& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "h";
    // The bytes are taken as unsigned because a signed char above 127 would shift to a negative
    // index into the digits. The letter U+00E9 is the bytes C3 A9 in UTF-8 and gives "hc3a9";
    // empty text gives "h" alone, which is still a column that can be read.
    for (unsigned char c : text.ToUtf8()) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The numbers of one comma-joined list of the script ("[]" for none).
std::vector<double> Numbers(const std::string& list)
{
    std::vector<double> out;
    // Without this case the brackets would pass through the loop as one item, which strtod turns
    // into 0, and an empty array would look like an array of one number.
    if (list == "[]")
        return out;
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ','))
        out.push_back(std::strtod(item.c_str(), nullptr));
    return out;
}

// A quadrilateral's numbers in the order the array holds them: the typed
// quadrilateral names its last two points the other way round.
std::vector<double> InArrayOrder(const CPdfQuadrilateral& quad)
{
    // For the highlight made further down, P3 is (10, 10) and P4 is (90, 10), and the result is 10
    // 30 90 30 90 10 10 10: the fourth point is given before the third.
    return {quad.P1.X, quad.P1.Y, quad.P2.X, quad.P2.Y, quad.P4.X, quad.P4.Y, quad.P3.X, quad.P3.Y};
}

// What the markup keys read against the script's columns; counts what was compared.
struct TMarkupCounts {
    // One instance is handed by reference through the whole corpus walk, so the figures are totals
    // over all files. They are only printed, and skipped counts arrays marked "?", not
    // annotations.
    std::size_t texts = 0, titles = 0, quads = 0, strokes = 0, skipped = 0;
};

// A template because text markup and redaction annotations are reached through separate interfaces
// that offer the same two quadrilateral getters. A failed ASSERT leaves this helper only; the
// caller goes on with the next annotation.
template <class I> void ExpectQuadPoints(I& annotation, const TShown& expected, TMarkupCounts& counts)
{
    if (expected.quads == "?") {
        ++counts.skipped;
        return;
    }
    const std::vector<double> shown = expected.quads == "-" ? std::vector<double>() : Numbers(expected.quads);
    // Eight numbers make a quadrilateral and the division drops a remainder, so a list of 19
    // numbers is expected to read as two quadrilaterals, with the last three left uncompared. An
    // absent key is expected to count zero.
    ASSERT_EQ(annotation.GetQuadPointsCount(), static_cast<std::int32_t>(shown.size() / 8));
    for (std::int32_t index = 0; index < annotation.GetQuadPointsCount(); ++index) {
        CPdfQuadrilateral quad;
        ASSERT_TRUE(annotation.GetQuadPointsAt(index, quad));
        // Quadrilateral number index starts at place 8 * index of the flat list, so point values
        // of the second one are compared with places 8 to 15.
        const std::vector<double> read = InArrayOrder(quad);
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_DOUBLE_EQ(read[i], shown[8 * index + i]);
        ++counts.quads;
    }
}

void ExpectInkList(IInkAnnotationDict& ink, const TShown& expected, TMarkupCounts& counts)
{
    if (expected.ink == "?") {
        ++counts.skipped;
        return;
    }
    std::vector<std::vector<double>> strokes;
    // An absent list and an empty one both have to read as no strokes. Otherwise strokes are
    // parted by semicolons and their numbers by commas, so "1,2;3,4,5,6" is two strokes of two and
    // four numbers; a stroke shown as "[]" stays in the list as an empty one.
    if (expected.ink != "-" && expected.ink != "[]") {
        std::istringstream items(expected.ink);
        std::string stroke;
        while (std::getline(items, stroke, ';'))
            strokes.push_back(Numbers(stroke));
    }
    ASSERT_EQ(ink.GetInkListCount(), static_cast<std::int32_t>(strokes.size()));
    for (std::size_t s = 0; s < strokes.size(); ++s) {
        Tsl::CPtr<IUnorderedDoubleArray> stroke = ink.GetInkListAt(static_cast<std::int32_t>(s));
        // The stroke is dereferenced next, so a null one has to end the comparison here.
        ASSERT_TRUE(stroke);
        ASSERT_EQ(stroke->GetCount(), static_cast<std::int32_t>(strokes[s].size()));
        for (std::size_t i = 0; i < strokes[s].size(); ++i)
            EXPECT_DOUBLE_EQ(stroke->GetDoubleAt(static_cast<std::int32_t>(i)), strokes[s][i]);
        ++counts.strokes;
    }
}

void ExpectMarkupKeys(IAnnotationDict& annotation, const TShown& expected, TMarkupCounts& counts)
{
    // Contents is compared before the markup cast because annotations that are not markup, such as
    // links, can carry it too. An absent key is expected to read as empty text, which Hex turns
    // into "h", so absent and empty are not told apart here.
    if (expected.contents != "?") {
        EXPECT_EQ(Hex(annotation.GetContents()), expected.contents == "-" ? "h" : expected.contents);
        ++counts.texts;
    }
    // A null view means the annotation is of no markup kind, and it has no title, quadrilaterals
    // or strokes to compare.
    Tsl::CPtr<IMarkupAnnotationDict> markup = annotation.AsMarkupAnnotationDict();
    if (!markup)
        return;
    if (expected.title != "?") {
        EXPECT_EQ(Hex(markup->GetT()), expected.title == "-" ? "h" : expected.title);
        ++counts.titles;
    }
    // Only the kind's own view is asked for: another kind's is an internal error.
    switch (annotation.GetSubtype()) {
    // Four subtypes share one typed view, so the class alone does not tell them apart; the subtype
    // itself is compared by the caller before this point.
    case AnnotationDictSubtype_Highlight:
    case AnnotationDictSubtype_Underline:
    case AnnotationDictSubtype_Squiggly:
    case AnnotationDictSubtype_StrikeOut:
        ExpectQuadPoints(*annotation.AsTextMarkupAnnotationDict(), expected, counts);
        break;
    case AnnotationDictSubtype_Redact:
        ExpectQuadPoints(*annotation.AsRedactionAnnotationDict(), expected, counts);
        break;
    case AnnotationDictSubtype_Ink:
        ExpectInkList(*annotation.AsInkAnnotationDict(), expected, counts);
        break;
    default:
        break;
    }
}

double Number(const std::string& text)
{
    // An absent Rect is expected to read as four zeros, so the mark has to become 0 before the
    // comparison.
    return text == "-" ? 0.0 : std::strtod(text.c_str(), nullptr);
}

TEST(TypifiedAnnotationsCorpus, EveryAnnotationReadsAsQpdfShowsIt)
{
    std::size_t checked = 0;
    TMarkupCounts counts;
    RoundTrip::ForEachOpenedWithRows(
        Candidates(), QpdfAnnotations, [&](const TCorpusFile&, RoundTrip::TOpened& opened,
                                     const std::vector<TShown>& shown) {
        CTypifiedObjectsFactory* factory = opened.Document().GetTypifiedFactory();
        for (const TShown& expected : shown) {
            SCOPED_TRACE(expected.number);
            Tsl::CPtr<CPdfObjRef> reference;
            // The annotation is reached by its object number and generation, not through a page's
            // annotation list, so the reading of that list plays no part in this comparison.
            CPdfObjRef::CreateForNumber(reference, expected.number, expected.generation, factory->GetDocument());
            Tsl::CPtr<CPdfObject> object;
            reference->GetObject(object, factory->GetDocument());
            // The ASSERT returns from the lambda, so the remaining rows of this file go uncompared
            // when one object can't be fetched.
            ASSERT_TRUE(object);
            // The wrapper is of the general annotation class since the kind is not settled yet;
            // the kind's own view is asked for only in ExpectMarkupKeys, once the subtype is
            // known.
            Tsl::CPtr<CAnnotationDictImpl> annotation = factory->CreateTypifiedFromObject<CAnnotationDictImpl>(object.Get());
            // A missing Subtype has to read as -1. A present name is looked up in
            // AnnotationDictSubtypeTable, so what is checked is which entry the getter finds, not
            // whether the table's entries are right.
            const std::int32_t subtype =
                expected.subtype == "-" ? -1
                                        : EnumFromName<TAnnotationDictSubtype>(AnnotationDictSubtypeTable,
                                                                              Tsl::CString(expected.subtype));
            EXPECT_EQ(annotation->GetSubtype(), subtype);
            // The rectangle's members are compared by name because the orders differ: the script
            // lists left, bottom, right, top, while CPdfRect is filled as left, top, right,
            // bottom.
            const CPdfRect rect = annotation->GetRect();
            EXPECT_DOUBLE_EQ(rect.Left, Number(expected.left));
            EXPECT_DOUBLE_EQ(rect.Bottom, Number(expected.bottom));
            EXPECT_DOUBLE_EQ(rect.Right, Number(expected.right));
            EXPECT_DOUBLE_EQ(rect.Top, Number(expected.top));
            // Absent flags count as 0. The conversion throws on a column that does not begin with
            // a number, which fails the test instead of comparing a made-up value.
            EXPECT_EQ(annotation->GetF(), expected.flags == "-" ? 0 : std::stoll(expected.flags));
            EXPECT_EQ(annotation->GetASName().Std(), expected.state == "-" ? std::string() : expected.state);
            ExpectMarkupKeys(*annotation, expected, counts);
            ++checked;
        }
    });
    // Without this the test would pass when no candidate was found or the script listed nothing,
    // since every other check stands inside the loop.
    EXPECT_GT(checked, 0u);
    std::printf("annotations checked: %zu; Contents %zu, T %zu, quadrilaterals %zu, ink strokes %zu; "
                "arrays that are not all numbers %zu\n",
                checked, counts.texts, counts.titles, counts.quads, counts.strokes, counts.skipped);
}

using PixelTest::PdfToPpm;

// Makes a new item by its class name and asks it for the interface. The cast gives null when there
// is no item or it does not offer I, so the name and the template argument must agree; the tests
// assert the result before using it.
template <class I> Tsl::CPtr<I> New(CTypifiedObjectsFactory& factory, const char16_t* name)
{
    Tsl::CPtr<ITypifiedItem> item;
    factory.CreateTypifiedNew(item, Tsl::CUnicodeString(name));
    return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
}

TEST(TypifiedAnnotationsMade, ALinkAndAWidgetPassQpdfAndTheWidgetIsDrawn)
{
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    // The factory and the save helper are reached through the concrete document, so the interface
    // pointer is narrowed once and document keeps the object alive.
    CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(document.Get());
    IPageObject* first = document->CreatePage();
    IPageObject* second = document->CreatePage();
    ASSERT_TRUE(first && second);
    first->SetMediaBox(CPdfRect{0, 200, 200, 0});
    second->SetMediaBox(CPdfRect{0, 200, 200, 0});
    CTypifiedObjectsFactory& factory = *pdf.GetTypifiedFactory();

    // A link to the second page, fitted in the window.
    Tsl::CPtr<ILinkAnnotationDict> link = New<ILinkAnnotationDict>(factory, u"Typified.LinkAnnotationDict");
    ASSERT_TRUE(link);
    link->SetRect(CPdfRect{10, 40, 60, 10});
    Tsl::CPtr<ITypifiedDestination> destination = link->GetOrCreateDest();
    ASSERT_TRUE(destination);
    destination->SetPage(second);
    CDestinationView fit;
    fit.Type = 1;
    fit.IsUnspecified = false;
    destination->SetView(fit);
    // The three entries of a Border array are the two corner radii and the line width. A link
    // without the key has a border of width 1, so the zeros keep a frame from being drawn.
    link->AppendBorder(0);
    link->AppendBorder(0);
    link->AppendBorder(0);
    first->AppendAnnots(link.Get());

    // A widget whose normal appearance fills its rectangle with red.
    Tsl::CPtr<IWidgetAnnotationDict> widget = New<IWidgetAnnotationDict>(factory, u"Typified.WidgetAnnotationDict");
    ASSERT_TRUE(widget);
    widget->SetRect(CPdfRect{100, 150, 150, 100});
    widget->SetF(4);
    Tsl::CPtr<IType1FormDict> normal = widget->GetOrCreateAP(false)->CreateNAsType1FormDict(false);
    ASSERT_TRUE(normal);
    // The box has its own origin but the same 50 by 50 size as the annotation's rectangle, so the
    // appearance is moved into place without being scaled.
    normal->SetBBox(CPdfRect{0, 50, 50, 0});
    // The operators set the fill colour to pure red and fill the whole box. The coordinates are
    // those of the form, not of the page, hence 0 0 and not 100 100.
    const std::string drawing = "1 0 0 rg 0 0 50 50 re f";
    normal->GetStream()->Write(drawing.data(), static_cast<std::int32_t>(drawing.size()));
    // A state whose name the host gives as text: the file writes it escaped.
    const Tsl::CString state("Down State#1/x");
    Tsl::CPtr<IType1FormDict> down = widget->GetAP()->CreateDType1FormDictForState(state);
    ASSERT_TRUE(down);
    down->SetBBox(CPdfRect{0, 50, 50, 0});
    // AS picks among appearances held by state name. The normal appearance here is a single
    // stream, so it is drawn whatever the state is called, and the red square can be checked
    // below.
    widget->SetASName(state);
    first->AppendAnnots(widget.Get());
    EXPECT_EQ(first->GetAnnotsCount(), 2);
    EXPECT_TRUE(first->GetAnnotsAt(1)->AsWidgetAnnotationDict());

    const std::string bytes = SaveTest::Save(&pdf, SaveTest::ReadableParams(false, false).Get());
    SaveTest::ExpectQpdfClean(bytes);
    // In a name the blank is written #20, the number sign #23 and the slash #2F. A bare number
    // sign would start an escape and a bare slash would start another name. Hexadecimal digits may
    // be of either case, so both spellings pass. The search is over the file's bytes and needs the
    // dictionary to be written uncompressed.
    EXPECT_TRUE(bytes.find("/Down#20State#231#2Fx") != std::string::npos ||
                bytes.find("/Down#20State#231#2fx") != std::string::npos);

    // Read back: the link leads to the second page, the state keeps its name.
    SaveTest::TReadBack back = SaveTest::ReadBack(bytes);
    ASSERT_TRUE(back.document);
    Tsl::CPtr<IAnnotationDict> readLink = back.document->GetPage(0)->GetAnnotsAt(0);
    ASSERT_TRUE(readLink);
    EXPECT_EQ(readLink->GetSubtype(), AnnotationDictSubtype_Link);
    Tsl::CPtr<ITypifiedDestination> readDestination = readLink->AsLinkAnnotationDict()->GetDest();
    ASSERT_TRUE(readDestination);
    EXPECT_EQ(readDestination->GetKind(), DestinationKindPageReference);
    // Both identifiers are taken from the reopened document, so the link is checked against that
    // document's second page and not against an object of the one that was saved.
    EXPECT_EQ(readDestination->GetPage()->GetUniqueId(), back.document->GetPage(1)->GetUniqueId());
    Tsl::CPtr<IWidgetAnnotationDict> readWidget = back.document->GetPage(0)->GetAnnotsAt(1)->AsWidgetAnnotationDict();
    ASSERT_TRUE(readWidget);
    EXPECT_EQ(readWidget->GetASName(), state);
    // The state's name has to come back unescaped as the key of the down appearances too, not only
    // as the value of AS, or the two would no longer match.
    EXPECT_EQ(readWidget->GetAP()->GetDType1FormDictStateName(0), state);
    EXPECT_TRUE(readWidget->GetAP()->GetNAsType1FormDict());

    const SaveTest::CTempPdf saved(bytes);
    // The process number keeps test processes running side by side from writing over one another's
    // picture.
    const fs::path stem = fs::temp_directory_path() / ("quillon-widget-" + std::to_string(::getpid()));
    // At 72 dots per inch one unit of user space is one pixel, so the page gives a picture of 200
    // by 200. With -singlefile pdftoppm adds no page number to the stem, and the picture's name is
    // just the stem and ".ppm".
    const RoundTrip::TToolRun run =
        RoundTrip::RunTool({PdfToPpm(), "-q", "-r", "72", "-f", "1", "-l", "1", "-singlefile", saved.Path().string(),
                            stem.string()},
                           60.0);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string pixels = QuillonTest::ReadWholeFile(stem.string() + ".ppm");
    std::error_code ignored;
    // The picture is in memory by now, so it is removed before the pixel checks. With the error
    // code passed in, a failed removal does not throw.
    fs::remove(stem.string() + ".ppm", ignored);
    // The widget's middle is (125, 125) in user space; rows are counted from the top, so it lies
    // in row 200 - 125 = 75. The limits leave room for small differences in colour.
    const PixelTest::TPixel inside = PixelTest::PixelAt(pixels, 125, 75);
    EXPECT_GT(inside.r, 200);
    EXPECT_LT(inside.g, 60);
    EXPECT_LT(inside.b, 60);
    // This pixel is (170, 180) in user space, outside both annotations. Green tells the blank page
    // from the fill, because white has it in full and pure red has none.
    const PixelTest::TPixel outside = PixelTest::PixelAt(pixels, 170, 20);
    EXPECT_GT(outside.g, 200);
}

const std::string& Mutool()
{
    // The search for the program is made once in a process, at the first call; RequiredProgram is
    // asked at every call.
    static const std::string path = RoundTrip::FindProgram("mutool");
    return RoundTrip::RequiredProgram(path, "mutool");
}

// A normal appearance over the annotation's rectangle that fills it so.
void Appearance(IAnnotationDict& annotation, const CPdfRect& rect, const std::string& drawing)
{
    Tsl::CPtr<IType1FormDict> normal = annotation.GetOrCreateAP(false)->CreateNAsType1FormDict(false);
    // A failure here leaves only this helper, and the calling test goes on without the appearance.
    ASSERT_TRUE(normal);
    // The box is the rectangle moved to the origin: left 110, top 90, right 190, bottom 10 become
    // 0, 80, 80, 0. The drawing must therefore be written in coordinates that start at 0.
    normal->SetBBox(CPdfRect{0, rect.Top - rect.Bottom, rect.Right - rect.Left, 0});
    normal->GetStream()->Write(drawing.data(), static_cast<std::int32_t>(drawing.size()));
}

TEST(TypifiedAnnotationsMade, MarkupAnnotationsPassQpdfAreListedAndDrawn)
{
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(document.Get());
    IPageObject* page = document->CreatePage();
    ASSERT_TRUE(page);
    page->SetMediaBox(CPdfRect{0, 200, 200, 0});
    CTypifiedObjectsFactory& factory = *pdf.GetTypifiedFactory();

    Tsl::CPtr<ITextMarkupAnnotationDict> highlight =
        New<ITextMarkupAnnotationDict>(factory, u"Typified.TextMarkupAnnotationDict");
    ASSERT_TRUE(highlight);
    // The class serves four kinds of text markup, so its name does not settle the Subtype and it
    // has to be set. The ink and the free text below set none, yet the listing expects theirs.
    highlight->SetSubtype(AnnotationDictSubtype_Highlight);
    highlight->SetRect(CPdfRect{10, 30, 90, 10});
    CPdfQuadrilateral quad;
    quad.P1 = {10, 30};
    quad.P2 = {90, 30};
    // The third point is the lower left corner and the fourth the lower right, but the file holds
    // the fourth first: the listing below expects 90 10 before 10 10.
    quad.P3 = {10, 10};
    quad.P4 = {90, 10};
    highlight->AppendQuadPoints(quad);
    highlight->SetContents(Tsl::CUnicodeString(u"marked"));
    page->AppendAnnots(highlight.Get());

    Tsl::CPtr<IInkAnnotationDict> ink = New<IInkAnnotationDict>(factory, u"Typified.InkAnnotationDict");
    ASSERT_TRUE(ink);
    ink->SetRect(CPdfRect{10, 190, 90, 110});
    // The stroke handed out already belongs to the ink list, so numbers added to it afterwards
    // land in the annotation and no further append is needed.
    Tsl::CPtr<IUnorderedDoubleArray> stroke = ink->AppendNewInkList();
    ASSERT_TRUE(stroke);
    // The numbers are pairs of x and y, so the stroke runs from (20, 120) to (80, 180), within the
    // annotation's rectangle.
    for (double v : {20.0, 120.0, 80.0, 180.0})
        stroke->AddDouble(v);
    page->AppendAnnots(ink.Get());

    Tsl::CPtr<IFreeTextAnnotationDict> text = New<IFreeTextAnnotationDict>(factory, u"Typified.FreeTextAnnotationDict");
    ASSERT_TRUE(text);
    text->SetRect(CPdfRect{110, 190, 190, 160});
    // This class takes the default appearance as raw bytes, so the string is copied over one byte
    // at a time; the widget, field and form classes take it as Unicode text in a later test.
    const std::string da = "/Helv 10 Tf 0 g";
    Tsl::CArray<unsigned char> daBytes;
    for (char c : da)
        daBytes.Add(static_cast<unsigned char>(c));
    text->SetDA(daBytes);
    text->SetContents(Tsl::CUnicodeString(u"note"));
    page->AppendAnnots(text.Get());

    // The square fills its rectangle with blue through its appearance.
    Tsl::CPtr<ISquareOrCircleAnnotationDict> square =
        New<ISquareOrCircleAnnotationDict>(factory, u"Typified.SquareOrCircleAnnotationDict");
    ASSERT_TRUE(square);
    // Squares and circles share one class, so the kind has to be named here as well.
    square->SetSubtype(AnnotationDictSubtype_Square);
    // One rectangle feeds both SetRect and Appearance; if the two differed in size, the drawing
    // would be scaled to fit.
    const CPdfRect squareRect{110, 90, 190, 10};
    square->SetRect(squareRect);
    square->SetF(4);
    // The number of entries in IC settles its colour space: three mean red, green and blue, so 0 0
    // 1 is blue.
    square->AppendIC(0);
    square->AppendIC(0);
    square->AppendIC(1);
    Appearance(*square, squareRect, "0 0 1 rg 0 0 80 80 re f");
    page->AppendAnnots(square.Get());

    const std::string bytes = SaveTest::Save(&pdf, SaveTest::ReadableParams(false, false).Get());
    SaveTest::ExpectQpdfClean(bytes);
    const SaveTest::CTempPdf saved(bytes);
    std::string listed;
    for (const TShown& one : ListedAnnotations(saved.Path(), ""))
        listed += one.subtype + " " + one.left + " " + one.bottom + " " + one.right + " " + one.top + " " +
                  one.contents + " " + one.quads + " " + one.ink + "\n";
    // The rows stand in the order the annotations were appended. Each shows left, bottom, right,
    // top, so the highlight set as 10, 30, 90, 10 is listed as 10 10 90 30. The hexadecimal digits
    // spell "marked" and "note", and "-" stands for keys that were not set.
    EXPECT_EQ(listed, "Highlight 10.0 10.0 90.0 30.0 h6d61726b6564 10.0,30.0,90.0,30.0,90.0,10.0,10.0,10.0 -\n"
                      "Ink 10.0 110.0 90.0 190.0 - - 20.0,120.0,80.0,180.0\n"
                      "FreeText 110.0 160.0 190.0 190.0 h6e6f7465 - -\n"
                      "Square 110.0 10.0 190.0 90.0 - - -\n");

    const fs::path picture = fs::temp_directory_path() / ("quillon-markup-" + std::to_string(::getpid()) + ".ppm");
    // The output's extension makes mutool write a PPM, and 72 dots per inch again gives one pixel
    // for each unit of user space.
    const RoundTrip::TToolRun run =
        RoundTrip::RunTool({Mutool(), "draw", "-q", "-r", "72", "-o", picture.string(), saved.Path().string(), "1"}, 60.0);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string pixels = QuillonTest::ReadWholeFile(picture.string());
    std::error_code ignored;
    fs::remove(picture, ignored);
    // The square's middle (150, 50 in user space) is blue; y counts from the top.
    const PixelTest::TPixel inside = PixelTest::PixelAt(pixels, 150, 150);
    EXPECT_LT(inside.r, 60);
    EXPECT_LT(inside.g, 60);
    EXPECT_GT(inside.b, 200);
    // Column 195 lies to the right of every annotation, whose right edges reach 190 at most, so
    // the page has to be blank there.
    const PixelTest::TPixel outside = PixelTest::PixelAt(pixels, 195, 100);
    EXPECT_GT(outside.g, 200);
}

// The links MuPDF finds on the first page of a saved file (links.js).
std::string MupdfLinks(const std::string& bytes)
{
    // The temporary file has to outlive the run of mutool, so it is held in a local variable until
    // the function returns.
    const SaveTest::CTempPdf saved(bytes);
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {Mutool(), "run", std::string(QUILLON_TESTS_DIR) + "/Quillon/Typified/links.js", saved.Path().string()}, 60.0);
    // An ASSERT can't stand in a function that returns a value, so a failed run is recorded and
    // whatever was printed is still returned for the caller to compare.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

// A typed item of a registered class bound to an object, as a host binds one.
template <class I> Tsl::CPtr<I> Bound(CTypifiedObjectsFactory& factory, const char16_t* name, IPdfObject* object)
{
    // Unlike New, this makes no dictionary of its own: the item is laid over the object passed in,
    // so what is set through it is seen by other wrappers of the same object. The result is null
    // when the class does not offer I.
    Tsl::CPtr<ITypifiedItem> item;
    factory.CreateTypified(item, Tsl::CUnicodeString(name), object);
    return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
}

TEST(TypifiedAnnotationsMade, ALinkAndItsActionMadeAndBoundByTheirClassNamesAreALinkToMupdf)
{
    // A made annotation and a made action, each taken on as its subtype by
    // its class's registered name or by a down-cast of the wrapper in hand:
    // either way the subtype's names are written.
    for (const bool byName : {true, false}) {
        SCOPED_TRACE(byName ? "bound by the registered names" : "cast down");
        Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
        CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(document.Get());
        CTypifiedObjectsFactory& factory = *pdf.GetTypifiedFactory();
        IPageObject* page = document->CreatePage();
        ASSERT_TRUE(page);
        page->SetMediaBox(CPdfRect{0, 200, 200, 0});
        // The new annotation is already in the page's list and has no kind yet. Nothing is
        // appended later, so everything below has to reach this same object.
        Tsl::CPtr<IAnnotationDict> made = page->AppendNewAnnots(true);
        ASSERT_TRUE(made);
        Tsl::CPtr<ILinkAnnotationDict> link =
            byName ? Bound<ILinkAnnotationDict>(factory, u"Typified.LinkAnnotationDict", made->GetObject().Get())
                   : made->AsLinkAnnotationDict();
        ASSERT_TRUE(link);
        link->SetRect(CPdfRect{10, 40, 60, 10});
        // The action starts out general in the same way and becomes a URI action only by the
        // binding or cast that follows; its S is not set by hand anywhere in this test.
        Tsl::CPtr<IActionsDict> action = link->CreateA(true);
        ASSERT_TRUE(action);
        Tsl::CPtr<IURIActionDict> uri =
            byName ? Bound<IURIActionDict>(factory, u"Typified.URIActionDict", action->GetObject().Get())
                   : action->AsURIActionDict();
        ASSERT_TRUE(uri);
        uri->SetURI(Tsl::CUnicodeString(u"https://example.org/bound"));

        const std::string bytes = SaveTest::Save(&pdf, SaveTest::ReadableParams(false, false).Get());
        SaveTest::ExpectQpdfClean(bytes);
        // MuPDF counts y from the top of the page, so the rectangle's top 40 and bottom 10 become
        // 200 - 40 = 160 and 200 - 10 = 190. The line appears only if both the annotation's
        // Subtype and the action's S were written.
        EXPECT_EQ(MupdfLinks(bytes), "10 160 60 190 https://example.org/bound\n");
        SaveTest::TReadBack back = SaveTest::ReadBack(bytes);
        ASSERT_TRUE(back.document);
        Tsl::CPtr<IAnnotationDict> read = back.document->GetPage(0)->GetAnnotsAt(0);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetSubtype(), AnnotationDictSubtype_Link);
        EXPECT_EQ(read->AsLinkAnnotationDict()->GetA()->GetS(), ActionsDictS_URI);
    }
}

TEST(TypifiedAnnotationsMade, DefaultAppearancesReadBackAsSetAfterASaveAndReopen)
{
    // The form's, a widget's, and a field's bound by its class name to a
    // second widget's object (a field and its widget in one dictionary).
    const Tsl::CUnicodeString formText(u"/F\u00e9\u6587 9 Tf 0 g");
    // These two characters, U+00C3 and U+00A9, have the codes of the bytes that encode U+00E9 in
    // UTF-8. They must come back as two characters; taking them for UTF-8 would join them into one
    // and fail the comparison.
    const Tsl::CUnicodeString widgetText(u"/F\u00c3\u00a9 9 Tf 1 g");
    // Here U+00E9 stands alone, and as a single byte it would not be valid UTF-8. The form's text
    // also has U+6587, which no single byte can hold, so the three texts can't all be kept by one
    // plain byte copy.
    const Tsl::CUnicodeString fieldText(u"/F\u00e9 10 Tf 0 g");
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(document.Get());
    IPageObject* page = document->CreatePage();
    ASSERT_TRUE(page);
    page->SetMediaBox(CPdfRect{0, 200, 200, 0});
    Tsl::CPtr<IAcroFormDict> form = document->GetTrailer()->GetRoot()->GetOrCreateAcroForm(true);
    ASSERT_TRUE(form);
    form->SetDA(formText);
    Tsl::CPtr<IWidgetAnnotationDict> widget = New<IWidgetAnnotationDict>(*pdf.GetTypifiedFactory(),
                                                                         u"Typified.WidgetAnnotationDict");
    ASSERT_TRUE(widget);
    widget->SetRect(CPdfRect{10, 40, 60, 10});
    widget->SetDA(widgetText);
    page->AppendAnnots(widget.Get());
    Tsl::CPtr<IWidgetAnnotationDict> second = New<IWidgetAnnotationDict>(*pdf.GetTypifiedFactory(),
                                                                         u"Typified.WidgetAnnotationDict");
    ASSERT_TRUE(second);
    second->SetRect(CPdfRect{10, 90, 60, 60});
    // The field is laid over the second widget's own dictionary, so the DA set through it goes
    // into that dictionary, and appending the widget to the page brings the field along.
    Tsl::CPtr<IFieldDict> field =
        Bound<IFieldDict>(*pdf.GetTypifiedFactory(), u"Typified.FieldDict", second->GetObject().Get());
    ASSERT_TRUE(field);
    field->SetDA(fieldText);
    page->AppendAnnots(second.Get());
    // The values are compared before the save as well, so a text already altered by the setter or
    // getter is told apart from one lost in writing or reading the file.
    EXPECT_EQ(form->GetDA().ToUtf8(), formText.ToUtf8());
    EXPECT_EQ(widget->GetDA().ToUtf8(), widgetText.ToUtf8());
    EXPECT_EQ(field->GetDA().ToUtf8(), fieldText.ToUtf8());

    const std::string bytes = SaveTest::Save(&pdf, SaveTest::ReadableParams(false, false).Get());
    SaveTest::ExpectQpdfClean(bytes);
    SaveTest::TReadBack back = SaveTest::ReadBack(bytes);
    ASSERT_TRUE(back.document);
    Tsl::CPtr<IAcroFormDict> readForm = back.document->GetTrailer()->GetRoot()->GetAcroForm();
    ASSERT_TRUE(readForm);
    EXPECT_EQ(readForm->GetDA().ToUtf8(), formText.ToUtf8());
    Tsl::CPtr<IAnnotationDict> first = back.document->GetPage(0)->GetAnnotsAt(0);
    ASSERT_TRUE(first && first->AsWidgetAnnotationDict());
    EXPECT_EQ(first->AsWidgetAnnotationDict()->GetDA().ToUtf8(), widgetText.ToUtf8());
    Tsl::CPtr<IAnnotationDict> last = back.document->GetPage(0)->GetAnnotsAt(1);
    ASSERT_TRUE(last);
    // Binding needs the factory of the document that owns the object, so the reopened document's
    // factory is used here and not that of the document that was saved.
    CPdfDocument& read = *Tsl::CheckedCast<CPdfDocument>(back.document.Get());
    Tsl::CPtr<IFieldDict> readField =
        Bound<IFieldDict>(*read.GetTypifiedFactory(), u"Typified.FieldDict", last->GetObject().Get());
    ASSERT_TRUE(readField);
    EXPECT_EQ(readField->GetDA().ToUtf8(), fieldText.ToUtf8());
}

TEST(TypifiedAnnotationsMade, ALinkAndItsActionMadeThroughWrappersHandedOutAgainAreALinkToMupdf)
{
    // With false the annotation stands directly in the page's list and the action directly in the
    // annotation, so neither has an object number by which it could be found again.
    for (const bool indirect : {true, false}) {
        SCOPED_TRACE(indirect ? "the annotation and its action in objects of their own" : "both direct");
        Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
        CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(document.Get());
        IPageObject* page = document->CreatePage();
        ASSERT_TRUE(page);
        page->SetMediaBox(CPdfRect{0, 200, 200, 0});
        // Made as an annotation of no subtype; every later step goes through
        // a wrapper the page hands out again, cast to the kind it is to be.
        ASSERT_TRUE(page->AppendNewAnnots(indirect));
        page->GetAnnotsAt(0)->SetRect(CPdfRect{10, 40, 60, 10});
        // The wrapper and its cast last for this statement only. The kind taken on here must
        // therefore survive outside them, or the next wrapper asked for on the page would not be a
        // link.
        ASSERT_TRUE(page->GetAnnotsAt(0)->AsLinkAnnotationDict()->CreateA(indirect));
        // The action is reached anew from the page, through the annotation and its A key, and only
        // then taken on as a URI action. That cast is the only step that gives it a kind.
        Tsl::CPtr<IURIActionDict> uri = page->GetAnnotsAt(0)->AsLinkAnnotationDict()->GetA()->AsURIActionDict();
        ASSERT_TRUE(uri);
        uri->SetURI(Tsl::CUnicodeString(u"https://example.org/made"));

        const std::string bytes = SaveTest::Save(&pdf, SaveTest::ReadableParams(false, false).Get());
        SaveTest::ExpectQpdfClean(bytes);
        // MuPDF takes a link only with its Subtype, and its URI only with the action's S.
        EXPECT_EQ(MupdfLinks(bytes), "10 160 60 190 https://example.org/made\n");

        // Read back through fresh wrappers: the kinds are the file's now.
        SaveTest::TReadBack back = SaveTest::ReadBack(bytes);
        ASSERT_TRUE(back.document);
        Tsl::CPtr<IAnnotationDict> read = back.document->GetPage(0)->GetAnnotsAt(0);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetSubtype(), AnnotationDictSubtype_Link);
        Tsl::CPtr<IActionsDict> action = read->AsLinkAnnotationDict()->GetA();
        ASSERT_TRUE(action);
        EXPECT_EQ(action->GetS(), ActionsDictS_URI);
        EXPECT_EQ(action->AsURIActionDict()->GetURI().ToUtf8(), "https://example.org/made");
    }
}

// A name read whole: "Link" followed by a zero byte and more is no subtype of
// the table, for the getter and the down-cast alike, as MuPDF takes no link
// from it; the same for a name value of another kind (the highlighting mode).
TEST(TypifiedAnnotationsRead, ANameWithAZeroByteIsNoNameOfTheTable)
{
    // The first two members are names spelt as they go into the file, escapes included. The others
    // are what the getters, the down-cast and MuPDF must make of them, with -1 for a name outside
    // the table and an empty string for no link listed.
    struct Case {
        const char* subtype;
        const char* highlighting;
        std::int32_t readSubtype;
        std::int32_t readHighlighting;
        bool link;
        const char* mupdf;
    };
    // The escape #00 is a zero byte inside the name. Cut at that byte, the second and third
    // subtypes would read as Link. The last case shows that an unknown highlighting name costs
    // only that value: the annotation is still a link.
    const Case cases[] = {
        {"/Link", "/O", AnnotationDictSubtype_Link, LinkAnnotationDictH_O, true, "10 160 60 190 #page=1&view=Fit\n"},
        {"/Link#00Evil", "/O", -1, -1, false, ""},
        {"/Link#00", "/O", -1, -1, false, ""},
        {"/Link", "/O#00", AnnotationDictSubtype_Link, -1, true, "10 160 60 190 #page=1&view=Fit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.subtype) + " " + c.highlighting);
        QuillonTest::CPdfTextBuilder pdf("1.7");
        // Four objects and the free entry 0 make the Size 5. The link's destination is the page it
        // stands on, the only one, which is why MuPDF is expected to print page=1 for it.
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
            .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
            .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>")
            .Object(4, std::string("<< /Type /Annot /Subtype ") + c.subtype +
                           " /Rect [10 10 60 40] /H " + c.highlighting + " /Dest [3 0 R /Fit] >>")
            .Table(" /Size 5 /Root 1 0 R")
            .StartXref();
        EXPECT_EQ(MupdfLinks(pdf.Text()), c.mupdf);
        // Read twice through fresh wrappers, and again after a save: the reads change nothing.
        SaveTest::TReadBack source = SaveTest::ReadBack(pdf.Text());
        ASSERT_TRUE(source.document);
        // The second pass asks the page for the annotation again after the down-cast has been
        // tried, so it would show a Subtype written or remembered by the first one.
        for (int pass = 0; pass < 2; ++pass) {
            Tsl::CPtr<IAnnotationDict> read = source.document->GetPage(0)->GetAnnotsAt(0);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->GetSubtype(), c.readSubtype);
            Tsl::CPtr<ILinkAnnotationDict> link = read->AsLinkAnnotationDict();
            // A foreign Subtype refuses the cast, whereas the annotations made without any Subtype
            // in the tests above accept it and take on the kind.
            EXPECT_EQ(static_cast<bool>(link), c.link);
            // The highlighting mode is reached only through the link's view, so it goes unread
            // where the cast has to give null.
            if (link) {
                EXPECT_EQ(link->GetH(), c.readHighlighting);
            }
        }
        const std::string saved = SaveTest::Save(&source.Pdf(), SaveTest::ReadableParams(false, false).Get());
        // The name is written as it was read, zero byte and all.
        EXPECT_NE(saved.find(c.subtype), std::string::npos);
        // The saved file is opened as a new document, so the last two checks read the names from
        // the written bytes and not from wrappers that are already in memory.
        SaveTest::TReadBack back = SaveTest::ReadBack(saved);
        ASSERT_TRUE(back.document);
        Tsl::CPtr<IAnnotationDict> again = back.document->GetPage(0)->GetAnnotsAt(0);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->GetSubtype(), c.readSubtype);
        EXPECT_EQ(static_cast<bool>(again->AsLinkAnnotationDict()), c.link);
    }
}

} // namespace
