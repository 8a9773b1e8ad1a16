/*
 * Collects 2D shapes as flat 16-float records and draws them together. Each shape method reduces
 * its shape to one or more push calls, and push is the one place where records are filtered and
 * stored. A frame runs from begin, which sets the size, through the shape calls to flush, which
 * uploads and empties the batch. data_ and count_ must change together, since the draw count and
 * instance() rely on count_ matching the records held.
 */
#include "gl/Draw2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "embedded/EmbeddedFile.h"
#include "gl/GlState.h"
#include "gl/GlslDefines.h"

namespace {
// Both stages branch on the type code of an instance.
std::string withTypeCodes(const char* stage) {
    // The codes come from the enum and go in front of the stage source, so the shaders and push
    // cannot disagree about them.
    GlslDefines codes;
    codes.code("PRIM_LINE", Draw2D::Line).code("PRIM_DISC", Draw2D::Disc).code("PRIM_RECT", Draw2D::Rect);
    codes.code("PRIM_GLOW", Draw2D::Glow).code("PRIM_ARC", Draw2D::Arc);
    return codes.text() + stage;
}
}  // namespace

bool Draw2D::init() {
    const std::string vertex = withTypeCodes(embeddedShaders::text("draw2d.vert.glsl"));
    const std::string fragment = withTypeCodes(embeddedShaders::text("draw2d.frag.glsl"));
    if (!program_.build(vertex.c_str(), fragment.c_str(), "draw2d")) return false;
    // Four attributes of four floats make up kFloatsPerInstance; a change to the record must be
    // made here as well.
    stream_.create({4, 4, 4, 4}, true);
    return true;
}

void Draw2D::release() {
    program_.release();
    stream_.release();
}

// The size outlives flush, so shapes added after a flush without a new begin are drawn for the
// same frame size.
void Draw2D::begin(int width, int height) {
    data_.clear();
    count_ = 0;
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
}

void Draw2D::push(int type, float width, float soft, float dash, float x0, float y0, float x1, float y1,
                  Draw2DColor color, float radius, float dashPhase, float e1, float e2) {
    // Written as "not greater" so that a NaN alpha is dropped too.
    if (!(color.a > 0.001f)) return;
    // Once the batch is full the newest shapes are lost, which are those that would lie on top.
    if (count_ >= kMaxInstances) return;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
        !std::isfinite(radius))
        return;
    // The order must match Draw2DInstance, because instance() copies these floats straight into
    // that struct and the vertex attributes read them by position.
    const float record[kFloatsPerInstance] = {static_cast<float>(type), width, soft, dash, x0, y0, x1, y1,
                                              color.r, color.g, color.b, color.a, radius, dashPhase, e1, e2};
    data_.insert(data_.end(), record, record + kFloatsPerInstance);
    ++count_;
}

void Draw2D::line(float x0, float y0, float x1, float y1, float width, Draw2DColor color, float dash,
                  float dashPhase) {
    push(Line, width, 0.8f, dash, x0, y0, x1, y1, color, 0.0f, dashPhase, 0.0f, 0.0f);
}

void Draw2D::softLine(float x0, float y0, float x1, float y1, float width, Draw2DColor color) {
    // Width 4 gives softness 2, while width 1 would give 0.5 and is raised to 0.8.
    push(Line, width, std::max(0.5f * width, 0.8f), 0.0f, x0, y0, x1, y1, color, 0.0f, 0.0f, 0.0f, 0.0f);
}

void Draw2D::polyline(const float* points, int n, float width, Draw2DColor color, float dash, float phase) {
    if (!points || n < 2) return;
    float running = phase;
    for (int i = 0; i + 1 < n; ++i) {
        const float ax = points[2 * i], ay = points[2 * i + 1];
        const float bx = points[2 * i + 2], by = points[2 * i + 3];
        line(ax, ay, bx, by, width, color, dash, running);
        // The phase grows by the segment's length, so the dashes do not restart at a joint: after
        // segments of 30 and 40 px from phase 0, the third begins at 70.
        running += std::hypot(bx - ax, by - ay);
    }
}

