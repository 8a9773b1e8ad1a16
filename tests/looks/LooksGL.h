// Small GL helpers for the look pass tests: texture clean-up and one composite draw into a
// stand-in host framebuffer.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gl/GlState.h"
#include "looks/CompositePass.h"
#include "tools/headless/HeadlessGL.h"

namespace looktest {

inline void deleteTexture(GLuint& tex) {
    if (tex) glDeleteTextures(1, &tex);
    tex = 0;
}

// w x h bytes counting up by `step` (wrapping): analysis-grid contents that differ cell to cell.
inline std::vector<std::uint8_t> rampBytes(int w, int h, int step) {
    std::vector<std::uint8_t> v(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::uint8_t>((i * static_cast<std::size_t>(step)) & 0xff);
    return v;
}

// Largest byte difference of two pictures; 255 when their sizes differ.
inline int maxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int most = a.size() == b.size() ? 0 : 255;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

// Draws the composite once, as the frame pipeline does (its pre-pass first), into an RGBA8 target
// of the frame's size.
class CompositeRig {
public:
    // `body` replaces the composite's fragment body (null: the built-in one).
    bool setUp(int w, int h, const char* body = nullptr) {
        fb_.create(w, h);
        ensureVertexArray(vao_);
        return pass_.build(body, &builds_);
    }
    void tearDown() {
        pass_.release();
        deleteVertexArray(vao_);
        fb_.release();
    }
    std::vector<std::uint8_t> draw(LookFrame frame) {
        frame.width = fb_.width;
        frame.height = fb_.height;
        pass_.prepare(frame);
        glBindFramebuffer(GL_FRAMEBUFFER, fb_.fbo);
        glViewport(0, 0, fb_.width, fb_.height);
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);  // every pixel must be replaced
        glClear(GL_COLOR_BUFFER_BIT);
        if (pass_.begin(frame)) {
            glBindVertexArray(vao_);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindVertexArray(0);
            glUseProgram(0);
        }
        std::vector<std::uint8_t> pixels = fb_.read();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return pixels;
    }
    CompositePass& pass() { return pass_; }
    // What the pass started in the background (tests/support/WaitForBuilds.h waits for it).
    BackgroundBuilds& builds() { return builds_; }
    // Draw with the general programs of the composite and its cell pass only, or again with their
    // variants once compiled.
    void setVariantsEnabled(bool enabled) {
        pass_.variants().setEnabled(enabled);
        pass_.cellVariants().setEnabled(enabled);
    }
    int width() const { return fb_.width; }
    int height() const { return fb_.height; }

private:
    testgl::Framebuffer fb_;
    GLuint vao_ = 0;
    BackgroundBuilds builds_;  // before the pass: outlives it
    CompositePass pass_;
};

}  // namespace looktest
