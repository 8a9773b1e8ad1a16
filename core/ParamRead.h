// The reading rules the frame applies to raw host values (see ParamRead in core/ParamSchema.h).
// Raw values are finite: the registry stores a non-finite value as 0.
#pragma once
#include "core/ParamSchema.h"

// Rounds half away from zero after clamping to [-1e8, 1e8]; NaN gives 0. Every whole-number
// read goes through this one rule.
int roundParamInt(float value);

// ParamRead::Count: rounded, then clamped to the row's declared range.
int readCount(const ParamRow& entry, float value);
// ParamRead::LookRow: rounded and clamped to 0..rows-1.
int readLookRow(float value, int rows);
// ParamRead::AutoOnOff: rounded 0 follows `lookFlag`, 1 is on, anything else off.
bool readAutoOnOff(float value, bool lookFlag);
// ParamRead::LookFirst: rounded 0 takes `lookCode`, n >= 1 code n - 1.
int readLookFirst(float value, int lookCode);
// ParamRead::Switch: on above 0.5 (NaN off).
inline bool readSwitch(float value) { return value > 0.5f; }
