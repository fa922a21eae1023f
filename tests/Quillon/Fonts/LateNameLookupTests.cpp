// The installed font of a font's name is looked up when the metrics fields it gives are
// first read, not when the font is made: a page's text is placed without the system's
// font configuration, and the fields read as the look-up at once would have set them.
#include "Fonts/OutsideFont.h"
#include "Fonts/PdfDocumentFontSet.h"
#include "Fonts/PdfFontMetrics.h"
#include "Fonts/SimpleFont.h"
#include "Fonts/StandardType1Font.h"
#include "Typified.FontDictImpl.h"
#include "Typified.SimpleFontDictImpl.h"
#include "Typified.Type1FontDictImpl.h"
#include "TypifiedTestSupport.h"

#include "Fonts/IFont.h"
#include "Fonts/IFontServices.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace PdfFonts;
namespace AT = Quillon::AutoTypified;

// The font services' collection, counting the look-ups it is asked for.
class CCountingCollection final : public Fonts::IFontCollection {
public:
    // Counts calls from any source, those of AnswerFor included, since they go through the same
    // document.
    int lookups = 0;

    void FindFont(Tsl::CPtr<Fonts::IFont>& font, const Tsl::CUnicodeString& family, int style, int flags) override
    {
        // Counted before the call is passed on, so a look-up that finds nothing counts too.
        ++lookups;
        m_collection->FindFont(font, family, style, flags);
    }

private:
    ~CCountingCollection() override = default;

    // The real collection answers, so the names expected below depend on the fonts installed.
    Tsl::CPtr<Fonts::IFontCollection> m_collection =
        Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName)->GetFontCollection(0);
};

// Makes fonts in a document whose font look-ups go through the counting collection. The same
// document serves the late look-up and the direct one, which makes their answers and their counts
// comparable.
struct CLateLookupDocument : TypifiedTest::CTypifiedDocument {
    explicit CLateLookupDocument(CCountingCollection* collection) : CTypifiedDocument(collection) {}

    Tsl::CPtr<Quillon::CPdfValue> Int(std::int64_t value)
    {
        return Tsl::CPtr<Quillon::CPdfValue>(ValueTest::CValues::Int(value).Get());
    }
    // A TrueType dictionary of the name with widths and a descriptor without a program.
    Tsl::CPtr<Quillon::CPdfDictionary> DescribedDictionary(const char* name, std::int32_t descriptorNumber)
    {
        // The descriptor is a numbered object of the document, so two fonts in one document need
        // different numbers, as 11 and 12 below.
        const auto descriptor = Ref(descriptorNumber, Dict({{"Type", Name("FontDescriptor")}, {"FontName", Name(name)},
                                              {"Flags", Int(32)}, {"Ascent", Int(700)}, {"Descent", Int(-200)}}));
        // Widths start at FirstChar: code 65 (A) has 600 and code 66 (B) has 650.
        const auto dictionary = Dict({{"Type", Name("Font")}, {"Subtype", Name("TrueType")}, {"BaseFont", Name(name)},
                                      {"FirstChar", Int(65)}, {"LastChar", Int(66)},
                                      {"Widths", Array({Int(600), Int(650)})}, {"FontDescriptor", descriptor}});
        return dictionary;
    }
    Tsl::CPtr<CSimpleFont> DescribedFont(const char* name)
    {
        const auto dictionary = DescribedDictionary(name, 11);
        Tsl::CPtr<CSimpleFont> font(new CSimpleFont(Wrap<AT::CSimpleFontDictImpl>(dictionary.Get()).Get()));
        font->Initialize();
        return font;
    }
    Tsl::CPtr<Quillon::CPdfDictionary> StandardDictionary(const char* name)
    {
        // Without widths or a descriptor, the metrics have to come from the standard font of that
        // name.
        return Dict({{"Type", Name("Font")}, {"Subtype", Name("Type1")}, {"BaseFont", Name(name)}});
    }
    Tsl::CPtr<CPureStandardType1Font> StandardFont(const char* name)
    {
        const auto dictionary = StandardDictionary(name);
        Tsl::CPtr<CPureStandardType1Font> font(new CPureStandardType1Font(
            Tsl::CString(name), document->GetFontServices(), Wrap<AT::CType1FontDictImpl>(dictionary.Get()).Get()));
        font->Initialize();
        return font;
    }
    // What the look-up at once gives for the name.
    void AnswerFor(const char* name, std::int32_t flags, CFontNameAnswer& answer)
    {
        // Flags must equal those of the descriptor the font was made with, or the two look-ups
        // would not ask the same question.
        EXPECT_TRUE(FindFontByPdfName(document.Get(), Tsl::CString(name), flags, answer));
    }
};

