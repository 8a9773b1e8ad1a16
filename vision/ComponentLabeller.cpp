#include "vision/ComponentLabeller.h"

#include <algorithm>
#include <cstddef>

std::int32_t ComponentLabeller::findRoot(std::int32_t i) {
    while (parent_[static_cast<std::size_t>(i)] != i) {
        // Path halving keeps the trees flat without a second pass.
        std::int32_t& p = parent_[static_cast<std::size_t>(i)];
        p = parent_[static_cast<std::size_t>(p)];
        i = p;
    }
    return i;
}

int ComponentLabeller::label(const std::uint8_t* cells, int width, int height) {
    runs_.clear();
    parent_.clear();
    components_.clear();
    if (!cells || width <= 0 || height <= 0) {
        labels_.clear();
        componentRunBegin_.assign(1, 0);
        runOrder_.clear();
        return 0;
    }
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    labels_.resize(n);

    std::int32_t prevBegin = 0;
    std::int32_t prevEnd = 0;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* row = cells + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        const std::int32_t rowBegin = static_cast<std::int32_t>(runs_.size());
        std::int32_t above = prevBegin;
        int c = 0;
        while (c < width) {
            while (c < width && row[c] == 0) ++c;
            if (c == width) break;
            const int start = c;
            while (c < width && row[c] != 0) ++c;
            const int end = c - 1;
            const std::int32_t index = static_cast<std::int32_t>(runs_.size());
            runs_.push_back({r, start, end});
            parent_.push_back(index);
            // Runs of the row above are sorted by column: skip those ending left of start - 1,
            // then unite with every one starting at or before end + 1.
            while (above < prevEnd && runs_[static_cast<std::size_t>(above)].end < start - 1) ++above;
            // The new run is its own root until it touches a run above; from then on `root` is
            // the root of its set, and further touched sets are merged under the smaller root.
            std::int32_t root = index;
            for (std::int32_t k = above; k < prevEnd && runs_[static_cast<std::size_t>(k)].start <= end + 1; ++k) {
                const std::int32_t other = findRoot(k);
                if (root == index) {
                    parent_[static_cast<std::size_t>(index)] = other;
                    root = other;
                } else if (other < root) {
                    parent_[static_cast<std::size_t>(root)] = other;
                    root = other;
                } else if (other > root) {
                    parent_[static_cast<std::size_t>(other)] = root;
                }
            }
        }
        prevBegin = rowBegin;
        prevEnd = static_cast<std::int32_t>(runs_.size());
    }

    // Number the roots in run order and gather the statistics.
    const std::size_t runCount = runs_.size();
    componentOfRun_.resize(runCount);
    for (std::size_t i = 0; i < runCount; ++i) {
        // A parent always has a smaller index and lies in the same set, so its component is
        // already known: no root search needed.
        const std::int32_t up = parent_[i];
        std::int32_t comp;
        if (up == static_cast<std::int32_t>(i)) {
            comp = static_cast<std::int32_t>(components_.size());
            const CellRun& run = runs_[i];
            ComponentStats s;
            s.minCol = run.start;
            s.maxCol = run.end;
            s.minRow = s.maxRow = run.row;
            components_.push_back(s);
        } else {
            comp = componentOfRun_[static_cast<std::size_t>(up)];
        }
        componentOfRun_[i] = comp;
        const CellRun& run = runs_[i];
        ComponentStats& s = components_[static_cast<std::size_t>(comp)];
        const int len = run.end - run.start + 1;
        s.minCol = std::min(s.minCol, run.start);
        s.maxCol = std::max(s.maxCol, run.end);
        s.maxRow = run.row;  // runs come in row order
        s.count += len;
        s.sumCol += 0.5 * static_cast<double>(run.start + run.end) * len;
        s.sumRow += static_cast<double>(run.row) * len;
    }

    // Labels per cell, and the runs grouped by component (counting sort keeps scan order).
    std::fill(labels_.begin(), labels_.end(), -1);
    const std::size_t compCount = components_.size();
    componentRunBegin_.assign(compCount + 1, 0);
    for (std::size_t i = 0; i < runCount; ++i) {
        const CellRun& run = runs_[i];
        std::int32_t* out = labels_.data() + static_cast<std::size_t>(run.row) * static_cast<std::size_t>(width);
        std::fill(out + run.start, out + run.end + 1, componentOfRun_[i]);
        ++componentRunBegin_[static_cast<std::size_t>(componentOfRun_[i]) + 1];
    }
    for (std::size_t c = 0; c < compCount; ++c) componentRunBegin_[c + 1] += componentRunBegin_[c];
    runOrder_.resize(runCount);
    // parent_ is free now: reuse it as the fill cursor per component.
    parent_.assign(componentRunBegin_.begin(), componentRunBegin_.end() - 1);
    for (std::size_t i = 0; i < runCount; ++i) {
        std::int32_t& cursor = parent_[static_cast<std::size_t>(componentOfRun_[i])];
        runOrder_[static_cast<std::size_t>(cursor++)] = static_cast<std::int32_t>(i);
    }
    return static_cast<int>(compCount);
}
