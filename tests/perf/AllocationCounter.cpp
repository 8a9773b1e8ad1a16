#include "tests/perf/AllocationCounter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

#include "tests/perf/PluginScope.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PERF_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PERF_SANITIZED 1
#endif
#endif

namespace perf {
namespace {

constexpr int kKeptStacks = 64;
constexpr int kDepth = 32;

// Plain static storage only: the hook runs inside malloc and must not allocate.
std::atomic<bool> gCounting{false};
std::atomic<std::size_t> gOurs{0};
std::atomic<std::size_t> gDriver{0};
void* gStacks[kKeptStacks][kDepth];
int gStackDepth[kKeptStacks];
thread_local bool tInHook = false;

bool inGlLibrary(const char* path) {
    static const char* const kMarkers[] = {"libGL",      "libEGL",   "libOpenGL", "libglapi", "libgallium",
                                           "libLLVM",    "_dri.so",  "libdrm",    "mesa",     "libgbm"};
    if (!path) return false;
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    for (const char* m : kMarkers)
        if (std::strstr(base, m)) return true;
    return false;
}

void noteAllocation() {
    if (!gCounting.load(std::memory_order_relaxed) || tInHook || !insidePlugin()) return;
    tInHook = true;
    void* frames[kDepth];
    const int depth = backtrace(frames, kDepth);
    bool driver = false;
    for (int i = 0; i < depth && !driver; ++i) {
        Dl_info info;
        driver = dladdr(frames[i], &info) && inGlLibrary(info.dli_fname);
    }
    if (driver) {
        gDriver.fetch_add(1, std::memory_order_relaxed);
    } else {
        const std::size_t index = gOurs.fetch_add(1, std::memory_order_relaxed);
        if (index < kKeptStacks) {
            std::memcpy(gStacks[index], frames, sizeof(void*) * static_cast<std::size_t>(depth));
            gStackDepth[index] = depth;
        }
    }
    tInHook = false;
}

std::string runAddr2line(const std::string& arguments) {
    const std::string command = "addr2line -C -f -i -p -e /proc/" + std::to_string(getpid()) + "/exe " + arguments;
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

}  // namespace

#if defined(PERF_SANITIZED)
bool AllocationCounter::available() { return false; }
#else
bool AllocationCounter::available() { return true; }
#endif

void AllocationCounter::prime() {
    void* frames[4];
    backtrace(frames, 4);
    Dl_info info;
    dladdr(reinterpret_cast<void*>(&AllocationCounter::prime), &info);
}

void AllocationCounter::start() {
    gOurs = 0;
    gDriver = 0;
    gCounting = true;
}

AllocationTally AllocationCounter::stop() {
    gCounting = false;
    AllocationTally t;
    t.ours = gOurs.load();
    t.driver = gDriver.load();
    return t;
}

std::string AllocationCounter::describeOurs() {
    // Each kept stack, reduced to its first frames in this executable past the hooks: enough to
    // name the code that allocated and its caller.
    constexpr int kShownFrames = 4;
    Dl_info self;
    dladdr(reinterpret_cast<void*>(&AllocationCounter::prime), &self);
    std::ostringstream out;
    const std::size_t kept = std::min<std::size_t>(gOurs.load(), kKeptStacks);
    for (std::size_t s = 0; s < kept; ++s) {
        std::string addresses;
        for (int i = 0; i < gStackDepth[s]; ++i) {
            Dl_info info;
            if (!dladdr(gStacks[s][i], &info) || info.dli_fbase != self.dli_fbase) continue;
            const auto offset = reinterpret_cast<std::uintptr_t>(gStacks[s][i]) - 1 -  // inside the call
                                reinterpret_cast<std::uintptr_t>(info.dli_fbase);
            char hex[32];
            std::snprintf(hex, sizeof hex, " 0x%zx", static_cast<std::size_t>(offset));
            addresses += hex;
        }
        std::istringstream lines(runAddr2line(addresses));
        out << "allocation " << s + 1 << ":\n";
        int shown = 0;
        for (std::string line; shown < kShownFrames && std::getline(lines, line);) {
            if (line.find("tests/perf/") != std::string::npos || line.find("/usr/include/") != std::string::npos) continue;
            out << "  " << line << '\n';
            ++shown;
        }
    }
    return out.str();
}

}  // namespace perf

#if !defined(PERF_SANITIZED)
// The process-wide allocation entry points. glibc keeps its allocator reachable under these names.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);

__attribute__((visibility("default"))) void* malloc(std::size_t size) {
    perf::noteAllocation();
    return __libc_malloc(size);
}
__attribute__((visibility("default"))) void* calloc(std::size_t count, std::size_t size) {
    perf::noteAllocation();
    return __libc_calloc(count, size);
}
__attribute__((visibility("default"))) void* realloc(void* pointer, std::size_t size) {
    perf::noteAllocation();
    return __libc_realloc(pointer, size);
}
__attribute__((visibility("default"))) void free(void* pointer) { __libc_free(pointer); }
}

namespace {
void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    perf::noteAllocation();
    if (size == 0) size = 1;
    void* p = alignment > alignof(std::max_align_t) ? __libc_memalign(alignment, size) : __libc_malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return allocateOrThrow(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
}  // namespace

#define PERF_NEW_EXPORT __attribute__((visibility("default")))
PERF_NEW_EXPORT void* operator new(std::size_t n) { return allocateOrThrow(n, 0); }
PERF_NEW_EXPORT void* operator new[](std::size_t n) { return allocateOrThrow(n, 0); }
PERF_NEW_EXPORT void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocateOrNull(n, 0); }
PERF_NEW_EXPORT void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocateOrNull(n, 0); }
PERF_NEW_EXPORT void* operator new(std::size_t n, std::align_val_t a) {
    return allocateOrThrow(n, static_cast<std::size_t>(a));
}
PERF_NEW_EXPORT void* operator new[](std::size_t n, std::align_val_t a) {
    return allocateOrThrow(n, static_cast<std::size_t>(a));
}
PERF_NEW_EXPORT void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateOrNull(n, static_cast<std::size_t>(a));
}
PERF_NEW_EXPORT void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateOrNull(n, static_cast<std::size_t>(a));
}
PERF_NEW_EXPORT void operator delete(void* p) noexcept { __libc_free(p); }
PERF_NEW_EXPORT void operator delete[](void* p) noexcept { __libc_free(p); }
PERF_NEW_EXPORT void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
PERF_NEW_EXPORT void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
PERF_NEW_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
PERF_NEW_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
PERF_NEW_EXPORT void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
PERF_NEW_EXPORT void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
PERF_NEW_EXPORT void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
PERF_NEW_EXPORT void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
PERF_NEW_EXPORT void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }
PERF_NEW_EXPORT void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }
#endif
