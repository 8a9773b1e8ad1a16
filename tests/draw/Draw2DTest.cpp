// The Draw2D list as plain data: the instance records the emitters append, the batches that split
// a frame, and the budget; no GL context is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "draw/Draw2D.h"
#include "tests/support/LogCapture.h"

namespace {

// Alpha 1 keeps these records past the check that drops an alpha of 0.001 or less, so a test that
// counts instances loses none to invisibility.
const Draw2DColor kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Bars use this as two opposite corners with the smaller values first; the dashed outline uses it
// as start and end point, where x0 may be larger than x1.
struct Box {
    float x0, y0, x1, y1;
};

Box boxOf(const Draw2DInstance& in) { return {in.x0, in.y0, in.x1, in.y1}; }

// Also pins the type, because outlines and corner brackets must be made of filled bars. Types are
// stored as floats in the record, hence the cast.
void expectBox(const Draw2DInstance& in, Box want, const char* what) {
    EXPECT_EQ(in.type, static_cast<float>(Draw2D::Rect)) << what;
    EXPECT_FLOAT_EQ(in.x0, want.x0) << what;
    EXPECT_FLOAT_EQ(in.y0, want.y0) << what;
    EXPECT_FLOAT_EQ(in.x1, want.x1) << what;
    EXPECT_FLOAT_EQ(in.y1, want.y1) << what;
}

// A zero or negative size becomes 1. The 100 discs take 16 floats each, 1600 in all, and the
// second begin must empty the list without giving that memory back, so that later frames can reuse
// it.
TEST(Draw2DBatch, BeginClampsSizeAndKeepsCapacity) {
    Draw2D d;
    d.begin(0, -3);
    EXPECT_EQ(d.width(), 1);
    EXPECT_EQ(d.height(), 1);
    for (int i = 0; i < 100; ++i) d.disc(1, 1, 1, kWhite, 1);
    const std::size_t capacity = d.capacityFloats();
    EXPECT_GE(capacity, 1600u);
    d.begin(1920, 1080);
    EXPECT_EQ(d.count(), 0u);
    EXPECT_EQ(d.capacityFloats(), capacity);
    EXPECT_EQ(d.width(), 1920);
    EXPECT_EQ(d.height(), 1080);
}

// Nearly all arguments within a call differ, so two swapped fields show up as a wrong float.
TEST(Draw2DBatch, EmittersFillTheInstanceFields) {
    Draw2D d;
    d.begin(100, 100);
    const Draw2DColor c{0.1f, 0.2f, 0.3f, 0.4f};
    d.line(1, 2, 3, 4, 2.5f, c, 6, 7);
    d.arc(10, 11, 12, 3, 0.5f, 1.5f, c);
    d.disc(20, 21, 5, c, 0.3f);
    d.glow(30, 31, 8, c);
    d.push(9, 1, 2, 3, 4, 5, 6, 7, c, 8, 9, 10, 11);
    ASSERT_EQ(d.count(), 5u);

    struct Row {
        float f[16];
    };
    // Rows follow the float order in memory: type, width, softness, dash, x0, y0, x1, y1, four
    // colour channels, radius, dash phase and two last values, which the arc fills with its 0.5
    // and 1.5. Arc, disc and glow repeat their centre in both points.
    const Row want[] = {
        {{0, 2.5f, 0.8f, 6, 1, 2, 3, 4, 0.1f, 0.2f, 0.3f, 0.4f, 0, 7, 0, 0}},
        {{5, 3, 0.8f, 0, 10, 11, 10, 11, 0.1f, 0.2f, 0.3f, 0.4f, 12, 0, 0.5f, 1.5f}},
        {{2, 0, 0.3f, 0, 20, 21, 20, 21, 0.1f, 0.2f, 0.3f, 0.4f, 5, 0, 0, 0}},
        {{4, 0, 1.0f, 0, 30, 31, 30, 31, 0.1f, 0.2f, 0.3f, 0.4f, 8, 0, 0, 0}},
        {{9, 1, 2, 3, 4, 5, 6, 7, 0.1f, 0.2f, 0.3f, 0.4f, 8, 9, 10, 11}},
    };
    // The data is one flat array with a stride of 16 floats, so float k of instance i sits at i *
    // 16 + k.
    for (std::size_t i = 0; i < 5; ++i)
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ(d.data()[i * 16 + k], want[i].f[k]) << "instance " << i << " float " << k;
}

// Width 0.5 would give 0.25 and is raised to 0.8, width 1.6 lands exactly on 0.8, and width 6
// gives 3.
TEST(Draw2DBatch, SoftLineSoftnessIsHalfTheWidthAtLeast08) {
    Draw2D d;
    d.begin(10, 10);
    for (float w : {0.5f, 1.6f, 6.0f}) d.softLine(0, 0, 5, 5, w, kWhite);
    EXPECT_FLOAT_EQ(d.instance(0).soft, 0.8f);
    EXPECT_FLOAT_EQ(d.instance(1).soft, 0.8f);
    EXPECT_FLOAT_EQ(d.instance(2).soft, 3.0f);
    EXPECT_FLOAT_EQ(d.instance(2).dash, 0.0f);
}

// The same box is given with both axes swapped, with only y swapped and in order; each must be
// stored with its smaller corner first.
TEST(Draw2DBatch, FillRectNormalisesCorners) {
    Draw2D d;
    d.begin(10, 10);
    d.fillRect(8, 9, 2, 3, kWhite);
    d.fillRect(2, 9, 8, 3, kWhite);
    d.fillRect(2, 3, 8, 9, kWhite);
    ASSERT_EQ(d.count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        expectBox(d.instance(i), {2, 3, 8, 9}, "fillRect");
        EXPECT_FLOAT_EQ(d.instance(i).soft, 0.6f);
        EXPECT_FLOAT_EQ(d.instance(i).width, 0.0f);
    }
}

// Pixel centres covered by each bar (half-open ranges, as a rasteriser would count them).
int barsCovering(const Draw2D& d, float px, float py) {
    int n = 0;
    for (std::size_t i = 0; i < d.count(); ++i) {
        const Box b = boxOf(d.instance(i));
        // Two bars that share an edge, such as y = 22 below, count a pixel once, because the edge
        // belongs only to the bar that starts there.
        if (px >= b.x0 && px < b.x1 && py >= b.y0 && py < b.y1) ++n;
    }
    return n;
}

// The stroke is centred on the edge: width 4 puts 2 on each side, so x = 10 becomes 8 to 12. Top
// and bottom bars own the corners and the side bars run only between them, from 22 to 38; an
// overlap would blend a translucent colour twice.
TEST(Draw2DBatch, SolidOutlineBarsNeverCoverAPixelTwice) {
    Draw2D d;
    d.begin(100, 100);
    d.rectOutline(10, 20, 50, 40, 4, kWhite);
    ASSERT_EQ(d.count(), 4u);
    expectBox(d.instance(0), {8, 18, 52, 22}, "top");
    expectBox(d.instance(1), {8, 38, 52, 42}, "bottom");
    expectBox(d.instance(2), {8, 22, 12, 38}, "left");
    expectBox(d.instance(3), {48, 22, 52, 38}, "right");
    // The sum catches gaps, which the limit of one bar per pixel would let through. The 60 x 60
    // window holds the whole outline, which ends at 52 and 42, and the expected area is 1056 - 576
    // = 480.
    int covered = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const int n = barsCovering(d, x + 0.5f, y + 0.5f);
            EXPECT_LE(n, 1) << x << "," << y;
            covered += n;
        }
    // The outer ring minus the inner hole: (44 x 24) - (36 x 16).
    EXPECT_EQ(covered, 44 * 24 - 36 * 16);
}

