// Files crafted to make a reader allocate without bound, recurse without end
// or loop without progress. Each is read in a child process as a host reads
// a file: opened through the services with the repair allowed, every page
// fetched, every object loaded and every stream decoded in blocks. The read
// must end in time, with the file opened or ERR_QUILLON_INVALID_FILE, and its
// peak memory must stay within a small bound.
#include "Objects/DocumentImpl.h"
#include "EncodeTestSupport.h"
#include "FileReaderTestSupport.h"
#include "Streams/PdfCompositeFilter.h"
#include "Streams/ReadImageStreamCreator.h"
#include "Reader/PdfFileReader.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Syntax/PdfReadLimits.h"
#include "PdfTextBuilder.h"
#include "Quillon/Document.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfDocument.h"
#include "Quillon/PdfServices.h"
#include "Quillon/PdfWarningCallback.h"
#include "ResourceTestSupport.h"
#include "TargetsOnlyDocument.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using QuillonTest::CPdfTextBuilder;
using QuillonTest::TXrefRow;

constexpr std::int64_t MB = 1024 * 1024;
// What reading a file of a few kilobytes may take at its peak, whatever it
// claims: far above the few megabytes such a read needs, far below what any
// of the claims would take if it were believed.
constexpr std::int64_t SmallFileBudget = 48 * MB;
// Every read here takes well under a second; the limit leaves room for slow
// machines and sanitizers.
constexpr double TimeLimitSeconds = 60.0;
// Pages fetched at most, as a host walking a document would.
constexpr std::int32_t MaxPagesWalked = 100000;
constexpr int ReadBlockBytes = 65536;

// A text followed by a run of one value: data that is large only once
// decoded, made without holding it.
class CRunSource final : public Image::CReadImageStream {
public:
    CRunSource(std::string prefix, std::int64_t length, std::uint8_t value)
        : m_prefix(std::move(prefix)), m_length(static_cast<std::int64_t>(m_prefix.size()) + length), m_value(value)
    {
    }
    void Reset() override { m_position = 0; }
    int Read(void* buffer, int count) override
    {
        const int n = static_cast<int>(std::min<std::int64_t>(count, m_length - m_position));
        auto* bytes = static_cast<char*>(buffer);
        const auto prefixLength = static_cast<std::int64_t>(m_prefix.size());
        const int fromPrefix = static_cast<int>(std::clamp<std::int64_t>(prefixLength - m_position, 0, n));
        if (fromPrefix > 0)
            std::memcpy(bytes, m_prefix.data() + m_position, static_cast<std::size_t>(fromPrefix));
        std::memset(bytes + fromPrefix, m_value, static_cast<std::size_t>(n - fromPrefix));
        m_position += n;
        return n;
    }
    int Skip(int count) override { return Image::SkipByReading(*this, count); }
    Tsl::CUnicodeString Name() const override { return u"run"; }

private:
    std::string m_prefix;
    std::int64_t m_length;
    std::uint8_t m_value;
    std::int64_t m_position = 0;
};

// Flate data of the text and `length` bytes of the value, encoded by the
// library.
std::string FlateRun(std::int64_t length, std::uint8_t value = 0, const std::string& prefix = "")
{
    Tsl::CPtr<Quillon::CZipEncoderCreator> creator(new Quillon::CZipEncoderCreator());
    Image::CReadImageStreamPtr encoder = creator->CreateStream(new CRunSource(prefix, length, value));
    std::string text;
    char block[ReadBlockBytes];
    for (int got; (got = encoder->Read(block, ReadBlockBytes)) > 0;)
        text.append(block, static_cast<std::size_t>(got));
    return text;
}

const std::string Opened = "open";
const std::string InvalidFile = "ERR_QUILLON_INVALID_FILE";

// Hears the error that ended a read.
class CErrorCallback final : public Quillon::IPdfWarningCallback {
public:
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException* error) override
    {
        lastError = error->GetError().GetId();
        return 0;
    }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage&) override { return 0; }
    std::int32_t RequestPassword(Tsl::CUnicodeString&) override { return Quillon::PdfPasswordGiveUp; }

    std::string lastError;

private:
    ~CErrorCallback() override = default;
};

