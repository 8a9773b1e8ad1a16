// The GPU half of vision: draws the input into a coarse grid of cells (mean luminance, alpha
// and colour score per cell) and brings the grid back without ever waiting for the GPU: four
// pixel-pack buffers in a ring, each with a fence that is polled with a zero timeout. A result
// normally arrives one to three frames after it was requested; the newest ready one wins.
#pragma once
#include <cstdint>
#include <vector>

#include "gl/GL.h"
#include "gl/RenderTarget.h"
#include "gl/ShaderProgram.h"
#include "vision/GridSize.h"
#include "vision/VisionSettings.h"

struct ReadbackSlot {
    GLuint buffer = 0;
    GLsync fence = nullptr;  // none while empty
    int width = 0;           // size the buffer's storage was allocated for; 0 = never
    int height = 0;
};

struct AnalysisParams {
    float maxU = 1.0f;  // part of the input texture that holds the picture
    float maxV = 1.0f;
    bool colorMode = false;  // hue-match score instead of saturation x value
    float hue = 0.0f;
    float hueRange = kHueTolerance;
};

class AnalysisPass {
public:
    static constexpr int kSlots = 4;

    // Builds "vision_ana", the empty vertex array and the four buffer names; false when the
    // program did not build or GL reported an error ("vision init").
    bool init();
    // Frees every GL object and resets the grid to 0 x 0 (so the next frame is a grid change).
    // cellData and the slot sizes stay.
    void release();
    bool ready() const { return program_.program() != 0; }

    // Grid size for the frame; on a change drops outstanding reads, empties cellData and clears
    // hasData. Returns true when the grid changed.
    bool setGridFor(int frameWidth, int frameHeight);
    // Ensures the render target at the grid size; false when it cannot be made complete.
    bool ensureTarget();
    // Draws the input into the grid, queues its readback and collects every finished read.
    // Returns true when new cellData arrived.
    bool run(GLuint inputTexture, const AnalysisParams& params);
    // The two halves of run(): draw and queue the read; then poll every outstanding read, oldest
    // first, copying each ready one (so the newest ready result ends up in cellData).
    void drawAndQueue(GLuint inputTexture, const AnalysisParams& params);
    bool collect();

    int gridWidth() const { return grid_.width; }
    int gridHeight() const { return grid_.height; }
    // gridWidth x gridHeight cells of (L, A, 0, C), rows top-down.
    const std::vector<std::uint8_t>& cellData() const { return cellData_; }
    bool hasData() const { return hasData_; }
    const ReadbackSlot& slot(int i) const { return slots_[i]; }
    int ringIndex() const { return ringIndex_; }
    const RenderTarget& target() const { return target_; }

private:
    void draw(GLuint inputTexture, const AnalysisParams& params);
    void queueReadback();
    void dropFences(bool forgetSizes);

    ShaderProgram program_;
    RenderTarget target_;
    GLuint vertexArray_ = 0;
    ReadbackSlot slots_[kSlots];
    int ringIndex_ = 0;
    GridSize grid_;
    std::vector<std::uint8_t> cellData_;
    bool hasData_ = false;
};
