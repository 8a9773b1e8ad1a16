// The reading rules the frame applies to raw host values (core/ParamRead.h): whole numbers, the
// toggle rule, look rows, look-first options, counts and switches.
#include <gtest/gtest.h>

#include <cmath>

#include "core/ParamRead.h"

namespace {

TEST(ParamReading, IntegerReadsClampAndRoundHalfAwayFromZero) {
    const struct {
        float in;
        int out;
    } cases[] = {{2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {1e9f, 100000000}, {-1e9f, -100000000}, {std::nanf(""), 0}};
    for (const auto& k : cases) EXPECT_EQ(roundParamInt(k.in), k.out) << k.in;
}

// The one toggle rule, read by the effect's feature points and by every HUD element. The registry
// stores a non-finite value as 0, so only finite values reach it; NaN would read as Auto.
TEST(ParamReading, ToggleRule) {
    const struct {
        float value;
        bool lookFlag;
        bool on;
    } cases[] = {
        {0.0f, true, true},   {0.0f, false, false}, {0.4f, true, true},          {0.49f, false, false},
        {1.0f, false, true},  {0.5f, false, true},  {1.49f, false, true},        {1.5f, true, false},
        {2.0f, true, false},  {-0.5f, true, false}, {-1.0f, true, false},        {2e8f, true, false},
        {-2e8f, true, false}, {1e30f, true, false}, {std::nanf(""), true, true},
    };
    for (const auto& k : cases) EXPECT_EQ(readAutoOnOff(k.value, k.lookFlag), k.on) << k.value << " " << k.lookFlag;
}

// The row rules: "Look" and the look-first options shift by one past "Auto", counts stay in the
// row's declared range, switches turn on only above one half.
TEST(ParamReading, LookRowsLookFirstCountsAndSwitches) {
    const struct {
        float in;
        int lookRow;    // readLookRow(in, 7)
        int lookFirst;  // readLookFirst(in, 4)
        int count;      // readCount of a row declared 1..48
    } cases[] = {
        {0.0f, 0, 4, 1}, {0.49f, 0, 4, 1},  {0.5f, 1, 0, 1},    {2.0f, 2, 1, 2},         {6.5f, 6, 6, 7},
        {7.0f, 6, 6, 7}, {-3.0f, 0, -4, 1}, {60.0f, 6, 59, 48}, {1e9f, 6, 99999999, 48}, {std::nanf(""), 0, 4, 1},
    };
    ParamRow row{};
    row.min = 1.0f;
    row.max = 48.0f;
    for (const auto& k : cases) {
        EXPECT_EQ(readLookRow(k.in, 7), k.lookRow) << k.in;
        EXPECT_EQ(readLookFirst(k.in, 4), k.lookFirst) << k.in;
        EXPECT_EQ(readCount(row, k.in), k.count) << k.in;
    }
    const struct {
        float in;
        bool on;
    } switches[] = {{0.0f, false}, {0.5f, false}, {0.51f, true}, {1.0f, true}, {-1.0f, false}, {std::nanf(""), false}};
    for (const auto& k : switches) EXPECT_EQ(readSwitch(k.in), k.on) << k.in;
}

}  // namespace
