// The registry-backed parameter source the plugin hands the HUD.
#include <gtest/gtest.h>

#include "hud/HudSettings.h"
#include "hud/RegistryHudParams.h"

TEST(RegistryHudParams, ReadsBoundIndicesAndZeroOtherwise)
{
    CFFGLPluginManager metadata;
    fx::ParamRegistry registry(metadata);
    registry.addFloatParam("Unrelated", 0.7f, 0.0f, 1.0f, nullptr);
    const int grid = registry.addOptionParam("Grid", {"Auto", "On", "Off"}, 0, "HUD");
    const int width = registry.addFloatParam("Line Width", 1.5f, 0.5f, 8.0f, "Boxes");
    RegistryHudParams params(registry);
    params.bind(HudParam::Grid, grid);
    params.bind(HudParam::LineWidth, width);
    params.bind(HudParam::Trails, 99);  // a bad index reads as 0, like the registry's own reads

    EXPECT_FLOAT_EQ(params.value(HudParam::LineWidth), 1.5f);
    EXPECT_FLOAT_EQ(params.value(HudParam::Glitch), 0.0f);  // never bound
    EXPECT_FLOAT_EQ(params.value(HudParam::Trails), 0.0f);
    registry.setFloat(static_cast<unsigned>(grid), 1.0f);
    HudFrameInput in;
    in.look = &kLookPresets[0];
    EXPECT_TRUE(resolveHudSettings(in, params).grid);
    EXPECT_FALSE(resolveHudSettings(in, params).trails);  // Auto under "Tracking Fog"
}
