// What the frame pipeline hands the HUD each frame: the decisions it already made for the
// composite pass (look row, scale, flash, colour mode) plus the frame's size, clocks and the
// vision results the HUD draws.
#pragma once
#include <cstddef>
#include <cstdint>

#include "looks/LookPreset.h"

struct Target;
struct TrackPoint;

struct HudFrameInput {
    const LookPreset* look = &kLookPresets[0];  // active row; null reads as row 0
    float scale = 1.0f;                         // max(output height / 1080, 0.5)
    float flash = 0.0f;                         // beat flash, 0 when "Flash On Beat" is off
    bool customColors = false;                  // "Colors" is "Custom"
    LookRgb mainColor{0.2f, 0.95f, 1.0f};       // "Main Color"
    LookRgb accentColor{1.0f, 0.25f, 0.5f};     // "Accent Color"
};

// Frame size, clocks and the tracked objects, all in output pixels (origin top-left, y down).
struct HudFrame {
    std::int32_t width = 1;
    std::int32_t height = 1;
    double time = 0.0;       // elapsed time, seconds
    float beatPhase = 0.0f;  // 0 at each beat, rising toward 1
    double beatCount = 0.0;  // beats seen so far
    bool beatMoving = false; // the host's bar phase moved since the previous frame
    float bpm = 120.0f;
    const Target* targets = nullptr;  // sorted by id
    std::size_t targetCount = 0;
    const TrackPoint* points = nullptr;  // sorted by id
    std::size_t pointCount = 0;
};
