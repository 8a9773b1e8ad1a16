// The HUD end to end: the effect linked in and driven through plugMain on a moving synthetic
// scene, the HUD judged by its pixels. Each run is paired with a twin that gets the same frames
// and clock with every HUD element "Off", so differences are what the HUD drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/EffectRig.h"

namespace {

using testrig::EffectRun;
using testrig::host;
using testrig::Rect;
using testrig::Scene;

constexpr int kW = 640;
constexpr int kH = 360;

// Two upright bright rectangles entering from opposite sides over an empty floor, so the learned
// background holds no subject and each rectangle is one target. Rows 170..260 and 60..150: they
// pass each other without touching.
Scene enteringPair() {
    return Scene(kW, kH, &testrig::darkFloor,
                 {{-60, 170, 2.5f, 0, 60, 90, 235, 235, 240}, {640, 60, -2.5f, 0, 60, 90, 235, 235, 240}});
}

struct Image {
    std::vector<std::uint8_t> px;
    testgl::Rgba at(int x, int y) const { return testgl::pixelTopDown(px, kW, kH, x, y); }
};

int diff(const Image& a, const Image& b, int x, int y) {
    const testgl::Rgba p = a.at(x, y);
    const testgl::Rgba q = b.at(x, y);
    return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
}

// Pixels in [x0, x1) x [y0, y1) (clipped) where the two pictures differ by more than `atLeast`.
int changedIn(const Image& a, const Image& b, int x0, int y0, int x1, int y1, int atLeast) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(kH, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(kW, x1); ++x) n += diff(a, b, x, y) > atLeast;
    return n;
}

// The largest difference within `r` pixels of (x, y).
int maxDiffNear(const Image& a, const Image& b, int x, int y, int r) {
    int best = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < kW && py < kH) best = std::max(best, diff(a, b, px, py));
        }
    return best;
}

bool bothInside(const Rect& r) { return r.x0 >= 0 && r.x1 <= kW; }

// What the default Cyber HUD showed at least once while the rectangles crossed.
struct Seen {
    bool statusText = false, frameMarks = false, grid = false, scanLine = false;
    bool boxes = false, labels = false, labelText = false, links = false;
    bool all() const { return statusText && frameMarks && grid && scanLine && boxes && labels && labelText && links; }
};

class HudPipeline : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testgl::sharedContext(), nullptr);
        ASSERT_TRUE(host().loaded()) << host().error();
        host().clearLogs();
    }
};

