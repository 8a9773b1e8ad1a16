/*
 * Draws the frame's look as one full-screen triangle, choosing between a general shader that
 * follows every uniform and a variant with look and subject rule compiled in. build() comes first;
 * then, on each frame, prepare() fills the point-cloud cell target and begin() makes the composite
 * current with that target bound, leaving the draw to the caller. Both derive the cell size, rule
 * and subject uniforms from the LookFrame through the same helpers, so they must be given the same
 * frame.
 */
#include "looks/CompositePass.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "embedded/EmbeddedFile.h"
#include "gl/GlState.h"
#include "looks/FullscreenSource.h"
#include "vision/MaskGate.h"
#include "vision/VisionSettings.h"

// The shader's subject rules are the "Detect" codes up to Edges.
static_assert(CompositePass::kPixelRules == kDetectEdges, "one variant per per-pixel subject rule");

namespace {

// Variant i of the composite: look i / kDetectVariants with rule i % kDetectVariants, then one
// for frames whose picture is the input or a fill.
std::vector<GlslDefines> compositeVariantDefines() {
    // Six looks times seven rule codes plus the plain entry make 43. Entry 23 is look 23 / 7 = 3
    // with rule 23 % 7 = 2, and entry 42 is the plain one. variantIndex() has to keep this layout,
    // or begin() would pick a program compiled for another look.
    std::vector<GlslDefines> table(CompositePass::kVariantCount);
    for (int index = 0; index < CompositePass::kVariantCount; ++index) {
        const bool plain = index == CompositePass::kVariantCount - 1;
        table[index]
            .code("LOOK", plain ? kLookOriginal : index / CompositePass::kDetectVariants)
            .code("DETECT", plain ? 0 : index % CompositePass::kDetectVariants);
    }
    return table;
}

// Variant i of the cell pass: rule i.
std::vector<GlslDefines> cellVariantDefines() {
    std::vector<GlslDefines> table(CompositePass::kDetectVariants);
    for (int detect = 0; detect < CompositePass::kDetectVariants; ++detect) table[detect].code("DETECT", detect);
    return table;
}

}  // namespace

bool CompositePass::build(const char* fragmentBody, BackgroundBuilds* builds) {
    release();
    const char* body = fragmentBody ? fragmentBody : embeddedShaders::text("composite.frag.glsl");
    const auto composite = [body](const GlslDefines& d) { return subjectFragmentSource(d, body); };
    if (!variants_.build("sentrylume-bg", fullscreenVertexSource(), composite, compositeVariantDefines(), builds))
        return false;
    // Reached only when the composite built; after a failure above, the cell pass stays released.
    ensureVertexArray(cellVertexArray_);
    const char* cellBody = embeddedShaders::text("cloud_cells.frag.glsl");
    const auto cells = [cellBody](const GlslDefines& d) { return subjectFragmentSource(d, cellBody); };
    return cellVariants_.build("sentrylume-cloud", fullscreenVertexSource(), cells, cellVariantDefines(), builds);
}

void CompositePass::release() {
    variants_.release();
    // Points into variants_, so it is cleared along with it; program() then falls back to the
    // general program.
    active_ = nullptr;
    cellVariants_.release();
    deleteVertexArray(cellVertexArray_);
    cells_.release();
}

bool CompositePass::lookShown(const LookFrame& f) {
    return f.inputTexture != 0 && (f.background == kBackLook || f.background == kBackLookKeepAlpha) && f.amount != 0.0f;
}

int CompositePass::cellVariantIndex(const LookFrame& f) {
    // Codes 1 to 6 map to themselves and the rest share 0, so the result serves both as table
    // index and as DETECT code.
    return f.detectMode >= 1 && f.detectMode <= kPixelRules ? f.detectMode : 0;
}

bool CompositePass::showsCloud(const LookFrame& f) { return f.look == kLookPointCloud && lookShown(f); }

int CompositePass::variantIndex(const LookFrame& f) {
    if (!lookShown(f) || f.look == kLookOriginal) return kVariantCount - 1;  // the picture is the input or a fill
    // kLookOriginal equals kColouringLooks, so it must be caught by the test above or it would end
    // up here as -1.
    if (f.look < 0 || f.look >= kColouringLooks) return -1;
    return f.look * kDetectVariants + cellVariantIndex(f);
}

