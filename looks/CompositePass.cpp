#include "looks/CompositePass.h"

#include <cmath>
#include <string>

#include "embedded/EmbeddedFile.h"
#include "gl/GlState.h"
#include "looks/FullscreenSource.h"

bool CompositePass::build(const char* fragmentBody) {
    const char* body = fragmentBody ? fragmentBody : embeddedShaders::text("composite.frag.glsl");
    const std::string fragment = fullscreenFragmentSource(body);
    return program_.build(fullscreenVertexSource(), fragment.c_str(), "sentrylume-bg");
}

void CompositePass::release() {
    program_.release();
}

bool CompositePass::begin(const CompositeFrame& f) {
    if (!program_.program()) return false;
    ShaderProgram& p = program_;
    glUseProgram(p.program());

    const bool hasInput = f.inputTexture != 0;
    if (hasInput) p.bindTexture("uIn", 0, f.inputTexture);
    p.bindTexture("uBg", 1, f.bgTexture);
    p.bindTexture("uMask", 2, f.maskTexture);
    p.bindTexture("uInk", 3, f.inkRan ? f.inkTexture : 0);

    glUniform1i(p.uniformLocation("uHasInk"), f.inkRan ? 1 : 0);
    glUniform2f(p.uniformLocation("uMaskTexel"), 1.0f / static_cast<float>(f.gridWidth > 1 ? f.gridWidth : 1),
                1.0f / static_cast<float>(f.gridHeight > 1 ? f.gridHeight : 1));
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
    for (int unit = 3; unit >= 0; --unit) unbindTextureUnit(unit);
}
