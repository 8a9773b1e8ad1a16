// The analysis grid for a frame size: 160 cells along the longer side, the shorter side in
// proportion (rounded half away from zero) and never below 16 cells.
#pragma once

struct GridSize {
    int width = 0;
    int height = 0;
    bool operator==(const GridSize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const GridSize& o) const { return !(*this == o); }
};

GridSize analysisGridSize(int frameWidth, int frameHeight);
