// The compression of a full save's object streams on worker threads: the
// file written is the same, byte for byte, as without workers; a save that
// ends early, by the host's answer or by damage, reports as before and
// leaves no thread behind; the pipeline's own bounds and its jobs.
#include "FileReaderTestSupport.h"
#include "Writer/PdfFileWriterAuto.h"
#include "Writer/PdfWritePipeline.h"
#include "Writer/PdfStoredPackage.h"
#include "Streams/CommonStreams.h"
#include "Streams/ReadImageStreamCreator.h"
#include "Base/QuillonMessages.h"
#include "Image/StreamsToolkit.h"
#include "PdfTextBuilder.h"
#include "SaveTestSupport.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace Quillon;

// Sets the process's worker count for the life of the object; then the
// automatic count again.
class CWorkers {
public:
    explicit CWorkers(std::int32_t count) { CPdfWritePipeline::SetWorkerCount(count); }
    ~CWorkers() { CPdfWritePipeline::SetWorkerCount(CPdfWritePipeline::AutomaticWorkers); }
    CWorkers(const CWorkers&) = delete;
    CWorkers& operator=(const CWorkers&) = delete;
};

// The threads of the process, as the system counts them.
int ThreadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    }
    return -1;
}

constexpr std::int32_t LeafCount = 3000;
constexpr std::int32_t StreamCount = 60;
constexpr std::int32_t FirstLeaf = 100;
constexpr std::int32_t FirstStream = FirstLeaf + LeafCount;

// A file of two pages, many small dictionaries (fifteen object streams in
// a save) and streams, some of which a save compresses. With
// `damagedPage` the second page lies in an object stream at bytes
// that are no value.
std::string ManyObjectsFile(bool damagedPage = false)
{
    QuillonTest::CPdfTextBuilder b("1.5");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R /Leaves 5 0 R /Streams 6 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                       std::to_string(FirstStream) + " 0 R >>");
    if (damagedPage)
        b.Stream(7, "/Type /ObjStm /N 1 /First 4", "4 0\njunk\n");
    else
        b.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    std::string leaves = "[";
    for (std::int32_t i = 0; i < LeafCount; ++i)
        leaves += std::to_string(FirstLeaf + i) + " 0 R ";
    b.Object(5, leaves + "]");
    std::string streams = "[";
    for (std::int32_t i = 0; i < StreamCount; ++i)
        streams += std::to_string(FirstStream + i) + " 0 R ";
    b.Object(6, streams + "]");
    for (std::int32_t i = 0; i < LeafCount; ++i) {
        const std::string n = std::to_string(i);
        b.Object(FirstLeaf + i, "<< /Kind /Leaf /N " + n + " /S (leaf " + n + " of the file) /A [" + n + " 2.5 /X " +
                                    std::to_string(i * 7919 % 1000) + "] /R " +
                                    std::to_string(FirstLeaf + (i * 31) % LeafCount) + " 0 R >>");
    }
    for (std::int32_t i = 0; i < StreamCount; ++i) {
        std::string data;
        for (std::int32_t line = 0; line < 40 + i; ++line)
            data += std::to_string(line * i % 97) + " " + std::to_string(line) + " m " + std::to_string(i) + " 0 l S\n";
        b.Stream(FirstStream + i, "", data);
    }
    std::vector<QuillonTest::TXrefRow> rows{{0, 'f', 0, 65535}, {1}, {2}, {3}};
    rows.push_back(damagedPage ? QuillonTest::TXrefRow{4, 'c', 7, 0} : QuillonTest::TXrefRow{4});
    rows.push_back({5});
    rows.push_back({6});
    if (damagedPage)
        rows.push_back({7});
    for (std::int32_t number = FirstLeaf; number < FirstStream + StreamCount; ++number)
        rows.push_back({number});
    rows.push_back({FirstStream + StreamCount});
    b.XrefStream(FirstStream + StreamCount,
                 "/Root 1 0 R /ID [<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]", rows)
        .StartXref();
    return b.Text();
}

