// A test hook: when the studio is started with --probe FILE it writes, after each frame that
// changed anything, where its main widgets are on screen and what they show. Tests use it the way
// browser tests use element locators: to aim real mouse clicks and to know where to look in a
// screenshot of the X server. The file is replaced atomically, never seen half-written.
#pragma once
#include <map>
#include <string>

namespace studio {

class UiProbe {
public:
    void setPath(std::string path) { path_ = std::move(path); }
    bool enabled() const { return !path_.empty(); }
    // The rectangle of the item ImGui drew last, in window pixels.
    void lastItem(const std::string& id);
    void rect(const std::string& id, float x0, float y0, float x1, float y1);
    void state(const std::string& key, const std::string& value);
    // Writes the file when the frame's entries differ from the last written ones, then starts over.
    void endFrame();

private:
    std::string path_;
    std::map<std::string, std::string> entries_;
    std::string written_;
};

}  // namespace studio
