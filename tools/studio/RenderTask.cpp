#include "tools/studio/RenderTask.h"

#include "tools/render/RenderJob.h"
#include "tools/render/RenderOptions.h"

namespace studio {

RenderTask::~RenderTask() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

bool RenderTask::start(const RenderSettings& settings) {
    if (state() == State::Running) return false;
    if (worker_.joinable()) worker_.join();
    settings_ = settings;
    cancel_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = State::Running;
        done_ = 0;
        total_ = -1;
        message_.clear();
    }
    worker_ = std::thread([this] { run(); });
    return true;
}

RenderTask::State RenderTask::state() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

float RenderTask::progress() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (total_ <= 0) return -1.0f;
    return static_cast<float>(done_) / static_cast<float>(total_);
}

std::string RenderTask::message() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return message_;
}

void RenderTask::run() {
    render::RenderOptions o;
    o.inputPath = settings_.inputPath;
    o.outputPath = settings_.outputPath;
    o.width = settings_.width;
    o.height = settings_.height;
    o.bpm = settings_.bpm;
    o.sets = settings_.values;
    o.quiet = true;

    render::RenderCallbacks callbacks;
    callbacks.cancel = &cancel_;
    callbacks.progress = [this](render::RenderStage, long done, long total) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = done;
        total_ = total;
    };
    callbacks.message = [this](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        message_ = line;
    };
    // Input and output kinds from the paths, as the command line decides them (a folder of
    // images in; a video, or PNG frames for "dir/" or "name.png", out).
    std::string error;
    const int status = render::classifyPaths(o, error) ? render::runRender(o, callbacks) : render::kExitUsage;
    if (!error.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        message_ = error;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (status == render::kExitOk) {
        state_ = State::Done;
        message_ = "rendered " + settings_.outputPath;
    } else if (status == render::kExitInterrupted) {
        state_ = State::Cancelled;
        message_ = "cancelled; " + settings_.outputPath + " keeps the frames rendered so far";
    } else {
        state_ = State::Failed;
        if (message_.empty()) message_ = "the render failed";
    }
}

}  // namespace studio
