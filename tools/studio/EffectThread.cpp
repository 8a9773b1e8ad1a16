/*
 * Draws frames in a loop on a worker thread and hands them to readers through a few texture slots.
 * Each pass runs the queued tasks, claims a free slot, waits for the readers' fences on it, draws,
 * waits for the frame's own fence and publishes the slot as ready; acquire() then turns ready into
 * shown, which lets the loop claim again. One mutex guards the queue, the slot indices and the
 * statistics, while the draw callback and the size are touched on the worker alone, so the setters
 * change them by posting tasks.
 */
#include "tools/studio/EffectThread.h"

#include <chrono>
#include <future>

#include "gl/GL.h"
#include "tools/render/EffectHost.h"

namespace studio {

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

GLsync toSync(void* p) { return static_cast<GLsync>(p); }

// A frame's fence, waited for on the effect thread in short steps so a stop is never held up.
void waitFence(GLsync fence, const std::atomic<bool>& stop) {
    constexpr GLuint64 kStepNs = 50'000'000;
    GLbitfield flags = GL_SYNC_FLUSH_COMMANDS_BIT;
    while (!stop.load()) {
        const GLenum status = glClientWaitSync(fence, flags, kStepNs);
        // Anything but a timeout ends the wait, a failed wait included, so an error cannot keep
        // the loop here.
        if (status != GL_TIMEOUT_EXPIRED) return;
        // The first wait has already flushed the commands, so later steps need not flush again.
        flags = 0;
    }
}

}  // namespace

bool EffectThread::start(Context context, std::string& error) {
    if (running()) return true;
    // Cleared here so that the thread can be started again after a stop().
    stop_ = false;
    std::promise<bool> started;
    std::future<bool> current = started.get_future();
    // The context is copied because the thread outlives this call; the promise can be a reference
    // because start() blocks on its future.
    thread_ = std::thread([this, context, &started] {
        if (!context.makeCurrent || !context.makeCurrent()) {
            started.set_value(false);
            return;
        }
        started.set_value(true);
        run(context);
    });
    if (!current.get()) {
        // Joining makes running() false again, so a later start() can try anew.
        thread_.join();
        error = "the effect thread cannot use a GL context shared with the window's";
        return false;
    }
    return true;
}

void EffectThread::stop(const Task& cleanup) {
    if (!running()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cleanup) {
            queue_.push_back(Queued{-1, cleanup});
            ++posted_;
        }
        // Set under the mutex, so a waiter cannot check its condition, miss the change and then
        // sleep through the notification.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void EffectThread::post(Task task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(Queued{-1, std::move(task)});
        ++posted_;
    }
    wake_.notify_all();
}

void EffectThread::postLatest(int key, Task task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Queued& q : queue_)
            if (q.key == key) {
                // The replacement keeps the old task's place in the queue and posted_ stays as it
                // is: one entry runs once, and call() relies on the two counts matching.
                q.task = std::move(task);
                return;
            }
        queue_.push_back(Queued{key, std::move(task)});
        ++posted_;
    }
    wake_.notify_all();
}

void EffectThread::call(const Task& task) {
    if (!running()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.push_back(Queued{-1, task});
    // The task's number in posting order: with 5 posted before, mine is 6, and the wait ends once
    // ran_ reaches 6. Called from the effect thread itself this would never return, as that thread
    // has to run the task.
    const long mine = ++posted_;
    wake_.notify_all();
    ranTask_.wait(lock, [&] { return ran_ >= mine || !running(); });
}

void EffectThread::setDraw(Draw draw, Finished finished) {
    // Both callbacks change in one task between frames, so a frame never sees the new one paired
    // with the old.
    post([this, draw = std::move(draw), finished = std::move(finished)] {
        draw_ = draw;
        finished_ = finished;
    });
}

void EffectThread::setSize(int width, int height) {
    post([this, width, height] {
        width_ = width;
        height_ = height;
    });
}

bool EffectThread::runTasks() {
    std::deque<Queued> tasks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The queue is emptied in one swap and the tasks run unlocked, so a task may post more;
        // those wait for the next runTasks().
        tasks.swap(queue_);
    }
    for (Queued& q : tasks) {
        q.task();
        std::lock_guard<std::mutex> lock(mutex_);
        ++ran_;
    }
    if (!tasks.empty()) ranTask_.notify_all();
    return !tasks.empty();
}

// A slot neither waiting to be shown nor shown. Until the window has taken the last finished
// frame no new one starts: a frame nobody sees would only take the cores from the window.
int EffectThread::claimSlot() {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return stop_.load() || !queue_.empty() || ready_ < 0; });
    if (stop_ || ready_ >= 0) return -1;
    // Nothing is ready at this point, so only the shown slot is barred: with 0 shown, slot 1 is
    // taken.
    for (int i = 0; i < kOutputs; ++i)
        if (i != shown_) {
            drawing_ = i;
            return i;
        }
    return -1;
}

// Waits (on the GPU) until every reader has finished with the slot's texture, then gives it the
// current size.
bool EffectThread::prepareSlot(Slot& slot) {
    void* reads[kMaxReaders];
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int r = 0; r < kMaxReaders; ++r) {
            reads[r] = slot.reads[r];
            // Taking the fences out under the lock makes this function their sole owner, so each
            // is deleted once.
            slot.reads[r] = nullptr;
        }
    }
    for (void* f : reads)
        if (f) {
            glWaitSync(toSync(f), 0, GL_TIMEOUT_IGNORED);
            glDeleteSync(toSync(f));
        }
    // The textures are kept from frame to frame and remade only when the size has changed.
    if (slot.texture && slot.width == width_ && slot.height == height_) return true;
    std::string error;
    const bool complete = render::makeOutputTarget(width_, height_, slot.texture, slot.fbo, error);
    slot.width = width_;
    slot.height = height_;
    if (!complete) {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = error;
    }
    return complete;
}

