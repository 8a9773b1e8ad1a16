/*
 * Allocates texture storage and remembers its size and format, so that a repeated request can be
 * answered by comparison alone. ensure() takes the matching transfer format from
 * pixelTransferFor() and leaves the contents undefined. Uploads begin separately with
 * bindTextureForUpload().
 */
#include "gl/Texture2D.h"

// Half and full float formats share GL_FLOAT, so client data is 32-bit floats for both. A format
// not listed is treated as four unsigned bytes per pixel.
PixelTransfer pixelTransferFor(GLenum internalFormat) {
    switch (internalFormat) {
        case GL_R8:
            return {GL_RED, GL_UNSIGNED_BYTE};
        case GL_RG8:
            return {GL_RG, GL_UNSIGNED_BYTE};
        case GL_R16F:
        case GL_R32F:
            return {GL_RED, GL_FLOAT};
        case GL_RG16F:
        case GL_RG32F:
            return {GL_RG, GL_FLOAT};
        case GL_RGBA16F:
        case GL_RGBA32F:
            return {GL_RGBA, GL_FLOAT};
        default:
            return {GL_RGBA, GL_UNSIGNED_BYTE};
    }
}

bool Texture2D::ensure(int w, int h, GLenum internalFormat, GLenum filter, GLenum wrap) {
    // Clamped before the comparison, so asking for 0 x 0 twice finds the stored 1 x 1 and does not
    // reallocate.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    if (texture && w == width && h == height && internalFormat == format) return false;
    if (!texture) glGenTextures(1, &texture);
    width = w;
    height = h;
    format = internalFormat;
    const PixelTransfer transfer = pixelTransferFor(internalFormat);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), w, h, 0, transfer.format, transfer.type,
                 nullptr);
    // A single level: a mipmapped minifying filter still needs a plain magnifying one.
    const GLenum magFilter = filter == GL_LINEAR_MIPMAP_LINEAR ? GL_LINEAR : filter;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// format keeps its old value, which is harmless to ensure(): with texture at 0 it allocates
// anyway.
void Texture2D::release() {
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
    width = 0;
    height = 0;
}

void bindTextureForUpload(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // With GL's initial alignment of 4, a 5-pixel R8 row would be read as 8 bytes instead of 5.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}
