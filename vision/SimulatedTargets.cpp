/*
 * Places target boxes on sine paths of the frame time, with per-slot constants hashed from the
 * slot index, then puts each point inside the box of one target. Targets are written first because
 * the points read the finished boxes. Positions depend on time, settings and frame size alone,
 * while age, presence and target velocity build on what the slot held before, so the caller has to
 * pass the same vectors each frame.
 */
#include "vision/SimulatedTargets.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/Hash01.h"

namespace {

// Single-precision argument, evaluated in double and rounded back, so every platform's sinf
// gives the same paths.
float sine(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }

// Offset a and stride b give each attribute its own hash sequence over the slots: a = 3, b = 911
// hashes 1825 for slot 2.
float hashAt(std::uint32_t a, std::uint32_t b, std::uint32_t i) { return hash01(a + b * i); }

}  // namespace

void SimulatedTargets::simulate(std::vector<Target>& targets, std::vector<TrackPoint>& points,
                                const VisionSettings& settings, double time, float dt, int frameWidth,
                                int frameHeight) {
    const float W = static_cast<float>(std::max(frameWidth, 0));
    const float H = static_cast<float>(std::max(frameHeight, 0));
    const float T = static_cast<float>(time);
    const float step = std::isfinite(dt) ? dt : 0.0f;
    // At least one target, because the points below take their index modulo count.
    const int count = std::clamp(settings.simulatedCount, 1, kMaxTargets);
    targets.resize(static_cast<std::size_t>(count));

    const float speed = std::isfinite(settings.simulatedSpeed) ? settings.simulatedSpeed : 0.0f;
    // A speed of 0 still drifts at 0.15 per second; 0.5 gives 0.75.
    const float c = (1.2f * speed + 0.15f) * T;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t ui = static_cast<std::uint32_t>(i);
        const float a = hashAt(3u, 911u, ui);
        const float b = hashAt(9u, 577u, ui);
        const float u = hashAt(1u, 131u, ui);
        const float p = sine((0.3f * a + 0.21f) * c + 6.28f * b);
        const float q = sine(9.0f * u + 0.9f * c);
        const float r = sine(6.28f * a + (0.25f * b + 0.17f) * c);
        Target& tg = targets[static_cast<std::size_t>(i)];
        // Sines stay within -1..1, so the centre keeps between 0.04 and 0.96 of the width, and cy
        // between 0.30 and 0.80 of the height.
        const float cx = (0.38f * p + 0.5f + 0.08f * q) * W;
        const float cy = (0.25f * r + 0.55f) * H;
        const float bh = (0.16f * u + 0.14f) * H;
        const float bw = (0.25f * a + 0.35f) * bh;
        // Needs the previous centre, so it runs before cx and cy are overwritten. Age 0 marks a
        // fresh slot whose centre is still 0, 0; without the check its first velocity would be a
        // leap from the corner.
        if (step > 0.0001f && tg.age > 0.0f) {
            tg.vx = (cx - tg.cx) / step;
            tg.vy = (cy - tg.cy) / step;
        }
        tg.cx = cx;
        tg.cy = cy;
        tg.x0 = cx - bw / 2.0f;
        tg.x1 = cx + bw / 2.0f;
        tg.y0 = cy - bh / 2.0f;
        tg.y1 = cy + bh / 2.0f;
        tg.id = i + 1;
        tg.area = W * H > 1.0f ? bw * bh / (W * H) : bw * bh;
        tg.age += step;
        tg.lost = 0.0f;
        tg.seed = hash01(static_cast<std::uint32_t>(tg.id) * 7919u + 17u);
        tg.presence = std::min(tg.presence + 3.0f * step, 1.0f);
    }

    const int pointCount = std::clamp(settings.pointCount, 0, kMaxPoints);
    if (pointCount == 0) {
        points.clear();
        return;
    }
    points.resize(static_cast<std::size_t>(pointCount));
    for (int j = 0; j < pointCount; ++j) {
        const std::uint32_t uj = static_cast<std::uint32_t>(j);
        const float t = hashAt(5u, 97u, uj);
        const float v = hashAt(11u, 53u, uj);
        // Points are dealt out in turn: with 3 targets, point index 4 goes to target index 1.
        const int k = j % count;
        const Target& tg = targets[static_cast<std::size_t>(k)];
        // fx and fy stay within 0.08..0.92, which keeps the point inside its box. They run on T,
        // not c, so the speed setting does not change this wandering.
        const float fx = 0.42f * sine((t + 0.7f) * T + 6.28f * v) + 0.5f;
        const float fy = 0.42f * sine(6.28f * t + (v + 0.5f) * T) + 0.5f;
        TrackPoint& pt = points[static_cast<std::size_t>(j)];
        pt.x = tg.x0 + fx * (tg.x1 - tg.x0);
        pt.y = tg.y0 + fy * (tg.y1 - tg.y0);
        pt.id = j + 1;
        pt.target = k;
        pt.lost = 0.0f;
        pt.strength = 0.5f * t + 0.5f;
        pt.age += step;
        pt.seed = hash01(static_cast<std::uint32_t>(j + 1) * 0x9E3779B1u);
    }
}