// The floor takes over below scale 0.6: scale 0.5 gives 3 pixels rather than 2.5, while scale 1
// gives 5.
float CompositePass::cloudCellSize(float scale) { return std::max(3.0f, 5.0f * scale); }

// Pixel centres lie below the output size, so their cell indices stay below size / cellSize.
int CompositePass::cloudCellCount(int outputSize, float cellSize) {
    // For 1921 pixels and cells of 5, floor(384.2) + 1 = 385; the last pixel centre, 1920.5, falls
    // in cell 384, the last one.
    return static_cast<int>(std::floor(static_cast<float>(outputSize) / cellSize)) + 1;
}

void CompositePass::setSubjectInputs(ShaderProgram& p, const LookFrame& f) {
    if (f.inputTexture != 0) p.bindTexture("uIn", 0, f.inputTexture);
    p.bindTexture("uBg", 1, f.bgTexture);
    p.bindTexture("uGate", 2, f.gateTexture);
    // The grid size is 0 until an analysis exists, so it counts as at least 1 here to avoid
    // dividing by zero.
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
    // Must match the cell size prepare() used to size the target, or pixels would look up the
    // wrong cell.
    glUniform1f(p.uniformLocation("uCloudCell"), cloudCellSize(f.scale));
}

void CompositePass::prepare(const LookFrame& f) {
    if (!showsCloud(f)) {
        if (cells_.framebuffer || cells_.color.texture) cells_.release();
        return;
    }
    const float cell = cloudCellSize(f.scale);
    // Two float channels hold the pair of strengths for a cell. GL_NEAREST keeps a lookup to one
    // cell, where linear filtering would mix neighbours.
    if (!cells_.ensure(cloudCellCount(f.width, cell), cloudCellCount(f.height, cell), GL_RG32F, GL_NEAREST,
                       GL_CLAMP_TO_EDGE))
        return;
    ShaderProgram& p = cellVariants_.programFor(cellVariantIndex(f));
    if (!p.program()) return;
    glBindVertexArray(cellVertexArray_);
    cells_.bind();
    glUseProgram(p.program());
    setSubjectInputs(p, f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

bool CompositePass::begin(const LookFrame& f) {
    if (!variants_.general().program()) return false;
    // On point-cloud frames the composite's variant also waits for the cell pass's.
    const bool cellsReady = !showsCloud(f) || cellVariants_.ready(cellVariantIndex(f));
    // Until both specialised programs are ready the general composite draws. An index of -1 also
    // goes through programFor().
    active_ = cellsReady ? &variants_.programFor(variantIndex(f)) : &variants_.general();
    ShaderProgram& p = *active_;
    glUseProgram(p.program());

    setSubjectInputs(p, f);
    p.bindTexture("uInk", 3, f.inkRan ? f.inkTexture : 0);
    // prepare() keeps the cell target only on frames that show the point cloud.
    p.bindTexture("uCells", 4, cells_.color.texture);

    glUniform1i(p.uniformLocation("uHasInk"), f.inkRan ? 1 : 0);
    glUniform1i(p.uniformLocation("uLook"), f.look);
    // Without an input the background is forced to black, in step with variantIndex(), which picks
    // the plain variant for such frames.
    glUniform1i(p.uniformLocation("uBack"), f.inputTexture != 0 ? f.background : kBackBlack);
    glUniform1f(p.uniformLocation("uAmount"), f.amount);
    // Wrapped in double before narrowing: 2500.25 becomes 500.25. A float near 1000 still resolves
    // well under a millisecond, but after a day of running its steps would be about 8 ms.
    glUniform1f(p.uniformLocation("uTime"), static_cast<float>(std::fmod(f.elapsedTime, 1000.0)));
    glUniform1f(p.uniformLocation("uCloud"), f.cloudDensity);
    glUniform1f(p.uniformLocation("uScale"), f.scale);
    glUniform1f(p.uniformLocation("uFlash"), f.flash);
    glUniform3f(p.uniformLocation("uMain"), f.main[0], f.main[1], f.main[2]);
    return true;
}
