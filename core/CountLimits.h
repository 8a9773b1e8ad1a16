// Limits for the integer parameters that size per-frame work. The raw reads only clamp to
// +-1e8, which would let a host ask the tracker, the simulator or the HUD for a hundred million
// targets, points or links per frame; every consumer goes through these instead.
#pragma once

constexpr int kMaxTargetsMin = 1;
constexpr int kMaxTargetsMax = 48;
constexpr int kLinksPerTargetMin = 1;
constexpr int kLinksPerTargetMax = 6;
constexpr int kPointCountMin = 4;
constexpr int kPointCountMax = 400;

inline int clampCount(int value, int lo, int hi) {
    return value < lo ? lo : (value > hi ? hi : value);
}
// "Max Targets": 1..48.
inline int clampMaxTargets(int value) { return clampCount(value, kMaxTargetsMin, kMaxTargetsMax); }
// "Links Per Target": 1..6.
inline int clampLinksPerTarget(int value) { return clampCount(value, kLinksPerTargetMin, kLinksPerTargetMax); }
// "Point Count": 4..400.
inline int clampPointCount(int value) { return clampCount(value, kPointCountMin, kPointCountMax); }
