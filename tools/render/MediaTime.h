// Frame rates and times as the command line gives them and ffmpeg takes them. A rate stays a
// fraction end to end (30000/1001 is not 29.97), so frame n of a long render still lands on the
// same instant as the input's frame n.
#pragma once
#include <cstdint>
#include <string>

namespace render {

struct Rate {
    std::int64_t num = 0, den = 1;  // frames per second = num / den; valid when both are positive
    bool valid() const { return num > 0 && den > 0; }
    double value() const { return valid() ? static_cast<double>(num) / static_cast<double>(den) : 0.0; }
    // ffmpeg's form: "25", "30000/1001".
    std::string text() const;
    // The time of frame n in seconds, without the rounding of a per-frame step.
    double timeOf(long n) const { return valid() ? static_cast<double>(n) * den / num : 0.0; }
};

bool operator==(Rate a, Rate b);
inline bool operator!=(Rate a, Rate b) { return !(a == b); }

// "30000/1001", "29.97" (kept as 2997/100), "25". False for anything else, zero or negative.
bool parseRate(const std::string& text, Rate& rate);

// A point or length of time: seconds ("12.5"), or M:SS(.fff) or H:MM:SS(.fff). Never negative.
bool parseTime(const std::string& text, double& seconds);

// Seconds as ffmpeg's -ss and -t take them, to the microsecond.
std::string secondsText(double seconds);

}  // namespace render