struct TOpened {
    Tsl::CPtr<Tsl::CMemoryFile> file;
    Tsl::CPtr<QuillonTest::CRecordingCallback> callback;
    Tsl::CPtr<IPdfDocument> document;

    CPdfDocument* Pdf() const { return Tsl::CheckedCast<CPdfDocument>(document.Get()); }
};

TOpened Open(const std::string& text, std::int32_t warningAnswer = 0)
{
    TOpened opened;
    opened.file = new Tsl::CMemoryFile(text.data(), static_cast<std::int64_t>(text.size()));
    opened.callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
    opened.callback->warningAnswer = warningAnswer;
    Tsl::CPtr<IPdfParsingParams> parsing = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
    opened.document = RoundTrip::Services().OpenDocument(opened.file.Get(), parsing.Get(), opened.callback.Get(),
                                                         nullptr, nullptr, nullptr, nullptr);
    return opened;
}

std::string SaveWith(std::int32_t workers, const std::string& text, IPdfSavingParams* params)
{
    const CWorkers setting(workers);
    const TOpened opened = Open(text);
    EXPECT_TRUE(opened.document);
    return SaveTest::Save(opened.Pdf(), params);
}

TEST(PdfWritePipeline, TheFileWrittenWithWorkersIsTheFileWrittenWithout)
{
    const std::string text = ManyObjectsFile();
    struct Case {
        const char* name;
        Tsl::CPtr<IPdfSavingParams> params;
    };
    std::vector<Case> cases;
    cases.push_back({"default", SaveTest::NewParams()});
    cases.push_back({"layout 3", SaveTest::NewParams()});
    cases.back().params->SetLayoutLevel(3);
    cases.push_back({"unloading", SaveTest::NewParams()});
    cases.back().params->SetUnloadWrittenObjects(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = SaveWith(0, text, c.params.Get());
        ASSERT_GE(SaveTest::CountOf(expected, "/ObjStm"), 15u);
        // One worker keeps the writer at the bound of the jobs ahead of it.
        for (const std::int32_t workers : {1, 3, CPdfWritePipeline::MaxWorkers}) {
            SCOPED_TRACE(workers);
            const int threads = ThreadCount();
            EXPECT_EQ(SaveWith(workers, text, c.params.Get()), expected);
            EXPECT_EQ(ThreadCount(), threads);
        }
        SaveTest::ExpectQpdfClean(expected);
    }
}

// A file of the many objects with a few long streams too, of 64 KB and more,
// one of them under a filter, and two short ones on either side of the
// bound of 1 KB.
std::string LongStreamsFile()
{
    QuillonTest::CPdfTextBuilder b("1.5");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R /Long [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R] >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 10 0 R >>");
    for (std::int32_t i = 0; i < 5; ++i) {
        std::string data;
        // 1,023 bytes for the fourth, just short of the bound, and 1,024 for the last.
        const std::size_t size = i == 3 ? 1023 : i == 4 ? 1024 : 65536 + 5000 * static_cast<std::size_t>(i);
        for (std::int32_t line = 0; data.size() < size; ++line) {
            if (i == 2)
                data += "41424344" + std::to_string(line % 10) + "0\n";
            else
                data += std::to_string(line * (i + 3) % 613) + " " + std::to_string(line % 97) + " m 1 0 l S\n";
        }
        data.resize(size);
        if (i == 2)
            data.back() = '>';
        b.Stream(10 + i, i == 2 ? "/Filter /ASCIIHexDecode" : "", data);
    }
    b.Table("/Size 15 /Root 1 0 R /ID [<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]",
            {{0, 'f', 0, 65535}, {1}, {2}, {3}, {10}, {11}, {12}, {13}, {14}})
        .StartXref();
    return b.Text();
}

