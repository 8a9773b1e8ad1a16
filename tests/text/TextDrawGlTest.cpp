// Drawn text read back from a framebuffer on the headless GL context.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "text/TextLayout.h"
#include "text/TextRenderer.h"
#include "gl/GlScope.h"
#include "tests/support/GlTestFixture.h"
#include "tests/support/WaitForBuilds.h"
#include "tools/headless/HeadlessGL.h"
#include "tests/text/AtlasPolling.h"

namespace {

constexpr int kW = 200;
constexpr int kH = 120;

// Pixels are addressed through pixelTopDown with the fixed kW by kH size, so they must come from a
// framebuffer of exactly that size. y counts down from the top, as it does in the layout, which
// lets the tests compare rows with quad positions directly.
struct Picture {
    std::vector<std::uint8_t> pixels;
    testgl::Rgba at(int x, int y) const { return testgl::pixelTopDown(pixels, kW, kH, x, y); }
    template <typename Pred>
    int count(Pred pred) const {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) n += pred(at(x, y)) ? 1 : 0;
        return n;
    }
    // Bounding box of the pixels matching pred: x0, y0, x1, y1 (inclusive), or all -1.
    template <typename Pred>
    std::array<int, 4> box(Pred pred) const {
        std::array<int, 4> b{-1, -1, -1, -1};
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (pred(at(x, y))) {
                    // The first match replaces all four -1s at once. Without this, std::min would
                    // keep the -1 for the left and top edges however many pixels matched.
                    if (b[0] < 0) b = {x, y, x, y};
                    b[0] = std::min(b[0], x);
                    b[1] = std::min(b[1], y);
                    b[2] = std::max(b[2], x);
                    b[3] = std::max(b[3], y);
                }
        return b;
    }
};

// Holds one atlas, one renderer and one kW by kH target per test. A test gets its quads from
// layout() and hands them to draw(), which returns the picture to inspect. Both must be given the
// same size, since the quads do not carry it to the draw.
class TextDrawTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be looked for here before anything is created with GL.
        if (HasFatalFailure()) return;
        // The texel readback below repeats this 1024 as the texture's width and height; change
        // them together.
        ASSERT_TRUE(atlas.create(1024));
        ASSERT_TRUE(renderer.create());
        target.create(kW, kH);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp failed. Without a context there is nothing to
        // delete the GL objects with, so the releases are passed over.
        if (!testgl::sharedContext()) return;
        renderer.release();
        atlas.release();
        target.release();
        GlTest::TearDown();
    }
    // Lays the text out twice: the first pass makes the atlas start on the glyphs, the pump waits
    // for them, and the second pass finds them all ready and returns a quad for each visible one.
    // The offset starts at quad 0, so the whole text moves to x, y.
    std::vector<GlyphQuad> layout(const std::u32string& text, float size, float x, float y) {
        layoutText(atlas, 0, text, size, 0.02f, 1.0f);
        EXPECT_TRUE(pumpUntilSettled(atlas));
        TextLayout l = layoutText(atlas, 0, text, size, 0.02f, 1.0f);
        offsetQuads(l.quads, 0, x, y);
        return l.quads;
    }
    Picture draw(const std::vector<GlyphQuad>& quads, float size, const TextStyle& style, float opacity = 1) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, kW, kH);
        // Cleared to fully transparent, so a pixel with alpha above 0 was put there by the draw.
        // anyInk depends on this.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        {
            // As in a frame: the scope's end puts back what the draw leaves set.
            const GlScope scope(GlTarget{target.fbo, 0, 0, kW, kH});
            drawText(renderer, atlas, quads, size, style, kW, kH, opacity);
        }
        Picture p{target.read()};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return p;
    }

    TextAtlas atlas;
    TextRenderer renderer;
    testgl::Framebuffer target;
};

// The limits leave room for rounding but shut out anti-aliased edges: a pixel half covered by the
// letter has an alpha near 128 and fails the last condition.
bool isRed(const testgl::Rgba& p) { return p.r > 240 && p.g < 10 && p.b < 10 && p.a > 240; }
// Alpha alone decides, so a black shadow counts as ink too.
bool anyInk(const testgl::Rgba& p) { return p.a > 0; }

