// What the frame pipeline hands the HUD each frame besides its settings: the frame's size, clocks
// and the vision results the HUD draws.
#pragma once
#include <cstddef>
#include <cstdint>

struct Target;
struct TrackPoint;

// Frame size, clocks and the tracked objects, all in output pixels (origin top-left, y down).
struct HudFrame {
    std::int32_t width = 1;
    std::int32_t height = 1;
    double time = 0.0;        // elapsed time, seconds
    float beatPhase = 0.0f;   // 0 at each beat, rising toward 1
    double beatCount = 0.0;   // beats seen so far
    bool beatMoving = false;  // the host's bar phase moved since the previous frame
    float bpm = 120.0f;
    const Target* targets = nullptr;  // sorted by id
    std::size_t targetCount = 0;
    const TrackPoint* points = nullptr;  // sorted by id
    std::size_t pointCount = 0;
};
