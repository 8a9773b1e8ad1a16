// Animated target boxes: padding, glitch, lock-on, beat tint and the primitives of each style.
#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// The alpha a point receives from the recorded instances, shaded without anti-aliasing (the
// strongest instance covering it): rectangles cover their area, lines a capsule of their width,
// lit for the first 55 % of every dash period along their length. Enough to say where a style's
// strokes are.
float coverage(const std::vector<Draw2DInstance>& v, float x, float y) {
    float most = 0.0f;
    for (const Draw2DInstance& i : v) {
        bool covered = false;
        if (static_cast<int>(i.type) == Draw2D::Rect) {
            covered = x >= i.x0 && x <= i.x1 && y >= i.y0 && y <= i.y1;
        } else if (static_cast<int>(i.type) == Draw2D::Line) {
            const float dx = i.x1 - i.x0, dy = i.y1 - i.y0;
            const float length = std::hypot(dx, dy);
            const float along = length > 0.0f ? ((x - i.x0) * dx + (y - i.y0) * dy) / length : 0.0f;
            const float t = std::clamp(along, 0.0f, length);
            const float px = i.x0 + (length > 0.0f ? dx / length * t : 0.0f);
            const float py = i.y0 + (length > 0.0f ? dy / length * t : 0.0f);
            covered = std::hypot(x - px, y - py) <= 0.5f * i.width;
            if (covered && i.dash > 0.0f) covered = std::fmod(t + i.dashPhase, i.dash) < 0.55f * i.dash;
        }
        if (covered) most = std::max(most, i.a);
    }
    return most;
}

}  // namespace

