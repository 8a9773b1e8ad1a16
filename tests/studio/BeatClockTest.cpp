// Tap tempo and the bar phase the studio sends each frame.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/studio/BeatClock.h"

namespace {

using studio::BeatClock;

constexpr float kTolerance = 1e-4f;

TEST(StudioBeatClock, EvenTapsSetTheTempoAndStartTheBarOnTheFirstTap) {
    struct Case {
        double interval;
        double bpm;
    };
    for (const Case& c : {Case{0.5, 120.0}, Case{0.4, 150.0}, Case{1.0, 60.0}}) {
        BeatClock beat;
        const double start = 10.0;
        for (int i = 0; i < 4; ++i) beat.tap(start + i * c.interval);
        EXPECT_NEAR(beat.bpm(), c.bpm, 1e-9) << c.interval;
        // Taps fall on the four beats of one bar.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(beat.barPhase(start + i * c.interval), i * 0.25f, kTolerance);
        EXPECT_NEAR(beat.barPhase(start + 4 * c.interval), 0.0f, kTolerance);
        EXPECT_EQ(beat.beatInBar(start + 2.5 * c.interval), 2);
    }
}

TEST(StudioBeatClock, TempoIsTheMeanOfTheRecentTaps) {
    BeatClock beat;
    // Uneven taps, 0.5 s apart on average.
    const double taps[] = {0.0, 0.48, 1.02, 1.5};
    for (double t : taps) beat.tap(t);
    EXPECT_NEAR(beat.bpm(), 120.0, 1e-9);
    // Only the last kTapWindow taps count: a slow start is forgotten.
    BeatClock late;
    double t = 0.0;
    for (int i = 0; i < 3; ++i) late.tap(t += 1.0);
    for (int i = 0; i < BeatClock::kTapWindow; ++i) late.tap(t += 0.5);
    EXPECT_NEAR(late.bpm(), 120.0, 1e-9);
}

TEST(StudioBeatClock, APauseStartsANewSeries) {
    BeatClock beat;
    beat.tap(0.0);
    beat.tap(0.5);
    EXPECT_NEAR(beat.bpm(), 120.0, 1e-9);
    const double later = 0.5 + BeatClock::kTapTimeoutSeconds + 1.0;
    beat.tap(later);
    EXPECT_EQ(beat.tapsInSeries(), 1);
    EXPECT_NEAR(beat.bpm(), 120.0, 1e-9);                 // one tap keeps the tempo
    EXPECT_NEAR(beat.barPhase(later), 0.0f, kTolerance);  // and starts a bar
    beat.tap(later + 1.0);
    EXPECT_NEAR(beat.bpm(), 60.0, 1e-9);
}

TEST(StudioBeatClock, TypedTempoKeepsThePhaseAndIsClamped) {
    BeatClock beat;
    beat.tap(0.0);
    beat.tap(0.5);
    const float before = beat.barPhase(0.8);
    beat.setBpm(90.0, 0.8);
    EXPECT_NEAR(beat.barPhase(0.8), before, kTolerance);
    // At 90 BPM a bar lasts 240 / 90 s.
    EXPECT_NEAR(beat.barPhase(0.8 + 240.0 / 90.0 / 2.0), std::fmod(before + 0.5f, 1.0f), kTolerance);
    beat.setBpm(5000.0, 1.0);
    EXPECT_EQ(beat.bpm(), BeatClock::kMaxBpm);
    beat.setBpm(1.0, 1.0);
    EXPECT_EQ(beat.bpm(), BeatClock::kMinBpm);
    beat.setBpm(std::nan(""), 1.0);
    EXPECT_EQ(beat.bpm(), BeatClock::kMinBpm);
}

}  // namespace
