// Builders for hand-made analysis results and masks used by the vision tests.
#pragma once
#include <cstdint>
#include <vector>

// An analysis result as the vision classes read it: four bytes per cell, row by row. By default
// cells are opaque with a zero fourth byte.
struct CellGrid {
    int width;
    int height;
    std::vector<std::uint8_t> bytes;  // (L, A, 0, C) per cell, rows top-down

    CellGrid(int w, int h, int L = 0, int A = 255, int C = 0)
        : width(w), height(h), bytes(static_cast<std::size_t>(w * h * 4)) {
        for (int i = 0; i < w * h; ++i) set(i % w, i / w, L, A, C);
    }
    void set(int c, int r, int L, int A = 255, int C = 0) {
        // There is no range check, so c and r must lie inside the grid. Values above 255 would
        // keep just their low 8 bits.
        std::uint8_t* p = &bytes[static_cast<std::size_t>((r * width + c) * 4)];
        p[0] = static_cast<std::uint8_t>(L);
        p[1] = static_cast<std::uint8_t>(A);
        p[2] = 0;
        p[3] = static_cast<std::uint8_t>(C);
    }
    // Both corners are inclusive: columns 2 to 5 fill four columns.
    void fillRect(int c0, int r0, int c1, int r1, int L, int A = 255, int C = 0) {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) set(c, r, L, A, C);
    }
    int cells() const { return width * height; }
};

// One byte per cell, where any non-zero value counts as set.
struct MaskGrid {
    int width;
    int height;
    std::vector<std::uint8_t> bytes;

    MaskGrid(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w * h), 0) {}
    void fillRect(int c0, int r0, int c1, int r1, std::uint8_t v = 255) {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) bytes[static_cast<std::size_t>(r * width + c)] = v;
    }
    std::uint8_t at(int c, int r) const { return bytes[static_cast<std::size_t>(r * width + c)]; }
};
