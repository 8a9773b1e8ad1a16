/*
 * Checks the subjects and points that simulate writes into two vectors owned by the caller. The
 * target vector also carries state between calls: age, presence and velocity build on what the
 * previous call left, so the tests keep passing the same vectors while the clock advances.
 * Placement, count limits and repeatability are then read from those vectors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vision/SimulatedTargets.h"

namespace {

VisionSettings simSettings(int count, int points) {
    VisionSettings s;
    s.simulatedCount = count;
    s.simulatedSpeed = 0.5f;
    s.pointCount = points;
    return s;
}

}  // namespace

TEST(SimulatedTargets, DeterministicForTheSameClockAndSettings) {
    std::vector<Target> a, b;
    std::vector<TrackPoint> pa, pb;
    // Both pairs of vectors get the same calls in alternation, so hidden state shared between
    // calls would show as a difference.
    for (int f = 0; f < 10; ++f) {
        SimulatedTargets::simulate(a, pa, simSettings(14, 120), f / 60.0, 1 / 60.f, 1920, 1080);
        SimulatedTargets::simulate(b, pb, simSettings(14, 120), f / 60.0, 1 / 60.f, 1920, 1080);
    }
    ASSERT_EQ(a.size(), 14u);
    ASSERT_EQ(pa.size(), 120u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].cx, b[i].cx);
        EXPECT_EQ(a[i].vx, b[i].vx);
        EXPECT_EQ(a[i].id, static_cast<int>(i) + 1);
    }
    for (std::size_t j = 0; j < pa.size(); ++j) EXPECT_EQ(pa[j].x, pb[j].x);
}

// What a viewer sees of the generated subjects: they stay in the picture, keep their size, glide
// (a small step per frame, never a jump) and each moves on a path of its own.
TEST(SimulatedTargets, SubjectsGlideInsideThePictureOnPathsOfTheirOwn) {
    std::vector<Target> t;
    std::vector<TrackPoint> p;
    SimulatedTargets::simulate(t, p, simSettings(6, 0), 3.0, 0.0f, 1000, 500);
    ASSERT_EQ(t.size(), 6u);
    for (const Target& s : t) EXPECT_EQ(s.vx, 0.0f);  // first frame: no velocity
    EXPECT_TRUE(p.empty());
    // simulate updates t in place, so the last frame has to be copied for the step and size
    // comparisons.
    std::vector<Target> previous = t;
    double travelled[6] = {};
    for (int f = 1; f <= 240; ++f) {
        SimulatedTargets::simulate(t, p, simSettings(6, 0), 3.0 + f / 60.0, 1 / 60.f, 1000, 500);
        for (std::size_t i = 0; i < t.size(); ++i) {
            const Target& s = t[i];
            EXPECT_GE(s.cx, 0.0f);
            EXPECT_LE(s.cx, 1000.0f);
            EXPECT_GE(s.cy, 0.0f);
            EXPECT_LE(s.cy, 500.0f);
            EXPECT_NEAR(s.y1 - s.y0, previous[i].y1 - previous[i].y0, 1e-3f) << "slot " << i;
            const float step = std::hypot(s.cx - previous[i].cx, s.cy - previous[i].cy);
            EXPECT_LT(step, 20.0f) << "slot " << i << " frame " << f;
            travelled[i] += step;
        }
        previous = t;
    }
    // The sum of step lengths over 4 s is tested, not the net displacement, so a subject that
    // circles back to its start still counts as moving.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_GT(travelled[i], 50.0) << "slot " << i;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT(std::fabs(t[i].cx - t[j].cx) + std::fabs(t[i].cy - t[j].cy), 1.0f);
    }
}

TEST(SimulatedTargets, PointsStayInsideTheCentral84PercentOfTheirBox) {
    std::vector<Target> t;
    std::vector<TrackPoint> p;
    // Each pass moves the clock by 7 * 0.37 = 2.59 s, which samples widely spaced poses.
    for (int f = 0; f < 300; f += 7) {
        SimulatedTargets::simulate(t, p, simSettings(5, 37), f * 0.37, 1 / 60.f, 1280, 720);
        for (std::size_t j = 0; j < p.size(); ++j) {
            const Target& box = t[static_cast<std::size_t>(p[j].target)];
            // Points are dealt to the targets in turn: with five targets, index 7 belongs to
            // target 2.
            EXPECT_EQ(p[j].target, static_cast<int>(j % 5));
            EXPECT_EQ(p[j].id, static_cast<int>(j) + 1);
            const float fx = (p[j].x - box.x0) / (box.x1 - box.x0);
            const float fy = (p[j].y - box.y0) / (box.y1 - box.y0);
            EXPECT_GE(fx, 0.08f - 1e-4f);
            EXPECT_LE(fx, 0.92f + 1e-4f);
            EXPECT_GE(fy, 0.08f - 1e-4f);
            EXPECT_LE(fy, 0.92f + 1e-4f);
        }
    }
}

TEST(SimulatedTargets, CountsAreClampedAndSlotsKeepAgeAndPresence) {
    std::vector<Target> t;
    std::vector<TrackPoint> p;
    SimulatedTargets::simulate(t, p, simSettings(1000, 100000), 1.0, 0.1f, 640, 360);
    EXPECT_EQ(t.size(), 64u);
    EXPECT_EQ(p.size(), 400u);
    SimulatedTargets::simulate(t, p, simSettings(0, -3), 1.0, 0.1f, 640, 360);
    EXPECT_EQ(t.size(), 1u);
    EXPECT_TRUE(p.empty());
    // Slot 0 survived the cut from 64 targets to one, and the clock stood at 1.0 in both calls, so
    // age is the sum of the two dt values, 0.1 + 0.1.
    EXPECT_FLOAT_EQ(t[0].age, 0.2f);
    EXPECT_NEAR(t[0].presence, 0.6f, 1e-6f);
    // A velocity appears once the slot has age and the clock moves.
    const float before = t[0].cx;
    SimulatedTargets::simulate(t, p, simSettings(1, 0), 1.1, 0.1f, 640, 360);
    // Velocity is the plain displacement over dt: a move of 2 px in 0.1 s reads as 20 px per
    // second.
    EXPECT_NEAR(t[0].vx, (t[0].cx - before) / 0.1f, 1e-2f);
}
