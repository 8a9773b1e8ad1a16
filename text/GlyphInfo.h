// Per-glyph records of the atlas: what layout needs to place a glyph, and what the worker
// needs to render one.
#pragma once
#include <cstdint>

struct GlyphInfo {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // cell in the atlas texture (0..1); v0 is the cell's top row
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the same cell from the pen on the baseline, em, y down
    float advance = 0;                     // em
    int face = 0;                          // face that supplies the glyph (after fallback)
    int glyph = 0;                         // glyph index in that face, 0 when none
    bool ready = false;                    // final: empty, or its bitmap is in the atlas
    bool empty = false;                    // nothing to draw (white space, no outline, missing, or a 0 x 0 bitmap)
};

struct GlyphRequest {
    int face = 0;  // requested face and code point: the cache key
    std::uint32_t codePoint = 0;
    int resolvedFace = 0;  // what the worker renders
    int glyph = 0;
};

// Cache key: (requested face << 32) | code point.
inline std::uint64_t glyphKey(int face, std::uint32_t codePoint) {
    return (std::uint64_t(std::uint32_t(face)) << 32) | codePoint;
}
