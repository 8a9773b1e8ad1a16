// A plain RGBA8 picture in memory. Each function states its row order: frames that travel to and
// from OpenGL are bottom-up, files and contact sheets are top-down.
#pragma once
#include <cstdint>
#include <vector>

namespace render {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

    void resize(int w, int h) {
        width = w;
        height = h;
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    }
    std::size_t byteSize() const { return pixels.size(); }
    std::uint8_t* at(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const std::uint8_t* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Reverses the row order (top-down <-> bottom-up).
void flipRows(RgbaImage& image);
// Straight -> premultiplied alpha. Returns false (and leaves the image alone) when every pixel is
// opaque, which is the common case for video.
bool premultiply(RgbaImage& image);
// Premultiplied -> straight alpha, for formats that store straight alpha (PNG, ProRes, VP9).
void unpremultiply(RgbaImage& image);
// Area-average scale to the given size (used to shrink contact sheets).
RgbaImage scaleDown(const RgbaImage& image, int width, int height);

}  // namespace render
