#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vision/TargetTracker.h"

namespace {

Detection box(float x0, float y0, float x1, float y1, float area = 0.01f) {
    Detection d;
    d.x0 = x0;
    d.y0 = y0;
    d.x1 = x1;
    d.y1 = y1;
    d.cx = (x0 + x1) / 2;
    d.cy = (y0 + y1) / 2;
    d.area = area;
    return d;
}

VisionSettings trackerSettings(float smoothing = 0.0f, int maxTargets = 16) {
    VisionSettings s;
    s.smoothing = smoothing;
    s.maxTargets = maxTargets;
    s.lostTimeout = 0.5f;
    return s;
}

constexpr int W = 1000, H = 1000;

}  // namespace

TEST(TargetTracker, BirthsFromDetectionsWithFreshIdsAndSeeds) {
    TargetTracker tracker;
    std::vector<Target> targets;
    tracker.track(targets, {box(10, 10, 50, 50, 0.02f), box(500, 500, 540, 540)}, trackerSettings(), 1 / 60.f, W, H);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].id, 1);
    EXPECT_EQ(targets[1].id, 2);
    // A seed in [0, 1) per id, told apart between ids, the same for the same id in another run.
    for (const Target& t : targets) {
        EXPECT_GE(t.seed, 0.0f);
        EXPECT_LT(t.seed, 1.0f);
    }
    EXPECT_NE(targets[0].seed, targets[1].seed);
    TargetTracker again;
    std::vector<Target> rerun;
    again.track(rerun, {box(700, 100, 720, 120)}, trackerSettings(), 1 / 60.f, W, H);
    ASSERT_EQ(rerun.size(), 1u);
    EXPECT_EQ(rerun[0].seed, targets[0].seed);
    EXPECT_EQ(targets[0].presence, 0.0f);
    EXPECT_EQ(targets[0].age, 0.0f);
    EXPECT_FLOAT_EQ(targets[0].area, 0.02f);
}

TEST(TargetTracker, OverlapBeatsACloserNonOverlappingDetection) {
    TargetTracker tracker;
    std::vector<Target> targets;
    tracker.track(targets, {box(100, 100, 200, 200)}, trackerSettings(), 0.1f, W, H);
    // Detection A overlaps a little (IoU ~ 0.05, centre far); B sits right next to it with no overlap
    // but its centre is closer... distance-only pairs always rank after overlaps.
    const Detection a = box(190, 100, 290, 200);
    const Detection b = box(100, 201, 200, 301);
    tracker.track(targets, {b, a}, trackerSettings(), 0.1f, W, H);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].id, 1);
    EXPECT_FLOAT_EQ(targets[0].x0, 190.0f);  // smoothing 0: jumped onto A
    EXPECT_EQ(targets[1].id, 2);             // B was born
}

TEST(TargetTracker, DistanceMatchLimitIsAFifthOfTheDiagonal) {
    // 600 x 800 frame: diagonal 1000 px. Tiny boxes so they never overlap.
    for (float offset : {190.0f, 199.0f, 200.0f, 250.0f}) {
        TargetTracker tracker;
        std::vector<Target> targets;
        tracker.track(targets, {box(100, 100, 102, 102)}, trackerSettings(), 0.1f, 600, 800);
        tracker.track(targets, {box(100 + offset, 100, 102 + offset, 102)}, trackerSettings(), 0.1f, 600, 800);
        const bool matched = targets.size() == 1 || targets[0].lost == 0.0f;
        EXPECT_EQ(matched, offset < 200.0f) << offset;
    }
    Target t;
    t.cx = 0;
    float cost = 0;
    Detection d;
    d.cx = 190;
    ASSERT_TRUE(TargetTracker::pairCost(t, d, 1000.0f, cost));
    EXPECT_NEAR(cost, 1.76f, 1e-5f);
    d.cx = 200;
    EXPECT_FALSE(TargetTracker::pairCost(t, d, 1000.0f, cost));
    // Below a 1-pixel diagonal distances stay in pixels.
    d.cx = 0.1f;
    EXPECT_TRUE(TargetTracker::pairCost(t, d, 0.0f, cost));
    EXPECT_NEAR(cost, 1.4f, 1e-5f);
}

