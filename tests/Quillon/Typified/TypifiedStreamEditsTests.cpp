// An edit through a typed stream, or through a typed dictionary, of an object
// whose value is something else than a dictionary (an integer, a name, a
// string, an array the file made): the file error before anything changes,
// so that the document saves as it did before the edit. An object that holds
// nothing, or null, gets its dictionary.
#include "Base/QuillonMessages.h"
#include "Documents/PdfDocumentImpl.h"
#include "PdfTextBuilder.h"
#include "SaveTestSupport.h"
#include "Tsl/MemoryFile.h"
#include "Typified.Enumerations.h"
#include "Typified.FilterParamDict.h"
#include "Typified.ImageDict.h"
#include "Typified.PageObject.h"
#include "Typified/TypifiedItem.h"
#include "TypifiedTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using TypifiedTest::NameAt;
using ValueTest::ExpectCheckError;

// A page whose content is object 4, an image (5) of the page's resources
// whose metadata is object 9, and what objects 4 and 9 hold.
std::string FileWith(const std::string& contents, const std::string& metadata)
{
    QuillonTest::CPdfTextBuilder builder;
    builder.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
                   " /Resources << /XObject << /Im1 5 0 R >> >> >>")
        .Object(4, contents)
        .Stream(5, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray"
                   " /BitsPerComponent 8 /Metadata 9 0 R",
                "\x80")
        .Object(9, metadata)
        .Table("/Size 10 /Root 1 0 R")
        .StartXref();
    return builder.Text();
}

Tsl::CPtr<CPdfObject> ObjectOf(CPdfDocument& document, std::int32_t number)
{
    return document.GetObjectsManager().GetObject(number, 0);
}

std::string ValueText(CPdfDocument& document, std::int32_t number)
{
    Tsl::CPtr<CPdfObject> object = ObjectOf(document, number);
    Tsl::CPtr<CPdfValue> value = object ? object->GetValue() : nullptr;
    if (!value)
        return "none";
    Tsl::CString text;
    CPdfValueToStringConverter(CPdfValueToStringConverter::LayoutOneLine, &document, false,
                               CPdfValueToStringConverter::LineBreakLf)
        .Convert(text, value.Get());
    return text.Std();
}

// Every edit of a typed stream.
struct TStreamEdit {
    const char* name;
    std::function<void(ITypifiedStream&)> edit;
};

const std::vector<TStreamEdit>& StreamEdits()
{
    static const std::vector<TStreamEdit> edits = {
        {"Write", [](ITypifiedStream& s) { s.Write("q", 1); }},
        {"SetPosition", [](ITypifiedStream& s) { s.SetPosition(0); }},
        {"SetLength", [](ITypifiedStream& s) { s.SetLength(3); }},
        {"CreateEmptyStream", [](ITypifiedStream& s) { s.CreateEmptyStream(); }},
        {"CreateStream",
         [](ITypifiedStream& s) {
             // The stream part reads its data from the file when it is saved.
             static const Tsl::CPtr<Tsl::CMemoryFile> file = [] {
                 Tsl::CPtr<Tsl::CMemoryFile> made(new Tsl::CMemoryFile());
                 made->Write("abc", 3);
                 return made;
             }();
             s.CreateStream(file.Get(), 0, 3);
         }},
        {"GetOrCreateStream", [](ITypifiedStream& s) { s.GetOrCreateStream(); }},
        {"AddFilter", [](ITypifiedStream& s) { s.AddFilter(StreamFilter_FlateDecode, false); }},
        {"AddFilter with parameters", [](ITypifiedStream& s) { s.AddFilter(StreamFilter_LZWDecode, true); }},
    };
    return edits;
}

// The stream of the page's content, of the image bound by name over the
// page's content object, and of the image's metadata.
struct TStreamWay {
    const char* name;
    std::int32_t object;
    Tsl::CPtr<ITypifiedStream> (*stream)(CPdfDocument& document);
};

