// The ink feedback pass driven directly: target sizes, ping-pong, fresh ink and its fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "embedded/EmbeddedFile.h"
#include "gl/GlState.h"
#include "looks/InkPass.h"
#include "tests/looks/LooksGL.h"
#include "tests/support/GlTestFixture.h"
#include "tests/support/WaitForBuilds.h"

namespace {

TEST(InkPassMathTest, TargetSizeIsHalfWithASixteenPixelFloor) {
    const int cases[][2] = {{1920, 960}, {1080, 540}, {20, 16}, {1, 16}, {33, 16}, {34, 17}, {35, 17}, {0, 16}};
    for (const auto& c : cases) EXPECT_EQ(InkPass::targetSize(c[0]), c[1]) << c[0];
}

TEST(InkPassMathTest, DecayHalvesOverTheHalfLife) {
    EXPECT_NEAR(InkPass::decayFactor(0.0f, 0.3f), 0.5f, 1e-6f);
    EXPECT_NEAR(InkPass::decayFactor(1.0f, 12.3f), 0.5f, 1e-6f);
    EXPECT_NEAR(InkPass::decayFactor(0.45f, 12.0f * 0.45f * 0.45f + 0.3f), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(InkPass::decayFactor(0.45f, 0.0f), 1.0f);
}

// Ink densities of the target holding the pass's latest image.
std::vector<float> latestInkOf(const InkPass& pass) {
    const RenderTarget& t = pass.target(pass.index());
    std::vector<float> ink(static_cast<size_t>(t.width()) * t.height());
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t.width(), t.height(), GL_RED, GL_FLOAT, ink.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return ink;
}

class InkPassTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(pass_.build());
        input_ = testgl::flatTexture(8, 8, 128, 128, 128, 255);
        maskOn_ = testgl::flatR8Texture(8, 6, 255);
        maskOff_ = testgl::flatR8Texture(8, 6, 0);
        frame_.inputTexture = input_;
        frame_.maskTexture = maskOn_;
        frame_.bgTexture = maskOff_;
        frame_.width = 64;
        frame_.height = 40;
        frame_.dt = 1.0f / 60.0f;
        frame_.detectMode = 0;
    }
    void TearDown() override {
        pass_.release();
        for (GLuint* t : {&input_, &maskOn_, &maskOff_}) looktest::deleteTexture(*t);
        GlTest::TearDown();
    }

    // Ink densities of the target holding the latest image.
    std::vector<float> latestInk() { return latestInkOf(pass_); }
    static float mean(const std::vector<float>& v) {
        double s = 0;
        for (float x : v) s += x;
        return static_cast<float>(s / static_cast<double>(v.size()));
    }

    InkPass pass_;
    LookFrame frame_;
    GLuint input_ = 0;
    GLuint maskOn_ = 0;
    GLuint maskOff_ = 0;
};

TEST_F(InkPassTest, TargetsAreHalfSizeAndAlternateEveryFrame) {
    EXPECT_EQ(pass_.latestTexture(), 0u);  // nothing before the first frame
    pass_.run(frame_);
    ASSERT_NE(pass_.latestTexture(), 0u);
    EXPECT_EQ(pass_.target(0).width(), 32);
    EXPECT_EQ(pass_.target(0).height(), 20);
    EXPECT_EQ(pass_.target(1).color.format, static_cast<GLenum>(GL_R16F));
    EXPECT_EQ(pass_.index(), 1);
    const GLuint first = pass_.latestTexture();
    pass_.run(frame_);
    EXPECT_EQ(pass_.index(), 0);
    EXPECT_NE(pass_.latestTexture(), first);
    pass_.run(frame_);
    EXPECT_EQ(pass_.latestTexture(), first);

    frame_.width = 20;
    frame_.height = 20;
    pass_.run(frame_);
    EXPECT_EQ(pass_.target(0).width(), 16);
    EXPECT_EQ(pass_.target(1).height(), 16);
}

