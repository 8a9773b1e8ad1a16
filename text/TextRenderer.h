// Draws lists of glyph quads from the atlas with one TextStyle in one instanced call. The
// effect owns one renderer; create() and release() belong to GL setup and teardown.
#pragma once
#include <vector>

#include "text/TextAtlas.h"
#include "text/TextLayout.h"
#include "text/TextStyle.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexStream.h"

class TextRenderer {
public:
    // Builds the program "text" and, when that worked, the per-instance stream (rect, atlas
    // rect, baseline). Returns whether the program was built.
    //
    // When the driver compiles in the background (GL_KHR_parallel_shader_compile), it also starts
    // one program per set of layers (TextLayer bits) with only those layers in it: a software
    // rasteriser runs every layer's code on every fragment, used or not, and most styles use
    // none or one. They are never compiled on the frame path: without the extension, or while
    // the set a draw needs still compiles, the general program draws.
    bool create();
    void release();
    bool ready() const { return program_.program() != 0; }

    // Test seams: whether the layer programs were started, and whether the one for a set of
    // layers is ready (one non-blocking poll).
    bool variantsStarted() const { return variantsStarted_; }
    bool variantReady(int layers);
    // Whether a layer program is still compiling (one non-blocking poll of each). Not for the
    // frame path: an offline renderer waits for this so that every frame draws with the same
    // program.
    bool variantsCompiling();
    // Draw with the general program only (to compare the two).
    void setVariantsEnabled(bool enabled) { variantsEnabled_ = enabled; }

private:
    friend void drawText(TextRenderer&, const TextAtlas&, const std::vector<GlyphQuad>&, float, const TextStyle&, int,
                         int, float);
    // The program for a draw with these layers: their own once compiled, else the general one.
    ShaderProgram& programFor(int layers);

    ShaderProgram program_;  // every layer
    ShaderProgram variants_[kLayerSets];
    bool variantsStarted_ = false;
    bool variantsEnabled_ = true;
    VertexStream stream_;
    std::vector<float> staging_;  // grows to the largest draw, reused
};

// One draw of quads laid out at emPx pixels per em into a frame of frameWidth x frameHeight
// pixels (the current viewport). opacity 0..1 scales everything. Blends premultiplied "over",
// set whatever it finds; leaves blending, program, stream and atlas texture bound for the
// GlScope around the frame to put back (gl/GlScope.h).
// Nothing happens for an empty list, an unbuilt program or an atlas without texture.
void drawText(TextRenderer& renderer, const TextAtlas& atlas, const std::vector<GlyphQuad>& quads, float emPx,
              const TextStyle& style, int frameWidth, int frameHeight, float opacity);
