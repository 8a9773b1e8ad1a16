/*
 * Works in place on 8-bit RGBA pixels, flipping rows and converting between straight and
 * premultiplied alpha, and makes reduced copies by averaging blocks. The arithmetic is integer
 * with rounding, so an alpha round trip can shift a colour slightly.
 */
#include "tools/render/RgbaImage.h"

#include <algorithm>
#include <cstring>

namespace render {

void flipRows(RgbaImage& image) {
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Swaps pairs from the outside in. With height 5, rows 0 and 4 then 1 and 3 change places and
    // row 2 stays.
    for (int y = 0; y < image.height / 2; ++y) {
        std::uint8_t* a = image.at(0, y);
        std::uint8_t* b = image.at(0, image.height - 1 - y);
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

bool premultiply(RgbaImage& image) {
    bool translucent = false;
    // Stops at the first alpha below 255, so only a fully opaque picture is scanned to the end.
    for (std::size_t i = 3; i < image.pixels.size() && !translucent; i += 4) translucent = image.pixels[i] != 255;
    if (!translucent) return false;
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        const unsigned a = image.pixels[i + 3];
        for (int c = 0; c < 3; ++c)
            image.pixels[i + c] = static_cast<std::uint8_t>((image.pixels[i + c] * a + 127) / 255);
    }
    return true;
}

void unpremultiply(RgbaImage& image) {
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        const unsigned a = image.pixels[i + 3];
        if (a == 255) continue;
        // Avoids dividing by zero; no colour can be recovered at alpha 0, so it becomes black.
        if (a == 0) {
            image.pixels[i] = image.pixels[i + 1] = image.pixels[i + 2] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c)
            image.pixels[i + c] = static_cast<std::uint8_t>(std::min(255u, (image.pixels[i + c] * 255u + a / 2) / a));
    }
}

RgbaImage scaleDown(const RgbaImage& image, int width, int height) {
    RgbaImage out;
    out.resize(width, height);
    if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return out;
    for (int y = 0; y < height; ++y) {
        // Block edges come from the same formula, so neighbours meet without gaps: 10 rows to 4
        // gives 0-2, 2-5, 5-7 and 7-10. The 64-bit product prevents overflow, and the max below
        // keeps at least one source row when enlarging.
        const int y0 = static_cast<int>(static_cast<long long>(y) * image.height / height);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * image.height / height));
        for (int x = 0; x < width; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * image.width / width);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * image.width / width));
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1 && sy < image.height; ++sy)
                for (int sx = x0; sx < x1 && sx < image.width; ++sx)
                    for (int c = 0; c < 4; ++c) sum[c] += image.at(sx, sy)[c];
            // Counts the pixels actually summed, at least one; half of it is added below to round
            // the mean.
            const unsigned n =
                static_cast<unsigned>((std::min(y1, image.height) - y0) * (std::min(x1, image.width) - x0));
            for (int c = 0; c < 4; ++c) out.at(x, y)[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

}  // namespace render
