// Links, point cloud and chrome as recorded instances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "HudTestSupport.h"
#include "hud/HudChrome.h"
#include "hud/LinkPath.h"
#include "hud/Links.h"
#include "hud/PointCloud.h"
#include "hud/TrailHistory.h"

using hudtest::countType;
using hudtest::instances;
using hudtest::point;
using hudtest::target;

namespace {

// Shared settings whose numbers reappear in the expected values: link alpha 0.5 and line width
// 1.5. Glow is off so that halos and glows add no instances unless a test asks for them. Data
// pulses are not set here, and the link tests rely on them being on by default.
HudSettings base() {
    HudSettings s;
    s.colors.hud = {0.2f, 0.9f, 1.0f};
    s.colors.link = {0.3f, 0.3f, 0.3f};
    s.colors.point = {0.1f, 1.0f, 0.1f};
    s.colors.accent = {1.0f, 0.2f, 0.5f};
    s.lineWidthPx = 1.5f;
    s.linkAlpha = 0.5f;
    s.glow = false;
    return s;
}

// Returns the instances in the order they were drawn, which the tests depend on when they index
// into the result. The canvas is 1920x1080 whatever size the callback passes to its own draw call.
std::vector<Draw2DInstance> record(const std::function<void(Draw2D&)>& f) {
    Draw2D draw;
    draw.begin(1920, 1080);
    f(draw);
    return instances(draw);
}

}  // namespace

TEST(Links, FadeWithTheWeakerTargetAndVanishBelowThreshold) {
    HudSettings s = base();
    s.linkShape = ShapeStraight;
    s.dataPulses = false;
    LinkScratch scratch;
    std::vector<Target> t{target(1, 100, 100, 200, 200), target(2, 600, 100, 700, 200, 0.3f)};
    auto v = record([&](Draw2D& d) { drawLinks(d, t.data(), t.size(), s, 1920, 1080, 0.0, scratch); });
    ASSERT_EQ(v.size(), 1u);
    // Link alpha 0.5 times the second target's presence 0.3 gives 0.15.
    EXPECT_NEAR(v[0].a, 0.5f * 0.3f, 1e-6);
    // 0.7 * 1.5 is 1.05, above the minimum width of 0.8.
    EXPECT_FLOAT_EQ(v[0].width, std::max(0.7f * 1.5f, 0.8f));
    t[1].presence = 0.01f;
    v = record([&](Draw2D& d) { drawLinks(d, t.data(), t.size(), s, 1920, 1080, 0.0, scratch); });
    EXPECT_TRUE(v.empty());
}

// "Link Opacity" scales every link and its halo with the look's link alpha; the pulses stay at
// full strength.
TEST(Links, OpacityScalesLinksAndHalosButNotPulses) {
    HudSettings s = base();
    s.linkShape = ShapeStraight;
    s.glow = true;
    s.linkOpacity = 0.4f;
    LinkScratch scratch;
    const std::vector<Target> t{target(1, 100, 100, 200, 200, 0.8f), target(2, 600, 100, 700, 200)};
    const auto v = record([&](Draw2D& d) { drawLinks(d, t.data(), t.size(), s, 1920, 1080, 0.0, scratch); });
    ASSERT_EQ(v.size(), 4u);  // halo, line, pulse disc, pulse glow
    // The halo comes before its line and has 0.18 of its alpha: 0.5 * 0.4 * 0.8 is 0.16 for the
    // line and 0.0288 for the halo. The pulse alphas below contain none of these factors.
    EXPECT_NEAR(v[0].a, 0.5f * 0.4f * 0.8f * 0.18f, 1e-6);
    EXPECT_NEAR(v[1].a, 0.5f * 0.4f * 0.8f, 1e-6);
    EXPECT_FLOAT_EQ(v[2].a, 0.95f);
    EXPECT_FLOAT_EQ(v[3].a, 0.95f * 0.6f);
}