TEST(TargetTracker, TwoTargetsCompetingForOneDetectionLowerCostWins) {
    TargetTracker tracker;
    std::vector<Target> targets;
    tracker.track(targets, {box(100, 100, 200, 200), box(150, 100, 250, 200)}, trackerSettings(), 0.1f, W, H);
    ASSERT_EQ(targets.size(), 2u);
    tracker.track(targets, {box(160, 100, 260, 200)}, trackerSettings(), 0.1f, W, H);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_GT(targets[0].lost, 0.0f);  // target 1 coasts
    EXPECT_EQ(targets[1].lost, 0.0f);  // target 2 overlapped more
}

TEST(TargetTracker, SmoothingBlendAndVelocity) {
    EXPECT_FLOAT_EQ(smoothingBlend(0.0f, 0.92f, 1 / 60.f), 1.0f);
    EXPECT_NEAR(1.0f - smoothingBlend(1.0f, 0.92f, 1 / 60.f), 0.92f, 1e-5f);
    EXPECT_NEAR(1.0f - smoothingBlend(0.6f, 0.92f, 1 / 60.f), 0.552f, 1e-5f);
    EXPECT_FLOAT_EQ(smoothingBlend(-3.0f, 0.92f, 0.1f), 1.0f);
    EXPECT_NEAR(1.0f - smoothingBlend(7.0f, 0.92f, 1 / 60.f), 0.92f, 1e-5f);
    EXPECT_FLOAT_EQ(smoothingBlend(NAN, 0.92f, 0.1f), 1.0f);

    TargetTracker tracker;
    std::vector<Target> targets;
    tracker.track(targets, {box(100, 100, 200, 200)}, trackerSettings(0.6f), 0.1f, W, H);
    tracker.track(targets, {box(110, 100, 210, 200)}, trackerSettings(0.6f), 0.1f, W, H);
    const float a = smoothingBlend(0.6f, 0.92f, 0.1f);
    EXPECT_NEAR(targets[0].cx, 150.0f + 10.0f * a, 1e-4f);
    EXPECT_NEAR(targets[0].vx, 0.3f * 10.0f * a / 0.1f, 1e-3f);
    EXPECT_NEAR(targets[0].presence, 0.5f, 1e-6f);
}

TEST(TargetTracker, UnmatchedTargetsCoastFadeAndDieAfterTheTimeout) {
    TargetTracker tracker;
    std::vector<Target> targets;
    tracker.track(targets, {box(100, 100, 200, 200)}, trackerSettings(), 0.1f, W, H);
    targets[0].vx = 100.0f;
    targets[0].presence = 1.0f;
    tracker.track(targets, {}, trackerSettings(), 0.25f, W, H);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_FLOAT_EQ(targets[0].x0, 100.0f + 0.5f * 100.0f * 0.25f);
    EXPECT_FLOAT_EQ(targets[0].vx, 85.0f);
    EXPECT_FLOAT_EQ(targets[0].presence, 1.0f);  // lost 0.25 is not above 0.25
    // dt of 1 s counts as 0.25 s; lost 0.5 is not above 0.5: still there, presence 0.
    tracker.track(targets, {}, trackerSettings(), 1.0f, W, H);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_FLOAT_EQ(targets[0].lost, 0.5f);
    EXPECT_FLOAT_EQ(targets[0].presence, 0.0f);
    tracker.track(targets, {}, trackerSettings(), 0.0001f, W, H);
    EXPECT_TRUE(targets.empty());
}

// Births take the detections in list order (blob extraction lists the largest first; see
// BlobExtractor.KeepsTheLargestUpToMaxTargets), not by area of their own.
TEST(TargetTracker, BirthsFollowTheDetectionOrderStopAtMaxTargetsAndLoweringDeletesNothing) {
    TargetTracker tracker;
    std::vector<Target> targets;
    tracker.track(targets, {box(500, 500, 520, 520, 0.1f), box(0, 0, 50, 50, 0.3f), box(800, 0, 810, 10, 0.2f)},
                  trackerSettings(0, 1), 0.1f, W, H);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_FLOAT_EQ(targets[0].area, 0.1f);

    std::vector<Detection> many;
    for (int i = 0; i < 60; ++i) many.push_back(box(i * 16.0f, 0, i * 16.0f + 10, 10));
    TargetTracker big;
    std::vector<Target> all;
    big.track(all, many, trackerSettings(0, 48), 0.1f, W, H);
    EXPECT_EQ(all.size(), 48u);
    big.track(all, many, trackerSettings(0, 3), 0.1f, W, H);
    EXPECT_EQ(all.size(), 48u);
    big.track(all, many, trackerSettings(0, 1000), 0.1f, W, H);
    EXPECT_EQ(all.size(), 48u);  // never more than 48 by births
}

