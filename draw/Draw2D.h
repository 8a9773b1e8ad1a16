// The HUD's 2D primitives recorded as plain data: anti-aliased lines, rectangles, discs, arcs and
// glows in output pixels (origin top-left, y down). Emitters append fixed-size instance records
// to one list per frame; a batch is a run of consecutive records that the GL side
// (gl/Draw2DRenderer.h) draws with one instanced call, its fragment shader computing each
// primitive's coverage analytically. Later instances are drawn over earlier ones. Nothing here
// touches GL, so the list is recorded and inspected without a context.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Straight (not premultiplied) colour, each channel 0..1.
struct Draw2DColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// One instance: 16 floats, also the four vec4 vertex attributes aA, aP, aC, aB at locations 0..3.
struct Draw2DInstance {
    float type, width, soft, dash;    // aA: type code, stroke width px, edge softness px, dash period px
    float x0, y0, x1, y1;             // aP: line ends, rect corners, or centre twice (disc/glow/arc)
    float r, g, b, a;                 // aC: straight-alpha colour
    float radius, dashPhase, e1, e2;  // aB: circle radius px, dash phase px, arc start and sweep (rad)
};
static_assert(sizeof(Draw2DInstance) == 64, "an instance is 16 floats");
static_assert(offsetof(Draw2DInstance, type) == 0, "aA at byte 0");
static_assert(offsetof(Draw2DInstance, x0) == 16, "aP at byte 16");
static_assert(offsetof(Draw2DInstance, r) == 32, "aC at byte 32");
static_assert(offsetof(Draw2DInstance, radius) == 48, "aB at byte 48");

// Consecutive instances [first, first + count) of one list, drawn with one call.
struct Draw2DBatch {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

class Draw2D {
public:
    // Primitive type codes as stored in Draw2DInstance::type. Any other code is shaded as Rect.
    enum Type : int { Line = 0, Disc = 2, Rect = 3, Glow = 4, Arc = 5 };

    static constexpr int kFloatsPerInstance = 16;
    // Edges are never softer than this (px) when shaded, so a hard edge still anti-aliases; the
    // quad around a primitive is sized with the same floor.
    static constexpr float kSoftFloor = 0.6f;
    // The list is kept on the CPU and uploaded every frame, so its size is a per-frame memory and
    // upload budget. The densest HUD the parameters allow (48 targets linked as a web with hanging
    // links, 400 linked points, full trails) records about 79 000 instances at any frame size up
    // to 16K; the budget leaves that 2.5 times over. What can grow without bound are the grid and
    // the scan-line ticks, whose counts follow the frame's aspect ratio, which the host sets: the
    // budget caps such a frame at 12.8 MB of instance data instead of whatever the host asks for.
    static constexpr std::size_t kBudgetBytes = 12800000;
    static constexpr std::size_t kMaxInstances = kBudgetBytes / sizeof(Draw2DInstance);

    // Starts a frame of the given size (each replaced by 1 when not positive): no instances, no
    // open batch. The array's capacity and the overflow flag are kept.
    void begin(int width, int height);
    // Closes the batch that runs from the end of the previous one (or the frame's start) to the
    // last instance recorded. An empty batch is valid and draws nothing.
    Draw2DBatch endBatch();
    // Every instance of the frame as one batch.
    Draw2DBatch all() const { return {0, static_cast<std::uint32_t>(count_)}; }

    // Appends one instance unless its alpha is at most 0.001, one of x0, y0, x1, y1, radius is not
    // finite, or the list is full. A full list drops the instance, sets overflowed() for good and
    // logs msg::kDraw2DOverflow the first time.
    void push(int type, float width, float soft, float dash, float x0, float y0, float x1, float y1, Draw2DColor color,
              float radius, float dashPhase, float e1, float e2);

    // A capsule with round caps, soft 0.8; dash is the period (0 = solid), lit for its first 55 %.
    void line(float x0, float y0, float x1, float y1, float width, Draw2DColor color, float dash = 0.0f,
              float dashPhase = 0.0f);
    // A line whose softness is half its width (at least 0.8): a blurred stroke.
    void softLine(float x0, float y0, float x1, float y1, float width, Draw2DColor color);
    // Lines between consecutive points (x, y pairs; n points). The dash pattern runs on across the
    // joints. Fewer than 2 points, or no array, draws nothing.
    void polyline(const float* points, int n, float width, Draw2DColor color, float dash = 0.0f, float phase = 0.0f);
    // Outline centred on the rectangle's edges. Solid: four bars that never cover a pixel twice, so
    // translucent outlines have even corners. Dashed: a closed polyline with round joins.
    void rectOutline(float x0, float y0, float x1, float y1, float width, Draw2DColor color, float dash = 0.0f,
                     float dashPhase = 0.0f);
    // Four L-shaped corner marks; the arm length is clamped to half the box's smaller side.
    void corners(float x0, float y0, float x1, float y1, float length, float width, Draw2DColor color);
    // Filled axis-aligned rectangle; the corners may come in any order.
    void fillRect(float x0, float y0, float x1, float y1, Draw2DColor color);
    // Stroked arc from start (radians, 0 = straight up, clockwise on screen) over sweep radians.
    // The start is cut hard, the end fades over 1.5 px; sweep 0 draws nothing.
    void arc(float cx, float cy, float radius, float width, float start, float sweep, Draw2DColor color);
    void disc(float cx, float cy, float radius, Draw2DColor color, float soft);
    // Gaussian spot reaching well beyond radius.
    void glow(float cx, float cy, float radius, Draw2DColor color);

    std::size_t count() const { return count_; }
    const float* data() const { return data_.data(); }
    Draw2DInstance instance(std::size_t i) const;
    std::size_t capacityFloats() const { return data_.capacity(); }
    int width() const { return width_; }
    int height() const { return height_; }
    // Set by the first instance dropped for want of room; stays set for the list's lifetime.
    bool overflowed() const { return overflowed_; }

private:
    std::vector<float> data_;
    std::size_t count_ = 0;
    std::size_t batchStart_ = 0;
    std::int32_t width_ = 1;
    std::int32_t height_ = 1;
    bool overflowed_ = false;
};
