// Pixel properties of the look composite, drawn into a stand-in host framebuffer and read back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/LookTable.h"
#include "tests/looks/LooksGL.h"
#include "tests/support/GlTestFixture.h"

namespace {

using testgl::pixelTopDown;
using testgl::Rgba;

// The rig's output and the flat inputs share this size, so one cell of the 8 x 6 vision grid
// covers 8 x 8 pixels.
constexpr int kW = 64;
constexpr int kH = 48;

// Owns the rig and the textures shared by the tests. A test takes a frame from frameWith, changes
// the fields it is about, draws it through rig_ and judges the pixels read back.
class CompositePassTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(rig_.setUp(kW, kH));
        // Flat textures give all pixels the same gate and background value, so over a flat input a
        // single centre pixel can stand for the picture in the looks that draw no pattern.
        maskOff_ = testgl::flatR8Texture(8, 6, 0);
        maskOn_ = testgl::flatR8Texture(8, 6, 255);
        bg_ = testgl::flatR8Texture(8, 6, 0);
    }
    void TearDown() override {
        // Textures and rig go before the base class teardown, the reverse of SetUp. input_ is in
        // the list because frameWith leaves its latest texture there.
        for (GLuint* t : {&maskOff_, &maskOn_, &bg_, &input_}) looktest::deleteTexture(*t);
        rig_.tearDown();
        GlTest::TearDown();
    }

    // A frame over a flat input with the vision textures of an 8 x 6 grid.
    LookFrame frameWith(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        // The previous input is freed here, so a LookFrame from an earlier call names a deleted
        // texture once this runs again. Draw a frame before asking for the next one.
        looktest::deleteTexture(input_);
        input_ = testgl::flatTexture(kW, kH, r, g, b, a);
        LookFrame f;
        f.inputTexture = input_;
        f.bgTexture = bg_;
        // By default nothing is a subject: detect mode 0 goes by the gate alone, and this gate is
        // clear. Tests that need a subject switch to maskOn_.
        f.gateTexture = maskOff_;
        f.gridWidth = 8;
        f.gridHeight = 6;
        f.detectMode = 0;
        return f;
    }
    Rgba centre(const std::vector<std::uint8_t>& px) { return pixelTopDown(px, kW, kH, kW / 2, kH / 2); }

    looktest::CompositeRig rig_;
    GLuint maskOff_ = 0;
    GLuint maskOn_ = 0;
    GLuint bg_ = 0;
    GLuint input_ = 0;
};

// Channels are checked separately with non-fatal expectations, so one call reports each channel
// that is off.
void expectNear(const Rgba& got, const Rgba& want, int tolerance, const char* what) {
    EXPECT_LE(std::abs(got.r - want.r), tolerance) << what << " r " << got.r << " vs " << want.r;
    EXPECT_LE(std::abs(got.g - want.g), tolerance) << what << " g " << got.g << " vs " << want.g;
    EXPECT_LE(std::abs(got.b - want.b), tolerance) << what << " b " << got.b << " vs " << want.b;
    EXPECT_LE(std::abs(got.a - want.a), tolerance) << what << " a " << got.a << " vs " << want.a;
}

// Samples 7 rows by 13 columns, 91 of the 3072 pixels. Steps of 7 and 5 share no factor with the 8
// pixel grid cell, so the samples fall at varying positions inside the cells.
void expectEveryPixel(const std::vector<std::uint8_t>& px, const Rgba& want, int tolerance, const char* what) {
    for (int y = 0; y < kH; y += 7)
        for (int x = 0; x < kW; x += 5) expectNear(pixelTopDown(px, kW, kH, x, y), want, tolerance, what);
}

TEST_F(CompositePassTest, AmountZeroReturnsTheInputUnderEveryLook) {
    // Premultiplied colours: the first is the second at about half alpha (200 x 128 / 255 is about
    // 100), so both a translucent and an opaque input must survive.
    const Rgba inputs[] = {{100, 50, 25, 128}, {200, 100, 50, 255}};
    for (const Rgba& in : inputs) {
        for (int look = 0; look < kLookCount; ++look) {
            for (int back : {0, 1}) {
                LookFrame f = frameWith(in.r, in.g, in.b, in.a);
                f.look = look;
                f.background = back;
                f.amount = 0.0f;
                // With the gate set the look has a subject to draw, so any part of it that leaked
                // through at amount 0 could show.
                f.gateTexture = maskOn_;
                expectEveryPixel(rig_.draw(f), in, 1, lookName(look));
            }
        }
    }
}

