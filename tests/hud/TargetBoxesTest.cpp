// Animated target boxes: padding, glitch, lock-on, beat tint and the primitives of each style.
#include <gtest/gtest.h>

#include <cmath>

#include "HudTestSupport.h"
#include "hud/TargetBoxes.h"

using hudtest::instances;
using hudtest::target;

namespace {

HudSettings plain() {
    HudSettings s;
    s.colors.hud = {0.2f, 0.4f, 0.6f};
    s.colors.accent = {1.0f, 0.0f, 0.0f};
    s.lineWidthPx = 2.0f;
    s.boxPadding = 0.0f;
    s.lockOn = false;
    s.glow = false;
    return s;
}

}  // namespace

TEST(TargetBoxes, PaddingUsesTheRawSize) {
    HudSettings s = plain();
    s.boxPadding = -0.2f;
    const AnimatedBox b = animateBox(target(1, 100, 200, 200, 400), s, {});
    EXPECT_FLOAT_EQ(b.x1 - b.x0, 60.0f);  // 60 % of the raw width
    EXPECT_FLOAT_EQ(b.y1 - b.y0, 120.0f);
    EXPECT_FLOAT_EQ(b.x0, 120.0f);
}

TEST(TargetBoxes, LockOnSwellsAndAddsToPadding) {
    HudSettings s = plain();
    s.lockOn = true;
    s.boxPadding = 0.1f;
    const AnimatedBox fresh = animateBox(target(1, 100, 100, 200, 300, 0.0f), s, {});
    EXPECT_FLOAT_EQ(fresh.x0, 100 - 10 - 35);  // padding 10 % + swell 35 % of the raw width
    EXPECT_FLOAT_EQ(fresh.y1, 300 + 20 + 70);
    const AnimatedBox half = animateBox(target(1, 100, 100, 200, 300, 0.5f), s, {});
    EXPECT_FLOAT_EQ(half.x0, 100 - 10 - 17.5f);  // smoothstep(0.5) = 0.5
    const AnimatedBox settled = animateBox(target(1, 100, 100, 200, 300, 1.0f), s, {});
    EXPECT_FLOAT_EQ(settled.x0, 90.0f);
    s.lockOn = false;
    EXPECT_FLOAT_EQ(animateBox(target(1, 100, 100, 200, 300, 0.0f), s, {}).x0, 90.0f);
}

TEST(TargetBoxes, GlitchOnlyInsideTheBeatWindow) {
    // Glitch 1: inside the window every box jumps, by at most 40 px, each its own way, the same
    // way all through one beat and another way on the next beat.
    const BeatClock clock{0.17f, 5};
    int left = 0, right = 0, changedOnNextBeat = 0;
    for (std::int32_t id = 1; id <= 50; ++id) {
        const float d = glitchOffset(id, clock, 1.0f, 1.0f);
        EXPECT_LE(std::fabs(d), 40.0f);
        left += d < -1.0f;
        right += d > 1.0f;
        EXPECT_EQ(glitchOffset(id, {0.0f, 5}, 1.0f, 1.0f), d);
        changedOnNextBeat += glitchOffset(id, {0.17f, 6}, 1.0f, 1.0f) != d;
        EXPECT_EQ(glitchOffset(id, {0.18f, 5}, 1.0f, 1.0f), 0.0f);  // past the window
        EXPECT_EQ(glitchOffset(id, clock, 0.0f, 1.0f), 0.0f);       // glitch off
    }
    EXPECT_GT(left, 10);
    EXPECT_GT(right, 10);
    EXPECT_GT(changedOnNextBeat, 45);
}

TEST(TargetBoxes, GlitchAmountPicksAShareOfBoxesAndScalesTheJump) {
    int moved = 0;
    const int n = 2000;
    for (std::int32_t id = 1; id <= n; ++id) {
        const float d = glitchOffset(id, {0.0f, 9}, 0.3f, 2.0f);
        moved += d != 0.0f;
        EXPECT_LE(std::fabs(d), 12.0f * 2.0f + 1e-4f);
    }
    EXPECT_NEAR(moved / double(n), 0.3, 0.05);
    // The box moves both edges by the same amount.
    HudSettings s = plain();
    s.glitch = 1.0f;
    const AnimatedBox b = animateBox(target(3, 100, 100, 200, 200), s, {0.0f, 2});
    EXPECT_FLOAT_EQ(b.x1 - b.x0, 100.0f);
    EXPECT_FLOAT_EQ(b.x0 - 100.0f, glitchOffset(3, {0.0f, 2}, 1.0f, 1.0f));
}

