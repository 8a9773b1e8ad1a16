// Tiles equally sized pictures into one sheet with a caption strip under each, so the whole
// product can be seen at a glance. Pictures are top-down.
#pragma once
#include <string>
#include <vector>

#include "tools/render/RgbaImage.h"

namespace render {

struct SheetLayout {
    int columns = 4;
    int gap = 8;           // pixels between tiles and around the edge
    int captionScale = 3;  // bitmap font scale of the captions
};

// Tiles in row order; an unused cell at the end shows the title. All tiles must have the size of
// the first one (others are skipped). Captions and title use the built-in bitmap font.
RgbaImage tileContactSheet(const std::vector<RgbaImage>& tiles, const std::vector<std::string>& captions,
                           const std::string& title, const SheetLayout& layout = SheetLayout());

// The height of the caption strip under each tile.
int captionStripHeight(const SheetLayout& layout);

}  // namespace render
