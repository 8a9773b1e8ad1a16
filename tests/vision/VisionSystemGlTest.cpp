#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "tests/support/GlTestFixture.h"
#include "tests/vision/VisionGl.h"
#include "vision/VisionSystem.h"

namespace {

class VisionSystemTest : public GlTest {
protected:
    void TearDown() override {
        vision.release();
        for (GLuint t : textures) glDeleteTextures(1, &t);
        GlTest::TearDown();
    }
    GLuint texture(const Picture& p) {
        textures.push_back(p.makeTexture());
        return textures.back();
    }
    // One host frame: update, then flush as a swap would. Advances the clock by dt.
    void frame(GLuint input, int w, int h, const VisionSettings& s, float dt = 1.0f / 60.0f) {
        time += dt;
        vision.update(input, 1.0f, 1.0f, w, h, time, dt, s);
        glFlush();
    }
    VisionSystem vision;
    std::vector<GLuint> textures;
    double time = 0.0;
};

VisionSettings settingsFor(int mode) {
    VisionSettings s;
    s.detectMode = mode;
    s.threshold = 0.45f;
    s.smoothing = 0.0f;
    s.minArea = 0.0005f;
    return s;
}

}  // namespace

TEST_F(VisionSystemTest, SimulatedAndNoInputNeverCreateAnalysisResources) {
    ASSERT_TRUE(vision.init());
    VisionSettings sim = settingsFor(kDetectSimulated);
    sim.simulatedCount = 14;
    sim.pointCount = 30;
    frame(0, 1920, 1080, sim);
    EXPECT_EQ(vision.activeMode(), 7);
    EXPECT_EQ(vision.targets().size(), 14u);
    EXPECT_EQ(vision.points().size(), 30u);
    EXPECT_EQ(vision.gridWidth(), 0);
    EXPECT_EQ(vision.bgTexture(), 0u);
    EXPECT_EQ(vision.maskTexture(), 0u);
    // Simulated targets survive without input as long as Simulated is on...
    for (int i = 0; i < 60; ++i) frame(0, 1920, 1080, sim);
    EXPECT_EQ(vision.targets().size(), 14u);
    // ...and vanish within half a second after it is switched off with no input.
    for (int i = 0; i < 31; ++i) frame(0, 1920, 1080, settingsFor(kDetectAuto));
    EXPECT_TRUE(vision.targets().empty());
    EXPECT_EQ(vision.gridWidth(), 0);
    EXPECT_EQ(vision.maskTexture(), 0u);
    EXPECT_EQ(vision.activeMode(), 7);  // kept until a real result arrives
}

TEST_F(VisionSystemTest, AFreshSystemReadsModeOneThresholdHalfAndNoTargets) {
    VisionSystem fresh;
    EXPECT_EQ(fresh.activeMode(), 1);
    EXPECT_FLOAT_EQ(fresh.activeThreshold(), 0.5f);
    EXPECT_TRUE(fresh.targets().empty());
}

TEST_F(VisionSystemTest, TexturesHoldModelAndMaskBottomUp) {
    ASSERT_TRUE(vision.init());
    Picture p(640, 360);
    p.fillRect(0, 0, 39, 19, 255, 255, 255);  // top-left 10 x 5 cells bright
    const GLuint t = texture(p);
    for (int i = 0; i < 8 && !vision.hasData(); ++i) frame(t, 640, 360, settingsFor(kDetectBright));
    ASSERT_TRUE(vision.hasData());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const int gw = vision.gridWidth(), gh = vision.gridHeight();
    ASSERT_EQ(gw, 160);
    ASSERT_EQ(gh, 90);
    const std::vector<std::uint8_t> mask = readR8(vision.maskTexture(), gw, gh);
    const std::vector<std::uint8_t> bg = readR8(vision.bgTexture(), gw, gh);
    for (int r = 0; r < gh; ++r)
        for (int c = 0; c < gw; ++c) {
            const std::size_t tex = static_cast<std::size_t>((gh - 1 - r) * gw + c);
            const std::size_t cpu = static_cast<std::size_t>(r * gw + c);
            ASSERT_EQ(mask[tex], vision.mask()[cpu]) << c << "," << r;
            ASSERT_EQ(bg[tex], vision.background().model()[cpu]) << c << "," << r;
        }
    // The bright block (dilated by one) sits at the top: the texture's last rows.
    EXPECT_EQ(mask[static_cast<std::size_t>((gh - 1) * gw)], 255);
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(bg[static_cast<std::size_t>((gh - 1) * gw)], 255);
}

TEST_F(VisionSystemTest, GridChangeRestartsTheBackgroundButKeepsTargets) {
    ASSERT_TRUE(vision.init());
    Picture p(640, 360);
    p.fillRect(200, 100, 299, 199, 255, 255, 255);
    const GLuint t = texture(p);
    for (int i = 0; i < 40; ++i) frame(t, 1920, 1080, settingsFor(kDetectBright));
    ASSERT_EQ(vision.targets().size(), 1u);
    EXPECT_GT(vision.background().sampleCount(), 1);
    frame(t, 1280, 720, settingsFor(kDetectBright));  // same grid
    EXPECT_GT(vision.background().sampleCount(), 1);
    const int id = vision.targets()[0].id;
    frame(t, 1080, 1920, settingsFor(kDetectBright));  // new grid
    EXPECT_EQ(vision.gridWidth(), 90);
    EXPECT_LE(vision.background().sampleCount(), 1);
    ASSERT_FALSE(vision.targets().empty());
    EXPECT_EQ(vision.targets()[0].id, id);
}

