// The generated multimedia dictionaries: their registered names and key
// tables, the defaults that follow the standard, multi-language text, the
// sound down-cast of a stream, the down-casts of renditions, media clips and
// media offsets, a file holding every kind read through the classes and
// walked by quillon-dicts, and a rendition tree made here that qpdf checks and
// shows as it was built.
#include "DictsWalk.h"
#include "ErrorTestSupport.h"
#include "PdfTextBuilder.h"
#include "ReadPurityTestSupport.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Typified.Enumerations.h"
#include "Typified.FloatingWindowParametersDictImpl.h"
#include "Typified.MediaClipDataDictImpl.h"
#include "Typified.MediaClipDataMHBEDictImpl.h"
#include "Typified.MediaClipDictImpl.h"
#include "Typified.MediaClipSectionDictImpl.h"
#include "Typified.MediaClipSectionMHBEDictImpl.h"
#include "Typified.MediaCriteriaDictImpl.h"
#include "Typified.MediaDurationDictImpl.h"
#include "Typified.MediaOffsetDictImpl.h"
#include "Typified.MediaOffsetFrameDictImpl.h"
#include "Typified.MediaOffsetMarkerDictImpl.h"
#include "Typified.MediaOffsetTimeDictImpl.h"
#include "Typified.MediaPermissionsDictImpl.h"
#include "Typified.MediaPlayParametersDictImpl.h"
#include "Typified.MediaPlayParametersMHBEDictImpl.h"
#include "Typified.MediaPlayerInfoDictImpl.h"
#include "Typified.MediaPlayersDictImpl.h"
#include "Typified.MediaRenditionDictImpl.h"
#include "Typified.MediaScreenParametersDictImpl.h"
#include "Typified.MediaScreenParametersMHBEDictImpl.h"
#include "Typified.MinimumBitDepthDictImpl.h"
#include "Typified.MinimumScreenSizeDictImpl.h"
#include "Typified.RenditionActionDict.h"
#include "Typified.ScreenAnnotationDict.h"
#include "Typified.MovieActivationDictImpl.h"
#include "Typified.MovieDictImpl.h"
#include "Typified.NameTreeNode.h"
#include "Typified.PageObject.h"
#include "Typified.RenditionDictImpl.h"
#include "Typified.RenditionMHBEDictImpl.h"
#include "Typified.SelectorRenditionDictImpl.h"
#include "Typified.SlideshowDictImpl.h"
#include "Typified.SoftwareIdentifierDictImpl.h"
#include "Typified.SoundDictImpl.h"
#include "Typified.StreamDictImpl.h"
#include "Typified.TimespanDictImpl.h"
#include "Typified.UnorderedIntByteStringArray.h"
#include "Typified.XObjectDict.h"
#include "TypifiedTestSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ErrorTest::ExpectCheckError;
using ErrorTest::ExpectInternalError;

using TRegistered = TypifiedTest::TRegisteredWithKeys;

// These fragments hold the key rows that several classes have in common, so a derived class's
// expected table can be built as its own rows followed by those of its base. Each fragment ends in
// a space, the separator that the joined string needs. The result is compared as one string, so
// the order of the rows and the trailing space both count.
const std::string RenditionRows = "Type:0 S:0r N:0 MH:0 BE:0 ";
const std::string StreamRows = "Length:0r Filter:0 DecodeParms:0 F:2 FFilter:2 FDecodeParms:2 DL:5 ";
const std::string OffsetRows = "Type:0 S:0r ";
const std::string ClipRows = "Type:0 S:0r N:0 ";

// The expected table is built on the first call and shared by later ones. Each row pairs a
// registered name with a check for the interface the created object must have and with the key
// rows its class must declare.
const std::vector<TRegistered>& Registered()
{
    // The joined strings are static because the table takes their characters through c_str(): a
    // plain local would be gone after the first call while the table lives on. They must also
    // stand before the table, which reads them while it is being built. For a selector the join
    // gives "R:0r Type:0 S:0r N:0 MH:0 BE:0 ".
    static const std::string sound = "Type:0 R:0r C:0 B:0 E:0 CO:0 CP:0 " + StreamRows;
    static const std::string time = "T:0r " + OffsetRows;
    static const std::string frame = "F:0r " + OffsetRows;
    static const std::string marker = "M:0r " + OffsetRows;
    static const std::string data = "D:0r CT:0 P:0 Alt:0 PL:0 MH:0 BE:0 " + ClipRows;
    static const std::string section = "D:0r Alt:0 MH:0 BE:0 " + ClipRows;
    static const std::string media = "C:0 P:0 SP:0 " + RenditionRows;
    static const std::string selector = "R:0r " + RenditionRows;
    static const std::vector<TRegistered> table = {
        {u"Typified.MovieDict", &IsA<IMovieDict>, "F:0r Aspect:0 Rotate:0 Poster:0 "},
        {u"Typified.MovieActivationDict", &IsA<IMovieActivationDict>,
         "Start:0 Duration:0 Rate:0 Volume:0 ShowControls:0 Mode:0 Synchronous:0 FWScale:0 FWPosition:0 "},
        {u"Typified.SoundDict", &IsA<ISoundDict>, sound.c_str()},
        {u"Typified.TimespanDict", &IsA<ITimespanDict>, "Type:0 S:0r V:5r "},
        {u"Typified.MediaDurationDict", &IsA<IMediaDurationDict>, "Type:0 S:0r T:0 "},
        {u"Typified.MediaOffsetDict", &IsA<IMediaOffsetDict>, OffsetRows.c_str()},
        {u"Typified.MediaOffsetTimeDict", &IsA<IMediaOffsetTimeDict>, time.c_str()},
        {u"Typified.MediaOffsetFrameDict", &IsA<IMediaOffsetFrameDict>, frame.c_str()},
        {u"Typified.MediaOffsetMarkerDict", &IsA<IMediaOffsetMarkerDict>, marker.c_str()},
        {u"Typified.SoftwareIdentifierDict", &IsA<ISoftwareIdentifierDict>, "Type:0 U:0r L:0 LI:0 H:0 HI:0 OS:0 "},
        {u"Typified.MediaPlayerInfoDict", &IsA<IMediaPlayerInfoDict>, "Type:0 PID:0r MH:0 BE:0 "},
        {u"Typified.MediaPlayersDict", &IsA<IMediaPlayersDict>, "Type:0 MU:0 A:0 NU:0 "},
        {u"Typified.MediaClipDict", &IsA<IMediaClipDict>, ClipRows.c_str()},
        {u"Typified.MediaClipDataDict", &IsA<IMediaClipDataDict>, data.c_str()},
        {u"Typified.MediaClipDataMHBEDict", &IsA<IMediaClipDataMHBEDict>, "BU:0 "},
        {u"Typified.MediaPermissionsDict", &IsA<IMediaPermissionsDict>, "Type:0 TF:0 "},
        {u"Typified.MediaClipSectionDict", &IsA<IMediaClipSectionDict>, section.c_str()},
        {u"Typified.MediaClipSectionMHBEDict", &IsA<IMediaClipSectionMHBEDict>, "B:0 E:0 "},
        {u"Typified.MediaCriteriaDict", &IsA<IMediaCriteriaDict>, "Type:0 A:0 C:0 O:0 S:0 R:0 D:0 Z:0 V:0 P:0 L:0 "},
        {u"Typified.MinimumBitDepthDict", &IsA<IMinimumBitDepthDict>, "Type:0 V:0r M:0 "},
        {u"Typified.MinimumScreenSizeDict", &IsA<IMinimumScreenSizeDict>, "Type:0 V:0r M:0 "},
        {u"Typified.MediaPlayParametersDict", &IsA<IMediaPlayParametersDict>, "Type:0 PL:0 MH:0 BE:0 "},
        {u"Typified.MediaPlayParametersMHBEDict", &IsA<IMediaPlayParametersMHBEDict>, "V:0 C:0 F:0 D:0 A:0 RC:0 "},
        {u"Typified.MediaScreenParametersDict", &IsA<IMediaScreenParametersDict>, "Type:0 MH:0 BE:0 "},
        {u"Typified.MediaScreenParametersMHBEDict", &IsA<IMediaScreenParametersMHBEDict>, "W:0 B:0 O:0 M:0 F:0 "},
        {u"Typified.FloatingWindowParametersDict", &IsA<IFloatingWindowParametersDict>,
         "Type:0 D:0r RT:0 P:0 O:0 T:0 UC:0 R:0 TT:0 "},
        {u"Typified.RenditionDict", &IsA<IRenditionDict>, RenditionRows.c_str()},
        {u"Typified.MediaRenditionDict", &IsA<IMediaRenditionDict>, media.c_str()},
        {u"Typified.SelectorRenditionDict", &IsA<ISelectorRenditionDict>, selector.c_str()},
        {u"Typified.RenditionMHBEDict", &IsA<IRenditionMHBEDict>, "C:0 "},
        {u"Typified.SlideshowDict", &IsA<ISlideshowDict>, "Type:4r Subtype:4r Resources:4r StartResource:4r "},
    };
    return table;
}

TEST(TypifiedMultimedia, EachRegisteredNameCreatesItsClassWithItsKeyTable)
{
    // The loop below tests just the rows it finds, so a row lost from the table would go unnoticed
    // without this count. A class added to the table or taken from it needs the number changed
    // too.
    ASSERT_EQ(Registered().size(), 31u);
    for (const TRegistered& registered : Registered()) {
        const std::string name = Tsl::CUnicodeString(registered.name).ToUtf8();
        // The trace puts the class name into a failure message; the expectations in the loop would
        // otherwise look the same for all 31 rows.
        SCOPED_TRACE(name);
        Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString(registered.name));
        EXPECT_TRUE(registered.is(object.Get()));
        // This compares the whole table as text, so a missing key, an extra key, a changed flag or
        // a different order all fail here.
        EXPECT_EQ(KeyRows(registered.name), registered.keyRows);
    }
    // A kind's name creates that kind, not a sibling of it.
    Tsl::CPtr<Tsl::IObject> media = Tsl::CreateObject(Tsl::CUnicodeString(u"Typified.MediaRenditionDict"));
    EXPECT_FALSE(IsA<ISelectorRenditionDict>(media.Get()));
    Tsl::CPtr<Tsl::IObject> base = Tsl::CreateObject(Tsl::CUnicodeString(u"Typified.MediaOffsetDict"));
    // The base name gives a plain offset with no kind of its own. A caller who wants the frame's
    // keys goes through AsMediaOffsetFrame, as the offset test further down does.
    EXPECT_FALSE(IsA<IMediaOffsetFrameDict>(base.Get()));
}

