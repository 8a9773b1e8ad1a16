#include <gtest/gtest.h>

#include <cmath>

#include "text/TextStyle.h"

namespace {

TEST(TextStyle, ClampsWidthsWeightSoftnessAndOpacity) {
    TextStyle s;
    s.outlineWidth = 1.0f;
    s.glowWidth = -1.0f;
    s.weight = 0.5f;
    s.soft = 3.0f;
    s.fill = {2.0f, -1.0f, NAN, 0.5f};
    const TextShaderValues v = resolveTextStyle(s, 20.0f, 7.0f);
    EXPECT_FLOAT_EQ(v.outlineWidth, 0.14375f);
    EXPECT_FLOAT_EQ(v.glowWidth, 0.0f);
    EXPECT_FLOAT_EQ(v.weight, 0.06f);
    EXPECT_FLOAT_EQ(v.soft, 1.0f);
    EXPECT_FLOAT_EQ(v.opacity, 1.0f);
    EXPECT_FLOAT_EQ(v.fill.r, 1.0f);
    EXPECT_FLOAT_EQ(v.fill.g, 0.0f);
    EXPECT_FLOAT_EQ(v.fill.b, 0.0f);
    s.weight = -1.0f;
    EXPECT_FLOAT_EQ(resolveTextStyle(s, 20.0f, NAN).weight, -0.04f);
    EXPECT_FLOAT_EQ(resolveTextStyle(s, 20.0f, NAN).opacity, 0.0f);
}

// A quad's margin on each side must take in what its layers draw outside the glyph's cell, and
// should add no more than a sliver to that: on a software rasteriser every fragment of the
// quad costs, drawn or discarded.
void expectMarginsTakeIn(const TextShaderValues& v, const float reach[4], const char* what) {
    for (int side = 0; side < 4; ++side) {
        EXPECT_GT(v.margin[side], reach[side]) << what << ", side " << side;
        EXPECT_LE(v.margin[side], reach[side] + 0.25f) << what << ", side " << side;
    }
}

TEST(TextStyle, ShadowNeedsAlphaAndAnOffsetOrSoftness) {
    struct Case {
        float alpha, dx, dy, soft;
        bool active;
        float reach[4];  // pixels the shadow lies beyond the cell: left, top, right, bottom
    };
    const Case cases[] = {
        {0.5f, 0, 0, 0, false, {0, 0, 0, 0}},
        {0.5f, 2, 2, 0, true, {0, 0, 2, 2}},
        {0.5f, -3, 1, 0, true, {3, 0, 0, 1}},
        {0.5f, 0, 0, 0.5f, true, {0, 0, 0, 0}},  // softness spreads the shadow only inside its cell
        {0.0005f, 3, 0, 0, false, {0, 0, 0, 0}},
        {1.0f, 0, -4, 2.0f, true, {0, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        TextStyle s;
        s.shadowColor = {0, 0, 0, c.alpha};
        s.shadowOffset[0] = c.dx;
        s.shadowOffset[1] = c.dy;
        s.shadowSoft = c.soft;
        const TextShaderValues v = resolveTextStyle(s, 20.0f, 1.0f);
        EXPECT_EQ(v.shadowActive, c.active);
        EXPECT_EQ(v.shadowColor.a, c.active ? c.alpha : 0.0f);
        EXPECT_EQ((v.layers & kLayerShadow) != 0, c.active);
        expectMarginsTakeIn(v, c.reach, "shadow");
        EXPECT_LE(v.shadowSoft, 1.0f);
    }
}

// Below a pixel per em an edge's anti-aliasing reaches past the cell's "far outside" value, so
// every side keeps a pixel plus the shadow's whole reach, softness included (unclamped).
TEST(TextStyle, TextBelowAPixelPerEmKeepsAWideMarginOnEverySide) {
    TextStyle s;
    s.shadowColor = {0, 0, 0, 1};
    s.shadowOffset[0] = 3;
    s.shadowOffset[1] = 4;
    s.shadowSoft = 2.0f;
    const TextShaderValues v = resolveTextStyle(s, 0.5f, 1.0f);
    for (float m : v.margin) EXPECT_NEAR(m, 1.0f + 0.5f * 2.0f * 0.15f + 5.0f, 1e-5);
    for (float m : resolveTextStyle(TextStyle{}, 0.5f, 1.0f).margin) EXPECT_FLOAT_EQ(m, 1.0f);
}

TEST(TextStyle, ExtrusionSampleCount) {
    struct Case {
        int steps;
        float length;
        float alpha;
        int samples;
    };
    const Case cases[] = {
        {100, 12, 1, 8},   {100, 60, 1, 24}, {1, 12, 1, 2},         {5, 12, 1, 5},
        {100, 0.4f, 1, 0}, {0, 12, 1, 0},    {100, 12, 0.0005f, 0}, {-4, 12, 1, 0},
    };
    for (const Case& c : cases) {
        TextStyle s;
        s.extrudeColor = {1, 0, 0, c.alpha};
        s.extrudeOffset[0] = c.length * 0.6f;
        s.extrudeOffset[1] = c.length * 0.8f;
        s.extrudeSteps = c.steps;
        const TextShaderValues v = resolveTextStyle(s, 20.0f, 1.0f);
        EXPECT_EQ(v.extrudeSteps, c.samples) << c.steps << " " << c.length;
        EXPECT_EQ((v.layers & kLayerExtrude) != 0, c.samples > 0);
        // The extrusion runs right and down from the letter along its offset.
        const float reach[4] = {0, 0, c.samples > 0 ? c.length * 0.6f : 0, c.samples > 0 ? c.length * 0.8f : 0};
        expectMarginsTakeIn(v, reach, "extrusion");
    }
}

TEST(TextStyle, ShadowAndExtrusionTogetherTakeInBoth) {
    TextStyle s;
    s.shadowColor = {0, 0, 0, 1};
    s.shadowOffset[0] = 3;
    s.extrudeColor = {1, 1, 1, 1};
    s.extrudeOffset[0] = -6;
    s.extrudeOffset[1] = 10;
    s.extrudeSteps = 4;
    const float reach[4] = {6, 0, 3, 10};
    expectMarginsTakeIn(resolveTextStyle(s, 20.0f, 1.0f), reach, "shadow and extrusion");
    s.shadowOffset[0] = -30;
    const float further[4] = {30, 0, 0, 10};
    expectMarginsTakeIn(resolveTextStyle(s, 20.0f, 1.0f), further, "shadow and extrusion");
}

// Glow and outline are drawn inside the cell; a style without shadow or extrusion needs no more.
TEST(TextStyle, LayersInsideTheCellNeedOnlyASliverOfMargin) {
    struct Case {
        float glowAlpha, glowWidth, outlineAlpha, outlineWidth;
        int layers;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {0.5f, 0.1f, 0, 0, kLayerGlow},
        {0.5f, 0, 0, 0, 0},
        {0, 0.1f, 1, 0.05f, kLayerOutline},
        {1, 0.1f, 1, 0.05f, kLayerGlow | kLayerOutline},
    };
    const float none[4] = {0, 0, 0, 0};
    for (const Case& c : cases) {
        TextStyle s;
        s.glowColor = {0, 1, 1, c.glowAlpha};
        s.glowWidth = c.glowWidth;
        s.outlineColor = {1, 0, 0, c.outlineAlpha};
        s.outlineWidth = c.outlineWidth;
        const TextShaderValues v = resolveTextStyle(s, 20.0f, 1.0f);
        EXPECT_EQ(v.layers, c.layers);
        expectMarginsTakeIn(v, none, "glow and outline");
    }
}

}  // namespace
