// The generated markup annotation dictionaries: their registered names and
// key tables, the generic class's markup view, the insets of RD, the free
// text's default appearance as bytes, a border's dash array, the ink and
// path lists past their end, and the bound on a string read from a stream.
#include "ErrorTestSupport.h"
#include "Syntax/PdfReadLimits.h"
#include "Typified.AnnotationDictImpl.h"
#include "Typified.CaretAnnotationDictImpl.h"
#include "Typified.FileAttachmentAnnotationDictImpl.h"
#include "Typified.FreeTextAnnotationDictImpl.h"
#include "Typified.InkAnnotationDictImpl.h"
#include "Typified.LineAnnotationDictImpl.h"
#include "Typified.LinkAnnotationDictImpl.h"
#include "Typified.MarkupAnnotationDictImpl.h"
#include "Typified.PolygonOrPolylineAnnotationDictImpl.h"
#include "Typified.RedactionAnnotationDictImpl.h"
#include "Typified.RubberStampAnnotationDictImpl.h"
#include "Typified.SoundAnnotationDictImpl.h"
#include "Typified.SquareOrCircleAnnotationDictImpl.h"
#include "Typified.TextAnnotationDictImpl.h"
#include "Typified.TextMarkupAnnotationDictImpl.h"
#include "Typified.UnorderedDoubleArray.h"
#include "TypifiedTestSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

// IsA is given the concrete class, so a name that creates a different annotation class fails even
// though both share the annotation interface.
TEST(TypifiedMarkupAnnotations, EachRegisteredNameCreatesItsClass)
{
    ExpectEachNameCreatesItsClass({
        {u"Typified.MarkupAnnotationDict", IsA<CMarkupAnnotationDictImpl>},
        {u"Typified.CaretAnnotationDict", IsA<CCaretAnnotationDictImpl>},
        {u"Typified.FileAttachmentAnnotationDict", IsA<CFileAttachmentAnnotationDictImpl>},
        {u"Typified.FreeTextAnnotationDict", IsA<CFreeTextAnnotationDictImpl>},
        {u"Typified.LineAnnotationDict", IsA<CLineAnnotationDictImpl>},
        {u"Typified.PolygonOrPolylineAnnotationDict", IsA<CPolygonOrPolylineAnnotationDictImpl>},
        {u"Typified.RedactionAnnotationDict", IsA<CRedactionAnnotationDictImpl>},
        {u"Typified.SquareOrCircleAnnotationDict", IsA<CSquareOrCircleAnnotationDictImpl>},
        {u"Typified.TextAnnotationDict", IsA<CTextAnnotationDictImpl>},
        {u"Typified.InkAnnotationDict", IsA<CInkAnnotationDictImpl>},
        {u"Typified.TextMarkupAnnotationDict", IsA<CTextMarkupAnnotationDictImpl>},
        {u"Typified.RubberStampAnnotationDict", IsA<CRubberStampAnnotationDictImpl>},
        {u"Typified.SoundAnnotationDict", IsA<CSoundAnnotationDictImpl>},
    });
    // Every one of them is an annotation.
    EXPECT_TRUE(CreatesClass<IAnnotationDict>(u"Typified.InkAnnotationDict"));
    EXPECT_TRUE(CreatesClass<IAnnotationDict>(u"Typified.MarkupAnnotationDict"));
}