// The fixture joins the test class with the helper document that supplies values, wrappers and the
// factory. The tests keep the raw dictionary as well as the typed wrapper over it, so they can
// check both what a getter answers and what was really written.
class Multimedia : public ::testing::Test, public CTypifiedDocument {
protected:
    // The bytes come as a string_view so that their length travels with them. Strings with zero
    // bytes inside, such as the UTF-16 text used below, would be cut short if passed as a plain C
    // string.
    Tsl::CPtr<CPdfValue> String(std::string_view bytes) { return Tsl::CPtr<CPdfValue>(values.String(bytes).Get()); }
    // A new item of the class in a new object of the document, by its name.
    template <class I> Tsl::CPtr<I> New(const char16_t* name)
    {
        // The factory fills a pointer to the general item interface, and the dynamic_cast then
        // asks for the wanted one. A name that creates some other class therefore yields null
        // instead of a wrongly typed pointer, which is why callers assert on the result before
        // they go on.
        Tsl::CPtr<ITypifiedItem> item;
        Factory()->CreateTypifiedNew(item, Tsl::CUnicodeString(name));
        return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
    }
    static CPdfDictionary& DictionaryOf(ITypifiedItem* item)
    {
        // The reference points into the item and does not keep it alive. Passing a temporary, as
        // in DictionaryOf(x->GetB().Get()), works within a single expression because the temporary
        // lasts until that expression ends; the reference must not be kept beyond it.
        return *Tsl::CheckedCast<CTypifiedItem>(item)->GetDictionary();
    }
};

TEST_F(Multimedia, NewItemsCarryTheirKindNamesAndWrapsOfFileDictionariesWriteNone)
{
    // Creating an item by name writes the kind names into its new dictionary. Wrapping a
    // dictionary that is already there, as the second half of this test does, must leave it as
    // found.
    Tsl::CPtr<ISlideshowDict> slideshow = New<ISlideshowDict>(u"Typified.SlideshowDict");
    ASSERT_TRUE(slideshow);
    EXPECT_EQ(NameAt(DictionaryOf(slideshow.Get()), "Type"), "SlideShow");
    EXPECT_EQ(NameAt(DictionaryOf(slideshow.Get()), "Subtype"), "Embedded");
    Tsl::CPtr<ITimespanDict> span = New<ITimespanDict>(u"Typified.TimespanDict");
    ASSERT_TRUE(span);
    EXPECT_EQ(NameAt(DictionaryOf(span.Get()), "Type"), "Timespan");
    // A new timespan gets its S written along with its Type. A new rendition, below, gets its Type
    // alone, since its S has to tell a media rendition from a selector and the caller must set it.
    EXPECT_EQ(NameAt(DictionaryOf(span.Get()), "S"), "S");
    Tsl::CPtr<IMediaPlayParametersDict> play = New<IMediaPlayParametersDict>(u"Typified.MediaPlayParametersDict");
    EXPECT_EQ(NameAt(DictionaryOf(play.Get()), "Type"), "MediaPlayParams");
    // A set of play parameters has no kind name; nor is S written for a rendition.
    Tsl::CPtr<IMediaRenditionDict> rendition = New<IMediaRenditionDict>(u"Typified.MediaRenditionDict");
    EXPECT_EQ(NameAt(DictionaryOf(rendition.Get()), "Type"), "Rendition");
    // The getter of an enumerated name answers -1 when the key is absent. The count on the next
    // line confirms that Type is the single entry, so S was neither written at creation nor added
    // by this read.
    EXPECT_EQ(rendition->GetS(), -1);
    EXPECT_EQ(DictionaryOf(rendition.Get()).GetCount(), 1);
    // The class of this set has no Type among its key rows, so making one under MH must give a
    // dictionary with nothing in it.
    Tsl::CPtr<IMediaPlayParametersMHBEDict> set = play->CreateMH(false);
    EXPECT_EQ(DictionaryOf(set.Get()).GetCount(), 0);

    // A dictionary of a file, read: nothing is added.
    Tsl::CPtr<CPdfDictionary> found = Dict({{"V", ValueTest::CValues::Int(3)}});
    // The wrapper is laid over a dictionary with the single entry V 3. The integer reads as the
    // real number 3.0, the absent Type is reported as absent, and the count of 1 shows that
    // neither wrapping nor reading filled it in.
    Tsl::CPtr<CTimespanDictImpl> read = Wrap<CTimespanDictImpl>(found.Get());
    EXPECT_DOUBLE_EQ(read->GetV(), 3.0);
    EXPECT_FALSE(read->HasType());
    EXPECT_EQ(found->GetCount(), 1);
    // One that names another kind is not read as this one.
    Tsl::CPtr<CPdfDictionary> other = Dict({{"Type", Name("Foo")}});
    Tsl::CPtr<IRenditionDict> none;
    // The request names the wanted class, and a Type of Foo contradicts it. The result pointer
    // stays null, so the caller sees a missing value and no exception. An absent Type, as in the
    // timespan above, is no such contradiction.
    cell.TryGetTypifiedOfKind<CRenditionDictImpl>(other.Get(), none);
    EXPECT_FALSE(none);
}

// -- the defaults of the standard --------------------------------------------

TEST_F(Multimedia, AbsentRepeatCountWindowTypeOpacityRateAndVolumeReadTheStandardDefaults)
{
    // Three wrappers of different classes share this one empty dictionary. The single count check
    // after the reads therefore covers the getters of all three.
    Tsl::CPtr<CPdfDictionary> empty = Dict();
    Tsl::CPtr<CMediaPlayParametersMHBEDictImpl> play = Wrap<CMediaPlayParametersMHBEDictImpl>(empty.Get());
    EXPECT_DOUBLE_EQ(play->GetRC(), 1.0); // played once, not forever
    EXPECT_EQ(play->GetV(), 100);
    EXPECT_TRUE(play->GetA());
    EXPECT_FALSE(play->GetC());
    EXPECT_EQ(play->GetF(), 0);
    EXPECT_FALSE(play->GetD());
    Tsl::CPtr<CMediaScreenParametersMHBEDictImpl> screen = Wrap<CMediaScreenParametersMHBEDictImpl>(empty.Get());
    // The default has to differ from zero here, because 0 is a value of its own: it stands for a
    // floating window. A getter that answered 0 for an absent key would turn an embedded playback
    // into a floating one.
    EXPECT_EQ(screen->GetW(), 3); // embedded
    EXPECT_DOUBLE_EQ(screen->GetO(), 1.0); // opaque
    EXPECT_EQ(screen->GetM(), 0);
    EXPECT_EQ(screen->GetCountB(), 0);
    Tsl::CPtr<CMovieActivationDictImpl> activation = Wrap<CMovieActivationDictImpl>(empty.Get());
    EXPECT_DOUBLE_EQ(activation->GetRate(), 1.0);
    EXPECT_DOUBLE_EQ(activation->GetVolume(), 1.0);
    EXPECT_FALSE(activation->GetShowControls());
    // Mode is an enumerated name, so its absence reads as -1 and not as one of the modes. Code
    // that switches on the result has to expect that value.
    EXPECT_EQ(activation->GetMode(), -1);
    EXPECT_EQ(activation->GetCountStart(), 0);
    EXPECT_EQ(empty->GetCount(), 0); // the reads wrote nothing

    // What a dictionary holds is read as it stands; another kind gives the default.
    Tsl::CPtr<CPdfDictionary> held = Dict({{"RC", ValueTest::CValues::Int(0)}, {"W", ValueTest::CValues::Int(0)},
                                           {"O", ValueTest::CValues::Real(0.25)}, {"V", ValueTest::CValues::Real(50.0)},
                                           {"Rate", ValueTest::CValues::Int(-1)}, {"Volume", Name("Loud")}});
    EXPECT_DOUBLE_EQ(Wrap<CMediaPlayParametersMHBEDictImpl>(held.Get())->GetRC(), 0.0);
    EXPECT_EQ(Wrap<CMediaPlayParametersMHBEDictImpl>(held.Get())->GetV(), 50); // a whole number
    EXPECT_EQ(Wrap<CMediaScreenParametersMHBEDictImpl>(held.Get())->GetW(), 0);
    EXPECT_DOUBLE_EQ(Wrap<CMediaScreenParametersMHBEDictImpl>(held.Get())->GetO(), 0.25);
    EXPECT_DOUBLE_EQ(Wrap<CMovieActivationDictImpl>(held.Get())->GetRate(), -1.0);
    EXPECT_DOUBLE_EQ(Wrap<CMovieActivationDictImpl>(held.Get())->GetVolume(), 1.0);

    // A value set reads back; removed, the default returns.
    play->SetRC(2.0);
    EXPECT_DOUBLE_EQ(play->GetRC(), 2.0);
    play->RemoveRC();
    EXPECT_DOUBLE_EQ(play->GetRC(), 1.0);
    // Writing 0 must store an entry and not be taken as clearing the key. The getter then answers
    // 0, and the default 3 returns once the entry is removed.
    screen->SetW(0);
    EXPECT_EQ(screen->GetW(), 0);
    screen->RemoveW();
    EXPECT_EQ(screen->GetW(), 3);

    // The other defaults the standard gives.
    Tsl::CPtr<CPdfDictionary> window = Dict();
    Tsl::CPtr<CFloatingWindowParametersDictImpl> floating = Wrap<CFloatingWindowParametersDictImpl>(window.Get());
    EXPECT_EQ(floating->GetP(), 4);
    EXPECT_EQ(floating->GetO(), 1);
    EXPECT_TRUE(floating->GetT());
    EXPECT_TRUE(floating->GetUC());
    EXPECT_EQ(floating->GetRT(), 0);
    Tsl::CPtr<CPdfDictionary> software = Dict();
    EXPECT_TRUE(Wrap<CSoftwareIdentifierDictImpl>(software.Get())->GetLI());
    EXPECT_TRUE(Wrap<CSoftwareIdentifierDictImpl>(software.Get())->GetHI());
    Tsl::CPtr<CPdfDictionary> sound = Dict();
    Tsl::CPtr<CSoundDictImpl> samples = Wrap<CSoundDictImpl>(sound.Get());
    EXPECT_EQ(samples->GetC(), 1);
    EXPECT_EQ(samples->GetB(), 8);
    // R has no default to fall back on, so an absent rate reads as 0.0. Code that divides by the
    // rate must check for that first.
    EXPECT_DOUBLE_EQ(samples->GetR(), 0.0);
    // The absent names E and CO both read as -1, the mark for no known value, whereas the channel
    // count and the sample size above have numbers as defaults.
    EXPECT_EQ(samples->GetE(), -1);
    EXPECT_EQ(samples->GetCO(), -1);
    EXPECT_FALSE(samples->GetCP());
}

// -- text strings ------------------------------------------------------------

