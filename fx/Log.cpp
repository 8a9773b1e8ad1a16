/*
 * Formats one message on the stack and hands it to the host log; a null format or a formatting
 * error sends nothing.
 */
#include "fx/Log.h"

#include <cstdarg>
#include <cstdio>

#include "ffgl/HostLog.h"

namespace fx {

void logMessage(const char* format, ...) {
    if (!format) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    ffgl::forwardToHostLog(buffer);
}

}  // namespace fx
