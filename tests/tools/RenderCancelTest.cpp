// Ctrl-C while the input is silent: a FIFO nobody writes to, a UDP port nobody sends to, a stream
// whose sender stopped. Whatever stage the tool waits in (probe, decoder, encoder), the first
// SIGINT or SIGTERM ends it, its children end with it (read from the process table), and the
// output folder holds no hidden partial file; a video that had frames is kept, playable.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/tools/ToolRunner.h"
#include "tools/render/ChildProcess.h"
#include "tools/render/EmergencyStop.h"
#include "tools/render/RenderJob.h"
#include "tools/render/RenderMessages.h"

using tooltest::kIdentity;
using tooltest::TempDir;
using tooltest::with;
namespace messages = render::messages;
using Clock = std::chrono::steady_clock;

namespace {

// The tool stops in about a tenth of a second (a cancelled wait looks at its flag every 50 ms,
// and a child that ignores SIGTERM is killed 250 ms later). The bound is three times the second
// the tool promises, for a machine busy with builds; what it catches is a tool that waits on.
constexpr auto kStopBound = std::chrono::seconds(3);
// Long enough for ffmpeg to start and reach the stage under test on a loaded machine.
constexpr auto kStageBound = std::chrono::seconds(60);

std::string readText(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A process as the table shows it; the start time tells a survivor from a new process that got
// the same id.
struct ProcessEntry {
    pid_t pid = 0;
    std::string name;
    unsigned long long startTime = 0;
    char state = 0;
};

bool readProcess(pid_t pid, ProcessEntry& entry) {
    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return false;
    entry.pid = pid;
    entry.name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    // state, then 18 fields to the start time.
    rest >> entry.state;
    std::string skip;
    for (int i = 0; i < 18; ++i) rest >> skip;
    rest >> entry.startTime;
    return !rest.fail();
}

// The children of a process, from every one of its threads (a child is listed under the thread
// that started it).
std::vector<ProcessEntry> childrenOf(pid_t parent) {
    std::vector<ProcessEntry> children;
    const std::string tasks = "/proc/" + std::to_string(parent) + "/task";
    for (const std::string& task : tooltest::listFolder(tasks)) {
        std::istringstream ids(readText(tasks + "/" + task + "/children"));
        for (pid_t pid; ids >> pid;) {
            ProcessEntry e;
            if (readProcess(pid, e)) children.push_back(e);
        }
    }
    return children;
}

// Those of the given processes that still run (a zombie waiting for its new parent to reap it
// has ended).
std::vector<std::string> survivors(const std::vector<ProcessEntry>& processes) {
    std::vector<std::string> alive;
    for (const ProcessEntry& p : processes) {
        ProcessEntry now;
        if (readProcess(p.pid, now) && now.startTime == p.startTime && now.state != 'Z')
            alive.push_back(p.name + " " + std::to_string(p.pid));
    }
    return alive;
}

// Ends what a failing tool left running, so one failure does not leak into the next case.
void killSurvivors(const std::vector<ProcessEntry>& processes) {
    for (const ProcessEntry& p : processes) {
        ProcessEntry now;
        if (readProcess(p.pid, now) && now.startTime == p.startTime) ::kill(p.pid, SIGKILL);
    }
}

// How many of the processes have each name.
long countNamed(const std::vector<ProcessEntry>& processes, const std::string& name) {
    return std::count_if(processes.begin(), processes.end(), [&](const ProcessEntry& p) { return p.name == name; });
}

// Waits until the parent has at least the given children; those it has then.
std::vector<ProcessEntry> waitForChildren(pid_t parent, const std::vector<std::string>& names) {
    const Clock::time_point deadline = Clock::now() + kStageBound;
    for (;;) {
        std::vector<ProcessEntry> children = childrenOf(parent);
        bool all = true;
        for (const std::string& n : names)
            all = all && countNamed(children, n) >= std::count(names.begin(), names.end(), n);
        if (all || Clock::now() > deadline) return children;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Processor time used by a process, or one thread ("/proc/<pid>/task/<tid>"), in clock ticks.
unsigned long long cpuTicks(const std::string& procDir) {
    const std::string stat = readText(procDir + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 1));
    std::string skip;
    for (int i = 0; i < 11; ++i) rest >> skip;  // state to cmajflt
    unsigned long long user = 0, system = 0;
    rest >> user >> system;
    return user + system;
}

// Waits until the process (or thread) has gone quiet: at most a tick of processor time in half a
// second. A tool waiting on a silent input is quiet; one still setting up (compiling the effect's
// shaders after starting the decoder) is not, and a signal then would test another stage.
void waitUntilQuiet(const std::string& procDir) {
    const Clock::time_point deadline = Clock::now() + kStageBound;
    Clock::time_point windowStart = Clock::now();
    unsigned long long ticksAtStart = cpuTicks(procDir);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const unsigned long long ticks = cpuTicks(procDir);
        if (Clock::now() - windowStart < std::chrono::milliseconds(500)) continue;
        if (ticks <= ticksAtStart + 1) return;
        windowStart = Clock::now();
        ticksAtStart = ticks;
    }
}

// A UDP port on the loopback that nothing listens on or sends to right now.
std::string freeUdpUrl() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0) ::close(s);
    return "udp://127.0.0.1:" + std::to_string(port);
}

