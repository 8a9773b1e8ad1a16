// An off-screen framebuffer with one colour texture, (re)allocated only when size or format
// change. A new or resized target starts cleared to transparent black.
#pragma once
#include "gl/GL.h"
#include "gl/Texture2D.h"

struct RenderTarget {
    GLuint framebuffer = 0;
    Texture2D color;

    // True when the target is usable. On a steady size and format it makes no GL call and binds
    // nothing. After an allocation the framebuffer is left bound and the clear colour is
    // (0, 0, 0, 0). When the framebuffer is incomplete it logs, binds framebuffer 0, empties the
    // target and returns false; the next call starts from scratch.
    bool ensure(int w, int h, GLenum internalFormat, GLenum filter, GLenum wrap);
    // Binds the framebuffer and sets the viewport to the whole target.
    void bind();
    // Deletes framebuffer and texture if present; all members become 0.
    void release();

    int width() const { return color.width; }
    int height() const { return color.height; }
};