// The streams of 1 KB or more a save compresses go to the workers with the
// object streams, each read once where it is queued; a shorter one is
// compressed by the writer, and one under a filter, or that the save leaves uncompressed,
// is copied as it stands.
TEST(PdfWritePipeline, LongStreamsTheSaveCompressesAreCompressedByTheWorkers)
{
    struct TSaved {
        std::string bytes;
        std::int64_t given = 0;
    };
    const auto save = [](std::int32_t workers, const std::string& file, IPdfSavingParams* params) {
        const CWorkers setting(workers);
        const TOpened opened = Open(file);
        EXPECT_TRUE(opened.document);
        TSaved saved;
        if (!opened.document)
            return saved;
        Tsl::CPtr<Tsl::CMemoryFile> output(new Tsl::CMemoryFile());
        {
            CPdfFileWriterAuto writer(opened.Pdf(), params, output.Get());
            writer.Save();
            saved.given = writer.GetStreamsGivenToWorkers();
        }
        saved.bytes = SaveTest::BytesOf(*output);
        return saved;
    };
    struct Case {
        const char* name;
        std::string text;
        bool compress;
        std::int64_t given;
    };
    // Of the 60 streams of the many objects (590 to 1,662 bytes), the 38 of
    // 1 KB or more.
    const Case cases[] = {{"streams either side of the bound", ManyObjectsFile(), true, 38},
                          {"long streams", LongStreamsFile(), true, 3},
                          {"left as they are", LongStreamsFile(), false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& text = c.text;
        Tsl::CPtr<IPdfSavingParams> params = SaveTest::NewParams();
        params->SetCompressStreams(c.compress);
        const TSaved without = save(0, text, params.Get());
        EXPECT_EQ(without.given, 0);
        for (const std::int32_t workers : {1, 3}) {
            SCOPED_TRACE(workers);
            const TSaved with = save(workers, text, params.Get());
            EXPECT_EQ(with.given, c.given);
            EXPECT_EQ(with.bytes, without.bytes);
        }
        SaveTest::ExpectQpdfClean(without.bytes);
    }
}

// A page drawing `count` short streams, each a few hundred bytes, which the
// save compresses.
std::string ShortStreamsFile(std::int32_t count)
{
    QuillonTest::CPdfTextBuilder b("1.5");
    std::string contents;
    for (std::int32_t i = 0; i < count; ++i)
        contents += std::to_string(10 + i) + " 0 R ";
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [" + contents + "] >>");
    std::vector<QuillonTest::TXrefRow> rows{{0, 'f', 0, 65535}, {1}, {2}, {3}};
    for (std::int32_t i = 0; i < count; ++i) {
        std::string data;
        for (std::int32_t line = 0; line < 12; ++line)
            data += std::to_string(line * 37 % 500 + i) + " " + std::to_string(line * 11) + " m 5 0 l S\n";
        b.Stream(10 + i, "", data);
        rows.push_back({10 + i});
    }
    b.Table("/Size " + std::to_string(10 + count) +
                " /Root 1 0 R /ID [<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]",
            rows)
        .StartXref();
    return b.Text();
}

// How many of the streams numbered from `first` to `end` (not included) of
// the file hold what Python's zlib module gives, at its defaults, for the
// data qpdf decodes from them: each as a compressor set up for it alone
// writes it.
int CountStreamsAsZlibWritesThem(const std::string& bytes, std::int32_t first, std::int32_t end)
{
    char path[] = "/tmp/quillon-streams-XXXXXX";
    const int descriptor = mkstemp(path);
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(descriptor);
    const std::string command =
        "python3 -c \"import subprocess as s, sys, zlib; "
        "q = lambda n, k: s.run(['qpdf', '--show-object=%d' % n, k, sys.argv[1]], capture_output=True).stdout; "
        "print(sum(q(n, '--raw-stream-data') == zlib.compress(q(n, '--filtered-stream-data')) "
        "for n in range(int(sys.argv[2]), int(sys.argv[3]))))\" " +
        std::string(path) + " " + std::to_string(first) + " " + std::to_string(end);
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, got);
        EXPECT_EQ(pclose(pipe), 0);
    }
    unlink(path);
    return output.empty() ? -1 : std::stoi(output);
}

