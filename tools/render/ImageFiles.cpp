#include "tools/render/ImageFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The stb implementations stay private to this file so they never clash with another copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO_WARNINGS
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace render {

bool loadImage(const std::string& path, RgbaImage& image, std::string& error) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        error = "cannot read image " + path + (why ? std::string(": ") + why : std::string());
        return false;
    }
    image.resize(w, h);
    std::memcpy(image.pixels.data(), data, image.pixels.size());
    stbi_image_free(data);
    return true;
}

bool savePng(const std::string& path, const RgbaImage& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        !stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        error = "cannot write PNG " + path;
        return false;
    }
    return true;
}

namespace {

RgbaImage resized(const RgbaImage& image, int width, int height) {
    RgbaImage out;
    out.resize(width, height);
    if (image.width == width && image.height == height) return image;
    stbir_resize_uint8_generic(image.pixels.data(), image.width, image.height, 0, out.pixels.data(), width, height, 0,
                               4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr);
    return out;
}

}  // namespace

RgbaImage fitImage(const RgbaImage& image, int width, int height, Fit fit) {
    if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return image;
    if (fit == Fit::Stretch) return resized(image, width, height);
    const double sx = static_cast<double>(width) / image.width, sy = static_cast<double>(height) / image.height;
    const double s = fit == Fit::Letterbox ? std::min(sx, sy) : std::max(sx, sy);
    const int w = std::max(1, static_cast<int>(std::lround(image.width * s)));
    const int h = std::max(1, static_cast<int>(std::lround(image.height * s)));
    const RgbaImage scaled = resized(image, w, h);
    RgbaImage out;
    out.resize(width, height);
    // Letterbox bars are opaque black, as ffmpeg pads video.
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    const int dx = (width - w) / 2, dy = (height - h) / 2;  // negative when cropping
    for (int y = 0; y < height; ++y) {
        const int srcY = y - dy;
        if (srcY < 0 || srcY >= h) continue;
        for (int x = 0; x < width; ++x) {
            const int srcX = x - dx;
            if (srcX >= 0 && srcX < w) std::copy_n(scaled.at(srcX, srcY), 4, out.at(x, y));
        }
    }
    return out;
}

}  // namespace render
