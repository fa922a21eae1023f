// What the typed getters hand out for the keys of a dictionary: every whole-
// array wrapper of a key works on the one array that stands there, a key's
// class reads any dictionary, a down-cast of a dictionary the library made
// writes the subclass's names, and a get-or-create that meets a value of
// another alternative is the host's error.
#include "Typified.AcroFormDictImpl.h"
#include "Typified.ActionsDictImpl.h"
#include "Typified.AnnotationDictImpl.h"
#include "Typified.EmbeddedFileStreamDict.h"
#include "Typified.EncryptionDictImpl.h"
#include "Typified.FieldDictImpl.h"
#include "Typified.FileSpecificationDictImpl.h"
#include "Typified.FolderDictImpl.h"
#include "Typified.FontDictImpl.h"
#include "Typified.GetOCGStateActionDictImpl.h"
#include "Typified.ImageDictImpl.h"
#include "Typified.LinkAnnotationDictImpl.h"
#include "Typified.OptionalContentGroupDict.h"
#include "Typified.OptionalContentMembershipDict.h"
#include "Typified.SimpleFontDictImpl.h"
#include "Typified.SoundActionDictImpl.h"
#include "Typified.Type1FontDictImpl.h"
#include "Typified.URIActionDict.h"
#include "Typified.UnorderedActionStateTypeEnumOptionalContentGroupDictArray.h"
#include "Typified.WidgetAnnotationDictImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <string>

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

namespace {

// The fixture is both a gtest test and a typed document, so a test calls Wrap, Dict and Factory
// directly, on a document of its own. The helpers below return their results as CPdfValue
// pointers, so that values of different kinds can stand together in the braces of Dict and Array.
class KeyViews : public ::testing::Test, public CTypifiedDocument {
protected:
    static Tsl::CPtr<CPdfValue> Int(std::int64_t value)
    {
        return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Int(value).Get());
    }
    static Tsl::CPtr<CPdfValue> Real(double value)
    {
        return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Real(value).Get());
    }
    // Gives a second pointer to the same dictionary under its base type. Nothing is cloned here.
    Tsl::CPtr<CPdfValue> Of(const Tsl::CPtr<CPdfDictionary>& dictionary)
    {
        return Tsl::CPtr<CPdfValue>(dictionary.Get());
    }
    // Makes an item by its registered class name and casts it to the interface asked for. The
    // result is null when the class does not implement I, so callers assert on it before they use
    // it.
    template <class I> Tsl::CPtr<I> New(const char16_t* name)
    {
        Tsl::CPtr<ITypifiedItem> item;
        Factory()->CreateTypifiedNew(item, Tsl::CUnicodeString(name));
        return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
    }
    // Takes an interface pointer and casts it to CTypifiedItem, which gives access to the
    // dictionary whose text is compared.
    std::string TextOf(ITypifiedItem* item) { return Text(Tsl::CheckedCast<CTypifiedItem>(item)->GetDictionary()); }
};

} // namespace

// Both wrappers are taken while State is still absent, so neither can have been handed an array at
// that time. They agree afterwards only if an edit looks the array up under the key again.
TEST_F(KeyViews, TwoWrappersOfAnAbsentArrayKeyWorkOnOneArray)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Type", Name("Action")}, {"S", Name("SetOCGState")}});
    Tsl::CPtr<CGetOCGStateActionDictImpl> action = Wrap<CGetOCGStateActionDictImpl>(dictionary.Get());
    const std::string before = Text(dictionary.Get());
    Tsl::CPtr<IUnorderedActionStateTypeEnumOptionalContentGroupDictArray> first = action->GetState();
    Tsl::CPtr<IUnorderedActionStateTypeEnumOptionalContentGroupDictArray> second = action->GetState();
    EXPECT_EQ(first->GetCount(), 0);
    EXPECT_EQ(Text(dictionary.Get()), before); // the reads wrote nothing
    // This add has to create the array under State. If the second wrapper then made an array of
    // its own, ON would be lost; the alternating adds show that the order ON, OFF, Toggle
    // survives.
    first->AddActionStateTypeEnum(ActionStateType_ON);
    second->AddActionStateTypeEnum(ActionStateType_OFF);
    first->AddActionStateTypeEnum(ActionStateType_Toggle);
    EXPECT_EQ(Text(dictionary.Get()), "<</Type/Action/S/SetOCGState/State[/ON /OFF /Toggle]>>");
    EXPECT_EQ(first->GetCount(), 3);
    EXPECT_EQ(second->GetCount(), 3);
    EXPECT_EQ(second->GetActionStateTypeEnumAt(2), ActionStateType_Toggle);
}

