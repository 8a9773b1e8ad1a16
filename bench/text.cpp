// Text layout per frame as the HUD does it: four status lines and 48 short target labels,
// with every glyph already in the atlas (the steady state). No GL: the atlas keeps its texels
// in memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "text/TextLayout.h"
#include "text/Utf8.h"

namespace {

std::vector<std::u32string> statusLines() {
    return {decodeUtf8("ORVEX SENTRYLUME  //  CYBER HUD"), decodeUtf8("DETECT AUTO > MOTION  THR 0.45"),
            decodeUtf8("TARGETS 12  POINTS 240  LINKS 18"), decodeUtf8("BPM 128.0  BAR 3.2  FPS 60")};
}

std::vector<std::u32string> labels(int n) {
    std::vector<std::u32string> out;
    for (int i = 0; i < n; ++i) {
        char text[32];
        // The percentage cycles within 40 to 99, so both numbers stay two digits wide and labels
        // keep equal length up to 100 of them; i = 9 gives 40 + 63 % 60 = 43.
        std::snprintf(text, sizeof text, "ID %02d  %d%%", i, 40 + (i * 7) % 60);
        out.push_back(decodeUtf8(text));
    }
    return out;
}

// An atlas holding every glyph the texts use.
TextAtlas& warmAtlas(const std::vector<std::u32string>& texts) {
    // Static, so every benchmark run shares one atlas: storage is created on the first call, and
    // later calls only request the glyphs of their own texts.
    static TextAtlas atlas;
    if (!atlas.hasStorage()) atlas.createWithoutGL(1024);
    for (int face = 0; face < 2; ++face)
        for (const std::u32string& t : texts) atlas.prewarm(face, t);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Drives the atlas from this thread until nothing is pending, so glyph preparation stays out
    // of the timed loops; the deadline bounds the wait if some glyph never finishes.
    while (atlas.pendingGlyphs() > 0 && std::chrono::steady_clock::now() < deadline) {
        atlas.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return atlas;
}

void BM_LayoutStatusLines(benchmark::State& state) {
    const std::vector<std::u32string> lines = statusLines();
    TextAtlas& atlas = warmAtlas(lines);
    TextLayout layout;
    for (auto _ : state) {
        for (const std::u32string& line : lines) {
            layoutText(atlas, 1, line, 18.0f, 0.02f, 1.0f, layout);
            benchmark::DoNotOptimize(layout.quads.data());
        }
    }
    // The 4 is the number of entries in statusLines() and must change with it, or the items rate
    // is wrong.
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_LayoutStatusLines)->Unit(benchmark::kMicrosecond);

void BM_LayoutLabels(benchmark::State& state) {
    const std::vector<std::u32string> texts = labels(int(state.range(0)));
    TextAtlas& atlas = warmAtlas(texts);
    TextLayout layout;
    std::vector<GlyphQuad> gathered;
    for (auto _ : state) {
        // clear() keeps the capacity, so later iterations append without reallocating.
        gathered.clear();
        float y = 0.0f;
        for (const std::u32string& t : texts) {
            layoutText(atlas, 0, t, 14.0f, 0.02f, 1.0f, layout);
            // An index, because the insert below may reallocate; it marks where this label's quads
            // start, leaving earlier labels out of the offset.
            const std::size_t first = gathered.size();
            gathered.insert(gathered.end(), layout.quads.begin(), layout.quads.end());
            offsetQuads(gathered, first, 100.0f, y);
            y += 20.0f;
        }
        benchmark::DoNotOptimize(gathered.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// 48 is the upper limit of "Max Targets" in the parameter table.
BENCHMARK(BM_LayoutLabels)->Arg(1)->Arg(12)->Arg(48)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
