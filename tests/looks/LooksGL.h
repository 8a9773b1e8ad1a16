// Small GL helpers for the look pass tests: flat textures and one composite draw into a
// stand-in host framebuffer.
#pragma once
#include <cstdint>
#include <vector>

#include "gl/GlState.h"
#include "looks/CompositePass.h"
#include "tests/support/HeadlessGL.h"

namespace looktest {

// A w x h RGBA8 texture of one premultiplied colour.
inline GLuint flatInput(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = a;
    }
    return testgl::makeTexture(w, h, rgba);
}

// A w x h single-channel R8 texture (a stand-in for the vision mask or background).
inline GLuint flatR8(int w, int h, std::uint8_t value) {
    std::vector<std::uint8_t> bytes(static_cast<size_t>(w) * h, value);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, bytes.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}

inline void deleteTexture(GLuint& tex) {
    if (tex) glDeleteTextures(1, &tex);
    tex = 0;
}

// Draws the composite once, as the frame pipeline does, into an RGBA8 target of the frame's size.
class CompositeRig {
public:
    bool setUp(int w, int h) {
        fb_.create(w, h);
        ensureVertexArray(vao_);
        return pass_.build();
    }
    void tearDown() {
        pass_.release();
        deleteVertexArray(vao_);
        fb_.release();
    }
    std::vector<std::uint8_t> draw(CompositeFrame frame) {
        frame.width = fb_.width;
        frame.height = fb_.height;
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
