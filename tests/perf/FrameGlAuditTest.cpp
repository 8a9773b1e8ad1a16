// What the effect asks of GL in a steady frame, counted call by call (GlCallLedger.h): the pass
// budget (one analysis, ink, ink noise, point-cloud cell and composite draw, two Draw2D and two text
// draws at most; the ink, ink noise and cell passes only under their looks) and none of
// the calls that make the CPU wait for the GPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "gl/GL.h"
#include "core/LookTable.h"
#include "tests/perf/GlCallLedger.h"
#include "tests/support/EffectOptions.h"
#include "tests/support/EffectRig.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kWarmupFrames = 15;
constexpr int kAuditedFrames = 20;

struct AuditResult {
    perf::GlFrameCounts most;   // per counter, the largest count seen in one frame
    perf::GlFrameCounts total;  // summed over the audited frames
};

void expectWithinBudget(const AuditResult& r, int look, const std::string& what) {
    SCOPED_TRACE(what + ": most in one frame: " + r.most.describe());
    EXPECT_LE(r.most[perf::AnalysisDraws], 1);
    EXPECT_LE(r.most[perf::InkDraws], look == kLookInkTrails ? 1 : 0);
    EXPECT_LE(r.most[perf::InkNoiseDraws], look == kLookInkTrails ? 1 : 0);
    EXPECT_LE(r.most[perf::CloudCellDraws], look == kLookPointCloud ? 1 : 0);
    EXPECT_EQ(r.most[perf::CompositeDraws], 1);
    EXPECT_LE(r.most[perf::Draw2DDraws], 2);
    EXPECT_LE(r.most[perf::TextDraws], 2);
    EXPECT_EQ(r.most[perf::OtherDraws], 0);
    // Nothing that stalls the render thread on the GPU: no waits, and no state read back (the
    // frame's GL state scope knows what it set).
    EXPECT_EQ(r.total[perf::StateQueries], 0);
    EXPECT_EQ(r.total[perf::Finishes], 0);
    EXPECT_EQ(r.total[perf::ClientReadbacks], 0);
    EXPECT_EQ(r.total[perf::BlockingWaits], 0);
    // Programs are built at setup; the frame only asks, without waiting, whether one is done.
    EXPECT_EQ(r.total[perf::ShaderBuilds], 0);
    EXPECT_EQ(r.total[perf::StatusWaits], 0);
    // Steady frames reuse every GL object and every cached uniform location.
    EXPECT_EQ(r.total[perf::ObjectCreations], 0);
    EXPECT_EQ(r.total[perf::UniformLookups], 0);
}

class FrameGlAuditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testgl::sharedContext(), nullptr);
        ASSERT_TRUE(testrig::host().loaded()) << testrig::host().error();
        if (!perf::GlCallLedger::installed()) {
            // The effect's first GL setup runs glewInit once per process; the ledger goes in after
            // it and before the audited instance builds its programs.
            testrig::EffectRun first(64, 64);
            ASSERT_TRUE(first.ready());
            perf::GlCallLedger::install();
        }
        ASSERT_TRUE(perf::GlCallLedger::installed());
        run_ = std::make_unique<testrig::EffectRun>(kWidth, kHeight);
        ASSERT_TRUE(run_->ready());
        ASSERT_TRUE(run_->allToggles("On"));
    }

    // One host frame with the scene's next picture, uploaded outside plugMain.
    FFUInt32 movingFrame() {
        scene_.paint(run_->frame());
        return run_->step(scene_.picture());
    }

    // Frames with a new picture each time; GL calls are counted only inside plugMain. The host
    // waits for the GPU between frames (outside the plugin), as a presenting host does at its
    // frame rate.
    AuditResult auditFrames() {
        for (int i = 0; i < kWarmupFrames; ++i) {
            movingFrame();
            glFinish();
        }
        // Each look is audited in a fresh process: its specialised programs may still be compiling
        // after the warm-up, and the frame that first uses them asks for their uniforms once.
        EXPECT_TRUE(run_->settleBackgroundWork());
        AuditResult r;
        for (int i = 0; i < kAuditedFrames; ++i) {
            perf::GlCallLedger::start();
            const FFUInt32 result = movingFrame();
            const perf::GlFrameCounts f = perf::GlCallLedger::stop();
            EXPECT_EQ(result, FF_SUCCESS);
            glFinish();
            for (int c = 0; c < perf::GlCounterCount; ++c) {
                r.most.n[c] = std::max(r.most.n[c], f.n[c]);
                r.total.n[c] += f.n[c];
            }
        }
        return r;
    }

    std::unique_ptr<testrig::EffectRun> run_;
    testrig::LissajousScene scene_{kWidth, kHeight};
};

// One test per look, so that a parallel ctest spreads them.
class FrameGlAuditLooks : public FrameGlAuditTest, public ::testing::WithParamInterface<int> {};

TEST_P(FrameGlAuditLooks, WithTheFullHudStayWithinThePassBudget) {
    const int look = GetParam();
    ASSERT_TRUE(run_->look(look));
    const AuditResult r = auditFrames();
    expectWithinBudget(r, look, testfx::kLookNames[look]);
    std::printf("[ audit    ] %-13s per frame at most: %s\n", testfx::kLookNames[look], r.most.describe().c_str());
    if (look == kLookInkTrails) {
        EXPECT_EQ(r.total[perf::InkDraws], kAuditedFrames);
        EXPECT_EQ(r.total[perf::InkNoiseDraws], kAuditedFrames);
    }
    if (look == kLookPointCloud) {
        EXPECT_EQ(r.total[perf::CloudCellDraws], kAuditedFrames);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLook, FrameGlAuditLooks, ::testing::Range(0, testfx::kLookCount),
                         [](const ::testing::TestParamInfo<int>& info) { return testfx::lookTestName(info.param); });

// The analysis result comes back through a pixel-pack buffer behind a fence that is only polled.
TEST_F(FrameGlAuditTest, TheVisionReadbackIsQueuedAndPolledNeverAwaited) {
    const AuditResult r = auditFrames();
    EXPECT_EQ(r.total[perf::AnalysisDraws], kAuditedFrames);
    EXPECT_EQ(r.total[perf::PackedReadbacks], kAuditedFrames);
    EXPECT_GE(r.total[perf::Fences], kAuditedFrames);
    EXPECT_GT(r.total[perf::BufferMaps], 0);  // results do arrive and are read from the mapped buffer
    EXPECT_EQ(r.total[perf::ClientReadbacks], 0);
    EXPECT_EQ(r.total[perf::BlockingWaits], 0);
}

// The densest HUD the parameters allow: 48 targets' worth of settings, 400 points with links,
// simulated targets so every box, label and link is present from the first frame.
TEST_F(FrameGlAuditTest, TheDensestHudStillDrawsInTwoBatchesAndTwoTextDraws) {
    ASSERT_TRUE(run_->option("Detect", "Simulated"));
    ASSERT_TRUE(run_->value("Max Targets", 48.0f));
    ASSERT_TRUE(run_->value("Point Count", 400.0f));
    ASSERT_TRUE(run_->option("Label Mode", "Coordinates"));
    ASSERT_TRUE(run_->look(kLookCyberHud));
    const AuditResult r = auditFrames();
    expectWithinBudget(r, kLookCyberHud, "Simulated, Cyber HUD, 400 points");
    EXPECT_EQ(r.total[perf::AnalysisDraws], 0);  // simulation replaces the analysis
}

}  // namespace
