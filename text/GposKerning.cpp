/*
 * Reads pair kerning straight from the GPOS bytes. load walks from the feature list to the lookup
 * list and stores only the absolute offsets of pair-adjustment subtables, grouped by lookup; no
 * values are copied, so the font data must outlive the object. pairUnits then takes the first
 * matching subtable of each group and adds up the results, while subtableValue decodes either a
 * list of glyph pairs or a matrix of glyph classes. All of these reads go through Reader, which
 * reports failure instead of leaving the font.
 */
#include "text/GposKerning.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kPairAdjustment = 2;
constexpr std::uint16_t kExtension = 9;
constexpr std::uint16_t kXAdvance = 0x4;

// Big-endian reads that refuse to leave the font.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    bool u16(std::size_t at, std::uint16_t& out) const {
        // Comparing at first keeps the subtraction from wrapping, and avoids at + 2, which could
        // overflow for a huge offset.
        if (at > size_ || size_ - at < 2) return false;
        out = std::uint16_t((data_[at] << 8) | data_[at + 1]);
        return true;
    }
    bool u32(std::size_t at, std::uint32_t& out) const {
        std::uint16_t hi = 0, lo = 0;
        if (!u16(at, hi) || !u16(at + 2, lo)) return false;
        out = (std::uint32_t(hi) << 16) | lo;
        return true;
    }
    bool inside(std::size_t at, std::size_t length) const { return at <= size_ && size_ - at >= length; }

private:
    const unsigned char* data_;
    std::size_t size_;
};

// Bytes of a value record of this format: one 16-bit field per set bit of the low byte.
std::size_t valueRecordSize(std::uint16_t format) {
    std::size_t n = 0;
    // Format 0x0005 has two bits set, so its record takes 4 bytes.
    for (int bit = 0; bit < 8; ++bit) n += (format >> bit) & 1u;
    return 2 * n;
}

// The x-advance field of a value record, 0 when the format has none.
bool xAdvance(const Reader& r, std::size_t record, std::uint16_t format, int& units) {
    units = 0;
    if (!(format & kXAdvance)) return true;
    std::size_t at = record;
    // Fields are stored in bit order, so each lower bit that is set pushes the advance 2 bytes
    // further: format 0x5 puts it at offset 2, format 0x4 at offset 0.
    for (std::uint16_t bit = 1; bit < kXAdvance; bit <<= 1)
        if (format & bit) at += 2;
    std::uint16_t raw = 0;
    if (!r.u16(at, raw)) return false;
    // The stored field is signed: 0xFFCE becomes -50, which pulls the pair together.
    units = std::int16_t(raw);
    return true;
}

// Coverage format 2 and class definition format 2 share one layout: sorted records of start
// glyph, end glyph and a 16-bit value. Finds the record whose range holds the glyph.
bool findRange(const Reader& r, std::size_t records, std::uint16_t count, std::uint16_t glyph, std::uint16_t& start,
               std::uint16_t& value) {
    // One check covers the whole array, which is why the reads inside the loop can ignore their
    // results.
    if (!r.inside(records, std::size_t(count) * 6)) return false;
    // Signed bounds let hi become -1 when count is 0, so the loop does not run. start and value
    // are overwritten by each probe and mean something only when the result is true.
    long lo = 0, hi = long(count) - 1;
    while (lo <= hi) {
        const long mid = (lo + hi) / 2;
        const std::size_t range = records + std::size_t(mid) * 6;
        std::uint16_t end = 0;
        r.u16(range, start);
        r.u16(range + 2, end);
        r.u16(range + 4, value);
        if (glyph < start)
            hi = mid - 1;
        else if (glyph > end)
            lo = mid + 1;
        else
            return true;
    }
    return false;
}