TEST_F(Multimedia, AlternateTextsTitlesAndLanguagesAreTextStringsThatReadBackAsWritten)
{
    const Tsl::CUnicodeString german(u"Ein kurzer Ton \u00fcber \u00c4rger");
    const Tsl::CUnicodeString japanese(u"\u77ed\u3044\u97f3 \u2713");
    Tsl::CPtr<CPdfDictionary> clip = Dict();
    Tsl::CPtr<CMediaClipDataDictImpl> data = Wrap<CMediaClipDataDictImpl>(clip.Get());
    // Alt is a flat array in which languages and texts alternate: even positions hold the language
    // and odd ones its text. Four appends thus give two pairs, and the first of them also creates
    // the array, since the dictionary starts out empty.
    data->AppendAlt(Tsl::CUnicodeString(u"de"));
    data->AppendAlt(german);
    data->AppendAlt(Tsl::CUnicodeString(u"ja"));
    data->AppendAlt(japanese);
    ASSERT_EQ(data->GetCountAlt(), 4);
    EXPECT_TRUE(data->GetAtAlt(1) == german);
    EXPECT_TRUE(data->GetAtAlt(3) == japanese);
    // Reading one past the end gives an empty string and no error. The writing calls are stricter,
    // as the two refused calls further down show.
    EXPECT_TRUE(data->GetAtAlt(4) == Tsl::CUnicodeString());
    // Text outside the document encoding is stored as UTF-16 with its mark.
    const CPdfArray* alt = clip->Lookup(Tsl::CString("Alt"))->AsArray();
    CByteArray bytes;
    alt->GetAt(3)->AsString()->GetBytes(bytes);
    ASSERT_GE(bytes.GetSize(), 2u);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[1], 0xFF);
    data->SetAtAlt(1, Tsl::CUnicodeString(u"Ton"));
    EXPECT_EQ(data->GetCountAlt(), 4);
    EXPECT_TRUE(data->GetAtAlt(1) == Tsl::CUnicodeString(u"Ton"));
    // With four elements, an insert may go to positions 0 to 4, where 4 means the end, so 5 is
    // refused. Setting needs an element that is already there, so 4 is refused too. The count
    // afterwards shows that neither call left a partial change behind.
    ExpectInternalError([&] { data->InsertAtAlt(5, german); });
    ExpectInternalError([&] { data->SetAtAlt(4, german); });
    EXPECT_EQ(data->GetCountAlt(), 4);

    // A file's strings, in the document encoding or in UTF-16, and one alone.
    Tsl::CPtr<CPdfDictionary> section = Dict({{"Alt", String("single")}});
    Tsl::CPtr<CMediaClipSectionDictImpl> part = Wrap<CMediaClipSectionDictImpl>(section.Get());
    EXPECT_EQ(part->GetCountAlt(), 1);
    EXPECT_TRUE(part->GetAtAlt(0) == Tsl::CUnicodeString(u"single"));
    part->AppendAlt(japanese);
    EXPECT_EQ(part->GetCountAlt(), 2);
    EXPECT_TRUE(part->GetAtAlt(0) == Tsl::CUnicodeString(u"single"));
    EXPECT_TRUE(part->GetAtAlt(1) == japanese);

    // The length is given because the literal has zero bytes inside and would otherwise end at the
    // first of them. The eight bytes are the mark FE FF and then 00 54, 00 F6 and 00 6E, which
    // read as T, ö and n. The escapes before T and n stop in time because neither letter is a
    // hexadecimal digit.
    const std::string_view utf16("\xFE\xFF\x00T\x00\xF6\x00n", 8);
    Tsl::CPtr<CPdfDictionary> window = Dict({{"TT", Array({String("en"), String(utf16)})}});
    Tsl::CPtr<CFloatingWindowParametersDictImpl> floating = Wrap<CFloatingWindowParametersDictImpl>(window.Get());
    EXPECT_TRUE(floating->GetAtTT(1) == Tsl::CUnicodeString(u"T\u00f6n"));
    // Replacing the text at position 1 must leave the language at position 0 alone. The count of 2
    // shows that the old UTF-16 string was replaced and not pushed along.
    floating->SetAtTT(1, german);
    EXPECT_TRUE(floating->GetAtTT(1) == german);
    EXPECT_EQ(floating->GetCountTT(), 2);

    Tsl::CPtr<CPdfDictionary> criteria = Dict({{"L", Array({String("en-US"), Name("fr")})}});
    Tsl::CPtr<CMediaCriteriaDictImpl> wanted = Wrap<CMediaCriteriaDictImpl>(criteria.Get());
    // The element of the wrong kind still counts, so positions keep matching those in the file. It
    // reads as empty text, and the append lands behind it at position 2.
    EXPECT_EQ(wanted->GetCountL(), 2);
    EXPECT_TRUE(wanted->GetAtL(0) == Tsl::CUnicodeString(u"en-US"));
    EXPECT_TRUE(wanted->GetAtL(1) == Tsl::CUnicodeString()); // a name is no text string
    wanted->AppendL(Tsl::CUnicodeString(u"de-CH"));
    EXPECT_TRUE(wanted->GetAtL(2) == Tsl::CUnicodeString(u"de-CH"));
    EXPECT_EQ(criteria->Lookup(Tsl::CString("L"))->AsArray()->GetAt(2)->GetType(), PdfValueString);
}

// -- the sound down-cast ------------------------------------------------------

TEST_F(Multimedia, AStreamIsASoundWhenItNamesTheKindOrHoldsASamplingRate)
{
    // Neither named a sound nor holding a rate: no sound, and nothing written.
    Tsl::CPtr<CPdfDictionary> plain = Dict({{"Filter", Name("FlateDecode")}});
    Tsl::CPtr<CStreamDictImpl> stream = Wrap<CStreamDictImpl>(plain.Get());
    EXPECT_FALSE(stream->AsSound());
    // The cast picks the const overload of AsSound, which has to reach the same answer as the
    // other one called above.
    EXPECT_FALSE(static_cast<const CStreamDictImpl&>(*stream).AsSound());
    EXPECT_EQ(plain->GetCount(), 1);
    Tsl::CPtr<CPdfDictionary> image = Dict({{"Type", Name("XObject")}, {"R", ValueTest::CValues::Int(8000)}});
    EXPECT_FALSE(Wrap<CStreamDictImpl>(image.Get())->AsSound());
    Tsl::CPtr<CPdfDictionary> wrongRate = Dict({{"R", Name("Fast")}});
    EXPECT_FALSE(Wrap<CStreamDictImpl>(wrongRate.Get())->AsSound());
    EXPECT_EQ(wrongRate->GetCount(), 1);

    // A rate without a kind name, or the kind name: a sound over the same dictionary.
    Tsl::CPtr<CPdfDictionary> unnamed = Dict({{"R", ValueTest::CValues::Int(8000)}, {"E", Name("muLaw")}});
    // The rate alone makes this a sound. The down-cast gives a second view over the same
    // dictionary: it still has its two entries afterwards, and the missing Type is not written in.
    Tsl::CPtr<ISoundDict> sound = Wrap<CStreamDictImpl>(unnamed.Get())->AsSound();
    ASSERT_TRUE(sound);
    EXPECT_DOUBLE_EQ(sound->GetR(), 8000.0);
    EXPECT_EQ(sound->GetE(), SoundDictE_muLaw);
    EXPECT_FALSE(sound->HasType());
    EXPECT_EQ(unnamed->GetCount(), 2);
    // A wrapper that already is a sound returns itself, so a caller can down-cast again without
    // getting another wrapper.
    EXPECT_EQ(sound->AsSound().Get(), sound.Get());
    // From a sound, asking for a different stream kind is an error in the calling code and raises
    // an internal error. It differs from a stream that merely is not a sound, which answers null.
    ExpectInternalError([&] { sound->AsXObject(); });
    Tsl::CPtr<CPdfDictionary> named = Dict({{"Type", Name("Sound")}});
    // The kind name is enough without any rate. Such a sound reads a rate of 0.0, as the defaults
    // test shows.
    EXPECT_TRUE(Wrap<CStreamDictImpl>(named.Get())->AsSound());

    // A stream object of a file, read through a reference.
    Tsl::CPtr<CPdfDictionary> held = Dict({{"Type", Name("Sound")}, {"R", ValueTest::CValues::Real(22050)}});
    // Here the dictionary is stored under object number 40 and wrapped through that object. The
    // down-cast must carry the object along, or the sound could not lead back to the stream it
    // belongs to, hence the check of GetObject.
    Tsl::CPtr<CStreamDictImpl> object = WrapObject<CStreamDictImpl>(AddObject(40, held));
    Tsl::CPtr<ISoundDict> fromObject = object->AsSound();
    ASSERT_TRUE(fromObject);
    EXPECT_DOUBLE_EQ(fromObject->GetR(), 22050.0);
    EXPECT_TRUE(fromObject->GetObject());

    // The sound's own keys.
    sound->SetE(SoundDictE_ALaw);
    EXPECT_EQ(NameAt(*unnamed, "E"), "ALaw");
    Tsl::CPtr<IPdfObject> compression = sound->GetOrCreateCP();
    ASSERT_TRUE(compression);
    // Creating the value must also enter it under CP. Reading the key back has to give the very
    // same object, so pointers are compared and not contents.
    EXPECT_EQ(sound->GetCP().Get(), compression.Get());
    Tsl::CPtr<IStreamDict> copy;
    // The cast selects the Clone that fills a pointer to the base interface. The copy must keep
    // the class of the original nevertheless; a copy made as a plain stream would fail the
    // dynamic_cast on the next line.
    static_cast<IStreamDict&>(*sound).Clone(copy);
    EXPECT_TRUE(dynamic_cast<ISoundDict*>(copy.Get()));
}

// -- movies --------------------------------------------------------------------