// Reads the stream's data through its whole filter chain in blocks, as a
// host that copies it somewhere would; returns the decoded bytes.
std::int64_t DecodeStream(Quillon::CPdfObject& object, std::vector<std::uint8_t>& block)
{
    auto* stream = dynamic_cast<Quillon::CPdfObjectStream*>(object.GetStream());
    if (stream == nullptr || stream->GetBody() == nullptr || stream->GetBody()->GetLength() <= 0)
        return 0;
    std::int64_t decoded = 0;
    try {
        Tsl::CPtr<Quillon::CPdfCompositeFilter> chain =
            stream->GetBody()->BuildLevelChain(*object.GetImpl(), Quillon::PdfStreamDecoded);
        Image::CReadImageStream* data = chain->GetCurrentStream();
        for (int got; (got = data->Read(block.data(), ReadBlockBytes)) > 0;)
            decoded += got;
    } catch (Tsl::CCheckException* e) {
        // Damaged or undecodable data is the stream's own failure.
        Tsl::CExceptionHolder holder(e);
    }
    return decoded;
}

// "open <pages> <decoded bytes>", or the identifier of the error that ended
// the read; an error of another kind than a check error is named as such.
std::string ReadEverything(const std::string& text)
{
    try {
        Tsl::CPtr<Tsl::CMemoryFile> file(
            new Tsl::CMemoryFile(reinterpret_cast<const std::uint8_t*>(text.data()), std::int64_t(text.size())));
        Tsl::CPtr<Quillon::IPdfServices> services =
            Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
        Tsl::CPtr<Quillon::IPdfParsingParams> params =
            Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
        params->SetAllowRepair(true);
        Tsl::CPtr<CErrorCallback> callback(new CErrorCallback());
        Tsl::CPtr<Quillon::IPdfDocument> document;
        try {
            document =
                services->OpenDocument(file.Get(), params.Get(), callback.Get(), nullptr, nullptr, nullptr, nullptr);
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            return e->GetError().GetId();
        }
        if (!document)
            return callback->lastError.empty() ? "no document" : callback->lastError;
        const std::int32_t pages = std::min(document->GetPageCount(), MaxPagesWalked);
        for (std::int32_t index = 0; index < pages; ++index) {
            try {
                document->GetPage(index);
            } catch (Tsl::CCheckException* e) {
                Tsl::CExceptionHolder holder(e);
            }
        }
        Tsl::CArray<Quillon::IPdfObject*> objects;
        document->GetDocument()->GetAllObjects(objects);
        std::vector<std::uint8_t> block(ReadBlockBytes);
        std::int64_t decoded = 0;
        for (Quillon::IPdfObject* handle : objects) {
            auto& object = *Tsl::CheckedCast<Quillon::CPdfObject>(handle);
            try {
                object.GetValue();
                decoded += DecodeStream(object, block);
            } catch (Tsl::CCheckException* e) {
                Tsl::CExceptionHolder holder(e);
            }
        }
        return Opened + " " + std::to_string(document->GetPageCount()) + " " + std::to_string(decoded);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return e->GetError().GetId();
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        return "other error: " + e->GetDescription().ToUtf8();
    }
}

// The read of the file in a child; the result must start with `expected`.
void ExpectBoundedRead(const std::string& text, const std::string& expected, std::int64_t budget = SmallFileBudget)
{
    const ResourceTest::TBoundedRun run =
        ResourceTest::RunBounded([&text] { return ReadEverything(text); }, TimeLimitSeconds);
    ASSERT_TRUE(run.finished) << (run.timedOut ? "no end in time" : "the read crashed");
    EXPECT_EQ(run.result.substr(0, expected.size()), expected) << run.result;
    EXPECT_LE(run.peakBytes, budget) << run.result << ": " << run.peakBytes / MB << " MB at the peak";
}

// A catalog, a page tree of one page and its content, numbered 1 to 4.
CPdfTextBuilder& OnePage(CPdfTextBuilder& pdf)
{
    return pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>")
        .Stream(4, "", "0 0 m 1 1 l S");
}

std::string WithTable(CPdfTextBuilder& pdf, const std::string& trailer = " /Size 5 /Root 1 0 R")
{
    return pdf.Table(trailer).StartXref().Text();
}

// ---- claims that a small file cannot back

struct TClaimCase {
    const char* name;
    std::string text;
    std::string expected;
};