// The short streams of a save are compressed one after another by the
// writer's thread with one compressor, set up once however many there are;
// the bytes are those of a compressor set up for each.
TEST(PdfWritePipeline, TheShortStreamsOfASaveShareOneCompressor)
{
    for (const std::int32_t count : {20, 80}) {
        SCOPED_TRACE(count);
        const std::string text = ShortStreamsFile(count);
        std::string written[2];
        for (const std::int32_t workers : {0, 3}) {
            SCOPED_TRACE(workers);
            std::int64_t setUps = -1;
            // On a thread of its own, which has kept no compressor yet.
            std::thread([&] {
                const std::int64_t before = Image::GetZipCompressorSetUps();
                written[workers == 0 ? 0 : 1] = SaveWith(workers, text, SaveTest::NewParams().Get());
                setUps = Image::GetZipCompressorSetUps() - before;
            }).join();
            EXPECT_EQ(setUps, 1);
        }
        EXPECT_EQ(written[1], written[0]);
        SaveTest::ExpectQpdfClean(written[0]);
        EXPECT_EQ(CountStreamsAsZlibWritesThem(written[0], 10, 10 + count), count);
    }
}

// The save ends while packages are queued behind the entity being written
// and their compression runs: the host hears of damage at the tenth stream
// written and ends the save.
class CEndingWriter final : public CPdfFileWriterAuto {
public:
    using CPdfFileWriterAuto::CPdfFileWriterAuto;

    void WriteEntity(IPdfStoredEntity* entity) override
    {
        if (entity->GetKind() == IPdfStoredEntity::KindObject && ++m_objects == 10)
            GetDocument()->Warning(MSG_QUILLON_NULL_OBJECT, ERR_QUILLON_INVALID_FILE);
        CPdfFileWriterAuto::WriteEntity(entity);
    }

private:
    int m_objects = 0;
};

TEST(PdfWritePipeline, ASaveTheHostEndsMidwayReportsAsWithoutWorkersAndJoinsItsWorkers)
{
    const std::string text = ManyObjectsFile();
    for (const std::int32_t answer : {0, 1}) {
        std::string results[2];
        for (const std::int32_t workers : {0, 3}) {
            SCOPED_TRACE("answer " + std::to_string(answer) + " workers " + std::to_string(workers));
            const CWorkers setting(workers);
            const TOpened opened = Open(text, answer);
            ASSERT_TRUE(opened.document);
            const int threads = ThreadCount();
            Tsl::CPtr<Tsl::CMemoryFile> output(new Tsl::CMemoryFile());
            const Tsl::CPtr<IPdfSavingParams> params = SaveTest::NewParams();
            const std::string error = QuillonTest::CheckErrorOf([&] {
                CEndingWriter writer(opened.Pdf(), params.Get(), output.Get());
                writer.Save();
            });
            EXPECT_EQ(ThreadCount(), threads);
            EXPECT_EQ(opened.callback->warnings, std::vector<std::string>{"MSG_QUILLON_NULL_OBJECT"});
            EXPECT_EQ(error, answer ? "ERR_QUILLON_INVALID_FILE" : "none");
            results[workers ? 1 : 0] = error + (answer ? "" : SaveTest::BytesOf(*output));
        }
        EXPECT_EQ(results[0], results[1]);
    }
}

// A page whose object does not load is written as the blank page the page
// walk makes of it, with workers as without.
TEST(PdfWritePipeline, AnUnreadablePageIsWrittenAsWithoutWorkers)
{
    const std::string text = ManyObjectsFile(true);
    std::string saved[2];
    for (const std::int32_t workers : {0, 3}) {
        SCOPED_TRACE(workers);
        const CWorkers setting(workers);
        const TOpened opened = Open(text);
        ASSERT_TRUE(opened.document);
        const int threads = ThreadCount();
        std::string& bytes = saved[workers ? 1 : 0];
        EXPECT_EQ(QuillonTest::CheckErrorOf([&] { bytes = SaveTest::Save(opened.Pdf(), SaveTest::NewParams().Get()); }),
                  "none");
        EXPECT_EQ(ThreadCount(), threads);
        const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(bytes);
        EXPECT_TRUE(check.Passes()) << check.out << check.err;
        EXPECT_EQ(check.pages, 2);
    }
    EXPECT_EQ(saved[1], saved[0]);
}

