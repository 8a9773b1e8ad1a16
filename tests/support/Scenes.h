// Synthetic camera pictures for the suites and benchmarks that drive the whole effect, repainted
// for every frame so the effect sees motion and real uploads. Rows are bottom-up, as GL textures
// store them; picture() hands a frame to the rig (EffectRig.h).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace testrig {

// An RGBA8 picture, premultiplied, rows bottom-up.
struct Picture {
    int width = 0;
    int height = 0;
    const void* rgba = nullptr;
};

struct Rect {
    int x0, y0, x1, y1;  // pixels, top-left origin, exclusive right and bottom
};

// A rectangle of one colour moving in a straight line, one position per frame.
struct Mover {
    float x, y;    // top-left at frame 0, pixels from the top-left corner
    float vx, vy;  // pixels per frame
    int w, h;
    std::uint8_t r, g, b;
};

// A transparent band (premultiplied: all four bytes 0), for the backgrounds that keep the alpha.
struct Hole {
    int x0, y0, x1, y1;  // top-left origin, exclusive right and bottom; empty when x1 <= x0
};

// A dark floor with a faint vertical gradient, so looks that shade the floor have something to
// shade.
inline void darkFloor(int, int y, int, int height, std::uint8_t rgb[3]) {
    const auto v = static_cast<std::uint8_t>(14 + (y * 10) / height);
    rgb[0] = v;
    rgb[1] = v;
    rgb[2] = static_cast<std::uint8_t>(v + 4);
}

// Movers over a floor painted by `floor`, with an optional transparent hole on top: subjects
// whose boxes a test can predict frame by frame (rect()).
class Scene {
public:
    using Floor = void (*)(int x, int y, int width, int height, std::uint8_t rgb[3]);

    Scene(int width, int height, Floor floor, std::vector<Mover> movers, Hole hole = {0, 0, 0, 0})
        : width_(width),
          height_(height),
          floor_(floor),
          movers_(std::move(movers)),
          hole_(hole),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {}

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    Picture picture() const { return {width_, height_, pixels_.data()}; }

    std::size_t count() const { return movers_.size(); }
    // Where mover `i` is at frame `frame`, unclipped.
    Rect rect(std::size_t i, int frame) const {
        const Mover& m = movers_[i];
        const int x0 = static_cast<int>(m.x + m.vx * static_cast<float>(frame));
        const int y0 = static_cast<int>(m.y + m.vy * static_cast<float>(frame));
        return {x0, y0, x0 + m.w, y0 + m.h};
    }

    // Paints frame `frame`.
    void paint(int frame) {
        std::uint8_t rgb[3];
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                floor_(x, y, width_, height_, rgb);
                put(x, y, rgb[0], rgb[1], rgb[2], 255);
            }
        for (std::size_t i = 0; i < movers_.size(); ++i) {
            const Rect r = rect(i, frame);
            const Mover& m = movers_[i];
            for (int y = std::max(0, r.y0); y < std::min(height_, r.y1); ++y)
                for (int x = std::max(0, r.x0); x < std::min(width_, r.x1); ++x) put(x, y, m.r, m.g, m.b, 255);
        }
        for (int y = std::max(0, hole_.y0); y < std::min(height_, hole_.y1); ++y)
            for (int x = std::max(0, hole_.x0); x < std::min(width_, hole_.x1); ++x) put(x, y, 0, 0, 0, 0);
    }

private:
    void put(int x, int yTop, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        const std::size_t i = (static_cast<std::size_t>(height_ - 1 - yTop) * width_ + x) * 4;
        pixels_[i] = r;
        pixels_[i + 1] = g;
        pixels_[i + 2] = b;
        pixels_[i + 3] = a;
    }

    int width_, height_;
    Floor floor_;
    std::vector<Mover> movers_;
    Hole hole_;
    std::vector<std::uint8_t> pixels_;
};

// The picture of the frame measurements: bright rectangles, each on its own slow Lissajous path
// over a dark background, at any size. The perf suite and the frame benchmark drive the effect
// with the same picture.
class LissajousScene {
public:
    LissajousScene(int width, int height, int rectangles = 12)
        : width_(width),
          height_(height),
          rectangles_(rectangles),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kDark) {}

    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint32_t* pixels() const { return pixels_.data(); }
    Picture picture() const { return {width_, height_, pixels_.data()}; }

    // Paints frame number `frame`.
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

private:
    static constexpr std::uint32_t kDark = 0xFF141010u;    // R 16, G 16, B 20 (little-endian RGBA)
    static constexpr std::uint32_t kBright = 0xFFE6EBF0u;  // near white
    int width_;
    int height_;
    int rectangles_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace testrig
