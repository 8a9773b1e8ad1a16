#include "tools/render/ContactSheet.h"

#include <algorithm>
#include <cstring>

#include "tools/render/BitmapFont.h"

namespace render {

namespace {

const std::uint8_t kBackground[3] = {18, 20, 24};
const std::uint8_t kCaption[3] = {225, 240, 245};
const std::uint8_t kTitle[3] = {80, 230, 255};

void fill(RgbaImage& image, int x0, int y0, int w, int h, const std::uint8_t rgb[3]) {
    for (int y = std::max(0, y0); y < std::min(image.height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x0 + w); ++x) {
            std::uint8_t* p = image.at(x, y);
            p[0] = rgb[0];
            p[1] = rgb[1];
            p[2] = rgb[2];
            p[3] = 255;
        }
}

// Text scaled down until it fits the width, then centred.
void drawCentred(RgbaImage& sheet, int x, int y, int width, const std::string& text, int scale,
                 const std::uint8_t rgb[3]) {
    while (scale > 1 && bitmapTextWidth(text, scale) > width) --scale;
    drawBitmapText(sheet, x + std::max(0, (width - bitmapTextWidth(text, scale)) / 2), y, text, scale, rgb);
}

}  // namespace

int captionStripHeight(const SheetLayout& layout) { return (kGlyphHeight + 6) * std::max(1, layout.captionScale); }

RgbaImage tileContactSheet(const std::vector<RgbaImage>& tiles, const std::vector<std::string>& captions,
                           const std::string& title, const SheetLayout& layout) {
    RgbaImage sheet;
    if (tiles.empty() || tiles[0].width <= 0 || tiles[0].height <= 0) return sheet;
    const int tw = tiles[0].width, th = tiles[0].height;
    const int columns = std::max(1, std::min(layout.columns, static_cast<int>(tiles.size()) + (title.empty() ? 0 : 1)));
    const int cells = static_cast<int>(tiles.size()) + (title.empty() ? 0 : 1);
    const int rows = (cells + columns - 1) / columns;
    const int strip = captionStripHeight(layout);
    const int gap = std::max(0, layout.gap);
    const int cellH = th + strip;
    sheet.resize(gap + columns * (tw + gap), gap + rows * (cellH + gap));
    fill(sheet, 0, 0, sheet.width, sheet.height, kBackground);

    const int scale = std::max(1, layout.captionScale);
    for (int i = 0; i < cells; ++i) {
        const int x = gap + (i % columns) * (tw + gap);
        const int y = gap + (i / columns) * (cellH + gap);
        if (i < static_cast<int>(tiles.size())) {
            const RgbaImage& t = tiles[static_cast<std::size_t>(i)];
            if (t.width != tw || t.height != th) continue;
            for (int row = 0; row < th; ++row) {
                std::memcpy(sheet.at(x, y + row), t.at(0, row), static_cast<std::size_t>(tw) * 4);
                // The sheet is opaque: a transparent render shows as black, as over a dark monitor.
                for (int col = 0; col < tw; ++col) sheet.at(x + col, y + row)[3] = 255;
            }
            if (static_cast<std::size_t>(i) < captions.size())
                drawCentred(sheet, x, y + th + 3 * scale, tw, captions[static_cast<std::size_t>(i)], scale, kCaption);
        } else {
            drawCentred(sheet, x, y + (cellH - kGlyphHeight * scale * 2) / 2, tw, title, scale * 2, kTitle);
        }
    }
    return sheet;
}

}  // namespace render
