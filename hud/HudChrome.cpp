/*
 * Draws the frame-wide HUD elements as Draw2D primitives and formats the status strings. The
 * functions keep no state here: motion is computed from the time passed in, and the only memory
 * between frames is the TrailHistory given to drawTrails. Stroke widths and margins follow the
 * settings' scale. HudOverlay calls the draw functions in picture order, and uses statusTextSize
 * and statusMargin to place its text beside the record dot drawn here.
 */
#include "hud/HudChrome.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "draw/Draw2D.h"
#include "hud/HudColor.h"
#include "hud/TrailHistory.h"
#include "vision/Target.h"

namespace {

constexpr float kPi = 3.14159265358979f;

}  // namespace

void drawGrid(Draw2D& draw, const HudSettings& s, int width, int height) {
    const double W = width;
    const double H = height;
    const double c = H / 12.0;
    // A zero height would turn the fmod results into NaN, and a negative one would step the
    // vertical lines leftward, never reaching W.
    if (!(c > 0.0)) return;
    const float w = s.scale;
    const Draw2DColor line = rgba(s.colors.hud, 0.1f);
    // Positions are start + i * step rather than a running sum, so the last lines land exactly.
    const double y0 = std::fmod(H / 2.0, c);
    for (int i = 0; y0 + i * c < H; ++i) {
        const auto y = static_cast<float>(y0 + i * c);
        draw.line(0.0f, y, static_cast<float>(W), y, w, line);
    }
    // The remainder puts one line exactly on the centre. At 1920 x 1080, c is 90 and x0 is 960 mod
    // 90 = 60, so the eleventh line falls at 60 + 10 * 90 = 960.
    const double x0 = std::fmod(W / 2.0, c);
    for (int i = 0; x0 + i * c < W; ++i) {
        const auto x = static_cast<float>(x0 + i * c);
        draw.line(x, 0.0f, x, static_cast<float>(H), w, line);
    }
    const Draw2DColor tick = rgba(s.colors.hud, 0.35f);
    const double step = c / 4.0;
    const double t0 = std::fmod(W / 2.0, step);
    for (int i = 0; t0 + i * step < W; ++i) {
        const double x = t0 + i * step;
        // fmod keeps the sign of its first argument, so 10000 cells are added to keep positions
        // left of the centre positive. With c = 90 and W = 1920, x = 15 gives 45, a short tick,
        // and x = 60 gives 0, a long one.
        const double r = std::fmod(x - W / 2.0 + 10000.0 * c, c);
        // A tick on a grid line leaves a remainder near 0 or, by rounding, just under c.
        const bool onGridLine = r < 1.0 || r > c - 1.0;
        const float length = (onGridLine ? 14.0f : 6.0f) * s.scale;
        draw.line(static_cast<float>(x), 0.0f, static_cast<float>(x), length, w, tick);
    }
}

void drawTrails(Draw2D& draw, TrailHistory& history, const Target* t, std::size_t count, const HudSettings& s) {
    history.record(t, count);
    for (std::size_t k = 0; t && k < count; ++k) {
        const TrailHistory::Trail* trail = history.find(t[k].id);
        if (!trail || trail->size() < 2) continue;
        const auto n = static_cast<float>(trail->size());
        for (std::size_t i = 1; i < trail->size(); ++i) {
            // f stays below 1: a trail of 5 points runs from 0.2 to 0.8, so width grows from 0.7
            // to 1.3 line widths and alpha from 0.12 to 0.48 times presence.
            const float f = static_cast<float>(i) / n;
            const auto& a = (*trail)[i - 1];
            const auto& b = (*trail)[i];
            draw.line(a.x, a.y, b.x, b.y, (f + 0.5f) * s.lineWidthPx, rgba(s.colors.accent, 0.6f * f * t[k].presence));
        }
    }
    history.prune(t, count);
}

int largestTarget(const Target* t, std::size_t count) {
    // Callers must rule out -1 before using the result as an index.
    if (!t || count == 0) return -1;
    int best = 0;
    for (std::size_t i = 1; i < count; ++i)
        if (t[i].area > t[best].area) best = static_cast<int>(i);
    return best;
}

void drawCrosshair(Draw2D& draw, const Target& t, const HudSettings& s, int width, int height, double time) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float g = 8.0f * s.scale;
    const Draw2DColor dashed = rgba(s.colors.accent, 0.55f * t.presence);
    const float dash = 6.0f * s.scale;
    // The four arms run from the frame edges and stop g short of the target's own box, not the
    // padded and animated box that HudOverlay draws.
    draw.line(0.0f, t.cy, t.x0 - g, t.cy, s.scale, dashed, dash, 0.0f);
    draw.line(t.x1 + g, t.cy, W, t.cy, s.scale, dashed, dash, 0.0f);
    draw.line(t.cx, 0.0f, t.cx, t.y0 - g, s.scale, dashed, dash, 0.0f);
    draw.line(t.cx, t.y1 + g, t.cx, H, s.scale, dashed, dash, 0.0f);

    // For a square box of side 100 the radius is 62: outside the sides (50) but inside the corners
    // (about 70.7).
    const float radius = 0.62f * std::max(t.x1 - t.x0, t.y1 - t.y0);
    const Draw2DColor ring = rgba(s.colors.accent, 0.9f * t.presence);
    // The angle only matters modulo a turn; reducing it in double keeps long sessions precise.
    const auto start = static_cast<float>(std::fmod(time * 1.5, 2.0 * 3.141592653589793));
    // Two arcs half a turn apart, turning at 1.5 radians per second, about 4.2 seconds per turn.
    draw.arc(t.cx, t.cy, radius, 1.6f * s.scale, start, 0.5f * kPi, ring);
    draw.arc(t.cx, t.cy, radius, 1.6f * s.scale, start + kPi, 0.5f * kPi, ring);
}