// A pulse runs its link once every 1 / 0.35 s: half a cycle later it is half the link away.
TEST(Links, PulsesRunTheirLinkOnceEveryCycle) {
    HudSettings s = base();
    s.linkShape = ShapeStraight;
    LinkScratch scratch;
    const std::vector<Target> t{target(1, 100, 100, 200, 200), target(2, 600, 100, 700, 200)};
    // Gives the pulse's x at a time. A wrong instance count returns 0 instead of reading past the
    // end, and 0 also fails the range check below.
    auto pulseX = [&](double time) {
        const auto v = record([&](Draw2D& d) { drawLinks(d, t.data(), t.size(), s, 1920, 1080, time, scratch); });
        EXPECT_EQ(v.size(), 2u);  // line and pulse
        return v.size() == 2 ? v[1].x0 : 0.0f;
    };
    const double cycle = 1.0 / 0.35;
    for (double time : {0.0, 1.3, 7.9}) {
        // The straight link joins the box centres, x 150 to 650, so it is 500 px long and half a
        // cycle is 250 px. The difference is taken as an absolute value because the pulse may wrap
        // to the start in between.
        const float x = pulseX(time);
        EXPECT_GE(x, 150.0f);
        EXPECT_LE(x, 650.0f);
        EXPECT_NEAR(pulseX(time + cycle), x, 0.05f) << time;
        EXPECT_NEAR(std::fabs(pulseX(time + 0.5 * cycle) - x), 250.0f, 0.05f) << time;
    }
}

TEST(Links, HangingRunsBetweenTopCentresAndPulsesCanBeOff) {
    HudSettings s = base();
    s.linkShape = ShapeHanging;
    s.glow = true;
    LinkScratch scratch;
    const std::vector<Target> t{target(1, 100, 300, 200, 500), target(2, 600, 300, 700, 500)};
    auto v = record([&](Draw2D& d) { drawLinks(d, t.data(), t.size(), s, 1920, 1080, 0.0, scratch); });
    const int segments = curveSegments(500.0f, 1.0f);  // 35 -> 32
    ASSERT_EQ(segments, 32);
    // With 32 segments the halos are at 0 to 31, the lines at 32 to 63, the disc at 64 and its
    // glow at 65. The indices below follow from this order.
    ASSERT_EQ(v.size(), static_cast<size_t>(2 * segments + 2));  // halos, lines, disc, glow
    EXPECT_FLOAT_EQ(v[segments].x0, 150.0f);                     // first link line starts at a's top centre
    EXPECT_FLOAT_EQ(v[segments].y0, 300.0f);
    EXPECT_NEAR(v[0].a, 0.5f * 0.18f, 1e-6);
    EXPECT_EQ(static_cast<int>(v[2 * segments].type), Draw2D::Disc);
    EXPECT_FLOAT_EQ(v[2 * segments].a, 0.95f);  // the pulse ignores presence and opacity
    EXPECT_FLOAT_EQ(v[2 * segments + 1].a, 0.95f * 0.6f);
    s.dataPulses = false;
    v = record([&](Draw2D& d) { drawLinks(d, t.data(), t.size(), s, 1920, 1080, 0.0, scratch); });
    EXPECT_EQ(countType(v, Draw2D::Disc) + countType(v, Draw2D::Glow), 0);
    EXPECT_EQ(v.size(), static_cast<size_t>(2 * segments));
}

TEST(Links, TwoTargetsTooCloseDrawNothingInAnyMode) {
    HudSettings s = base();
    s.linkShape = ShapeStraight;
    LinkScratch scratch;
    // The centres are only 1.5 px apart. Pulses are still on, so the empty result shows that a
    // skipped link gets no pulse either.
    const std::vector<Target> t{target(1, 100, 100, 200, 200), target(2, 101.5f, 100, 201.5f, 200)};
    for (std::int32_t mode : {LinkNearest, LinkWeb, LinkChain, LinkHub, LinkRandom}) {
        s.linkMode = mode;
        EXPECT_TRUE(record([&](Draw2D& d) { drawLinks(d, t.data(), t.size(), s, 1920, 1080, 0, scratch); }).empty());
    }
}

