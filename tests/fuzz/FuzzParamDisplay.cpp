// Display strings for every parameter type and any float bit pattern: never truncated, never
// empty, and whole-number types always print a number that parses back within int range.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ParamRead.h"
#include "fx/ParamDisplay.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

using fuzz::check;

// Each round draws a type and a value, formats them, and then checks the text and the rounding
// helper. A round takes at least one byte, so the loop ends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    while (!in.empty()) {
        static const FFUInt32 kTypes[] = {FF_TYPE_BOOLEAN, FF_TYPE_EVENT,    FF_TYPE_RED,    FF_TYPE_GREEN,
                                          FF_TYPE_BLUE,    FF_TYPE_STANDARD, FF_TYPE_OPTION, FF_TYPE_INTEGER,
                                          FF_TYPE_FILE,    FF_TYPE_TEXT};
        std::uint8_t t = in.u8();
        // The first ten byte values pick a listed type; larger ones take a raw 32-bit code, so
        // unknown types are formatted too.
        FFUInt32 type = t < sizeof kTypes / sizeof kTypes[0] ? kTypes[t] : in.u32();
        float value = in.interestingFloat();

        std::string shown = fx::formatParamDisplay(type, value);
        check(!shown.empty(), "display is never empty");
        check(shown.size() < 63, "display fits its buffer without truncation");
        if (type == FF_TYPE_OPTION || type == FF_TYPE_INTEGER) {
            char* end = nullptr;
            long parsed = std::strtol(shown.c_str(), &end, 10);
            // strtol stops at the first character it can't use, so reaching the terminator proves
            // that no fraction, unit or "nan" follows.
            check(end && *end == '\0', "whole-number display is a plain integer");
            check(parsed >= -2147483647L && parsed <= 2147483647L, "whole-number display within int range");
        }
        // Runs for every type, because the clamp must hold for any float, including NaN and the
        // infinities.
        int rounded = roundParamInt(value);
        check(rounded >= -100000000 && rounded <= 100000000, "rounded value within +-1e8");
    }
    return 0;
}
