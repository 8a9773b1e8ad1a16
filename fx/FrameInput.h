// What the host handed over for the current frame: the input picture and the target to draw in.
#pragma once
#include <cstdint>

#include "gl/GL.h"

namespace fx {

struct FrameViewport {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct FrameInput {
    GLuint inputTexture = 0;  // 0 when the host gave none
    // Part of the input texture that holds the picture (hosts may allocate larger textures).
    float maxU = 1.0f;
    float maxV = 1.0f;
    GLuint hostFBO = 0;
    FrameViewport frameViewport;  // all screen-space work uses this size
};

}  // namespace fx
