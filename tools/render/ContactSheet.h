// Tiles equally sized pictures into one sheet with a caption strip under each, so the whole
// product can be seen at a glance. Pictures are top-down. Captions are set in the effect's own
// embedded Chakra Petch faces.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/RgbaImage.h"

namespace render {

struct SheetLayout {
    int columns = 4;
    int gap = 8;             // pixels between tiles and around the edge
    int captionHeight = 26;  // caption text size in pixels (the title is twice as large)
};

// Tiles in row order; an unused cell at the end shows the title. All tiles must have the size of
// the first one (others are skipped). A footer, when given, is one line in a strip of caption
// height under the tiles.
RgbaImage tileContactSheet(const std::vector<RgbaImage>& tiles, const std::vector<std::string>& captions,
                           const std::string& title, const std::string& footer,
                           const SheetLayout& layout = SheetLayout());

// The height of the caption strip under each tile.
int captionStripHeight(const SheetLayout& layout);

// Caption text drawn with one of the embedded faces (0 medium, 1 bold), anti-aliased, opaque
// colour over the picture; clipped at the edges. Text is UTF-8.
class CaptionFont {
public:
    explicit CaptionFont(int face = 0);
    bool loaded() const;
    int width(const std::string& text, int pixelHeight) const;
    // (x, top) is the top-left corner of the line box (ascent above the baseline).
    void draw(RgbaImage& image, int x, int top, const std::string& text, int pixelHeight,
              const std::uint8_t rgb[3]) const;

private:
    int face_;
};

}  // namespace render
