// A single-level 2D texture whose storage is reallocated only when its size or format changes.
// Filling it with data is the owner's business; this record only allocates.
#pragma once
#include "gl/GL.h"

struct Texture2D {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
    GLenum format = 0;  // internal format of level 0

    // Sizes of 0 or less become 1. Returns true when storage was (re)allocated, false when the
    // texture already had this size and format (then no GL call is made). Filter and wrap are
    // applied only on allocation: a call that changes only them has no effect.
    bool ensure(int w, int h, GLenum internalFormat, GLenum filter, GLenum wrap);
    // Deletes the texture if present; texture, width and height become 0.
    void release();
};

// Pixel format and type used to allocate storage of an internal format without data.
struct PixelTransfer {
    GLenum format;
    GLenum type;
};
PixelTransfer pixelTransferFor(GLenum internalFormat);

// Every upload starts here: binds the texture on the active unit for glTexSubImage2D from tightly
// packed rows (an R8 row of any width) by setting the unpack alignment to 1. Both stay for the
// frame's GlScope to put back, so nothing resets the alignment by hand.
void bindTextureForUpload(GLuint texture);
