// What the effect asks of GL in a steady frame, counted call by call (GlCallLedger.h): the pass
// budget (one analysis, ink, ink noise, point-cloud cell and composite draw, two Draw2D and two text
// draws at most; the ink, ink noise and cell passes only under their looks) and none of
// the calls that make the CPU wait for the GPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "gl/GL.h"
#include "core/LookTable.h"
#include "tests/perf/EffectRig.h"
#include "tests/perf/GlCallLedger.h"
#include "tests/support/EffectOptions.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kWarmupFrames = 15;
constexpr int kAuditedFrames = 20;

struct AuditResult {
    perf::GlFrameCounts most;   // per counter, the largest count seen in one frame
    perf::GlFrameCounts total;  // summed over the audited frames
};

// Frames with a new picture each time; GL calls are counted only inside plugMain. The host waits
// for the GPU between frames (outside the plugin), as a presenting host does at its frame rate.
AuditResult auditFrames(perf::EffectRig& rig) {
    for (int i = 0; i < kWarmupFrames; ++i) {
        rig.frame();
        glFinish();
    }
    AuditResult r;
    for (int i = 0; i < kAuditedFrames; ++i) {
        perf::GlCallLedger::start();
        const FFUInt32 result = rig.frame();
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
        std::string error;
        if (!perf::GlCallLedger::installed()) {
            // The effect's first GL setup runs glewInit once per process; the ledger goes in after
            // it and before the audited instance builds its programs.
            perf::EffectRig first;
            ASSERT_TRUE(first.open(64, 64, error)) << error;
            first.close();
            perf::GlCallLedger::install();
        }
        ASSERT_TRUE(perf::GlCallLedger::installed());
        ASSERT_TRUE(rig_.open(kWidth, kHeight, error)) << error;
    }
    perf::EffectRig rig_;
};

TEST_F(FrameGlAuditTest, EveryLookWithTheFullHudStaysWithinThePassBudget) {
    for (int look = 0; look < testfx::kLookCount; ++look) {
        ASSERT_TRUE(testfx::selectLook(rig_.host(), rig_.instance(), look));
        const AuditResult r = auditFrames(rig_);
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
}

// The analysis result comes back through a pixel-pack buffer behind a fence that is only polled.
TEST_F(FrameGlAuditTest, TheVisionReadbackIsQueuedAndPolledNeverAwaited) {
    const AuditResult r = auditFrames(rig_);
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
    const ffglhost::FfglHost& host = rig_.host();
    ASSERT_TRUE(host.setOption(rig_.instance(), "Detect", "Simulated"));
    ASSERT_TRUE(host.setFloat(rig_.instance(), std::string("Max Targets"), 48.0f));
    ASSERT_TRUE(host.setFloat(rig_.instance(), std::string("Point Count"), 400.0f));
    ASSERT_TRUE(host.setOption(rig_.instance(), "Label Mode", "Coordinates"));
    ASSERT_TRUE(testfx::selectLook(host, rig_.instance(), 5));
    const AuditResult r = auditFrames(rig_);
    expectWithinBudget(r, kLookCyberHud, "Simulated, Cyber HUD, 400 points");
    EXPECT_EQ(r.total[perf::AnalysisDraws], 0);  // simulation replaces the analysis
}

}  // namespace