// Coverage index of a glyph, -1 when not covered or unreadable.
long coverageIndex(const Reader& r, std::size_t table, std::uint16_t glyph) {
    std::uint16_t format = 0, count = 0;
    if (!r.u16(table, format) || !r.u16(table + 2, count)) return -1;
    if (format == 1) {
        if (!r.inside(table + 4, std::size_t(count) * 2)) return -1;
        long lo = 0, hi = long(count) - 1;
        while (lo <= hi) {
            const long mid = (lo + hi) / 2;
            std::uint16_t g = 0;
            r.u16(table + 4 + std::size_t(mid) * 2, g);
            if (g == glyph) return mid;
            if (g < glyph)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        return -1;
    }
    std::uint16_t start = 0, startIndex = 0;
    // A range stores the index of its first glyph and the rest follow in order: with range 40 to
    // 50 and start index 7, glyph 43 has index 10.
    if (format == 2 && findRange(r, table + 4, count, glyph, start, startIndex))
        return long(startIndex) + (glyph - start);
    return -1;
}

// Class of a glyph in a class definition; glyphs it does not list are class 0.
std::uint16_t glyphClass(const Reader& r, std::size_t table, std::uint16_t glyph) {
    std::uint16_t format = 0;
    if (!r.u16(table, format)) return 0;
    if (format == 1) {
        std::uint16_t first = 0, count = 0, value = 0;
        if (!r.u16(table + 2, first) || !r.u16(table + 4, count)) return 0;
        // Format 1 lists one class per consecutive glyph: first 30 and count 5 cover glyphs 30 to
        // 34. Testing glyph < first beforehand keeps the difference from being negative.
        if (glyph < first || glyph - first >= count) return 0;
        return r.u16(table + 6 + std::size_t(glyph - first) * 2, value) ? value : 0;
    }
    std::uint16_t count = 0, start = 0, value = 0;
    if (format == 2 && r.u16(table + 2, count) && findRange(r, table + 4, count, glyph, start, value)) return value;
    return 0;
}

}  // namespace

bool GposKerning::load(const unsigned char* data, std::size_t size, std::size_t gposOffset) {
    data_ = data;
    size_ = size;
    // Loading again starts from nothing, so subtable offsets of an earlier font are never applied
    // to the new data.
    lookups_.clear();
    const Reader r(data, size);
    const std::size_t gpos = gposOffset;
    std::uint16_t major = 0, featureListOffset = 0, lookupListOffset = 0;
    // The list offsets are relative to the start of the GPOS table. The script list is not
    // consulted, so kerning does not depend on script or language.
    if (!data || !r.u16(gpos, major) || major != 1 || !r.u16(gpos + 6, featureListOffset) ||
        !r.u16(gpos + 8, lookupListOffset))
        return false;

    // Every lookup of every feature record tagged 'kern' (one per script, usually the same list).
    const std::size_t featureList = gpos + featureListOffset;
    const std::size_t lookupList = gpos + lookupListOffset;
    std::uint16_t featureCount = 0, lookupCount = 0;
    if (!r.u16(featureList, featureCount) || !r.u16(lookupList, lookupCount)) return false;
    std::vector<std::uint16_t> indices;
    for (std::size_t i = 0; i < featureCount; ++i) {
        const std::size_t record = featureList + 2 + i * 6;
        std::uint32_t tag = 0;
        std::uint16_t featureOffset = 0, count = 0;
        if (!r.u32(record, tag) || !r.u16(record + 4, featureOffset)) return false;
        if (tag != 0x6B65726Eu) continue;  // 'kern'
        const std::size_t feature = featureList + featureOffset;
        if (!r.u16(feature + 2, count)) return false;
        for (std::size_t k = 0; k < count; ++k) {
            std::uint16_t index = 0;
            if (!r.u16(feature + 4 + k * 2, index)) return false;
            // An index beyond the lookup list is dropped here, since its offset slot would lie
            // past the end of that list.
            if (index < lookupCount) indices.push_back(index);
        }
    }
    // Each lookup once, in lookup-list order, as a shaper applies them.
    std::sort(indices.begin(), indices.end());
    // unique removes only neighbouring duplicates, so it depends on the sort: 3, 1, 3 becomes 1,
    // 3. Without this step a lookup shared by several scripts would be added more than once.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());

    for (std::uint16_t index : indices) {
        std::uint16_t lookupOffset = 0, type = 0, subtableCount = 0;
        if (!r.u16(lookupList + 2 + std::size_t(index) * 2, lookupOffset)) return false;
        const std::size_t lookup = lookupList + lookupOffset;
        if (!r.u16(lookup, type) || !r.u16(lookup + 4, subtableCount)) return false;
        std::vector<std::size_t> subtables;
        for (std::size_t s = 0; s < subtableCount; ++s) {
            std::uint16_t subtableOffset = 0;
            if (!r.u16(lookup + 6 + s * 2, subtableOffset)) return false;
            std::size_t subtable = lookup + subtableOffset;
            std::uint16_t subtableType = type;
            // An extension subtable only wraps another one, giving its real type and a 32-bit
            // offset counted from the wrapper itself. A malformed wrapper is skipped on its own,
            // without ending the load.
            if (type == kExtension) {
                std::uint16_t format = 0;
                std::uint32_t extensionOffset = 0;
                if (!r.u16(subtable, format) || format != 1 || !r.u16(subtable + 2, subtableType) ||
                    !r.u32(subtable + 4, extensionOffset))
                    continue;
                subtable += extensionOffset;
            }
            // The type tested is the unwrapped one, so direct and extended pair subtables end up
            // in the same list, in their original order.
            if (subtableType == kPairAdjustment && r.inside(subtable, 2)) subtables.push_back(subtable);
        }
        if (!subtables.empty()) lookups_.push_back(std::move(subtables));
    }
    return !lookups_.empty();
}

