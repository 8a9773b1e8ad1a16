#include "vision/VisionSystem.h"

#include <algorithm>
#include <cmath>

#include "vision/SavedGlState.h"
#include "vision/SimulatedTargets.h"

bool VisionSystem::init() { return analysis_.init(); }

void VisionSystem::release() {
    analysis_.release();
    textures_.release();
}

void VisionSystem::update(GLuint inputTexture, float maxU, float maxV, int width, int height, double elapsedTime,
                          float dt, const VisionSettings& rawSettings) {
    const VisionSettings settings = sanitizedSettings(rawSettings);
    frameWidth_ = std::max(width, 0);
    frameHeight_ = std::max(height, 0);
    if (!std::isfinite(elapsedTime)) elapsedTime = 0.0;
    if (!std::isfinite(dt)) dt = 0.0f;

    if (settings.detectMode == kDetectSimulated) {
        activeMode_ = kDetectSimulated;
        SimulatedTargets::simulate(targets_, points_, settings, elapsedTime, dt, frameWidth_, frameHeight_);
        return;
    }
    if (inputTexture == 0 || !analysis_.ready()) {
        tracker_.track(targets_, noDetections_, settings, dt, frameWidth_, frameHeight_);
        return;
    }

    SavedGlState saved;
    saved.save();
    useTightPixelStore();
    if (analysis_.setGridFor(frameWidth_, frameHeight_)) background_.reset();
    const bool targetReady = analysis_.ensureTarget();
    textures_.ensure(analysis_.gridWidth(), analysis_.gridHeight(), mask_.scratch());
    bool arrived = false;
    if (targetReady) {
        AnalysisParams params;
        params.maxU = std::isfinite(maxU) ? maxU : 0.0f;
        params.maxV = std::isfinite(maxV) ? maxV : 0.0f;
        params.colorMode = settings.detectMode == kDetectColor;
        params.hue = settings.hue;
        params.hueRange = settings.hueRange;
        arrived = analysis_.run(inputTexture, params);
        if (arrived) runDetectionChain(elapsedTime, dt, settings);
    }
    saved.restore();
    // An incomplete target skips the frame entirely, ageing included.
    if (targetReady && !arrived && analysis_.hasData()) ageWithoutResult(dt);
}

void VisionSystem::runDetectionChain(double elapsedTime, float dt, const VisionSettings& settings) {
    const int gw = analysis_.gridWidth();
    const int gh = analysis_.gridHeight();
    const std::uint8_t* cells = analysis_.cellData().data();
    background_.update(cells, gw * gh, elapsedTime, settings.learnSpeed);
    mask_.build(cells, background_.model().data(), gw, gh, settings.detectMode, settings.threshold);
    activeMode_ = mask_.activeMode();

    detections_.clear();
    blobs_.extract(mask_.mask().data(), gw, gh, frameWidth_, frameHeight_, settings, detections_);
    tracker_.track(targets_, detections_, settings, dt, frameWidth_, frameHeight_);
    if (settings.pointCount >= 1) {
        PointFrame frame;
        frame.cellData = cells;
        frame.mask = mask_.mask().data();
        frame.maskCoverage = mask_.coverage();
        frame.gridWidth = gw;
        frame.gridHeight = gh;
        frame.frameWidth = frameWidth_;
        frame.frameHeight = frameHeight_;
        featurePoints_.update(points_, frame, targets_, settings, dt);
    } else {
        points_.clear();
    }
    textures_.upload(mask_.mask().data(), background_.dirty() ? background_.model().data() : nullptr, mask_.scratch());
    background_.clearDirty();
}

void VisionSystem::ageWithoutResult(float dt) {
    dt = visionTimeStep(dt);
    for (Target& t : targets_) {
        t.age += dt;
        if (t.lost <= 0.0f) t.presence = std::min(t.presence + 4.0f * dt, 1.0f);
    }
    for (TrackPoint& p : points_) p.age += dt;
}
