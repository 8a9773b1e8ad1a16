// A synthetic camera picture for frame measurements: bright rectangles gliding over a dark
// background, repainted for every frame so the effect sees motion and real uploads. Header-only
// so the frame benchmark and the perf tests drive the effect with the same picture.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/headless/HeadlessGL.h"

namespace perf {

class MovingScene {
public:
    MovingScene(int width, int height, int rectangles = 12)
        : width_(width),
          height_(height),
          rectangles_(rectangles),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kDark) {}

    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint32_t* pixels() const { return pixels_.data(); }

    // Paints frame number `frame`; each rectangle follows its own slow Lissajous path.
    void paint(int frame) {
        std::fill(pixels_.begin(), pixels_.end(), kDark);
        const float t = static_cast<float>(frame) / 60.0f;
        const int rw = std::max(2, width_ / 14);
        const int rh = std::max(2, height_ / 6);
        for (int i = 0; i < rectangles_; ++i) {
            const float phase = 0.7f * static_cast<float>(i);
            const float fx = 0.5f + 0.42f * std::sin(0.9f * t + phase);
            const float fy = 0.5f + 0.38f * std::cos(0.6f * t + 1.3f * phase);
            const int x0 = static_cast<int>(fx * static_cast<float>(width_ - rw));
            const int y0 = static_cast<int>(fy * static_cast<float>(height_ - rh));
            for (int y = y0; y < y0 + rh; ++y)
                std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + x0, rw, kBright);
        }
    }

    // An RGBA8 texture of the scene's size; the caller owns and deletes it.
    GLuint createTexture() const { return testgl::makeTexture(width_, height_, pixels_.data()); }

    // Uploads the current picture as a host does with a decoded video frame.
    void upload(GLuint texture) const { testgl::uploadTexture(texture, width_, height_, pixels_.data()); }

private:
    static constexpr std::uint32_t kDark = 0xFF141010u;    // R 16, G 16, B 20 (little-endian RGBA)
    static constexpr std::uint32_t kBright = 0xFFE6EBF0u;  // near white
    int width_;
    int height_;
    int rectangles_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace perf
