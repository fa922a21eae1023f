// Throughput of the lexer, and of the lexer with the general object parser,
// over a whole file held in memory. The file is QUILLON_BENCH_PDF when set
// (bench/lexer_vs_qpdf.sh passes an uncompressed file and times qpdf --check
// on the same one), else a large file of the shared corpus.
#include "BytesReadStream.h"
#include "Syntax/GeneralObjectsParser.h"
#include "Syntax/PdfSyntaxParser.h"
#include "TargetsOnlyDocument.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace Quillon;

constexpr int RingSize = 2048;

const std::string& BenchFile()
{
    static const std::string bytes = [] {
        const char* path = std::getenv("QUILLON_BENCH_PDF");
        const std::string name =
            path != nullptr
                ? path
                : std::string(QUILLON_TESTS_DIR) + "/corpus/sample-files/009-pdflatex-geotopo/GeoTopo-komprimiert.pdf";
        std::ifstream in(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// The file, or null (and the benchmark skipped) when there is none.
const std::string* FileOrSkip(benchmark::State& state)
{
    const std::string& bytes = BenchFile();
    if (bytes.empty()) {
        state.SkipWithError("no file to read");
        return nullptr;
    }
    return &bytes;
}

Tsl::CPtr<CPdfSyntaxParser> MakeLexer(const std::string& bytes)
{
    return Tsl::CPtr<CPdfSyntaxParser>(new CPdfSyntaxParser(new QuillonTest::CBytesViewStream(bytes), RingSize));
}

void LexWholeFile(benchmark::State& state)
{
    const std::string* file = FileOrSkip(state);
    if (file == nullptr)
        return;
    const std::string& bytes = *file;
    std::int64_t lexemes = 0;
    for (auto _ : state) {
        Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(bytes);
        while (const CPdfLexeme* lexeme = lexer->GetNextLexeme()) {
            benchmark::DoNotOptimize(lexeme);
            ++lexemes;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) * state.iterations());
    state.counters["lexemes"] = benchmark::Counter(static_cast<double>(lexemes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(LexWholeFile)->Unit(benchmark::kMillisecond);

// Every value of the file, as a reader that knew every offset would load them.
void ParseWholeFile(benchmark::State& state)
{
    const std::string* file = FileOrSkip(state);
    if (file == nullptr)
        return;
    const std::string& bytes = *file;
    std::int64_t values = 0;
    for (auto _ : state) {
        Tsl::CPtr<QuillonTest::CTargetsOnlyDocument> document(new QuillonTest::CTargetsOnlyDocument());
        CPdfLexemesBufferedSupplier supplier(MakeLexer(bytes).Get());
        CGeneralObjectsParser parser(document.Get(), &supplier);
        Tsl::CPtr<CPdfValue> value;
        do {
            parser.ReadObject(value);
            values += value ? 1 : 0;
        } while (value || parser.GetCurrentLexeme() != nullptr);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) * state.iterations());
    state.counters["values"] = benchmark::Counter(static_cast<double>(values), benchmark::Counter::kAvgIterations);
}
BENCHMARK(ParseWholeFile)->Unit(benchmark::kMillisecond);

} // namespace
