// Signed-distance bitmaps of glyphs. The outline is rendered as anti-aliased coverage at
// 128 px/em, both sides get an exact Euclidean distance transform (Felzenszwalb & Huttenlocher,
// "Distance Transforms of Sampled Functions", 2012), and 2x2 blocks are averaged into atlas
// texels of 64 px/em storing 128 + 12.8 * distance (atlas pixels, positive inside).
//
// One texel value step is 1/819.2 em; 0 is 0.15625 em or more outside, 255 about 0.155 em inside.
#pragma once
#include <cstdint>
#include <vector>

#include "text/FontFace.h"
#include "text/GlyphBitmap.h"

// Fine pixels per em of the coverage and its margin around the glyph box: the margin keeps the
// whole representable distance range (10 atlas pixels) inside the bitmap.
constexpr float kSdfFinePerEm = 128.0f;
constexpr int kSdfFineMargin = 22;
constexpr int kSdfMaxFineSize = 1999;

// Where a glyph's fine pixel box (ix0, iy0)..(ix1, iy1), y down, sits in its padded frame. The
// frame keeps 22 or 23 fine pixels on every side and starts and ends on even fine pixels, so
// it splits into whole atlas pixels.
struct SdfFrame {
    int x0 = 0, y0 = 0;         // frame corner in fine pixels relative to the pen
    int width = 0, height = 0;  // frame size in fine pixels, both even
    int boxX = 0, boxY = 0;     // glyph box inside the frame
    int boxWidth = 0, boxHeight = 0;
};
// False when the box is not 1..1999 fine pixels wide and tall (nothing to draw, or a glyph
// above about 15.6 em that would not fit any atlas).
bool sdfFrameForBox(int ix0, int iy0, int ix1, int iy1, SdfFrame& frame);

// Renders glyph bitmaps one after another, keeping its scratch buffers between glyphs so the
// worker thread allocates only while glyphs keep growing. Not shared between threads.
//
// Speed: the seeds are all below one fine pixel squared, so the column pass is two linear
// sweeps; only the row pass needs the lower envelope of parabolas, and both passes stop where
// the encoding saturates. The bytes are those of the plain two-pass transform.
class SdfGlyphRenderer {
public:
    SdfGlyphRenderer();
    // Fills width, height, x, y and pixels of out (face and codePoint are left alone). An
    // unloaded face, a glyph without a box, or a box outside 1..1999 fine pixels gives 0 x 0.
    void render(const FontFace& face, int glyph, GlyphBitmap& out);
    // The distance part alone: coverage of frame.boxWidth x frame.boxHeight bytes (stride
    // boxWidth, rows top down) placed in the frame; fills out with frame.x0 / 2, frame.y0 / 2.
    void fromCoverage(const std::uint8_t* coverage, const SdfFrame& frame, GlyphBitmap& out);

private:
    // Lower envelope of parabolas for one line, reused for every line.
    struct Envelope {
        std::vector<int> v;
        std::vector<float> z;
        std::vector<float> f;
        int k = -1;
        void reserve(int n);
        // Adds the parabolas of values[0..n) located at first + i; values >= kFar are skipped.
        void build(const float* values, int n, int first);
        // Writes the envelope at positions [from, to) to out[0..to-from). Requires a build with
        // at least one finite value.
        void evaluate(float* out, int from, int to) const;
        bool empty() const { return k < 0; }
    };

    std::vector<std::uint8_t> coverage_;  // glyph box only, stride = box width
    std::vector<float> columnOuter_;      // outer after the column pass: all frame rows x box columns
    std::vector<float> columnInner_;      // inner after the column pass: box rows x box columns
    std::vector<float> line_;             // one line of seeds
    std::vector<float> column_;           // one transformed inner column
    std::vector<float> rowOuter_[2];      // distances of two fine rows, whole frame width
    std::vector<float> rowInner_[2];
    Envelope envelope_;
    float outerSeed_[256];  // squared-distance seeds per coverage byte
    float innerSeed_[256];
};

// Convenience for one-off use (tests, tools): a fresh renderer per call.
GlyphBitmap renderSdfGlyph(const FontFace& face, int glyph);