TEST_F(Multimedia, MoviePostersAspectsAndActivationTimes)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Aspect", Array({ValueTest::CValues::Int(4), Name("x"), ValueTest::CValues::Real(3)})}});
    Tsl::CPtr<CMovieDictImpl> movie = Wrap<CMovieDictImpl>(dictionary.Get());
    // Poster may be a boolean or a stream, and GetKindPoster tells which by the number of the
    // stored value's type. It gives 0 for an absent key, which the getters alone cannot tell from
    // false.
    EXPECT_EQ(movie->GetKindPoster(), 0);
    EXPECT_FALSE(movie->GetPoster());
    EXPECT_FALSE(movie->GetStreamPoster());
    EXPECT_EQ(movie->GetRotate(), 0);
    EXPECT_DOUBLE_EQ(movie->GetAtAspect(0), 4.0);
    // The name in the middle and the position past the end both read as 0.0, so a getter's zero is
    // no proof that a number is stored there. GetCountAspect has to be asked for the length.
    EXPECT_DOUBLE_EQ(movie->GetAtAspect(1), 0.0);
    EXPECT_DOUBLE_EQ(movie->GetAtAspect(3), 0.0);
    // The array has three elements, so inserting at 3 appends. With four elements, an insert at 5,
    // a set at 4 and a removal at -1 all lie outside the range and are refused, and the count
    // stays 4.
    movie->InsertAtAspect(3, 1.5);
    EXPECT_EQ(movie->GetCountAspect(), 4);
    ExpectInternalError([&] { movie->InsertAtAspect(5, 1.0); });
    ExpectInternalError([&] { movie->SetAtAspect(4, 1.0); });
    ExpectInternalError([&] { movie->RemoveAtAspect(-1); });
    EXPECT_EQ(movie->GetCountAspect(), 4);
    movie->SetPoster(true);
    EXPECT_EQ(movie->GetKindPoster(), static_cast<std::int32_t>(PdfValueBool));
    EXPECT_TRUE(movie->GetPoster());
    EXPECT_FALSE(movie->GetStreamPoster());
    // The boolean is taken out first, so that the call below starts from an absent key and has to
    // create the stream.
    movie->RemovePoster();
    Tsl::CPtr<ITypifiedStream> poster = movie->GetOrCreateStreamPoster();
    ASSERT_TRUE(poster);
    EXPECT_TRUE(movie->HasPoster());
    // A stream in a PDF file has to be an object of its own, so the dictionary holds a reference
    // to it. The second call must find that stream and not make another, which is why the object
    // pointers are compared.
    EXPECT_EQ(dictionary->Lookup(Tsl::CString("Poster"))->GetType(), PdfValueObjRef);
    EXPECT_EQ(movie->GetOrCreateStreamPoster()->GetObject().Get(), poster->GetObject().Get());
    // Writing the boolean replaces the reference to the stream. The stored false still counts as
    // present: the kind is the boolean's and not 0.
    movie->SetPoster(false);
    EXPECT_EQ(movie->GetKindPoster(), static_cast<std::int32_t>(PdfValueBool));

    Tsl::CPtr<CPdfDictionary> times = Dict({{"Start", ValueTest::CValues::Int(600)},
                                            {"Duration", Array({ValueTest::CValues::Int(600), ValueTest::CValues::Int(24)})},
                                            {"Mode", Name("Palindrome")}});
    Tsl::CPtr<CMovieActivationDictImpl> activation = Wrap<CMovieActivationDictImpl>(times.Get());
    EXPECT_EQ(activation->GetCountStart(), 1);
    // The value is asked for and dropped on purpose. Start holds a bare integer, which counts as
    // one element, and reading it as an array must not rewrite the entry as one.
    activation->GetStart();
    EXPECT_EQ(times->Lookup(Tsl::CString("Start"))->GetType(), PdfValueInt); // the read left it
    EXPECT_EQ(activation->GetCountDuration(), 2);
    Tsl::CPtr<IUnorderedIntByteStringArray> duration = activation->GetDuration();
    ASSERT_TRUE(duration);
    EXPECT_EQ(duration->GetIntAt(0), 600);
    // The array view writes to the dictionary it came from: after the byte string is added, the
    // count asked of the activation itself goes from 2 to 3. Integers and strings may stand side
    // by side in it.
    duration->AddByteString(Bytes("1:00"));
    EXPECT_EQ(activation->GetCountDuration(), 3);
    EXPECT_EQ(activation->GetMode(), MovieActivationDictMode_Palindrome);
    activation->SetMode(MovieActivationDictMode_Repeat);
    EXPECT_EQ(NameAt(*times, "Mode"), "Repeat");
    Tsl::CPtr<CPdfDictionary> empty = Dict();
    Tsl::CPtr<CMovieActivationDictImpl> none = Wrap<CMovieActivationDictImpl>(empty.Get());
    // Both getters meet an absent key. They must not create an array to have something to return,
    // which the count of 0 below confirms.
    none->GetStart();
    none->GetDuration();
    EXPECT_FALSE(none->HasStart());
    EXPECT_EQ(empty->GetCount(), 0);
}

// -- renditions ----------------------------------------------------------------

TEST_F(Multimedia, RenditionsDownCastToTheirKindsAndSelectorsHoldRenditions)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Type", Name("Rendition")}, {"S", Name("SR")}});
    Tsl::CPtr<CRenditionDictImpl> rendition = Wrap<CRenditionDictImpl>(dictionary.Get());
    EXPECT_EQ(rendition->GetS(), RenditionDictS_SR);
    // No down-cast looks at S: the kinds are views of the same dictionary.
    Tsl::CPtr<IMediaRenditionDict> media = rendition->AsMediaRendition();
    ASSERT_TRUE(media);
    EXPECT_EQ(media->AsMediaRendition().Get(), media.Get());
    // Only a wrapper of the base class offers both views. Once a wrapper has a kind, asking it for
    // the sibling kind is a caller's mistake and raises an internal error. Code that wants both
    // views must go back to the base wrapper, as the next line does.
    ExpectInternalError([&] { media->AsSelectorRendition(); });
    Tsl::CPtr<ISelectorRenditionDict> selector = rendition->AsSelectorRendition();
    ASSERT_TRUE(selector);
    ExpectInternalError([&] { selector->AsMediaRendition(); });
    EXPECT_EQ(selector->GetCountR(), 0);
    // Reading position 0 of an absent array gives null and does not create the array.
    EXPECT_FALSE(selector->GetAtR(0));
    // The flag decides where the new rendition lives. With false, its dictionary sits directly in
    // the R array, as the element's type below shows; with true, as for the second one, it becomes
    // an object of its own and GetObject leads to it.
    Tsl::CPtr<IRenditionDict> first = selector->AppendNewR(false);
    ASSERT_TRUE(first);
    EXPECT_EQ(selector->GetCountR(), 1);
    const CPdfValue* element = dictionary->Lookup(Tsl::CString("R"))->AsArray()->GetAt(0);
    ASSERT_EQ(element->GetType(), PdfValueDictionary);
    EXPECT_EQ(NameAt(*element->AsDictionary(), "Type"), "Rendition");
    EXPECT_EQ(element->AsDictionary()->GetCount(), 1);
    Tsl::CPtr<IRenditionDict> second = selector->AppendNewR(true);
    EXPECT_TRUE(second->GetObject());
    // A selector holds other renditions, not the dictionary it stands for.
    ExpectInternalError([&] { selector->AppendR(media.Get()); });
    Tsl::CPtr<CPdfDictionary> third = Dict();
    Tsl::CPtr<CRenditionDictImpl> alternative = Wrap<CRenditionDictImpl>(third.Get());
    selector->AppendR(alternative.Get());
    ExpectInternalError([&] { selector->AppendR(nullptr); });
    ExpectInternalError([&] { selector->InsertAtR(0, nullptr); });
    // Three are counted: the two made by AppendNewR and the one appended. The refused calls, with
    // the selector's own dictionary and with null, added nothing.
    EXPECT_EQ(selector->GetCountR(), 3);
    // The kind is set after the append and then read through the selector. It arrives because the
    // array shares the dictionary with the wrapper and holds no copy of it.
    alternative->SetS(RenditionDictS_MR);
    EXPECT_EQ(selector->GetAtR(2)->GetS(), RenditionDictS_MR);

    Tsl::CPtr<IRenditionDict> copy;
    static_cast<IRenditionDict&>(*media).Clone(copy);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->AsMediaRendition().Get(), dynamic_cast<IMediaRenditionDict*>(copy.Get()));

    // Criteria under MH; a key of another kind is the file's fault.
    Tsl::CPtr<IRenditionMHBEDict> must = media->CreateMH(false);
    Tsl::CPtr<IMediaCriteriaDict> criteria = must->GetOrCreateC(true);
    ASSERT_TRUE(criteria);
    criteria->AppendP(PdfVersion_1_5);
    EXPECT_EQ(criteria->GetAtP(0), PdfVersion_1_5);
    Tsl::CPtr<ISoftwareIdentifierDict> player = criteria->AppendNewV(true);
    EXPECT_EQ(NameAt(DictionaryOf(player.Get()), "Type"), "SoftwareIdentifier");
    // An integer is planted under BE behind the typed layer. The getter treats it as absent and
    // gives null, but GetOrCreateBE would have to overwrite what the file holds, so it raises the
    // error for an invalid file and not the internal one kept for callers' mistakes.
    dictionary->SetAt(Tsl::CString("BE"), ValueTest::CValues::Int(5).Get());
    EXPECT_FALSE(media->GetBE());
    ExpectCheckError("ERR_QUILLON_INVALID_FILE", [&] { media->GetOrCreateBE(false); });
}

// -- media clips and offsets --------------------------------------------------------

