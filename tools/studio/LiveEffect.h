// The loaded effect as the window sees it: a Preview that lives on the effect thread. The window
// keeps its own copy of the parameter values (what the panel shows and edits) and sends changes,
// source frames, the beat and size changes through the thread's queue; it reads back the newest
// finished output, the effect's display strings as of its last frame, and its real time per
// frame. Recording takes each finished frame's pixels on the effect thread, where its fence has
// already passed.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tools/render/RgbaImage.h"
#include "tools/studio/BeatClock.h"
#include "tools/studio/EffectThread.h"
#include "tools/studio/ParamModel.h"
#include "tools/studio/Preview.h"
#include "tools/studio/Recorder.h"

namespace studio {

class LiveEffect {
public:
    // `now` is the window's clock (seconds), read on the effect thread for the beat and for
    // recording.
    explicit LiveEffect(std::function<double()> now) : now_(std::move(now)) {}
    ~LiveEffect() { stop(); }
    LiveEffect(const LiveEffect&) = delete;
    LiveEffect& operator=(const LiveEffect&) = delete;

    bool start(EffectThread::Context context, std::string& error);
    // Releases the instance on the effect thread and ends it.
    void stop();

    // Loads an FFGL effect (on the effect thread; waits). The panel's model starts from its values.
    bool load(const std::string& path, std::string& error);
    bool loaded() const { return loaded_; }
    std::string pluginName() const { return pluginName_; }
    const std::string& path() const { return path_; }
    // What the effect logged since the last call (safe beside the effect thread).
    std::vector<std::string> takeLogs() { return preview_.takeLogs(); }
    // The window's copy: edit it, then send() what the edit returned.
    ParamModel& model() { return model_; }
    const ParamModel& model() const { return model_; }
    void send(const std::vector<ParamValue>& changes);
    void send(const ParamValue& change) { send(std::vector<ParamValue>{change}); }
    // The effect's display string as of its last frame.
    std::string display(unsigned index) const;

    // A new instance at this output size, given every current value. Errors show in error().
    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    bool hasInstance() const { return loaded_ && width_ > 0 && height_ > 0; }

    // The source's newest frame (bottom-up, premultiplied); an older one not yet drawn is dropped.
    void input(render::RgbaImage frame);
    void dropInput();
    void beat(const BeatClock& beat);
    void setExtraDelay(double seconds) { thread_.setExtraDelay(seconds); }

    EffectThread::Output acquire() { return thread_.acquire(); }
    void readDone(int reader) { thread_.readDone(reader); }
    EffectThread::Stats stats() const { return thread_.stats(); }
    // The last draw or instance failure, or "".
    std::string error() const;

    // The newest finished frame, top-down with straight alpha (waits for the effect thread).
    bool readOutput(render::RgbaImage& image);
    // Finished frames go to this recorder while it records (nullptr: none).
    void record(Recorder* recorder);

private:
    bool draw(unsigned fbo, std::string& error);
    void finished(unsigned fbo, int width, int height);
    void refreshDisplays();

    std::function<double()> now_;
    EffectThread thread_;
    ParamModel model_;
    bool loaded_ = false;
    std::string pluginName_;
    std::string path_;
    int width_ = 0, height_ = 0;

    // The effect thread's.
    Preview preview_;
    BeatClock beat_;
    bool displaysStale_ = true;
    unsigned lastFbo_ = 0;
    int lastWidth_ = 0, lastHeight_ = 0;

    mutable std::mutex mutex_;  // what both threads read
    std::vector<std::string> displays_;
    std::string error_;
    Recorder* recorder_ = nullptr;
};

}  // namespace studio
