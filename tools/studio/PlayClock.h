// Where a file or folder source is on the wall clock. Playing, the wanted frame is the one whose
// time has come, whatever the effect costs: a slow effect shows fewer frames, never a slower clip.
// Paused, stepping and seeking land on exact frames. Times are seconds on any steady clock.
#pragma once

namespace studio {

class PlayClock {
public:
    // Starts over at frame 0, playing at `fps` frames per second. frameCount 0: no end known,
    // positions are not wrapped.
    void reset(double fps, long frameCount, double now);
    // A corrected length (the decoder counted the frames on its first pass).
    void setFrameCount(long frameCount) { frameCount_ = frameCount > 0 ? frameCount : 0; }
    long frameCount() const { return frameCount_; }
    // A new rate; the position at `now` stays where it is.
    void setRate(double fps, double now);
    double rate() const { return fps_; }

    bool playing() const { return playing_; }
    void play(double now);
    void pause(double now);
    void toggle(double now) { playing_ ? pause(now) : play(now); }
    // Pauses on the frame after the one shown at `now`.
    void step(double now);
    // Goes to this frame (wrapped into the clip), keeping play or pause.
    void seek(long frame, double now);

    // The frame wanted at `now`, in [0, frameCount) when the length is known.
    long frame(double now) const;
    // Frames since the start, not wrapped: how far the clock has run.
    double position(double now) const;

private:
    long wrap(long frame) const;

    double fps_ = 30.0;
    long frameCount_ = 0;
    bool playing_ = true;
    double base_ = 0.0;   // the position at `since_`
    double since_ = 0.0;  // when base_ was taken
};

}  // namespace studio