TEST(Draw2DBatch, DashedOutlineIsAClosedPolylineWithRunningPhase) {
    Draw2D d;
    d.begin(100, 100);
    d.rectOutline(10, 20, 50, 40, 2, kWhite, 8, 3);
    ASSERT_EQ(d.count(), 4u);
    // Each phase adds the length of the sides before it to the starting 3: 3 + 40 = 43, 43 + 20 =
    // 63, 63 + 40 = 103. The dashes therefore run on around the corners instead of restarting.
    const float phases[] = {3, 43, 63, 103};
    const Box segments[] = {{10, 20, 50, 20}, {50, 20, 50, 40}, {50, 40, 10, 40}, {10, 40, 10, 20}};
    for (std::size_t i = 0; i < 4; ++i) {
        const Draw2DInstance in = d.instance(i);
        EXPECT_EQ(in.type, 0.0f);
        EXPECT_FLOAT_EQ(in.dash, 8.0f);
        EXPECT_FLOAT_EQ(in.dashPhase, phases[i]);
        EXPECT_FLOAT_EQ(in.x0, segments[i].x0);
        EXPECT_FLOAT_EQ(in.y0, segments[i].y0);
        EXPECT_FLOAT_EQ(in.x1, segments[i].x1);
        EXPECT_FLOAT_EQ(in.y1, segments[i].y1);
    }
}