std::string HugeStreamLength()
{
    CPdfTextBuilder pdf;
    OnePage(pdf).Object(5, "<< /Length 99999999999 >>\nstream\nsome data\nendstream");
    return WithTable(pdf, " /Size 6 /Root 1 0 R");
}

std::string HugeTrailerSize(const std::string& size)
{
    CPdfTextBuilder pdf;
    OnePage(pdf);
    return WithTable(pdf, " /Size " + size + " /Root 1 0 R");
}

// A cross-reference stream of the given entries over rows (W [1 4 2]) of
// objects 0 to 4: fewer rows than it claims. Predicted, its rows are Flate
// data under the PNG predictor Up.
std::string XrefStreamClaiming(const std::string& entries, bool predicted = false)
{
    CPdfTextBuilder pdf;
    OnePage(pdf);
    std::string rows("\0\0\0\0\0\xff\xff", 7);
    for (int i = 0; i < 4; ++i) {
        rows += '\x01';
        CPdfTextBuilder::AppendBigEndian(rows, pdf.OffsetOf(i + 1), 4);
        CPdfTextBuilder::AppendBigEndian(rows, 0, 2);
    }
    const std::int64_t at = pdf.Position();
    pdf.Stream(5, "/Type /XRef /Root 1 0 R " + entries, predicted ? FlateRun(0, 0, EncodeTest::PngUp(rows, 7)) : rows);
    return pdf.StartXref(at).Text();
}

std::string XrefPredictor(const std::string& columns)
{
    return "/W [1 4 2] /Size 5 /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns " + columns + " >>";
}

// A cross-reference stream of free rows of one byte, all in its data.
std::string XrefStreamOfRows(std::int64_t rows)
{
    CPdfTextBuilder pdf;
    OnePage(pdf);
    const std::int64_t at = pdf.Position();
    pdf.Stream(5, "/Type /XRef /Root 1 0 R /Filter /FlateDecode /W [1 0 0] /Size " + std::to_string(rows),
               FlateRun(rows));
    return pdf.StartXref(at).Text();
}

// An object stream holding page 3 whose header claims much more.
std::string ObjectStreamClaiming(const std::string& n, const std::string& first)
{
    CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Stream(5, "/Type /ObjStm /N " + n + " /First " + first, "3 0 << /Type /Page /Parent 2 0 R >>");
    const std::int64_t at = pdf.Position();
    pdf.XrefStream(6, "/Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2}, {3, 'c', 5, 0}, {5}, {6}});
    return pdf.StartXref(at).Text();
}

std::string PageTreeCounting(const std::string& count)
{
    CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count " + count + " >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R >>");
    return WithTable(pdf, " /Size 4 /Root 1 0 R");
}

// The root's kid is a node whose Kids lead back to the root, and a page
// whose Parent is itself.
std::string PageTreeCycle()
{
    CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 3 >>")
        .Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 4 0 R 3 0 R] /Count 2 >>")
        .Object(4, "<< /Type /Page /Parent 3 0 R >>")
        .Object(5, "<< /Type /Page /Parent 5 0 R >>");
    return WithTable(pdf, " /Size 6 /Root 1 0 R");
}

// Every node names its only child twice: a tree of 2^40 pages on paper.
std::string PageTreeDoubling()
{
    constexpr int Levels = 40;
    CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    for (int level = 0; level < Levels; ++level) {
        const std::string kid = std::to_string(level + 3) + " 0 R";
        pdf.Object(level + 2, "<< /Type /Pages /Kids [" + kid + " " + kid + "] /Count 1099511627776 >>");
    }
    pdf.Object(Levels + 2, "<< /Type /Page >>");
    return WithTable(pdf, " /Size " + std::to_string(Levels + 3) + " /Root 1 0 R");
}

// Flate data of a few bytes of rows under the predictor parameters.
std::string PredictorClaiming(const std::string& parameters)
{
    CPdfTextBuilder pdf;
    OnePage(pdf).Stream(5, "/Filter /FlateDecode /DecodeParms << " + parameters + " >>",
                        std::string("\x78\x9c\x63\x60\x60\x60\x00\x00\x00\x04\x00\x01", 12));
    return WithTable(pdf, " /Size 6 /Root 1 0 R");
}

