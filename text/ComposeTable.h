// Precomposed letters for label text: base + one combining mark -> one code point. The rows are
// generated from the Unicode Character Database by scripts/gen_compose_table.py.
#pragma once
#include <cstddef>
#include <cstdint>

struct ComposeRow {
    std::uint32_t base;
    std::uint32_t mark;
    std::uint32_t composed;
};

// Sorted by base, then mark, so a pair is found by binary search on (base << 32) | mark.
extern const ComposeRow kComposeTable[];
extern const std::size_t kComposeTableSize;

// The composed code point of (base, mark), or 0 when the table has no such pair.
std::uint32_t lookupComposition(std::uint32_t base, std::uint32_t mark);
