// The ink-trail feedback pass of the "Ink Trails" look: a half-resolution single-channel ink
// density image carried across frames in two ping-pong targets. Each frame the previous image
// is advected, blurred along x and faded, and fresh ink is laid where the subject is.
#pragma once
#include "gl/GL.h"
#include "gl/RenderTarget.h"
#include "gl/ShaderProgram.h"
#include "looks/LookFrame.h"

class InkPass {
public:
    // Builds "sentrylume-ink" and the pass's empty vertex array. The targets are made lazily by run().
    bool build(const char* fragmentBody = nullptr);
    // Releases the program, the vertex array and both targets.
    void release();

    // One feedback step: ensures both targets at the half-resolution size, draws into the one
    // not holding the latest image and flips the index. When a target cannot be made complete
    // the draw is skipped. Leaves an ink target bound: the caller binds its own target again
    // (the frame's GlScope puts back the rest).
    void run(const LookFrame& frame);
    // Drops the ink history (called on frames without the look or without input).
    void dropTargets();

    // Texture of the target holding the latest ink image (0 when it does not exist).
    GLuint latestTexture() const { return targets_[index_].color.texture; }
    int index() const { return index_; }
    const RenderTarget& target(int i) const { return targets_[i & 1]; }

    // Ink image size for an output size: half of it, but 16 for outputs of 33 pixels or less.
    static int targetSize(int outputSize);
    // Per-frame fade: the ink halves every 12 L^2 + 0.3 seconds.
    static float decayFactor(float inkLength, float dt);

private:
    ShaderProgram program_;
    GLuint vertexArray_ = 0;
    RenderTarget targets_[2];
    int index_ = 0;
};
