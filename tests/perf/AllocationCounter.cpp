/*
 * Puts a hook in front of glibc's allocator for the whole process and, between start() and stop(),
 * sorts the allocations that pass it into GL driver and plugin ones. Each allocating entry point
 * calls noteAllocation() and then glibc directly, while frees pass through uncounted. Totals are
 * atomics, a thread-local flag keeps the hook from entering itself, and call stacks go into fixed
 * arrays. start() prepares the address table that the hook reads, and stop() settles how many
 * stacks describeOurs() may turn into text. The next interval writes over those stacks, so
 * describe them before starting it.
 */
#include "tests/perf/AllocationCounter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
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
#include <string>
#include <vector>

#include "tests/support/PluginScope.h"
#include "tests/support/RunProgram.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PERF_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports its sanitizers through __has_feature. The test is nested because a preprocessor
// without __has_feature could not parse it in one expression with the defined() check.
#define PERF_SANITIZED 1
#endif
#endif

namespace perf {
namespace {

constexpr int kKeptStacks = 64;
constexpr int kDepth = 32;
// Driver allocations, about a thousand a frame, nearly always show a GL library within the first
// few frames; only stacks without one there are walked to the full depth.
constexpr int kQuickDepth = 8;
constexpr int kMaxSegments = 1024;

// Plain static storage only: the hook runs inside malloc and must not allocate.
std::atomic<bool> gCounting{false};
std::atomic<std::size_t> gOurs{0};
std::atomic<std::size_t> gDriver{0};
// Row s holds gStackDepth[s] valid return addresses; the rest of the row may be left over from an
// earlier interval.
void* gStacks[kKeptStacks][kDepth];
int gStackDepth[kKeptStacks];
std::size_t gKept = 0;  // stacks kept by the last counted interval that allocated
thread_local bool tInHook = false;

// The loaded objects' address ranges, each marked GL or not, so that a return address is
// classified by a range lookup instead of dladdr. Rebuilt when the set of loaded objects grows.
struct Segment {
    // Half-open range: begin belongs to the segment, end does not.
    std::uintptr_t begin, end;
    bool gl;
};
Segment gSegments[kMaxSegments];
int gSegmentCount = 0;
// Starts at a value no real load count reaches, so the first refreshSegments() builds the table.
unsigned long long gSeenAdds = ~0ull;

bool inGlLibrary(const char* path) {
    static const char* const kMarkers[] = {"libGL",   "libEGL",  "libOpenGL", "libglapi", "libgallium",
                                           "libLLVM", "_dri.so", "libdrm",    "mesa",     "libgbm"};
    if (!path) return false;
    // Only the file name is matched, so a library that merely sits in a directory called "mesa"
    // does not count as GL.
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    for (const char* m : kMarkers)
        if (std::strstr(base, m)) return true;
    return false;
}

int collectSegments(dl_phdr_info* info, std::size_t, void*) {
    const bool gl = inGlLibrary(info->dlpi_name);
    // Segments beyond kMaxSegments are dropped; isGlAddress() then finds no range for their
    // addresses and falls back to dladdr.
    for (int i = 0; i < info->dlpi_phnum && gSegmentCount < kMaxSegments; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        // p_vaddr is relative to where the object was loaded, so dlpi_addr has to be added to get
        // a live address.
        const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        gSegments[gSegmentCount++] = {begin, begin + ph.p_memsz, gl};
    }
    return 0;
}

int readAdds(dl_phdr_info* info, std::size_t, void* adds) {
    *static_cast<unsigned long long*>(adds) = info->dlpi_adds;
    // A nonzero result ends the iteration; the load count is process-wide, so the first object
    // already gives it.
    return 1;
}

void refreshSegments() {
    unsigned long long adds = 0;
    dl_iterate_phdr(&readAdds, &adds);
    if (adds == gSeenAdds) return;
    gSegmentCount = 0;
    dl_iterate_phdr(&collectSegments, nullptr);
    gSeenAdds = adds;
}

bool isGlAddress(void* address) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    for (int i = 0; i < gSegmentCount; ++i)
        if (a >= gSegments[i].begin && a < gSegments[i].end) return gSegments[i].gl;
    // Not in any object known at start (JIT code, or a library loaded since): ask the loader.
    Dl_info info;
    return dladdr(address, &info) && inGlLibrary(info.dli_fname);
}

bool anyGlFrame(void* const* frames, int depth) {
    for (int i = 0; i < depth; ++i)
        if (isGlAddress(frames[i])) return true;
    return false;
}

void noteAllocation() {
    // The cheap tests come first because this runs on every allocation in the process. tInHook
    // drops allocations that the stack walk itself makes on this thread, which would otherwise
    // recurse.
    if (!gCounting.load(std::memory_order_relaxed) || tInHook || !testrig::insidePlugin()) return;
    tInHook = true;
    void* frames[kDepth];
    int depth = backtrace(frames, kQuickDepth);
    bool driver = anyGlFrame(frames, depth);
    // A full quick walk may have cut the stack short, so it is repeated deeper. The first 8 frames
    // are already known not to be GL: with 20 frames found, only the last 12 are looked up. A walk
    // that returned fewer than 8 saw the whole stack.
    if (!driver && depth == kQuickDepth) {
        depth = backtrace(frames, kDepth);
        driver = anyGlFrame(frames + kQuickDepth, depth - kQuickDepth);
    }
    if (driver) {
        gDriver.fetch_add(1, std::memory_order_relaxed);
    } else {
        // fetch_add returns the previous total, which gives each allocation its own row even when
        // threads race. From the 65th on, allocations are still counted but their stacks are not
        // kept.
        const std::size_t index = gOurs.fetch_add(1, std::memory_order_relaxed);
        if (index < kKeptStacks) {
            std::memcpy(gStacks[index], frames, sizeof(void*) * static_cast<std::size_t>(depth));
            gStackDepth[index] = depth;
        }
    }
    tInHook = false;
}

// addr2line's answer for addresses in this executable; an empty string when it cannot run.
std::string runAddr2line(const std::vector<std::string>& addresses) {
    if (addresses.empty()) return {};  // addr2line would wait for addresses on its input
    // The path names this process by its id because /proc/self in the child would mean addr2line
    // itself.
    std::vector<std::string> args = {
        "addr2line", "-C", "-f", "-i", "-p", "-e", "/proc/" + std::to_string(getpid()) + "/exe"};
    args.insert(args.end(), addresses.begin(), addresses.end());
    int status = 0;
    return testsupport::captureOutput(args, status);
}

}  // namespace

