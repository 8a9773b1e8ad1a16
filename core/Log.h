// Diagnostics: every message of the plugin is one printf-formatted line handed to the log sink.
// The host boundary installs the sink (the host's log callback); without one messages are dropped.
#pragma once

namespace core {

// Receives each finished line; the text is only valid during the call.
using LogSink = void (*)(const char* line);

// Hosts set the callback once, usually before the first instance exists, so the slot is a plain
// value like the host's own.
void setLogSink(LogSink sink);

// Formats into a 1024-byte buffer (at most 1023 characters; longer text is cut) and forwards.
// The format must be one of the plugin's own constant strings, never host text.
void logMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace core
