// Small builders shared by the HUD tests: targets, points and a view of the recorded instances.
#pragma once
#include <cstdint>
#include <vector>

#include "draw/Draw2D.h"
#include "vision/Target.h"
#include "vision/TrackPoint.h"

namespace hudtest {

// The centre is worked out from the corners, but the area is not: it stays 0.01 for a box of any
// size. A test that depends on area has to pass it explicitly.
inline Target target(std::int32_t id, float x0, float y0, float x1, float y1, float presence = 1.0f, float area = 0.01f,
                     float seed = 0.0f) {
    Target t;
    t.id = id;
    t.x0 = x0;
    t.y0 = y0;
    t.x1 = x1;
    t.y1 = y1;
    t.cx = 0.5f * (x0 + x1);
    t.cy = 0.5f * (y0 + y1);
    t.area = area;
    t.presence = presence;
    t.seed = seed;
    t.age = 1.0f;
    return t;
}

inline TrackPoint point(std::int32_t id, float x, float y, float age = 1.0f, float lost = 0.0f) {
    TrackPoint p;
    p.id = id;
    p.x = x;
    p.y = y;
    p.age = age;
    p.lost = lost;
    return p;
}

// Copies the instances out, so a test can keep the list while the same Draw2D records something
// else.
inline std::vector<Draw2DInstance> instances(const Draw2D& d) {
    std::vector<Draw2DInstance> out;
    for (std::size_t i = 0; i < d.count(); ++i) out.push_back(d.instance(i));
    return out;
}

// The stored type is cast to int before the comparison, and each match adds 1 because a true bool
// counts as 1.
inline int countType(const std::vector<Draw2DInstance>& v, int type) {
    int n = 0;
    for (const auto& i : v) n += static_cast<int>(i.type) == type;
    return n;
}

}  // namespace hudtest
