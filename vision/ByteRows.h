// Row operations on byte masks (cells 0 or 255), eight cells per step through 64-bit words.
// The 3 x 3 dilation and erosion of the mask are built from these.
#pragma once
#include <cstdint>
#include <cstring>

namespace byterows {

inline std::uint64_t load8(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void store8(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

// out[c] = in[c - 1] | in[c] | in[c + 1], neighbours outside the row ignored.
inline void orNeighbours(const std::uint8_t* in, std::uint8_t* out, int width) {
    if (width == 1) {
        out[0] = in[0];
        return;
    }
    out[0] = in[0] | in[1];
    int c = 1;
    for (; c + 8 < width; c += 8) store8(out + c, load8(in + c - 1) | load8(in + c) | load8(in + c + 1));
    for (; c + 1 < width; ++c) out[c] = in[c - 1] | in[c] | in[c + 1];
    out[width - 1] = in[width - 2] | in[width - 1];
}

// out[c] = in[c - 1] & in[c] & in[c + 1], and 0 at both ends (their neighbourhood leaves the row).
inline void andNeighbours(const std::uint8_t* in, std::uint8_t* out, int width) {
    out[0] = 0;
    int c = 1;
    for (; c + 8 < width; c += 8) store8(out + c, load8(in + c - 1) & load8(in + c) & load8(in + c + 1));
    for (; c + 1 < width; ++c) out[c] = in[c - 1] & in[c] & in[c + 1];
    out[width - 1] = 0;
}

inline void or3(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, std::uint8_t* out, int width) {
    int i = 0;
    for (; i + 8 <= width; i += 8) store8(out + i, load8(a + i) | load8(b + i) | load8(c + i));
    for (; i < width; ++i) out[i] = a[i] | b[i] | c[i];
}

inline void and3(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, std::uint8_t* out, int width) {
    int i = 0;
    for (; i + 8 <= width; i += 8) store8(out + i, load8(a + i) & load8(b + i) & load8(c + i));
    for (; i < width; ++i) out[i] = a[i] & b[i] & c[i];
}

// Number of non-zero cells of a 0/255 mask.
inline int countSet(const std::uint8_t* cells, int count) {
    int set = 0;
    int i = 0;
    // One bit per byte, then a multiply adds the eight bits into the top byte.
    for (; i + 8 <= count; i += 8)
        set += static_cast<int>(((load8(cells + i) >> 7) & 0x0101010101010101ull) * 0x0101010101010101ull >> 56);
    for (; i < count; ++i) set += cells[i] >> 7;
    return set;
}

}  // namespace byterows