TEST(TargetTracker, IdsAreNeverReusedAndTheListStaysSortedById) {
    TargetTracker tracker;
    std::vector<Target> targets;
    const VisionSettings s = trackerSettings();
    // Each frame's box is far from every live target: one new id per frame; a target dies three
    // frames after its birth, before its corner comes round again.
    const float corners[4][2] = {{0, 0}, {700, 0}, {0, 700}, {700, 700}};
    for (int i = 0; i < 7; ++i) {
        const float* c = corners[i % 4];
        tracker.track(targets, {box(c[0], c[1], c[0] + 20, c[1] + 20)}, s, 0.25f, W, H);
    }
    EXPECT_EQ(tracker.nextTargetId(), 8u);
    for (int i = 0; i < 4; ++i) tracker.track(targets, {}, s, 0.25f, W, H);
    EXPECT_TRUE(targets.empty());
    tracker.track(targets, {box(0, 0, 20, 20)}, s, 0.1f, W, H);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].id, 8);
    // Slot ids left behind by simulated frames are not handed out again.
    std::vector<Target> simulated(3);
    for (int i = 0; i < 3; ++i) {
        simulated[static_cast<std::size_t>(i)].id = 20 + i;
        simulated[static_cast<std::size_t>(i)].x0 = 900;
        simulated[static_cast<std::size_t>(i)].x1 = 910;
    }
    targets = simulated;
    tracker.track(targets, {box(0, 500, 20, 520)}, s, 0.1f, W, H);
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets.back().id, 23);
    for (std::size_t i = 1; i < targets.size(); ++i) EXPECT_LT(targets[i - 1].id, targets[i].id);
}

namespace {

// Two small subjects passing each other on neighbouring lanes of a 1000 x 1000 frame, one at
// 25 px per frame and one at 60 px per frame, both more than their own width, so no box overlaps
// its predecessor and matching goes by distance. At frame 10 the slow subject's last box is nearer
// the fast subject's new box than its own (24 px against 25 px): only the predicted positions keep
// the ids with their subjects.
struct CrossingScene {
    static Detection slow(int f) { return box(100.0f + 25.0f * f, 480, 120.0f + 25.0f * f, 500, 0.0004f); }
    static Detection fast(int f) { return box(925.0f - 60.0f * f, 504, 945.0f - 60.0f * f, 524, 0.0004f); }
    static std::vector<Detection> detections(int f) { return {fast(f), slow(f)}; }
};

// The target nearest to a subject's box centre, or nullptr.
const Target* nearest(const std::vector<Target>& targets, const Detection& subject) {
    const Target* best = nullptr;
    float bestDistance = 1e30f;
    for (const Target& t : targets) {
        const float d = std::hypot(t.cx - subject.cx, t.cy - subject.cy);
        if (d < bestDistance) best = &t, bestDistance = d;
    }
    return best;
}

}  // namespace

TEST(TargetTracker, IdsStayWithTheirSubjectsWhenAFastSubjectPassesASlowOne) {
    TargetTracker tracker;
    std::vector<Target> targets;
    const VisionSettings s = trackerSettings(0.0f);
    tracker.track(targets, CrossingScene::detections(0), s, 1 / 60.f, W, H);
    ASSERT_EQ(targets.size(), 2u);
    const int fastId = nearest(targets, CrossingScene::fast(0))->id;
    const int slowId = nearest(targets, CrossingScene::slow(0))->id;
    ASSERT_NE(fastId, slowId);
    int framesAfterCrossing = 0;
    for (int f = 1; f <= 14; ++f) {
        tracker.track(targets, CrossingScene::detections(f), s, 1 / 60.f, W, H);
        ASSERT_EQ(targets.size(), 2u) << "frame " << f;
        EXPECT_EQ(nearest(targets, CrossingScene::fast(f))->id, fastId) << "frame " << f;
        EXPECT_EQ(nearest(targets, CrossingScene::slow(f))->id, slowId) << "frame " << f;
        framesAfterCrossing += CrossingScene::fast(f).x1 < CrossingScene::slow(f).x0;
    }
    EXPECT_GE(framesAfterCrossing, 4);  // the subjects really passed each other
}
