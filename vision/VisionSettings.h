// What the frame pipeline hands the vision engine each frame, built fresh from the parameters.
// The fields that are not a parameter as it is come from the formulas below; the frame's resolver
// applies the same ones, so the defaults are those the parameters' defaults produce (with feature
// points off).
#pragma once
#include <cstdint>

#include "core/CountLimits.h"

// "Min Size" 0..1 to the smallest blob as a fraction of all grid cells, exponential: 0.0005 at 0,
// 0.03 at 1.
float minAreaFor(float minSize);
// Feature-point spacing as a fraction of the longer grid side: denser as "Point Count" rises,
// counted as at least 4.
float pointSpacingFor(int pointCount);
// "Simulated" shows at most this many targets, whatever "Max Targets" allows.
constexpr int kSimulatedTargetsMax = 14;
constexpr int simulatedCountFor(int maxTargets) {
    return maxTargets < kSimulatedTargetsMax ? maxTargets : kSimulatedTargetsMax;
}
// How far from "Color Hue" a hue still counts for "Color" detection; the analysis pass and the
// composite's subject test use the same tolerance.
constexpr float kHueTolerance = 0.07f;
// Seconds a target survives unmatched.
constexpr float kLostTimeout = 0.5f;
constexpr float kSimulatedSpeed = 0.5f;

struct VisionSettings {
    std::int32_t detectMode = static_cast<std::int32_t>(paramRow(ParamId::Detect).def[0]);  // a DetectMode
    float threshold = paramRow(ParamId::Threshold).def[0];  // detection threshold, nominally 0..1
    float minArea = minAreaFor(paramRow(ParamId::MinSize).def[0]);
    float separate = paramRow(ParamId::Separate).def[0];  // erosion and profile splitting strength, 0..1
    std::int32_t maxTargets = static_cast<std::int32_t>(paramRow(ParamId::MaxTargets).def[0]);  // kMaxTargetsMin..Max
    float smoothing = paramRow(ParamId::Smoothing).def[0];  // 0 = jump to detections, 1 = heavy smoothing
    float lostTimeout = kLostTimeout;
    float learnSpeed = paramRow(ParamId::LearnSpeed).def[0];  // background snapshot rate, 0..1
    std::int32_t pointCount = 0;                              // feature points wanted, 0 = none
    float pointSpacing = pointSpacingFor(static_cast<int>(paramRow(ParamId::PointCount).def[0]));
    float hue = paramRow(ParamId::ColorHue).def[0];  // hue 0..1 for "Color" detection
    float hueRange = kHueTolerance;
    std::int32_t simulatedCount = simulatedCountFor(maxTargets);
    float simulatedSpeed = kSimulatedSpeed;
};

// The same settings with every non-finite float read as 0, so no NaN reaches the steps.
VisionSettings sanitizedSettings(const VisionSettings& settings);