// The atlas sets what its uploads need and leaves it; as in a frame, the scope's end puts the
// unpack alignment and the binding back.
TEST_F(TextDrawTest, AtlasUploadsArriveWholeAndTheFrameScopePutsTheirStateBack) {
    atlas.requestGlyph(0, 'Q', true);
    ASSERT_TRUE(pumpUntil(atlas, [&] {
        {
            // The scope opens and closes within each poll, so the state queried after the loop is
            // what the scope put back and not what the last upload left.
            const GlScope frame(GlTarget{target.fbo, 0, 0, kW, kH});
            atlas.update();
        }
        return atlas.pendingGlyphs() == 0;
    }));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Neither start value is an expected result, so a query that writes nothing cannot pass for
    // one.
    GLint alignment = 0, bound = -1;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(alignment, 4);
    EXPECT_EQ(bound, 0);
    EXPECT_NE(atlas.texture(), 0u);
    // The uploaded cell reads back from the texture: row 0 empty, the letter's inside > 128.
    std::vector<std::uint8_t> texels(1024 * 1024);
    glBindTexture(GL_TEXTURE_2D, atlas.texture());
    // Rows are read without padding, so texel (x, y) lies at y * 1024 + x. The default of 4 is put
    // back afterwards because the context is shared with other tests.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The glyph has been uploaded by now, so this second request gives its final place in the
    // texture.
    const GlyphInfo q = atlas.requestGlyph(0, 'Q', true);
    int inside = 0, firstRow = 0;
    for (int x = 0; x < 1024; ++x) firstRow += texels[std::size_t(x)];
    // The cell's corners are fractions of the texture: a v0 of 0.25 would start at row 256. The
    // end row and column are not included.
    for (int y = int(q.v0 * 1024); y < int(q.v1 * 1024); ++y)
        for (int x = int(q.u0 * 1024); x < int(q.u1 * 1024); ++x) inside += texels[std::size_t(y) * 1024 + x] > 128;
    EXPECT_EQ(firstRow, 0);
    EXPECT_GT(inside, 100);
}

TEST_F(TextDrawTest, FillColourInsideTheLetterAndNothingElse) {
    const auto quads = layout(U"H", 64.0f, 40.0f, 20.0f);
    ASSERT_EQ(quads.size(), 1u);
    TextStyle style;
    // With the same colour at both ends of the gradient the fill is plain red at whatever height a
    // pixel lies.
    style.fill = style.fill2 = {1, 0, 0, 1};
    const Picture p = draw(quads, 64.0f, style);
    EXPECT_GT(p.count(isRed), 300);
    // Only red and its anti-aliased edge: no green or blue anywhere.
    EXPECT_EQ(p.count([](const testgl::Rgba& c) { return c.g > 0 || c.b > 0; }), 0);
    const auto box = p.box(anyInk);
    EXPECT_GE(box[0], int(quads[0].x0));
    // int() cuts off the fraction, and one more pixel is allowed on the right: a quad ending at
    // 87.4 lets ink reach column 88.
    EXPECT_LE(box[2], int(quads[0].x1) + 1);
    // Baseline at 20 + 0.992 * 64 = 83.5: the H stands on it.
    EXPECT_NEAR(box[3], 83, 1);
    // The letter is taken to be about 0.7 em tall: 83.5 - 44.8 = 38.7, so a top row from 33 to 44
    // passes.
    EXPECT_NEAR(box[1], 83.5 - 0.7 * 64, 6);
    // The draw and its scope must leave unit 0 active, because code that binds a texture without
    // choosing a unit relies on it.
    GLint unit = -1;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE0);
}

TEST_F(TextDrawTest, ShadowIsDrawnAtItsOffsetAndOnlyWithOne) {
    const auto quads = layout(U"I", 64.0f, 60.0f, 10.0f);
    TextStyle style;
    style.fill = style.fill2 = {1, 0, 0, 1};
    style.shadowColor = {0, 0, 1, 0.5f};
    // Blue with almost no red. Edge pixels where the letter blends into the shadow hold both
    // colours and are left out.
    auto shadow = [](const testgl::Rgba& c) { return c.b > 60 && c.r < 5; };
    // The shadow colour already has an alpha of 0.5 here, but no offset has been set, and colour
    // alone must not draw a shadow.
    const Picture none = draw(quads, 64.0f, style);
    EXPECT_EQ(none.count(shadow), 0);

    // The shadow is the letter moved by the offset, whole, whichever way it points, also when
    // the offset takes it out of the glyph's cell (its margin is 11 pixels at this size).
    style.shadowColor.a = 1.0f;
    // Against the margin of 11, the first offset stays within the cell, the second leaves it on
    // both axes, the third only sideways and the fourth only downwards.
    const float offsets[][2] = {{6, 6}, {-16, -16}, {16, -3}, {-3, 16}};
    for (const auto& offset : offsets) {
        style.shadowOffset[0] = offset[0];
        style.shadowOffset[1] = offset[1];
        const Picture p = draw(quads, 64.0f, style);
        const auto fill = p.box(isRed);
        const auto shade = p.box(shadow);
        // box() gives -1 when nothing matched, and the edge comparisons below would then measure
        // against a pixel that does not exist.
        ASSERT_GE(shade[0], 0);
        const int dx = int(offset[0]), dy = int(offset[1]);
        SCOPED_TRACE(std::to_string(dx) + ", " + std::to_string(dy));
        // The side the shadow sticks out on; on the other it hides behind the letter.
        EXPECT_NEAR(dx > 0 ? shade[2] : shade[0], (dx > 0 ? fill[2] : fill[0]) + dx, 1);
        // For the offset {16, -3} dy is negative, so the top edges are compared: a letter whose
        // top is at row 38 needs a shadow starting at row 35, give or take one.
        EXPECT_NEAR(dy > 0 ? shade[3] : shade[1], (dy > 0 ? fill[3] : fill[1]) + dy, 1);
        // The shadow never shows through the opaque letter.
        EXPECT_EQ(p.count([](const testgl::Rgba& c) { return c.r > 240 && c.b > 0; }), 0);
    }
}

