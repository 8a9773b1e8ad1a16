/*
 * Turns a string into positioned glyph quads plus the width and height of the text block. A first
 * pass walks the characters, asks the atlas for each glyph and records pen positions and line
 * starts. A second pass knows the number of lines, sets the baselines and emits quads for the
 * glyphs that have something to draw. Font metrics are multiplied by size throughout, and y grows
 * downwards from the top of the first line.
 */
#include "fx/text/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace fx {
namespace {

// penX already contains kerning and tracking; codePoint is kept so that finishLine can recognise
// trailing spaces.
struct PlacedGlyph {
    GlyphInfo info;
    float penX;
    char32_t codePoint;
};

}  // namespace

void layoutText(TextAtlas& atlas, int faceIndex, const std::u32string& text, float size, float tracking,
                float lineSpacing, TextLayout& out) {
    out.quads.clear();
    out.width = 0.0f;
    out.height = 0.0f;
    const FontFace* face = atlas.face(faceIndex);
    // Written as "not greater" so that a NaN size is refused too; the result is then the empty
    // layout set above.
    if (!face || !(size > 0.0f) || !std::isfinite(size)) return;
    if (!std::isfinite(tracking)) tracking = 0.0f;
    if (!std::isfinite(lineSpacing)) lineSpacing = 1.0f;

    const float ascentPx = face->ascent() * size;
    const float lineHeight = (face->ascent() + face->descent() + face->lineGap()) * size * lineSpacing;

    // Glyphs of all lines in order; lineStarts marks where each line begins.
    std::vector<PlacedGlyph> placed;
    std::vector<std::size_t> lineStarts{0};
    placed.reserve(text.size());
    float penX = 0.0f;
    bool hasPrevious = false;
    GlyphInfo previous;
    // Measures the line from its last character that is not a space, so trailing spaces and the
    // tracking after that character do not widen the block. A line of spaces alone counts as 0.
    auto finishLine = [&]() {
        float width = 0.0f;
        for (std::size_t i = placed.size(); i > lineStarts.back(); --i) {
            const PlacedGlyph& g = placed[i - 1];
            if (g.codePoint != U' ' && g.codePoint != U'\u00A0') {
                width = g.penX + g.info.advance * size;
                break;
            }
        }
        out.width = std::max(out.width, width);
    };
    for (char32_t c : text) {
        // Skipping the carriage return makes "\r\n" break the line once.
        if (c == U'\r') continue;
        if (c == U'\n') {
            finishLine();
            lineStarts.push_back(placed.size());
            penX = 0.0f;
            // Kerning must not reach across a line break.
            hasPrevious = false;
            continue;
        }
        const GlyphInfo info = atlas.requestGlyph(faceIndex, std::uint32_t(c), true);
        if (hasPrevious) penX += atlas.kerning(previous, info) * size;
        placed.push_back({info, penX, c});
        penX += info.advance * size + tracking * size;
        previous = info;
        hasPrevious = true;
    }
    finishLine();

    const std::size_t lines = lineStarts.size();
    // The last line adds its bare glyph height without gap or spacing. With ascent 0.8, descent
    // 0.2, gap 0.1, size 100 and spacing 1.5, lineHeight is 165, so two lines are 265 high with
    // baselines at 80 and 245.
    out.height = float(lines - 1) * lineHeight + (face->ascent() + face->descent()) * size;
    for (std::size_t line = 0; line < lines; ++line) {
        const float baseline = float(line) * lineHeight + ascentPx;
        const std::size_t end = line + 1 < lines ? lineStarts[line + 1] : placed.size();
        for (std::size_t i = lineStarts[line]; i < end; ++i) {
            const PlacedGlyph& g = placed[i];
            // These glyphs took part in the pen positions and the width; they only produce no
            // quad.
            if (!g.info.ready || g.info.empty) continue;
            out.quads.push_back({g.penX + size * g.info.x0, baseline + size * g.info.y0, g.penX + size * g.info.x1,
                                 baseline + size * g.info.y1, g.info.u0, g.info.v0, g.info.u1, g.info.v1, baseline});
        }
    }
}

TextLayout layoutText(TextAtlas& atlas, int face, const std::u32string& text, float size, float tracking,
                      float lineSpacing) {
    TextLayout out;
    layoutText(atlas, face, text, size, tracking, lineSpacing, out);
    return out;
}

// Moves the quads from first to the end, which suits a run just appended to a shared list. Texture
// coordinates stay as they are, and a first at or past the end moves nothing.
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

}  // namespace fx