TEST(Draw2DBatch, PolylinePhaseRunsOnAcrossJoints) {
    Draw2D d;
    d.begin(100, 100);
    // The first segment is a 3-4-5 triangle's long side, so the phase goes from 2 to 7; the second
    // is 6 long and gives 13. The last two points coincide.
    const float points[] = {0, 0, 3, 4, 3, 10, 3, 10};
    d.polyline(points, 4, 1.5f, kWhite, 10, 2);
    ASSERT_EQ(d.count(), 3u);
    EXPECT_FLOAT_EQ(d.instance(0).dashPhase, 2);
    EXPECT_FLOAT_EQ(d.instance(1).dashPhase, 7);
    EXPECT_FLOAT_EQ(d.instance(2).dashPhase, 13);  // a zero-length segment adds nothing
    // One point makes no segment, and a null array is ignored even with a count of 4.
    d.begin(100, 100);
    d.polyline(points, 1, 1, kWhite);
    d.polyline(nullptr, 4, 1, kWhite);
    EXPECT_EQ(d.count(), 0u);
}

TEST(Draw2DBatch, CornersArmsAreClampedToHalfTheSmallerSide) {
    Draw2D d;
    d.begin(100, 100);
    // Box 40 x 10 with arms of 20 asked: the arm becomes 5.
    d.corners(10, 20, 50, 30, 20, 2, kWhite);
    ASSERT_EQ(d.count(), 8u);
    // Each corner has a horizontal bar that owns the corner square and a vertical bar that starts
    // past it. At top left, width 2 reaches from 19 to 21, so the vertical bar covers 21 to 25.
    // The lower arm covers 25 to 29, so the two meet without overlapping.
    const Box want[] = {
        {9, 19, 15, 21}, {9, 21, 11, 25}, {45, 19, 51, 21}, {49, 21, 51, 25},
        {9, 29, 15, 31}, {9, 25, 11, 29}, {45, 29, 51, 31}, {49, 25, 51, 29},
    };
    for (std::size_t i = 0; i < 8; ++i) expectBox(d.instance(i), want[i], "corner bar");

    d.begin(100, 100);
    d.corners(0, 0, 100, 100, 12, 2, kWhite);  // a large box keeps the requested length
    expectBox(d.instance(0), {-1, -1, 12, 1}, "long arm");
}

// Alpha must be above 0.001, and the coordinates and radius must be finite. Width is stored
// unchecked, so a NaN width still reaches the list.
TEST(Draw2DBatch, PushValidation) {
    struct Case {
        const char* what;
        float alpha, x0, y1, radius, width;
        bool kept;
    };
    // All other values are harmless, so the field named in each row alone decides whether the
    // record is kept.
    const Case cases[] = {
        {"alpha 0.001 dropped", 0.001f, 1, 1, 1, 1, false},   {"alpha 0 dropped", 0.0f, 1, 1, 1, 1, false},
        {"negative alpha dropped", -1.0f, 1, 1, 1, 1, false}, {"NaN alpha dropped", kNaN, 1, 1, 1, 1, false},
        {"alpha 0.0011 kept", 0.0011f, 1, 1, 1, 1, true},     {"NaN x0 dropped", 1, kNaN, 1, 1, 1, false},
        {"infinite y1 dropped", 1, 1, kInf, 1, 1, false},     {"NaN radius dropped", 1, 1, 1, kNaN, 1, false},
        {"huge but finite kept", 1, 3e38f, 1, 1, 1, true},    {"width is not checked", 1, 1, 1, 1, kNaN, true},
    };
    for (const Case& c : cases) {
        Draw2D d;
        d.begin(10, 10);
        d.push(Draw2D::Line, c.width, 0.8f, 0, c.x0, 1, 1, c.y1, {1, 1, 1, c.alpha}, c.radius, 0, 0, 0);
        EXPECT_EQ(d.count(), c.kept ? 1u : 0u) << c.what;
    }
}