std::vector<std::string> hiddenFiles(const TempDir& dir) {
    std::vector<std::string> hidden;
    for (const std::string& name : dir.list())
        if (name[0] == '.') hidden.push_back(name);
    return hidden;
}

bool hasBytes(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Sets an environment variable for the tools started while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~ScopedEnv() { ::unsetenv(name_); }

private:
    const char* name_;
};

}  // namespace

TEST(RenderCancel, FirstSignalEndsEveryStageAndLeavesNoChildOrPartialFile) {
    enum class Input { Fifo, SilentUdp, SenderStops };
    enum class Output { Video, Frames, Sheet };
    struct Case {
        const char* name;
        Input input;
        bool sizeAndRate;  // a live input given both skips the probe
        Output output;
        std::vector<std::string> stage;  // the tool's children once it waits in the stage under test
        int signal;
        int times;  // a second signal is the emergency exit; it must not orphan anything either
    };
    const Case cases[] = {
        {"FIFO in the probe", Input::Fifo, false, Output::Video, {"ffprobe"}, SIGINT, 1},
        {"silent UDP in the probe", Input::SilentUdp, false, Output::Video, {"ffprobe"}, SIGINT, 1},
        {"silent UDP at the decoder", Input::SilentUdp, true, Output::Video, {"ffmpeg", "ffmpeg"}, SIGINT, 1},
        {"silent UDP at the decoder, SIGTERM", Input::SilentUdp, true, Output::Video, {"ffmpeg", "ffmpeg"}, SIGTERM, 1},
        {"silent UDP at the decoder, frames out", Input::SilentUdp, true, Output::Frames, {"ffmpeg"}, SIGINT, 1},
        {"silent UDP at the contact sheet", Input::SilentUdp, true, Output::Sheet, {"ffmpeg"}, SIGINT, 1},
        {"silent UDP at the decoder, twice", Input::SilentUdp, true, Output::Video, {"ffmpeg", "ffmpeg"}, SIGINT, 2},
        {"sender stopped mid-render", Input::SenderStops, true, Output::Video, {"ffmpeg", "ffmpeg"}, SIGINT, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string input = freeUdpUrl();
        render::ChildProcess sender;
        if (c.input == Input::Fifo) {
            input = dir.file("in.fifo");
            ASSERT_EQ(::mkfifo(input.c_str(), 0644), 0);
        } else if (c.input == Input::SenderStops) {
            ASSERT_TRUE(tooltest::startStreamSender(sender, input, 120));
        }
        std::vector<std::string> args = {"-i", input};
        if (c.output == Output::Video) args.insert(args.end(), {"-o", dir.file("out.mp4")});
        if (c.output == Output::Frames) args.insert(args.end(), {"-o", dir.file("frames/")});
        if (c.output == Output::Sheet) args.insert(args.end(), {"--contact-sheet", dir.file("sheet.png")});
        if (c.sizeAndRate) args.insert(args.end(), {"--size", "64x48", "--fps", "25"});
        tooltest::RunningTool tool(with(args, kIdentity));
        ASSERT_TRUE(tool.started());
        const std::vector<ProcessEntry> children = waitForChildren(tool.pid(), c.stage);
        for (const std::string& name : c.stage) ASSERT_GE(countNamed(children, name), 1) << name;
        const std::string toolProc = "/proc/" + std::to_string(tool.pid());
        if (c.input == Input::SenderStops) {
            // Frames have gone through once the encoder has written its first bytes; then the
            // stream goes quiet with the tool reading it.
            const Clock::time_point deadline = Clock::now() + kStageBound;
            bool encoding = false;
            while (!encoding && Clock::now() < deadline) {
                for (const std::string& name : dir.list()) encoding = encoding || hasBytes(dir.file(name));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ASSERT_TRUE(encoding);
            sender.interrupt();
            sender.finish();
        }
        waitUntilQuiet(toolProc);
        const Clock::time_point signalled = Clock::now();
        for (int i = 0; i < c.times; ++i) {
            // The orderly stop takes about a tenth of a second: a second signal 20 ms after the
            // first meets it under way and takes the emergency exit.
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            tool.signalGroup(c.signal);
        }
        const tooltest::ToolResult r = tool.wait(kStopBound);
        const auto took = Clock::now() - signalled;
        EXPECT_EQ(r.exitCode, render::kExitInterrupted) << r.errorText;
        EXPECT_LT(took, kStopBound) << std::chrono::duration<double>(took).count() << " s";
        EXPECT_EQ(survivors(children), std::vector<std::string>{});
        killSurvivors(children);
        EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});
        if (c.input == Input::SenderStops) {
            // The frames rendered before the stream went quiet stay a playable file.
            tooltest::ProbedVideo v;
            ASSERT_TRUE(tooltest::probeVideo(dir.file("out.mp4"), v)) << r.errorText;
            EXPECT_GE(v.frames, 1);
            EXPECT_NE(r.errorText.find(messages::interrupted(v.frames, dir.file("out.mp4"))), std::string::npos)
                << r.errorText;
        } else {
            std::vector<std::string> left = dir.list();
            left.erase(std::remove(left.begin(), left.end(), "in.fifo"), left.end());
            EXPECT_EQ(left, std::vector<std::string>{});
            // The emergency exit says nothing; an orderly stop says what it kept.
            if (c.times == 1) {
                EXPECT_NE(r.errorText.find(messages::interrupted(0, "")), std::string::npos) << r.errorText;
            }
        }
    }
}

