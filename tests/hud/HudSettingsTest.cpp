// The HUD's per-frame settings as the frame's resolver makes them from host values and the look.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/HudSettings.h"
#include "tests/support/SettingsRig.h"

namespace {

using testfx::SettingsRig;

// Nothing is set on the rig, so each toggle sits at its default and the look alone decides. The
// two looks are picked by index, 0 for fog and 5 for cyber.
TEST(HudSettings, SwitchingFogToCyberHudTurnsChromeOn) {
    SettingsRig params;
    const HudSettings fog = params.hud(0);
    const HudSettings cyber = params.hud(5);
    for (bool on : {fog.grid, fog.scanLine, fog.crosshair, fog.hudText, fog.trails, fog.points}) EXPECT_FALSE(on);
    for (bool on : {cyber.grid, cyber.scanLine, cyber.crosshair, cyber.hudText, cyber.trails, cyber.points})
        EXPECT_TRUE(on);
    // Boxes, labels and links stay on under fog, so that look drops the chrome without hiding the
    // tracking itself.
    EXPECT_TRUE(fog.boxes && fog.labels && fog.links);
    // Point links stay off even under cyber, so turning the chrome on does not mean turning
    // everything on.
    EXPECT_FALSE(cyber.pointLinks);
}

// Each toggle switches its own element, under every look: "Auto" follows the look's flag, "On"
// and "Off" (and any other code) override it.
TEST(HudSettings, EveryElementFollowsItsOwnToggle) {
    // Pointers to members tie a parameter to the setting it drives and to the look flag it falls
    // back on, so one loop can check every row. A new toggle is covered once it has a row here.
    struct Toggle {
        ParamId id;
        bool HudSettings::*on;
        bool LookPreset::*flag;
    };
    const Toggle toggles[] = {
        {ParamId::Boxes, &HudSettings::boxes, &LookPreset::autoBoxes},
        {ParamId::Labels, &HudSettings::labels, &LookPreset::autoLabels},
        {ParamId::Links, &HudSettings::links, &LookPreset::autoLinks},
        {ParamId::Points, &HudSettings::points, &LookPreset::autoPoints},
        {ParamId::PointLinks, &HudSettings::pointLinks, &LookPreset::autoPointLinks},
        {ParamId::ScanLine, &HudSettings::scanLine, &LookPreset::autoScanLine},
        {ParamId::Grid, &HudSettings::grid, &LookPreset::autoGrid},
        {ParamId::Crosshair, &HudSettings::crosshair, &LookPreset::autoCrosshair},
        {ParamId::HudText, &HudSettings::hudText, &LookPreset::autoHudText},
        {ParamId::Trails, &HudSettings::trails, &LookPreset::autoTrails},
    };
    for (int look = 0; look < kLookCount; ++look) {
        for (const Toggle& changed : toggles) {
            // 0 is "Auto", 1 is "On" and 2 is "Off". 1.4 must read as code 1, so it means on,
            // while 1e30 matches no known code and must read as off.
            for (float value : {0.0f, 1.0f, 2.0f, 1.4f, 1e30f}) {
                // A fresh rig for each value keeps the override from one pass out of the next.
                SettingsRig params;
                params.set(changed.id, value);
                const HudSettings s = params.hud(look);
                // All rows are read back after a single change, so an override that leaks into
                // another element fails as well as one that has no effect.
                for (const Toggle& t : toggles) {
                    const bool autoOn = kLookPresets[look].*t.flag;
                    // Rows are told apart by address. An untouched row keeps the look's flag, and
                    // so does the changed row at 0; otherwise only 1 and 1.4 turn it on. With 2
                    // set on a look whose flag is true, the changed row wants false and the others
                    // still want their own flags.
                    const bool want = &t != &changed ? autoOn : value == 0.0f ? autoOn : value == 1.0f || value == 1.4f;
                    EXPECT_EQ(s.*t.on, want) << lookName(look) << ": " << paramRow(changed.id).name << " = " << value
                                             << ", read " << paramRow(t.id).name;
                }
            }
        }
    }
}

// While both parameters are at their defaults, the look supplies the style and the shape. Once a
// code is picked it wins, although the look passed in is still 3.
TEST(HudSettings, BoxStyleAndLinkShapeFollowLookOrPickCode) {
    SettingsRig params;
    EXPECT_EQ(params.hud(3).boxStyle, BoxBrackets);
    EXPECT_EQ(params.hud(5).linkShape, ShapeStraight);
    params.set(ParamId::BoxStyle, 6.0f);
    params.set(ParamId::LinkShape, 2.0f);
    const HudSettings s = params.hud(3);
    EXPECT_EQ(s.boxStyle, BoxFilled);
    EXPECT_EQ(s.linkShape, ShapeArc);
    // Converting a float this large straight to an integer is undefined in C++, so the value has
    // to be bounded before the conversion.
    params.set(ParamId::BoxStyle, 1e30f);
    EXPECT_EQ(params.hud(3).boxStyle, 99999999);  // clamped, draws Thin
}

// The result stays within 1 to 6 whatever the host sends: 0 and -5 come up to 1, and 1e30 comes
// down to 6. NaN compares false with everything, so the clamp has to be written in a way that
// still lands it on 1.
TEST(HudSettings, LinksPerTargetIsClamped) {
    SettingsRig params;
    const std::pair<float, int> cases[] = {{2.0f, 2}, {0.0f, 1}, {-5.0f, 1}, {6.4f, 6}, {1e30f, 6}, {NAN, 1}};
    for (auto [value, k] : cases) {
        params.set(ParamId::LinksPerTarget, value);
        EXPECT_EQ(params.hud(0).linksPerTarget, k) << value;
    }
}

// Under custom colours the main colour feeds the HUD, links and points, and the accent feeds the
// label plate. Label text is not set by the host: it turns black on a bright accent and white on a
// dark one, so that it stays readable.
TEST(HudSettings, CustomColorsPickLabelTextByAccentLuma) {
    SettingsRig params;
    params.set(ParamId::Colors, 1.0f);  // "Custom"
    const float main[3] = {0.1f, 0.2f, 0.3f};
    // The third argument of set picks the colour channel, 0 to 2 for red, green and blue.
    for (int c = 0; c < 3; ++c) params.set(ParamId::MainColor, main[c], c);
    const auto accent = [&](float r, float g, float b) {
        params.set(ParamId::AccentColor, r, 0);
        params.set(ParamId::AccentColor, g, 1);
        params.set(ParamId::AccentColor, b, 2);
    };
    // Red and green weigh 0.2126 + 0.7152, which puts yellow on the bright side. Blue alone weighs
    // 0.0722 and falls on the dark side.
    accent(1, 1, 0);  // luma 0.9278
    HudSettings s = params.hud(5);
    EXPECT_FLOAT_EQ(s.colors.labelText.r + s.colors.labelText.g + s.colors.labelText.b, 0.0f);
    EXPECT_FLOAT_EQ(s.colors.hud.b, 0.3f);
    EXPECT_FLOAT_EQ(s.colors.link.g, 0.2f);
    EXPECT_FLOAT_EQ(s.colors.point.r, 0.1f);
    EXPECT_FLOAT_EQ(s.colors.labelBack.g, 1.0f);
    EXPECT_FLOAT_EQ(s.colors.accent.r, 1.0f);
    EXPECT_TRUE(s.glow);  // flags stay the look's
    accent(0, 0, 1);      // luma 0.0722
    s = params.hud(5);
    EXPECT_FLOAT_EQ(s.colors.labelText.r + s.colors.labelText.g + s.colors.labelText.b, 3.0f);
    // The custom channels are still stored at this point, so this checks that code 0 ignores them
    // and brings back the look's own palette.
    params.set(ParamId::Colors, 0.0f);
    s = params.hud(5);
    EXPECT_FLOAT_EQ(s.colors.labelText.r, 0.85f);
}

// The width is the parameter times the scale, with the scale held at 0.5 or more: 0.5 * 2 gives 1,
// while a scale of 0.25 gives 0.5 * 0.5 = 0.25 and not 0.125.
TEST(HudSettings, LineWidthFollowsScale) {
    SettingsRig params;
    params.set(ParamId::LineWidth, 0.5f);
    EXPECT_FLOAT_EQ(params.hud(0, 2.0f).lineWidthPx, 1.0f);
    EXPECT_FLOAT_EQ(params.hud(0, 0.25f).lineWidthPx, 0.25f);  // the scale stops at 0.5
}

}  // namespace
