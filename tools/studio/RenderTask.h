// "Render…": the render tool's own job run on a background thread with the studio's current
// source, size, beat and parameter values, so the file matches what sentrylume-render makes from
// the same preset. The window polls progress and may cancel.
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
};

class RenderTask {
public:
    enum class State { Idle, Running, Done, Failed, Cancelled };

    ~RenderTask();
    // False when a render is already running.
    bool start(const RenderSettings& settings);
    void cancel() { cancel_ = true; }
    State state() const;
    // 0..1, or -1 while the length is unknown.
    float progress() const;
    // The last line the job reported (its summary, or why it failed).
    std::string message() const;
    const std::string& outputPath() const { return settings_.outputPath; }

private:
    void run();

    RenderSettings settings_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    mutable std::mutex mutex_;
    State state_ = State::Idle;
    long done_ = 0, total_ = -1;
    std::string message_;
};

}  // namespace studio
