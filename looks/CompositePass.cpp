#include "looks/CompositePass.h"

#include <algorithm>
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
    const std::string fragment = subjectFragmentSource("", body);
    if (!program_.build(fullscreenVertexSource(), fragment.c_str(), "sentrylume-bg")) return false;
    // Status queries on a driver without background compilation would wait for the compiler;
    // there the general program alone draws.
    ensureVertexArray(cellVertexArray_);
    const std::string cells = subjectFragmentSource("", embeddedShaders::text("cloud_cells.frag.glsl"));
    const bool cellsBuilt = cellProgram_.build(fullscreenVertexSource(), cells.c_str(), "sentrylume-cloud");
    if (GLEW_KHR_parallel_shader_compile || GLEW_ARB_parallel_shader_compile) startVariants(body);
    return cellsBuilt;
}

void CompositePass::startVariants(const std::string& body) {
    for (int index = 0; index < kVariantCount; ++index) {
        const bool plain = index == kVariantCount - 1;
        const int look = plain ? kLookOriginal : index / kDetectVariants;
        const int detect = plain ? 0 : index % kDetectVariants;
        const std::string defines =
            "#define LOOK " + std::to_string(look) + "\n#define DETECT " + std::to_string(detect) + "\n";
        variants_[index].startBuild(fullscreenVertexSource(), subjectFragmentSource(defines, body.c_str()).c_str(),
                                    "sentrylume-bg");
    }
    const char* cells = embeddedShaders::text("cloud_cells.frag.glsl");
    for (int detect = 0; detect < kDetectVariants; ++detect) {
        const std::string defines = "#define DETECT " + std::to_string(detect) + "\n";
        cellVariants_[detect].startBuild(fullscreenVertexSource(), subjectFragmentSource(defines, cells).c_str(),
                                         "sentrylume-cloud");
    }
    variantsStarted_ = true;
}

void CompositePass::release() {
    program_.release();
    for (ShaderProgram& v : variants_) v.release();
    active_ = -1;
    variantsStarted_ = false;
    cellProgram_.release();
    for (ShaderProgram& v : cellVariants_) v.release();
    deleteVertexArray(cellVertexArray_);
    cells_.release();
}

bool CompositePass::lookShown(const LookFrame& f) {
    return f.inputTexture != 0 && (f.background == kBackLook || f.background == kBackLookKeepAlpha) && f.amount != 0.0f;
}

int CompositePass::detectVariant(const LookFrame& f) {
    return f.detectMode >= 1 && f.detectMode <= kPixelRules ? f.detectMode : 0;
}

bool CompositePass::showsCloud(const LookFrame& f) { return f.look == kLookPointCloud && lookShown(f); }

int CompositePass::variantIndex(const LookFrame& f) {
    if (!lookShown(f) || f.look == kLookOriginal) return kVariantCount - 1;  // the picture is the input or a fill
    if (f.look < 0 || f.look >= kColouringLooks) return -1;
    return f.look * kDetectVariants + detectVariant(f);
}

bool CompositePass::variantReady(const LookFrame& f) {
    const int index = variantIndex(f);
    const bool cellsReady =
        !showsCloud(f) || cellVariants_[detectVariant(f)].pollBuild() == ShaderProgram::BuildState::Ready;
    return index >= 0 && variants_[index].pollBuild() == ShaderProgram::BuildState::Ready && cellsReady;
}

bool CompositePass::variantsCompiling() {
    if (!variantsStarted_) return false;
    const bool composite = ShaderProgram::anyPending(variants_, kVariantCount);
    return ShaderProgram::anyPending(cellVariants_, kDetectVariants) || composite;
}

ShaderProgram& CompositePass::cellProgramFor(const LookFrame& f) {
    ShaderProgram& variant = cellVariants_[detectVariant(f)];
    const bool ready = variantsStarted_ && variantsEnabled_ && variant.pollBuild() == ShaderProgram::BuildState::Ready;
    return ready ? variant : cellProgram_;
}

float CompositePass::cloudCellSize(float scale) { return std::max(3.0f, 5.0f * scale); }

