// The small grid-sized textures the looks sample: the learned background (uBg), the subject mask
// (uMask), both R8, and the mask softened for the composite's gate (uGate, R32F, one cell larger on
// every side: see MaskGate.h). Linear, clamp-to-edge; rows bottom-up as GL stores them, so texture
// row 0 is the bottom row of the picture.
#pragma once
#include <cstdint>
#include <vector>

#include "gl/Texture2D.h"

class VisionTextures {
public:
    // (Re)creates all three for the grid size when the size changed and fills new ones with zeros.
    // staging: scratch bytes, resized as needed.
    void ensure(int gridWidth, int gridHeight, std::vector<std::uint8_t>& staging);
    // Uploads the mask and its softened gate, and the background when given (non-null), both
    // top-down rows of the grid size, flipped through staging.
    void upload(const std::uint8_t* mask, const std::uint8_t* background, std::vector<std::uint8_t>& staging);
    void release();

    GLuint background() const { return background_.texture; }
    GLuint mask() const { return mask_.texture; }
    GLuint gate() const { return gate_.texture; }
    int width() const { return mask_.width; }
    int height() const { return mask_.height; }

private:
    void uploadFlipped(Texture2D& texture, const std::uint8_t* rows, std::vector<std::uint8_t>& staging);

    Texture2D background_;
    Texture2D mask_;
    Texture2D gate_;
    std::vector<float> gateValues_;  // sized with the grid, so uploads allocate nothing
};