TEST(LateNameLookup, AStandardFontLooksItsNameUpWhenItsNormalizedNameOrAvailabilityIsRead)
{
    // Once one field has been read the look-up is done, so each field gets a new collection,
    // document and font to show that it starts the look-up by itself.
    for (const bool availableFirst : {false, true}) {
        SCOPED_TRACE(availableFirst);
        Tsl::CPtr<CCountingCollection> collection(new CCountingCollection());
        CLateLookupDocument doc(collection.Get());
        const auto font = doc.StandardFont("Helvetica-Bold");
        IPdfFontMetrics* metrics = font->GetMetrics();
        ASSERT_NE(metrics, nullptr);
        // The widths, the box and the names of the standard program need no look-up.
        EXPECT_EQ(font->GetCodeWidth(CFontCode(u'A', false)), 722.0);
        EXPECT_GT(metrics->GetAscent(), 0.0);
        EXPECT_FALSE(metrics->GetName().IsEmpty());
        // For a standard font the weight is known without a look-up, unlike for the described font
        // in the next test.
        EXPECT_EQ(metrics->IsBold(), 1);
        EXPECT_EQ(collection->lookups, 0);

        if (availableFirst)
            EXPECT_EQ(metrics->IsFontAvailable(), 1);
        else
            EXPECT_EQ(metrics->GetNormalizedName(), Tsl::CUnicodeString(u"Nimbus Sans"));
        // One look-up by name may ask the collection several times, so later counts are compared
        // with this number and not with 1.
        const int afterFirst = collection->lookups;
        EXPECT_GT(afterFirst, 0);
        EXPECT_EQ(metrics->GetNormalizedName(), Tsl::CUnicodeString(u"Nimbus Sans"));
        EXPECT_EQ(metrics->IsFontAvailable(), 1);
        EXPECT_EQ(collection->lookups, afterFirst) << "looked up once";
        const int before = collection->lookups;
        CFontNameAnswer answer;
        doc.AnswerFor("Helvetica-Bold", 0, answer);
        // The direct look-up adds its own calls: had the late one asked 3 times, the count would
        // now be 6.
        EXPECT_EQ(collection->lookups, before + afterFirst) << "the look-up at once asks as often";
        EXPECT_EQ(metrics->GetNormalizedName(), answer.FontName);
        EXPECT_EQ(metrics->IsFontAvailable(), answer.Font ? 1 : 0);
    }
}

TEST(LateNameLookup, ADescribedFontLooksItsNameUpWhenANameOrItsStyleIsRead)
{
    // Each first read, then every field the look-up sets against the look-up at once.
    const struct {
        // The fields that may start the look-up, each with a label for the failure trace.
        const char* what;
        std::function<void(IPdfFontMetrics&)> read;
    } firsts[] = {
        {"name", [](IPdfFontMetrics& m) { m.GetName(); }},
        {"display name", [](IPdfFontMetrics& m) { m.GetDisplayName(); }},
        {"normalized name", [](IPdfFontMetrics& m) { m.GetNormalizedName(); }},
        {"available", [](IPdfFontMetrics& m) { m.IsFontAvailable(); }},
        {"style", [](IPdfFontMetrics& m) { m.GetStyle(); }},
        {"bold", [](IPdfFontMetrics& m) { m.IsBold(); }},
        {"italic", [](IPdfFontMetrics& m) { m.IsItalic(); }},
    };
    // A fresh font for each entry, as only the first read can start the look-up.
    for (const auto& first : firsts) {
        SCOPED_TRACE(first.what);
        Tsl::CPtr<CCountingCollection> collection(new CCountingCollection());
        CLateLookupDocument doc(collection.Get());
        const auto font = doc.DescribedFont("Arial,BoldItalic");
        IPdfFontMetrics* metrics = font->GetMetrics();
        ASSERT_NE(metrics, nullptr);
        // B is the second entry of Widths. This, the ascent and the flags come from the
        // dictionaries, so the count is still 0 after them.
        EXPECT_EQ(font->GetCodeWidth(CFontCode(u'B', false)), 650.0);
        EXPECT_EQ(metrics->GetAscent(), 700.0);
        EXPECT_EQ(metrics->GetFlags(), 32);
        EXPECT_EQ(collection->lookups, 0);
        // The one read under test; the count taken next is the cost of a single look-up.
        first.read(*metrics);
        const int looked = collection->lookups;
        EXPECT_GT(looked, 0);
        CFontNameAnswer answer;
        doc.AnswerFor("Arial,BoldItalic", 32, answer);
        // Without an installed font for the name the comparisons below would prove little, so the
        // test stops here.
        ASSERT_TRUE(answer.Font);
        EXPECT_EQ(metrics->GetName(), answer.SecondName);
        EXPECT_EQ(metrics->GetDisplayName(), answer.SecondName);
        EXPECT_EQ(metrics->GetNormalizedName(), answer.FontName);
        EXPECT_EQ(metrics->IsFontAvailable(), 1);
        EXPECT_EQ(metrics->GetStyle(), answer.Style);
        // 0x18 is 8 + 16, two style bits set together, which guards against both sides agreeing on
        // a wrong value.
        EXPECT_EQ(metrics->GetStyle(), 0x18);
        EXPECT_EQ(metrics->IsBold(), 1);
        EXPECT_EQ(metrics->IsItalic(), 1);
        // One late look-up and one direct one: with 2 calls each the count is 4. A field read
        // above that looked up again would push it higher.
        EXPECT_EQ(collection->lookups, 2 * looked) << "no second late look-up";
    }
}

