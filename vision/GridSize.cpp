/*
 * Always passes the sides as short, then long, so both orientations share one formula; a square
 * counts as landscape.
 */
#include "vision/GridSize.h"

#include <algorithm>
#include <cmath>

namespace {

int shortSide(int shortPixels, int longPixels) {
    // 1920 x 1080 gives 1080 * 160 / 1920 = 90; an empty frame divides by 1 instead of 0 and ends
    // at 16.
    const double cells = std::round(static_cast<double>(shortPixels) * 160.0 / std::max(longPixels, 1));
    return static_cast<int>(std::clamp(cells, 16.0, 160.0));
}

}  // namespace

GridSize analysisGridSize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (h > w) return {shortSide(w, h), 160};
    return {160, shortSide(h, w)};
}
