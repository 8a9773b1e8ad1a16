/*
 * Keeps a short trail of centres for each target id in a map. A null list makes record do nothing
 * but makes prune forget everything.
 */
#include "hud/TrailHistory.h"

#include "vision/Target.h"

void TrailHistory::record(const Target* t, std::size_t count) {
    if (!t) return;
    for (std::size_t i = 0; i < count; ++i) {
        Trail& trail = trails_[t[i].id];
        if (trail.capacity() < kMaxPositions + 1)
            trail.reserve(kMaxPositions + 1);  // once per trail, then the trail never reallocates
        // The new position goes in before the oldest leaves, hence the one extra slot reserved.
        trail.push_back({t[i].cx, t[i].cy});
        if (trail.size() > kMaxPositions) trail.erase(trail.begin());
    }
}

void TrailHistory::prune(const Target* t, std::size_t count) {
    for (auto it = trails_.begin(); it != trails_.end();) {
        bool alive = false;
        for (std::size_t i = 0; t && i < count && !alive; ++i) alive = t[i].id == it->first;
        it = alive ? std::next(it) : trails_.erase(it);
    }
}

const TrailHistory::Trail* TrailHistory::find(std::int32_t id) const {
    const auto it = trails_.find(id);
    return it == trails_.end() ? nullptr : &it->second;
}
