/*
 * Checks how text becomes positioned quads, using an atlas created without GL so that no context
 * is needed. A layout asks the atlas for its glyphs and leaves out the quads of those not rendered
 * yet, though their advances already count. For that reason the tests that look at quads go
 * through settled(), which lays out, pumps the atlas until it is idle and lays out again. Expected
 * positions are worked out in em from the atlas's own metrics and then multiplied by the text
 * size.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "text/TextLayout.h"
#include "text/Utf8.h"
#include "tests/text/AtlasPolling.h"

namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(atlas.createWithoutGL(1024)); }
    // Lays out until every glyph of the text is in the atlas.
    TextLayout settled(int face, const std::u32string& text, float size, float tracking = 0.02f) {
        // This first result is thrown away; the call is made to request the glyphs the pump then
        // waits for.
        layoutText(atlas, face, text, size, tracking, 1.0f);
        EXPECT_TRUE(pumpUntilSettled(atlas));
        return layoutText(atlas, face, text, size, tracking, 1.0f);
    }
    TextAtlas atlas;
};

TEST_F(TextLayoutTest, EmptyTextIsOneLineHigh) {
    const TextLayout l = layoutText(atlas, 0, U"", 20.0f, 0.02f, 1.0f);
    EXPECT_TRUE(l.quads.empty());
    EXPECT_EQ(l.width, 0.0f);
    // A line is 1.3 em high: 1.3 * 20 = 26. Empty text keeps that height.
    EXPECT_NEAR(l.height, 26.0f, 1e-4);
}

TEST_F(TextLayoutTest, BadFaceOrSizeGivesNothing) {
    // NAN fails every ordinary comparison, so a check written only as size <= 0 would let it
    // through; infinity passes such a check as well.
    for (float size : {0.0f, -3.0f, NAN, INFINITY}) {
        const TextLayout l = layoutText(atlas, 0, U"AB", size, 0.0f, 1.0f);
        EXPECT_TRUE(l.quads.empty());
        EXPECT_EQ(l.width, 0.0f);
        EXPECT_EQ(l.height, 0.0f);
    }
    const TextLayout l = layoutText(atlas, 7, U"AB", 20.0f, 0.0f, 1.0f);
    EXPECT_EQ(l.height, 0.0f);
}

TEST_F(TextLayoutTest, GlyphsNotReadyYetKeepTheirPlace) {
    const TextLayout first = layoutText(atlas, 0, U"HUD 42", 20.0f, 0.02f, 1.0f);
    EXPECT_TRUE(first.quads.empty());  // nothing rendered yet, spaces have no quad
    // The width comes from the advances, which are known before the glyph pictures are. Text
    // therefore does not shift when its quads appear.
    EXPECT_GT(first.width, 50.0f);
    const TextLayout later = settled(0, U"HUD 42", 20.0f);
    // Six characters, but the space has no quad.
    EXPECT_EQ(later.quads.size(), 5u);
    EXPECT_FLOAT_EQ(later.width, first.width);
    EXPECT_FLOAT_EQ(later.height, first.height);
}

TEST_F(TextLayoutTest, SecondLineBaselineIsOneLineHeightLower) {
    const TextLayout l = settled(0, U"A\r\nB", 20.0f);
    ASSERT_EQ(l.quads.size(), 2u);
    // The first baseline lies 0.992 em below the top: 0.992 * 20 = 19.84.
    EXPECT_NEAR(l.quads[0].baseline, 19.84f, 1e-4);
    EXPECT_NEAR(l.quads[1].baseline - l.quads[0].baseline, 26.0f, 1e-4);
    // "\r\n" is a single break. Counted as two it would give three lines and a height of 78.
    EXPECT_NEAR(l.height, 52.0f, 1e-4);
    // Both lines start at the left edge; the quad includes the field's margin around the letter.
    EXPECT_NEAR(l.quads[0].x0, l.quads[1].x0, 3.0f);
    EXPECT_LT(l.quads[0].y0, 19.84f - 0.7f * 20.0f);
    EXPECT_LT(l.quads[0].x0, 0.0f);
}

TEST_F(TextLayoutTest, LineSpacingScalesTheLineHeight) {
    layoutText(atlas, 0, U"A\nA\nA", 10.0f, 0.0f, 1.5f);
    const TextLayout l = layoutText(atlas, 0, U"A\nA\nA", 10.0f, 0.0f, 1.5f);
    // The spacing stretches the steps between lines but not the last line: two steps of 19.5 plus
    // 13 make 52. Height needs no rendered glyphs, so nothing is pumped here.
    EXPECT_NEAR(l.height, 2 * 1.5f * 13.0f + 13.0f, 1e-4);
}

TEST_F(TextLayoutTest, TrailingSpacesAndTrackingDoNotCount) {
    const TextLayout ab = settled(0, U"AB", 20.0f);
    const TextLayout abSpaces = settled(0, U"AB  ", 20.0f);
    const TextLayout abNbsp = settled(0, U"AB\u00A0", 20.0f);
    EXPECT_FLOAT_EQ(ab.width, abSpaces.width);
    EXPECT_FLOAT_EQ(ab.width, abNbsp.width);
    // Width = pen of B + B's advance; the tracking after B is not included.
    const GlyphInfo a = atlas.requestGlyph(0, 'A', true);
    const GlyphInfo b = atlas.requestGlyph(0, 'B', true);
    // Tracking appears once, between the two letters, and the sum in em is scaled by the size at
    // the end.
    const float expected = (a.advance + atlas.kerning(a, b) + 0.02f + b.advance) * 20.0f;
    EXPECT_NEAR(ab.width, expected, 1e-3);
    // A tab is four spaces wide, and a leading space moves everything by one space.
    const TextLayout spaced = settled(0, U" AB", 20.0f);
    const float space = atlas.requestGlyph(0, ' ', true).advance;
    // Spaces have no quad, so quad 0 is the A in both layouts.
    EXPECT_NEAR(spaced.quads[0].x0 - ab.quads[0].x0, (space + 0.02f) * 20.0f, 1e-3);
}

TEST_F(TextLayoutTest, KerningIsApplied) {
    const GlyphInfo a = atlas.requestGlyph(0, 'A', true);
    const GlyphInfo v = atlas.requestGlyph(0, 'V', true);
    const float k = atlas.kerning(a, v);
    // The face must really kern this pair, or the checks below would pass with kerning ignored.
    ASSERT_LT(k, 0.0f);
    const TextLayout av = settled(0, U"AV", 40.0f, 0.0f);
    const TextLayout a1 = settled(0, U"A", 40.0f, 0.0f);
    const TextLayout v1 = settled(0, U"V", 40.0f, 0.0f);
    ASSERT_EQ(av.quads.size(), 2u);
    // V's quad sits at A's advance plus the (negative) pair adjustment.
    EXPECT_NEAR(av.quads[1].x0 - v1.quads[0].x0, (a.advance + k) * 40.0f, 1e-3);
    EXPECT_NEAR(av.width, (a.advance + k + v.advance) * 40.0f, 1e-3);
    EXPECT_LT(av.width, a1.width + v1.width);
}

TEST_F(TextLayoutTest, OffsetMovesQuadsAndBaselines) {
    TextLayout l = settled(1, U"ID 7", 16.0f);
    const std::vector<GlyphQuad> before = l.quads;
    // Starting at index 1 leaves quad 0 where it was. Only positions move; the texture coordinates
    // still name the same cell.
    offsetQuads(l.quads, 1, 100.0f, 50.0f);
    EXPECT_EQ(l.quads[0].x0, before[0].x0);
    for (std::size_t i = 1; i < l.quads.size(); ++i) {
        EXPECT_FLOAT_EQ(l.quads[i].x0, before[i].x0 + 100.0f);
        EXPECT_FLOAT_EQ(l.quads[i].y1, before[i].y1 + 50.0f);
        EXPECT_FLOAT_EQ(l.quads[i].baseline, before[i].baseline + 50.0f);
        EXPECT_EQ(l.quads[i].u0, before[i].u0);
    }
}

}  // namespace
