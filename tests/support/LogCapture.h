// Collects the plugin's log messages for a test by standing in as the log sink the host
// boundary would install.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Messages.h"

class LogCapture {
public:
    LogCapture() {
        messages().clear();
        core::setLogSink(&LogCapture::receive);
    }
    ~LogCapture() { core::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return messages(); }
    int count(const std::string& line) const {
        int n = 0;
        for (const std::string& m : messages()) n += m == line ? 1 : 0;
        return n;
    }

    // The line the plugin logs for one of its message formats (core/Messages.h).
    static std::string line(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
    {
        char buffer[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        return buffer;
    }
    // The fixed text of a message up to its first argument.
    static std::string prefix(const char* format) {
        const std::string text = format;
        return text.substr(0, text.find('%'));
    }

private:
    static std::vector<std::string>& messages() {
        static std::vector<std::string> list;
        return list;
    }
    static void receive(const char* message) { messages().emplace_back(message ? message : ""); }
};
