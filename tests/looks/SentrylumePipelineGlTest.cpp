// The Sentrylume frame pipeline and GL life cycle, driven through the effect's own host-facing
// operations on the headless context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/Sentrylume.h"
#include "text/Utf8.h"
#include "tests/looks/LooksGL.h"
#include "tests/support/GlTestFixture.h"
#include "tests/support/LogCapture.h"

namespace {

// The host index of a parameter.
constexpr unsigned index(ParamId id) { return static_cast<unsigned>(paramHostIndex(id)); }

// Stands in for the host: it owns the output framebuffer and the input texture, while each test
// owns its Sentrylume. A test calls start() before frame(), and DeInitGL() while the fixture's
// context still exists.
class SentrylumePipelineTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        host_.create(kW, kH);
    }
    void TearDown() override {
        looktest::deleteTexture(input_);
        host_.release();
        GlTest::TearDown();
    }
    // A failed ASSERT_EQ leaves this helper, not the test that called it.
    void start(Sentrylume& fx) {
        FFGLViewportStruct vp{0, 0, static_cast<std::uint32_t>(kW), static_cast<std::uint32_t>(kH)};
        ASSERT_EQ(fx.InitGL(&vp), FF_SUCCESS);
    }
    // frame() reads input_ anew on each call, so a new colour takes effect with the next frame.
    void setInput(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        looktest::deleteTexture(input_);
        input_ = testgl::flatTexture(kW, kH, r, g, b, a);
    }
    // One host frame; withInput false sends no input texture.
    std::vector<std::uint8_t> frame(Sentrylume& fx, bool withInput = true) {
        // Texture size and picture size are equal here, so there is no padding around the picture.
        FFGLTextureStruct texture{static_cast<FFUInt32>(kW), static_cast<FFUInt32>(kH), static_cast<FFUInt32>(kW),
                                  static_cast<FFUInt32>(kH), input_};
        FFGLTextureStruct* inputs[1] = {&texture};
        ProcessOpenGLStruct record{withInput ? 1u : 0u, withInput ? inputs : nullptr, host_.fbo};
        glBindFramebuffer(GL_FRAMEBUFFER, host_.fbo);
        // A colour that no test expects as a result, so pixels the effect failed to replace show
        // up in the checks.
        glClearColor(0.3f, 0.6f, 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The effect starts with framebuffer 0 bound and has to find its output through the
        // record.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_EQ(fx.ProcessOpenGL(&record), FF_SUCCESS);
        return host_.read();
    }
    testgl::Rgba centre(const std::vector<std::uint8_t>& px) {
        return testgl::pixelTopDown(px, kW, kH, kW / 2, kH / 2);
    }

    static constexpr int kW = 100;
    static constexpr int kH = 60;
    testgl::Framebuffer host_;
    GLuint input_ = 0;
};

TEST_F(SentrylumePipelineTest, OriginalLookShowsTheInputAndNoInputShowsBlack) {
    Sentrylume fx;
    start(fx);
    // Option values are row numbers of the look table; 6 is "Original".
    fx.SetFloatParameter(index(ParamId::Look), 6.0f);
    setInput(120, 60, 30, 255);
    const testgl::Rgba shown = centre(frame(fx));
    EXPECT_NEAR(shown.r, 120, 1);
    EXPECT_NEAR(shown.g, 60, 1);
    EXPECT_NEAR(shown.b, 30, 1);
    EXPECT_EQ(shown.a, 255);

    fx.SetFloatParameter(index(ParamId::Background), 4.0f);  // "White" needs an input too
    const testgl::Rgba black = centre(frame(fx, false));
    EXPECT_EQ(black.r, 0);
    EXPECT_EQ(black.g, 0);
    EXPECT_EQ(black.b, 0);
    EXPECT_EQ(black.a, 255);
    fx.DeInitGL();
}

