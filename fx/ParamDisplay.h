// The text a host shows next to a parameter's control.
#pragma once
#include <string>

#include "ffgl/FFGL.h"

namespace fx {

// Options and integers: the value rounded half away from zero ("%d"); options therefore show
// their index, the labels reach the host through the option metadata. Everything else by
// magnitude: at least 100 "%.0f", at least 10 "%.1f", else "%.2f".
std::string formatParamDisplay(FFUInt32 type, float value);

}  // namespace fx
