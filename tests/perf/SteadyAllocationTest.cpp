// Heap allocations in steady-state frames (AllocationCounter.h): with a fixed picture and fixed
// parameters the effect's own code soon allocates nothing at all per frame. Allocations made
// inside the GL driver are counted apart and only reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gl/GL.h"
#include "tests/perf/AllocationCounter.h"
#include "tests/support/EffectOptions.h"
#include "tests/support/EffectRig.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFirstWarmupFrames = 30;  // glyphs rendered by the worker and uploaded
constexpr int kQuietFrames = 20;        // consecutive frames without an allocation of ours
constexpr int kMaxFrames = 240;

struct SteadyRun {
    bool steady = false;
    int framesBefore = 0;            // frames that still allocated or preceded them
    std::size_t driverPerFrame = 0;  // GL driver allocations per quiet frame
    std::string lastStacks;          // where the last allocating frame allocated
};

class SteadyAllocation {
protected:
    // One instance with every HUD element on, shown one fixed picture; the caller then sets its
    // options and calls warmUp.
    void open() {
        if (!perf::AllocationCounter::available()) GTEST_SKIP() << "the sanitizer owns the allocator";
        perf::AllocationCounter::prime();
        ASSERT_NE(testgl::sharedContext(), nullptr);
        ASSERT_TRUE(testrig::host().loaded()) << testrig::host().error();
        run_ = std::make_unique<testrig::EffectRun>(kWidth, kHeight);
        ASSERT_TRUE(run_->ready());
        ASSERT_TRUE(run_->allToggles("On"));
        testrig::LissajousScene scene(kWidth, kHeight);
        scene.paint(0);
        run_->upload(scene.picture());
    }

    void warmUp() {
        for (int i = 0; i < kFirstWarmupFrames; ++i) {
            run_->step();
            glFinish();
        }
    }

    // A fixed picture, frame after frame, until kQuietFrames frames in a row allocate nothing in
    // the effect's own code. Caches that fill on first sight (glyphs, kerning pairs of the
    // time-dependent status text) stop allocating after a while; an allocation made every frame
    // never lets the run become steady.
    SteadyRun runUntilSteady() {
        SteadyRun run;
        int quiet = 0;
        int lastAllocating = 0;
        std::size_t lastCount = 0;
        std::size_t driver = 0;
        for (int frame = 1; frame <= kMaxFrames; ++frame) {
            perf::AllocationCounter::start();
            run_->step();
            const perf::AllocationTally t = perf::AllocationCounter::stop();
            glFinish();
            if (t.ours == 0) {
                ++quiet;
                driver += t.driver;
            } else {
                quiet = 0;
                driver = 0;
                lastAllocating = frame;
                lastCount = t.ours;
            }
            if (quiet == kQuietFrames) {
                run.steady = true;
                run.framesBefore = frame - kQuietFrames;
                run.driverPerFrame = driver / kQuietFrames;
                return run;
            }
        }
        run.framesBefore = kMaxFrames;
        run.lastStacks = "frame " + std::to_string(lastAllocating) + ", " + std::to_string(lastCount) +
                         " allocations:\n" + perf::AllocationCounter::describeOurs();
        return run;
    }

    std::unique_ptr<testrig::EffectRun> run_;
};

// Two halves of the looks, and of the label modes below: one instance per half pays the warm-up
// once (a fresh instance needs about fifty frames before its caches stop growing), and ctest can
// still run the halves side by side.
class SteadyLooks : public SteadyAllocation, public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(SteadyLooks, AllocateNothingOnceWarm) {
    ASSERT_NO_FATAL_FAILURE(open());
    // A skip inside open() ends only open() itself.
    if (::testing::Test::IsSkipped()) return;
    bool warm = false;
    for (int look : GetParam()) {
        ASSERT_TRUE(run_->look(look));
        if (!warm) warmUp();
        warm = true;
        const SteadyRun run = runUntilSteady();
        EXPECT_TRUE(run.steady) << testfx::kLookNames[look] << ": still allocating after " << kMaxFrames
                                << " frames; last: " << run.lastStacks;
        std::printf("[ allocs   ] %-13s steady after %d frames; then 0 of ours and %zu in the GL driver per frame\n",
                    testfx::kLookNames[look], run.framesBefore, run.driverPerFrame);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLook, SteadyLooks,
                         ::testing::Values(std::vector<int>{0, 1, 2, 3}, std::vector<int>{4, 5, 6}),
                         [](const ::testing::TestParamInfo<std::vector<int>>& info) {
                             std::string name;
                             for (int look : info.param)
                                 for (const char* c = testfx::kLookNames[look]; *c; ++c)
                                     if (*c != ' ') name += *c;
                             return name;
                         });

// Simulated targets move every frame, so boxes, labels, links and points change continuously
// while the set of targets stays the same; every label mode formats its text each frame.
class SteadyLabelModes : public SteadyAllocation, public ::testing::TestWithParam<std::vector<const char*>> {};

TEST_P(SteadyLabelModes, MovingSimulatedTargetsWithTheDensestHudAllocateNothing) {
    ASSERT_NO_FATAL_FAILURE(open());
    // A skip inside open() ends only open() itself.
    if (::testing::Test::IsSkipped()) return;
    ASSERT_TRUE(run_->option("Detect", "Simulated"));
    ASSERT_TRUE(run_->value("Max Targets", 48.0f));
    ASSERT_TRUE(run_->value("Point Count", 400.0f));
    ASSERT_TRUE(run_->option("Look", "Cyber HUD"));
    bool warm = false;
    for (const char* mode : GetParam()) {
        ASSERT_TRUE(run_->option("Label Mode", mode));
        if (!warm) warmUp();
        warm = true;
        const SteadyRun run = runUntilSteady();
        EXPECT_TRUE(run.steady) << "label mode " << mode << ": still allocating after " << kMaxFrames
                                << " frames; last: " << run.lastStacks;
        std::printf(
            "[ allocs   ] Simulated, %-11s steady after %d frames; then 0 of ours and %zu in the GL driver per frame\n",
            mode, run.framesBefore, run.driverPerFrame);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLabelMode, SteadyLabelModes,
                         ::testing::Values(std::vector<const char*>{"Class", "ID", "Custom"},
                                           std::vector<const char*>{"Confidence", "Coordinates", "Hex"}),
                         [](const ::testing::TestParamInfo<std::vector<const char*>>& info) {
                             std::string name;
                             for (const char* mode : info.param) name += mode;
                             return name;
                         });

}  // namespace
