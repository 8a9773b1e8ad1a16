// Per-instance frame timing and the host's beat, advanced once per processed frame.
#pragma once
#include <cstdint>

namespace fx {

struct FrameClock {
    double elapsedTime = 0.0;  // seconds, sum of every dt
    float dt = 0.0f;           // seconds of the current frame
    float bpm = 120.0f;        // last accepted host tempo
    float barPhase = 0.0f;     // last host bar phase, in [0, 1)
    float beatPhase = 0.0f;    // position inside the current quarter of the bar, 0..1
    double beatCount = 0.0;    // quarter changes seen since the instance started
    std::int32_t lastQuarter = 0;
    std::uint64_t frameCount = 0;
    double lastClock = -1.0;  // previous reading; negative before the first frame
    // The bar phase moved since the previous frame. Before any beat information, and while a
    // host's transport stands still, the phase holds one value; anything timed by the beat
    // (flash, glitch) waits for this, or it would stay on for as long as the phase stands.
    bool beatMoving = false;
    float previousBarPhase = 0.0f;

    // First frame: dt = 1/60 s. Later: the time since the previous frame, kept within
    // 0..0.25 s so a pause or a clock that runs backwards never makes animation jump.
    void advanceTime(double now);
    // Derives the quarter of the bar from barPhase and counts quarter changes (never on the
    // first frame), and whether the phase moved since the previous frame (never on the first
    // frame either: one reading cannot tell). Call after advanceTime, before frameCount grows.
    void advanceBeat();
    // Host tempo 1 < bpm < 1000 and a finite bar phase (wrapped into [0, 1)) are accepted;
    // anything else keeps the previous value.
    void setBeatInfo(float newBpm, float newBarPhase);
};

}  // namespace fx
