// Keeps target identities from frame to frame: greedy matching of detections to predicted
// targets (box overlap first, then centre distance within a fifth of the frame diagonal),
// smoothing toward matches, coasting and fading of unmatched targets, deletion after the lost
// timeout and births from unmatched detections up to Max Targets.
#pragma once
#include <cstdint>
#include <vector>

#include "vision/Target.h"
#include "vision/VisionSettings.h"

class TargetTracker {
public:
    // Most targets the tracker lets the list grow to through births.
    static constexpr int kMaxTargets = kMaxTargetsMax;

    // One step. targets is updated in place and left sorted by id; frame size in pixels.
    void track(std::vector<Target>& targets, const std::vector<Detection>& detections, const VisionSettings& settings,
               float dt, int frameWidth, int frameHeight);

    // Next id to hand out; never reused while the tracker lives.
    std::uint32_t nextTargetId() const { return nextTargetId_; }

    struct Pair {
        float cost;
        int target;
        int detection;
    };
    // Cost of matching a predicted box/centre to a detection; false when the pair is not a
    // candidate at all. diagonal below 1 means distances stay in pixels.
    static bool pairCost(const Target& predicted, const Detection& detection, float diagonal, float& cost);

private:
    std::uint32_t nextTargetId_ = 1;
    std::vector<Pair> overlapPairs_;
    std::vector<Pair> distancePairs_;
    std::vector<std::uint8_t> targetTaken_;
    std::vector<std::uint8_t> detectionTaken_;
};

// Frame delta as the vision steps use it: clamped to [0, 0.25] s, NaN read as 0.
float visionTimeStep(float dt);
// (1 - keep) for a smoothing value: base = scale x smoothing (0 below 0, scale above 1),
// keep = base ^ max(0.05, 60 t).
float smoothingBlend(float smoothing, float scale, float t);