TEST_F(TextDrawTest, ExtrusionReachesAlongItsOffsetEitherWay) {
    const auto quads = layout(U"I", 64.0f, 70.0f, 10.0f);
    TextStyle style;
    style.fill = style.fill2 = {1, 0, 0, 1};
    style.extrudeColor = {0, 1, 0, 1};
    style.extrudeSteps = 24;
    auto depth = [](const testgl::Rgba& c) { return c.g > 60 && c.r < 5; };
    // Both ways further than the glyph cell's margin (11 pixels at this size).
    for (float dx : {20.0f, -20.0f}) {
        style.extrudeOffset[0] = dx;
        // Half as far on the other axis and the opposite way: 20 goes right and 10 up, -20 goes
        // left and 10 down. The two passes together check all four sides.
        style.extrudeOffset[1] = -dx / 2;
        const Picture p = draw(quads, 64.0f, style);
        const auto fill = p.box(isRed);
        const auto solid = p.box(depth);
        ASSERT_GE(solid[0], 0) << dx;
        if (dx > 0) {
            EXPECT_NEAR(solid[2], fill[2] + 20, 1);
            EXPECT_NEAR(solid[1], fill[1] - 10, 1);
        } else {
            EXPECT_NEAR(solid[0], fill[0] - 20, 1);
            EXPECT_NEAR(solid[3], fill[3] + 10, 1);
        }
    }
}

// A style with every layer that a set of layers names, the others left off.
TextStyle styleWithLayers(int layers) {
    TextStyle style;
    style.fill = {1, 0.2f, 0.1f, 0.8f};
    style.fill2 = {0.3f, 0.2f, 1, 1};
    style.gradient[0] = 10;
    style.gradient[1] = 70;
    style.soft = 0.2f;
    // Each block sets everything its layer needs in order to be active. A shadow without an offset
    // or softness, an extrusion without steps or a glow without width would resolve to no layer,
    // and the style would no longer stand for the set that was asked for.
    if (layers & kLayerShadow) {
        style.shadowColor = {0, 0, 1, 0.6f};
        style.shadowOffset[0] = 3;
        style.shadowOffset[1] = 2;
        style.shadowSoft = 0.3f;
    }
    if (layers & kLayerExtrude) {
        style.extrudeColor = {0, 1, 0, 0.9f};
        style.extrudeOffset[0] = -5;
        style.extrudeOffset[1] = 4;
        style.extrudeSteps = 6;
    }
    if (layers & kLayerGlow) {
        style.glowColor = {0, 1, 1, 0.5f};
        style.glowWidth = 0.1f;
    }
    if (layers & kLayerOutline) {
        style.outlineColor = {1, 1, 0, 1};
        style.outlineWidth = 0.04f;
    }
    return style;
}

int maxDifference(const Picture& a, const Picture& b) {
    int most = 0;
    // The bytes are promoted to int before the subtraction, so 3 - 5 is -2 and counts as 2 instead
    // of wrapping round. Both pictures must have the same size, as a's length bounds the loop.
    for (std::size_t i = 0; i < a.pixels.size(); ++i) most = std::max(most, std::abs(a.pixels[i] - b.pixels[i]));
    return most;
}

