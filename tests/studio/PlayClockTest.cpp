// The source's wall clock: the wanted frame follows the time, however seldom it is asked, and
// pause, step and seek land on exact frames.
#include <gtest/gtest.h>

#include "tools/studio/PlayClock.h"

namespace {

using studio::PlayClock;

TEST(StudioPlayClock, TheWantedFrameIsTheOneWhoseTimeHasCome) {
    struct Case {
        double fps;
        long count;
        double at;  // seconds after the start
        long frame;
    };
    // A 25 fps clip asked at a slow effect's moments skips what it missed; it wraps at its end.
    const Case cases[] = {
        {25.0, 250, 0.0, 0},  {25.0, 250, 0.039, 0},  {25.0, 250, 0.04, 1},
        {25.0, 250, 0.2, 5},  {25.0, 250, 9.99, 249}, {25.0, 250, 10.0, 0},
        {25.0, 250, 10.2, 5}, {30.0, 0, 100.0, 3000}, {12.0, 10, 1.0, 2},
    };
    for (const Case& c : cases) {
        PlayClock clock;
        clock.reset(c.fps, c.count, 50.0);
        EXPECT_EQ(clock.frame(50.0 + c.at), c.frame) << c.fps << " fps at " << c.at << " s";
    }
}

TEST(StudioPlayClock, PauseStepAndSeekAreExact) {
    PlayClock clock;
    clock.reset(10.0, 20, 0.0);
    clock.pause(0.55);  // frame 5 was showing
    EXPECT_FALSE(clock.playing());
    EXPECT_EQ(clock.frame(3.0), 5);
    clock.step(3.0);
    EXPECT_EQ(clock.frame(9.0), 6);
    clock.seek(19, 9.0);
    clock.step(9.0);
    EXPECT_EQ(clock.frame(9.0), 0) << "a step past the end wraps";
    clock.seek(12, 10.0);
    clock.play(10.0);
    EXPECT_EQ(clock.frame(10.0), 12);
    EXPECT_EQ(clock.frame(10.35), 15);
    clock.toggle(10.35);
    EXPECT_EQ(clock.frame(20.0), 15);
}

TEST(StudioPlayClock, ARateChangeKeepsThePosition) {
    PlayClock clock;
    clock.reset(30.0, 0, 0.0);
    clock.setRate(10.0, 1.0);  // at frame 30
    EXPECT_EQ(clock.frame(1.0), 30);
    EXPECT_EQ(clock.frame(2.0), 40);
    EXPECT_DOUBLE_EQ(clock.position(2.0), 40.0);
    clock.setRate(0.0, 2.0);  // refused
    EXPECT_DOUBLE_EQ(clock.rate(), 10.0);
}

}  // namespace
