// The cloud of tracked feature points: corner-like cells of the analysis grid (minimum
// eigenvalue of the 3 x 3 structure tensor), spread out by a coarse occupancy grid, followed
// from frame to frame by nearest-neighbour matching, each tagged with the target box holding it.
#pragma once
#include <cstdint>
#include <vector>

#include "vision/Target.h"
#include "vision/TrackPoint.h"
#include "vision/VisionSettings.h"

// One analysis result as the point step reads it.
struct PointFrame {
    const std::uint8_t* cellData = nullptr;  // gridWidth x gridHeight cells (L, A, 0, C), rows top-down
    const std::uint8_t* mask = nullptr;      // one byte per cell, non-zero = subject
    float maskCoverage = 0.0f;
    int gridWidth = 0;
    int gridHeight = 0;
    int frameWidth = 0;  // pixels
    int frameHeight = 0;
};

// A place a point may sit this frame.
struct PointCandidate {
    float x = 0, y = 0;  // pixels
    float strength = 0;
    bool claimed = false;
};

class FeaturePoints {
public:
    // Most points kept, whatever "Point Count" says.
    static constexpr int kMaxPoints = kPointCountMax;

    // One step over points (updated in place, sorted by id afterwards). targets: the list the
    // tracker just produced, for the point-to-box assignment.
    void update(std::vector<TrackPoint>& points, const PointFrame& frame, const std::vector<Target>& targets,
                const VisionSettings& settings, float dt);

    std::uint32_t nextPointId() const { return nextPointId_; }

    // Working data of the last step, for tests.
    const std::vector<float>& scores() const { return scores_; }
    const std::vector<PointCandidate>& candidates() const { return candidates_; }
    float binSize() const { return binSize_; }
    float matchRadius() const { return matchRadius_; }

private:
    float scoreCells(const PointFrame& frame);
    void collectCandidates(const PointFrame& frame, float maxScore, float spacing, int wanted);
    void buildBuckets();
    int nearestCandidate(float x, float y) const;

    std::uint32_t nextPointId_ = 1;

    std::vector<float> scores_;
    std::vector<float> lumaRows_;            // three ring slots of L rows
    std::vector<float> gradient_;            // one row of gx², gy², gx·gy (L byte units)
    std::vector<float> rowSums_;             // three ring slots of their horizontal 3-sums
    std::vector<std::int32_t> scoredCells_;  // cells with a positive score, in scan order
    std::vector<float> cellJitter_;
    std::vector<int> binOfColumn_, binOfRow_;
    std::vector<float> binValue_;
    std::vector<std::int32_t> binCell_;
    struct Ranked {
        float value;
        std::int32_t cell;
    };
    std::vector<Ranked> ranked_;
    std::vector<PointCandidate> candidates_;
    std::vector<int> order_;

    // Candidates bucketed on a square grid of side at least the match radius, so a nearest
    // search looks at the 3 x 3 buckets around a point instead of every candidate.
    std::vector<std::int32_t> bucketBegin_;
    std::vector<std::int32_t> bucketItems_;
    std::vector<std::int32_t> bucketOf_;
    float bucketOriginX_ = 0, bucketOriginY_ = 0, bucketSize_ = 1;
    int bucketsX_ = 0, bucketsY_ = 0;

    float binSize_ = 1.0f;
    float matchRadius_ = 0.0f;
};
