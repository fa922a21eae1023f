// The colour spaces the resource name creator names, never under a name that
// the resources give another value, and pages on shared resources written
// back one by one.
#include "Colour/ColorSpaceStorage.h"
#include "Content/ContentStreamParser.h"
#include "Content/PageContent.h"
#include "Content/ResourceValueRecord.h"
#include "Content/ResourceValueSharing.h"
#include "PageTreeTestSupport.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/ContentItems.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/PdfDocument.h"
#include "SaveTestSupport.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfEntities.h"
#include "WriteBackSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;

// Page 1 draws an inline image with a Mask dictionary and an SMask that is
// no dictionary; page 2's resources name a CalRGB space C0; page 3's hold
// CS0 and CsIm0, names the creator would form first; page 4's are empty.
std::string SamplePages()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 6 0 R 7 0 R] /Count 4 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << >> /Contents 5 0 R >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /ColorSpace << /C0 [/CalRGB "
                  "<< /WhitePoint [0.9505 1 1.089] >>] >> >> >>");
    pdf.Stream(5, "", "BI /W 1 /H 1 /BPC 8 /CS /G /Mask << /Width 1 /Height 1 >> /SMask [0 1] ID \x80\nEI\n");
    pdf.Object(6, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /ColorSpace << /CS0 [/CalRGB "
                  "<< /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] >>] /CsIm0 [/CalGray << /WhitePoint [0.9505 1 "
                  "1.089] >>] >> >> >>");
    pdf.Object(7, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << >> >>");
    pdf.Table("/Size 8 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

Tsl::CString EntryText(AutoTypified::IResourceDict& resources, const char* name)
{
    auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&resources);
    CDocument* document = item.GetDocument();
    CPdfValue* map = item.GetDictionary()->Lookup(Tsl::CString("ColorSpace"));
    CPdfDictionary* spaces = map ? map->GetResolvedDictionary(document) : nullptr;
    CPdfValue* entry = spaces ? spaces->Lookup(Tsl::CString(name)) : nullptr;
    if (!entry)
        return Tsl::CString("none");
    if (const CPdfName* family = entry->GetResolvedName(document))
        return family->GetName();
    const CPdfArray* array = entry->GetResolvedArray(document);
    const CPdfName* first = array && array->GetSize() > 0 ? array->GetAt(0)->GetResolvedName(document) : nullptr;
    return first ? Tsl::CString("[" + first->GetName().Std() + "]") : Tsl::CString("?");
}

void ColourSpacesAreNamedByIdentityAndEnteredOnce();

// Spaces named by identity, each value entered once, in every dictionary
// attached, never under a name the dictionary gives another value.
TEST(PdfResourceNameCreator, ColourSpacesAreNamedByIdentityAndEnteredOnce)
{
    try {
        ColourSpacesAreNamedByIdentityAndEnteredOnce();
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        ADD_FAILURE() << RoundTrip::ErrorText(e);
    }
}

void ColourSpacesAreNamedByIdentityAndEnteredOnce()
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(SamplePages());
    ASSERT_NE(opened.document, nullptr);
    HighlevelContent::IColorSpaceStorage* storage = opened.document->GetColorSpaceStorage();
    Tsl::CPtr<AutoTypified::IResourceDict> source = opened.document->GetPage(1)->GetResources();
    HighlevelContent::IColorSpace* cal = storage->GetColorSpaceByName(source.Get(), Tsl::CString("C0"));
    ASSERT_NE(cal, nullptr);
    Tsl::CPtr<AutoTypified::IResourceDict> target = opened.document->GetPage(0)->GetOrCreateResources(false);
    Tsl::CPtr<IPdfResourceNameCreator> creator =
        Tsl::CreateObject<IPdfResourceNameCreator>(ResourceNameCreatorClassName);
    creator->SetResources(target.Get());
    EXPECT_EQ(creator->AddColorSpace(storage->GetDeviceRGB()), "CS0");
    EXPECT_EQ(creator->AddColorSpace(cal), "CS1");
    EXPECT_EQ(creator->AddColorSpace(storage->GetDeviceRGB()), "CS0");
    EXPECT_EQ(creator->AddColorSpace(storage->GetDeviceCMYK()), "CS2");
    EXPECT_EQ(EntryText(*target, "CS0"), "DeviceRGB");
    EXPECT_EQ(EntryText(*target, "CS1"), "[CalRGB]");
    EXPECT_EQ(EntryText(*target, "CS2"), "DeviceCMYK");

    Tsl::CPtr<AutoTypified::IColourSpace> typedCal = source->GetColorSpaceEntry(Tsl::CString("C0"));
    ASSERT_NE(typedCal, nullptr);

    // A name held by another space is never taken over, by either kind.
    Tsl::CPtr<AutoTypified::IResourceDict> used = opened.document->GetPage(2)->GetOrCreateResources(false);
    creator = Tsl::CreateObject<IPdfResourceNameCreator>(ResourceNameCreatorClassName);
    creator->SetResources(used.Get());
    const Tsl::CString cmyk = creator->AddColorSpace(storage->GetDeviceCMYK());
    EXPECT_NE(cmyk.Std(), "CS0");
    EXPECT_EQ(EntryText(*used, cmyk.c_str()), "DeviceCMYK");
    const Tsl::CString image = creator->AddImageColorSpace(typedCal.Get());
    EXPECT_NE(image.Std(), "CsIm0");
    EXPECT_EQ(EntryText(*used, image.c_str()), "[CalRGB]");
    EXPECT_EQ(EntryText(*used, "CS0"), "[CalRGB]");
    EXPECT_EQ(EntryText(*used, "CsIm0"), "[CalGray]");
    // Asked again, the same names; nothing else is entered.
    EXPECT_EQ(creator->AddColorSpace(storage->GetDeviceCMYK()), cmyk);
    EXPECT_EQ(creator->AddImageColorSpace(typedCal.Get()), image);

    // A space named for one dictionary is entered in the next one too.
    Tsl::CPtr<AutoTypified::IResourceDict> second = opened.document->GetPage(3)->GetOrCreateResources(false);
    creator->SetResources(target.Get());
    const Tsl::CString inFirst = creator->AddColorSpace(cal);
    const Tsl::CString imageInFirst = creator->AddImageColorSpace(typedCal.Get());
    creator->SetResources(second.Get());
    const Tsl::CString inSecond = creator->AddColorSpace(cal);
    const Tsl::CString imageInSecond = creator->AddImageColorSpace(typedCal.Get());
    EXPECT_EQ(EntryText(*target, inFirst.c_str()), "[CalRGB]");
    EXPECT_EQ(EntryText(*second, inSecond.c_str()), "[CalRGB]");
    EXPECT_EQ(EntryText(*target, imageInFirst.c_str()), "[CalRGB]");
    EXPECT_EQ(EntryText(*second, imageInSecond.c_str()), "[CalRGB]");
}

// Two pages on one Resources dictionary draw indexed inline images through
// its spaces X (blue, yellow) and Y (red, green) over their upper halves, and
// fill their lower halves in the space's second colour.
std::string PagesSharingIndexedSpaces()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources 5 0 R /Contents 6 0 R >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources 5 0 R /Contents 7 0 R >>");
    pdf.Object(5, "<< /ColorSpace << /X [/Indexed /DeviceRGB 1 <0000FFFFFF00>] /Y [/Indexed /DeviceRGB 1 "
                  "<FF000000FF00>] >> >>");
    for (const char* space : {"X", "Y"})
        pdf.Stream(*space == 'X' ? 6 : 7, "",
                   std::string("q 100 0 0 50 0 50 cm BI /W 2 /H 1 /CS /") + space + " /BPC 8 /F /AHx ID 0001> EI Q /" +
                       space + " cs 1 sc 0 0 100 50 re f\n");
    pdf.Table("/Size 8 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

class SharedResourcesRewrite : public PixelTest::CDrawingTest {
protected:
    SharedResourcesRewrite() : CDrawingTest("shared-resources-") {}
};

TEST_F(SharedResourcesRewrite, WritingAPageBackLeavesTheOtherPagesDrawnAsBefore)
{
    const std::string original = PagesSharingIndexedSpaces();
    const SaveTest::CTempPdf originalFile(original);
    std::string before[2][2];
    for (int page = 1; page <= 2; ++page) {
        before[page - 1][0] = Draw(originalFile.Path(), "before", page);
        before[page - 1][1] = DrawWithMutool(originalFile.Path(), "before", page);
    }
    // Each page alone, and one after the other, each pass over the file the
    // pass before saved.
    const std::vector<std::vector<int>> passes = {{1}, {2}, {1, 2}, {2, 1}};
    for (const std::vector<int>& sequence : passes) {
        std::string bytes = original;
        std::string order;
        for (int number : sequence) {
            order += " " + std::to_string(number);
            PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
            ASSERT_NE(opened.document, nullptr);
            ASSERT_TRUE(WriteBack::RewritePage(opened.document->GetPage(number - 1)));
            bytes =
                SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()), SaveTest::ReadableParams().Get());
        }
        SCOPED_TRACE("pages written back:" + order);
        SaveTest::ExpectQpdfClean(bytes);
        const SaveTest::CTempPdf file(bytes);
        for (int page = 1; page <= 2; ++page) {
            EXPECT_EQ(PixelTest::DifferingPixels(Draw(file.Path(), "after", page), before[page - 1][0]), 0)
                << "page " << page << ", pdftoppm";
            EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(file.Path(), "after", page), before[page - 1][1]), 0)
                << "page " << page << ", mutool";
        }
    }
}

