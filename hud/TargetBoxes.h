// Target boxes: the padded, glitching, lock-on animated box around each visible target, tinted
// toward the accent colour on the beat, drawn in one of six styles. The animated box also places
// the target's label.
#pragma once
#include <cstdint>

#include "hud/HudSettings.h"

class Draw2D;
struct Target;

// The beat clock as the boxes use it.
struct BeatClock {
    float beatPhase = 0.0f;  // 0 at each beat
    std::uint32_t beat = 0;  // beat counter truncated to 32 bits
    bool moving = true;      // false while the host's bar phase stands still: no beat to glitch on
};

// beatCount as the 32-bit counter the glitch hashes with (wrapping; negative or NaN reads as 0).
std::uint32_t beatCounter(double beatCount);

struct AnimatedBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    LookRgb color{};   // hudColor tinted toward the accent by the beat
    float stroke = 0;  // s
};

// Horizontal glitch jump of a target on this beat, 0 outside the first 18 % of the beat, while
// the beat stands still, or when the target's hash is above the glitch amount.
float glitchOffset(std::int32_t id, const BeatClock& clock, float glitch, float scale);

// The box as drawn this frame (padding, glitch, lock-on swell, beat tint). Callers skip targets
// whose presence is at most 0.01 before asking.
AnimatedBox animateBox(const Target& target, const HudSettings& s, const BeatClock& clock);

// Halo (when the look glows), the style's primitives and, for Corners and Brackets, the centre cross.
void drawTargetBox(Draw2D& draw, const Target& target, const AnimatedBox& box, const HudSettings& s, double time);