#if defined(PERF_SANITIZED)
// The replacements at the end are compiled out in this build, so the counts would stay at zero
// whatever the plugin did.
bool AllocationCounter::available() { return false; }
#else
bool AllocationCounter::available() { return true; }
#endif

// Calls both functions the hook relies on, backtrace and dladdr, and discards the results; only
// their one-time setup matters.
void AllocationCounter::prime() {
    void* frames[4];
    backtrace(frames, 4);
    Dl_info info;
    dladdr(reinterpret_cast<void*>(&AllocationCounter::prime), &info);
}

void AllocationCounter::start() {
    refreshSegments();
    gOurs = 0;
    gDriver = 0;
    // Set last: the hook reads the segment table without a lock, and the totals must be zero
    // before the first allocation is counted.
    gCounting = true;
}

AllocationTally AllocationCounter::stop() {
    gCounting = false;
    AllocationTally t;
    t.ours = gOurs.load();
    t.driver = gDriver.load();
    // 200 allocations leave 64 stacks and 3 leave 3. With none, gKept stays as it was, so the
    // stacks of the earlier interval can still be described.
    if (t.ours > 0) gKept = std::min<std::size_t>(t.ours, kKeptStacks);
    return t;
}

std::string AllocationCounter::describeOurs() {
    // Each kept stack, reduced to its first frames in this executable past the hooks: enough to
    // name the code that allocated and its caller.
    constexpr int kShownFrames = 4;
    Dl_info self;
    dladdr(reinterpret_cast<void*>(&AllocationCounter::prime), &self);
    std::ostringstream out;
    const std::size_t kept = gKept;
    for (std::size_t s = 0; s < kept; ++s) {
        std::vector<std::string> addresses;
        for (int i = 0; i < gStackDepth[s]; ++i) {
            Dl_info info;
            // Frames from other objects are skipped, since addr2line is given only this executable
            // and could not resolve them.
            if (!dladdr(gStacks[s][i], &info) || info.dli_fbase != self.dli_fbase) continue;
            // A return address points just after its call, which may already belong to the next
            // source line. One byte less falls inside the call: return address 0x5010 with base
            // 0x4000 gives 0x100f.
            const auto offset = reinterpret_cast<std::uintptr_t>(gStacks[s][i]) - 1 -  // inside the call
                                reinterpret_cast<std::uintptr_t>(info.dli_fbase);
            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%zx", static_cast<std::size_t>(offset));
            addresses.emplace_back(hex);
        }
        std::istringstream lines(runAddr2line(addresses));
        out << "allocation " << s + 1 << ":\n";
        int shown = 0;
        for (std::string line; shown < kShownFrames && std::getline(lines, line);) {
            // Drops the hook's own frames and inlined library headers. Only lines that are printed
            // count towards kShownFrames.
            if (line.find("tests/perf/") != std::string::npos || line.find("/usr/include/") != std::string::npos)
                continue;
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
// Every call counts as one allocation, including one that shrinks a block or could grow it in
// place.
__attribute__((visibility("default"))) void* realloc(void* pointer, std::size_t size) {
    perf::noteAllocation();
    return __libc_realloc(pointer, size);
}
__attribute__((visibility("default"))) void free(void* pointer) { __libc_free(pointer); }
}

namespace {
// Shared by all operator new forms. It goes to __libc_malloc rather than malloc, whose replacement
// would count the same allocation again.
void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    perf::noteAllocation();
    // operator new must return a non-null pointer even for size 0, so null can be read below as
    // failure alone.
    if (size == 0) size = 1;
    // The forms without an alignment pass 0 and take the malloc path, as does any alignment malloc
    // already guarantees. Where max_align_t is 16-byte aligned, a request for 64 goes to memalign.
    void* p = alignment > alignof(std::max_align_t) ? __libc_memalign(alignment, size) : __libc_malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}
// The nothrow forms must report failure as null, and an exception leaving a noexcept function
// would end the process.
void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return allocateOrThrow(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
}  // namespace

// Default visibility lets shared libraries bind to these operators even when the executable is
// built with hidden symbols.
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
// Blocks from __libc_malloc and __libc_memalign are released the same way, so the sized and
// aligned forms can ignore their extra arguments.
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
