// Pair selection per link mode, and the shape of link paths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hud/HudSettings.h"
#include "hud/LinkPairs.h"
#include "hud/LinkPath.h"
#include "vision/Target.h"

namespace {

// The box is 20 pixels square around the centre. The area is set separately and need not match it,
// which lets the hub test rank targets of equal size.
Target at(float cx, float cy, std::int32_t id, float area = 0.01f) {
    Target t;
    t.id = id;
    t.cx = cx;
    t.cy = cy;
    t.x0 = cx - 10;
    t.x1 = cx + 10;
    t.y0 = cy - 10;
    t.y1 = cy + 10;
    t.area = area;
    t.presence = 1;
    return t;
}

// The output starts with a bogus pair, so selection must clear it first, even when it finds
// nothing. The default distance is large enough to rule nothing out.
std::vector<std::pair<int, int>> pairs(const std::vector<Target>& t, int mode, int k = 2, float maxDist = 1e9f) {
    std::vector<LinkPair> out{{9, 9}};
    LinkPairScratch scratch;
    selectLinkPairs(t.data(), t.size(), mode, k, maxDist, out, scratch);
    std::vector<std::pair<int, int>> r;
    for (const LinkPair& p : out) r.emplace_back(p.a, p.b);
    return r;
}

using Pairs = std::vector<std::pair<int, int>>;

}  // namespace

TEST(LinkPairs, ChainRunsLeftToRight) {
    const std::vector<Target> t{at(300, 10, 1), at(100, 500, 2), at(200, 900, 3)};
    // Sorted by x the targets come in the order 1, 2, 0, and neighbours are linked. Each pair is
    // stored with its lower index first, so the second reads {0, 2}. The limit of 1 pixel shows
    // that a chain ignores distance.
    EXPECT_EQ(pairs(t, LinkChain, 2, 1.0f), (Pairs{{1, 2}, {0, 2}}));  // 100-200, then 200-300
}

