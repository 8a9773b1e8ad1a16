/*
 * Makes one pass over the text, testing each combining mark against the last code point already
 * written; a table hit overwrites that code point, so the next mark sees the composed letter.
 */
#include "text/ComposeMarks.h"

#include <algorithm>

#include "text/ComposeTable.h"

std::uint32_t lookupComposition(std::uint32_t base, std::uint32_t mark) {
    const std::uint64_t key = (std::uint64_t(base) << 32) | mark;
    const ComposeRow* begin = kComposeTable;
    const ComposeRow* end = kComposeTable + kComposeTableSize;
    const ComposeRow* it = std::lower_bound(begin, end, key, [](const ComposeRow& row, std::uint64_t k) {
        return ((std::uint64_t(row.base) << 32) | row.mark) < k;
    });
    // lower_bound gives the first row not below the key, possibly the end or another pair, so both
    // fields are compared.
    if (it == end || it->base != base || it->mark != mark) return 0;
    return it->composed;
}

std::u32string composeMarks(const std::u32string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (!out.empty() && c >= 0x0300 && c <= 0x036F) {
            const std::uint32_t composed = lookupComposition(out.back(), c);
            if (composed != 0) {
                out.back() = composed;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}