// The translucent input matters under background 0, where another look at full amount turns the
// alpha to 255; Original must leave it at 160.
TEST_F(CompositePassTest, OriginalLookReturnsTheInputForAnyAmount) {
    const Rgba in{90, 60, 30, 160};
    for (int back : {0, 1}) {
        for (float amount : {0.0f, 0.5f, 1.0f}) {
            LookFrame f = frameWith(in.r, in.g, in.b, in.a);
            f.look = kLookOriginal;
            f.background = back;
            f.amount = amount;
            expectEveryPixel(rig_.draw(f), in, 1, "Original");
        }
    }
}

TEST_F(CompositePassTest, LookKeepAlphaKeepsTheInputAlpha) {
    LookFrame f = frameWith(60, 60, 60, 128);
    f.look = 0;
    f.amount = 1.0f;
    f.background = 1;
    const Rgba kept = centre(rig_.draw(f));
    EXPECT_NEAR(kept.a, 128, 1);
    // Pale grey fog premultiplied by one half.
    EXPECT_GT(kept.r, 80);
    // In premultiplied colour no channel may exceed alpha. The lower bound of 80 also rules out
    // the untouched input, whose channels are 60.
    EXPECT_LE(kept.r, kept.a);
    EXPECT_NEAR(kept.r, kept.g, 2);
    EXPECT_NEAR(kept.g, kept.b, 2);

    f.background = 0;  // "Look" mixes the alpha towards the opaque look too
    EXPECT_EQ(centre(rig_.draw(f)).a, 255);
}

