/*
 * Checks two small calculations against worked values: the analysis grid, whose long side is fixed
 * at 160 cells while the short side follows the aspect ratio, and a hash compared with a reference
 * computed here step by step.
 */
#include <gtest/gtest.h>

#include "vision/GridSize.h"
#include "core/Hash01.h"

TEST(AnalysisGridSize, LongSideIs160AndShortSideAtLeast16) {
    // 4000 x 200 would give 200 * 160 / 4000 = 8 rows, so the floor lifts it to 16; a zero or
    // negative short side lands on the same floor.
    struct Case {
        int w, h, gw, gh;
    } cases[] = {
        {1920, 1080, 160, 90}, {1080, 1920, 90, 160}, {4000, 200, 160, 16},  {1280, 720, 160, 90},
        {1920, 0, 160, 16},    {0, 0, 160, 16},       {1, 1, 160, 160},      {512, 512, 160, 160},
        {-5, 100, 16, 160},    {200, 4000, 16, 160},  {1000, 999, 160, 160}, {1000, 997, 160, 160},
    };
    for (const Case& c : cases) {
        const GridSize g = analysisGridSize(c.w, c.h);
        EXPECT_EQ(g.width, c.gw) << c.w << "x" << c.h;
        EXPECT_EQ(g.height, c.gh) << c.w << "x" << c.h;
    }
}

TEST(AnalysisGridSize, RoundsHalfAwayFromZero) {
    // 5 * 160 / 32 = 25 exactly; 1 * 160 / 320 = 0.5 -> clamped to 16 anyway; 33 * 160 / 64 = 82.5 -> 83.
    EXPECT_EQ(analysisGridSize(64, 33).height, 83);
}

TEST(Hash01, MatchesTheReferenceMixAndStaysInUnitRange) {
    auto reference = [](std::uint32_t x) {
        std::uint64_t h = x;
        h ^= h >> 16;
        h = (h * 0x7FEB352Dull) & 0xFFFFFFFFull;
        h ^= h >> 15;
        h = (h * 0x846CA68Bull) & 0xFFFFFFFFull;
        h ^= h >> 16;
        // 24 bits fit a float exactly, so the largest value, 16777215 / 16777216, stays below 1.
        return static_cast<double>(h & 0xFFFFFF) / 16777216.0;
    };
    for (std::uint32_t x : {0u, 1u, 17u, 7936u, 0x9E3779B1u, 0xFFFFFFFFu}) {
        const float v = hash01(x);
        EXPECT_DOUBLE_EQ(v, reference(x)) << x;
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
    EXPECT_EQ(hash01(0), 0.0f);
}
