/*
 * Builds encoded data, decodes it through a filter chain set up from PDF values, and compares the
 * result with the original text or the expected error. The encoders are nested in the reverse of
 * the decoding order: the first filter of the array undoes the outermost encoding. Most tests go
 * through the fixture's DecodeThrough; those about damage, copying and limits drive the chain
 * themselves, because they need its stream or another target. Filters have to be added before the
 * chain is read.
 */
#include "EncodeTestSupport.h"
#include "Streams/PdfCompositeFilter.h"
#include "Streams/ReadImageStreamCreator.h"
#include "Streams/PartOfFile.h"
#include "StreamTestSupport.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using EncodeTest::Flate;
using EncodeTest::PngUp;
using EncodeTest::Sample;
using EncodeTest::StoredThenDamaged;
using StreamTest::Bytes;
using StreamTest::ErrorOf;
using StreamTest::MakeSource;
using StreamTest::ReadAll;
using StreamTest::ToBytes;
using StreamTest::ToText;
using ValueTest::CValues;
using Value = Tsl::CPtr<CPdfValue>;

// ---- encoders of the test data

std::string Encode(IReadImageStreamCreator& creator, const std::string& data)
{
    // Runs the data through a library encoder stage and reads that stage to its end, so these
    // encodings come from the library itself and not from a second implementation.
    return ToText(ReadAll(*creator.CreateStream(MakeSource(ToBytes(data)).Get())));
}

std::string A85(const std::string& data)
{
    return Encode(*Tsl::CreateObject<IReadImageStreamCreator>(Ascii85EncoderCreatorName), data);
}

// Writes the high digit of each byte first and closes with '>', the end marker of the hex filter.
// Empty data gives just ">".
std::string Hex(const std::string& data)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : data) {
        text += Digits[byte >> 4];
        text += Digits[byte & 15];
    }
    return text + ">";
}

// Literal runs only, then the end marker.
std::string RunLength(const std::string& data)
{
    constexpr std::size_t MaxRun = 128;
    std::string text;
    for (std::size_t at = 0; at < data.size(); at += MaxRun) {
        const std::size_t run = std::min(MaxRun, data.size() - at);
        // The length byte holds the run less one: 130 bytes become 127 and 128 bytes, then 1 and 2
        // bytes. A full run of 128 thus stays below the end marker 0x80, which is 128.
        text += static_cast<char>(run - 1);
        text += data.substr(at, run);
    }
    return text + '\x80';
}

class PdfCompositeFilterTest : public ::testing::Test {
protected:
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
    // Built from the creator of m_document, so it must stay declared after it: members are
    // initialised in the order of their declaration.
    CValues m_values{m_document->Creator()};

    Value Name(const char* name) { return Value(m_values.Name(name).Get()); }
    Value Predictor(std::int64_t predictor, std::int64_t columns)
    {
        return Value(
            m_values.Dictionary({{"Predictor", CValues::Int(predictor)}, {"Columns", CValues::Int(columns)}}).Get());
    }
    // The chain starts without filters; until some are added it passes the source bytes through
    // unchanged.
    Tsl::CPtr<CPdfCompositeFilter> Chain(const std::string& data)
    {
        return Tsl::CPtr<CPdfCompositeFilter>(
            new CPdfCompositeFilter(m_document.Get(), MakeSource(ToBytes(data)).Get(), nullptr));
    }
    // The limit of 1 << 30 bytes is far above the samples used here, so it never decides the
    // outcome of a decode.
    std::string DecodeThrough(const std::string& data, CPdfArray* filters, CPdfValue* parms)
    {
        Tsl::CPtr<CPdfCompositeFilter> chain = Chain(data);
        chain->AddFilters(filters, parms);
        CByteArray output;
        chain->ReadToMemory(output, 1 << 30);
        return std::string(output.GetData(), output.GetData() + output.GetSize());
    }
};