void Draw2D::rectOutline(float x0, float y0, float x1, float y1, float width, Draw2DColor color, float dash,
                         float dashPhase) {
    if (dash > 0.0f) {
        // The fifth point repeats the first to close the outline; the dashes run along the top,
        // right, bottom and left in turn.
        const float points[10] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
        polyline(points, 5, width, color, dash, dashPhase);
        return;
    }
    // Half the stroke lies on each side of the edge. For a box from (10, 10) to (50, 30) and width
    // 2, the top bar spans x 9..51 and y 9..11, and the left bar x 9..11 and y 11..29.
    const float h = width * 0.5f;
    fillRect(x0 - h, y0 - h, x1 + h, y0 + h, color);  // top
    fillRect(x0 - h, y1 - h, x1 + h, y1 + h, color);  // bottom
    // The sides stop where top and bottom begin, so no pixel is covered twice.
    fillRect(x0 - h, y0 + h, x0 + h, y1 - h, color);  // left
    fillRect(x1 - h, y0 + h, x1 + h, y1 - h, color);  // right
}

void Draw2D::corners(float x0, float y0, float x1, float y1, float length, float width, Draw2DColor color) {
    // For a 40 by 20 box and length 15 this gives 10, so the arms on the short sides just meet in
    // the middle.
    const float g = std::min({(y1 - y0) * 0.5f, (x1 - x0) * 0.5f, length});
    const float h = width * 0.5f;
    // The horizontal arm owns the corner square and the vertical arm starts beyond it, so a
    // translucent colour is not laid down twice there.
    fillRect(x0 - h, y0 - h, x0 + g, y0 + h, color);  // top-left
    fillRect(x0 - h, y0 + h, x0 + h, y0 + g, color);
    fillRect(x1 - g, y0 - h, x1 + h, y0 + h, color);  // top-right
    fillRect(x1 - h, y0 + h, x1 + h, y0 + g, color);
    fillRect(x0 - h, y1 - h, x0 + g, y1 + h, color);  // bottom-left
    fillRect(x0 - h, y1 - g, x0 + h, y1 - h, color);
    fillRect(x1 - g, y1 - h, x1 + h, y1 + h, color);  // bottom-right
    fillRect(x1 - h, y1 - g, x1 + h, y1 - h, color);
}

void Draw2D::fillRect(float x0, float y0, float x1, float y1, Draw2DColor color) {
    // Ordering first would let min/max swallow a NaN; push drops it only when it is still there.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    // Corners given as (50, 30) and (10, 10) are recorded as 10, 10, 50, 30.
    push(Rect, 0.0f, 0.6f, 0.0f, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), color,
         0.0f, 0.0f, 0.0f, 0.0f);
}

void Draw2D::arc(float cx, float cy, float radius, float width, float start, float sweep, Draw2DColor color) {
    // The centre fills both point slots, as in disc and glow, and the angles travel in e1 and e2.
    push(Arc, width, 0.8f, 0.0f, cx, cy, cx, cy, color, radius, 0.0f, start, sweep);
}

void Draw2D::disc(float cx, float cy, float radius, Draw2DColor color, float soft) {
    push(Disc, 0.0f, soft, 0.0f, cx, cy, cx, cy, color, radius, 0.0f, 0.0f, 0.0f);
}

void Draw2D::glow(float cx, float cy, float radius, Draw2DColor color) {
    push(Glow, 0.0f, 1.0f, 0.0f, cx, cy, cx, cy, color, radius, 0.0f, 0.0f, 0.0f);
}

void Draw2D::flush(float opacity) {
    // Without a program the batch is still emptied, so records do not pile up from flush to flush.
    if (count_ == 0 || program_.program() == 0) {
        data_.clear();
        count_ = 0;
        return;
    }
    stream_.upload(data_.data(), data_.size());
    glUseProgram(program_.program());
    const GLint res = program_.uniformLocation("uRes");
    // A location of -1 means the linked program has no such active uniform.
    if (res >= 0) glUniform2f(res, static_cast<float>(width_), static_cast<float>(height_));
    const GLint alpha = program_.uniformLocation("uOpacity");
    // Finiteness is tested first because clamp would pass a NaN through.
    const float clamped = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
    if (alpha >= 0) glUniform1f(alpha, clamped);
    glBindVertexArray(stream_.vertexArray());
    setPremultipliedBlend(true);
    // Six vertices per instance form two triangles, and the instance count is the number of
    // records uploaded.
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(count_));
    setPremultipliedBlend(false);
    glBindVertexArray(0);
    data_.clear();
    count_ = 0;
}

// An index past the end gives an all-zero record. Its type reads as Line, so callers should
// compare with count() rather than look at the type.
Draw2DInstance Draw2D::instance(std::size_t i) const {
    Draw2DInstance out{};
    if (i < count_) std::memcpy(&out, data_.data() + i * kFloatsPerInstance, sizeof out);
    return out;
}
