/*
 * Converts parameter values into the quantities the detection steps use, and clears non-finite
 * floats from a copy of the settings.
 */
#include "vision/VisionSettings.h"

#include <algorithm>
#include <cmath>

// Equal steps multiply the area by equal factors: 0.5 gives about 0.0039.
float minAreaFor(float minSize) { return std::pow(60.0f, minSize) * 0.0005f; }

// Square root because the points spread over an area: 4 points give 0.25, 100 give 0.05.
float pointSpacingFor(int pointCount) { return 0.5f / std::sqrt(static_cast<float>(std::max(4, pointCount))); }

namespace {
float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }
}  // namespace

VisionSettings sanitizedSettings(const VisionSettings& in) {
    // Finite values outside their nominal range pass through unchanged, so the steps still clamp
    // for themselves.
    VisionSettings s = in;
    s.threshold = finiteOrZero(s.threshold);
    s.minArea = finiteOrZero(s.minArea);
    s.separate = finiteOrZero(s.separate);
    s.smoothing = finiteOrZero(s.smoothing);
    s.lostTimeout = finiteOrZero(s.lostTimeout);
    s.learnSpeed = finiteOrZero(s.learnSpeed);
    s.pointSpacing = finiteOrZero(s.pointSpacing);
    s.hue = finiteOrZero(s.hue);
    s.hueRange = finiteOrZero(s.hueRange);
    s.simulatedSpeed = finiteOrZero(s.simulatedSpeed);
    return s;
}
