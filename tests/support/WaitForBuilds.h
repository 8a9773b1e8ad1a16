// Waiting, in a test and never in the effect, for the programs the driver compiles in the
// background (gl/ProgramVariants.h): a whole list or one set of variants. The sleep only paces the
// loop; the deadline is for a driver that hangs, and nothing asserts on time.
#pragma once
#include <chrono>
#include <thread>

#include "gl/ProgramVariants.h"

namespace testgl {

// True once nothing is pending (at once on a driver without background compilation); false when
// the deadline passed first.
template <typename Builds>  // BackgroundBuilds or ProgramVariants
bool waitForBuilds(Builds& builds, double seconds = 60.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (builds.pending()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace testgl
