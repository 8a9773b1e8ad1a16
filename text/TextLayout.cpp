/*
 * Walks the text once with a pen measured in pixels, asking the atlas for each glyph and turning
 * the ready ones into quads. The overload that fills a caller's layout does the work, and the one
 * that returns a layout wraps it. Quads come out relative to the text's own origin; offsetQuads
 * then shifts them into place.
 */
#include "text/TextLayout.h"

#include <algorithm>
#include <cmath>

void layoutText(TextAtlas& atlas, int faceIndex, const std::u32string& text, float size, float tracking,
                float lineSpacing, TextLayout& out) {
    out.quads.clear();
    out.width = 0.0f;
    out.height = 0.0f;
    const FontFace* face = atlas.face(faceIndex);
    if (!face || !(size > 0.0f) || !std::isfinite(size)) return;
    if (!std::isfinite(tracking)) tracking = 0.0f;
    if (!std::isfinite(lineSpacing)) lineSpacing = 1.0f;

    const float ascentPx = face->ascent() * size;
    const float lineHeight = (face->ascent() + face->descent() + face->lineGap()) * size * lineSpacing;

    // One pass: a line's baseline is known when it starts, and its width is where its last
    // non-space glyph ends. No scratch lists, so laying out every label each frame allocates
    // nothing once out.quads has grown to size.
    std::size_t lines = 1;
    float baseline = ascentPx;
    float penX = 0.0f;
    float lineWidth = 0.0f;
    bool hasPrevious = false;
    GlyphInfo previous;
    for (char32_t c : text) {
        if (c == U'\r') continue;
        if (c == U'\n') {
            out.width = std::max(out.width, lineWidth);
            // Worked out from the first baseline each time instead of added up, so rounding does
            // not build up. With ascentPx 16 and lineHeight 20, the third line (lines is 2 here)
            // sits at 56.
            baseline = ascentPx + float(lines) * lineHeight;
            ++lines;
            penX = 0.0f;
            lineWidth = 0.0f;
            hasPrevious = false;
            continue;
        }
        const GlyphInfo info = atlas.requestGlyph(faceIndex, std::uint32_t(c), true);
        if (hasPrevious) penX += atlas.kerning(previous, info) * size;
        // Tracking is left out here and joins the pen below, so it spaces glyphs without widening
        // the line's end.
        if (c != U' ' && c != U'\u00A0') lineWidth = penX + info.advance * size;
        if (info.ready && !info.empty)
            out.quads.push_back({penX + size * info.x0, baseline + size * info.y0, penX + size * info.x1,
                                 baseline + size * info.y1, info.u0, info.v0, info.u1, info.v1, baseline});
        penX += info.advance * size + tracking * size;
        previous = info;
        hasPrevious = true;
    }
    out.width = std::max(out.width, lineWidth);
    out.height = float(lines - 1) * lineHeight + (face->ascent() + face->descent()) * size;
}

TextLayout layoutText(TextAtlas& atlas, int face, const std::u32string& text, float size, float tracking,
                      float lineSpacing) {
    TextLayout out;
    layoutText(atlas, face, text, size, tracking, lineSpacing, out);
    return out;
}

// Starting at first lets a caller append a string to a shared list and move only its quads; a
// first past the end moves nothing.
void offsetQuads(std::vector<GlyphQuad>& quads, std::size_t first, float dx, float dy) {
    for (std::size_t i = first; i < quads.size(); ++i) {
        GlyphQuad& q = quads[i];
        q.x0 += dx;
        q.x1 += dx;
        q.y0 += dy;
        q.y1 += dy;
        q.baseline += dy;
    }
}
