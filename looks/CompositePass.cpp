#include "looks/CompositePass.h"

#include <cmath>
#include <string>

#include "embedded/EmbeddedFile.h"
#include "gl/GlState.h"
#include "looks/FullscreenSource.h"

namespace {

constexpr int kGateUnit = 4;
constexpr GLenum kGateFormat = GL_R16F;

int gridSide(int cells) {
    return cells > 1 ? cells : 1;
}

// Detect modes whose subject mask reads the softened grid mask (1 Motion, 2 Bright, 6 Edges, and
// the "gate only" rest).
bool detectUsesGate(int detect) {
    return detect < 3 || detect > 5;
}

}  // namespace

bool CompositePass::build(const char* fragmentBody) {
    release();
    body_ = fragmentBody ? fragmentBody : embeddedShaders::text("composite.frag.glsl");
    const std::string fragment = fullscreenFragmentSource(body_.c_str());
    return program_.build(fullscreenVertexSource(), fragment.c_str(), "sentrylume-bg");
}

void CompositePass::release() {
    program_.release();
    for (int i = 0; i < kVariantCount; ++i) {
        variants_[i].release();
        variantFailed_[i] = false;
    }
    gateProgram_.release();
    gateFailed_ = false;
    gate_.release();
    deleteVertexArray(gateVertexArray_);
    active_ = -1;
}

int CompositePass::builtVariantCount() const {
    int count = 0;
    for (const ShaderProgram& v : variants_) count += v.program() != 0;
    return count;
}

// -1 when only the general program draws this frame correctly (a look code outside the table).
int CompositePass::variantIndex(const CompositeFrame& f) {
    const bool lookShown = f.inputTexture != 0 && (f.background == 0 || f.background == 1) && f.amount != 0.0f;
    if (!lookShown || f.look == 6) return kVariantCount - 1;  // the picture is the input or a fill
    if (f.look < 0 || f.look > 5) return -1;
    const int detect = f.detectMode >= 1 && f.detectMode <= 6 ? f.detectMode : 0;
    return f.look * kDetectVariants + detect;
}

bool CompositePass::buildVariant(ShaderProgram& program, const std::string& defines) {
    const std::string fragment = fullscreenFragmentSource((defines + body_).c_str());
    return program.build(fullscreenVertexSource(), fragment.c_str(), "sentrylume-bg");
}

ShaderProgram& CompositePass::programFor(const CompositeFrame& f) {
    active_ = -1;
    const int index = variantIndex(f);
    if (index < 0 || variantFailed_[index]) return program_;
    const bool plain = index == kVariantCount - 1;
    const int detect = plain ? 0 : index % kDetectVariants;
    if (!plain && detectUsesGate(detect) && !renderGate(f)) return program_;
    ShaderProgram& variant = variants_[index];
    if (!variant.program()) {
        const int look = plain ? 6 : index / kDetectVariants;
        const std::string defines = "#define LOOK " + std::to_string(look) + "\n#define DETECT " +
                                    std::to_string(detect) + "\n#define SOFT_GATE 1\n";
        if (!buildVariant(variant, defines)) {
            variantFailed_[index] = true;
            return program_;
        }
    }
    active_ = index;
    return variant;
}

// Renders the cross-blurred mask at every mask texel centre, with a one-texel border, into gate_;
// restores the framebuffer, viewport, program and vertex array it found.
bool CompositePass::renderGate(const CompositeFrame& f) {
    if (gateFailed_) return false;
    if (!gateProgram_.program() && !buildVariant(gateProgram_, "#define GATE_PASS 1\n")) {
        gateFailed_ = true;
        return false;
    }
    GLint framebuffer = 0, vertexArray = 0, program = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VIEWPORT, viewport);

    const int gw = gridSide(f.gridWidth);
    const int gh = gridSide(f.gridHeight);
    const bool ready = gate_.ensure(gw + 2, gh + 2, kGateFormat, GL_LINEAR, GL_CLAMP_TO_EDGE);
    if (ready) {
        gate_.bind();
        ensureVertexArray(gateVertexArray_);
        ShaderProgram& p = gateProgram_;
        glUseProgram(p.program());
        p.bindTexture("uMask", 2, f.maskTexture);
        glUniform2f(p.uniformLocation("uMaskTexel"), 1.0f / static_cast<float>(gw), 1.0f / static_cast<float>(gh));
        glBindVertexArray(gateVertexArray_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        unbindTextureUnit(2);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glUseProgram(static_cast<GLuint>(program));
    if (!ready) gateFailed_ = true;
    return ready;
}

bool CompositePass::begin(const CompositeFrame& f) {
    if (!program_.program()) return false;
    ShaderProgram& p = programFor(f);
    glUseProgram(p.program());

    const bool hasInput = f.inputTexture != 0;
    if (hasInput) p.bindTexture("uIn", 0, f.inputTexture);
    p.bindTexture("uBg", 1, f.bgTexture);
    p.bindTexture("uMask", 2, f.maskTexture);
    p.bindTexture("uInk", 3, f.inkRan ? f.inkTexture : 0);
    const int gw = gridSide(f.gridWidth);
    const int gh = gridSide(f.gridHeight);
    if (p.uniformLocation("uGate") >= 0) {
        p.bindTexture("uGate", kGateUnit, gate_.color.texture);
        glUniform4f(p.uniformLocation("uGateMap"), static_cast<float>(gw) / static_cast<float>(gw + 2),
                    static_cast<float>(gh) / static_cast<float>(gh + 2), 1.0f / static_cast<float>(gw + 2),
                    1.0f / static_cast<float>(gh + 2));
    }

    glUniform1i(p.uniformLocation("uHasInk"), f.inkRan ? 1 : 0);
    glUniform2f(p.uniformLocation("uMaskTexel"), 1.0f / static_cast<float>(gw), 1.0f / static_cast<float>(gh));
    glUniform2f(p.uniformLocation("uMaxUV"), f.maxU, f.maxV);
    glUniform2f(p.uniformLocation("uRes"), static_cast<float>(f.width), static_cast<float>(f.height));
    glUniform1i(p.uniformLocation("uLook"), f.look);
    glUniform1i(p.uniformLocation("uBack"), hasInput ? f.background : 3);
    glUniform1i(p.uniformLocation("uDet"), f.detectMode);
    glUniform1f(p.uniformLocation("uThr"), f.threshold);
    glUniform1f(p.uniformLocation("uLumThr"), f.lumThreshold);
    glUniform1f(p.uniformLocation("uHue"), f.hue);
    glUniform1f(p.uniformLocation("uHueR"), kHueTolerance);
    glUniform1f(p.uniformLocation("uAmount"), f.amount);
    glUniform1f(p.uniformLocation("uTime"), static_cast<float>(std::fmod(f.elapsedTime, 1000.0)));
    glUniform1f(p.uniformLocation("uCloud"), f.cloudDensity);
    glUniform1f(p.uniformLocation("uScale"), f.scale);
    glUniform1f(p.uniformLocation("uFlash"), f.flash);
    glUniform3f(p.uniformLocation("uMain"), f.main[0], f.main[1], f.main[2]);
    return true;
}

void CompositePass::end() {
    for (int unit = kGateUnit; unit >= 0; --unit) unbindTextureUnit(unit);
}
