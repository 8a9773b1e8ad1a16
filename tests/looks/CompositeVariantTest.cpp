// The composite draws with variants that fix the look and detect mode, soften the grid mask in a
// small pre-pass and probe point-cloud cells once per cell. They must draw what the general
// program draws, and the pre-passes must leave the caller's GL bindings as they found them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl/GlState.h"
#include "looks/CompositePass.h"
#include "looks/LookPreset.h"
#include "tests/support/HeadlessGL.h"

namespace {

constexpr int kW = 96;
constexpr int kH = 64;
constexpr int kGridW = 13;  // odd sizes so mask texels and pixels never line up
constexpr int kGridH = 9;

// Serves both the 8-bit and the float textures; the caller picks a matching internalFormat and
// type, and owns the returned texture. It binds on whichever unit is active and leaves 0 bound
// there.
GLuint singleChannelTexture(int w, int h, GLenum internalFormat, GLenum type, const void* data) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Rows are tightly packed. With the default alignment of 4, a 13-byte row of the 8-bit grid
    // would be read as 16 bytes, which skews the picture and runs past the end of the data.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, GL_RED, type, data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // There is only one mip level, and the default minifying filter expects a full chain; without
    // this the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}

// Colour bands, a block of saturated red (for Color detection) and an alpha ramp on the left,
// premultiplied, in the lower-left corner of a larger texture.
GLuint pictureTexture() {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            float r = 0.5f + 0.5f * std::sin(0.35f * x + 0.1f * y);
            float g = 0.5f + 0.5f * std::sin(0.21f * y + 1.0f);
            float b = 0.5f + 0.5f * std::cos(0.17f * (x + y));
            // The bounds are strict, so the red block covers x 51 to 69 and y 21 to 39, 19 x 19
            // pixels. The commas keep all three assignments under the if.
            if (x > 50 && x < 70 && y > 20 && y < 40) r = 0.9f, g = 0.12f, b = 0.1f;
            // Alpha climbs from 0 at x = 0 through 0.5 at x = 8 to 0.9375 at x = 15, then stays at
            // 1.
            const float a = x < 16 ? x / 16.0f : 1.0f;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kW + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(255.0f * r * a));
            p[1] = static_cast<std::uint8_t>(std::lround(255.0f * g * a));
            p[2] = static_cast<std::uint8_t>(std::lround(255.0f * b * a));
            p[3] = static_cast<std::uint8_t>(std::lround(255.0f * a));
        }
    return testgl::makeTexture(kW, kH, rgba, 128, 128);
}

class CompositeVariantTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testgl::sharedContext(), nullptr) << "no headless GL context";
        // Errors left in the shared context by earlier code would otherwise be blamed on this test
        // by the check at the end of TearDown.
        while (glGetError() != GL_NO_ERROR) {
        }
        fb_.create(kW, kH);
        ensureVertexArray(vao_);
        ASSERT_TRUE(variants_.build());
        ASSERT_TRUE(general_.build());
        // The two passes are built alike and differ only in this switch; every comparison in the
        // fixture rests on it.
        general_.useVariants(false);
        input_ = pictureTexture();
        // Marked cells touch the borders, so the clamped edges of the softened mask matter. The
        // mask is float here: from an 8-bit mask llvmpipe rounds each of the general program's
        // five filtered taps to 8 bits, which the steep soft steps of some looks amplify.
        std::vector<float> mask(kGridW * kGridH, 0.0f);
        std::vector<std::uint8_t> bg(kGridW * kGridH);
        for (int i = 0; i < kGridW * kGridH; ++i) {
            const int x = i % kGridW, y = i / kGridW;
            // Set cells are the two left columns, a 3 x 4 block (x 6 to 8, y 3 to 6) and the last
            // row: 41 of 117 cells.
            mask[i] = (x < 2 || (x > 5 && x < 9 && y > 2 && y < 7) || y == kGridH - 1) ? 1.0f : 0.0f;
            // The remainder is 0 to 10, so values run from 40 to 170 in steps of 13 and fit a
            // byte. Cell (1, 0) gives 40 + 13 * 7 = 131.
            bg[i] = static_cast<std::uint8_t>(40 + 13 * ((x * 7 + y * 3) % 11));
        }
        mask_ = singleChannelTexture(kGridW, kGridH, GL_R32F, GL_FLOAT, mask.data());
        bg_ = singleChannelTexture(kGridW, kGridH, GL_R8, GL_UNSIGNED_BYTE, bg.data());
        std::vector<std::uint8_t> ink(static_cast<std::size_t>(kW) * kH);
        // 37 is odd, so the sequence goes through all 256 byte values before it repeats.
        for (std::size_t i = 0; i < ink.size(); ++i) ink[i] = static_cast<std::uint8_t>((i * 37) % 256);
        ink_ = singleChannelTexture(kW, kH, GL_R8, GL_UNSIGNED_BYTE, ink.data());
    }
    void TearDown() override {
        for (GLuint* t : {&input_, &mask_, &bg_, &ink_})
            if (*t) glDeleteTextures(1, t);
        variants_.release();
        general_.release();
        deleteVertexArray(vao_);
        fb_.release();
        // Checked after the releases, so an error raised by the clean-up fails the test as well as
        // one from its body.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    CompositeFrame frame(int look, int detect, int background) const {
        CompositeFrame f;
        f.inputTexture = input_;
        // The picture fills only part of its 128 x 128 texture, so the largest coordinates are 96
        // / 128 = 0.75 and 64 / 128 = 0.5.
        f.maxU = kW / 128.0f;
        f.maxV = kH / 128.0f;
        f.bgTexture = bg_;
        f.maskTexture = mask_;
        f.gridWidth = kGridW;
        f.gridHeight = kGridH;
        // The ink texture is set for every look, but only look 4 is told that the ink pass has
        // run.
        f.inkRan = look == 4;
        f.inkTexture = ink_;
        f.width = kW;
        f.height = kH;
        f.look = look;
        f.background = background;
        f.detectMode = detect;
        f.threshold = 0.3f;
        f.lumThreshold = 0.45f;
        f.hue = 0.0f;
        f.amount = 0.7f;
        f.elapsedTime = 3.25;
        f.cloudDensity = 1.0f;
        f.scale = 0.5f;
        f.flash = 0.3f;
        f.main[0] = 0.4f;
        f.main[1] = 1.0f;
        f.main[2] = 0.45f;
        return f;
    }

    // Draws one frame with the given pass and returns its pixels. The target is cleared first, so
    // nothing carries over from the previous draw; when begin() returns false the result is the
    // plain half-grey clear colour, and two passes that both decline a frame compare equal.
    std::vector<std::uint8_t> draw(CompositePass& pass, const CompositeFrame& f) {
        glBindFramebuffer(GL_FRAMEBUFFER, fb_.fbo);
        glViewport(0, 0, kW, kH);
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (pass.begin(f)) {
            glBindVertexArray(vao_);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindVertexArray(0);
            pass.end();
            glUseProgram(0);
        }
        std::vector<std::uint8_t> pixels = fb_.read();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return pixels;
    }

    testgl::Framebuffer fb_;
    GLuint vao_ = 0;
    CompositePass variants_;
    CompositePass general_;
    GLuint input_ = 0, mask_ = 0, bg_ = 0, ink_ = 0;
};

