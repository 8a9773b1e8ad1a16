// The batched renderer of the HUD's 2D primitives: anti-aliased lines, rectangles, discs, arcs and
// glows in output pixels (origin top-left, y down). Emitters only append fixed-size instance
// records to a CPU array; flush uploads the array and draws it with one instanced call, the
// fragment shader computing each primitive's coverage analytically. Later instances are drawn over
// earlier ones. Everything runs on the GL thread; only init, release and flush touch GL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gl/ShaderProgram.h"
#include "gl/VertexStream.h"

// Straight (not premultiplied) colour, each channel 0..1.
struct Draw2DColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// One instance: 16 floats, also the four vec4 vertex attributes aA, aP, aC, aB at locations 0..3.
struct Draw2DInstance {
    float type, width, soft, dash;   // aA: type code, stroke width px, edge softness px, dash period px
    float x0, y0, x1, y1;            // aP: line ends, rect corners, or centre twice (disc/glow/arc)
    float r, g, b, a;                // aC: straight-alpha colour
    float radius, dashPhase, e1, e2;  // aB: circle radius px, dash phase px, arc start and sweep (rad)
};
static_assert(sizeof(Draw2DInstance) == 64, "an instance is 16 floats");
static_assert(offsetof(Draw2DInstance, type) == 0, "aA at byte 0");
static_assert(offsetof(Draw2DInstance, x0) == 16, "aP at byte 16");
static_assert(offsetof(Draw2DInstance, r) == 32, "aC at byte 32");
static_assert(offsetof(Draw2DInstance, radius) == 48, "aB at byte 48");

class Draw2D {
public:
    // Primitive type codes as stored in Draw2DInstance::type. Any other code is shaded as Rect.
    enum Type : int { Line = 0, Disc = 2, Rect = 3, Glow = 4, Arc = 5 };

    static constexpr int kFloatsPerInstance = 16;
    // Appends are dropped once the batch holds this many instances.
    static constexpr std::size_t kMaxInstances = 200001;

    // Builds the program "draw2d" and, when that succeeds, the instance stream. Returns whether the
    // program built; after a failure every flush only clears the batch.
    bool init();
    void release();

    // Starts a batch for a frame of the given size (each replaced by 1 when not positive). The
    // array's capacity is kept.
    void begin(int width, int height);

    // Appends one instance unless its alpha is at most 0.001, the batch is full, or one of x0, y0,
    // x1, y1, radius is not finite; such instances are dropped silently.
    void push(int type, float width, float soft, float dash, float x0, float y0, float x1, float y1,
              Draw2DColor color, float radius, float dashPhase, float e1, float e2);

    // A capsule with round caps, soft 0.8; dash is the period (0 = solid), lit for its first 55 %.
    void line(float x0, float y0, float x1, float y1, float width, Draw2DColor color, float dash = 0.0f,
              float dashPhase = 0.0f);
    // A line whose softness is half its width (at least 0.8): a blurred stroke.
    void softLine(float x0, float y0, float x1, float y1, float width, Draw2DColor color);
    // Lines between consecutive points (x, y pairs; n points). The dash pattern runs on across the
    // joints. Fewer than 2 points, or no array, draws nothing.
    void polyline(const float* points, int n, float width, Draw2DColor color, float dash = 0.0f,
                  float phase = 0.0f);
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

    // Draws the batch with premultiplied "over" blending into whatever framebuffer and viewport are
    // bound, then clears it. opacity is clamped to 0..1 (non-finite reads as 0). An empty batch or
    // an unbuilt program makes no GL call. The program stays current afterwards.
    void flush(float opacity);

    // The batch as recorded, for inspection without GL.
    std::size_t count() const { return count_; }
    const float* data() const { return data_.data(); }
    Draw2DInstance instance(std::size_t i) const;
    std::size_t capacityFloats() const { return data_.capacity(); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    ShaderProgram program_;
    VertexStream stream_;
    std::vector<float> data_;
    std::uint64_t count_ = 0;
    std::int32_t width_ = 1;
    std::int32_t height_ = 1;
};
