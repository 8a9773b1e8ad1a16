// Small GL helpers for the look pass tests: texture clean-up and one composite draw into a
// stand-in host framebuffer.
#pragma once
#include <cstdint>
#include <vector>

#include "gl/GlState.h"
#include "looks/CompositePass.h"
#include "tools/headless/HeadlessGL.h"

namespace looktest {

inline void deleteTexture(GLuint& tex) {
    if (tex) glDeleteTextures(1, &tex);
    tex = 0;
}

// Draws the composite once, as the frame pipeline does (its pre-pass first), into an RGBA8 target
// of the frame's size.
class CompositeRig {
public:
    // `body` replaces the composite's fragment body (null: the built-in one).
    bool setUp(int w, int h, const char* body = nullptr) {
        fb_.create(w, h);
        ensureVertexArray(vao_);
        return pass_.build(body);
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
            pass_.end();
            glUseProgram(0);
        }
        std::vector<std::uint8_t> pixels = fb_.read();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return pixels;
    }
    CompositePass& pass() { return pass_; }
    int width() const { return fb_.width; }
    int height() const { return fb_.height; }

private:
    testgl::Framebuffer fb_;
    GLuint vao_ = 0;
    CompositePass pass_;
};

}  // namespace looktest