TEST_F(SentrylumePipelineTest, InkTargetsLiveOnlyWhileInkTrailsRunsOnAnInput) {
    Sentrylume fx;
    start(fx);
    const unsigned look = index(ParamId::Look);
    setInput(128, 128, 128, 255);
    frame(fx);
    EXPECT_EQ(fx.inkPass().target(0).color.texture, 0u);  // other looks never make them

    // Row 4 is "Ink Trails".
    fx.SetFloatParameter(look, 4.0f);
    frame(fx);
    ASSERT_NE(fx.inkPass().latestTexture(), 0u);
    // The ink targets have half the frame's size: 100 x 60 gives 50 x 30.
    EXPECT_EQ(fx.inkPass().target(0).width(), 50);
    EXPECT_EQ(fx.inkPass().target(1).height(), 30);
    // This int hides the index() helper for the rest of the test, so the later lines use `look`,
    // which was computed before it.
    const int index = fx.inkPass().index();
    frame(fx);
    // The two targets take turns, so the index goes from 0 to 1 or from 1 to 0 with each ink
    // frame.
    EXPECT_EQ(fx.inkPass().index(), 1 - index);

    fx.SetFloatParameter(look, 0.0f);  // another look drops the history on its first frame
    frame(fx);
    EXPECT_EQ(fx.inkPass().target(0).color.texture, 0u);
    EXPECT_EQ(fx.inkPass().target(1).color.texture, 0u);

    fx.SetFloatParameter(look, 4.0f);
    frame(fx);
    EXPECT_NE(fx.inkPass().latestTexture(), 0u);
    frame(fx, false);  // no input: no ink pass, targets released
    EXPECT_EQ(fx.inkPass().target(0).color.texture, 0u);
    fx.DeInitGL();
}