void EffectThread::run(Context context) {
    const Clock::time_point origin = Clock::now();
    for (;;) {
        runTasks();
        if (stop_) break;
        if (!draw_ || width_ <= 0 || height_ <= 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            // A draw callback or a size can only arrive as a task, so a filled queue is the one
            // thing besides a stop worth waking for.
            wake_.wait(lock, [this] { return stop_.load() || !queue_.empty(); });
            continue;
        }
        const int index = claimSlot();
        if (index < 0) continue;  // tasks came in first, or the end
        Slot& slot = slots_[index];
        if (!prepareSlot(slot)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        const Clock::time_point start = Clock::now();
        std::string error;
        const bool drawn = draw_(slot.fbo, slot.width, slot.height, error);
        // The delay falls before the end time is taken, so the statistics count it as part of the
        // frame's cost.
        if (extraDelay_.load() > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(extraDelay_.load()));
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        waitFence(fence, stop_);
        const Clock::time_point end = Clock::now();
        if (!drawn) {
            // The fence was never stored in the slot, so nobody else would delete it.
            glDeleteSync(fence);
            std::unique_lock<std::mutex> lock(mutex_);
            error_ = error;
            drawing_ = -1;
            // A failing effect is not retried at full speed.
            wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_.load(); });
            continue;
        }
        long serial = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            serial = ++serial_;
        }
        // Called without the mutex and before the slot becomes ready, so a slow callback does not
        // block the window and the frame cannot be shown or redrawn meanwhile.
        if (finished_) finished_(slot.fbo, slot.width, slot.height, serial);
        std::lock_guard<std::mutex> lock(mutex_);
        slot.serial = serial;
        slot.done = fence;
        ready_ = index;
        drawing_ = -1;
        // Both arrays are rings indexed by the frame count: with 8 entries, frame 10 overwrites
        // entry 2.
        frameSeconds_[frames_ % kStatsFrames] = seconds(start, end);
        finishedAt_[frames_ % kStatsFrames] = seconds(origin, end);
        ++frames_;
        totalSeconds_ += seconds(start, end);
        error_.clear();
    }
    // A cleanup queued after the loop's last runTasks() still runs here, while the context is
    // current and the textures exist.
    runTasks();
    releaseSlots();
    if (context.release) context.release();
    std::lock_guard<std::mutex> lock(mutex_);
    ranTask_.notify_all();
}

// Needs the context current, so it has to come before the context's release.
void EffectThread::releaseSlots() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& s : slots_) {
        if (s.done) glDeleteSync(toSync(s.done));
        for (void*& f : s.reads)
            if (f) glDeleteSync(toSync(f));
        if (s.fbo) glDeleteFramebuffers(1, &s.fbo);
        if (s.texture) glDeleteTextures(1, &s.texture);
        s = Slot{};
    }
    ready_ = shown_ = drawing_ = -1;
}

EffectThread::Output EffectThread::acquire() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ready_ >= 0) {
        Slot& next = slots_[ready_];
        // A zero timeout only polls; if the fence has not passed, the previously shown slot is
        // returned again.
        const GLenum status = glClientWaitSync(toSync(next.done), 0, 0);
        if (status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED) {
            glDeleteSync(toSync(next.done));
            next.done = nullptr;
            shown_ = ready_;
            ready_ = -1;
            // Clearing ready_ is what claimSlot() waits for, so the next frame can start now.
            wake_.notify_all();
        }
    }
    Output out;
    if (shown_ >= 0) {
        const Slot& s = slots_[shown_];
        out.texture = s.texture;
        out.width = s.width;
        out.height = s.height;
        out.serial = s.serial;
    }
    return out;
}

void EffectThread::readDone(int reader) {
    if (reader < 0 || reader >= kMaxReaders) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (shown_ < 0) return;
    Slot& s = slots_[shown_];
    // A later fence in the same context passes only after the earlier one: keep the newest.
    if (s.reads[reader]) glDeleteSync(toSync(s.reads[reader]));
    s.reads[reader] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

EffectThread::Stats EffectThread::stats() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Stats s;
    s.frames = frames_;
    s.totalSeconds = totalSeconds_;
    const long n = std::min<long>(frames_, kStatsFrames);
    if (n == 0) return s;
    double total = 0.0;
    // Walks back from the newest entry: with 10 frames finished it reads entries 1, 0, 7 and so on
    // down to 2.
    for (long i = 0; i < n; ++i) total += frameSeconds_[(frames_ - 1 - i) % kStatsFrames];
    s.effectMs = 1000.0 * total / static_cast<double>(n);
    if (n > 1) {
        // From the oldest kept finish to the newest there are n - 1 intervals: 8 frames spanning
        // 0.14 s give 7 / 0.14 = 50 per second.
        const double span = finishedAt_[(frames_ - 1) % kStatsFrames] - finishedAt_[(frames_ - n) % kStatsFrames];
        if (span > 0.0) s.effectFps = static_cast<double>(n - 1) / span;
    }
    return s;
}

// Returns a copy made under the lock; the text goes back to empty once a frame succeeds.
std::string EffectThread::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

}  // namespace studio
