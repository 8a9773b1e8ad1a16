/*
 * Pairs a framebuffer with the texture it draws into. ensure() lets the texture decide whether
 * storage changed, and only then, or when the framebuffer is new, attaches, checks and clears it.
 * bind() relies on an earlier successful ensure(), since a released target has name 0 and size 0.
 */
#include "gl/RenderTarget.h"

#include "core/Log.h"
#include "core/Messages.h"

bool RenderTarget::ensure(int w, int h, GLenum internalFormat, GLenum filter, GLenum wrap) {
    const bool changed = color.ensure(w, h, internalFormat, filter, wrap);
    if (!framebuffer) {
        glGenFramebuffers(1, &framebuffer);
    } else if (!changed) {
        return true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return true;
    }
    // Logged before release(), which zeroes the size and format being reported.
    core::logMessage(msg::kFramebufferIncomplete, static_cast<unsigned>(status), color.width, color.height,
                     static_cast<unsigned>(color.format));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    release();
    return false;
}

void RenderTarget::bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, color.width, color.height);
}

void RenderTarget::release() {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    framebuffer = 0;
    color.release();
    // Texture2D::release() leaves the format as it was, so it is cleared here.
    color.format = 0;
}
