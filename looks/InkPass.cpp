/*
 * Carries an ink image from frame to frame by reading one target while drawing the next into the
 * other. run() sizes the targets, draws the noise grid, feeds it with the previous ink and the
 * analysis to the ink shader, then flips index_ so that latestTexture() names the new image.
 * build() must have succeeded for run() to draw, and dropTargets() ends the history.
 */
#include "looks/InkPass.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "embedded/EmbeddedFile.h"
#include "gl/GlState.h"
#include "looks/FullscreenSource.h"
#include "vision/VisionSettings.h"

bool InkPass::build(const char* fragmentBody, BackgroundBuilds* builds) {
    const char* body = fragmentBody ? fragmentBody : embeddedShaders::text("ink.frag.glsl");
    ensureVertexArray(vertexArray_);
    // In variantIndex()'s order.
    std::vector<GlslDefines> variants(kVariantCount);
    // Only motion and alpha have a variant of their own; the other detect modes share the last
    // one, whose code is 0.
    variants[0].code("DETECT", kDetectMotion);
    variants[1].code("DETECT", kDetectAlpha);
    variants[2].code("DETECT", 0);
    const auto ink = [body](const GlslDefines& d) { return fullscreenFragmentSource(d, body); };
    const bool built = variants_.build("sentrylume-ink", fullscreenVertexSource(), ink, std::move(variants), builds);
    const std::string noise = fullscreenFragmentSource(GlslDefines(), embeddedShaders::text("ink_noise.frag.glsl"));
    const bool fields = noiseProgram_.build(fullscreenVertexSource(), noise.c_str(), "sentrylume-ink-noise");
    // The noise program is built even when the ink program failed; success needs both.
    return built && fields;
}

int InkPass::variantIndex(int detectMode) {
    return detectMode == kDetectMotion ? 0 : detectMode == kDetectAlpha ? 1 : 2;
}

void InkPass::release() {
    variants_.release();
    noiseProgram_.release();
    deleteVertexArray(vertexArray_);
    targets_[0].release();
    targets_[1].release();
    noise_.release();
}

void InkPass::dropTargets() {
    // With no textures left this does nothing, so it can be called on every frame without the
    // look.
    if (targets_[0].color.texture || targets_[1].color.texture || noise_.color.texture) {
        targets_[0].release();
        targets_[1].release();
        noise_.release();
    }
}

// Integer halving rounds down: 1080 gives 540 and 35 gives 17, while 33 and below give 16, so a
// tiny or zero output still gets a valid target.
int InkPass::targetSize(int outputSize) { return outputSize <= 33 ? 16 : outputSize / 2; }

float InkPass::decayFactor(float inkLength, float dt) {
    // The 0.3 keeps the divisor above zero at length 0. Length 0.5 gives 12 * 0.25 + 0.3 = 3.3
    // seconds, so a frame with dt 3.3 returns 0.5 and one with dt 0 returns 1, no fade. As dt is
    // in the exponent, two short frames fade as much as one long one.
    const float halfLife = 12.0f * inkLength * inkLength + 0.3f;
    return std::pow(0.5f, dt / halfLife);
}

void InkPass::run(const LookFrame& f) {
    const int w = targetSize(f.width);
    const int h = targetSize(f.height);
    // Both ensures run even when the first fails, so a resize re-creates (and clears) both.
    const bool first = targets_[0].ensure(w, h, GL_R16F, GL_LINEAR, GL_CLAMP_TO_EDGE);
    const bool second = targets_[1].ensure(w, h, GL_R16F, GL_LINEAR, GL_CLAMP_TO_EDGE);
    // Full float: the flow moves the ink, and a flow off by a half-float step would shift trails
    // by a visible fraction of a texel over their life.
    const int columns = kNoiseColumns;
    // One row per ink row, so the grid is interpolated only along x; a change of output height
    // resizes it with the ink images.
    const bool fields = noise_.ensure(columns, h, GL_RGBA32F, GL_LINEAR, GL_CLAMP_TO_EDGE);
    const bool usable = first && second && fields && targets_[0].framebuffer && targets_[1].framebuffer &&
                        noise_.framebuffer && targets_[0].color.texture && targets_[1].color.texture &&
                        noise_.color.texture;

    if (usable && variants_.general().program() && noiseProgram_.program()) {
        // Wrapped in double first, so the float passed to the shader stays fine-grained in long
        // sessions.
        const float time = static_cast<float>(std::fmod(f.elapsedTime, 1000.0));
        glBindVertexArray(vertexArray_);
        ShaderProgram& n = noiseProgram_;
        // The noise must be drawn before the ink, which samples it as uNoise in this same frame.
        noise_.bind();
        glUseProgram(n.program());
        glUniform2f(n.uniformLocation("uRes"), static_cast<float>(columns), static_cast<float>(h));
        glUniform1f(n.uniformLocation("uTime"), time);
        glUniform1f(n.uniformLocation("uColumns"), static_cast<float>(columns));
        glDrawArrays(GL_TRIANGLES, 0, 3);

        ShaderProgram& p = variants_.programFor(variantIndex(f.detectMode));
        // Sampling the texture being drawn to is undefined in OpenGL, hence two images with
        // swapped roles.
        RenderTarget& prev = targets_[index_];
        RenderTarget& next = targets_[1 - index_];
        next.bind();
        glUseProgram(p.program());
        p.bindTexture("uIn", 0, f.inputTexture);
        p.bindTexture("uPrev", 1, prev.color.texture);
        p.bindTexture("uBg", 2, f.bgTexture);
        p.bindTexture("uMask", 3, f.maskTexture);
        p.bindTexture("uNoise", 4, noise_.color.texture);
        glUniform2f(p.uniformLocation("uRes"), static_cast<float>(w), static_cast<float>(h));
        glUniform2f(p.uniformLocation("uMaxUV"), f.maxU, f.maxV);
        glUniform2f(p.uniformLocation("uTexel"), 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
        glUniform1f(p.uniformLocation("uDecay"), decayFactor(f.inkLength, f.dt));
        glUniform1f(p.uniformLocation("uSmear"), f.inkLength + 0.5f);
        // The general program needs the actual mode, since it can stand in for the variant.
        glUniform1i(p.uniformLocation("uDet"), f.detectMode);
        glUniform1f(p.uniformLocation("uThr"), f.threshold);
        glUniform1f(p.uniformLocation("uNoiseColumns"), static_cast<float>(columns));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // Flipped only after a draw; a skipped frame leaves the index where it was.
        index_ = 1 - index_;
    }
}
