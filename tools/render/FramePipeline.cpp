/*
 * Passes frame pointers between threads through two rings, one of empty buffers and one of filled
 * ones, under a single mutex and condition variable. The reader's thread takes an empty buffer,
 * has the source fill it and queues it; the writer's thread takes a filled one, hands it to the
 * sink and returns it. Finishing a queue lets its consumer drain it, while closing it turns both
 * sides away even with frames still queued.
 */
#include "tools/render/FramePipeline.h"

#include <chrono>

#include "tools/render/ChildProcess.h"
#include "tools/render/FrameSink.h"
#include "tools/render/FrameSource.h"

namespace render {

FrameQueue::FrameQueue(std::size_t buffers) : buffers_(buffers) {
    // Each ring has room for every buffer, so a push cannot overwrite an entry while a buffer sits
    // in one ring at a time. With 3 slots, head 2 and count 1, the next push lands in slot (2 + 1)
    // % 3 = 0.
    empty_.slots.resize(buffers);
    filled_.slots.resize(buffers);
    for (RgbaImage& b : buffers_) empty_.push(&b);
}

template <typename Ready>
bool FrameQueue::waitUntil(std::unique_lock<std::mutex>& lock, const std::atomic<bool>* cancel, Ready ready) {
    if (!cancel) {
        changed_.wait(lock, ready);
        return true;
    }
    // wait_for returns what ready() says, so a frame that is already there is handed out even
    // after cancellation.
    while (!changed_.wait_for(lock, kCancelPoll, ready))
        if (cancel->load(std::memory_order_relaxed)) return false;
    return true;
}

RgbaImage* FrameQueue::takeEmpty(const std::atomic<bool>* cancel) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!waitUntil(lock, cancel, [this] { return closed_ || empty_.count > 0; })) return nullptr;
    return closed_ ? nullptr : empty_.pop();
}

void FrameQueue::pushFilled(RgbaImage* frame) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        filled_.push(frame);
    }
    changed_.notify_all();
}

void FrameQueue::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

RgbaImage* FrameQueue::takeFilled(const std::atomic<bool>* cancel) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!waitUntil(lock, cancel, [this] { return closed_ || finished_ || filled_.count > 0; })) return nullptr;
    // A finished queue holding two frames returns both, and the third call gets nullptr. The count
    // test also keeps pop() from taking the unsigned count below zero.
    return closed_ || filled_.count == 0 ? nullptr : filled_.pop();
}

void FrameQueue::giveBack(RgbaImage* frame) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        empty_.push(frame);
    }
    changed_.notify_all();
}

void FrameQueue::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

void FrameReader::start() { thread_ = std::thread(&FrameReader::run, this); }

void FrameReader::run() {
    while (RgbaImage* frame = queue_.takeEmpty()) {
        if (!source_.next(*frame)) {
            queue_.giveBack(frame);
            ended_ = true;
            break;
        }
        queue_.pushFilled(frame);
    }
    // Reached after a close as well as at the end of input, so a waiting consumer is always
    // released.
    queue_.finish();
    {
        std::lock_guard<std::mutex> lock(exitMutex_);
        exited_ = true;
    }
    exitChanged_.notify_all();
}

RgbaImage* FrameReader::next() { return queue_.takeFilled(cancel_); }

void FrameReader::stop() {
    if (!thread_.joinable()) return;
    queue_.close();
    {
        // A file's decoder delivers the frame being read within milliseconds; a live source may
        // have nothing to say for much longer. A decoder blocked in open() on a FIFO does not hear
        // the first interrupt; the second kills it.
        std::unique_lock<std::mutex> lock(exitMutex_);
        // std::thread has no timed join, so exited_ stands in for one. A thread that stays blocked
        // is interrupted after about 250 ms and again at about 500 ms; the join then waits without
        // limit.
        for (int i = 0; i < 2 && !exitChanged_.wait_for(lock, kGrace, [this] { return exited_; }); ++i)
            source_.interrupt();
    }
    thread_.join();
}

void FrameWriter::start() { thread_ = std::thread(&FrameWriter::run, this); }

void FrameWriter::run() {
    while (RgbaImage* frame = queue_.takeFilled()) {
        if (!sink_.write(*frame, error_)) {
            failed_ = true;
            // The producer learns of it when it next asks for a buffer.
            queue_.close();
            return;
        }
        ++written_;
        queue_.giveBack(frame);
    }
}

bool FrameWriter::finish(std::string& error) {
    if (thread_.joinable()) {
        queue_.finish();
        thread_.join();
    }
    if (failed_) error = error_;
    return !failed_;
}

bool FrameWriter::abandon(std::string& error) {
    if (thread_.joinable()) {
        // A write already under way still completes, and its failure is reported here.
        queue_.close();
        thread_.join();
    }
    if (failed_) error = error_;
    return !failed_;
}

}  // namespace render