// Bytes are promoted to int before the subtraction, so 3 - 5 gives -2 and counts as 2. Only the
// common length is compared; the images passed in here are all read from fb_.
int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

TEST_F(CompositeVariantTest, VariantsDrawWhatTheGeneralProgramDraws) {
    for (int look = 0; look < kLookCount; ++look)
        for (int detect = 0; detect <= 7; ++detect)
            for (int background : {0, 1}) {
                const CompositeFrame f = frame(look, detect, background);
                // C++ does not fix which draw runs first. That does not matter, as each one binds
                // and clears the target and returns its own copy of the pixels.
                const int diff = largestDifference(draw(variants_, f), draw(general_, f));
                EXPECT_LE(diff, 1) << kLookPresets[look].name << " detect " << detect << " background "
                                   << background;
            }
    // Shows that the loop really exercised variants: had variants_ drawn everything with its
    // general program, the images would match just the same. The count for general_ confirms that
    // its switch held throughout.
    EXPECT_GT(variants_.builtVariantCount(), 40);
    EXPECT_EQ(general_.builtVariantCount(), 0);
}

TEST_F(CompositeVariantTest, FramesWithoutALookColourMatchToo) {
    struct Case {
        int look, background;
        float amount;
        bool input;
    };
    // Includes values at or beyond the edges: zero amount, no input texture, look -1 and
    // background 9.
    const Case cases[] = {{0, 0, 0.0f, true}, {3, 1, 0.0f, true}, {5, 2, 0.7f, true}, {2, 3, 0.7f, true},
                          {1, 4, 0.7f, true}, {0, 5, 0.7f, true}, {4, 9, 0.7f, true}, {3, 0, 1.0f, false},
                          {7, 0, 0.7f, true}, {-1, 1, 0.7f, true}};
    for (const Case& c : cases) {
        CompositeFrame f = frame(c.look, 1, c.background);
        f.amount = c.amount;
        if (!c.input) f.inputTexture = 0;
        // The message prints the look's number; indexing kLookPresets, as the test above does,
        // would read out of bounds for look -1.
        EXPECT_LE(largestDifference(draw(variants_, f), draw(general_, f)), 1)
            << "look " << c.look << " background " << c.background << " amount " << c.amount;
    }
}

// The mask and point-cloud pre-passes draw into targets of their own inside begin().
TEST_F(CompositeVariantTest, PrePassesRestoreTheCallersBindings) {
    // A vertex array of its own and an off-origin viewport differ from both the GL defaults and
    // what draw() sets, so resetting to defaults instead of restoring the caller's values would be
    // noticed.
    GLuint callerVao = 0;
    glGenVertexArrays(1, &callerVao);
    glBindFramebuffer(GL_FRAMEBUFFER, fb_.fbo);
    glViewport(3, 5, 70, 40);
    glBindVertexArray(callerVao);
    ASSERT_TRUE(variants_.begin(frame(3, 1, 0)));  // Point Cloud under Motion: both pre-passes
    GLint framebuffer = 0, vertexArray = 0, program = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(static_cast<GLuint>(framebuffer), fb_.fbo);
    EXPECT_EQ(static_cast<GLuint>(vertexArray), callerVao);
    // The program is the one binding begin() is meant to change: it stays current for the caller's
    // draw call, so it is read before end().
    EXPECT_EQ(static_cast<GLuint>(program), variants_.program().program());
    EXPECT_NE(variants_.program().program(), general_.program().program());
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[1], 5);
    EXPECT_EQ(viewport[2], 70);
    EXPECT_EQ(viewport[3], 40);
    variants_.end();
    for (int unit = 0; unit <= 5; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        // Starts at -1 so that a query that writes nothing cannot pass for an unbound unit.
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << "unit " << unit;
    }
    // The context is shared between tests, and the texture helper binds on the active unit, so
    // unit 0 is made active again.
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &callerVao);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace
