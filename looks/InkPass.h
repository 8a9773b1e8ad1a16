// The ink-trail feedback pass of the "Ink Trails" look: a half-resolution single-channel ink
// density image carried across frames in two ping-pong targets. Each frame the previous image
// is advected, blurred along x and faded, and fresh ink is laid where the subject is.
#pragma once
#include "gl/GL.h"
#include "gl/RenderTarget.h"
#include "gl/ShaderProgram.h"

struct InkFrame {
    GLuint inputTexture = 0;  // premultiplied RGBA
    float maxU = 1.0f;
    float maxV = 1.0f;
    GLuint bgTexture = 0;
    GLuint maskTexture = 0;
    int outputWidth = 0;
    int outputHeight = 0;
    double elapsedTime = 0.0;
    float dt = 0.0f;
    float inkLength = 0.45f;  // "Ink Length"
    int detectMode = 1;       // detect mode in force
    float threshold = 0.45f;
    GLuint vertexArray = 0;   // the base's empty vertex array
};

class InkPass {
public:
    // Builds "sentrylume-ink". The targets are made lazily by run().
    bool build(const char* fragmentBody = nullptr);
    // Releases the program and both targets.
    void release();

    // One feedback step: ensures both targets at the half-resolution size, draws into the one
    // not holding the latest image and flips the index. When a target cannot be made complete
    // the draw is skipped. Leaves an ink target bound: the caller binds its own target again
    // (the frame's GlScope puts back the rest).
    void run(const InkFrame& frame);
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
    RenderTarget targets_[2];
    int index_ = 0;
};
