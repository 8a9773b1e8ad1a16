// The renderer's three stages running side by side: a reader thread pulls decoded frames from the
// input, the calling thread (which owns the GL context) runs the effect, and a writer thread hands
// finished frames to the output. Frames travel in a fixed set of buffers that go round and round,
// so once every buffer has its size a frame allocates nothing.
//
// Threads. A FrameQueue is shared by exactly one producer and one consumer; every member is
// guarded by its mutex. FrameReader and FrameWriter are driven from the calling thread only; the
// source (sink) they wrap is used by their thread alone between start and the join in
// stop()/finish(), except FrameSource::interrupt(), which is safe from any thread.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/render/RgbaImage.h"

namespace render {

class FrameSink;
class FrameSource;

class FrameQueue {
public:
    explicit FrameQueue(std::size_t buffers);
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // Producer: a free buffer (its old contents and size kept), waiting while all are in use;
    // nullptr once the queue is closed, or soon after *cancel becomes true.
    RgbaImage* takeEmpty(const std::atomic<bool>* cancel = nullptr);
    // Producer: hands a filled buffer to the consumer, in order.
    void pushFilled(RgbaImage* frame);
    // Producer: no more frames; the consumer still gets those already pushed.
    void finish();
    // Consumer: the oldest filled buffer, waiting while there is none; nullptr once finished and
    // drained, or closed, or soon after *cancel becomes true.
    RgbaImage* takeFilled(const std::atomic<bool>* cancel = nullptr);
    // Consumer: returns a buffer for reuse.
    void giveBack(RgbaImage* frame);
    // Either side: stop now. Every wait returns at once, with nullptr, from here on.
    void close();

private:
    // Waits until ready() holds or *cancel becomes true (looked at every kCancelPoll: a signal
    // handler sets it and cannot notify). False when cancelled.
    template <typename Ready>
    bool waitUntil(std::unique_lock<std::mutex>& lock, const std::atomic<bool>* cancel, Ready ready);

    // A fixed ring of pointers: pushing and popping never allocates.
    struct Ring {
        std::vector<RgbaImage*> slots;
        std::size_t head = 0, count = 0;
        void push(RgbaImage* p) { slots[(head + count++) % slots.size()] = p; }
        RgbaImage* pop() {
            RgbaImage* p = slots[head];
            head = (head + 1) % slots.size();
            --count;
            return p;
        }
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RgbaImage> buffers_;
    Ring empty_, filled_;
    bool finished_ = false, closed_ = false;
};

// Decodes ahead on a thread of its own.
class FrameReader {
public:
    // Frames ahead of the effect: one being decoded, one waiting, one being uploaded.
    static constexpr std::size_t kBuffers = 3;

    // Once *cancel becomes true, next() stops waiting (the source should watch it too).
    explicit FrameReader(FrameSource& source, const std::atomic<bool>* cancel = nullptr)
        : source_(source), queue_(kBuffers), cancel_(cancel) {}
    ~FrameReader() { stop(); }
    void start();
    // The next frame, waiting for it; nullptr at the end of the input (ended() is then true and the
    // source's error() says whether something went wrong) or once cancelled. Give it back before
    // asking for more than kBuffers - 1 at a time.
    RgbaImage* next();
    void giveBack(RgbaImage* frame) { queue_.giveBack(frame); }
    // The input ran out (or failed) by itself, as opposed to being stopped.
    bool ended() const { return ended_; }
    // Stops reading early and joins: wakes the thread, and interrupts a decoder that still keeps it
    // waiting after a moment (a stalled stream), twice if need be. A decoder that is merely ahead
    // is left to the source's own stop(), which lets it exit quietly.
    void stop();

private:
    void run();
    static constexpr std::chrono::milliseconds kGrace{250};

    FrameSource& source_;
    FrameQueue queue_;
    const std::atomic<bool>* cancel_;
    std::thread thread_;
    bool ended_ = false;  // written by the thread before finish(), read after takeFilled() saw it
    std::mutex exitMutex_;
    std::condition_variable exitChanged_;
    bool exited_ = false;  // under exitMutex_
};

// Writes behind on a thread of its own.
class FrameWriter {
public:
    // One frame being written, one waiting, one being filled by the readback.
    static constexpr std::size_t kBuffers = 3;

    // Once *cancel becomes true, take() stops waiting (the sink should watch it too).
    explicit FrameWriter(FrameSink& sink, const std::atomic<bool>* cancel = nullptr)
        : sink_(sink), queue_(kBuffers), cancel_(cancel) {}
    ~FrameWriter() {
        std::string ignored;
        abandon(ignored);
    }
    void start();
    // A buffer to fill with the next frame, waiting while the sink is behind; nullptr when
    // writing failed (finish() then gives the sink's error) or once cancelled.
    RgbaImage* take() { return queue_.takeEmpty(cancel_); }
    // Queues a filled buffer for writing.
    void write(RgbaImage* frame) { queue_.pushFilled(frame); }
    // Writes everything queued and joins. False with error set when a write failed.
    bool finish(std::string& error);
    // Stops without writing what is still queued, and joins. False with error set when a write
    // had failed.
    bool abandon(std::string& error);
    // Frames the sink accepted.
    long written() const { return written_; }

private:
    void run();

    FrameSink& sink_;
    FrameQueue queue_;
    const std::atomic<bool>* cancel_;
    std::thread thread_;
    long written_ = 0;     // thread only until joined
    bool failed_ = false;  // likewise
    std::string error_;
};

}  // namespace render