// Chains of several filters, each with its parameters.
TEST_F(PdfCompositeFilterTest, ChainsDecodeInArrayOrderWithTheirParameters)
{
    const std::string text = Sample(5000);
    struct CCase {
        const char* label;
        std::string data;
        Tsl::CPtr<CPdfArray> filters;
        Value parms;
    };
    // Parameters come as nothing, as an array with one entry per filter, or as a lone dictionary.
    // A null entry or an empty dictionary leaves the filter at its defaults. With ASCII85 followed
    // by Flate, the lone dictionary must reach the Flate filter, or the 8-column predictor would
    // not be undone. Long and short filter names are both accepted.
    const std::vector<CCase> cases = {
        {"no filter", text, m_values.Array(), nullptr},
        {"hex", Hex(text), m_values.Array({Name("AHx")}), nullptr},
        {"hex then predicted flate", Hex(Flate(PngUp(text, 5))), m_values.Array({Name("AHx"), Name("Fl")}),
         Value(m_values.Array({CValues::Null(), Predictor(12, 5)}).Get())},
        {"lone dictionary of a one-filter array", Flate(PngUp(text, 5)), m_values.Array({Name("FlateDecode")}),
         Predictor(12, 5)},
        {"lone dictionary serves the filter that takes parameters", A85(Flate(PngUp(text, 8))),
         m_values.Array({Name("ASCII85Decode"), Name("FlateDecode")}), Predictor(15, 8)},
        {"run length of ascii85", RunLength(A85(text)), m_values.Array({Name("RL"), Name("A85")}), nullptr},
        {"three filters", Hex(A85(Flate(text))), m_values.Array({Name("AHx"), Name("A85"), Name("Fl")}),
         Value(m_values.Array({CValues::Null(), m_values.Dictionary(), CValues::Null()}).Get())},
        {"flate twice, predictor inside", Flate(Flate(PngUp(text, 10))), m_values.Array({Name("Fl"), Name("Fl")}),
         Value(m_values.Array({CValues::Null(), Predictor(10, 10)}).Get())},
        {"crypt without an encryptor", Hex(text), m_values.Array({Name("Crypt"), Name("AHx")}), nullptr},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(DecodeThrough(c.data, c.filters.Get(), c.parms.Get()), text) << c.label;
}

TEST_F(PdfCompositeFilterTest, ReferencesAmongFiltersAndParametersAreResolved)
{
    const std::string text = Sample(3000);
    ValueTest::CTestObjectsManager& objects = m_document->Objects();
    // Objects 3, 4 and 5 hold the filter name, the column count and the parameters. The parameters
    // refer on to object 4, so a reference inside a resolved object has to be followed too;
    // without it the rows would not be 6 bytes wide.
    objects.AddObject(3, m_values.Name("FlateDecode").Get());
    objects.AddObject(4, CValues::Int(6).Get());
    Tsl::CPtr<CPdfObjRef> columns, filter, parms;
    CPdfObjRef::CreateForNumber(columns, 4, 0, m_document.Get());
    CPdfObjRef::CreateForNumber(filter, 3, 0, m_document.Get());
    objects.AddObject(5,
                      m_values.Dictionary({{"Predictor", CValues::Int(12)}, {"Columns", Value(columns.Get())}}).Get());
    CPdfObjRef::CreateForNumber(parms, 5, 0, m_document.Get());
    EXPECT_EQ(DecodeThrough(Hex(Flate(PngUp(text, 6))), m_values.Array({Name("AHx"), Value(filter.Get())}).Get(),
                            m_values.Array({CValues::Null(), Value(parms.Get())}).Get()),
              text);
}

TEST_F(PdfCompositeFilterTest, BadChainsAreFileErrors)
{
    // The data is sound Flate, so the errors expected below come from the filters or their
    // parameters and not from the bytes.
    const std::string data = Flate("abc");
    struct CCase {
        const char* label;
        Tsl::CPtr<CPdfArray> filters;
        Value parms;
        std::string error;
    };
    const std::vector<CCase> cases = {
        {"parameters of another length", m_values.Array({Name("Fl")}), Value(m_values.Array().Get()),
         "ERR_QUILLON_INVALID_FILE"},
        {"an entry that is no name", m_values.Array({Value(CValues::Int(5).Get())}), nullptr,
         "ERR_QUILLON_INVALID_FILTER_NAME"},
        {"a reference to nothing", m_values.Array({[&] {
             // No object 40 was added to the document, so the reference leads to nothing and
             // counts as an entry that is no name.
             Tsl::CPtr<CPdfObjRef> missing;
             CPdfObjRef::CreateForNumber(missing, 40, 0, m_document.Get());
             return Value(missing.Get());
         }()}),
         nullptr, "ERR_QUILLON_INVALID_FILTER_NAME"},
        {"a filter not decoded here", m_values.Array({Name("DCTDecode")}), nullptr,
         "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED"},
        {"a name not in the table", m_values.Array({Name("Fla")}), nullptr, "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED"},
        {"an empty name", m_values.Array({Name("")}), nullptr, "ERR_QUILLON_INVALID_FILTER_NAME"},
        {"an unknown predictor", m_values.Array({Name("Fl")}), Predictor(7, 1), "ERR_QUILLON_INVALID_FILE"},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(ErrorOf([&] { DecodeThrough(data, c.filters.Get(), c.parms.Get()); }), c.error) << c.label;
    Tsl::CPtr<CPdfCompositeFilter> chain = Chain(data);
    // A name passed directly must be non-empty and come without its slash. Here a bad one is an
    // internal error, while the empty name in an array above is reported as a file error.
    EXPECT_EQ(ErrorOf([&] { chain->AddFilter("/Fl", nullptr); }), "internal");
    EXPECT_EQ(ErrorOf([&] { chain->AddFilter("", nullptr); }), "internal");
}

TEST_F(PdfCompositeFilterTest, DecodeParametersFallBackToTheirDefaults)
{
    // A value of the wrong type gives the default, as a missing key does: the name under Predictor
    // yields 1, and so does the absent Columns. EarlyChange is given as 0 and must not be replaced
    // by its default.
    Tsl::CPtr<CPdfDictionary> params = m_values.Dictionary({{"Predictor", Value(m_values.Name("Twelve").Get())},
                                                            {"Colors", CValues::Int(3)},
                                                            {"BitsPerComponent", CValues::Real(4.0)},
                                                            {"EarlyChange", CValues::Int(0)}});
    const TCodecDecodeParams values = ReadCodecDecodeParams(*params, m_document.Get());
    EXPECT_EQ(values.predictor.predictor, 1);
    EXPECT_EQ(values.predictor.colors, 3);
    EXPECT_EQ(values.predictor.bitsPerComponent, 4); // a real that holds a whole number
    EXPECT_EQ(values.predictor.columns, 1);
    EXPECT_EQ(values.earlyChange, 0);
}

// Damaged Flate data: the target keeps what was decoded before the damage,
// once, also through a predictor that holds back a partial row.
TEST_F(PdfCompositeFilterTest, DamagedFlateKeepsTheBytesDecodedBeforeTheDamage)
{
    // A fixed generator yields the same 400 000 letters from 'a' to 'g' on every run, with no
    // simple repetition that could hide a lost or doubled block.
    std::string text;
    for (std::uint32_t i = 0, x = 1; text.size() < 400000; ++i) {
        x = x * 1103515245 + 12345;
        text += static_cast<char>('a' + (x >> 16) % 7);
    }
    for (const bool predicted : {false, true}) {
        // The damage comes after 200 000 decoded bytes; through the predictor
        // it cuts a row.
        const std::string data = StoredThenDamaged((predicted ? PngUp(text, 7) : text).substr(0, 200003));
        Value parms = predicted ? Predictor(12, 7) : nullptr;
        // What the chain gives a byte at a time before its error.
        Tsl::CPtr<CPdfCompositeFilter> reference = Chain(data);
        reference->AddFilters(m_values.Array({Name("Fl")}).Get(), parms.Get());
        const StreamTest::CReadOutcome byByte = StreamTest::ReadUntilError(*reference->GetCurrentStream(), 1);
        ASSERT_EQ(byByte.error, "ERR_IMAGE_ZIP_CODEC_ERROR");
        // 25 000 whole rows give at least 175 000 bytes. How much of the cut row follows is left
        // open here; the second chain must deliver exactly as much as this one.
        ASSERT_GE(byByte.bytes.size(), predicted ? 200000 / 8 * 7 : 200003u);
        EXPECT_EQ(ToText(byByte.bytes), text.substr(0, byByte.bytes.size()));

        Tsl::CMemoryFile output;
        // Four bytes are already in the file, so a chain that wrote from the start, or wrote its
        // output twice after the error, would be noticed.
        output.Write("head", 4);
        Tsl::CPtr<CPdfCompositeFilter> chain = Chain(data);
        chain->AddFilters(m_values.Array({Name("Fl")}).Get(), parms.Get());
        // Unlike the byte reader above, this call must return normally: the codec error ends the
        // data and does not reach the caller.
        chain->DecodeToPartOfFile(output);
        EXPECT_EQ(output.GetLength(), 4 + static_cast<std::int64_t>(byByte.bytes.size())) << predicted;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(output.GetData()) + 4,
                              static_cast<std::size_t>(output.GetLength() - 4)),
                  ToText(byByte.bytes));
    }
}

