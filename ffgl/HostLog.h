// The process-wide slot holding the host's log function (set through SetLogCallback).
#pragma once
#include "ffgl/FFGL.h"

namespace ffgl {
void setHostLogCallback(PFNLog callback);
// Calls the host's log function with the text when both are present.
void forwardToHostLog(const char* text);
}  // namespace ffgl