// A page drawing `images` one-pixel images of pixels of their own, in cells
// of 5 points, each image's object at 10 + 2 i; with `copies`, each drawn
// again under a name of its own through an object alike it (at 11 + 2 i).
std::string PageOfImages(int images, bool copies)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::string names;
    std::string content = "0 0 1 rg 0 0 4 4 re f\n";
    for (int i = 0; i < images; ++i) {
        names += "/Im" + std::to_string(i) + " " + std::to_string(10 + 2 * i) + " 0 R ";
        const std::string cell = "q 5 0 0 5 " + std::to_string(5 * (i % 40)) + " " + std::to_string(5 + 5 * (i / 40));
        content += cell + " cm /Im" + std::to_string(i) + " Do Q\n";
        if (copies) {
            names += "/Dup" + std::to_string(i) + " " + std::to_string(11 + 2 * i) + " 0 R ";
            content += cell + " cm /Dup" + std::to_string(i) + " Do Q\n";
        }
    }
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 " + std::to_string(10 + 5 * (images / 40)) +
                      "] /Resources << /XObject << " + names + ">> >> /Contents 4 0 R >>");
    pdf.Stream(4, "", content);
    for (int i = 0; i < images; ++i) {
        char pixel[8];
        std::snprintf(pixel, sizeof pixel, "%02x%02x%02x", (i * 37) & 255, (i >> 8) & 255, i & 255);
        const std::string image = "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
                                  "/BitsPerComponent 8";
        pdf.Stream(10 + 2 * i, image + " /Filter /ASCIIHexDecode", std::string(pixel) + ">");
        // The same pixel, through filters written another way.
        pdf.Stream(11 + 2 * i, image + " /Filter [/ASCIIHexDecode]", std::string(pixel).insert(2, " ") + " >");
    }
    pdf.Table("/Size " + std::to_string(10 + 2 * images) + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// A page drawing `forms` small forms of colours of their own in cells of 5
// points, each under a graphics state of an opacity of its own
// (`/GSi gs /Fmi Do`), form i's object at 10 + i; with `copies`, each drawn
// again under a name of its own (/Dupi, at 10 + forms + i) through a form
// alike it.
std::string PageOfForms(int forms, bool copies)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::string names;
    std::string states;
    std::string content = "0 0 1 rg 0 0 4 4 re f\n";
    for (int i = 0; i < forms; ++i) {
        const std::string n = std::to_string(i);
        names += "/Fm" + n + " " + std::to_string(10 + i) + " 0 R ";
        char opacity[16];
        std::snprintf(opacity, sizeof opacity, "%.4f", 0.3 + (i % 400) * 0.0015);
        states += "/GS" + n + " << /ca " + opacity + " >> ";
        const std::string cell = "q 5 0 0 5 " + std::to_string(5 * (i % 40)) + " " + std::to_string(5 + 5 * (i / 40));
        content += cell + " cm /GS" + n + " gs /Fm" + n + " Do Q\n";
        if (copies) {
            names += "/Dup" + n + " " + std::to_string(10 + forms + i) + " 0 R ";
            content += cell + " cm /GS" + n + " gs /Dup" + n + " Do Q\n";
        }
    }
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 " + std::to_string(10 + 5 * (forms / 40)) +
                      "] /Resources << /XObject << " + names + ">> /ExtGState << " + states +
                      ">> >> /Contents 4 0 R >>");
    pdf.Stream(4, "", content);
    for (int i = 0; i < 2 * forms; ++i) {
        const int colour = i % forms;
        char paint[64];
        std::snprintf(paint, sizeof paint, "%.3f %.3f 0.5 rg 0 0 1 1 re f", (colour % 20) / 20.0, (colour / 20) / 20.0);
        pdf.Stream(10 + i, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", paint);
    }
    pdf.Table("/Size " + std::to_string(10 + 2 * forms) + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// The record finds the entry alike a value whatever the cells its numbers
// fall in: numbers alike on either side of a cell's edge, an integer and a
// real, values of many numbers near an edge; never one that only looks so,
// nor the entry it is told to pass over.
TEST(ResourceValueRecord, FindsTheEntryAlikeAcrossTheCellsOfItsNumbers)
{
    struct TCase {
        const char* entries;
        const char* value;
        const char* except;
        const char* found;
    };
    const TCase cases[] = {
        {"<< /A << /ca 0.4996 >> >>", "<< /ca 0.5003 >>", "", "A"},
        {"<< /A << /ca 0.5003 >> >>", "<< /ca 0.4996 >>", "", "A"},
        {"<< /A << /ca 0.503 >> /B << /ca 0.5 >> >>", "<< /ca 0.5 >>", "", "B"},
        {"<< /A << /ca 0.52 >> >>", "<< /ca 0.5 >>", "", ""},
        {"<< /A << /LW 1 >> >>", "<< /LW 0.9995 >>", "", "A"},
        {"<< /A [0.4996 1.0 2.0 3.0 4.0 5.0] >>", "[0.5003 1 2 3 4 5]", "", "A"},
        {"<< /A [0.4996 1.0 2.0 3.0 4.0 5.0] >>", "[0.5003 1 2 3 4 5.01]", "", ""},
        {"<< /A << /ca 0.5 >> /B << /ca 0.5 >> >>", "<< /ca 0.5 >>", "A", "B"},
        {"<< /A << /ca 0.5 >> >>", "<< /ca 0.5 >>", "A", ""},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(std::string(row.entries) + " " + row.value);
        Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
        Tsl::CPtr<CPdfValue> entries = PageTreeTest::ParseValue(document.Get(), row.entries);
        Tsl::CPtr<CPdfValue> value = PageTreeTest::ParseValue(document.Get(), row.value);
        ASSERT_TRUE(entries && entries->AsDictionary() && value);
        CResourceValueRecord record(*document);
        EXPECT_EQ(record.Find(*entries->AsDictionary(), value.Get(), Tsl::CString(row.except)).Std(), row.found);
    }
}

class ManyResourcesRewrite : public PixelTest::CDrawingTest {
protected:
    ManyResourcesRewrite() : CDrawingTest("many-resources-") {}
};

// Naming the resources of a page written back costs in proportion to their
// number: each image, form or graphics state keeps its name, or, in
// resources made anew, one alike one named before takes its name; the page
// draws as before.
TEST_F(ManyResourcesRewrite, NamingResourcesCostsInProportionToTheirNumber)
{
    struct TCase {
        const char* what;
        std::string (*page)(int, bool);
        bool copies;
        bool replaceResources;
        // Entries of the page's resources written, per image or form (none
        // counted for -1); graphics states held are kept beside those written.
        int xobjects;
        int fewestStates;
        int mostStates;
    };
    const TCase cases[] = {
        {"images held by the resources", PageOfImages, false, false, 1, 0, 0},
        {"resources made anew, with alike images", PageOfImages, true, true, 1, 0, 0},
        {"forms and graphics states held by the resources", PageOfForms, false, false, 1, 1, 2},
        {"resources made anew, with alike forms", PageOfForms, true, true, -1, 1, 1},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.what);
        std::int64_t steps[2] = {};
        const int sizes[2] = {100, 400};
        for (int size = 0; size < 2; ++size) {
            const int images = sizes[size];
            const std::string bytes = row.page(images, row.copies);
            const SaveTest::CTempPdf original(bytes);
            PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
            ASSERT_NE(opened.document, nullptr);
            const std::int64_t before = ResourceValueSharing::GetComparisonSteps();
            ASSERT_TRUE(WriteBack::RewritePage(opened.document->GetPage(0), {}, row.replaceResources));
            steps[size] = ResourceValueSharing::GetComparisonSteps() - before;
            const std::string saved =
                SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()), SaveTest::ReadableParams().Get());
            SaveTest::ExpectQpdfClean(saved);
            std::int32_t xobjects = 0;
            std::int32_t states = 0;
            for (const std::string& name : WriteBack::ResourceNames(saved)) {
                xobjects += name.rfind("XObject/", 0) == 0 ? 1 : 0;
                states += name.rfind("ExtGState/", 0) == 0 ? 1 : 0;
            }
            if (row.xobjects >= 0) {
                EXPECT_EQ(xobjects, images * row.xobjects);
            }
            EXPECT_GE(states, images * row.fewestStates);
            EXPECT_LE(states, images * row.mostStates);
            const SaveTest::CTempPdf written(saved);
            EXPECT_EQ(PixelTest::DifferingPixels(Draw(written.Path(), "after"), Draw(original.Path(), "before")), 0)
                << images << " images";
        }
        EXPECT_GT(steps[0], 0);
        EXPECT_LE(steps[1], 5 * steps[0]) << steps[0] << " then " << steps[1];
        EXPECT_LE(steps[1], 50 * 400) << steps[1];
    }
}

} // namespace