TEST(LinkPairs, HubIsTheLargestFirstOnTies) {
    const std::vector<Target> t{at(0, 0, 1, 0.1f), at(50, 0, 2, 0.3f), at(90, 0, 3, 0.3f), at(700, 0, 4, 0.2f)};
    // Targets 1 and 2 tie at area 0.3 and the lower index becomes the hub. Every other target
    // links to it, again whatever the distance.
    EXPECT_EQ(pairs(t, LinkHub, 2, 1.0f), (Pairs{{0, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(pairs(t, 77), pairs(t, LinkHub));  // unknown modes behave as Hub
}

TEST(LinkPairs, WebLinksEveryPairInRange) {
    const std::vector<Target> t{at(0, 0, 1), at(1920, 1080, 2), at(100, 0, 3)};
    const float diagonal = std::hypot(1920.0f, 1080.0f);
    // Targets 0 and 1 are exactly one diagonal apart and still link, so the limit includes its own
    // value.
    EXPECT_EQ(pairs(t, LinkWeb, 2, diagonal), (Pairs{{0, 1}, {0, 2}, {1, 2}}));
    EXPECT_EQ(pairs(t, LinkWeb, 2, 150.0f), (Pairs{{0, 2}}));
}

TEST(LinkPairs, NearestTakesKClosestLowerIndexOnTies) {
    // Source 0 in the middle, eight others at equal distance 100 around it.
    std::vector<Target> t{at(500, 500, 1)};
    // 0.785398 is an eighth of a turn in radians, which spaces the targets evenly around the
    // circle.
    for (int i = 0; i < 8; ++i)
        t.push_back(at(500 + 100 * std::cos(i * 0.785398f), 500 + 100 * std::sin(i * 0.785398f), i + 2));
    // Equal distances up to float rounding, so compare the count and that source 0 picked six.
    const Pairs p = pairs(t, LinkNearest, 6, 150.0f);
    int fromZero = 0;
    for (auto [a, b] : p) fromZero += a == 0;
    // This is a lower bound because pairs chosen from the other end count too. Each outer target
    // has only five others within 150: two at about 77, source 0 at 100 and two at about 141. It
    // therefore picks source 0 as well, and the count can pass six.
    EXPECT_GE(fromZero, 6);

    // Exact ties on a line: 1 and 2 are both 10 away from 0; K = 1 picks the lower index.
    const std::vector<Target> line{at(100, 0, 1), at(90, 0, 2), at(110, 0, 3)};
    // The second pair comes from target 2, whose nearest neighbour is 0, so a target can end up
    // with more links than K.
    EXPECT_EQ(pairs(line, LinkNearest, 1, 50.0f), (Pairs{{0, 1}, {0, 2}}));
}

TEST(LinkPairs, NearestDuplicateChoiceCountsOnce) {
    const std::vector<Target> t{at(0, 0, 1), at(10, 0, 2)};
    // Each target picks the other, and the two choices merge into a single link.
    EXPECT_EQ(pairs(t, LinkNearest, 1, 50.0f), (Pairs{{0, 1}}));
    EXPECT_EQ(pairs(t, LinkNearest, 1, 5.0f), Pairs{});  // out of range
}

TEST(LinkPairs, RandomIsStableForTheSameIds) {
    std::vector<Target> t;
    for (int i = 0; i < 10; ++i) t.push_back(at(50.0f * i, 30.0f * (i % 3), 11 + i));
    // The ids start at 11, so they differ from the indices.
    const Pairs first = pairs(t, LinkRandom, 2, 1e9f);
    for (Target& x : t) x.cx += 3;  // motion does not matter, ids do
    EXPECT_EQ(pairs(t, LinkRandom, 2, 1e9f), first);
    // Guards against the random mode quietly falling back to the nearest choice.
    EXPECT_NE(first, pairs(t, LinkNearest, 2, 1e9f));
    for (auto [a, b] : first) EXPECT_LT(a, b);
}

// An empty list and a single target both have to return before a hub or a neighbour is looked up.
TEST(LinkPairs, FewerThanTwoTargetsGiveNothing) {
    const std::vector<Target> one{at(0, 0, 1)};
    EXPECT_TRUE(pairs(one, LinkHub).empty());
    EXPECT_TRUE(pairs({}, LinkChain).empty());
}

TEST(LinkPath, CurveSegmentCounts) {
    // A segment covers 14 pixels and the count is held between 6 and 32: 280 / 14 = 20, 50 / 14 is
    // raised to 6, and 1000 / 14 is cut to 32. A zero second argument and NaN must also give a
    // usable count.
    EXPECT_EQ(curveSegments(280, 1), 20);
    EXPECT_EQ(curveSegments(50, 1), 6);
    EXPECT_EQ(curveSegments(1000, 1), 32);
    EXPECT_EQ(curveSegments(1000, 0), 32);
    EXPECT_EQ(curveSegments(NAN, 1), 6);
    LinkPath p;
    buildLinkPath(0, 500, 280, 500, ShapeArc, 1, p);
    // A path of 20 segments has 21 points, because both ends are stored.
    EXPECT_EQ(p.count, 21);
}

TEST(LinkPath, ShorterThanTwoPixelsDrawsNothing) {
    LinkPath p;
    // The path object is reused, so from the second shape on it still holds points from the last
    // build, and a link that is too short has to reset the count. A length of 1.5 is dropped while
    // exactly 2 is drawn.
    for (std::int32_t shape : {ShapeHanging, ShapeArc, ShapeStraight, ShapeElbow}) {
        buildLinkPath(10, 10, 11.5f, 10, shape, 1, p);
        EXPECT_EQ(p.count, 0);
        buildLinkPath(10, 10, 12.0f, 10, shape, 1, p);
        EXPECT_GT(p.count, 1);
    }
}

TEST(LinkPath, ShapesPutTheirPointsWhereExpected) {
    LinkPath p;
    buildLinkPath(0, 0, 100, 50, ShapeElbow, 1, p);
    ASSERT_EQ(p.count, 3);
    // Points are stored as x, y in turn, so point i sits at 2 * i and 2 * i + 1. Here that is the
    // corner, point 1.
    EXPECT_FLOAT_EQ(p.xy[2], 100);
    EXPECT_FLOAT_EQ(p.xy[3], 0);  // horizontal first

    buildLinkPath(0, 500, 280, 500, ShapeHanging, 1, p);
    // Point 10 of 21 is the middle of the curve. Y grows downwards, so hanging adds to it: 500 +
    // 39.2 = 539.2.
    EXPECT_NEAR(p.xy[2 * 10 + 1], 500 + 0.14f * 280, 1e-3);  // lowest point 0.14 L below
    buildLinkPath(0, 500, 280, 500, ShapeArc, 1, p);
    // The arc rises by an eighth of the length, 35 pixels, so its middle is at 465. The result
    // must not depend on which end comes first.
    EXPECT_NEAR(p.xy[2 * 10 + 1], 500 - 0.125f * 280, 1e-3);  // bows up going right
    buildLinkPath(280, 500, 0, 500, ShapeArc, 1, p);
    EXPECT_NEAR(p.xy[2 * 10 + 1], 500 - 0.125f * 280, 1e-3);  // and going left
    // A vertical link has no upper side to bow towards, so here the side does depend on the
    // direction of travel.
    buildLinkPath(500, 0, 500, 280, ShapeArc, 1, p);
    EXPECT_GT(p.xy[2 * 10], 500);  // down: to the right
    buildLinkPath(500, 280, 500, 0, ShapeArc, 1, p);
    EXPECT_LT(p.xy[2 * 10], 500);  // up: to the left
}

// The fraction is measured along the whole path. Of 200 pixels, 0.25 is 50, halfway along the
// horizontal leg; 0.75 is 150, which uses up that leg and goes 50 down the vertical one.
TEST(LinkPath, PulseWalksTheLength) {
    LinkPath p;
    buildLinkPath(0, 0, 100, 100, ShapeElbow, 1, p);  // 200 long
    float x, y;
    pointAlongPath(p, 0.25f, x, y);
    EXPECT_FLOAT_EQ(x, 50);
    EXPECT_FLOAT_EQ(y, 0);
    pointAlongPath(p, 0.75f, x, y);
    EXPECT_FLOAT_EQ(x, 100);
    EXPECT_FLOAT_EQ(y, 50);
    // Fraction 0 has to give the first point itself.
    pointAlongPath(p, 0.0f, x, y);
    EXPECT_FLOAT_EQ(x, 0);
}