// An image whose size is far beyond its data, under each image filter.
std::string ImageClaiming(const std::string& filter)
{
    CPdfTextBuilder pdf;
    OnePage(pdf).Stream(5,
                        "/Type /XObject /Subtype /Image /Width 2147483647 /Height 2147483647 /ColorSpace "
                        "/DeviceRGB /BitsPerComponent 16 /Filter /" +
                            filter + " /DecodeParms << /Columns 2147483647 /Rows 2147483647 /K -1 >>",
                        "\xff\xd8\xff\xe0 image data");
    return WithTable(pdf, " /Size 6 /Root 1 0 R");
}

TEST(BoundedResources, ClaimsBeyondTheFileTakeNoMoreThanTheFile)
{
    const TClaimCase cases[] = {
        {"stream Length beyond the file's end", HugeStreamLength(), Opened},
        {"trailer Size of 2^31 - 1", HugeTrailerSize("2147483647"), Opened},
        {"trailer Size of 2^63 - 1", HugeTrailerSize("9223372036854775807"), Opened},
        {"xref stream Size of 2^31 - 1", XrefStreamClaiming("/W [1 4 2] /Size 2147483647"), Opened},
        {"xref stream W of 8-byte fields", XrefStreamClaiming("/W [8 8 8] /Size 5"), Opened},
        {"xref stream W wider than 64 bits", XrefStreamClaiming("/W [1 4 99999] /Size 5"), Opened},
        {"xref stream Index of 2^32 - 1 rows", XrefStreamClaiming("/W [1 4 2] /Size 5 /Index [0 4294967295]"), Opened},
        {"xref stream of 2^23 + 1 rows that its data holds",
         XrefStreamOfRows(Quillon::CPdfReadLimits::DefaultMaxXrefRows + 1), Opened},
        {"xref stream rows predicted as they are", XrefStreamClaiming(XrefPredictor("7"), true), Opened + " 1 13"},
        {"xref stream predictor Columns of 2^31 - 1", XrefStreamClaiming(XrefPredictor("2147483647"), true), Opened},
        {"xref stream predictor Columns of 2^32 + 7", XrefStreamClaiming(XrefPredictor("4294967303"), true), Opened},
        {"xref stream Index ranges that overlap and wrap",
         XrefStreamClaiming("/W [1 4 2] /Size 5 /Index [2147483000 2147483647 0 2147483647 -5 100]"), Opened},
        {"object stream N of a million", ObjectStreamClaiming("1000000", "4"), Opened},
        {"object stream N of 2^31 - 1, First far beyond", ObjectStreamClaiming("2147483647", "999999999"), Opened},
        {"object stream First of 2^63 - 1", ObjectStreamClaiming("1", "9223372036854775807"), Opened},
        {"page tree Count of 2^31 - 1", PageTreeCounting("2147483647"), Opened + " 1 "},
        {"page tree Count of 10^10", PageTreeCounting("10000000000"), Opened + " 1 "},
        {"page tree Count beyond the integers", PageTreeCounting("1e300"), Opened + " 1 "},
        {"page tree Count that is no number", PageTreeCounting("[]"), Opened + " 1 "},
        {"page tree with Kids and Parent cycles", PageTreeCycle(), Opened + " 2 "},
        // Each listing of a node stands for its pages: 2^40 of them, the
        // largest count a document answers.
        {"page tree of a node named twice on every level", PageTreeDoubling(), Opened + " 2147483647 "},
        {"predictor Columns of 2^31 - 1", PredictorClaiming("/Predictor 12 /Columns 2147483647"), Opened},
        {"predictor Colors of 2^31 - 1", PredictorClaiming("/Predictor 15 /Colors 2147483647"), Opened},
        {"predictor BitsPerComponent of 2^31 - 1", PredictorClaiming("/Predictor 2 /BitsPerComponent 2147483647"),
         Opened},
        {"predictor row of 2^63 bits",
         PredictorClaiming("/Predictor 10 /Colors 32 /BitsPerComponent 16 /Columns 4611686018427387904"), Opened},
        {"DCT image of 2^31 - 1 squared pixels", ImageClaiming("DCTDecode"), Opened},
        {"CCITT image of 2^31 - 1 squared pixels", ImageClaiming("CCITTFaxDecode"), Opened},
        {"JBIG2 image of 2^31 - 1 squared pixels", ImageClaiming("JBIG2Decode"), Opened},
        {"JPX image of 2^31 - 1 squared pixels", ImageClaiming("JPXDecode"), Opened},
    };
    for (const TClaimCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectBoundedRead(c.text, c.expected);
    }
}

