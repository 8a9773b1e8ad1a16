#include "text/SdfGlyph.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// "No seed here" in a squared-distance grid; any real squared distance is far smaller.
constexpr float kFar = 1e20f;

// Distances of 24 fine pixels or more always encode as 0 or 255: with one fine pixel of a 2 x 2
// block that far, the other three are at least 24 - sqrt(2) away, and a mean of 20 fine pixels
// (10 atlas pixels) already saturates. Column results beyond it are dropped as "no seed", which
// keeps the row pass short without changing a single stored byte.
constexpr float kSaturatedSquared = 24.0f * 24.0f;
constexpr int kSaturated = 24;

int floorDiv2(int n) { return n >= 0 ? n / 2 : -((-n + 1) / 2); }

// Seeds from coverage a = byte / 255, squared distances in fine pixels. A fine pixel at least
// half covered counts as inside; the fractional part becomes a sub-pixel distance to the edge.
float outerSeed(int c) {
    if (c == 0) return kFar;
    const float a = float(c) / 255.0f;
    if (a >= 0.5f) return 0.0f;
    return (0.5f - a) * (0.5f - a);
}

float innerSeed(int c) {
    if (c == 255) return kFar;
    const float a = float(c) / 255.0f;
    if (a < 0.5f) return 0.0f;
    return (a - 0.5f) * (a - 0.5f);
}

void sqrtInPlace(float* p, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(p + i, _mm_sqrt_ps(_mm_loadu_ps(p + i)));
#endif
    for (; i < n; ++i) p[i] = std::sqrt(p[i]);
}

// Exact one-dimensional squared distance transform of a line whose seeds are all below 1 or
// kFar. Then the nearest seed on either side always wins against any seed further away on the
// same side ((d + 1)^2 - d^2 >= 1 exceeds any difference of seeds), so two linear sweeps give
// what the lower envelope would. Results of kSaturatedSquared or more become kFar.
void smallSeedTransform(const float* seeds, int n, float* out, int outStride) {
    int last = -1;
    for (int q = 0; q < n; ++q) {
        if (seeds[q] < kFar) last = q;
        out[std::size_t(q) * outStride] = last < 0 ? kFar : float((q - last) * (q - last)) + seeds[last];
    }
    int next = -1;
    for (int q = n - 1; q >= 0; --q) {
        if (seeds[q] < kFar) next = q;
        float& d = out[std::size_t(q) * outStride];
        if (next >= 0) d = std::min(d, float((next - q) * (next - q)) + seeds[next]);
        if (d >= kSaturatedSquared) d = kFar;
    }
}

}  // namespace

SdfGlyphRenderer::SdfGlyphRenderer() {
    for (int c = 0; c < 256; ++c) {
        outerSeed_[c] = outerSeed(c);
        innerSeed_[c] = innerSeed(c);
    }
}

void SdfGlyphRenderer::Envelope::reserve(int n) {
    if (int(v.size()) < n + 1) {
        v.resize(std::size_t(n) + 1);
        f.resize(std::size_t(n) + 1);
        z.resize(std::size_t(n) + 2);
    }
}

void SdfGlyphRenderer::Envelope::build(const float* values, int n, int first) {
    reserve(n);
    k = -1;
    for (int i = 0; i < n; ++i) {
        const float fq = values[i];
        // A far value never wins inside the line while any finite one exists, so skipping it
        // gives the same envelope.
        if (fq >= kFar) continue;
        const int q = first + i;
        if (k < 0) {
            k = 0;
            v[0] = q;
            f[0] = fq;
            z[0] = -kFar;
            z[1] = kFar;
            continue;
        }
        for (;;) {
            // Intersection of the parabolas at q and v[k], written so the integer part stays exact.
            const int dv = q - v[k];
            const float s = ((fq - f[k]) + float(dv * (q + v[k]))) / float(2 * dv);
            if (s <= z[k]) {
                if (k > 0) {
                    --k;
                    continue;
                }
                v[0] = q;
                f[0] = fq;
                z[0] = -kFar;
                z[1] = kFar;
                break;
            }
            ++k;
            v[k] = q;
            f[k] = fq;
            z[k] = s;
            z[k + 1] = kFar;
            break;
        }
    }
}

