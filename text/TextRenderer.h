// Draws lists of glyph quads from the atlas with one TextStyle in one instanced call. The
// effect owns one renderer; create() and release() belong to GL setup and teardown.
#pragma once
#include <vector>

#include "text/TextAtlas.h"
#include "text/TextLayout.h"
#include "text/TextStyle.h"
#include "gl/ProgramVariants.h"
#include "gl/VertexStream.h"

class TextRenderer {
public:
    // Builds the program "text" and, when that worked, the per-instance stream (rect, atlas
    // rect, baseline). Returns whether the program was built. `builds` is the list that answers
    // whether any variant is still compiling (gl/ProgramVariants.h).
    //
    // With a driver that compiles in the background it also starts one program per set of layers
    // (TextLayer bits, variant i for set i) with only those layers in it: most styles use none
    // or one, and the general program pays for all four on every fragment.
    bool create(BackgroundBuilds* builds = nullptr);
    void release();
    bool ready() const { return programs_.general().program() != 0; }

    // The text programs, for tests and benchmarks (to wait for them, to draw with the general
    // program only).
    ProgramVariants& variants() { return programs_; }

private:
    friend void drawText(TextRenderer&, const TextAtlas&, const std::vector<GlyphQuad>&, float, const TextStyle&, int,
                         int, float);
    ProgramVariants programs_;  // the general program draws every layer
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
