#include "fx/ParamDisplay.h"

#include <cmath>
#include <cstdio>

namespace fx {

std::string formatParamDisplay(FFUInt32 type, float value) {
    char buffer[64];
    if (type == FF_TYPE_OPTION || type == FF_TYPE_INTEGER) {
        // Values outside int range cannot be converted; they display the clamped whole number.
        double r = std::round(static_cast<double>(value));
        if (!(r >= -2147483647.0)) r = -2147483647.0;
        if (r > 2147483647.0) r = 2147483647.0;
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(r));
    } else {
        float magnitude = std::fabs(value);
        const char* format = magnitude >= 100.0f ? "%.0f" : magnitude >= 10.0f ? "%.1f" : "%.2f";
        std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
    }
    return buffer;
}

}  // namespace fx
