// Draws batches of a recorded Draw2D list: uploads the batch's instances, binds the "draw2d"
// program and its stream, and issues one instanced call with premultiplied "over" blending into
// whatever framebuffer and viewport are bound.
#pragma once
#include "draw/Draw2D.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexStream.h"

class Draw2DRenderer {
public:
    // Builds the program "draw2d" and, when that succeeds, the instance stream. Returns whether the
    // program built; after a failure every draw is skipped.
    bool init();
    void release();
    bool ready() const { return program_.program() != 0; }

    // Draws the batch of `list` (sized by the list's frame). opacity is clamped to 0..1
    // (non-finite reads as 0). An empty batch, one outside the list, or an unbuilt program makes
    // no GL call. Sets the blending it needs whatever it finds, and leaves it, the program and the
    // stream bound: the GlScope around the frame puts them back (gl/GlScope.h).
    void draw(const Draw2D& list, Draw2DBatch batch, float opacity);

private:
    ShaderProgram program_;
    VertexStream stream_;
};
