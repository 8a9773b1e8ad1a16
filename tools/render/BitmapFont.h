// A tiny built-in 5 x 7 pixel font for captions on contact sheets: upper-case letters, digits
// and a little punctuation (lower case is drawn as upper case, anything else as a blank).
#pragma once
#include <cstdint>
#include <string>

#include "tools/render/RgbaImage.h"

namespace render {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// Width in pixels of the text drawn at this scale (one blank column between glyphs).
int bitmapTextWidth(const std::string& text, int scale);
// Draws opaque text into a top-down image with its top-left corner at (x, y); clipped at edges.
void drawBitmapText(RgbaImage& image, int x, int y, const std::string& text, int scale, const std::uint8_t rgb[3]);

}  // namespace render
