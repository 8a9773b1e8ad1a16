#include "looks/CompositePass.h"

#include <cmath>
#include <string>

#include "embedded/EmbeddedFile.h"
#include "gl/GlState.h"
#include "looks/FullscreenSource.h"
#include "vision/MaskGate.h"
#include "vision/VisionSettings.h"

// The shader's subject rules are the "Detect" codes up to Edges.
static_assert(CompositePass::kPixelRules == kDetectEdges, "one variant per per-pixel subject rule");

bool CompositePass::build(const char* fragmentBody) {
    release();
    const char* body = fragmentBody ? fragmentBody : embeddedShaders::text("composite.frag.glsl");
    const std::string fragment = fullscreenFragmentSource(body);
    if (!program_.build(fullscreenVertexSource(), fragment.c_str(), "sentrylume-bg")) return false;
    // Status queries on a driver without background compilation would wait for the compiler;
    // there the general program alone draws.
    if (GLEW_KHR_parallel_shader_compile || GLEW_ARB_parallel_shader_compile) startVariants(body);
    return true;
}

void CompositePass::startVariants(const std::string& body) {
    for (int index = 0; index < kVariantCount; ++index) {
        const bool plain = index == kVariantCount - 1;
        const int look = plain ? kLookOriginal : index / kDetectVariants;
        const int detect = plain ? 0 : index % kDetectVariants;
        const std::string defined =
            "#define LOOK " + std::to_string(look) + "\n#define DETECT " + std::to_string(detect) + "\n" + body;
        variants_[index].startBuild(fullscreenVertexSource(), fullscreenFragmentSource(defined.c_str()).c_str(),
                                    "sentrylume-bg");
    }
    variantsStarted_ = true;
}

void CompositePass::release() {
    program_.release();
    for (ShaderProgram& v : variants_) v.release();
    active_ = -1;
    variantsStarted_ = false;
}

int CompositePass::variantIndex(const LookFrame& f) {
    const bool lookShown =
        f.inputTexture != 0 && (f.background == kBackLook || f.background == kBackLookKeepAlpha) && f.amount != 0.0f;
    if (!lookShown || f.look == kLookOriginal) return kVariantCount - 1;  // the picture is the input or a fill
    if (f.look < 0 || f.look >= kColouringLooks) return -1;
    const int detect = f.detectMode >= 1 && f.detectMode <= kPixelRules ? f.detectMode : 0;
    return f.look * kDetectVariants + detect;
}

bool CompositePass::variantReady(const LookFrame& f) {
    const int index = variantIndex(f);
    return index >= 0 && variants_[index].pollBuild() == ShaderProgram::BuildState::Ready;
}

bool CompositePass::variantsCompiling() {
    bool compiling = false;
    if (variantsStarted_)
        for (ShaderProgram& v : variants_) compiling = v.pollBuild() == ShaderProgram::BuildState::Pending || compiling;
    return compiling;
}

bool CompositePass::begin(const LookFrame& f) {
    if (!program_.program()) return false;
    active_ = -1;
    if (variantsStarted_ && variantsEnabled_ && variantReady(f)) active_ = variantIndex(f);
    ShaderProgram& p = program();
    glUseProgram(p.program());

    const bool hasInput = f.inputTexture != 0;
    if (hasInput) p.bindTexture("uIn", 0, f.inputTexture);
    p.bindTexture("uBg", 1, f.bgTexture);
    p.bindTexture("uGate", 2, f.gateTexture);
    p.bindTexture("uInk", 3, f.inkRan ? f.inkTexture : 0);

    glUniform1i(p.uniformLocation("uHasInk"), f.inkRan ? 1 : 0);
    glUniform2f(p.uniformLocation("uMaskTexel"), 1.0f / static_cast<float>(f.gridWidth > 1 ? f.gridWidth : 1),
                1.0f / static_cast<float>(f.gridHeight > 1 ? f.gridHeight : 1));
    const MaskGateMap gate = maskGateMap(f.gridWidth, f.gridHeight);
    glUniform4f(p.uniformLocation("uGateMap"), gate.scale[0], gate.scale[1], gate.offset[0], gate.offset[1]);
    glUniform2f(p.uniformLocation("uMaxUV"), f.maxU, f.maxV);
    glUniform2f(p.uniformLocation("uRes"), static_cast<float>(f.width), static_cast<float>(f.height));
    glUniform1i(p.uniformLocation("uLook"), f.look);
    glUniform1i(p.uniformLocation("uBack"), hasInput ? f.background : kBackBlack);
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
