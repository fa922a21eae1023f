// The filter list of a typed stream: single values read as they stand and
// made arrays by a change, filters read by either spelling, filters added, removed and their parameters kept in
// step.
#include "Typified.Enumerations.h"
#include "Typified/TypifiedObjectsGearsImpl.h"
#include "Typified/TypifiedStreamImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

// Each test wraps a hand-made dictionary with Over, changes it through the typed stream, and then
// looks at the raw entries with Entry and Names. Those two read the object wrapped last, so a test
// with several streams has to check one before it wraps the next.
class TypifiedStream : public ::testing::Test, public CTypifiedDocument {
protected:
    // Gives the dictionary an object of its own, with a new number each time, and makes it the one
    // that Entry and Names read.
    Tsl::CPtr<CTypifiedStreamImpl> Over(const Tsl::CPtr<CPdfDictionary>& dictionary)
    {
        object = AddObject(next++, dictionary);
        return Factory()->CreateStream(object);
    }
    // Null when the key is absent. A reference comes back as a reference, not as the value it
    // leads to, which the tests use to see whether an entry still refers to its object.
    const CPdfValue* Entry(const char* key) { return object->GetValue()->AsDictionary()->Lookup(key); }
    // Gives an empty list for an absent key, for an empty array and for a single value alike;
    // where the difference matters the tests ask Entry. An element of another kind, a reference
    // among them, shows as "?".
    std::vector<std::string> Names(const char* key)
    {
        std::vector<std::string> names;
        const CPdfValue* entry = Entry(key);
        if (entry && entry->GetType() == PdfValueArray) {
            for (std::int32_t i = 0; i < entry->AsArray()->GetSize(); ++i) {
                const CPdfValue* element = entry->AsArray()->GetAt(i);
                names.push_back(element->GetType() == PdfValueName         ? element->AsName()->GetName().Std()
                                : element->GetType() == PdfValueNull       ? "null"
                                : element->GetType() == PdfValueDictionary ? "<<>>"
                                                                           : "?");
            }
        }
        return names;
    }

    CPdfObject* object = nullptr;
    // Counts up from 10 in each test, clear of the number 50 that one test gives an object by
    // hand.
    std::int32_t next = 10;
};

TEST_F(TypifiedStream, SingleEntriesAreReadAsTheyStandAndBecomeArraysOnlyWhenChanged)
{
    Tsl::CPtr<CTypifiedStreamImpl> stream = Over(values.Dictionary(
        {{"Filter", values.Name("FlateDecode")}, {"DecodeParms", values.Dictionary({{"Predictor", values.Int(12)}})}}));
    // Making the wrapper and reading through it change nothing.
    ASSERT_EQ(Entry("Filter")->GetType(), PdfValueName);
    // A single name counts as a list of one.
    EXPECT_EQ(stream->GetFilterCount(), 1);
    EXPECT_EQ(stream->GetFilter(0), StreamFilter_FlateDecode);
    EXPECT_TRUE(stream->GetFilterParams(0)); // the single parameter entry is the first filter's
    // An index past the last filter gives null and is no error.
    EXPECT_FALSE(stream->GetFilterParams(1));
    EXPECT_EQ(Entry("Filter")->GetType(), PdfValueName);
    EXPECT_EQ(Entry("DecodeParms")->GetType(), PdfValueDictionary);
    // A change makes them arrays, the single values their first elements.
    stream->AddFilter(StreamFilter_LZWDecode, true);
    // The new filter goes behind the one that was there, and its new parameter dictionary takes
    // the same index, 1, in DecodeParms.
    EXPECT_EQ(Names("Filter"), (std::vector<std::string>{"FlateDecode", "LZWDecode"}));
    EXPECT_EQ(Names("DecodeParms"), (std::vector<std::string>{"<<>>", "<<>>"}));

    // A parameter dictionary of its own object stays referred to.
    CPdfObject* parameters = AddObject(50, values.Dictionary());
    Tsl::CPtr<CTypifiedStreamImpl> lzw =
        Over(values.Dictionary({{"Filter", values.Name("LZWDecode")}, {"DecodeParms", RefTo(parameters)}}));
    // Entry now reads the second object, whose parameters are still a bare reference; looking them
    // up in the next line follows it.
    EXPECT_EQ(Entry("DecodeParms")->GetType(), PdfValueObjRef);
    EXPECT_TRUE(lzw->GetFilterParams(0));
    lzw->AddFilter(StreamFilter_FlateDecode, true);
    ASSERT_EQ(Entry("DecodeParms")->GetType(), PdfValueArray);
    // The reference itself becomes the first element, so the parameters stay in object 50 and are
    // not copied into the array.
    EXPECT_EQ(Entry("DecodeParms")->AsArray()->GetAt(0)->GetType(), PdfValueObjRef);

    // Removing the single filter removes the key, and its parameters.
    Tsl::CPtr<CTypifiedStreamImpl> single = Over(
        values.Dictionary({{"Filter", values.Name("FlateDecode")}, {"DecodeParms", values.Dictionary()}}));
    // Here both entries are single values, so the keys go with the filter; where they are arrays
    // they stay and become empty, as the test of removals shows.
    single->RemoveFilter(0);
    EXPECT_EQ(Entry("Filter"), nullptr);
    EXPECT_EQ(Entry("DecodeParms"), nullptr);
    EXPECT_EQ(single->GetFilterCount(), 0);
}