// The own rows of a class come first and the common annotation rows follow, so one shared suffix
// serves every table. Each own string must end in a space, since it is joined to the suffix as it
// stands: "InkList:0r " and then "Type:0 ".
TEST(TypifiedMarkupAnnotations, KeyTablesGiveOwnKeysThenTheCommonRows)
{
    const std::string common = "Type:0 Subtype:0r Rect:0r Contents:0 P:0 NM:4 M:1 F:1 AP:2 AS:2 Border:0 C:1 "
                               "StructParent:3 OC:5 AF:8 ca:8 CA:8 BM:8 Page:0 BS:0 ";
    const struct {
        const char16_t* name;
        std::string own;
    } tables[] = {
        {u"Typified.MarkupAnnotationDict", "T:1 Popup:3 RC:5 CreationDate:5 IRT:5 Subj:5 RT:6 IT:6 ExData:7 "},
        {u"Typified.CaretAnnotationDict", "RD:5 Sy:0 "},
        {u"Typified.FileAttachmentAnnotationDict", "FS:0r Name:0 "},
        {u"Typified.FreeTextAnnotationDict", "DA:0r Q:4 RC:5 DS:5 CL:6 IT:6 BE:6 RD:6 LE:6 "},
        {u"Typified.LineAnnotationDict", "L:0r LE:4 IC:4 LL:6 LLE:6 Cap:6 IT:6 LLO:7 CP:7 Measure:7 CO:7 "},
        {u"Typified.PolygonOrPolylineAnnotationDict", "Vertices:0 LE:0 IC:4 BE:0 IT:6 Measure:7 Path:0 "},
        {u"Typified.RedactionAnnotationDict", "QuadPoints:0 IC:0 RO:0 OverlayText:0 Repeat:0 DA:0 Q:0 "},
        {u"Typified.SquareOrCircleAnnotationDict", "IC:4 BE:5 RD:5 "},
        {u"Typified.TextAnnotationDict", "Open:0 Name:0 State:5 StateModel:5 "},
        {u"Typified.InkAnnotationDict", "InkList:0r "},
        {u"Typified.TextMarkupAnnotationDict", "QuadPoints:0r "},
        {u"Typified.RubberStampAnnotationDict", "Name:0 IT:8 "},
        {u"Typified.SoundAnnotationDict", "Sound:0r Name:0 "},
    };
    for (const auto& table : tables)
        EXPECT_EQ(KeyTableRows(table.name), table.own + common) << Tsl::CUnicodeString(table.name).ToUtf8();
}

// The fixture adds number arrays, streams and creation by name to the shared document helpers.
// Tests keep hold of the plain dictionary, so they can check what a typed call has stored in it.
class MarkupAnnotations : public ::testing::Test, public CTypifiedDocument {
protected:
    static Tsl::CPtr<CPdfValue> Real(double value) { return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Real(value).Get()); }
    // The numbers are stored as reals, whole ones too. Their text has no decimal point in that
    // case, so an array made from 1, 2, 3 and 4 is expected as [1 2 3 4].
    Tsl::CPtr<CPdfValue> Numbers(std::initializer_list<double> numbers)
    {
        Tsl::CPtr<CPdfValue> array = Array({});
        for (double n : numbers)
            array->AsArray()->Add(Real(n).Get());
        return array;
    }
    // The name is passed in because T may be an interface that many registered names share. The
    // dynamic_cast gives null when the created object is no T, so a caller should check the result
    // before using it.
    template <class T> Tsl::CPtr<T> New(const char16_t* name)
    {
        Tsl::CPtr<ITypifiedItem> item;
        Factory()->CreateTypifiedNew(item, Tsl::CUnicodeString(name));
        return Tsl::CPtr<T>(dynamic_cast<T*>(item.Get()));
    }
    // A reference to a new object numbered so whose stream holds the bytes.
    Tsl::CPtr<CPdfValue> StreamRef(std::int32_t number, const std::string& data)
    {
        // The order matters: the object is made with its dictionary, then given a stream, and only
        // then can the stream be fetched and written.
        CPdfObject* object = AddObject(number, Dict());
        object->CreateEmptyStream();
        // For empty data nothing is written and the stream stays empty. The length is passed as a
        // 32-bit integer, so the data must fit in one.
        if (!data.empty())
            object->GetStream()->Write(data.data(), static_cast<std::int32_t>(data.size()));
        // A PDF stream is always an indirect object, so a dictionary can hold it by reference
        // only. That is why the reference is returned and not the value.
        return Tsl::CPtr<CPdfValue>(RefTo(object).Get());
    }
    std::string NumbersText(const CPdfDictionary& dictionary, const char* key)
    {
        // ValueAt gives a const value while Text takes a non-const one, hence the cast. The value
        // is only turned into text.
        return Text(const_cast<CPdfValue*>(ValueAt(dictionary, key)));
    }
};

