// The CPU half of vision, run once per analysis result: background model, detection mask, blob
// extraction, tracker and feature points, in that order. Needs no GL, so it is tested and
// benchmarked on hand-made results.
#pragma once
#include <cstdint>
#include <vector>

#include "vision/BackgroundModel.h"
#include "vision/BlobExtractor.h"
#include "vision/DetectionMask.h"
#include "vision/FeaturePoints.h"
#include "vision/Target.h"
#include "vision/TargetTracker.h"
#include "vision/TrackPoint.h"
#include "vision/VisionSettings.h"

// One analysis result and the frame it belongs to.
struct AnalysisResult {
    const std::uint8_t* cellData = nullptr;  // gridWidth x gridHeight cells (L, A, 0, C), rows top-down
    int gridWidth = 0;
    int gridHeight = 0;
    int frameWidth = 0;  // pixels
    int frameHeight = 0;
};

class DetectionChain {
public:
    // Runs every step on the result; targets and points are updated in place. pointCount 0
    // empties the point list instead of tracking points.
    void run(const AnalysisResult& result, double time, float dt, const VisionSettings& settings,
             std::vector<Target>& targets, std::vector<TrackPoint>& points);
    // The tracker step alone with no detections (frames without input).
    void coast(std::vector<Target>& targets, float dt, const VisionSettings& settings, int frameWidth, int frameHeight);

    BackgroundModel& background() { return background_; }
    const BackgroundModel& background() const { return background_; }
    DetectionMask& mask() { return mask_; }
    const DetectionMask& mask() const { return mask_; }
    const std::vector<Detection>& detections() const { return detections_; }

private:
    BackgroundModel background_;
    DetectionMask mask_;
    BlobExtractor blobs_;
    TargetTracker tracker_;
    FeaturePoints featurePoints_;
    std::vector<Detection> detections_;
    std::vector<Detection> noDetections_;
};
