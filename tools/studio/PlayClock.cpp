#include "tools/studio/PlayClock.h"

#include <algorithm>
#include <cmath>

namespace studio {

namespace {
// Positions that are a whole frame up to rounding count as that frame, so a frame due exactly
// now is not shown one loop late.
constexpr double kFrameSlack = 1e-6;
}  // namespace

void PlayClock::reset(double fps, long frameCount, double now) {
    fps_ = fps > 0.0 ? fps : fps_;
    setFrameCount(frameCount);
    playing_ = true;
    base_ = 0.0;
    since_ = now;
}

double PlayClock::position(double now) const {
    if (!playing_) return base_;
    return base_ + std::max(0.0, now - since_) * fps_;
}

void PlayClock::setRate(double fps, double now) {
    if (!(fps > 0.0)) return;
    base_ = position(now);
    since_ = now;
    fps_ = fps;
}

void PlayClock::play(double now) {
    if (playing_) return;
    since_ = now;
    playing_ = true;
}

void PlayClock::pause(double now) {
    if (!playing_) return;
    // Paused on the frame being shown, not between two.
    base_ = std::floor(position(now) + kFrameSlack);
    playing_ = false;
}

void PlayClock::step(double now) {
    pause(now);
    base_ = static_cast<double>(wrap(static_cast<long>(base_) + 1));
}

void PlayClock::seek(long frame, double now) {
    base_ = static_cast<double>(wrap(frame));
    since_ = now;
}

long PlayClock::wrap(long frame) const {
    if (frame < 0) frame = 0;
    return frameCount_ > 0 ? frame % frameCount_ : frame;
}

long PlayClock::frame(double now) const { return wrap(static_cast<long>(std::floor(position(now) + kFrameSlack))); }

}  // namespace studio
