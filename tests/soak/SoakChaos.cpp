/*
 * Turns one seeded random stream into parameter values, texts and viewport sizes. Each draw
 * advances the shared generator, so a run repeats only if the same calls are made in the same
 * order. Adding or removing a single draw changes everything after it.
 */
#include "tests/soak/SoakChaos.h"

#include <limits>

namespace soak {

float SoakChaos::value(const ffglhost::ParamDesc& p) {
    const float inf = std::numeric_limits<float>::infinity();
    // Eight of the 24 outcomes are extreme values, one call in three; the rest fall through to a
    // value that suits the parameter's type.
    switch (below(24)) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return inf;
        case 2:
            return -inf;
        case 3:
            return 1e30f;
        case 4:
            return -1e30f;
        case 5:
            return p.maxValue + 1000.0f;
        case 6:
            return p.minValue - 1000.0f;
        case 7:
            // This is 2^31, one more than a 32-bit int can hold.
            return 2147483648.0f;
        default:
            break;
    }
    // One time in ten the value starts at the number of options, so a list of three gives 3 to 7.
    if (p.ffglType == FF_TYPE_OPTION && !p.optionValues.empty()) {
        if (chance(10)) return static_cast<float>(p.optionValues.size()) + static_cast<float>(below(5));
        return p.optionValues[below(static_cast<std::uint32_t>(p.optionValues.size()))];
    }
    if (p.ffglType == FF_TYPE_BOOLEAN) return static_cast<float>(below(2));
    // Adding 1 before truncating gives the top value its share: for 1 to 16 the draw runs up to 17
    // and is cut to 1 through 16.
    if (p.ffglType == FF_TYPE_INTEGER)
        return static_cast<float>(static_cast<int>(uniform(p.minValue, p.maxValue + 1.0f)));
    return uniform(p.minValue, p.maxValue);
}

std::string SoakChaos::randomBytes(std::size_t n) {
    std::string s(n, ' ');
    for (char& c : s) c = static_cast<char>(1 + below(255));  // anything but the terminator
    return s;
}

std::string SoakChaos::labelText() {
    static const char* const kTexts[] = {
        "PERSON, TARGET, SUBJECT",
        "",
        " , ,, ,",
        "Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t, \xc4\x90\xc3\x94I, \xe1\xba\xa2NH %id",
        "e\xcc\x81, A\xcc\xa3\xcc\x82, o\xcc\x9b\xcc\x81, \xcc\x81START",
        "%s%s%s%n%n, %x%p, %id%id%%, %99999999d",
        "\xc0\x80, \xed\xa0\x80, \xf4\x90\x80\x80, \xe2\x82, \x80\xbf\xfe\xff",
        "UNIT-%id, \xe2\x86\x90\xe2\x86\x92 \xe2\x82\xac \xe2\x84\xa2, \xf0\x9f\x99\x82",
    };
    // The first eight picks index kTexts directly, so this bound must match the table's length.
    const std::uint32_t pick = below(12);
    if (pick < 8) return kTexts[pick];
    if (pick < 10) return randomBytes(1 + below(300));
    if (pick == 10) {
        // Many short words.
        std::string s;
        for (int i = 0, n = 1 + static_cast<int>(below(400)); i < n; ++i) s += "W" + std::to_string(below(1000)) + ",";
        return s;
    }
    // Past the 1 MiB cut, ending inside a multi-byte character.
    std::string s;
    s.reserve((1u << 20) + 64);
    const char* chunk = "\xe1\xba\xa0X,";  // U+1EA0, ASCII, comma
    while (s.size() < (1u << 20) + 16) s += chunk;
    // The loop has already gone past this length, so the resize only cuts and never pads. The
    // result is 1048577 to 1048584 bytes long.
    s.resize((1u << 20) + 1 + below(8));
    return s;
}

Viewport SoakChaos::viewport() {
    // Has no zero size, because such a frame fails and the soak expects success throughout.
    static const Viewport kSizes[] = {{1, 1},     {2, 3},     {32, 18},   {96, 54}, {160, 90},
                                      {320, 180}, {639, 359}, {640, 360}, {17, 300}};
    return kSizes[below(sizeof kSizes / sizeof kSizes[0])];
}

}  // namespace soak
