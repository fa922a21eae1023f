// Dictionary lookups by key in both bodies, and number formatting.
#include "Values/PdfEntities.h"
#include "Values/PdfUtils.h"
#include "Values/PdfValueCreator.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;

// Keys shaped like the keys of real dictionaries, short and mixed.
std::vector<Tsl::CString> MakeKeys(int count)
{
    static const char* const Common[] = {
        "Type",       "Subtype",   "Length",   "Filter",   "DecodeParms", "Width", "Height", "BitsPerComponent",
        "ColorSpace", "Resources", "MediaBox", "Contents", "Parent",      "Kids",  "Count",  "Font"};
    std::vector<Tsl::CString> keys;
    for (int i = 0; i < count; ++i) {
        const int common = static_cast<int>(sizeof Common / sizeof Common[0]);
        // The table has 16 names, so a count of 30 takes them all and goes on with "Key16" to
        // "Key29". No key repeats, so the dictionary is filled with count different keys.
        keys.emplace_back(i < common ? std::string(Common[i]) : "Key" + std::to_string(i));
    }
    return keys;
}

void DictionaryLookup(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CPdfValueCreator creator;
    Tsl::CPtr<CPdfDictionary> dictionary;
    creator.CreateDictionary(dictionary);
    // Made before the timed loop, so building the key strings is not measured.
    const std::vector<Tsl::CString> keys = MakeKeys(count);
    for (int i = 0; i < count; ++i)
        dictionary->SetAt(keys[static_cast<std::size_t>(i)], CPdfInt::Create(i).Get());
    const Tsl::CString missing("NotThere");
    std::size_t next = 0;
    // Each pass times one hit and one miss, hence the doubled item count below. The hits go round
    // the keys in order, so early and late entries weigh the same; count must be at least 1 for
    // keys[0] to exist.
    for (auto _ : state) {
        benchmark::DoNotOptimize(dictionary->Lookup(keys[next]));
        benchmark::DoNotOptimize(dictionary->Lookup(missing));
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
    state.SetLabel(dictionary->IsHashTable() ? "hash body" : "array body");
}
BENCHMARK(DictionaryLookup)->Arg(4)->Arg(12)->Arg(30)->Arg(31)->Arg(200)->Arg(5000);

void FormatRealAt(benchmark::State& state)
{
    const auto precision = static_cast<std::int32_t>(state.range(0));
    // Whole, negative, repeating, tiny and large values, taken in turn. The size of -0.0001 lies
    // below the last digit at precision 3 but not at 9.
    const double values[] = {0.0, 1.0, -2.5, 612.0, 792.0, 0.333333333, 123.456789, -0.0001, 72.5, 1e9 + 0.25};
    Tsl::CString text;
    std::size_t next = 0;
    for (auto _ : state) {
        // AppendReal adds to the text, so without this the string would grow with every pass.
        text.Empty();
        AppendReal(text, values[next], precision);
        benchmark::DoNotOptimize(text.GetBuffer());
        next = next + 1 == std::size(values) ? 0 : next + 1;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(FormatRealAt)->Arg(0)->Arg(3)->Arg(9);

void FormatRealNewString(benchmark::State& state)
{
    double value = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatReal(value, ObjectRealPrecision));
        value += 0.37;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(FormatRealNewString);

} // namespace
