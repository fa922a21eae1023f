// Pages built as high-level items: 50,000 painted paths as vector graphics
// items, and 5,000 glyphs as one text run each (the text factory's shape) and
// as the runs of one shown string. Reports items per second and the heap
// bytes each item holds (graphic state, marked content and path included).
#include "Content/ContentItemsImpl.h"
#include "Highlevel/RenderedGlyph.h"
#include "Highlevel/TextRenderer.h"
#include "Highlevel/TextRun.h"
#include "Highlevel/VectorGraphicsItem.h"
#include "Quillon/HighlevelGraphicState.h"
#include "TestPdfFont.h"
#include "Tsl/Registry.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <vector>

namespace {

namespace HC = HighlevelContent;

// Adds the blocks malloc got straight from mmap (hblkhd) to those in its arenas (uordblks); large
// buffers can land in the former and would otherwise be missed. The figure covers the whole
// process, so callers use the difference of two readings.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Makes a new state on each call, so every item built below carries its own and the bytes per item
// include it.
Tsl::CPtr<HC::IGraphicState> NewState()
{
    Tsl::CPtr<HC::IGraphicState> state = Tsl::CreateObject<HC::IGraphicState>(HC::GraphicStateClassName);
    state->SetFontSize(10);
    return state;
}

Tsl::CPtr<HC::IMarkedContentItems> NewStack()
{
    return Tsl::CreateObject<HC::IMarkedContentItems>(HC::MarkedContentItemsClassName);
}

// Builds count items with make(i) per iteration, keeping them all alive,
// and reports the heap bytes per item of the last iteration.
template <class F> void BuildPage(benchmark::State& state, int count, F make)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Read before the vector exists, so the vector's own buffer is part of the difference.
        const std::size_t before = HeapInUse();
        std::vector<Tsl::CPtr<HC::IContentItem>> items;
        items.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            Tsl::CPtr<HC::IContentItem> item = make(i);
            // Asking for the quad puts the work of GetBoundingQuad into the timed part.
            benchmark::DoNotOptimize(item->GetBoundingQuad());
            items.push_back(std::move(item));
        }
        // Must be read while items is in scope: the vector releases the page at the end of the
        // iteration, and that release is timed too.
        bytes = HeapInUse() - before;
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["bytes_per_item"] = static_cast<double>(bytes) / count;
}

void PageOfVectorItems(benchmark::State& state)
{
    BuildPage(state, static_cast<int>(state.range(0)), [](int i) {
        Tsl::CPtr<Quillon::IPathConstruction> path =
            Tsl::CreateObject<Quillon::IPathConstruction>(Quillon::PathConstructionClassName);
        // Lays the paths out 600 to a row, one unit apart: item 1234 gets 34 and 2.
        path->AddRectangle(i % 600, i / 600, 5, 5);
        path->SetPaintingOperator(Quillon::PaintFill);
        Tsl::CPtr<HC::CVectorGraphicsItem> item(new HC::CVectorGraphicsItem(path.Get()));
        item->Initialize(nullptr, NewState(), NewStack(), -1, false);
        return Tsl::CPtr<HC::IContentItem>(item.Get());
    });
}
BENCHMARK(PageOfVectorItems)->Arg(50000)->Unit(benchmark::kMillisecond);

void PageOfOneGlyphRuns(benchmark::State& state)
{
    // One font for all runs, made before BuildPage reads the heap, so its memory is not charged to
    // the items.
    Tsl::CPtr<QuillonTest::CTestFont> font(new QuillonTest::CTestFont());
    BuildPage(state, static_cast<int>(state.range(0)), [&](int i) {
        Tsl::CArray<Tsl::CPtr<HC::IRenderedGlyph>> glyphs;
        glyphs.Add(Tsl::CPtr<HC::IRenderedGlyph>(new HC::CRenderedGlyph(QuillonTest::One(65 + i % 26), 0.0)));
        // Places 100 glyphs to a row, 5 units apart, with rows 12 apart: glyph 1234 lands at 170,
        // 144.
        const Quillon::CPdfMatrix matrix{{1, 0, 0, 1, 5.0 * (i % 100), 12.0 * (i / 100)}};
        Tsl::CPtr<HC::CTextRun> run(new HC::CTextRun(font.Get(), matrix, 0, true, glyphs));
        run->Initialize(nullptr, NewState(), NewStack(), -1, false);
        return Tsl::CPtr<HC::IContentItem>(run.Get());
    });
}
BENCHMARK(PageOfOneGlyphRuns)->Arg(5000)->Unit(benchmark::kMillisecond);

// 5,000 glyphs shown by 50 strings of 100 bytes, rendered into 50 runs.
void PageOfRenderedStrings(benchmark::State& state)
{
    Tsl::CPtr<QuillonTest::CTestFont> font(new QuillonTest::CTestFont());
    // The strings are built once, ahead of the loop, so neither their construction nor their
    // memory enters the figures.
    std::vector<Tsl::CPtr<Quillon::CTextContentString>> strings;
    for (int line = 0; line < 50; ++line) {
        Tsl::CPtr<Quillon::CTextContentString> shown(new Quillon::CTextContentString());
        Tsl::CArray<std::uint8_t> bytes;
        // Every seventh byte is a space, at 6, 13 and so on up to 97: 14 spaces and 86 capital
        // letters a string. The spaces give the word spacing set below something to act on.
        for (int i = 0; i < 100; ++i)
            bytes.Add(static_cast<std::uint8_t>(i % 7 == 6 ? 32 : 65 + i % 26));
        shown->AddString(bytes, true);
        strings.push_back(shown);
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        std::vector<Tsl::CPtr<HC::IContentItem>> items;
        // A new state for each iteration, since the loop below moves the line matrix; a state kept
        // between iterations would start each page lower than the last.
        PdfFonts::CTextRenderState text;
        text.FontSize = 10;
        text.WordSpacing = 1;
        for (const Tsl::CPtr<Quillon::CTextContentString>& shown : strings) {
            PdfFonts::CPdfTextRenderer renderer(&text, font.Get());
            Tsl::CArray<Tsl::CPtr<HC::IRenderedGlyph>> glyphs;
            renderer.RenderText(shown.Get(), glyphs);
            // The run is given the line matrix before the step below moves it, so it is placed at
            // the start of its own line.
            Tsl::CPtr<HC::CTextRun> run(new HC::CTextRun(font.Get(), text.TextLineMatrix, 0, true, glyphs));
            run->Initialize(nullptr, NewState(), NewStack(), -1, false);
            benchmark::DoNotOptimize(run->GetBoundingQuad());
            items.emplace_back(run.Get());
            // Goes down 12 units and sets the text matrix back to the line start, so the next
            // string does not begin where this one ended. The renderers share this one state
            // through the pointer they are given.
            text.TextLineMatrix.Elements[5] -= 12;
            text.TextMatrix = text.TextLineMatrix;
        }
        bytes = HeapInUse() - before;
    }
    // 5000 is 50 strings of 100 bytes, spaces included; it must change with those loops, here and
    // in the counter below.
    state.SetItemsProcessed(state.iterations() * 5000);
    state.counters["bytes_per_glyph"] = static_cast<double>(bytes) / 5000;
}
BENCHMARK(PageOfRenderedStrings)->Unit(benchmark::kMillisecond);

} // namespace
