/*
 * Turns a byte mask into pixel-space detections. extract() stores the per-call scale and limits in
 * members, erodes a copy of the mask, labels it, and passes each component to splitOrEmit(), which
 * sends either the whole component or its vertical slices to emit(). emit() drops small pieces and
 * collects the rest in found_, from which extract() appends the largest to the output. The members
 * must be set before the helpers run, and the labeller's results are read only until the next
 * label() call.
 */
#include "vision/BlobExtractor.h"

#include "vision/ByteRows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Rounds to the nearest whole pass: 0.5 gives floor(2.0) = 2, and 0.1 gives floor(0.8) = 0. A NaN
// or infinite value means no erosion.
int BlobExtractor::erosionCount(float separate) {
    const float s = std::isfinite(separate) ? clampf(separate, 0.0f, 1.0f) : 0.0f;
    return static_cast<int>(std::floor(3.0f * s + 0.5f));
}

void BlobExtractor::extract(const std::uint8_t* mask, int gw, int gh, int frameWidth, int frameHeight,
                            const VisionSettings& settings, std::vector<Detection>& out) {
    if (!mask || gw <= 0 || gh <= 0) return;
    const std::size_t n = static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh);
    gridCells_ = gw * gh;
    erosion_ = erosionCount(settings.separate);
    frameW_ = static_cast<float>(std::max(frameWidth, 0));
    frameH_ = static_cast<float>(std::max(frameHeight, 0));
    cellW_ = frameW_ / static_cast<float>(gw);
    cellH_ = frameH_ / static_cast<float>(gh);
    minArea_ = std::isfinite(settings.minArea) ? clampf(settings.minArea, 0.0f, 0.5f) : 0.0f;

    // Erosion works in place, so it gets a copy and the caller's mask stays intact.
    work_.assign(mask, mask + n);
    erode(gw, gh, erosion_);

    const int components = labeller_.label(work_.data(), gw, gh);
    found_.clear();
    const float separate = std::isfinite(settings.separate) ? settings.separate : 0.0f;
    for (int c = 0; c < components; ++c) splitOrEmit(c, separate);

    order_.resize(found_.size());
    // Sorting indices instead of detections avoids moving the structs and keeps the discovery
    // position at hand for ties.
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
    // Equal areas keep their discovery order, so the result does not depend on the sort.
    std::sort(order_.begin(), order_.end(), [this](int a, int b) {
        const float aa = found_[static_cast<std::size_t>(a)].area;
        const float ab = found_[static_cast<std::size_t>(b)].area;
        return aa > ab || (aa == ab && a < b);
    });
    const int limit = std::clamp(settings.maxTargets, kMaxTargetsMin, kMaxDetections);
    const std::size_t keep = std::min(order_.size(), static_cast<std::size_t>(limit));
    // Results are appended, so the caller has to empty the list first if it wants this frame's
    // detections alone.
    for (std::size_t i = 0; i < keep; ++i) out.push_back(found_[static_cast<std::size_t>(order_[i])]);
}

void BlobExtractor::erode(int gw, int gh, int passes) {
    // A cell survives a pass only if its whole 3 x 3 neighbourhood lies inside the grid and is
    // set; done as a horizontal then a vertical minimum, so border cells always clear.
    const std::size_t n = work_.size();
    const std::size_t w = static_cast<std::size_t>(gw);
    snapshot_.resize(n);
    for (int p = 0; p < passes; ++p) {
        for (int r = 0; r < gh; ++r) byterows::andNeighbours(work_.data() + r * w, snapshot_.data() + r * w, gw);
        // The vertical pass below skips the first and last rows, so they are cleared here;
        // otherwise they would keep their values from before this pass. A grid of one or two rows
        // therefore ends up empty after one pass.
        std::fill(work_.begin(), work_.begin() + static_cast<std::ptrdiff_t>(w), std::uint8_t{0});
        std::fill(work_.end() - static_cast<std::ptrdiff_t>(w), work_.end(), std::uint8_t{0});
        for (int r = 1; r + 1 < gh; ++r) {
            const std::uint8_t* mid = snapshot_.data() + r * w;
            // Reads come from snapshot_ and writes go to work_, so a row already finished does not
            // affect the next one.
            byterows::and3(mid - w, mid, mid + w, work_.data() + r * w, gw);
        }
    }
}

