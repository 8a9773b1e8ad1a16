/*
 * Runs one vision step per frame and keeps the resulting targets and points as members. update()
 * cleans its inputs, then takes one of three routes: simulated lists, coasting without an input,
 * or the GPU analysis pass. On the last route runDetectionChain() runs when a result has arrived,
 * and ageWithoutResult() bridges the frames in between.
 */
#include "vision/VisionSystem.h"

#include <algorithm>
#include <cmath>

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

    // Returns before any analysis or texture work, so this mode needs no input texture.
    if (settings.detectMode == kDetectSimulated) {
        activeMode_ = kDetectSimulated;
        SimulatedTargets::simulate(targets_, points_, settings, elapsedTime, dt, frameWidth_, frameHeight_);
        return;
    }
    if (inputTexture == 0 || !analysis_.ready()) {
        // Only the targets are handed over; the points and activeMode_ keep their last values.
        chain_.coast(targets_, dt, settings, frameWidth_, frameHeight_);
        return;
    }

    // A background learned on another grid no longer lines up cell for cell, so it is dropped
    // before the chain can compare against it.
    if (analysis_.setGridFor(frameWidth_, frameHeight_)) chain_.background().reset();
    const bool targetReady = analysis_.ensureTarget();
    textures_.ensure(analysis_.gridWidth(), analysis_.gridHeight(), chain_.mask().scratch());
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
    // An incomplete target skips the frame entirely, ageing included.
    if (targetReady && !arrived && analysis_.hasData()) ageWithoutResult(dt);
}

void VisionSystem::runDetectionChain(double elapsedTime, float dt, const VisionSettings& settings) {
    AnalysisResult result;
    result.cellData = analysis_.cellData().data();
    result.gridWidth = analysis_.gridWidth();
    result.gridHeight = analysis_.gridHeight();
    result.frameWidth = frameWidth_;
    result.frameHeight = frameHeight_;
    chain_.run(result, elapsedTime, dt, settings, targets_, points_);
    activeMode_ = chain_.mask().activeMode();
    BackgroundModel& background = chain_.background();
    // The background goes up only when its model changed; a null pointer makes upload() leave that
    // texture alone.
    textures_.upload(chain_.mask().mask().data(), background.dirty() ? background.model().data() : nullptr,
                     chain_.mask().scratch());
    // Comes after the upload, which depends on the flag to decide whether the model is passed.
    background.clearDirty();
}

// Uses the tracker's clamp, so a stall adds at most 0.25 s here too. Boxes, velocities and lost
// times stay untouched.
void VisionSystem::ageWithoutResult(float dt) {
    dt = visionTimeStep(dt);
    for (Target& t : targets_) {
        t.age += dt;
        // A target already counted as lost is left out, since raising its presence would work
        // against the tracker's fade-out.
        if (t.lost <= 0.0f) t.presence = std::min(t.presence + 4.0f * dt, 1.0f);
    }
    for (TrackPoint& p : points_) p.age += dt;
}
