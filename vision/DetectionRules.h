// The detection rules' codes and levels, one definition for both halves: the CPU mask
// (DetectionMask) tests analysis cells against them, and the looks' per-pixel subject rule
// receives them as GLSL definitions (detectionGlsl()). A level is a line in the 0..1 "Threshold".
#pragma once
#include "gl/GlslDefines.h"

struct RuleLevel {
    float offset;
    float slope;
    constexpr float at(float threshold) const { return offset + slope * threshold; }
};

namespace detection {
// Motion: the luminance difference to the background, times the gain, above the level.
constexpr float kMotionGain = 3.0f;
constexpr RuleLevel kMotion{0.04f, 0.42f};
// Bright compares the luminance with the threshold itself (or the level "Auto" derives).
// Dark: an opaque picture whose luminance is below the level.
constexpr float kOpaqueAlpha = 0.5f;
constexpr RuleLevel kDark{1.0f, -1.0f};
constexpr RuleLevel kAlpha{0.05f, 0.9f};
// Color: the analysis pass's hue-match score above the level.
constexpr RuleLevel kColor{0.05f, 0.6f};
// Edges: the luminance gradient between neighbouring cells above the level.
constexpr RuleLevel kEdges{0.04f, 0.4f};
}  // namespace detection

// DETECT_* codes of the "Detect" options and the levels above as MOTION_LEVEL(d) and so on.
GlslDefines detectionGlsl();