// A source that never answers is reported as such, with the probe's time limit (shortened here
// through the variable meant for tests), and the probe does not outlive the tool.
TEST(RenderCancel, SilentSourceTimesOutInTheProbeWithAClearMessage) {
    const ScopedEnv shortProbe("SENTRYLUME_RENDER_PROBE_TIMEOUT", "0.5");
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "UDP");
        TempDir dir;
        std::string input = freeUdpUrl();
        if (fifo) {
            input = dir.file("in.fifo");
            ASSERT_EQ(::mkfifo(input.c_str(), 0644), 0);
        }
        tooltest::RunningTool tool(with({"-i", input, "-o", dir.file("out.mp4")}, kIdentity));
        ASSERT_TRUE(tool.started());
        const std::vector<ProcessEntry> children = waitForChildren(tool.pid(), {"ffprobe"});
        const tooltest::ToolResult r = tool.wait(kStopBound + std::chrono::seconds(1));
        EXPECT_EQ(r.exitCode, render::kExitFailed) << r.errorText;
        EXPECT_NE(r.errorText.find(messages::probeTimedOut(input, 0.5)), std::string::npos) << r.errorText;
        EXPECT_EQ(r.errorText.find(messages::kCannotRunFfprobe), std::string::npos) << r.errorText;
        EXPECT_EQ(survivors(children), std::vector<std::string>{});
        killSurvivors(children);
        std::vector<std::string> left = dir.list();
        left.erase(std::remove(left.begin(), left.end(), "in.fifo"), left.end());
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

