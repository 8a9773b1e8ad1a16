// Collects the plugin's log messages for a test by installing itself as the host log callback.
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

private:
    static std::vector<std::string>& messages() {
        static std::vector<std::string> list;
        return list;
    }
    static void FF_CALL receive(const char* message) { messages().emplace_back(message ? message : ""); }
};
