// Recording the live output: what the output shows, as it is played, written through the render
// tool's encoders at a fixed rate. The output changes whenever the effect finishes a frame; the
// file needs frames at steady ticks. Each tick gets the frame shown at its moment (a slow effect's
// frame repeats over several ticks, frames between two ticks are dropped), so the file lasts as
// long as the recording did and plays at the speed it was seen. Encoding runs on a thread of its
// own; a failure stops the recording with the encoder's reason and leaves no file behind.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/render/FrameSink.h"
#include "tools/render/MediaTime.h"
#include "tools/render/RgbaImage.h"

namespace studio {

// The ticks of a recording that starts at `start` (seconds on any steady clock) at `rate`: how
// often the frame held until a moment is to be written.
class RecordTicks {
public:
    RecordTicks(render::Rate rate, double start) : rate_(rate), start_(start) {}
    // The ticks before `now` not yet counted; they are counted now.
    long advance(double now);
    long ticks() const { return ticks_; }

private:
    render::Rate rate_;
    double start_;
    long ticks_ = 0;
};

class Recorder {
public:
    // Frames waiting for the encoder beyond this are dropped (the oldest first): a recording on
    // a machine that cannot encode as fast as it plays still lasts as long as it was recorded.
    static constexpr std::size_t kMaxWaiting = 8;

    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts the encoder for `path` (its extension picks it, as for the render tool); the recording
    // starts at `now`. False with error set when it cannot start: nothing is left behind.
    bool start(const std::string& path, int width, int height, render::Rate rate, double now, std::string& error);
    // The output as it was shown from `shownAt` on (bottom-up, premultiplied, as the effect drew
    // it). Frames of another size than the recording's stop it with an error.
    void add(render::RgbaImage frame, double shownAt);
    // Ends the recording at `now` and keeps the file. False with error set when anything failed
    // (the file is then not left behind).
    bool stop(double now, std::string& error);
    // Ends without keeping anything.
    void cancel();

    bool recording() const;
    // A failure that stopped the recording while it ran, or "".
    std::string error() const;
    const std::string& path() const { return path_; }
    // Frames written so far.
    long frames() const;

private:
    struct Shown {
        render::RgbaImage frame;
        double at = 0.0;
        bool last = false;  // the end of the recording
    };
    void run();
    bool writeHeld(long times);

    std::string path_;
    int width_ = 0, height_ = 0;
    std::unique_ptr<render::FrameSink> sink_;
    std::unique_ptr<RecordTicks> ticks_;
    render::RgbaImage held_;
    bool hasHeld_ = false;
    render::RgbaImage scratch_;

    std::thread writer_;
    std::atomic<bool> active_{false};  // between start and stop: frames are taken
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Shown> waiting_;
    bool failed_ = false;
    std::string error_;
    long written_ = 0;
};

}  // namespace studio
