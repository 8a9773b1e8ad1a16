// Collects the plugin's log messages for a test by standing in as the log sink the host
// boundary would install.
#pragma once
#include <string>
#include <vector>

#include "core/Log.h"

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

private:
    static std::vector<std::string>& messages() {
        static std::vector<std::string> list;
        return list;
    }
    static void receive(const char* message) { messages().emplace_back(message ? message : ""); }
};
