#include "text/TextStyle.h"

#include <algorithm>
#include <cmath>

namespace {

// Widths stop short of the distance field's reach (0.15625 em), where it clamps to "far".
constexpr float kMaxWidthEm = 0.14375f;

// Below this size a layer's anti-aliased edge reaches past the "far outside" value the shader
// reads beyond a cell (-1 em is then less than a pixel), so small text keeps a margin of one pixel
// plus the shadow's and extrusion's reach on every side.
constexpr float kExactReachEmPx = 1.0f;
// A sliver around the cell, so that a pixel centre lying exactly on its edge (which the shader
// still reads as inside) is rasterised whatever the fill rule decides for shared edges.
constexpr float kCellEdgeMargin = 1.0f / 16.0f;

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

    if (v.shadowActive) v.layers |= kLayerShadow;
    if (v.extrudeSteps > 0) v.layers |= kLayerExtrude;
    if (v.glowWidth > 0.0f && v.glow.a > 0.0f) v.layers |= kLayerGlow;
    if (v.outlineWidth > 0.0f && v.outline.a > 0.0f) v.layers |= kLayerOutline;

    if (!(v.emPx >= kExactReachEmPx)) {
        const float reach = std::max(0.0f, v.emPx * shadowSoftRaw * 0.15f + std::sqrt(sx * sx + sy * sy));
        const float extrusion = v.extrudeSteps > 0 ? length : 0.0f;
        const float all = 1.0f + (v.shadowActive ? std::max(reach, extrusion) : extrusion);
        for (float& m : v.margin) m = all;
        return v;
    }
    // Every layer reads the distance at a point of the glyph's cell and is blank where that point
    // lies outside it: the fill, glow and outline within the cell itself, the shadow within the
    // cell moved by its offset, the extrusion within the cell moved along its offset. Softness
    // only spreads a layer inside those cells. So the quad takes in those cells and no more;
    // fragments beyond them would all be discarded, and on a software rasteriser a discarded
    // fragment costs as much as a drawn one.
    float lo[2] = {0.0f, 0.0f}, hi[2] = {0.0f, 0.0f};
    const auto takeIn = [&](float dx, float dy) {
        lo[0] = std::min(lo[0], dx);
        lo[1] = std::min(lo[1], dy);
        hi[0] = std::max(hi[0], dx);
        hi[1] = std::max(hi[1], dy);
    };
    if (v.shadowActive) takeIn(sx, sy);
    if (v.extrudeSteps > 0) takeIn(ex, ey);
    v.margin[0] = kCellEdgeMargin - lo[0];
    v.margin[1] = kCellEdgeMargin - lo[1];
    v.margin[2] = kCellEdgeMargin + hi[0];
    v.margin[3] = kCellEdgeMargin + hi[1];
    return v;
}