// Ordering corners by comparison can replace a NaN with the other corner, because comparisons with
// NaN are false. Which corner wins depends on the argument order, so NaN is tried in both x
// positions.
TEST(Draw2DBatch, NonFiniteCornersNeverSurviveNormalisation) {
    Draw2D d;
    d.begin(10, 10);
    d.fillRect(5, 5, kNaN, 8, kWhite);
    d.fillRect(kNaN, 5, 5, 8, kWhite);
    d.fillRect(1, 1, 2, kInf, kWhite);
    EXPECT_EQ(d.count(), 0u);
}

// Batches are consecutive runs of what was recorded, in recording order; begin starts over.
TEST(Draw2DBatch, EndBatchSplitsTheFrameIntoConsecutiveRuns) {
    Draw2D d;
    d.begin(10, 10);
    d.disc(1, 1, 1, kWhite, 1);
    d.fillRect(1, 1, 2, 2, kWhite);
    d.disc(1, 1, 1, {1, 1, 1, 0}, 1);  // invisible: not recorded, not counted
    const Draw2DBatch first = d.endBatch();
    // Nothing was recorded since the last call, so this batch has count 0 but still starts at the
    // running position, 2.
    const Draw2DBatch empty = d.endBatch();
    d.glow(5, 5, 2, kWhite);
    d.arc(5, 5, 2, 1, 0, 1, kWhite);
    d.line(0, 0, 3, 3, 1, kWhite);
    const Draw2DBatch second = d.endBatch();
    struct Want {
        Draw2DBatch got;
        std::uint32_t first, count;
        const char* what;
    };
    for (const Want& w : {Want{first, 0, 2, "first"}, Want{empty, 2, 0, "empty"}, Want{second, 2, 3, "second"},
                          Want{d.all(), 0, 5, "all"}}) {
        EXPECT_EQ(w.got.first, w.first) << w.what;
        EXPECT_EQ(w.got.count, w.count) << w.what;
    }
    const int types[] = {Draw2D::Disc, Draw2D::Rect, Draw2D::Glow, Draw2D::Arc, Draw2D::Line};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(d.instance(i).type, static_cast<float>(types[i])) << i;

    // begin must also reset where the next batch starts; otherwise this one would start at 5, past
    // the only record.
    d.begin(10, 10);
    d.disc(1, 1, 1, kWhite, 1);
    const Draw2DBatch fresh = d.endBatch();
    EXPECT_EQ(fresh.first, 0u);
    EXPECT_EQ(fresh.count, 1u);
}

// Past the budget instances are dropped, the list says so for good, and the log hears it once
// per list however many frames overflow.
TEST(Draw2DBatch, OverflowDropsTheRestSetsAStickyFlagAndLogsOnce) {
    LogCapture log;
    Draw2D d;
    for (int frame = 0; frame < 2; ++frame) {
        d.begin(10, 10);
        for (std::size_t i = 0; i < Draw2D::kMaxInstances; ++i) d.disc(1, 1, 1, kWhite, 1);
        // In frame 0 the list is exactly full and nothing was dropped yet. In frame 1 the flag is
        // already set from the frame before, since begin leaves it alone.
        EXPECT_EQ(d.overflowed(), frame > 0) << "a full list is not yet an overflow";
        EXPECT_EQ(log.count(msg::kDraw2DOverflow), frame) << "frame " << frame;
        d.disc(1, 1, 1, kWhite, 1);
        d.fillRect(1, 1, 2, 2, kWhite);
        EXPECT_EQ(d.count(), Draw2D::kMaxInstances);
        // The last slot still holds a disc, so the rejected rectangle overwrote nothing.
        EXPECT_EQ(d.instance(Draw2D::kMaxInstances - 1).type, static_cast<float>(Draw2D::Disc));
        EXPECT_TRUE(d.overflowed());
        EXPECT_EQ(log.count(msg::kDraw2DOverflow), 1) << "frame " << frame;
    }
    // Even a frame that fits keeps the flag and adds no log line.
    d.begin(10, 10);
    d.disc(1, 1, 1, kWhite, 1);
    EXPECT_EQ(d.count(), 1u);
    EXPECT_TRUE(d.overflowed());
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
