// The ink-trail feedback pass of the "Ink Trails" look: a half-resolution single-channel ink
// density image carried across frames in two ping-pong targets. Each frame the previous image
// is advected, blurred along x and faded, and fresh ink is laid where the subject is. The pass's
// noise fields come from a small pass of their own drawn just before it (ink_noise.frag.glsl).
#pragma once
#include "gl/GL.h"
#include "gl/ProgramVariants.h"
#include "gl/RenderTarget.h"
#include "gl/ShaderProgram.h"
#include "looks/LookFrame.h"

class InkPass {
public:
    // Builds "sentrylume-ink", its noise program and the pass's empty vertex array. The targets
    // are made lazily by run(). `builds` is the list that answers whether any variant is still
    // compiling (gl/ProgramVariants.h).
    //
    // With a driver that compiles in the background it also starts the specialised variants here:
    // the same body with the detect mode fixed (motion, alpha, and one for the modes that lay ink
    // by the mask alone).
    bool build(const char* fragmentBody = nullptr, BackgroundBuilds* builds = nullptr);
    // Releases the programs, the vertex array and every target.
    void release();

    // One feedback step: ensures the targets (both ink images at the half-resolution size, the
    // noise grid beside them), draws the noise grid, then the ink into the image not holding the
    // latest one and flips the index. When a target cannot be made complete both draws are
    // skipped. Leaves an ink target, the ink program and its textures bound: the caller binds its
    // own target again, and the frame's GlScope puts back the rest.
    void run(const LookFrame& frame);
    // The ink programs, for tests and benchmarks (to wait for them, to draw with the general
    // program only), and the variant that lays ink for a detect mode.
    ProgramVariants& variants() { return variants_; }
    static int variantIndex(int detectMode);
    static constexpr int kVariantCount = 3;

    // Drops the ink history and the noise grid (called on frames without the look or without input).
    void dropTargets();

    // Texture of the target holding the latest ink image (0 when it does not exist).
    GLuint latestTexture() const { return targets_[index_].color.texture; }
    int index() const { return index_; }
    const RenderTarget& target(int i) const { return targets_[i & 1]; }
    const RenderTarget& noiseTarget() const { return noise_; }

    // Ink image size for an output size: half of it, but 16 for outputs of 33 pixels or less.
    static int targetSize(int outputSize);
    // Per-frame fade: the ink halves every 12 L^2 + 0.3 seconds.
    static float decayFactor(float inkLength, float dt);
    // Columns of the noise grid, whatever the output size: the fields are fixed in image space,
    // so the interpolation error depends on the nodes per image width alone. 240 cells keep it to
    // about half an 8-bit step of ink at most; at 1920 x 1080 that is a node every four ink pixels.
    static constexpr int kNoiseColumns = 241;

private:
    ProgramVariants variants_;
    ShaderProgram noiseProgram_;
    GLuint vertexArray_ = 0;
    RenderTarget targets_[2];
    RenderTarget noise_;
    int index_ = 0;
};