// A bare name under State counts as a list of one. Reading keeps it a name, and the first add
// turns it into an array with the old value in front.
TEST_F(KeyViews, TwoWrappersOfASingleValueWorkOnOneArray)
{
    Tsl::CPtr<CPdfDictionary> dictionary =
        Dict({{"Type", Name("Action")}, {"S", Name("SetOCGState")}, {"State", Name("ON")}});
    Tsl::CPtr<CGetOCGStateActionDictImpl> action = Wrap<CGetOCGStateActionDictImpl>(dictionary.Get());
    Tsl::CPtr<IUnorderedActionStateTypeEnumOptionalContentGroupDictArray> first = action->GetState();
    Tsl::CPtr<IUnorderedActionStateTypeEnumOptionalContentGroupDictArray> second = action->GetState();
    EXPECT_EQ(first->GetCount(), 1);
    EXPECT_EQ(first->GetActionStateTypeEnumAt(0), ActionStateType_ON);
    EXPECT_EQ(Text(dictionary.Get()), "<</Type/Action/S/SetOCGState/State/ON>>");
    // Here /ON becomes [/ON /OFF]. The first wrapper was taken while a name stood there, and it
    // must append Toggle to the new array instead of converting the old name again.
    second->AddActionStateTypeEnum(ActionStateType_OFF);
    first->AddActionStateTypeEnum(ActionStateType_Toggle);
    EXPECT_EQ(Text(dictionary.Get()), "<</Type/Action/S/SetOCGState/State[/ON /OFF /Toggle]>>");
    EXPECT_EQ(first->GetCount(), 3);
    // A wrapper follows its key: an array set there later is the one it works on.
    dictionary->SetAt(Tsl::CString("State"), values.Array({values.Name("OFF")}).Get());
    // The count drops from 3 to 1 because the replaced array is no longer consulted, although both
    // wrappers were used on it before.
    EXPECT_EQ(first->GetCount(), 1);
    EXPECT_EQ(second->GetActionStateTypeEnumAt(0), ActionStateType_OFF);
}

// Whether a down-cast writes depends on where the dictionary came from: one made through the
// factory or a create method receives the subclass's S or Subtype, while one built as file content
// stays as it was.
TEST_F(KeyViews, ADownCastOfADictionaryTheLibraryMadeWritesTheSubclassNames)
{
    Tsl::CPtr<ILinkAnnotationDict> link = New<ILinkAnnotationDict>(u"Typified.LinkAnnotationDict");
    ASSERT_TRUE(link);
    Tsl::CPtr<IActionsDict> made = link->CreateA(false);
    ASSERT_TRUE(made);
    Tsl::CPtr<IURIActionDict> uri = made->AsURIActionDict();
    ASSERT_TRUE(uri);
    // The text is read through the base item, not through the cast result, which shows that both
    // views stand on one dictionary.
    EXPECT_EQ(TextOf(made.Get()), "<</Type/Action/S/URI>>");
    Tsl::CPtr<IAnnotationDict> annotation = New<IAnnotationDict>(u"Typified.AnnotationDict");
    ASSERT_TRUE(annotation);
    Tsl::CPtr<IWidgetAnnotationDict> widget = annotation->AsWidgetAnnotationDict();
    ASSERT_TRUE(widget);
    EXPECT_EQ(TextOf(annotation.Get()), "<</Type/Annot/Subtype/Widget>>");
    // A down-cast of a dictionary of a file writes nothing.
    Tsl::CPtr<CPdfDictionary> read = Dict({{"Type", Name("Action")}});
    Tsl::CPtr<CActionsDictImpl> action = Wrap<CActionsDictImpl>(read.Get());
    // The cast succeeds although S is absent, so a missing kind is no reason to refuse, and the
    // view still leaves S unwritten.
    EXPECT_TRUE(action->AsURIActionDict());
    EXPECT_EQ(Text(read.Get()), "<</Type/Action>>");
}

