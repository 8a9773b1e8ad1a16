// The whole HUD drawn on the headless context: what lands in the framebuffer, how many draws it
// takes and the GL state it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "HudTestSupport.h"
#include "text/TextAtlas.h"
#include "text/TextRenderer.h"
#include "text/Utf8.h"
#include "gl/Draw2DRenderer.h"
#include "gl/GlScope.h"
#include "hud/HudOverlay.h"
#include "tests/support/SettingsRig.h"
#include "hud/HudSubmit.h"
#include "tools/headless/HeadlessGL.h"

namespace {

constexpr int kW = 480;
constexpr int kH = 270;

int gDrawCalls = 0;
PFNGLDRAWARRAYSINSTANCEDPROC gRealDrawArraysInstanced = nullptr;
void GLAPIENTRY countingDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances) {
    ++gDrawCalls;
    gRealDrawArraysInstanced(mode, first, count, instances);
}

class HudRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testgl::sharedContext(), nullptr) << "no headless GL context";
        ASSERT_TRUE(shapes.init());
        ASSERT_TRUE(renderer.create());
        ASSERT_TRUE(atlas.create(1024));
        atlas.selectFaces();
        atlas.prewarmEffectGlyphs();
        for (int i = 0; i < 4000 && (atlas.update(), atlas.pendingGlyphs() > 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        target.create(kW, kH);
        gpu = HudGpu{&shapes, &renderer, &atlas};
        frame.width = kW;
        frame.height = kH;
        frame.time = 0.25;  // record dot on
        frame.bpm = 120;
    }
    void TearDown() override {
        target.release();
        atlas.release();
        renderer.release();
        shapes.release();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    std::vector<std::uint8_t> render(const HudSettings& settings) {
        frame.targets = targets.data();
        frame.targetCount = targets.size();
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        gRealDrawArraysInstanced = glDrawArraysInstanced;
        glDrawArraysInstanced = countingDrawArraysInstanced;
        gDrawCalls = 0;
        {
            // As in a frame: the scope's end leaves blending and everything else neutral.
            const GlScope scope(GlTarget{target.fbo, 0, 0, kW, kH});
            submitHud(hud.record(settings, frame, draw, &atlas), gpu);
        }
        glDrawArraysInstanced = gRealDrawArraysInstanced;
        blendAfter = glIsEnabled(GL_BLEND);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(0);
        return target.read();
    }

    int brightness(const std::vector<std::uint8_t>& px, int x, int y) const {
        const testgl::Rgba c = testgl::pixelTopDown(px, kW, kH, x, y);
        return c.r + c.g + c.b;
    }
    // Brightest pixel within one pixel of (x, y): thin anti-aliased strokes straddle pixels.
    int peak(const std::vector<std::uint8_t>& px, int x, int y) const {
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) best = std::max(best, brightness(px, x + dx, y + dy));
        return best;
    }

    Draw2D draw;
    Draw2DRenderer shapes;
    TextRenderer renderer;
    TextAtlas atlas;
    testgl::Framebuffer target;
    HudGpu gpu;
    HudOverlay hud;
    testfx::SettingsRig params;
    HudFrame frame;
    std::vector<Target> targets{hudtest::target(1, 100, 100, 200, 220), hudtest::target(2, 300, 120, 400, 240)};
    GLboolean blendAfter = GL_TRUE;
};

}  // namespace

TEST_F(HudRender, CyberHudDrawsInFourCallsAndLeavesBlendingOff) {
    const auto px = render(params.hud(5, 0.5f));
    // Main batch, label text, status text, frame marks.
    EXPECT_EQ(gDrawCalls, 4);
    EXPECT_EQ(blendAfter, GL_FALSE);
    // Scale 0.5. The top-left corner arm of target 1 runs down x = 96 (4 % padding) from
    // y = 95.2; the frame marks' top-left arm along y = 5.5; the record dot centred at
    // (m + 0.32 S, m + 0.62 S) = (14.6, 18) with m = 11 and S = 11.25.
    EXPECT_GT(peak(px, 96, 108), 150);
    EXPECT_GT(peak(px, 20, 5), 150);
    EXPECT_LT(peak(px, 96, 160), peak(px, 96, 108) - 60);  // mid-side: only the faint halo
    const testgl::Rgba dot = testgl::pixelTopDown(px, kW, kH, 14, 18);
    EXPECT_GT(dot.r, 200);
    EXPECT_LT(dot.g, 80);
    // Some label and status text pixels exist: the label plate area above target 1 has more
    // than one colour.
    int distinct = 0;
    int previous = -1;
    for (int x = 96; x < 140; ++x) {
        const int b = brightness(px, x, 92);
        distinct += b != previous;
        previous = b;
    }
    EXPECT_GT(distinct, 3);
}

TEST_F(HudRender, FogLookNeedsTwoCallsAndLowOpacityNone) {
    render(params.hud(0, 0.5f));
    EXPECT_EQ(gDrawCalls, 2);  // main batch and label text; no HUD text under "Tracking Fog"
    params.set(ParamId::OverlayOpacity, 0.001f);
    const auto px = render(params.hud(5, 0.5f));
    EXPECT_EQ(gDrawCalls, 0);
    for (int y = 0; y < kH; y += 7)
        for (int x = 0; x < kW; x += 7) ASSERT_EQ(brightness(px, x, y), 0) << x << "," << y;
}
