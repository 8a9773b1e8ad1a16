// What the process looks like from /proc: resident memory and live threads.
#pragma once
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace soak {

// The second field of statm is the resident size in pages, so 5000 pages of 4096 bytes give
// 20480000. Returns 0 if the file cannot be read.
inline std::size_t residentBytes() {
    unsigned long size = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
    std::fclose(f);
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Each thread has one entry here, the caller included; -1 means the directory could not be opened.
inline int threadCount() {
    DIR* d = opendir("/proc/self/task");
    if (!d) return -1;
    int n = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
}

constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace soak
