/*
 * Tests how feature points are found and followed between frames. An update scores the cells,
 * keeps the strongest candidate per bin, matches candidates to the existing points within a
 * radius, and then ages, removes or creates points. The caller owns the point list and passes it
 * to each update, while the FeaturePoints object keeps the id counter and its last scores and
 * candidates. Scenes are mostly a white square on black, whose corners give known places for
 * points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/vision/CellGrid.h"
#include "vision/FeaturePoints.h"
#include "core/Hash01.h"

namespace {

// With smoothing at its default of 0 a matched point jumps straight to its candidate, so positions
// can be compared directly.
VisionSettings pointSettings(int count, float spacing, float smoothing = 0.0f) {
    VisionSettings s;
    s.pointCount = count;
    s.pointSpacing = spacing;
    s.smoothing = smoothing;
    return s;
}

// The frame stores raw pointers into g and m, so both must outlive its use. Coverage is passed
// separately and need not agree with the mask bytes, which lets a test place it exactly at a
// limit.
PointFrame frameOf(const CellGrid& g, const MaskGrid* m, float coverage, int W, int H) {
    PointFrame f;
    f.cellData = g.bytes.data();
    f.mask = m ? m->bytes.data() : nullptr;
    f.maskCoverage = coverage;
    f.gridWidth = g.width;
    f.gridHeight = g.height;
    f.frameWidth = W;
    f.frameHeight = H;
    return f;
}

// A bright square on black: strong corners at its four corners.
CellGrid squareScene(int w, int h, int c0, int r0, int size) {
    CellGrid g(w, h, 0);
    g.fillRect(c0, r0, c0 + size - 1, r0 + size - 1, 255);
    return g;
}

}  // namespace

TEST(FeaturePoints, BinSizeAndMatchRadiusFor120PointsOn160x90) {
    CellGrid g = squareScene(160, 90, 40, 30, 20);
    FeaturePoints fp;
    std::vector<TrackPoint> points;
    fp.update(points, frameOf(g, nullptr, 0.0f, 1920, 1080), {}, pointSettings(120, 0.5f / std::sqrt(120.0f)),
              1 / 60.f);
    // The spacing is 0.5 / sqrt(120) = 0.04564, and times 160 columns this gives 7.303 cells. The
    // radius is 2.2 bins, converted to pixels at 1920 / 160 = 12 px per cell.
    EXPECT_NEAR(fp.binSize(), 7.3030f, 1e-3f);
    EXPECT_NEAR(fp.matchRadius(), 7.3030f * 2.2f * 12.0f, 0.01f);  // about 193 px
    EXPECT_FALSE(points.empty());
    // Ids must rise strictly along the list, which also rules out duplicates.
    for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LT(points[i - 1].id, points[i].id);
    for (const TrackPoint& p : points) {
        // The seed depends on the id alone, so a point keeps it for as long as it lives.
        EXPECT_FLOAT_EQ(p.seed, hash01(static_cast<std::uint32_t>(p.id) * 0x9E3779B1u));
        // No targets were passed, and -1 means that the point belongs to none.
        EXPECT_EQ(p.target, -1);
        EXPECT_GT(p.strength, 0.0f);
        EXPECT_LE(p.strength, 1.0f);
    }
}

TEST(FeaturePoints, OnlyTheStrongestCandidateOfABinBecomesAPoint) {
    CellGrid g = squareScene(40, 30, 10, 10, 6);
    FeaturePoints fp;
    std::vector<TrackPoint> points;
    // Spacing 1: one bin covers the whole grid.
    fp.update(points, frameOf(g, nullptr, 0.0f, 400, 300), {}, pointSettings(50, 1.0f), 0.1f);
    // Up to 50 points were allowed, so the bin and not the point count limits the result to one.
    ASSERT_EQ(fp.candidates().size(), 1u);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_FLOAT_EQ(points[0].strength, 1.0f);
    // Small bins: every corner of the square gets its own point.
    FeaturePoints fine;
    std::vector<TrackPoint> more;
    // Spacing 0.05 on 40 columns gives bins of 2 cells, small enough to separate the corners of a
    // 6-cell square.
    fine.update(more, frameOf(g, nullptr, 0.0f, 400, 300), {}, pointSettings(50, 0.05f), 0.1f);
    EXPECT_GE(more.size(), 4u);
}

TEST(FeaturePoints, MaskRestrictionStartsAboveTwoPerMille) {
    // Texture only outside the mask; the mask itself covers a flat area.
    CellGrid g = squareScene(40, 30, 4, 4, 6);
    MaskGrid m(40, 30);
    m.fillRect(25, 15, 34, 24);
    FeaturePoints fp;
    std::vector<TrackPoint> points;
    // 0.002 itself is not above the limit, so the mask is ignored and points appear at the square,
    // which ends at x = 100 px.
    fp.update(points, frameOf(g, &m, 0.002f, 400, 300), {}, pointSettings(20, 0.1f), 0.1f);
    ASSERT_FALSE(points.empty());
    for (const TrackPoint& p : points) EXPECT_LT(p.x, 120.0f);  // all at the square
    // Column 30, row 20 lies in the flat masked area and has no corner, so without the restriction
    // it gets no bonus.
    EXPECT_FLOAT_EQ(fp.scores()[20 * 40 + 30], 0.0f);

    FeaturePoints restricted;
    std::vector<TrackPoint> inside;
    restricted.update(inside, frameOf(g, &m, 0.0021f, 400, 300), {}, pointSettings(20, 0.1f), 0.1f);
    ASSERT_FALSE(inside.empty());
    for (const TrackPoint& p : inside) {
        // The mask starts at 250 px across and 150 px down; the bounds allow one cell of slack on
        // each side.
        EXPECT_GE(p.x, 240.0f);
        EXPECT_GE(p.y, 140.0f);
    }
    EXPECT_FLOAT_EQ(restricted.scores()[20 * 40 + 30], 0.002f);  // bonus alone
    EXPECT_FLOAT_EQ(restricted.scores()[5 * 40 + 5], 0.0f);      // outside the mask
}

TEST(FeaturePoints, AMatchMustLieStrictlyInsideTheRadius) {
    CellGrid g = squareScene(40, 30, 10, 10, 6);
    FeaturePoints probe;
    std::vector<TrackPoint> seed;
    // This first run only finds out where the candidate lies and how large the radius is; both are
    // reused to place the hand-made point.
    probe.update(seed, frameOf(g, nullptr, 0.0f, 400, 300), {}, pointSettings(1, 1.0f), 0.1f);
    ASSERT_EQ(seed.size(), 1u);
    const PointCandidate c = probe.candidates()[0];
    const float r = probe.matchRadius();

    // The sum is rounded, so it may fall just short of the radius. The loop moves up one float at
    // a time until the squared distance is no longer below r x r, and the float before that is
    // used as the inside case.
    float outside = c.x + r;
    while ((c.x - outside) * (c.x - outside) < r * r) outside = std::nextafter(outside, 1e9f);
    const float inside = std::nextafter(outside, -1e9f);
    for (float x : {outside, inside}) {
        // Both cases start from a copy of the same state, so the first cannot influence the
        // second.
        FeaturePoints fp = probe;
        std::vector<TrackPoint> points(1);
        points[0].id = 99;
        points[0].x = x;
        points[0].y = c.y;
        fp.update(points, frameOf(g, nullptr, 0.0f, 400, 300), {}, pointSettings(1, 1.0f), 0.1f);
        // With a point count of 1 the unmatched point still holds the only place, so no new one
        // joins it.
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].lost == 0.0f, x == inside) << x;
        if (x == inside) {
            EXPECT_FLOAT_EQ(points[0].x, c.x);  // smoothing 0 jumps
        }
    }
}

TEST(FeaturePoints, UnmatchedPointsDieAfter035SecondsAndNewOnesGetNewIds) {
    CellGrid here = squareScene(40, 30, 5, 5, 6);
    CellGrid there = squareScene(40, 30, 28, 20, 6);  // far beyond the 44 px match radius
    FeaturePoints fp;
    std::vector<TrackPoint> points;
    // Bins are 0.05 x 40 = 2 cells, so the match radius is 2 x 2.2 x 10 = 44 px.
    const VisionSettings s = pointSettings(1, 0.05f);
    auto step = [&](const CellGrid& g) { fp.update(points, frameOf(g, nullptr, 0.0f, 400, 300), {}, s, 0.25f); };
    step(here);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].id, 1);
    step(there);  // unmatched, lost 0.25, no room for a birth
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].id, 1);
    EXPECT_FLOAT_EQ(points[0].lost, 0.25f);
    step(there);  // lost 0.5 > 0.35: deleted, a new point is born
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].id, 2);
    // Point 2 goes through the same two steps: lost reaches 0.25 and it stays, then 0.5 and it is
    // replaced by point 3.
    step(here);
    step(here);  // back at the first place: a new id, never 1 again
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].id, 3);
    EXPECT_EQ(fp.nextPointId(), 4u);
}

TEST(FeaturePoints, FlatPictureAgesNothingAndDropsPointsAfter03Seconds) {
    CellGrid flat(40, 30, 128);
    FeaturePoints fp;
    std::vector<TrackPoint> points(1);
    points[0].id = 5;
    points[0].age = 1.0f;
    points[0].x = 10;
    // A flat picture offers no candidates, so the point keeps its position and age and only its
    // lost time grows.
    fp.update(points, frameOf(flat, nullptr, 0.0f, 400, 300), {}, pointSettings(10, 0.1f), 0.25f);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_FLOAT_EQ(points[0].age, 1.0f);
    EXPECT_FLOAT_EQ(points[0].lost, 0.25f);
    EXPECT_FLOAT_EQ(points[0].x, 10.0f);
    // Lost time is now 0.25 + 0.1 = 0.35, past the 0.3 s limit for pictures without candidates.
    fp.update(points, frameOf(flat, nullptr, 0.0f, 400, 300), {}, pointSettings(10, 0.1f), 0.1f);
    EXPECT_TRUE(points.empty());
}

TEST(FeaturePoints, PointsTakeTheFirstTargetBoxThatHoldsThem) {
    CellGrid g = squareScene(40, 30, 10, 10, 6);
    std::vector<Target> targets(3);
    targets[0].id = 1;  // far away
    targets[0].x0 = 300, targets[0].x1 = 390, targets[0].y0 = 0, targets[0].y1 = 50;
    targets[1].id = 2;  // covers everything
    targets[1].x0 = 0, targets[1].x1 = 400, targets[1].y0 = 0, targets[1].y1 = 300;
    targets[2].id = 3;  // also covers everything
    targets[2].x0 = 0, targets[2].x1 = 400, targets[2].y0 = 0, targets[2].y1 = 300;
    FeaturePoints fp;
    std::vector<TrackPoint> points;
    fp.update(points, frameOf(g, nullptr, 0.0f, 400, 300), targets, pointSettings(10, 0.05f), 0.1f);
    ASSERT_FALSE(points.empty());
    // The value is the index in the target list, not the target's id: entry 1 has id 2. Entry 2
    // has the same box, but the earlier one wins.
    for (const TrackPoint& p : points) EXPECT_EQ(p.target, 1);
}

TEST(FeaturePoints, PointCountIsCappedAt400) {
    // A checkerboard has corners everywhere.
    CellGrid g(160, 160, 0);
    // Blocks are 2 x 2 cells, so corners are dense enough to supply far more than 400 points.
    for (int r = 0; r < 160; ++r)
        for (int c = 0; c < 160; ++c) g.set(c, r, ((c / 2 + r / 2) % 2) ? 255 : 0);
    FeaturePoints fp;
    std::vector<TrackPoint> points;
    fp.update(points, frameOf(g, nullptr, 0.0f, 1600, 1600), {}, pointSettings(100000, 0.001f), 0.1f);
    EXPECT_EQ(points.size(), 400u);
    // The candidate list is bounded as well, at twice the point limit.
    EXPECT_LE(fp.candidates().size(), 800u);
}
