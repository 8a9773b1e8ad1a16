// Once its buffers have grown, one CPU result (background, mask, blobs, tracker, points) must
// not touch the heap: the frame loop runs inside a host's render thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/vision/CellGrid.h"
#include "vision/DetectionChain.h"

// Sanitizers bring their own allocator and check that every block is freed by the matching
// operator; the count is taken only in plain builds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SENTRYLUME_COUNT_ALLOCATIONS 0
#else
#define SENTRYLUME_COUNT_ALLOCATIONS 1
#endif

namespace {
thread_local bool countAllocations = false;  // only this thread's allocations count (GL driver threads may run)
std::atomic<int> allocations{0};
}  // namespace

#if SENTRYLUME_COUNT_ALLOCATIONS
// GCC takes the malloc/free pair inside replaced operators for a new/free mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Every plain form is replaced, so whatever the GL driver allocates in this process is freed by
// the same allocator.
namespace {
void* countedAlloc(std::size_t size) noexcept {
    if (countAllocations) allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = countedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif

TEST(SteadyState, OneResultMakesNoHeapAllocationOnceWarm) {
    if (!SENTRYLUME_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocation counting is off under sanitizers";
    // 160 x 160 cells, 16 textured bright blocks on a textured dark ground, alternating by one
    // cell so that the tracker and points really move.
    auto scene = [](int shift) {
        CellGrid g(160, 160, 0);
        for (int r = 0; r < 160; ++r)
            for (int c = 0; c < 160; ++c) g.set(c, r, 20 + (c * 7 + r * 13) % 30);
        for (int k = 0; k < 16; ++k) {
            const int c0 = (k % 4) * 40 + 8 + shift, r0 = (k / 4) * 40 + 8;
            for (int r = r0; r < r0 + 20; ++r)
                for (int c = c0; c < c0 + 20; ++c) g.set(c, r, 180 + (c * 5 + r * 3) % 70);
        }
        return g;
    };
    const CellGrid frames[2] = {scene(0), scene(1)};
    VisionSettings s;
    s.detectMode = kDetectBright;
    s.maxTargets = 48;
    s.pointCount = 400;
    s.pointSpacing = 0.5f / std::sqrt(400.0f);
    DetectionChain chain;
    std::vector<Target> targets;
    std::vector<TrackPoint> points;
    AnalysisResult result;
    result.gridWidth = result.gridHeight = 160;
    result.frameWidth = result.frameHeight = 1600;
    double time = 0.0;
    for (int f = 0; f < 240; ++f) {
        result.cellData = frames[f & 1].bytes.data();
        if (f == 120) countAllocations = true;
        chain.run(result, time, 1.0f / 60.0f, s, targets, points);
        time += 1.0 / 60.0;
    }
    countAllocations = false;
    EXPECT_EQ(targets.size(), 16u);
    EXPECT_GT(points.size(), 100u);
    EXPECT_EQ(allocations.load(), 0);
}
