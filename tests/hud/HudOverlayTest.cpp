// The HUD builder frame: element order, opacity cut-off, label placement and steady-state memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "HudTestSupport.h"
#include "text/TextAtlas.h"
#include "text/Utf8.h"
#include "hud/HudOverlay.h"
#include "tests/support/SettingsRig.h"

using hudtest::countType;
using hudtest::instances;
using hudtest::point;
using hudtest::target;
using testfx::SettingsRig;

namespace {

std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};

}  // namespace

// Counts heap allocations while a test asks for it; the builder must not allocate once warm.
// GCC cannot tell that these replacements pair malloc with free and warns at inlined call sites.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    if (gCountAllocations.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The nothrow form too (the GL driver's compiler uses it), so every block freed by the delete
// below came from malloc; otherwise the sanitizer's own nothrow new meets free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gCountAllocations.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Scene {
    std::vector<Target> targets;
    std::vector<TrackPoint> points;
    HudFrame frame;

    explicit Scene(int w = 1920, int h = 1080) {
        frame.width = w;
        frame.height = h;
        frame.time = 12.25;
        frame.beatPhase = 0.5f;
        frame.beatCount = 20;
        frame.bpm = 120;
    }
    HudFrame& sync() {
        frame.targets = targets.data();
        frame.targetCount = targets.size();
        frame.points = points.data();
        frame.pointCount = points.size();
        return frame;
    }
};

// The parameters the HUD reads, for tests that switch every one of them.
const ParamId kHudParams[] = {
    ParamId::Boxes,           ParamId::BoxStyle,          ParamId::LineWidth,      ParamId::BoxPadding,
    ParamId::Labels,          ParamId::LabelMode,         ParamId::LabelSize,      ParamId::Links,
    ParamId::LinkMode,        ParamId::LinkShape,         ParamId::LinksPerTarget, ParamId::MaxDistance,
    ParamId::LinkOpacity,     ParamId::DataPulses,        ParamId::Points,         ParamId::PointSize,
    ParamId::PointLinks,      ParamId::PointLinkDistance, ParamId::ScanLine,       ParamId::Grid,
    ParamId::Crosshair,       ParamId::HudText,           ParamId::Trails,         ParamId::Glitch,
    ParamId::LockOnAnimation, ParamId::OverlayOpacity,
};

Scene typicalScene() {
    Scene s;
    s.targets = {target(1, 200, 300, 400, 700, 1.0f, 0.05f, 0.3f), target(2, 900, 400, 1100, 600, 1.0f, 0.02f, 0.6f),
                 target(3, 1500, 200, 1700, 500, 0.5f, 0.03f, 0.9f)};
    for (int i = 0; i < 20; ++i) s.points.push_back(point(i + 1, 100.0f + 40.0f * i, 800.0f + 5.0f * (i % 3)));
    return s;
}

}  // namespace

TEST(HudOverlay, CyberHudRecordsElementsInDrawOrder) {
    Scene scene = typicalScene();
    HudOverlay hud;
    SettingsRig params;
    Draw2D draw;
    ASSERT_TRUE(hud.recordMain(params.hud(5), scene.sync(), draw, {}));
    const auto v = instances(draw);
    ASSERT_FALSE(v.empty());
    // Grid first (hud colour, alpha 0.1, from x = 0 at y = 0), label plates last.
    EXPECT_FLOAT_EQ(v.front().a, 0.1f);
    EXPECT_FLOAT_EQ(v.front().y0, 0.0f);
    ASSERT_EQ(hud.labelCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Draw2DInstance& plate = v[v.size() - 3 + i];
        EXPECT_EQ(static_cast<int>(plate.type), Draw2D::Rect);
        EXPECT_FLOAT_EQ(plate.x0, hud.label(i).x);
        EXPECT_NEAR(plate.a, 0.92f * scene.targets[i].presence, 1e-6);
        EXPECT_FLOAT_EQ(plate.r, kLookPresets[5].labelBackColor.r);
    }
    // Points and pulses appear (discs), the crosshair arcs too.
    EXPECT_EQ(countType(v, Draw2D::Arc), 2);
    EXPECT_GE(countType(v, Draw2D::Disc), 20);
    EXPECT_EQ(hud.trails().size(), 3u);
}

