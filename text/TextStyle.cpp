#include "text/TextStyle.h"

#include <algorithm>
#include <cmath>

namespace {

// Widths stop short of the distance field's reach (0.15625 em), where it clamps to "far".
constexpr float kMaxWidthEm = 0.14375f;

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

float clampTo(float v, float lo, float hi) { return std::min(hi, std::max(lo, finiteOr(v, lo))); }

TextRgba clean(const TextRgba& c) {
    return {clampTo(c.r, 0, 1), clampTo(c.g, 0, 1), clampTo(c.b, 0, 1), clampTo(c.a, 0, 1)};
}

}  // namespace

TextShaderValues resolveTextStyle(const TextStyle& style, float emPx, float opacity) {
    TextShaderValues v;
    v.emPx = finiteOr(emPx, 0.0f);
    v.opacity = clampTo(opacity, 0, 1);
    v.fill = clean(style.fill);
    v.fill2 = clean(style.fill2);
    v.outline = clean(style.outlineColor);
    v.glow = clean(style.glowColor);
    v.outlineWidth = clampTo(style.outlineWidth, 0, kMaxWidthEm);
    v.glowWidth = clampTo(style.glowWidth, 0, kMaxWidthEm);
    v.soft = clampTo(style.soft, 0, 1);
    v.weight = clampTo(style.weight, -0.04f, 0.06f);
    v.gradient[0] = finiteOr(style.gradient[0], 0);
    v.gradient[1] = finiteOr(style.gradient[1], 0);
    v.gradientMode = style.gradientMode == kGradientBaseline ? kGradientBaseline : kGradientScreen;

    const float sx = finiteOr(style.shadowOffset[0], 0), sy = finiteOr(style.shadowOffset[1], 0);
    const float shadowSoftRaw = finiteOr(style.shadowSoft, 0);
    v.shadowOffset[0] = sx;
    v.shadowOffset[1] = sy;
    v.shadowSoft = clampTo(style.shadowSoft, 0, 1);
    v.shadowColor = clean(style.shadowColor);
    v.shadowActive = v.shadowColor.a > 0.001f && ((sx != 0.0f || sy != 0.0f) || shadowSoftRaw > 0.0f);
    if (!v.shadowActive) v.shadowColor.a = 0.0f;

    const float ex = finiteOr(style.extrudeOffset[0], 0), ey = finiteOr(style.extrudeOffset[1], 0);
    const float length = std::sqrt(ex * ex + ey * ey);
    v.extrudeOffset[0] = ex;
    v.extrudeOffset[1] = ey;
    v.extrudeColor = clean(style.extrudeColor);
    if (style.extrudeSteps > 0 && v.extrudeColor.a > 0.001f && length > 0.5f) {
        const float wanted = std::min(float(style.extrudeSteps), std::ceil(length / 1.5f));
        v.extrudeSteps = int(std::min(24.0f, std::max(2.0f, wanted)));
    }

    const float reach = std::max(0.0f, v.emPx * shadowSoftRaw * 0.15f + std::sqrt(sx * sx + sy * sy));
    const float extrusion = v.extrudeSteps > 0 ? length : 0.0f;
    if (v.shadowActive)
        v.expand = 1.0f + std::max(reach, extrusion);
    else
        v.expand = 1.0f + extrusion;
    return v;
}
