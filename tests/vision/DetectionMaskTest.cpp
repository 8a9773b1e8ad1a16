/*
 * Covers the two stages that turn cell data into a mask. First cellStatistics summarises the grid
 * against the background and chooseRule picks a rule and threshold from that summary; then
 * DetectionMask::build applies a rule cell by cell and grows the marks by one cell. Mode 0 asks
 * for the automatic choice, while other modes are used as given. Expected marks therefore include
 * the grown border, not just the cells that pass the rule.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/vision/CellGrid.h"
#include "vision/DetectionMask.h"

namespace {

std::vector<std::uint8_t> flatBackground(const CellGrid& g, int value) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(g.cells()), static_cast<std::uint8_t>(value));
}

int countSet(const std::vector<std::uint8_t>& m) {
    int n = 0;
    for (auto v : m) n += v != 0;
    return n;
}

}  // namespace

TEST(AutoRule, TransparentShareBetweenTwoAnd98PercentPicksAlphaEvenWithMotion) {
    CellGrid g(160, 90, 100);
    std::vector<std::uint8_t> bg = flatBackground(g, 0);  // everything "moves"
    const int n = g.cells();
    struct Case {
        int transparent;
        int rule;
    } cases[] = {{0, 1}, {n * 2 / 100, 1}, {n * 2 / 100 + 1, 4}, {n / 2, 4}, {n * 98 / 100 - 1, 4}, {n * 98 / 100, 1}};
    // With 14400 cells the limits are 288 and 14112. Both of these still give rule 1, while 289
    // and 14111 give rule 4, so the range is open at both ends. Rule 1 is the fallback here
    // because all cells differ from the background by 100.
    for (const Case& c : cases) {
        CellGrid h = g;
        // Alpha 127 is the highest value that counts as transparent in these tests; luminance
        // stays at 100, so motion is unchanged.
        for (int i = 0; i < c.transparent; ++i) h.set(i % 160, i / 160, 100, 127);
        const CellStatistics stats = cellStatistics(h.bytes.data(), bg.data(), n);
        EXPECT_EQ(chooseRule(0, 0.45f, stats, n).rule, c.rule) << c.transparent;
    }
}

TEST(AutoRule, MotionNeedsMoreThanOneCellIn300) {
    CellGrid g(160, 90, 100);
    std::vector<std::uint8_t> bg = flatBackground(g, 100);
    for (int i = 0; i < 48; ++i) g.set(i, 10, 107);  // |L - B| = 7 > 6
    g.set(0, 20, 106);                               // 6 does not count
    CellStatistics stats = cellStatistics(g.bytes.data(), bg.data(), g.cells());
    EXPECT_EQ(stats.moving, 48);
    // 14400 / 300 = 48, and exactly 48 moving cells are not enough, so the choice falls through to
    // rule 2.
    EXPECT_EQ(chooseRule(0, 0.45f, stats, g.cells()).rule, 2);
    // 93 lies 7 below the background, so this 49th cell also shows that darkening counts as
    // motion.
    g.set(48, 10, 93);
    stats = cellStatistics(g.bytes.data(), bg.data(), g.cells());
    EXPECT_EQ(chooseRule(0, 0.45f, stats, g.cells()).rule, 1);
}

TEST(AutoRule, BrightUsesTheAdaptiveLevelAndExplicitModesTheThreshold) {
    CellGrid g(10, 10, 128);
    std::vector<std::uint8_t> bg = flatBackground(g, 128);
    const CellStatistics stats = cellStatistics(g.bytes.data(), bg.data(), g.cells());
    EXPECT_NEAR(stats.mean, 128 / 255.0f, 1e-6f);
    EXPECT_NEAR(stats.deviation, 0.0f, 1e-3f);
    const RuleChoice autoChoice = chooseRule(0, 0.45f, stats, g.cells());
    EXPECT_EQ(autoChoice.rule, 2);
    // The passed threshold of 0.45 is ignored in automatic mode. The level is the mean plus 0.08
    // for a flat picture, about 0.582.
    EXPECT_NEAR(autoChoice.threshold, 128 / 255.0f + 0.08f, 1e-4f);
    const RuleChoice explicitChoice = chooseRule(3, 1.7f, stats, g.cells());
    EXPECT_EQ(explicitChoice.rule, 3);
    // An explicit threshold is limited to 1, so 1.7 becomes 1.0.
    EXPECT_FLOAT_EQ(explicitChoice.threshold, 1.0f);
}

TEST(DetectionMask, EachRuleMarksWhatItsTestSays) {
    // One probe cell in the middle of an 11 x 11 grid; dilation is undone by looking at the
    // probe's 3 x 3 block only when the probe is the sole marked cell.
    struct Case {
        const char* name;
        int mode;
        float threshold;
        int L, A, C, B;
        bool marked;
    } cases[] = {
        {"motion 40 at threshold 1", 1, 1.0f, 140, 255, 0, 100, true},
        {"motion 39 at threshold 1", 1, 1.0f, 139, 255, 0, 100, false},
        {"bright above", 2, 0.45f, 116, 255, 0, 0, true},   // 116/255 = 0.455
        {"bright below", 2, 0.45f, 114, 255, 0, 0, false},  // 0.447
        {"dark opaque", 3, 0.45f, 10, 255, 0, 0, true},
        {"dark transparent", 3, 0.45f, 10, 127, 0, 0, false},
        {"alpha above", 4, 0.5f, 0, 129, 0, 0, true},  // 0.506 > 0.5
        {"alpha below", 4, 0.5f, 0, 127, 0, 0, false},
        {"color above", 5, 0.5f, 0, 255, 90, 0, true},  // 0.353 > 0.35
        {"color below", 5, 0.5f, 0, 255, 89, 0, false},
        {"unknown rule", 9, 0.5f, 255, 255, 255, 0, false},
    };
    for (const Case& c : cases) {
        // The surroundings must fail the rule under test: white for the dark rule, fully
        // transparent for the alpha rule, black and opaque otherwise. If they passed, the whole
        // grid would be marked and the probe could not be told apart.
        CellGrid g(11, 11, c.mode == 3 ? 255 : 0, c.mode == 4 ? 0 : 255, 0);
        g.set(5, 5, c.L, c.A, c.C);
        std::vector<std::uint8_t> bg = flatBackground(g, 0);
        bg[5 * 11 + 5] = static_cast<std::uint8_t>(c.B);
        DetectionMask m;
        m.build(g.bytes.data(), bg.data(), 11, 11, c.mode, c.threshold);
        // Mode 9 is reported back unchanged even though it marks nothing.
        EXPECT_EQ(m.activeMode(), c.mode) << c.name;
        EXPECT_EQ(m.mask()[5 * 11 + 5] != 0, c.marked) << c.name;
        // A single marked cell grows to 3 x 3 = 9 cells; any other count means that a surrounding
        // cell passed too.
        EXPECT_EQ(countSet(m.mask()), c.marked ? 9 : 0) << c.name;
    }
}

TEST(DetectionMask, EdgesUseClampedNeighbours) {
    // A vertical step between columns 4 and 5: cells in columns 4 and 5 see a gradient of 1.
    CellGrid g(10, 6, 0);
    g.fillRect(5, 0, 9, 5, 255);
    std::vector<std::uint8_t> bg = flatBackground(g, 0);
    DetectionMask m;
    m.build(g.bytes.data(), bg.data(), 10, 6, 6, 0.5f);
    // Marked before dilation: columns 4, 5; after dilation: 3..6 on every row, including borders.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(m.mask()[static_cast<std::size_t>(r * 10 + c)] != 0, c >= 3 && c <= 6) << c << "," << r;
    // A border cell compares with itself: a flat picture has no edges anywhere.
    CellGrid flat(10, 6, 200);
    // Reuses the same object, so a count of 0 also shows that build discards the earlier marks.
    // Threshold 0 makes the check strict: if cells outside counted as black, the border would show
    // a step of 200.
    m.build(flat.bytes.data(), bg.data(), 10, 6, 6, 0.0f);
    EXPECT_EQ(countSet(m.mask()), 0);
}

TEST(DetectionMask, DilationGrowsOneCellAndOnlyInwardAtTheBorder) {
    CellGrid g(6, 5, 0);
    // The corner mark can grow only to 2 x 2. In a row-major array a step left of column 0 would
    // land at the right end of another row, which the expected pattern would reveal.
    g.set(0, 0, 255);
    g.set(3, 2, 255);
    std::vector<std::uint8_t> bg = flatBackground(g, 0);
    DetectionMask m;
    m.build(g.bytes.data(), bg.data(), 6, 5, 2, 0.5f);
    const char* expected[] = {
        "XX....", "XXXXX.", "..XXX.", "..XXX.", "......",
    };
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(m.mask()[static_cast<std::size_t>(r * 6 + c)] != 0, expected[r][c] == 'X') << c << "," << r;
    // Coverage is taken after dilation: 4 cells from the corner plus 9 from the inner mark.
    EXPECT_FLOAT_EQ(m.coverage(), 13.0f / 30.0f);
}