TEST(PointCloud, EachPointStartsAtMostThreeLinks) {
    HudSettings s = base();
    s.pointLinkDistance = 100.0f / 1920.0f;  // R = 100 px
    // All five points lie within 40 px, so every pair is in reach and only the limit of three
    // drops a link: 0->4 is missing. The limit counts links a point starts, not those it receives,
    // so the point at index 3 ends up with four.
    const std::vector<TrackPoint> p{point(1, 0, 0), point(2, 10, 0), point(3, 20, 0), point(4, 30, 0), point(5, 40, 0)};
    const auto v = record([&](Draw2D& d) { drawPointLinks(d, p.data(), p.size(), s, 1920, 1080); });
    // 0->1,2,3; 1->2,3,4; 2->3,4; 3->4
    ASSERT_EQ(v.size(), 9u);
    // Index 2 is the link 0->3, and index 3 is already 1->2, starting at x 10.
    EXPECT_FLOAT_EQ(v[2].x1, 30.0f);
    EXPECT_FLOAT_EQ(v[3].x0, 10.0f);
    // 10 px of the 100 px reach is 0.1, so the alpha is 0.94 * 0.45 = 0.423.
    EXPECT_NEAR(v[0].a, (1 - 0.6f * 0.1f) * 0.45f, 1e-6);
    EXPECT_FLOAT_EQ(v[0].width, 0.9f);
    // With four points no point has more than three others after it, so all six pairs are linked.
    EXPECT_EQ(record([&](Draw2D& d) { drawPointLinks(d, p.data(), 4, s, 1920, 1080); }).size(), 6u);
}

TEST(PointCloud, DotsFadeInAndHalveWhenLost) {
    HudSettings s = base();
    s.scale = 2.0f;
    s.pointSize = 8.0f;
    s.glow = true;
    const std::vector<TrackPoint> p{point(1, 5, 5, 0.1f), point(2, 50, 50, 1.0f, 0.2f)};
    const auto v = record([&](Draw2D& d) { drawPoints(d, p.data(), p.size(), s); });
    // Each dot is followed by its glow, so the second point's dot is at index 2. The dot radius is
    // the size 8 times the scale 2, and the glow is three times as wide.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].a, 0.95f * 0.4f, 1e-6);  // 0.38
    EXPECT_FLOAT_EQ(v[0].radius, 16.0f);
    EXPECT_FLOAT_EQ(v[1].radius, 48.0f);
    EXPECT_NEAR(v[1].a, 0.35f * 0.4f, 1e-6);
    EXPECT_NEAR(v[2].a, 0.95f * 0.5f, 1e-6);
}

TEST(Chrome, GridLinesAt1080p) {
    const auto v = record([&](Draw2D& d) { drawGrid(d, base(), 1920, 1080); });
    std::vector<float> ys, xs, ticks;
    for (const auto& i : v) {
        // Alpha is the only thing that separates grid lines from ruler ticks here, compared
        // exactly, so a changed grid alpha would put every line among the ticks.
        if (i.a == 0.1f && i.y0 == i.y1)
            ys.push_back(i.y0);
        else if (i.a == 0.1f)
            xs.push_back(i.x0);
        else
            ticks.push_back(i.x0);
    }
    // Twelve rows of 90 px fill the height. The columns have the same spacing but are laid out
    // from the centre at 960, so the first is at 960 - 10 * 90 = 60.
    ASSERT_EQ(ys.size(), 12u);
    EXPECT_FLOAT_EQ(ys[0], 0);
    EXPECT_FLOAT_EQ(ys[6], 540);
    EXPECT_FLOAT_EQ(ys[11], 990);
    ASSERT_EQ(xs.size(), 21u);
    EXPECT_FLOAT_EQ(xs[0], 60);
    EXPECT_FLOAT_EQ(xs[10], 960);
    EXPECT_FLOAT_EQ(xs[20], 1860);
    ASSERT_GE(ticks.size(), 2u);
    // The ticks are a quarter cell, 22.5 px, apart: 15, 37.5, then 60 on the first grid line.
    EXPECT_FLOAT_EQ(ticks[0], 15);
    EXPECT_FLOAT_EQ(ticks[1], 37.5f);
}

// Long ruler ticks exactly where the vertical grid lines meet the top edge, also at sizes whose
// cell is not a whole number of pixels.
TEST(Chrome, LongRulerTicksMeetEveryGridLine) {
    const int sizes[][2] = {{1920, 1080}, {1024, 1024}, {1920, 1088}, {1280, 720}, {333, 197}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        const auto v = record([&](Draw2D& d) { drawGrid(d, base(), size[0], size[1]); });
        std::vector<float> xs, longTicks;
        for (const auto& i : v) {
            // Only vertical grid lines count here, and a long tick is recognised by ending at y
            // 14.
            if (i.a == 0.1f && i.x0 == i.x1)
                xs.push_back(i.x0);
            else if (i.a != 0.1f && i.y1 == 14.0f)
                longTicks.push_back(i.x0);
        }
        // This must stop the test on a mismatch, because the loop uses one index for both lists.
        ASSERT_EQ(longTicks.size(), xs.size());
        for (std::size_t k = 0; k < xs.size(); ++k) EXPECT_NEAR(longTicks[k], xs[k], 1e-3f) << k;
    }
}

