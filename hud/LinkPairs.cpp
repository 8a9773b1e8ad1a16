/*
 * Turns a target list into index pairs for one of five modes. Nearest and Random rank the
 * candidates of each source and keep the first few, Web takes whatever is in range, Chain joins
 * neighbours in centre x order, and the rest join everything to the largest target. All but Web
 * add through addPair, which orders the indices and drops repeats. The scratch lists are refilled
 * before use and carry only their capacity from call to call.
 */
#include "hud/LinkPairs.h"

#include <algorithm>
#include <cmath>

#include "hud/HudSettings.h"
#include "core/Hash01.h"
#include "vision/Target.h"

namespace {

float centreDistance(const Target& a, const Target& b) { return std::hypot(a.cx - b.cx, a.cy - b.cy); }

// When 2 picks 5 and later 5 picks 2, both become (2, 5) and the second is dropped.
void addPair(std::vector<LinkPair>& pairs, std::int32_t i, std::int32_t k) {
    const LinkPair p{std::min(i, k), std::max(i, k)};
    for (const LinkPair& q : pairs)
        if (q.a == p.a && q.b == p.b) return;
    pairs.push_back(p);
}

// A total order for sort keys: a NaN would break the comparator's contract, so it sorts first.
float sortable(float v) { return std::isnan(v) ? -INFINITY : v; }

void selectPerSource(const Target* t, std::int32_t n, bool randomKeys, std::int32_t perTarget, float maxDist,
                     std::vector<LinkPair>& pairs, LinkPairScratch& scratch) {
    auto& cands = scratch.candidates;
    for (std::int32_t j = 0; j < n; ++j) {
        cands.clear();
        for (std::int32_t k = 0; k < n; ++k) {
            if (k == j) continue;
            const float d = centreDistance(t[j], t[k]);
            // Negated so that a NaN distance is rejected as well.
            if (!(d <= maxDist)) continue;
            // The random key depends on the two ids alone, so a link does not flicker from frame
            // to frame while the same candidates stay in range.
            const float key =
                randomKeys
                    ? hash01(static_cast<std::uint32_t>(t[k].id) * 7919u + static_cast<std::uint32_t>(t[j].id) * 131u)
                    : d;
            cands.push_back({key, k});
        }
        // Equal keys fall back to the index because std::sort is not stable.
        std::sort(cands.begin(), cands.end(), [](const auto& x, const auto& y) {
            const float kx = sortable(x.key), ky = sortable(y.key);
            return kx != ky ? kx < ky : x.index < y.index;
        });
        // A negative perTarget must become 0 before the cast, or it would turn into a huge count.
        const std::size_t take = std::min(static_cast<std::size_t>(std::max(perTarget, 0)), cands.size());
        // perTarget limits the links a source picks; a target can end up with more when others
        // pick it.
        for (std::size_t c = 0; c < take; ++c) addPair(pairs, j, cands[c].index);
    }
}

}  // namespace

void selectLinkPairs(const Target* t, std::size_t count, std::int32_t mode, std::int32_t perTarget, float maxDistPx,
                     std::vector<LinkPair>& pairs, LinkPairScratch& scratch) {
    pairs.clear();
    if (!t || count < 2) return;
    const auto n = static_cast<std::int32_t>(count);
    switch (mode) {
        case LinkNearest:
        case LinkRandom:
            selectPerSource(t, n, mode == LinkRandom, perTarget, maxDistPx, pairs, scratch);
            return;
        case LinkWeb:
            for (std::int32_t i = 0; i + 1 < n; ++i)
                for (std::int32_t k = i + 1; k < n; ++k)
                    if (centreDistance(t[i], t[k]) <= maxDistPx)
                        pairs.push_back({i, k});  // generated in order, never twice
            return;
        case LinkChain: {
            auto& order = scratch.order;
            order.resize(count);
            for (std::int32_t i = 0; i < n; ++i) order[i] = i;
            std::sort(order.begin(), order.end(), [t](std::int32_t x, std::int32_t y) {
                const float a = sortable(t[x].cx), b = sortable(t[y].cx);
                return a != b ? a < b : x < y;
            });
            for (std::int32_t i = 0; i + 1 < n; ++i) addPair(pairs, order[i], order[i + 1]);
            return;
        }
        default: {
            std::int32_t hub = 0;
            // The strict comparison keeps the earliest target as hub when areas tie.
            for (std::int32_t i = 1; i < n; ++i)
                if (t[i].area > t[hub].area) hub = i;
            for (std::int32_t k = 0; k < n; ++k)
                if (k != hub) addPair(pairs, hub, k);
            return;
        }
    }
}
