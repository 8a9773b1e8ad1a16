// GPU cost of the HUD's two text draws at 1920x1080: the label words (opaque fill, no effect) and
// the status lines (drop shadow, plus a glow in looks that glow), as the HUD records them over 12
// targets, each draw finished with glFinish so the time includes llvmpipe's rasterising. Each
// draw runs with the general program and with the program of its style's layers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "text/TextAtlas.h"
#include "text/TextRenderer.h"
#include "text/Utf8.h"
#include "draw/Draw2D.h"
#include "hud/HudOverlay.h"
#include "plugin/FrameSettings.h"
#include "tests/support/WaitForBuilds.h"
#include "tools/headless/HeadlessGL.h"
#include "core/LookTable.h"
#include "vision/Target.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Scene {
    TextAtlas atlas;
    TextRenderer renderer;
    testgl::Framebuffer target;
    std::vector<Target> targets;
    bool ok = false;

    Scene() {
        if (!testgl::sharedContext() || !renderer.create() || !atlas.create(1024)) return;
        target.create(kWidth, kHeight);
        atlas.selectFaces();
        const std::u32string warm = decodeUtf8(std::string(kPrewarmCharacters) + "abcdefghijklmnopqrstuvwxyz");
        atlas.prewarm(atlas.regularFace, warm);
        atlas.prewarm(atlas.boldFace, warm);
        for (int i = 0; i < 4000 && (atlas.update(), !atlas.workerIdle() || atlas.pendingGlyphs() > 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int i = 0; i < 12; ++i) {
            Target t;
            t.id = i + 1;
            const float x = 60.0f + static_cast<float>((i * 397) % 1700);
            const float y = 80.0f + static_cast<float>((i * 211) % 850);
            t.x0 = x;
            t.y0 = y;
            t.x1 = x + 90.0f + static_cast<float>(i % 5) * 20.0f;
            t.y1 = y + 160.0f + static_cast<float>(i % 3) * 30.0f;
            t.cx = 0.5f * (t.x0 + t.x1);
            t.cy = 0.5f * (t.y0 + t.y1);
            t.area = 0.01f;
            t.seed = static_cast<float>(i % 10) / 10.0f;
            t.presence = 1.0f;
            t.age = 2.0f;
            targets.push_back(t);
        }
        ok = true;
    }
};

// Args: look code (its glow decides the status style), 0 for the label draw or 1 for the status
// draw, 1 for the program of the style's layers (waited for here) or 0 for the general program.
void hudTextDraw(benchmark::State& state) {
    static Scene scene;
    if (!scene.ok) {
        state.SkipWithError("no headless GL context, text program or atlas");
        return;
    }
    CFFGLPluginManager metadata;
    fx::ParamRegistry params(metadata);
    declareParameters(params);
    params.setFloat(static_cast<unsigned>(paramHostIndex(ParamId::Look)), static_cast<float>(state.range(0)));
    fx::FrameClock clock;
    FrameSettingsResolver resolver;
    HudSettings settings = resolver.resolve(params, kHeight, clock).hud;
    settings.labels = true;
    settings.hudText = true;
    HudFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.bpm = 128;
    frame.time = 3.0;
    frame.targets = scene.targets.data();
    frame.targetCount = scene.targets.size();
    HudOverlay hud;
    Draw2D draw;
    const HudFrameRecord& record = hud.record(settings, frame, draw, &scene.atlas);
    const HudTextRun& run = state.range(1) == 0 ? record.labels : record.status;
    const bool variant = state.range(2) != 0;
    scene.renderer.variants().setEnabled(variant);
    if (variant) {
        if (!scene.renderer.variants().started()) {
            state.SkipWithError("the driver does not compile in the background");
            return;
        }
        testgl::waitForBuilds(scene.renderer.variants());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, scene.target.fbo);
    glViewport(0, 0, kWidth, kHeight);
    auto drawRun = [&] {
        drawText(scene.renderer, scene.atlas, *run.quads, run.emPx, run.style, kWidth, kHeight, 1.0f);
        glFinish();
    };
    drawRun();  // untimed: the driver compiles the program's machine code on first use
    for (auto _ : state) drawRun();
    state.counters["quads"] = static_cast<double>(run.quads->size());
    // Pixels the quads cover with this draw's margins, overlaps counted per quad: every one runs
    // the fragment shader, drawn or discarded.
    const TextShaderValues values = resolveTextStyle(run.style, run.emPx, 1.0f);
    double covered = 0.0;
    for (const GlyphQuad& q : *run.quads)
        covered += static_cast<double>((q.x1 - q.x0 + values.margin[0] + values.margin[2]) *
                                       (q.y1 - q.y0 + values.margin[1] + values.margin[3]));
    state.counters["quadPixels"] = covered;
    state.SetLabel(std::string(state.range(1) == 0 ? "labels"
                               : settings.glow     ? "status, glow"
                                                   : "status") +
                   (variant ? ", variant" : ", general"));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(hudTextDraw)
    ->ArgsProduct({{kLookOriginal, kLookCyberHud}, {0, 1}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
