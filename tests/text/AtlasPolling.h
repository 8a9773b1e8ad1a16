// Waiting for the glyph worker in tests: call update() like a frame loop until a condition
// holds or a generous deadline passes. The sleep only paces the loop; nothing asserts on time.
#pragma once
#include <chrono>
#include <thread>

#include "text/TextAtlas.h"

template <typename Condition>
bool pumpUntil(TextAtlas& atlas, Condition done, double seconds = 60.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        atlas.update();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline bool pumpUntilSettled(TextAtlas& atlas, double seconds = 60.0) {
    return pumpUntil(
        atlas, [&] { return atlas.pendingGlyphs() == 0; }, seconds);
}