// The branches meet at 30 bpm, where 240 / 30 is also 8, so the period does not jump there. Zero,
// negative and NaN tempos take the 8 second branch; 120 bpm gives 2 seconds.
double scanPeriod(float bpm) { return bpm > 30.0f ? 240.0 / bpm : 8.0; }

float scanLineY(double time, float bpm, int height, float scale) {
    const double x = time / scanPeriod(bpm);
    // floor, unlike truncation, keeps the phase from going negative when time is negative.
    const double f = x - std::floor(x);
    return static_cast<float>((height + 80.0 * scale) * f - 40.0 * scale);
}

void drawScanLine(Draw2D& draw, const HudSettings& s, int width, int height, double time, float bpm) {
    const float y = scanLineY(time, bpm, height, s.scale);
    const float W = static_cast<float>(width);
    draw.line(0.0f, y, W, y, 1.5f * s.scale, rgba(s.colors.hud, 0.85f));
    // The tail lines are as thick as their spacing, so they join into one band fading from alpha
    // 0.175 to 0.0175. When the sweep ends 40 x scale below the frame, the last tail line is
    // centred on the bottom edge.
    for (int j = 1; j <= 10; ++j) {
        const float ty = y - 4.0f * static_cast<float>(j) * s.scale;
        draw.line(0.0f, ty, W, ty, 4.0f * s.scale, rgba(s.colors.hud, static_cast<float>(11 - j) * 0.05f * 0.35f));
    }
}

void formatStatusLines(std::size_t targets, std::size_t points, float bpm, double time, StatusLines& out) {
    // Our own formats only; the counts are bounded by the vision limits but printed safely anyway.
    const int nTargets = static_cast<int>(std::min<std::size_t>(targets, 999999));
    const int nPoints = static_cast<int>(std::min<std::size_t>(points, 999999));
    // Casting a NaN or infinite time to an integer is undefined, so those and negative times count
    // as 0.
    if (!(time >= 0.0) || !std::isfinite(time)) time = 0.0;
    const auto secs = static_cast<std::int64_t>(std::min(time, 9.0e15));
    // The fraction is below 1, so frames stay within 0..29. A time of 3725.5 prints as
    // 01:02:05:15, and the hours wrap at 24.
    const auto frames = static_cast<int>(30.0 * (time - std::floor(time)));
    char buf[128];

    std::snprintf(buf, sizeof buf, "REC   TRACKING %02d", nTargets);
    out.rec.assign(buf);
    std::snprintf(buf, sizeof buf, "TC %02d:%02d:%02d:%02d", static_cast<int>((secs / 3600) % 24),
                  static_cast<int>((secs / 60) % 60), static_cast<int>(secs % 60), frames);
    out.timecode.assign(buf);
    std::snprintf(buf, sizeof buf, "OBJ %02d   PTS %03d   BPM %.0f", nTargets, nPoints, static_cast<double>(bpm));
    out.counts.assign(buf);
    // The position is made from time alone, drifting at most 0.0003 around a fixed point, which
    // shows only in the last printed decimals.
    std::snprintf(buf, sizeof buf, "%.4f N  %.4f E", 10.7769 + 0.0003 * std::sin(0.3 * time),
                  106.7009 + 0.0003 * std::cos(0.27 * time));
    out.position.assign(buf);
}

// Below scale 0.75 the text stops shrinking while the margin goes on: at 0.5 it is 11.25 pixels
// rather than 7.5.
float statusTextSize(const HudSettings& s) { return std::max(s.scale, 0.75f) * 15.0f * s.labelSize; }

float statusMargin(const HudSettings& s) { return 22.0f * s.scale; }

void drawFrameMarks(Draw2D& draw, const HudSettings& s, int width, int height, double time) {
    const float inset = 11.0f * s.scale;
    draw.corners(inset, inset, static_cast<float>(width) - inset, static_cast<float>(height) - inset, 40.0f * s.scale,
                 2.0f * s.scale, rgba(s.colors.hud, 0.7f));
    if (time - std::floor(time) < 0.5) {
        const float S = statusTextSize(s);
        const float m = statusMargin(s);
        // The dot spans m + 0.04 S to m + 0.6 S, left of the first status line, which
        // recordStatusText starts at m + 0.9 S. Change the two together.
        draw.disc(m + 0.32f * S, m + 0.62f * S, 0.28f * S, {1.0f, 0.15f, 0.12f, 1.0f}, 1.0f);
    }
}
