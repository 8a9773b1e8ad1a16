/*
 * Turns raw host floats into counts, codes and flags: each reader here rounds through
 * roundParamInt first, then clamps or maps the whole number.
 */
#include "core/ParamRead.h"

#include <cmath>

int roundParamInt(float value) {
    if (std::isnan(value)) return 0;
    double v = value;
    // Keeps the cast to int in range, infinities included; NaN would pass both comparisons, hence
    // the earlier test.
    if (v < -1e8) v = -1e8;
    if (v > 1e8) v = 1e8;
    return static_cast<int>(std::round(v));
}

namespace {
int clampInt(int value, int lo, int hi) { return value < lo ? lo : (value > hi ? hi : value); }
}  // namespace

int readCount(const ParamRow& entry, float value) {
    return clampInt(roundParamInt(value), static_cast<int>(entry.min), static_cast<int>(entry.max));
}

int readLookRow(float value, int rows) { return clampInt(roundParamInt(value), 0, rows - 1); }

bool readAutoOnOff(float value, bool lookFlag) {
    const int code = roundParamInt(value);
    return code == kToggleAuto ? lookFlag : code == kToggleOn;
}

int readLookFirst(float value, int lookCode) {
    const int code = roundParamInt(value);
    return code == 0 ? lookCode : code - 1;
}
