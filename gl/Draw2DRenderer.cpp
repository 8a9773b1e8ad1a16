/*
 * Draws ranges of a recorded Draw2D list, keeping the GL program and stream apart from the list
 * itself. init must succeed before draw has any effect. The list is only read, so one recording
 * can be drawn in several ranges, each with its own opacity.
 */
#include "gl/Draw2DRenderer.h"

#include <algorithm>
#include <cmath>

#include <string>

#include "embedded/EmbeddedFile.h"
#include "gl/GlState.h"
#include "gl/GlslDefines.h"

namespace {
// Both stages branch on the type code of an instance.
std::string withTypeCodes(const char* stage) {
    GlslDefines codes;
    codes.code("PRIM_LINE", Draw2D::Line).code("PRIM_DISC", Draw2D::Disc).code("PRIM_RECT", Draw2D::Rect);
    codes.code("PRIM_GLOW", Draw2D::Glow).code("PRIM_ARC", Draw2D::Arc);
    // Hands the shaders the same softness floor that the C++ side uses.
    codes.number("SOFT_FLOOR", Draw2D::kSoftFloor);
    return codes.text() + stage;
}
}  // namespace

bool Draw2DRenderer::init() {
    const std::string vertex = withTypeCodes(embeddedShaders::text("draw2d.vert.glsl"));
    const std::string fragment = withTypeCodes(embeddedShaders::text("draw2d.frag.glsl"));
    // A failed build returns before the stream is created.
    if (!program_.build(vertex.c_str(), fragment.c_str(), "draw2d")) return false;
    stream_.create({4, 4, 4, 4}, true);
    return true;
}

void Draw2DRenderer::release() {
    program_.release();
    stream_.release();
}

void Draw2DRenderer::draw(const Draw2D& list, Draw2DBatch batch, float opacity) {
    if (batch.count == 0 || !ready()) return;
    // Testing first before subtracting keeps the difference from wrapping. With 100 records, first
    // 90 and count 20, only 10 remain, so the whole batch is skipped rather than shortened.
    if (batch.first > list.count() || batch.count > list.count() - batch.first) return;
    // Records are turned into float offsets: first 3 starts at float 48.
    stream_.upload(list.data() + static_cast<std::size_t>(batch.first) * Draw2D::kFloatsPerInstance,
                   static_cast<std::size_t>(batch.count) * Draw2D::kFloatsPerInstance);
    glUseProgram(program_.program());
    const GLint res = program_.uniformLocation("uRes");
    if (res >= 0) glUniform2f(res, static_cast<float>(list.width()), static_cast<float>(list.height()));
    const GLint alpha = program_.uniformLocation("uOpacity");
    // A NaN would survive clamp, so anything not finite becomes 0.
    const float clamped = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
    if (alpha >= 0) glUniform1f(alpha, clamped);
    glBindVertexArray(stream_.vertexArray());
    setPremultipliedBlend(true);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(batch.count));
}
