// The studio's beat: a tempo typed in or tapped, and the bar phase it gives at any moment, sent to
// the effect every frame. Four beats to the bar; a tap series starts a bar on its first tap.
#pragma once
#include <vector>

namespace studio {

class BeatClock {
public:
    // A gap longer than this starts a new tap series instead of measuring a beat.
    static constexpr double kTapTimeoutSeconds = 2.0;
    // The tempo is the mean interval of at most this many recent taps.
    static constexpr int kTapWindow = 8;
    static constexpr double kMinBpm = 20.0;
    static constexpr double kMaxBpm = 300.0;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    double bpm() const { return bpm_; }
    // Keeps the bar where it is at `now` while the tempo changes; the tempo is clamped.
    void setBpm(double bpm, double now);
    // A tap at `now` (seconds on any steady clock). From the second tap of a series on, the
    // tempo follows the taps and the bar is aligned so that the taps fall on its beats.
    void tap(double now);
    int tapsInSeries() const { return static_cast<int>(taps_.size()); }
    // Bar phase in [0, 1) at `now`.
    float barPhase(double now) const;
    // Which beat of the bar (0..3) `now` falls in.
    int beatInBar(double now) const;

private:
    bool enabled_ = true;
    double bpm_ = 120.0;
    double origin_ = 0.0;  // a moment where a bar starts
    std::vector<double> taps_;
    long tapCount_ = 0;  // taps in the current series, including those that left the window
};

}  // namespace studio
