/*
 * Computes the animated box of a target and draws it. animateBox applies padding, glitch jump,
 * lock-on swell and beat tint to the raw box, and drawTargetBox turns the result into primitives
 * for the chosen style. Nothing is remembered between frames: the motion follows from the target,
 * the settings and the clock, with hashes of id and beat in place of stored random numbers.
 */
#include "hud/TargetBoxes.h"

#include <algorithm>
#include <cmath>

#include "draw/Draw2D.h"
#include "hud/HudColor.h"
#include "core/Hash01.h"
#include "vision/Target.h"

// The value is wrapped before the cast because converting an out-of-range double to an integer is
// undefined. 4294967298.7 becomes 2.
std::uint32_t beatCounter(double beatCount) {
    if (!(beatCount >= 0.0) || !std::isfinite(beatCount)) return 0;
    return static_cast<std::uint32_t>(std::fmod(std::trunc(beatCount), 4294967296.0));
}

// Two separate hashes decide whether the target jumps on this beat and how far, so the jump holds
// still for its whole window. The glitch amount sets both chance and size: at 0.5 and scale 1, a
// second hash of 0.9 moves the box 0.4 * 80 * 0.5 = 16 pixels.
float glitchOffset(std::int32_t id, const BeatClock& clock, float glitch, float scale) {
    if (!clock.moving || !(glitch > 0.0f) || !(clock.beatPhase < 0.18f)) return 0.0f;
    const auto uid = static_cast<std::uint32_t>(id);
    if (!(glitch > hash01(uid * 733u + clock.beat * 97u))) return 0.0f;
    return (hash01(uid * 17u + clock.beat * 13u) - 0.5f) * 80.0f * scale * glitch;
}

AnimatedBox animateBox(const Target& t, const HudSettings& s, const BeatClock& clock) {
    const float w = t.x1 - t.x0;
    const float h = t.y1 - t.y0;
    const float p = s.boxPadding;
    AnimatedBox b;
    // Padding is a share of the raw side added at both ends: 0.1 turns a width of 200 into 240.
    b.x0 = t.x0 - p * w;
    b.x1 = t.x1 + p * w;
    b.y0 = t.y0 - p * h;
    b.y1 = t.y1 + p * h;

    const float jump = glitchOffset(t.id, clock, s.glitch, s.scale);
    b.x0 += jump;
    b.x1 += jump;

    // The box starts larger and closes in as presence rises, eased by a smoothstep. At presence
    // 0.5, k is 0.175, which adds 35 pixels at each side of a target 200 wide. The swell is
    // measured from the raw size, so padding does not enlarge it.
    if (s.lockOn && t.presence < 1.0f) {
        const float smooth = t.presence * t.presence * (3.0f - 2.0f * t.presence);
        const float k = (1.0f - smooth) * 0.35f;
        b.x0 -= k * w;
        b.x1 += k * w;
        b.y0 -= k * h;
        b.y1 += k * h;
    }

    // The seed makes targets flash with different strength. With flash 1 and seed 0.5, f is 0.8:
    // the colour moves 56 % toward the accent and the stroke grows 1.64 times.
    const float f = (0.4f * t.seed + 0.6f) * s.flash;
    b.color = mixRgb(s.colors.hud, s.colors.accent, 0.7f * f);
    b.stroke = (1.0f + 0.8f * f) * s.lineWidthPx;
    return b;
}

namespace {

// Centred on the target itself, not the animated box, so it stays in place when a glitch moves the
// box sideways.
void centreCross(Draw2D& draw, const Target& t, float stroke, float scale, Draw2DColor c) {
    const float arm = 5.0f * scale;
    const float width = std::max(0.7f * stroke, 0.8f);
    draw.line(t.cx - arm, t.cy, t.cx + arm, t.cy, width, c);
    draw.line(t.cx, t.cy - arm, t.cx, t.cy + arm, width, c);
}

}  // namespace

void drawTargetBox(Draw2D& draw, const Target& t, const AnimatedBox& b, const HudSettings& s, double time) {
    const float s1 = b.stroke;
    const float hs = 0.5f * s1;
    const float scale = s.scale;
    const float alpha = t.presence;
    const Draw2DColor c = rgba(b.color, alpha);

    // The halo is appended before the style so that the sharp lines cover it.
    if (s.glow) {
        const Draw2DColor halo = rgba(b.color, 0.16f * alpha);
        const float hw = 5.0f * s1;
        draw.softLine(b.x0, b.y0, b.x1, b.y0, hw, halo);
        draw.softLine(b.x1, b.y0, b.x1, b.y1, hw, halo);
        draw.softLine(b.x1, b.y1, b.x0, b.y1, hw, halo);
        draw.softLine(b.x0, b.y1, b.x0, b.y0, hw, halo);
    }

    // Corner and foot lengths follow the shorter side, so the two ends of an edge cannot meet on a
    // narrow box.
    const float minSide = std::min(b.x1 - b.x0, b.y1 - b.y0);
    switch (s.boxStyle) {
        case BoxCorners:
            draw.corners(b.x0, b.y0, b.x1, b.y1, 0.22f * minSide, 1.3f * s1, c);
            centreCross(draw, t, s1, scale, c);
            break;
        case BoxBrackets: {
            const float foot = 0.12f * minSide;
            draw.fillRect(b.x0 - hs, b.y0, b.x0 + hs, b.y1, c);
            draw.fillRect(b.x1 - hs, b.y0, b.x1 + hs, b.y1, c);
            draw.fillRect(b.x0, b.y0 - hs, b.x0 + foot, b.y0 + hs, c);
            draw.fillRect(b.x0, b.y1 - hs, b.x0 + foot, b.y1 + hs, c);
            draw.fillRect(b.x1 - foot, b.y0 - hs, b.x1, b.y0 + hs, c);
            draw.fillRect(b.x1 - foot, b.y1 - hs, b.x1, b.y1 + hs, c);
            centreCross(draw, t, s1, scale, c);
            break;
        }
        case BoxDashed: {
            // The pattern repeats every period, so the phase is kept small: a float phase of hours of
            // marching would lose the sub-pixel precision the dashes need.
            const double period = 9.0 * scale;
            // At scale 1 the period is 9, so after one second the phase is 30 mod 9 = 3. A zero
            // period would make fmod return NaN.
            const double phase = period > 0.0 ? std::fmod(time * 30.0 * scale, period) : 0.0;
            draw.rectOutline(b.x0, b.y0, b.x1, b.y1, s1, c, static_cast<float>(period), static_cast<float>(phase));
        } break;
        case BoxDouble: {
            draw.rectOutline(b.x0, b.y0, b.x1, b.y1, s1, c);
            const float gap = 4.0f * scale;
            draw.rectOutline(b.x0 - gap, b.y0 - gap, b.x1 + gap, b.y1 + gap, std::max(0.6f * s1, 0.7f),
                             rgba(b.color, 0.5f * alpha));
            break;
        }
        case BoxFilled:
            draw.fillRect(b.x0, b.y0, b.x1, b.y1, rgba(b.color, 0.22f * alpha));
            draw.rectOutline(b.x0, b.y0, b.x1, b.y1, s1, c);
            break;
        default:  // Thin, and any code beyond the list
            draw.rectOutline(b.x0, b.y0, b.x1, b.y1, s1, c);
            break;
    }
}
