/*
 * Decodes UTF-8 in one forward walk: the lead byte selects a length of one to four bytes, the
 * bytes after it are checked, and the assembled value is tested against its legal range. A
 * sequence that is cut short or broken advances past its lead byte alone, so decoding picks up
 * again at the very next byte.
 */
#include "text/Utf8.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::u32string decodeUtf8(const char* bytes, std::size_t length) {
    std::u32string out;
    if (!bytes) return out;
    // A code point takes at least one byte, so length is enough room and the loop does not
    // reallocate.
    out.reserve(length);
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes);
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t b = p[i];
        const std::size_t left = length - i;
        if (b < 0x80) {
            out.push_back(b);
            i += 1;
        } else if (b >= 0xC0 && b <= 0xDF) {
            // Testing left first keeps the reads inside the buffer.
            if (left >= 2 && isContinuation(p[i + 1])) {
                const char32_t v = (char32_t(b & 0x1F) << 6) | (p[i + 1] & 0x3F);
                // C3 A9 gives 0xE9. C0 80 gives 0, which fits in one byte, so it is overlong and
                // replaced.
                out.push_back(v < 0x80 ? kReplacement : v);
                i += 2;
            } else {
                out.push_back(kReplacement);
                i += 1;
            }
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (left >= 3 && isContinuation(p[i + 1]) && isContinuation(p[i + 2])) {
                const char32_t v = (char32_t(b & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
                const bool surrogate = v >= 0xD800 && v <= 0xDFFF;
                out.push_back(v < 0x800 || surrogate ? kReplacement : v);
                i += 3;
            } else {
                out.push_back(kReplacement);
                // E2 41 becomes one replacement and then 'A', because the 41 is looked at again.
                i += 1;
            }
        } else if (b >= 0xF0 && b <= 0xF7) {
            if (left >= 4 && isContinuation(p[i + 1]) && isContinuation(p[i + 2]) && isContinuation(p[i + 3])) {
                const char32_t v = (char32_t(b & 0x07) << 18) | (char32_t(p[i + 1] & 0x3F) << 12) |
                                   (char32_t(p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
                out.push_back(v < 0x10000 || v > 0x10FFFF ? kReplacement : v);
                i += 4;
            } else {
                out.push_back(kReplacement);
                i += 1;
            }
        } else {
            // A stray continuation byte or one of the lead bytes UTF-8 no longer allows.
            out.push_back(kReplacement);
            i += 1;
        }
    }
    return out;
}

std::u32string decodeUtf8(const std::string& bytes) { return decodeUtf8(bytes.data(), bytes.size()); }
