// What the frame pipeline hands the vision engine each frame, built fresh from the parameters.
// The defaults are those the parameters' defaults produce (with feature points off).
#pragma once
#include <cstdint>

#include "core/CountLimits.h"

struct VisionSettings {
    std::int32_t detectMode =
        0;  // "Detect" option: 0 Auto, 1 Motion, 2 Bright, 3 Dark, 4 Alpha, 5 Color, 6 Edges, 7 Simulated
    float threshold = paramRow(ParamId::Threshold).def[0];  // detection threshold, nominally 0..1
    float minArea = 0.0013915f;                             // smallest blob as a fraction of all grid cells
    float separate = paramRow(ParamId::Separate).def[0];    // erosion and profile splitting strength, 0..1
    std::int32_t maxTargets = static_cast<std::int32_t>(paramRow(ParamId::MaxTargets).def[0]);  // kMaxTargetsMin..Max
    float smoothing = paramRow(ParamId::Smoothing).def[0];    // 0 = jump to detections, 1 = heavy smoothing
    float lostTimeout = 0.5f;                                 // seconds a target survives unmatched
    float learnSpeed = paramRow(ParamId::LearnSpeed).def[0];  // background snapshot rate, 0..1
    std::int32_t pointCount = 0;                              // feature points wanted, 0 = none
    float pointSpacing = 0.0456435f;                          // fraction of the longer grid side between points
    float hue = paramRow(ParamId::ColorHue).def[0];           // hue 0..1 for "Color" detection
    float hueRange = 0.07f;
    std::int32_t simulatedCount = 14;
    float simulatedSpeed = 0.5f;
};

// The same settings with every non-finite float read as 0, so no NaN reaches the steps.
VisionSettings sanitizedSettings(const VisionSettings& settings);