void SdfGlyphRenderer::Envelope::evaluate(float* out, int from, int to) const {
    int j = 0;
    for (int p = from; p < to; ++p) {
        while (z[j + 1] < float(p)) ++j;
        const int d = p - v[j];
        out[p - from] = float(d * d) + f[j];
    }
}

bool sdfFrameForBox(int ix0, int iy0, int ix1, int iy1, SdfFrame& frame) {
    frame = SdfFrame{};
    const int w = ix1 - ix0;
    const int h = iy1 - iy0;
    if (w < 1 || w > kSdfMaxFineSize || h < 1 || h > kSdfMaxFineSize) return false;
    frame.x0 = 2 * floorDiv2(ix0 - kSdfFineMargin);
    frame.y0 = 2 * floorDiv2(iy0 - kSdfFineMargin);
    int x1 = ix1 + kSdfFineMargin;
    int y1 = iy1 + kSdfFineMargin;
    if (x1 % 2 != 0) ++x1;
    if (y1 % 2 != 0) ++y1;
    frame.width = x1 - frame.x0;
    frame.height = y1 - frame.y0;
    frame.boxX = ix0 - frame.x0;
    frame.boxY = iy0 - frame.y0;
    frame.boxWidth = w;
    frame.boxHeight = h;
    return true;
}

void SdfGlyphRenderer::render(const FontFace& face, int glyph, GlyphBitmap& out) {
    out.width = out.height = out.x = out.y = 0;
    out.pixels.clear();
    int gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
    if (!face.loaded() || !face.glyphBox(glyph, gx0, gy0, gx1, gy1)) return;

    // Fine pixel box, y down, placed exactly as the rasteriser will place it.
    const float u = kSdfFinePerEm * face.scale();
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&face.font(), glyph, u, u, 0.0f, 0.0f, &ix0, &iy0, &ix1, &iy1);
    SdfFrame frame;
    if (!sdfFrameForBox(ix0, iy0, ix1, iy1, frame)) return;

    // Coverage exists only inside the glyph box, so only that part is kept.
    const int w = frame.boxWidth;
    const int h = frame.boxHeight;
    coverage_.assign(std::size_t(w) * std::size_t(h), 0);
    stbtt_MakeGlyphBitmapSubpixel(&face.font(), coverage_.data(), w, h, w, u, u, 0.0f, 0.0f, glyph);
    fromCoverage(coverage_.data(), frame, out);
}