TEST_F(Multimedia, MediaClipsAndOffsetsDownCastAndTheirUnionsReadEachKind)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Type", Name("MediaClip")}, {"S", Name("MCS")}, {"D", String("tone.wav")}});
    Tsl::CPtr<CMediaClipDictImpl> clip = Wrap<CMediaClipDictImpl>(dictionary.Get());
    EXPECT_EQ(clip->GetS(), MediaClipDictS_MCS);
    Tsl::CPtr<IMediaClipDataDict> data = clip->AsMediaClipData();
    ASSERT_TRUE(data);
    // D may hold several kinds of value, so the kind is asked first. It is a string here, and
    // therefore the stream getter gives null instead of trying to convert it.
    EXPECT_EQ(data->GetKindD(), static_cast<std::int32_t>(PdfValueString));
    EXPECT_FALSE(data->GetStreamD());
    ExpectInternalError([&] { data->AsMediaClipSection(); });
    Tsl::CPtr<IMediaClipSectionDict> section = clip->AsMediaClipSection();
    ASSERT_TRUE(section);
    // The same rule holds in both directions: neither the data view nor the section view turns
    // into the other. Both were taken from the base wrapper, which allows either whatever S says.
    ExpectInternalError([&] { section->AsMediaClipData(); });
    EXPECT_FALSE(section->GetD()); // a string is no media clip
    // The data view changes S in the dictionary that the section view also rests on. S and the
    // class of a wrapper are independent of each other, so the section view goes on existing over
    // a dictionary now marked MCD.
    data->SetS(MediaClipDictS_MCD);
    EXPECT_EQ(NameAt(*dictionary, "S"), "MCD");
    Tsl::CPtr<IMediaClipDict> copy;
    static_cast<IMediaClipDict&>(*data).Clone(copy);
    EXPECT_TRUE(dynamic_cast<IMediaClipDataDict*>(copy.Get()));

    Tsl::CPtr<CPdfDictionary> fresh = Dict();
    Tsl::CPtr<CMediaClipDataDictImpl> streamed = Wrap<CMediaClipDataDictImpl>(fresh.Get());
    EXPECT_EQ(streamed->GetKindD(), 0);
    Tsl::CPtr<ITypifiedStream> made = streamed->GetOrCreateStreamD();
    ASSERT_TRUE(made);
    // The second call finds the stream made by the first. Comparing the objects and not the
    // wrappers is what matters, as two wrappers may stand for one object.
    EXPECT_EQ(streamed->GetOrCreateStreamD()->GetObject().Get(), made->GetObject().Get());
    // Making the MH set must not make its partner as well, so BE is still absent on the next line.
    streamed->CreateMH(false)->SetBU(Tsl::CString("http://example.org/"));
    EXPECT_FALSE(streamed->HasBE());
    // Each step makes a dictionary inside the one before it, and the wrappers are dropped at the
    // end of the line. The values survive because they were entered in the clip's own dictionary,
    // and the reads below reach them again from there.
    streamed->GetOrCreatePL(false)->AppendNewMU(false)->CreatePID(false)->SetU(Tsl::CString("vnd.adobe.swname:ADBE_MCI"));
    Tsl::CPtr<IMediaPlayersDict> players = streamed->GetPL();
    ASSERT_TRUE(players);
    EXPECT_EQ(players->GetCountMU(), 1);
    EXPECT_EQ(players->GetAtMU(0)->GetPID()->GetU().Std(), "vnd.adobe.swname:ADBE_MCI");
    ExpectInternalError([&] { players->AppendMU(nullptr); });

    // Offsets: any offset is viewed as any kind; a kind wrapper is itself.
    Tsl::CPtr<CPdfDictionary> offset = Dict({{"Type", Name("MediaOffset")}, {"S", Name("T")}});
    Tsl::CPtr<CMediaOffsetDictImpl> base = Wrap<CMediaOffsetDictImpl>(offset.Get());
    EXPECT_EQ(base->GetS(), MediaOffsetDictS_T);
    // S names a time offset, yet the frame view is granted and can write its F. A caller who cares
    // about the kind must look at S before choosing a view. The number 5 is then read through a
    // second frame view taken from the same base.
    Tsl::CPtr<IMediaOffsetFrameDict> frame = base->AsMediaOffsetFrame();
    ASSERT_TRUE(frame);
    frame->SetF(5);
    EXPECT_EQ(base->AsMediaOffsetFrame()->GetF(), 5);
    EXPECT_EQ(frame->AsMediaOffsetFrame().Get(), frame.Get());
    ExpectInternalError([&] { frame->AsMediaOffsetMarker(); });
    Tsl::CPtr<IMediaOffsetDict> frameCopy;
    static_cast<IMediaOffsetDict&>(*frame).Clone(frameCopy);
    EXPECT_TRUE(dynamic_cast<IMediaOffsetFrameDict*>(frameCopy.Get()));
    Tsl::CPtr<IMediaOffsetTimeDict> time = base->AsMediaOffsetTime();
    // With true, the timespan becomes an object of its own and T refers to it. Reading T must
    // follow that reference, so that the 2.5 written to the span comes back through a newly
    // fetched wrapper.
    Tsl::CPtr<ITimespanDict> span = time->CreateT(true);
    span->SetV(2.5);
    EXPECT_DOUBLE_EQ(time->GetT()->GetV(), 2.5);
    EXPECT_EQ(dictionary->Lookup(Tsl::CString("S"))->GetType(), PdfValueName);

    // A section's begin and end.
    Tsl::CPtr<CPdfDictionary> part = Dict();
    Tsl::CPtr<CMediaClipSectionDictImpl> cut = Wrap<CMediaClipSectionDictImpl>(part.Get());
    Tsl::CPtr<IMediaClipSectionMHBEDict> bounds = cut->CreateMH(false);
    // The offset is made through its base class, so its S has to be set by hand. The marker view
    // taken on the next line writes M into the same dictionary, and the read after it starts again
    // from the section to show that the whole path was stored.
    bounds->CreateB(true)->SetS(MediaOffsetDictS_M);
    bounds->GetB()->AsMediaOffsetMarker()->SetM(Tsl::CUnicodeString(u"Kapitel \u00fc"));
    EXPECT_TRUE(cut->GetMH()->GetB()->AsMediaOffsetMarker()->GetM() == Tsl::CUnicodeString(u"Kapitel \u00fc"));
    EXPECT_EQ(NameAt(DictionaryOf(bounds->GetB().Get()), "Type"), "MediaOffset");
}

TEST_F(Multimedia, SoftwareVersionsScreenSizesAndSlideshows)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"L", Array({ValueTest::CValues::Int(7), ValueTest::CValues::Int(1), ValueTest::CValues::Int(2)})},
                                                 {"H", ValueTest::CValues::Int(9)}, {"U", String(std::string_view("a\0b", 3))}});
    Tsl::CPtr<CSoftwareIdentifierDictImpl> software = Wrap<CSoftwareIdentifierDictImpl>(dictionary.Get());
    // The list starts as 7, 1, 2. Setting position 1 gives 7, 5, 2, and inserting at 3, the end,
    // gives 7, 5, 2, 9. With four elements, an insert at 5 and a removal at 4 are both out of
    // range.
    software->SetAtL(1, 5);
    software->InsertAtL(3, 9);
    ExpectInternalError([&] { software->InsertAtL(5, 1); });
    ExpectInternalError([&] { software->RemoveAtL(4); });
    EXPECT_EQ(software->GetCountL(), 4);
    EXPECT_EQ(software->GetAtL(1), 5);
    EXPECT_EQ(software->GetAtL(3), 9);
    // H holds a bare integer and not an array. It counts as one element and reads at position 0,
    // in the same way as a lone Alt string does.
    EXPECT_EQ(software->GetCountH(), 1);
    EXPECT_EQ(software->GetAtH(0), 9);
    software->AppendOS(Bytes("ABC"));
    CByteArray os = Bytes("untouched");
    EXPECT_TRUE(software->GetAtOS(0, os));
    EXPECT_EQ(Text(os), "ABC");
    // A failed read returns false and leaves the caller's buffer as it was, here with ABC still in
    // it. Code that reuses one buffer in a loop must test the result, or it would take the
    // previous element for the current one.
    EXPECT_FALSE(software->GetAtOS(1, os));
    EXPECT_EQ(Text(os), "ABC");

    Tsl::CPtr<CPdfDictionary> size = Dict({{"V", Array({ValueTest::CValues::Int(640), ValueTest::CValues::Int(480)})}});
    Tsl::CPtr<CMinimumScreenSizeDictImpl> screen = Wrap<CMinimumScreenSizeDictImpl>(size.Get());
    EXPECT_EQ(screen->GetAtV(1), 480);
    EXPECT_EQ(screen->GetAtV(2), 0);
    // V has two numbers, so position 2 cannot be set, but an insert there extends the list to
    // three. The class does not hold the size to a width and a height.
    ExpectInternalError([&] { screen->SetAtV(2, 1); });
    screen->InsertAtV(2, 1);
    EXPECT_EQ(screen->GetCountV(), 3);

    Tsl::CPtr<ISlideshowDict> slideshow = New<ISlideshowDict>(u"Typified.SlideshowDict");
    // Creating the slideshow wrote its kind names but no resources, so the getter gives null until
    // GetOrCreateResources is called.
    EXPECT_FALSE(slideshow->GetResources());
    Tsl::CPtr<INameTreeNode> resources = slideshow->GetOrCreateResources(false);
    EXPECT_TRUE(resources);
    EXPECT_TRUE(slideshow->GetResources());
    ExpectInternalError([&] { slideshow->SetResources(nullptr); });
    DictionaryOf(slideshow.Get()).SetAt(Tsl::CString("Resources"), ValueTest::CValues::Int(3).Get());
    EXPECT_FALSE(slideshow->GetResources());
    EXPECT_FALSE(slideshow->GetOrCreateResources(true)); // no error either, and the integer stays
    EXPECT_EQ(DictionaryOf(slideshow.Get()).Lookup(Tsl::CString("Resources"))->GetType(), PdfValueInt);
    CByteArray start = Bytes("old");
    // A missing start resource empties the caller's buffer as well as returning false. GetAtOS
    // above behaves differently, as it leaves the buffer alone.
    EXPECT_FALSE(slideshow->GetStartResource(start));
    EXPECT_EQ(start.GetSize(), 0u);
    slideshow->SetStartResource(Bytes("abc"));
    EXPECT_TRUE(slideshow->GetStartResource(start));
    EXPECT_EQ(Text(start), "abc");
}

// -- a file holding every kind ---------------------------------------------------------