TEST(TargetBoxes, BeatTintAndStrokeSwell) {
    HudSettings s = plain();
    s.flash = 1.0f;
    const AnimatedBox low = animateBox(target(1, 0, 0, 10, 10, 1, 0.01f, 0.0f), s, {});
    EXPECT_NEAR(low.color.r, 0.2f + 0.8f * 0.42f, 1e-6);  // 42 % of the way at seed 0
    EXPECT_FLOAT_EQ(low.stroke, 2.0f * 1.48f);
    const AnimatedBox high = animateBox(target(1, 0, 0, 10, 10, 1, 0.01f, 1.0f), s, {});
    EXPECT_NEAR(high.color.g, 0.4f - 0.4f * 0.7f, 1e-6);  // 70 % at seed 1
    EXPECT_FLOAT_EQ(high.stroke, 2.0f * 1.8f);
    s.flash = 0.0f;
    const AnimatedBox none = animateBox(target(1, 0, 0, 10, 10, 1, 0.01f, 1.0f), s, {});
    EXPECT_FLOAT_EQ(none.color.b, 0.6f);
    EXPECT_FLOAT_EQ(none.stroke, 2.0f);
}

TEST(TargetBoxes, StylesEmitTheirPrimitives) {
    struct Case {
        std::int32_t style;
        int count;
    };
    // Thin: 4 bars; Corners: 8 bars + 2 cross lines; Brackets: 6 + 2; Dashed: 4 polyline lines;
    // Double: 4 + 4; Filled: 1 + 4; unknown: like Thin.
    const Case cases[] = {{BoxThin, 4},   {BoxCorners, 10}, {BoxBrackets, 8}, {BoxDashed, 4},
                          {BoxDouble, 8}, {BoxFilled, 5},   {42, 4},          {-3, 4}};
    for (const Case& c : cases) {
        HudSettings s = plain();
        s.boxStyle = c.style;
        Draw2D draw;
        draw.begin(1920, 1080);
        const Target t = target(1, 100, 100, 300, 200, 0.8f);
        drawTargetBox(draw, t, animateBox(t, s, {}), s, 0.0);
        const auto v = instances(draw);
        ASSERT_EQ(static_cast<int>(v.size()), c.count) << c.style;
        EXPECT_FLOAT_EQ(v[0].a, c.style == BoxFilled ? 0.22f * 0.8f : 0.8f);
        s.glow = true;
        draw.begin(1920, 1080);
        drawTargetBox(draw, t, animateBox(t, s, {}), s, 0.0);
        EXPECT_EQ(static_cast<int>(draw.count()), c.count + 4);
        EXPECT_NEAR(draw.instance(0).a, 0.16f * 0.8f, 1e-6);
        EXPECT_FLOAT_EQ(draw.instance(0).width, 10.0f);
    }
}

TEST(TargetBoxes, CornerArmsAndBracketFeet) {
    HudSettings s = plain();
    s.boxStyle = BoxCorners;
    Draw2D draw;
    draw.begin(1920, 1080);
    const Target t = target(1, 100, 100, 300, 200);
    drawTargetBox(draw, t, animateBox(t, s, {}), s, 0.0);
    // First bar: top-left horizontal, from x0 - h to x0 + 0.22 x 100.
    const float h = 0.5f * 1.3f * 2.0f;
    EXPECT_FLOAT_EQ(draw.instance(0).x0, 100 - h);
    EXPECT_FLOAT_EQ(draw.instance(0).x1, 100 + 22.0f);
    // Centre cross through the target's own centre.
    EXPECT_FLOAT_EQ(draw.instance(8).x0, t.cx - 5);
    EXPECT_FLOAT_EQ(draw.instance(8).y0, t.cy);

    s.boxStyle = BoxBrackets;
    draw.begin(1920, 1080);
    drawTargetBox(draw, t, animateBox(t, s, {}), s, 0.0);
    EXPECT_FLOAT_EQ(draw.instance(0).y0, 100);  // bars span the full height
    EXPECT_FLOAT_EQ(draw.instance(0).y1, 200);
    EXPECT_FLOAT_EQ(draw.instance(2).x1 - draw.instance(2).x0, 12.0f);  // feet 12 % of the smaller side
}

TEST(TargetBoxes, DashedMarchesWithTime) {
    HudSettings s = plain();
    s.boxStyle = BoxDashed;
    Draw2D draw;
    draw.begin(1920, 1080);
    const Target t = target(1, 100, 100, 300, 200);
    drawTargetBox(draw, t, animateBox(t, s, {}), s, 0.1);
    EXPECT_FLOAT_EQ(draw.instance(0).dash, 9.0f);
    EXPECT_NEAR(draw.instance(0).dashPhase, 3.0f, 1e-5);
    drawTargetBox(draw, t, animateBox(t, s, {}), s, 1000.1);  // same pattern, reduced phase
    EXPECT_NEAR(draw.instance(4).dashPhase, std::fmod(30003.0, 9.0), 1e-3);
}

TEST(TargetBoxes, BeatCounterWraps) {
    EXPECT_EQ(beatCounter(0.0), 0u);
    EXPECT_EQ(beatCounter(12.9), 12u);
    EXPECT_EQ(beatCounter(4294967296.0 + 3.0), 3u);
    EXPECT_EQ(beatCounter(-5.0), 0u);
    EXPECT_EQ(beatCounter(NAN), 0u);
}
