// "Render…": the render tool run as a child process with the studio's current source, size, beat,
// parameter values and effect module, so the file is what sentrylume-render makes from the same
// preset. Progress comes from the tool's --progress-lines output; cancelling asks it to stop,
// which keeps the frames rendered so far. The window polls progress and may cancel.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace studio {

struct RenderSettings {
    std::string inputPath;  // a file or a folder of images; "" renders without input
    std::string outputPath;
    int width = 0, height = 0;                                // 0: the input's size
    double bpm = 0.0;                                         // 0: no beat
    std::vector<std::pair<std::string, std::string>> values;  // as a preset lists them
    std::string pluginPath;                                   // the module the studio has loaded
};

// Where the render tool and the build's own effect are: the tool beside this executable (an
// installed bin/ folder), else where this build made it.
std::string renderToolPath();
std::string ownEffectPath();

// The tool's command line for these settings. The module goes along as --plugin unless it is the
// build's own effect (ownEffect, compared as files): the tool's linked-in copy of that renders the
// same frames bit for bit from run to run.
std::vector<std::string> renderCommand(const RenderSettings& settings, const std::string& toolPath,
                                       const std::string& ownEffect);

class RenderTask {
public:
    enum class State { Idle, Running, Done, Failed, Cancelled };

    RenderTask() = default;
    // Another tool or effect than this build's (tests).
    RenderTask(std::string toolPath, std::string ownEffect)
        : toolPath_(std::move(toolPath)), ownEffect_(std::move(ownEffect)) {}
    ~RenderTask();
    // False when a render is already running.
    bool start(const RenderSettings& settings);
    void cancel() { cancel_ = true; }
    State state() const;
    // 0..1, or -1 while the length is unknown.
    float progress() const;
    // The last line the tool reported (its summary, or why it failed).
    std::string message() const;
    const std::string& outputPath() const { return settings_.outputPath; }
    // The command the last start() ran.
    std::vector<std::string> command() const;

private:
    void run();

    std::string toolPath_ = renderToolPath();
    std::string ownEffect_ = ownEffectPath();
    RenderSettings settings_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    mutable std::mutex mutex_;
    State state_ = State::Idle;
    long done_ = 0, total_ = -1;
    std::string message_;
    std::vector<std::string> command_;
};

}  // namespace studio