TEST_F(KeyViews, AKeysClassReadsADictionaryWhateverItsTypeSays)
{
    // An embedded file stream with a stray Type is still the attachment.
    Tsl::CPtr<CPdfValue> stream = Ref(5, Of(Dict({{"Type", Name("EmbeddedFiles")}, {"Length", Int(0)}})));
    Tsl::CPtr<CPdfDictionary> files = Dict({{"F", stream}});
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Type", Name("Filespec")}, {"EF", Of(files)}});
    Tsl::CPtr<CFileSpecificationDictImpl> attachment = Wrap<CFileSpecificationDictImpl>(dictionary.Get());
    // The entry must be found although the Type of the stream it refers to is EmbeddedFiles; a
    // check of the kind here would hide the attachment.
    EXPECT_TRUE(attachment->GetEFEntry(Tsl::CString("F")));
    // A font is viewed as the kind asked, whatever its Subtype says.
    Tsl::CPtr<CPdfDictionary> multiple =
        Dict({{"Type", Name("Font")}, {"Subtype", Name("MMType1")}, {"BaseFont", Name("Minion_367_wt")}});
    Tsl::CPtr<CFontDictImpl> font = Wrap<CFontDictImpl>(multiple.Get());
    // The view is reached in two steps, font to simple font to Type 1, and neither step may refuse
    // the Subtype MMType1.
    Tsl::CPtr<ISimpleFontDict> simple = font->AsSimpleFontDict();
    ASSERT_TRUE(simple);
    Tsl::CPtr<IType1FontDict> type1 = simple->AsType1FontDict();
    ASSERT_TRUE(type1);
    EXPECT_EQ(type1->GetBaseFont().Std(), "Minion_367_wt");
    Tsl::CPtr<CPdfDictionary> trueType = Dict({{"Type", Name("Font")}, {"Subtype", Name("TrueType")}});
    // Even a Subtype that plainly names another kind of font does not make the cast return null.
    EXPECT_TRUE(Wrap<CSimpleFontDictImpl>(trueType.Get())->AsType1FontDict());
}

