// Collects log messages for a text test by standing in as the host's log callback.
#pragma once
#include <string>
#include <vector>

#include "ffgl/HostLog.h"

// The callback is a plain function without a context argument, so messages go to one static list
// that all instances share. Keep one capture alive at a time: a new one empties the list, and the
// end of any removes the callback.
class TextLogCapture {
public:
    TextLogCapture() {
        messages().clear();
        ffgl::setHostLogCallback(&TextLogCapture::receive);
    }
    ~TextLogCapture() { ffgl::setHostLogCallback(nullptr); }
    TextLogCapture(const TextLogCapture&) = delete;
    TextLogCapture& operator=(const TextLogCapture&) = delete;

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
    // A null message is kept as an empty string, so it still counts as a line.
    static void FF_CALL receive(const char* message) { messages().emplace_back(message ? message : ""); }
};