TEST_F(CompositePassTest, FixedBackgrounds) {
    struct Case {
        int background;
        Rgba want;
    };
    // With the gate clear there is no subject, so the background fills the picture and one flat
    // colour is expected. Codes 9 and -1 must end up transparent, just like 5.
    const Case cases[] = {
        {2, {100, 50, 25, 128}}, {3, {0, 0, 0, 255}}, {4, {255, 255, 255, 255}},
        {5, {0, 0, 0, 0}},       {9, {0, 0, 0, 0}},   {-1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        LookFrame f = frameWith(100, 50, 25, 128);
        f.look = 2;
        f.background = c.background;
        expectEveryPixel(rig_.draw(f), c.want, 1, "background");
    }
}

TEST_F(CompositePassTest, NoInputGivesOpaqueBlack) {
    for (int back : {0, 2, 4, 5}) {
        LookFrame f = frameWith(200, 200, 200, 255);
        // Clears the frame's reference alone; the texture stays in input_ and is freed later.
        // Black must win even over the white (4) and transparent (5) backgrounds.
        f.inputTexture = 0;
        f.background = back;
        f.look = 1;
        expectEveryPixel(rig_.draw(f), {0, 0, 0, 255}, 0, "no input");
    }
}

TEST_F(CompositePassTest, OnlyThePictureRegionOfAHardwareTextureIsRead) {
    std::vector<std::uint8_t> rgba(32 * 24 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 40;
        rgba[i + 1] = 80;
        rgba[i + 2] = 120;
        rgba[i + 3] = 255;
    }
    LookFrame f = frameWith(0, 0, 0, 0);
    // The replacement goes into input_ so that TearDown frees it, and f must be pointed at it
    // again because it still holds the deleted name.
    looktest::deleteTexture(input_);
    input_ = testgl::makeTexture(32, 24, rgba, 128, 96);
    f.inputTexture = input_;
    // The picture takes up 32 of 128 columns and 24 of 96 rows, a quarter each way. Sampling the
    // full 0 to 1 range would read outside it.
    f.maxU = 0.25f;
    f.maxV = 0.25f;
    f.background = 2;
    const std::vector<std::uint8_t> px = rig_.draw(f);
    for (int y = 2; y < kH - 2; y += 5)
        for (int x = 2; x < kW - 2; x += 5) expectNear(pixelTopDown(px, kW, kH, x, y), {40, 80, 120, 255}, 1, "maxUV");
}

TEST_F(CompositePassTest, TrackingFogIsPaleWithDarkSubjects) {
    LookFrame f = frameWith(128, 128, 128, 255);
    f.look = 0;
    const Rgba fog = centre(rig_.draw(f));
    EXPECT_GT(fog.r, 190);
    // Input and look stay the same, so the darkening can come from the gate alone.
    f.gateTexture = maskOn_;
    const Rgba subject = centre(rig_.draw(f));
    EXPECT_LT(subject.r, 160);
    EXPECT_EQ(subject.a, 255);
}

TEST_F(CompositePassTest, NightVisionIsGreen) {
    LookFrame f = frameWith(128, 128, 128, 255);
    f.look = 1;
    const Rgba c = centre(rig_.draw(f));
    // The input is neutral grey, so the green excess comes from the look; this bound also keeps a
    // nearly black result from passing.
    EXPECT_GT(c.g, 60);
    EXPECT_GT(c.g, 2 * c.r);
    EXPECT_GT(c.g, 2 * c.b);
    EXPECT_EQ(c.a, 255);
}

TEST_F(CompositePassTest, ThermalRunsFromColdDarkToWhiteHotSubjects) {
    LookFrame f = frameWith(0, 0, 0, 255);
    f.look = 2;
    const Rgba cold = centre(rig_.draw(f));
    EXPECT_LT(cold.r, 20);
    EXPECT_LT(cold.g, 5);
    EXPECT_GE(cold.b, cold.r);

    // A new frame starts from the defaults again, so the look has to be set a second time.
    f = frameWith(255, 255, 255, 255);
    f.look = 2;
    const Rgba warmBackground = centre(rig_.draw(f));
    EXPECT_GT(warmBackground.r, 120);
    // Even a white input stays in the red part of the range without a subject: green is below 60
    // here, but above 230 once the gate is set.
    EXPECT_LT(warmBackground.g, 60);

    f.gateTexture = maskOn_;
    const Rgba hot = centre(rig_.draw(f));
    EXPECT_GT(hot.r, 245);
    EXPECT_GT(hot.g, 230);
    EXPECT_GT(hot.b, 180);
}

TEST_F(CompositePassTest, PointCloudIsDotsOnBlack) {
    LookFrame f = frameWith(128, 128, 128, 255);
    f.look = 3;
    f.cloudDensity = 1.0f;
    f.main[0] = 0.4f;
    f.main[1] = 1.0f;
    f.main[2] = 0.45f;
    f.gateTexture = maskOn_;
    const std::vector<std::uint8_t> px = rig_.draw(f);
    int dark = 0, lit = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Rgba c = pixelTopDown(px, kW, kH, x, y);
            EXPECT_EQ(c.a, 255);
            // Green from 20 to 100 counts as neither dark nor lit, which leaves room for soft dot
            // edges. Of 3072 pixels, more than 1536 must be dark and more than 61 lit.
            if (c.g < 20) ++dark;
            if (c.g > 100) {
                ++lit;
                EXPECT_GT(c.g, c.r);  // the dots take the main colour
            }
        }
    }
    EXPECT_GT(dark, kW * kH / 2);
    EXPECT_GT(lit, kW * kH / 50);

    // Without subject and edges no cell carries a dot.
    f.gateTexture = maskOff_;
    // The flat input has no edges, so the dots above came from the mask and clearing it must
    // remove them. The loop visits all pixels because a stray dot could slip between samples.
    const std::vector<std::uint8_t> empty = rig_.draw(f);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) EXPECT_LT(pixelTopDown(empty, kW, kH, x, y).g, 3);
}

TEST_F(CompositePassTest, InkTrailsIsPaperWithInkWhereTheInkImageIsSet) {
    LookFrame f = frameWith(128, 128, 128, 255);
    f.look = 4;
    const Rgba paper = centre(rig_.draw(f));
    EXPECT_GT(paper.r, 230);
    EXPECT_GT(paper.b, 225);

    // This texture belongs to the test, not the fixture. The checks before its deletion are
    // non-fatal, so a failed one still reaches the delete.
    GLuint ink = testgl::flatR8Texture(16, 16, 255);
    f.inkRan = true;
    f.inkTexture = ink;
    const Rgba inked = centre(rig_.draw(f));
    EXPECT_LT(inked.r, 12);
    EXPECT_EQ(inked.a, 255);
    looktest::deleteTexture(ink);
}

TEST_F(CompositePassTest, CyberHudTintsTheInputCold) {
    LookFrame f = frameWith(128, 128, 128, 255);
    f.look = 5;
    f.main[0] = 0.45f;
    f.main[1] = 1.0f;
    f.main[2] = 1.0f;
    const Rgba c = centre(rig_.draw(f));
    // Grey goes in with equal channels, so this order is the tint itself; the last check requires
    // the result to be darker than the input's 128.
    EXPECT_GT(c.b, c.g);
    EXPECT_GT(c.g, c.r);
    EXPECT_LT(c.b, 128);
}

