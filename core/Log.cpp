/*
 * Formats messages on the stack and passes them to the installed sink, copied once so the null
 * test and the call use one pointer.
 */
#include "core/Log.h"

#include <cstdarg>
#include <cstdio>

namespace core {
namespace {
LogSink gSink = nullptr;
}  // namespace

void setLogSink(LogSink sink) { gSink = sink; }

void logMessage(const char* format, ...) {
    LogSink sink = gSink;
    if (!format || !sink) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    sink(buffer);
}

}  // namespace core