// Where each style's strokes are, relative to the box: a style that draws its second frame inside
// instead of outside, its corner arms or bracket feet at another length, at the wrong corner, or
// a cross around the box centre instead of the target's, draws something all the same.
TEST(TargetBoxes, EveryStyleDrawsItsStrokesWhereItsShapeHasThem) {
    // Box 100..300 x 100..200 (padding 0, no lock-on), stroke 2, scale 2, presence 0.8; the target's
    // centre (180, 140) is not the box's. Corner arms 22 (0.22 x 100), bracket feet 12, the second
    // frame of Double 8 px out (4 x scale), cross arms 10, dashes 18 px (lit for 9.9).
    constexpr float on = 0.8f, off = 0.0f;
    struct Probe {
        std::int32_t style;
        float x, y;
        float alpha;
        const char* what;
    };
    const Probe probes[] = {
        {BoxThin, 200, 100, on, "top edge"},
        {BoxThin, 300, 150, on, "right edge"},
        {BoxThin, 200, 200, on, "bottom edge"},
        {BoxThin, 100, 150, on, "left edge"},
        {BoxThin, 100, 100, on, "top-left corner"},
        {BoxThin, 200, 104, off, "just inside"},
        {BoxThin, 200, 92, off, "no second frame"},
        {BoxThin, 180, 140, off, "no cross"},
        {42, 300, 150, on, "an unknown style draws Thin: right edge"},
        {42, 180, 140, off, "an unknown style draws Thin: no cross"},

        {BoxCorners, 121, 100, on, "top-left arm along the top"},
        {BoxCorners, 124, 100, off, "top-left arm ends at 22"},
        {BoxCorners, 100, 121, on, "top-left arm down the side"},
        {BoxCorners, 100, 124, off, "top-left side arm ends at 22"},
        {BoxCorners, 279, 100, on, "top-right arm along the top"},
        {BoxCorners, 276, 100, off, "top-right arm ends at 22"},
        {BoxCorners, 300, 121, on, "top-right arm down the side"},
        {BoxCorners, 300, 124, off, "top-right side arm ends at 22"},
        {BoxCorners, 121, 200, on, "bottom-left arm"},
        {BoxCorners, 124, 200, off, "bottom-left arm ends at 22"},
        {BoxCorners, 100, 179, on, "bottom-left arm up the side"},
        {BoxCorners, 100, 176, off, "bottom-left side arm ends at 22"},
        {BoxCorners, 279, 200, on, "bottom-right arm"},
        {BoxCorners, 276, 200, off, "bottom-right arm ends at 22"},
        {BoxCorners, 300, 179, on, "bottom-right arm up the side"},
        {BoxCorners, 300, 176, off, "bottom-right side arm ends at 22"},
        {BoxCorners, 200, 100, off, "no top edge between the arms"},
        {BoxCorners, 100, 150, off, "no left edge between the arms"},
        {BoxCorners, 180, 140, on, "cross at the target's centre"},
        {BoxCorners, 189, 140, on, "cross arm 10 to the right"},
        {BoxCorners, 192, 140, off, "cross arm ends at 10"},
        {BoxCorners, 180, 131, on, "cross arm 10 up"},
        {BoxCorners, 200, 150, off, "no cross at the box centre"},

        {BoxBrackets, 100, 101, on, "left bar, top"},
        {BoxBrackets, 100, 199, on, "left bar, bottom"},
        {BoxBrackets, 300, 150, on, "right bar"},
        {BoxBrackets, 110, 100, on, "top-left foot"},
        {BoxBrackets, 114, 100, off, "top-left foot ends at 12"},
        {BoxBrackets, 110, 200, on, "bottom-left foot"},
        {BoxBrackets, 114, 200, off, "bottom-left foot ends at 12"},
        {BoxBrackets, 290, 100, on, "top-right foot"},
        {BoxBrackets, 286, 100, off, "top-right foot ends at 12"},
        {BoxBrackets, 290, 200, on, "bottom-right foot"},
        {BoxBrackets, 286, 200, off, "bottom-right foot ends at 12"},
        {BoxBrackets, 200, 100, off, "no top edge"},
        {BoxBrackets, 200, 200, off, "no bottom edge"},
        {BoxBrackets, 180, 149, on, "cross arm 10 down"},
        {BoxBrackets, 171, 140, on, "cross arm 10 to the left"},
        {BoxBrackets, 200, 150, off, "no cross at the box centre"},

        // The path runs clockwise from the top-left corner; the dash pattern runs on across corners.
        {BoxDashed, 101, 100, on, "top, 1 along the path"},
        {BoxDashed, 112, 100, off, "top, 12 along: a gap"},
        {BoxDashed, 120, 100, on, "top, 20 along: the next dash"},
        {BoxDashed, 300, 101, on, "right, 201 along"},
        {BoxDashed, 300, 110, off, "right, 210 along: a gap"},
        {BoxDashed, 299, 200, off, "bottom, 301 along: a gap"},
        {BoxDashed, 292, 200, on, "bottom, 308 along"},
        {BoxDashed, 100, 199, off, "left, 501 along: a gap"},
        {BoxDashed, 100, 194, on, "left, 506 along"},
        {BoxDashed, 200, 150, off, "nothing inside"},

        {BoxDouble, 200, 100, on, "inner frame, top"},
        {BoxDouble, 300, 150, on, "inner frame, right"},
        {BoxDouble, 200, 92, 0.5f * on, "outer frame 8 above, half as strong"},
        {BoxDouble, 308, 150, 0.5f * on, "outer frame 8 to the right"},
        {BoxDouble, 200, 208, 0.5f * on, "outer frame 8 below"},
        {BoxDouble, 92, 150, 0.5f * on, "outer frame 8 to the left"},
        {BoxDouble, 92, 92, 0.5f * on, "outer frame, top-left corner"},
        {BoxDouble, 308, 208, 0.5f * on, "outer frame, bottom-right corner"},
        {BoxDouble, 200, 96, off, "gap between the frames"},
        {BoxDouble, 292, 150, off, "no frame inside the box"},
        {BoxDouble, 200, 150, off, "nothing inside"},

        {BoxFilled, 200, 150, 0.22f * on, "fill inside"},
        {BoxFilled, 102, 102, 0.22f * on, "fill reaches the corner"},
        {BoxFilled, 200, 100, on, "outline, top"},
        {BoxFilled, 300, 150, on, "outline, right"},
        {BoxFilled, 200, 96, off, "nothing outside"},
    };
    HudSettings s = plain();
    s.scale = 2.0f;
    Target t = target(1, 100, 100, 300, 200, on);
    t.cx = 180.0f;
    t.cy = 140.0f;
    for (const Probe& p : probes) {
        s.boxStyle = p.style;
        Draw2D draw;
        draw.begin(1920, 1080);
        drawTargetBox(draw, t, animateBox(t, s, {}), s, 0.0);
        EXPECT_NEAR(coverage(instances(draw), p.x, p.y), p.alpha, 1e-5)
            << "style " << p.style << " at (" << p.x << ", " << p.y << "): " << p.what;
    }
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
