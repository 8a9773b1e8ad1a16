// UTF-8 bytes -> Unicode code points. Text from the host (label words) and from our own
// constants goes through here before layout.
#pragma once
#include <cstddef>
#include <string>

// Never fails and consumes every byte. Malformed input becomes U+FFFD: one per byte until the
// next valid lead byte, or one for a whole sequence that is complete but overlong, a surrogate
// or above U+10FFFF. A zero byte decodes as U+0000.
std::u32string decodeUtf8(const char* bytes, std::size_t length);
std::u32string decodeUtf8(const std::string& bytes);
