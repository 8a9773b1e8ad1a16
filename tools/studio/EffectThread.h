// The effect on a thread of its own, the way live hosts run it: the window never waits for it.
// The thread has its own GL context, shared with the window's, so the textures it draws into are
// the window's to show. Whatever the window wants done (parameter changes, source frames, a new
// size) goes through a queue and runs on the effect thread between frames. Each frame is drawn into
// one of a few output textures and fenced; the window shows the newest one whose fence has passed
// and keeps showing the one it has until then. A texture the window (or another reader, such as a
// projector's context) has shown is drawn into again only after the fence the reader put behind
// its drawing has passed.
//
// The effect's time per frame is measured on its own thread: from the start of the frame until its
// fence has passed, so it is what the frame really cost, not how long submitting it took.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace studio {

class EffectThread {
public:
    // A GL context shared with the window's, made current on the effect thread when it starts and
    // released when it ends.
    struct Context {
        std::function<bool()> makeCurrent;
        std::function<void()> release;
    };
    // Draws one frame into the bound framebuffer `fbo` of width x height; false with error set on
    // failure. Runs on the effect thread.
    using Draw = std::function<bool(unsigned fbo, int width, int height, std::string& error)>;
    // After a finished frame, on the effect thread with the frame's texture complete (for
    // recording: its pixels can be read at once). serial counts frames.
    using Finished = std::function<void(unsigned fbo, int width, int height, long serial)>;
    using Task = std::function<void()>;

    static constexpr int kOutputs = 3;
    // Readers of the output textures that fence their drawing (the window, a projector).
    static constexpr int kMaxReaders = 2;
    // Frames the time and rate readouts average over.
    static constexpr int kStatsFrames = 8;

    EffectThread() = default;
    ~EffectThread() { stop(); }
    EffectThread(const EffectThread&) = delete;
    EffectThread& operator=(const EffectThread&) = delete;

    // Starts the thread and waits until its context is current; false with error set when the
    // context cannot be made current there.
    bool start(Context context, std::string& error);
    // Runs the tasks still queued, then `cleanup` (when given) with the context current, deletes
    // the output textures and ends the thread. The window must not show an output any more.
    void stop(const Task& cleanup = nullptr);
    bool running() const { return thread_.joinable(); }

    // Runs on the effect thread before its next frame, in the order posted.
    void post(Task task);
    // As post, but replaces a task of the same key that has not run yet (the newest source frame
    // supersedes one the effect never got to).
    void postLatest(int key, Task task);
    // Posts and waits until the task has run.
    void call(const Task& task);

    // What is drawn and at which size; nothing is drawn until both are set. Taking effect before
    // the next frame.
    void setDraw(Draw draw, Finished finished = nullptr);
    void setSize(int width, int height);
    // Every frame takes this much longer (to try the window against a slow effect).
    void setExtraDelay(double seconds) { extraDelay_ = seconds; }

    // The window thread, with a context of the share group current. The newest output whose fence
    // has passed, checked without waiting; the one shown before until a newer one is done. An
    // output with texture 0 means nothing was drawn yet.
    struct Output {
        unsigned texture = 0;
        int width = 0, height = 0;
        long serial = 0;
    };
    Output acquire();
    // After a reader drew the acquired output with its context current: fences that drawing, so
    // the texture is drawn into again only once it has been read.
    void readDone(int reader);

    struct Stats {
        double effectMs = 0.0;      // what a frame costs, averaged over the last few
        double effectFps = 0.0;     // frames finished per second
        long frames = 0;            // frames finished since the start
        double totalSeconds = 0.0;  // what they cost together
    };
    Stats stats() const;
    // The last draw failure, or "".
    std::string error() const;

private:
    struct Slot {
        unsigned texture = 0, fbo = 0;
        int width = 0, height = 0;
        long serial = 0;
        void* done = nullptr;                  // the effect's fence on the frame
        void* reads[kMaxReaders] = {nullptr};  // the readers' fences on their drawing
    };
    struct Queued {
        int key;  // -1: none
        Task task;
    };
    void run(Context context);
    bool runTasks();
    int claimSlot();
    bool prepareSlot(Slot& slot);
    void releaseSlots();

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<double> extraDelay_{0.0};

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    long posted_ = 0, ran_ = 0;  // tasks, for call()
    std::condition_variable ranTask_;

    // Owned by the effect thread.
    Draw draw_;
    Finished finished_;
    int width_ = 0, height_ = 0;

    // Under mutex_.
    Slot slots_[kOutputs];
    int drawing_ = -1, ready_ = -1, shown_ = -1;
    long serial_ = 0;
    double frameSeconds_[kStatsFrames] = {};
    double finishedAt_[kStatsFrames] = {};
    long frames_ = 0;
    double totalSeconds_ = 0.0;
    std::string error_;
};

}  // namespace studio
