/*
 * Checks the background model by feeding it small grids with explicit times and reading back the
 * sample count, the dirty flag and the per-cell result. Since time is an argument of update, the
 * tests decide which calls are due for a snapshot without waiting.
 */
#include <gtest/gtest.h>

#include "tests/vision/CellGrid.h"
#include "vision/BackgroundModel.h"

TEST(BackgroundModel, FirstResultBecomesTheWholeModel) {
    BackgroundModel bg;
    CellGrid g(4, 3, 10);
    g.set(2, 1, 200);
    bg.update(g.bytes.data(), g.cells(), 5.0, 0.45f);
    EXPECT_EQ(bg.sampleCount(), 1);
    EXPECT_TRUE(bg.dirty());
    // Index 6 is row 1 x width 4 + column 2, the one cell set to 200.
    EXPECT_EQ(bg.model()[6], 200);
    EXPECT_EQ(bg.model()[0], 10);
}

TEST(BackgroundModel, SnapshotIntervalFollowsLearnSpeed) {
    // Linear from 0.9 s at speed 0 to 0.08 s at speed 1: 0.9 - 0.82 x 0.45 = 0.531. Speeds outside
    // 0..1 give the end values.
    EXPECT_NEAR(BackgroundModel::snapshotInterval(0.45f, 9), 0.531f, 1e-6f);
    EXPECT_FLOAT_EQ(BackgroundModel::snapshotInterval(1.0f, 9), 0.08f);
    EXPECT_FLOAT_EQ(BackgroundModel::snapshotInterval(-1.0f, 9), 0.9f);
    EXPECT_FLOAT_EQ(BackgroundModel::snapshotInterval(2.0f, 9), 0.08f);
    // While filling, at most 0.2 s.
    EXPECT_FLOAT_EQ(BackgroundModel::snapshotInterval(0.0f, 3), 0.2f);
    EXPECT_FLOAT_EQ(BackgroundModel::snapshotInterval(1.0f, 3), 0.08f);
}

TEST(BackgroundModel, ModelIsTheMedianWithTheUpperMiddleForEvenCounts) {
    BackgroundModel bg;
    const int values[] = {50, 10, 30, 20};
    double t = 0.0;
    for (int v : values) {
        CellGrid g(1, 1, v);
        bg.update(g.bytes.data(), 1, t, 1.0f);
        // A step of 0.1 s exceeds the 0.08 s interval at speed 1, so none of the four values is
        // skipped.
        t += 0.1;
    }
    // Sorted 10 20 30 50: index 4 / 2 = 2 -> 30.
    EXPECT_EQ(bg.sampleCount(), 4);
    EXPECT_EQ(bg.model()[0], 30);
}

TEST(BackgroundModel, NoSnapshotBeforeTheIntervalButOneWhenTheClockGoesBack) {
    BackgroundModel bg;
    CellGrid a(1, 1, 10), b(1, 1, 90);
    bg.update(a.bytes.data(), 1, 1.0, 1.0f);
    // Clears the flag raised by the first snapshot, so the check below sees only what the second
    // update does.
    bg.clearDirty();
    bg.update(b.bytes.data(), 1, 1.05, 1.0f);  // 0.05 < 0.08
    EXPECT_EQ(bg.sampleCount(), 1);
    EXPECT_FALSE(bg.dirty());
    bg.update(b.bytes.data(), 1, 0.5, 1.0f);  // clock went backwards
    EXPECT_EQ(bg.sampleCount(), 2);
    EXPECT_TRUE(bg.dirty());
}

TEST(BackgroundModel, HistoryHoldsNineSnapshotsAndResetStartsOver) {
    BackgroundModel bg;
    double t = 0.0;
    for (int i = 0; i < 12; ++i, t += 1.0) {
        CellGrid g(2, 2, 100 + i);
        bg.update(g.bytes.data(), 4, t, 0.45f);
    }
    EXPECT_EQ(bg.sampleCount(), 9);
    EXPECT_EQ(bg.model()[0], 107);  // median of 103..111
    bg.reset();
    CellGrid g(2, 2, 7);
    bg.update(g.bytes.data(), 4, t, 0.45f);
    EXPECT_EQ(bg.sampleCount(), 1);
    EXPECT_EQ(bg.model()[3], 7);
    // A different cell count also starts over.
    CellGrid big(3, 2, 66);
    // Here t is 12, so this snapshot is also due by time; the count of 1 shows that the old
    // history was dropped.
    bg.update(big.bytes.data(), 6, t + 5.0, 0.45f);
    EXPECT_EQ(bg.sampleCount(), 1);
    EXPECT_EQ(bg.model().size(), 6u);
}
