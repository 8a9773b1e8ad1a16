/*
 * Draws a list of glyph quads as instances of a six-vertex shape, one instance per quad. create()
 * has to succeed before drawText() puts anything on screen. drawText() resolves the style into
 * uniform values, uploads the quads through a staging buffer, and picks the program by the layers
 * the style turned out to need.
 */
#include "text/TextRenderer.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "embedded/EmbeddedFile.h"
#include "gl/GlState.h"
#include "gl/GlslDefines.h"

namespace {

// Converts a stored texel value minus 128 into em (one step = 1/819.2 em).
constexpr float kDistanceK = 0.001220703125f;

void setVec4(ShaderProgram& p, const char* name, const TextRgba& c) {
    // A negative location means the program has no such active uniform, as can happen in a variant
    // built without the layer that reads it, so the value is skipped.
    const GLint at = p.uniformLocation(name);
    if (at >= 0) glUniform4f(at, c.r, c.g, c.b, c.a);
}
void setVec2(ShaderProgram& p, const char* name, float x, float y) {
    const GLint at = p.uniformLocation(name);
    if (at >= 0) glUniform2f(at, x, y);
}
void setFloat(ShaderProgram& p, const char* name, float v) {
    const GLint at = p.uniformLocation(name);
    if (at >= 0) glUniform1f(at, v);
}
void setInt(ShaderProgram& p, const char* name, int v) {
    const GLint at = p.uniformLocation(name);
    if (at >= 0) glUniform1i(at, v);
}

// Passes the enum values in as defines, so the shader's codes follow the C++ ones. They stand
// before the shader text because a define only affects what comes after it.
std::string fragmentSource(const GlslDefines& extra) {
    GlslDefines defines;
    defines.code("GRADIENT_BASELINE", kGradientBaseline)
        .code("LAYER_SHADOW", kLayerShadow)
        .code("LAYER_EXTRUDE", kLayerExtrude)
        .code("LAYER_GLOW", kLayerGlow)
        .code("LAYER_OUTLINE", kLayerOutline)
        .append(extra);
    return defines.text() + embeddedShaders::text("text.frag.glsl");
}

}  // namespace

bool TextRenderer::create(BackgroundBuilds* builds) {
    release();
    std::vector<GlslDefines> variants(kLayerSets);
    // The index is the bit set itself: variant 9 holds shadow (1) and outline (8). drawText()
    // relies on this when it passes v.layers to programFor().
    for (int layers = 0; layers < kLayerSets; ++layers) variants[layers].code("TEXT_LAYERS", layers);
    if (!programs_.build("text", embeddedShaders::text("text.vert.glsl"), fragmentSource, std::move(variants), builds))
        return false;
    // Attribute sizes in floats, which must follow GlyphQuad's field order: 4 + 4 + 1 = 9.
    stream_.create({4, 4, 1}, true);
    return true;
}

void TextRenderer::release() {
    programs_.release();
    stream_.release();
}

void drawText(TextRenderer& renderer, const TextAtlas& atlas, const std::vector<GlyphQuad>& quads, float emPx,
              const TextStyle& style, int frameWidth, int frameHeight, float opacity) {
    if (quads.empty() || !renderer.ready() || atlas.texture() == 0) return;
    if (frameWidth <= 0 || frameHeight <= 0) return;
    const TextShaderValues v = resolveTextStyle(style, emPx, opacity);

    const std::size_t floats = quads.size() * 9;
    renderer.staging_.resize(floats);
    // GlyphQuad is nine floats with no padding, so the list copies as one block; three quads
    // become 27 floats.
    std::memcpy(renderer.staging_.data(), quads.data(), floats * sizeof(float));
    renderer.stream_.upload(renderer.staging_.data(), floats);

    ShaderProgram& p = renderer.programs_.programFor(v.layers);
    glUseProgram(p.program());
    setVec2(p, "uRes", float(frameWidth), float(frameHeight));
    p.bindTexture("uAtlas", 0, atlas.texture());
    setFloat(p, "uEmPx", v.emPx);
    setFloat(p, "uDistK", kDistanceK);
    setFloat(p, "uOpacity", v.opacity);
    setVec4(p, "uFill", v.fill);
    setVec4(p, "uFill2", v.fill2);
    setVec2(p, "uGrad", v.gradient[0], v.gradient[1]);
    setInt(p, "uGradMode", v.gradientMode);
    setFloat(p, "uWeight", v.weight);
    setFloat(p, "uSoft", v.soft);
    setVec4(p, "uOutline", v.outline);
    setFloat(p, "uOutlineW", v.outlineWidth);
    setVec4(p, "uGlow", v.glow);
    setFloat(p, "uGlowW", v.glowWidth);
    setVec4(p, "uShadowCol", v.shadowColor);
    setVec2(p, "uShadowOff", v.shadowOffset[0], v.shadowOffset[1]);
    setFloat(p, "uShadowSoft", v.shadowSoft);
    setVec4(p, "uExtCol", v.extrudeColor);
    setVec2(p, "uExtOff", v.extrudeOffset[0], v.extrudeOffset[1]);
    setInt(p, "uExtSteps", v.extrudeSteps);
    // Ordered left, top, right, bottom. At 40 pixels per em, a shadow offset of (5, 3) without
    // extrusion gives 0.0625, 0.0625, 5.0625, 3.0625.
    const GLint expand = p.uniformLocation("uExpand");
    if (expand >= 0) glUniform4f(expand, v.margin[0], v.margin[1], v.margin[2], v.margin[3]);

    glBindVertexArray(renderer.stream_.vertexArray());
    setPremultipliedBlend(true);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(quads.size()));
}