TEST_F(TypifiedStream, FiltersByEitherSpelling)
{
    auto& v = values;
    // Two short names, a name that is no filter, and a number. Each takes an index, so that the
    // filters behind an unknown one keep their own parameters.
    Tsl::CPtr<CTypifiedStreamImpl> stream =
        Over(v.Dictionary({{"Filter", v.Array({v.Name("AHx"), v.Name("Fl"), v.Name("Rot13"), v.Int(3)})}}));
    EXPECT_EQ(stream->GetFilterCount(), 4);
    EXPECT_EQ(stream->GetFilter(0), StreamFilter_ASCIIHexDecode);
    EXPECT_EQ(stream->GetFilter(1), StreamFilter_FlateDecode);
    EXPECT_EQ(stream->GetFilter(2), StreamFilter_NotInTable);
    EXPECT_EQ(stream->GetFilter(3), StreamFilter_NotInTable);
    // No Filter key means no filters, whereas a single value of the wrong kind still counts as
    // one.
    EXPECT_EQ(Over(v.Dictionary())->GetFilterCount(), 0);
    EXPECT_EQ(Over(v.Dictionary({{"Filter", v.Int(1)}}))->GetFilterCount(), 1); // a single odd value
}

TEST_F(TypifiedStream, AddingFilters)
{
    Tsl::CPtr<CTypifiedStreamImpl> stream = Over(values.Dictionary());
    // The result is null when no parameters are asked for.
    EXPECT_FALSE(stream->AddFilter(StreamFilter_FlateDecode, false));
    ASSERT_EQ(Entry("Filter")->GetType(), PdfValueName); // the first filter alone is a name
    EXPECT_EQ(Entry("Filter")->AsName()->GetName().Std(), "FlateDecode");
    stream->AddFilter(StreamFilter_A85, false);
    // The second filter turns the name into an array, and the short A85 is written by its full
    // name.
    EXPECT_EQ(Names("Filter"), (std::vector<std::string>{"FlateDecode", "ASCII85Decode"}));
    // Without parameters DecodeParms isn't made at all.
    EXPECT_EQ(Entry("DecodeParms"), nullptr);

    // Parameters of a filter without a kind of them: a null entry, which
    // stands at the new filter's index.
    EXPECT_FALSE(stream->AddFilter(StreamFilter_RunLengthDecode, true));
    // The filter has index 2, so nulls fill indexes 0 and 1 for the two filters that were added
    // without parameters.
    EXPECT_EQ(Names("DecodeParms"), (std::vector<std::string>{"null", "null", "null"}));
    EXPECT_FALSE(stream->GetFilterParams(2));

    // Every name written is the full one.
    const char* const full[] = {"ASCIIHexDecode", "ASCII85Decode", "LZWDecode", "FlateDecode", "RunLengthDecode",
                                "CCITTFaxDecode", "JBIG2Decode",   "DCTDecode", "JPXDecode",   "Crypt"};
    // An empty array to start from keeps the first filter in an array as well; as a lone name it
    // would not show in Names.
    Tsl::CPtr<CTypifiedStreamImpl> all = Over(values.Dictionary({{"Filter", values.Array()}}));
    // The numbers 0 to 9 are cast to filters, so the order of the names above has to follow the
    // values of the enumeration.
    for (std::int32_t filter = 0; filter < 10; ++filter)
        all->AddFilter(static_cast<TStreamFilter>(filter), false);
    EXPECT_EQ(Names("Filter"), std::vector<std::string>(std::begin(full), std::end(full)));

    // The first number past the table is the caller's error, raised before the list changes: the
    // count stays 10.
    ExpectInternalError([&] { all->AddFilter(static_cast<TStreamFilter>(10), false); });
    EXPECT_EQ(all->GetFilterCount(), 10);
}