TEST_F(SentrylumePipelineTest, RejectedCompositeShaderLeavesTheOutputClear) {
    // Must exist before start(), which is where the messages are logged.
    LogCapture log;
    Sentrylume fx;
    // Has to be set before start(), because InitGL builds the shaders.
    fx.setCompositeBodyForTesting("void main() { not glsl at all }\n");
    start(fx);
    // InitGL still returns FF_SUCCESS, as start() asserts, so glFailed() is what tells that the
    // shaders were rejected.
    EXPECT_TRUE(fx.glFailed());
    ASSERT_EQ(log.lines().size(), 2u);
    // rfind with position 0 tests for a prefix. The driver's own error text follows it and differs
    // between drivers.
    EXPECT_EQ(log.lines()[0].rfind(LogCapture::line(msg::kShaderCompileFailed, "sentrylume-bg", "fs", ""), 0), 0u)
        << log.lines()[0];
    EXPECT_EQ(log.lines()[1], LogCapture::line(msg::kGlInitFailed, "ORVEX Sentrylume"));

    setInput(200, 200, 200, 255);
    // Ink Trails is chosen so that the missing ink target below proves something; other looks
    // would not create one anyway.
    fx.SetFloatParameter(index(ParamId::Look), 4.0f);
    for (int i = 0; i < 2; ++i) {
        const std::vector<std::uint8_t> px = frame(fx);
        // Samples every 37th pixel, 163 of the 6000. As 37 and 100 share no factor, the samples
        // spread over all columns.
        for (std::size_t k = 0; k < px.size(); k += 4 * 37) {
            EXPECT_EQ(px[k + 3], 0);
            EXPECT_EQ(px[k], 0);
        }
    }
    EXPECT_EQ(fx.inkPass().target(0).color.texture, 0u);  // the pipeline never ran
    EXPECT_EQ(fx.DeInitGL(), FF_SUCCESS);
    // Neither the failed frames nor the teardown may add to the two setup messages.
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(SentrylumePipelineTest, TeardownAndSetupAgain) {
    Sentrylume fx;
    start(fx);
    fx.SetFloatParameter(index(ParamId::Look), 4.0f);
    setInput(128, 128, 128, 255);
    frame(fx);
    EXPECT_EQ(fx.DeInitGL(), FF_SUCCESS);
    EXPECT_EQ(fx.inkPass().target(0).color.texture, 0u);
    // The same object is set up a second time. The look is not set again, so the ink texture below
    // also shows that parameters outlive DeInitGL.
    start(fx);
    EXPECT_FALSE(fx.glFailed());
    frame(fx);
    EXPECT_NE(fx.inkPass().latestTexture(), 0u);
    EXPECT_EQ(fx.DeInitGL(), FF_SUCCESS);
}

TEST_F(SentrylumePipelineTest, HugePointCountReachesTheGeneratorClamped) {
    Sentrylume fx;
    start(fx);
    fx.SetFloatParameter(index(ParamId::Detect), 7.0f);  // "Simulated"
    fx.SetFloatParameter(index(ParamId::Points), 1.0f);
    fx.SetFloatParameter(index(ParamId::PointCount), 1e30f);
    fx.SetFloatParameter(index(ParamId::MaxTargets), 1e30f);
    // No input is ever made in this test; the simulated detection runs without one.
    frame(fx, false);
    // 1e30 ends at the upper limit of clampPointCount, 400. The target limit ends at 48, which is
    // above the 14 simulated targets and so does not cut them.
    EXPECT_EQ(fx.vision().points().size(), 400u);
    EXPECT_EQ(fx.vision().targets().size(), 14u);
    fx.DeInitGL();
}

TEST_F(SentrylumePipelineTest, VisionResultsReachTheComposite) {
    Sentrylume fx;
    start(fx);
    fx.SetFloatParameter(index(ParamId::Detect), 2.0f);  // "Bright": the whole bright picture is the subject
    setInput(230, 230, 230, 255);
    testgl::Rgba shown{};
    // Only the last of the eight frames is judged, which gives the detection time to reach the
    // picture.
    for (int i = 0; i < 8; ++i) shown = centre(frame(fx));
    EXPECT_EQ(fx.vision().activeMode(), 2);
    EXPECT_GT(fx.vision().gridWidth(), 0);
    EXPECT_NE(fx.vision().maskTexture(), 0u);
    // Tracking Fog draws this input at about 245 without a subject and about 223 as one.
    EXPECT_LT(shown.g, 235);
    fx.DeInitGL();
}

TEST_F(SentrylumePipelineTest, SetupQueuesTheWarmUpGlyphsOfBothFaces) {
    Sentrylume fx;
    start(fx);
    EXPECT_FALSE(fx.glFailed());
    const TextAtlas& atlas = fx.textAtlas();
    EXPECT_NE(atlas.texture(), 0u);
    EXPECT_EQ(atlas.size(), 1024);
    // The regular face must have loaded, and the bold one must be a different face, for the factor
    // 2 in the glyph count below to make sense.
    ASSERT_GE(atlas.regularFace, 0);
    EXPECT_NE(atlas.boldFace, atlas.regularFace);
    // The warm-up characters (the blank included) in each of the two faces.
    EXPECT_EQ(atlas.cachedGlyphs(), 2 * decodeUtf8(kPrewarmCharacters).size());
    fx.DeInitGL();
    EXPECT_EQ(fx.textAtlas().texture(), 0u);
}

TEST_F(SentrylumePipelineTest, HudDrawsOverTheBlackPictureWithoutInput) {
    Sentrylume fx;
    start(fx);
    fx.SetFloatParameter(index(ParamId::Look), 5.0f);    // "Cyber HUD": boxes, grid, scan line, text
    fx.SetFloatParameter(index(ParamId::Detect), 7.0f);  // "Simulated" needs no input
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 20; ++i) px = frame(fx, false);
    int lit = 0;
    // The background is black, so a pixel whose channels add up to more than 60 was drawn by the
    // HUD. Alpha must be full whether a pixel is lit or not.
    for (std::size_t k = 0; k < px.size(); k += 4) {
        EXPECT_EQ(px[k + 3], 255);
        if (px[k] + px[k + 1] + px[k + 2] > 60) ++lit;
    }
    EXPECT_GT(lit, 50);
    // The test never sets the boxes option, so this value comes from the Cyber HUD preset.
    EXPECT_TRUE(fx.hud().settings().boxes);
    fx.DeInitGL();
}

}  // namespace