int GposKerning::pairUnits(std::uint16_t left, std::uint16_t right) const {
    int total = 0;
    for (const std::vector<std::size_t>& subtables : lookups_) {
        for (std::size_t subtable : subtables) {
            int units = 0;
            if (subtableValue(subtable, left, right, units)) {
                total += units;
                // Leaves only the inner loop. A match ends its lookup even when worth 0, and the
                // next lookup still adds its part: -40 from one and 10 from another give -30.
                break;
            }
        }
    }
    return total;
}

bool GposKerning::subtableValue(std::size_t st, std::uint16_t left, std::uint16_t right, int& units) const {
    const Reader r(data_, size_);
    std::uint16_t format = 0, coverageOffset = 0, format1 = 0, format2 = 0;
    // These four fields sit at the same place in both formats, so they are read before the format
    // is examined.
    if (!r.u16(st, format) || !r.u16(st + 2, coverageOffset) || !r.u16(st + 4, format1) || !r.u16(st + 6, format2))
        return false;
    const long covered = coverageIndex(r, st + coverageOffset, left);
    // Coverage lists left glyphs only. A miss is not a zero adjustment: it lets pairUnits try the
    // next subtable of the lookup.
    if (covered < 0) return false;
    const std::size_t size1 = valueRecordSize(format1);
    const std::size_t size2 = valueRecordSize(format2);

    if (format == 1) {
        std::uint16_t pairSetCount = 0, pairSetOffset = 0, pairCount = 0;
        if (!r.u16(st + 8, pairSetCount) || covered >= long(pairSetCount)) return false;
        if (!r.u16(st + 10 + std::size_t(covered) * 2, pairSetOffset)) return false;
        const std::size_t pairSet = st + pairSetOffset;
        // Each record holds the right glyph and then both value records, so formats 0x4 and 0 give
        // 4 bytes. The second value record is never read, but its size must count or the search
        // would land between records.
        const std::size_t recordSize = 2 + size1 + size2;
        if (!r.u16(pairSet, pairCount) || !r.inside(pairSet + 2, std::size_t(pairCount) * recordSize)) return false;
        long lo = 0, hi = long(pairCount) - 1;
        while (lo <= hi) {
            const long mid = (lo + hi) / 2;
            const std::size_t record = pairSet + 2 + std::size_t(mid) * recordSize;
            std::uint16_t second = 0;
            r.u16(record, second);
            // The pair records are sorted by right glyph; only the left glyph's advance, in the
            // first value record, is taken.
            if (second == right) return xAdvance(r, record + 2, format1, units);
            if (second < right)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        // The left glyph is covered but has no entry for this right glyph, so a later subtable,
        // perhaps a class-based one, may still apply.
        return false;
    }
    if (format == 2) {
        std::uint16_t classDef1 = 0, classDef2 = 0, class1Count = 0, class2Count = 0;
        if (!r.u16(st + 8, classDef1) || !r.u16(st + 10, classDef2) || !r.u16(st + 12, class1Count) ||
            !r.u16(st + 14, class2Count))
            return false;
        const std::uint16_t c1 = glyphClass(r, st + classDef1, left);
        const std::uint16_t c2 = glyphClass(r, st + classDef2, right);
        // The classes index the matrix below, so one outside its declared size would pick up
        // unrelated bytes.
        if (c1 >= class1Count || c2 >= class2Count) return false;
        // The matrix has one row per left class and one column per right class. With class2Count
        // 10, c1 2, c2 3 and 2-byte cells, the cell is number 23, at st + 16 + 46. A cell holding
        // 0 still counts as a match.
        const std::size_t record = st + 16 + (std::size_t(c1) * class2Count + c2) * (size1 + size2);
        return xAdvance(r, record, format1, units);
    }
    return false;
}
