/*
 * Shows a GL texture in a second window placed over a chosen monitor. open() creates the window in
 * the control window's share group, draw() blits the texture into it and notes which part of the
 * screen it covers, and close() frees the framebuffer object before the window goes. The current
 * GL context moves along the way: a successful open() ends on the control window's, draw() on the
 * projector's, and close() goes back to the earlier one unless that belonged to the closed window.
 */
#include "tools/studio/Projector.h"

#include <algorithm>

#include "gl/GL.h"
#include <GLFW/glfw3.h>

namespace studio {

std::vector<std::string> Projector::monitors() {
    std::vector<std::string> names;
    int count = 0;
    GLFWmonitor** list = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        const char* name = glfwGetMonitorName(list[i]);
        const GLFWvidmode* mode = glfwGetVideoMode(list[i]);
        int x = 0, y = 0;
        glfwGetMonitorPos(list[i], &x, &y);
        // The text counts from 1 while open() counts from 0: the entry starting with "2:" is index
        // 1.
        std::string text = std::to_string(i + 1) + ": " + (name ? name : "monitor");
        if (mode) text += " " + std::to_string(mode->width) + "x" + std::to_string(mode->height);
        text += " at " + std::to_string(x) + "," + std::to_string(y);
        names.push_back(text);
    }
    return names;
}

bool Projector::open(GLFWwindow* control, int index, std::string& error) {
    // A window already open goes first, so a failure further down leaves the projector closed.
    close();
    int count = 0;
    GLFWmonitor** list = glfwGetMonitors(&count);
    if (index < 0 || index >= count) {
        error = "no monitor " + std::to_string(index + 1) + " (there " + (count == 1 ? "is " : "are ") +
                std::to_string(count) + ")";
        return false;
    }
    const GLFWvidmode* mode = glfwGetVideoMode(list[index]);
    int x = 0, y = 0;
    glfwGetMonitorPos(list[index], &x, &y);
    if (!mode) {
        error = "monitor " + std::to_string(index + 1) + " has no video mode";
        return false;
    }
    // A borderless window over the monitor rather than a full-screen one: it does not take the
    // keyboard or change the monitor's mode, and the control window stays usable beside it.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
    // Hidden until it has been moved onto the monitor, so it does not flash up elsewhere first.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window_ = glfwCreateWindow(mode->width, mode->height, "Sentrylume Projector", nullptr, control);
    // GLFW keeps hints for later windows too: without this reset the next one created would also
    // be borderless and hidden.
    glfwDefaultWindowHints();
    if (!window_) {
        error = "cannot open a projector window";
        return false;
    }
    glfwSetWindowPos(window_, x, y);
    glfwShowWindow(window_);
    glfwMakeContextCurrent(window_);
    // Two windows swapping in one loop would each wait for a refresh: the projector does not.
    glfwSwapInterval(0);
    glfwMakeContextCurrent(control);
    monitor_ = index;
    return true;
}

void Projector::close() {
    if (!window_) return;
    GLFWwindow* previous = glfwGetCurrentContext();
    // The framebuffer object exists only in this window's context, which must be current to delete
    // it.
    glfwMakeContextCurrent(window_);
    if (readFbo_) glDeleteFramebuffers(1, &readFbo_);
    readFbo_ = 0;
    // A context about to be destroyed is not made current again; in that case none is current
    // afterwards.
    glfwMakeContextCurrent(previous == window_ ? nullptr : previous);
    glfwDestroyWindow(window_);
    window_ = nullptr;
    monitor_ = -1;
}

void Projector::draw(unsigned texture, int width, int height) {
    if (!window_) return;
    glfwMakeContextCurrent(window_);
    int fbw = 0, fbh = 0;
    glfwGetFramebufferSize(window_, &fbw, &fbh);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, fbw, fbh);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Without a picture the window just turns black, and shown_ keeps the last rectangle.
    if (texture && width > 0 && height > 0 && fbw > 0 && fbh > 0) {
        if (!readFbo_) glGenFramebuffers(1, &readFbo_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        // The smaller ratio lets the whole picture fit. For 1920x1080 in a 1280x1024 framebuffer
        // the ratios are 0.667 and 0.948, so it becomes 1280x720 at x0 = 0, y0 = 152, with equal
        // bars above and below.
        const double scale = std::min(static_cast<double>(fbw) / width, static_cast<double>(fbh) / height);
        const int w = static_cast<int>(width * scale + 0.5), h = static_cast<int>(height * scale + 0.5);
        const int x0 = (fbw - w) / 2, y0 = (fbh - h) / 2;
        // Both are bottom-up: the picture comes out upright. Premultiplied colour over the black
        // of the window is the picture as it would be composited over black.
        glBlitFramebuffer(0, 0, width, height, x0, y0, x0 + w, y0 + h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        int wx = 0, wy = 0, ww = 0, wh = 0;
        glfwGetWindowPos(window_, &wx, &wy);
        glfwGetWindowSize(window_, &ww, &wh);
        // Framebuffer pixels and window coordinates differ on some scaled displays, so the
        // rectangle is converted.
        const double toScreen = fbw > 0 ? static_cast<double>(ww) / fbw : 1.0;
        shown_[0] = wx + static_cast<int>(x0 * toScreen);
        // GL counts rows from the bottom and the screen from the top: in the example above the top
        // edge is 1024 - 152 - 720 = 152 rows down.
        shown_[1] = wy + static_cast<int>((fbh - y0 - h) * toScreen);
        shown_[2] = shown_[0] + static_cast<int>(w * toScreen);
        shown_[3] = shown_[1] + static_cast<int>(h * toScreen);
    }
    glfwSwapBuffers(window_);
}

}  // namespace studio