// Pixel centres lie below the output size, so their cell indices stay below size / cellSize.
int CompositePass::cloudCellCount(int outputSize, float cellSize) {
    return static_cast<int>(std::floor(static_cast<float>(outputSize) / cellSize)) + 1;
}

void CompositePass::setSubjectInputs(ShaderProgram& p, const LookFrame& f) {
    if (f.inputTexture != 0) p.bindTexture("uIn", 0, f.inputTexture);
    p.bindTexture("uBg", 1, f.bgTexture);
    p.bindTexture("uGate", 2, f.gateTexture);
    glUniform2f(p.uniformLocation("uMaskTexel"), 1.0f / static_cast<float>(f.gridWidth > 1 ? f.gridWidth : 1),
                1.0f / static_cast<float>(f.gridHeight > 1 ? f.gridHeight : 1));
    const MaskGateMap gate = maskGateMap(f.gridWidth, f.gridHeight);
    glUniform4f(p.uniformLocation("uGateMap"), gate.scale[0], gate.scale[1], gate.offset[0], gate.offset[1]);
    glUniform2f(p.uniformLocation("uMaxUV"), f.maxU, f.maxV);
    glUniform2f(p.uniformLocation("uRes"), static_cast<float>(f.width), static_cast<float>(f.height));
    glUniform1i(p.uniformLocation("uDet"), f.detectMode);
    glUniform1f(p.uniformLocation("uThr"), f.threshold);
    glUniform1f(p.uniformLocation("uLumThr"), f.lumThreshold);
    glUniform1f(p.uniformLocation("uHue"), f.hue);
    glUniform1f(p.uniformLocation("uHueR"), kHueTolerance);
    glUniform1f(p.uniformLocation("uCloudCell"), cloudCellSize(f.scale));
}

void CompositePass::prepare(const LookFrame& f) {
    if (!showsCloud(f)) {
        if (cells_.framebuffer || cells_.color.texture) cells_.release();
        return;
    }
    const float cell = cloudCellSize(f.scale);
    if (!cells_.ensure(cloudCellCount(f.width, cell), cloudCellCount(f.height, cell), GL_RG32F, GL_NEAREST,
                       GL_CLAMP_TO_EDGE))
        return;
    ShaderProgram& p = cellProgramFor(f);
    if (!p.program()) return;
    glBindVertexArray(cellVertexArray_);
    cells_.bind();
    glUseProgram(p.program());
    setSubjectInputs(p, f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    for (int unit = 2; unit >= 0; --unit) unbindTextureUnit(unit);
    glBindVertexArray(0);
    glUseProgram(0);
}

bool CompositePass::begin(const LookFrame& f) {
    if (!program_.program()) return false;
    active_ = -1;
    if (variantsStarted_ && variantsEnabled_ && variantReady(f)) active_ = variantIndex(f);
    ShaderProgram& p = program();
    glUseProgram(p.program());

    setSubjectInputs(p, f);
    p.bindTexture("uInk", 3, f.inkRan ? f.inkTexture : 0);
    // prepare() keeps the cell target only on frames that show the point cloud.
    p.bindTexture("uCells", 4, cells_.color.texture);

    glUniform1i(p.uniformLocation("uHasInk"), f.inkRan ? 1 : 0);
    glUniform1i(p.uniformLocation("uLook"), f.look);
    glUniform1i(p.uniformLocation("uBack"), f.inputTexture != 0 ? f.background : kBackBlack);
    glUniform1f(p.uniformLocation("uAmount"), f.amount);
    glUniform1f(p.uniformLocation("uTime"), static_cast<float>(std::fmod(f.elapsedTime, 1000.0)));
    glUniform1f(p.uniformLocation("uCloud"), f.cloudDensity);
    glUniform1f(p.uniformLocation("uScale"), f.scale);
    glUniform1f(p.uniformLocation("uFlash"), f.flash);
    glUniform3f(p.uniformLocation("uMain"), f.main[0], f.main[1], f.main[2]);
    return true;
}

void CompositePass::end() {
    for (int unit = 4; unit >= 0; --unit) unbindTextureUnit(unit);
}
