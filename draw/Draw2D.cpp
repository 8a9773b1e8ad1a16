/*
 * Turns HUD shapes into fixed 16-float records in one CPU-side list, which a renderer can later
 * upload whole. The shape methods reduce their geometry to push, directly or through line,
 * polyline and fillRect, so filtering and the size cap live in one place. A frame starts with
 * begin, then shapes are recorded in back-to-front order, and endBatch is called wherever the
 * caller wants a separate draw call.
 */
#include "draw/Draw2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/Messages.h"

void Draw2D::begin(int width, int height) {
    data_.clear();
    count_ = 0;
    // Must be reset together with count_: endBatch subtracts the two as unsigned values, so a
    // leftover start would wrap to a huge count.
    batchStart_ = 0;
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
}

void Draw2D::push(int type, float width, float soft, float dash, float x0, float y0, float x1, float y1,
                  Draw2DColor color, float radius, float dashPhase, float e1, float e2) {
    // Written as "not greater" so that a NaN alpha is dropped too.
    if (!(color.a > 0.001f)) return;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(radius))
        return;
    // The cap is 12,800,000 / 64 = 200,000 records. As begin leaves overflowed_ set, the message
    // is logged once per list, not once per frame.
    if (count_ >= kMaxInstances) {
        if (!overflowed_) core::logMessage(msg::kDraw2DOverflow);
        overflowed_ = true;
        return;
    }
    const float record[kFloatsPerInstance] = {static_cast<float>(type),
                                              width,
                                              soft,
                                              dash,
                                              x0,
                                              y0,
                                              x1,
                                              y1,
                                              color.r,
                                              color.g,
                                              color.b,
                                              color.a,
                                              radius,
                                              dashPhase,
                                              e1,
                                              e2};
    // Keeps data_.size() equal to count_ * 16, which instance() relies on to find record i at
    // float i * 16.
    data_.insert(data_.end(), record, record + kFloatsPerInstance);
    ++count_;
}

void Draw2D::line(float x0, float y0, float x1, float y1, float width, Draw2DColor color, float dash, float dashPhase) {
    push(Line, width, 0.8f, dash, x0, y0, x1, y1, color, 0.0f, dashPhase, 0.0f, 0.0f);
}

void Draw2D::softLine(float x0, float y0, float x1, float y1, float width, Draw2DColor color) {
    // Width 4 gives softness 2; width 1 would give 0.5 and is raised to 0.8, the softness of a
    // plain line.
    push(Line, width, std::max(0.5f * width, 0.8f), 0.0f, x0, y0, x1, y1, color, 0.0f, 0.0f, 0.0f, 0.0f);
}

void Draw2D::polyline(const float* points, int n, float width, Draw2DColor color, float dash, float phase) {
    if (!points || n < 2) return;
    float running = phase;
    for (int i = 0; i + 1 < n; ++i) {
        const float ax = points[2 * i], ay = points[2 * i + 1];
        const float bx = points[2 * i + 2], by = points[2 * i + 3];
        line(ax, ay, bx, by, width, color, dash, running);
        // Each segment starts its dashes at the length already drawn: after a segment from (0,0)
        // to (30,40) the next one begins at phase + 50. A repeated point adds 0.
        running += std::hypot(bx - ax, by - ay);
    }
}

void Draw2D::rectOutline(float x0, float y0, float x1, float y1, float width, Draw2DColor color, float dash,
                         float dashPhase) {
    // Filled bars carry no dash period, so a dashed outline goes through polyline, with the first
    // corner repeated as fifth point to close it.
    if (dash > 0.0f) {
        const float points[10] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
        polyline(points, 5, width, color, dash, dashPhase);
        return;
    }
    const float h = width * 0.5f;
    fillRect(x0 - h, y0 - h, x1 + h, y0 + h, color);  // top
    fillRect(x0 - h, y1 - h, x1 + h, y1 + h, color);  // bottom
    // The sides stop where top and bottom begin, so no pixel is covered twice.
    fillRect(x0 - h, y0 + h, x0 + h, y1 - h, color);  // left
    fillRect(x1 - h, y0 + h, x1 + h, y1 - h, color);  // right
}

void Draw2D::corners(float x0, float y0, float x1, float y1, float length, float width, Draw2DColor color) {
    // A 40 by 20 box with length 15 gives g = 10, so the vertical arms meet at mid-height without
    // overlapping.
    const float g = std::min({(y1 - y0) * 0.5f, (x1 - x0) * 0.5f, length});
    const float h = width * 0.5f;
    fillRect(x0 - h, y0 - h, x0 + g, y0 + h, color);  // top-left
    // Starts at y0 + h, where the horizontal arm ends, so a translucent mark is not blended twice
    // at its corner.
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
    push(Rect, 0.0f, 0.6f, 0.0f, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), color, 0.0f,
         0.0f, 0.0f, 0.0f);
}

void Draw2D::arc(float cx, float cy, float radius, float width, float start, float sweep, Draw2DColor color) {
    push(Arc, width, 0.8f, 0.0f, cx, cy, cx, cy, color, radius, 0.0f, start, sweep);
}

void Draw2D::disc(float cx, float cy, float radius, Draw2DColor color, float soft) {
    push(Disc, 0.0f, soft, 0.0f, cx, cy, cx, cy, color, radius, 0.0f, 0.0f, 0.0f);
}

void Draw2D::glow(float cx, float cy, float radius, Draw2DColor color) {
    push(Glow, 0.0f, 1.0f, 0.0f, cx, cy, cx, cy, color, radius, 0.0f, 0.0f, 0.0f);
}

Draw2DBatch Draw2D::endBatch() {
    // Computed before batchStart_ moves: 5 records, a call, 3 more and another call yield {0, 5}
    // and {5, 3}. The cap on count_ keeps both casts lossless.
    const Draw2DBatch batch{static_cast<std::uint32_t>(batchStart_), static_cast<std::uint32_t>(count_ - batchStart_)};
    batchStart_ = count_;
    return batch;
}

Draw2DInstance Draw2D::instance(std::size_t i) const {
    Draw2DInstance out{};
    // An index past the end returns the all-zero record, which reads as a Line with alpha 0.
    if (i < count_) std::memcpy(&out, data_.data() + i * kFloatsPerInstance, sizeof out);
    return out;
}
