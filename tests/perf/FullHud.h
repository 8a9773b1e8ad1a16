// The heaviest HUD a VJ can ask for: every element toggle forced "On", so each look draws boxes,
// labels, links, points, point links, scan line, grid, crosshair, status text and trails.
#pragma once
#include "tools/host/FfglHost.h"

namespace perf {

inline constexpr const char* kHudToggles[] = {"Boxes", "Labels",    "Links", "Points",    "Point Links",
                                              "Scan Line", "Grid", "Crosshair", "HUD Text", "Trails"};
inline constexpr const char* kLookNames[] = {"Tracking Fog", "Night Vision", "Thermal",  "Point Cloud",
                                             "Ink Trails",   "Cyber HUD",    "Original"};
inline constexpr int kLookCount = 7;

// False when the plugin does not know one of the names or labels.
inline bool applyFullHud(const ffglhost::FfglHost& host, FFInstanceID instance) {
    bool ok = true;
    for (const char* toggle : kHudToggles) ok = host.setOption(instance, toggle, "On") && ok;
    return ok;
}

// Every element toggle "Off": the look's picture alone.
inline bool applyNoHud(const ffglhost::FfglHost& host, FFInstanceID instance) {
    bool ok = true;
    for (const char* toggle : kHudToggles) ok = host.setOption(instance, toggle, "Off") && ok;
    return ok;
}

inline bool selectLook(const ffglhost::FfglHost& host, FFInstanceID instance, int look) {
    return host.setOption(instance, "Look", kLookNames[look]);
}

}  // namespace perf
