/*
 * Chains every definition onto one fresh object per call, so the shader's codes and level lines
 * are read straight from the header's constants.
 */
#include "vision/DetectionRules.h"

#include "vision/VisionSettings.h"

GlslDefines detectionGlsl() {
    using namespace detection;
    GlslDefines d;
    d.code("DETECT_AUTO", kDetectAuto).code("DETECT_MOTION", kDetectMotion).code("DETECT_BRIGHT", kDetectBright);
    d.code("DETECT_DARK", kDetectDark).code("DETECT_ALPHA", kDetectAlpha).code("DETECT_COLOR", kDetectColor);
    d.code("DETECT_EDGES", kDetectEdges).code("DETECT_SIMULATED", kDetectSimulated);
    // At a threshold of 0.5 the Motion line gives 0.04 + 0.42 * 0.5 = 0.25.
    d.number("MOTION_GAIN", kMotionGain).line("MOTION_LEVEL", kMotion.offset, kMotion.slope);
    d.number("OPAQUE_ALPHA", kOpaqueAlpha).line("DARK_LEVEL", kDark.offset, kDark.slope);
    d.line("ALPHA_LEVEL", kAlpha.offset, kAlpha.slope);
    d.line("COLOR_LEVEL", kColor.offset, kColor.slope);
    d.line("EDGES_LEVEL", kEdges.offset, kEdges.slope);
    return d;
}
