// Picture builders shared by the vision GL tests.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/headless/HeadlessGL.h"

// An RGBA picture with rows top-down, turned into a GL texture (rows bottom-up) on demand.
struct Picture {
    int width;
    int height;
    std::vector<std::uint8_t> topDown;

    Picture(int w, int h, std::uint8_t r = 0, std::uint8_t g = 0, std::uint8_t b = 0, std::uint8_t a = 255)
        : width(w), height(h), topDown(static_cast<std::size_t>(w * h * 4)) {
        fillRect(0, 0, w - 1, h - 1, r, g, b, a);
    }
    void fillRect(int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                  std::uint8_t a = 255) {
        for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y)
            for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x) {
                std::uint8_t* p = &topDown[static_cast<std::size_t>((y * width + x) * 4)];
                p[0] = r, p[1] = g, p[2] = b, p[3] = a;
            }
    }
    std::vector<std::uint8_t> bottomUp() const {
        std::vector<std::uint8_t> out(topDown.size());
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::copy(topDown.begin() + static_cast<std::ptrdiff_t>(y * row),
                      topDown.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                      out.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
        return out;
    }
    GLuint makeTexture() const { return testgl::makeTexture(width, height, bottomUp()); }
    // Replaces the content of a texture made by makeTexture() (same size).
    void upload(GLuint texture) const { testgl::uploadTexture(texture, width, height, bottomUp().data()); }
};

// Reads an R8 texture's level 0, rows bottom-up.
inline std::vector<std::uint8_t> readR8(GLuint texture, int w, int h) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w * h));
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, out.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}
