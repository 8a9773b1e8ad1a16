/*
 * Reaches an effect instance through the process's registry by its handle and works on the C++
 * object directly. The dynamic casts yield null for an object of another class, which the
 * functions answer with false or null.
 */
#include "tools/render/InProcessClock.h"

#include <thread>
#include <utility>

#include "ffgl/InstanceRegistry.h"
#include "fx/FxPlugin.h"
#include "plugin/Sentrylume.h"

namespace render {

bool installClockSource(FFInstanceID instance, fx::ClockSource source) {
    auto* plugin = dynamic_cast<fx::FxPlugin*>(ffgl::InstanceRegistry::process().find(instance));
    if (!plugin) return false;
    plugin->setClockSource(std::move(source));
    return true;
}

bool waitForBackgroundWork(FFInstanceID instance, std::chrono::milliseconds limit) {
    auto* effect = dynamic_cast<Sentrylume*>(ffgl::InstanceRegistry::process().find(instance));
    if (!effect) return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The work is asked about before the deadline, so finished work gives true even with a limit
    // of zero.
    while (!effect->backgroundWorkDone()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

const HudOverlay* instanceHud(FFInstanceID instance) {
    const auto* effect = dynamic_cast<const Sentrylume*>(ffgl::InstanceRegistry::process().find(instance));
    return effect ? &effect->hud() : nullptr;
}

}  // namespace render
