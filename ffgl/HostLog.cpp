#include "ffgl/HostLog.h"

#include "core/Log.h"

namespace ffgl {
namespace {
// Plain value without locking: hosts set it once, usually before the first instance exists.
PFNLog gHostLog = nullptr;
}  // namespace

void setHostLogCallback(PFNLog callback) {
    gHostLog = callback;
    // The plugin's own diagnostics reach the host through the same slot.
    core::setLogSink(callback ? &forwardToHostLog : nullptr);
}

void forwardToHostLog(const char* text) {
    PFNLog callback = gHostLog;
    if (callback && text) callback(text);
}
}  // namespace ffgl

FF_EXPORT void FF_CALL SetLogCallback(PFNLog logCallback) { ffgl::setHostLogCallback(logCallback); }
