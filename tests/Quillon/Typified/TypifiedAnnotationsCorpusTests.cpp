// Annotations of the corpus read through the typed annotation class against
// what qpdf's JSON shows of the same objects (Subtype, Rect, F and AS), and a
// link and a widget made through the typed classes, saved, checked by qpdf
// and drawn by pdftoppm. A sample of the corpus by default;
// QUILLON_ANNOTATIONS_FULL_CORPUS=1 asks of every file.
#include "CorpusManifest.h"
#include "PixelTestSupport.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Typified.AnnotationDictImpl.h"
#include "Typified.AppearanceStreamDict.h"
#include "Typified.EnumerationConversions.h"
#include "Typified.LinkAnnotationDict.h"
#include "Typified.PageObject.h"
#include "Typified.Type1FormDict.h"
#include "Typified.WidgetAnnotationDict.h"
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
    constexpr std::size_t SampleSize = 12;
    std::vector<TCorpusFile> chosen;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (file.password == "?")
            continue;
        if (!FullWalk() && (chosen.size() >= SampleSize ||
                            QuillonTest::ReadWholeFile(file.path).find("/Annots") == std::string::npos))
            continue;
        chosen.push_back(file);
    }
    return chosen;
}

struct TShown {
    std::int32_t number = 0;
    std::int32_t generation = 0;
    std::string subtype, left, bottom, right, top, flags, state;
};

std::vector<TShown> QpdfAnnotations(const TCorpusFile& file)
{
    const std::string out =
        RoundTrip::QpdfScriptOutput("Quillon/Typified/annotations.py", file.path, file.GivenPassword());
    std::vector<TShown> shown;
    std::istringstream lines(out);
    TShown one;
    while (lines >> one.number >> one.generation >> one.subtype >> one.left >> one.bottom >> one.right >> one.top >>
           one.flags >> one.state)
        shown.push_back(one);
    return shown;
}

double Number(const std::string& text)
{
    return text == "-" ? 0.0 : std::strtod(text.c_str(), nullptr);
}

TEST(TypifiedAnnotationsCorpus, EveryAnnotationReadsAsQpdfShowsIt)
{
    std::size_t checked = 0;
    RoundTrip::ForEachOpenedWithRows(
        Candidates(), QpdfAnnotations, [&](const TCorpusFile&, RoundTrip::TOpened& opened,
                                     const std::vector<TShown>& shown) {
        CTypifiedObjectsFactory* factory = opened.Document().GetTypifiedFactory();
        for (const TShown& expected : shown) {
            SCOPED_TRACE(expected.number);
            Tsl::CPtr<CPdfObjRef> reference;
            CPdfObjRef::CreateForNumber(reference, expected.number, expected.generation, factory->GetDocument());
            Tsl::CPtr<CPdfObject> object;
            reference->GetObject(object, factory->GetDocument());
            ASSERT_TRUE(object);
            Tsl::CPtr<CAnnotationDictImpl> annotation = factory->CreateTypifiedFromObject<CAnnotationDictImpl>(object.Get());
            const std::int32_t subtype =
                expected.subtype == "-" ? -1
                                        : EnumFromName<TAnnotationDictSubtype>(AnnotationDictSubtypeTable,
                                                                              Tsl::CString(expected.subtype));
            EXPECT_EQ(annotation->GetSubtype(), subtype);
            const CPdfRect rect = annotation->GetRect();
            EXPECT_DOUBLE_EQ(rect.Left, Number(expected.left));
            EXPECT_DOUBLE_EQ(rect.Bottom, Number(expected.bottom));
            EXPECT_DOUBLE_EQ(rect.Right, Number(expected.right));
            EXPECT_DOUBLE_EQ(rect.Top, Number(expected.top));
            EXPECT_EQ(annotation->GetF(), expected.flags == "-" ? 0 : std::stoll(expected.flags));
            EXPECT_EQ(annotation->GetASName().Std(), expected.state == "-" ? std::string() : expected.state);
            ++checked;
        }
    });
    EXPECT_GT(checked, 0u);
    std::printf("annotations checked: %zu\n", checked);
}

using PixelTest::PdfToPpm;

template <class I> Tsl::CPtr<I> New(CTypifiedObjectsFactory& factory, const char16_t* name)
{
    Tsl::CPtr<ITypifiedItem> item;
    factory.CreateTypifiedNew(item, Tsl::CUnicodeString(name));
    return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
}

TEST(TypifiedAnnotationsMade, ALinkAndAWidgetPassQpdfAndTheWidgetIsDrawn)
{
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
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
    normal->SetBBox(CPdfRect{0, 50, 50, 0});
    const std::string drawing = "1 0 0 rg 0 0 50 50 re f";
    normal->GetStream()->Write(drawing.data(), static_cast<std::int32_t>(drawing.size()));
    // A state whose name the host gives as text: the file writes it escaped.
    const Tsl::CString state("Down State#1/x");
    Tsl::CPtr<IType1FormDict> down = widget->GetAP()->CreateDType1FormDictForState(state);
    ASSERT_TRUE(down);
    down->SetBBox(CPdfRect{0, 50, 50, 0});
    widget->SetASName(state);
    first->AppendAnnots(widget.Get());
    EXPECT_EQ(first->GetAnnotsCount(), 2);
    EXPECT_TRUE(first->GetAnnotsAt(1)->AsWidgetAnnotationDict());

    const std::string bytes = SaveTest::Save(&pdf, SaveTest::ReadableParams(false, false).Get());
    SaveTest::ExpectQpdfClean(bytes);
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
    EXPECT_EQ(readDestination->GetPage()->GetUniqueId(), back.document->GetPage(1)->GetUniqueId());
    Tsl::CPtr<IWidgetAnnotationDict> readWidget = back.document->GetPage(0)->GetAnnotsAt(1)->AsWidgetAnnotationDict();
    ASSERT_TRUE(readWidget);
    EXPECT_EQ(readWidget->GetASName(), state);
    EXPECT_EQ(readWidget->GetAP()->GetDType1FormDictStateName(0), state);
    EXPECT_TRUE(readWidget->GetAP()->GetNAsType1FormDict());

    const SaveTest::CTempPdf saved(bytes);
    const fs::path stem = fs::temp_directory_path() / ("quillon-widget-" + std::to_string(::getpid()));
    const RoundTrip::TToolRun run =
        RoundTrip::RunTool({PdfToPpm(), "-q", "-r", "72", "-f", "1", "-l", "1", "-singlefile", saved.Path().string(),
                            stem.string()},
                           60.0);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string pixels = QuillonTest::ReadWholeFile(stem.string() + ".ppm");
    std::error_code ignored;
    fs::remove(stem.string() + ".ppm", ignored);
    const PixelTest::TPixel inside = PixelTest::PixelAt(pixels, 125, 75);
    EXPECT_GT(inside.r, 200);
    EXPECT_LT(inside.g, 60);
    EXPECT_LT(inside.b, 60);
    const PixelTest::TPixel outside = PixelTest::PixelAt(pixels, 170, 20);
    EXPECT_GT(outside.g, 200);
}

} // namespace