// A get-or-create has three outcomes over an existing value: the form asked for is returned,
// another permitted form is an internal error, and a kind the key does not permit is reported as
// an invalid file.
TEST_F(KeyViews, AGetOrCreateOverAnotherAlternativeIsTheHostsError)
{
    // Next holding an array of actions: the dictionary form does not fit.
    Tsl::CPtr<CPdfDictionary> chained = Dict({{"S", Name("URI")}, {"Next", Array({Of(Dict({{"S", Name("URI")}}))})}});
    Tsl::CPtr<CActionsDictImpl> action = Wrap<CActionsDictImpl>(chained.Get());
    // Taken before the failing calls to show that they leave the array in place. Replacing it with
    // a new dictionary would drop the actions it chains.
    const std::string before = Text(chained.Get());
    ErrorTest::ExpectInternalError([&] { action->GetOrCreateNext(false); });
    // The refusal must be the same for both values of the argument, since it concerns the value
    // already stored.
    ErrorTest::ExpectInternalError([&] { action->GetOrCreateNext(true); });
    EXPECT_EQ(Text(chained.Get()), before);
    // An optional content membership where a group is asked.
    Tsl::CPtr<CPdfDictionary> annotation = Dict({{"Type", Name("Annot")}, {"OC", Of(Dict({{"Type", Name("OCMD")}}))}});
    Tsl::CPtr<CAnnotationDictImpl> annot = Wrap<CAnnotationDictImpl>(annotation.Get());
    // Unlike the views of fonts above, Type matters here: it decides which of the two alternatives
    // the key holds, so OCMD refuses the group form and satisfies the membership form.
    ErrorTest::ExpectInternalError([&] { annot->GetOrCreateOCAsOptionalContentGroupDict(false); });
    EXPECT_TRUE(annot->GetOrCreateOCAsOptionalContentMembershipDict(false));
    // A kind the key does not allow is the file's damage.
    Tsl::CPtr<CPdfDictionary> damaged = Dict({{"S", Name("URI")}, {"Next", Int(5)}});
    // The number 5 is neither a dictionary nor an array, so the error blames the file's content,
    // not the caller's choice of method.
    ErrorTest::ExpectCheckError("ERR_QUILLON_INVALID_FILE",
                                [&] { Wrap<CActionsDictImpl>(damaged.Get())->GetOrCreateNext(false); });
}

TEST_F(KeyViews, KeysReadAsIntegersTakeRealsThatHoldWholeNumbers)
{
    Tsl::CPtr<CPdfDictionary> encryption = Dict({{"Filter", Name("Standard")}, {"V", Real(4.0)}});
    EXPECT_EQ(Wrap<CEncryptionDictImpl>(encryption.Get())->GetV(), 4);
    Tsl::CPtr<CPdfDictionary> halved = Dict({{"Filter", Name("Standard")}, {"V", Real(4.5)}});
    // A real with a fraction is not rounded or cut to 4; the getter answers 0 instead.
    EXPECT_EQ(Wrap<CEncryptionDictImpl>(halved.Get())->GetV(), 0);
    Tsl::CPtr<CPdfDictionary> folder = Dict({{"Type", Name("Folder")}, {"Free", Array({Real(5.0), Int(7)})}});
    Tsl::CPtr<CFolderDictImpl> wrapped = Wrap<CFolderDictImpl>(folder.Get());
    EXPECT_EQ(wrapped->GetFreeAt(0), 5);
    EXPECT_EQ(wrapped->GetFreeAt(1), 7);
    // Writes stay integers.
    wrapped->SetFreeAt(0, 6);
    // The element read from 5.0 is written as 6 without a decimal point, and its neighbour 7 is
    // untouched.
    EXPECT_EQ(Text(folder.Get()), "<</Type/Folder/Free[6 7]>>");
}

TEST_F(KeyViews, ASoundActionPlaysAtFullVolumeWhenItSaysNothing)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"S", Name("Sound")}});
    EXPECT_EQ(Wrap<CSoundActionDictImpl>(dictionary.Get())->GetVolume(), 1.0);
    Tsl::CPtr<CPdfDictionary> quiet = Dict({{"S", Name("Sound")}, {"Volume", Real(0.0)}});
    // A stored zero must stay distinct from an absent key; a getter that took 0.0 for missing
    // would play a silent sound at full volume.
    EXPECT_EQ(Wrap<CSoundActionDictImpl>(quiet.Get())->GetVolume(), 0.0);
}

