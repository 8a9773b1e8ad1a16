#include "fx/FrameClock.h"

#include <cmath>

namespace fx {

void FrameClock::advanceTime(double now) {
    if (lastClock < 0.0) {
        dt = 1.0f / 60.0f;
    } else {
        float d = static_cast<float>(now - lastClock);
        if (!(d >= 0.0f)) d = 0.0f;  // also catches a clock source that returned NaN
        if (d > 0.25f) d = 0.25f;
        dt = d;
    }
    lastClock = now;
    elapsedTime += static_cast<double>(dt);
}

void FrameClock::advanceBeat() {
    float x = 4.0f * barPhase;
    float q = std::floor(x);
    std::int32_t quarter = static_cast<std::int32_t>(q) & 3;
    beatPhase = x - q;
    if (frameCount > 0 && quarter != lastQuarter) beatCount += 1.0;
    lastQuarter = quarter;
    beatMoving = frameCount > 0 && barPhase != previousBarPhase;
    previousBarPhase = barPhase;
}

void FrameClock::setBeatInfo(float newBpm, float newBarPhase) {
    if (std::isfinite(newBpm) && newBpm > 1.0f && newBpm < 1000.0f) bpm = newBpm;
    if (std::isfinite(newBarPhase)) {
        float wrapped = newBarPhase - std::floor(newBarPhase);
        // A tiny negative phase rounds up to exactly 1 in float; that is the start of a bar.
        barPhase = wrapped < 1.0f ? wrapped : 0.0f;
    }
}

}  // namespace fx