TEST(Chrome, TrailsGrowToFortyAndForgetVanishedIds) {
    HudSettings s = base();
    TrailHistory history;
    std::vector<Target> t{target(7, 0, 0, 10, 10, 0.5f)};
    std::vector<Draw2DInstance> v;
    // 45 frames put the centre at 0 to 44. The history keeps the last 40 positions, 5 to 44, which
    // make 39 segments, drawn oldest first.
    for (int frame = 0; frame < 45; ++frame) {
        t[0].cx = static_cast<float>(frame);
        v = record([&](Draw2D& d) { drawTrails(d, history, t.data(), t.size(), s); });
    }
    ASSERT_EQ(v.size(), 39u);
    EXPECT_FLOAT_EQ(v[38].x1, 44.0f);  // newest segment ends at the latest centre
    EXPECT_FLOAT_EQ(v[0].x0, 5.0f);    // oldest kept position
    EXPECT_NEAR(v[38].width, (0.5f + 39.0f / 40.0f) * 1.5f, 1e-5);
    EXPECT_NEAR(v[38].a, 0.585f * 0.5f, 1e-6);
    // Changing the id in place makes target 7 vanish and 8 appear in the same frame.
    t[0].id = 8;
    record([&](Draw2D& d) { drawTrails(d, history, t.data(), t.size(), s); });
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.find(7), nullptr);
    ASSERT_NE(history.find(8), nullptr);
    EXPECT_EQ(history.find(8)->size(), 1u);
}

TEST(Chrome, CrosshairFollowsTheLargestTarget) {
    const std::vector<Target> t{target(1, 0, 0, 10, 10, 1, 0.2f), target(2, 500, 400, 700, 600, 0.4f, 0.3f),
                                target(3, 900, 0, 910, 10, 1, 0.3f)};
    // The result is an index into the array, not an id: 1 is the target with id 2. An empty list
    // gives -1.
    ASSERT_EQ(largestTarget(t.data(), t.size()), 1);
    EXPECT_EQ(largestTarget(t.data(), 0), -1);
    const auto v = record([&](Draw2D& d) { drawCrosshair(d, t[1], base(), 1920, 1080, 2.0); });
    ASSERT_EQ(v.size(), 6u);
    // The lines stop 8 px short of the box, which spans x 500 to 700, and run on to the picture's
    // edge.
    EXPECT_FLOAT_EQ(v[0].x1, 492.0f);
    EXPECT_FLOAT_EQ(v[1].x0, 708.0f);
    EXPECT_FLOAT_EQ(v[3].y1, 1080.0f);
    EXPECT_FLOAT_EQ(v[0].dash, 6.0f);
    EXPECT_NEAR(v[0].a, 0.55f * 0.4f, 1e-6);
    EXPECT_EQ(static_cast<int>(v[4].type), Draw2D::Arc);
    EXPECT_FLOAT_EQ(v[4].radius, 0.62f * 200);
    EXPECT_NEAR(v[4].e1, 3.0f, 1e-5);
    // The second arc is half a turn from the first, so the two sit opposite each other.
    EXPECT_NEAR(v[5].e1, 3.0f + 3.14159265f, 1e-5);
    EXPECT_NEAR(v[4].e2, 1.5707963f, 1e-6);
}

TEST(Chrome, ScanLinePeriodFollowsBpm) {
    // The period is four beats: 4 * 60 / 120 = 2 s. At 25 BPM that would be 9.6 s, but it is held
    // to 8 s, the value 30 BPM reaches exactly.
    EXPECT_DOUBLE_EQ(scanPeriod(120), 2.0);
    EXPECT_DOUBLE_EQ(scanPeriod(25), 8.0);
    EXPECT_DOUBLE_EQ(scanPeriod(30), 8.0);
    EXPECT_FLOAT_EQ(scanLineY(0.0, 120, 1080, 1), -40.0f);
    // Half a period puts the line at mid-height, and a full one takes it back to 40 px above the
    // picture.
    EXPECT_FLOAT_EQ(scanLineY(1.0, 120, 1080, 1), 540.0f);
    EXPECT_FLOAT_EQ(scanLineY(2.0, 120, 1080, 1), -40.0f);
    EXPECT_FLOAT_EQ(scanLineY(4.0, 25, 1080, 1), 540.0f);
    const auto v = record([&](Draw2D& d) { drawScanLine(d, base(), 1920, 1080, 1.0, 120); });
    ASSERT_EQ(v.size(), 11u);
    // The alpha falls to a tenth between index 1 and index 10, whose line lies 40 px above the
    // scan line at 540.
    EXPECT_NEAR(v[1].a, 0.175f, 1e-6);
    EXPECT_NEAR(v[10].a, 0.0175f, 1e-6);
    EXPECT_FLOAT_EQ(v[10].y0, 500.0f);
}

