// Frame and beat clock rules, driven with explicit clock readings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fx/FrameClock.h"

namespace {

// One processed frame as the base runs it.
void frame(fx::FrameClock& c, double now) {
    // Both advance calls run before the count goes up, so while a frame is being worked out
    // frameCount holds the number of frames already finished.
    c.advanceTime(now);
    c.advanceBeat();
    c.frameCount += 1;
}

TEST(FrameClock, FirstFrameIsOneSixtiethAndCountsNoBeat) {
    fx::FrameClock c;
    c.setBeatInfo(120.0f, 0.5f);  // quarter 2 differs from the initial 0
    frame(c, 123.0);
    EXPECT_EQ(c.dt, 1.0f / 60.0f);
    // The expected value is the float 1/60 widened to double, because that is what the clock adds
    // up. The double 1.0 / 60.0 differs in its low bits and would fail this exact comparison. The
    // reading of 123.0 serves only as the base for the next delta.
    EXPECT_EQ(c.elapsedTime, static_cast<double>(1.0f / 60.0f));
    EXPECT_EQ(c.beatCount, 0.0);
    EXPECT_EQ(c.lastQuarter, 2);
}

TEST(FrameClock, DeltaIsClampedToZeroAndAQuarterSecond) {
    // Each case is the second reading after one at 10.0. A step of 2 s is cut to 0.25, while a
    // repeated, backward or NaN reading gives 0.
    const struct {
        double next;
        float dt;
    } cases[] = {{10.0 + 2.0, 0.25f},
                 {10.0, 0.0f},
                 {9.0, 0.0f},
                 {10.1, static_cast<float>(0.1)},
                 {std::numeric_limits<double>::quiet_NaN(), 0.0f}};
    for (const auto& k : cases) {
        fx::FrameClock c;
        frame(c, 10.0);
        frame(c, k.next);
        EXPECT_NEAR(c.dt, k.dt, 1e-6f) << "next " << k.next;
        // A NaN added once to the running sum would stay there for good, so the bad reading has to
        // be dropped before it is added.
        EXPECT_FALSE(std::isnan(c.elapsedTime));
    }
}

TEST(FrameClock, ElapsedTimeIsTheSumOfDeltas) {
    fx::FrameClock c;
    frame(c, 0.0);
    frame(c, 0.1);
    // The step of 4.9 s counts as 0.25, so the sum is about 0.367 rather than the last reading of
    // 5.0.
    frame(c, 5.0);
    EXPECT_NEAR(c.elapsedTime, 1.0 / 60.0 + 0.1 + 0.25, 1e-6);
}

TEST(FrameClock, QuarterChangeAcrossTheBarCountsOneBeat) {
    fx::FrameClock c;
    // Four quarters make a bar: 0.99 * 4 = 3.96, which gives quarter 3 and a beat phase of 0.96.
    c.setBeatInfo(120.0f, 0.99f);
    frame(c, 0.0);
    EXPECT_EQ(c.lastQuarter, 3);
    EXPECT_NEAR(c.beatPhase, 0.96f, 1e-5f);
    // 0.01 * 4 = 0.04, so the quarter falls from 3 to 0. That fall counts as one beat forward, not
    // as three back.
    c.setBeatInfo(120.0f, 0.01f);
    frame(c, 0.016);
    EXPECT_EQ(c.lastQuarter, 0);
    EXPECT_EQ(c.beatCount, 1.0);
    EXPECT_NEAR(c.beatPhase, 0.04f, 1e-5f);
    frame(c, 0.032);  // same quarter: no count
    EXPECT_EQ(c.beatCount, 1.0);
}

TEST(FrameClock, WithoutBeatInfoTheQuarterStaysZero) {
    fx::FrameClock c;
    for (int i = 0; i < 10; ++i) frame(c, i * 0.016);
    EXPECT_EQ(c.lastQuarter, 0);
    EXPECT_EQ(c.beatCount, 0.0);
    EXPECT_EQ(c.beatPhase, 0.0f);
}

// The beat counts as moving only on frames whose bar phase differs from the previous frame's:
// never before beat information, never while a stopped transport repeats one phase.
TEST(FrameClock, BeatMovesOnlyWhileTheBarPhaseRuns) {
    const float none = std::numeric_limits<float>::quiet_NaN();  // no beat information this frame
    const struct {
        float phase;
        bool moving;
    } frames[] = {{none, false}, {none, false}, {0.3f, true},  {0.3f, false}, {0.3f, false},
                  {0.31f, true}, {0.32f, true}, {none, false}, {0.0f, true}};
    fx::FrameClock c;
    int i = 0;
    for (const auto& f : frames) {
        // Skipping the call leaves the last phase stored, so a frame without news looks like a
        // stopped transport and is not moving.
        if (!std::isnan(f.phase)) c.setBeatInfo(120.0f, f.phase);
        frame(c, 0.016 * i);
        EXPECT_EQ(c.beatMoving, f.moving) << "frame " << i;
        ++i;
    }
    // In the loop above the first phase arrived after two processed frames and counted as
    // movement. Here it arrives with the very first frame, which has no earlier frame to differ
    // from.
    fx::FrameClock first;
    first.setBeatInfo(120.0f, 0.5f);
    frame(first, 0.0);
    EXPECT_FALSE(first.beatMoving);  // one reading cannot tell
}

TEST(FrameClock, BarPhaseIsWrappedAndNonFiniteIgnored) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        float stored;
    } cases[] = {{1.25f, 0.25f}, {-0.25f, 0.75f},       {0.5f, 0.5f}, {3.0f, 0.0f},
                 {-1e-9f, 0.0f}, {std::nanf(""), 0.4f}, {inf, 0.4f},  {-inf, 0.4f}};
    for (const auto& k : cases) {
        fx::FrameClock c;
        // The 0.4 stored first makes an ignored input visible: it must still be there after NaN or
        // an infinity.
        c.setBeatInfo(120.0f, 0.4f);
        c.setBeatInfo(120.0f, k.in);
        EXPECT_FLOAT_EQ(c.barPhase, k.stored) << "in " << k.in;
        // The range is half open. For -1e-9 a plain wrap gives 1 - 1e-9, which rounds to 1.0f and
        // would yield a quarter 4, so it has to end up as 0.
        EXPECT_LT(c.barPhase, 1.0f);
    }
}

TEST(FrameClock, TempoOutsideOneToThousandIsIgnored) {
    const struct {
        float bpm;
        float stored;
    } cases[] = {
        {1000.0f, 120.0f},       {1.0f, 120.0f},   {0.0f, 120.0f}, {-60.0f, 120.0f},
        {std::nanf(""), 120.0f}, {999.5f, 999.5f}, {1.5f, 1.5f},   {std::numeric_limits<float>::infinity(), 120.0f}};
    // Both limits are exclusive: 1 and 1000 are refused and leave the initial 120, while 1.5 and
    // 999.5 are stored.
    for (const auto& k : cases) {
        fx::FrameClock c;
        c.setBeatInfo(k.bpm, 0.0f);
        EXPECT_EQ(c.bpm, k.stored) << "bpm " << k.bpm;
    }
}

}  // namespace
