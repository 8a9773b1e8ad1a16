/*
 * Reads rates and times from text into numbers and writes them back as text. parseDecimal() is the
 * strict reader under both parseRate() and parseTime(), so both refuse signs, exponents, blanks
 * and trailing text. Rates stay fractions of whole numbers: 29.97 is held as exactly 2997/100.
 */
#include "tools/render/MediaTime.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace render {

namespace {

// A run of digits with an optional fraction ("12", "12.5"); no sign, no exponent.
bool parseDecimal(const std::string& text, std::int64_t& whole, std::int64_t& fraction, int& fractionDigits) {
    whole = fraction = 0;
    fractionDigits = 0;
    std::size_t i = 0;
    bool digits = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Tested before the next digit is added, so whole ends at 1000000009 at most, and its
        // product with the scale in parseRate() fits in 64 bits.
        if (whole > 100000000) return false;
        whole = whole * 10 + (text[i] - '0');
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            // Digits past the ninth are still checked but dropped, which keeps the scale at 10^9
            // or less.
            if (fractionDigits < 9) {
                fraction = fraction * 10 + (text[i] - '0');
                ++fractionDigits;
            }
            digits = true;
        }
    }
    // "5." and ".5" pass; an empty text and a lone "." have no digit and fail.
    return digits && i == text.size();
}

}  // namespace

std::string Rate::text() const {
    return den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den);
}

// Cross-multiplied, so 50/2 equals 25/1 without reducing either.
bool operator==(Rate a, Rate b) { return a.num * b.den == b.num * a.den; }

bool parseRate(const std::string& text, Rate& rate) {
    const std::size_t slash = text.find('/');
    std::int64_t whole, fraction;
    int digits;
    Rate r;
    if (slash != std::string::npos) {
        std::int64_t n, d, f1, f2;
        int d1, d2;
        if (!parseDecimal(text.substr(0, slash), n, f1, d1) || !parseDecimal(text.substr(slash + 1), d, f2, d2) ||
            d1 != 0 || d2 != 0)
            return false;
        r.num = n;
        r.den = d;
    } else {
        if (!parseDecimal(text, whole, fraction, digits)) return false;
        std::int64_t scale = 1;
        for (int i = 0; i < digits; ++i) scale *= 10;
        // "12.5" gives 12 * 10 + 5 = 125 over 10, reduced below to 25/2.
        r.num = whole * scale + fraction;
        r.den = scale;
    }
    if (!r.valid()) return false;
    const std::int64_t g = std::gcd(r.num, r.den);
    r.num /= g;
    r.den /= g;
    // Written only here, so a failed parse leaves the caller's rate as it was.
    rate = r;
    return true;
}

bool parseTime(const std::string& text, double& seconds) {
    // Up to three fields separated by ':'; only the last may have a fraction, the others are whole.
    std::int64_t fields[3] = {0, 0, 0};
    int count = 0;
    std::size_t begin = 0;
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    for (;;) {
        const std::size_t colon = text.find(':', begin);
        const std::string part = text.substr(begin, colon == std::string::npos ? std::string::npos : colon - begin);
        // A fourth field is refused before it could be stored past the end of fields.
        if (count == 3) return false;
        std::int64_t whole, f;
        int d;
        if (!parseDecimal(part, whole, f, d)) return false;
        if (colon != std::string::npos && d != 0) return false;
        fields[count++] = whole;
        if (colon == std::string::npos) {
            fraction = f;
            fractionDigits = d;
            break;
        }
        begin = colon + 1;
    }
    // Minutes and seconds after a colon stay below 60, as clocks write them.
    for (int i = 1; i < count; ++i)
        if (fields[i] >= 60) return false;
    double s = 0;
    // "1:02:03.5" runs 1, 62, 3723, and the fraction makes it 3723.5. A single field has no upper
    // limit of 60, so "90" is 90 seconds.
    for (int i = 0; i < count; ++i) s = s * 60 + static_cast<double>(fields[i]);
    seconds = s + static_cast<double>(fraction) / std::pow(10.0, fractionDigits);
    return std::isfinite(seconds);
}

std::string secondsText(double seconds) {
    char text[48];
    // The comparison is false for NaN as well as for negative values, so both are written as
    // 0.000000.
    std::snprintf(text, sizeof text, "%.6f", seconds > 0 ? seconds : 0.0);
    return text;
}

}  // namespace render
