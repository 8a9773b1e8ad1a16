// Turns the subject mask into the frame's detections: erodes it to cut thin bridges, labels the
// 8-connected blobs, splits wide blobs at valleys of their column profile, drops small ones and
// converts the rest to pixel boxes, largest first.
#pragma once
#include <cstdint>
#include <vector>

#include "vision/ComponentLabeller.h"
#include "vision/Target.h"
#include "vision/VisionSettings.h"

class BlobExtractor {
public:
    // Most detections handed on per frame, whatever Max Targets says.
    static constexpr int kMaxDetections = kMaxTargetsMax;

    // mask: gridWidth x gridHeight bytes (0 or 255), rows top-down. frameWidth/Height: pixels.
    // Appends at most maxTargets (clamped to the "Max Targets" range) detections to out, sorted by area descending.
    void extract(const std::uint8_t* mask, int gridWidth, int gridHeight, int frameWidth, int frameHeight,
                 const VisionSettings& settings, std::vector<Detection>& out);

    // Number of erosion passes for a Separate value: round(3 s), s clamped to [0, 1].
    static int erosionCount(float separate);

    // The eroded working copy of the last call (for tests).
    const std::vector<std::uint8_t>& eroded() const { return work_; }
    const ComponentLabeller& labeller() const { return labeller_; }

private:
    void erode(int gw, int gh, int passes);
    void splitOrEmit(int component, float separate);
    void emit(const ComponentStats& s);

    ComponentLabeller labeller_;
    std::vector<std::uint8_t> work_;
    std::vector<std::uint8_t> snapshot_;
    std::vector<float> profile_;
    std::vector<float> smoothed_;
    std::vector<int> sliceHi_;
    std::vector<int> sliceOfColumn_;
    std::vector<ComponentStats> sliceStats_;
    std::vector<Detection> found_;
    std::vector<int> order_;

    // Per-call context used by the helpers.
    int gridCells_ = 0;
    int erosion_ = 0;
    float cellW_ = 0.0f, cellH_ = 0.0f;
    float frameW_ = 0.0f, frameH_ = 0.0f;
    float minArea_ = 0.0f;
};
