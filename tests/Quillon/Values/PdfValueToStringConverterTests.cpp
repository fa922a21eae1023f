/*
 * Checks the text a converter writes for internal values in its three layouts, with either line
 * break and either string form. The fixture supplies a document, and references are looked up
 * there and replaced by the objects they name, so the tests first add numbered objects and then
 * convert a tree that points at them.
 */
#include "Values/PdfValueToStringConverter.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;
using ValueTest::ExpectInternalError;
using V = ValueTest::CValues;
using Converter = CPdfValueToStringConverter;

class ValueTextConverter : public testing::Test {
protected:
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
    V v{m_document->Creator()};

    // Builds a new converter for each call, so nothing carries over from one conversion to the
    // next.
    std::string Convert(CPdfValue* value, std::int32_t layout, bool hex = false,
                        std::int32_t lineBreak = Converter::LineBreakLf)
    {
        Converter converter(layout, m_document.Get(), hex, lineBreak);
        Tsl::CString text;
        converter.Convert(text, value);
        return text.Std();
    }
    // The object need not exist yet, or at all, which lets tests build cycles and references to
    // missing objects.
    Tsl::CPtr<CPdfObjRef> To(std::int32_t number)
    {
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForNumber(reference, number, 0, m_document.Get());
        return reference;
    }
    Tsl::CPtr<CPdfDictionary> ImageParameters()
    {
        return v.Dictionary(
            {{"Type", v.Name("XObject")}, {"Width", V::Int(10)}, {"Filter", v.Array({v.Name("A85"), v.Name("Fl")})}});
    }
};

// One line leaves out the space where a delimiter already separates two tokens, as in
// /Type/XObject, but keeps it in /Width 10 and between array elements. The indented layout puts a
// simple value beside its key and starts an array on a line of its own at the key's depth; the
// lines layout gives each token its own line.
TEST_F(ValueTextConverter, LayoutsOfOneDictionary)
{
    Tsl::CPtr<CPdfDictionary> dictionary = ImageParameters();
    EXPECT_EQ(Convert(dictionary.Get(), Converter::LayoutOneLine), "<</Type/XObject/Width 10/Filter[/A85 /Fl]>>");
    EXPECT_EQ(Convert(dictionary.Get(), Converter::LayoutIndented),
              "<<\n\t/Type /XObject\n\t/Width 10\n\t/Filter\n\t[\n\t\t/A85\n\t\t/Fl\n\t]\n>>");
    EXPECT_EQ(Convert(dictionary.Get(), Converter::LayoutLines),
              "<<\n/Type\n/XObject\n/Width\n10\n/Filter\n[\n/A85\n/Fl\n]\n>>");
    EXPECT_EQ(Convert(dictionary.Get(), Converter::LayoutIndented, false, Converter::LineBreakCrLf),
              "<<\r\n\t/Type /XObject\r\n\t/Width 10\r\n\t/Filter\r\n\t[\r\n\t\t/A85\r\n\t\t/Fl\r\n\t]\r\n>>");
}

// The same string comes out in either form, so the converter's argument decides and not the value:
// a, \n, ( and byte 1 become 610A2801 in hex. The real 0.0625 is cut to three decimals and rounded
// up to 0.063.
TEST_F(ValueTextConverter, EveryKindAndBothStringForms)
{
    Tsl::CPtr<CPdfDictionary> dictionary = v.Dictionary({{"N", V::Null()},
                                                         {"B", V::Bool(false)},
                                                         {"I", V::Int(-7)},
                                                         {"R", V::Real(0.0625)},
                                                         {"S", v.String("a\n(\x01", true)},
                                                         {"Key With Space", v.Name("#")},
                                                         {"D", v.Dictionary()},
                                                         {"A", v.Array()}});
    EXPECT_EQ(Convert(dictionary.Get(), Converter::LayoutOneLine),
              "<</N null/B false/I -7/R 0.063/S(a\\n\\(\\1)/Key#20With#20Space/#23/D<<>>/A[]>>");
    EXPECT_EQ(Convert(dictionary.Get(), Converter::LayoutOneLine, true),
              "<</N null/B false/I -7/R 0.063/S<610A2801>/Key#20With#20Space/#23/D<<>>/A[]>>");
    EXPECT_EQ(Convert(v.String("x").Get(), Converter::LayoutIndented), "(x)");
}

TEST_F(ValueTextConverter, ReferencesAreReplacedByWhatTheyName)
{
    m_document->Objects().AddObject(1, v.Array({V::Int(1), To(2)}).Get());
    m_document->Objects().AddObject(2, To(3).Get());
    m_document->Objects().AddObject(3, v.Name("End").Get());
    m_document->Objects().AddObject(4, v.Dictionary({{"Self", To(4)}, {"Next", To(1)}}).Get());
    // Chains are followed to the end: 2 leads to 3, which is the name End. Object 9 does not exist
    // and becomes null. A space stays before the bracket when the array came through a reference,
    // unlike /Filter[ for a direct one.
    EXPECT_EQ(Convert(v.Dictionary({{"R", To(1)}, {"Gone", To(9)}}).Get(), Converter::LayoutOneLine),
              "<</R [1 /End]/Gone null>>");
    // A tree that refers back to itself keeps the reference where it closes.
    EXPECT_EQ(Convert(To(4).Get(), Converter::LayoutOneLine), "<</Self 4 0 R/Next [1 /End]>>");
}

TEST_F(ValueTextConverter, RefusesWhatItCannotWrite)
{
    // The mark that keeps an object out of object streams says nothing of its text.
    Tsl::CPtr<CPdfDictionary> uncompressed = v.Dictionary({{"A", V::Int(1)}});
    uncompressed->SetKeepUncompressed(true);
    EXPECT_EQ(Convert(uncompressed.Get(), Converter::LayoutOneLine), "<</A 1>>");
    // A line break value of 2 is refused by the constructor already, before anything is written.
    ExpectInternalError([&] { Converter(Converter::LayoutOneLine, nullptr, false, 2); });
    // A converter without a document can be made, but it fails once it meets a reference, having
    // nowhere to look it up.
    Converter noDocument(Converter::LayoutOneLine, nullptr, false, Converter::LineBreakLf);
    Tsl::CString text;
    ExpectInternalError([&] { noDocument.Convert(text, To(1).Get()); });
    // A bad layout shows at the first break or separator.
    EXPECT_EQ(Convert(V::Int(3).Get(), 7), "3");
    ExpectInternalError([&] { Convert(v.Array({V::Int(1)}).Get(), 7); });
}

} // namespace
