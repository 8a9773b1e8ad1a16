#include "tools/studio/BeatClock.h"

#include <algorithm>
#include <cmath>

#include "tools/render/EffectHost.h"

namespace studio {

void BeatClock::setBpm(double bpm, double now) {
    if (!std::isfinite(bpm)) return;
    const double phase = barPhase(now);
    bpm_ = std::clamp(bpm, kMinBpm, kMaxBpm);
    origin_ = now - phase * 240.0 / bpm_;
}

void BeatClock::tap(double now) {
    if (taps_.empty() || now - taps_.back() > kTapTimeoutSeconds || now < taps_.back()) {
        taps_.clear();
        tapCount_ = 0;
    }
    taps_.push_back(now);
    ++tapCount_;
    if (taps_.size() > static_cast<std::size_t>(kTapWindow)) taps_.erase(taps_.begin());
    if (taps_.size() >= 2) {
        const double interval = (taps_.back() - taps_.front()) / static_cast<double>(taps_.size() - 1);
        if (interval > 0.0) bpm_ = std::clamp(60.0 / interval, kMinBpm, kMaxBpm);
    }
    // The series' first tap is a downbeat; this tap is beat (count - 1) of its bar.
    const double beat = 60.0 / bpm_;
    origin_ = now - static_cast<double>((tapCount_ - 1) % 4) * beat;
}

float BeatClock::barPhase(double now) const {
    // The render tool's rule, counted from this clock's bar origin.
    return render::barPhaseAt(now - origin_, bpm_);
}

int BeatClock::beatInBar(double now) const { return std::min(3, static_cast<int>(barPhase(now) * 4.0f)); }

}  // namespace studio
