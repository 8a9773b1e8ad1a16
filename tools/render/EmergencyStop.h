// What a second Ctrl-C still cleans up when it ends the program at once: the child processes that
// are running and the temporary files not yet kept or removed. Both live in fixed tables a signal
// handler can read without allocating or locking, so the emergency exit orphans no ffmpeg and
// leaves no hidden partial file.
//
// Threads: every function is safe from any thread; stopEverything() is also async-signal-safe.
#pragma once
#include <string>
#include <utility>
#include <sys/types.h>

namespace render::emergency {

// A child started by this process, remembered until it is about to be reaped (so the table never
// holds an id the system may already have given to another process).
void rememberChild(pid_t pid);
void forgetChild(pid_t pid);

// A temporary file being written, remembered until it is renamed into place or removed. Paths
// longer than the table's slots (and files beyond its size) are not remembered.
void rememberFile(const std::string& path);
void forgetFile(const std::string& path);

// Remembers a file for as long as it is in scope.
class RememberedFile {
public:
    explicit RememberedFile(std::string path) : path_(std::move(path)) { rememberFile(path_); }
    ~RememberedFile() { forgetFile(path_); }
    RememberedFile(const RememberedFile&) = delete;
    RememberedFile& operator=(const RememberedFile&) = delete;

private:
    std::string path_;
};

// Kills every remembered child (SIGKILL: there is no time left to ask), waits until each is gone,
// and removes every remembered file. For a signal handler about to _exit.
void stopEverything();

}  // namespace render::emergency