// ---- nesting, chains and cycles

// Arrays or dictionaries nested far beyond any real file, as the value of
// an object and as the trailer.
std::string DeeplyNested(const std::string& open, const std::string& close, bool inTrailer)
{
    constexpr int Depth = 100000;
    std::string nested;
    for (int i = 0; i < Depth; ++i)
        nested += open;
    for (int i = 0; i < Depth; ++i)
        nested += close;
    CPdfTextBuilder pdf;
    OnePage(pdf).Object(5, nested);
    return WithTable(pdf, " /Size 6 /Root 1 0 R" + std::string(inTrailer ? " /Deep " + nested : ""));
}

// Sections that each name the one before as Prev: the newest last.
std::string PrevChain(int sections)
{
    CPdfTextBuilder pdf;
    OnePage(pdf).Table(" /Size 5 /Root 1 0 R");
    for (int i = 1; i < sections; ++i)
        pdf.Table(" /Size 5 /Root 1 0 R /Prev " + std::to_string(pdf.XrefOffset(static_cast<std::size_t>(i - 1))),
                  {{0, 'f', 0, 65535}, {4}});
    return pdf.StartXref().Text();
}

// Two classic sections that name each other as Prev, and a cross-reference
// stream that names itself.
std::string PrevCycle(bool stream)
{
    CPdfTextBuilder pdf;
    OnePage(pdf);
    if (stream) {
        const std::int64_t at = pdf.Position();
        pdf.XrefStream(5, "/Root 1 0 R /Prev " + std::to_string(at));
        return pdf.StartXref(at).Text();
    }
    // The first section's Prev is the offset the second will have: its
    // text is written with a placeholder of the same width first.
    const std::string placeholder = "0000000000";
    pdf.Table(" /Size 5 /Root 1 0 R /Prev " + placeholder);
    const std::int64_t second = pdf.Position();
    pdf.Table(" /Size 5 /Root 1 0 R /Prev " + std::to_string(pdf.XrefOffset(0)), {{0, 'f', 0, 65535}, {4}});
    std::string text = pdf.StartXref().Text();
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010lld", static_cast<long long>(second));
    text.replace(text.find(placeholder), placeholder.size(), digits);
    return text;
}

// Streams whose Length names a stream whose Length names the next: each
// load waits on the next one.
std::string LengthChain(int streams)
{
    CPdfTextBuilder pdf;
    OnePage(pdf);
    for (int i = 0; i < streams; ++i)
        pdf.Object(5 + i, "<< /Length " + std::to_string(6 + i) + " 0 R >>\nstream\ndata\nendstream");
    pdf.Object(5 + streams, "4");
    return WithTable(pdf, " /Size " + std::to_string(6 + streams) + " /Root 1 0 R");
}

// A Length that names its own stream, two streams that name each other,
// and a Length behind a long chain of references.
std::string LengthCycles()
{
    constexpr int References = 5000;
    CPdfTextBuilder pdf;
    OnePage(pdf)
        .Object(5, "<< /Length 5 0 R >>\nstream\ndata\nendstream")
        .Object(6, "<< /Length 7 0 R >>\nstream\ndata\nendstream")
        .Object(7, "<< /Length 6 0 R >>\nstream\ndata\nendstream")
        .Object(8, "<< /Length 9 0 R >>\nstream\ndata\nendstream");
    for (int i = 0; i < References; ++i)
        pdf.Object(9 + i, std::to_string(10 + i) + " 0 R");
    pdf.Object(9 + References, "4");
    return WithTable(pdf, " /Size " + std::to_string(10 + References) + " /Root 1 0 R");
}

