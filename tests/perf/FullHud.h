// The heaviest HUD a VJ can ask for: every element toggle forced "On", so each look draws boxes,
// labels, links, points, point links, scan line, grid, crosshair, status text and trails.
#pragma once
#include "tests/support/EffectOptions.h"
#include "tools/host/FfglHost.h"

namespace perf {

// False when the plugin does not know one of the names or labels.
inline bool applyFullHud(const ffglhost::FfglHost& host, FFInstanceID instance) {
    return testfx::setAllHudToggles(host, instance, "On");
}

// Every element toggle "Off": the look's picture alone.
inline bool applyNoHud(const ffglhost::FfglHost& host, FFInstanceID instance) {
    return testfx::setAllHudToggles(host, instance, "Off");
}

}  // namespace perf
