// What the atlas worker hands back for one glyph: its signed-distance bitmap and where it sits
// relative to the pen.
#pragma once
#include <cstdint>
#include <vector>

struct GlyphBitmap {
    int face = -1;  // requested face index (with codePoint, the atlas cache key)
    std::uint32_t codePoint = 0;
    int width = 0;  // atlas pixels (64 per em); 0 x 0 means nothing to draw
    int height = 0;
    int x = 0;  // top-left corner from the pen on the baseline, 1/64 em, y down
    int y = 0;
    std::vector<std::uint8_t> pixels;  // width * height values, rows top to bottom
};
