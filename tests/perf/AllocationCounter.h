// Counts heap allocations made on the render thread inside plugMain (tests/support/PluginScope.h).
//
// Method: this executable replaces the global operator new family and defines malloc, calloc
// and realloc (all passing on to glibc's allocator), so every allocation in the process, the
// linked-in plugin's and the GL driver's alike, goes through one hook. While counting, the hook
// takes a backtrace and charges the allocation to the GL driver when any frame of the stack lies
// in a GL library (libGL, libEGL, libGLdispatch, Mesa's gallium and dri modules, LLVM), and to the
// plugin otherwise (its own code and the C++ library working for it). Frames are looked up in a
// table of the loaded objects' address ranges taken at start(), and the stack is walked to its
// full depth only when its first frames show no GL library, which keeps the thousand or so
// driver allocations of a frame cheap. A few of the plugin's call stacks are kept so that a
// failure can name the code that allocated.
//
// Not available under AddressSanitizer or ThreadSanitizer, which own the allocator themselves.
#pragma once
#include <cstddef>
#include <string>

namespace perf {

struct AllocationTally {
    std::size_t ours = 0;    // the plugin and the C++ runtime on its behalf
    std::size_t driver = 0;  // made inside GL calls
};

class AllocationCounter {
public:
    static bool available();
    // Loads the unwinder (its first use allocates) before anything is counted.
    static void prime();
    static void start();
    static AllocationTally stop();
    // The kept call stacks of the plugin's allocations in the last counted interval that had any,
    // one frame a line, symbolised with addr2line (slow: for failure messages only).
    static std::string describeOurs();
};

}  // namespace perf
