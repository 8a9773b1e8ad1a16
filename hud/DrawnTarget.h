// What the HUD drew for one target on the last frame, kept as plain data beside the frame record:
// the box exactly as drawn, and the words and figures its label shows. Readers that want the
// HUD's targets outside the picture (an offline renderer exporting them) take these instead of
// recomputing the animation.
#pragma once
#include <cstdint>

struct Target;

// Where a target is in its life as the HUD fades it.
enum class TargetPhase : std::uint8_t {
    Entering,  // matched, still fading in
    Tracked,   // matched, fully shown
    Coasting,  // not matched this frame, drawn at its predicted place at full strength
    Leaving,   // not matched, fading out
};

TargetPhase targetPhase(const Target& target);
// "entering", "tracked", "coasting", "leaving".
const char* targetPhaseName(TargetPhase phase);

struct DrawnTarget {
    std::int32_t id = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the box as drawn: padding, glitch and lock-on swell applied
    float cx = 0, cy = 0;                  // where the centre cross goes
    float vx = 0, vy = 0;                  // pixels per second
    float confidence = 0;                  // the figure the "Class" and "Confidence" labels show
    const char* classWord = "";            // the word the "Class" label shows (static text)
    float age = 0;                         // seconds since birth
    TargetPhase phase = TargetPhase::Tracked;
    float opacity = 0;  // how strongly box and plate show, 0..1
};
