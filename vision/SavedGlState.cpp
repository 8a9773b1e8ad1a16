/*
 * Reads the current bindings and pixel-store values into members and later writes them back.
 * save() must run before the state is changed, and useTightPixelStore() belongs between save() and
 * restore(). All three walk the same table of store names, whose order fixes the meaning of each
 * store_ element.
 */
#include "vision/SavedGlState.h"

namespace {
const GLenum kStoreNames[6] = {GL_PACK_ROW_LENGTH,   GL_PACK_SKIP_ROWS,   GL_PACK_SKIP_PIXELS,
                               GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS};

// Returns the name if the matching glIs function still knows it, otherwise 0.
template <typename IsName>
GLuint alive(GLint name, IsName isName) {
    const GLuint n = static_cast<GLuint>(name);
    return n != 0 && isName(n) ? n : 0;
}

}  // namespace

void SavedGlState::save() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer_);
    glGetIntegerv(GL_VIEWPORT, viewport_);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
    // The 2D texture binding belongs to the active unit, so the caller's unit is read first and
    // unit 0 selected before its texture is queried. Unit 0 stays active after save().
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture0_);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer_);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer_);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment_);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment_);
    for (int i = 0; i < 6; ++i) glGetIntegerv(kStoreNames[i], &store_[i]);
}

void SavedGlState::restore() const {
    // A name the caller deleted while it was still bound is gone once we switched away from it;
    // binding it again would be an error, so such a binding falls back to 0.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, alive(drawFramebuffer_, glIsFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, alive(readFramebuffer_, glIsFramebuffer));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glUseProgram(alive(program_, glIsProgram));
    glBindVertexArray(alive(vertexArray_, glIsVertexArray));
    // Unit 0 has to be active while its texture is bound again; only then may the caller's unit be
    // selected.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, alive(texture0_, glIsTexture));
    glActiveTexture(static_cast<GLenum>(activeTexture_));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, alive(packBuffer_, glIsBuffer));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, alive(unpackBuffer_, glIsBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment_);
    for (int i = 0; i < 6; ++i) glPixelStorei(kStoreNames[i], store_[i]);
}

void useTightPixelStore() {
    // With a buffer bound here, GL would take the data pointer of an upload as an offset into that
    // buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    for (int i = 0; i < 6; ++i) glPixelStorei(kStoreNames[i], 0);
}