// Sound, movie and screen annotations of one page, the rendition tree under
// a rendition action (a selector holding itself, a dangling reference and an
// integer among its renditions), and values of the wrong kind throughout.
// The dangling references name a free number below the table's size: one
// past it would, once read, move the numbers a save gives its new objects.
std::string MultimediaFixture()
{
    QuillonTest::CPdfTextBuilder pdf("1.7");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Show 50 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R 20 0 R 30 0 R 40 0 R] >>");
    pdf.Object(10, "<< /Type /Annot /Subtype /Screen /Rect [0 0 100 100] /P 3 0 R /A 11 0 R >>");
    pdf.Object(11, "<< /Type /Action /S /Rendition /OP 0 /AN 10 0 R /R 12 0 R >>");
    // The R array mixes the cases a reader must survive. Its five elements are the good rendition
    // 13, the one full of wrong values 14, the selector itself, a reference to the unused number 9
    // and a plain integer. ReadThroughTheClasses checks them by these positions, so the order must
    // not change.
    pdf.Object(12, "<< /Type /Rendition /S /SR /N (Choice) /R [13 0 R 14 0 R 12 0 R 9 0 R 7]"
                   " /MH << /C 15 0 R >> /BE << /C << /V 5 >> >> >>");
    // This rendition is the well-formed one, with a few wrong elements among the right ones in its
    // criteria: 5 stands where an identifier belongs in V, and /9.9 names no known version in P.
    // The rest of each list must still be readable.
    pdf.Object(13, "<< /Type /Rendition /S /MR /C 16 0 R /P 17 0 R /SP 18 0 R /BE << /C << /Type /MediaCriteria"
                   " /A true /R 64000 /D << /Type /MinBitDepth /V 8 /M 0 >> /Z << /Type /MinScreenSize /V [640 480] >>"
                   " /V [<< /Type /SoftwareIdentifier /U (vnd.adobe.swname:AAPL_QuickTime) /L [7] /H 8"
                   " /OS [(Win) <4d6163>] >> 5] /P [/1.5 /9.9] /L [(en-US) <FEFF00640065>] >> >> >>");
    // Each of P, SP and MH holds a value that is no dictionary: a name, a string and an integer.
    // The getters must answer null for all three.
    pdf.Object(14, "<< /Type /Rendition /S /MR /C 19 0 R /P /Wrong /SP (x) /MH 5 >>");
    pdf.Object(15, "<< /Type /MediaCriteria /C false /O 1 /S /No /V 9 0 R /D [1] /Z 3 /P /1.4 /L (en) >>");
    // The text behind de is the UTF-16 string FE FF 00 54 00 72, which reads as Tr and is checked
    // below at position 3 of Alt. BE holds an integer instead of a dictionary.
    pdf.Object(16, "<< /Type /MediaClip /S /MCD /N (clip) /CT (audio/wav) /D 21 0 R"
                   " /P << /Type /MediaPermissions /TF (TEMPACCESS) >> /Alt [(en) (Tone) (de) <FEFF00540072>]"
                   " /PL << /Type /MediaPlayers /MU [<< /Type /MediaPlayerInfo /PID << /U (x) /L 3 >> /MH << >> >>]"
                   " /A << /PID 5 >> /NU 7 >> /MH << /BU (http://x/) >> /BE 5 >>");
    // The values lie near the border between right and wrong: 50.0 is a real that holds a whole
    // number, C and A have integers where booleans belong, and RC under BE is an explicit null,
    // which must not be mistaken for an absent key.
    pdf.Object(17, "<< /Type /MediaPlayParams /PL << /MU [] >> /MH << /V 50.0 /C 1 /F 2 /A 0 /RC 2"
                   " /D << /Type /MediaDuration /S /T /T << /Type /Timespan /S /S /V 1.5 >> >> >>"
                   " /BE << /D << /S /F /T 3 >> /RC null >> >>");
    // The MH set is sound in its kinds, while the BE set holds a string for W, a lone number for B
    // and an array for F. Reading both compares stored values with fallbacks in one object.
    pdf.Object(18, "<< /Type /MediaScreenParams /MH << /W 0 /B [1 0 0] /O 0.5 /M 1 /F << /Type /FWParams /D [320 240]"
                   " /RT 1 /P 4 /O 1 /T true /UC false /R 2 /TT [(en) (Title)] >> >> /BE << /W (x) /B 7 /F [1 2] >> >>");
    // The section takes its media from clip 16, so reading it leads from one clip into another.
    // Its bounds cover the three kinds of offset: by time, by frame and by marker. The marker
    // appears nowhere else in the file, and the typed walk expects to meet its class.
    pdf.Object(19, "<< /Type /MediaClip /S /MCS /D 16 0 R /Alt (single) /MH << /B << /Type /MediaOffset /S /T"
                   " /T << /Type /Timespan /S /S /V 2 >> >> /E << /Type /MediaOffset /S /F /F 100 >> >>"
                   " /BE << /B << /Type /MediaOffset /S /M /M (chapter 2) >> /E 5 >> >>");
    pdf.Object(20, "<< /Type /Annot /Subtype /Movie /Rect [0 0 1 1] /Movie << /F (movie.mov) /Aspect [320 240]"
                   " /Rotate 90 /Poster 23 0 R >> /A << /Start [600 24] /Duration 1200 /Rate 2 /Volume 0.5"
                   " /ShowControls true /Mode /Palindrome /FWScale [1 1] /FWPosition [0.5 0.5] >> >>");
    // The #2F in the name is the escape for a slash, which would otherwise end the name and begin
    // a new one.
    pdf.Stream(22, "/Type /EmbeddedFile /Subtype /audio#2Fwav", "RIFF0000WAVE");
    pdf.Object(21, "<< /Type /Filespec /F (tone.wav) /UF (tone.wav) /EF << /F 22 0 R >> >>");
    // One pixel of one gray component at 8 bits needs exactly one byte, so the stream data matches
    // what the image dictionary announces.
    pdf.Stream(23, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
               "\x80");
    pdf.Object(30, "<< /Type /Annot /Subtype /Sound /Rect [0 0 1 1] /Sound 24 0 R >>");
    pdf.Stream(24, "/Type /Sound /R 8000 /C 1 /B 8 /E /Signed /CO /None /CP 25 0 R", "\x01\x02\x03\x04");
    pdf.Object(25, "<< /Whatever 1 >>");
    pdf.Object(40, "<< /Type /Annot /Subtype /Movie /Rect [0 0 1 1] /Movie 41 0 R /A true >>");
    // The entries are legal PDF but mostly not what a reader would hope for: Aspect is a number
    // and not an array, and Rotate is 1.5, which is no whole number.
    pdf.Object(41, "<< /F (x.mov) /Poster true /Aspect 3 /Rotate 1.5 >>");
    pdf.Object(50, "<< /Type /SlideShow /Subtype /Embedded /Resources << /Names [(a) 51 0 R] >> /StartResource (a) >>");
    pdf.Object(51, "<< /Type /Filespec /F (slide.png) >>");
    // The size is one more than the highest object number, 51. It has to grow with any object
    // added above that, and number 9 must stay undefined for the dangling references to dangle.
    pdf.Table("/Size 52 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// The values are read and dropped: what matters to the callers is that the getters run without
// raising an error and without altering the document. Null is accepted, so the result of GetC can
// be passed on unchecked.
void ReadCriteria(IMediaCriteriaDict* criteria)
{
    if (!criteria)
        return;
    criteria->GetA();
    criteria->GetC();
    criteria->GetO();
    criteria->GetS();
    criteria->GetR();
    // The getter gives null where D is no dictionary, as in object 15 with its array, and the
    // declaration inside the condition skips the block in that case.
    if (Tsl::CPtr<IMinimumBitDepthDict> depth = criteria->GetD()) {
        depth->GetV();
        depth->GetM();
    }
    if (Tsl::CPtr<IMinimumScreenSizeDict> size = criteria->GetZ()) {
        for (std::int32_t i = 0; i < size->GetCountV(); ++i)
            size->GetAtV(i);
    }
    for (std::int32_t i = 0; i < criteria->GetCountV(); ++i) {
        Tsl::CPtr<ISoftwareIdentifierDict> software = criteria->GetAtV(i);
        // An element of the wrong kind still has a position but gives no wrapper. In object 13 the
        // second element of V is the integer 5, so a null here must skip one element and not end
        // the loop.
        if (!software)
            continue;
        software->GetU();
        software->GetLI();
        for (std::int32_t l = 0; l < software->GetCountL(); ++l)
            software->GetAtL(l);
        for (std::int32_t h = 0; h < software->GetCountH(); ++h)
            software->GetAtH(h);
        CByteArray bytes;
        for (std::int32_t o = 0; o < software->GetCountOS(); ++o)
            software->GetAtOS(o, bytes);
    }
    for (std::int32_t i = 0; i < criteria->GetCountP(); ++i)
        criteria->GetAtP(i);
    for (std::int32_t i = 0; i < criteria->GetCountL(); ++i)
        criteria->GetAtL(i);
}

// This serves both holders of a players dictionary, the clip data and the play parameters. Null
// stands for an absent or unusable PL and is simply passed over.
void ReadPlayers(IMediaPlayersDict* players)
{
    if (!players)
        return;
    for (std::int32_t i = 0; i < players->GetCountMU(); ++i) {
        if (Tsl::CPtr<IMediaPlayerInfoDict> info = players->GetAtMU(i)) {
            if (Tsl::CPtr<ISoftwareIdentifierDict> software = info->GetPID())
                software->GetU();
            info->HasMH();
        }
    }
    for (std::int32_t i = 0; i < players->GetCountA(); ++i)
        players->GetAtA(i);
    for (std::int32_t i = 0; i < players->GetCountNU(); ++i)
        players->GetAtNU(i);
}

// The clip is read through the data view and then through the section view, whatever its S says,
// so getters also meet dictionaries made for the other kind. The depth grows by one for each step
// from a section to the clip it cuts from, and it ends the recursion should such clips form a
// loop.
void ReadClip(IMediaClipDict* clip, int depth = 0)
{
    if (!clip || depth > 4)
        return;
    clip->GetS();
    clip->GetN();
    if (Tsl::CPtr<IMediaClipDataDict> data = clip->AsMediaClipData()) {
        data->GetKindD();
        data->GetStreamD();
        data->GetCT();
        if (Tsl::CPtr<IMediaPermissionsDict> permissions = data->GetP())
            permissions->GetTF();
        for (std::int32_t i = 0; i < data->GetCountAlt(); ++i)
            data->GetAtAlt(i);
        ReadPlayers(data->GetPL().Get());
        if (Tsl::CPtr<IMediaClipDataMHBEDict> must = data->GetMH())
            must->GetBU();
        data->GetBE();
    }
    if (Tsl::CPtr<IMediaClipSectionDict> section = clip->AsMediaClipSection()) {
        ReadClip(section->GetD().Get(), depth + 1);
        for (std::int32_t i = 0; i < section->GetCountAlt(); ++i)
            section->GetAtAlt(i);
        // Both getters run before the loop starts, and the list holds the wrappers until it ends.
        // The references in the loop therefore stay valid, though each may be null.
        for (const Tsl::CPtr<IMediaClipSectionMHBEDict>& bounds : {section->GetMH(), section->GetBE()}) {
            if (!bounds)
                continue;
            for (const Tsl::CPtr<IMediaOffsetDict>& offset : {bounds->GetB(), bounds->GetE()}) {
                if (!offset)
                    continue;
                offset->GetS();
                // Each offset is viewed as all three kinds in turn. For the end of clip 19, which
                // has an F of 100 and no T, the time view is granted but GetT gives null, so the
                // span has to be checked although the view itself is used directly.
                if (Tsl::CPtr<ITimespanDict> span = offset->AsMediaOffsetTime()->GetT())
                    span->GetV();
                offset->AsMediaOffsetFrame()->GetF();
                offset->AsMediaOffsetMarker()->GetM();
            }
        }
    }
}

// The depth limit is what ends the recursion, because selector 12 lists itself. It is read at
// depths 0 to 4, and the call at depth 5 returns at once. Without the limit the calls would go on
// until the stack ran out.
void ReadRendition(IRenditionDict* rendition, int depth = 0)
{
    if (!rendition || depth > 4)
        return;
    rendition->GetS();
    rendition->GetN();
    for (const Tsl::CPtr<IRenditionMHBEDict>& criteria : {rendition->GetMH(), rendition->GetBE()}) {
        if (criteria)
            ReadCriteria(criteria->GetC().Get());
    }
    Tsl::CPtr<IMediaRenditionDict> media = rendition->AsMediaRendition();
    // A failed ASSERT leaves just this function, not the test, and requires it to return void. The
    // callers carry on after it, with the failure recorded.
    ASSERT_TRUE(media);
    // The clip starts at depth 0 again whatever the depth of the rendition, as the two recursions
    // are limited separately.
    ReadClip(media->GetC().Get());
    if (Tsl::CPtr<IMediaPlayParametersDict> play = media->GetP()) {
        ReadPlayers(play->GetPL().Get());
        for (const Tsl::CPtr<IMediaPlayParametersMHBEDict>& set : {play->GetMH(), play->GetBE()}) {
            if (!set)
                continue;
            set->GetV();
            set->GetC();
            set->GetF();
            set->GetA();
            set->GetRC();
            if (Tsl::CPtr<IMediaDurationDict> duration = set->GetD()) {
                duration->GetS();
                if (Tsl::CPtr<ITimespanDict> span = duration->GetT())
                    span->GetV();
            }
        }
    }
    if (Tsl::CPtr<IMediaScreenParametersDict> screen = media->GetSP()) {
        for (const Tsl::CPtr<IMediaScreenParametersMHBEDict>& set : {screen->GetMH(), screen->GetBE()}) {
            if (!set)
                continue;
            set->GetW();
            set->GetO();
            set->GetM();
            for (std::int32_t i = 0; i < set->GetCountB(); ++i)
                set->GetAtB(i);
            if (Tsl::CPtr<IFloatingWindowParametersDict> window = set->GetF()) {
                for (std::int32_t i = 0; i < window->GetCountD(); ++i)
                    window->GetAtD(i);
                window->GetP();
                window->GetT();
                for (std::int32_t i = 0; i < window->GetCountTT(); ++i)
                    window->GetAtTT(i);
            }
        }
    }
    Tsl::CPtr<ISelectorRenditionDict> selector = rendition->AsSelectorRendition();
    ASSERT_TRUE(selector);
    // Elements that cannot be read as renditions, here the dangling reference and the integer,
    // come out of GetAtR as null. They are passed on as they are, since the call returns at once
    // on null.
    for (std::int32_t i = 0; i < selector->GetCountR(); ++i)
        ReadRendition(selector->GetAtR(i).Get(), depth + 1);
}

// Every getter of the classes, from the rendition, the movies, the sound
// and the slideshow down; what the file holds of the wrong kind reads as
// the defaults.
void ReadThroughTheClasses(Quillon::IPdfDocument& document)
{
    Tsl::CPtr<IRenditionDict> rendition = ItemOf<IRenditionDict>(document, u"Typified.RenditionDict", 12);
    ASSERT_TRUE(rendition);
    EXPECT_EQ(rendition->GetS(), RenditionDictS_SR);
    // This run discards its results and serves to touch the getters across the whole tree. The
    // exact values are checked afterwards, on wrappers fetched anew.
    ReadRendition(rendition.Get());
    Tsl::CPtr<ISelectorRenditionDict> selector = rendition->AsSelectorRendition();
    // All five elements count, including the two that cannot be read. Dropping those from the
    // count would shift the positions used in the checks below.
    EXPECT_EQ(selector->GetCountR(), 5);
    EXPECT_FALSE(selector->GetAtR(3)); // dangling
    EXPECT_FALSE(selector->GetAtR(4)); // an integer
    Tsl::CPtr<IMediaRenditionDict> wrong = selector->GetAtR(1)->AsMediaRendition();
    EXPECT_FALSE(wrong->GetP());
    EXPECT_FALSE(wrong->GetSP());
    EXPECT_FALSE(wrong->GetMH());
    Tsl::CPtr<IMediaRenditionDict> media = selector->GetAtR(0)->AsMediaRendition();
    Tsl::CPtr<IMediaPlayParametersMHBEDict> must = media->GetP()->GetMH();
    EXPECT_EQ(must->GetV(), 50); // 50.0 holds a whole number
    EXPECT_DOUBLE_EQ(must->GetRC(), 2.0);
    EXPECT_TRUE(must->GetA());    // 0 is no boolean
    // A null written in the file reads as 0.0, while an absent RC reads as the default 1.0 in the
    // defaults test. The two must not be confused, as 0 means to repeat without end.
    EXPECT_DOUBLE_EQ(media->GetP()->GetBE()->GetRC(), 0.0); // an explicit null
    // W holds a string here, and a value of the wrong kind falls back to the default 3. The lone
    // number under B counts as one element, and the array under F gives no window.
    EXPECT_EQ(media->GetSP()->GetBE()->GetW(), 3);
    EXPECT_FALSE(media->GetSP()->GetBE()->GetF());
    EXPECT_EQ(media->GetSP()->GetBE()->GetCountB(), 1);
    Tsl::CPtr<IMediaClipDataDict> data = media->GetC()->AsMediaClipData();
    // D holds a reference to object 21, and the kind reported is that of the dictionary it leads
    // to, not that of the reference.
    EXPECT_EQ(data->GetKindD(), static_cast<std::int32_t>(PdfValueDictionary));
    EXPECT_TRUE(data->GetAtAlt(3) == Tsl::CUnicodeString(u"Tr"));
    EXPECT_FALSE(data->GetBE());
    Tsl::CPtr<IMediaCriteriaDict> criteria = media->GetBE()->GetC();
    EXPECT_EQ(criteria->GetAtP(0), PdfVersion_1_5);
    // The name /9.9 matches no known version and reads as -1, while /1.5 before it is recognized.
    // One unknown element does not spoil the others.
    EXPECT_EQ(criteria->GetAtP(1), -1);
    EXPECT_TRUE(criteria->GetAtL(1) == Tsl::CUnicodeString(u"de"));
    EXPECT_FALSE(criteria->GetAtV(1));

    Tsl::CPtr<IMovieDict> movie = ItemOf<IMovieDict>(document, u"Typified.MovieDict", 41);
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->GetPoster());
    EXPECT_EQ(movie->GetCountAspect(), 1);
    // Rotate holds 1.5, which is no whole number, so the getter gives its default 0 and does not
    // round. The volume of 50.0 above was accepted because nothing is lost in reading it as 50.
    EXPECT_EQ(movie->GetRotate(), 0);

    Tsl::CPtr<ISoundDict> sound = ItemOf<ISoundDict>(document, u"Typified.SoundDict", 24);
    ASSERT_TRUE(sound);
    EXPECT_DOUBLE_EQ(sound->GetR(), 8000.0);
    EXPECT_EQ(sound->GetE(), SoundDictE_Signed);
    // The file holds /None under CO. That is a name but not one the enumeration knows, so it reads
    // as -1, just as an absent key does.
    EXPECT_EQ(sound->GetCO(), -1);
    EXPECT_TRUE(sound->GetCP());
    // Object 24 is now fetched as a plain stream, to show that the down-cast finds the sound in a
    // file as well. Object 23 is the counterexample: its Type says XObject and it has no rate.
    Tsl::CPtr<IStreamDict> stream = ItemOf<IStreamDict>(document, u"Typified.StreamDict", 24);
    EXPECT_TRUE(stream->AsSound());
    Tsl::CPtr<IStreamDict> poster = ItemOf<IStreamDict>(document, u"Typified.StreamDict", 23);
    EXPECT_FALSE(poster->AsSound());

    Tsl::CPtr<ISlideshowDict> slideshow = ItemOf<ISlideshowDict>(document, u"Typified.SlideshowDict", 50);
    ASSERT_TRUE(slideshow);
    EXPECT_TRUE(slideshow->GetResources());
    CByteArray start;
    EXPECT_TRUE(slideshow->GetStartResource(start));
}

