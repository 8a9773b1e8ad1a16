// Which targets are joined by network links. Pairs index the target list, always (lower, higher),
// without duplicates, in the order first chosen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Target;

struct LinkPair {
    std::int32_t a;  // earlier target in the list
    std::int32_t b;  // later target
};

// Working lists kept between frames so selection does not allocate in steady state.
struct LinkPairScratch {
    struct Candidate {
        float key;
        std::int32_t index;
    };
    std::vector<Candidate> candidates;
    std::vector<std::int32_t> order;
};

// mode: 0 Nearest, 1 Web, 2 Chain, 3 Hub, 4 Random (anything else reads as Hub).
// perTarget is K for Nearest and Random; maxDistPx limits Nearest, Random and Web.
void selectLinkPairs(const Target* targets, std::size_t count, std::int32_t mode, std::int32_t perTarget,
                     float maxDistPx, std::vector<LinkPair>& pairs, LinkPairScratch& scratch);
