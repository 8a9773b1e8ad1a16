// "Simulated" detection: targets drifting on deterministic, time-driven paths with feature
// points wandering inside their boxes, so the HUD can be shown without looking at the picture.
// Keeps no state: every position is a function of the frame time; slots are written in place.
#pragma once
#include <vector>

#include "vision/Target.h"
#include "vision/TrackPoint.h"
#include "vision/VisionSettings.h"

struct SimulatedTargets {
    static constexpr int kMaxTargets = 64;
    static constexpr int kMaxPoints = kPointCountMax;

    // time: frame clock in seconds; frame size in pixels. Writes slot i of targets as simulated
    // target i (ids 1..N) and slot j of points as simulated point j (ids 1..M).
    static void simulate(std::vector<Target>& targets, std::vector<TrackPoint>& points, const VisionSettings& settings,
                         double time, float dt, int frameWidth, int frameHeight);
};
