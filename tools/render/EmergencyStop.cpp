#include "tools/render/EmergencyStop.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace render::emergency {

namespace {

// A render runs a probe, a decoder and an encoder at most; the rest is room for a library user
// that starts children of its own through ChildProcess.
constexpr int kChildSlots = 64;
// The video's hidden partial file and the contact sheet's, with room to spare.
constexpr int kFileSlots = 8;

static_assert(std::atomic<pid_t>::is_always_lock_free, "a signal handler reads these");
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads these");

std::atomic<pid_t> children[kChildSlots];

enum FileSlotState : int { kFree = 0, kBusy = 1, kReady = 2 };
struct FileSlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
FileSlot files[kFileSlots];

}  // namespace

void rememberChild(pid_t pid) {
    if (pid <= 0) return;
    for (std::atomic<pid_t>& slot : children) {
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, pid)) return;
    }
}

void forgetChild(pid_t pid) {
    if (pid <= 0) return;
    for (std::atomic<pid_t>& slot : children) {
        pid_t expected = pid;
        if (slot.compare_exchange_strong(expected, 0)) return;
    }
}

void rememberFile(const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX) return;
    for (FileSlot& slot : files) {
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(kReady);
        return;
    }
}

void forgetFile(const std::string& path) {
    for (FileSlot& slot : files) {
        int expected = kReady;
        if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
        const bool mine = path == slot.path;
        slot.state.store(mine ? kFree : kReady);
        if (mine) return;
    }
}

void stopEverything() {
    for (std::atomic<pid_t>& slot : children) {
        const pid_t pid = slot.load();
        if (pid > 0) ::kill(pid, SIGKILL);
    }
    // A killed process takes a moment to go (ffmpeg's threads, its memory): whoever waits for us
    // must find the children gone once we are. A child another thread has reaped meanwhile
    // returns at once (ECHILD).
    for (std::atomic<pid_t>& slot : children) {
        const pid_t pid = slot.load();
        if (pid <= 0) continue;
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (FileSlot& slot : files)
        if (slot.state.load() == kReady) ::unlink(slot.path);
}

}  // namespace render::emergency
