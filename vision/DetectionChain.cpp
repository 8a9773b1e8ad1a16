/*
 * Passes one analysis result through the vision steps, each feeding the next: the background model
 * feeds the mask, the mask feeds the blobs, and the detections feed the tracker. Feature points
 * come last because they use the targets just updated. An unusable result returns early and leaves
 * targets and points as they were.
 */
#include "vision/DetectionChain.h"

void DetectionChain::run(const AnalysisResult& r, double time, float dt, const VisionSettings& settings,
                         std::vector<Target>& targets, std::vector<TrackPoint>& points) {
    const int gw = r.gridWidth;
    const int gh = r.gridHeight;
    if (!r.cellData || gw <= 0 || gh <= 0) return;
    // Must precede the mask: this sizes the model to the current grid, and the mask reads one
    // model byte per cell.
    background_.update(r.cellData, gw * gh, time, settings.learnSpeed);
    mask_.build(r.cellData, background_.model().data(), gw, gh, settings.detectMode, settings.threshold);

    // extract() appends, so last frame's detections have to go first.
    detections_.clear();
    blobs_.extract(mask_.mask().data(), gw, gh, r.frameWidth, r.frameHeight, settings, detections_);
    tracker_.track(targets, detections_, settings, dt, r.frameWidth, r.frameHeight);
    if (settings.pointCount >= 1) {
        PointFrame frame;
        frame.cellData = r.cellData;
        frame.mask = mask_.mask().data();
        frame.maskCoverage = mask_.coverage();
        frame.gridWidth = gw;
        frame.gridHeight = gh;
        frame.frameWidth = r.frameWidth;
        frame.frameHeight = r.frameHeight;
        featurePoints_.update(points, frame, targets, settings, dt);
    } else {
        points.clear();
    }
}

void DetectionChain::coast(std::vector<Target>& targets, float dt, const VisionSettings& settings, int frameWidth,
                           int frameHeight) {
    tracker_.track(targets, noDetections_, settings, dt, frameWidth, frameHeight);
}