TEST_F(InkPassTest, FreshInkWhereTheMaskIsSetThenFadesWithTheHalfLife) {
    pass_.run(frame_);
    const std::vector<float> fresh = latestInk();
    for (float ink : fresh) {
        EXPECT_GE(ink, 0.35f - 1e-3f);
        EXPECT_LE(ink, 1.0f + 1e-3f);
    }
    const float start = mean(fresh);

    // The subject leaves: one frame as long as the half-life halves the ink (advection and blur
    // only move it around).
    frame_.maskTexture = maskOff_;
    frame_.inkLength = 0.45f;
    frame_.dt = 12.0f * 0.45f * 0.45f + 0.3f;
    pass_.run(frame_);
    const float half = mean(latestInk());
    EXPECT_NEAR(half / start, 0.5f, 0.05f);
    pass_.run(frame_);
    EXPECT_NEAR(mean(latestInk()) / start, 0.25f, 0.03f);

    // No time passes: nothing fades.
    frame_.dt = 0.0f;
    const float before = mean(latestInk());
    pass_.run(frame_);
    EXPECT_NEAR(mean(latestInk()), before, 0.01f);
}

TEST_F(InkPassTest, AlphaModeFollowsTheInputAlphaAlone) {
    frame_.detectMode = 4;
    frame_.maskTexture = maskOff_;
    pass_.run(frame_);
    EXPECT_GT(mean(latestInk()), 0.35f);

    GLuint clear = testgl::flatTexture(8, 8, 0, 0, 0, 0);
    pass_.dropTargets();
    frame_.inputTexture = clear;
    frame_.maskTexture = maskOn_;
    pass_.run(frame_);
    EXPECT_FLOAT_EQ(mean(latestInk()), 0.0f);
    looktest::deleteTexture(clear);
}

TEST_F(InkPassTest, DroppedTargetsRestartBlank) {
    pass_.run(frame_);
    pass_.run(frame_);
    ASSERT_GT(mean(latestInk()), 0.3f);
    ASSERT_NE(pass_.noiseTarget().framebuffer, 0u);
    pass_.dropTargets();
    EXPECT_EQ(pass_.target(0).color.texture, 0u);
    EXPECT_EQ(pass_.target(1).framebuffer, 0u);
    EXPECT_EQ(pass_.noiseTarget().color.texture, 0u);  // leaving the look frees all of the pass's memory
    EXPECT_EQ(pass_.noiseTarget().framebuffer, 0u);
    pass_.dropTargets();  // dropping nothing is harmless

    frame_.maskTexture = maskOff_;
    pass_.run(frame_);
    for (float ink : latestInk()) EXPECT_EQ(ink, 0.0f);
}

// The advection seen through ink ramps. Linear filtering and the symmetric blur carry a linear
// ramp over unchanged, so one frame without fresh ink or fade shifts a ramp in x (or y) by exactly
// the local offset, and its mean change over the inner image is the mean drift in texels. The
// flow field slides with time, so frames spread over the whole clock range sample enough of it
// to show its mean: a steady 0.8 x smear to the right, and no drift of its own on either axis.
// What remains is the residue of a finite sample of the noise (this image spans three lattice
// cells across the flow's slide), about +0.15 texels in x and +0.04 in y; a flow centred on 0.5
// instead of the fbm's mean pulls x down by 0.31 and y by 0.09.
TEST_F(InkPassTest, InkDriftsRightWithoutCreepingVertically) {
    frame_.width = 512;
    frame_.height = 512;
    frame_.maskTexture = maskOff_;
    frame_.detectMode = 0;
    frame_.dt = 0.0f;         // no fade
    frame_.inkLength = 0.5f;  // smear 1: offsets in texels
    pass_.run(frame_);
    const int w = pass_.target(0).width();
    const int h = pass_.target(0).height();
    ASSERT_EQ(w, 256);

    const int margin = 6;  // beyond the largest offset (3 texels) and the blur, so clamped edges stay out
    constexpr int kTimes = 48;
    const struct {
        bool alongX;
        float low, high;  // accepted mean drift, texels per frame
    } cases[] = {{true, 0.7f, 1.0f}, {false, -0.045f, 0.045f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alongX ? "x" : "y");
        std::vector<float> ramp(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ramp[static_cast<size_t>(y) * w + x] = c.alongX ? (x + 0.5f) / w : (y + 0.5f) / h;
        double shift = 0.0;
        long n = 0;
        for (int k = 0; k < kTimes; ++k) {
            frame_.elapsedTime = 999.0 * k / kTimes;
            glBindTexture(GL_TEXTURE_2D, pass_.latestTexture());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RED, GL_FLOAT, ramp.data());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glBindTexture(GL_TEXTURE_2D, 0);
            const std::vector<float> before = latestInk();
            pass_.run(frame_);
            const std::vector<float> after = latestInk();
            for (int y = margin; y < h - margin; ++y)
                for (int x = margin; x < w - margin; ++x, ++n) {
                    const size_t i = static_cast<size_t>(y) * w + x;
                    shift += (before[i] - after[i]) * (c.alongX ? w : h);  // ink moved by +shift texels
                }
        }
        const double drift = shift / static_cast<double>(n);
        EXPECT_GT(drift, c.low);
        EXPECT_LT(drift, c.high);
    }
}

