/*
 * Tests the path from a cell mask to detections: erosion, connected-component labelling, splitting
 * of wide blobs by their column profile, then the area filter and the cap on the number of
 * targets. The labeller is compared with a simple flood fill on random masks, while the extractor
 * is checked on drawn rectangles whose results can be worked out by hand. Masks are measured in
 * cells and detections in frame pixels, so most expected boxes are cell indices times the cell
 * size, with the right and bottom edges one past the last cell.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/vision/CellGrid.h"
#include "vision/BlobExtractor.h"
#include "vision/ComponentLabeller.h"

namespace {

// The defaults switch off the area filter and leave ample room for targets, so a test that passes
// only Separate sees the effect of erosion and splitting alone.
VisionSettings blobSettings(float separate, float minArea = 0.0f, int maxTargets = 48) {
    VisionSettings s;
    s.separate = separate;
    s.minArea = minArea;
    s.maxTargets = maxTargets;
    return s;
}

// Uses a new extractor per call, so no state carries over between masks. W and H are the frame
// size in pixels; the grid size comes from the mask.
std::vector<Detection> extract(const MaskGrid& m, const VisionSettings& s, int W, int H) {
    BlobExtractor blobs;
    std::vector<Detection> out;
    blobs.extract(m.bytes.data(), m.width, m.height, W, H, s, out);
    return out;
}

// Straightforward 8-connected flood fill in row-major discovery order, as the reference.
int referenceLabels(const std::vector<std::uint8_t>& cells, int w, int h, std::vector<int>& labels) {
    labels.assign(cells.size(), -1);
    int next = 0;
    std::vector<int> stack;
    for (int i = 0; i < w * h; ++i) {
        if (!cells[static_cast<std::size_t>(i)] || labels[static_cast<std::size_t>(i)] >= 0) continue;
        // Cells are labelled when pushed, not when popped, so no cell enters the stack twice.
        labels[static_cast<std::size_t>(i)] = next;
        stack.push_back(i);
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int pc = p % w, pr = p / w;
            // The loops also visit the centre cell itself, which is skipped because it already has
            // a label.
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const int c = pc + dc, r = pr + dr;
                    if (c < 0 || r < 0 || c >= w || r >= h) continue;
                    const int q = r * w + c;
                    if (cells[static_cast<std::size_t>(q)] && labels[static_cast<std::size_t>(q)] < 0) {
                        labels[static_cast<std::size_t>(q)] = next;
                        stack.push_back(q);
                    }
                }
        }
        ++next;
    }
    return next;
}

}  // namespace

TEST(ComponentLabeller, AgreesWithAFloodFillOnRandomMasks) {
    // The fixed seed gives the same sequence of masks on every run, so a failing trial number can
    // be reproduced.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 40; ++trial) {
        // Sizes start at 1, so single rows and columns can occur. Density runs from 20 to 79
        // percent, which covers both scattered specks and large merged shapes.
        const int w = 1 + static_cast<int>(rng() % 60), h = 1 + static_cast<int>(rng() % 40);
        const unsigned density = 20 + rng() % 60;
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(w * h));
        for (auto& c : cells) c = (rng() % 100) < density ? 255 : 0;
        std::vector<int> expected;
        const int count = referenceLabels(cells, w, h, expected);
        ComponentLabeller labeller;
        // Must stop the test on a mismatch, because the loops below index labels and components by
        // this count.
        ASSERT_EQ(labeller.label(cells.data(), w, h), count) << trial;
        std::vector<ComponentStats> stats(static_cast<std::size_t>(count));
        for (int i = 0; i < w * h; ++i) {
            ASSERT_EQ(labeller.labels()[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)])
                << trial << " cell " << i;
        }
        for (int c = 0; c < count; ++c) {
            // The starting limits lie outside the grid, so the first cell of the component
            // replaces them all.
            int n = 0, minC = w, maxC = -1, minR = h, maxR = -1;
            double sc = 0, sr = 0;
            for (int i = 0; i < w * h; ++i) {
                if (expected[static_cast<std::size_t>(i)] != c) continue;
                ++n;
                minC = std::min(minC, i % w), maxC = std::max(maxC, i % w);
                minR = std::min(minR, i / w), maxR = std::max(maxR, i / w);
                sc += i % w, sr += i / w;
            }
            const ComponentStats& s = labeller.components()[static_cast<std::size_t>(c)];
            EXPECT_EQ(s.count, n);
            EXPECT_EQ(s.minCol, minC);
            EXPECT_EQ(s.maxCol, maxC);
            EXPECT_EQ(s.minRow, minR);
            EXPECT_EQ(s.maxRow, maxR);
            EXPECT_DOUBLE_EQ(s.sumCol, sc);
            EXPECT_DOUBLE_EQ(s.sumRow, sr);
        }
    }
}

TEST(BlobExtractor, ErosionCountFollowsSeparate) {
    // The count is Separate x 3, rounded and held to 0..3: 0.16 gives 0.48 and so 0, while 0.35
    // gives 1.05 and so 1.
    EXPECT_EQ(BlobExtractor::erosionCount(0.0f), 0);
    EXPECT_EQ(BlobExtractor::erosionCount(0.16f), 0);
    EXPECT_EQ(BlobExtractor::erosionCount(1.0f / 6.0f + 0.001f), 1);
    EXPECT_EQ(BlobExtractor::erosionCount(0.35f), 1);
    EXPECT_EQ(BlobExtractor::erosionCount(0.5f), 2);  // 1.5 rounds away from zero
    EXPECT_EQ(BlobExtractor::erosionCount(5.0f), 3);
    EXPECT_EQ(BlobExtractor::erosionCount(-1.0f), 0);
}

TEST(BlobExtractor, ErosionClearsBorderCellsAndKeepsFullNeighbourhoods) {
    MaskGrid m(8, 6);
    m.fillRect(0, 0, 7, 5);  // everything set
    BlobExtractor blobs;
    std::vector<Detection> out;
    blobs.extract(m.bytes.data(), 8, 6, 80, 60, blobSettings(0.35f), out);
    // A cell survives only if its whole 3 x 3 block is set, and cells beyond the grid count as
    // unset. That leaves columns 1..6 and rows 1..4, 6 x 4 = 24 cells.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(blobs.eroded()[static_cast<std::size_t>(r * 8 + c)] != 0, c >= 1 && c <= 6 && r >= 1 && r <= 4);
    ASSERT_EQ(out.size(), 1u);
    // Grown back by one cell and clamped to the frame.
    EXPECT_FLOAT_EQ(out[0].x0, 0.0f);
    EXPECT_FLOAT_EQ(out[0].y0, 0.0f);
    EXPECT_FLOAT_EQ(out[0].x1, 80.0f);
    EXPECT_FLOAT_EQ(out[0].y1, 60.0f);
    EXPECT_FLOAT_EQ(out[0].area, 24.0f / 48.0f);  // the eroded cells count
}

TEST(BlobExtractor, OneCellBridgeIsCutByOneErosion) {
    MaskGrid m(30, 12);
    m.fillRect(2, 2, 9, 9);
    m.fillRect(18, 2, 25, 9);
    m.fillRect(10, 5, 17, 5);  // one-cell-high bridge
    // Without erosion the bridge keeps both squares in one component, and Separate 0 also turns
    // profile splitting off.
    EXPECT_EQ(extract(m, blobSettings(0.0f), 300, 120).size(), 1u);
    // The bridge has no set cells above or below it, so one erosion removes it entirely. The
    // squares shrink to rows 3..8, and growing the box back by one cell restores rows 2..9, which
    // is 20 to 100 px.
    const std::vector<Detection> cut = extract(m, blobSettings(0.35f), 300, 120);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_FLOAT_EQ(cut[0].y0, 20.0f);
    EXPECT_FLOAT_EQ(cut[0].y1, 100.0f);
}

TEST(BlobExtractor, WideBlobSplitsMidwayBetweenProfileRuns) {
    // Two dense 4 x 6 halves joined by three sparse columns (one cell each). Column profile
    // 6 6 6 6 1 1 1 6 6 6 6, smoothed ... 4.75 2.25 1 2.25 4.75 ...; at Separate 0.16 (no erosion)
    // the cut is 6 x 0.1728 = 1.04, so runs 0..4 and 6..10 and the cut lies after column (6+4)/2.
    MaskGrid m(20, 10);
    m.fillRect(2, 2, 5, 7);
    m.fillRect(6, 2, 8, 2);
    m.fillRect(9, 2, 12, 7);
    // Profile positions count from the blob's first column, 2, so a cut after position 5 falls
    // after grid column 7, at x = 80. Slice 0 has 24 + 2 = 26 cells and slice 1 has 1 + 24 = 25.
    // The centre of slice 1 is (8 + 252) / 25 = 10.4, and half a cell more gives 109 px.
    const std::vector<Detection> out = extract(m, blobSettings(0.16f), 200, 100);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].x0, 20.0f);
    EXPECT_FLOAT_EQ(out[0].x1, 80.0f);
    EXPECT_FLOAT_EQ(out[0].area, 26.0f / 200.0f);
    EXPECT_FLOAT_EQ(out[1].x0, 80.0f);
    EXPECT_FLOAT_EQ(out[1].x1, 130.0f);
    EXPECT_FLOAT_EQ(out[1].area, 25.0f / 200.0f);
    // Centre of mass of slice 1: col 8 row 2 plus cols 9..12 rows 2..7.
    EXPECT_NEAR(out[1].cx, ((8.0 + 24 * 10.5) / 25 + 0.5) * 10, 1e-4);
    // Separate 0 never splits.
    EXPECT_EQ(extract(m, blobSettings(0.0f), 200, 100).size(), 1u);
}

TEST(BlobExtractor, NarrowOrTallBlobsAndLoneColumnsDoNotSplit) {
    // Two 2-column halves joined by a one-cell column: 4 wide never splits.
    MaskGrid narrow(20, 10);
    narrow.fillRect(2, 2, 3, 7);
    narrow.fillRect(4, 2, 4, 2);
    narrow.fillRect(5, 2, 5, 7);
    // The height rule would allow a split here, as 4 is above 0.45 x 6 = 2.7, so the minimum width
    // is what decides.
    EXPECT_EQ(extract(narrow, blobSettings(0.16f), 200, 100).size(), 1u);
    // 11 wide but 30 tall: 11 is not above 0.45 x 30.
    MaskGrid tall(20, 34);
    tall.fillRect(2, 2, 5, 31);
    tall.fillRect(6, 2, 8, 2);
    tall.fillRect(9, 2, 12, 31);
    // The limit is 0.45 x 30 = 13.5 columns.
    EXPECT_EQ(extract(tall, blobSettings(0.16f), 200, 340).size(), 1u);
    // One wide run plus isolated single columns above the cut: emitted whole.
    // Profile 12 (x11) 1 1 1 4 1 1 1: the smoothed 4 is the only column above the cut 2.07.
    MaskGrid lone(30, 16);
    lone.fillRect(2, 2, 12, 13);
    lone.fillRect(13, 2, 15, 2);
    lone.fillRect(16, 2, 16, 5);
    lone.fillRect(17, 2, 19, 2);
    // The column of 4 smooths to (1 + 8 + 1) / 4 = 2.5, above the cut, but its neighbours reach
    // only (1 + 2 + 4) / 4 = 1.75. Its run is one column long and does not count, which leaves a
    // single run and nothing to cut between.
    EXPECT_EQ(extract(lone, blobSettings(0.16f), 300, 160).size(), 1u);
}

TEST(BlobExtractor, MinimumAreaBoundaryOnA160x90Grid) {
    // The grid has 14400 cells, so a minimum of 0.0005 means 7.2 cells: 7 are dropped and 8 are
    // kept.
    MaskGrid seven(160, 90), eight(160, 90);
    seven.fillRect(10, 10, 16, 10);
    eight.fillRect(10, 10, 17, 10);
    EXPECT_EQ(extract(seven, blobSettings(0.0f, 0.0005f), 1920, 1080).size(), 0u);
    EXPECT_EQ(extract(eight, blobSettings(0.0f, 0.0005f), 1920, 1080).size(), 1u);
}

TEST(BlobExtractor, KeepsTheLargestUpToMaxTargets) {
    MaskGrid m(60, 10);
    const int sizes[] = {2, 5, 3, 6, 4};
    // Starts are 12 columns apart and the widest bar has 6, so the bars never touch and stay five
    // components.
    for (int i = 0; i < 5; ++i) m.fillRect(i * 12, 1, i * 12 + sizes[i] - 1, 1);
    const std::vector<Detection> out = extract(m, blobSettings(0.0f, 0.0f, 3), 600, 100);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_FLOAT_EQ(out[0].area, 6.0f / 600.0f);
    EXPECT_FLOAT_EQ(out[1].area, 5.0f / 600.0f);
    EXPECT_FLOAT_EQ(out[2].area, 4.0f / 600.0f);
    // Max Targets 0 still keeps one; a huge value is capped.
    EXPECT_EQ(extract(m, blobSettings(0.0f, 0.0f, 0), 600, 100).size(), 1u);
    EXPECT_EQ(extract(m, blobSettings(0.0f, 0.0f, 1000000), 600, 100).size(), 5u);
}

TEST(BlobExtractor, EmptyOrFullyErodedMaskGivesNoDetections) {
    MaskGrid empty(16, 16);
    EXPECT_TRUE(extract(empty, blobSettings(0.35f), 160, 160).empty());
    MaskGrid thin(16, 16);
    thin.fillRect(2, 2, 12, 3);  // two rows thick: one erosion removes it
    EXPECT_TRUE(extract(thin, blobSettings(0.35f), 160, 160).empty());
}

TEST(BlobExtractor, DetectionFieldsOtherThanBoxCentreAndAreaAreZero) {
    MaskGrid m(16, 16);
    m.fillRect(4, 4, 7, 9);
    // Cells are 10 px wide but 20 px high here, so mixing up the two scales would show in the box
    // and the centre.
    const std::vector<Detection> out = extract(m, blobSettings(0.0f), 160, 320);
    ASSERT_EQ(out.size(), 1u);
    const Detection& d = out[0];
    EXPECT_FLOAT_EQ(d.x0, 40.0f);
    EXPECT_FLOAT_EQ(d.y0, 80.0f);
    EXPECT_FLOAT_EQ(d.x1, 80.0f);
    EXPECT_FLOAT_EQ(d.y1, 200.0f);
    EXPECT_FLOAT_EQ(d.cx, 60.0f);
    EXPECT_FLOAT_EQ(d.cy, 140.0f);
    EXPECT_EQ(d.id, 0);
    EXPECT_EQ(d.vx, 0.0f);
    EXPECT_EQ(d.age, 0.0f);
    EXPECT_EQ(d.presence, 0.0f);
}
