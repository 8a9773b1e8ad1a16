// Turns one analysis result into the binary subject mask: picks the detection rule ("Auto"
// chooses Alpha, Motion or Bright from the picture itself), marks the cells that pass it and
// grows the marked area by one cell.
#pragma once
#include <cstdint>
#include <vector>

#include "core/ParamOptions.h"

// The rule "Auto" picks and the threshold it uses, from the statistics of one result.
struct RuleChoice {
    int rule = kDetectMotion;
    float threshold = 0.5f;
};

struct CellStatistics {
    int transparent = 0;  // cells with alpha below 128
    int moving = 0;       // cells whose luminance differs from the background by more than 6
    float mean = 0;       // of L / 255
    float deviation = 0;  // standard deviation of L / 255
};

CellStatistics cellStatistics(const std::uint8_t* cellData, const std::uint8_t* background, int cellCount);
// detectMode 0 is "Auto"; any other value is taken as the rule with the clamped threshold.
RuleChoice chooseRule(int detectMode, float threshold, const CellStatistics& stats, int cellCount);

class DetectionMask {
public:
    // cellData: gridWidth x gridHeight cells of (L, A, 0, C), rows top-down; background: one
    // byte per cell. Fills mask(), coverage(), activeMode() and activeThreshold().
    void build(const std::uint8_t* cellData, const std::uint8_t* background, int gridWidth, int gridHeight,
               int detectMode, float threshold);

    const std::vector<std::uint8_t>& mask() const { return mask_; }
    // Scratch bytes of the grid size, free between builds (the texture upload reuses them).
    std::vector<std::uint8_t>& scratch() { return scratch_; }
    float coverage() const { return coverage_; }
    int activeMode() const { return activeMode_; }
    float activeThreshold() const { return activeThreshold_; }

private:
    void markCells(const std::uint8_t* cellData, const std::uint8_t* background, int gw, int gh, int rule, float d,
                   float brightLevel);
    void dilate(int gw, int gh);

    std::vector<std::uint8_t> mask_;
    std::vector<std::uint8_t> scratch_;
    float coverage_ = 0.0f;
    int activeMode_ = 1;
    float activeThreshold_ = 0.5f;
};