TEST_F(TextDrawTest, EverySetOfLayersDrawsWithItsOwnProgramWhatTheGeneralProgramDraws) {
    // Without background compiling the layer programs are not built, and there would be nothing to
    // compare with the general one.
    if (!ProgramVariants::driverCompilesInBackground())
        GTEST_SKIP() << "the driver does not compile in the background; only the general program draws";
    ASSERT_TRUE(renderer.variants().started());
    ASSERT_TRUE(testgl::waitForBuilds(renderer.variants())) << "layer programs not compiled within a minute";
    const auto quads = layout(U"Ag", 40.0f, 30.0f, 20.0f);
    // The loop value is itself the set, one bit for each layer, from 0 (fill only) to every layer
    // together.
    for (int layers = 0; layers < kLayerSets; ++layers) {
        const TextStyle style = styleWithLayers(layers);
        // Confirms that the style resolves to exactly this set. Otherwise another set's program
        // would be compared and this one would go untested.
        ASSERT_EQ(resolveTextStyle(style, 40.0f, 1.0f).layers, layers);
        ASSERT_TRUE(renderer.variants().ready(layers)) << "layers " << layers;
        // Switching the variants off forces the general program. They must be on again before the
        // second draw, or the general picture would be compared with itself.
        renderer.variants().setEnabled(false);
        const Picture general = draw(quads, 40.0f, style, 0.9f);
        renderer.variants().setEnabled(true);
        const Picture own = draw(quads, 40.0f, style, 0.9f);
        // Two blank pictures would also be equal, so there must be something to compare first.
        EXPECT_GT(general.count(anyInk), 300) << "layers " << layers;
        // One step of 255 is allowed for rounding, as the two programs may order their arithmetic
        // differently.
        EXPECT_LE(maxDifference(general, own), 1) << "layers " << layers;
    }
}

TEST_F(TextDrawTest, OutlineSurroundsTheLetterWithoutCoveringIt) {
    const auto quads = layout(U"H", 64.0f, 40.0f, 20.0f);
    TextStyle style;
    style.fill = style.fill2 = {1, 0, 0, 1};
    // Drawn before the outline is set, as the reference for both the red pixels and the box.
    const Picture plain = draw(quads, 64.0f, style);
    style.outlineColor = {0, 1, 0, 1};
    style.outlineWidth = 0.05f;  // 3.2 pixels at 64 px per em
    const Picture p = draw(quads, 64.0f, style);
    auto green = [](const testgl::Rgba& c) { return c.g > 240 && c.r < 10; };
    EXPECT_GT(p.count(green), 200);
    // Every fully red pixel of the plain letter is still fully red.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (isRed(plain.at(x, y)) && plain.at(x, y).r == 255) {
                ASSERT_TRUE(isRed(p.at(x, y))) << x << "," << y;
            }
    // The outline hugs the letter: it grows its box by about the width on each side.
    const auto inner = plain.box(anyInk);
    const auto outer = p.box(anyInk);
    // For a width of 3.2 pixels the box may grow by 2, 3 or 4 whole pixels. The left and bottom
    // edges are measured.
    EXPECT_NEAR(inner[0] - outer[0], 3, 1.5);
    EXPECT_NEAR(outer[3] - inner[3], 3, 1.5);
}

TEST_F(TextDrawTest, OpacityZeroDrawsNothing) {
    const auto quads = layout(U"SENTRY 42", 32.0f, 4.0f, 4.0f);
    ASSERT_FALSE(quads.empty());
    TextStyle style;
    // Glow, shadow and fill are all on, so the opacity has to silence each of them and not just
    // the fill.
    style.glowColor = {0, 1, 1, 1};
    style.glowWidth = 0.1f;
    style.shadowColor = {0, 0, 0, 1};
    style.shadowOffset[0] = 2;
    EXPECT_EQ(draw(quads, 32.0f, style, 0.0f).count(anyInk), 0);
    // The same quads and style at full opacity show that the blank picture above came from the
    // opacity alone.
    EXPECT_GT(draw(quads, 32.0f, style, 1.0f).count(anyInk), 200);
}

TEST_F(TextDrawTest, NothingToDrawWithoutQuadsProgramOrTexture) {
    TextStyle style;
    EXPECT_EQ(draw({}, 32.0f, style).count(anyInk), 0);
    const auto quads = layout(U"A", 32.0f, 10.0f, 10.0f);
    // create() is never called on this one, so drawText meets a renderer that has no program.
    TextRenderer unbuilt;
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    drawText(unbuilt, atlas, quads, 32.0f, style, kW, kH, 1.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Takes the texture away while the quads still point into it. TearDown releases the atlas
    // again, so release() has to bear being called twice.
    atlas.release();
    EXPECT_EQ(draw(quads, 32.0f, style).count(anyInk), 0);
}

}  // namespace
