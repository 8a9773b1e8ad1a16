// Draw2D cost at HUD scale: recording a mixed batch on the CPU, submitting it (upload plus one
// instanced draw call), and the GPU time of drawing it at 1920 x 1080 on the headless context.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "draw/Draw2D.h"
#include "gl/Draw2DRenderer.h"
#include "tools/headless/HeadlessGL.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A HUD-like mix: boxes, corner marks, dashed and solid links, points, rings, glows and plates.
void emitMixed(Draw2D& d, int primitives) {
    d.begin(kWidth, kHeight);
    const Draw2DColor hud{0.3f, 1.0f, 0.6f, 0.9f};
    const Draw2DColor soft{1.0f, 0.5f, 0.1f, 0.35f};
    for (int i = 0; i < primitives; ++i) {
        const float x = static_cast<float>((i * 97) % (kWidth - 120)) + 40.0f;
        const float y = static_cast<float>((i * 57) % (kHeight - 120)) + 40.0f;
        switch (i % 8) {
            case 0:
                d.rectOutline(x, y, x + 80, y + 60, 1.5f, hud);
                break;
            case 1:
                d.corners(x, y, x + 90, y + 70, 14, 2, hud);
                break;
            case 2:
                d.line(x, y, x + 140, y + 45, 1.5f, hud, 8, 0.5f * i);
                break;
            case 3:
                d.softLine(x, y, x - 60, y + 90, 3, soft);
                break;
            case 4:
                d.disc(x, y, 2.5f, hud, 0.8f);
                break;
            case 5:
                d.arc(x, y, 18, 2, 0.3f * i, 4.0f, hud);
                break;
            case 6:
                d.glow(x, y, 10, soft);
                break;
            default:
                d.fillRect(x, y, x + 70, y + 16, soft);
                break;
        }
    }
}

struct GpuFixture {
    testgl::Framebuffer target;
    Draw2D list;
    Draw2DRenderer draw;
    bool ready = false;

    bool setUp() {
        if (ready) return true;
        if (!testgl::sharedContext()) return false;
        if (!draw.init()) return false;
        target.create(kWidth, kHeight);
        ready = true;
        return true;
    }
    void bindTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

GpuFixture& gpu() {
    static GpuFixture fixture;
    return fixture;
}

void BM_Draw2DEmit(benchmark::State& state) {
    Draw2D d;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        emitMixed(d, n);
        benchmark::DoNotOptimize(d.data());
    }
    state.counters["instances"] = static_cast<double>(d.count());
    state.SetItemsProcessed(state.iterations() * n);
}

// Upload alone: orphaning the stream's store and writing the batch.
void BM_Draw2DUpload(benchmark::State& state) {
    if (!gpu().setUp()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    Draw2D d;
    emitMixed(d, static_cast<int>(state.range(0)));
    VertexStream stream;
    stream.create({4, 4, 4, 4}, true);
    for (auto _ : state) stream.upload(d.data(), d.count() * Draw2D::kFloatsPerInstance);
    glFinish();
    stream.release();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.count() * sizeof(Draw2DInstance)));
}

// Recording plus drawing without waiting: what the render thread pays per frame.
void BM_Draw2DEmitAndSubmit(benchmark::State& state) {
    if (!gpu().setUp()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    gpu().bindTarget();
    for (auto _ : state) {
        emitMixed(gpu().list, n);
        gpu().draw.draw(gpu().list, gpu().list.all(), 1.0f);
        state.PauseTiming();
        glFinish();  // keep queued GPU work out of the next iteration's CPU time
        state.ResumeTiming();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    state.SetItemsProcessed(state.iterations() * n);
}

// Wall time until the GPU has drawn the batch; on llvmpipe this is the rasteriser's cost.
void BM_Draw2DGpu(benchmark::State& state) {
    if (!gpu().setUp()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    gpu().bindTarget();
    glFinish();
    for (auto _ : state) {
        emitMixed(gpu().list, n);
        gpu().draw.draw(gpu().list, gpu().list.all(), 1.0f);
        glFinish();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_Draw2DEmit)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw2DUpload)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw2DEmitAndSubmit)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw2DGpu)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