TEST_F(KeyViews, ADefaultAppearanceIsStoredAsBytesNeverAsUtf16)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Type", Name("Annot")}, {"Subtype", Name("Widget")}});
    Tsl::CPtr<CWidgetAnnotationDictImpl> widget = Wrap<CWidgetAnnotationDictImpl>(dictionary.Get());
    widget->SetDA(Tsl::CUnicodeString(u"/Helv 12 Tf 0 g"));
    EXPECT_EQ(Text(dictionary.Get()), "<</Type/Annot/Subtype/Widget/DA(/Helv 12 Tf 0 g)>>");
    // A font name no single-byte encoding holds: its UTF-8 bytes, no byte-order mark.
    widget->SetDA(Tsl::CUnicodeString(u"/\u6587 9 Tf"));
    CByteArray bytes;
    // The raw bytes are read because GetDA would decode them and hide which encoding was stored.
    // U+6587 is E6 96 87 in UTF-8.
    ASSERT_TRUE(Tsl::CheckedCast<CTypifiedItem>(widget.Get())->GetByteString(Tsl::CString("DA"), bytes));
    EXPECT_EQ(Text(bytes), "/\xE6\x96\x87 9 Tf");
}

TEST_F(KeyViews, ADefaultAppearanceReadsBackAsSetForAFieldAWidgetAndTheForm)
{
    // Text in PDFDocEncoding, text that needs UTF-8, and text whose
    // PDFDocEncoding bytes would read as UTF-8 ("Ã©" is C3 A9, "é" in
    // UTF-8): each reads back as it was set, and is stored as bytes.
    struct TCase {
        const char16_t* text;
        // The space after an escape such as \xE9 matters: a hex digit directly behind it would be
        // taken as part of the escape.
        const char* bytes;
    };
    // U+00E9 alone fits one byte, E9. Beside U+6587 the whole string goes to UTF-8, so the same
    // letter becomes C3 A9. U+00C3 U+00A9 would fit as C3 A9 but would read back as U+00E9, so it
    // is stored as C3 83 C2 A9. FE FF is not valid UTF-8, so the single bytes can stay.
    const TCase cases[] = {
        {u"/Helv 12 Tf 0 g", "/Helv 12 Tf 0 g"},
        {u"/F\u00e9 9 Tf 0 g", "/F\xE9 9 Tf 0 g"},
        {u"/F\u00e9\u6587 9 Tf 0 g", "/F\xC3\xA9\xE6\x96\x87 9 Tf 0 g"},
        {u"/F\u00c3\u00a9 9 Tf", "/F\xC3\x83\xC2\xA9 9 Tf"},
        {u"/\u00fe\u00ff 9 Tf", "/\xFE\xFF 9 Tf"},
    };
    struct THolder {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the fixture is passed
        // in as an argument.
        Tsl::CPtr<CTypifiedItem> (*wrap)(KeyViews&, CPdfDictionary*);
    };
    const THolder holders[] = {
        {"widget",
         [](KeyViews& self, CPdfDictionary* d) {
             return Tsl::CPtr<CTypifiedItem>(self.Wrap<CWidgetAnnotationDictImpl>(d).Get());
         }},
        {"field",
         [](KeyViews& self, CPdfDictionary* d) {
             return Tsl::CPtr<CTypifiedItem>(self.Wrap<CFieldDictImpl>(d).Get());
         }},
        {"form",
         [](KeyViews& self, CPdfDictionary* d) {
             return Tsl::CPtr<CTypifiedItem>(self.Wrap<CAcroFormDictImpl>(d).Get());
         }},
    };
    for (const THolder& holder : holders) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(holder.what) + ": " + c.bytes);
            // A new empty dictionary for each pair of holder and case keeps an earlier DA from
            // satisfying a later check.
            Tsl::CPtr<CPdfDictionary> dictionary = Dict();
            Tsl::CPtr<CTypifiedItem> item = holder.wrap(*this, dictionary.Get());
            const Tsl::CUnicodeString text(c.text);
            Tsl::CUnicodeString read;
            // SetDA and GetDA are called through three separate interfaces, so the casts find the
            // one this item has. The last branch asserts, so a holder of a further kind fails
            // instead of being skipped.
            if (auto* widget = dynamic_cast<IWidgetAnnotationDict*>(item.Get())) {
                widget->SetDA(text);
                read = widget->GetDA();
            } else if (auto* field = dynamic_cast<IFieldDict*>(item.Get())) {
                field->SetDA(text);
                read = field->GetDA();
            } else {
                auto* form = dynamic_cast<IAcroFormDict*>(item.Get());
                ASSERT_TRUE(form);
                form->SetDA(text);
                read = form->GetDA();
            }
            EXPECT_EQ(read.ToUtf8(), text.ToUtf8());
            // The round trip alone would pass with any reversible storage, UTF-16 included, so the
            // stored bytes are compared as well.
            CByteArray bytes;
            ASSERT_TRUE(item->GetByteString(Tsl::CString("DA"), bytes));
            EXPECT_EQ(Text(bytes), c.bytes);
        }
    }
}