TEST(HudOverlay, OpacityCutOffSkipsEverythingAndKeepsTrails) {
    Scene scene = typicalScene();
    HudOverlay hud;
    SettingsRig params;
    params.set(ParamId::Trails, 1.0f);
    Draw2D draw;
    ASSERT_TRUE(hud.recordMain(params.hud(0), scene.sync(), draw, {}));
    ASSERT_EQ(hud.trails().find(1)->size(), 1u);
    params.set(ParamId::OverlayOpacity, 0.001f);
    EXPECT_FALSE(hud.recordMain(params.hud(0), scene.sync(), draw, {}));
    EXPECT_EQ(hud.trails().find(1)->size(), 1u);  // neither extended nor pruned
    params.set(ParamId::OverlayOpacity, 0.0011f);
    draw.begin(1, 1);
    EXPECT_TRUE(hud.recordMain(params.hud(0), scene.sync(), draw, {}));
    EXPECT_GT(draw.count(), 0u);
    EXPECT_EQ(hud.trails().find(1)->size(), 2u);
    params.set(ParamId::Trails, 2.0f);
    hud.recordMain(params.hud(0), scene.sync(), draw, {});
    EXPECT_EQ(hud.trails().size(), 0u);  // off empties the history
}

TEST(HudOverlay, NothingButChromeWithoutTargets) {
    Scene scene;
    HudOverlay hud;
    SettingsRig params;
    Draw2D draw;
    ASSERT_TRUE(hud.recordMain(params.hud(5), scene.sync(), draw, {}));
    const auto v = instances(draw);
    EXPECT_EQ(hud.labelCount(), 0u);
    EXPECT_EQ(countType(v, Draw2D::Arc), 0);
    // Grid (12 + 21 lines, 85 ticks) and scan line (11 lines) only.
    EXPECT_EQ(v.size(), 12u + 21u + 85u + 11u);
}

TEST(HudOverlay, PlateMovesInsideTheBoxNearTheTopEdge) {
    Scene scene;
    scene.targets = {target(1, 100, 10, 300, 200), target(2, 600, 300, 800, 500)};
    HudOverlay hud;
    SettingsRig params;
    params.set(ParamId::BoxPadding, 0.0f);
    Draw2D draw;
    ASSERT_TRUE(hud.recordMain(params.hud(0), scene.sync(), draw, {}));
    ASSERT_EQ(hud.labelCount(), 2u);
    const float s = 1.5f;                                      // Line Width 1.5 at scale 1, no flash
    EXPECT_FLOAT_EQ(hud.label(0).y, 10.0f + s);                // inside, under the top stroke
    EXPECT_FLOAT_EQ(hud.label(1).y, 300.0f - 16.25f - 0.75f);  // on top of the box
    EXPECT_FLOAT_EQ(hud.label(1).x, 600.0f - 0.75f);
    EXPECT_FLOAT_EQ(hud.label(1).height, 16.25f);
}

TEST(HudOverlay, LabelsWithoutBoxesFollowTheAnimatedBox) {
    Scene scene;
    scene.targets = {target(1, 100, 300, 300, 500, 0.0f), target(2, 600, 300, 800, 500, 0.02f)};
    HudOverlay hud;
    SettingsRig params;
    params.set(ParamId::Boxes, 2.0f);
    params.set(ParamId::Links, 2.0f);
    Draw2D draw;
    ASSERT_TRUE(hud.recordMain(params.hud(0), scene.sync(), draw, {}));
    ASSERT_EQ(hud.labelCount(), 1u);  // presence 0 draws neither box nor label
    // Padding 4 % plus almost the full 35 % swell.
    EXPECT_NEAR(hud.label(0).x, 600.0f - 0.04f * 200 - 0.35f * 200 - 0.75f, 0.1f);
    EXPECT_EQ(draw.count(), 1u);  // the plate only
}