TEST_F(VisionSystemTest, ReleaseDeletesTexturesAndTheNextFrameStartsOver) {
    ASSERT_TRUE(vision.init());
    const GLuint t = texture(Picture(640, 360, 30, 30, 30));
    for (int i = 0; i < 8 && !vision.hasData(); ++i) frame(t, 640, 360, settingsFor(kDetectAuto));
    ASSERT_TRUE(vision.hasData());
    vision.release();
    EXPECT_EQ(vision.gridWidth(), 0);
    EXPECT_EQ(vision.bgTexture(), 0u);
    EXPECT_EQ(vision.maskTexture(), 0u);
    // Without the program the update takes the no-input path.
    frame(t, 640, 360, settingsFor(kDetectAuto));
    EXPECT_EQ(vision.gridWidth(), 0);
    ASSERT_TRUE(vision.init());
    frame(t, 640, 360, settingsFor(kDetectAuto));
    EXPECT_EQ(vision.gridWidth(), 160);
    EXPECT_NE(vision.maskTexture(), 0u);
}

namespace {

// Two bright rectangles crossing a dark 640 x 360 frame in opposite directions on separate
// rows, 2 px per frame. Checked from frame checkFrom on: exactly two targets with the same two
// ids throughout, boxes within a cell or two of the rectangles (plus the readback lag).
struct SceneResult {
    std::set<int> ids;
    int checkedFrames = 0;
    int framesWithTwo = 0;
};

class MovingScene : public VisionSystemTest {
protected:
    SceneResult run(const VisionSettings& s, int frames, int checkFrom) {
        const int W = 640, H = 360;
        if (!input) input = texture(Picture(W, H));
        SceneResult result;
        for (int f = 0; f < frames; ++f) {
            const int step = (sceneFrame++) % 270;
            const int ax = 20 + 2 * step;
            const int bx = 560 - 2 * step;
            Picture p(W, H, 8, 8, 8);
            p.fillRect(ax, 60, ax + 59, 129, 240, 240, 240);
            p.fillRect(bx, 220, bx + 59, 289, 240, 240, 240);
            p.upload(input);
            frame(input, W, H, s);
            if (f < checkFrom) continue;
            ++result.checkedFrames;
            const std::vector<Target>& targets = vision.targets();
            for (const Target& tg : targets) result.ids.insert(tg.id);
            if (targets.size() != 2) continue;
            ++result.framesWithTwo;
            const Target& a = targets[0].cy < targets[1].cy ? targets[0] : targets[1];
            const Target& b = targets[0].cy < targets[1].cy ? targets[1] : targets[0];
            const float cell = 4.0f;     // 640 / 160
            const float lag = 4 * 2.0f;  // up to four frames behind at 2 px per frame
            EXPECT_NEAR(a.y0, 60.0f, 2 * cell) << f;
            EXPECT_NEAR(a.y1, 130.0f, 2 * cell) << f;
            EXPECT_NEAR(b.y0, 220.0f, 2 * cell) << f;
            EXPECT_NEAR(b.y1, 290.0f, 2 * cell) << f;
            EXPECT_NEAR(a.x0, static_cast<float>(ax), 2 * cell + lag) << f;
            EXPECT_NEAR(a.x1, static_cast<float>(ax + 60), 2 * cell + lag) << f;
            EXPECT_NEAR(b.x0, static_cast<float>(bx), 2 * cell + lag) << f;
            EXPECT_NEAR(b.x1, static_cast<float>(bx + 60), 2 * cell + lag) << f;
        }
        return result;
    }
    void expectVanishesWithin05Seconds(const VisionSettings& s) {
        // 31 frames at 60 fps is 0.517 s; 29 (0.483 s) still shows them fading.
        for (int f = 0; f < 29; ++f) frame(0, 640, 360, s);
        EXPECT_FALSE(vision.targets().empty());
        for (const Target& t : vision.targets()) EXPECT_LT(t.presence, 1.0f);
        for (int f = 0; f < 2; ++f) frame(0, 640, 360, s);
        EXPECT_TRUE(vision.targets().empty());
    }
    GLuint input = 0;
    int sceneFrame = 0;  // continues across run() calls
};

}  // namespace

TEST_F(MovingScene, BrightDetectionKeepsTwoIdsAndFollowsTheBoxes) {
    ASSERT_TRUE(vision.init());
    VisionSettings s = settingsFor(kDetectBright);
    s.pointCount = 120;
    s.pointSpacing = 0.5f / std::sqrt(120.0f);
    const SceneResult r = run(s, 240, 6);
    EXPECT_EQ(r.framesWithTwo, r.checkedFrames);
    EXPECT_EQ(r.ids, (std::set<int>{1, 2}));
    EXPECT_EQ(vision.activeMode(), 2);
    EXPECT_FALSE(vision.points().empty());
    for (const TrackPoint& p : vision.points()) EXPECT_LT(p.target, 2);
    expectVanishesWithin05Seconds(s);
}

TEST_F(MovingScene, AutoChoosesMotionAndSettlesOnTwoStableTargets) {
    ASSERT_TRUE(vision.init());
    VisionSettings s = settingsFor(kDetectAuto);
    s.learnSpeed = 0.45f;
    // The first result is the whole background, so the rectangles' start positions show as
    // motion until the median forgets them; after that only the rectangles remain.
    run(s, 150, 150);
    EXPECT_EQ(vision.activeMode(), 1);
    const SceneResult r = run(s, 90, 0);
    EXPECT_EQ(r.framesWithTwo, r.checkedFrames);
    EXPECT_EQ(r.ids.size(), 2u);
    expectVanishesWithin05Seconds(s);
}
