/*
 * Blurs the mask once on the CPU into a texture with a one-cell border and supplies the mapping
 * that makes picture coordinates skip that border.
 */
#include "vision/MaskGate.h"

#include <algorithm>
#include <cstddef>

void softenMaskBordered(const std::uint8_t* mask, int gw, int gh, float* out) {
    if (!mask || !out || gw < 1 || gh < 1) return;
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, gw - 1);
        y = std::clamp(y, 0, gh - 1);
        return static_cast<float>(
                   mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(gw) + static_cast<std::size_t>(x)]) /
               255.0f;
    };
    const int bw = gw + 2;
    for (int by = 0; by < gh + 2; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            const int x = bx - 1;
            const int y = by - 1;
            // The weights sum to 0.4 + 4 * 0.15 = 1, so a uniform mask keeps its value.
            out[static_cast<std::size_t>(by) * static_cast<std::size_t>(bw) + static_cast<std::size_t>(bx)] =
                0.4f * at(x, y) + 0.15f * (at(x + 1, y) + at(x - 1, y) + at(x, y + 1) + at(x, y - 1));
        }
}

MaskGateMap maskGateMap(int gw, int gh) {
    const float w = static_cast<float>(std::max(gw, 1));
    const float h = static_cast<float>(std::max(gh, 1));
    // For 160 columns, uv 0 maps to 1 / 162 and uv 1 to 161 / 162, the outer edges of the inner
    // cells.
    return {{w / (w + 2.0f), h / (h + 2.0f)}, {1.0f / (w + 2.0f), 1.0f / (h + 2.0f)}};
}
