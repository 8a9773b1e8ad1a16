// The HUD builder on the CPU: a full Cyber HUD frame (grid, links, trails, points with point
// links, boxes, labels, crosshair, scan line, status text, frame marks) including text layout,
// over 48 targets and 400 points, for every label mode. Glyphs are rendered ahead, so layout runs
// on a warm cache as it does after the first frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "text/TextAtlas.h"
#include "text/Utf8.h"
#include "draw/Draw2D.h"
#include "hud/HudOverlay.h"
#include "plugin/FrameSettings.h"
#include "vision/Target.h"
#include "vision/TrackPoint.h"

namespace {

struct Fixture {
    TextAtlas atlas;
    std::vector<Target> targets;
    std::vector<TrackPoint> points;

    Fixture(int targetCount, int pointCount) {
        atlas.createWithoutGL(1024);
        atlas.selectFaces();
        const std::u32string warm = decodeUtf8(std::string(kPrewarmCharacters) + "abcdefghijklmnopqrstuvwxyz");
        atlas.prewarm(atlas.regularFace, warm);
        atlas.prewarm(atlas.boldFace, warm);
        for (int i = 0; i < 2000 && (atlas.update(), atlas.pendingGlyphs() > 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int i = 0; i < targetCount; ++i) {
            Target t;
            t.id = i + 1;
            const float x = 40.0f + static_cast<float>((i * 397) % 1800);
            const float y = 60.0f + static_cast<float>((i * 211) % 900);
            t.x0 = x;
            t.y0 = y;
            t.x1 = x + 60.0f + static_cast<float>(i % 5) * 20.0f;
            t.y1 = y + 90.0f + static_cast<float>(i % 3) * 30.0f;
            t.cx = 0.5f * (t.x0 + t.x1);
            t.cy = 0.5f * (t.y0 + t.y1);
            t.area = 0.001f * static_cast<float>(1 + i % 7);
            t.seed = static_cast<float>(i % 10) / 10.0f;
            t.presence = i % 4 == 0 ? 0.6f : 1.0f;
            t.age = 2.0f;
            targets.push_back(t);
        }
        for (int i = 0; i < pointCount; ++i) {
            TrackPoint p;
            p.id = i + 1;
            p.x = static_cast<float>((i * 613) % 1920);
            p.y = static_cast<float>((i * 331) % 1080);
            p.age = 1.0f;
            points.push_back(p);
        }
    }
};

void BM_HudFrame(benchmark::State& state) {
    static Fixture fixture(48, 400);
    const int labelMode = static_cast<int>(state.range(0));
    HudOverlay hud;
    // The settings as the frame resolves them from host values.
    CFFGLPluginManager metadata;
    fx::ParamRegistry params(metadata);
    declareParameters(params);
    bool changed = false;
    params.setText(static_cast<unsigned>(paramHostIndex(ParamId::LabelText)), "PERSON, TARGET, UNIT %id", changed);
    const auto set = [&](ParamId id, float v) { params.setFloat(static_cast<unsigned>(paramHostIndex(id)), v); };
    set(ParamId::Look, 5.0f);  // "Cyber HUD": every element but point links on by default
    set(ParamId::LabelMode, static_cast<float>(labelMode));
    set(ParamId::PointLinks, 1.0f);
    set(ParamId::LinksPerTarget, 6.0f);
    fx::FrameClock clock;
    clock.beatMoving = true;
    clock.beatPhase = 0.1155f;  // a flash of one half
    FrameSettingsResolver resolver;
    const HudSettings settings = resolver.resolve(params, 1080, clock).hud;
    HudFrame frame;
    frame.width = 1920;
    frame.height = 1080;
    frame.bpm = 128;
    frame.targets = fixture.targets.data();
    frame.targetCount = fixture.targets.size();
    frame.points = fixture.points.data();
    frame.pointCount = fixture.points.size();
    Draw2D draw;
    std::size_t instances = 0;
    for (auto _ : state) {
        frame.time += 1.0 / 60.0;
        const HudFrameRecord& record = hud.record(settings, frame, draw, &fixture.atlas);
        instances = record.stepCount > 0 ? record.steps[0].batch.count : 0;
        benchmark::DoNotOptimize(hud.labelQuads().data());
        benchmark::DoNotOptimize(draw.data());
    }
    state.counters["instances"] = static_cast<double>(instances);
    state.counters["labelQuads"] = static_cast<double>(hud.labelQuads().size());
    state.counters["hudQuads"] = static_cast<double>(hud.hudQuads().size());
}
BENCHMARK(BM_HudFrame)->DenseRange(0, 5)->ArgName("labelMode")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