TEST_F(KeyViews, AFilesDefaultAppearanceReadsAsUtf8WhereItsBytesAreUtf8AndElseAsPdfDocEncoding)
{
    struct TCase {
        const char* bytes;
        const char16_t* text;
    };
    // E9 followed by a space is no UTF-8 sequence, so it reads as the single-byte letter U+00E9;
    // C3 A9 is one and gives the same letter. C3 before a space lacks its second byte and reads as
    // U+00C3. FE and FF do not occur in UTF-8, so they become two letters and not a byte-order
    // mark.
    const TCase cases[] = {
        {"/Helv 12 Tf", u"/Helv 12 Tf"},
        {"/F\xE9 9 Tf", u"/F\u00e9 9 Tf"},          // no UTF-8
        {"/F\xC3\xA9 9 Tf", u"/F\u00e9 9 Tf"},      // UTF-8
        {"/F\xC3 9 Tf", u"/F\u00c3 9 Tf"},          // a sequence cut short
        {"\xFE\xFF 9 Tf", u"\u00fe\u00ff 9 Tf"},    // no UTF-16 here
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The bytes go straight into the dictionary because SetDA would not produce all of them:
        // it stores U+00E9 as E9, not as C3 A9.
        Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"DA", Tsl::CPtr<CPdfValue>(values.String(c.bytes).Get())}});
        EXPECT_EQ(Wrap<CFieldDictImpl>(dictionary.Get())->GetDA().ToUtf8(), Tsl::CUnicodeString(c.text).ToUtf8());
    }
}

TEST_F(KeyViews, AnImagesImpliedDecodeIsTheArrayItsWritesStartFrom)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Type", Name("XObject")},
                                                 {"Subtype", Name("Image")},
                                                 {"ColorSpace", Name("DeviceRGB")},
                                                 {"BitsPerComponent", Int(8)}});
    Tsl::CPtr<CImageDictImpl> image = Wrap<CImageDictImpl>(dictionary.Get());
    // With Decode absent, the count comes from the colour space: DeviceRGB has three components
    // with a minimum and a maximum each, 3 x 2 = 6, by default 0 1 0 1 0 1.
    EXPECT_EQ(image->GetDecodeCount(), 6);
    // Writing an empty array here would make HasDecode true and replace the six implied values
    // with none.
    image->ClearDecode(); // an absent key stays absent
    EXPECT_FALSE(image->HasDecode());
    // Index 6 is the end of the implied array. The six defaults have to be written out first, or
    // the index would lie beyond an empty array; with the new value the count is 7.
    image->InsertDecodeAt(6, 0.5);
    EXPECT_EQ(image->GetDecodeCount(), 7);
    EXPECT_EQ(image->GetDecodeAt(1), 1.0);
    // Removing the key brings the implied six back, so the append below gives 7 values again, not
    // 8.
    image->RemoveDecode();
    image->AppendDecode(0.25);
    EXPECT_EQ(image->GetDecodeCount(), 7);
    EXPECT_EQ(image->GetDecodeAt(6), 0.25);
    // Index 5 is the implied maximum of the third component, which shows that the defaults stand
    // in front of the appended value.
    EXPECT_EQ(image->GetDecodeAt(5), 1.0);
}
