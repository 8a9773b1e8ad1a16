// Resolution of the HUD's per-frame settings from parameters and the look.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/HudSettings.h"

namespace {

HudFrameInput lookInput(int row)
{
    HudFrameInput in;
    in.look = &kLookPresets[row];
    return in;
}

}  // namespace

TEST(HudSettings, SwitchingFogToCyberHudTurnsChromeOn)
{
    HudParamTable params;
    const HudSettings fog = resolveHudSettings(lookInput(0), params);
    const HudSettings cyber = resolveHudSettings(lookInput(5), params);
    for (bool on : {fog.grid, fog.scanLine, fog.crosshair, fog.hudText, fog.trails, fog.points})
        EXPECT_FALSE(on);
    for (bool on : {cyber.grid, cyber.scanLine, cyber.crosshair, cyber.hudText, cyber.trails, cyber.points})
        EXPECT_TRUE(on);
    EXPECT_TRUE(fog.boxes && fog.labels && fog.links);
    EXPECT_FALSE(cyber.pointLinks);
}

TEST(HudSettings, EveryElementFollowsItsOwnToggle)
{
    const HudParam toggles[] = {HudParam::Boxes, HudParam::Labels,    HudParam::Links,   HudParam::Points,
                                HudParam::PointLinks, HudParam::ScanLine, HudParam::Grid, HudParam::Crosshair,
                                HudParam::HudText, HudParam::Trails};
    for (int i = 0; i < 10; ++i) {
        HudParamTable params;
        params.set(toggles[i], 1.0f);
        const HudSettings s = resolveHudSettings(lookInput(4), params);  // "Ink Trails": everything off
        const bool on[] = {s.boxes, s.labels, s.links, s.points, s.pointLinks,
                           s.scanLine, s.grid, s.crosshair, s.hudText, s.trails};
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(on[k], k == i) << i << " " << k;
    }
}

TEST(HudSettings, BoxStyleAndLinkShapeFollowLookOrPickCode)
{
    HudParamTable params;
    EXPECT_EQ(resolveHudSettings(lookInput(3), params).boxStyle, BoxBrackets);
    EXPECT_EQ(resolveHudSettings(lookInput(5), params).linkShape, ShapeStraight);
    params.set(HudParam::BoxStyle, 6.0f);
    params.set(HudParam::LinkShape, 2.0f);
    const HudSettings s = resolveHudSettings(lookInput(3), params);
    EXPECT_EQ(s.boxStyle, BoxFilled);
    EXPECT_EQ(s.linkShape, ShapeArc);
    params.set(HudParam::BoxStyle, 1e30f);
    EXPECT_EQ(resolveHudSettings(lookInput(3), params).boxStyle, 99999999);  // clamped, draws Thin
}

TEST(HudSettings, LinksPerTargetIsClamped)
{
    HudParamTable params;
    const std::pair<float, int> cases[] = {{2.0f, 2}, {0.0f, 1}, {-5.0f, 1}, {6.4f, 6}, {1e30f, 6}, {NAN, 1}};
    for (auto [value, k] : cases) {
        params.set(HudParam::LinksPerTarget, value);
        EXPECT_EQ(resolveHudSettings(lookInput(0), params).linksPerTarget, k) << value;
    }
}

TEST(HudSettings, CustomColorsPickLabelTextByAccentLuma)
{
    HudFrameInput in = lookInput(5);
    in.customColors = true;
    in.mainColor = {0.1f, 0.2f, 0.3f};
    in.accentColor = {1, 1, 0};  // luma 0.9278
    HudParamTable params;
    HudSettings s = resolveHudSettings(in, params);
    EXPECT_FLOAT_EQ(s.colors.labelText.r + s.colors.labelText.g + s.colors.labelText.b, 0.0f);
    EXPECT_FLOAT_EQ(s.colors.hud.b, 0.3f);
    EXPECT_FLOAT_EQ(s.colors.link.g, 0.2f);
    EXPECT_FLOAT_EQ(s.colors.point.r, 0.1f);
    EXPECT_FLOAT_EQ(s.colors.labelBack.g, 1.0f);
    EXPECT_FLOAT_EQ(s.colors.accent.r, 1.0f);
    EXPECT_TRUE(s.glow);  // flags stay the look's
    in.accentColor = {0, 0, 1};  // luma 0.0722
    s = resolveHudSettings(in, params);
    EXPECT_FLOAT_EQ(s.colors.labelText.r + s.colors.labelText.g + s.colors.labelText.b, 3.0f);
    in.customColors = false;
    s = resolveHudSettings(in, params);
    EXPECT_FLOAT_EQ(s.colors.labelText.r, 0.85f);
}

TEST(HudSettings, LineWidthFollowsScale)
{
    HudFrameInput in = lookInput(0);
    in.scale = 2.0f;
    HudParamTable params;
    params.set(HudParam::LineWidth, 0.5f);
    EXPECT_FLOAT_EQ(resolveHudSettings(in, params).lineWidthPx, 1.0f);
}
