// A child program started from an argument vector (never through a shell), with one end of a
// pipe connected to its standard input or output. User paths travel as plain argv entries, so
// no quoting or shell parsing ever touches them.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace render {

class ChildProcess {
public:
    enum class Pipe { None, ToStdin, FromStdout };

    ChildProcess() = default;
    ~ChildProcess();  // closes the pipe and waits for the child
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (searched in PATH) with the given pipe. The child's stdin is /dev/null unless
    // it is the pipe; its stderr is inherited. Returns false with error() set when it cannot start.
    bool start(const std::vector<std::string>& argv, Pipe pipe);
    // Before start(): the child's stderr goes to this descriptor (still owned by the caller)
    // instead of being inherited, so its messages can be read back and reworded.
    void redirectStderr(int fd) { stderrFd_ = fd; }

    // Writes all bytes to the child's stdin; false when the child stopped reading.
    bool writeAll(const void* data, std::size_t size);
    // Reads exactly size bytes from the child's stdout. Returns the number read: size, or less at
    // the end of the stream.
    std::size_t readFull(void* data, std::size_t size);
    // Reads the child's whole output until it closes the stream.
    std::string readAll();

    // Closes the pipe and waits. The exit status, or -1 when the child died from a signal or was
    // never started.
    int finish();
    // Asks the child to stop (SIGTERM) and waits; for a reader that wants no more output.
    void terminate();
    // Only sends the stop request (SIGTERM): safe from another thread while one reads or reaps.
    void interrupt();
    const std::string& error() const { return error_; }
    bool running() const { return pid_ > 0; }

private:
    void closePipe();

    // Guards pid_ between reaping and interrupt(): a reaped child's id may be reused at once.
    std::mutex pidMutex_;
    pid_t pid_ = -1;
    int fd_ = -1;
    int stderrFd_ = -1;
    std::string error_;
};

// Runs a program to completion and returns its standard output; exitCode receives its status.
std::string captureOutput(const std::vector<std::string>& argv, int& exitCode);

}  // namespace render
