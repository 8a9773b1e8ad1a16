/*
 * Brackets a stretch of GL work with a light entry and a thorough exit. The constructor binds the
 * target and clears only state that would misdirect pixel transfers; resetGLState, run by the
 * destructor, covers a longer list. Both share bindGlTarget and the table of pixel-store names.
 */
#include "gl/GlScope.h"

namespace {

// Row lengths and skips of both directions; 0 is GL's initial value and "tightly packed".
const GLenum kPixelStoreZeros[6] = {GL_PACK_ROW_LENGTH,   GL_PACK_SKIP_ROWS,   GL_PACK_SKIP_PIXELS,
                                    GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS};

}  // namespace

void bindGlTarget(const GlTarget& target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(target.x, target.y, target.width, target.height);
}

void resetGLState(const GlTarget& target) {
    bindGlTarget(target);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    for (int unit = kGlScopeTextureUnits - 1; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendEquation(GL_FUNC_ADD);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (GLenum name : kPixelStoreZeros) glPixelStorei(name, 0);
}

GlScope::GlScope(const GlTarget& target) : target_(target) {
    bindGlTarget(target_);
    // While a buffer is bound here, GL reads the data pointer of a texture upload as an offset
    // into that buffer, not as client memory.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    for (GLenum name : kPixelStoreZeros) glPixelStorei(name, 0);
}