Tsl::CPtr<IImageDict> BindImage(CPdfDocument& document, std::int32_t number)
{
    Tsl::CPtr<ITypifiedItem> item;
    document.GetTypifiedFactory()->CreateTypified(item, Tsl::CUnicodeString(u"Typified.ImageDict"),
                                                  ObjectOf(document, number).Get());
    return Tsl::CPtr<IImageDict>(dynamic_cast<IImageDict*>(item.Get()));
}

const TStreamWay StreamWays[] = {
    {"the page's content", 4, [](CPdfDocument& d) { return d.GetPage(0)->GetContentsAt(0); }},
    {"an image bound by name", 4, [](CPdfDocument& d) { return BindImage(d, 4)->GetStream(); }},
    {"an image's metadata", 9, [](CPdfDocument& d) { return BindImage(d, 5)->GetMetadata(); }},
};

// Whether the way reads no stream over the value (a page's Contents that
// names an array is a list of streams).
bool ReadsNoStreamOver(const TStreamWay& way, const std::string& held)
{
    return held == "[1 2]" && std::string(way.name) == "the page's content";
}

// The file whose object of the way holds the value, the other object null.
std::string FileOver(const TStreamWay& way, const std::string& held)
{
    return way.object == 4 ? FileWith(held, "null") : FileWith("null", held);
}

} // namespace

TEST(StreamEdits, AnEditOfAnObjectThatHoldsAnotherValueIsTheFileErrorAndTheFileStillSaves)
{
    // What a file may make the object instead of a stream.
    const char* values[] = {"42", "/Name", "(text)", "[1 2]"};
    for (const TStreamWay& way : StreamWays) {
        for (const char* held : values) {
            if (ReadsNoStreamOver(way, held))
                continue;
            SCOPED_TRACE(std::string(way.name) + " over " + held);
            // The document reads its file lazily: the text lives as long as it.
            const std::string file = FileOver(way, held);
            SaveTest::TReadBack opened = SaveTest::ReadBack(file);
            ASSERT_TRUE(opened.document);
            CPdfDocument& pdf = opened.Pdf();
            const std::string value = ValueText(pdf, way.object);
            Tsl::CPtr<ITypifiedStream> stream = way.stream(pdf);
            ASSERT_TRUE(stream);
            // (What the document's page takes on when it is first asked for
            // is in this save already.)
            const std::string before = SaveTest::Save(&pdf, SaveTest::ReadableParams().Get());
            // Each edit refused, twice on one wrapper, the object as it was.
            for (const TStreamEdit& edit : StreamEdits()) {
                SCOPED_TRACE(edit.name);
                for (int time = 0; time < 2; ++time) {
                    ExpectCheckError([&] { edit.edit(*stream); }, ERR_QUILLON_INVALID_FILE);
                    EXPECT_EQ(ValueText(pdf, way.object), value);
                    EXPECT_FALSE(ObjectOf(pdf, way.object)->GetStream());
                }
            }
            // The reads give nothing and change nothing.
            char byte = 0;
            EXPECT_EQ(stream->Read(0, &byte, 1), 0);
            EXPECT_EQ(stream->GetLength(), 0);
            EXPECT_EQ(stream->GetFilterCount(), 0);
            EXPECT_FALSE(stream->GetStream());
            // The item's own setter over the object says the same.
            if (way.object == 4) {
                Tsl::CPtr<IImageDict> image = BindImage(pdf, 4);
                ASSERT_TRUE(image);
                ExpectCheckError([&] { image->SetWidth(2); }, ERR_QUILLON_INVALID_FILE);
            }
            EXPECT_EQ(ValueText(pdf, way.object), value);
            // The document saves as before, and again.
            const std::string after = SaveTest::Save(&pdf, SaveTest::ReadableParams().Get());
            EXPECT_EQ(SaveTest::ObjectText(after, way.object), SaveTest::ObjectText(before, way.object));
            EXPECT_EQ(after, before);
            EXPECT_EQ(SaveTest::Save(&pdf, SaveTest::ReadableParams(false, false).Get()).empty(), false);
            SaveTest::TReadBack read = SaveTest::ReadBack(after);
            ASSERT_TRUE(read.document);
            EXPECT_EQ(ValueText(read.Pdf(), way.object), value);
        }
    }
}

