// Remembers the GL state the vision update touches (framebuffers, viewport, program, vertex
// array, texture unit 0, pixel buffers and pixel-store settings) and puts it back, so the
// update leaves the caller's state as it found it.
#pragma once
#include "gl/GL.h"

class SavedGlState {
public:
    void save();
    void restore() const;

private:
    GLint drawFramebuffer_ = 0;
    GLint readFramebuffer_ = 0;
    GLint viewport_[4] = {0, 0, 0, 0};
    GLint program_ = 0;
    GLint vertexArray_ = 0;
    GLint activeTexture_ = GL_TEXTURE0;
    GLint texture0_ = 0;
    GLint packBuffer_ = 0;
    GLint unpackBuffer_ = 0;
    GLint packAlignment_ = 4;
    GLint unpackAlignment_ = 4;
    GLint store_[6] = {0, 0, 0, 0, 0, 0};  // row length, skip rows, skip pixels: pack then unpack
};

// Sets the pixel-store state of tightly packed rows for uploads and downloads (no row length,
// no skips, no pixel buffer bound for unpacking); SavedGlState puts back what the caller had.
void useTightPixelStore();
