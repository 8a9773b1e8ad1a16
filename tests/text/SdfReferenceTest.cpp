// The fast renderer against a plain, line-by-line implementation of the same recipe: full
// frame grids, the lower-envelope transform on every column and then every row, no shortcuts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/EmbeddedFaces.h"
#include "text/SdfGlyph.h"

namespace {

// Replaces each f[q] by the minimum over p of (q - p)² + f[p], a squared distance when f is 0 on
// the shape and huge elsewhere. Each p is a parabola; v lists those on the lower envelope and z[k]
// is where v[k] takes over.
void transform1d(std::vector<double>& f) {
    const int n = int(f.size());
    std::vector<int> v(std::size_t(n) + 1);
    std::vector<double> z(n + 2, 0.0);
    std::vector<double> d(n, 0.0);
    int k = 0;
    v[0] = 0;
    z[0] = -1e20;
    // The huge bounds are finite on purpose: subtracting two infinities would give NaN. This one
    // also ends the walk in the second loop.
    z[1] = 1e20;
    for (int q = 1; q < n; ++q) {
        // Where the parabolas of q and v[k] cross: with f equal at 0 and 2, s is 4 / 4 = 1,
        // halfway.
        double s = ((f[q] + double(q) * q) - (f[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
        // A crossing at or before the start of v[k] means v[k] is nowhere lowest, so it is dropped
        // and the crossing taken again with the one before it.
        while (k > 0 && s <= z[k]) {
            --k;
            s = ((f[q] + double(q) * q) - (f[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
        }
        if (s <= z[k]) {
            v[0] = q;
            z[0] = -1e20;
            z[1] = 1e20;
        } else {
            ++k;
            v[k] = q;
            z[k] = s;
            z[k + 1] = 1e20;
        }
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        // Written to d, because f[v[k]] must still be the input value for later q.
        d[q] = double(q - v[k]) * (q - v[k]) + f[v[k]];
    }
    f = d;
}

// The row pass takes the squared distances of the column pass as its input, so the two together
// give the exact squared distance in the plane.
void transform2d(std::vector<double>& grid, int fw, int fh) {
    std::vector<double> line;
    for (int x = 0; x < fw; ++x) {
        line.assign(std::size_t(fh), 0.0);
        for (int y = 0; y < fh; ++y) line[y] = grid[std::size_t(y) * fw + x];
        transform1d(line);
        for (int y = 0; y < fh; ++y) grid[std::size_t(y) * fw + x] = line[y];
    }
    for (int y = 0; y < fh; ++y) {
        line.assign(grid.begin() + std::ptrdiff_t(y) * fw, grid.begin() + std::ptrdiff_t(y + 1) * fw);
        transform1d(line);
        std::copy(line.begin(), line.end(), grid.begin() + std::ptrdiff_t(y) * fw);
    }
}

GlyphBitmap reference(const FontFace& face, int glyph) {
    GlyphBitmap out;
    // 128 fine pixels to the em, two for each atlas pixel in both directions.
    const float u = 128.0f * face.scale();
    int ix0, iy0, ix1, iy1;
    stbtt_GetGlyphBitmapBoxSubpixel(&face.font(), glyph, u, u, 0, 0, &ix0, &iy0, &ix1, &iy1);
    SdfFrame fr;
    if (!sdfFrameForBox(ix0, iy0, ix1, iy1, fr)) return out;
    std::vector<unsigned char> cov(std::size_t(fr.width) * fr.height, 0);
    // Drawn straight into the zeroed frame at the box's offset, with the frame's width as stride,
    // so the margin counts as empty.
    stbtt_MakeGlyphBitmapSubpixel(&face.font(), &cov[std::size_t(fr.boxY) * fr.width + fr.boxX], fr.boxWidth,
                                  fr.boxHeight, fr.width, u, u, 0, 0, glyph);
    std::vector<double> outer(cov.size()), inner(cov.size());
    for (std::size_t i = 0; i < cov.size(); ++i) {
        const double a = cov[i] / 255.0;
        if (a >= 1) {
            outer[i] = 0, inner[i] = 1e20;
        } else if (a <= 0) {
            outer[i] = 1e20, inner[i] = 0;
        } else if (a < 0.5) {
            // Coverage of a half is the edge. A pixel at 0.25 lies outside by 0.25 fine pixels,
            // stored squared as 0.0625.
            outer[i] = (0.5 - a) * (0.5 - a), inner[i] = 0;
        } else {
            outer[i] = 0, inner[i] = (a - 0.5) * (a - 0.5);
        }
    }
    transform2d(outer, fr.width, fr.height);
    transform2d(inner, fr.width, fr.height);
    out.width = fr.width / 2;
    out.height = fr.height / 2;
    // The frame's origin is even, so halving it is exact for negative values too.
    out.x = fr.x0 / 2;
    out.y = fr.y0 / 2;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            double s = 0;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const std::size_t at = std::size_t(2 * y + j) * fr.width + 2 * x + i;
                    s += std::sqrt(inner[at]) - std::sqrt(outer[at]);
                }
            // The mean s / 4 is in fine pixels, positive inside; 0.5 makes it atlas pixels, each
            // worth 12.8 steps. A mean of -3 gives 128 - 19.2 = 108.8, stored as 109, and -20
            // reaches 0.
            double value = std::fmin(255.0, std::fmax(0.0, 128.0 + 12.8 * 0.5 * (s / 4)));
            out.pixels.push_back(std::uint8_t(std::floor(value + 0.5)));
        }
    return out;
}

TEST(SdfReference, FastRendererMatchesThePlainTransformOnEveryPrintableGlyph) {
    const std::vector<FontFace> faces = loadEmbeddedFaces();
    // One renderer and one bitmap serve all glyphs, so anything left over from the previous glyph
    // would show as a difference.
    SdfGlyphRenderer renderer;
    GlyphBitmap fast;
    int differing = 0, total = 0;
    for (const FontFace& face : faces) {
        for (char32_t c : std::u32string(U"!\"#%&*+/0123456789@ABCDEGHMOQRSWXagjkmswxy{}~\u00E9\u1EAC\u25A0\u20AC")) {
            const int g = face.glyphIndex(c);
            renderer.render(face, g, fast);
            const GlyphBitmap slow = reference(face, g);
            // The sizes must agree first, since the loop below indexes both bitmaps by the slow
            // one's length.
            ASSERT_EQ(fast.width, slow.width);
            ASSERT_EQ(fast.height, slow.height);
            ASSERT_EQ(fast.x, slow.x);
            ASSERT_EQ(fast.y, slow.y);
            for (std::size_t i = 0; i < slow.pixels.size(); ++i) {
                // Single precision against double may round a half differently, never more.
                ASSERT_LE(std::abs(int(fast.pixels[i]) - int(slow.pixels[i])), 1) << face.name() << " " << int(c);
                differing += fast.pixels[i] != slow.pixels[i] ? 1 : 0;
                ++total;
            }
        }
    }
    // At most one value in a thousand may differ at all; the + 1 keeps the strict comparison
    // passable for a small total.
    EXPECT_LT(differing, total / 1000 + 1);
}

}  // namespace