void BlobExtractor::splitOrEmit(int component, float separate) {
    const ComponentStats& whole = labeller_.components()[static_cast<std::size_t>(component)];
    const int bw = whole.maxCol - whole.minCol + 1;
    const int bh = whole.maxRow - whole.minRow + 1;
    // Narrow or tall blobs stay whole: at 30 rows high the limit is 13.5, so at least 14 columns
    // are needed before a split is tried.
    if (!(separate > 0.0f && bw > 4 && static_cast<float>(bw) > 0.45f * static_cast<float>(bh))) {
        emit(whole);
        return;
    }
    const std::vector<CellRun>& runs = labeller_.runs();
    const std::vector<std::int32_t>& order = labeller_.runOrder();
    const int runBegin = labeller_.componentRunBegin()[static_cast<std::size_t>(component)];
    const int runEnd = labeller_.componentRunBegin()[static_cast<std::size_t>(component) + 1];

    // Column profile of the component and its [1 2 1] / 4 smoothing.
    profile_.assign(static_cast<std::size_t>(bw), 0.0f);
    // Each cell of a run adds one to its column, so the profile holds the number of set cells per
    // column of the bounding box.
    for (int i = runBegin; i < runEnd; ++i) {
        const CellRun& run = runs[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
        for (int col = run.start; col <= run.end; ++col) profile_[static_cast<std::size_t>(col - whole.minCol)] += 1.0f;
    }
    smoothed_.resize(static_cast<std::size_t>(bw));
    float peak = 0.0f;
    // Columns beyond the box count as zero, which lowers the ends: a flat profile of 4 smooths to
    // 3 in its first and last column.
    for (int i = 0; i < bw; ++i) {
        const float left = i > 0 ? profile_[static_cast<std::size_t>(i - 1)] : 0.0f;
        const float right = i + 1 < bw ? profile_[static_cast<std::size_t>(i + 1)] : 0.0f;
        const float q = (2.0f * profile_[static_cast<std::size_t>(i)] + left + right) * 0.25f;
        smoothed_[static_cast<std::size_t>(i)] = q;
        peak = std::max(peak, q);
    }
    // The cut rises with the setting, so shallower valleys separate blobs. At 0.5 the factor is
    // 0.285, and a peak of 10 columns' worth of cells gives a cut of 2.85.
    const float f = separate > 1.0f ? 0.45f : 0.12f + 0.33f * separate;
    const float cut = peak * f;

    // Runs of columns above the cut, at least two columns long; each gap between two kept runs
    // becomes a slice boundary midway.
    sliceHi_.clear();
    int runs2 = 0;
    int prevRunEnd = -1;
    int open = -1;
    // The loop goes one step past the last column, where above is false, so that a run reaching
    // the right edge is closed as well.
    for (int i = 0; i <= bw; ++i) {
        const bool above = i < bw && smoothed_[static_cast<std::size_t>(i)] > cut;
        if (above) {
            if (open < 0) open = i;
            continue;
        }
        if (open >= 0) {
            if (i - open > 1) {
                // The boundary is the last column of the left slice. With the previous run ending
                // at 4 and this one opening at 9, it is 6, so the right slice starts at 7.
                if (runs2 > 0) sliceHi_.push_back((open + prevRunEnd) / 2);
                prevRunEnd = i - 1;
                ++runs2;
            }
            open = -1;
        }
    }
    if (runs2 < 2) {
        emit(whole);
        return;
    }
    // The last slice extends to the final column, so every column belongs to exactly one slice and
    // no cell is lost.
    sliceHi_.push_back(bw - 1);
    const int slices = static_cast<int>(sliceHi_.size());
    sliceOfColumn_.resize(static_cast<std::size_t>(bw));
    for (int j = 0, lo = 0; j < slices; ++j) {
        for (int col = lo; col <= sliceHi_[static_cast<std::size_t>(j)]; ++col)
            sliceOfColumn_[static_cast<std::size_t>(col)] = j;
        lo = sliceHi_[static_cast<std::size_t>(j)] + 1;
    }
    sliceStats_.assign(static_cast<std::size_t>(slices), ComponentStats{});
    for (int i = runBegin; i < runEnd; ++i) {
        const CellRun& run = runs[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
        int a = run.start - whole.minCol;
        const int e = run.end - whole.minCol;
        // A run crossing boundaries is cut into one piece per slice: columns 3 to 10 with a
        // boundary at 6 become 3 to 6 and 7 to 10.
        while (a <= e) {
            const int j = sliceOfColumn_[static_cast<std::size_t>(a)];
            const int b = std::min(e, sliceHi_[static_cast<std::size_t>(j)]);
            ComponentStats& s = sliceStats_[static_cast<std::size_t>(j)];
            const int c0 = a + whole.minCol;
            const int c1 = b + whole.minCol;
            const int len = b - a + 1;
            if (s.count == 0) {
                s.minCol = c0;
                s.maxCol = c1;
                s.minRow = s.maxRow = run.row;
            } else {
                s.minCol = std::min(s.minCol, c0);
                s.maxCol = std::max(s.maxCol, c1);
                s.minRow = std::min(s.minRow, run.row);
                s.maxRow = std::max(s.maxRow, run.row);
            }
            s.count += len;
            // The mean column times the length equals the sum of the columns: for 3 to 6 it is 4.5
            // * 4 = 18. emit() later divides this by the count.
            s.sumCol += 0.5 * static_cast<double>(c0 + c1) * len;
            s.sumRow += static_cast<double>(run.row) * len;
            a = b + 1;
        }
    }
    for (const ComponentStats& s : sliceStats_) {
        // emit() divides by the count, so an empty slice must not reach it.
        if (s.count != 0) emit(s);
    }
}

void BlobExtractor::emit(const ComponentStats& s) {
    // The share is taken from the eroded cells, not the grown box, so more erosion makes the
    // minimum area harder to reach. A piece exactly at the minimum is kept.
    const float area = static_cast<float>(s.count) / static_cast<float>(gridCells_);
    if (minArea_ > area) return;
    const int k = erosion_;
    Detection d;
    // The box grows by the eroded width on each side, and the far edge gets one more because
    // maxCol is inclusive. Columns 10 to 12 after two passes span 8 to 15, which is 64 to 120
    // pixels with cells 8 wide.
    d.x0 = clampf(static_cast<float>(s.minCol - k) * cellW_, 0.0f, frameW_);
    d.y0 = clampf(static_cast<float>(s.minRow - k) * cellH_, 0.0f, frameH_);
    d.x1 = clampf(static_cast<float>(s.maxCol + k + 1) * cellW_, 0.0f, frameW_);
    d.y1 = clampf(static_cast<float>(s.maxRow + k + 1) * cellH_, 0.0f, frameH_);
    // The centroid needs no regrowing; the 0.5 moves it from a cell's index to the cell's middle.
    d.cx = static_cast<float>(s.sumCol / s.count + 0.5) * cellW_;
    d.cy = static_cast<float>(s.sumRow / s.count + 0.5) * cellH_;
    d.area = area;
    found_.push_back(d);
}