TEST_F(PdfCompositeFilterTest, CopiesIntoWindowsAndMemoryWithinALimit)
{
    const std::string text = Sample(300000);
    Tsl::CMemoryFile file;
    // The window starts out empty at offset 0 and grows with the copy, so its length afterwards is
    // the decoded size.
    CPartOfFile target(&file, 0, 0);
    Tsl::CPtr<CPdfCompositeFilter> chain = Chain(Flate(text));
    chain->AddFilter("FlateDecode", nullptr);
    chain->CopyToPart(target);
    EXPECT_EQ(target.GetLength(), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), text.size()), text);
    // A limit of 0 is a mistake of the caller, hence an internal error, whereas exceeding a valid
    // limit below is a file error.
    EXPECT_EQ(ErrorOf([&] { chain->CopyTo(target, 0); }), "internal");

    Tsl::CPtr<CPdfCompositeFilter> bomb = Chain(Flate(text));
    bomb->AddFilter("Fl", nullptr);
    CByteArray output;
    // The data decodes to 300 000 bytes, so reading must stop with an error once the limit of 1000
    // is passed.
    EXPECT_EQ(ErrorOf([&] { bomb->ReadToMemory(output, 1000); }), "ERR_QUILLON_INVALID_FILE");
}

TEST(PdfCompositeFilter, RecognisesTheCodecErrorOfDamagedFlateData)
{
    Tsl::CCheckException zip(Tsl::CError("ERR_IMAGE_ZIP_CODEC_ERROR"));
    Tsl::CCheckException other(Tsl::CError("ERR_QUILLON_INVALID_FILE"));
    EXPECT_TRUE(IsZipCodecError(&zip));
    EXPECT_FALSE(IsZipCodecError(&other));
    EXPECT_EQ(ErrorOf([] { IsZipCodecError(nullptr); }), "internal");
}

} // namespace