// An object stream whose Length lies in the object stream itself, and one
// that names itself in Extends.
std::string ObjectStreamCycles()
{
    CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    const std::string header = "3 0 7 35 ";
    const std::string body = "<< /Type /Page /Parent 2 0 R >>   \n40\n";
    pdf.Object(5, "<< /Type /ObjStm /N 2 /First " + std::to_string(header.size()) +
                      " /Extends 5 0 R /Length 7 0 R >>\nstream\n" + header + body + "\nendstream");
    const std::int64_t at = pdf.Position();
    pdf.XrefStream(6, "/Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2}, {3, 'c', 5, 0}, {5}, {6}, {7, 'c', 5, 1}});
    return pdf.StartXref(at).Text();
}

TEST(BoundedResources, NestingChainsAndCyclesEndInTime)
{
    const TClaimCase cases[] = {
        {"arrays nested 100000 deep", DeeplyNested("[", "]", false), Opened + " 1 "},
        {"dictionaries nested 100000 deep", DeeplyNested("<< /A ", ">>", false), Opened + " 1 "},
        {"a trailer nested 100000 deep", DeeplyNested("[", "]", true), Opened + " 1 "},
        {"a Prev chain of 3000 sections", PrevChain(3000), Opened + " 1 "},
        {"classic sections that are each other's Prev", PrevCycle(false), Opened + " 1 "},
        {"a cross-reference stream that is its own Prev", PrevCycle(true), Opened + " 1 "},
        {"Lengths that wait on 3000 streams", LengthChain(3000), Opened + " 1 "},
        {"Lengths in cycles and behind 5000 references", LengthCycles(), Opened + " 1 "},
        {"an object stream that holds its own Length and extends itself", ObjectStreamCycles(), Opened + " 1 "},
    };
    for (const TClaimCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectBoundedRead(c.text, c.expected);
    }
}

// ---- decompression bombs

// LZW codes of `length` bytes of one value: runs of growing length, the
// table cleared while its codes are 9 bits wide (EarlyChange 1).
std::string LzwRun(std::int64_t length, std::uint8_t value)
{
    constexpr int Clear = 256;
    constexpr int End = 257;
    constexpr int FirstEntry = 258;
    constexpr int LastEntry = 500;
    constexpr int CodeBits = 9;
    std::string text;
    std::uint32_t bits = 0;
    int pending = 0;
    auto put = [&](int code) {
        bits = bits << CodeBits | static_cast<std::uint32_t>(code);
        for (pending += CodeBits; pending >= 8; pending -= 8)
            text += static_cast<char>((bits >> (pending - 8)) & 0xFF);
    };
    std::int64_t written = 0;
    while (written < length) {
        put(Clear);
        // The value once, then entries of 2, 3, ... of it; the rest, when
        // the next entry is longer, through an entry made before.
        put(value);
        ++written;
        for (int code = FirstEntry; code <= LastEntry && written < length; ++code) {
            const std::int64_t remaining = length - written;
            if (code - Clear <= remaining) {
                put(code);
                written += code - Clear;
            } else {
                put(remaining >= 2 ? Clear + static_cast<int>(remaining) : value);
                written += remaining;
            }
        }
    }
    put(End);
    if (pending > 0)
        text += static_cast<char>((bits << (8 - pending)) & 0xFF);
    return text;
}

// A content stream whose data decodes to far more than the file holds.
std::string ContentBomb(const std::string& filter, const std::string& data)
{
    CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>")
        .Stream(4, filter, data);
    return WithTable(pdf);
}

// An object stream holding the page, its data padded far beyond what any
// object stream needs.
std::string ObjectStreamBomb(std::int64_t padding)
{
    const std::string objects = "3 0 << /Type /Page /Parent 2 0 R >>";
    CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Stream(5, "/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode", FlateRun(padding, ' ', objects));
    const std::int64_t at = pdf.Position();
    pdf.XrefStream(6, "/Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2}, {3, 'c', 5, 0}, {5}, {6}});
    return pdf.StartXref(at).Text();
}

TEST(BoundedResources, DecompressionBombsAreStreamed)
{
    constexpr std::int64_t FlateBytes = 96 * MB;
    constexpr std::int64_t LzwBytes = 64 * MB;
    const std::string flate = ContentBomb("/Filter /FlateDecode", FlateRun(FlateBytes));
    const std::string lzw = ContentBomb("/Filter /LZWDecode", LzwRun(LzwBytes, 'x'));
    const std::string predicted =
        ContentBomb("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4095 >>", FlateRun(FlateBytes, 2));
    // Every byte arrives, and no more than a block of them is held at once.
    ExpectBoundedRead(flate, Opened + " 1 " + std::to_string(FlateBytes));
    ExpectBoundedRead(lzw, Opened + " 1 " + std::to_string(LzwBytes));
    ExpectBoundedRead(predicted, Opened + " 1 " + std::to_string(FlateBytes / 4096 * 4095));
}

TEST(BoundedResources, ObjectStreamsAreHeldUpToTheirLimit)
{
    // The decoded data of an object stream is held while its objects are
    // read, up to the limit; beyond it the stream's objects are lost. What
    // is held may take the limit and the growth of one array.
    constexpr std::int64_t Limit = Quillon::CPdfReadLimits::DefaultMaxStructureStreamBytes;
    constexpr std::int64_t HeldBudget = Limit * 5 / 2;
    ExpectBoundedRead(ObjectStreamBomb(Limit / 4), Opened + " 1 ", HeldBudget / 4);
    ExpectBoundedRead(ObjectStreamBomb(Limit + MB), Opened, HeldBudget);
}

// ---- the limit of cross-reference rows, tightened for a reader

// Reads the file with the PDF reader under a limit of rows: "read <objects
// from object streams>", or the identifier of the error that ended it.
std::string ReadWithRowLimit(const std::string& text, std::int64_t rows, bool allowRepair)
{
    Tsl::CMemoryFile file(reinterpret_cast<const std::uint8_t*>(text.data()), std::int64_t(text.size()));
    Tsl::CPtr<QuillonTest::CTargetsOnlyDocument> document(new QuillonTest::CTargetsOnlyDocument());
    Tsl::CPtr<Quillon::IPdfParsingParams> params =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    params->SetAllowRepair(allowRepair);
    Tsl::CPtr<QuillonTest::CRecordingCallback> callback(new QuillonTest::CRecordingCallback());
    Quillon::CPdfFileReader reader(&file, params.Get(), document.Get(), callback.Get());
    reader.GetReadLimits().maxXrefRows = rows;
    if (!reader.Read()) {
        // The callback's text of an error: its kind, its identifier, its text.
        std::istringstream error(callback->errors.empty() ? "" : callback->errors.front());
        std::string kind;
        std::string id;
        error >> kind >> id;
        return id;
    }
    int compressed = 0;
    for (const Quillon::CXrefItem& item : reader.GetItems())
        compressed += item.compressed ? 1 : 0;
    return "read " + std::to_string(compressed);
}

// Two cross-reference streams of the same rows, the newer naming the older
// as its Prev.
std::string TwoXrefStreams(std::int32_t rows)
{
    CPdfTextBuilder pdf;
    OnePage(pdf);
    std::vector<TXrefRow> table{{0, 'f', 0, 65535}, {1}, {2}, {3}, {4}};
    for (std::int32_t number = 5; number < rows; ++number)
        table.push_back({number, 'f', 0, 0});
    pdf.XrefStream(rows, "/Root 1 0 R", table);
    pdf.XrefStream(rows + 1, "/Root 1 0 R /Prev " + std::to_string(pdf.XrefOffset(0)), table);
    return pdf.StartXref().Text();
}

// Object streams of `objects` objects each, numbered from 100 on, in a file
// without cross-reference data: only a repair finds them.
std::string ObjectStreamsToRepair(int streams, int objects)
{
    CPdfTextBuilder pdf;
    OnePage(pdf);
    for (int i = 0; i < streams; ++i) {
        std::string header;
        std::string bodies;
        for (int k = 0; k < objects; ++k) {
            header += std::to_string(100 + i * objects + k) + " " + std::to_string(bodies.size()) + " ";
            bodies += "null ";
        }
        pdf.Stream(10 + i, "/Type /ObjStm /N " + std::to_string(objects) + " /First " + std::to_string(header.size()),
                   header + bodies);
    }
    return pdf.Raw("trailer\n<< /Root 1 0 R >>\n").Text();
}

TEST(BoundedResources, RowsOfEverySectionCountAgainstOneLimit)
{
    const std::string streams = TwoXrefStreams(600);
    EXPECT_EQ(ReadWithRowLimit(streams, 1200, false), "read 0");
    EXPECT_EQ(ReadWithRowLimit(streams, 1000, false), InvalidFile);
    // The repair takes objects from object streams up to the limit; a
    // stream that would pass it counts as damaged.
    const std::string objects = ObjectStreamsToRepair(3, 400);
    EXPECT_EQ(ReadWithRowLimit(objects, 2000, true), "read 1200");
    EXPECT_EQ(ReadWithRowLimit(objects, 1000, true), "read 800");
}

} // namespace
