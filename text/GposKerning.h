// Pair kerning from a font's GPOS table: the x-advance adjustments of the first glyph in the
// pair-adjustment lookups of the 'kern' feature. The feature may hold several lookups (a
// class-based one and a list of exceptions, say), and their values add up; inside one lookup the
// first subtable that applies decides, as a shaper does. Every read is checked against the
// font's byte size, so a damaged table yields 0 rather than a stray read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class GposKerning {
public:
    // Finds the pair-adjustment subtables of the 'kern' feature in the GPOS table that starts at
    // gposOffset of data. False (and nothing kept) when there is no usable table.
    bool load(const unsigned char* data, std::size_t size, std::size_t gposOffset);
    bool empty() const { return lookups_.empty(); }
    // Sum over the lookups, in font units; 0 for glyphs no subtable pairs.
    int pairUnits(std::uint16_t left, std::uint16_t right) const;

private:
    // Whether the subtable at offset applies to the pair, and its adjustment when it does.
    bool subtableValue(std::size_t offset, std::uint16_t left, std::uint16_t right, int& units) const;

    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::vector<std::vector<std::size_t>> lookups_;  // absolute subtable offsets, per lookup
};