TEST(Chrome, StatusLines) {
    StatusLines lines;
    formatStatusLines(3, 120, 128.4f, 3725.5, lines);
    EXPECT_EQ(lines.rec, "REC   TRACKING 03");
    // 3725 s is 1 h 2 min 5 s, and the remaining half second is frame 15, so the timecode counts
    // 30 frames per second.
    EXPECT_EQ(lines.timecode, "TC 01:02:05:15");
    EXPECT_EQ(lines.counts, "OBJ 03   PTS 120   BPM 128");
    // The position wanders within 0.0003 of 10.7769 N, 106.7009 E, shown with four decimals.
    auto expectPosition = [](const std::string& line) {
        double north = 0, east = 0;
        char n = 0, e = 0;
        // A failed ASSERT leaves only this lambda, so the test carries on with its later checks.
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %c %lf %c", &north, &n, &east, &e), 4) << line;
        EXPECT_EQ(n, 'N');
        EXPECT_EQ(e, 'E');
        // The centre has four decimals itself, so rounding keeps the printed value within 0.0003;
        // the extra 0.00001 absorbs floating-point error.
        EXPECT_NEAR(north, 10.7769, 0.00031) << line;
        EXPECT_NEAR(east, 106.7009, 0.00031) << line;
        EXPECT_EQ(line.find(' ') - line.find('.'), 5u) << line;  // four decimals
        EXPECT_NE(line.find("N  "), std::string::npos) << line;
    };
    expectPosition(lines.position);
    const std::string earlier = lines.position;
    formatStatusLines(3, 120, 128.4f, 3731.5, lines);
    expectPosition(lines.position);
    EXPECT_NE(lines.position, earlier);              // it wanders with time
    formatStatusLines(0, 0, 1e30f, 90000.0, lines);  // hours wrap at 24; a wild bpm stays in the buffer
    // 90000 s is 25 hours, shown as 01.
    EXPECT_EQ(lines.timecode, "TC 01:00:00:00");
    // Searching backwards from position 0 makes this a prefix test, so the digits after 1000000
    // are left open.
    EXPECT_EQ(lines.counts.rfind("OBJ 00   PTS 000   BPM 1000000", 0), 0u);
    // A time that is not a number must still print a valid timecode, all zeros.
    formatStatusLines(0, 0, 120, NAN, lines);
    EXPECT_EQ(lines.timecode, "TC 00:00:00:00");
}

TEST(Chrome, FrameMarksAndBlinkingRecordDot) {
    HudSettings s = base();
    // A quarter into the second the record dot is drawn as the ninth instance; at three quarters
    // it is gone and eight marks remain.
    auto v = record([&](Draw2D& d) { drawFrameMarks(d, s, 1920, 1080, 10.25); });
    ASSERT_EQ(v.size(), 9u);
    EXPECT_FLOAT_EQ(v[0].x0, 11.0f - 1.0f);
    EXPECT_FLOAT_EQ(v[0].x1, 11.0f + 40.0f);
    EXPECT_FLOAT_EQ(v[0].a, 0.7f);
    // 15 is the status text size, which doubles to 30 with the label size below; the dot's radius
    // and offset are fractions of it.
    EXPECT_FLOAT_EQ(v[8].radius, 0.28f * 15.0f);
    EXPECT_FLOAT_EQ(v[8].x0, 22.0f + 0.32f * 15.0f);
    v = record([&](Draw2D& d) { drawFrameMarks(d, s, 1920, 1080, 10.75); });
    EXPECT_EQ(v.size(), 8u);
    s.labelSize = 2.0f;
    EXPECT_FLOAT_EQ(statusTextSize(s), 30.0f);
}