// The ink body with `line` (which it must contain) replaced by `replacement`.
std::string inkBodyWith(const std::string& line, const std::string& replacement) {
    const std::string body = embeddedShaders::text("ink.frag.glsl");
    const std::size_t at = body.find(line);
    if (at == std::string::npos) return std::string();
    return body.substr(0, at) + replacement + body.substr(at + line.size());
}

// A subject crosses a 640 x 360 picture for long enough to lay fresh ink and carry trails, drawn
// by the pass and by `reference` from the same frames (at a fixed clock). Largest and mean
// difference of their ink over every frame.
struct InkDifference {
    float most = 0.0f;
    double mean = 0.0;
};
InkDifference crossingSubject(InkPass& pass, InkPass& reference, LookFrame frame) {
    frame.width = 640;
    frame.height = 360;
    frame.inkLength = 0.7f;  // long, fast-drifting trails
    frame.detectMode = 0;
    constexpr int kGridW = 40, kGridH = 24;
    pass.dropTargets();
    reference.dropTargets();
    InkDifference d;
    long n = 0;
    for (int f = 0; f < 40; ++f) {
        // A subject of 6 x 8 cells moving right and down, gone for the last ten frames.
        std::vector<std::uint8_t> cells(kGridW * kGridH, 0);
        for (int y = 0; y < kGridH; ++y)
            for (int x = 0; x < kGridW; ++x)
                if (f < 30 && x >= f / 2 + 4 && x < f / 2 + 10 && y >= 6 + f / 6 && y < 14 + f / 6)
                    cells[static_cast<size_t>(y) * kGridW + x] = 255;
        GLuint mask = testgl::r8Texture(kGridW, kGridH, cells);
        frame.maskTexture = mask;
        pass.run(frame);
        reference.run(frame);
        looktest::deleteTexture(mask);
        const std::vector<float> a = latestInkOf(pass), b = latestInkOf(reference);
        if (a.size() != b.size() || a.empty()) return {1.0f, 1.0};
        for (size_t i = 0; i < a.size(); ++i, ++n) {
            d.most = std::max(d.most, std::fabs(a[i] - b[i]));
            d.mean += std::fabs(a[i] - b[i]);
        }
    }
    d.mean /= static_cast<double>(n);
    return d;
}

// Two ways of saving work that must not change the ink, each against a reference body that does
// the work the plain way. The ink images are half floats, so differences come in their steps
// (about 1/2048 near full ink).
//
// The flow and the fibres come from a coarse noise grid; the reference evaluates the three fbm
// fields at every pixel (the clock is fixed for a run, so it is written into the reference's
// source). The grid's interpolation error stays within a fraction of an 8-bit step, also where it
// feeds back through the advection.
TEST_F(InkPassTest, TheNoiseGridGivesTheInkOfPerPixelNoise) {
    const std::string gridLine =
        "texture(uNoise, vec2((vUV.x * (uNoiseColumns - 1.0) + 0.5) / uNoiseColumns, vUV.y)).rgb";
    for (double time : {0.0, 123.4, 987.6}) {
        char clock[32];
        std::snprintf(clock, sizeof clock, "%.9g", static_cast<float>(time));
        SCOPED_TRACE(clock);
        const std::string t = std::string("float(") + clock + ")";
        const std::string perPixel = "vec3(fbm(3.0 * vUV + vec2(0.04 * " + t +
                                     ", 0.0), 3), fbm(3.0 * vUV + vec2(5.2, 0.04 * " + t +
                                     "), 3), fbm(vec2(7.0 * vUV.x, 140.0 * vUV.y) + vec2(0.3 * " + t + ", 0.0), 3))";
        const std::string referenceBody = inkBodyWith(gridLine, perPixel);
        ASSERT_FALSE(referenceBody.empty()) << "the ink body no longer reads the grid this way; update the reference";
        InkPass reference;
        ASSERT_TRUE(reference.build(referenceBody.c_str()));
        frame_.elapsedTime = time;
        const InkDifference d = crossingSubject(pass_, reference, frame_);
        reference.release();
        EXPECT_LT(d.most, 1.0f / 255.0f);
        EXPECT_LT(d.mean, 0.02 / 255.0);
        ASSERT_GT(mean(latestInk()), 0.01f);  // there was ink to compare
    }
}