// The document's fonts are made without a look-up, and found by the names of their metrics
// afterwards, the first, middle and last alike.
TEST(LateNameLookup, TheDocumentsFontsAreFoundByNameThoughMadeWithoutALookUp)
{
    Tsl::CPtr<CCountingCollection> collection(new CCountingCollection());
    CLateLookupDocument doc(collection.Get());
    Tsl::CPtr<CPdfDocumentFontSet> set(new CPdfDocumentFontSet(doc.document.Get()));
    const Tsl::CPtr<Quillon::CPdfDictionary> dictionaries[] = {
        doc.DescribedDictionary("Arial,Bold", 11), doc.StandardDictionary("Helvetica"),
        doc.DescribedDictionary("TimesNewRoman", 12)};
    // Plain pointers that hold no reference, kept to compare identity with what the set finds
    // later.
    std::vector<IPdfFont*> fonts;
    for (const auto& dictionary : dictionaries) {
        fonts.push_back(set->GetFontForDictionary(doc.Wrap<AT::CFontDictImpl>(dictionary.Get()).Get()));
        ASSERT_NE(fonts.back(), nullptr);
    }
    // Has to be checked before the loop below, whose reads of the names may start look-ups.
    EXPECT_EQ(collection->lookups, 0);
    for (std::size_t index = 0; index < fonts.size(); ++index) {
        SCOPED_TRACE(index);
        CFontRequest request;
        // The request carries the name as the metrics give it, which for a described font is the
        // name set by its look-up and not the one in the dictionary.
        request.PdfFontName = fonts[index]->GetMetrics()->GetName();
        // Bold is asked of all three, though only the first has it in its name; the name must
        // still lead to the same font.
        request.Bold = true;
        CCodeAndFont found;
        set->FindFont(found, u"A", request);
        EXPECT_TRUE(found.IsValid());
        // Compares pointers: an equal font made anew would not do.
        EXPECT_EQ(found.Font, fonts[index]);
    }
    EXPECT_GT(collection->lookups, 0);
}

// A field written before it is read keeps what was written; the look-up still sets the
// others. A look-up given over replaces one not yet made only after making it.
TEST(LateNameLookup, WritesAfterTheLookUpAsTheyWouldAtOnce)
{
    Tsl::CPtr<CPdfFontMetrics> metrics(new CPdfFontMetrics());
    int made = 0;
    // The mask names the fields whose first use runs the function. The function calls SetName,
    // itself a setter that starts a pending look-up, so the look-up must no longer be pending
    // while it runs, or it would start itself again.
    metrics->SetLateNameLookup(CPdfFontMetrics::LNF_NAMES | CPdfFontMetrics::LNF_STYLE, [&made](CPdfFontMetrics& m) {
        ++made;
        m.SetName(u"Looked");
        m.SetDisplayName(u"Looked");
        m.SetStyle(8);
        m.Bold = 1;
    });
    EXPECT_EQ(metrics->GetNormalizedName(), Tsl::CUnicodeString()) << "not a field of the look-up";
    EXPECT_EQ(metrics->IsFontAvailable(), 0);
    EXPECT_EQ(made, 0);
    // The write has to run the look-up first and then store its value. In the other order, a later
    // look-up would put "Looked" over "Written".
    metrics->SetName(u"Written");
    EXPECT_EQ(made, 1);
    EXPECT_EQ(metrics->GetName(), Tsl::CUnicodeString(u"Written"));
    // Set by the look-up and untouched by the write to the other name.
    EXPECT_EQ(metrics->GetDisplayName(), Tsl::CUnicodeString(u"Looked"));
    EXPECT_EQ(metrics->GetStyle(), 8);
    EXPECT_EQ(metrics->IsBold(), 1);
    EXPECT_EQ(made, 1);

    int second = 0;
    // The first look-up is already done, so this one is simply stored and not run yet.
    metrics->SetLateNameLookup(CPdfFontMetrics::LNF_AVAILABLE, [&second](CPdfFontMetrics& m) {
        ++second;
        m.SetFontAvailable(1);
    });
    // The look-up for availability is still pending here. Dropping it would leave IsFontAvailable
    // at 0, so it runs before the new one takes its place.
    metrics->SetLateNameLookup(CPdfFontMetrics::LNF_NORMALIZED_NAME,
                               [](CPdfFontMetrics& m) { m.SetNormalizedName(u"Third"); });
    // Checked before any field is read, so only the replacement can have caused the call.
    EXPECT_EQ(second, 1) << "made before the next one replaced it";
    EXPECT_EQ(metrics->IsFontAvailable(), 1);
    // This read runs the third look-up, which had been waiting since it was set.
    EXPECT_EQ(metrics->GetNormalizedName(), Tsl::CUnicodeString(u"Third"));
}

} // namespace
