#include "tools/render/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tools/render/EmergencyStop.h"

extern char** environ;

namespace render {

namespace {

constexpr int kPipeBytes = 1 << 20;  // Linux's default ceiling for unprivileged processes
// How often an exit is looked for while waiting with a limit.
constexpr std::chrono::milliseconds kExitPoll{5};

// A writer must see EPIPE instead of being killed when its child exits early.
void ignoreSigpipeOnce() {
    static const bool done = [] {
        signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

// Waits until the child has exited, leaving it unreaped: its id stays ours (and in the emergency
// table) until finish() reaps it.
void waitExitedUnreaped(pid_t pid) {
    siginfo_t info;
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
}

}  // namespace

ChildProcess::~ChildProcess() { finish(); }

bool ChildProcess::start(const std::vector<std::string>& argv, Pipe pipe) {
    ignoreSigpipeOnce();
    error_.clear();
    if (argv.empty()) {
        error_ = "empty command";
        return false;
    }
    int fds[2] = {-1, -1};
    if (pipe != Pipe::None && ::pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipe == Pipe::ToStdin) {
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (pipe == Pipe::FromStdout) posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    }
    if (stderrFd_ >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd_, STDERR_FILENO);
    // The child gets a process group of its own: Ctrl-C in a terminal then reaches only us, and we
    // stop our children in order (close the encoder's input so it finishes the file, ask the
    // decoder to stop) instead of each ffmpeg reacting on its own to a pipe that breaks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (pipe != Pipe::None) {
        // A bigger pipe lets the child decode or encode most of a frame while we render.
        ::fcntl(fds[0], F_SETPIPE_SZ, kPipeBytes);
        // Keep only our end of the pipe.
        ::close(pipe == Pipe::ToStdin ? fds[0] : fds[1]);
        fd_ = pipe == Pipe::ToStdin ? fds[1] : fds[0];
    }
    if (rc != 0) {
        error_ = "cannot start " + argv[0] + ": " + std::strerror(rc);
        closePipe();
        return false;
    }
    emergency::rememberChild(pid);
    interrupts_ = 0;
    pid_ = pid;
    return true;
}

ChildProcess::Wait ChildProcess::waitForPipe(short events, Clock::time_point deadline, bool honourCancel) {
    honourCancel = honourCancel && cancel_;
    // Nothing to watch for: the read or write itself may block.
    if (!honourCancel && deadline == Clock::time_point::max()) return Wait::Ready;
    for (;;) {
        std::chrono::milliseconds slice = honourCancel ? kCancelPoll : std::chrono::milliseconds(1000);
        if (deadline != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return Wait::TimedOut;
            slice = std::min(slice, left);
        }
        pollfd p = {fd_, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(slice.count()));
        // An error or a hang-up counts as ready: the read or write reports it.
        if (r > 0 || (r < 0 && errno != EINTR)) return Wait::Ready;
        // Checked only after a wait without progress, so data that flows is never cut short.
        if (honourCancel && cancelled()) return Wait::Cancelled;
    }
}

bool ChildProcess::writeAll(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0 && fd_ >= 0) {
        if (waitForPipe(POLLOUT, Clock::time_point::max(), true) != Wait::Ready) return false;
        ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return size == 0;
}

std::size_t ChildProcess::readUntil(void* data, std::size_t size, Clock::time_point deadline, bool honourCancel) {
    char* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size && fd_ >= 0) {
        if (waitForPipe(POLLIN, deadline, honourCancel) != Wait::Ready) break;
        ssize_t n = ::read(fd_, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t ChildProcess::readFull(void* data, std::size_t size) {
    return readUntil(data, size, Clock::time_point::max(), true);
}

std::size_t ChildProcess::readFull(void* data, std::size_t size, Clock::time_point deadline) {
    return readUntil(data, size, deadline, true);
}

std::string ChildProcess::readAll() {
    std::string out;
    char buf[4096];
    for (;;) {
        std::size_t n = readFull(buf, sizeof buf);
        out.append(buf, n);
        if (n < sizeof buf) break;
    }
    return out;
}

std::size_t ChildProcess::readSome(void* data, std::size_t size) {
    while (fd_ >= 0 && size > 0) {
        if (waitForPipe(POLLIN, Clock::time_point::max(), true) != Wait::Ready) return 0;
        const ssize_t n = ::read(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    return 0;
}

void ChildProcess::closePipe() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool ChildProcess::exitedBy(Clock::time_point deadline) {
    for (;;) {
        siginfo_t info;
        info.si_pid = 0;
        const int r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r == 0 && info.si_pid == pid_) return true;
        if (r != 0 && errno != EINTR) return true;  // not ours to wait for: nothing left to wait on
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(kExitPoll, deadline - now));
    }
}

unsigned long long ChildProcess::workDone() const {
    unsigned long long work = 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid_));
    if (std::FILE* f = std::fopen(path, "r")) {
        char text[1024];
        const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[n] = '\0';
        // The name in parentheses may hold spaces; the fields after it are numbers, the
        // processor time in user and system mode 12th and 13th.
        if (const char* p = std::strrchr(text, ')')) {
            unsigned long long user = 0, system = 0;
            if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) == 2)
                work += user + system;
        }
    }
    std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid_));
    if (std::FILE* f = std::fopen(path, "r")) {
        char line[128];
        unsigned long long written = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "wchar: %llu", &written) == 1) work += written;
        std::fclose(f);
    }
    return work;
}

