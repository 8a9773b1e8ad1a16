// The one random source of vision and HUD: a 32-bit integer hash mapped to [0, 1). Deterministic,
// so two instances with the same clock and settings draw identical pictures.
#pragma once
#include <cstdint>

inline float hash01(std::uint32_t x) {
    std::uint32_t h = x;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFFu) / 16777216.0f;
}
