/*
 * Decides for each grid cell whether it belongs to the subject. build() picks a rule through
 * chooseRule(), which in Auto mode relies on the measurements of cellStatistics(); markCells()
 * then writes 0 or 255 per cell, and dilate() grows the marked area by one cell. The mask and
 * scratch arrays must be sized before those two run, and the coverage is counted last, on the
 * grown mask.
 */
#include "vision/DetectionMask.h"

#include "vision/ByteRows.h"
#include "vision/DetectionRules.h"
#include "vision/VisionSettings.h"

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
    // A luminance histogram gives exact integer sums (equal to or better than summing L / 255
    // in double precision) at one increment per cell.
    std::uint32_t histogram[256] = {};
    int transparent = 0;
    int moving = 0;
    for (int i = 0; i < cellCount; ++i) {
        const int L = cells[i * 4];
        ++histogram[L];
        // The top bit is set for alpha 128 and above, so this counts the opaque cells; the
        // subtraction after the loop turns it into the transparent ones.
        transparent += cells[i * 4 + 1] >> 7;
        // One unsigned comparison tests both directions: differences from -6 to 6 map to 0 to 12
        // and count as still, 7 maps to 13, and -7 wraps to a huge value.
        moving += static_cast<unsigned>(L - static_cast<int>(background[i]) + 6) > 12u;
    }
    transparent = cellCount - transparent;
    std::uint64_t sum = 0;
    std::uint64_t sumSq = 0;
    for (std::uint64_t v = 0; v < 256; ++v) {
        sum += v * histogram[v];
        sumSq += v * v * histogram[v];
    }
    stats.transparent = transparent;
    stats.moving = moving;
    const double n = cellCount;
    stats.mean = static_cast<float>(static_cast<double>(sum) / 255.0 / n);
    const double meanSquare = static_cast<double>(sumSq) / (255.0 * 255.0) / n;
    // Rounding, including that of the float mean, can push the variance of a flat frame slightly
    // below zero, so the square root is taken only of a positive value.
    const double variance = meanSquare - static_cast<double>(stats.mean) * stats.mean;
    stats.deviation = variance > 0.0 ? static_cast<float>(std::sqrt(variance)) : 0.0f;
    return stats;
}

RuleChoice chooseRule(int detectMode, float threshold, const CellStatistics& stats, int cellCount) {
    const float d = clampThreshold(threshold);
    RuleChoice choice;
    choice.threshold = d;
    // An explicit mode is passed on unchanged and the statistics are not looked at.
    if (detectMode != kDetectAuto) {
        choice.rule = detectMode;
        return choice;
    }
    const int n = std::max(cellCount, 1);
    const float transparentShare = static_cast<float>(stats.transparent) / static_cast<float>(n);
    // Alpha is chosen only when transparent and opaque cells are mixed; an almost uniform frame
    // falls through to the next tests.
    if (transparentShare > 0.02f && transparentShare < 0.98f) {
        choice.rule = kDetectAlpha;
    } else if (stats.moving > cellCount / 300) {
        // The limit is an integer division: 14400 cells give 48, so 49 moving cells are needed,
        // while below 300 cells a single one is enough.
        choice.rule = kDetectMotion;
    } else {
        choice.rule = kDetectBright;
        // The level lies above the mean by a multiple of the deviation. With d 0.5, deviation 0.2
        // and mean 0.3 it is 1.2 * 0.2 + 0.3 = 0.54. The 0.08 floor keeps small noise in a flat
        // frame from being marked.
        choice.threshold = std::max((1.6f * d + 0.4f) * stats.deviation, 0.08f) + stats.mean;
    }
    return choice;
}

void DetectionMask::build(const std::uint8_t* cellData, const std::uint8_t* background, int gw, int gh, int detectMode,
                          float threshold) {
    // On unusable input the previous mask, mode and coverage stay in place.
    if (!cellData || !background || gw <= 0 || gh <= 0) return;
    const int n = gw * gh;
    // The statistics only serve the "Auto" choice.
    const CellStatistics stats = detectMode == kDetectAuto ? cellStatistics(cellData, background, n) : CellStatistics{};
    const RuleChoice choice = chooseRule(detectMode, threshold, stats, n);
    activeMode_ = choice.rule;
    activeThreshold_ = choice.threshold;
    mask_.resize(static_cast<std::size_t>(n));
    scratch_.resize(static_cast<std::size_t>(n));
    // Explicit Bright compares with the threshold itself, Auto's Bright with the adaptive level.
    const float brightLevel = detectMode == kDetectAuto ? choice.threshold : clampThreshold(threshold);
    // The rule gets the clamped user threshold, since choice.threshold may hold the adaptive
    // level, which only the Bright rule understands.
    markCells(cellData, background, gw, gh, choice.rule, clampThreshold(threshold), brightLevel);
    dilate(gw, gh);
    // Counted after the dilation, so the coverage includes the added rim.
    const int set = byterows::countSet(mask_.data(), n);
    coverage_ = static_cast<float>(set) / static_cast<float>(n);
}

