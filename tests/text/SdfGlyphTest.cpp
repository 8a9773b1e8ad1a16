#include <gtest/gtest.h>

#include <vector>

#include "text/EmbeddedFaces.h"
#include "text/SdfGlyph.h"

namespace {

class SdfGlyphTest : public ::testing::Test {
protected:
    std::vector<FontFace> faces = loadEmbeddedFaces();
};

int at(const GlyphBitmap& b, int x, int y) { return b.pixels[std::size_t(y) * b.width + x]; }

TEST_F(SdfGlyphTest, DeepInsideIsFullAndFarOutsideIsZero) {
    // The black square is the one glyph thick enough to have texels 10 atlas pixels inside.
    const FontFace& face = faces[0];
    const GlyphBitmap b = renderSdfGlyph(face, face.glyphIndex(0x25A0));
    ASSERT_GT(b.width, 0);
    ASSERT_EQ(b.pixels.size(), std::size_t(b.width) * b.height);
    EXPECT_EQ(at(b, b.width / 2, b.height / 2), 255);
    EXPECT_EQ(at(b, 0, 0), 0);
    EXPECT_EQ(at(b, b.width - 1, b.height - 1), 0);
    // Along a row the value rises from 0 to 255 through the edge without steps backwards.
    const int y = b.height / 2;
    for (int x = 1; x <= b.width / 2; ++x) EXPECT_GE(at(b, x, y), at(b, x - 1, y)) << x;
}

TEST_F(SdfGlyphTest, StraightEdgeBetweenTwoFineColumnsEncodesAsTheOutline) {
    // Box of 40 x 40 fine pixels: the left 21 columns fully covered, the rest empty. The frame
    // starts 22 fine pixels to the left, so the edge runs between the two fine columns of one
    // texel, through its centre.
    SdfFrame frame;
    ASSERT_TRUE(sdfFrameForBox(0, 0, 40, 40, frame));
    std::vector<std::uint8_t> coverage(40 * 40, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 21; ++x) coverage[std::size_t(y) * 40 + x] = 255;
    SdfGlyphRenderer renderer;
    GlyphBitmap b;
    renderer.fromCoverage(coverage.data(), frame, b);
    ASSERT_EQ(b.width, frame.width / 2);
    const int fineEdge = frame.boxX + 21;  // first empty fine column, in the frame
    ASSERT_EQ(fineEdge % 2, 1) << "the edge must split a texel for this test";
    const int texel = fineEdge / 2;
    const int row = (frame.boxY + 20) / 2;
    EXPECT_EQ(at(b, texel, row), 128);
    // One texel further in: fine distances 3 and 2 (to the nearest pixel centre on the other
    // side), mean 2.5 fine = 1.25 atlas pixels -> 128 + 16; out again symmetric.
    EXPECT_EQ(at(b, texel - 1, row), 144);
    EXPECT_EQ(at(b, texel + 1, row), 112);
}

TEST_F(SdfGlyphTest, FrameKeepsEvenAlignedMarginsAlsoForNegativeBoxes) {
    struct Box {
        int ix0, iy0, ix1, iy1;
    };
    const Box boxes[] = {{-3, -91, 40, 0}, {-23, 5, -2, 30}, {0, 0, 1, 1}, {7, -8, 64, 31}, {-1, -1, 0, 0}};
    for (const Box& box : boxes) {
        SdfFrame f;
        ASSERT_TRUE(sdfFrameForBox(box.ix0, box.iy0, box.ix1, box.iy1, f));
        EXPECT_EQ(f.x0 % 2, 0);
        EXPECT_EQ(f.y0 % 2, 0);
        EXPECT_EQ(f.width % 2, 0);
        EXPECT_EQ(f.height % 2, 0);
        const int left = box.ix0 - f.x0, top = box.iy0 - f.y0;
        const int right = f.x0 + f.width - box.ix1, bottom = f.y0 + f.height - box.iy1;
        for (int margin : {left, top, right, bottom}) {
            EXPECT_GE(margin, 22);
            EXPECT_LE(margin, 23);
        }
    }
    SdfFrame f;
    ASSERT_TRUE(sdfFrameForBox(-3, 5, 40, 30, f));
    EXPECT_EQ(f.x0, -26);  // floor(-25 / 2) * 2, not the truncated -24
    EXPECT_EQ(f.y0, -18);
}

TEST_F(SdfGlyphTest, OffsetsFollowTheGlyphBox) {
    // 'j' and 'p' reach below the baseline, 'j' also left of the pen.
    const FontFace& face = faces[0];
    for (char32_t c : {U'j', U'p', U'H', U','}) {
        const int g = face.glyphIndex(c);
        int x0, y0, x1, y1;
        ASSERT_TRUE(face.glyphBox(g, x0, y0, x1, y1));
        const GlyphBitmap b = renderSdfGlyph(face, g);
        ASSERT_GT(b.width, 0);
        // Offsets in 1/64 em: the margin (11 to 12 atlas pixels) around the box in em * 64.
        EXPECT_NEAR(b.x, x0 * 0.064 - 11.5, 1.6) << char(c);
        EXPECT_NEAR(b.y, -y1 * 0.064 - 11.5, 1.6) << char(c);
        EXPECT_NEAR(b.y + b.height, -y0 * 0.064 + 11.5, 1.6) << char(c);
        if (y0 < -40) {
            EXPECT_GT(b.y + b.height, 12) << char(c);
        }
    }
}

TEST_F(SdfGlyphTest, BoxesOfTwoThousandFinePixelsOrEmptyOnesGiveNothing) {
    SdfFrame f;
    EXPECT_TRUE(sdfFrameForBox(0, 0, 1999, 1999, f));
    EXPECT_FALSE(sdfFrameForBox(0, 0, 2000, 10, f));
    EXPECT_FALSE(sdfFrameForBox(0, -2000, 10, 0, f));
    EXPECT_FALSE(sdfFrameForBox(5, 5, 5, 9, f));
    GlyphBitmap b;
    b.width = 3;
    b.pixels.assign(3, 1);
    SdfGlyphRenderer renderer;
    renderer.render(faces[0], faces[0].glyphIndex(' '), b);
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
    EXPECT_TRUE(b.pixels.empty());
    FontFace unloaded;
    renderer.render(unloaded, 5, b);
    EXPECT_EQ(b.width, 0);
}

TEST_F(SdfGlyphTest, EveryPrintableGlyphHasAnOutlineAndEmptyBorder) {
    SdfGlyphRenderer renderer;
    GlyphBitmap b;
    for (const FontFace& face : faces) {
        for (char32_t c = 0x21; c < 0x7F; ++c) {
            renderer.render(face, face.glyphIndex(c), b);
            ASSERT_GT(b.width, 0) << char(c);
            int inside = 0, border = 0;
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x) {
                    inside += at(b, x, y) > 128 ? 1 : 0;
                    if (x == 0 || y == 0 || x == b.width - 1 || y == b.height - 1)
                        border = std::max(border, at(b, x, y));
                }
            EXPECT_GT(inside, 0) << char(c);
            EXPECT_LE(border, 10) << char(c);  // the margin keeps the edge out of the border texels
        }
    }
}

}  // namespace
