/*
 * Turns frames shown at irregular moments into a file with a steady frame rate. add() queues each
 * frame with its time; the writer thread takes them in order and, before holding a new one, writes
 * the held one for the ticks that have passed. stop() queues an end marker, joins the thread and
 * then closes and keeps the file, while cancel() makes the thread quit through failed_ and
 * discards it. The mutex guards the queue, the failure and the written count; the sink, the ticks
 * and the held frame are the writer's while it runs.
 */
#include "tools/studio/Recorder.h"

#include <cmath>
#include <sys/stat.h>

#include "tools/render/FfmpegCommands.h"

namespace studio {

// Rounding up counts tick 0 as soon as any time has passed. At 25 per second, 0.1 s after the
// start gives 2.5, so 3 ticks are due (0, 0.04 and 0.08 s). At 0.12 s the product is 3 and nothing
// is added: the tick at that very moment belongs to the next frame, and the 1e-9 keeps rounding
// errors from counting it early.
long RecordTicks::advance(double now) {
    // Tick k is at start + k / rate; those before now are due.
    const double due = std::ceil((now - start_) * rate_.value() - 1e-9);
    const long total = due > 0.0 ? static_cast<long>(due) : 0;
    const long fresh = total > ticks_ ? total - ticks_ : 0;
    ticks_ += fresh;
    return fresh;
}

Recorder::~Recorder() { cancel(); }

bool Recorder::start(const std::string& path, int width, int height, render::Rate rate, double now,
                     std::string& error) {
    cancel();
    if (width <= 0 || height <= 0 || !rate.valid()) {
        error = "nothing to record yet";
        return false;
    }
    if (!render::fitsFfmpegPicture(width, height)) {
        error = "the output is too large to record";
        return false;
    }
    struct stat folder;
    const std::string parent = render::parentFolder(path);
    if (::stat(parent.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        error = "cannot record to " + path + ": no folder " + parent;
        return false;
    }
    render::VideoSinkRequest request;
    request.choice = render::chooseEncoder(path, false);
    auto sink = std::make_unique<render::VideoFileSink>(path, request);
    if (!sink->open(width, height, rate, error)) {
        sink->discard();
        return false;
    }
    path_ = path;
    width_ = width;
    height_ = height;
    sink_ = std::move(sink);
    ticks_ = std::make_unique<RecordTicks>(rate, now);
    hasHeld_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.clear();
        failed_ = false;
        error_.clear();
        written_ = 0;
    }
    active_ = true;
    writer_ = std::thread([this] { run(); });
    return true;
}

void Recorder::add(render::RgbaImage frame, double shownAt) {
    if (!active_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return;
    if (frame.width != width_ || frame.height != height_) {
        failed_ = true;
        error_ = "the output size changed while recording";
    } else {
        // Ticks are counted by time, so after a drop the frame before it is simply written more
        // often.
        if (waiting_.size() >= kMaxWaiting) waiting_.pop_front();
        waiting_.push_back(Shown{std::move(frame), shownAt, false});
    }
    wake_.notify_all();
}

bool Recorder::writeHeld(long times) {
    // Until a first frame is held nothing is written, though its ticks are counted: at 25 per
    // second, a first frame shown at 0.2 s uses up 5 ticks without output.
    for (long i = 0; i < times && hasHeld_; ++i) {
        // The sink may change what it is given (alpha, rows): each tick writes a fresh copy.
        scratch_ = held_;
        std::string error;
        // Encoding runs without the lock, so add() does not wait for a slow encoder.
        if (!sink_->write(scratch_, error)) {
            std::lock_guard<std::mutex> lock(mutex_);
            failed_ = true;
            error_ = error;
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        ++written_;
    }
    return true;
}

void Recorder::run() {
    for (;;) {
        Shown next;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return failed_ || !waiting_.empty(); });
            // Tested before the queue is looked at, so cancel() does not wait for the remaining
            // frames to be encoded.
            if (failed_) return;
            next = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // Every tick before this moment showed the frame held until now.
        if (!writeHeld(ticks_->advance(next.at))) return;
        // The marker's ticks are already written here, so the last frame lasts until the stop.
        if (next.last) return;
        held_ = std::move(next.frame);
        hasHeld_ = true;
    }
}

bool Recorder::stop(double now, std::string& error) {
    // Asks for the thread rather than active_: a recording that failed on the way still has one to
    // join, and its reason is reported below.
    if (!writer_.joinable()) {
        error = "not recording";
        return false;
    }
    active_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Shown end;
        end.at = now;
        end.last = true;
        // The marker goes in even when the queue is full, and no waiting frame is dropped for it.
        waiting_.push_back(std::move(end));
    }
    wake_.notify_all();
    writer_.join();
    bool ok = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) {
            error = error_;
            ok = false;
        } else if (written_ == 0) {
            error = "nothing was shown while recording";
            ok = false;
        }
    }
    // With the writer joined, the sink can be used from this thread. A failure in closing or
    // keeping discards the file as well.
    if (ok && !sink_->close(error)) ok = false;
    if (ok && !sink_->keep(error)) ok = false;
    if (!ok) sink_->discard();
    sink_.reset();
    return ok;
}

void Recorder::cancel() {
    active_ = false;
    if (writer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failed_ = true;
            // An earlier failure keeps its own reason.
            if (error_.empty()) error_ = "cancelled";
        }
        wake_.notify_all();
        writer_.join();
    }
    if (sink_) sink_->discard();
    sink_.reset();
}

bool Recorder::recording() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A failure leaves active_ set until stop() or cancel(), so both are needed.
    return active_ && !failed_;
}

std::string Recorder::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

long Recorder::frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

}  // namespace studio