// The blur of last frame's ink reads the 4 x 4 texels around the advected point in four gathers
// and filters them itself; the reference makes the five filtered reads. They agree to the ink
// image's own precision.
TEST_F(InkPassTest, TheGatheredBlurGivesTheInkOfFiveFilteredReads) {
    const std::string fiveReads =
        "float p = 0.7 * texture(uPrev, at).r"
        " + 0.12 * (texture(uPrev, at + vec2(uTexel.x, 0.0)).r + texture(uPrev, at - vec2(uTexel.x, 0.0)).r)"
        " + 0.03 * (texture(uPrev, at + vec2(0.0, uTexel.y)).r + texture(uPrev, at - vec2(0.0, uTexel.y)).r);";
    const std::string referenceBody = inkBodyWith("float p = blurredPrev(at);", fiveReads);
    ASSERT_FALSE(referenceBody.empty()) << "the ink body no longer blurs this way; update the reference";
    InkPass reference;
    ASSERT_TRUE(reference.build(referenceBody.c_str()));
    frame_.elapsedTime = 42.0;
    const InkDifference d = crossingSubject(pass_, reference, frame_);
    reference.release();
    EXPECT_LT(d.most, 0.25f / 255.0f);
    EXPECT_LT(d.mean, 0.002 / 255.0);
    ASSERT_GT(mean(latestInk()), 0.01f);
}

// The variants with the detect mode compiled in lay the same ink as the general program, for
// every mode, over a picture whose colour, brightness and alpha vary and a mask and background
// that vary across the grid.
TEST_F(InkPassTest, EveryDetectVariantLaysTheInkOfTheGeneralProgram) {
    if (!ProgramVariants::driverCompilesInBackground())
        GTEST_SKIP() << "the driver does not compile in the background; only the general program draws";
    ASSERT_TRUE(pass_.variants().started());
    ASSERT_TRUE(testgl::waitForBuilds(pass_.variants())) << "variants not compiled within a minute";
    constexpr int kW = 96, kH = 64, kGridW = 12, kGridH = 8;
    std::vector<std::uint8_t> picture(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = &picture[(static_cast<size_t>(y) * kW + x) * 4];
            const int a = (x * 255) / (kW - 1);
            p[0] = static_cast<std::uint8_t>(((y * 255) / (kH - 1)) * a / 255);
            p[1] = static_cast<std::uint8_t>((((x + y) * 37) & 0xff) * a / 255);
            p[2] = static_cast<std::uint8_t>(a / 3);
            p[3] = static_cast<std::uint8_t>(a);
        }
    std::vector<std::uint8_t> maskCells(kGridW * kGridH), bgCells(kGridW * kGridH);
    for (size_t i = 0; i < maskCells.size(); ++i) {
        maskCells[i] = static_cast<std::uint8_t>((i * 23) & 0xff);
        bgCells[i] = static_cast<std::uint8_t>((i * 41) & 0xff);
    }
    GLuint input = testgl::makeTexture(kW, kH, picture);
    GLuint mask = testgl::r8Texture(kGridW, kGridH, maskCells);
    GLuint bg = testgl::r8Texture(kGridW, kGridH, bgCells);
    frame_.inputTexture = input;
    frame_.maskTexture = mask;
    frame_.bgTexture = bg;
    frame_.width = kW;
    frame_.height = kH;
    frame_.elapsedTime = 7.5;
    InkPass general;
    ASSERT_TRUE(general.build());
    general.variants().setEnabled(false);
    for (int detect = 0; detect <= 7; ++detect) {
        SCOPED_TRACE("detect " + std::to_string(detect));
        ASSERT_TRUE(pass_.variants().ready(InkPass::variantIndex(detect)));
        frame_.detectMode = detect;
        pass_.dropTargets();
        general.dropTargets();
        float most = 0.0f;
        for (int f = 0; f < 3; ++f) {
            pass_.run(frame_);
            general.run(frame_);
            const std::vector<float> a = latestInkOf(pass_), b = latestInkOf(general);
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::fabs(a[i] - b[i]));
        }
        EXPECT_LE(most, 0.5f / 255.0f);
    }
    general.release();
    for (GLuint* t : {&input, &mask, &bg}) looktest::deleteTexture(*t);
}

}  // namespace
