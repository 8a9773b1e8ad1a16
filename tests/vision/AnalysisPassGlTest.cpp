/*
 * Checks an analysis pass that reduces a texture to a grid of four-byte cells and delivers them
 * later through a ring of fenced read slots. The fixture initialises the pass, and prepare() sets
 * the grid and then the target before anything is drawn. Tests either call run() until a result
 * arrives, or use drawAndQueue() and collect() separately to control which reads are pending. They
 * then check cell bytes: luminance times alpha in byte 0, alpha in byte 1 and a colour score in
 * byte 3, with row 0 at the top of the picture.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/GlTestFixture.h"
#include "tests/vision/VisionGl.h"
#include "vision/AnalysisPass.h"

namespace {

// Runs frames (flushing between them as a host's swap would) until a result arrives.
bool runUntilResult(AnalysisPass& pass, GLuint texture, const AnalysisParams& params, int maxFrames = 8) {
    // A result normally belongs to an earlier draw, so one call is not enough. The limit turns a
    // read that never completes into a failed assertion instead of an endless loop.
    for (int i = 0; i < maxFrames; ++i) {
        if (pass.run(texture, params)) return true;
        glFlush();
    }
    return false;
}

const std::uint8_t* cell(const AnalysisPass& p, int c, int r) {
    // Cells are stored row by row, four bytes each. In a 160 x 90 grid, cell (159, 89) starts at
    // byte 57596 of 57600.
    return &p.cellData()[static_cast<std::size_t>((r * p.gridWidth() + c) * 4)];
}

class AnalysisPassTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(pass.init());
    }
    void TearDown() override {
        // The pass and the textures are freed before the base class tears down. Tests may already
        // have released the pass, so release() has to accept being called again.
        pass.release();
        for (GLuint t : textures) glDeleteTextures(1, &t);
        GlTest::TearDown();
    }
    GLuint texture(const Picture& p) {
        // The fixture owns each texture it makes and deletes it in TearDown, so tests can pass the
        // result straight on.
        textures.push_back(p.makeTexture());
        return textures.back();
    }
    // A 640 x 360 frame: 160 x 90 cells of 4 x 4 pixels, so cell blocks sample pixel centres.
    void prepare(int w = 640, int h = 360) {
        pass.setGridFor(w, h);
        ASSERT_TRUE(pass.ensureTarget());
    }
    AnalysisPass pass;
    std::vector<GLuint> textures;
};

}  // namespace

TEST_F(AnalysisPassTest, TransparentGivesZerosAndOpaqueWhiteFullLuminanceAndAlpha) {
    prepare();
    ASSERT_TRUE(runUntilResult(pass, texture(Picture(640, 360, 0, 0, 0, 0)), {}));
    ASSERT_EQ(pass.cellData().size(), 160u * 90u * 4u);
    for (std::uint8_t v : pass.cellData()) ASSERT_EQ(v, 0);
    // The opposite extreme after the all-zero picture: opaque white has to fill luminance and
    // alpha, yet score 0 because it has no saturation.
    ASSERT_TRUE(runUntilResult(pass, texture(Picture(640, 360, 255, 255, 255, 255)), {}));
    for (int i = 0; i < 160 * 90; ++i) {
        ASSERT_EQ(pass.cellData()[static_cast<std::size_t>(i * 4)], 255);
        ASSERT_EQ(pass.cellData()[static_cast<std::size_t>(i * 4 + 1)], 255);
        ASSERT_EQ(pass.cellData()[static_cast<std::size_t>(i * 4 + 3)], 0);  // no saturation
    }
    EXPECT_TRUE(pass.hasData());
}

TEST_F(AnalysisPassTest, RowZeroIsTheTopOfThePictureAndPremultipliedInputIsUnderstood) {
    prepare();
    Picture p(640, 360);
    p.fillRect(0, 0, 3, 3, 255, 255, 255);           // top-left cell white
    // fillRect includes both corners, so 636 to 639 and 356 to 359 cover exactly cell (159, 89).
    p.fillRect(636, 356, 639, 359, 0, 0, 128, 128);  // bottom-right cell: premultiplied pure blue at half alpha
    ASSERT_TRUE(runUntilResult(pass, texture(p), {}));
    EXPECT_EQ(cell(pass, 0, 0)[0], 255);
    // The bottom-left cell must be dark; a vertically flipped result would show the white cell
    // here.
    EXPECT_EQ(cell(pass, 0, 89)[0], 0);
    const std::uint8_t* blue = cell(pass, 159, 89);
    // 0.0722 is the Rec. 709 weight of blue, so about 9 is expected. Dividing by alpha first and
    // then multiplying again must not change this.
    EXPECT_NEAR(blue[0], 0.0722 * 128, 1.0);  // luminance of blue times alpha
    EXPECT_NEAR(blue[1], 128, 1.0);
    EXPECT_NEAR(blue[3], 128, 1.0);  // saturation x value of the un-premultiplied colour, times alpha
}

TEST_F(AnalysisPassTest, MaxUvCropIgnoresTheRestOfTheHardwareTexture) {
    prepare();
    // Picture 640 x 360 in the lower-left of a 1024 x 512 texture whose spare area is white.
    Picture hw(1024, 512, 255, 255, 255);
    // Picture rows count from the top, so the lower 360 of 512 rows start at 152. The black fill
    // leaves white above and to the right of the picture.
    hw.fillRect(0, 512 - 360, 639, 511, 0, 0, 0);
    hw.fillRect(0, 512 - 360, 3, 512 - 357, 255, 255, 255);  // the picture's top-left cell
    AnalysisParams params;
    params.maxU = 640.0f / 1024.0f;
    params.maxV = 360.0f / 512.0f;
    ASSERT_TRUE(runUntilResult(pass, texture(hw), params));
    EXPECT_EQ(cell(pass, 0, 0)[0], 255);
    int bright = 0;
    for (int i = 0; i < 160 * 90; ++i) bright += pass.cellData()[static_cast<std::size_t>(i * 4)] > 0;
    // One bright cell shows that the crop is exact: sampling any of the white spare area would
    // light up more cells.
    EXPECT_EQ(bright, 1);
}

TEST_F(AnalysisPassTest, ColorModeScoresHueMatches) {
    prepare();
    Picture p(640, 360);
    p.fillRect(0, 0, 3, 3, 255, 107, 0);     // hue 0.0699
    // 0.0843 is about 1.204 times the range of 0.07, just past the 1.2 ranges at which the score
    // reaches zero.
    p.fillRect(4, 0, 7, 3, 255, 236, 0);     // hue 0.1542: 0.0843 away
    p.fillRect(8, 0, 11, 3, 128, 128, 128);  // grey
    AnalysisParams params;
    params.colorMode = true;
    params.hue = 0.07f;
    params.hueRange = 0.07f;
    ASSERT_TRUE(runUntilResult(pass, texture(p), params));
    EXPECT_EQ(cell(pass, 0, 0)[3], 255);
    EXPECT_EQ(cell(pass, 1, 0)[3], 0);
    EXPECT_EQ(cell(pass, 2, 0)[3], 0);
    // Without colour mode the score is saturation x value.
    ASSERT_TRUE(runUntilResult(pass, texture(p), {}));
    // The same yellow that missed the target hue now scores full, since it is fully saturated at
    // full value; grey still has no saturation.
    EXPECT_EQ(cell(pass, 1, 0)[3], 255);
    EXPECT_EQ(cell(pass, 2, 0)[3], 0);
}

namespace {

// A fully saturated, full-value colour of hue h (0..1) in bytes.
void hueBytes(float h, std::uint8_t rgb[3]) {
    // The offsets shift one trapezoid curve for red, green and blue. For h = 1/3, t is 1, 5 and 3,
    // which gives 0, 255, 0, pure green. h = 1 wraps round to the same red as h = 0.
    const float k[3] = {5.0f, 3.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        const float t = std::fmod(k[i] + 6.0f * h, 6.0f);
        const float c = 1.0f - std::fmax(0.0f, std::fmin(std::fmin(t, 4.0f - t), 1.0f));
        rgb[i] = static_cast<std::uint8_t>(std::lround(255.0f * c));
    }
}

}  // namespace

// Hue wraps: a colour just below 1 is next to a target just above 0. Near means within 0.6 of
// the range (full score), far beyond 1.2 ranges (none), on both sides of 0/1 and round the circle.
TEST_F(AnalysisPassTest, ColorModeMatchesHuesAcrossZeroAndRoundTheCircle) {
    // With a range of 0.07, near hues lie within 0.042 of the target and far ones beyond 0.084,
    // measured the short way round: 0.98 is 0.04 from 0.02, not 0.96.
    struct Case {
        float target;
        std::vector<float> near;
        std::vector<float> far;
    };
    const Case cases[] = {
        {0.02f, {0.98f, 0.0f, 0.99f, 0.05f}, {0.9f, 0.12f, 0.5f}},
        {0.98f, {0.02f, 0.0f, 0.95f, 0.01f}, {0.88f, 0.08f, 0.5f}},
        {0.0f, {0.97f, 0.03f, 0.0f}, {0.9f, 0.1f}},
        {1.0f, {0.99f, 0.01f, 0.0f}, {0.9f, 0.1f}},
        {1.0f / 6.0f, {1.0f / 6.0f, 0.14f, 0.2f}, {0.07f, 0.27f}},
        {1.0f / 3.0f, {1.0f / 3.0f, 0.3f, 0.36f}, {0.23f, 0.43f}},
        {0.5f, {0.5f, 0.47f, 0.53f}, {0.4f, 0.6f, 0.0f}},
        {2.0f / 3.0f, {2.0f / 3.0f, 0.64f, 0.7f}, {0.57f, 0.77f}},
        {5.0f / 6.0f, {5.0f / 6.0f, 0.8f, 0.86f}, {0.73f, 0.93f}},
    };
    prepare();
    for (const Case& c : cases) {
        Picture p(640, 360);
        // Near hues come first and far ones after, one cell each along the top row, so the index
        // alone tells later which score to expect.
        std::vector<float> hues = c.near;
        hues.insert(hues.end(), c.far.begin(), c.far.end());
        for (std::size_t i = 0; i < hues.size(); ++i) {
            std::uint8_t rgb[3];
            hueBytes(hues[i], rgb);
            const int x = static_cast<int>(i) * 4;
            p.fillRect(x, 0, x + 3, 3, rgb[0], rgb[1], rgb[2]);
        }
        AnalysisParams params;
        params.colorMode = true;
        params.hue = c.target;
        params.hueRange = 0.07f;
        ASSERT_TRUE(runUntilResult(pass, texture(p), params));
        for (std::size_t i = 0; i < hues.size(); ++i) {
            // The limits 250 and 5 leave room for hues being rounded to bytes.
            const int score = cell(pass, static_cast<int>(i), 0)[3];
            const std::string what = "hue " + std::to_string(hues[i]) + " against " + std::to_string(c.target);
            if (i < c.near.size())
                EXPECT_GE(score, 250) << what;
            else
                EXPECT_LE(score, 5) << what;
        }
    }
}

TEST_F(AnalysisPassTest, NewestReadyResultWinsAndTheRingDropsReadsOlderThanFourFrames) {
    prepare();
    const GLuint dark = texture(Picture(640, 360, 10, 10, 10));
    const GLuint mid = texture(Picture(640, 360, 100, 100, 100));
    const GLuint light = texture(Picture(640, 360, 200, 200, 200));
    pass.drawAndQueue(dark, {});
    pass.drawAndQueue(mid, {});
    // glFinish completes both reads, so collect() has a choice of two and must return the later
    // one, mid.
    glFinish();
    EXPECT_TRUE(pass.collect());
    EXPECT_EQ(pass.cellData()[0], 100);
    // Five reads queued without collecting: the first slot is reused, the newest still wins.
    for (GLuint t : {light, dark, mid, dark, light}) pass.drawAndQueue(t, {});
    int pending = 0;
    for (int i = 0; i < AnalysisPass::kSlots; ++i) pending += pass.slot(i).fence != nullptr;
    // Five reads were queued but four are still pending, so one slot was reused rather than the
    // draw being refused or the ring growing.
    EXPECT_EQ(pending, 4);
    glFinish();
    EXPECT_TRUE(pass.collect());
    EXPECT_EQ(pass.cellData()[0], 200);
    // Taking the newest result must also drop the older finished ones; otherwise a later collect()
    // would step back to an earlier picture.
    EXPECT_FALSE(pass.collect());  // nothing left
}

TEST_F(AnalysisPassTest, ResultsArriveWithinThreeFramesOfTheRequest) {
    prepare();
    const GLuint t = texture(Picture(640, 360, 50, 50, 50));
    int frames = 0;
    bool arrived = false;
    while (!arrived && frames < 10) {
        arrived = pass.run(t, {});
        ++frames;
        glFlush();
    }
    EXPECT_TRUE(arrived);
    // The count includes the run that makes the request, so four runs means three frames later.
    // The loop goes on to 10 so that a slow result fails here with its real count.
    EXPECT_LE(frames, 4);
}

TEST_F(AnalysisPassTest, GridChangeResetsSlotsAndDataButASameSizeChangeDoesNot) {
    prepare(1920, 1080);
    EXPECT_EQ(pass.gridWidth(), 160);
    EXPECT_EQ(pass.gridHeight(), 90);
    const GLuint t = texture(Picture(640, 360, 50, 50, 50));
    ASSERT_TRUE(runUntilResult(pass, t, {}));
    // Leaves a read pending, so the grid change below has an outstanding fence to clear and not
    // just idle slots.
    pass.drawAndQueue(t, {});
    // 1280 x 720 maps to the same 160 x 90 grid, so false is expected and the data stays.
    EXPECT_FALSE(pass.setGridFor(1280, 720));
    EXPECT_TRUE(pass.hasData());
    EXPECT_FALSE(pass.cellData().empty());

    EXPECT_TRUE(pass.setGridFor(1080, 1920));
    EXPECT_EQ(pass.gridWidth(), 90);
    EXPECT_EQ(pass.gridHeight(), 160);
    EXPECT_FALSE(pass.hasData());
    EXPECT_TRUE(pass.cellData().empty());
    for (int i = 0; i < AnalysisPass::kSlots; ++i) {
        EXPECT_EQ(pass.slot(i).fence, nullptr);
        EXPECT_EQ(pass.slot(i).width, 0);
    }
    // A new grid needs its target made again before the next draw, the same order as in prepare().
    ASSERT_TRUE(pass.ensureTarget());
    ASSERT_TRUE(runUntilResult(pass, t, {}));
    // 90 x 160 gives the same 57600 bytes as 160 x 90, so only the width and height checks above
    // can tell the two grids apart.
    EXPECT_EQ(pass.cellData().size(), 90u * 160u * 4u);
}

TEST_F(AnalysisPassTest, ReleaseFreesEverythingAndResetsTheGrid) {
    prepare();
    ASSERT_TRUE(runUntilResult(pass, texture(Picture(640, 360)), {}));
    pass.release();
    EXPECT_EQ(pass.gridWidth(), 0);
    EXPECT_FALSE(pass.ready());
    EXPECT_EQ(pass.slot(0).buffer, 0u);
    EXPECT_EQ(pass.target().framebuffer, 0u);
    pass.release();  // twice is harmless
    ASSERT_TRUE(pass.init());
    // The size is the one used before release, so true here shows that the old grid was really
    // forgotten.
    EXPECT_TRUE(pass.setGridFor(640, 360));
}