TEST(MultimediaFile, QpdfFindsTheFixtureClean)
{
    // Wrong kinds of value are meant to be the sole trouble in the fixture. If its syntax or its
    // cross-reference table were broken too, failures in the two tests below would be hard to
    // place, so this check comes first.
    SaveTest::ExpectQpdfClean(MultimediaFixture());
}

TEST(MultimediaFile, EveryGetterOfTheClassesReadsTheFileAndChangesNoSavedByte)
{
    // The getters must leave the document as they found it, including where they met an absent or
    // unusable value. The checks inside ReadThroughTheClasses run on the document handed to the
    // callback.
    PurityTest::ExpectReadsPure(MultimediaFixture(), "quillon-multimedia",
                                [](Quillon::IPdfDocument& document) { ReadThroughTheClasses(document); });
}

TEST(MultimediaFile, TheTypedWalkRaisesNoInternalErrorAndChangesNoSavedByte)
{
    PurityTest::ExpectReadsPure(MultimediaFixture(), "quillon-multimedia", [](Quillon::IPdfDocument& document) {
        const QuillonDicts::TWalkResult result = QuillonDicts::CDictsWalk(document).Run();
        // The text of the first internal error is attached to the failure, since the number by
        // itself would not tell where the walk went wrong.
        EXPECT_EQ(result.internalErrors, 0) << result.firstInternalError;
        // These names guard against a walk that is quiet because it got nowhere. Some classes are
        // reached through one spot of the fixture alone, such as the bit depth through the D of
        // object 13, so an edit there can make this list fail. The names stand without the prefix
        // used for creating objects.
        for (const char* name : {"RenditionMHBEDict", "MediaCriteriaDict", "MinimumBitDepthDict",
                                 "MinimumScreenSizeDict", "SoftwareIdentifierDict", "MediaClipDataDict",
                                 "MediaPermissionsDict", "MediaPlayersDict", "MediaPlayerInfoDict",
                                 "MediaPlayParametersDict", "MediaDurationDict", "TimespanDict",
                                 "MediaScreenParametersDict", "FloatingWindowParametersDict", "MediaOffsetTimeDict",
                                 "MediaOffsetFrameDict", "MediaOffsetMarkerDict", "MediaClipSectionDict",
                                 "MediaClipSectionMHBEDict", "MediaRenditionDict",
                                 "SelectorRenditionDict", "SoundDict", "SlideshowDict"})
            EXPECT_EQ(result.classes.count(name), 1u) << name;
    });
}

// -- a rendition tree made here -------------------------------------------------------

// What qpdf shows of the tree the test below builds, key by key.
const char* const BuiltTree = R"(R/BE/C/A true
R/BE/C/L[0] (en-US)
R/BE/C/P[0] /1.5
R/BE/C/R 64000
R/BE/C/Type /MediaCriteria
R/BE/C/V[0]/L[0] 7
R/BE/C/V[0]/Type /SoftwareIdentifier
R/BE/C/V[0]/U (vnd.adobe.swname:AAPL_QuickTime)
R/C/Alt[0] (en)
R/C/Alt[1] (A short tone ✓)
R/C/CT (audio/wav)
R/C/D/EF/F/Subtype /audio/wav
R/C/D/EF/F/Type /EmbeddedFile
R/C/D/EF/F stream
R/C/D/F (tone.wav)
R/C/D/Type /Filespec
R/C/D/UF (tone.wav)
R/C/N (Tone)
R/C/P/TF (TEMPACCESS)
R/C/P/Type /MediaPermissions
R/C/S /MCD
R/C/Type /MediaClip
R/N (Tone clip)
R/P/BE/A true
R/P/BE/D/S /T
R/P/BE/D/T/S /S
R/P/BE/D/T/Type /Timespan
R/P/BE/D/T/V 1.5
R/P/BE/D/Type /MediaDuration
R/P/BE/RC 2
R/P/BE/V 80
R/P/Type /MediaPlayParams
R/S /MR
R/SP/MH/B[0] 1
R/SP/MH/B[1] 1
R/SP/MH/B[2] 0.8
R/SP/MH/F/D[0] 320
R/SP/MH/F/D[1] 240
R/SP/MH/F/T true
R/SP/MH/F/TT[0] (en)
R/SP/MH/F/TT[1] (Tön)
R/SP/MH/F/Type /FWParams
R/SP/MH/W 0
R/SP/Type /MediaScreenParams
R/Type /Rendition
)";

TEST(TypifiedMultimediaMade, AScreenAnnotationPlayingAnEmbeddedClipPassesQpdfAndShowsTheTreeAsBuilt)
{
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    // Making items needs the concrete document, as the factory is asked of that class. The
    // reference does not own anything, so the document pointer above has to stay in scope to the
    // end of the test.
    CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(document.Get());
    IPageObject* page = document->CreatePage();
    ASSERT_TRUE(page);
    page->SetMediaBox(CPdfRect{0, 300, 400, 0});
    CTypifiedObjectsFactory& factory = *pdf.GetTypifiedFactory();
    const CTypifiedObjectManager cell(&factory);

    // This one pointer receives three items in turn: the rendition, the embedded stream and the
    // annotation. Each is taken over into a pointer of its own before the next call overwrites
    // this one.
    Tsl::CPtr<ITypifiedItem> item;
    factory.CreateTypifiedNew(item, Tsl::CUnicodeString(u"Typified.MediaRenditionDict"));
    Tsl::CPtr<IMediaRenditionDict> rendition(dynamic_cast<IMediaRenditionDict*>(item.Get()));
    ASSERT_TRUE(rendition);
    // A new rendition carries its Type but no S, even when it was created under the name of the
    // media kind, so S is written here. The expected tree has the line R/S /MR for it.
    rendition->SetS(RenditionDictS_MR);
    rendition->SetN(Tsl::CUnicodeString(u"Tone clip"));

    // The clip: its data embedded in the file the clip's D entry names.
    Tsl::CPtr<IMediaClipDataDict> clip = rendition->CreateC(false)->AsMediaClipData();
    ASSERT_TRUE(clip);
    clip->SetS(MediaClipDictS_MCD);
    clip->SetN(Tsl::CUnicodeString(u"Tone"));
    clip->SetCT(Tsl::CString("audio/wav"));
    clip->GetOrCreateP(false)->SetTF(Tsl::CString("TEMPACCESS"));
    clip->AppendAlt(Tsl::CUnicodeString(u"en"));
    clip->AppendAlt(Tsl::CUnicodeString(u"A short tone \u2713"));
    factory.CreateTypifiedNew(item, Tsl::CUnicodeString(u"Typified.StreamDict"));
    Tsl::CPtr<IStreamDict> embedded(dynamic_cast<IStreamDict*>(item.Get()));
    ASSERT_TRUE(embedded);
    const std::string wave = "RIFF\x24\x00\x00\x00WAVEfmt ";
    embedded->GetStream()->Write(wave.data(), static_cast<std::int32_t>(wave.size()));
    CTypifiedItem& file = *Tsl::CheckedCast<CTypifiedItem>(embedded.Get());
    // The stream class is general and gets no kind names for embedded files, so they are written
    // through the item itself. The slash in the subtype is passed as it is and comes back
    // unchanged in the expected tree.
    file.SetName(Tsl::CString("Type"), Tsl::CString("EmbeddedFile"));
    file.SetName(Tsl::CString("Subtype"), Tsl::CString("audio/wav"));
    // The file specification is put together from raw dictionaries, innermost last: the names
    // first, then EF with its own F entry. That F is a reference because the embedded data is a
    // stream, which cannot stand directly inside a dictionary.
    Tsl::CPtr<CPdfValue> fileEntry = cell.CreateEmptyDictionary();
    CPdfDictionary& filing = *fileEntry->AsDictionary();
    filing.SetAt(Tsl::CString("Type"), cell.CreateName(Tsl::CString("Filespec")).Get());
    filing.SetAt(Tsl::CString("F"), cell.CreateAsciiString(Tsl::CString("tone.wav")).Get());
    filing.SetAt(Tsl::CString("UF"), cell.CreateAsciiString(Tsl::CString("tone.wav")).Get());
    Tsl::CPtr<CPdfValue> files = cell.CreateEmptyDictionary();
    files->AsDictionary()->SetAt(Tsl::CString("F"), cell.CreateObjectReference(embedded->GetObject().Get()).Get());
    filing.SetAt(Tsl::CString("EF"), files.Get());
    // D is set through the item with a finished value, because the clip's typed call for D would
    // create a stream there and not a file specification. The kind checked next must therefore be
    // a dictionary.
    Tsl::CheckedCast<CTypifiedItem>(clip.Get())->SetValue(Tsl::CString("D"), fileEntry);
    EXPECT_EQ(clip->GetKindD(), static_cast<std::int32_t>(PdfValueDictionary));

    // How to play it: twice, at 80 percent, for a second and a half.
    Tsl::CPtr<IMediaPlayParametersMHBEDict> play = rendition->CreateP(false)->CreateBE(false);
    play->SetRC(2);
    play->SetV(80);
    play->SetA(true);
    Tsl::CPtr<IMediaDurationDict> duration = play->CreateD(false);
    // The duration's S is set by hand, but the timespan below it gets its own S and Type on
    // creation. Both show up in the expected tree, although V is all that is set on the timespan
    // here.
    duration->SetS(MediaDurationDictS_T);
    duration->CreateT(false)->SetV(1.5);

    // Where: a floating window with a title in two languages.
    Tsl::CPtr<IMediaScreenParametersMHBEDict> screen = rendition->CreateSP(false)->CreateMH(false);
    // The 0 has to be stored, as an absent W would mean an embedded window and the parameters
    // under F would not apply. O is left out on purpose, so that the read at the end can check its
    // default on a saved file.
    screen->SetW(0);
    screen->AppendB(1);
    screen->AppendB(1);
    screen->AppendB(0.8);
    Tsl::CPtr<IFloatingWindowParametersDict> window = screen->CreateF(false);
    window->AppendD(320);
    window->AppendD(240);
    window->SetT(true);
    window->AppendTT(Tsl::CUnicodeString(u"en"));
    window->AppendTT(Tsl::CUnicodeString(u"T\u00f6n"));

    // When: with audio descriptions, at 64 kbit/s, in a PDF 1.5 viewer.
    Tsl::CPtr<IMediaCriteriaDict> criteria = rendition->CreateBE(false)->CreateC(false);
    criteria->SetA(true);
    criteria->SetR(64000);
    criteria->AppendP(PdfVersion_1_5);
    criteria->AppendL(Tsl::CUnicodeString(u"en-US"));
    // The identifier becomes a direct element of the V array and receives its Type on creation. L
    // is filled with a single number, shown as V[0]/L[0] 7 in the expected tree.
    Tsl::CPtr<ISoftwareIdentifierDict> player = criteria->AppendNewV(false);
    player->SetU(Tsl::CString("vnd.adobe.swname:AAPL_QuickTime"));
    player->AppendL(7);

    // The screen annotation on the page, and the rendition action it runs,
    // which names the annotation it plays in.
    factory.CreateTypifiedNew(item, Tsl::CUnicodeString(u"Typified.ScreenAnnotationDict"));
    Tsl::CPtr<IScreenAnnotationDict> screenAnnotation(dynamic_cast<IScreenAnnotationDict*>(item.Get()));
    ASSERT_TRUE(screenAnnotation);
    screenAnnotation->SetRect(CPdfRect{50, 50, 350, 250});
    screenAnnotation->SetP(page);
    Tsl::CPtr<IActionsDict> made = screenAnnotation->CreateA(false);
    made->SetS(ActionsDictS_Rendition); // an action made through its base takes its kind by hand
    Tsl::CPtr<IRenditionActionDict> action = made->AsRenditionActionDict();
    ASSERT_TRUE(action);
    action->SetOP(0);
    // The annotation refers to the action and the action refers back to the annotation. Such a
    // loop can be written because the annotation is an object of its own and AN needs no more than
    // a reference to it.
    action->SetAN(screenAnnotation.Get());
    action->SetR(rendition.Get());
    // Without this entry the page would not lead to the annotation, although the annotation itself
    // names the page in its P.
    page->AppendAnnots(screenAnnotation.Get());

    const std::string bytes = SaveTest::Save(&pdf, SaveTest::ReadableParams(false, false).Get());
    SaveTest::ExpectQpdfClean(bytes);
    // The external tool needs a path, so the bytes are put into a temporary file. The object stays
    // in scope until the test ends, well after the tool has run.
    const SaveTest::CTempPdf saved(bytes);
    // The script gets the path of qpdf and that of the saved file and prints the rendition tree as
    // text. This view does not depend on the library's own reader, so a mistake made alike in
    // writing and reading would still show.
    const RoundTrip::TToolRun shown = RoundTrip::RunTool(
        {RoundTrip::RequiredProgram(RoundTrip::FindProgram("python3"), "python3"),
         std::string(QUILLON_TESTS_DIR) + "/Quillon/Typified/rendition_tree.py", RoundTrip::Qpdf(), saved.Path().string()},
        RoundTrip::ToolSeconds);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    // The output is compared as a whole, so a key that the library added unasked fails the test as
    // surely as one it lost. Numbers must match in form too: a repeat count of 2 is expected as 2
    // and not as 2.0.
    EXPECT_EQ(shown.out, BuiltTree);

    // Read back by the library, the tree is the one built.
    SaveTest::TReadBack read = SaveTest::ReadBack(bytes);
    ASSERT_TRUE(read.document);
    // The rendition is looked up in the saved file by the number it has in the document in memory.
    // This works only as long as the save keeps that number.
    Tsl::CPtr<IRenditionDict> back = ItemOf<IRenditionDict>(*read.document, u"Typified.RenditionDict",
                                                            rendition->GetObject()->GetObjectNumber());
    ASSERT_TRUE(back);
    Tsl::CPtr<IMediaRenditionDict> media = back->AsMediaRendition();
    EXPECT_DOUBLE_EQ(media->GetP()->GetBE()->GetRC(), 2.0);
    EXPECT_TRUE(media->GetC()->AsMediaClipData()->GetAtAlt(1) == Tsl::CUnicodeString(u"A short tone \u2713"));
    EXPECT_TRUE(media->GetSP()->GetMH()->GetF()->GetAtTT(1) == Tsl::CUnicodeString(u"T\u00f6n"));
    EXPECT_EQ(media->GetSP()->GetMH()->GetW(), 0);
    // O was not written, so the 1.0 comes from the default and not from the file. W on the line
    // before is the opposite case: its stored 0 must win over the default 3.
    EXPECT_DOUBLE_EQ(media->GetSP()->GetMH()->GetO(), 1.0);
}

} // namespace