TEST_F(HudPipeline, CyberHudDefaultsDrawEveryElementOverMovingSubjects) {
    Scene scene = enteringPair();
    // A third twin keeps every default but the boxes: the crosshair rings and labels crowd the
    // box corners, so the boxes are told apart by what only they add.
    EffectRun hud(kW, kH), bare(kW, kH), noBoxes(kW, kH);
    ASSERT_TRUE(hud.ready() && bare.ready() && noBoxes.ready());
    for (EffectRun* run : {&hud, &bare, &noBoxes}) ASSERT_TRUE(run->option("Look", "Cyber HUD"));
    ASSERT_TRUE(bare.allToggles("Off"));
    ASSERT_TRUE(noBoxes.option("Boxes", "Off"));

    Seen seen;
    for (int f = 0; f < 200 && !seen.all(); ++f) {
        scene.paint(f);
        ASSERT_EQ(hud.step(scene.picture()), FF_SUCCESS);
        ASSERT_EQ(bare.step(scene.picture()), FF_SUCCESS);
        ASSERT_EQ(noBoxes.step(scene.picture()), FF_SUCCESS);
        const Image a{hud.read()}, b{bare.read()}, c{noBoxes.read()};

        // Status text: four lines in the corners, 11 px margin, 11.25 px em at this scale.
        const int tl = changedIn(a, b, 11, 11, 200, 27, 60), tr = changedIn(a, b, 480, 11, 629, 27, 60);
        const int bl = changedIn(a, b, 11, 330, 200, 349, 60), br = changedIn(a, b, 440, 330, 629, 349, 60);
        seen.statusText |= tl > 40 && tr > 40 && bl > 40 && br > 40;
        // Frame marks: corner arms 20 px long, 5.5 px in from the edges.
        seen.frameMarks |= changedIn(a, b, 8, 4, 24, 8, 60) >= 8 && changedIn(a, b, 616, 352, 632, 357, 60) >= 8;

        // Grid: a vertical line every 30 px from x = 20, faint; compare line columns with the
        // mid-cell columns beside them in a band clear of subjects, labels and status text.
        int brighter = 0, lines = 0;
        for (int x = 20; x < kW; x += 30, ++lines) {
            int onLine = 0, midCell = 0;
            for (int y = 30; y < 45; ++y) {
                onLine += maxDiffNear(a, b, x, y, 0) + diff(a, b, x - 1, y);
                midCell += diff(a, b, x + 15, y) + diff(a, b, x + 14, y);
            }
            brighter += onLine > midCell + 30;
        }
        seen.grid |= brighter >= lines - 3;

        // Scan line: some row bright across (nearly) the whole width.
        for (int y = 0; y < kH && !seen.scanLine; ++y) {
            int across = 0;
            for (int x = 0; x < kW; x += 4) across += diff(a, b, x, y) > 60;
            seen.scanLine = across >= (kW / 4) * 9 / 10;
        }

        const Rect r0 = scene.rect(0, f), r1 = scene.rect(1, f);
        if (!bothInside(r0) || !bothInside(r1)) continue;
        // Boxes (Corners): bright arms at all four corners of each subject, just outside it.
        int corners = 0;
        for (const Rect& r : {r0, r1})
            for (int cx : {r.x0 - 2, r.x1 + 1})
                for (int cy : {r.y0 - 3, r.y1 + 2}) corners += maxDiffNear(a, c, cx, cy, 5) > 150;
        seen.boxes |= corners == 8;
        // Labels: a plate in labelBackColor (0, 0.32, 0.42) on top of each box, with letters on it.
        for (const Rect& r : {r0, r1}) {
            int plate = 0, letters = 0;
            for (int y = r.y0 - 22; y < r.y0 - 2; ++y)
                for (int x = r.x0 - 6; x < r.x0 + 70; ++x) {
                    const testgl::Rgba p = a.at(x, y);
                    plate += p.r < 40 && std::abs(p.g - 75) < 20 && std::abs(p.b - 99) < 20;
                    letters += p.r > 150 && p.g > 200 && p.b > 200;
                }
            seen.labels |= plate > 200;
            seen.labelText |= plate > 200 && letters > 15;
        }
        // Links (Straight): drawn along the middle of the line between the two subjects.
        const float ax = 0.5f * (r0.x0 + r0.x1), ay = 0.5f * (r0.y0 + r0.y1);
        const float bx = 0.5f * (r1.x0 + r1.x1), by = 0.5f * (r1.y0 + r1.y1);
        if (std::hypot(bx - ax, by - ay) > 200.0f) {
            int along = 0, samples = 0;
            for (float t = 0.35f; t <= 0.651f; t += 0.05f, ++samples)
                along += maxDiffNear(a, b, static_cast<int>(ax + t * (bx - ax)), static_cast<int>(ay + t * (by - ay)),
                                     4) > 60;
            seen.links |= along == samples;
        }
    }
    EXPECT_TRUE(seen.statusText);
    EXPECT_TRUE(seen.frameMarks);
    EXPECT_TRUE(seen.grid);
    EXPECT_TRUE(seen.scanLine);
    EXPECT_TRUE(seen.boxes);
    EXPECT_TRUE(seen.labels);
    EXPECT_TRUE(seen.labelText);
    EXPECT_TRUE(seen.links);
    EXPECT_TRUE(host().logs().empty());
}

