// Option names and labels for tests and benchmarks that drive the whole effect through a host:
// every look, and every on/off HUD element.
#pragma once
#include <string>

#include "tools/host/FfglHost.h"

namespace testfx {

inline constexpr const char* kHudToggles[] = {"Boxes",     "Labels", "Links",     "Points",   "Point Links",
                                              "Scan Line", "Grid",   "Crosshair", "HUD Text", "Trails"};
inline constexpr const char* kLookNames[] = {"Tracking Fog", "Night Vision", "Thermal", "Point Cloud",
                                             "Ink Trails",   "Cyber HUD",    "Original"};
inline constexpr int kLookCount = 7;

// Sets every HUD element toggle to `label`. False when the plugin does not know one of the names
// or the label; the remaining toggles are still set.
inline bool setAllHudToggles(const ffglhost::FfglHost& host, FFInstanceID instance, const char* label) {
    bool ok = true;
    for (const char* toggle : kHudToggles) ok = host.setOption(instance, toggle, label) && ok;
    return ok;
}

inline bool selectLook(const ffglhost::FfglHost& host, FFInstanceID instance, int look) {
    return host.setOption(instance, "Look", kLookNames[look]);
}

// A look's name as part of a test name, which allows letters and digits only ("TrackingFog").
inline std::string lookTestName(int look) {
    std::string name;
    for (const char* c = kLookNames[look]; *c; ++c)
        if (*c != ' ') name += *c;
    return name;
}

}  // namespace testfx
