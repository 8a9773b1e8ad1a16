/*
 * Runs the render tool as a child process and follows its progress. renderCommand() turns the
 * settings into arguments; start() stores them and launches a thread, which reads the tool's
 * output line by line and picks the final state from its exit status. Callers read state,
 * progress, message and command under the mutex the thread writes them with, while a cancel
 * travels through a flag handed to the child process.
 */
#include "tools/studio/RenderTask.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/render/ChildProcess.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderJob.h"

namespace studio {

namespace {

constexpr const char* kRenderToolName = "sentrylume-render";

std::string directoryOfExecutable() {
    char path[PATH_MAX];
    // readlink() adds no terminating zero, so the string is built from the returned length. Where
    // /proc is not available the call fails and the result is empty.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string p(path, static_cast<std::size_t>(n));
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

// Compares device and inode, so a link and its target, or two spellings of one path, count as the
// same file. An empty path or one that cannot be examined matches nothing.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Six significant digits without trailing zeros: 120.0 becomes "120" and 127.5 stays "127.5".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

}  // namespace

std::string renderToolPath() {
    const std::string beside = directoryOfExecutable() + "/" + kRenderToolName;
    // A tool beside the running program wins over the path set at build time and over PATH.
    if (::access(beside.c_str(), X_OK) == 0) return beside;
#ifdef SENTRYLUME_RENDER_TOOL
    return SENTRYLUME_RENDER_TOOL;
#else
    return kRenderToolName;  // searched in PATH
#endif
}

std::string ownEffectPath() {
#ifdef SENTRYLUME_PLUGIN_DEFAULT
    return SENTRYLUME_PLUGIN_DEFAULT;
#else
    return {};
#endif
}

std::vector<std::string> renderCommand(const RenderSettings& s, const std::string& toolPath,
                                       const std::string& ownEffect) {
    // run() depends on --progress-lines: its parser expects that output.
    std::vector<std::string> argv = {toolPath, "--progress-lines"};
    // The plugin is named only when it is another file than ownEffect.
    if (!s.pluginPath.empty() && !sameFile(s.pluginPath, ownEffect))
        argv.insert(argv.end(), {"--plugin", s.pluginPath});
    if (!s.inputPath.empty()) argv.insert(argv.end(), {"-i", s.inputPath});
    argv.insert(argv.end(), {"-o", s.outputPath});
    // A size needs both sides above zero; otherwise, as with a bpm of 0, the option is left out
    // and the tool decides.
    if (s.width > 0 && s.height > 0)
        argv.insert(argv.end(), {"--size", std::to_string(s.width) + "x" + std::to_string(s.height)});
    if (s.bpm > 0) argv.insert(argv.end(), {"--bpm", number(s.bpm)});
    for (const auto& v : s.values) argv.insert(argv.end(), {"--set", v.first + "=" + v.second});
    return argv;
}

RenderTask::~RenderTask() {
    // Without the flag the join would last until the whole render is done; with it, only until the
    // tool has stopped.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

bool RenderTask::start(const RenderSettings& settings) {
    if (state() == State::Running) return false;
    // A finished run leaves its thread joinable, and assigning over a joinable std::thread would
    // terminate the program.
    if (worker_.joinable()) worker_.join();
    settings_ = settings;
    cancel_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set before the thread exists: set later, it could overwrite the result of a run that
        // failed at once.
        state_ = State::Running;
        done_ = 0;
        total_ = -1;
        message_.clear();
        command_ = renderCommand(settings_, toolPath_, ownEffect_);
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
    // -1 stands for a length not known, either because no progress has come yet or because the
    // tool gave no total.
    if (total_ <= 0) return -1.0f;
    return static_cast<float>(done_) / static_cast<float>(total_);
}

std::string RenderTask::message() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return message_;
}

std::vector<std::string> RenderTask::command() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return command_;
}

void RenderTask::run() {
    const std::vector<std::string> argv = command();
    render::ErrorCapture errors;  // what the tool says outside its progress lines (bad arguments)
    render::ChildProcess tool;
    tool.setCancel(&cancel_);
    tool.redirectStderr(errors.fd());
    if (!tool.start(argv, render::ChildProcess::Pipe::FromStdout)) {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = State::Failed;
        message_ = "cannot run " + argv[0] + ": " + tool.error();
        return;
    }
    std::string pending;
    char buffer[4096];
    bool stopAsked = false;
    for (;;) {
        const std::size_t n = tool.readSome(buffer, sizeof buffer);
        if (n == 0) {
            // Reading nothing means either the end of the output or a cancel that cut the wait
            // short. Only a cancelled tool that is still running is worth reading further.
            if (!tool.cancelled() || !tool.running()) break;
            // Cancelled: the tool stops as on Ctrl-C and keeps what it made; its last lines
            // still come, so keep reading until it closes its output.
            if (!stopAsked) tool.interrupt();
            stopAsked = true;
            // The request has been passed on, so the flag is taken away and later reads can wait
            // for output again.
            tool.setCancel(nullptr);
            continue;
        }
        pending.append(buffer, n);
        // A read may end in the middle of a line. With "ab\ncd" in pending, "ab" is handled and
        // erased with its newline, and "cd" waits for the next read.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            render::ProgressLine line;
            if (!render::parseProgressLine(pending.substr(0, end), line)) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            if (line.isProgress) {
                done_ = line.done;
                total_ = line.total > 0 ? line.total : -1;
            } else {
                message_ = line.message;
            }
        }
    }
    const int status = tool.finish();
    std::lock_guard<std::mutex> lock(mutex_);
    // Success is tested first: a tool that completed before the interrupt took effect counts as
    // done, even when a stop was asked for.
    if (status == render::kExitOk) {
        state_ = State::Done;
        message_ = "rendered " + settings_.outputPath;
    } else if (status == render::kExitInterrupted || stopAsked) {
        state_ = State::Cancelled;
        message_ = "cancelled; " + settings_.outputPath + " keeps the frames rendered so far";
    } else {
        state_ = State::Failed;
        // The last message from the progress lines says most; the captured error output comes
        // next, and a general text only when both are empty.
        if (message_.empty()) message_ = errors.text();
        if (message_.empty()) message_ = "the render failed";
    }
}

}  // namespace studio
