// Building a whole-array wrapper element by element, as the CID-width writer
// builds a font's W array: for each run a first CID and a new array of one
// width. Storing an element costs the same however many the array holds
// already, so the time grows with the run count alone; the same count of
// integers appended is the measure beside it.
#include "Objects/DocumentImpl.h"
#include "Quillon/PdfServices.h"
#include "Tsl/Registry.h"
#include "Typified.CIDFontDict.h"
#include "Typified/GlyphMetricsArray.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace {

namespace AT = Quillon::AutoTypified;

Tsl::CPtr<AT::ICIDFontDict> NewFont(Tsl::CPtr<Quillon::IPdfDocument>& document)
{
    static const Tsl::CPtr<Quillon::IPdfServices> services =
        Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    document = services->CreateDocument(nullptr);
    auto* own = Tsl::CheckedCast<Quillon::CDocument>(document.Get());
    Tsl::CPtr<AT::ITypifiedItem> item;
    own->GetTypifiedFactory()->CreateTypifiedNew(item, Tsl::CUnicodeString(u"Typified.CIDFontDict"));
    return Tsl::CPtr<AT::ICIDFontDict>(dynamic_cast<AT::ICIDFontDict*>(item.Get()));
}

// Runs of single CIDs: "c [w]" each, a new array an element.
void WidthRunsBuilt(benchmark::State& state)
{
    const auto runs = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Tsl::CPtr<Quillon::IPdfDocument> document;
        Tsl::CPtr<AT::ICIDFontDict> font = NewFont(document);
        Tsl::CPtr<AT::IGlyphMetricsArray> widths = font->GetW();
        state.ResumeTiming();
        for (std::int32_t run = 0; run < runs; ++run) {
            widths->AppendInt(2 * run);
            widths->InsertNewArrayAt(widths->GetCount())->AppendInt(500 + run % 100);
        }
        benchmark::DoNotOptimize(widths->GetCount());
        state.PauseTiming();
        widths = nullptr;
        font = nullptr;
        document = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * runs);
}
BENCHMARK(WidthRunsBuilt)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

// The same count of integers alone, appended through the wrapper.
void WidthIntegersAppended(benchmark::State& state)
{
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Tsl::CPtr<Quillon::IPdfDocument> document;
        Tsl::CPtr<AT::ICIDFontDict> font = NewFont(document);
        Tsl::CPtr<AT::IGlyphMetricsArray> widths = font->GetW();
        state.ResumeTiming();
        for (std::int32_t i = 0; i < count; ++i)
            widths->AppendInt(i);
        benchmark::DoNotOptimize(widths->GetCount());
        state.PauseTiming();
        widths = nullptr;
        font = nullptr;
        document = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}
BENCHMARK(WidthIntegersAppended)->Arg(80000)->Unit(benchmark::kMillisecond);

} // namespace
