// The looks gate the picture with the analysis grid's subject mask, softened by a cross blur (the
// cell itself 0.4, its four neighbours at one cell's distance 0.15 each) so the coarse cells do not
// show. Five bilinear mask samples per output pixel are the looks' largest fixed cost on a
// software rasteriser; since the blur and bilinear filtering are both linear, the blur is done
// once per cell here and the looks sample the result once.
#pragma once
#include <cstdint>

// Where a look samples the softened mask: uv (0..1 over the picture) maps to
// uv * scale + offset in the bordered texture.
struct MaskGateMap {
    float scale[2];
    float offset[2];
};

// Softened mask of a gw x gh grid, as (gw + 2) x (gh + 2) floats in 0..1, in the mask's row order.
// The one-cell border holds the blur of the edge-repeated mask, so that one bilinear sample of the
// result through maskGateMap() equals the cross blur of five clamped bilinear mask samples at any
// uv, inside the picture or beyond its edge. Sizes below 1 write nothing.
void softenMaskBordered(const std::uint8_t* mask, int gw, int gh, float* out);

MaskGateMap maskGateMap(int gw, int gh);