// Feature points alone: small discs in pointColor on the subjects, nothing away from them.
TEST_F(HudPipeline, PointsAloneDrawDotsOnTheSubjects) {
    Scene scene = enteringPair();
    EffectRun dots(kW, kH), bare(kW, kH);
    ASSERT_TRUE(dots.ready() && bare.ready());
    for (EffectRun* run : {&dots, &bare}) {
        ASSERT_TRUE(run->option("Look", "Cyber HUD"));
        ASSERT_TRUE(run->allToggles("Off"));
    }
    ASSERT_TRUE(dots.option("Points", "On"));
    bool seen = false;
    for (int f = 0; f < 200 && !seen; ++f) {
        scene.paint(f);
        ASSERT_EQ(dots.step(scene.picture()), FF_SUCCESS);
        ASSERT_EQ(bare.step(scene.picture()), FF_SUCCESS);
        const Rect r0 = scene.rect(0, f), r1 = scene.rect(1, f);
        if (!bothInside(r0) || !bothInside(r1)) continue;
        const Image a{dots.read()}, b{bare.read()};
        int near = 0;
        for (const Rect& r : {r0, r1}) near += changedIn(a, b, r.x0 - 6, r.y0 - 6, r.x1 + 6, r.y1 + 6, 60);
        const int all = changedIn(a, b, 0, 0, kW, kH, 60);
        // Dots near each subject, and everything drawn lies near one (trailing motion aside).
        seen = near >= 4 && near * 10 >= all * 9;
    }
    EXPECT_TRUE(seen);
}

// The twin with every element "On" but "Overlay Opacity" 0.001 must look exactly like the one
// with every element "Off": the HUD is skipped, not drawn faintly.
TEST_F(HudPipeline, OverlayOpacityAtTheCutOffDrawsNothing) {
    Scene scene = enteringPair();
    EffectRun faint(kW, kH), bare(kW, kH);
    ASSERT_TRUE(faint.ready() && bare.ready());
    for (EffectRun* run : {&faint, &bare}) ASSERT_TRUE(run->option("Look", "Cyber HUD"));
    ASSERT_TRUE(faint.allToggles("On"));
    ASSERT_TRUE(faint.value("Overlay Opacity", 0.001f));
    ASSERT_TRUE(bare.allToggles("Off"));
    for (int f = 0; f < 60; ++f) {
        scene.paint(f);
        ASSERT_EQ(faint.step(scene.picture()), FF_SUCCESS);
        ASSERT_EQ(bare.step(scene.picture()), FF_SUCCESS);
    }
    const Image a{faint.read()}, b{bare.read()};
    EXPECT_EQ(changedIn(a, b, 0, 0, kW, kH, 0), 0);

    // The same instance at full opacity draws again on the next frame.
    ASSERT_TRUE(faint.value("Overlay Opacity", 1.0f));
    scene.paint(60);
    ASSERT_EQ(faint.step(scene.picture()), FF_SUCCESS);
    ASSERT_EQ(bare.step(scene.picture()), FF_SUCCESS);
    EXPECT_GT(changedIn(Image{faint.read()}, Image{bare.read()}, 11, 11, 200, 27, 60), 40);
}

// "Simulated" targets need no picture: without an input texture the background is black and the
// HUD draws the generated targets on it.
TEST_F(HudPipeline, SimulatedTargetsWithoutInputDrawOnBlack) {
    EffectRun sim(kW, kH), bare(kW, kH);
    ASSERT_TRUE(sim.ready() && bare.ready());
    for (EffectRun* run : {&sim, &bare}) {
        ASSERT_TRUE(run->option("Look", "Cyber HUD"));
        ASSERT_TRUE(run->option("Detect", "Simulated"));
    }
    ASSERT_TRUE(sim.option("Boxes", "On"));
    ASSERT_TRUE(bare.allToggles("Off"));
    // Only boxes and labels, so every lit pixel belongs to a target.
    for (const char* off : {"Links", "Points", "Point Links", "Scan Line", "Grid", "Crosshair", "HUD Text", "Trails"})
        ASSERT_TRUE(sim.option(off, "Off"));

    for (int f = 0; f < 30; ++f) {
        ASSERT_EQ(sim.step(), FF_SUCCESS);
        ASSERT_EQ(bare.step(), FF_SUCCESS);
    }
    const Image a{sim.read()}, b{bare.read()};
    int lit = 0, bareLit = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const testgl::Rgba p = a.at(x, y), q = b.at(x, y);
            lit += p.r + p.g + p.b > 90;
            bareLit += q.r + q.g + q.b > 0;
        }
    EXPECT_EQ(bareLit, 0) << "the background without input is black";
    // Several boxes with label plates: thousands of pixels, not a stray few.
    EXPECT_GT(lit, 1500);
    EXPECT_TRUE(host().logs().empty());
}

}  // namespace
