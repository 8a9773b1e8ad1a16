#include "looks/InkPass.h"

#include <cmath>
#include <string>

#include "embedded/EmbeddedFile.h"
#include "gl/GlState.h"
#include "looks/FullscreenSource.h"

bool InkPass::build(const char* fragmentBody) {
    const char* body = fragmentBody ? fragmentBody : embeddedShaders::text("ink.frag.glsl");
    const std::string fragment = fullscreenFragmentSource(body);
    ensureVertexArray(vertexArray_);
    return program_.build(fullscreenVertexSource(), fragment.c_str(), "sentrylume-ink");
}

void InkPass::release() {
    program_.release();
    deleteVertexArray(vertexArray_);
    targets_[0].release();
    targets_[1].release();
}

void InkPass::dropTargets() {
    if (targets_[0].color.texture || targets_[1].color.texture) {
        targets_[0].release();
        targets_[1].release();
    }
}

int InkPass::targetSize(int outputSize) { return outputSize <= 33 ? 16 : outputSize / 2; }

float InkPass::decayFactor(float inkLength, float dt) {
    const float halfLife = 12.0f * inkLength * inkLength + 0.3f;
    return std::pow(0.5f, dt / halfLife);
}

void InkPass::run(const LookFrame& f) {
    const int w = targetSize(f.width);
    const int h = targetSize(f.height);
    // Both ensures run even when the first fails, so a resize re-creates (and clears) both.
    const bool first = targets_[0].ensure(w, h, GL_R16F, GL_LINEAR, GL_CLAMP_TO_EDGE);
    const bool second = targets_[1].ensure(w, h, GL_R16F, GL_LINEAR, GL_CLAMP_TO_EDGE);
    const bool usable = first && second && targets_[0].framebuffer && targets_[1].framebuffer &&
                        targets_[0].color.texture && targets_[1].color.texture;

    if (usable && program_.program()) {
        ShaderProgram& p = program_;
        RenderTarget& prev = targets_[index_];
        RenderTarget& next = targets_[1 - index_];
        glBindVertexArray(vertexArray_);
        next.bind();
        glUseProgram(p.program());
        p.bindTexture("uIn", 0, f.inputTexture);
        p.bindTexture("uPrev", 1, prev.color.texture);
        p.bindTexture("uBg", 2, f.bgTexture);
        p.bindTexture("uMask", 3, f.maskTexture);
        glUniform2f(p.uniformLocation("uRes"), static_cast<float>(w), static_cast<float>(h));
        glUniform2f(p.uniformLocation("uMaxUV"), f.maxU, f.maxV);
        glUniform2f(p.uniformLocation("uTexel"), 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
        glUniform1f(p.uniformLocation("uTime"), static_cast<float>(std::fmod(f.elapsedTime, 1000.0)));
        glUniform1f(p.uniformLocation("uDecay"), decayFactor(f.inkLength, f.dt));
        glUniform1f(p.uniformLocation("uSmear"), f.inkLength + 0.5f);
        glUniform1i(p.uniformLocation("uDet"), f.detectMode);
        glUniform1f(p.uniformLocation("uThr"), f.threshold);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        index_ = 1 - index_;
        for (int unit = 3; unit >= 0; --unit) unbindTextureUnit(unit);
        glBindVertexArray(0);
        glUseProgram(0);
    }
}