TEST_F(MarkupAnnotations, TheGenericClassGivesAMarkupViewOfMarkupSubtypesOnly)
{
    // The stored Subtype decides whether the generic class gives the view. T is read through it as
    // well, to show that the view works on the same dictionary and is not an empty one.
    for (const char* subtype : {"Ink", "Highlight", "FreeText", "Square", "Circle", "Text", "Stamp", "Sound", "Redact"}) {
        Tsl::CPtr<CPdfDictionary> markup = Dict({{"Subtype", Name(subtype)}, {"T", Tsl::CPtr<CPdfValue>(values.String("Ann").Get())}});
        Tsl::CPtr<IMarkupAnnotationDict> view = Wrap<CAnnotationDictImpl>(markup.Get())->AsMarkupAnnotationDict();
        ASSERT_TRUE(view) << subtype;
        EXPECT_EQ(view->GetT().ToUtf8(), "Ann") << subtype;
    }
    for (const char* subtype : {"Link", "Popup", "Widget", "Screen"}) {
        Tsl::CPtr<CPdfDictionary> other = Dict({{"Subtype", Name(subtype)}});
        EXPECT_FALSE(Wrap<CAnnotationDictImpl>(other.Get())->AsMarkupAnnotationDict()) << subtype;
    }
    // No subtype: no markup annotation either; nothing is written.
    Tsl::CPtr<CPdfDictionary> bare = Dict();
    EXPECT_FALSE(Wrap<CAnnotationDictImpl>(bare.Get())->AsMarkupAnnotationDict());
    // A count of zero proves that neither wrapping nor asking for the view added a Type or
    // Subtype.
    EXPECT_EQ(bare->GetCount(), 0u);
    // The markup class answers itself; a subtype class answers null, quietly.
    Tsl::CPtr<CPdfDictionary> ink = Dict({{"Subtype", Name("Ink")}});
    Tsl::CPtr<CMarkupAnnotationDictImpl> markup = Wrap<CMarkupAnnotationDictImpl>(ink.Get());
    // The cast brings both sides to the same interface, so the comparison is one of object
    // identity: the view is the object itself and not a second wrapper.
    EXPECT_EQ(markup->AsMarkupAnnotationDict().Get(), static_cast<IMarkupAnnotationDict*>(markup.Get()));
    // The dictionary is the same one that gave a view through the markup class, so the answer
    // depends on the wrapping class too. To get the markup view of an ink annotation, wrap its
    // dictionary in the generic class.
    EXPECT_FALSE(Wrap<CInkAnnotationDictImpl>(ink.Get())->AsMarkupAnnotationDict());
    // Asking a subtype class for another subtype is an error, unlike the quiet null for the markup
    // view. Callers cannot probe for the subtype this way.
    ExpectInternalError([&] { Wrap<CInkAnnotationDictImpl>(ink.Get())->AsLinkAnnotationDict(); });
    // The generic class may be asked for a subtype view, and gives it here because Subtype is Ink.
    EXPECT_TRUE(Wrap<CAnnotationDictImpl>(ink.Get())->AsInkAnnotationDict());
}

// Creating an object by name must write the subtype that belongs to the class, so a caller need
// not set it for the classes in this table.
TEST_F(MarkupAnnotations, NewAnnotationsCarryTheirSubtypesTheSoundOneIncluded)
{
    const struct {
        const char16_t* name;
        TAnnotationDictSubtype subtype;
    } made[] = {
        {u"Typified.SoundAnnotationDict", AnnotationDictSubtype_Sound},
        {u"Typified.InkAnnotationDict", AnnotationDictSubtype_Ink},
        {u"Typified.FreeTextAnnotationDict", AnnotationDictSubtype_FreeText},
        {u"Typified.CaretAnnotationDict", AnnotationDictSubtype_Caret},
        {u"Typified.RedactionAnnotationDict", AnnotationDictSubtype_Redact},
    };
    for (const auto& m : made) {
        Tsl::CPtr<IAnnotationDict> annotation = New<IAnnotationDict>(m.name);
        ASSERT_TRUE(annotation);
        EXPECT_EQ(annotation->GetSubtype(), m.subtype) << Tsl::CUnicodeString(m.name).ToUtf8();
        // Type is optional in the key table, yet a newly created annotation has it.
        EXPECT_TRUE(annotation->HasType());
    }
    // Square or circle, and the text markups, leave the choice to the caller.
    EXPECT_EQ(New<IAnnotationDict>(u"Typified.SquareOrCircleAnnotationDict")->GetSubtype(), -1);
}