TEST_F(TypifiedStream, RemovingFilters)
{
    auto& v = values;
    // Three filters but one parameter entry, which belongs to index 0.
    Tsl::CPtr<CTypifiedStreamImpl> stream = Over(v.Dictionary(
        {{"Filter", v.Array({v.Name("A85"), v.Name("LZW"), v.Name("DCT")})}, {"DecodeParms", v.Array({v.Null()})}}));
    stream->RemoveFilter(1); // a file may give fewer parameters than filters
    EXPECT_EQ(Names("Filter"), (std::vector<std::string>{"A85", "DCT"}));
    // Index 1 has no parameter entry, so the one of A85 stays.
    EXPECT_EQ(Names("DecodeParms"), (std::vector<std::string>{"null"}));
    // Now the filter at index 0 goes and its null goes with it, which leaves an empty array.
    stream->RemoveFilter(0);
    EXPECT_EQ(Names("DecodeParms"), (std::vector<std::string>{}));
    // Only DCT is left, at index 0, so 3 is out of range.
    ExpectInternalError([&] { stream->RemoveFilter(3); });
    stream->RemoveAllFilters();
    EXPECT_EQ(stream->GetFilterCount(), 0);
    EXPECT_NE(Entry("Filter"), nullptr); // the keys stay, empty

    Tsl::CPtr<CTypifiedStreamImpl> dct =
        Over(v.Dictionary({{"Filter", v.Array({v.Name("DCTDecode")})}, {"DecodeParms", v.Array({v.Dictionary()})}}));
    EXPECT_FALSE(dct->GetFilterParams(0)); // DCT parameters have no class here
    // Past the end gives null, while a negative index is an error.
    EXPECT_FALSE(dct->GetFilterParams(1));
    ExpectInternalError([&] { dct->GetFilterParams(-1); });
}

TEST_F(TypifiedStream, DataOfTheObjectsStreamPart)
{
    Tsl::CPtr<CTypifiedStreamImpl> stream = Over(values.Dictionary());
    // The object has a dictionary but no stream part yet.
    EXPECT_EQ(stream->GetStream(), nullptr);
    char buffer[8] = {};
    // A read makes nothing: an object without a stream part has no data.
    EXPECT_EQ(stream->Read(0, buffer, sizeof buffer), 0);
    EXPECT_EQ(stream->GetLength(), 0);
    EXPECT_EQ(stream->GetPosition(), 0);
    EXPECT_EQ(stream->GetStream(), nullptr);
    // The first write makes the stream part and leaves the position behind the last byte.
    stream->Write("BT ET", 5);
    EXPECT_EQ(stream->GetPosition(), 5);
    EXPECT_EQ(stream->GetLength(), 5);
    // Asked for 8 bytes from offset 3 of the 5, it gives the 2 that are there.
    EXPECT_EQ(stream->Read(3, buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(buffer, 2), "ET");
    EXPECT_EQ(stream->GetPosition(), 5); // reading does not move it
    // Shortens the data to its first two bytes; the typed item below finds the same length.
    stream->SetLength(2);
    EXPECT_EQ(stream->GetLength(), 2);
    EXPECT_EQ(stream->GetOrCreateStream(), stream->GetStream());
    EXPECT_EQ(stream->GetObject().Get(), static_cast<IPdfObject*>(object));

    // Typed items reach the same data through their object.
    Tsl::CPtr<CPlainDict> item = WrapObject<CPlainDict>(object);
    Tsl::CPtr<ITypifiedStream> again = item->GetStream();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetLength(), 2);
    // A stream can't be made without an object.
    ExpectInternalError([&] { Factory()->CreateStream(nullptr); });
}

TEST_F(TypifiedStream, EveryEditOfTheFilterListIsAnEditOfTheStreamDictionary)
{
    struct TCase {
        const char* name;
        void (*edit)(CTypifiedStreamImpl& stream);
    };
    // Every case starts from one filter with null parameters, so index 0 is there to remove and an
    // added filter is the second.
    const TCase cases[] = {
        {"the first filter", [](CTypifiedStreamImpl& s) { s.AddFilter(StreamFilter_FlateDecode, false); }},
        {"a filter with parameters", [](CTypifiedStreamImpl& s) { s.AddFilter(StreamFilter_LZWDecode, true); }},
        {"a filter removed", [](CTypifiedStreamImpl& s) { s.RemoveFilter(0); }},
        {"every filter removed", [](CTypifiedStreamImpl& s) { s.RemoveAllFilters(); }},
        {"the data written", [](CTypifiedStreamImpl& s) { s.Write("q", 1); }},
    };
    // Collects the ids of the edited dictionaries in a set, so several notices of one dictionary
    // count once, while a notice of another dictionary fails the comparison.
    CEditsHeard heard;
    document->SetValueEditListener(&heard);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tsl::CPtr<CPdfDictionary> dictionary =
            values.Dictionary({{"Filter", values.Name("ASCIIHexDecode")}, {"DecodeParms", values.Null()}});
        // A new dictionary and object for each case, so that no case sees the changes of the one
        // before.
        Tsl::CPtr<CTypifiedStreamImpl> stream = Over(dictionary);
        // Reads are no edits.
        EXPECT_EQ(stream->GetFilterCount(), 1);
        EXPECT_FALSE(stream->GetFilterParams(0));
        EXPECT_TRUE(heard.dictionaries.empty());
        c.edit(*stream);
        // The last case shows that writing data also counts as an edit of the dictionary, though
        // it touches no filter.
        EXPECT_EQ(heard.dictionaries, std::set<std::int64_t>{dictionary->CObjectUniqueId::Get()});
        // Emptied so that the next case can check that its reads report nothing.
        heard.dictionaries.clear();
    }
    // The listener is a local of this test and the document outlives it, so it has to be taken off
    // before the test returns.
    document->SetValueEditListener(nullptr);
}

} // namespace
