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

TEST(TextStyle, ShadowNeedsAlphaAndAnOffsetOrSoftness) {
    struct Case {
        float alpha, dx, dy, soft;
        bool active;
        float expand;  // at 20 px per em
    };
    const Case cases[] = {
        {0.5f, 0, 0, 0, false, 1.0f},
        {0.5f, 2, 2, 0, true, 1.0f + std::sqrt(8.0f)},
        {0.5f, 0, 0, 0.5f, true, 1.0f + 20 * 0.5f * 0.15f},
        {0.0005f, 3, 0, 0, false, 1.0f},
        {1.0f, 0, 0, 2.0f, true, 1.0f + 20 * 2.0f * 0.15f},  // the margin uses the unclamped softness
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
        EXPECT_NEAR(v.expand, c.expand, 1e-5);
        EXPECT_LE(v.shadowSoft, 1.0f);
    }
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
        EXPECT_NEAR(v.expand, c.samples > 0 ? 1.0f + c.length : 1.0f, 1e-4);
    }
}

TEST(TextStyle, ShadowAndExtrusionTogetherTakeTheLargerMargin) {
    TextStyle s;
    s.shadowColor = {0, 0, 0, 1};
    s.shadowOffset[0] = 3;
    s.extrudeColor = {1, 1, 1, 1};
    s.extrudeOffset[1] = 10;
    s.extrudeSteps = 4;
    EXPECT_NEAR(resolveTextStyle(s, 20.0f, 1.0f).expand, 11.0f, 1e-5);
    s.shadowOffset[0] = 30;
    EXPECT_NEAR(resolveTextStyle(s, 20.0f, 1.0f).expand, 31.0f, 1e-5);
}

}  // namespace