TEST_F(MarkupAnnotations, RDKeepsEachInsetInItsPlace)
{
    // [left top right bottom]: the second number is the top inset.
    Tsl::CPtr<CPdfDictionary> square = Dict({{"Subtype", Name("Square")}, {"RD", Numbers({1, 2, 3, 4})}});
    Tsl::CPtr<CSquareOrCircleAnnotationDictImpl> typed = Wrap<CSquareOrCircleAnnotationDictImpl>(square.Get());
    const CPdfInsets read = typed->GetRD();
    EXPECT_EQ(read.Left, 1.0);
    EXPECT_EQ(read.Top, 2.0);
    EXPECT_EQ(read.Right, 3.0);
    EXPECT_EQ(read.Bottom, 4.0);
    // What was read is written back unchanged. The text must be the same again, so reader and
    // writer agree on the order of the sides.
    typed->SetRD(read);
    EXPECT_EQ(NumbersText(*square, "RD"), "[1 2 3 4]");
    CPdfInsets wide;
    wide.Left = 0.5;
    // Top and bottom differ while left and right are equal, so this value catches an exchange of
    // top and bottom in the other two classes: the 7 must come second.
    wide.Top = 7;
    wide.Right = 0.5;
    wide.Bottom = 1;
    Tsl::CPtr<CPdfDictionary> caret = Dict();
    // The typed object is a temporary, but it writes straight into the dictionary it wraps, so the
    // result can be read from caret afterwards.
    Wrap<CCaretAnnotationDictImpl>(caret.Get())->SetRD(wide);
    EXPECT_EQ(NumbersText(*caret, "RD"), "[0.5 7 0.5 1]");
    Tsl::CPtr<CPdfDictionary> text = Dict();
    Wrap<CFreeTextAnnotationDictImpl>(text.Get())->SetRD(wide);
    EXPECT_EQ(Wrap<CFreeTextAnnotationDictImpl>(text.Get())->GetRD().Top, 7.0);
    // Three numbers are no insets.
    Tsl::CPtr<CPdfDictionary> short3 = Dict({{"RD", Numbers({1, 2, 3})}});
    // An array of the wrong length is not read in part: Top is 0.0, although the second number is
    // 2.
    EXPECT_EQ(Wrap<CCaretAnnotationDictImpl>(short3.Get())->GetRD().Top, 0.0);
}

TEST_F(MarkupAnnotations, SetBorderAtKeepsTheDashArray)
{
    // The border becomes [0 0 1 [3 2]]: three numbers and, at index 3, the nested dash array.
    Tsl::CPtr<CPdfValue> border = Numbers({0, 0, 1});
    border->AsArray()->Add(Numbers({3, 2}).Get());
    Tsl::CPtr<CPdfDictionary> square = Dict({{"Subtype", Name("Square")}, {"Border", border}});
    Tsl::CPtr<CSquareOrCircleAnnotationDictImpl> typed = Wrap<CSquareOrCircleAnnotationDictImpl>(square.Get());
    // Index 3 is in range but holds the dash array, and writing a number there would destroy it.
    // The setter must raise an error before it changes anything, as the unchanged text shows.
    ExpectInternalError([&] { typed->SetBorderAt(3, 5); });
    EXPECT_EQ(NumbersText(*square, "Border"), "[0 0 1 [3 2]]");
    // Index 2 holds a number, so the setter replaces it in place and leaves the dash array behind
    // it alone.
    typed->SetBorderAt(2, 2);
    EXPECT_EQ(NumbersText(*square, "Border"), "[0 0 2 [3 2]]");
    // The generic class is the same.
    ExpectInternalError([&] { Wrap<CAnnotationDictImpl>(square.Get())->SetBorderAt(3, 1); });
    EXPECT_EQ(NumbersText(*square, "Border"), "[0 0 2 [3 2]]");
}