void DetectionMask::markCells(const std::uint8_t* cells, const std::uint8_t* bg, int gw, int gh, int rule, float d,
                              float brightLevel) {
    const int n = gw * gh;
    std::uint8_t* out = mask_.data();
    // Byte rules go through a 256-entry table built with the very float test of the rule, so a
    // cell costs one lookup and the outcome is exactly the test's.
    std::uint8_t table[256];
    auto build = [&table](auto test) {
        for (int v = 0; v < 256; ++v) table[v] = test(v) ? 255 : 0;
    };
    switch (rule) {
        case kDetectMotion: {
            // The table is indexed by the absolute difference, 0 to 255, so brighter and darker
            // changes count alike. The amplified value is capped at 1 before the test.
            const float level = detection::kMotion.at(d);
            build([level](int diff) {
                return std::min(detection::kMotionGain * static_cast<float>(diff) / 255.0f, 1.0f) > level;
            });
            for (int i = 0; i < n; ++i)
                out[i] = table[std::abs(static_cast<int>(cells[i * 4]) - static_cast<int>(bg[i]))];
            break;
        }
        case kDetectBright:
            build([brightLevel](int L) { return static_cast<float>(L) / 255.0f > brightLevel; });
            for (int i = 0; i < n; ++i) out[i] = table[cells[i * 4]];
            break;
        case kDetectDark: {
            // Transparent cells can have a low luminance too, so a cell must pass both tests; the
            // AND of two 0 or 255 bytes is again 0 or 255.
            std::uint8_t opaque[256];
            for (int a = 0; a < 256; ++a)
                opaque[a] = static_cast<float>(a) / 255.0f > detection::kOpaqueAlpha ? 255 : 0;
            const float level = detection::kDark.at(d);
            build([level](int L) { return static_cast<float>(L) / 255.0f < level; });
            for (int i = 0; i < n; ++i) out[i] = opaque[cells[i * 4 + 1]] & table[cells[i * 4]];
            break;
        }
        case kDetectAlpha: {
            const float level = detection::kAlpha.at(d);
            build([level](int A) { return static_cast<float>(A) / 255.0f > level; });
            for (int i = 0; i < n; ++i) out[i] = table[cells[i * 4 + 1]];
            break;
        }
        case kDetectColor: {
            const float level = detection::kColor.at(d);
            build([level](int C) { return static_cast<float>(C) / 255.0f > level; });
            for (int i = 0; i < n; ++i) out[i] = table[cells[i * 4 + 3]];
            break;
        }
        case kDetectEdges: {
            const float level = detection::kEdges.at(d);
            // The result depends on four neighbours rather than one byte, so this rule computes
            // each cell directly instead of using the table.
            auto l = [cells](int i) { return static_cast<float>(cells[i * 4]) / 255.0f; };
            for (int r = 0; r < gh; ++r) {
                const int up = std::max(r - 1, 0) * gw;
                const int down = std::min(r + 1, gh - 1) * gw;
                const int row = r * gw;
                for (int c = 0; c < gw; ++c) {
                    // Column and row indices are clamped to the grid, so a border cell uses itself
                    // in place of the absent neighbour. The difference is not halved: neighbours
                    // of 0 and 255 give a gradient of 1.
                    const float gx = l(row + std::min(c + 1, gw - 1)) - l(row + std::max(c - 1, 0));
                    const float gy = l(down + c) - l(up + c);
                    out[row + c] = std::sqrt(gx * gx + gy * gy) > level ? 255 : 0;
                }
            }
            break;
        }
        // An unknown mode marks nothing, which also overwrites what the last frame left in the
        // array.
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
    const std::size_t w = static_cast<std::size_t>(gw);
    // All rows must finish this pass first, because the vertical pass also reads the row below.
    for (int r = 0; r < gh; ++r) byterows::orNeighbours(m + r * w, s + r * w, gw);
    for (int r = 0; r < gh; ++r) {
        const std::uint8_t* mid = s + r * w;
        // At the top and bottom the row stands in for its absent neighbour, which leaves an OR
        // unchanged.
        const std::uint8_t* up = r > 0 ? mid - w : mid;
        const std::uint8_t* down = r + 1 < gh ? mid + w : mid;
        byterows::or3(up, mid, down, m + r * w, gw);
    }
}
