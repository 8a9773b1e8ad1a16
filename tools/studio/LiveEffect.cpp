/*
 * Runs a loaded effect on its own thread while the window steers it through that thread's queue.
 * Setters such as send, resize and input post a task and return at once; load and readOutput wait,
 * so they may fill the caller's variables by reference. The effect instance, the beat and the last
 * output belong to the effect thread and need no lock, while the mutex guards the display strings,
 * the error and the recorder pointer. An effect must be loaded and then given a size before it can
 * draw.
 */
#include "tools/studio/LiveEffect.h"

#include <memory>

#include "gl/GL.h"

namespace studio {

namespace {
// Keys of the queue's replaceable tasks: only the newest of each matters.
constexpr int kInputTask = 1;
constexpr int kBeatTask = 2;
}  // namespace

bool LiveEffect::start(EffectThread::Context context, std::string& error) {
    if (!thread_.start(std::move(context), error)) return false;
    thread_.setDraw([this](unsigned fbo, int, int, std::string& e) { return draw(fbo, e); },
                    [this](unsigned fbo, int width, int height, long) { finished(fbo, width, height); });
    return true;
}

// The instance is released by a task on the effect thread, where it was created. Clearing loaded_
// turns later resize calls into no-ops.
void LiveEffect::stop() {
    thread_.stop([this] { preview_.release(); });
    loaded_ = false;
}

bool LiveEffect::load(const std::string& path, std::string& error) {
    bool ok = false;
    ParamModel model;
    std::string name;
    // The results go into locals first, so model_ and the names are only ever touched by the
    // calling thread.
    thread_.call([&] {
        preview_.release();
        ok = preview_.load(path, error);
        if (ok) {
            model = preview_.model();
            name = preview_.pluginName();
        }
        displaysStale_ = true;
    });
    loaded_ = ok;
    // A fresh load has no output size, so hasInstance stays false until the window calls resize.
    width_ = height_ = 0;
    if (!ok) {
        model_ = ParamModel();
        return false;
    }
    model_ = std::move(model);
    pluginName_ = name;
    path_ = path;
    thread_.setSize(0, 0);
    return true;
}

void LiveEffect::send(const std::vector<ParamValue>& changes) {
    if (changes.empty()) return;
    // The list is captured by copy because the task can run after the caller's vector is gone.
    thread_.post([this, changes] {
        preview_.send(changes);
        displaysStale_ = true;
    });
}

std::string LiveEffect::display(unsigned index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index < displays_.size() ? displays_[index] : std::string();
}

void LiveEffect::resize(int width, int height) {
    if (!loaded_) return;
    width_ = width;
    height_ = height;
    // The window's values, as they are now: the instance starts from what the panel shows.
    const std::vector<ParamValue> values = model_.allValues();
    thread_.post([this, width, height, values] {
        std::string error;
        if (!preview_.resize(width, height, error)) {
            std::lock_guard<std::mutex> lock(mutex_);
            error_ = error;
            return;
        }
        preview_.send(values);
        displaysStale_ = true;
    });
    thread_.setSize(width, height);
}

void LiveEffect::input(render::RgbaImage frame) {
    // Copying the task copies a pointer, not the pixels. dropInput uses the same key, so a drop
    // replaces a waiting frame and a frame replaces a waiting drop.
    auto shared = std::make_shared<render::RgbaImage>(std::move(frame));
    thread_.postLatest(kInputTask, [this, shared] { preview_.uploadInput(*shared); });
}

void LiveEffect::dropInput() {
    thread_.postLatest(kInputTask, [this] { preview_.dropInput(); });
}

void LiveEffect::beat(const BeatClock& beat) {
    thread_.postLatest(kBeatTask, [this, beat] { beat_ = beat; });
}

bool LiveEffect::draw(unsigned fbo, std::string& error) {
    if (!preview_.hasInstance()) {
        error = "no effect instance";
        return false;
    }
    // A tempo of 0 stands for a disabled beat; the bar phase is passed either way.
    const double bpm = beat_.enabled() ? beat_.bpm() : 0.0;
    if (!preview_.render(bpm, beat_.barPhase(now_()), error, fbo)) return false;
    if (displaysStale_) refreshDisplays();
    return true;
}

void LiveEffect::refreshDisplays() {
    // Built without the lock, so display() waits only for the final move. Slots are by parameter
    // index: with a colour at 1, 2 and 3 and a slider at 4 the list has five entries, and 2 and 3
    // stay empty because a colour is asked for by its first index.
    std::vector<std::string> displays;
    for (const Control& c : preview_.model().controls()) {
        if (displays.size() <= c.index[0]) displays.resize(c.index[0] + 1);
        displays[c.index[0]] = preview_.display(c.index[0]);
    }
    displaysStale_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    displays_ = std::move(displays);
}

void LiveEffect::finished(unsigned fbo, int width, int height) {
    lastFbo_ = fbo;
    lastWidth_ = width;
    lastHeight_ = height;
    Recorder* recorder = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        recorder = recorder_;
        // A finished frame shows that the instance works, so an earlier resize error no longer
        // applies.
        error_.clear();
    }
    if (!recorder || !recorder->recording()) return;
    // The frame's fence has passed: reading it back waits for nothing.
    render::RgbaImage image;
    image.resize(width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    recorder->add(std::move(image), now_());
}

std::string LiveEffect::error() const {
    // Fetched before locking, so mutex_ is not held during the call into the thread.
    const std::string drawError = thread_.error();
    std::lock_guard<std::mutex> lock(mutex_);
    return error_.empty() ? drawError : error_;
}

bool LiveEffect::readOutput(render::RgbaImage& image) {
    bool ok = false;
    // Between frames: the last finished output is not drawn into until the window has shown it.
    thread_.call([&] {
        if (!lastFbo_) return;
        image.resize(lastWidth_, lastHeight_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, lastFbo_);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, lastWidth_, lastHeight_, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        ok = true;
    });
    if (!ok) return false;
    // Flipping and unpremultiplying run on the caller's thread, so the effect thread is held only
    // for the read. Before the first finished frame the image is left untouched.
    render::flipRows(image);
    render::unpremultiply(image);
    return true;
}

void LiveEffect::record(Recorder* recorder) {
    std::lock_guard<std::mutex> lock(mutex_);
    recorder_ = recorder;
}

}  // namespace studio