// The studio cancels through the callbacks' flag, not a signal: the same stages end the same way.
TEST(RenderCancel, CancelFlagEndsAWaitingLibraryRender) {
    struct Case {
        const char* name;
        bool sizeAndRate;
        std::vector<std::string> stage;
    };
    const Case cases[] = {
        {"in the probe", false, {"ffprobe"}},
        {"at the decoder", true, {"ffmpeg", "ffmpeg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        render::RenderOptions options;
        options.inputPath = freeUdpUrl();
        options.outputPath = dir.file("out.mp4");
        options.quiet = true;
        if (c.sizeAndRate) {
            options.width = 64;
            options.height = 48;
            options.fps = render::Rate{25, 1};
        }
        std::string error;
        ASSERT_TRUE(render::classifyPaths(options, error)) << error;
        std::atomic<bool> cancel{false};
        std::vector<std::string> lines;
        render::RenderCallbacks callbacks;
        callbacks.cancel = &cancel;
        callbacks.message = [&](const std::string& line) { lines.push_back(line); };
        std::atomic<int> status{-1};
        std::atomic<pid_t> workerThread{0};
        std::thread worker([&] {
            workerThread = ::gettid();
            status = render::runRender(options, callbacks);
        });
        const std::vector<ProcessEntry> children = waitForChildren(::getpid(), c.stage);
        for (const std::string& name : c.stage) EXPECT_GE(countNamed(children, name), 1) << name;
        waitUntilQuiet("/proc/self/task/" + std::to_string(workerThread));
        const Clock::time_point cancelled = Clock::now();
        cancel = true;
        while (status == -1 && Clock::now() - cancelled < kStopBound)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_NE(status, -1) << "still waiting after the cancel";
        // A render that did not hear the cancel is freed by ending its children.
        if (status == -1) killSurvivors(children);
        worker.join();
        EXPECT_EQ(status, render::kExitInterrupted);
        EXPECT_EQ(lines, std::vector<std::string>{messages::interrupted(0, "")});
        EXPECT_EQ(survivors(children), std::vector<std::string>{});
        killSurvivors(children);
        EXPECT_EQ(dir.list(), std::vector<std::string>{});
    }
}

// What the emergency exit relies on: every running child and every unfinished file is in the
// tables its signal handler reads, and only until it is reaped or kept.
TEST(RenderCancel, EmergencyStopKillsRememberedChildrenAndRemovesRememberedFiles) {
    TempDir dir;
    const std::string partial = dir.file(".out.partial.mp4"), kept = dir.file(".kept.partial.mp4");
    std::ofstream(partial) << "x";
    std::ofstream(kept) << "x";
    render::emergency::rememberFile(partial);
    render::emergency::rememberFile(kept);
    render::emergency::forgetFile(kept);
    render::ChildProcess child;
    ASSERT_TRUE(child.start({"sleep", "30"}, render::ChildProcess::Pipe::None));
    const std::vector<ProcessEntry> children = childrenOf(::getpid());
    ASSERT_EQ(countNamed(children, "sleep"), 1);

    render::emergency::stopEverything();
    EXPECT_EQ(child.finish(), -1);  // killed
    EXPECT_EQ(survivors(children), std::vector<std::string>{});
    EXPECT_EQ(tooltest::listFolder(dir.path()), std::vector<std::string>{".kept.partial.mp4"});
}

// After a cancel the encoder still completes the file while it works (flushing its look-ahead,
// moving a large MP4's index to the front), and is stopped once it stalls (a destination that
// takes nothing more). dd stands for the working encoder: busy for about a second here, longer
// than the idle limit, whatever the machine's speed it never stops working until it is done.
TEST(RenderCancel, AfterACancelAWorkingChildFinishesAndAStalledOneIsStopped) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        int status;  // -1: stopped by a signal
    };
    const Case cases[] = {
        {"working", {"dd", "if=/dev/zero", "of=/dev/null", "bs=64k", "count=400000", "status=none"}, 0},
        {"stalled", {"sleep", "30"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::atomic<bool> cancel{true};
        render::ChildProcess child;
        child.setCancel(&cancel);
        ASSERT_TRUE(child.start(c.argv, render::ChildProcess::Pipe::ToStdin));
        EXPECT_EQ(child.finish(), c.status);
    }
}
