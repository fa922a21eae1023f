// Name-to-enumeration lookups: the library's byte trie against a hash map of
// the same rows, on the keyword table (the lexer's every operator and keyword)
// and on the filter names, with names that hit and names that miss.
#include "Syntax/PdfLexeme.h"
#include "StringToEnumFastConverter.h"
#include "Typified.Enumerations.h"

#include <benchmark/benchmark.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using namespace Quillon;

// The operators of a page's content in the proportions they come in, and
// names that are no keyword (resource names, a truncated operator).
const char* const ContentTokens[] = {
    "q", "cm", "BT", "Tf", "Td", "Tj",  "TJ",  "ET", "Q",   "re", "f", "W",  "n",      "rg",     "RG",   "m",    "l",
    "c", "h",  "S",  "gs", "Do", "BDC", "EMC", "F1", "Im0", "B",  "T", "xx", "endobj", "stream", "true", "null", "obj"};
const char* const FilterTokens[] = {
    "FlateDecode",    "Fl",          "DCTDecode", "LZWDecode",       "ASCII85Decode", "A85",
    "CCITTFaxDecode", "JBIG2Decode", "Crypt",     "RunLengthDecode", "Brotli",        "AHx"};

std::unordered_map<std::string, std::int32_t> MapOf(const TStringToEnumTableEntry* table)
{
    std::unordered_map<std::string, std::int32_t> map;
    for (const TStringToEnumTableEntry* row = table; row->name != nullptr; ++row)
        map[row->name] = row->value;
    return map;
}

template <class E, std::size_t N>
void TrieLookup(benchmark::State& state, const TStringToEnumTableEntry* table, const char* const (&tokens)[N])
{
    const auto& converter = CStringToEnumFastConverter<E>::GetInstance(table);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(converter.StringToEnum(tokens[next]));
        next = next + 1 == N ? 0 : next + 1;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Hashes the lexer's text without copying it into a string.
struct CTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// The map is given the text as the lexer has it, a zero-terminated buffer:
// the lookup hashes a string_view of it (no copy), as a fair rival would.
template <std::size_t N>
void MapLookup(benchmark::State& state, const TStringToEnumTableEntry* table, const char* const (&tokens)[N])
{
    std::unordered_map<std::string, std::int32_t, CTextHash, std::equal_to<>> map;
    for (const auto& [name, value] : MapOf(table))
        map.emplace(name, value);
    std::size_t next = 0;
    for (auto _ : state) {
        const auto found = map.find(std::string_view(tokens[next]));
        benchmark::DoNotOptimize(found == map.end() ? -1 : found->second);
        next = next + 1 == N ? 0 : next + 1;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void KeywordsByTrie(benchmark::State& state)
{
    TrieLookup<TPdfKeyword>(state, PdfKeywordTable, ContentTokens);
}
BENCHMARK(KeywordsByTrie);

void KeywordsByHashMap(benchmark::State& state)
{
    MapLookup(state, PdfKeywordTable, ContentTokens);
}
BENCHMARK(KeywordsByHashMap);

void FiltersByTrie(benchmark::State& state)
{
    TrieLookup<TStreamFilter>(state, StreamFilterTable, FilterTokens);
}
BENCHMARK(FiltersByTrie);

void FiltersByHashMap(benchmark::State& state)
{
    MapLookup(state, StreamFilterTable, FilterTokens);
}
BENCHMARK(FiltersByHashMap);

// The usual path of GetInstance: the converter of a table asked for again.
void GetInstanceOfABuiltTable(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(&CStringToEnumFastConverter<TPdfKeyword>::GetInstance(PdfKeywordTable));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(GetInstanceOfABuiltTable);

} // namespace
