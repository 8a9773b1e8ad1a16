/*
 * Checks the look table against written-out expectations, then the code that makes parameter
 * values usable: a float becomes a table row, a requested count is brought into its range. The
 * expected arrays run parallel to the table, so adding or moving a look means editing them
 * together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/CountLimits.h"
#include "looks/LookPreset.h"

namespace {

TEST(LookPresetTest, RowsAreTheSevenLooksInOptionOrder) {
    // An extra name does not compile; a missing one leaves a null pointer, which EXPECT_STREQ
    // reports as a mismatch.
    const char* names[kLookCount] = {"Tracking Fog", "Night Vision", "Thermal",  "Point Cloud",
                                     "Ink Trails",   "Cyber HUD",    "Original"};
    for (int i = 0; i < kLookCount; ++i) EXPECT_STREQ(kLookPresets[i].name, names[i]) << i;
    EXPECT_STREQ(kLookPresets[kLookInkTrails].name, "Ink Trails");
    EXPECT_STREQ(kLookPresets[kLookOriginal].name, "Original");
}

// One string per row: the ten "Auto" flags in field order, then box style, link shape, glow.
std::string flagsOf(const LookPreset& p) {
    std::string s;
    // The order here fixes the meaning of each digit. Night Vision's "1110010110 12g" reads:
    // boxes, labels, links, scan line, crosshair and HUD text on, then box style 1, link shape 2,
    // glow.
    for (bool b : {p.autoBoxes, p.autoLabels, p.autoLinks, p.autoPoints, p.autoPointLinks, p.autoScanLine,
                   p.autoGrid, p.autoCrosshair, p.autoHudText, p.autoTrails})
        s += b ? '1' : '0';
    s += ' ';
    s += std::to_string(p.boxStyle);
    s += std::to_string(p.linkShape);
    s += p.glow ? 'g' : '-';
    return s;
}

TEST(LookPresetTest, ElementDefaultsStylesAndFlags) {
    const char* expected[kLookCount] = {
        "1110000000 00-", "1110010110 12g", "1100000010 02-", "0001100000 22g",
        "0000000000 00-", "1111011111 12g", "1110000000 00-",
    };
    const float linkAlpha[kLookCount] = {0.7f, 0.55f, 0.5f, 0.5f, 0.5f, 0.55f, 0.6f};
    for (int i = 0; i < kLookCount; ++i) {
        EXPECT_EQ(flagsOf(kLookPresets[i]), expected[i]) << kLookPresets[i].name;
        EXPECT_FLOAT_EQ(kLookPresets[i].linkAlpha, linkAlpha[i]) << kLookPresets[i].name;
    }
}

TEST(LookPresetTest, RowSelection) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        bool valid;
        int row;
    };
    // Halves round up (2.5 gives 3, 2.49 gives 2) and results outside 0 to 6 stop at the nearer
    // end. NaN and an invalid value both give row 0, whatever the number.
    const Case cases[] = {
        {0.0f, true, 0},  {3.0f, true, 3},    {2.5f, true, 3},   {2.49f, true, 2}, {-0.5f, true, 0},
        {-3.0f, true, 0}, {6.0f, true, 6},    {6.6f, true, 6},   {99.0f, true, 6}, {2e8f, true, 6},
        {inf, true, 6},   {-2e8f, true, 0},   {-inf, true, 0},   {nan, true, 0},   {4.0f, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lookRowIndex(c.value, c.valid), c.row) << c.value << " valid " << c.valid;
        // Compares addresses, so lookRow must return the table's own row and not a copy.
        EXPECT_EQ(&lookRow(c.value, c.valid), &kLookPresets[c.row]);
    }
}

TEST(CountLimitsTest, SizedParametersStayInTheirRanges) {
    EXPECT_EQ(clampMaxTargets(100000000), 48);
    EXPECT_EQ(clampMaxTargets(-100000000), 1);
    EXPECT_EQ(clampMaxTargets(0), 1);
    EXPECT_EQ(clampMaxTargets(16), 16);
    EXPECT_EQ(clampLinksPerTarget(7), 6);
    EXPECT_EQ(clampLinksPerTarget(0), 1);
    EXPECT_EQ(clampLinksPerTarget(2), 2);
    // Points have a lower limit of 4 rather than 1, so 3 is raised.
    EXPECT_EQ(clampPointCount(100000000), 400);
    EXPECT_EQ(clampPointCount(3), 4);
    EXPECT_EQ(clampPointCount(120), 120);
}

}  // namespace
