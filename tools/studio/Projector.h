// The projector output: a second, borderless window covering one of the monitors GLFW lists,
// showing only the effect's output, fitted with black bars, at the rate the output changes. It
// shares the control window's GL context group, so it draws the same output textures; the control
// window stays where it was and keeps the keyboard.
#pragma once
#include <string>
#include <vector>

struct GLFWwindow;

namespace studio {

class Projector {
public:
    Projector() = default;
    ~Projector() { close(); }
    Projector(const Projector&) = delete;
    Projector& operator=(const Projector&) = delete;

    // "1: NAME 1920x1080 at 0,0" for every monitor, in GLFW's order (the first is the primary).
    static std::vector<std::string> monitors();

    // Opens on monitor `index` of monitors(), sharing `control`'s context group. Leaves `control`'s
    // context current. False with error set when there is no such monitor or no window.
    bool open(GLFWwindow* control, int index, std::string& error);
    void close();
    bool isOpen() const { return window_ != nullptr; }
    GLFWwindow* window() const { return window_; }
    int monitor() const { return monitor_; }

    // Shows `texture` (rows bottom-up, premultiplied) fitted into the window and swaps; the
    // projector's context is current on return (the caller fences its reads, then makes its own
    // context current again). Where the picture is, in screen pixels: x0 y0 x1 y1.
    void draw(unsigned texture, int width, int height);
    const int* shownRect() const { return shown_; }

private:
    GLFWwindow* window_ = nullptr;
    int monitor_ = -1;
    unsigned readFbo_ = 0;  // framebuffer objects are not shared: this one is the projector's
    int shown_[4] = {0, 0, 0, 0};
};

}  // namespace studio
