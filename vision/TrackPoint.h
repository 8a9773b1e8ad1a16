// A tracked feature point as the HUD reads it. Frame pixels, origin top-left, y down.
#pragma once
#include <cstdint>

struct TrackPoint {
    std::int32_t id = 0;  // from the point counter (separate from target ids); 1..M when simulated
    float x = 0, y = 0;
    float vx = 0, vy = 0;      // pixels per second
    float strength = 0;        // 0..1 relative to the frame's strongest corner
    float age = 0;             // seconds since birth
    float lost = 0;            // seconds since last matched
    float seed = 0;            // hash01(id * 0x9E3779B1)
    std::int32_t target = -1;  // index of the first target box containing the point, -1 if none
};

static_assert(sizeof(TrackPoint) == 10 * 4, "TrackPoint is ten 32-bit fields");
