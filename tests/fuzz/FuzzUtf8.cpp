// The decoder and the mark composer on arbitrary bytes. Oracles: the decoder yields only Unicode
// scalar values, never more code points than bytes; whatever it accepted without a replacement
// re-encodes to the exact input; decoding is stable under re-encoding; composition never grows
// the text, keeps every code point valid and is idempotent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/ComposeMarks.h"
#include "text/Utf8.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using fuzz::check;
using fuzz::isScalar;

std::string encodeUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    std::u32string decoded = decodeUtf8(bytes, size);
    check(decoded.size() <= size, "at most one code point per byte");
    bool replaced = false;
    for (char32_t c : decoded) {
        check(isScalar(c), "decoder yields scalar values only");
        replaced = replaced || c == 0xFFFD;
    }
    std::string reencoded = encodeUtf8(decoded);
    if (!replaced) check(reencoded == std::string(bytes, size), "accepted input re-encodes to itself");
    check(decodeUtf8(reencoded) == decoded, "decode(encode(x)) == x");

    std::u32string composed = composeMarks(decoded);
    check(composed.size() <= decoded.size(), "composition never grows the text");
    for (char32_t c : composed) check(isScalar(c), "composition yields scalar values only");
    check(composeMarks(composed) == composed, "composition is idempotent");
    return 0;
}