TEST_F(MarkupAnnotations, FreeTextDefaultAppearanceIsABytesStringAndItsStyleAText)
{
    Tsl::CPtr<CPdfDictionary> held = Dict({{"Subtype", Name("FreeText")}});
    Tsl::CPtr<CFreeTextAnnotationDictImpl> text = Wrap<CFreeTextAnnotationDictImpl>(held.Get());
    Tsl::CArray<unsigned char> read;
    // A missing DA is reported by the return value, so a caller must check it before using the
    // bytes.
    EXPECT_FALSE(text->GetDA(read));
    text->SetDA(Bytes("/Helv 12 Tf 0 g"));
    ASSERT_TRUE(text->GetDA(read));
    EXPECT_EQ(Text(read), "/Helv 12 Tf 0 g");
    // Stored as the bytes themselves, never as UTF-16.
    const CPdfValue* da = ValueAt(*held, "DA");
    // The raw value is looked at as well as the getter, because a setter and getter that both
    // converted the text would still agree with each other.
    ASSERT_TRUE(da && da->GetType() == PdfValueString);
    CByteArray stored;
    da->AsString()->GetBytes(stored);
    EXPECT_EQ(Text(stored), "/Helv 12 Tf 0 g");
    // The style is a text string, so a character outside ASCII has to survive being stored and
    // read again. The last character is there for that.
    text->SetDS(Tsl::CUnicodeString(u"font: Helvetica 12pt; \u00e9"));
    EXPECT_EQ(text->GetDS(), Tsl::CUnicodeString(u"font: Helvetica 12pt; \u00e9"));
}

TEST_F(MarkupAnnotations, InkListAndPathPastTheirEndGiveNull)
{
    Tsl::CPtr<CPdfValue> list = Array({Numbers({1, 2, 3, 4})});
    Tsl::CPtr<CPdfDictionary> ink = Dict({{"Subtype", Name("Ink")}, {"InkList", list}});
    Tsl::CPtr<CInkAnnotationDictImpl> typed = Wrap<CInkAnnotationDictImpl>(ink.Get());
    EXPECT_EQ(typed->GetInkListCount(), 1);
    ASSERT_TRUE(typed->GetInkListAt(0));
    EXPECT_EQ(typed->GetInkListAt(0)->GetCount(), 4);
    // With one list stored, index 1 is the first past the end and 7 lies well beyond it. Both give
    // null and no error, so a caller can loop until null.
    EXPECT_FALSE(typed->GetInkListAt(1));
    EXPECT_FALSE(typed->GetInkListAt(7));
    Tsl::CPtr<IUnorderedDoubleArray> added = typed->AppendNewInkList();
    ASSERT_TRUE(added);
    // The new list starts empty and is already part of InkList. A number added through it is found
    // again by a separate read of index 1, so it is no detached copy.
    added->AddDouble(5);
    EXPECT_EQ(typed->GetInkListAt(1)->GetDoubleAt(0), 5.0);

    Tsl::CPtr<CPdfDictionary> polygon = Dict({{"Subtype", Name("PolyLine")}, {"Path", Array({Numbers({0, 0})})}});
    Tsl::CPtr<CPolygonOrPolylineAnnotationDictImpl> path = Wrap<CPolygonOrPolylineAnnotationDictImpl>(polygon.Get());
    EXPECT_TRUE(path->GetPathAt(0));
    EXPECT_FALSE(path->GetPathAt(1));
    Tsl::CPtr<CPdfDictionary> empty = Dict();
    // A missing Path reads the same way as an index past the end, so null does not tell the two
    // apart. The same holds for InkList on the next line.
    EXPECT_FALSE(Wrap<CPolygonOrPolylineAnnotationDictImpl>(empty.Get())->GetPathAt(0));
    EXPECT_FALSE(Wrap<CInkAnnotationDictImpl>(empty.Get())->GetInkListAt(3));
}

