// Recent centre positions per target id, one per rendered frame, at most 40, oldest first.
// Lives across frames; ids that vanish are dropped every frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct Target;

class TrailHistory {
public:
    static constexpr std::size_t kMaxPositions = 40;

    struct Position {
        float x, y;
    };
    using Trail = std::vector<Position>;

    // Appends each target's centre (creating its trail when new) and drops the oldest beyond 40.
    void record(const Target* targets, std::size_t count);
    // Forgets every id that is not among the targets.
    void prune(const Target* targets, std::size_t count);
    void clear() { trails_.clear(); }

    std::size_t size() const { return trails_.size(); }
    // Null when the id has no trail.
    const Trail* find(std::int32_t id) const;

private:
    std::unordered_map<std::int32_t, Trail> trails_;
};
