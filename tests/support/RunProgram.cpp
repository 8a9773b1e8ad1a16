/*
 * Spawns a program with its standard output sent into a pipe, drains the pipe, and only then reaps
 * the child; standard error is not captured.
 */
#include "tests/support/RunProgram.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

std::string captureOutput(const std::vector<std::string>& argv, int& status) {
    status = -1;
    if (argv.empty()) return {};
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or the loop below would never see end
    // of file.
    close(fds[1]);
    std::string out;
    char chunk[4096];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<std::size_t>(n));
    close(fds[0]);
    // Waiting comes after draining, since a child blocked on a full pipe could not exit.
    if (spawned == 0 && waitpid(pid, &status, 0) != pid) status = -1;
    return out;
}

}  // namespace testsupport
