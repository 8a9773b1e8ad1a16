// Diagnostics: every message of the plugin is one printf-formatted line forwarded to the host's
// log callback. Without a callback messages are dropped.
#pragma once

namespace fx {

// Formats into a 1024-byte buffer (at most 1023 characters; longer text is cut) and forwards.
// The format must be one of the plugin's own constant strings, never host text.
void logMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace fx
