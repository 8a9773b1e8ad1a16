// Code points -> positioned glyph quads. Plain data, no GL: the HUD lays strings out, moves
// their quads where they belong, gathers many strings in one list and draws it in one call.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "text/TextAtlas.h"

// One glyph cell on screen, pixels, origin top-left, y down. The cell includes the distance
// field's margin, so it is larger than the visible letter. Also the instance layout of the
// text shader: rect, atlas rect, baseline.
struct GlyphQuad {
    float x0, y0, x1, y1;  // screen rectangle
    float u0, v0, u1, v1;  // atlas rectangle (v0 = top row of the cell)
    float baseline;        // y of the baseline the glyph sits on
};
static_assert(sizeof(GlyphQuad) == 9 * sizeof(float), "GlyphQuad is uploaded as 9 floats per instance");

struct TextLayout {
    std::vector<GlyphQuad> quads;
    float width = 0.0f;   // widest line, trailing spaces and tracking not counted
    float height = 0.0f;  // (lines - 1) * line height + (ascent + descent) * size
};

// Lays text out left-aligned from (0, 0) at the top of the first line's ascent; line feed
// starts a new line, carriage return is ignored. size in pixels per em, tracking in em after
// every glyph, lineSpacing a factor on the face's line height. Glyphs not ready yet, white
// space and missing characters give no quad but keep their advance, so width and height are
// final from the first frame. An invalid face or a size of 0 or less gives nothing, 0 x 0.
void layoutText(TextAtlas& atlas, int face, const std::u32string& text, float size, float tracking, float lineSpacing,
                TextLayout& out);
TextLayout layoutText(TextAtlas& atlas, int face, const std::u32string& text, float size, float tracking,
                      float lineSpacing);

// Adds (dx, dy) to every quad's rectangle and baseline: how a caller places a laid-out string.
void offsetQuads(std::vector<GlyphQuad>& quads, std::size_t first, float dx, float dy);