// The removals of filters: over an object that holds another value, the
// file error, before the index is judged (RemoveFilter(0) over it has no
// filter to remove, which would be the caller's fault); over an object that
// holds null, the caller's error for an index it has no filter at, and no
// dictionary made for it; a removal of every filter there changes nothing.
TEST(StreamEdits, ARemovalOfFiltersOverAnotherValueIsTheFileErrorAndOverNullMakesNothing)
{
    for (const TStreamWay& way : StreamWays) {
        for (const char* held : {"42", "/Name", "(text)", "[1 2]", "null"}) {
            if (ReadsNoStreamOver(way, held))
                continue;
            SCOPED_TRACE(std::string(way.name) + " over " + held);
            // The document reads its file lazily: the text lives as long as it.
            const std::string file = FileOver(way, held);
            SaveTest::TReadBack opened = SaveTest::ReadBack(file);
            ASSERT_TRUE(opened.document);
            CPdfDocument& pdf = opened.Pdf();
            const std::string value = ValueText(pdf, way.object);
            Tsl::CPtr<ITypifiedStream> stream = way.stream(pdf);
            ASSERT_TRUE(stream);
            const std::string before = SaveTest::Save(&pdf, SaveTest::ReadableParams().Get());
            if (std::string(held) == "null") {
                ValueTest::ExpectInternalError([&] { stream->RemoveFilter(0); });
                stream->RemoveAllFilters();
            } else {
                ExpectCheckError([&] { stream->RemoveFilter(0); }, ERR_QUILLON_INVALID_FILE);
                ExpectCheckError([&] { stream->RemoveAllFilters(); }, ERR_QUILLON_INVALID_FILE);
            }
            EXPECT_EQ(ValueText(pdf, way.object), value);
            EXPECT_EQ(SaveTest::Save(&pdf, SaveTest::ReadableParams().Get()), before);
        }
    }
}

TEST(StreamEdits, AnObjectThatHoldsNothingOrNullGetsItsDictionaryAtTheFirstEdit)
{
    for (const TStreamWay& way : StreamWays) {
        for (const TStreamEdit& edit : StreamEdits()) {
            SCOPED_TRACE(std::string(way.name) + ", " + edit.name);
            const std::string file = FileWith("null", "null");
            SaveTest::TReadBack opened = SaveTest::ReadBack(file);
            ASSERT_TRUE(opened.document);
            CPdfDocument& pdf = opened.Pdf();
            Tsl::CPtr<ITypifiedStream> stream = way.stream(pdf);
            ASSERT_TRUE(stream);
            edit.edit(*stream);
            // Second edits on the same wrapper work on the same dictionary:
            // the data written as it is, under no filter.
            stream->RemoveAllFilters();
            stream->Write("ab", 2);
            Tsl::CPtr<CPdfValue> value = ObjectOf(pdf, way.object)->GetValue();
            ASSERT_TRUE(value);
            ASSERT_EQ(value->GetType(), PdfValueDictionary);
            // The image bound over the object it gave a dictionary writes its names.
            if (way.object == 4 && std::string(way.name) != "the page's content") {
                EXPECT_EQ(NameAt(*value->AsDictionary(), "Subtype"), "Image");
            }
            const std::string saved = SaveTest::Save(&pdf, SaveTest::ReadableParams().Get());
            SaveTest::ExpectQpdfClean(saved);
            SaveTest::TReadBack read = SaveTest::ReadBack(saved);
            ASSERT_TRUE(read.document);
            EXPECT_TRUE(ObjectOf(read.Pdf(), way.object)->GetStream());
        }
    }
}
