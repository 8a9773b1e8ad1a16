// Tracked objects as the HUD reads them, and the per-frame detections they are matched to.
// Frame pixels, origin top-left, y down.
#pragma once
#include <cstdint>

struct Target {
    std::int32_t id = 0;                   // unique per instance while tracking; 1..N by slot when simulated
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box: left, top, right, bottom
    float cx = 0, cy = 0;                  // centre of mass of the detected cells (not necessarily the box centre)
    float vx = 0, vy = 0;                  // pixels per second
    float area = 0;                        // detected cells / all grid cells
    float age = 0;                         // seconds since birth
    float lost = 0;                        // seconds since last matched, 0 while matched
    float seed = 0;                        // hash01(id * 7919 + 17)
    float presence = 0;                    // fade 0..1

    // Moves the box and its centre together, as prediction and coasting do.
    void shift(float dx, float dy) {
        x0 += dx;
        x1 += dx;
        cx += dx;
        y0 += dy;
        y1 += dy;
        cy += dy;
    }
};

// Same layout as Target; a detection fills only the box, the centre and area.
struct Detection {
    std::int32_t id = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float cx = 0, cy = 0;
    float vx = 0, vy = 0;
    float area = 0;
    float age = 0;
    float lost = 0;
    float seed = 0;
    float presence = 0;
};

static_assert(sizeof(Target) == 14 * 4, "Target is fourteen 32-bit fields");
static_assert(sizeof(Detection) == sizeof(Target), "Detection mirrors Target");
