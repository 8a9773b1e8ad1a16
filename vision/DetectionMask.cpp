#include "vision/DetectionMask.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

float clampThreshold(float d) {
    if (!(d >= 0.0f)) return 0.0f;  // also NaN
    return d > 1.0f ? 1.0f : d;
}

}  // namespace

CellStatistics cellStatistics(const std::uint8_t* cells, const std::uint8_t* background, int cellCount) {
    CellStatistics stats;
    if (cellCount <= 0) return stats;
    double sum = 0.0;
    double sumSq = 0.0;
    for (int i = 0; i < cellCount; ++i) {
        const int L = cells[i * 4];
        if (cells[i * 4 + 1] < 128) ++stats.transparent;
        if (std::abs(L - static_cast<int>(background[i])) > 6) ++stats.moving;
        const double l = L / 255.0;
        sum += l;
        sumSq += l * l;
    }
    const double n = cellCount;
    stats.mean = static_cast<float>(sum / n);
    const double variance = sumSq / n - static_cast<double>(stats.mean) * stats.mean;
    stats.deviation = variance > 0.0 ? static_cast<float>(std::sqrt(variance)) : 0.0f;
    return stats;
}

RuleChoice chooseRule(int detectMode, float threshold, const CellStatistics& stats, int cellCount) {
    const float d = clampThreshold(threshold);
    RuleChoice choice;
    choice.threshold = d;
    if (detectMode != 0) {
        choice.rule = detectMode;
        return choice;
    }
    const int n = std::max(cellCount, 1);
    const float transparentShare = static_cast<float>(stats.transparent) / static_cast<float>(n);
    if (transparentShare > 0.02f && transparentShare < 0.98f) {
        choice.rule = 4;
    } else if (stats.moving > cellCount / 300) {
        choice.rule = 1;
    } else {
        choice.rule = 2;
        choice.threshold = std::max((1.6f * d + 0.4f) * stats.deviation, 0.08f) + stats.mean;
    }
    return choice;
}

void DetectionMask::build(const std::uint8_t* cellData, const std::uint8_t* background, int gw, int gh,
                          int detectMode, float threshold) {
    if (!cellData || !background || gw <= 0 || gh <= 0) return;
    const int n = gw * gh;
    const CellStatistics stats = cellStatistics(cellData, background, n);
    const RuleChoice choice = chooseRule(detectMode, threshold, stats, n);
    activeMode_ = choice.rule;
    activeThreshold_ = choice.threshold;
    mask_.resize(static_cast<std::size_t>(n));
    scratch_.resize(static_cast<std::size_t>(n));
    // Explicit Bright compares with the threshold itself, Auto's Bright with the adaptive level.
    const float brightLevel = detectMode == 0 ? choice.threshold : clampThreshold(threshold);
    markCells(cellData, background, gw, gh, choice.rule, clampThreshold(threshold), brightLevel);
    dilate(gw, gh);
    int set = 0;
    for (int i = 0; i < n; ++i) set += mask_[static_cast<std::size_t>(i)] != 0;
    coverage_ = static_cast<float>(set) / static_cast<float>(n);
}

void DetectionMask::markCells(const std::uint8_t* cells, const std::uint8_t* bg, int gw, int gh, int rule, float d,
                              float brightLevel) {
    const int n = gw * gh;
    std::uint8_t* out = mask_.data();
    auto l = [cells](int i) { return cells[i * 4] / 255.0f; };
    switch (rule) {
    case 1: {
        const float level = 0.42f * d + 0.04f;
        for (int i = 0; i < n; ++i) {
            const float change = std::min(3.0f * std::abs(static_cast<int>(cells[i * 4]) - bg[i]) / 255.0f, 1.0f);
            out[i] = change > level ? 255 : 0;
        }
        break;
    }
    case 2:
        for (int i = 0; i < n; ++i) out[i] = l(i) > brightLevel ? 255 : 0;
        break;
    case 3:
        for (int i = 0; i < n; ++i) out[i] = (cells[i * 4 + 1] / 255.0f > 0.5f && l(i) < 1.0f - d) ? 255 : 0;
        break;
    case 4: {
        const float level = 0.9f * d + 0.05f;
        for (int i = 0; i < n; ++i) out[i] = cells[i * 4 + 1] / 255.0f > level ? 255 : 0;
        break;
    }
    case 5: {
        const float level = 0.6f * d + 0.05f;
        for (int i = 0; i < n; ++i) out[i] = cells[i * 4 + 3] / 255.0f > level ? 255 : 0;
        break;
    }
    case 6: {
        const float level = 0.4f * d + 0.04f;
        for (int r = 0; r < gh; ++r) {
            const int up = std::max(r - 1, 0) * gw;
            const int down = std::min(r + 1, gh - 1) * gw;
            const int row = r * gw;
            for (int c = 0; c < gw; ++c) {
                const float gx = l(row + std::min(c + 1, gw - 1)) - l(row + std::max(c - 1, 0));
                const float gy = l(down + c) - l(up + c);
                out[row + c] = std::sqrt(gx * gx + gy * gy) > level ? 255 : 0;
            }
        }
        break;
    }
    default:
        std::fill(out, out + n, std::uint8_t{0});
        break;
    }
}

void DetectionMask::dilate(int gw, int gh) {
    // The 3 x 3 maximum is separable: a horizontal pass into the scratch array, then a vertical
    // pass back into the mask. Equal to "any of the 8 neighbours inside the grid is set".
    std::uint8_t* m = mask_.data();
    std::uint8_t* s = scratch_.data();
    for (int r = 0; r < gh; ++r) {
        const std::uint8_t* in = m + r * gw;
        std::uint8_t* out = s + r * gw;
        for (int c = 0; c < gw; ++c) {
            std::uint8_t v = in[c];
            if (c > 0) v |= in[c - 1];
            if (c + 1 < gw) v |= in[c + 1];
            out[c] = v;
        }
    }
    for (int r = 0; r < gh; ++r) {
        const std::uint8_t* mid = s + r * gw;
        const std::uint8_t* up = r > 0 ? mid - gw : mid;
        const std::uint8_t* down = r + 1 < gh ? mid + gw : mid;
        std::uint8_t* out = m + r * gw;
        for (int c = 0; c < gw; ++c) out[c] = mid[c] | up[c] | down[c];
    }
}
