// The look table beside the schema: row order against the "Look" labels and each row's defaults.
#include <gtest/gtest.h>

#include <string>

#include "core/LookTable.h"

namespace {

TEST(LookTableTest, RowsAreTheSevenLooksInOptionOrder) {
    const char* names[kLookCount] = {"Tracking Fog", "Night Vision", "Thermal", "Point Cloud",
                                     "Ink Trails",   "Cyber HUD",    "Original"};
    for (int i = 0; i < kLookCount; ++i) EXPECT_STREQ(lookName(i), names[i]) << i;
    EXPECT_STREQ(lookName(kLookInkTrails), "Ink Trails");
    EXPECT_STREQ(lookName(kLookOriginal), "Original");
}

// One string per row: the ten "Auto" flags in field order, then box style, link shape, glow.
std::string flagsOf(const LookPreset& p) {
    std::string s;
    for (bool b : {p.autoBoxes, p.autoLabels, p.autoLinks, p.autoPoints, p.autoPointLinks, p.autoScanLine, p.autoGrid,
                   p.autoCrosshair, p.autoHudText, p.autoTrails})
        s += b ? '1' : '0';
    s += ' ';
    s += std::to_string(p.boxStyle);
    s += std::to_string(p.linkShape);
    s += p.glow ? 'g' : '-';
    return s;
}

TEST(LookTableTest, ElementDefaultsStylesAndFlags) {
    const char* expected[kLookCount] = {
        "1110000000 00-", "1110010110 12g", "1100000010 02-", "0001100000 22g",
        "0000000000 00-", "1111011111 12g", "1110000000 00-",
    };
    const float linkAlpha[kLookCount] = {0.7f, 0.55f, 0.5f, 0.5f, 0.5f, 0.55f, 0.6f};
    for (int i = 0; i < kLookCount; ++i) {
        EXPECT_EQ(flagsOf(kLookPresets[i]), expected[i]) << lookName(i);
        EXPECT_FLOAT_EQ(kLookPresets[i].linkAlpha, linkAlpha[i]) << lookName(i);
    }
}

}  // namespace