// The pipeline by itself: each package's bytes are those of the Flate stage
// read on the caller's thread; jobs not waited for go with the pipeline.
TEST(PdfWritePipeline, JobsGiveTheBytesOfTheFlateStageAndEndWithThePipeline)
{
    // More jobs than the bound of two workers, their bytes far below that of the data.
    std::vector<CByteArray> inputs(2 * CPdfWritePipeline::MaxJobsPerWorker + 4);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        for (std::size_t k = 0; k < 20000 + 1500 * i; ++k)
            inputs[i].Add(static_cast<BYTE>((k * k + i) % 251 % (i + 2) + 'a'));
    }
    const auto flate = [](const CByteArray& data) {
        Image::CReadImageStreamPtr source(new QuillonTest::CBytesViewStream(
            std::string_view(reinterpret_cast<const char*>(data.GetData()), data.GetSize())));
        Image::CReadImageStreamPtr encoder = CZipEncoderCreator().CreateStream(source.Get());
        std::vector<BYTE> bytes;
        BYTE buffer[4096];
        for (int read; (read = encoder->Read(buffer, sizeof buffer)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + read);
        return bytes;
    };
    // Only the addresses of the packages are used, as keys.
    std::vector<char> keys(inputs.size());
    const auto key = [&](std::size_t i) { return reinterpret_cast<const CPdfStoredPackage*>(&keys[i]); };
    const int threads = ThreadCount();
    {
        CPdfWritePipeline pipeline(2);
        EXPECT_EQ(ThreadCount(), threads + 2);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            CByteArray copy = inputs[i];
            pipeline.Add(key(i), std::move(copy));
        }
        EXPECT_EQ(pipeline.GetPendingCount(), inputs.size());
        // More jobs than the bound: the writer is told to wait for the first.
        EXPECT_TRUE(pipeline.IsReady(key(0), 1));
        for (std::size_t i = 0; i < inputs.size() / 2; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(pipeline.FindData(key(i)));
            EXPECT_EQ(*pipeline.FindData(key(i)), inputs[i]);
            const std::vector<BYTE>* bytes = pipeline.TakeCompressed(key(i));
            ASSERT_TRUE(bytes);
            EXPECT_EQ(*bytes, flate(inputs[i]));
            EXPECT_TRUE(pipeline.IsReady(key(i), 1));
            pipeline.Release(key(i));
            EXPECT_FALSE(pipeline.FindData(key(i)));
        }
        // A package released has nothing prepared any more.
        EXPECT_FALSE(pipeline.TakeCompressed(key(0)));
        // One released without being taken, the rest left to the destructor.
        pipeline.Release(key(inputs.size() - 1));
        EXPECT_EQ(pipeline.GetPendingCount(), inputs.size() / 2 - 1);
    }
    EXPECT_EQ(ThreadCount(), threads);
}

TEST(PdfWritePipeline, TheWorkerCountIsClampedAndZeroMeansNone)
{
    const CWorkers setting(0);
    EXPECT_EQ(CPdfWritePipeline::GetWorkerCount(), 0);
    CPdfWritePipeline::SetWorkerCount(100);
    EXPECT_EQ(CPdfWritePipeline::GetWorkerCount(), CPdfWritePipeline::MaxWorkers);
    CPdfWritePipeline::SetWorkerCount(CPdfWritePipeline::AutomaticWorkers);
    EXPECT_GE(CPdfWritePipeline::GetWorkerCount(), 0);
    EXPECT_LE(CPdfWritePipeline::GetWorkerCount(), CPdfWritePipeline::MaxWorkers);
    CPdfWritePipeline::SetWorkerCount(-5);
    EXPECT_GE(CPdfWritePipeline::GetWorkerCount(), 0);
}

} // namespace
