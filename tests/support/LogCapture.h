// Collects the plugin's log messages for a test by standing in as the host's log callback.
#pragma once
#include <string>
#include <vector>

#include "ffgl/HostLog.h"

class LogCapture {
public:
    LogCapture() {
        messages().clear();
        ffgl::setHostLogCallback(&LogCapture::receive);
    }
    ~LogCapture() { ffgl::setHostLogCallback(nullptr); }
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
    static void FF_CALL receive(const char* message) { messages().emplace_back(message ? message : ""); }
};
