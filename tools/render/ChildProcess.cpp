#include "tools/render/ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace render {

namespace {

constexpr int kPipeBytes = 1 << 20;  // Linux's default ceiling for unprivileged processes

// A writer must see EPIPE instead of being killed when its child exits early.
void ignoreSigpipeOnce() {
    static const bool done = [] {
        signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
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
    pid_ = pid;
    return true;
}

bool ChildProcess::writeAll(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0 && fd_ >= 0) {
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

std::size_t ChildProcess::readFull(void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size && fd_ >= 0) {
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

void ChildProcess::closePipe() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int ChildProcess::finish() {
    closePipe();
    std::lock_guard<std::mutex> lock(pidMutex_);
    if (pid_ <= 0) return -1;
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
    if (pid_ > 0) ::kill(pid_, SIGTERM);
}

void ChildProcess::terminate() {
    // Only the child this object started is signalled. Its output is drained until it closes
    // it: ffmpeg still flushes on the way out and would report a broken pipe otherwise.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        char scratch[65536];
        while (readFull(scratch, sizeof scratch) == sizeof scratch) {
        }
    }
    finish();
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

}  // namespace render
