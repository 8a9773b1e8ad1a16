/*
 * Sets state that GL keeps per context, so each switch lasts until another call changes it. The
 * two blend functions write the same state: the last call wins, and turning either off ends both.
 * checkGLError leans on discardGLErrors to empty the flags left after the first one.
 */
#include "gl/GlState.h"

#include "core/Log.h"
#include "core/Messages.h"

void setPremultipliedBlend(bool on) {
    if (on) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
    }
}

void setAdditiveBlend(bool on) {
    if (on) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ONE);
    } else {
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
    }
}

void unbindTextureUnit(int unit) {
    // A negative unit, cast to the unsigned GLenum, would wrap to an enum that names no texture
    // unit.
    if (unit < 0) unit = 0;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

void ensureVertexArray(GLuint& name) {
    if (name == 0) glGenVertexArrays(1, &name);
}

void deleteVertexArray(GLuint& name) {
    if (name != 0) glDeleteVertexArrays(1, &name);
    name = 0;
}

bool checkGLError(const char* label) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return true;
    core::logMessage(msg::kGlError, static_cast<unsigned>(error), label ? label : "");
    discardGLErrors();
    return false;
}

void discardGLErrors() {
    // A lost context keeps reporting errors; the bound stops the drain from spinning forever.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}