void ChildProcess::sendSignal(int number) {
    std::lock_guard<std::mutex> lock(pidMutex_);
    if (pid_ > 0) ::kill(pid_, number);
}

void ChildProcess::stopNow() {
    sendSignal(SIGTERM);
    if (exitedBy(Clock::now() + kStopGrace)) return;
    sendSignal(SIGKILL);
    waitExitedUnreaped(pid_);
}

void ChildProcess::waitForExit() {
    if (!cancel_) {
        waitExitedUnreaped(pid_);
        return;
    }
    while (!exitedBy(Clock::now() + kCancelPoll)) {
        if (!cancelled()) continue;
        // Cancelled: still left to complete its work while it does any.
        for (unsigned long long before = workDone();;) {
            if (exitedBy(Clock::now() + kIdleAfterCancel)) return;
            const unsigned long long now = workDone();
            if (now == before) break;
            before = now;
        }
        stopNow();
        return;
    }
}

int ChildProcess::finish() {
    closePipe();
    if (pid_ <= 0) return -1;
    waitForExit();
    std::lock_guard<std::mutex> lock(pidMutex_);
    emergency::forgetChild(pid_);
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    pid_ = -1;
    if (r < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void ChildProcess::interrupt() {
    std::lock_guard<std::mutex> lock(pidMutex_);
    if (pid_ > 0) ::kill(pid_, interrupts_.fetch_add(1) == 0 ? SIGTERM : SIGKILL);
}

void ChildProcess::terminate() {
    // Only the child this object started is signalled. Its output is drained until it closes
    // it: ffmpeg still flushes on the way out and would report a broken pipe otherwise. After a
    // cancel nothing it says is wanted: it is killed at once, before it can complain about an
    // open that was cut short.
    if (pid_ > 0) {
        sendSignal(cancelled() ? SIGKILL : SIGTERM);
        const Clock::time_point deadline = Clock::now() + kStopGrace;
        char scratch[65536];
        while (readUntil(scratch, sizeof scratch, deadline, false) == sizeof scratch) {
        }
        if (!exitedBy(deadline)) sendSignal(SIGKILL);
    }
    finish();
}

ErrorCapture::ErrorCapture() {
    fd_ = ::memfd_create("child-stderr", MFD_CLOEXEC);  // in memory, nameless: nothing to clean up
}

ErrorCapture::~ErrorCapture() {
    if (fd_ >= 0) ::close(fd_);
}

std::string ErrorCapture::text(std::size_t limit) const {
    if (fd_ < 0) return {};
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    if (size <= 0) return {};
    const off_t from = size > static_cast<off_t>(limit) ? size - static_cast<off_t>(limit) : 0;
    std::string out(static_cast<std::size_t>(size - from), '\0');
    const ssize_t n = ::pread(fd_, &out[0], out.size(), from);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return out;
}

std::string captureOutput(const std::vector<std::string>& argv, int& exitCode, std::string& errors) {
    ErrorCapture capture;
    ChildProcess child;
    child.redirectStderr(capture.fd());
    if (!child.start(argv, ChildProcess::Pipe::FromStdout)) {
        exitCode = -1;
        errors = child.error();
        return {};
    }
    std::string out = child.readAll();
    exitCode = child.finish();
    errors = capture.text();
    return out;
}

std::string captureOutput(const std::vector<std::string>& argv, int& exitCode) {
    ChildProcess child;
    if (!child.start(argv, ChildProcess::Pipe::FromStdout)) {
        exitCode = -1;
        return {};
    }
    std::string out = child.readAll();
    exitCode = child.finish();
    return out;
}

std::string captureOutput(const std::vector<std::string>& argv, int& exitCode, const CaptureLimits& limits,
                          CaptureEnd& end) {
    using Clock = std::chrono::steady_clock;
    exitCode = -1;
    ChildProcess child;
    child.setCancel(limits.cancel);
    if (!child.start(argv, ChildProcess::Pipe::FromStdout)) {
        end = CaptureEnd::NotStarted;
        return {};
    }
    const Clock::time_point deadline =
        limits.timeout.count() > 0 ? Clock::now() + limits.timeout : Clock::time_point::max();
    std::string out;
    char buf[4096];
    for (;;) {
        const std::size_t n = child.readFull(buf, sizeof buf, deadline);
        out.append(buf, n);
        if (n < sizeof buf) break;
    }
    if (child.cancelled() || Clock::now() >= deadline) {
        end = child.cancelled() ? CaptureEnd::Cancelled : CaptureEnd::TimedOut;
        child.terminate();
        return out;
    }
    end = CaptureEnd::Finished;
    exitCode = child.finish();
    return out;
}

}  // namespace render
