// The vision engine of one plugin instance. Once per frame, before anything is drawn, the frame
// pipeline calls update(); afterwards it and the HUD read the results below.
//
// Per frame: "Simulated" generates targets and points from the clock alone; without an input
// texture the tracker runs with no detections (targets fade out and vanish within 0.5 s);
// otherwise the analysis pass draws the input into the grid and, whenever a GPU result arrives
// (one to three frames later), runs background -> mask -> blobs -> tracker -> points and
// refreshes the two textures. Frames without a result only age the lists.
//
// GL objects exist between init() and release() (GL setup and teardown); constructor and
// destructor make no GL call. Targets and points survive release() and grid changes.
#pragma once
#include <cstdint>
#include <vector>

#include "gl/GL.h"
#include "vision/AnalysisPass.h"
#include "vision/DetectionChain.h"
#include "vision/Target.h"
#include "vision/TrackPoint.h"
#include "vision/VisionSettings.h"
#include "vision/VisionTextures.h"

class VisionSystem {
public:
    // Builds the "vision_ana" program and the readback objects. False on failure (logged).
    bool init();
    // Releases every GL object, including bgTexture, maskTexture and gateTexture; the grid becomes 0 x 0.
    void release();

    // inputTexture 0 = no input. maxU/maxV: part of the input texture holding the picture.
    // width/height: the frame viewport in pixels (all result coordinates refer to it).
    // elapsedTime: frame clock in seconds; dt: frame delta in seconds.
    // Assumes a tightly packed pixel store and leaves the analysis target, its viewport and
    // program bound: the frame's GlScope (gl/GlScope.h) set the one and puts back the rest.
    void update(GLuint inputTexture, float maxU, float maxV, int width, int height, double elapsedTime, float dt,
                const VisionSettings& settings);

    // Results, valid after update().
    const std::vector<Target>& targets() const { return targets_; }    // sorted by id
    const std::vector<TrackPoint>& points() const { return points_; }  // sorted by id
    int activeMode() const { return activeMode_; }                     // rule 1..6, 7 when simulated
    float activeThreshold() const { return chain_.mask().activeThreshold(); }
    int gridWidth() const { return analysis_.gridWidth(); }  // 0 until the first analysed frame
    int gridHeight() const { return analysis_.gridHeight(); }
    GLuint bgTexture() const { return textures_.background(); }  // 0 until the first analysed frame
    GLuint maskTexture() const { return textures_.mask(); }
    GLuint gateTexture() const { return textures_.gate(); }

    // Inner state, for diagnostics and tests.
    float maskCoverage() const { return chain_.mask().coverage(); }
    bool hasData() const { return analysis_.hasData(); }
    const std::vector<std::uint8_t>& cellData() const { return analysis_.cellData(); }
    const std::vector<std::uint8_t>& mask() const { return chain_.mask().mask(); }
    const BackgroundModel& background() const { return chain_.background(); }
    const AnalysisPass& analysis() const { return analysis_; }
    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }

private:
    void runDetectionChain(double elapsedTime, float dt, const VisionSettings& settings);
    void ageWithoutResult(float dt);

    AnalysisPass analysis_;
    VisionTextures textures_;
    DetectionChain chain_;

    std::vector<Target> targets_;
    std::vector<TrackPoint> points_;
    int activeMode_ = 1;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
};