TEST(HudOverlay, LabelWordsComeFromLabelText) {
    Scene scene;
    scene.targets = {target(1, 100, 300, 300, 500), target(2, 600, 300, 800, 500), target(3, 900, 300, 1000, 500)};
    HudOverlay hud;
    SettingsRig params;
    params.set(ParamId::LabelMode, 2.0f);
    params.setText(ParamId::LabelText, " , ");
    Draw2D draw;
    hud.recordMain(params.hud(0), scene.sync(), draw, {});
    EXPECT_EQ(hud.label(0).text, U"ID 01");  // no words: the ID label
    params.setText(ParamId::LabelText, " alpha , ,beta,");
    hud.recordMain(params.hud(0), scene.sync(), draw, {});
    EXPECT_EQ(hud.label(0).text, U"alpha");
    EXPECT_EQ(hud.label(1).text, U"beta");
    EXPECT_EQ(hud.label(2).text, U"alpha");
}

TEST(HudOverlay, FrameMarksBatchIsSeparate) {
    Scene scene = typicalScene();
    HudOverlay hud;
    SettingsRig params;
    Draw2D draw;
    scene.frame.time = 3.25;
    const HudFrameRecord& record = hud.record(params.hud(5), scene.sync(), draw, nullptr);
    ASSERT_EQ(record.stepCount, 2);  // no atlas, so no text steps
    EXPECT_EQ(record.steps[1].layer, HudLayer::Shapes);
    EXPECT_EQ(record.steps[1].batch.count, 9u);  // eight corner bars and the record dot
    EXPECT_EQ(hud.statusLines().timecode, "TC 00:00:03:07");
    EXPECT_EQ(hud.statusLines().counts, "OBJ 03   PTS 020   BPM 120");
}