TEST_F(MarkupAnnotations, RichTextFromAStreamIsReadUpToABound)
{
    Tsl::CPtr<CPdfDictionary> small = Dict({{"RC", StreamRef(10, "<body>hi</body>")}});
    Tsl::CPtr<CMarkupAnnotationDictImpl> typed = Wrap<CMarkupAnnotationDictImpl>(small.Get());
    // The kind is that of the value behind the reference, and for a stream that is its dictionary.
    // Callers should expect this kind, not a reference, when the rich text is held in a stream.
    EXPECT_EQ(typed->GetRCKind(), PdfValueDictionary);
    Tsl::CArray<unsigned char> read;
    ASSERT_TRUE(typed->GetRCAsBytes(read));
    EXPECT_EQ(Text(read), "<body>hi</body>");
    // A stream past the bound of a string value is no value, and the read
    // holds nothing of it.
    const std::string huge(static_cast<std::size_t>(CPdfReadLimits::DefaultMaxStringStreamBytes) + 1, 'x');
    Tsl::CPtr<CPdfDictionary> big = Dict({{"RC", StreamRef(11, huge)}});
    Tsl::CPtr<CFreeTextAnnotationDictImpl> text = Wrap<CFreeTextAnnotationDictImpl>(big.Get());
    // The buffer still holds the 15 bytes of the earlier successful read. The failed read must
    // empty it, so that a caller who ignores the result does not take old text for this one.
    EXPECT_FALSE(text->GetRCAsBytes(read));
    EXPECT_EQ(read.GetSize(), 0u);
}

TEST_F(MarkupAnnotations, OwnKeysReadTheirKindsAndDefaults)
{
    Tsl::CPtr<CPdfDictionary> line = Dict({{"L", Numbers({1, 2, 3, 4})}, {"LE", Array({Name("OpenArrow"), Name("None")})},
                                           {"CP", Name("Top")}, {"IT", Name("LineDimension")}});
    Tsl::CPtr<CLineAnnotationDictImpl> typed = Wrap<CLineAnnotationDictImpl>(line.Get());
    // L and LE are read by index. The end styles come from names in an array, and each is turned
    // into its enumeration value on its own.
    EXPECT_EQ(typed->GetLCount(), 4);
    EXPECT_EQ(typed->GetLAt(3), 4.0);
    EXPECT_EQ(typed->GetLEAt(0), AnnotationDictLE_OpenArrow);
    EXPECT_EQ(typed->GetLEAt(1), AnnotationDictLE_None);
    EXPECT_EQ(typed->GetCP(), LineAnnotationDictCP_Top);
    EXPECT_EQ(typed->GetIT(), AnnotationDictIT_LineDimension);
    // LL was never stored, and the reads before this line must not have added it.
    EXPECT_FALSE(typed->HasLL());
    Tsl::CPtr<CPdfDictionary> stamp = Dict({{"Name", Name("Custom")}});
    Tsl::CPtr<CRubberStampAnnotationDictImpl> rubber = Wrap<CRubberStampAnnotationDictImpl>(stamp.Get());
    // Custom is not in the table of stamp names, so the enumeration read gives -1. GetNameName
    // returns the stored name itself and is the way to tell an unknown name from a missing one.
    EXPECT_EQ(rubber->GetName(), -1);
    EXPECT_EQ(rubber->GetNameName(), Tsl::CString("Custom"));
    Tsl::CPtr<CPdfDictionary> note = Dict({{"Name", Name("Comment")}});
    EXPECT_EQ(Wrap<CTextAnnotationDictImpl>(note.Get())->GetName(), TextAnnotationDictName_Comment);
    // Open is absent from this dictionary and reads as false, with no error.
    EXPECT_FALSE(Wrap<CTextAnnotationDictImpl>(note.Get())->GetOpen());
    Tsl::CPtr<CPdfDictionary> sound = Dict();
    // Sound is marked as required in the key table, but a read of a dictionary without it gives
    // null. The flag does not make the getter fail, so callers must check the pointer.
    EXPECT_FALSE(Wrap<CSoundAnnotationDictImpl>(sound.Get())->GetSound());
    EXPECT_EQ(Wrap<CSoundAnnotationDictImpl>(sound.Get())->GetName(), -1);
}

} // namespace