// The detect modes, seen through the fog look: a subject pixel is clearly darker than the same
// input drawn with no subject at all.
TEST_F(CompositePassTest, DetectModesPickTheirSubjects) {
    // Here background is the byte that fills the background texture, not the frame's background
    // mode, and hue is the wanted hue from 0 to 1.
    struct Case {
        const char* what;
        int det;
        Rgba input;
        bool maskOn;
        std::uint8_t background;
        float hue;
        bool subject;
    };
    // Hues follow from the channels: {200, 0, 24} gives -24 / 200 / 6 = -0.02, which wraps to 0.98
    // and lies 0.04 from 0.02, a match. {200, 0, 120} gives 0.9, which is 0.12 away and no match.
    // Several rows set the mask against the expected result, to show that the mode's own rule
    // decides.
    const Case cases[] = {
        {"gate alone, mask set", 0, {128, 128, 128, 255}, true, 0, 0.0f, true},
        {"gate alone, mask clear", 0, {128, 128, 128, 255}, false, 0, 0.0f, false},
        {"simulated uses the gate", 7, {128, 128, 128, 255}, true, 0, 0.0f, true},
        {"motion against the background", 1, {128, 128, 128, 255}, true, 0, 0.0f, true},
        {"motion, same as background", 1, {128, 128, 128, 255}, true, 128, 0.0f, false},
        {"bright", 2, {230, 230, 230, 255}, true, 0, 0.0f, true},
        {"bright, dark input", 2, {40, 40, 40, 255}, true, 0, 0.0f, false},
        {"dark", 3, {20, 20, 20, 255}, false, 0, 0.0f, true},
        {"dark, bright input", 3, {200, 200, 200, 255}, false, 0, 0.0f, false},
        {"alpha ignores the gate", 4, {128, 128, 128, 255}, false, 0, 0.0f, true},
        {"alpha, nearly transparent", 4, {13, 13, 13, 26}, true, 0, 0.0f, false},
        {"colour on hue", 5, {200, 0, 0, 255}, false, 0, 0.0f, true},
        {"colour off hue", 5, {0, 0, 200, 255}, false, 0, 0.0f, false},
        // Hue wraps: 0.98 is next to 0.02, both ways round; far hues stay apart across 0/1.
        {"colour 0.98 against 0.02", 5, {200, 0, 24, 255}, false, 0, 0.02f, true},
        {"colour 0.02 against 0.98", 5, {200, 24, 0, 255}, false, 0, 0.98f, true},
        {"colour 0.9 against 0.02", 5, {200, 0, 120, 255}, false, 0, 0.02f, false},
        {"colour 0.1 against 0.98", 5, {200, 120, 0, 255}, false, 0, 0.98f, false},
        {"colour on hue 1/3", 5, {0, 200, 0, 255}, false, 0, 1.0f / 3.0f, true},
        {"colour on hue 2/3", 5, {0, 0, 200, 255}, false, 0, 2.0f / 3.0f, true},
        {"colour 1/3 against 2/3", 5, {0, 200, 0, 255}, false, 0, 2.0f / 3.0f, false},
        {"colour on hue 0.5", 5, {0, 200, 200, 255}, false, 0, 0.5f, true},
        {"edges on a flat picture", 6, {128, 128, 128, 255}, true, 0, 0.0f, false},
    };
    for (const Case& c : cases) {
        LookFrame f = frameWith(c.input.r, c.input.g, c.input.b, c.input.a);
        f.look = 0;
        // The baseline is drawn per case, before the detect fields change, so differences in input
        // brightness are not mistaken for a subject.
        const int plain = centre(rig_.draw(f)).g;

        GLuint bg = testgl::flatR8Texture(8, 6, c.background);
        f.detectMode = c.det;
        f.gateTexture = c.maskOn ? maskOn_ : maskOff_;
        f.bgTexture = bg;
        f.hue = c.hue;
        f.lumThreshold = 0.5f;
        const int got = centre(rig_.draw(f)).g;
        looktest::deleteTexture(bg);
        // The two margins leave a gap that fails either way. With a baseline of 200 a subject must
        // be below 185 and a non-subject at least 197, so an unclear result from 185 to 196 never
        // passes.
        if (c.subject)
            EXPECT_LT(got, plain - 15) << c.what;
        else
            EXPECT_GE(got, plain - 3) << c.what;
    }
}

}  // namespace