void SdfGlyphRenderer::fromCoverage(const std::uint8_t* coverage, const SdfFrame& frame, GlyphBitmap& out) {
    out.width = out.height = out.x = out.y = 0;
    out.pixels.clear();
    const int w = frame.boxWidth;
    const int h = frame.boxHeight;
    const int fw = frame.width;
    const int fh = frame.height;
    const int bx0 = frame.boxX;
    const int by0 = frame.boxY;
    if (!coverage || w < 1 || h < 1 || fw % 2 != 0 || fh % 2 != 0 || bx0 < 1 || by0 < 1 || bx0 + w >= fw ||
        by0 + h >= fh)
        return;

    const int longest = std::max(fw, fh) + 2;
    envelope_.reserve(longest);
    line_.resize(std::size_t(longest));
    column_.resize(std::size_t(longest));
    columnOuter_.resize(std::size_t(fh) * std::size_t(w));
    columnInner_.resize(std::size_t(h) * std::size_t(w));
    for (int j = 0; j < 2; ++j) {
        rowOuter_[j].resize(std::size_t(fw));
        rowInner_[j].assign(std::size_t(fw), 0.0f);
    }

    // Column pass. Outside the box the outer grid has no seeds and the inner grid is all zero,
    // so only box columns are transformed: outer over the whole frame height, inner over the
    // box rows with the zero rows just outside the box standing for everything beyond.
    float* seeds = line_.data();
    for (int c = 0; c < w; ++c) {
        std::fill(seeds, seeds + fh, kFar);
        for (int r = 0; r < h; ++r) seeds[by0 + r] = outerSeed_[coverage[std::size_t(r) * w + c]];
        smallSeedTransform(seeds, fh, &columnOuter_[std::size_t(c)], w);

        bool anyInside = false;
        seeds[0] = 0.0f;
        for (int r = 0; r < h; ++r) {
            const float s = innerSeed_[coverage[std::size_t(r) * w + c]];
            seeds[r + 1] = s;
            anyInside |= s > 0.0f;
        }
        seeds[h + 1] = 0.0f;
        if (!anyInside) {
            for (int r = 0; r < h; ++r) columnInner_[std::size_t(r) * w + c] = 0.0f;
            continue;
        }
        float* column = column_.data();
        smallSeedTransform(seeds, h + 2, column, 1);
        for (int r = 0; r < h; ++r) columnInner_[std::size_t(r) * w + c] = column[r + 1];
    }

    // Row pass, fused with the 2 x 2 average and the encoding two fine rows at a time.
    const int aw = fw / 2;
    const int ah = fh / 2;
    out.width = aw;
    out.height = ah;
    out.x = frame.x0 / 2;
    out.y = frame.y0 / 2;
    out.pixels.resize(std::size_t(aw) * std::size_t(ah));
    const float farDistance = std::sqrt(kFar);
    for (int y = 0; y < ah; ++y) {
        for (int j = 0; j < 2; ++j) {
            const int q = 2 * y + j;
            float* outer = rowOuter_[j].data();
            const float* src = &columnOuter_[std::size_t(q) * w];
            int first = 0, last = w - 1;
            while (first <= last && src[first] >= kFar) ++first;
            while (last >= first && src[last] >= kFar) --last;
            if (first > last) {
                std::fill(outer, outer + fw, farDistance);
            } else {
                // Beyond kSaturated of the outermost seeds nothing but saturation is left.
                const int from = std::max(0, bx0 + first - kSaturated);
                const int to = std::min(fw, bx0 + last + kSaturated + 1);
                envelope_.build(src + first, last - first + 1, bx0 + first);
                envelope_.evaluate(outer + from, from, to);
                sqrtInPlace(outer + from, to - from);
                std::fill(outer, outer + from, farDistance);
                std::fill(outer + to, outer + fw, farDistance);
            }

            float* inner = rowInner_[j].data();
            const int r = q - by0;
            bool anyInside = false;
            if (r >= 0 && r < h) {
                const float* row = &columnInner_[std::size_t(r) * w];
                for (int x = 0; x < w; ++x) anyInside |= row[x] > 0.0f;
                if (anyInside) {
                    seeds[0] = 0.0f;
                    std::copy(row, row + w, seeds + 1);
                    seeds[w + 1] = 0.0f;
                    envelope_.build(seeds, w + 2, bx0 - 1);
                    envelope_.evaluate(inner + bx0, bx0, bx0 + w);
                    sqrtInPlace(inner + bx0, w);
                }
            }
            if (!anyInside) std::fill(inner + bx0, inner + bx0 + w, 0.0f);
        }
        const float* o0 = rowOuter_[0].data();
        const float* o1 = rowOuter_[1].data();
        const float* i0 = rowInner_[0].data();
        const float* i1 = rowInner_[1].data();
        std::uint8_t* dst = &out.pixels[std::size_t(y) * aw];
        for (int x = 0; x < aw; ++x) {
            const int a = 2 * x;
            const float sum = (i0[a] + i0[a + 1] + i1[a] + i1[a + 1]) - (o0[a] + o0[a + 1] + o1[a] + o1[a + 1]);
            float value = 128.0f + 12.8f * 0.5f * (sum * 0.25f);
            value = std::min(255.0f, std::max(0.0f, value));
            dst[x] = std::uint8_t(value + 0.5f);
        }
    }
}

GlyphBitmap renderSdfGlyph(const FontFace& face, int glyph) {
    SdfGlyphRenderer renderer;
    GlyphBitmap bitmap;
    renderer.render(face, glyph, bitmap);
    return bitmap;
}
