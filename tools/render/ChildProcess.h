// A child program started from an argument vector (never through a shell), with one end of a
// pipe connected to its standard input or output. User paths travel as plain argv entries, so
// no quoting or shell parsing ever touches them.
//
// Stopping. A child that is asked to stop (SIGTERM) and has not exited after kStopGrace is killed
// (SIGKILL): ffmpeg blocked in open() on a FIFO, or reading a pipe nobody writes, does not act on
// SIGTERM until that call returns, which may be never. Every started child is remembered for the
// emergency exit (EmergencyStop.h) until it is reaped.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace render {

// How long a child asked to stop may take before it is killed. ffmpeg quits within milliseconds
// when it can; this only bounds the cases where it cannot hear the request.
inline constexpr std::chrono::milliseconds kStopGrace{250};
// How often a cancellable wait looks at its cancel flag: a signal handler cannot wake a waiting
// thread, so the waits poll.
inline constexpr std::chrono::milliseconds kCancelPoll{50};
// After a cancel, how long a child may go without using the processor or writing before it is
// stopped. An encoder completing the file (flushing its look-ahead, moving the index to the front
// of a large MP4) keeps working and is left to finish; one stuck on its destination is not.
inline constexpr std::chrono::milliseconds kIdleAfterCancel{500};

class ChildProcess {
public:
    enum class Pipe { None, ToStdin, FromStdout };

    ChildProcess() = default;
    ~ChildProcess();  // closes the pipe and waits for the child
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Once *cancel becomes true, a read or write that has waited kCancelPoll without progress
    // returns short, and finish() stops a child that has gone idle (kIdleAfterCancel). Data that
    // is flowing is still read or written whole, so a cancel never cuts a frame in two on a pipe
    // that moves. Set before start(); nullptr (the default) waits as long as it takes.
    void setCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }
    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

    // Starts argv[0] (searched in PATH) with the given pipe. The child's stdin is /dev/null unless
    // it is the pipe; its stderr is inherited. Returns false with error() set when it cannot start.
    bool start(const std::vector<std::string>& argv, Pipe pipe);
    // Before start(): the child's stderr goes to this descriptor (still owned by the caller)
    // instead of being inherited, so its messages can be read back and reworded.
    void redirectStderr(int fd) { stderrFd_ = fd; }

    // Writes all bytes to the child's stdin; false when the child stopped reading (or the write
    // was cancelled).
    bool writeAll(const void* data, std::size_t size);
    // Reads exactly size bytes from the child's stdout. Returns the number read: size, or less at
    // the end of the stream (or when cancelled).
    std::size_t readFull(void* data, std::size_t size);
    // Like readFull, but also returns short once the deadline has passed.
    std::size_t readFull(void* data, std::size_t size, std::chrono::steady_clock::time_point deadline);
    // Reads the child's whole output until it closes the stream.
    std::string readAll();
    // Reads what the child has written so far, waiting until there is something: at most size
    // bytes, 0 at the end of the stream (or when cancelled while nothing came).
    std::size_t readSome(void* data, std::size_t size);

    // Closes the pipe and waits. The exit status, or -1 when the child died from a signal or was
    // never started.
    int finish();
    // Asks the child to stop (SIGTERM) and waits, killing it after kStopGrace (at once after a
    // cancel); for a reader that wants no more output.
    void terminate();
    // Only sends the stop request: SIGTERM the first time, SIGKILL after that (for a child that
    // did not hear the first). Safe from another thread while one reads or reaps.
    void interrupt();
    const std::string& error() const { return error_; }
    bool running() const { return pid_ > 0; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Wait { Ready, Cancelled, TimedOut };

    void closePipe();
    // Until the pipe is ready for `events`, the deadline passes or (honouring the flag) a cancel.
    Wait waitForPipe(short events, Clock::time_point deadline, bool honourCancel);
    std::size_t readUntil(void* data, std::size_t size, Clock::time_point deadline, bool honourCancel);
    // Whether the child has exited (not yet reaped) by the deadline.
    bool exitedBy(Clock::time_point deadline);
    // Waits for the child to exit: as long as it takes, or after a cancel while it keeps working.
    void waitForExit();
    // SIGTERM, then SIGKILL after kStopGrace; returns once the child has exited.
    void stopNow();
    void sendSignal(int number);
    // Processor time and bytes written so far; changes while the child works.
    unsigned long long workDone() const;

    // Guards pid_ between reaping and interrupt(): a reaped child's id may be reused at once.
    std::mutex pidMutex_;
    pid_t pid_ = -1;
    int fd_ = -1;
    int stderrFd_ = -1;
    std::atomic<int> interrupts_{0};
    const std::atomic<bool>* cancel_ = nullptr;
    std::string error_;
};

// Keeps a child's standard error out of the terminal so it can be shown where it belongs: an
// unnamed in-memory file the child writes to (redirectStderr(fd())) and text() reads back.
class ErrorCapture {
public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;
    int fd() const { return fd_; }  // -1 when no such file could be made
    // Everything written so far, at most the last `limit` bytes, without trailing blank lines.
    std::string text(std::size_t limit = 4096) const;

private:
    int fd_ = -1;
};

// Runs a program to completion and returns its standard output; exitCode receives its status.
std::string captureOutput(const std::vector<std::string>& argv, int& exitCode);
// The same with its standard error captured into `errors` instead of reaching the terminal.
std::string captureOutput(const std::vector<std::string>& argv, int& exitCode, std::string& errors);

// How a bounded capture ended.
enum class CaptureEnd { Finished, NotStarted, Cancelled, TimedOut };
struct CaptureLimits {
    const std::atomic<bool>* cancel = nullptr;
    std::chrono::milliseconds timeout{0};  // 0: none
};
// captureOutput that gives up when cancelled or when the program has not finished within the
// timeout; the program is then stopped (and reaped) before this returns.
std::string captureOutput(const std::vector<std::string>& argv, int& exitCode, const CaptureLimits& limits,
                          CaptureEnd& end);

}  // namespace render