namespace {

// A CPU-only atlas with the effect's faces and every glyph the tests print already rendered.
TextAtlas& warmAtlas() {
    static TextAtlas* atlas = [] {
        auto* a = new TextAtlas();
        a->createWithoutGL(1024);
        a->selectFaces();
        a->prewarmEffectGlyphs();
        // The custom label words of these tests add lower case, which the effect does not warm.
        const std::u32string lower = decodeUtf8("abcdefghijklmnopqrstuvwxyz");
        a->prewarm(a->regularFace, lower);
        a->prewarm(a->boldFace, lower);
        for (int i = 0; i < 4000 && (a->update(), a->pendingGlyphs() > 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return a;
    }();
    return *atlas;
}

}  // namespace

TEST(HudOverlayText, PlatesFitTheirTextAndQuadsSitOnThem) {
    TextAtlas& atlas = warmAtlas();
    ASSERT_EQ(atlas.pendingGlyphs(), 0u);
    Scene scene;
    scene.targets = {target(1, 100, 300, 300, 500), target(123, 600, 300, 800, 500)};
    HudOverlay hud;
    SettingsRig params;
    params.set(ParamId::LabelMode, 1.0f);  // "ID"
    Draw2D draw;
    TextAtlas* const text = &atlas;
    ASSERT_TRUE(hud.recordMain(params.hud(0), scene.sync(), draw, text));
    ASSERT_EQ(hud.labelCount(), 2u);
    EXPECT_EQ(hud.label(1).text, U"ID 23");
    const float g = 13.0f;
    TextLayout expect;
    layoutText(atlas, atlas.regularFace, U"ID 23", g, 0.02f, 1.0f, expect);
    EXPECT_FLOAT_EQ(hud.label(1).width, expect.width + 0.7f * g);
    // "ID 01" and "ID 23": four visible glyphs each.
    ASSERT_EQ(hud.labelQuads().size(), 8u);
    const LabelRecord& r = hud.label(1);
    const GlyphQuad& q = hud.labelQuads()[4];
    EXPECT_FLOAT_EQ(q.x0, expect.quads[0].x0 + r.x + 0.35f * g);
    EXPECT_FLOAT_EQ(q.y0, expect.quads[0].y0 + r.y + (r.height - expect.height) / 2.0f);
    // The plate is the last instance and spans the measured width.
    const Draw2DInstance plate = draw.instance(draw.count() - 1);
    EXPECT_FLOAT_EQ(plate.x1 - plate.x0, r.width);
}

// Boxes against the left and right edges of a 1080p frame: the plates slide inside, keep the
// width their text needs, and the text goes with them.
TEST(HudOverlayText, PlatesStayInsideTheFrameHorizontally) {
    TextAtlas& atlas = warmAtlas();
    ASSERT_EQ(atlas.pendingGlyphs(), 0u);
    Scene scene;
    scene.targets = {target(1, 0, 300, 150, 500), target(2, 1850, 300, 1920, 500), target(3, 900, 300, 1000, 500)};
    HudOverlay hud;
    SettingsRig params;
    params.set(ParamId::LabelMode, 0.0f);  // "Class": the longest texts
    Draw2D draw;
    TextAtlas* const text = &atlas;
    ASSERT_TRUE(hud.recordMain(params.hud(0), scene.sync(), draw, text));
    ASSERT_EQ(hud.labelCount(), 3u);
    const float g = 13.0f;
    std::size_t quad = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const LabelRecord& r = hud.label(i);
        TextLayout expect;
        layoutText(atlas, atlas.regularFace, r.text, g, 0.02f, 1.0f, expect);
        EXPECT_FLOAT_EQ(r.width, expect.width + 0.7f * g);  // shifted, never shrunk
        EXPECT_GE(r.x, 0.0f);
        EXPECT_LE(r.x + r.width, 1920.0f);
        ASSERT_FALSE(expect.quads.empty());
        EXPECT_FLOAT_EQ(hud.labelQuads()[quad].x0, expect.quads[0].x0 + r.x + 0.35f * g);
        quad += expect.quads.size();
    }
    EXPECT_FLOAT_EQ(hud.label(0).x, 0.0f);
    EXPECT_FLOAT_EQ(hud.label(1).x + hud.label(1).width, 1920.0f);
    EXPECT_FLOAT_EQ(hud.label(2).x, 900.0f - 0.04f * 100.0f - 0.75f);  // room enough: where it was
}

TEST(HudOverlayText, StatusLinesRightAlignAtTheMargin) {
    TextAtlas& atlas = warmAtlas();
    Scene scene = typicalScene();
    scene.frame.time = 3725.5;
    HudOverlay hud;
    SettingsRig params;
    params.set(ParamId::LabelSize, 2.0f);
    Draw2D draw;
    TextAtlas* const text = &atlas;
    ASSERT_TRUE(hud.recordMain(params.hud(5), scene.sync(), draw, text));
    hud.recordStatusText(scene.sync(), text);
    EXPECT_EQ(hud.statusLines().timecode, "TC 01:02:05:15");
    EXPECT_FLOAT_EQ(hud.statusPx(), 30.0f);
    float maxRight = 0.0f;
    float minTop = 1e9f;
    float maxBaseline = 0.0f;
    for (const GlyphQuad& q : hud.hudQuads()) {
        maxRight = std::max(maxRight, q.x1);
        minTop = std::min(minTop, q.y0);
        maxBaseline = std::max(maxBaseline, q.baseline);
    }
    ASSERT_FALSE(hud.hudQuads().empty());
    // Right-aligned lines end at W - m plus at most the glyph cell's margin.
    EXPECT_NEAR(maxRight, 1920.0f - 22.0f, 0.2f * 30.0f);
    // Bottom lines start at H - m - 1.3 S = 1080 - 22 - 39.
    const float ascent = 1080.0f - 22.0f - 39.0f;
    EXPECT_GT(maxBaseline, ascent);
    EXPECT_LT(maxBaseline, 1080.0f - 22.0f);
    EXPECT_LT(minTop, 22.0f + 30.0f);
}

// The frame record lists the draws in the order they cover each other: the main shapes, the
// label text on its plates, then (HUD text on) the status text and the frame marks over all.
TEST(HudOverlayText, RecordOrdersShapesLabelsStatusAndMarks) {
    TextAtlas& atlas = warmAtlas();
    const Scene scene = typicalScene();
    struct Case {
        int look;
        float opacity;
        std::vector<HudLayer> steps;
    };
    const Case cases[] = {
        {5, 1.0f, {HudLayer::Shapes, HudLayer::LabelText, HudLayer::StatusText, HudLayer::Shapes}},
        {0, 0.6f, {HudLayer::Shapes, HudLayer::LabelText}},  // "Tracking Fog": no HUD text
        {5, 0.001f, {}},                                     // faded out: nothing to draw
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        Scene s = scene;
        HudOverlay hud;
        SettingsRig params;
        params.set(ParamId::OverlayOpacity, c.opacity);
        Draw2D draw;
        const HudFrameRecord& r = hud.record(params.hud(c.look), s.sync(), draw, &atlas);
        ASSERT_EQ(r.stepCount, static_cast<int>(c.steps.size()));
        std::uint32_t next = 0;
        for (int i = 0; i < r.stepCount; ++i) {
            EXPECT_EQ(r.steps[i].layer, c.steps[static_cast<std::size_t>(i)]) << "step " << i;
            if (r.steps[i].layer != HudLayer::Shapes) continue;
            EXPECT_EQ(r.steps[i].batch.first, next) << "step " << i;  // batches tile the list in order
            EXPECT_GT(r.steps[i].batch.count, 0u) << "step " << i;
            next += r.steps[i].batch.count;
        }
        if (r.stepCount == 0) continue;
        EXPECT_EQ(next, draw.count());
        EXPECT_EQ(r.shapes, &draw);
        EXPECT_FLOAT_EQ(r.opacity, c.opacity);
        EXPECT_EQ(r.labels.quads, &hud.labelQuads());
        EXPECT_FALSE(r.labels.quads->empty());
        EXPECT_FLOAT_EQ(r.labels.emPx, hud.labelPx());
        if (c.steps.size() > 2) {
            EXPECT_EQ(r.status.quads, &hud.hudQuads());
            EXPECT_FALSE(r.status.quads->empty());
            EXPECT_FLOAT_EQ(r.status.emPx, hud.statusPx());
        }
    }
}

TEST(HudOverlayText, StylesFollowTheLook) {
    SettingsRig params;
    const HudSettings s = params.hud(5);
    const TextStyle label = labelTextStyle(s);
    EXPECT_FLOAT_EQ(label.fill.r, 0.85f);
    EXPECT_FLOAT_EQ(label.fill.a, 1.0f);
    EXPECT_FLOAT_EQ(label.fill2.g, label.fill.g);
    EXPECT_FLOAT_EQ(label.shadowColor.a, 0.0f);
    EXPECT_FLOAT_EQ(label.glowWidth, 0.0f);
    const TextStyle status = statusTextStyle(s);
    EXPECT_FLOAT_EQ(status.fill.b, 1.0f);
    EXPECT_FLOAT_EQ(status.shadowColor.a, 0.5f);
    EXPECT_FLOAT_EQ(status.shadowOffset[1], 1.0f);
    EXPECT_FLOAT_EQ(status.glowWidth, 0.12f);
    EXPECT_FLOAT_EQ(status.glowColor.a, 0.35f);
    EXPECT_FLOAT_EQ(statusTextStyle(params.hud(0)).glowWidth, 0.0f);
}

TEST(HudOverlay, SteadyStateFramesDoNotAllocate) {
    Scene scene = typicalScene();
    HudOverlay hud;
    SettingsRig params;
    params.setText(ParamId::LabelText, "UNIT %id, SCOUT");
    params.set(ParamId::PointLinks, 1.0f);
    Draw2D draw;
    // Without an atlas: text layout is the text module's business; this checks the HUD's own work.
    TextAtlas* const text = nullptr;
    for (int mode = 0; mode < 6; ++mode) {
        params.set(ParamId::LabelMode, static_cast<float>(mode));
        for (int frame = 0; frame < 3; ++frame) {
            scene.frame.time += 1.0 / 60.0;
            for (Target& t : scene.targets) t.cx += 1.0f;
            gAllocations = 0;
            gCountAllocations = frame == 2;
            hud.record(params.hud(5), scene.sync(), draw, text);
            gCountAllocations = false;
        }
        EXPECT_EQ(gAllocations.load(), 0) << "label mode " << mode;
    }
}

TEST(HudOverlay, InconsistentInputIsHarmless) {
    HudFrame frame;
    frame.width = 0;
    frame.height = -5;
    frame.targetCount = 10;  // counts without lists
    frame.pointCount = 10;
    frame.time = NAN;
    SettingsRig params;
    for (ParamId id : kHudParams) params.set(id, 1.0f);  // every element on
    Draw2D draw;
    HudOverlay hud;
    EXPECT_TRUE(hud.recordMain(params.hud(0), frame, draw, {}));
    hud.recordStatusText(frame, {});
    hud.recordFrameMarks(frame, draw);
    EXPECT_EQ(hud.labelCount(), 0u);
    EXPECT_EQ(hud.statusLines().rec, "REC   TRACKING 00");
}

// The 2D budget is sized by the densest HUD the parameters allow: 48 targets linked as a web
// with hanging links, 400 linked points, trails grown to full length, every element on, at 8K.
// Such a frame must fit with at least twice that room to spare.
TEST(HudOverlay, TheDensestHudFitsTheDraw2DBudgetTwice) {
    const int w = 7680;
    const int h = 4320;
    Scene scene(w, h);
    for (int i = 0; i < 48; ++i) {
        const float x = (i % 8) * w / 8.0f;
        const float y = (i / 8) * h / 6.0f;
        scene.targets.push_back(target(i + 1, x + 10, y + 10, x + w / 9.0f, y + h / 7.0f));
    }
    for (int i = 0; i < 400; ++i)
        scene.points.push_back(point(i + 1, (i % 20) * w / 20.0f + 5, (i / 20) * h / 20.0f + 5));
    SettingsRig params;
    for (ParamId id : kHudParams) params.set(id, 1.0f);  // every element on
    params.set(ParamId::LinksPerTarget, 6.0f);
    params.set(ParamId::MaxDistance, 1.0f);
    params.set(ParamId::PointLinkDistance, 0.3f);
    params.set(ParamId::LinkMode, 1.0f);   // "Web"
    params.set(ParamId::LinkShape, 1.0f);  // "Hanging"
    params.set(ParamId::BoxStyle, 2.0f);   // "Corners"
    HudOverlay hud;
    Draw2D draw;
    std::size_t most = 0;
    for (int frame = 0; frame < 45; ++frame) {  // trails hold 40 positions
        scene.frame.time += 1.0 / 60.0;
        for (Target& t : scene.targets) {
            t.x0 += 3.0f;
            t.x1 += 3.0f;
            t.cx += 3.0f;
        }
        hud.record(params.hud(5), scene.sync(), draw, nullptr);
        most = std::max(most, draw.count());
    }
    EXPECT_GT(most, 10000u) << "the scene is not dense";
    EXPECT_LE(2 * most, Draw2D::kMaxInstances) << most << " instances";
    EXPECT_FALSE(draw.overflowed());
}
