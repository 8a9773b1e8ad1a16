// Glyph distance fields: our coverage + exact EDT renderer against stb_truetype's own
// stbtt_GetGlyphSDF at the same atlas resolution (64 px/em, 11 px padding, 12.8 per pixel).
// After the Google Benchmark runs it prints the median time per glyph over printable ASCII of
// both embedded faces and the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "text/EmbeddedFaces.h"
#include "text/SdfGlyph.h"

namespace {

// One glyph to render. `face` points into the vector held by `faces()`, so that vector must not
// grow or move while refs exist; `glyph` is the index inside that face, not a character code.
struct GlyphRef {
    const FontFace* face;
    int glyph;
};

// Loads the faces on the first call and keeps them until exit, which keeps the addresses stored in
// each `GlyphRef` valid.
const std::vector<FontFace>& faces() {
    static const std::vector<FontFace> list = loadEmbeddedFaces();
    return list;
}

// Covers 0x21 to 0x7E, so space and DEL are left out: 94 glyphs per face, 188 for two faces.
std::vector<GlyphRef> printableAscii() {
    std::vector<GlyphRef> glyphs;
    for (const FontFace& face : faces())
        for (char32_t c = 0x21; c < 0x7F; ++c) glyphs.push_back({&face, face.glyphIndex(c)});
    return glyphs;
}

void renderOurs(SdfGlyphRenderer& renderer, GlyphBitmap& out, const GlyphRef& g) {
    renderer.render(*g.face, g.glyph, out);
    benchmark::DoNotOptimize(out.pixels.data());
}

void renderStb(const GlyphRef& g) {
    int w = 0, h = 0, x = 0, y = 0;
    // The edge is stored as 128 and falls by 12.8 per pixel outwards, reaching 0 after 10 pixels,
    // inside the padding of 11. The bitmap is allocated by this call and freed below, so both
    // costs count in the timing.
    unsigned char* sdf =
        stbtt_GetGlyphSDF(&g.face->font(), 64.0f * g.face->scale(), g.glyph, 11, 128, 12.8f, &w, &h, &x, &y);
    benchmark::DoNotOptimize(sdf);
    stbtt_FreeSDF(sdf, nullptr);
}

void BM_SdfOurs(benchmark::State& state) {
    const std::vector<GlyphRef> glyphs = printableAscii();
    SdfGlyphRenderer renderer;
    GlyphBitmap out;
    std::size_t i = 0;
    // The modulo wraps to the first glyph after the last one, and needs a non-empty list.
    for (auto _ : state) renderOurs(renderer, out, glyphs[i++ % glyphs.size()]);
    state.SetLabel("one glyph, cycling printable ASCII of both faces");
}
BENCHMARK(BM_SdfOurs)->Unit(benchmark::kMicrosecond);

void BM_SdfStbTrueType(benchmark::State& state) {
    const std::vector<GlyphRef> glyphs = printableAscii();
    std::size_t i = 0;
    for (auto _ : state) renderStb(glyphs[i++ % glyphs.size()]);
    state.SetLabel("one glyph, cycling printable ASCII of both faces");
}
BENCHMARK(BM_SdfStbTrueType)->Unit(benchmark::kMicrosecond);

// Median over glyphs of the fastest of a few runs per glyph, in microseconds.
template <typename Render>
double medianMicroseconds(const std::vector<GlyphRef>& glyphs, Render render) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> perGlyph;
    for (const GlyphRef& g : glyphs) {
        // Starts above any real timing so the first run replaces it. Keeping the fastest of five
        // drops runs slowed by interruptions or cold caches.
        double best = 1e30;
        for (int run = 0; run < 5; ++run) {
            const auto t0 = Clock::now();
            render(g);
            const auto t1 = Clock::now();
            best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        perGlyph.push_back(best);
    }
    std::sort(perGlyph.begin(), perGlyph.end());
    // With an even count this takes the upper middle value, e.g. index 94 of 188, without
    // averaging; an empty list would read out of bounds.
    return perGlyph[perGlyph.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const std::vector<GlyphRef> glyphs = printableAscii();
    // Built once outside the timed lambda, so constructing the renderer and output bitmap adds
    // nothing to a glyph's time.
    SdfGlyphRenderer renderer;
    GlyphBitmap out;
    const double ours = medianMicroseconds(glyphs, [&](const GlyphRef& g) { renderOurs(renderer, out, g); });
    const double stb = medianMicroseconds(glyphs, [](const GlyphRef& g) { renderStb(g); });
    std::printf("SDF per glyph, median over %zu glyphs (printable ASCII, both faces):\n", glyphs.size());
    std::printf("  ours (128 px/em coverage + exact EDT, 64 px/em out): %8.1f us\n", ours);
    std::printf("  stbtt_GetGlyphSDF (64 px/em, padding 11):            %8.1f us\n", stb);
    // Above 1 means our renderer is faster: 300 us against 100 us prints 3.00x.
    std::printf("  ratio stb / ours: %.2fx\n", stb / ours);
    return 0;
}
