/*
 * Turns a steady clock into seconds as a double.
 */
#include "fx/MonotonicClock.h"

#include <chrono>

namespace fx {

double monotonicSeconds() {
    using Clock = std::chrono::steady_clock;
    // Set before the second reading below, so the result is never negative.
    static const Clock::time_point origin = Clock::now();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - origin).count();
    return static_cast<double>(ns) * 1e-9;
}

}  // namespace fx
