// Runs a helper program from a test (nm, addr2line ...) and collects what it prints. The program
// and its arguments go as a vector straight to posix_spawnp: no shell ever reads them.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

// Standard output of argv[0] run with argv; status is the waitpid status, -1 when the program
// could not be started.
std::string captureOutput(const std::vector<std::string>& argv, int& status);

}  // namespace testsupport
