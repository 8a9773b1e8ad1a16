// The oracles' common vocabulary: a broken invariant aborts with its description, so the fuzzer
// keeps the input that broke it.
#pragma once
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// A Unicode scalar value: a code point that is not a surrogate.
inline bool isScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace fuzz
